/*
 * Feeds short report scripts to the compiler and checks what comes out: the token bytes, their
 * listing, the returned status and the errors shown. The expected values are mostly a one-line
 * shape of the listing from ShapeOf or the recorded error from ErrorOf, while a few tests read raw
 * bytes or call the nesting and message functions directly. Jump targets are byte offsets from the
 * start of the token stream, so a change to the size of one token moves the targets behind it.
 * Error lines count from 1 and error columns count bytes from 0. Tests that need real files write
 * them below the fixture's folder dir_, where include lookup then runs.
 */
#include "design/report_compiler.h"

#include "design/report_tokens.h"
#include "design/tests/report_test_support.h"
#include "tests/support/foundation_testing.h"
#include "foundation/openfile.h"
#include "foundation/stream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace plexa {
namespace {

using test::ReportScriptTest;
using test::ShownError;
using test::ShownErrors;

// Copies with memcpy because an offset into the string need not be aligned for a uint16_t, and
// reads in the machine's own byte order, so the result compares directly with the kRpt constants.
// An offset too close to the end gives 0 instead of reading outside the string.
uint16_t CodeAt(const std::string& bytes, uint32_t offset) {
    uint16_t code = 0;
    if (offset + 2 <= bytes.size()) std::memcpy(&code, bytes.data() + offset, 2);
    return code;
}

// Reads a 4-byte jump target under the same rules as CodeAt: native byte order, and 0 when fewer
// than four bytes are left.
uint32_t LongAt(const std::string& bytes, uint32_t offset) {
    uint32_t value = 0;
    if (offset + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// ---- Emission ----

TEST_F(ReportScriptTest, IfElseBranchesPointAtTheElsePartAndBehindIt) {
    const test::CompileResult r = Compile("IF x WRITE \"a\" ELSE WRITE \"b\"");
    ASSERT_EQ(r.status, 0);
    // "IF", the condition, a hole, "WR" and its expression, "BR", a hole, "WR" and its expression.
    ASSERT_EQ(r.bytes.size(), 36u);
    // The condition takes 6 bytes: the 2-byte name code, a length byte with "x", and the 2-byte
    // end code. With "IF" before it and the 4-byte hole behind it, the first "WR" lands at 2 + 6 +
    // 4 = 12.
    EXPECT_EQ(CodeAt(r.bytes, 0), kRptIf);
    EXPECT_EQ(CodeAt(r.bytes, 12), kRptWrite);
    EXPECT_EQ(CodeAt(r.bytes, 20), kRptBranch);
    EXPECT_EQ(CodeAt(r.bytes, 26), kRptWrite);
    EXPECT_EQ(CodeAt(r.bytes, 34), kRptEndBlock);
    EXPECT_EQ(LongAt(r.bytes, 8), 26u);   // false branch: the second "WR"
    EXPECT_EQ(LongAt(r.bytes, 22), 34u);  // end of the THEN part: behind the ELSE statement
    // The listing must agree with the bytes read above: each line starts with the offset of its
    // token, and a hole is printed as an arrow with its target. The two arrows at 8 and 22 are the
    // same values that LongAt returned.
    EXPECT_EQ(r.listing,
              "     0  \"IF\"\n"
              "     2    \" %\" \"x\"\n"
              "     6    \". \"\n"
              "     8  -> 26\n"
              "    12  \"WR\"\n"
              "    14    \" $\" \"a\"\n"
              "    18    \". \"\n"
              "    20  \"BR\"\n"
              "    22  -> 34\n"
              "    26  \"WR\"\n"
              "    28    \" $\" \"b\"\n"
              "    32    \". \"\n"
              "    34  \"} \"\n");
}

// Pins the exact layout, which the listing cannot do because it does not show pad bytes. The
// lower-case keywords must give the same codes as the upper-case ones in the test before.
TEST_F(ReportScriptTest, IfElseBytesAsLaidOutByHand) {
    // Codes and holes are stored in native byte order, so the hand-written hex matches on
    // little-endian machines alone.
    if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "fixture is little-endian";
    const test::CompileResult r = Compile("if x write \"a\" else write \"bc\"");
    ASSERT_EQ(r.status, 0);
    // The target 0x24 is 36 and not 34 as in the test above, since "bc" needs a length byte, two
    // characters and a pad byte, which is two bytes more than "b" took.
    const std::string expected = test::Hex(
        "4649"        // "IF" (0x4946, low byte first)
        "2520 01 78"  // " %" name: length 1, "x" (even, no pad)
        "202E"        // ". " end of the condition
        "1A000000"    // hole: false branch at 26
        "5257"        // "WR"
        "2420 01 61"  // " $" string "a"
        "202E"        // ". "
        "5242"        // "BR"
        "24000000"    // hole: end at 36
        "5257"        // "WR"
        "2420 02 6263 00"  // " $" string "bc": length byte and two bytes are odd, one pad byte
        "202E"        // ". "
        "207D");      // "} " end of the script
    EXPECT_EQ(r.bytes, expected);
}

// One script and the shape expected for it: tokens in stream order, divided by bars, with operands
// shown but token offsets left out. To check a target by hand, count 2 bytes for a code, 4 for a
// number or a hole, and for a name or string its length plus one, rounded up to even.
struct ShapeCase {
    const char* source;
    const char* shape;
};

TEST_F(ReportScriptTest, StatementsAndExpressionsAreWrittenInPostfixOrder) {
    // Operands come before their operator, so the order of the codes shows precedence and
    // grouping. In 1 : 2 + 3 - 4 * 5 / 6 % 7 the colon binds loosest and is written last, while *
    // / % are taken from left to right before the minus. Some spellings share a code: <> and ><
    // give "!=", a single & gives "&&" and a single | gives "||". Defaults show too: a bare EXIT
    // gets the operand 0, and LEFT in JUSTIFY adds no code.
    const ShapeCase cases[] = {
        {"EXIT", R"("EX" | " #" 0 | ". " | "} ")"},
        {"EXIT 3", R"("EX" | " #" 3 | ". " | "} ")"},
        {"DATABASE", R"("DB" | "} ")"},
        {"DATABASE (NONETS, NOCOMPS, NOPINS, MODULAR, CROSSREF, NOGROUPING, GRAPHICS)",
         R"("DB" | "~N" | "~C" | "~P" | "MD" | "XR" | "~G" | "GR" | "} ")"},
        {"a = 1; a += 1; a -= 1",
         R"(" %" "a" | " #" 1 | ". " | "= " | " %" "a" | " #" 1 | ". " | "+=" | )"
         R"(" %" "a" | " #" 1 | ". " | "-=" | "} ")"},
        {"a *= 1; a /= 1; a := 1",
         R"(" %" "a" | " #" 1 | ". " | "*=" | " %" "a" | " #" 1 | ". " | "/=" | )"
         R"(" %" "a" | " #" 1 | ". " | ":=" | "} ")"},
        {"[\"n\" : 1] = 2",
         R"(" `" | " $" "n" | " #" 1 | "::" | ". " | " #" 2 | ". " | "= " | "} ")"},
        {"x = 1 : 2 + 3 - 4 * 5 / 6 % 7",
         R"(" %" "x" | " #" 1 | " #" 2 | " #" 3 | "+ " | " #" 4 | " #" 5 | "* " | " #" 6 | )"
         R"("/ " | " #" 7 | "% " | "- " | "::" | ". " | "= " | "} ")"},
        {"x = a == b && c < d || e >= f",
         R"(" %" "x" | " %" "a" | " %" "b" | "==" | " %" "c" | " %" "d" | "< " | "&&" | )"
         R"(" %" "e" | " %" "f" | ">=" | "||" | ". " | "= " | "} ")"},
        {"x = a <> b & c >< d | e != f",
         R"(" %" "x" | " %" "a" | " %" "b" | "!=" | " %" "c" | " %" "d" | "!=" | "&&" | )"
         R"(" %" "e" | " %" "f" | "!=" | "||" | ". " | "= " | "} ")"},
        {"x = a <= b > c",
         R"(" %" "x" | " %" "a" | " %" "b" | "<=" | " %" "c" | "> " | ". " | "= " | "} ")"},
        {"x = !a + -b",
         R"(" %" "x" | " %" "a" | " !" | " %" "b" | " -" | "+ " | ". " | "= " | "} ")"},
        {"x = -(1 + 2) * 3",
         R"(" %" "x" | " #" 1 | " #" 2 | "+ " | " -" | " #" 3 | "* " | ". " | "= " | "} ")"},
        // An assignment inside an expression takes everything to its right.
        {"x = 1 + y = 2 + 3",
         R"(" %" "x" | " #" 1 | " %" "y" | " #" 2 | " #" 3 | "+ " | "= " | "+ " | ". " | )"
         R"("= " | "} ")"},
        {"x = \"s\" : 2.5", R"(" %" "x" | " $" "s" | "fl" 2.5 | "::" | ". " | "= " | "} ")"},
        {"SETFILE a; APPENDFILE a; WRITE a; CALL a",
         R"(">_" | " %" "a" | ". " | "_>" | " %" "a" | ". " | "WR" | " %" "a" | ". " | )"
         R"("C>" | " %" "a" | ". " | "} ")"},
        {"COPY a; COPYEX a; RUN a; NOTIFY a",
         R"("CP" | " %" "a" | ". " | "CX" | " %" "a" | ". " | "RN" | " %" "a" | ". " | )"
         R"("NO" | " %" "a" | ". " | "} ")"},
        {"x = FLOAT(1) + INT(1, 2)",
         R"(" %" "x" | "FL" | " #" 1 | ". " | "IG" | " #" 1 | ". " | ".n" | " #" 2 | ". " | )"
         R"("+ " | ". " | "= " | "} ")"},
        {"JUSTIFY(a, 1); JUSTIFY(a, 1, LEFT)",
         R"("JU" | " %" "a" | ". " | " #" 1 | ". " | "JU" | " %" "a" | ". " | " #" 1 | ". " | )"
         R"("} ")"},
        {"JUSTIFY(a, 1, RIGHT); JUSTIFY(a, 1, FILL \"-\")",
         R"("JU" | " %" "a" | ". " | " #" 1 | ". " | "JR" | "JU" | " %" "a" | ". " | " #" 1 | )"
         R"(". " | "FC" | " $" "-" | ". " | "} ")"},
        {"JUSTIFY(a, 1, CENTER, FILL \"-\")",
         R"("JU" | " %" "a" | ". " | " #" 1 | ". " | "JC" | "FC" | " $" "-" | ". " | "} ")"},
        {"REPEAT(a, 1); TRUNC(a, 1); ASKSAVE(a, 1); ASKSAVEABORT(a, 1)",
         R"("RP" | " %" "a" | ". " | " #" 1 | ". " | "TR" | " %" "a" | ". " | " #" 1 | ". " | )"
         R"("SV" | " %" "a" | ". " | " #" 1 | ". " | "SA" | " %" "a" | ". " | " #" 1 | ". " | )"
         R"("} ")"},
        {"SUBSTRING(a, 1, 2); REPLACE(a, b, c)",
         R"("SS" | " %" "a" | ". " | " #" 1 | ". " | " #" 2 | ". " | )"
         R"("RC" | " %" "a" | ". " | " %" "b" | ". " | " %" "c" | ". " | "} ")"},
        {"x = POSITION(a, b, 1) + ASK(a, b, c)",
         R"(" %" "x" | "PO" | " %" "a" | ". " | " %" "b" | ". " | " #" 1 | ". " | )"
         R"("AK" | " %" "a" | ". " | " %" "b" | ". " | " %" "c" | ". " | "+ " | ". " | "= " | )"
         R"("} ")"},
        {"x = STRIPEXT(a, b, c) : LENGTH(a)",
         R"(" %" "x" | "SE" | " %" "a" | ". " | ", " | " %" "b" | ". " | ", " | " %" "c" | )"
         R"(". " | "LN" | " %" "a" | ". " | "::" | ". " | "= " | "} ")"},
        {"IF a WRITE 1; WRITE 2",
         R"("IF" | " %" "a" | ". " | -> 22 | "WR" | " #" 1 | ". " | "WR" | " #" 2 | ". " | "} ")"},
        // A dangling ELSE belongs to the nearest IF.
        {"IF a IF b WRITE 1 ELSE WRITE 2",
         R"("IF" | " %" "a" | ". " | -> 50 | "IF" | " %" "b" | ". " | -> 40 | "WR" | " #" 1 | )"
         R"(". " | "BR" | -> 50 | "WR" | " #" 2 | ". " | "} ")"},
    };
    // The source is streamed into the message because the loop would otherwise not tell which case
    // failed.
    for (const ShapeCase& c : cases) EXPECT_EQ(ShapeOf(c.source), c.shape) << c.source;
}

TEST_F(ReportScriptTest, LoopsArePatchedBehindTheirEnd) {
    // The hole behind a loop's code points just past the loop's own "} ". For an empty hierarchy
    // loop that is 2 for "HL", 4 for the hole, 2 each for kind and order and 2 for the end, so 12.
    // The order value adds 1 for BOTTOMUP and 2 for BY LEVEL, and both give 3. "SK" closes the
    // list of sort keys and is written even when there is no BY part. A BREAK has its own hole,
    // which gets the same target as the loop it leaves.
    const ShapeCase cases[] = {
        {"ITERATE SIMPLE HIERARCHY {}", R"("HL" | -> 12 | kind 0 | order 0 | "} " | "} ")"},
        {"ITERATE COMPLEX HIERARCHY TOPDOWN BY BRANCH {}",
         R"("HL" | -> 12 | kind 1 | order 0 | "} " | "} ")"},
        {"ITERATE SIMPLE HIERARCHY BOTTOMUP {}", R"("HL" | -> 12 | kind 0 | order 1 | "} " | "} ")"},
        {"ITERATE SIMPLE HIERARCHY BY LEVEL {}", R"("HL" | -> 12 | kind 0 | order 2 | "} " | "} ")"},
        {"ITERATE COMPLEX HIERARCHY BOTTOMUP BY LEVEL {}",
         R"("HL" | -> 12 | kind 1 | order 3 | "} " | "} ")"},
        {"ITERATE COMPONENTS {}", R"("CL" | -> 10 | "SK" | "} " | "} ")"},
        {"ITERATE NETS BY a, [b] {}",
         R"("NL" | -> 22 | " %" "a" | " `" | " %" "b" | ". " | "SK" | "} " | "} ")"},
        {"ITERATE COMPONENTS ITERATE PINS BY n {}",
         R"("CL" | -> 24 | "SK" | "PL" | -> 22 | " %" "n" | "SK" | "} " | "} " | "} ")"},
        {"ITERATE SIMPLE HIERARCHY ITERATE PORTS {}",
         R"("HL" | -> 22 | kind 0 | order 0 | "XL" | -> 20 | "SK" | "} " | "} " | "} ")"},
        {"ITERATE PROJECT ATTRIBUTES {}", R"("AL" | -> 10 | kind 5 | "} " | "} ")"},
        {"ITERATE COMPONENTS { ITERATE COMPONENT ATTRIBUTES {} }",
         R"("CL" | -> 20 | "SK" | "AL" | -> 18 | kind 2 | "} " | "} " | "} ")"},
        {"ITERATE NETS ITERATE PINS { ITERATE PIN ATTRIBUTES {}; ITERATE NET ATTRIBUTES {} }",
         R"("NL" | -> 40 | "SK" | "PL" | -> 38 | "SK" | "AL" | -> 26 | kind 1 | "} " | )"
         R"("AL" | -> 36 | kind 3 | "} " | "} " | "} " | "} ")"},
        {"ITERATE SIMPLE HIERARCHY ITERATE SHEET ATTRIBUTES {}",
         R"("HL" | -> 22 | kind 0 | order 0 | "AL" | -> 20 | kind 4 | "} " | "} " | "} ")"},
        {"DESCENTRULES {}", R"("->" | -> 8 | "} " | "} ")"},
        {"WHILE a { BREAK }",
         R"("WH" | -> 20 | " %" "a" | ". " | "BK" | -> 20 | "} " | "} ")"},
        // Each BREAK leaves its innermost loop.
        {"WHILE a { WHILE b BREAK; BREAK }",
         R"("WH" | -> 40 | " %" "a" | ". " | "WH" | -> 32 | " %" "b" | ". " | "BK" | -> 32 | )"
         R"("} " | "BK" | -> 40 | "} " | "} ")"},
        {"ITERATE COMPONENTS { WHILE 1 {}; BREAK }",
         R"("CL" | -> 32 | "SK" | "WH" | -> 24 | " #" 1 | ". " | "} " | "BK" | -> 32 | "} " | )"
         R"("} ")"},
        // DESCENTRULES is no loop of its own.
        {"WHILE 1 { DESCENTRULES { BREAK } }",
         R"("WH" | -> 30 | " #" 1 | ". " | "->" | -> 28 | "BK" | -> 30 | "} " | "} " | "} ")"},
        {"BLOCKDEF \"b\" { WRITE 1 }",
         R"("B{" | -> 24 | " $" "b" | ". " | "WR" | " #" 1 | ". " | "} " | "} ")"},
        // Iterators inside a block are checked when the block runs.
        {"BLOCKDEF \"b\" { ITERATE PINS {} }",
         R"("B{" | -> 24 | " $" "b" | ". " | "PL" | -> 22 | "SK" | "} " | "} " | "} ")"},
    };
    for (const ShapeCase& c : cases) EXPECT_EQ(ShapeOf(c.source), c.shape) << c.source;
}

// Leaving a loop must take its mark out of the nesting state again. If the mark of the first
// COMPONENTS loop stayed set, the NETS loop behind it would be refused as nested inside it.
TEST_F(ReportScriptTest, LeavingAnIteratorAllowsItAgain) {
    EXPECT_EQ(Compile("ITERATE COMPONENTS {}; ITERATE NETS {}; ITERATE COMPONENTS {}").status, 0);
    EXPECT_EQ(Compile("BLOCKDEF \"a\" {}; BLOCKDEF \"b\" {}; WHILE 1 {}; DESCENTRULES {}").status, 0);
    EXPECT_TRUE(ShownErrors().empty());
}

// ---- Lexer ----

TEST_F(ReportScriptTest, StatementsNeedNoSemicolonAfterABrace) {
    EXPECT_EQ(Compile("IF x { WRITE \"a\" } ELSE { WRITE \"b\" }").status, 0);
    EXPECT_EQ(Compile("{ WRITE \"a\" } WRITE \"b\"").status, 0);
    EXPECT_EQ(Compile("{ WRITE \"a\" }; WRITE \"b\"").status, 0);
    EXPECT_EQ(Compile("{ { WRITE \"a\" } }").status, 0);
    EXPECT_TRUE(ShownErrors().empty());
    // Plain braces only group statements and leave no trace in the tokens, so the end code appears
    // once, for the whole script.
    EXPECT_EQ(ShapeOf("{ a = 1 } b = 2"),
              R"(" %" "a" | " #" 1 | ". " | "= " | " %" "b" | " #" 2 | ". " | "= " | "} ")");
    const ShownError e = ErrorOf("WRITE \"a\"\n  WRITE \"b\"");
    EXPECT_EQ(e.message, "Bad syntax.");
    EXPECT_EQ(e.line, 2);
    EXPECT_EQ(e.column, 2);
}

TEST_F(ReportScriptTest, ContextKeywordsAreNamesOutsideAnIterateHead) {
    // Names keep the case they were written in, as "Nets" shows, although keywords are matched in
    // any case.
    EXPECT_EQ(ShapeOf("components = 1; Nets = 2"),
              R"(" %" "components" | " #" 1 | ". " | "= " | " %" "Nets" | " #" 2 | ". " | "= " | "} ")");
    EXPECT_EQ(ShapeOf("pins = 1; attributes = net : pin : component : sheet : project"),
              R"(" %" "pins" | " #" 1 | ". " | "= " | " %" "attributes" | " %" "net" | " %" "pin" | )"
              R"("::" | " %" "component" | "::" | " %" "sheet" | "::" | " %" "project" | "::" | ". " | )"
              R"("= " | "} ")");
    // The same word is a keyword right after ITERATE and a name after BY and in the body. The
    // target 48 also shows the padding: "components" has 10 characters, so with its length byte it
    // fills 11 bytes and is padded to 12.
    EXPECT_EQ(ShapeOf("ITERATE components BY components { components = 1 }"),
              R"("CL" | -> 48 | " %" "components" | "SK" | " %" "components" | " #" 1 | ". " | )"
              R"("= " | "} " | "} ")");
    // The keywords of the attributes loop stay keywords up to ATTRIBUTES.
    EXPECT_EQ(ShapeOf("ITERATE project Attributes { WRITE project }"),
              R"("AL" | -> 24 | kind 5 | "WR" | " %" "project" | ". " | "} " | "} ")");
}

TEST_F(ReportScriptTest, ReservedWordsNeedQuotesAsNames) {
    EXPECT_EQ(ErrorOf("left = 1").message, "Bad syntax.");
    // Single quotes make a name token and not a string, so a reserved word or a name with blanks
    // can be a variable. The backslash escape works inside them as well.
    EXPECT_EQ(ShapeOf("'left' = 1; 'a b\\'c' = 2"),
              R"(" %" "left" | " #" 1 | ". " | "= " | " %" "a b'c" | " #" 2 | ". " | "= " | "} ")");
    // The word include has a meaning only behind a hash, so on its own it stays an ordinary name.
    EXPECT_EQ(ShapeOf("include = 1"), R"(" %" "include" | " #" 1 | ". " | "= " | "} ")");
}

TEST_F(ReportScriptTest, StringEscapes) {
    // \t TAB, \n and \r CR, \l LF, in either case; any other character stands for itself.
    EXPECT_EQ(ShapeOf(R"(WRITE "\t\n\l\r\T\N\L\R\q\"\\")"),
              R"("WR" | " $" "\t\n\l\n\t\n\l\nq\"\\" | ". " | "} ")");
    // Looks at the bytes themselves, since the listing shows control characters as escapes. Offset
    // 4 follows "WR" and the string code, so the four bytes are the length 3 and then TAB, CR and
    // LF.
    const test::CompileResult r = Compile(R"(WRITE "\t\n\l")");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.bytes.substr(4, 4), std::string("\x03\x09\x0D\x0A", 4));
}

TEST_F(ReportScriptTest, StringsEndAtTheLineEndAndKeep250Characters) {
    // An unclosed literal ends before the line end, and the text on the next line is read as
    // usual. This is why the semicolon at the start of the second line still separates the two
    // statements.
    EXPECT_EQ(ShapeOf("WRITE \"abc\n; WRITE 'x\n"),
              R"("WR" | " $" "abc" | ". " | "WR" | " %" "x" | ". " | "} ")");
    const test::CompileResult r = Compile("WRITE \"" + std::string(250, 'z') + "\"");
    ASSERT_EQ(r.status, 0);
    // The length is kept in one byte. The cast is needed because char may be signed, and 250 would
    // then read as -6.
    EXPECT_EQ(uint8_t(r.bytes[4]), 250);
    EXPECT_EQ(r.bytes.substr(5, 250), std::string(250, 'z'));
}

// A longer literal is refused where it starts, never cut without a word.
TEST_F(ReportScriptTest, AStringLiteralLongerThan250CharactersIsRefusedWithItsPlace) {
    // 251 is the first length over the limit. The longer ones show that the place of the error
    // does not depend on how far the literal runs.
    for (const size_t length : {251u, 300u, 1000u}) {
        SCOPED_TRACE(length);
        const ShownError e = ErrorOf("WRITE 1;\n  WRITE \"" + std::string(length, 'z') + "\"");
        EXPECT_EQ(e.code, kScriptStringTooLong);
        EXPECT_EQ(e.message, "A string literal is longer than 250 characters.");
        EXPECT_EQ(e.line, 2);
        // Column 8 is the opening quote: two blanks, the five letters of WRITE and one more blank
        // come before it.
        EXPECT_EQ(e.column, 8);
    }
}

TEST_F(ReportScriptTest, NumbersWithAPointAreFloats) {
    // A point at either end of the digits is enough to make a float, so .5 and 5. both count. The
    // colons join from left to right, which puts a "::" after each operand from the second on.
    EXPECT_EQ(ShapeOf("x = 1.5 : .5 : 5. : 42 : 007"),
              R"(" %" "x" | "fl" 1.5 | "fl" 0.5 | "::" | "fl" 5 | "::" | " #" 42 | "::" | " #" 7 | )"
              R"("::" | ". " | "= " | "} ")");
    // Integers are unsigned 32-bit; more digits than that stay exact as a float.
    EXPECT_EQ(ShapeOf("x = 4294967295 : 4294967296"),
              R"(" %" "x" | " #" 4294967295 | "fl" 4294967296 | "::" | ". " | "= " | "} ")");
}

TEST_F(ReportScriptTest, CommentsRunToTheLineEnd) {
    // The last statement makes sure that the slash of /= is not taken for the start of a comment.
    EXPECT_EQ(ShapeOf("// WRITE 1\r\nWRITE 2 // WRITE 3\n; x /= 4 // end"),
              R"("WR" | " #" 2 | ". " | " %" "x" | " #" 4 | ". " | "/=" | "} ")");
}

TEST_F(ReportScriptTest, AHashNotFollowedByIncludeIsASyntaxError) {
    const ShownError e = ErrorOf("WRITE 1;\n # WRITE 2");
    EXPECT_EQ(e.message, "Bad syntax.");
    EXPECT_EQ(e.line, 2);
    EXPECT_EQ(e.column, 1);
    EXPECT_EQ(ErrorOf("###").message, "Bad syntax.");
}

TEST_F(ReportScriptTest, StrayBytesAreSyntaxErrors) {
    // The length 17 is passed because the plain constructor would stop at the zero byte and leave
    // a valid script of 8 characters. The zero at column 8 must be reported as a stray character
    // and must not end the text early.
    const ShownError zero = ErrorOf(std::string("WRITE 1;\0 WRITE 2", 17));
    EXPECT_EQ(zero.message, "Bad syntax.");
    EXPECT_EQ(zero.column, 8);
    EXPECT_EQ(ErrorOf("WRITE @").column, 6);
}

TEST_F(ReportScriptTest, LineNumbersFollowEveryLineEnd) {
    EXPECT_EQ(ErrorOf("WRITE 1;\r\nWRITE 2;\rWRITE 3;\nWRITE 4;\n\rBREAK").line, 5);
    EXPECT_EQ(ErrorOf("WRITE 1;\n\nBREAK").line, 3);
}

// ---- Errors ----

TEST_F(ReportScriptTest, BreakOutsideALoopShowsItsLineAndCaret) {
    const std::string path = Write("break.SXP", "WRITE \"a\";\n\tIF x  BREAK\n");
    const test::CompileResult r = CompileFile(path);
    // The caller does not get the script error code as the status. The error has already gone to
    // the error hook by then, and the compile returns kUserCancelled, while the code itself is
    // found in the report.
    EXPECT_EQ(r.status, status::kUserCancelled);
    ASSERT_EQ(ShownErrors().size(), 1u);
    const ShownError& e = ShownErrors()[0];
    EXPECT_EQ(e.kind, ScriptErrorKind::kScript);
    EXPECT_EQ(e.code, kScriptBadBreak);
    EXPECT_EQ(e.message, "Illegal use of a BREAK statement.");
    EXPECT_EQ(e.fileName, "break.SXP");
    EXPECT_EQ(e.path, path);
    EXPECT_EQ(e.line, 2);
    EXPECT_EQ(e.column, 7);
    EXPECT_EQ(e.sourceLine, "\tIF x  BREAK");
    // The caret line repeats the tab of the source line and fills the rest with blanks, so the
    // caret stands under BREAK at whatever tab width the text is shown.
    EXPECT_EQ(e.caretLine, "\t      ^");
}

TEST_F(ReportScriptTest, TheDefaultReportGoesToStandardError) {
    // A null hook selects the built-in report, which writes the formatted text to standard error.
    // The capture below has to start before the compile, or the text would go past it.
    SetScriptErrorHook(nullptr);
    Write("top.SXP", "BREAK\n");
    testing::internal::CaptureStderr();
    const test::CompileResult r = CompileFile(dir_.file("top.SXP"));
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.status, status::kUserCancelled);
    // The printed column is one higher than the stored one, so the stored column 0 shows as 1.
    EXPECT_EQ(shown, "top.SXP:1:1: Illegal use of a BREAK statement.\nBREAK\n^\n");
}

TEST_F(ReportScriptTest, FormattedReports) {
    ScriptErrorReport r{};
    r.kind = ScriptErrorKind::kScript;
    r.message = "Could not find file:\r    \"x\"";
    r.fileName = "a.SXP";
    r.line = 3;
    r.column = 4;
    r.sourceLine = "COPY x";
    r.caretLine = "    ^";
    // The CR inside a message is the line break of the message text and is printed as a newline.
    EXPECT_EQ(FormatScriptError(r), "a.SXP:3:5: Could not find file:\n    \"x\"\nCOPY x\n    ^\n");
    // A status report prints the code and ignores the message still set from the first case. An
    // empty caret line is left out together with its newline.
    r.kind = ScriptErrorKind::kStatus;
    r.code = -108;
    r.caretLine = "";
    EXPECT_EQ(FormatScriptError(r), "a.SXP:3:5: error -108\nCOPY x\n");
    r.kind = ScriptErrorKind::kAlert;
    r.message = "yacc stack overflow";
    r.line = 0;
    EXPECT_EQ(FormatScriptError(r), "a.SXP: yacc stack overflow\n");
}

TEST_F(ReportScriptTest, TheCaretSkipsTheTailBytesOfCharacters) {
    // The accented letter is two UTF-8 bytes, so BREAK starts at byte 12, but the caret line has
    // only 10 blanks behind its tab because the second byte of the letter takes no room on screen.
    // BREAK is a syntax error here since no semicolon comes before it.
    const ShownError e = ErrorOf("\tWRITE \"\xC3\xA9\" BREAK");
    EXPECT_EQ(e.column, 12);
    EXPECT_EQ(e.caretLine, "\t          ^");
}

TEST_F(ReportScriptTest, ASyntaxErrorAtTheEndPointsBehindTheText) {
    // The text has 10 bytes, at columns 0 to 9, so column 10 is the place just behind the last
    // one.
    const ShownError e = ErrorOf("WRITE (1 +");
    EXPECT_EQ(e.message, "Bad syntax.");
    EXPECT_EQ(e.line, 1);
    EXPECT_EQ(e.column, 10);
    EXPECT_EQ(e.caretLine, "          ^");
}

// A script and the code of the error that must be reported for it.
struct ErrorCase {
    const char* source;
    OSStatus code;
};

TEST_F(ReportScriptTest, NestingErrors) {
    // Without braces the body of an iterator is the next statement, so two heads in a row are two
    // nested levels. Which code comes back depends on the inner statement: PINS, DESCENTRULES,
    // ATTRIBUTES, BREAK and BLOCKDEF have codes of their own for a wrong place, and other
    // conflicts give the general nesting error.
    const ErrorCase cases[] = {
        {"ITERATE COMPONENTS ITERATE COMPONENTS {}", kScriptBadNesting},
        {"ITERATE NETS ITERATE COMPONENTS {}", kScriptBadNesting},
        {"ITERATE COMPONENTS ITERATE NETS {}", kScriptBadNesting},
        {"ITERATE PINS {}", kScriptBadPins},
        {"ITERATE PORTS {}", kScriptBadNesting},
        {"ITERATE SIMPLE HIERARCHY ITERATE COMPONENTS ITERATE PORTS {}", kScriptBadNesting},
        {"ITERATE SIMPLE HIERARCHY ITERATE PORTS ITERATE COMPONENTS {}", kScriptBadNesting},
        {"DESCENTRULES ITERATE COMPONENTS {}", kScriptBadNesting},
        {"DESCENTRULES DESCENTRULES {}", kScriptBadNesting},
        {"ITERATE COMPONENTS DESCENTRULES {}", kScriptBadDescentRules},
        {"ITERATE PIN ATTRIBUTES {}", kScriptBadAttributesScope},
        {"ITERATE COMPONENTS ITERATE NET ATTRIBUTES {}", kScriptBadAttributesScope},
        {"ITERATE NETS ITERATE COMPONENT ATTRIBUTES {}", kScriptBadAttributesScope},
        {"ITERATE SHEET ATTRIBUTES {}", kScriptBadAttributesScope},
        {"ITERATE SIMPLE HIERARCHY ITERATE PORTS ITERATE NET ATTRIBUTES {}", kScriptBadAttributesScope},
        {"ITERATE PROJECT ATTRIBUTES ITERATE PROJECT ATTRIBUTES {}", kScriptBadNesting},
        {"BREAK", kScriptBadBreak},
        {"DESCENTRULES BREAK", kScriptBadBreak},
        {"BLOCKDEF \"a\" { BREAK }", kScriptBadBreak},
        {"WHILE 1 BLOCKDEF \"a\" {}", kScriptBadBlock},
        {"BLOCKDEF \"a\" BLOCKDEF \"b\" {}", kScriptBadBlock},
        {"ITERATE COMPONENTS BLOCKDEF \"a\" {}", kScriptBadBlock},
        {"DESCENTRULES BLOCKDEF \"a\" {}", kScriptBadBlock},
        // The first error wins.
        {"BREAK; ITERATE PINS {}", kScriptBadBreak},
    };
    for (const ErrorCase& c : cases) {
        const ShownError e = ErrorOf(c.source);
        EXPECT_EQ(e.code, c.code) << c.source;
        EXPECT_EQ(e.kind, ScriptErrorKind::kScript) << c.source;
    }
    // PROJECT attributes need no enclosing iterator and are accepted even inside PORTS, where NET
    // attributes were refused above.
    EXPECT_EQ(Compile("ITERATE SIMPLE HIERARCHY ITERATE PORTS ITERATE PROJECT ATTRIBUTES {}").status, 0);
    // A block body may not BREAK out of the block, but a loop inside the block can be left as
    // usual.
    EXPECT_EQ(Compile("BLOCKDEF \"a\" { WHILE 1 BREAK }").status, 0);
}

TEST_F(ReportScriptTest, PinsOutsideComponentsAndNetsShowsItsMessage) {
    const ShownError e = ErrorOf("ITERATE PINS BY PinNumber { WRITE PinNumber }");
    EXPECT_EQ(e.message, "Illegal use of a PINS Iterator.");
    EXPECT_EQ(e.line, 1);
    // The error points at PINS and not at ITERATE, since the word behind ITERATE decides whether
    // the loop is allowed here.
    EXPECT_EQ(e.column, 8);
}

TEST_F(ReportScriptTest, ValidateNestRules) {
    // bits holds the levels already open, bit is the level to be entered, and kind is the
    // attribute kind, which matters only when bit is kNestAttributes.
    struct Case {
        uint16_t bits, bit, kind;
        OSStatus result;
    };
    // PINS needs COMPONENTS or NETS around it. PORTS needs a hierarchy with neither COMPONENTS nor
    // PINS open, though NETS may be. Inside PINS both component and net attributes are in scope,
    // whichever loop the pins came from. Kind 6 lies past the project kind, 5, and is refused.
    const Case cases[] = {
        {0, kNestComponents, 0, 0},
        {kNestComponents, kNestComponents, 0, kScriptBadNesting},
        {kNestNets, kNestComponents, 0, kScriptBadNesting},
        {kNestComponents, kNestNets, 0, kScriptBadNesting},
        {kNestHierarchy, kNestComponents, 0, 0},
        {0, kNestPins, 0, kScriptBadPins},
        {kNestHierarchy, kNestPins, 0, kScriptBadPins},
        {kNestComponents, kNestPins, 0, 0},
        {kNestNets, kNestPins, 0, 0},
        {0, kNestPorts, 0, kScriptBadNesting},
        {kNestHierarchy, kNestPorts, 0, 0},
        {kNestHierarchy | kNestComponents, kNestPorts, 0, kScriptBadNesting},
        {kNestHierarchy | kNestNets | kNestPins, kNestPorts, 0, kScriptBadNesting},
        {kNestHierarchy | kNestNets, kNestPorts, 0, 0},
        {kNestHierarchy | kNestPorts, kNestComponents, 0, kScriptBadNesting},
        {kNestHierarchy | kNestPorts, kNestAttributes, kRptSheetAttributes, 0},
        {kNestDescentRules, kNestAttributes, kRptProjectAttributes, kScriptBadNesting},
        {kNestDescentRules, kNestDescentRules, 0, kScriptBadNesting},
        {kNestHierarchy, kNestDescentRules, 0, kScriptBadDescentRules},
        {0, kNestDescentRules, 0, 0},
        {0, kNestAttributes, kRptPinAttributes, kScriptBadAttributesScope},
        {kNestPins, kNestAttributes, kRptPinAttributes, 0},
        {kNestComponents, kNestAttributes, kRptComponentAttributes, 0},
        {kNestNets | kNestPins, kNestAttributes, kRptComponentAttributes, 0},
        {kNestNets, kNestAttributes, kRptComponentAttributes, kScriptBadAttributesScope},
        {kNestNets, kNestAttributes, kRptNetAttributes, 0},
        {kNestComponents | kNestPins, kNestAttributes, kRptNetAttributes, 0},
        {kNestComponents, kNestAttributes, kRptNetAttributes, kScriptBadAttributesScope},
        {kNestHierarchy, kNestAttributes, kRptSheetAttributes, 0},
        {kNestComponents, kNestAttributes, kRptSheetAttributes, kScriptBadAttributesScope},
        {0, kNestAttributes, kRptProjectAttributes, 0},
        {0, kNestAttributes, 6, kScriptBadAttributesScope},
        {kNestAttributes, kNestAttributes, kRptProjectAttributes, kScriptBadNesting},
    };
    for (const Case& c : cases) {
        // ValidateNest changes the set through the pointer, so each case works on a copy and the
        // original stays at hand for the comparison.
        uint16_t bits = c.bits;
        EXPECT_EQ(ValidateNest(c.bit, &bits, c.kind), c.result) << c.bits << " " << c.bit;
        // The new level is added only on success. A refused level must leave the set as it was.
        EXPECT_EQ(bits, c.result ? c.bits : uint16_t(c.bits | c.bit));
    }
}

TEST_F(ReportScriptTest, ScriptErrorMessages) {
    struct Case {
        OSStatus code;
        const char* text;
    };
    const Case cases[] = {
        {kScriptBadSyntax, "Bad syntax."},
        {kScriptBadNesting, "Illegal nesting of an Iterator statement."},
        {kScriptBadPins, "Illegal use of a PINS Iterator."},
        {kScriptBadDescentRules, "Illegal use of a DESCENTRULES statement."},
        {kScriptBadBreak, "Illegal use of a BREAK statement."},
        {kScriptBadBlock, "Cannot define a BLOCK at this location."},
        {kScriptIncludesTooDeep, "Too many nested include files."},
        {kScriptIncludeNotFound, "Could not find include file."},
        {kScriptNullName, "A null variable name has been produced by an expression."},
        {kScriptBadAttributesScope, "Invalid scope for an ATTRIBUTES iterator."},
    };
    char text[256];
    for (const Case& c : cases) {
        EXPECT_TRUE(GetScriptErrorMessage(c.code, text, sizeof text, nullptr));
        EXPECT_STREQ(text, c.text);
    }
    const std::string longName(100, 'n');
    // The name is cut to 63 characters inside the message, so a long path cannot push out the rest
    // of the text. The CR is the message's own line break.
    EXPECT_TRUE(GetScriptErrorMessage(kScriptFileNotFound, text, sizeof text, longName.c_str()));
    EXPECT_EQ(std::string(text), "Could not find file:\r    \"" + std::string(63, 'n') + "\"");
    // EXIT has a code like the errors but no text. The function then returns false and empties the
    // buffer, so text left from the call before cannot be shown by mistake.
    EXPECT_FALSE(GetScriptErrorMessage(kScriptExit, text, sizeof text, nullptr));
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(GetScriptErrorMessage(-108, text, sizeof text, nullptr));
    // A small buffer gets a cut message.
    EXPECT_TRUE(GetScriptErrorMessage(kScriptBadSyntax, text, 4, nullptr));
    // The size counts the closing zero, so a buffer of 4 holds three characters.
    EXPECT_STREQ(text, "Bad");
}

TEST_F(ReportScriptTest, AStackOverflowIsShownAsAMessage) {
    // Each open parenthesis waits on the parser's stack for its partner, so 12000 of them exhaust
    // it. The failure has to arrive as a report of its own kind and not as a syntax error.
    const ShownError e = ErrorOf("x = " + std::string(12000, '('));
    EXPECT_EQ(e.kind, ScriptErrorKind::kAlert);
    EXPECT_EQ(e.message, "yacc stack overflow");
}

TEST_F(ReportScriptTest, FilesThatCannotBeReadAreNotCompiled) {
    FileSpec spec;
    // A FileSpec can be made for a file that does not exist, so the failure comes only when the
    // compiler tries to read it.
    ASSERT_EQ(FileSpecFromURL(dir_.file("missing.SXP"), &spec, false, nullptr), 0);
    // Starts with a non-null value to prove that a failed call sets the handle to null, so that a
    // caller does not free or read a stale one.
    Handle tokens = reinterpret_cast<Handle>(1);
    EXPECT_EQ(TokenizeScript(nullptr, &spec, &tokens), status::kNotFound);
    EXPECT_EQ(tokens, nullptr);
    std::filesystem::create_directory(dir_.file("folder.SXP"));
    ASSERT_EQ(FileSpecFromURL(dir_.file("folder.SXP"), &spec, false, nullptr), 0);
    EXPECT_EQ(TokenizeScript(nullptr, &spec, &tokens), status::kIsFolder);
    // A script that cannot be opened is reported by status alone. Nothing goes to the error hook,
    // because there is no script text to point into.
    EXPECT_TRUE(ShownErrors().empty());
}

TEST_F(ReportScriptTest, AnEmptyScriptIsTheEndAlone) {
    EXPECT_EQ(ShapeOf(""), R"("} ")");
    // Empty statements, comments and empty braces are accepted and add no tokens.
    EXPECT_EQ(ShapeOf(" ;;\n// nothing\n{}"), R"("} ")");
}

TEST_F(ReportScriptTest, CompilingFromAStream) {
    test::HandleStream source("WRITE 1");
    FileSpec spec;
    // The spec gets a name but no folder. The name serves for error reports, while the text comes
    // from the stream.
    ClearFileSpec(&spec);
    SetFileSpecName(&spec, "memory.SXP");
    Handle tokens = nullptr;
    ASSERT_EQ(TokenizeScriptStream(nullptr, &spec, source.stream, &tokens), 0);
    std::string listing;
    EXPECT_EQ(DisassembleTokenStream(*tokens, SizeOfHandle(tokens), &listing), 0);
    EXPECT_EQ(Shape(listing), R"("WR" | " #" 1 | ". " | "} ")");
    // The caller owns the token handle and must free it. It goes here because the next call uses
    // the same variable.
    MemFree(tokens);
    // With no folder of its own a script finds include files by absolute path only.
    test::HandleStream include("#include \"x.inc\"");
    EXPECT_EQ(TokenizeScriptStream(nullptr, &spec, include.stream, &tokens), status::kUserCancelled);
    ASSERT_EQ(ShownErrors().size(), 1u);
    EXPECT_EQ(ShownErrors()[0].message, "Could not find include file.");
    EXPECT_EQ(ShownErrors()[0].fileName, "memory.SXP");
}

// ---- Include files ----

TEST_F(ReportScriptTest, IncludedTokensFollowTheIncludeStatement) {
    Write("lib.inc", "WRITE \"lib\"");
    // The included text is read as if it stood in place of the statement. Since lib.inc does not
    // end its WRITE with a semicolon, the main script has to supply one on the line after the
    // include.
    EXPECT_EQ(ShapeOf("WRITE 1;\n#include \"lib.inc\"\n; WRITE 2"),
              R"("WR" | " #" 1 | ". " | "WR" | " $" "lib" | ". " | "WR" | " #" 2 | ". " | "} ")");
    // The name is looked up without regard to case.
    EXPECT_EQ(ShapeOf("# INCLUDE \"LIB.INC\""), R"("WR" | " $" "lib" | ". " | "} ")");
    // This include ends with a brace, so the statement behind it needs no semicolon, just as
    // within a single file.
    Write("block.inc", "IF x { WRITE 3 }");
    EXPECT_EQ(ShapeOf("#include \"block.inc\"\nWRITE 4"),
              R"("IF" | " %" "x" | ". " | -> 22 | "WR" | " #" 3 | ". " | "WR" | " #" 4 | ". " | "} ")");
}

TEST_F(ReportScriptTest, IncludePathsAreRelativeToTheIncludingFile) {
    Write("inc/a.inc", "WRITE \"a\";\n#include \"b.inc\"");
    Write("inc/b.inc", "WRITE \"b\"");
    Write("inc/deeper/c.inc", "WRITE \"c\"");
    Write("up.inc", "WRITE \"up\"");
    // a.inc asks for b.inc by plain name and must get the one beside it in inc, although the
    // script that started the chain lies one folder higher.
    const char* expected = R"("WR" | " $" "a" | ". " | "WR" | " $" "b" | ". " | "} ")";
    EXPECT_EQ(ShapeOf("#include \"inc/a.inc\""), expected);
    // Four backslashes in C++ are two in the script, which the string escape turns into one, so
    // the name looked up is inc\a.inc with a backslash as separator.
    EXPECT_EQ(ShapeOf("#include \"inc\\\\a.inc\""), expected);
    // The classic Mac form is accepted too: a leading colon marks a path relative to the current
    // folder, and further colons separate its parts.
    EXPECT_EQ(ShapeOf("#include \":inc:a.inc\""), expected);
    EXPECT_EQ(ShapeOf("#include \"./inc/deeper/../a.inc\""), expected);
    Write("inc/d.inc", "#include \"../up.inc\"");
    EXPECT_EQ(ShapeOf("#include \"inc/d.inc\""), R"("WR" | " $" "up" | ". " | "} ")");
    // An absolute path stays absolute.
    EXPECT_EQ(ShapeOf("#include \"" + dir_.file("inc/deeper/c.inc") + "\""),
              R"("WR" | " $" "c" | ". " | "} ")");
}

TEST_F(ReportScriptTest, APlainNameIsSearchedInSubFolders) {
    Write("x/a/deep.inc", "WRITE \"deep\"");
    Write("x/b/deep.inc", "WRITE \"other\"");
    // Both sub-folders hold the file and the one in x/a must win, so the result may not depend on
    // the order in which the file system lists folders.
    EXPECT_EQ(ShapeOf("#include \"deep.inc\""), R"("WR" | " $" "deep" | ". " | "} ")");
}

TEST_F(ReportScriptTest, TheSubFolderSearchDoesNotFollowLinkedFolders) {
    test::TempDir outside;
    test::WriteFile(outside.file("hidden.inc"), "WRITE 1");
    std::filesystem::create_directory(dir_.file("sub"));
    // This link leads back to the folder being searched, so a search that followed it would go
    // round in circles. The second link leads to a folder outside, whose file must not turn up by
    // its plain name.
    std::filesystem::create_directory_symlink(dir_.path(), dir_.file("sub/loop"));
    std::filesystem::create_directory_symlink(outside.path(), dir_.file("sub/link"));
    const ShownError e = ErrorOf("WRITE 0;\n#include \"missing.inc\"");
    EXPECT_EQ(e.message, "Could not find include file.");
    EXPECT_EQ(e.line, 2);
    // Column 9 is the opening quote of the name, behind the hash, the seven letters of include and
    // a blank.
    EXPECT_EQ(e.column, 9);
    EXPECT_EQ(e.caretLine, "         ^");
    EXPECT_EQ(ErrorOf("#include \"hidden.inc\"").code, kScriptIncludeNotFound);
    // A path through the link is taken as it is written.
    EXPECT_EQ(ShapeOf("#include \"sub/link/hidden.inc\""), R"("WR" | " #" 1 | ". " | "} ")");
    // A linked file is a file.
    Write("target.txt", "WRITE 2");
    std::filesystem::create_symlink(dir_.file("target.txt"), dir_.file("linked.inc"));
    EXPECT_EQ(ShapeOf("#include \"linked.inc\""), R"("WR" | " #" 2 | ". " | "} ")");
}

TEST_F(ReportScriptTest, OnlyRegularFilesAreIncluded) {
    std::filesystem::create_directory(dir_.file("folder.inc"));
    // A folder, a device, a file that does not exist, an empty name and a colon path to nothing
    // all give the same error. The first two do exist, so a mere test for existence would let them
    // through.
    EXPECT_EQ(ErrorOf("#include \"folder.inc\"").code, kScriptIncludeNotFound);
    EXPECT_EQ(ErrorOf("#include \"/dev/null\"").code, kScriptIncludeNotFound);
    EXPECT_EQ(ErrorOf("#include \"inc/none.inc\"").code, kScriptIncludeNotFound);
    EXPECT_EQ(ErrorOf("#include \"\"").code, kScriptIncludeNotFound);
    EXPECT_EQ(ErrorOf("#include \"Disk:Folder:none.inc\"").code, kScriptIncludeNotFound);
}

TEST_F(ReportScriptTest, EightNestedIncludesAreTheMost) {
    // Each file has an empty first line and includes the next one on its second line, so the
    // reported line can be told apart from a default of 1.
    for (int i = 1; i <= 9; ++i) {
        const std::string next = i < 9 ? "#include \"f" + std::to_string(i + 1) + ".inc\"" : "WRITE 9";
        Write("f" + std::to_string(i) + ".inc", "\n" + next);
    }
    // Starting at f2.inc opens the eight files f2 to f9. The script itself is not counted.
    Write("eight.SXP", "#include \"f2.inc\"");
    EXPECT_EQ(CompileFile(dir_.file("eight.SXP")).status, 0);
    EXPECT_TRUE(ShownErrors().empty());
    // Starting at f1.inc makes f9.inc the ninth level. The error is shown in f8.inc, at the
    // include that would have gone too deep, and f9.inc is not opened.
    const ShownError e = ErrorOf("#include \"f1.inc\"");
    EXPECT_EQ(e.message, "Too many nested include files.");
    EXPECT_EQ(e.fileName, "f8.inc");
    EXPECT_EQ(e.line, 2);
    EXPECT_EQ(e.sourceLine, "#include \"f9.inc\"");
}

TEST_F(ReportScriptTest, AnIncludeOfItselfEndsWithAnError) {
    const std::string path = Write("self.SXP", "WRITE 1;\n#include \"self.SXP\"\n");
    // It is the depth limit that stops a file from including itself, so the message speaks of
    // nesting and not of a cycle.
    EXPECT_EQ(CompileFile(path).status, status::kUserCancelled);
    ASSERT_EQ(ShownErrors().size(), 1u);
    EXPECT_EQ(ShownErrors()[0].message, "Too many nested include files.");
    EXPECT_EQ(ShownErrors()[0].fileName, "self.SXP");
    EXPECT_EQ(ShownErrors()[0].line, 2);
    ShownErrors().clear();
    Write("a.inc", "#include \"b.inc\"");
    Write("b.inc", "#include \"A.INC\"");
    // a.inc and b.inc take turns, a.inc on odd levels and b.inc on even ones. The eighth level is
    // therefore b.inc, and its attempt to open a ninth is the one refused.
    EXPECT_EQ(ErrorOf("#include \"a.inc\"").fileName, "b.inc");
    // The same file may be included again once it has ended.
    Write("once.inc", "WRITE 1");
    EXPECT_EQ(ShapeOf("#include \"once.inc\"\n;#include \"once.inc\""),
              R"("WR" | " #" 1 | ". " | "WR" | " #" 1 | ". " | "} ")");
}

TEST_F(ReportScriptTest, ErrorsInIncludeFilesNameTheirFile) {
    Write("lib/bad.inc", "WRITE 1;\n\n  ITERATE PINS {}");
    const ShownError e = ErrorOf("WRITE 0;\n#include \"lib/bad.inc\"\nWRITE 2");
    EXPECT_EQ(e.message, "Illegal use of a PINS Iterator.");
    EXPECT_EQ(e.fileName, "bad.inc");
    EXPECT_EQ(e.path, dir_.file("lib/bad.inc"));
    EXPECT_EQ(e.line, 3);
    EXPECT_EQ(e.column, 10);
    EXPECT_EQ(e.sourceLine, "  ITERATE PINS {}");
    EXPECT_EQ(e.caretLine, "          ^");
    // A syntax error at the end of an include file shows in the including file.
    Write("open.inc", "WRITE (");
    const ShownError end = ErrorOf("#include \"open.inc\"\n;WRITE 1");
    EXPECT_EQ(end.fileName, "main.SXP");
    EXPECT_EQ(end.line, 2);
}

// A made-up address that only has to be recognised again when the search function is called.
// Nothing in these tests reads through it.
ProjectRecord* const kProject = reinterpret_cast<ProjectRecord*>(0x1000);
// The search hook is a plain function and cannot carry data of its own, so the folder to search
// and the names asked for are kept in globals. The test sets both before it compiles.
std::string gPathListFolder;
std::vector<std::string> gPathListNames;

// Stands in for the project's path list: it records the name and looks in one folder. It tests for
// existence first because FileSpecFromURL also succeeds for a missing file, and a true result
// would then end the search with nothing to read.
bool SearchPathList(ProjectRecord* project, const char* name, FileSpec* found) {
    EXPECT_EQ(project, kProject);
    gPathListNames.push_back(name);
    const std::string path = gPathListFolder + "/" + name;
    return std::filesystem::exists(path) && FileSpecFromURL(path, found, false, nullptr) == 0;
}

TEST_F(ReportScriptTest, IncludesAreSearchedInTheProjectsPathList) {
    test::TempDir other;
    gPathListFolder = other.path();
    gPathListNames.clear();
    test::WriteFile(other.file("shared.inc"), "WRITE \"shared\"");
    Write("here.inc", "WRITE \"here\"");
    Write("sub/shared.inc", "WRITE \"sub\"");
    SetScriptPathListSearch(SearchPathList);
    const std::string path = Write("p.SXP", "#include \"shared.inc\"; #include \"here.inc\"");
    const test::CompileResult r = CompileFile(path, kProject);
    ASSERT_EQ(r.status, 0);
    // The path list comes after the script's own folder and before its sub-folders.
    EXPECT_EQ(Shape(r.listing), R"("WR" | " $" "shared" | ". " | "WR" | " $" "here" | ". " | "} ")");
    // here.inc lies beside the script and is found before the path list is reached, so only
    // shared.inc was asked for.
    EXPECT_EQ(gPathListNames, std::vector<std::string>{"shared.inc"});
    // Without a project the path list is not asked.
    EXPECT_EQ(Shape(CompileFile(path).listing), R"("WR" | " $" "sub" | ". " | "WR" | " $" "here" | ". " | "} ")");
    // The hook is still installed, so an unchanged count shows that it was not called. shared.inc
    // then came from the sub-folder, the last place searched.
    EXPECT_EQ(gPathListNames.size(), 1u);
}

}  // namespace
}  // namespace plexa
