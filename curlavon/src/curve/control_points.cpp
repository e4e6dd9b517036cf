/*
 * Widens, bounds and compares spans of control points in three independent functions that only
 * read their input and return fresh values.
 */
#include "curve/control_points.h"

#include <cmath>
#include <limits>

namespace curlavon {

std::vector<vmath::Vec3> curve_control_points_f64(std::span<const Vec3f> points) {
  std::vector<vmath::Vec3> out;
  out.reserve(points.size());
  for (const Vec3f& p : points) out.push_back({double(p.x), double(p.y), double(p.z)});
  return out;
}

std::optional<vrell::Cuboid> curve_aabb(std::span<const Vec3f> points) {
  if (points.empty()) return std::nullopt;
  constexpr float inf = std::numeric_limits<float>::infinity();
  Vec3f lo{inf, inf, inf}, hi{-inf, -inf, -inf};
  // When x is NaN the comparison is false and x is taken; a NaN running value is likewise replaced
  // by the next x. Coordinates 1, NaN, 3 therefore leave 3 as both minimum and maximum, and a NaN
  // stays only if it comes last.
  auto lower = [](float running, float x) { return running < x ? running : x; };
  auto upper = [](float running, float x) { return running > x ? running : x; };
  for (const Vec3f& p : points) {
    lo = {lower(lo.x, p.x), lower(lo.y, p.y), lower(lo.z, p.z)};
    hi = {upper(hi.x, p.x), upper(hi.y, p.y), upper(hi.z, p.z)};
  }
  vrell::Cuboid box{};
  box.center = vrell::scale(vrell::add(lo, hi), 0.5f);
  box.axes[0] = {1.0f, 0.0f, 0.0f};
  box.axes[1] = {0.0f, 1.0f, 0.0f};
  box.axes[2] = {0.0f, 0.0f, 1.0f};
  box.half_extents = vrell::scale(vrell::sub(hi, lo), 0.5f);
  box.axis_aligned = true;
  return box;
}

bool points_abs_diff_eq(std::span<const Vec3f> a, std::span<const Vec3f> b, float m) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The negated test fails on NaN, and equal infinities fail too because their difference is
    // NaN.
    if (!(m >= std::fabs(a[i].x - b[i].x))) return false;
    if (!(m >= std::fabs(a[i].y - b[i].y))) return false;
    if (!(m >= std::fabs(a[i].z - b[i].z))) return false;
  }
  return true;
}

}  // namespace curlavon
