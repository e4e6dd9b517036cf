// Scalar instances and dispatchers of the sample family (baseline code).
#include "sample_family.h"

#include "varying/dispatch.h"

namespace lanewright_test {

using lanewright::AccumulatorArm;
using lanewright::IsaLevel;

namespace {

bool point_within(float x, float y, float cx, float cy, float r) {
  const float dx = cx - x;
  const float dy = cy - y;
  return dx * dx + dy * dy <= r * r;
}

// The instance a count selects: its own for 2, 4, 8, 12, 16, one accumulator otherwise.
unsigned accumulators_of(AccumulatorArm arm) {
  switch (arm) {
    case AccumulatorArm::acc2: return 2;
    case AccumulatorArm::acc4: return 4;
    case AccumulatorArm::acc8: return 8;
    case AccumulatorArm::acc12: return 12;
    case AccumulatorArm::acc16: return 16;
    default: return 1;
  }
}

}  // namespace

bool points_within_scalar(const float* x, const float* y, std::size_t n, float cx, float cy, float r) {
  for (std::size_t i = 0; i < n; ++i)
    if (point_within(x[i], y[i], cx, cy, r)) return true;
  return false;
}

float points_count_within_scalar(const float* x, const float* y, std::size_t n, float cx, float cy, float r,
                                 unsigned) {
  float sum = 0.0f;
  for (std::size_t i = 0; i < n; ++i) sum += point_within(x[i], y[i], cx, cy, r) ? 1.0f : 0.0f;
  return sum;
}

bool points_within_dispatch(const float* x, const float* y, std::size_t n, float cx, float cy, float r) {
  switch (IsaLevel level = lanewright::current_isa_level()) {
    case IsaLevel::sse41: (void)lanewright::accumulator_arm(level); return points_within_sse41(x, y, n, cx, cy, r);
    case IsaLevel::avx: (void)lanewright::accumulator_arm(level); return points_within_avx(x, y, n, cx, cy, r);
    case IsaLevel::avx2: (void)lanewright::accumulator_arm(level); return points_within_avx2(x, y, n, cx, cy, r);
    case IsaLevel::avx512: (void)lanewright::accumulator_arm(level); return points_within_avx512(x, y, n, cx, cy, r);
    default: return points_within_scalar(x, y, n, cx, cy, r);
  }
}

CountAnswer points_count_within_dispatch(const float* x, const float* y, std::size_t n, float cx, float cy, float r) {
  PointsCountWithin instance = nullptr;
  const IsaLevel level = lanewright::current_isa_level();
  switch (level) {
    case IsaLevel::sse41: instance = points_count_within_sse41; break;
    case IsaLevel::avx: instance = points_count_within_avx; break;
    case IsaLevel::avx2: instance = points_count_within_avx2; break;
    case IsaLevel::avx512: instance = points_count_within_avx512; break;
    default: return CountAnswer{points_count_within_scalar(x, y, n, cx, cy, r, 1), 1};
  }
  const unsigned k = accumulators_of(lanewright::accumulator_arm(level));
  return CountAnswer{instance(x, y, n, cx, cy, r, k), k};
}

}  // namespace lanewright_test
