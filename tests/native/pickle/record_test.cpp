/*
 * Checks the record encoder and decoder against each other and against fixed expectations. Writer
 * tests compare exact bytes in hex, while reader tests build pickles by hand with Pk, decode them
 * into a sphere or kinds record, and compare the fields or the full error message. The helpers
 * below carry that path: one returns the error text, one expects success and returns the record,
 * and one builds a kinds pickle with a single field swapped. Each test makes its own records, so
 * the tests do not depend on order.
 */
#include "codec/pickle/record.h"

#include "pickle_bytes.h"
#include "sample_records.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

using namespace kelvanor::pickle;

namespace {

// Success gives an empty string, so a test that expects a message also fails when the decoding
// unexpectedly succeeds.
template <class R>
std::string error_of(const std::string& state) {
    R rec{};
    const auto err = decode_record_state(as_bytes(state), rec);
    return err ? err->message() : "";
}

// Uses EXPECT because the ASSERT macros need a function returning void. After a failure the record
// is still returned, so the caller's own checks run as well. The message is only evaluated when
// the check fails, which is why err can be dereferenced there.
SphereRecord sphere_ok(const std::string& state) {
    SphereRecord rec{};
    const auto err = decode_record_state(as_bytes(state), rec);
    EXPECT_FALSE(err) << err->message() << " for " << hex(as_bytes(state));
    return rec;
}

// The values sit on edges: index and len are one above INT32_MAX, values holds a negative zero,
// rows has an empty row in the middle, and extra is present. Tests that need another shape change
// their own copy.
KindsRecord sample_kinds() {
    KindsRecord k;
    k.flag = true;
    k.index = 0x80000000u;
    k.len = 0x80000000ull;
    k.point = {1, -2, 0.1f};
    k.values = {0.5f, -0.0f};
    k.rows = {{1, 2}, {}, {3}};
    k.plane = {{0, 0, 1}, 0.5f};
    k.range = {-1, 1};
    k.corners = {Vec3f{0, 0, 0}, Vec3f{1, 1, 1}};
    k.extra = std::array<float, 2>{7, 8};
    k.sphere = {{1, 2, 3}, 0.5f};
    return k;
}

// Pickles {'flag': ..., ...} of the kinds record with one field's value replaced by `value`.
std::string kinds_with(const char* name, const Pk& value) {
    // Leaves the dict open with a MARK; the loop adds key and value pairs, and setitems() at the
    // end stores them all at once.
    Pk p = Pk::proto3().dict().mark();
    // "extra" is left out on purpose of this list, so the result never has that entry. Passing
    // "extra" as name therefore matches nothing, ignores value and yields the pickle with the
    // optional missing.
    const char* names[] = {"flag", "index", "len", "point", "values", "rows", "plane", "range", "corners", "sphere"};
    KindsRecord k = sample_kinds();
    for (const char* n : names) {
        p.s(n);
        // The replacement goes in as raw bytes, so it must leave exactly one value on the pickle
        // stack, or the keys and values after it would shift.
        if (std::string_view(n) == name) {
            p.raw(value.b);
            continue;
        }
        // A new writer for each field, so its bytes hold that one value and can be spliced in
        // after the key.
        StateWriter w;
        const std::string_view f(n);
        if (f == "flag") Bool::write(w, k.flag);
        if (f == "index") U32::write(w, k.index);
        if (f == "len") Count::write(w, k.len);
        if (f == "point") Point::write(w, k.point);
        if (f == "values") List<F32>::write(w, k.values);
        if (f == "rows") List<List<F32>>::write(w, k.rows);
        if (f == "plane") Pair<Point, F32>::write(w, k.plane);
        if (f == "range") Array<F32, 2>::write(w, k.range);
        if (f == "corners") Array<Point, 2, Layout::list>::write(w, k.corners);
        if (f == "sphere") Nested::write(w, k.sphere);
        p.raw(std::string(reinterpret_cast<const char*>(w.bytes().data()), w.size()));
    }
    return p.setitems().stop().b;
}

}  // namespace

TEST(SphereState, WritesTheDocumentedBytes) {
    // The expected bytes read: protocol 3, EMPTY_DICT, MARK, then the key "center" with its length
    // 6, MARK, three BINFLOATs and TUPLE, then "radius" with its BINFLOAT, and last SETITEMS and
    // STOP. Key order and the choice of opcodes are both pinned.
    const auto state = encode_record_state(SphereRecord{{1, 2, 3}, 0.5f});
    EXPECT_EQ(hex(state),
              "80 03 7D 28 58 06 00 00 00 63 65 6E 74 65 72 28 47 3F F0 00 00 00 00 00 00 "
              "47 40 00 00 00 00 00 00 00 47 40 08 00 00 00 00 00 00 74 "
              "58 06 00 00 00 72 61 64 69 75 73 47 3F E0 00 00 00 00 00 00 75 2E");
}

TEST(SphereState, F32IsWidenedExactlyAndNarrowedBack) {
    const auto state = encode_record_state(SphereRecord{{0, 0, 0}, 0.1f});
    // The state ends with the radius as a nine-byte BINFLOAT, then SETITEMS and STOP. Starting 11
    // bytes from the end and taking 9 leaves those two opcodes out.
    const std::string tail = hex(std::span(state).subspan(state.size() - 11, 9));
    // The zero low bytes show that the f32 was widened as it is; the double 0.1 would end in 99 99
    // 99 9A.
    EXPECT_EQ(tail, "47 3F B9 99 99 A0 00 00 00");
    const SphereRecord back = sphere_ok(std::string(state.begin(), state.end()));
    EXPECT_EQ(back.radius, 0.1f);

    // The nearest f32 of a double, the sign of a NaN, and non-finite values pass unchanged.
    const auto rec = sphere_ok(Pk::proto3().mark().point(0.1, -NAN, INFINITY).f(1e300).tuple().stop().b);
    EXPECT_EQ(rec.center[0], 0.1f);
    // A NaN never equals itself, so its class and its sign are tested separately.
    EXPECT_TRUE(std::isnan(rec.center[1]) && std::signbit(rec.center[1]));
    EXPECT_EQ(rec.center[2], INFINITY);
    // 1e300 is beyond the f32 range and narrows to infinity instead of giving an error.
    EXPECT_EQ(rec.radius, INFINITY);
}

TEST(SphereState, AcceptedForms) {
    // A fragment without header or STOP, spliced into several forms below. Its integers also show
    // that an f32 field takes integer values.
    const Pk ints = Pk().mark().i(1).i(2).i(3).tuple();
    const std::string forms[] = {
        // {'center': [1, 2, 3], 'radius': 1}, and with the keys reversed
        Pk::proto3().dict().mark().s("center").list().mark().i(1).i(2).i(3).appends().s("radius").i(1).setitems().stop().b,
        Pk::proto3().dict().mark().s("radius").i(1).s("center").raw(ints.b).setitems().stop().b,
        // byte-string keys
        Pk::proto3().dict().mark().by("center").raw(ints.b).by("radius").f(1).setitems().stop().b,
        // ((1.0, 2.0, 3.0), 1.0) and [[1, 2, 3], 1, 'extra']
        Pk::proto3().mark().point(1, 2, 3).f(1).tuple().stop().b,
        Pk::proto3().list().mark().list().mark().i(1).i(2).i(3).appends().i(1).s("extra").appends().stop().b,
        // an unknown key is skipped, whatever its value
        Pk::proto3().dict().mark().s("center").raw(ints.b).s("colour").s("red").s("radius").f(1).setitems().stop().b,
        Pk::proto3().dict().mark().s("zz").list().mark().point(0, 0, 0).appends().s("center").raw(ints.b).s("radius").f(1).setitems().stop().b,
        // protocol-0 style: DICT from a mark, SETITEM, memoised keys fetched again
        Pk::proto3().mark().s("center").put(0).raw(ints.b).op('d').s("radius").i(1).op('s').stop().b,
        // the point shared through the memo
        Pk::proto3().mark().mark().i(1).i(2).i(3).tuple().put(1).f(1).get(1).tuple().stop().b,
    };
    // Whatever its container types, key order or memo use, each form must decode to center (1, 2,
    // 3) and radius 1.
    for (const auto& f : forms) {
        const SphereRecord rec = sphere_ok(f);
        EXPECT_EQ(rec.center, (std::array<float, 3>{1, 2, 3})) << hex(as_bytes(f));
        EXPECT_EQ(rec.radius, 1.0f) << hex(as_bytes(f));
    }
    // No value is validated.
    const SphereRecord neg = sphere_ok(Pk::proto3().mark().point(NAN, 0, 0).f(-5).tuple().stop().b);
    EXPECT_TRUE(std::isnan(neg.center[0]));
    EXPECT_EQ(neg.radius, -5.0f);
}

// Several cases pin which error is reported. "Center" differs in case, so it counts as an unknown
// key, is skipped, and the real field is then reported missing. The second radius is rejected
// although its key is a byte string and the first was text, and before its string value could
// raise a type error. The nine-byte LONG1 ending in 40 is too large for 64 bits and fails even
// though an f32 accepts integers.
TEST(SphereState, ReaderErrors) {
    const std::string pre = "pickle decode failed: decoding error: ";
    const Pk zero = Pk().point(0, 0, 0);
    const struct {
        std::string state;
        std::string message;
    } cases[] = {
        {Pk::proto3().dict().mark().s("center").raw(zero.b).setitems().stop().b, "missing field `radius`"},
        {Pk::proto3().dict().mark().s("center").mark().f(0).f(0).tuple().s("radius").f(1).setitems().stop().b,
         "invalid length 2, expected a sequence of 3 f32 values"},
        {Pk::proto3().dict().mark().i(0).raw(zero.b).i(1).f(1).setitems().stop().b,
         "invalid type: integer `0`, expected field identifier"},
        {Pk::proto3().dict().mark().none().raw(zero.b).setitems().stop().b,
         "invalid type: unit value, expected field identifier"},
        {Pk::proto3().dict().mark().s("Center").raw(zero.b).s("radius").f(1).setitems().stop().b,
         "missing field `center`"},
        {Pk::proto3().dict().mark().s("radius").f(1).by("radius").s("not read").setitems().stop().b,
         "duplicate field `radius`"},
        {Pk::proto3().mark().raw(zero.b).tuple().stop().b, "invalid length 1, expected struct Sphere with 2 elements"},
        {Pk::proto3().mark().s("bad").tuple().stop().b,
         "invalid type: string \"bad\", expected a sequence of 3 f32 values"},
        {Pk::proto3().f(1).stop().b, "invalid type: floating point `1.0`, expected struct Sphere"},
        {Pk::proto3().s("x").stop().b, "invalid type: string \"x\", expected struct Sphere"},
        {Pk::proto3().none().stop().b, "invalid type: unit value, expected struct Sphere"},
        {Pk::proto3().op('\x89').stop().b, "invalid type: boolean `false`, expected struct Sphere"},
        {Pk::proto3().i(-3).stop().b, "invalid type: integer `-3`, expected struct Sphere"},
        {Pk::proto3().by("x").stop().b, "invalid type: byte array, expected struct Sphere"},
        {Pk::proto3().mark().raw(zero.b).raw("\x8a\x09").u64(0).raw("\x40").tuple().stop().b,
         "invalid value: integer too large"},
        {Pk::proto3().mark().raw(zero.b).op('\x88').tuple().stop().b, "invalid type: boolean `true`, expected f32"},
        {Pk::proto3().mark().raw(zero.b).s("1").tuple().stop().b, "invalid type: string \"1\", expected f32"},
        // The first error ends the reading: the later wrong radius is not examined.
        {Pk::proto3().mark().none().none().tuple().stop().b,
         "invalid type: unit value, expected a sequence of 3 f32 values"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of<SphereRecord>(c.state), pre + c.message) << hex(as_bytes(c.state));
}

// Compares field by field, then encodes the decoded record again. The byte comparison at the end
// also covers the parts not checked one by one, such as the first corner and the sphere's radius.
TEST(RecordState, EveryKindRoundTrips) {
    const KindsRecord k = sample_kinds();
    const auto state = encode_record_state(k);
    KindsRecord back;
    const auto err = decode_record_state(state, back);
    ASSERT_FALSE(err) << err->message();
    EXPECT_EQ(back.flag, true);
    EXPECT_EQ(back.index, k.index);
    EXPECT_EQ(back.len, k.len);
    EXPECT_EQ(back.point.z, 0.1f);
    EXPECT_EQ(back.values, k.values);
    // The comparison of the lists treats -0.0 and 0.0 as equal, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(back.values[1]));
    EXPECT_EQ(back.rows, k.rows);
    EXPECT_EQ(back.plane.first.z, 1.0f);
    EXPECT_EQ(back.plane.second, 0.5f);
    EXPECT_EQ(back.range, k.range);
    EXPECT_EQ(back.corners[1].y, 1.0f);
    EXPECT_EQ(back.extra, k.extra);
    EXPECT_EQ(back.sphere.center, k.sphere.center);
    // Writing what was read gives the same bytes.
    EXPECT_EQ(encode_record_state(back), state);
}

TEST(RecordState, IntegerAndOptionalEncodings) {
    const struct {
        std::uint64_t v;
        // Up to INT32_MAX both writers use BININT. Above it they differ: u32 writes a LONG1 of
        // five bytes and count one of nine. The last 00 is needed because LONG1 is signed; without
        // it 00 00 00 80 would read as -2147483648.
        const char* u32;
        const char* count;
    } cases[] = {
        {0, "4A 00 00 00 00", "4A 00 00 00 00"},
        {0x7FFFFFFF, "4A FF FF FF 7F", "4A FF FF FF 7F"},
        {0x80000000u, "8A 05 00 00 00 80 00", "8A 09 00 00 00 80 00 00 00 00 00"},
        {0xFFFFFFFFu, "8A 05 FF FF FF FF 00", "8A 09 FF FF FF FF 00 00 00 00 00"},
    };
    for (const auto& c : cases) {
        StateWriter a, b;
        a.u32(static_cast<std::uint32_t>(c.v));
        b.count(c.v);
        EXPECT_EQ(hex(a.bytes()), c.u32);
        EXPECT_EQ(hex(b.bytes()), c.count);
    }
    StateWriter big;
    // The largest signed 64-bit value keeps the same nine-byte form, although its top bit is clear
    // and eight bytes would do.
    big.count(0x7FFFFFFFFFFFFFFFull);
    EXPECT_EQ(hex(big.bytes()), "8A 09 FF FF FF FF FF FF FF 7F 00");

    // An absent optional is written as None and read back absent; a missing entry is absent too.
    KindsRecord k = sample_kinds();
    k.extra.reset();
    const auto state = encode_record_state(k);
    KindsRecord back;
    // Filled beforehand, so the check below proves that decoding None clears an old value rather
    // than leaving the field alone.
    back.extra = std::array<float, 2>{1, 1};
    ASSERT_FALSE(decode_record_state(state, back));
    EXPECT_FALSE(back.extra);
    back.extra = std::array<float, 2>{1, 1};
    // kinds_with never writes "extra", so this covers the missing entry; the empty Pk is not used.
    ASSERT_FALSE(decode_record_state(as_bytes(kinds_with("extra", Pk())), back));
    EXPECT_FALSE(back.extra);
}

// Each case swaps one field of an otherwise valid record, so the message can only come from that
// field. The cases around u32 sit just outside its range: -1 and 4294967296. Errors inside a
// nested list or record come out with the same prefix and without a path to the field.
TEST(RecordState, FieldKindErrors) {
    const std::string pre = "pickle decode failed: decoding error: ";
    const struct {
        const char* field;
        Pk value;
        std::string message;
    } cases[] = {
        {"flag", Pk().i(1), "invalid type: integer `1`, expected a boolean"},
        {"index", Pk().i(-1), "invalid value: integer `-1`, expected u32"},
        {"index", Pk().i(0x100000000ll), "invalid value: integer `4294967296`, expected u32"},
        {"index", Pk().f(1), "invalid type: floating point `1.0`, expected u32"},
        {"len", Pk().i(-1), "invalid value: integer `-1`, expected usize"},
        {"len", Pk().f(1.5), "invalid type: floating point `1.5`, expected usize"},
        {"len", Pk().raw("\x8a\x09").u64(0).raw("\x01"), "invalid value: integer too large"},
        {"values", Pk().dict(), "invalid type: map, expected a sequence"},
        {"values", Pk().f(2), "invalid type: floating point `2.0`, expected a sequence"},
        {"rows", Pk().list().mark().list().mark().s("x").appends().appends(), "invalid type: string \"x\", expected f32"},
        {"plane", Pk().mark().point(0, 0, 1).tuple(), "invalid length 1, expected a tuple of size 2"},
        {"plane", Pk().mark().f(0).f(0).f(1).f(0.5).tuple(),
         "invalid type: floating point `0.0`, expected a sequence of 3 f32 values"},
        {"range", Pk().mark().f(1).tuple(), "invalid length 1, expected an array of length 2"},
        {"range", Pk().none(), "invalid type: unit value, expected an array of length 2"},
        {"sphere", Pk().i(3), "invalid type: integer `3`, expected struct Sphere"},
        {"sphere", Pk().dict().mark().s("radius").f(1).setitems(), "missing field `center`"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of<KindsRecord>(kinds_with(c.field, c.value)), pre + c.message) << c.field;
    }
    // Holds the first four fields only. Several others are missing as well, and the error must
    // name the first of them in record order, values.
    const auto partial =
        Pk::proto3().dict().mark().s("flag").op('\x88').s("index").i(1).s("len").i(3).s("point").point(0, 0, 0);
    // setitems() and stop() modify the object they are called on, so they run on a copy of the
    // const partial.
    EXPECT_EQ(error_of<KindsRecord>(Pk(partial).setitems().stop().b), pre + "missing field `values`");
    // The optional extra counts among the 11 elements even though its entry may be left out of a
    // dict.
    EXPECT_EQ(record_length_text<KindsRecord>(), "struct Kinds with 11 elements");
}

TEST(RecordState, ListsAreWrittenInBatchesOfAThousand) {
    // Covers an empty list, a single element, both sides of the batch limit, an exact multiple and
    // a partly filled third batch.
    for (std::size_t n : {0u, 1u, 999u, 1000u, 1001u, 2000u, 2500u}) {
        KindsRecord k = sample_kinds();
        k.values.assign(n, 0.25f);
        StateWriter w;
        List<F32>::write(w, k.values);
        const auto b = w.bytes();
        // EMPTY_LIST, then per batch MARK ... APPENDS; a full last batch is followed by an empty one.
        const std::size_t batches = n == 0 ? 0 : n / 1000 + 1;
        // One byte for EMPTY_LIST, nine for each BINFLOAT and two for each batch's MARK and
        // APPENDS. For n = 1000 there are two batches, so 1 + 9000 + 4 = 9005 bytes; for n = 1001
        // it is 9014.
        ASSERT_EQ(b.size(), 1 + 9 * n + 2 * batches) << n;
        EXPECT_EQ(b[0], 0x5D);
        if (n == 1000) {
            // APPENDS of the full batch, then the MARK and APPENDS of the empty one.
            EXPECT_EQ(hex(b.subspan(b.size() - 3)), "65 28 65");
        }
        if (n == 1001) {
            // The last 12 bytes are the first batch's APPENDS, the second batch's MARK, one
            // nine-byte float and the closing APPENDS, so the split falls right after element
            // 1000.
            EXPECT_EQ(hex(b.subspan(b.size() - 12, 2)), "65 28");
        }
        const auto state = encode_record_state(k);
        KindsRecord back;
        // The reader must join the batches into one list, and accept the empty batch after an
        // exact multiple.
        ASSERT_FALSE(decode_record_state(state, back)) << n;
        EXPECT_EQ(back.values, k.values);
    }
}
