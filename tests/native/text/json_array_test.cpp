/*
 * Checks the JSON array writer and reader for doubles, first apart and then as a round trip. The
 * reader fills a fixed-size output span and returns a status with a flag, an exception kind and a
 * message that ends in a line and column. The caller passes the phrase that says what was
 * expected, and it is quoted in length and type errors. Doubles are compared by their bits, so the
 * sign of zero counts.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "codec/text/json_array.h"

namespace {

using namespace kelvanor::text;

// Evaluates to "a sequence of 3 f64 values", the phrase that the expected messages below spell
// out.
const std::string kVec3 = f64_sequence_expectation(3);

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Whole numbers keep a ".0", and large exponents carry a plus sign. Infinity and NaN have no JSON
// form and become null, which the reader refuses, so such arrays do not round-trip.
TEST(JsonArray, WritesCompactArraysWithNullForNonFinite) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> a = {1, 2.5, -0.0};
    const std::vector<double> b = {1e16, 1e-7, 0.1};
    const std::vector<double> c = {1, inf, nan};
    EXPECT_EQ(write_json_array(a), "[1.0,2.5,-0.0]");
    EXPECT_EQ(write_json_array(b), "[1e+16,1e-7,0.1]");
    EXPECT_EQ(write_json_array(c), "[1.0,null,null]");
    EXPECT_EQ(write_json_array({}), "[]");
}

struct GoodText {
    const char* text;
    std::array<double, 3> values;
};

// Underflow is not an error: 1e-400 becomes 0.0 and -1e-400 keeps its sign as -0.0. A zero
// mantissa stays zero whatever its exponent. 9007199254740993 is 2^53 + 1, halfway between two
// doubles, and goes to the even one, 9007199254740992.
TEST(JsonArray, ReadsNumbersInEveryJsonSpelling) {
    const std::vector<GoodText> cases = {
        {"[1,2,3]", {1, 2, 3}},
        {" [1.0, 2e0, 3] ", {1, 2, 3}},
        {"\n\t[\r\n-0.0,0,0]\n", {-0.0, 0, 0}},
        {"[1E2,2.5e-1,-3e+1]", {100, 0.25, -30}},
        {"[1e-400,-1e-400,0e999999]", {0.0, -0.0, 0.0}},
        {"[4.9e-324,1.7976931348623157e308,2.2250738585072011e-308]",
         {5e-324, 1.7976931348623157e308, 2.2250738585072011e-308}},
        // Halfway between 1 and the next double, then just above it: needs correct rounding.
        {"[1.00000000000000011102230246251565404236316680908203125,"
         "1.00000000000000011102230246251565404236316680908203126,"
         "9007199254740993]",
         {1.0, std::nextafter(1.0, 2.0), 9007199254740992.0}},
    };
    for (const auto& c : cases) {
        std::array<double, 3> out{};
        const ReadStatus st = read_json_f64_array(c.text, out, kVec3);
        ASSERT_TRUE(st.ok) << c.text << ": " << st.message;
        // Plain == would let 0.0 pass for -0.0.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(bits(out[i]), bits(c.values[i])) << c.text << " [" << i << "]";
    }
}

// The message is the whole text, position included.
struct BadText {
    const char* text;
    const char* message;
};

// Lines count from 1, and the column is the number of bytes consumed on the current line, so a
// newline sets it back to 0 and the end of "[1,2" is column 4. A wrong literal is reported where
// it was recognised: null in "[1,2,null]" at its last letter, column 9, but a string or nested
// list at its opening character. An overflowing number is reported at its last digit, and a fourth
// number at its first, since the reader stops once three are filled.
TEST(JsonArray, RefusesMalformedInputWithPosition) {
    const std::vector<BadText> cases = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[1,2", "EOF while parsing a list at line 1 column 4"},
        {"[1,2,", "EOF while parsing a value at line 1 column 5"},
        {"[1,2]", "invalid length 2, expected a sequence of 3 f64 values at line 1 column 5"},
        {"[]", "invalid length 0, expected a sequence of 3 f64 values at line 1 column 2"},
        {"[1,2,3,4]", "trailing characters at line 1 column 8"},
        {"[1,2,3,]", "trailing comma at line 1 column 8"},
        {"[1,2,]", "trailing comma at line 1 column 6"},
        {"[1,2,3] x", "trailing characters at line 1 column 9"},
        {"[1,2,3]]", "trailing characters at line 1 column 8"},
        {"[1 2,3]", "expected `,` or `]` at line 1 column 4"},
        {"[1,2,null]", "invalid type: null, expected f64 at line 1 column 9"},
        {"[1,true,3]", "invalid type: boolean, expected f64 at line 1 column 7"},
        {"[1,\"2\",3]", "invalid type: string, expected f64 at line 1 column 4"},
        {"[[1],2,3]", "invalid type: sequence, expected f64 at line 1 column 2"},
        {"[1,2,nul]", "expected value at line 1 column 9"},
        {"[1,2,x]", "expected value at line 1 column 6"},
        {"{}", "invalid type: map, expected a sequence of 3 f64 values at line 1 column 1"},
        {"5", "invalid type: number, expected a sequence of 3 f64 values at line 1 column 1"},
        {"null", "invalid type: null, expected a sequence of 3 f64 values at line 1 column 4"},
        {"x", "expected value at line 1 column 1"},
        {"[01,2,3]", "invalid number at line 1 column 3"},
        {"[1.,2,3]", "invalid number at line 1 column 4"},
        {"[.5,2,3]", "expected value at line 1 column 2"},
        {"[-,2,3]", "invalid number at line 1 column 3"},
        {"[+1,2,3]", "expected value at line 1 column 2"},
        {"[1e,2,3]", "invalid number at line 1 column 4"},
        {"[1,2,3e", "EOF while parsing a value at line 1 column 7"},
        {"[1,2,NaN]", "expected value at line 1 column 6"},
        {"[1,2,1e309]", "number out of range at line 1 column 10"},
        {"[1,2,-1.8e308]", "number out of range at line 1 column 13"},
        {"[1,\n2,\n  x]", "expected value at line 3 column 3"},
        {"[1,\n2\n", "EOF while parsing a list at line 3 column 0"},
        {"[\"\xc3\xa9\", 1, 2]", "invalid type: string, expected f64 at line 1 column 2"},
        {"[1,2,3] \xc3\xa9", "trailing characters at line 1 column 9"},
    };
    for (const auto& c : cases) {
        std::array<double, 3> out{};
        const ReadStatus st = read_json_f64_array(c.text, out, kVec3);
        EXPECT_FALSE(st.ok) << c.text;
        // Every refusal here, from syntax to range, carries the same exception kind.
        EXPECT_EQ(st.kind, ExceptionKind::ValueError);
        EXPECT_EQ(st.message, c.message) << "input: " << c.text;
    }
}

// The phrase is copied into the message unchanged, "f64values" included. Eleven numbers with their
// commas and brackets make 25 bytes, so the closing bracket, where the short length is noticed, is
// column 25.
TEST(JsonArray, ExpectationTextIsTheCallersAndNulBytesAreRefused) {
    std::array<double, 12> out{};
    const ReadStatus st = read_json_f64_array("[1,2,3,4,5,6,7,8,9,10,11]", out, "a sequence of 12 f64values");
    EXPECT_EQ(st.message, "invalid length 11, expected a sequence of 12 f64values at line 1 column 25");
    std::array<double, 3> three{};
    // The explicit length 8 keeps the NUL in the string; without it the constructor would stop
    // before the NUL. The reader sees it as an ordinary stray byte at column 8 and not as the end
    // of the text.
    const std::string with_nul("[1,2,3]\0", 8);
    EXPECT_EQ(read_json_f64_array(with_nul, three, kVec3).message, "trailing characters at line 1 column 8");
}

// Random bit patterns spread the values over the whole exponent range, subnormals included, where
// uniform random numbers would cluster near the top. The fixed seed repeats the same 240000 values
// on each run, so a failure can be reproduced.
TEST(JsonArray, WriteThenReadIsBitExactForFiniteValues) {
    std::mt19937_64 rng(20261215);
    std::array<double, 12> values{};
    std::array<double, 12> back{};
    for (int round = 0; round < 20000; ++round) {
        for (double& v : values) {
            // Draws again on infinity or NaN, since the writer would turn them into null and the
            // read would fail.
            do {
                v = std::bit_cast<double>(rng());
            } while (!std::isfinite(v));
        }
        const std::string text = write_json_array(values);
        // The phrase only shows up in an error message, so its wording does not matter here.
        const ReadStatus st = read_json_f64_array(text, back, "twelve");
        ASSERT_TRUE(st.ok) << text << ": " << st.message;
        for (int i = 0; i < 12; ++i) ASSERT_EQ(bits(back[i]), bits(values[i])) << text;
    }
}

}  // namespace
