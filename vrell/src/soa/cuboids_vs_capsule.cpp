// The scalar members of cuboids_vs_capsule and cuboids_vs_capsules (baseline code).
#include "soa/cuboids_vs_capsule.h"

#include <cmath>

#include "geom/minmax.h"
#include "shape_soa/store_columns.h"
#include "shapes/derive.h"
#include "soa/bounds_columns.h"
#include "soa/bounds_screen.h"
#include "soa/capsule_queries.h"

namespace vrell {

namespace {

constexpr float kLargest = 3.4028235e38f;

// The NaN-ignoring maximum with 0, and the clamp to [0, 1] that turns NaN into 0, as the lane
// members take them.
float max0(float x) { return max_ignoring_nan(x, 0.0f); }
float clamp_to_unit(float x) { return min_ignoring_nan(max0(x), 1.0f); }
float reciprocal_or(float x, float fallback, bool usable) { return usable ? 1.0f / x : fallback; }

// The capsule axis in one cuboid's frame.
struct AxisInBox {
  // s is the axis start relative to the box centre, u its direction and h the half extents, per
  // box axis; distances are true ones only for orthonormal axes.
  float s[3], u[3], h[3];

  float dist_sq(float t) const {
    float e[3];
    for (int k = 0; k < 3; ++k) e[k] = max0(std::fabs(u[k] * t + s[k]) - h[k]);
    return (e[0] * e[0] + e[1] * e[1]) + e[2] * e[2];
  }
  // Clamping t keeps each sample on the capsule's axis, so a candidate beyond the ends can't
  // produce a false hit.
  bool within(float t, float radius_sq) const { return dist_sq(clamp_to_unit(t)) <= radius_sq; }
};

// The squared distance from a point on the axis to the box is convex in t and quadratic between
// face crossings. Its minimum on the segment therefore lies at an end, at a crossing, or where the
// point is nearest to an edge line or a corner, and those are the candidates tried: 2 + 6 + 12 + 8
// = 28.
bool cuboid_touches_capsule(const CuboidColumns& b, std::size_t i, Vec3f p1, Vec3f dir, float radius_sq) {
  const float dx = p1.x - b.c[0][i], dy = p1.y - b.c[1][i], dz = p1.z - b.c[2][i];
  AxisInBox a{};
  float inv[3];
  for (int k = 0; k < 3; ++k) {
    const float ax = b.c[3 + 3 * k][i], ay = b.c[4 + 3 * k][i], az = b.c[5 + 3 * k][i];
    a.s[k] = (dx * ax + dy * ay) + dz * az;
    a.u[k] = (dir.x * ax + dir.y * ay) + dir.z * az;
    a.h[k] = b.c[12 + k][i];
    // A nearly flat component has no usable crossing; whatever t the finite fallback gives is
    // clamped onto the segment.
    inv[k] = reciprocal_or(a.u[k], kLargest, std::fabs(a.u[k]) > kDegenerate);
  }
  // Every candidate is evaluated before the decision.
  bool hit = a.within(0.0f, radius_sq);
  hit |= a.within(1.0f, radius_sq);
  for (int k = 0; k < 3; ++k) {
    hit |= a.within((-a.h[k] - a.s[k]) * inv[k], radius_sq);
    hit |= a.within((a.h[k] - a.s[k]) * inv[k], radius_sq);
  }
  constexpr int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (const auto& [j, k] : pairs) {
    const float sum = a.u[j] * a.u[j] + a.u[k] * a.u[k];
    const float w = reciprocal_or(sum, 0.0f, sum > kDegenerate);
    for (float sj : {-1.0f, 1.0f}) {
      // Nearest approach to an edge line: with h = 1 on both axes, s = (0, 4), u = (4, -4) and the
      // edge at (1, 1), t = (1 * 4 + (-3) * (-4)) / 32 = 0.5, the point (2, 2).
      const float along_j = (sj * a.h[j] - a.s[j]) * a.u[j];
      for (float sk : {-1.0f, 1.0f}) hit |= a.within((along_j + (sk * a.h[k] - a.s[k]) * a.u[k]) * w, radius_sq);
    }
  }
  const float sum = (a.u[0] * a.u[0] + a.u[1] * a.u[1]) + a.u[2] * a.u[2];
  const float w = reciprocal_or(sum, 0.0f, sum > kDegenerate);
  for (float s0 : {-1.0f, 1.0f}) {
    const float along0 = (s0 * a.h[0] - a.s[0]) * a.u[0];
    for (float s1 : {-1.0f, 1.0f}) {
      const float along01 = along0 + (s1 * a.h[1] - a.s[1]) * a.u[1];
      for (float s2 : {-1.0f, 1.0f}) hit |= a.within((along01 + (s2 * a.h[2] - a.s[2]) * a.u[2]) * w, radius_sq);
    }
  }
  return hit;
}

}  // namespace

bool cuboids_vs_capsule_scalar(const CuboidSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                               float radius_sq) {
  const std::size_t n = std::size_t(set.items.count);
  if (n == 0) return false;
  const SphereColumns bounds = bounds_columns(set.bounds, n);
  CuboidColumns boxes;  // cut on first use
  bool checked = false;
  for (std::size_t i = 0; i < n; ++i) {
    // Row i of the bounds must belong to cuboid i, since a failed screen skips the exact test.
    if (!bounds_screen_passes(bounds, i, query_bounds)) continue;
    if (!checked) boxes = cuboid_columns(set.items), checked = true;
    if (cuboid_touches_capsule(boxes, i, p1, dir, radius_sq)) return true;
  }
  return false;
}

bool cuboids_vs_capsules_scalar(const CapsuleSoa& capsules, const CuboidSet& set) {
  if (capsules.count == 0) return false;
  const CapsuleColumns cols = capsule_columns(capsules, 7);
  for (std::size_t i = 0; i < cols.n; ++i) {
    // Each capsule becomes its own query against the whole set; the first hit ends the search.
    const CapsuleQuery q = capsule_query_of_row(cols, i);
    if (cuboids_vs_capsule_scalar(set, q.bounds, q.p1, q.dir, q.radius_sq)) return true;
  }
  return false;
}

}  // namespace vrell
