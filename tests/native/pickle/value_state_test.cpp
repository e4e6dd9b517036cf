/*
 * Pins down the pickled state of the vector, quaternion, matrix and affine types in both
 * directions. The writing tests fix exact bytes, lengths and buffer growth. The reading tests feed
 * pickles, either encoded here or assembled opcode by opcode with Pk, to the reader and check the
 * doubles or the full error text. A read reports failure through its return value, which is true
 * in a condition when there is an error, and the caller supplies an output span whose size is the
 * expected component count.
 */
#include "codec/pickle/value_state.h"

#include "pickle_bytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace kelvanor::pickle;
using namespace std::literals;

namespace {

// Returns an empty string when the read succeeds, so a case that expects a message also fails if
// the input is wrongly accepted.
std::string decode_error_of(const std::string& state, std::size_t n) {
    std::vector<double> out(n);
    const auto err = read_value_state(as_bytes(state), out);
    return err ? err->message() : "";
}

// The -7.0 fill makes a component the reader never wrote stand out from a real zero. EXPECT is
// used because ASSERT cannot return from a function with a result. The message is only evaluated
// when the expectation fails, so err is not dereferenced on success.
std::vector<double> decode_ok(const std::string& state, std::size_t n) {
    std::vector<double> out(n, -7.0);
    const auto err = read_value_state(as_bytes(state), out);
    EXPECT_FALSE(err) << err->message();
    return out;
}

}  // namespace

// Each component is the opcode 47 followed by its double in big-endian order: 1.0 has the bits
// 3FF0000000000000 and appears as 3F F0 and six zero bytes. Around them stand the protocol header
// 80 03, the mark 28, the tuple opcode 74 and the stop 2E.
TEST(ValueState, Vec3WritesTheDocumentedBytes) {
    const double v[] = {1.0, 2.0, 3.0};
    EXPECT_EQ(hex(encode_value_state(v)),
              "80 03 28 47 3F F0 00 00 00 00 00 00 47 40 00 00 00 00 00 00 00 "
              "47 40 08 00 00 00 00 00 00 74 2E");
}

// The length is 9 * n + 5: nine bytes per component, three before the first and two after the
// last. For n = 3 that is 27 + 5 = 32.
TEST(ValueState, StateLengthsAndZeroComponents) {
    const struct {
        std::size_t n;
        std::size_t bytes;
    } cases[] = {{vec2_components, 23}, {vec3_components, 32}, {vec4_components, 41}, {quat_components, 41},
                 {mat3_components, 86}, {mat4_components, 149}, {affine3_components, 113}};
    for (const auto& c : cases) {
        const std::vector<double> zeros(c.n, 0.0);
        const auto state = encode_value_state(zeros);
        // ASSERT, because the indexing below relies on this size.
        ASSERT_EQ(state.size(), c.bytes) << c.n;
        for (std::size_t k = 0; k < c.n; ++k) {
            // Even an all-zero value keeps the full float form for each component, with no shorter
            // integer opcode, so the length depends on n alone.
            EXPECT_EQ(state[3 + 9 * k], 0x47);
            for (std::size_t j = 1; j <= 8; ++j) EXPECT_EQ(state[3 + 9 * k + j], 0) << c.n << " " << k;
        }
        EXPECT_EQ(state[3 + 9 * c.n], 0x74);
        EXPECT_EQ(state.back(), 0x2E);
    }
}

// The 149 bytes of a 16-component state do not fit the initial 128, so the buffer must grow, and a
// single doubling to 256 is enough. The seven smaller or equal sizes up to 113 bytes fit without
// growing.
TEST(ValueState, WriterBufferGrowsOnceForMat4) {
    StateWriter w;
    EXPECT_EQ(w.capacity(), 128u);
    w.proto3();
    const std::vector<double> m(16, 1.0);
    write_value_components(w, m);
    w.stop();
    EXPECT_EQ(w.size(), 149u);
    EXPECT_EQ(w.capacity(), 256u);
}

// Compares bit patterns, since == would reject equal NaNs and would accept 0.0 in place of -0.0.
// The values around the f32 limits would change if a component passed through single precision on
// the way.
TEST(ValueState, RoundTripKeepsEveryBit) {
    const std::uint64_t bits[] = {
        0x0000000000000000ull,  // 0.0
        0x8000000000000000ull,  // -0.0
        0x7FF0000000000000ull,  // inf
        0xFFF0000000000000ull,  // -inf
        0x7FF8000000000123ull,  // quiet NaN with payload
        0xFFF0000000000001ull,  // negative signalling NaN
        0x0000000000000001ull,  // smallest subnormal
        0x3FB999999999999Aull,  // 0.1
        0xC3E0000000000000ull,  // -2^63
        // held by an f32 exactly, and next to that
        0x47EFFFFFE0000000ull,  // the largest f32
        0x47EFFFFFF0000000ull,  // half an f32 step above it
        0x36A0000000000000ull,  // the smallest f32 subnormal
        0x36A0000000000001ull,  // one double step above it
        0x3FF0000020000000ull,  // 1 + 2^-23
        0x3FF0000010000000ull,  // 1 + 2^-24
        0x7FF8000000000000ull,  // the quiet NaN an f32 widens to
    };
    for (std::size_t n : {2u, 3u, 4u, 9u, 12u, 16u}) {
        std::vector<double> v(n);
        // The stride 5 shares no factor with the 16 patterns, so n = 16 visits each of them once.
        // Adding n shifts the start for the smaller sizes: n = 2 takes entries 2 and 7, which are
        // inf and 0.1.
        for (std::size_t k = 0; k < n; ++k) v[k] = std::bit_cast<double>(bits[(k * 5 + n) % std::size(bits)]);
        const auto state = encode_value_state(v);
        std::vector<double> back(n);
        const auto err = read_value_state(state, back);
        ASSERT_FALSE(err) << err->message();
        for (std::size_t k = 0; k < n; ++k) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(back[k]), std::bit_cast<std::uint64_t>(v[k])) << n << " " << k;
        }
    }
}

// The reader takes any of these containers in the order the items were written. The four-item
// tuple read with n = 3 shows that surplus items are ignored, while too few are an error, as
// ReaderErrors checks.
TEST(ValueState, AcceptsOtherSequencesAndNumbers) {
    // (1, 2, 3) as integers, [1.0, 2.0, 3.0], (1.0, 2.0, 3.0, 4.0), a frozenset, an empty set
    // filled by ADDITEMS, and an integer written as LONG1 with eight bytes.
    const std::string states[] = {
        Pk::proto3().mark().i(1).i(2).i(3).tuple().stop().b,
        Pk::proto3().list().mark().f(1).f(2).f(3).appends().stop().b,
        Pk::proto3().mark().f(1).f(2).f(3).f(4).tuple().stop().b,
        Pk("\x80\x04").op('(').f(1).f(2).f(3).op('\x91').stop().b,
        Pk("\x80\x04").op('\x8f').mark().f(1).f(2).f(3).op('\x90').stop().b,
        Pk::proto3().mark().i(1).raw("\x8a\x08\x02\x00\x00\x00\x00\x00\x00\x00"sv).f(3).tuple().stop().b,
    };
    for (const auto& s : states) EXPECT_EQ(decode_ok(s, 3), (std::vector<double>{1, 2, 3})) << hex(as_bytes(s));
    // The nearest double of a large integer.
    const auto big = decode_ok(Pk::proto3().mark().i(INT64_MAX).i(INT64_MIN).tuple().stop().b, 2);
    // INT64_MAX is 2^63 - 1, which a double cannot hold, so it rounds up to 2^63. INT64_MIN is
    // -2^63 and converts exactly.
    EXPECT_EQ(big[0], 9223372036854775808.0);
    EXPECT_EQ(big[1], -9223372036854775808.0);
}

TEST(ValueState, ReaderErrors) {
    // Two components where three are wanted. It also serves below with a byte appended, where the
    // length error wins over the trailing byte.
    const std::string two = Pk::proto3().mark().f(1).f(2).tuple().stop().b;
    const std::string vec3 = Pk::proto3().point(1, 2, 3).stop().b;
    // Messages are compared verbatim, down to the spelling "f64values" for the counts 9, 12 and
    // 16. Offsets count consumed bytes: the complete vec3 pickle has 32, so an extra byte is
    // reported at 32, and the unsupported opcode P at 1, after it was read. The LONG1 case has
    // nine bytes with only the last one set, which is 2^64 and exceeds the integer range.
    const struct {
        std::string state;
        std::size_t n;
        const char* message;
    } cases[] = {
        {two, 3, "pickle decode failed: decoding error: invalid length 2, expected a sequence of 3 f64 values"},
        {Pk::proto3().dict().stop().b, 4,
         "pickle decode failed: decoding error: invalid type: map, expected a sequence of 4 f64 values"},
        {Pk::proto3().mark().op('\x88').f(0).f(0).tuple().stop().b, 3,
         "pickle decode failed: decoding error: invalid type: boolean `true`, expected f64"},
        {Pk::proto3().mark().raw("\x8a\x09").u64(0).raw("\x01").f(0).tuple().stop().b, 2,
         "pickle decode failed: decoding error: invalid value: integer too large"},
        {Pk::proto3().mark().point(1, 2, 3).tuple().stop().b, 1,
         "pickle decode failed: decoding error: invalid type: sequence, expected f64"},
        {Pk::proto3().mark().f(0).f(0).f(0).f(0).f(0).f(0).f(0).f(0).tuple().stop().b, 9,
         "pickle decode failed: decoding error: invalid length 8, expected a sequence of 9 f64values"},
        {Pk::proto3().f(1).stop().b, 3,
         "pickle decode failed: decoding error: invalid type: floating point `1.0`, expected a sequence of 3 f64 "
         "values"},
        {Pk::proto3().s("a\"b").stop().b, 2,
         "pickle decode failed: decoding error: invalid type: string \"a\\\"b\", expected a sequence of 2 f64 values"},
        {Pk::proto3().none().stop().b, 16,
         "pickle decode failed: decoding error: invalid type: unit value, expected a sequence of 16 f64values"},
        {Pk::proto3().by("ab").stop().b, 12,
         "pickle decode failed: decoding error: invalid type: byte array, expected a sequence of 12 f64values"},
        {Pk::proto3().i(5).stop().b, 4,
         "pickle decode failed: decoding error: invalid type: integer `5`, expected a sequence of 4 f64 values"},
        {vec3 + "\x00"s, 3, "pickle decode failed: eval error at offset 32: trailing bytes found"},
        {two + "\x00"s, 3, "pickle decode failed: decoding error: invalid length 2, expected a sequence of 3 f64 values"},
        {"", 3, "pickle decode failed: eval error at offset 0: EOF while parsing"},
        {"P", 3, "pickle decode failed: eval error at offset 1: unsupported opcode 'P'"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_error_of(c.state, c.n), c.message) << hex(as_bytes(c.state));
}

// Three good components precede the length error, so the reader must not store them in the output
// as it goes. The caller's 9s have to survive.
TEST(ValueState, FailedReadLeavesOutputUntouched) {
    std::array<double, 4> q = {9, 9, 9, 9};
    const std::string bad = Pk::proto3().mark().f(1).f(2).f(3).tuple().stop().b;
    EXPECT_TRUE(decode_quat_state(as_bytes(bad), q));
    EXPECT_EQ(q, (std::array<double, 4>{9, 9, 9, 9}));
}

TEST(ValueState, Vec4AndQuatReaders) {
    std::array<double, 4> args = {1, 2, 3, 4};
    // No state at all is a success that keeps the constructor arguments as they are.
    EXPECT_FALSE(read_vec4_pickle_state(args, std::nullopt));
    EXPECT_EQ(args, (std::array<double, 4>{1, 2, 3, 4}));

    // A length of 2 shows that neither reader normalises what it loads.
    const double unnormalised[] = {0.0, 0.0, 0.0, 2.0};
    const auto state = encode_value_state(unnormalised);
    EXPECT_FALSE(read_vec4_pickle_state(args, std::span<const std::uint8_t>(state)));
    EXPECT_EQ(args, (std::array<double, 4>{0, 0, 0, 2}));

    std::array<double, 4> q{};
    EXPECT_FALSE(decode_quat_state(state, q));
    EXPECT_EQ(q, (std::array<double, 4>{0, 0, 0, 2}));

    // An empty span is a state that is present but has no bytes, so it is parsed and fails at
    // offset 0, unlike std::nullopt above.
    const auto err = read_vec4_pickle_state(args, std::span<const std::uint8_t>());
    ASSERT_TRUE(err);
    EXPECT_EQ(err->message(), "pickle decode failed: eval error at offset 0: EOF while parsing");
    EXPECT_EQ(err->kind, ErrorKind::value_error);
}
