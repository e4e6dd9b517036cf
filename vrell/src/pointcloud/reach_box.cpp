// The reach boxes. Each bound below is worked out for points with every coordinate of magnitude
// at most kFar and records of magnitude at most kReachModerate, with u = 2^-24 the unit of f32
// rounding; there every quantity the kernels form stays finite but the cylinder's B^2 (below),
// which may overflow to +inf and then fails its test, so no overflow can make a far point pass.
// The boxes are computed in f64 from the f32 values and rounded outward, and their margins are
// many times what the bounds ask (the factor is given for each), so the rounding of the box
// itself, some units of 2^-53, is covered too. A term of 2^-60 covers the squares and products
// that underflow to 0.
//
// Capsule (points_vs_capsule, radius rho): for a point p the kernel forms c = dir * s + p1 with s
// in [0, 1] (a NaN parameter gives 0), each coordinate within 2.1 u (|dir_k| + |p1_k|) of the point
// p1 + dir s of the segment, and accepts when the sum of the squared differences, within 6 u of
// |p - c|^2, is at most rho^2 rounded: |p - c| <= |rho| (1 + 4 u). So p lies within
// |rho| (1 + 4 u) + 2.1 u (|dir_k| + |p1_k|) of the segment on axis k; the margin takes 2^-20 =
// 16 u of |rho| + |dir| + |p1| (the largest coordinates). This kernel has no far points to leave
// alone: a huge difference squares to +inf, and the clamped parameter keeps c finite.
//
// Cylinder (points_vs_cylinder, radius R, point radius r, d = p - p1): with rdv the reciprocal of
// |dir|^2 that the record derives, the kernel's parameter s is within 10 u |d| / |dir| of the
// exact projection, and its rho = d - dir s within 23 u |d| of the part of d normal to the axis.
// A point it accepts is, with rho and the axial overshoot a beyond the caps measured exactly, up to
// those errors: inside the axis span with rho <= |R + r| (the side); within the cap disk's
// radius with a <= r; within r of the cap's centre (B <= 0); or near the rim, where
// B^2 <= 4 q2 R^2 with B = (R^2 + q2 + w) - r^2 compares squares of squares and its rounding
// (7 u S, S = R^2 + q2 + w + r^2 <= 4 (|R| + |r|)^2) widens (rho - R)^2 + a^2 <= r^2 by that much:
// such a point lies within r + sqrt(28 u) (|R| + |r|) of the rim, about 0.0013 (|R| + |r|) past
// the cylinder grown by r. Every case lies within |R| sigma_k + |r| of an end on axis k,
// sigma_k = sqrt(1 - n_k^2) for the unit axis n, plus 40 u (|d| + |R| + |r|). The margins:
// 2^-8 (|R| + |r|) for the rim (3 times its bound) and 2^-16 = 256 u of |dir| + |R| + |r| + |p1|
// for the rest (|d| is at most 2 (|dir| + |R| + |r|) inside the box). With rdv = 0 (an axis of
// |dir|^2 <= 2^-23) s is 0 and the kernel tests the ball of radius |R + r| about p1. The largest
// finite quantity, 4 q2 R^2, stays below 2^118 up to kFar.
//
// Cuboid (points_vs_cuboid, centre c, axes a_k as rows of A, half extents h, point radius r): an
// accepted point has every term max(|a_k . (p - c)| - h_k, 0) at most |r| (1 + 2 u), so the exact
// projections satisfy |a_k . (p - c)| <= H_k = (|h_k| + |r|) (1 + 4 u) + 12.2 u D, D the largest
// |p_j - c_j|, itself below 1.03 sum(|h_k| + |r|). With e = gram_excess(A) <= 2^-10,
// |(p - c)_j| <= sum_k |a_kj| H_k + e / sqrt(1 - e) |H|, since A^-1 - A^T = (I - A^T A) A^-1. The
// margins: 2^-18 = 64 u of sum(|h_k| + |r|) on each H_k (3 times the bound) and 2 e sum H_k.
#include "pointcloud/reach_box.h"

#include <algorithm>
#include <cmath>

#include "geom/stretch.h"
#include "shapes/derive.h"

namespace vrell {

namespace {

// Points with a coordinate of larger magnitude are kept by the screens of boxes that need it.
constexpr float kFar = 0x1p32f;
constexpr double kTiny = 0x1p-60;

bool moderate(float v) { return std::fabs(v) <= kReachModerate; }  // false for NaN
bool moderate(Vec3f v) { return moderate(v.x) && moderate(v.y) && moderate(v.z); }

double largest(Vec3f v) { return std::max({std::fabs(double(v.x)), std::fabs(double(v.y)), std::fabs(double(v.z))}); }

// A float at most (down) or at least (up) v: v moved by 2^-22 of itself, more than the half unit
// of 2^-24 that the rounding to float may move it back, and by the least normal float.
float down(double v) { return float(v - (std::fabs(v) * 0x1p-22 + 0x1p-126)); }
float up(double v) { return float(v + (std::fabs(v) * 0x1p-22 + 0x1p-126)); }

double at(Vec3f v, int k) { return double(k == 0 ? v.x : (k == 1 ? v.y : v.z)); }

// The box of the segment from a to a + dir, each axis grown by grow[k].
Aabb segment_box(Vec3f a, Vec3f dir, const double (&grow)[3]) {
  Aabb box;
  float* lo[3] = {&box.lo.x, &box.lo.y, &box.lo.z};
  float* hi[3] = {&box.hi.x, &box.hi.y, &box.hi.z};
  for (int k = 0; k < 3; ++k) {
    const double from = at(a, k), to = from + at(dir, k);
    *lo[k] = down(std::min(from, to) - grow[k]);
    *hi[k] = up(std::max(from, to) + grow[k]);
  }
  return box;
}

}  // namespace

std::optional<ReachBox> capsule_reach_box(const Capsule& capsule, float radius) {
  if (!moderate(capsule.p1) || !moderate(capsule.dir) || !moderate(radius)) return std::nullopt;
  const double rho = std::fabs(double(radius));
  const double m = rho + 0x1p-20 * (rho + largest(capsule.dir) + largest(capsule.p1)) + kTiny;
  return ReachBox{segment_box(capsule.p1, capsule.dir, {m, m, m}), INFINITY};
}

std::optional<ReachBox> cylinder_reach_box(const Cylinder& cylinder, float point_radius) {
  const Vec3f d = cylinder.dir;
  if (!moderate(cylinder.p1) || !moderate(d) || !moderate(cylinder.radius) || !moderate(point_radius))
    return std::nullopt;
  if (!(cylinder.rdv == rdv_of(d))) return std::nullopt;
  const double R = std::fabs(double(cylinder.radius)), r = std::fabs(double(point_radius));
  const double slack = 0x1p-8 * (R + r) + 0x1p-16 * (largest(d) + R + r + largest(cylinder.p1)) + kTiny;
  double grow[3];
  if (cylinder.rdv == 0.0f) {
    for (double& g : grow) g = R + r + slack;
  } else {
    const double dx = d.x, dy = d.y, dz = d.z, len2 = (dx * dx + dy * dy) + dz * dz;
    const double off[3] = {dy * dy + dz * dz, dx * dx + dz * dz, dx * dx + dy * dy};
    for (int k = 0; k < 3; ++k) grow[k] = R * std::sqrt(std::min(1.0, off[k] / len2)) + r + slack;
  }
  return ReachBox{segment_box(cylinder.p1, d, grow), kFar};
}

std::optional<ReachBox> cuboid_reach_box(const Cuboid& cuboid, float point_radius) {
  const Vec3f(&a)[3] = cuboid.axes;
  if (!moderate(cuboid.center) || !moderate(a[0]) || !moderate(a[1]) || !moderate(a[2]) ||
      !moderate(cuboid.half_extents) || !moderate(point_radius))
    return std::nullopt;
  const double e = gram_excess(Mat3f{a[0], a[1], a[2]});
  if (!(e <= 0x1p-10)) return std::nullopt;
  const double r = std::fabs(double(point_radius));
  double H[3], total = 0.0;
  for (int k = 0; k < 3; ++k) H[k] = std::fabs(at(cuboid.half_extents, k)) + r, total += H[k];
  double sum_h = 0.0;
  for (double& h : H) h += 0x1p-18 * total, sum_h += h;
  double grow[3];
  for (int j = 0; j < 3; ++j) {
    double g = 2.0 * e * sum_h + kTiny;
    for (int k = 0; k < 3; ++k) g += std::fabs(at(a[k], j)) * H[k];
    grow[j] = g;
  }
  return ReachBox{segment_box(cuboid.center, Vec3f{0, 0, 0}, grow), kFar};
}

}  // namespace vrell
