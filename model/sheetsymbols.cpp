// Sheet symbols: port data, geometry, port rows, resizing, port editing and drawing (see
// sheetsymbols.h).
#include "model/sheetsymbols.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/bitarray.h"
#include "foundation/byteswap.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "model/busses.h"
#include "model/drawglobals.h"
#include "model/elements.h"
#include "model/modelhooks.h"
#include "model/sheetrecord.h"
#include "model/signalindex.h"
#include "model/signals.h"
#include "model/symbols.h"
#include "model/texts.h"
#include "model/wires.h"

namespace plexa {

namespace {

// Shared by the whole file and empty until SetSheetSymbolHooks replaces it. A member left null
// makes the caller fall back to the plain routine here: PlacePortTextPlainly for name texts,
// RemovePortWire for wires.
SheetSymbolHooks gHooks;

// The port data is one handle: a head, then the ports packed behind it, so port i starts at byte
// kHeadSize + kPortSize * i. Everything that resizes or swaps the data relies on this layout.
constexpr uint32_t kHeadSize = sizeof(SheetSymbolPortsHead);
constexpr uint32_t kPortSize = sizeof(SheetSymbolPort);
constexpr int8_t kVerbFrame = 0, kVerbPaint = 1;

int32_t TransformOf(const SymbolRecord* symbol) { return int32_t(symbol->flags & kSymbolFlagTransform); }

// The transform turns the point about the symbol's own origin, so it must come before the position
// is added. Untransformed, the point v 20, h 0 of a symbol at v 100, h 50 lands on v 120, h 50.
Point Place(const SymbolRecord* symbol, Point p) {
    if (TransformOf(symbol)) VXTransformPoints(TransformOf(symbol), &p, 1);
    return Point{int16_t(p.v + symbol->position.v), int16_t(p.h + symbol->position.h)};
}

// A vector turned by the symbol's transform (no position).
Point Turn(const SymbolRecord* symbol, Point p) {
    if (TransformOf(symbol)) VXTransformPoints(TransformOf(symbol), &p, 1);
    return p;
}

// A stored spacing of 0 counts as 1. Without that the slots would all fall on the same height, and
// the loop in CreateSheetSymbolPort that grows the box by one spacing per pass would not advance.
int32_t Spacing(const SheetSymbolPortsHead* head) { return std::max<int32_t>(1, head->spacing); }

// A name text is tied to its port only by the symbol's serial and by the port index added into its
// kind. Whatever renumbers ports must therefore renumber these kinds too, as DeleteSheetSymbolPort
// does.
TextRecord* PortNameText(SheetRecord* sheet, const SymbolRecord* symbol, int32_t port) {
    if (!sheet) return nullptr;
    const int64_t owner = TextOwnerSerial(symbol->serial);
    for (auto* text = static_cast<TextRecord*>(LLFirst(sheet->textList)); text; text = text->link)
        if (text->owner == owner && text->kind == uint16_t(kTextKindPinName + port)) return text;
    return nullptr;
}

// The bounds come in the symbol's own frame, so they are turned first, moved next and grown last;
// the negative inset widens all four sides by `grow`. Mode 1 takes in the pin tails.
void PlacedBounds(const SymbolRecord* symbol, int32_t mode, int16_t grow, Rect* out) {
    GetSheetSymbolBounds(symbol, out, mode);
    if (TransformOf(symbol)) VXTransformGrafRect(TransformOf(symbol), out);
    VXOffsetRect(out, symbol->position.h, symbol->position.v);
    VXInsetRect(out, int16_t(-grow), int16_t(-grow));
}

void JoinArea(Rect* area, const Rect& r) {
    if (area) AddToUpdateRect(area, r);
}

// The outline polygons as (v, h): a flag pointing left, one pointing right, one pointing both
// ways, and a box.
constexpr Point kFlagLeft[] = {{0, 0}, {-4, 4}, {-4, 12}, {4, 12}, {4, 4}, {0, 0}};
// Each outline is closed by repeating its first point, which is why the point counts are one more
// than the corners. The v values are relative to the port's row and the h values to the left end
// of the shape, 12 wide for the flags and 8 for the box.
constexpr Point kFlagRight[] = {{-4, 0}, {-4, 8}, {0, 12}, {4, 8}, {4, 0}, {-4, 0}};
constexpr Point kFlagBoth[] = {{0, 0}, {-4, 4}, {-4, 8}, {0, 12}, {4, 8}, {4, 4}, {0, 0}};
constexpr Point kFlagBox[] = {{-4, 0}, {-4, 8}, {4, 8}, {4, 0}, {-4, 0}};

// Moves the wire ends attached to a terminal by an offset; a neighbouring segment that ran
// across the move is dragged along so that it stays straight.
void MoveTerminalWireEnds(WireList wires, uint16_t terminal, Point offset, Rect* area) {
    for (WireHandle wire = FirstWire(wires); wire; wire = NextWire(wires, wire)) {
        const int32_t n = (*wire)->cornerCount;
        // Both ends are tested because one wire may begin and end at the same terminal.
        for (int32_t end = 0; end < 2 && n > 0; ++end) {
            if ((end ? (*wire)->end1 : (*wire)->end0) != terminal) continue;
            // The bounds are joined before the move and again after it, so the area covers where
            // the wire was as well as where it is now.
            JoinArea(area, (*wire)->bounds);
            const int32_t corner = end ? n - 1 : 0;
            const int32_t neighbour = end ? n - 2 : 1;
            Point* corners = WireCorners(wire);
            const Point old = corners[corner];
            corners[corner].v = int16_t(old.v + offset.v);
            corners[corner].h = int16_t(old.h + offset.h);
            // With a single corner the neighbour index would be 1 or -1, outside the array, so
            // such a wire moves its one corner only.
            if (n > 2 || (n == 2 && neighbour != corner)) {
                Point& next = corners[neighbour];
                // For a sideways move a vertical neighbouring segment counts as across. With
                // corners (v 10, h 100), (v 40, h 100), (v 40, h 200) and an offset of h 20, the
                // first two go to h 120 and the last stays, so both segments remain straight.
                const bool across = offset.h ? next.h == old.h && next.v != old.v
                                             : next.v == old.v && next.h != old.h;
                // In a wire of two corners the neighbour is the other end, which may be attached
                // elsewhere, so it stays put and the segment becomes slanted instead.
                if (across && n > 2) {
                    next.v = int16_t(next.v + offset.v);
                    next.h = int16_t(next.h + offset.h);
                }
            }
            CalcWireBounds(wire);
            JoinArea(area, (*wire)->bounds);
        }
    }
}

// The port's buss flag decides which of the two net lists is searched. An index still at 0xFFFF
// means no terminal was found for the port, and nothing moves. The net's bounds are recalculated
// last, after those of its wires.
void MovePortWires(SheetRecord* sheet, SymbolRecord* symbol, int32_t port, Point offset, Rect* area) {
    if (GetSheetSymbolPortFlags(symbol, port) & kSheetPortBuss) {
        uint16_t index = 0xFFFF;
        BussHandle buss = GetConnectedBuss(sheet->bussList, symbol, uint16_t(port), nullptr, &index);
        if (!buss || index == 0xFFFF) return;
        MoveTerminalWireEnds((*buss)->wires, index, offset, area);
        CalcBussBounds(buss);
    } else {
        uint16_t index = 0xFFFF;
        SignalHandle signal = GetConnectedSignal(sheet->signalList, symbol, uint16_t(port), nullptr, &index);
        if (!signal || index == 0xFFFF) return;
        MoveTerminalWireEnds((*signal)->wires, index, offset, area);
        CalcSignalBounds(signal);
    }
}

// The plain deletion of a port's wire: the wire ending at the port's terminal leaves its net with
// the terminal.
void RemovePortWire(SheetRecord* sheet, SymbolRecord* symbol, int32_t port) {
    // Stays empty when the port has a terminal but no wire. Otherwise it takes a copy of the
    // wire's bounds before the removal, since the wire must not be read afterwards.
    Rect area{};
    if (GetSheetSymbolPortFlags(symbol, port) & kSheetPortBuss) {
        WireHandle wire = nullptr;
        uint16_t index = 0xFFFF;
        BussHandle buss = GetConnectedBuss(sheet->bussList, symbol, uint16_t(port), &wire, &index);
        if (!buss) return;
        if (wire) {
            area = (*wire)->bounds;
            RemoveWireFromBuss(buss, wire, true);
        } else if (index != 0xFFFF) {
            DeleteBussPinTerminal(buss, index);
        }
        CalcBussBounds(buss);
    } else {
        WireHandle wire = nullptr;
        uint16_t index = 0xFFFF;
        SignalHandle signal = GetConnectedSignal(sheet->signalList, symbol, uint16_t(port), &wire, &index);
        if (!signal) return;
        if (wire) {
            area = (*wire)->bounds;
            RemoveWireFromSignal(signal, wire, true);
        } else if (index != 0xFFFF) {
            DeleteSignalPin(signal, index);
        }
        CalcSignalBounds(signal);
    }
    InvalSheetView(sheet, &area);
}

// The port index is read back from the low bits of the text's kind, so the kind must be current
// before a text is placed. The bounds are calculated last because they depend on the alignment and
// position set here.
void PlacePortTextPlainly(TextRecord* text, SheetRecord* sheet, SymbolRecord* symbol) {
    Point at{0, 0};
    int32_t side = kSheetPortSideLeft;
    GetSheetSymbolPortPos(symbol, text->kind & kTextKindNodeMask, &at, &side);
    int16_t offsets[4];
    // The four numbers are two (v, h) pairs, the right side first. A right-hand name is anchored 4
    // below and 16 left of the edge point, a left-hand one 4 below and 19 right of it.
    GetDefaultPortLabelPositions(offsets);
    // Inside the box beside the flag: right-aligned against the right edge.
    text->flags &= uint16_t(~(kTextFlagRotation | kTextFlagRightAligned));
    if (side == kSheetPortSideRight) text->flags |= kTextFlagRightAligned;
    const Point offset = side == kSheetPortSideRight ? Point{offsets[0], offsets[1]} : Point{offsets[2], offsets[3]};
    SetTextElementPosition(text, Point{int16_t(at.v + offset.v), int16_t(at.h + offset.h)});
    CalcTextBounds(sheet->window, text, sheet->stringBlock);
}

void PositionPortText(TextRecord* text, SheetRecord* sheet, SymbolRecord* symbol) {
    if (gHooks.positionPortText) gHooks.positionPortText(text, sheet, symbol);
    else PlacePortTextPlainly(text, sheet, symbol);
}

// Hook adapters for model/symbols.h.
void HookGetName(const SymbolRecord* s, StringBlock b, char* out) { GetSheetSymbolName(s, b, out, kSymbolTextSize); }
void HookSetName(SymbolRecord* s, StringBlock b, const char* name) { SetSheetSymbolName(s, b, name); }
// The hook signatures carry no buffer size, so `out` must have room for kSymbolTextSize bytes in
// each of the reading adapters.
void HookGetFile(const SymbolRecord* s, StringBlock b, char* out) { GetSheetSymbolFileName(s, b, out, kSymbolTextSize); }
void HookSetFile(SymbolRecord* s, StringBlock b, const char* name) { SetSheetSymbolFileName(s, b, name); }
void HookPortName(const SymbolRecord* s, int32_t port, StringBlock b, char* out) {
    GetSheetSymbolPortName(s, port, b, out, kSymbolTextSize);
}

}  // namespace

// The whole table is replaced, not merged: a caller that wants to keep some members must start
// from GetSheetSymbolHooks.
void SetSheetSymbolHooks(const SheetSymbolHooks& hooks) { gHooks = hooks; }
const SheetSymbolHooks& GetSheetSymbolHooks() { return gHooks; }

// Fills in only these two members and installs nothing; the table takes effect once it is passed
// to SetSheetSymbolHooks.
void AddSheetSymbolPortHooks(SheetSymbolHooks& hooks) {
    hooks.positionPortText = PlacePortTextPlainly;
    hooks.deletePortWire = RemovePortWire;
}

void AddSheetSymbolModelHooks(SymbolHooks& hooks) {
    hooks.getSheetSymbolName = HookGetName;
    hooks.setSheetSymbolName = HookSetName;
    hooks.getSheetSymbolFileName = HookGetFile;
    hooks.setSheetSymbolFileName = HookSetFile;
    hooks.getDefaultSheetSymbolRefDes = GetDefaultSheetSymbolRefDes;
    hooks.getSheetSymbolBounds = GetSheetSymbolBounds;
    hooks.countSheetSymbolPorts = CountSheetSymbolPorts;
    hooks.getSheetSymbolPortFlags = GetSheetSymbolPortFlags;
    hooks.getSheetSymbolPortPinPos = GetSheetSymbolPortPinPos;
    hooks.getSheetSymbolPortName = HookPortName;
    hooks.changeSheetSymbolStringBlock = ChangeSheetSymbolStringBlock;
}

// ---- The port data ----

Handle CreateSheetSymbolPorts() {
    // The count and the name specs are not set below; they rely on the handle being cleared, which
    // makes a new symbol one without ports or names.
    Handle ports = AllocHandleClear(nullptr, kHeadSize);
    if (!ports) return nullptr;
    auto* head = reinterpret_cast<SheetSymbolPortsHead*>(*ports);
    head->height = kSheetSymbolDefaultHeight;
    head->width = kSheetSymbolDefaultWidth;
    head->spacing = kSheetSymbolDefaultSpacing;
    return ports;
}

// The negative count must be ruled out before the size test: cast to unsigned, a count of -1 would
// wrap the needed size to kHeadSize - kPortSize, which the handle would pass. A handle longer than
// needed is accepted.
bool IsValidSheetSymbolPorts(Handle ports) {
    if (!ports || SizeOfHandle(ports) < kHeadSize) return false;
    const auto* head = reinterpret_cast<const SheetSymbolPortsHead*>(*ports);
    return head->count >= 0 && SizeOfHandle(ports) >= kHeadSize + kPortSize * uint32_t(head->count);
}

// The gate for reading port data: damaged or absent data gives null. The pointer leads into the
// handle's block, so it must be fetched again after anything that may resize or move the handle.
SheetSymbolPortsHead* SheetSymbolPortsHeadOf(Handle ports) {
    return IsValidSheetSymbolPorts(ports) ? reinterpret_cast<SheetSymbolPortsHead*>(*ports) : nullptr;
}

SheetSymbolPort* SheetSymbolPortAt(Handle ports, int32_t port) {
    SheetSymbolPortsHead* head = SheetSymbolPortsHeadOf(ports);
    if (!head || port < 0 || port >= head->count) return nullptr;
    return reinterpret_cast<SheetSymbolPort*>(*ports + kHeadSize) + port;
}

// The data handle is handed out only when the sheet flag is set; for other symbols, and for none,
// the result is null, which the port functions treat as no ports.
Handle SheetSymbolPortsOf(const SymbolRecord* symbol) {
    return symbol && (symbol->flags & kSymbolFlagSheet) ? symbol->sheetSymbolData : nullptr;
}

// Returns false when the handle is too short for its head or for the ports the head counts. The
// second check comes after the head was swapped, so on that failure the head is in the new byte
// order and the ports are still in the old one.
bool ByteSwapSheetSymbolPorts(Handle ports, bool fromNative) {
    if (!ports || SizeOfHandle(ports) < kHeadSize) return false;
    // The count is usable only in native order, so it is read before the swap when the data leaves
    // native order and after the swap when it arrives in it.
    int16_t count = reinterpret_cast<SheetSymbolPortsHead*>(*ports)->count;
    ByteSwapTemplate(*ports, kSheetSymbolPortsHeadTemplate);
    if (!fromNative) count = reinterpret_cast<SheetSymbolPortsHead*>(*ports)->count;
    if (count < 0 || SizeOfHandle(ports) < kHeadSize + kPortSize * uint32_t(count)) return false;
    for (int32_t i = 0; i < count; ++i) ByteSwapTemplate(*ports + kHeadSize + kPortSize * uint32_t(i), kSheetSymbolPortTemplate);
    return true;
}

// Invalid data counts as no ports, so loops up to this count do nothing on it.
int32_t CountSubSheetPorts(Handle ports) {
    const SheetSymbolPortsHead* head = SheetSymbolPortsHeadOf(ports);
    return head ? head->count : 0;
}

void GetSubSheetPortName(Handle ports, int32_t port, StringBlock block, char* name, int32_t size) {
    const SheetSymbolPort* entry = SheetSymbolPortAt(ports, port);
    ExtractStringSpec(entry ? entry->name : 0, block, name, size);
}

// An empty or null name clears the port's name to spec 0. The entry is looked up once to check the
// index and again for the write, so that no pointer into the handle is held across the add to the
// string block.
void SetSubSheetPortName(Handle ports, int32_t port, StringBlock block, const char* name) {
    if (!SheetSymbolPortAt(ports, port)) return;
    const StringSpec spec = name && *name ? OverlayStringBlock(block, name, -1, nullptr) : 0;
    if (spec == 0 && name && *name) return;  // not stored (the add status says why): kept
    SheetSymbolPortAt(ports, port)->name = spec;
}

// Returns the new port's index, or -1 with the port data as it was. The name is stored first; if
// the resize then fails, its string merely stays in the block until a compaction. An empty or null
// name is allowed and gives spec 0.
int32_t AppendSubSheetPort(Handle ports, StringBlock block, const char* name, uint16_t flags, uint16_t slot) {
    if (!SheetSymbolPortsHeadOf(ports)) return -1;
    const StringSpec spec = name && *name ? OverlayStringBlock(block, name, -1, nullptr) : 0;
    if (name && *name && !spec) return -1;
    const SheetSymbolPort entry{spec, flags, slot};
    const int32_t index = SheetSymbolPortsHeadOf(ports)->count;
    if (!ResizeHandle(ports, kHeadSize + kPortSize * uint32_t(index + 1))) return -1;
    std::memcpy(*ports + kHeadSize + kPortSize * uint32_t(index), &entry, kPortSize);
    // The count is raised last, when the entry is already in place, and through a fresh pointer
    // because the resize may have moved the data.
    reinterpret_cast<SheetSymbolPortsHead*>(*ports)->count = int16_t(index + 1);
    return index;
}

// Touches the port data only. Later ports drop by one index, and the net terminals and name texts
// that refer to them must be renumbered by the caller; DeleteSheetSymbolPort does this.
void DeleteSubSheetPort(Handle ports, int32_t port) {
    if (!SheetSymbolPortAt(ports, port)) return;
    DeleteFromHandle(ports, int32_t(kHeadSize + kPortSize * uint32_t(port)), int32_t(kPortSize));
    reinterpret_cast<SheetSymbolPortsHead*>(*ports)->count--;
}

// ---- Sheet symbols ----

SymbolRecord* CreateSheetSymbol() {
    SymbolRecord* symbol = CreateSymbol();
    if (!symbol) return nullptr;
    symbol->sheetSymbolData = CreateSheetSymbolPorts();
    if (!symbol->sheetSymbolData) {
        DestroySymbol(symbol);
        return nullptr;
    }
    symbol->component = nullptr;
    symbol->mapId = -1;
    symbol->secondMapId = -1;
    // Assigned rather than added, so whatever CreateSymbol set is replaced. The value must include
    // kSymbolFlagSheet, or SheetSymbolPortsOf would not hand out the data just created.
    symbol->flags = kSheetSymbolFlags;
    return symbol;
}

bool IsSheetSymbolRecord(const SymbolRecord* symbol) { return symbol && (symbol->flags & kSymbolFlagSheet); }

void GetSheetSymbolFileName(const SymbolRecord* symbol, StringBlock block, char* name, int32_t size) {
    const SheetSymbolPortsHead* head = SheetSymbolPortsHeadOf(SheetSymbolPortsOf(symbol));
    // The limit is applied on reading only, with one byte more for the terminator;
    // SetSheetSymbolFileName stores a longer name whole.
    ExtractStringSpec(head ? head->fileName : 0, block, name, std::min(size, kSheetSymbolFileNameLimit + 1));
}

void SetSheetSymbolFileName(SymbolRecord* symbol, StringBlock block, const char* name) {
    if (!SheetSymbolPortsHeadOf(SheetSymbolPortsOf(symbol))) return;
    const StringSpec spec = name && *name ? OverlayStringBlock(block, name, -1, nullptr) : 0;
    if (spec == 0 && name && *name) return;  // not stored (the add status says why): kept
    SheetSymbolPortsHeadOf(symbol->sheetSymbolData)->fileName = spec;
}

void GetSheetSymbolName(const SymbolRecord* symbol, StringBlock block, char* name, int32_t size) {
    const SheetSymbolPortsHead* head = SheetSymbolPortsHeadOf(SheetSymbolPortsOf(symbol));
    ExtractStringSpec(head ? head->name : 0, block, name, size);
}

void SetSheetSymbolName(SymbolRecord* symbol, StringBlock block, const char* name) {
    if (!SheetSymbolPortsHeadOf(SheetSymbolPortsOf(symbol))) return;
    const StringSpec spec = name && *name ? OverlayStringBlock(block, name, -1, nullptr) : 0;
    if (spec == 0 && name && *name) return;  // not stored (the add status says why): kept
    SheetSymbolPortsHeadOf(symbol->sheetSymbolData)->name = spec;
}

// A symbol with prefix U gets "U?", one without a prefix "X?". The prefix is cut to
// kSymbolTextSize - 2 characters to leave room for the question mark and the terminator, so `text`
// must hold kSymbolTextSize bytes.
void GetDefaultSheetSymbolRefDes(const SymbolRecord* symbol, StringBlock block, char* text) {
    char prefix[kSymbolTextSize] = "";
    GetSymbolRefPrefix(symbol, block, prefix);
    if (!*prefix) std::strcpy(prefix, "X");
    const size_t length = std::min(std::strlen(prefix), size_t(kSymbolTextSize - 2));
    std::memcpy(text, prefix, length);
    text[length] = '?';
    text[length + 1] = 0;
}

int32_t CountSheetSymbolPorts(const SymbolRecord* symbol) { return CountSubSheetPorts(SheetSymbolPortsOf(symbol)); }

// A port that does not exist reads as flags 0, which callers take for a signal port on the left
// side.
uint16_t GetSheetSymbolPortFlags(const SymbolRecord* symbol, int32_t port) {
    const SheetSymbolPort* entry = SheetSymbolPortAt(SheetSymbolPortsOf(symbol), port);
    return entry ? entry->flags : 0;
}

uint16_t GetSheetSymbolPortType(const SymbolRecord* symbol, int32_t port) {
    return GetSheetSymbolPortFlags(symbol, port) & kSheetPortTypeMask;
}

int16_t GetSheetSymbolPortColor(const SymbolRecord* symbol, int32_t port) {
    return (GetSheetSymbolPortFlags(symbol, port) & kSheetPortBuss) ? kSheetPortBussColor : kSheetPortSignalColor;
}

void GetSheetSymbolPortName(const SymbolRecord* symbol, int32_t port, StringBlock block, char* name, int32_t size) {
    GetSubSheetPortName(SheetSymbolPortsOf(symbol), port, block, name, size);
}

// Case is ignored and the first match wins, so of two ports whose names differ only in case the
// lower index is found. A null name is looked up as the empty one and finds the first unnamed
// port.
int32_t GetNamedSheetSymbolPort(const SymbolRecord* symbol, StringBlock block, const char* name) {
    const int32_t count = CountSheetSymbolPorts(symbol);
    char portName[kStringSpecBufferSize];
    for (int32_t i = 0; i < count; ++i) {
        GetSheetSymbolPortName(symbol, i, block, portName, sizeof portName);
        if (strcasecmp(portName, name ? name : "") == 0) return i;
    }
    return -1;
}

OSStatus ChangeSheetSymbolStringBlock(SymbolRecord* symbol, StringBlock from, StringBlock to) {
    Handle ports = SheetSymbolPortsOf(symbol);
    const int32_t count = CountSubSheetPorts(ports);
    // A symbol without valid port data has nothing to move, which is success and not an error.
    if (!SheetSymbolPortsHeadOf(ports)) return status::kNoErr;
    // Every string is moved first; the record takes the new specs only when all of them moved.
    std::vector<StringSpec> specs;
    specs.push_back(SheetSymbolPortsHeadOf(ports)->name);
    specs.push_back(SheetSymbolPortsHeadOf(ports)->fileName);
    for (int32_t i = 0; i < count; ++i) specs.push_back(SheetSymbolPortAt(ports, i)->name);
    for (StringSpec& spec : specs) {
        // Spec 0 means no text and stays 0 in the new block.
        if (!spec) continue;
        spec = TransferStringSpec(spec, from, to, true);
        // A result of 0 counts as a failure only when the add status says so. On this return the
        // symbol still has all its old specs into `from`; strings already moved just remain in
        // `to`.
        if (!spec && StringBlockAddStatus() != status::kNoErr) return StringBlockAddStatus();
    }
    SheetSymbolPortsHeadOf(ports)->name = specs[0];
    SheetSymbolPortsHeadOf(ports)->fileName = specs[1];
    // The first two places hold the symbol's name and file name, so port i is at i + 2: with two
    // ports the vector has four specs and port 1 takes specs[3].
    for (int32_t i = 0; i < count; ++i) SheetSymbolPortAt(ports, i)->name = specs[size_t(i) + 2];
    return status::kNoErr;
}

// Two (v, h) offsets from a port's edge point to its name: the right side first, then the left.
void GetDefaultPortLabelPositions(int16_t positions[4]) {
    positions[0] = 4;
    positions[1] = -16;
    positions[2] = 4;
    positions[3] = 19;
}

// ---- Geometry ----

namespace {

// The port's edge point relative to the origin before the transform.
bool PortEdgePoint(const SymbolRecord* symbol, int32_t port, Point* point, bool* right) {
    // Slots count rows down from the top edge. With spacing 10 and width 80, a port in slot 3 lies
    // at v 30 and h 0 on the left, or h 80 on the right. For a missing port the result is false
    // and the outputs are left alone.
    Handle ports = SheetSymbolPortsOf(symbol);
    const SheetSymbolPort* entry = SheetSymbolPortAt(ports, port);
    if (!entry) return false;
    const SheetSymbolPortsHead* head = SheetSymbolPortsHeadOf(ports);
    *right = entry->flags & kSheetPortRight;
    *point = Point{int16_t(int64_t(entry->slot) * Spacing(head)), int16_t(*right ? head->width : 0)};
    return true;
}

}  // namespace

// The point is in sheet coordinates, but the side is the one before the transform; a caller that
// needs the side as seen on the sheet has to turn it, as DrawSheetSymbolPort does. A missing port
// gives the symbol's position and the left side.
void GetSheetSymbolPortPos(const SymbolRecord* symbol, int32_t port, Point* point, int32_t* side) {
    Point p{0, 0};
    bool right = false;
    if (!PortEdgePoint(symbol, port, &p, &right)) {
        *point = symbol ? symbol->position : Point{0, 0};
        if (side) *side = kSheetPortSideLeft;
        return;
    }
    *point = Place(symbol, p);
    if (side) *side = right ? kSheetPortSideRight : kSheetPortSideLeft;
}

// Unlike GetSheetSymbolPortPos this answers in the symbol's own frame, without transform or
// position. The pin lies one spacing outside the box: with width 80 and spacing 10, at h 90 on the
// right and h -10 on the left.
void GetSheetSymbolPortPinPos(const SymbolRecord* symbol, int32_t port, Point* point) {
    Point p{0, 0};
    bool right = false;
    *point = Point{0, 0};
    if (!PortEdgePoint(symbol, port, &p, &right)) return;
    const int32_t spacing = Spacing(SheetSymbolPortsHeadOf(symbol->sheetSymbolData));
    p.h = int16_t(right ? p.h + spacing : p.h - spacing);
    *point = p;
}

// Returns how many points were written, the closing one included, or 0 for a missing port.
// `points` needs room for seven, the size of the two-way flag.
int32_t BuildSheetSymbolPortPoly(const SymbolRecord* symbol, int32_t port, Point points[7]) {
    Point edge{0, 0};
    bool right = false;
    if (!PortEdgePoint(symbol, port, &edge, &right)) return 0;
    const uint16_t type = GetSheetSymbolPortType(symbol, port);
    const Point* shape = kFlagBox;
    int32_t count = 5;
    if (type == kPortTypeBidirectional) {
        shape = kFlagBoth;
        count = 7;
    } else if (type == kPortTypeOutput || type == kPortTypeInput) {
        // An output points out of the box and an input into it. On the left side that means an
        // output points left and an input right; on the right side both are reversed.
        const bool pointsLeft = (type == kPortTypeOutput) != right;
        shape = pointsLeft ? kFlagLeft : kFlagRight;
        count = 6;
    }
    const int16_t width = int16_t(SheetSymbolPortsHeadOf(symbol->sheetSymbolData)->width);
    // Keeps the shape one unit inside the frame on either side. At width 80 a right-hand flag, 12
    // wide, starts at 67 and the box, 8 wide, at 71, so both end at 79; on the left they start at
    // 1.
    const int16_t h = right ? int16_t(width - (type == kPortTypeNone ? 9 : 13)) : int16_t(1);
    for (int32_t i = 0; i < count; ++i)
        points[i] = Place(symbol, Point{int16_t(shape[i].v + edge.v), int16_t(shape[i].h + h)});
    return count;
}

void BuildSheetSymbolPortPinTail(const SymbolRecord* symbol, int32_t port, Point tail[2]) {
    Point edge{0, 0}, pin{0, 0};
    bool right = false;
    // The result can be ignored because a missing port leaves both points at the origin, and the
    // tail then has no length.
    PortEdgePoint(symbol, port, &edge, &right);
    GetSheetSymbolPortPinPos(symbol, port, &pin);
    tail[0] = Place(symbol, edge);
    tail[1] = Place(symbol, pin);
}

void GetSheetSymbolBounds(const SymbolRecord* symbol, Rect* bounds, int32_t mode) {
    const SheetSymbolPortsHead* head = SheetSymbolPortsHeadOf(SheetSymbolPortsOf(symbol));
    if (!head) {
        VXSetEmptyRect(bounds);
        return;
    }
    *bounds = Rect{0, 0, int16_t(head->height + 1), int16_t(head->width + 1)};
    // Mode 1 widens the box by one spacing on both sides, exactly the reach of the pin tails, even
    // if one side has no ports.
    if (mode == 1) {
        bounds->left = int16_t(bounds->left - Spacing(head));
        bounds->right = int16_t(bounds->right + Spacing(head));
    }
}

void GetSheetSymbolSizePoint(const SymbolRecord* symbol, Point* point) {
    Rect bounds;
    GetSheetSymbolBounds(symbol, &bounds, 0);
    *point = Place(symbol, Point{bounds.bottom, bounds.right});
}

// The height must leave 6 units below the lowest port and is at least 12: with spacing 10 and the
// lowest port in slot 5 it is 56. The sum is made in 64 bits and capped at 32000 so that it fits
// the result.
void GetMinimumSheetSymbolSize(const SymbolRecord* symbol, int16_t* width, int16_t* height) {
    Handle ports = SheetSymbolPortsOf(symbol);
    int64_t lowest = 12;
    const SheetSymbolPortsHead* head = SheetSymbolPortsHeadOf(ports);
    for (int32_t i = 0; head && i < head->count; ++i)
        lowest = std::max<int64_t>(lowest, int64_t(SheetSymbolPortAt(ports, i)->slot) * Spacing(head) + 6);
    *width = kSheetSymbolMinWidth;
    *height = int16_t(std::min<int64_t>(lowest, 32000));
}

// Returns whether the size really changed. Sizes below the minimum are raised to it, not refused.
// Without a sheet only the port data changes, and no wires or texts follow.
bool SetSheetSymbolSize(SheetRecord* sheet, SymbolRecord* symbol, int16_t width, int16_t height, Rect* changed) {
    SheetSymbolPortsHead* head = SheetSymbolPortsHeadOf(SheetSymbolPortsOf(symbol));
    if (!head) return false;
    int16_t minWidth = 0, minHeight = 0;
    GetMinimumSheetSymbolSize(symbol, &minWidth, &minHeight);
    width = std::max(width, minWidth);
    height = std::max(height, minHeight);
    // Ports are measured from the top left corner, so a change of height alone moves none of them
    // and their wires and texts can stay.
    if (width == int16_t(head->width)) {
        const bool different = height != int16_t(head->height);
        head->height = uint16_t(height);
        return different;
    }
    if (sheet) {
        // The growth in width is turned like the symbol itself, since on a rotated symbol the
        // right edge does not move sideways on the sheet. Growing from 80 to 100 gives h 20 before
        // the turn.
        const Point offset = Turn(symbol, Point{0, int16_t(width - int16_t(head->width))});
        const int32_t count = head->count;
        for (int32_t port = 0; port < count; ++port) {
            // Left-hand ports lie at the origin side of the box, which stays in place, so only
            // right-hand ones are carried along.
            if (!(GetSheetSymbolPortFlags(symbol, port) & kSheetPortRight)) continue;
            MovePortWires(sheet, symbol, port, offset, changed);
            if (TextRecord* text = PortNameText(sheet, symbol, port)) {
                InvalSheetView(sheet, &text->bounds);
                JoinArea(changed, text->bounds);
                // The text is shifted by the same offset instead of being placed anew, so a name
                // the user moved keeps its distance from the port.
                OffsetTextElement(text, offset.h, offset.v);
                InvalSheetView(sheet, &text->bounds);
                JoinArea(changed, text->bounds);
            }
        }
        if (changed) InvalSheetView(sheet, changed);
    }
    // Fetched again because the calls above may have moved the data since the first lookup.
    head = SheetSymbolPortsHeadOf(symbol->sheetSymbolData);
    head->width = uint16_t(width);
    head->height = uint16_t(height);
    return true;
}

// ---- Port rows ----

PortRowRange CalcPortRangeSpacing(int32_t spacing, int32_t height) {
    // `first` is the first row at least 6 units from the top, `clearance` the rows needed for 10
    // units between ports, and `rows` the last row more than 6 units above the bottom. Spacing 10
    // and height 100 give 1, 1 and 9; spacing 4 gives first 2 and clearance 3. When no row fits,
    // `rows` is first - 1.
    spacing = std::max<int32_t>(1, spacing);
    PortRowRange range{};
    range.first = std::max<int32_t>(1, (6 + spacing - 1) / spacing);
    range.clearance = std::max<int32_t>(1, (10 + spacing - 1) / spacing);
    int32_t n = range.first;
    while (n * spacing + 6 < height) ++n;
    range.rows = n - 1;
    return range;
}

// A set bit is a row that cannot be used. Bits 0 to rows - 1 are the left side and the next `rows`
// bits the right, so row r is bit r - 1 or rows + r - 1. Null, with *rows 0, means no row fits, no
// valid data or no memory. The caller disposes of the table; `excluded` names a port to ignore, -1
// for none.
BitArray BuildPortPositionTable(const SymbolRecord* symbol, int32_t excluded, int32_t* rows) {
    if (rows) *rows = 0;
    Handle ports = SheetSymbolPortsOf(symbol);
    const SheetSymbolPortsHead* head = SheetSymbolPortsHeadOf(ports);
    if (!head) return nullptr;
    const PortRowRange range = CalcPortRangeSpacing(head->spacing, head->height);
    if (range.first > range.rows) return nullptr;
    BitArray table = CreateBitArray(nullptr, 2 * range.rows);
    if (!table) return nullptr;
    for (int32_t row = 1; row < range.first; ++row) {
        BitArraySet(table, row - 1);
        BitArraySet(table, range.rows + row - 1);
    }
    head = SheetSymbolPortsHeadOf(ports);
    for (int32_t i = 0; i < head->count; ++i) {
        if (i == excluded) continue;
        const SheetSymbolPort* port = SheetSymbolPortAt(ports, i);
        const int32_t base = (port->flags & kSheetPortRight) ? range.rows : 0;
        // A port blocks its own row and clearance - 1 rows either way. With spacing 4 and
        // clearance 3, slot 6 blocks rows 4 to 8, so the nearest free row, 9, is 12 units away.
        // Rows outside the table are skipped, as when a port sits near its end.
        for (int32_t row = port->slot - (range.clearance - 1); row <= port->slot + (range.clearance - 1); ++row)
            if (row >= 1 && row <= range.rows) BitArraySet(table, base + row - 1);
    }
    if (rows) *rows = range.rows;
    return table;
}

// The sign carries the side: a positive result is a row on the left, a negative one a row on the
// right, and 0 means neither side has room. Rows count from 1, so 0 cannot be mistaken for a row.
int32_t GetAvailablePortPosition(const SymbolRecord* symbol, bool isInput, bool isOutputOnly) {
    int32_t rows = 0;
    BitArray table = BuildPortPositionTable(symbol, -1, &rows);
    if (!table) return 0;
    int32_t left = 0, right = 0;
    for (int32_t row = 1; row <= rows && !left; ++row)
        if (!BitArrayTest(table, row - 1)) left = row;
    for (int32_t row = 1; row <= rows && !right; ++row)
        if (!BitArrayTest(table, rows + row - 1)) right = row;
    DisposeBitArray(table);
    if (isInput && left) return left;
    if (isOutputOnly && right) return -right;
    // Reached when the preferred side is full or there is no preference: the upper free row wins
    // and a tie goes left. With first free rows 4 on the left and 2 on the right, an input gets 4,
    // an output -2, and a port without preference -2.
    if (left && (!right || left <= right)) return left;
    return right ? -right : 0;
}

int32_t CreateSheetSymbolPort(SheetRecord* sheet, SymbolRecord* symbol, const char* name, uint16_t flags) {
    Handle ports = SheetSymbolPortsOf(symbol);
    if (!SheetSymbolPortsHeadOf(ports)) return -1;
    // Tested as a bit, so a type that has both the input and the output bit is placed like an
    // input.
    const bool input = flags & kPortTypeInput;
    const bool outputOnly = (flags & kPortTypeOutput) && !input;
    int32_t position = GetAvailablePortPosition(symbol, input, outputOnly);
    // Each pass makes the box one row taller and tries again. The head is fetched anew every time
    // because building the row table allocates memory.
    while (!position) {
        SheetSymbolPortsHead* head = SheetSymbolPortsHeadOf(ports);
        // A box this tall has rows to spare unless the row table cannot be had at all.
        if (head->height > 32000 - head->spacing) return -1;
        head->height = uint16_t(head->height + Spacing(head));
        position = GetAvailablePortPosition(symbol, input, outputOnly);
    }
    // The side comes from the sign of the position, whatever side bit the caller passed; the
    // show-name bit is dropped as well, since it matters only in an edited port list.
    const uint16_t portFlags = uint16_t((flags & (kSheetPortBuss | kSheetPortTypeMask)) | (position < 0 ? kSheetPortRight : 0));
    const int32_t index = AppendSubSheetPort(ports, sheet ? sheet->stringBlock : nullptr, name, portFlags,
                                             uint16_t(position < 0 ? -position : position));
    if (index >= 0 && sheet) {
        Rect area;
        PlacedBounds(symbol, 1, 2, &area);
        InvalSheetView(sheet, &area);
    }
    return index;
}

// ---- Deleting and installing ports ----

void AdjustPinIndexes(void* entries, int32_t count, uint32_t serial, int32_t deleted) {
    // Works on raw 12-byte entries so that it serves both signal pins and buss terminals; the
    // serial and node must lie at the same offsets in both. Only entries of this symbol above the
    // deleted port change: after deleting port 2, nodes 3 and 4 become 2 and 3.
    auto* bytes = static_cast<uint8_t*>(entries);
    for (int32_t i = 0; i < count; ++i) {
        SignalPinEntry entry;
        std::memcpy(&entry, bytes + 12 * size_t(i), sizeof entry);
        if (entry.serial != serial || int32_t(entry.node) <= deleted) continue;
        entry.node = uint16_t(entry.node - 1);
        std::memcpy(bytes + 12 * size_t(i), &entry, sizeof entry);
    }
}
// Only the sizes are checked here; a change to the order of the fields in either type would go
// unnoticed.
static_assert(sizeof(SignalPinEntry) == 12 && sizeof(BussTerminal) == 12);

void DeleteSheetSymbolPortWire(SheetRecord* sheet, SymbolRecord* symbol, int32_t port) {
    if (!sheet || port < 0 || port >= CountSheetSymbolPorts(symbol)) return;
    if (gHooks.deletePortWire) gHooks.deletePortWire(sheet, symbol, port);
    else RemovePortWire(sheet, symbol, port);
}

// The port data goes last, because everything before it still finds the port's net, flags and
// texts by the old index. Without a sheet only the port data is changed.
void DeleteSheetSymbolPort(SheetRecord* sheet, SymbolRecord* symbol, int32_t port) {
    const int32_t count = CountSheetSymbolPorts(symbol);
    if (port < 0 || port >= count) return;
    if (sheet) {
        DeleteSheetSymbolPortWire(sheet, symbol, port);
        // Deleting the last port shifts no other, so the nets need no renumbering.
        if (port < count - 1) {
            for (auto s = static_cast<SignalHandle>(LLFirst(sheet->signalList)); s;
                 s = static_cast<SignalHandle>(LLGetNext(sheet->signalList, s))) {
                AdjustPinIndexes(SignalPins(s), (*s)->pinCount, symbol->serial, port);
                NoteSignalChange(s, kSignalChangedPins);
            }
            for (auto b = static_cast<BussHandle>(LLFirst(sheet->bussList)); b;
                 b = static_cast<BussHandle>(LLGetNext(sheet->bussList, b)))
                AdjustPinIndexes(BussTerminals(b), (*b)->terminalCount, symbol->serial, port);
        }
        // The port's own text must be gone before the later ones are renumbered, or the next
        // port's text would end up with the same kind.
        if (TextRecord* text = PortNameText(sheet, symbol, port)) {
            InvalSheetView(sheet, &text->bounds);
            LLRemoveOrFree(sheet->textList, text, nullptr, true);
        }
        const int64_t owner = TextOwnerSerial(symbol->serial);
        for (auto* text = static_cast<TextRecord*>(LLFirst(sheet->textList)); text; text = text->link) {
            if (text->owner != owner || (text->kind & 0xF000) != kTextKindPinName) continue;
            if (int32_t(text->kind & kTextKindNodeMask) > port) text->kind = uint16_t(text->kind - 1);
        }
    }
    DeleteSubSheetPort(symbol->sheetSymbolData, port);
}

// In the edited list an entry's slot is not a row but the index of the port it came from; a slot
// at or above the original count marks a new port. The list is changed on the way: new entries
// without a name are removed, and show-name bits are cleared as they are dealt with. Returns the
// kSheetPortsChanged bits.
int32_t InstallSheetSymbolPorts(SheetRecord* sheet, SymbolRecord* symbol, Handle edited, Rect* changed) {
    if (!sheet || !SheetSymbolPortsHeadOf(SheetSymbolPortsOf(symbol)) || !SheetSymbolPortsHeadOf(edited)) return 0;
    const StringBlock block = sheet->stringBlock;
    const int32_t original = CountSheetSymbolPorts(symbol);
    int32_t editedCount = CountSubSheetPorts(edited);
    std::vector<bool> kept(size_t(original), false);
    for (int32_t i = 0; i < editedCount; ++i) {
        const uint16_t from = SheetSymbolPortAt(edited, i)->slot;
        if (from < original) kept[from] = true;
    }
    // 1: the ports that left the list go, highest first, so that the indexes still to be
    // deleted and the kept ones below them stay where they were.
    std::vector<int32_t> newIndex(size_t(original), -1);
    for (int32_t port = original - 1; port >= 0; --port)
        if (!kept[size_t(port)]) DeleteSheetSymbolPort(sheet, symbol, port);
    // Maps old indexes to those after the deletions. Of four ports with port 1 removed, the
    // entries become 0, -1, 1, 2.
    for (int32_t port = 0, next = 0; port < original; ++port)
        if (kept[size_t(port)]) newIndex[size_t(port)] = next++;
    int32_t flags = 0;
    // 2: the kept ports take their edits, the new ones are made; each port remembers its entry.
    std::vector<int32_t> entryOfPort(size_t(CountSheetSymbolPorts(symbol)), -1);
    char name[kStringSpecBufferSize];
    // The index advances inside the branches, because removing an unnamed new entry brings the
    // next one to the same place.
    for (int32_t i = 0; i < editedCount;) {
        SheetSymbolPort entry = *SheetSymbolPortAt(edited, i);
        GetSubSheetPortName(edited, i, block, name, sizeof name);
        if (entry.slot < original && newIndex[entry.slot] >= 0) {
            const int32_t port = newIndex[entry.slot];
            SheetSymbolPort* target = SheetSymbolPortAt(symbol->sheetSymbolData, port);
            const bool bussChanged = (target->flags ^ entry.flags) & kSheetPortBuss;
            target->name = *name ? OverlayStringBlock(block, name, -1, nullptr) : 0;
            // Only the type and the buss bit are taken over; the port's side and row stay as they
            // are, so a kept port does not move.
            target->flags = uint16_t((target->flags & ~(kSheetPortBuss | kSheetPortTypeMask)) |
                                     (entry.flags & (kSheetPortBuss | kSheetPortTypeMask)));
            if (bussChanged) DeleteSheetSymbolPortWire(sheet, symbol, port);
            entryOfPort[size_t(port)] = i;
            flags |= kSheetPortsChangedPorts;
            ++i;
        } else if (*name) {
            const int32_t port = CreateSheetSymbolPort(sheet, symbol, name, entry.flags);
            if (port >= 0) {
                // New ports are appended behind the existing ones, so the table grows with them. A
                // port left at -1 has no entry and is skipped by the later steps.
                entryOfPort.resize(size_t(port) + 1, -1);
                entryOfPort[size_t(port)] = i;
                flags |= kSheetPortsChangedPorts;
            }
            ++i;
        } else {
            DeleteSubSheetPort(edited, i);
            --editedCount;
        }
    }
    // 3
    Rect area;
    PlacedBounds(symbol, 1, 3, &area);
    InvalSheetView(sheet, &area);
    JoinArea(changed, area);
    flags |= kSheetPortsChangedPorts;
    // 4: the existing name texts follow their ports' names and show bits.
    const int64_t owner = TextOwnerSerial(symbol->serial);
    for (auto* text = static_cast<TextRecord*>(LLFirst(sheet->textList)); text;) {
        // Taken before the text is handled, as the removal below may free it.
        TextRecord* next = text->link;
        const int32_t port = text->kind & kTextKindNodeMask;
        if (text->owner == owner && (text->kind & 0xF000) == kTextKindPinName && port < int32_t(entryOfPort.size()) &&
            entryOfPort[size_t(port)] >= 0) {
            SheetSymbolPort* entry = SheetSymbolPortAt(edited, entryOfPort[size_t(port)]);
            const bool show = entry->flags & kSheetPortShowName;
            // Clearing the bit records that this port's text has been dealt with; step 5 makes
            // texts only for entries that still have it.
            entry->flags &= uint16_t(~kSheetPortShowName);
            GetSheetSymbolPortName(symbol, port, block, name, sizeof name);
            if (!*name) {
                InvalSheetView(sheet, &text->bounds);
                JoinArea(changed, text->bounds);
                LLRemoveOrFree(sheet->textList, text, nullptr, true);
                flags |= kSheetPortsChangedTexts;
            } else {
                if (ChangeSheetText(sheet, text, name, changed)) flags |= kSheetPortsChangedTexts;
                const bool wasShown = !(text->flags & kTextFlagHidden);
                SetTextVisibility(text, true, show);
                if (wasShown != show) flags |= kSheetPortsChangedTexts;
            }
        }
        text = next;
    }
    // 5: the ports still asking for a name text get one.
    for (int32_t port = 0; port < int32_t(entryOfPort.size()); ++port) {
        if (entryOfPort[size_t(port)] < 0) continue;
        if (!(SheetSymbolPortAt(edited, entryOfPort[size_t(port)])->flags & kSheetPortShowName)) continue;
        GetSheetSymbolPortName(symbol, port, block, name, sizeof name);
        if (!*name) continue;
        // The place given here is provisional. PositionPortText finds the real one from the port
        // index in the kind, which is why the kind must already carry it.
        TextRecord* text = CreateDrawingText(sheet, uint16_t(kTextKindPinName + port), 0, gMinusOnePoint, name);
        if (!text) continue;
        text->owner = owner;
        PositionPortText(text, sheet, symbol);
        InvalSheetView(sheet, &text->bounds);
        JoinArea(changed, text->bounds);
        flags |= kSheetPortsChangedTexts;
    }
    return flags;
}

// ---- Drawing ----

void DrawSheetSymbol(VXGrafState* graf, SymbolRecord* symbol, bool boxOnly, bool nodeMarks) {
    // Does nothing without a graf or valid port data. The frame is drawn before the ports, and
    // boxOnly stops after it.
    if (!graf || !symbol || !SheetSymbolPortsHeadOf(SheetSymbolPortsOf(symbol))) return;
    VXPenNormal();
    Set_Fore_Color(0);
    Rect box;
    GetSymbolInstanceBounds(nullptr, symbol, 0, &box);
    VXFrameRect(&box);
    if (boxOnly) return;
    for (int32_t port = 0; port < CountSheetSymbolPorts(symbol); ++port)
        DrawSheetSymbolPort(symbol, port, nodeMarks, false);
    VXPenNormal();
}

void DrawSheetSymbolPort(SymbolRecord* symbol, int32_t port, bool nodeMarks, bool erase) {
    Point outline[7];
    const int32_t count = BuildSheetSymbolPortPoly(symbol, port, outline);
    if (!count) return;
    // Clears the outline's bounds, one unit wider all round for the lines, before the port is
    // drawn again; the pin tail is not erased.
    if (erase) {
        Rect bounds;
        VXGetPointsBounds(outline, count, &bounds);
        VXInsetRect(&bounds, -1, -1);
        VXEraseRect(&bounds);
    }
    Set_Fore_Color(GetSheetSymbolPortColor(symbol, port));
    VXPenNormal();
    // The shape is filled first and framed second, so that the fill does not cover the outline.
    VXPolyDispatch(outline, int16_t(count), kVerbPaint);
    VXPolyDispatch(outline, int16_t(count), kVerbFrame);
    Point tail[2];
    BuildSheetSymbolPortPinTail(symbol, port, tail);
    const bool buss = GetSheetSymbolPortFlags(symbol, port) & kSheetPortBuss;
    if (buss) {
        // The pen hangs below and to the right of its point, so the two-unit line is drawn one
        // unit up and left to lie centred on the tail.
        VXSetPenWidth(2);
        VXMoveTo(tail[0].h - 1, tail[0].v - 1);
        VXLineTo(int16_t(tail[1].h - 1), int16_t(tail[1].v - 1));
    } else {
        VXSetPenWidth(1);
        VXMoveTo(tail[0].h, tail[0].v);
        VXLineTo(tail[1].h, tail[1].v);
    }
    // The marker call is given no point, so this must follow the line, which leaves the pen at the
    // pin end of the tail. The side is the untransformed one and is turned here to match the
    // drawing.
    if (nodeMarks) {
        int32_t side = kSheetPortSideLeft;
        Point edge;
        GetSheetSymbolPortPos(symbol, port, &edge, &side);
        DrawPinPortMarker(buss ? 2 : 1, TransformNodeOrient(side, TransformOf(symbol)));
    }
    VXPenNormal();
}

}  // namespace plexa
