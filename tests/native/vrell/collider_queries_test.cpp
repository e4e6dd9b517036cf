// The collider queries against a brute-force reference made of the one-to-one collides tests,
// on random scenes at every instruction-set level, and the rules of the member-set walks that a
// reference over pairs cannot show (mask gate, bare points, density paths, point-cloud members).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "collider/adds.h"
#include "collider/query.h"
#include "collider/transforms.h"
#include "pairs/collides.h"
#include "convex_polytope/box_fit.h"
#include "differential.h"
#include "dispatch_state.h"
#include "geom/affine_inverse.h"
#include "plane/convex.h"
#include "pointcloud/bounds.h"
#include "pointcloud/motion.h"
#include "pointcloud/pointcloud.h"
#include "pointcloud/pointcloud_vs_sphere.h"
#include "shapes/any_shape.h"
#include "shapes/bounding.h"
#include "shapes/derive.h"
#include "varying/fault.h"
#include "vrell_test_util.h"

namespace {

using namespace vrell;
using kelvanor_test::LevelTest;
using lanewright::IsaLevel;
using vrell_test::inf;
using vrell_test::nan;

// ---- shape makers ------------------------------------------------------------------------

Vec3f normalized(Vec3f v) { return scale(v, 1.0f / length(v)); }

struct Frame {
  Vec3f axes[3];
};

Frame random_frame(std::mt19937& rng) {
  const Vec3f a = normalized(vrell_test::random_point(rng, 1.0f));
  Vec3f b = vrell_test::random_point(rng, 1.0f);
  b = normalized(sub(b, scale(a, dot(a, b))));
  return {{a, b, cross(a, b)}};
}

Cuboid make_cuboid(Vec3f c, const Frame& f, Vec3f h) {
  Cuboid b{c, {f.axes[0], f.axes[1], f.axes[2]}, h, false};
  b.axis_aligned = derive_axis_aligned(b.axes);
  return b;
}

Cuboid aabb(Vec3f c, Vec3f h) { return make_cuboid(c, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, h); }

using vrell_test::box_polytope;

ConvexPolygon regular_polygon(Vec3f c, Vec3f normal, float radius, int n) {
  std::vector<Vec2f> v;
  for (int i = 0; i < n; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    v.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  return convex_polygon_new(c, normal, std::move(v));
}

template <class Kind>
AxisShape<Kind> axis_shape(Vec3f p1, Vec3f p2, float r) {
  return derive_capsule_fields<Kind>(p1, p2, r);
}

Pointcloud cloud_of(const std::vector<Vec3f>& pts, float point_radius) {
  auto made = pointcloud_new(pts, 0.0f, 4.0f, point_radius);
  return std::get<Pointcloud>(std::move(made));
}

// ---- a collider with its members kept as records -----------------------------------------

struct Scene {
  Collider collider;
  std::vector<AnyShape> members;  // bounded and unbounded members, bare points excluded
  std::vector<Vec3f> points;

  void add(const AnyShape& s) {
    members.push_back(s);
    Collider& c = collider;
    std::visit(
        [&](const auto& r) {
          using R = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<R, Sphere>) collider_add_sphere(c, r);
          else if constexpr (std::is_same_v<R, Capsule>) collider_add_capsule(c, r);
          else if constexpr (std::is_same_v<R, Cuboid>) collider_add_cuboid(c, r);
          else if constexpr (std::is_same_v<R, Cylinder>) collider_add_cylinder(c, r);
          else if constexpr (std::is_same_v<R, ConvexPolytope>) collider_add_polytope(c, r);
          else if constexpr (std::is_same_v<R, ConvexPolygon>) collider_add_polygon(c, r);
          else if constexpr (std::is_same_v<R, LineSegment>) collider_add_segment(c, r);
          else if constexpr (std::is_same_v<R, Plane>) {
            c.planes.push_back(r), c.mask |= kMaskPlanes, c.bounding_sphere.radius = inf;
          } else if constexpr (std::is_same_v<R, Line>) {
            c.lines.push_back(r), c.mask |= kMaskLines, c.bounding_sphere.radius = inf;
          } else if constexpr (std::is_same_v<R, Ray>) {
            c.rays.push_back(r), c.mask |= kMaskRays, c.bounding_sphere.radius = inf;
          } else if constexpr (std::is_same_v<R, Pointcloud>) {
            const Sphere b = item_bounding_sphere(r);
            grow_bounding_sphere(c, b);
            sphere_soa_push(c.pointclouds.bounds, b);
            add_row_slack(c.pointclouds.slack, r, b);
            c.pointclouds.items.push_back(r);
            c.mask |= kMaskPointclouds;
          }
        },
        s);
  }

  void add_point(Vec3f p) {
    points.push_back(p);
    grow_bounding_sphere(collider, {p, 0.0f});
    push_bounds_row(collider.points, {p, 0.0f});
    collider.points.items.push_back(p);
    collider.mask |= kMaskPoints;
  }
};

enum Kinds : unsigned {
  kSpheres = 1 << 0, kPoints = 1 << 1, kCapsules = 1 << 2, kCuboids = 1 << 3, kCylinders = 1 << 4,
  kSegments = 1 << 5, kPolygons = 1 << 6, kPolytopes = 1 << 7, kPlanes = 1 << 8, kLines = 1 << 9,
  kRays = 1 << 10, kClouds = 1 << 11, kAll = (1 << 12) - 1,
};

AnyShape random_member(std::mt19937& rng, unsigned kind, float span) {
  std::uniform_real_distribution<float> size(0.2f, 1.5f);
  const Vec3f c = vrell_test::random_point(rng, span);
  const Vec3f d = vrell_test::random_point(rng, 2.0f);
  switch (kind) {
    case kSpheres: return Sphere{c, size(rng)};
    case kCapsules: return axis_shape<CapsuleKind>(c, add(c, d), size(rng) * 0.5f);
    case kCuboids: {
      // Every third box axis-aligned, so both forms of the box tests run.
      if (rng() % 3 == 0) return aabb(c, {size(rng), size(rng), size(rng)});
      return make_cuboid(c, random_frame(rng), {size(rng), size(rng), size(rng)});
    }
    case kCylinders: return axis_shape<CylinderKind>(c, add(c, d), size(rng) * 0.5f);
    case kSegments: return LineSegment{c, add(c, scale(d, 1.5f))};
    case kPolygons: return regular_polygon(c, normalized(d), size(rng), 3 + static_cast<int>(rng() % 4));
    case kPolytopes: return box_polytope(make_cuboid(c, random_frame(rng), {size(rng), size(rng), size(rng)}));
    case kPlanes: {
      const Vec3f n = normalized(d);
      return Plane{n, -span - 2.0f * size(rng)};  // mostly beyond the scene
    }
    case kLines: return Line{c, d};
    case kRays: return Ray{c, d};
    default: {
      std::vector<Vec3f> pts;
      for (int i = 0; i < 6; ++i) pts.push_back(add(c, vrell_test::random_point(rng, 1.0f)));
      return cloud_of(pts, 0.1f);
    }
  }
}

Scene random_scene(std::mt19937& rng, unsigned kinds, float span) {
  Scene s;
  for (unsigned k = 1; k <= kClouds; k <<= 1) {
    if (!(kinds & k)) continue;
    const unsigned n = (k == kPlanes || k == kLines || k == kRays) ? rng() % 2 : rng() % 9;
    for (unsigned i = 0; i < n; ++i) {
      if (k == kPoints)
        s.add_point(vrell_test::random_point(rng, span));
      else
        s.add(random_member(rng, k, span));
    }
  }
  return s;
}

// ---- the reference ------------------------------------------------------------------------

// Whether the query touches the member, by the table of pair tests.
bool pair_touches(const AnyShape& query, const AnyShape& member) { return collides(view_of(query), view_of(member)); }

// A bare point touches the closed solids only.
bool point_touches(const AnyShape& query, Vec3f p) {
  switch (kind_of(query)) {
    case ShapeKind::plane:
    case ShapeKind::line:
    case ShapeKind::ray:
    case ShapeKind::line_segment:
    case ShapeKind::convex_polygon: return false;
    default: return pair_touches(query, Sphere{p, 0.0f});
  }
}

bool reference(const AnyShape& query, const Scene& s) {
  for (const AnyShape& m : s.members)
    if (pair_touches(query, m)) return true;
  for (Vec3f p : s.points)
    if (point_touches(query, p)) return true;
  return false;
}

bool query_collider(const AnyShape& q, const Collider& c) {
  switch (kind_of(q)) {
    case ShapeKind::sphere: return collider_vs_sphere(std::get<Sphere>(q), c);
    case ShapeKind::capsule: return collider_vs_capsule(std::get<Capsule>(q), c);
    case ShapeKind::cuboid: return collider_vs_cuboid(std::get<Cuboid>(q), c);
    case ShapeKind::cylinder: return collider_vs_cylinder(std::get<Cylinder>(q), c);
    case ShapeKind::convex_polytope: return collider_vs_polytope(std::get<ConvexPolytope>(q), c);
    case ShapeKind::convex_polygon: return collider_vs_polygon(std::get<ConvexPolygon>(q), c);
    case ShapeKind::line: return collider_vs_line(std::get<Line>(q), c);
    case ShapeKind::ray: return collider_vs_ray(std::get<Ray>(q), c);
    case ShapeKind::line_segment: return collider_vs_segment(std::get<LineSegment>(q), c);
    case ShapeKind::plane: return collider_vs_plane(std::get<Plane>(q), c);
    default: ADD_FAILURE() << "no query of this kind"; return false;
  }
}

// The member kinds each query decides with what is built so far; point clouds wait for the
// cloud's own tests of every kind but the sphere.
struct QueryCase {
  unsigned query_kind;
  unsigned member_kinds;
};

const QueryCase kCases[] = {
    {kSpheres, kAll},
    {kCapsules, kAll & ~kClouds},
    {kCuboids, kAll & ~kClouds},
    {kCylinders, kAll & ~kClouds},
    {kPlanes, kAll & ~kClouds},
    {kLines, kAll & ~kClouds},
    {kRays, kAll & ~kClouds},
    {kSegments, kAll & ~kClouds},
    {kPolytopes, kAll & ~kClouds},
    {kPolygons, kAll & ~kClouds},
};

// Queries a little larger than the members, and planes whose half-space reaches only the edge
// of the scene, so that both answers are common.
AnyShape random_query(std::mt19937& rng, unsigned kind, float span) {
  std::uniform_real_distribution<float> size(1.5f, 4.0f);
  const Vec3f c = vrell_test::random_point(rng, span);
  const Vec3f d = normalized(vrell_test::random_point(rng, 1.0f));
  if (kind == kPlanes) return Plane{d, -span + size(rng)};
  if (kind == kSegments) return LineSegment{c, add(c, scale(d, 3.0f * size(rng)))};
  if (kind == kPolygons) return regular_polygon(c, d, size(rng), 3 + static_cast<int>(rng() % 4));
  return random_member(rng, kind, span);
}

class ColliderQueries : public LevelTest {};

TEST_P(ColliderQueries, RandomScenesMatchThePairTests) {
  KELVANOR_REQUIRE_LEVEL(GetParam());
  lanewright_test::DispatchState state;
  state.set(GetParam(), 0);
  for (const QueryCase& qc : kCases) {
    std::mt19937 rng(1234 + qc.query_kind);
    int hits = 0, total = 0;
    for (int scene = 0; scene < 60; ++scene) {
      // Each scene holds about half of the kinds, so that the few members that touch nearly
      // every query (planes, lines) are often absent.
      const Scene s = random_scene(rng, qc.member_kinds & static_cast<unsigned>(rng()), 5.0f);
      for (int q = 0; q < 8; ++q) {
        const AnyShape query = random_query(rng, qc.query_kind, 7.0f);
        const bool want = reference(query, s);
        ASSERT_EQ(query_collider(query, s.collider), want)
            << "query kind bit " << qc.query_kind << " scene " << scene << " query " << q;
        hits += want;
        ++total;
      }
    }
    // Both answers must occur often, or the scenes test nothing.
    EXPECT_GT(hits, total / 20) << "query kind bit " << qc.query_kind;
    EXPECT_LT(hits, total - total / 20) << "query kind bit " << qc.query_kind;
  }
}

// Many members of one kind near the query, so the counted sets take the whole-set kernels, and
// a few far ones, so they take the sparse path.
TEST_P(ColliderQueries, DenseAndSparseSetsAgree) {
  KELVANOR_REQUIRE_LEVEL(GetParam());
  lanewright_test::DispatchState state;
  state.set(GetParam(), 0);
  std::mt19937 rng(99);
  for (float span : {1.5f, 20.0f}) {
    for (int scene = 0; scene < 40; ++scene) {
      Scene s;
      for (unsigned k : {kCuboids, kCapsules, kCylinders})
        for (int i = 0; i < 20; ++i) s.add(random_member(rng, k, span));
      for (unsigned qk : {kSpheres, kCapsules, kCuboids, kCylinders}) {
        const AnyShape query = random_query(rng, qk, span);
        ASSERT_EQ(query_collider(query, s.collider), reference(query, s)) << span << " " << scene;
      }
    }
  }
}

// A polytope query screens member spheres a chunk of rows at a time: long sphere stores, with
// the touching rows anywhere in them, answer as the pair tests do.
TEST_P(ColliderQueries, LongSphereStoresAgainstPolytopes) {
  KELVANOR_REQUIRE_LEVEL(GetParam());
  lanewright_test::DispatchState state;
  state.set(GetParam(), 0);
  std::mt19937 rng(2024);
  int hits = 0, total = 0;
  for (int scene = 0; scene < 30; ++scene) {
    Scene s;
    for (int i = 0; i < 150; ++i) s.add(random_member(rng, kSpheres, 12.0f));
    for (int q = 0; q < 8; ++q) {
      const AnyShape query = random_query(rng, kPolytopes, 12.0f);
      const bool want = reference(query, s);
      ASSERT_EQ(query_collider(query, s.collider), want) << scene << " " << q;
      hits += want;
      ++total;
    }
  }
  EXPECT_GT(hits, total / 10);
  EXPECT_LT(hits, total - total / 10);
}

KELVANOR_INSTANTIATE_LEVELS(ColliderQueries);
INSTANTIATE_TEST_SUITE_P(Scalar, ColliderQueries, ::testing::Values(IsaLevel::scalar),
                         ::kelvanor_test::level_param_name);

// ---- rules of the walks -------------------------------------------------------------------

Scene everything_at_origin() {
  Scene s;
  s.add(Sphere{{0, 0, 0}, 1});
  s.add_point({0, 0, 0});
  s.add(aabb({0, 0, 0}, {1, 1, 1}));
  s.add(LineSegment{{-1, 0, 0}, {1, 0, 0}});
  s.add(regular_polygon({0, 0, 0}, {0, 0, 1}, 1, 4));
  s.add(box_polytope(aabb({0, 0, 0}, {1, 1, 1})));
  s.add(Plane{{0, 0, 1}, 0});
  s.add(Line{{0, 0, 0}, {1, 0, 0}});
  s.add(Ray{{0, 0, 0}, {1, 0, 0}});
  return s;
}

TEST(ColliderQueryRules, MaskZeroReadsNothing) {
  Scene s = everything_at_origin();
  s.collider.mask = 0;
  const Collider& c = s.collider;
  EXPECT_FALSE(collider_vs_sphere({{0, 0, 0}, 5}, c));
  EXPECT_FALSE(collider_vs_capsule(axis_shape<CapsuleKind>({0, 0, 0}, {1, 0, 0}, 1), c));
  EXPECT_FALSE(collider_vs_cuboid(aabb({0, 0, 0}, {1, 1, 1}), c));
  EXPECT_FALSE(collider_vs_cylinder(axis_shape<CylinderKind>({0, 0, 0}, {1, 0, 0}, 1), c));
  EXPECT_FALSE(collider_vs_polytope(box_polytope(aabb({0, 0, 0}, {1, 1, 1})), c));
  EXPECT_FALSE(collider_vs_polygon(regular_polygon({0, 0, 0}, {0, 0, 1}, 1, 3), c));
  EXPECT_FALSE(collider_vs_line({{0, 0, 0}, {0, 0, 1}}, c));
  EXPECT_FALSE(collider_vs_ray({{0, 0, 0}, {0, 0, 1}}, c));
  EXPECT_FALSE(collider_vs_segment({{0, 0, 0}, {0, 0, 1}}, c));
  EXPECT_FALSE(collider_vs_plane({{0, 0, 1}, 0}, c));
  EXPECT_FALSE(collider_vs_point({0, 0, 0}, c));
  EXPECT_FALSE(collider_vs_collider(c, everything_at_origin().collider));
  EXPECT_FALSE(collider_vs_collider(everything_at_origin().collider, c));
}

// A query with a NaN answers as its own pair tests of the members do: the box's test counts a NaN
// excess as none, so every query whose NaN reaches that excess touches it; a NaN radius fails
// every comparison.
TEST(ColliderQueryRules, QueryWithNaNAnswersAsItsOwnPairTests) {
  Scene s;
  s.add(Sphere{{0, 0, 0}, 1});
  s.add_point({0, 0, 0});
  s.add(aabb({0, 0, 0}, {1, 1, 1}));
  s.add(LineSegment{{-1, 0, 0}, {1, 0, 0}});
  s.add(regular_polygon({0, 0, 0}, {0, 0, 1}, 1, 4));
  s.add(box_polytope(aabb({0, 0, 0}, {1, 1, 1})));
  const Collider& c = s.collider;
  EXPECT_TRUE(collider_vs_sphere({{nan, 0, 0}, 1}, c));
  EXPECT_FALSE(collider_vs_sphere({{0, 0, 0}, nan}, c));
  EXPECT_TRUE(collider_vs_capsule(axis_shape<CapsuleKind>({nan, 0, 0}, {1, 0, 0}, 1), c));
  EXPECT_TRUE(collider_vs_segment({{nan, 0, 0}, {1, 0, 0}}, c));
  EXPECT_FALSE(collider_vs_point({nan, 0, 0}, c));
  Scene round;
  round.add(Sphere{{0, 0, 0}, 1});
  round.add(LineSegment{{-1, 0, 0}, {1, 0, 0}});
  EXPECT_FALSE(collider_vs_sphere({{nan, 0, 0}, 1}, round.collider));
  EXPECT_FALSE(collider_vs_capsule(axis_shape<CapsuleKind>({nan, 0, 0}, {1, 0, 0}, 1), round.collider));
}

// Bare points never touch a plane, a polygon, a segment, a line or a ray, either way round.
TEST(ColliderQueryRules, BarePointsTouchOnlySolids) {
  Scene points;
  points.add_point({0, 0, 0});
  const Collider& c = points.collider;
  EXPECT_FALSE(collider_vs_plane({{0, 0, 1}, 5}, c));
  EXPECT_FALSE(collider_vs_polygon(regular_polygon({0, 0, 0}, {0, 0, 1}, 1, 4), c));
  EXPECT_FALSE(collider_vs_segment({{-1, 0, 0}, {1, 0, 0}}, c));
  EXPECT_FALSE(collider_vs_line({{-1, 0, 0}, {1, 0, 0}}, c));
  EXPECT_FALSE(collider_vs_ray({{-1, 0, 0}, {1, 0, 0}}, c));
  EXPECT_TRUE(collider_vs_sphere({{0, 0, 1}, 1}, c));
  EXPECT_TRUE(collider_vs_cuboid(aabb({1, 1, 1}, {1, 1, 1}), c));  // on a corner
  EXPECT_TRUE(collider_vs_polytope(box_polytope(aabb({0, 0, 1}, {1, 1, 1})), c));  // on a face

  Scene flat;
  flat.add(Plane{{0, 0, 1}, 5});
  flat.add(regular_polygon({0, 0, 0}, {0, 0, 1}, 1, 4));
  flat.add(LineSegment{{-1, 0, 0}, {1, 0, 0}});
  flat.add(Line{{-1, 0, 0}, {1, 0, 0}});
  flat.add(Ray{{-1, 0, 0}, {1, 0, 0}});
  EXPECT_FALSE(collider_vs_point({0, 0, 0}, flat.collider));
  flat.add(Sphere{{0, 0, 2}, 2});
  EXPECT_TRUE(collider_vs_point({0, 0, 0}, flat.collider));  // on the sphere's surface
}

// collider_vs_point on each solid: inside, on the surface, and just outside.
TEST(ColliderQueryRules, PointAgainstSolids) {
  struct Case {
    AnyShape member;
    Vec3f on, off;
  };
  const Case cases[] = {
      {Sphere{{0, 0, 0}, 2}, {0, 2, 0}, {0, 2.001f, 0}},
      {axis_shape<CapsuleKind>({0, 0, 0}, {0, 0, 4}, 1), {1, 0, 4}, {0, 0, 5.001f}},
      {axis_shape<CapsuleKind>({0, 0, 0}, {4, 0, 0}, 1), {2, 1, 0}, {2, 1.001f, 0}},
      {make_cuboid({0, 0, 0}, {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, {1, 2, 3}), {2, 1, 3}, {2.001f, 0, 0}},
      {axis_shape<CylinderKind>({0, 0, 0}, {0, 0, 4}, 1), {1, 0, 4}, {0, 0, 4.001f}},
      {box_polytope(aabb({0, 0, 0}, {1, 1, 1})), {1, 1, 1}, {1.001f, 0, 0}},
  };
  for (const Case& k : cases) {
    Scene s;
    s.add(k.member);
    EXPECT_TRUE(collider_vs_point(k.on, s.collider)) << k.member.index();
    EXPECT_FALSE(collider_vs_point(k.off, s.collider)) << k.member.index();
  }
  Scene pts;
  pts.add_point({1, 2, 3});
  EXPECT_TRUE(collider_vs_point({1, 2, 3}, pts.collider));
  EXPECT_FALSE(collider_vs_point({1, 2, std::nextafter(3.0f, 4.0f)}, pts.collider));
}

TEST(ColliderQueryRules, PolytopeMemberTests) {
  Scene s;
  const ConvexPolytope big = box_polytope(aabb({0, 0, 0}, {4, 4, 4}));
  // A small polytope inside the query: face separation fails and its centroid is contained.
  s.add(box_polytope(aabb({1, 1, 1}, {0.1f, 0.1f, 0.1f})));
  EXPECT_TRUE(collider_vs_polytope(big, s.collider));
  // Rotated against the query and beyond its corner but inside its box's bounding sphere.
  Scene far;
  far.add(box_polytope(make_cuboid({4.9f, 4.9f, 0}, {{{0.7071068f, 0.7071068f, 0}, {-0.7071068f, 0.7071068f, 0},
                                                        {0, 0, 1}}},
                                   {0.5f, 0.5f, 0.5f})));
  EXPECT_FALSE(collider_vs_polytope(big, far.collider));
  // A sphere whose centre is inside, however small.
  Scene sph;
  sph.add(Sphere{{3, 3, 3}, 0});
  EXPECT_TRUE(collider_vs_polytope(big, sph.collider));
  // A polytope without planes touches every sphere that its box reaches.
  ConvexPolytope planeless = big;
  planeless.planes.clear();
  Scene near;
  near.add(Sphere{{5, 0, 0}, 1});
  EXPECT_TRUE(collider_vs_polytope(planeless, near.collider));
  // Rays: from inside, pointing away from outside.
  Scene rays;
  rays.add(Ray{{0, 0, 0}, {1, 0, 0}});
  EXPECT_TRUE(collider_vs_polytope(big, rays.collider));
  Scene away;
  away.add(Ray{{6, 0, 0}, {1, 0, 0}});
  EXPECT_FALSE(collider_vs_polytope(big, away.collider));
  Scene line;
  line.add(Line{{6, 0, 0}, {1, 0, 0}});
  EXPECT_TRUE(collider_vs_polytope(big, line.collider));
}

TEST(ColliderQueryRules, PolygonMembers) {
  const ConvexPolygon q = regular_polygon({0, 0, 0}, {0, 0, 1}, 2, 4);
  struct Case {
    AnyShape member;
    bool touches;
  };
  const Case cases[] = {
      {regular_polygon({0, 0, 0}, {1, 0, 0}, 1, 3), true},        // crossing at right angles
      {regular_polygon({0, 0, 0.5f}, {0, 0, 1}, 2, 4), false},    // parallel, above
      {box_polytope(aabb({0, 0, 1}, {1, 1, 1})), true},           // resting on it
      {box_polytope(aabb({0, 0, 1.01f}, {1, 1, 1})), false},      // just above
      {LineSegment{{0, 0, 0.001f}, {1, 0, 0.001f}}, false},        // parallel segments need distance 0
      {Ray{{0, 0, 1}, {0, 0, 1}}, false},
      {Line{{0, 0, 1}, {0, 0, 1}}, true},
      {axis_shape<CapsuleKind>({0, 0, -1}, {0, 0, 1}, 0.001f), true},  // the axis crosses it
  };
  for (const Case& k : cases) {
    Scene s;
    s.add(k.member);
    EXPECT_EQ(collider_vs_polygon(q, s.collider), k.touches) << k.member.index();
  }
}

// Point-cloud members answer every query kind through the cloud's own tests.
TEST(ColliderQueryRules, PointCloudMembersAnswer) {
  Scene clouds;
  clouds.add(cloud_of({{0, 0, 0}, {1, 0, 0}}, 0.5f));
  EXPECT_TRUE(collider_vs_sphere({{0, 0, 1}, 0.6f}, clouds.collider));
  EXPECT_FALSE(collider_vs_sphere({{0, 0, 1}, 0.4f}, clouds.collider));
  EXPECT_TRUE(collider_vs_cuboid(aabb({1, 0, 1.2f}, {1, 1, 1}), clouds.collider));
  EXPECT_FALSE(collider_vs_cuboid(aabb({0, 0, 3}, {1, 1, 1}), clouds.collider));
  EXPECT_TRUE(collider_vs_cylinder(axis_shape<CylinderKind>({0, 0, 0.4f}, {0, 0, 2}, 1), clouds.collider));
  EXPECT_FALSE(collider_vs_cylinder(axis_shape<CylinderKind>({0, 0, 0.6f}, {0, 0, 2}, 1), clouds.collider));
}

// The smallest f32 radius r for which the cloud's own test accepts the sphere (c, r), searched
// from `guess` one step at a time (the test is monotone in r).
float smallest_accepted_radius(const Pointcloud& cloud, Vec3f c, float guess) {
  float r = guess;
  while (pointcloud_vs_sphere(cloud, {c, r})) r = std::nextafter(r, 0.0f);
  while (!pointcloud_vs_sphere(cloud, {c, r})) r = std::nextafter(r, inf);
  return r;
}

// A cloud in a collider against spheres exactly at the frontier of what the cloud accepts: the
// collider accepts them too, and so does the sphere's collider with the cloud as its query, and
// the two colliders either way round. Poses: f32 rotations of unit quaternions with and without
// a translation and a near-rigid scale that keeps_lengths accepts, for one point (with and
// without a point radius; its tree answers the reach of 100); two points with no pose.
TEST(ColliderQueryRules, PointCloudRowsPassTheCloudsFrontier) {
  std::mt19937 rng(29);
  std::normal_distribution<float> g;
  const float s = 1 + 0x1p-20f;
  for (int trial = 0; trial < 400; ++trial) {
    const bool two = trial % 4 == 3;
    const std::vector<Vec3f> points = two ? std::vector<Vec3f>{{1, 2, 3}, {-1.5f, 0.25f, -2}}
                                          : std::vector<Vec3f>{{40, -30, 20}};
    Pointcloud cloud = std::get<Pointcloud>(pointcloud_new(points, 0.0f, 1000.0f, trial % 2 ? 0.5f : 0.0f));
    Vec3f u = normalized(Vec3f{g(rng), g(rng), g(rng)});
    if (two) {
      u = scale(normalized(sub(points[0], points[1])), trial % 8 == 3 ? 1.0f : -1.0f);
    } else {
      const Vec3f t = trial % 3 ? vrell_test::random_point(rng, 50.0f) : Vec3f{0, 0, 0};
      const Quatf q0{g(rng), g(rng), g(rng), g(rng)};
      const float n = std::sqrt(((q0.x * q0.x + q0.y * q0.y) + q0.z * q0.z) + q0.w * q0.w);
      const Mat3f turn = quat_matrix({q0.x / n, q0.y / n, q0.z / n, q0.w / n});
      const Mat3f m = trial % 5 == 0 ? Mat3f{{s, 0, 0}, {0, s, 0}, {0, 0, s}} : turn;
      cloud = pointcloud_transformed(cloud, {m, t});
    }
    ASSERT_TRUE(pointcloud_pose_rigid(cloud));
    const Sphere row = member_bounding_sphere(cloud);
    const Vec3f c = add(row.center, scale(u, row.radius + 100.0f));
    const Sphere q{c, smallest_accepted_radius(cloud, c, 100.0f)};
    Collider with_cloud, with_sphere;
    collider_add_pointcloud(with_cloud, cloud);
    collider_add_sphere(with_sphere, q);
    ASSERT_TRUE(collider_vs_sphere(q, with_cloud)) << trial;
    ASSERT_TRUE(collider_vs_pointcloud(cloud, with_sphere)) << trial;
    ASSERT_TRUE(collider_vs_collider(with_cloud, with_sphere)) << trial;
    ASSERT_TRUE(collider_vs_collider(with_sphere, with_cloud)) << trial;
  }
}

// The smallest f32 radius r for which the cloud's own test accepts the sphere (c, r), by
// bisection of the radii's bit patterns (the test is monotone in r), the cloud within 1000 of c.
float frontier_radius(const Pointcloud& cloud, Vec3f c) {
  std::uint32_t lo = 0, hi = std::bit_cast<std::uint32_t>(1000.0f);
  while (hi - lo > 1) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (pointcloud_vs_sphere(cloud, {c, std::bit_cast<float>(mid)})) hi = mid;
    else lo = mid;
  }
  return std::bit_cast<float>(hi);
}

// A cloud that another collider holds is screened by the row that collider keeps for it, moved
// with it by the collider's rigid maps rather than taken again from the moved points, and a lone
// cloud asked directly by its own row: a sphere at the frontier of what the moved cloud of one
// point accepts (where the row, the point itself, leaves no room but its slack) is accepted
// either way round, and one a step inside it nowhere.
TEST(ColliderQueryRules, CloudsOfTheOtherColliderPassTheirFrontierThroughTheirRows) {
  std::mt19937 rng(31);
  std::normal_distribution<float> g;
  for (int trial = 0; trial < 300; ++trial) {
    const std::vector<Vec3f> points{vrell_test::random_point(rng, 5.0f)};  // its row is the point itself
    Collider moved;
    collider_add_pointcloud(moved, std::get<Pointcloud>(pointcloud_new(points, 0.0f, 1000.0f, 0.25f)));
    for (int step = 0; step <= trial % 3; ++step) {
      const Quatf q0{g(rng), g(rng), g(rng), g(rng)};
      const float n = std::sqrt(((q0.x * q0.x + q0.y * q0.y) + q0.z * q0.z) + q0.w * q0.w);
      moved = step % 2 ? collider_rotated(moved, Quatf{q0.x / n, q0.y / n, q0.z / n, q0.w / n})
                       : collider_translated(moved, vrell_test::random_point(rng, 50.0f));
    }
    const Pointcloud& cloud = moved.pointclouds.items.at(0);
    ASSERT_TRUE(pointcloud_pose_rigid(cloud));
    const Sphere row = member_bounding_sphere(cloud);
    const Vec3f c = add(row.center, scale(normalized(Vec3f{g(rng), g(rng), g(rng)}), row.radius + 100.0f));
    const float r = frontier_radius(cloud, c);
    for (const bool inside : {true, false}) {
      Collider with_sphere;
      collider_add_sphere(with_sphere, {c, inside ? r : std::nextafter(r, 0.0f)});
      ASSERT_EQ(collider_vs_collider(with_sphere, moved), inside) << trial;
      ASSERT_EQ(collider_vs_collider(moved, with_sphere), inside) << trial;
      ASSERT_EQ(collider_vs_pointcloud(cloud, with_sphere), inside) << trial;
    }
  }
}

// The sparse cylinder path of the sphere query: one cylinder of three near the sphere.
TEST(ColliderQueryRules, SparseCylindersAgainstSphere) {
  Scene s;
  s.add(axis_shape<CylinderKind>({0, 0, 0}, {0, 0, 2}, 1));
  s.add(axis_shape<CylinderKind>({50, 0, 0}, {50, 0, 2}, 1));
  s.add(axis_shape<CylinderKind>({-50, 0, 0}, {-50, 0, 2}, 1));
  s.add(axis_shape<CylinderKind>({0, 50, 0}, {0, 50, 2}, 1));
  const Collider& c = s.collider;
  struct Case {
    Sphere q;
    bool touches;
  };
  const Case cases[] = {
      {{{0, 0, 2.5f}, 0.5f}, true},          // on the cap, over the axis
      {{{0, 0, 2.6f}, 0.5f}, false},         // just beyond it
      {{{0.5f, 0, 3}, 0.9f}, false},          // beyond the cap, projecting into the disc
      {{{2, 0, 1}, 1}, true},               // against the side
      {{{1.5f, 0, 2.5f}, 0.70710677f}, true},  // at the rim
      {{{1.5f, 0, 2.5f}, 0.7f}, false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(collider_vs_sphere(k.q, c), k.touches) << k.q.center.x << " " << k.q.center.z;
    EXPECT_EQ(collides(AnyShapeRef(&k.q), view_of(s.members[0])), k.touches);
  }
}

// The cylinder query's own member tests: points at the caps and the side, the lowest rim point
// against planes, and a degenerate axis, which makes the cylinder a disc at p1.
TEST(ColliderQueryRules, CylinderQueryPointsAndPlanes) {
  const Cylinder q = axis_shape<CylinderKind>({0, 0, 0}, {0, 0, 2}, 1);
  const Cylinder tilted = axis_shape<CylinderKind>({0, 0, 0}, {2, 0, 2}, 1);
  const Cylinder disc = axis_shape<CylinderKind>({0, 0, 0}, {0, 0, 1e-4f}, 1);
  struct Case {
    const Cylinder* query;
    AnyShape member;  // a Sphere of radius 0 stands for a bare point
    bool touches;
  };
  const float rim = -std::sqrt(0.5f);  // the tilted rim's lowest point along (0, 0, 1)
  const Case cases[] = {
      {&q, Sphere{{0, 0, 0}, 0}, true},           // centre of the first cap
      {&q, Sphere{{0.6f, 0.8f, 2}, 0}, true},     // on the far rim
      {&q, Sphere{{1, 0, 1}, 0}, true},           // on the side
      {&q, Sphere{{0, 0, 2.0001f}, 0}, false},    // just beyond a cap, on the axis
      {&q, Sphere{{1.0001f, 0, 1}, 0}, false},
      {&q, Plane{{1, 0, 0}, -1}, true},            // axis perpendicular to the normal: side on the plane
      {&q, Plane{{1, 0, 0}, -1.0001f}, false},
      {&q, Plane{{0, 0, -1}, -2}, true},           // axis along the normal: the far cap on the plane
      {&q, Plane{{0, 0, -1}, -2.0001f}, false},
      {&tilted, Plane{{0, 0, 1}, rim}, true},      // the lowest rim point on the plane
      {&tilted, Plane{{0, 0, 1}, rim - 1e-4f}, false},
      {&disc, Sphere{{0.99f, 0, 0}, 0}, true},
      {&disc, Sphere{{0, 0, 1.001f}, 0}, false},
      {&disc, Plane{{1, 0, 0}, -1}, true},
      {&disc, Plane{{1, 0, 0}, -1.0001f}, false},
  };
  for (const Case& k : cases) {
    Scene s;
    if (const Sphere* p = std::get_if<Sphere>(&k.member); p && p->radius == 0)
      s.add_point(p->center);
    else
      s.add(k.member);
    EXPECT_EQ(collider_vs_cylinder(*k.query, s.collider), k.touches) << (&k - cases);
  }
}

// Dense capsule and cuboid sets where every bound overlaps the query's and nothing touches:
// capsules around the side, which even the capsule of the axis and radius misses (for a
// degenerate axis there is no such reject and the bounded exact tests decide), and boxes just
// beyond the far cap, which that capsule's round end reaches, so the box filter passes them to
// the exact tests. One touching member makes each set a contact.
TEST(ColliderQueryRules, CylinderQueryDenseSetsNearMisses) {
  const Cylinder q = axis_shape<CylinderKind>({0, 0, 0}, {0, 0, 2}, 1);
  const Cylinder disc = axis_shape<CylinderKind>({0, 0, 1}, {0, 0, 1e-4f}, 1);
  for (const Cylinder* query : {&q, &disc}) {
    Scene capsules;
    for (int i = 0; i < 8; ++i) {
      const float a = 0.785398f * static_cast<float>(i);
      const Vec3f c{1.6f * std::cos(a), 1.6f * std::sin(a), 1};
      const Vec3f t{std::sin(a), -std::cos(a), 0.5f};
      capsules.add(axis_shape<CapsuleKind>(sub(c, t), add(c, t), 0.5f));
    }
    EXPECT_FALSE(collider_vs_cylinder(*query, capsules.collider));
    capsules.add(axis_shape<CapsuleKind>({1.4f, 0, 1}, {1.4f, 0, 1.5f}, 0.45f));
    EXPECT_TRUE(collider_vs_cylinder(*query, capsules.collider));
  }
  Scene boxes;
  for (int i = 0; i < 8; ++i) {
    const float a = 0.785398f * static_cast<float>(i);
    boxes.add(aabb({0.5f * std::cos(a), 0.5f * std::sin(a), 2.3f}, {0.2f, 0.2f, 0.2f}));
  }
  EXPECT_FALSE(collider_vs_cylinder(q, boxes.collider));
  boxes.add(aabb({0, 0, 2.1f}, {0.2f, 0.2f, 0.2f}));
  EXPECT_TRUE(collider_vs_cylinder(q, boxes.collider));
}

// The member loop over a range of cylinder rows: an empty range reads nothing, a range past the
// store is an internal fault.
TEST(ColliderQueryRules, CylindersVsColliderRanges) {
  Scene rows;
  rows.add(axis_shape<CylinderKind>({10, 0, 0}, {10, 0, 2}, 1));
  rows.add(axis_shape<CylinderKind>({0, 0, 0}, {0, 0, 2}, 1));
  Scene target;
  target.add(Sphere{{0, 0, 3}, 1});
  const CapsuleSoa& store = rows.collider.cylinders.items;
  EXPECT_FALSE(cylinders_vs_collider(0, 1, target.collider, store));
  EXPECT_TRUE(cylinders_vs_collider(0, 2, target.collider, store));
  EXPECT_TRUE(cylinders_vs_collider(1, 2, target.collider, store));
  EXPECT_FALSE(cylinders_vs_collider(1, 1, target.collider, store));
  EXPECT_THROW(cylinders_vs_collider(2, 3, target.collider, store), lanewright::InternalFault);
}

// ---- collider against collider ------------------------------------------------------------

TEST(ColliderVsCollider, MemberPathMatchesEveryPair) {
  std::mt19937 rng(7);
  const unsigned kinds = kSpheres | kPoints | kCapsules | kCuboids | kCylinders | kSegments | kPolygons | kPolytopes | kLines | kRays | kPlanes;
  int hits = 0, total = 0;
  for (int i = 0; i < 150; ++i) {
    const Scene a = random_scene(rng, kinds & static_cast<unsigned>(rng()), 6.0f);
    const Scene b = random_scene(
        rng, (kSpheres | kPoints | kCapsules | kCuboids | kCylinders | kSegments | kLines) & static_cast<unsigned>(rng()),
        6.0f);
    bool want = false;
    for (const AnyShape& m : b.members) want = want || reference(m, a);
    for (Vec3f p : b.points) {
      for (const AnyShape& x : a.members) want = want || point_touches(x, p);
      for (Vec3f q : a.points) want = want || q == p;
    }
    ASSERT_EQ(collider_vs_collider(a.collider, b.collider), want) << i;
    hits += want;
    ++total;
  }
  EXPECT_GT(hits, total / 10);
  EXPECT_LT(hits, total - total / 10);
}

TEST(ColliderVsCollider, BoundingSpheresAndBounds) {
  Scene a, b;
  a.add(Sphere{{0, 0, 0}, 1});
  b.add(Sphere{{3, 0, 0}, 2});  // touching exactly
  EXPECT_TRUE(collider_vs_collider(a.collider, b.collider));
  Scene c;
  c.add(Sphere{{3.001f, 0, 0}, 2});
  EXPECT_FALSE(collider_vs_collider(a.collider, c.collider));
  // Multi-kind: the whole-collider spheres overlap, but no member bound reaches the other.
  Scene m;
  m.add(Sphere{{-10, 0, 0}, 1});
  m.add(LineSegment{{10, 0, 0}, {11, 0, 0}});
  Scene n;
  n.add(Sphere{{0, 0, 0}, 1});
  EXPECT_FALSE(collider_vs_collider(m.collider, n.collider));
  EXPECT_FALSE(collider_vs_collider(n.collider, m.collider));
  // A plane makes the bound check pass at once; the member path then decides.
  n.add(Plane{{1, 0, 0}, -9.5f});
  EXPECT_TRUE(collider_vs_collider(m.collider, n.collider));
  EXPECT_TRUE(collider_vs_collider(n.collider, m.collider));
  EXPECT_TRUE(collider_bounds_touch_sphere(n.collider, {{100, 0, 0}, 0}));
  EXPECT_FALSE(collider_bounds_touch_sphere(m.collider, {{0, 0, 0}, 1}));
  EXPECT_TRUE(collider_bounds_touch_sphere(m.collider, {{0, 0, 0}, 9}));
  // An empty other collider.
  EXPECT_FALSE(collider_vs_collider(a.collider, Collider{}));
}

}  // namespace
