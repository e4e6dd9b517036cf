// Prints random point clouds, poses and polytopes or polygons with this build's answers, for
// pointcloud_crosscheck.py. One record per line, floats as the hex of their bits:
//   <kind> | n (x y z)* point_radius r_min r_max | pose | shape = <path> <standalone>
// pose: "-", or the twelve floats of the cloud's inverse transform (matrix columns, then the
// translation); kind "polytope" with shape: np (nx ny nz d)* nv (x y z)*; kind "polygon" with
// shape: center normal u_axis v_axis m (x y)*.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <variant>
#include <vector>

#include "convex_polytope/box_fit.h"
#include "geom/affine_inverse.h"
#include "plane/convex.h"
#include "pointcloud/motion.h"
#include "pointcloud/pointcloud_vs_shape.h"
#include "probe_draws.h"

namespace {

using vrell::ConvexPolygon;
using vrell::ConvexPolytope;
using vrell::Plane;
using vrell::Pointcloud;
using vrell::Vec2f;
using vrell::Vec3f;

using namespace vrell_probe;

constexpr std::uint64_t kSeed = 61170612;

// A turned box or a tetrahedron of a size about 1 around c, with planes matching its corners.
ConvexPolytope random_polytope(Vec3f c) {
  std::vector<Plane> planes;
  std::vector<Vec3f> v;
  if (gen() % 2 == 0) {
    const vrell::Quatf q = rotation();
    const Vec3f axes[3] = {vrell::rotate(q, {1, 0, 0}), vrell::rotate(q, {0, 1, 0}), vrell::rotate(q, {0, 0, 1})};
    const float h[3] = {uniform(0.2f, 1.2f), uniform(0.2f, 1.2f), uniform(0.2f, 1.2f)};
    for (int i = 0; i < 8; ++i) {
      Vec3f p = c;
      for (int k = 0; k < 3; ++k) p = vrell::add(p, vrell::scale(axes[k], (i >> k & 1) ? h[k] : -h[k]));
      v.push_back(p);
    }
    for (int k = 0; k < 3; ++k) {
      planes.push_back({axes[k], vrell::dot(axes[k], c) + h[k]});
      planes.push_back({vrell::neg(axes[k]), h[k] - vrell::dot(axes[k], c)});
    }
  } else {
    for (int i = 0; i < 4; ++i) v.push_back(vrell::add(c, vrell::scale(unit_vector(), uniform(0.5f, 1.5f))));
    const int faces[4][4] = {{0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 3, 1}, {1, 2, 3, 0}};
    for (const auto& f : faces) {
      Vec3f n = vrell::cross(vrell::sub(v[f[1]], v[f[0]]), vrell::sub(v[f[2]], v[f[0]]));
      n = vrell::scale(n, 1.0f / std::sqrt(vrell::length_squared(n)));
      if (vrell::dot(n, vrell::sub(v[f[3]], v[f[0]])) > 0) n = vrell::neg(n);
      planes.push_back({n, vrell::dot(n, v[f[0]])});
    }
  }
  return vrell::convex_polytope_new(std::move(planes), std::move(v));
}

// Corners on an ellipse at increasing angles: convex and counter-clockwise.
ConvexPolygon random_polygon(Vec3f c) {
  const std::size_t k = 3 + gen() % 6;
  std::vector<Vec2f> corners(k);
  const float a = uniform(0.3f, 1.5f), b = uniform(0.3f, 1.5f);
  for (std::size_t i = 0; i < k; ++i) {
    const float angle = 6.2831853f * (float(i) + uniform(0.0f, 0.7f)) / float(k);
    corners[i] = {a * std::cos(angle), b * std::sin(angle)};
  }
  return vrell::convex_polygon_new(c, unit_vector(), corners);
}

// A cloud about the origin with a point radius and range drawn to use the tree prefilter, skip
// it, or fall below the range's lower end; half of them carry a rigid pose.
Pointcloud random_cloud() {
  const std::size_t n = gen() % 4 == 0 ? 100 + gen() % 300 : 1 + gen() % 20;
  std::vector<Vec3f> points(n);
  for (Vec3f& p : points) p = point_in(2.5f);
  const float radii[] = {0.0f, 0.05f, 0.3f, 0.7f};
  const float point_radius = radii[gen() % 4];
  const vrell::RadiusRange ranges[] = {{0.0f, INFINITY}, {0.0f, 0.2f}, {1.0f, 3.0f}, {0.0f, 4.0f}};
  const vrell::RadiusRange range = ranges[gen() % 4];
  Pointcloud cloud = std::get<Pointcloud>(vrell::pointcloud_new(points, range.min, range.max, point_radius));
  if (gen() % 2 == 0) return cloud;
  const vrell::Affine3f pose{vrell::quat_matrix(rotation()), point_in(2.0f)};
  return vrell::pointcloud_transformed(cloud, pose);
}

void put_cloud(const Pointcloud& c) {
  std::printf(" | %llu", static_cast<unsigned long long>(c.spheres.count));
  const std::size_t s = c.spheres.stride;
  for (std::size_t i = 0; i < c.spheres.count; ++i)
    put({c.spheres.buffer[i], c.spheres.buffer[s + i], c.spheres.buffer[2 * s + i]});
  put(c.point_radius), put(c.r_range.min), put(c.r_range.max);
  std::printf(" |");
  if (!c.inverse_transform) {
    std::printf(" -");
  } else {
    const vrell::Affine3f& a = *c.inverse_transform;
    put(a.m.c0), put(a.m.c1), put(a.m.c2), put(a.t);
  }
  std::printf(" |");
}

// A shape centre placed where the cloud is, seen from the world: the pose of a stored point.
Vec3f near_the_cloud(const Pointcloud& c) {
  Vec3f p = point_in(2.5f);
  if (c.inverse_transform) p = vrell::apply_point(vrell::affine_inverse(*c.inverse_transform), p);
  return p;
}

}  // namespace

int main() {
  gen.seed(kSeed);
  for (int i = 0; i < 1500; ++i) {
    const Pointcloud cloud = random_cloud();
    const ConvexPolytope p = random_polytope(near_the_cloud(cloud));
    std::printf("polytope");
    put_cloud(cloud);
    std::printf(" %zu", p.planes.size());
    for (const Plane& q : p.planes) put(q.normal), put(q.d);
    std::printf(" %zu", p.vertices.size());
    for (const Vec3f& v : p.vertices) put(v);
    std::printf(" = %d %d\n", int(vrell::pointcloud_vs_polytope(cloud, p)),
                int(vrell::pointcloud_vs_polytope_standalone(cloud, p)));
  }
  for (int i = 0; i < 1500; ++i) {
    const Pointcloud cloud = random_cloud();
    const ConvexPolygon g = random_polygon(near_the_cloud(cloud));
    std::printf("polygon");
    put_cloud(cloud);
    put(g.center), put(g.normal), put(g.u_axis), put(g.v_axis);
    std::printf(" %zu", g.vertices_2d.size());
    for (const Vec2f& v : g.vertices_2d) put(v.x), put(v.y);
    std::printf(" = %d %d\n", int(vrell::pointcloud_vs_polygon(cloud, g)),
                int(vrell::pointcloud_vs_polygon_standalone(cloud, g)));
  }
  return 0;
}
