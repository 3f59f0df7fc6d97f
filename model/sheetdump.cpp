// The canonical text dump of a sheet; see sheetdump.h.
#include "model/sheetdump.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/da.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "graphics/textstyle.h"
#include "model/annotation.h"
#include "model/attributes.h"
#include "model/busses.h"
#include "model/components.h"
#include "model/elements.h"
#include "model/sheetrecord.h"
#include "model/signals.h"
#include "model/symbols.h"
#include "model/textframes.h"
#include "model/textrecord.h"

namespace plexa {

namespace {

// The pieces one after another (strings, C strings, characters and numbers).
void Append(std::string& out, const std::string& piece) { out.append(piece); }
void Append(std::string& out, const char* piece) { out.append(piece); }
void Append(std::string& out, char piece) { out.push_back(piece); }
// A plain char prefers the non-template overload, so Cat('C', 3) gives "C3" and not "673". The
// one-byte integer types int8_t and uint8_t do come here and print as numbers.
template <class Number, class = std::enable_if_t<std::is_arithmetic_v<Number>>>
void Append(std::string& out, Number piece) {
    out.append(std::to_string(piece));
}
// The fold over the comma operator appends the pieces strictly from left to right.
template <class... Pieces>
std::string Cat(const Pieces&... pieces) {
    std::string out;
    (Append(out, pieces), ...);
    return out;
}

// Ids of the items of one list by their place in it, 1-based.
class ListIds {
public:
    // The numbers are fixed at construction and keyed by the item's address. The list must not
    // change while the ids are in use, or new items would show as unknown and the numbers would no
    // longer match the places.
    ListIds(LinkListHeader* list, char prefix) : prefix_(prefix) {
        int32_t n = 0;
        for (void* item = LLFirst(list); item; item = LLGetNext(list, item)) ids_[item] = ++n;
    }
    // "S3", or "S?" for an item that is not in the list.
    std::string Of(const void* item) const {
        // The item is looked up by address and never read, so a reference to something that has
        // left the list still prints, as "S?" for instance. A null pointer gives the same result.
        auto found = ids_.find(item);
        return found == ids_.end() ? Cat(prefix_, '?') : Cat(prefix_, found->second);
    }

private:
    char prefix_;
    std::unordered_map<const void*, int32_t> ids_;
};

// The digit count is a minimum: 0x2A with 4 digits gives "0x002A", while a longer value is printed
// in full. The callers ask for 8 digits at most, which with the prefix and the terminator takes 11
// of the 16 bytes.
std::string Hex(uint32_t value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
    return buffer;
}
// " flags 0x..." or nothing for zero.
std::string Flags(uint32_t value, int digits) {
    return value ? Cat(" flags ", Hex(value, digits)) : std::string();
}
// Prints h before v, although a Point is initialised with v first: Point{20, 10} gives "(10,20)".
std::string Pt(Point p) { return Cat('(', p.h, ',', p.v, ')'); }
// Prints the top left and bottom right corners. All empty rectangles read "empty" whatever their
// coordinates, so two different empty ones cannot be told apart in the dump.
std::string Bounds(const Rect& r) {
    if (VXEmptyRect(&r)) return "empty";
    return Cat(Pt(Point{r.top, r.left}), '-', Pt(Point{r.bottom, r.right}));
}
// Nothing is escaped, so a quote or a line break inside the text appears as it is.
std::string Quote(const char* text) { return Cat('"', text, '"'); }

// Puts a wire's end word into text. The caller supplies the noun for a terminal, "pin" for signals
// and "terminal" for busses, and the whole word follows as its number, whereas a breakout prints
// only its index bits. A word that fits no known form is shown in hex, so that it stays visible in
// the dump.
std::string End(uint16_t word, const char* terminal) {
    if (IsWireEndTerminal(word)) return Cat(terminal, ' ', word);
    if (IsWireEndJunction(word)) return "junction";
    if (IsWireEndBreakOut(word)) return Cat("breakout ", word & kWireEndIndexMask);
    if (word == kWireEndFree) return "free";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "free:%04x", word);
    return buffer;
}

// Builds the dump of one sheet by appending lines to a single string. The ids of components,
// signals, busses and texts are numbered up front, whichever sections are asked for, so a symbol
// can name its component "C2" even when the components themselves are not dumped. The sheet must
// stay unchanged while the object lives, since neither the ids nor the text index is refreshed.
class Dumper {
public:
    explicit Dumper(SheetRecord* sheet)
        : sheet_(sheet),
          components_(sheet->componentList, 'C'),
          signals_(sheet->signalList, 'S'),
          busses_(sheet->bussList, 'B'),
          texts_(sheet->textList, 'T') {}

    // The sections come out in this fixed order, whatever the bits, and the breakouts share the
    // bit of the busses. The text gathers in a member that is never cleared, so a second call
    // would return the first dump with the new one behind it.
    std::string Run(uint32_t sections) {
        if (sections & kDumpSheet) Sheet();
        if (sections & kDumpComponents) Components();
        if (sections & kDumpSymbols) Symbols();
        if (sections & kDumpAnnotation) Annotation();
        if (sections & kDumpSignals) Signals();
        if (sections & kDumpBusses) {
            Busses();
            BreakOuts();
        }
        if (sections & kDumpTexts) Texts();
        if (sections & kDumpFrames) Frames();
        if (sections & kDumpElements) Elements();
        return out_;
    }

private:
    // Each indent level is two spaces, so level 2 starts in the fifth column.
    void Line(int32_t indent, const std::string& text) {
        out_.append(size_t(indent) * 2, ' ');
        out_.append(text);
        out_.push_back('\n');
    }

    // Resolves the spec in the sheet's own string block. Specs of the annotation map belong to
    // that map's block and must not come through here.
    std::string Quoted(StringSpec spec) const {
        char buffer[kStringSpecBufferSize];
        ExtractStringSpec(spec, sheet_->stringBlock, buffer, sizeof buffer);
        return Quote(buffer);
    }

    // Writes one line for each wire and records its number in ids, which Labels needs afterwards.
    // Numbering restarts with every list, so "W1" is unique only within its signal or buss. A wire
    // without flags from pin word 0 to a junction reads "W1 pin 0 - junction: (10,20) (30,20)".
    void Wires(WireList list, const char* terminal, std::unordered_map<const void*, int32_t>* ids) {
        int32_t n = 0;
        for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) {
            (*ids)[w] = ++n;
            std::string line = Cat('W', n, ' ', End((*w)->end0, terminal), " - ",
                                   End((*w)->end1, terminal), Flags((*w)->flags, 4), ':');
            for (int32_t i = 0; i < (*w)->cornerCount; ++i) line.append(Cat(' ', Pt(WireCorners(w)[i])));
            Line(2, line);
        }
    }

    // The texts of one kind and owner in the order of the text list; the list is walked once for
    // all owners.
    const std::vector<TextRecord*>& TextsOf(uint16_t kind, int64_t owner) {
        // Built on the first request and kept for the life of the dumper, which spares a walk of
        // the whole text list for every signal and buss.
        if (!textsByOwner_) {
            textsByOwner_.emplace();
            LinkListHeader* list = sheet_->textList;
            for (void* item = LLFirst(list); item; item = LLGetNext(list, item)) {
                auto* text = static_cast<TextRecord*>(item);
                (*textsByOwner_)[{text->kind, text->owner}].push_back(text);
            }
        }
        // The function returns a reference, so the empty result has to outlive the call.
        static const std::vector<TextRecord*> kNone;
        auto found = textsByOwner_->find({kind, owner});
        return found == textsByOwner_->end() ? kNone : found->second;
    }

    // Expects the wire numbers that Wires collected for the same owner. A label whose wire belongs
    // to another list shows "on W?" and one without a wire "on no wire", so both cases can be told
    // apart in the dump.
    void Labels(uint16_t kind, int64_t owner, const std::unordered_map<const void*, int32_t>& wires) {
        for (TextRecord* text : TextsOf(kind, owner)) {
            std::string line = Cat("label ", texts_.Of(text), ' ', Quoted(text->text));
            int32_t segment = -1;
            if (WireHandle w = GetWireFromWireLabel(text, &segment)) {
                auto found = wires.find(w);
                line.append(found == wires.end() ? std::string(" on W?")
                                                 : Cat(" on W", found->second));
                line.append(Cat(" segment ", segment));
            } else {
                line.append(" on no wire");
            }
            Line(2, line);
        }
    }

    void Sheet() {
        const SheetStoredSettings& st = sheet_->stored;
        // The first byte holds the length and the characters follow it: 3, 'N', 'E', 'T' gives
        // "NET". The length is cut to the room behind that byte, so that a bad value cannot make
        // the copy read past the array.
        const int length = std::min<int>(st.signalPrefix[0], sizeof st.signalPrefix - 1);
        const std::string prefix(reinterpret_cast<const char*>(st.signalPrefix + 1), size_t(length));
        Line(0, Cat("sheet page ", int32_t(st.sizeCode), st.orientation ? " portrait " : " landscape ",
                    Bounds(sheet_->sheetBounds), " serial ", st.nextSerial, Flags(st.flags, 8),
                    " prefix ", Quote(prefix.c_str()), " digits ", int32_t(st.signalDigits)));
        for (int32_t i = 0; i < st.attributeCount; ++i) {
            char name[kAttributeTextSize], value[kAttributeTextSize];
            uint16_t flags = 0;
            GetIndexedAttribute(sheet_->stringBlock, sheet_->attributes, 0, i, name, value, &flags,
                                nullptr);
            Line(1, Cat("attribute ", Quote(name), " = ", Quote(value), Flags(flags, 4)));
        }
    }

    // One component of the component list.
    std::string ComponentLine(ComponentRecord* c) const {
        return Cat(components_.Of(c), " prefix ", Quoted(c->refPrefix), " symbols ",
                   int32_t(c->symbolCount), " sections ", int32_t(c->sectionCount), " packages ",
                   int32_t(c->packageCount), " pin sets ", int32_t(c->pinSetCount), " names ",
                   int32_t(c->nameCount));
    }

    // What a component holds beyond its counts: its names, the symbols' map ids and pins, its
    // sections, packages and hidden pins; parts that hold nothing are left out.
    void ComponentParts(ComponentRecord* c) {
        // Unset names are skipped but the index is kept, so with names 0 and 2 set the lines read
        // "name 0" and "name 2".
        for (int32_t i = 0; i < c->nameCount; ++i)
            if (CompNames(c)[i]) Line(2, Cat("name ", i, ' ', Quoted(CompNames(c)[i])));
        for (int32_t i = 0; i < c->symbolCount; ++i) {
            const CompSymbolEntry& symbol = CompSymbols(c)[i];
            // The pins are counted in pin set 0 only. The last argument picks the symbol here and
            // is kCompHiddenPins further down, where the hidden pins are counted.
            const int32_t pins = CountCompSymbolPins(c, 0, uint16_t(i));
            if (symbol.mapId == 0 && symbol.secondMapId == 0 && pins == 0) continue;
            Line(2, Cat("symbol ", i, ": map ", symbol.mapId, " second map ", symbol.secondMapId,
                        " pins ", pins));
        }
        for (int32_t i = 0; i < c->sectionCount; ++i) {
            const ComponentSection* section = GetCompSection(c, i);
            if (!section) continue;
            std::string line = Cat("section ", i, ": symbol ", section->symbolIndex, " suffix ",
                                   Quoted(section->suffix), " pins");
            for (int32_t pin = 0; pin < section->pinCount; ++pin) {
                line.push_back(' ');
                // Pins are separated by spaces and the sets of one pin by slashes, with "-" for a
                // missing number. Two pins in two sets, where the second pin has no number in set
                // 1, read "1/4 2/-".
                for (int32_t set = 0; set < CompSectionPinSets(section); ++set) {
                    char number[kCompTextSize];
                    GetCompSectionPinNumber(section, sheet_->stringBlock, set, pin, number);
                    line.append(Cat(set ? "/" : "", number[0] ? number : "-"));
                }
            }
            Line(2, line);
        }
        for (int32_t i = 0; i < c->packageCount; ++i) {
            const CompPackage& package = CompPackages(c)[i];
            if (!package.name && !package.footprint) continue;
            Line(2, Cat("package ", i, ' ', Quoted(package.name), " footprint ",
                        Quoted(package.footprint), " pin set ", int32_t(package.pinSet)));
        }
        for (int32_t set = 0; set < c->pinSetCount; ++set) {
            const int32_t count = CountCompSymbolPins(c, set, kCompHiddenPins);
            if (count == 0) continue;
            std::string line = Cat("hidden pins of set ", set, ':');
            for (int32_t pin = 0; pin < count; ++pin) {
                char number[kCompTextSize];
                // Preset so that the line has a defined value to print even if the call leaves the
                // id alone. The signed cast below shows an id with its top bit set as a negative
                // number.
                uint32_t id = kCompNoPinData;
                GetCompHiddenPinInfo(c, sheet_->stringBlock, set, pin, number, &id);
                line.append(Cat(' ', Quote(number), " data ", int32_t(id)));
            }
            Line(2, line);
        }
    }

    void Components() {
        LinkListHeader* list = sheet_->componentList;
        // An empty list gives no heading at all, as in the other list sections.
        if (!LLFirst(list)) return;
        // The heading takes the count stored in the list, while the lines come from walking it, so
        // a disagreement between the two would show in the dump.
        Line(0, Cat("components ", list->count));
        for (void* item = LLFirst(list); item; item = LLGetNext(list, item)) {
            auto* c = static_cast<ComponentRecord*>(item);
            Line(1, ComponentLine(c));
            ComponentParts(c);
        }
    }

    // One placed symbol, the n-th of the symbol list: its placement, its map ids, what its kind
    // data holds, and the designator and slot it shows in the sheet's context.
    std::string SymbolLine(int32_t n, SymbolRecord* s) {
        std::string line = Cat('#', n, " serial ", s->serial, " at ", Pt(s->position));
        // The transform bits are printed on their own and masked out of the flags that follow. A
        // symbol with no other flag set therefore shows no flags.
        if (const uint32_t transform = s->flags & kSymbolFlagTransform)
            line.append(Cat(" transform ", transform));
        line.append(Cat(Flags(s->flags & ~kSymbolFlagTransform, 8), " map ", s->mapId));
        if (s->secondMapId != -1) line.append(Cat(" second map ", s->secondMapId));
        // Either of the two values stands for no library.
        if (s->libraryName != kNoLibraryName && s->libraryName != 0)
            line.append(Cat(" library ", Quoted(s->libraryName)));
        char text[kSymbolTextSize];
        // The cases exclude each other, and a component wins over the port flag. A prefix is
        // printed only for a symbol that has no component and is no port.
        if (s->component) {
            line.append(Cat(" component ", components_.Of(s->component), " package ",
                            int32_t(s->kind.comp.package), " symbol ", int32_t(s->kind.comp.symbol),
                            " name ", int32_t(s->kind.comp.nameIndex)));
        } else if (s->flags & kSymbolFlagPort) {
            if (s->kind.spec) line.append(Cat(" port name ", Quoted(s->kind.spec)));
        } else if (GetSymbolRefPrefix(s, sheet_->stringBlock, text) && text[0]) {
            line.append(Cat(" prefix ", Quote(text)));
        }
        if (s->attributeCount) line.append(Cat(" attributes ", s->attributeCount));
        // Ports end here, before any designator is looked up.
        if (s->flags & kSymbolFlagPort) return line;
        // Reuses the buffer; a prefix read into it above has already been copied into the line.
        GetSymbolsDisplayDesignator(sheet_, s, text);
        // Symbols with a component and sheet symbols show their designator even when it is empty,
        // together with the slot. For the rest an empty designator is left out.
        if (s->component || (s->flags & kSymbolFlagSheet)) {
            line.append(Cat(" designator ", Quote(text), " slot ", GetSymbolSlotIndex(sheet_, s)));
        } else if (text[0]) {
            line.append(Cat(" designator ", Quote(text)));
        }
        return line;
    }

    void Symbols() {
        LinkListHeader* list = sheet_->symbolList;
        if (!LLFirst(list)) return;
        Line(0, Cat("symbols ", list->count));
        int32_t n = 0;
        for (void* item = LLFirst(list); item; item = LLGetNext(list, item))
            Line(1, SymbolLine(++n, static_cast<SymbolRecord*>(item)));
    }

    // "instance "designator" slot n", or "instance remove" for a pending removal.
    std::string Specs(const AnnotationSpec* list, StringBlock block) const {
        // Joins the chain with commas, as in: 1 "U1" slot 0, 2 remove.
        std::string text;
        for (const AnnotationSpec* s = list; s; s = s->next) {
            text.append(Cat(text.empty() ? "" : ", ", s->instanceId));
            // A removal carries no designator text, so it must be handled before the extraction
            // below.
            if (s->designator == kNoDesignator) {
                text.append(" remove");
                continue;
            }
            char designator[kAnnotationTextSize];
            ExtractAnnotationSpec(s, block, designator);
            text.append(Cat(' ', Quote(designator), " slot ", int32_t(s->slot)));
        }
        return text;
    }

    void Annotation() {
        int32_t instance = 0;
        bool noSlots = false;
        AnnotationMap* map = GetSheetContextAnnotationInfo(sheet_, &instance, &noSlots);
        const int32_t count = CountAnnotationMapEntries(map);
        if (count == 0) return;
        // The designators live in the map's string block, not in the sheet's.
        StringBlock block = GetAnnotationMapStringBlock(map);
        Line(0, Cat("annotation ", count, instance ? Cat(" instance ", instance) : std::string()));
        for (int32_t i = 0; i < count; ++i) {
            AnnotationMapEntry entry;
            GetAnnotationMapEntry(map, i, &entry);
            std::string line = Cat("serial ", entry.symbolId, ':');
            if (entry.saved) line.append(Cat(" saved ", Specs(entry.saved, block)));
            // The semicolon appears only between two parts, as in: serial 5: saved 1 "U1" slot 0;
            // pending 1 remove.
            if (entry.saved && entry.pending) line.push_back(';');
            if (entry.pending) line.append(Cat(" pending ", Specs(entry.pending, block)));
            Line(1, line);
        }
    }

    void Signals() {
        LinkListHeader* list = sheet_->signalList;
        if (!LLFirst(list)) return;
        Line(0, Cat("signals ", list->count));
        for (void* item = LLFirst(list); item; item = LLGetNext(list, item)) {
            auto s = static_cast<SignalHandle>(item);
            std::string line = Cat(signals_.Of(s), ' ', Quoted((*s)->name), Flags((*s)->flags, 4),
                                   " bounds ", Bounds((*s)->bounds));
            // The stale mark is a special value of the count, so it has to be tested before the
            // count is used to read dots.
            if ((*s)->dotCount == kSignalDotsStale) {
                line.append(" dots stale");
            } else if ((*s)->dotCount) {
                line.append(" dots");
                for (int32_t i = 0; i < (*s)->dotCount; ++i) line.append(Cat(' ', Pt(SignalDots(s)[i])));
            }
            if ((*s)->attributeCount) line.append(Cat(" attributes ", (*s)->attributeCount));
            Line(1, line);
            for (int32_t i = 0; i < (*s)->pinCount; ++i) {
                const SignalPinEntry e = SignalPins(s)[i];
                Line(2, Cat("pin ", i, ": serial ", e.serial, " node ", e.node, Flags(e.flags, 2)));
            }
            // A fresh map for each signal, because wire numbers restart with it. Wires must run
            // before Labels, or every label on a wire would read "on W?".
            std::unordered_map<const void*, int32_t> wires;
            Wires((*s)->wires, "pin", &wires);
            Labels(kTextKindSignal, SignalOwnerWord(s), wires);
        }
    }

    void Busses() {
        LinkListHeader* list = sheet_->bussList;
        if (!LLFirst(list)) return;
        Line(0, Cat("busses ", list->count));
        for (void* item = LLFirst(list); item; item = LLGetNext(list, item)) {
            auto b = static_cast<BussHandle>(item);
            Line(1, Cat(busses_.Of(b), ' ', Quoted((*b)->name), Flags((*b)->flags, 2), " bounds ",
                        Bounds((*b)->bounds)));
            for (int32_t i = 0; i < (*b)->terminalCount; ++i) {
                const BussTerminal t = BussTerminals(b)[i];
                std::string line =
                    Cat("terminal ", i, ": serial ", t.serial, " node ", t.node, Flags(t.flags, 2));
                if (t.name) line.append(Cat(" name ", Quoted(t.name)));
                Line(2, line);
            }
            std::unordered_map<const void*, int32_t> wires;
            // The same pairing as for signals, with the wire ends named after the buss's
            // terminals.
            Wires((*b)->wires, "terminal", &wires);
            Labels(kTextKindBuss, BussOwnerWord(b), wires);
        }
    }

    void BreakOuts() {
        BreakOutTable table = sheet_->breakOutTable;
        if (DACount(table) == 0) return;
        Line(0, Cat("breakouts ", DACount(table)));
        // Starting at -1 makes the first step deliver the first row. The id printed is the table's
        // own and not a running count.
        int32_t id = -1;
        char* address = nullptr;
        while (DANextAddress(table, &id, &address)) {
            BreakOutRow row;
            // The address is a plain char pointer with no promise of alignment, so the row is
            // copied into a local before its fields are read.
            std::memcpy(&row, address, sizeof row);
            // A row without a buss says "none", which differs from "B?" for a buss that is not in
            // the sheet's list.
            Line(1, Cat("row ", id, ": ", Pt(row.first), '-', Pt(row.second), " buss ",
                        row.buss ? busses_.Of(row.buss) : std::string("none"), Flags(row.flags, 4)));
        }
    }

    std::string TextOwner(const TextRecord* text) const {
        // What the owner word holds depends on the kind: an address for signals and busses, a
        // serial otherwise. The cast pointer serves only as a lookup key and is never followed.
        // The signal and buss tests come before the zero test, so such a text without an owner
        // still prints "S?" or "B?".
        const auto* owner = reinterpret_cast<const void*>(text->owner);
        if (text->kind == kTextKindSignal) return Cat(" owner ", signals_.Of(owner));
        if (text->kind == kTextKindBuss) return Cat(" owner ", busses_.Of(owner));
        if (text->kind == kTextKindFree || !text->owner) return std::string();
        return Cat(" owner serial ", uint32_t(text->owner));
    }

    void Texts() {
        LinkListHeader* list = sheet_->textList;
        if (!LLFirst(list)) return;
        Line(0, Cat("texts ", list->count));
        for (void* item = LLFirst(list); item; item = LLGetNext(list, item)) {
            auto* text = static_cast<TextRecord*>(item);
            std::string line = Cat(texts_.Of(text), " kind ", Hex(text->kind, 4), TextOwner(text),
                                   Flags(text->flags, 4), " at ", Pt(text->position), ' ',
                                   Quoted(text->text));
            // The macro's own text is printed beside the text, and only when the flag marks it as
            // present.
            if (text->flags & kTextFlagMacro) line.append(Cat(" macro ", Quoted(text->macroText)));
            if (text->style && text->style->face) line.append(Cat(" face ", text->style->face));
            Line(1, line);
        }
    }

    void Frames() {
        LinkListHeader* list = sheet_->textFrameList;
        if (!LLFirst(list)) return;
        Line(0, Cat("frames ", list->count));
        int32_t n = 0;
        for (void* item = LLFirst(list); item; item = LLGetNext(list, item)) {
            auto frame = static_cast<TextFrameHandle>(item);
            char text[kStringSpecBufferSize];
            GetTextFrameTextAsString(frame, false, sizeof text, text);
            std::string line = Cat('F', ++n, " at ", Pt((*frame)->position), Flags((*frame)->flags, 4));
            // Owner 0 means that no symbol serial is stored, so the piece is left out.
            if ((*frame)->owner) line.append(Cat(" owner serial ", (*frame)->owner));
            line.append(Cat(" lines ", (*frame)->lineCount, ' ', Quote(text)));
            Line(1, line);
        }
    }

    // The defining geometry and the kind's own fields.
    static std::string Geometry(ElementRecord* e) {
        // The kind decides whether the points or the rectangle of the element are read, and which
        // record ElementAs may view it as. A new kind that is not defined by a rectangle needs its
        // own case here, because the default prints the rectangle.
        switch (e->kind) {
            case kElementLine:
                return Cat(' ', Pt(e->points.point1), '-', Pt(e->points.point2));
            case kElementNode: {
                std::string text = Cat(' ', Pt(e->points.point1), '-', Pt(e->points.point2));
                // A zero serial is left out, so such a node reads like a line apart from its kind
                // number.
                if (const uint16_t serial = ElementAs<NodeElement>(e)->serial) text.append(Cat(" serial ", serial));
                return text;
            }
            case kElementArrow: {
                const auto* a = ElementAs<ArrowElement>(e);
                return Cat(' ', Pt(e->points.point1), '-', Pt(e->points.point2), " head ",
                           a->headLength, '/', a->headAngle);
            }
            case kElementRoundRect: {
                const auto* r = ElementAs<RoundRectElement>(e);
                return Cat(' ', Bounds(e->rect), " oval ", r->ovalWidth, 'x', r->ovalHeight);
            }
            case kElementArc: {
                const auto* a = ElementAs<ArcElement>(e);
                return Cat(' ', Bounds(e->rect), " angles ", a->startAngle, '/', a->arcAngle);
            }
            case kElementPoly: {
                std::string text = " points";
                const int32_t count = ElementAs<PolyElement>(e)->pointCount;
                for (int32_t i = 0; i < count; ++i) text.append(Cat(' ', Pt(PolyPoints(e)[i])));
                return text;
            }
            case kElementImage:
                return Cat(' ', Bounds(e->rect), " image ", ElementAs<ImageElement>(e)->imageId);
            default:
                return Cat(' ', Bounds(e->rect));
        }
    }

    void Elements() {
        LinkListHeader* list = sheet_->elementList;
        if (!LLFirst(list)) return;
        Line(0, Cat("elements ", list->count));
        int32_t n = 0;
        for (void* item = LLFirst(list); item; item = LLGetNext(list, item)) {
            auto* e = static_cast<ElementRecord*>(item);
            // The bounds are printed beside the geometry because they are a field of their own,
            // the one the drawing code tests against its area.
            std::string line = Cat('E', ++n, " kind ", int32_t(e->kind), Flags(e->flags, 4), " pen ",
                                   int32_t(e->penWidth), Geometry(e), " bounds ", Bounds(e->bounds));
            // The colour fields are shown only when the flags say that the element has its own, so
            // values left in unused fields do not make two dumps differ.
            if (e->flags & kElementOwnFrameColor) line.append(Cat(" frame ", Hex(e->frameColor, 8)));
            if (e->flags & kElementOwnFillColor) line.append(Cat(" fill ", Hex(e->fillColor, 8)));
            Line(1, line);
        }
    }

    SheetRecord* sheet_;
    ListIds components_, signals_, busses_, texts_;
    // The optional tells an index not built yet from one that is built but empty. The key is the
    // pair of text kind and owner word, so equal owner words of different kinds stay apart.
    std::optional<std::map<std::pair<uint16_t, int64_t>, std::vector<TextRecord*>>> textsByOwner_;
    std::string out_;
};

}  // namespace

// A new Dumper for every call numbers the items afresh, so a dump shows the sheet as it is now.
// Ids are places in the lists: when the first signal is removed, the former "S2" reads "S1" in the
// next dump.
std::string DumpSheet(SheetRecord* sheet, uint32_t sections) {
    if (!sheet) return std::string();
    return Dumper(sheet).Run(sections);
}

}  // namespace plexa
