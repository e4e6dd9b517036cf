// Capsules and segments against boxes, segments against capsules: the configurations that
// decide each step (closed form, slab rejects, face, edge and corner parameters, parallel
// directions, degenerate lengths, NaN). Random pairs against f64 geometry are in
// pairs_crosscheck.py.
#include <gtest/gtest.h>

#include <cmath>

#include "cuboid/capsule_vs_cuboid.h"
#include "segment/pair_tests.h"
#include "shapes/derive.h"
#include "vrell_test_util.h"

namespace {

using namespace vrell;
using vrell_test::inf;
using vrell_test::nan;

const Vec3f kWorld[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

Cuboid box_of(Vec3f center, Vec3f h, const Vec3f (&axes)[3] = kWorld) {
  Cuboid b{center, {axes[0], axes[1], axes[2]}, h, false};
  b.axis_aligned = derive_axis_aligned(b.axes);
  return b;
}

Capsule capsule_of(Vec3f p1, Vec3f p2, float r) { return derive_capsule_fields<CapsuleKind>(p1, p2, r); }

Vec3f scale3(Vec3f v, float s) { return {v.x * s, v.y * s, v.z * s}; }

// The world axes turned by 30 degrees about z, and the same box with axis_aligned clear.
const float c30 = 0.8660254f, s30 = 0.5f;
const Vec3f kTurned[3] = {{c30, s30, 0}, {-s30, c30, 0}, {0, 0, 1}};

// The point with coordinates (x, y, z) along the turned axes.
Vec3f turned(float x, float y, float z) {
  return add(add(scale(kTurned[0], x), scale(kTurned[1], y)), scale(kTurned[2], z));
}

struct CapsuleBoxCase {
  const char* what;
  Capsule capsule;
  Cuboid box;
  bool touches;
};

TEST(CapsuleVsCuboid, DecidingConfigurations) {
  const Cuboid unit = box_of({0, 0, 0}, {1, 1, 1});
  Cuboid unit_unflagged = unit;
  unit_unflagged.axis_aligned = false;
  const Cuboid half = box_of({0.9f, 0, 1.7f}, {0.5f, 0.5f, 0.5f});
  const float d = 0.1f;  // the diagonal capsule's offset from the edge x = y = 1
  const CapsuleBoxCase cases[] = {
      // Upright capsules against axis-aligned boxes.
      {"upright, above and beside the top face", capsule_of({1.2f, 0, 1.6f}, {1.2f, 0, 3}, 0.3f), unit, false},
      {"upright, corner region within r", capsule_of({1.5f, 0, 1.2f}, {1.5f, 0, 3}, 0.6f), unit, true},
      {"upright, centred box within r of the end", capsule_of({0, 0, 0}, {0, 0, 1}, 0.5f), half, true},
      {"upright, the same box 0.2 higher", capsule_of({0, 0, 0}, {0, 0, 1}, 0.5f), box_of({0.9f, 0, 1.9f}, {0.5f, 0.5f, 0.5f}), false},
      {"upright, end exactly r above the top", capsule_of({0, 0, 1.5f}, {0, 0, 3}, 0.5f), unit, true},
      {"upright, end a hair more than r above", capsule_of({0, 0, 1.5f}, {0, 0, 3}, 0.4999f), unit, false},
      {"upright, axis below the box, pointing down", capsule_of({0, 0, -1.25f}, {0, 0, -3}, 0.25f), unit, true},
      // The same data through the box's axes (flag clear, axes the world axes).
      {"through the axes, end exactly r above", capsule_of({0, 0, 1.5f}, {0, 0, 3}, 0.5f), unit_unflagged, true},
      {"through the axes, a hair more", capsule_of({0, 0, 1.5f}, {0, 0, 3}, 0.4999f), unit_unflagged, false},
      // Tilted capsules: slab crossings, parallel faces, edges and corners.
      {"parallel to a face at distance exactly r", capsule_of({-0.5f, 1.5f, 0.3f}, {0.5f, 1.5f, 0.3f}, 0.5f), unit, true},
      {"parallel to a face, a hair farther", capsule_of({-0.5f, 1.5f, 0.3f}, {0.5f, 1.5f, 0.3f}, 0.4999f), unit, false},
      {"diagonal past an edge, within r of it", capsule_of({1 + d + 3, 1 + d - 3, 0}, {1 + d - 3, 1 + d + 3, 0}, 1.5f * d), unit, true},
      {"diagonal past an edge, beyond r of it", capsule_of({1 + d + 3, 1 + d - 3, 0}, {1 + d - 3, 1 + d + 3, 0}, 1.3f * d), unit, false},
      {"diagonal past a corner, within r", capsule_of({3.1f, 1.1f, -0.9f}, {-0.9f, 1.1f, 3.1f}, 0.2f), unit, true},
      {"diagonal past a corner, beyond r", capsule_of({3.1f, 1.1f, -0.9f}, {-0.9f, 1.1f, 3.1f}, 0.05f), unit, false},
      {"through the box", capsule_of({-3, 0.2f, -3}, {3, -0.1f, 3}, 0.0f), unit, true},
      {"widened slab ends exactly on a face", capsule_of({1.25f, -3, 0}, {1.25f, 3, 0.5f}, 0.25f), unit, true},
      // Beside a face of the turned box (0.4 and 0.6 off it along a0), where the world box would
      // give the opposite answers.
      {"turned box, 0.4 off a face", capsule_of(turned(1.4f, 1, 0), turned(3.4f, 1, 0), 0.5f), box_of({0, 0, 0}, {1, 1, 1}, kTurned), true},
      {"turned box, 0.6 off a face", capsule_of(turned(1.6f, 1, 0), turned(3.6f, 1, 0), 0.5f), box_of({0, 0, 0}, {1, 1, 1}, kTurned), false},
      // Degenerate axes are sphere tests at p1 on both paths.
      {"zero length, within r of a face", capsule_of({1.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 0.5f}, 0.5f), unit, true},
      {"zero length, beyond r", capsule_of({1.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 0.5f}, 0.49f), unit, false},
      {"zero length, unflagged box", capsule_of({1.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 0.5f}, 0.5f), unit_unflagged, true},
      // NaN: a NaN radius never touches; a NaN coordinate counts as inside on its axis, and a
      // parameter it makes NaN puts a sample inside on every axis.
      {"NaN radius", capsule_of({0, 0, 0}, {0.5f, 0, 0}, nan), unit, false},
      {"NaN radius, upright", capsule_of({0, 0, 0}, {0, 0, 0.5f}, nan), unit, false},
      {"NaN p1.x, unflagged box", capsule_of({nan, 5, 0}, {1, 5, 0.5f}, 0.1f), unit_unflagged, true},
      {"NaN p1.x, aligned box", capsule_of({nan, 5, 0}, {1, 5, 0.5f}, 0.1f), unit, true},
  };
  for (const CapsuleBoxCase& c : cases) EXPECT_EQ(capsule_vs_cuboid(c.capsule, c.box), c.touches) << c.what;
}

// The diagonal capsule past an edge is found by an edge parameter only: with the corner and
// edge rows of the candidate list taken out, no other sample comes within r (checked by
// sampling the axis densely: its nearest point lies between the face crossings).
TEST(CapsuleVsCuboid, EdgeContactLiesBetweenFaceCrossings) {
  const Cuboid unit = box_of({0, 0, 0}, {1, 1, 1});
  const float d = 0.1f;
  const Capsule c = capsule_of({1 + d + 3, 1 + d - 3, 0}, {1 + d - 3, 1 + d + 3, 0}, 1.5f * d);
  // The ends and the face crossings at x = 1 and y = 1 are 2d from the box.
  for (float t : {0.0f, 1.0f, (3 + d) / 6, (3 - d) / 6}) {
    const Vec3f q{c.p1.x + c.dir.x * t, c.p1.y + c.dir.y * t, 0};
    const float ex = std::fmax(std::fabs(q.x) - 1, 0), ey = std::fmax(std::fabs(q.y) - 1, 0);
    EXPECT_GT(ex * ex + ey * ey, c.radius * c.radius) << t;
  }
  EXPECT_TRUE(capsule_vs_cuboid(c, unit));
}

// An axis tilted a little from the box's z axis, passing an edge along z: only the closest
// approach to that edge comes within r. At the scale 2.5e-4 the axis's squared part across the
// z edges is below 2^-23 while the axis itself is no point, and the closest approach still
// counts.
TEST(CapsuleVsCuboid, ShortTiltedAxisKeepsItsEdgeApproach) {
  const float d = 0.1f;
  for (float scale : {1.0f, 2.5e-4f, 1e3f}) {
    const Cuboid box = box_of({0, 0, 0}, {scale, scale, scale});
    const Vec3f p1 = scale3({1 + d + 0.3f, 1 + d - 0.3f, -3}, scale), p2 = scale3({1 + d - 0.3f, 1 + d + 0.3f, 3}, scale);
    EXPECT_TRUE(capsule_vs_cuboid(capsule_of(p1, p2, 0.15f * scale), box)) << scale;
    EXPECT_FALSE(capsule_vs_cuboid(capsule_of(p1, p2, 0.13f * scale), box)) << scale;
  }
}

struct SegmentBoxCase {
  const char* what;
  Vec3f start, end;
  bool touches;
};

TEST(SegmentVsCuboid, FacesEndsAndNaN) {
  const Cuboid unit = box_of({0, 0, 0}, {1, 1, 1});
  const float above = std::nextafter(1.0f, 2.0f);
  const SegmentBoxCase cases[] = {
      {"in the plane of a face, crossing it", {-3, 0.5f, 1}, {3, 0.5f, 1}, true},
      {"one ulp outside that plane", {-3, 0.5f, above}, {3, 0.5f, above}, false},
      {"end touching a face", {0, 0, 3}, {0, 0, 1}, true},
      {"stopping short of a face", {0, 0, 3}, {0, 0, above}, false},
      {"parallel to axis 2 through the box", {0.5f, -0.5f, -5}, {0.5f, -0.5f, 5}, true},
      {"parallel to axis 2 beside the box", {1.5f, -0.5f, -5}, {1.5f, -0.5f, 5}, false},
      {"wholly inside", {-0.5f, 0, 0}, {0.5f, 0.25f, 0}, true},
      {"a point inside", {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, true},
      {"a point outside", {1.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 0.5f}, false},
      // A NaN coordinate of the start makes every projection NaN: no slab rejects. A NaN end
      // makes every direction component NaN: each slab is a parallel test of the start.
      {"NaN start far away", {nan, 50, 0}, {0, 50, 0}, true},
      {"NaN end, start beyond a slab", {0, 5, 0}, {nan, 5, 0}, false},
      {"NaN end, start inside", {0, 0.5f, 0}, {nan, 5, 0}, true},
  };
  for (const SegmentBoxCase& c : cases) EXPECT_EQ(segment_vs_cuboid({c.start, c.end}, unit), c.touches) << c.what;
}

TEST(LineFromVsCuboid, RaysAndLines) {
  const Cuboid turned = box_of({1, 1, 0}, {1, 0.5f, 1}, kTurned);
  // From beyond the box, pointing away: the ray misses, the line meets it.
  const Vec3f origin{6, 6, 0}, away{1, 1, 0};
  EXPECT_FALSE(line_from_vs_cuboid(origin, away, turned, 0.0f));
  EXPECT_TRUE(line_from_vs_cuboid(origin, away, turned, -inf));
  EXPECT_TRUE(line_from_vs_cuboid(origin, {-1, -1, 0}, turned, 0.0f));
  // A zero direction is a point test on either range.
  EXPECT_TRUE(line_from_vs_cuboid({1, 1, 0.5f}, {0, 0, 0}, turned, -inf));
  EXPECT_FALSE(line_from_vs_cuboid({1, 1, 1.5f}, {0, 0, 0}, turned, 0.0f));
}

struct SegmentCapsuleCase {
  const char* what;
  LineSegment segment;
  Capsule capsule;
  bool touches;
};

TEST(SegmentVsCapsule, ParallelBeyondEndsAndDegenerate) {
  const Capsule axis_x = capsule_of({0, 0, 0}, {4, 0, 0}, 1.0f);
  const SegmentCapsuleCase cases[] = {
      {"parallel, overlapping, at distance exactly R", {{2, 1, 0}, {6, 1, 0}}, axis_x, true},
      {"parallel, overlapping, a hair farther", {{2, std::nextafter(1.0f, 2.0f), 0}, {6, std::nextafter(1.0f, 2.0f), 0}}, axis_x, false},
      {"parallel, beyond the axis end", {{5.5f, 0.5f, 0}, {9, 0.5f, 0}}, axis_x, false},
      {"closest point beyond the axis end, within R of it", {{4.6f, -2, 0.6f}, {4.6f, 2, 0.6f}}, axis_x, true},
      {"closest point beyond the axis end, beyond R", {{4.8f, -2, 0.8f}, {4.8f, 2, 0.8f}}, axis_x, false},
      {"crossing the axis", {{2, -3, -3}, {2, 3, 3}}, axis_x, true},
      {"zero length inside", {{1, 0.5f, 0}, {1, 0.5f, 0}}, axis_x, true},
      {"zero length, zero axis, at R", {{0, 3, 4}, {0, 3, 4}}, capsule_of({0, 0, 0}, {0, 0, 0}, 5.0f), true},
      {"zero length, zero axis, beyond R", {{0, 3, 4}, {0, 3, 4}}, capsule_of({0, 0, 0}, {0, 0, 0}, 4.99f), false},
      {"NaN radius", {{1, 0, 0}, {2, 0, 0}}, capsule_of({0, 0, 0}, {4, 0, 0}, nan), false},
      {"NaN segment", {{nan, 0, 0}, {2, 0, 0}}, axis_x, false},
  };
  for (const SegmentCapsuleCase& c : cases) EXPECT_EQ(segment_vs_capsule(c.segment, c.capsule), c.touches) << c.what;
}

// Short pieces crossing at an angle are not parallel, whatever their length: the same crossing
// at the scales 1e-3 and 1e3 touches at both.
TEST(SegmentVsCapsule, ShortCrossingPieces) {
  for (float scale : {1e-3f, 1.0f, 1e3f}) {
    const LineSegment s{{0.5f * scale, -0.5f * scale, 0.2f * scale}, {0.5f * scale, 0.5f * scale, 0.2f * scale}};
    EXPECT_TRUE(segment_vs_capsule(s, capsule_of({0, 0, 0}, {scale, 0, 0}, 0.21f * scale))) << scale;
    EXPECT_FALSE(segment_vs_capsule(s, capsule_of({0, 0, 0}, {scale, 0, 0}, 0.19f * scale))) << scale;
  }
}

}  // namespace
