/*
 * Carries a change in a symbol editor to its window title and its owner, using two bits of the
 * editor's state word. While a bit stays set, further changes of that kind do not reach the owner
 * again, so clearing it is what lets the next change be told. The owner is reached through hooks
 * that may be unset: the library row is then left alone, while a sheet has a fallback of its own.
 */
#include "symboleditor/symmodified.h"

#include "model/sheet.h"
#include "symboleditor/symrecord.h"
#include "symboleditor/symundorecord.h"
#include "toolkit/vx_window.h"

namespace plexa {

void SymbolEditorSheetModified(SheetRecord* sheet, uint32_t reasons) {
    if (!sheet) return;
    if (GetSymbolEditorHooks().sheetModified) GetSymbolEditorHooks().sheetModified(sheet, reasons);
    else if (reasons & kSheetContentChanged) sheet->modifiedFlags |= kSheetModifiedContent;
}

void UpdateSymbolEditorLibItemRow(SymbolEditorRecord* editor, bool select) {
    if (editor->libEditor && GetSymbolEditorHooks().updateLibItemRow)
        GetSymbolEditorHooks().updateLibItemRow(editor->libEditor, editor->itemRef, select);
}

void ShowSymbolEditorUnsaved(SymbolEditorRecord* editor, bool unsaved) {
    if (editor && editor->window) VXSetWindowModified(editor->window, unsaved);
}

void SetEditModified(SymbolEditorRecord* editor, bool clearUndo) {
    if (!editor) editor = CurrEdit;
    if (!editor) return;
    if (clearUndo) ClearSymbolEditorUndoAction(editor);
    // The undo action is dropped above this test, so clearUndo takes effect even on an editor that
    // is already marked.
    if (editor->state & kSymEditEdited) return;
    editor->state |= kSymEditEdited;
    ShowSymbolEditorUnsaved(editor, true);
    if (editor->libEditor) UpdateSymbolEditorLibItemRow(editor, false);
    else SymbolEditorSheetModified(editor->sheet, kSheetContentChanged);
}

void SetSymbolLibItemModified(SymbolEditorRecord* editor) {
    // The item now differs from its owner's copy: a change the window shows until it is saved.
    ShowSymbolEditorUnsaved(editor, true);
    // The title is set before this test, so it shows the mark again even when the bit is already
    // set.
    if (editor->state & kSymEditItemModified) return;
    editor->state |= kSymEditItemModified;
    UpdateSymbolEditorLibItemRow(editor, false);
}

}  // namespace plexa
