// The rows the search tree's build writes for one leaf out of a block's entries: the entries
// whose bits are set, in entry order, copied to consecutive rows of the three afforded
// columns; whole blocks of leaves so; and the bits of a block's entries that each of its nodes'
// filters passes. Every instance writes the same rows and bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pointcloud/aabb.h"
#include "varying/kernel_tables.h"

namespace vrell {

// Writes row e of the x, y and z columns, for every e < 64 * words whose bit (bit e % 64 of
// bits[e / 64]) is set and in increasing e, to consecutive rows of the output columns; returns
// their number. The lane instances read the columns up to row 64 * words - 1 and may write up to
// 15 rows past the returned count (their values unspecified); the scalar instance writes the
// selected rows only.
using CaptRows = std::size_t (*)(float* x_out, float* y_out, float* z_out, const float* x, const float* y,
                                 const float* z, const std::uint64_t* bits, std::size_t words);

std::size_t capt_rows_scalar(float* x_out, float* y_out, float* z_out, const float* x, const float* y, const float* z,
                             const std::uint64_t* bits, std::size_t words);
std::size_t capt_rows_sse41(float* x_out, float* y_out, float* z_out, const float* x, const float* y, const float* z,
                            const std::uint64_t* bits, std::size_t words);
std::size_t capt_rows_avx(float* x_out, float* y_out, float* z_out, const float* x, const float* y, const float* z,
                          const std::uint64_t* bits, std::size_t words);
std::size_t capt_rows_avx2(float* x_out, float* y_out, float* z_out, const float* x, const float* y, const float* z,
                           const std::uint64_t* bits, std::size_t words);
std::size_t capt_rows_avx512(float* x_out, float* y_out, float* z_out, const float* x, const float* y, const float* z,
                             const std::uint64_t* bits, std::size_t words);
inline constexpr lanewright::KernelInstances<CaptRows> capt_rows_instances = {
    capt_rows_scalar, capt_rows_sse41, capt_rows_avx, capt_rows_avx2, capt_rows_avx512};

// Most rows a lane instance writes past the rows it selects.
inline constexpr std::size_t kCaptRowsOverrun = 15;

// A block of `size` leaves (a power of two up to 16) whose entries are all points, as
// capt_block_rows writes it: leaf l owns rows starts[l] .. starts[l + 1] - 1 of the columns
// `out`. Its bits are bits[l * (words + 1) ..]: `words` words over the entries (bit e % 64 of word
// e / 64 for entry e, whose coordinates are entries[0..2][e], readable up to 64 * words), then
// one word over the block's points (bit i for point i, at own[0..2][i], readable 32 floats
// from own[0..2][0]).
struct CaptBlock {
  float* out[3];
  const std::uint32_t* starts;
  const float* entries[3];
  const std::uint64_t* bits;
  std::size_t words;
  const float* own[3];
  std::size_t size;
  Aabb* boxes;
};

// Writes the block's leaves: a leaf whose own point is not finite owns no rows and has the box
// of that point; any other writes its point, the entries whose bits are set in entry order, the
// block's points whose bits are set by the level of the block their subtree branches off at
// (the top level first) and in order within it, then (+inf, +inf, +inf) rows up to its end, and
// has the box of the rows before those (as extending it row by row: a zero bound is signed as
// the first row holding a zero). False, before the leaf is written, when a leaf's rows do not
// round up to the multiple of 8 it owns, or a leaf without a finite point owns rows. The lane
// instances read and write up to kCaptRowsOverrun - 1 rows past the block's, which the columns
// must hold; the scalar instance touches the block's rows only.
using CaptBlockRows = bool (*)(const CaptBlock& block);

bool capt_block_rows_scalar(const CaptBlock& block);
bool capt_block_rows_sse41(const CaptBlock& block);
bool capt_block_rows_avx(const CaptBlock& block);
bool capt_block_rows_avx2(const CaptBlock& block);
bool capt_block_rows_avx512(const CaptBlock& block);
inline constexpr lanewright::KernelInstances<CaptBlockRows> capt_block_rows_instances = {
    capt_block_rows_scalar, capt_block_rows_sse41, capt_block_rows_avx, capt_block_rows_avx2,
    capt_block_rows_avx512};

// One filter of a block's node: the values of `column` at most `at_most` pass to its lower
// child, those at least `at_least` to its upper child (ordered comparisons: a NaN passes
// neither, nor passes anything a NaN bound).
struct CaptFilter {
  const float* column;
  float at_most, at_least;
};

// For each filter i < nodes, the bits of values 0 .. count - 1 of its column that pass to its
// lower child, in words bits[2 * i * words ..] (words = ceil(count / 64); bit e % 64 of word
// e / 64 for value e), then those that pass to its upper child in the next `words` words; the
// bits from count on are zero. The lane instances read each column up to the next multiple of
// 16 from count; the scalar instance reads the count values only.
using CaptFilterBits = void (*)(std::uint64_t* bits, const CaptFilter* filters, std::size_t nodes, std::size_t count);

void capt_filter_bits_scalar(std::uint64_t* bits, const CaptFilter* filters, std::size_t nodes, std::size_t count);
void capt_filter_bits_sse41(std::uint64_t* bits, const CaptFilter* filters, std::size_t nodes, std::size_t count);
void capt_filter_bits_avx(std::uint64_t* bits, const CaptFilter* filters, std::size_t nodes, std::size_t count);
void capt_filter_bits_avx2(std::uint64_t* bits, const CaptFilter* filters, std::size_t nodes, std::size_t count);
void capt_filter_bits_avx512(std::uint64_t* bits, const CaptFilter* filters, std::size_t nodes, std::size_t count);
inline constexpr lanewright::KernelInstances<CaptFilterBits> capt_filter_bits_instances = {
    capt_filter_bits_scalar, capt_filter_bits_sse41, capt_filter_bits_avx, capt_filter_bits_avx2,
    capt_filter_bits_avx512};

}  // namespace vrell
