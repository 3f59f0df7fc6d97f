// Placing and replacing symbols on a sheet.
#include "files/symbolplace.h"

#include <cstring>
#include <vector>

#include "files/instances.h"
#include "files/sheetstore.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/stringblock.h"
#include "foundation/strings.h"
#include "model/annotation.h"
#include "model/attributes.h"
#include "model/busses.h"
#include "model/components.h"
#include "model/fieldexpand.h"
#include "model/libitem.h"
#include "model/modelhooks.h"
#include "model/pindata.h"
#include "model/sheet.h"
#include "model/signals.h"
#include "model/signalindex.h"
#include "model/symboldata.h"
#include "model/symbols.h"
#include "model/textframes.h"
#include "model/textmacros.h"
#include "model/texts.h"
#include "model/wires.h"

namespace plexa {

namespace {

// Hooks may be missing: port flags then decide on annotation, the hierarchy is not updated, no
// extra text items are made, and ReplaceSymbol needs an explicit selection.
SymbolPlaceHooks gHooks;

constexpr const char* kAttrLibrarySubSheet = "~~~SUB";
constexpr const char* kAttrPortLinkId = "~PID";

bool CanAutoAnnotate(SheetRecord* sheet, SymbolRecord* symbol) {
    if (gHooks.canAutoAnnotate) return gHooks.canAutoAnnotate(sheet, symbol);
    return !(symbol->flags & kSymbolFlagPort);
}

void UpdateHierarchy(ProjectRecord* project) {
    if (gHooks.updateProjectHierarchy) gHooks.updateProjectHierarchy(project, kHierarchySymbolsChanged);
}

bool Same(const char* a, const char* b) { return StrCINCmp(a, b, 0xFFFF) == 0; }

// The owner field holds a coded serial, hence TextOwnerSerial. The kind test relies on the numeric
// order of the kinds: those below kTextKindCompDesignator do not count as symbol texts.
bool OwnedBy(const TextRecord* text, const SymbolRecord* symbol) {
    return text->owner == TextOwnerSerial(symbol->serial) && (text->kind >= kTextKindCompDesignator);
}

// The attribute name an attribute text shows ({Name} or {@Name}), empty when none.
void TextAttributeName(SheetRecord* sheet, const TextRecord* text, char* name) {
    // `name` must hold kTextStringSize bytes.
    char source[kTextStringSize];
    GetTextRecordMacroString(text, sheet->stringBlock, source, sizeof source);
    bool at = false;
    if (!ParseAttrTextName(source, int32_t(std::strlen(source)), name, kTextStringSize, &at)) name[0] = 0;
}

// The pin's name on the symbol (its number, or with byPinData its pin data's name) and its
// "~PID" value.
void SymbolPinNames(SheetRecord* sheet, SymbolRecord* symbol, int32_t node, bool byPinData, char* name,
                    char* linkId) {
    // Both results are emptied first, so a symbol without a component, or a pin without pin data,
    // gives empty strings instead of old buffer contents.
    name[0] = 0;
    if (linkId) linkId[0] = 0;
    ComponentRecord* component = symbol->component;
    if (!component) return;
    char number[kCompTextSize];
    uint32_t pinDataId = kCompNoPinData;
    // The number depends on the symbol's pin set and slot as well as on the node, so it has to be
    // asked for this very symbol.
    GetCompPinInfo(component, sheet->stringBlock, GetSymbolsPinSet(symbol),
                   uint16_t(GetSymbolSlotIndex(sheet, symbol)), node, number, &pinDataId);
    // Without pin data the name stays empty here; it does not fall back to the pin number.
    if (byPinData) {
        if (pinDataId != kCompNoPinData)
            GetIndexedPinDataName(sheet->pinDataTable, int32_t(pinDataId), sheet->stringBlock, name);
    } else {
        std::strcpy(name, number);
    }
    if (linkId && pinDataId != kCompNoPinData)
        if (Handle record = GetIndexedPinData(sheet->pinDataTable, int32_t(pinDataId)))
            if (GetPinDataAttribute(record, sheet->stringBlock, kAttrPortLinkId, linkId) < 0) linkId[0] = 0;
}

// Signals and busses are separate lists, so a pin is free only when neither holds it.
bool PinIsFree(SheetRecord* sheet, SymbolRecord* symbol, int32_t node) {
    return !GetConnectedSignal(sheet->signalList, symbol, uint16_t(node), nullptr, nullptr) &&
           !GetConnectedBuss(sheet->bussList, symbol, uint16_t(node), nullptr, nullptr);
}

// The free pin of the new symbol of the width that the old pin's name (first) or link id
// (second) names; -1 when none.
int32_t FindNewPin(SheetRecord* sheet, SymbolRecord* symbol, int32_t width, const char* name,
                   const char* linkId, bool byPinData) {
    // A name match returns at once, while the first link match is only remembered. If new pin 0
    // has the old link id and new pin 1 the old name, the result is 1; without the name match it
    // is 0.
    const int32_t count = CountSymbolNodes(sheet, symbol);
    int32_t byLink = -1;
    for (int32_t node = 0; node < count; ++node) {
        // ReplaceSymbol moves connections one by one, so a pin that received one is no longer
        // free. Two old pins of the same name therefore go to different new pins.
        if (GetNodeInstanceWidth(sheet, symbol, node) != width || !PinIsFree(sheet, symbol, node)) continue;
        char newName[kCompTextSize], newLink[kAttributeTextSize];
        SymbolPinNames(sheet, symbol, node, byPinData, newName, linkId ? newLink : nullptr);
        if (newName[0] && Same(newName, name)) return node;
        if (byLink < 0 && linkId && linkId[0] && Same(newLink, linkId)) byLink = node;
    }
    return byLink;
}

// Moves the wire's first end onto the new pin.
void MoveWireEnd(WireHandle wire, Point to, Rect* changed) {
    // The bounds are added before and after the move, so that both the old and the new course of
    // the wire are redrawn.
    AddToUpdateRect(changed, (*wire)->bounds);
    // Corner 0 must be the end at the pin; ReplaceSymbol reverses the wire beforehand where
    // needed.
    SetWireCorner(wire, 0, to);
    RemoveExtraWireCorners(wire, changed);
    CalcWireBounds(wire);
    AddToUpdateRect(changed, (*wire)->bounds);
}

// Carries the old component's hidden-pin signal names over to a copy of the new component.
void CarryHiddenPinSignals(SheetRecord* sheet, SymbolRecord* oldSymbol, SymbolRecord* newSymbol) {
    ComponentRecord* oldComp = oldSymbol->component;
    ComponentRecord* newComp = newSymbol->component;
    if (!oldComp || !newComp || oldComp == newComp || !DoSymbolsHaveSimilarComps(sheet, oldSymbol, newSymbol))
        return;
    // The changes go into a copy, since other symbols may point at the same component.
    ComponentRecord* copy = DuplicateComponent(newComp);
    if (!copy) return;
    bool changed = false;
    for (int32_t set = 0; set < copy->pinSetCount; ++set) {
        const int32_t count = CountCompSymbolPins(copy, set, kCompHiddenPins);
        for (int32_t pin = 0; pin < count; ++pin) {
            uint32_t newId = kCompNoPinData;
            GetCompHiddenPinInfo(copy, sheet->stringBlock, set, pin, nullptr, &newId);
            if (newId == kCompNoPinData) continue;
            char name[kCompTextSize];
            GetIndexedPinDataName(sheet->pinDataTable, int32_t(newId), sheet->stringBlock, name);
            // Pins are paired by the name of their pin data. When the old component has fewer pin
            // sets, its set 0 is searched: set 2 against an old component with two sets looks in
            // set 0.
            const int32_t oldPin = FindCompHiddenPin(oldComp, sheet->stringBlock, set < oldComp->pinSetCount ? set : 0,
                                                     true, sheet->pinDataTable, name);
            if (oldPin < 0) continue;
            uint32_t oldId = kCompNoPinData;
            GetCompHiddenPinInfo(oldComp, sheet->stringBlock, set < oldComp->pinSetCount ? set : 0, oldPin, nullptr,
                                 &oldId);
            Handle oldRecord = oldId == kCompNoPinData ? nullptr : GetIndexedPinData(sheet->pinDataTable, int32_t(oldId));
            // The table's record is not altered; a changed copy is added to the table and the pin
            // is given the new id.
            Handle record = GetPinDataCopy(sheet->pinDataTable, int32_t(newId));
            if (!oldRecord || !record) {
                // Only the copy is destroyed, as the old record belongs to the pin data table.
                if (record) DestroyPinData(record);
                continue;
            }
            char signal[kCompTextSize];
            GetHiddenPinSignalName(oldRecord, sheet->stringBlock, false, signal);
            SetHiddenPinSignalName(record, sheet->stringBlock, signal);
            const int32_t id = AddPinDataToTable(sheet->pinDataTable, record);
            // The copy is no longer needed whether or not it was added; with a negative id the pin
            // keeps its former pin data.
            DestroyPinData(record);
            if (id < 0) continue;
            SetCompSymbolPinDataId(copy, set, kCompHiddenPins, pin, uint32_t(id));
            changed = true;
        }
    }
    // No signal name was carried over, so the symbol keeps the component it has.
    if (!changed) {
        FreeComponent(copy);
        return;
    }
    // The pin data ids have changed, so a hash taken before no longer fits. It must be cleared
    // before the component is installed.
    copy->hash = 0;
    // The symbol takes the component that the call returns, which need not be assumed to be
    // `copy`.
    newSymbol->component = InstallCompInSheet(sheet, copy);
}

}  // namespace

void SetSymbolPlaceHooks(const SymbolPlaceHooks& hooks) { gHooks = hooks; }
const SymbolPlaceHooks& GetSymbolPlaceHooks() { return gHooks; }

// ---- Texts ----

LinkListHeader* DeleteSymbolsText(SheetRecord* sheet, SymbolRecord* symbol, uint32_t keepMask, Rect* changed) {
    // Takes the symbol's frames and texts off the sheet. Frames are always freed; texts whose kind
    // is in keepMask are returned in a list that the caller then owns. Null means that nothing was
    // kept.
    if (!sheet || !symbol) return nullptr;
    for (auto frame = static_cast<TextFrameHandle>(LLFirst(sheet->textFrameList)); frame;) {
        auto next = static_cast<TextFrameHandle>(LLGetNext(sheet->textFrameList, frame));
        // A frame stores the plain serial, while a text stores the coded one that OwnedBy
        // compares.
        if ((*frame)->owner == symbol->serial) {
            if (changed) AddToUpdateRect(changed, (*frame)->bounds);
            LLRemoveOrFree(sheet->textFrameList, frame, nullptr, true);
        }
        frame = next;
    }
    LinkListHeader* kept = nullptr;
    for (auto* text = static_cast<TextRecord*>(LLFirst(sheet->textList)); text;) {
        auto* next = static_cast<TextRecord*>(LLGetNext(sheet->textList, text));
        if (OwnedBy(text, symbol)) {
            // A kind that none of the tests below knows keeps bit 0, so no mask can save it.
            uint32_t bit = 0;
            if (text->kind == kTextKindCompDesignator || text->kind == kTextKindDesignator) bit = kKeepDesignatorText;
            else if (text->kind == kTextKindSymbolName) bit = kKeepNameText;
            else if (text->kind == kTextKindSymbolAttribute) bit = kKeepAttributeText;
            else if (text->kind >= kTextKindPinAttribute) bit = kKeepPinAttributeText;
            // Must come before the removal, which may free the text.
            if (changed) AddToUpdateRect(changed, text->bounds);
            // The list is created for the first text that is kept. If that fails, the text is
            // freed like the others.
            const bool keep = (keepMask & bit) && (kept || (kept = CreateTextList()));
            LLRemoveOrFree(sheet->textList, text, nullptr, !keep);
            if (keep) LLAppend(kept, text);
        }
        text = next;
    }
    return kept;
}

// Designators and the symbol name are matched by kind alone; attribute texts also need the same
// attribute name. Texts of other kinds have no counterpart.
TextRecord* GetMatchingNewText(SheetRecord* sheet, SymbolRecord* symbol, const TextRecord* oldText) {
    if (!sheet || !symbol || !oldText) return nullptr;
    const uint16_t kind = oldText->kind;
    const bool byKind = kind == kTextKindCompDesignator || kind == kTextKindSymbolName || kind == kTextKindDesignator;
    const bool byName = kind == kTextKindSymbolAttribute || kind >= kTextKindPinAttribute;
    if (!byKind && !byName) return nullptr;
    char oldName[kTextStringSize] = "";
    if (byName) TextAttributeName(sheet, oldText, oldName);
    for (auto* text = static_cast<TextRecord*>(LLFirst(sheet->textList)); text;
         text = static_cast<TextRecord*>(LLGetNext(sheet->textList, text))) {
        if (text == oldText || !OwnedBy(text, symbol)) continue;
        if (byKind) {
            if (text->kind == kind) return text;
            continue;
        }
        // Pin attribute kinds are compared by their top two bits alone: 0x4001 and 0x4005 agree,
        // 0x4001 and 0x8001 do not.
        if (kind == kTextKindSymbolAttribute ? text->kind != kind
                                             : (text->kind & 0xC000) != (kind & 0xC000))
            continue;
        char name[kTextStringSize];
        TextAttributeName(sheet, text, name);
        // An attribute text without a readable name matches nothing, not even another one without
        // a name.
        if (oldName[0] && Same(name, oldName)) return text;
    }
    return nullptr;
}

void InstallSymbolsText(SheetRecord* sheet, SymbolRecord* symbol, int32_t section, uint8_t placement,
                        Rect* changed) {
    if (!sheet || !symbol) return;
    // The texts come from the symbol's definition on the sheet, so the symbol must have its map id
    // before this call.
    SymbolMapEntry* entry = GetSymbolMapEntryPtr(sheet->symbolMap, GetSymbolMapId(symbol));
    if (!entry || !entry->definition) return;
    LinkListHeader* texts = CreateTextList();
    LinkListHeader* frames = CreateTextFrameList();
    // Everything is built in two lists of its own first, so a failure leaves the sheet unchanged.
    if (!texts || !frames ||
        SymbolDataToElements(entry->definition, entry->size, nullptr, symbol->position, nullptr, texts, frames,
                             sheet->styleList, sheet->stringBlock, sheet) != 0) {
        if (texts) DestroyTextList(texts);
        if (frames) DestroyTextFrameList(frames);
        return;
    }
    const int32_t transform = int32_t(symbol->flags & kSymbolFlagTransform);
    TextRecord *name = nullptr, *designator = nullptr;
    std::vector<TextRecord*> installed;
    // The loop ends when the list is empty, so every turn has to take the first text out.
    while (auto* text = static_cast<TextRecord*>(LLFirst(texts))) {
        const bool isName = text->kind == kTextKindSymbolName;
        const bool isDesignator = text->kind == kTextKindCompDesignator || text->kind == kTextKindDesignator;
        // One name and one designator are installed. Both designator kinds count as the same here,
        // so the second of either kind is freed.
        const bool further = (isName && name) || (isDesignator && designator);
        LLRemoveOrFree(texts, text, nullptr, further);  // a further one is freed
        if (further) continue;
        if (isName) name = text;
        if (isDesignator) designator = text;
        // The texts are turned around the symbol's position before their bounds are calculated,
        // since the bounds follow from the final place.
        if (transform) TransformTextElement(text, nullptr, sheet->stringBlock, symbol->position, transform);
        // From here on DeleteSymbolsText and GetMatchingNewText recognize the text as the
        // symbol's.
        text->owner = TextOwnerSerial(symbol->serial);
        CalcTextBounds(nullptr, text, sheet->stringBlock);
        LLAppend(sheet->textList, text);
        installed.push_back(text);
        if (changed) AddToUpdateRect(changed, text->bounds);
    }
    while (auto frame = static_cast<TextFrameHandle>(LLFirst(frames))) {
        LLRemoveOrFree(frames, frame, nullptr, false);
        if (transform) TransformTextFrame(frame, nullptr, symbol->position, transform);
        (*frame)->owner = symbol->serial;
        LLAppend(sheet->textFrameList, frame);
        if (changed) AddToUpdateRect(changed, (*frame)->bounds);
    }
    // All items have moved to the sheet by now, so this frees just the empty lists.
    DestroyTextList(texts);
    DestroyTextFrameList(frames);
    // `name` or `designator` is null when the definition had no such text, which tells the hook
    // what is there already.
    if (gHooks.createSymbolTextItems) gHooks.createSymbolTextItems(sheet, symbol, placement, name, designator, changed);
    // Both -1 and 0xFFFF mean that the symbol has no section, and then no pin texts are set.
    if (section >= 0 && section != 0xFFFF) SetSymbolInstancePinText(sheet, symbol, section);
    // A definition keeps a field reference as its source ("{Value}"), marked as a macro or not
    // (the symbol editor saves it unmarked): each new text is expanded in the sheet's context,
    // so that the placed symbol shows its own values.
    if (!installed.empty()) {
        // One chain serves all the texts. It holds for those taken from the definition; texts that
        // the hook added are not in `installed`.
        DataContextChain* chain = BuildSheetContextChain(sheet, nullptr);
        for (TextRecord* text : installed)
            if (!(text->flags & kTextFlagMacro) && ExpandTextRecordMacros(sheet, text, chain, false))
                CalcTextBounds(sheet->window, text, sheet->stringBlock);
        DestroyDataCtxChain(chain);
    }
    // Comes last, when all the new texts are in the sheet's list.
    RebuildMacroizedText(sheet, symbol, changed);
}

namespace {

// Lets every kept old text stand in for its counterpart among the new texts of the symbol.
void RestoreKeptTexts(SheetRecord* sheet, SymbolRecord* symbol, LinkListHeader* kept, Rect* changed) {
    // Takes over the kept list and destroys it at the end, so the caller must not use it
    // afterwards.
    if (!kept) return;
    const int32_t pins = CountSymbolNodes(sheet, symbol);
    while (auto* old = static_cast<TextRecord*>(LLFirst(kept))) {
        // The old text may come from another symbol, as in ReplaceSymbol, so it is given the new
        // owner.
        old->owner = TextOwnerSerial(symbol->serial);
        TextRecord* match = GetMatchingNewText(sheet, symbol, old);
        // A text of a pin the new symbol lacks goes.
        const bool lost = !match && (old->kind & 0xC000) && (old->kind & kTextKindNodeMask) >= pins;
        // For example, a text of node 9 is freed when the new symbol has 8 pins; one of node 7
        // stays even without a counterpart.
        LLRemoveOrFree(kept, old, nullptr, lost);
        if (lost) continue;
        if (match) {
            // The old text keeps its own look but shows the new content. The macro flag has to
            // follow the text, as it tells how that content is to be read.
            old->text = match->text;
            old->macroText = match->macroText;
            old->flags = uint16_t((old->flags & ~kTextFlagMacro) | (match->flags & kTextFlagMacro));
            // A component designator stays where it was; any other text moves to the place its
            // counterpart has in the new symbol.
            if (old->kind != kTextKindCompDesignator) SetTextElementPosition(old, GetTextElementPosition(match));
            // Read before the counterpart is freed on the next line.
            if (changed) AddToUpdateRect(changed, match->bounds);
            LLRemoveOrFree(sheet->textList, match, nullptr, true);
            CalcTextBounds(nullptr, old, sheet->stringBlock);
        }
        LLAppend(sheet->textList, old);
        if (changed) AddToUpdateRect(changed, old->bounds);
    }
    DestroyTextList(kept);
}

}  // namespace

// The order matters: the old texts leave the sheet first, so that the definition's texts are the
// only ones that RestoreKeptTexts can match them with.
void ReplaceSymbolsText(SheetRecord* sheet, SymbolRecord* symbol, Rect* changed) {
    if (!sheet || !symbol) return;
    LinkListHeader* kept = DeleteSymbolsText(sheet, symbol, kKeepAllTexts, changed);
    InstallSymbolsText(sheet, symbol, GetSymbolSlotIndex(sheet, symbol), 0, changed);
    RestoreKeptTexts(sheet, symbol, kept, changed);
    // InstallSymbolsText has rebuilt the texts already, but the restored ones joined the sheet
    // after that.
    RebuildMacroizedText(sheet, symbol, changed);
}

// ---- Placing ----

SymbolRecord* PlaceLibSymbolInstance(SheetRecord* sheet, Point position, uint32_t extraFlags,
                                     LibraryItem* item, int32_t nameIndex, int32_t packageIndex,
                                     int32_t symbolIndex, bool useAlternate, const char* sourceName,
                                     int32_t timeStamp, SymbolRecord* replaced, uint32_t options) {
    // Brings the library item's definition into the sheet, creates the symbol and then gives it
    // attributes, a designator and texts. With `replaced`, designator and attributes come from
    // that symbol, which stays on the sheet. Null is returned only before the symbol is created.
    if (!sheet || !item || symbolIndex < 0 || symbolIndex >= item->head.symbolCount) return nullptr;
    StringBlock block = sheet->stringBlock;
    // A component item without sections is placed as a plain symbol that carries its own name and
    // prefix.
    const bool asComponent = GetLibraryItemKind(item) == kLibItemComponent && LLFirst(item->sections);
    ComponentRecord* component = nullptr;
    // The first id is the main form and the second the alternate; -1 means that there is none.
    int32_t ids[2] = {-1, -1};
    int32_t section = 0xFFFF;
    if (!asComponent) {
        if (AddLibItemSymbolsToSheet(sheet, item, nullptr, symbolIndex, ids) != 0) return nullptr;
    } else {
        if (!(component = AddLibComponentToSheet(item, sheet))) return nullptr;
        GetCompSymbolMapIds(component, symbolIndex, ids);
        section = GetFirstCompSectionUsingSymbol(component, symbolIndex, nullptr);
        // A component always gets a section, so a symbol that no section uses counts as section 0.
        if (section < 0) section = 0;
    }
    // Asking for an alternate that does not exist gives the main form instead of a failure.
    const bool alternate = useAlternate && ids[1] >= 0;
    if ((alternate ? ids[1] : ids[0]) < 0) return nullptr;
    SymbolRecord* symbol = CreateSymbol();
    if (!symbol) return nullptr;
    symbol->changeTime = timeStamp;
    symbol->libraryName = sourceName && *sourceName
                              ? OverlayStringBlock(block, sourceName, int32_t(std::strlen(sourceName)), nullptr)
                              : kNoLibraryName;
    symbol->component = component;
    symbol->position = position;
    symbol->mapId = ids[0];
    symbol->secondMapId = ids[1];
    // Flags that are not 0 replace the library's flags instead of adding to them, so a caller must
    // pass the complete set, as ReplaceSymbol does.
    symbol->flags = extraFlags ? extraFlags : GetLibSymbolFlags(item, symbolIndex);
    // The flag is set or cleared in either case, because the flags above may carry the old state.
    if (alternate) symbol->flags |= kSymbolFlagSecondMap;
    else symbol->flags &= ~kSymbolFlagSecondMap;
    // Must come before the annotation and the texts below, which find the symbol through the sheet
    // and its serial.
    AddSymbolToSheet(sheet, symbol);

    // Other kinds of item are placed bare: without attributes, designator, texts or hierarchy
    // update.
    if (GetLibraryItemKind(item) == kLibItemComponent) {
        if (item->head.attributeCount > 0 && item->attributes) {
            int16_t count = item->head.attributeCount;
            // The item's attributes refer to its own string block, so the table is built anew for
            // the sheet's block. `count` goes in as the library's count and comes back as the one
            // to store.
            if (Handle run = BuildTrackedAttributesTable(item->attributes, 0, &count, item->stringBlock, block)) {
                symbol->attributes = run;
                symbol->attributeCount = uint16_t(count);
            }
        }
        char subSheet[kLibItemTextSize] = "";
        // A symbol made from a sheet file names that file as its sub-sheet; for others the library
        // item tells the name.
        if (symbol->flags & kSymbolFlagFileSymbol) {
            if (sourceName) std::snprintf(subSheet, sizeof subSheet, "%s", sourceName);
        } else {
            GetLibSymbolSheetName(item, symbolIndex, subSheet);
        }
        if (subSheet[0]) {
            // The name is stored twice: under an attribute that keeps what the placement gave, and
            // as the symbol's current sheet name.
            SetSymbolAttribute(symbol, block, kAttrLibrarySubSheet, subSheet, nullptr);
            SetSymbolSheetName(symbol, block, subSheet);
            SetSheetModifiedStatus(sheet, kSheetChangeSubSheet);
        }
        char name[kLibItemTextSize];
        if (component) {
            symbol->kind.comp.symbol = uint8_t(symbolIndex);
            // A negative name index counts as the first name.
            symbol->kind.comp.nameIndex = uint16_t(std::max(nameIndex, 0));
            int32_t package = packageIndex;
            // With no package given, the one that belongs to the name is used. If that is package
            // 3 and the component has only 2, package 0 is taken.
            if (package < 0) {
                package = GetLibraryItemNameInfo(item, nameIndex, nullptr);
                if (package >= component->packageCount) package = 0;
            }
            symbol->kind.comp.package = uint8_t(package);
        } else {
            char prefix[kLibRefPrefixSize];
            GetLibraryItemRefPrefix(item, prefix);
            SetSymbolRefPrefix(symbol, block, prefix);
            GetLibraryItemNameInfo(item, nameIndex, name);
            SetSymbolName(symbol, block, name);
        }

        // The designator: a new one, or the replaced symbol's.
        char designator[kSymbolTextSize] = "";
        int32_t slot = section;
        // A port's designator is not taken over; a symbol that replaces a port is annotated like a
        // new one.
        bool fresh = !replaced || (replaced->flags & kSymbolFlagPort);
        if (fresh) {
            if (CanAutoAnnotate(sheet, symbol)) GetUniqueSheetRefDes(sheet, symbol, designator, nullptr);
        } else {
            if (replaced->component) {
                slot = GetSymbolAnnotation(sheet, replaced->serial, designator);
                if (slot < 0 && component) slot = section;
            } else {
                GetSymbolRefName(replaced, block, designator);
                slot = 0xFFFF;
            }
            if (replaced->attributes) {
                // The old reference name and symbol name must go before the tables are merged, or
                // they would come along with the other attributes.
                SetSymbolAttribute(replaced, block, kAttrRefName, nullptr, nullptr);
                SetSymbolAttribute(replaced, block, kAttrNameName, nullptr, nullptr);
                int16_t count = int16_t(replaced->attributeCount);
                // The new symbol's attributes are merged into the replaced symbol's table, in the
                // way the option bits ask for.
                UpdateTrackedAttributes(symbol->attributes, 0, symbol->attributeCount, block, replaced->attributes, 0,
                                        &count, block, int32_t(options & kPlaceAttributeModeMask));
                replaced->attributeCount = uint16_t(count);
                // The new symbol takes the merged table and the replaced one gets the other, so
                // each table still has exactly one owner.
                std::swap(symbol->attributes, replaced->attributes);
                std::swap(symbol->attributeCount, replaced->attributeCount);
                // The merge may have brought or removed a sheet name, so the sub-sheet flag is
                // worked out again. Symbols flagged as sheets keep theirs.
                if (!(symbol->flags & kSymbolFlagSheet)) {
                    const uint32_t before = symbol->flags & kSymbolFlagSubSheet;
                    char sub[kSymbolTextSize];
                    if (GetSymbolSheetName(symbol, block, sub)) symbol->flags |= kSymbolFlagSubSheet;
                    else symbol->flags &= ~kSymbolFlagSubSheet;
                    // Reported only when the flag really changed; an equal state needs no
                    // sub-sheet change.
                    if ((symbol->flags & kSymbolFlagSubSheet) != before)
                        SetSheetModifiedStatus(sheet, kSheetChangeSubSheet);
                }
            }
        }
        // A plain symbol holds its designator itself. A component's designator is in the sheet's
        // annotation: a new entry for a fresh symbol, otherwise the replaced symbol's entry is
        // passed on.
        if (!component) {
            if (designator[0]) SetSymbolRefName(symbol, block, designator);
        } else if (fresh) {
            if (designator[0]) SetSymbolAnnotation(sheet, symbol->serial, designator, slot);
        } else {
            ChangeAnnotationSymbol(sheet, replaced, symbol, true);
        }
        Rect area;
        VXSetEmptyRect(&area);
        // The slot is asked for after the annotation was set above, because the pin texts depend
        // on it. A plain symbol passes -1 and gets none.
        InstallSymbolsText(sheet, symbol, component ? GetSymbolSlotIndex(sheet, symbol) : -1,
                           GetLibSymbolPlacementOptions(item, symbolIndex), &area);
        if (replaced && sheet->window && !VXEmptyRect(&area)) InvalSheetView(sheet, &area);
        // Skipped when a symbol is replaced in a sheet with a window, and when the caller asks for
        // no update, for instance to do it once after several symbols.
        if ((!replaced || !sheet->window) && sheet->project && !(options & kPlaceNoHierarchyUpdate))
            UpdateHierarchy(sheet->project);
    }
    SetSheetModifiedStatus(sheet, kSheetChangeContent);
    return symbol;
}

// ---- Replacing ----

SymbolRecord* ReplaceSymbol(SheetRecord* sheet, SymbolRecord* symbol, const SymbolSelection* selection,
                            bool matchPinNames, bool matchPortLinkIds, uint32_t options, Rect* changed) {
    // Places the replacement at the same position and moves texts, instance trees, hidden-pin
    // signals and wires over to it. The old symbol is not deleted here: it stays on the sheet, and
    // both must be expected in the symbol list on return.
    if (!sheet || !symbol) return nullptr;
    SymbolSelection current{};
    if (!selection) {
        // Without a selection the hook's current one is used; if it gives none, nothing is
        // changed.
        if (!gHooks.currentSelection || !gHooks.currentSelection(&current)) return nullptr;
        selection = &current;
    }
    if (!selection->item) return nullptr;
    // Checked before the library's flags are read with this index just below.
    if (selection->symbolIndex < 0 || selection->symbolIndex >= selection->item->head.symbolCount) return nullptr;
    // The library's flags with the old placement's transform; a symbol made from a child sheet
    // stays one.
    const uint32_t flags = (GetLibSymbolFlags(selection->item, selection->symbolIndex) & ~kSymbolFlagTransform) |
                           (symbol->flags & (kSymbolFlagTransform | kSymbolFlagFileSymbol));
    // Package -1 lets the name index choose the package. Passing the old symbol as the replaced
    // one brings its designator and attributes along.
    SymbolRecord* replacement = PlaceLibSymbolInstance(
        sheet, symbol->position, flags, selection->item, selection->nameIndex, -1, selection->symbolIndex,
        selection->alternate, selection->sourceName, selection->timeStamp, symbol, options);
    if (!replacement) return nullptr;
    StringBlock block = sheet->stringBlock;
    char oldSub[kSymbolTextSize], newSub[kSymbolTextSize];
    // Instance data describes the sheets below the symbol, so it is copied only when both symbols
    // name the same sub-sheet.
    if (GetSymbolSheetName(symbol, block, oldSub) && GetSymbolSheetName(replacement, block, newSub) &&
        Same(oldSub, newSub))
        CopyInstanceTreesForSymbol(sheet, symbol->serial, replacement->serial);
    for (SymbolRecord* s : {symbol, replacement}) {
        Rect bounds;
        GetSymbolInstanceBounds(sheet, s, 1, &bounds);
        // Tested before the rectangle grows: an empty one would otherwise become a small area that
        // needs no redrawing.
        if (!VXEmptyRect(&bounds)) {
            // A negative inset enlarges: a symbol 100 wide gives an area 124 wide.
            VXInsetRect(&bounds, -12, -12);
            if (changed) AddToUpdateRect(changed, bounds);
        }
    }
    // Texts: the old ones stand in for their counterparts.
    RestoreKeptTexts(sheet, replacement, DeleteSymbolsText(sheet, symbol, kKeepAllTexts, changed), changed);
    // Needed once more, as the old texts have only now joined the replacement.
    RebuildMacroizedText(sheet, replacement, changed);

    // May give the replacement another component, so it runs before the wire loop reads pin names
    // from it.
    CarryHiddenPinSignals(sheet, symbol, replacement);

    // Wires.
    bool regrouped = false;
    // Goes through the old symbol's pins. A connection moves to the matching new pin, or is taken
    // off when there is none.
    const int32_t pins = CountSymbolNodes(sheet, symbol);
    for (int32_t node = 0; node < pins; ++node) {
        const int32_t width = GetNodeInstanceWidth(sheet, symbol, node);
        WireHandle wire = nullptr;
        uint16_t index = 0xFFFF;
        SignalHandle signal = nullptr;
        BussHandle buss = nullptr;
        // Width 1 means a signal pin; other widths are looked up among the busses. `index` is the
        // pin's place in the signal's or bus's own table.
        if (width == 1) signal = GetConnectedSignal(sheet->signalList, symbol, uint16_t(node), &wire, &index);
        else buss = GetConnectedBuss(sheet->bussList, symbol, uint16_t(node), &wire, &index);
        if ((!signal && !buss) || !wire) continue;
        // Makes the end at this pin the wire's first end, which MoveWireEnd relies on.
        if ((*wire)->end0 != index) ReverseWire(wire);
        char name[kAttributeTextSize], linkId[kAttributeTextSize];
        SymbolPinNames(sheet, symbol, node, matchPinNames, name, matchPortLinkIds ? linkId : nullptr);
        int32_t newPin = -1;
        // Without a name on the old pin, or a component on the new symbol, no match is tried and
        // the connection is taken off below.
        if (name[0] && replacement->component)
            newPin = FindNewPin(sheet, replacement, width, name, matchPortLinkIds ? linkId : nullptr, matchPinNames);
        if (newPin >= 0) {
            Point to;
            GetNodeInstancePoint(sheet, replacement, newPin, &to);
            if (signal) {
                // The entry is changed in place, so its index stays the same and wire ends that
                // refer to it by index remain valid.
                SignalPins(signal)[index].serial = replacement->serial;
                SignalPins(signal)[index].node = uint16_t(newPin);
                NoteSignalChange(signal, kSignalChangedPins);
            } else {
                BussTerminals(buss)[index].serial = replacement->serial;
                BussTerminals(buss)[index].node = uint16_t(newPin);
            }
            MoveWireEnd(wire, to, changed);
            if (signal) {
                // Bounds and junctions depend on the wire's course, so they follow the move.
                CalcSignalBounds(signal);
                InvalidateSignalJunctions(signal);
            } else {
                CalcBussBounds(buss);
            }
            continue;
        }
        if (signal) {
            // Read while the wire still exists.
            if (changed) AddToUpdateRect(changed, (*wire)->bounds);
            // Labels must leave the wire before it is removed, so that they can pass to what
            // remains of the signal.
            TransferWireLabels(signal, kTextKindSignal, sheet->textList, nullptr, wire, kTransferWireLabels, changed);
            RemoveWireFromSignal(signal, wire, true);
            NoteSignalChange(signal, kSignalChangedPins);
            // Without this wire the rest may fall into separate parts, which regrouping sorts out.
            // `signal` is not used after this call.
            RegroupSignal(signal, sheet->signalList, sheet->textList, nullptr, sheet, changed);
            regrouped = true;
        } else {
            // The terminal goes first, then the wires it leaves behind, and last the bus itself if
            // nothing remains of it.
            DeleteBussPinTerminal(buss, index);
            CleanupBussWires(buss, nullptr);
            PurgeEmptyBuss(buss, sheet->bussList, sheet->textList, nullptr, changed);
        }
    }
    // Done once after all pins, since several signals may have been regrouped.
    if (regrouped) PurgeUnusedBreakOuts(sheet->breakOutTable, sheet->signalList);
    return replacement;
}

}  // namespace plexa
