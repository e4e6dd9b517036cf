// Byte orders of the pickle format: IEEE-754 doubles travel most significant byte first (BINFLOAT),
// every length and integer argument least significant byte first.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace kelvanor::pickle {

inline void store_f64_be(std::uint8_t* out, double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
}

inline double load_f64_be(const std::uint8_t* in) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | in[i];
    return std::bit_cast<double>(bits);
}

inline void store_u32_le(std::uint8_t* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void store_u64_le(std::uint8_t* out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Reads `n` (at most 8) bytes as an unsigned little-endian integer.
inline std::uint64_t load_uint_le(const std::uint8_t* in, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = n; i-- > 0;) v = (v << 8) | in[i];
    return v;
}

}  // namespace kelvanor::pickle
