// The title of a symbol editor's window; see symtitle.h.
#include "symboleditor/symtitle.h"

#include <cstdio>
#include <cstring>

#include "foundation/strings.h"
#include "model/libitem.h"
#include "model/sheet.h"
#include "symboleditor/symrecord.h"
#include "toolkit/vx_window.h"

namespace plexa {

// Backs up over UTF-8 continuation bytes (10xxxxxx) so that a character is never split. For
// "a\xC3\xA9" and 2 bytes, byte 2 is 0xA9, so the end moves back to 1 and "a" remains. The early
// return ensures that the byte at the limit exists.
void CutSymbolEditorName(std::string* name, size_t bytes) {
    if (name->size() <= bytes) return;
    size_t end = bytes;
    while (end > 0 && (uint8_t((*name)[end]) & 0xC0) == 0x80) --end;
    name->resize(end);
}

void GetSymbolEditorTitle(const SymbolEditorRecord* editor, char* title, int32_t size) {
    if (!title || size < 1) return;
    const SymbolEditorHooks& hooks = GetSymbolEditorHooks();
    std::string text;
    VXWindowRecordTag* owner = editor->sheet ? editor->sheet->window
                               : editor->libEditor && hooks.libEditorWindow
                                   ? hooks.libEditorWindow(editor->libEditor)
                                   : nullptr;
    if (owner) {
        char ownerTitle[200];
        VXGetWindowTitle(owner, ownerTitle);
        text = std::string(ownerTitle) + " : ";
    }
    char name[kLibItemTextSize] = "";
    // Names that are blank after trimming are passed over; the first one with text ends the loop,
    // and none at all leaves the buffer empty for the fallback below.
    for (int32_t i = 0; i < CountLibraryItemNames(editor->item) && !*name; ++i) {
        std::snprintf(name, sizeof name, "%s", GetLibraryItemNamePtr(editor->item, i));
        TrimSpacesC(name);
    }
    text += *name ? name : kUnnamedItemTitle;
    // One byte is kept for the terminator, which makes the copy below fit: a size of 1 gives an
    // empty title.
    CutSymbolEditorName(&text, size_t(size - 1));
    std::memcpy(title, text.c_str(), text.size() + 1);
}

void UpdateSymbolEditorTitle(SymbolEditorRecord* editor) {
    if (!editor->window) return;
    char title[kLibItemTextSize + 200];
    GetSymbolEditorTitle(editor, title, sizeof title);
    VXSetWindowTitle(editor->window, title);
}

}  // namespace plexa
