// The pin information dialog over a symbol editor's pin: what OK stores into the pin and its
// texts (number, name and attribute texts, the companion's too), the types a bus pin may take, the
// defaults a new pin's check boxes keep, and a picture.
#include "symboleditor/pindialog.h"

#include "app/editor_root.h"
#include "model/attributes.h"
#include "model/symboltexts.h"
#include "symboleditor/symattributes.h"
#include "symboleditor/tests/symdialogs_testing.h"
#include "toolkit/vx_celledit.h"
#include "toolkit/vx_control_items.h"

namespace plexa::test {
namespace {

using PinDialog = SymDialogsTest;

std::string NameOf(SymbolEditorRecord* editor, ElementRecord* pin) {
    char name[kPinTextSize];
    GetPinDataName(ElementAs<NodeElement>(pin)->pinData, editor->stringBlock, name);
    return name;
}

// The pin's attribute texts in list order: "macro shown" or "macro hidden".
std::string AttributeTexts(LinkListHeader* texts, StringBlock block, const ElementRecord* pin) {
    std::string out;
    for (TextRecord* text : PinTexts(texts, pin))
        if ((text->kind & kTextKindPinAttribute) == kTextKindPinAttribute) {
            char macro[kTextStringSize];
            GetTextRecordMacroString(text, block, macro, int32_t(sizeof macro));
            out += std::string(macro) + ((text->flags & kTextFlagHidden) ? " hidden\n" : " shown\n");
        }
    return out;
}

TEST_F(PinDialog, OKStoresNumberNameTypeAndShowsTheTexts) {
    SymbolEditorRecord* editor = GateEditor();
    ASSERT_NE(editor, nullptr);
    ElementRecord* pin = AddPin(editor, {48, 60}, {72, 60}, "CLK", "3", kPinInput);
    TextRecord* number = AddPinText(editor, pin, kTextKindPinNumber, {52, 56});
    number->flags |= kTextFlagHidden;
    static std::string shownNumber, shownName, shownType;
    static bool numberBox, nameBox;
    InDialog([](VXWindowRecordTag* dialog) {
        char text[256];
        VXGetItemText(dialog, kPinInfoNumber, text);
        shownNumber = text;
        VXGetItemText(dialog, kPinInfoName, text);
        shownName = text;
        VXGetListItem(dialog, kPinInfoType, VXGetSelectedListItem(dialog, kPinInfoType, -1), text);
        shownType = text;
        numberBox = VXGetItemChecked(dialog, kPinInfoShowNumber) != 0;
        nameBox = VXGetItemChecked(dialog, kPinInfoShowName) != 0;
        WriteScreenshot(dialog, "symdialog-pin.png");
        VXSetItemText(dialog, kPinInfoNumber, " 12 ");
        VXSetItemText(dialog, kPinInfoName, "RESET");
        ChooseItem(dialog, kPinInfoType, kPinOutput);
        ClickItem(dialog, kPinInfoShowNumber);
        ClickItem(dialog, kPinInfoShowName);
    }, 13);
    EXPECT_TRUE(EditSymbolEditorPinInfo(editor, pin, nullptr, 0));
    EXPECT_EQ(shownNumber, "3");
    EXPECT_EQ(shownName, "CLK");
    EXPECT_EQ(shownType, "Input");
    EXPECT_FALSE(numberBox);
    EXPECT_FALSE(nameBox);
    EXPECT_EQ(NameOf(editor, pin), "RESET");
    EXPECT_EQ(GetPinDataType(ElementAs<NodeElement>(pin)->pinData, false), kPinOutput);
    char text[kPinTextSize];
    const NodePinEditor context = SymbolEditorPinContext(editor);
    GetNodesPinNumber(&context, ElementAs<NodeElement>(pin)->pinNumbers, 0, -1, text);
    EXPECT_STREQ(text, "12");
    // Both texts show now; the name text was made.
    const std::vector<TextRecord*> names = PinTexts(editor->texts, pin, kTextKindPinName);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_FALSE(names[0]->flags & kTextFlagHidden);
    EXPECT_FALSE(number->flags & kTextFlagHidden);
}

TEST_F(PinDialog, ABusPinOffersFourTypesAndAnEmptyNumberStaysHidden) {
    SymbolEditorRecord* editor = GateEditor();
    ASSERT_NE(editor, nullptr);
    ElementRecord* pin = AddPin(editor, {48, 60}, {72, 60}, "D[0..7]", "", kPinBidirectional);
    pin->penWidth = 2;
    static int32_t types;
    InDialog([](VXWindowRecordTag* dialog) {
        types = VXCountListItems(dialog, kPinInfoType);
        ClickItem(dialog, kPinInfoShowNumber);  // asks to show an empty number
    }, 13);
    EXPECT_TRUE(EditSymbolEditorPinInfo(editor, pin, nullptr, 0));
    EXPECT_EQ(types, 4);
    const std::vector<TextRecord*> numbers = PinTexts(editor->texts, pin, kTextKindPinNumber);
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_TRUE(numbers[0]->flags & kTextFlagHidden);
}

TEST_F(PinDialog, ANewPinsCheckBoxesBecomeTheDefaultsAndCancelChangesNothing) {
    SymbolEditorRecord* editor = GateEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->state & kSymEditShowPinNumber);
    ASSERT_FALSE(editor->state & kSymEditShowPinName);
    ElementRecord* pin = AddPin(editor, {48, 60}, {72, 60}, "A", "1");
    InDialog([](VXWindowRecordTag* dialog) {
        ClickItem(dialog, kPinInfoShowNumber);
        ClickItem(dialog, kPinInfoShowName);
    }, 13);
    EXPECT_TRUE(EditSymbolEditorPinInfo(editor, pin, nullptr, 1));
    EXPECT_FALSE(editor->state & kSymEditShowPinNumber);
    EXPECT_TRUE(editor->state & kSymEditShowPinName);

    InDialog([](VXWindowRecordTag* dialog) { VXSetItemText(dialog, kPinInfoName, "Z"); }, 27);
    EXPECT_FALSE(EditSymbolEditorPinInfo(editor, pin, nullptr, 0));
    EXPECT_EQ(NameOf(editor, pin), "A");
}

// The attribute list's "Vis" column starts from the pin's attribute texts; OK makes the text of an
// attribute ticked (beside the pin, its macro the attribute's name), hides the one unticked and
// clears the marks in the pin data. The other drawing's pin keeps what its texts show; its text of
// an attribute gone is removed, its others take the attribute's name as the list spells it.
TEST_F(PinDialog, AttributeTextsFollowTheVisColumnInBothDrawings) {
    InstallEditorHooks();  // the attribute editor comes with the composition
    SymbolEditorRecord* editor = GateEditor();
    ASSERT_NE(editor, nullptr);
    ElementRecord* pin = AddPin(editor, {48, 60}, {72, 60}, "CLK", "3");
    Handle data = ElementAs<NodeElement>(pin)->pinData;
    for (const char* name : {"Speed", "Drive", "Load"}) (void)SetPinDataAttribute(data, editor->stringBlock, name, "x");
    const auto attributeText = [&](LinkListHeader* texts, ElementRecord* owner, const char* macro, bool hidden) {
        TextRecord* text = AddPinText(editor, owner, kTextKindPinAttribute, {200, 200});  // clear of new ones
        if (texts != editor->texts) {
            LLRemoveOrFree(editor->texts, text, nullptr, false);
            LLAppend(texts, text);
        }
        SetTextRecordMacroString(text, editor->stringBlock, macro);
        if (hidden) text->flags |= kTextFlagHidden;
    };
    attributeText(editor->texts, pin, "{Drive}", false);
    // Its companion in the alternate drawing, with texts of its own.
    ElementRecord* companion = BuildNodeElement({48, 60}, {72, 60}, 1, 0, false, 0, false, 0, false, 0);
    ElementAs<NodeElement>(companion)->serial = ElementAs<NodeElement>(pin)->serial;
    ElementAs<NodeElement>(companion)->pinData = data;
    ElementAs<NodeElement>(companion)->pinNumbers = ElementAs<NodeElement>(pin)->pinNumbers;
    LLAppend(editor->elementLists[1], companion);
    attributeText(editor->textLists[1], companion, "{speed}", true);
    attributeText(editor->textLists[1], companion, "{Load}", false);
    ASSERT_EQ(GetCompanionNode(editor, pin, editor->viewContext), companion);
    InDialog([](VXWindowRecordTag* dialog) {
        VXWindowRecordTag* list = ListIn(dialog);
        ASSERT_NE(list, nullptr);
        ClickVis(list, 0);  // Speed shown
        ClickVis(list, 1);  // Drive, shown, hidden
        // Load deleted.
        (void)VXSetListViewEditFocus(list, -1, 0);
        (void)VXSetListViewItemSelected(list, 2, true);
        SendCommand(list, 305);  // Clear
        WriteScreenshot(dialog, "symdialog-pin-attribute-vis.png");
    }, 13);
    EXPECT_TRUE(EditSymbolEditorPinInfo(editor, pin, nullptr, 0));
    EXPECT_EQ(AttributeTexts(editor->texts, editor->stringBlock, pin), "{Speed} shown\n{Drive} hidden\n");
    EXPECT_EQ(AttributeTexts(editor->textLists[1], editor->stringBlock, companion), "{Speed} hidden\n");
    // The new text stands beside the pin's tail, where the pin's texts are placed.
    TextRecord* made = nullptr;
    for (TextRecord* text : PinTexts(editor->texts, pin)) {
        char macro[kTextStringSize];
        GetTextRecordMacroString(text, editor->stringBlock, macro, int32_t(sizeof macro));
        if (std::string(macro) == "{Speed}") made = text;
    }
    ASSERT_NE(made, nullptr);
    TextRecord placed = *made;
    AutoPositionPinText(&placed, editor->stringBlock, pin->points.point2, Node_Orient(pin), nullptr, editor->window);
    EXPECT_EQ(made->position.h, placed.position.h);
    EXPECT_EQ(made->position.v, placed.position.v);
    data = ElementAs<NodeElement>(pin)->pinData;
    for (int32_t i = 0; i < reinterpret_cast<PinDataRecord*>(*data)->attributeCount; ++i) {
        uint16_t flags = 0;
        GetIndexedAttribute(editor->stringBlock, data, sizeof(PinDataRecord), i, nullptr, nullptr, &flags, nullptr);
        EXPECT_FALSE(flags & kAttributeShown) << i;
    }
}

// A pin's number text asked for is made beside the pin's tail, its body end.
TEST_F(PinDialog, ANumberTextAskedForStandsBesideThePinsTail) {
    SymbolEditorRecord* editor = GateEditor();
    ASSERT_NE(editor, nullptr);
    ElementRecord* pin = AddPin(editor, {48, 60}, {72, 60}, "A", "7");
    InDialog([](VXWindowRecordTag* dialog) { ClickItem(dialog, kPinInfoShowNumber); }, 13);
    EXPECT_TRUE(EditSymbolEditorPinInfo(editor, pin, nullptr, 0));
    const std::vector<TextRecord*> numbers = PinTexts(editor->texts, pin, kTextKindPinNumber);
    ASSERT_EQ(numbers.size(), 1u);
    TextRecord placed = *numbers[0];
    AutoPositionPinText(&placed, editor->stringBlock, pin->points.point2, Node_Orient(pin), nullptr, editor->window);
    EXPECT_EQ(numbers[0]->position.h, placed.position.h);
    EXPECT_EQ(numbers[0]->position.v, placed.position.v);
}

}  // namespace
}  // namespace plexa::test
