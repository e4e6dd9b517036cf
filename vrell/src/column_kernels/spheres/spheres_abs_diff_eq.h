// Whether two sphere sets are equal within an absolute tolerance: row i of one against row i
// of the other, equal when |a - b| <= tol for x, y, z and r (one f32 subtraction, first minus
// second, then the sign bit cleared; ordered, so a NaN difference or tolerance is unequal).
// The sets are equal when every row is; sets of different counts never are. Every instance
// gives the same answer.
#pragma once

#include <cstddef>

#include "varying/kernel_tables.h"

namespace vrell {

struct SphereSoa;

// Columns a.x, b.x, a.y, b.y, a.z, b.z, a.r, b.r of n rows each, then the tolerance.
using SpheresAbsDiffEq = bool (*)(const float* ax, const float* bx, const float* ay, const float* by,
                                  const float* az, const float* bz, const float* ar, const float* br,
                                  std::size_t n, float max_abs_diff);

#define VRELL_SPHERES_ABS_DIFF_EQ(name)                                                                         \
  bool name(const float* ax, const float* bx, const float* ay, const float* by, const float* az, const float* bz, \
            const float* ar, const float* br, std::size_t n, float max_abs_diff);
VRELL_SPHERES_ABS_DIFF_EQ(spheres_abs_diff_eq_scalar)
VRELL_SPHERES_ABS_DIFF_EQ(spheres_abs_diff_eq_sse41)
VRELL_SPHERES_ABS_DIFF_EQ(spheres_abs_diff_eq_avx)
VRELL_SPHERES_ABS_DIFF_EQ(spheres_abs_diff_eq_avx2)
VRELL_SPHERES_ABS_DIFF_EQ(spheres_abs_diff_eq_avx512)
#undef VRELL_SPHERES_ABS_DIFF_EQ
inline constexpr lanewright::KernelInstances<SpheresAbsDiffEq> spheres_abs_diff_eq_instances = {
    spheres_abs_diff_eq_scalar, spheres_abs_diff_eq_sse41, spheres_abs_diff_eq_avx, spheres_abs_diff_eq_avx2,
    spheres_abs_diff_eq_avx512};

// Different counts answer false before anything else; otherwise (two empty sets included) the
// checked column slices go to the instance of the current level.
bool spheres_abs_diff_eq_dispatch(const SphereSoa& first, const SphereSoa& second, float max_abs_diff);

}  // namespace vrell
