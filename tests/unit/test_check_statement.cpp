/*
 * Tests the authoring checker. read_line reads one program line, given the names known to be
 * dimensioned and whether T: text is open. It returns a LineReading with the fault message, any
 * label or target, the names a D: dimensions, whether text continues and how much of an N: pattern
 * is still owed. read_pattern_line reads the lines that carry the rest of such a pattern.
 * split_lines cuts a whole file into numbered lines and adds notes on line ends that lose
 * characters. Faults are compared as whole strings, so any change in wording fails here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/check_lines.h"
#include "authoring/check_statement.h"

namespace lectern {
namespace {

// read_line gets only a pointer, so the zero bytes after the text mark where the line ends.
std::vector<uint8_t> padded(const std::string& line) {
    std::vector<uint8_t> bytes(line.begin(), line.end());
    bytes.resize(bytes.size() + 4, 0);
    return bytes;
}

LineReading reading_of(const std::string& line, const CheckedNames& names = {}, bool continuing = false) {
    std::vector<uint8_t> bytes = padded(line);
    return read_line(bytes.data(), names, continuing);
}

TEST(CheckStatementTest, ReportsWhatTheLineWouldReportWheneverItRuns) {
    struct Case {
        const char* line;
        const char* fault;  // "" for none
    };
    // Labels end after eight characters, so in "*abcdefghij" the "i" is read as the op code; D:
    // keeps six characters of a name (see below), and "abcdefg" fails with no "=" after the
    // variable.
    const Case cases[] = {
        {"T:hello", ""},
        {"  t:hello", ""},
        {"R:anything (\" at all", ""},
        {"*start T:label line", ""},
        {"T :x", "op code error (a blank before the colon)"},
        {"Q:x", "op code error (\"Q\" is not an op code)"},
        {"Hello there", "op code error (\"H\" is not an op code)"},
        {"T", "op code error (no colon after the statement head)"},
        {"T=5", "op code error (\"=\" where the colon belongs)"},
        {"*abcdefghij T:x",
         "op code error (\"i\" is not an op code; a label name ends after eight characters)"},
        // Conditions
        {"T(a=1)&(b=2):both", ""},
        {"T(1+):x", "expression error (the parentheses hold no expression)"},
        {"T((1):x", "parenthesis error (a \"(\" is not closed)"},
        {"T(1)):x", "op code error (\")\" where the colon belongs)"},
        {"J(a$=\":\"):x", ""},
        // C: and its expressions
        {"C:a=(1+2", "parenthesis error (a \"(\" is not closed)"},
        {"C:s$=\"abc", "quote error (the string has no closing quote)"},
        {"C:a=rnd 5", "parenthesis error (a function's argument goes in parentheses)"},
        {"C:n=len(\"ab\"", "parenthesis error (no \")\" after a function's arguments)"},
        {"C:n=dec(\"ff\",16)+ins(a$,2,\"x\")", ""},
        {"C:abcdefg=1", "syntax error (no \"=\" after the variable)"},
        {"C:a=", "syntax error (the value does not read as an expression)"},
        {"C:5=1", "variable error (no variable to assign to)"},
        {"C:a=1 b=2", ""},
        {"C:a=1;b=a*2;c=7%3;d=%len+%m", ""},
        {"C:h$(2,3)=\"Z\"", ""},
        {"C:x=h$(2", "parenthesis error (a subscript's \"(\" is not closed)"},
        // D:
        {"D:a(3),b$(10);c(2)", ""},
        {"D:k 5", "parenthesis error (no \"(\" before the bound)"},
        {"D:k(5", "parenthesis error (no \")\" after the bound)"},
        {"D:5(3)", "variable error (no variable to dimension)"},
        // T: text: only values can go wrong
        {"T:Price: $$5 and (a note", ""},
        {"T:Cost $(5", ""},
        {"T:$(\"abc", "quote error (the string has no closing quote)"},
        {"T:$(a+(b", "parenthesis error (a \"(\" is not closed)"},
        {"T:You scored $n (out of ten", ""},
        {"T:Hello $name$ (friend", "parenthesis error (a subscript's \"(\" is not closed)"},
        {"TS:c1;p1,2", ""},
        // Other operands
        {"X:", "expression error"},
        {"X:\"T:hi\"", ""},
        {"W:(3", "parenthesis error (a \"(\" is not closed)"},
        {"W:10", ""},
        {"K:\"score \"!!s", ""},
        {"P:A40T30E", ""},
        {"P:A(40", "parenthesis error (a \"(\" is not closed)"},
        {"PX:1", "syntax error"},
        {"PJ:97,182", ""},
        {"A:name age", ""},
        {"A:name,age", "variable error (the answer goes only into variables)"},
        {"J:", "label error (no label name)"},
        {"J:#(12", "parenthesis error (a \"(\" is not closed)"},
        {"J:@A", ""},
        {"J:*", ""},
        {"E:", ""},
        {"N:A ////////", "syntax error (a plain N: gives the pattern of a character from 128 to 255)"},
        {"N:\xC8 ///x", "syntax error (a pattern holds only \"/\" and \".\")"},
        {"NX:59,187", ""},
        {"M:(yes!no", ""},
        // G:, TS:, S: command lists
        {"G:f 10*2;h 90x 4", ""},  // "*" and "x" are commands after the digits
        {"G:c 1.5",
         "syntax error (\".\" is not a G: command; an argument that starts with a digit ends at its last "
         "digit)"},
        {"G:f x1.5", "syntax error (\".\" is not a G: command)"},
        {"G:s(2);s -1", "sprite error (no sprite number or variable after \"s\")"},
        {"GXS:PIC.DAT (anything", ""},
        {"TS:m4c;w;*3(a hi);v", ""},
        {"TS:v)",
         "syntax error (no number after \"v\"; a \"v\" without numbers comes right before \";\" or the end)"},
        {"TS:f 4,(1", "parenthesis error (a \"(\" is not closed)"},
        {"TS:z", "syntax error (\"z\" is not a TS: command)"},
        {"S:271,(4", "parenthesis error (a \"(\" is not closed)"},
        {"S:#(", ""},  // the item that no number starts ends the statement
        // F: and V:
        {"F:0,(\"", ""},  // without I or O the direction is the run's
        {"FXH:(", ""},    // read only while no far buffer exists
        {"FIO:0,(", "expression error (the parentheses hold no expression)"},
        {"FOI:0,5", "variable error (the data goes only into a string variable)"},
        {"FJX:%b,\"SPRITE.DAT\"", "variable error (%b cannot hold a file)"},
        {"V:", "variable error (the machine code is held in a string variable)"},
        {"V:%b", ""},
        {"VX:\"dir\"!!(", "expression error (the parentheses hold no expression)"},
    };
    // Each line is read alone, with no known names and no open text; an empty fault string means
    // the line passes.
    for (const Case& c : cases) EXPECT_EQ(reading_of(c.line).fault, c.fault) << c.line;
}

TEST(CheckStatementTest, ADimensionedNameTakesASubscriptInText) {
    CheckedNames names;
    // Until x is known as dimensioned, "$x" is a plain value and the "(" after it is text; once x
    // is in names.dimensioned, the "(" starts a subscript that must be closed.
    EXPECT_EQ(reading_of("T:$x(3", names).fault, "");
    names.dimensioned.insert("x");
    EXPECT_EQ(reading_of("T:$x(3", names).fault, "parenthesis error (a subscript's \"(\" is not closed)");
    // Names come back cut to six characters, and a string name keeps its "$".
    EXPECT_EQ(reading_of("D:x(10),long$(5),abcdefgh(2)").dimensioned,
              (std::vector<std::string>{"x", "long$", "abcdef"}));
}

TEST(CheckStatementTest, ReadsLabelsAndTargets) {
    struct Case {
        const char* line;
        const char* label;
        TargetKind target;
        const char* target_name;
        const char* entry;
        bool plain_file;
    };
    // Labels and J:, U: and E: targets are lower-cased and cut to eight characters
    // ("LongLabelName" gives "longlabe"), while L: keeps the case as written. A leading "*" is
    // dropped, the part after the comma is the entry, an H in the head sets plain_file, and J:@P
    // has no target.
    const Case cases[] = {
        {"*Menu T:x", "menu", TargetKind::none, "", "", false},
        {"*ABCDEFGH", "abcdefgh", TargetKind::none, "", "", false},
        {"* T:unnamed", "", TargetKind::none, "", "", false},
        {"J:Loop", "", TargetKind::jump, "loop", "", false},
        {"JY:*again", "", TargetKind::jump, "again", "", false},
        {"J(x>1):LongLabelName", "", TargetKind::jump, "longlabe", "", false},
        {"U:quiz , part2", "", TargetKind::use, "quiz", "part2", false},
        {"UJH:lesson2", "", TargetKind::use, "lesson2", "", true},
        {"E:more", "", TargetKind::end, "more", "", false},
        {"L:Next,*start", "", TargetKind::link, "Next", "start", false},
        {"LJH:last", "", TargetKind::link, "last", "", true},
        {"J:@P", "", TargetKind::none, "", "", false},
    };
    for (const Case& c : cases) {
        LineReading r = reading_of(c.line);
        EXPECT_EQ(r.fault, "") << c.line;
        EXPECT_EQ(r.label, c.label) << c.line;
        EXPECT_EQ(r.target, c.target) << c.line;
        EXPECT_EQ(r.target_name, c.target_name) << c.line;
        EXPECT_EQ(r.entry, c.entry) << c.line;
        EXPECT_EQ(r.plain_file, c.plain_file) << c.line;
    }
}

TEST(CheckStatementTest, ContinuationLinesRunAsTextOnlyAfterAType) {
    // Only T: leaves text open for a following ":" line; TS: and C: do not.
    EXPECT_TRUE(reading_of("T:first").continues_type);
    EXPECT_FALSE(reading_of("TS:c").continues_type);
    EXPECT_FALSE(reading_of("C:n=1").continues_type);
    // Read as T: text only when one is open.
    EXPECT_EQ(reading_of(":$(\"x", {}, true).fault, "quote error (the string has no closing quote)");
    EXPECT_EQ(reading_of(":$(\"x", {}, false).fault, "");
    EXPECT_TRUE(reading_of(":more", {}, true).continues_type);
}

TEST(CheckStatementTest, APatternRunsOnOverTheFollowingLines) {
    // \xC8 is code 200, as a plain N: needs. pattern_left counts the dots still owed: this line's
    // eight leave 56, and the next line's 24 leave 32, with the blanks between groups not counted.
    // A bad character gives the fault and sets the count to 0.
    LineReading head = reading_of("N:\xC8 ////////");
    EXPECT_EQ(head.fault, "");
    EXPECT_EQ(head.pattern_left, 56);
    std::vector<uint8_t> rows = padded("//////// ........ ////////");
    EXPECT_EQ(read_pattern_line(rows.data(), 56).pattern_left, 32);
    std::vector<uint8_t> bad = padded("..x.....");
    LineReading wrong = read_pattern_line(bad.data(), 32);
    EXPECT_EQ(wrong.fault, "syntax error (a pattern holds only \"/\" and \".\")");
    EXPECT_EQ(wrong.pattern_left, 0);
}

TEST(CheckLinesTest, CutsLinesAsTheLineFetchDoes) {
    std::string text = "T:a\r\n\r\n   \r\nT:b\r\n\x1a";
    ProgramLines split = split_lines(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
    ASSERT_EQ(split.lines.size(), 3u);
    EXPECT_EQ(split.lines[0].number, 1u);
    EXPECT_EQ(split.lines[1].number, 3u);  // the blank-only line
    EXPECT_EQ(split.lines[2].number, 4u);
    EXPECT_EQ(split.lines[2].offset, 12u);
    EXPECT_TRUE(split.notes.empty());
}

TEST(CheckLinesTest, NamesLineEndsThatLoseACharacter) {
    struct Case {
        std::string text;
        std::vector<std::string> notes;
    };
    // All three lines end in a lone LF, but only two have a line after them, hence "2 lines". A
    // tab loses the character after it, unless a carriage return follows it.
    const Case cases[] = {
        {"T:one\nT:two\nT:three\n",
         {"the line ends with a line feed without a carriage return, so the first character of the next "
          "line, "
          "\"T\", is lost; 2 lines end so: save the file with CR LF line ends"}},
        {"T:a\tbc\r\n", {"a tab ends the line here, so the character after it, \"b\", is lost"}},
        {"T:a\t\r\nT:b\r\n", {}},
        {"T:" + std::string(300, 'x') + "\r\n",
         {"the line is longer than 257 characters; what follows \"xxxxxxxxxx\" is never read"}},
    };
    for (const Case& c : cases) {
        ProgramLines split =
            split_lines(reinterpret_cast<const uint8_t*>(c.text.data()), uint32_t(c.text.size()));
        std::vector<std::string> notes;
        for (const LineNote& note : split.notes) notes.push_back(note.message);
        EXPECT_EQ(notes, c.notes) << c.text;
    }
}

}  // namespace
}  // namespace lectern
