// The library editor's new-item and find dialogs; see libeditordialogs.h. Each handler works on a
// small record that the window's user data points to; nothing leaves it unless OK ends the
// dialog.
#include "symboleditor/libeditordialogs.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "foundation/strings.h"
#include "model/libitem.h"
#include "symboleditor/libeditor.h"
#include "symboleditor/symboleditorstate.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_dialogs.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_window.h"

namespace plexa {

// The kind last chosen, and the option last chosen for each kind.
uint8_t& gLastCreatedKind = gSymbolEditorState.lastCreatedKind;
// Indexed by kind, like NewItemRecord::options. AskCreateItemDialog copies it in before the dialog
// and writes it back only after OK.
uint8_t (&gLastCreatedOption)[3] = gSymbolEditorState.lastCreatedOption;

namespace {

constexpr uint16_t kDialogFlags = kVXPlaceThird;
constexpr int32_t kKindCount = 3;
// The position of "Local" in kWireSymbolOptions. The two must change together, since NewItemFlags
// compares the chosen position with this number.
constexpr int32_t kWireSymbolLocalOption = 1;

// List positions double as values here: a position in this list is the kind, and a position in one
// of the two lists below is the option. Reordering a list therefore changes the kind or the flags
// that a choice yields.
const char* const kKindNames[kKindCount] = {"Component / Graphic", "Wire Symbol", "Port"};
const char* const kWireSymbolOptions[] = {"Power/Ground", "Local"};
const char* const kPortOptions[] = {"Unspecified", "Input", "Output", "Bidirectional"};

// The option names of a kind (none for a component or graphic).
int32_t KindOptions(uint8_t kind, const char* const** names) {
    switch (kind) {
        case kLibItemWireSymbol: *names = kWireSymbolOptions; return int32_t(std::size(kWireSymbolOptions));
        case kLibItemPort: *names = kPortOptions; return int32_t(std::size(kPortOptions));
        default: *names = nullptr; return 0;
    }
}

// A kind indexes the options array, so a value from the list or from the saved state is brought
// into 0 to 2 first. The handler's fallback of -1 for no selection becomes a component.
uint8_t ValidKind(int32_t kind) { return kind >= 0 && kind < kKindCount ? uint8_t(kind) : kLibItemComponent; }

// An option outside the kind's list becomes 0: for a port 3 stays 3 and 4 becomes 0. A component
// has no options, so its result is 0 whatever is passed.
int32_t ValidOption(uint8_t kind, int32_t option) {
    const char* const* names = nullptr;
    const int32_t count = KindOptions(kind, &names);
    return option >= 0 && option < count ? option : 0;
}

// Lives on the stack of AskCreateItemDialog while the dialog runs. The name stays empty until OK,
// while kind and options follow the person's choices at once.
struct NewItemRecord {
    char name[kLibItemNameLength + 1];
    uint8_t kind;
    uint8_t options[kKindCount];  // the option chosen for each kind while the dialog runs
};

// The field's text cut to its length (whole characters), into a buffer of kLibItemNameLength + 1.
void ReadTextField(VXWindowRecordTag* window, int16_t item, char* out) {
    // The field itself is cut first, so the person sees the text that will be used. The second cut
    // works on the copy and counts the terminator, which keeps the memcpy within the 64 bytes of
    // `out`.
    VXTruncateItemText(window, item, kLibItemNameLength);
    char text[256];
    VXGetItemText(window, item, text);
    TruncateUTF8ForByteSize(text, kLibItemNameLength + 1);
    std::memcpy(out, text, std::strlen(text) + 1);
}

// Cuts the field to its length and enables OK while it is not empty.
void CheckTextField(VXWindowRecordTag* window, int16_t item) {
    // A scratch copy for the emptiness test; the record gets its text only when the dialog ends
    // with OK.
    char text[kLibItemNameLength + 1];
    ReadTextField(window, item, text);
    VXSetItemEnabled(window, 1, text[0] != 0);
}

struct FindRecord {
    char text[kLibItemNameLength + 1];
    bool partial;
};

}  // namespace

// A port with "Output", position 2, gives 2 * 16 = 32, and an out-of-range position counts as 0.
// For a wire symbol any option other than 1 gives 0.
uint32_t NewItemFlags(uint8_t kind, int32_t option) {
    if (kind == kLibItemWireSymbol) return option == kWireSymbolLocalOption ? kNewItemLocalWireSymbol : 0;
    if (kind == kLibItemPort) return uint32_t(ValidOption(kind, option)) * 16;  // the port's type
    return 0;
}

// The kinds share one popup, so its old entries must go before the new kind's are added. Without
// options the label keeps its old text, which does not show because both items are hidden.
void SetNewItemKind(VXWindowRecordTag* window, uint8_t kind, int32_t option) {
    const char* const* names = nullptr;
    const int32_t count = KindOptions(kind, &names);
    VXRemoveListItem(window, kNewItemOption, 0, -1);
    for (int32_t i = 0; i < count; ++i) VXAddListItem(window, kNewItemOption, names[i], i);
    if (count) {
        VXSelectListItem(window, kNewItemOption, ValidOption(kind, option), true);
        VXSetItemText(window, kNewItemOptionLabel, kind == kLibItemWireSymbol ? "Scope:" : "Type:");
    }
    VXSetItemVisible(window, kNewItemOption, count > 0);
    VXSetItemVisible(window, kNewItemOptionLabel, count > 0);
}

// Reads and writes the NewItemRecord behind refCon and ignores events while there is none.
int32_t AskCreateItemDialogHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    auto* r = static_cast<NewItemRecord*>(window->refCon);
    if (!r) return 0;
    switch (event->kind) {
        case kVXCreateEvent:
            // The kind list must be filled before a row in it can be selected. The name check
            // comes last and leaves OK disabled as long as the name is empty.
            for (int32_t i = 0; i < kKindCount; ++i) VXAddListItem(window, kNewItemKind, kKindNames[i], i);
            VXSelectListItem(window, kNewItemKind, r->kind, true);
            SetNewItemKind(window, r->kind, r->options[r->kind]);
            CheckTextField(window, kNewItemName);
            return 0;
        case kVXControlEvent:
            switch (event->u.control.item) {
                case kNewItemName: CheckTextField(window, kNewItemName); return 0;
                case kNewItemKind: {
                    const uint8_t kind = ValidKind(VXGetSelectedListItem(window, kNewItemKind, -1));
                    // Choosing the current kind again must not rebuild the option popup.
                    if (kind == r->kind) return 0;
                    r->kind = kind;
                    // Brings back the option this kind had earlier in the same dialog, so
                    // switching from Port to Wire Symbol and back keeps the port type.
                    SetNewItemKind(window, kind, r->options[kind]);
                    return 0;
                }
                case kNewItemOption:
                    r->options[r->kind] = uint8_t(ValidOption(r->kind, VXGetSelectedListItem(window, kNewItemOption, -1)));
                    return 0;
                default: return 0;
            }
        case kVXEndModalEvent:
            // Item 1 is OK. On any other end the name stays empty.
            if (event->u.endModal.item == 1) ReadTextField(window, kNewItemName, r->name);
            return 0;
        default: return 0;
    }
}

bool AskCreateItemDialog(char* name, uint8_t* kind, uint32_t* flags) {
    // The preselected kind comes from the saved state, not from `*kind`, which is output only. The
    // saved values are checked on the way in because they index arrays and lists.
    NewItemRecord record{};
    record.kind = ValidKind(gLastCreatedKind);
    for (int32_t i = 0; i < kKindCount; ++i) record.options[i] = uint8_t(ValidOption(uint8_t(i), gLastCreatedOption[i]));
    if (VXModalDialog(kNewItemTemplate, kDialogFlags, AskCreateItemDialogHandler, &record) != 1 || !record.name[0])
        return false;
    // Reached only after OK with a name, so cancelling leaves both the saved choices and the
    // caller's variables as they were.
    gLastCreatedKind = record.kind;
    for (int32_t i = 0; i < kKindCount; ++i) gLastCreatedOption[i] = record.options[i];
    std::snprintf(name, kLibItemNameLength + 1, "%s", record.name);
    *kind = record.kind;
    *flags = NewItemFlags(record.kind, record.options[record.kind]);
    return true;
}

int32_t LibEditorFindDialogHanlder(VXWindowRecordTag* window, VXEventRecord* event) {
    auto* r = static_cast<FindRecord*>(window->refCon);
    if (!r) return 0;
    switch (event->kind) {
        case kVXCreateEvent:
            VXSetItemText(window, kLibFindText, r->text);
            // The old text is selected in full, so typing replaces it.
            VXSelectItemText(window, kLibFindText, 0, 32767);
            VXSetItemChecked(window, kLibFindPartial, r->partial ? 1 : 0);
            CheckTextField(window, kLibFindText);
            return 0;
        case kVXControlEvent:
            if (event->u.control.item == kLibFindText) CheckTextField(window, kLibFindText);
            return 0;
        case kVXEndModalEvent:
            // The record changes only on OK; until then the edits live in the dialog's items.
            if (event->u.endModal.item != 1) return 0;
            ReadTextField(window, kLibFindText, r->text);
            r->partial = VXGetItemChecked(window, kLibFindPartial) != 0;
            return 0;
        default: return 0;
    }
}

bool AskLibEditorFindDialog(char* text, bool* partial) {
    FindRecord record{};
    // `text` is both input and output. The dialog works on a copy, and the caller's buffer is
    // overwritten only after OK with a text that is not empty.
    std::snprintf(record.text, sizeof record.text, "%s", text);
    record.partial = *partial;
    if (VXModalDialog(kLibFindTemplate, kDialogFlags, LibEditorFindDialogHanlder, &record) != 1 || !record.text[0])
        return false;
    std::snprintf(text, kLibItemNameLength + 1, "%s", record.text);
    *partial = record.partial;
    return true;
}

}  // namespace plexa
