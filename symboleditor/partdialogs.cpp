// The symbol editor's dialogs over symbol definitions: each works on a small record of its own
// that the handler fills from and reads back into the controls; nothing reaches the item or the
// editor unless the dialog ends with OK.
#include "symboleditor/partdialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "files/sheetfile.h"
#include "foundation/filespec.h"
#include "foundation/ll.h"
#include "foundation/strings.h"
#include "model/libitem.h"
#include "model/sheet.h"
#include "symboleditor/symeditor.h"
#include "symboleditor/symmodified.h"
#include "symboleditor/sympins.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_dialogs.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_filepanels.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_window.h"

namespace plexa {
namespace {

constexpr uint16_t kDialogFlags = kVXPlaceCentre;
// Size of the text buffers that dialog texts, symbol names and designators are read into, and the
// limit passed to the case-ignoring comparisons.
constexpr int32_t kTextSize = kLibItemTextSize;

// ---- Net symbol and port dialogs ----

struct FlagsRecord {
    // Working copies of the caller's two values. The handlers change just the bits they have
    // controls for, so the remaining bits pass through the dialog unchanged.
    uint32_t flags;
    uint8_t options;
};
// Points at the record on the stack of RunFlagsDialog while a net symbol or port dialog is up, and
// is how the handlers reach it. With no record they return at once.
FlagsRecord* gFlags = nullptr;

// Both pointers are read before the dialog opens, so neither may be null. The handler fills the
// controls from the record and, on OK, writes them back into it; only then are the caller's values
// replaced.
int32_t RunFlagsDialog(uint16_t templateID, VXEventProc handler, uint32_t* flags, uint8_t* options) {
    FlagsRecord record{*flags, *options};
    // The previous record is kept and put back afterwards, so a dialog started from within another
    // hands the outer one its own record again, and the pointer does not outlive this stack frame.
    FlagsRecord* saved = std::exchange(gFlags, &record);
    const int16_t item = VXModalDialog(templateID, kDialogFlags, handler, nullptr);
    gFlags = saved;
    // Item 1 is the OK button in these dialogs. Another end leaves the caller's values as they
    // were.
    if (item != 1) return 0;
    *flags = record.flags;
    *options = record.options;
    return 1;
}

// Sets or clears one bit and keeps the others: options 0x09 with bit 0x08 off becomes 0x01. The
// cast is there because the bit operations are done in int.
void SetOption(uint8_t* options, uint8_t bit, bool on) {
    *options = uint8_t(on ? *options | bit : *options & ~bit);
}

// ---- Text fields that name something new ----

// Cuts the edit field to `length` characters and enables OK while its text is not empty and,
// with a check, passes it.
void CheckNameField(VXWindowRecordTag* window, int16_t item, int32_t length, bool (*fresh)(const char*, void*),
                    void* data) {
    // The cut comes before the read so that the check judges the text that will really be kept.
    VXTruncateItemText(window, item, length);
    char text[kTextSize];
    VXGetItemText(window, item, text);
    // Only the local copy is trimmed. The field keeps its spaces while the user types, so the
    // handlers trim again when they take the text on OK.
    TrimSpacesC(text);
    // A text of nothing but spaces is empty by now and disables OK without a call to the check.
    VXSetItemEnabled(window, 1, *text && (!fresh || fresh(text, data)));
}

// Whether no other definition than `except` has the name (ignoring case).
bool SymbolNameIsFresh(LibraryItem* item, const char* text, int32_t except) {
    // Walks the item's definitions and stops at the first equal name. Passing the definition being
    // edited as the exception lets it keep its own name; passing -1 matches no index, so the name
    // is compared with every definition.
    char name[kTextSize];
    for (int32_t i = 0; i < item->head.symbolCount; ++i) {
        if (i == except) continue;
        GetLibSymbolName(item, i, name);
        if (StrCINCmp(name, text, kTextSize) == 0) return false;
    }
    return true;
}

// ---- Part symbol dialog ----

struct PartSymbolRecord {
    SymbolEditorRecord* editor;
    int32_t symbol;
    // Taken from the editor's state. When set, the sheet field shows the title of the sheet's
    // window and is neither editable nor stored.
    bool fileSymbol;
    char name[kTextSize];
    char sheetName[kTextSize];
    // The whole flag word of the definition, including bits that have no control here, so that
    // these survive the write back.
    uint32_t flags;
    uint8_t options;
};
PartSymbolRecord* gPartSymbol = nullptr;

bool PartNameIsFresh(const char* text, void*) {
    // The data argument is unused: the item and the definition to leave out come from the record
    // of the dialog that is up.
    return SymbolNameIsFresh(gPartSymbol->editor->item, text, gPartSymbol->symbol);
}

// ---- New part or slot dialog ----

struct NewPartRecord {
    SymbolEditorRecord* editor;
    int32_t symbol;                  // the chosen definition, -1 for an empty new one
    int32_t mode;                    // 0 a new slot, 1 a new symbol
    // Designator and name have separate buffers so that switching the mode back and forth does not
    // lose what was typed in either.
    char designator[kTextSize];
    char name[kTextSize];
    bool empty;                      // mode 1: start the symbol empty
};
NewPartRecord* gNewPart = nullptr;

bool NewPartTextIsFresh(const char* text, void*) {
    const NewPartRecord& r = *gNewPart;
    // A new symbol has no index yet, so -1 leaves no definition out of the comparison.
    return r.mode == 0 ? IsSectionDesignatorUnique(r.editor->item, text)
                       : SymbolNameIsFresh(r.editor->item, text, -1);
}

// A symbol name is cut as in the part symbol dialog, a designator as in the slot dialog.
void CheckNewPartText(VXWindowRecordTag* window) {
    // The mode in the record picks the limit, 12 characters for a symbol name and 13 for a
    // designator, so the mode must be set before this is called.
    const int32_t length = gNewPart->mode == 1 ? kPartSymbolNameLength : kSlotDesignatorLength;
    CheckNameField(window, kNewPartText, length, NewPartTextIsFresh, nullptr);
}

// ---- File symbol name dialog ----

char* gFileSymbolName = nullptr;  // the buffer of the dialog that is up

// ---- Slot designator dialog ----

struct PartNameRecord {
    LibraryItem* item;
    char suffix[kTextSize];
};
PartNameRecord* gPartName = nullptr;

// A section's designator counts as fresh when it is its own.
bool SuffixIsFresh(const char* text, void*) {
    // The record holds the original designator until OK, which makes it the reference here. A
    // section named "B" may therefore be kept as "B" or retyped as "b", though the item already
    // has that designator.
    return StrCINCmp(text, gPartName->suffix, kTextSize) == 0 || IsSectionDesignatorUnique(gPartName->item, text);
}

}  // namespace

int32_t NetSymbolInfoDialogHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    FlagsRecord* r = gFlags;
    if (!r) return 0;
    if (event->kind == kVXCreateEvent) {
        // This box is inverted: it is checked when bit 0x04 is clear. The read back on OK inverts
        // it again, and the two must stay in step.
        VXSetItemChecked(window, kNetSymbolBox1, !(r->options & 0x04));
        VXSetItemChecked(window, kNetSymbolBox2, (r->options & 0x08) != 0);
        VXSetItemChecked(window, kNetSymbolBox3, (r->options & 0x01) != 0);
        VXSelectRadioButton(window, (r->flags & kSymDefFlagLocal) ? kNetSymbolLocal : kNetSymbolGlobal);
    } else if (event->kind == kVXEndModalEvent && event->u.endModal.item == 1) {
        SetOption(&r->options, 0x04, !VXGetItemChecked(window, kNetSymbolBox1));
        SetOption(&r->options, 0x08, VXGetItemChecked(window, kNetSymbolBox2) != 0);
        SetOption(&r->options, 0x01, VXGetItemChecked(window, kNetSymbolBox3) != 0);
        // Global is the absence of the local flag, so choosing it clears the bit.
        r->flags = VXGetSelectedRadioButton(window, kNetSymbolGlobal) == kNetSymbolLocal ? r->flags | kSymDefFlagLocal
                                                                                        : r->flags & ~kSymDefFlagLocal;
    }
    return 0;
}

int32_t PortInfoDialogHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    FlagsRecord* r = gFlags;
    if (!r) return 0;
    if (event->kind == kVXCreateEvent) {
        VXSetItemChecked(window, kPortBox1, (r->options & 0x08) != 0);
        VXSetItemChecked(window, kPortBox2, (r->options & 0x01) != 0);
        static const char* const kTypes[] = {"Unspecified", "Input", "Output", "Bidirectional"};
        // The list items are numbered by port type, 0 to 3, so a selected item's number is
        // directly the value stored in the flags.
        for (int32_t i = 0; i < 4; ++i) VXAddListItem(window, kPortTypeList, kTypes[i], i);
        // The type sits in bits 4 and 5: flags of 0x20 give 0x20 >> 4 = 2, which selects "Output".
        VXSelectListItem(window, kPortTypeList, int32_t((r->flags & kSymDefPortTypeMask) >> kSymDefPortTypeShift), true);
    } else if (event->kind == kVXEndModalEvent && event->u.endModal.item == 1) {
        SetOption(&r->options, 0x08, VXGetItemChecked(window, kPortBox1) != 0);
        SetOption(&r->options, 0x01, VXGetItemChecked(window, kPortBox2) != 0);
        int32_t type = VXGetSelectedListItem(window, kPortTypeList, -1);
        // With nothing selected the call gives -1, which is stored as type 0, "Unspecified". The
        // range check also keeps the shift below from reaching bits outside the mask.
        if (type < 0 || type > 3) type = 0;
        // The old type is cleared before the new one is added, or their bits would mix: going from
        // 1 to 2 would give 0x30, type 3, instead of 0x20.
        r->flags = (r->flags & ~kSymDefPortTypeMask) | (uint32_t(type) << kSymDefPortTypeShift);
    }
    return 0;
}

int32_t NetSymbolInfoDialog(uint32_t* flags, uint8_t* options) {
    return RunFlagsDialog(kNetSymbolInfoTemplate, NetSymbolInfoDialogHandler, flags, options);
}

int32_t PortInfoDialog(uint32_t* flags, uint8_t* options) {
    return RunFlagsDialog(kPortInfoTemplate, PortInfoDialogHandler, flags, options);
}

// Fills the controls on creation, rechecks the name as it is typed, and reads everything back into
// the record on OK. The item and the editor are left to PartSymbolDialog.
int32_t PartSymbolDialogHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    PartSymbolRecord* r = gPartSymbol;
    if (!r) return 0;
    switch (event->kind) {
        case kVXCreateEvent: {
            VXSetItemText(window, kPartSymbolName, r->name);
            VXSetItemText(window, kPartSymbolSheet, r->sheetName);
            if (r->fileSymbol) {
                VXSetItemEnabled(window, kPartSymbolSheet, false);
                VXSetItemEnabled(window, kPartSymbolSelect, false);
            }
            VXSetItemChecked(window, kPartSymbolBox1000, (r->flags & 0x1000) != 0);
            VXSetItemChecked(window, kPartSymbolBox2000, (r->flags & 0x2000) != 0);
            // The two bits are shown as one three-way choice. If both are set, 0x10000 wins, and
            // OK then stores that bit alone.
            VXSelectRadioButton(window, (r->flags & 0x10000)   ? kPartSymbolChoice10000
                                        : (r->flags & 0x20000) ? kPartSymbolChoice20000
                                                               : kPartSymbolChoiceNone);
            VXSetItemChecked(window, kPartSymbolBox80, (r->flags & 0x80) != 0);
            VXSetItemChecked(window, kPartSymbolOption1, (r->options & 0x01) != 0);
            VXSetItemChecked(window, kPartSymbolOption2, (r->options & 0x02) != 0);
            // Run once up front so that OK starts in the right state. A stored name longer than
            // the limit is already cut here.
            CheckNameField(window, kPartSymbolName, kPartSymbolNameLength, PartNameIsFresh, nullptr);
            VXSelectItemText(window, kPartSymbolName, 0, 32767);
            return 0;
        }
        case kVXControlEvent:
            if (event->u.control.item == kPartSymbolName) {
                CheckNameField(window, kPartSymbolName, kPartSymbolNameLength, PartNameIsFresh, nullptr);
            } else if (event->u.control.item == kPartSymbolSelect) {
                FileSpec spec{};
                if (!VXAskFileOpen(kSelectSheetPrompt, "", 0, &spec, nullptr)) return 0;
                // A result of 0 means the file is accepted as a sheet. Otherwise the beep is the
                // only response and the field keeps its text.
                if (IsSheetFile(&spec) != 0) {
                    VXBeep();
                    return 0;
                }
                // Only the file's name goes into the field, not its folder.
                VXSetItemText(window, kPartSymbolSheet, spec.name);
                VXSelectItemText(window, kPartSymbolSheet, 0, 32767);
            }
            return 0;
        case kVXEndModalEvent:
            if (event->u.endModal.item != 1) return 0;
            VXGetItemText(window, kPartSymbolName, r->name);
            // Trimmed like the copy that CheckNameField tested, so the stored name is the one
            // found to be fresh.
            TrimSpacesC(r->name);
            if (!r->fileSymbol) VXGetItemText(window, kPartSymbolSheet, r->sheetName);
            // Clears the bits that the boxes and the radio buttons stand for, 0x33080 together, so
            // that the lines below need only set those chosen. Bits outside this mask are kept.
            r->flags &= ~uint32_t(0x1000 | 0x2000 | 0x10000 | 0x20000 | 0x80);
            if (VXGetItemChecked(window, kPartSymbolBox1000)) r->flags |= 0x1000;
            if (VXGetItemChecked(window, kPartSymbolBox2000)) r->flags |= 0x2000;
            if (VXGetItemChecked(window, kPartSymbolBox80)) r->flags |= 0x80;
            switch (VXGetSelectedRadioButton(window, kPartSymbolChoiceNone)) {
                case kPartSymbolChoice10000: r->flags |= 0x10000; break;
                case kPartSymbolChoice20000: r->flags |= 0x20000; break;
                default: break;
            }
            SetOption(&r->options, 0x01, VXGetItemChecked(window, kPartSymbolOption1) != 0);
            SetOption(&r->options, 0x02, VXGetItemChecked(window, kPartSymbolOption2) != 0);
            return 0;
        default: return 0;
    }
}

// Returns 0 without opening a dialog when there is no item or the index is outside the item's
// definitions.
int32_t PartSymbolDialog(SymbolEditorRecord* editor, int32_t symbol) {
    LibraryItem* item = editor ? editor->item : nullptr;
    if (!item || symbol < 0 || symbol >= item->head.symbolCount) return 0;
    PartSymbolRecord record{};
    record.editor = editor;
    record.symbol = symbol;
    record.fileSymbol = (editor->state & kSymEditFileSymbol) != 0;
    // For the definition open in the editor, flags and options live in the editor's own fields.
    // They are read from there and written back there, since the item's copy may lag behind; other
    // definitions go straight to and from the item.
    const bool current = symbol == editor->symbol;
    record.flags = current ? editor->symbolFlags : GetLibSymbolFlags(item, symbol);
    record.options = current ? editor->placementOptions : GetLibSymbolPlacementOptions(item, symbol);
    GetLibSymbolName(item, symbol, record.name);
    if (record.fileSymbol) {
        const VXWindowRecordTag* owner = editor->sheet ? editor->sheet->window : nullptr;
        char title[200] = "";
        if (owner) VXGetWindowTitle(const_cast<VXWindowRecordTag*>(owner), title);
        // The title is cut to the size of the record's field. With no window the field is left
        // empty.
        std::snprintf(record.sheetName, sizeof record.sheetName, "%s", title);
    } else {
        GetLibSymbolSheetName(item, symbol, record.sheetName);
    }
    PartSymbolRecord* saved = std::exchange(gPartSymbol, &record);
    const int16_t ended = VXModalDialog(kPartSymbolTemplate, kDialogFlags, PartSymbolDialogHandler, nullptr);
    gPartSymbol = saved;
    if (ended != 1) return 0;
    // The name is stored in the item even for the definition open in the editor, whose separate
    // fields used here cover just flags and options.
    SetLibSymbolName(item, symbol, record.name);
    // For a file symbol the field held a window title, which must not end up as the definition's
    // sheet name.
    if (!record.fileSymbol) SetLibSymbolSheetName(item, symbol, record.sheetName);
    if (current) {
        editor->symbolFlags = record.flags;
        editor->placementOptions = record.options;
        SetEditModified(editor, false);
    } else {
        SetLibSymbolFlags(item, symbol, record.flags);
        SetLibSymbolPlacementOptions(item, symbol, record.options);
    }
    SetSymbolLibItemModified(editor);
    return 1;
}

// Lays the dialog out for the record's mode, showing that mode's text selected.
static void SetPartOrSlot(VXWindowRecordTag* window, NewPartRecord* r, bool selectText) {
    const bool slot = r->mode == 0;
    VXSetItemText(window, kNewPartLabel, slot ? "Slot Designator:" : "Symbol Name:");
    // Shows the buffer of the current mode. When the mode changes, the handler must have saved the
    // old text first, because the field is overwritten here.
    VXSetItemText(window, kNewPartText, slot ? r->designator : r->name);
    VXSetItemVisible(window, kNewPartSymbolLabel, slot);
    VXSetItemVisible(window, kNewPartBasedOn, !slot);
    VXSetItemVisible(window, kNewPartEmpty, !slot);
    // A slot needs a definition to show, so the list stays enabled for it. A new symbol needs one
    // only when it is based on an existing symbol.
    VXSetItemEnabled(window, kNewPartSymbols, slot || !r->empty);
    // Comes after the text has been replaced, so that the cut and the state of OK follow the new
    // mode's text and rules.
    CheckNewPartText(window);
    if (selectText) VXSelectItemText(window, kNewPartText, 0, 32767);
}

int32_t NewPartSlotDialogHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    NewPartRecord* r = gNewPart;
    if (!r) return 0;
    LibraryItem* item = r->editor->item;
    switch (event->kind) {
        case kVXCreateEvent: {
            VXAddListItem(window, kNewPartMode, "New Part Instance", 0);
            VXAddListItem(window, kNewPartMode, "New Part Symbol", 1);
            // For a file symbol only new slots are offered; NewPartSlotDialog starts the record in
            // mode 0 to match.
            if (r->editor->state & kSymEditFileSymbol) VXSetListItemEnabled(window, kNewPartMode, 1, false);
            VXSelectListItem(window, kNewPartMode, r->mode, true);
            char name[kTextSize];
            for (int32_t i = 0; i < item->head.symbolCount; ++i) {
                GetLibSymbolName(item, i, name);
                // Items are numbered by definition index, so the selection read on OK can be used
                // as the record's symbol directly.
                VXAddListItem(window, kNewPartSymbols, name, i);
            }
            if (r->symbol >= 0) VXSelectListItem(window, kNewPartSymbols, r->symbol, true);
            VXSelectRadioButton(window, r->empty ? kNewPartEmpty : kNewPartBasedOn);
            SetPartOrSlot(window, r, true);
            return 0;
        }
        case kVXControlEvent: {
            const uint16_t control = event->u.control.item;
            if (control == kNewPartText) {
                CheckNewPartText(window);
            } else if (control == kNewPartMode) {
                const int32_t mode = VXGetSelectedListItem(window, kNewPartMode, -1);
                // Choosing the mode that is already shown changes nothing, so the typed text and
                // its selection are left alone.
                if (mode < 0 || mode == r->mode) return 0;
                // The text is saved while the record still has the old mode. If the mode were
                // changed first, a typed designator would land in the symbol name. Typing "C" for
                // a slot, switching to symbol and back shows "C" again.
                VXGetItemText(window, kNewPartText, r->mode == 0 ? r->designator : r->name);
                r->mode = mode;
                SetPartOrSlot(window, r, true);
            } else if (control == kNewPartBasedOn || control == kNewPartEmpty) {
                r->empty = VXGetSelectedRadioButton(window, kNewPartBasedOn) == kNewPartEmpty;
                // The same rule as in SetPartOrSlot, applied here without resetting the text the
                // user is typing.
                VXSetItemEnabled(window, kNewPartSymbols, r->mode == 0 || !r->empty);
            }
            return 0;
        }
        case kVXEndModalEvent:
            if (event->u.endModal.item != 1) return 0;
            VXGetItemText(window, kNewPartText, r->mode == 0 ? r->designator : r->name);
            TrimSpacesC(r->mode == 0 ? r->designator : r->name);
            r->symbol = VXGetSelectedListItem(window, kNewPartSymbols, -1);
            r->empty = VXGetSelectedRadioButton(window, kNewPartBasedOn) == kNewPartEmpty;
            // -1 tells NewPartSlotDialog's call to NewLibItemSymbol to start from no definition.
            // In slot mode the empty choice is hidden and the selected definition stands.
            if (r->mode == 1 && r->empty) r->symbol = -1;
            return 0;
        default: return 0;
    }
}

// Proposes a designator and a symbol name that are still free, along with the current definition,
// then adds what the record says once the dialog ends with OK.
void NewPartSlotDialog(SymbolEditorRecord* editor) {
    if (!editor || !editor->item) return;
    NewPartRecord record{};
    record.editor = editor;
    record.symbol = editor->symbol;
    // A file symbol forces slot mode. Otherwise the dialog opens in the mode last accepted in this
    // editor.
    record.mode = (editor->state & kSymEditFileSymbol) ? 0 : editor->newPartMode;
    (void)GetUniqueSectionDesignator(editor->item, record.designator);  // "" when all are taken
    GetUniquePartSymbolName(editor->item, record.name);
    NewPartRecord* saved = std::exchange(gNewPart, &record);
    const int16_t ended = VXModalDialog(kNewPartSlotTemplate, kDialogFlags, NewPartSlotDialogHandler, nullptr);
    gNewPart = saved;
    if (ended != 1) return;
    // Remembered on OK only, so cancelling does not change the mode the next dialog opens with.
    editor->newPartMode = uint8_t(record.mode);
    if (record.mode == 0) {
        // A slot cannot be made without a definition, so an empty selection ends here with nothing
        // added.
        if (record.symbol < 0) return;
        // The editor moves to the new section only when one was made; otherwise it stays where it
        // is.
        if (LibSection* section = NewLibItemSection(editor, record.symbol, record.designator))
            SetSymbolEditorSlot(editor, section);
    } else {
        (void)NewLibItemSymbol(editor, record.symbol, record.name);  // -1 when memory fails: nothing added
    }
}

int32_t FileSymbolNameDialogHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    char* name = gFileSymbolName;
    if (!name) return 0;
    if (event->kind == kVXCreateEvent) {
        VXSetItemText(window, kFileSymbolNameText, name);
        // No freshness check is passed, so OK depends only on the text not being empty.
        CheckNameField(window, kFileSymbolNameText, kFileSymbolNameLength, nullptr, nullptr);
        VXSelectItemText(window, kFileSymbolNameText, 0, 32767);
    } else if (event->kind == kVXControlEvent && event->u.control.item == kFileSymbolNameText) {
        CheckNameField(window, kFileSymbolNameText, kFileSymbolNameLength, nullptr, nullptr);
    } else if (event->kind == kVXEndModalEvent && event->u.endModal.item == 1) {
        // Read into a full-size local buffer, because the caller's buffer has room for just
        // kFileSymbolNameLength bytes and the terminator.
        char text[kTextSize];
        (void)VXTruncateItemText(window, kFileSymbolNameText, kFileSymbolNameLength);
        VXGetItemText(window, kFileSymbolNameText, text);
        TrimSpacesC(text);
        // Bounds the copy whatever length the control returns, so the terminator written below
        // lands at index kFileSymbolNameLength at the latest.
        const size_t length = std::min(std::strlen(text), size_t(kFileSymbolNameLength));
        std::memcpy(name, text, length);
        name[length] = 0;
    }
    return 0;
}

bool AskFileSymbolName(char* name) {
    if (!name) return false;
    // Ends the proposal at the last byte of the buffer, so that the handler can show it as a
    // string even if the caller filled the buffer completely.
    name[kFileSymbolNameLength] = 0;
    char* saved = std::exchange(gFileSymbolName, name);
    const int16_t ended = VXModalDialog(kFileSymbolNameTemplate, kDialogFlags, FileSymbolNameDialogHandler, nullptr);
    gFileSymbolName = saved;
    // The handler leaves the proposal in place when the dialog is cancelled, so it is emptied
    // here; otherwise it would be reported as a chosen name.
    if (ended != 1) *name = 0;
    return *name != 0;
}

// Checks the designator on creation and after edits in its field, and takes it on OK.
int32_t PartNameDialogHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    PartNameRecord* r = gPartName;
    if (!r) return 0;
    if (event->kind == kVXCreateEvent) {
        VXSetItemText(window, kPartNameLabel, "Slot Designator");
        VXSetItemText(window, kPartNameText, r->suffix);
        CheckNameField(window, kPartNameText, kSlotDesignatorLength, SuffixIsFresh, nullptr);
        VXSelectItemText(window, kPartNameText, 0, 32767);
    } else if (event->kind == kVXControlEvent && event->u.control.item == kPartNameText) {
        CheckNameField(window, kPartNameText, kSlotDesignatorLength, SuffixIsFresh, nullptr);
    } else if (event->kind == kVXEndModalEvent && event->u.endModal.item == 1) {
        // The original designator is overwritten only at the end, because SuffixIsFresh compares
        // against it while the user types.
        VXGetItemText(window, kPartNameText, r->suffix);
        TrimSpacesC(r->suffix);
    }
    return 0;
}

void PartNameDialog(SymbolEditorRecord* editor, VXWindowRecordTag* tree, int32_t row, int32_t node) {
    if (!editor || !editor->item) return;
    bool changed = false;
    if (node >= 0) {
        changed = PartSymbolDialog(editor, node) != 0;
    } else {
        // Negative nodes count sections from -1: node -1 gives index 0 and node -3 gives index 2.
        // The offset keeps section 0 apart from definition 0, which is node 0.
        auto* section = static_cast<LibSection*>(LLGetIndexedLink(editor->item->sections, uint32_t(-node - 1)));
        // No section at that index means there is nothing to edit, and the dialog is not opened.
        if (!section) return;
        PartNameRecord record{};
        record.item = editor->item;
        GetLibSectionSuffix(section, editor->item->stringBlock, record.suffix);
        PartNameRecord* saved = std::exchange(gPartName, &record);
        const int16_t ended = VXModalDialog(kPartNameTemplate, kDialogFlags, PartNameDialogHandler, nullptr);
        gPartName = saved;
        if (ended == 1) {
            SetLibSectionSuffix(section, editor->item->stringBlock, record.suffix);
            SetSymbolLibItemModified(editor);
            changed = true;
        }
    }
    (void)row;  // the tree redraws its rows from the item
    // Both branches meet here, so the tree is redrawn after an accepted change of either kind; a
    // null tree is allowed and skips it.
    if (changed && tree) VXInvalidateHierarchy(tree);
}

}  // namespace plexa
