// The state of a sphere column store: its exact bytes, the live rows only, the batching of long
// columns, the forms the reader takes, and the refusal of states that describe no store.
#include "pickle_state/sphere_soa_state.h"

#include "pickle_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelvanor::pickle;

namespace {

vrell::SphereSoa store_of(const std::vector<vrell::Sphere>& spheres, std::uint64_t stride) {
    vrell::SphereSoa s;
    s.stride = stride;
    s.count = spheres.size();
    s.buffer.assign(4 * stride, 0.0f);
    for (std::size_t i = 0; i < spheres.size(); ++i) {
        s.buffer[i] = spheres[i].center.x, s.buffer[stride + i] = spheres[i].center.y;
        s.buffer[2 * stride + i] = spheres[i].center.z, s.buffer[3 * stride + i] = spheres[i].radius;
    }
    return s;
}

std::string state_of(const vrell::SphereSoa& s) {
    const auto bytes = encode_sphere_soa_state(s);
    return {bytes.begin(), bytes.end()};
}

std::string error_of(const std::string& state) {
    vrell::SphereSoa s;
    const auto err = decode_sphere_soa_state(as_bytes(state), s);
    return err ? err->message() : "";
}

vrell::SphereSoa decoded(const std::string& state) {
    vrell::SphereSoa s;
    const auto err = decode_sphere_soa_state(as_bytes(state), s);
    EXPECT_FALSE(err) << err->message();
    return s;
}

// A Helper dictionary with the given lists (each a list of BINFLOATs) and len.
Pk helper(const std::vector<std::vector<double>>& columns, std::int64_t len) {
    Pk p = Pk::proto3().dict().mark();
    const char* keys[] = {"x", "y", "z", "r"};
    for (std::size_t c = 0; c < columns.size(); ++c) {
        p.s(keys[c]).list();
        if (!columns[c].empty()) {
            p.mark();
            for (double v : columns[c]) p.f(v);
            p.appends();
        }
    }
    p.s("len").i(len);
    return p.setitems().stop();
}

}  // namespace

TEST(SphereSoaState, OneSphereAndTheEmptyStoreWriteTheirExactBytes) {
    EXPECT_EQ(hex(encode_sphere_soa_state(store_of({{{1, 2, 3}, 0.5f}}, 32))),
              "80 03 7D 28 58 01 00 00 00 78 5D 28 47 3F F0 00 00 00 00 00 00 65 58 01 00 00 00 79 5D 28 47 40 00 00 00 "
              "00 00 00 00 65 58 01 00 00 00 7A 5D 28 47 40 08 00 00 00 00 00 00 65 58 01 00 00 00 72 5D 28 47 3F E0 00 "
              "00 00 00 00 00 65 58 03 00 00 00 6C 65 6E 4A 01 00 00 00 75 2E");
    EXPECT_EQ(hex(encode_sphere_soa_state(vrell::SphereSoa{})),
              "80 03 7D 28 58 01 00 00 00 78 5D 58 01 00 00 00 79 5D 58 01 00 00 00 7A 5D 58 01 00 00 00 72 5D 58 03 00 00 "
              "00 6C 65 6E 4A 00 00 00 00 75 2E");
    const vrell::SphereSoa empty = decoded(state_of(vrell::SphereSoa{}));
    EXPECT_EQ(empty.stride, 0u);
    EXPECT_EQ(empty.count, 0u);
    EXPECT_TRUE(empty.buffer.empty());
}

// Only the live rows travel: 33 spheres in a store of stride 64 read back with stride 33, and
// writing that again gives the same bytes; every state of 0 < n < 1000 spheres is 52 + 36 n
// bytes plus the framing.
TEST(SphereSoaState, OnlyTheLiveRowsAreWrittenAndTheStoreComesBackCompacted) {
    std::vector<vrell::Sphere> spheres;
    for (int i = 0; i < 33; ++i) spheres.push_back({{float(i), -float(i), 0.5f * float(i)}, 0.25f + float(i)});
    vrell::SphereSoa wide = store_of(spheres, 64);
    wide.buffer[33] = wide.buffer[64 + 40] = 99.0f;  // rows past the count never reach the state
    const std::string state = state_of(wide);
    EXPECT_EQ(state.size(), 3 + 52 + 36 * 33u);
    const vrell::SphereSoa back = decoded(state);
    EXPECT_EQ(back.stride, 33u);
    EXPECT_EQ(back.count, 33u);
    EXPECT_EQ(back.buffer, store_of(spheres, 33).buffer);
    EXPECT_EQ(state_of(back), state);
}

TEST(SphereSoaState, ColumnsOf1000And1001ValuesAreBatched) {
    for (std::size_t n : {1000u, 1001u}) {
        std::vector<vrell::Sphere> spheres(n, vrell::Sphere{{1, 2, 3}, 4});
        const std::string state = state_of(store_of(spheres, (n + 31) / 32 * 32));
        // The x column: "]", MARK, 1000 BINFLOATs, APPENDS, MARK, the rest, APPENDS.
        const std::size_t x = state.find(std::string("X\x01\0\0\0x", 6)) + 6;
        ASSERT_EQ(state.substr(x, 2), "](");
        const std::size_t after = x + 2 + 9 * 1000;
        EXPECT_EQ(state.substr(after, 2), "e(");
        EXPECT_EQ(state[after + 2 + 9 * (n - 1000)], 'e');
        const vrell::SphereSoa back = decoded(state);
        EXPECT_EQ(back.count, n);
        EXPECT_EQ(back.buffer, store_of(spheres, n).buffer);
    }
}

// The reader's forms: keys in any order, unknown keys skipped, bytes keys, the sequence form with
// elements past the fifth ignored, len as LONG1 when a state says so.
TEST(SphereSoaState, TheReaderTakesEveryFormOfTheRecord) {
    const std::string reordered = Pk::proto3()
                                      .dict()
                                      .mark()
                                      .s("len").i(1)
                                      .s("extra").i(5)
                                      .by("r").list().mark().f(0.5).appends()
                                      .s("z").list().mark().f(3).appends()
                                      .s("y").list().mark().f(2).appends()
                                      .s("x").list().mark().f(1).appends()
                                      .setitems()
                                      .stop()
                                      .b;
    const std::string tuple = Pk::proto3()
                                  .mark()
                                  .list().mark().f(1).appends()
                                  .list().mark().f(2).appends()
                                  .list().mark().f(3).appends()
                                  .list().mark().f(0.5).appends()
                                  .i(1)
                                  .s("ignored")
                                  .tuple()
                                  .stop()
                                  .b;
    const std::string want = state_of(store_of({{{1, 2, 3}, 0.5f}}, 1));
    EXPECT_EQ(state_of(decoded(reordered)), want);
    EXPECT_EQ(state_of(decoded(tuple)), want);
    // A len below the list length: the rows from len on are not spheres of the store.
    const vrell::SphereSoa shorter = decoded(helper({{1, 2}, {3, 4}, {5, 6}, {7, 8}}, 1).b);
    EXPECT_EQ(shorter.stride, 2u);
    EXPECT_EQ(shorter.count, 1u);
}

TEST(SphereSoaState, MalformedStatesAreRefusedWithTheReadersTexts) {
    const std::string d = "pickle decode failed: decoding error: ";
    const std::string four = Pk::proto3().mark().list().list().list().list().tuple().stop().b;
    EXPECT_EQ(error_of(four), d + "invalid length 4, expected struct Helper with 5 elements");
    const std::string no_len = Pk::proto3().dict().mark().s("x").list().s("y").list().s("z").list().s("r").list().setitems().stop().b;
    EXPECT_EQ(error_of(no_len), d + "missing field `len`");
    const std::string no_x_no_len = Pk::proto3().dict().mark().s("y").list().s("z").list().s("r").list().setitems().stop().b;
    EXPECT_EQ(error_of(no_x_no_len), d + "missing field `x`");
    const std::string twice = Pk::proto3().dict().mark().s("x").list().s("x").list().setitems().stop().b;
    EXPECT_EQ(error_of(twice), d + "duplicate field `x`");
    EXPECT_NE(error_of(helper({{}, {}, {}, {}}, -1).b).find("invalid value"), std::string::npos);
    EXPECT_NE(error_of(Pk::proto3().i(3).stop().b).find("expected struct Helper"), std::string::npos);
}

// A Helper whose lists differ in length, or whose len exceeds them, describes no store: the
// columns would not lie at their multiples of the stride, or the count would pass the stride.
TEST(SphereSoaState, StatesThatDescribeNoStoreAreRefused) {
    const std::string d = "pickle decode failed: decoding error: ";
    EXPECT_EQ(error_of(helper({{1, 2}, {3}, {5, 6}, {7, 8}}, 1).b),
              d + "the columns of struct Helper differ in length: x 2, y 1, z 2, r 2");
    EXPECT_EQ(error_of(helper({{1}, {3}, {5}, {7, 8, 9}}, 1).b),
              d + "the columns of struct Helper differ in length: x 1, y 1, z 1, r 3");
    EXPECT_EQ(error_of(helper({{1}, {2}, {3}, {4}}, 2).b), d + "struct Helper holds 1 rows but a len of 2");
    EXPECT_EQ(error_of(helper({{}, {}, {}, {}}, 3000000000).b),
              d + "struct Helper holds 0 rows but a len of 3000000000");
    EXPECT_EQ(error_of(helper({{1}, {2}, {3}, {4}}, 1).b), "");
}
