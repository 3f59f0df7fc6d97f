// The symbol editor's life with its window; see symopen.h.
#include "symboleditor/symopen.h"

#include <cstdio>

#include "files/filesymbols.h"
#include "library/itemcache.h"
#include "model/libitem.h"
#include "model/sheet.h"
#include "symboleditor/symarea.h"
#include "symboleditor/symboleditorstate.h"
#include "symboleditor/symeditor.h"
#include "symboleditor/symeditor_internal.h"
#include "symboleditor/symselection.h"
#include "symboleditor/symtitle.h"
#include "symboleditor/symwindow.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

const SymbolEditorHooks& Hooks() { return GetSymbolEditorHooks(); }

// The tools live in the window: an editor without one only takes the select tool.
void FinishTool(SymbolEditorRecord* editor) {
    if (editor->window) FinishSymbolEditorTool(editor);
    else editor->tool = kSymEditToolSelect;
}

// The frontmost visible editor window, other than the editor's, of an editor with the same owner.
VXWindowRecordTag* FrontmostSiblingWindow(const SymbolEditorRecord* editor) {
    for (VXWindowRecordTag* w = VXGetNextVisibleWindow(nullptr, 8, false); w;
         w = VXGetNextVisibleWindow(w, 8, false)) {
        const SymbolEditorRecord* other = WindowToSymbolEditor(w);
        if (!other || other == editor) continue;
        // Each owner is tested for null first: two editors that both lack a sheet, or both lack a
        // library editor, would otherwise compare equal and pass as siblings.
        if ((editor->sheet && other->sheet == editor->sheet) ||
            (editor->libEditor && other->libEditor == editor->libEditor))
            return w;
    }
    return nullptr;
}

// A sibling's window is preferred as the anchor, and the owner's window is the fallback. With
// neither, the window stays where its creation put it.
void PlaceNewWindow(SymbolEditorRecord* editor, VXWindowRecordTag* ownerWindow) {
    if (!editor->window) return;
    VXWindowRecordTag* anchor = FrontmostSiblingWindow(editor);
    if (!anchor) anchor = ownerWindow;
    if (anchor) PlaceSymbolEditorWindow(editor, anchor);
}

}  // namespace

void SetSymbolEditorsOpenWithWindows(bool on) { gSymbolEditorState.opensWindows = on; }

bool SymbolEditorsOpenWithWindows() { return gSymbolEditorState.opensWindows; }

// ---- Making and destroying ----

SymbolEditorRecord* CreateSymbolEditor(LibraryItem* item, uint16_t stateFlags) {
    SymbolEditorRecord* editor = MakeSymbolEditorRecord(item, stateFlags);
    if (!editor) return nullptr;
    // The record joins the open editors only once its window exists, so a failure here has no list
    // entry to undo. It is disposed of directly rather than through DestroySymbolEditor, because
    // the item still belongs to the caller, who destroys it on a null result.
    if (SymbolEditorsOpenWithWindows() && !CreateSymbolEditorWindow(editor, SymbolEditorWindowEvents)) {
        DisposeSymbolEditorRecord(editor);
        return nullptr;
    }
    JoinOpenSymbolEditors(editor);
    return editor;
}

// Nothing asks for the edits to be kept on this path. A caller that wants them flushes or stores
// first, as the two close functions do, and must not use the pointer afterwards.
void DestroySymbolEditor(SymbolEditorRecord* editor) {
    if (!editor) return;
    ReleaseSymbolEditorItem(editor);
    DestroySymbolEditorWindow(editor);
    LeaveOpenSymbolEditors(editor);
}

// ---- Opening ----

SymbolEditorRecord* OpenLibSymbolEditor(LibEditorRecord* libEditor, LibEditorItemRef* ref) {
    // An open item is recognised by its library editor and reference together, compared as
    // pointers. Finding it here avoids inflating a second copy whose edits would compete with the
    // first.
    for (int32_t i = 0; i < CountSymbolEditors(); ++i) {
        SymbolEditorRecord* editor = GetIndexedSymbolEditor(i);
        if (editor->libEditor != libEditor || editor->itemRef != ref) continue;
        ShowSymbolEditorWindow(editor, true);
        CurrEdit = editor;
        return editor;
    }
    Handle data = Hooks().getLibItemData ? Hooks().getLibItemData(libEditor, ref) : nullptr;
    if (!data) return nullptr;
    LibraryItem* item = nullptr;
    const OSStatus status = InflateLibraryItem(data, &item, true);
    // The data is given back before the status is looked at, so the failing and the successful
    // path both release it exactly once.
    if (Hooks().releaseLibItemData) Hooks().releaseLibItemData(ref);
    if (status != 0) {
        ReportSymbolEditorStatus(status, status == status::kVersionTooNew ? kNewerItemMessage : nullptr);
        return nullptr;
    }
    SymbolEditorRecord* editor = CreateSymbolEditor(item, 0);
    if (!editor) {
        DestroyLibraryItem(item);
        ReportSymbolEditorStatus(status::kOutOfMemory, nullptr);
        return nullptr;
    }
    CurrEdit = editor;
    // The owner fields are set before PlaceNewWindow because its sibling search compares them.
    // Showing the window comes last, once it has been placed and titled.
    editor->libEditor = libEditor;
    editor->itemRef = ref;
    if (Hooks().setLibItemEditor) Hooks().setLibItemEditor(ref, editor);
    PlaceNewWindow(editor, Hooks().libEditorWindow ? Hooks().libEditorWindow(libEditor) : nullptr);
    UpdateSymbolEditorTitle(editor);
    ShowSymbolEditorWindow(editor, false);
    return editor;
}

// The entry is found or made first, then an editor already open on it wins, and only after that is
// an item inflated or created. A name takes precedence over the index: no name with index 2 looks
// up list entry 2, and no name with index -1 starts a new file symbol.
OSStatus OpenSheetFileSymbolEditor(SheetRecord* sheet, const char* name, int32_t index, bool show,
                                   SymbolEditorRecord** out) {
    if (out) *out = nullptr;
    if (!sheet) return status::kParamErr;
    FileSymbolEntry* entry = nullptr;
    bool created = false;
    char itemName[kFileSymbolNameLength + 1] = "";
    if (name && *name) {
        if (!(entry = FindFileSymbolByName(sheet, name))) return status::kNotFound;
        std::snprintf(itemName, sizeof itemName, "%s", name);
    } else if (index >= 0) {
        if (!(entry = GetIndexedFileSymbol(sheet, index))) return status::kNotFound;
    } else {
        if (CountFileSymbols(sheet) > kMaxFileSymbols) return kFileSymbolListFull;
        ProposeFileSymbolName(sheet, itemName);
        const bool named = Hooks().askFileSymbolName ? Hooks().askFileSymbolName(itemName) : true;
        // The terminator goes into the last byte of the buffer, whatever the hook wrote there. An
        // empty name counts as cancelling, and since the entry is created only afterwards,
        // cancelling leaves the sheet's list as it was.
        itemName[kFileSymbolNameLength] = 0;
        if (!named || !*itemName) return status::kUserCancelled;
        if (!(entry = CreateFileSymbol(sheet))) return status::kOutOfMemory;
        created = true;
    }
    // This status is not a failure: the open editor is still handed out, and
    // OpenFileSymbolEditorNamed counts it as success. Without `show`, neither the window nor
    // CurrEdit is touched.
    if (SymbolEditorRecord* open = entry->editor) {
        if (show) {
            ShowSymbolEditorWindow(open, true);
            CurrEdit = open;
        }
        if (out) *out = open;
        return kFileSymbolEditorWasOpen;
    }
    // An entry is fresh when it has no item, whether this call created it or found it that way.
    // That differs from `created`, which only decides whether the entry is removed again on
    // failure.
    const bool fresh = !entry->item;
    LibraryItem* item = nullptr;
    OSStatus status = status::kNoErr;
    if (!fresh) {
        status = InflateLibraryItem(entry->item, &item, true);
    } else if ((item = CreateLibraryItem(kLibItemComponent))) {
        // The name is empty when the entry was reached by its index, and a fresh item then gets
        // none here.
        if (*itemName) (void)SetLibraryItemNameInfo(item, kLibAppendName, itemName, 0);  // out of memory leaves the new item unnamed
        SetLibraryItemRefPrefix(item, "U");
    } else {
        status = status::kOutOfMemory;
    }
    SymbolEditorRecord* editor = item ? CreateSymbolEditor(item, kSymEditFileSymbol) : nullptr;
    if (!editor) {
        if (item) DestroyLibraryItem(item);
        if (created) DestroyFileSymbol(sheet, entry);
        // The status is still kNoErr when the item was made but its editor was not, so that case
        // is reported as out of memory.
        if (status == status::kNoErr) status = status::kOutOfMemory;
        ReportSymbolEditorStatus(status, status == status::kVersionTooNew ? kNewerItemMessage : nullptr);
        return status;
    }
    editor->sheet = sheet;
    editor->fileSymbol = entry;
    // This back link is what the test for an open editor finds the next time the entry is opened.
    entry->editor = editor;
    PlaceNewWindow(editor, sheet->window);
    if (fresh) {
        if (Hooks().buildStandardFileSymbol) Hooks().buildStandardFileSymbol(editor);
        editor->symbolFlags |= kSymFlagsStandardSymbol;
    } else if (Hooks().updateFileSymbolPins) {
        Hooks().updateFileSymbolPins(editor);
    }
    UpdateSymbolEditorTitle(editor);
    if (show) {
        CurrEdit = editor;
        ShowSymbolEditorWindow(editor, false);
    }
    if (out) *out = editor;
    return status::kNoErr;
}

bool OpenFileSymbolEditorNamed(SheetRecord* sheet, const char* name) {
    // The name must not be empty: with index -1 an empty one would start a new file symbol instead
    // of looking one up.
    const OSStatus st = OpenSheetFileSymbolEditor(sheet, name, -1, true, nullptr);
    return st == status::kNoErr || st == kFileSymbolEditorWasOpen;
}

// ---- Closing ----

bool CloseLibrarySymbolEditor(SymbolEditorRecord* editor, bool flush, bool validate) {
    if (editor->currentTab == kSymEditTabDrawing) FinishTool(editor);
    if (flush) {
        // The question comes before the flush, so the answer Edit returns with nothing flushed
        // yet. Without the hook an invalid symbol is closed as if the user had chosen to close
        // anyway.
        if (validate && !ValidateSymbolEditorSymbol(editor)) {
            ShowSymbolEditorWindow(editor, true);
            const InvalidSymbolAnswer answer = Hooks().askInvalidSymbol
                                                   ? Hooks().askInvalidSymbol(editor)
                                                   : InvalidSymbolAnswer::kCloseAnyway;
            if (answer == InvalidSymbolAnswer::kEdit) return false;
        }
        if (!FlushSymbolEditor(editor, false)) return false;
        // The reference is synced only after a flush that succeeded, and before the editor that
        // holds it is destroyed.
        if (Hooks().syncLibItemRef) Hooks().syncLibItemRef(editor->libEditor, editor->itemRef);
    }
    DestroySymbolEditor(editor);
    return true;
}

bool CloseLibrarySymbolEditorWindow(SymbolEditorRecord* editor) {
    if (editor->currentTab == kSymEditTabDrawing) FinishTool(editor);
    // With no changes, or no hook to ask with, the close goes straight on, still flushing and
    // validating.
    if (!SymbolEditorHasChanges(editor) || !Hooks().askSaveItem) return CloseLibrarySymbolEditor(editor, true, true);
    switch (Hooks().askSaveItem(editor)) {
        case SaveItemAnswer::kCancel: return false;
        case SaveItemAnswer::kDontSave: return CloseLibrarySymbolEditor(editor, false, false);
        case SaveItemAnswer::kSave:
            // A save that fails (or finds no place) keeps the window and its changes.
            if (!Hooks().saveLibrary || !Hooks().saveLibrary(editor->libEditor)) return false;
            // The close can still be refused after the library was saved, for example when the
            // user answers Edit for an invalid symbol.
            return CloseLibrarySymbolEditor(editor, true, true);
    }
    // Reached only by an answer outside the three cases, which then counts as a cancel.
    return false;
}

bool CloseSheetSymbolEditor(SymbolEditorRecord* editor, bool discard) {
    if (editor->currentTab == kSymEditTabDrawing) FinishTool(editor);
    if (!discard) {
        // The flush runs before the modified bit is tested, so a change it marks is stored as
        // well. With `discard` both steps are skipped.
        if (!FlushSymbolEditor(editor, false)) return false;
        // An item that cannot be stored keeps its editor, unless its file symbol is gone.
        if ((editor->state & kSymEditItemModified) && !StoreSheetSymbolEditorData(editor) &&
            GetFileSymbolFromEditor(editor))
            return false;
    }
    DestroySymbolEditor(editor);
    return true;
}

int32_t SymbolEditorWindowEvents(VXWindowRecordTag* window, VXEventRecord* event) {
    if (event->kind == kVXCloseEvent) {
        if (SymbolEditorRecord* editor = WindowToSymbolEditor(window)) {
            // Stays open on Cancel, on a failed save and on Edit.
            if (editor->libEditor) (void)CloseLibrarySymbolEditorWindow(editor);
            else (void)CloseSheetSymbolEditor(editor, false);  // stays open when its list refuses
            // A close counts as handled whether or not the editor went away, so the window layer
            // does not see it. Only a window without an editor passes its close on.
            return 1;
        }
    }
    return SymbolEditEventHandler(window, event);
}

}  // namespace plexa
