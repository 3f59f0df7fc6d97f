// The title of a symbol editor's window: the item's name behind its owner window's title.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plexa {

struct SymbolEditorRecord;

// The title: the item's first non-empty name, trimmed, or kUnnamedItemTitle, behind the owner
// window's title and " : " when the owner has a window; at most size - 1 bytes.
void GetSymbolEditorTitle(const SymbolEditorRecord* editor, char* title, int32_t size);
// Gives the editor's window (when it has one) its title.
void UpdateSymbolEditorTitle(SymbolEditorRecord* editor);
// Cuts a UTF-8 string to at most `bytes` bytes of whole characters.
void CutSymbolEditorName(std::string* name, size_t bytes);

}  // namespace plexa
