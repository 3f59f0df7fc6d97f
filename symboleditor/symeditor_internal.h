// What the editor's record (symeditor.cpp) and its life with the window (symopen.cpp) share: the
// halves of making and destroying an editor that come before and after its window.
#pragma once

#include <cstdint>

#include "foundation/types.h"

namespace plexa {

struct FileSymbolEntry;
struct LibraryItem;
struct SheetRecord;
struct SymbolEditorRecord;

// A new editor record on the item with the state flags given and kSymEditCreationFlags, its pin
// sets marked; not yet open and without its first symbol. None when memory fails.
SymbolEditorRecord* MakeSymbolEditorRecord(LibraryItem* item, uint16_t stateFlags);
// Frees a record that MakeSymbolEditorRecord made and that never joined the open editors (the item
// stays the caller's).
void DisposeSymbolEditorRecord(SymbolEditorRecord* editor);
// The made record joins the open editors and loads its first symbol (a new one, with a first pin
// for the single-symbol kinds, when the item has none). Loading measures texts with the window,
// so a window comes before this.
void JoinOpenSymbolEditors(SymbolEditorRecord* editor);

// The first half of destroying an editor: typing, selection, undo and alternate pins ended, the
// file symbol or library reference let go and the item destroyed. The window goes after this.
void ReleaseSymbolEditorItem(SymbolEditorRecord* editor);
// The second half, after the window: the editor leaves the open editors (another one with a
// visible window becomes current in its place) and its record is freed.
void LeaveOpenSymbolEditors(SymbolEditorRecord* editor);

// Reports a failure through the hooks (nothing without them).
void ReportSymbolEditorStatus(OSStatus status, const char* message);
// The sheet's file symbol with a name equal to the name, ignoring case (an open editor's item
// counting with its names as they are now), or none.
FileSymbolEntry* FindFileSymbolByName(SheetRecord* sheet, const char* name);

}  // namespace plexa
