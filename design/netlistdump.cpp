// The text dump of a netlist database: one line per sheet, comp row, net row, pin row and (in a
// modular build) export spec, in table order. Tests compare it with expected text; the
// netlist-dump tool prints it.
//
//   sheet <index> <name>
//   comp <designator, qualified> part=<name or type index> slots=<hex> sheet=<index> [flags]
//        [attrs=<name>=<value>,...]
//   net <name, qualified> scope=local|port|global sheet=<index> [flags]
//   pin <designator>.<number> name=<pin name> net=<net or -> node=<I instance id or -> [flags]
//   export sheet=<index> <name> serial=<serial> net=<net>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "design/netlistdb.h"
#include "files/hierarchy.h"
#include "files/instances.h"
#include "files/project.h"
#include "files/sheetspec.h"
#include "foundation/bitarray.h"
#include "model/attributes.h"

namespace plexa {

namespace {

using namespace std::string_view_literals;

void Flag(std::string* out, bool on, std::string_view word) {
    if (!on) return;
    *out += ' ';
    *out += word;
}

void Number(std::string* out, int64_t n) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, n).ptr;
    out->append(text, size_t(end - text));
}

// Texts by row, each made the first time it is written: a pin row repeats its comp's designator,
// its net's name and its definition's number and name, and the comp rows of a child's uses share
// their attribute runs. `make` appends the row's text to the string it is given.
class RowTexts {
public:
    explicit RowTexts(size_t count) : at_(count, Place{kUnmade, 0}) {}
    template <class Make>
    std::string_view Get(size_t i, Make make) {
        if (at_[i].offset == kUnmade) {
            const size_t offset = texts_.size();
            make(&texts_);
            at_[i] = {uint32_t(offset), uint32_t(texts_.size() - offset)};
        }
        return std::string_view(texts_.data() + at_[i].offset, at_[i].length);
    }

private:
    static constexpr uint32_t kUnmade = UINT32_MAX;
    struct Place {
        uint32_t offset, length;
    };
    std::vector<Place> at_;
    std::string texts_;
};

// A fixed-size text made into a buffer, appended.
template <class Make>
void AppendMade(std::string* out, Make make) {
    char text[kUDBTextSize];
    make(text);
    *out += text;
}

// Where the lines go: kept whole in `out` when there is no writer, else handed to the writer
// whenever a piece's worth has gathered.
struct DumpSink {
    static constexpr size_t kPiece = 64 * 1024;
    std::string* out;
    bool (*write)(void* context, std::string_view piece) = nullptr;
    void* context = nullptr;
    bool stopped = false;

    // After each line.
    void LineDone() {
        if (write && out->size() >= kPiece) Flush();
    }
    void Flush() {
        if (!stopped && !out->empty() && !write(context, *out)) stopped = true;
        out->clear();
    }
};

void Dump(const UnifiedDBRecord* db, DumpSink& sink) {
    std::string& out = *sink.out;
    RowTexts refDes(db->comps.size()), netNames(db->nets.size());
    // Every use of a child sheet shares its pins' definitions, so their numbers and names repeat.
    RowTexts pinNumbers(db->pinDefs.size()), pinNames(db->pinDefs.size());
    // " attrs=name=value,..." of an attribute run, empty for a run without attributes.
    RowTexts attributeTexts(db->attributeRuns.size());
    const auto refDesOf = [&](uint32_t row) {
        return refDes.Get(row, [&](std::string* t) {
            AppendMade(t, [&](char* text) { GetUDBRefDes(db, row, nullptr, true, text); });
        });
    };
    const auto netOf = [&](int32_t net) -> std::string_view {
        if (net < 0) return "-";
        if (size_t(net) >= db->nets.size()) return "";
        return netNames.Get(size_t(net), [&](std::string* t) {
            AppendMade(t, [&](char* text) { GetUDBNetName(db, net, nullptr, true, text); });
        });
    };
    const auto attributesOf = [&](uint32_t run) -> std::string_view {
        if (run >= db->attributeRuns.size()) return "";
        return attributeTexts.Get(run, [&](std::string* t) {
            const uint16_t count = GetUDBAttributeCount(db, run);
            if (!count) return;
            *t += " attrs="sv;
            for (int32_t a = 0; a < count; ++a) {
                char name[kAttributeTextSize], value[kAttributeTextSize];
                GetIndexedAttribute(db->compStrings, GetUDBAttributeRun(db, run), 0, a, name, value, nullptr,
                                    nullptr);
                if (a) *t += ',';
                *t += name;
                *t += '=';
                *t += value;
            }
        });
    };
    char text[kUDBTextSize * 2];
    for (size_t i = 0; i < db->sheets.size(); ++i) {
        const UDBSheetEntry& s = db->sheets[i];
        if (!s.walked) continue;
        GetSheetSpecName(db->project, s.spec, text, kUDBTextSize);
        out += "sheet "sv;
        Number(&out, int64_t(i));
        out += ' ';
        out += text;
        out += '\n';
        sink.LineDone();
    }
    for (uint32_t id : db->compOrder) {
        const UDBCompEntry& r = db->comps[id];
        out += "comp "sv;
        out += refDesOf(id);
        if (db->flags & kUDBPartTypes) {
            out += " type="sv;
            Number(&out, r.partId);
        } else {
            ExtractStringSpec(r.partId, db->pinStrings, text, kUDBTextSize);
            out += " part="sv;
            out += text;
        }
        char slots[32];
        if (r.flags & kUDBCompSlotArray) {
            std::string bits;
            Handle array = db->slotArrays[r.slots];
            for (int32_t b = NextSetBit(array, -1); b >= 0; b = NextSetBit(array, b))
                bits += (bits.empty() ? "" : "+") + std::to_string(b);
            out += " slots=[" + bits + "]";
        } else {
            out += " slots="sv;
            const auto end = std::to_chars(slots, slots + sizeof slots, r.slots, 16).ptr;
            out.append(slots, size_t(end - slots));
        }
        out += " sheet="sv;
        Number(&out, r.sheetIndex);
        Flag(&out, r.flags & kUDBCompGenerated, "generated");
        Flag(&out, r.flags & kUDBCompRepeated, "repeated");
        Flag(&out, r.flags & kUDBCompSubSheet, "subsheet");
        out += attributesOf(r.attributes);
        if (const uint16_t refs = GetUDBInstanceRefCount(db, r.attributes)) {
            out += " refs="sv;
            Number(&out, refs);
        }
        out += '\n';
        sink.LineDone();
    }
    for (uint32_t id : db->netOrder) {
        const UDBNetEntry& n = db->nets[id];
        if (!n.live) continue;
        static const char* const kScopes[] = {"local", "port", "global"};
        out += "net "sv;
        out += netOf(int32_t(id));
        out += " scope="sv;
        out += n.scope < 3 ? std::string_view(kScopes[n.scope]) : "?"sv;
        out += " sheet="sv;
        Number(&out, n.sheetIndex);
        Flag(&out, n.flags & kUDBNetCopy, "copy");
        Flag(&out, n.flags & kUDBNetSharedSheet, "shared");
        Flag(&out, n.flags & kUDBNetConflict, "conflict");
        Flag(&out, n.flags & kUDBNetSinglePin, "single");
        Flag(&out, n.flags & kUDBNetNameJoined, "joined");
        if (const uint16_t count = GetUDBAttributeCount(db, n.attributes)) {
            out += " attrs="sv;
            Number(&out, count);
        }
        out += '\n';
        sink.LineDone();
    }
    for (const UDBPinEntry& p : db->pins) {
        const UDBPinDef& def = GetUDBPinDef(db, p);
        out += "pin "sv;
        if (p.compRow < db->comps.size()) out += refDesOf(p.compRow);
        out += '.';
        out += pinNumbers.Get(p.def, [&](std::string* t) {
            AppendMade(t, [&](char* text) { ExtractStringSpec(def.number, db->pinStrings, text, kUDBTextSize); });
        });
        out += " name="sv;
        out += pinNames.Get(p.def, [&](std::string* t) {
            AppendMade(t, [&](char* text) { ExtractStringSpec(def.name, db->pinStrings, text, kUDBTextSize); });
        });
        out += " net="sv;
        out += netOf(p.netId);
        out += " node="sv;
        const SheetNode* node = GetUDBPinNode(db, p);
        if (node && node->instance) {
            out += 'I';
            Number(&out, node->instance->id);
        } else {
            out += node ? '?' : '-';
        }
        Flag(&out, p.flags & kUDBPinMultiNet, "multinet");
        Flag(&out, p.flags & kUDBPinMultiInstance, "multiinstance");
        Flag(&out, p.flags & kUDBPinHiddenDefault, "hidden");
        if (def.pinDataId != kUDBNoPinData) {
            out += " data="sv;
            Number(&out, def.pinDataId);
        }
        out += '\n';
        sink.LineDone();
    }
    for (size_t s = 0; s < db->sheetPorts.size(); ++s) {
        for (const UDBPortSpec& e : db->sheetPorts[s].exports) {
            char name[kUDBTextSize] = "";
            if (e.nameId < db->netNames.size())
                ExtractStringSpec(db->netNames[e.nameId], db->netNameStrings, name, sizeof name);
            out += "export sheet=" + std::to_string(s) + " " + name + " serial=" + std::to_string(int32_t(e.serial)) +
                   " net=";
            out += netOf(int32_t(e.netId));
            out += '\n';
            sink.LineDone();
        }
    }
    if (sink.write) sink.Flush();
}

}  // namespace

std::string DumpUnifiedDB(const UnifiedDBRecord* db) {
    std::string out;
    if (!db || !db->project) return out;
    // About the length of a pin line for each pin, the comp and net lines besides.
    out.reserve(64 * (db->pins.size() + db->compOrder.size() + db->netOrder.size()) + 4096);
    DumpSink sink{&out};
    Dump(db, sink);
    return out;
}

bool WriteUnifiedDBDump(const UnifiedDBRecord* db, bool (*write)(void* context, std::string_view piece),
                        void* context) {
    if (!db || !db->project || !write) return true;
    std::string out;
    out.reserve(DumpSink::kPiece + 2 * kUDBTextSize + 4096);
    DumpSink sink{&out, write, context};
    Dump(db, sink);
    return !sink.stopped;
}

}  // namespace plexa
