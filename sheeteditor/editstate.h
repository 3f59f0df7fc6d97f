// The working state of one open sheet window: what a person is in the middle of there, kept with
// the document instead of the process, so that two sheet windows never share it. The window's
// sheet reaches it (`SheetRecord::editState`); it is made when the window opens (or at the first
// question about a sheet without a window, which a test or a tool may ask) and freed when the
// window closes or the sheet goes. It holds the wire or bus in progress with the pointer's
// tracking (sheeteditor/wirestate.h), the search record (sheeteditor/searchrecord.h), the selection
// summary that the menus read (model/selectionsummary.h), the item that the resize handle of
// the selection resizes, and the way the window's own handlers open sheets. The sheet's undo
// state is the sheet's own (sheeteditor/sheetundo.h).
#pragma once

#include "model/selectionsummary.h"
#include "sheeteditor/searchrecord.h"
#include "sheeteditor/wirestate.h"

namespace plexa {

struct FileSpec;

// How a sheet window's own handlers open sheets: the tool bar's project context opens a node's
// parent sheet and reveals the node's symbol there, the library pane opens a sheet file. Opening
// a sheet makes its window, so the opening (sheeteditor/sheetopen.h) sits above the window's
// modules; it hands its procedures down here when it makes a sheet window, and the handlers call
// through them instead of including it. Both are set for every window the editor makes; without
// them (a window a test made bare) the window opens no sheet.
struct SheetOpeners {
    // Opens a sheet file chosen in the library pane: shown, its type detected, in its project
    // context; none when it does not open.
    SheetRecord* (*openLibrarySheet)(const FileSpec* file) = nullptr;
    // Opens the node's parent sheet in its context and reveals the node's symbol; false when that
    // cannot be done.
    bool (*revealParentSymbol)(ProjectRecord* project, SheetNode* node) = nullptr;
};

struct SheetEditState {
    SheetRecord* sheet = nullptr;  // the sheet whose window it serves
    WireInProgress wire;
    SearchRecord search;
    SelectionSummary selection;
    // The text frame and the sheet symbol that handles 14 and 17 resize: set with the handles
    // (sheeteditor/sheetselect.h), cleared with them, none without the handle.
    TextFrameHandle resizeFrame = nullptr;
    SymbolRecord* resizeSheetSymbol = nullptr;
    SheetOpeners open;
};

// The sheet's edit state, made when missing; never null for a sheet.
SheetEditState* SheetEditStateOf(SheetRecord* sheet);
// Frees the sheet's edit state: a wire in progress goes with it (finish or cancel it first to keep
// it), and a sheet loaded for its search only is released.
void ReleaseSheetEditState(SheetRecord* sheet);

// The sheet's wire in progress, in its edit state (made when missing).
WireInProgress& WireStateOf(SheetRecord* sheet);
// Frees the wire under construction (it goes with the edit state, not into the sheet).
void ReleaseWireInProgress(WireInProgress* wire);
// Forgets the tracked terminal, legs and pointer position of the sheet's wire in progress.
void ClearMouseTrackingState(SheetRecord* sheet);

}  // namespace plexa
