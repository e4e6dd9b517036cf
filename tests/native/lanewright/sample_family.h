// A small kernel family built the way real families are (shared per-set source, scalar
// instance, dispatcher), used to test the lane loop, the accumulator fold and the dispatch
// helpers: whether any point (x_i, y_i) lies within distance r of (cx, cy), and how many do.
//   dx = cx - x_i; dy = cy - y_i; hit when dx * dx + dy * dy <= r * r (ordered).
#pragma once

#include <cstddef>

namespace lanewright_test {

using PointsWithin = bool (*)(const float* x, const float* y, std::size_t n, float cx, float cy, float r);
// `accumulators` is 1, 2, 4, 8, 12 or 16.
using PointsCountWithin = float (*)(const float* x, const float* y, std::size_t n, float cx, float cy, float r,
                                    unsigned accumulators);

bool points_within_scalar(const float* x, const float* y, std::size_t n, float cx, float cy, float r);
bool points_within_sse41(const float* x, const float* y, std::size_t n, float cx, float cy, float r);
bool points_within_avx(const float* x, const float* y, std::size_t n, float cx, float cy, float r);
bool points_within_avx2(const float* x, const float* y, std::size_t n, float cx, float cy, float r);
bool points_within_avx512(const float* x, const float* y, std::size_t n, float cx, float cy, float r);

float points_count_within_scalar(const float* x, const float* y, std::size_t n, float cx, float cy, float r,
                                 unsigned accumulators);
float points_count_within_sse41(const float* x, const float* y, std::size_t n, float cx, float cy, float r,
                                unsigned accumulators);
float points_count_within_avx(const float* x, const float* y, std::size_t n, float cx, float cy, float r,
                              unsigned accumulators);
float points_count_within_avx2(const float* x, const float* y, std::size_t n, float cx, float cy, float r,
                               unsigned accumulators);
float points_count_within_avx512(const float* x, const float* y, std::size_t n, float cx, float cy, float r,
                                 unsigned accumulators);

struct CountAnswer {
  float count;
  unsigned accumulators;  // the instance the dispatcher chose (1 for scalar and fallback)
};

bool points_within_dispatch(const float* x, const float* y, std::size_t n, float cx, float cy, float r);
CountAnswer points_count_within_dispatch(const float* x, const float* y, std::size_t n, float cx, float cy, float r);

}  // namespace lanewright_test
