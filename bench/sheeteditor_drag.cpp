// The sheet editor's interactive paths on sheets of connected gates (rows of 100 gates, each gate's
// output wired to the first input of the next one in its row), in a 1920 x 1080 window at the
// scale that shows the whole sheet, each beside a baseline run in the same program:
// - a drag of the first 500 gates (five rows) or of all of them, with their wires, through the
//   select tool's own tracking loop (scripted mouse input, the window's overlay painted for each
//   move), the release moving the selection: 21 moves and the release (DragConnected) and two
//   moves and the release (DragRelease: the first move begins the drag, as a press followed at
//   once by a release is a click), and the press alone (DragClick), so that a move costs
//   (DragConnected - DragRelease) / 19 and the release about DragRelease - DragClick - two moves;
//   the baseline is the backing library's painter framing the same outlines in an image; the
//   drag of 500 also on a sheet where a net symbol hangs on every gate (DragWithNetSymbols);
// - undo and redo of a move of all the gates with their wires, against a plain offset of every
//   symbol and wire corner;
// - pasting the copied sheet into an empty one and deleting it again, against copying it;
// - Select All and then Cut, Clear or Duplicate (each undone outside the timing), against the
//   copy;
// - a drag held at the window's lower edge, each event scrolling the view, against the same
//   scroll made directly;
// - the first drawing of a sheet in a fresh window, against the painter drawing the same shapes.
// Sizes 1,000, 5,000 and 30,000 gates give the growth; a mouse event should stay within one frame
// (16 ms) at 5,000 gates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "app/editor_root.h"
#include "app/selectall.h"
#include "app/shell.h"
#include "app/viewcommands.h"
#include "bench/core_bench_main.h"
#include "bench/gate_grid.h"
#include "bench/sheet_windows.h"
#include "foundation/ll.h"
#include "graphics/render_text.h"
#include "model/annotation.h"
#include "model/components.h"
#include "model/sheet.h"
#include "model/sheetindex.h"
#include "model/sheetselected.h"
#include "model/signals.h"
#include "model/symbols.h"
#include "model/symboltexts.h"
#include "model/texts.h"
#include "model/wires.h"
#include "model/tests/gate_symbol.h"
#include "platform/app_platform.h"
#include "platform/baseline_platform.h"
#include "platform/input_platform.h"
#include "platform/testseam_platform.h"
#include "sheeteditor/cliprecord.h"
#include "sheeteditor/drawingwindow.h"
#include "sheeteditor/sheetopen.h"
#include "sheeteditor/sheetclip.h"
#include "sheeteditor/sheetclose.h"
#include "sheeteditor/sheetdrag.h"
#include "sheeteditor/sheetmove.h"
#include "sheeteditor/sheetpaste.h"
#include "sheeteditor/sheetselect.h"
#include "sheeteditor/sheettools.h"
#include "sheeteditor/sheetundo.h"
#include "sheeteditor/sheetundoaction.h"
#include "sheeteditor/sheetwindow.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_tracking.h"
#include "toolkit/vx_window.h"

namespace plexa {
namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kColumns = 100;
constexpr int kMoves = 21;

Point At(int i) { return bench::GateGridPoint(i, kColumns); }

// Gate i's output pin (node 2) wired to the first input (node 0) of gate i + 1 in the same row.
std::vector<Point> LinkCorners(int i) {
    const Point p = At(i), next = At(i + 1);
    const auto v = int16_t(p.v + 15), h = int16_t(p.h + 66), mid = int16_t(p.h + 77);
    return {{v, h}, {v, mid}, {int16_t(next.v + 8), mid}, {int16_t(next.v + 8), next.h}};
}

void PlaceWindow(SheetRecord* sheet) {
    const Rect frame{40, 0, int16_t(40 + kHeight + kTopToolBarCollapsed), int16_t(kWidth + kToolPaletteWidth)};
    VXSetWindowPosition(sheet->window, &frame);
}

// The scale that shows the whole grid of n gates.
int FitPercent(int n) {
    const int rows = (n + kColumns - 1) / kColumns;
    const double width = 40 + kColumns * bench::kGatePitchH, height = 40 + rows * bench::kGatePitchV;
    return std::max(2, int(std::min(kWidth / width, kHeight / height) * 100));
}

void ShowWhole(SheetRecord* sheet, int n) {
    const int percent = FitPercent(n);
    VXSetScalePercent(sheet->window, percent, percent);
    sheet->viewScale = uint16_t(percent);
    VXScrollTo(sheet->window, 0, 0);
    RedrawSheetWindow(sheet);
    VXWaitUpdateWindows();
}

// The gates that carry a net symbol on the ground net of a sheet of named nets.
int GroundedGates(int n) { return std::min(n, 4000); }

// A net symbol (the gate drawn as one) hanging on gate i's second input by a short straight wire
// to the left, its output pin at the wire's end: what a move carries along with its gate.
void AddGround(SheetRecord* sheet, int32_t mapId, SymbolRecord* gate, SignalHandle shared = nullptr) {
    SymbolRecord* ground = CreateSymbol();
    ground->mapId = mapId;
    ground->libraryName = kNoLibraryName;
    ground->flags = kSymbolFlagPort;
    const Point pin{int16_t(gate->position.v + 22), gate->position.h};
    const Point end{pin.v, int16_t(pin.h - 10)};
    ground->position = Point{int16_t(end.v - 15), int16_t(end.h - 66)};
    AddSymbolToSheet(sheet, ground);
    SignalHandle signal = shared ? shared : CreateSignal(sheet->signalList);
    WireHandle wire = CreateWire(nullptr);
    (void)InsertWireCorner(wire, pin, -1);  // fails only out of memory
    (void)InsertWireCorner(wire, end, -1);
    // Adding a pin may move the wire's block: the ends are added before the block is read.
    const auto end0 = uint16_t(AddPinToSignal(signal, gate, 1)), end1 = uint16_t(AddPinToSignal(signal, ground, 2));
    (*wire)->end0 = end0;
    (*wire)->end1 = end1;
    CalcWireBounds(wire);
    LLPush((*signal)->wires, wire);
    CalcSignalBounds(signal);
}

// A part's designator above its body and its value below it, both owned by the part, as placing a
// part from the shipped library makes them (each new text goes to the head of the sheet's list;
// the builder turns the list round afterwards, so that the texts follow their parts' order).
void AddPartTexts(SheetRecord* sheet, SymbolRecord* symbol, const std::string& designator) {
    const Point p = symbol->position;
    const struct {
        uint16_t kind;
        Point at;
        const char* string;
    } texts[] = {{SymbolDesignatorKind(symbol), {int16_t(p.v - 2), int16_t(p.h + 12)}, designator.c_str()},
                 {kTextKindSymbolAttribute, {int16_t(p.v + 41), int16_t(p.h + 12)}, "74HC00"}};
    for (const auto& t : texts) {
        TextRecord* text = CreateDrawingText(sheet, t.kind, 0, t.at, t.string);
        if (!text) std::abort();
        text->owner = TextOwnerSerial(symbol->serial);
        CalcTextBounds(sheet->window, text, sheet->stringBlock);
    }
}

// With `annotated`, the parts are sections of one installed component annotated R1..Rn, as placing
// a shipped resistor and annotating the sheet gives, their designator texts showing that.
SheetRecord* BuildConnected(int n, bool window = true, bool grounds = false, bool texts = false, bool annotated = false,
                            bool named = false) {
    SheetRecord* sheet = window ? NewSchematicDrawing() : CreateDrawing();
    if (!sheet) std::abort();
    sheet->sheetBounds = Rect{0, 0, 32000, 32000};
    sheet->view.gridSpacing = 1;
    const int32_t id = test::AddGateSymbolDefinition(sheet);
    std::vector<SymbolRecord*> symbols;
    ComponentRecord* component = nullptr;
    if (annotated) {
        ComponentRecord* made = CreateComponent(1, 1, 1, 1, 1);
        if (!made) std::abort();
        SetCompRefPrefix(made, sheet->stringBlock, "R");
        component = InstallCompInSheet(sheet, made);
        if (!component) std::abort();
    }
    for (int i = 0; i < n; ++i) {
        SymbolRecord* symbol = CreateSymbol();
        symbol->mapId = id;
        symbol->libraryName = kNoLibraryName;
        symbol->position = At(i);
        symbol->serial = uint32_t(i + 1);
        AddSymbolToSheet(sheet, symbol);
        std::string designator = "U" + std::to_string(symbol->serial);
        if (component) {
            symbol->component = component;
            designator = "R" + std::to_string(i + 1);
            if (!SetSymbolAnnotation(sheet, symbol->serial, designator.c_str(), 0)) std::abort();
        }
        if (texts) AddPartTexts(sheet, symbol, designator);
        symbols.push_back(symbol);
    }
    for (int i = 0; i + 1 < n; ++i) {
        if (i % kColumns == kColumns - 1) continue;  // a row's last gate
        SignalHandle signal = CreateSignal(sheet->signalList);
        WireHandle wire = CreateWire(nullptr);
        for (Point corner : LinkCorners(i)) (void)InsertWireCorner(wire, corner, -1);  // fails only out of memory
        const auto end0 = uint16_t(AddPinToSignal(signal, symbols[size_t(i)], 2));
        const auto end1 = uint16_t(AddPinToSignal(signal, symbols[size_t(i) + 1], 0));
        (*wire)->end0 = end0;
        (*wire)->end1 = end1;
        CalcWireBounds(wire);
        LLPush((*signal)->wires, wire);
        CalcSignalBounds(signal);
        if (named) SetSignalName(signal, sheet->stringBlock, ("D" + std::to_string(i + 1)).c_str());
    }
    if (texts) LLReverse(sheet->textList);
    if (grounds) {
        // Named nets: net symbols on the first gates all on one net, "GND", as a sheet's ground is
        // (a net holds at most 16,383 pins: a Duplicate doubles it).
        SignalHandle ground = named ? CreateSignal(sheet->signalList) : nullptr;
        if (ground) SetSignalName(ground, sheet->stringBlock, "GND");
        for (size_t i = 0; i < size_t(named ? GroundedGates(n) : n); ++i) AddGround(sheet, id, symbols[i], ground);
        if (ground) CalcSignalScopeFlags(ground);
    }
    if (window) {
        sheet->selectedTool = kDrawToolSelect;
        PlaceWindow(sheet);
        ShowWhole(sheet, n);
    }
    return sheet;
}

// One sheet per size (and with or without a net symbol on each gate, with or without the parts'
// texts), kept for the whole run, its window brought to the front and active as the one a person
// works in: a window left behind by a later size would draw without its selection.
SheetRecord* SheetOf(int n, bool grounds = false, bool texts = false, bool annotated = false, bool named = false) {
    static std::map<std::tuple<int, bool, bool, bool, bool>, SheetRecord*> sheets;
    SheetRecord*& sheet = sheets[{n, grounds, texts, annotated, named}];
    if (!sheet) sheet = BuildConnected(n, true, grounds, texts, annotated, named);
    else ShowWhole(sheet, n);
    VXSelectWindow(sheet->window);
    VXWaitUpdateWindows();
    if (sheet->topToolBar && (sheet->topToolBar->status() & kVXStatusControlsInactive)) std::abort();
    return sheet;
}

// Selects the first `count` gates and every wire between two of them, as a band over their rows
// takes them.
void SelectFirst(SheetRecord* sheet, int count) {
    ClearDrawingSelection(sheet);
    int i = 0;
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); s; s = s->next, ++i)
        if (i < count) s->flags |= kSymbolFlagSelected;
    const int rows = (count + kColumns - 1) / kColumns;
    const int16_t lastRow = int16_t(At(0).v + rows * bench::kGatePitchV);
    for (void* n = LLFirst(sheet->signalList); n; n = LLGetNext(sheet->signalList, n)) {
        WireList wires = (*static_cast<SignalHandle>(n))->wires;
        for (WireHandle w = FirstWire(wires); w; w = NextWire(wires, w))
            if ((*w)->bounds.bottom < lastRow) (*w)->flags |= kWireFlagSelected;
    }
    RetakeSheetSelectedItems(sheet);  // the marks were set directly: the sheet's set of them is taken anew
    BuildDrawingSelectRgn(sheet);
    CalcSheetSelection(sheet, nullptr);
    VXWaitUpdateWindows();
}

// The window content point over a sheet point, from the pad points of two content points.
struct ContentMap {
    _LPNT a{}, b{};
    explicit ContentMap(SheetRecord* sheet) {
        _LPNT panel{};
        VXWindowPointToPanelContent(sheet->window, 300, 300, &panel);
        PanelContentPointToPanesPad(sheet->window, panel.h, panel.v, &a);
        VXWindowPointToPanelContent(sheet->window, 400, 400, &panel);
        PanelContentPointToPanesPad(sheet->window, panel.h, panel.v, &b);
        if (b.h == a.h || b.v == a.v) std::abort();
    }
    int32_t X(Point p) const { return int32_t(300 + int64_t(p.h - a.h) * 100 / (b.h - a.h)); }
    int32_t Y(Point p) const { return int32_t(300 + int64_t(p.v - a.v) * 100 / (b.v - a.v)); }
};

PlatformInputEvent Mouse(PlatformInputKind kind, SheetRecord* sheet, int32_t x, int32_t y) {
    PlatformInputEvent event;
    event.kind = kind;
    event.windowID = sheet->window->windowID;
    event.x = x;
    event.y = y;
    event.clickCount = 1;
    return event;
}

// The press on the symbol at the point, as the window hands it to the select tool, which follows
// the queued input from there.
void Press(SheetRecord* sheet, SymbolRecord* symbol, Point at) {
    VXEventRecord down{};
    down.kind = kVXMouseDownEvent;
    down.u.mouse.v = at.v;
    down.u.mouse.h = at.h;
    DoSymbolSelection(sheet, symbol, &down);
}

// The time of one mouse event of a drag (press, moves, release; "each" when only some of them
// were clocked), and the sheet left unselected.
void EndDrags(benchmark::State& state, SheetRecord* sheet, int events, bool clocked = false) {
    state.counters[clocked ? "each" : "event"] = benchmark::Counter(
        double(state.iterations()) * events, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetComplexityN(state.range(0));
    ReleaseSheetUndo(sheet);
    ClearDrawingSelection(sheet);
}

// A press on the first gate's body, `moves` moves of the pointer to kMoves window pixels across
// and half that down (one pixel across a move for kMoves moves; the other way when `back`), and the
// release there, through the select tool's tracking loop; the release goes where the press was
// when there are no moves.
void DragFirstGate(SheetRecord* sheet, const ContentMap& map, int moves, bool back) {
    auto* first = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList));
    const Point body{int16_t(first->position.v + 15), int16_t(first->position.h + 30)};
    const int32_t x = map.X(body), y = map.Y(body), sign = back ? -1 : 1;
    int32_t dx = 0, dy = 0;
    for (int m = 1; m <= moves; ++m) {
        dx = sign * kMoves * m / moves;
        dy = sign * (kMoves * m / moves / 2);
        TestQueueInput(Mouse(PlatformInputKind::kMouseDragged, sheet, x + dx, y + dy));
    }
    TestQueueInput(Mouse(PlatformInputKind::kMouseUp, sheet, x + dx, y + dy));
    Press(sheet, first, body);
    if (TestQueuedInputCount() != 0) std::abort();  // the drag did not take its input
    VXWaitUpdateWindows();
}

// One event of a drag clocked alone: the press (to the first move taken), the first move, each
// later move, or the release (to the window drawn after it). The loop delivers the queued input
// an event per pass, after drawing what the event before asked for, so that an event's time runs
// from its delivery to the next one's.
enum class DragEvent { kWhole, kPress, kFirstMove, kLaterMove, kRelease };

struct EventClock {
    benchmark::State* state;
    DragEvent event;
    int taken = 0;  // queued events delivered in this drag
    bool running = false;
};

void OnInputTaken(const PlatformInputEvent& input, void* data) {
    auto& clock = *static_cast<EventClock*>(data);
    ++clock.taken;
    if (clock.running) {
        clock.state->PauseTiming();
        clock.running = false;
    }
    const bool up = input.kind == PlatformInputKind::kMouseUp;
    const bool timed = clock.event == DragEvent::kRelease     ? up
                       : clock.event == DragEvent::kFirstMove ? !up && clock.taken == 1
                       : clock.event == DragEvent::kLaterMove ? !up && clock.taken > 1
                                                              : false;
    if (timed) {
        clock.state->ResumeTiming();
        clock.running = true;
    }
}

// The timed events of one drag of `moves` moves.
int TimedEvents(DragEvent event, int moves) {
    switch (event) {
        case DragEvent::kWhole: return moves + 2;
        case DragEvent::kLaterMove: return moves - 1;
        default: return 1;
    }
}

void Drag(benchmark::State& state, int moves, bool grounds = false, bool texts = false,
          DragEvent event = DragEvent::kWhole, bool named = false) {
    const int n = int(state.range(0)), count = std::min(n, int(state.range(1)));
    SheetRecord* sheet = SheetOf(n, grounds, texts, false, named);
    SelectFirst(sheet, count);
    const ContentMap map(sheet);
    auto* first = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList));
    const Point start = first->position;
    bool back = false;
    for (auto _ : state) {
        EventClock clock{&state, event};
        if (event != DragEvent::kWhole) {
            if (event == DragEvent::kPress) clock.running = true;
            else state.PauseTiming();
            TestSetInputHook(OnInputTaken, &clock);
        }
        DragFirstGate(sheet, map, moves, back);
        if (event != DragEvent::kWhole) {
            TestSetInputHook(nullptr, nullptr);
            if (!clock.running) state.ResumeTiming();
        }
        if (moves && !back && first->position.h == start.h && first->position.v == start.v) std::abort();  // nothing moved
        back = !back;
    }
    // A drag and its way back need not meet on the grid: the dragged gates go back where they
    // were, so that the benchmarks after this one find the sheet as it was built.
    MoveDrawingSelection(sheet, int16_t(start.h - first->position.h), int16_t(start.v - first->position.v));
    VXWaitUpdateWindows();
    if (first->position.h != start.h || first->position.v != start.v) std::abort();
    EndDrags(state, sheet, TimedEvents(event, moves), event != DragEvent::kWhole);
}

void DragConnected(benchmark::State& state) { Drag(state, kMoves); }
BENCHMARK(DragConnected)
    ->Args({1000, 500})->Args({5000, 500})->Args({30000, 500})
    ->Args({1000, 1000})->Args({5000, 5000})->Args({30000, 30000})
    ->Unit(benchmark::kMillisecond);

void DragRelease(benchmark::State& state) { Drag(state, 2); }
BENCHMARK(DragRelease)
    ->Args({1000, 500})->Args({5000, 500})->Args({30000, 500})
    ->Args({1000, 1000})->Args({5000, 5000})->Args({30000, 30000})
    ->Unit(benchmark::kMillisecond);

// The same drag of the first 500 gates where a net symbol hangs on every gate: those of the
// dragged gates go with them, the others stay.
void DragWithNetSymbols(benchmark::State& state) { Drag(state, kMoves, true); }
BENCHMARK(DragWithNetSymbols)->Args({1000, 500})->Args({5000, 500})->Args({30000, 500})->Unit(benchmark::kMillisecond);

// The press alone (released where it went down): the click's selection and the drag's first
// drawing, nothing moved.
void DragClick(benchmark::State& state) { Drag(state, 0); }
BENCHMARK(DragClick)
    ->Args({1000, 500})->Args({5000, 500})->Args({30000, 500})
    ->Args({1000, 1000})->Args({5000, 5000})->Args({30000, 30000})
    ->Unit(benchmark::kMillisecond);

// The same drags on sheets of parts with their designator and value texts: 21 moves and the
// release, two moves and the release, the press alone.
#define PLEXA_DRAG_SIZES                                                                        \
    Args({1000, 500})->Args({5000, 500})->Args({30000, 500})->Args({1000, 1000})->Args({5000, 5000}) \
        ->Args({30000, 30000})                                                                   \
        ->Unit(benchmark::kMillisecond)
void PartsDrag(benchmark::State& state) { Drag(state, kMoves, false, true); }
void PartsDragRelease(benchmark::State& state) { Drag(state, 2, false, true); }
void PartsDragClick(benchmark::State& state) { Drag(state, 0, false, true); }
BENCHMARK(PartsDrag)->PLEXA_DRAG_SIZES;
BENCHMARK(PartsDragRelease)->PLEXA_DRAG_SIZES;
BENCHMARK(PartsDragClick)->PLEXA_DRAG_SIZES;

// The single events of those drags, each clocked alone (its time per event in "each"): the press
// of a drag, its first move (the drag's overlay comes up), a later move (of 21), the release.
void PartsPressEvent(benchmark::State& state) { Drag(state, 2, false, true, DragEvent::kPress); }
void PartsFirstMoveEvent(benchmark::State& state) { Drag(state, 2, false, true, DragEvent::kFirstMove); }
void PartsMoveEvent(benchmark::State& state) { Drag(state, kMoves, false, true, DragEvent::kLaterMove); }
void PartsReleaseEvent(benchmark::State& state) { Drag(state, 2, false, true, DragEvent::kRelease); }
// The same release on a sheet of named nets whose first 4,000 gates carry a net symbol on one
// ground net: the moved symbols' wires on the ground net are found among its thousands of pins.
void NamedNetsReleaseEvent(benchmark::State& state) { Drag(state, 2, true, true, DragEvent::kRelease, true); }
BENCHMARK(PartsPressEvent)->PLEXA_DRAG_SIZES;
BENCHMARK(PartsFirstMoveEvent)->PLEXA_DRAG_SIZES;
BENCHMARK(PartsMoveEvent)->PLEXA_DRAG_SIZES;
BENCHMARK(PartsReleaseEvent)->PLEXA_DRAG_SIZES;
BENCHMARK(NamedNetsReleaseEvent)->PLEXA_DRAG_SIZES;

// Each step the painter clears a window-sized image and draws the shapes into it.
void Paint(benchmark::State& state, const std::vector<BaselineShape>& shapes) {
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0xFFFFFFFF);
    for (auto _ : state) {
        std::fill(pixels.begin(), pixels.end(), 0xFFFFFFFF);
        BaselineDrawShapes(reinterpret_cast<uint8_t*>(pixels.data()), kWidth, kHeight, kWidth * 4, shapes.data(),
                           shapes.size(), "DejaVu Sans", 10, 1.0);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// The painter framing the outlines of the dragged gates at the fitting scale, the image cleared
// first: what a move's drawing costs without the window.
void PainterOutlines(benchmark::State& state) {
    const int n = int(state.range(0)), count = std::min(n, int(state.range(1)));
    const double scale = FitPercent(n) / 100.0;
    std::vector<BaselineShape> shapes;
    for (int i = 0; i < count; ++i) {
        const Point p = At(i);
        shapes.push_back(BaselineShape{BaselineShape::kFrame, int32_t(p.h * scale), int32_t(p.v * scale),
                                       int32_t((p.h + 66) * scale), int32_t((p.v + 30) * scale), nullptr});
    }
    Paint(state, shapes);
    state.SetComplexityN(n);
}
BENCHMARK(PainterOutlines)
    ->Args({1000, 500})->Args({5000, 500})->Args({30000, 500})
    ->Args({1000, 1000})->Args({5000, 5000})->Args({30000, 30000})
    ->Unit(benchmark::kMillisecond);

// Undo and redo in turn of a move of every gate with its wires (and texts), the window updated
// after each.
void UndoMoveOf(benchmark::State& state, bool texts) {
    const int n = int(state.range(0));
    SheetRecord* sheet = SheetOf(n, false, texts);
    SelectFirst(sheet, n);
    auto* first = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList));
    const int16_t start = first->position.h;
    MoveDrawingSelection(sheet, 10, 0);
    VXWaitUpdateWindows();
    if (!GetSheetUndoRecord(sheet)) std::abort();
    bool moved = true;
    for (auto _ : state) {
        UndoSheetAction(sheet);
        VXWaitUpdateWindows();
        moved = !moved;
        if ((first->position.h != start) != moved) std::abort();  // the undo or redo did not move the gates
    }
    if (state.iterations() % 2) UndoSheetAction(sheet);  // back where it started
    VXWaitUpdateWindows();
    state.SetComplexityN(n);
    ReleaseSheetUndo(sheet);
    ClearDrawingSelection(sheet);
}
void UndoMove(benchmark::State& state) { UndoMoveOf(state, false); }
void PartsUndoMove(benchmark::State& state) { UndoMoveOf(state, true); }
BENCHMARK(PartsUndoMove)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(UndoMove)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);

void OffsetEverything(SheetRecord* sheet, int16_t by) {
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); s; s = s->next)
        s->position.h = int16_t(s->position.h + by);
    for (void* net = LLFirst(sheet->signalList); net; net = LLGetNext(sheet->signalList, net)) {
        WireList wires = (*static_cast<SignalHandle>(net))->wires;
        for (WireHandle w = FirstWire(wires); w; w = NextWire(wires, w)) OffsetWire(w, by, 0);
    }
}

// Every symbol and wire corner offset in place and back: the least any undo of a move does.
void OffsetAll(benchmark::State& state) {
    const int n = int(state.range(0));
    SheetRecord* sheet = SheetOf(n);
    int16_t by = 10;
    for (auto _ : state) {
        OffsetEverything(sheet, by);
        by = int16_t(-by);
    }
    if (by < 0) OffsetEverything(sheet, by);
    state.SetComplexityN(n);
}
BENCHMARK(OffsetAll)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);

// The whole sheet of n gates copied (no window), pasted into an empty sheet and deleted there.
void PasteDelete(benchmark::State& state) {
    const int n = int(state.range(0));
    SheetRecord* source = BuildConnected(n, false);
    SelectSheetContents(source);
    CopySheetSelection(source, false);
    SheetRecord* target = CreateDrawing();
    if (!target) std::abort();
    for (auto _ : state) {
        PasteIntoSheet(target);
        if (!DeleteSheetSelection(target, kUndoActionDelete, false, false)) std::abort();
        ReleaseSheetUndo(target);
    }
    if (LLFirst(target->symbolList)) std::abort();
    state.SetComplexityN(n);
    DestroySheet(target);
    DestroySheet(source);
    ReleaseClipboard();
}
BENCHMARK(PasteDelete)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);

void CopyAll(benchmark::State& state) {
    const int n = int(state.range(0));
    SheetRecord* source = BuildConnected(n, false);
    SelectSheetContents(source);
    for (auto _ : state) CopySheetSelection(source, false);
    state.SetComplexityN(n);
    DestroySheet(source);
    ReleaseClipboard();
}
BENCHMARK(CopyAll)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);

// Select All and the command on the sheet in its window (or a paste of the whole sheet), the
// window updated; undone outside the timing.
template <int kCommand, bool kTexts = false, bool kAnnotated = false, bool kDrawn = true, bool kNamed = false>
void SelectAllThen(benchmark::State& state) {
    const int n = int(state.range(0));
    SheetRecord* sheet = SheetOf(n, kNamed, kTexts, kAnnotated, kNamed);
    // The paste of the whole sheet, copied once. Each paste steps away from the last one, so that
    // repeated pastes do not stack: every run pastes from where the first paste goes, else the
    // copies would walk out of the window as the runs go on and be drawn less and less.
    Point firstPaste{};
    if (kCommand == 4) {
        DoSelectAll(kSheetKind, sheet, false);
        CopySheetSelection(sheet, false);
        ClearDrawingSelection(sheet);
        VXWaitUpdateWindows();
        firstPaste = CurrClip->pastePoint;
    }
    // One run of the command and its undo; `timed` false for the run before the timing, so that
    // every size measures the same thing: the first command after the sheet is built takes fresh
    // memory from the system, which on the largest sheets (one timed run) would be measured alone.
    auto run = [&](bool timed) {
        auto pause = [&] { if (timed) state.PauseTiming(); };
        auto resume = [&] { if (timed) state.ResumeTiming(); };
        if (kCommand == 4) PasteIntoSheet(sheet);
        else if (kTexts && kCommand != 3) {
            // Select All is an event of its own (PartsSelectAll): selected and drawn untimed.
            pause();
            DoSelectAll(kSheetKind, sheet, false);
            VXWaitUpdateWindows();
            resume();
        } else DoSelectAll(kSheetKind, sheet, false);
        if (kCommand == 0) CutSheetSelection(sheet, false);
        else if (kCommand == 1) (void)DeleteSheetSelection(sheet, kUndoActionDelete, false, false);
        else if (kCommand == 2) DuplicateSheetSelection(sheet, false);
        if (!kDrawn) pause();
        VXWaitUpdateWindows();
        if (kDrawn) pause();
        if (kCommand != 3) UndoSheetAction(sheet);
        ReleaseSheetUndo(sheet);
        ClearDrawingSelection(sheet);
        VXWaitUpdateWindows();
        if (sheet->symbolList->count != uint32_t(kNamed ? n + GroundedGates(n) : n)) std::abort();  // the net symbols too
        if (kCommand == 4) CurrClip->pastePoint = firstPaste;
        resume();
    };
    run(false);
    for (auto _ : state) run(true);
    state.SetComplexityN(n);
    ReleaseClipboard();
}
void SelectAllCut(benchmark::State& state) { SelectAllThen<0>(state); }
void SelectAllClear(benchmark::State& state) { SelectAllThen<1>(state); }
void SelectAllDuplicate(benchmark::State& state) { SelectAllThen<2>(state); }
BENCHMARK(SelectAllCut)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(SelectAllClear)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(SelectAllDuplicate)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);

// On sheets of parts with their texts: Select All alone (the window updated, the selection cleared
// outside the timing), Duplicate of everything (selected outside the timing), and the undo of
// that Duplicate alone.
void PartsSelectAll(benchmark::State& state) { SelectAllThen<3, true>(state); }
void PartsDuplicate(benchmark::State& state) { SelectAllThen<2, true>(state); }
// Its data-only baseline: the Duplicate without drawing the window (drawn outside the timing).
void PartsDuplicateData(benchmark::State& state) { SelectAllThen<2, true, false, false>(state); }
BENCHMARK(PartsSelectAll)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(PartsDuplicate)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(PartsDuplicateData)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);
// The same data-only Duplicate with every net named, as labels name them ("D1", "D2", ...), and a
// net symbol on each of the first 4,000 gates, all of them on one net "GND": each copy of a named
// net takes a fresh name of its own, and the copy of the ground joins the ground.
void NamedNetsDuplicateData(benchmark::State& state) { SelectAllThen<2, true, false, false, true>(state); }
BENCHMARK(NamedNetsDuplicateData)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);

// The same on annotated parts R1..Rn: Duplicate of everything, and the whole sheet copied (outside
// the timing) and pasted into itself, each copy renumbered to the next free designator; undone
// outside the timing.
void AnnotatedPartsDuplicate(benchmark::State& state) { SelectAllThen<2, true, true>(state); }
BENCHMARK(AnnotatedPartsDuplicate)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);
// Its data-only baseline: the copies renumbered, the window drawn outside the timing.
void AnnotatedPartsDuplicateData(benchmark::State& state) { SelectAllThen<2, true, true, false>(state); }
BENCHMARK(AnnotatedPartsDuplicateData)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);

void AnnotatedPartsPaste(benchmark::State& state) { SelectAllThen<4, true, true>(state); }
BENCHMARK(AnnotatedPartsPaste)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);

// The Duplicate of everything on annotated parts as a person's first one: the copies' designators
// new to the program, neither measured nor drawn before (the texts' kept glyphs dropped and the
// sheet drawn again, outside the timing, before each run). Undone outside the timing.
void AnnotatedPartsFirstDuplicate(benchmark::State& state) {
    const int n = int(state.range(0));
    SheetRecord* sheet = SheetOf(n, false, true, true);
    for (auto _ : state) {
        state.PauseTiming();
        QZFlushTextCache();
        RedrawSheetWindow(sheet);
        DoSelectAll(kSheetKind, sheet, false);
        VXWaitUpdateWindows();
        state.ResumeTiming();
        DuplicateSheetSelection(sheet, false);
        VXWaitUpdateWindows();
        state.PauseTiming();
        UndoSheetAction(sheet);
        ReleaseSheetUndo(sheet);
        ClearDrawingSelection(sheet);
        VXWaitUpdateWindows();
        if (sheet->symbolList->count != uint32_t(n)) std::abort();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
    ReleaseClipboard();
}
BENCHMARK(AnnotatedPartsFirstDuplicate)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);

template <bool kAnnotated, bool kNamed = false>
void DuplicateUndo(benchmark::State& state) {
    const int n = int(state.range(0));
    SheetRecord* sheet = SheetOf(n, kNamed, true, kAnnotated, kNamed);
    const uint32_t symbols = uint32_t(kNamed ? n + GroundedGates(n) : n);  // with the net symbols
    for (auto _ : state) {
        state.PauseTiming();
        DoSelectAll(kSheetKind, sheet, false);
        DuplicateSheetSelection(sheet, false);
        VXWaitUpdateWindows();
        if (sheet->symbolList->count != 2 * symbols) std::abort();
        state.ResumeTiming();
        UndoSheetAction(sheet);
        VXWaitUpdateWindows();
        state.PauseTiming();
        if (sheet->symbolList->count != symbols) std::abort();  // the undo left the copies
        ReleaseSheetUndo(sheet);
        ClearDrawingSelection(sheet);
        VXWaitUpdateWindows();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
    ReleaseClipboard();
}
void PartsDuplicateUndo(benchmark::State& state) { DuplicateUndo<false>(state); }
BENCHMARK(PartsDuplicateUndo)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);
// On annotated parts: the undo also takes the copies' designators out of the sheet's annotations.
void AnnotatedPartsDuplicateUndo(benchmark::State& state) { DuplicateUndo<true>(state); }
BENCHMARK(AnnotatedPartsDuplicateUndo)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);
// On named nets with the ground: the undo also gives the ground its pins and wires back.
void NamedNetsDuplicateUndo(benchmark::State& state) { DuplicateUndo<false, true>(state); }
BENCHMARK(NamedNetsDuplicateUndo)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);

// Delete of the first 500 parts on the sheet of named nets whose first 4,000 gates carry a net
// symbol on the ground net, the window updated (kUndo: the undo of it timed instead): the parts'
// pins leave their nets, the ground's among thousands. Undone outside the timing.
template <bool kUndo>
void NamedNetsDeleteOf(benchmark::State& state) {
    const int n = int(state.range(0)), count = std::min(n, int(state.range(1)));
    SheetRecord* sheet = SheetOf(n, true, true, false, true);
    const uint32_t symbols = uint32_t(n + GroundedGates(n));
    for (auto _ : state) {
        state.PauseTiming();
        SelectFirst(sheet, count);
        if (!kUndo) state.ResumeTiming();
        (void)DeleteSheetSelection(sheet, kUndoActionDelete, false, false);
        VXWaitUpdateWindows();
        if (!kUndo) state.PauseTiming();
        else state.ResumeTiming();
        UndoSheetAction(sheet);
        VXWaitUpdateWindows();
        if (kUndo) state.PauseTiming();
        ReleaseSheetUndo(sheet);
        ClearDrawingSelection(sheet);
        VXWaitUpdateWindows();
        if (sheet->symbolList->count != symbols) std::abort();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
void NamedNetsDelete(benchmark::State& state) { NamedNetsDeleteOf<false>(state); }
void NamedNetsDeleteUndo(benchmark::State& state) { NamedNetsDeleteOf<true>(state); }
BENCHMARK(NamedNetsDelete)->Args({1000, 500})->Args({5000, 500})->Args({30000, 500})->Unit(benchmark::kMillisecond);
BENCHMARK(NamedNetsDeleteUndo)->Args({1000, 500})->Args({5000, 500})->Args({30000, 500})->Unit(benchmark::kMillisecond);

// A band released over the first 500 parts (five rows) with their wires and texts, the window
// updated; the selection cleared outside the timing.
void PartsBandRelease(benchmark::State& state) {
    const int n = int(state.range(0)), rows = int(state.range(1)) / kColumns;
    SheetRecord* sheet = SheetOf(n, false, true);
    const Rect band{int16_t(At(0).v - 10), 0, int16_t(At(0).v + rows * bench::kGatePitchV - 10),
                    int16_t(At(kColumns - 1).h + 100)};
    for (auto _ : state) {
        DoAreaSelection(sheet, &band, false, false);
        VXWaitUpdateWindows();
        state.PauseTiming();
        if (!(static_cast<SymbolRecord*>(LLFirst(sheet->symbolList))->flags & kSymbolFlagSelected)) std::abort();
        ClearDrawingSelection(sheet);
        VXWaitUpdateWindows();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(PartsBandRelease)->Args({1000, 500})->Args({5000, 500})->Args({30000, 500})->Unit(benchmark::kMillisecond);

// Redraw Window at the scale that shows the whole sheet of parts.
void PartsRedraw(benchmark::State& state) {
    const int n = int(state.range(0));
    SheetRecord* sheet = SheetOf(n, false, true);
    for (auto _ : state) {
        VXInvalidateHierarchy(sheet->window);
        VXWaitUpdateWindows();
    }
    state.SetComplexityN(n);
}
BENCHMARK(PartsRedraw)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);

// Scale to Fit from 100 % (set and drawn outside the timing), the window drawn at the new scale.
void PartsScaleToFit(benchmark::State& state) {
    const int n = int(state.range(0));
    SheetRecord* sheet = SheetOf(n, false, true);
    for (auto _ : state) {
        state.PauseTiming();
        VXSetScalePercent(sheet->window, 100, 100);
        sheet->viewScale = 100;
        VXScrollTo(sheet->window, 0, 0);
        RedrawSheetWindow(sheet);
        VXWaitUpdateWindows();
        state.ResumeTiming();
        if (!SetViewScale(-1, kSheetKind)) std::abort();  // the scale did not change
        VXWaitUpdateWindows();
    }
    state.SetComplexityN(n);
    ShowWhole(sheet, n);
}
BENCHMARK(PartsScaleToFit)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);

// A drag of 500 gates held at the window's lower edge at 100 %: each of the 21 events scrolls the
// view down (and back up in the next drag) while the outlines follow.
void AutoScrollDrag(benchmark::State& state) {
    const int n = int(state.range(0));
    SheetRecord* sheet = SheetOf(n);
    SelectFirst(sheet, 500);
    VXSetScalePercent(sheet->window, 100, 100);
    sheet->viewScale = 100;
    VXScrollTo(sheet->window, 0, 0);
    RedrawSheetWindow(sheet);
    VXWaitUpdateWindows();
    Rect view{};
    VXGetViewRect(sheet->window, &view);
    auto* first = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList));
    bool back = false;
    for (auto _ : state) {
        const ContentMap map(sheet);
        const Point body{int16_t(first->position.v + 15), int16_t(first->position.h + 30)};
        const int32_t x = map.X(body), y = map.Y(body);
        // Down to the edge and held there (or up to the top edge, coming back).
        const int32_t edge = back ? map.Y(Point{int16_t(view.top), 0}) + 1 : map.Y(Point{int16_t(view.bottom), 0}) + 4;
        for (int m = 0; m < kMoves; ++m)
            TestQueueInput(Mouse(PlatformInputKind::kMouseDragged, sheet, x + (m & 1), back ? std::min(y, edge) : edge));
        TestQueueInput(Mouse(PlatformInputKind::kMouseUp, sheet, x, y));
        Press(sheet, first, body);
        VXWaitUpdateWindows();
        VXGetViewRect(sheet->window, &view);
        back = !back;
    }
    EndDrags(state, sheet, kMoves + 2);
}
BENCHMARK(AutoScrollDrag)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);

// The view scrolled by a step and drawn, as the window's own scrolling does it.
void ScrollStep(benchmark::State& state) {
    const int n = int(state.range(0));
    SheetRecord* sheet = SheetOf(n);
    VXSetScalePercent(sheet->window, 100, 100);
    sheet->viewScale = 100;
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 20;
        VXScrollTo(sheet->window, 0, step * 16);
        VXWaitUpdateWindows();
    }
    state.SetComplexityN(n);
}
BENCHMARK(ScrollStep)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);

// A sheet built outside the timing, then its window made, placed, set to show the whole sheet and
// drawn for the first time, its index made on the way.
void FirstDraw(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        SheetRecord* sheet = BuildConnected(n, false);
        SheetWindows windows{};
        state.ResumeTiming();
        if (!CreateDrawingWindow("Bench", sheet, &windows)) std::abort();
        InstallDrawingInWindow(sheet, &windows);
        PlaceWindow(sheet);
        const int percent = FitPercent(n);
        VXSetScalePercent(sheet->window, percent, percent);
        sheet->viewScale = uint16_t(percent);
        VXShowWindow(sheet->window);
        VXWaitUpdateWindows();
        state.PauseTiming();
        // Closed as the program closes a sheet window: the sheet, then its window.
        if (CloseSheetWindow(sheet->window, kCloseDiscarding) != 0) std::abort();
        VXWaitUpdateWindows();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(FirstDraw)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);

// The painter drawing the same gates and wires at the same scale (with the parts' two texts).
void PainterGates(benchmark::State& state, bool texts) {
    const int n = int(state.range(0));
    const double scale = FitPercent(n) / 100.0;
    std::vector<BaselineShape> shapes;
    const auto px = [&](int units) { return int32_t(units * scale); };
    const auto add = [&](BaselineShape::Kind kind, int h1, int v1, int h2, int v2) {
        shapes.push_back(BaselineShape{kind, px(h1), px(v1), px(h2), px(v2), nullptr});
    };
    for (int i = 0; i < n; ++i) {
        bench::GateShapes<BaselineShape>(At(i), add);
        if (i + 1 < n && i % kColumns != kColumns - 1) {
            const std::vector<Point> corners = LinkCorners(i);
            for (size_t c = 1; c < corners.size(); ++c)
                add(BaselineShape::kLine, corners[c - 1].h, corners[c - 1].v, corners[c].h, corners[c].v);
        }
        if (texts) {
            const Point p = At(i);
            shapes.push_back(BaselineShape{BaselineShape::kText, px(p.h + 12), px(p.v - 2), 0, 0, "U1000"});
            shapes.push_back(BaselineShape{BaselineShape::kText, px(p.h + 12), px(p.v + 41), 0, 0, "74HC00"});
        }
    }
    Paint(state, shapes);
    state.SetComplexityN(n);
}
void PainterSheet(benchmark::State& state) { PainterGates(state, false); }
void PainterParts(benchmark::State& state) { PainterGates(state, true); }
BENCHMARK(PainterParts)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(PainterSheet)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);

void SetUp() {
    static char name[] = "bench_sheeteditor_drag";
    StartSheetWindows(name);
    InstallEditorHooks();  // as the editor runs: its modified-status handler, undo and windows
}

}  // namespace
}  // namespace plexa

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return plexa::RunCoreBenchmarks(argc, argv, argv[0], plexa::SetUp,
                                    {{"drag of connected gates", "DragConnected", "PainterOutlines"},
                                     {"drag with net symbols", "DragWithNetSymbols", "PainterOutlines"},
                                     {"press, two moves, release", "DragRelease", "PainterOutlines"},
                                     {"press and release", "DragClick", "PainterOutlines"},
                                     {"undo/redo of a move of all", "UndoMove", "OffsetAll"},
                                     {"paste and delete", "PasteDelete", "CopyAll"},
                                     {"Select All, Cut", "SelectAllCut", "CopyAll"},
                                     {"Select All, Clear", "SelectAllClear", "CopyAll"},
                                     {"Select All, Duplicate", "SelectAllDuplicate", "CopyAll"},
                                     {"autoscrolling drag", "AutoScrollDrag", "ScrollStep"},
                                     {"first drawing at fit", "FirstDraw", "PainterSheet"},
                                     {"parts: drag", "PartsDrag", "PainterOutlines"},
                                     {"parts: press, two moves, release", "PartsDragRelease", "PainterOutlines"},
                                     {"parts: press and release", "PartsDragClick", "PainterOutlines"},
                                     {"parts: the press of a drag", "PartsPressEvent", "PainterOutlines"},
                                     {"parts: a drag's first move", "PartsFirstMoveEvent", "PainterOutlines"},
                                     {"parts: a later move", "PartsMoveEvent", "PainterOutlines"},
                                     {"parts: the release of a drag", "PartsReleaseEvent", "PainterOutlines"},
                                     {"parts: undo/redo of a move of all", "PartsUndoMove", "OffsetAll"},
                                     {"parts: Select All", "PartsSelectAll", "CopyAll"},
                                     {"parts: Duplicate of all", "PartsDuplicate", "PartsDuplicateData"},
                                     {"named nets: Duplicate, data", "NamedNetsDuplicateData", "PartsDuplicateData"},
                                     {"annotated parts: Duplicate of all", "AnnotatedPartsDuplicate", "AnnotatedPartsDuplicateData"},
                                     {"annotated parts: first Duplicate", "AnnotatedPartsFirstDuplicate", "AnnotatedPartsDuplicateData"},
                                     {"parts: undo of Duplicate", "PartsDuplicateUndo", "CopyAll"},
                                     {"annotated parts: undo of Duplicate", "AnnotatedPartsDuplicateUndo", "CopyAll"},
                                     {"named nets: undo of Duplicate", "NamedNetsDuplicateUndo", "CopyAll"},
                                     {"parts: band release", "PartsBandRelease", "PainterOutlines"},
                                     {"parts: Redraw Window at fit", "PartsRedraw", "PainterParts"},
                                     {"parts: Scale to Fit", "PartsScaleToFit", "PainterParts"}},
                                    "The editor's interactive paths against their baselines");
}
