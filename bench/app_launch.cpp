// The editor as a person starts it, timed on the program itself (a process of its own under the
// offscreen platform, playing a script: tests/support/scripted_run.h): from the start of the
// process to its first window drawn on screen, and, with a chain sheet (bench/chain_sheet.h, a
// designator text on each symbol) of 5,000 or 30,000 symbols named on its command line, to the
// sheet window's first drawing; the start-up, empty and with the 5,000-symbol sheet, again on a
// virtual X display (Xvfb, with a window manager), where the windows are drawn through the X
// server. Each run also tells the program's peak memory (its largest resident set) at its first
// drawn window, with the resident set then split into pages of files (program, libraries, fonts),
// anonymous pages (heap, images) and shared memory (the window system's image of the window).
// Beside them, in the same run, the same sheets' load alone in this process. The windows' times
// come from the platform's record of each window's first paint on the system's monotonic clock,
// which both processes share.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "bench/chain_sheet.h"
#include "bench/core_bench_main.h"
#include "files/sheetcontents.h"
#include "files/sheetfile.h"
#include "foundation/filespec.h"
#include "model/sheet.h"
#include "model/symbols.h"
#include "model/texts.h"
#ifdef PLEXA_PROGRAM
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/scripted_run.h"
#include "tests/support/virtual_display.h"
#endif

namespace plexa {
namespace {

std::string gFolder;
std::map<int64_t, std::string> gSheetPaths;  // the chain sheets by symbols, written once before the benchmarks

// The path of the chain sheet of `symbols`, empty when it could not be written; its window's
// title begins with its name.
std::string SheetPath(int64_t symbols) {
    const auto found = gSheetPaths.find(symbols);
    return found == gSheetPaths.end() ? std::string() : found->second;
}
std::string SheetName(int64_t symbols) { return "chain" + std::to_string(symbols); }

int64_t NowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

FileSpec SpecAt(const std::string& path) {
    FileSpec spec;
    (void)FileSpecFromURL(path, &spec, false, nullptr);  // a bad path shows when the file is opened
    return spec;
}

void WriteChainSheets() {
    char name[] = "/tmp/plexa-bench-launch.XXXXXX";
    if (!mkdtemp(name)) return;
    gFolder = name;
    for (const int64_t symbols : {int64_t(5000), int64_t(30000)}) {
        bench::Chain chain(symbols);
        int64_t i = 0;
        for (auto* s = static_cast<SymbolRecord*>(LLFirst(chain.sheet->symbolList)); s; s = s->next, ++i) {
            const std::string text = "R" + std::to_string(i + 1);
            TextRecord* record = CreateDrawingText(chain.sheet, kTextKindDesignator, 0, bench::Pin0(i), text.c_str());
            record->owner = TextOwnerSerial(s->serial);
        }
        const std::string path = gFolder + "/" + SheetName(symbols) + ".SHX";
        const FileSpec spec = SpecAt(path);
        if (WriteSheetFile(chain.sheet, &spec) == 0) gSheetPaths[symbols] = path;
    }
}

#ifdef PLEXA_PROGRAM
// The process's memory at one moment, in KiB, from its status; 0 where unknown. The resident set
// is split by where its pages come from: files (the program, its shared libraries, fonts and caches
// mapped from files), anonymous memory (heap, images, stacks) and shared memory (on X, the window
// system's image of each window).
struct Memory {
    double peakKiB = 0;   // the most the process has held so far (its peak resident set)
    double fileKiB = 0;
    double anonKiB = 0;
    double shmemKiB = 0;
};

Memory MemoryOf(int pid) {
    Memory memory;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    const auto field = [](const std::string& line, const char* name, double* value) {
        const size_t length = std::strlen(name);
        if (line.compare(0, length, name) == 0) *value = std::strtod(line.c_str() + length, nullptr);
    };
    for (std::string line; std::getline(in, line);) {
        field(line, "VmHWM:", &memory.peakKiB);
        field(line, "RssFile:", &memory.fileKiB);
        field(line, "RssAnon:", &memory.anonKiB);
        field(line, "RssShmem:", &memory.shmemKiB);
    }
    return memory;
}

struct Launch {
    double seconds = -1;  // from the start of the process to the window's first paint; < 0: failed
    Memory memory;        // the process's memory once the window is drawn
};

// One run of the program, with extra environment entries: the time from its start to the first
// paint of the window the script waits for, and its memory at that moment (read while the script
// holds the program there, before it quits).
Launch FirstDrawing(const std::string& window, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment = {}) {
    test::ScriptedRun run(PLEXA_PROGRAM);
    for (const std::string& entry : environment) run.SetEnvironment(entry);
    const std::string go = run.dir().file("go");
    const std::string script = "wait-drawn " + window + "\nlog-drawn drawn " + window +
                               "\nlog measured\nwait-file " + go + "\nquit\n";
    const int64_t start = NowNanos();
    Launch launch;
    if (!run.Start(script, arguments)) return launch;
    const Memory memory = run.WaitForLog("measured") ? MemoryOf(run.pid()) : Memory();
    (void)test::WriteFile(go, "");
    const test::ScriptedRunResult result = run.Finish();
    const std::vector<std::string> drawn = result.Lines("drawn ");
    if (!result.Exited(0) || drawn.size() != 1 || memory.peakKiB <= 0) return launch;
    launch.seconds = double(std::stoll(drawn[0].substr(6)) - start) / 1e9;
    launch.memory = memory;
    return launch;
}

// The middle of the runs' figures (the mean of the middle two for an even count); 0 for none.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

void Time(benchmark::State& state, const std::string& window, const std::vector<std::string>& arguments,
          const std::vector<std::string>& environment = {}) {
    std::vector<double> seconds, peak, file, anon, shmem;
    for (auto _ : state) {
        const Launch launch = FirstDrawing(window, arguments, environment);
        if (launch.seconds < 0) {
            state.SkipWithError("the program's run failed");
            break;
        }
        state.SetIterationTime(launch.seconds);
        seconds.push_back(launch.seconds);
        peak.push_back(launch.memory.peakKiB / 1024);
        file.push_back(launch.memory.fileKiB / 1024);
        anon.push_back(launch.memory.anonKiB / 1024);
        shmem.push_back(launch.memory.shmemKiB / 1024);
    }
    // The median of the runs' times (the time shown is their mean); the largest of the runs'
    // peaks, then the medians of the runs: the peak, and the resident set at the first drawn
    // window by where its pages come from.
    state.counters["median_ms"] = Median(seconds) * 1000;
    state.counters["peak_rss_MiB"] = peak.empty() ? 0 : *std::max_element(peak.begin(), peak.end());
    state.counters["peak_rss_median_MiB"] = Median(peak);
    state.counters["file_median_MiB"] = Median(file);
    state.counters["anon_median_MiB"] = Median(anon);
    state.counters["shmem_median_MiB"] = Median(shmem);
}

void BM_StartupToFirstWindowDrawn(benchmark::State& state) { Time(state, "Untitled*", {}); }
BENCHMARK(BM_StartupToFirstWindowDrawn)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// A window manager on the display, as a desktop has one; false when it did not come up.
bool StartWindowManager(const std::string& display, const std::string& home,
                        std::unique_ptr<test::ChildProcess>* manager) {
    if (access("/usr/bin/openbox", X_OK) != 0) return false;
    *manager = std::make_unique<test::ChildProcess>(
        "/usr/bin/openbox", std::vector<std::string>{"--sm-disable"},
        std::vector<std::string>{"DISPLAY=" + display, "HOME=" + home, "XDG_CONFIG_HOME=" + home,
                                 "XDG_CACHE_HOME=" + home, "XDG_DATA_HOME=" + home},
        home + "/openbox.log");
    // It is up once it has put its check window on the root.
    const std::string probe = "DISPLAY=" + display + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null";
    for (int i = 0; i < 1200 && (*manager)->Running(); ++i) {
        if (FILE* out = popen(probe.c_str(), "r")) {
            char line[256] = {};
            const bool up = fgets(line, sizeof line, out) && std::strstr(line, "window id");
            pclose(out);
            if (up) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The same start-up on a real X server: a virtual display of the run's own (Xvfb) with a window
// manager (openbox) when the machine has one, the program on its X11 platform. Skipped, saying
// so, when the machine has no Xvfb.
void TimeOnX(benchmark::State& state, const std::string& window, const std::vector<std::string>& arguments) {
    if (!test::VirtualDisplay::Available()) {
        std::fprintf(stderr, "the start-ups on X skipped: Xvfb is not installed\n");
        state.SkipWithError("skipped: Xvfb is not installed (no virtual X display)");
        return;
    }
    test::VirtualDisplay display;
    if (display.name().empty()) {
        state.SkipWithError("skipped: the virtual X display did not start");
        return;
    }
    test::TempDir home;
    std::unique_ptr<test::ChildProcess> manager;
    const bool managed = StartWindowManager(display.name(), home.path(), &manager);
    if (!managed) std::fprintf(stderr, "no window manager on the virtual display: timed without one\n");
    // In a sanitizer build the address checker's strict string mode is off for the program, as in
    // the real-input tests: Qt's X11 event thread duplicates strings in a way that mode flags.
    Time(state, window, arguments,
         {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name(), "WAYLAND_DISPLAY=",
          "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=0:detect_stack_use_after_return=1"});
    state.counters["window_manager"] = managed ? 1 : 0;
    if (manager && manager->Running()) {
        kill(manager->pid(), SIGTERM);
        manager->Wait();
    }
}

void BM_StartupToFirstWindowDrawnOnX(benchmark::State& state) { TimeOnX(state, "Untitled*", {}); }
BENCHMARK(BM_StartupToFirstWindowDrawnOnX)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The start-up with the chain sheet of `state.range(0)` symbols named on the command line, to its
// window's first drawing.
void OpenSheet(benchmark::State& state, bool onX) {
    const std::string path = SheetPath(state.range(0));
    if (path.empty()) {
        state.SkipWithError("the sheet could not be written");
        return;
    }
    const std::string window = SheetName(state.range(0)) + "*";
    if (onX) TimeOnX(state, window, {path});
    else Time(state, window, {path});
    state.counters["symbols"] = double(state.range(0));
}

void BM_OpenSheetFromCommandLineToFirstDrawingOnX(benchmark::State& state) { OpenSheet(state, true); }
BENCHMARK(BM_OpenSheetFromCommandLineToFirstDrawingOnX)->Arg(5000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_OpenSheetFromCommandLineToFirstDrawing(benchmark::State& state) { OpenSheet(state, false); }
BENCHMARK(BM_OpenSheetFromCommandLineToFirstDrawing)->Arg(5000)->Arg(30000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
#endif

// The same sheets read into a sheet record in this process, without a window.
void BM_LoadSheetAlone(benchmark::State& state) {
    const std::string path = SheetPath(state.range(0));
    if (path.empty()) {
        state.SkipWithError("the sheet could not be written");
        return;
    }
    const FileSpec spec = SpecAt(path);
    for (auto _ : state) {
        SheetRecord* sheet = nullptr;
        if (LoadSheetFile(&spec, &sheet) != 0) {
            state.SkipWithError("the load failed");
            break;
        }
        state.PauseTiming();
        DestroySheet(sheet);
        state.ResumeTiming();
    }
    state.counters["symbols"] = double(state.range(0));
}
BENCHMARK(BM_LoadSheetAlone)->Arg(5000)->Arg(30000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plexa

int main(int argc, char** argv) {
    const int result = plexa::RunCoreBenchmarks(argc, argv, "bench_app_launch", plexa::WriteChainSheets);
    for (const auto& [symbols, path] : plexa::gSheetPaths) std::remove(path.c_str());
    if (!plexa::gFolder.empty()) rmdir(plexa::gFolder.c_str());
    return result;
}
