#include "cylinder/line_range_vs_cylinder.h"

#include <cmath>
#include <limits>

#include "geom/minmax.h"
#include "shapes/derive.h"
#include "varying/fault.h"

namespace vrell {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

struct Range {
  float lo, hi;
};

// The ball of radius r around c: the path point nearest to c, clamped to [s0, s1] (a NaN
// parameter stays NaN), within r of c.
bool line_range_vs_ball(Vec3f p, Vec3f d, Vec3f c, float r_sq, float s0, float s1) {
  if (!(s0 <= s1)) lanewright::internal_fault("line range out of order");
  const float dd = length_squared(d);
  const float k = dd > kDegenerate ? 1.0f / dd : 0.0f;
  const float v = (((c.x - p.x) * d.x + (c.y - p.y) * d.y) + (c.z - p.z) * d.z) * k;
  const float above = s0 > v ? s0 : v;
  const float s = s1 < above ? s1 : above;
  const Vec3f q{(d.x * s + p.x) - c.x, (d.y * s + p.y) - c.y, (d.z * s + p.z) - c.z};
  return r_sq >= length_squared(q);
}

// The parameters where the axial coordinate G + s E lies in [0, L]; all of them when the path
// keeps a constant axial coordinate inside [0, L], none ([1, -1]) when outside.
Range axial_slab(float E, float G, float L) {
  if (std::fabs(E) > kDegenerate) {
    const float tA = -G / E;
    const float tB = (L - G) / E;
    return {tA < tB ? tA : tB, tB > tA ? tB : tA};
  }
  if (0.0f <= G && G <= L) return {-kInf, kInf};
  return {1.0f, -1.0f};
}

// |r|^2 <= radius^2 for the part r of q across the unit axis u.
bool within_radius(Vec3f q, Vec3f u, float r_sq) {
  const float x = (u.x * q.x + u.y * q.y) + u.z * q.z;
  const Vec3f r{q.x - u.x * x, q.y - u.y * x, q.z - u.z * x};
  return r_sq >= length_squared(r);
}

}  // namespace

bool line_range_vs_cylinder(Vec3f p, Vec3f d, const Cylinder& cylinder, float s0, float s1) {
  const Vec3f c = cylinder.dir;
  const Vec3f p1 = cylinder.p1;
  const float r_sq = cylinder.radius * cylinder.radius;
  const float cc = length_squared(c);
  if (cc < kDegenerate) return line_range_vs_ball(p, d, p1, r_sq, s0, s1);

  // The path in the axis frame: axial speed E and coordinate G of p, and the parts of d and of
  // w = p - p1 across the unit axis u.
  const float L = std::sqrt(cc);
  const Vec3f u{c.x / L, c.y / L, c.z / L};
  const Vec3f w = sub(p, p1);
  const float E = (u.x * d.x + u.y * d.y) + u.z * d.z;
  const float G = (u.x * w.x + u.y * w.y) + u.z * w.z;
  const Vec3f dp{d.x - u.x * E, d.y - u.y * E, d.z - u.z * E};
  const Vec3f wp{w.x - u.x * G, w.y - u.y * G, w.z - u.z * G};
  const float a = length_squared(dp);
  const float c0 = length_squared(wp) - r_sq;

  // Side: a s^2 + b s + c0 <= 0 within the radius of the axis line. The path counts as parallel
  // to the axis when a <= 2^-23 |d|^2 (the squared sine of the angle at most 2^-23), measured
  // against |d|^2 so that the test means the same for short and long directions; a direction
  // with |d|^2 <= 2^-23 counts as parallel too, as in the segment distances.
  const float dd = length_squared(d);
  if (dd > kDegenerate && a > kDegenerate * dd) {
    const float b = ((wp.x * dp.x + wp.y * dp.y) + wp.z * dp.z) * 2.0f;
    const float disc = c0 * (-4.0f * a) + b * b;
    if (disc >= 0.0f) {
      const float sq = std::sqrt(disc);
      const float half_inv_a = 0.5f / a;
      const float t0 = (-b - sq) * half_inv_a;
      const float t1 = (sq - b) * half_inv_a;
      const Range slab = axial_slab(E, G, L);
      const float lo = max_ignoring_nan(max_ignoring_nan(t0, slab.lo), s0);
      const float hi = min_ignoring_nan(min_ignoring_nan(t1, slab.hi), s1);
      if (hi >= lo) return true;
    }
  } else if (c0 <= 0.0f) {
    const Range slab = axial_slab(E, G, L);
    const float lo = max_ignoring_nan(slab.lo, s0);
    const float hi = min_ignoring_nan(slab.hi, s1);
    if (hi >= lo) return true;
  }

  // Caps: where the path crosses the cap planes through p1 and p1 + c.
  if (!(std::fabs(E) > kDegenerate)) return false;
  const float tA = -G / E;
  if (s0 <= tA && tA <= s1) {
    const Vec3f q{(d.x * tA + p.x) - p1.x, (d.y * tA + p.y) - p1.y, (d.z * tA + p.z) - p1.z};
    if (within_radius(q, u, r_sq)) return true;
  }
  const float tB = (L - G) / E;
  if (!(s0 <= tB && tB <= s1)) return false;
  const Vec3f q{(p.x + d.x * tB) - (c.x + p1.x), (p.y + d.y * tB) - (c.y + p1.y), (p.z + d.z * tB) - (c.z + p1.z)};
  return within_radius(q, u, r_sq);
}

}  // namespace vrell
