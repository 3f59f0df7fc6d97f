// Pasting the sheet clipboard and duplicating the selection.
#include "sheeteditor/sheetpaste.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/da.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/pointerindex.h"
#include "foundation/stringblock.h"
#include "foundation/strings.h"
#include "files/project.h"
#include "files/projectlife.h"
#include "model/annotation.h"
#include "model/busses.h"
#include "model/components.h"
#include "model/elements.h"
#include "model/modelhooks.h"
#include "model/sheet.h"
#include "model/sheetstrings.h"
#include "model/signalindex.h"
#include "model/signals.h"
#include "model/symbols.h"
#include "model/symboltexts.h"
#include "model/textframes.h"
#include "model/texts.h"
#include "model/wires.h"
#include "sheeteditor/pending.h"
#include "sheeteditor/sheetselect.h"
#include "sheeteditor/wiretracking.h"
#include "sheeteditor/sheetclip.h"
#include "sheeteditor/sheetclipcopy.h"
#include "sheeteditor/sheetcliptargets.h"
#include "sheeteditor/sheetundo.h"
#include "toolkit/vx_alerts.h"
#include "sheeteditor/sheetview.h"

namespace plexa {

namespace {

constexpr int32_t kSheetReasonSubSheets = 16;
constexpr int32_t kSheetReasonContentChanged = 0x41;  // content and search, the undo kept
constexpr uint16_t kScopeMergeFlags = kSignalFlagPort | kSignalFlagBreakOut;

// The serial numbers the clip's symbols take in the sheet. A Cut from this very sheet that has not
// been pasted yet keeps them; otherwise numbers free in the sheet (at or above its next serial)
// are kept and the others take new ones.
PastedSerials CalcNewSymbolNumbers(SheetRecord* sheet, const ClipboardRecord* clip) {
    SheetRecord* content = clip->content;
    PastedSerials serials(content->symbolList->count);
    const bool ownCut = clip->clipId == sheet->lastCopiedClipId && (clip->flags & (kClipFromCut | kClipPasted)) == kClipFromCut;
    uint32_t highest = 0;
    for (auto* s = ListNext<SymbolRecord>(content->symbolList, nullptr); s; s = ListNext(content->symbolList, s)) {
        if (ownCut || s->serial >= sheet->stored.nextSerial) {
            serials[s->serial] = s->serial;
            highest = std::max(highest, s->serial);
        }
    }
    if (!ownCut && highest >= sheet->stored.nextSerial) sheet->stored.nextSerial = highest + 1;
    for (auto* s = ListNext<SymbolRecord>(content->symbolList, nullptr); s; s = ListNext(content->symbolList, s))
        if (!serials.Find(s->serial)) serials[s->serial] = sheet->stored.nextSerial++;
    return serials;
}

bool SymbolNeedsDesignator(const SymbolRecord* s) { return s->component || (s->flags & kSymbolFlagSheet); }

// A short list kept in place while it holds one item, as nearly every list of the sheet's nets of
// one name does: thousands of them then allocate nothing.
template <typename T>
class MostlyOne {
public:
    bool empty() const { return size_ == 0; }
    T* begin() { return size_ <= 1 ? &one_ : many_.data(); }
    T* end() { return begin() + size_; }
    const T* begin() const { return size_ <= 1 ? &one_ : many_.data(); }
    const T* end() const { return begin() + size_; }
    void push_back(T item) {
        if (size_ == 0) {
            one_ = item;
        } else {
            if (size_ == 1) many_.assign(1, one_);
            many_.push_back(item);
        }
        ++size_;
    }
    // `at` is one of the list's items.
    void erase(T* at) {
        if (size_ <= 1) {
            size_ = 0;
            return;
        }
        many_.erase(many_.begin() + (at - many_.data()));
        if (--size_ == 1) {
            one_ = many_[0];
            many_.clear();
        }
    }

private:
    T one_{};
    std::vector<T> many_;  // every item while there are two or more
    size_t size_ = 0;
};
using NetsOfName = MostlyOne<SignalHandle>;

struct PasteRun {
    PasteRun(SheetRecord* into, ClipboardRecord* from, Point at)
        : sheet(into), clip(from), p(at),
          signalOwners(from->content->signalList ? from->content->signalList->count : 0),
          clipSymbols(from->content->symbolList) {
        copies.Reset(from->content->symbolList ? from->content->symbolList->count : 0);
        VXSetEmptyRect(&area);
    }
    SheetRecord* sheet;
    ClipboardRecord* clip;
    Point p;
    PastedSerials serials;
    std::vector<SymbolRecord*> symbols;  // pasted, with their serial in the clip
    std::vector<uint32_t> clipSerials;
    // The sheet net each clip net went to, by the clip net's owner word, in the clip's order.
    FlatTable<int64_t, SignalHandle, NumberHash> signalOwners;
    std::map<int64_t, BussHandle> bussOwners;
    PointerSet fresh;  // named signals this paste made (only a named one is matched by name)
    SymbolIndex clipSymbols{nullptr};
    SymbolIndex pasted{nullptr};  // by their new serial numbers
    // The pasted symbol of the clip symbol a clip serial number finds (the first with it), by that
    // number: a wire end's number finds its pasted symbol in one look-up, and numbers asked for in
    // turn read neighbouring slots.
    SerialTable<SymbolRecord> copies;
    std::map<int32_t, int32_t> rows;  // the clip's break-out rows in the sheet's table
    // The sheet's named nets by name, its letters folded as the match of names folds them, each
    // name's nets in list order: made for the first named clip net and kept in step as the paste
    // adds and combines nets, so that each clip net is matched without reading every net's name.
    std::optional<FlatTable<std::string, NetsOfName>> named;
    // The fresh names of the clip nets that took one, by the clip net's owner word: their pasted
    // labels show it. The clip itself keeps what was copied.
    FlatTable<int64_t, std::string, NumberHash> freshNames;
    std::vector<TextRecord*> designatorTexts;  // pasted, in the sheet's order
    Rect area{};
    bool undoable = true;
};

std::string FoldedName(const char* name) {
    std::string key(name, strnlen(name, kSignalNameSize - 1));
    StrToUpper(key.data());
    return key;
}

// The sheet's nets named as `name` (letters in either case), in list order.
NetsOfName& NetsNamed(PasteRun& run, const char* name) {
    if (!run.named) {
        SheetRecord* sheet = run.sheet;
        // The paste may add as many names again.
        run.named.emplace(size_t(sheet->signalList->count) * 2);
        for (auto s = ListNext<void>(sheet->signalList, nullptr); s; s = ListNext(sheet->signalList, s)) {
            auto signal = static_cast<SignalHandle>(s);
            char other[kSignalNameSize];
            GetSignalName(signal, sheet->stringBlock, other, sizeof other);
            if (other[0]) (*run.named)[FoldedName(other)].push_back(signal);
        }
    }
    return (*run.named)[FoldedName(name)];
}

// The designators of the pasted symbols. A symbol that has one at this occurrence already (a Cut's
// hierarchy gave it) keeps it, and one whose clip copy has none gets none. In a project, a symbol
// that is not annotated automatically takes the clip's designator only where that stays the
// sheet's own (a Cut pasted back into its sheet, or annotation kept in the sheets); elsewhere it
// would repeat the original's, and the symbol gets none. Otherwise the designator is kept while
// the sheet has no other symbol with it, and else a free one of its prefix is made; the sections
// of one pasted component keep sharing theirs.
void PasteAnnotation(PasteRun& run) {
    SheetRecord* sheet = run.sheet;
    const bool ownCut = run.clip->clipId == sheet->lastCopiedClipId &&
                        (run.clip->flags & (kClipFromCut | kClipPasted)) == kClipFromCut;
    const bool keptInSheets = sheet->project && (sheet->project->settings.annotationFlags & kAnnotationKeptInSheets);
    std::map<std::string, std::string> renamed;  // of multi-section components
    int32_t instanceId = 0;
    bool noSlots = false;
    (void)GetSheetContextAnnotationInfo(sheet, &instanceId, &noSlots);  // the map is read below
    // The sheet's designators, indexed when a pasted designator is first looked up (symbols
    // pasted without one need none), then kept in step with every designator given below.
    std::optional<SheetRefDesIndex> index;
    auto taken = [&]() -> SheetRefDesIndex& {
        if (!index) index.emplace(sheet);
        return *index;
    };
    for (size_t i = 0; i < run.symbols.size(); ++i) {
        SymbolRecord* s = run.symbols[i];
        if (!SymbolNeedsDesignator(s)) continue;
        if (instanceId != 0) {
            // A designator the symbol has at this occurrence already (given by the Cut's hierarchy) stays.
            char have[kAnnotationTextSize] = {};
            (void)GetSymbolAnnotation(sheet, s->serial, have);  // "" without one
            if (have[0]) continue;
        }
        char designator[kAnnotationTextSize] = {};
        const int32_t slot = GetSymbolAnnotation(run.clip->content, run.clipSerials[i], designator);
        if (!designator[0]) continue;
        if (sheet->project && !CanAutoAnnotateSymbol(sheet, s)) {
            if (ownCut || keptInSheets) (void)SetSymbolAnnotation(sheet, s->serial, designator, slot);  // none without an entry
            else (void)SetSymbolAnnotation(sheet, s->serial, nullptr, -1);
            taken().Refresh(s);
            continue;
        }
        const bool sections = s->component && s->component->sectionCount >= 2;
        auto found = sections ? renamed.find(designator) : renamed.end();
        char fresh[kSymbolTextSize] = {};
        if (found != renamed.end()) {
            StrNCpy(fresh, sizeof fresh, found->second.c_str(), sizeof fresh - 1);
        } else {
            StrNCpy(fresh, sizeof fresh, designator, sizeof fresh - 1);
            if (taken().OtherHasAnnotation(s, designator)) {
                RefDesToPrefix(fresh);
                taken().Unique(s, fresh);
            }
        }
        if (sections) renamed.emplace(designator, fresh);
        // A symbol given its designator holds it as given; one the map could not take is read.
        if (SetSymbolAnnotation(sheet, s->serial, fresh, slot)) taken().Refresh(s, fresh);
        else taken().Refresh(s);
    }
    // Designators of other symbols that are taken already.
    for (SymbolRecord* s : run.symbols) {
        if (s->component || (s->flags & (kSymbolFlagPort | kSymbolFlagSheet))) continue;
        char designator[kSymbolTextSize] = {};
        GetSymbolRefName(s, sheet->stringBlock, designator);
        if (!designator[0] || !taken().Exists(s, designator)) continue;
        RefDesToPrefix(designator);
        taken().Unique(s, designator);
        SetSymbolRefName(s, sheet->stringBlock, designator);
        taken().Refresh(s);
    }
}

// The designator texts of the pasted symbols (pasted with them: the symbols' numbers are new to
// the sheet) show their designators.
void FixDesignatorTexts(PasteRun& run) {
    SheetRecord* sheet = run.sheet;
    for (TextRecord* t : run.designatorTexts) {
        SymbolRecord* s = run.pasted.Find(uint32_t(t->owner));
        if (!s) continue;
        char designator[kSymbolTextSize] = {};
        GetSymbolsDisplayDesignator(sheet, s, designator);
        (void)ChangeSheetText(sheet, t, designator, &run.area);  // 0 when it showed it already
    }
}

uint16_t PastedWireEnd(PasteRun& run, SheetRecord* content, void* clipOwner, WireHandle wire, int32_t end,
                       SignalPinAdder* signal, BussHandle buss) {
    const uint16_t word = end ? (*wire)->end1 : (*wire)->end0;
    if (IsWireEndBreakOut(word)) {
        auto found = run.rows.find(word & kWireEndIndexMask);
        return found == run.rows.end() ? kWireEndFree : uint16_t(kWireEndBreakOut | found->second);
    }
    if (!IsWireEndTerminal(word)) return word;
    uint32_t serial = 0;
    uint16_t node = 0;
    if (!GetWireTerminalEntry(wire, clipOwner, end, &serial, &node)) return kWireEndFree;
    SymbolRecord* symbol = run.copies.Find(serial);
    if (!symbol) return kWireEndFree;
    int32_t index = -1;
    if (signal) {
        index = signal->Add(symbol, node);
    } else {
        StringSpec name = 0;
        auto clipBuss = static_cast<BussHandle>(clipOwner);
        for (int32_t i = 0; i < (*clipBuss)->terminalCount; ++i) {
            const BussTerminal& t = BussTerminals(clipBuss)[i];
            if (t.serial == serial && t.node == node && t.name) {
                char text[kStringSpecBufferSize];
                ExtractStringSpec(t.name, content->stringBlock, text, sizeof text);
                name = AppendStringBlock(run.sheet->stringBlock, text, uint32_t(std::strlen(text)), nullptr);
            }
        }
        index = AddPinToBuss(buss, symbol, node, name);
    }
    return index < 0 ? kWireEndFree : uint16_t(index);
}

// The clip net's wires, moved and selected, into the sheet net's list (pins re-attached).
void PasteWires(PasteRun& run, void* clipOwner, WireList from, SignalHandle signal, BussHandle buss, WireList to) {
    std::optional<SignalPinAdder> pins;
    if (signal) pins.emplace(signal);
    SignalPinAdder* adder = pins ? &*pins : nullptr;
    for (WireHandle w = FirstWire(from); w; w = NextWire(from, w)) {
        WireHandle wire = DuplicateWire(w);
        if (!wire) continue;
        // Adding a pin may move the wire's block: the ends are worked out before the block is read.
        const uint16_t end0 = PastedWireEnd(run, run.clip->content, clipOwner, w, 0, adder, buss);
        const uint16_t end1 = PastedWireEnd(run, run.clip->content, clipOwner, w, 1, adder, buss);
        (*wire)->end0 = end0;
        (*wire)->end1 = end1;
        OffsetWire(wire, run.p.h, run.p.v);
        (*wire)->flags |= kWireFlagSelected;
        LLAppend(to, wire);
    }
    if (adder) (void)adder->Flush();
}

// The clip's break-out rows join the sheet's table, moved; they point at the clip's busses until
// those are pasted.
void PasteBreakOuts(PasteRun& run) {
    SheetRecord* sheet = run.sheet;
    BreakOutTable table = run.clip->content->breakOutTable;
    if (!DACount(table) || !sheet->breakOutTable) return;
    CollectUndoAltBOTable(sheet);
    int32_t id = -1;
    char* address = nullptr;
    while (DANextAddress(table, &id, &address)) {
        const auto* row = reinterpret_cast<const BreakOutRow*>(address);
        const Point first{int16_t(row->first.v + run.p.v), int16_t(row->first.h + run.p.h)};
        const Point second{int16_t(row->second.v + run.p.v), int16_t(row->second.h + run.p.h)};
        const int32_t added = AddBussBreakout(sheet->breakOutTable, row->buss, first, second);
        if (added >= 0) run.rows[id] = added;
    }
}

void PasteSignals(PasteRun& run) {
    SheetRecord* sheet = run.sheet;
    SheetRecord* content = run.clip->content;
    PasteBreakOuts(run);
    for (auto n = ListNext<void>(content->signalList, nullptr); n; n = ListNext(content->signalList, n)) {
        auto clipSignal = static_cast<SignalHandle>(n);
        char name[kSignalNameSize] = {};
        ExtractStringSpec((*clipSignal)->name, content->stringBlock, name, sizeof name);
        const uint16_t scope = (*clipSignal)->flags & kScopeMergeFlags;
        SignalHandle target = nullptr;
        bool taken = false;
        if (name[0]) {
            NetsOfName& same = NetsNamed(run, name);
            taken = !same.empty();
            std::vector<SignalHandle> combined;
            for (SignalHandle signal : same) {
                if (!((*signal)->flags & scope)) continue;
                if (!target) {
                    target = signal;
                    // A signal this paste made is taken out whole by undo: no copy of it.
                    if (!run.fresh.Contains(target)) CollectUndoSwapSheetItem(sheet, kUndoItemSignal, target);
                } else {
                    combined.push_back(signal);
                }
            }
            for (SignalHandle signal : combined) {
                // A second merge target: its record goes for good.
                run.undoable = false;
                CombineSignals(sheet, signal, target);
                same.erase(std::find(same.begin(), same.end(), signal));
            }
        }
        bool fresh = false;
        if (!target) {
            target = CreateSignal(nullptr);
            if (!target) continue;
            SignalListAppend(sheet->signalList, target);
            fresh = true;
            if (taken && !scope) {
                // The copy of a plain net whose name the sheet has takes a fresh name, one nobody
                // chose: its labels take it too but are not shown (the person shows them when
                // wanted), so that copying a part with the wires on its pins adds no label.
                GetUniqueSignalName(sheet, nullptr, name, sizeof name);
                run.freshNames[SignalOwnerWord(clipSignal)] = name;
            }
            if (name[0]) {
                run.fresh.Insert(target);
                SetSignalName(target, sheet->stringBlock, name);
                if (run.named && (*target)->name) NetsNamed(run, name).push_back(target);
            }
        }
        run.signalOwners[SignalOwnerWord(clipSignal)] = target;
        PasteWires(run, clipSignal, (*clipSignal)->wires, target, nullptr, (*target)->wires);
        CalcSignalScopeFlags(target);
        CacheSignalJunctionDots(target);
        CalcSignalBounds(target);
        if (fresh) CollectUndoSheetItemExistance(sheet, kUndoItemSignal, target, 1);
        AddToUpdateRect(&run.area, (*target)->bounds);
    }
}

// The sheet net the clip net of the owner word went to; none when it went nowhere.
SignalHandle PastedSignalOf(const PasteRun& run, int64_t owner) {
    const SignalHandle* found = run.signalOwners.Find(owner);
    return found ? *found : nullptr;
}

void PasteBussLines(PasteRun& run) {
    SheetRecord* sheet = run.sheet;
    SheetRecord* content = run.clip->content;
    for (auto n = ListNext<void>(content->bussList, nullptr); n; n = ListNext(content->bussList, n)) {
        auto clipBuss = static_cast<BussHandle>(n);
        BussHandle buss = CreateBuss(nullptr);
        if (!buss) continue;
        LLAppend(sheet->bussList, buss);
        char name[kStringSpecBufferSize];
        ExtractStringSpec((*clipBuss)->name, content->stringBlock, name, sizeof name);
        if (name[0]) SetBussName(buss, sheet->stringBlock, name);
        run.bussOwners[BussOwnerWord(clipBuss)] = buss;
        PasteWires(run, clipBuss, (*clipBuss)->wires, nullptr, buss, (*buss)->wires);
        int32_t id = -1;
        char* address = nullptr;
        while (DANextAddress(sheet->breakOutTable, &id, &address)) {
            auto* row = reinterpret_cast<BreakOutRow*>(address);
            if (row->buss == clipBuss) row->buss = buss;
        }
        CalcBussBounds(buss);
        CollectUndoSheetItemExistance(sheet, kUndoItemBuss, buss, 1);
        AddToUpdateRect(&run.area, (*buss)->bounds);
    }
}

}  // namespace

int32_t PasteStep(int32_t grid) {
    const int32_t g = std::max(grid, 1);
    int32_t step = g;
    while (step < 36) step += g;
    return step;
}

namespace {

// The paste into the outer commit's action when given (which it settles), else into an action of
// its own (or the one the sheet collects).
void Paste(SheetRecord* sheet, SheetUndoCommit* outer) {
    ClipboardRecord* clip = CurrClip;
    if (!sheet || !clip || !clip->content || !(clip->flags & kClipHasObjects) || !clip->hasContent) return;
    SheetRecord* content = clip->content;
    // The clip's strings must fit the sheet's block, or nothing is pasted.
    if (!StringBlockCanTake(sheet->stringBlock, content->stringBlock)) {
        VXErrorReport(status::kStringBlockFull);
        return;
    }
    CloseTrackingOverlay();
    const int32_t step = PasteStep(sheet->view.gridSpacing);
    const bool freshCut = (clip->flags & (kClipFromCut | kClipPasted)) == kClipFromCut;
    if (!clip->pasteAtClick && !freshCut) {
        clip->pastePoint.h = int16_t(clip->pastePoint.h + step);
        clip->pastePoint.v = int16_t(clip->pastePoint.v + step);
    }
    clip->pasteAtClick = 0;
    Point p = clip->pastePoint;
    Rect placed = clip->bounds;
    VXOffsetRect(&placed, p.h, p.v);
    Rect meet;
    if (!VXSectRect(&placed, &sheet->sheetBounds, &meet)) {
        const int32_t width = clip->bounds.right - clip->bounds.left, height = clip->bounds.bottom - clip->bounds.top;
        const Rect& page = sheet->sheetBounds;
        p.h = int16_t((page.left + page.right - width) / 2 - clip->bounds.left);
        p.v = int16_t((page.top + page.bottom - height) / 2 - clip->bounds.top);
        clip->pastePoint = p;
    }
    p.h = int16_t(SnapToGrid(p.h, sheet->view.gridSpacing));
    p.v = int16_t(SnapToGrid(p.v, sheet->view.gridSpacing));
    SheetEditorModifiedStatus(sheet, kSheetReasonContentChanged);
    ClearSheetUndoAction(sheet);
    std::optional<SheetUndoCommit> own;
    SheetUndoCommit& commit = outer ? *outer : own.emplace(sheet, kUndoActionPaste, SheetUndoOpen::kJoin);
    // The pasted items alone are selected; undo selects again what was.
    CollectUndoAndClearSheetSelection(sheet);
    // Filled as the paste goes on; undo replays it last, when the symbols are out.
    AddedSymbolsUndo* extras = CollectUndoAddedSymbols(sheet);

    PasteRun run(sheet, clip, p);
    // An operation for each item that comes, a copy kept of each sheet net that a net joins, and
    // the few that close the paste: sized once, the record is never copied to grow.
    size_t items = 8;
    for (const LinkListHeader* list : {content->symbolList, content->elementList, content->textFrameList,
                                       content->textList, content->signalList, content->bussList,
                                       content->signalList, content->bussList})
        items += list ? list->count : 0;
    ReserveSheetUndoOps(sheet, items);
    SheetItemCopier copier{content, sheet, true, {}, {}, {}};
    // Symbols, appended in clip order.
    if (clip->sourceKind == kClipSourceSheet) run.serials = CalcNewSymbolNumbers(sheet, clip);
    bool subSheet = false;
    for (auto* s = ListNext<SymbolRecord>(content->symbolList, nullptr); s; s = ListNext(content->symbolList, s)) {
        SymbolRecord* copy = copier.Symbol(s);
        if (!copy) continue;
        copy->serial = run.serials[s->serial];
        copy->flags |= kSymbolFlagSelected;
        copy->position.h = int16_t(copy->position.h + p.h);
        copy->position.v = int16_t(copy->position.v + p.v);
        LLAppend(sheet->symbolList, copy);
        if (!subSheet && (copy->flags & (kSymbolFlagSheet | kSymbolFlagSubSheet))) {
            subSheet = true;
            SheetEditorModifiedStatus(sheet, kSheetReasonSubSheets);
        }
        Rect r;
        GetSymbolInstanceBounds(sheet, copy, 1, &r);
        AddToUpdateRect(&run.area, r);
        run.symbols.push_back(copy);
        run.clipSerials.push_back(s->serial);
        run.pasted.Add(copy);
        if (run.clipSymbols.Find(s->serial) == s) run.copies.Add(s->serial, copy);
        CollectUndoSheetItemExistance(sheet, kUndoItemSymbol, copy, 1);
    }
    // Elements at the head of the sheet's list, keeping their stacking order among themselves.
    if (!(clip->flags & kClipConverted)) {
        ElementRecord* previous = nullptr;
        for (auto* e = ListNext<ElementRecord>(content->elementList, nullptr); e; e = ListNext(content->elementList, e)) {
            ElementRecord* copy = copier.Element(e);
            if (!copy) continue;
            copy->flags |= kElementSelected;
            OffsetElement(copy, p);
            previous = static_cast<ElementRecord*>(LLInsert(sheet->elementList, previous, copy));
            AddToUpdateRect(&run.area, copy->bounds);
            CollectUndoSheetItemExistance(sheet, kUndoItemElement, copy, 1);
        }
    }
    // Frames, the same way.
    void* previousFrame = nullptr;
    for (auto f = ListNext<void>(content->textFrameList, nullptr); f; f = ListNext(content->textFrameList, f)) {
        TextFrameHandle copy = copier.Frame(static_cast<TextFrameHandle>(f));
        if (!copy) continue;
        if ((*copy)->owner) (*copy)->owner = run.serials[(*copy)->owner];
        OffsetTextFrame(copy, p.h, p.v);
        previousFrame = LLInsert(sheet->textFrameList, previousFrame, copy);
        AddToUpdateRect(&run.area, (*copy)->bounds);
        CollectUndoSheetItemExistance(sheet, kUndoItemFrame, copy, 1);
    }
    // The occurrences a Cut took along, with the designators the symbols had there.
    if (clip->targets) MoveTargetTrees(sheet, run.serials);
    PasteAnnotation(run);
    if (extras && commit.Collecting()) {
        extras->components = copier.added;
        for (SymbolRecord* s : run.symbols) NoteAddedSymbolDesignator(sheet, extras, s);
    }
    PasteSignals(run);
    PasteBussLines(run);
    // Texts, appended; labels follow their nets, symbol texts their symbols.
    for (auto* t = ListNext<TextRecord>(content->textList, nullptr); t; t = ListNext(content->textList, t)) {
        TextRecord* copy = copier.Text(t);
        if (!copy) continue;
        if (t->kind == kTextKindSignal) {
            const SignalHandle pasted = PastedSignalOf(run, t->owner);
            copy->owner = pasted ? SignalOwnerWord(pasted) : 0;
            const std::string* fresh = run.freshNames.Find(t->owner);
            if (fresh && !(t->flags & kLabelFlagOwnText)) {
                copy->flags |= kTextFlagHidden;
                (void)ChangeSheetText(sheet, copy, fresh->c_str(), nullptr);
            }
        } else if (t->kind == kTextKindBuss) {
            auto found = run.bussOwners.find(t->owner);
            copy->owner = found != run.bussOwners.end() ? BussOwnerWord(found->second) : 0;
        } else if (t->kind & kTextKindSymbolOwned) {
            copy->owner = TextOwnerSerial(run.serials[uint32_t(t->owner)]);
        }
        OffsetTextElement(copy, p.h, p.v);
        LLAppend(sheet->textList, copy);
        if (IsDesignatorKind(copy->kind)) run.designatorTexts.push_back(copy);
        if (!(copy->flags & kTextFlagHidden)) AddToUpdateRect(&run.area, copy->bounds);
        CollectUndoSheetItemExistance(sheet, kUndoItemText, copy, 1);
    }
    FixDesignatorTexts(run);
    run.signalOwners.ForEach([&](int64_t, SignalHandle signal) { FixSnippedSignal(sheet, signal, &run.area); });
    clip->flags |= kClipPasted;
    if (!VXEmptyRect(&run.area)) {
        VXInsetRect(&run.area, -9, -9);
        InvalSheetView(sheet, &run.area);
        CollectUndoInvalSheetRect(sheet, &run.area);
    }
    CalcSheetSelection(sheet, nullptr);
    BuildDrawingSelectRgn(sheet);  // the pasted items are what is highlighted
    if (run.undoable && sheet->window) commit.Accept();
    else commit.Abort();
}

}  // namespace

void PasteIntoSheet(SheetRecord* sheet) { Paste(sheet, nullptr); }

void DuplicateSheetSelection(SheetRecord* sheet, bool shift) {
    if (!sheet) return;
    ClipboardRecord* user = CurrClip;
    ClipboardRecord temporary;
    CurrClip = &temporary;
    const uint32_t lastCopied = sheet->lastCopiedClipId;
    CopySheetSelection(sheet, shift);
    ClearSheetUndoAction(sheet);
    {
        SheetUndoCommit commit(sheet, kUndoActionDuplicate);
        Paste(sheet, &commit);  // settles the action; one with nothing pasted is dropped
    }
    ReleaseClipboard();
    CurrClip = user;
    // The user's clip (a pending Cut of this sheet, say) is still the sheet's last copy.
    sheet->lastCopiedClipId = lastCopied;
}

}  // namespace plexa
