// The work of project-dump (see project_dump.h).
#include "files/project_dump.h"

#include <cstring>

#include "files/instances.h"
#include "files/pathspec.h"
#include "files/project.h"
#include "files/project_internal.h"
#include "files/sheetspec.h"
#include "foundation/byteswap.h"
#include "foundation/filespec.h"
#include "foundation/memory.h"
#include "foundation/strings.h"
#include "foundation/statustext.h"
#include "graphics/printrec.h"
#include "model/annotation.h"
#include "model/attributes.h"

namespace plexa {

namespace {

// Exit statuses. A run starts as kDone and drops to kFailed at a block that does not read, while
// kUsage is returned before anything is listed.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// A type with a case of its own wins over the annotation range, which is tested only in the
// default branch. Types outside both still get a label, because RunProjectDump prints the head
// line of an unknown block too.
const char* BlockName(uint8_t type) {
    switch (type) {
        case kProjectTopSheetsBlock: return "top-level sheets";
        case kProjectInstancesBlock: return "instances";
        case kProjectWindowBlock: return "window position";
        case kProjectSettingsBlock: return "settings";
        case kProjectOldPathsBlock: return "search paths (older)";
        case kProjectSpiceMapsBlock: return "simulator maps";
        case kProjectPathsBlock: return "search paths";
        case kFreeBlockType: return "free";
        default:
            return type >= kFirstAnnotationBlock && type <= kLastAnnotationBlock ? "annotation" : "not a project block";
    }
}

// The byte order of a block, from its mark (after the lead word of block 7).
const char* OrderOf(Handle bytes, uint8_t type) {
    // The bytes are looked at raw, with no stream between, so the answer shows how the block was
    // stored and not how a reader would have turned it.
    const uint32_t size = SizeOfHandle(bytes);
    uint32_t at = 0;
    // An annotation block opens with a counted name, so its mark comes after it: a first byte of 5
    // puts the mark at offset 6. The cast to uint8_t keeps counts above 127 from turning negative.
    if (type >= kFirstAnnotationBlock && type <= kLastAnnotationBlock) at = size ? 1 + uint8_t((*bytes)[0]) : 0;
    uint16_t word = 0;
    // The lead word is optional. When the first word is something else, the mark is looked for at
    // offset 0, as ParseSpiceMapsBlock does by stepping back.
    if (type == kProjectSpiceMapsBlock && size >= 2) {
        std::memcpy(&word, *bytes, 2);
        if (word == kSpiceMapsBlockLead) at = 2;
    }
    // A block too short to hold its mark is reported and not read past: with the mark due at 6 and
    // a size of 7, 6 + 2 is more than 7.
    if (at + 2 > size) return "unknown";
    std::memcpy(&word, *bytes + at, 2);
    return word == kProjectBlockMark ? "native" : word == kProjectBlockMarkSwapped ? "swapped" : "unknown";
}

// Prints the settings as ParseSettingsBlock left them in the project record, so values which that
// reader corrects appear here corrected.
void DumpSettings(const ProjectRecord* p, std::string* out) {
    const ProjectSettings& s = p->settings;
    AppendFormat(out, "    instance naming       %u (%s)\n", s.instanceNaming,
          s.instanceNaming ? "by instance path" : "by instance id");
    // Only 1 and 2 can arrive here after a parse, since the reader turns any other stored scope
    // into 1.
    AppendFormat(out, "    signal scope          %u (%s)\n", s.signalScope,
          s.signalScope == 2 ? "Global  (Flat)" : "Export  (Hierarchical)");
    AppendFormat(out, "    attributes            %u\n", s.attributeCount);
    // The warnings bit has an inverted sense: set means the warnings are off. The annotation bit
    // reads the usual way round.
    AppendFormat(out, "    flags                 0x%04X (file-symbol warnings %s, automatic annotation %s)\n", s.flags,
          s.flags & kProjectFileSymbolWarningsOff ? "off" : "on", s.flags & kProjectAutoAnnotate ? "on" : "off");
    AppendFormat(out, "    qualify local names   all %u, conflicting %u, shared sheets %u\n", s.qualifyAllLocal,
          s.qualifyConflicting, s.qualifyShared);
    // The stored separator may fill its array without an ending zero, so the copy has one byte
    // more, which stays zero and ends the string.
    char separator[sizeof s.separator + 1] = {};
    std::memcpy(separator, s.separator, sizeof s.separator);
    AppendFormat(out, "    instance name         %s, separator \"%s\"\n",
          s.instanceNamePlace ? "following name" : "preceding name", separator);
    AppendFormat(out, "    global flagged        %u\n", s.globalFlagged);
    AppendFormat(out, "    annotation flags      0x%02X (%s, %s)\n", s.annotationFlags,
          s.annotationFlags & kAnnotationNoSlotSuffix ? "no slot suffix" : "slot suffix",
          s.annotationFlags & kAnnotationKeptInSheets ? "kept in the sheets" : "kept in the project");
    AppendFormat(out, "    byte 18               %u\n", s.reserved18);
    AppendFormat(out, "    qualify designators   %u\n", s.qualifyDesignators);
    AppendFormat(out, "    sheet-rank limit      %u\n", s.rankLimit);
    AppendFormat(out, "    last netlist time     %u\n", s.lastNetlistTime);
    // Each comparison adds 0 or 1, so this counts the bytes in use and does not sum their values.
    uint32_t held = 0;
    for (uint8_t b : s.reserved28) held += b != 0;
    AppendFormat(out, "    bytes 28-259          %u not zero\n", held);
    // The count is zero when the block stored no attribute run, so the loop does not touch a
    // missing run. The names and values are looked up in the project's own string block, where the
    // reader moved them.
    for (int32_t i = 0; i < s.attributeCount; ++i) {
        char name[kAttributeTextSize], value[kAttributeTextSize];
        GetIndexedAttribute(p->strings, p->attributes, 0, i, name, value, nullptr, nullptr);
        AppendFormat(out, "    attribute             %s = %s\n", name, value);
    }
    // "none" covers three cases: no record was stored, the stored one was an empty archive, or it
    // was of the old kind that the reader drops.
    if (!p->printRecord) {
        AppendFormat(out, "    print record          none\n");
    } else {
        const VXPrintRec* r = p->printRecord;
        AppendFormat(out, "    print record          page-setup word 0x%04X, %u dpi, margins %d %d %d %d\n",
              p->pageSetupWord, r->resolution, r->margins[0], r->margins[1], r->margins[2], r->margins[3]);
    }
}

// Prints what the parser put into p. Window and annotation blocks fall through to the default,
// because ReadOneBlock has already formatted them from its own locals.
void DumpBlock(ProjectRecord* p, uint8_t type, std::string* out) {
    char text[kStringSpecBufferSize];
    switch (type) {
        case kProjectTopSheetsBlock:
            // Names stored empty do not show up here, as ParseTopSheetRefs drops them.
            for (auto* r = static_cast<SubSheetReference*>(LLFirst(p->topLevelSheets)); r; r = r->next) {
                GetSheetSpecName(p, r->child, text, sizeof text);
                AppendFormat(out, "    sheet \"%s\"\n", text);
            }
            break;
        case kProjectInstancesBlock:
            // This is the id after the reader's clamp: a stored 0 is listed as 1.
            AppendFormat(out, "    next instance id %u\n", p->nextInstanceId);
            for (auto* i = static_cast<SheetInstance*>(LLFirst(p->instances)); i; i = i->next) {
                GetInstanceSheetName(p, i, text, sizeof text);
                AppendFormat(out, "    instance %u parent %u serial %u flags 0x%04X unused %d \"%s\"\n", i->id,
                      i->parentId, i->serial, i->flags, i->missCount, text);
            }
            break;
        // Both path blocks go through the same reader into the same list, so one listing serves
        // the two types.
        case kProjectOldPathsBlock:
        case kProjectPathsBlock:
            for (auto* e = static_cast<PathSpec*>(LLFirst(p->paths)); e; e = e->next) {
                GetPathSpecPath(p->paths, e, text, sizeof text);
                AppendFormat(out, "    path kind %u flags 0x%02X \"%s\"\n", e->rootKind, e->flags, text);
            }
            break;
        case kProjectSettingsBlock:
            DumpSettings(p, out);
            break;
        case kProjectSpiceMapsBlock: {
            AppendFormat(out, "    signals %d, components %d, netlist root %u, flags 0x%X\n", DACount(p->signalMap),
                  DACount(p->compMap), p->netlistRoot, p->netlistFlags);
            SpiceSignalMapEntry e;
            for (int32_t i = 0; i < DACount(p->signalMap); ++i) {
                // A slot that yields no entry is skipped, so fewer lines than the count printed
                // above may follow.
                if (!DAGet(p->signalMap, i, &e)) continue;
                char net[65], qualifier[65];
                // An entry holds references to its texts and not the texts themselves; the map
                // resolves them through its string block.
                ExtractSignalMapSignalName(p->signalMap, e.name, text);
                ExtractSignalMapSignalName(p->signalMap, e.netName, net);
                ExtractSignalMapSignalName(p->signalMap, e.qualifier, qualifier);
                AppendFormat(out, "    signal \"%s\" -> \"%s\" qualifier \"%s\" instance %d\n", text, net, qualifier, e.key);
            }
            SpiceCompMapEntry c;
            for (int32_t i = 0; i < DACount(p->compMap); ++i)
                if (DAGet(p->compMap, i, &c) && GetSpiceCompMapRefDes(p->compMap, c.instanceId, c.symbolSerial, text))
                    AppendFormat(out, "    component instance %u serial %u \"%s\"\n", c.instanceId, c.symbolSerial, text);
            // The directory is a counted run of bytes, hence the explicit length. For a block
            // stored without the run's part, this line shows what the fresh project record started
            // with.
            AppendFormat(out, "    netlist script \"%s\" in \"%.*s\", level %u, descend %u\n", p->netlistScript.name,
                  int(p->netlistScript.directory.length), p->netlistScript.directory.bytes,
                  p->netlistLevelLimit, p->netlistDescend);
            break;
        }
        default:
            break;
    }
}

// The count in the head line is of symbols, while the lines below are one for each saved
// annotation: an entry with three saved ones prints three lines, an entry with none prints
// nothing.
void DumpAnnotation(const char* name, const AnnotationMap* map, std::string* out) {
    AppendFormat(out, "    sheet \"%s\", %d entries\n", name, CountAnnotationMapEntries(map));
    AnnotationMapEntry entry;
    for (int32_t i = 0; i < CountAnnotationMapEntries(map); ++i) {
        if (!GetAnnotationMapEntry(map, i, &entry)) continue;
        for (const AnnotationSpec* s = entry.saved; s; s = s->next) {
            // The placeholder stays when no designator is set; otherwise the extracted text
            // overwrites it.
            char designator[kStringSpecBufferSize] = "(none)";
            if (s->designator != kNoDesignator)
                ExtractStringSpec(s->designator, GetAnnotationMapStringBlock(map), designator, sizeof designator);
            AppendFormat(out, "    symbol %u instance %d \"%s\" slot %d\n", entry.symbolId, s->instanceId, designator,
                  s->slot);
        }
    }
}

// Reads one block as the project does; its contents' length, or -1 when it does not read.
int32_t ReadOneBlock(DynamicFileRecord* file, uint8_t type, Handle bytes, std::string* out) {
    StreamRecord* stream = nullptr;
    // The stream only reads from the handle. The handle stays the caller's, who still looks at the
    // padding in it and frees it afterwards.
    if (CreateStream(kStreamHandle, StreamTarget::OfHandle(bytes), &stream)) return -1;
    // Each block gets a project record of its own, so that lists read from one block cannot mix
    // with those of another, such as the two kinds of path block.
    ProjectRecord* p = CreateProjectRecord(file);
    OSStatus st = p ? status::kNoErr : status::kOutOfMemory;
    // Decoded lines are gathered here and reach the listing only when the whole block has read. A
    // failing block shows just its status.
    std::string decoded;
    if (st == status::kNoErr) {
        switch (type) {
            case kProjectTopSheetsBlock: st = ParseTopSheetRefs(p, stream); break;
            case kProjectInstancesBlock: st = ParseInstanceBlock(p, stream); break;
            case kProjectWindowBlock: {
                ProjectWindowState state;
                st = ParseWindowState(stream, &state);
                if (st == status::kNoErr)
                    AppendFormat(&decoded, "    rectangle top %d left %d bottom %d right %d\n", state.bounds.top,
                          state.bounds.left, state.bounds.bottom, state.bounds.right);
                break;
            }
            case kProjectSettingsBlock: st = ParseSettingsBlock(p, stream); break;
            case kProjectOldPathsBlock:
            case kProjectPathsBlock: st = ParsePathBlock(p, stream); break;
            case kProjectSpiceMapsBlock: st = ParseSpiceMapsBlock(p, stream); break;
            // RunProjectDump passes in known types only, so what is left for the default is an
            // annotation block.
            default: {
                char name[256];
                AnnotationMap* map = nullptr;
                st = ParseAnnotationBlock(stream, name, &map);
                // The map must be printed before it is destroyed below, and so cannot wait for
                // DumpBlock.
                if (st == status::kNoErr) DumpAnnotation(name, map, &decoded);
                DestroyAnnotationMap(map);
            }
        }
    }
    // Where the parser stopped is the length of the contents, so each parser has to leave the
    // stream right after its last byte. It is taken before the stream is disposed of.
    const int32_t end = GetStreamPosition(stream);
    if (st == status::kNoErr) {
        DumpBlock(p, type, &decoded);
        out->append(decoded);
    } else {
        AppendFormat(out, "    does not read: status %d (0x%X)\n", int(st), uint32_t(st));
    }
    DestroyProjectRecord(p);
    DisposeStream(stream);
    return st == status::kNoErr ? end : -1;
}

}  // namespace

// Checks the arguments, opens the file and walks its block chain once. A bad block is noted in the
// result and the walk goes on, so one run lists the damage of several blocks; only a broken chain
// ends it early.
int RunProjectDump(int argc, const char* const* argv, std::string* out, std::string* err) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        AppendFormat(out, "usage: project-dump PROJECT\n"
                          "Lists a project file's blocks, their padding and what they hold.\n");
        return 0;
    }
    // The count is tested first, so argv[1] is read only when it is there. A leading '-' counts as
    // an unknown option; a file with such a name has to be given as "./-name".
    if (argc != 2 || argv[1][0] == '-') {
        AppendFormat(err, "usage: project-dump PROJECT\n");
        return kUsage;
    }
    FileSpec spec;
    DynamicFileRecord file;
    OSStatus st = FileSpecFromURL(NormalizePath(argv[1]), &spec, false, nullptr);
    if (st == status::kNoErr) st = OpenDynamicFile(&spec, true, &file);
    if (st != status::kNoErr) {
        AppendFormat(err, "project-dump: %s: cannot be opened as a project file: %s\n", argv[1],
                     DescribeStatus(st).c_str());
        return kUsage;
    }
    // The file is open by now, so this way out has to close it, unlike the one above.
    if (file.fileType != kProjectFileType) {
        AppendFormat(err, "project-dump: %s: cannot be opened as a project file: it is not a project file.\n",
                     argv[1]);
        (void)CloseAndMaybeFlushDynamicFile(&file, false);  // read only: nothing to flush
        return kUsage;
    }
    AppendFormat(out, "project file   %s\n", argv[1]);
    AppendFormat(out, "project id     0x%08X\n", ProjectId(&spec));
    int result = kDone;
    // The offset serves both ways: 0 asks the scan for the first block, and 0 coming back means
    // the end of the chain. In between it is the id of the current block.
    uint32_t offset = 0, size = 0, blocks = 0, freeBytes = 0;
    for (;;) {
        // Set anew for each turn, because the scan writes the found type into it, and that value
        // would then narrow the next search.
        uint8_t type = 0;  // any type
        // Without a good link there is no next block to go to, so this failure ends the walk,
        // though the totals are still printed.
        st = ScanFileBlocks(&file, &offset, &size, &type);
        if (st != status::kNoErr) {
            AppendFormat(out, "the block chain is damaged: status %d\n", int(st));
            result = kFailed;
            break;
        }
        if (offset == 0) break;
        ++blocks;
        if (type == kFreeBlockType) {
            AppendFormat(out, "block id %u: free, %u bytes\n", offset, size);
            freeBytes += size;
            continue;
        }
        AppendFormat(out, "block id %u: type %u %s, %u bytes\n", offset, type, BlockName(type), size);
        // Other types get their head line only and do not count as damage.
        const bool known = (type >= 1 && type <= 5) || type == kProjectSpiceMapsBlock ||
                           type == kProjectPathsBlock ||
                           (type >= kFirstAnnotationBlock && type <= kLastAnnotationBlock);
        if (!known) continue;
        Handle bytes = nullptr;
        // The scan goes on from the offset and not from the contents, so a block that cannot be
        // loaded does not stop the rest.
        if (LoadFileBlock(&file, offset, &bytes) != status::kNoErr) {
            AppendFormat(out, "    cannot be loaded\n");
            result = kFailed;
            continue;
        }
        AppendFormat(out, "    byte order %s\n", OrderOf(bytes, type));
        const int32_t end = ReadOneBlock(&file, type, bytes, out);
        if (end < 0) {
            result = kFailed;
        } else {
            uint32_t nonZero = 0;
            // What follows the contents must be zeros. With a size of 60 and contents ending at
            // 46, bytes 46 to 59 are tested, and one that is not zero marks the file as damaged
            // although the block itself was decoded.
            for (uint32_t i = uint32_t(end); i < size; ++i) nonZero += (*bytes)[i] != 0;
            AppendFormat(out, "    contents %d bytes, padding %u bytes%s\n", end, size - uint32_t(end),
                  nonZero ? " (not zero)" : "");
            if (nonZero) result = kFailed;
        }
        MemFree(bytes);
    }
    AppendFormat(out, "%u blocks, %u free bytes\n", blocks, freeBytes);
    (void)CloseAndMaybeFlushDynamicFile(&file, false);  // read only: nothing to flush
    // Said once on the error output, however many blocks failed; the details are in the listing.
    if (result != kDone)
        AppendFormat(err, "project-dump: %s: the project file is damaged (the listing says where).\n", argv[1]);
    return result;
}

}  // namespace plexa
