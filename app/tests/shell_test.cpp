// The application shell driven as a person drives it: real sheet, symbol-editor, project and log
// windows made by the functions that make them, the menus prepared through the toolkit's
// preparation chain, commands sent through its dispatch, and dialogs answered with keys.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/editor_root.h"
#include "app/prefs.h"
#include "app/recentmenus.h"
#include "app/root.h"
#include "app/shell.h"
#include "sheeteditor/colorpopups.h"
#include "files/project.h"
#include "files/sheetcontents.h"
#include "files/sheetfile.h"
#include "files/sheetload.h"
#include "foundation/dynfile.h"
#include "files/sheetstore.h"
#include "foundation/filespec.h"
#include "foundation/ll.h"
#include "files/tests/files_testing.h"
#include "graphics/textedit.h"
#include "graphics/textstyle.h"
#include "model/drawglobals.h"
#include "model/elements.h"
#include "model/libitem.h"
#include "model/selectionsummary.h"
#include "model/signals.h"
#include "model/wires.h"
#include "foundation/strings.h"
#include "platform/testseam_platform.h"
#include "platform/input_platform.h"
#include "foundation/ll.h"
#include "model/textframes.h"
#include "model/texts.h"
#include "platform/app_platform.h"
#include "platform/clipboard_platform.h"
#include "platform/panel_platform.h"
#include "sheeteditor/projectwindow.h"
#include "sheeteditor/savecommands.h"
#include "sheeteditor/tests/dialogs_testing.h"
#include "sheeteditor/tests/sheet_windows_testing.h"
#include "symboleditor/symeditor.h"
#include "symboleditor/symopen.h"
#include "symboleditor/symundo.h"
#include "symboleditor/symwindow.h"
#include "tests/support/unprivileged.h"
#include "toolkit/vx_app.h"
#include "toolkit/vx_commands.h"
#include "toolkit/vx_menus.h"

namespace plexa::test {
namespace {

// ---- What the menus show ----

void DumpMenu(VXMenuRecord* menu, std::string* out) {
    // Item numbers run from 1 to the count inclusive; number 0 is the menu's own title, which
    // MenuStates reads that way.
    const int32_t count = VXCountMenuItems(menu);
    for (int32_t i = 1; i <= count; ++i) {
        const uint16_t tag = VXGetMenuItemTag(menu, i);
        // An item whose tag is 0 stands for no command and leaves no trace in the text, so adding
        // or removing one does not change the expected tables.
        if (!tag) continue;
        *out += ' ';
        // The marks surround the number: a disabled item 301 becomes " -301", a checked 525
        // becomes " 525!". The tests search for exactly this form, a space or a minus sign
        // directly before the digits.
        if (!VXGetMenuItemEnabled(menu, true, i)) *out += '-';
        *out += std::to_string(tag);
        if (VXGetMenuItemChecked(menu, true, i)) *out += '!';
        // A submenu is written by the same function right after its parent's number, so nesting
        // can be of any depth. One without tagged items still shows its brackets, as in "502[ ]".
        if (VXMenuRecord* sub = VXGetMenuItemChildMenu(menu, true, i)) {
            *out += '[';
            DumpMenu(sub, out);
            *out += " ]";
        }
    }
}

// The whole bar after the toolkit prepared it, one line a menu: the menu's title (with "-" when
// the menu is disabled), then each item's command, with "-" before a disabled one, "!" after a
// checked one and a submenu's items in brackets. The application menu comes first.
// The Edit menu's first item as prepared now.
std::string UndoTitle() {
    // Titles and states are brought up to date by the preparation only. Without this call the
    // title would be the one from the last time the bar was prepared, for instance still "Undo"
    // after the undo has been done.
    PrepareMenuBar();
    uint16_t index = 0;
    // The item is looked up by its command, 301, and not by its place, so it is found whichever
    // bar is up. The lookup returns the menu and fills in the item's number; with no such item the
    // result is an empty string.
    VXMenuRecord* menu = VXFindMenuItemWithTag(301, &index);
    if (!menu) return {};
    char text[128];
    VXGetMenuItemText(menu, true, index, text);
    return text;
}

// The text follows whichever bar the shell has up: with a symbol editor active, a Grid line stands
// where the sheet's Tools line would be. Each test compares the whole text, so a command that
// changes state by mistake shows up even in a test about something else.
std::string MenuStates() {
    PrepareMenuBar();
    std::string out;
    // The application menu is fetched by a call of its own because the loop over the bar's menus
    // below does not meet it.
    VXMenuRecord* app = VXGetApplicationMenu();
    out += "App:";
    DumpMenu(app, &out);
    out += '\n';
    for (uint32_t m = 0; m < gCurrMenuBar->count; ++m) {
        VXMenuRecord* menu = gCurrMenuBar->menus[m];
        char title[128];
        VXGetMenuItemText(menu, true, 0, title);
        // The minus sign goes between the line break and the title. A search for "\nFile:"
        // therefore finds the menu only when it is enabled, which TheMenusOffFlagDisablesEveryItem
        // relies on.
        if (!menu->enabled) out += '-';
        out += title;
        out += ':';
        // The Window menu's items stand for windows: their titles tell more than their tags.
        if (menu->menuID == kWindowMenuTag) {
            // The count is asked again on each turn and the items are numbered from 1. Each is
            // written as its quoted text with the same "-" and "!" marks that DumpMenu uses, for
            // example "Untitled 1"! for the front sheet's window.
            for (int32_t i = 1; i <= VXCountMenuItems(menu); ++i) {
                char text[128];
                VXGetMenuItemText(menu, true, i, text);
                out += std::string(" ") + (VXGetMenuItemEnabled(menu, true, i) ? "" : "-") + "\"" + text + "\"" +
                       (VXGetMenuItemChecked(menu, true, i) ? "!" : "");
            }
        } else {
            DumpMenu(menu, &out);
        }
        out += '\n';
    }
    return out;
}

// The titles are read as they stand, without preparing the bar. Call MenuStates first, as the
// tests here do, or the list is that of an earlier moment.
std::vector<std::string> WindowMenuTexts() {
    std::vector<std::string> texts;
    VXMenuRecord* menu = nullptr;
    for (uint32_t m = 0; m < gCurrMenuBar->count; ++m)
        if (gCurrMenuBar->menus[m]->menuID == kWindowMenuTag) menu = gCurrMenuBar->menus[m];
    // The test for a null menu is part of the loop's condition: a bar without a Window menu gives
    // an empty list.
    for (int32_t i = 1; menu && i <= VXCountMenuItems(menu); ++i) {
        char text[128];
        VXGetMenuItemText(menu, true, i, text);
        texts.push_back(text);
    }
    return texts;
}

// ---- Answering the dialogs that come up ----

// Each dialog that comes up, in turn, gets the next key; the message of each (item 4 of the
// save question, item 1 of an alert) is kept. The answers wait for each dialog to be up.
struct Answers {
    // One key for each dialog expected, in the order in which the dialogs come up.
    std::vector<uint16_t> keys;
    // Its size is also the number of dialogs answered so far, and so the index of the next key to
    // send.
    std::vector<std::string> messages;
    // The ID of the window answered last. A dialog stays up for a while after its key is queued,
    // and without this the next poll would take it for a new one and spend the following key on
    // it.
    int32_t lastDialog = 0;
    int16_t messageItem = 4;
};
// Shared by the test and the timed action, which is posted with a null argument and so has to find
// its answers here. After the command returns, the test reads the messages from it.
Answers gAnswers;

// Polls for a dialog by posting itself again after a short delay until every key is used. It runs
// while the command under test is waiting in its dialog, which is why the answers must be set up
// beforehand.
void AnswerNext(void*) {
    VXWindowRecordTag* dialog = FrontDialog();
    // Three conditions must hold: a dialog is in front, it is not the one just answered, and a key
    // is left. A further dialog gets no key from here.
    if (dialog && dialog->windowID != gAnswers.lastDialog && gAnswers.messages.size() < gAnswers.keys.size()) {
        gAnswers.lastDialog = dialog->windowID;
        gAnswers.messages.push_back(DialogItemText(dialog, gAnswers.messageItem));
        // The message was added just above, so the size less one is this dialog's key. With the
        // keys 'd' and Escape, the first dialog makes the size 1 and gets keys[0], the second
        // makes it 2 and gets keys[1].
        QueueKey(gAnswers.keys[gAnswers.messages.size() - 1]);
    }
    // The polling ends by itself once there are as many messages as keys. If fewer dialogs come up
    // than keys were given it goes on, and OpenHandedIn ends it by emptying the answers.
    if (gAnswers.messages.size() < gAnswers.keys.size()) VXPostDeferredAction(AnswerNext, nullptr, 0.001);
}

// Call this before the command that brings up the dialog. It replaces the earlier answers
// altogether, so afterwards the messages are those of the latest call only.
void AnswerDialogs(std::vector<uint16_t> keys, int16_t messageItem = 4) {
    gAnswers = Answers{std::move(keys), {}, 0, messageItem};
    VXPostDeferredAction(AnswerNext, nullptr, 0.001);
}

constexpr uint16_t kEscape = 27;

// ---- The fixture ----

class Shell : public AppDialogsTest {
protected:
    // The base fixture comes first; then the editor's windows, hooks and command procedures are
    // put in place, so that a command sent through the toolkit reaches the shell's PrepCommand and
    // DoCommand. The rest brings state shared by the whole process (flags, clipboard kind, file
    // panels, recent files) to a known start.
    void SetUp() override {
        AppDialogsTest::SetUp();
        InitSheetWindows();
        InstallEditorHooks();
        VXSetPrepCommandProc(nullptr, PrepCommand);
        VXSetGlobalCommandProc(DoCommand);
        InitGlobals();
        InstallMenuBar(gStandardMenuBar);
        // With this flag up every item is disabled, so one left over from elsewhere would make
        // every table of states wrong.
        gGenFlags &= ~kGenMenusOff;
        // The clipboard's kind outlives a test, and some tests change it; each test starts from a
        // foreign clipboard.
        ResetScrap(kScrapForeign);
        TestResetFilePanels();
        // Files an earlier test opened or saved are not this test's recent files.
        InitRecentFiles();
        RebuildRecentFilesMenu();
    }
    // The order matters: text edits go first, then the sheets' pointers to them, then editors,
    // then sheets, and the shell's globals and preferences only when no document is left that
    // could use them.
    void TearDown() override {
        for (VXTERecord* te : edits_) VXTEDispose(te);
        // EditText put these text edits into the sheets, and the loop above has just disposed of
        // them. The pointers are cleared so that DestroySheet does not meet one that is already
        // gone.
        for (SheetRecord* sheet : SheetWindowSheets(true)) sheet->drawingTE = nullptr;
        while (CountSymbolEditors() > 0) DestroySymbolEditor(GetIndexedSymbolEditor(0));
        for (SheetRecord* sheet : SheetWindowSheets(true)) DestroySheet(sheet);
        for (SheetRecord* sheet : SheetWindowSheets(false)) DestroySheet(sheet);
        DisposeShellGlobals();
        DisposePreferences();
        SetPreferencesHooks({});
        TestResetFilePanels();
        // The counterpart of InstallEditorHooks in SetUp: it puts the core's hooks in place again
        // before the base fixture takes down its part.
        InstallCoreHooks();
        AppDialogsTest::TearDown();
    }
    // The start-up reads and the quit writes the preferences of a folder of the test's own.
    TempDir configHome_;
    // Must stay below configHome_: members are built in the order they are declared, and this one
    // needs the folder's path. Both exist before SetUp runs, so the variable is set by the time
    // the shell reads its preferences.
    test::EnvScope configEnv_{"XDG_CONFIG_HOME", configHome_.path()};

    // A function that returns a value cannot use ASSERT, so a failure is only recorded here and
    // the pointer returned all the same. Callers check it again before they use it.
    SheetRecord* NewSheet() {
        SheetRecord* sheet = NewSchematicDrawing();
        EXPECT_NE(sheet, nullptr);
        return sheet;
    }
    // A wire of a new signal of the sheet, selected.
    void SelectNewWire(SheetRecord* sheet) {
        // The ASSERTs leave this helper only, not the test that called it. The wire is given no
        // pins or corners; for the command states only its selected flag counts.
        SignalHandle signal = CreateSignal(sheet->signalList);
        ASSERT_NE(signal, nullptr);
        WireHandle wire = CreateWire((*signal)->wires);
        ASSERT_NE(wire, nullptr);
        (*wire)->flags |= kWireFlagSelected;
    }
    // The text tool typing "Label" into the sheet, with "abe" selected.
    VXTERecord* EditText(SheetRecord* sheet) {
        // The fixture owns the text edit through edits_ and the sheet merely points at it;
        // TearDown undoes both halves.
        const LRect rect = {10, 10, 40, 200};
        VXTERecord* te = VXTENewUsingStyle(&rect, &rect, kTEStyleCurrent);
        EXPECT_NE(te, nullptr);
        EXPECT_TRUE(VXTESetText("Label", 5, 0, te));
        // Positions lie between characters and the end is not included: from 1 to 4 in "Label" are
        // the letters a, b and e. A selection that is not empty is what lets commands 302 and 303
        // show as enabled in the test of a text being edited.
        VXTESetSelect(1, 4, te);
        edits_.push_back(te);
        sheet->selectedTool = 2007;
        sheet->drawingTE = te;
        return te;
    }
    // A document window of the kind, shown in front.
    static VXWindowRecordTag* KindWindow(int16_t kind, const char* title, void* refCon = nullptr) {
        // The kind given here is what the command states depend on, so a plain window can stand in
        // for a real one. It is shown and then selected, and so becomes the front window; of
        // several windows, the one made last is in front.
        const Rect content = {60, 60, 360, 560};
        VXWindowRecordTag* window = VXCreateWindow(kVXWindowDocument, 0, kVXFlagResizable | kVXFlagClosable, kind,
                                                   0, 0, &content, title, 0, refCon, nullptr);
        EXPECT_NE(window, nullptr);
        VXShowWindow(window);
        VXSelectWindow(window);
        return window;
    }
    // A symbol editor of a component in its window.
    SymbolEditorRecord* NewSymbolEditor() {
        // The window is a plain one of the right kind and has not been activated. A test that
        // needs the symbol editor's menu bar calls DoSymbolEditorActivate itself.
        SymbolEditorRecord* editor = CreateSymbolEditor(CreateLibraryItem(kLibItemComponent), 0);
        EXPECT_NE(editor, nullptr);
        if (editor) editor->window = KindWindow(kSymbolEditorKind, "Resistor");
        return editor;
    }
    // An empty sheet's file in the test's folder; its path.
    std::string SheetFile(const char* name) {
        // The sheet comes from CreateDrawing and gets no window. It is destroyed once written, so
        // the file alone remains and later counts of open sheets are not disturbed.
        const std::string path = dir.file(name);
        SheetRecord* sheet = CreateDrawing();
        EXPECT_NE(sheet, nullptr);
        FileSpec spec{};
        EXPECT_EQ(FileSpecFromPathName(nullptr, path.c_str(), &spec), 0);
        EXPECT_EQ(WriteSheetFile(sheet, &spec), 0);
        DestroySheet(sheet);
        return path;
    }
    TempDir dir;
    // The text edits made by EditText, owned by the fixture and disposed of in TearDown.
    std::vector<VXTERecord*> edits_;
};

// ---- Every command's state for each kind of front document ----

TEST_F(Shell, NoDocumentWindow) {
    // No document window.
    EXPECT_EQ(MenuStates(),
              "App: 101 102 105\n"
              "File: 212[ 201 214 215 ] 202 -211 -219[ -899 ] -203 -204 -205 -220[ -221 -222 -225 ] -206 -207\n"
              "Edit: -301 -302 -303 -304 -305 -311 -306 -312 -313 -314 -315 -1500[ -1598 -1599 ] -316 -317 -318 -319\n"
              "-Text: -501 -502[ ] -520[ -521 -522 -523 -524 -525 -526 -527 -528 -529 -530! ] -540[ -541 -542 -543 ] "
              "-504 -505 -506\n"
              "-View: -601 -602 -603 -604 -605 -606 -607 -608 -609 -610\n"
              "Tools: -401 -402 -403 -404 -405 -406 -407 -408 -409 410 -411 413 -414\n"
              "Window: -\"None\"\n");
}


TEST_F(Shell, ModalDialogInFront) {
    // The states are taken inside the dialog and compared after it has closed. InDialog only
    // arranges for the function to run once a dialog is up; AskSaveDialog further down is what
    // brings one up, and Escape then ends it.
    std::string states;
    InDialog(
        [&](VXWindowRecordTag* dialog) {
            states = MenuStates();
            EXPECT_FALSE(WriteScreenshot(dialog, "save-question.png").empty());
        },
        kEscape);
    bool save = true;
    EXPECT_FALSE(AskSaveDialog("A.SHX", kSheetKind, &save));
    // The Edit menu's title stays enabled though every one of its items is disabled, as with no
    // document at all. The other menus of the bar are disabled as a whole, and so are the
    // application menu's items.
    EXPECT_EQ(states, "App: -101 -102 -105\n"
              "-File: -212[ -201 -214 -215 ] -202 -211 -219[ -899 ] -203 -204 -205 -220[ -221 -222 -225 ] -206 -207\n"
              "Edit: -301 -302 -303 -304 -305 -311 -306 -312 -313 -314 -315 -1500[ -1598 -1599 ] -316 -317 -318 -319\n"
              "-Text: -501 -502[ ] -520[ -521 -522 -523 -524 -525 -526 -527 -528 -529 -530! ] -540[ -541 -542 -543 ] -504 -505 -506\n"
              "-View: -601 -602 -603 -604 -605 -606 -607 -608 -609 -610\n"
              "-Tools: -401 -402 -403 -404 -405 -406 -407 -408 -409 -410 -411 -413 -414\n"
              "-Window: -\"None\"\n");
}

TEST_F(Shell, SheetWithOnlyWiresSelected) {
    SheetRecord* sheet = NewSheet();
    ASSERT_NE(sheet, nullptr);
    SelectNewWire(sheet);
    // Signal wires alone can be cleared, not cut, copied or duplicated.
    EXPECT_EQ(MenuStates(), "App: 101 102 105\n"
              "File: 212[ 201 214 215 ] 202 -211 -219[ -899 ] 203 204 205 220[ 221 -222 225 ] 206 207\n"
              "Edit: -301 -302 -303 304 305 -311 306 -312 -313 -314 -315 1500[ 1598 -1599 ] -316 -317 318 -319\n"
              "Text: 501 502[ ] 520[ 521 522 523 524 525! 526 527 528 529 530 ] 540[ 541! 542 543 ] -504 -505 506\n"
              "View: 601! 602 603 604 605 606 607 608 609 610\n"
              "Tools: 401 402 -403 -404 -405 -406 -407 -408 409 410 -411 413 -414\n"
              "Window: \"Untitled 1\"!\n");
    // The selected wire is counted under signals, which is how the shell can tell that there is
    // something to clear but nothing to cut or copy.
    EXPECT_EQ(FrontSelection().signals, 1);
}

// Select All on a sheet: its contents and the frames no symbol owns, not the free texts; with
// Option only the texts (not hidden ones) and every frame.
TEST_F(Shell, SelectAllOnASheetWithAndWithoutOption) {
    SheetRecord* sheet = NewSheet();
    ASSERT_NE(sheet, nullptr);
    SelectNewWire(sheet);
    // SelectNewWire does not hand back its wire, so it is fetched again through the sheet's first
    // signal. Its flag is then cleared, so that what is found selected later was selected by the
    // command.
    WireHandle wire = static_cast<WireHandle>(LLFirst((*static_cast<SignalHandle>(LLFirst(sheet->signalList)))->wires));
    (*wire)->flags &= uint16_t(~kWireFlagSelected);
    ElementRecord* element = BuildCommonElement(kElementRect, {10, 10}, {40, 60}, 1, 0, 0, false, false, 0, false, 0, false);
    ASSERT_NE(element, nullptr);
    LLPush(sheet->elementList, element);
    TextRecord* text = CreateDrawingText(sheet, kTextKindFree, 0, Point{100, 20}, "Free");
    TextRecord* hidden = CreateDrawingText(sheet, kTextKindFree, kTextFlagHidden, Point{120, 20}, "Hidden");
    ASSERT_TRUE(text && hidden);
    TextFrameHandle free = CreateTextFrame("Note", -1, kEncodingUTF8);
    TextFrameHandle owned = CreateTextFrame("Part", -1, kEncodingUTF8);
    ASSERT_TRUE(free && owned);
    (*owned)->owner = 7;
    // An owner number is enough to make a frame count as a symbol's; the test adds no symbol with
    // the number 7 to the sheet.
    LLPush(sheet->textFrameList, free);
    LLPush(sheet->textFrameList, owned);
    // Names everything selected in a fixed order, so that one comparison shows both what was
    // selected and what was left out.
    const auto selected = [&] {
        std::string out;
        out += ((*wire)->flags & kWireFlagSelected) ? "wire " : "";
        out += (element->flags & kElementSelected) ? "element " : "";
        out += (text->flags & kTextFlagSelected) ? "text " : "";
        out += (hidden->flags & kTextFlagSelected) ? "hidden " : "";
        out += ((*free)->flags & kFrameFlagSelected) ? "free-frame " : "";
        out += ((*owned)->flags & kFrameFlagSelected) ? "owned-frame " : "";
        return out;
    };
    EXPECT_EQ(DispatchCommand(sheet->window, 306, false, false, false), 1);
    EXPECT_EQ(selected(), "wire element free-frame ");
    // Option is read from the state of the keyboard: the command is sent with the same arguments
    // both times. The key is released straight after the command, so that nothing later sees it
    // held.
    TestSetKeyDown(kPlatformKeyOption, true);
    EXPECT_EQ(DispatchCommand(sheet->window, 306, false, false, false), 1);
    TestSetKeyDown(kPlatformKeyOption, false);
    // The wire and the element are gone from the list, so the second command replaced the first
    // one's selection and did not add to it. The frame without an owner is selected either way.
    EXPECT_EQ(selected(), "text free-frame owned-frame ");
}

TEST_F(Shell, ArrangeCommandsOrderTheSelectedElement) {
    SheetRecord* sheet = NewSheet();
    ASSERT_NE(sheet, nullptr);
    // The space before each number matters: " 312" cannot be found in "-312", so the two strings
    // cannot both match the same state.
    const std::string disabled = "-312 -313 -314 -315", enabled = " 312 313 314 315";
    EXPECT_NE(MenuStates().find(disabled), std::string::npos);
    // Two frames, the back one selected.
    ElementRecord* front = BuildCommonElement(kElementRect, {10, 10}, {50, 50}, 1, 0, 0, false, false, 0, false,
                                              0, false);
    ElementRecord* back = BuildCommonElement(kElementRect, {20, 20}, {60, 60}, 2, 0, 0, false, false, 0, false,
                                             0, false);
    ASSERT_TRUE(front && back);
    LLAppend(sheet->elementList, front);
    LLAppend(sheet->elementList, back);
    back->flags |= kElementSelected;
    EXPECT_NE(MenuStates().find(enabled), std::string::npos);
    // Cleared so that the check after the command shows that the reordering itself marks the sheet
    // as changed.
    sheet->modifiedFlags = 0;
    EXPECT_EQ(DispatchCommand(nullptr, 312, false, false, false), 1);
    // The head of the list is the front. Command 312 takes the selected element from second place
    // to first; 315 below sends it behind the other again and also marks it as belonging to the
    // back layer.
    EXPECT_EQ(LLFirst(sheet->elementList), back);
    EXPECT_NE(sheet->modifiedFlags, 0);
    EXPECT_EQ(DispatchCommand(nullptr, 315, false, false, false), 1);
    EXPECT_EQ(LLFirst(sheet->elementList), front);
    EXPECT_TRUE(back->flags & kElementBackLayer);
}

TEST_F(Shell, ArrangeCommandsInASymbolEditorTakeOneElement) {
    SymbolEditorRecord* editor = NewSymbolEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->elements, nullptr);
    DoSymbolEditorActivate(editor);
    ElementRecord* front = BuildCommonElement(kElementOval, {10, 10}, {50, 50}, 1, 0, 0, false, false, 0, false,
                                              0, false);
    ElementRecord* back = BuildCommonElement(kElementOval, {20, 20}, {60, 60}, 2, 0, 0, false, false, 0, false,
                                             0, false);
    ASSERT_TRUE(front && back);
    LLAppend(editor->elements, front);
    LLAppend(editor->elements, back);
    front->flags |= kElementSelected;
    back->flags |= kElementSelected;
    // With two elements selected the four commands are off, and they come on once one flag is
    // cleared: they need exactly one element here.
    EXPECT_NE(MenuStates().find("-312 -313 -314 -315"), std::string::npos);  // two selected
    front->flags &= uint16_t(~kElementSelected);
    EXPECT_NE(MenuStates().find(" 312 313 314 315"), std::string::npos);
    EXPECT_EQ(DispatchCommand(nullptr, 313, false, false, false), 1);
    EXPECT_EQ(LLFirst(editor->elements), back);
    // A symbol editor has no back layer.
    EXPECT_EQ(DispatchCommand(nullptr, 315, false, false, false), 1);
    // Command 315 still changes the order, bringing the other element to the head of the list, but
    // leaves the back-layer flag alone, unlike on a sheet.
    EXPECT_EQ(LLFirst(editor->elements), front);
    EXPECT_FALSE(back->flags & kElementBackLayer);
}

TEST_F(Shell, AColourChoiceRestylesTheSymbolEditorsSelection) {
    SymbolEditorRecord* editor = NewSymbolEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->elements, nullptr);
    ElementRecord* box = BuildCommonElement(kElementRect, {10, 10}, {50, 50}, 1, 0, 0, false, false, 0, false, 0,
                                            false);
    ASSERT_NE(box, nullptr);
    LLAppend(editor->elements, box);
    box->flags |= kElementSelected;
    SetSelectionFromChoice(editor->window, kChoiceFrameColor, 0x00FF8000);
    // The colour and the flag that says the element has one of its own are stored separately, so
    // both are checked.
    EXPECT_TRUE(box->flags & kElementOwnFrameColor);
    EXPECT_EQ(box->frameColor, 0x00FF8000u);
    SetSelectionFromChoice(editor->window, kChoiceWidth, 3);
    EXPECT_EQ(box->penWidth, 3);
}

TEST_F(Shell, SheetWithATextBeingEdited) {
    SheetRecord* sheet = NewSheet();
    ASSERT_NE(sheet, nullptr);
    EditText(sheet);
    // Compared with a sheet that has only a wire selected, 302 and 303 are enabled here because
    // some text is selected, and 504 and 505 are enabled, with 504 checked.
    EXPECT_EQ(MenuStates(), "App: 101 102 105\n"
              "File: 212[ 201 214 215 ] 202 -211 -219[ -899 ] 203 204 205 220[ 221 -222 225 ] 206 207\n"
              "Edit: -301 302 303 304 305 -311 306 -312 -313 -314 -315 1500[ 1598 -1599 ] -316 -317 318 -319\n"
              "Text: 501 502[ ] 520[ 521 522 523 524 525! 526 527 528 529 530 ] 540[ 541! 542 543 ] 504! 505 506\n"
              "View: 601! 602 603 604 605 606 607 608 609 610\n"
              "Tools: 401 402 -403 -404 -405 -406 -407 -408 409 410 -411 413 -414\n"
              "Window: \"Untitled 1\"!\n");
    EXPECT_TRUE(FrontSelection().textEditing);
}

TEST_F(Shell, SymbolEditorInFront) {
    SymbolEditorRecord* editor = NewSymbolEditor();
    ASSERT_NE(editor, nullptr);
    // Its activation puts up the symbol editor's bar, with the Grid menu.
    DoSymbolEditorActivate(editor);
    EXPECT_EQ(gCurrMenuBar, gSymbolEditMenuBar);
    // The Grid menu takes its check mark from this value: 12 puts it on item 702 in the table
    // below.
    editor->grid = 12;
    EXPECT_EQ(MenuStates(), "App: 101 102 105\n"
              "File: 212[ 201 214 215 ] 202 -211 -219[ -899 ] 203 -204 -205 -220[ -221 -222 -225 ] -206 -207\n"
              "Edit: -301 -302 -303 304 -305 -311 306 -312 -313 -314 -315 -1500[ -1598 -1599 ] -316 -317 -318 -319\n"
              "Text: 501! 502[ ] 520[ 521 522 523 524 525! 526 527 528 529 530 ] 540[ 541! 542 543 ] -504 -505 506\n"
              "View: 601! 602 603 604 605 -606 607 608 -609 610\n"
              "Grid: 701 702! 703 704 705 706 707 708\n"
              "Window: \"Resistor\"!\n");

    // A rotation gives Undo its action; the command undoes it and then offers to redo it.
    ElementRecord* box = BuildCommonElement(kElementRect, {48, 48}, {96, 120}, 1, 0, 0, false, false, 0, false, 0, false);
    box->flags |= kElementSelected;
    LLAppend(editor->elements, box);
    // The transformation works on the selected elements of the editor's list, so the box has to be
    // flagged and added before this call.
    ASSERT_TRUE(TransformSymbolEditorSelection(editor, kSelectionCentre, 1));
    EXPECT_NE(MenuStates().find("Edit: 301 "), std::string::npos);
    EXPECT_EQ(UndoTitle(), "Undo Transformation");
    EXPECT_EQ(DispatchCommand(nullptr, 301, false, false, false), 1);
    // The box is 48 by 72, so turning it on its side about its centre would move the left edge
    // away from 48. Finding it there again shows that the command restored the shape and did not
    // merely change the menu's title.
    EXPECT_EQ(box->rect.left, 48);
    EXPECT_EQ(UndoTitle(), "Redo Transformation");
}

TEST_F(Shell, ProjectWindowInFront) {
    Tree tree;
    tree.Folder("p");
    TestProject project(tree.Dir("p"));
    project.List();
    project->window = KindWindow(kProjectKind, "Test.PRX");
    EXPECT_EQ(MenuStates(), "App: 101 102 105\n"
              "File: 212[ 201 214 215 ] 202 -211 -219[ -899 ] 203 -204 -205 220[ 221 -222 -225 ] 206 207\n"
              "Edit: -301 -302 -303 -304 -305 -311 -306 -312 -313 -314 -315 -1500[ -1598 -1599 ] -316 -317 -318 319\n"
              "-Text: -501 -502[ ] -520[ -521 -522 -523 -524 -525 -526 -527 -528 -529 -530! ] -540[ -541 -542 -543 ] -504 -505 -506\n"
              "-View: -601 -602 -603 -604 -605 -606 -607 -608 -609 -610\n"
              "Tools: 401 402 -403 -404 405 406 407 -408 409 410 411 413 -414\n"
              "Window: \"Test.PRX\"!\n");
    // This window is a plain one set by hand, so the pointer is cleared by hand before the project
    // goes at the end of the test.
    project->window = nullptr;
}

// The real project window: Open Selection and Clear need a selected row, Select All a top-level
// sheet in the tree.
TEST_F(Shell, ProjectWindowRowsEnableOpenClearAndSelectAll) {
    Tree tree;
    tree.Folder("p");
    TestProject project(tree.Dir("p"));
    project.List();
    ASSERT_NE(CreateProjectWindow(project.get()), nullptr);
    VXShowWindow(project->window);
    VXSelectWindow(project->window);
    // Picks the states of a few commands out of the whole text, in the order asked for, so that
    // the test need not repeat the full table after each step.
    const auto states = [&](std::initializer_list<uint16_t> ids) {
        const std::string all = MenuStates();
        std::string text;
        for (uint16_t id : ids) {
            // The item as the table writes it: " ID" enabled, " -ID" disabled.
            const std::string digits = std::to_string(id);
            for (size_t at = all.find(digits); at != std::string::npos; at = all.find(digits, at + 1)) {
                const char after = at + digits.size() < all.size() ? all[at + digits.size()] : '\n';
                // Accepts only a whole number: a match with a digit on either side is part of a
                // longer one, as 306 would be inside 1306. The test for position 0 comes before
                // the look at the character in front, which would otherwise lie outside the
                // string.
                if (std::isdigit(uint8_t(after)) || at == 0 || std::isdigit(uint8_t(all[at - 1]))) continue;
                text += all[at - 1] == '-' ? " -" + digits : " " + digits;
                break;
            }
        }
        return text;
    };
    EXPECT_EQ(states({211, 305, 306}), " -211 -305 -306") << "an empty tree";
    SheetNode* top = AddSheetNode(project->hierarchy, nullptr, nullptr, 0, 0);
    ASSERT_NE(AddSheetNode(project->hierarchy, top, nullptr, 1, 0), nullptr);
    // New nodes become rows only when the tree is synchronised. Two nodes were added but one row
    // results, because the second lies under the first and that branch is closed.
    SyncProjectTree(project.get());
    EXPECT_EQ(CountProjectRows(project.get()), 1) << "the sub-sheet's branch starts closed";
    EXPECT_EQ(states({211, 305, 306}), " -211 -305 306");
    DispatchCommand(project->window, 306, false, false, false);
    EXPECT_EQ(CountSelectedProjectRows(project.get()), 1);
    EXPECT_EQ(states({211, 305, 306}), " 211 305 306");
    // The window's ideal height: a few rows take 115 pixels, more their rows.
    EXPECT_EQ(ProjectWindowIdealHeight(3), 115);
    EXPECT_EQ(ProjectWindowIdealHeight(10), 229);
    VXDestroyWindow(project->window);
    // The real project window clears the project's pointer when it is destroyed, unlike the plain
    // windows that other tests put in its place.
    EXPECT_EQ(project->window, nullptr);
}

// ---- The Window menu ----

TEST_F(Shell, TheWindowMenuListsTheFirstEightyWindowsFrontToBack) {
    std::vector<VXWindowRecordTag*> windows;
    // Each window comes up in front of those before it, so W80 ends in front and W0 at the back.
    for (int i = 0; i < 81; ++i) windows.push_back(KindWindow(130, ("W" + std::to_string(i)).c_str()));
    // Called only to have the Window menu rebuilt; the text it returns is not needed.
    MenuStates();
    const std::vector<std::string> texts = WindowMenuTexts();
    ASSERT_EQ(texts.size(), 80u);
    // The first made is the back-most: it is the one left out.
    for (const std::string& text : texts) EXPECT_NE(text, "W0");
    EXPECT_EQ(CountWindowMenuEntries(), 80);
    // Choosing an item brings its window to the front.
    const WindowMenuEntry* entry = GetWindowMenuEntry(5);
    ASSERT_NE(entry, nullptr);
    VXWindowRecordTag* chosen = entry->window;
    // The command for an entry is the menu's first command number plus the entry's index, so the
    // same 5 is used for the entry looked up and for the command sent.
    DispatchCommand(nullptr, uint16_t(kWindowMenuFirstItem + 5), false, false, false);
    EXPECT_EQ(VXTopLevelWindows().front(), chosen);
}

TEST_F(Shell, SheetsAndTheirLogsAreListedUnderTheirProject) {
    Tree tree;
    tree.Folder("p");
    TestProject project(tree.Dir("p"));
    project.List();
    // The sheets are made in an order that is not that of their titles: Bias, Amp, Loose. The
    // lists below show Amp first and Loose last, so sheets are not simply listed from the front
    // window back.
    SheetRecord* b = NewSheet();
    SheetRecord* a = NewSheet();
    SheetRecord* alone = NewSheet();
    ASSERT_TRUE(a && b && alone);
    VXSetWindowTitle(a->window, "Amp");
    VXSetWindowTitle(b->window, "Bias");
    VXSetWindowTitle(alone->window, "Loose");
    a->project = b->project = project.get();
    // A log of a sheet and a log of the project: each under its owner, not lost.
    LogWindowRecord sheetLog{nullptr, alone, kSheetKind, 0};
    sheetLog.window = KindWindow(kMessageLogKind, "Loose Messages", &sheetLog);
    // The record travels as the window's reference value and ties the log to its owner. The owner
    // is kept as a plain pointer, so the kind next to it is needed to tell a sheet from a project.
    LogWindowRecord ampLog{nullptr, a, kSheetKind, 0};
    ampLog.window = KindWindow(kMessageLogKind, "Amp Messages", &ampLog);
    LogWindowRecord projectLog{nullptr, project.get(), kProjectKind, 0};
    projectLog.window = KindWindow(kMessageLogKind, "Test Messages", &projectLog);
    project->window = KindWindow(kProjectKind, "Test.PRX");
    MenuStates();
    // Two spaces stand for each level. The log of Amp is indented by four, being under a sheet
    // that is itself under the project; the log of Loose has two, its sheet being at the top.
    EXPECT_EQ(WindowMenuTexts(), (std::vector<std::string>{"Test.PRX", "  Amp", "    Amp Messages", "  Bias",
                                                           "  Test Messages", "Loose", "  Loose Messages"}));
    // Without its project's window a sheet stands at the top level among the sheets.
    VXDestroyWindow(project->window);
    project->window = nullptr;
    MenuStates();
    // The sheets still refer to the project, but with no project window to stand under they move
    // up one level, and their logs with them. The project's own log stays listed, at the top
    // level.
    EXPECT_EQ(WindowMenuTexts(), (std::vector<std::string>{"Amp", "  Amp Messages", "Bias", "Loose",
                                                           "  Loose Messages", "Test Messages"}));
    // The project is a local of this test and goes before TearDown destroys the sheets, so the
    // sheets must not point at it any longer.
    a->project = b->project = nullptr;
}

// ---- The clipboard kind ----

TEST_F(Shell, AnotherApplicationsCopyMakesTheClipboardForeignUntilTheProgramWritesIt) {
    ResetScrap(kScrapPrivateClip);
    EXPECT_EQ(GetScrapType(), kScrapPrivateClip);
    // The kind is worked out from the flags at the moment of asking: raising the flag turns the
    // private clip into the flagged one without another reset, and lowering it turns it back.
    gCurrClipFlags = kClipFlagReported;
    EXPECT_EQ(GetScrapType(), kScrapPrivateClipFlagged);
    gCurrClipFlags = 0;
    // Another application copies text.
    ASSERT_TRUE(PlatformClipboardSetText(u"from elsewhere"));
    EXPECT_EQ(GetScrapType(), kScrapForeign);
    // Asked twice on purpose: the foreign kind is not reported once and then forgotten, but holds
    // until the program takes note of the new contents.
    EXPECT_EQ(GetScrapType(), kScrapForeign);
    // Paste on a sheet takes note of it and pastes nothing.
    SheetRecord* sheet = NewSheet();
    ASSERT_NE(sheet, nullptr);
    const size_t symbols = sheet->symbolList->count;
    EXPECT_EQ(DispatchCommand(nullptr, 304, false, false, false), 1);
    // The paste command changes the kind although it adds no symbol. The sheet must not count as
    // modified either, or closing it would ask about a change that never took place.
    EXPECT_EQ(GetScrapType(), kScrapPrivateClip);
    EXPECT_EQ(sheet->symbolList->count, symbols);
    EXPECT_FALSE(IsSheetModifiedForSave(sheet));
}

// ---- The general flag that turns the menus off ----

TEST_F(Shell, TheMenusOffFlagDisablesEveryItem) {
    NewSheet();
    gGenFlags |= kGenMenusOff;
    // The states are taken while the flag is up and the flag is lowered before the checks, so a
    // failing check cannot leave the menus off for later tests.
    const std::string states = MenuStates();
    gGenFlags &= ~kGenMenusOff;
    // Every item and menu is marked disabled; the Window menu keeps the items it had.
    std::string enabled;
    size_t at = 0;
    while ((at = states.find_first_of(" :", at)) != std::string::npos) {
        // Steps over the space or colon to the character after it. A digit there means an enabled
        // item, since a disabled one has its minus sign first: " 304" is collected and " -304" is
        // not.
        ++at;
        if (at < states.size() && std::isdigit(static_cast<unsigned char>(states[at]))) enabled += states.substr(at, 4) + " ";
    }
    EXPECT_EQ(enabled, "") << states;
    for (const char* menu : {"\nFile:", "\nEdit:", "\nText:", "\nView:", "\nTools:"})
        EXPECT_EQ(states.find(menu), std::string::npos) << menu << " is enabled:\n" << states;
}

// ---- Text > Size ----

TEST_F(Shell, TheSizeMenuMarksExactlyOneItem) {
    SheetRecord* sheet = NewSheet();
    ASSERT_TRUE(sheet && sheet->currentTextStyle);
    struct Case {
        uint16_t size;
        uint16_t marked;
    };
    // Sizes 12, 7 and 36 have items of their own. For 11 and for 0 there is none, and the mark
    // goes to 530 instead, so some item is marked whatever the size.
    for (const Case c : {Case{12, 525}, Case{7, 521}, Case{36, 529}, Case{11, 530}, Case{0, 530}}) {
        sheet->currentTextStyle->size = c.size;
        MenuStates();
        // The size menu hangs under Text and is not one of the bar's own menus, so it is fetched
        // by its tag. Its marks are set by the preparation just before.
        VXMenuRecord* sizes = VXGetMenuWithTag(kFontSizeMenuTag);
        std::vector<uint16_t> marked;
        for (int32_t i = 1; i <= VXCountMenuItems(sizes); ++i)
            if (VXGetMenuItemChecked(sizes, true, i)) marked.push_back(VXGetMenuItemTag(sizes, i));
        EXPECT_EQ(marked, std::vector<uint16_t>{c.marked}) << c.size;
    }
}

// ---- Menu bars ----

TEST_F(Shell, InstallingTheCurrentBarAgainDoesNothing) {
    // Another bar put up behind the shell's back stays: the shell's bar is current for it.
    VXSetCurrentMenuBar(gLibEditMenuBar);
    // Two variables are in play: gCurrMenuBar is the bar the shell believes is up, gCurrentMenuBar
    // the one the toolkit really shows. The shell compares with its own, finds the standard bar
    // there already and leaves the toolkit's alone.
    InstallMenuBar(gStandardMenuBar);
    ASSERT_EQ(gCurrentMenuBar->count, 4u);
    EXPECT_EQ(gCurrentMenuBar->menus[2]->menuID, 1000);
    // A different bar is installed.
    InstallMenuBar(gSymbolEditMenuBar);
    // Six menus, as in the symbol editor's table: File, Edit, Text, View, Grid and Window. Index 4
    // is therefore the Grid menu, whose ID is 700.
    ASSERT_EQ(gCurrentMenuBar->count, 6u);
    EXPECT_EQ(gCurrentMenuBar->menus[4]->menuID, 700);
    EXPECT_EQ(gCurrMenuBar, gSymbolEditMenuBar);
}

// ---- Quitting ----

TEST_F(Shell, CancelAtTheSecondModifiedSheetStopsTheQuitAndWritesNothing) {
    SheetRecord* first = NewSheet();
    SheetRecord* second = NewSheet();
    ASSERT_TRUE(first && second);
    SetSheetModifiedStatus(first, kSheetModifiedContent);
    SetSheetModifiedStatus(second, kSheetModifiedContent);
    // The window IDs are kept because the second sheet is destroyed during the quit; afterwards
    // neither its record nor its window may be reached through the old pointers.
    const int32_t secondWindow = second->window->windowID;
    const int32_t firstWindow = first->window->windowID;
    const int32_t writes = PreferencesWriteCount();
    vx.quitProc = QuitHandler;
    // The front sheet is asked first: Don't Save; the other: Cancel.
    AnswerDialogs({'d', kEscape});
    // The toolkit's termination step: the quitting flag is up while the quit procedure runs.
    vx.terminationInProgress = 1;
    const int32_t quit = vx.quitProc();
    vx.terminationInProgress = 0;
    // Zero tells the toolkit that the quit was refused.
    EXPECT_EQ(quit, 0);
    EXPECT_EQ(gAnswers.messages, (std::vector<std::string>{"Save changes to \"Untitled 2\" before quitting?",
                                                           "Save changes to \"Untitled 1\" before quitting?"}));
    // The sheet answered with Don't Save is closed at once and does not come back when the next
    // question is cancelled. The one that was cancelled keeps its window and its changes.
    EXPECT_EQ(VXGetWindowFromId(secondWindow), nullptr);
    ASSERT_NE(VXGetWindowFromId(firstWindow), nullptr);
    EXPECT_EQ(SheetWindowSheets(true), std::vector<SheetRecord*>{first});
    EXPECT_TRUE(IsSheetModifiedForSave(first));
    // Preferences are written only by a quit that goes through, so the count must not have moved.
    EXPECT_EQ(PreferencesWriteCount(), writes);
}

TEST_F(Shell, QuittingWithNoWindowsWritesThePreferences) {
    const int32_t writes = PreferencesWriteCount();
    EXPECT_EQ(AttemptAppClosure(false), 1);
    EXPECT_EQ(PreferencesWriteCount(), writes + 1);
}

TEST_F(Shell, ShiftCloseClosesEverySheetAskingForEachModifiedOne) {
    SheetRecord* first = NewSheet();
    SheetRecord* second = NewSheet();
    ASSERT_TRUE(first && second);
    // Only one of the two sheets is modified. A single key is therefore enough, and a single
    // message is expected although both windows go.
    SetSheetModifiedStatus(first, kSheetModifiedContent);
    AnswerDialogs({'d'});
    EXPECT_EQ(DispatchCommand(nullptr, 203, false, true, false), 1);
    EXPECT_EQ(gAnswers.messages, std::vector<std::string>{"Save changes to \"Untitled 1\" before closing?"});
    EXPECT_TRUE(SheetWindowSheets(true).empty());
}

// ---- Start-up ----

TEST_F(Shell, ADocumentHandedInAtLaunchOpensOnceTheEditorsServicesAreUp) {
    const std::string path = SheetFile("Amp.SHX");
    // SetUp has already brought the shell up, so its globals are disposed of first to stand at the
    // point before start-up. The sheet's file is written before that.
    DisposeShellGlobals();
    VXResetShellRequestsForTesting(true);
    StartShell();
    ASSERT_EQ(VXPostShellRequestAction(kVXShellOpenFile, path.c_str(), 0, 1), 0);
    // Held: nothing opens before the editor's services.
    TestRunDueWork();
    // The request is still in the queue after the due work has run. That no menu bar is up yet
    // shows that the deferred start-up has not happened either.
    EXPECT_EQ(VXCountShellRequests(), 1);
    EXPECT_TRUE(SheetWindowSheets(true).empty());
    EXPECT_EQ(gCurrMenuBar, nullptr);
    // The deferred start-up runs, then the request: the sheet opens under the standard bar.
    for (int step = 0; step < 100 && SheetWindowSheets(true).empty(); ++step) TestClockAdvance(10'000);
    // The loop above gives up after 100 steps, so a start-up that never finishes fails here and
    // does not hang the test.
    ASSERT_EQ(SheetWindowSheets(true).size(), 1u);
    EXPECT_EQ(WindowTitle(SheetWindowSheets(true)[0]->window), "Amp");
    EXPECT_EQ(gCurrMenuBar, gStandardMenuBar);
    EXPECT_EQ(VXCountShellRequests(), 0);
    // The hold must be fully released, or later requests would stay in the queue without being
    // opened.
    EXPECT_EQ(VXShellRequestsHoldCount(), 0);
}

// ---- Edit > synchronising a file symbol with its sheet ----

TEST_F(Shell, AFileSymbolThatFollowsItsSheetAlreadySaysNoChangesWereRequired) {
    SheetRecord* sheet = NewSheet();
    ASSERT_NE(sheet, nullptr);
    SymbolEditorRecord* editor = NewSymbolEditor();
    ASSERT_NE(editor, nullptr);
    // The editor is tied to the sheet by hand, and the flag after it marks the symbol as a file
    // symbol; nothing in the symbol is out of step, so the command has nothing to do but say so.
    editor->sheet = sheet;
    editor->state |= kSymEditFileSymbol;
    AnswerDialogs({13}, 1);
    EXPECT_EQ(DispatchCommand(nullptr, 316, false, false, false), 1);
    EXPECT_EQ(gAnswers.messages, std::vector<std::string>{"No changes were required."});
    // The link made by hand is taken back, since TearDown destroys the editor and the sheet
    // separately.
    editor->sheet = nullptr;
}

// ---- File > Open ----

TEST_F(Shell, OpenOpensEverySheetChosenInThePanel) {
    const std::string amp = SheetFile("Amp.SHX"), bias = SheetFile("Bias.SHX");
    // The answer has to be queued before the command is sent, as the panel is opened and answered
    // within it.
    TestQueueFilePanelAnswer(true, {amp, bias});
    EXPECT_EQ(DispatchCommand(nullptr, 202, false, false, false), 1);
    std::vector<std::string> titles;
    for (SheetRecord* sheet : SheetWindowSheets(true)) titles.push_back(WindowTitle(sheet->window));
    // Sorted so that the test does not depend on the order in which the windows were opened or now
    // stand.
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Amp", "Bias"}));
    ASSERT_NE(TestLastFilePanelRequest(), nullptr);
    // A cancelled panel opens nothing and says nothing.
    TestQueueFilePanelAnswer(false, {});
    EXPECT_EQ(DispatchCommand(nullptr, 202, false, false, false), 1);
    EXPECT_EQ(SheetWindowSheets(true).size(), 2u);
}

TEST_F(Shell, SaveInTheQuestionWritesTheSheetBeforeItsWindowGoes) {
    SheetRecord* sheet = NewSheet();
    ASSERT_NE(sheet, nullptr);
    SetSheetModifiedStatus(sheet, kSheetModifiedContent);
    const std::string path = dir.file("Kept.SHX");
    // An untitled sheet has no file yet, so Save in the question leads on to a file panel. Both
    // answers are prepared: the path for the panel and the key for the question.
    TestQueueFilePanelAnswer(true, {path});
    AnswerDialogs({'s'});
    EXPECT_TRUE(VXSendGoAway(sheet->window));
    EXPECT_EQ(gAnswers.messages, std::vector<std::string>{"Save changes to \"Untitled 1\" before closing?"});
    EXPECT_TRUE(SheetWindowSheets(true).empty());
    EXPECT_EQ(access(path.c_str(), F_OK), 0);
}

// ---- Telling a file's kind and opening it ----

std::string ReadBytes(const std::string& path) {
    // A file that cannot be opened gives an empty string and no failure, so comparing two results
    // does not prove that the file exists.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteBytes(const std::string& path, const std::string& bytes) {
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // when the function returns. A file already there is overwritten.
    std::ofstream(path, std::ios::binary) << bytes;
}
std::string Copy(const std::string& from, const std::string& to) {
    // Returning the new path lets a copy be made in the middle of an expression, as in the table
    // of cases further down.
    WriteBytes(to, ReadBytes(from));
    return to;
}
FileSpec SpecOf(const std::string& path) {
    FileSpec spec{};
    EXPECT_EQ(FileSpecFromPathName(nullptr, path.c_str(), &spec), 0) << path;
    return spec;
}
std::vector<std::string> FolderListing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // A folder's entries come in no fixed order. They are sorted so that a listing can be compared
    // as a whole, which is how a temporary file left behind by a save is noticed.
    std::sort(names.begin(), names.end());
    return names;
}

std::string FourCCText(FourCharCode code) {
    std::string text;
    // Takes the highest byte first, so 0x53434834 reads "SCH4". A code of zero never enters the
    // loop and gives an empty string, which is why files without a type have "" in the table.
    for (int shift = 24; code && shift >= 0; shift -= 8) text += char((code >> shift) & 0xFF);
    return text;
}

TEST_F(Shell, EachKindOfFileIsToldByItsContentAndNothingIsWrittenIntoIt) {
    const std::string amp = SourcePath("tools/tests/fixtures/amp/"), corpus = SourcePath("fuzz/corpus/");
    FileSpec folder = SpecOf(dir.path());
    // Dynamic files of other kinds, made as their writers make them.
    const auto dynamicFile = [&](const char* name, const char* type) {
        FileSpec spec = SpecOf(dir.file(name));
        EXPECT_EQ(CreateDynamicFile(&spec, "QPLX", type, type, 0), 0);
        return dir.file(name);
    };
    (void)folder;
    WriteBytes(dir.file("Notes.txt"), "Parts to order:\n\tR1 10k\n");
    // The length is given because the third byte is zero, at which a plain C string would end.
    WriteBytes(dir.file("Junk.bin"), std::string("\x01\x02\x00\x7F", 4));
    WriteBytes(dir.file("Empty.SHX"), "");
    struct Case {
        std::string path;
        OSStatus status;
        const char* type;
        DocumentKind kind;
        bool library;
    };
    const Case cases[] = {
        {amp + "RC.SHX", 0, "SCH4", DocumentKind::kSheet, false},
        // The name does not decide: a sheet under another name is a sheet.
        {Copy(amp + "RC.SHX", dir.file("rc sheet.dat")), 0, "SCH4", DocumentKind::kSheet, false},
        {amp + "amp.PRX", 0, "PRJ4", DocumentKind::kProject, false},
        {corpus + "library_file/items.LBX", 0, "LIB4", DocumentKind::kLibrary, false},
        {dynamicFile("Plexa 6.0 Preferences", "pref"), status::kUnknownFileKind, "", DocumentKind::kOtherDynamicFile,
         false},
        {dynamicFile("Old.SPR", "QSPR"), 0, "QSPR", DocumentKind::kOldProject, false},
        {corpus + "converter_v36sheet/amplifier", 0, "QSCM", DocumentKind::kOldSheet, false},
        {corpus + "converter_v36sheet/little", 0, "QSCM", DocumentKind::kOldSheet, false},
        {corpus + "converter_v36library/big", 0, "QLIB", DocumentKind::kOldLibrary, false},
        {corpus + "converter_v36library/little", 0, "QLIB", DocumentKind::kOldLibrary, false},
        {corpus + "files_sheetload/ascii-library", 0, "TEXT", DocumentKind::kLibraryDatabase, true},
        {SourcePath("resources/scripts/Netlist.SXP"), 0, "TEXT", DocumentKind::kReportScript, false},
        {dir.file("Notes.txt"), status::kUserCancelled, "TEXT", DocumentKind::kText, false},
        // Text named as a sheet is still text.
        {Copy(dir.file("Notes.txt"), dir.file("Notes.SHX")), status::kUserCancelled, "TEXT", DocumentKind::kText,
         false},
        {dir.file("Junk.bin"), status::kNotDynamicFile, "", DocumentKind::kNone, false},
        // An empty file is no document (told, not passed over as text).
        {dir.file("Empty.SHX"), status::kNotDynamicFile, "", DocumentKind::kNone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string before = ReadBytes(c.path);
        struct stat was {};
        ASSERT_EQ(stat(c.path.c_str(), &was), 0);
        const FileSpec spec = SpecOf(c.path);
        // The outputs start with wrong values, a type of 1 and the opposite of the expected
        // library flag, so a detection that leaves them unset fails the checks below.
        FourCharCode type = 1;
        bool library = !c.library;
        DocumentKind kind = DocumentKind::kNone;
        EXPECT_EQ(AutoDetectFileType(&spec, &type, &library, &kind), c.status);
        EXPECT_EQ(FourCCText(type), c.type);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(library, c.library);
        struct stat now {};
        ASSERT_EQ(stat(c.path.c_str(), &now), 0);
        EXPECT_EQ(ReadBytes(c.path), before);
        // Equal bytes alone would not reveal a file rewritten with the same contents, so the
        // modification time is compared as well, down to the nanosecond.
        EXPECT_EQ(now.st_mtim.tv_sec, was.st_mtim.tv_sec);
        EXPECT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
    }
    // A file that is not there.
    FileSpec missing = SpecOf(dir.path());
    std::snprintf(missing.name, sizeof missing.name, "%s", "Gone.SHX");
    // The type and library outputs may be null when the caller wants only the status.
    EXPECT_EQ(AutoDetectFileType(&missing, nullptr, nullptr), status::kNotFound);
}

// Opens the file as the desktop hands it in, answering every alert with Return; the alerts' texts.
std::vector<std::string> OpenHandedIn(const std::string& path) {
    AnswerDialogs({13, 13}, 1);
    const FileSpec spec = SpecOf(path);
    // Opening gives a status and the report decides from it whether to say anything. Both calls
    // are needed to see what a person would see, including the cases where nothing is said.
    ReportOpenFailure(&spec, OpenFileProcessor(&spec));
    std::vector<std::string> shown = gAnswers.messages;
    // Two keys were given but often no more than one alert comes. Empty answers make the polling
    // in AnswerNext stop; otherwise a key left over could answer a later dialog.
    gAnswers = Answers{};
    return shown;
}

TEST_F(Shell, WhatCannotBeOpenedIsToldWithTheFilesNameAndNothingStaysHalfOpen) {
    const std::string amp = SourcePath("tools/tests/fixtures/amp/");
    // Half a sheet: its blocks end before their records do.
    const std::string whole = ReadBytes(amp + "RC.SHX");
    WriteBytes(dir.file("Damaged.SHX"), whole.substr(0, whole.size() * 2 / 3));
    WriteBytes(dir.file("Notes.txt"), "plain text\n");
    FileSpec pref = SpecOf(dir.file("Plexa 6.0 Preferences"));
    ASSERT_EQ(CreateDynamicFile(&pref, "QPLX", "pref", "pref", 0), 0);

    EXPECT_EQ(OpenHandedIn(dir.file("Damaged.SHX")),
              std::vector<std::string>{"The document \"Damaged.SHX\" could not be opened."});
    const auto old = OpenHandedIn(SourcePath("fuzz/corpus/converter_v36sheet/amplifier"));
    ASSERT_EQ(old.size(), 1u);
    // Searching backwards from position 0 can only match at the very start, so this checks how the
    // message begins and leaves the rest of its wording free.
    EXPECT_EQ(old[0].rfind("\"amplifier\" is a version-3.6 sheet.", 0), 0u) << old[0];
    EXPECT_NE(old[0].find("plexa-convert"), std::string::npos) << old[0];
    const auto database = OpenHandedIn(SourcePath("fuzz/corpus/files_sheetload/ascii-library"));
    ASSERT_EQ(database.size(), 1u);
    EXPECT_EQ(database[0].rfind("\"ascii-library\" is an ASCII database file.", 0), 0u) << database[0];
    // The preferences file and plain text: nothing opens and nothing is said.
    EXPECT_TRUE(OpenHandedIn(dir.file("Plexa 6.0 Preferences")).empty());
    EXPECT_TRUE(OpenHandedIn(dir.file("Notes.txt")).empty());
    EXPECT_TRUE(SheetWindowSheets(true).empty());
    EXPECT_TRUE(SheetWindowSheets(false).empty());
    // A sheet opens in its window.
    EXPECT_TRUE(OpenHandedIn(Copy(amp + "RC.SHX", dir.file("RC.SHX"))).empty());
    ASSERT_EQ(SheetWindowSheets(true).size(), 1u);
    EXPECT_EQ(WindowTitle(SheetWindowSheets(true)[0]->window), "RC");
}

// ---- Closing a sheet that has a file ----

class ClosingSheets : public Shell {
protected:
    // A copy of the fixture sheet open in its window, in a folder of its own.
    SheetRecord* OpenCopy() {
        // Does nothing when the folder exists already, so this may be called several times in one
        // test. The sheet opened before has to be closed by then, as exactly one is expected
        // below.
        std::filesystem::create_directory(folder);
        path = Copy(SourcePath("tools/tests/fixtures/amp/RC.SHX"), folder + "/RC.SHX");
        const FileSpec spec = SpecOf(path);
        EXPECT_EQ(OpenFileProcessor(&spec), 0);
        EXPECT_EQ(SheetWindowSheets(true).size(), 1u);
        return SheetWindowSheets(true).empty() ? nullptr : SheetWindowSheets(true)[0];
    }
    // Reads the scale back from the file and not from a window: the sheet is loaded afresh, its
    // window state taken, and the loaded sheet destroyed.
    uint16_t StoredScale() {
        const FileSpec spec = SpecOf(path);
        SheetRecord* sheet = nullptr;
        SheetWindowState state{};
        bool fixed = false;
        EXPECT_EQ(LoadSchematicSheet(&spec, &sheet, &state, &fixed), 0);
        DestroySheet(sheet);
        return state.scale;
    }
    void TearDown() override {
        // A test that fails half-way may leave the folder read-only, and then its files could not
        // be deleted. The permission is restored before anything else.
        chmod(folder.c_str(), 0755);
        Shell::TearDown();
    }
    std::string folder = dir.file("sheets"), path;
};

TEST_F(ClosingSheets, AnUnchangedSheetAsksNothingAndKeepsItsWindowStateInItsFileReplacedInOneStep) {
    SheetRecord* sheet = OpenCopy();
    ASSERT_NE(sheet, nullptr);
    // The scale belongs to the window state and is changed without marking the sheet as modified,
    // so the close has something to store but nothing to ask.
    sheet->viewScale = 200;
    struct stat was {};
    ASSERT_EQ(stat(path.c_str(), &was), 0);
    EXPECT_TRUE(VXSendGoAway(sheet->window));
    EXPECT_TRUE(SheetWindowSheets(true).empty());
    // Written to a copy that took the file's place: nothing beside it is left over.
    struct stat now {};
    ASSERT_EQ(stat(path.c_str(), &now), 0);
    // A different inode means that another file now has the name, so the old one was not written
    // in place. The modification time is carried over all the same: storing the view does not make
    // the document look edited.
    EXPECT_NE(now.st_ino, was.st_ino);
    EXPECT_EQ(now.st_mtim.tv_sec, was.st_mtim.tv_sec);
    EXPECT_EQ(FolderListing(folder), std::vector<std::string>{"RC.SHX"});
    EXPECT_EQ(StoredScale(), 200);
}

TEST_F(ClosingSheets, AReadOnlySheetOrFolderIsLeftAsItWas) {
    for (const bool lockFolder : {false, true}) {
        SCOPED_TRACE(lockFolder ? "read-only folder" : "read-only file");
        SheetRecord* sheet = OpenCopy();
        ASSERT_NE(sheet, nullptr);
        sheet->viewScale = 300;
        const std::string before = ReadBytes(path);
        // The two turns block the write in different ways: 0444 stops writing to the sheet's file
        // itself, 0555 on the folder stops any new file from being put beside it.
        ASSERT_EQ(chmod((lockFolder ? folder : path).c_str(), lockFolder ? 0555 : 0444), 0);
        {
            // Permission bits do not hold back a process with root's privileges, so these are set
            // aside for as long as this object lives. The block ends right after the close, before
            // the checks and the clean-up.
            WithoutPermissionOverride locked;
            EXPECT_TRUE(VXSendGoAway(sheet->window));
        }
        EXPECT_TRUE(SheetWindowSheets(true).empty());
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_EQ(FolderListing(folder), std::vector<std::string>{"RC.SHX"});
        // The folder comes first: removing the file needs write permission on the folder, and the
        // next turn puts a fresh copy there under the same name.
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        std::filesystem::remove(path);
    }
}

TEST_F(ClosingSheets, DontSaveLeavesTheFileUntouchedAndCancelKeepsTheSheet) {
    SheetRecord* sheet = OpenCopy();
    ASSERT_NE(sheet, nullptr);
    const std::string before = ReadBytes(path);
    sheet->viewScale = 200;
    SetSheetModifiedStatus(sheet, kSheetModifiedContent);
    AnswerDialogs({kEscape});
    // Passes if the close was refused or the sheet is still listed; the checks that follow make
    // sure that the sheet did stay open.
    EXPECT_FALSE(VXSendGoAway(sheet->window) && SheetWindowSheets(true).empty());
    EXPECT_EQ(gAnswers.messages, std::vector<std::string>{"Save changes to \"RC\" before closing?"});
    ASSERT_EQ(SheetWindowSheets(true), std::vector<SheetRecord*>{sheet});
    EXPECT_TRUE(IsSheetModifiedForSave(sheet));
    // A capital letter here where other tests send a small one: the question's keys work in either
    // case.
    AnswerDialogs({'D'});
    VXSendGoAway(sheet->window);
    EXPECT_EQ(gAnswers.messages.size(), 1u);
    EXPECT_TRUE(SheetWindowSheets(true).empty());
    // The changed scale is not stored either. Don't Save leaves out the window state that closing
    // an unmodified sheet would have written.
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(FolderListing(folder), std::vector<std::string>{"RC.SHX"});
}

TEST_F(ClosingSheets, ASaveThatFailsKeepsTheWindowTheChangesAndTheOldFile) {
    SheetRecord* sheet = OpenCopy();
    ASSERT_NE(sheet, nullptr);
    const std::string before = ReadBytes(path);
    SetSheetModifiedStatus(sheet, kSheetModifiedContent);
    // The save puts a new file beside the old one, so a folder that takes no new files is enough
    // to make it fail while the sheet's own file stays writable.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    // Save in the question, then Cancel in the alert that offers another place.
    AnswerDialogs({'s', kEscape});
    {
        WithoutPermissionOverride locked;
        VXSendGoAway(sheet->window);
    }
    // Two dialogs came up: the question whether to save, and the alert after the save had failed.
    EXPECT_EQ(gAnswers.messages.size(), 2u);
    ASSERT_EQ(SheetWindowSheets(true), std::vector<SheetRecord*>{sheet});
    EXPECT_TRUE(IsSheetModifiedForSave(sheet));
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(FolderListing(folder), std::vector<std::string>{"RC.SHX"});
    // Once the folder may be written, the same close saves and goes.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    // The changes were kept through the failed attempt, so the question comes again, and this time
    // one key is enough.
    AnswerDialogs({'s'});
    VXSendGoAway(sheet->window);
    EXPECT_TRUE(SheetWindowSheets(true).empty());
    EXPECT_NE(ReadBytes(path), before);
}

TEST_F(Shell, AProjectOpenedFromAFileClosesWhenTheApplicationDoes) {
    const std::string folder = dir.file("amp");
    // The project is opened from a copy of its whole folder, so that nothing the program stores
    // can reach the fixture the other tests read.
    std::filesystem::copy(SourcePath("tools/tests/fixtures/amp"), folder, std::filesystem::copy_options::recursive);
    EXPECT_TRUE(OpenHandedIn(folder + "/amp.PRX").empty());
    ASSERT_NE(gProjectList, nullptr);
    EXPECT_TRUE(SheetWindowSheets(true).empty());
    EXPECT_EQ(AttemptAppClosure(false), 1);
    // The project opened no sheet windows, yet it has to be closed as part of the quit; an empty
    // project list shows that it was.
    EXPECT_EQ(gProjectList, nullptr);
}

}  // namespace
}  // namespace plexa::test
