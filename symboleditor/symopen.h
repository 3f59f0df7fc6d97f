// The symbol editor's life with its window: making an editor (its window made before it joins the
// open editors and loads its first symbol), opening the editors of library items and of sheets'
// file symbols, closing and destroying them (the window destroyed after the item and before the
// editor leaves the open editors), and the window's handler that takes its close. It sits above
// the window layer (symboleditor/symwindow.h) and the editor's content (symboleditor/symeditor.h),
// calling both.
//
// Whether editors open with windows is a process-wide setting, off until the editor's start-up
// turns it on: the record tests, the fuzzers and the benchmarks drive editors without windows.
// An editor made without a window lives on without one; what needs the window then does nothing.
#pragma once

#include <cstdint>

#include "foundation/types.h"

namespace plexa {

struct LibEditorItemRef;
struct LibEditorRecord;
struct LibraryItem;
struct SheetRecord;
struct SymbolEditorRecord;
struct VXEventRecord;
struct VXWindowRecordTag;

// Symbol editors made from now on open with windows (on) or without (off, the start).
void SetSymbolEditorsOpenWithWindows(bool on);
bool SymbolEditorsOpenWithWindows();

// A new editor on the item (which it takes over only when it returns an editor) with the state
// flags given and kSymEditCreationFlags, with its window when editors open with windows; its first
// symbol is loaded. None when memory fails or the window cannot be made.
SymbolEditorRecord* CreateSymbolEditor(LibraryItem* item, uint16_t stateFlags);
// Opens the editor of a library editor's item, or brings the one open on it forward. None when
// the reference has no data, the data does not inflate (reported) or the editor cannot be made.
SymbolEditorRecord* OpenLibSymbolEditor(LibEditorRecord* libEditor, LibEditorItemRef* ref);
// Opens the editor of a sheet's file symbol: by name (ignoring case) when one is given, by list
// index when it is 0 or more, else a new file symbol, named as the user confirms (see
// ProposeFileSymbolName). *editor (when asked) is the editor, none on failure. See
// kFileSymbolEditorWasOpen for the statuses.
OSStatus OpenSheetFileSymbolEditor(SheetRecord* sheet, const char* name, int32_t index, bool show,
                                   SymbolEditorRecord** editor);
// Opens (or brings forward) the editor of the sheet's file symbol of that name; false when none
// could be opened.
bool OpenFileSymbolEditorNamed(SheetRecord* sheet, const char* name);

// Closing; each true when the editor was closed. Closing a library item's editor that is to be
// flushed and validated asks, for an invalid symbol, whether to go on editing (false) or to close
// anyway, keeping the edits. A list tab that refuses its edits keeps every editor open (false); so
// does a file symbol that cannot be stored while its entry is there.
bool CloseLibrarySymbolEditor(SymbolEditorRecord* editor, bool flush, bool validate);
bool CloseSheetSymbolEditor(SymbolEditorRecord* editor, bool discard);
// Closing the window of a library item's editor: a changed item asks whether to save it first
// (askSaveItem); false when the window stays open.
bool CloseLibrarySymbolEditorWindow(SymbolEditorRecord* editor);
// Destroys the editor, its item and its window, without a question.
void DestroySymbolEditor(SymbolEditorRecord* editor);

// The event handler of an editor's window and drawing: a close closes the editor (a library
// item's asking to save, a file symbol's storing into its sheet; either stays open when that
// fails or is cancelled); every other event is the window layer's (SymbolEditEventHandler).
int32_t SymbolEditorWindowEvents(VXWindowRecordTag* window, VXEventRecord* event);

}  // namespace plexa
