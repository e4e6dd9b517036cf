// Flat-capped cylinders against lines, rays, segments, capsules, boxes, cylinders and polytopes:
// the configurations that decide each step (side, caps, rim, slabs, samples, corners, planes),
// degenerate axes, short pieces at small and large scales, NaN. The steps before GJK answer
// apart, touching or open. Random pairs against f64 geometry are in pairs_crosscheck.py.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cylinder/cylinder_vs_capsule.h"
#include "cylinder/cylinder_vs_cuboid.h"
#include "cylinder/cylinder_vs_cylinder.h"
#include "cylinder/cylinder_vs_polytope.h"
#include "cylinder/line_range_vs_cylinder.h"
#include "shapes/derive.h"
#include "varying/fault.h"
#include "vrell_test_util.h"

namespace {

using namespace vrell;
using vrell_test::inf;
using vrell_test::nan;

// Both shapes go through the same template from two end points and a radius, and only the kind
// argument differs. The degenerate-axis test fills the fields directly instead, because there the
// exact bits of dir matter.
Cylinder cylinder_of(Vec3f p1, Vec3f p2, float r) { return derive_capsule_fields<CylinderKind>(p1, p2, r); }
Capsule capsule_of(Vec3f p1, Vec3f p2, float r) { return derive_capsule_fields<CapsuleKind>(p1, p2, r); }

const Vec3f kWorld[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// h holds half extents, so (1, 1, 1) around the origin spans -1 to 1 on each axis. The last field
// marks the box as axis-aligned, which is true only because its axes are the world axes.
Cuboid box_of(Vec3f center, Vec3f h) { return {center, {kWorld[0], kWorld[1], kWorld[2]}, h, true}; }

// The cube [-1, 1]^3 as a polytope.
ConvexPolytope unit_cube() {
  // Planes, vertices and box are filled one by one and nothing here checks them against each
  // other, so a change to one must be carried to the other two.
  ConvexPolytope p;
  for (int k = 0; k < 3; ++k) {
    // Each world axis gets two planes, one facing each way, both at distance 1 from the origin.
    p.planes.push_back({kWorld[k], 1.0f});
    p.planes.push_back({neg(kWorld[k]), 1.0f});
  }
  // The three bits of i choose the signs of x, y and z, so every corner appears once: i = 5 has
  // bits 4 and 1 set and gives (1, -1, 1).
  for (int i = 0; i < 8; ++i) p.vertices.push_back({i & 4 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 1 ? 1.0f : -1.0f});
  p.obb = box_of({0, 0, 0}, {1, 1, 1});
  return p;
}

// The kind of path decides only which parameters t of p + t d are allowed; run() turns it into the
// two bounds.
enum Range { line, ray, segment };

struct LineCase {
  const char* what;
  Range range;
  Vec3f p, d;  // a segment: start and end - start
  bool touches;
};

// All three kinds use the same p and d and the same function. A line has t unbounded both ways, a
// ray starts at t = 0, and a segment stops at t = 1, which is why its d must be end minus start
// and not a unit vector.
bool run(const LineCase& c, const Cylinder& cylinder) {
  switch (c.range) {
    case line: return line_range_vs_cylinder(c.p, c.d, cylinder, -inf, inf);
    case ray: return line_range_vs_cylinder(c.p, c.d, cylinder, 0.0f, inf);
    default: return line_range_vs_cylinder(c.p, c.d, cylinder, 0.0f, 1.0f);
  }
}

TEST(LineRangeVsCylinder, SideCapsAndRanges) {
  // Radius 1 around the z axis, with caps at z = 0 and z = 2; the expected answers in the table
  // follow from these numbers.
  const Cylinder upright = cylinder_of({0, 0, 0}, {0, 0, 2}, 1.0f);
  // The segment near the rim ends at (0.9, 0, 2), on the cap, so it touches; with d.z = -0.9999 it
  // ends at z = 2.0001 and misses. The oblique line reaches x = 1 at t = -0.2, where z is 2.4, and
  // z = 2 at t = 0.2, where x is 1.4, so it passes outside the rim. With NaN in d the answer rests
  // on p alone: (0.5, 0, 1) is inside and touches, (1.5, 0, 1) does not.
  const LineCase cases[] = {
      {"line along the axis", line, {0, 0, -5}, {0, 0, 1}, true},
      {"line parallel to the axis at exactly R", line, {1, 0, -5}, {0, 0, 1}, true},
      {"line parallel to the axis just outside", line, {1.0001f, 0, -5}, {0, 0, 1}, false},
      {"segment ending on the cap disc near the rim", segment, {0.5f, 0, 3}, {0.4f, 0, -1}, true},
      {"segment ending just above the cap", segment, {0.5f, 0, 3}, {0.4f, 0, -0.9999f}, false},
      {"segment entering through the cap disc", segment, {0.6f, 0, 2.5f}, {0.3f, 0, -0.6f}, true},
      {"ray from inside, pointing away", ray, {0, 0, 1}, {1, 0, 0}, true},
      {"ray pointing away from the cylinder behind it", ray, {5, 0, 1}, {1, 0, 0}, false},
      {"the same as a line", line, {5, 0, 1}, {1, 0, 0}, true},
      {"segment ending inside", segment, {5, 0, 1}, {-4.5f, 0, 0}, true},
      {"segment wholly inside", segment, {0.1f, 0, 0.5f}, {-0.2f, 0.2f, 1}, true},
      {"segment stopping short of the side", segment, {5, 0, 1}, {-3.9f, 0, 0}, false},
      {"perpendicular line above the cap plane", line, {5, 0, 3}, {-1, 0, 0}, false},
      {"perpendicular line in the cap plane", line, {5, 0, 2}, {-1, 0, 0}, true},
      {"oblique line past the rim", line, {1.2f, 0, 2.2f}, {1, 0, -1}, false},
      {"zero direction inside", segment, {0.5f, 0.5f, 1}, {0, 0, 0}, true},
      {"zero direction outside", segment, {0.5f, 0.5f, 2.5f}, {0, 0, 0}, false},
      {"NaN in p", line, {nan, 0, 1}, {1, 0, 0}, false},
      {"NaN in d, p inside", line, {0.5f, 0, 1}, {nan, 0, 1}, true},
      {"NaN in d, p outside", line, {1.5f, 0, 1}, {nan, 0, 1}, false},
  };
  for (const LineCase& c : cases) EXPECT_EQ(run(c, upright), c.touches) << c.what;
  // This line crosses a finite cylinder, so the two misses below come from the NaN radius and the
  // NaN end point alone. Its touches field is not read.
  const LineCase through{"through the middle", line, {-5, 0, 1}, {1, 0, 0}, true};
  EXPECT_FALSE(run(through, cylinder_of({0, 0, 0}, {0, 0, 2}, nan)));
  EXPECT_FALSE(run(through, cylinder_of({nan, 0, 0}, {0, 0, 2}, 1.0f)));
}

// An axis with |dir|^2 below 2^-23 is the ball of the radius around p1; at 2^-23 exactly the
// flat cylinder is tested. The point (0.3, 0.3, 0) lies in the ball but beyond the thin disc.
TEST(LineRangeVsCylinder, DegenerateAxisIsABall) {
  // Each component squares to 2^-24, and the two add up to 2^-23 without rounding.
  const float e = 0x1p-12f;  // (e, e, 0) has |dir|^2 = 2^-23 exactly
  const Cylinder at_threshold{{0, 0, 0}, {e, e, 0}, 1.0f, rdv_of({e, e, 0}), false};
  // Lowering y by one float step puts the squared length just under 2^-23, so the two cylinders
  // differ by the smallest step that changes the branch.
  const Vec3f below_dir{e, std::nextafter(e, 0.0f), 0};
  const Cylinder below{{0, 0, 0}, below_dir, 1.0f, rdv_of(below_dir), false};
  // A zero direction reduces the path to one point. It is about 0.42 from p1, within the radius of
  // 1, but its projection on the axis is also about 0.42, while the axis is only about 0.00035
  // long.
  EXPECT_TRUE(line_range_vs_cylinder({0.3f, 0.3f, 0}, {0, 0, 0}, below, 0.0f, 1.0f));
  EXPECT_FALSE(line_range_vs_cylinder({0.3f, 0.3f, 0}, {0, 0, 0}, at_threshold, 0.0f, 1.0f));
  // The ball: the nearest point of the path to p1, clamped to the range.
  EXPECT_TRUE(line_range_vs_cylinder({-5, 0.9f, 0}, {1, 0, 0}, below, 0.0f, inf));
  EXPECT_FALSE(line_range_vs_cylinder({-5, 1.1f, 0}, {1, 0, 0}, below, -inf, inf));
  // The nearest point of the whole line is at t = -5, only 0.5 from p1. The ray may not go below t
  // = 0, where the distance is about 5, so this misses only if t is clamped.
  EXPECT_FALSE(line_range_vs_cylinder({5, 0.5f, 0}, {1, 0, 0}, below, 0.0f, inf));
  // A reversed range or a NaN bound is a caller's error and throws, even though the path starts at
  // the centre of the ball and would otherwise hit.
  EXPECT_THROW(line_range_vs_cylinder({0, 0, 0}, {1, 0, 0}, below, 1.0f, 0.0f), lanewright::InternalFault);
  EXPECT_THROW(line_range_vs_cylinder({0, 0, 0}, {1, 0, 0}, below, nan, 1.0f), lanewright::InternalFault);
}

// A short segment at 17 degrees to the axis, entering the side: its perpendicular part has a
// squared length below 2^-23 at the scale 1e-3, so only a test relative to its length sees that
// it is not parallel. The same crossing touches at every scale; moved out by 0.3 radii it
// misses at every scale.
TEST(LineRangeVsCylinder, ShortCrossingSegmentsAtEveryScale) {
  // Cylinder, start and direction all grow with scale, so the geometry is the same each time and
  // only the magnitudes seen by the parallel test change. At 1e-3 the squared perpendicular part
  // is 9e-8, below 2^-23, which is about 1.19e-7.
  for (float scale : {1e-3f, 1.0f, 1e3f}) {
    const Cylinder c = cylinder_of({0, 0, 0}, {0, 0, 10 * scale}, scale);
    const Vec3f d{-0.3f * scale, 0, 0.95f * scale};
    // In units of scale, x falls from 1.2 to 0.9 and reaches the side at t = 2/3, where z is about
    // 2.63, well between the caps at 0 and 10.
    EXPECT_TRUE(line_range_vs_cylinder({1.2f * scale, 0, 2 * scale}, d, c, 0.0f, 1.0f)) << scale;
    // Here x ends at 1.2, still 0.2 radii outside the side.
    EXPECT_FALSE(line_range_vs_cylinder({1.5f * scale, 0, 2 * scale}, d, c, 0.0f, 1.0f)) << scale;
  }
}

// test is a plain function pointer, so only lambdas without captures convert to it; shapes shared
// between rows must therefore have static storage.
struct VerdictCase {
  const char* what;
  Verdict (*test)();
  Verdict want;
};

// Turns a verdict into a word, so that a failed comparison prints the answer by name.
const char* name(Verdict v) { return v == Verdict::apart ? "apart" : (v == Verdict::touching ? "touching" : "open"); }

TEST(CylinderPairsBeforeGjk, DecidingConfigurations) {
  // On its axis, a capsule starting at z = 2.3 is 0.3 above the cap, within its radius of 0.5, and
  // touches. One starting at 2.7 is beyond 0.5 but within the radius sum of 1.5, so the early
  // steps leave it open.
  static const Cylinder upright = cylinder_of({0, 0, 0}, {0, 0, 2}, 1.0f);
  // The box corner edge at x = y = 1 is about 0.71 from an axis at x = y = 1.5, inside radius 1.
  // From the point (1.5, 1.5, 1.5) the nearest corner is about 0.87 away, so radius 0.9 touches
  // and 0.8 is apart.
  static const Cuboid unit = box_of({0, 0, 0}, {1, 1, 1});
  // A side of radius 0.25 around z = 1.25 reaches down to exactly 1, the top face, and is not
  // rejected; around 1.26 it stops at 1.01 and is apart.
  static const ConvexPolytope cube = unit_cube();
  // Open means undecided, not touching: the degenerate cylinder at z = 5 is clearly clear of the
  // cube and still expects open. Contact at exact equality, such as stacked caps or a side on a
  // face, is left open too, while parallel capsules at the exact radius sum already count as
  // touching.
  const VerdictCase cases[] = {
      // Capsules against the upright cylinder.
      {"capsule on the axis beyond the cap, within rc", [] { return cylinder_vs_capsule_before_gjk(upright, capsule_of({0, 0, 2.3f}, {0, 0, 4}, 0.5f)); }, Verdict::touching},
      {"capsule on the axis, gap between rc and Rc + rc", [] { return cylinder_vs_capsule_before_gjk(upright, capsule_of({0, 0, 2.7f}, {0, 0, 4}, 0.5f)); }, Verdict::open},
      {"parallel capsule at exactly Rc + rc", [] { return cylinder_vs_capsule_before_gjk(upright, capsule_of({1.5f, 0, 0.5f}, {1.5f, 0, 1.5f}, 0.5f)); }, Verdict::touching},
      {"parallel capsule a hair farther", [] { return cylinder_vs_capsule_before_gjk(upright, capsule_of({1.5001f, 0, 0.5f}, {1.5001f, 0, 1.5f}, 0.5f)); }, Verdict::apart},
      {"capsule through the cap disc", [] { return cylinder_vs_capsule_before_gjk(upright, capsule_of({-3, 0, 5}, {3, 0, -1}, 0.01f)); }, Verdict::touching},
      {"NaN capsule radius", [] { return cylinder_vs_capsule_before_gjk(upright, capsule_of({0, 0, 1}, {1, 0, 1}, nan)); }, Verdict::apart},
      // Boxes against cylinders.
      {"cap centre inside the box", [] { return cylinder_vs_cuboid_before_gjk(cylinder_of({0.5f, 0, 0}, {3, 0, 0}, 0.1f), unit); }, Verdict::touching},
      {"box corner inside a thick cylinder beside it", [] { return cylinder_vs_cuboid_before_gjk(cylinder_of({1.5f, 1.5f, -3}, {1.5f, 1.5f, 3}, 1.0f), unit); }, Verdict::touching},
      {"side exactly on a face: not rejected", [] { return cylinder_vs_cuboid_before_gjk(cylinder_of({2, -0.5f, 0}, {2, 0.5f, 0}, 1.0f), unit); }, Verdict::open},
      {"side a hair off a face", [] { return cylinder_vs_cuboid_before_gjk(cylinder_of({2.0001f, -0.5f, 0}, {2.0001f, 0.5f, 0}, 1.0f), unit); }, Verdict::apart},
      {"tilted cylinder beyond a slab", [] { return cylinder_vs_cuboid_before_gjk(cylinder_of({3, 3, 0}, {4, 2, 1}, 0.5f), unit); }, Verdict::apart},
      {"degenerate axis, a corner within R", [] { return cylinder_vs_cuboid_before_gjk(cylinder_of({1.5f, 1.5f, 1.5f}, {1.5f, 1.5f, 1.5f}, 0.9f), unit); }, Verdict::touching},
      {"degenerate axis, the ball of R misses the box", [] { return cylinder_vs_cuboid_before_gjk(cylinder_of({1.5f, 1.5f, 1.5f}, {1.5f, 1.5f, 1.5f}, 0.8f), unit); }, Verdict::apart},
      {"NaN radius, axis through the box", [] { return cylinder_vs_cuboid_before_gjk(cylinder_of({-3, 0, 0}, {3, 0, 0}, nan), unit); }, Verdict::apart},
      {"NaN radius, axis outside", [] { return cylinder_vs_cuboid_before_gjk(cylinder_of({-3, 5, 0}, {3, 5, 0}, nan), unit); }, Verdict::apart},
      {"bounded: spheres apart", [] { return cylinder_vs_cuboid_bounded_before_gjk(cylinder_of({9, 9, 9}, {9, 9, 10}, 1.0f), unit); }, Verdict::apart},
      {"bounded: spheres overlap", [] { return cylinder_vs_cuboid_bounded_before_gjk(cylinder_of({0.5f, 0, 0}, {3, 0, 0}, 0.1f), unit); }, Verdict::touching},
      // Cylinders against cylinders.
      {"stacked coaxial cylinders", [] { return cylinder_vs_cylinder_before_gjk(cylinder_of({0, 0, 0}, {0, 0, 1}, 1.0f), cylinder_of({0, 0, 1}, {0, 0, 2}, 1.0f)); }, Verdict::open},
      {"parallel, axes 2.5 apart", [] { return cylinder_vs_cylinder_before_gjk(upright, cylinder_of({2.5f, 0, 0}, {2.5f, 0, 2}, 1.0f)); }, Verdict::apart},
      {"bounded, far", [] { return cylinder_vs_cylinder_bounded_before_gjk(upright, cylinder_of({20, 0, 0}, {20, 0, 2}, 1.0f)); }, Verdict::apart},
      {"bounded, axes at the sum", [] { return cylinder_vs_cylinder_bounded_before_gjk(upright, cylinder_of({2, 0, 0}, {2, 0, 2}, 1.0f)); }, Verdict::open},
      // The cube polytope.
      {"axis through the cube", [] { return cylinder_vs_polytope_before_gjk(cylinder_of({-3, 0.2f, 0.1f}, {3, 0.1f, 0.2f}, 0.1f), cube); }, Verdict::touching},
      {"side resting on the top face", [] { return cylinder_vs_polytope_before_gjk(cylinder_of({-0.5f, 0, 1.25f}, {0.5f, 0, 1.25f}, 0.25f), cube); }, Verdict::open},
      {"raised 0.01 above the top face", [] { return cylinder_vs_polytope_before_gjk(cylinder_of({-0.5f, 0, 1.26f}, {0.5f, 0, 1.26f}, 0.25f), cube); }, Verdict::apart},
      {"a vertex inside, the axis beside the box", [] { return cylinder_vs_polytope_before_gjk(cylinder_of({1.5f, 1.5f, -3}, {1.5f, 1.5f, 3}, 1.0f), cube); }, Verdict::touching},
      {"degenerate axis far above: no plane reject", [] { return cylinder_vs_polytope_before_gjk(cylinder_of({0, 0, 5}, {0, 0, 5}, 1.0f), cube); }, Verdict::open},
      {"no planes, axis meets the box", [] {
         // Works on its own copy, since the shared cube must keep its planes for the other rows.
         // The axis starts at (0, 0, 0.5), inside the box, so contact has to be found without any
         // plane.
         ConvexPolytope box_only = unit_cube();
         box_only.planes.clear();
         return cylinder_vs_polytope_before_gjk(cylinder_of({0, 0, 0.5f}, {0, 0, 3}, 0.1f), box_only);
       }, Verdict::touching},
  };
  // The verdicts are compared as text by content, not by pointer, and the row's description
  // identifies the failing configuration.
  for (const VerdictCase& c : cases) EXPECT_STREQ(name(c.test()), name(c.want)) << c.what;
}

}  // namespace
