// The text frame's record (`TextFrameRecord`), its flags and its texts, as every module that walks
// a sheet's frames reads them; the frames' operations and the record's layout are
// model/textframes.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/rectmath.h"
#include "foundation/types.h"

namespace plexa {

struct txStyle;

#pragma pack(push, 4)
struct TextFrameRecord {
    void* link;
    txStyle* style;        // shared from the document's style list
    Handle lineStarts;
    Rect bounds;           // computed
    uint32_t expandedLength;  // 0: the frame shows its source text
    Point position;        // left end of the first base line (right end when right-aligned)
    uint32_t owner;        // serial of the owning symbol; 0 for a free frame
    uint16_t flags;        // kFrameFlag*
    uint16_t lineCount;
    uint32_t textLength;   // UTF-16 units
};
#pragma pack(pop)
static_assert(offsetof(TextFrameRecord, lineStarts) == 16 &&
              offsetof(TextFrameRecord, bounds) == 24);
static_assert(offsetof(TextFrameRecord, expandedLength) == 32);
static_assert(offsetof(TextFrameRecord, position) == 36 && offsetof(TextFrameRecord, owner) == 40);
static_assert(offsetof(TextFrameRecord, flags) == 44 && offsetof(TextFrameRecord, lineCount) == 46);
static_assert(offsetof(TextFrameRecord, textLength) == 48 && sizeof(TextFrameRecord) == 52);

using TextFrameHandle = TextFrameRecord**;

constexpr uint32_t kTextFrameHeadSize = 52;
// The stored part: position, owner, flags, line count, text length.
constexpr uint32_t kTextFrameStoredOffset = 36, kTextFrameStoredSize = 16;
constexpr const char* kTextFrameStoredTemplate = "W2LW2L";

// Flags.
constexpr uint16_t kFrameFlagRotation = 0x0003;
constexpr uint16_t kFrameFlagRightAligned = 0x0004;
constexpr uint16_t kFrameFlagThemed = 0x0020;
constexpr uint16_t kFrameFlagSelected = 0x0100;
constexpr uint16_t kFrameFlagsShared = 0x0127;  // carried over to and from text elements

// The tab width of frames, in units.
constexpr int16_t kFrameTabWidth = 36;
// The width that a one-line frame wraps at outside a sheet window.
constexpr int32_t kFrameDefaultWrapWidth = 4416;

// The source text and the expanded text of a frame.
inline char16_t* TextFrameSource(TextFrameHandle frame) {
    return reinterpret_cast<char16_t*>(reinterpret_cast<char*>(*frame) + kTextFrameHeadSize);
}

}  // namespace plexa
