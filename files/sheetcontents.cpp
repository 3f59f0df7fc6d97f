// The contents blocks of a sheet file (see sheetcontents.h for the stored forms).
#include "files/sheetcontents.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/filesymbols.h"
#include "files/sheet_services.h"
#include "files/sheetblocks.h"
#include "files/sheetexports.h"
#include "files/sheetfile.h"
#include "files/sheetports.h"
#include "foundation/assert.h"
#include "foundation/byteswap.h"
#include "foundation/bytes.h"
#include "foundation/da.h"
#include "foundation/datafile.h"
#include "foundation/datetime.h"
#include "foundation/dynfile.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/signals.h"
#include "foundation/stream.h"
#include "foundation/strings.h"
#include "graphics/printrec.h"
#include "graphics/textstyle.h"
#include "model/annotation.h"
#include "model/attributes.h"
#include "model/busses.h"
#include "model/components.h"
#include "model/elements.h"
#include "model/imagelist.h"
#include "model/pindata.h"
#include "model/sheet.h"
#include "model/sheetsymbols.h"
#include "model/signals.h"
#include "model/symboldata.h"
#include "model/symbols.h"
#include "model/textframes.h"
#include "model/texts.h"
#include "model/themeapply.h"
#include "model/themes.h"
#include "model/waitcursor.h"
#include "model/wires.h"

namespace plexa {

namespace {

// Goes into the file as the length word ahead of the record, which lets ReadSizedRecord cope with
// a record of another size. Changing the struct changes what is stored.
constexpr uint16_t kSettingsSize = sizeof(SheetStoredSettings);
constexpr uint16_t kViewSize = sizeof(SheetViewSettings);
// The stored part of a symbol is the run of 34 bytes at offsets 32 to 65 of the live record,
// ending with its two-byte attributeCount. The first static_assert below ties this to the struct,
// so moving a field inside the run changes the file form.
constexpr uint32_t kSymbolStoredOffset = 32;
constexpr uint32_t kSymbolStoredSize = 34;
// Both symbol templates span the same 34 bytes and agree on the first 24 (two words, five longs).
// The last ten are a long, two bytes and two words for a component symbol, but two longs and a
// word for the others, so a reader must know which kind it has before it swaps.
constexpr const char* kComponentSymbolTemplate = "W2L5LB2W2";
constexpr const char* kOtherSymbolTemplate = "W2L5L2W";
// The index word for "none". It is also what WriteBreakOutTable stores for a buss that is not in
// the list, and no list index read back can equal it, since the stored counts are 16-bit.
constexpr uint16_t kNoComponent = 0xFFFF;
constexpr const char* kSignalHeadTemplate = "W4LW4";
constexpr const char* kBussHeadTemplate = "W4LB2W";
constexpr const char* kTerminalTemplate = "LWB2L";  // signal pin entries and buss terminals
// Only the part of the head from the stored offset on goes to the file; the bytes before it belong
// to the record in memory. ReadNetBytes also tells signals from busses by these two sizes, so they
// have to stay different.
constexpr uint32_t kSignalStoredHead = kSignalHeadSize - kSignalStoredOffset;  // 20
constexpr uint32_t kBussStoredHead = kBussHeadSize - kBussStoredOffset;        // 16
constexpr uint32_t kTerminalSize = 12;
constexpr const char* kWireTemplate = "W8";
constexpr uint32_t kBreakOutStoredSize = 10;
constexpr uint16_t kNodeValueText = 0x0080;  // a signal text that shows a simulator value
constexpr uint16_t kFreeTextOwnedKind = 16;  // a free text that belongs to a symbol
// Frame texts are read into one scratch buffer that starts at this size. When a text needs more,
// the slack is added on top so that a slightly longer one after it does not resize again.
constexpr int32_t kFrameScratchSize = 512;
constexpr int32_t kFrameScratchSlack = 32;
constexpr int32_t kContentsBufferSize = 4096;

// Swapping walks the template and not the buffer, so a template longer than its record would run
// past the end, and a shorter one would leave bytes unswapped. The equalities below rule out both.
// For the two settings records only the first is ruled out, since their templates may stop early.
static_assert(kSymbolStoredOffset + kSymbolStoredSize == offsetof(SymbolRecord, attributeCount) + 2);
static_assert(ByteSwapTemplateSize(kComponentSymbolTemplate) == kSymbolStoredSize);
static_assert(ByteSwapTemplateSize(kOtherSymbolTemplate) == kSymbolStoredSize);
static_assert(ByteSwapTemplateSize(kSignalHeadTemplate) == kSignalStoredHead);
static_assert(ByteSwapTemplateSize(kBussHeadTemplate) == kBussStoredHead);
static_assert(ByteSwapTemplateSize(kTerminalTemplate) == kTerminalSize);
static_assert(ByteSwapTemplateSize(kWireTemplate) == kWireStoredSize);
static_assert(ByteSwapTemplateSize(kTextStoredTemplate) == kTextStoredSize);
static_assert(ByteSwapTemplateSize(kTextFrameStoredTemplate) == kTextFrameStoredSize);
static_assert(ByteSwapTemplateSize(kSheetSymbolPortsHeadTemplate) == kSheetSymbolPortsHeadSize);
static_assert(ByteSwapTemplateSize(kSheetSymbolPortTemplate) == kSheetSymbolPortSize);
static_assert(ByteSwapTemplateSize(kSheetStoredSettingsTemplate) <= kSettingsSize);
static_assert(ByteSwapTemplateSize(kSheetViewSettingsTemplate) <= kViewSize);
static_assert(sizeof(SignalPinEntry) == kTerminalSize && sizeof(BussTerminal) == kTerminalSize);

// ---- Stream steps that leave to the open catcher ----

void Check(bool ok) {
    // Used for content that contradicts itself. Control leaves the whole nest of readers or
    // writers for the CatchSignals call in the public function, which hands the status back as its
    // result.
    if (!ok) FailureSignal(status::kParamErr);
}

// Signed and 64 bits wide, so a position past the end gives a negative number that fails the test
// in Need instead of wrapping to a huge one.
int64_t Left(StreamRecord* s) { return int64_t(GetStreamEnd(s)) - GetStreamPosition(s); }

// The block must still hold `bytes` (checked before anything is made for them).
void Need(StreamRecord* s, int64_t bytes) {
    // Callers multiply in 64 bits before they call, so a large count from the file cannot wrap to
    // a small product and pass.
    if (bytes > Left(s)) FailureSignal(status::kEndOfFile);
}

// Bytes arrive as they are stored; the caller swaps them with the template that fits. The check
// against the block comes before the count is narrowed to 32 bits, and a count of 0 makes no
// stream call.
void Read(StreamRecord* s, void* buffer, int64_t count) {
    Need(s, count);
    int32_t n = int32_t(count);
    if (n > 0) Signal(StreamRead(s, buffer, &n));
}

// Words and longs read this way are put in native order by the stream itself, because
// ReadSheetContents turns its byte swap on. Swapping the result again would undo that.
uint16_t ReadWord(StreamRecord* s) {
    uint16_t value = 0;
    Signal(StreamReadWord(s, &value));
    return value;
}

uint32_t ReadLong(StreamRecord* s) {
    uint32_t value = 0;
    Signal(StreamReadLong(s, &value));
    return value;
}

void Write(StreamRecord* s, const void* bytes, uint32_t count) {
    if (count) Signal(StreamWrite(s, bytes, int32_t(count)));
}
void WriteWord(StreamRecord* s, uint16_t value) { Signal(StreamWriteWord(s, value)); }
void WriteLong(StreamRecord* s, uint32_t value) { Signal(StreamWriteLong(s, value)); }

// Lets a creation call stand inside an expression: a null result becomes an out-of-memory signal,
// and anything else passes through unchanged.
template <class T>
T Made(T made) {
    if (!made) FailureSignal(status::kOutOfMemory);
    return made;
}

// The block may move when its size changes, so pointers taken from the handle before this call
// must be fetched again afterwards.
void Resize(Handle handle, uint32_t size) {
    if (!ResizeHandle(handle, size)) FailureSignal(status::kOutOfMemory);
}

// Follows the handle to the block it has at this moment. Take the address anew after anything that
// can resize the block.
char* Bytes(void* handle) { return *reinterpret_cast<char**>(handle); }

// The items of a list in list order.
template <class T>
std::vector<T> ListItems(const LinkListHeader* list) {
    std::vector<T> items;
    // A null list gives an empty vector, which callers then treat like a list without items.
    if (list) items.reserve(list->count);
    for (void* item = LLFirst(list); item; item = LLGetNext(list, item)) items.push_back(static_cast<T>(item));
    return items;
}

// Maps each item to its position in list order. The readers rebuild their vectors in the same
// order, so a position written here finds the same item when the file is loaded.
template <class T>
std::unordered_map<const void*, uint32_t> IndexOf(const std::vector<T>& items) {
    std::unordered_map<const void*, uint32_t> index;
    index.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) index.emplace(items[i], uint32_t(i));
    return index;
}

// The styles as their stored list has them: the sheet's default text style first.
std::vector<txStyle*> StyleTable(SheetRecord* sheet) {
    // Position 0 is the default style and the list follows from 1: with default D and list A, B
    // the indices are D 0, A 1, B 2. WriteStyles stores the styles in this order and ReadStyles
    // takes them apart the same way, so the three must change together.
    std::vector<txStyle*> table{sheet->currentTextStyle};
    for (txStyle* style : ListItems<txStyle*>(sheet->styleList)) table.push_back(style);
    return table;
}

// Filling from the back lets a lower position overwrite a higher one. A style found at 0 and again
// at 3 is therefore stored as 0.
std::unordered_map<const void*, uint32_t> StyleIndex(SheetRecord* sheet) {
    std::unordered_map<const void*, uint32_t> index;
    const std::vector<txStyle*> table = StyleTable(sheet);
    // The first occurrence counts (a style is in the list once).
    for (size_t i = table.size(); i-- > 0;) index[table[i]] = uint32_t(i);
    return index;
}

// An item that is not in the map gives `missing`, which callers choose to suit the reader: 0xFFFF
// for components and busses, 0 (the default style) for styles. The cut to 16 bits relies on the
// limits check that the public writers make first.
uint16_t StoredIndex(const std::unordered_map<const void*, uint32_t>& index, const void* item,
                     uint16_t missing) {
    const auto found = index.find(item);
    return found == index.end() ? missing : uint16_t(found->second);
}

// ---- Limits ----

struct Limit {
    // A plural noun, placed after the count in the message for the user.
    const char* what;
    uint64_t count;
    // Inclusive: a count equal to this still passes.
    uint64_t most;
};

// Returns the number of wires in this list, but only raises `corners` when a wire here has more.
// The caller sets it to 0 once and passes it through all nets to get the longest wire of the
// sheet.
uint32_t WireListLongest(WireList list, uint32_t* corners) {
    uint32_t wires = 0;
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) {
        ++wires;
        *corners = std::max<uint32_t>(*corners, (*w)->cornerCount);
    }
    return wires;
}

// ---- Writing ----

void WriteWireList(StreamRecord* s, WireList list) {
    // A net without a wire list is stored like one with an empty list, as a count of 0.
    const uint32_t count = list ? list->count : 0;
    WriteWord(s, uint16_t(count));
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) {
        const uint32_t corners = (*w)->cornerCount;
        // The size word counts 4 more than the bytes that follow it. A wire with 3 corners gets 16
        // + 4 + 12 = 32, followed by 28 bytes. The corner limit in CheckSheetContentsLimits is
        // worked out from this sum.
        WriteWord(s, uint16_t(kWireStoredSize + 4 + 4 * corners));
        // One write covers the stored head and the corners, because the corners follow the head
        // directly in the wire's block.
        Write(s, Bytes(w) + kWireStoredOffset, kWireStoredSize + 4 * corners);
    }
}

// Each symbol is stored as its 34 bytes, its component's index, its attributes and, for a sheet
// symbol, its data handle. ReadSymbols has nothing but the stored fields to tell it which of these
// follow, so the order is fixed.
void WriteSymbols(SheetRecord* sheet, StreamRecord* s) {
    const auto components = IndexOf(ListItems<ComponentRecord*>(sheet->componentList));
    WriteWord(s, uint16_t(sheet->symbolList->count));
    for (auto* symbol = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); symbol; symbol = symbol->next) {
        // Marks the change time as global time so that ReadSymbols does not convert it again. The
        // bit is set on the live symbol, and it has to be set before the record's bytes are
        // written.
        symbol->flags |= kSymbolFlagGlobalTime;
        Write(s, reinterpret_cast<const char*>(symbol) + kSymbolStoredOffset, kSymbolStoredSize);
        WriteWord(s, symbol->component ? StoredIndex(components, symbol->component, kNoComponent) : kNoComponent);
        Signal(WriteAttributeRun(s, symbol->attributes, symbol->attributes ? symbol->attributeCount : 0));
        // Written only under this flag, which went out with the symbol's bytes; the reader tests
        // the same bit to know that a handle follows.
        if (symbol->flags & kSymbolFlagSheet) Signal(StreamWriteHandle(s, symbol->sheetSymbolData));
    }
}

void WriteStyles(SheetRecord* sheet, StreamRecord* s) {
    Check(sheet->currentTextStyle != nullptr);
    // The default style is kept outside the list, so it is put in front for the time of the write
    // and thus gets stored index 0.
    LLPush(sheet->styleList, sheet->currentTextStyle);
    // The status is held until the default style is out of the list again. Signalling here would
    // skip the pop and leave the sheet with its default style in the list.
    const OSStatus st = WriteStyleList(s, sheet->styleList);
    LLPop(sheet->styleList, false);
    Signal(st);
}

void WriteNets(SheetRecord* sheet, StreamRecord* s) {
    WriteWord(s, uint16_t(sheet->signalList->count));
    for (auto signal = static_cast<SignalHandle>(LLFirst(sheet->signalList)); signal;
         signal = static_cast<SignalHandle>(LLGetNext(sheet->signalList, signal))) {
        const SignalRecord& r = **signal;
        // A stale dot cache is stored without dots, while the marker itself still goes out in the
        // head. ReadNets sees the marker and keeps the cache stale.
        const uint32_t dots = r.dotCount == kSignalDotsStale ? 0 : r.dotCount;
        // The length excludes its own four bytes as well as the attributes and wires after it. Two
        // pins and one dot give 20 + 24 + 4 = 48.
        const uint32_t length = kSignalStoredHead + kTerminalSize * r.pinCount + 4 * dots;
        // The counts in the record decide how much is copied, so they must not reach beyond the
        // block that holds them.
        PLEXA_ASSERT(kSignalStoredOffset + length <= SizeOfHandle(reinterpret_cast<Handle>(signal)));
        WriteLong(s, length);
        Write(s, Bytes(signal) + kSignalStoredOffset, length);
        Signal(WriteAttributeRun(s, r.attributes, r.attributes ? r.attributeCount : 0));
        WriteWireList(s, (*signal)->wires);
    }
}

// Busses follow the pattern of WriteNets, but have neither dots nor an attribute run. ReadBusses
// expects the wire list straight after the terminals.
void WriteBusses(SheetRecord* sheet, StreamRecord* s) {
    WriteWord(s, uint16_t(sheet->bussList->count));
    for (auto buss = static_cast<BussHandle>(LLFirst(sheet->bussList)); buss;
         buss = static_cast<BussHandle>(LLGetNext(sheet->bussList, buss))) {
        // Three terminals give 16 + 36 = 52.
        const uint32_t length = kBussStoredHead + kTerminalSize * (*buss)->terminalCount;
        PLEXA_ASSERT(kBussStoredOffset + length <= SizeOfHandle(reinterpret_cast<Handle>(buss)));
        WriteLong(s, length);
        Write(s, Bytes(buss) + kBussStoredOffset, length);
        WriteWireList(s, (*buss)->wires);
    }
}

void WriteBreakOutTable(SheetRecord* sheet, StreamRecord* s) {
    BreakOutTable table = sheet->breakOutTable;
    // Wire ends name rows by id: a table with free rows is compacted first.
    if (table && DACount(table) != (*table)->idLimit) CompactBreakOutTable(table, sheet->signalList);
    const auto busses = IndexOf(ListItems<BussHandle>(sheet->bussList));
    const int32_t count = DACount(table);
    WriteWord(s, uint16_t(count));
    for (int32_t id = 0; id < count; ++id) {
        BreakOutRow row{};
        Check(GetBreakOutRow(table, id, &row));
        // Vertical comes before horizontal, the order in which ReadBreakOutTable fills its points.
        // A row from (v 10, h 20) to (v 30, h 20) on the third buss is stored as 10, 20, 30, 20,
        // 2, ten bytes in all.
        const uint16_t words[5] = {uint16_t(row.first.v), uint16_t(row.first.h), uint16_t(row.second.v),
                                   uint16_t(row.second.h), StoredIndex(busses, row.buss, kNoComponent)};
        for (uint16_t word : words) WriteWord(s, word);
    }
}

// In memory a label refers to its net by owner word, which means nothing in a file. The `extra`
// field carries the net's list index instead, and ReadTextElements turns it back into an owner.
void WriteTextElements(SheetRecord* sheet, StreamRecord* s) {
    const auto signals = IndexOf(ListItems<SignalHandle>(sheet->signalList));
    const auto busses = IndexOf(ListItems<BussHandle>(sheet->bussList));
    const auto styles = StyleIndex(sheet);
    WriteWord(s, uint16_t(sheet->textList->count));
    for (auto* text = static_cast<TextRecord*>(LLFirst(sheet->textList)); text; text = text->link) {
        // The stored form is built in a copy, so that the live text keeps its own `extra`.
        TextRecord stored = *text;
        const void* owner = reinterpret_cast<const void*>(intptr_t(text->owner));
        if (text->kind == kTextKindSignal) {
            const auto found = signals.find(owner);
            // No list is long enough to hold this index, so the reader finds the label without a
            // net and makes a free frame of it.
            stored.extra = found == signals.end() ? 0xFFFFFFFF : found->second;
        } else if (text->kind == kTextKindBuss) {
            const auto found = busses.find(owner);
            stored.extra = found == busses.end() ? 0xFFFFFFFF : found->second;
        } else {
            // Texts of other kinds keep their owner word as it is; the reader passes it through
            // TextOwnerSerial.
            stored.extra = uint32_t(text->owner);
        }
        Write(s, reinterpret_cast<const char*>(&stored) + kTextStoredOffset, kTextStoredSize);
        WriteWord(s, StoredIndex(styles, text->style, 0));
    }
}

// One byte per UTF-16 unit, so that the text's length in units is its length in bytes.
std::string MacRomanUnits(const char16_t* text, uint32_t length) {
    // Starts as question marks, and a unit overwrites its own only when it converts. Surrogates
    // are passed over, so a character outside the basic plane becomes two question marks: four
    // units always give four bytes, whatever they hold.
    std::string bytes(length, '?');
    for (uint32_t i = 0; i < length; ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            bytes[i] = char(unit);
        } else if (unit < 0xD800 || unit > 0xDFFF) {
            // Room for one converted byte and its terminator. An empty result leaves the question
            // mark in place.
            char one[2] = {};
            ExtractCFStringTo(std::u16string_view(&unit, 1), one, sizeof one, kEncodingMacRoman);
            if (one[0]) bytes[i] = one[0];
        }
    }
    return bytes;
}

// A file holds the frames twice: in block 5 with one byte per unit, and in block 16 as UTF-16 with
// padding after the count. Apart from text and padding the two forms are the same, and
// ReadTextFrames reads both, so a change to either belongs in both functions.
void WriteFrames(SheetRecord* sheet, StreamRecord* s, bool block16) {
    const auto styles = StyleIndex(sheet);
    WriteWord(s, uint16_t(sheet->textFrameList->count));
    if (block16) {
        const uint8_t zero[kFramesBlockPadding] = {};
        Write(s, zero, sizeof zero);
    }
    for (auto frame = static_cast<TextFrameHandle>(LLFirst(sheet->textFrameList)); frame;
         frame = static_cast<TextFrameHandle>(LLGetNext(sheet->textFrameList, frame))) {
        ModelWaitCursor();
        Write(s, Bytes(frame) + kTextFrameStoredOffset, kTextFrameStoredSize);
        // Counted in UTF-16 units. For a length of 5, block 16 gets 10 bytes of text and block 5
        // gets 5, and the length stored in the head is 5 in both.
        const uint32_t length = (*frame)->textLength;
        if (block16) {
            Write(s, TextFrameSource(frame), 2 * length);
        } else {
            const std::string bytes = MacRomanUnits(TextFrameSource(frame), length);
            Write(s, bytes.data(), length);
        }
        WriteWord(s, StoredIndex(styles, (*frame)->style, 0));
        // A frame with fewer than two lines stores no table. ReadTextFrames makes the pair 0 and
        // text length for it.
        if ((*frame)->lineCount >= 2) Signal(StreamWriteHandle(s, (*frame)->lineStarts));
    }
}

// Nothing in the block labels its parts, so ReadContents must take them in exactly this order. It
// also matters for references: components come before the symbols that index them, styles, signals
// and busses before the texts, busses before the break-out rows.
void WriteContents(SheetRecord* sheet, StreamRecord* s) {
    WriteWord(s, kSettingsSize);
    Write(s, &sheet->stored, kSettingsSize);
    Signal(WriteAttributeRun(s, sheet->attributes, sheet->attributes ? sheet->stored.attributeCount : 0));
    WriteWord(s, kViewSize);
    Write(s, &sheet->view, kViewSize);
    Signal(WriteComps(s, sheet->componentList));
    Signal(WriteSymbolMap(s, sheet->symbolMap));
    Signal(WritePinDataTable(s, sheet->pinDataTable));
    WriteSymbols(sheet, s);
    WriteStyles(sheet, s);
    WriteNets(sheet, s);
    WriteBusses(sheet, s);
    WriteBreakOutTable(sheet, s);
    WriteTextElements(sheet, s);
    WriteFrames(sheet, s, false);
    // A closing word of 0 after the frames; ReadContents ends before it.
    WriteWord(s, 0);
}

// ---- Reading ----

struct ReadState {
    SheetRecord* sheet = nullptr;
    // The contents block. Frames may come from another stream, which is why ReadTextFrames takes
    // its stream as an argument.
    StreamRecord* s = nullptr;
    // Compared with kSheetFramesBlockVersion to choose between the older and newer treatment of
    // symbol flags, frames and free texts.
    uint16_t version = 0;
    // Applies to bytes fetched with Read; words and longs are already swapped by the stream.
    bool swap = false;
    // Set when a symbol's stored sub-sheet bit disagreed with what the symbol itself says, and
    // passed out to the caller of the load.
    bool subSheetFlagsFixed = false;
    // Each of these vectors is filled when its part has been read, in stored order, and serves the
    // later parts to turn an index into a pointer. They only point: the sheet's lists own the
    // items.
    std::vector<ComponentRecord*> components;
    std::vector<SignalHandle> signals;
    std::vector<BussHandle> busses;
    std::vector<txStyle*> styles;
};

// Reads `size` bytes stored after a length word into a record of `keep` bytes: the bytes beyond
// the record are skipped, a shorter record keeps the rest of what it held.
void ReadSizedRecord(ReadState& r, void* record, uint16_t keep, const char* tmpl) {
    const uint16_t size = ReadWord(r.s);
    // The scratch copy starts with what the record holds now. With a record of 40 bytes, a stored
    // size of 30 replaces the first 30 and keeps the last 10; a stored size of 50 fills all 40 and
    // skips 10.
    std::vector<uint8_t> bytes(keep);
    std::memcpy(bytes.data(), record, keep);
    const uint16_t read = std::min(size, keep);
    Read(r.s, bytes.data(), read);
    // The template covers the whole record, so after a short read it also turns bytes that were
    // native already. That does no harm in the copy, because only the bytes that came from the
    // file are copied back.
    if (r.swap) ByteSwapTemplate(bytes.data(), tmpl);
    std::memcpy(record, bytes.data(), read);
    if (size > read) {
        Need(r.s, size - read);
        Signal(OffsetStreamPosition(r.s, size - read));
    }
}

void ReadSettings(ReadState& r) {
    SheetRecord* sheet = r.sheet;
    ReadSizedRecord(r, &sheet->stored, kSettingsSize, kSheetStoredSettingsTemplate);
    // Values outside 1 to 9 fall back to 3, so 0 and 12 both become 3 while 9 stays.
    if (sheet->stored.signalDigits == 0 || sheet->stored.signalDigits > 9) sheet->stored.signalDigits = 3;
    // Keeps the serial counter as the file had it, apart from nextSerial itself, which can move
    // on.
    sheet->serialAtLoad = sheet->stored.nextSerial;
    // Read into a local first: if the read signals, the sheet still has its former attributes. The
    // count comes from the settings read just above.
    Handle attributes = nullptr;
    Signal(ReadAttributeRun(r.s, gGenPool, sheet->stored.attributeCount, &attributes));
    if (sheet->attributes) MemFree(sheet->attributes);
    sheet->attributes = attributes;
    ReadSizedRecord(r, &sheet->view, kViewSize, kSheetViewSettingsTemplate);
}

void ReadComponents(ReadState& r) {
    Signal(ReadComps(r.s, r.sheet->componentList, r.sheet->stringBlock));
    // Taken once the list is complete, so that a symbol's component word can be used directly as a
    // position.
    r.components = ListItems<ComponentRecord*>(r.sheet->componentList);
}

// The image list must already be the file's own, and the string block too, because the map and the
// pin table are read against them. LoadSheetContents loads both before this block.
void ReadSymbolMapAndPins(ReadState& r) {
    SheetRecord* sheet = r.sheet;
    SymbolMap* map = nullptr;
    Signal(ReadSymbolMap(r.s, gGenPool, sheet->imageList, &map));
    // The old map goes only after the new one has been read, so a failed read leaves the sheet
    // with a usable map.
    DestroySymbolMap(sheet->symbolMap);
    sheet->symbolMap = map;
    // Every image that a definition shows takes one reference in the sheet's list.
    int32_t id = -1;
    char* address = nullptr;
    // The id starts at -1, before the first entry, and each call moves it on to the next one
    // present.
    while (DANextAddress(map->entries, &id, &address)) {
        SymbolMapEntry entry;
        // Copied out because the array hands back a plain byte address.
        std::memcpy(&entry, address, sizeof entry);
        if (entry.definition)
            Signal(AdjustImageReferenceCountsFromSymbolData(entry.definition, entry.size, sheet->imageList,
                                                            kImageReferenceAdd));
    }
    PinDataTable pins = nullptr;
    Signal(ReadPinDataTable(r.s, gGenPool, sheet->stringBlock, &pins));
    DestroyPinDataTable(sheet->pinDataTable);
    sheet->pinDataTable = pins;
}

// Tests data in native order: the signed port count sits at byte 14 of the head, and the handle
// must hold the head and that many ports. More bytes than needed are accepted.
// ByteSwapSheetSymbolData makes the same test for swapped data.
bool PortsFit(Handle ports) {
    const uint32_t size = SizeOfHandle(ports);
    if (size < kSheetSymbolPortsHeadSize) return false;
    int16_t count = 0;
    std::memcpy(&count, *ports + 14, 2);
    // The product is taken in 64 bits, so a high count cannot wrap to a size that seems to fit.
    return count >= 0 && kSheetSymbolPortsHeadSize + uint64_t(count) * kSheetSymbolPortSize <= size;
}

void ReadSymbols(ReadState& r) {
    SheetRecord* sheet = r.sheet;
    const uint16_t count = ReadWord(r.s);
    // The smallest symbol takes 34 + 2 + 4 = 40 bytes, so a count of 10 needs 400 bytes in the
    // block. An impossible count fails here, before any symbol is made.
    Need(r.s, int64_t(count) * (kSymbolStoredSize + 2 + 4));
    for (uint32_t i = 0; i < count; ++i) {
        ModelWaitCursor();
        SymbolRecord* symbol = Made(CreateSymbol());
        // Joined to the sheet at once, so a signal from any later step leaves the symbol in its
        // list and not stranded. Until the LLReverse at the end the list runs backwards.
        LLPush(sheet->symbolList, symbol);
        uint8_t bytes[kSymbolStoredSize];
        Read(r.s, bytes, sizeof bytes);
        // Read before the swap, since this word decides which of the two templates fits the bytes
        // already fetched.
        const uint16_t component = ReadWord(r.s);
        if (r.swap) ByteSwapTemplate(bytes, component != kNoComponent ? kComponentSymbolTemplate : kOtherSymbolTemplate);
        std::memcpy(reinterpret_cast<char*>(symbol) + kSymbolStoredOffset, bytes, sizeof bytes);
        if (component != kNoComponent) {
            // An index past the component list fails the whole read; the symbol is not kept
            // without its component.
            Check(component < r.components.size());
            symbol->component = r.components[component];
        }
        if (!(symbol->flags & kSymbolFlagGlobalTime)) {
            // Without the flag the time is in the older local form, and only values with the top
            // bit set are converted. Others stay as they are, and both then carry the flag.
            if (symbol->changeTime < 0)
                symbol->changeTime = LocalToGlobalDateTime(VXLocalDateTimeFromLegacyPortableTime(uint32_t(symbol->changeTime)));
            symbol->flags |= kSymbolFlagGlobalTime;
        }
        // These bits have no meaning in a file of an earlier version, so whatever is stored there
        // is cleared.
        if (r.version < kSheetFramesBlockVersion) symbol->flags &= ~kSymbolFlagsSince257;
        // Taken after the flags have been adjusted, and used to decide whether a data handle
        // follows the attributes.
        const bool sheetSymbol = symbol->flags & kSymbolFlagSheet;
        symbol->sheetSymbolData = nullptr;
        // The count has just arrived with the symbol's stored bytes, which is why they are copied
        // into the record first.
        Signal(ReadAttributeRun(r.s, gGenPool, symbol->attributeCount, &symbol->attributes));
        if (!sheetSymbol) {
            char name[kSymbolTextSize];
            // The sub-sheet bit is worked out again from the symbol's sheet name and not taken
            // from the file. A stored bit without a name is cleared, a name without the bit sets
            // it, and either case is noted in subSheetFlagsFixed.
            const bool named = GetSymbolSheetName(symbol, sheet->stringBlock, name) != 0;
            const uint32_t flags = named ? symbol->flags | kSymbolFlagSubSheet : symbol->flags & ~kSymbolFlagSubSheet;
            if (flags != symbol->flags) r.subSheetFlagsFixed = true;
            symbol->flags = flags;
        } else {
            // The handle may come back null, and a sheet symbol without data is accepted. Data
            // that is there must hold as many ports as it claims, in either byte order.
            Signal(StreamReadHandle(r.s, gGenPool, &symbol->sheetSymbolData));
            if (Handle ports = symbol->sheetSymbolData) Check(r.swap ? ByteSwapSheetSymbolData(ports) : PortsFit(ports));
            symbol->libraryName = 0;
        }
    }
    // Pushing put the last symbol first; this restores the stored order, on which written indices
    // depend.
    LLReverse(sheet->symbolList);
}

void ReadStyles(ReadState& r) {
    SheetRecord* sheet = r.sheet;
    TextStyleList* list = nullptr;
    Signal(ReadStyleList(gGenPool, r.s, &list));
    DestroyTextStyleList(sheet->styleList);
    sheet->styleList = list;
    // Undoes the push in WriteStyles: the first stored style becomes the sheet's default and
    // leaves the list. If the stored list is empty, the sheet keeps the default it has, so there
    // is always one.
    if (list->count > 0) {
        DestroyTextStyle(sheet->currentTextStyle);
        sheet->currentTextStyle = static_cast<txStyle*>(LLPop(list, false));
    }
    // Two calls are needed because the default style is no longer in the list that LLEnum walks.
    if (IsForeignSheetPlatform(sheet->fileHeader.platform)) {
        AdjustStyleSizes(nullptr, sheet->currentTextStyle, nullptr);
        LLEnum(list, AdjustStyleSizes, nullptr);
    }
    // The independent-text theme follows the sheet's default text style.
    if ((sheet->stored.flags & kSheetFlagNewTextFrames) && sheet->themeTable &&
        sheet->themeTable->styles[kThemeIndependentText])
        InstallStyleInStyle(sheet->currentTextStyle, sheet->themeTable->styles[kThemeIndependentText],
                            kStyleFont | kStyleSize | kStyleFace);
    // Built after the default has been taken out and placed in front again, so stored index 0
    // means the default and 1 the first style left in the list.
    r.styles = StyleTable(sheet);
}

// An index past the table gives the default style instead of failing the read. The table is never
// empty once ReadStyles has run, so entry 0 exists; the texts and frames must therefore come
// later.
txStyle* StoredStyle(ReadState& r, uint16_t index) {
    return index < r.styles.size() ? r.styles[index] : r.styles[0];
}

// `terminals` is the number of pin entries or terminals of the net that owns the list, and bounds
// the wire ends that name one of them.
void ReadWireList(ReadState& r, WireList list, uint32_t terminals) {
    const uint16_t count = ReadWord(r.s);
    // Each wire takes at least its size word and the 16 stored head bytes, 18 together.
    Need(r.s, int64_t(count) * (2 + kWireStoredSize));
    for (uint32_t i = 0; i < count; ++i) {
        ReadWord(r.s);  // the wire's size, which its corner count says again
        uint8_t head[kWireStoredSize];
        Read(r.s, head, sizeof head);
        if (r.swap) ByteSwapTemplate(head, kWireTemplate);
        // The call also places the wire in the list, so no push follows, and the list is reversed
        // at the end like the others.
        WireHandle wire = Made(CreateWire(list));
        std::memcpy(Bytes(wire) + kWireStoredOffset, head, sizeof head);
        // Comes from the head just copied in. The block must hold that many corners before the
        // wire is enlarged for them.
        const uint32_t corners = (*wire)->cornerCount;
        Need(r.s, 4 * int64_t(corners));
        Resize(reinterpret_cast<Handle>(wire), kWireHeadSize + 4 * corners);
        Read(r.s, WireCorners(wire), 4 * corners);
        if (r.swap) ByteSwapWordArray(WireCorners(wire), 4 * corners);
        // In a net with 4 terminals, ends 0 to 3 pass and 4 fails. Ends that name a break-out row
        // are let through here, as those rows are not read yet; ReadBreakOutTable checks them.
        for (uint16_t end : {(*wire)->end0, (*wire)->end1})
            Check(!IsWireEndTerminal(end) || end < terminals);
    }
    LLReverse(list);
}

// The L bytes of a net after its unstored head: its stored head, `terminals` entries and the rest.
uint32_t ReadNetBytes(ReadState& r, Handle net, uint32_t unstored, uint32_t storedHead) {
    const uint32_t length = ReadLong(r.s);
    // At least the stored head must be there, or the counts that the callers take from it would
    // lie outside the bytes read.
    Check(length >= storedHead);
    Need(r.s, length);
    // The unstored bytes at the front keep what the creation call put there, such as the wire list
    // that the callers go on to fill.
    Resize(net, unstored + length);
    Read(r.s, *net + unstored, length);
    // Only the head is swapped here. The caller needs the native count in it to know how many
    // entries follow, checks that count against the length, and then swaps the entries.
    if (r.swap) ByteSwapTemplate(*net + unstored, storedHead == kSignalStoredHead ? kSignalHeadTemplate : kBussHeadTemplate);
    return length;
}

// Trusts the count it is given, so callers must have compared it with the size of the block first.
void SwapTerminals(char* entries, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) ByteSwapTemplate(entries + i * kTerminalSize, kTerminalTemplate);
}

void ReadNets(ReadState& r) {
    SheetRecord* sheet = r.sheet;
    const uint16_t count = ReadWord(r.s);
    // The smallest signal has a length word, 20 head bytes, 4 bytes for its attributes and a wire
    // count: 30 bytes.
    Need(r.s, int64_t(count) * (4 + kSignalStoredHead + 4 + 2));
    for (uint32_t i = 0; i < count; ++i) {
        ModelWaitCursor();
        SignalHandle signal = Made(CreateSignal(sheet->signalList));
        Handle bytes = reinterpret_cast<Handle>(signal);
        const uint32_t length = ReadNetBytes(r, bytes, kSignalStoredOffset, kSignalStoredHead);
        const uint32_t pins = (*signal)->pinCount;
        // Computed in 64 bits so that a large pin count cannot wrap around and pass.
        Check(kSignalStoredHead + uint64_t(pins) * kTerminalSize <= length);
        // What remains after the pins are the dots, four bytes each. A length of 48 with 2 pins
        // leaves 48 - 20 - 24 = 4, one dot.
        const uint32_t rest = length - kSignalStoredHead - pins * kTerminalSize;
        Check(rest % 4 == 0);
        if (r.swap) {
            SwapTerminals(reinterpret_cast<char*>(SignalPins(signal)), pins);
            // The bytes after the pins are swapped as 16-bit words, two to a dot. This happens
            // before the dots are judged, so it covers those that are dropped below as well.
            ByteSwapWordArray(SignalDots(signal), rest);
        }
        // Dots that do not match their count are dropped: the cache is made again when needed.
        if ((*signal)->dotCount == kSignalDotsStale || 4u * (*signal)->dotCount != rest) {
            (*signal)->dotCount = kSignalDotsStale;
            // Cuts the block back to the head and the pins, so that no dot bytes stay behind a
            // stale count.
            Resize(bytes, kSignalHeadSize + pins * kTerminalSize);
        }
        Signal(ReadAttributeRun(r.s, gGenPool, (*signal)->attributeCount, &(*signal)->attributes));
        ReadWireList(r, (*signal)->wires, pins);
    }
    // The signals go back to stored order before the vector is taken, since labels name them by
    // position.
    LLReverse(sheet->signalList);
    r.signals = ListItems<SignalHandle>(sheet->signalList);
}

void ReadBusses(ReadState& r) {
    SheetRecord* sheet = r.sheet;
    const uint16_t count = ReadWord(r.s);
    // The smallest buss has a length word, 16 head bytes and a wire count: 22 bytes.
    Need(r.s, int64_t(count) * (4 + kBussStoredHead + 2));
    for (uint32_t i = 0; i < count; ++i) {
        ModelWaitCursor();
        BussHandle buss = Made(CreateBuss(sheet->bussList));
        Handle bytes = reinterpret_cast<Handle>(buss);
        const uint32_t length = ReadNetBytes(r, bytes, kBussStoredOffset, kBussStoredHead);
        const uint32_t terminals = (*buss)->terminalCount;
        Check(kBussStoredHead + uint64_t(terminals) * kTerminalSize <= length);
        // The block ends exactly after the last terminal: stored bytes beyond it are dropped. The
        // entries are swapped after this, at their address in the resized block.
        Resize(bytes, kBussHeadSize + terminals * kTerminalSize);
        if (r.swap) SwapTerminals(reinterpret_cast<char*>(BussTerminals(buss)), terminals);
        ReadWireList(r, (*buss)->wires, terminals);
    }
    LLReverse(sheet->bussList);
    r.busses = ListItems<BussHandle>(sheet->bussList);
}

void ReadBreakOutTable(ReadState& r) {
    BreakOutTable table = r.sheet->breakOutTable;
    // Rows are numbered as they are added. Starting from an empty table makes the first stored row
    // id 0, the second id 1 and so on, which is how wire ends name them.
    DARemoveAll(table);
    const uint16_t count = ReadWord(r.s);
    Need(r.s, int64_t(count) * kBreakOutStoredSize);
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t words[5];
        for (uint16_t& word : words) word = ReadWord(r.s);
        // A row cannot exist without its buss, so the index 0xFFFF that stands for none fails the
        // read as well.
        Check(words[4] < r.busses.size());
        const Point first{int16_t(words[0]), int16_t(words[1])}, second{int16_t(words[2]), int16_t(words[3])};
        // A negative id means that the row was not added. Going on would shift the ids of the rows
        // after it.
        if (AddBussBreakout(table, r.busses[words[4]], first, second) < 0) FailureSignal(status::kOutOfMemory);
    }
    // Signal wire ends name rows of the table.
    for (SignalHandle signal : r.signals)
        for (WireHandle w = FirstWire((*signal)->wires); w; w = NextWire((*signal)->wires, w))
            for (uint16_t end : {(*w)->end0, (*w)->end1})
                Check(!IsWireEndBreakOut(end) || (end & kWireEndIndexMask) < count);
}

void ReadTextElements(ReadState& r) {
    SheetRecord* sheet = r.sheet;
    const uint16_t count = ReadWord(r.s);
    Need(r.s, int64_t(count) * (kTextStoredSize + 2));
    for (uint32_t i = 0; i < count; ++i) {
        ModelWaitCursor();
        TextRecord* text = Made(CreateTextElement());
        LLPush(sheet->textList, text);
        uint8_t bytes[kTextStoredSize];
        Read(r.s, bytes, sizeof bytes);
        if (r.swap) ByteSwapTemplate(bytes, kTextStoredTemplate);
        std::memcpy(reinterpret_cast<char*>(text) + kTextStoredOffset, bytes, sizeof bytes);
        // The style word lies after the text's stored bytes. It is read even for a label that is
        // about to become a frame, so that the stream stands at the next text.
        text->style = StoredStyle(r, ReadWord(r.s));
        // In the file `extra` holds the owner reference. It is taken out and cleared before the
        // kind decides what it refers to.
        const uint32_t reference = text->extra;
        text->extra = 0;
        bool owned = true;
        if (text->kind == kTextKindSignal) {
            // A simulator value has no meaning in a sheet just opened, so such a text starts out
            // as a question mark.
            if (text->flags & kNodeValueText) SetupTheText(text, sheet->stringBlock, gMinusOnePoint, nullptr, "?");
            owned = reference < r.signals.size();
            if (owned) text->owner = SignalOwnerWord(r.signals[reference]);
        } else if (text->kind == kTextKindBuss) {
            owned = reference < r.busses.size();
            if (owned) text->owner = BussOwnerWord(r.busses[reference]);
        } else {
            // Any reference is accepted here; only labels are tested against the nets that were
            // read.
            text->owner = TextOwnerSerial(reference);
        }
        if (!owned) {
            // A label whose net is not there becomes a free frame.
            text->owner = 0;
            TextFrameHandle frame =
                Made(CreateTextFrameFromTextElement(text, sheet->stringBlock, sheet->styleList, false, nullptr));
            LLPush(sheet->textFrameList, frame);
            // No predecessor is needed, because the text was pushed last and so stands at the head
            // of the list.
            LLRemoveOrFree(sheet->textList, text, nullptr, true);
        }
    }
    LLReverse(sheet->textList);
}

// Reads either form. With `block16` there is padding after the count and the text has two bytes
// per unit; otherwise one byte per unit in MacRoman.
void ReadTextFrames(ReadState& r, StreamRecord* s, bool block16) {
    SheetRecord* sheet = r.sheet;
    const uint16_t count = ReadWord(s);
    if (block16) {
        Need(s, kFramesBlockPadding);
        Signal(OffsetStreamPosition(s, kFramesBlockPadding));
    }
    // Each frame takes at least its stored head and the style word, even with an empty text.
    Need(s, int64_t(count) * (kTextFrameStoredSize + 2));
    const uint32_t unit = block16 ? 2 : 1;
    std::vector<char> scratch(kFrameScratchSize);
    for (uint32_t i = 0; i < count; ++i) {
        ModelWaitCursor();
        uint8_t head[kTextFrameStoredSize];
        Read(s, head, sizeof head);
        if (r.swap) ByteSwapTemplate(head, kTextFrameStoredTemplate);
        uint32_t length = 0;
        // The text length lies at byte 12 of the stored head and counts units. It is needed before
        // a frame exists to copy the head into.
        std::memcpy(&length, head + 12, 4);
        const int64_t bytes = int64_t(length) * unit;
        // The two extra bytes are the style word that follows the text.
        Need(s, bytes + 2);
        // A text of 300 units in block 16 takes 600 bytes, more than the first 512, so the buffer
        // grows to 632.
        if (bytes > int64_t(scratch.size())) scratch.resize(size_t(bytes) + kFrameScratchSlack);
        Read(s, scratch.data(), bytes);
        TextFrameHandle frame =
            Made(CreateTextFrame(scratch.data(), int32_t(bytes), block16 ? kEncodingUTF16LE : kEncodingMacRoman));
        LLPush(sheet->textFrameList, frame);
        // The length of the text as the frame really holds it. The stored head copied over the
        // record next would replace it with the file's number, so it is kept here, put back, and
        // used to judge the line starts.
        const uint32_t made = (*frame)->textLength;
        std::memcpy(Bytes(frame) + kTextFrameStoredOffset, head, sizeof head);
        (*frame)->textLength = made;
        (*frame)->expandedLength = 0;
        const auto style = StoredStyle(r, ReadWord(s));  // may move the frame's block
        (*frame)->style = style;
        Handle starts = nullptr;
        // The line count comes from the stored head, and WriteFrames used the same test to decide
        // whether to store a table.
        if ((*frame)->lineCount >= 2) {
            Signal(StreamReadHandle(s, nullptr, &starts));
            if (starts && r.swap) ByteSwapLongArray(*starts, SizeOfHandle(starts) / 4 * 4);
        }
        // Line starts run from 0 to the text's end, one more than the lines; anything else is
        // replaced by one line over the whole text.
        const uint32_t lines = (*frame)->lineCount;
        // With 3 lines and 20 units, 0, 8, 15, 20 is accepted. It is refused if it does not start
        // at 0, steps backwards, ends at 18 or has another number of entries. A frame without a
        // stored table starts out refused and gets its table below.
        bool whole = starts && SizeOfHandle(starts) == 4 * (lines + 1);
        for (uint32_t k = 0; whole && k <= lines; ++k) {
            uint32_t at = 0, before = 0;
            std::memcpy(&at, *starts + 4 * k, 4);
            if (k) std::memcpy(&before, *starts + 4 * (k - 1), 4);
            whole = at <= made && (k ? at >= before : at == 0) && (k < lines || at == made);
        }
        if (!whole) {
            if (starts) MemFree(starts);
            starts = Made(AllocHandle(nullptr, 8));
            const uint32_t table[2] = {0, made};
            std::memcpy(*starts, table, sizeof table);
            // The count has to match the new table of two entries. Stored counts of 0 and 1 are
            // left alone.
            if (lines >= 2) (*frame)->lineCount = 1;
        }
        // The frame may have been created with a table of its own, which the new one replaces.
        if ((*frame)->lineStarts) MemFree((*frame)->lineStarts);
        (*frame)->lineStarts = starts;
    }
    // Labels turned into frames by ReadTextElements are already in this list, and the reversal
    // takes them along. With labels c1, c2 and stored frames f1, f2, the order c1, c2, f1, f2
    // results.
    LLReverse(sheet->textFrameList);
}

// Mirrors WriteContents part by part, and each reader leaves the stream where the next one starts,
// so a part cannot be skipped or moved on one side only.
void ReadContents(ReadState& r, StreamRecord* block16) {
    ReadSettings(r);
    ReadComponents(r);
    ReadSymbolMapAndPins(r);
    ReadSymbols(r);
    ReadStyles(r);
    ReadNets(r);
    ReadBusses(r);
    ReadBreakOutTable(r);
    ReadTextElements(r);
    // When block 16 is there and the version knows it, the one-byte frames at the end of block 5
    // stay unread. Otherwise they are the source, at the cost of characters outside MacRoman.
    if (r.version >= kSheetFramesBlockVersion && block16) ReadTextFrames(r, block16, true);
    else ReadTextFrames(r, r.s, false);
    SheetRecord* sheet = r.sheet;
    if (r.swap)
        RebuildDefaultStyleText(sheet->textList, sheet->textFrameList, sheet->styleList, sheet->stringBlock,
                                sheet, sheet->window, nullptr);
    // Runs after the stored frames are in place and their list has been reversed, so the converted
    // texts go in front of them.
    if (r.version < kSheetFramesBlockVersion) FreehandTextToFrames(sheet);
    // Labels are found on their wires by their bounds; the other texts get theirs with a window.
    for (auto* text = static_cast<TextRecord*>(LLFirst(sheet->textList)); text; text = text->link)
        if (text->kind == kTextKindSignal || text->kind == kTextKindBuss)
            CalcTextBounds(sheet->window, text, sheet->stringBlock);
}

// A block of the open file as a stream (none when the block is missing), freed with the object.
class BlockStream {
public:
    BlockStream(DynamicFileRecord* file, uint8_t type, bool swap) {
        // Failure and absence are different answers: callers look at status() first, and a null
        // stream() after a good status means that the file has no such block.
        status_ = OpenSheetBlockStream(file, type, swap, &block_);
    }
    // Closing here covers the many early returns of the loaders. The object must outlive every use
    // of its stream.
    ~BlockStream() { CloseSheetBlockStream(&block_); }
    // A copy would close the same stream a second time.
    BlockStream(const BlockStream&) = delete;
    BlockStream& operator=(const BlockStream&) = delete;
    OSStatus status() const { return status_; }
    StreamRecord* stream() const { return block_.stream; }

private:
    SheetBlockStream block_;
    OSStatus status_;
};

OSStatus ReadImageList(SheetRecord* sheet, DynamicFileRecord* file) {
    BlockStream block(file, kSheetImageListBlock, false);
    // A file without this block leaves the sheet with its current image list and counts as
    // success.
    if (block.status() || !block.stream()) return block.status();
    ImageList* images = nullptr;
    if (OSStatus st = InflateImageList(block.stream(), &images)) return st;
    // The element list and the symbol map refer to the image list, so both are pointed at the new
    // one before the old one is destroyed.
    SetElementListImageList(sheet->elementList, images);
    SetSymbolMapImageList(sheet->symbolMap, images);
    DestroyImageList(sheet->imageList);
    sheet->imageList = images;
    return status::kNoErr;
}

OSStatus ReadPrintRecordBlock(SheetRecord* sheet, DynamicFileRecord* file, bool swap) {
    BlockStream block(file, kSheetPrintRecordBlock, swap);
    if (block.status() || !block.stream()) return block.status();
    VXPrintRec* record = nullptr;
    const OSStatus st = VXReadPrintRecord(block.stream(), &record);
    // A record of the old kind is not an error: the load goes on with whatever the call returned
    // in `record`. Any other failure drops it and keeps the sheet's present one.
    if (st != status::kNoErr && st != kPrintRecordOldKind) {
        VXDestroyPrintRecord(record);
        return st;
    }
    VXDestroyPrintRecord(sheet->printRecord);
    sheet->printRecord = record;
    return status::kNoErr;
}

// Runs one block writer into a new block of the type.
OSStatus WriteOneBlock(DynamicFileRecord* file, uint8_t type, int32_t bufferSize,
                       const std::function<OSStatus(StreamRecord*)>& write) {
    StreamRecord* stream = nullptr;
    if (OSStatus st = BeginFileBlockWrite(file, bufferSize, &stream)) return st;
    // A failed writer returns before the block is ended, so it gets no type. WriteSheetFile then
    // deletes the file.
    if (OSStatus st = write(stream)) return st;
    return EndFileBlockWrite(file, 0, type, nullptr);
}

}  // namespace

// ---- Limits ----

OSStatus CheckSheetContentsLimits(SheetRecord* sheet, char* message, int32_t size) {
    // The message is empty on success, and callers may pass null when they only want the status.
    if (message && size > 0) message[0] = 0;
    // Both are maxima and not sums: nets with 3 and 7 wires give 7, because each list is stored
    // with a count of its own.
    uint32_t wires = 0, corners = 0;
    for (void* s = LLFirst(sheet->signalList); s; s = LLGetNext(sheet->signalList, s))
        wires = std::max(wires, WireListLongest((*static_cast<SignalHandle>(s))->wires, &corners));
    for (void* b = LLFirst(sheet->bussList); b; b = LLGetNext(sheet->bussList, b))
        wires = std::max(wires, WireListLongest((*static_cast<BussHandle>(b))->wires, &corners));
    // The styles count one more than the list because WriteStyles puts the default style in front.
    // The corner limit is derived from the wire's size word, which also counts the stored head and
    // 4 bytes.
    const Limit limits[] = {
        {"components", sheet->componentList ? sheet->componentList->count : 0, kSheetContentsListLimit},
        {"symbols", sheet->symbolList->count, kSheetContentsListLimit},
        {"signals", sheet->signalList->count, kSheetContentsListLimit},
        {"busses", sheet->bussList->count, kSheetContentsListLimit},
        {"break-outs", uint64_t(DACount(sheet->breakOutTable)), kSheetContentsListLimit},
        {"texts", sheet->textList->count, kSheetContentsListLimit},
        {"text frames", sheet->textFrameList->count, kSheetContentsListLimit},
        {"text styles", uint64_t(sheet->styleList->count) + 1, kSheetContentsListLimit},
        {"wires in one net", wires, kSheetContentsListLimit},
        {"corners in one wire", corners, (kSheetContentsListLimit - kWireStoredSize - 4) / 4},
    };
    // Stops at the first limit exceeded, so the message names one problem even when there are
    // several.
    for (const Limit& limit : limits) {
        if (limit.count <= limit.most) continue;
        if (message && size > 0)
            std::snprintf(message, size_t(size), "The sheet has %llu %s; a sheet file holds at most %llu.",
                          static_cast<unsigned long long>(limit.count), limit.what,
                          static_cast<unsigned long long>(limit.most));
        return status::kParamErr;
    }
    for (auto* c = static_cast<ComponentRecord*>(LLFirst(sheet->componentList)); c; c = c->next) {
        // Only all four counts at 255 together are refused; 255 symbols with 254 sections pass.
        if (c->symbolCount == 255 && c->sectionCount == 255 && c->packageCount == 255 && c->pinSetCount == 255) {
            if (message && size > 0)
                std::snprintf(message, size_t(size),
                              "A component with 255 symbols, sections, packages and pin sets cannot be "
                              "stored in a sheet file.");
            return status::kParamErr;
        }
    }
    return status::kNoErr;
}

// ---- Writing ----

OSStatus WriteSheetContents(SheetRecord* sheet, StreamRecord* stream) {
    if (!sheet || !stream) return status::kParamErr;
    // WriteSheetFile has made this check already, but this function can be called by itself, and
    // the writers below cut counts to 16 bits without looking again.
    if (OSStatus st = CheckSheetContentsLimits(sheet, nullptr, 0)) return st;
    (void)SetStreamBufferSize(stream, kContentsBufferSize);  // a smaller buffer only slows the write
    return CatchSignals([&] { WriteContents(sheet, stream); });
}

OSStatus WriteTextFrames(SheetRecord* sheet, StreamRecord* stream, bool block16) {
    if (!sheet || !stream) return status::kParamErr;
    if (OSStatus st = CheckSheetContentsLimits(sheet, nullptr, 0)) return st;
    (void)SetStreamBufferSize(stream, kContentsBufferSize);  // a smaller buffer only slows the write
    return CatchSignals([&] { WriteFrames(sheet, stream, block16); });
}

bool ByteSwapSheetSymbolData(Handle ports) {
    if (!ports || SizeOfHandle(ports) < kSheetSymbolPortsHeadSize) return false;
    // The head is swapped in a copy to learn the port count. Data that turns out not to fit is
    // refused without having been altered.
    uint8_t head[kSheetSymbolPortsHeadSize];
    std::memcpy(head, *ports, sizeof head);
    ByteSwapTemplate(head, kSheetSymbolPortsHeadTemplate);
    int16_t count = 0;
    std::memcpy(&count, head + 14, 2);
    // The same rule as in PortsFit, applied to the swapped count. After it the loop below stays
    // inside the handle.
    if (count < 0 || kSheetSymbolPortsHeadSize + uint64_t(count) * kSheetSymbolPortSize > SizeOfHandle(ports))
        return false;
    std::memcpy(*ports, head, sizeof head);
    for (int32_t i = 0; i < count; ++i)
        ByteSwapTemplate(*ports + kSheetSymbolPortsHeadSize + i * kSheetSymbolPortSize, kSheetSymbolPortTemplate);
    return true;
}

// ---- Reading ----

OSStatus ReadSheetContents(SheetRecord* sheet, StreamRecord* block5, StreamRecord* block16, uint16_t version,
                           bool swap, bool* subSheetFlagsFixed) {
    if (subSheetFlagsFixed) *subSheetFlagsFixed = false;
    if (!sheet || !block5) return status::kParamErr;
    ReadState r;
    r.sheet = sheet;
    r.s = block5;
    r.version = version;
    r.swap = swap;
    // The streams belong to the caller, so their swap settings are remembered and put back whether
    // or not the read succeeds.
    const bool was5 = EnableStreamReadByteSwap(block5, swap);
    const bool was16 = block16 ? EnableStreamReadByteSwap(block16, swap) : false;
    const OSStatus st = CatchSignals([&] { ReadContents(r, block16); });
    EnableStreamReadByteSwap(block5, was5);
    if (block16) EnableStreamReadByteSwap(block16, was16);
    // Set even when the status is a failure; LoadSheetFile clears it again in that case.
    if (subSheetFlagsFixed) *subSheetFlagsFixed = r.subSheetFlagsFixed;
    return st;
}

OSStatus LoadSheetContents(SheetRecord* sheet, DynamicFileRecord* file, uint16_t version, bool swap,
                           bool* subSheetFlagsFixed) {
    if (subSheetFlagsFixed) *subSheetFlagsFixed = false;
    if (!sheet || !file) return status::kParamErr;
    // Block 4: the string block, which the pin-data table is bound to.
    StringBlock strings = nullptr;
    // The string block comes first because the components, pin data and texts of block 5 refer to
    // it.
    if (OSStatus st = ReadSheetFileStringBlock(file, &strings)) return st;
    DestroyStringBlock(sheet->stringBlock);
    sheet->stringBlock = strings;
    // The table was bound to the block just destroyed and has to be tied to the new one before
    // anything uses it.
    SetupPinDataTable(sheet->pinDataTable, strings);
    // Block 8, or block 9 standing in for it (the themes then stay the defaults), then block 9.
    bool opaqueOnly = false;
    // This first call only asks which case applies and passes null for the data. The data itself
    // is fetched by the second call, once the old handle has been released.
    if (OSStatus st = GetSheetFileTextThemeBlock(file, &opaqueOnly, nullptr)) return st;
    if (!opaqueOnly) {
        BlockStream themes(file, kSheetTextThemesBlock, swap);
        if (themes.status()) return themes.status();
        if (OSStatus st = ReadTextThemes(themes.stream(), sheet->themeTable)) return st;
    }
    if (sheet->opaqueData) MemFree(sheet->opaqueData);
    sheet->opaqueData = nullptr;
    bool found = false;
    if (OSStatus st = GetSheetFileTextThemeBlock(file, &found, &sheet->opaqueData)) return st;
    // Must come before block 5, whose symbol definitions take references in this list, and before
    // the elements, whose images do the same.
    if (OSStatus st = ReadImageList(sheet, file)) return st;
    // Blocks 5 and 16.
    {
        BlockStream contents(file, kSheetContentsBlock, swap);
        if (contents.status()) return contents.status();
        // The contents are the one block here that a sheet cannot do without when its stream is
        // absent. A file without block 16 goes on, with a null frames stream.
        if (!contents.stream()) return status::kUnknownFileKind;
        BlockStream frames(file, kSheetTextFramesBlock, swap);
        if (frames.status()) return frames.status();
        if (OSStatus st = ReadSheetContents(sheet, contents.stream(), frames.stream(), version, swap,
                                            subSheetFlagsFixed))
            return st;
    }
    if (OSStatus st = ReadPrintRecordBlock(sheet, file, swap)) return st;
    {
        BlockStream elements(file, kSheetElementsBlock, swap);
        if (elements.status()) return elements.status();
        if (elements.stream())
            if (OSStatus st = ReadSheetElements(sheet, elements.stream(), swap)) return st;
    }
    {
        BlockStream symbols(file, kSheetFileSymbolsBlock, swap);
        if (symbols.status()) return symbols.status();
        if (symbols.stream()) {
            // The list is made only when the file has such a block, so a sheet without file
            // symbols can stay without a list.
            if (!sheet->fileSymbolList) sheet->fileSymbolList = CreateFileSymbolList();
            if (!sheet->fileSymbolList) return status::kOutOfMemory;
            if (OSStatus st = ReadFileSymbols(symbols.stream(), sheet->fileSymbolList, true)) return st;
        }
    }
    // Worked out from the stored size, orientation and resolution, so it has to wait until block 5
    // has been read.
    CalcSheetBounds(sheet->stored.sizeCode, sheet->stored.orientation, sheet->stored.resolution, &sheet->sheetBounds);
    return status::kNoErr;
}

void FreehandTextToFrames(SheetRecord* sheet) {
    // The last text that stayed in the list. Removal from the singly linked list needs it, and it
    // does not move on when a text is removed.
    TextRecord* previous = nullptr;
    for (auto* text = static_cast<TextRecord*>(LLFirst(sheet->textList)); text;) {
        // Taken first, because the text may be freed before the loop gets to its end.
        TextRecord* next = text->link;
        // The owned bit is masked out, so free texts with and without an owning symbol are both
        // converted; labels and other kinds are passed over.
        if ((text->kind & ~kFreeTextOwnedKind) != kTextKindFree) {
            previous = text;
            text = next;
            continue;
        }
        TextFrameHandle frame =
            CreateTextFrameFromTextElement(text, sheet->stringBlock, sheet->styleList, false, nullptr);
        if (!frame) {  // the text stays rather than being lost
            previous = text;
            text = next;
            continue;
        }
        // Keeps the frame tied to the symbol its text belonged to. It has to be copied before the
        // text is removed.
        if (text->kind == kFreeTextOwnedKind) (*frame)->owner = uint32_t(text->owner);
        LLPush(sheet->textFrameList, frame);
        LLRemoveOrFree(sheet->textList, text, previous, true);
        text = next;
    }
}

// ---- Whole files ----

namespace {

bool IsEmptyFile(const FileSpec* spec) {
    std::string path;
    struct stat info {};
    // lstat does not follow a link, so a link to an empty file counts as not empty. So does a path
    // that cannot be made or does not exist.
    return CreateURLFromFileSpec(spec, false, &path) == status::kNoErr && ::lstat(path.c_str(), &info) == 0 &&
           S_ISREG(info.st_mode) && info.st_size == 0;
}

}  // namespace

OSStatus WriteSheetFile(SheetRecord* sheet, const FileSpec* spec, char* message, int32_t messageSize) {
    if (!sheet || !spec) return status::kParamErr;
    // Checked before the disk is touched, so a sheet that cannot be stored leaves the file at the
    // spec as it was.
    if (OSStatus st = CheckSheetContentsLimits(sheet, message, messageSize)) return st;
    FileSpec target = *spec;
    // An empty file at the spec is the temporary that a save made under a name of its own: the
    // sheet is written into it. A file with contents is replaced; there may be none.
    if (!IsEmptyFile(&target)) (void)VXDeleteFile(&target);
    if (OSStatus st = CreateDynamicFile(&target, kSheetFileCreator, kSheetFileTypeName, kSheetFileTypeName,
                                        kSheetAppHeaderSize))
        return st;
    DynamicFileRecord file;
    if (OSStatus st = OpenSheetFile(&target, false, &file, nullptr)) {
        (void)VXDeleteFile(&target);  // the open status is the one reported
        return st;
    }
    // Decides both the export flag and whether the block is written, so the two cannot disagree.
    const bool fileSymbols = sheet->fileSymbolList && CountFileSymbols(sheet->fileSymbolList) > 0;
    // From here each step runs only while the status is still good. The first failure skips the
    // remaining blocks and arrives unchanged at the close.
    OSStatus st = SaveSheetWindowState(sheet, &file);
    if (!st) st = WriteSheetSymbolExportFlag(&file, fileSymbols);
    if (!st) st = WriteSheetFileHeader(&file, &sheet->fileHeader);
    if (!st) st = WriteOneBlock(&file, kSheetSubSheetRefsBlock, -1, [&](StreamRecord* s) { return WriteSubSheetRefs(sheet, s); });
    if (!st && sheet->annotationMap)
        st = WriteOneBlock(&file, kSheetAnnotationBlock, -1,
                           [&](StreamRecord* s) { return WriteAnnotationMap(s, sheet->annotationMap); });
    if (!st) {
        const SheetServices& services = GetSheetServices();
        SheetExportsTable exports = services.buildExportsTable ? services.buildExportsTable(sheet) : BuildSheetExportsTable(sheet);
        // A table that could not be built counts as out of memory, and nothing is written for it.
        st = exports ? WriteOneBlock(&file, kSheetExportsBlock, -1,
                                     [&](StreamRecord* s) { return WriteSheetExportsTable(s, exports); })
                     : status::kOutOfMemory;
        DestroySheetExportsTable(exports);
    }
    if (!st && fileSymbols)
        st = WriteOneBlock(&file, kSheetFileSymbolsBlock, -1,
                           [&](StreamRecord* s) { return WriteFileSymbolsBlock(s, sheet->fileSymbolList); });
    if (!st) st = WriteOneBlock(&file, kSheetExportedAttributesBlock, -1, [&](StreamRecord* s) { return WriteExportedAttributes(sheet, s); });
    if (!st) st = WriteOneBlock(&file, kSheetStringBlock, -1, [&](StreamRecord* s) { return WriteStringBlock(s, sheet->stringBlock); });
    if (!st) st = WriteOneBlock(&file, kSheetTextThemesBlock, -1, [&](StreamRecord* s) { return WriteTextThemes(s, sheet->themeTable); });
    if (!st && sheet->opaqueData) {
        uint32_t offset = 0;
        // The handle's bytes go out just as they were loaded, without a stream writer.
        st = WriteFileBlock(&file, kSheetOpaqueDataBlock, SizeOfHandle(sheet->opaqueData), *sheet->opaqueData, &offset);
    }
    if (!st) st = WriteOneBlock(&file, kSheetContentsBlock, kContentsBufferSize, [&](StreamRecord* s) { return WriteSheetContents(sheet, s); });
    if (!st) st = WriteOneBlock(&file, kSheetTextFramesBlock, kContentsBufferSize, [&](StreamRecord* s) { return WriteTextFrames(sheet, s, true); });
    if (!st && sheet->printRecord)
        st = WriteOneBlock(&file, kSheetPrintRecordBlock, -1, [&](StreamRecord* s) { return VXWritePrintRecord(s, sheet->printRecord); });
    if (!st) st = WriteOneBlock(&file, kSheetElementsBlock, 1024, [&](StreamRecord* s) { return WriteSheetElements(sheet, s); });
    if (!st) st = WriteOneBlock(&file, kSheetImageListBlock, kContentsBufferSize, [&](StreamRecord* s) { return FlattenImageList(s, sheet->imageList); });
    // The file is closed after a failure as well, but flushed only when all blocks were written.
    const OSStatus closed = CloseAndMaybeFlushDynamicFile(&file, st == status::kNoErr);
    // A failed close counts as a failed save, unless an earlier error is already there to report.
    if (!st) st = closed;
    if (st) (void)VXDeleteFile(&target);  // best effort: the save status is the one reported
    return st;
}

OSStatus LoadSheetFile(const FileSpec* spec, SheetRecord** sheet, bool* subSheetFlagsFixed) {
    *sheet = nullptr;
    if (subSheetFlagsFixed) *subSheetFlagsFixed = false;
    DynamicFileRecord file;
    SheetFileHeader header;
    if (OSStatus st = OpenSheetFile(spec, true, &file, &header)) return st;
    // A version above the one this code writes is refused before a sheet is made, so no part of
    // such a file is interpreted.
    SheetRecord* made = header.version > kSheetFileVersion ? nullptr : CreateDrawing();
    OSStatus st = header.version > kSheetFileVersion ? status::kVersionTooNew
                  : made                             ? status::kNoErr
                                                     : status::kOutOfMemory;
    if (!st) {
        // Set before the contents are loaded, because ReadStyles looks at the header's platform to
        // decide whether to adjust sizes.
        made->fileHeader = header;
        made->fileSpec = *spec;
        st = LoadSheetContents(made, &file, header.version, header.swapped != 0, subSheetFlagsFixed);
    }
    if (!st) {
        BlockStream annotation(&file, kSheetAnnotationBlock, false);
        st = annotation.status();
        if (!st && annotation.stream()) {
            AnnotationMap* map = nullptr;
            st = ReadAnnotationMap(annotation.stream(), 0, &map);
            if (!st) {
                // The sheet's own map is replaced only after the stored one has been read in full.
                // A file without the block leaves it in place.
                DestroyAnnotationMap(made->annotationMap);
                made->annotationMap = map;
            }
        }
    }
    (void)CloseAndMaybeFlushDynamicFile(&file, false);  // read only: nothing to flush
    if (st) {
        // The caller gets a complete sheet or null, never a partly filled one.
        DestroySheet(made);
        // Block 5 may have set the flag before a later block failed, and it would then speak of a
        // sheet that no longer exists.
        if (subSheetFlagsFixed) *subSheetFlagsFixed = false;
        return st;
    }
    *sheet = made;
    return status::kNoErr;
}

}  // namespace plexa
