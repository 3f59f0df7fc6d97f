// The command table: for each command of commands.h its enabling rule and its action in one entry,
// so that what a menu shows and what the command does are decided side by side. Each menu's file
// (commands_*.cpp) holds its part of the table; commandtable.cpp gathers the parts.
#pragma once

#include <cstdint>
#include <span>

#include "app/commands.h"

namespace plexa {

struct FrontDocument;
struct VXPrepCommandRecord;

// What an action is given: the command, the chosen item (from 1, for items of a list that share
// one command), the front document and how the command came.
struct CommandCall {
    uint16_t id;
    uint16_t item;
    const FrontDocument& front;
    bool fromKey, shift, option;
};

// The enabling rule: sets the record's enabled (and checked, and title) for the front document;
// none leaves the record as it came. The action: 1 when the command was handled, 0 to pass it on
// to the toolkit; none passes every call on.
using CommandRule = void (*)(VXPrepCommandRecord* record, const FrontDocument& front);
using CommandAction = int32_t (*)(const CommandCall& call);

// One command, or a run of commands from `first` to `last` that share their rule and action.
struct CommandEntry {
    uint16_t first, last;
    CommandRule rule;
    CommandAction action;
};

// Each menu's part of the table (commands_*.cpp).
std::span<const CommandEntry> FileCommands();
std::span<const CommandEntry> EditCommands();
std::span<const CommandEntry> ToolsCommands();
std::span<const CommandEntry> TextCommands();
std::span<const CommandEntry> ViewCommands();
std::span<const CommandEntry> GridCommands();

// The entry of a command: the first of the table whose run holds it (a menu's single commands
// come before the run that gives the rest of its range a common rule); none for a command that
// nothing in the editor prepares or runs.
const CommandEntry* FindCommand(uint16_t id);

}  // namespace plexa
