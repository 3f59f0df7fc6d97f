// lib-tool run as a second process, as a person runs it, on libraries that lib-make writes from
// the shipped descriptions: a change reaches the library whole or not at all (a kill at any
// moment, a disk that fills up, a temporary folder that is missing), and nothing is overwritten
// that the person did not name as the library to change.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/testing.h"

namespace plexa::test {
namespace {

struct ToolRun {
    int exit = -1;
    std::string out, err;
};

class LibToolRun : public ::testing::Test {
protected:
    void SetUp() override {
        const ToolRun made = Tool("lib-make", {SourcePath("resources/libraries/Basic Parts.txt"), Path("source.LBX")});
        ASSERT_EQ(made.exit, 0) << made.err;
    }

    std::string Path(const std::string& name) const { return dir_.file(name); }

    // Starts the tool in the test's folder, its output into files; with `fileSizeLimit` no file it
    // writes can grow past that many bytes (a write past it fails, as on a full disk).
    pid_t Start(const std::string& tool, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment = {}, rlim_t fileSizeLimit = 0) const {
        const std::string program = std::string(PLEXA_TOOLS_DIR) + "/" + tool;
        const std::string out = Path("run.out"), err = Path("run.err"), folder = dir_.path();
        std::vector<std::string> words = {program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0 || ::chdir(folder.c_str()) != 0)
            ::_exit(127);
        for (const std::string& entry : environment) ::putenv(const_cast<char*>(entry.c_str()));
        if (fileSizeLimit) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }

    ToolRun Finish(pid_t pid) const {
        ToolRun run;
        int status = 0;
        if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exit = WEXITSTATUS(status);
        ReadFile(Path("run.out"), run.out);
        ReadFile(Path("run.err"), run.err);
        return run;
    }

    ToolRun Tool(const std::string& tool, const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment = {}, rlim_t fileSizeLimit = 0) const {
        return Finish(Start(tool, arguments, environment, fileSizeLimit));
    }

    // What lib-tool check says of the library (its items and names), a failure when it is not
    // sound.
    std::string Items(const std::string& library) const {
        const ToolRun check = Tool("lib-tool", {"check", library});
        EXPECT_EQ(check.exit, 0) << library << ":\n" << check.out << check.err;
        return check.out;
    }

    std::string Bytes(const std::string& name) const {
        std::string bytes;
        EXPECT_TRUE(ReadFile(Path(name), bytes)) << name;
        return bytes;
    }

    TempDir dir_;
};

// Making a library that is there, or extracting an item over a file that is there (the library
// itself among them), is refused and changes nothing.
TEST_F(LibToolRun, NothingIsOverwrittenThatWasNotNamedForChange) {
    const std::string library = Bytes("source.LBX");
    ASSERT_TRUE(WriteFile(Path("kept.bin"), "kept\n"));
    const struct {
        std::vector<std::string> arguments;
        std::string file;
    } cases[] = {
        {{"create", "source.LBX"}, "source.LBX"},
        {{"extract", "source.LBX", "Resistor", "source.LBX"}, "source.LBX"},
        {{"extract", "source.LBX", "Resistor", "kept.bin"}, "kept.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
        const ToolRun run = Tool("lib-tool", c.arguments);
        EXPECT_EQ(run.exit, 1);
        EXPECT_EQ(run.err, "lib-tool: " + c.file + ": " +
                               (c.arguments[0] == "create" ? "the library cannot be created" : "cannot be written") +
                               ": the file already exists.\n");
    }
    EXPECT_TRUE(Bytes("source.LBX") == library) << "the library changed";
    EXPECT_EQ(Bytes("kept.bin"), "kept\n");
    EXPECT_EQ(FolderNames(dir_.path()), (std::vector<std::string>{"kept.bin", "run.err", "run.out", "source.LBX"}));
    // A new file is written whole.
    EXPECT_EQ(Tool("lib-tool", {"extract", "source.LBX", "Resistor", "resistor.bin"}).exit, 0);
    EXPECT_FALSE(Bytes("resistor.bin").empty());
}

// The folder's names with each file's size and modification time: what a write changes (the
// tool's own output aside).
std::string FolderState(const std::string& folder) {
    std::string state;
    for (const std::string& name : FolderNames(folder)) {
        if (name == "run.out" || name == "run.err") continue;
        struct stat info {};
        if (::stat((folder + "/" + name).c_str(), &info) == 0)
            state += name + " " + std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_nsec) + "\n";
    }
    return state;
}

// Killed at random moments of an add (half of them once the add has begun to write), the
// library is sound and holds either what it held or all that the add brings.
TEST_F(LibToolRun, AKillDuringAnAddLeavesTheOldOrTheNewLibrary) {
    ASSERT_EQ(Tool("lib-tool", {"create", "lib.LBX"}).exit, 0);
    ASSERT_EQ(Tool("lib-tool", {"add", "lib.LBX", "source.LBX", "Capacitor", "Diode"}).exit, 0);
    const std::string oldBytes = Bytes("lib.LBX");
    const std::string oldItems = Items("lib.LBX");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Tool("lib-tool", {"add", "lib.LBX", "source.LBX"}).exit, 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    const std::string newItems = Items("lib.LBX");
    ASSERT_NE(newItems, oldItems);
    std::mt19937 random(TestSeed());
    std::uniform_int_distribution<int64_t> anyMoment(0, whole.count()), writing(0, 8000);
    bool sawOld = false;
    for (uint64_t i = 0; i < StressCount(12); ++i) {
        SCOPED_TRACE("kill " + std::to_string(i));
        for (const std::string& name : FolderNames(dir_.path()))
            if (name.rfind("com.", 0) == 0) std::remove(Path(name).c_str());  // what earlier kills left
        ASSERT_TRUE(WriteFile(Path("lib.LBX"), oldBytes));
        const std::string resting = FolderState(dir_.path());
        const pid_t pid = Start("lib-tool", {"add", "lib.LBX", "source.LBX"});
        ASSERT_GT(pid, 0);
        if (i % 2) {
            std::this_thread::sleep_for(std::chrono::microseconds(anyMoment(random)));
        } else {
            // Once the folder changes (a file made, the library written), a little later.
            const auto running = [pid] {
                siginfo_t info{};
                return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
            };
            while (FolderState(dir_.path()) == resting && running())
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            std::this_thread::sleep_for(std::chrono::microseconds(writing(random)));
        }
        ::kill(pid, SIGKILL);
        (void)Finish(pid);
        const std::string items = Items("lib.LBX");
        EXPECT_TRUE(items == oldItems || items == newItems) << items;
        sawOld = sawOld || items == oldItems;
    }
    // A kill before the change is in place leaves the old library.
    EXPECT_TRUE(sawOld);
}

// A disk that fills up during an add, or a temporary folder that is missing, leaves the library
// whole: as it was after the failure (and nothing said of items "added"), changed after success.
TEST_F(LibToolRun, AFullDiskOrAMissingTemporaryFolderLeavesTheLibraryWhole) {
    ASSERT_EQ(Tool("lib-tool", {"create", "lib.LBX"}).exit, 0);
    ASSERT_EQ(Tool("lib-tool", {"add", "lib.LBX", "source.LBX", "Capacitor", "Diode"}).exit, 0);
    const std::string before = Bytes("lib.LBX");
    const std::vector<std::string> folderBefore = FolderNames(dir_.path());
    // Room for the library's copy, none for what the add brings.
    const ToolRun full = Tool("lib-tool", {"add", "lib.LBX", "source.LBX"}, {}, rlim_t(before.size() + 64));
    EXPECT_EQ(full.exit, 1);
    EXPECT_EQ(full.out, "");
    EXPECT_NE(full.err.find("lib-tool: lib.LBX: "), std::string::npos) << full.err;
    EXPECT_NE(full.err.find("The disk is full."), std::string::npos) << full.err;  // the file could grow no more
    EXPECT_TRUE(Bytes("lib.LBX") == before) << "the library changed";
    EXPECT_EQ(FolderNames(dir_.path()), folderBefore);

    const ToolRun deleted = Tool("lib-tool", {"delete", "lib.LBX", "Capacitor"}, {"TMPDIR=" + Path("missing")});
    EXPECT_EQ(deleted.exit, 0) << deleted.err;
    EXPECT_EQ(deleted.out, "deleted Capacitor\n");
    EXPECT_EQ(deleted.err, "");
    EXPECT_EQ(Items("lib.LBX"), "1 items, 1 names: sound\n");
    EXPECT_EQ(Tool("lib-tool", {"list", "lib.LBX"}).out, "Diode\n");
}

}  // namespace
}  // namespace plexa::test
