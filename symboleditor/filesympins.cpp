// File symbols and the sheet's exports (see filesympins.h).
#include "symboleditor/filesympins.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "files/filesymbols.h"
#include "files/hierarchy.h"
#include "files/project.h"
#include "files/sheetports.h"
#include "files/sheetspec.h"
#include "foundation/bitarray.h"
#include "foundation/da.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "model/elements.h"
#include "model/libitem.h"
#include "model/pindata.h"
#include "model/sheet.h"
#include "model/symboltexts.h"
#include "model/texts.h"
#include "model/waitcursor.h"
#include "model/wires.h"
#include "symboleditor/symarea.h"
#include "symboleditor/symbolview.h"
#include "symboleditor/symeditor.h"
#include "symboleditor/symlists.h"
#include "symboleditor/symopen.h"
#include "symboleditor/symtitle.h"
#include "symboleditor/symmodified.h"
#include "symboleditor/sympins.h"

namespace plexa {

namespace {

// Makes the pins of a file symbol follow the exports of its sheet. An exports table is built from
// the sheet, the exports are put in order, a counting pass finds how many pins each side needs,
// the box is sized from that, and a second pass in the same order places the pins. An update first
// matches existing pins to exports, then deletes the unmatched ones and offers their places to the
// new pins. Both passes must see the same order and the same free slots, or the box and the pin
// positions disagree. The sheet and project functions run the update through symbol editors and
// save the result.
FileSymbolPinHooks gPinHooks;

// Decides between top and bottom for exports whose type bits are neither 0x10, 0x20 nor 0x30:
// "+5V" and "vcc" go to the top edge, "GND" to the bottom.
bool IsTopPinName(const char* name) {
    return name[0] == '+' || strcasecmp(name, "VCC") == 0 || strcasecmp(name, "VDD") == 0 ||
           strcasecmp(name, "AC") == 0;
}

// The result stays in place, 0x00 to 0x30; shifted right by 4 it is the type stored in the pin
// data, so 0x20 becomes 2.
uint16_t TypeBits(const SheetExportEntry& entry) { return uint16_t(entry.portType & 0x30); }

// Never below 1, because box sizes are found by dividing by the grid.
int32_t Grid(const SymbolEditorRecord* editor) { return std::max<int32_t>(1, editor->grid); }

NodeElement* AsNode(ElementRecord* e) { return ElementAs<NodeElement>(e); }

// A null area means that the caller does not collect the changed region.
void Join(Rect* area, const Rect& r) {
    if (area) AddToUpdateRect(area, r);
}

// Storing the pin as the text's owner is what lets PinTexts find it again when the pin is renamed
// or deleted. The text is placed from the body end, point2. A null result leaves the pin standing
// without that text.
TextRecord* AddPinText(SymbolEditorRecord* editor, ElementRecord* pin, uint16_t kind, const char* string, int32_t side) {
    TextRecord* text = CreateSymbolEditorText(editor->texts, editor->styleList, editor->stringBlock, editor->window,
                                              kind, pin->points.point2, string);
    if (!text) return nullptr;
    text->owner = reinterpret_cast<intptr_t>(pin);
    AutoPositionPinText(text, editor->stringBlock, pin->points.point2, side, nullptr, editor->window);
    return text;
}

// The export that a pin or hidden pin follows: by name (ignoring case), else by its port link.
int32_t FindPinExport(SheetExportsTable table, const char* name, const char* link, bool noBussPorts, bool* byName) {
    SheetExportEntry entry{};
    char entryName[kStringSpecBufferSize];
    *byName = false;
    for (int32_t i = 0; GetSheetExportEntry(table, i, &entry, entryName, sizeof entryName); ++i) {
        if (noBussPorts && (entry.kind & kExportBussPort)) continue;
        if (strcasecmp(entryName, name) == 0) {
            *byName = true;
            return i;
        }
    }
    // A pin without a stored link can match by name only.
    if (!*link) return -1;
    char id[kPortLinkIdSize];
    for (int32_t i = 0; GetSheetExportEntry(table, i, &entry, nullptr, 0); ++i) {
        if (noBussPorts && (entry.kind & kExportBussPort)) continue;
        MakePortLinkIdString(id, entry.serial, entry.pinIndex);
        if (std::strcmp(id, link) == 0) return i;
    }
    return -1;
}

// The exports that `skip` leaves (all without it), the ones that are not bidirectional first: the
// order in which their sides are counted and their pins are made.
std::vector<int32_t> PinOrder(SheetExportsTable table, const std::vector<bool>& skip) {
    std::vector<int32_t> order;
    SheetExportEntry entry{};
    // Bidirectional exports go to whichever of left and right has fewer pins, so the fixed ones
    // must be counted first. With types 0x30, 0x10, 0x10, 0x20 the order is 1, 2, 3, 0: left
    // reaches 2 and right 1, and the bidirectional pin then goes right.
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t i = 0; GetSheetExportEntry(table, i, &entry, nullptr, 0); ++i) {
            if (!skip.empty() && skip[size_t(i)]) continue;
            if ((TypeBits(entry) == 0x30) == (pass == 1)) order.push_back(i);
        }
    return order;
}

// A dry run of the placement: it advances the counts and reserves slots as CreateNewPortPin will,
// but makes nothing. An export that finds a free slot adds nothing to the counts, so the box is
// sized only for pins that need a new place.
void CountSides(SheetExportsTable table, const std::vector<int32_t>& order, PinSideCounts* counts,
                DeletedPinSlots* slots) {
    SheetExportEntry entry{};
    for (int32_t i : order) {
        GetSheetExportEntry(table, i, &entry, nullptr, 0);
        CalcNewPortPinOrient(table, entry, counts, slots, nullptr);
    }
}

// The box for the pin counts, at least `minWidth` grid steps wide.
void SetBox(PortPinBox* box, int32_t grid, const PinSideCounts& counts, int32_t minWidth = 0) {
    // The width is widened before the margins are taken from it, so that the top and bottom pins
    // are centred on the final box.
    CalcMinFileSymbolWidthHeight(grid, counts, &box->width, &box->height);
    box->width = std::max(box->width, minWidth);
    box->topMargin = CalcPinCentringMargin(box->width, counts.top);
    box->bottomMargin = CalcPinCentringMargin(box->width, counts.bottom);
}

void Invalidate(SymbolEditorRecord* editor, const Rect* area) {
    InvalSymbolEditorView(editor, area);
}

// Removes pins of the primary view with their texts and their companions.
void DeletePins(SymbolEditorRecord* editor, const std::vector<ElementRecord*>& pins, Rect* changed) {
    // The companion in the alternate view is looked up through the primary pin, so it has to go
    // first. Texts are removed before their pin, as they are found by their owner.
    for (ElementRecord* pin : pins) {
        if (ElementRecord* companion = GetCompanionNode(editor, pin, kSymbolViewPrimary)) {
            // The companion lets go of its pin data and numbers before it is removed, so its
            // removal cannot free handles that the primary pin or a deleted-pin slot still uses.
            AsNode(companion)->pinData = nullptr;
            AsNode(companion)->pinNumbers = nullptr;
            for (TextRecord* text : PinTexts(editor->textLists[kSymbolViewAlternate], companion))
                LLRemoveOrFree(editor->textLists[kSymbolViewAlternate], text, nullptr, true);
            LLRemoveOrFree(editor->elementLists[kSymbolViewAlternate], companion, nullptr, true);
        }
        for (TextRecord* text : PinTexts(editor->textLists[kSymbolViewPrimary], pin)) {
            Join(changed, text->bounds);
            LLRemoveOrFree(editor->textLists[kSymbolViewPrimary], text, nullptr, true);
        }
        Join(changed, pin->bounds);
        LLRemoveOrFree(editor->elementLists[kSymbolViewPrimary], pin, nullptr, true);
    }
}

// Brings one pin in line with its export; whether it changed.
bool UpdatePin(SymbolEditorRecord* editor, ElementRecord* pin, SheetExportsTable table, int32_t index, bool byName,
               const char* pinName, const char* link) {
    SheetExportEntry entry{};
    char name[kStringSpecBufferSize];
    GetSheetExportEntry(table, index, &entry, name, sizeof name);
    NodeElement* node = AsNode(pin);
    bool changed = false;
    // A bus port's pin is drawn with pen width 2, others with 1; the bounds depend on the width
    // and are recalculated after a change.
    const int8_t style = (entry.kind & kExportBussPort) ? 2 : 1;
    if (pin->penWidth != style) {
        pin->penWidth = style;
        CalcElementBounds(pin);
        changed = true;
    }
    if (!node->pinData && !(node->pinData = CreateNewPinData())) return changed;
    const uint8_t type = uint8_t(TypeBits(entry) >> 4);
    if (GetPinDataType(node->pinData, false) != type) {
        SetPinDataType(node->pinData, type, false);
        changed = true;
    }
    char id[kPortLinkIdSize];
    MakePortLinkIdString(id, entry.serial, entry.pinIndex);
    // After a match by link the stored link is already equal, so only a name match can need a new
    // one. This is how a pin follows a port that was replaced by another of the same name.
    if (byName && std::strcmp(id, link) != 0) {
        SetPinDataAttribute(node->pinData, editor->stringBlock, kPortLinkAttribute, id);
        changed = true;
    }
    // This comparison heeds case although the matching did not: a pin "clk" matched to export
    // "CLK" is renamed to "CLK".
    if (std::strcmp(pinName, name) != 0) {
        const NodePinEditor context = SymbolEditorPinContext(editor);
        SetNodesPinName(node->pinData, &context, name);
        ElementRecord* companion = GetCompanionNode(editor, pin, kSymbolViewPrimary);
        // The name is also shown by texts in both views, each owned by that view's own pin; a pin
        // without a companion has only the primary ones.
        for (int32_t view = 0; view < 2; ++view) {
            ElementRecord* owner = view == kSymbolViewPrimary ? pin : companion;
            if (!owner) continue;
            for (TextRecord* text : PinTexts(editor->textLists[view], owner, kTextKindPinName))
                SetupTheText(text, editor->stringBlock, gMinusOnePoint, editor->window, name);
        }
        changed = true;
    }
    return changed;
}

// Brings pin set 0's hidden pins in line; whether anything changed.
bool UpdateHiddenPins(LibraryItem* item, SheetExportsTable table, std::vector<bool>* used) {
    bool changed = false;
    // Runs from the last pin down, so deleting one does not shift the indices still to be visited.
    for (int32_t pin = CountLibSymbolPins(item, 0, kLibHiddenPins) - 1; pin >= 0; --pin) {
        uint32_t id = 0xFFFFFFFF;
        GetLibItemHiddenPinInfo(item, 0, pin, nullptr, &id);
        Handle record = id == 0xFFFFFFFF ? nullptr : GetIndexedPinData(item->pinTable, int32_t(id));
        char name[kPinTextSize] = "", link[kPinTextSize] = "";
        if (record) {
            GetPinDataName(record, item->stringBlock, name);
            GetPinDataAttribute(record, item->stringBlock, kPortLinkAttribute, link);
        }
        bool byName = false;
        // Bus ports are left out, so a hidden pin whose name fits only a bus port is deleted, and
        // that port gets a visible pin later.
        const int32_t index = FindPinExport(table, name, link, true, &byName);
        if (index < 0) {
            DeleteHiddenPinFromLibItem(item, 0, pin);
            changed = true;
            continue;
        }
        (*used)[size_t(index)] = true;
        // The export is marked as used before anything below can fail, so a hidden pin that could
        // not be brought in line still keeps a visible duplicate from being made.
        SheetExportEntry entry{};
        char exportName[kStringSpecBufferSize], exportLink[kPortLinkIdSize];
        GetSheetExportEntry(table, index, &entry, exportName, sizeof exportName);
        MakePortLinkIdString(exportLink, entry.serial, entry.pinIndex);
        const uint8_t type = uint8_t(TypeBits(entry) >> 4);
        const bool differs = !record || GetPinDataType(record, false) != type ||
                             std::strcmp(link, exportLink) != 0 || std::strcmp(name, exportName) != 0;
        if (!differs) continue;
        // The record in the pin table is not edited in place: a copy is changed and added under
        // its own id, and only this hidden pin is pointed to it, so other users of the old id keep
        // their data.
        Handle copy = record ? GetPinDataCopy(item->pinTable, int32_t(id)) : CreateNewPinData();
        if (!copy) continue;
        SetPinDataType(copy, type, false);
        SetPinDataAttribute(copy, item->stringBlock, kPortLinkAttribute, exportLink);
        SetPinDataName(copy, item->stringBlock, exportName);
        const int32_t newId = AddPinDataToTable(item->pinTable, copy);
        // The working copy is released whether or not the table accepted it; with a negative id
        // the pin keeps its old record.
        DestroyPinData(copy);
        if (newId < 0) continue;
        SetLibItemHiddenPinDataId(item, 0, pin, uint32_t(newId));
        changed = true;
    }
    return changed;
}

}  // namespace

// Replaces the whole set of hooks, so a hook left empty in the argument is switched off.
void SetFileSymbolPinHooks(const FileSymbolPinHooks& hooks) { gPinHooks = hooks; }
const FileSymbolPinHooks& GetFileSymbolPinHooks() { return gPinHooks; }

// Returns the side for an export and either reserves a freed slot on it or adds one to that side's
// count, never both. The counts are therefore running positions: after the call, the count of the
// side is the new pin's place along it. Without slots, slotIndex stays -1.
int32_t CalcNewPortPinOrient(SheetExportsTable exports, const SheetExportEntry& entry, PinSideCounts* counts,
                             DeletedPinSlots* slots, int32_t* slotIndex) {
    if (slotIndex) *slotIndex = -1;
    int32_t taken = -1;
    auto take = [&](int32_t side) {
        if (!slots || !ReserveDeletedSlot(slots, side, &taken)) return false;
        if (slotIndex) *slotIndex = taken;
        return true;
    };
    switch (TypeBits(entry)) {
        case 0x30:
            // A slot of either edge keeps its own edge.
            if (take(-1)) return (*slots)[size_t(taken)].side;
            // Ties go left, so three bidirectional exports on empty counts go left, right, left.
            if (counts->left <= counts->right) {
                ++counts->left;
                return kPinSideLeft;
            }
            ++counts->right;
            return kPinSideRight;
        case 0x10:
            if (!take(kPinSideLeft)) ++counts->left;
            return kPinSideLeft;
        case 0x20:
            if (!take(kPinSideRight)) ++counts->right;
            return kPinSideRight;
        default: {
            char name[kStringSpecBufferSize];
            GetSheetExportName(exports, &entry, 0, name, sizeof name);
            if (IsTopPinName(name)) {
                if (!take(kPinSideTop)) ++counts->top;
                return kPinSideTop;
            }
            if (!take(kPinSideBottom)) ++counts->bottom;
            return kPinSideBottom;
        }
    }
}

// Takes the first unreserved slot of the side; a negative side accepts left or right but not top
// or bottom. The slot stays in the list, marked, so indices handed out earlier remain valid.
bool ReserveDeletedSlot(DeletedPinSlots* slots, int32_t side, int32_t* index) {
    if (!slots) return false;
    for (size_t i = 0; i < slots->size(); ++i) {
        DeletedPinSlot& slot = (*slots)[i];
        if (slot.reserved) continue;
        const bool fits = side < 0 ? slot.side == kPinSideRight || slot.side == kPinSideLeft : slot.side == side;
        if (!fits) continue;
        slot.reserved = 1;
        if (index) *index = int32_t(i);
        return true;
    }
    return false;
}

// Sizes are in grid steps. One step more than the fuller side's pin count leaves room before the
// first pin and after the last. With grid 12 and three left pins, height is 4 steps (48 units,
// above the 36 minimum), while the width is raised from 1 to 156 / 12 = 13.
void CalcMinFileSymbolWidthHeight(int32_t grid, const PinSideCounts& counts, int32_t* width, int32_t* height) {
    grid = std::max<int32_t>(1, grid);
    const int32_t minHeight = counts.top || counts.bottom ? 72 : 36;
    int32_t h = std::max(counts.left, counts.right) + 1;
    // Only entered when h is too small, so the rounded-down quotient is never less than the h that
    // the pins need.
    if (h * grid < minHeight) h = minHeight / grid;
    int32_t w = std::max(counts.top, counts.bottom) + 1;
    if (w * grid < 156) w = 156 / grid;
    *width = std::max<int32_t>(1, w);
    *height = std::max<int32_t>(1, h);
}

// The steps to skip before the first pin, whose count is already 1 when it is placed. For width 13
// and three pins, 6 - 1 = 5 gives margin 4, and the pins stand at steps 5, 6 and 7. The inner
// maximum keeps the margin from going negative.
int32_t CalcPinCentringMargin(int32_t width, int32_t count) { return std::max<int32_t>(1, width / 2 - count / 2) - 1; }

// The box must have been sized from a counting pass over the same exports, while counts here start
// again from zero and grow with each call. Returns null, with nothing added to the symbol, if the
// export does not exist or the pin cannot be built.
ElementRecord* CreateNewPortPin(SymbolEditorRecord* editor, SheetExportsTable exports, int32_t exportIndex,
                                const PortPinBox& box, PinSideCounts* counts, DeletedPinSlots* slots,
                                BitArray* numbers, Rect* changed) {
    SheetExportEntry entry{};
    char name[kStringSpecBufferSize];
    if (!GetSheetExportEntry(exports, exportIndex, &entry, name, sizeof name)) return nullptr;
    int32_t slotIndex = -1;
    const int32_t side = CalcNewPortPinOrient(exports, entry, counts, slots, &slotIndex);
    const int32_t g = Grid(editor);
    Point body{0, 0}, connection{0, 0};
    Handle pinNumbers = nullptr;
    if (slotIndex >= 0) {
        DeletedPinSlot& slot = (*slots)[size_t(slotIndex)];
        connection = slot.points[0];
        body = slot.points[1];
        pinNumbers = slot.pinNumbers;
        // The numbers handle now belongs to this function and then to the pin; clearing it keeps
        // the caller's final cleanup from freeing it a second time.
        slot.pinNumbers = nullptr;
    } else {
        const Point a = box.anchor;
        switch (side) {
            // The counts were already raised for this pin, so they start at 1. With the anchor at
            // v 100 and grid 12, the second pin on the right lies at v 124.
            case kPinSideRight: body = Point{int16_t(a.v + counts->right * g), int16_t(a.h + box.width * g)}; break;
            case kPinSideLeft: body = Point{int16_t(a.v + counts->left * g), a.h}; break;
            case kPinSideTop: body = Point{a.v, int16_t(a.h + (box.topMargin + counts->top) * g)}; break;
            default: body = Point{int16_t(a.v + box.height * g), int16_t(a.h + (box.bottomMargin + counts->bottom) * g)}; break;
        }
        // A new pin is one grid step long, pointing away from the box; a pin in a freed slot keeps
        // the old length and both old ends.
        connection = body;
        if (side == kPinSideRight) connection.h = int16_t(body.h + g);
        else if (side == kPinSideLeft) connection.h = int16_t(body.h - g);
        else if (side == kPinSideTop) connection.v = int16_t(body.v - g);
        else connection.v = int16_t(body.v + g);
    }
    const int16_t style = (entry.kind & kExportBussPort) ? 2 : 1;
    ElementRecord* pin = BuildNodeElement(connection, body, style, 0, false, uint16_t(editor->linkedPinCount), false, 0,
                                          false, 0);
    Handle pinData = pin ? CreateNewPinData() : nullptr;
    if (!pinData) {
        if (pin) DestroyElement(pin, nullptr);
        if (pinNumbers) MemFree(pinNumbers);
        return nullptr;
    }
    // Raised only once the pin and its data exist, so a failed attempt uses up no pin index.
    ++editor->linkedPinCount;
    NodeElement* node = AsNode(pin);
    node->pinData = pinData;
    SetPinDataName(pinData, editor->stringBlock, name);
    SetPinDataType(pinData, uint8_t(TypeBits(entry) >> 4), false);
    char id[kPortLinkIdSize];
    MakePortLinkIdString(id, entry.serial, entry.pinIndex);
    SetPinDataAttribute(pinData, editor->stringBlock, kPortLinkAttribute, id);
    const NodePinEditor context = SymbolEditorPinContext(editor);
    char number[kPinTextSize] = "";
    // A pin that takes over a freed slot also takes over its old pin number; only a pin in a new
    // place gets a fresh one.
    if (pinNumbers) {
        node->pinNumbers = pinNumbers;
        GetNodesPinNumber(&context, pinNumbers, 0, -1, number);
    } else {
        // The numbers array is kept by the caller between calls, so a run of new pins shares one
        // record of the numbers in use.
        std::snprintf(number, sizeof number, "%d", GetUniquePinNumber(editor, numbers, editor->pinSet, nullptr, true));
        SetNodesPinNumber(&context, &node->pinNumbers, 0, -1, number);
    }
    LLPush(editor->elements, pin);
    Join(changed, pin->bounds);
    if (TextRecord* text = AddPinText(editor, pin, kTextKindPinName, name, side)) Join(changed, text->bounds);
    if (TextRecord* text = AddPinText(editor, pin, kTextKindPinNumber, number, side)) Join(changed, text->bounds);
    return pin;
}

void BuildStandardFileSymbolFromSheet(SymbolEditorRecord* editor) {
    SheetExportsTable table = editor && editor->sheet ? BuildSheetExportsTable(editor->sheet) : nullptr;
    if (!table) return;
    const std::vector<int32_t> order = PinOrder(table, {});
    // A sheet without exports leaves the editor untouched and unmodified.
    if (order.empty()) {
        DestroySheetExportsTable(table);
        return;
    }
    const int32_t g = Grid(editor);
    PinSideCounts counts;
    CountSides(table, order, &counts, nullptr);
    PortPinBox box;
    SetBox(&box, g, counts);
    box.anchor = Point{kStandardBoxOrigin, kStandardBoxOrigin};
    SnapPointToGrid(&box.anchor, g);
    const Point corner{int16_t(box.anchor.v + box.height * g), int16_t(box.anchor.h + box.width * g)};
    Rect changed{};
    if (ElementRecord* rect = BuildCommonElement(kElementRect, box.anchor, corner, 1, 0, 0, false, false, 0, false, 0, false)) {
        LLAppend(editor->elements, rect);
        Join(&changed, rect->bounds);
        // The counting pass left the totals here; the placing pass needs running positions that
        // start from zero.
        counts = PinSideCounts{};
        BitArray numbers = nullptr;
        for (int32_t index : order)
            if (!CreateNewPortPin(editor, table, index, box, &counts, nullptr, &numbers, &changed)) break;
        if (numbers) DisposeBitArray(numbers);
    }
    DestroySheetExportsTable(table);
    SetEditModified(editor, true);
    Invalidate(editor, &changed);
}

// Returns whether anything was changed. Pins that still match keep their position, so the user's
// drawing is preserved. The work is done in the primary view, and an editor that was showing the
// alternate one is switched back before the redraw.
bool UpdateFileSymbolPinsFromSheet(SymbolEditorRecord* editor) {
    SheetExportsTable table = editor && editor->sheet ? BuildSheetExportsTable(editor->sheet) : nullptr;
    if (!table) return false;
    const int16_t view = editor->viewContext;
    if (view == kSymbolViewAlternate) SetSymbolViewContext(editor, kSymbolViewPrimary);
    // Edits pending in a pin list are stored first, so that the matching sees the current names.
    if (editor->currentTab == kSymEditTabPins || editor->currentTab == kSymEditTabHiddenPins)
        (void)FlushSymbolEditorList(editor, false);
    // One flag for each export in the table, set by visible and hidden pins alike; whatever is
    // still unset at the end gets a new pin.
    std::vector<bool> used(size_t(DACount(table)), false);
    DeletedPinSlots slots;
    // The pins to go are kept here, not in the editor's selection, which is the user's.
    std::vector<ElementRecord*> doomed;
    bool changed = false;
    Rect area{};
    const NodePinEditor context = SymbolEditorPinContext(editor);
    // 2: every pin finds its export, or gives its place up.
    for (ElementRecord* pin : ViewPins(editor->elements)) {
        NodeElement* node = AsNode(pin);
        char name[kPinTextSize] = "", link[kPinTextSize] = "";
        GetNodesPinName(node->pinData, &context, name);
        if (node->pinData) GetPinDataAttribute(node->pinData, editor->stringBlock, kPortLinkAttribute, link);
        bool byName = false;
        const int32_t index = FindPinExport(table, name, link, false, &byName);
        if (index >= 0) {
            used[size_t(index)] = true;
            if (UpdatePin(editor, pin, table, index, byName, name, link)) {
                changed = true;
                Join(&area, pin->bounds);
            }
            continue;
        }
        // Deletion waits until the walk over the pins is over.
        doomed.push_back(pin);
        // The slot records the connection end, the body end and the side, and takes over the
        // numbers handle. Clearing it in the node keeps the later deletion of the pin from freeing
        // it.
        slots.push_back(DeletedPinSlot{{pin->points.point1, pin->points.point2}, node->pinNumbers,
                                       uint16_t(Node_Orient(pin)), 0});
        node->pinNumbers = nullptr;
        changed = true;
    }
    // 3: the hidden pins of pin set 0.
    if (UpdateHiddenPins(editor->item, table, &used)) changed = true;
    // 4
    DeletePins(editor, doomed, &area);
    // 5: a pin for every export that has none, in the freed places first.
    std::vector<bool> skip = used;
    const std::vector<int32_t> order = PinOrder(table, skip);
    if (!order.empty()) {
        const int32_t g = Grid(editor);
        PinSideCounts counts;
        // With one freed left slot and two new exports of type 0x10, the first takes the slot and
        // only the second is counted, so left is 1.
        CountSides(table, order, &counts, &slots);
        Rect bounds;
        CalcSymbolViewBounds(editor, &bounds);
        if (VXEmptyRect(&bounds)) bounds = Rect{kStandardBoxOrigin, kStandardBoxOrigin, kStandardBoxOrigin, kStandardBoxOrigin};
        // The new pins' box spans the symbol drawn so far.
        PortPinBox box;
        // The drawn width is rounded up to whole steps: 100 units at grid 12 give 9.
        SetBox(&box, g, counts, (bounds.right - bounds.left + g - 1) / g);
        // Pins that find no slot are laid out around a box three steps below the drawing, clear of
        // it; no rectangle is drawn for that box.
        box.anchor = Point{int16_t(bounds.bottom + 3 * g), bounds.left};
        SnapPointToGrid(&box.anchor, g);
        // The counting pass reserved these slots; they are released so that the creating pass can
        // claim the same ones in the same order.
        for (DeletedPinSlot& slot : slots) slot.reserved = 0;
        counts = PinSideCounts{};
        BitArray numbers = nullptr;
        for (int32_t index : order)
            if (CreateNewPortPin(editor, table, index, box, &counts, &slots, &numbers, &area)) changed = true;
        if (numbers) DisposeBitArray(numbers);
        // The new pins were added to the primary view only, so an alternate symbol has to be
        // brought in line before the view is switched back.
        if (HasAltSymbol(editor->elementLists)) SynchAltSymbolNodes(editor, kSymbolViewPrimary);
    }
    // 6
    for (DeletedPinSlot& slot : slots)
        if (slot.pinNumbers) MemFree(slot.pinNumbers);
    DestroySheetExportsTable(table);
    if (view == kSymbolViewAlternate) SetSymbolViewContext(editor, kSymbolViewAlternate);
    if (changed) {
        SetEditModified(editor, true);
        // The pin lists show data held by the library item, so the changed nodes are stored there
        // before the lists are redrawn.
        if (editor->currentTab != kSymEditTabDrawing) {
            FlushNodeDataToLibItem(editor);
            RedrawSymbolEditorPinLists(editor);
        }
        Invalidate(editor, &area);
    }
    return changed;
}

// Runs the pin update on each file symbol of the sheet that has an item and for which an editor is
// obtained. With closeUnchanged, an editor is closed again only if opening it gave kNoErr and the
// save succeeded.
void SynchronizeSheetsFileSymbols(SheetRecord* sheet, bool closeUnchanged) {
    if (!sheet) return;
    for (int32_t index = 0; index < CountFileSymbols(sheet); ++index) {
        ModelWaitCursor();
        FileSymbolEntry* entry = GetIndexedFileSymbol(sheet, index);
        if (!entry || !entry->item) continue;
        SymbolEditorRecord* editor = nullptr;
        const OSStatus status = OpenSheetFileSymbolEditor(sheet, nullptr, index, false, &editor);
        if (!editor) continue;
        const bool listDrawing = editor->currentTab != kSymEditTabDrawing;
        // List drawing is off during the update and save, and is turned back on before the editor
        // may be closed, while the record still exists.
        if (listDrawing) SetSymbolEditorListDrawing(editor, false);
        (void)FlushSymbolEditor(editor, false);  // the save below flushes again and reports
        UpdateFileSymbolPinsFromSheet(editor);
        const bool saved = SaveSheetSymbolEditor(editor, false);
        if (listDrawing) SetSymbolEditorListDrawing(editor, true);
        // An editor whose store failed (reported) stays open with its edits.
        if (status == status::kNoErr && closeUnchanged && saved) CloseSheetSymbolEditor(editor, false);
    }
}

void SynchronizeProjectFileSymbols(ProjectRecord* project) {
    if (!project) return;
    for (auto* spec = static_cast<SheetSpec*>(LLFirst(project->sheetSpecs)); spec; spec = spec->next) {
        // A sheet without nodes has no file symbol to update, so it is passed over without being
        // looked up.
        if (!spec->nodeCount) continue;
        if (SheetRecord* sheet = GetOpenSheetFromSheetSpec(project, spec)) SynchronizeSheetsFileSymbols(sheet, true);
    }
    // Called once, after all the sheets, so that it sees every symbol already updated.
    if (gPinHooks.updateSheetsWithDirtyChildSymbols) gPinHooks.updateSheetsWithDirtyChildSymbols(project);
}

// size includes the terminating zero, and longer names are cut. An open editor window takes
// precedence over the stored item, so names not yet saved are shown; if that editor has no
// non-empty name the result is the unnamed text, even when the stored item has one.
void GetFileSymbolName(const FileSymbolEntry* entry, char* name, int32_t size) {
    if (!name || size < 1) return;
    *name = 0;
    if (!entry) return;
    const SymbolEditorRecord* editor = entry->editor;
    if (editor && editor->window) {
        bool named = false;
        for (int32_t i = 0; i < CountLibraryItemNames(editor->item) && !named; ++i)
            named = *GetLibraryItemNamePtr(editor->item, i) != 0;
        if (named) {
            char title[kLibItemTextSize + 200];
            GetSymbolEditorTitle(editor, title, sizeof title);
            // Only what follows the first " : " is kept, so "Main : Adder" gives "Adder"; a title
            // without it is used whole.
            const char* after = std::strstr(title, " : ");
            std::snprintf(name, size_t(size), "%s", after ? after + 3 : title);
            return;
        }
    } else if (entry->item && GetFlattenedLibraryItemName(entry->item, 0, name, size) && *name) {
        return;
    }
    std::snprintf(name, size_t(size), "%s", kUnnamedFileSymbol);
}

void UpdateFileSymbolEditorTitles(SheetRecord* sheet) {
    const int32_t count = CountFileSymbols(sheet);
    for (int32_t i = 0; i < count; ++i)
        if (FileSymbolEntry* entry = GetIndexedFileSymbol(sheet, i))
            if (entry->editor) UpdateSymbolEditorTitle(entry->editor);
}

// Sets just these two entries and leaves the others in the caller's hooks as they were.
void AddFileSymbolEditorHooks(SymbolEditorHooks& hooks) {
    hooks.buildStandardFileSymbol = BuildStandardFileSymbolFromSheet;
    hooks.updateFileSymbolPins = UpdateFileSymbolPinsFromSheet;
}

}  // namespace plexa
