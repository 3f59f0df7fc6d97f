// The index of a signal list; see signalindex.h.
#include "model/signalindex.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/pointerindex.h"
#include "model/signalrecord.h"
#include "model/wires.h"

namespace plexa {

namespace {

constexpr int32_t kMinNameCapacity = 16384;

template <class T>
void EraseOne(std::vector<T>& v, const T& value) {
    auto found = std::find(v.begin(), v.end(), value);
    if (found == v.end()) return;
    *found = v.back();
    v.pop_back();
}

// The signals holding one serial: almost always one or two, kept in place; more spill over. Small,
// since the index holds one for every serial of a sheet's pins and most look-ups miss the cache.
class Holders {
public:
    bool Has(SignalHandle s) const {
        return std::find(in_, in_ + inCount_, s) != in_ + inCount_ ||
               (more_ && std::find(more_->begin(), more_->end(), s) != more_->end());
    }
    void Add(SignalHandle s) {
        if (inCount_ < kIn) {
            in_[inCount_++] = s;
            return;
        }
        if (!more_) more_ = std::make_unique<std::vector<SignalHandle>>();
        more_->push_back(s);
    }
    // Removes s (the last holder takes its place).
    void Remove(SignalHandle s) {
        if (SignalHandle* found = std::find(in_, in_ + inCount_, s); found != in_ + inCount_) {
            if (more_ && !more_->empty()) {
                *found = more_->back();
                more_->pop_back();
            } else {
                *found = in_[--inCount_];
            }
            return;
        }
        if (more_) EraseOne(*more_, s);
    }
    bool Empty() const { return inCount_ == 0 && (!more_ || more_->empty()); }
    void CopyTo(std::vector<SignalHandle>* out) const {
        out->assign(in_, in_ + inCount_);
        if (more_) out->insert(out->end(), more_->begin(), more_->end());
    }

private:
    static constexpr uint32_t kIn = 2;
    SignalHandle in_[kIn] = {};
    uint32_t inCount_ = 0;
    std::unique_ptr<std::vector<SignalHandle>> more_;
};

struct Member {
    std::vector<uint32_t> serials;  // distinct pin serials, as placed in the index by serial
    int32_t number = -1;            // generated-name number, when the names are known
    bool nameDirty = true;
    bool pinsDirty = false;  // the pins changed since the serials were placed
    SignalHandle previous = nullptr;  // predecessor hint
    uint32_t walk = 0;                // the last resync that found it in the list
};

class SignalIndex {
public:
    explicit SignalIndex(LinkListHeader* list) : list_(list) {}

    // Brings the index in step with the list, rebuilding it when the list changed behind it.
    void Sync() {
        if (!InStep()) Build();
    }
    // Whether the index is in step with the list, after following the relinking it was told of.
    bool InStep() {
        if (built_ && version_ == list_->version) return true;
        if (!relinked_ || relinkedVersion_ != list_->version) return false;
        Resync();
        return true;
    }
    // The list was relinked directly (see NoteSignalListRelinked): the members follow when next
    // asked, unless the list changes behind the index again first.
    void Relinked() {
        relinked_ = built_;
        relinkedVersion_ = list_->version;
    }

    void Build();
    // Brings the members in step with the list by one walk of it.
    void Resync();
    // Drops every member (without looking at the signals, which may be gone).
    void Clear() {
        std::vector<SignalHandle> held;
        for (const auto& [s, m] : members_) held.push_back(s);
        for (SignalHandle s : held) Remove(s);
        built_ = false;
    }
    void Add(SignalHandle s, SignalHandle previous);
    void Remove(SignalHandle s);
    void Update(SignalHandle s, uint32_t what);
    void PinAdded(SignalHandle s, uint32_t serial);
    void PinsAdded(SignalHandle s, const SignalPinEntry* entries, size_t count);
    // Places again the serials of the members whose pins changed.
    void PlaceChangedPins();
    void AcceptVersion() { version_ = list_->version; }
    const std::unordered_map<SignalHandle, Member>& Members() const { return members_; }
    Member* Find(SignalHandle s) {
        auto found = members_.find(s);
        return found == members_.end() ? nullptr : &found->second;
    }

    void WithSerial(uint32_t serial, std::vector<SignalHandle>* out);
    int32_t LowestUnused(StringBlock block, const char* prefix, const std::vector<int32_t>& also);

private:
    void PlaceSerials(SignalHandle s, Member& m);
    // Its serials are placed again when next asked.
    void MarkPinsChanged(SignalHandle s, Member& m);
    void PlaceSerial(SignalHandle s, Member& m, uint32_t serial);
    void ClearSerials(SignalHandle s, Member& m);
    void SetNumber(Member& m, int32_t number);
    void GrowNameBits(int32_t needed);

    LinkListHeader* list_;
    bool built_ = false;
    bool relinked_ = false;
    uint32_t relinkedVersion_ = 0;
    uint32_t walks_ = 0;
    uint32_t version_ = 0;
    std::unordered_map<SignalHandle, Member> members_;
    FlatMap<uint32_t, Holders, SerialHash> serials_;
    // Names: the block and prefix the numbers were taken with, how many names use each number,
    // and a bit per number below the capacity that is set while some name uses it.
    StringBlock nameBlock_ = nullptr;
    std::string namePrefix_;
    bool namesKnown_ = false;
    std::unordered_map<int32_t, int32_t> numberCounts_;
    std::vector<uint64_t> nameBits_;
    // Every word of nameBits_ below this one is full (number 0, never given, counting as used):
    // the search for a free number starts here, so a run of names given one after another does
    // not read the words of the numbers given before it again.
    size_t fullWords_ = 0;
    std::vector<SignalHandle> dirtyNames_;
    // Members added or whose pins changed (many pins of one net may change in a row: a paste adds
    // each pin of a large net, an undo takes them away again), placed again when next asked.
    std::vector<SignalHandle> dirtyPins_;
};

// Which index holds a signal.
std::unordered_map<SignalHandle, SignalIndex*>& Registry() {
    static auto* registry = new std::unordered_map<SignalHandle, SignalIndex*>();
    return *registry;
}

SignalIndex* IndexOf(LinkListHeader* list, bool make) {
    if (!list || LLGetFreeProc(list) != FreeSignalRecord) return nullptr;
    auto* index = static_cast<SignalIndex*>(list->owner);
    if (!index && make) {
        index = new SignalIndex(list);
        list->owner = index;
    }
    return index;
}

void SignalIndex::Build() {
    for (auto& [s, m] : members_) {
        auto held = Registry().find(s);
        if (held != Registry().end() && held->second == this) Registry().erase(held);
    }
    members_.clear();
    serials_.Clear();
    numberCounts_.clear();
    std::fill(nameBits_.begin(), nameBits_.end(), 0);
    fullWords_ = 0;
    dirtyNames_.clear();
    dirtyPins_.clear();
    SignalHandle previous = nullptr;
    for (auto s = static_cast<SignalHandle>(LLFirst(list_)); s;
         s = static_cast<SignalHandle>(LLGetNext(list_, s))) {
        Add(s, previous);
        previous = s;
    }
    built_ = true;
    relinked_ = false;
    version_ = list_->version;
}

void SignalIndex::Resync() {
    if (!built_) {
        Build();
        return;
    }
    const uint32_t walk = ++walks_;
    SignalHandle previous = nullptr;
    size_t walked = 0;
    for (auto s = static_cast<SignalHandle>(LLFirst(list_)); s;
         s = static_cast<SignalHandle>(LLGetNext(list_, s)), ++walked) {
        Member* m = Find(s);
        if (!m) {
            Add(s, previous);
            m = Find(s);
        }
        m->previous = previous;
        m->walk = walk;
        previous = s;
    }
    if (members_.size() != walked) {
        std::vector<SignalHandle> gone;
        for (const auto& [s, m] : members_)
            if (m.walk != walk) gone.push_back(s);
        for (SignalHandle s : gone) Remove(s);
    }
    built_ = true;
    relinked_ = false;
    version_ = list_->version;
}

void SignalIndex::Add(SignalHandle s, SignalHandle previous) {
    auto& registry = Registry();
    if (auto [held, made] = registry.try_emplace(s, this); !made && held->second != this) {
        held->second->Remove(s);  // which takes the signal out of the registry
        registry[s] = this;
    }
    Member& m = members_[s];
    m = Member{};
    m.previous = previous;
    // Its serials are placed when next asked: a paste adds thousands of nets, and their pins after
    // them, and no one asks in between.
    MarkPinsChanged(s, m);
    dirtyNames_.push_back(s);
}

void SignalIndex::MarkPinsChanged(SignalHandle s, Member& m) {
    m.pinsDirty = true;
    dirtyPins_.push_back(s);
    // Signals that went while listed stay listed until the next placing: when no one asks for a
    // long while (pastes undone again and again), those are dropped.
    if (dirtyPins_.size() > 2 * members_.size() + 64) {
        std::sort(dirtyPins_.begin(), dirtyPins_.end());
        dirtyPins_.erase(std::unique(dirtyPins_.begin(), dirtyPins_.end()), dirtyPins_.end());
        std::erase_if(dirtyPins_, [this](SignalHandle h) {
            const Member* listed = Find(h);
            return !listed || !listed->pinsDirty;
        });
    }
}

void SignalIndex::Remove(SignalHandle s) {
    auto found = members_.find(s);
    if (found == members_.end()) return;
    Member& m = found->second;
    ClearSerials(s, m);
    SetNumber(m, -1);
    members_.erase(found);
    auto held = Registry().find(s);
    if (held != Registry().end() && held->second == this) Registry().erase(held);
}

void SignalIndex::Update(SignalHandle s, uint32_t what) {
    Member* m = Find(s);
    if (!m) return;
    if ((what & kSignalChangedPins) && !m->pinsDirty) MarkPinsChanged(s, *m);
    if ((what & kSignalChangedName) && !m->nameDirty) {
        m->nameDirty = true;
        dirtyNames_.push_back(s);
    }
}

void SignalIndex::PinAdded(SignalHandle s, uint32_t serial) {
    Member* m = Find(s);
    if (m && !m->pinsDirty) PlaceSerial(s, *m, serial);
}

void SignalIndex::PinsAdded(SignalHandle s, const SignalPinEntry* entries, size_t count) {
    Member* m = Find(s);
    if (!m || m->pinsDirty) return;
    // Grown once for the block, but never to the exact size only: a large net that takes pins a
    // few at a time would otherwise copy its serials at every block.
    const size_t needed = m->serials.size() + count;
    if (needed > m->serials.capacity()) m->serials.reserve(std::max(needed, 2 * m->serials.capacity()));
    for (size_t i = 0; i < count; ++i) PlaceSerial(s, *m, entries[i].serial);
}

void SignalIndex::PlaceChangedPins() {
    for (SignalHandle s : dirtyPins_) {
        Member* m = Find(s);
        if (!m || !m->pinsDirty) continue;
        m->pinsDirty = false;
        ClearSerials(s, *m);
        PlaceSerials(s, *m);
    }
    dirtyPins_.clear();
}

// A serial is held by few signals: whether this one holds it already is read from them.
void SignalIndex::PlaceSerial(SignalHandle s, Member& m, uint32_t serial) {
    Holders& holders = serials_[serial];
    if (holders.Has(s)) return;
    holders.Add(s);
    m.serials.push_back(serial);
}

void SignalIndex::PlaceSerials(SignalHandle s, Member& m) {
    m.serials.clear();
    m.serials.reserve(size_t((*s)->pinCount));
    for (int32_t i = 0; i < (*s)->pinCount; ++i) PlaceSerial(s, m, SignalPins(s)[i].serial);
}

void SignalIndex::ClearSerials(SignalHandle s, Member& m) {
    for (uint32_t serial : m.serials) {
        Holders* holders = serials_.Find(serial);
        if (!holders) continue;
        holders->Remove(s);
        if (holders->Empty()) serials_.Erase(serial);
    }
    m.serials.clear();
}

void SignalIndex::GrowNameBits(int32_t needed) {
    const size_t words = size_t(std::max(needed, kMinNameCapacity) + 63) / 64;
    if (words <= nameBits_.size()) return;
    nameBits_.assign(words * 2, 0);
    fullWords_ = 0;
    const int64_t capacity = int64_t(nameBits_.size()) * 64;
    for (const auto& [number, count] : numberCounts_)
        if (count > 0 && number < capacity) nameBits_[size_t(number) / 64] |= 1ull << (number % 64);
}

void SignalIndex::SetNumber(Member& m, int32_t number) {
    const int64_t capacity = int64_t(nameBits_.size()) * 64;
    if (m.number >= 0) {
        auto found = numberCounts_.find(m.number);
        if (found != numberCounts_.end() && --found->second == 0) {
            numberCounts_.erase(found);
            if (m.number < capacity) {
                nameBits_[size_t(m.number) / 64] &= ~(1ull << (m.number % 64));
                fullWords_ = std::min(fullWords_, size_t(m.number) / 64);
            }
        }
    }
    m.number = number;
    if (number >= 0) {
        ++numberCounts_[number];
        if (number < capacity) nameBits_[size_t(number) / 64] |= 1ull << (number % 64);
    }
}

int32_t SignalIndex::LowestUnused(StringBlock block, const char* prefix,
                                  const std::vector<int32_t>& also) {
    if (!namesKnown_ || block != nameBlock_ || namePrefix_ != prefix) {
        nameBlock_ = block;
        namePrefix_ = prefix;
        namesKnown_ = true;
        dirtyNames_.clear();
        for (auto& [s, m] : members_) {
            m.nameDirty = true;
            dirtyNames_.push_back(s);
        }
    }
    GrowNameBits(int32_t(members_.size() + also.size()) + 2);
    char name[kStringSpecBufferSize];
    for (SignalHandle s : dirtyNames_) {
        Member* m = Find(s);
        if (!m || !m->nameDirty) continue;
        m->nameDirty = false;
        int32_t number = -1;
        if ((*s)->name) {
            ExtractStringSpec((*s)->name, block, name, sizeof name);
            number = IsPrefixedString(name, prefix, false, nullptr);
        }
        SetNumber(*m, number);
    }
    dirtyNames_.clear();
    std::vector<int32_t> extra;
    if (!also.empty()) {
        extra = also;
        std::sort(extra.begin(), extra.end());
    }
    for (size_t w = fullWords_; w < nameBits_.size(); ++w) {
        uint64_t free = ~nameBits_[w];
        if (w == 0) free &= ~1ull;  // number 0 is never given
        if (!free && w == fullWords_) ++fullWords_;
        while (free) {
            const int32_t n = int32_t(w * 64) + __builtin_ctzll(free);
            if (extra.empty() || !std::binary_search(extra.begin(), extra.end(), n)) return n;
            free &= free - 1;
        }
    }
    return int32_t(nameBits_.size() * 64);
}

void SignalIndex::WithSerial(uint32_t serial, std::vector<SignalHandle>* out) {
    PlaceChangedPins();
    out->clear();
    if (const Holders* holders = serials_.Find(serial)) holders->CopyTo(out);
}

}  // namespace

void NoteSignalChange(SignalHandle signal, uint32_t what) {
    auto& registry = Registry();
    auto found = registry.find(signal);
    if (found != registry.end()) found->second->Update(signal, what);
}

void NoteSignalPinAdded(SignalHandle signal, uint32_t serial) {
    auto& registry = Registry();
    auto found = registry.find(signal);
    if (found != registry.end()) found->second->PinAdded(signal, serial);
}

void NoteSignalPinsAdded(SignalHandle signal, const SignalPinEntry* entries, size_t count) {
    auto& registry = Registry();
    auto found = registry.find(signal);
    if (found != registry.end()) found->second->PinsAdded(signal, entries, count);
}

void ForgetSignal(SignalHandle signal) {
    auto& registry = Registry();
    auto found = registry.find(signal);
    if (found != registry.end()) found->second->Remove(signal);
}

void DestroySignalIndex(LinkListHeader* list) {
    SignalIndex* index = IndexOf(list, false);
    if (!index) return;
    index->Clear();
    delete index;
    list->owner = nullptr;
}

void SignalListPush(LinkListHeader* list, SignalHandle signal) {
    SignalIndex* index = IndexOf(list, false);
    const bool inStep = index && index->InStep();
    auto oldFirst = static_cast<SignalHandle>(LLFirst(list));
    LLPush(list, signal);
    if (!inStep) return;
    index->Add(signal, nullptr);
    if (Member* m = oldFirst ? index->Find(oldFirst) : nullptr) m->previous = signal;
    index->AcceptVersion();
}

void SignalListAppend(LinkListHeader* list, SignalHandle signal) {
    SignalIndex* index = IndexOf(list, false);
    const bool inStep = index && index->InStep();
    auto oldLast = static_cast<SignalHandle>(LLLast(list));
    LLAppend(list, signal);
    if (!inStep) return;
    index->Add(signal, oldLast);
    index->AcceptVersion();
}

namespace {

// Whether the index, in step with the list, knows the signal before this one (null for the
// first), checked against the list.
bool IndexedPrevious(LinkListHeader* list, SignalIndex* index, SignalHandle signal, SignalHandle* previous) {
    *previous = nullptr;
    Member* m = index && index->InStep() ? index->Find(signal) : nullptr;
    if (!m) return false;
    *previous = m->previous;
    return *previous ? LLGetNext(list, *previous) == signal : LLFirst(list) == signal;
}

bool RemoveFromList(LinkListHeader* list, SignalHandle signal, const SignalHandle* known) {
    SignalIndex* index = IndexOf(list, false);
    const bool inStep = index && index->InStep();
    SignalHandle previous = nullptr;
    const bool hinted = IndexedPrevious(list, index, signal, &previous);
    // A checked hint makes the unlinking find the signal at once.
    const bool callerHinted = !hinted && known &&
                              (*known ? LLGetNext(list, *known) == signal : LLFirst(list) == signal);
    auto next = static_cast<SignalHandle>(LLGetNext(list, signal));
    const bool removed = LLRemoveOrFree(list, signal, hinted ? previous : callerHinted ? *known : nullptr, false);
    if (!removed || !inStep || !hinted) return removed;
    index->Remove(signal);
    if (Member* m = next ? index->Find(next) : nullptr) m->previous = previous;
    index->AcceptVersion();
    return true;
}

}  // namespace

bool SignalListRemove(LinkListHeader* list, SignalHandle signal) {
    return RemoveFromList(list, signal, nullptr);
}

bool SignalListRemoveAfter(LinkListHeader* list, SignalHandle signal, SignalHandle previous) {
    return RemoveFromList(list, signal, &previous);
}

bool SignalListReplace(LinkListHeader* list, SignalHandle signal, SignalHandle replacement) {
    SignalIndex* index = IndexOf(list, false);
    const bool inStep = index && index->InStep();
    SignalHandle previous = nullptr;
    const bool hinted = IndexedPrevious(list, index, signal, &previous);
    if (!hinted) {
        // Found by a walk; the index is rebuilt when next asked.
        previous = nullptr;
        void* at = LLFirst(list);
        while (at && at != signal) {
            previous = static_cast<SignalHandle>(at);
            at = LLGetNext(list, at);
        }
        if (!at) return false;
    }
    auto next = static_cast<SignalHandle>(LLGetNext(list, signal));
    LLRemoveOrFree(list, signal, previous, false);
    LLInsert(list, previous, replacement);
    if (!inStep || !hinted) return true;
    index->Remove(signal);
    index->Add(replacement, previous);
    if (Member* m = next ? index->Find(next) : nullptr) m->previous = replacement;
    index->AcceptVersion();
    return true;
}

bool SignalsWithSerial(LinkListHeader* list, uint32_t serial, std::vector<SignalHandle>* out) {
    SignalIndex* index = IndexOf(list, true);
    if (!index) return false;
    index->Sync();
    index->WithSerial(serial, out);
    return true;
}

int32_t LowestUnusedNameNumber(LinkListHeader* list, StringBlock block, const char* prefix,
                               const std::vector<int32_t>& alsoUsed) {
    SignalIndex* index = IndexOf(list, true);
    if (!index) return -1;
    index->Sync();
    return index->LowestUnused(block, prefix ? prefix : "", alsoUsed);
}

void NoteSignalListRelinked(LinkListHeader* list) {
    SignalIndex* index = IndexOf(list, false);
    if (index) index->Relinked();
}

bool SignalIndexInStep(LinkListHeader* list) {
    SignalIndex* index = IndexOf(list, false);
    return index && index->InStep();
}

bool CheckSignalIndex(LinkListHeader* list) {
    SignalIndex* index = IndexOf(list, false);
    if (!index || !index->InStep()) return true;
    index->PlaceChangedPins();
    // Every member is in the list at the place its hint says, and nothing else is indexed.
    std::unordered_set<SignalHandle> inList;
    SignalHandle previous = nullptr;
    for (auto s = static_cast<SignalHandle>(LLFirst(list)); s;
         s = static_cast<SignalHandle>(LLGetNext(list, s))) {
        inList.insert(s);
        const Member* m = index->Find(s);
        if (!m || m->previous != previous) return false;
        std::vector<uint32_t> serials;
        for (int32_t i = 0; i < (*s)->pinCount; ++i)
            if (std::find(serials.begin(), serials.end(), SignalPins(s)[i].serial) == serials.end())
                serials.push_back(SignalPins(s)[i].serial);
        std::vector<uint32_t> held = m->serials;
        std::sort(serials.begin(), serials.end());
        std::sort(held.begin(), held.end());
        if (serials != held) return false;
        previous = s;
    }
    if (inList.size() != index->Members().size()) return false;
    for (const auto& [s, m] : index->Members()) {
        if (!inList.count(s) || Registry()[s] != index) return false;
    }
    return true;
}

// ---- The signal lists' free procedure ----

void FreeSignalRecord(LinkListHeader*, void* item, void*, uint32_t) {
    auto signal = static_cast<SignalHandle>(item);
    ForgetSignal(signal);
    DestroyWireList((*signal)->wires);
    if ((*signal)->attributes) MemFree((*signal)->attributes);
    (*signal)->wires = nullptr;
    (*signal)->attributes = nullptr;
}

// ---- Generated names ----

int32_t GetTrailingNumber(const char* string, int32_t from, int32_t* digitsStart) {
    const auto length = int32_t(std::strlen(string));
    if (length == 0 || from >= length || string[length - 1] < '0' || string[length - 1] > '9')
        return -1;
    int32_t start = length;
    while (start > std::max(from, 0) && string[start - 1] >= '0' && string[start - 1] <= '9')
        --start;
    int64_t value = 0;
    for (int32_t i = start; i < length; ++i) {
        value = value * 10 + (string[i] - '0');
        if (value > INT32_MAX) value = INT32_MAX;
    }
    if (digitsStart) *digitsStart = start;
    return int32_t(value);
}

int32_t IsPrefixedString(const char* name, const char* prefix, bool caseSensitive,
                         int32_t* zeros) {
    if (zeros) *zeros = 0;
    if (!name) return -1;
    const size_t prefixLength = prefix ? std::strlen(prefix) : 0;
    if (prefixLength) {
        if (std::strlen(name) < prefixLength) return -1;
        for (size_t i = 0; i < prefixLength; ++i) {
            char a = name[i], b = prefix[i];
            if (!caseSensitive) {
                if (a >= 'a' && a <= 'z') a = char(a - 32);
                if (b >= 'a' && b <= 'z') b = char(b - 32);
            }
            if (a != b) return -1;
        }
    }
    int32_t digitsStart = 0;
    const int32_t number = GetTrailingNumber(name, int32_t(prefixLength), &digitsStart);
    if (number < 0) return -1;
    if (zeros) {
        int32_t count = 0;
        for (const char* p = name + prefixLength; *p == '0'; ++p) ++count;
        if (name[prefixLength + size_t(count)] == 0 && count > 0) --count;
        *zeros = count;
    }
    return number;
}

}  // namespace plexa
