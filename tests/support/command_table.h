// The command table walk: a program run under a script (scripted_run.h) that chooses every
// enabled item of a window's menus, and presses every key the menus show, each from a small
// fixture state, and tells what a person saw change (the script step log-seen: the windows, the
// modified marks, the pixels, the clipboard, the menus, the focus, the drawing, file panels, the
// files of the run's folder, a web address opened). A table of cases names for each command what it is
// to change, and how the fixture's state comes back after it; every enabled item needs a case,
// and a command that does nothing, or a key that never arrives, fails unless the case names the
// known gap, which then must still hold (a case whose gap was mended fails until the gap goes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plexa::test {

class ScriptedRun;
struct ScriptedRunResult;

// What a person sees change, one bit a field of the log-seen line.
enum Seen : uint32_t {
    kSeenNothing = 0,
    kSeenWindows = 1 << 0,    // a window or dialog opened, closed, came to the front or was renamed
    kSeenModified = 1 << 1,   // a document's modified mark
    kSeenPixels = 1 << 2,     // what the windows show
    kSeenClipboard = 1 << 3,
    kSeenFocus = 1 << 4,
    kSeenDrawn = 1 << 5,      // a window was drawn again
    kSeenPanel = 1 << 6,      // a file panel was shown (the script cancels it)
    kSeenFiles = 1 << 7,      // a file of the run's folder was written
    kSeenUrl = 1 << 8,        // a web address was handed to the browser
    kSeenMenus = 1 << 9,      // what the menus show (a check mark, an item's text)
    kSeenBeep = 1 << 10,      // not a change: the command only beeped
};

struct CommandCase {
    const char* command;  // the item's path in the menus: "Edit > Undo..."
    const char* key;      // the key the menu shows for it ("Ctrl+Z"), "" for none
    // What choosing it changes (one bit); kSeenNothing for an item that its rule keeps enabled
    // where it changes nothing (the front window's own item of the Window menu).
    uint32_t effect;
    // Script lines run after the choice and after the key, which bring the state back; "" for
    // none. "{reopen}" stands for the kind's closing and opening of its fixture, "{open}" for
    // its opening (after a command that closed it), each followed by the state's entry.
    std::string restore;
    const char* gap = nullptr;     // a known gap: choosing the command changes nothing yet
    const char* keyGap = nullptr;  // a known gap: the key does not reach the command yet
    // The other items of the same command's list that this case stands for: their paths start
    // with this ("Text > Font > ", "Window > ").
    const char* covers = nullptr;
};

// A state of the fixture with the commands walked in it. A command enabled in a state needs a
// case in one of the kind's states.
struct CommandState {
    std::string name;
    std::string enter;  // script lines that bring the freshly opened fixture to the state
    std::vector<CommandCase> cases;
    // The key window has no menu bar of its own (the search window, a modal dialog): its
    // commands are reached by their keys alone, the menus shown being those of the front window
    // that has a bar; an item without a key needs no case there, and a key counts whether its
    // item shows enabled or not (a person cannot open the menu to see).
    bool keysOnly = false;
    // The state is a modal dialog: after a key nothing is dismissed, the case's restoring lines
    // answer what it opened.
    bool modal = false;
};

struct CommandKind {
    std::string name;      // the window kind, for the messages
    std::string prologue;  // starts the walk: opens the fixture and waits until it is drawn
    std::string close;     // closes the fixture's window, its changes dropped
    std::string open;      // opens the fixture again and waits until it is drawn
    std::string folder;    // the folder whose files log-seen watches
    std::string pdf;       // where the print panel prints to (in the folder)
    std::vector<CommandState> states;
    // The item that ends the run, chosen last (after the fixture's closing), or pressed as its
    // key when one is given; "" for none: the run ends with `epilogue`.
    std::string ending;
    std::string endingKey;
    std::string epilogue;  // after the walk, or after the ending item: the answers to its questions
};

// The script that walks the kind's states and cases.
std::string CommandWalkScript(const CommandKind& kind);

// What the walk found: one line a fault (a command enabled without a case, a case whose command
// is disabled or shows another key, a command or key that changed nothing or not what its case
// says, a known gap that is mended), and the report of the commands covered and the known gaps.
struct CommandWalk {
    std::vector<std::string> faults;
    std::string report;
};
CommandWalk CheckCommandWalk(const CommandKind& kind, const ScriptedRunResult& result);

// Runs the program under the walk's script with the arguments and fails the test with the
// faults it found; the script and the report go to test-output/command-table-KIND.*.
void WalkCommands(ScriptedRun& run, const CommandKind& kind, const std::vector<std::string>& arguments);

}  // namespace plexa::test
