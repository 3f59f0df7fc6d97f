// Kept drawings; see capturecache.h.
#include "graphics/capturecache.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/geometry.h"
#include "foundation/windowgeometry.h"
#include "graphics/colors.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "graphics/offscreen.h"
#include "graphics/render.h"
#include "graphics/textstyle.h"
#include "platform/draw_context.h"

namespace plexa {

namespace {

uint64_t Pack(uint32_t hi, uint32_t lo) { return (uint64_t(hi) << 32) | lo; }

// Scaling rounds magnitudes, so a whole-pixel move keeps a drawing's pixels only while all of it
// stays on the positive side; this far in, pens and anti-aliasing stay there too.
constexpr int32_t kScaledMargin = 4;

bool Scaled(const VXGrafState* graf) { return graf->geometry.flags & kWindowFlagScaled; }

}  // namespace

bool CaptureKey::operator==(const CaptureKey& o) const { return std::memcmp(words, o.words, sizeof words) == 0; }

// Each step folds the old hash shifted down by 29 bits back in, so high bits also reach the low
// ones. Both ends matter: the low bits pick the slot and the upper 32 bits become the slot's tag.
size_t CaptureKeyHash::operator()(const CaptureKey& k) const {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (uint64_t w : k.words) h = (h ^ w) * 0x100000001B3ull + (h >> 29);
    return size_t(h);
}

namespace {

uint64_t Tag(uint64_t hash) { return hash & 0xFFFFFFFF00000000ull; }

}  // namespace

// Needs a non-empty table whose size is a power of two, as the mask relies on it, and at least one
// empty slot, or a missing key would loop forever. With 64 slots a probe at 63 goes on at 0.
size_t CaptureCache::SlotOf(const CaptureKey& key, uint64_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
        const uint64_t slot = slots_[i];
        if (slot == 0) return i;
        // The tag comparison spares reading the entry for most mismatches; equal tags still need
        // the full key comparison. The low half holds index plus one, hence the minus one.
        if (Tag(slot) == Tag(hash) && entries_[size_t(uint32_t(slot)) - 1].key == key) return i;
    }
}

// Keys among the entries are distinct, so each one just takes the first empty slot without
// comparing keys. The caller must pass a power of two larger than the number of entries.
void CaptureCache::Rehash(size_t slots) {
    slots_.assign(slots, 0);
    const size_t mask = slots - 1;
    for (size_t n = 0; n < entries_.size(); n++) {
        const uint64_t hash = CaptureKeyHash()(entries_[n].key);
        size_t i = size_t(hash) & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = Tag(hash) | uint64_t(n + 1);
    }
}

// A redraw going on through the entries reads, for each drawing, its entry, then its bytes and
// capture, then the capture's operations, each found through the one before: they are asked for
// three, two and one drawings ahead, so that they are in the caches when their turn comes rather
// than fetched from memory one after another.
void CaptureCache::Prefetch(size_t at) const {
    const size_t n = entries_.size();
    // Going backward past the first entry gives n, which fails the e < n tests below: at 1 with k
    // 3 yields n, not a wrapped index.
    auto ahead = [&](size_t k) { return backward_ ? (at >= k ? at - k : n) : at + k; };
    if (const size_t e = ahead(3); e < n) {
        const char* p = reinterpret_cast<const char*>(&entries_[e]);
        for (size_t b = 0; b < sizeof(Entry); b += 64) __builtin_prefetch(p + b);
    }
    if (const size_t e = ahead(2); e < n) {
        const CapturedDrawing& d = entries_[e].drawing;
        if (d.capture) __builtin_prefetch(d.capture.get());
        for (size_t b = 0; b < d.bytes.size() && b < 256; b += 64) __builtin_prefetch(d.bytes.data() + b);
    }
    if (const size_t e = ahead(1); e < n && entries_[e].drawing.capture)
        DrawContext::PrefetchCapture(*entries_[e].drawing.capture);
}

const CapturedDrawing* CaptureCache::Find(const CaptureKey& key, const void* bytes, uint32_t size) const {
    if (slots_.empty()) return nullptr;
    // A dropped owner's entries may still lie in the table until the next sweep, so they are
    // hidden here; otherwise a new object at the same address could match them.
    if (!dropped_.empty() && IsDropped(key.words[CaptureKey::kOwnerWord])) return nullptr;
    // A redraw asks for the drawings in the order it asked before (or the reverse): the one next
    // to the last found, onwards in the way the look-ups go, is tried first, without the table.
    size_t at = backward_ ? last_ - 1 : last_ + 1;
    // The unsigned wrap is intended: kNone plus one is 0, so a fresh cache tries the first entry,
    // and stepping back from entry 0 gives a huge index that fails the size test.
    if (at >= entries_.size() || !(entries_[at].key == key)) {
        const uint64_t slot = slots_[SlotOf(key, CaptureKeyHash()(key))];
        if (slot == 0) return nullptr;
        at = size_t(uint32_t(slot)) - 1;
        // Only a step to the direct predecessor turns the direction: after entry 7, finding 6 sets
        // it, while finding 3 goes back to forward.
        backward_ = at + 1 == last_;
    }
    last_ = at;
    Prefetch(at);
    const CapturedDrawing& d = entries_[at].drawing;
    // The stale entry stays in place; a later Keep under the same key overwrites it. It is not
    // marked as used, so MakeRoom may remove it.
    if (d.bytes.size() != size || std::memcmp(d.bytes.data(), bytes, size) != 0) return nullptr;
    entries_[at].used = true;
    return &d;
}

size_t CaptureCache::KeptCount() const {
    size_t n = 0;
    for (const Entry& entry : entries_)
        n += entry.drawing.capture != nullptr && !IsDropped(entry.key.words[CaptureKey::kOwnerWord]);
    return n;
}

void CaptureCache::Clear() {
    entries_.clear();
    slots_.clear();
    dropped_.clear();
    droppedSorted_ = true;
    last_ = kNone;
    backward_ = false;
}

// Sorts and removes duplicates on the first question after a Drop, so a run of drops costs one
// sort and later questions a binary search.
bool CaptureCache::IsDropped(uint64_t owner) const {
    if (dropped_.empty()) return false;
    if (!droppedSorted_) {
        std::sort(dropped_.begin(), dropped_.end());
        dropped_.erase(std::unique(dropped_.begin(), dropped_.end()), dropped_.end());
        droppedSorted_ = true;
    }
    return std::binary_search(dropped_.begin(), dropped_.end(), owner);
}

// With 1000 entries the sweep comes at the thousandth gathered drop, which spreads its cost over
// them. An empty cache has nothing to hide, so the owner is not recorded.
void CaptureCache::Drop(uint64_t owner) {
    if (entries_.empty()) return;
    dropped_.push_back(owner);
    droppedSorted_ = false;
    // A sweep walks all the entries: it waits for as many drops as there are entries.
    if (dropped_.size() >= entries_.size()) Sweep();
}

template <class Gone>
void CaptureCache::Remove(Gone gone) {
    // Erasing shifts the indices of later entries, so the slots and last_ no longer point at the
    // right places and must be rebuilt or reset.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), gone), entries_.end());
    last_ = kNone;
    backward_ = false;
    if (entries_.empty()) {
        slots_.clear();
        return;
    }
    // Leaves room for one more entry at half full: 40 entries need 82 slots, so the table gets
    // 128.
    size_t slots = 64;
    while ((entries_.size() + 1) * 2 > slots) slots *= 2;
    Rehash(slots);
}

void CaptureCache::Sweep() {
    // The predicate reads dropped_, so the list may be cleared only after Remove has finished.
    Remove([&](const Entry& entry) { return IsDropped(entry.key.words[CaptureKey::kOwnerWord]); });
    dropped_.clear();
    droppedSorted_ = true;
}

// With 100 entries below the ceiling, 51 used ones double the limit, while 50 used ones make the
// other 50 go. At the ceiling, 99 used ones make one go and 100 empty the cache.
void CaptureCache::MakeRoom() {
    size_t used = 0;
    for (const Entry& entry : entries_) used += entry.used;
    if (used * 2 > entries_.size() && most_ < ceiling_) {
        most_ = std::min(most_ * 2, ceiling_);
    } else if (used == entries_.size()) {
        Clear();
        return;
    } else {
        Remove([](const Entry& entry) { return !entry.used; });
    }
    // Survivors start unmarked, so the next count covers only look-ups made from now on.
    for (const Entry& entry : entries_) entry.used = false;
}

void CaptureCache::Keep(const CaptureKey& key, CapturedDrawing drawing) {
    // Must come before the insertion: if the new drawing's owner word equals a dropped one, Find
    // would hide it and the next sweep would remove it.
    if (!dropped_.empty()) Sweep();
    const uint64_t hash = CaptureKeyHash()(key);
    if (!slots_.empty()) {
        if (const uint64_t slot = slots_[SlotOf(key, hash)]; slot != 0) {
            // Replacing keeps the entry's index, so the table stays valid and no room has to be
            // made.
            Entry& entry = entries_[size_t(uint32_t(slot)) - 1];
            entry.drawing = std::move(drawing);
            entry.used = true;
            last_ = size_t(uint32_t(slot)) - 1;
            backward_ = false;
            return;
        }
    }
    // Comes before the table is sized, since MakeRoom can shrink or empty both the entries and the
    // slots.
    if (entries_.size() >= most_) MakeRoom();
    // At most half full, so that a probe ends soon at an empty slot.
    if ((entries_.size() + 1) * 2 > slots_.size()) Rehash(std::max<size_t>(64, slots_.size() * 2));
    entries_.push_back({key, std::move(drawing)});
    // After the push the size equals the new entry's index plus one, the form a slot stores.
    slots_[SlotOf(key, hash)] = Tag(hash) | uint64_t(entries_.size());
    last_ = entries_.size() - 1;
    backward_ = false;
}

bool VXCapturePlace(VXGrafState* graf, Point playPoint, _LPNT* device, uint32_t* phase) {
    if (!graf || !graf->port || !graf->port->context || graf->displayList) return false;
    // Drawing procedures of the window's own (logging, measuring) do more than lay pixels down.
    if (graf->grafProcs && graf->grafProcs != VXGetStdGrafProcs()) return false;
    const QZPort* port = graf->port;
    if (port->opacity != 1.0 || port->layerState != 0) return false;
    *device = {playPoint.v, playPoint.h};
    *phase = 0;
    if (!Scaled(graf)) return true;
    LPointsToScale(&graf->geometry, device, 1);
    // Scaling the point 1024 times larger keeps the fraction that rounding to whole pixels loses.
    // If the scale halves, h 3 becomes 3072, then 1536, whose low ten bits are 512: half a pixel.
    // A 16-bit coordinate times 1024 still fits 32 bits.
    _LPNT fine{int32_t(playPoint.v) * 1024, int32_t(playPoint.h) * 1024};
    LPointsToScale(&graf->geometry, &fine, 1);
    *phase = (uint32_t(fine.v) & 1023u) << 10 | (uint32_t(fine.h) & 1023u);
    return true;
}

void VXCaptureWindowWords(const VXGrafState* graf, uint32_t phase, uint64_t* words) {
    const WindowGeometry& g = graf->geometry;
    const QZPort* port = graf->port;
    // Signed fields pass through unsigned types of their own width first, so that a negative value
    // does not spread its sign bits over the neighbouring fields.
    words[0] = Pack(g.flags, uint32_t(uint8_t(g.pane)) | uint32_t(uint16_t(graf->textRotation)) << 8 |
                                 uint32_t(graf->textMirror) << 24);
    words[1] = Pack(uint32_t(g.scaleV), uint32_t(g.scaleH));
    words[2] = Pack(uint32_t(uint16_t(g.wholeScaleV)) | uint32_t(uint16_t(g.wholeScaleH)) << 16, phase);
    words[3] = Pack(port->blendMode, uint32_t(port->antialias) | uint32_t(port->roundCaps) << 1 |
                                         uint32_t(port->clearMode) << 2 | uint32_t(VXIsDarkAppearance()) << 3 |
                                         uint32_t(port->dashOn) << 8 | uint32_t(port->dashOff) << 16 |
                                         uint32_t(port->dashPhase) << 24);
    words[4] = reinterpret_cast<uintptr_t>(graf->grafProcs);
}

bool VXBeginKeptDrawing(VXGrafState* graf) { return graf && graf->port && QZBeginCapture(graf->port); }

KeptOutcome VXEndKeptDrawing(VXGrafState* graf, Point playPoint, const void* bytes, uint32_t size,
                             const _LPNT& device, bool withStyle, CapturedDrawing* kept) {
    std::shared_ptr<const DrawCapture> capture = QZEndCapture(graf->port);
    const auto* from = static_cast<const uint8_t*>(bytes);
    kept->bytes.assign(from, from + size);
    // The bytes are already stored, so the caller can keep this record and Find will still match
    // it; its null capture makes VXPlayKeptDrawing refuse.
    if (!capture) return KeptOutcome::kNever;
    int left, top, right, bottom;
    DrawContext::CaptureBounds(*capture, &left, &top, &right, &bottom);
    if (Scaled(graf) && (left < kScaledMargin || top < kScaledMargin)) return KeptOutcome::kNotHere;
    VXGrafStateScope scope(graf);
    kept->capture = std::move(capture);
    kept->device = device;
    // Stored relative to the play point: a top of 90 captured at v 100 becomes -10, and played at
    // v 300 it lands at 290.
    kept->reach = {top - device.v, left - device.h, bottom - device.v, right - device.h};
    kept->fore = VXGetForeColor();
    kept->back = VXGetBackColor();
    kept->penWidth = VXGetPenWidth();
    kept->drawMode = graf->drawMode;
    Point pen;
    VXGetPenPosition(&pen);
    // Measured in the window's own coordinates, not in scaled pixels, because VXMoveTo takes it
    // back in those.
    kept->penOffset = {int16_t(pen.v - playPoint.v), int16_t(pen.h - playPoint.h)};
    if (withStyle && graf->textStyle) {
        kept->withStyle = true;
        kept->fontRef = graf->textStyle->fontName;
        kept->size = graf->textStyle->size;
        kept->face = graf->textStyle->face;
    }
    return KeptOutcome::kKept;
}

bool VXPlayKeptDrawing(VXGrafState* graf, Point playPoint, const _LPNT& device, const CapturedDrawing& kept) {
    if (!kept.capture) return false;
    // Tests where the operations would land, before anything is drawn: a reach.left of -10 at
    // device.h 13 gives 3, below the margin of 4, so the caller must play anew.
    if (Scaled(graf) && (kept.reach.left + device.h < kScaledMargin || kept.reach.top + device.v < kScaledMargin))
        return false;
    // The shift is in whole pixels, so a scaled drawing must come from a key with the same phase.
    // State is changed only after this succeeds.
    if (!QZPlayCapture(graf->port, *kept.capture, device.h - kept.device.h, device.v - kept.device.v)) return false;
    VXGrafStateScope scope(graf);
    VXSetPenWidth(kept.penWidth);
    VXSetDrawMode(kept.drawMode);
    QZSetColor(nullptr, kept.back, true);
    QZSetColor(nullptr, kept.fore, false);
    if (kept.withStyle && graf->textStyle) {
        // The default style goes in first, as the font, size and face are laid over it; without a
        // font reference the default's font stays.
        SetupDefaultStyle(graf->textStyle, kStyleUser);
        if (kept.fontRef) SetStyleFontRef(graf->textStyle, kept.fontRef);  // the font the play set before
        SetStyleSize(graf->textStyle, kept.size);
        SetStyleFace(graf->textStyle, kept.face);
    }
    VXMoveTo(playPoint.h + kept.penOffset.h, playPoint.v + kept.penOffset.v);
    return true;
}

}  // namespace plexa
