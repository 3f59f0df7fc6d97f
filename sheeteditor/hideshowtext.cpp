// The Hide/Show Text command; see hideshowtext.h.
#include "sheeteditor/hideshowtext.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/chunky.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "model/attributes.h"
#include "model/components.h"
#include "model/elements.h"
#include "model/modelhooks.h"
#include "model/pindata.h"
#include "model/sheet.h"
#include "model/symbols.h"
#include "model/symboltexts.h"
#include "model/textmacros.h"
#include "model/texts.h"
#include "model/waitcursor.h"
#include "model/libitem.h"
#include "sheeteditor/sheetwindow.h"
#include "symboleditor/symeditor.h"
#include "symboleditor/symmodified.h"
#include "symboleditor/sympins.h"
#include "symboleditor/symwindow.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_controls.h"
#include "toolkit/vx_dialogs.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

// Shows or hides the symbol and pin texts of a sheet or a symbol editor, and when showing also
// makes those that do not exist yet. A HideShowTextState carries the choice: RunHideShowText fills
// in what is selected, the dialog handler writes the button, scope and check boxes back, and the
// sheet or editor function acts on them. Both functions first run SetAffectedTexts over the
// existing texts, with TextIsAffected choosing, and then create missing ones. Every change widens
// one rectangle, which is redrawn at the end if anything changed.
constexpr uint16_t kPinTextKinds = 0xC000;

// An empty area is replaced, not united, so that the zero rectangle the callers start with cannot
// stretch the result to the origin.
void AddToArea(Rect* area, const Rect& bounds) {
    if (VXEmptyRect(area))
        *area = bounds;
    else
        VXUnionRect(area, &bounds, area);
}

bool ChecksAny(const uint8_t checks[5]) {
    return std::any_of(checks, checks + 5, [](uint8_t c) { return c != 0; });
}

// The attribute name of a kind-22 or pin attribute text ("{name}" or "{@name}"), into name.
bool AttrTextName(const TextRecord* text, StringBlock block, char* name, int32_t size) {
    // The name is parsed from the text's macro source, not from what it displays. Whether the name
    // had the "@" form is dropped, so both forms give the same name.
    char source[kTextStringSize];
    GetTextRecordMacroString(text, block, source, sizeof source);
    bool at = false;
    return ParseAttrTextName(source, int32_t(sizeof source), name, size, &at);
}

// Texts that the symbol editor's pins own carry the node element's address as their owner.
const ElementRecord* OwnerNode(const TextRecord* text) {
    // On a sheet the same field holds a symbol's serial (see OwnerIn), so this cast suits pin
    // texts of a symbol editor's list alone. Check the text's kind before following the pointer.
    return reinterpret_cast<const ElementRecord*>(static_cast<intptr_t>(text->owner));
}

bool ElementIsSelectedNode(const ElementRecord* element) {
    return element->kind == kElementNode && (element->flags & kElementSelected);
}

// The selected symbols' serials, sorted.
std::vector<uint32_t> SelectedSerials(SheetRecord* sheet) {
    std::vector<uint32_t> serials;
    for (auto* symbol = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); symbol;
         symbol = symbol->next)
        if (symbol->flags & kSymbolFlagSelected) serials.push_back(symbol->serial);
    // OwnerIn searches this list with binary_search, which needs it in ascending order.
    std::sort(serials.begin(), serials.end());
    return serials;
}

// The kind's symbol-owned bit must be set as well, so a number in the owner field of some other
// text cannot match a serial by chance.
bool OwnerIn(const TextRecord* text, const std::vector<uint32_t>& serials) {
    return (text->kind & kTextKindSymbolOwned) &&
           std::binary_search(serials.begin(), serials.end(), uint32_t(text->owner));
}

// The index of a shown attribute text's attribute: the symbol's attribute for kind 22, the
// attribute of the pin's pin data for a pin attribute text; negative when there is none.
int32_t ShownAttributeIndex(SheetRecord* sheet, const SymbolRecord* symbol, const TextRecord* text,
                            const char* name) {
    // The value buffer is there for the calls to fill; only the index they return is used.
    char value[kPinTextSize];
    if (text->kind == kTextKindSymbolAttribute)
        return GetSymbolAttribute(symbol, sheet->stringBlock, name, value);
    if (!symbol->component) return -1;
    // A pin attribute text keeps its node number in the low bits of its kind; with the component,
    // pin set and symbol it leads to the pin's data. A pin without pin data gives -1, and the
    // caller leaves the text out.
    const uint32_t id = GetCompSymbolPinDataId(symbol->component, GetSymbolsPinSet(symbol),
                                               symbol->kind.comp.symbol,
                                               text->kind & kTextKindNodeMask);
    if (id == kCompNoPinData) return -1;
    Handle record = GetIndexedPinData(sheet->pinDataTable, int32_t(id));
    return record ? GetPinDataAttribute(record, sheet->stringBlock, name, value) : -1;
}

// The simulator attribute texts that the sheet shows already.
std::vector<CollectedAttrText> CollectShownAttrTexts(SheetRecord* sheet) {
    std::vector<CollectedAttrText> shown;
    for (auto* text = static_cast<TextRecord*>(LLFirst(sheet->textList)); text; text = text->link) {
        // The mask strips the node number, so the texts of all pins compare equal to the one kind.
        const bool pinAttribute = (text->kind & kPinTextKinds) == kTextKindPinAttribute;
        if (text->kind != kTextKindSymbolAttribute && !pinAttribute) continue;
        char name[kTextStringSize];
        // Attributes whose name does not begin with a dot are left out, the same rule that
        // TextIsAffected applies.
        if (!AttrTextName(text, sheet->stringBlock, name, sizeof name) || name[0] != '.') continue;
        const SymbolRecord* symbol = RetrieveSerializedSymbol(sheet->symbolList, uint32_t(text->owner));
        if (!symbol) continue;
        const int32_t index = ShownAttributeIndex(sheet, symbol, text, name);
        if (index < 0) continue;
        // Node -1 stands for an attribute of the symbol itself. ShowMissingAttrTexts compares this
        // field exactly, so both sides must use the same value.
        shown.push_back(CollectedAttrText{symbol->serial, int16_t(index),
                                          int16_t(pinAttribute ? text->kind & kTextKindNodeMask : -1)});
    }
    // The order must be that of CompareCollectedAttrText, which ShowMissingAttrTexts uses for its
    // binary search of this list.
    std::sort(shown.begin(), shown.end(), [](const CollectedAttrText& a, const CollectedAttrText& b) {
        return CompareCollectedAttrText(&a, &b) < 0;
    });
    return shown;
}

// Makes the simulator attribute texts of a symbol that the sheet does not show yet.
bool ShowMissingAttrTexts(SheetRecord* sheet, SymbolRecord* symbol,
                          const std::vector<CollectedAttrText>& shown, Rect* area) {
    const auto& hooks = GetSymbolTextHooks();
    // Without the hook there is no source of attributes, so nothing is made and nothing counts as
    // changed.
    if (!hooks.getSpiceAnnotationAttributes) return false;
    VXChunkyBlock attributes = hooks.getSpiceAnnotationAttributes(sheet, symbol);
    if (!attributes) return false;
    bool changed = false;
    const uint32_t count = VXChunkyCount(attributes);
    for (uint32_t i = 0; i < count; ++i) {
        SpiceAnnotationAttribute attribute{};
        VXChunkyGet(attributes, i, &attribute);
        const CollectedAttrText key{symbol->serial, attribute.attribute, attribute.node};
        const auto less = [](const CollectedAttrText& a, const CollectedAttrText& b) {
            return CompareCollectedAttrText(&a, &b) < 0;
        };
        if (std::binary_search(shown.begin(), shown.end(), key, less)) continue;
        // A node number past the symbol's last pin is skipped: with three nodes, 0 to 2 are
        // accepted. A negative number means the symbol itself and passes.
        if (attribute.node >= 0 && attribute.node >= CountSymbolNodes(sheet, symbol)) continue;
        char name[kStringSpecBufferSize];
        ExtractStringSpec(attribute.name, sheet->stringBlock, name, sizeof name);
        // The braces make the text a field that AttrTextName can read back: the name ".abc"
        // becomes "{.abc}".
        const std::string field = std::string("{") + name + "}";
        // A pin's text carries its node in the low bits of the kind: node 3 gives
        // kTextKindPinAttribute | 3, from which CollectShownAttrTexts takes the 3 back.
        const uint16_t kind = attribute.node < 0
                                  ? kTextKindSymbolAttribute
                                  : uint16_t(kTextKindPinAttribute | attribute.node);
        TextRecord* text = CreateDrawingText(sheet, kind, 0, Point{0, 0}, field.c_str());
        if (!text) continue;
        // The serial ties the text to its symbol. CollectShownAttrTexts looks the symbol up by it,
        // so a later Show finds this text and does not make it again.
        text->owner = TextOwnerSerial(symbol->serial);
        ExpandTextRecordMacros(sheet, text, nullptr, true);
        // The bounds are measured after the macros are expanded, as the expanded string sets the
        // size, and once more after positioning, so that the area takes in the final place.
        CalcTextBounds(sheet->window, text, sheet->stringBlock);
        if (attribute.node < 0) {
            AutoPositionSymbolText(sheet, symbol, text, false);
        } else {
            Point tail{0, 0};
            GetNodeInstanceTailPos(sheet, symbol, attribute.node, &tail);
            // The symbol's pin texts are collected afresh for every new pin text, and the
            // collection must be destroyed in the same pass.
            VXChunkyBlock pins = CollectPinsText(sheet->textList, symbol->serial, -1);
            AutoPositionPinText(text, sheet->stringBlock, tail,
                                GetNodeInstanceOrient(sheet, symbol, attribute.node), pins,
                                sheet->window);
            DestroyPinTextCollection(pins);
        }
        CalcTextBounds(sheet->window, text, sheet->stringBlock);
        AddToArea(area, text->bounds);
        changed = true;
    }
    // The block came from the hook and is released here, so the loop above must not return early.
    VXDestroyChunkyBlock(attributes);
    return changed;
}

// Turns every affected text of the list to the button's visibility.
template <typename Owner>
bool SetAffectedTexts(LinkListHeader* list, StringBlock block, const HideShowTextState& state,
                      Owner ownerSelected, Rect* area) {
    const bool show = state.button == kHideShowShow;
    bool changed = false;
    for (auto* text = static_cast<TextRecord*>(LLFirst(list)); text; text = text->link) {
        ModelWaitCursor();
        // The owner test runs only for the scope of selected owners; in the other scopes it is
        // false and TextIsAffected does not look at it.
        const bool owner = state.scope == kHideShowScopeSelectedOwners && ownerSelected(text);
        if (!TextIsAffected(text, block, state.scope, state.checks, state.windowKind, owner))
            continue;
        // The returned value is compared with the wanted state: a text that was already so adds
        // nothing to the area and does not count as a change.
        if (SetTextVisibility(text, false, show) != show) {
            AddToArea(area, text->bounds);
            changed = true;
        }
        // A hidden text must not stay selected. The flag is cleared only after TextIsAffected has
        // read it for the scope of selected texts.
        if (!show) text->flags &= uint16_t(~kTextFlagSelected);
    }
    return changed;
}

// The buttons follow the check boxes and the scope.
void UpdateHideShowButtons(VXWindowRecordTag* window) {
    // The loop relies on the five check box items having consecutive numbers, from names to
    // attributes.
    bool any = false;
    for (int16_t item = kHideShowNamesItem; item <= kHideShowAttributesItem; ++item)
        any = any || VXGetItemChecked(window, item) != 0;
    // Show is refused for selected texts, since hiding a text takes it out of the selection; Hide
    // needs just one checked box.
    const bool selectedTexts =
        VXGetSelectedRadioButton(window, kHideShowScopeAll) == kHideShowScopeSelectedTexts;
    VXSetItemEnabled(window, kHideShowHide, any);
    VXSetItemEnabled(window, kHideShowShow, any && !selectedTexts);
}

}  // namespace

// Orders by serial, then attribute, then node: {5, 2, -1} comes before {5, 2, 0}, which comes
// before {5, 3, -1}. Equal means all three fields match, which is how a text is recognised as
// already there.
int CompareCollectedAttrText(const CollectedAttrText* a, const CollectedAttrText* b) {
    if (a->serial != b->serial) return a->serial < b->serial ? -1 : 1;
    if (a->attribute != b->attribute) return a->attribute < b->attribute ? -1 : 1;
    if (a->node != b->node) return a->node < b->node ? -1 : 1;
    return 0;
}

// Fills the access from the editor that owns the window; false, with the access untouched, when
// there is none. The lists and the block still belong to the editor, so the access must not
// outlive it. The callbacks capture nothing and are given the editor back as their first argument.
bool SymbolEditorHideShowAccess(VXWindowRecordTag* window, HideShowEditorAccess* access) {
    SymbolEditorRecord* symbolEditor = WindowToSymbolEditor(window);
    if (!symbolEditor || symbolEditor->window != window) return false;
    access->editor = symbolEditor;
    access->view = symbolEditor->window;
    access->textList = symbolEditor->texts;
    access->elementList = symbolEditor->elements;
    access->styleList = symbolEditor->styleList;
    access->block = symbolEditor->stringBlock;
    access->componentItem = symbolEditor->kind == kLibItemComponent;
    access->getPinString = [](void* opened, const ElementRecord* node, uint16_t kind, char* name) {
        const auto* e = static_cast<SymbolEditorRecord*>(opened);
        const auto* pin = ElementAs<NodeElement>(const_cast<ElementRecord*>(node));
        const NodePinEditor context = SymbolEditorPinContext(e);
        // Emptied first, so that a call that writes nothing leaves an empty string, which
        // HideShowEditorTexts takes as no text to make.
        name[0] = 0;
        if (kind == kTextKindPinNumber) GetNodesPinNumber(&context, pin->pinNumbers, 0, -1, name);
        else GetNodesPinName(pin->pinData, &context, name);
    };
    access->invalidate = [](void* opened, const Rect* area) {
        InvalEditorView(static_cast<SymbolEditorRecord*>(opened), *area);
    };
    // The command is not undone: the editor's last action cannot be undone over it.
    access->setModified = [](void* opened) { SetEditModified(static_cast<SymbolEditorRecord*>(opened), true); };
    return true;
}

// Maps the text's kind to one of the five check boxes (0 names, 1 designators, 2 pin numbers, 3
// pin names, 4 attributes), then applies the scope. Any other kind is never affected.
bool TextIsAffected(const TextRecord* text, StringBlock block, int16_t scope,
                    const uint8_t checks[5], int16_t windowKind, bool ownerSelected) {
    if (!text) return false;
    int32_t check = -1;
    bool attribute = false;
    switch (text->kind) {
        case kTextKindCompDesignator:
        case kTextKindDesignator: check = 1; break;
        case kTextKindSymbolName:
        case kTextKindNetSymbol: check = 0; break;
        case kTextKindSymbolAttribute: check = 4, attribute = true; break;
        // Pin kinds have a node number mixed into their low bits, so they cannot be matched as
        // whole values above; only the top two bits, 0xC000, are compared.
        default:
            switch (text->kind & kPinTextKinds) {
                case kTextKindPinNumber: check = 2; break;
                case kTextKindPinName: check = 3; break;
                case kTextKindPinAttribute: check = 4, attribute = true; break;
                default: return false;
            }
    }
    // The index is 0 to 4 here, because a kind without a check box has already returned.
    if (!checks[check]) return false;
    if (attribute) {
        char name[kTextStringSize];
        // Attribute texts with other names keep their visibility even when the attributes box is
        // checked.
        if (!AttrTextName(text, block, name, sizeof name) || name[0] != '.') return false;
    }
    (void)windowKind;  // the owner's selection is told by the caller for either window
    if (scope == kHideShowScopeSelectedTexts) return (text->flags & kTextFlagSelected) != 0;
    if (scope == kHideShowScopeSelectedOwners) return ownerSelected;
    return true;
}

// Works on the HideShowTextState that RunHideShowText passes by address as the window's refCon.
// The create event reads the selection fields from it, and the end-modal event writes the choices
// into it.
int32_t HideShowTextDialogHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    auto* state = static_cast<HideShowTextState*>(window->refCon);
    if (!state) return 0;
    switch (event->kind) {
        case kVXCreateEvent: {
            const bool sheet = state->windowKind != kHideShowSymbolEditorWindow;
            for (int16_t item : {kHideShowNamesItem, kHideShowDesignatorsItem, kHideShowAttributesItem})
                VXSetItemEnabled(window, item, sheet);
            // Pin numbers and names also apply in a symbol editor, but only while it edits a
            // component.
            for (int16_t item : {kHideShowPinNumbersItem, kHideShowPinNamesItem})
                VXSetItemEnabled(window, item, sheet || state->componentItem);
            VXSetItemEnabled(window, kHideShowScopeSelectedTexts, state->hasSelectedTexts);
            VXSetItemEnabled(window, kHideShowScopeSelectedOwners, state->hasSelectedOwners);
            if (!sheet) VXSetItemText(window, kHideShowScopeSelectedOwners, "Selected pins only");
            // Starts with the narrowest scope that has something in it: selected texts first, then
            // selected owners, then all. The buttons are updated afterwards because they depend on
            // this choice.
            VXSelectRadioButton(window, state->hasSelectedTexts    ? kHideShowScopeSelectedTexts
                                        : state->hasSelectedOwners ? kHideShowScopeSelectedOwners
                                                                   : kHideShowScopeAll);
            UpdateHideShowButtons(window);
            return 0;
        }
        case kVXControlEvent: {
            const int16_t item = int16_t(event->u.control.item);
            if (item == kHideShowHide || item == kHideShowShow || item == kHideShowCancel) {
                VXEndDialog(VXGetTopParent(window), item);
                return 1;
            }
            if (item >= kHideShowScopeAll && item <= kHideShowScopeSelectedOwners) {
                VXSelectRadioButton(window, item);
                UpdateHideShowButtons(window);
                return 1;
            }
            UpdateHideShowButtons(window);
            return 0;
        }
        case kVXCloseEvent:
            VXEndDialog(window, kHideShowCancel);
            return 1;
        case kVXEndModalEvent: {
            const int16_t item = event->u.endModal.item;
            state->button = item;
            // A cancel leaves the scope and checks as they were; the caller acts on neither.
            if (item == kHideShowCancel) return 0;
            state->scope = VXGetSelectedRadioButton(window, kHideShowScopeAll);
            // checks[i] belongs to item kHideShowNamesItem + i, so the order of the items in the
            // dialog must stay the one TextIsAffected indexes by.
            for (int16_t i = 0; i < 5; ++i)
                state->checks[i] = VXGetItemChecked(window, int16_t(kHideShowNamesItem + i)) ? 1 : 0;
            return 0;
        }
        default: return 0;
    }
}

// Returns whether anything changed. *changed is written even when nothing did, as an empty
// rectangle, but is left alone when the sheet is null or the button is neither Hide nor Show.
bool HideShowSheetTexts(SheetRecord* sheet, const HideShowTextState& state, Rect* changed) {
    if (!sheet || (state.button != kHideShowHide && state.button != kHideShowShow)) return false;
    Rect area{0, 0, 0, 0};
    const std::vector<uint32_t> selected = SelectedSerials(sheet);
    bool any = SetAffectedTexts(sheet->textList, sheet->stringBlock, state,
                                [&](const TextRecord* text) { return OwnerIn(text, selected); }, &area);
    // Showing also makes what is missing; never for the scope of selected texts.
    const bool make = state.button == kHideShowShow && state.scope != kHideShowScopeSelectedTexts;
    const bool onlySelected = state.scope == kHideShowScopeSelectedOwners;
    if (make && (state.checks[0] || state.checks[1])) {
        for (auto* symbol = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); symbol;
             symbol = symbol->next) {
            if (onlySelected && !(symbol->flags & kSymbolFlagSelected)) continue;
            // A port shows its name as a net symbol text and has no designator, so the designator
            // step below passes it over.
            const bool net = symbol->flags & kSymbolFlagPort;
            if (state.checks[0])
                any |= SetSymbolTextVisible(sheet, symbol, nullptr,
                                            net ? kTextKindNetSymbol : kTextKindSymbolName, true,
                                            &area, nullptr);
            if (state.checks[1] && !net)
                any |= SetSymbolTextVisible(sheet, symbol, nullptr, SymbolDesignatorKind(symbol),
                                            true, &area, nullptr);
        }
    }
    if (make && state.checks[4]) {
        // Collected after the first pass and without regard to visibility: a hidden text counts as
        // present, so it is turned visible by SetAffectedTexts and not made a second time.
        const std::vector<CollectedAttrText> shown = CollectShownAttrTexts(sheet);
        for (auto* symbol = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); symbol;
             symbol = symbol->next) {
            if (onlySelected && !(symbol->flags & kSymbolFlagSelected)) continue;
            any |= ShowMissingAttrTexts(sheet, symbol, shown, &area);
        }
    }
    if (changed) *changed = area;
    if (!any) return false;
    const auto& hooks = GetSymbolTextHooks();
    // The hooks are optional, and all of them run only after a real change, so a command that
    // finds nothing to do does not mark the sheet as modified.
    if (hooks.buildDrawingSelectRgn) hooks.buildDrawingSelectRgn(sheet);
    InvalSheetView(sheet, &area);
    if (hooks.setSheetModifiedStatus) hooks.setSheetModifiedStatus(sheet, 40);
    return true;
}

// The symbol editor's counterpart of HideShowSheetTexts. It reaches the editor only through the
// access, and the missing texts it makes are pin numbers and pin names, never attributes.
bool HideShowEditorTexts(const HideShowEditorAccess& editor, const HideShowTextState& state,
                         Rect* changed) {
    if (state.button != kHideShowHide && state.button != kHideShowShow) return false;
    Rect area{0, 0, 0, 0};
    bool any = SetAffectedTexts(
        editor.textList, editor.block, state,
        [](const TextRecord* text) {
            const ElementRecord* node = OwnerNode(text);
            // The order of the tests matters: this runs for texts of every kind that reach it, and
            // the owner is followed as a pointer only once the kind says pin text and the pointer
            // is not null.
            return (text->kind & kPinTextKinds) && node && ElementIsSelectedNode(node);
        },
        &area);
    const bool make = state.button == kHideShowShow && state.scope != kHideShowScopeSelectedTexts &&
                      editor.componentItem && (state.checks[2] || state.checks[3]);
    if (make) {
        for (auto* element = static_cast<ElementRecord*>(LLFirst(editor.elementList)); element;
             element = element->next) {
            if (element->kind != kElementNode) continue;
            if (state.scope == kHideShowScopeSelectedOwners && !(element->flags & kElementSelected))
                continue;
            for (uint16_t kind : {kTextKindPinNumber, kTextKindPinName}) {
                // Pin numbers are ruled by check 2 and pin names by check 3, as in TextIsAffected.
                if (!state.checks[kind == kTextKindPinNumber ? 2 : 3]) continue;
                bool present = false;
                // Looks for a text of this kind owned by this very node element. Visibility is not
                // asked, so a hidden one also prevents a second.
                for (auto* text = static_cast<TextRecord*>(LLFirst(editor.textList)); text && !present;
                     text = text->link)
                    present = (text->kind & kPinTextKinds) == kind && OwnerNode(text) == element;
                if (present) continue;
                char string[kTextStringSize];
                string[0] = 0;
                if (editor.getPinString) editor.getPinString(editor.editor, element, kind, string);
                if (!string[0]) continue;
                TextRecord* text = CreateSymbolEditorText(editor.textList, editor.styleList,
                                                          editor.block, editor.view, kind,
                                                          Point{0, 0}, string);
                if (!text) continue;
                // The address is what OwnerNode reads back, so the next Show finds this text
                // present. It holds only as long as the element stays where it is in memory.
                text->owner = static_cast<int64_t>(reinterpret_cast<intptr_t>(element));
                AutoPositionPinText(text, editor.block, element->points.point2,
                                    Node_Orient(element), nullptr, editor.view);
                AddToArea(&area, text->bounds);
                any = true;
            }
        }
    }
    if (changed) *changed = area;
    if (!any) return false;
    if (editor.invalidate) editor.invalidate(editor.editor, &area);
    if (editor.setModified) editor.setModified(editor.editor);
    return true;
}

namespace {

// A null access means a sheet window; otherwise the access is copied and the sheet stays null,
// which decides below which of the two functions runs.
void RunHideShowText(VXWindowRecordTag* window, const HideShowEditorAccess* access) {
    HideShowTextState state{};
    HideShowEditorAccess editor;
    SheetRecord* sheet = nullptr;
    if (access) {
        editor = *access;
        state.windowKind = kHideShowSymbolEditorWindow;
        state.componentItem = editor.componentItem;
        for (auto* text = static_cast<TextRecord*>(LLFirst(editor.textList)); text; text = text->link)
            if (text->flags & kTextFlagSelected) state.hasSelectedTexts = 1;
        for (auto* element = static_cast<ElementRecord*>(LLFirst(editor.elementList)); element;
             element = element->next)
            if (ElementIsSelectedNode(element)) state.hasSelectedOwners = 1;
    } else {
        sheet = SheetOfWindow(window);
        if (!sheet) return;
        state.windowKind = kHideShowSheetWindow;
        for (auto* text = static_cast<TextRecord*>(LLFirst(sheet->textList)); text; text = text->link)
            if (text->flags & kTextFlagSelected) state.hasSelectedTexts = 1;
        state.hasSelectedOwners = SelectedSerials(sheet).empty() ? 0 : 1;
    }
    const int16_t button = VXModalDialog(kHideShowTextTemplate, kVXPlaceCentre,
                                         HideShowTextDialogHandler, &state);
    // Cancel, or any other result that is not one of the two buttons, ends the command before a
    // text is touched.
    if (button != kHideShowHide && button != kHideShowShow) return;
    state.button = button;
    if (!ChecksAny(state.checks)) return;
    VXWaitUpdateWindows();
    if (sheet)
        HideShowSheetTexts(sheet, state, nullptr);
    else
        HideShowEditorTexts(editor, state, nullptr);
}

}  // namespace

void HideShowText(VXWindowRecordTag* window) {
    if (!window) return;
    // The window's type decides: anything but a symbol editor is tried as a sheet, and
    // RunHideShowText returns quietly if it is not one.
    if (window->typeID != kHideShowSymbolEditorWindow) return RunHideShowText(window, nullptr);
    HideShowEditorAccess editor;
    if (SymbolEditorHideShowAccess(window, &editor)) RunHideShowText(window, &editor);
}

// For a caller that has already built the access: the window's type is not looked at, and the
// command always runs on the access given.
void HideShowText(VXWindowRecordTag* window, const HideShowEditorAccess& editor) {
    if (window) RunHideShowText(window, &editor);
}

}  // namespace plexa
