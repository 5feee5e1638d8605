// The expression evaluator: precedence, the operators' edge cases, text
// comparison, literals, read_int_argument, and the built-in functions.
#include <vector>

#include "interpreter_fixture.h"

namespace lectern {
namespace {

using Evaluator = InterpreterTest;

TEST_F(Evaluator, NumericOperators) {
    const struct {
        const char* expression;
        float expected;
    } cases[] = {{"2+3*4", 14},  {"2*3+4", 10},  {"10-4-3", 3}, {"12/4/3", 1}, {"-2*3", -6}, {"1<2<3", 1},
                 {"3>2>1", 0},   {"7%3", 1},     {"-7%3", -1},  {"7%-3", 1},   {"7.9%3", 1}, {"5%0", 0},
                 {"1&0", 0},     {"2!0", 1},     {"^0", 1},     {"~5", 0},     {"2--1", 3},  {".5", 0.5f},
                 {"5.", 5},      {".", 0},       {"1<>2", 1},   {"2<=2", 1},   {"3>=4", 0},  {"( 1 + 2 ) * 3", 9},
                 {"0&1/0", 0}};
    for (const auto& c : cases) EXPECT_EQ(number(c.expression), c.expected) << c.expression;
}

TEST_F(Evaluator, DivisionByZeroGivesZeroAndSetsErrorFlagSilently) {
    in.error_flag = false;
    EXPECT_EQ(number("1/0"), 0.0f);
    EXPECT_TRUE(in.error_flag);
}

TEST_F(Evaluator, MalformedExpressionsFail) {
    for (const char* expression : {"--1", "", "*2", "2+", "=<3"}) {
        line(expression);
        EXPECT_FALSE(evaluate(in)) << expression;
    }
}

TEST_F(Evaluator, RelationForms) {
    // "=<" takes "=" and then needs an operand; "><" likewise.
    line("1=<2");
    EXPECT_FALSE(evaluate(in));
    line("1><2");
    EXPECT_FALSE(evaluate(in));
}

TEST_F(Evaluator, TextComparisonIsByCodesWithTrailingBlanksIgnored) {
    const struct {
        const char* expression;
        float expected;
    } cases[] = {{"\"abc\"=\"abc  \"", 1}, {"\"abc\"<\"abd\"", 1}, {"\"abc\"=\"ABC\"", 0},
                 {"\"a\">\"B\"", 1},        {"\"5\"=5", 1},         {"\"5.0\"=5", 0},
                 {"5=\"5.0\"", 1}};
    for (const auto& c : cases) EXPECT_EQ(number(c.expression), c.expected) << c.expression;
}

TEST_F(Evaluator, ConcatenationFormatsNumbers) {
    EXPECT_EQ(text("1!!2"), "12");
    EXPECT_EQ(number("1!2"), 1.0f);
    EXPECT_EQ(text("\"a\" !! 1000000"), "a1e+006");
}

TEST_F(Evaluator, UnclosedLiteralRunsToTheEndOfTheLine) {
    in.error_flag = false;
    EXPECT_EQ(text("\"abc"), "abc");
    EXPECT_TRUE(in.error_flag);  // "quote error", shown nowhere with P:I
}

TEST_F(Evaluator, ExponentIsNoPartOfALiteral) {
    line("1e5");
    ASSERT_TRUE(evaluate(in));
    EXPECT_EQ(pop_number(in), 1.0f);
    EXPECT_EQ(rest(), "e5");  // a numeric variable would continue, e5 is left
}

TEST_F(Evaluator, ReadIntArgument) {
    line("10+5");
    EXPECT_EQ(read_int_argument(in), 10);
    EXPECT_EQ(rest(), "+5");
    line("2.5");
    EXPECT_EQ(read_int_argument(in), 2);
    EXPECT_EQ(rest(), ".5");
    line("(10+5)");
    EXPECT_EQ(read_int_argument(in), 15);
    line("40000");
    EXPECT_EQ(read_int_argument(in), -25536);
    line("");
    EXPECT_EQ(read_int_argument(in), kNoArgument);
}

TEST_F(Evaluator, SystemValues) {
    in.match_start = 5;
    in.match_length = 3;
    in.match_number = 2;
    in.len_value = 7;
    EXPECT_EQ(number("%m*100+%l*10+%n"), 532);
    EXPECT_EQ(number("%len"), 7);
    EXPECT_EQ(number("%LEN"), 3);  // "%L" then the name EN: only "en" in lower case selects %len
    EXPECT_EQ(number("%x+%y+%r+%c+%e"), 0);
}

TEST_F(Evaluator, NumericFunctions) {
    const struct {
        const char* expression;
        float expected;
    } cases[] = {{"abs(-3)", 3},     {"sgn(-0.5)", -1},   {"sgn(0)", 0},       {"int(-2.7)", -2},
                 {"fix(-2.7)", -2},  {"int(40000)", -25536}, {"asc(\"A\")", 65}, {"asc(\"\")", 0},
                 {"len(\"hello\")", 5}, {"flo(\"12abc\")", 12}, {"log(100)", 2}, {"sqr(16)", 4},
                 {"ins(\"hello\",\"l\",4)", 4}, {"ins(\"hello\",\"lo\",1)", 4}, {"ins(\"hello\",\"z\",1)", 0},
                 {"vfn(5)", 5},      {"ABS (-2)", 2}};
    for (const auto& c : cases) EXPECT_EQ(number(c.expression), c.expected) << c.expression;
}

// flo reads its argument as a text: a number is formatted first, so what it
// gives back has six significant digits, and an exponent form stops at "e".
TEST_F(Evaluator, FloReadsANumberThroughItsText) {
    const struct {
        const char* expression;
        float expected;
    } cases[] = {{"flo(1/3)", 0.333333f}, {"flo(1000000)", 1}, {"flo(-0.00001)", -1}, {"flo(123456.7)", 123457}};
    for (const auto& c : cases) EXPECT_EQ(number(c.expression), c.expected) << c.expression;
}

TEST_F(Evaluator, TextFunctions) {
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {{"chr(65)", "A"},
                 {"chr(321)", "A"},
                 {"str(1000000)", "1e+006"},
                 {"cap(\"Hello 1\")", "HELLO 1"},
                 {"lwr(\"Hello\")", "hello"},
                 {"rsp(\"a b c\")", "abc"},
                 {"tsp(\"ab  \")", "ab"},
                 {"sin(30)", "0.5"},
                 {"cos(60)", "0.5"},
                 {"atn(1)", "45"},
                 {"lne(exp(1))", "1"},
                 {"spc(3)", "   "},
                 {"spc(-2)", ""},
                 {"wrd(\"   the quick brown\",2)", "quick"},
                 {"wrd(\"   the quick brown\",4)", ""},
                 {"wrd(\"   the quick brown\",0)", ""},
                 {"dec(3.14159,2)", "3.14"},
                 {"dec(3.14159 2)", "3.14"},
                 {"dec(2.76,1)", "2.8"},
                 {"dec(7,0)", "7"},
                 // Exact halves round away from zero; values a float holds
                 // just below a half (0.35) do not.
                 {"dec(62.5,0)", "63"},
                 {"dec(-2.5,0)", "-3"},
                 {"dec(0.125,2)", "0.13"},
                 {"dec(0.35,1)", "0.3"},
                 {"dec(1234.5,-1)", "1.234500e+003"},
                 {"bwa(\"a\",\" \")", " "},
                 {"pnt(\"hello\")", "hello"}};
    for (const auto& c : cases) EXPECT_EQ(text(c.expression), c.expected) << c.expression;
}

TEST_F(Evaluator, FunctionsOnTheAnswer) {
    set_answer("hello");
    EXPECT_EQ(text("swp(\"lx\")"), "hexxo");
    EXPECT_EQ(text("swp(\"abcab\",\"ab\")"), "bbcbb");
    EXPECT_EQ(number("ins(\"l\")"), 3);
}

TEST_F(Evaluator, FunctionArgumentErrors) {
    for (const char* expression : {"abs(1,2)", "swp(\"a\",\"b\",\"c\")", "abs 1", "ins(\"a\",\"b\")"}) {
        line(expression);
        EXPECT_FALSE(evaluate(in)) << expression;
    }
}

TEST_F(Evaluator, RandomSequenceRestartsWithMinusOne) {
    auto draw = [&] {
        number("rnd(-1)");
        std::vector<float> values;
        for (int i = 0; i < 8; ++i) values.push_back(number("rnd(6)"));
        return values;
    };
    std::vector<float> first = draw();
    EXPECT_EQ(first, draw());
    for (float v : first) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 5.0f);
        EXPECT_EQ(v, float(int(v)));
    }
    float fraction = number("rnd(0)");
    EXPECT_GE(fraction, 0.0f);
    EXPECT_LT(fraction, 1.0f);
}

TEST_F(Evaluator, ClockAndDate) {
    EXPECT_EQ(number("clk(1)"), 1991);
    EXPECT_EQ(number("clk(2)"), 5);
    EXPECT_EQ(number("clk(3)"), 17);
    EXPECT_NEAR(number("clk(0)"), 1000 / 18.2, 0.01);
}

// Cases the language leaves open. Each must give a value of its own and
// leave the operands around it as they were: a function that pushed nothing
// would let the "-" take the 5 as its right operand and read below the
// stack's base for its left one.
TEST_F(Evaluator, OpenCasesGiveAValueAndKeepTheOtherOperands) {
    const struct {
        const char* expression;
        float expected;
    } numbers[] = {{"5-clk(9)", 5},           {"5-clk(-1)", 5},         {"-32768%-1", 0},
                   {"5-ins(\"hello\",\"\",1)", 5}, {"ins(\"hello\",\"l\",-5)", 3}, {"ins(\"hello\",\"l\",0)", 3}};
    for (const auto& c : numbers) {
        EXPECT_EQ(number(c.expression), c.expected) << c.expression;
        EXPECT_EQ(in.operand_top, 0) << c.expression;
    }
    const struct {
        const char* expression;
        const char* expected;
    } texts[] = {{"swp(\"abcab\",\"a\")", "abcab"}, {"swp(\"abc\",\"\")", "abc"}, {"dec(2.5,12)", "2.500000000"},
                 {"dec(2.75,16)", "3"}};
    for (const auto& c : texts) EXPECT_EQ(text(c.expression), c.expected) << c.expression;
}

// Numbers formatted for text and the short results of chr and dec are made
// without a room check; with the string space nearly used up they must stay
// within the 16 spare bytes behind it (the label table lies after them).
TEST_F(Evaluator, ShortResultsStayInsideTheStringSpaceAndItsSpareBytes) {
    const uint16_t spare_end = uint16_t(in.string_space_end + 16);
    const std::vector<uint8_t> beyond(in.at(spare_end), in.at(spare_end) + 64);
    for (const char* expression :
         {"chr(65)", "123456789", "-1/3000000", "dec(-1000000*1000000*1000000,9)", "dec(2,-1)"}) {
        line(expression);
        in.temp_string_next = uint16_t(in.string_space_end + 10);
        ASSERT_TRUE(evaluate(in)) << expression;
        const StringRef s = pop_string(in);
        EXPECT_GE(s.text, in.string_space) << expression;
        EXPECT_LE(s.text + s.length + 1, spare_end) << expression;
    }
    EXPECT_EQ(std::vector<uint8_t>(in.at(spare_end), in.at(spare_end) + 64), beyond);
}

TEST_F(Evaluator, DeepNestingStaysInsideTheOperandStack) {
    std::string deep;
    for (int i = 0; i < 40; ++i) deep += "1+(";
    deep += "1";
    for (int i = 0; i < 40; ++i) deep += ")";
    line(deep);
    evaluate(in);  // may fail: it must not write past the stack
    EXPECT_LE(in.operand_top, 21);
}

}  // namespace
}  // namespace lectern
