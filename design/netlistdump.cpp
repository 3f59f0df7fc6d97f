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
#include <cstring>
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

// Where the lines go. They are laid down in `out`, which grows in large steps and is cut to what
// was written at the end; with a writer, `out` is handed to it whenever a piece's worth has
// gathered, and written again from its start.
class DumpSink {
public:
    static constexpr size_t kPiece = 64 * 1024;

    DumpSink(std::string* out, bool (*write)(void* context, std::string_view piece), void* context)
        : out_(out), write_(write), context_(context) {
        out_->resize(std::max(out_->capacity(), kPiece + 4096));
        at_ = out_->data();
        end_ = at_ + out_->size();
    }

    void Add(std::string_view text) {
        if (text.empty()) return;
        Room(text.size());
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }
    void Add(char c) {
        Room(1);
        *at_++ = c;
    }
    void Number(int64_t n, int base = 10) {
        Room(24);
        at_ = std::to_chars(at_, at_ + 24, n, base).ptr;
    }
    void Flag(bool on, std::string_view word) {
        if (!on) return;
        Add(' ');
        Add(word);
    }

    // After each line.
    void LineDone() {
        if (write_ && Used() >= kPiece) Flush();
    }
    // Hands what has gathered to the writer (with one), or cuts `out` to the text (without).
    void Finish() {
        if (write_) Flush();
        out_->resize(Used());
    }
    bool Stopped() const { return stopped_; }

private:
    size_t Used() const { return size_t(at_ - out_->data()); }
    void Room(size_t n) {
        if (size_t(end_ - at_) >= n) return;
        const size_t used = Used();
        out_->resize(std::max(out_->size() * 2, used + n + 4096));
        at_ = out_->data() + used;
        end_ = out_->data() + out_->size();
    }
    void Flush() {
        const size_t used = Used();
        if (!stopped_ && used && !write_(context_, std::string_view(out_->data(), used))) stopped_ = true;
        at_ = out_->data();
    }

    std::string* out_;
    bool (*write_)(void* context, std::string_view piece);
    void* context_;
    char* at_ = nullptr;
    char* end_ = nullptr;
    bool stopped_ = false;
};

// Texts by row, made when a line needs them and kept for the rows met last: a pin row repeats its
// comp's designator (a comp's pins follow one another) and its definition's number and name (the
// uses of a child sheet share them), a net's name comes back with each of its pins, and the comp
// rows of a child's uses share their attribute runs. A row's slot is fixed by its number, so that
// the dump of a design of millions of rows keeps a few thousand texts rather than one for every
// row (a text made again is the same text). `make` appends the row's text to the string it is
// given; the text read stays valid until the next read.
class RecentTexts {
public:
    template <class Make>
    std::string_view Get(size_t row, Make make) {
        Slot& slot = slots_[row & (kSlots - 1)];
        if (slot.row != row) {
            slot.text.clear();
            make(&slot.text);
            slot.row = row;
        }
        return slot.text;
    }

private:
    static constexpr size_t kSlots = 4096;
    struct Slot {
        size_t row = SIZE_MAX;
        std::string text;
    };
    std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
};

// A fixed-size text made into a buffer, appended.
template <class Make>
void AppendMade(std::string* out, Make make) {
    char text[kUDBTextSize];
    make(text);
    *out += text;
}

void Dump(const UnifiedDBRecord* db, DumpSink& sink) {
    RecentTexts refDes, netNames;
    // Every use of a child sheet shares its pins' definitions, so their numbers and names repeat.
    RecentTexts pinNumbers, pinNames;
    // " attrs=name=value,..." of an attribute run, empty for a run without attributes.
    RecentTexts attributeTexts;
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
        sink.Add("sheet "sv);
        sink.Number(int64_t(i));
        sink.Add(' ');
        sink.Add(text);
        sink.Add('\n');
        sink.LineDone();
    }
    for (uint32_t id : db->compOrder) {
        const UDBCompEntry& r = db->comps[id];
        sink.Add("comp "sv);
        sink.Add(refDesOf(id));
        if (db->flags & kUDBPartTypes) {
            sink.Add(" type="sv);
            sink.Number(r.partId);
        } else {
            ExtractStringSpec(r.partId, db->pinStrings, text, kUDBTextSize);
            sink.Add(" part="sv);
            sink.Add(text);
        }
        if (r.flags & kUDBCompSlotArray) {
            Handle array = db->slotArrays[r.slots];
            sink.Add(" slots=["sv);
            for (int32_t b = NextSetBit(array, -1), first = b; b >= 0; b = NextSetBit(array, b)) {
                if (b != first) sink.Add('+');
                sink.Number(b);
            }
            sink.Add(']');
        } else {
            sink.Add(" slots="sv);
            sink.Number(r.slots, 16);
        }
        sink.Add(" sheet="sv);
        sink.Number(r.sheetIndex);
        sink.Flag(r.flags & kUDBCompGenerated, "generated");
        sink.Flag(r.flags & kUDBCompRepeated, "repeated");
        sink.Flag(r.flags & kUDBCompSubSheet, "subsheet");
        sink.Add(attributesOf(r.attributes));
        if (const uint16_t refs = GetUDBInstanceRefCount(db, r.attributes)) {
            sink.Add(" refs="sv);
            sink.Number(refs);
        }
        sink.Add('\n');
        sink.LineDone();
    }
    for (uint32_t id : db->netOrder) {
        const UDBNetEntry& n = db->nets[id];
        if (!n.live) continue;
        static const char* const kScopes[] = {"local", "port", "global"};
        sink.Add("net "sv);
        sink.Add(netOf(int32_t(id)));
        sink.Add(" scope="sv);
        sink.Add(n.scope < 3 ? std::string_view(kScopes[n.scope]) : "?"sv);
        sink.Add(" sheet="sv);
        sink.Number(n.sheetIndex);
        sink.Flag(n.flags & kUDBNetCopy, "copy");
        sink.Flag(n.flags & kUDBNetSharedSheet, "shared");
        sink.Flag(n.flags & kUDBNetConflict, "conflict");
        sink.Flag(n.flags & kUDBNetSinglePin, "single");
        sink.Flag(n.flags & kUDBNetNameJoined, "joined");
        if (const uint16_t count = GetUDBAttributeCount(db, n.attributes)) {
            sink.Add(" attrs="sv);
            sink.Number(count);
        }
        sink.Add('\n');
        sink.LineDone();
    }
    for (const UDBPinEntry& p : db->pins) {
        const UDBPinDef& def = GetUDBPinDef(db, p);
        sink.Add("pin "sv);
        if (p.compRow < db->comps.size()) sink.Add(refDesOf(p.compRow));
        sink.Add('.');
        sink.Add(pinNumbers.Get(p.def, [&](std::string* t) {
            AppendMade(t, [&](char* text) { ExtractStringSpec(def.number, db->pinStrings, text, kUDBTextSize); });
        }));
        sink.Add(" name="sv);
        sink.Add(pinNames.Get(p.def, [&](std::string* t) {
            AppendMade(t, [&](char* text) { ExtractStringSpec(def.name, db->pinStrings, text, kUDBTextSize); });
        }));
        sink.Add(" net="sv);
        sink.Add(netOf(p.netId));
        sink.Add(" node="sv);
        const SheetNode* node = GetUDBPinNode(db, p);
        if (node && node->instance) {
            sink.Add('I');
            sink.Number(node->instance->id);
        } else {
            sink.Add(node ? '?' : '-');
        }
        sink.Flag(p.flags & kUDBPinMultiNet, "multinet");
        sink.Flag(p.flags & kUDBPinMultiInstance, "multiinstance");
        sink.Flag(p.flags & kUDBPinHiddenDefault, "hidden");
        if (def.pinDataId != kUDBNoPinData) {
            sink.Add(" data="sv);
            sink.Number(def.pinDataId);
        }
        sink.Add('\n');
        sink.LineDone();
    }
    for (size_t s = 0; s < db->sheetPorts.size(); ++s) {
        for (const UDBPortSpec& e : db->sheetPorts[s].exports) {
            char name[kUDBTextSize] = "";
            if (e.nameId < db->netNames.size())
                ExtractStringSpec(db->netNames[e.nameId], db->netNameStrings, name, sizeof name);
            sink.Add("export sheet="sv);
            sink.Number(int64_t(s));
            sink.Add(' ');
            sink.Add(name);
            sink.Add(" serial="sv);
            sink.Number(int32_t(e.serial));
            sink.Add(" net="sv);
            sink.Add(netOf(int32_t(e.netId)));
            sink.Add('\n');
            sink.LineDone();
        }
    }
}

}  // namespace

std::string DumpUnifiedDB(const UnifiedDBRecord* db) {
    std::string out;
    if (!db || !db->project) return out;
    // About the length of a pin line for each pin, the comp and net lines besides.
    out.reserve(64 * (db->pins.size() + db->compOrder.size() + db->netOrder.size()) + 4096);
    DumpSink sink(&out, nullptr, nullptr);
    Dump(db, sink);
    sink.Finish();
    return out;
}

bool WriteUnifiedDBDump(const UnifiedDBRecord* db, bool (*write)(void* context, std::string_view piece),
                        void* context) {
    if (!db || !db->project || !write) return true;
    std::string out;
    DumpSink sink(&out, write, context);
    Dump(db, sink);
    sink.Finish();
    return !sink.Stopped();
}

}  // namespace plexa
