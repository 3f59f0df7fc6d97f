// ECO design states and the ECO file (format in ecostate.h).
#include "design/ecostate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/bytes.h"
#include "foundation/filespec.h"
#include "foundation/strings.h"

namespace plexa {

namespace {

constexpr OSStatus kEOF = -39;
constexpr OSStatus kNoMemory = -108;
// Marks both an absent text handle and an absent net member array in the file, so a stored length
// or last index can't take this value.
constexpr uint32_t kNoHandle = 0xFFFFFFFF;

// The string block is made on the first text that needs it; false means it could not be made.
bool EnsureStrings(DesignStateRecord* state) {
    if (!state->strings) state->strings = CreateStringBlock(nullptr, 1024);
    return state->strings != nullptr;
}

// Returns 0, the spec of the empty text, for null or empty input and also when no string block can
// be made, so a caller can't tell these apart. `share` selects the overlay call for texts that
// tend to repeat, such as names, footprints and pins.
StringSpec AddText(DesignStateRecord* state, const char* text, bool share) {
    if (!text || !*text || !EnsureStrings(state)) return 0;
    return share ? OverlayStringBlock(state->strings, text, -1, nullptr)
                 : AppendStringBlock(state->strings, text, 0xFFFF, nullptr);
}

}  // namespace

// The record must already be constructed, because clearing it looks at its string block pointer.
// When the block can't be made, hasTextHandles stays set although the state is otherwise empty.
OSStatus InitDesignState(DesignStateRecord* state, uint32_t mode) {
    EmptyDesignState(state);
    if (mode & kStateInitTexts) {
        state->hasTextHandles = true;
        if (!EnsureStrings(state)) return kNoMemory;
    }
    return 0;
}

// Destroying the block makes every StringSpec taken from this state meaningless. The assignment
// then resets the pointer to null, so a second call does not destroy the block again.
void EmptyDesignState(DesignStateRecord* state) {
    if (state->strings) DestroyStringBlock(state->strings);
    *state = DesignStateRecord{};
}

// Leaves the state's flags alone. The result is 0 for a null or empty name.
StringSpec SetDesignStateInfo(DesignStateRecord* state, const char* name, uint32_t revisionTime,
                              uint16_t kind) {
    state->name = AddText(state, name, false);
    state->revisionTime = revisionTime;
    state->kind = kind;
    return state->name;
}

int32_t AddECOCompText(DesignStateRecord* state, const char* designator, const char* name) {
    // The highest index given out is 0xFFFE, which keeps 0xFFFF free as the list end in the file.
    if (state->designators.size() >= size_t(kECOMaxComponents)) return -1;
    std::string trimmed = designator ? designator : "";
    const size_t first = trimmed.find_first_not_of(" \t");
    const size_t last = trimmed.find_last_not_of(" \t");
    // Blanks and tabs go from both ends only: for " R12 " first is 1 and last is 3, so three
    // characters from 1 give "R12". Text made up of blanks alone has no first character to keep
    // and becomes empty.
    trimmed = first == std::string::npos ? std::string() : trimmed.substr(first, last - first + 1);
    state->hasTextHandles = true;
    // Both vectors grow together, so one component text index serves for the designator and the
    // name.
    state->designators.push_back(AddText(state, trimmed.c_str(), false));
    state->componentNames.push_back(AddText(state, name, true));
    return int32_t(state->designators.size() - 1);
}

// `id` is a component text index from AddECOCompText and is not checked here; reading the file
// back refuses an id without texts.
int32_t AddECOComp(DesignStateRecord* state, uint16_t id, const char* footprint) {
    ECOComponent comp;
    comp.id = id;
    comp.footprint = AddText(state, footprint, true);
    state->components.push_back(comp);
    return int32_t(state->components.size() - 1);
}

// `component` is the vector index returned by AddECOComp, not its id, or -1 for none.
// FlattenDesignState indexes the components with it directly, so a value of 0 or more must be
// valid.
int32_t AddECOCompMember(DesignStateRecord* state, uint32_t instanceId, int32_t symbolId,
                         int32_t component) {
    ECOCompMember member;
    member.instanceId = instanceId;
    member.symbolId = symbolId;
    member.component = component;
    state->members.push_back(member);
    return int32_t(state->members.size() - 1);
}

// The net's own `index` field stays 0: FlattenDesignState numbers the nets afresh when it writes
// them.
int32_t AddECONet(DesignStateRecord* state, const char* name) {
    ECONet net;
    net.name = AddText(state, name, true);
    state->nets.push_back(net);
    return int32_t(state->nets.size() - 1);
}

int32_t AddECONetMember(DesignStateRecord* state, int32_t net, uint16_t compIndex, const char* pin) {
    ECONetMember member;
    member.compIndex = compIndex;
    member.pin = AddText(state, pin, true);
    member.net = net;
    // Without this flag FlattenDesignState writes no member array, whatever the vector holds.
    state->hasNetMembers = true;
    state->netMembers.push_back(member);
    return int32_t(state->netMembers.size() - 1);
}

int32_t RetrieveECOComp(const DesignStateRecord* state, uint16_t id) {
    // Walks from the newest component to the oldest, so the last one added wins among equal ids.
    // The test comes before the decrement, which lets the unsigned index reach 0 and stop there.
    for (size_t i = state->components.size(); i-- > 0;)
        if (state->components[i].id == id) return int32_t(i);
    return -1;
}

void GetECOText(const DesignStateRecord* state, StringSpec spec, char* text) {
    text[0] = 0;
    if (state->strings) ExtractStringSpec(spec, state->strings, text, kStringSpecBufferSize);
}

// Compares extracted texts instead of specs, since equal names may lie at different places in the
// block. Among nets of the same name the newest is found.
int32_t RetrieveECONet(const DesignStateRecord* state, const char* name) {
    char text[kStringSpecBufferSize];
    for (size_t i = state->nets.size(); i-- > 0;) {
        GetECOText(state, state->nets[i].name, text);
        if (std::strcmp(text, name) == 0) return int32_t(i);
    }
    return -1;
}

void GetECOCompRefDes(const DesignStateRecord* state, int32_t index, char* text) {
    text[0] = 0;
    if (index >= 0 && size_t(index) < state->designators.size())
        GetECOText(state, state->designators[size_t(index)], text);
}

void GetECOCompName(const DesignStateRecord* state, int32_t index, char* text) {
    text[0] = 0;
    if (index >= 0 && size_t(index) < state->componentNames.size())
        GetECOText(state, state->componentNames[size_t(index)], text);
}

// Gives the last member index, not the count, as the file stores it: 3 members give 2, and no
// members give -1.
int32_t GetECOPinListSize(const DesignStateRecord* state) {
    return state->hasNetMembers ? int32_t(state->netMembers.size()) - 1 : -1;
}

void NormalizeFootprintString(char* text, char separator) {
    for (char* p = text; *p; ++p)
        if (*p == '\t' || *p == ',') *p = separator;
    // The length follows each removed separator because the move below depends on it.
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == separator) text[--length] = 0;
    // Moves the remaining characters and the terminator: "\F.SO8" has length 6, so 4 bytes move
    // and "SO8" is left. A bare "\F." moves just the terminator and becomes empty.
    if (length >= 3 && text[0] == '\\' && (text[1] == 'F' || text[1] == 'f') && text[2] == '.')
        std::memmove(text, text + 3, length - 2);
}

// ---- Writing ----

namespace {

// Collects the file bytes in the machine's own byte order. Values are copied in bytewise because
// they follow each other without padding and may start at odd offsets.
struct Writer {
    std::vector<uint8_t> bytes;
    void Word(uint16_t v) {
        const size_t at = bytes.size();
        bytes.resize(at + 2);
        std::memcpy(bytes.data() + at, &v, 2);
    }
    void Long(uint32_t v) {
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        std::memcpy(bytes.data() + at, &v, 4);
    }
    void Ref(StringSpec spec) {
        // Offsets count from the string bytes behind the block's 16-byte header.
        const uint32_t length = StringSpecLength(spec);
        // With a 16-byte header, a text at block offset 20 is written as offset 4. An empty text
        // is written as offset 0, since its spec need not point behind the header.
        Long(length ? StringSpecOffset(spec) - kStringBlockHeaderSize : 0);
        Word(uint16_t(length));
    }
    // An absent handle and an empty one differ in the file: the first is 0xFFFFFFFF, the second a
    // length of 0 with no refs behind it.
    void Handle(const std::vector<StringSpec>& specs, bool present) {
        if (!present) {
            Long(kNoHandle);
            return;
        }
        Long(uint32_t(specs.size() * sizeof(TextRef)));
        for (StringSpec spec : specs) Ref(spec);
    }
};

}  // namespace

// The order of these writes is the file format; Inflate reads the fields in exactly this sequence,
// so a change here needs the same change there.
std::vector<uint8_t> FlattenDesignState(const DesignStateRecord* state) {
    Writer w;
    w.Word(kDesignStateVersion);
    w.Long(state->flags | kDesignStateMarker);
    w.Ref(state->name);
    w.Long(state->revisionTime);
    w.Word(state->kind);
    uint32_t used = 0;
    if (state->strings) used = reinterpret_cast<const StringBlockHeader*>(*state->strings)->used;
    // `used` includes the header, so a block without texts, or no block at all, gives a count of
    // 0.
    const uint32_t count = used > kStringBlockHeaderSize ? used - kStringBlockHeaderSize : 0;
    w.Long(count);
    if (count) w.bytes.insert(w.bytes.end(), *state->strings + kStringBlockHeaderSize,
                              *state->strings + kStringBlockHeaderSize + count);
    w.Handle(state->designators, state->hasTextHandles);
    w.Handle(state->componentNames, state->hasTextHandles);
    // The vectors keep the newest item last, so walking backwards writes the list newest first.
    for (size_t i = state->components.size(); i-- > 0;) {
        w.Word(state->components[i].id);
        w.Ref(state->components[i].footprint);
    }
    w.Word(kECOListEnd);
    for (size_t i = state->members.size(); i-- > 0;) {
        const ECOCompMember& m = state->members[i];
        const int32_t comp = m.component;
        // A serial member without a component gets 0xFFFE, because 0xFFFF would be read as the end
        // of the list.
        w.Word(comp >= 0 ? state->components[size_t(comp)].id : kECOListEnd - 1);
        w.Long(m.instanceId);
        w.Long(uint32_t(m.symbolId));
    }
    w.Word(kECOListEnd);
    // Nets are numbered in list order; members name their net by that number.
    std::vector<uint16_t> netIndex(state->nets.size());
    uint16_t next = 0;
    // With three nets, vector indices 2, 1, 0 are written as 0, 1, 2; netIndex keeps this mapping
    // for the members below.
    for (size_t i = state->nets.size(); i-- > 0;) {
        netIndex[i] = next;
        w.Word(next++);
        w.Ref(state->nets[i].name);
    }
    w.Word(kECOListEnd);
    // An empty array can't be stored as such: its last index, 0 - 1, would equal the mark for no
    // array. It therefore reads back with hasNetMembers false.
    if (!state->hasNetMembers || state->netMembers.empty()) {
        w.Long(kNoHandle);
    } else {
        w.Long(uint32_t(state->netMembers.size() - 1));
        for (const ECONetMember& m : state->netMembers) {
            w.Word(m.net >= 0 ? netIndex[size_t(m.net)] : kECOListEnd);
            w.Word(m.compIndex);
            w.Ref(m.pin);
        }
    }
    // A member of a local object is not moved implicitly on return, so without the move the whole
    // buffer would be copied.
    return std::move(w.bytes);
}

// ---- Reading ----

namespace {

// Walks over bytes it does not own. The first error sticks: later reads consume nothing and give
// 0, so callers may read several fields and check `status` once afterwards.
struct Reader {
    const uint8_t* p;
    size_t left;
    bool swap;
    OSStatus status = 0;
    uint32_t stringBytes = 0;

    bool Take(void* out, size_t n) {
        if (status) return false;
        // A read is all or nothing; a value cut short is never returned in part.
        if (n > left) {
            status = kEOF;
            return false;
        }
        std::memcpy(out, p, n);
        p += n;
        left -= n;
        return true;
    }
    uint16_t Word() {
        uint8_t b[2] = {};
        Take(b, 2);
        return GetNative16(b, swap);
    }
    uint32_t Long() {
        uint8_t b[4] = {};
        Take(b, 4);
        return GetNative32(b, swap);
    }
    // Keeps an earlier error, so a file cut short still reports -39.
    void Fail() {
        if (!status) status = kNotKnownFileKind;
    }
    // A text ref converted to a spec of the state's block; fails outside the string bytes.
    StringSpec Ref() {
        const uint32_t offset = Long();
        const uint16_t length = Word();
        return status ? 0 : Spec(offset, length);
    }
    StringSpec Spec(uint32_t offset, uint16_t length) {
        if (length == 0) return 0;
        // The offset is checked first so that the subtraction can't wrap. With 10 string bytes,
        // offset 8 and length 2 fit, while length 3 exceeds the 2 bytes left and fails.
        if (length > kStringSpecMaxLength || offset > stringBytes || length > stringBytes - offset) {
            Fail();
            return 0;
        }
        TextRef ref{offset, length};
        return TextRefToStringSpec(&ref, kStringBlockHeaderSize);
    }
};

// `refSize` only interprets the stated length; each ref still takes 6 bytes in the file. Three
// texts are stated as 18 with refSize 6 or as 12 with refSize 4, and 18 bytes follow either way.
// An absent handle succeeds and leaves `present` unchanged.
bool ReadHandle(Reader& r, std::vector<StringSpec>* specs, bool* present, uint32_t refSize) {
    const uint32_t length = r.Long();
    if (r.status) return false;
    if (length == kNoHandle) return true;
    *present = true;
    if (length % refSize) {
        r.Fail();
        return false;
    }
    const uint32_t count = length / refSize;
    // Checked before the reserve, so a damaged length can't cause a huge allocation.
    if (count > uint32_t(kECOMaxComponents) || size_t(count) * sizeof(TextRef) > r.left) {
        r.status = size_t(count) * sizeof(TextRef) > r.left ? kEOF : kNotKnownFileKind;
        return false;
    }
    specs->reserve(count);
    for (uint32_t i = 0; i < count && !r.status; ++i) specs->push_back(r.Ref());
    return r.status == 0;
}

// One attempt at reading with a given handle unit. It starts from an empty state but may leave a
// partly filled one on failure, which InflateDesignState clears.
OSStatus Inflate(const uint8_t* bytes, size_t size, DesignStateRecord* state, bool infoOnly,
                 uint32_t refSize) {
    EmptyDesignState(state);
    Reader r{bytes, size, false};
    uint8_t head[6];
    if (!r.Take(head, sizeof head)) return r.status;
    uint32_t flags = GetNative32(head + 2, false);
    r.swap = (flags & kDesignStateMarker) == 0;
    if (r.swap) flags = __builtin_bswap32(flags);
    if (GetNative16(head, r.swap) != kDesignStateVersion) return kNotKnownFileKind;
    // The marker belongs to the file, not the state; FlattenDesignState adds it again.
    state->flags = flags & ~kDesignStateMarker;

    const uint32_t nameOffset = r.Long();
    const uint16_t nameLength = r.Word();
    state->revisionTime = r.Long();
    state->kind = r.Word();
    const uint32_t count = r.Long();
    if (r.status) return r.status;
    // Both limits are tested before the block is resized to the stored count.
    if (count > r.left) return kEOF;
    if (count > kStringBlockOffsetLimit) return kNotKnownFileKind;
    state->strings = CreateStringBlock(nullptr, 1024);
    if (!state->strings || !ResizeStringBlock(state->strings, count + kStringBlockHeaderSize))
        return kNoMemory;
    r.Take(*state->strings + kStringBlockHeaderSize, count);
    // The bytes were copied in behind the block's back, so its fill level is set by hand;
    // FlattenDesignState takes its string count from it.
    reinterpret_cast<StringBlockHeader*>(*state->strings)->used = count + kStringBlockHeaderSize;
    r.stringBytes = count;
    // The name's ref comes before the strings: it is checked once they are known.
    state->name = r.Spec(nameOffset, nameLength);
    // An infoOnly read ends with the name, time, kind, flags and strings set and all lists empty.
    if (r.status || infoOnly) return r.status;

    bool namesPresent = false;
    if (!ReadHandle(r, &state->designators, &state->hasTextHandles, refSize)) return r.status;
    if (!ReadHandle(r, &state->componentNames, &namesPresent, refSize)) return r.status;
    if (namesPresent != state->hasTextHandles) return kNotKnownFileKind;
    // The two handles may differ in length; only indices with both a designator and a name are
    // accepted below.
    const size_t texts = std::min(state->designators.size(), state->componentNames.size());

    for (;;) {
        const uint16_t id = r.Word();
        // Must come before the end test: a failed read gives 0, not 0xFFFF, and without this check
        // the loop would not end at a file cut short.
        if (r.status) return r.status;
        if (id == kECOListEnd) break;
        // The id check also keeps the byId lookups below in range.
        if (id >= texts || state->components.size() >= size_t(kECOMaxComponents))
            return kNotKnownFileKind;
        ECOComponent comp;
        comp.id = id;
        comp.footprint = r.Ref();
        state->components.push_back(comp);
    }
    // Serial members name their component by id: the first of that id in list order.
    std::vector<int32_t> byId(texts, -1);
    // For file ids 3, 1, 3 the entry for 3 stays 0, the newest, which is also the one
    // RetrieveECOComp picks.
    for (size_t i = 0; i < state->components.size(); ++i)
        if (byId[state->components[i].id] < 0) byId[state->components[i].id] = int32_t(i);
    for (;;) {
        const uint16_t id = r.Word();
        if (r.status) return r.status;
        if (id == kECOListEnd) break;
        ECOCompMember member;
        // An unknown component id is no error here; the member is kept without a component.
        member.component = id < texts ? byId[id] : -1;
        member.instanceId = r.Long();
        member.symbolId = int32_t(r.Long());
        state->members.push_back(member);
    }
    std::vector<int32_t> netByIndex;  // first net of each index in list order
    for (;;) {
        const uint16_t index = r.Word();
        if (r.status) return r.status;
        if (index == kECOListEnd) break;
        ECONet net;
        net.index = index;
        net.name = r.Ref();
        // Indices may come with gaps or out of order: a first index of 4 makes five entries, and
        // those not yet seen hold -1.
        if (netByIndex.size() <= index) netByIndex.resize(size_t(index) + 1, -1);
        if (netByIndex[index] < 0) netByIndex[index] = int32_t(state->nets.size());
        state->nets.push_back(std::move(net));
    }
    const uint32_t last = r.Long();
    if (r.status) return r.status;
    if (last != kNoHandle) {
        const uint64_t members = uint64_t(last) + 1;
        // A member takes 10 bytes: two words and a 6-byte ref. The 64-bit product can't overflow,
        // and the test precedes the reserve.
        if (members * 10 > r.left) return kEOF;
        state->hasNetMembers = true;
        state->netMembers.reserve(size_t(members));
        for (uint64_t i = 0; i < members; ++i) {
            ECONetMember member;
            const uint16_t index = r.Word();
            member.compIndex = r.Word();
            member.pin = r.Ref();
            // Checked before the indices, so a file cut short gives its own error and not that of
            // a wrong index.
            if (r.status) return r.status;
            if (index >= netByIndex.size() || netByIndex[index] < 0 || member.compIndex >= texts)
                return kNotKnownFileKind;
            member.net = netByIndex[index];
            state->netMembers.push_back(member);
        }
    }
    if (r.status) return r.status;
    // The file lists newest first, the state keeps the newest last: read back, a state holds its
    // lists in the order of the state that was written.
    const auto reversed = [](int32_t index, size_t count) {
        return index < 0 ? index : int32_t(count) - 1 - index;
    };
    std::reverse(state->components.begin(), state->components.end());
    std::reverse(state->members.begin(), state->members.end());
    std::reverse(state->nets.begin(), state->nets.end());
    // The links were set by file position and must be remapped now that their targets have moved.
    // Net members themselves are stored in array order, so they are not reversed.
    for (ECOCompMember& m : state->members) m.component = reversed(m.component, state->components.size());
    for (ECONetMember& m : state->netMembers) m.net = reversed(m.net, state->nets.size());
    return r.status;
}

}  // namespace

OSStatus InflateDesignState(const uint8_t* bytes, size_t size, DesignStateRecord* state,
                            bool infoOnly) {
    OSStatus status = Inflate(bytes, size, state, infoOnly, sizeof(TextRef));
    // Handles whose length counts the text refs as they lie in memory (4 bytes each).
    if (status && !infoOnly) {
        // The length alone can't decide the unit: 12 is two refs of 6 or three of 4. The second
        // unit is therefore tried only after the first has failed, and if both fail the first
        // error is returned. An infoOnly read never reaches the handles, so a retry would change
        // nothing.
        const OSStatus other = Inflate(bytes, size, state, infoOnly, 4);
        if (other == 0) status = 0;
    }
    if (status) EmptyDesignState(state);
    return status;
}

// Texts and net members appear in index order, the other lists newest first. Component and net
// indices must be valid or negative.
std::string DumpDesignState(const DesignStateRecord* state) {
    char text[kStringSpecBufferSize];
    GetECOText(state, state->name, text);
    std::string out = "design \"" + std::string(text) + "\" time=" + std::to_string(state->revisionTime) +
                      " kind=" + std::to_string(state->kind) + " flags=" + std::to_string(state->flags) + "\n";
    for (size_t i = 0; i < state->designators.size(); ++i) {
        GetECOCompRefDes(state, int32_t(i), text);
        out += "text " + std::to_string(i) + " \"" + text + "\" \"";
        GetECOCompName(state, int32_t(i), text);
        out += std::string(text) + "\"\n";
    }
    for (size_t i = state->components.size(); i-- > 0;) {
        GetECOText(state, state->components[i].footprint, text);
        out += "comp " + std::to_string(state->components[i].id) + " \"" + text + "\"\n";
    }
    for (size_t i = state->members.size(); i-- > 0;) {
        const ECOCompMember& m = state->members[i];
        out += "serial " + std::to_string(m.instanceId) + " " + std::to_string(m.symbolId) + " comp " +
               (m.component >= 0 ? std::to_string(state->components[size_t(m.component)].id) : "-") + "\n";
    }
    for (size_t i = state->nets.size(); i-- > 0;) {
        GetECOText(state, state->nets[i].name, text);
        out += "net \"" + std::string(text) + "\"\n";
    }
    for (const ECONetMember& m : state->netMembers) {
        GetECOText(state, m.pin, text);
        // The pin is copied out because the same buffer takes the net name next.
        std::string pin = text;
        if (m.net >= 0) GetECOText(state, state->nets[size_t(m.net)].name, text);
        else text[0] = 0;
        out += "member \"" + std::string(text) + "\" " + std::to_string(m.compIndex) + " \"" + pin + "\"\n";
    }
    return out;
}

OSStatus ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
    bytes->clear();
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return errno == ENOENT ? -43 : -54;
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
    // fread gives 0 both at the end and on an error; only the stream can tell them apart, so it is
    // asked before it is closed. After an error `bytes` holds the part read so far.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? -36 : 0;
}

// The temporary file lies in the target's directory, so the rename stays within one file system
// and replaces the target in one step.
OSStatus ReplaceFileContents(const char* path, const void* bytes, size_t size) {
    std::string staged = std::string(path) + ".XXXXXX";
    // mkstemp puts the real name into `staged`, which the rename and unlink below rely on.
    const int fd = ::mkstemp(staged.data());
    if (fd < 0) return errno == ENOENT ? -43 : -54;
    const auto* p = static_cast<const uint8_t*>(bytes);
    size_t done = 0;
    OSStatus status = 0;
    // A write may take fewer bytes than asked, so the loop goes on from `done`; an interrupted
    // write is simply repeated.
    while (done < size) {
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            status = StatusFromErrno(errno) == -34 ? -34 : -36;  // -34: no room left
            break;
        }
        done += size_t(n);
    }
    // mkstemp makes the file accessible to its owner only; this gives the result the usual read
    // access.
    if (::fchmod(fd, 0644) != 0 && !status) status = -36;
    // The close comes first in the condition so that the descriptor is released even after an
    // error, while the earlier status is kept.
    if (::close(fd) != 0 && !status) status = -36;
    if (!status && ::rename(staged.c_str(), path) != 0) status = -36;
    if (status) ::unlink(staged.c_str());
    return status;
}

// Looks at the first 6 bytes only, so a file accepted here can still fail to read. A shorter file
// counts as the wrong kind.
OSStatus IsDesignStateFile(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return errno == ENOENT ? -43 : -54;
    uint8_t head[6];
    const size_t n = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (n < sizeof head) return kNotKnownFileKind;
    const bool swap = (GetNative32(head + 2, false) & kDesignStateMarker) == 0;
    return GetNative16(head, swap) == kDesignStateVersion ? status::kNoErr : kNotKnownFileKind;
}

OSStatus ReadDesignStateFile(const char* path, DesignStateRecord* state, bool infoOnly) {
    std::vector<uint8_t> bytes;
    OSStatus status = ReadWholeFile(path, &bytes);
    if (status) {
        // An unreadable file also empties the state, so old contents don't survive any failed
        // read.
        EmptyDesignState(state);
        return status;
    }
    return InflateDesignState(bytes.data(), bytes.size(), state, infoOnly);
}

// The whole form is built in memory before the disk is touched; the status is that of
// ReplaceFileContents.
OSStatus WriteDesignStateFile(const char* path, const DesignStateRecord* state) {
    const std::vector<uint8_t> bytes = FlattenDesignState(state);
    return ReplaceFileContents(path, bytes.data(), bytes.size());
}

}  // namespace plexa
