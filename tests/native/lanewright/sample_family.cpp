// Scalar instances and dispatchers of the sample family (baseline code).
#include "sample_family.h"

#include "varying/dispatch.h"

namespace lanewright_test {

namespace {

// The boundary counts as a hit: offsets 3 and 4 with r = 5 give 25 <= 25. A NaN on either side
// makes the comparison false, so such a point misses. Since r is squared, a negative r acts like
// its magnitude.
bool point_within(float x, float y, float cx, float cy, float r) {
  const float dx = cx - x;
  const float dy = cy - y;
  return dx * dx + dy * dy <= r * r;
}

}  // namespace

// Stops at the first hit; with n = 0 it reads neither array and returns false.
bool points_within_scalar(const float* x, const float* y, std::size_t n, float cx, float cy, float r) {
  for (std::size_t i = 0; i < n; ++i)
    if (point_within(x[i], y[i], cx, cy, r)) return true;
  return false;
}

CountAnswer points_count_within_scalar(const float* x, const float* y, std::size_t n, float cx, float cy, float r) {
  float sum = 0.0f;
  // Adding 1 or 0 per point keeps every partial sum a whole number.
  for (std::size_t i = 0; i < n; ++i) sum += point_within(x[i], y[i], cx, cy, r) ? 1.0f : 0.0f;
  return CountAnswer{sum, 1};
}

bool points_within_dispatch(const float* x, const float* y, std::size_t n, float cx, float cy, float r) {
  return lanewright::dispatch(points_within_instances, x, y, n, cx, cy, r);
}

CountAnswer points_count_within_dispatch(const float* x, const float* y, std::size_t n, float cx, float cy, float r) {
  return lanewright::dispatch(points_count_within_arms, x, y, n, cx, cy, r);
}

}  // namespace lanewright_test
