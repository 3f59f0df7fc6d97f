/*
 * Passes attribute editing on to the installed hooks and links attribute texts to the attributes
 * they show. The pointer returned when an editor is made is the `editor` the other calls take;
 * they accept null, as they do a missing hook, and answer with false, 0 or nothing done. A text
 * leads to a name, the name to an index in the list, and the index to a row of the editor. Index
 * and row differ, because some attributes have no row.
 */
#include "symboleditor/symattributes.h"

#include "model/attributes.h"
#include "model/texts.h"
#include "symboleditor/symrecord.h"

namespace plexa {

void* SymbolEditorAttributeWindow(VXWindowRecordTag* parent, const Rect* rect, Handle source, int32_t start,
                                  int32_t count, StringBlock block, int32_t kind, bool visibilityColumn,
                                  bool readOnly) {
    const auto& hooks = GetSymbolEditorHooks();
    if (!hooks.attributeEditorWindow) return nullptr;
    return hooks.attributeEditorWindow(parent, rect, source, start, count, block, kind, visibilityColumn, readOnly);
}

void* SymbolEditorAttributePanel(VXWindowRecordTag* panel, Handle source, int32_t start, int32_t count,
                                 StringBlock block, int32_t kind, bool visibilityColumn, bool readOnly) {
    const auto& hooks = GetSymbolEditorHooks();
    if (!hooks.attributeEditorPanel) return nullptr;
    return hooks.attributeEditorPanel(panel, source, start, count, block, kind, visibilityColumn, readOnly);
}

void SetSymbolEditorAttributeNavigation(void* editor, VXWindowRecordTag* dialog, uint16_t next, uint16_t previous) {
    const auto& hooks = GetSymbolEditorHooks();
    if (editor && hooks.attributeEditorNavigation) hooks.attributeEditorNavigation(editor, dialog, next, previous);
}

int32_t NavigateIntoSymbolEditorAttributes(void* editor, const VXEventRecord* tabOut) {
    const auto& hooks = GetSymbolEditorHooks();
    if (!editor || !hooks.navigateIntoAttributeEditor) return 0;
    return hooks.navigateIntoAttributeEditor(editor, tabOut);
}

int32_t SymbolEditorAttributeRow(StringBlock block, Handle list, int32_t start, int32_t count, const char* name) {
    if (!list || !name || !*name) return -1;
    char value[kAttributeTextSize];
    uint16_t flags = 0;
    const int16_t found = GetAttributeValue(block, list, uint32_t(start), count, name, value, &flags);
    // The result is either the attribute's index or a value carrying the absent bit, so the bit
    // must be tested before the result serves as an index.
    if (found & kAttributeAbsent) return -1;
    int32_t row = 0;
    // Counts the attributes ahead of the found one that have a row. With the names A, ~B, C,
    // attribute C has index 2 but row 1.
    for (int32_t i = 0; i < found; ++i) {
        char other[kAttributeTextSize];
        GetIndexedAttribute(block, list, uint32_t(start), i, other, nullptr, nullptr, nullptr);
        if (other[0] != '~') ++row;
    }
    return row;
}

bool EditSymbolEditorAttributeOfText(void* editor, const TextRecord* text, StringBlock block, Handle list,
                                     int32_t start, int32_t count) {
    const auto& hooks = GetSymbolEditorHooks();
    if (!editor || !text || !hooks.editAttributeEditorRow) return false;
    char name[kAttributeTextSize] = "";
    bool at = false;
    if (!ExtractAttrTextName(text, block, name, int32_t(sizeof name), &at)) return false;
    // A name that is not in the list gives row -1, which the row call turns into false.
    return EditSymbolEditorAttributeRow(editor, SymbolEditorAttributeRow(block, list, start, count, name));
}

// The index counts attributes from `start`, not bytes, and can be passed to ChangeAttributeFlags
// with the same `start`.
int32_t FindAttributeOfText(const TextRecord* text, StringBlock block, Handle list, int32_t start, int32_t count) {
    char name[kAttributeTextSize] = "";
    bool at = false;
    if (!list || !ExtractAttrTextName(text, block, name, int32_t(sizeof name), &at)) return -1;
    const int16_t found = GetAttributeValue(block, list, uint32_t(start), count, name, nullptr, nullptr);
    return (found & kAttributeAbsent) ? -1 : found;
}

void MarkAttributeOfText(const TextRecord* text, StringBlock block, Handle list, int32_t start, int32_t count) {
    const int32_t index = FindAttributeOfText(text, block, list, start, count);
    if (index < 0) return;
    const bool shown = !(text->flags & kTextFlagHidden);
    // The last two arguments are the bits to set and the bits to clear. Exactly one of them holds
    // the mark, so the attribute's other flags stay as they are.
    ChangeAttributeFlags(list, uint32_t(start), index, index, shown ? kAttributeShown : 0, shown ? 0 : kAttributeShown);
}

void ClearAttributeShownMarks(Handle list, int32_t start, int32_t count) {
    // The range is inclusive, so it ends at count - 1; the check on count keeps an empty list from
    // giving a last index of -1.
    if (list && count > 0) ChangeAttributeFlags(list, uint32_t(start), 0, count - 1, 0, kAttributeShown);
}

bool EditSymbolEditorAttributeRow(void* editor, int32_t row) {
    const auto& hooks = GetSymbolEditorHooks();
    return editor && row >= 0 && hooks.editAttributeEditorRow && hooks.editAttributeEditorRow(editor, row);
}

// The list handle and the count go by pointer because taking the entries may replace both; callers
// must go on with the updated values.
bool TakeSymbolEditorAttributes(void* editor, Handle* target, int32_t start, int16_t* count, StringBlock block,
                                bool freeWhenEmpty) {
    const auto& hooks = GetSymbolEditorHooks();
    if (!editor || !hooks.takeAttributeEditorData) return false;
    return hooks.takeAttributeEditorData(editor, target, start, count, block, freeWhenEmpty);
}

}  // namespace plexa
