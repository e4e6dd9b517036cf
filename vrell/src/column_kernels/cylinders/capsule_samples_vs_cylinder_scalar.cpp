/*
 * Forms eight parameters along the capsule's axis, three of them from the closest approach and the
 * cap planes, and leaves the verdict to the shared segment sampler.
 */
#include "column_kernels/cylinders/capsule_samples_vs_cylinder_scalar.h"

#include <cmath>

#include "cylinder/segment_samples_vs_cylinder.h"
#include "geom/minmax.h"

namespace vrell {

bool capsule_samples_vs_cylinder_scalar(const CapsuleCylinderSampleInput& in) {
  const Vec3f a{in.cap_p1[0], in.cap_p1[1], in.cap_p1[2]}, d{in.cap_dir[0], in.cap_dir[1], in.cap_dir[2]};
  const Vec3f c{in.cyl_p1[0], in.cyl_p1[1], in.cyl_p1[2]}, e{in.cyl_dir[0], in.cyl_dir[1], in.cyl_dir[2]};
  const Vec3f w0 = sub(a, c);
  const float F = dot(d, d), D = dot(d, e), E = dot(e, w0), g = dot(d, w0);
  const float A = in.cyl_dir_len_sq;
  const float FA = F * A;
  const float G = FA - D * D;
  const float eps = in.eps;
  float Q = 0.0f;
  if (eps < F) {
    if (!(eps < A))
      Q = clamp01_nan_zero((0.0f - g) / F);
    else if (!(eps * FA < std::fabs(G)))
      Q = 0.5f;
    else
      Q = clamp01_nan_zero((D * E - g * A) / G);
  }
  // When |D| does not exceed eps these defaults stay, and they only repeat the two end samples.
  float S = 0.0f, T = 1.0f;
  if (eps < std::fabs(D)) {
    // With w0 = (0, 0, -1), d = (0, 0, 4) and e = (0, 0, 2), D = 8, E = -2 and A = 4, so S = 2/8 =
    // 0.25 and T = 6/8 = 0.75.
    const float k = 1.0f / D;
    S = clamp01_nan_zero((0.0f - E) * k);
    T = clamp01_nan_zero((A - E) * k);
  }
  const float quarter = 0.5f * 0.5f;
  const float t[kAxisSamples] = {0.0f, 1.0f, Q, S, T, quarter, 0.5f, 1.0f - quarter};
  return segment_samples_vs_cylinder_scalar(t, a, d, c, e, in.cyl_rdv, in.cyl_radius, in.cap_radius, A);
}

}  // namespace vrell
