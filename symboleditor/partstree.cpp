// The parts tree of a component's symbol editor; see partstree.h.
#include "symboleditor/partstree.h"

#include <cstdint>

#include "foundation/ll.h"
#include "model/libitem.h"
#include "symboleditor/symrecord.h"
#include "toolkit/vx_listview.h"
#include "toolkit/vx_treeview.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

// Every call below that takes an editor gets its tree here, so a null editor, an absent item and
// an item of another kind all end the call early.
VXWindowRecordTag* TreeOf(const SymbolEditorRecord* editor) {
    // The tree lives in the tools pane of the editor's window: none without the window.
    return editor && editor->window && editor->item && editor->item->head.kind == kLibItemComponent
               ? static_cast<VXWindowRecordTag*>(editor->partsTree)
               : nullptr;
}

// The index itself is kept in the pointer's bits: the datum of a top-level row must never be
// dereferenced.
void* SymbolDatum(int32_t symbol) { return reinterpret_cast<void*>(intptr_t(symbol)); }

// Compares the second level alone, because a top-level row's datum is an index and not a section.
VXTreeNode* FindSectionNode(VXWindowRecordTag* tree, LibSection* section) {
    for (VXTreeNode* branch = VXGetTopLevelTreeNode(tree); branch; branch = branch->next)
        for (VXTreeNode* node = VXGetTreeNodeChild(branch); node; node = node->next)
            if (node->userData == section) return node;
    return nullptr;
}

// A definition's branch with a row for each section using it, at the place given (-1 the end).
VXTreeNode* InsertSymbolBranch(VXWindowRecordTag* tree, LibraryItem* item, int32_t symbol, int32_t place) {
    VXTreeNode* branch = VXInsertNewTreeNode(tree, nullptr, place, SymbolDatum(symbol));
    if (!branch) return nullptr;
    // Counts matching sections only: with symbol indexes 0, 1, 0 the branch of definition 0 gets
    // the first section at 0 and the third at 1.
    int32_t n = 0;
    for (auto* s = static_cast<LibSection*>(LLFirst(item->sections)); s; s = s->next)
        if (s->symbolIndex == symbol) VXInsertNewTreeNode(tree, branch, n++, s);
    VXExposeTreeViewBranch(tree, branch);
    return branch;
}

// A row of -1 matches nothing and so deselects the whole list.
void SelectOnlyRow(VXWindowRecordTag* tree, int32_t row) {
    const int32_t rows = VXCountListViewItems(tree);
    for (int32_t i = 0; i < rows; ++i) VXSetListViewItemSelected(tree, i, i == row);
}

}  // namespace

VXTreeNode* GetPartsTreeSymbolBranch(VXWindowRecordTag* tree, int32_t symbol) {
    if (!tree) return nullptr;
    // Finds the branch by position, not by datum, so definition k must stand at top-level place k.
    return VXGetIndexedTreeNodeChild(tree, nullptr, symbol);
}

int32_t GetPartsTreeSectionIndex(VXWindowRecordTag* tree, LibSection* section) {
    VXTreeNode* node = tree ? FindSectionNode(tree, section) : nullptr;
    return node ? VXGetTreeNodeListViewIndex(node) : -1;
}

void BuildPartsTree(SymbolEditorRecord* editor) {
    VXWindowRecordTag* tree = TreeOf(editor);
    if (!tree) return;
    VXEmptyTreeView(tree);
    // Stops at the first failure: going on would put later branches at places that no longer equal
    // their index.
    for (int32_t k = 0; k < editor->item->head.symbolCount; ++k)
        if (!InsertSymbolBranch(tree, editor->item, k, k)) break;
    VXInvalidateHierarchy(tree);
}

void SetPartViewSelection(SymbolEditorRecord* editor, LibSection* section, bool reveal) {
    VXWindowRecordTag* tree = TreeOf(editor);
    if (!tree || !section) return;
    VXTreeNode* node = FindSectionNode(tree, section);
    if (!node) return;
    // A negative list row means the node is not on view. Its row is asked for again after the
    // branch is expanded.
    if (VXGetTreeNodeListViewIndex(node) < 0) VXExposeTreeViewBranch(tree, node->parent);
    const int32_t row = VXGetTreeNodeListViewIndex(node);
    SelectOnlyRow(tree, row);
    if (reveal && row >= 0) VXRevealListViewItem(tree, row, false);
    VXInvalidateHierarchy(tree);
}

void ClearPartViewSelection(SymbolEditorRecord* editor) {
    VXWindowRecordTag* tree = TreeOf(editor);
    if (!tree) return;
    SelectOnlyRow(tree, -1);
    VXInvalidateHierarchy(tree);
}

void InsertPartsTreeSection(SymbolEditorRecord* editor, LibSection* section) {
    VXWindowRecordTag* tree = TreeOf(editor);
    // A section that already has a row is left as it is, so a repeated call adds no second row.
    if (!tree || !section || FindSectionNode(tree, section)) return;
    VXTreeNode* branch = GetPartsTreeSymbolBranch(tree, section->symbolIndex);
    if (!branch) return;
    // The place is the number of earlier sections with the same definition: for indexes 0, 1, 0
    // the third section goes to place 1.
    int32_t place = 0;
    for (auto* s = static_cast<LibSection*>(LLFirst(editor->item->sections)); s && s != section; s = s->next)
        place += s->symbolIndex == section->symbolIndex;
    if (!VXInsertNewTreeNode(tree, branch, place, section)) return;
    SetPartViewSelection(editor, section, false);
}

void AppendPartsTreeSymbol(SymbolEditorRecord* editor, int32_t symbol) {
    VXWindowRecordTag* tree = TreeOf(editor);
    if (!tree || GetPartsTreeSymbolBranch(tree, symbol)) return;
    // The branch goes to the end but is later found by position, so the symbol has to be the next
    // index after the last branch.
    if (InsertSymbolBranch(tree, editor->item, symbol, -1)) VXInvalidateHierarchy(tree);
}

}  // namespace plexa
