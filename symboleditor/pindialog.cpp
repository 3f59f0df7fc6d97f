// The pin information dialog over a copy of the pin's data; the copy replaces the pin's data only
// when the dialog ends with OK. The pin's texts follow it then: its number and name texts are made,
// refreshed, shown or hidden, and its attribute texts made, named, shown, hidden or removed as the
// attributes and their "Vis" marks say.
#include "symboleditor/pindialog.h"
#include "symboleditor/symarea.h"
#include "symboleditor/symattributes.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/chunky.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/strings.h"
#include "model/attributes.h"
#include "model/components.h"
#include "model/elements.h"
#include "model/pindata.h"
#include "model/sheet.h"
#include "model/symbols.h"
#include "model/symboltexts.h"
#include "model/textmacros.h"
#include "model/texts.h"
#include "symboleditor/symrecord.h"
#include "symboleditor/sympins.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_dialogs.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_window.h"

namespace plexa {
namespace {

// A new attribute text shows this until its macro is expanded.
constexpr const char* kPinAttributePlaceholder = "123";
// The attributes lie behind the fixed record in the pin data's block. This is the offset at which
// the attribute functions start reading.
constexpr int32_t kAttributesStart = int32_t(sizeof(PinDataRecord));

// Carries the values between the two edit functions and the dialog handler. The caller fills it,
// the handler reads it on creation and writes it back on OK. The caller owns the pin data
// throughout, and must install or destroy it afterwards.
struct PinInfoDialogRecord {
    void* attributeEditor = nullptr;
    StringBlock block = nullptr;    // of the pin data
    // Holds the current number on entry and the typed one after OK, if it could be edited.
    char number[kPinTextSize] = "";
    Handle pinData = nullptr;       // the copy
    // Decides which field has the focus first; null gives the first editable one.
    TextRecord* text = nullptr;     // the clicked text
    // Null leaves the window's title as it is.
    const char* title = nullptr;
    bool showNumber = false;
    bool showName = false;
    // Set for a pin in the symbol editor. For a symbol on a sheet it stays false: the number is
    // displayed but not read back.
    bool numberEditable = false;
    bool attributesChanged = false;
    // Stays false however the dialog ends, unless the handler sees OK.
    bool ok = false;
};
// The handler receives no argument of its own and finds its record here; null while no pin dialog
// runs.
PinInfoDialogRecord* gPinInfo = nullptr;

// A missing text counts as hidden, so callers can pass the result of a lookup directly.
bool IsShown(const TextRecord* text) { return text && !(text->flags & kTextFlagHidden); }

// Shows or hides the text, a hidden text losing its selection mark; whether its visibility changed.
bool SetShown(TextRecord* text, bool show) {
    if (!text) return false;
    const bool was = IsShown(text);
    if (show) {
        text->flags = uint16_t(text->flags & ~kTextFlagHidden);
    } else {
        text->flags = uint16_t((text->flags | kTextFlagHidden) & ~kTextFlagSelected);
    }
    return was != show;
}

int16_t AttributeCount(Handle pinData) { return reinterpret_cast<PinDataRecord*>(*pinData)->attributeCount; }

// In the symbol editor a text belongs to a pin by the pin element's address. On a sheet the owner
// comes from the symbol's serial instead, and the pin's index is in the text's kind.
int64_t EditorOwner(const ElementRecord* pin) { return int64_t(reinterpret_cast<intptr_t>(pin)); }

// The area is optional: the symbol editor passes none, since it redraws its whole view afterwards.
void Join(Rect* area, const Rect& bounds) {
    if (area) VXUnionRect(area, &bounds, area);
}

// Each attribute text of the collection marks (or, hidden, unmarks) its attribute in the pin data.
void MarkShownPinAttributes(const PinTextCollection& texts, StringBlock block, Handle pinData) {
    for (int32_t i = 0; i < CountCollectedPinAttributeTexts(texts); ++i)
        MarkAttributeOfText(GetCollectedPinText(texts, kTextKindPinAttribute, i), block, pinData, kAttributesStart,
                            AttributeCount(pinData));
}

bool RunPinDialog(PinInfoDialogRecord* record) {
    // The former record is put back after the dialog, so a pin dialog run inside another leaves
    // the outer one with its own record.
    PinInfoDialogRecord* saved = std::exchange(gPinInfo, record);
    (void)VXModalDialog(kPinInfoTemplate, kVXPlaceCentre, PinInfoDialogHandler, nullptr);  // the record says how it ended
    gPinInfo = saved;
    return record->ok;
}

// Sets a number or name text from the pin; whether the text is not empty.
bool UpdateSymbolEditorPinText(SymbolEditorRecord* editor, ElementRecord* pin, TextRecord* text) {
    auto* node = ElementAs<NodeElement>(pin);
    const NodePinEditor context = SymbolEditorPinContext(editor);
    char string[kPinTextSize] = "";
    // The kind is masked first because its other bits may hold a pin index. Whatever is not a
    // number text is filled with the name.
    if ((text->kind & kTextKindPinAttribute) == kTextKindPinNumber)
        GetNodesPinNumber(&context, node->pinNumbers, 0, -1, string);
    else
        GetPinDataName(node->pinData, editor->stringBlock, string);
    SetupTheText(text, editor->stringBlock, gMinusOnePoint, editor->window, string);
    return *string != 0;
}

// The pin's number and name texts follow the pin: a missing text that is to be shown is made at
// the pin's tail, a text shows only when asked and not empty.
void ShowEditorPinTexts(SymbolEditorRecord* editor, ElementRecord* pin, PinTextCollection* texts, bool showNumber,
                        bool showName) {
    for (uint16_t kind : {kTextKindPinNumber, kTextKindPinName}) {
        const bool show = kind == kTextKindPinNumber ? showNumber : showName;
        TextRecord* text = GetCollectedPinText(*texts, kind, 0);
        if (!text && show) {
            text = CreateSymbolEditorText(editor->texts, editor->styleList, editor->stringBlock, editor->window, kind,
                                          pin->points.point2, "");
            // A text that can't be made is passed over, and the other kind is still handled.
            if (!text) continue;
            // The owner must be set, as CollectPinsText finds the text by it the next time.
            text->owner = EditorOwner(pin);
            text->flags |= kTextFlagHidden;
            AutoPositionPinText(text, editor->stringBlock, pin->points.point2, Node_Orient(pin), nullptr, editor->window);
        }
        if (!text) continue;
        // The string is refreshed even for a text that is to be hidden, so it is current when
        // shown later. With the name asked for but empty, filled is false and the text is hidden.
        const bool filled = UpdateSymbolEditorPinText(editor, pin, text);
        SetShown(text, show && filled);
    }
}

// Where a pin's attribute texts live and how a new one is made beside the pin.
struct PinTextPlace {
    // The list that holds the texts; removed ones are taken out of it.
    LinkListHeader* list = nullptr;
    StringBlock block = nullptr;
    VXWindowRecordTag* window = nullptr;
    // Set for a symbol on a sheet, when symbol and pin say which pin it is. Null means the symbol
    // editor, when editor and element are used.
    SheetRecord* sheet = nullptr;
    SymbolRecord* symbol = nullptr;
    int32_t pin = -1;
    SymbolEditorRecord* editor = nullptr;
    ElementRecord* element = nullptr;
};

// Makes one hidden text with the placeholder at the pin's tail. The caller then gives it its
// attribute's name and decides whether it shows. Null when the text can't be made.
TextRecord* MakePinAttributeText(const PinTextPlace& place, PinTextCollection* collection) {
    TextRecord* text = nullptr;
    Point tail{0, 0};
    int32_t orientation = 1;
    const uint16_t flags = kTextFlagMacro | kTextFlagHidden;
    if (place.sheet) {
        GetNodeInstanceTailPos(place.sheet, place.symbol, place.pin, &tail);
        orientation = GetNodeInstanceOrient(place.sheet, place.symbol, place.pin);
        // The pin's index is packed into the kind, because the texts of all pins of a symbol have
        // the same owner.
        text = CreateDrawingText(place.sheet, uint16_t(kTextKindPinAttribute | uint16_t(place.pin)), flags, tail,
                                 kPinAttributePlaceholder);
        if (text) text->owner = TextOwnerSerial(place.symbol->serial);
    } else {
        tail = place.element->points.point2;
        orientation = Node_Orient(place.element);
        // No pin index goes into the kind here: the owner set below already tells the pins apart.
        text = CreateSymbolEditorText(place.list, place.editor->styleList, place.block, place.window,
                                      kTextKindPinAttribute, tail, kPinAttributePlaceholder);
        if (text) {
            text->flags |= flags;
            text->owner = EditorOwner(place.element);
        }
    }
    if (!text) return nullptr;
    AutoPositionPinText(text, place.block, tail, orientation, collection ? collection->texts : nullptr, place.window);
    const PinTextCollectionItem item{text};
    // The new text joins the collection so that the next one made for this pin is positioned with
    // it taken into account.
    if (collection && collection->texts) (void)VXChunkyAdd(collection->texts, &item);  // not kept clear of: no harm
    return text;
}

// Works in two passes: the first removes texts whose attribute is gone, the second walks the
// attributes and makes, renames, shows or hides their texts. With keepVisibility it still removes
// and renames, but makes no text and leaves the hidden flags alone. Returns whether anything
// changed.
bool UpdatePinAttrTexts(const PinTextPlace& place, Handle pinData, PinTextCollection* collection, bool keepVisibility,
                        Rect* area) {
    bool changed = false;
    const int16_t count = AttributeCount(pinData);
    // Texts of attributes that are gone.
    std::vector<TextRecord*> kept;
    for (int32_t i = 0; i < CountCollectedPinAttributeTexts(*collection); ++i) {
        TextRecord* text = GetCollectedPinText(*collection, kTextKindPinAttribute, i);
        char name[kAttributeTextSize];
        bool at = false;
        // A text from which no attribute name can be read is left alone, neither removed nor
        // matched below.
        if (!ExtractAttrTextName(text, place.block, name, int32_t(sizeof name), &at)) continue;
        if (FindAttributeOfText(text, place.block, pinData, kAttributesStart, count) >= 0) {
            kept.push_back(text);
            continue;
        }
        // Joined before the removal, since the bounds can't be read once the text is gone.
        if (IsShown(text)) Join(area, text->bounds);
        // The slot is emptied but stays in the block. The collection then holds no pointer to the
        // removed text, and the indexes of the remaining texts don't shift under the outer loop.
        for (uint32_t slot = 0; slot < VXChunkyCount(collection->texts); ++slot)
            if (auto* item = VXChunkyItemAs<PinTextCollectionItem>(collection->texts, slot); item && item->text == text)
                item->text = nullptr;
        LLRemoveOrFree(place.list, text, nullptr, true);
        changed = true;
    }
    for (int32_t index = 0; index < count; ++index) {
        char name[kAttributeTextSize];
        uint16_t flags = 0;
        GetIndexedAttribute(place.block, pinData, kAttributesStart, index, name, nullptr, &flags, nullptr);
        // Attributes with an empty name or one starting with '~' get no text, and a text they
        // already have is not touched.
        if (!*name || *name == '~') continue;
        TextRecord* text = nullptr;
        // There is no early exit, so of two texts for the same attribute the later one is updated.
        for (TextRecord* t : kept)
            if (FindAttributeOfText(t, place.block, pinData, kAttributesStart, count) == index) text = t;
        const bool show = (flags & kAttributeShown) != 0;
        // A text is made only for an attribute marked as shown. An unmarked attribute that already
        // has a text keeps it, hidden.
        if (!text && (keepVisibility || !show)) continue;
        if (!text) {
            text = MakePinAttributeText(place, collection);
            if (!text) continue;
            changed = true;
        }
        // Named after its attribute again: the name as the list spells it.
        char shown[kTextStringSize], wanted[kTextStringSize];
        GetTextRecordMacroString(text, place.block, shown, int32_t(sizeof shown));
        SetAttrTextName(text, place.block, name);
        GetTextRecordMacroString(text, place.block, wanted, int32_t(sizeof wanted));
        // The old bounds are saved before the name change is measured, so that a shown text has
        // both its old and its new place redrawn.
        const Rect before = text->bounds;
        CalcTextBounds(place.window, text, place.block);
        // The macro strings from before and after the naming are compared, so an unchanged name
        // does not count as a change.
        if (std::strcmp(shown, wanted) != 0) changed = true;
        if (!keepVisibility && SetShown(text, show)) changed = true;
        if (IsShown(text)) {
            Join(area, before);
            Join(area, text->bounds);
        }
    }
    return changed;
}

}  // namespace

// Gathers one pin's texts into fixed slots: 0 the number, 1 the name, 2 and up the attributes in
// list order. The block starts with two items, so the first two slots exist even when the pin
// lacks those texts. After true the caller must call DestroyPinTextCollection; after false there
// is nothing to free.
bool CollectPinsText(LinkListHeader* texts, int64_t owner, int32_t pin, PinTextCollection* collection) {
    collection->texts = VXCreateChunkyBlock(gGenPool, sizeof(PinTextCollectionItem), 8, 2);
    if (!collection->texts) return false;
    for (auto* text = static_cast<TextRecord*>(LLFirst(texts)); text; text = text->link) {
        if (text->owner != owner || text->kind < kTextKindPinNumber) continue;
        // A negative pin skips this test, which suits the symbol editor, where the owner is
        // already the pin itself.
        if (pin >= 0 && (text->kind & kTextKindNodeMask) != pin) continue;
        const uint16_t kind = uint16_t(text->kind & kTextKindPinAttribute);
        const uint32_t slot = kind == kTextKindPinNumber ? 0 : kind == kTextKindPinName ? 1 : 2;
        auto* item = slot < 2 ? VXChunkyItemAs<PinTextCollectionItem>(collection->texts, slot) : nullptr;
        // The first number or name text in the list takes the slot, and later ones of the same
        // kind are ignored.
        if (item && !item->text) {
            item->text = text;
        } else if (slot == 2) {
            const PinTextCollectionItem added{text};
            // A failed add drops the whole collection, because with a part of the texts the
            // callers would take existing ones for missing.
            if (VXChunkyAdd(collection->texts, &added) < 0) {
                DestroyPinTextCollection(collection);
                return false;
            }
        }
    }
    return true;
}

// The index matters for attribute texts only: attribute 0 is slot 2 and attribute 3 is slot 5.
// Null comes back for a negative index, a slot past the end, a missing number or name, and an
// attribute text removed since collecting.
TextRecord* GetCollectedPinText(const PinTextCollection& collection, uint16_t kind, int32_t i) {
    const uint16_t mark = uint16_t(kind & kTextKindPinAttribute);
    const int32_t slot = mark == kTextKindPinNumber ? 0 : mark == kTextKindPinName ? 1 : i < 0 ? -1 : 2 + i;
    if (slot < 0) return nullptr;
    auto* item = VXChunkyItemAs<PinTextCollectionItem>(collection.texts, uint32_t(slot));
    return item ? item->text : nullptr;
}

// Counts slots, not live texts: five items give 3, even if one of them was emptied by a removal.
int32_t CountCollectedPinAttributeTexts(const PinTextCollection& collection) {
    const uint32_t count = VXChunkyCount(collection.texts);
    return count > 2 ? int32_t(count - 2) : 0;
}

// Frees the collection alone; the texts belong to their list. The cleared pointer makes a second
// call do nothing.
void DestroyPinTextCollection(PinTextCollection* collection) {
    if (collection->texts) VXDestroyChunkyBlock(collection->texts);
    collection->texts = nullptr;
}

// Reads what is shown now, to set up the dialog. It also writes the shown marks into the given pin
// data, so callers should pass a copy; null skips the marks.
void GetPinTextVisStates(SheetRecord* sheet, const SymbolRecord* symbol, int32_t pin, Handle pinData,
                         PinTextVisStates* states) {
    *states = PinTextVisStates{};
    PinTextCollection texts;
    // When collecting fails, both states stay at their defaults and no attribute is marked.
    if (!CollectPinsText(sheet->textList, TextOwnerSerial(symbol->serial), pin, &texts)) return;
    states->number = IsShown(GetCollectedPinText(texts, kTextKindPinNumber, 0));
    states->name = IsShown(GetCollectedPinText(texts, kTextKindPinName, 0));
    if (pinData) MarkShownPinAttributes(texts, sheet->stringBlock, pinData);
    DestroyPinTextCollection(&texts);
}

// Brings the string up to date for a name text only; a number text is just shown or hidden. The
// result says whether the string or the visibility changed.
bool UpdateCompSymbolPinText(SheetRecord* sheet, TextRecord* text, Handle pinData, bool show, Rect* area) {
    if (!text) return false;
    bool changed = false;
    if ((text->kind & kTextKindPinAttribute) == kTextKindPinName) {
        char name[kPinTextSize] = "", shown[kTextStringSize] = "";
        GetPinDataName(pinData, sheet->stringBlock, name);
        GetTextRecordString(text, sheet->stringBlock, shown, int32_t(sizeof shown));
        if (std::strcmp(name, shown) != 0) changed = ChangeSheetText(sheet, text, name, area) != 0;
    }
    if (SetShown(text, show)) {
        Join(area, text->bounds);
        changed = true;
    }
    return changed;
}

// Picks the place of the texts and hands over to UpdatePinAttrTexts. A sheet takes precedence and
// needs a symbol and a pin index; without a sheet, the editor and the pin element are needed. The
// pin data must still have its shown marks, as these decide what is made or hidden.
bool UpdatePinAttrTextVisibility(SheetRecord* sheet, SymbolRecord* symbol, int32_t pin, SymbolEditorRecord* editor,
                                 ElementRecord* pinElement, Handle pinData, PinTextCollection* collection,
                                 bool keepVisibility, Rect* area) {
    if (!pinData || !collection) return false;
    PinTextPlace place;
    if (sheet) {
        if (!symbol || pin < 0) return false;
        place = {sheet->textList, sheet->stringBlock, sheet->window, sheet, symbol, pin, nullptr, nullptr};
    } else {
        if (!editor || !pinElement) return false;
        // The pin's own view holds its texts.
        const bool alternate = LLGetLinkPosition(editor->elementLists[1], pinElement) >= 0;
        place = {editor->textLists[alternate ? 1 : 0], editor->stringBlock, editor->window, nullptr, nullptr, -1,
                 editor, pinElement};
    }
    return UpdatePinAttrTexts(place, pinData, collection, keepVisibility, area);
}

// Fills the fields when the window is created, passes Tab to the attribute editor, and on OK
// copies the fields back into the record. The pin itself is not touched here: its callers apply
// the record after the dialog.
int32_t PinInfoDialogHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    PinInfoDialogRecord* r = gPinInfo;
    if (!r) return 0;
    if (event->kind == kVXCreateEvent) {
        if (r->title) VXSetWindowTitle(window, r->title);
        Rect area{};
        VXGetItemPosition(window, kPinInfoAttributes, &area);
        const int16_t count = AttributeCount(r->pinData);
        r->attributeEditor = SymbolEditorAttributeWindow(window, &area, r->pinData, sizeof(PinDataRecord), count,
                                                         r->block, 8, true, false);
        VXSetItemText(window, kPinInfoNumber, r->number);
        VXSetItemEnabled(window, kPinInfoNumber, r->numberEditable);
        char name[kPinTextSize];
        GetPinDataName(r->pinData, r->block, name);
        VXSetItemText(window, kPinInfoName, name);
        VXSetItemChecked(window, kPinInfoShowNumber, r->showNumber);
        VXSetItemChecked(window, kPinInfoShowName, r->showName);
        // Bit 0x40 selects the longer or shorter list of types and the low six bits are the entry
        // in it: 0x43 uses kBusPinTypeCount and entry 3. An entry beyond the list falls back to 0.
        const uint8_t whole = GetPinDataType(r->pinData, true);
        const int32_t types = (whole & 0x40) ? kBusPinTypeCount : kPinTypeCount;
        char type[kPinTextSize];
        for (int32_t i = 0; i < types; ++i) {
            GetPinTypeString(uint8_t(i), type);
            VXAddListItem(window, kPinInfoType, type, i);
        }
        const int32_t current = whole & 0x3F;
        VXSelectListItem(window, kPinInfoType, current < types ? current : 0, true);
        // Tab out of the pin name goes into the attribute editor, Tab out of its last field back to
        // the first edit field (and Shift-Tab the other way).
        const int16_t first = r->numberEditable ? kPinInfoNumber : kPinInfoName;
        SetSymbolEditorAttributeNavigation(r->attributeEditor, window, uint16_t(first), kPinInfoName);
        const uint16_t textKind = r->text ? uint16_t(r->text->kind & kTextKindPinAttribute) : 0;
        // A click on an attribute text opens the dialog on that attribute's row. If the row can't
        // be opened, the focus goes to the first field as usual.
        if (textKind == kTextKindPinAttribute &&
            EditSymbolEditorAttributeOfText(r->attributeEditor, r->text, r->block, r->pinData, sizeof(PinDataRecord),
                                            count)) {
            event->u.create.focusItem = 0;  // the attribute's row has the focus
            return 0;
        }
        const int16_t focus = textKind == kTextKindPinName ? kPinInfoName : first;
        VXSelectItemText(window, focus, 0, 32767);
        event->u.create.focusItem = uint16_t(focus);
        return 0;
    }
    if (event->kind == kVXTabOutEvent) return NavigateIntoSymbolEditorAttributes(r->attributeEditor, event);
    // Item 1 is OK. Any other ending leaves the record's ok false, and the caller throws the copy
    // away.
    if (event->kind == kVXEndModalEvent && event->u.endModal.item == 1) {
        r->ok = true;
        int16_t count = AttributeCount(r->pinData);
        // The handle is passed by address, so the steps below read it from the record again. The
        // count in the pin data is written only if the attributes changed; the callers rely on it
        // when they update the texts.
        r->attributesChanged = TakeSymbolEditorAttributes(r->attributeEditor, &r->pinData, sizeof(PinDataRecord),
                                                          &count, r->block, false);
        if (r->attributesChanged) reinterpret_cast<PinDataRecord*>(*r->pinData)->attributeCount = count;
        if (r->numberEditable) {
            VXGetItemText(window, kPinInfoNumber, r->number);
            TrimSpacesC(r->number);
        }
        char name[kPinTextSize];
        VXGetItemText(window, kPinInfoName, name);
        TrimSpacesC(name);
        SetPinDataName(r->pinData, r->block, name);
        const int32_t type = VXGetSelectedListItem(window, kPinInfoType, -1);
        // With no selected entry the result is -1 and the type stays as it was.
        if (type >= 0) SetPinDataType(r->pinData, uint8_t(type), false);
        r->showNumber = VXGetItemChecked(window, kPinInfoShowNumber) != 0;
        r->showName = VXGetItemChecked(window, kPinInfoShowName) != 0;
    }
    return 0;
}

// Runs the dialog for a pin in the symbol editor and, after OK, replaces the pin's data, then
// updates its texts and those of its companion in the other drawing. Returns false with the pin
// unchanged on cancel or failure. A nonzero newPin takes the show choices from the editor's state
// instead of from the texts.
bool EditSymbolEditorPinInfo(SymbolEditorRecord* editor, ElementRecord* pin, TextRecord* text, int32_t newPin) {
    if (!editor || !pin || pin->kind != kElementNode) return false;
    auto* node = ElementAs<NodeElement>(pin);
    PinInfoDialogRecord record;
    record.block = editor->stringBlock;
    record.text = text;
    // A pin without data starts from new data. Until it is put into the node, the copy has to be
    // destroyed on every way out.
    record.pinData = node->pinData ? CloneHandle(nullptr, node->pinData) : CreateNewPinData();
    if (!record.pinData) return false;
    ValidatePinDataType(record.pinData, pin->penWidth >= 2);
    const NodePinEditor context = SymbolEditorPinContext(editor);
    GetNodesPinNumber(&context, node->pinNumbers, 0, -1, record.number);
    record.numberEditable = true;
    PinTextCollection texts;
    // Collected before the dialog runs, so a failure ends the call while the pin is still
    // unchanged.
    if (!CollectPinsText(editor->texts, EditorOwner(pin), -1, &texts)) {
        DestroyPinData(record.pinData);
        return false;
    }
    if (newPin) {
        record.showNumber = (editor->state & kSymEditShowPinNumber) != 0;
        record.showName = (editor->state & kSymEditShowPinName) != 0;
    } else {
        record.showNumber = IsShown(GetCollectedPinText(texts, kTextKindPinNumber, 0));
        record.showName = IsShown(GetCollectedPinText(texts, kTextKindPinName, 0));
    }
    // Sets the marks from the texts as they are now, so the attribute list starts out agreeing
    // with the drawing.
    MarkShownPinAttributes(texts, editor->stringBlock, record.pinData);
    if (!RunPinDialog(&record)) {
        DestroyPinTextCollection(&texts);
        DestroyPinData(record.pinData);
        return false;
    }
    // The choices are remembered for the next new pin; editing an existing pin doesn't alter them.
    if (newPin) {
        editor->state = uint16_t(record.showNumber ? editor->state | kSymEditShowPinNumber
                                                   : editor->state & ~kSymEditShowPinNumber);
        editor->state = uint16_t(record.showName ? editor->state | kSymEditShowPinName
                                                 : editor->state & ~kSymEditShowPinName);
    }
    // The number is stored only while the editor has a section. The old number is read first, so
    // that leaving it unchanged, or clearing it, gives no warning.
    if (editor->section) {
        char old[kPinTextSize];
        GetNodesPinNumber(&context, node->pinNumbers, 0, -1, old);
        // A number another pin has already is kept, with a warning.
        if (*record.number && std::strcmp(old, record.number) != 0 &&
            !IsPinNumberUnique(editor, editor->pinSet, record.number, pin))
            VXBeep();
        SetNodesPinNumber(&context, &node->pinNumbers, 0, -1, record.number);
    }
    // From here the node owns the edited copy, and the record's handle must not be destroyed.
    if (node->pinData) DestroyPinData(node->pinData);
    node->pinData = record.pinData;
    // The pin is one of the current drawing's: its companion is in the other one.
    ElementRecord* companion = GetCompanionNode(editor, pin, editor->viewContext);
    // Has to follow the swap: the companion would otherwise go on pointing to the data destroyed
    // above. The numbers are copied too, since setting the number may have replaced them.
    if (companion) {
        // The companion shares the pin's data and numbers.
        ElementAs<NodeElement>(companion)->pinData = node->pinData;
        ElementAs<NodeElement>(companion)->pinNumbers = node->pinNumbers;
    }
    // Comes after the swap because the texts are filled from the node's new data and number.
    ShowEditorPinTexts(editor, pin, &texts, record.showNumber, record.showName);
    (void)UpdatePinAttrTextVisibility(nullptr, nullptr, -1, editor, pin, node->pinData, &texts, false, nullptr);
    // The marks only carried the choices from the dialog to the texts. From now on each text's
    // hidden flag holds the state, so they are cleared after the texts are updated.
    ClearAttributeShownMarks(node->pinData, kAttributesStart, AttributeCount(node->pinData));
    DestroyPinTextCollection(&texts);
    if (companion) {
        // Its texts show the same pin; what they show or hide is the other drawing's own.
        const int32_t other = 1 - editor->viewContext;
        PinTextCollection theirs;
        if (CollectPinsText(editor->textLists[other], EditorOwner(companion), -1, &theirs)) {
            // Existing texts get the new string and are hidden if it is empty, but none is made or
            // shown.
            for (uint16_t kind : {kTextKindPinNumber, kTextKindPinName})
                if (TextRecord* t = GetCollectedPinText(theirs, kind, 0))
                    if (!UpdateSymbolEditorPinText(editor, companion, t)) SetShown(t, false);
            (void)UpdatePinAttrTextVisibility(nullptr, nullptr, -1, editor, companion, node->pinData, &theirs, true,
                                              nullptr);
            DestroyPinTextCollection(&theirs);
        }
    }
    InvalSymbolEditorView(editor, nullptr);
    return true;
}

// Runs the dialog for a pin of a symbol placed on a sheet. Pin data lives in the sheet's table and
// the component refers to it by id, so an edit adds an entry and gives the symbol a component with
// the new id, instead of changing data that others may use.
void EditCompSymbolPinInfo(SheetRecord* sheet, SymbolRecord* symbol, int32_t pin, TextRecord* text) {
    if (!sheet || !symbol || !symbol->component || pin < 0) return;
    ComponentRecord* component = symbol->component;
    const int32_t pinSet = GetSymbolsPinSet(symbol);
    const int32_t slot = GetSymbolSlotIndex(sheet, symbol);
    // Stays all ones when the lookup below sets no id.
    uint32_t id = 0xFFFFFFFF;
    PinInfoDialogRecord record;
    record.block = sheet->stringBlock;
    record.text = text;
    (void)GetCompPinInfo(component, sheet->stringBlock, pinSet, uint16_t(slot), pin, record.number, &id);
    record.pinData = GetPinDataCopy(sheet->pinDataTable, int32_t(id));
    if (!record.pinData) return;
    PinTextVisStates states;
    // Besides the two states, this puts the shown marks into the copy, ready for the attribute
    // list.
    GetPinTextVisStates(sheet, symbol, pin, record.pinData, &states);
    record.showNumber = states.number;
    record.showName = states.name;
    char designator[kSymbolTextSize] = "", title[kSymbolTextSize + 32] = "";
    GetSymbolsDisplayDesignator(sheet, symbol, designator);
    // Without a designator the record's title stays null.
    if (*designator) {
        std::snprintf(title, sizeof title, "%s%s", designator, kPinInfoTitleSuffix);
        record.title = title;
    }
    if (!RunPinDialog(&record)) {
        DestroyPinData(record.pinData);
        return;
    }
    Rect area{};
    bool changed = false;
    PinTextCollection texts;
    // Collected anew after the dialog, as the collection used for the states is already destroyed.
    const bool collected = CollectPinsText(sheet->textList, TextOwnerSerial(symbol->serial), pin, &texts);
    const bool attributeTexts =
        collected && UpdatePinAttrTextVisibility(sheet, symbol, pin, nullptr, nullptr, record.pinData, &texts, false, &area);
    changed |= attributeTexts;
    // Cleared after the attribute texts have used them and before the data enters the table, so
    // the stored entry carries nothing about this symbol's visible texts.
    ClearAttributeShownMarks(record.pinData, kAttributesStart, AttributeCount(record.pinData));
    const int32_t newId = AddPinDataToTable(sheet->pinDataTable, record.pinData);
    // The table's entry is used by its id from here on, so the copy is no longer needed.
    DestroyPinData(record.pinData);
    ComponentSection* section = GetCompSection(component, slot);
    // A negative id means that nothing was added, and an equal id that the data is the same: the
    // symbol keeps its component in both cases.
    if (newId >= 0 && uint32_t(newId) != id && section) {
        // The symbol gets a component of its own; others keep theirs.
        if (ComponentRecord* copy = DuplicateComponent(component)) {
            SetCompSymbolPinDataId(copy, pinSet, section->symbolIndex, pin, uint32_t(newId));
            // The symbol takes the component the call returns, which need not be the copy handed
            // in.
            symbol->component = InstallCompInSheet(sheet, copy);
            changed = true;
        }
    }
    // Falls back to the former entry when the new one could not be added.
    Handle pinData = GetIndexedPinData(sheet->pinDataTable, newId >= 0 ? newId : int32_t(id));
    char name[kPinTextSize] = "";
    if (pinData) GetPinDataName(pinData, sheet->stringBlock, name);
    for (uint16_t mark : {kTextKindPinNumber, kTextKindPinName}) {
        const bool show = mark == kTextKindPinNumber ? record.showNumber : record.showName;
        TextRecord* t = collected ? GetCollectedPinText(texts, mark, 0) : nullptr;
        if (!t && show) {
            Point tail{};
            GetNodeInstanceTailPos(sheet, symbol, pin, &tail);
            // The kind includes the pin's index, without which CollectPinsText would not find the
            // text for this pin. It starts hidden and is shown below if it has something to show.
            t = CreateDrawingText(sheet, uint16_t(mark | uint16_t(pin)), kTextFlagHidden, tail,
                                  mark == kTextKindPinNumber ? record.number : name);
            if (!t) continue;
            t->owner = TextOwnerSerial(symbol->serial);
            AutoPositionPinText(t, sheet->stringBlock, tail, GetNodeInstanceOrient(sheet, symbol, pin), nullptr,
                                sheet->window);
            changed = true;
        }
        if (!t || !pinData) continue;
        // A text with nothing to show stays hidden.
        const bool filled = mark == kTextKindPinName ? *name != 0 : *record.number != 0;
        // With |= the call is made even when changed is already true; a short-circuiting || would
        // skip the update.
        changed |= UpdateCompSymbolPinText(sheet, t, pinData, show && filled, &area);
    }
    if (collected) DestroyPinTextCollection(&texts);
    // An OK that changed nothing leaves the sheet unmodified and draws nothing again.
    if (!changed) return;
    // Needed only after a change to the attribute texts, because new ones show the placeholder
    // until their macros are expanded.
    if (attributeTexts) RebuildMacroizedText(sheet, symbol, &area);
    const SymbolTextHooks& hooks = GetSymbolTextHooks();
    // Each hook may be unset and is tested before its call.
    if (hooks.buildDrawingSelectRgn) hooks.buildDrawingSelectRgn(sheet);
    if (hooks.setSheetModifiedStatus) hooks.setSheetModifiedStatus(sheet, 33);
    if (sheet->window) VXInvalidateHierarchy(sheet->window);
}

}  // namespace plexa
