// SipHash-1-3 with the all-zero 128-bit key, and the signed hashes of the value classes built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kelvanor::text {

// Raw 64-bit SipHash-1-3 digest of a byte message (key k0 = k1 = 0).
std::uint64_t siphash13(std::span<const std::uint8_t> message);

// The same digest over a message made of 64-bit words, each taken as its 8 little-endian bytes.
std::uint64_t siphash13_words(std::span<const std::uint64_t> words);

// A digest read as a signed interpreter hash: -1 is reserved for errors and becomes -2.
std::int64_t signed_hash(std::uint64_t digest);

// Hash of a value made of doubles, in record order: each component's bit pattern as 8 little-endian
// bytes, a zero of either sign fed as +0.0 so that equal values hash alike, NaN patterns as they are.
std::int64_t hash_f64s(std::span<const double> values);

// Hash of one unsigned integer written as 8 little-endian bytes (the Euler order's value).
std::int64_t hash_u64(std::uint64_t value);

}  // namespace kelvanor::text
