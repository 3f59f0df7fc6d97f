// The library editor's new-item and find dialogs, run modally with scripted answers: the kind and
// option chosen give the new item's kind and flags, the option popup follows the kind (hidden for
// a component), the last choices come back in the next run, OK waits for a name, and Cancel
// changes nothing.
#include "symboleditor/libeditordialogs.h"

#include <string>

#include "model/libitem.h"
#include "sheeteditor/tests/dialogs_testing.h"
#include "symboleditor/tests/symdialogs_testing.h"
#include "toolkit/tests/toolkit_fixture.h"
#include "toolkit/vx_control_items.h"

namespace plexa::test {
namespace {

using LibEditorDialogs = AppDialogsTest;

// Lets the scripts below hand over an item number and text in one short call; the char const
// pointer lets a literal or a c_str() be passed.
void Type(VXWindowRecordTag* window, int16_t item, const char* text) { TypeIntoItem(window, item, text); }

// What the dialog showed when it came up.
struct Shown {
    // Neither -1 is a list index, so a check such as kind equal to 0 fails if the script never
    // filled the record.
    int32_t kind = -1, option = -1;
    // okEnabled starts as true because the checks on it expect false; a script that did not run
    // cannot pass them.
    bool optionVisible = false, okEnabled = true;
    std::string label, options;
};

// Reads the controls at the moment of the call, so where a script calls it decides which state is
// recorded.
Shown ShownBy(VXWindowRecordTag* dialog) {
    Shown shown;
    shown.kind = VXGetSelectedListItem(dialog, kNewItemKind, -1);
    shown.option = VXGetSelectedListItem(dialog, kNewItemOption, -1);
    // The option counts as visible only when both the popup and its label are shown.
    shown.optionVisible = VXGetItemVisible(dialog, kNewItemOption) && VXGetItemVisible(dialog, kNewItemOptionLabel);
    shown.okEnabled = VXGetItemEnabled(dialog, 1) != 0;
    char text[256];
    VXGetItemText(dialog, kNewItemOptionLabel, text);
    shown.label = text;
    // Joins the entries in popup order with a bar before each but the first, as in
    // "Power/Ground|Local", so one string comparison covers text, order and count.
    for (int32_t i = 0; i < VXCountListItems(dialog, kNewItemOption); ++i) {
        char option[128];
        VXGetListItem(dialog, kNewItemOption, i, option);
        shown.options += std::string(i ? "|" : "") + option;
    }
    return shown;
}

// Runs the dialog once per row of the table. Each script is set up by InDialog before
// AskCreateItemDialog runs the dialog, and its snapshot is compared after the call returns.
TEST_F(LibEditorDialogs, TheKindAndItsOptionGiveTheNewItemsKindAndFlags) {
    struct Case {
        int32_t kind, option;
        uint8_t wantKind;
        uint32_t wantFlags;
        const char* label;    // of the option popup, empty when hidden
        const char* options;
    };
    const Case cases[] = {
        {0, -1, kLibItemComponent, 0, "", ""},
        {1, 0, kLibItemWireSymbol, 0, "Scope:", "Power/Ground|Local"},
        {1, 1, kLibItemWireSymbol, 0x100, "Scope:", "Power/Ground|Local"},
        {2, 0, kLibItemPort, 0x00, "Type:", "Unspecified|Input|Output|Bidirectional"},
        {2, 1, kLibItemPort, 0x10, "Type:", "Unspecified|Input|Output|Bidirectional"},
        {2, 2, kLibItemPort, 0x20, "Type:", "Unspecified|Input|Output|Bidirectional"},
        {2, 3, kLibItemPort, 0x30, "Type:", "Unspecified|Input|Output|Bidirectional"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.option));
        // The lambda captures nothing, so it can reach only static locals. They outlive each pass,
        // so gCase is set again for every row.
        static const Case* gCase;
        static Shown gShown;
        gCase = &c;
        InDialog([](VXWindowRecordTag* dialog) {
            // The kind comes first because the option popup's entries depend on it. It is chosen
            // even for the same kind as before, since the dialog remembers the last run.
            ChooseItem(dialog, kNewItemKind, gCase->kind);
            // The component row has option -1: its popup is hidden, so there is nothing to choose.
            if (gCase->option >= 0) ChooseItem(dialog, kNewItemOption, gCase->option);
            Type(dialog, kNewItemName, "Item");
            gShown = ShownBy(dialog);
        }, 13);
        char name[64] = "";
        uint8_t kind = 0xFF;
        // No row expects 0xFFFF, so flags left unwritten by the dialog would fail the comparison.
        uint32_t flags = 0xFFFF;
        ASSERT_TRUE(AskCreateItemDialog(name, &kind, &flags));
        EXPECT_STREQ(name, "Item");
        EXPECT_EQ(kind, c.wantKind);
        EXPECT_EQ(flags, c.wantFlags);
        // An empty label in the table stands for a hidden popup; the label and entries are then
        // not compared.
        EXPECT_EQ(gShown.optionVisible, c.label[0] != 0);
        if (c.label[0]) {
            EXPECT_EQ(gShown.label, c.label);
            EXPECT_EQ(gShown.options, c.options);
        }
    }
}

// Three runs in a row share the dialog's memory: the first sets it, the second is cancelled, the
// third shows what survived. Their order matters.
TEST_F(LibEditorDialogs, TheNewItemDialogRemembersTheKindAndEachKindsOptionAndWaitsForAName) {
    // The first run: a component, OK disabled until a name is typed, the name cut to 63 bytes.
    static Shown first, emptyName, local, portAgain, wireAgain;
    InDialog([](VXWindowRecordTag* dialog) {
        // Taken before any choice. The checks expect kind 0 here, so a kind still remembered from
        // an earlier test would make them fail.
        first = ShownBy(dialog);
        Type(dialog, kNewItemName, "x");
        // Typing and then emptying the name shows that OK is disabled again, not merely disabled
        // at the start.
        Type(dialog, kNewItemName, "");
        emptyName = ShownBy(dialog);
        // Port gets option 2 and wire symbol option 1. With one index shared by both kinds,
        // returning to port would show 1 instead of 2.
        ChooseItem(dialog, kNewItemKind, 2);
        ChooseItem(dialog, kNewItemOption, 2);  // Output
        ChooseItem(dialog, kNewItemKind, 1);
        ChooseItem(dialog, kNewItemOption, 1);  // Local
        local = ShownBy(dialog);
        ChooseItem(dialog, kNewItemKind, 2);  // the port's Output comes back
        portAgain = ShownBy(dialog);
        Type(dialog, kNewItemName, std::string(70, 'N').c_str());
        WriteScreenshot(dialog, "libeditor-new-item.png");
    }, 13);
    // The 64 bytes hold 63 characters and the terminator, so the 70 typed letters come back as 63.
    char name[64] = "";
    uint8_t kind = 0;
    uint32_t flags = 0;
    ASSERT_TRUE(AskCreateItemDialog(name, &kind, &flags));
    EXPECT_EQ(first.kind, 0);
    EXPECT_FALSE(first.optionVisible);
    EXPECT_FALSE(first.okEnabled);
    EXPECT_FALSE(emptyName.okEnabled);
    EXPECT_EQ(local.option, 1);
    EXPECT_EQ(portAgain.kind, 2);
    EXPECT_EQ(portAgain.option, 2);
    EXPECT_EQ(std::string(name), std::string(63, 'N'));
    EXPECT_EQ(kind, kLibItemPort);
    EXPECT_EQ(flags, 0x20u);

    // The next run starts with the port's Output; the wire symbol's Local is still its option.
    // Cancelled, it gives nothing and forgets nothing.
    InDialog([](VXWindowRecordTag* dialog) {
        portAgain = ShownBy(dialog);
        ChooseItem(dialog, kNewItemKind, 1);
        wireAgain = ShownBy(dialog);
        // Leaves the dialog on component before cancelling; the third run must still open on port,
        // which shows that a cancelled choice is not kept.
        ChooseItem(dialog, kNewItemKind, 0);
        Type(dialog, kNewItemName, "Gate");
    }, 27);
    EXPECT_FALSE(AskCreateItemDialog(name, &kind, &flags));
    // Checked before the next script is run, because that one overwrites portAgain.
    EXPECT_EQ(portAgain.kind, 2);
    EXPECT_EQ(portAgain.option, 2);
    EXPECT_EQ(wireAgain.option, 1);
    InDialog([](VXWindowRecordTag* dialog) {
        portAgain = ShownBy(dialog);
        // Only the name is typed, so the port kind and the 0x20 flags have to come from the
        // remembered choices.
        Type(dialog, kNewItemName, "Out");
    }, 13);
    ASSERT_TRUE(AskCreateItemDialog(name, &kind, &flags));
    EXPECT_EQ(portAgain.kind, 2);
    EXPECT_EQ(portAgain.option, 2);
    EXPECT_STREQ(name, "Out");
    EXPECT_EQ(flags, 0x20u);
}

// The text and the partial option go in as the starting state and come out as the result, so the
// same two variables serve both runs.
TEST_F(LibEditorDialogs, TheFindDialogStartsWithTheLastTextAndGivesTheTextAndThePartialOption) {
    static std::string shownText;
    // okEmpty and okText start opposite to what is expected, so they pass only if the script has
    // set them.
    static bool shownPartial = false, okEmpty = true, okText = false;
    InDialog([](VXWindowRecordTag* dialog) {
        char text[256];
        VXGetItemText(dialog, kLibFindText, text);
        shownText = text;
        shownPartial = VXGetItemChecked(dialog, kLibFindPartial) != 0;
        Type(dialog, kLibFindText, "");
        okEmpty = VXGetItemEnabled(dialog, 1) != 0;
        Type(dialog, kLibFindText, "gate");
        okText = VXGetItemEnabled(dialog, 1) != 0;
        // The click toggles the box: partial goes in as true and comes back as false.
        ClickItem(dialog, kLibFindPartial);
        WriteScreenshot(dialog, "libeditor-find.png");
    }, 13);
    char text[64] = "res";
    bool partial = true;
    ASSERT_TRUE(AskLibEditorFindDialog(text, &partial));
    EXPECT_EQ(shownText, "res");
    EXPECT_TRUE(shownPartial);
    EXPECT_FALSE(okEmpty);
    EXPECT_TRUE(okText);
    EXPECT_STREQ(text, "gate");
    EXPECT_FALSE(partial);

    // Cancelled: the text and the option stay.
    InDialog([](VXWindowRecordTag* dialog) {
        Type(dialog, kLibFindText, "other");
        // Toggles the box to true inside the dialog; after the cancel the caller's value must
        // still be false.
        ClickItem(dialog, kLibFindPartial);
    }, 27);
    EXPECT_FALSE(AskLibEditorFindDialog(text, &partial));
    EXPECT_STREQ(text, "gate");
    EXPECT_FALSE(partial);
}

}  // namespace
}  // namespace plexa::test
