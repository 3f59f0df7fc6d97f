// The signal, port, buss and buss terminal dialogs.
#include "sheeteditor/signaldialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/strings.h"
#include "model/busses.h"
#include "sheeteditor/attributeeditor.h"
#include "sheeteditor/propertynames.h"
#include "sheeteditor/sheetchange.h"
#include "model/portnames.h"
#include "model/sheet.h"
#include "model/symbols.h"
#include "model/symboltexts.h"
#include "model/texts.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_controls.h"
#include "toolkit/vx_dialogs.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_window.h"

namespace plexa {
namespace {

// Runs the modal dialogs that edit the names of signals, ports, busses and buss terminals, and the
// one that picks a buss member's name. Each entry function checks its main pointers, puts a state
// struct on its stack, passes it to VXModalDialog with a handler and returns the struct's
// confirmed flag. The handler finds that state in refCon: the create event fills the items,
// control events keep them consistent while the user types or clicks, and the end event copies the
// answers out when item 1 (OK) closed the dialog. Returning 1 from a control event marks it as
// handled, which is how a refused OK keeps the dialog open.
constexpr int32_t kNameSize = 256;

// Changes and clicks arrive as the same event kind and are told apart by control type: an event
// from an edit text counts as a change, one from another control as a click.
bool IsEditChange(const VXEventRecord* event, int16_t item) {
    return event->kind == kVXControlEvent && event->u.control.controlType == kVXEditText &&
           int16_t(event->u.control.item) == item;
}
bool IsClick(const VXEventRecord* event, int16_t item) {
    return event->kind == kVXControlEvent && event->u.control.controlType != kVXEditText &&
           int16_t(event->u.control.item) == item;
}
bool ItemEmpty(VXWindowRecordTag* w, int16_t item) {
    // ReadTrimmedItem fills kNameSize bytes whatever the limit, so the buffer must have that size.
    // Text made only of blanks counts as empty.
    char text[kNameSize];
    ReadTrimmedItem(w, item, text, kNameSize - 1);
    return !text[0];
}

// The net name in item 3, selected, with OK enabled when there is one.
void ShowNetName(VXWindowRecordTag* w, const char* name) {
    VXSetItemText(w, 3, name);
    VXSelectItemText(w, 3, 0, 32767);
    VXSetItemEnabled(w, 1, name[0] != 0);
}

// A change of the net name in item 3: cut to the limit, OK enabled when it is not empty.
int32_t NetNameChanged(VXWindowRecordTag* w) {
    VXTruncateItemText(w, 3, kSignalNameLimit);
    VXSetItemEnabled(w, 1, !ItemEmpty(w, 3));
    return 1;
}

// The buss's member names into a list item, at most `limit`; the first one, or "" with none. A
// name given is the one the buss is to have.
std::string FillMemberList(VXWindowRecordTag* w, int16_t item, SheetRecord* sheet, BussHandle buss, int32_t limit,
                           const char* bussName = nullptr) {
    std::string first;
    // The collection belongs to this function and is destroyed before the return; the first name
    // is kept as a copy in a string.
    BusMembersCollection members = CollectBusMemberInfo(sheet, buss, bussName);
    const int32_t n = std::min(CountBusMembers(members), limit);
    for (int32_t i = 0; i < n; ++i) {
        char member[kBusMemberNameSize];
        (void)GetCollectedBusMemberInfo(members, i, member);  // where the member comes from is not shown
        VXAddListItem(w, item, member, i);
        if (i == 0) first = member;
    }
    DestroyBusMembersCollection(members);
    return first;
}

// ---- Signal dialog ----

struct SignalDialogState {
    // The name buffer and both options belong to the caller. A null option hides its check box,
    // and attributes stays null when there is no signal.
    SheetRecord* sheet;
    SignalHandle signal;
    char* name;
    uint8_t* first;
    uint8_t* second;
    int32_t showItem2;
    NetNameValidationProc validation;
    bool confirmed;
    AttributeEditor* attributes;
};

int32_t SignalInfoDialogHandler(VXWindowRecordTag* w, VXEventRecord* event) {
    auto* s = static_cast<SignalDialogState*>(w->refCon);
    if (!s) return 0;
    switch (event->kind) {
        case kVXCreateEvent:
            ShowNetName(w, s->name);
            VXSetItemVisible(w, 2, s->showItem2 != 0);
            VXSetItemVisible(w, 6, s->second != nullptr);
            if (s->second) VXSetItemChecked(w, 6, *s->second);
            VXSetItemVisible(w, 4, s->first != nullptr);
            if (s->first) VXSetItemChecked(w, 4, *s->first);
            // The attribute editor depends on the signal handle alone, not on whether a validation
            // was passed. Item 5 only marks the place: its rectangle is read, the item is hidden
            // and the editor is created there.
            if (s->signal) {
                Rect area;
                VXGetItemPosition(w, 5, &area);
                VXSetItemVisible(w, 5, false);
                s->attributes = CreateAttributeEditorWindow(w, &area, s->sheet->stringBlock, (*s->signal)->attributes, 0,
                                                            (*s->signal)->attributeCount, kSignalNames, false, false);
                SetAttributeEditorNavigation(s->attributes, w, 3, 3);
            }
            return 0;
        case kVXTabOutEvent:
            return NavigateIntoAttributeEditor(s->attributes, event);
        case kVXControlEvent:
            if (IsEditChange(event, 3)) return NetNameChanged(w);
            if (IsClick(event, 1)) {
                // Pending input in the attribute editor is settled before the name is looked at;
                // if that fails, the dialog stays open.
                if (!FlushAttributeEditor(s->attributes)) return 1;
                char name[kNameSize];
                ReadTrimmedItem(w, 3, name, kSignalNameLimit);
                // An empty name is refused even without a validation, and the validation sees the
                // trimmed name, not the raw text.
                if (!name[0] || (s->validation && !s->validation(s->sheet, s->signal, name))) return 1;
                // The caller's name is written here, once it has passed, and not in the end event.
                // The end event only adds the options and attributes.
                std::strcpy(s->name, name);
            }
            return 0;
        case kVXEndModalEvent:
            s->confirmed = event->u.endModal.item == 1;
            // On cancel nothing below runs, so the caller's options and the signal's attributes
            // keep their values.
            if (s->confirmed) {
                if (s->first) *s->first = VXGetItemChecked(w, 4) != 0;
                if (s->second) *s->second = VXGetItemChecked(w, 6) != 0;
                // An untouched list is not fetched, which leaves the signal's attributes as they
                // were.
                if (s->attributes && s->attributes->changed) {
                    SignalRecord* signal = *s->signal;
                    int16_t count = int16_t(signal->attributeCount);
                    signal->attributes = GetAttributeEditorData(s->attributes, signal->attributes, 0, &count,
                                                                s->sheet->stringBlock, false);
                    (*s->signal)->attributeCount = uint16_t(count);
                }
            }
            return 0;
        default:
            return 0;
    }
}

// ---- Port name dialog ----

constexpr const char* kPortTypes[] = {"Unspecified", "Input", "Output", "Bidirectional"};

// The net is a BussHandle when buss is true and a SignalHandle otherwise; the casts in the handler
// rely on that. The saved text is the port's own name, kept while item 6 mirrors the net name.
struct PortDialogState {
    SheetRecord* sheet;
    SymbolRecord* symbol;
    void* net;
    NetNameValidationProc validation;
    uint8_t* option;
    PortNameResult* result;
    bool buss;
    char saved[kNameSize];
    bool confirmed;
};

// Makes the target item mirror the source while the check box is on. Pass toggled as true after
// the box itself changed and false after the source text changed. With net CLK and own name CLK2,
// checking the box saves CLK2 and shows CLK; unchecking it puts CLK2 back and selects it.
void FollowSameAs(VXWindowRecordTag* w, int16_t source, int16_t target, int16_t check, char* saved, bool toggled) {
    const bool same = VXGetItemChecked(w, check) != 0;
    char text[kNameSize];
    if (same) {
        // Saved only at the moment the box is checked. Saving on each edit of the source would
        // overwrite the own name with the mirrored text.
        if (toggled) VXGetItemText(w, target, saved);
        VXGetItemText(w, source, text);
        VXSetItemText(w, target, text);
    } else if (toggled) {
        VXSetItemText(w, target, saved);
        VXSelectItemText(w, target, 0, 32767);
    }
    VXSetItemEnabled(w, target, !same);
}

int32_t PortNameDialogHandler(VXWindowRecordTag* w, VXEventRecord* event) {
    auto* s = static_cast<PortDialogState*>(w->refCon);
    if (!s) return 0;
    switch (event->kind) {
        case kVXCreateEvent: {
            char net[kNameSize] = {};
            if (s->buss) {
                GetBussName(static_cast<BussHandle>(s->net), s->sheet->stringBlock, net, kNameSize);
                VXSetItemText(w, 4, "Bus Name:");
                VXSetItemText(w, 7, "Same as Bus Name");
            } else {
                GetSignalName(static_cast<SignalHandle>(s->net), s->sheet->stringBlock, net, kNameSize);
            }
            VXSetItemText(w, 3, net);
            VXSelectItemText(w, 3, 0, 32767);
            VXSetItemVisible(w, 5, s->option != nullptr);
            if (s->option) VXSetItemChecked(w, 5, *s->option);
            char shown[kNameSize];
            // A result of 0 means that the symbol has a name of its own; otherwise the port
            // follows the net and the box in item 7 is checked.
            const bool own = GetPortSymbolName(s->sheet, s->symbol, s->net, shown, kNameSize) == 0;
            VXSetItemText(w, 6, shown);
            // A port that follows the net has no own name to restore, so unchecking the box leaves
            // an empty field to type in.
            std::strcpy(s->saved, own ? shown : "");
            VXSetItemChecked(w, 7, !own);
            VXSetItemEnabled(w, 6, own);
            const TextRecord* label = RetrieveSymbolText(s->sheet, s->symbol, kTextKindNetSymbol);
            // The label box is checked only if the text exists and is not hidden; a missing text
            // counts as not shown.
            VXSetItemChecked(w, 8, label && !(label->flags & kTextFlagHidden));
            for (int32_t i = 0; i < 4; i++) VXAddListItem(w, 9, kPortTypes[i], i);
            const int32_t type = GetPortSymbolType(s->symbol);
            // A type outside 0 to 3 is shown as entry 0, Unspecified, and OK then stores 0.
            VXSelectListItem(w, 9, type >= 0 && type < 4 ? type : 0, true);
            // A buss may go without a name, so only a signal needs text before OK is enabled. The
            // edit branch below keeps the same rule.
            VXSetItemEnabled(w, 1, net[0] != 0 || s->buss);
            return 0;
        }
        case kVXControlEvent:
            if (IsEditChange(event, 3)) {
                VXTruncateItemText(w, 3, kSignalNameLimit);
                // Runs after the cut, so the mirrored name is the shortened one.
                if (VXGetItemChecked(w, 7)) FollowSameAs(w, 3, 6, 7, s->saved, false);
                if (!s->buss) VXSetItemEnabled(w, 1, !ItemEmpty(w, 3));
                return 1;
            }
            if (IsEditChange(event, 6)) {
                VXTruncateItemText(w, 6, kSignalNameLimit);
                return 1;
            }
            if (IsClick(event, 7)) {
                // The handler flips the box itself, and must do so before FollowSameAs, which
                // reads the new state.
                VXSetItemChecked(w, 7, !VXGetItemChecked(w, 7));
                FollowSameAs(w, 3, 6, 7, s->saved, true);
                return 1;
            }
            if (IsClick(event, 1)) {
                char name[kNameSize];
                ReadTrimmedItem(w, 3, name, kSignalNameLimit);
                // The name is only checked here; the end event reads it again into the result.
                if (s->validation && !s->validation(s->sheet, s->net, name)) return 1;
            }
            return 0;
        case kVXEndModalEvent: {
            PortNameResult* r = s->result;
            // Cleared before the cancel test, so a cancelled dialog leaves no partial answer.
            std::memset(r, 0, sizeof *r);
            s->confirmed = event->u.endModal.item == 1;
            if (!s->confirmed) return 0;
            ReadTrimmedItem(w, 3, r->netName, kSignalNameLimit);
            ReadTrimmedItem(w, 6, r->displayName, kSignalNameLimit);
            // An empty display name means the same as a checked box. With net RESET and a display
            // name of blanks, sameAsNet is true and displayName becomes RESET.
            r->sameAsNet = VXGetItemChecked(w, 7) != 0 || !r->displayName[0];
            if (r->sameAsNet) std::strcpy(r->displayName, r->netName);
            const int32_t type = VXGetSelectedListItem(w, 9, -1);
            r->portType = uint16_t(type >= 0 && type < 4 ? type : 0);
            // Tested after the copy above, so the label is off only if both names are empty or its
            // box is unchecked.
            r->labelShown = r->displayName[0] && VXGetItemChecked(w, 8) != 0;
            if (s->option) *s->option = VXGetItemChecked(w, 5) != 0;
            return 0;
        }
        default:
            return 0;
    }
}

// ---- Buss dialog ----

struct BussDialogState {
    SheetRecord* sheet;
    BussHandle buss;
    char* name;
    int32_t* option;
    bool showItem2;
    bool confirmed;
};

int32_t BusInfoDialogHandler(VXWindowRecordTag* w, VXEventRecord* event) {
    auto* s = static_cast<BussDialogState*>(w->refCon);
    if (!s) return 0;
    switch (event->kind) {
        case kVXCreateEvent: {
            VXSetItemVisible(w, 2, s->showItem2);
            VXSetItemText(w, 3, s->name);
            VXSelectItemText(w, 3, 0, 32767);
            VXSetItemVisible(w, 4, s->option != nullptr);
            if (s->option) VXSetItemChecked(w, 4, *s->option != 0);
            FillMemberList(w, 6, s->sheet, s->buss, kBusMembersLimit);
            return 0;
        }
        case kVXControlEvent:
            if (IsEditChange(event, 3)) {
                VXTruncateItemText(w, 3, kBussNameLimit);
                // The members follow the name as it is typed.
                char name[kNameSize];
                ReadTrimmedItem(w, 3, name, kBussNameLimit);
                // The old entries are removed first, or each keystroke would add another set below
                // them. The typed name is only passed to the collection; this handler does not
                // store it in the buss.
                VXRemoveListItem(w, 6, 0, VXCountListItems(w, 6));
                FillMemberList(w, 6, s->sheet, s->buss, kBusMembersLimit, name);
                return 1;
            }
            // OK is not intercepted here, so an empty buss name is accepted.
            return 0;
        case kVXEndModalEvent:
            s->confirmed = event->u.endModal.item == 1;
            if (s->confirmed) {
                ReadTrimmedItem(w, 3, s->name, kBussNameLimit);
                // Without a name the option is written as 0, even if its box is checked.
                if (s->option) *s->option = s->name[0] && VXGetItemChecked(w, 4);
            }
            return 0;
        default:
            return 0;
    }
}

// ---- Buss terminal dialog ----

struct TerminalDialogState {
    SheetRecord* sheet;
    BussHandle buss;
    int32_t terminal;
    uint8_t* flag;
    char saved[kNameSize];
    bool confirmed;
};

int32_t BusTerminalDialogHandler(VXWindowRecordTag* w, VXEventRecord* event) {
    auto* s = static_cast<TerminalDialogState*>(w->refCon);
    if (!s) return 0;
    switch (event->kind) {
        case kVXCreateEvent: {
            char name[kNameSize], own[kNameSize];
            GetBussName(s->buss, s->sheet->stringBlock, name, kNameSize);
            // A nonzero result means that the terminal takes the buss's name; an own name is then
            // neither saved nor open to editing.
            const bool same = GetBussTerminalName(s->buss, s->terminal, s->sheet->stringBlock, own, kNameSize) != 0;
            VXSetItemText(w, 3, name);
            VXSetItemText(w, 4, own);
            std::strcpy(s->saved, same ? "" : own);
            VXSetItemChecked(w, 5, same);
            VXSetItemEnabled(w, 4, !same);
            VXSetItemVisible(w, 6, s->flag != nullptr);
            if (s->flag) VXSetItemChecked(w, 6, *s->flag);
            return 0;
        }
        case kVXControlEvent:
            if (IsEditChange(event, 3) || IsEditChange(event, 4)) {
                VXTruncateItemText(w, int16_t(event->u.control.item), kBussNameLimit);
                // Item 4 is disabled while the box is checked, so in practice this carries an edit
                // of the buss name over to the terminal.
                if (VXGetItemChecked(w, 5)) FollowSameAs(w, 3, 4, 5, s->saved, false);
                return 1;
            }
            if (IsClick(event, 5)) {
                VXSetItemChecked(w, 5, !VXGetItemChecked(w, 5));
                FollowSameAs(w, 3, 4, 5, s->saved, true);
                return 1;
            }
            return 0;
        case kVXEndModalEvent:
            s->confirmed = event->u.endModal.item == 1;
            if (s->confirmed) {
                char name[kNameSize], own[kNameSize];
                ReadTrimmedItem(w, 3, name, kBussNameLimit);
                ReadTrimmedItem(w, 4, own, kBussNameLimit);
                // An empty terminal name is how following the buss is stored. The mirrored text is
                // dropped here, or it would become a fixed name that no longer changes with the
                // buss.
                if (VXGetItemChecked(w, 5)) own[0] = 0;
                // Both texts are tested together before either is stored, so the buss never ends
                // up with only one of them changed. On failure the caller gets 0, as for a cancel.
                if (!SheetTextsFit(s->sheet, {name, own})) {
                    s->confirmed = false;
                    return 0;
                }
                SetBussName(s->buss, s->sheet->stringBlock, name);
                SetBussTerminalName(s->buss, s->terminal, s->sheet->stringBlock, own);
                // The flag is set only if at least one of the two names is left; a terminal that
                // follows a named buss still qualifies.
                if (s->flag) *s->flag = (name[0] || own[0]) && VXGetItemChecked(w, 6);
            }
            return 0;
        default:
            return 0;
    }
}

// ---- Buss member chooser ----

constexpr int32_t kMaxMemberChoices = 100;

struct MemberDialogState {
    SheetRecord* sheet;
    BussHandle buss;
    char* name;
    bool confirmed;
};

int32_t ChooseBusMemberDialogHandler(VXWindowRecordTag* w, VXEventRecord* event) {
    auto* s = static_cast<MemberDialogState*>(w->refCon);
    if (!s) return 0;
    switch (event->kind) {
        case kVXCreateEvent: {
            const std::string first = FillMemberList(w, 5, s->sheet, s->buss, kMaxMemberChoices);
            VXSetItemEnabled(w, 5, !first.empty());
            // The proposed name is the caller's if there is one, else the first member of the
            // buss, else a fresh unique signal name. The buffer already changes here, before any
            // answer, and needs kNameSize bytes.
            if (!s->name[0]) std::snprintf(s->name, kNameSize, "%s", first.c_str());
            if (!s->name[0]) GetUniqueSignalName(s->sheet, nullptr, s->name, kNameSize);
            ShowNetName(w, s->name);
            return 0;
        }
        case kVXControlEvent:
            if (IsEditChange(event, 3)) return NetNameChanged(w);
            if (IsClick(event, 5)) {
                const int32_t chosen = VXGetSelectedListItem(w, 5, -1);
                // With no entry selected the index is -1 and the typed name stays.
                if (chosen >= 0) {
                    char member[kNameSize] = {};
                    VXGetListItem(w, 5, chosen, member);
                    VXSetItemText(w, 3, member);
                    // A member name may be longer than a signal name allows, so it is cut to 17
                    // bytes like typed text, and OK is set again from the result.
                    VXTruncateItemText(w, 3, kSignalNameLimit);
                    VXSelectItemText(w, 3, 0, 32767);
                    VXSetItemEnabled(w, 1, !ItemEmpty(w, 3));
                }
                return 1;
            }
            return 0;
        case kVXEndModalEvent:
            s->confirmed = event->u.endModal.item == 1;
            if (s->confirmed) {
                ReadTrimmedItem(w, 3, s->name, kSignalNameLimit);
                // Checked, the sequence is tied to the buss. Unchecked, the earlier sequence is
                // cleared first and the name is then set without a buss.
                if (VXGetItemChecked(w, 4)) {
                    SetBreakoutSequence(s->sheet, s->buss, s->name);
                } else {
                    ClearBreakoutSequence(s->sheet);
                    SetBreakoutSequence(s->sheet, nullptr, s->name);
                }
            } else {
                // The empty name tells the caller of a cancel and also removes the proposal
                // written at creation.
                s->name[0] = 0;
            }
            return 0;
        default:
            return 0;
    }
}

}  // namespace

int32_t ChooseBusMemberNameDialog(SheetRecord* sheet, BussHandle buss, char* name) {
    if (!sheet || !buss || !name) return 0;
    MemberDialogState state{sheet, buss, name, false};
    VXModalDialog(kChooseBusMemberTemplate, kVXPlaceCentre, ChooseBusMemberDialogHandler, &state);
    return state.confirmed;
}

// Cuts the item in the window itself, then copies, trims and zero-fills, so out must hold
// kNameSize bytes however small the limit is. The cut comes before the trim, so leading blanks
// count towards the limit: 3 blanks and 16 letters with a limit of 17 leave 14 letters.
void ReadTrimmedItem(VXWindowRecordTag* window, int16_t item, char* out, int32_t limit) {
    VXTruncateItemText(window, item, limit);
    char text[1024] = {};
    VXGetItemText(window, item, text);
    TrimSpacesC(text);
    // At most 255 bytes are taken, which leaves room for at least one zero byte at the end.
    const size_t length = strnlen(text, size_t(kNameSize - 1));
    std::memcpy(out, text, length);
    std::memset(out + length, 0, size_t(kNameSize) - length);  // zero-filled, as strncpy leaves it
}

int32_t SignalInfoDialog(SheetRecord* sheet, SignalHandle signal, char* name, uint8_t* firstOption,
                         uint8_t* secondOption, int32_t showItem2, NetNameValidationProc validation) {
    if (!sheet || !name) return 0;
    SignalDialogState state{sheet, signal, name, firstOption, secondOption, showItem2, validation, false, nullptr};
    VXModalDialog(kSignalInfoTemplate, kVXPlaceCentre, SignalInfoDialogHandler, &state);  // frees the editor
    return state.confirmed;
}

int32_t PortNameDialog(SheetRecord* sheet, SymbolRecord* symbol, void* net, NetNameValidationProc validation,
                       uint8_t* option, PortNameResult* result) {
    if (!sheet || !symbol || !result) return 0;
    // The symbol's flag alone decides how net is read, so the caller must pass a buss handle
    // exactly when kSymbolFlagBussPort is set.
    PortDialogState state{sheet, symbol, net, validation, option, result,
                          (symbol->flags & kSymbolFlagBussPort) != 0, {}, false};
    // Cleared here as well as in the end event, so the result is defined even if the handler never
    // gets that event.
    std::memset(result, 0, sizeof *result);
    VXModalDialog(kPortNameTemplate, kVXPlaceCentre, PortNameDialogHandler, &state);
    return state.confirmed;
}

// Only the caller's name and option are written, and only on OK; storing the name in the buss is
// left to the caller.
int32_t BusInfoDialog(SheetRecord* sheet, BussHandle buss, char* name, int32_t* option, bool showItem2) {
    if (!sheet || !buss || !name) return 0;
    BussDialogState state{sheet, buss, name, option, showItem2, false};
    VXModalDialog(kBusInfoTemplate, kVXPlaceCentre, BusInfoDialogHandler, &state);
    return state.confirmed;
}

// Takes no name buffer: the handler reads both names from the buss and stores them there itself,
// so a nonzero result means that the buss is already updated.
int32_t BusTerminalDialog(SheetRecord* sheet, BussHandle buss, int32_t terminal, uint8_t* flag) {
    if (!sheet || !buss) return 0;
    TerminalDialogState state{sheet, buss, terminal, flag, {}, false};
    VXModalDialog(kBusTerminalTemplate, kVXPlaceCentre, BusTerminalDialogHandler, &state);
    return state.confirmed;
}

}  // namespace plexa
