#include "cuboid/capsule_vs_cuboid.h"

#include <cmath>

#include "cuboid/capsule_samples_vs_box.h"
#include "cuboid/pair_tests.h"
#include "geom/minmax.h"
#include "shapes/derive.h"

namespace vrell {

namespace {

// The largest finite f32: the reciprocal of a direction component of magnitude at most 2^-23.
constexpr float kBig = 3.4028235e38f;

float inverse_or_big(float u) { return std::fabs(u) > kDegenerate ? 1.0f / u : kBig; }

// 1 / q when q > 2^-23, else 0.
float inverse_or_zero(float q) { return q > kDegenerate ? 1.0f / q : 0.0f; }

// The 28 axis parameters, each clamped to [0, 1], for the axis s + u t against the box [-h, h].
void capsule_box_candidates(Vec3f s, Vec3f u, Vec3f h, float (&t)[kCapsuleBoxCandidates]) {
  const float sk[3] = {s.x, s.y, s.z}, uk[3] = {u.x, u.y, u.z}, hk[3] = {h.x, h.y, h.z};
  const float inv[3] = {inverse_or_big(u.x), inverse_or_big(u.y), inverse_or_big(u.z)};
  // (sign h_k) - s_k, times u_k: the projection terms of the edge and corner parameters.
  float term[3][2];
  for (int k = 0; k < 3; ++k) {
    term[k][0] = (-hk[k] - sk[k]) * uk[k];
    term[k][1] = (hk[k] - sk[k]) * uk[k];
  }
  t[0] = clamp01_nan_zero(0.0f);
  t[1] = clamp01_nan_zero(1.0f);
  for (int k = 0; k < 3; ++k) {
    t[2 + 2 * k] = clamp01_nan_zero((-hk[k] - sk[k]) * inv[k]);
    t[3 + 2 * k] = clamp01_nan_zero((hk[k] - sk[k]) * inv[k]);
  }
  const float len_sq = (uk[0] * uk[0] + uk[1] * uk[1]) + uk[2] * uk[2];
  const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (int p = 0; p < 3; ++p) {
    const int i = pairs[p][0], j = pairs[p][1];
    // The edges of this pair run along the third box axis. The closest approach to them is
    // taken when the axis's squared part across them exceeds 2^-23, or 2^-23 of the axis's
    // squared length for an axis shorter than 1 (but not a point, |u|^2 > 2^-23): measured
    // against 2^-23 alone, a millimetre axis tilted by tens of degrees would lose it.
    const float across = uk[i] * uk[i] + uk[j] * uk[j];
    const bool crosses = across > kDegenerate * (len_sq < 1.0f ? len_sq : 1.0f) && len_sq > kDegenerate;
    const float f = crosses ? 1.0f / across : 0.0f;
    for (int sign = 0; sign < 4; ++sign) t[8 + 4 * p + sign] = clamp01_nan_zero((term[i][sign >> 1] + term[j][sign & 1]) * f);
  }
  const float g = inverse_or_zero(len_sq);
  for (int c = 0; c < 8; ++c)
    t[20 + c] = clamp01_nan_zero(((term[0][c >> 2] + term[1][(c >> 1) & 1]) + term[2][c & 1]) * g);
}

}  // namespace

bool capsule_vs_cuboid(const Capsule& capsule, const Cuboid& box) {
  const float r = capsule.radius;
  // The axis in the box's frame; an axis-aligned box is the world box around its centre while
  // the numbers are finite (reads_world_box).
  const Vec3f w = sub(capsule.p1, box.center);
  Vec3f s = w, u = capsule.dir;
  if (!reads_world_box(box, w, capsule.dir)) {
    s = {dot(w, box.axes[0]), dot(w, box.axes[1]), dot(w, box.axes[2])};
    u = {dot(capsule.dir, box.axes[0]), dot(capsule.dir, box.axes[1]), dot(capsule.dir, box.axes[2])};
  }
  const Vec3f h = box.half_extents;
  float t[kCapsuleBoxCandidates];
  capsule_box_candidates(s, u, h, t);
  return capsule_samples_vs_box_dispatch(t, s, u, h, r * r);
}

}  // namespace vrell
