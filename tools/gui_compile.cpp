// gui-compile: compiles a UI template file from its text form into the stored form.
//   gui-compile <in.txt> <out.gui>
#include <cstdio>
#include <string>
#include <vector>

#include "toolkit/vx_templates_text.h"
#include "tools/tool_support.h"

// Turns template text into views held in memory, then writes those views to the output file. The
// output path is checked before the input is read, and the whole text must parse before the writer
// is called, so a syntax error stops the run without reaching it. Wrong usage exits with 2, apart
// from the failures of the work itself.
int main(int argc, char** argv) {
    using namespace plexa;
    if (tools::HelpAsked(argc, argv, "usage: gui-compile <in.txt> <out.gui>\n",
                         "Compiles a UI template file from its text form into the stored form."))
        return 0;
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') {
        std::fprintf(stderr, "usage: gui-compile <in.txt> <out.gui>\n");
        return 2;
    }
    if (StartCore("gui-compile") != 0) return tools::kFailed;
    if (!tools::OutputPathFree("gui-compile", argv[2], "the templates cannot be written")) return tools::kFailed;
    std::string text;
    if (!tools::ReadInputFile("gui-compile", argv[1], "the template text cannot be read", &text))
        return tools::kFailed;
    std::vector<plexa::UITextView> views;
    std::string error;
    // The parser's own message is added to the report, which names the input file.
    if (!ParseUITemplateText(text, &views, &error))
        return tools::Fail("gui-compile", argv[1], ("the template text is not valid: " + error).c_str());
    if (const OSStatus st = WriteUITemplateFile(argv[2], views)) {
        return tools::Fail("gui-compile", argv[2], "the templates cannot be written", st);
    }
    return 0;
}
