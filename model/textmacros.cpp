// Macros of a sheet's texts and frames, and texts and frames together; see textmacros.h.
#include "model/textmacros.h"

#include <cstring>

#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "graphics/grafport.h"
#include "graphics/offscreen.h"
#include "graphics/textstyle.h"
#include "model/fieldexpand.h"
#include "model/modelhooks.h"
#include "model/sheetrecord.h"
#include "model/symbols.h"
#include "model/textframes.h"
#include "model/textrecord.h"
#include "model/texts.h"
#include "model/themes.h"

namespace plexa {

namespace {

// Turns field references in symbol-owned texts into displayed strings, and keeps texts and frames
// measured to match. Expansion looks up the owning symbol, adds its context to a data-context
// chain, expands a local copy of the string, then stores the result beside the saved source. A
// rebuild shares one sheet chain across both lists, putting each text back to its source before
// expanding it again. Bounds are computed after the string is settled, since they depend on it.
void AddToArea(Rect* area, const Rect& bounds) {
    if (area) VXUnionRect(area, &bounds, area);
}

}  // namespace

bool ExpandTextRecordMacros(SheetRecord* sheet, TextRecord* text, DataContextChain* chain,
                            bool hideWhenEmpty) {
    if (!sheet || !text) return false;
    // Pin attribute kinds start at 0xC000 with the node in the low 12 bits, so 0xC003 is node 3;
    // pin numbers and names lie below and are refused.
    const bool pinText = text->kind >= kTextKindPinAttribute;
    if (text->kind != kTextKindSymbolAttribute && !pinText) return false;
    // The cast undoes the sign extension of the owner word: serial 0xFFFFFFFE is stored as -2 and
    // comes back unchanged.
    SymbolRecord* symbol = RetrieveSerializedSymbol(sheet->symbolList, uint32_t(text->owner));
    if (!symbol) return false;
    const int32_t node = text->kind & kTextKindNodeMask;
    if (pinText && node >= CountSymbolNodes(sheet, symbol)) return false;
    if (symbol->flags & kSymbolFlagPort) return false;

    char string[kTextStringSize];
    GetTextRecordString(text, sheet->stringBlock, string, sizeof string);
    // Only a chain built here is destroyed below; a caller's chain stays alive for its next text.
    DataContextChain* own = chain ? nullptr : BuildSheetContextChain(sheet, nullptr);
    if (!chain) chain = own;
    if (!chain) return false;
    BuildSymbolContextChain(chain, sheet, symbol, true);
    if (pinText) BuildPinContextChain(chain, sheet, symbol, node, true);
    const bool found = GetExpandedTextString(string, chain, sizeof string);
    PopDataCtxChain(chain);
    if (own) DestroyDataCtxChain(own);
    // Nothing in the record has changed yet, so a text without references keeps its string and
    // flags.
    if (!found) return false;

    text->flags |= kTextFlagMacro;
    // Must precede SetTextRecordString, which replaces the displayed string; afterwards the source
    // could no longer be reached from the text.
    text->macroText = text->text;
    if (string[0] == 0) {
        if (hideWhenEmpty) text->flags |= kTextFlagHidden;
        std::strcpy(string, "?");
    }
    SetTextRecordString(text, sheet->stringBlock, string);
    return true;
}

void RebuildMacroizedText(SheetRecord* sheet, SymbolRecord* symbol, Rect* area) {
    if (!sheet) return;
    DataContextChain* chain = BuildSheetContextChain(sheet, nullptr);
    LinkListHeader* texts = sheet->textList;
    for (void* item = LLFirst(texts); item; item = LLGetNext(texts, item)) {
        auto* text = static_cast<TextRecord*>(item);
        // Owner words also hold nodes, signals or busses, so a matching number is not enough; kind
        // 22 passes the mask (22 & 0xC010 = 16), kind 1 gives 0.
        if (symbol && (text->owner != TextOwnerSerial(symbol->serial) ||
                       !(text->kind & kTextKindSymbolOwned)))
            continue;
        if (!(text->flags & kTextFlagMacro)) continue;
        const Rect before = text->bounds;
        // Expansion reads the displayed string and saves it as the source, so without this step
        // the old expansion would replace the real source.
        UnexpandTextRecordMacros(text, nullptr, nullptr);
        // A text that no longer expands shows its source: its markup is that of the source.
        if (!ExpandTextRecordMacros(sheet, text, chain, false))
            RecheckSpecialChars(text, sheet->stringBlock);
        CalcTextBounds(sheet->window, text, sheet->stringBlock);
        if (area && !(text->flags & kTextFlagHidden)) {
            AddToArea(area, before);
            AddToArea(area, text->bounds);
        }
    }
    LinkListHeader* frames = sheet->textFrameList;
    for (void* item = LLFirst(frames); item; item = LLGetNext(frames, item)) {
        auto frame = static_cast<TextFrameHandle>(item);
        if (symbol && (*frame)->owner != symbol->serial) continue;
        if (!EvaluateTextFrameText(sheet, frame, chain)) continue;
        const Rect before = (*frame)->bounds;
        // Lines are broken again at the current width because the expanded length may have
        // changed.
        CalcTextFrameBounds(sheet->window, frame, true, -1);
        AddToArea(area, before);
        AddToArea(area, (*frame)->bounds);
    }
    DestroyDataCtxChain(chain);
}

void CalcTextListBounds(VXWindowRecordTag* window, LinkListHeader* frameList,
                        LinkListHeader* textList, StringBlock block) {
    VXGrafStateScope scope(WindowGrafState(window));
    for (void* item = LLFirst(textList); item; item = LLGetNext(textList, item))
        CalcTextBounds(window, static_cast<TextRecord*>(item), block);
    for (void* item = LLFirst(frameList); item; item = LLGetNext(frameList, item))
        CalcTextFrameBounds(window, static_cast<TextFrameHandle>(item), true, -1);
}

TextRecord* CreateTextElementFromTextFrame(TextFrameHandle frame, uint16_t kind,
                                           StringBlock block, SheetRecord* sheet,
                                           VXWindowRecordTag* window, bool hideWhenEmpty,
                                           TextStyleList* list) {
    if (!frame) return nullptr;
    TextRecord* text = CreateTextElement();
    if (!text) return nullptr;
    text->kind = kind;
    text->position = (*frame)->position;
    text->flags = uint16_t((*frame)->flags & kFrameFlagsShared);
    if (list) InstallStyleInText(text, (*frame)->style, kStyleFont | kStyleSize | kStyleFace, list);
    else text->style = (*frame)->style;
    char string[kTextStringSize];
    // Takes the source, not the expansion, so references can be expanded afresh; text beyond 255
    // bytes is cut at a whole character.
    GetTextFrameTextAsString(frame, false, sizeof string, string);
    SetTextRecordString(text, block, string);
    if (sheet) ExpandTextRecordMacros(sheet, text, nullptr, hideWhenEmpty);
    CalcTextBounds(window, text, block);
    return text;
}

}  // namespace plexa
