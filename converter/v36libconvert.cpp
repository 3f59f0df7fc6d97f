// The conversion of version-3.6 libraries.
#include "converter/v36libconvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "converter/options.h"
#include "converter/output.h"
#include "converter/progress.h"
#include "converter/report.h"
#include "converter/scale72.h"
#include "converter/v36library.h"
#include "converter/v36translate.h"
#include "foundation/filespec.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/signals.h"
#include "foundation/stream.h"
#include "foundation/strings.h"
#include "graphics/textstyle.h"
#include "library/libfile.h"
#include "model/listscale.h"
#include "model/attributes.h"
#include "model/elements.h"
#include "model/imagelist.h"
#include "model/libitem.h"
#include "model/pindata.h"
#include "model/symboldata.h"
#include "model/textframes.h"
#include "model/textmacros.h"
#include "model/texts.h"
#include "model/themes.h"

namespace plexa {
namespace {

// A converted item gets one symbol definition and one section, with this name and the suffix
// below. The prefix is a default that a text of the item may replace.
constexpr const char* kSymbolName = "Part 1";
constexpr const char* kSectionSuffix = "A";
constexpr const char* kDefaultPrefix = "U";
constexpr const char* kFootprintAttribute = "Footprint";
constexpr uint32_t kSymbolFlag128 = 128;
// Bits that are joined with OR, so 0x3 places both the name and the reference designator.
constexpr uint8_t kPlaceName = 0x1, kPlaceRefDes = 0x2;
// The low 14 bits of a pin text's kind are the index of its pin; the bits above tell a pin number
// from a pin name.
constexpr uint16_t kPinTextIndexMask = 0x3FFF;

// Ties a drawn pin to the value that stored pin texts use for it. The element belongs to the
// view's element list; its address also serves as the pin's identity in SortView.
struct Pin {
    ElementRecord* element;
    uint16_t value;  // the node value that pin texts name
};

// The drawing of an item while it is built, and its pins.
struct View : V36Drawing {
    std::vector<Pin> pins;  // in the order of the element list once sorted
};

// Destroys the item it holds at the end of the scope, so an early return frees a half-built item.
// To hand an item out, swap a null in, as TranslateV36LibItem does.
struct ItemHolder {
    LibraryItem* item = nullptr;
    ~ItemHolder() { DestroyLibraryItem(item); }
};

// Frees the handle at the end of the scope. The callers pass on its bytes, not the handle's
// ownership.
struct HandleHolder {
    Handle handle = nullptr;
    ~HandleHolder() {
        if (handle) MemFree(handle);
    }
};

// The item starts zeroed, so the destructor can run on it also after a read that stopped early.
struct ReadItem {
    V36LibItem item{};
    ~ReadItem() { FreeV36LibItem(&item); }
};

// ---- The canonical order of a view ----

bool IsPin(const ElementRecord* e) { return e->kind == kElementNode; }

// Puts the same items back in a new order: the list is emptied without freeing them. LLPush adds
// at the front, so the vector is walked backwards; for a, b, c it pushes c, b, a and the list
// reads a, b, c.
template <class T>
void Rebuild(LinkListHeader* list, const std::vector<T>& items) {
    LLRemoveOrFreeAll(list, false);
    for (auto it = items.rbegin(); it != items.rend(); ++it) LLPush(list, *it);
}

// A view that shows an image or a filled shape together with an element of a colour of its own
// keeps the stacking of its graphics.
bool KeepsGraphicsOrder(LinkListHeader* elements) {
    // Both marks may come from one element: a filled shape with a fill colour of its own is
    // enough.
    bool layered = false, coloured = false;
    for (void* item = LLFirst(elements); item; item = LLGetNext(elements, item)) {
        const auto* e = static_cast<const ElementRecord*>(item);
        if (e->kind == kElementImage || (e->flags & kElementFilled)) layered = true;
        if (e->flags & (kElementOwnFrameColor | kElementOwnFillColor)) coloured = true;
    }
    return layered && coloured;
}

// Folds ASCII capitals only, without regard to the locale, so "Arial" and "ARIAL" count as one
// font and the order is the same on each machine. A null style gives an empty name.
std::string FontName(const txStyle* style) {
    char name[256] = {};
    if (style) GetStyleFont(style, name);
    std::string folded = name;
    for (char& c : folded) c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    return folded;
}

// -1, 0 or 1 as a's style sorts before, with or after b's.
int CompareStyles(const txStyle* a, const txStyle* b) {
    // Font decides first, then size, then face. A null style counts as an empty font of size 0 and
    // face 0, so it sorts before a style with a named font.
    const std::string fa = FontName(a), fb = FontName(b);
    if (fa != fb) return fa < fb ? -1 : 1;
    const int32_t sa = a ? a->size : 0, sb = b ? b->size : 0;
    if (sa != sb) return sa < sb ? -1 : 1;
    const int32_t xa = a ? a->face : 0, xb = b ? b->face : 0;
    return xa == xb ? 0 : xa < xb ? -1 : 1;
}

// Top to bottom, then left to right: (v 10, h 50) comes before (v 20, h 5).
bool PointBefore(Point a, Point b) { return a.v != b.v ? a.v < b.v : a.h < b.h; }

// Brings elements, pins, texts and frames into an order that does not depend on how they were
// stored; the sorts are stable, so equal entries keep their order. BuildItem calls it before the
// texts are read, because they are numbered by pin index, and FlattenView calls it again once the
// texts and frames are complete.
void SortView(View& view) {
    std::vector<ElementRecord*> elements = V36ListItems<ElementRecord*>(view.elements);
    const bool keep = KeepsGraphicsOrder(view.elements);
    std::stable_sort(elements.begin(), elements.end(),
                     [keep](const ElementRecord* a, const ElementRecord* b) { return V36ElementBefore(a, b, keep); });
    Rebuild(view.elements, elements);
    // The pins follow the sorted elements, so that an index into view.pins is the pin's place
    // among the node elements. Section pin numbers, pin text kinds and pin data ids are set by
    // this index.
    std::vector<Pin> pins;
    for (ElementRecord* e : elements)
        for (const Pin& pin : view.pins)
            if (pin.element == e) pins.push_back(pin);
    view.pins = pins;

    std::vector<TextRecord*> texts = V36ListItems<TextRecord*>(view.texts);
    for (TextRecord* text : texts) {
        // Kinds from kTextKindPinNumber up are taken as possible pin texts; lower kinds have no
        // pin index to renew.
        if (text->kind < kTextKindPinNumber) continue;
        for (size_t i = 0; i < view.pins.size(); ++i)
            if (text->owner == int64_t(reinterpret_cast<intptr_t>(view.pins[i].element)))
                text->kind = uint16_t((text->kind & ~kPinTextIndexMask) | i);
    }
    auto length = [&view](const TextRecord* t) {
        char string[kTextStringSize];
        return GetTextRecordString(t, view.block, string, sizeof string);
    };
    // Texts without a theme come first, sorted by style; themed ones are not compared by style.
    // Then longer strings go before shorter ones, and the position settles the rest.
    std::stable_sort(texts.begin(), texts.end(), [&](const TextRecord* a, const TextRecord* b) {
        const bool ta = a->flags & kTextFlagThemed, tb = b->flags & kTextFlagThemed;
        if (ta != tb) return !ta;
        if (!ta) {
            if (const int c = CompareStyles(a->style, b->style)) return c < 0;
        }
        const int32_t la = length(a), lb = length(b);
        if (la != lb) return la > lb;
        return PointBefore(a->position, b->position);
    });
    Rebuild(view.texts, texts);

    std::vector<TextFrameHandle> frames = V36ListItems<TextFrameHandle>(view.frames);
    // The same order as for texts, but without the comparison by length.
    std::stable_sort(frames.begin(), frames.end(), [](TextFrameHandle a, TextFrameHandle b) {
        const bool ta = (*a)->flags & kFrameFlagThemed, tb = (*b)->flags & kFrameFlagThemed;
        if (ta != tb) return !ta;
        if (!ta) {
            if (const int c = CompareStyles((*a)->style, (*b)->style)) return c < 0;
        }
        return PointBefore((*a)->position, (*b)->position);
    });
    Rebuild(view.frames, frames);
}

// The connection point of the pin nearest (0, 0), the first of equally near ones; without pins
// the top-left corner of the elements' rectangles.
Point ViewOrigin(LinkListHeader* elements) {
    // Pins take precedence: once one is found, the rectangles collected from the other elements no
    // longer matter.
    bool pin = false;
    int64_t nearest = 0;
    Point origin{0, 0};
    Rect all = kSymbolDataEmptyRect;
    for (void* item = LLFirst(elements); item; item = LLGetNext(elements, item)) {
        const auto* e = static_cast<const ElementRecord*>(item);
        if (IsPin(e)) {
            const Point p = e->points.point1;
            // The distance is rounded to a whole number before it is compared, so near misses
            // count as equal: (3,4) gives 5 and (1,5), at about 5.1, gives 5 too, and the earlier
            // of them wins. Working in double keeps the squares from overflowing.
            const auto distance = int64_t(std::lround(std::sqrt(double(p.v) * p.v + double(p.h) * p.h)));
            if (!pin || distance < nearest) {
                nearest = distance;
                origin = p;
            }
            pin = true;
            continue;
        }
        Rect r = V36DefiningRect(e);
        // An arc counts with the bounds of the arc itself, not with its defining rectangle.
        if (e->kind == kElementArc) GetMinimumArcBounds(e, &r);
        // A rectangle may have its corners in either order, so the smaller of each pair of edges
        // is used.
        all.top = std::min(all.top, std::min(r.top, r.bottom));
        all.left = std::min(all.left, std::min(r.left, r.right));
    }
    return pin ? origin : Point{all.top, all.left};
}

// The view as symbol display data relative to its origin, or none for a view without an element
// other than a pin. Frames that hold a field reference are recorded as field-reference texts.
// False when memory failed.
bool FlattenView(View& view, Handle* data) {
    *data = nullptr;
    bool graphics = false;
    for (void* item = LLFirst(view.elements); item; item = LLGetNext(view.elements, item))
        graphics = graphics || !IsPin(static_cast<const ElementRecord*>(item));
    // True with null data means that there is nothing to draw; BuildItem tells this apart from a
    // failure by looking at the handle.
    if (!graphics) return true;
    // The loop runs over a list of the frames taken beforehand, since its body removes frames from
    // view.frames.
    for (TextFrameHandle frame : V36ListItems<TextFrameHandle>(view.frames)) {
        char text[kTextStringSize];
        GetTextFrameTextAsString(frame, false, sizeof text, text);
        char name[kTextStringSize];
        bool at = false;
        if (!ParseAttrTextName(text, int32_t(sizeof text), name, int32_t(sizeof name), &at)) continue;
        TextRecord* field = CreateTextElementFromTextFrame(frame, kTextKindSymbolAttribute, view.block,
                                                           nullptr, nullptr, false, view.styles);
        if (!field) return false;
        LLPush(view.texts, field);
        // The frame is the field text now; it goes with the view's texts.
        LLRemoveOrFree(view.frames, frame, nullptr, true);
    }
    // Sorting has to wait until the field frames have become texts, and has to come before the
    // flattening, which takes the lists as they stand.
    SortView(view);
    // The whole drawing is moved so that the origin lands on (0,0). Elements, texts and frames
    // must move by the same amount, or the labels would drift from the graphics.
    const Point origin = ViewOrigin(view.elements);
    OffsetElementList(view.elements, Point{int16_t(-origin.v), int16_t(-origin.h)});
    // The offset is packed with h in the high half and v in the low half: an origin of v 30, h 12
    // gives 0xFFF4FFE2. The frame call below takes h before v, while the Point above has v first.
    OffsetTextList(view.texts, uint32_t(uint16_t(-origin.h)) << 16 | uint16_t(-origin.v));
    OffsetTextFrameList(view.frames, int16_t(-origin.h), int16_t(-origin.v));
    *data = ElementsToSymbolData(view.elements, view.texts, view.frames, view.block, false, nullptr);
    // An empty view has returned earlier, so a null handle here means failure.
    return *data != nullptr;
}

// ---- Texts ----

bool HasPrefixNoCase(const std::string& text, const char* prefix) {
    // The length test rules out a text shorter than the prefix, and FreeText relies on this when
    // it takes the rest with substr(2).
    return StrCINCmp(text.c_str(), prefix, uint16_t(std::strlen(prefix))) == 0 &&
           text.size() >= std::strlen(prefix);
}

// What building one item needs while its texts are read.
class ItemBuilder {
public:
    // Keeps references to the old item, the view and the styles, so it must not outlive them. The
    // view's pins have to be sorted before the first LoadText, because texts are tied to pins by
    // index.
    ItemBuilder(const V36LibItem& old, View& view, LibraryItem* item, LibSection* section,
                const std::vector<txStyle*>& styles, txStyle* fallback)
        : old_(old), view_(view), item_(item), section_(section), styles_(styles), fallback_(fallback) {}

    // Complete only after the last text is loaded, as each free text may add a bit.
    uint8_t placement() const { return placement_; }

    // Turns one stored text into a drawn text, a frame, an attribute of the item, or several of
    // these. The first failure is returned and ends the item.
    OSStatus LoadText(const V36TextRecord& record) {
        const std::string text = V36BlockText(old_.strings, record.text);
        const std::string macro =
            (record.flagsB & kV36TextMacro) ? V36BlockText(old_.strings, record.macro) : std::string();
        // A positive kind is not a kind at all but the node value of the pin the text belongs to;
        // the switch sees only zero and negative ones.
        if (record.kind > 0) return PinText(record, text, macro);
        switch (record.kind) {
            case kV36TextDesignator:
                // The same flag has two meanings: on a designator it asks for a frame, on a pin
                // text it marks the pin's number.
                if (record.flagsA & kV36TextPinNumberOrFrame) return AddFrame(record, text);
                return AddText(record, view_.pins.empty() ? kTextKindDesignator : kTextKindCompDesignator,
                               text, macro, nullptr);
            // The value goes to the item's attributes and the drawing gets a reference to it, the
            // name in braces, so the text shown follows the attribute.
            case kV36TextAttribute: {
                const std::string name = GetMappedAttributeName(
                    (record.flagsA & kV36TextSecondAttribute) ? kAttrNameSecondEntry : kAttrNameValueEntry);
                if (OSStatus st = SetAttribute(name, EscapeAttributeValue(text))) return st;
                return AddFrame(record, "{" + name + "}");
            }
            case kV36TextFree: return FreeText(record, text, macro);
            case kV36TextName: return AddText(record, kTextKindSymbolName, text, macro, nullptr);
            // Stored as an attribute only, with nothing drawn. The value is escaped before the
            // reference is put in, so the braces of the reference do not go through the escaping.
            case kV36TextSpice:
                return SetAttribute(GetMappedAttributeName(kAttrNameSpiceEntry),
                                    V36ReplaceValueMacro(EscapeAttributeValue(text),
                                                         "{" + GetMappedAttributeName(kAttrNameValueEntry) + "}"));
            case kV36TextPartFields: return PartFields(text);
            // An unknown kind is kept as a free text and not dropped.
            default: return AddText(record, kTextKindFree, text, macro, nullptr);
        }
    }

private:
    // A style number past the end of the list gets the fallback, which BuildItem has made sure is
    // not null.
    txStyle* StyleOf(const V36TextRecord& record) const {
        return record.style < styles_.size() ? styles_[record.style] : fallback_;
    }

    // The old record has a rectangle where the new text has a point on its baseline. The point
    // depends on the ascent and the rotation, so the style and the flags must be settled before
    // this is called.
    Point Anchor(const V36TextRecord& record, txStyle* style, uint16_t rotation) const {
        StyleMetrics metrics{};
        GetStyleMetrics(style, &metrics);
        return CalcTextBaseLineFromV6Bounds(record.bounds, metrics.ascent, rotation);
    }

    // An empty name stores nothing and counts as success. An empty value is stored as
    // kAttributeEmptyValue.
    OSStatus SetAttribute(const std::string& name, const std::string& value) {
        if (name.empty()) return status::kNoErr;
        // Taken first, because the call below updates the count in place. With 3 attributes, a new
        // name that leaves the count at 3 was not stored; one that raises it to 4 was, although
        // the absent bit is set in both cases.
        const int16_t before = item_->head.attributeCount;
        const int16_t found =
            SetAttributeValue(item_->stringBlock, item_->attributes, 0, &item_->head.attributeCount,
                              name.c_str(), value.empty() ? kAttributeEmptyValue : value.c_str(), nullptr);
        // A name that was absent and is still not there could not be stored.
        return (found & kAttributeAbsent) && item_->head.attributeCount == before ? status::kOutOfMemory
                                                                                  : status::kNoErr;
    }

    OSStatus AddText(const V36TextRecord& record, uint16_t kind, const std::string& text,
                     const std::string& macro, ElementRecord* owner) {
        TextRecord* t = CreateTextElement();
        if (!t) return status::kOutOfMemory;
        t->kind = kind;
        t->flags = ConvertV36TextFlags(record.flagsA);
        t->style = StyleOf(record);
        // The owner is the pin element's address as a number, which SortView compares to find the
        // pin again.
        if (owner) t->owner = int64_t(reinterpret_cast<intptr_t>(owner));
        SetTextRecordString(t, view_.block, text.c_str());
        std::string rewritten;
        // If the macro cannot be converted, the text stays with its plain string and without the
        // macro flag.
        if ((record.flagsB & kV36TextMacro) && ConvertMacroString(macro, &rewritten)) {
            SetTextRecordMacroString(t, view_.block, rewritten.c_str());
            t->flags |= kTextFlagMacro;
        }
        // Style, flags and string are in place by now; the position needs the first two, and the
        // bounds need them all.
        t->position = Anchor(record, t->style, t->flags & kTextFlagRotation);
        CalcTextBounds(nullptr, t, view_.block);
        LLPush(view_.texts, t);
        return status::kNoErr;
    }

    OSStatus AddFrame(const V36TextRecord& record, const std::string& text) {
        // This record is just a pattern for the frame and does not enter a list, so it is freed as
        // soon as the frame is made, before the result is tested.
        TextRecord* t = CreateTextElement();
        if (!t) return status::kOutOfMemory;
        // A frame keeps a text's rotation; it cannot be hidden.
        t->flags = ConvertV36TextFlags(record.flagsA) & kTextFlagRotation;
        t->style = StyleOf(record);
        t->position = Anchor(record, t->style, t->flags);
        SetTextRecordString(t, view_.block, text.c_str());
        TextFrameHandle frame = CreateTextFrameFromTextElement(t, view_.block, view_.styles, true, nullptr);
        MemFreePtr(reinterpret_cast<Ptr>(t));
        if (!frame) return status::kOutOfMemory;
        LLPush(view_.frames, frame);
        return status::kNoErr;
    }

    // Looks for the first pin with the value that the kind carries. The text sets the pin's number
    // in the section or its name in the pin data, and is then drawn as well, with the pin as
    // owner.
    OSStatus PinText(const V36TextRecord& record, const std::string& text, const std::string& macro) {
        for (size_t i = 0; i < view_.pins.size(); ++i) {
            const Pin& pin = view_.pins[i];
            if (pin.value != uint16_t(record.kind)) continue;
            uint16_t kind;
            if (record.flagsA & kV36TextPinNumberOrFrame) {
                // A failure to set an empty number is let pass; there is nothing to lose.
                if (!SetLibSectionPinNumber(section_, item_->stringBlock, 0, int32_t(i), text.c_str()) &&
                    !text.empty())
                    return status::kOutOfMemory;
                kind = uint16_t(kTextKindPinNumber | i);
            } else {
                // The name goes into the pin data itself, so it must be set before BuildItem adds
                // the pin data to the item's table.
                SetPinDataName(ElementAs<NodeElement>(pin.element)->pinData, item_->stringBlock, text.c_str());
                kind = uint16_t(kTextKindPinName | i);
            }
            return AddText(record, kind, text, macro, pin.element);
        }
        return status::kNoErr;  // a text of no pin is dropped
    }

    // The macro string is looked at in place of the text when there is one. It is first tried as a
    // macro, then for the two prefixes; what matches nothing becomes a frame with the plain text.
    OSStatus FreeText(const V36TextRecord& record, const std::string& text, const std::string& macro) {
        const std::string& source = (record.flagsB & kV36TextMacro) ? macro : text;
        std::string shown;
        if (ConvertMacroString(source, &shown)) return AddFrame(record, shown);
        if (HasPrefixNoCase(source, "\\N")) {
            placement_ |= kPlaceName;
            return AddFrame(record, "{Name}");
        }
        if (HasPrefixNoCase(source, "\\L")) {
            // What follows the two characters is the reference prefix, less the spaces around it:
            // "\L  IC " gives "IC". With only spaces left the string becomes empty and the item
            // keeps the prefix it has.
            std::string prefix = source.substr(2);
            prefix.erase(0, prefix.find_first_not_of(' '));
            prefix.erase(prefix.find_last_not_of(' ') + 1);
            if (!prefix.empty()) SetLibraryItemRefPrefix(item_, prefix.c_str());
            placement_ |= kPlaceRefDes;
            return AddFrame(record, "{RefDes}");
        }
        return AddFrame(record, text);
    }

    // Stores the fields as attributes of the item and draws nothing. Field 0 is left out. When a
    // footprint can be built, it stands for fields 1 to 3 and the loop starts at 4; otherwise
    // these are stored one by one. Empty fields add no attribute.
    OSStatus PartFields(const std::string& text) {
        const StringFields fields = ExtractStringFields(text);
        const std::string footprint = BuildFootprintString(fields);
        int32_t first = 1;
        if (!footprint.empty()) {
            if (OSStatus st = SetAttribute(kFootprintAttribute, EscapeAttributeValue(footprint))) return st;
            first = 4;
        }
        for (int32_t i = first; i < kSymbolFieldCount; ++i) {
            if (fields[size_t(i)].empty()) continue;
            if (OSStatus st = SetAttribute(GetStringFieldInfo(i), EscapeAttributeValue(fields[size_t(i)])))
                return st;
        }
        return status::kNoErr;
    }

    const V36LibItem& old_;
    View& view_;
    LibraryItem* item_;
    LibSection* section_;
    const std::vector<txStyle*>& styles_;
    txStyle* fallback_;
    uint8_t placement_ = 0;
};

// Fills an empty item from the old one: elements and styles first, then the name, the symbol
// definition and its section, then the texts, which need all of these, and last the pin data and
// the drawing. The view is scratch space. On failure the item is left half built, for the caller
// to destroy.
OSStatus BuildItem(const V36LibItem& old, const V36LibraryEntry& entry, LibraryItem* item) {
    View view;
    if (!view.Make()) return status::kOutOfMemory;

    // The drawing's elements, each pin with a pin-data record of its type.
    std::vector<ElementRecord*> built;
    for (uint32_t i = 0; i < old.elements.count; ++i) {
        const V36Element& stored = old.elements.items[i];
        OSStatus st = status::kNoErr;
        // The elements are not in the view's list yet, so on failure those already made are
        // destroyed by hand. A null without an error is an element that has no counterpart, and it
        // is skipped.
        ElementRecord* e = BuildV36Element(stored, old.images, view.images, true, &st);
        if (st) {
            for (ElementRecord* made : built) DestroyElement(made, view.images);
            return st;
        }
        if (!e) continue;
        built.push_back(e);
        // For a node, the second data word is the value by which pin texts name it.
        if (IsPin(e)) view.pins.push_back(Pin{e, stored.data[1]});
    }
    Rebuild(view.elements, built);
    // The elements are scaled before the sort. The texts follow after loading, because their
    // anchors are worked out from rectangles in the old units.
    if (gConvert96DPI) ScaleElementList(view.elements, kConvertedResolution, kV36Resolution);
    SortView(view);

    // The styles the texts name. Their sizes are of 72 units per inch in either byte order and are
    // scaled once, with the drawing.
    std::vector<txStyle*> styles;
    if (!BuildV36TextStyles(old.styles, false, view.styles, &styles)) return status::kOutOfMemory;
    txStyle* fallback = styles.empty() ? nullptr : styles.front();
    // No stored style at all: the default style is installed, so that StyleOf has something to
    // return. The one to use is what InstallStyleInList returns, as the local one is destroyed at
    // once.
    if (!fallback) {
        txStyle* standard = CreateTextStyle(nullptr, DefaultTextStyle());
        fallback = standard ? InstallStyleInList(standard, view.styles) : nullptr;
        DestroyTextStyle(standard);
        if (!fallback) return status::kOutOfMemory;
    }

    // The default prefix is set only if the string block holds more than its header. It must come
    // before the texts, since one of them may set a prefix of its own.
    if (old.strings) {
        StringBlockHeader header;
        std::memcpy(&header, *old.strings, sizeof header);
        if (header.used > kStringBlockHeaderSize) SetLibraryItemRefPrefix(item, kDefaultPrefix);
    }
    const std::string name = V36LibraryEntryName(entry);
    // An empty name is put down to the record, other failures to memory.
    if (!SetLibraryItemNameInfo(item, kLibAppendName, name.c_str(), 0))
        return name.empty() ? kV36BadRecord : status::kOutOfMemory;

    const size_t pinCount = view.pins.size();
    // Two bytes for each pin, 10 for 5 pins, cleared because the real ids are not known until the
    // pin data is in the table. Without pins a null is passed.
    auto* ids = pinCount ? reinterpret_cast<uint16_t*>(AllocPtrClear(nullptr, uint32_t(pinCount * 2))) : nullptr;
    if (pinCount && !ids) return status::kOutOfMemory;
    if (AddLibSymbolDef(item, kSymbolName, nullptr, nullptr, nullptr, ids) < 0) return status::kOutOfMemory;
    if (old.head.flags & kV36LibItemFlag128) SetLibSymbolFlags(item, 0, kSymbolFlag128);

    // Until it is added to the item, the section belongs to this function, so the failure path
    // before that destroys it.
    LibSection* section = CreateLibSection();
    if (!section) return status::kOutOfMemory;
    section->symbolIndex = 0;
    if (pinCount && (!SetLibSectionPinCount(section, int32_t(pinCount)) ||
                     !CreateLibSectionPinSet(section, 0, -1))) {
        DestroyLibSection(section);
        return status::kOutOfMemory;
    }
    AddSectionToLibItem(item, section, false);
    SetLibSectionSuffix(section, item->stringBlock, kSectionSuffix);

    ItemBuilder builder(old, view, item, section, styles, fallback);
    for (uint32_t i = 0; i < old.head.textCount; ++i)
        if (OSStatus st = builder.LoadText(old.texts[i])) return st;
    if (gConvert96DPI) {
        ScaleTextList(view.texts, view.styles, view.block, nullptr, kConvertedResolution, kV36Resolution, false);
        ScaleTextFrameList(view.frames, view.styles, nullptr, kConvertedResolution, kV36Resolution, false);
    }
    // The options can add to what the texts asked for, but do not take it away: a text that asks
    // for the name and an option that asks for the designator give 0x3.
    uint8_t placement = builder.placement();
    if (gConvertShowName) placement |= kPlaceName;
    if (gConvertShowRefDes) placement |= kPlaceRefDes;
    SetLibSymbolPlacementOptions(item, 0, placement);
    // Class 0 means none, so no attribute is written for it.
    if (old.head.classId != 0 && gConvertClassID) {
        const std::string value = std::to_string(old.head.classId);
        SetAttributeValue(item->stringBlock, item->attributes, 0, &item->head.attributeCount,
                          GetMappedAttributeName(kAttrNameClassIDEntry).c_str(), value.c_str(), nullptr);
    }

    // The pin data goes into the table only now that PinText has filled in the names. The table's
    // id replaces the zero at the pin's index.
    for (size_t i = 0; i < pinCount; ++i) {
        const int32_t id = AddPinDataToTable(item->pinTable, ElementAs<NodeElement>(view.pins[i].element)->pinData);
        if (id < 0 || !SetLibSymbolPinDataId(item, 0, 0, int32_t(i), uint32_t(id))) return status::kOutOfMemory;
    }

    HandleHolder data;
    if (!FlattenView(view, &data.handle)) return status::kOutOfMemory;
    if (!data.handle) return status::kNoErr;  // nothing but pins: the definition has no drawing
    // The symbol data is handed over as a plain block, so the bytes are copied out of the handle,
    // which the holder then frees.
    Ptr drawing = AllocPtrWithData(nullptr, *data.handle, SizeOfHandle(data.handle));
    if (!drawing) return status::kOutOfMemory;
    return SetLibSymbolData(item, 0, 0, drawing, view.images);
}

}  // namespace

// Sets *out to a finished item, or leaves it null on failure. CatchSignals turns a failure
// signalled deep inside the build into a status, and the holder destroys what was built by then.
// On success the swap leaves the holder with a null.
OSStatus TranslateV36LibItem(const V36LibItem& old, const V36LibraryEntry& entry, LibraryItem** out) {
    *out = nullptr;
    ItemHolder holder;
    const OSStatus st = CatchSignals([&] {
        holder.item = CreateLibraryItem(kLibItemComponent);
        if (!holder.item) FailureSignal(status::kOutOfMemory);
        Signal(BuildItem(old, entry, holder.item));
    });
    if (st == status::kNoErr) std::swap(*out, holder.item);
    return st;
}

// Takes one item from the old file to the new one: read, translate, purge, flatten, write. The
// holders free the intermediate forms on each way out.
OSStatus TranslateLibraryItem(StreamRecord* stream, MemPool pool, const V36LibraryEntry& entry,
                              LibraryFileRecord* library) {
    ReadItem read;
    if (OSStatus st = ReadV36LibItem(stream, pool, entry, &read.item)) return st;
    ItemHolder item;
    if (OSStatus st = TranslateV36LibItem(read.item, entry, &item.item)) return st;
    OSStatus st = status::kNoErr;
    HandleHolder flat;
    // A converted item is finished: definitions without a drawing or a section are dropped (an
    // item being edited keeps them through the flatten).
    PurgeEmptyUnusedParts(item.item);
    // A null handle is the sign of failure, with the reason in st.
    flat.handle = FlattenLibraryItem(item.item, true, 0, &st);
    if (!flat.handle) return st;
    uint32_t block = 0;
    return WriteLibraryFileItem(library, flat.handle, true, &block);
}

// Converts the items one after the other into a new library beside a progress window. The results
// are cleared first, so they are defined also on an early return. Note that written can be above
// zero together with an error, when a later item failed.
OSStatus ConvertV36LibraryFile(const FileSpec* source, uint32_t* written, uint32_t* items, std::string* output) {
    if (written) *written = 0;
    if (items) *items = 0;
    if (output) output->clear();
    if (!source) return status::kParamErr;
    std::string path;
    if (OSStatus st = CreateURLFromFileSpec(source, false, &path)) return st;
    StreamRecord* stream = nullptr;
    if (OSStatus st = OpenFileStream(path.c_str(), true, &stream)) return st;
    // Cleans up on each return from here on. The folder is removed only if this run made it and no
    // output was committed, so both flags must be kept up to date.
    struct Closer {
        StreamRecord* stream;
        V36Library library{};
        FileSpec folder{};
        bool created = false;  // the libraries folder was made for this library
        bool written = false;
        ~Closer() {
            FreeV36Library(&library);
            (void)CloseAndMaybeFlushFileStream(stream, false);  // read only: nothing to flush
            DestroyLibProgressWindow();
            if (created && !written) RemoveEmptyOutputFolder(&folder);
        }
    } open{stream};
    if (OSStatus st = ReadV36Library(stream, nullptr, &open.library)) return st;
    const uint16_t count = open.library.header.itemCount;
    if (items) *items = count;
    // An empty library is a success, with no window, folder or file made.
    if (count == 0) return status::kNoErr;  // nothing to write

    const std::string message = std::string("Converting: ") + source->name;
    CreateLibProgressWindow(count, message.c_str(), 0);
    FileSpec target;
    if (OSStatus st = OutputLibraryFolder(source, true, &open.folder, &open.created)) return st;
    if (OSStatus st = OutputFileSpec(&open.folder, OutputLibraryFileName(source->name), &target)) return st;
    OutputFile out;
    // The library is written to a pending file; from here each way out must either commit or
    // abandon it.
    if (OSStatus st = BeginOutputFile(&target, &out)) return st;
    LibraryFileRecord library{};
    OSStatus st = CreateLibraryFile(&out.pending);
    if (st == status::kNoErr) st = OpenLibraryFile(&out.pending, &library, kLibraryOpenLoadMap);
    if (st) {
        AbandonOutputFile(&out);
        return st;
    }
    uint32_t done = 0;
    for (uint32_t i = 0; i < count && st == status::kNoErr; ++i) {
        // The signals are caught per item, so that a failure ends the loop and still lets the
        // library be closed below.
        st = CatchSignals([&] { Signal(TranslateLibraryItem(stream, nullptr, open.library.entries[i], &library)); });
        if (st == status::kNoErr) ++done;
        StepLibProgressBar();
    }
    // The items written stay, also when a later one failed.
    const OSStatus closed = CloseLibraryFile(&library);
    if (st == status::kNoErr) st = closed;
    // With 10 items and a failure in the fourth, done is 3: the file is kept with three items and
    // the item's error is returned. A failed close or no item at all gives up the file.
    if (closed != status::kNoErr || done == 0) {
        AbandonOutputFile(&out);
        return st;
    }
    // The error of an item goes before that of the commit, being the earlier one.
    if (OSStatus committed = CommitOutputFile(&out)) return st ? st : committed;
    // Set only after the commit, so that a failed one still lets Closer remove a folder made for
    // it.
    open.written = true;
    ConverterLog("\"%s\": wrote \"%s\" with %u of %u items", path.c_str(), OutputPath(&target).c_str(),
                 unsigned(done), unsigned(count));
    if (written) *written = done;
    if (output) *output = OutputPath(&target);
    return st;
}

}  // namespace plexa
