// The pin information dialog: one pin's number, name and type, whether its number and name texts
// are shown, and its attributes. It edits a pin element of the symbol editor, or a pin of a
// component symbol placed on a sheet (whose number is shown but not edited, and whose changed pin
// data gives the symbol a component of its own).
#pragma once

#include <cstdint>

#include "foundation/types.h"
#include "foundation/rectmath.h"
#include "model/pindata.h"

namespace plexa {

struct ElementRecord;
struct LinkListHeader;
struct SheetRecord;
struct SymbolEditorRecord;
struct SymbolRecord;
struct TextRecord;
struct VXEventRecord;
struct VXWindowRecordTag;
using VXChunkyBlock = Handle;  // a chunky block (foundation/chunky.h)

constexpr uint16_t kPinInfoTemplate = 1057;
// Items: 3 the number, 4 show it, 5 the name, 6 show it, 7 the type, 8 the attributes' place.
constexpr int16_t kPinInfoNumber = 3, kPinInfoShowNumber = 4, kPinInfoName = 5, kPinInfoShowName = 6,
                  kPinInfoType = 7, kPinInfoAttributes = 8;
constexpr const char* kPinInfoTitleSuffix = " - Pin information";
// The types a bus pin may take: the first four.
constexpr int32_t kBusPinTypeCount = 4;

// A pin's texts: slot 0 its number text, slot 1 its name text (either may be none), then its
// attribute texts in list order. The items are PinTextCollectionItem (model/symboltexts.h), so the
// collection also serves AutoPositionPinText as the texts a new one keeps clear of.
struct PinTextCollection {
    VXChunkyBlock texts = nullptr;
};
// The texts of `owner` (a placed symbol's serial on a sheet, the pin element's address in the
// symbol editor) of the pin `pin` (any pin: -1) in the list; false when memory fails (the
// collection then holds nothing).
bool CollectPinsText(LinkListHeader* texts, int64_t owner, int32_t pin, PinTextCollection* collection);
// Slot 0 for kind 0x4000, slot 1 for 0x8000, the i-th attribute text for 0xC000; none past the end.
TextRecord* GetCollectedPinText(const PinTextCollection& collection, uint16_t kind, int32_t i);
int32_t CountCollectedPinAttributeTexts(const PinTextCollection& collection);
void DestroyPinTextCollection(PinTextCollection* collection);

// Whether a placed pin shows its number and its name.
struct PinTextVisStates {
    bool number = false;
    bool name = false;
};
// The states of the symbol's texts of the pin; each shown attribute text marks its attribute
// visible (bit 0 of its flags) in the pin data, each hidden one unmarks it.
void GetPinTextVisStates(SheetRecord* sheet, const SymbolRecord* symbol, int32_t pin, Handle pinData,
                         PinTextVisStates* states);
// A placed pin's number or name text follows the pin data: a name text that shows another name
// gets the pin's; then the text is shown or hidden (a hidden one loses its selection mark). Changed
// bounds join *area. Whether anything changed.
bool UpdateCompSymbolPinText(SheetRecord* sheet, TextRecord* text, Handle pinData, bool show, Rect* area);
// The attribute texts of a pin follow its pin data's attributes: a text whose attribute is gone is
// removed; unless `keepVisibility`, a missing text of an attribute marked visible is made (the
// placeholder "123", its macro the attribute's name, placed beside the pin against the
// collection), and each text is shown or hidden by its attribute's mark; every text left is named
// after its attribute again and measured. The pin is the symbol's pin `pin` on the sheet (with a
// sheet), else the symbol editor's pin element. The changed bounds join *area; whether anything
// changed. The marks stay: the caller clears them.
bool UpdatePinAttrTextVisibility(SheetRecord* sheet, SymbolRecord* symbol, int32_t pin, SymbolEditorRecord* editor,
                                 ElementRecord* pinElement, Handle pinData, PinTextCollection* collection,
                                 bool keepVisibility, Rect* area);

// The symbol editor's pin; `text` the pin text clicked to open it (or none); a new pin's check
// boxes start from, and are kept as, the editor's defaults for new pins. Whether OK was pressed.
bool EditSymbolEditorPinInfo(SymbolEditorRecord* editor, ElementRecord* pin, TextRecord* text, int32_t newPin);
// A pin of a component symbol placed on the sheet.
void EditCompSymbolPinInfo(SheetRecord* sheet, SymbolRecord* symbol, int32_t pin, TextRecord* text);

int32_t PinInfoDialogHandler(VXWindowRecordTag* window, VXEventRecord* event);

}  // namespace plexa
