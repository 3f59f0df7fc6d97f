// The sheet's kept set of its selected items (model/sheetselected.h).
#include "model/sheetselected.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/ll.h"
#include "foundation/pointerindex.h"
#include "model/busses.h"
#include "model/elements.h"
#include "model/sheetrecord.h"
#include "model/signals.h"
#include "model/symbolrecord.h"
#include "model/textframes.h"
#include "model/textrecord.h"
#include "model/wires.h"

namespace plexa {

namespace {

// Keeps one set per item kind and answers from it while it is in step with the sheet's list, so a
// question tests the kept items' marks and walks the whole list only when out of step. A question
// walks or prunes; a note between questions adds to a set in step and leaves one out of step
// alone. Retaking makes the next question walk, while forgetting leaves an in-step set empty and
// still in step. The stored pointers are not owned.
struct Kept {
    LinkListHeader* list = nullptr;
    uint32_t version = 0;
    uint32_t clock = 0;
    bool walked = false;
    std::vector<void*> items;           // in the order noted, each once
    // The same items, for the test of a second note: made at the first note after a walk (most
    // selections are taken by a walk and never noted into), then kept with the items.
    PointerSet noted;
    bool notedMade = false;

    // Leaves `walked`, the version and the clock alone, so a set in step stays so and then answers
    // empty without a walk.
    void Forget() {
        items.clear();
        noted.Clear();
        notedMade = false;
    }

    bool InStep(LinkListHeader* l) const {
        return walked && l && list == l && version == l->version && clock == SheetItemPlaceClock();
    }
};

bool AnyWireSelected(WireList wires) {
    for (WireHandle w = FirstWire(wires); w; w = NextWire(wires, w))
        if ((*w)->flags & kWireFlagSelected) return true;
    return false;
}

}  // namespace

struct SheetSelectedItems {
    Kept kinds[kSheetItemKinds];
};

// `item` must have the form its kind's list holds: a handle for text frames, signals and busses, a
// plain record pointer for the others, since the casts check nothing.
bool IsSheetItemSelected(SheetItemKind kind, void* item) {
    switch (kind) {
        case SheetItemKind::kSymbol: return static_cast<SymbolRecord*>(item)->flags & kSymbolFlagSelected;
        case SheetItemKind::kText: return static_cast<TextRecord*>(item)->flags & kTextFlagSelected;
        case SheetItemKind::kTextFrame: return (*static_cast<TextFrameHandle>(item))->flags & kFrameFlagSelected;
        case SheetItemKind::kElement: return static_cast<ElementRecord*>(item)->flags & kElementSelected;
        case SheetItemKind::kSignal: {
            auto s = static_cast<SignalHandle>(item);
            if (AnyWireSelected((*s)->wires)) return true;
            const SignalPinEntry* pins = SignalPins(s);
            for (int32_t i = 0; i < (*s)->pinCount; ++i)
                if (pins[i].flags & kPinEntrySelected) return true;
            return false;
        }
        case SheetItemKind::kBuss: {
            auto b = static_cast<BussHandle>(item);
            if (AnyWireSelected((*b)->wires)) return true;
            const BussTerminal* terminals = BussTerminals(b);
            for (int32_t i = 0; i < (*b)->terminalCount; ++i)
                if (terminals[i].flags & 0x01) return true;
            return false;
        }
    }
    return false;
}

void NoteSheetItemSelected(SheetRecord* sheet, SheetItemKind kind, void* item) {
    if (!sheet || !item || !sheet->selectedItems) return;
    Kept& k = sheet->selectedItems->kinds[size_t(kind)];
    // Out of step, the next question walks the list and finds the item by its mark.
    if (!k.InStep(SheetItemList(sheet, kind))) return;
    // Seeded from the walked items first; otherwise noting an item the walk had already found
    // would append it a second time.
    if (!k.notedMade) {
        for (void* kept : k.items) k.noted.Insert(kept);
        k.notedMade = true;
    }
    if (k.noted.Insert(item)) k.items.push_back(item);
}

void SheetSelectedItemsOf(SheetRecord* sheet, SheetItemKind kind, std::vector<void*>* out) {
    out->clear();
    LinkListHeader* list = sheet ? SheetItemList(sheet, kind) : nullptr;
    if (!list) return;
    if (!sheet->selectedItems) sheet->selectedItems = new SheetSelectedItems;
    Kept& k = sheet->selectedItems->kinds[size_t(kind)];
    if (!k.InStep(list)) {
        k.Forget();
        for (void* item = LLFirst(list); item; item = LLGetNext(list, item))
            if (IsSheetItemSelected(kind, item)) k.items.push_back(item);
        k.list = list;
        k.version = list->version;
        k.clock = SheetItemPlaceClock();
        k.walked = true;
        *out = k.items;
        return;
    }
    // The items whose marks were cleared since they were noted go now.
    size_t kept = 0;
    // Packs the survivors forward in place, keeping their order: with A, B, C kept and B's mark
    // cleared, C moves to slot 1 and the resize leaves two. Testing a mark dereferences the item,
    // hence the step check above.
    for (void* item : k.items) {
        if (IsSheetItemSelected(kind, item)) {
            k.items[kept++] = item;
        } else if (k.notedMade) {
            // Must leave the set too, or selecting the item again would look like a second note
            // and it would be missing from later answers.
            k.noted.Erase(item);
        }
    }
    k.items.resize(kept);
    *out = k.items;
#if defined(PLEXA_SANITIZE)
    size_t walked = 0;
    for (void* item = LLFirst(list); item; item = LLGetNext(list, item))
        if (IsSheetItemSelected(kind, item)) ++walked;
    // Comparing counts is enough: each kept item is selected and held once, so a difference means
    // a selected item was never noted or a kept one is not in the list.
    if (walked != kept) {
        std::fprintf(stderr, "the kept selection of kind %d holds %zu items where its list has %zu selected\n",
                     int(kind), kept, walked);
        std::abort();
    }
#endif
}

// Call only once no item of the kind is marked: one still selected would be missing from the
// answers until it is noted or a walk is due.
void ForgetSheetSelectedItems(SheetRecord* sheet, SheetItemKind kind) {
    if (!sheet || !sheet->selectedItems) return;
    sheet->selectedItems->kinds[size_t(kind)].Forget();
}

void RetakeSheetSelectedItems(SheetRecord* sheet) {
    if (!sheet || !sheet->selectedItems) return;
    // The old items stay until the next question discards them; notes made meanwhile are ignored.
    for (Kept& k : sheet->selectedItems->kinds) k.walked = false;
}

void DestroySheetSelectedItems(SheetRecord* sheet) {
    if (!sheet) return;
    delete sheet->selectedItems;
    sheet->selectedItems = nullptr;
}

bool SheetSelectedItemsInStep(SheetRecord* sheet) {
    if (!sheet || !sheet->selectedItems) return true;
    for (int32_t n = 0; n < kSheetItemKinds; ++n) {
        const auto kind = SheetItemKind(n);
        LinkListHeader* list = SheetItemList(sheet, kind);
        const Kept& k = sheet->selectedItems->kinds[n];
        // Also skips a kind that has no list or was never walked.
        if (!k.InStep(list)) continue;  // the next question walks
        PointerSet kept;
        for (void* item : k.items) kept.Insert(item);
        for (void* item = LLFirst(list); item; item = LLGetNext(list, item))
            if (IsSheetItemSelected(kind, item) && !kept.Contains(item)) return false;
    }
    return true;
}

}  // namespace plexa
