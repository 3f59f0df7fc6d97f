// report-compile: compiles a report script and prints the listing of its token stream, or the
// compiler's error (with line and caret) on standard error.
//   report-compile <script>
#include <cstdio>
#include <string>

#include "design/report_compiler.h"
#include "design/report_tokens.h"
#include "foundation/heap.h"
#include "tools/tool_support.h"

// Turns a script into a token stream with TokenizeScript, then into text with
// DisassembleTokenStream, which also tells whether the stream is well formed. No project is
// opened: the compiler gets a null one.
int main(int argc, char** argv) {
    using namespace plexa;
    constexpr const char* kProgram = "report-compile";
    if (tools::HelpAsked(argc, argv, "usage: report-compile <script>\n",
                         "Compiles a report script and prints the listing of its tokens, or the error."))
        return 0;
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: report-compile <script>\n");
        return 2;
    }
    if (StartCore(kProgram) != 0) return tools::kFailed;
    FileSpec spec;
    if (const OSStatus st = tools::ToolFileSpec(argv[1], &spec))
        return tools::Fail(kProgram, argv[1], "the script cannot be named", st);
    Handle tokens = nullptr;
    const OSStatus st = TokenizeScript(nullptr, &spec, &tokens);
    // This status means the compiler has already reported the error, so the message only points
    // back to it and adds no status.
    if (st == status::kUserCancelled)
        return tools::Fail(kProgram, argv[1], "the script cannot be compiled (see above)");
    if (st != status::kNoErr) return tools::Fail(kProgram, argv[1], "the script cannot be read", st);
    std::string listing;
    const OSStatus listed = DisassembleTokenStream(*tokens, SizeOfHandle(tokens), &listing);
    // The listing is a string of its own, so the tokens can go before it is printed.
    MemFree(tokens);
    // Printed before the status is checked, so that whatever was listed of a malformed stream is
    // still shown.
    std::fputs(listing.c_str(), stdout);
    if (listed != status::kNoErr)
        return tools::Fail(kProgram, argv[1], "the compiled script is not well formed", listed);
    return 0;
}
