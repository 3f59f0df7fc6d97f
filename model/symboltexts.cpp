// Symbol texts; see symboltexts.h.
#include "model/symboltexts.h"

#include <algorithm>
#include <initializer_list>

#include "foundation/chunky.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/strings.h"
#include "graphics/textstyle.h"
#include "model/portnames.h"
#include "model/sheetrecord.h"
#include "model/signals.h"
#include "model/symbols.h"
#include "model/texts.h"

namespace plexa {

// Each pair is a Point, so v comes before h. The first two rows hold one offset per pin
// orientation, indexed by orientation - 1. The two-entry row is portLabel: entry 0 serves ports on
// side 1 and entry 1 those on any other side.
const SymbolTextOffsets kDefaultSymbolTextOffsets = {
    {{-1, 4}, {-1, 2}, {-1, -2}, {3, 1}},
    {{4, -3}, {4, -4}, {4, 4}, {-1, -4}},
    {{4, -16}, {4, 19}},
};

namespace {

// Starts out as the defaults and is replaced whole by SetSymbolTextHooks. Both places that call a
// hook test it first: without preferences the built-in offsets apply, and without
// getSheetSymbolPortPos sheet port texts stay where they are.
SymbolTextHooks gSymbolTextHooks;

// Either of the top two bits marks a pin's text. The bits under kTextKindNodeMask then carry the
// node number, so a pin text's kind can't be compared whole against a single constant.
constexpr uint16_t kPinTextKinds = 0xC000;

// Positions are summed in 32 bits and narrowed here, so a sum past the 16-bit range sticks at the
// edge instead of wrapping: 40000 becomes 32767, not -25536.
int16_t Clamp16(int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

// An empty area takes the bounds; a non-empty one grows to hold them.
void AddToArea(Rect* area, const Rect& bounds) {
    // A null area means that the caller doesn't want the changed region.
    if (!area) return;
    if (VXEmptyRect(area))
        *area = bounds;
    else
        VXUnionRect(area, &bounds, area);
}

// Whether the string, trimmed of blanks, is one of the names (ignoring case).
bool TrimmedIs(char* string, std::initializer_list<const char*> names) {
    // Trims in place, so the string must be a writable copy. Both callers pass a local buffer,
    // which leaves the stored text as it was.
    TrimSpacesC(string);
    for (const char* name : names)
        if (StrCINCmp(string, name, 33) == 0) return true;
    return false;
}

// Whether the frame's trimmed source text is one of the names.
bool FrameTextIs(TextFrameHandle frame, std::initializer_list<const char*> names) {
    // The length counts blanks too. The longest name looked for, {CompName}, has 10 characters, so
    // it may carry up to 5 blanks around it before the frame is turned down unread.
    if (!frame || !*frame || (*frame)->textLength > 15) return false;
    char text[33];
    GetTextFrameTextAsString(frame, false, sizeof text, text);
    return TrimmedIs(text, names);
}

bool TextIs(const TextRecord* text, StringBlock block, std::initializer_list<const char*> names) {
    // Only attribute texts can be placeholders. A text that already has a name or designator kind
    // doesn't match, whatever its string says.
    if (!text || text->kind != kTextKindSymbolAttribute) return false;
    char string[kTextStringSize];
    GetTextRecordString(text, block, string, sizeof string);
    return TrimmedIs(string, names);
}

StyleMetrics MetricsOf(const TextRecord* text) {
    StyleMetrics metrics{};
    GetStyleMetrics(text->style, &metrics);
    return metrics;
}

// Moves a text that CreateDrawingText put at the head of the sheet's list to its tail.
void MoveToTail(LinkListHeader* list, TextRecord* text) {
    // The append depends on a successful removal, so a text that wasn't in the list isn't added by
    // accident. Order matters because RetrieveSymbolText returns the first match from the head.
    if (LLRemoveOrFree(list, text, nullptr, false)) LLAppend(list, text);
}

// Works in two ways. A given text is rewritten in place and keeps its position; with a null text,
// a new one is created, moved to the tail of the list, tied to the symbol and placed
// automatically. Returns null without a sheet or symbol, or when creation fails.
TextRecord* BuildSymbolText(SheetRecord* sheet, SymbolRecord* symbol, TextRecord* text,
                            bool ownMetricsOnly, bool name) {
    if (!sheet || !symbol) return nullptr;
    char string[kSymbolTextSize];
    string[0] = 0;
    if (name)
        GetSymbolName(symbol, sheet->stringBlock, string);
    else
        GetSymbolsDisplayDesignator(sheet, symbol, string);
    const uint16_t kind = name ? kTextKindSymbolName : SymbolDesignatorKind(symbol);
    if (text) {
        text->kind = kind;
        SetTextRecordString(text, sheet->stringBlock, string);
        // The bounds depend on the string, so they are worked out again after it has changed.
        CalcTextBounds(sheet->window, text, sheet->stringBlock);
        text->owner = TextOwnerSerial(symbol->serial);
        return text;
    }
    text = CreateDrawingText(sheet, kind, 0, Point{0, 0}, string);
    if (!text) return nullptr;
    MoveToTail(sheet->textList, text);
    // The owner serial is the only tie between text and symbol; RetrieveSymbolText finds the text
    // by it together with the kind.
    text->owner = TextOwnerSerial(symbol->serial);
    AutoPositionSymbolText(sheet, symbol, text, ownMetricsOnly);
    return text;
}

}  // namespace

bool IsDesignatorKind(uint16_t kind) { return kind == kTextKindCompDesignator || kind == kTextKindDesignator; }

// ---- Telling name and designator texts ----

bool IsSymbolNameTextFrame(TextFrameHandle frame) {
    return FrameTextIs(frame, {"{Name}", "{CompName}"});
}

bool IsRefDesTextFrame(TextFrameHandle frame) { return FrameTextIs(frame, {"{RefDes}"}); }

bool IsSymbolNameText(const TextRecord* text, StringBlock block) {
    return TextIs(text, block, {"{Name}", "{CompName}"});
}

bool IsRefDesText(const TextRecord* text, StringBlock block) {
    return TextIs(text, block, {"{RefDes}"});
}

// ---- Preferences and hooks ----

void GetDefaultPortLabelPositions(Point out[2]) {
    // Gives the built-in offsets even when the preferences hook supplies others;
    // CurrentSymbolTextOffsets is the one that heeds the hook.
    out[0] = kDefaultSymbolTextOffsets.portLabel[0];
    out[1] = kDefaultSymbolTextOffsets.portLabel[1];
}

void SetSymbolTextHooks(const SymbolTextHooks& hooks) { gSymbolTextHooks = hooks; }
const SymbolTextHooks& GetSymbolTextHooks() { return gSymbolTextHooks; }

const SymbolTextOffsets& CurrentSymbolTextOffsets() {
    // The hook is asked on every call, so changed preferences apply from the next placement on.
    // The result is a reference, so what the hook points to must outlive its use by the caller.
    const SymbolTextOffsets* prefs =
        gSymbolTextHooks.preferences ? gSymbolTextHooks.preferences() : nullptr;
    return prefs ? *prefs : kDefaultSymbolTextOffsets;
}

// ---- Symbol texts ----

TextRecord* RetrieveSymbolText(SheetRecord* sheet, const SymbolRecord* symbol, uint16_t kind) {
    if (!sheet || !symbol) return nullptr;
    const int64_t owner = TextOwnerSerial(symbol->serial);
    // Hidden texts are found as well, since the flags aren't looked at. Callers that care about
    // visibility test kTextFlagHidden themselves.
    for (auto* text = static_cast<TextRecord*>(LLFirst(sheet->textList)); text; text = text->link)
        if (text->kind == kind && text->owner == owner) return text;
    return nullptr;
}

// Components and symbols with the sheet flag get the component designator kind; all others, and a
// null symbol, get the plain one. Building and looking up must both use this choice, or an
// existing designator would not be found.
uint16_t SymbolDesignatorKind(const SymbolRecord* symbol) {
    return symbol && (symbol->component || (symbol->flags & kSymbolFlagSheet))
               ? kTextKindCompDesignator
               : kTextKindDesignator;
}

TextRecord* BuildSymbolNameText(SheetRecord* sheet, SymbolRecord* symbol, TextRecord* text,
                                bool ownMetricsOnly) {
    return BuildSymbolText(sheet, symbol, text, ownMetricsOnly, true);
}

TextRecord* BuildSymbolReferenceText(SheetRecord* sheet, SymbolRecord* symbol, TextRecord* text,
                                     bool ownMetricsOnly) {
    return BuildSymbolText(sheet, symbol, text, ownMetricsOnly, false);
}

TextRecord* BuildNetSymbolText(SheetRecord* sheet, SymbolRecord* symbol) {
    if (!sheet || !symbol) return nullptr;
    char name[kSymbolTextSize];
    name[0] = 0;
    // A module port supplies its own name. Any other net symbol shows the name of the signal it is
    // connected to, and without a signal no text is made.
    if (symbol->flags & kSymbolFlagModulePort) {
        GetPortSymbolName(sheet, symbol, nullptr, name, sizeof name);
    } else {
        SignalHandle signal = GetConnectedSignal(sheet->signalList, symbol, 0, nullptr, nullptr);
        if (!signal) return nullptr;
        GetSignalName(signal, sheet->stringBlock, name, sizeof name);
    }
    TextRecord* text = CreateDrawingText(sheet, kTextKindNetSymbol, 0, Point{0, 0}, name);
    if (!text) return nullptr;
    text->owner = TextOwnerSerial(symbol->serial);
    AutoPositionNetSymbolText(sheet, symbol, text, nullptr);
    return text;
}

bool SetSymbolTextVisible(SheetRecord* sheet, SymbolRecord* symbol, TextRecord* text,
                          uint16_t kind, bool show, Rect* area, TextRecord** outText) {
    if (outText) *outText = nullptr;
    if (!sheet || !symbol) return false;
    // The text argument counts only for attributes, of which the caller must say which one is
    // meant. For other kinds it is replaced by the text found through the symbol.
    if (kind != kTextKindSymbolAttribute) text = RetrieveSymbolText(sheet, symbol, kind);
    bool changed = false;
    if (text) {
        changed = SetTextVisibility(text, false, show) != show;
        // The area grows for hiding as well as for showing, since the drawing changes at that
        // place either way.
        if (changed) AddToArea(area, text->bounds);
    } else if (show) {
        // A missing text is built only when it is to be shown. Hiding one that doesn't exist
        // changes nothing and returns false.
        switch (kind) {
            case kTextKindCompDesignator:
            case kTextKindDesignator:
                text = BuildSymbolReferenceText(sheet, symbol, nullptr, false);
                break;
            case kTextKindSymbolName: text = BuildSymbolNameText(sheet, symbol, nullptr, false); break;
            case kTextKindNetSymbol: text = BuildNetSymbolText(sheet, symbol); break;
            case kTextKindSymbolAttribute:
                // An attribute starts empty at the origin and isn't placed here, so its bounds are
                // left out of the area below. The caller has to fill and position it.
                text = CreateDrawingText(sheet, kTextKindSymbolAttribute, 0, Point{0, 0}, "");
                if (text) text->owner = TextOwnerSerial(symbol->serial);
                break;
            default: break;
        }
        changed = text != nullptr;
        if (text && kind != kTextKindSymbolAttribute) AddToArea(area, text->bounds);
    }
    if (outText) *outText = text;
    return changed;
}

void CreateSymbolTextItems(SheetRecord* sheet, SymbolRecord* symbol, uint32_t flags,
                           TextRecord* nameText, TextRecord* refText, Rect* area) {
    if (!sheet || !symbol) return;
    struct Item {
        TextRecord* given;
        uint32_t flag;
        bool name;
        bool ownMetricsOnly;
    };
    // The name is built before the designator. If a designator is wanted but not given, none may
    // be there to measure yet, so the name is placed with its own metrics standing in for the
    // designator's.
    const Item items[] = {
        {nameText, kSymbolTextShowName, true, (flags & kSymbolTextShowDesignator) && !refText},
        {refText, kSymbolTextShowDesignator, false, false},
    };
    for (const Item& item : items) {
        // A given text is processed even without its show flag: it is brought up to date and then
        // hidden. Only an item neither given nor asked for is skipped.
        if (!item.given && !(flags & item.flag)) continue;
        TextRecord* text = BuildSymbolText(sheet, symbol, item.given, item.ownMetricsOnly, item.name);
        if (!text) continue;
        if (flags & item.flag)
            AddToArea(area, text->bounds);
        else
            text->flags |= kTextFlagHidden;
    }
}

// ---- Placement ----

void AutoPositionSymbolText(SheetRecord* sheet, SymbolRecord* symbol, TextRecord* text,
                            bool ownMetricsOnly) {
    if (!sheet || !symbol || !text) return;
    uint32_t sides = 0;  // bit n: a pin of orientation n
    const int32_t nodes = CountSymbolNodes(sheet, symbol);
    for (int32_t n = 0; n < nodes; ++n) {
        const int32_t orientation = GetNodeInstanceOrient(sheet, symbol, n);
        // Other orientation values are ignored, which also keeps the shift within range.
        if (orientation >= 1 && orientation <= 4) sides |= 1u << orientation;
    }
    Rect r{};
    GetSymbolInstanceBounds(sheet, symbol, 0, &r);
    const StyleMetrics own = MetricsOf(text);
    if (text->kind == kTextKindSymbolAttribute) {
        // Attributes go below and to the right of the symbol, whatever its pins. This returns
        // before the alignment is reset, so an attribute keeps its own.
        SetTextElementPosition(text, Point{Clamp16(r.bottom + own.ascent), Clamp16(r.right + 6)});
        return;
    }
    // The h computed below is meant as the text's left edge, so right alignment has to go, and the
    // bounds with it.
    if (text->flags & kTextFlagRightAligned) {
        text->flags &= uint16_t(~kTextFlagRightAligned);
        CalcTextBounds(sheet->window, text, sheet->stringBlock);
    }
    const bool designator = IsDesignatorKind(text->kind);
    // d holds the designator's metrics and n the name's. One is the text's own; the other comes
    // from the visible partner, or is zero when there is none, so that no room is kept for it.
    // With ownMetricsOnly both are the text's own.
    StyleMetrics d = own, n = own;
    if (!ownMetricsOnly) {
        const uint16_t partnerKind = designator ? kTextKindSymbolName : SymbolDesignatorKind(symbol);
        const TextRecord* partner = RetrieveSymbolText(sheet, symbol, partnerKind);
        StyleMetrics metrics{};
        if (partner && !(partner->flags & kTextFlagHidden)) metrics = MetricsOf(partner);
        (designator ? n : d) = metrics;
    }
    // Distance between the two baselines, the designator being the upper line. With ascent 9,
    // descent 2 and leading 1 for both, it is 1 + 2 + 9 = 12. Above the symbol the name then sits
    // at top - 2 and the designator at top - 14; below it the designator is at bottom + 10 and the
    // name at bottom + 22.
    const int32_t stack = n.leading + d.descent + n.ascent;
    constexpr uint32_t kRight = 1u << 1, kTop = 1u << 2, kBottom = 1u << 4;
    int32_t h = r.left, v;
    // Pins at both top and bottom push the texts to the right of the symbol, level with its top,
    // or raised above it if there are pins on the right too. Pins at the top alone put them below.
    // Every other mix, no pins included, puts them above.
    if ((sides & kTop) && (sides & kBottom)) {
        h = r.right + 6;
        if (!(sides & kRight))
            v = r.top + d.ascent + d.descent / 2 + (designator ? 0 : stack);
        else
            v = r.top - n.descent - (designator ? stack : 0);
    } else if (sides == kTop) {
        v = r.bottom + d.ascent + d.descent / 2 + (designator ? 0 : stack);
    } else {
        v = r.top - n.descent - (designator ? stack : 0);
    }
    SetTextElementPosition(text, Point{Clamp16(v), Clamp16(h)});
}

void AutoPositionNetSymbolText(SheetRecord* sheet, SymbolRecord* symbol, TextRecord* text,
                               Rect* area) {
    if (!sheet || !symbol || !text) return;
    // The area takes the old bounds here and the new ones at the end, so it covers both places.
    AddToArea(area, text->bounds);
    text->flags &= uint16_t(~(kTextFlagRotation | kTextFlagRightAligned));
    const int32_t orientation = GetNodeInstanceOrient(sheet, symbol, 0);
    Rect r{};
    GetSymbolInstanceBounds(sheet, symbol, 1, &r);
    const int32_t sv = symbol->position.v, sh = symbol->position.h;
    const int32_t ascent = MetricsOf(text).ascent;
    int32_t v = text->position.v, h = text->position.h;
    if (orientation == 1 || orientation == 3) {
        // Half the ascent centres the text on the symbol's v: with an ascent of 9 the baseline
        // lies 4 below it.
        v = sv + ascent / 2;
        if (orientation == 1) {
            text->flags |= kTextFlagRightAligned;
            h = sh - (r.right - r.left) - 1;
        } else {
            h = sh + (r.right - r.left) + 2;
        }
    } else if (orientation == 2 || orientation == 4) {
        // Centres the text on the symbol's h: bounds 41 wide put it 20 to the left.
        h = sh - (text->bounds.right - text->bounds.left - 1) / 2;
        v = orientation == 2 ? sv + (r.bottom - r.top) + ascent + 1 : sv - (r.bottom - r.top) - 2;
    }
    // Sets the position directly, so the bounds are stale until CalcTextBounds has run.
    text->position = Point{Clamp16(v), Clamp16(h)};
    CalcTextBounds(sheet->window, text, sheet->stringBlock);
    AddToArea(area, text->bounds);
}

// Gathers the pin texts of one symbol, or of a single node when node is not negative. The items
// point to the sheet's own texts, so the collection must not outlive them. The caller releases it
// with DestroyPinTextCollection.
VXChunkyBlock CollectPinsText(LinkListHeader* textList, uint32_t serial, int32_t node) {
    VXChunkyBlock block = VXCreateChunkyBlock(gGenPool, sizeof(PinTextCollectionItem), 16, 0);
    if (!block) return nullptr;
    const int64_t owner = TextOwnerSerial(serial);
    for (auto* text = static_cast<TextRecord*>(LLFirst(textList)); text; text = text->link) {
        if (!(text->kind & kPinTextKinds) || text->owner != owner) continue;
        if (node >= 0 && (text->kind & kTextKindNodeMask) != node) continue;
        const PinTextCollectionItem item{text};
        // A partial collection would hide some overlaps from AutoPositionPinText, so a failed add
        // gives up the whole block.
        if (VXChunkyAdd(block, &item) < 0) {
            VXDestroyChunkyBlock(block);
            return nullptr;
        }
    }
    return block;
}

void DestroyPinTextCollection(VXChunkyBlock collection) {
    if (collection) VXDestroyChunkyBlock(collection);
}

void AutoPositionPinText(TextRecord* text, StringBlock block, Point tailPoint,
                         int32_t orientation, VXChunkyBlock collection,
                         VXWindowRecordTag* window) {
    if (!text) return;
    // Also keeps the offset index below within 0 to 3.
    if (orientation < 1 || orientation > 4) orientation = 1;
    text->flags &= uint16_t(~(kTextFlagRotation | kTextFlagRightAligned));
    const bool name = (text->kind & kPinTextKinds) == kTextKindPinName;
    const bool turned = orientation == 2 || orientation == 4;
    // Names read toward the symbol on the right and bottom sides, numbers on the top and left.
    const bool rightAligned = (orientation == 1 || orientation == 4) ? name : !name;
    if (turned) text->flags |= 1;
    if (rightAligned) text->flags |= kTextFlagRightAligned;
    // Must follow the turn and alignment, because the overlap test below compares bounds.
    CalcTextBounds(window, text, block);
    const SymbolTextOffsets& offsets = CurrentSymbolTextOffsets();
    const Point offset = (name ? offsets.pinName : offsets.pinNumber)[orientation - 1];
    SetTextElementPosition(text, Point{Clamp16(tailPoint.v + offset.v),
                                       Clamp16(tailPoint.h + offset.h)});
    const uint32_t count = VXChunkyCount(collection);
    // Every move takes the text past one other text for good, so count moves always suffice.
    for (uint32_t moves = 0; moves <= count;) {
        // After each move the scan starts again at the first text, since the new place may overlap
        // one that was already passed.
        bool moved = false;
        for (uint32_t i = 0; i < count && !moved; ++i) {
            auto* item = VXChunkyItemAs<PinTextCollectionItem>(collection, i);
            const TextRecord* other = item ? item->text : nullptr;
            // The collection may contain the text being placed, which would always overlap itself.
            if (!other || other == text) continue;
            Rect overlap;
            if (!VXSectRect(&other->bounds, &text->bounds, &overlap)) continue;
            const Rect& o = other->bounds;
            const Rect& p = text->bounds;
            switch (orientation) {
                // Each orientation pushes the text outward, away from the symbol, until 2 units
                // clear. If the other text ends at 30 and this one starts at 25, it moves 30 - 25
                // + 2 = 7 and starts at 32. OffsetTextElement takes the horizontal distance first,
                // unlike Point.
                case 1: OffsetTextElement(text, Clamp16(o.right - p.left + 2), 0); break;
                case 2: OffsetTextElement(text, 0, Clamp16(o.top - p.bottom - 2)); break;
                case 3: OffsetTextElement(text, Clamp16(o.left - p.right - 2), 0); break;
                default: OffsetTextElement(text, 0, Clamp16(o.bottom - p.top + 2)); break;
            }
            moved = true;
        }
        if (!moved) break;
        ++moves;
    }
}

void AutoPositionSheetPortText(TextRecord* text, SheetRecord* sheet, SymbolRecord* sheetSymbol) {
    if (!text || !sheet || !sheetSymbol || !gSymbolTextHooks.getSheetSymbolPortPos) return;
    const uint16_t former = text->flags;
    text->flags &= uint16_t(~(kTextFlagRotation | kTextFlagRightAligned));
    Point port{0, 0};
    // Side 3 stands if the hook doesn't set one.
    int32_t side = 3;
    gSymbolTextHooks.getSheetSymbolPortPos(sheetSymbol, text->kind & kTextKindNodeMask, &port,
                                           &side);
    if (side == 1) text->flags |= kTextFlagRightAligned;
    // With the default offsets, a port at v 100, h 200 gets its label at v 104 and h 184 on side
    // 1, or h 219 on any other side.
    const Point offset = CurrentSymbolTextOffsets().portLabel[side == 1 ? 0 : 1];
    SetTextElementPosition(text, Point{Clamp16(port.v + offset.v), Clamp16(port.h + offset.h)});
    // The bounds follow the turn and the alignment just cleared or set.
    if ((former ^ text->flags) & (kTextFlagRotation | kTextFlagRightAligned))
        CalcTextBounds(sheet->window, text, sheet->stringBlock);
    // The label has so far been placed in the symbol's untransformed frame, with the symbol at the
    // origin. The low two bits give the number of turns, and bit 4 adds one more transform after
    // them; a value of 6 means two turns and then that transform.
    const uint32_t transform = sheetSymbol->flags & kSymbolFlagTransform;
    for (uint32_t turn = 0; turn < (transform & 3); ++turn)
        TransformTextElement(text, sheet->window, sheet->stringBlock, Point{0, 0}, 1);
    if (transform & 4)
        TransformTextElement(text, sheet->window, sheet->stringBlock, Point{0, 0}, 4);
    // Comes last because the transforms pivot on the origin; moving the text to the symbol's
    // position first would swing it away from the symbol.
    OffsetTextElement(text, sheetSymbol->position.h, sheetSymbol->position.v);
}

}  // namespace plexa
