// Keys and clicks in the sheet pane: which operation runs, decided from the current drawing
// tool, the mouse button, the modifier keys and what lies under the pointer, in the priority
// order of the hit tests (handles, front elements, symbols, wires, texts, frames, back elements,
// then the selection rectangle). Also Escape's backing out of the current mode.
#pragma once

#include <cstdint>

#include "foundation/rectmath.h"
#include "sheeteditor/sheettools.h"

namespace plexa {

struct SheetRecord;
struct VXEventRecord;

// The pane id of the sheet pane in a click.
constexpr uint8_t kSheetPaneId = 255;

// One tool of the sheet pane in the table of tools: the tool ids it serves (the drawing-element
// tools share one entry) and what it does with a click, a double click, a key and Escape. The
// pane's input is dispatched through the table: DoMouseClick, DoDoubleClick, DoKey and
// BackOutOfCurrentMode look the current tool up. A tool without an entry takes no clicks and
// swallows keys.
struct SheetTool {
    uint16_t first;
    uint16_t last;
    // A mouse-down or double click in the sheet area (a double click reaches the tool's double
    // click through DoDoubleClick where the tool has one).
    void (*click)(SheetRecord* sheet, VXEventRecord* event);
    // 1 when the double click did something; none: nothing.
    int32_t (*doubleClick)(SheetRecord* sheet, VXEventRecord* event);
    // A key the common handling left (Escape, text typed into a frame), letters in lower case;
    // 1 when consumed. None: swallowed.
    int32_t (*key)(SheetRecord* sheet, VXEventRecord* event, uint16_t c);
    // Escape: ends what the tool is in the middle of; false when nothing was, and the select tool
    // is chosen instead. None: the select tool is chosen.
    bool (*cancel)(SheetRecord* sheet);
    // The pointer moving over the window with no button held (a point in sheet units; inView 255
    // inside the sheet pane, bit 0 of toggleRequest flips the leg order): what the tool shows
    // following it (the terminal under it, the legs the next click adds, the part being placed).
    // None: nothing follows the pointer, and what another tool showed is closed.
    void (*track)(SheetRecord* sheet, Point mouse, uint32_t toggleRequest, int32_t inView);
    // The cursor over a point of the pane where it depends on what lies there. None: the tool's
    // cursor set when it was chosen stays.
    int32_t (*cursor)(SheetRecord* sheet, Point where);
};
// The entry of a tool id; null for a tool without one.
const SheetTool* FindSheetTool(uint16_t tool);

// The key: 1 when consumed; for Escape whether something was backed out of.
int32_t DoKey(SheetRecord* sheet, VXEventRecord* event);
// A mouse-down or double click in the sheet window.
void DoMouseClick(SheetRecord* sheet, VXEventRecord* event);
// The pointer moved (the event's point in sheet units; inPane: it lies in the sheet pane): the
// tool's tracking, the rulers' guides and the tool's cursor.
void DoMouseMoved(SheetRecord* sheet, const VXEventRecord* event, bool inPane);
// The current tool's double click: 1 when it opened or did something, 0 when nothing was under
// the pointer or the tool does nothing with one.
int32_t DoDoubleClick(SheetRecord* sheet, VXEventRecord* event);
// Escape: ends the zoom mode, or what the tool is in the middle of (a wire or bus being made), or
// goes back to the select tool; 1 when something was backed out of, 0 with nothing to do.
int32_t BackOutOfCurrentMode(SheetRecord* sheet);

}  // namespace plexa
