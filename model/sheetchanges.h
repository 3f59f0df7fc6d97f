// The kinds of a sheet's items and what the model notes of their changes, for the sheet's spatial
// index (model/sheetindex.h) to read on its next question. The item modules note here and include
// nothing of the index; the index, above them, reads what was noted.
//
// What is noted since the program started, for every sheet: the item-place clock (moved by any
// change that names no net), the log of the nets reported changed by identity, the count of
// questions asked of any index, and the net scopes open now.
#pragma once

#include <cstdint>

#include "foundation/rectmath.h"

namespace plexa {

struct SheetRecord;
struct LinkListHeader;

enum class SheetItemKind : uint8_t { kSymbol, kText, kTextFrame, kElement, kSignal, kBuss };
constexpr int32_t kSheetItemKinds = 6;

// The sheet's list that holds the items of the kind.
LinkListHeader* SheetItemList(const SheetRecord* sheet, SheetItemKind kind);

// Something moved, grew, shrank or changed its definition somewhere: every index rebuilds the
// kinds it is asked about next.
void NoteSheetItemPlaces();
uint32_t SheetItemPlaceClock();
// The same when an item's bounds computed again differ from what they were.
inline void NoteSheetItemBounds(const Rect& before, const Rect& after) {
    if (before.top != after.top || before.left != after.left || before.bottom != after.bottom ||
        before.right != after.right)
        NoteSheetItemPlaces();
}

// A net (SignalHandle or BussHandle) whose bounds or wires changed: the index that holds it
// places it again on its next question; the others ignore it.
void NoteSheetNetChanged(const void* net);
// A wire's bounds or place changed: inside net scopes, a change of their nets; outside, the clock.
void NoteSheetWireChanged();
inline void NoteSheetWireBounds(const Rect& before, const Rect& after) {
    if (before.top != after.top || before.left != after.left || before.bottom != after.bottom ||
        before.right != after.right)
        NoteSheetWireChanged();
}

// While a scope is open, every wire the model changes belongs to its net, to the net of an outer
// scope, or to no listed net yet (a wire being made): wire changes are reported as changes of the
// open scopes' nets, and the net is reported once more when the scope closes (wires linked into
// or unlinked from its list change its box without a bounds computation). Scopes nest; a null net
// opens none.
class SheetNetScope {
public:
    explicit SheetNetScope(const void* net);
    ~SheetNetScope();
    SheetNetScope(const SheetNetScope&) = delete;
    SheetNetScope& operator=(const SheetNetScope&) = delete;

private:
    friend void NoteSheetWireChanged();
    const void* net_;
    SheetNetScope* outer_ = nullptr;
    uint64_t noted_ = 0;  // the question count when the net was last reported, 0 for never
};

// The area around a point that a hit test with this reach looks at.
Rect SheetReachArea(Point point, int32_t reach);

// ---- What the index reads ----

// A question is asked of an index: an open scope reports its net again on its next wire change.
void NoteSheetIndexQuestion();
// The log of the nets reported changed: entry k of the program's run, for SheetNetLogBase() <= k <
// SheetNetLogEnd(). The log is cut when it grows long, and the clock moves then, so a reader that
// had not read it all rebuilds.
uint64_t SheetNetLogBase();
uint64_t SheetNetLogEnd();
const void* SheetNetLogEntry(uint64_t k);

}  // namespace plexa
