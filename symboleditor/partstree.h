// The parts tree of a component's symbol editor: a top-level row for each symbol definition of
// the item (its datum the definition's index), and under it a row for each section that uses the
// definition (its datum the section), in the item's section order. The rows follow the item as
// sections and definitions are added, so that the editor's record layer keeps the tree in step
// without the tools pane that holds it; every call does nothing while the editor has no tree.
#pragma once

#include <cstdint>

namespace plexa {

struct LibSection;
struct SymbolEditorRecord;
struct VXTreeNode;
struct VXWindowRecordTag;

// Fills the tree from the item, every branch expanded.
void BuildPartsTree(SymbolEditorRecord* editor);
// Selects the section's row alone, expanding its branch when collapsed, scrolled into view when
// asked; nothing when the section has no row.
void SetPartViewSelection(SymbolEditorRecord* editor, LibSection* section, bool reveal);
// Deselects every row.
void ClearPartViewSelection(SymbolEditorRecord* editor);
// The row of a section new to the item, under its definition's branch at its place among that
// definition's sections, selected alone.
void InsertPartsTreeSection(SymbolEditorRecord* editor, LibSection* section);
// The row of a definition new to the item (with the rows of the sections using it), at the end.
void AppendPartsTreeSymbol(SymbolEditorRecord* editor, int32_t symbol);
// The definition's top-level row, none when absent.
VXTreeNode* GetPartsTreeSymbolBranch(VXWindowRecordTag* tree, int32_t symbol);
// The list row of the section's node, -1 when absent.
int32_t GetPartsTreeSectionIndex(VXWindowRecordTag* tree, LibSection* section);

}  // namespace plexa
