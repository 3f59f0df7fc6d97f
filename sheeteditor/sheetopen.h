// Opening sheets in windows: a new untitled sheet in its window, the window of a loaded sheet,
// opening a sheet file (or bringing the window of a sheet that is open already forward), opening
// the sheet of a hierarchy node in its context, and revealing the sheet symbol that stands for a
// node on its parent. Opening never loads a file twice: a file that is open in a window gives that
// window's sheet. This module makes every sheet window of the editor (the window itself is
// sheeteditor/drawingwindow.h) and owns the window count of untitled sheets.
#pragma once

#include <cstdint>

#include "foundation/types.h"

namespace plexa {

struct FileSpec;
struct ProjectRecord;
struct SheetNode;
struct SheetRecord;
struct SheetWindowState;
struct VXWindowRecordTag;

// `OpenSchematicSheet` options.
constexpr uint32_t kOpenShowWindow = 1;    // show and select the window, note the recent file
constexpr uint32_t kOpenSetContext = 2;    // put the sheet into its project context
// Bring the file's type and creator codes into line with its content first: on this platform a
// file carries no such codes (its kind is read from its content), so there is nothing to do.
constexpr uint32_t kOpenDetectType = 4;
constexpr uint32_t kOpenCheckSheet = 8;    // with 1: the sheet check when the preference asks for it
// The change kind a sheet whose sub-sheet flags were put right is marked modified with.
constexpr int32_t kSheetChangeFixedSubSheetFlags = 17;

// What opening needs of the application shell, the preferences and the sheet editor, installed
// by them. Without a hook the default beside it applies.
struct SheetOpenHooks {
    // Adds the file to the recent-files menu under a type: a sheet shown in its window, and one
    // saved under a name of its own. Default: nothing.
    void (*addRecentFile)(const FileSpec* file, const char* type) = nullptr;
    // The preference to check documents on opening: a sheet's check, a project's hierarchy
    // check. Default: off.
    bool (*checkOnOpen)() = nullptr;
    // The sheet check, and the report of a check's status. Default: nothing found, nothing shown.
    OSStatus (*checkSheet)(SheetRecord* sheet) = nullptr;
    void (*reportCheck)(OSStatus status) = nullptr;
    // Reports a failure to open the file, naming it. Default: VXOpenErrorReport.
    void (*report)(OSStatus status, const FileSpec* file) = nullptr;
    // Selects the symbol alone and scrolls it into view. Default: nothing.
    void (*revealSymbol)(SheetRecord* sheet, uint32_t serial) = nullptr;
};
void SetSheetOpenHooks(const SheetOpenHooks& hooks);
const SheetOpenHooks& GetSheetOpenHooks();

// Whether the preference asks for documents to be checked when they open; reports the status of
// such a check (nothing for 0 or a cancel).
bool CheckOnOpenWanted();
void ReportOpenCheck(OSStatus status);

// A new untitled sheet in a new window ("Untitled %d"), shown; null (and no window) when either
// cannot be made.
SheetRecord* NewSchematicDrawing();
// Makes the sheet's window when it has none (applying the state when given) and returns it; the
// existing window when it has one; none when the window cannot be made.
VXWindowRecordTag* CreteWindowForSheet(SheetRecord* sheet, const SheetWindowState* state);
// Shows the sheet in its window, made for it when it has none; false when no window could be made.
bool ShowSheetInWindow(SheetRecord* sheet);
// Opens the file in a window, or takes the sheet already open in one. Failures are reported here;
// the result is none then and nothing is left loaded.
SheetRecord* OpenSchematicSheet(const FileSpec* file, uint32_t options);
// Opens a sheet file chosen in the library browser: shown, its type detected, in its project
// context (`OpenSchematicSheet` with kOpenShowWindow, kOpenSetContext and kOpenDetectType).
SheetRecord* OpenLibrarySheetFile(const FileSpec* file);
// Opens the node's sheet (shown, its type detected, checked when asked) in the node's context;
// none for no node, a circular one, or a sheet file that is not found or does not open.
SheetRecord* OpenSheetContext(ProjectRecord* project, SheetNode* node, bool check);
// Opens the parent's sheet in its context and reveals the node's sheet symbol; false when that
// cannot be done.
bool RevealSubSheetsParentSymbol(ProjectRecord* project, SheetNode* node);

}  // namespace plexa
