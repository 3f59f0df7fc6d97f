/*
 * Turns a table of commands into a script, and judges the log that a run of the script leaves.
 * CommandWalkScript puts a "log state" or "log case" marker with its indices before what it plays,
 * and CheckCommandWalk files the lines that follow under those indices, so the markers and the
 * rules for leaving a choice out must stay the same in both. WalkCommands joins the two around the
 * actual run and turns the faults into a test failure.
 */
#include "tests/support/command_table.h"

#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/scripted_run.h"
#include "tests/support/testing.h"

namespace plexa::test {

namespace {


// The search goes on behind the inserted text, so a replacement that contains the mark is not
// expanded again. The mark must not be empty.
std::string Replace(std::string text, const std::string& mark, const std::string& with) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size()))
        text.replace(at, mark.size(), with);
    return text;
}

// The case's restoring lines, with the kind's reopening or opening followed by the state's entry.
std::string Restore(const CommandKind& kind, const CommandState& state, const CommandCase& c) {
    // The two marks cannot be confused: "{open}" with its brace does not occur inside "{reopen}".
    return Replace(Replace(c.restore, "{reopen}", kind.close + kind.open + state.enter), "{open}",
                   kind.open + state.enter);
}

// A menu item as a log-commands line gave it in one state.
struct Shown {
    bool enabled = false;
    std::string key;
};

// One choice of a case (its menu item or its key) as the log tells it.
struct Choice {
    std::vector<std::map<std::string, std::string>> seen;  // before and after
    bool skipped = false;  // the item was missing or disabled
    bool url = false;      // a web address was opened between the two
};

// Splits a log-seen line at its tabs and each part at its first equals sign, so a value may hold
// more of them. A part without one, such as the leading "seen", is dropped: "seen, windows=A*,
// beeps=0" with tabs between gives windows "A*" and beeps "0".
std::map<std::string, std::string> Fields(const std::string& line) {
    std::map<std::string, std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) {
        const size_t equals = field.find('=');
        if (equals != std::string::npos) fields[field.substr(0, equals)] = field.substr(equals + 1);
    }
    return fields;
}

// Takes out the stars that tell a modified window, so that the window lists can be compared
// without them.
std::string Unmarked(std::string windows) {
    std::string plain;
    for (char c : windows)
        if (c != '*') plain += c;
    return plain;
}

// Compares the log-seen lines before and after a choice, field by field. Without exactly two of
// them there is nothing to compare. A field missing from both lines reads as empty twice and
// counts as unchanged.
uint32_t Changes(const Choice& choice) {
    if (choice.seen.size() != 2) return kSeenNothing;
    auto before = choice.seen[0], after = choice.seen[1];
    uint32_t changes = choice.url ? kSeenUrl : kSeenNothing;
    // The modified mark counts only when the windows are otherwise the same: "A" to "A*" is
    // modified, "A*" to "B" is windows alone.
    if (Unmarked(before["windows"]) != Unmarked(after["windows"])) changes |= kSeenWindows;
    else if (before["windows"] != after["windows"]) changes |= kSeenModified;
    const std::pair<const char*, uint32_t> fields[] = {
        {"pixels", kSeenPixels}, {"clipboard", kSeenClipboard}, {"menus", kSeenMenus}, {"focus", kSeenFocus},
        {"drawn", kSeenDrawn},   {"panels", kSeenPanel},        {"files", kSeenFiles},  {"beeps", kSeenBeep}};
    for (const auto& [name, bit] : fields)
        if (before[name] != after[name]) changes |= bit;
    return changes;
}

// Joins the names of the set bits in the order of the table: kSeenBeep with kSeenPixels gives
// "pixels+beep".
std::string Describe(uint32_t seen) {
    const std::pair<uint32_t, const char*> names[] = {
        {kSeenWindows, "windows"}, {kSeenModified, "modified"}, {kSeenPixels, "pixels"}, {kSeenClipboard, "clipboard"},
        {kSeenMenus, "menus"},     {kSeenFocus, "focus"},       {kSeenDrawn, "drawn"},   {kSeenPanel, "panel"},
        {kSeenFiles, "files"},     {kSeenUrl, "url"},           {kSeenBeep, "beep"}};
    std::string text;
    for (const auto& [bit, name] : names)
        if (seen & bit) text += (text.empty() ? "" : "+") + std::string(name);
    return text.empty() ? "nothing" : text;
}

bool Covers(const CommandCase& c, const std::string& path) {
    return path == c.command || (c.covers && path.rfind(c.covers, 0) == 0);
}

}  // namespace

// The pieces are joined as they are, so each script text of the kind (prologue, close, open,
// enter, restore) has to end with its own newline.
std::string CommandWalkScript(const CommandKind& kind) {
    std::string script = kind.prologue;
    // From here on every file panel and page-layout panel is cancelled, and a print job goes to
    // the PDF file.
    script += "panel-cancel\npage-setup-cancel\n";
    if (!kind.pdf.empty()) script += "print-panel " + kind.pdf + "\n";
    for (size_t s = 0; s < kind.states.size(); ++s) {
        const CommandState& state = kind.states[s];
        // The first state uses the fixture that the prologue opened; the later ones start from a
        // fresh one, free of what the state before left behind.
        if (s > 0) script += kind.close + kind.open;
        script += state.enter + "log state " + std::to_string(s) + "\nlog-commands\n";
        for (size_t i = 0; i < state.cases.size(); ++i) {
            const CommandCase& c = state.cases[i];
            for (const bool key : {false, true}) {
                // The key is left out when the case has none, the menu when the state is reached
                // by keys only. CheckCommandWalk skips by the same rule; a choice left out here
                // alone would be reported as not played to its end.
                if (key ? !*c.key : state.keysOnly) continue;
                script += "log case " + std::to_string(s) + " " + std::to_string(i) + (key ? " key" : " menu") + "\n";
                script += "log-seen " + kind.folder + "\n";
                script += key ? "key " + std::string(c.key) + "\n" : "try-menu " + std::string(c.command) + "\n";
                script += "log-seen " + kind.folder + "\n";
                // Dismissing and restoring come after the second log-seen, so what they change is
                // not counted as the command's doing.
                script += (state.modal ? "" : "dismiss\ndismiss\n") + Restore(kind, state, c);
            }
        }
    }
    if (!kind.ending.empty())
        script += kind.close + "log ending\n" + (kind.endingKey.empty() ? "menu " + kind.ending : "key " + kind.endingKey) + "\n";
    return script + kind.epilogue;
}

// Works in two passes: the log lines are first sorted by state and case, then every case is judged
// against what was filed for it, and every enabled item against the cases.
CommandWalk CheckCommandWalk(const CommandKind& kind, const ScriptedRunResult& result) {
    CommandWalk walk;
    auto fault = [&](const std::string& text) { walk.faults.push_back(kind.name + ": " + text); };
    std::vector<std::map<std::string, Shown>> shown(kind.states.size());
    std::map<std::pair<size_t, size_t>, Choice> menu, keys;
    // Points into one of the two maps, whose entries stay in place while others are added. Null
    // between choices, so that stray lines are filed nowhere.
    Choice* current = nullptr;
    size_t state = 0;
    for (const std::string& line : result.log) {
        if (line.rfind("state ", 0) == 0) {
            state = std::stoul(line.substr(6));
            current = nullptr;
        } else if (line.rfind("command ", 0) == 0 && state < shown.size()) {
            // The parts are split at tabs because a path has blanks of its own, as in "Edit >
            // Undo...". A path listed twice in a state keeps its last line.
            std::istringstream in(line.substr(8));
            std::string path, enabled, key;
            std::getline(in, path, '\t');
            std::getline(in, enabled, '\t');
            std::getline(in, key, '\t');
            shown[state][path] = {enabled == "enabled", key};
        } else if (line.rfind("case ", 0) == 0) {
            std::istringstream in(line.substr(5));
            size_t s = 0, i = 0;
            std::string how;
            in >> s >> i >> how;
            current = &(how == "key" ? keys : menu)[{s, i}];
        } else if (line.rfind("seen\t", 0) == 0 && current) {
            current->seen.push_back(Fields(line));
        } else if (line.rfind("menu skipped ", 0) == 0 && current) {
            current->skipped = true;
        } else if (line.rfind("open-url ", 0) == 0 && current && current->seen.size() == 1) {
            // Only an address opened after the first log-seen and before the second belongs to the
            // choice; one opened while restoring is ignored.
            current->url = true;
        } else if (line == "ending") {
            current = nullptr;
        }
    }

    std::ostringstream report;
    report << kind.name << "\n";
    for (size_t s = 0; s < kind.states.size(); ++s) {
        const CommandState& st = kind.states[s];
        report << "  " << st.name << ":\n";
        const std::string where = st.name + ": ";
        for (size_t i = 0; i < st.cases.size(); ++i) {
            const CommandCase& c = st.cases[i];
            // Where the menus are out of reach only the key counts, whatever its item shows.
            const auto item = shown[s].find(c.command);
            // A missing or disabled item is one fault, and neither its menu choice nor its key is
            // judged further.
            if (item == shown[s].end() || (!item->second.enabled && !st.keysOnly)) {
                fault(where + "\"" + c.command + "\" is " + (item == shown[s].end() ? "not in the menus" : "disabled"));
                continue;
            }
            if (item->second.key != c.key)
                fault(where + "\"" + c.command + "\" shows the key \"" + item->second.key + "\", the case says \"" +
                      c.key + "\"");
            for (const bool key : {false, true}) {
                if (key ? !*c.key : st.keysOnly) continue;
                const Choice& choice = (key ? keys : menu)[{s, i}];
                const std::string what = key ? std::string(c.key) + " (" + c.command + ")" : std::string(c.command);
                // A case the log never reached has an empty entry here, made by the lookup above,
                // and ends in this fault too.
                if (choice.seen.size() != 2 || choice.skipped) {
                    fault(where + what + " was not played to its end");
                    continue;
                }
                // One expected bit is enough, and further changes are no fault: with the effect
                // kSeenPixels (4) and the changes windows and pixels (5), 5 & 4 is 4, so the
                // command acted.
                const uint32_t changes = Changes(choice);
                // Choosing from a menu moves the focus on its own; a window drawn again as it was
                // and a beep are no change.
                const bool acted = c.effect == kSeenNothing
                                       ? (changes & ~(kSeenBeep | kSeenFocus | kSeenDrawn)) != 0
                                       : (changes & c.effect) != 0;
                // A gap of the command excuses its key as well, while a keyGap excuses the key
                // alone and goes first there.
                const char* gap = key && c.keyGap ? c.keyGap : c.gap;
                report << "    " << what << ": " << Describe(changes);
                if (gap) {
                    report << " (known gap: " << gap << ")";
                    if (acted && c.effect != kSeenNothing)
                        fault(where + what + " acts now (" + Describe(changes) + "): its known gap \"" + gap +
                              "\" is mended");
                } else if (c.effect == kSeenNothing ? acted : !acted) {
                    fault(where + what + " changed " + Describe(changes) + ", the case says " + Describe(c.effect));
                }
                report << "\n";
            }
        }
        for (const auto& [path, item] : shown[s]) {
            // The other direction: each enabled item must be accounted for. The ending item is
            // exempt, and so is an item without a key where only keys reach the commands.
            bool covered = !item.enabled || path == kind.ending || (st.keysOnly && item.key.empty());
            // A case in any state of the kind will do, so an item enabled in several states needs
            // to be walked in just one.
            for (const CommandState& other : kind.states)
                for (const CommandCase& c : other.cases) covered = covered || Covers(c, path);
            if (!covered) fault(where + "\"" + path + "\" is enabled and has no case");
        }
    }
    walk.report = report.str();
    return walk;
}

void WalkCommands(ScriptedRun& run, const CommandKind& kind, const std::vector<std::string>& arguments) {
    const std::string script = CommandWalkScript(kind);
    // Written before the run, so that the script is there to look at when the run fails.
    WriteFile(OutputPath("command-table-" + kind.name + ".script"), script);
    const ScriptedRunResult result = run.Run(script, arguments);
    std::string log;
    for (const std::string& line : result.log) log += line + "\n";
    // Leaves the function on a failed run, so a log cut short is not judged case by case.
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors << log;
    const CommandWalk walk = CheckCommandWalk(kind, result);
    WriteFile(OutputPath("command-table-" + kind.name + ".txt"), walk.report);
    std::string faults;
    for (const std::string& fault : walk.faults) faults += fault + "\n";
    // Comparing the joined text with an empty one makes the failure message list all the faults at
    // once.
    EXPECT_EQ(faults, "") << walk.report;
}

}  // namespace plexa::test
