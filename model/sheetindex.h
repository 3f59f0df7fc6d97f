// The spatial index of a sheet's items, so that hit tests, area selection and the culling of the
// drawing cost what lies near the question, not what the whole sheet holds.
//
// One index per sheet (`SheetRecord::itemIndex`), made on the first question and freed with the
// sheet. It covers six kinds of items by their bounds: placed symbols (the graphics with and
// without pins), texts, text frames, graphic elements, signals and busses (by the union of their
// wires). Each kind is a uniform grid of cells over the item bounds, grown by a margin, in the
// order of its list; an item that spans very many cells is kept once, aside, and offered to every
// question.
//
// The index only narrows: a question gets the items whose indexed bounds may meet the area, in
// their list's order, and the caller tests each candidate exactly as a walk of the whole list
// would. So a question answered through the index gives what the walk gives, item for item and in
// the same order, as long as the index is in step with the sheet.
//
// Keeping it in step: a kind is rebuilt on its next question when its list was replaced or its
// list's version moved (an item linked, unlinked or reordered), or when the item-place clock moved.
// The model notes its changes in model/sheetchanges.h, below the items' modules, and the index
// reads them there. The model bumps the clock (NoteSheetItemPlaces) wherever it changes where an
// item is or how large it is: symbol transforms, bounds of texts, text frames, elements and busses
// computed again to something else, offsets, the symbol map's purge; the sheet editor bumps it in
// its own direct moves of symbols; and every modified-status report (SetSheetModifiedStatus, and
// the editor's handler of it) bumps it. The clock is one for the program, so a change anywhere
// marks every sheet's index for a rebuild, which costs one walk of the lists on the next question.
//
// Nets are the exception where they can be: a change known by the net it happened to is reported
// by identity (NoteSheetNetChanged), and the index that holds the net places it again on its next
// question, at a cost that does not grow with the sheet. A signal's bounds computed again report
// their signal; a wire's bounds or place changed inside a net scope (SheetNetScope) report the nets
// of the open scopes; a wire changed outside any scope moves the clock, since nothing says which
// net holds it. Nets placed again are kept beside the grid's cells until they are many (a fraction
// of the list), and then the kind is rebuilt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/rectmath.h"
#include "model/sheetchanges.h"

namespace plexa {

struct SheetRecord;
struct SheetItemIndex;

// The items of the kind whose indexed bounds may meet the area (both edges included), in list
// order: symbols as SymbolRecord*, texts as TextRecord*, elements as ElementRecord*, frames,
// signals and busses as their handles. Sheet symbols are offered to every question (their ports
// may stand outside their bounds). `out` is cleared first.
void SheetItemsMeeting(SheetRecord* sheet, SheetItemKind kind, const Rect& area, std::vector<void*>* out);

// The same for the drawing, which tests every item it gets itself: when the kind's index would be
// built again for the question, the first such question since the lists or the places changed
// gets the whole list, in its order, and leaves the rebuild to the next question. Drawing a window
// after a change (a move, an undo) then costs one walk of the list instead of a rebuild, while
// later questions still find the index.
void SheetItemsToDraw(SheetRecord* sheet, SheetItemKind kind, const Rect& area, std::vector<void*>* out);

// The same items handed to `visit` one by one, in the same order. When the answer is the whole
// list it is walked as the items are visited, not once before: a large sheet's items do not stay
// in the processor's caches from a walk ahead of the drawing to the drawing. `scratch` holds the
// index's answer otherwise. The visit must not link or unlink items of the list.
using SheetItemVisit = void (*)(void* context, void* item);
void VisitSheetItemsToDraw(SheetRecord* sheet, SheetItemKind kind, const Rect& area, std::vector<void*>* scratch,
                           SheetItemVisit visit, void* context);
template <class Visit>
void ForEachSheetItemToDraw(SheetRecord* sheet, SheetItemKind kind, const Rect& area, std::vector<void*>* scratch,
                            Visit&& visit) {
    auto* v = &visit;
    VisitSheetItemsToDraw(
        sheet, kind, area, scratch, [](void* context, void* item) { (*static_cast<decltype(v)>(context))(item); },
        const_cast<void*>(static_cast<const void*>(v)));
}

// Whether the sheet's list of the kind holds the item. When the kind's index is built and in step
// it answers by the item's identity (the first such question after a rebuild pays one pass over
// the indexed items); otherwise it walks the list.
bool SheetListHolds(SheetRecord* sheet, SheetItemKind kind, const void* item);

void DestroySheetItemIndex(SheetRecord* sheet);

// Test support: whether a kind of the sheet's index is built and in step (no rebuild due).
bool SheetItemIndexInStep(SheetRecord* sheet, SheetItemKind kind);
// Test support: what SheetItemsMeeting answers from a grid built now from the lists, leaving the
// sheet's own index as it is.
void SheetItemsMeetingRebuilt(SheetRecord* sheet, SheetItemKind kind, const Rect& area, std::vector<void*>* out);
// The heap bytes the sheet's index holds now (for the benchmarks' memory figures).
size_t SheetItemIndexBytes(const SheetRecord* sheet);

}  // namespace plexa
