#include "collider/member_tests.h"

#include "collider/query_steps.h"
#include "plane/polygon_distance.h"

namespace vrell {

bool cylinder_touches_sphere(const Cylinder& cyl, Vec3f c, float r) {
  const Vec3f d = sub(c, cyl.p1);
  const float s = dot(d, cyl.dir) * cyl.rdv;
  const float q2 = length_squared(sub(d, scale(cyl.dir, s)));
  const float big_r = cyl.radius;
  if (0.0f <= s && s <= 1.0f) return (big_r + r) * (big_r + r) >= q2;
  const float x = s < 0.0f ? s : s - 1.0f;
  const float a2 = (x * x) * length_squared(cyl.dir);
  if (big_r * big_r >= q2) return r * r >= a2;
  const float w = (a2 + (big_r * big_r + q2)) - r * r;
  return w <= 0.0f || ((4.0f * (big_r * big_r)) * q2) >= w * w;
}

bool sphere_touches_polygon(const ConvexPolygonRef& g, Vec3f c, float r) {
  const Vec3f d = sub(c, g.center);
  const float reach = g.bounding_radius + r;
  if (length_squared(d) > reach * reach) return false;
  const float h = dot(g.normal, d);
  const Vec2f p{dot(g.u_axis, d), dot(g.v_axis, d)};
  for (std::size_t k = 0; k < g.n_2d; ++k) {
    const Vec2f n = g.edge_normals_2d[k];
    if (g.flat || n.x * p.x + n.y * p.y > g.edge_offsets_2d[k] + 1e-6f)
      return r * r >= h * h + polygon_edge_dist_sq(g.vertices_2d, g.n_2d, p);
  }
  return r * r >= h * h;
}

bool segment_meets_plane(const LineSegment& g, const Plane& p) {
  const Vec3f u = sub(g.end, g.start);
  const float a = p.d - dot(p.normal, g.start);
  const float b = dot(p.normal, u);
  if (__builtin_fabsf(b) <= kParallel) return a >= 0.0f;
  const float t = a / b;
  if (b > 0.0f) return a >= 0.0f;
  if (b < 0.0f) return t <= 1.0f;
  return false;
}

bool plane_meets_plane(const Plane& member, const Plane& p) {
  if (dot(member.normal, p.normal) > -0.999999f) return true;
  return member.d + p.d >= 0.0f;
}

bool line_meets_plane(const Line& l, const Plane& p) {
  const float a = p.d - dot(p.normal, l.origin);
  const float b = dot(p.normal, l.dir);
  if (__builtin_fabsf(b) > kParallel) return a / b == a / b;
  return a >= 0.0f;  // a NaN b compares false above and here
}

bool ray_meets_plane(const Ray& r, const Plane& p) {
  const float a = p.d - dot(p.normal, r.origin);
  const float b = dot(p.normal, r.dir);
  if (__builtin_fabsf(b) <= kParallel || b > 0.0f) return a >= 0.0f;
  if (b < 0.0f) return a / b == a / b;
  return false;
}

}  // namespace vrell
