// Netlisting speed and memory: designs built in code and saved as sheet files, then netlisted in
// a process of their own (a child of the benchmark, forked once the files are written): the sheet
// files opened, the unified netlist database built (the walk, the passes, joining and naming).
//   Flat/N: a series chain of N annotated resistors placed on a grid in rows of 100, each link one
//     named signal (where a row wraps, the signal that a pair of labels of one name makes), the
//     chain's ends labelled IN and OUT (N + 1 nets). A sheet file holds at most 65,535 symbols, so
//     the chain runs over sheets of 50,000 resistors each, a sheet's end joined to the next one's
//     start by a port of one name on both (the project is flat: ports join across its sheets).
//     It stops at 100k parts: the names of a flat design of 1M parts overflow the database's
//     string blocks (strings start below 4 MiB), which the build reports as a full string block.
//   Hierarchical/N: N / 10 instances of a CELL sheet holding a chain of 10 resistors between its
//     ports IN and OUT, chained in GROUP sheets of 1,000 cells each, the groups chained on the root
//     sheet; designators qualified per instance (N resistors, 9 local nets per cell and 999 per
//     group, split per instance and qualified).
// Beside each, its baseline in the same run: ReadFlat/N and ReadHierarchical/N, a child that only
// opens the same sheet files (the data alone, without the netlist).
// Times are the child's CPU time (user and system) from the fork to its end; counters: rows made,
// the child's wall time, and its peak resident memory (peakMB, the largest resident set the
// system saw for it, its inherited pages included) and that above what it inherited at the fork
// (ownMB). The run ends with the table of each path beside its baseline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>
#include <cerrno>
#include <string>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "design/netlistdb.h"
#include "design/tests/netlist_fixture.h"
#include "files/sheetcontents.h"
#include "files/sheetfile.h"
#include "foundation/filespec.h"
#include "bench/core_bench_main.h"
#include "bench/side_by_side.h"

namespace plexa {
namespace {

using netfix::Design;

// The design's sheets as files in a fresh folder, removed with the object. The sheets built in
// code are freed once saved; `Open` reads the files back into the design.
struct SavedDesign {
    std::unique_ptr<Design> design;
    std::string folder;
    std::vector<std::string> names;

    explicit SavedDesign(std::unique_ptr<Design> d) : design(std::move(d)) {
        char name[] = "/tmp/plexa-netlist-bench.XXXXXX";
        folder = mkdtemp(name) ? name : "/tmp";
        for (auto& [sheetName, sheet] : design->sheets) {
            names.push_back(sheetName);
            const FileSpec spec = Spec(sheetName);
            if (OSStatus st = WriteSheetFile(sheet, &spec)) {
                std::fprintf(stderr, "saving %s failed: %d\n", sheetName.c_str(), int(st));
                std::abort();
            }
            DestroySheet(sheet);
        }
        design->sheets.clear();
    }
    ~SavedDesign() {
        Close();
        for (const std::string& name : names) std::remove((folder + "/" + name).c_str());
        rmdir(folder.c_str());
    }
    FileSpec Spec(const std::string& name) const {
        FileSpec spec;
        (void)FileSpecFromURL(folder + "/" + name, &spec, false, nullptr);  // a bad path shows when the file is opened
        return spec;
    }
    OSStatus Open() {
        for (const std::string& name : names) {
            const FileSpec spec = Spec(name);
            SheetRecord* sheet = nullptr;
            if (OSStatus st = LoadSheetFile(&spec, &sheet)) return st;
            design->sheets[name] = sheet;
        }
        return 0;
    }
    void Close() {
        for (auto& [name, sheet] : design->sheets) DestroySheet(sheet);
        design->sheets.clear();
    }
};

std::unique_ptr<Design> FlatChain(int32_t n) {
    constexpr int32_t kPerSheet = 50000, kPerRow = 100;
    const int32_t sheets = (n + kPerSheet - 1) / kPerSheet;
    auto d = std::make_unique<Design>(2);
    std::vector<std::string> names;
    for (int32_t k = 0; k < sheets; ++k) {
        names.push_back("CHAIN" + std::to_string(k + 1) + ".SHX");
        d->AddSheet(names.back());
    }
    d->FinishSpecs();
    std::vector<SymbolRecord*> parts;
    for (int32_t k = 0; k < sheets; ++k) {
        SheetRecord* sheet = d->sheets.at(names[size_t(k)]);
        SheetNode* node = d->AddNode(nullptr, names[size_t(k)], 0);
        ComponentRecord* res = Design::MakeComponent(sheet, "RES", "R", 1, 2);
        const int32_t first = k * kPerSheet, end = std::min(n, first + kPerSheet);
        parts.clear();
        for (int32_t i = first; i < end; ++i) {
            const int32_t j = i - first;
            SymbolRecord* r = Design::Place(sheet, res, int16_t((j / kPerRow) * 40 % 30000), int16_t((j % kPerRow) * 60));
            Design::SetAttribute(sheet, r, "Value", "10k");
            d->Annotate(names[size_t(k)], r, node, ("R" + std::to_string(i + 1)).c_str());
            parts.push_back(r);
        }
        // The chain's own ends, or a port joining this sheet's part of it to its neighbours'.
        const std::string in = k == 0 ? "IN" : "N" + std::to_string(first);
        const std::string out = end == n ? "OUT" : "N" + std::to_string(end);
        if (k == 0) Design::Net(sheet, in.c_str(), {{parts.front(), 0}});
        else Design::Net(sheet, in.c_str(), {{Design::Port(sheet, in.c_str()), 0}, {parts.front(), 0}});
        for (size_t i = 0; i + 1 < parts.size(); ++i)
            Design::Net(sheet, ("N" + std::to_string(first + int32_t(i) + 1)).c_str(), {{parts[i], 1}, {parts[i + 1], 0}});
        if (end == n) Design::Net(sheet, out.c_str(), {{parts.back(), 1}});
        else Design::Net(sheet, out.c_str(), {{parts.back(), 1}, {Design::Port(sheet, out.c_str()), 0}});
    }
    return d;
}

// A sheet chaining `count` sheet symbols of `child` between its ends `in` and `out`; with ports,
// the ends are the sheet's ports IN and OUT.
std::vector<SymbolRecord*> ChainOfSymbols(SheetRecord* sheet, const char* child, int32_t count, bool ports) {
    std::vector<SymbolRecord*> symbols;
    symbols.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) symbols.push_back(Design::SheetSymbol(sheet, child, {"IN", "OUT"}));
    if (ports) {
        SymbolRecord* in = Design::Port(sheet, "IN");
        SymbolRecord* out = Design::Port(sheet, "OUT");
        Design::Net(sheet, "IN", {{in, 0}, {symbols.front(), 0}});
        Design::Net(sheet, "OUT", {{symbols.back(), 1}, {out, 0}});
    } else {
        Design::Net(sheet, "IN", {{symbols.front(), 0}});
        Design::Net(sheet, "OUT", {{symbols.back(), 1}});
    }
    for (int32_t i = 0; i + 1 < count; ++i)
        Design::Net(sheet, ("N" + std::to_string(i + 1)).c_str(), {{symbols[size_t(i)], 1}, {symbols[size_t(i) + 1], 0}});
    return symbols;
}

std::unique_ptr<Design> HierarchicalChain(int32_t parts) {
    const int32_t m = parts / 10;
    constexpr int32_t kCellsPerGroup = 1000;
    const int32_t groups = (m + kCellsPerGroup - 1) / kCellsPerGroup;
    auto d = std::make_unique<Design>(1);
    SheetRecord* root = d->AddSheet("ROOT.SHX");
    SheetRecord* group = d->AddSheet("GROUP.SHX");
    SheetRecord* cell = d->AddSheet("CELL.SHX");
    d->FinishSpecs();
    d->project->settings.qualifyDesignators = 1;
    d->project->settings.instanceNamePlace = 1;

    ComponentRecord* res = Design::MakeComponent(cell, "RES", "R", 1, 2);
    std::vector<SymbolRecord*> cellParts;
    for (int32_t i = 0; i < 10; ++i) {
        SymbolRecord* r = Design::Place(cell, res, 0, int16_t(i * 60));
        SetSymbolRefName(r, cell->stringBlock, ("R" + std::to_string(i + 1)).c_str());
        Design::SetAttribute(cell, r, "Value", "10k");
        cellParts.push_back(r);
    }
    SymbolRecord* in = Design::Port(cell, "IN");
    SymbolRecord* out = Design::Port(cell, "OUT");
    Design::Net(cell, "IN", {{in, 0}, {cellParts.front(), 0}});
    for (size_t i = 0; i + 1 < cellParts.size(); ++i)
        Design::Net(cell, ("M" + std::to_string(i + 1)).c_str(), {{cellParts[i], 1}, {cellParts[i + 1], 0}});
    Design::Net(cell, "OUT", {{cellParts.back(), 1}, {out, 0}});

    const std::vector<SymbolRecord*> cells = ChainOfSymbols(group, "CELL.SHX", std::min(m, kCellsPerGroup), true);
    const std::vector<SymbolRecord*> groupSymbols = ChainOfSymbols(root, "GROUP.SHX", groups, false);
    SheetNode* top = d->AddNode(nullptr, "ROOT.SHX", 0);
    int32_t made = 0;
    for (int32_t g = 0; g < groups; ++g) {
        SheetNode* node = d->AddNode(top, "GROUP.SHX", groupSymbols[size_t(g)]->serial, ("G" + std::to_string(g + 1)).c_str());
        for (int32_t c = 0; c < kCellsPerGroup && made < m; ++c, ++made)
            d->AddNode(node, "CELL.SHX", cells[size_t(c)]->serial, ("X" + std::to_string(c + 1)).c_str());
    }
    return d;
}

// What a child run tells its parent through a pipe.
struct ChildReport {
    int32_t status = -1;  // 0: done
    double comps = 0, nets = 0, pins = 0;
    double startKiB = 0;  // resident at the fork
};

double StatusKiB(const char* key) {
    double kib = 0;
    const size_t length = std::strlen(key);
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, key, length) == 0) kib = std::atof(line + length);
        std::fclose(f);
    }
    return kib;
}

// In the child: opens the design's files and, unless only reading, builds the netlist database;
// it ends without freeing (as a program that has written its netlist does).
ChildReport ChildWork(SavedDesign* saved, bool netlist) {
    ChildReport report;
    report.startKiB = StatusKiB("VmRSS:");
    if ((report.status = saved->Open()) != 0 || !netlist) return report;
    UnifiedDBRecord db;
    InitUnifiedDB(&db);
    report.status = CreateUnifiedDB(saved->design->project, nullptr, kUDBDescend, &db);
    report.comps = double(db.compOrder.size());
    report.nets = double(db.netOrder.size());
    report.pins = double(db.pins.size());
    return report;
}

void Run(benchmark::State& state, SavedDesign* saved, bool netlist) {
    ChildReport report;
    double wall = 0, peakKiB = 0;
    for (auto _ : state) {
        malloc_trim(0);  // what earlier runs freed is not handed down as resident memory
        int channel[2];
        if (pipe(channel) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            close(channel[0]);
            const ChildReport mine = ChildWork(saved, netlist);
            const bool written = write(channel[1], &mine, sizeof mine) == ssize_t(sizeof mine);
            _exit(written && mine.status == 0 ? 0 : 1);
        }
        close(channel[1]);
        const bool read = pid > 0 && ::read(channel[0], &report, sizeof report) == ssize_t(sizeof report);
        close(channel[0]);
        int status = -1;
        rusage usage{};
        while (pid > 0 && wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError(("the child failed: " + std::to_string(report.status)).c_str());
            break;
        }
        const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        state.SetIterationTime(seconds(usage.ru_utime) + seconds(usage.ru_stime));
        peakKiB = std::max(peakKiB, double(usage.ru_maxrss));
    }
    if (netlist) {
        state.counters["comps"] = report.comps;
        state.counters["nets"] = report.nets;
        state.counters["pins"] = report.pins;
    }
    state.counters["peakMB"] = peakKiB / 1024;
    state.counters["ownMB"] = (peakKiB - report.startKiB) / 1024;
    state.counters["wallMs"] = 1000.0 * wall / double(std::max<int64_t>(state.iterations(), 1));
}

// Made once per design and size, for the path and its baseline.
SavedDesign* Saved(bool hierarchical, int32_t parts) {
    static std::map<std::pair<bool, int32_t>, std::unique_ptr<SavedDesign>> made;
    auto& slot = made[{hierarchical, parts}];
    if (!slot) slot = std::make_unique<SavedDesign>(hierarchical ? HierarchicalChain(parts) : FlatChain(parts));
    return slot.get();
}

void BM_NetlistFlat(benchmark::State& state) { Run(state, Saved(false, int32_t(state.range(0))), true); }
void BM_ReadFlat(benchmark::State& state) { Run(state, Saved(false, int32_t(state.range(0))), false); }
void BM_NetlistHierarchical(benchmark::State& state) { Run(state, Saved(true, int32_t(state.range(0))), true); }
void BM_ReadHierarchical(benchmark::State& state) { Run(state, Saved(true, int32_t(state.range(0))), false); }

// Parts: 10k, 100k and, for the hierarchy, 1M; PLEXA_BENCH_SMALL=1 stops at 100k.
void Register() {
    const char* small = std::getenv("PLEXA_BENCH_SMALL");
    const bool whole = !(small && *small && *small != '0');
    using Function = void (*)(benchmark::State&);
    const std::pair<const char*, Function> paths[] = {{"BM_NetlistFlat", BM_NetlistFlat}, {"BM_ReadFlat", BM_ReadFlat},
                                                      {"BM_NetlistHierarchical", BM_NetlistHierarchical},
                                                      {"BM_ReadHierarchical", BM_ReadHierarchical}};
    for (const auto& [name, fn] : paths) {
        auto* b = benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
        b->Arg(10000)->Arg(100000);
        if (whole && std::strstr(name, "Hierarchical")) b->Arg(1000000);
    }
}

}  // namespace
}  // namespace plexa

int main(int argc, char** argv) {
    return plexa::RunCoreBenchmarks(argc, argv, "bench_design_netlist", plexa::Register,
                                    {{"netlist, flat", "BM_NetlistFlat", "BM_ReadFlat"},
                                     {"netlist, hierarchical", "BM_NetlistHierarchical", "BM_ReadHierarchical"}},
                                    "The netlist beside reading the design alone (CPU ns of the child)");
}
