// lib-tool: makes and inspects library files from the command line (see library/lib_tool.h for the
// commands and the exit status). `lib-tool --help` prints the usage on standard output.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/root.h"
#include "library/lib_tool.h"

int main(int argc, char** argv) {
    if (plexa::StartCore("lib-tool") != 0) return 1;
    const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
    std::string out, err;
    const int result = plexa::RunLibTool(help ? 1 : argc, argv, &out, &err);
    if (help) {
        // No command: the usage, which asked for is no failure.
        std::fputs(err.c_str(), stdout);
        std::fputs("Makes, lists, fills and checks library files.\n", stdout);
        return 0;
    }
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    return result;
}
