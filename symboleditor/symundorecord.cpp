// The symbol editor's undo records: their making, committing and freeing; see symundorecord.h.
#include "symboleditor/symundorecord.h"

#include "foundation/heap.h"
#include "foundation/ll.h"
#include "model/elements.h"
#include "model/textframes.h"
#include "model/texts.h"
#include "symboleditor/symbolview.h"
#include "symboleditor/symrecord.h"

namespace plexa {

// The view is an index into the editor's element lists, as saved in an operation.
ImageList* SymUndoViewImages(SymbolEditorRecord* editor, int32_t view) {
    ImageList* images = GetElementListImageList(editor->elementLists[view]);
    return images ? images : editor->images;
}

void FreeSymUndoItem(SymbolEditorRecord* editor, uint8_t itemKind, void* item, int32_t view) {
    if (!item) return;
    switch (itemKind) {
        case kSymUndoItemText: MemFreePtr(item); break;
        case kSymUndoItemElement: {
            auto* e = static_cast<ElementRecord*>(item);
            if (e->kind == kElementNode && view == kSymbolViewAlternate) {  // the references are shared
                // Both pointers must be cleared before DestroyElement, so that destroying this
                // node can't release pin data still in use elsewhere.
                ElementAs<NodeElement>(e)->pinData = nullptr;
                ElementAs<NodeElement>(e)->pinNumbers = nullptr;
            }
            DestroyElement(e, SymUndoViewImages(editor, view));
            break;
        }
        case kSymUndoItemFrame: DestroyTextFrame(static_cast<TextFrameHandle>(item)); break;
        default: break;
    }
}

namespace {

// Frees only what the operation owns: a swap's copy, an item that is out of its list, or a custom
// operation's data through its procedure. A move's item is still live and is left alone.
void FreeOp(SymbolEditorRecord* editor, SymUndoOp* op) {
    switch (op->kind) {
        case kOpSwap: FreeSymUndoItem(editor, op->itemKind, op->copy, op->view); break;
        case kOpExistence:
            if (!op->present) FreeSymUndoItem(editor, op->itemKind, op->item, op->view);
            break;
        case kOpCustom:
            if (op->proc) op->proc(editor, op, true);
            break;
        default: break;
    }
    delete op;
}

// Takes the editor's pointer by reference and nulls it, so a second call does nothing. The pointer
// is still set while custom procedures run, so they must not drop this same record.
void FreeRecord(SymbolEditorRecord* editor, SymUndoRecord*& record) {
    if (!record) return;
    for (SymUndoOp* op : record->ops) FreeOp(editor, op);
    delete record;
    record = nullptr;
}

}  // namespace

// Collections don't nest: one still open is freed first, along with any items taken out under it.
void StartSymbolEditorUndoCollection(SymbolEditorRecord* editor, uint16_t kind) {
    FreeRecord(editor, editor->undoCollect);
    editor->undoCollect = new SymUndoRecord;
    editor->undoCollect->kind = kind;
}

void AcceptSymbolEditorUndoCollection(SymbolEditorRecord* editor) {
    // Runs even if the new collection turns out empty, so accepting an edit that collected nothing
    // leaves no action to undo. Clearing later would free the new record instead of the old.
    ClearSymbolEditorUndoAction(editor);
    if (editor->undoCollect && editor->undoCollect->kind && !editor->undoCollect->ops.empty()) {
        editor->undo = editor->undoCollect;
        editor->undoCollect = nullptr;
    } else {
        FreeRecord(editor, editor->undoCollect);
    }
}

void AbortSymbolEditorUndoCollection(SymbolEditorRecord* editor) { FreeRecord(editor, editor->undoCollect); }

void ClearSymbolEditorUndoAction(SymbolEditorRecord* editor) { FreeRecord(editor, editor->undo); }

SymUndoCommit::SymUndoCommit(SymbolEditorRecord* editor, uint16_t kind) : editor_(editor) {
    StartSymbolEditorUndoCollection(editor, kind);
}

// Leaving the edit early drops the collection but replays nothing, so changes already made to
// items stay.
SymUndoCommit::~SymUndoCommit() {
    if (!settled_) AbortSymbolEditorUndoCollection(editor_);
}

void SymUndoCommit::Accept() {
    // Only the first settling counts, so Accept after Abort has no effect.
    if (settled_) return;
    settled_ = true;
    AcceptSymbolEditorUndoCollection(editor_);
}

void SymUndoCommit::Abort() {
    settled_ = true;
    AbortSymbolEditorUndoCollection(editor_);
}

}  // namespace plexa
