// The symbol editor record without a window: opening a library item and a sheet's file symbol,
// loading a symbol, adding to it, flushing it back and reading the stored item again; the names
// of new file symbols and their limit; the statuses of opening; closing, validation and saving.
#include "symboleditor/symeditor.h"
#include "symboleditor/symmodified.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/filesymbols.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "model/elements.h"
#include "model/libitem.h"
#include "model/libitemdump.h"
#include "model/pindata.h"
#include "model/symboldata.h"
#include "platform/testseam_platform.h"
#include "symboleditor/symbolview.h"
#include "symboleditor/symlists.h"
#include "symboleditor/symopen.h"
#include "symboleditor/symtitle.h"
#include "symboleditor/sympins.h"
#include "symboleditor/tests/symeditor_testing.h"
#include "toolkit/vx_celledit.h"
#include "toolkit/vx_listview.h"
#include "toolkit/vx_window.h"

namespace plexa::test {
namespace {

// A library editor's item reference as the hooks see it.
struct FakeRef {
    // The flattened item, owned here: the sync hook replaces it and the fixture's TearDown frees
    // it.
    Handle data = nullptr;
    SymbolEditorRecord* editor = nullptr;
    // uses rises when the data is fetched and falls when it is released, so 0 means that each
    // fetch was matched. The other two only count calls.
    int32_t uses = 0, syncs = 0, rowUpdates = 0;
};
// The editor only hands the reference on to the hooks, so a FakeRef can take its place; these two
// casts go there and back.
FakeRef* AsFake(LibEditorItemRef* ref) { return reinterpret_cast<FakeRef*>(ref); }
LibEditorItemRef* AsRef(FakeRef* ref) { return reinterpret_cast<LibEditorItemRef*>(ref); }
// No object is behind this address. It serves as a non-null value to pass along, and reading
// through it would crash.
LibEditorRecord* const kLibrary = reinterpret_cast<LibEditorRecord*>(uintptr_t(0x1000));

// Fills in only the library's hooks and leaves the others as the caller set them.
void InstallLibraryHooks(SymbolEditorHooks* hooks) {
    hooks->getLibItemData = [](LibEditorRecord*, LibEditorItemRef* ref) {
        ++AsFake(ref)->uses;
        return AsFake(ref)->data;
    };
    hooks->releaseLibItemData = [](LibEditorItemRef* ref) { --AsFake(ref)->uses; };
    hooks->setLibItemEditor = [](LibEditorItemRef* ref, SymbolEditorRecord* editor) { AsFake(ref)->editor = editor; };
    hooks->updateLibItemRow = [](LibEditorRecord*, LibEditorItemRef* ref, bool) { ++AsFake(ref)->rowUpdates; };
    // Stores the editor's item back into the reference, as a library editor would.
    hooks->syncLibItemRef = [](LibEditorRecord*, LibEditorItemRef* ref) {
        FakeRef* fake = AsFake(ref);
        ++fake->syncs;
        // The call is counted before this test, so syncs tells how often the editor asked and not
        // how often something was stored.
        if (!(fake->editor->state & kSymEditItemModified)) return;
        Handle flat = FlattenSymbolEditorItem(fake->editor, nullptr);
        // The old data is freed only after the new handle is known to exist, so a failed flatten
        // keeps the last stored item.
        ASSERT_NE(flat, nullptr);
        MemFree(fake->data);
        fake->data = flat;
        fake->editor->state &= uint16_t(~kSymEditItemModified);
    };
}

// Fixture for editors without a window. Tests of library items go through OpenInLibrary and ref;
// the others create an editor directly or use the sheet of the base class.
class SymEdit : public SymEditTest {
protected:
    // The stored item goes last, so it is still there while the base class takes down what the
    // test left open. Tests without the library leave ref.data null.
    void TearDown() override {
        SymEditTest::TearDown();
        if (ref.data) MemFree(ref.data);
    }
    // A new component of the name, prefix "U", in the fake library, opened with the hooks given
    // and the library's.
    SymbolEditorRecord* OpenInLibrary(const char* name, SymbolEditorHooks hooks = {}) {
        // hooks is this function's own copy, so the caller's record does not get the library's
        // hooks. A test that needs the full set reads it back with GetSymbolEditorHooks.
        InstallLibraryHooks(&hooks);
        SetSymbolEditorHooks(hooks);
        LibraryItem* item = NewItem(kLibItemComponent, {name});
        SetLibraryItemRefPrefix(item, "U");
        // The item is flattened and then destroyed, so the editor has to build its own from the
        // stored data, as it would in a real library.
        ref.data = Flat(item);
        DestroyLibraryItem(item);
        return OpenLibSymbolEditor(kLibrary, AsRef(&ref));
    }
    FakeRef ref;
};

TEST_F(SymEdit, ALibraryItemGetsARectangleAndAPinAndReadsBackThroughItsDump) {
    SymbolEditorRecord* editor = OpenInLibrary("Amp");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(CurrEdit, editor);
    EXPECT_EQ(ref.editor, editor);
    // The data was fetched for opening and released again before the call returned; the editor
    // works on its own item.
    EXPECT_EQ(ref.uses, 0);
    // The reference remembers its editor, so the second call finds that one and does not load the
    // item again.
    EXPECT_EQ(OpenLibSymbolEditor(kLibrary, AsRef(&ref)), editor);  // the same reference twice
    EXPECT_EQ(CountSymbolEditors(), 1);
    ASSERT_NE(editor->section, nullptr);  // a first symbol and section were made

    AddRect(editor, {48, 48}, {96, 120});
    ElementRecord* pin = AddPin(editor, {72, 24}, {72, 48}, "IN", "1");
    AddPinText(editor, pin, kTextKindPinNumber, {68, 30});
    // Closing flushes the lists into the item, then has the reference synced and tells it that its
    // editor is gone. The checks below follow these steps.
    EXPECT_TRUE(CloseLibrarySymbolEditor(editor, true, true));
    EXPECT_EQ(ref.syncs, 1);
    EXPECT_EQ(ref.editor, nullptr);
    EXPECT_EQ(CountSymbolEditors(), 0);
    // The dump shows (h, v) relative to the pin's first end, which was at h 24, v 72. The
    // rectangle's corner at h 48, v 48 becomes (24,-24), its far corner at h 120, v 96 becomes
    // (96,24), and the text at h 30, v 68 becomes (6,-4).
    EXPECT_EQ(Reread(ref.data),
              "item kind 0 prefix \"U\" flags 0x1\n"
              "name \"Amp\" package 0\n"
              "symbol 0 \"\" flags 0x0 grid 12 place 3 res 96\n"
              "  pin 0 \"IN\" type 0x01\n"
              "  main graphics (24,-24)-(97,25) all (-2,-24)-(97,25)\n"
              "    E1 node (0,0)-(24,0) pen 1\n"
              "    E2 rect (24,-24)-(96,24) pen 1\n"
              "    T1 kind 0x4000 at (6,-4) \"\"\n"
              "  alternate none\n"
              "section \"A\" symbol 0 pins 1 set0 \"1\"\n");
}

TEST_F(SymEdit, ReopeningLoadsThePinsWithTheirDataAndNumbers) {
    LibraryItem* item = NewItem(kLibItemComponent, {"Amp"});
    SymbolEditorRecord* editor = CreateSymbolEditor(item, 0);
    ASSERT_NE(editor, nullptr);
    AddRect(editor, {48, 48}, {96, 120});
    AddPin(editor, {72, 24}, {72, 48}, "IN", "3");
    AddPin(editor, {60, 144}, {60, 120}, "OUT", "7", kPinOutput);
    // Moves the drawing from the editor's lists into the item. Flattening reads the item, so
    // without this step the new elements would be missing from it.
    ASSERT_TRUE(FlushSymbolEditor(editor, false));
    Handle flat = FlattenSymbolEditorItem(editor, nullptr);
    DestroySymbolEditor(editor);
    LibraryItem* again = nullptr;
    // The item is built anew from the flat data alone, so what the second editor shows has been
    // through storage. The flat handle is not needed once this returns.
    ASSERT_EQ(InflateLibraryItem(flat, &again, true), 0);
    MemFree(flat);
    editor = CreateSymbolEditor(again, 0);
    ASSERT_NE(editor, nullptr);
    const std::vector<ElementRecord*> elements = Elements(editor->elementLists[0]);
    ASSERT_EQ(elements.size(), 3u);
    // Sorted: the upper pin first; the symbol's top-left lands on the grid 48 units in.
    EXPECT_EQ(PinName(editor, elements[0]), "OUT");
    EXPECT_EQ(PinNumber(editor, elements[0]), "7");
    EXPECT_EQ(PinName(editor, elements[1]), "IN");
    EXPECT_EQ(PinNumber(editor, elements[1]), "3");
    EXPECT_EQ(elements[2]->kind, kElementRect);
    EXPECT_EQ(elements[2]->rect.left % 12, 0);
    EXPECT_EQ(elements[1]->points.point1.h % 12, 0);
    EXPECT_EQ(editor->linkedPinCount, 2);
    // Placing the symbol on the grid and linking its pins while loading do not count as edits.
    EXPECT_FALSE(editor->state & kSymEditEdited);
}

TEST_F(SymEdit, LoadOffsetWithoutDrawingsIs48FromTheOriginOnTheGrid) {
    SymbolEditorRecord* editor = CreateSymbolEditor(NewItem(kLibItemComponent), 0);
    ASSERT_NE(editor, nullptr);
    Point offset{};
    // With the grid of 12, 48 is a grid point already. With 10 it is rounded to the nearest one,
    // 50, and with the grid lock off the grid is ignored.
    CalcSymbolLoadOffset(editor, 0, &offset);
    EXPECT_EQ(offset.v, 48);
    EXPECT_EQ(offset.h, 48);
    editor->grid = 10;
    CalcSymbolLoadOffset(editor, 0, &offset);
    EXPECT_EQ(offset.v, 50);
    EXPECT_EQ(offset.h, 50);
    editor->gridLock = false;
    CalcSymbolLoadOffset(editor, 0, &offset);
    EXPECT_EQ(offset.v, 48);
    // With a drawing: its top-left (texts and frames included) goes to 48 on the grid.
    editor->gridLock = true;
    editor->grid = 12;
    AddRect(editor, {100, 100}, {140, 150});
    AddFrame(editor, "Note", {90, 200});
    // The offset is worked out from the drawing stored in the item, so the new elements have to be
    // flushed first.
    ASSERT_TRUE(FlushSymbolEditor(editor, false));
    const Ptr data = GetLibSymbolData(editor->item, 0, 0);
    ASSERT_NE(data, nullptr);
    CalcSymbolLoadOffset(editor, 0, &offset);
    const auto* head = reinterpret_cast<const SymbolDataHead*>(data);
    // The offset is added to stored coordinates, so this says that the drawing's top edge ends up
    // below the origin.
    EXPECT_LT(-offset.v, head->all.top);  // the frame's top is above the rectangle's
    EXPECT_EQ(offset.v % 12, 0);
    EXPECT_EQ(offset.h % 12, 0);
}

TEST_F(SymEdit, AStoredGridOutside1To72LeavesTheEditorsGrid) {
    // 0 and 73 lie just outside the range and leave the default of 12; 8 and the upper limit 72
    // are taken over.
    for (const auto& [stored, expected] : std::vector<std::pair<uint8_t, int16_t>>{{0, 12}, {73, 12}, {8, 8}, {72, 72}}) {
        LibraryItem* item = NewItem(kLibItemComponent);
        ASSERT_EQ(AddLibSymbolDef(item, "P", nullptr, nullptr, nullptr, nullptr), 0);
        SetLibSymbolGrid(item, 0, stored);
        SymbolEditorRecord* editor = CreateSymbolEditor(item, 0);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->grid, expected) << int(stored);
        EXPECT_EQ(editor->resolution, 96);  // a resolution of 0 is none
        DestroySymbolEditor(editor);
    }
}

TEST_F(SymEdit, ANewPortGetsOnePinAndPortFlags) {
    SymbolEditorRecord* editor = CreateSymbolEditor(NewItem(kLibItemPort, {"IN"}), 0);
    ASSERT_NE(editor, nullptr);
    const std::vector<ElementRecord*> elements = Elements(editor->elementLists[0]);
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0]->kind, kElementNode);
    // 55 / 12 is about 4.6, so the nearest grid line is 5 * 12 = 60. The pin then runs 18 units to
    // the right, to h 78.
    EXPECT_EQ(elements[0]->points.point1.v, 60);  // the grid point nearest (55, 55)
    EXPECT_EQ(elements[0]->points.point1.h, 60);
    EXPECT_EQ(elements[0]->points.point2.v, 78);
    // A pin alone is a complete symbol for a port, while a component with only pins is refused.
    EXPECT_TRUE(ValidateSymbolEditorSymbol(editor));
    EXPECT_EQ(GetSymbolWindowIconId(editor), 2041);
    // Marks the symbol as edited so that the flush stores it.
    SetEditModified(editor, true);
    ASSERT_TRUE(FlushSymbolEditor(editor, false));
    EXPECT_EQ(GetLibSymbolFlags(editor->item, 0), kSymFlagNetSymbol | kSymFlagPort);
    EXPECT_EQ(GetLibSymbolData(editor->item, 0, 0), nullptr);  // only a pin
    elements[0]->penWidth = 2;
    // The pen width was written straight into the element, which tells the editor nothing, so the
    // change has to be reported by hand.
    SetEditModified(editor, true);
    ASSERT_TRUE(FlushSymbolEditor(editor, false));
    // The wider pin turns the port into a bus port. The flag is worked out from the pin during the
    // flush and comes on top of the other two.
    EXPECT_EQ(GetLibSymbolFlags(editor->item, 0), kSymFlagNetSymbol | kSymFlagPort | kSymFlagBusPort);
}

TEST_F(SymEdit, ASectionMadeForASingleSymbolItemAgreesWithItsDefinitionsPins) {
    // A port whose definition names pin data (as another writer may leave it) but no section.
    LibraryItem* item = NewItem(kLibItemPort, {"P"});
    // Two pins, two bytes each, hence the 4 bytes copied below.
    const uint16_t ids[2] = {0, 0};
    ASSERT_EQ(AddLibSymbolDef(item, "", nullptr, nullptr, nullptr,
                              reinterpret_cast<uint16_t*>(AllocPtrWithData(nullptr, ids, 4))),
              0);
    SymbolEditorRecord* editor = CreateSymbolEditor(item, 0);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->section, nullptr);
    // The new section takes its count from the definition's pin data. The symbol has no drawing,
    // so counting drawn pins would give 0.
    EXPECT_EQ(editor->section->pinCount, 2);
    // The drawing has no pins while the definition named two, so the flush has to bring the
    // definition and the section to the same count before flattening.
    AddRect(editor, {0, 0}, {10, 10});
    ASSERT_TRUE(FlushSymbolEditor(editor, false));
    // Starts at -1, so that the 0 checked below must have been written by the call.
    OSStatus status = -1;
    Handle flat = FlattenSymbolEditorItem(editor, &status);
    EXPECT_EQ(status, 0);
    ASSERT_NE(flat, nullptr);
    MemFree(flat);
}

TEST_F(SymEdit, TitleAndIcon) {
    SymbolEditorRecord* editor = CreateSymbolEditor(NewItem(kLibItemComponent), 0);
    ASSERT_NE(editor, nullptr);
    char title[64];
    GetSymbolEditorTitle(editor, title, sizeof title);
    EXPECT_STREQ(title, "Unnamed Item");
    // The blanks around the name are dropped when it is set, so the title is compared without
    // them.
    EXPECT_TRUE(SetLibraryItemNameInfo(editor->item, kLibAppendName, "  Amp ", 0));
    GetSymbolEditorTitle(editor, title, sizeof title);
    EXPECT_STREQ(title, "Amp");
    // A size of 3 leaves room for two characters and the terminator, so a long title is cut and
    // still ends properly.
    GetSymbolEditorTitle(editor, title, 3);
    EXPECT_STREQ(title, "Am");
    EXPECT_EQ(GetSymbolWindowIconId(editor), 2036);
    editor->state |= kSymEditFileSymbol;
    EXPECT_EQ(GetSymbolWindowIconId(editor), 2031);
}

// ---- Validation and closing ----

InvalidSymbolAnswer gAnswer = InvalidSymbolAnswer::kEdit;
// The hooks are lambdas that capture nothing, so they can reach only static data. Counter and
// answer therefore live outside the test, which sets both before it uses them.
int32_t gAsked = 0;

TEST_F(SymEdit, ClosingAPinsOnlyComponentAsksAndItsButtonsDoWhatTheySay) {
    EXPECT_STREQ(kInvalidSymbolEditButton, "Edit");
    EXPECT_STREQ(kInvalidSymbolCloseButton, "Close Anyway");
    SymbolEditorHooks hooks;
    hooks.askInvalidSymbol = [](SymbolEditorRecord*) {
        ++gAsked;
        return gAnswer;
    };
    // OpenInLibrary adds the library's hooks to its own copy, so the full set is read back below
    // before it is changed.
    SymbolEditorRecord* editor = OpenInLibrary("Pins", hooks);
    ASSERT_NE(editor, nullptr);
    AddPin(editor, {48, 48}, {48, 72}, "A", "1");
    EXPECT_FALSE(ValidateSymbolEditorSymbol(editor));
    hooks = GetSymbolEditorHooks();

    gAsked = 0;
    gAnswer = InvalidSymbolAnswer::kEdit;
    // The question comes before anything is flushed or synced. The Edit answer can then simply
    // stop the close, with the editor still marked as edited.
    EXPECT_FALSE(CloseLibrarySymbolEditor(editor, true, true));
    EXPECT_EQ(gAsked, 1);
    EXPECT_EQ(CountSymbolEditors(), 1);
    EXPECT_EQ(ref.syncs, 0);
    EXPECT_TRUE(editor->state & kSymEditEdited);  // nothing was flushed

    // Close Anyway keeps the edits: the pin reaches the item, whose view of only a pin is no
    // drawing.
    gAnswer = InvalidSymbolAnswer::kCloseAnyway;
    SymbolEditorHooks inspecting = hooks;
    // The item can be looked at only during the sync: once the close returns, the editor is gone.
    // This hook checks what would be stored and leaves ref.data as it was.
    inspecting.syncLibItemRef = [](LibEditorRecord*, LibEditorItemRef* r) {
        LibraryItem* synced = AsFake(r)->editor->item;
        EXPECT_EQ(GetLibSymbolData(synced, 0, 0), nullptr);
        // The pin is counted from the item's own data, so it is kept even though the view has no
        // drawing.
        EXPECT_EQ(CountLibSymbolPins(synced, 0, 0), 1);
        EXPECT_TRUE(AsFake(r)->editor->state & kSymEditItemModified);
        ++AsFake(r)->syncs;
    };
    SetSymbolEditorHooks(inspecting);
    EXPECT_TRUE(CloseLibrarySymbolEditor(editor, true, true));
    EXPECT_EQ(gAsked, 2);
    EXPECT_EQ(ref.syncs, 1);
    EXPECT_EQ(CountSymbolEditors(), 0);
}

TEST_F(SymEdit, WithoutAQuestionHookAnInvalidSymbolClosesKeepingItsEdits) {
    SymbolEditorRecord* editor = OpenInLibrary("Pins");
    ASSERT_NE(editor, nullptr);
    AddPin(editor, {48, 48}, {48, 72}, "A", "1");
    EXPECT_TRUE(CloseLibrarySymbolEditor(editor, true, true));
    // Without a hook to ask, closing acts as if Close Anyway had been answered: the edits still
    // reach the library.
    EXPECT_EQ(ref.syncs, 1);
    EXPECT_EQ(CountSymbolEditors(), 0);
}

// Counts the commits a RefusingList turned down; a test resets it before the close it watches.
int32_t gListFlushes = 0;

// A list view shown for the editor's list tab, its one cell being typed into, whose every commit
// is refused (and counted in gListFlushes).
class RefusingList {
public:
    // Builds the window and its list, hands it to the editor and starts editing the cell. If a
    // step fails, Editing() stays false, so a test has to check that before it relies on the
    // refusal.
    explicit RefusingList(SymbolEditorRecord* editor) : editor_(editor) {
        VXInitWindows();
        const Rect content{60, 60, 360, 660};
        window_ = VXCreateWindow(kVXWindowDocument, 0, 0, 0, 0, 0, &content, "List", 0, nullptr,
                                 [](VXWindowRecordTag*, VXEventRecord*) -> int32_t { return 0; });
        if (!window_) return;
        // Kept because the window may be destroyed before this object; the destructor asks by id
        // whether it still exists.
        id_ = window_->windowID;
        VXInstallListView(window_, nullptr, 16, sizeof(int32_t), kVXListEditCells, Hook);
        // The list has one row whose data is a single int32_t, the record size given to
        // VXInstallListView above.
        const int32_t row = 0;
        VXInsertListViewItemData(window_, 0, &row, 1);
        // Makes this the list the editor asks to commit its edits when it flushes; without it the
        // refusal would not reach the editor.
        SetSymbolEditorListWindow(editor, window_);
        editing_ = VXSetListViewEditFocus(window_, 0, 1) == 1;
    }
    ~RefusingList() {
        // The test may have closed the editor already. Its pointer is only compared with those of
        // the open editors and used when it is among them.
        for (int32_t i = 0; i < CountSymbolEditors(); ++i)
            if (GetIndexedSymbolEditor(i) == editor_) SetSymbolEditorListWindow(editor_, nullptr);
        if (window_ && VXGetWindowFromId(id_)) VXDestroyWindow(window_);
        TestResetPlatform();
    }
    bool Editing() const { return editing_; }

private:
    // Answers only the messages needed to edit one cell: where its field goes, its text and state,
    // that it was changed, and that the commit failed.
    static int32_t Hook(VXWindowRecordTag*, int32_t message, VXListViewHookRecord* record) {
        switch (message) {
            case kVXListEditRect:
                record->rect = {1, 10, 15, 70};
                record->fieldWidth = 60;
                return 0;
            case kVXListFetchText: std::snprintf(record->text, kVXListCellTextSize, "%s", "1"); return 0;
            case kVXListEditState: return 3;
            case kVXListDirtyTest: return 0;  // the cell was changed
            case kVXListCommit: ++gListFlushes; return 0;  // and its text is refused
            default: return 0;
        }
    }
    SymbolEditorRecord* editor_;
    VXWindowRecordTag* window_ = nullptr;
    int32_t id_ = 0;
    bool editing_ = false;
};

TEST_F(SymEdit, AListTabThatRefusesItsEditsKeepsTheEditorOpen) {
    SymbolEditorRecord* editor = OpenInLibrary("Amp");
    ASSERT_NE(editor, nullptr);
    AddRect(editor, {0, 0}, {10, 10});
    // The list's edits count only while its tab is the current one, so the tab is chosen before
    // the close.
    editor->currentTab = kSymEditTabPins;
    RefusingList list(editor);
    ASSERT_TRUE(list.Editing());
    gListFlushes = 0;
    // The commit is tried once and refused. The close stops there, before the item is synced, so
    // nothing half-done reaches the library.
    EXPECT_FALSE(CloseLibrarySymbolEditor(editor, true, true));
    EXPECT_EQ(gListFlushes, 1);
    EXPECT_EQ(ref.syncs, 0);
    EXPECT_EQ(CountSymbolEditors(), 1);
    // Closing without flushing closes.
    EXPECT_TRUE(CloseLibrarySymbolEditor(editor, false, false));
    EXPECT_EQ(ref.syncs, 0);
}

// Switching to another symbol, or copying the open one, stores the open symbol first; while its
// list tab refuses the edits, the symbol stays open with them and no copy of the stale drawing is made.
TEST_F(SymEdit, AListTabThatRefusesItsEditsKeepsItsSymbolOpen) {
    SymbolEditorRecord* editor = OpenInLibrary("Amp");
    ASSERT_NE(editor, nullptr);
    AddRect(editor, {0, 0}, {10, 10});
    // Adds a second symbol straight to the item, to have something to switch to; the editor stays
    // on its first one.
    const int32_t other = AddLibSymbolDef(editor->item, "B", nullptr, nullptr, nullptr, nullptr);
    ASSERT_GT(other, editor->symbol);
    const int32_t symbol = editor->symbol;
    const int32_t symbols = editor->item->head.symbolCount;
    editor->currentTab = kSymEditTabPins;
    RefusingList list(editor);
    ASSERT_TRUE(list.Editing());
    // Copying reads the stored symbol, so the open one must be flushed first. The refusal gives -1
    // and the item's symbol count stays the same.
    EXPECT_EQ(NewLibItemSymbol(editor, symbol, "Copy"), -1);
    EXPECT_EQ(editor->item->head.symbolCount, symbols);
    // This call returns nothing, so the refused switch shows only in the symbol index and in the
    // rectangle that is still in the list.
    SetSymbolEditorSymbol(editor, other, nullptr);
    EXPECT_EQ(editor->symbol, symbol);
    EXPECT_EQ(Elements(editor->elementLists[kSymbolViewPrimary]).size(), 1u);
    EXPECT_TRUE(CloseLibrarySymbolEditor(editor, false, false));
}

TEST_F(SymEdit, AnItemFromANewerVersionIsRefusedWithItsMessage) {
    // Static, as the hook below captures nothing and could not reach ordinary locals.
    static OSStatus reported = 0;
    static std::string message;
    SymbolEditorHooks hooks;
    InstallLibraryHooks(&hooks);
    hooks.reportError = [](OSStatus status, const char* text) {
        reported = status;
        message = text ? text : "";
    };
    SetSymbolEditorHooks(hooks);
    LibraryItem* item = NewItem(kLibItemComponent, {"Amp"});
    ref.data = Flat(item);
    DestroyLibraryItem(item);
    (*ref.data)[kFlatItemVersionOffset] = 5;  // little-endian version 5
    EXPECT_EQ(OpenLibSymbolEditor(kLibrary, AsRef(&ref)), nullptr);
    EXPECT_EQ(reported, status::kVersionTooNew);
    EXPECT_EQ(message, kNewerItemMessage);
    // The data was fetched to read its version and has to be released on the failing path as well.
    EXPECT_EQ(ref.uses, 0);
    EXPECT_EQ(CountSymbolEditors(), 0);
    // A reference without data opens nothing and says nothing.
    MemFree(ref.data);
    // Set to null after the free, so that TearDown does not free the same handle again.
    ref.data = nullptr;
    reported = 0;
    EXPECT_EQ(OpenLibSymbolEditor(kLibrary, AsRef(&ref)), nullptr);
    EXPECT_EQ(reported, 0);
}

// ---- File symbols ----

TEST_F(SymEdit, AFileSymbolNameIsMadeUniqueAmongTheSheets) {
    // The name comes from the sheet's file name without its extension.
    SetFileSpecName(&sheet.fileSpec, "Amp.SHX");
    char name[kFileSymbolNameLength + 1];
    ProposeFileSymbolName(&sheet, name);
    EXPECT_STREQ(name, "Amp");
    AddFileSymbol({"Amp"});
    // The second name of an entry counts as well, and case is ignored: "amp 1" takes "Amp 1", so
    // the next free number is 2.
    AddFileSymbol({"Other", "amp 1"});
    ProposeFileSymbolName(&sheet, name);
    EXPECT_STREQ(name, "Amp 2");
    AddFileSymbol({"AMP 2"});
    ProposeFileSymbolName(&sheet, name);
    EXPECT_STREQ(name, "Amp 3");
    SetFileSpecName(&sheet.fileSpec, "Filter.asc");
    ProposeFileSymbolName(&sheet, name);
    EXPECT_STREQ(name, "Filter");
    // A sheet without a file name gives an empty proposal, and no number is added to it.
    SetFileSpecName(&sheet.fileSpec, "");
    ProposeFileSymbolName(&sheet, name);
    EXPECT_STREQ(name, "");
    // A long name keeps its number within the limit.
    const std::string longName(80, 'x');
    SetFileSpecName(&sheet.fileSpec, (longName + ".SHX").c_str());
    // Takes the name that the 80 letters are cut to, which forces a number onto the next proposal.
    AddFileSymbol({std::string(63, 'x').c_str()});
    ProposeFileSymbolName(&sheet, name);
    // 61 letters plus the blank and the digit make 63 characters, the length of the taken name.
    // The letters are shortened, so the number that makes the name unique is not cut off.
    EXPECT_EQ(std::string(name), std::string(61, 'x') + " 1");
}

std::string gProposed;

TEST_F(SymEdit, ANewFileSymbolIsNamedAskedForAndLinked) {
    static int32_t built = 0;
    SymbolEditorHooks hooks;
    hooks.askFileSymbolName = [](char* name) {
        gProposed = name;
        return true;
    };
    hooks.buildStandardFileSymbol = [](SymbolEditorRecord*) { ++built; };
    SetSymbolEditorHooks(hooks);
    SetFileSpecName(&sheet.fileSpec, "Amp.SHX");
    AddFileSymbol({"Amp"});
    AddFileSymbol({"Amp 1"});
    SymbolEditorRecord* editor = nullptr;
    built = 0;
    // No name and an index of -1 ask for a new file symbol.
    EXPECT_EQ(OpenSheetFileSymbolEditor(&sheet, nullptr, -1, true, &editor), status::kNoErr);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(gProposed, "Amp 2");
    EXPECT_EQ(built, 1);
    EXPECT_EQ(CountFileSymbols(&sheet), 3);
    FileSymbolEntry* entry = GetIndexedFileSymbol(&sheet, 2);
    EXPECT_EQ(entry->editor, editor);
    // The entry is made as soon as the editor opens, but it has no item until the first save or
    // close stores one.
    EXPECT_EQ(entry->item, nullptr);
    EXPECT_EQ(GetFileSymbolFromEditor(editor), entry);
    EXPECT_EQ(editor->sheet, &sheet);
    EXPECT_EQ(CurrEdit, editor);
    EXPECT_TRUE(editor->state & kSymEditFileSymbol);
    // Compared with the whole mask, because a plain test would pass with just one of its bits set.
    EXPECT_EQ(editor->symbolFlags & kSymFlagsStandardSymbol, kSymFlagsStandardSymbol);
    char title[64];
    GetSymbolEditorTitle(editor, title, sizeof title);
    EXPECT_STREQ(title, "Amp 2");
    // Its name counts while it is open and not yet stored.
    EXPECT_TRUE(IsFileSymbolNameTaken(&sheet, "amp 2"));
    // The unsaved symbol is found by name, in another case. The status says that its editor was
    // open already, and that same editor comes back.
    SymbolEditorRecord* again = nullptr;
    EXPECT_EQ(OpenSheetFileSymbolEditor(&sheet, "AMP 2", -1, true, &again), kFileSymbolEditorWasOpen);
    EXPECT_EQ(again, editor);
    // Discarded, the never-stored entry goes with it.
    EXPECT_TRUE(CloseSheetSymbolEditor(editor, true));
    EXPECT_EQ(CountFileSymbols(&sheet), 2);
}

TEST_F(SymEdit, ASheetWith97FileSymbolsGetsNoNewOne) {
    // Fills the sheet to exactly kMaxFileSymbols entries, 96 as the counts below show. An entry
    // takes up a place even without an item.
    for (int i = 0; i < kMaxFileSymbols; ++i) CreateFileSymbol(&sheet)->item = nullptr;
    // Entries without items count; the 97th can still be made.
    SymbolEditorHooks hooks;
    hooks.askFileSymbolName = [](char* name) {
        std::strcpy(name, "Sym");
        return true;
    };
    SetSymbolEditorHooks(hooks);
    SymbolEditorRecord* editor = nullptr;
    EXPECT_EQ(OpenSheetFileSymbolEditor(&sheet, nullptr, -1, false, &editor), status::kNoErr);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(CountFileSymbols(&sheet), 97);
    // A value that is not null, so that the check below proves the call cleared it when it
    // refused.
    SymbolEditorRecord* refused = reinterpret_cast<SymbolEditorRecord*>(uintptr_t(1));
    // The list is full at 97, one more than kMaxFileSymbols, because the limit is tested before an
    // entry is added.
    EXPECT_EQ(OpenSheetFileSymbolEditor(&sheet, nullptr, -1, false, &refused), kFileSymbolListFull);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(CountFileSymbols(&sheet), 97);
    EXPECT_EQ(CurrEdit, nullptr);  // opened without showing
}

TEST_F(SymEdit, OpeningStatusesTellOpenedFromFoundFromFailed) {
    static int32_t updates = 0;
    static OSStatus reported = 0;
    SymbolEditorHooks hooks;
    hooks.updateFileSymbolPins = [](SymbolEditorRecord*) {
        ++updates;
        return false;
    };
    hooks.reportError = [](OSStatus status, const char*) { reported = status; };
    hooks.askFileSymbolName = [](char*) { return false; };
    SetSymbolEditorHooks(hooks);
    AddFileSymbol({"Amp", "Amplifier"});
    FileSymbolEntry* damaged = CreateFileSymbol(&sheet);
    // Stored data that cannot be read as an item, so the entry exists but opening it has to fail.
    damaged->item = AllocHandleWithData(nullptr, "\x34\x12\0\0\0\0\1\4\0", 9);

    SymbolEditorRecord* editor = nullptr;
    updates = 0;
    // Matches the second name of the entry without regard to case.
    EXPECT_EQ(OpenSheetFileSymbolEditor(&sheet, "amplifier", -1, false, &editor), status::kNoErr);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(updates, 1);  // an existing file symbol follows the sheet's ports
    SymbolEditorRecord* found = nullptr;
    EXPECT_EQ(OpenSheetFileSymbolEditor(&sheet, nullptr, 0, false, &found), kFileSymbolEditorWasOpen);
    EXPECT_EQ(found, editor);
    // A name that is not there gives kNotFound and makes no new symbol; only a missing name
    // together with index -1 does that.
    EXPECT_EQ(OpenSheetFileSymbolEditor(&sheet, "Filter", -1, false, &found), status::kNotFound);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(OpenSheetFileSymbolEditor(&sheet, nullptr, 5, false, &found), status::kNotFound);
    // The name hook returns false, which ends the opening before an entry is made, as the count of
    // 2 shows.
    EXPECT_EQ(OpenSheetFileSymbolEditor(&sheet, nullptr, -1, false, &found), status::kUserCancelled);
    EXPECT_EQ(CountFileSymbols(&sheet), 2);
    reported = 0;
    const OSStatus bad = OpenSheetFileSymbolEditor(&sheet, nullptr, 1, false, &found);
    // The caller gets the same negative status that was reported. The entry keeps its place and is
    // not linked to an editor that failed to open.
    EXPECT_LT(bad, 0);
    EXPECT_EQ(reported, bad);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(damaged->editor, nullptr);
    EXPECT_EQ(CountFileSymbols(&sheet), 2);  // a stored entry stays
    EXPECT_EQ(OpenSheetFileSymbolEditor(nullptr, "Amp", -1, false, &found), status::kParamErr);
}

TEST_F(SymEdit, ClosingAFileSymbolStoresItIntoTheSheet) {
    static int32_t marks = 0;
    SymbolEditorHooks hooks;
    hooks.markSheetsWithChildSymbols = [](SheetRecord*) { ++marks; };
    SetSymbolEditorHooks(hooks);
    SetFileSpecName(&sheet.fileSpec, "Amp.SHX");
    SymbolEditorRecord* editor = nullptr;
    ASSERT_EQ(OpenSheetFileSymbolEditor(&sheet, nullptr, -1, false, &editor), status::kNoErr);
    FileSymbolEntry* entry = GetIndexedFileSymbol(&sheet, 0);
    // Making the file symbol may have marked the sheet already, so the flags are cleared to watch
    // the edit alone.
    sheet.modifiedFlags = 0;
    AddRect(editor, {0, 0}, {48, 96});
    EXPECT_EQ(sheet.modifiedFlags & 1, 1);  // the first edit tells the sheet
    marks = 0;
    EXPECT_TRUE(CloseSheetSymbolEditor(editor, false));
    EXPECT_EQ(marks, 1);
    EXPECT_EQ(CountSymbolEditors(), 0);
    // The entry was empty until now; closing without discarding gives it its item and unlinks the
    // editor.
    ASSERT_NE(entry->item, nullptr);
    EXPECT_EQ(entry->editor, nullptr);
    // With no pins, the drawing's own top-left corner is the origin. The rectangle is 96 wide and
    // 48 high, and its bounds reach one unit further, to (97,49).
    EXPECT_EQ(Reread(entry->item),
              "item kind 0 prefix \"U\" flags 0x1\n"
              "name \"Amp\" package 0\n"
              "symbol 0 \"\" flags 0xB000 grid 12 place 3 res 96\n"
              "  main graphics (0,0)-(97,49) all (0,0)-(97,49)\n"
              "    E1 rect (0,0)-(96,48) pen 1\n"
              "  alternate none\n"
              "section \"A\" symbol 0 pins 0\n");
}

TEST_F(SymEdit, SavingKeepsTheEditorOnItsSymbolWhenFlatteningDropsAnother) {
    SetFileSpecName(&sheet.fileSpec, "Amp.SHX");
    SymbolEditorRecord* editor = nullptr;
    ASSERT_EQ(OpenSheetFileSymbolEditor(&sheet, nullptr, -1, false, &editor), status::kNoErr);
    // Symbol 0 stays empty; symbol 1 gets a drawing. Flattening drops symbol 0.
    ASSERT_EQ(NewLibItemSymbol(editor, -1, "Real"), 1);
    EXPECT_EQ(editor->symbol, 1);
    AddRect(editor, {0, 0}, {48, 96});
    ASSERT_TRUE(SaveSheetSymbolEditor(editor, false));
    // With the empty symbol dropped, "Real" moves from index 1 to 0, and the editor's index has to
    // follow.
    EXPECT_EQ(editor->symbol, 0);
    EXPECT_FALSE(editor->state & (kSymEditEdited | kSymEditItemModified));
    FileSymbolEntry* entry = GetIndexedFileSymbol(&sheet, 0);
    // A second edit after the renumbering: with a stale index it would be stored in the wrong
    // symbol or lost.
    AddRect(editor, {60, 0}, {72, 96});
    ASSERT_TRUE(SaveSheetSymbolEditor(editor, false));
    const std::string dump = Reread(entry->item);
    EXPECT_NE(dump.find("symbol 0 \"Real\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("E2 rect"), std::string::npos) << dump;  // the second rectangle is there
    EXPECT_EQ(dump.find("symbol 1"), std::string::npos) << dump;
}

TEST_F(SymEdit, SavingASymbolOfOnlyPinsShowsWhatTheItemHolds) {
    SetFileSpecName(&sheet.fileSpec, "Amp.SHX");
    SymbolEditorRecord* editor = nullptr;
    ASSERT_EQ(OpenSheetFileSymbolEditor(&sheet, nullptr, -1, false, &editor), status::kNoErr);
    AddPin(editor, {0, 0}, {0, 24}, "A", "1");
    ASSERT_TRUE(SaveSheetSymbolEditor(editor, false));
    // The drawing of only a pin is no drawing: the item dropped the symbol; the editor shows a new
    // empty one.
    EXPECT_EQ(editor->item->head.symbolCount, 1);
    EXPECT_EQ(editor->symbol, 0);
    EXPECT_TRUE(Elements(editor->elementLists[0]).empty());
    // The stored item has no symbol or section at all. The empty symbol that the editor shows
    // exists only in the editor.
    EXPECT_EQ(Reread(GetIndexedFileSymbol(&sheet, 0)->item),
              "item kind 0 prefix \"U\" flags 0x1\nname \"Amp\" package 0\n");
}

TEST_F(SymEdit, ActivationBringsTheFileSymbolsPinsInLineWhenThePortsChanged) {
    static int32_t updates = 0;
    SymbolEditorHooks hooks;
    hooks.updateFileSymbolPins = [](SymbolEditorRecord*) {
        ++updates;
        return true;
    };
    SetSymbolEditorHooks(hooks);
    AddFileSymbol({"Amp"});
    SymbolEditorRecord* editor = nullptr;
    ASSERT_EQ(OpenSheetFileSymbolEditor(&sheet, "Amp", -1, false, &editor), status::kNoErr);
    // Opening a stored file symbol already runs the hook once, so the counter is cleared before
    // activation is watched.
    updates = 0;
    DoSymbolEditorActivate(editor);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(CurrEdit, editor);
    // The flag is the only cause for an update on activation. It is cleared afterwards, so the
    // next activation does not repeat the work.
    editor->state |= kSymEditSheetPortsChanged;
    DoSymbolEditorActivate(editor);
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(editor->state & kSymEditSheetPortsChanged);
    DestroySymbolEditor(editor);
    EXPECT_EQ(CurrEdit, nullptr);
    EXPECT_EQ(CountFileSymbols(&sheet), 1);  // a stored file symbol stays
}

// ---- Both views ----

TEST_F(SymEdit, AnAlternateViewOfOnlyPinsStoresNoAlternateDrawing) {
    SymbolEditorRecord* editor = CreateSymbolEditor(NewItem(kLibItemComponent, {"X"}), 0);
    ASSERT_NE(editor, nullptr);
    AddRect(editor, {0, 0}, {48, 48});
    AddPin(editor, {24, -24}, {24, 0}, "A", "1");
    // Copies the pins from the primary view, so the alternate one gets a companion for the pin but
    // not the rectangle.
    SynchAltSymbolNodes(editor, kSymbolViewPrimary);
    ASSERT_EQ(Elements(editor->elementLists[1]).size(), 1u);
    ASSERT_TRUE(FlushSymbolEditor(editor, false));
    EXPECT_NE(GetLibSymbolData(editor->item, 0, 0), nullptr);
    // The companion alone makes no drawing, so nothing is stored for the alternate view, although
    // its list is not empty.
    EXPECT_EQ(GetLibSymbolData(editor->item, 0, 1), nullptr);
}

TEST_F(SymEdit, PinsOfTheAlternateViewFollowThePrimary) {
    SymbolEditorRecord* editor = CreateSymbolEditor(NewItem(kLibItemComponent, {"X"}), 0);
    ASSERT_NE(editor, nullptr);
    AddRect(editor, {0, 0}, {48, 48});
    ElementRecord* a = AddPin(editor, {12, -24}, {12, 0}, "A", "1");
    ElementRecord* b = AddPin(editor, {36, -24}, {36, 0}, "B", "2");
    AddPinText(editor, a, kTextKindPinName, {8, -20});
    AddPinText(editor, b, kTextKindPinName, {32, -20});
    SetSymbolViewContext(editor, kSymbolViewAlternate);
    // The alternate view needs a shape of its own; with only companions in it, no alternate
    // drawing would be stored.
    AddRect(editor, {0, 0}, {60, 60});
    SetSymbolViewContext(editor, kSymbolViewPrimary);
    ASSERT_TRUE(FlushSymbolEditor(editor, false));  // the primary view is current: it leads
    std::vector<ElementRecord*> alternate = Elements(editor->elementLists[1]);
    // Two companions and the alternate view's own rectangle; the primary rectangle is not copied.
    ASSERT_EQ(alternate.size(), 3u);
    EXPECT_EQ(alternate[0]->kind, kElementNode);
    // Companions share the pin's data and numbers, which is how a pin is recognised in the other
    // view.
    EXPECT_EQ(ElementAs<NodeElement>(alternate[0])->pinData, ElementAs<NodeElement>(a)->pinData);
    EXPECT_EQ(ElementAs<NodeElement>(alternate[1])->pinNumbers, ElementAs<NodeElement>(b)->pinNumbers);
    // The last argument names the view the given node is in; the result comes from the other one.
    EXPECT_EQ(GetCompanionNode(editor, a, kSymbolViewPrimary), alternate[0]);
    EXPECT_EQ(GetCompanionNode(editor, alternate[1], kSymbolViewAlternate), b);
    EXPECT_EQ(editor->textLists[1]->count, 2u);  // the pin texts were copied
    EXPECT_NE(GetLibSymbolData(editor->item, 0, 1), nullptr);

    // A pin deleted from the primary view leaves the alternate one with its texts.
    for (void* item = LLFirst(editor->textLists[0]); item;) {
        auto* text = static_cast<TextRecord*>(item);
        // The next text is fetched before this one may be freed, as its link is gone afterwards.
        item = LLGetNext(editor->textLists[0], item);
        // A pin's texts refer to it by its address in owner. They are removed before the pin,
        // while that address is still valid.
        if (text->owner == reinterpret_cast<intptr_t>(a)) LLRemoveOrFree(editor->textLists[0], text, nullptr, true);
    }
    LLRemoveOrFree(editor->elementLists[0], a, nullptr, true);
    // The list was changed directly, so the editor has to be told before the flush.
    SetEditModified(editor, true);
    ASSERT_TRUE(FlushSymbolEditor(editor, false));
    alternate = Elements(editor->elementLists[1]);
    ASSERT_EQ(alternate.size(), 2u);
    EXPECT_EQ(ElementAs<NodeElement>(alternate[0])->pinData, ElementAs<NodeElement>(b)->pinData);
    EXPECT_EQ(editor->textLists[1]->count, 1u);
    EXPECT_EQ(CountLibSymbolPins(editor->item, 0, 0), 1);

    // A pin added to the alternate view reaches the primary one with its text.
    SetSymbolViewContext(editor, kSymbolViewAlternate);
    ElementRecord* c = AddPin(editor, {60, 72}, {60, 60}, "C", "3");
    AddPinText(editor, c, kTextKindPinName, {56, 76});
    // The alternate view is current now, so it leads and the primary view gets the missing pin.
    // Had the primary led, c would have been taken for a deleted pin.
    ASSERT_TRUE(FlushSymbolEditor(editor, false));
    const std::vector<ElementRecord*> primary = Elements(editor->elementLists[0]);
    // What is left in the primary view is b and the rectangle, with the companion of c added. The
    // two texts belong to b and c.
    ASSERT_EQ(primary.size(), 3u);
    ElementRecord* companion = GetCompanionNode(editor, c, kSymbolViewAlternate);
    ASSERT_NE(companion, nullptr);
    EXPECT_EQ(PinName(editor, companion), "C");
    EXPECT_EQ(editor->textLists[0]->count, 2u);
    EXPECT_EQ(CountLibSymbolPins(editor->item, 0, 0), 2);
}

TEST_F(SymEdit, PinsLoadedOutOfOrderAreStoredInOrderWithTheirNumbersAndData) {
    // A drawing whose pins are not in the canonical order (as an older writer left it), with the
    // ids and numbers in that order.
    LibraryItem* item = NewItem(kLibItemComponent, {"Old"});
    LinkListHeader* elements = CreateElementList(nullptr);
    // Points are (v, h), so this pin lies at v 40, below the next one at v 0. In the canonical
    // order the upper pin comes first, the reverse of the order here.
    LLAppend(elements, BuildNodeElement({40, 0}, {40, 20}, 1, 0, false, 0, false, 0, false, 0));   // LOW
    LLAppend(elements, BuildNodeElement({0, 0}, {0, 20}, 1, 0, false, 0, false, 0, false, 0));     // HIGH
    LLAppend(elements, BuildCommonElement(kElementRect, {0, 20}, {40, 60}, 1, 0, 0, false, false, 0, false, 0, false));
    Handle data = ElementsToSymbolData(elements, nullptr, nullptr, item->stringBlock, false, nullptr);
    DestroyElementList(elements);
    ASSERT_NE(data, nullptr);
    Handle record = CreateNewPinData();
    SetPinDataName(record, item->stringBlock, "LOW");
    // The table keeps its own copy, so the same record can be renamed and added again for the
    // second pin, then destroyed.
    const auto low = uint16_t(AddPinDataToTable(item->pinTable, record));
    SetPinDataName(record, item->stringBlock, "HIGH");
    const auto high = uint16_t(AddPinDataToTable(item->pinTable, record));
    DestroyPinData(record);
    // In the order of the drawing, LOW then HIGH, as the position links a pin to its data.
    const uint16_t ids[2] = {low, high};
    // The definition takes plain pointers that it keeps, so the drawing is copied out of its
    // handle, which is freed afterwards.
    ASSERT_EQ(AddLibSymbolDef(item, "P", AllocPtrWithData(nullptr, *data, SizeOfHandle(data)), nullptr, nullptr,
                              reinterpret_cast<uint16_t*>(AllocPtrWithData(nullptr, ids, 4))),
              0);
    MemFree(data);
    LibSection* section = CreateLibSection();
    section->symbolIndex = 0;
    SetLibSectionSuffix(section, item->stringBlock, "A");
    ASSERT_TRUE(SetLibSectionPinCount(section, 2));
    ASSERT_TRUE(CreateLibSectionPinSet(section, 0, -1));
    // Position 0 is LOW and gets "10"; position 1 is HIGH and gets "20".
    SetLibSectionPinNumber(section, item->stringBlock, 0, 0, "10");
    SetLibSectionPinNumber(section, item->stringBlock, 0, 1, "20");
    AddSectionToLibItem(item, section, true);

    SymbolEditorRecord* editor = CreateSymbolEditor(item, 0);
    ASSERT_NE(editor, nullptr);
    // Loading leaves the stored order alone; the pins are sorted only by the flush.
    EXPECT_EQ(PinName(editor, Elements(editor->elementLists[0])[0]), "LOW");
    ASSERT_TRUE(FlushSymbolEditor(editor, false));  // nothing edited, but the order changed
    Handle flat = FlattenSymbolEditorItem(editor, nullptr);
    const std::string dump = Reread(flat);
    MemFree(flat);
    EXPECT_NE(dump.find("  pin 0 \"HIGH\" type 0x00\n  pin 1 \"LOW\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("E1 node (0,0)-(20,0)"), std::string::npos) << dump;  // HIGH first, at the origin
    // The numbers have moved with their pins: HIGH is now first with "20", then LOW with "10".
    // Sorting the nodes without the numbers would have swapped the two.
    EXPECT_NE(dump.find("section \"A\" symbol 0 pins 2 set0 \"20\",\"10\""), std::string::npos) << dump;
}

}  // namespace
}  // namespace plexa::test
