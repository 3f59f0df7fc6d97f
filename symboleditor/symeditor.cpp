// The symbol editor record and its life; see symeditor.h.
#include "symboleditor/symeditor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/filesymbols.h"
#include "foundation/assert.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/strings.h"
#include "graphics/regions.h"
#include "graphics/textstyle.h"
#include "model/elements.h"
#include "model/imagelist.h"
#include "model/libitem.h"
#include "model/pindata.h"
#include "model/sheet.h"
#include "model/symboldata.h"
#include "model/textframes.h"
#include "model/texts.h"
#include "model/themeapply.h"
#include "model/themes.h"
#include "model/waitcursor.h"
#include "symboleditor/partstree.h"
#include "symboleditor/symarea.h"
#include "symboleditor/symeditor_internal.h"
#include "symboleditor/symbolview.h"
#include "symboleditor/symlists.h"
#include "symboleditor/symmodified.h"
#include "symboleditor/sympins.h"
#include "symboleditor/symselection.h"
#include "symboleditor/symtitle.h"
#include "symboleditor/symundorecord.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

const SymbolEditorHooks& Hooks() { return GetSymbolEditorHooks(); }

// The list is created on the first call and keeps the editors in the order they were opened.
// JoinOpenSymbolEditors adds to it and LeaveOpenSymbolEditors removes from it. A record that was
// made but has not joined is not found by the lookups below.
std::vector<SymbolEditorRecord*>& Editors() {
    static std::vector<SymbolEditorRecord*> editors;
    return editors;
}

constexpr int32_t kLoadMargin = 48;                       // a loaded symbol's top-left, from the origin
constexpr int16_t kFileSymbolIconId = 2031;
constexpr int16_t kDefaultResolution = 96;
// Where the single pin of a new symbol that is not a component starts, before it is snapped to the
// grid.
constexpr Point kFirstPinPoint = {55, 55};
constexpr uint32_t kBlack = 0x00000000;

// ---- What lives in the window ----

// Typing and the selection live in the window: an editor without one has neither.
void EndTextEditing(SymbolEditorRecord* editor) {
    if (editor->window) DestroySymbolEditorTE(editor);
}
void ClearSelection(SymbolEditorRecord* editor) {
    if (editor->window) ClearSymbolEditorSelection(editor);
}
// Unlike the two helpers above this needs no window, so an editor without one can still drop its
// undo action.
void ClearUndo(SymbolEditorRecord* editor) {
    ClearSymbolEditorUndoAction(editor);
}
// ---- Small helpers ----

bool WindowVisible(const SymbolEditorRecord* editor) {
    return editor->window && VXIsWindowVisible(editor->window, false);
}

// Whether any name of the item equals the name, ignoring case.
bool ItemHasName(const LibraryItem* item, const char* name) {
    for (int32_t i = 0; i < CountLibraryItemNames(item); ++i)
        if (StrCINCmp(GetLibraryItemNamePtr(item, i), name, kLibItemTextSize) == 0) return true;
    return false;
}

// The bounds that the stored drawings of the symbol take at (0, 0): every element, and the texts
// that are not hidden and the frames.
Rect StoredSymbolBounds(SymbolEditorRecord* editor, int32_t symbol) {
    // Both views count, so one offset works for the two drawings. The result stays the empty
    // rectangle when neither view has stored data, and CalcSymbolLoadOffset tests for that.
    Rect bounds = kSymbolDataEmptyRect;
    for (int32_t view = 0; view < 2; ++view) {
        const Ptr data = GetLibSymbolData(editor->item, symbol, view);
        // The head is read in place below, so a block too short to hold one is skipped.
        if (!data || SizeOfPtr(data) < kSymbolDataHeadSize) continue;
        const auto* head = reinterpret_cast<const SymbolDataHead*>(data);
        VXUnionRect(&bounds, &head->all, &bounds);
        // The head gives the bounds of the elements only. Texts and frames have to be rebuilt to
        // be measured, which is done in lists and a string block that last for this view alone.
        LinkListHeader* texts = CreateTextList();
        LinkListHeader* frames = CreateTextFrameList();
        StringBlock block = CreateStringBlock(gGenPool, 256);
        // The image list and the element list are null because only texts and frames are wanted.
        // At offset (0, 0) their bounds come out in the same coordinates as the head's rectangle.
        // If the data does not play, the view still counts with its element bounds.
        if (texts && frames && block &&
            SymbolDataToElements(data, SizeOfPtr(data), nullptr, {0, 0}, nullptr, texts, frames,
                                 editor->styleList, block, nullptr) == 0) {
            for (void* item = LLFirst(texts); item; item = LLGetNext(texts, item)) {
                const auto* text = static_cast<const TextRecord*>(item);
                if (!(text->flags & kTextFlagHidden)) VXUnionRect(&bounds, &text->bounds, &bounds);
            }
            for (void* item = LLFirst(frames); item; item = LLGetNext(frames, item))
                VXUnionRect(&bounds, &(*static_cast<TextFrameHandle>(item))->bounds, &bounds);
        }
        // The lists are destroyed before the block that holds the strings of their texts.
        DestroyTextList(texts);
        DestroyTextFrameList(frames);
        if (block) DestroyStringBlock(block);
    }
    return bounds;
}

// After reading a view: themed texts take the editor's theme styles, field-reference texts become
// frames again and pin attribute texts keep their string as their macro.
void ReviseLoadedTexts(SymbolEditorRecord* editor, int32_t view) {
    LinkListHeader* texts = editor->textLists[view];
    // Converting a reference takes its text out of the list being walked, so the references are
    // gathered here and converted after the walk.
    std::vector<TextRecord*> references;
    for (void* item = LLFirst(texts); item; item = LLGetNext(texts, item)) {
        auto* text = static_cast<TextRecord*>(item);
        if (text->flags & kTextFlagThemed) {
            const txStyle* theme = GetSymbolEditorTextThemeStyle(text);
            // Only font, size and face are compared and installed, so other style fields of the
            // text are left alone. The bounds depend on those three and are measured again after a
            // change; a text that already matches costs nothing.
            if (theme && (!text->style || !StyleFieldsMatch(text->style, theme, kStyleFont | kStyleSize | kStyleFace))) {
                InstallStyleInText(text, theme, kStyleFont | kStyleSize | kStyleFace, editor->styleList);
                CalcTextBounds(editor->window, text, editor->stringBlock);
            }
        }
        if (text->kind == kTextKindSymbolAttribute) references.push_back(text);
        else if (text->kind >= kTextKindPinAttribute) text->macroText = text->text;
    }
    for (TextRecord* text : references) {
        // A hidden reference gets an "@" in front of its string before it becomes a frame. The
        // string is written back the way it was read, as a macro or as plain text. If the buffer
        // has no room for the extra character, the text keeps its string unchanged.
        if (text->flags & kTextFlagHidden) {
            char string[kTextStringSize];
            const bool macro = GetTextRecordMacroString(text, editor->stringBlock, string, sizeof string);
            if (StrInsert("@", string, sizeof string, 1)) {
                if (macro) SetTextRecordMacroString(text, editor->stringBlock, string);
                else SetTextRecordString(text, editor->stringBlock, string);
            }
        }
        TextFrameHandle frame = CreateTextFrameFromTextElement(text, editor->stringBlock, editor->styleList,
                                                               true, editor->window);
        if (!frame) continue;  // the text stays a text rather than being lost
        // The text is removed only once its frame exists, and the frame goes to the list of the
        // same view.
        LLRemoveOrFree(texts, text, nullptr, true);
        LLPush(editor->frameLists[view], frame);
    }
}

// Stores the view's drawing into the current symbol; an allocation failure keeps the old one.
void StoreView(SymbolEditorRecord* editor, int32_t view) {
    LibraryItem* item = editor->item;
    // The flattened drawing is a handle but the item stores a pointer block, so the data is copied
    // across and the handle is freed. When there is no flattened data, the view is set to a null
    // block.
    Handle data = FlattenSymbolView(editor->elementLists, editor->textLists, editor->frameLists,
                                    editor->stringBlock, view, item->imageList, nullptr);
    Ptr block = nullptr;
    if (data) {
        block = AllocPtrWithData(nullptr, *data, SizeOfHandle(data));
        if (!block)  // give back the references the data took
            (void)AdjustImageReferenceCountsFromSymbolData(*data, SizeOfHandle(data), item->imageList,  // corrupt data changes no counts
                                                     kImageReferenceRelease);
        MemFree(data);
        if (!block) return;
    }
    ReportSymbolEditorStatus(SetLibSymbolData(item, editor->symbol, view, block, nullptr), nullptr);
}

// Also used for a record that MakeSymbolEditorRecord could not finish, so fields may still be null
// from the cleared allocation. The library item is not freed here; ReleaseSymbolEditorItem does
// that.
void DestroyRecord(SymbolEditorRecord* editor) {
    for (int32_t view = 0; view < 2; ++view) {
        DestroyElementList(editor->elementLists[view]);
        DestroyTextList(editor->textLists[view]);
        DestroyTextFrameList(editor->frameLists[view]);
    }
    DestroyImageList(editor->images);
    if (editor->styleList) DestroyTextStyleList(editor->styleList);
    if (editor->stringBlock) DestroyStringBlock(editor->stringBlock);
    if (editor->defaultStyle) DestroyTextStyle(editor->defaultStyle);
    if (editor->selectionRegion) VXDestroyRgn(editor->selectionRegion);
    MemFreePtr(reinterpret_cast<Ptr>(editor));
}

// Marks the pin sets of a component's sections and gives the item every marked set.
void SetupPinSets(SymbolEditorRecord* editor) {
    LibraryItem* item = editor->item;
    // The lowest marked set becomes the one shown. -1 means that no set has been found yet.
    int32_t lowest = -1;
    for (auto* section = static_cast<LibSection*>(LLFirst(item->sections)); section;
         section = section->next)
        for (int32_t set = 0; set < kLibPinSetCount; ++set)
            if (section->pinNumbers[set]) editor->pinSets[set] = 1;
    // Walking downwards leaves the smallest marked index in `lowest`: with sets 1 and 3 marked it
    // is first 3 and then 1, so the editor shows set 1.
    for (int32_t set = kLibPinSetCount - 1; set >= 0; --set)
        if (editor->pinSets[set]) lowest = set;
    // A component always has at least one set, so set 0 is marked when no section has pin numbers.
    if (lowest < 0) {
        lowest = 0;
        editor->pinSets[0] = 1;
    }
    editor->pinSet = int16_t(lowest);
    for (int32_t set = 0; set < kLibPinSetCount; ++set)
        if (editor->pinSets[set]) (void)AllocateLibItemPinSet(item, set, lowest);  // out of memory leaves the set unallocated
}

// The index a definition will have after the flatten's purge, -1 when the purge removes it.
int32_t IndexAfterPurge(LibraryItem* item, int32_t symbol) {
    int32_t index = 0;
    for (int32_t i = 0; i < item->head.symbolCount; ++i) {
        // This test must agree with what PurgeEmptyUnusedParts keeps: a definition with a primary
        // drawing and a section that uses it. For example, with three definitions of which the
        // first has no drawing, definition 2 gets index 1, because only definition 1 is counted
        // before it.
        const bool kept = GetLibSymbolData(item, i, 0) && GetFirstLibSectionUsingSymbol(item, i);
        if (i == symbol) return kept ? index : -1;
        if (kept) ++index;
    }
    return -1;
}

}  // namespace

// Without an installed hook the report is dropped, so callers must not rely on the user having
// seen it.
void ReportSymbolEditorStatus(OSStatus status, const char* message) {
    if (Hooks().reportError) Hooks().reportError(status, message);
}

FileSymbolEntry* FindFileSymbolByName(SheetRecord* sheet, const char* name) {
    if (!sheet || !name || !*name) return nullptr;
    for (auto* entry = static_cast<FileSymbolEntry*>(LLFirst(sheet->fileSymbolList)); entry;
         entry = entry->next) {
        // An open editor's item holds the current names, while the flattened item holds those of
        // the last store. The stored names are therefore not looked at while the editor is open,
        // and a name just given up in the editor counts as free.
        if (entry->editor && entry->editor->item) {
            if (ItemHasName(entry->editor->item, name)) return entry;
            continue;
        }
        int32_t count = 0;
        // The names are checked as a whole before any is read; an entry that has no stored item or
        // fails the check matches nothing.
        if (!entry->item || CheckFlattenedLibraryItemNames(entry->item, &count) != 0) continue;
        for (int32_t i = 0; i < count; ++i) {
            char itemName[kFlatItemNameBufferSize];
            GetFlattenedLibraryItemName(entry->item, i, itemName, sizeof itemName);
            if (StrCINCmp(itemName, name, kFlatItemNameBufferSize) == 0) return entry;
        }
    }
    return nullptr;
}

// ---- Open editors ----

int32_t CountSymbolEditors() { return int32_t(Editors().size()); }

SymbolEditorRecord* GetIndexedSymbolEditor(int32_t index) {
    // An index out of range gives null.
    if (index < 0 || index >= CountSymbolEditors()) return nullptr;
    SymbolEditorRecord* editor = Editors()[size_t(index)];
    PLEXA_ASSERT(editor != nullptr);  // the list holds open editors only
    return editor;
}

SymbolEditorRecord* WindowToSymbolEditor(VXWindowRecordTag* window) {
    if (!window) return nullptr;
    // A control inside an editor window resolves to that editor through its top parent. Editors
    // without a window are passed over.
    VXWindowRecordTag* top = VXGetTopParent(window);
    for (SymbolEditorRecord* editor : Editors()) {
        PLEXA_ASSERT(editor != nullptr);
        if (editor->window && (editor->window == window || editor->window == top)) return editor;
    }
    return nullptr;
}

// ---- Life ----

SymbolEditorRecord* MakeSymbolEditorRecord(LibraryItem* item, uint16_t stateFlags) {
    if (!item) return nullptr;
    auto* editor = reinterpret_cast<SymbolEditorRecord*>(AllocPtrClear(gGenPool, sizeof(SymbolEditorRecord)));
    if (!editor) return nullptr;
    // Each step runs only while `made` is still true, so after the first failure nothing more is
    // allocated and DestroyRecord frees what there is. The item stays with the caller on failure,
    // since it is put into the record only at the end.
    bool made = (editor->images = CreateLocalImageList()) != nullptr;
    for (int32_t view = 0; made && view < 2; ++view)
        made = (editor->elementLists[view] = CreateElementList(editor->images)) != nullptr;
    for (int32_t view = 0; made && view < 2; ++view)
        made = (editor->textLists[view] = CreateTextList()) != nullptr;
    for (int32_t view = 0; made && view < 2; ++view)
        made = (editor->frameLists[view] = CreateTextFrameList()) != nullptr;
    made = made && (editor->styleList = CreateTextStyleList(gGenPool)) != nullptr;
    made = made && (editor->defaultStyle =
                        CreateTextStyle(gGenPool, gDefaultTextThemes.styles[kThemeSymbolOwned])) != nullptr;
    made = made && (editor->stringBlock = CreateStringBlock(gGenPool, 4096)) != nullptr;
    if (!made) {
        DestroyRecord(editor);
        return nullptr;
    }
    // The lists must exist by now, because this points `elements`, `texts` and `frames` at those
    // of the primary view.
    SetSymbolViewContext(editor, kSymbolViewPrimary);
    // -1 means that no symbol is loaded. With 0 here, SetSymbolEditorSymbol would take the first
    // symbol as already shown and return without loading it.
    editor->symbol = -1;
    editor->currentTab = kSymEditTabDrawing;
    editor->tool = kSymEditToolSelect;
    editor->scale = 100;
    editor->resolution = kDefaultResolution;
    editor->state = uint16_t(stateFlags | kSymEditCreationFlags);
    editor->penWidth = 1;
    // New elements are drawn in black of their own until the colour popups choose otherwise.
    editor->frameColor = editor->fillColor = kBlack;
    editor->styleWord = kElementOwnFrameColor | kElementOwnFillColor;
    editor->gridLock = editor->gridVisible = editor->rulers = true;
    // The grid step must be at least 1, so a setting of zero or less falls back to 1.
    editor->grid = gDefSheetSettings.gridSpacing > 0 ? gDefSheetSettings.gridSpacing : 1;
    editor->item = item;
    editor->kind = item->head.kind;
    // Reads the item through the record, so it has to come after `item` is set.
    if (editor->kind == kLibItemComponent) SetupPinSets(editor);
    return editor;
}

// For a record that has not joined the open editors. One that has joined must go through
// LeaveOpenSymbolEditors, or the list would keep a pointer to freed memory.
void DisposeSymbolEditorRecord(SymbolEditorRecord* editor) { DestroyRecord(editor); }

void JoinOpenSymbolEditors(SymbolEditorRecord* editor) {
    Editors().push_back(editor);
    // An item without definitions gets an empty one, which NewLibItemSymbol also loads. Kinds
    // other than components start with one pin as well.
    if (editor->item->head.symbolCount == 0) {
        NewLibItemSymbol(editor, -1, nullptr);
        if (editor->kind != kLibItemComponent) {
            Point at = kFirstPinPoint;
            SnapPointToGrid(&at, editor->grid);
            // Both ends of the pin have the same h, so it is vertical, kNewPinLength long and
            // starts at the snapped point.
            ElementRecord* pin = BuildNodeElement(at, Point{int16_t(at.v + kNewPinLength), at.h}, 1, 0,
                                                  false, 0, false, kBlack, false, kBlack);
            if (pin) {
                pin->frameColor = pin->fillColor = kBlack;
                LLPush(editor->elementLists[kSymbolViewPrimary], pin);
            }
        }
    }
    // After the branch above the first symbol is already loaded, so this returns at once and the
    // new pin stays in the list. For an item that had definitions, this is what loads the first of
    // them.
    SetSymbolEditorSymbol(editor, 0, nullptr);
}

bool IsFileSymbolNameTaken(SheetRecord* sheet, const char* name) {
    return FindFileSymbolByName(sheet, name) != nullptr;
}

void ProposeFileSymbolName(SheetRecord* sheet, char* name) {
    char base[kFileSpecNameCapacity] = "";
    if (sheet) {
        std::snprintf(base, sizeof base, "%s", sheet->fileSpec.name);
        RemoveExtension(".ASC", base);
        RemoveExtension(".SHX", base);
    }
    std::string proposal = base;
    CutSymbolEditorName(&proposal, kFileSymbolNameLength);
    // The plain name is tried first, then numbered ones: if "Main" and "Main 1" are taken, the
    // result is "Main 2". An empty base ends the loop at once and gives an empty name.
    for (int32_t n = 1; !proposal.empty() && IsFileSymbolNameTaken(sheet, proposal.c_str()); ++n) {
        const std::string suffix = " " + std::to_string(n);
        // Each round starts again from the base, so suffixes do not pile up. The base is cut
        // shorter by the length of the suffix, which keeps the number whole and the full name
        // within the limit.
        proposal = base;
        CutSymbolEditorName(&proposal, kFileSymbolNameLength - suffix.size());
        proposal += suffix;
    }
    // Copies the closing zero as well; the buffer of the caller must have room for it.
    std::memcpy(name, proposal.c_str(), proposal.size() + 1);
}

// The entry is found by its link to the editor, so nothing is found once ReleaseSymbolEditorItem
// has cleared that link.
FileSymbolEntry* GetFileSymbolFromEditor(const SymbolEditorRecord* editor) {
    if (!editor->sheet) return nullptr;
    for (auto* entry = static_cast<FileSymbolEntry*>(LLFirst(editor->sheet->fileSymbolList)); entry;
         entry = entry->next)
        if (entry->editor == editor) return entry;
    return nullptr;
}

void MarkFileSymbolEditorsStale(const SheetRecord* sheet) {
    if (!sheet) return;
    // The editor in front is left unmarked. The others carry the mark until DoSymbolEditorActivate
    // sees it; when there is no front window, every file symbol editor of the sheet is marked.
    VXWindowRecordTag* front = VXGetNextVisibleWindow(nullptr, 7, false);
    for (int32_t i = 0; i < CountSymbolEditors(); ++i) {
        SymbolEditorRecord* editor = GetIndexedSymbolEditor(i);
        if (editor->sheet == sheet && (editor->state & kSymEditFileSymbol) && (!front || editor->window != front))
            editor->state |= kSymEditSheetPortsChanged;
    }
}

void DoSymbolEditorActivate(SymbolEditorRecord* editor) {
    CurrEdit = editor;
    if (Hooks().activated) Hooks().activated(editor);
    UpdateSymbolEditorLibItemRow(editor, true);
    if (editor->sheet && (editor->state & kSymEditSheetPortsChanged)) {
        // The mark is cleared before the hook runs, so one that is set during the update is kept
        // for the next activation.
        editor->state &= uint16_t(~kSymEditSheetPortsChanged);
        ModelWaitCursor();
        if (Hooks().updateFileSymbolPins) Hooks().updateFileSymbolPins(editor);
    }
}

int16_t GetSymbolWindowIconId(const SymbolEditorRecord* editor) {
    // The file symbol icon comes before the kind, so a file symbol shows it whatever its kind is.
    if (editor->state & kSymEditFileSymbol) return kFileSymbolIconId;
    switch (editor->kind) {
        case kLibItemWireSymbol: return 2042;
        case kLibItemPort: return 2041;
        default: return 2036;
    }
}

// The two bits are two stages of the same change. Edited means the drawing is ahead of the item,
// and FlushSymbolEditor brings it into the item. Item modified means the item is ahead of where it
// is stored, and SaveSheetSymbolEditor clears that after storing.
bool SymbolEditorHasChanges(const SymbolEditorRecord* editor) {
    return editor && (editor->state & (kSymEditEdited | kSymEditItemModified)) != 0;
}

bool ValidateSymbolEditorSymbol(const SymbolEditorRecord* editor) {
    // A component needs at least one element in its primary drawing that is not a pin. The other
    // kinds pass without a look at the drawing.
    if (editor->kind != kLibItemComponent) return true;
    for (auto* e = static_cast<ElementRecord*>(LLFirst(editor->elementLists[kSymbolViewPrimary])); e; e = e->next)
        if (e->kind != kElementNode) return true;
    return false;
}

void SetSymbolViewContext(SymbolEditorRecord* editor, int32_t view) {
    if (view < 0 || view > 1) return;
    // The tool in progress is finished while the working lists still belong to the old view, so
    // its element ends up in the drawing where it was begun. The undo action is dropped on every
    // change of view.
    if (view != editor->viewContext) {
        if (editor->constructed && editor->window) FinishSymbolEditorTool(editor);
        ClearUndo(editor);
    }
    // Noted before the context is overwritten, because the pins may only be brought across once
    // the new view is in place. The list pointers are set even when the view stays the same, which
    // a new record depends on.
    const bool changed = view != editor->viewContext;
    editor->viewContext = int16_t(view);
    editor->elements = editor->elementLists[view];
    editor->texts = editor->textLists[view];
    editor->frames = editor->frameLists[view];
    // The pins of the drawing left are brought into the one shown.
    if (changed && editor->elementLists[1 - view]) SynchAltSymbolNodes(editor, 1 - view);
}

void GetSymbolEditorGridPoint(const SymbolEditorRecord* editor, Point* point) {
    // Without the grid lock the point is left as it is.
    if (editor->gridLock) SnapPointToGrid(point, editor->grid);
}

// ---- Reading back and writing out ----

void EmptySymbolEditor(SymbolEditorRecord* editor) {
    // Only the current editor has its typing and selection ended here.
    if (editor == CurrEdit) {
        EndTextEditing(editor);
        ClearSelection(editor);
    }
    // The undo action refers to the items about to be freed.
    ClearUndo(editor);
    AbortSymbolEditorUndoCollection(editor);
    // Pins of the two views share their pin data and pin numbers. They are separated before the
    // lists are freed, so that the shared blocks are not freed twice.
    DetachAlternatePins(editor);
    for (int32_t view = 0; view < 2; ++view) {
        LLRemoveOrFreeAll(editor->elementLists[view], true);
        LLRemoveOrFreeAll(editor->textLists[view], true);
        LLRemoveOrFreeAll(editor->frameLists[view], true);
    }
    // These point into the lists just emptied.
    editor->constructed = editor->selectedElement = nullptr;
    editor->selectedFrame = nullptr;
    // The strings go after the texts, frames and pins that refer to them.
    EmptyStringBlock(editor->stringBlock, false);
    // SetSymbolEditorSlot ignores the section it already has, so the old one must be forgotten or
    // loading the same section again would not fill in its pin numbers.
    editor->section = nullptr;
}

void CalcSymbolLoadOffset(SymbolEditorRecord* editor, int32_t symbol, Point* offset) {
    const Rect bounds = StoredSymbolBounds(editor, symbol);
    *offset = {kLoadMargin, kLoadMargin};
    // Brings the top-left corner of the stored bounds to the margin. With bounds that start at v =
    // -10 and h = 20, the offset is v = 58 and h = 28, before snapping.
    if (!VXEmptyRect(&bounds))
        *offset = {int16_t(kLoadMargin - bounds.top), int16_t(kLoadMargin - bounds.left)};
    // A snapped offset is a whole number of grid steps, so points that were stored on the grid are
    // still on it after loading.
    GetSymbolEditorGridPoint(editor, offset);
}

void SetSymbolEditorSymbol(SymbolEditorRecord* editor, int32_t symbol, LibSection* section) {
    LibraryItem* item = editor->item;
    // Asking for the symbol already shown changes nothing, so callers that need a reload must set
    // `symbol` to -1 first, as FlattenSymbolEditorItem does.
    if (symbol == editor->symbol || symbol < 0 || symbol >= item->head.symbolCount) return;
    if (editor->symbol >= 0) {
        if (!FlushSymbolEditor(editor, false)) return;  // the edits stay until they can be stored
        EmptySymbolEditor(editor);
    }
    // Done while the lists are empty, so the exchange of pins that comes with a change of view has
    // nothing to carry over.
    SetSymbolViewContext(editor, kSymbolViewPrimary);
    editor->symbol = symbol;
    // A stored resolution of 0 counts as none and leaves the editor's own in place.
    if (const uint8_t resolution = GetLibSymbolResolution(item, symbol)) editor->resolution = resolution;
    const uint8_t grid = GetLibSymbolGrid(item, symbol);
    // The grid has to be known before the offset is calculated below, since the offset is snapped
    // to it. Values outside 1 to 72 keep the present grid.
    if (grid >= 1 && grid <= 72) editor->grid = grid;
    Point offset;
    CalcSymbolLoadOffset(editor, symbol, &offset);
    editor->symbolFlags = GetLibSymbolFlags(item, symbol);
    editor->placementOptions = GetLibSymbolPlacementOptions(item, symbol);
    for (int32_t view = 0; view < 2; ++view) {
        const Ptr data = GetLibSymbolData(item, symbol, view);
        if (!data) continue;
        (void)SymbolDataToElements(data, SizeOfPtr(data), item->imageList, offset, editor->elementLists[view],  // a drawing that does not play shows nothing
                             editor->textLists[view], editor->frameLists[view], editor->styleList,
                             editor->stringBlock, nullptr);
        ReviseLoadedTexts(editor, view);
    }
    // Needs the pins of both views, so it waits until the loop above is done.
    AssignAlternateNodeLinks(editor);
    if (editor->kind == kLibItemComponent) {
        InstallPinDataCopiesInNodes(editor);
        SetCtxPinText(editor, kTextKindPinName);
    }
    InstallPinNumbersInNodes(editor);
    // The section is the one asked for, else the first that uses the symbol, else a new one, so
    // that the pin numbers have a section to belong to.
    if (!section) section = GetFirstLibSectionUsingSymbol(item, symbol);
    if (!section) section = NewLibItemSection(editor, symbol, nullptr);
    // `symbol` is already set and the section uses it, so this call does not come back here to
    // load again.
    SetSymbolEditorSlot(editor, section);
    SetPartViewSelection(editor, section, false);
}

void FlushNodeDataToLibItem(SymbolEditorRecord* editor) {
    LibraryItem* item = editor->item;
    if (editor->kind != kLibItemComponent || editor->symbol < 0) return;
    // The pins of the view being worked on are the ones to trust, so they are copied to the other
    // view before sorting. From the primary view this is done only if there is an alternate
    // drawing.
    if (editor->viewContext == kSymbolViewAlternate) SynchAltSymbolNodes(editor, kSymbolViewAlternate);
    else if (HasAltSymbol(editor->elementLists)) SynchAltSymbolNodes(editor, kSymbolViewPrimary);
    // Both sorts must run whatever the first one returns, so the results are kept in variables
    // rather than joined in one condition.
    const bool primaryMoved = SortSymbolView(editor->elementLists, editor->textLists, nullptr, 0);
    const bool alternateMoved = SortSymbolView(editor->elementLists, editor->textLists, nullptr, 1);
    if (!primaryMoved && !alternateMoved && !(editor->state & kSymEditEdited)) return;
    // Pins in a new order are pins with new indexes: the drawings must be stored in that order
    // too, or the pin numbers and pin data would name other pins.
    if (primaryMoved || alternateMoved) SetEditModified(editor, false);
    ModelWaitCursor();
    SetSymbolLibItemModified(editor);
    const int32_t count = CountSymbolEditorNodes(editor);
    std::vector<NodeElement*> pins;
    // Taken after the sort: the place of a pin in this vector is its index in the sections and in
    // the pin data ids below.
    for (auto* e = static_cast<ElementRecord*>(LLFirst(editor->elementLists[kSymbolViewPrimary])); e; e = e->next)
        if (e->kind == kElementNode && int32_t(pins.size()) < count) pins.push_back(ElementAs<NodeElement>(e));
    for (auto* section = static_cast<LibSection*>(LLFirst(item->sections)); section; section = section->next) {
        // Every section that uses the symbol is updated, not just the one shown.
        if (section->symbolIndex != editor->symbol) continue;
        if (!SetLibSectionPinCount(section, count)) continue;
        for (int32_t set = 0; set < kLibPinSetCount; ++set)
            if (editor->pinSets[set] && !section->pinNumbers[set]) (void)CreateLibSectionPinSet(section, set, -1);  // out of memory leaves the set unallocated
        // A pin keeps its numbers per section, with the address of the section as the key.
        const uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(section));
        for (size_t i = 0; i < pins.size(); ++i) {
            StringSpec specs[kLibPinSetCount];
            GetNodesPinNumberSet(pins[i]->pinNumbers, key, specs);
            SetLibSectionPinNumberSet(section, int32_t(i), specs, editor->stringBlock, item->stringBlock);
        }
    }
    if (!item->pinTable) item->pinTable = CreatePinDataTable(item->stringBlock);
    uint16_t* ids = pins.empty() ? nullptr
                                 : reinterpret_cast<uint16_t*>(AllocPtrClear(nullptr, uint32_t(pins.size() * 2)));
    // The ids are replaced as a whole or not at all. With no pins `ids` stays null, and that is
    // what the item is given.
    if (!pins.empty() && (!ids || !item->pinTable)) {
        if (ids) MemFreePtr(reinterpret_cast<Ptr>(ids));
        return;  // the ids stay as they were
    }
    for (size_t i = 0; i < pins.size(); ++i) {
        NodeElement* pin = pins[i];
        if (pin->pinData) ValidatePinDataType(pin->pinData, pin->head.penWidth >= 2);
        // The strings have to move from the editor's block to the item's, so a clone is changed
        // and the pin on screen keeps its own data. A pin without data gets fresh data, which has
        // no strings to move.
        Handle clone = pin->pinData ? CloneHandle(nullptr, pin->pinData) : CreateNewPinData();
        int32_t id = -1;
        if (clone && (!pin->pinData || ChangePinDataStringBlock(clone, editor->stringBlock, item->stringBlock) == 0))
            id = AddPinDataToTable(item->pinTable, clone);
        if (clone) DestroyPinData(clone);
        // A pin whose data could not be added has id -1 here and is stored with id 0.
        ids[i] = uint16_t(std::max(id, 0));
    }
    SetLibSymbolPinDataIds(item, editor->symbol, ids);
}

bool FlushSymbolEditor(SymbolEditorRecord* editor, bool listFlag) {
    if (editor == CurrEdit) {
        // On a list tab the list has to take in its pending entry first. If it refuses, the whole
        // flush stops and nothing is stored.
        if (editor->currentTab != kSymEditTabDrawing) {
            if (!FlushSymbolEditorList(editor, listFlag)) return false;
        } else {
            EndTextEditing(editor);
            ClearSelection(editor);
        }
    }
    if (editor->symbol < 0) return true;
    // Must come before the test of the edited bit, because pins that change order set that bit and
    // the drawings are then stored as well.
    if (editor->currentTab == kSymEditTabDrawing) FlushNodeDataToLibItem(editor);
    if (!(editor->state & kSymEditEdited)) return true;
    ModelWaitCursor();
    SetSymbolLibItemModified(editor);
    StoreView(editor, kSymbolViewPrimary);
    StoreView(editor, kSymbolViewAlternate);
    // The bits that depend on the state of the editor are cleared and worked out afresh, so one
    // that no longer applies does not linger.
    uint32_t flags = editor->symbolFlags & ~kSymFlagsFlushCleared;
    if (editor->state & kSymEditFileSymbol) flags |= kSymFlagFileSymbol;
    if (editor->kind != kLibItemComponent) flags |= kSymFlagNetSymbol;
    if (editor->kind == kLibItemPort) {
        flags |= kSymFlagPort;
        // The first element of the primary drawing decides whether the port is a bus port: a pen
        // width of 2 or more makes it one.
        const auto* first = static_cast<const ElementRecord*>(LLFirst(editor->elementLists[kSymbolViewPrimary]));
        if (first && first->penWidth >= 2) flags |= kSymFlagBusPort;
    }
    editor->symbolFlags = flags;
    LibraryItem* item = editor->item;
    SetLibSymbolFlags(item, editor->symbol, flags);
    SetLibSymbolPlacementOptions(item, editor->symbol, editor->placementOptions);
    // The item keeps the grid and the resolution in one byte each. A resolution of 300, for
    // example, is stored as 255 instead of wrapping round to 44.
    SetLibSymbolGrid(item, editor->symbol, uint8_t(std::clamp<int32_t>(editor->grid, 0, 255)));
    SetLibSymbolResolution(item, editor->symbol, uint8_t(std::clamp<int32_t>(editor->resolution, 0, 255)));
    // Cleared last. The change is now in the item, which was marked as modified above.
    editor->state &= uint16_t(~kSymEditEdited);
    return true;
}

Handle FlattenSymbolEditorItem(SymbolEditorRecord* editor, OSStatus* status) {
    LibraryItem* item = editor->item;
    const int32_t loaded = editor->symbol;
    // A library item being edited keeps every definition, the loaded one included; a sheet's
    // file symbol is stored without the definitions not drawn or not used.
    if (!(editor->state & kSymEditFileSymbol)) return FlattenLibraryItem(item, true, 0, status);
    // Worked out before the purge, which shifts the indexes of the definitions that remain. The
    // drawing is not flushed here, so the caller must do that first.
    const int32_t kept = loaded >= 0 ? IndexAfterPurge(item, loaded) : -1;
    PurgeEmptyUnusedParts(item);
    Handle flat = FlattenLibraryItem(item, true, 0, status);
    if (loaded < 0) return flat;
    if (kept >= 0) {
        // Only the number changes and the drawing stays loaded. SetSymbolEditorSymbol would
        // instead flush it under the old index and load it again.
        editor->symbol = kept;  // its sections are the same records
        return flat;
    }
    // The loaded definition had no primary drawing: the item no longer holds it. The editor shows
    // what the item holds now.
    editor->symbol = -1;
    EmptySymbolEditor(editor);
    if (item->head.symbolCount > 0) SetSymbolEditorSymbol(editor, 0, nullptr);
    else NewLibItemSymbol(editor, -1, nullptr);
    return flat;
}

// ---- Closing and saving ----

bool SaveSheetSymbolEditor(SymbolEditorRecord* editor, bool listFlag) {
    if (!FlushSymbolEditor(editor, listFlag)) return false;
    if (editor->state & kSymEditItemModified) {
        if (!StoreSheetSymbolEditorData(editor)) return false;
        // Both bits are cleared after storing, because storing can mark the item itself, as when
        // the purge leaves it empty and a new symbol is made.
        editor->state &= uint16_t(~(kSymEditEdited | kSymEditItemModified));
    }
    ShowSymbolEditorUnsaved(editor, false);
    return true;
}

bool StoreSheetSymbolEditorData(SymbolEditorRecord* editor) {
    FileSymbolEntry* entry = GetFileSymbolFromEditor(editor);
    if (!entry) return false;
    OSStatus status = status::kNoErr;
    Handle flat = FlattenSymbolEditorItem(editor, &status);
    // The old stored item is freed only once the new one exists, so a failure leaves the entry
    // with what it had.
    if (!flat) {
        ReportSymbolEditorStatus(status, nullptr);
        return false;
    }
    if (entry->item) MemFree(entry->item);
    entry->item = flat;
    SymbolEditorSheetModified(editor->sheet, kSheetFileSymbolStored);
    if (Hooks().markSheetsWithChildSymbols) Hooks().markSheetsWithChildSymbols(editor->sheet);
    return true;
}

void ReleaseSymbolEditorItem(SymbolEditorRecord* editor) {
    EndTextEditing(editor);
    if (editor == CurrEdit) ClearSelection(editor);
    // Done here so that the later DestroyRecord, which frees the lists of both views, does not
    // free the shared pin data and numbers twice.
    DetachAlternatePins(editor);
    ClearUndo(editor);
    AbortSymbolEditorUndoCollection(editor);
    if (FileSymbolEntry* entry = GetFileSymbolFromEditor(editor)) {
        entry->editor = nullptr;
        // An entry without a stored item was never saved. With its editor gone it would have no
        // content at all, so it is removed from the sheet.
        if (!entry->item) DestroyFileSymbol(editor->sheet, entry);
    }
    if (editor->libEditor) {
        if (Hooks().setLibItemEditor) Hooks().setLibItemEditor(editor->itemRef, nullptr);
        UpdateSymbolEditorLibItemRow(editor, false);
    }
    DestroyLibraryItem(editor->item);
    // The record itself lives on until LeaveOpenSymbolEditors frees it. From here on nothing may
    // use its item.
    editor->item = nullptr;
}

void LeaveOpenSymbolEditors(SymbolEditorRecord* editor) {
    FreePinListEditArray(editor);
    // Removed before a new current editor is looked for, so the one being closed cannot be chosen
    // again. The first visible editor in opening order takes over, or none if no window is
    // visible.
    std::erase(Editors(), editor);
    if (CurrEdit == editor) {
        CurrEdit = nullptr;
        for (SymbolEditorRecord* other : Editors())
            if (WindowVisible(other)) {
                CurrEdit = other;
                break;
            }
    }
    DestroyRecord(editor);
}

void UpdateSymbolEditorDefaultStyles() {
    for (SymbolEditorRecord* editor : Editors()) {
        // Only components with a visible window are brought up to date.
        if (editor->kind != kLibItemComponent || !WindowVisible(editor)) continue;
        for (int32_t view = 0; view < 2; ++view) {
            Rect area = kSymbolDataEmptyRect;
            RebuildDefaultStyleText(editor->textLists[view], editor->frameLists[view], editor->styleList,
                                    editor->stringBlock, nullptr, editor->window, &area);
            // Both views are rebuilt, but only the one on screen is redrawn, and only if its texts
            // changed some area.
            if (editor->currentTab == kSymEditTabDrawing && view == editor->viewContext &&
                !VXEmptyRect(&area))
                InvalSymbolEditorView(editor, &area);
        }
    }
}

void ResetSymbolEditorPinText(SymbolEditorRecord* editor) {
    SetCtxPinText(editor, kTextKindPinName);
    SetCtxPinText(editor, kTextKindPinNumber);
}

// ---- Pins, sections and symbols that load or mark the editor ----

void SetSymbolEditorSlot(SymbolEditorRecord* editor, LibSection* section) {
    if (!section || section == editor->section) return;
    // A section of another symbol has that symbol loaded first. The loading ends by calling this
    // method again, now with matching indexes. If the old drawing cannot be flushed, symbol and
    // section both stay as they were.
    if (section->symbolIndex != editor->symbol) {
        SetSymbolEditorSymbol(editor, section->symbolIndex, section);
        return;
    }
    editor->section = section;
    SetCtxPinText(editor, kTextKindPinNumber);
    InvalSymbolEditorView(editor, nullptr);
}

void SynchAltSymbolNodes(SymbolEditorRecord* editor, int32_t fromView) {
    if (fromView < 0 || fromView > 1) return;
    const int32_t other = 1 - fromView;
    LinkListHeader* fromTexts = editor->textLists[fromView];
    LinkListHeader* otherElements = editor->elementLists[other];
    LinkListHeader* otherTexts = editor->textLists[other];
    ImageList* images = GetElementListImageList(otherElements);
    bool changed = false;
    // Collects the pins of the other view that have a partner; the pins not in it at the end are
    // removed.
    std::vector<ElementRecord*> companions;
    for (ElementRecord* pin : ViewPins(editor->elementLists[fromView])) {
        NodeElement* from = ElementAs<NodeElement>(pin);
        ElementRecord* companion = GetCompanionNode(editor, pin, fromView);
        if (!companion) {
            // A missing pin is copied together with its texts. If there is no memory for it, the
            // pin is skipped and the rest go on.
            companion = DuplicateElement(pin, false, images, images);
            if (!companion) continue;
            LLPush(otherElements, companion);
            for (TextRecord* text : PinTexts(fromTexts, pin)) {
                TextRecord* copy = DuplicateText2(text);
                if (!copy) continue;
                // A text finds its pin by address, so the copy has to name the new pin instead of
                // the one it was copied from.
                copy->owner = reinterpret_cast<intptr_t>(companion);
                LLPush(otherTexts, copy);
            }
            changed = true;
        } else if (companion->penWidth != pin->penWidth ||
                   ComparePointsVH(companion->points.point1, pin->points.point1) != 0) {
            // Only the pen width and the connection point are carried over. The other end of the
            // pin may differ between the two drawings.
            companion->penWidth = pin->penWidth;
            companion->points.point1 = pin->points.point1;
            changed = true;
        }
        NodeElement* to = ElementAs<NodeElement>(companion);
        if (other == kSymbolViewPrimary) {  // the primary pin owns what it shares
            // When the alternate pin brings different data, the primary pin's old blocks are freed
            // before the pointers are replaced. In the other direction the pointers are just
            // overwritten, since the alternate pin does not own them.
            if (to->pinData && to->pinData != from->pinData) DestroyPinData(to->pinData);
            if (to->pinNumbers && to->pinNumbers != from->pinNumbers) MemFree(to->pinNumbers);
        }
        to->pinData = from->pinData;
        to->pinNumbers = from->pinNumbers;
        CalcElementBounds(companion);
        companions.push_back(companion);
    }
    for (ElementRecord* pin : ViewPins(otherElements)) {
        if (std::find(companions.begin(), companions.end(), pin) != companions.end()) continue;
        // The texts go first, because they are found through the pin that is removed after them.
        for (TextRecord* text : PinTexts(otherTexts, pin)) LLRemoveOrFree(otherTexts, text, nullptr, true);
        // The pin to be removed is an alternate one, and its pointers lead to blocks that belong
        // to the primary view. They are cleared so that removing the pin does not free them. A
        // primary pin that is removed keeps its pointers, so its own data goes with it.
        if (fromView == kSymbolViewPrimary) {
            ElementAs<NodeElement>(pin)->pinData = nullptr;
            ElementAs<NodeElement>(pin)->pinNumbers = nullptr;
        }
        LLRemoveOrFree(otherElements, pin, nullptr, true);
        changed = true;
    }
    editor->texts = editor->textLists[editor->viewContext];
    if (changed) SetEditModified(editor, true);
}

LibSection* NewLibItemSection(SymbolEditorRecord* editor, int32_t symbol, const char* suffix) {
    LibraryItem* item = editor->item;
    ClearPartViewSelection(editor);
    LibSection* section = CreateLibSection();
    if (!section) return nullptr;
    section->symbolIndex = uint8_t(symbol);
    if (item->head.kind == kLibItemComponent) {
        char designator[3];
        // Without a given suffix the section gets a designator that no other section of the item
        // has, of at most two characters and the closing zero.
        if (!suffix) {
            GetUniqueSectionDesignator(item, designator);
            suffix = designator;
        }
        SetLibSectionSuffix(section, item->stringBlock, suffix);
        int32_t pins;
        // The pins of the open symbol are counted in the editor, where they may differ from the
        // stored drawing. For other symbols the stored drawing is counted.
        if (symbol == editor->symbol) {
            // While SetSymbolEditorSymbol is loading there is no section yet, so the pins just
            // read are not written back halfway through.
            if (editor->section) FlushNodeDataToLibItem(editor);
            pins = CountSymbolEditorNodes(editor);
        } else {
            pins = CountLibSymbolPins(item, editor->pinSet, symbol);
        }
        bool made = SetLibSectionPinCount(section, pins);
        for (int32_t set = 0; made && set < kLibPinSetCount; ++set)
            if (editor->pinSets[set]) made = CreateLibSectionPinSet(section, set, -1);
        // The section is not in the item yet, so destroying it undoes everything. The item, the
        // parts tree and the default pin numbers follow only after it is complete.
        if (!made) {
            DestroyLibSection(section);
            return nullptr;
        }
    } else if (!SetLibSectionPinCount(section, CountLibSymbolPins(item, 0, symbol))) {
        // The item's sections agree with their definitions' pins, whatever the kind.
        DestroyLibSection(section);
        return nullptr;
    }
    AddSectionToLibItem(item, section, true);
    InsertPartsTreeSection(editor, section);
    InstallDefaultSectionPinNumbers(editor, section);
    SetSymbolLibItemModified(editor);
    return section;
}

int32_t NewLibItemSymbol(SymbolEditorRecord* editor, int32_t source, const char* name) {
    LibraryItem* item = editor->item;
    char unique[kLibItemTextSize] = "";
    ClearPartViewSelection(editor);
    // A unique name is made up only when there is a parts tree to show it in; otherwise the symbol
    // is added with an empty name.
    if (!name) {
        if (editor->partsTree) GetUniquePartSymbolName(item, unique);
        name = unique;
    }
    // A copy of the open symbol is made from its stored drawing, so the edits are stored first.
    if (source >= 0 && source == editor->symbol && !FlushSymbolEditor(editor, false)) return -1;
    int32_t index = -1;
    if (source >= 0 && source < item->head.symbolCount) {
        const Ptr main = GetLibSymbolData(item, source, 0);
        const Ptr alternate = GetLibSymbolData(item, source, 1);
        const uint16_t* ids = GetLibSymbolPinDataIds(item, source);
        // The new definition gets blocks of its own, so the source and the copy can be changed and
        // freed separately.
        Ptr mainCopy = main ? ClonePtr(nullptr, main) : nullptr;
        Ptr alternateCopy = alternate ? ClonePtr(nullptr, alternate) : nullptr;
        auto* idsCopy = ids ? reinterpret_cast<uint16_t*>(ClonePtr(nullptr, ids)) : nullptr;
        // A block that exists in the source but could not be cloned ends the copy. Those already
        // cloned are freed and the item is unchanged.
        if ((main && !mainCopy) || (alternate && !alternateCopy) || (ids && !idsCopy)) {
            for (Ptr p : {mainCopy, alternateCopy, reinterpret_cast<Ptr>(idsCopy)})
                if (p) MemFreePtr(p);
            return -1;
        }
        index = AddLibSymbolDef(item, name, mainCopy, alternateCopy, item->imageList, idsCopy);
        if (index < 0) return -1;
        char sheetName[kLibItemTextSize];
        GetLibSymbolSheetName(item, source, sheetName);
        SetLibSymbolSheetName(item, index, sheetName);
        SetLibSymbolFlags(item, index, GetLibSymbolFlags(item, source));
        SetLibSymbolPlacementOptions(item, index, GetLibSymbolPlacementOptions(item, source));
    } else {
        index = AddLibSymbolDef(item, name, nullptr, nullptr, nullptr, nullptr);
        if (index < 0) return -1;
        SetLibSymbolPlacementOptions(item, index, 3);
    }
    // The symbol gets its row before it is loaded, because loading may create a section that is
    // put into the tree and then selected.
    AppendPartsTreeSymbol(editor, index);
    SetSymbolEditorSymbol(editor, index, nullptr);
    SetSymbolLibItemModified(editor);
    return index;
}
void AlignNodes(SymbolEditorRecord* editor) {
    // Two boxes are collected from the view shown: one round the pins and one round everything
    // else.
    Rect pins{}, graphics{};
    const auto add = [](Rect* to, const Rect& r) {
        // An empty rectangle means that nothing was added yet. The first bounds replace it, so
        // that the origin does not become part of the box.
        if (VXEmptyRect(to)) *to = r;
        else VXUnionRect(to, &r, to);
    };
    for (auto* e = static_cast<ElementRecord*>(LLFirst(editor->elements)); e; e = e->next)
        add(e->kind == kElementNode ? &pins : &graphics, e->bounds);
    if (VXEmptyRect(&graphics)) return;
    const Rect before = pins;
    // The negative inset makes the box one grid step larger on each side before its corners are
    // snapped. With a grid of 10, graphics from 20 to 50 give a box from 10 to 60.
    VXInsetRect(&graphics, int16_t(-editor->grid), int16_t(-editor->grid));
    Point topLeft{graphics.top, graphics.left}, bottomRight{graphics.bottom, graphics.right};
    SnapPointToGrid(&topLeft, editor->grid);
    SnapPointToGrid(&bottomRight, editor->grid);
    const Rect box{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
    bool moved = false;
    // Only the connection point moves. Its new place is judged by `pins` as it was before the
    // loop, so the order of the pins does not matter.
    for (ElementRecord* pin : ViewPins(editor->elements)) {
        Point& connection = pin->points.point1;
        const Point end = pin->points.point2;
        const Point old = connection;
        if (connection.v == end.v) {
            // A horizontal pin keeps its v and goes to the side its connection already faces. With
            // the connection at h = 5 and the other end at h = 20, it lands on the left edge of
            // the box.
            connection.h = connection.h < end.h ? box.left : box.right;
        } else if (connection.h == end.h) {
            connection.v = connection.v >= end.v ? box.bottom : box.top;
        } else {
            // A slanted pin goes to a corner of the box, on the sides nearest to it within the
            // bounds of all pins. With pins from h = 0 to 100 and a connection at 80, 20 is less
            // than 80, so it takes the right edge. Halfway between, it takes the left and the
            // bottom edge.
            connection.h = pins.right - connection.h < connection.h - pins.left ? box.right : box.left;
            connection.v = connection.v - pins.top < pins.bottom - connection.v ? box.top : box.bottom;
        }
        if (connection.v == old.v && connection.h == old.h) continue;
        CalcElementBounds(pin);
        moved = true;
    }
    if (!moved) return;
    SetEditModified(editor, true);
    // Covers the pins where they were and the enlarged graphics box, where their connections are
    // now. The extra 10 units leave room round both.
    Rect area = before;
    add(&area, graphics);
    VXInsetRect(&area, -10, -10);
    InvalSymbolEditorView(editor, &area);
}

}  // namespace plexa
