#include "gjk/gjk.h"

#include <cmath>

#include "geom/minmax.h"
#include "varying/fault.h"

namespace vrell {

namespace {

// The dot product of this test: z * z' + (y * y' + x * x').
float gdot(Vec3f a, Vec3f b) { return a.z * b.z + (a.y * b.y + a.x * b.x); }
float glen2(Vec3f a) { return gdot(a, a); }

Vec3f centre_of(const GjkShape& s) {
  switch (s.kind) {
    case GjkShapeKind::Segment:
    case GjkShapeKind::Cylinder: return scale(add(s.a, s.b), 0.5f);
    case GjkShapeKind::PointSet: {
      Vec3f sum{0, 0, 0};
      for (std::size_t i = 0; i < s.count; ++i) sum = add(sum, s.points[i]);
      const float n = float(s.count);
      return {sum.x / n, sum.y / n, sum.z / n};
    }
    default: return s.a;
  }
}

// The simplex: up to four points of the Minkowski difference A - B.
struct Simplex {
  Vec3f p[4];
  int n = 0;
};

// The point of the simplex closest to the origin and the feature it lies on.
struct Closest {
  Vec3f v;
  int feature[4];
  int size;  // 1 vertex, 2 edge, 3 triangle, 4 the origin inside the tetrahedron
};

bool origin_inside_tetrahedron(const Vec3f (&p)[4]) {
  static constexpr int faces[4][4] = {{0, 1, 2, 3}, {1, 2, 3, 0}, {2, 3, 0, 1}, {3, 0, 1, 2}};
  for (const auto& f : faces) {
    const Vec3f a = p[f[0]], b = p[f[1]], c = p[f[2]], o = p[f[3]];
    const Vec3f n = cross(sub(b, a), sub(c, a));
    // Zero counts as inside, NaN as outside.
    if (!(gdot(neg(a), n) * gdot(sub(o, a), n) >= 0.0f)) return false;
  }
  return true;
}

// Tries every vertex, edge and triangle in index order; a later candidate must be strictly
// closer, so ties go to the feature found first.
Closest closest_to_origin(const Simplex& s) {
  const float first = glen2(s.p[0]);
  float best = first != first || first == __builtin_inff() ? __builtin_inff() : first;
  Closest c{s.p[0], {0, 0, 0, 0}, 1};
  for (int k = 1; k < s.n; ++k) {
    const float q = glen2(s.p[k]);
    if (q < best) best = q, c = {s.p[k], {k, 0, 0, 0}, 1};
  }
  for (int i = 0; i < s.n; ++i) {
    for (int j = i + 1; j < s.n; ++j) {
      const Vec3f e = sub(s.p[j], s.p[i]);
      const float ee = glen2(e);
      if (ee < 1e-16f) continue;
      const float t = -gdot(s.p[i], e) / ee;
      if (!(t > 0.0f && t < 1.0f)) continue;
      const Vec3f q = add(s.p[i], scale(e, t));
      const float qq = glen2(q);
      if (qq < best) best = qq, c = {q, {i, j, 0, 0}, 2};
    }
  }
  for (int i = 0; i < s.n; ++i) {
    for (int j = i + 1; j < s.n; ++j) {
      for (int k = j + 1; k < s.n; ++k) {
        const Vec3f pi = s.p[i];
        const Vec3f e1 = sub(s.p[j], pi), e2 = sub(s.p[k], pi);
        const float d11 = glen2(e1), d22 = glen2(e2), d12 = gdot(e1, e2);
        const float det = d11 * d22 - d12 * d12;
        if (std::fabs(det) < 1e-16f) continue;
        const float p1 = gdot(pi, e1), p2 = gdot(pi, e2);
        const float u = (p2 * d12 - d22 * p1) / det;
        const float w = (p1 * d12 - d11 * p2) / det;
        if (!(u > 0.0f && w > 0.0f && u + w < 1.0f)) continue;
        // The origin's foot on the triangle's plane, along the normal: the sum pi + e1 u + e2 w
        // cancels to its rounding on a thin triangle near the origin (sides 0.26 long, 0.004
        // wide, 6.5e-7 from the origin, came out 6.4e-5 away), which left the closer face
        // unchosen and the iteration cycling past the tolerance.
        const Vec3f n = cross(e1, e2);
        const float nn = glen2(n);
        if (!(nn > 0.0f)) continue;
        const Vec3f q = scale(n, gdot(pi, n) / nn);
        const float qq = glen2(q);
        if (qq < best) best = qq, c = {q, {i, j, k, 0}, 3};
      }
    }
  }
  if (s.n == 4 && origin_inside_tetrahedron(s.p)) c = {{0, 0, 0}, {0, 1, 2, 3}, 4};
  return c;
}

// The search direction after the simplex was cut down to the closest feature: a triangle's
// normal turned towards the origin, otherwise (or for a degenerate triangle) -v / |v|.
Vec3f search_direction(const Simplex& s, const Closest& c) {
  if (c.size == 3) {
    Vec3f n = cross(sub(s.p[1], s.p[0]), sub(s.p[2], s.p[0]));
    if (!(gdot(neg(s.p[0]), n) >= 0.0f)) n = neg(n);
    const float nn = glen2(n);
    if (nn > 0.0f) {
      const float len = std::sqrt(nn);
      return {n.x / len, n.y / len, n.z / len};
    }
  }
  const float len = std::sqrt(glen2(c.v));
  return {-c.v.x / len, -c.v.y / len, -c.v.z / len};
}

Vec3f minkowski_support(const GjkShape& a, const GjkShape& b, Vec3f d) {
  return sub(gjk_support(a, d), gjk_support(b, neg(d)));
}

}  // namespace

GjkShape gjk_point(Vec3f center, float margin) {
  GjkShape s;
  s.kind = GjkShapeKind::Point, s.a = center, s.margin = margin;
  return s;
}

GjkShape gjk_segment(Vec3f a, Vec3f b, float margin) {
  GjkShape s;
  s.kind = GjkShapeKind::Segment, s.a = a, s.b = b, s.margin = margin;
  return s;
}

GjkShape gjk_box(const Cuboid& cuboid) {
  GjkShape s;
  s.kind = GjkShapeKind::Box, s.a = cuboid.center, s.half_extents = cuboid.half_extents;
  for (int k = 0; k < 3; ++k) s.axes[k] = cuboid.axes[k];
  return s;
}

GjkShape gjk_cylinder(Vec3f a, Vec3f b, float radius) {
  GjkShape s;
  s.kind = GjkShapeKind::Cylinder, s.a = a, s.b = b, s.radius = radius;
  return s;
}

GjkShape gjk_point_set(const Vec3f* points, std::size_t count, float margin) {
  GjkShape s;
  s.kind = GjkShapeKind::PointSet, s.points = points, s.count = count, s.margin = margin;
  return s;
}

Vec3f gjk_support(const GjkShape& s, Vec3f d) {
  switch (s.kind) {
    case GjkShapeKind::Point: return s.a;
    case GjkShapeKind::Segment: return gdot(sub(s.b, s.a), d) > 0.0f ? s.b : s.a;
    case GjkShapeKind::Box: {
      Vec3f p = s.a;
      const float h[3] = {s.half_extents.x, s.half_extents.y, s.half_extents.z};
      for (int k = 0; k < 3; ++k) {
        const float extent = std::signbit(gdot(s.axes[k], d)) ? -std::fabs(h[k]) : std::fabs(h[k]);
        p = add(p, scale(s.axes[k], extent));
      }
      return p;
    }
    case GjkShapeKind::Cylinder: {
      const Vec3f u = sub(s.b, s.a);
      const float ud = gdot(u, d);
      const Vec3f end = ud > 0.0f ? s.b : s.a;
      const float uu = glen2(u);
      const Vec3f r = uu > 0.0f ? sub(d, scale(u, ud / uu)) : d;
      const float rr = glen2(r);
      const float dd = glen2(d);
      if (!(rr > 1e-6f * dd)) {
        // Within an angle of 1e-3 of the axis the rim point is still the support: the cap's
        // centre fell short by up to radius * 1e-3 (a search direction 8.1e-4 off a cylinder's
        // axis read two cylinders overlapping by 1.8e-4 as apart). There r keeps a part along
        // the axis of d's rounding, as large as r itself near the axis, which would lift the
        // point off the cap, so it is taken off once more. Within 2^-20 of the axis the centre
        // stands, at most radius * 2^-20 short.
        if (!(rr > 0x1p-40f * dd)) return end;
        const Vec3f across = sub(r, scale(u, gdot(r, u) / uu));
        const float aa = glen2(across);
        if (!(aa > 0.0f)) return end;
        return add(end, scale(across, s.radius / std::sqrt(aa)));
      }
      return add(end, scale(r, s.radius / std::sqrt(rr)));
    }
    case GjkShapeKind::PointSet: {
      if (s.count == 0) lanewright::internal_fault("support of a point set without points");
      std::size_t best = 0;
      float best_dot = gdot(s.points[0], d);
      for (std::size_t i = 1; i < s.count; ++i) {
        const float q = gdot(s.points[i], d);
        if (q > best_dot) best_dot = q, best = i;
      }
      return s.points[best];
    }
  }
  lanewright::internal_fault("unknown GJK shape kind");
}

bool gjk_intersects(const GjkShape& a, const GjkShape& b) {
  if ((a.kind == GjkShapeKind::PointSet && a.count == 0) || (b.kind == GjkShapeKind::PointSet && b.count == 0))
    return false;
  Vec3f d = sub(centre_of(b), centre_of(a));
  if (glen2(d) < 1e-12f) d = {1, 0, 0};
  const float m = a.margin + b.margin;
  const float eps = m + 1e-5f * max_ignoring_nan(max_ignoring_nan(1.0f, std::sqrt(glen2(d))), m);
  const float eps2 = eps * eps;

  Simplex s;
  s.p[0] = minkowski_support(a, b, d);
  s.n = 1;
  for (int iteration = 1; iteration <= 96; ++iteration) {
    const Closest c = closest_to_origin(s);
    if (c.size < 4) {
      Simplex cut;
      for (int k = 0; k < c.size; ++k) cut.p[k] = s.p[c.feature[k]];
      cut.n = c.size;
      s = cut;
    }
    const float vv = glen2(c.v);
    if (vv <= eps2) return true;
    const Vec3f dir = search_direction(s, c);
    const Vec3f w = minkowski_support(a, b, dir);
    const float along = gdot(dir, w);
    if (-along > eps) return false;  // separated along dir by more than the tolerance
    const float vlen = std::sqrt(vv);
    if (vlen + min_ignoring_nan(along, 0.0f) < 1e-6f * max_ignoring_nan(vlen, 1.0f)) return false;
    for (int k = 0; k < s.n; ++k)
      if (glen2(sub(w, s.p[k])) <= 1e-12f) return false;  // no progress
    // Four points stay only with the origin inside them, which answered above unless the
    // tolerance is NaN, and then the bounds met (|v| = 0); the array is never overrun.
    if (s.n == 4) return false;
    s.p[s.n++] = w;
  }
  return false;
}

}  // namespace vrell
