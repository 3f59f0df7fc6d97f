// The text element's record (`TextRecord`): its layout, kinds, flags and buffer sizes, as every
// module that walks a document's texts reads them; the texts' operations are model/texts.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/rectmath.h"
#include "foundation/stringblock.h"

namespace plexa {

struct txStyle;

struct TextRecord {
    TextRecord* link;
    int64_t owner;      // symbol serial (sign-extended), node element, signal or buss; 0 free
    txStyle* style;     // shared from the document's style list
    uint16_t kind;      // kTextKind*
    uint16_t flags;     // kTextFlag*
    Point position;     // left end of the base line (right end when right-aligned)
    StringSpec text;    // displayed string
    StringSpec macroText;  // macro source while kTextFlagMacro is set, else 0
    uint32_t extra;     // stored with the text (the sheet file's owner reference)
    Rect bounds;        // computed
    int16_t anchorOffset;  // 0, or minus the width when right-aligned
};
static_assert(offsetof(TextRecord, owner) == 8 && offsetof(TextRecord, style) == 16);
static_assert(offsetof(TextRecord, kind) == 24 && offsetof(TextRecord, flags) == 26);
static_assert(offsetof(TextRecord, position) == 28 && offsetof(TextRecord, text) == 32);
static_assert(offsetof(TextRecord, macroText) == 36 && offsetof(TextRecord, extra) == 40);
static_assert(offsetof(TextRecord, bounds) == 44 && offsetof(TextRecord, anchorOffset) == 52);
static_assert(sizeof(TextRecord) == 56);
// The stored part: kind, flags, position, text, macro text, extra.
constexpr uint32_t kTextStoredOffset = 24, kTextStoredSize = 20;
constexpr const char* kTextStoredTemplate = "W4L3";

// Kinds.
constexpr uint16_t kTextKindFree = 0;
constexpr uint16_t kTextKindSignal = 1;
constexpr uint16_t kTextKindBuss = 2;
constexpr uint16_t kTextKindCompDesignator = 17;  // of a component or sheet symbol
constexpr uint16_t kTextKindSymbolName = 18;
constexpr uint16_t kTextKindNetSymbol = 21;
constexpr uint16_t kTextKindSymbolAttribute = 22;
constexpr uint16_t kTextKindDesignator = 23;      // of any other symbol
constexpr uint16_t kTextKindPinNumber = 0x4000;   // + node
constexpr uint16_t kTextKindPinName = 0x8000;     // + node
constexpr uint16_t kTextKindPinAttribute = 0xC000;  // + node
constexpr uint16_t kTextKindNodeMask = 0x0FFF;
constexpr uint16_t kTextKindSymbolOwned = 0xC010;  // any of these bits

// Flags.
constexpr uint16_t kTextFlagRotation = 0x0003;
constexpr uint16_t kTextFlagRightAligned = 0x0004;
constexpr uint16_t kTextFlagHidden = 0x0008;
constexpr uint16_t kTextFlagMacro = 0x0010;
constexpr uint16_t kTextFlagThemed = 0x0020;
constexpr uint16_t kTextFlagSpecial = 0x0040;
constexpr uint16_t kTextFlagBoxed = 0x0080;
constexpr uint16_t kTextFlagSelected = 0x0100;
constexpr uint16_t kTextFlagMarked = 0x0400;

// Displayed strings are measured, marked up and expanded through buffers of this size: 255 bytes
// and the terminator.
constexpr int32_t kTextStringSize = 256;
// The plain form of a marked-up string can be longer than its source ("\l" is three bytes of
// UTF-8); a buffer of this size holds any plain form of a 255-byte source.
constexpr int32_t kTextPlainSize = 384;

// The owner word of a text owned by a symbol.
constexpr int64_t TextOwnerSerial(uint32_t serial) { return int64_t(int32_t(serial)); }

}  // namespace plexa
