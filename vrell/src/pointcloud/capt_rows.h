// The rows the search tree's build writes for one leaf out of a block's entries: the entries
// whose bits are set, in entry order, copied to consecutive rows of the three afforded
// columns. Every instance writes the same rows.
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace vrell
