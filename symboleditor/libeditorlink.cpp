// The library editor's and the symbol editor's hooks into each other (see libeditorlink.h).
#include "symboleditor/libeditorlink.h"

#include "symboleditor/libeditor.h"
#include "model/libitem.h"
#include "symboleditor/symeditor.h"
#include "symboleditor/symopen.h"
#include "symboleditor/symtitle.h"
#include "symboleditor/symmodified.h"

namespace plexa {

// Fills two tables of calls through which the library editor and the symbol editors reach each
// other without including each other's headers. Calls with a fitting signature are entered
// directly; the others go through small lambdas that adapt arguments or results, or reach into a
// record. The function only assigns entries, so the tables must exist beforehand, and entries it
// does not name keep their values.
void AddLibEditorLinks(SymbolEditorHooks& symbol, LibEditorHooks& library) {
    symbol.getLibItemData = GetLibEditorItemData;
    symbol.releaseLibItemData = ReleaseLibEditorItemData;
    // Passing a null editor unlinks the item; a null ref is ignored.
    symbol.setLibItemEditor = [](LibEditorItemRef* ref, SymbolEditorRecord* editor) {
        if (ref) ref->symbolEditor = editor;
    };
    symbol.syncLibItemRef = SyncLibItemRefWithSymbolEditor;
    symbol.updateLibItemRow = [](LibEditorRecord* libEditor, LibEditorItemRef* ref, bool select) {
        UpdateLibEditorListItem(libEditor, ref);
        if (select) SelectLibEditorItem(libEditor, ref, true);
    };
    symbol.libEditorWindow = [](LibEditorRecord* libEditor) { return libEditor->window; };
    // Turns a status, where 0 is success, into a bool.
    symbol.saveLibrary = [](LibEditorRecord* libEditor) { return SaveLibEditorChanges(libEditor) == 0; };

    library.openItemEditor = OpenLibSymbolEditor;
    library.closeItemEditor = [](SymbolEditorRecord* editor, bool save, bool ask) {
        return CloseLibrarySymbolEditor(editor, save, ask);
    };
    library.itemEditorValid = [](SymbolEditorRecord* editor) { return ValidateSymbolEditorSymbol(editor); };
    library.flushItemEditor = [](SymbolEditorRecord* editor) { return FlushSymbolEditor(editor, false); };
    // Tests one state bit, the one itemEditorTaken clears; itemEditorEdited below asks the wider
    // SymbolEditorHasChanges.
    library.itemEditorChanged = [](SymbolEditorRecord* editor) {
        return (editor->state & kSymEditItemModified) != 0;
    };
    library.itemEditorEdited = [](SymbolEditorRecord* editor) { return SymbolEditorHasChanges(editor); };
    library.itemEditorLibrarySaved = [](SymbolEditorRecord* editor) {
        UpdateSymbolEditorTitle(editor);
        ShowSymbolEditorUnsaved(editor, IsLibItemDirty(editor->itemRef));
    };
    library.flattenItemEditor = FlattenSymbolEditorItem;
    library.itemEditorTaken = [](SymbolEditorRecord* editor) {
        editor->state &= uint16_t(~kSymEditItemModified);
    };
    library.addItemEditorSymbolFlags = [](SymbolEditorRecord* editor, uint32_t flags) {
        // The flags are kept in the editor and, once it has a symbol (index 0 or more), also added
        // to those stored in the item.
        editor->symbolFlags |= flags;
        if (editor->symbol >= 0)
            SetLibSymbolFlags(editor->item, editor->symbol, GetLibSymbolFlags(editor->item, editor->symbol) | flags);
    };
}

}  // namespace plexa
