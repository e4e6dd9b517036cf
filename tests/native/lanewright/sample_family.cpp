// Scalar instances and dispatchers of the sample family (baseline code).
#include "sample_family.h"

#include "varying/dispatch.h"

namespace lanewright_test {

namespace {

bool point_within(float x, float y, float cx, float cy, float r) {
  const float dx = cx - x;
  const float dy = cy - y;
  return dx * dx + dy * dy <= r * r;
}

constexpr lanewright::KernelInstances<PointsWithin> within_instances = {
    points_within_scalar, points_within_sse41, points_within_avx, points_within_avx2, points_within_avx512};

constexpr lanewright::KernelArms<PointsCountWithin> count_instances = {
    points_count_within_scalar,
    lanewright::arms_by_count<PointsCountWithin>(
        points_count_within_sse41<1>, {{2, points_count_within_sse41<2>}, {4, points_count_within_sse41<4>},
                                       {8, points_count_within_sse41<8>}, {12, points_count_within_sse41<12>},
                                       {16, points_count_within_sse41<16>}}),
    lanewright::arms_by_count<PointsCountWithin>(
        points_count_within_avx<1>, {{2, points_count_within_avx<2>}, {4, points_count_within_avx<4>},
                                     {8, points_count_within_avx<8>}, {12, points_count_within_avx<12>},
                                     {16, points_count_within_avx<16>}}),
    lanewright::arms_by_count<PointsCountWithin>(
        points_count_within_avx2<1>, {{2, points_count_within_avx2<2>}, {4, points_count_within_avx2<4>},
                                      {8, points_count_within_avx2<8>}, {12, points_count_within_avx2<12>},
                                      {16, points_count_within_avx2<16>}}),
    lanewright::arms_by_count<PointsCountWithin>(
        points_count_within_avx512<1>, {{2, points_count_within_avx512<2>}, {4, points_count_within_avx512<4>},
                                        {8, points_count_within_avx512<8>}, {12, points_count_within_avx512<12>},
                                        {16, points_count_within_avx512<16>}}),
};

}  // namespace

bool points_within_scalar(const float* x, const float* y, std::size_t n, float cx, float cy, float r) {
  for (std::size_t i = 0; i < n; ++i)
    if (point_within(x[i], y[i], cx, cy, r)) return true;
  return false;
}

CountAnswer points_count_within_scalar(const float* x, const float* y, std::size_t n, float cx, float cy, float r) {
  float sum = 0.0f;
  for (std::size_t i = 0; i < n; ++i) sum += point_within(x[i], y[i], cx, cy, r) ? 1.0f : 0.0f;
  return CountAnswer{sum, 1};
}

bool points_within_dispatch(const float* x, const float* y, std::size_t n, float cx, float cy, float r) {
  return lanewright::dispatch(within_instances, x, y, n, cx, cy, r);
}

CountAnswer points_count_within_dispatch(const float* x, const float* y, std::size_t n, float cx, float cy, float r) {
  return lanewright::dispatch(count_instances, x, y, n, cx, cy, r);
}

}  // namespace lanewright_test
