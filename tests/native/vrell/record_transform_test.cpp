// In-place maps of polytope and polygon records: affine moves and quaternion rotations.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "convex_polytope/transform.h"
#include "plane/convex.h"
#include "plane/rotate.h"
#include "vrell_test_util.h"

namespace {

using namespace vrell;
using vrell_test::inf;

// The unit cube's polytope: six planes, eight corners, its box, shifted by `at`.
ConvexPolytope cube(Vec3f at) {
  ConvexPolytope p;
  const Vec3f normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // The offset is the centre's projection on the normal plus the half extent 1. For at = (3, -2,
  // 5) the normal (1, 0, 0) gets 4, and (-1, 0, 0) gets -2, which means x >= 2.
  for (const Vec3f& n : normals) p.planes.push_back({n, dot(n, at) + 1});
  // Bits 0, 1 and 2 of i choose the signs of x, y and z: i = 5 gives at + (1, -1, 1).
  for (int i = 0; i < 8; ++i)
    p.vertices.push_back(add(at, {i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f}));
  p.obb = {at, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, true};
  return p;
}

ConvexPolygon triangle() { return convex_polygon_new({1, 2, 3}, {0, 0, 1}, {{0, 0}, {2, 0}, {0, 1}}); }

// The comparisons are exact, so a NaN in a compared field fails. The size check leaves this helper
// at once when it fails, which keeps the loop from indexing past b.planes; the calling test still
// carries on.
void expect_same_polytope(const ConvexPolytope& a, const ConvexPolytope& b) {
  ASSERT_EQ(a.planes.size(), b.planes.size());
  for (std::size_t i = 0; i < a.planes.size(); ++i) {
    EXPECT_EQ(a.planes[i].normal, b.planes[i].normal);
    EXPECT_EQ(a.planes[i].d, b.planes[i].d);
  }
  EXPECT_EQ(a.vertices, b.vertices);
  EXPECT_EQ(a.obb.center, b.obb.center);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(a.obb.axes[k], b.obb.axes[k]);
  EXPECT_EQ(a.obb.half_extents, b.obb.half_extents);
  EXPECT_EQ(a.obb.axis_aligned, b.obb.axis_aligned);
}

TEST(RecordTransforms, IdentityMapsLeaveFiniteRecordsUnchanged) {
  const ConvexPolytope original = cube({3, -2, 5});
  ConvexPolytope rotated = original, moved = original;
  rotate_polytope_quat(rotated, {0, 0, 0, 1});
  transform_polytope(moved, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}});
  expect_same_polytope(rotated, original);  // == treats -0 and 0 alike
  expect_same_polytope(moved, original);

  const ConvexPolygon polygon = triangle();
  ConvexPolygon turned = polygon;
  rotate_polygon_quat(turned, {0, 0, 0, 1});
  EXPECT_EQ(turned.center, polygon.center);
  EXPECT_EQ(turned.normal, polygon.normal);
  EXPECT_EQ(turned.u_axis, polygon.u_axis);
  EXPECT_EQ(turned.v_axis, polygon.v_axis);
  EXPECT_EQ(turned.vertices_3d, polygon.vertices_3d);

  // An infinite coordinate meets the zero entries of the identity: 0 * inf is NaN.
  ConvexPolytope far = original;
  far.vertices[0].x = inf;
  transform_polytope(far, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}});
  EXPECT_TRUE(std::isnan(far.vertices[0].y) && std::isnan(far.vertices[0].z));
}

TEST(RecordTransforms, TranslationMovesOffsetsVerticesAndBox) {
  ConvexPolytope p;
  p.planes = {{{1, 0, 0}, 1}};
  p.vertices = {{1, 1, 1}};
  transform_polytope(p, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {2, 0, 0}});
  // The offset grows by dot(normal, translation): 1 + 2 = 3, so the vertex, now at x = 3, is still
  // on the plane.
  EXPECT_EQ(p.planes[0].d, 3.0f);
  EXPECT_EQ(p.vertices[0], (Vec3f{3, 1, 1}));
  // The test never sets the box. The default one is centred on the origin and axis aligned, and it
  // moves with the rest.
  EXPECT_EQ(p.obb.center, (Vec3f{2, 0, 0}));
  EXPECT_TRUE(p.obb.axis_aligned);
}

TEST(RecordTransforms, HalfAndQuarterTurnsAboutZ) {
  const float h = std::sqrt(0.5f);
  const struct {
    Quatf q;
    // The image of (1, 0, 0). One value serves three checks, since the first box axis, the box
    // centre and the first plane normal start out as (1, 0, 0).
    Vec3f axis0;
    // The flag asks for more than a box parallel to the world axes: after a quarter turn the first
    // axis lies along y and the flag is false, while a half turn only changes signs and leaves it
    // true.
    bool aligned;
  } cases[] = {
      {{0, 0, 1, 0}, {-1, 0, 0}, true},   // half turn: axes (-1, 0, 0), (0, -1, 0), (0, 0, 1)
      {{0, 0, h, h}, {0, 1, 0}, false},   // quarter turn: the first axis points along y
  };
  for (const auto& c : cases) {
    ConvexPolytope p = cube({1, 0, 0});
    rotate_polytope_quat(p, c.q);
    EXPECT_NEAR(p.obb.axes[0].x, c.axis0.x, 1e-6f);
    EXPECT_NEAR(p.obb.axes[0].y, c.axis0.y, 1e-6f);
    EXPECT_EQ(p.obb.axis_aligned, c.aligned);
    EXPECT_NEAR(p.obb.center.x, c.axis0.x, 1e-6f);  // the centre (1, 0, 0) turns with the axes
    EXPECT_NEAR(p.obb.center.y, c.axis0.y, 1e-6f);
    EXPECT_EQ(p.planes[0].d, 2.0f);  // offsets kept by a rotation about the origin
    EXPECT_NEAR(p.planes[0].normal.x, c.axis0.x, 1e-6f);
    EXPECT_NEAR(p.planes[0].normal.y, c.axis0.y, 1e-6f);
  }
  ConvexPolytope p = cube({0, 0, 0});
  transform_polytope(p, {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {0, 0, 0}});  // quarter turn as columns
  EXPECT_FALSE(p.obb.axis_aligned);
  // The second quarter turn brings the axes to (-1, 0, 0), (0, -1, 0), (0, 0, 1). The flag becomes
  // true again, so it has to follow the new axes and not its old value.
  transform_polytope(p, {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {0, 0, 0}});
  EXPECT_TRUE(p.obb.axis_aligned);
}

struct D3 {
  double x, y, z;
};

// Rotation by the unit quaternion (axis * sin(a/2), cos(a/2)) in f64, by its matrix.
D3 rotate_f64(D3 axis, double angle, D3 v) {
  const double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  const double x = axis.x, y = axis.y, z = axis.z;
  return {(c + x * x * k) * v.x + (x * y * k - z * s) * v.y + (x * z * k + y * s) * v.z,
          (y * x * k + z * s) * v.x + (c + y * y * k) * v.y + (y * z * k - x * s) * v.z,
          (z * x * k - y * s) * v.x + (z * y * k + x * s) * v.y + (c + z * z * k) * v.z};
}

TEST(RecordTransforms, RandomRigidMapsAgreeWithF64Geometry) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int n = 0; n < 200; ++n) {
    D3 axis{u(rng), u(rng), u(rng)};
    const double len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // This comes before the division because a vector near zero gives no reliable direction; the
    // round is dropped without checks.
    if (len < 0.1) continue;
    axis = {axis.x / len, axis.y / len, axis.z / len};
    const double angle = 3.14159 * u(rng);
    const D3 t{5 * u(rng), 5 * u(rng), 5 * u(rng)};
    const auto col = [&](D3 e) {
      const D3 r = rotate_f64(axis, angle, e);
      return Vec3f{float(r.x), float(r.y), float(r.z)};
    };
    const Affine3f map{{col({1, 0, 0}), col({0, 1, 0}), col({0, 0, 1})}, {float(t.x), float(t.y), float(t.z)}};
    // A quaternion holds the sine and cosine of half the angle, so q and map describe the same
    // rotation up to rounding to float.
    const double s = std::sin(angle / 2), c = std::cos(angle / 2);
    const Quatf q{float(axis.x * s), float(axis.y * s), float(axis.z * s), float(c)};

    const ConvexPolytope original = cube({1, 2, 3});
    ConvexPolytope moved = original, turned = original;
    transform_polytope(moved, map);
    rotate_polytope_quat(turned, q);
    ConvexPolygon polygon = triangle();
    rotate_polygon_quat(polygon, q);
    const auto expect_near = [](Vec3f got, D3 want, const char* what) {
      // Coordinates stay below 11 here: the farthest cube corner has length sqrt(29), about 5.4,
      // and the translation adds at most 5. Float steps at that size are about 1e-6, so the
      // tolerance covers some twenty of them.
      EXPECT_NEAR(got.x, want.x, 2e-5) << what;
      EXPECT_NEAR(got.y, want.y, 2e-5) << what;
      EXPECT_NEAR(got.z, want.z, 2e-5) << what;
    };
    for (std::size_t i = 0; i < original.vertices.size(); ++i) {
      const Vec3f v = original.vertices[i];
      const D3 r = rotate_f64(axis, angle, {v.x, v.y, v.z});
      expect_near(moved.vertices[i], {r.x + t.x, r.y + t.y, r.z + t.z}, "moved vertex");
      expect_near(turned.vertices[i], r, "turned vertex");
    }
    // Every moved corner lies on or inside every moved plane, and on the planes it touched.
    for (std::size_t j = 0; j < moved.planes.size(); ++j) {
      for (std::size_t i = 0; i < moved.vertices.size(); ++i) {
        // For each plane of the cube this is 0 at the four corners on it and -2 at the four
        // opposite ones. The moved normals and offsets are checked only through these distances,
        // not against f64 values.
        const float before = dot(original.planes[j].normal, original.vertices[i]) - original.planes[j].d;
        const float after = dot(moved.planes[j].normal, moved.vertices[i]) - moved.planes[j].d;
        const float after_turn = dot(turned.planes[j].normal, turned.vertices[i]) - turned.planes[j].d;
        EXPECT_NEAR(after, before, 1e-5);
        EXPECT_NEAR(after_turn, before, 1e-5);
      }
    }
    // The polygon's corners stay center + x u + y v in its turned frame.
    for (std::size_t i = 0; i < polygon.vertices_2d.size(); ++i) {
      // The 2D corners are not turned: they are coordinates in the polygon's own frame, so (2, 0)
      // must land on center + 2 u.
      const Vec2f p = polygon.vertices_2d[i];
      const Vec3f frame = add(add(polygon.center, scale(polygon.u_axis, p.x)), scale(polygon.v_axis, p.y));
      expect_near(polygon.vertices_3d[i], {frame.x, frame.y, frame.z}, "polygon corner");
    }
  }
}

TEST(RecordTransforms, PolygonRotationLeavesTheFrameData) {
  ConvexPolygon polygon = triangle();
  const ConvexPolygon original = polygon;
  // The squared norm is 0.25 + 1 + 4 + 9 = 14.25. The rotation has to use the quaternion as given:
  // if it were normalized first, the length checked at the end would be 1.
  rotate_polygon_quat(polygon, {0.5f, 1.0f, -2.0f, 3.0f});  // not a unit quaternion
  EXPECT_EQ(polygon.vertices_2d, original.vertices_2d);
  EXPECT_EQ(polygon.edge_normals_2d, original.edge_normals_2d);
  EXPECT_EQ(polygon.edge_offsets_2d, original.edge_offsets_2d);
  EXPECT_EQ(polygon.bounding_radius, original.bounding_radius);
  // A quaternion of norm k scales lengths by k^2: here 14.25.
  EXPECT_NEAR(length(polygon.normal), 14.25f, 1e-4f);
}

}  // namespace
