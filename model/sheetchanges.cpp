// The kinds of a sheet's items and the changes noted of them; see sheetchanges.h.
#include "model/sheetchanges.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "model/sheetrecord.h"

namespace plexa {

namespace {

// What every sheet's index reads of the changes noted since the program started: the place clock
// (moved by any change that names no net), the log of the nets reported changed, the count of
// questions asked, and the net scopes open now. The changes are noted by the model's modules
// without a sheet, so the record is one for all sheets.
struct IndexChanges {
    uint32_t placeClock = 1;
    // The nets reported changed by identity, in order; entry k of the program's run is
    // netLog[k - netLogBase]. Each index reads on from where it read last. The log is cut when it
    // grows long, and the clock moves then, so an index that had not read it all rebuilds.
    std::vector<const void*> netLog;
    uint64_t netLogBase = 0;
    // Questions asked of any index so far: a scope reports its net again after one was asked.
    uint64_t questions = 1;
    SheetNetScope* innermostScope = nullptr;  // the scopes open now, innermost first
};
IndexChanges gChanges;

constexpr size_t kNetLogLimit = size_t(1) << 14;
uint64_t NetLogEnd() { return gChanges.netLogBase + gChanges.netLog.size(); }

void LogNet(const void* net) {
    if (gChanges.netLog.size() >= kNetLogLimit) {
        gChanges.netLogBase += gChanges.netLog.size();
        gChanges.netLog.clear();
        ++gChanges.placeClock;
    }
    gChanges.netLog.push_back(net);
}

}  // namespace

LinkListHeader* SheetItemList(const SheetRecord* sheet, SheetItemKind kind) {
    switch (kind) {
        case SheetItemKind::kSymbol: return sheet->symbolList;
        case SheetItemKind::kText: return sheet->textList;
        case SheetItemKind::kTextFrame: return sheet->textFrameList;
        case SheetItemKind::kElement: return sheet->elementList;
        case SheetItemKind::kSignal: return sheet->signalList;
        case SheetItemKind::kBuss: return sheet->bussList;
    }
    return nullptr;
}

void NoteSheetItemPlaces() { ++gChanges.placeClock; }

void NoteSheetNetChanged(const void* net) {
    if (net) LogNet(net);
}

void NoteSheetWireChanged() {
    if (!gChanges.innermostScope) {
        NoteSheetItemPlaces();
        return;
    }
    for (SheetNetScope* s = gChanges.innermostScope; s; s = s->outer_) {
        if (s->noted_ == gChanges.questions) continue;
        LogNet(s->net_);
        s->noted_ = gChanges.questions;
    }
}

SheetNetScope::SheetNetScope(const void* net) : net_(net) {
    if (!net_) return;
    outer_ = gChanges.innermostScope;
    gChanges.innermostScope = this;
}

SheetNetScope::~SheetNetScope() {
    if (!net_) return;
    LogNet(net_);
    gChanges.innermostScope = outer_;
}

uint32_t SheetItemPlaceClock() { return gChanges.placeClock; }

Rect SheetReachArea(Point point, int32_t reach) {
    const auto clamp = [](int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); };
    return Rect{clamp(point.v - reach), clamp(point.h - reach), clamp(point.v + reach), clamp(point.h + reach)};
}

void NoteSheetIndexQuestion() { ++gChanges.questions; }

uint64_t SheetNetLogBase() { return gChanges.netLogBase; }

uint64_t SheetNetLogEnd() { return NetLogEnd(); }

const void* SheetNetLogEntry(uint64_t k) { return gChanges.netLog[size_t(k - gChanges.netLogBase)]; }

}  // namespace plexa
