#include "cuboid/pair_tests.h"

#include <cmath>

#include "geom/minmax.h"
#include "shapes/bounding.h"
#include "shapes/derive.h"

namespace vrell {

namespace {

// 1e-6 as f32: keeps the edge-product axes usable for nearly parallel edges.
constexpr float kSatSlack = 1e-6f;

float component(Vec3f v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

// sqrt((h1^2 + h0^2) + h2^2).
float half_diagonal(Vec3f h) { return std::sqrt((h.y * h.y + h.x * h.x) + h.z * h.z); }

// Some axis separates the boxes: its distance between the centres exceeds the sum of the two
// reaches (a NaN separates nothing). Each axis is measured so that swapping the boxes gives the
// same numbers: a face axis of either box by the projection of t on that axis itself, a crossing
// a_i x b_j by the smaller of its two forms, through the projections on a's axes and on b's.
bool separated_on_axes(const Cuboid& a, const Cuboid& b, Vec3f t) {
  const float ha[3] = {a.half_extents.x, a.half_extents.y, a.half_extents.z};
  const float hb[3] = {b.half_extents.x, b.half_extents.y, b.half_extents.z};
  float ta[3], tb[3], r[3][3], q[3][3];
  for (int i = 0; i < 3; ++i) {
    ta[i] = dot(t, a.axes[i]);
    tb[i] = dot(t, b.axes[i]);
    for (int j = 0; j < 3; ++j) {
      r[i][j] = dot(a.axes[i], b.axes[j]);
      q[i][j] = std::fabs(r[i][j]) + kSatSlack;
    }
  }
  // The axes of A, then of B.
  for (int i = 0; i < 3; ++i)
    if (std::fabs(ta[i]) > ((hb[0] * q[i][0] + hb[1] * q[i][1]) + hb[2] * q[i][2]) + ha[i]) return true;
  for (int j = 0; j < 3; ++j)
    if (std::fabs(tb[j]) > ((ha[0] * q[0][j] + ha[1] * q[1][j]) + ha[2] * q[2][j]) + hb[j]) return true;
  // a_i x b_j, with (i1, i2) and (j1, j2) the other two indices in cyclic order.
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float left = min_ignoring_nan(std::fabs(ta[i2] * r[i1][j] - ta[i1] * r[i2][j]),
                                          std::fabs(tb[j2] * r[i][j1] - tb[j1] * r[i][j2]));
      const float right_b = hb[j1] * q[i][j2] + hb[j2] * q[i][j1];
      const float right_a = ha[i1] * q[i2][j] + ha[i2] * q[i1][j];
      if (left > right_b + right_a) return true;
    }
  }
  return false;
}

}  // namespace

float cuboid_point_dist_sq(const Cuboid& box, Vec3f p) {
  const Vec3f w = sub(p, box.center);
  const bool world = reads_world_box(box, w);
  float sum = 0.0f;
  for (int k = 0; k < 3; ++k) {
    const float q = world ? component(w, k) : dot(box.axes[k], w);
    const float e = std::fabs(q) - component(box.half_extents, k);
    if (0.0f < e) sum = k == 0 ? e * e : e * e + sum;
  }
  return sum;
}

namespace {

bool world_boxes_overlap(const Cuboid& a, const Cuboid& b) {
  for (int k = 0; k < 3; ++k) {
    const float reach = component(a.half_extents, k) + component(b.half_extents, k);
    if (!(reach >= std::fabs(component(b.center, k) - component(a.center, k)))) return false;
  }
  return true;
}

}  // namespace

bool cuboid_vs_cuboid(const Cuboid& a, const Cuboid& b) {
  if (a.axis_aligned && b.axis_aligned) return world_boxes_overlap(a, b);
  const Vec3f t = sub(b.center, a.center);
  const float reach = half_diagonal(b.half_extents) + half_diagonal(a.half_extents);
  // A box that is not finite is bounded by no sphere (shapes/bounding.h).
  if ((t.y * t.y + t.x * t.x) + t.z * t.z > reach * reach && unread_finite(a) && unread_finite(b)) return false;
  return !separated_on_axes(a, b, t);
}

bool cuboid_vs_cuboid_unbounded(const Cuboid& a, const Cuboid& b) {
  if (a.axis_aligned && b.axis_aligned) return world_boxes_overlap(a, b);
  return !separated_on_axes(a, b, sub(b.center, a.center));
}

bool line_range_vs_cuboid(Vec3f p, Vec3f d, const Cuboid& box, float s0, float s1) {
  const Vec3f w = sub(p, box.center);
  for (int k = 0; k < 3; ++k) {
    const float q = dot(w, box.axes[k]);
    const float v = dot(d, box.axes[k]);
    const float h = component(box.half_extents, k);
    if (std::fabs(v) > kDegenerate) {
      const float inv = 1.0f / v;
      const float t1 = (-h - q) * inv, t2 = (h - q) * inv;
      const float t_min = t1 < t2 ? t1 : t2, t_max = t1 < t2 ? t2 : t1;
      s0 = max_ignoring_nan(s0, t_min);
      s1 = min_ignoring_nan(s1, t_max);
      if (s0 > s1) return false;
    } else if (std::fabs(q) > h) {
      return false;
    }
  }
  return s1 >= s0;
}

bool cuboid_abs_diff_eq(const Cuboid& a, const Cuboid& b, float m) {
  const Vec3f va[5] = {a.center, a.axes[0], a.axes[1], a.axes[2], a.half_extents};
  const Vec3f vb[5] = {b.center, b.axes[0], b.axes[1], b.axes[2], b.half_extents};
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < 3; ++k)
      if (!(m >= std::fabs(component(va[i], k) - component(vb[i], k)))) return false;
  return true;
}

}  // namespace vrell
