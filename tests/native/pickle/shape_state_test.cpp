// The states of the primitive shape records: their exact bytes, bit-exact round trips, the
// derived fields taken as stored, and the readers' refusals of malformed states.
#include "pickle_state/shape_states.h"

#include "pickle_bytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace kelvanor::pickle;

namespace {

// Holds the codec for the primitive shape records to fixed pickle bytes and fixed error texts.
// Small templates let a test handle a state as a std::string: state_of writes one, decoded reads
// one that should pass, and error_of turns a refusal into text, with an empty string for success.
// Ordinary states come from the writer, while unusual and malformed ones are mostly built opcode
// by opcode with Pk. The tests share only two constant shapes, so they can run in any order.
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

// The record is thrown away; only the error counts. The signature is the same for every R, which
// lets ReaderErrors keep pointers to different instantiations in one table.
template <class R>
std::string error_of(const std::string& state) {
    R rec{};
    const auto err = decode_record_state(as_bytes(state), rec);
    return err ? err->message() : "";
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failure the
// record is still returned, so the caller's checks run on whatever the reader left in it.
template <class R>
R decoded(const std::string& state) {
    R rec{};
    const auto err = decode_record_state(as_bytes(state), rec);
    // The streamed message is evaluated only when the expectation fails, so err is dereferenced
    // only when it holds an error.
    EXPECT_FALSE(err) << err->message() << " for " << hex(as_bytes(state));
    return rec;
}

template <class R>
std::string state_of(const R& rec) {
    const auto s = encode_record_state(rec);
    return {s.begin(), s.end()};
}

// Float equality would mislead in both directions: a NaN differs from itself, and -0.0f equals
// 0.0f. In the state the two zeros differ in their first byte, 80 against 00, and equal NaN bits
// give equal bytes.
template <class R>
bool same_record_bits(const R& a, const R& b) {
    // Records are padded after their flag; compare the state, which holds every field's bits.
    return state_of(a) == state_of(b);
}

// The values are exact in binary, which keeps the expected bytes readable: as big-endian doubles,
// 2 starts 40 00, 0.5 starts 3F E0 and 0.25 starts 3F D0, with zeros after.
const vrell::Capsule kCapsule{{0, 0, 0}, {0, 0, 2}, 0.5f, 0.25f, true};
const vrell::Cuboid kCuboid{{1, 2, 3}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.5f, 0.5f, 0.5f}, true};

}  // namespace

TEST(ShapeStates, CapsuleWorkedExample) {
    // Reads as protocol 3 (80 03), an empty dict (7D) and a MARK (28), then keys and values up to
    // SETITEMS (75) and STOP (2E). A key is 58 with a little-endian four-byte length, so p1 is 58
    // 02 00 00 00 70 31. A float is 47 with a big-endian double, a point is a MARK, three floats
    // and TUPLE (74), and true is 88. There are no memo opcodes, so a writer that added them would
    // fail here.
    const std::string expected =
        "80 03 7D 28 58 02 00 00 00 70 31 28 47 00 00 00 00 00 00 00 00 47 00 00 00 00 00 00 00 00 47 00 00 00 00 00 "
        "00 00 00 74 58 03 00 00 00 64 69 72 28 47 00 00 00 00 00 00 00 00 47 00 00 00 00 00 00 00 00 47 40 00 00 00 "
        "00 00 00 00 74 58 06 00 00 00 72 61 64 69 75 73 47 3F E0 00 00 00 00 00 00 58 03 00 00 00 72 64 76 47 3F D0 "
        "00 00 00 00 00 00 58 09 00 00 00 7A 5F 61 6C 69 67 6E 65 64 88 75 2E";
    EXPECT_EQ(hex(encode_record_state(kCapsule)), expected);
    // A cylinder with the same fields has the same bytes.
    const vrell::Cylinder cyl{kCapsule.p1, kCapsule.dir, kCapsule.radius, kCapsule.rdv, kCapsule.z_aligned};
    // The state carries field names and values but no type name, so equal keys in equal order are
    // enough for equal bytes.
    EXPECT_EQ(encode_record_state(cyl), encode_record_state(kCapsule));
}

TEST(ShapeStates, SizesAndFrames) {
    // A key costs 5 bytes plus its name, a float 9 and a point 1 + 3 * 9 + 1 = 29. The sphere is
    // then 4 bytes to open, 11 + 29 for center, 11 + 9 for radius and 2 to close, which makes 66.
    EXPECT_EQ(encode_record_state(vrell::Sphere{{1, 2, 3}, 0.5f}).size(), 66u);
    EXPECT_EQ(encode_record_state(kCapsule).size(), 131u);
    EXPECT_EQ(encode_record_state(vrell::Line{{1, 2, 3}, {4, 5, 6}}).size(), 83u);
    EXPECT_EQ(encode_record_state(vrell::Ray{{1, 2, 3}, {4, 5, 6}}), encode_record_state(vrell::Line{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(encode_record_state(vrell::LineSegment{{1, 2, 3}, {4, 5, 6}}).size(), 82u);
    EXPECT_EQ(encode_record_state(vrell::Plane{{0, 0, 1}, 0.5f}).size(), 61u);

    const auto cuboid = encode_record_state(kCuboid);
    // This has to stop the test on failure: for a very short state h.size() - 29 below would wrap
    // around and make substr throw.
    ASSERT_EQ(cuboid.size(), 208u);
    // Each byte takes two digits and a space, except that the last has no space, so n bytes are 3n
    // - 1 characters: the prefix of 56 is 19 bytes and the tail of 29 is 10.
    const std::string h = hex(cuboid);
    EXPECT_EQ(h.substr(0, 56), "80 03 7D 28 58 06 00 00 00 63 65 6E 74 65 72 28 47 3F F0");
    // The two MARKs in a row open the axes tuple and its first row, whose first value 1.0 starts
    // 47 3F F0.
    EXPECT_NE(h.find("58 04 00 00 00 61 78 65 73 28 28 47 3F F0"), std::string::npos);
    EXPECT_EQ(h.substr(h.size() - 29), "61 6C 69 67 6E 65 64 88 75 2E");
    // Every cuboid state has the same length, whatever its values.
    EXPECT_EQ(encode_record_state(vrell::Cuboid{{nan_f, -0.0f, inf_f}, {}, {-1, 2, 3}, false}).size(), 208u);
}

TEST(ShapeStates, RoundTripsKeepEveryBit) {
    // Gives a NaN with the other sign bit, which must survive the widening to double and the
    // narrowing back.
    const float neg_nan = -nan_f;
    // 1e-45f rounds to the smallest subnormal float. A double holds it exactly, so flushing it to
    // zero on either side would show here.
    const vrell::Sphere s{{neg_nan, -0.0f, inf_f}, 1e-45f};
    const vrell::Capsule c{{0.1f, -inf_f, 3}, {neg_nan, 0, -0.0f}, -1, 12345.0f, false};
    const vrell::Cuboid b{{1, 2, 3}, {{0, -1, 0}, {1, 0, 0}, {0, 0, nan_f}}, {-0.5f, inf_f, 0.1f}, true};
    const vrell::Plane p{{0, 0, 5}, -inf_f};
    const vrell::LineSegment g{{1, 1, 1}, {neg_nan, 2, 3}};
    EXPECT_TRUE(same_record_bits(decoded<vrell::Sphere>(state_of(s)), s));
    const auto c2 = decoded<vrell::Capsule>(state_of(c));
    EXPECT_TRUE(same_record_bits(c2, c));
    EXPECT_EQ(c2.rdv, 12345.0f);  // derived fields are taken as stored
    // The axes are turned and hold a NaN, yet the flag must stay true, and the half extent of -0.5
    // must keep its sign: the reader neither recomputes nor clamps.
    const auto b2 = decoded<vrell::Cuboid>(state_of(b));
    EXPECT_TRUE(same_record_bits(b2, b));
    EXPECT_TRUE(b2.axis_aligned);
    EXPECT_TRUE(std::signbit(b2.half_extents.x));
    EXPECT_TRUE(same_record_bits(decoded<vrell::Plane>(state_of(p)), p));
    EXPECT_TRUE(same_record_bits(decoded<vrell::LineSegment>(state_of(g)), g));
    // Line and ray read each other's states; a cylinder reads a capsule's.
    const auto ray = decoded<vrell::Ray>(state_of(vrell::Line{{1, 2, 3}, {4, 5, 6}}));
    // Both records use the keys origin and dir, so one state fits either.
    EXPECT_EQ(ray.dir.z, 6.0f);
    EXPECT_EQ(decoded<vrell::Cylinder>(state_of(c)).radius, -1.0f);
}

TEST(ShapeStates, OtherAcceptedForms) {
    // The five-element list, a six-element list (the sixth ignored), keys in another order.
    const Pk five = Pk().point(1, 2, 3).point(0, 0, 2).f(0.5).f(0.25).op('\x88');
    // raw splices in a fragment that has no header or STOP of its own. Its closing '\x88' is
    // NEWTRUE and fills z_aligned, the fifth place; in this form position alone assigns the
    // fields.
    const auto a = decoded<vrell::Capsule>(Pk::proto3().list().mark().raw(five.b).appends().stop().b);
    const auto b = decoded<vrell::Capsule>(Pk::proto3().list().mark().raw(five.b).s("extra").appends().stop().b);
    // In a dict the key assigns the field, so z_aligned may come first. '\x89' is NEWFALSE.
    const auto c = decoded<vrell::Capsule>(Pk::proto3()
                                               .dict()
                                               .mark()
                                               .s("z_aligned")
                                               .op('\x89')
                                               .s("radius")
                                               .i(2)
                                               .s("dir")
                                               .point(0, 0, 2)
                                               .s("rdv")
                                               .f(0)
                                               .s("p1")
                                               .point(1, 2, 3)
                                               .setitems()
                                               .stop()
                                               .b);
    EXPECT_EQ(a.p1.z, 3.0f);
    EXPECT_TRUE(same_record_bits(a, b));
    EXPECT_EQ(c.radius, 2.0f);  // an integer radius
    EXPECT_EQ(c.rdv, 0.0f);     // not derived again from dir
    EXPECT_FALSE(c.z_aligned);
    // Axes as a list of lists; a dictionary with an unknown key and a point with a fourth value.
    const auto box = decoded<vrell::Cuboid>(Pk::proto3()
                                                .mark()
                                                .point(0, 0, 0)
                                                .list()
                                                .mark()
                                                .list()
                                                .mark()
                                                .i(1)
                                                .i(0)
                                                .i(0)
                                                .appends()
                                                .point(0, 1, 0)
                                                .point(0, 0, 1)
                                                .appends()
                                                .point(1, 2, 3)
                                                .op('\x88')
                                                .tuple()
                                                .stop()
                                                .b);
    // The outer axes value and its first row are lists while the other two rows come from point,
    // so one state may mix the forms.
    EXPECT_EQ(box.axes[0].x, 1.0f);
    EXPECT_EQ(box.half_extents.z, 3.0f);
    const auto ray = decoded<vrell::Ray>(Pk::proto3()
                                             .dict()
                                             .mark()
                                             .s("origin")
                                             .list()
                                             .mark()
                                             .i(0)
                                             .i(0)
                                             .i(0)
                                             .appends()
                                             .s("dir")
                                             .mark()
                                             .f(1)
                                             .i(0)
                                             .i(0)
                                             .i(7)
                                             .tuple()
                                             .s("extra")
                                             .none()
                                             .setitems()
                                             .stop()
                                             .b);
    EXPECT_EQ(ray.dir.x, 1.0f);
    // The extra 7 is dropped from the end of the tuple, so z is still the third value, 0.
    EXPECT_EQ(ray.dir.z, 0.0f);
}

TEST(ShapeStates, ReaderErrors) {
    const std::string pre = "pickle decode failed: decoding error: ";
    const Pk zero = Pk().point(0, 0, 0);
    const std::string capsule = state_of(kCapsule);
    // Builds a capsule dict with one key left out: skipping "rdv" leaves four pairs, so rdv is the
    // only field the reader can report as missing. Going through string_view makes the comparison
    // one of characters, not of addresses.
    const auto capsule_dict_without = [&](const char* skip) {
        Pk p = Pk::proto3().dict().mark();
        if (std::string_view(skip) != "p1") p.s("p1").raw(zero.b);
        if (std::string_view(skip) != "dir") p.s("dir").raw(zero.b);
        if (std::string_view(skip) != "radius") p.s("radius").f(1);
        if (std::string_view(skip) != "rdv") p.s("rdv").f(1);
        if (std::string_view(skip) != "z_aligned") p.s("z_aligned").op('\x88');
        // The deduced return type is a std::string by value, so the bytes are copied out before p
        // is destroyed.
        return p.setitems().stop().b;
    };
    // The cases also fix which error wins. The second p1 holds a string where a point belongs, yet
    // the duplicate is reported, so a key is checked before its value is read. A bytes key "dir"
    // counts as a repeat of the string "dir".
    const struct {
        std::string (*run)(const std::string&);
        // Some states are valid for another shape: a LineSegment read as a Ray has its unknown
        // keys passed over and fails for the absent origin.
        std::string state;
        // The text after pre. It depends on the field: two floats give "a sequence of 3 f32
        // values" for a cuboid's center but "an array of length 3" for its half extents. In the
        // last case LONG1 has nine little-endian bytes with 40 on top, so the integer is 0x40 *
        // 2^64 = 2^70, too large for 64 bits.
        std::string message;
    } cases[] = {
        {&error_of<vrell::Capsule>, capsule_dict_without("rdv"), "missing field `rdv`"},
        {&error_of<vrell::Capsule>, capsule_dict_without("z_aligned"), "missing field `z_aligned`"},
        {&error_of<vrell::Capsule>, Pk::proto3().dict().mark().s("p1").raw(zero.b).s("p1").s("x").setitems().stop().b,
         "duplicate field `p1`"},
        {&error_of<vrell::Capsule>, Pk::proto3().dict().mark().i(0).raw(zero.b).setitems().stop().b,
         "invalid type: integer `0`, expected field identifier"},
        {&error_of<vrell::Capsule>,
         Pk::proto3().mark().raw(zero.b).raw(zero.b).f(1).f(1).i(1).tuple().stop().b,
         "invalid type: integer `1`, expected a boolean"},
        {&error_of<vrell::Cylinder>, Pk::proto3().mark().raw(zero.b).raw(zero.b).f(1).f(1).tuple().stop().b,
         "invalid length 4, expected struct Cylinder with 5 elements"},
        {&error_of<vrell::Capsule>, Pk::proto3().i(5).stop().b, "invalid type: integer `5`, expected struct Capsule"},
        {&error_of<vrell::Cuboid>,
         Pk::proto3().mark().raw(zero.b).mark().raw(zero.b).raw(zero.b).raw(zero.b).tuple().mark().f(1).f(1).tuple()
             .op('\x88').tuple().stop().b,
         "invalid length 2, expected an array of length 3"},
        {&error_of<vrell::Cuboid>, Pk::proto3().mark().mark().f(1).f(1).tuple().tuple().stop().b,
         "invalid length 2, expected a sequence of 3 f32 values"},
        {&error_of<vrell::Cuboid>, Pk::proto3().mark().raw(zero.b).none().tuple().stop().b,
         "invalid type: unit value, expected an array of length 3"},
        {&error_of<vrell::Cuboid>,
         Pk::proto3().mark().raw(zero.b).mark().raw(zero.b).raw(zero.b).f(1).tuple().tuple().stop().b,
         "invalid type: floating point `1.0`, expected a sequence of 3 f32 values"},
        {&error_of<vrell::Cuboid>, Pk::proto3().mark().raw(zero.b).tuple().stop().b,
         "invalid length 1, expected struct Cuboid with 4 elements"},
        {&error_of<vrell::Ray>, state_of(vrell::LineSegment{{0, 0, 0}, {1, 1, 1}}), "missing field `origin`"},
        {&error_of<vrell::Ray>, state_of(vrell::Plane{{0, 0, 1}, 1}), "missing field `origin`"},
        {&error_of<vrell::Ray>, Pk::proto3().i(5).stop().b, "invalid type: integer `5`, expected struct Ray"},
        {&error_of<vrell::LineSegment>,
         Pk::proto3().dict().mark().s("p1").raw(zero.b).s("p2").raw(zero.b).setitems().stop().b,
         "missing field `start`"},
        {&error_of<vrell::Line>, Pk::proto3().dict().mark().s("origin").raw(zero.b).setitems().stop().b,
         "missing field `dir`"},
        {&error_of<vrell::Line>,
         Pk::proto3().dict().mark().s("origin").raw(zero.b).s("dir").raw(zero.b).by("dir").raw(zero.b).setitems().stop().b,
         "duplicate field `dir`"},
        {&error_of<vrell::Plane>, Pk::proto3().mark().tuple().stop().b,
         "invalid length 0, expected struct Plane with 2 elements"},
        {&error_of<vrell::Plane>, Pk::proto3().mark().raw(zero.b).op('\x88').tuple().stop().b,
         "invalid type: boolean `true`, expected f32"},
        {&error_of<vrell::Plane>, Pk::proto3().mark().mark().f(1).f(2).tuple().f(1).tuple().stop().b,
         "invalid length 2, expected a sequence of 3 f32 values"},
        {&error_of<vrell::Sphere>, Pk::proto3().mark().raw(zero.b).raw("\x8a\x09").u64(0).raw("\x40").tuple().stop().b,
         "invalid value: integer too large"},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the hex dump tells which row it
    // was, since the rows have no names.
    for (const auto& c : cases) EXPECT_EQ(c.run(c.state), pre + c.message) << hex(as_bytes(c.state));
    // Trailing bytes after a valid state.
    EXPECT_EQ(error_of<vrell::Cuboid>(state_of(kCuboid) + "."),
              "pickle decode failed: eval error at offset 208: trailing bytes found");
}

// Every prefix and every single-byte change of valid states is read without reading out of
// bounds (run under the sanitizers); a change that still decodes writes back to a state that
// decodes to the same record.
template <class R>
void mutate_and_read(const R& rec, std::mt19937& rng) {
    const std::string state = state_of(rec);
    // The bound is inclusive, so both the empty input and the whole state are read. The result is
    // discarded because a prefix only has to be read within its bounds.
    for (std::size_t n = 0; n <= state.size(); ++n) (void)error_of<R>(state.substr(0, n));
    for (int k = 0; k < 400; ++k) {
        std::string s = state;
        // Since C++17 the right side of an assignment is evaluated first, so the new byte is drawn
        // before its position and the sequence is repeatable. The byte may equal the old one,
        // which makes that round a plain round trip.
        s[rng() % s.size()] = static_cast<char>(rng());
        R out{};
        if (!decode_record_state(as_bytes(s), out)) {
            R again{};
            // A failure leaves only this function; the caller goes on to its next record.
            ASSERT_FALSE(decode_record_state(encode_record_state(out), again));
            // The comparison is with out and not with the changed bytes, which need not come back:
            // a change in the last byte of a stored double is below a float's precision and is
            // lost on reading.
            EXPECT_TRUE(same_record_bits(out, again));
        }
    }
}

TEST(ShapeStates, DamagedStatesAreRefusedSafely) {
    // The fixed seed makes every run try the same changes. The generator is passed by reference
    // through all the calls, so adding or moving one alters the changes made to the records after
    // it.
    std::mt19937 rng(1305);
    mutate_and_read(vrell::Sphere{{1, 2, 3}, 0.5f}, rng);
    mutate_and_read(kCapsule, rng);
    // The false flag puts NEWFALSE among the bytes to be changed, where the capsule and the cuboid
    // have NEWTRUE.
    mutate_and_read(vrell::Cylinder{{1, 2, 3}, {0, 1, 0}, 2, 1, false}, rng);
    mutate_and_read(kCuboid, rng);
    mutate_and_read(vrell::Line{{1, 2, 3}, {4, 5, 6}}, rng);
    mutate_and_read(vrell::Ray{{1, 2, 3}, {4, 5, 6}}, rng);
    mutate_and_read(vrell::LineSegment{{1, 2, 3}, {4, 5, 6}}, rng);
    mutate_and_read(vrell::Plane{{0, 0, 1}, 0.5f}, rng);
}
