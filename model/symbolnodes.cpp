// Placement geometry of placed symbols, their nodes (pins and sheet-symbol ports), pin hit
// testing and the sub-sheets map; see symbols.h.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/da.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "model/sheetchanges.h"
#include "model/sheetrecord.h"
#include "model/symbols.h"

namespace plexa {

namespace {

// Turns symbol geometry into sheet positions and back. Ordinary symbols find their bounds and pins
// through their map id in the symbol map, while sheet symbols ask the hooks, which may be unset.
// Both sources are relative to the symbol's origin before its transform; Place applies the
// transform and then the position, and HitTestSymbolPin undoes them in reverse. Lookups that fail
// give neutral results such as a zero point, an empty rectangle or -1. The same geometry ranks the
// symbols in BuildSubSheetsMap.
bool IsSheetSymbol(const SymbolRecord* symbol) { return symbol->flags & kSymbolFlagSheet; }
int32_t TransformOf(const SymbolRecord* symbol) { return int32_t(symbol->flags & kSymbolFlagTransform); }

// A null sheet stands for the clipboard, whose symbols take their definitions from gClipSymbolMap.
SymbolMap* MapOf(SheetRecord* sheet) { return sheet ? sheet->symbolMap : gClipSymbolMap; }

SymbolMapEntry* EntryOf(SheetRecord* sheet, const SymbolRecord* symbol) {
    return GetSymbolMapEntryPtr(MapOf(sheet), GetSymbolMapId(symbol));
}

// A node map is a 2-byte count, 4 bytes per point, then one code byte per node. With 3 nodes, node
// 1 has its point at byte 6 and its code at byte 15. The point is copied out because that offset
// may be unaligned.
Point NodePoint(NodeMap map, int32_t node) {
    Point p{0, 0};
    std::memcpy(&p, map + 2 + 4 * node, sizeof p);
    return p;
}

uint8_t* NodeCode(NodeMap map, int32_t node) {
    return reinterpret_cast<uint8_t*>(map + 2 + 4 * NodeMapCount(map) + node);
}

// To be asked before NodePoint or NodeCode, which index without a range test.
bool ValidNode(NodeMap map, int32_t node) { return node >= 0 && node < NodeMapCount(map); }

// The placed position of a point given relative to the symbol's origin before its transform.
Point Place(const SymbolRecord* symbol, Point p) {
    // The transform comes before the offset; the other way round it would turn the symbol's
    // position as well.
    if (TransformOf(symbol)) VXTransformPoints(TransformOf(symbol), &p, 1);
    return Point{int16_t(p.v + symbol->position.v), int16_t(p.h + symbol->position.h)};
}

// Without the hook the flags are 0, which makes a port of width 1 with orientation 3 before the
// transform.
uint16_t PortFlags(const SymbolRecord* symbol, int32_t port) {
    const SymbolHooks& hooks = GetSymbolHooks();
    return hooks.getSheetSymbolPortFlags ? hooks.getSheetSymbolPortFlags(symbol, port) : 0;
}

// The area is a square, not a circle: with tolerance 3, a point 3 away on both axes still counts.
bool Near(Point a, Point b, int32_t tolerance) {
    return std::abs(a.v - b.v) <= tolerance && std::abs(a.h - b.h) <= tolerance;
}

}  // namespace

int32_t TransformNodeOrient(int32_t code, int32_t transform) {
    if (code == 0) return 0;
    // Each quarter turn lowers the code by one, with 1 wrapping to 4; code 0 has no direction and
    // was returned above.
    for (int32_t turn = transform & 3; turn > 0; --turn) code = code == 1 ? 4 : code - 1;
    // The mirror follows the turns and exchanges 1 and 3. Code 2 under transform 5 turns once to
    // 1, then mirrors to 3.
    if ((transform & 4) && (code & 1)) code ^= 2;
    return code;
}

void TransformSymbolInstance(SymbolRecord* symbol, Point origin, int32_t transform) {
    if (!symbol) return;
    // The position is taken relative to the origin, transformed and moved back, so the symbol
    // travels around that point.
    Point p{int16_t(symbol->position.v - origin.v), int16_t(symbol->position.h - origin.h)};
    VXTransformPoints(transform, &p, 1);
    symbol->position = Point{int16_t(p.v + origin.v), int16_t(p.h + origin.h)};
    // The present transform is the first argument and the new one the second; turns and mirrors do
    // not commute, so the order matters.
    const int32_t composed = VXTransformTransformation(TransformOf(symbol), transform & 7);
    symbol->flags = (symbol->flags & ~kSymbolFlagTransform) | (uint32_t(composed) & kSymbolFlagTransform);
    NoteSheetItemPlaces();
}

void GetSymbolInstanceInfo(SheetRecord* sheet, const SymbolRecord* symbol, SymbolMapEntry** entry, Rect* bounds,
                           int32_t which) {
    SymbolMapEntry* found = nullptr;
    Rect r;
    VXSetEmptyRect(&r);
    if (symbol && IsSheetSymbol(symbol)) {
        if (GetSymbolHooks().getSheetSymbolBounds) GetSymbolHooks().getSheetSymbolBounds(symbol, &r, which);
    } else if (symbol && (found = EntryOf(sheet, symbol)) != nullptr && found->definition &&
               found->size >= kSymbolDataHeadSize) {
        SymbolDataHead head;
        std::memcpy(&head, found->definition, sizeof head);
        // A nonzero which selects the bounds of everything, zero those of the graphics alone. The
        // size test above ensures that the whole head can be read.
        r = which ? head.all : head.graphics;
    }
    // An empty rectangle is not transformed or offset, so callers can still recognise it as empty.
    if (symbol && !VXEmptyRect(&r)) {
        if (TransformOf(symbol)) VXTransformGrafRect(TransformOf(symbol), &r);
        VXOffsetRect(&r, symbol->position.h, symbol->position.v);
    } else {
        VXSetEmptyRect(&r);
    }
    if (entry) *entry = found;
    if (bounds) *bounds = r;
}

void GetSymbolInstanceBounds(SheetRecord* sheet, const SymbolRecord* symbol, int32_t which, Rect* bounds) {
    GetSymbolInstanceInfo(sheet, symbol, nullptr, bounds, which);
}

// The map belongs to the symbol map entry and is shared by symbols with the same map id; callers
// must not free it.
NodeMap GetSymbolNodeMap(SheetRecord* sheet, const SymbolRecord* symbol) {
    if (!symbol || IsSheetSymbol(symbol)) return nullptr;
    SymbolMapEntry* entry = EntryOf(sheet, symbol);
    return entry ? entry->nodeMap : nullptr;
}

int32_t CountSymbolNodes(SheetRecord* sheet, const SymbolRecord* symbol) {
    if (!symbol) return 0;
    if (IsSheetSymbol(symbol)) {
        const SymbolHooks& hooks = GetSymbolHooks();
        return hooks.countSheetSymbolPorts ? hooks.countSheetSymbolPorts(symbol) : 0;
    }
    return NodeMapCount(GetSymbolNodeMap(sheet, symbol));
}

// Applies the transform but no position, so the result stays relative to the symbol's origin.
void GetNodeMapPoint(NodeMap map, int32_t node, int32_t transform, Point* point) {
    *point = Point{0, 0};
    if (!ValidNode(map, node)) return;
    *point = NodePoint(map, node);
    if (transform & 7) VXTransformPoints(transform & 7, point, 1);
}

void GetNodeInstancePoint(SheetRecord* sheet, const SymbolRecord* symbol, int32_t node, Point* point) {
    *point = Point{0, 0};
    if (!symbol) return;
    Point p{0, 0};
    if (IsSheetSymbol(symbol)) {
        const SymbolHooks& hooks = GetSymbolHooks();
        // If the count hook is unset there are 0 ports, so any node is refused and the point stays
        // zero.
        if (node < 0 || node >= CountSymbolNodes(sheet, symbol) || !hooks.getSheetSymbolPortPinPos) return;
        hooks.getSheetSymbolPortPinPos(symbol, node, &p);
    } else {
        NodeMap map = GetSymbolNodeMap(sheet, symbol);
        if (!ValidNode(map, node)) return;
        p = NodePoint(map, node);
    }
    *point = Place(symbol, p);
}

void GetNodeInstanceTailPos(SheetRecord* sheet, const SymbolRecord* symbol, int32_t node, Point* point) {
    *point = Point{0, 0};
    if (!symbol) return;
    if (IsSheetSymbol(symbol)) {
        // A port has no separate tail here; its pin position answers instead.
        GetNodeInstancePoint(sheet, symbol, node, point);
        return;
    }
    SymbolMapEntry* entry = EntryOf(sheet, symbol);
    if (!entry || !ValidNode(entry->nodeMap, node)) return;
    Point tail{0, 0};
    // The node map holds no tail positions, so the tail is taken from the definition on each call.
    if (ExtractSymbolNodeTailPosition(entry->definition, entry->size, {0, 0}, node, &tail) != status::kNoErr) return;
    *point = Place(symbol, tail);
}

uint8_t GetNodeMapOrientWidth(NodeMap map, int32_t node, int32_t transform) {
    if (!ValidNode(map, node)) return 0;
    const uint8_t code = *NodeCode(map, node);
    // The top bit marks the width and must be kept out of the turn. Code 0x82 under transform 1
    // gives 0x81: orientation 2 becomes 1 and the bit returns.
    return uint8_t(TransformNodeOrient(code & 0x7F, transform) | (code & 0x80));
}

// Replaces the whole byte, width bit included, with a code as it is before any transform.
void SetNodeMapOrient(NodeMap map, int32_t node, uint8_t code) {
    if (ValidNode(map, node)) *NodeCode(map, node) = code;
}

int32_t GetSheetSymbolPortOrient(const SymbolRecord* symbol, int32_t port) {
    if (!symbol) return 0;
    // Flag bit 2 chooses the side before the transform: set gives 1, clear gives 3, and a plain
    // mirror exchanges them.
    return TransformNodeOrient((PortFlags(symbol, port) & 2) ? 1 : 3, TransformOf(symbol));
}

int32_t GetSheetSymbolPortWidth(const SymbolRecord* symbol, int32_t port) {
    return symbol ? 1 + (PortFlags(symbol, port) & 1) : 1;
}

int32_t GetNodeInstanceOrient(SheetRecord* sheet, const SymbolRecord* symbol, int32_t node) {
    if (!symbol) return 0;
    if (IsSheetSymbol(symbol)) return GetSheetSymbolPortOrient(symbol, node);
    return GetNodeMapOrientWidth(GetSymbolNodeMap(sheet, symbol), node, TransformOf(symbol)) & 0x7F;
}

int32_t GetNodeInstanceWidth(SheetRecord* sheet, const SymbolRecord* symbol, int32_t node) {
    if (!symbol) return 1;
    if (IsSheetSymbol(symbol)) return GetSheetSymbolPortWidth(symbol, node);
    NodeMap map = GetSymbolNodeMap(sheet, symbol);
    // Width does not depend on the transform, so the stored code is read directly.
    return ValidNode(map, node) && (*NodeCode(map, node) & 0x80) ? 2 : 1;
}

// ---- Hit testing ----

int32_t HitTestNodeMap(NodeMap map, Point* point, int32_t tolerance) {
    const int32_t count = NodeMapCount(map);
    for (int32_t n = 0; n < count; ++n) {
        const Point p = NodePoint(map, n);
        // The first node within tolerance wins, even if a later one is nearer. The point is then
        // moved onto it; a miss leaves the point alone.
        if (Near(p, *point, tolerance)) {
            *point = p;
            return n;
        }
    }
    return -1;
}

int32_t HitTestPortPins(const SymbolRecord* symbol, Point* point, int32_t tolerance) {
    const SymbolHooks& hooks = GetSymbolHooks();
    if (!symbol || !hooks.countSheetSymbolPorts || !hooks.getSheetSymbolPortPinPos) return -1;
    const int32_t count = hooks.countSheetSymbolPorts(symbol);
    for (int32_t n = 0; n < count; ++n) {
        Point p{0, 0};
        // The hook's positions are relative to the symbol, so the point passed in must be too.
        hooks.getSheetSymbolPortPinPos(symbol, n, &p);
        if (Near(p, *point, tolerance)) {
            *point = p;
            return n;
        }
    }
    return -1;
}

int32_t HitTestSymbolPin(SheetRecord* sheet, const SymbolRecord* symbol, Point* point, int32_t tolerance) {
    if (!symbol || !point) return -1;
    Point relative{int16_t(point->v - symbol->position.v), int16_t(point->h - symbol->position.h)};
    // Undoes Place: the position was subtracted first, and now the inverse transform is applied.
    // Nodes can then be compared as stored.
    if (TransformOf(symbol)) VXTransformPoints(VXInverseTransformation(TransformOf(symbol)), &relative, 1);
    const int32_t node = IsSheetSymbol(symbol) ? HitTestPortPins(symbol, &relative, tolerance)
                                               : HitTestNodeMap(GetSymbolNodeMap(sheet, symbol), &relative, tolerance);
    // The snapped node goes back to sheet coordinates. With tolerance 0 a hit is already exact, so
    // there is nothing to move.
    if (node >= 0 && tolerance != 0) *point = Place(symbol, relative);
    return node;
}

// ---- Ranks and the sub-sheets map ----

int32_t GetSymbolLocationRank(SheetRecord* sheet, const SymbolRecord* symbol) {
    Rect bounds;
    GetSymbolInstanceBounds(sheet, symbol, 0, &bounds);
    // Rows of 32 units weigh more than columns of 18, giving reading order: top 100 and left 90
    // make row 3 and column 5, rank 773.
    return (int32_t(bounds.top) >> 5) * 256 + (int32_t(bounds.left) / 18) % 256;
}

DAHeader** BuildSubSheetsMap(SheetRecord* sheet) {
    if (!sheet) return nullptr;
    // Packed and ordered by the leading key; equal keys stay in symbol-list order.
    DAHeader** map = DACreate(gGenPool, sizeof(SubSheetsMapItem), 0, kDAPacked | kDASorted);
    if (!map) return nullptr;
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); s; s = s->next) {
        if (!(s->flags & (kSymbolFlagSheet | kSymbolFlagSubSheet))) continue;
        // Symbols without a sheet name are left out of the map.
        if (!GetSymbolSheetName(s, sheet->stringBlock, nullptr)) continue;
        // The item holds the symbol's address, so the map must not be used after a listed symbol
        // is freed.
        const SubSheetsMapItem item{uint32_t(GetSymbolLocationRank(sheet, s)), s};
        if (DAAdd(map, &item) < 0) {
            // A partial map is never returned; on success the caller has to dispose of the array.
            DADispose(map);
            return nullptr;
        }
    }
    return map;
}

}  // namespace plexa
