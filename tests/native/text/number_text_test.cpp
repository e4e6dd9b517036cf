/*
 * Compares three ways of writing a double as text: positional without an exponent, debug, and
 * JSON. All use the fewest digits that identify the value and differ in when they switch to an
 * exponent, in the trailing ".0" and in how they show non-finite values. A single-precision
 * positional form and the variants that append to a string are checked as well.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "codec/text/number_text.h"

namespace {

using namespace kelvanor::text;

// A null positional text skips that check. It is used for the extreme values, whose hundreds of
// digits PositionalNeverUsesAnExponent builds instead.
struct NumberTexts {
    double value;
    const char* positional;
    const char* debug;
    const char* json;
};

// Debug uses an exponent below 1e-4 and from 1e16 on. JSON shares the upper limit but stays
// positional down to 1e-5, and it writes 1e+16 where debug writes 1e16. NaN loses its sign in each
// form.
TEST(NumberText, ThreeFormsOfOneValue) {
    const double inf = std::numeric_limits<double>::infinity();
    const double neg_nan = -std::numeric_limits<double>::quiet_NaN();
    const std::vector<NumberTexts> cases = {
        {1.0, "1", "1.0", "1.0"},
        {-0.0, "-0", "-0.0", "-0.0"},
        {0.0, "0", "0.0", "0.0"},
        {2.5, "2.5", "2.5", "2.5"},
        {100.0, "100", "100.0", "100.0"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004", "0.30000000000000004"},
        {1e-4, "0.0001", "0.0001", "0.0001"},
        {1e-5, "0.00001", "1e-5", "0.00001"},
        {1e-6, "0.000001", "1e-6", "1e-6"},
        {1e-7, "0.0000001", "1e-7", "1e-7"},
        {1.25e-7, "0.000000125", "1.25e-7", "1.25e-7"},
        {-1.5e-7, "-0.00000015", "-1.5e-7", "-1.5e-7"},
        {1e15, "1000000000000000", "1000000000000000.0", "1000000000000000.0"},
        {1e16, "10000000000000000", "1e16", "1e+16"},
        {1.5e16, "15000000000000000", "1.5e16", "1.5e+16"},
        {-2.5e20, "-250000000000000000000", "-2.5e20", "-2.5e+20"},
        {1e21, "1000000000000000000000", "1e21", "1e+21"},
        {123456.789, "123456.789", "123456.789", "123456.789"},
        {1.7976931348623157e308, nullptr, "1.7976931348623157e308", "1.7976931348623157e+308"},
        {5e-324, nullptr, "5e-324", "5e-324"},
        {inf, "inf", "inf", "null"},
        {-inf, "-inf", "-inf", "null"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN", "NaN", "null"},
        {neg_nan, "NaN", "NaN", "null"},
    };
    for (const auto& c : cases) {
        if (c.positional) {
            EXPECT_EQ(format_positional(c.value), c.positional);
        }
        EXPECT_EQ(format_debug(c.value), c.debug);
        EXPECT_EQ(format_json_number(c.value), c.json);
    }
}

// Digits are the shortest that identify the float, then padded with zeros, so the largest float
// shows eight significant digits. 16777217 is 2^24 + 1, which a float cannot hold, so the literal
// is already 16777216.
TEST(NumberText, SinglePrecisionPositionalDigits) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<float, const char*>> cases = {
        {1.0f, "1"},           {0.1f, "0.1"},          {-0.0f, "-0"},
        {1e-7f, "0.0000001"},  {0.5f, "0.5"},          {1e20f, "100000000000000000000"},
        {16777217.0f, "16777216"}, {3.4028235e38f, "340282350000000000000000000000000000000"},
        {1.4e-45f, "0.000000000000000000000000000000000000000000001"},
        {inf, "inf"},          {-inf, "-inf"},         {std::numeric_limits<float>::quiet_NaN(), "NaN"},
    };
    for (const auto& [v, text] : cases) EXPECT_EQ(format_positional_f32(v), text);
    // The f64 form of the widened value needs more digits.
    EXPECT_EQ(format_positional(static_cast<double>(0.1f)), "0.10000000149011612");
}

// Zeros stand in for the digits beyond the shortest ones: the largest double gives 17 digits and
// 292 zeros, 309 in all.
TEST(NumberText, PositionalNeverUsesAnExponent) {
    EXPECT_EQ(format_positional(5e-324), "0." + std::string(323, '0') + "5");
    const std::string big = format_positional(1e300);
    EXPECT_EQ(big, "1" + std::string(300, '0'));
    EXPECT_EQ(format_positional(1.7976931348623157e308), "17976931348623157" + std::string(292, '0'));
}

// The neighbours just below 1e16 and 1e-4 fall on the other side of each limit from the limits
// themselves, which the table above covers. A limit tested on a rounded value could misplace them.
TEST(NumberText, DebugSwitchesAtTheThresholdValues) {
    const double below_1e16 = std::nextafter(1e16, 0.0);
    const double below_1e_4 = std::nextafter(1e-4, 0.0);
    EXPECT_EQ(format_debug(below_1e16), "9999999999999998.0");
    EXPECT_EQ(format_debug(below_1e_4), "9.999999999999999e-5");
}

// The append functions must add to the string and not clear it first.
TEST(NumberText, AppendKeepsWhatIsThere) {
    std::string s = "Vec3(";
    append_positional(s, 1.0);
    s += ", ";
    append_debug(s, 2.0);
    s += ", ";
    append_json_number(s, 3.0);
    EXPECT_EQ(s, "Vec3(1, 2.0, 3.0");
}

}  // namespace
