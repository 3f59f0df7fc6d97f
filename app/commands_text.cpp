// The Text, View and Grid menus' parts of the command table: the text style of the selection,
// zoom and the view's options, and the symbol editor's grid; each command's rule for the front
// document beside its action.
#include <cstdlib>
#include <cstring>

#include "app/commandtable.h"
#include "app/customvalue.h"
#include "app/prefs.h"
#include "app/recentmenus.h"
#include "app/shell.h"
#include "app/textstylecommands.h"
#include "app/viewcommands.h"
#include "files/sheetstore.h"
#include "foundation/ll.h"
#include "graphics/textstyle.h"
#include "model/elements.h"
#include "model/selectionsummary.h"
#include "model/sheet.h"
#include "sheeteditor/hideshowtext.h"
#include "sheeteditor/sheetwindow.h"
#include "symboleditor/symeditor.h"
#include "toolkit/vx_commands.h"
#include "toolkit/vx_menus.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

// The tables below pair command numbers with a rule, which fills in a menu record, and an action,
// which runs the command; the last three functions hand them to FindCommand. Rules and actions
// both read the front document and FrontSelection(), and actions test the document again,
// returning 0 to pass the command on. In each table the wide run at the end takes what the entries
// before it left, so it has to stay last. The size items also share a static mark, so they must be
// prepared from the first size on, with Other size... after them.
constexpr int16_t kFontSizes[9] = {7, 8, 9, 10, 12, 14, 18, 24, 36};
// A view change: the drawing changed, and the sheet's undo is forgotten.
constexpr int32_t kViewChanged = 40;

// Looks at the kind alone, so code that goes on to use the window, sheet or editor must still test
// that pointer.
bool StyledDocument(const FrontDocument& front) {
    return front.kind == kSheetKind || front.kind == kSymbolEditorKind;
}

// Titles must be shorter than 255 characters: strncpy fills the rest of the 255 with zeros, but
// adds no terminator to a text of that length or more.
void SetTitle(VXPrepCommandRecord* r, const char* text) { std::strncpy(r->title, text, 255); }

// Any resolution other than 72 takes the 96 table. The rule and the action both choose through
// here, so the size checked and the size set come from the same table.
const int16_t* GridTable(const SymbolEditorRecord* editor) {
    return editor->resolution == 72 ? gGridSizeTable72 : gGridSizeTable96;
}

// Hiding a sheet's graphics also lets go of the selected ones.
void DeselectElements(SheetRecord* sheet) {
    if (!sheet->elementList) return;
    // Only the selected bit is cleared, the other flags stay. The complement is computed as an
    // int, and the cast brings the mask back to 16 bits.
    for (void* item = LLFirst(sheet->elementList); item; item = LLGetNext(sheet->elementList, item))
        static_cast<ElementRecord*>(item)->flags &= uint16_t(~kElementSelected);
}

}  // namespace

namespace {

using Record = VXPrepCommandRecord;
using Front = FrontDocument;

// Gives the "handled" answer as an int32_t. The lambdas below write int32_t(0) for their other
// answer because all returns of a lambda must deduce one type.
int32_t Done() { return 1; }

// ---- Text ----

// Every Text command is enabled for a sheet or a symbol editor, and acts on nothing else.
void TextRule(Record* r, const Front& f) { r->enabled = StyledDocument(f); }

// The size items check the selection's size; Other size... is checked when none of them is.
void FontSizeRule(Record* r, const Front& f) {
    // Kept between calls, since each size item is prepared by a call of its own. With a selection
    // of size 12 the item for 12 sets it and Other size... stays unchecked; with size 11 no item
    // sets it and Other size... is checked.
    static bool matched = false;
    TextRule(r, f);
    // The first size starts a new pass over the menu; without this a match from an earlier
    // selection would keep Other size... unchecked.
    if (r->command == cmd::kFirstSize) matched = false;
    if (r->command == cmd::kOtherSize) {
        r->checked = !matched;
        // Leaves before the table lookup, whose index is meant only for the run from kFirstSize to
        // kLastSize.
        return;
    }
    // The distance from the first size is the index: kFirstSize + 4 gives 12. The run of commands
    // and the table must therefore keep the same order and length.
    const int16_t size = kFontSizes[r->command - cmd::kFirstSize];
    const txStyle* style = FrontSelection().style;
    r->checked = style && style->size != 0 && style->size == size;
    if (r->checked) matched = true;
}

void AlignmentRule(Record* r, const Front& f) {
    const SelectionSummary& sel = FrontSelection();
    const bool applies = StyledDocument(f) && (sel.textEditing || sel.textCount || sel.frameCount);
    r->enabled = applies;
    // Serves both items by comparing two truths: for left-aligned text alignedRight is false, so
    // the Left item gives false == false and is checked, while the Right item gives true == false
    // and is not.
    r->checked = applies && sel.style && (r->command == cmd::kRightAligned) == sel.alignedRight;
}
int32_t Align(const CommandCall& c) {
    if (!StyledDocument(c.front)) return 0;
    const bool right = c.id == cmd::kRightAligned;
    const SelectionSummary& sel = FrontSelection();
    // Text being edited comes first; selected texts and frames are changed only when no editing is
    // going on. With neither, nothing changes and the command still counts as handled.
    if (sel.textEditing) AlterTEAlignment(c.front.kind, right);
    else if (sel.textCount || sel.frameCount) UpdateSelectedTextAlignment(right, c.front.kind);
    return Done();
}

// A change of the text style: the alteration and its value.
template <int32_t Value, uint32_t What>
int32_t AlterStyle(const CommandCall& c) {
    // The value and the kind of change are template arguments because a table entry holds a plain
    // function pointer, which can carry no data of its own.
    if (!StyledDocument(c.front)) return 0;
    AlterTextStyle(c.front.kind, Value, What);
    return Done();
}

const CommandEntry kTextCommands[] = {
    {cmd::kDefaultFont, cmd::kDefaultFont,
     [](Record* r, const Front& f) {
         TextRule(r, f);
         const SelectionSummary& sel = FrontSelection();
         r->checked = sel.style && sel.defaultStyle;
     },
     AlterStyle<0, kAlterDefault>},
    {cmd::kFontMenu, cmd::kFontMenu,
     [](Record* r, const Front& f) {
         TextRule(r, f);
         // The Font submenu's check mark follows the selection's font.
         (void)MarkFontMenuItem(VXBuildMenu(&gFontMenuDef), FrontSelection().style);  // the item checked is not needed here
     },
     nullptr},
    {cmd::kFontItem, cmd::kFontItem, [](Record* r, const Front&) { r->enabled = 1; },
     [](const CommandCall& c) {
         if (!StyledDocument(c.front)) return int32_t(0);
         const std::vector<uint16_t>& fonts = FontMenuIndexes();
         // Items count from 1 and the vector from 0, so item 3 takes fonts[2]. The entry there,
         // not the item's position, is the font passed on. Item 0 or one past the list changes
         // nothing.
         if (c.item >= 1 && c.item <= fonts.size()) AlterTextStyle(c.front.kind, fonts[c.item - 1u], kAlterFont);
         return Done();
     }},
    {cmd::kOtherFonts, cmd::kOtherFonts, TextRule, AlterStyle<kAlterFontFromPanel, kAlterFont>},
    {cmd::kFirstSize, cmd::kLastSize, FontSizeRule,
     [](const CommandCall& c) {
         if (!StyledDocument(c.front)) return int32_t(0);
         AlterTextStyle(c.front.kind, kFontSizes[c.id - cmd::kFirstSize], kAlterSize);
         return Done();
     }},
    {cmd::kOtherSize, cmd::kOtherSize, FontSizeRule,
     [](const CommandCall& c) {
         if (!StyledDocument(c.front)) return int32_t(0);
         const txStyle* style = FrontSelection().style;
         // The dialog starts with the selection's size, or with 9 when there is no style or its
         // size is 0 or less.
         const int16_t from = style && style->size > 0 ? style->size : 9;
         const int32_t size = AskCustomDialog("Other Font Size", "Font size:", "points", 200, from);
         // The dialog answers 1 to 200, or -1 when it was not confirmed, which leaves the text as
         // it is.
         if (size > 0) AlterTextStyle(c.front.kind, size, kAlterSize);
         return Done();
     }},
    {cmd::kPlain, cmd::kPlain,
     [](Record* r, const Front& f) {
         TextRule(r, f);
         const txStyle* style = FrontSelection().style;
         // Plain needs every face bit clear, while Bold and Italic each test their own bit, so
         // bold italic text checks both of those and not Plain.
         r->checked = style && style->face == 0;
     },
     AlterStyle<0, kAlterFace>},
    {cmd::kBold, cmd::kBold,
     [](Record* r, const Front& f) {
         TextRule(r, f);
         const txStyle* style = FrontSelection().style;
         r->checked = style && (style->face & kFaceBold);
     },
     AlterStyle<kFaceBold, kAlterToggleFace>},
    {cmd::kItalic, cmd::kItalic,
     [](Record* r, const Front& f) {
         TextRule(r, f);
         const txStyle* style = FrontSelection().style;
         r->checked = style && (style->face & kFaceItalic);
     },
     AlterStyle<kFaceItalic, kAlterToggleFace>},
    {cmd::kLeftAligned, cmd::kRightAligned, AlignmentRule, Align},
    {cmd::kHideShowText, cmd::kHideShowText, TextRule,
     [](const CommandCall& c) {
         if (!StyledDocument(c.front) || !c.front.window) return int32_t(0);
         HideShowText(c.front.window);
         return Done();
     }},
    // The menu heads and the submenus Size and Style.
    {cmd::kTextMenu, cmd::kLastText, TextRule, nullptr},
};

// ---- View ----

void ViewRule(Record* r, const Front& f) { r->enabled = f.kind == kSheetKind || f.kind == kSymbolEditorKind; }

// A view change of the sheet: the drawing changed, and the sheet's undo is forgotten.
void SheetViewChanged(SheetRecord* sheet) {
    // Callers change the sheet's view fields before calling this, so that the redraw shows the new
    // state.
    RedrawSheetWindow(sheet);
    SetSheetModifiedStatus(sheet, kViewChanged);
}

// Takes a percent such as 100, or -1 as Scale to Fit passes it.
int32_t Zoom(const CommandCall& c, int32_t scale) {
    (void)SetViewScale(scale, c.front.kind);  // an unchanged scale leaves the view
    return Done();
}

const CommandEntry kViewCommands[] = {
    {cmd::kNormalSize, cmd::kNormalSize,
     [](Record* r, const Front& f) {
         ViewRule(r, f);
         r->checked = r->enabled && FrontSelection().scale == 100;
     },
     [](const CommandCall& c) { return Zoom(c, 100); }},
    {cmd::kScaleToFit, cmd::kScaleToFit, ViewRule, [](const CommandCall& c) { return Zoom(c, -1); }},
    {cmd::kZoomIn, cmd::kZoomIn,
     [](Record* r, const Front& f) {
         ViewRule(r, f);
         r->enabled = r->enabled && FrontSelection().scale < gMaxViewScale;
     },
     [](const CommandCall& c) { return Zoom(c, GetNextStandardViewScale(FrontSelection().scale, 1)); }},
    {cmd::kZoomOut, cmd::kZoomOut,
     [](Record* r, const Front& f) {
         ViewRule(r, f);
         // A scale of 13 can still be zoomed out; at 12 the item is disabled.
         r->enabled = r->enabled && FrontSelection().scale >= 13;
     },
     [](const CommandCall& c) { return Zoom(c, GetNextStandardViewScale(FrontSelection().scale, -1)); }},
    {cmd::kZoomPercent, cmd::kZoomPercent, ViewRule,
     [](const CommandCall& c) {
         // Starts from the percent asked for last time.
         const int32_t last = gPrefs ? gPrefs->zoomPercent : 0;
         // The stored percent is used only from 4 up to the maximum; with 0, or without
         // preferences, the dialog starts from the current scale. abs drops a minus sign, which
         // the dialog's number field would refuse.
         const int32_t from = last >= 4 && last <= gMaxViewScale ? last : std::abs(FrontSelection().scale);
         const int32_t percent = AskCustomDialog("Zoom Percent", "Zoom view to:", "%", gMaxViewScale, from);
         if (percent < 0) return Done();
         (void)Zoom(c, percent);
         // Preferences are recorded as changed only when the percent differs from the stored one.
         // The cast needs gMaxViewScale to fit in 16 bits.
         if (gPrefs && percent != gPrefs->zoomPercent) {
             gPrefs->zoomPercent = int16_t(percent);
             RecordChangedPreferences(kPrefsMainBlock);
         }
         return Done();
     }},
    {cmd::kHideGraphics, cmd::kHideGraphics,
     [](Record* r, const Front& f) {
         SheetRecord* sheet = f.sheet;
         r->enabled = sheet != nullptr;
         SetTitle(r, sheet && (sheet->stored.flags & kSheetFlagHideElements) ? "Show Graphics" : "Hide Graphics");
     },
     [](const CommandCall& c) {
         SheetRecord* sheet = c.front.sheet;
         if (!sheet) return int32_t(0);
         // Flipped first, so the next test sees the new state: elements are deselected when the
         // graphics have just been hidden, not when they come back.
         sheet->stored.flags ^= kSheetFlagHideElements;
         if (sheet->stored.flags & kSheetFlagHideElements) DeselectElements(sheet);
         SheetViewChanged(sheet);
         return Done();
     }},
    {cmd::kHideGrid, cmd::kHideGrid,
     [](Record* r, const Front& f) {
         ViewRule(r, f);
         // The sheet is asked before the editor; with neither, the title is "Show Grid".
         const bool shown = f.sheet ? f.sheet->view.showGrid : f.editor ? f.editor->gridVisible : false;
         SetTitle(r, shown ? "Hide Grid" : "Show Grid");
     },
     [](const CommandCall& c) {
         if (SheetRecord* sheet = c.front.sheet) {
             sheet->view.showGrid = !sheet->view.showGrid;
             SheetViewChanged(sheet);
         } else if (SymbolEditorRecord* editor = c.front.editor) {
             editor->gridVisible = !editor->gridVisible;
             // The editor's grid only needs its window redrawn; the modified status is set for
             // sheets alone.
             if (editor->window) VXInvalidateHierarchy(editor->window);
         }
         return Done();
     }},
    {cmd::kRulers, cmd::kRulers,
     [](Record* r, const Front& f) {
         ViewRule(r, f);
         const bool shown = f.sheet ? f.sheet->view.showRulers != 0 : f.editor ? f.editor->rulers : false;
         SetTitle(r, shown ? "Hide rulers" : "Show rulers");
     },
     [](const CommandCall& c) {
         if (SheetRecord* sheet = c.front.sheet) {
             // HideShowRulers is given the state wanted, the opposite of the present one, and this
             // action does not write the field itself.
             HideShowRulers(sheet->window, !sheet->view.showRulers);
             SetSheetModifiedStatus(sheet, kViewChanged);
         } else if (SymbolEditorRecord* editor = c.front.editor) {
             HideShowRulers(editor->window, !editor->rulers);
         }
         return Done();
     }},
    {cmd::kPageBreaks, cmd::kPageBreaks,
     [](Record* r, const Front& f) {
         SheetRecord* sheet = f.sheet;
         // Page breaks need a print scale above 0. Without one the item is disabled and reads
         // "Show page breaks", whatever the view's own setting is.
         const bool pages = sheet && sheet->stored.printScale > 0;
         r->enabled = pages;
         SetTitle(r, pages && sheet->view.showPageBreaks ? "Hide page breaks" : "Show page breaks");
     },
     [](const CommandCall& c) {
         SheetRecord* sheet = c.front.sheet;
         if (!sheet) return int32_t(0);
         sheet->view.showPageBreaks = !sheet->view.showPageBreaks;
         SheetViewChanged(sheet);
         return Done();
     }},
    {cmd::kRedraw, cmd::kRedraw, ViewRule,
     [](const CommandCall& c) {
         if (c.front.window) VXInvalidateHierarchy(c.front.window);
         return Done();
     }},
    {cmd::kViewMenu, cmd::kLastView, ViewRule, nullptr},
};

// ---- Grid ----

SymbolEditorRecord* GridEditor(const Front& f) { return f.kind == kSymbolEditorKind ? f.editor : nullptr; }

// The sizes are checked by the editor's grid; Other... when it is none of them.
void GridRule(Record* r, const Front& f) {
    SymbolEditorRecord* editor = GridEditor(f);
    r->enabled = editor != nullptr;
    if (!editor) {
        // Cleared explicitly, so that no check mark is left in the record when no symbol editor is
        // in front.
        r->checked = 0;
        return;
    }
    const int16_t* table = GridTable(editor);
    if (r->command >= cmd::kFirstGrid && r->command <= cmd::kLastGrid) {
        r->checked = editor->grid == table[r->command - cmd::kFirstGrid];
    } else if (r->command == cmd::kOtherGrid) {
        bool any = false;
        // Seven sizes are read from either table, so both must hold at least that many, and the
        // run from kFirstGrid to kLastGrid must match them.
        for (int i = 0; i < 7; ++i) any = any || editor->grid == table[i];
        r->checked = !any;
    }
}

const CommandEntry kGridCommands[] = {
    {cmd::kGridMenu, cmd::kGridMenu, [](Record* r, const Front& f) { r->enabled = GridEditor(f) != nullptr; }, nullptr},
    {cmd::kFirstGrid, cmd::kLastGrid, GridRule,
     [](const CommandCall& c) {
         SymbolEditorRecord* editor = GridEditor(c.front);
         if (!editor) return int32_t(0);
         SetGridScale(GridTable(editor)[c.id - cmd::kFirstGrid], c.front.kind);
         return Done();
     }},
    {cmd::kOtherGrid, cmd::kOtherGrid, GridRule,
     [](const CommandCall& c) {
         SymbolEditorRecord* editor = GridEditor(c.front);
         if (!editor) return int32_t(0);
         const int32_t grid = AskCustomDialog("Other Grid Size", "Set grid to:", "pixels", 1000, editor->grid);
         // An unconfirmed dialog gives -1 and fails this test too, so the grid stays as it was.
         if (grid >= 2) SetGridScale(grid, c.front.kind);  // a grid of 1 snaps nothing
         return Done();
     }},
    {cmd::kGridMenu, cmd::kLastGridCommand, GridRule, nullptr},
};

}  // namespace

// The spans look at constant arrays that live as long as the program, so FindCommand can return a
// pointer into them after its own list is gone.
std::span<const CommandEntry> TextCommands() { return kTextCommands; }
std::span<const CommandEntry> ViewCommands() { return kViewCommands; }
std::span<const CommandEntry> GridCommands() { return kGridCommands; }

}  // namespace plexa
