// Kept drawings: a drawing that repeats (a symbol definition placed many times, a display list
// played at every redraw) is kept as the pixel operations its first play laid down
// (QZBeginCapture) and laid down again from them at other places, which gives the pixels playing
// it there gives: the operations are moved by whole pixels, and a capture is kept apart for
// every place inside a scaled pixel (to a thousandth of a pixel) the play point can take.
//
// This module owns the cache record, its key words for a window, the play point's place, and the
// state a kept drawing leaves behind (pen, colours, text style), laid back when it is replayed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/rectmath.h"
#include "graphics/colors.h"

namespace plexa {

class DrawCapture;
struct VXGrafState;

struct CaptureKey {
    static constexpr int kWords = 12;
    // The word naming what is drawn (a list, a definition): its drawings go when it is freed.
    static constexpr int kOwnerWord = 5;
    uint64_t words[kWords] = {};
    bool operator==(const CaptureKey& o) const;
};

struct CaptureKeyHash {
    size_t operator()(const CaptureKey& k) const;
};

struct CapturedDrawing {
    std::vector<uint8_t> bytes;  // what was drawn from, to tell a changed drawing
    std::shared_ptr<const DrawCapture> capture;  // null: the drawing cannot be kept
    _LPNT device{};              // the play point's place in the window when captured
    LRect reach{};               // the operations' pixels less that place
    // The state the play left behind.
    VXColor fore = 0, back = 0;
    int32_t penWidth = 1;
    uint8_t drawMode = 0;
    Point penOffset{};           // the pen less the play point
    bool withStyle = false;      // the window's text style, when kept: font, size and face
    uint32_t fontRef = 0;        // the style's font name reference; 0 without a name
    uint16_t size = 0, face = 0;
};

// Kept drawings under their keys, at first at most `most` of them. When one more comes, the
// drawings not looked up since the cache last made room go; when more than half of them were
// looked up, the window's redraws need them all and the cache holds twice as many instead, up to
// `ceiling` (`most` when none is given); at the ceiling with every drawing in use, all go.
// The drawings lie one after another in the order they were kept, and the look-up table holds
// only their places and a part of their hashes: a window redrawn plays its lists in much the
// order it first played them, so that thousands of look-ups walk the drawings in order rather
// than jump between scattered nodes, and most of them find their drawing next to the last one
// found.
class CaptureCache {
public:
    explicit CaptureCache(size_t most, size_t ceiling = 0) : most_(most), ceiling_(std::max(most, ceiling)) {}
    // The drawing kept under the key, when it was drawn from these bytes; valid until the next
    // Keep, Drop or Clear.
    const CapturedDrawing* Find(const CaptureKey& key, const void* bytes, uint32_t size) const;
    void Keep(const CaptureKey& key, CapturedDrawing drawing);
    // Drops the drawings of the owner (the key's owner word) as it is freed, so that nothing
    // made later at its address finds them, and their room goes to the drawings that remain.
    // The drops are gathered and done at the next Keep, or at once when they grow many.
    void Drop(uint64_t owner);
    void Clear();
    // How many drawings are kept with their pixels (not those marked as not to be kept).
    size_t KeptCount() const;

private:
    struct Entry {
        CaptureKey key;
        CapturedDrawing drawing;
        mutable bool used = true;  // looked up (or kept) since the cache last made room
    };
    // The slot holding the key's entry, or the empty slot where it would go.
    size_t SlotOf(const CaptureKey& key, uint64_t hash) const;
    void Rehash(size_t slots);
    // Takes the dropped owners' drawings out, the others staying in their order.
    void Sweep();
    // Makes room for one more drawing (see above).
    void MakeRoom();
    // Takes the entries `gone` names out, the others staying in their order.
    template <class Gone>
    void Remove(Gone gone);
    // Brings the drawings after the one at `at`, in the way the look-ups go, into the caches.
    void Prefetch(size_t at) const;

    size_t most_, ceiling_;
    std::vector<Entry> entries_;
    // Open addressing, probed linearly, at most half full: 0 for an empty slot, otherwise the
    // hash's upper half over the entry's index plus one.
    std::vector<uint64_t> slots_;
    // The entry last found or kept, and whether the look-ups before went down the entries.
    static constexpr size_t kNone = ~size_t(0);
    mutable size_t last_ = kNone;
    mutable bool backward_ = false;
    // Owners dropped whose drawings are still among the entries, sorted when asked.
    bool IsDropped(uint64_t owner) const;
    mutable std::vector<uint64_t> dropped_;
    mutable bool droppedSorted_ = true;
};

// Where a play point lies in the window, as its scaling rounds it, and its place inside a pixel
// (in 1/1024, both axes in one word); false when the window's drawing cannot be kept now (no
// context, drawing procedures of its own, a display list being recorded, translucent drawing or
// a transparency layer).
bool VXCapturePlace(VXGrafState* graf, Point playPoint, _LPNT* device, uint32_t* phase);

// Five key words of what a window's drawing depends on besides what is drawn: its scale, pane
// and flags, its port's pen, dash, blend and anti-aliasing, its text rotation and drawing
// procedures, the appearance, and the play point's place inside a pixel.
void VXCaptureWindowWords(const VXGrafState* graf, uint32_t phase, uint64_t* words);

// Begins a capture on the window's port (QZBeginCapture); false when none can begin.
bool VXBeginKeptDrawing(VXGrafState* graf);
// Ends the capture and fills `kept` with the drawing's bytes and, when the capture holds the
// drawing, the capture and the state the play left behind (read from the window, its text style
// too with `withStyle`). Kept: keep it; NotHere: the drawing can be kept, but not from this
// place (scaled, too near the origin), so keep nothing; Never: keep `kept` without a capture, so
// that the drawing is played without trying again.
enum class KeptOutcome : uint8_t { kKept, kNotHere, kNever };
KeptOutcome VXEndKeptDrawing(VXGrafState* graf, Point playPoint, const void* bytes, uint32_t size,
                             const _LPNT& device, bool withStyle, CapturedDrawing* kept);
// Lays a kept drawing down at the play point and leaves the window's state as its play did (pen
// width and place, colours, draw mode, and when kept the text style: the user's default style
// with the font, size and face the play left);
// false, with nothing drawn, when the window cannot take it (the caller plays anew).
bool VXPlayKeptDrawing(VXGrafState* graf, Point playPoint, const _LPNT& device, const CapturedDrawing& kept);

}  // namespace plexa
