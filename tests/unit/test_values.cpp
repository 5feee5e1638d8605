// Numbers and text: to_int, the "%g" formatting with three exponent digits,
// text-to-number conversion.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "interpreter_fixture.h"

namespace lectern {
namespace {

TEST(ToInt, TruncatesAndWrapsToSixteenBits) {
    const struct {
        double value;
        int16_t expected;
    } cases[] = {{-2.7, -2}, {2.7, 2}, {32767.9, 32767}, {32768, -32768}, {65537, 1},
                 {40000, -25536}, {70000, 4464}, {-32769, 32767}, {0.0, 0}, {NAN, 0}};
    for (const auto& c : cases) EXPECT_EQ(to_int(c.value), c.expected) << c.value;
}

// The short way for values within 32 bits gives what the general one does,
// at its bounds too.
TEST(ToInt, ShortWayAgreesWithTheGeneralOne) {
    const double values[] = {0.0,           -0.9,          0.9,           65535.5,       -65536.5,
                             2147483647.9,  2147483648.0,  2147483649.5,  -2147483648.0, -2147483648.9,
                             -2147483649.5, 4294967301.0,  1e10,          -1e10,         1e19,
                             -1e19,         INFINITY,      -INFINITY,     NAN};
    for (double v : values) EXPECT_EQ(to_int(v), wide_to_int(v)) << v;
}

TEST(FormatNumber, SixDigitsAndThreeDigitExponent) {
    const struct {
        float value;
        const char* expected;
    } cases[] = {{1000000.0f, "1e+006"}, {123456.0f, "123456"}, {0.0001f, "0.0001"}, {0.00001f, "1e-005"},
                 {1.0f / 3.0f, "0.333333"}, {2.5f, "2.5"}, {-0.5f, "-0.5"}, {0.0f, "0"},
                 {1e20f, "1e+020"}, {1234567.0f, "1.23457e+006"}};
    for (const auto& c : cases) {
        char out[16];
        format_number(c.value, out);
        EXPECT_STREQ(out, c.expected) << c.value;
    }
}

// Whole numbers take a shorter way than %g: every one of them around the
// six-digit bound, and -0, must print as %g prints it.
TEST(FormatNumber, WholeNumbersAsPercentG) {
    std::vector<float> values = {-0.0f, 0.0f, 999999.0f, -999999.0f, 1e6f, -1e6f, 1e6f - 0.5f, 16777216.0f};
    for (int i = -1100000; i <= 1100000; i += (i > -1000 && i < 1000) ? 1 : 37) values.push_back(float(i));
    for (float v : values) {
        char expected[40];
        std::snprintf(expected, sizeof expected, "%g", double(v));
        if (std::strchr(expected, 'e')) continue;  // the exponent's digits are the table's above
        char out[16];
        EXPECT_EQ(format_number(v, out), int(std::strlen(expected))) << v;
        EXPECT_STREQ(out, expected) << v;
    }
}

TEST(FormatExponent, ThreeDigitExponent) {
    char out[32];
    format_exponent(1234.5f, out, sizeof out);
    EXPECT_STREQ(out, "1.234500e+003");
}

using TextToNumber = InterpreterTest;

TEST_F(TextToNumber, TakesTheFirstNumberInTheText) {
    const struct {
        const char* text;
        float expected;
        bool error;
    } cases[] = {{"abc-12", -12, false}, {"x.5", 0.5f, false}, {"a-.5", -0.5f, false}, {"12abc", 12, false},
                 {"3 4", 3, false},      {"", 0, true},        {"abc", 0, true},        {"--5", -5, false},
                 {"1.25", 1.25f, false}};
    for (const auto& c : cases) {
        in.error_flag = false;
        float value = text_to_number(in, reinterpret_cast<const uint8_t*>(c.text), uint32_t(std::strlen(c.text)));
        EXPECT_EQ(value, c.expected) << c.text;
        EXPECT_EQ(in.error_flag, c.error) << c.text;
    }
}

}  // namespace
}  // namespace lectern
