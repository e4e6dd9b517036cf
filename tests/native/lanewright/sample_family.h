// A small kernel family built the way real families are (shared per-set source, scalar
// instance, dispatcher), used to test the lane loop, the accumulator fold and the dispatch
// helpers: whether any point (x_i, y_i) lies within distance r of (cx, cy), and how many do.
//   dx = cx - x_i; dy = cy - y_i; hit when dx * dx + dy * dy <= r * r (ordered).
#pragma once

#include <cstddef>

#include "varying/kernel_tables.h"

namespace lanewright_test {

// A count and the accumulators of the instance that computed it (1 for scalar), so that tests
// see which instance a dispatcher chose.
struct CountAnswer {
  float count;
  unsigned accumulators;
};

using PointsWithin = bool (*)(const float* x, const float* y, std::size_t n, float cx, float cy, float r);
using PointsCountWithin = CountAnswer (*)(const float* x, const float* y, std::size_t n, float cx, float cy,
                                          float r);

bool points_within_scalar(const float* x, const float* y, std::size_t n, float cx, float cy, float r);
bool points_within_sse41(const float* x, const float* y, std::size_t n, float cx, float cy, float r);
bool points_within_avx(const float* x, const float* y, std::size_t n, float cx, float cy, float r);
bool points_within_avx2(const float* x, const float* y, std::size_t n, float cx, float cy, float r);
bool points_within_avx512(const float* x, const float* y, std::size_t n, float cx, float cy, float r);
inline constexpr lanewright::KernelInstances<PointsWithin> points_within_instances = {
    points_within_scalar, points_within_sse41, points_within_avx, points_within_avx2, points_within_avx512};

CountAnswer points_count_within_scalar(const float* x, const float* y, std::size_t n, float cx, float cy, float r);
// The count with K lane accumulators, K = 1, 2, 4, 8, 12 or 16.
template <unsigned K>
CountAnswer points_count_within_sse41(const float* x, const float* y, std::size_t n, float cx, float cy, float r);
template <unsigned K>
CountAnswer points_count_within_avx(const float* x, const float* y, std::size_t n, float cx, float cy, float r);
template <unsigned K>
CountAnswer points_count_within_avx2(const float* x, const float* y, std::size_t n, float cx, float cy, float r);
template <unsigned K>
CountAnswer points_count_within_avx512(const float* x, const float* y, std::size_t n, float cx, float cy, float r);
#define LANEWRIGHT_TEST_COUNT_ARMS(set)                                                                           \
  lanewright::arms_by_count<PointsCountWithin>(                                                                  \
      points_count_within_##set<1>, {{2, points_count_within_##set<2>}, {4, points_count_within_##set<4>},        \
                                     {8, points_count_within_##set<8>}, {12, points_count_within_##set<12>},      \
                                     {16, points_count_within_##set<16>}})
inline constexpr lanewright::KernelArms<PointsCountWithin> points_count_within_arms = {
    points_count_within_scalar, LANEWRIGHT_TEST_COUNT_ARMS(sse41), LANEWRIGHT_TEST_COUNT_ARMS(avx),
    LANEWRIGHT_TEST_COUNT_ARMS(avx2), LANEWRIGHT_TEST_COUNT_ARMS(avx512)};
#undef LANEWRIGHT_TEST_COUNT_ARMS

bool points_within_dispatch(const float* x, const float* y, std::size_t n, float cx, float cy, float r);
// Its own instance for 2, 4, 8, 12 and 16 accumulators, one accumulator for every other count.
CountAnswer points_count_within_dispatch(const float* x, const float* y, std::size_t n, float cx, float cy, float r);

}  // namespace lanewright_test
