// The symbol and library editors' process-wide values that change while the program runs, in one
// record so that all of them can be put back at once (symboleditorreset.h; a test program does so
// after every test): the row layout of the library windows, the last find, the library editors'
// clipboard, the catalogue's print record, the kind and options last chosen for a new item and
// whether symbol editors open with windows. The lists of open editors, which own their records,
// and the hook tables that the composition root installs live with their modules.
#pragma once

#include <cstdint>

namespace plexa {

struct LibEditorRecord;
struct VXPrintRec;

struct SymbolEditorState {
    // Row layout of the library windows, set when a window is made.
    int16_t libVwWidth = 0;
    int16_t libVwBaseLineOffset = 0;
    int16_t strikeOutOffset = 0;
    // The last find.
    char findItemString[64] = "";
    bool findPartials = true;
    // The new-item dialog's last kind, and the option last chosen for each kind.
    uint8_t lastCreatedKind = 0;
    uint8_t lastCreatedOption[3] = {};
    LibEditorRecord* libEditorClip = nullptr;  // owned
    VXPrintRec* libPrintRec = nullptr;         // owned
    // Whether symbol editors open with windows (symboleditor/symopen.h): the editor's start-up
    // turns it on; the record tests, fuzzers and benchmarks drive editors without windows.
    bool opensWindows = false;
};

extern SymbolEditorState gSymbolEditorState;

}  // namespace plexa
