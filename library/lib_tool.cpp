// The commands of lib-tool (see lib_tool.h).
#include "library/lib_tool.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "foundation/byteswap.h"
#include "foundation/bytes.h"
#include "foundation/datafile.h"
#include "foundation/filespec.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/strings.h"
#include "foundation/openfile.h"
#include "foundation/statustext.h"
#include "foundation/tempfiles.h"
#include "graphics/displaylist.h"
#include "graphics/textstyle.h"
#include "library/libfile.h"
#include "model/attributes.h"
#include "model/libitem.h"
#include "model/pindata.h"
#include "model/symboldata.h"

namespace plexa {

namespace {

// The three results a command can return. kUsage is not only for a bad command line: list and
// check also give it when the path does not lead to a library they can open, so a caller can tell
// that apart from damage or a failed change.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr const char* kUsageText =
    "usage: lib-tool create LIBRARY\n"
    "       lib-tool list [-l] LIBRARY\n"
    "       lib-tool add LIBRARY SOURCE [NAME...]\n"
    "       lib-tool extract LIBRARY NAME FILE\n"
    "       lib-tool delete LIBRARY NAME...\n"
    "       lib-tool check LIBRARY\n";

// Appends formatted text to a string instead of writing to a stream. One call adds at most 2047
// bytes, as vsnprintf cuts what does not fit in the buffer, so long output is built from several
// calls.
__attribute__((format(printf, 2, 3))) void Print(std::string* to, const char* format, ...) {
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    to->append(line);
}

// Turns a path into a file spec and prints the message itself on failure, so a caller that gets
// false only has to return its own result.
bool SpecOf(const char* path, FileSpec* spec, std::string* err) {
    const OSStatus st = FileSpecFromURL(NormalizePath(path), spec, false, nullptr);
    if (st == status::kNoErr) return true;
    Print(err, "lib-tool: %s: the file cannot be named: %s\n", path, DescribeStatus(st).c_str());
    return false;
}

std::string EntryName(LibraryItemMap map, const LibraryItemMapEntry& entry) {
    char name[kStringSpecBufferSize];
    GetLibItemMapEntryName(map, &entry, name, sizeof name);
    return name;
}

// Copies the entries out of the map, so callers can loop over a plain vector. The names are not
// part of the copy: EntryName still needs the map the entries came from.
std::vector<LibraryItemMapEntry> Entries(LibraryItemMap map) {
    std::vector<LibraryItemMapEntry> entries(size_t(CountLibItemMapEntries(map)));
    for (size_t i = 0; i < entries.size(); ++i) GetLibItemMapEntry(map, int32_t(i), &entries[i]);
    return entries;
}

// The block of the item that has the name (primary or alias), 0 when none.
uint32_t FindItem(LibraryItemMap map, const std::string& name) {
    // The comparison is exact, case included, and the first match in map order wins. Because
    // aliases count too, two different names can lead to the same block.
    for (const LibraryItemMapEntry& entry : Entries(map)) {
        if (EntryName(map, entry) == name) return entry.blockId;
    }
    return 0;
}

// The block of the item whose primary name it is, 0 when none.
uint32_t FindPrimary(LibraryItemMap map, const std::string& name) {
    // Name index 0 marks the primary name; an alias with the same text is passed over.
    for (const LibraryItemMapEntry& entry : Entries(map)) {
        if (entry.nameIndex == 0 && EntryName(map, entry) == name) return entry.blockId;
    }
    return 0;
}

// Opens a library in the given mode and reports a failure itself. Any non-zero status means the
// record is not open and must not be closed by the caller.
OSStatus Open(const char* path, uint32_t mode, LibraryFileRecord* record, std::string* err) {
    FileSpec spec;
    if (!SpecOf(path, &spec, err)) return status::kParamErr;
    const OSStatus st = OpenLibraryFile(&spec, record, mode);
    // A permission failure in a writing mode is tried again for reading, only to choose the right
    // message. If that works too, the file is a library that refuses changes; if not, the general
    // message below applies.
    if (st == status::kPermission && !(mode & kLibraryOpenReadOnly)) {
        // A library that may be read but not written is read-only, not unopenable: it lists and
        // checks, and only a change is refused.
        LibraryFileRecord reading{};
        // A separate record is used, so the caller's record takes no part in the trial.
        if (OpenLibraryFile(&spec, &reading, kLibraryOpenReadOnly) == status::kNoErr) {
            (void)CloseLibraryFile(&reading);  // nothing was changed
            Print(err, "lib-tool: %s: cannot be changed: the library is read-only (%s)\n", path,
                  DescribeStatus(st).c_str());
            // The first status is returned although the second opening worked: the caller asked to
            // write and must still fail.
            return st;
        }
    }
    if (st) Print(err, "lib-tool: %s: cannot be opened as a library: %s\n", path, DescribeStatus(st).c_str());
    return st;
}

// Closes the record and settles the command's result: a failure to close turns even kDone into
// kFailed, while a result that was already a failure stays one when closing works.
int Finish(LibraryFileRecord* record, const char* path, int result, std::string* err) {
    const OSStatus st = CloseLibraryFile(record);
    if (st) {
        Print(err, "lib-tool: %s: the library cannot be saved: %s\n", path, DescribeStatus(st).c_str());
        return kFailed;
    }
    return result;
}

int Create(const char* path, std::string* err) {
    FileSpec spec;
    if (!SpecOf(path, &spec, err)) return kFailed;
    // Whatever is there is kept: a library is never emptied by making it again.
    const OSStatus st = CreateNewLibraryFile(&spec);
    // A taken name gets its own branch because the status alone does not say what is there.
    // CheckOutputPath supplies a more exact reason if it has one; when it returns zero, the plain
    // message is used.
    if (st == status::kDuplicateName) {
        // Something is there: a folder or another kind of file is told as what it is.
        const OSStatus there = CheckOutputPath(path);
        Print(err, "lib-tool: %s: the library cannot be created: %s\n", path,
              there ? DescribeStatus(there).c_str() : "the file already exists.");
        return kFailed;
    }
    if (st) {
        Print(err, "lib-tool: %s: the library cannot be created: %s\n", path, DescribeStatus(st).c_str());
        return kFailed;
    }
    return kDone;
}

// A change of the library: the lines it prints go to `said`; kDone when all of it was made.
using LibraryChange = int (*)(LibraryFileRecord* library, void* context, std::string* said, std::string* err);

// Makes the change as one library save: the file takes all of it or stays as it was byte for
// byte, and what the change says it did is printed only once the file holds it.
int ChangeLibrary(const char* path, LibraryChange change, void* context, std::string* out, std::string* err) {
    // The sequence is open with the map, begin the save, run the change, flush, end the save,
    // close. A step that fails skips the flush, but the record is closed in either case.
    LibraryFileRecord record;
    if (Open(path, kLibraryOpenLoadMap, &record, err)) return kFailed;
    // The change writes its success lines here, not to `out`, so they can be dropped if the save
    // fails after the change itself went well.
    std::string said;
    OSStatus st = BeginLibrarySave(&record);
    int result = kFailed;
    if (st == status::kNoErr) {
        result = change(&record, context, &said, err);
        // Only a complete change is flushed. Otherwise kUserCancelled is handed to EndLibrarySave,
        // which tells it to give up the save instead of finishing it.
        const OSStatus made = result == kDone ? FlushLibraryFile(&record) : status::kUserCancelled;
        st = EndLibrarySave(&record, made);
        // A change that worked but could not be stored is a failure, so `said` is never printed
        // for it.
        if (result == kDone && st) result = kFailed;
    }
    // Everything written went through the save: closing writes nothing more.
    record.file.flags |= kDynamicFileReadOnly;
    (void)CloseLibraryFile(&record);  // closed for reading only: the save's status is the one reported
    if (result == kDone) {
        out->append(said);
        return kDone;
    }
    // With kUserCancelled the change has already printed its own reason and a second message would
    // only repeat it. Other statuses come from beginning, flushing or ending the save and have not
    // been reported yet.
    if (st && st != status::kUserCancelled)
        Print(err, "lib-tool: %s: the library cannot be saved, and is left as it was: %s\n", path,
              DescribeStatus(st).c_str());
    return kFailed;
}

// ---- list ----

// The texts that a drawing records, each "text KIND \"string\" FONT SIZE [face FACE]" or
// "frame \"string\" FONT SIZE [face FACE]", walked from its display list without drawing it.
struct DrawingTexts {
    std::vector<std::string> lines;
    // Set by a comment in the display list and cleared by the text that follows it, so it links
    // the two across separate handler calls.
    int pending = 0;  // 1: the next text is a text element of `kind`, 2: a frame, 0: neither
    uint16_t kind = 0;
    // False until opcode 0x30 says otherwise; until then string bytes are taken as Mac Roman.
    bool utf8 = false;
    // The font, size and face are the current drawing state. They carry over from one text to the
    // next and change only when an opcode sets them.
    std::string font;
    uint16_t size = 0;
    uint16_t face = 0;
};

// The walk's handlers receive only the payload and the parse state, so their results go through
// this pointer. TextsOfDrawing sets it for the length of one walk; the handlers use it without a
// null check, and two walks must not overlap.
DrawingTexts* gDrawingTexts = nullptr;

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// Handles the opcodes whose low four bits are 0: 0x00 stops the walk, and 0x30 switches the text
// encoding, with parameter 1 meaning UTF-8 and other values Mac Roman.
int32_t WalkEnd(uint8_t*, DLParseState* st) {
    if (st->opcode == 0x00) st->continueWalk = false;
    if (st->opcode == 0x30) gDrawingTexts->utf8 = st->parameter == 1;
    return st->payloadSize;
}

// Opcode 0x03 is passed to the header parser. Opcode 0x13 sets the font name, which ends at the
// first zero byte or at the end of the payload, so it needs no terminator.
int32_t WalkClass3(uint8_t* payload, DLParseState* st) {
    if (st->opcode == 0x03) DLParseHeader(payload, st, false);
    if (st->opcode == 0x13)
        gDrawingTexts->font.assign(reinterpret_cast<const char*>(payload),
                                   strnlen(reinterpret_cast<const char*>(payload), size_t(st->payloadSize)));
    return st->payloadSize;
}

// Opcode 0x28 replaces the whole face value. The number is read in the byte order the parse state
// reports, as the recording may come from a machine of the other order.
int32_t WalkClass8(uint8_t* payload, DLParseState* st) {
    if (st->opcode == 0x28) gDrawingTexts->face = GetNative16(payload, st->swapped);
    return st->payloadSize;
}

// Makes one output line from a drawn string, using the state gathered by the earlier handlers.
void TakeText(const uint8_t* bytes, int32_t length) {
    DrawingTexts& t = *gDrawingTexts;
    // A string with no announcing comment before it is not a text of the symbol and is left out. A
    // negative length comes from a count smaller than its own prefix, such as 3 in opcode 0x96,
    // which gives 3 - 4 = -1.
    if (length < 0 || t.pending == 0) return;
    std::string text(reinterpret_cast<const char*>(bytes), size_t(length));
    if (!t.utf8) {
        // A Mac Roman byte takes at most three bytes in UTF-8, and one more is needed for the
        // terminator: 4 bytes get a buffer of 13. The string is converted in place, then cut back
        // to its real length.
        text.resize(size_t(length) * 3 + 1);
        RecodeString(text.data(), uint32_t(text.size()), kEncodingMacRoman, kEncodingUTF8);
        text.resize(std::strlen(text.c_str()));
    }
    char head[32];
    std::snprintf(head, sizeof head, "text 0x%04X ", t.kind);
    char look[48];
    std::snprintf(look, sizeof look, " %u", t.size);
    // With kind 5, text R1, size 9 and face 1, the line reads: text 0x0005 "R1" FONT 9 face 1. A
    // frame starts with the word frame and shows no kind; face 0 is left out.
    std::string line = (t.pending == 1 ? std::string(head) : std::string("frame ")) + Quote(text) + " " +
                       t.font + look;
    if (t.face) line += " face " + std::to_string(t.face);
    t.lines.push_back(line);
    // One comment covers one string. Without this reset, a later string that has no comment of its
    // own would be listed under the old kind.
    t.pending = 0;
}

// Handles the opcodes ending in 6: the text size, strings in three layouts and comments in three
// layouts. The layouts differ in where the length stands and how many bytes come before the
// content.
int32_t WalkClass6(uint8_t* payload, DLParseState* st) {
    // When the parameter is held in a word of its own, that word takes the first two payload
    // bytes, and the offsets below count from behind it.
    uint8_t* data = payload + (st->parameterWord ? 2 : 0);
    const int32_t value = st->parameter;
    DrawingTexts& t = *gDrawingTexts;
    switch (st->opcode) {
        case 0x16: t.size = uint16_t(value); break;
        case 0x86: TakeText(data, value); break;
        // Here the count includes a four-byte prefix that is not text: a value of 9 gives 5 bytes
        // of text starting at data + 4. Opcode 0xA6 works the same way with two bytes.
        case 0x96: TakeText(data + 4, value - 4); break;
        case 0xA6: TakeText(data + 2, value - 2); break;
        case 0x46:
        case 0x56:
        case 0x66: {
            // Opcode 0x46 has a fixed four-byte comment with no length. In 0x56 a 16-bit length
            // comes first, in 0x66 a 32-bit one, so the content starts 2 or 4 bytes further on.
            const uint8_t* comment = st->opcode == 0x46 ? data : st->opcode == 0x56 ? data + 2 : data + 4;
            const int32_t length = st->opcode == 0x46   ? 4
                                   : st->opcode == 0x56 ? GetNative16(data, st->swapped)
                                                        : int32_t(GetNative32(data, st->swapped));
            // For comments the parameter is the comment's type. Shorter contents than four bytes
            // are ignored, so the kind is not read from beyond the comment.
            if (value == kSymCommentText && length >= 4) {
                t.pending = 1;
                t.kind = GetNative16(comment, st->swapped);
            } else if (value == kSymCommentFrame && length >= 4) {
                t.pending = 2;
            }
            break;
        }
        default: break;
    }
    return st->payloadSize;
}

// Returns the listed texts in drawing order. The walk only parses: no view is passed, and the
// handlers merely collect state.
std::vector<std::string> TextsOfDrawing(Ptr data) {
    DrawingTexts texts;
    // A missing drawing, or one with nothing after its head, has no display list to walk.
    if (!data || SizeOfPtr(data) <= kSymbolDataHeadSize) return {};
    // A recording states only what differs from the style it starts with.
    txStyle start{};
    // The font, size and face are seeded from the user style before the walk. Without this, a text
    // drawn in the starting style would be listed with an empty font and size 0.
    SetupDefaultStyle(&start, kStyleUser);
    char font[256] = {};
    GetStyleFont(&start, font);
    texts.font = font;
    texts.size = uint16_t(start.size);
    texts.face = uint16_t(start.face);
    // The table is indexed by the low four bits of the opcode: 0x13 goes to entry 3, 0x86 to entry
    // 6 and 0x28 to entry 8. A new handler must go in the place its opcodes end in; the null
    // entries have none.
    static const DLParseHandler kHandlers[16] = {WalkEnd, nullptr, nullptr, WalkClass3, nullptr, nullptr,
                                                 WalkClass6, nullptr, WalkClass8};
    gDrawingTexts = &texts;
    VXParseDisplayListBytes(reinterpret_cast<uint8_t*>(data) + kSymbolDataHeadSize,
                            SizeOfPtr(data) - kSymbolDataHeadSize, kHandlers, Point{0, 0}, 0, nullptr,
                            nullptr);
    // The texts are a local object, so the pointer must not outlive this call.
    gDrawingTexts = nullptr;
    return texts.lines;
}

// What an item holds, two spaces in: prefix, attributes, each symbol definition with its pins and
// the texts of its drawing, each section with its pin numbers.
void DescribeItem(LibraryItem* item, std::string* out) {
    // `text` and `value` are reused by the loops below, so each result has to be printed or copied
    // before the next call fills them.
    char text[kLibItemTextSize];
    char value[kAttributeTextSize];
    char prefix[kLibRefPrefixSize];
    GetLibraryItemRefPrefix(item, prefix);
    if (prefix[0]) Print(out, "  prefix %s\n", Quote(prefix).c_str());
    for (int32_t i = 0; i < item->head.attributeCount; ++i) {
        GetIndexedAttribute(item->stringBlock, item->attributes, 0, i, text, value, nullptr, nullptr);
        Print(out, "  attribute %s = %s\n", Quote(text).c_str(), Quote(value).c_str());
    }
    for (int32_t s = 0; s < item->head.symbolCount; ++s) {
        GetLibSymbolName(item, s, text);
        Print(out, "  symbol %s flags 0x%X placement %u\n", Quote(text).c_str(), GetLibSymbolFlags(item, s),
              GetLibSymbolPlacementOptions(item, s));
        const int32_t pins = CountLibSymbolPins(item, 0, s);
        for (int32_t p = 0; p < pins; ++p) {
            // Pins refer to shared pin data by id. A pin whose record is not found is still
            // listed, with an empty name and type 0, so the pin numbering keeps its order.
            const uint32_t id = GetLibSymbolPinDataId(item, 0, s, p);
            const Handle record = GetIndexedPinData(item->pinTable, int32_t(id));
            char name[kPinTextSize] = {};
            if (record) GetPinDataName(record, item->stringBlock, name);
            Print(out, "    pin %d %s type %u\n", p, Quote(name).c_str(), record ? GetPinDataType(record, false) : 0);
        }
        // This uses the main drawing, alternate 0; texts that occur only in an alternate drawing
        // are not listed.
        for (const std::string& line : TextsOfDrawing(GetLibSymbolData(item, s, 0)))
            Print(out, "    %s\n", line.c_str());
    }
    for (void* entry = LLFirst(item->sections); entry; entry = LLGetNext(item->sections, entry)) {
        const auto* section = static_cast<const LibSection*>(entry);
        GetLibSectionSuffix(section, item->stringBlock, text);
        std::string numbers;
        for (int32_t p = 0; p < section->pinCount; ++p) {
            GetLibSectionPinNumber(section, item->stringBlock, 0, p, value);
            numbers += " " + Quote(value);
        }
        // A section without a symbol prints -1 instead of the internal marker, which cannot be
        // mistaken for a real index.
        Print(out, "  section %s symbol %d pins%s\n", Quote(text).c_str(),
              section->symbolIndex == kLibNoSymbol ? -1 : section->symbolIndex, numbers.c_str());
    }
}

int List(const char* path, bool details, std::string* out, std::string* err) {
    LibraryFileRecord record;
    if (OSStatus st = Open(path, kLibraryOpenReadOnly | kLibraryOpenLoadMap, &record, err)) {
        // These statuses mean that there is no library at the path, which counts as a wrong
        // argument. Other failures, such as a refused permission, are failures of the work.
        const bool noLibrary =
            st == status::kNotDynamicFile || st == status::kUnknownFileKind || st == status::kNotFound;
        return noLibrary ? kUsage : kFailed;
    }
    const std::vector<LibraryItemMapEntry> entries = Entries(record.map);
    // The primary names are gathered by block before anything is printed, so an alias can name its
    // item even if it comes earlier in the map.
    std::map<uint32_t, std::string> primaries;
    for (const LibraryItemMapEntry& entry : entries) {
        if (entry.nameIndex == 0) primaries[entry.blockId] = EntryName(record.map, entry);
    }
    int result = kDone;
    for (const LibraryItemMapEntry& entry : entries) {
        const std::string name = EntryName(record.map, entry);
        if (entry.nameIndex != 0) {
            Print(out, "%s (alias of %s)\n", name.c_str(), primaries[entry.blockId].c_str());
            continue;
        }
        Print(out, "%s\n", name.c_str());
        if (!details) continue;
        Handle flat = nullptr;
        LibraryItem* item = nullptr;
        // The item is loaded flat, then inflated into its own structure. The flat handle is freed
        // at once, before the inflated item is used, and also when inflating fails.
        OSStatus st = LoadLibraryFileItem(&record, entry.blockId, &flat);
        if (st == status::kNoErr) st = InflateLibraryItem(flat, &item, true);
        if (flat) MemFree(flat);
        if (st) {
            Print(out, "  unreadable (status %d / 0x%X)\n", int(st), uint32_t(st));
            Print(err, "lib-tool: %s: an item cannot be read: %s\n", path, DescribeStatus(st).c_str());
            // One unreadable item does not end the listing. The result is remembered, and the
            // remaining entries are still shown.
            result = kFailed;
            continue;
        }
        DescribeItem(item, out);
        DestroyLibraryItem(item);
    }
    return Finish(&record, path, result, err);
}

// Copies items between libraries in two stages: the choice is settled from the source's map first,
// then the copying runs as one change of the target.
int Add(const char* path, const char* sourcePath, const std::vector<std::string>& names, std::string* out,
        std::string* err) {
    FileSpec target, source;
    if (!SpecOf(path, &target, err) || !SpecOf(sourcePath, &source, err)) return kFailed;
    std::string a, b;
    (void)CreateURLFromFileSpec(&target, false, &a);  // a spec made from a path has one
    (void)CreateURLFromFileSpec(&source, false, &b);  // a spec made from a path has one
    // Compared before either file is opened. Different spellings of one path would otherwise have
    // the same library read as source while it is being changed as target.
    if (CompareURLs(a, b) == 0) {
        Print(err, "lib-tool: %s: is the library itself.\n", sourcePath);
        return kFailed;
    }
    LibraryFileRecord from;
    if (Open(sourcePath, kLibraryOpenReadOnly | kLibraryOpenLoadMap, &from, err)) return kFailed;
    // The items to copy, in the source's map order, each once, with their primary names.
    std::set<uint32_t> chosen;
    int result = kDone;
    // The loop goes on after an unknown name, so the user sees each missing name in one run.
    // Nothing is copied in that case, as the target is opened only while the result is still
    // kDone.
    for (const std::string& name : names) {
        const uint32_t block = FindItem(from.map, name);
        if (block == 0) {
            Print(err, "lib-tool: %s: has no item named %s.\n", sourcePath, name.c_str());
            result = kFailed;
        }
        // A set of blocks, not names: an item asked for by both its primary name and an alias is
        // copied once.
        chosen.insert(block);
    }
    std::vector<std::pair<uint32_t, std::string>> picked;
    for (const LibraryItemMapEntry& entry : Entries(from.map)) {
        // Restricting this to name index 0 gives one entry per item. With no names given, the
        // whole source is taken.
        if (entry.nameIndex == 0 && (names.empty() || chosen.count(entry.blockId)))
            picked.push_back({entry.blockId, EntryName(from.map, entry)});
    }
    if (result == kDone) {
        // LibraryChange is a plain function pointer, so the lambda cannot capture anything and its
        // inputs travel through this struct. It may live on the stack because ChangeLibrary
        // returns only after the lambda has finished.
        struct Copy {
            LibraryFileRecord* from;
            const std::vector<std::pair<uint32_t, std::string>>* picked;
            const char* path;
        } copy{&from, &picked, path};
        result = ChangeLibrary(
            path,
            [](LibraryFileRecord* to, void* context, std::string* said, std::string* err) {
                const Copy& c = *static_cast<const Copy*>(context);
                for (const auto& [block, name] : *c.picked) {
                    Handle item = nullptr;
                    OSStatus st = LoadLibraryFileItem(c.from, block, &item);
                    // The new item is written before the one it replaces goes.
                    const uint32_t old = st == status::kNoErr ? FindPrimary(to->map, name) : 0;
                    uint32_t written = 0;
                    // `old` was looked up before this write on purpose: afterwards two items have
                    // the same primary name, and a lookup could return the new block, which would
                    // then be deleted. Each step runs only if the one before succeeded.
                    if (st == status::kNoErr) st = WriteLibraryFileItem(to, item, true, &written);
                    if (st == status::kNoErr && old != 0) st = DeleteLibraryFileItem(to, old, true);
                    if (item) MemFree(item);
                    if (st) {
                        Print(err, "lib-tool: %s: %s cannot be added: %s\n", c.path, name.c_str(),
                              DescribeStatus(st).c_str());
                        // Giving up here undoes the earlier items of this run as well, since
                        // ChangeLibrary then cancels the whole save.
                        return kFailed;
                    }
                    Print(said, "%s %s\n", old ? "replaced" : "added", name.c_str());
                }
                return kDone;
            },
            &copy, out, err);
    }
    (void)CloseLibraryFile(&from);  // read only: the copy status is the one reported
    return result;
}

// Writes the bytes to a file that does not exist yet: whole, beside it under a temporary name
// first, then given its name without replacing anything (-48 when a file has it, the library
// itself included).
OSStatus WriteNewFile(const FileSpec* target, const void* bytes, size_t size) {
    // An early answer that avoids writing a temporary file in vain. The rename below is what
    // decides if another program takes the name in between.
    if (VXFileExists(target, nullptr)) return status::kDuplicateName;
    // The copy starts from the target so that the temporary file lies in the same folder, where
    // giving it the final name needs no copying of data.
    FileSpec temporary = *target;
    if (OSStatus st = CreateTemporaryFileBeside(kLibraryTempPrefix, &temporary)) return st;
    DataFileRef ref = 0;
    OSStatus st = OpenDataFile(&temporary, false, &ref);
    if (st == status::kNoErr) {
        int32_t count = int32_t(size);
        st = WriteToFile(ref, bytes, &count);
        // Closing happens after a failed write too, so the file is not left open. Its status
        // counts only if the write succeeded; otherwise the first error is kept.
        const OSStatus closed = CloseAndOrFlushDataFile(ref, true, true);
        if (st == status::kNoErr) st = closed;
    }
    if (st == status::kNoErr) st = FileRename(&temporary, target->name);
    if (st) (void)VXDeleteFile(&temporary);  // best effort: the copy made in vain
    return st;
}

// Writes the item's flattened bytes to a file exactly as they were loaded, without inflating them.
int Extract(const char* path, const std::string& name, const char* outPath, std::string* err) {
    LibraryFileRecord record;
    if (Open(path, kLibraryOpenReadOnly | kLibraryOpenLoadMap, &record, err)) return kFailed;
    const uint32_t block = FindItem(record.map, name);
    int result = kDone;
    Handle item = nullptr;
    if (block == 0) {
        Print(err, "lib-tool: %s: has no item named %s.\n", path, name.c_str());
        result = kFailed;
    } else if (OSStatus st = LoadLibraryFileItem(&record, block, &item)) {
        Print(err, "lib-tool: %s: %s cannot be read: %s\n", path, name.c_str(), DescribeStatus(st).c_str());
        result = kFailed;
    } else if (FileSpec target; !SpecOf(outPath, &target, err)) {
        result = kFailed;
    } else {
        const OSStatus written = WriteNewFile(&target, *item, SizeOfHandle(item));
        if (written == status::kDuplicateName) {
            const OSStatus there = CheckOutputPath(outPath);
            Print(err, "lib-tool: %s: cannot be written: %s\n", outPath,
                  there ? DescribeStatus(there).c_str() : "the file already exists.");
            result = kFailed;
        } else if (written) {
            Print(err, "lib-tool: %s: cannot be written: %s\n", outPath, DescribeStatus(written).c_str());
            result = kFailed;
        }
    }
    if (item) MemFree(item);
    // The library was opened for reading, but it still goes through Finish so that a failed close
    // shows in the result.
    return Finish(&record, path, result, err);
}

int Delete(const char* path, const std::vector<std::string>& names, std::string* out, std::string* err) {
    struct Deletion {
        const std::vector<std::string>* names;
        const char* path;
    } deletion{&names, path};
    return ChangeLibrary(
        path,
        [](LibraryFileRecord* record, void* context, std::string* said, std::string* err) {
            const Deletion& d = *static_cast<const Deletion*>(context);
            // Names are first turned into blocks, and deleting starts only when each of them was
            // found. One wrong name therefore leaves the library unchanged, and the lookups are
            // not disturbed by earlier deletions.
            std::vector<uint32_t> blocks;
            int result = kDone;
            for (const std::string& name : *d.names) {
                const uint32_t block = FindItem(record->map, name);
                if (block == 0) {
                    Print(err, "lib-tool: %s: has no item named %s.\n", d.path, name.c_str());
                    result = kFailed;
                }
                blocks.push_back(block);
            }
            for (size_t i = 0; result == kDone && i < blocks.size(); ++i) {
                // If a name and its alias both give block 640, the first pass deletes the block
                // and the second no longer finds it in the map. It is skipped without an error and
                // without a second line of output.
                if (FindLibItemMapBlock(record->map, blocks[i]) < 0) continue;  // named twice
                if (OSStatus st = DeleteLibraryFileItem(record, blocks[i], true)) {
                    Print(err, "lib-tool: %s: %s cannot be deleted: %s\n", d.path, (*d.names)[i].c_str(),
                          DescribeStatus(st).c_str());
                    result = kFailed;
                } else {
                    Print(said, "deleted %s\n", (*d.names)[i].c_str());
                }
            }
            return result;
        },
        &deletion, out, err);
}

// ---- check ----

struct Checker {
    std::string* out;
    // Decides the verdict: a single problem makes the closing line say damaged and the command
    // return kFailed.
    int problems = 0;

    // The format is argument 2 because the hidden object pointer is argument 1. A message is cut
    // at 1023 bytes.
    __attribute__((format(printf, 2, 3))) void Problem(const char* format, ...) {
        char line[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        ++problems;
        Print(out, "problem: %s\n", line);
    }
};

// Adapts Problem to the callback that CheckDynamicFile takes. The message is passed as an
// argument, not as the format, so a percent sign in it is printed as it is.
void ReportStructure(const char* message, void* context) {
    static_cast<Checker*>(context)->Problem("%s", message);
}

// The names of every readable item block, by block id.
struct ItemNames {
    // The item's kind bits alone, masked so they can be compared with the flags of a map entry.
    uint8_t kind;
    // In stored order, so the position is the name index: 0 is the primary name, the rest are
    // aliases.
    std::vector<std::string> names;
};

void CheckBlocks(DynamicFileRecord* file, const LibraryFileHeader& header, Checker& check,
                 std::map<uint32_t, ItemNames>* items) {
    uint32_t offset = 0, size = 0;
    for (;;) {
        uint8_t type = 0;
        // The scan starts at offset 0 and moves `offset` to the next block on each call; an offset
        // of 0 afterwards means the end. A scan error also ends the loop.
        if (ScanFileBlocks(file, &offset, &size, &type) != status::kNoErr || offset == 0) return;
        if (type == kLibraryItemBlockType) {
            Handle item = nullptr;
            int32_t count = 0;
            // The names are checked before the item is inflated, because the comparison with the
            // map needs only the names.
            if (LoadFileBlock(file, offset, &item) != status::kNoErr ||
                CheckFlattenedLibraryItemNames(item, &count) != status::kNoErr) {
                check.Problem("block %u is not a library item with names", offset);
            } else {
                // The names alone do not make an item: it must inflate, as a user of it does.
                LibraryItem* inflated = nullptr;
                const OSStatus st = InflateLibraryItem(item, &inflated, true);
                if (st != status::kNoErr)
                    check.Problem("block %u holds an item that cannot be read (status %d / 0x%X)", offset, int(st),
                                  uint32_t(st));
                DestroyLibraryItem(inflated);
                // An item that does not inflate is still recorded when its names can be read.
                // Otherwise CheckMap would report its map entries as pointing to no item, a second
                // problem with the same cause.
                ItemNames& found = (*items)[offset];
                found.kind = GetFlattenedLibraryItemKind(item) & kItemMapKindMask;
                char name[kFlatItemNameBufferSize];
                for (int32_t i = 0; i < count; ++i) {
                    GetFlattenedLibraryItemName(item, i, name, sizeof name);
                    found.names.push_back(name);
                }
            }
            if (item) MemFree(item);
        } else if (type == kLibraryPendingItemBlockType) {
            check.Problem("block %u is an item whose writing was interrupted", offset);
        } else if (type == kLibraryMapBlockType) {
            // A library has one current map, the one its header names. Another block of the map
            // type is reported even if its contents are readable.
            if (offset != header.mapBlockId) check.Problem("block %u is an item map the header does not name", offset);
        } else if (type != kFreeBlockType) {
            check.Problem("block %u has type %u, which no library uses", offset, type);
        }
    }
}

// Compares the map with the blocks found by the scan in both directions: each entry must match a
// stored name, and each stored name must have an entry. It must run after CheckBlocks has filled
// `items`.
void CheckMap(DynamicFileRecord* file, const LibraryFileHeader& header, const std::map<uint32_t, ItemNames>& items,
              Checker& check) {
    // A map marked invalid is reported once and not compared, since its differences would only
    // repeat the same cause.
    if (header.mapInvalid) {
        check.Problem("the item map is marked invalid: the last change was not saved (the map is rebuilt "
                      "when the library is opened)");
        return;
    }
    if (header.mapBlockId == 0) {
        check.Problem("the library has no item map");
        return;
    }
    LibraryItemMap map = nullptr;
    StringBlock names = nullptr;
    if (OSStatus st = ReadItemMap(file, &header, &map, &names)) {
        check.Problem("the item map cannot be read (status %d / 0x%X)", int(st), uint32_t(st));
        return;
    }
    const std::vector<LibraryItemMapEntry> entries = Entries(map);
    std::set<std::pair<uint32_t, uint16_t>> listed;
    for (const LibraryItemMapEntry& entry : entries) {
        const std::string name = EntryName(map, entry);
        auto item = items.find(entry.blockId);
        if (item == items.end()) {
            check.Problem("the item map lists %s in block %u, which holds no item", name.c_str(), entry.blockId);
            continue;
        }
        const ItemNames& found = item->second;
        // The flags an entry should have are worked out from the item itself: its kind, plus the
        // alias bit for a name index above 0. An item with two names thus expects the bit on entry
        // 1 but not on entry 0.
        const uint8_t flags = uint8_t(found.kind | (entry.nameIndex > 0 ? kItemMapAlias : 0));
        // The index is tested first, so the name is not read beyond the end of the list when the
        // entry's index is too high.
        if (entry.nameIndex >= found.names.size() || found.names[entry.nameIndex] != name || entry.flags != flags)
            check.Problem("the item map's entry %s does not agree with block %u", name.c_str(), entry.blockId);
        // Recorded even after a mismatch, so the loop below reports only names that have no entry
        // and does not report a wrong entry twice.
        listed.insert({entry.blockId, entry.nameIndex});
    }
    for (const auto& [block, found] : items) {
        for (size_t i = 0; i < found.names.size(); ++i) {
            if (!listed.count({block, uint16_t(i)}))
                check.Problem("the item map lacks %s of block %u", found.names[i].c_str(), block);
        }
    }
    // The digest is built again from the map just read and compared with the stored one, which is
    // read from the start of the map block. A failed read counts as a mismatch.
    if (header.namesUTF8) {
        ItemNamesDigest stored, built;
        int32_t length = kItemNamesDigestSize;
        BuildItemNamesDigest(map, names, &built);
        if (ReadFileBlock(file, header.mapBlockId, stored.bytes, &length) != status::kNoErr ||
            std::memcmp(stored.bytes, built.bytes, sizeof built.bytes) != 0)
            check.Problem("the names digest does not agree with the item map");
    }
    DestroyLibraryItemMap(map, names);
}

// Opens the file at the block level and not through OpenLibraryFile, so the header and the map are
// judged as they are stored. A path that cannot be examined gives kUsage; kFailed is left for a
// library with problems.
int Check(const char* path, std::string* out, std::string* err) {
    FileSpec spec;
    if (!SpecOf(path, &spec, err)) return kUsage;
    DynamicFileRecord file;
    OSStatus st = OpenDynamicFile(&spec, true, &file);
    if (st) {
        Print(err, "lib-tool: %s: cannot be opened: %s\n", path, DescribeStatus(st).c_str());
        return kUsage;
    }
    LibraryFileHeader header;
    // The file type is compared before the header is read, so the blocks of some other dynamic
    // file are not interpreted as a library header.
    st = file.fileType == StringToFourChar(kLibraryFileType) ? ReadLibraryFileHeader(&file, &header)
                                                            : status::kUnknownFileKind;
    if (st) {
        Print(err, "lib-tool: %s: is not a library file: %s\n", path, DescribeStatus(st).c_str());
        (void)CloseAndMaybeFlushDynamicFile(&file, false);  // read only: nothing to flush
        return kUsage;
    }
    Checker check{out};
    (void)CheckDynamicFile(&file, ReportStructure, &check);  // the problems are printed as found
    std::map<uint32_t, ItemNames> items;
    CheckBlocks(&file, header, check, &items);
    CheckMap(&file, header, items, check);
    (void)CloseAndMaybeFlushDynamicFile(&file, false);  // read only: nothing to flush
    size_t names = 0;
    // The totals come from the scanned blocks, not from the map, and leave out items whose names
    // could not be read. A library of two items, one with an alias, ends with: 2 items, 3 names:
    // sound.
    for (const auto& item : items) names += item.second.names.size();
    Print(out, "%zu items, %zu names: %s\n", items.size(), names, check.problems ? "damaged" : "sound");
    return check.problems ? kFailed : kDone;
}

}  // namespace

// Picks the command by its name together with the exact or least number of arguments. A known
// command with a wrong count matches no line and falls through to the usage text.
int RunLibTool(int argc, const char* const* argv, std::string* out, std::string* err) {
    const std::string command = argc >= 2 ? argv[1] : "";
    std::vector<std::string> rest;
    // Starts at the argument after the library path, so for delete these are the item names, and
    // for add the source path followed by the names.
    for (int i = 3; i < argc; ++i) rest.push_back(argv[i]);
    if (command == "create" && argc == 3) return Create(argv[2], err);
    if (command == "list" && argc == 3) return List(argv[2], false, out, err);
    if (command == "list" && argc == 4 && std::string(argv[2]) == "-l") return List(argv[3], true, out, err);
    if (command == "add" && argc >= 4) {
        // The count of at least 4 guarantees that `rest` has the source as its first element, so
        // begin() + 1 is valid. For add LIB SRC A B, `rest` is SRC, A, B and the names are A, B;
        // with no names the vector is empty and Add takes the whole source.
        return Add(argv[2], argv[3], std::vector<std::string>(rest.begin() + 1, rest.end()), out, err);
    }
    if (command == "extract" && argc == 5) return Extract(argv[2], argv[3], argv[4], err);
    if (command == "delete" && argc >= 4) return Delete(argv[2], rest, out, err);
    if (command == "check" && argc == 3) return Check(argv[2], out, err);
    err->append(kUsageText);
    return kUsage;
}

}  // namespace plexa
