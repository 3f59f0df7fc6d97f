// Select All (see selectall.h).
#include "app/selectall.h"

#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "model/elements.h"
#include "model/modelhooks.h"
#include "model/sheet.h"
#include "model/sheetnets.h"
#include "model/sheetselected.h"
#include "model/signals.h"
#include "model/busses.h"
#include "model/symbols.h"
#include "model/textframes.h"
#include "model/texts.h"
#include "model/wires.h"
#include "sheeteditor/sheetselect.h"
#include "sheeteditor/sheettools.h"
#include "symboleditor/symtools.h"
#include "symboleditor/symeditor.h"
#include "symboleditor/symwindow.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_window.h"

namespace plexa {
namespace {

// Marks the items of a sheet or symbol editor as selected by setting flag bits in their records,
// then has the other modules bring the selection state in step. DoSelectAll drives it: it picks
// the branch by window kind, switches to the select tool, clears the old selection, sets the flags
// through the small list walkers and ends by redrawing the window. The walkers only ever add
// flags, so what should be left out has to be cleared first.
constexpr int16_t kSheetKind = 101, kSymbolEditorKind = 111;
constexpr uint16_t kSymbolEditorSelectTool = 64;

// The list holds handles, not records, so the walk goes through LLGetNext and the flag is set
// behind a second dereference; texts, symbols and elements are chained by a pointer in the record
// itself.
void SelectWires(WireList wires) {
    for (void* w = LLFirst(wires); w; w = LLGetNext(wires, w)) (*static_cast<WireHandle>(w))->flags |= kWireFlagSelected;
}

void SelectTexts(LinkListHeader* texts) {
    for (auto* t = static_cast<TextRecord*>(LLFirst(texts)); t; t = t->link)
        if (!(t->flags & kTextFlagHidden)) t->flags |= kTextFlagSelected;
}

// Every frame, or only those no symbol owns.
void SelectFrames(LinkListHeader* frames, bool freeOnly) {
    for (void* f = LLFirst(frames); f; f = LLGetNext(frames, f)) {
        auto frame = static_cast<TextFrameHandle>(f);
        // Plain Select All on a sheet passes freeOnly, which leaves a symbol's own frames unmarked
        // while the symbol itself is marked; with option the owned frames are marked too.
        if (freeOnly && IsTextFrameOwnedBySymbol(frame, nullptr)) continue;
        (*frame)->flags |= kFrameFlagSelected;
    }
}

// The whole window, whatever its scale and scroll: a rectangle would be taken in document
// units and cover only part of a view that is scaled or scrolled.
void InvalWhole(VXWindowRecordTag* window) {
    if (window) VXLInvalRect(window, nullptr);
}

}  // namespace

void SelectSheetContents(SheetRecord* sheet) {
    if (!sheet) return;
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); s; s = s->next) s->flags |= kSymbolFlagSelected;
    // An element is passed over only when both hold: the sheet hides elements and this one is
    // hideable. A hideable element on a sheet that shows everything is still marked.
    const bool hiding = (sheet->stored.flags & kSheetFlagHideElements) != 0;
    for (auto* e = static_cast<ElementRecord*>(LLFirst(sheet->elementList)); e; e = e->next)
        if (!(hiding && (e->flags & kElementHideable))) e->flags |= kElementSelected;
    for (void* s = LLFirst(sheet->signalList); s; s = LLGetNext(sheet->signalList, s))
        SelectWires((*static_cast<SignalHandle>(s))->wires);
    for (void* b = LLFirst(sheet->bussList); b; b = LLGetNext(sheet->bussList, b))
        SelectWires((*static_cast<BussHandle>(b))->wires);
}

// The kind decides how the untyped document pointer is cast, so the two must belong together: 101
// with a SheetRecord, 111 with a SymbolEditorRecord.
void DoSelectAll(int16_t kind, void* document, bool option) {
    if (!document) return;
    if (kind == kSheetKind) {
        auto* sheet = static_cast<SheetRecord*>(document);
        SetupFlashingSignal(sheet, nullptr, nullptr);
        if (sheet->selectedTool != kDrawToolSelect) SetDrawingTool(sheet, kDrawToolSelect);
        // Has to come before the marking: with option only texts and frames are marked, and a wire
        // selected earlier would otherwise stay in the selection.
        ClearDrawingSelection(sheet);
        if (!option) {
            SelectSheetContents(sheet);
            SelectFrames(sheet->textFrameList, true);
        } else {
            SelectTexts(sheet->textList);
            SelectFrames(sheet->textFrameList, false);
        }
        // These calls follow the marking because they work from the flags just set.
        RetakeSheetSelectedItems(sheet);
        BuildDrawingSelectRgn(sheet);
        CalcSheetSelection(sheet, nullptr);
        InvalWhole(sheet->window);
    } else if (kind == kSymbolEditorKind) {
        auto* editor = static_cast<SymbolEditorRecord*>(document);
        if (editor->tool != kSymbolEditorSelectTool) SetSymbolEditorTool(editor, kSymbolEditorSelectTool);
        ClearSymbolEditorSelection(editor);
        if (!option) {
            for (auto* e = static_cast<ElementRecord*>(LLFirst(editor->elements)); e; e = e->next) e->flags |= kElementSelected;
        } else {
            SelectTexts(editor->texts);
        }
        // Stands outside the branch because a symbol editor selects its frames in both modes.
        SelectFrames(editor->frames, false);
        PrepSymbolEditorSelection(editor);
        InvalWhole(editor->window);
    }
}

}  // namespace plexa
