/*
 * Ends a wire drag by making the drawn wire part of a signal. FinishSignalCreation finds the
 * signal at each end of the wire, and from these it joins one signal, combines two or creates a
 * new one. The helpers before it ask which name survives, whether a rename is wanted and what a
 * new signal is called. All questions come before the undo action is opened, so a cancelled one
 * returns with no undo collected and the wire still in progress. After that the order is fixed:
 * collect a record, change it, attach the wire's ends, integrate the wire, then refresh flags,
 * bounds and labels.
 */
#include "sheeteditor/attributeeditor.h"
#include "sheeteditor/signaljoin.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "files/sheetstore.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/strings.h"
#include "library/itemcache.h"
#include "model/busses.h"
#include "model/components.h"
#include "model/libitem.h"
#include "model/pindata.h"
#include "model/sheet.h"
#include "model/sheetindex.h"
#include "model/sheetsymbols.h"
#include "model/symbols.h"
#include "model/symboltexts.h"
#include "model/texts.h"
#include "model/wireintegrate.h"
#include "platform/input_platform.h"
#include "sheeteditor/pending.h"
#include "sheeteditor/sheetselect.h"
#include "sheeteditor/sheetchange.h"
#include "sheeteditor/signaldialogs.h"
#include "sheeteditor/sheetundo.h"
#include "sheeteditor/sheetwindow.h"
#include "sheeteditor/editstate.h"
#include "sheeteditor/sheettoolids.h"
#include "sheeteditor/wirestate.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_controls.h"
#include "toolkit/vx_dialogs.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

// Whether the library item being placed shows its net's name when placed as a net symbol (its
// placement option to show the name).
bool ItemShowsNetName() { return gItemCache.item && (gItemCache.placementOptions & kSymbolTextShowName); }

// A wire made: content changed, the search starts again (the wire is the undoable action).
constexpr int32_t kWireMadeModified = 0x41;
// This and the next constant are bits of a signal's flags. AddConnectionScope makes signals with
// the same name one when the others have the given bit. Together the two make up the 0x0005 of
// kSignalMergeableFlags.
constexpr uint16_t kScopeNetSymbol = 1;
constexpr uint16_t kScopeBreakOut = 4;
constexpr uint16_t kOptionKey = 58;

// The combine question's record.
struct CombineQuestion {
    char first[kSignalNameSize];
    char second[kSignalNameSize];
    // 0 when cancelled, 1 when the first name survives, 2 when the second does.
    uint16_t answer;
    // Only picks the wording of the heading; AskCombinedSurvivor leaves it 0, for signals.
    uint8_t buss;
};

// A copy of the name, so it stays valid when the signal is renamed or combined afterwards. Empty
// for no signal as well as for a nameless one.
std::string NameOf(SheetRecord* sheet, SignalHandle signal) {
    char name[kSignalNameSize] = "";
    if (signal) GetSignalName(signal, sheet->stringBlock, name, sizeof name);
    return name;
}

// Copies a name into a 256-byte buffer, cut to fit.
void CopyName(char* to, const char* from) {
    // One byte is kept back for the terminator. The cut is by bytes and gives no sign that the
    // name was shortened.
    const size_t n = strnlen(from, kSignalNameSize - 1);
    std::memcpy(to, from, n);
    to[n] = 0;
}

// Names that differ only in case count as the same name throughout these functions.
bool SameName(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

void InvalArea(SheetRecord* sheet, const Rect& area) {
    if (!VXEmptyRect(&area)) InvalSheetWindowArea(sheet, &area);
}

// The signal a wire's end joins there: the wire's own at a wire point, and at a pin the signal
// that holds the pin already, with or without a wire ending on it (a net joined by name).
SignalHandle TerminalSignal(SheetRecord* sheet, const TrackTerminal& t) {
    // The kind decides what the terminal's object is: a signal for a wire point, a symbol for a
    // pin. It must be tested before the cast; other kinds, a break-out among them, give no signal.
    if (t.kind == kTermSignalWire) return static_cast<SignalHandle>(t.object);
    if (t.kind != kTermSignalPin || !t.object) return nullptr;
    return GetConnectedSignal(sheet->signalList, static_cast<SymbolRecord*>(t.object), t.node, nullptr, nullptr);
}

// For a signal created here and then given up because a question was cancelled. It leaves the list
// before it is destroyed, so the list keeps no entry for a dead record. No undo has been collected
// for it at that point.
void FreeNewSignal(SheetRecord* sheet, SignalHandle signal) {
    RemoveSignalFromList(sheet->signalList, signal);
    DestroySignal(signal);
}

}  // namespace

// A button press only ends the dialog with its item number; the answer is worked out in the end
// event, which sends any other way of closing to 0.
int32_t CombineDialogHandler(VXWindowRecordTag* dialog, VXEventRecord* event) {
    auto* question = static_cast<CombineQuestion*>(dialog->refCon);
    if (!question) return 0;
    if (event->kind == kVXCreateEvent) {
        VXSetItemText(dialog, 3, question->first);
        VXSetItemText(dialog, 4, question->second);
        VXSetItemText(dialog, 1, question->buss ? "You are combining two Busses."
                                                : "You are combining two named Signals.");
        return 0;
    }
    if (event->kind == kVXControlEvent && event->u.control.controlType == kVXPushButton) {
        const auto item = int16_t(event->u.control.item);
        if (item >= 2 && item <= 4) {
            VXEndDialog(VXGetTopParent(dialog), item);
            return 1;
        }
    }
    if (event->kind == kVXEndModalEvent) {
        const int16_t item = event->u.endModal.item;
        // Items 2, 3 and 4 become 0, 1 and 2, so item 3 keeps the first name and item 4 the
        // second. Any other item counts as cancelled.
        question->answer = uint16_t(item >= 2 && item <= 4 ? item - 2 : 0);
    }
    return 0;
}

// Returns 1 or 2 for the signal whose name is kept, or 0 when the person cancels. The question is
// asked only for two different names, neither of them prefixed; the other cases are settled by
// rule.
int32_t AskCombinedSurvivor(SheetRecord* sheet, SignalHandle first, SignalHandle second) {
    const std::string a = NameOf(sheet, first), b = NameOf(sheet, second);
    if (!a.empty() && !b.empty()) {
        const int32_t pa = IsPrefixedSignalName(sheet, nullptr, a.c_str(), nullptr);
        const int32_t pb = IsPrefixedSignalName(sheet, nullptr, b.c_str(), nullptr);
        // A result of zero or more marks a prefixed name. Of two prefixed names the lower result
        // wins and a tie goes to the first: 2 against 0 returns 2. Where only one is prefixed, the
        // other name wins: -1 against 3 returns 1.
        if (pa >= 0 && pb >= 0) return pa <= pb ? 1 : 2;
        if (pa >= 0) return 2;
        if (pb >= 0) return 1;
    }
    // A name wins over no name. With both empty this line already returns 1, so the first signal
    // survives.
    if (b.empty()) return 1;
    if (a.empty()) return 2;
    if (SameName(a.c_str(), b.c_str())) return 1;
    CombineQuestion question{};
    CopyName(question.first, a.c_str());
    CopyName(question.second, b.c_str());
    // A dialog that ends without its handler storing an answer reads as cancelled.
    question.answer = 0;
    (void)VXModalDialog(kCombineDialogTemplate, kVXPlaceCentre, CombineDialogHandler, &question);  // the handler keeps the answer
    return question.answer;
}

// Returns 1 when the signal may take the new name, else 0. With apply false it only asks, which
// lets the caller collect the old record for undo before it renames.
int32_t AskChangeAttachedSignalName(SheetRecord* sheet, SignalHandle signal, const char* newName, bool apply) {
    if (!sheet || !newName) return 0;
    const std::string old = NameOf(sheet, signal);
    if (SameName(old.c_str(), newName)) return 1;
    int32_t answer = 1;
    // A name that is neither empty nor prefixed is given up only after asking. An empty or
    // prefixed one goes without that question, but the new name may still clash with another
    // signal.
    if (!old.empty() && IsPrefixedSignalName(sheet, nullptr, old.c_str(), nullptr) < 0) {
        // Room for two full names; the fixed wording takes 16 characters and the terminator one,
        // within the 32 extra. A longer text would be cut by snprintf.
        char question[2 * kSignalNameSize + 32];
        std::snprintf(question, sizeof question, "Rename \"%s\" to \"%s\"?", old.c_str(), newName);
        answer = VXAskConfirm(question, "Rename", nullptr, 0) ? 1 : 0;
    } else {
        SignalHandle named = RetrieveNextNamedSignal(sheet->signalList, nullptr, sheet->stringBlock, newName,
                                                     kScopeNetSymbol);
        // A holder of the name that has the net symbol bit raises no question, since
        // AddConnectionScope combines such signals by name.
        if (named && !((*named)->flags & kScopeNetSymbol))
            answer = VXAskConfirm("The symbol name conflicts with an existing signal.  Connect anyway?",
                                  "Connect", nullptr, 0)
                         ? 1
                         : 0;
    }
    if (answer && apply && signal) ChangeAttachedSignalName(sheet, signal, newName);
    return answer;
}

void ChangeAttachedSignalName(SheetRecord* sheet, SignalHandle signal, const char* newName) {
    if (!sheet || !signal || !newName) return;
    // Checked before the string is written: a name that does not fit leaves the signal as it was.
    // A change of case alone also counts as no change.
    if (SameName(NameOf(sheet, signal).c_str(), newName) || !SheetTextsFit(sheet, {newName})) return;
    SetSignalName(signal, sheet->stringBlock, newName);
    // A signal without wires and pins, such as one just created, has nothing on the sheet to
    // update or redraw.
    if (!FirstWire((*signal)->wires) && !(*signal)->pinCount) return;
    Rect area;
    VXSetEmptyRect(&area);
    UpdateSignalNames(sheet, signal, &area);
    InvalArea(sheet, area);
}

// Starts from a unique name and returns true with it unless a dialog is wanted. False means only
// that the person cancelled that dialog; the caller must then drop the signal.
bool GetNewSignalName(SheetRecord* sheet, SignalHandle signal, char* name, uint8_t* showFlag) {
    GetUniqueSignalName(sheet, nullptr, name, kSignalNameSize);
    char symbolName[kSignalNameSize];
    // The hook is optional; without it the dialog appears only when the item being placed calls
    // for it.
    bool wanted = GetWireTrackingHooks().askNewSignalName && GetWireTrackingHooks().askNewSignalName();
    if (sheet->selectedTool == kDrawToolLibraryPart && gItemCache.item) {
        wanted = wanted || (gItemCache.symbolFlags & 8);
        if (GetCachedNetSymbolSignalName(sheet, symbolName)) CopyName(name, symbolName);
    }
    return !wanted || SignalInfoDialog(sheet, signal, name, showFlag, nullptr, 1, nullptr) != 0;
}

// Gives the pin's name, or false with an empty string. A sheet symbol's pins are named by its
// ports, a component's through the pin data record found by component, pin set, symbol and node.
bool RetrievePinName(SheetRecord* sheet, const SymbolRecord* symbol, uint16_t node, char* name) {
    *name = 0;
    if (!sheet || !symbol) return false;
    if (symbol->flags & kSymbolFlagSheet) {
        GetSheetSymbolPortName(symbol, node, sheet->stringBlock, name, kSignalNameSize);
    } else if (symbol->component) {
        const uint32_t id = GetCompSymbolPinDataId(symbol->component, GetSymbolsPinSet(symbol), symbol->kind.comp.symbol, node);
        if (Handle record = GetIndexedPinData(sheet->pinDataTable, int32_t(id))) {
            // The name is read into a buffer of the string block's size first, then cut to the
            // caller's.
            char pin[kStringSpecBufferSize] = "";
            GetPinDataName(record, sheet->stringBlock, pin);
            CopyName(name, pin);
        }
    }
    return *name != 0;
}

// Combines every other signal that has this name and the scope bit into the given signal, which
// survives. It does not set the bit itself; FinishSignalCreation recalculates the flags once the
// ends are attached. A signal that has the bit already, or has no name, is left alone.
void AddConnectionScope(SheetRecord* sheet, SignalHandle signal, uint16_t scopeBit) {
    if (!sheet || !signal || ((*signal)->flags & scopeBit)) return;
    const std::string name = NameOf(sheet, signal);
    if (name.empty()) return;
    bool again = true;
    while (again) {
        again = false;
        for (auto other = static_cast<SignalHandle>(LLFirst(sheet->signalList)); other;
             other = static_cast<SignalHandle>(LLGetNext(sheet->signalList, other))) {
            if (other == signal || !((*other)->flags & scopeBit)) continue;
            if (!SameName(NameOf(sheet, other).c_str(), name.c_str())) continue;
            // Collected before the combining, because the other signal's record is gone
            // afterwards.
            CollectUndoCombinedNet(sheet, kUndoItemSignal, other);
            CombineSignals(sheet, other, signal);
            // The combined signal has left the list, so the walk cannot go on from it and starts
            // again at the head. Each round removes one signal, so the loop ends.
            again = true;
            break;
        }
    }
}

// Gives a name only while the place tool holds a wire symbol. Otherwise the string is left empty,
// so callers may test the string and ignore the result.
bool GetCachedNetSymbolSignalName(SheetRecord* sheet, char* name) {
    *name = 0;
    if (!sheet || sheet->selectedTool != kDrawToolLibraryPart) return false;
    if (!gItemCache.item || gItemCache.item->head.kind != kLibItemWireSymbol) return false;
    char cached[kStringSpecBufferSize] = "";
    GetCachedLibraryItemName(cached);
    TrimSpacesC(cached);
    // With this flag the item's own name is not used as a net name.
    if (gItemCache.symbolFlags & 4) *cached = 0;
    CopyName(name, cached);
    return *name != 0;
}

// Returns 1 when the drag is over, also when there was no wire or a buss wire. Returns 0 when a
// question was cancelled or no signal could be created; w.wire is then kept, so the drag can
// continue.
int32_t FinishSignalCreation(SheetRecord* sheet, WireInProgress& w, const TrackTerminal* endTerminal) {
    if (!sheet) return 1;
    WireHandle wire = w.wire;
    if (!wire || ((*wire)->flags & kWireFlagBuss)) return 1;
    TrackTerminal start = w.start;
    // A terminal that is no longer on the sheet is replaced by a blank one, so its object is never
    // followed and that end counts as free.
    if (!IsTrackTerminalOnSheet(sheet, start)) start = TrackTerminal{};
    TrackTerminal end = endTerminal ? *endTerminal : TrackTerminal{};
    if (!IsTrackTerminalOnSheet(sheet, end)) end = TrackTerminal{};
    Rect area;
    VXSetEmptyRect(&area);
    if (CountWireSegments(wire) == 0) {
        // Only the wire goes: a net symbol placed for its start is a part the person placed, and
        // stays.
        DestroyWire(wire);
        if (start.kind == kTermSignalWire && start.junction) {
            // The area of the junction dot, nine units each way: a point at v 100 gives 96 to 105.
            const Rect dot{int16_t(start.point.v - 4), int16_t(start.point.h - 4), int16_t(start.point.v + 5),
                           int16_t(start.point.h + 5)};
            InvalArea(sheet, dot);
        }
    } else {
        char symbolName[kSignalNameSize];
        GetCachedNetSymbolSignalName(sheet, symbolName);
        SignalHandle startSignal = TerminalSignal(sheet, start);
        SignalHandle signal = nullptr;
        uint8_t show = 0;
        bool placedShow = false;  // show is the one the name dialog used
        // The wire is the undoable action (with a net symbol placed for its end, when the click
        // that ends it collects already). It is collected once every question is answered, each
        // net record as it is before it changes: a net joined keeps its record (a copy of it goes
        // back on undo), a net combined into another goes (a copy of it comes back), a new net
        // comes and goes.
        std::optional<SheetUndoCommit> commit;
        SheetLabelStrings labels;
        // Called once on each path that goes on, after its last question and before its first
        // change. The label strings must be taken before any rename, as
        // CollectUndoChangedLabelStrings works from them at the end.
        const auto begin = [&]() {
            commit.emplace(sheet, kUndoActionWireChange, SheetUndoOpen::kJoin);
            commit->ClearPrevious();
            labels = TakeSheetLabelStrings(sheet);
        };
        if (SignalHandle endSignal = TerminalSignal(sheet, end)) {
            if (startSignal == endSignal) {
                begin();
                CollectUndoSwapSheetItem(sheet, kUndoItemSignal, endSignal);
                signal = endSignal;
            } else if (startSignal) {
                const int32_t survivor = AskCombinedSurvivor(sheet, startSignal, endSignal);
                // Nothing has been changed yet, so returning here needs no clean-up.
                if (survivor != 1 && survivor != 2) return 0;
                signal = survivor == 1 ? startSignal : endSignal;
                SignalHandle other = survivor == 1 ? endSignal : startSignal;
                begin();
                CollectUndoSwapSheetItem(sheet, kUndoItemSignal, signal);
                CollectUndoCombinedNet(sheet, kUndoItemSignal, other);
                CombineSignals(sheet, other, signal);
            } else {
                // Only asks. The rename waits until the signal's record has been collected, so
                // undo brings back the old name.
                if (*symbolName && !AskChangeAttachedSignalName(sheet, endSignal, symbolName, false)) return 0;
                begin();
                CollectUndoSwapSheetItem(sheet, kUndoItemSignal, endSignal);
                if (*symbolName) ChangeAttachedSignalName(sheet, endSignal, symbolName);
                signal = endSignal;
            }
        } else if (startSignal) {
            begin();
            CollectUndoSwapSheetItem(sheet, kUndoItemSignal, startSignal);
            signal = startSignal;
            if (*symbolName) ChangeAttachedSignalName(sheet, signal, symbolName);
        } else {
            // The new signal is in the sheet's list from here on, so each cancelled question below
            // has to free it before returning.
            signal = CreateSignal(sheet->signalList);
            if (!signal) return 0;
            char name[kSignalNameSize] = "";
            if (*symbolName) {
                if (start.kind == kTermSignalPin && !start.netSymbol) {
                    SetSignalName(signal, sheet->stringBlock, symbolName);
                } else if (!AskChangeAttachedSignalName(sheet, signal, symbolName, true)) {
                    FreeNewSignal(sheet, signal);
                    return 0;
                }
            } else if (end.kind == kTermBreakOut) {
                auto* buss = static_cast<BussHandle>(end.object);
                // Holding the key clears the sequence before the next name is requested from it.
                if (PlatformIsKeyDown(kOptionKey)) ClearBreakoutSequence(sheet);
                if (!AdvanceBreakoutSequenceName(sheet, buss, name, sizeof name)) {
                    // Without a name from the sequence, the dialog opens with the start pin's name
                    // as its suggestion, or with an empty one.
                    if (start.kind == kTermSignalPin)
                        RetrievePinName(sheet, static_cast<SymbolRecord*>(start.object), start.node, name);
                    else
                        *name = 0;
                    if (!ChooseBusMemberNameDialog(sheet, buss, name)) {
                        FreeNewSignal(sheet, signal);
                        return 0;
                    }
                }
                SetSignalName(signal, sheet->stringBlock, name);
            } else {
                // With the place tool the item's own choice starts the dialog's show choice.
                placedShow = sheet->selectedTool == kDrawToolLibraryPart;
                // The dialog may change this choice; placedShow then keeps the net symbol step
                // below from working it out again.
                show = uint8_t(placedShow && ItemShowsNetName());
                if (!GetNewSignalName(sheet, signal, name, &show)) {
                    FreeNewSignal(sheet, signal);
                    return 0;
                }
                SetSignalName(signal, sheet->stringBlock, name);
            }
            begin();
            CollectUndoSheetItemExistance(sheet, kUndoItemSignal, signal, 1);
        }
        // From here every wire changed is the new one or one of the signal's (a net combined into
        // it reports itself), so the sheets' indexes learn of them by the signal.
        const SheetNetScope scope(signal);
        // The ends; a net symbol placed for either end shows the signal's name.
        SymbolRecord* netSymbol = nullptr;
        if (start.kind == kTermSignalPin) {
            // The wire stores its end as an index into this signal's pins, so the surviving signal
            // must be settled first. A negative index leaves the end unchanged.
            const int32_t index = AddPinToSignal(signal, static_cast<SymbolRecord*>(start.object), start.node);
            if (index >= 0) (*wire)->end0 = uint16_t(index);
            if (start.netSymbol) {
                netSymbol = static_cast<SymbolRecord*>(start.object);
                AddConnectionScope(sheet, signal, kScopeNetSymbol);
            }
        }
        if (end.kind == kTermBreakOut) {
            // The diagonal stub is drawn from the break-out row from now on.
            Point entry, elbow;
            // Corner -1 is the last one. For corners A, B, C the entry is C; once C is removed,
            // the second call gives B as the elbow, where the wire now ends.
            GetWireCorner(wire, -1, &entry);
            RemoveWireCorners(wire, (*wire)->cornerCount - 1, 1);
            GetWireCorner(wire, -1, &elbow);
            // The table is collected before the new row goes in.
            CollectUndoAltBOTable(sheet);
            const int32_t row = AddBussBreakout(sheet->breakOutTable, static_cast<BussHandle>(end.object), entry, elbow);
            if (row >= 0) (*wire)->end1 = uint16_t(kWireEndBreakOut | row);
            AddConnectionScope(sheet, signal, kScopeBreakOut);
            CalcWireBounds(wire);
            // A wire that was only the stub has no segment left and gets no label. Otherwise the
            // label goes on the last segment: with three segments, number 2.
            if (CountWireSegments(wire) > 0) {
                if (TextRecord* label = CreateSignalWireLabel(sheet, signal, wire, CountWireSegments(wire) - 1, false)) {
                    AddToUpdateRect(&area, label->bounds);
                    CollectUndoSheetItemExistance(sheet, kUndoItemText, label, 1);
                }
            }
        } else if (end.kind == kTermSignalPin) {
            const int32_t index = AddPinToSignal(signal, static_cast<SymbolRecord*>(end.object), end.node);
            if (index >= 0) (*wire)->end1 = uint16_t(index);
            if (end.netSymbol) {
                netSymbol = static_cast<SymbolRecord*>(end.object);
                AddConnectionScope(sheet, signal, kScopeNetSymbol);
            }
        }
        // Into the signal's wires.
        RemoveExtraWireCorners(wire, &area);
        CalcWireBounds(wire);
        AddToUpdateRect(&area, (*wire)->bounds);
        // The wire passes into the signal's list here and may be reshaped, so its bounds were
        // added to the area first and its handle is not used again.
        IntegrateWire(wire, (*signal)->wires, kIntegrateRecalcBounds, sheet, &area);
        CleanupSignalWires(signal, nullptr);
        // Recalculated only after the ends are attached: AddConnectionScope returns early for a
        // signal that already has the bit, and would then combine nothing.
        CalcSignalScopeFlags(signal);
        CalcSignalBounds(signal);
        if (netSymbol) {
            if (!placedShow) show = uint8_t(ItemShowsNetName() || PlatformIsKeyDown(kPlatformKeyShift));
            if (show) {
                TextRecord* shown = RetrieveSymbolText(sheet, netSymbol, kTextKindNetSymbol);
                // Collected while the text is still hidden. A text that did not exist before is
                // collected as new instead, after it is made.
                if (shown && (shown->flags & kTextFlagHidden)) CollectUndoHideSheetText(sheet, shown);
                TextRecord* made = nullptr;
                (void)SetSymbolTextVisible(sheet, netSymbol, nullptr, kTextKindNetSymbol, true, &area, &made);  // shown already: nothing to do
                if (made && made != shown) CollectUndoSheetItemExistance(sheet, kUndoItemText, made, 1);
            }
            UpdateSignalNames(sheet, signal, &area);
        }
        // Must follow the last label update, so that the strings compared are the final ones.
        CollectUndoChangedLabelStrings(sheet, labels);
        InvalArea(sheet, area);
        CollectUndoInvalSheetRect(sheet, &area);
        SetSheetModifiedStatus(sheet, kWireMadeModified | kSheetChangePlacesReported);
        if (commit) commit->Accept();
    }
    ClearMouseTrackingState(sheet);
    // The wire now belongs to the signal or has been destroyed, so the drag must not keep hold of
    // it.
    w.wire = nullptr;
    return 1;
}

}  // namespace plexa
