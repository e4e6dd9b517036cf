// Whether any sphere a of a first sphere set overlaps any sphere b of a second: in f32 and in
// this order dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z, s = a.r + b.r, overlap when
// (dx * dx + dy * dy) + dz * dz <= s * s (ordered; touching overlaps). The first set is walked
// one sphere at a time, the second in lane groups; the answer does not change when the two
// sets are swapped, and every instance gives the same answer.
#pragma once

#include <cstddef>

#include "varying/kernel_tables.h"

namespace vrell {

struct SphereSoa;

// Columns a.x, a.y, a.z, a.r of na rows (na >= 1), then b.x, b.y, b.z, b.r of nb rows.
using SpheresVsSpheres = bool (*)(const float* ax, const float* ay, const float* az, const float* ar,
                                  std::size_t na, const float* bx, const float* by, const float* bz,
                                  const float* br, std::size_t nb);

#define VRELL_SPHERES_VS_SPHERES(name)                                                                        \
  bool name(const float* ax, const float* ay, const float* az, const float* ar, std::size_t na, const float* bx, \
            const float* by, const float* bz, const float* br, std::size_t nb);
VRELL_SPHERES_VS_SPHERES(spheres_vs_spheres_scalar)
VRELL_SPHERES_VS_SPHERES(spheres_vs_spheres_sse41)
VRELL_SPHERES_VS_SPHERES(spheres_vs_spheres_avx)
VRELL_SPHERES_VS_SPHERES(spheres_vs_spheres_avx2)
VRELL_SPHERES_VS_SPHERES(spheres_vs_spheres_avx512)
#undef VRELL_SPHERES_VS_SPHERES
inline constexpr lanewright::KernelInstances<SpheresVsSpheres> spheres_vs_spheres_instances = {
    spheres_vs_spheres_scalar, spheres_vs_spheres_sse41, spheres_vs_spheres_avx, spheres_vs_spheres_avx2,
    spheres_vs_spheres_avx512};

// Either set empty answers false before anything else (no probe, no calibration); otherwise the
// checked column slices of both go to the instance of the current level.
bool spheres_vs_spheres_dispatch(const SphereSoa& first, const SphereSoa& second);

}  // namespace vrell
