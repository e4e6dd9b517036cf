#include "pairs/sphere_pairs.h"

#include "cuboid/pair_tests.h"
#include "geom/minmax.h"
#include "shapes/derive.h"
#include "shapes/point_queries.h"

namespace vrell {

namespace {

// r^2 >= |dir s + origin - c|^2.
bool within(const Sphere& s, Vec3f origin, Vec3f dir, float t) {
  const Vec3f q = add(scale(dir, t), origin);
  return s.radius * s.radius >= length_squared(sub(q, s.center));
}

// dot(c - origin, dir) / |dir|^2, with 0 for the reciprocal of a squared length at most 2^-23.
float path_parameter(Vec3f c, Vec3f origin, Vec3f dir) {
  const float l2 = length_squared(dir);
  const float inv = l2 > kDegenerate ? 1.0f / l2 : 0.0f;
  return dot(sub(c, origin), dir) * inv;
}

}  // namespace

bool sphere_vs_sphere(const Sphere& a, const Sphere& b) {
  const float reach = a.radius + b.radius;
  return reach * reach >= length_squared(sub(a.center, b.center));
}

bool sphere_vs_capsule(const Sphere& s, const Capsule& c) {
  const float reach = s.radius + c.radius;
  return reach * reach >= length_squared(sub(s.center, capsule_closest_point(c, s.center)));
}

bool sphere_vs_cuboid(const Sphere& s, const Cuboid& b) {
  return s.radius * s.radius >= cuboid_point_dist_sq(b, s.center);
}

bool sphere_vs_cylinder(const Sphere& s, const Cylinder& c) {
  const float r = s.radius, R = c.radius;
  const Vec3f w = sub(s.center, c.p1);
  const float t = dot(w, c.dir) * c.rdv;
  const float q2 = length_squared(sub(w, scale(c.dir, t)));
  if (0.0f <= t && t <= 1.0f) {
    const float reach = R + r;
    return reach * reach >= q2;
  }
  // Beyond a cap plane (a NaN t included): a2 is the squared axial distance past that cap.
  const float e = t < 0.0f ? t : t - 1.0f;
  const float a2 = (e * e) * length_squared(c.dir);
  const float R2 = R * R;
  // Over the disc, within r of it; or within r of the rim circle, (sqrt(q2) - R)^2 + a2 <= r^2,
  // that is w <= 0 or w^2 <= 4 R^2 q2 with w = (q2 + R^2 + a2) - r^2. Both asked, as the store
  // kernels of cylinders and spheres ask them.
  if (R2 >= q2 && r * r >= a2) return true;
  const float wr = (a2 + (q2 + R2)) - r * r;
  return wr <= 0.0f || q2 * (R2 * 4.0f) >= wr * wr;
}

bool sphere_vs_line(const Sphere& s, const Line& l) {
  return within(s, l.origin, l.dir, path_parameter(s.center, l.origin, l.dir));
}

bool sphere_vs_ray(const Sphere& s, const Ray& r) {
  const float t = path_parameter(s.center, r.origin, r.dir);
  return within(s, r.origin, r.dir, 0.0f > t ? 0.0f : t);
}

bool sphere_vs_segment(const Sphere& s, const LineSegment& g) {
  const Vec3f d = sub(g.end, g.start);
  return within(s, g.start, d, clamp01(path_parameter(s.center, g.start, d)));
}

bool sphere_vs_plane(const Sphere& s, const Plane& p) { return s.radius >= dot(p.normal, s.center) - p.d; }

}  // namespace vrell
