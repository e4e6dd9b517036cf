// A capsule, cylinder, cuboid or polytope against a cloud reads only the points its screen keeps;
// the screens must keep every point the kind's test accepts. The reference is that test over
// every stored point (for a polytope the plane kernel and the confirmation), as the cloud ran it
// before it screened. The points probed are those at the edge of what the test accepts, found
// along rays from inside each shape toward its ends, corners and rims, where f32 rounding
// accepts points a little past the shape's geometric reach; and the records for which no box
// bounds what the test accepts, or whose test a far point passes through overflow.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "convex_polytope/box_fit.h"
#include "pointcloud/pointcloud_vs_shape.h"
#include "shapes/derive.h"
#include "column_kernels/points/points_polytope_confirm.h"
#include "column_kernels/points/points_vs_capsule.h"
#include "column_kernels/points/points_vs_cuboid.h"
#include "column_kernels/points/points_vs_cylinder.h"
#include "column_kernels/points/points_vs_polytope.h"
#include "varying/dispatch.h"
#include "pointcloud_test_util.h"
#include "vrell_test_util.h"

namespace {

using vrell::ConvexPolytope;
using vrell::Cuboid;
using vrell::Plane;
using vrell::Pointcloud;
using vrell::Vec3f;
using vrell_test::inf;
using vrell_test::make_cloud;

struct Columns {
  std::vector<float> x, y, z;
  explicit Columns(const std::vector<Vec3f>& points) {
    for (const Vec3f& p : points) x.push_back(p.x), y.push_back(p.y), z.push_back(p.z);
  }
};

// One shape: the cloud's test of it (the collider's operation, which asks no tree), its kind's
// test over every one of a list of points with the point radius, a point inside it and the
// directions from there to its features, and the distance from a point to it in f64 geometry
// (NaN for a polytope, where no case needs it).
struct Probe {
  std::string what;
  float point_radius;
  std::function<bool(const Pointcloud&)> query;
  std::function<bool(const std::vector<Vec3f>&)> every_point;
  Vec3f inside;
  std::vector<Vec3f> toward;
  std::function<double(Vec3f)> distance;
  int past_reach = 0;  // the accepted points past the reach that the case is there to show, at least
};

Probe showing(Probe probe, int past_reach) {
  probe.past_reach = past_reach;
  return probe;
}

double norm(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

// Rays from the capsule's first end: along the axis, and along each coordinate axis, where the
// reach of that end is the box's face.
Probe capsule_probe(std::string what, Vec3f a, Vec3f b, float radius, float point_radius) {
  const vrell::Capsule c = vrell::derive_capsule_fields<vrell::CapsuleKind>(a, b, radius);
  std::vector<Vec3f> toward = {c.dir, vrell::neg(c.dir), {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  return {what, point_radius, [=](const Pointcloud& cloud) { return vrell::pointcloud_vs_capsule(cloud, c); },
          [=](const std::vector<Vec3f>& p) {
            const Columns k(p);
            return vrell::points_vs_capsule_dispatch(k.x.data(), k.y.data(), k.z.data(), p.size(), c.p1, c.dir, c.rdv,
                                                     point_radius + c.radius);
          },
          a, toward,
          [=](Vec3f p) {
            const double d[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
            const double e[3] = {double(p.x) - a.x, double(p.y) - a.y, double(p.z) - a.z};
            const double len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            const double t = len2 > 0 ? std::clamp((e[0] * d[0] + e[1] * d[1] + e[2] * d[2]) / len2, 0.0, 1.0) : 0.0;
            return norm(e[0] - t * d[0], e[1] - t * d[1], e[2] - t * d[2]) - std::fabs(double(radius));
          }};
}

Probe cylinder_probe(std::string what, Vec3f a, Vec3f b, float radius, float point_radius) {
  const vrell::Cylinder c = vrell::derive_capsule_fields<vrell::CylinderKind>(a, b, radius);
  const Vec3f mid{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
  // Toward points of both rims: the axis's ends plus radius along two normals of it.
  const double d[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z}, len = norm(d[0], d[1], d[2]);
  const double n[3] = {d[0] / len, d[1] / len, d[2] / len};
  double u[3] = {n[1], -n[0], 0};
  if (norm(u[0], u[1], u[2]) < 0.5) u[0] = 0, u[1] = n[2], u[2] = -n[1];
  const double ul = norm(u[0], u[1], u[2]);
  for (double& v : u) v /= ul;
  const double w[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
  std::vector<Vec3f> toward;
  for (const double end : {0.5, -0.5})
    for (int i = 0; i < 8; ++i) {
      const double angle = 0.785398 * i + 0.1, cs = std::cos(angle) * radius, sn = std::sin(angle) * radius;
      toward.push_back({float(d[0] * end + u[0] * cs + w[0] * sn), float(d[1] * end + u[1] * cs + w[1] * sn),
                        float(d[2] * end + u[2] * cs + w[2] * sn)});
    }
  toward.push_back(c.dir);
  toward.push_back({float(u[0]), float(u[1]), float(u[2])});
  return {what, point_radius, [=](const Pointcloud& cloud) { return vrell::pointcloud_vs_cylinder(cloud, c); },
          [=](const std::vector<Vec3f>& p) {
            const Columns k(p);
            return lanewright::dispatch(vrell::points_vs_cylinder_instances, k.x.data(), k.y.data(), k.z.data(),
                                        p.size(), c.p1, c.dir, c.rdv, c.radius, point_radius,
                                        vrell::length_squared(c.dir));
          },
          mid, toward,
          [=](Vec3f p) {
            const double e[3] = {double(p.x) - a.x, double(p.y) - a.y, double(p.z) - a.z};
            const double h = e[0] * n[0] + e[1] * n[1] + e[2] * n[2];
            const double radial = norm(e[0] - h * n[0], e[1] - h * n[1], e[2] - h * n[2]) - std::fabs(double(radius));
            const double axial = std::max(h - len, -h);
            return std::hypot(std::max(radial, 0.0), std::max(axial, 0.0)) + std::min(std::max(radial, axial), 0.0);
          }};
}

Probe cuboid_probe(std::string what, Vec3f center, const Vec3f (&axes)[3], Vec3f h, float point_radius) {
  const Cuboid b{center, {axes[0], axes[1], axes[2]}, h, vrell::derive_axis_aligned(axes)};
  std::vector<Vec3f> toward;
  for (int i = 0; i < 27; ++i) {
    if (i == 13) continue;  // every corner, edge middle and face middle
    const float s[3] = {float(i % 3 - 1), float(i / 3 % 3 - 1), float(i / 9 - 1)};
    toward.push_back(vrell::add(vrell::add(vrell::scale(axes[0], s[0] * h.x), vrell::scale(axes[1], s[1] * h.y)),
                                vrell::scale(axes[2], s[2] * h.z)));
  }
  return {what, point_radius, [=](const Pointcloud& cloud) { return vrell::pointcloud_vs_cuboid(cloud, b); },
          [=](const std::vector<Vec3f>& p) {
            const Columns k(p);
            return lanewright::dispatch(vrell::points_vs_cuboid_instances, k.x.data(), k.y.data(), k.z.data(),
                                        p.size(), b.center, b.axes, b.half_extents, point_radius * point_radius);
          },
          center, toward,
          [=](Vec3f p) {
            double outside = 0.0;
            const double e[3] = {double(p.x) - center.x, double(p.y) - center.y, double(p.z) - center.z};
            const double hk[3] = {h.x, h.y, h.z};
            for (int k = 0; k < 3; ++k) {
              const double along = std::fabs(e[0] * axes[k].x + e[1] * axes[k].y + e[2] * axes[k].z) - hk[k];
              outside += along > 0 ? along * along : 0.0;
            }
            return std::sqrt(outside);
          }};
}

// The box of centre c and half extents h turned by the rows of `axes`, as planes and corners.
Probe polytope_probe(std::string what, Vec3f c, const Vec3f (&axes)[3], Vec3f h, float point_radius) {
  std::vector<Plane> planes;
  std::vector<Vec3f> corners, toward;
  const float hk[3] = {h.x, h.y, h.z};
  for (int k = 0; k < 3; ++k)
    for (const float s : {1.0f, -1.0f}) {
      const Vec3f n = vrell::scale(axes[k], s);
      planes.push_back({n, vrell::dot(n, c) + hk[k]});
    }
  for (int i = 0; i < 8; ++i) {
    const Vec3f off =
        vrell::add(vrell::add(vrell::scale(axes[0], i & 1 ? h.x : -h.x), vrell::scale(axes[1], i & 2 ? h.y : -h.y)),
                   vrell::scale(axes[2], i & 4 ? h.z : -h.z));
    corners.push_back(vrell::add(c, off));
    toward.push_back(off);
  }
  for (int k = 0; k < 3; ++k) toward.push_back(axes[k]), toward.push_back(vrell::add(axes[k], axes[(k + 1) % 3]));
  const ConvexPolytope body = vrell::convex_polytope_new(planes, corners);
  return {what, point_radius, [=](const Pointcloud& cloud) { return vrell::pointcloud_vs_polytope(cloud, body); },
          [=](const std::vector<Vec3f>& p) {
            const Columns k(p);
            const Plane* pl = body.planes.data();
            const std::size_t n = body.planes.size();
            if (!lanewright::dispatch(vrell::points_vs_polytope_instances, k.x.data(), k.y.data(), k.z.data(), p.size(),
                                      pl, n, point_radius))
              return false;
            return point_radius == 0.0f ||
                   vrell::points_polytope_confirm(k.x.data(), k.y.data(), k.z.data(), p.size(), pl, n,
                                                  body.vertices.data(), body.vertices.size(), point_radius);
          },
          c, toward, [](Vec3f) { return NAN; }};
}

// Turned axes, as f32 rows of a rotation about (1, 2, 3) normalised.
void turned(Vec3f (&axes)[3], double angle) {
  const double k[3] = {1 / std::sqrt(14.0), 2 / std::sqrt(14.0), 3 / std::sqrt(14.0)};
  const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  const double m[3][3] = {{t * k[0] * k[0] + c, t * k[0] * k[1] - s * k[2], t * k[0] * k[2] + s * k[1]},
                          {t * k[0] * k[1] + s * k[2], t * k[1] * k[1] + c, t * k[1] * k[2] - s * k[0]},
                          {t * k[0] * k[2] - s * k[1], t * k[1] * k[2] + s * k[0], t * k[2] * k[2] + c}};
  for (int i = 0; i < 3; ++i) axes[i] = {float(m[i][0]), float(m[i][1]), float(m[i][2])};
}

std::vector<Probe> probes() {
  Vec3f tilt[3], unit[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  turned(tilt, 0.7);
  Vec3f yaw[3] = {{0x1.ee43ap-1f, 0x1.0b2f54p-2f, 0}, {-0x1.0b2f54p-2f, 0x1.ee43ap-1f, 0}, {0, 0, 1}};
  Vec3f skew[3] = {{1, 0, 0}, {0.6f, 0.8f, 0}, {0, 0, 1}}, flat[3] = {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}};
  return {
      capsule_probe("capsule", {0.3f, -1.7f, 1000.25f}, {2.3f, -1.2f, 999.25f}, 0.2f, 0.05f),
      // A point one unit of the last place beyond the reach of the first end along y, which the
      // test's rounding accepts.
      showing(capsule_probe("capsule whose end's reach rounds out", {0x1.1281c8p+7f, -0x1.3dfffcp+1f, -0x1.5c1158p+3f},
                            {0x1.22d1e4p+7f, -0x1.459cd2p+1f, -0x1.6012dep+3f}, 0x1.ad4548p+1f, 0.0f),
              1),
      capsule_probe("capsule of radius -0.3", {-1, 0, 0}, {1, 0.5f, 0}, -0.3f, 0.0f),
      capsule_probe("capsule of one point", {4, 4, 4}, {4, 4, 4}, 0.5f, 0.1f),
      // At the rims the test's comparison of squares of squares accepts points well past the
      // cylinder grown by the point radius (some 2^-12 of its radius).
      showing(cylinder_probe("cylinder, points of radius 0 at its rims", {0, 0, 0}, {0, 0, 1}, 1.0f, 0.0f), 5),
      cylinder_probe("cylinder, tilted and far out", {300.5f, -20, 7}, {301.25f, -19.5f, 8.5f}, 0.4f, 0.1f),
      cylinder_probe("cylinder of a short axis", {1, 2, 3}, {1, 2, 3.0002f}, 0.6f, 0.05f),
      cylinder_probe("cylinder of radius -0.5", {0, 0, 0}, {1, 1, 0}, -0.5f, 0.2f),
      cuboid_probe("cuboid, turned", {0.5f, 1000.0f, -3}, tilt, {0.4f, 1.2f, 0.05f}, 0.1f),
      cuboid_probe("cuboid, points of radius 0", {0, 0, 0}, unit, {1, 2, 3}, 0.0f),
      // Points past the face z = c.z + h.z whose difference from the centre rounds down to h.z.
      showing(cuboid_probe("cuboid whose face rounds out", {0x1.307234p-3f, -0x1.00dadcp-3f, -0x1.3b1406p-3f}, yaw,
                           {0x1.63b63ap-3f, 0x1.9db894p-5f, 0x1.1e2048p-3f}, 0.0f),
              1),
      cuboid_probe("cuboid of skew axes", {0, 0, 0}, skew, {0.5f, 0.5f, 0.5f}, 0.1f),
      cuboid_probe("cuboid of a zero axis", {0, 0, 0}, flat, {0.5f, 0.5f, 0.5f}, 0.1f),
      polytope_probe("polytope, turned box", {2, -1, 50}, tilt, {0.3f, 0.6f, 0.9f}, 0.15f),
      polytope_probe("polytope, points of radius 0", {0, 0, 0}, unit, {1, 1, 1}, 0.0f),
  };
}

// The f32 points along c + s v about the last s the test accepts (bisected in f64, then the
// points of s a few units of 2^-25 either side), split into those it accepts and those it
// rejects; a ray still accepted at s = 2^20 gives its point there to `accepted`.
void edge_points(const Probe& probe, Vec3f v, std::vector<Vec3f>& accepted, std::vector<Vec3f>& rejected) {
  const Vec3f c = probe.inside;
  const auto at = [&](double s) {
    return Vec3f{float(c.x + s * v.x), float(c.y + s * v.y), float(c.z + s * v.z)};
  };
  const auto accepts = [&](double s) { return probe.every_point({at(s)}); };
  double lo = 0.0, hi = 1.0;
  while (accepts(hi) && hi < 0x1p20) lo = hi, hi *= 2;
  if (accepts(hi)) {
    accepted.push_back(at(hi));
    return;
  }
  for (int i = 0; i < 80; ++i) {
    const double mid = (lo + hi) / 2;
    (accepts(mid) ? lo : hi) = mid;
  }
  for (int k = -12; k <= 12; ++k) {
    const double s = lo * (1 + k * 0x1p-25);
    (accepts(s) ? accepted : rejected).push_back(at(s));
  }
}

TEST(PointcloudScreens, EveryPointTheTestAcceptsAtTheEdgeOfItsReachIsFound) {
  std::mt19937 rng(7301);
  for (const Probe& probe : probes()) {
    std::vector<Vec3f> toward = probe.toward;
    for (int i = 0; i < 24; ++i) toward.push_back(vrell_test::random_point(rng, 1.0f));
    std::vector<Vec3f> accepted, rejected;
    for (const Vec3f& v : toward) edge_points(probe, v, accepted, rejected);
    ASSERT_FALSE(accepted.empty()) << probe.what;
    ASSERT_FALSE(probe.every_point(rejected)) << probe.what;
    // Points far off first, so that an edge point lies in a later chunk of the screen.
    std::vector<Vec3f> points;
    for (int i = 0; i < 300; ++i) points.push_back(vrell::add(probe.inside, vrell_test::random_point(rng, 5000.0f)));
    points.insert(points.end(), rejected.begin(), rejected.end());
    ASSERT_FALSE(probe.every_point(points)) << probe.what << ": a far point touches; draw others";
    EXPECT_FALSE(probe.query(make_cloud(points, 0.0f, 0.5f, probe.point_radius))) << probe.what;
    // Each point past the geometric reach, and a spread of the others.
    int past_reach = 0;
    std::vector<Vec3f> probed;
    for (std::size_t i = 0; i < accepted.size(); ++i)
      if (i % (accepted.size() / 40 + 1) == 0 || probe.distance(accepted[i]) > std::fabs(double(probe.point_radius)))
        probed.push_back(accepted[i]);
    for (const Vec3f& p : probed) {
      points.push_back(p);
      EXPECT_TRUE(probe.query(make_cloud(points, 0.0f, 0.5f, probe.point_radius)))
          << probe.what << ": the test accepts (" << p.x << ", " << p.y << ", " << p.z << ")";
      points.pop_back();
      past_reach += probe.distance(p) > std::fabs(double(probe.point_radius)) + 1e-9;
    }
    // A screen without a margin for the rounding loses these.
    EXPECT_GE(past_reach, probe.past_reach) << probe.what;
  }
}

// A unit cylinder's test accepts a point so far off that its squares overflow to infinity (and
// compare equal): the screen leaves points that far to the test. The point comes after enough
// others that the cloud is screened.
TEST(PointcloudScreens, APointTooFarForTheBoundsIsLeftToTheTest) {
  std::vector<Vec3f> points(400, Vec3f{0.5f, 0.5f, 3});
  points.push_back({1e36f, 0, 5e37f});
  const Pointcloud cloud = make_cloud(points, 0.0f, 0.5f, 0.0f);
  const vrell::Cylinder unit = vrell::derive_capsule_fields<vrell::CylinderKind>({0, 0, 0}, {0, 0, 1}, 1.0f);
  const float x = 1e36f, y = 0.0f, z = 5e37f;
  ASSERT_TRUE(lanewright::dispatch(vrell::points_vs_cylinder_instances, &x, &y, &z, 1, unit.p1, unit.dir, unit.rdv,
                                   1.0f, 0.0f, 1.0f));
  EXPECT_TRUE(vrell::pointcloud_vs_cylinder(cloud, unit));
}

}  // namespace
