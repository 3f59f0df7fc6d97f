// The library editor's dialogs: the new-item dialog (template 1008), which names a new item and
// picks its kind with the kind's option, and the find dialog (template 1002), which asks for the
// name to find and whether partial matches count. The kind and the option last chosen for each
// kind are the person's for the run (symboleditor/symboleditorstate.h).
#pragma once

#include <cstdint>

namespace plexa {

struct VXEventRecord;
struct VXWindowRecordTag;

constexpr uint16_t kNewItemTemplate = 1008, kLibFindTemplate = 1002;

// Items of the new-item dialog: the name, the kind, the kind's option and the option's label.
constexpr int16_t kNewItemName = 3, kNewItemKind = 4, kNewItemOption = 5, kNewItemOptionLabel = 6;
// Items of the find dialog: the text and the partial-match option.
constexpr int16_t kLibFindText = 3, kLibFindPartial = 4;
// The longest name or find text, in bytes (whole characters kept).
constexpr int32_t kLibItemNameLength = 63;

// The flags a new item of the kind gets with the option: 0x100 for a local wire symbol, the
// option x 16 for a port (its type), else 0.
uint32_t NewItemFlags(uint8_t kind, int32_t option);

// Runs the new-item dialog: false when cancelled; else the name (at most 63 bytes, not empty)
// into `name` (64 bytes), the kind and the flags of its option. The kind and the option chosen
// are preselected the next time.
bool AskCreateItemDialog(char* name, uint8_t* kind, uint32_t* flags);
int32_t AskCreateItemDialogHandler(VXWindowRecordTag* window, VXEventRecord* event);
// Shows the option popup and its label for the kind (hidden for a component or graphic), filled
// with the kind's options and the kind's option preselected.
void SetNewItemKind(VXWindowRecordTag* window, uint8_t kind, int32_t option);

// Runs the find dialog over `text` (64 bytes, holding the last text) and `partial`: false when
// cancelled; else the text (at most 63 bytes, not empty) and the option.
bool AskLibEditorFindDialog(char* text, bool* partial);
int32_t LibEditorFindDialogHanlder(VXWindowRecordTag* window, VXEventRecord* event);

}  // namespace plexa
