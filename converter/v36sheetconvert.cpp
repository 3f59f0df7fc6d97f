// The translation of version-3.6 sheets into current sheets.
#include "converter/v36sheetconvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "converter/options.h"
#include "converter/scale72.h"
#include "converter/v36sheet.h"
#include "converter/v36translate.h"
#include "foundation/bitarray.h"
#include "foundation/da.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/signals.h"
#include "foundation/stringblock.h"
#include "files/sheetcontents.h"
#include "graphics/textstyle.h"
#include "model/annotation.h"
#include "model/attributes.h"
#include "model/busses.h"
#include "model/components.h"
#include "model/elements.h"
#include "model/imagelist.h"
#include "model/sheetnets.h"
#include "model/pindata.h"
#include "model/sheet.h"
#include "model/signals.h"
#include "model/symboldata.h"
#include "model/symbols.h"
#include "model/textframes.h"
#include "model/textmacros.h"
#include "model/texts.h"
#include "model/themes.h"
#include "model/wires.h"

namespace plexa {
namespace {

// Set on a converted symbol when bit 1 (0x02) of its stored flags byte is on; see Symbols().
constexpr uint32_t kSymbolFlag128 = 0x80;

// A bit of the stored segment flags. With it the segment's end is taken as stored; without it
// Busses() pulls the end back a little, unless another segment of the bus meets it there.
constexpr uint16_t kBusSegmentWhole = 0x40;
// What a wire end can hold while nets are built: the entry AddPinToSignal returned for a pin,
// kJunction for a node without a pin, kFreeEnd for no node, or 0x8000 with a break-out row, which
// BreakOut() writes.
constexpr uint16_t kJunction = 0x4000;
constexpr uint16_t kFreeEnd = 0xC000;
constexpr int32_t kBusHitSlop = 2;

// The tail symbol of a dangling wire end: a local net symbol.
constexpr uint32_t kTailSymbolFlags = 0x300;

// Frees its handle when the scope ends, so the early returns and failure exits need no clean-up of
// their own. Do not copy it: both copies would free the same handle.
struct HandleHolder {
    Handle handle = nullptr;
    ~HandleHolder() {
        if (handle) MemFree(handle);
    }
};

// ---- Turning a drawing ----

// The direction of an angle (0 at the top, clockwise) as a point.
Point AngleVector(double degrees) {
    // The vertical axis grows downwards, hence the minus: 0 gives v -1000, h 0 and 90 gives v 0, h
    // 1000. The length of 1000 keeps the rounding to whole coordinates far below half a degree, so
    // VectorAngle gets the same whole degree back.
    const double r = degrees * M_PI / 180.0;
    return Point{int16_t(std::lround(-1000 * std::cos(r))), int16_t(std::lround(1000 * std::sin(r)))};
}
double VectorAngle(Point p) {
    // The inverse of AngleVector, for vectors of any length. atan2 answers from -180 to 180, so
    // the left half is moved up by a full turn: v 0, h -1000 gives -90 and comes out as 270.
    double a = std::atan2(double(p.h), double(-p.v)) * 180.0 / M_PI;
    if (a < 0) a += 360;
    return a;
}

void TransformRect(Rect* r, uint32_t code) {
    Point corners[2] = {{r->top, r->left}, {r->bottom, r->right}};
    // Two opposite corners are enough, but a turn or mirror can exchange them, so the sides are
    // sorted again afterwards. A half turn takes top 10 and bottom 30 to -10 and -30; the new top
    // must be -30, or the rectangle would be inside out.
    TransformPointArray(corners, 2, Point{0, 0}, int32_t(code));
    r->top = std::min(corners[0].v, corners[1].v);
    r->bottom = std::max(corners[0].v, corners[1].v);
    r->left = std::min(corners[0].h, corners[1].h);
    r->right = std::max(corners[0].h, corners[1].h);
}

// Turns an element about the origin by a transformation code.
void TransformElement(ElementRecord* e, uint32_t code) {
    switch (e->kind) {
        case kElementLine:
        case kElementArrow:
        // For these kinds the two points hold the geometry themselves and their order matters, so
        // they are turned as points and not sorted like a rectangle. The call relies on the second
        // point lying directly behind point1.
        case kElementNode: TransformPointArray(&e->points.point1, 2, Point{0, 0}, int32_t(code)); break;
        case kElementPoly: {
            auto* poly = ElementAs<PolyElement>(e);
            // A polygon holds its points and its rectangle separately, so both have to be turned
            // by the same code to stay in step.
            TransformPointArray(PolyPoints(e), poly->pointCount, Point{0, 0}, int32_t(code));
            TransformRect(&e->rect, code);
            break;
        }
        case kElementArc: {
            auto* arc = ElementAs<ArcElement>(e);
            // Angles cannot go through the point transformation, so both ends of the arc are
            // turned as vectors and read back. Only the start is rewritten; the sweep keeps its
            // size and sign in every case.
            Point ends[2] = {AngleVector(arc->startAngle), AngleVector(double(arc->startAngle) + arc->arcAngle)};
            TransformPointArray(ends, 2, Point{0, 0}, int32_t(code));
            // A mirrored arc runs the other way round: it starts where it ended.
            const bool mirrored = (code & 4) != 0;
            // An arc from 30 with a sweep of 60 ends at 90. Mirrored left to right, the ends lie
            // at 330 and 270, so it must start at 270, the old end, to sweep 60 to 330 again. The
            // remainder turns an angle that rounds up to 360 into 0.
            arc->startAngle = int16_t(std::lround(VectorAngle(mirrored ? ends[1] : ends[0])) % 360);
            TransformRect(&e->rect, code);
            break;
        }
        default: TransformRect(&e->rect, code); break;
    }
    // The bounds are derived from the geometry just changed, so this follows every branch.
    CalcElementBounds(e);
}

// The low two bits count quarter turns and bit 2 is the mirror. Without the mirror the inverse
// completes the full turn: 1 gives 3, 3 gives 1, while 0 and 2 give themselves.
uint32_t InverseTransform(uint32_t code) {
    if (code & 4) return code;            // a mirror with a turn is its own inverse
    return (4 - (code & 3)) & 3;
}

bool IsPin(const ElementRecord* e) { return e->kind == kElementNode; }

}  // namespace

// Makes the current form of a stored symbol's drawing: the serialised graphics in view->data, one
// trait per pin in the order the pins are serialised, and the turn the placed symbol needs. Images
// that the graphics use go into `images`, which must therefore accompany the data. A symbol with
// nothing but pins succeeds with traits and transform set and its data empty.
OSStatus BuildV36SymbolView(const V36Symbol& symbol, bool /*longHead*/, ImageList* from,
                            ImageList* images, V36SymbolView* view) {
    *view = V36SymbolView{};
    // The elements are built against an image list that lives only for this call. Holder destroys
    // the elements before the images they were made with.
    ImageList* local = CreateLocalImageList();
    LinkListHeader* elements = local ? CreateElementList(local) : nullptr;
    struct Holder {
        ImageList* images;
        LinkListHeader* elements;
        ~Holder() {
            if (elements) DestroyElementList(elements);
            DestroyImageList(images);
        }
    } hold{local, elements};
    // This one test covers both failures, because the element list is not even tried without the
    // image list.
    if (!elements) return status::kOutOfMemory;

    std::vector<ElementRecord*> built;
    std::map<const ElementRecord*, V36PinTrait> traits;
    const ElementRecord* originPin = nullptr;
    OSStatus st = status::kNoErr;
    for (uint16_t i = 0; i < symbol.graphics.count; ++i) {
        const V36Element& stored = symbol.graphics.items[i];
        ElementRecord* e = BuildV36Element(stored, from, local, false, &st);
        if (st) {
            // The elements made so far are not in the list yet, so Holder would not reach them and
            // they are destroyed one by one.
            for (ElementRecord* made : built) DestroyElement(made, local);
            return st;
        }
        // No element and no error means that the stored record yields nothing to draw; it is
        // skipped and leaves no trait.
        if (!e) continue;
        built.push_back(e);
        if (IsPin(e)) {
            V36PinTrait trait;
            // The words at 30 and 32 of a stored node are its value and its pin flags. The value
            // is what a positive text kind names, so PinText() finds the pin by it.
            trait.node = stored.data[1];
            trait.type = TranslatePinType(int16_t(stored.data[2]));
            traits[e] = trait;
            // When several pins lie at the origin, the last stored one decides the turn.
            if (e->points.point1.v == 0 && e->points.point1.h == 0) originPin = e;
        }
    }
    // A pin at the origin is turned to point left; the symbol is placed with the inverse turn.
    uint32_t turn = 0;
    if (originPin) {
        switch (Node_Orient(originPin)) {
            case 1: turn = 4; break;
            case 4: turn = 1; break;
            case 2: turn = 3; break;
            default: break;
        }
    }
    if (turn)
        for (ElementRecord* e : built) TransformElement(e, turn);
    // The drawing was turned in the definition, so the placement has to turn it back to look as
    // stored: turn 1 is placed with 3, turn 3 with 1, and the mirrored turn 4 with 4.
    view->transform = turn ? InverseTransform(turn) : 0;

    // The order settles the pin numbering: a trait's index is used as the pin's index in pin
    // texts, component pin data and section pin numbers. The stable sort keeps elements that
    // compare equal in their stored order.
    std::stable_sort(built.begin(), built.end(),
                     [](const ElementRecord* a, const ElementRecord* b) { return V36ElementBefore(a, b, false); });
    bool graphics = false;
    // LLPush puts an element at the front, so walking backwards leaves the list in sorted order.
    // From here on Holder disposes of the elements with the list.
    for (auto it = built.rbegin(); it != built.rend(); ++it) LLPush(elements, *it);
    for (ElementRecord* e : built) {
        // Traits are gathered again in sorted order, since the map was filled in stored order and
        // is keyed by address.
        if (IsPin(e))
            view->traits.push_back(traits[e]);
        else
            graphics = true;
    }
    if (!graphics) return status::kNoErr;
    HandleHolder data;
    data.handle = ElementsToSymbolData(elements, nullptr, nullptr, nullptr, false, images);
    if (!data.handle) return status::kOutOfMemory;
    // The bytes are copied out because the handle is freed when this function returns.
    view->data.assign(reinterpret_cast<const char*>(*data.handle), SizeOfHandle(data.handle));
    return status::kNoErr;
}

namespace {

// A placed symbol while the sheet is built.
struct Placed {
    // Belongs to the sheet's symbol list, not to this record.
    SymbolRecord* symbol = nullptr;
    const V36Symbol* stored = nullptr;
    // An earlier symbol of the sheet has the same id. A duplicate gets a new serial and no traits,
    // so it never becomes a component.
    bool duplicate = false;
    std::vector<V36PinTrait> traits;
    std::string designator;  // its kind-17 text
};

// Fills a newly created sheet from one sheet as read. Build() is run once; its phases hand results
// on through members: placed_ (symbols with their pin traits), styles_ (styles by stored index),
// and labels_ with freeTexts_ (net and bus labels waiting for an owner). Failures are raised with
// Signal or FailureSignal and end the whole build; TranslateV36Sheet catches them and destroys the
// partly filled sheet.
class SheetBuilder {
public:
    // Nothing is copied: the old sheet and the project data must outlive the builder. `parts` may
    // be null, in which case every component is made from its symbol alone.
    SheetBuilder(const V36Sheet& old, int32_t sheetNumber, const V36ProjectData* parts, SheetRecord* sheet)
        : old_(old), sheetNumber_(sheetNumber), parts_(parts), sheet_(sheet) {}
    ~SheetBuilder() {
        DestroyImageList(symbolImages_);
        // After a failure this frees the labels that still wait for an owner. After a full run the
        // list is empty, as Nets() moves the rest to the sheet.
        if (freeTexts_) DestroyTextList(freeTexts_);
    }

    // The order matters. Texts need the symbols that own them and the styles. Busses and nets
    // claim labels that Texts() put aside, and nets need the finished busses for their break-outs.
    // Components use the pin names, pin numbers and designators that Texts() collected, and
    // ShownTexts() shows what the components then hold.
    void Build() {
        symbolImages_ = CreateLocalImageList();
        freeTexts_ = CreateTextList();
        if (!symbolImages_ || !freeTexts_) FailureSignal(status::kOutOfMemory);
        Settings();
        Symbols();
        Elements();
        Styles();
        Texts();
        Busses();
        Nets();
        Components();
        ShownTexts();
        // Scaling comes last because every phase before it compares and stores positions in the
        // old resolution; hit tests between scaled and unscaled objects would miss.
        if (gConvert96DPI) Signal(ScaleConvertedSheet(sheet_, kConvertedResolution, kV36Resolution));
    }

private:
    std::string Text(StringSpec spec) const { return V36BlockText(old_.labels, spec); }

    void SheetAttribute(const char* name, const std::string& value) {
        // SetAttributeValue changes the count through a signed 16-bit pointer while the sheet
        // stores it unsigned, so it works on a copy that is written back afterwards. The attribute
        // table itself is created empty on first use.
        int16_t count = int16_t(sheet_->stored.attributeCount);
        if (!sheet_->attributes) {
            sheet_->attributes = AllocHandleClear(gGenPool, 0);
            if (!sheet_->attributes) FailureSignal(status::kOutOfMemory);
        }
        SetAttributeValue(sheet_->stringBlock, sheet_->attributes, 0, &count, name,
                          value.empty() ? kAttributeEmptyValue : value.c_str(), nullptr);
        sheet_->stored.attributeCount = uint16_t(count);
    }

    // ---- Settings ----

    void Settings() {
        const V36SheetSettingsBlock& block = old_.settingsBlock;
        const std::string title = V36CountedText(old_.settingsText);
        if (!title.empty()) SheetAttribute("DrawingTitle", title);
        // The low byte of the second word, taken arithmetically so that the byte order of this
        // machine does not matter.
        sheet_->view.snap = uint8_t(block.words[1] & 0xFF);   // byte 3
        // The raw bytes begin at offset 10 of the block, behind five words, so the indices are
        // written as block offset less 10: offset 21 is bytes[11].
        sheet_->view.showGrid = block.bytes[21 - 10];
        sheet_->view.showRulers = block.bytes[22 - 10];
        sheet_->view.showPageBreaks = block.bytes[23 - 10];
        // Read as signed: a zero or negative spacing is ignored and the new sheet keeps the one it
        // was created with.
        if (int16_t(block.words[3]) > 0) sheet_->view.gridSpacing = int16_t(block.words[3]);
        sheet_->stored.scopeA = 2;
        sheet_->stored.scopeB = 2;
        sheet_->stored.printInColour = 1;
        sheet_->stored.resolution = uint16_t(kV36Resolution);
        // Has to follow the resolution. The size code and orientation are those the new sheet was
        // created with, as nothing here sets them.
        CalcSheetBounds(sheet_->stored.sizeCode, sheet_->stored.orientation, kV36Resolution,
                        &sheet_->sheetBounds);
        // Sheets are counted from 0 and shown from 1: 4 gives "5", and a negative number is
        // treated as 0 and gives "1".
        SheetAttribute("SheetNumber", std::to_string(std::max(sheetNumber_, 0) + 1));
    }

    // ---- Symbols ----

    void Symbols() {
        // The next serial is first raised above every stored id, so that a serial given to a
        // duplicate cannot meet an id further down the list. With the ids 5, 9 and 5, the third
        // symbol gets at least 10.
        uint32_t highest = sheet_->stored.nextSerial;
        for (uint16_t i = 0; i < old_.symbolCount; ++i) highest = std::max(highest, old_.symbols[i].record.id + 1);
        sheet_->stored.nextSerial = highest;
        std::set<uint32_t> seen;
        const bool longHead = IsV36GraphicsVersion(old_.start);
        for (uint16_t i = 0; i < old_.symbolCount; ++i) {
            const V36Symbol& stored = old_.symbols[i];
            V36SymbolView view;
            Signal(BuildV36SymbolView(stored, longHead, old_.images, symbolImages_, &view));
            Placed placed;
            placed.stored = &stored;
            // insert() reports false for an id already in the set, so the first symbol with an id
            // keeps it and later ones count as duplicates.
            placed.duplicate = !seen.insert(stored.record.id).second;
            SymbolRecord* symbol = CreateSymbol();
            if (!symbol) FailureSignal(status::kOutOfMemory);
            symbol->position = stored.record.position;
            symbol->serial = placed.duplicate ? sheet_->stored.nextSerial++ : stored.record.id;
            const uint8_t flags = stored.record.flags;
            // The stored bits are renumbered: 0x08 becomes the port flag, 0x04 becomes 0x8 and
            // 0x02 becomes 0x80. They must not be copied over as they are.
            if (flags & 0x08) symbol->flags |= kSymbolFlagPort;
            if (flags & 0x04) symbol->flags |= 0x8;
            if (flags & 0x02) symbol->flags |= kSymbolFlag128;
            // The transformation code sits in the low flag bits; this is the turn that undoes the
            // one built into the definition.
            symbol->flags |= view.transform & kSymbolFlagTransform;
            symbol->mapId = -1;
            // The symbol joins the sheet before the definition can fail to be added, so a failure
            // there destroys it with the sheet.
            LLAppend(sheet_->symbolList, symbol);
            if (!view.data.empty()) {
                symbol->mapId = AddSymbolToMap(sheet_->symbolMap, view.data.data(), int32_t(view.data.size()),
                                               symbolImages_);
                if (symbol->mapId < 0) FailureSignal(status::kOutOfMemory);
            }
            if (stored.record.classId != 0 && gConvertClassID)
                SymbolAttribute(symbol, GetMappedAttributeName(kAttrNameClassIDEntry),
                                std::to_string(stored.record.classId));
            // Without traits the later phases treat a duplicate as a plain symbol: its pin texts
            // are dropped, its name text becomes a net symbol text, and Components() leaves it
            // alone.
            if (!placed.duplicate) placed.traits = view.traits;
            placed.symbol = symbol;
            // Exactly one entry is added per stored symbol, duplicates included, because
            // PlacedOf() uses the index in the old sheet as the index here.
            placed_.push_back(placed);
        }
    }

    void SymbolAttribute(SymbolRecord* symbol, const std::string& name, const std::string& value) {
        // A mapped attribute name can be empty; the attribute is then left out. An empty value, in
        // contrast, is stored through the placeholder text.
        if (name.empty()) return;
        SetSymbolAttribute(symbol, sheet_->stringBlock, name.c_str(),
                           value.empty() ? kAttributeEmptyValue : value.c_str(), nullptr);
    }

    Placed* PlacedOf(uint16_t number) {
        // Null when no symbol has the number. The pointer leads into placed_, which stops growing
        // once Symbols() is done; adding entries later would invalidate pointers still in use.
        const int32_t index = FindV36Symbol(&old_, number);
        return index < 0 ? nullptr : &placed_[size_t(index)];
    }

    // ---- Sheet graphics ----

    void Elements() {
        if (!IsV36GraphicsVersion(old_.start)) return;
        for (uint16_t i = 0; i < old_.elements.count; ++i) {
            OSStatus st = status::kNoErr;
            // Images of sheet graphics go straight into the sheet's own list, whereas those of
            // symbols pass through symbolImages_.
            ElementRecord* e = BuildV36Element(old_.elements.items[i], old_.images, sheet_->imageList, false, &st);
            Signal(st);
            if (e) LLPush(sheet_->elementList, e);  // the last stored ends up first
        }
    }

    // ---- Styles ----

    void Styles() {
        // styles_ is filled in stored order, as StyleOf() uses a text's stored style number as its
        // index.
        if (!BuildV36TextStyles(old_.styles, false, sheet_->styleList, &styles_)) FailureSignal(status::kOutOfMemory);
        if (styles_.empty()) return;
        txStyle* first = styles_.front();
        // The first stored style also becomes the sheet's current style and the style of each
        // entry in the theme table.
        if (sheet_->currentTextStyle) CopyTextStyle(first, sheet_->currentTextStyle);
        if (sheet_->themeTable)
            for (txStyle* theme : sheet_->themeTable->styles)
                if (theme) CopyTextStyle(first, theme);
    }

    txStyle* StyleOf(const V36TextRecord& record) {
        // A style number outside the list falls back to the first style, and without any styles to
        // the sheet's current one. That one may be missing, so callers have to allow for null.
        if (record.style < styles_.size()) return styles_[record.style];
        if (!styles_.empty()) return styles_.front();
        return sheet_->currentTextStyle;
    }

    // ---- Texts ----

    TextRecord* MakeText(const V36TextRecord& record, uint16_t kind, const std::string& text) {
        // The finished text is in no list and has no owner yet. The caller sets the owner and
        // appends it, or frees it as AddFrame() does.
        TextRecord* t = CreateTextElement();
        if (!t) FailureSignal(status::kOutOfMemory);
        t->kind = kind;
        t->flags = ConvertV36TextFlags(record.flagsA);
        t->style = StyleOf(record);
        SetTextRecordString(t, sheet_->stringBlock, text.c_str());
        // A macro that ConvertMacroString refuses is dropped; the text then keeps its plain string
        // and does not get the macro flag.
        if (record.flagsB & kV36TextMacro) {
            std::string rewritten;
            if (ConvertMacroString(Text(record.macro), &rewritten)) {
                SetTextRecordMacroString(t, sheet_->stringBlock, rewritten.c_str());
                t->flags |= kTextFlagMacro;
            }
        }
        // The metrics stay zero for a text without a style, so its baseline is worked out with an
        // ascent of 0.
        StyleMetrics metrics{};
        if (t->style) GetStyleMetrics(t->style, &metrics);
        // Old records give a box, current ones a baseline point. The conversion needs the style's
        // ascent and the rotation flags, so both are set before it; the bounds are then computed
        // from the new position.
        t->position = CalcTextBaseLineFromV6Bounds(record.bounds, metrics.ascent, t->flags & kTextFlagRotation);
        CalcTextBounds(nullptr, t, sheet_->stringBlock);
        return t;
    }

    void AddText(TextRecord* t) { LLAppend(sheet_->textList, t); }

    // A frame shows its rewritten macro text when it has one, else its text.
    void AddFrame(const V36TextRecord& record, const std::string& text, int64_t owner) {
        std::string shown = text;
        if (record.flagsB & kV36TextMacro) {
            std::string rewritten;
            if (ConvertMacroString(Text(record.macro), &rewritten)) shown = rewritten;
        }
        // The text is only a carrier for position, style and rotation. It is freed as soon as the
        // frame is made, and before the frame is checked, so that a failure does not lose it.
        TextRecord* t = MakeText(record, kTextKindFree, shown);
        // Drops everything but the rotation, including the macro flag that MakeText() may just
        // have set: the frame already holds the rewritten text.
        t->flags &= kTextFlagRotation;
        TextFrameHandle frame = CreateTextFrameFromTextElement(t, sheet_->stringBlock, sheet_->styleList, true, nullptr);
        MemFreePtr(reinterpret_cast<Ptr>(t));
        if (!frame) FailureSignal(status::kOutOfMemory);
        (*frame)->owner = owner;
        LLAppend(sheet_->textFrameList, frame);
    }

    void Texts() {
        for (uint16_t i = 0; i < old_.textCount; ++i) ConvertText(old_.texts[i]);
    }

    // Sorts one stored text by its kind. Positive kinds name a pin. Designators, attributes,
    // names, spice texts and part fields need their symbol and are dropped without one; net and
    // bus labels wait for a net or bus; free texts become frames.
    void ConvertText(const V36TextRecord& record) {
        const std::string text = Text(record.text);
        Placed* owner = PlacedOf(record.symbol);
        const int64_t ownerWord = owner ? TextOwnerSerial(owner->symbol->serial) : 0;
        if (record.kind > 0) return PinText(record, text, owner);
        switch (record.kind) {
            case kV36TextDesignator: {
                // For a designator this flag marks a frame; PinText() reads the same bit as "pin
                // number".
                if (record.flagsA & kV36TextPinNumberOrFrame) return AddFrame(record, text, 0);
                if (!owner) return;
                // A symbol with pins becomes a component later, so its designator is only
                // remembered here and assigned by Components(). A symbol without pins gets it at
                // once as its reference name.
                const bool pins = !owner->traits.empty();
                TextRecord* t = MakeText(record, pins ? kTextKindCompDesignator : kTextKindDesignator, text);
                t->owner = ownerWord;
                AddText(t);
                owner->designator = text;
                if (!pins) SetSymbolRefName(owner->symbol, sheet_->stringBlock, text.c_str());
                return;
            }
            case kV36TextAttribute: {
                if (!owner) return;
                const std::string name = GetMappedAttributeName(
                    (record.flagsA & kV36TextSecondAttribute) ? kAttrNameSecondEntry : kAttrNameValueEntry);
                SymbolAttribute(owner->symbol, name, EscapeAttributeValue(text));
                // The text holds a reference such as "{Value}" instead of the value itself, which
                // now sits in the symbol's attribute; ShownTexts() expands it once everything is
                // stored.
                TextRecord* t = MakeText(record, kTextKindSymbolAttribute, "{" + name + "}");
                t->owner = ownerWord;
                AddText(t);
                return;
            }
            case kV36TextFree: return AddFrame(record, text, 0);
            case kV36TextName: {
                if (!owner) return;
                TextRecord* t = MakeText(record, owner->duplicate ? kTextKindNetSymbol : kTextKindSymbolName, text);
                t->owner = ownerWord;
                AddText(t);
                return;
            }
            case kV36TextNetLabel:
            case kV36TextBusLabel: {
                TextRecord* t =
                    MakeText(record, record.kind == kV36TextNetLabel ? kTextKindSignal : kTextKindBuss, text);
                // The label waits in two places: freeTexts_ owns the text and labels_ finds it by
                // number. The kind set here is provisional, as GiveLabels() or the end of Nets()
                // sets the final one.
                labels_.push_back(Label{t, record.label, record.kind == kV36TextBusLabel});
                LLAppend(freeTexts_, t);
                return;
            }
            case kV36TextSpice: {
                if (!owner) return;
                // Escaped before the value macro is put in, so the braces it brings stay braces.
                SymbolAttribute(owner->symbol, GetMappedAttributeName(kAttrNameSpiceEntry),
                                V36ReplaceValueMacro(EscapeAttributeValue(text),
                                                     "{" + GetMappedAttributeName(kAttrNameValueEntry) + "}"));
                return;
            }
            case kV36TextPartFields: {
                if (!owner) return;
                const StringFields fields = ExtractStringFields(text);
                const std::string footprint = BuildFootprintString(fields);
                // Fields are numbered from 1. When a footprint could be built, fields 1 to 3 are
                // not stored one by one and the loop starts at 4; otherwise it stores every
                // non-empty field from 1 on.
                int32_t first = 1;
                if (!footprint.empty()) {
                    SymbolAttribute(owner->symbol, "~~Footprint", EscapeAttributeValue(footprint));
                    SymbolAttribute(owner->symbol, "Footprint", EscapeAttributeValue(footprint));
                    first = 4;
                }
                for (int32_t k = first; k < kSymbolFieldCount; ++k)
                    if (!fields[size_t(k)].empty())
                        SymbolAttribute(owner->symbol, GetStringFieldInfo(k), EscapeAttributeValue(fields[size_t(k)]));
                return;
            }
            default: {
                // A kind without a meaning here stays an ordinary text on the sheet, not a frame,
                // so that its wording is not lost.
                TextRecord* t = MakeText(record, kTextKindFree, text);
                AddText(t);
                return;
            }
        }
    }

    void PinText(const V36TextRecord& record, const std::string& text, Placed* owner) {
        if (!owner) return;
        // Only the first pin with the node number gets the text. Its index i goes into the low
        // bits of the text's kind, which ties the text to that pin. A text that matches no pin is
        // dropped.
        for (size_t i = 0; i < owner->traits.size(); ++i) {
            V36PinTrait& trait = owner->traits[i];
            if (trait.node != uint16_t(record.kind)) continue;
            // The flag decides between number and name. Besides being shown, the text is kept in
            // the trait, from which Components() builds the pin data and pin numbers.
            const bool number = record.flagsA & kV36TextPinNumberOrFrame;
            (number ? trait.number : trait.name) = text;
            TextRecord* t = MakeText(record, uint16_t((number ? kTextKindPinNumber : kTextKindPinName) | i), text);
            t->owner = TextOwnerSerial(owner->symbol->serial);
            AddText(t);
            return;
        }
    }

    // ---- Busses ----

    struct Label {
        // Owned by freeTexts_ until a net or bus takes it, then null here.
        TextRecord* text;
        uint16_t number;
        bool bus;
    };

    // Hands every waiting label with this number to one owner. The first caller wins: a label is
    // cleared once given, so a later wire or segment with the same number finds nothing.
    void GiveLabels(bool bus, uint16_t number, int64_t owner, uint16_t kind) {
        for (Label& label : labels_) {
            if (!label.text || label.bus != bus || label.number != number) continue;
            // Unlinks the text without freeing it; it goes on living in the sheet's text list.
            LLRemoveOrFree(freeTexts_, label.text, nullptr, false);
            label.text->owner = owner;
            label.text->kind = kind;
            AddText(label.text);
            label.text = nullptr;
        }
    }

    // Whether the stored end of segment `s` lies on another segment of the bus (on its line or at
    // one of its ends).
    static bool MeetsOtherSegment(const V36Bus& bus, uint16_t s) {
        // A point lies on a segment when the cross product is zero and it falls within the
        // segment's box. On a segment from h 0 to 100 at v 10, the point h 50, v 10 passes both
        // tests, while h 120, v 10 is on the line but outside the box. The products are 64 bits
        // wide because two 16-bit differences multiplied can exceed 32 bits.
        const Point p = bus.segments[s].end;
        for (uint16_t o = 0; o < bus.record.segmentCount; ++o) {
            // The segment's own end always lies on it and would always count as met.
            if (o == s) continue;
            const Point a = bus.segments[o].start, b = bus.segments[o].end;
            const int64_t cross = int64_t(b.h - a.h) * (p.v - a.v) - int64_t(b.v - a.v) * (p.h - a.h);
            if (cross != 0) continue;
            if (p.h >= std::min(a.h, b.h) && p.h <= std::max(a.h, b.h) && p.v >= std::min(a.v, b.v) &&
                p.v <= std::max(a.v, b.v))
                return true;
        }
        return false;
    }

    // Where a bus wire's end meets another wire of the bus, both become junction ends there (the
    // other wire is split first when the end meets it between its corners), so that the bus's
    // clean-up joins them and its groups hold together.
    static void JoinMeetingBusWires(WireList list) {
        const auto same = [](Point a, Point b) { return a.v == b.v && a.h == b.h; };
        // The wires are listed beforehand because splitting adds pieces while the loop runs. New
        // pieces are still tested as the other wire, but their own ends are not walked.
        std::vector<WireHandle> wires;
        for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) wires.push_back(w);
        for (WireHandle w : wires)
            for (int end = 0; end < 2; ++end) {
                const Point p = end ? WireCorners(w)[(*w)->cornerCount - 1] : WireCorners(w)[0];
                bool met = false;
                for (WireHandle o = FirstWire(list); o; o = NextWire(list, o)) {
                    if (o == w || (*o)->cornerCount < 2) continue;
                    const Point first = WireCorners(o)[0], last = WireCorners(o)[(*o)->cornerCount - 1];
                    if (same(first, p)) {
                        (*o)->end0 = kWireEndJunction;
                        met = true;
                    } else if (same(last, p)) {
                        (*o)->end1 = kWireEndJunction;
                        met = true;
                    } else if (const int32_t n = HitTestWire(o, p, 0, nullptr, false); n >= 0) {
                        // The end lies inside segment n of the other wire, which is cut there. The
                        // piece split off belongs to no list until it is pushed, so a missing push
                        // would lose that part of the bus.
                        WireHandle piece = SplitWire(o, n, p, false);
                        if (!piece) FailureSignal(status::kOutOfMemory);
                        LLPush(list, piece);
                        met = true;
                    }
                }
                // Set after the walk, so that an end that meets several wires marks them all
                // before its own end is changed.
                if (met) (end ? (*w)->end1 : (*w)->end0) = kWireEndJunction;
            }
    }

    void Busses() {
        for (uint16_t i = 0; i < old_.busCount; ++i) {
            const V36Bus& stored = old_.busses[i];
            if (stored.record.segmentCount == 0) continue;
            BussHandle buss = CreateBuss(sheet_->bussList);
            if (!buss) FailureSignal(status::kOutOfMemory);
            SetBussName(buss, sheet_->stringBlock, V36CountedText(stored.record.name).c_str());
            for (uint16_t s = 0; s < stored.record.segmentCount; ++s) {
                const V36BusSegment& segment = stored.segments[s];
                Point end = segment.end;
                // An end where another segment of the bus meets this one stays where it is, so
                // that the bus stays whole there (an L-shaped bus is one bus).
                if (!(segment.flags & kBusSegmentWhole) && !MeetsOtherSegment(stored, s)) {
                    // Ends that run more than 4 units to the right move by h -1, v -2, all others
                    // by h -2, v -1. From h 10 to an end at h 100, v 50 the new end is h 99, v 48;
                    // a vertical segment that ends at h 50, v 100 then ends at h 48, v 99.
                    if (end.h - segment.start.h > 4) {
                        end.h = int16_t(end.h - 1);
                        end.v = int16_t(end.v - 2);
                    } else {
                        end.h = int16_t(end.h - 2);
                        end.v = int16_t(end.v - 1);
                    }
                }
                WireHandle wire = CreateWire((*buss)->wires);
                if (!wire || !InsertWireCorner(wire, segment.start, -1) || !InsertWireCorner(wire, end, -1))
                    FailureSignal(status::kOutOfMemory);
                (*wire)->flags = kWireFlagBuss;
                CalcWireBounds(wire);
                // The segment's label word is the only field that holds the bus's label number.
                GiveLabels(true, segment.label, BussOwnerWord(buss), kTextKindBuss);
            }
            JoinMeetingBusWires((*buss)->wires);
            // The clean-up may change the set of wires, so the bounds of the bus are taken only
            // after it.
            CleanupBussWires(buss, nullptr);
            CalcBussBounds(buss);
        }
    }

    // ---- Nets ----

    // The tail symbol's definition, made once per sheet.
    int32_t TailDefinition() {
        // The definition is shared by all tails of the sheet and made at the first dangling end,
        // so a sheet without one gets none.
        if (tailMapId_ >= 0) return tailMapId_;
        LinkListHeader* elements = CreateElementList(symbolImages_);
        if (!elements) FailureSignal(status::kOutOfMemory);
        ElementRecord* pin = BuildNodeElement(Point{0, 0}, Point{0, 0}, 1, 0, false, 0, false, 0, false, 0);
        ElementRecord* line = BuildCommonElement(kElementLine, Point{2, 0}, Point{18, 0}, 1, 0, 0, false, false, 0,
                                                 false, 0, false);
        // Each element is pushed as soon as it exists, even if the other failed, so that
        // destroying the list frees whichever was made. The missing data handle then reports the
        // failure.
        if (line) LLPush(elements, line);
        if (pin) LLPush(elements, pin);
        HandleHolder data;
        if (pin && line) data.handle = ElementsToSymbolData(elements, nullptr, nullptr, nullptr, false, nullptr);
        DestroyElementList(elements);
        if (!data.handle) FailureSignal(status::kOutOfMemory);
        tailMapId_ = AddSymbolToMap(sheet_->symbolMap, *data.handle, int32_t(SizeOfHandle(data.handle)), nullptr);
        if (tailMapId_ < 0) FailureSignal(status::kOutOfMemory);
        return tailMapId_;
    }

    // A tail symbol on the wire's last corner, turned along its last segment; its pin entry.
    SymbolRecord* AddTailSymbol(WireHandle wire) {
        const int32_t n = (*wire)->cornerCount;
        if (n < 1) return nullptr;
        const Point end = WireCorners(wire)[n - 1];
        // The tail continues the direction of the last segment. A wire with a single corner has no
        // direction and counts as running down.
        int32_t orient = n >= 2 ? CalcLineOrient(WireCorners(wire)[n - 2], end) : 4;
        uint32_t turn = 0;
        switch (orient) {
            case 0: turn = 3; break;  // up
            case 4: turn = 1; break;  // down
            case 6: turn = 2; break;  // left
            default: break;
        }
        SymbolRecord* tail = CreateSymbol();
        if (!tail) FailureSignal(status::kOutOfMemory);
        tail->position = end;
        tail->flags = kTailSymbolFlags | turn;
        tail->mapId = TailDefinition();
        // Adding the tail to the sheet comes before its serial is used: Net() makes it the owner
        // of the label.
        AddSymbolToSheet(sheet_, tail);
        return tail;
    }

    void Nets() {
        for (uint16_t i = 0; i < old_.netCount; ++i) Net(old_.nets[i]);
        // Labels that no net or bus took are free texts.
        while (auto* t = static_cast<TextRecord*>(LLPop(freeTexts_, false))) {
            // All nets and busses have had their turn, so what is left in freeTexts_ belongs to
            // nobody and is kept as plain text.
            t->owner = 0;
            t->kind = kTextKindFree;
            AddText(t);
        }
        // Busses are split into their connected groups only after the last net, when every
        // break-out row exists. The loop walks a list taken beforehand, since the call is handed
        // the bus list itself.
        for (BussHandle buss : V36ListItems<BussHandle>(sheet_->bussList))
            SplitBussGroups(buss, sheet_->bussList, sheet_->breakOutTable, sheet_->symbolList, sheet_->textList,
                            nullptr, nullptr);
    }

    void Net(const V36Net& net) {
        SignalHandle signal = CreateSignal(nullptr);
        if (!signal) FailureSignal(status::kOutOfMemory);
        // Destroys the signal, with the wires already in it, unless it reaches the sheet's signal
        // list, where the pointer is cleared.
        struct Guard {
            SignalHandle signal;
            ~Guard() {
                if (signal) DestroySignal(signal);
            }
        } guard{signal};
        const std::string name = Text(net.record.name);
        if (!name.empty()) SetSignalName(signal, sheet_->stringBlock, name.c_str());
        // The usual priority is 16 with the high-priority flag and 0 without it, and only a
        // deviation is stored. With the flag set, 16 adds no attribute and 5 adds "5".
        const uint16_t normal = (net.record.flags & kV36NetHighPriority) ? 16 : 0;
        if (net.record.priority != normal)
            SetSignalAttribute(signal, sheet_->stringBlock, "Priority", std::to_string(net.record.priority).c_str());

        std::map<uint32_t, uint16_t> ends;  // node index -> end word
        for (uint16_t n = 0; n < net.nodeCount; ++n) {
            const V36NodeEntry& node = net.nodes[n];
            // A node counts as a junction until a pin is found at its point. This also holds for a
            // node that names a symbol the sheet lacks, or a symbol with no pin exactly there.
            uint16_t word = kJunction;
            if (node.symbol <= 0) {
                // The symbol number is stored negated: -12 names symbol 12, and 0 names symbol 0.
                Placed* placed = PlacedOf(uint16_t(-node.symbol));
                if (placed) {
                    Point at = node.point;
                    const int32_t pin = HitTestSymbolPin(sheet_, placed->symbol, &at, 0);
                    if (pin >= 0) {
                        const int32_t entry = AddPinToSignal(signal, placed->symbol, uint16_t(pin));
                        if (entry < 0) FailureSignal(status::kOutOfMemory);
                        word = uint16_t(entry);
                    }
                }
            }
            // Links refer to nodes by this stored index, not by their position in the list.
            ends[node.index] = word;
        }
        auto endOf = [&ends](uint32_t index) {
            // An index that no node carries, such as the 0 that stands for none, gives a free end.
            auto found = ends.find(index);
            return found == ends.end() ? kFreeEnd : found->second;
        };

        for (uint16_t l = 0; l < net.linkCount; ++l) {
            const V36Link& link = net.links[l];
            WireHandle wire = CreateWire(nullptr);
            if (!wire) FailureSignal(status::kOutOfMemory);
            bool ok = InsertWireCorner(wire, link.record.start, -1);
            for (uint32_t c = 0; c < link.cornerCount && ok; ++c) ok = InsertWireCorner(wire, link.corners[c], -1);
            ok = ok && InsertWireCorner(wire, link.record.end, -1);
            if (!ok) {
                // The wire is not in the signal yet, so the guard would not free it.
                DestroyWire(wire);
                FailureSignal(status::kOutOfMemory);
            }
            (*wire)->end0 = endOf(link.record.startNode);
            (*wire)->end1 = endOf(link.record.endNode);
            const bool dangling = link.record.flags & kV36LinkDangling;
            const bool onBus = link.record.flags & kV36LinkOnBus;
            // The dangling or bus end goes last.
            if ((dangling || onBus) && link.record.startNode == 0) ReverseWire(wire);
            LLAppend((*signal)->wires, wire);
            if (dangling) {
                SymbolRecord* tail = AddTailSymbol(wire);
                // The tail symbol has a single pin, hence pin 0. It is never null here, because
                // the wire has at least its start and end corners.
                const int32_t entry = AddPinToSignal(signal, tail, 0);
                if (entry < 0) FailureSignal(status::kOutOfMemory);
                (*wire)->end1 = uint16_t(entry);
                // The label of a dangling wire belongs to its tail symbol; in the other branch it
                // belongs to the net as a whole.
                GiveLabels(false, link.record.label, TextOwnerSerial(tail->serial), kTextKindNetSymbol);
            } else {
                GiveLabels(false, link.record.label, SignalOwnerWord(signal), kTextKindSignal);
            }
            if (onBus) BreakOut(wire);
            // Follows BreakOut(), which may have removed the last corner.
            CalcWireBounds(wire);
        }
        CleanupSignalWires(signal, nullptr);
        // Tested after the clean-up, which can change the signal's wires. A net kept here needs at
        // least one pin and one wire.
        if ((*signal)->pinCount > 0 && FirstWire((*signal)->wires)) {
            CalcSignalBounds(signal);
            LLAppend(sheet_->signalList, signal);
            guard.signal = nullptr;
            return;
        }
        // A net without pins or wires: its labels become free texts.
        for (TextRecord* t : V36ListItems<TextRecord*>(sheet_->textList))
            if (t->owner == SignalOwnerWord(signal) && t->kind == kTextKindSignal) {
                // The guard is about to destroy the signal, so labels that GiveLabels() gave to it
                // must not go on naming it as owner.
                t->owner = 0;
                t->kind = kTextKindFree;
            }
    }

    // The wire's last segment becomes a break-out of the bus its end lies on.
    void BreakOut(WireHandle wire) {
        const int32_t n = (*wire)->cornerCount;
        if (n < 2) return;
        Point end = WireCorners(wire)[n - 1];
        WireHandle bussWire = nullptr;
        int32_t segment = 0;
        Point hit{};
        BussHandle buss = HitTestBussList(sheet_, end, kBusHitSlop, false, &bussWire, &segment, &hit);
        if (!buss) return;
        // The break-out runs from the bus to the corner before the wire's end. With corners A, B,
        // C the row gets C and B and the wire is cut to A, B. A wire of two corners keeps both,
        // and the row gets its end twice.
        const Point inner = n >= 3 ? WireCorners(wire)[n - 2] : end;
        const int32_t row = AddBussBreakout(sheet_->breakOutTable, buss, end, inner);
        if (row < 0) FailureSignal(status::kOutOfMemory);
        if (n >= 3) RemoveWireCorners(wire, n - 1, 1);
        (*wire)->end1 = uint16_t(0x8000 | (row & kWireEndIndexMask));
    }

    // ---- Components ----

    uint32_t PinData(const V36PinTrait& pin) {
        Handle record = CreateNewPinData();
        if (!record) FailureSignal(status::kOutOfMemory);
        std::string name = pin.name;
        // The name ends at the first escape character; it and everything behind it are cut off.
        const size_t esc = name.find('\x1B');
        if (esc != std::string::npos) name.resize(esc);
        SetPinDataName(record, sheet_->stringBlock, name.c_str());
        SetPinDataType(record, pin.type, false);
        const int32_t id = AddPinDataToTable(sheet_->pinDataTable, record);
        // The record is freed before the table's answer is checked, so neither outcome leaves it
        // behind.
        DestroyPinData(record);
        if (id < 0) FailureSignal(status::kOutOfMemory);
        return uint32_t(id);
    }

    // Makes the component a description gives, its symbols' definitions from `definitionIds`
    // (sheet map ids), and installs it.
    ComponentRecord* MakeComponent(const ConvertedComp& comp, const std::vector<int32_t>& mapIds) {
        // mapIds runs parallel to comp.symbols and must hold an entry for each; -1 stands for a
        // symbol without a definition. The component to use afterwards is the one
        // InstallCompInSheet returns.
        ComponentRecord* c = CreateComponent(0, 1, int32_t(comp.symbols.size()), int32_t(comp.sections.size()), 1);
        if (!c) FailureSignal(status::kOutOfMemory);
        struct Guard {
            ComponentRecord* c;
            ~Guard() {
                if (c) FreeComponent(c);
            }
        } guard{c};
        SetCompName(c, sheet_->stringBlock, 0, comp.name.c_str());
        if (!comp.prefix.empty()) SetCompRefPrefix(c, sheet_->stringBlock, comp.prefix.c_str());
        for (size_t s = 0; s < comp.symbols.size(); ++s) {
            CompSymbols(c)[s].mapId = mapIds[s];
            CompSymbols(c)[s].secondMapId = -1;
            const auto& pins = comp.symbols[s].pins;
            if (pins.empty()) continue;
            auto* ids = reinterpret_cast<uint32_t*>(AllocPtrClear(gGenPool, uint32_t(4 * pins.size())));
            if (!ids) FailureSignal(status::kOutOfMemory);
            // The array is attached before it is filled: PinData() can fail, and the guard then
            // frees the array with the component. The hidden-pin table below follows the same
            // order.
            SetCompSymbolPinDataIds(c, int32_t(s), ids);
            for (size_t p = 0; p < pins.size(); ++p) ids[p] = PinData(pins[p]);
        }
        for (size_t s = 0; s < comp.sections.size(); ++s) {
            const ConvertedComp::Section& from = comp.sections[s];
            ComponentSection* section = CreateCompSection(1, int32_t(from.pinNumbers.size()));
            if (!section) FailureSignal(status::kOutOfMemory);
            section->symbolIndex = from.symbolIndex;
            section->suffix = OverlayStringBlock(sheet_->stringBlock, from.suffix.data(), int32_t(from.suffix.size()),
                                                 nullptr);
            for (size_t p = 0; p < from.pinNumbers.size(); ++p)
                SetCompSectionPinNumber(section, sheet_->stringBlock, 0, int32_t(p), from.pinNumbers[p].c_str());
            SetCompSection(c, int32_t(s), section);
        }
        if (!comp.hiddenPins.empty()) {
            auto* table = reinterpret_cast<CompHiddenPin*>(
                AllocPtrClear(gGenPool, uint32_t(sizeof(CompHiddenPin) * comp.hiddenPins.size())));
            if (!table) FailureSignal(status::kOutOfMemory);
            CompHiddenPins(c)[0] = table;
            for (size_t h = 0; h < comp.hiddenPins.size(); ++h) {
                const auto& pin = comp.hiddenPins[h];
                table[h].number = OverlayStringBlock(sheet_->stringBlock, pin.number.data(), int32_t(pin.number.size()),
                                                     nullptr);
                // PinData() reads just the name and the type, so the other parts of the trait stay
                // empty. The type of a hidden pin is 0.
                table[h].pinDataId = PinData(V36PinTrait{0, 0, pin.name, {}});
            }
        }
        // Released before the install, which takes over the component.
        guard.c = nullptr;
        return InstallCompInSheet(sheet_, c);
    }

    void Components() {
        for (Placed& placed : placed_) {
            SymbolRecord* symbol = placed.symbol;
            const std::string storedName = Text(placed.stored->record.name);
            // A symbol without pins gets no component. It keeps its stored name, except for a
            // duplicate or an empty name.
            if (placed.traits.empty()) {
                if (!placed.duplicate && !storedName.empty())
                    SetSymbolName(symbol, sheet_->stringBlock, storedName.c_str());
                continue;
            }
            int32_t sectionIndex = -1;
            // The project's part is found by the symbol's stored id and the sheet number. It is
            // used only if its component could be built and the section is known; otherwise a
            // one-section component is made from the symbol itself.
            const V36ProjectPart* part =
                parts_ ? GetSymbolsPart(parts_, placed.stored->record.id, sheetNumber_, &sectionIndex) : nullptr;
            ConvertedComp single;
            const ConvertedComp* comp = nullptr;
            std::vector<int32_t> mapIds;
            std::string designator;
            int32_t slot = 0;
            if (part && part->built && sectionIndex >= 0) {
                comp = &part->comp;
                const V36PartSectionInfo& section = part->sections[size_t(sectionIndex)];
                slot = std::max(section.index, 0);
                for (const ConvertedComp::Symbol& s : comp->symbols) {
                    int32_t id = -1;
                    // A definition index outside the project's table leaves -1, a component symbol
                    // without a drawing.
                    if (s.definition >= 0 && size_t(s.definition) < parts_->definitions.size()) {
                        const std::string& data = parts_->definitions[size_t(s.definition)];
                        id = AddSymbolToMap(sheet_->symbolMap, data.data(), int32_t(data.size()), parts_->images);
                        if (id < 0) FailureSignal(status::kOutOfMemory);
                    }
                    mapIds.push_back(id);
                }
                // When the part has one symbol and no drawing for it, the drawing of the placed
                // symbol serves.
                if (comp->symbols.size() == 1 && mapIds[0] < 0) mapIds[0] = symbol->mapId;
                // A one-section part takes its pins from the symbol's pin traits.
                if (part->sections.size() == 1) {
                    // The project's description is constant and may serve other sheets, so it is
                    // changed in a copy. The copy takes pins and numbers from the symbol, where
                    // the texts of this sheet have put them.
                    single = *comp;
                    if (single.symbols.empty()) single.symbols.emplace_back();
                    single.symbols[0].pins = placed.traits;
                    if (single.sections.empty()) single.sections.push_back(ConvertedComp::Section{"A", 0, {}});
                    single.sections[0].pinNumbers.clear();
                    for (const V36PinTrait& t : placed.traits) single.sections[0].pinNumbers.push_back(t.number);
                    comp = &single;
                    mapIds.assign(1, symbol->mapId);
                }
                // The second tab-separated field of the part is its designator, without a section
                // suffix.
                ExtractDelimitedString(JoinFields(part->fields), 2, '\t', &designator);
            } else {
                single.name = storedName;
                single.symbols.emplace_back();
                single.symbols[0].pins = placed.traits;
                ConvertedComp::Section section{"A", 0, {}};
                for (const V36PinTrait& t : placed.traits) section.pinNumbers.push_back(t.number);
                single.sections.push_back(section);
                designator = placed.designator;
                // A designator text may carry its section behind a dot. Only what follows the last
                // dot is cut: "U3.1" becomes "U3".
                const size_t dot = designator.rfind('.');
                if (dot != std::string::npos) designator.resize(dot);
                if (!designator.empty()) {
                    char prefix[kCompTextSize] = {};
                    // Copying one byte less than the cleared buffer holds keeps the final zero, so
                    // an overlong designator is shortened, not left unterminated.
                    std::strncpy(prefix, designator.c_str(), sizeof prefix - 1);
                    RefDesToPrefix(prefix);
                    single.prefix = prefix;
                }
                comp = &single;
                mapIds.assign(1, symbol->mapId);
            }
            ComponentRecord* c = MakeComponent(*comp, mapIds);
            if (!c) FailureSignal(status::kOutOfMemory);
            symbol->component = c;
            uint16_t symbolIndex = 0;
            // The slot picks the section, and the section names the symbol that shows it. A slot
            // beyond the sections falls back to symbol 0.
            if (comp->sections.size() > size_t(slot)) symbolIndex = comp->sections[size_t(slot)].symbolIndex;
            symbol->kind.comp.symbol = uint8_t(symbolIndex);
            symbol->kind.comp.package = 0;
            symbol->kind.comp.nameIndex = 0;
            // Only a component taken from the project replaces the symbol's own drawing. One made
            // from the symbol already refers to it.
            if (comp != &single && symbolIndex < mapIds.size() && mapIds[symbolIndex] >= 0)
                symbol->mapId = mapIds[symbolIndex];
            // The designator goes into the sheet's annotation as a pending change;
            // WriteConvertedSheet commits it before writing.
            if (!designator.empty()) SetSymbolAnnotation(sheet_, symbol->serial, designator.c_str(), slot);
        }
    }

    // What a placed part shows follows what the sheet now stores: its designator text the
    // designator (and slot) it was given, its attribute texts the values their field references
    // name, kept as the references they expand from.
    void ShownTexts() {
        for (const Placed& placed : placed_) {
            SymbolRecord* symbol = placed.symbol;
            if (!symbol->component) continue;
            char designator[kAnnotationTextSize] = "";
            GetSymbolsDisplayDesignator(sheet_, symbol, designator);
            // Without a displayed designator the text keeps the wording it had in the old sheet.
            if (!designator[0]) continue;
            for (auto* t = static_cast<TextRecord*>(LLFirst(sheet_->textList)); t; t = t->link)
                if (t->kind == kTextKindCompDesignator && t->owner == TextOwnerSerial(symbol->serial))
                    ChangeSheetText(sheet_, t, designator, nullptr);
        }
        // A separate pass behind the designators, so that references are expanded from finished
        // values. Texts that already carry a macro are left as they are.
        for (auto* t = static_cast<TextRecord*>(LLFirst(sheet_->textList)); t; t = t->link)
            if (t->kind == kTextKindSymbolAttribute && !(t->flags & kTextFlagMacro))
                ExpandTextRecordMacros(sheet_, t, nullptr, false);
    }

    // Puts a tab between the fields and keeps empty ones, so the field numbers still fit when
    // ExtractDelimitedString counts them.
    static std::string JoinFields(const std::vector<std::string>& fields) {
        std::string joined;
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i) joined += '\t';
            joined += fields[i];
        }
        return joined;
    }

    const V36Sheet& old_;
    int32_t sheetNumber_;
    const V36ProjectData* parts_;
    SheetRecord* sheet_;
    ImageList* symbolImages_ = nullptr;
    LinkListHeader* freeTexts_ = nullptr;
    // One entry per stored symbol, in stored order; PlacedOf() depends on it.
    std::vector<Placed> placed_;
    std::vector<txStyle*> styles_;
    std::vector<Label> labels_;
    // Map id of the shared tail symbol, -1 until the first dangling wire needs it.
    int32_t tailMapId_ = -1;
};

}  // namespace

// On success the caller owns *out. On failure *out stays null and everything built so far is
// destroyed; the old sheet is only read.
OSStatus TranslateV36Sheet(const V36Sheet& old, int32_t sheetNumber, const V36ProjectData* parts,
                           SheetRecord** out) {
    *out = nullptr;
    SheetRecord* sheet = CreateDrawing();
    if (!sheet) return status::kOutOfMemory;
    const OSStatus st = CatchSignals([&] {
        // The builder lives inside the guarded call, so its waiting labels and symbol images are
        // gone before the sheet itself is destroyed below.
        SheetBuilder builder(old, sheetNumber, parts, sheet);
        builder.Build();
    });
    if (st != status::kNoErr) {
        DestroySheet(sheet);
        return st;
    }
    *out = sheet;
    return status::kNoErr;
}

OSStatus WriteConvertedSheet(SheetRecord* sheet, const FileSpec* target, char* message, int32_t messageSize) {
    // Emptied first, so that the caller never reads an old message when the writer sets none.
    if (message && messageSize > 0) message[0] = 0;
    // The designators given during translation are pending changes of the sheet's map; the file
    // keeps only what is committed.
    if (sheet && sheet->annotationMap) ApplyAnnotationMapChanges(sheet->annotationMap, nullptr);
    return WriteSheetFile(sheet, target, message, messageSize);
}

}  // namespace plexa
