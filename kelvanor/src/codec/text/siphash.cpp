/*
 * Computes 64-bit SipHash-1-3 digests of bytes, words or doubles and turns them into signed
 * hashes. Each call starts a fresh SipState, compresses the 8-byte blocks in order and calls
 * finish once with a last block that holds the leftover bytes and the length.
 */
#include "codec/text/siphash.h"

#include <bit>
#include <cstring>

namespace kelvanor::text {
namespace {

struct SipState {
    // Initial words with k0 = k1 = 0: the constants "somepseudorandomlygeneratedbytes".
    std::uint64_t v0 = 0x736f6d6570736575ULL;
    std::uint64_t v1 = 0x646f72616e646f6dULL;
    std::uint64_t v2 = 0x6c7967656e657261ULL;
    std::uint64_t v3 = 0x7465646279746573ULL;

    void round() {
        v0 += v1; v1 = std::rotl(v1, 13); v1 ^= v0; v0 = std::rotl(v0, 32);
        v2 += v3; v3 = std::rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = std::rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = std::rotl(v1, 17); v1 ^= v2; v2 = std::rotl(v2, 32);
    }

    void compress(std::uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }

    // Changes the state while finishing, so a SipState serves one message only.
    std::uint64_t finish(std::uint64_t last_block) {
        compress(last_block);
        v2 ^= 0xff;
        round();
        round();
        round();
        return v0 ^ v1 ^ v2 ^ v3;
    }
};

// Assembles the word by shifts, so the result does not depend on host byte order or alignment; n
// must not exceed 8, and n = 0 gives 0.
std::uint64_t load_le64(const std::uint8_t* p, std::size_t n) {
    std::uint64_t w = 0;
    for (std::size_t i = 0; i < n; ++i) w |= std::uint64_t{p[i]} << (8 * i);
    return w;
}

std::uint64_t length_block(std::size_t length) { return std::uint64_t{length & 0xff} << 56; }

}  // namespace

std::uint64_t siphash13(std::span<const std::uint8_t> message) {
    SipState s;
    const std::size_t whole = message.size() / 8 * 8;
    for (std::size_t i = 0; i < whole; i += 8) s.compress(load_le64(message.data() + i, 8));
    // At most 7 bytes remain, leaving the top byte free for the length: 11 bytes give one whole
    // block, then 3 tail bytes with 11 above them.
    const std::uint64_t tail = load_le64(message.data() + whole, message.size() - whole);
    return s.finish(length_block(message.size()) | tail);
}

std::uint64_t siphash13_words(std::span<const std::uint64_t> words) {
    SipState s;
    for (std::uint64_t w : words) s.compress(w);
    // Whole words leave no tail, so the last block is the length alone.
    return s.finish(length_block(words.size() * 8));
}

std::int64_t signed_hash(std::uint64_t digest) {
    const auto h = static_cast<std::int64_t>(digest);
    return h == -1 ? -2 : h;
}

std::int64_t hash_f64s(std::span<const double> values) {
    SipState s;
    // -0.0 == 0.0 holds, so both zeros feed the same word.
    for (double v : values) s.compress(v == 0.0 ? 0 : std::bit_cast<std::uint64_t>(v));
    return signed_hash(s.finish(length_block(values.size() * 8)));
}

std::int64_t hash_u64(std::uint64_t value) { return signed_hash(siphash13_words({&value, 1})); }

}  // namespace kelvanor::text
