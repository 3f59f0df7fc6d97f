/*
 * Gives tests their scratch folders, scoped environment variables, paths, whole-file access, text
 * filters and checks of PDF files and fuzz seeds. The helpers build on one another: PdfOrientation
 * parses what PdfInfo returns, and CheckFuzzSeed joins SourcePath with ReadFile or WriteFile. The
 * environment variables that steer them are read at each call, so a change counts from the next
 * call on. TempDir reports failure by throwing and CheckFuzzSeed through test assertions.
 */
#include "tests/support/testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace plexa::test {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/plexa-test.XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and the pattern holds the
    // real path afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);  // remove_all does not follow symbolic links
}

// Only the pointer to the name is kept, so the name must outlive the object, as a string literal
// does. The old value is copied, because setenv may invalidate what getenv returned. The optional
// tells a variable that was unset from one that was set to nothing.
EnvScope::EnvScope(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
}

EnvScope::~EnvScope() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
}

uint64_t StressCount(uint64_t base) {
    const char* scale = std::getenv("PLEXA_STRESS");
    if (!scale || !*scale) return base;
    long long n = std::atoll(scale);
    // atoll gives 0 for text that is no number, so such text, 0, 1 and negative values all leave
    // the base as it is. With a base of 200, "10" gives 2000.
    return n > 1 ? base * static_cast<uint64_t>(n) : base;
}

uint32_t TestSeed() {
    const char* s = std::getenv("PLEXA_SEED");
    // Base 0 lets the prefix choose the notation: "0x1F" is 31, and "010" is octal 8.
    return (s && *s) ? static_cast<uint32_t>(std::strtoul(s, nullptr, 0)) : 20261209u;
}

std::string SourcePath(const std::string& relative) {
    const char* root = std::getenv("PLEXA_SOURCE_DIR");
    return std::string(root && *root ? root : PLEXA_SOURCE_DIR) + "/" + relative;
}

std::string OutputPath(const std::string& name) {
    // A name with folders in it ("e2e/step1.png") has them made too.
    const std::string path = std::string(PLEXA_BINARY_DIR) + "/test-output/" + name;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return path;
}

std::string ShellQuoted(const std::string& text) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the word, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string PdfInfo(const std::string& pdf, const std::string& field) {
    const std::string out = pdf + ".info";
    if (std::system(("pdfinfo '" + pdf + "' > '" + out + "' 2>/dev/null").c_str()) != 0) return "?";
    std::string info;
    if (!ReadFile(out, info)) return "?";
    const size_t at = info.find(field + ":");
    if (at == std::string::npos) return "";
    // The search for the value starts behind the colon. For a field with nothing after it, the
    // first character that is not a space is the line's end or lies beyond it, so start >= end
    // gives "".
    const size_t start = info.find_first_not_of(' ', at + field.size() + 1), end = info.find('\n', at);
    return start == std::string::npos || start >= end ? "" : info.substr(start, end - start);
}

std::string PdfOrientation(const std::string& pdf) {
    const std::string size = PdfInfo(pdf, "Page size");
    double width = 0, height = 0;
    if (std::sscanf(size.c_str(), "%lf x %lf", &width, &height) != 2) return "? " + size;
    // "595 x 842 pts" is portrait, and so is a square page.
    return width > height ? "landscape" : "portrait";
}

std::string LinesHolding(const std::string& text, const std::string& part) {
    std::string out;
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        // A last line without a line end runs to the end of the text; at then becomes size + 1,
        // which ends the loop.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.find(part) != std::string::npos) out += line + "\n";
    }
    return out;
}

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        // On a line of spaces alone the search gives npos, and erase then empties the line.
        line.erase(0, line.find_first_not_of(' '));
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so sorting is what makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

void CheckFuzzSeed(const std::string& stem, const std::string& file, const std::string& bytes,
                   bool exact) {
    const std::string path = SourcePath("fuzz/corpus/" + stem + "/" + file);
    // The variable's presence is enough, even with an empty value.
    if (std::getenv("PLEXA_WRITE_SEEDS")) {
        ASSERT_TRUE(WriteFile(path, bytes)) << path;
        return;
    }
    std::string kept;
    ASSERT_TRUE(ReadFile(path, kept)) << path;
    // A seed that is not compared must still exist and be readable.
    if (exact) {
        EXPECT_EQ(kept, bytes) << path;
    }
}

}  // namespace plexa::test
