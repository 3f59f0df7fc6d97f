// The difference analysis of two ECO design states and the ECO log.
#include "design/ecodiff.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "design/ecostate.h"
#include "design/wasis.h"

namespace plexa {

// Compares an old design state A with a new one B and reports the result as text in this record.
// DiffAnylise pairs symbol members, then components, then pins, and derives the net changes from
// the pin pairs; its results are flags and partner indexes inside both states. The Log functions
// and CollectRelabels only read those, so they must run after it. The comparison also changes A:
// relabelled components take B's designators and the pins of deleted components are dropped.
ECOLogRecord gECOLog;

void CreateECOLog() {
    // Kept outside the record, so that resetting the log does not restart the count and each
    // created log gets the next number.
    static uint32_t serial = 0;
    gECOLog = ECOLogRecord{};
    gECOLog.open = true;
    gECOLog.serial = ++serial;
}

void DestroyECOLog() { gECOLog = ECOLogRecord{}; }

void WriteECOLog(const char* a, const char* b) {
    gECOLog.text += a ? a : "";
    gECOLog.text += b ? b : "";
    gECOLog.text += '\n';
}

void LogDRCError(const char* a, const char* b, bool* errorFlag) {
    if (errorFlag) *errorFlag = true;
    WriteECOLog(a, b);
}

std::string AddStringPadding(const std::string& text) {
    // Pads to a column of 20 bytes: "R12" gets 17 spaces. A text of 20 bytes or more gets one
    // space, so the next column never touches it.
    return text.size() >= 20 ? text + " " : text + std::string(20 - text.size(), ' ');
}

std::string WriteDesignStateInfo(const DesignStateRecord* state) {
    char name[kStringSpecBufferSize];
    GetECOText(state, state->name, name);
    const char* kind = state->kind == kStateKindSchematic ? "Schematic" : state->kind == kStateKindPCB ? "PCB" : "Unknown";
    std::string rev = "Unknown";
    if (state->revisionTime) {
        // Seconds since 1904 in local time: shown as they are, without a zone.
        const time_t t = time_t(int64_t(state->revisionTime) - 2082844800LL);
        std::tm tm{};
        // The stored time is already local, so the UTC conversion is used to keep a zone from
        // being applied a second time. A stored 2082844800 shows as 1970-01-01 00:00:00.
        gmtime_r(&t, &tm);
        char text[64];
        std::strftime(text, sizeof text, "%Y-%m-%d  %H:%M:%S", &tm);
        rev = text;
    }
    return std::string("ECO SOURCE DESIGN:\n  Name:   ") + name + "\n  Kind:   " + kind + "\n  Rev:    " + rev + "\n";
}

namespace {

// Which properties besides the designator have to agree for two components to match. With override
// set, footprint and name are both compared whatever the other two say.
struct Synch {
    bool byName = false;
    bool byFootprint = false;
    bool override = false;
};

std::string Text(const DesignStateRecord* s, StringSpec spec) {
    char text[kStringSpecBufferSize];
    GetECOText(s, spec, text);
    return text;
}
std::string RefDes(const DesignStateRecord* s, int32_t index) {
    char text[kStringSpecBufferSize];
    GetECOCompRefDes(s, index, text);
    return text;
}
std::string CompName(const DesignStateRecord* s, int32_t index) {
    char text[kStringSpecBufferSize];
    GetECOCompName(s, index, text);
    return text;
}
std::string Footprint(const DesignStateRecord* s, const ECOComponent& c) {
    char text[kStringSpecBufferSize];
    GetECOText(s, c.footprint, text);
    // Both sides of a comparison go through the same normalising, so differences that it removes
    // do not count as a changed footprint.
    NormalizeFootprintString(text, '\t');
    return text;
}
int CaseCompare(const std::string& a, const std::string& b) {
    const int c = strcasecmp(a.c_str(), b.c_str());
    // Reduced to -1, 0 or 1. The sorts and the merge loops use this same order, which the loops
    // need to step through both lists together.
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Mode 1: designators ignoring case; mode 2: footprints and names as the synchronisation says.
int CompareECOComponents(const DesignStateRecord* A, const DesignStateRecord* B, const ECOComponent& a,
                         const ECOComponent& b, int mode, const Synch& s) {
    // The mode is a set of bits, so 3 compares everything. The designator comes first because the
    // merge in DiffAnylise walks lists sorted by it.
    if (mode & 1)
        if (int c = CaseCompare(RefDes(A, a.id), RefDes(B, b.id))) return c;
    // When neither property is synchronised and there is no override, this part compares nothing
    // and mode 2 calls any two components equal.
    if (mode & 2) {
        if (s.byFootprint || s.override)
            if (int c = CaseCompare(Footprint(A, a), Footprint(B, b))) return c;
        if (s.byName || s.override)
            if (int c = CaseCompare(CompName(A, a.id), CompName(B, b.id))) return c;
    }
    return 0;
}

// The indexes of n items in list order (newest first).
std::vector<int32_t> ListOrder(size_t n) {
    std::vector<int32_t> order(n);
    // For three items the order is 2, 1, 0.
    for (size_t i = 0; i < n; ++i) order[i] = int32_t(n - 1 - i);
    return order;
}

std::vector<int32_t> SortECOComps(const DesignStateRecord* s) {
    std::vector<int32_t> order = ListOrder(s->components.size());
    // The sort is stable, so components with equal designators stay newest first.
    std::stable_sort(order.begin(), order.end(), [s](int32_t x, int32_t y) {
        return CaseCompare(RefDes(s, s->components[size_t(x)].id), RefDes(s, s->components[size_t(y)].id)) < 0;
    });
    return order;
}

std::vector<int32_t> SortECOCompMembers(const DesignStateRecord* s) {
    std::vector<int32_t> order = ListOrder(s->members.size());
    std::stable_sort(order.begin(), order.end(), [s](int32_t x, int32_t y) {
        const ECOCompMember& a = s->members[size_t(x)];
        const ECOCompMember& b = s->members[size_t(y)];
        // The serial link walks both member lists by this key, instance before symbol; a change
        // here has to be made there as well.
        return a.instanceId != b.instanceId ? a.instanceId < b.instanceId : a.symbolId < b.symbolId;
    });
    return order;
}

void SetRelabelComp(DesignStateRecord* A, DesignStateRecord* B, int32_t ai, int32_t bi) {
    ECOComponent& a = A->components[size_t(ai)];
    ECOComponent& b = B->components[size_t(bi)];
    const std::string was = RefDes(A, a.id), is = RefDes(B, b.id);
    // The texts are compared exactly, so "r1" against "R1" is a relabel although the matching
    // ignores case. The index check guards the write into the designators.
    if (was != is && a.id < A->designators.size()) {
        a.originalDesignator = A->designators[a.id];
        // From here on, RefDes gives B's designator for A's component. The pin pairing depends on
        // that: the pins of a relabelled component sort and compare under the same name on both
        // sides. The old text stays reachable through originalDesignator.
        A->designators[a.id] = AppendStringBlock(A->strings, is.c_str(), uint32_t(is.size()), nullptr);
        a.diffFlags |= kECOCompRelabelled;
    }
    // B's component records the link even when the texts are equal; A's gets its flag only when
    // its designator has changed.
    b.relabelPartner = ai;
    b.diffFlags |= kECOCompRelabelled;
}

void Match(DesignStateRecord* A, DesignStateRecord* B, int32_t ai, int32_t bi, bool relabel) {
    ECOComponent& a = A->components[size_t(ai)];
    ECOComponent& b = B->components[size_t(bi)];
    // Deleted and added are provisional marks until the matching passes are over; a late match
    // takes them back on both sides.
    a.diffFlags = (a.diffFlags & ~kECOCompDeleted) | kECOCompLateMatch;
    b.diffFlags &= ~kECOCompAdded;
    b.partnerId = a.id;
    if (relabel) SetRelabelComp(A, B, ai, bi);
}

// Pins of a component text index: {pin name, net name}.
using PinList = std::vector<std::pair<std::string, std::string>>;
PinList CompPins(const DesignStateRecord* s, uint16_t id) {
    PinList pins;
    // Net members refer to a component by its text index, not by its position in the component
    // list. A pin on no net is kept with an empty net name.
    for (const ECONetMember& m : s->netMembers)
        if (m.compIndex == id) pins.emplace_back(Text(s, m.pin), m.net >= 0 ? Text(s, s->nets[size_t(m.net)].name) : "");
    return pins;
}

// How many pins of A's component (its pins pa) B's component b has on an equally named net;
// 32000 when neither has pins, -1 when one of them has none.
int32_t PinScore(const PinList& pa, const DesignStateRecord* B, uint16_t b) {
    const PinList pb = CompPins(B, b);
    // 32000 serves as a certain match: two components without pins have nothing else to tell them
    // apart.
    if (pa.empty() && pb.empty()) return 32000;
    if (pa.empty() || pb.empty()) return -1;
    int32_t score = 0;
    for (const auto& [pin, net] : pa)
        for (const auto& [pin2, net2] : pb)
            if (CaseCompare(pin, pin2) == 0 && CaseCompare(net, net2) == 0) {
                ++score;
                // Each pin of A counts once at most. Unconnected pins of the same name count too,
                // as their empty net names are equal.
                break;
            }
    return score;
}

void AddNetPartner(ECONet& net, int32_t other) {
    for (ECONetPartner& p : net.partners)
        if (p.net == other) {
            // One hit per pair of matched pins, so the count tells how many pins the two nets
            // share.
            ++p.hits;
            return;
        }
    net.partners.push_back({other, 1});
}

// The partner with the most hits; on a tie the one of the net's own name, else the first.
void ChooseBest(ECONet& net, const std::string& name, const DesignStateRecord* other) {
    int32_t best = -1;
    bool bestSameName = false;
    for (size_t i = 0; i < net.partners.size(); ++i) {
        const bool sameName = Text(other, other->nets[size_t(net.partners[i].net)].name) == name;
        const int32_t hits = net.partners[i].hits;
        // With hits 3, 5, 5 the second partner wins, unless the third alone carries the net's own
        // name. Strictly more hits win regardless of the name.
        if (best < 0 || hits > net.partners[size_t(best)].hits ||
            (hits == net.partners[size_t(best)].hits && sameName && !bestSameName)) {
            best = int32_t(i);
            bestSameName = sameName;
        }
    }
    // A position in the partner list, not a net index; users have to go through partners to reach
    // the net. It is -1 without partners.
    net.best = best;
}

std::vector<int32_t> SortNetMembers(const DesignStateRecord* s) {
    std::vector<int32_t> order(s->netMembers.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int32_t(i);
    std::stable_sort(order.begin(), order.end(), [s](int32_t x, int32_t y) {
        const ECONetMember& a = s->netMembers[size_t(x)];
        const ECONetMember& b = s->netMembers[size_t(y)];
        // Uses the designators as they stand now, so the sort must follow the relabelling. The
        // pairing loop compares by the same two keys.
        if (int c = CaseCompare(RefDes(s, a.compIndex), RefDes(s, b.compIndex))) return c < 0;
        return CaseCompare(Text(s, a.pin), Text(s, b.pin)) < 0;
    });
    return order;
}

// Marks that show a net of B as already taken by a net of its own name or by an earlier
// difference. The next net of A that arrives there then counts as merged or regrouped again.
constexpr uint32_t kNetHasDifference = kECONetSameName | kECONetRegrouped | kECONetRegroupedAgain |
                                       kECONetRenamed | kECONetMerged;

}  // namespace

void DiffAnylise(DesignStateRecord* A, DesignStateRecord* B, bool serialLink) {
    Synch s;
    // What has to agree is read from the new state alone; A's settings play no part.
    s.byName = (B->flags & kStateSynchByName) != 0;
    s.byFootprint = (B->flags & kStateSynchByFootprint) != 0;
    // True when exactly one of the two states is unsynchronised. Footprints are then not compared,
    // and the instance and symbol numbers are not used as a link.
    if ((A->flags ^ B->flags) & kStateUnsynchronised) {
        s.byFootprint = false;
        serialLink = false;
    }
    // Flags and partners of an earlier comparison are cleared, since the steps below add to them
    // and read them.
    for (DesignStateRecord* st : {A, B}) {
        for (ECOComponent& c : st->components) {
            c.diffFlags = 0;
            c.partnerId = kECONoPartner;
            c.relabelPartner = -1;
        }
        for (ECOCompMember& m : st->members) m.partner = -1;
        for (ECONet& n : st->nets) {
            n.flags = 0;
            n.partners.clear();
            n.best = -1;
        }
        for (ECONetMember& m : st->netMembers) m.partner = -1;
    }
    // Taken before any relabelling, so both orders follow the designators the states came with.
    const std::vector<int32_t> ca = SortECOComps(A), cb = SortECOComps(B);

    // Serial link.
    if (serialLink) {
        const std::vector<int32_t> ma = SortECOCompMembers(A), mb = SortECOCompMembers(B);
        size_t i = 0, j = 0;
        while (i < ma.size() && j < mb.size()) {
            ECOCompMember& x = A->members[size_t(ma[i])];
            ECOCompMember& y = B->members[size_t(mb[j])];
            if (x.instanceId != y.instanceId || x.symbolId != y.symbolId) {
                // The side with the smaller key moves on, as its member has no counterpart on the
                // other side.
                if (x.instanceId < y.instanceId || (x.instanceId == y.instanceId && x.symbolId < y.symbolId)) ++i;
                else ++j;
                continue;
            }
            // Mode 2 leaves out the designator, which lets a symbol whose component was renamed
            // still link. Members without a component stay unpaired.
            if (x.component >= 0 && y.component >= 0 &&
                CompareECOComponents(A, B, A->components[size_t(x.component)], B->components[size_t(y.component)], 2, s) == 0) {
                x.partner = mb[j];
                y.partner = ma[i];
            }
            ++i;
            ++j;
        }
    }

    // Component match by designator.
    {
        size_t i = 0, j = 0;
        while (i < ca.size() && j < cb.size()) {
            ECOComponent& a = A->components[size_t(ca[i])];
            ECOComponent& b = B->components[size_t(cb[j])];
            // Components that share a designator but differ in a synchronised property do not pair
            // here; the later passes take them up.
            const int c = CompareECOComponents(A, B, a, b, 3, s);
            if (c < 0) { ++i; continue; }
            if (c > 0) { ++j; continue; }
            b.partnerId = a.id;
            bool some = false, elsewhere = false, all = true;
            // Tells how far the serial link backs this pair: some says that a member is linked,
            // elsewhere that a link leads to another component, and all that no member lacks a
            // link.
            for (const ECOCompMember& m : A->members) {
                if (m.component != ca[i]) continue;
                if (m.partner < 0) { all = false; continue; }
                some = true;
                if (B->members[size_t(m.partner)].component != cb[j]) elsewhere = true;
            }
            // Repeated from B's side, so a symbol that exists only in B also clears all.
            for (const ECOCompMember& m : B->members) {
                if (m.component != cb[j]) continue;
                if (m.partner < 0) { all = false; continue; }
                some = true;
                if (A->members[size_t(m.partner)].component != ca[i]) elsewhere = true;
            }
            uint32_t flags = 0;
            // With no linked member the flags stay 0, although the designators agree. Without a
            // serial link this holds for each pair, and the passes below do the matching.
            if (some) flags = elsewhere ? kECOCompLinked : kECOCompLinked | kECOCompLinkedOnly;
            if (serialLink && some && all && !elsewhere) flags |= kECOCompAllLinked;
            a.diffFlags |= flags;
            b.diffFlags |= flags;
            ++i;
            ++j;
        }
    }
    // Members with partners.
    for (const ECOCompMember& m : A->members) {
        if (m.partner < 0 || m.component < 0) continue;
        ECOComponent& a = A->components[size_t(m.component)];
        a.diffFlags |= kECOCompHasPartnerMember;
        const int32_t other = B->members[size_t(m.partner)].component;
        // The partner sits in a component of B that was not linked by its designator, which makes
        // it a candidate for a relabel.
        if (other >= 0 && !(B->components[size_t(other)].diffFlags & kECOCompLinked))
            a.diffFlags |= kECOCompPartnerUnlinked;
    }
    // Relabel by members.
    for (int32_t ai : ca) {
        ECOComponent& a = A->components[size_t(ai)];
        if (a.diffFlags & kECOCompLinkedOnly) continue;
        if (!(a.diffFlags & (kECOCompLinked | kECOCompPartnerUnlinked))) {
            // Only provisional: the matching passes look at exactly the components marked here and
            // may clear the mark.
            a.diffFlags |= kECOCompDeleted;
            continue;
        }
        if ((a.diffFlags & kECOCompHasPartnerMember) && !(a.diffFlags & kECOCompLinked)) {
            int32_t best = -1, bestCount = 0;
            for (int32_t bi : cb) {
                // Already the new form of another component of A, so it cannot be chosen twice.
                if (B->components[size_t(bi)].diffFlags & kECOCompRelabelled) continue;
                int32_t count = 0;
                for (const ECOCompMember& m : A->members)
                    if (m.component == ai && m.partner >= 0 && B->members[size_t(m.partner)].component == bi) ++count;
                // The component of B that holds the most linked members wins. Being strict, the
                // test keeps the first in designator order on a tie.
                if (count > bestCount) {
                    bestCount = count;
                    best = bi;
                }
            }
            if (best >= 0) {
                B->components[size_t(best)].partnerId = a.id;
                SetRelabelComp(A, B, ai, best);
            } else {
                // The components that hold its linked members have all been taken by others.
                a.diffFlags |= kECOCompDeleted;
            }
        }
    }
    // B's side of the provisional marks: what no link or relabel has reached counts as added until
    // a pass matches it.
    for (ECOComponent& b : B->components)
        if (!(b.diffFlags & (kECOCompLinkedOnly | kECOCompLinked | kECOCompRelabelled | kECOCompExcluded)))
            b.diffFlags |= kECOCompAdded;

    // Re-matching passes: 1 everything, 2 as synchronised, 3 footprint and name scored by pins,
    // 4 designator alone (a component kept but changed: it is listed as modified).
    auto deleted = [&](int32_t ai) { return (A->components[size_t(ai)].diffFlags & kECOCompDeleted) != 0; };
    auto added = [&](int32_t bi) { return (B->components[size_t(bi)].diffFlags & kECOCompAdded) != 0; };
    const std::vector<int32_t> la = ListOrder(A->components.size()), lb = ListOrder(B->components.size());
    for (int pass = 1; pass <= 4; ++pass) {
        // With no property to compare, mode 2 would accept any pair, so this pass is left out.
        if (pass == 3 && !s.byName && !s.byFootprint) continue;
        Synch ps = s;
        ps.override = pass == 1;
        // Pass 3 ignores the designator, pass 4 uses nothing else, and passes 1 and 2 compare
        // designator and properties; the override alone makes pass 1 the stricter.
        const int mode = pass == 3 ? 2 : pass == 4 ? 1 : 3;
        for (int32_t ai : la) {
            if (!deleted(ai)) continue;
            int32_t best = -1, bestScore = 0;
            PinList pa;  // the pins of A's component, once a candidate is scored
            bool paKnown = false;
            for (int32_t bi : lb) {
                if (!added(bi)) continue;
                if (CompareECOComponents(A, B, A->components[size_t(ai)], B->components[size_t(bi)], mode, ps) != 0) continue;
                // Outside pass 3 the first match is taken, which is the newest of several.
                if (pass != 3) {
                    best = bi;
                    break;
                }
                // A candidate must share pins on nets to win: a score of 0 or less never does.
                if (!paKnown) {
                    pa = CompPins(A, A->components[size_t(ai)].id);
                    paKnown = true;
                }
                const int32_t score = PinScore(pa, B, B->components[size_t(bi)].id);
                if (score > bestScore) {
                    bestScore = score;
                    best = bi;
                }
                // Reached only when A's component has no pins; any candidate with pins scored -1,
                // so nothing later can do better.
                if (score == 32000) break;
            }
            // Only pass 3 can pair different designators, so only it needs the relabel.
            if (best >= 0) Match(A, B, ai, best, pass == 3);
        }
    }
    // Modified.
    for (ECOComponent& b : B->components) {
        if (b.partnerId == kECONoPartner) continue;
        // A relabel stored the position in A directly; other pairs are looked up by their text
        // index.
        const int32_t ai = b.relabelPartner >= 0 ? b.relabelPartner : RetrieveECOComp(A, b.partnerId);
        if (ai < 0) continue;
        const ECOComponent& a = A->components[size_t(ai)];
        // Compared for each matched pair whatever the synchronisation, so a difference that
        // matching ignored is still reported.
        if (CaseCompare(CompName(A, a.id), CompName(B, b.id)) != 0) b.diffFlags |= kECOCompNameDiffers;
        if (CaseCompare(Footprint(A, a), Footprint(B, b)) != 0) b.diffFlags |= kECOCompFootprintDiffers;
    }

    // Nets: drop the pins of deleted components, then pair members by designator and pin.
    {
        // Indexed by the text index that pins and components share. Without this step the pins of
        // a deleted component would be listed again as disconnected pins.
        std::vector<bool> gone(A->designators.size(), false);
        for (const ECOComponent& a : A->components)
            if ((a.diffFlags & kECOCompDeleted) && a.id < gone.size()) gone[a.id] = true;
        std::vector<ECONetMember> kept;
        for (const ECONetMember& m : A->netMembers)
            if (m.compIndex >= gone.size() || !gone[m.compIndex]) kept.push_back(m);
        A->netMembers.swap(kept);
    }
    // These orders hold positions in netMembers, so they are valid only after the pins have been
    // dropped and the list swapped.
    const std::vector<int32_t> na = SortNetMembers(A), nb = SortNetMembers(B);
    {
        size_t i = 0, j = 0;
        auto unmatched = [](DesignStateRecord* st, int32_t m) {
            ECONetMember& member = st->netMembers[size_t(m)];
            member.partner = -1;
            if (member.net >= 0) st->nets[size_t(member.net)].flags |= kECONetUnmatched;
        };
        // Runs until both lists are used up, so pins left over at the end of either also mark
        // their nets as unmatched.
        while (i < na.size() || j < nb.size()) {
            if (i == na.size()) { unmatched(B, nb[j++]); continue; }
            if (j == nb.size()) { unmatched(A, na[i++]); continue; }
            ECONetMember& x = A->netMembers[size_t(na[i])];
            ECONetMember& y = B->netMembers[size_t(nb[j])];
            int c = CaseCompare(RefDes(A, x.compIndex), RefDes(B, y.compIndex));
            if (!c) c = CaseCompare(Text(A, x.pin), Text(B, y.pin));
            if (c < 0) { unmatched(A, na[i++]); continue; }
            if (c > 0) { unmatched(B, nb[j++]); continue; }
            x.partner = nb[j];
            y.partner = na[i];
            // Pins pair even when one is on no net, but only pairs with a net on both sides count
            // toward the net partners.
            if (x.net >= 0 && y.net >= 0) {
                AddNetPartner(A->nets[size_t(x.net)], y.net);
                AddNetPartner(B->nets[size_t(y.net)], x.net);
            }
            ++i;
            ++j;
        }
    }
    // Both directions are done before the next loop, which reads the name flags of B's nets to see
    // whether a net is already taken.
    for (auto [st, other] : {std::pair{A, B}, std::pair{B, A}}) {
        for (ECONet& n : st->nets) {
            const std::string name = Text(st, n.name);
            for (const ECONetPartner& p : n.partners)
                n.flags |= Text(other, other->nets[size_t(p.net)].name) == name ? kECONetSameName : kECONetOtherName;
            if (n.partners.size() > 1) n.flags |= kECONetSplit;
            ChooseBest(n, name, other);
        }
    }
    // The order decides the outcome, as each step marks nets of B that later steps test. If nets 0
    // and 1 of A both go to one net of another name, net 1 comes first and is renamed, and net 0
    // is merged.
    for (size_t i = A->nets.size(); i-- > 0;) {
        ECONet& n = A->nets[i];
        // Deleted means that it has unmatched pins and no partner at all.
        if ((n.flags & (kECONetSameName | kECONetOtherName | kECONetUnmatched)) == kECONetUnmatched) {
            n.flags |= kECONetDeleted;
            continue;
        }
        if (n.partners.empty()) continue;
        // The best partner counts as the continuation of the net; the others are marked as having
        // received some of its pins.
        if (n.flags & kECONetSplit) {
            n.flags |= kECONetRegrouped;
            for (size_t p = 0; p < n.partners.size(); ++p) {
                if (int32_t(p) == n.best) continue;
                ECONet& other = B->nets[size_t(n.partners[p].net)];
                other.flags |= (other.flags & kNetHasDifference) ? kECONetRegroupedAgain : kECONetRegrouped;
            }
        }
        // No partner keeps the old name, so the net lives on under its best partner's name. If
        // that net is already marked, for instance because a net of its own name leads to it, this
        // is a merge, otherwise a rename.
        if ((n.flags & (kECONetSameName | kECONetOtherName)) == kECONetOtherName) {
            ECONet& best = B->nets[size_t(n.partners[size_t(n.best)].net)];
            const uint32_t flag = (best.flags & kNetHasDifference) ? kECONetMerged : kECONetRenamed;
            n.flags |= flag;
            best.flags |= flag;
        }
    }
}

// ---- The log ----

namespace {

void Category(const char* title, const std::vector<std::string>& lines, bool other) {
    // A category without lines writes nothing, not even its title, and equal states leave the log
    // without the header line.
    if (lines.empty()) return;
    if (!gECOLog.headerLogged) {
        WriteECOLog("The ECO file indicates the following differences:", "");
        WriteECOLog("", "");
        gECOLog.headerLogged = true;
    }
    WriteECOLog(title, "");
    for (const std::string& line : lines) WriteECOLog("    ", line.c_str());
    WriteECOLog("", "");
    // Separates real design changes from the two categories that pass false: annotation changes
    // and added pin connections.
    if (other) gECOLog.otherDifferences = true;
}

std::string GetOriginalRefDes(const DesignStateRecord* s, const ECOComponent& c) {
    // The log shows what the old design called the component, although the comparison may have
    // replaced its designator. An index of 0 means that it was not replaced.
    return c.originalDesignator ? Text(s, c.originalDesignator) : RefDes(s, c.id);
}

std::string NetName(const DesignStateRecord* s, int32_t net) {
    return net >= 0 ? Text(s, s->nets[size_t(net)].name) : "";
}

std::string BestPartnerName(const DesignStateRecord* b, const ECONet& n) {
    // Two steps, because best is a position among the partners and the partner holds the net
    // index.
    return n.best >= 0 ? NetName(b, n.partners[size_t(n.best)].net) : "";
}

}  // namespace

void LogDeletedComponents(const DesignStateRecord* a) {
    std::vector<std::string> lines;
    // Counts down to list the newest first; the test before the decrement also ends the loop at
    // once for an empty list.
    for (size_t i = a->components.size(); i-- > 0;) {
        const ECOComponent& c = a->components[i];
        if (c.diffFlags & kECOCompDeleted) lines.push_back(AddStringPadding(GetOriginalRefDes(a, c)) + CompName(a, c.id));
    }
    Category("Deleted Components:", lines, true);
}

void LogRelabeledComponents(const DesignStateRecord* a) {
    std::vector<std::string> lines;
    for (size_t i = a->components.size(); i-- > 0;) {
        const ECOComponent& c = a->components[i];
        if (!(c.diffFlags & kECOCompRelabelled)) continue;
        const std::string was = GetOriginalRefDes(a, c), is = RefDes(a, c.id);
        // Compares old and current text, so a flagged component whose designator reads the same is
        // not listed.
        if (was != is) lines.push_back(AddStringPadding(was) + "-->  " + is);
    }
    if (!lines.empty()) gECOLog.hasLabelChanges = true;
    Category("Annotation Changes:", lines, false);
}

void LogUpdatedComponents(const DesignStateRecord* a, const DesignStateRecord* b) {
    std::vector<std::string> lines;
    for (size_t i = b->components.size(); i-- > 0;) {
        const ECOComponent& c = b->components[i];
        if (!(c.diffFlags & (kECOCompNameDiffers | kECOCompFootprintDiffers))) continue;
        // The designator is taken from A, where a relabelled component already carries the new
        // one; the name is B's, the one to change to.
        lines.push_back(AddStringPadding(RefDes(a, c.partnerId)) + CompName(b, c.id));
    }
    Category("Modified Components:", lines, true);
}

void LogAddedComponents(const DesignStateRecord* b) {
    std::vector<std::string> lines;
    for (size_t i = b->components.size(); i-- > 0;) {
        const ECOComponent& c = b->components[i];
        if (c.diffFlags & kECOCompAdded) lines.push_back(AddStringPadding(RefDes(b, c.id)) + CompName(b, c.id));
    }
    Category("Added Components:", lines, true);
}

void LogDeletedNets(const DesignStateRecord* a) {
    std::vector<std::string> lines;
    for (size_t i = a->nets.size(); i-- > 0;)
        if (a->nets[i].flags & kECONetDeleted) lines.push_back(Text(a, a->nets[i].name));
    Category("Deleted Signals:", lines, true);
}

void LogDetachedPins(const DesignStateRecord* a) {
    std::vector<std::string> lines;
    for (const ECONetMember& m : a->netMembers) {
        if (m.partner >= 0 || m.net < 0) continue;
        // Only nets that live on in B count here. The pins of a net gone as a whole are covered by
        // its line among the deleted signals.
        if (a->nets[size_t(m.net)].flags & (kECONetSameName | kECONetOtherName))
            lines.push_back(RefDes(a, m.compIndex) + "  pin  " + Text(a, m.pin));
    }
    Category("Disconnected Pins:", lines, true);
}

void LogRegroupedPins(const DesignStateRecord* a, const DesignStateRecord* b) {
    std::vector<std::string> lines;
    for (const ECONetMember& m : a->netMembers) {
        if (m.partner < 0 || m.net < 0) continue;
        const ECONet& n = a->nets[size_t(m.net)];
        if (!(n.flags & kECONetRegrouped) || n.best < 0) continue;
        const int32_t to = b->netMembers[size_t(m.partner)].net;
        // Pins on the best partner stayed with their net. If four pins of a net went to X and one
        // to Y, only the one on Y is listed here.
        if (to == n.partners[size_t(n.best)].net) continue;
        if (NetName(b, to) == Text(a, n.name)) continue;  // still on a signal of its name: no move
        lines.push_back(RefDes(a, m.compIndex) + "  pin  " + Text(a, m.pin) + "  from  " + Text(a, n.name) + "  to  " +
                        NetName(b, to));
    }
    Category("Pins connected to Different Signals:", lines, true);
}

void LogRenamedNets(const DesignStateRecord* a, const DesignStateRecord* b) {
    std::vector<std::string> lines;
    for (size_t i = a->nets.size(); i-- > 0;)
        if (a->nets[i].flags & kECONetRenamed)
            lines.push_back(AddStringPadding(Text(a, a->nets[i].name)) + "-->  " + BestPartnerName(b, a->nets[i]));
    Category("Renamed Signals:", lines, true);
}

void LogCombinedNets(const DesignStateRecord* a, const DesignStateRecord* b) {
    std::vector<std::string> lines;
    for (size_t i = a->nets.size(); i-- > 0;)
        if (a->nets[i].flags & kECONetMerged)
            lines.push_back(Text(a, a->nets[i].name) + "  into  " + BestPartnerName(b, a->nets[i]));
    Category("Merged Signals:", lines, true);
}

void LogAttachedPins(const DesignStateRecord* b) {
    std::vector<std::string> lines;
    // Takes in each pin of B without a counterpart in A, so the pins of added components appear
    // here as well.
    for (const ECONetMember& m : b->netMembers)
        if (m.partner < 0)
            lines.push_back(AddStringPadding(NetName(b, m.net)) + RefDes(b, m.compIndex) + "  pin  " + Text(b, m.pin));
    Category("Added Pin Connections:", lines, false);
}

void LogAllDifferences(const DesignStateRecord* a, const DesignStateRecord* b) {
    // Resets only the marks, not the text: a second run appends its lines to the same log under a
    // new header.
    gECOLog.headerLogged = gECOLog.otherDifferences = gECOLog.hasLabelChanges = false;
    LogDeletedComponents(a);
    LogRelabeledComponents(a);
    LogUpdatedComponents(a, b);
    LogAddedComponents(b);
    LogDeletedNets(a);
    LogDetachedPins(a);
    LogRegroupedPins(a, b);
    LogRenamedNets(a, b);
    LogCombinedNets(a, b);
    LogAttachedPins(b);
}

void CollectRelabels(const DesignStateRecord* a, WasIsList* list) {
    // In the order of the comparison: by the (old) designators, ignoring case.
    std::vector<int32_t> order = ListOrder(a->components.size());
    // Sorts by the designators from before the relabelling, since RefDes would already give the
    // new ones. Equal ones stay newest first.
    std::stable_sort(order.begin(), order.end(), [a](int32_t x, int32_t y) {
        return CaseCompare(GetOriginalRefDes(a, a->components[size_t(x)]), GetOriginalRefDes(a, a->components[size_t(y)])) < 0;
    });
    for (const int32_t i : order) {
        const ECOComponent& c = a->components[size_t(i)];
        if (!(c.diffFlags & kECOCompRelabelled)) continue;
        const std::string was = GetOriginalRefDes(a, c), is = RefDes(a, c.id);
        // Adds to the entries the list already has; pairs with identical text are left out, as
        // they would rename nothing.
        if (was != is) list->entries.emplace_back(was, is);
    }
}

}  // namespace plexa
