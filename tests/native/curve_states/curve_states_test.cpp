// Curve states: the exact bytes of the worked layouts, and every truncation and single-byte
// corruption of valid states read by every curve reader, which must end in a well-formed error
// or in a record that writes back to a state read as the same record.
#include "curve_wrappers/curve_states.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace kelvanor::pickle;
using curlavon::Bezier;
using curlavon::Interval;
using curlavon::Nearest;
using curlavon::Polyline;
using curlavon::Spline;
using vrell::Vec3f;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Digits must come in whole pairs: each step consumes two characters, so a lone last digit would
// carry `p` past the terminator. Spaces are optional, which lets adjacent literals join without
// one: "5d 28" followed by "28 47" reads as 5d 28 28 47.
Bytes hex(const char* text) {
    Bytes out;
    for (const char* p = text; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return out;
}

// An empty optional means success, so callers use ASSERT_FALSE for a good read and ASSERT_TRUE for
// an expected error.
template <class R>
std::optional<DecodeError> decode(const Bytes& b, R& out) {
    return decode_record_state(std::span<const std::uint8_t>(b), out);
}

// Reads `state` as R: an error must carry one of the two message forms; a record must write a
// state that reads back to bit-identical data and writes the same bytes again.
template <class R>
void read_any(const Bytes& state) {
    R rec{};
    if (auto err = decode(state, rec)) {
        const std::string m = err->message();
        // `rfind` with position 0 can match only at the start, so this is a prefix test.
        EXPECT_TRUE(m.rfind("pickle decode failed: eval error at offset ", 0) == 0 ||
                    m.rfind("pickle decode failed: decoding error: ", 0) == 0)
            << m;
        return;
    }
    const Bytes again = encode_record_state(rec);
    R back{};
    ASSERT_FALSE(decode(again, back));
    // Bytes are compared instead of records because a NaN coordinate would never equal itself.
    EXPECT_EQ(encode_record_state(back), again);
}

// A state written for one type goes to the readers of the others too, so missing and unexpected
// keys are covered as well as damaged bytes.
void read_with_every_reader(const Bytes& state) {
    read_any<Spline>(state);
    read_any<Polyline>(state);
    read_any<Bezier<3>>(state);
    read_any<Bezier<4>>(state);
    read_any<Nearest>(state);
    read_any<Interval>(state);
}

// Kept small because the tests below reread each state for every cut and every replaced byte. In
// the last one the frame length 0x22 covers the 34 bytes after it, and 68 03 fetches memo entry 3,
// the tuple (1.0, 2, 3), so the list holds that point twice.
std::vector<Bytes> valid_states() {
    std::vector<Vec3f> pts;
    // For i = 0 the second coordinate is -0.0, whose sign must survive the round trip.
    for (int i = 0; i < 5; ++i) pts.push_back({float(i), -0.5f * float(i), 1e-30f});
    return {
        encode_record_state(Spline{}),
        encode_record_state(Spline{pts}),
        encode_record_state(Polyline{pts}),
        encode_record_state(Bezier<3>{{{{0, 0, 0}, {1, 2, 3}, {4, 0, -1}}}}),
        encode_record_state(Bezier<4>{{{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}}}),
        encode_record_state(Nearest{0.25f, {1, 2, 3}, 4}),
        encode_record_state(Interval{0, 1}),
        // Python's pickler at protocol 4: FRAME, SHORT_BINUNICODE, memo opcodes, TUPLE3.
        hex("80 04 95 22 00 00 00 00 00 00 00 7d 94 8c 06 70 6f 69 6e 74 73 94 5d 94 28 47 3f f0 00 00 00 00 00 00 "
            "4b 02 4b 03 87 94 68 03 65 73 2e"),
    };
}

}  // namespace

TEST(CurveStates, LayoutsOfTheWorkedExamples) {
    // An empty list is a bare 5d, with no 28 ... 65 batch after it.
    EXPECT_EQ(encode_record_state(Spline{}), hex("80 03 7d 28 58 06 00 00 00 70 6f 69 6e 74 73 5d 75 2e"));
    // Key lengths are little-endian (06 00 00 00), but the doubles after 47 are big-endian: 3f f0
    // ... is 1.0 and bf f0 ... is -1.0.
    EXPECT_EQ(encode_record_state(Bezier<3>{{{{0, 0, 0}, {1, 2, 3}, {4, 0, -1}}}}),
              hex("80 03 7d 28 58 06 00 00 00 70 6f 69 6e 74 73 5d 28"
                  "28 47 00 00 00 00 00 00 00 00 47 00 00 00 00 00 00 00 00 47 00 00 00 00 00 00 00 00 74"
                  "28 47 3f f0 00 00 00 00 00 00 47 40 00 00 00 00 00 00 00 47 40 08 00 00 00 00 00 00 74"
                  "28 47 40 10 00 00 00 00 00 00 47 00 00 00 00 00 00 00 00 47 bf f0 00 00 00 00 00 00 74"
                  "65 75 2e"));
    // Comparing whole states also fixes the key order: t, point, dist_sq.
    EXPECT_EQ(encode_record_state(Nearest{0.25f, {1, 2, 3}, 4}),
              hex("80 03 7d 28 58 01 00 00 00 74 47 3f d0 00 00 00 00 00 00 58 05 00 00 00 70 6f 69 6e 74"
                  "28 47 3f f0 00 00 00 00 00 00 47 40 00 00 00 00 00 00 00 47 40 08 00 00 00 00 00 00 74"
                  "58 07 00 00 00 64 69 73 74 5f 73 71 47 40 10 00 00 00 00 00 00 75 2e"));
    EXPECT_EQ(encode_record_state(Interval{0, 1}),
              hex("80 03 7d 28 58 03 00 00 00 6d 69 6e 47 00 00 00 00 00 00 00 00 58 03 00 00 00 6d 61 78 47"
                  "3f f0 00 00 00 00 00 00 75 2e"));
}

TEST(CurveStates, ListsOfPointsAreBatchedByAThousand) {
    for (std::size_t n : {999u, 1000u, 1001u, 2000u}) {
        Spline s{std::vector<Vec3f>(n, Vec3f{1, 2, 3})};
        const Bytes b = encode_record_state(s);
        // A point takes 29 bytes: 28, three 9-byte floats and 74. The 20 are 18 fixed bytes plus
        // one batch's 28 and 65; each full thousand adds another pair, so 1000 points give 20 +
        // 29000 + 2 = 29022.
        EXPECT_EQ(b.size(), 20 + 29 * n + 2 * (n / 1000)) << n;
        const Bytes tail(b.end() - 5, b.end());
        // An exact multiple ends with an empty batch: 65 closes the full one, 28 65 follows with
        // nothing inside, then 75 2e ends the state.
        if (n % 1000 == 0) {
            EXPECT_EQ(tail, hex("65 28 65 75 2e")) << n;
        }
        Spline back;
        ASSERT_FALSE(decode(b, back));
        EXPECT_EQ(back.points.size(), n);
    }
}

TEST(CurveStates, EveryTruncationFailsAsEndOfInput) {
    for (const Bytes& state : valid_states()) {
        // `cut` stops short of the full size, so each prefix lacks at least the final 2e; cut 0 is
        // empty input.
        for (std::size_t cut = 0; cut < state.size(); ++cut) {
            const Bytes prefix(state.begin(), state.begin() + cut);
            Spline s;
            const auto err = decode(prefix, s);
            ASSERT_TRUE(err) << cut;
            // This holds for states of other types too: running out of input must be reported
            // ahead of any mismatch with Spline's fields.
            EXPECT_NE(err->text.find("EOF while parsing"), std::string::npos) << err->text;
            read_with_every_reader(prefix);
        }
    }
}

TEST(CurveStates, EverySingleByteCorruptionIsReadSafely) {
    // Mostly pickle opcodes, so that a replaced byte changes the structure: 2e stops early, 28
    // opens a mark. The extremes hit lengths and numbers: ff as the top byte of 06 00 00 00 claims
    // 0xff000006 bytes.
    const std::uint8_t replacements[] = {0x00, 0x01, 0x28, 0x29, 0x2e, 0x47, 0x4a, 0x4b, 0x58, 0x5d, 0x65,
                                         0x68, 0x74, 0x75, 0x7d, 0x7f, 0x80, 0x8c, 0x94, 0xff};
    for (const Bytes& state : valid_states()) {
        for (std::size_t at = 0; at < state.size(); ++at) {
            for (std::uint8_t r : replacements) {
                Bytes b = state;
                b[at] = r;
                // No error is demanded here, since a changed coordinate byte can still give a
                // valid record, and `r` may equal the byte it replaces.
                read_with_every_reader(b);
            }
        }
    }
}

TEST(CurveStates, ClaimedLengthsBeyondTheBytesAreRefused) {
    // A BINUNICODE key claiming 2^32 - 1 bytes, and a list whose MARK is never closed.
    const Bytes huge_key = hex("80 03 7d 28 58 ff ff ff ff 70 6f 69 6e 74 73 5d 75 2e");
    // Two marks are open at the end, the list's and the first point's, with one coordinate read.
    const Bytes open_list = hex("80 03 7d 28 58 06 00 00 00 70 6f 69 6e 74 73 5d 28 28 47 00 00 00 00 00 00 00 00");
    for (const Bytes* b : {&huge_key, &open_list}) {
        Spline s;
        const auto err = decode(*b, s);
        ASSERT_TRUE(err);
        EXPECT_NE(err->text.find("EOF while parsing"), std::string::npos) << err->text;
    }
}
