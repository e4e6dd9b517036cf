// The sweeps of the primitive shapes: every point the shape touches on its way lies in the
// result (checked in f64 with a small slack), the hulls' planes touch their vertices, the boxes
// hold the vertices, and the parallel, zero and NaN translations take their stated branches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <variant>
#include <vector>

#include "shapes/derive.h"
#include "stretch/primitive.h"
#include "vrell_test_util.h"

namespace {

using namespace vrell;
using vrell_test::inf;
using vrell_test::nan;
using vrell_test::random_point;

// Points and vectors in f64 for the checks, so that their own rounding stays far below the slacks,
// which are sized for the f32 results under test.
struct D3 {
  double x, y, z;
};
// Widening f32 to f64 is exact, so the checks see the very values the shape holds.
D3 wide(Vec3f v) { return {v.x, v.y, v.z}; }
D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator*(double s, D3 a) { return {s * a.x, s * a.y, s * a.z}; }
double dot3(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Intersection of the half-spaces normal . x <= d. The slack is compared with the raw dot product,
// so it is a distance only for unit normals. A NaN plane rejects nothing, because its comparison
// is false.
bool in_polytope(const ConvexPolytope& p, D3 x, double slack) {
  for (const Plane& pl : p.planes)
    if (dot3(wide(pl.normal), x) > pl.d + slack) return false;
  return true;
}

// Projects the offset from the centre on each axis. A zero-length axis projects to 0 and so
// rejects no point, whatever its half extent; the flat box below has to be checked against its
// vertices for that reason.
bool in_box(const Cuboid& b, D3 x, double slack) {
  const D3 w = x - wide(b.center);
  const double h[3] = {b.half_extents.x, b.half_extents.y, b.half_extents.z};
  for (int k = 0; k < 3; ++k)
    if (std::fabs(dot3(wide(b.axes[k]), w)) > h[k] + slack) return false;
  return true;
}

bool in_capsule(const Capsule& c, D3 x, double slack) {
  const D3 d = wide(c.dir), w = x - wide(c.p1);
  const double dd = dot3(d, d);
  // Clamping to [0, 1] turns the distance to the axis line into the distance to the segment, which
  // gives the round ends. A zero dir would divide 0 by 0, so it takes s = 0 and the capsule
  // becomes a ball around p1.
  const double s = dd > 0 ? std::clamp(dot3(w, d) / dd, 0.0, 1.0) : 0.0;
  const D3 r = w - s * d;
  return std::sqrt(dot3(r, r)) <= c.radius + slack;
}

// In the filled polygon: near its plane and inside every edge of its 2-D frame.
bool in_polygon(const ConvexPolygon& p, D3 x, double slack) {
  const D3 r = x - wide(p.center);
  const D3 n = wide(p.normal);
  // The normal may have any nonzero length, so the plane distance is divided by it. The two frame
  // axes get no such division and have to be unit vectors.
  if (std::fabs(dot3(r, n)) / std::sqrt(dot3(n, n)) > slack) return false;
  const double u = dot3(r, wide(p.u_axis)), v = dot3(r, wide(p.v_axis));
  for (std::size_t i = 0; i < p.edge_normals_2d.size(); ++i)
    if (p.edge_normals_2d[i].x * u + p.edge_normals_2d[i].y * v > p.edge_offsets_2d[i] + slack) return false;
  return true;
}

// Every plane of the hull passes through one of its vertices (its offset is an extreme).
void expect_tight(const ConvexPolytope& p) {
  for (const Plane& pl : p.planes) {
    // The largest normal . v over the vertices must equal d: a smaller one means the plane stands
    // off the hull, a larger one that it cuts a vertex away. Starting at -1e300 makes a hull
    // without vertices fail.
    double best = -1e300;
    for (const Vec3f& v : p.vertices) best = std::max(best, dot3(wide(pl.normal), wide(v)));
    EXPECT_NEAR(best, pl.d, 1e-4 * (1 + std::fabs(pl.d)));
  }
  for (const Vec3f& v : p.vertices) EXPECT_TRUE(in_box(p.obb, wide(v), 1e-3));
}

Cuboid random_box(std::mt19937& rng) {
  const float a = std::uniform_real_distribution<float>(-3, 3)(rng);
  // One angle gives all three axes: a turn in the xy plane, then a tilt by the same angle. They
  // are orthonormal for any a; the first two, for example, have the dot product -s*c*c + s*c*c =
  // 0.
  const float c = std::cos(a), s = std::sin(a);
  Cuboid b{random_point(rng, 4), {{c, s, 0}, {-s * c, c * c, s}, {s * s, -c * s, c}}, {0.5f, 1, 1.5f}, false};
  // Derived after the axes are in place, so the flag agrees with them.
  b.axis_aligned = derive_axis_aligned(b.axes);
  return b;
}

TEST(Stretch, SweptBoxesHoldEveryPosition) {
  std::mt19937 rng(21);
  for (int n = 0; n < 100; ++n) {
    const Cuboid b = random_box(rng);
    const Vec3f t = random_point(rng, 5);
    const auto r = cuboid_stretch(b, t);
    ASSERT_TRUE(std::holds_alternative<ConvexPolytope>(r));
    const ConvexPolytope& hull = std::get<ConvexPolytope>(r);
    // Eight corners at the start and eight at the end. In a general direction two of the sixteen
    // lie inside the hull and are still kept, so a vertex need not be an extreme point.
    EXPECT_EQ(hull.vertices.size(), 16u);
    // Six planes from the box's faces and six from the cross products of t with the three axes,
    // each in both signs.
    EXPECT_EQ(hull.planes.size(), 12u);
    expect_tight(hull);
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j <= 10; ++j) {
        D3 q = wide(b.center);
        const double h[3] = {b.half_extents.x, b.half_extents.y, b.half_extents.z};
        // Bit k of i picks the sign along axis k: i = 5 is binary 101 and gives +h[0], -h[1],
        // +h[2]. Corners are enough, since a convex hull that holds them holds the whole box.
        for (int k = 0; k < 3; ++k) q = q + ((i >> k) & 1 ? h[k] : -h[k]) * wide(b.axes[k]);
        const D3 x = q + (j / 10.0) * wide(t);
        EXPECT_TRUE(in_polytope(hull, x, 1e-4)) << n;
        EXPECT_TRUE(in_box(hull.obb, x, 1e-4)) << n;
      }
  }
}

TEST(Stretch, SweptCapsulesHoldEveryPosition) {
  std::mt19937 rng(22);
  for (int n = 0; n < 100; ++n) {
    const Vec3f p1 = random_point(rng, 4);
    // The radius runs through 0.3, 1.3, 2.3 and 3.3, so both thin and fat capsules are swept.
    const Capsule c = derive_capsule_fields<CapsuleKind>(p1, add(p1, random_point(rng, 3)), 0.3f + n % 4);
    const Vec3f t = random_point(rng, 5);
    const auto r = capsule_cylinder_stretch(c, t);
    ASSERT_TRUE(std::holds_alternative<SweptCapsule>(r));
    const SweptCapsule& s = std::get<SweptCapsule>(r);
    // A slab over the parallelogram of dir and t, with four vertices on either side. It leaves out
    // the rounded rim, which the edge capsules add.
    EXPECT_EQ(s.polytope.vertices.size(), 8u);
    EXPECT_EQ(s.polytope.planes.size(), 6u);
    expect_tight(s.polytope);
    // Points of the capsule's surface at every position along t.
    std::mt19937 pick(n);
    // The sample points come from a generator of their own, so changing their number leaves the
    // capsules and translations of later rounds as they are.
    for (int k = 0; k < 300; ++k) {
      const double along = std::uniform_real_distribution<double>(0, 1)(pick);
      const double when = std::uniform_real_distribution<double>(0, 1)(pick);
      const Vec3f dir = random_point(pick, 1);
      const D3 u = wide(dir);
      // A point of the axis, moved by exactly one radius in a random direction and then by a part
      // of t.
      const D3 x = wide(c.p1) + along * wide(c.dir) + (c.radius / std::sqrt(dot3(u, u))) * u + when * wide(t);
      bool covered = in_polytope(s.polytope, x, 1e-4);
      // The swept shape is a union, so one part that holds the point is enough.
      for (const Capsule& e : s.edges) covered = covered || in_capsule(e, x, 1e-4);
      EXPECT_TRUE(covered) << n << " " << k;
    }
    // The edges in their order, the first being the input's own axis.
    EXPECT_EQ(s.edges[0].dir, c.dir);
    EXPECT_EQ(s.edges[2].p1, c.p1);
    // Not compared with t itself, because f32 rounding can make (p1 + t) - p1 differ from it: with
    // p1.x = 3 and t.x = 1e-8 the sum rounds to 3 and the difference is 0.
    EXPECT_EQ(s.edges[2].dir, sub(add(c.p1, t), c.p1));
    for (const Capsule& e : s.edges) EXPECT_EQ(e.radius, c.radius);
  }
}

TEST(Stretch, SweptPathsHoldTheirPath) {
  std::mt19937 rng(23);
  for (int n = 0; n < 100; ++n) {
    const Vec3f a = random_point(rng, 4), d = random_point(rng, 3), t = random_point(rng, 5);
    const auto seg = line_segment_stretch(LineSegment{a, add(a, d)}, t);
    ASSERT_TRUE(std::holds_alternative<ConvexPolygon>(seg));
    const ConvexPolygon& poly = std::get<ConvexPolygon>(seg);
    ASSERT_EQ(poly.vertices_2d.size(), 4u);
    for (int i = 0; i <= 10; ++i)
      for (int j = 0; j <= 10; ++j)
        EXPECT_TRUE(in_polygon(poly, wide(a) + (i / 10.0) * wide(d) + (j / 10.0) * wide(t), 1e-4)) << n;
    // Half a length past the segment's end must be outside, or a polygon that is too large would
    // pass the grid above.
    EXPECT_FALSE(in_polygon(poly, wide(a) + 1.5 * wide(d), 1e-4));
    // The ray's and the line's bands hold the origin, origin + t and the middle of the path, and
    // reach 1e12 along the unit direction (both ways for the line).
    const auto ray = std::get<ConvexPolygon>(ray_stretch(Ray{a, d}, t));
    const auto line = std::get<ConvexPolygon>(line_stretch(Line{a, d}, t));
    // d has a random length, so it is normalised here to measure the reach as a distance.
    const D3 unit_d = (1 / std::sqrt(dot3(wide(d), wide(d)))) * wide(d);
    // Rounding errors grow with the coordinates, so the slack does too: |a| = |t| = 5 gives
    // 1.1e-4.
    const double slack = 1e-5 * (1 + std::sqrt(dot3(wide(a), wide(a))) + std::sqrt(dot3(wide(t), wide(t))));
    for (const ConvexPolygon* band : {&ray, &line}) {
      for (double when : {0.0, 0.5, 1.0}) EXPECT_TRUE(in_polygon(*band, wide(a) + when * wide(t), slack)) << n;
      double reach = -1e300, back = 1e300;
      for (const Vec3f& v : band->vertices_3d) {
        reach = std::max(reach, dot3(wide(v) - wide(a), unit_d));
        back = std::min(back, dot3(wide(v) - wide(a), unit_d));
      }
      // Neighbouring f32 values near 1e12 are 65536 apart, so 1e6 allows about fifteen such steps.
      EXPECT_NEAR(reach, 1e12, 1e6) << n;
      if (band == &line) EXPECT_NEAR(back, -1e12, 1e6) << n;
    }
    // Behind its origin the ray's band stops.
    EXPECT_FALSE(in_polygon(ray, wide(a) + 0.5 * wide(t) - 1.0 * unit_d, 1e-3)) << n;
  }
}

// A unit square whose values are all exact in f32, which allows equality and pins down the frame
// and the vertex order.
TEST(Stretch, StatedPolygon) {
  const auto r = line_segment_stretch(LineSegment{{0, 0, 0}, {1, 0, 0}}, {0, 1, 0});
  const ConvexPolygon& p = std::get<ConvexPolygon>(r);
  EXPECT_EQ(p.normal, (Vec3f{0, 0, 1}));
  EXPECT_EQ(p.u_axis, (Vec3f{-1, 0, 0}));
  EXPECT_EQ(p.v_axis, (Vec3f{0, 1, 0}));
  EXPECT_EQ(p.center, (Vec3f{0.5f, 0.5f, 0}));
  // With u pointing to -x these are (0, 1), (1, 1), (1, 0) and (0, 0) in the xy plane:
  // counter-clockwise in the (u, v) frame, but clockwise when seen from the tip of the normal.
  const std::vector<Vec2f> want{{0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
  EXPECT_EQ(p.vertices_2d, want);
}

TEST(Stretch, ParallelAndZeroTranslations) {
  const Cuboid b{{0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, true};
  // The box covers y from -1 to 1 and moves by 2, so the sweep covers -1 to 3: the centre shifts
  // by half of t and the half extent grows by half its length.
  const Cuboid along_y = std::get<Cuboid>(cuboid_stretch(b, {0, 2, 0}));
  EXPECT_EQ(along_y.center, (Vec3f{0, 1, 0}));
  EXPECT_EQ(along_y.half_extents, (Vec3f{1, 2, 1}));
  EXPECT_TRUE(along_y.axis_aligned);
  // A zero-length axis does not lengthen the box: the sweep is a hull holding both end boxes.
  const Cuboid flat{{0, 0, 0}, {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}, {1, 1, 1}, false};
  const Vec3f diagonal{1, 1, 1};
  const ConvexPolytope swept_flat = std::get<ConvexPolytope>(cuboid_stretch(flat, diagonal));
  for (double when : {0.0, 0.5, 1.0})
    for (double x : {-1.0, 1.0})
      for (double z : {-1.0, 1.0}) {
        // The y axis is zero, so the box is a flat square and its corners have y = 0 despite the
        // half extent of 1.
        const D3 corner = D3{x, 0, z} + when * wide(diagonal);
        EXPECT_TRUE(in_polytope(swept_flat, corner, 1e-5)) << when;
        EXPECT_TRUE(in_box(swept_flat.obb, corner, 1e-5)) << when;
      }
  // The sweep covers y from 0 to 1 only, so a hull that gave the zero axis its half extent would
  // wrongly hold this point.
  EXPECT_FALSE(in_polytope(swept_flat, D3{0, 1.5, 0}, 1e-5));
  // A zero axis after one along t: the earlier axis still lengthens the box.
  const Cuboid late{{0, 0, 0}, {{0, 0, 1}, {0, 0, 0}, {1, 0, 0}}, {1, 1, 1}, false};
  // The cross product of a zero axis with any t is zero as well, so it looks parallel too; it must
  // not take the lengthening from the first axis, whose half extent becomes 1 + 2/2 = 2.
  EXPECT_EQ(std::get<Cuboid>(cuboid_stretch(late, {0, 0, 2})).half_extents, (Vec3f{2, 1, 1}));
  // The test is absolute: |d x t|^2 = 1e-12 counts as parallel.
  const LineSegment tiny{{0, 0, 0}, {0.001f, 0, 0}};
  const LineSegment longer = std::get<LineSegment>(line_segment_stretch(tiny, {0, 0.001f, 0}));
  // Although d and t are at right angles here, the result stays one segment, from the start to the
  // moved end.
  EXPECT_EQ(longer.end, (Vec3f{0.001f, 0.001f, 0}));
  const LineSegment back = std::get<LineSegment>(line_segment_stretch(LineSegment{{0, 0, 0}, {1, 0, 0}}, {-3, 0, 0}));
  // A backward translation moves the start and keeps the end, so the segment still points the same
  // way.
  EXPECT_EQ(back.start, (Vec3f{-3, 0, 0}));
  EXPECT_EQ(back.end, (Vec3f{1, 0, 0}));
  const Ray ray{{0, 0, 0}, {1, 0, 0}};
  // Moving forward, a ray stays within itself and keeps its origin; moving backward, it has to
  // start at the moved origin. A line covers itself both ways.
  EXPECT_EQ(std::get<Ray>(ray_stretch(ray, {2, 0, 0})).origin, (Vec3f{0, 0, 0}));
  EXPECT_EQ(std::get<Ray>(ray_stretch(ray, {-2, 0, 0})).origin, (Vec3f{-2, 0, 0}));
  EXPECT_EQ(std::get<Line>(line_stretch(Line{{0, 0, 0}, {1, 0, 0}}, {-2, 0, 0})).origin, (Vec3f{0, 0, 0}));
  const Capsule c = derive_capsule_fields<CapsuleKind>({0, 0, 0}, {0, 0, 1}, 0.5f);
  const Capsule up = std::get<Capsule>(capsule_cylinder_stretch(c, {0, 0, 1}));
  EXPECT_EQ(add(up.p1, up.dir), (Vec3f{0, 0, 2}));
  const Capsule down = std::get<Capsule>(capsule_cylinder_stretch(c, {0, 0, -1}));
  EXPECT_EQ(down.p1, (Vec3f{0, 0, -1}));
  EXPECT_EQ(down.rdv, 0.25f);
  const Cylinder cyl = derive_capsule_fields<CylinderKind>({0, 0, 0}, {0, 0, 1}, 0.5f);
  // The sweep of a cylinder along its axis keeps flat ends, so the kind must follow the input and
  // not turn into a capsule.
  EXPECT_TRUE(std::holds_alternative<Cylinder>(capsule_cylinder_stretch(cyl, {0, 0, 3})));
  // t = 0 keeps every kind.
  EXPECT_TRUE(std::holds_alternative<Cuboid>(cuboid_stretch(b, {0, 0, 0})));
  EXPECT_TRUE(std::holds_alternative<LineSegment>(line_segment_stretch(tiny, {0, 0, 0})));
  EXPECT_TRUE(std::holds_alternative<Capsule>(capsule_cylinder_stretch(c, {0, 0, 0})));
}

TEST(Stretch, NanTranslationsAreNeverParallel) {
  const Cuboid b{{0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, true};
  const ConvexPolytope p = std::get<ConvexPolytope>(cuboid_stretch(b, {nan, 0, 0}));
  EXPECT_EQ(p.planes.size(), 6u);  // only the three axes are candidates
  // d x t is (0, NaN, NaN) here, and a NaN squared length fails any "at most" comparison with the
  // parallel threshold.
  EXPECT_TRUE(std::holds_alternative<ConvexPolygon>(line_stretch(Line{{0, 0, 0}, {1, 0, 0}}, {nan, 0, 0})));
  EXPECT_TRUE(std::holds_alternative<SweptCapsule>(
      capsule_cylinder_stretch(derive_capsule_fields<CapsuleKind>({0, 0, 0}, {0, 0, 1}, 1), {0, nan, 0})));
}

TEST(Stretch, SpheresAndPlanes) {
  const Sphere s{{1, 2, 3}, 0.5f};
  // None of these gives a usable axis: zero and NaN have no direction, infinity has no finite end,
  // and the square of 1e-30 underflows to 0 in f32.
  for (Vec3f t : {Vec3f{0, 0, 0}, Vec3f{nan, 0, 0}, Vec3f{inf, 0, 0}, Vec3f{1e-30f, 0, 0}})
    EXPECT_TRUE(std::holds_alternative<Sphere>(sphere_stretch(s, t))) << t.x;
  const Capsule c = std::get<Capsule>(sphere_stretch(s, {0, 0, 2}));
  EXPECT_EQ(c.p1, s.center);
  EXPECT_EQ(c.dir, (Vec3f{0, 0, 2}));
  EXPECT_EQ(c.radius, 0.5f);
  // A finite translation whose squared length overflows f32 still sweeps the sphere.
  for (Vec3f t : {Vec3f{1e20f, 0, 0}, Vec3f{3e38f, -3e38f, 1}}) {
    // The square of 1e20 is 1e40, above the f32 maximum of about 3.4e38, so an infinite squared
    // length alone must not count as an infinite translation.
    const auto r = sphere_stretch(s, t);
    ASSERT_TRUE(std::holds_alternative<Capsule>(r)) << t.x;
    EXPECT_EQ(std::get<Capsule>(r).dir.x, t.x);
  }
  const Plane p{{0, 0, 1}, 1};
  // The solid side is normal . x <= d, and the sweep is the union of its positions: moving outward
  // by 3 raises d from 1 to 4, while moving inward adds nothing and leaves 1.
  EXPECT_EQ(plane_stretch(p, {0, 0, 3}).d, 4.0f);
  EXPECT_EQ(plane_stretch(p, {0, 0, -3}).d, 1.0f);
  // A NaN offset counts as no outward motion, so the plane stays as it was.
  EXPECT_EQ(plane_stretch(p, {0, 0, nan}).d, 1.0f);
  EXPECT_EQ(plane_stretch(Plane{{0, 0, 2}, 1}, {0, 0, 3}).d, 7.0f);  // the normal is not normalised
}

}  // namespace
