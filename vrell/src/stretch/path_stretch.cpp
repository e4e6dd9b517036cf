// Sweeps of the segment, the ray and the line: a polygon unless the direction is parallel to
// the translation (a parallelogram for the segment, the band of plane/band.h for the ray and
// the line).
#include <cmath>
#include <vector>

#include "plane/band.h"
#include "stretch/parallel.h"
#include "stretch/primitive.h"

namespace vrell {

namespace {

// The polygon of the four corners in the plane of d and t: normal n = unit(d x t), in-plane axes
// u = unit(n x w) with w = (0, 1, 0) when |n.y| < 0.9 (NaN: (1, 0, 0)) and v = u x n, each corner
// given by its coordinates along u and v relative to the centre m.
ConvexPolygon parallelogram(Vec3f d, Vec3f t, Vec3f m, const Vec3f (&corners)[4]) {
  const Vec3f dt = cross(d, t);
  const Vec3f n = scale(dt, 1.0f / std::sqrt(length_squared(dt)));
  const Vec3f w = std::fabs(n.y) < 0.9f ? Vec3f{0, 1, 0} : Vec3f{1, 0, 0};
  const Vec3f nw = cross(n, w);
  const Vec3f u = scale(nw, 1.0f / std::sqrt(length_squared(nw)));
  const Vec3f v = cross(u, n);
  std::vector<Vec2f> flat;
  flat.reserve(4);
  for (const Vec3f& p : corners) {
    const Vec3f r = sub(p, m);
    flat.push_back({dot(r, u), dot(r, v)});
  }
  return convex_polygon_with_axes(m, n, u, v, std::move(flat));
}

}  // namespace

std::variant<LineSegment, ConvexPolygon> line_segment_stretch(const LineSegment& seg, Vec3f t) {
  const Vec3f s = seg.start;
  const Vec3f d = sub(seg.end, s);
  const Vec3f e = add(s, d);
  if (parallel_to_sweep(d, t)) {
    if (dot(d, t) >= 0.0f) return LineSegment{s, add(e, t)};
    return LineSegment{add(s, t), e};
  }
  const Vec3f m = add(s, scale(add(d, t), 0.5f));
  return parallelogram(d, t, m, {s, e, add(e, t), add(s, t)});
}

std::variant<Ray, ConvexPolygon> ray_stretch(const Ray& r, Vec3f t) {
  const Vec3f o = r.origin, d = r.dir;
  if (parallel_to_sweep(d, t)) {
    if (dot(d, t) >= 0.0f) return r;
    return Ray{add(o, t), d};
  }
  return ray_band_polygon(o, d, t);
}

std::variant<Line, ConvexPolygon> line_stretch(const Line& l, Vec3f t) {
  const Vec3f o = l.origin, d = l.dir;
  if (parallel_to_sweep(d, t)) return l;
  return line_band_polygon(o, d, t);
}

}  // namespace vrell
