/*
 * Checks the hashes of double sequences and of single integers against fixed results and against
 * siphash13 run over the same values as bytes. signed_hash turns the raw 64-bit digest into the
 * signed result in both paths.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "codec/text/siphash.h"

namespace {

using kelvanor::text::hash_f64s;
using kelvanor::text::hash_u64;
using kelvanor::text::signed_hash;
using kelvanor::text::siphash13;

// Shifting the bits out lowest byte first gives little-endian order on any host.
std::vector<std::uint8_t> le_bytes(const std::vector<double>& values) {
    std::vector<std::uint8_t> bytes;
    for (double v : values) {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    return bytes;
}

struct KnownHash {
    std::vector<double> values;
    std::int64_t hash;
};

// Negative zeros hash like positive ones, as the paired cases show, because values that compare
// equal need equal hashes.
TEST(SipHash, ValueHashesMatchTheInterpreterBytesHash) {
    const double nz = -0.0;
    const std::vector<KnownHash> cases = {
        {{1, 2}, -1254310525355665922},
        {{1, 2, 3}, 3511550596308926913},
        {{1, 2, 3, 4}, -1344753271732719055},
        {{0, 0, 0}, -504348149136077492},
        {{nz, 0, nz}, -504348149136077492},
        {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, -3882196833647872224},
        {{1, 0, 0, 0, 1, 0, 0, 0, 1, nz, nz, nz}, -3882196833647872224},
        {std::vector<double>(12, 0.0), -5917631811848708811},
    };
    for (const auto& c : cases) EXPECT_EQ(hash_f64s(c.values), c.hash) << c.values.size() << " values";
}

// The inputs hold no -0.0: le_bytes would keep its sign while hash_f64s drops it, and the two
// digests would differ. NaN payloads are not folded together, so a and b hash differently.
TEST(SipHash, WordPathEqualsBytePathAndKeepsNanPayloads) {
    const double qnan = std::numeric_limits<double>::quiet_NaN();
    const double payload = std::bit_cast<double>(std::uint64_t{0x7ff8000000000123});
    const std::vector<double> a = {1.5, -2.25, qnan, 1e300, 5e-324};
    const std::vector<double> b = {1.5, -2.25, payload, 1e300, 5e-324};
    EXPECT_EQ(hash_f64s(a), signed_hash(siphash13(le_bytes(a))));
    EXPECT_EQ(hash_f64s(b), signed_hash(siphash13(le_bytes(b))));
    EXPECT_NE(hash_f64s(a), hash_f64s(b));
}

TEST(SipHash, EulerOrderHashIsTheDigestOfItsEightBytes) {
    for (std::uint64_t value : {0u, 4u, 23u}) {
        // Each value is below 256, so it fills only the lowest byte.
        std::uint8_t bytes[8] = {static_cast<std::uint8_t>(value), 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(hash_u64(value), signed_hash(siphash13(bytes))) << value;
    }
    EXPECT_NE(hash_u64(0), 0);
}

// A digest of all ones would read as -1 and is moved to -2. The digest that is -2 already stays,
// so the two share a hash.
TEST(SipHash, MinusOneIsReservedForErrors) {
    EXPECT_EQ(signed_hash(~std::uint64_t{0}), -2);
    EXPECT_EQ(signed_hash(~std::uint64_t{1}), -2);
    EXPECT_EQ(signed_hash(0), 0);
}

}  // namespace
