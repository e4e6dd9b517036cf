// The primitive shapes' collides against convex polytopes and polygons: the step that decides
// each configuration (box, planes, centre or end inside, GJK), polytopes without planes or
// vertices, the polygon's plane and edges.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pairs/collides.h"
#include "convex_polytope/box_fit.h"
#include "plane/convex.h"
#include "shapes/derive.h"

namespace {

using namespace vrell;

// Checks whether a sphere, box, capsule, cylinder, plane, line, ray or segment touches a convex
// polytope or polygon. Small builders make the receivers, and each test sets them against fixed
// targets: a cube with one corner cut off, cubes that lack planes or vertices, and a flat square.
// The tables pair a receiver with its expected answer, and many neighbouring rows differ only
// slightly so that they fall on either side of contact. Every query goes through the local
// wrapper, which hands views of both shapes to the library.
const Vec3f kWorld[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const float kR2 = 0.70710678f;  // 1 / sqrt(2)

Sphere sphere(Vec3f c, float r) { return {c, r}; }
Capsule capsule(Vec3f a, Vec3f b, float r) { return derive_capsule_fields<CapsuleKind>(a, b, r); }
Cylinder cylinder(Vec3f a, Vec3f b, float r) { return derive_capsule_fields<CylinderKind>(a, b, r); }
Cuboid box(Vec3f c, Vec3f h, const Vec3f (&axes)[3] = kWorld) {
  Cuboid b{c, {axes[0], axes[1], axes[2]}, h, false};
  // The flag is worked out from the axes just stored, so a box on kDiagonal cannot carry a flag
  // that belongs to kWorld.
  b.axis_aligned = derive_axis_aligned(b.axes);
  return b;
}
// Axes turned by 45 degrees about z: axis 0 along (1, 1, 0).
const Vec3f kDiagonal[3] = {{kR2, kR2, 0}, {-kR2, kR2, 0}, {0, 0, 1}};

// Each plane is an outward unit normal n with an offset d and keeps the points where n . p <= d.
// The pair for x therefore reads x <= 1 and -x <= 1.
std::vector<Plane> cube_planes() {
  std::vector<Plane> planes;
  for (const Vec3f& a : kWorld) {
    planes.push_back({a, 1.0f});
    planes.push_back({neg(a), 1.0f});
  }
  return planes;
}

std::vector<Vec3f> cube_corners() {
  std::vector<Vec3f> corners;
  // Bits 4, 2 and 1 of i choose the signs of x, y and z, so i = 0 gives (-1, -1, -1) and i = 7
  // gives (1, 1, 1) last. cut_cube depends on that order.
  for (int i = 0; i < 8; ++i) corners.push_back({i & 4 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 1 ? 1.0f : -1.0f});
  return corners;
}

// The cube [-1, 1]^3 with the corner (1, 1, 1) cut off by x + y + z <= 2 (a unit normal: the
// plane tests take the normal as stored).
ConvexPolytope cut_cube() {
  std::vector<Plane> planes = cube_planes();
  const float k = 0.57735027f;
  // Scaling x + y + z <= 2 to a unit normal scales the offset as well: 2 * 0.577 is about 1.155,
  // the cut's distance from the origin.
  planes.push_back({{k, k, k}, 2 * k});
  std::vector<Vec3f> vertices = cube_corners();
  // Removes (1, 1, 1), the last corner pushed, whose sum 3 lies beyond the cut. Reordering
  // cube_corners would drop the wrong one.
  vertices.pop_back();
  // The cut crosses the three cube edges that met at the lost corner at these points, each with
  // coordinate sum 2. Vertices and planes must describe the same solid, since different steps of
  // the test use one or the other.
  for (Vec3f v : {Vec3f{1, 1, 0}, Vec3f{1, 0, 1}, Vec3f{0, 1, 1}}) vertices.push_back(v);
  return convex_polytope_new(std::move(planes), std::move(vertices));
}

// The receiver's collides, through the table of pair tests.
bool collides(const AnyShape& receiver, const AnyShape& other) {
  // The qualified name selects the library's function instead of this wrapper of the same name.
  return vrell::collides(view_of(receiver), view_of(other));
}

// Contact counts as touching: a sphere of radius 0.5 centred 0.5 away from a face is expected to
// collide.
struct Case {
  const char* what;
  AnyShape receiver;
  bool touches;
};

TEST(Collides, AgainstAPolytope) {
  const AnyShape cube = cut_cube();
  // The edge cases turn on the vertex (1, 1, 0). From (1.3, 1.3, 0) it is 0.3 * sqrt(2) = 0.424
  // away, so radius 0.45 reaches it and 0.4 does not. The turned box has its centre 2.687 out
  // along the diagonal and the edge lies at 1.414, a gap of 1.273 between the half extents 1.4 and
  // 1.2. Shapes at (0.9, 0.9, 0.9) are inside the uncut cube, but their sum 2.7 exceeds 2.
  const Case cases[] = {
      {"sphere with its centre inside", sphere({0, 0, 0}, 0.1f), true},
      {"sphere a face plane separates", sphere({1.5f, 0, 0}, 0.49f), false},
      {"sphere touching a face, decided by GJK", sphere({1.5f, 0, 0}, 0.5f), true},
      {"sphere in the box, beyond the cut", sphere({0.9f, 0.9f, 0.9f}, 0.1f), false},
      {"sphere reaching an edge", sphere({1.3f, 1.3f, 0}, 0.45f), true},
      {"sphere short of an edge", sphere({1.3f, 1.3f, 0}, 0.4f), false},
      {"box with its centre inside", box({0.5f, 0, 0}, {0.1f, 0.1f, 0.1f}), true},
      {"box beyond a face", box({2.5f, 0, 0}, {1, 1, 1}), false},
      {"turned box over an edge", box({1.9f, 1.9f, 0}, {1.4f, 0.5f, 0.5f}, kDiagonal), true},
      {"turned box short of an edge", box({1.9f, 1.9f, 0}, {1.2f, 0.5f, 0.5f}, kDiagonal), false},
      {"capsule with an end inside", capsule({0, 0, 0}, {5, 5, 5}, 0.1f), true},
      {"capsule a face plane separates", capsule({1.5f, -3, 0}, {1.5f, 3, 0}, 0.4f), false},
      {"capsule reaching an edge", capsule({1.3f, 1.3f, -3}, {1.3f, 1.3f, 3}, 0.45f), true},
      {"capsule short of an edge", capsule({1.3f, 1.3f, -3}, {1.3f, 1.3f, 3}, 0.4f), false},
      {"cylinder whose axis runs through", cylinder({-3, 0, 0}, {3, 0, 0}, 0.1f), true},
      {"cylinder lying on the bottom face", cylinder({-0.5f, 0, -1.5f}, {0.5f, 0, -1.5f}, 0.5f), true},
      {"the same raised off it", cylinder({-0.5f, 0, -1.51f}, {0.5f, 0, -1.51f}, 0.5f), false},
      {"cylinder holding a vertex", cylinder({-1, -1, -2}, {-1, -1, 0}, 0.1f), true},
      {"plane reaching the vertices", Plane{{-1, -1, -1}, -2}, true},
      {"plane beyond the cut", Plane{{-1, -1, -1}, -2.5f}, false},
      {"line through the middle", Line{{0, 0, -5}, {0, 0, 1}}, true},
      {"line in the box, beyond the cut", Line{{0.9f, 0.9f, 0.9f}, {1, -1, 0}}, false},
      {"ray from inside, heading away", Ray{{0, 0, 0}, {0, 0, 1}}, true},
      {"ray heading away from outside", Ray{{0, 0, 2}, {0, 0, 1}}, false},
      {"segment ending on a face", LineSegment{{3, 0, 0}, {1, 0, 0}}, true},
      {"segment stopping short", LineSegment{{3, 0, 0}, {1.5f, 0, 0}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(collides(c.receiver, cube), c.touches) << c.what;
}

// Without planes every shape that meets the box touches; planes without vertices leave GJK an
// empty set, which touches nothing.
TEST(Collides, PolytopesWithoutPlanesOrVertices) {
  // All eight corners are kept here and no plane trims the box, so the line that misses the cut
  // cube in the table above touches this one.
  const AnyShape hull_only = convex_polytope_new({}, cube_corners());
  const AnyShape planes_only = convex_polytope_new(cube_planes(), {});
  EXPECT_TRUE(collides(sphere({1.5f, 0, 0}, 0.6f), hull_only));
  EXPECT_FALSE(collides(sphere({1.5f, 0, 0}, 0.4f), hull_only));
  EXPECT_TRUE(collides(Line{{0.9f, 0.9f, 0.9f}, {1, -1, 0}}, hull_only));
  EXPECT_FALSE(collides(Line{{1.1f, 0.9f, 0.9f}, {0, -1, 0}}, hull_only));
  EXPECT_TRUE(collides(sphere({0.5f, 0, 0}, 1), planes_only));  // centre inside every plane
  // The centre is outside x <= 1, so the shortcut for an inner centre does not apply, yet the
  // sphere covers the origin because 1.2 < 1.3. It still must not touch a polytope that has no
  // vertices.
  EXPECT_FALSE(collides(sphere({1.2f, 0, 0}, 1.3f), planes_only));
  EXPECT_FALSE(collides(box({1.05f, 0, 0}, {1.1f, 1, 1}), planes_only));  // holds the box's origin
  EXPECT_FALSE(collides(cylinder({1.2f, -1, 0}, {1.2f, 1, 0}, 1.3f), planes_only));
  EXPECT_FALSE(collides(Plane{{0, 0, 1}, 5}, planes_only));  // no vertex reaches it
}

TEST(Collides, AgainstAPolygon) {
  // The vertices are 2D coordinates within the polygon's plane. The cases expect the square to
  // cover -1 to 1 in x and y at z = 0.
  const AnyShape square = convex_polygon_new({0, 0, 0}, {0, 0, 1}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
  // Beside the edge, the sphere's centre is 0.3 out and 0.4 up, so 0.5 from the square, between
  // the radii 0.51 and 0.49. The corners lie 1.414 from the z axis: the cylinder of radius 2 holds
  // them, while the one of radius 0.1 comes near no corner or edge. The slanted line crosses z = 0
  // at (0.8, 0.5), inside the square.
  const Case cases[] = {
      {"sphere resting on the face", sphere({0.2f, 0.3f, 0.5f}, 0.5f), true},
      {"sphere just above it", sphere({0.2f, 0.3f, 0.5f}, 0.49f), false},
      {"sphere beside an edge", sphere({1.3f, 0, 0.4f}, 0.51f), true},
      {"sphere short of an edge", sphere({1.3f, 0, 0.4f}, 0.49f), false},
      {"capsule through the face", capsule({0, 0, -1}, {0, 0, 1}, 0.1f), true},
      {"capsule parallel above it", capsule({-1, 0, 0.6f}, {1, 0, 0.6f}, 0.5f), false},
      {"box through the face", box({0.5f, 0.5f, 0}, {0.1f, 0.1f, 0.1f}), true},
      {"box above it", box({0.5f, 0.5f, 0.2f}, {0.1f, 0.1f, 0.1f}), false},
      {"thin cylinder through the face, by GJK", cylinder({0, 0, -1}, {0, 0, 1}, 0.1f), true},
      {"thin cylinder above it", cylinder({0, 0, 0.5f}, {0, 0, 1}, 0.1f), false},
      {"wide cylinder holding the corners", cylinder({0, 0, -1}, {0, 0, 1}, 2), true},
      {"plane through the corners", Plane{{0, 0, 1}, 0}, true},
      {"plane below them", Plane{{0, 0, 1}, -0.1f}, false},
      {"line piercing the face", Line{{0.5f, 0.5f, 3}, {0.1f, 0, -1}}, true},
      {"line parallel above it", Line{{0, 0, 1e-3f}, {1, 0, 0}}, false},
      {"ray piercing it behind its origin", Ray{{0.5f, 0.5f, 3}, {0, 0, 1}}, false},
      {"ray piercing it ahead", Ray{{0.5f, 0.5f, 3}, {0, 0, -1}}, true},
      {"segment ending short of the plane", LineSegment{{0.5f, 0.5f, 3}, {0.5f, 0.5f, 0.01f}}, false},
      {"segment crossing it", LineSegment{{0.5f, 0.5f, 3}, {0.5f, 0.5f, -1}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(collides(c.receiver, square), c.touches) << c.what;
}

}  // namespace
