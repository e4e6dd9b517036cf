// The member tree against the walk over every row: large colliders of every member kind, the odd
// ones among them (NaN and infinite values, radii below 0, boxes whose axes are not orthonormal,
// cylinders whose rdv is not their axis's, polytopes whose box misses their corners, polygons
// whose corners lie off their frame, clouds under poses that are not rigid), asked by queries of
// every kind (the odd ones among them too) and by other colliders, give the same answer through
// the tree as with it taken away, at every instruction-set level. Probes that graze members at
// the far edge of their rows fail the comparison as soon as a walk leaves out a row it needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "collider/adds.h"
#include "collider/near_rows.h"
#include "collider/query.h"
#include "collider/rebuild.h"
#include "collider/transforms.h"
#include "convex_polytope/box_fit.h"
#include "differential.h"
#include "dispatch_state.h"
#include "plane/convex.h"
#include "pointcloud/motion.h"
#include "pointcloud/pointcloud.h"
#include "member_sets/member_sets.h"
#include "shapes/any_shape.h"
#include "shapes/derive.h"
#include "vrell_test_util.h"

namespace {

using namespace vrell;
using kelvanor_test::LevelTest;
using lanewright::IsaLevel;
using vrell_test::inf;
using vrell_test::nan;
using vrell_test::random_point;

Vec3f unit(Vec3f v) { return scale(v, 1.0f / length(v)); }

Mat3f turn(std::mt19937& rng) {
  const Vec3f a = unit(random_point(rng, 1.0f));
  Vec3f b = random_point(rng, 1.0f);
  b = unit(sub(b, scale(a, dot(a, b))));
  return {a, b, cross(a, b)};
}

Cuboid box(Vec3f c, const Mat3f& m, Vec3f h) {
  Cuboid b{c, {m.c0, m.c1, m.c2}, h, false};
  b.axis_aligned = derive_axis_aligned(b.axes);
  return b;
}

using vrell_test::box_polytope;

ConvexPolygon polygon(Vec3f c, Vec3f normal, float r, int n) {
  std::vector<Vec2f> v;
  for (int i = 0; i < n; ++i) {
    const float a = 6.2831853f * float(i) / float(n);
    v.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return convex_polygon_new(c, normal, std::move(v));
}

// Five points about c, each of `radius` times the size (a radius below 0 or NaN for an odd cloud).
Pointcloud cloud(std::mt19937& rng, Vec3f c, float size, float radius = 0.05f) {
  std::vector<Vec3f> pts;
  for (int i = 0; i < 5; ++i) pts.push_back(add(c, random_point(rng, size)));
  return std::get<Pointcloud>(pointcloud_new(pts, 0.0f, 2.0f, radius * size));
}

// One member of each of twelve kinds by turns, about one unit across in a cube of side `span`; one
// in `odd` of them odd in one of the ways the header lists.
AnyShape member(std::mt19937& rng, int kind, float span, bool odd, float k = 1.0f) {
  std::uniform_real_distribution<float> size(0.1f * k, 0.8f * k);
  const Vec3f c = random_point(rng, span);
  const Vec3f d = random_point(rng, 1.0f);
  const int way = static_cast<int>(rng() % 3);
  switch (kind) {
    case 0: return Sphere{odd ? (way == 0 ? Vec3f{nan, 0, 0} : c) : c, odd ? (way == 1 ? -size(rng) : inf) : size(rng)};
    case 1: {
      Capsule k = derive_capsule_fields<CapsuleKind>(c, add(c, odd && way == 0 ? scale(d, 1e-4f) : d), size(rng) * 0.5f);
      if (odd && way == 1) k.radius = -k.radius;
      if (odd && way == 2) k.rdv = k.rdv * 3.0f;
      return k;
    }
    case 2: {
      Cuboid b = box(c, turn(rng), {size(rng), size(rng), size(rng)});
      if (odd && way == 0) b.axes[1] = scale(b.axes[1], 0.4f);  // a box read half again as large along it
      if (odd && way == 1) b.half_extents.y = -b.half_extents.y;
      if (odd && way == 2) b = box(c, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, b.half_extents);
      return b;
    }
    case 3: {
      Cylinder y = derive_capsule_fields<CylinderKind>(c, add(c, odd && way == 0 ? scale(d, 1e-4f) : d), size(rng) * 0.5f);
      if (odd && way == 1) y.rdv = y.rdv * 0.05f;  // reads the axis twenty times as long
      if (odd && way == 2) y.radius = -y.radius;
      return y;
    }
    case 4: {
      ConvexPolytope p = box_polytope(box(c, turn(rng), {size(rng), size(rng), size(rng)}));
      if (odd && way == 0) p.planes.clear();  // every point of its box inside
      if (odd && way == 1) p.obb.center = add(p.obb.center, {3, 0, 0});  // a box beside its corners
      if (odd && way == 2) p.obb.axes[0] = scale(p.obb.axes[0], 0.3f);
      return p;
    }
    case 5: {
      ConvexPolygon g = polygon(c, unit(d), size(rng), 3 + static_cast<int>(rng() % 4));
      if (odd) g.vertices_3d[0] = add(g.vertices_3d[0], {4, 0, 0});  // a corner off its frame
      return g;
    }
    case 6: return LineSegment{c, odd ? Vec3f{c.x, nan, c.z} : add(c, d)};
    case 7: return Plane{unit(d), -span * 2.0f};
    case 8: return Line{c, d};
    case 9: return Ray{c, d};
    case 10: {
      Pointcloud p = cloud(rng, c, size(rng), odd && way == 1 ? -1.0f : (odd && way == 2 ? nan : 0.05f));
      if (odd && way == 0) p = pointcloud_rotated(p, Mat3f{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}});
      return p;
    }
    default: return Sphere{c, 0.0f};
  }
}

struct Scene {
  Collider collider;
  std::vector<Vec3f> points;
};

Scene scene(std::mt19937& rng, int n, float span, int odd) {
  Scene s;
  for (int i = 0; i < n; ++i) {
    const int kind = static_cast<int>(rng() % 12);
    // Lines, rays and planes, which touch nearly everything, are rare.
    if ((kind == 7 || kind == 8 || kind == 9) && rng() % 40 != 0) continue;
    if (kind == 11) {
      const Vec3f p = random_point(rng, span);
      s.points.push_back(p);
      continue;
    }
    collider_add_shape(s.collider, member(rng, kind, span, odd != 0 && rng() % odd == 0));
  }
  // Bare points come in through their set, as a state gives them.
  s.collider.points = point_list_set_from_records(s.points);
  collider_rebuild_bounds(s.collider);
  return s;
}

Collider without_tree(const Collider& c) {
  Collider flat = c;
  flat.tree = MemberTree{};
  return flat;
}

bool ask(const AnyShape& q, const Collider& c) {
  return std::visit(
      [&](const auto& r) -> bool {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, Sphere>) return collider_vs_sphere(r, c);
        else if constexpr (std::is_same_v<R, Capsule>) return collider_vs_capsule(r, c);
        else if constexpr (std::is_same_v<R, Cuboid>) return collider_vs_cuboid(r, c);
        else if constexpr (std::is_same_v<R, Cylinder>) return collider_vs_cylinder(r, c);
        else if constexpr (std::is_same_v<R, ConvexPolytope>) return collider_vs_polytope(r, c);
        else if constexpr (std::is_same_v<R, ConvexPolygon>) return collider_vs_polygon(r, c);
        else if constexpr (std::is_same_v<R, Line>) return collider_vs_line(r, c);
        else if constexpr (std::is_same_v<R, Ray>) return collider_vs_ray(r, c);
        else if constexpr (std::is_same_v<R, LineSegment>) return collider_vs_segment(r, c);
        else if constexpr (std::is_same_v<R, Plane>) return collider_vs_plane(r, c);
        else return collider_vs_pointcloud(r, c);
      },
      q);
}

// Probes that graze the far edge of member rows: a sphere touching a member sphere from outside,
// one touching a capsule's end cap along its axis, one on a box's corner diagonal, a point on a
// bare point, each exactly as far as the touch allows in f32.
std::vector<AnyShape> grazing(const Collider& c, std::mt19937& rng, int count) {
  std::vector<AnyShape> out;
  const SphereColumns spheres = sphere_columns(c.spheres);
  // Along the axes, where a sphere's own box is no farther from the probe than the sphere.
  const Vec3f axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int k = 0; k < count && spheres.n; ++k) {
    const std::size_t i = rng() % spheres.n;
    const Vec3f d = axes[rng() % 6];
    const float r = 0.05f;
    out.push_back(Sphere{add({spheres.x[i], spheres.y[i], spheres.z[i]}, scale(d, spheres.r[i] + r)), r});
  }
  for (int k = 0; k < count && c.capsules.items.count; ++k) {
    const Capsule cap = capsule_soa_get<CapsuleKind>(c.capsules.items, rng() % c.capsules.items.count);
    const float len = length(cap.dir);
    if (!(len > 0.0f)) continue;
    const Vec3f u = scale(cap.dir, 1.0f / len);
    out.push_back(Sphere{add(add(cap.p1, cap.dir), scale(u, cap.radius + 0.05f)), 0.05f});
  }
  for (int k = 0; k < count && c.cuboids.items.count; ++k) {
    const Cuboid b = cuboid_soa_get(c.cuboids.items, rng() % c.cuboids.items.count);
    Vec3f corner = b.center;
    const float h[3] = {b.half_extents.x, b.half_extents.y, b.half_extents.z};
    for (int j = 0; j < 3; ++j) corner = add(corner, scale(b.axes[j], h[j]));
    out.push_back(Sphere{corner, 0.0f});
    out.push_back(Cuboid{corner, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.0f, 0.0f, 0.0f}, true});
  }
  for (int k = 0; k < count && !c.points.items.empty(); ++k)
    out.push_back(Sphere{c.points.items[rng() % c.points.items.size()], 0.0f});
  return out;
}

// Queries of every kind about the scene, a few odd ones among them.
std::vector<AnyShape> queries(std::mt19937& rng, float span, int n) {
  std::vector<AnyShape> out;
  std::uniform_real_distribution<float> size(0.05f, 2.0f);
  for (int i = 0; i < n; ++i) {
    const Vec3f c = random_point(rng, span);
    const Vec3f d = random_point(rng, 1.5f);
    const float s = size(rng);
    switch (i % 13) {
      case 0: out.push_back(Sphere{c, s}); break;
      case 1: out.push_back(derive_capsule_fields<CapsuleKind>(c, add(c, d), s * 0.5f)); break;
      case 2: out.push_back(box(c, turn(rng), {s, s * 0.5f, s * 0.3f})); break;
      case 3: out.push_back(derive_capsule_fields<CylinderKind>(c, add(c, d), s * 0.5f)); break;
      case 4: out.push_back(box_polytope(box(c, turn(rng), {s, s, s * 0.5f}))); break;
      case 5: out.push_back(polygon(c, unit(d), s, 5)); break;
      case 6: out.push_back(LineSegment{c, add(c, scale(d, 2.0f))}); break;
      case 7: out.push_back(Plane{unit(d), dot(unit(d), c)}); break;
      case 8: out.push_back(Line{c, d}); break;
      case 9: out.push_back(Ray{c, d}); break;
      case 10: out.push_back(cloud(rng, c, s)); break;
      case 11: {
        // Odd queries: a sphere of radius below 0, a capsule of NaN radius, a box whose axes are
        // not orthonormal, a cylinder whose rdv is not its axis's, a plane of short normal, a line
        // of degenerate direction, a cloud under a pose that is not rigid, a capsule marked
        // z-aligned whose axis is not (its bound then reads |dir.z| as its length).
        switch (rng() % 8) {
          case 0: out.push_back(Sphere{c, -s}); break;
          case 1: out.push_back(derive_capsule_fields<CapsuleKind>(c, add(c, d), nan)); break;
          case 2: {
            Cuboid b = box(c, turn(rng), {s, s, s});
            b.axes[0] = scale(b.axes[0], 0.25f);
            out.push_back(b);
            break;
          }
          case 3: {
            Cylinder y = derive_capsule_fields<CylinderKind>(c, add(c, d), s * 0.5f);
            y.rdv *= 0.1f;
            out.push_back(y);
            break;
          }
          case 4: out.push_back(Plane{scale(unit(d), 0.2f), dot(unit(d), c) * 0.2f}); break;
          case 5: out.push_back(Line{c, scale(d, 1e-5f)}); break;
          case 6: {
            Capsule k = derive_capsule_fields<CapsuleKind>(c, add(c, {3.0f * s, 0.0f, 0.1f}), 0.1f);
            k.z_aligned = true;
            out.push_back(k);
            break;
          }
          default: out.push_back(pointcloud_rotated(cloud(rng, c, s), Mat3f{{1.5f, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
        }
        break;
      }
      default: out.push_back(Sphere{c, s * 0.1f}); break;
    }
  }
  return out;
}

class MemberTreeWalks : public LevelTest {};

// The collider's own queries and the two orders of collides_other with a small and a large other
// collider: the same answers through the tree as without it.
TEST_P(MemberTreeWalks, AnswerAsTheWalkOverEveryRow) {
  KELVANOR_REQUIRE_LEVEL(GetParam());
  lanewright_test::DispatchState state;
  state.set(GetParam(), 0);
  std::mt19937 rng(77);
  int compared = 0, hits = 0;
  for (const auto& [n, span, odd] : {std::tuple{80, 3.0f, 0}, std::tuple{1200, 10.0f, 7}, std::tuple{3000, 14.0f, 11},
                                     std::tuple{3000, 4.0f, 0}}) {
    const Scene s = scene(rng, n, span, odd);
    ASSERT_TRUE(member_tree_covers(s.collider.tree, s.collider)) << n;
    const Collider flat = without_tree(s.collider);
    std::vector<AnyShape> qs = queries(rng, span * 1.1f, 400);
    for (AnyShape& g : grazing(s.collider, rng, 60)) qs.push_back(std::move(g));
    for (std::size_t i = 0; i < qs.size(); ++i) {
      const bool want = ask(qs[i], flat);
      ASSERT_EQ(ask(qs[i], s.collider), want) << "scene of " << n << ", query " << i << " of kind "
                                              << qs[i].index();
      hits += want;
      ++compared;
    }
    // Other colliders: a few members near one spot, and a whole second scene.
    for (int k = 0; k < 40; ++k) {
      Scene other = scene(rng, k % 4 == 0 ? 200 : 3, span * 0.2f, odd);
      const Collider moved = collider_translated(other.collider, random_point(rng, span));
      const Collider moved_flat = without_tree(moved);
      const bool want = collider_vs_collider(flat, moved_flat);
      ASSERT_EQ(collider_vs_collider(s.collider, moved), want) << n << " other " << k;
      ASSERT_EQ(collider_vs_collider(moved, s.collider), collider_vs_collider(moved_flat, flat)) << n << " other " << k;
      hits += want;
      ++compared;
    }
  }
  EXPECT_GT(hits, compared / 10);
  EXPECT_LT(hits, compared - compared / 10);
}

// Queries whose kernels over member spheres read farther than their own bound (a capsule marked
// z-aligned whose axis is not, a box and a plane-less polytope's box with an axis a quarter long)
// and a cylinder whose rdv is not its axis's, against scenes of spheres alone, where the sphere set
// alone decides: the tree gives the answers of every row.
TEST_P(MemberTreeWalks, OddQueriesReachWhatTheirKernelsRead) {
  KELVANOR_REQUIRE_LEVEL(GetParam());
  lanewright_test::DispatchState state;
  state.set(GetParam(), 0);
  std::mt19937 rng(31);
  Collider c;
  for (int i = 0; i < 4000; ++i) collider_add_sphere(c, {random_point(rng, 10.0f), 0.15f});
  member_tree_grow(c.tree, c);
  const Collider flat = without_tree(c);
  int hits = 0, total = 0;
  for (int i = 0; i < 400; ++i) {
    const Vec3f p = random_point(rng, 10.0f);
    const Vec3f d = scale(unit(random_point(rng, 1.0f)), 3.0f);
    std::vector<AnyShape> qs;
    Capsule k = derive_capsule_fields<CapsuleKind>(p, add(p, {d.x, d.y, 0.05f}), 0.05f);
    k.z_aligned = true;
    qs.push_back(k);
    Cuboid b = box(p, turn(rng), {0.5f, 0.5f, 0.5f});
    b.axes[0] = scale(b.axes[0], 0.25f);
    b.axis_aligned = false;
    qs.push_back(b);
    ConvexPolytope q = box_polytope(box(p, turn(rng), {0.5f, 0.5f, 0.5f}));
    q.planes.clear();  // every point of its box inside
    q.obb.axes[1] = scale(q.obb.axes[1], 0.25f);
    q.obb.axis_aligned = false;
    qs.push_back(q);
    Cylinder y = derive_capsule_fields<CylinderKind>(p, add(p, scale(d, 0.2f)), 0.1f);
    y.rdv *= 0.01f;
    qs.push_back(y);
    for (const AnyShape& query : qs) {
      const bool want = ask(query, flat);
      ASSERT_EQ(ask(query, c), want) << "query " << i << " of kind " << query.index();
      hits += want;
      ++total;
    }
  }
  EXPECT_GT(hits, total / 10);
}

// Two colliders of one column kind each (spheres, capsules, boxes or cylinders), which the walk
// over every member decides by one store-against-store operation, and through a tree by each
// member of the other asking the receiver: the same answers.
TEST_P(MemberTreeWalks, SingleKindPairsAnswerAsTheirStoreOperations) {
  KELVANOR_REQUIRE_LEVEL(GetParam());
  lanewright_test::DispatchState state;
  state.set(GetParam(), 0);
  std::mt19937 rng(12);
  const int kinds[] = {0, 1, 2, 3};
  int hits = 0, total = 0;
  for (int trial = 0; trial < 60; ++trial) {
    const int ka = kinds[rng() % 4], kb = kinds[rng() % 4];
    Collider a, b;
    const int na = trial % 3 == 0 ? 300 : 90, nb = trial % 2 == 0 ? 5 : 120;
    for (int i = 0; i < na; ++i) collider_add_shape(a, member(rng, ka, 4.0f, i % 13 == 0));
    for (int i = 0; i < nb; ++i) collider_add_shape(b, member(rng, kb, 1.5f, i % 13 == 0));
    member_tree_grow(a.tree, a);
    b = collider_translated(b, random_point(rng, 4.0f));
    const bool want = collider_vs_collider(without_tree(a), without_tree(b));
    ASSERT_EQ(collider_vs_collider(a, b), want) << trial << " kinds " << ka << " " << kb;
    ASSERT_EQ(collider_vs_collider(b, a), collider_vs_collider(without_tree(b), without_tree(a))) << trial;
    hits += want;
    ++total;
  }
  EXPECT_GT(hits, total / 10);
  EXPECT_LT(hits, total - total / 10);
}

// Two large colliders of ordinary members, each with its tree: the members of the other near a row
// of the receiver ask it, and a pair that grazes (a sphere of the other touching one of the
// receiver's along an axis) is found as every member finds it.
TEST_P(MemberTreeWalks, TwoTreesAnswerAsEveryMemberOfTheOther) {
  KELVANOR_REQUIRE_LEVEL(GetParam());
  lanewright_test::DispatchState state;
  state.set(GetParam(), 0);
  std::mt19937 rng(41);
  const Vec3f axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  int hits = 0, total = 0;
  const int kinds[] = {0, 1, 2, 3, 4, 5, 6, 10};
  const auto sparse = [&](int n, float span) {
    Collider c;
    for (int i = 0; i < n; ++i) collider_add_shape(c, member(rng, kinds[rng() % 8], span, false, 0.3f));
    member_tree_grow(c.tree, c);
    return c;
  };
  for (int trial = 0; trial < 40; ++trial) {
    const Collider a = sparse(1000, 16.0f);
    Collider b = collider_translated(sparse(150, 2.0f), random_point(rng, 12.0f));
    if (trial % 3 == 0 && a.spheres.count != 0) {
      const SphereColumns s = sphere_columns(a.spheres);
      const std::size_t i = rng() % s.n;
      collider_add_sphere(b, {add({s.x[i], s.y[i], s.z[i]}, scale(axes[rng() % 6], s.r[i] + 0.05f)), 0.05f});
      member_tree_grow(b.tree, b);
    }
    ASSERT_TRUE(member_tree_covers(b.tree, b));
    const bool want = collider_vs_collider(without_tree(a), without_tree(b));
    ASSERT_EQ(collider_vs_collider(a, b), want) << trial;
    ASSERT_EQ(collider_vs_collider(b, a), collider_vs_collider(without_tree(b), without_tree(a))) << trial;
    hits += want;
    ++total;
  }
  EXPECT_GT(hits, total / 10);
  EXPECT_LT(hits, total - total / 10);
}

// Planes, lines and rays keep no row in a tree. A collider holding one beside another collider
// whose members it reaches, with no row of its own near them, so that only the other's members
// that reach it decide: both orders of collides_other, each side large (its queries walk its tree),
// of some hundred rows (a tree for collides_other alone) or of a few rows (none), give the answers
// of the walk over every member, and both answers occur. The table's last rows: a polygon whose
// corner lies off its frame, its row short of the plane and the corner past it, and members that
// are not finite, whose tests bound nothing.
TEST_P(MemberTreeWalks, RowlessMembersAnswerThroughTheTrees) {
  KELVANOR_REQUIRE_LEVEL(GetParam());
  lanewright_test::DispatchState state;
  state.set(GetParam(), 0);
  std::mt19937 rng(59);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  // Members of every bounded kind about the origin, within 6 on every axis.
  const int kinds[] = {0, 1, 2, 3, 4, 5, 6, 10};
  const auto rows = [&](int n) {
    Collider c;
    for (int i = 0; i < n; ++i) collider_add_shape(c, member(rng, kinds[rng() % 8], 4.0f, false));
    return c;
  };
  // The far side lies within x = 34 .. 46; a plane's half-space or a path from x = 30 to 55 reaches
  // some of it or none.
  const auto rowless = [&](int way) -> AnyShape {
    const float t = 42.5f + 12.5f * u(rng);
    const Vec3f n = unit({-1.0f, 0.2f * u(rng), 0.2f * u(rng)});
    switch (way) {
      case 0: return Plane{n, -t};                      // x beyond about t
      case 1: return Plane{scale(n, 0.3f), -t * 0.3f};  // the same, its normal short
      case 2: return Line{{t, 12.0f * u(rng), 12.0f * u(rng)}, {0.0f, u(rng), u(rng)}};
      case 3: return Ray{{t, 6.0f * u(rng), 6.0f * u(rng)}, {1.0f, u(rng), u(rng)}};
      case 4: return Plane{{-1.0f, 0.0f, 0.0f}, -48.5f};  // x >= 48.5: a polygon's corner alone (below)
      case 5: return Plane{{nan, 0.0f, 0.0f}, 0.0f};
      default: return Line{{40.0f, 0.0f, 0.0f}, {0.0f, inf, 0.0f}};
    }
  };
  int hits = 0, total = 0;
  for (const int owner_n : {900, 200, 20})
    for (const int far_n : {900, 200, 30})
      for (int way = 0; way < 7; ++way)
        for (int trial = 0; trial < (way < 4 ? 4 : 1); ++trial) {
          SCOPED_TRACE(testing::Message() << owner_n << " beside " << far_n << ", way " << way << ", trial " << trial);
          Collider owner = rows(owner_n);
          collider_add_shape(owner, rowless(way));
          member_tree_grow(owner.tree, owner);
          Collider far = rows(far_n);
          if (way == 4) {
            // Its row at x = 46.5 (40 + 6.5), short of the half-space, where every other member of
            // the far side lies below x = 46; its first corner at x = 50.5.
            ConvexPolygon g = polygon({6.5f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.3f, 4);
            g.vertices_3d[0] = add(g.vertices_3d[0], {4.0f, 0.0f, 0.0f});
            collider_add_polygon(far, std::move(g));
          }
          member_tree_grow(far.tree, far);
          far = collider_translated(far, {40.0f, 0.0f, 0.0f});
          const bool want = collider_vs_collider(without_tree(owner), without_tree(far));
          ASSERT_EQ(collider_vs_collider(owner, far), want);
          ASSERT_EQ(collider_vs_collider(far, owner), collider_vs_collider(without_tree(far), without_tree(owner)));
          if (way == 4) EXPECT_TRUE(want);
          hits += want;
          ++total;
        }
  EXPECT_GT(hits, total / 10);
  EXPECT_LT(hits, total - total / 10);
}

// Radii below 0 make the screens of rows no longer grow with distance: a sphere of radius -1 and
// a cloud of point radius -0.5 beside it, among members far off, answer through the trees as the
// walk over every member does (the screens of the colliders' rows included).
TEST_P(MemberTreeWalks, RadiiBelowZeroPassTheSameScreens) {
  KELVANOR_REQUIRE_LEVEL(GetParam());
  lanewright_test::DispatchState state;
  state.set(GetParam(), 0);
  std::mt19937 rng(3);
  int compared = 0;
  for (float gap : {0.0f, 0.4f, 0.9f, 1.6f, 3.0f}) {
    Collider self, other;
    collider_add_sphere(self, {{0, 0, 0}, -1.0f});
    for (int i = 0; i < 100; ++i) collider_add_shape(self, member(rng, static_cast<int>(rng() % 4), 2.0f, false));
    self = collider_translated(self, {0, 0, 0});
    Collider shifted;
    for (int i = 0; i < 100; ++i) collider_add_shape(shifted, member(rng, 1 + static_cast<int>(rng() % 3), 2.0f, false));
    shifted = collider_translated(shifted, {40, 0, 0});
    collider_add_pointcloud(other, std::get<Pointcloud>(pointcloud_new(std::vector<Vec3f>{{gap, 0, 0}, {gap, 0.1f, 0}}, 0.0f, 2.0f, -0.5f)));
    for (const Collider* o : {&other, &shifted}) {
      Collider both = other;
      if (o == &shifted) collider_merge(both, Collider(shifted));
      member_tree_grow(both.tree, both);
      ASSERT_EQ(collider_vs_collider(self, both), collider_vs_collider(without_tree(self), without_tree(both))) << gap;
      ASSERT_EQ(collider_vs_collider(both, self), collider_vs_collider(without_tree(both), without_tree(self))) << gap;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 10);
}

KELVANOR_INSTANTIATE_LEVELS(MemberTreeWalks);
INSTANTIATE_TEST_SUITE_P(Scalar, MemberTreeWalks, ::testing::Values(IsaLevel::scalar),
                         ::kelvanor_test::level_param_name);

// Every node's box holds its children's and every leaf's rows' boxes; every row of the collider is
// in the tree once or among the loose rows once; the loose rows are exactly those a tree made anew
// keeps loose (the irregular ones), and the reach bounds |x| + |y| + |z| + r of every held row.
void expect_sound(const Collider& c, const std::string& what) {
  SCOPED_TRACE(what);
  const MemberTree& t = c.tree;
  ASSERT_TRUE(member_tree_covers(t, c));
  std::vector<RowRef> loose = t.loose, fresh = member_tree_of(c).loose;
  std::sort(loose.begin(), loose.end());
  std::sort(fresh.begin(), fresh.end());
  EXPECT_EQ(loose, fresh);
  std::vector<std::vector<int>> seen(kRowSets);
  for (int s = 0; s < kRowSets; ++s) seen[s].assign(set_rows(c, s).count, 0);
  for (RowRef r : t.loose) ++seen[ref_set(r)][ref_row(r)];
  const auto inside = [](Vec3f lo, Vec3f hi, Vec3f l2, Vec3f h2) {
    return lo.x <= l2.x && lo.y <= l2.y && lo.z <= l2.z && hi.x >= h2.x && hi.y >= h2.y && hi.z >= h2.z;
  };
  for (const TreeNode& n : t.nodes)
    for (int k = 0; k < n.lanes; ++k) {
      const Vec3f lo{n.lo[0][k], n.lo[1][k], n.lo[2][k]}, hi{n.hi[0][k], n.hi[1][k], n.hi[2][k]};
      if (n.count[k] == 0) {
        const TreeNode& c = t.nodes[n.child[k]];
        for (int j = 0; j < c.lanes; ++j)
          EXPECT_TRUE(inside(lo, hi, {c.lo[0][j], c.lo[1][j], c.lo[2][j]}, {c.hi[0][j], c.hi[1][j], c.hi[2][j]}));
        continue;
      }
      for (std::uint32_t j = 0; j < n.count[k]; ++j) {
        const RowRef r = t.refs[n.child[k] + j];
        ++seen[ref_set(r)][ref_row(r)];
        const SphereColumns rows = sphere_columns(set_rows(c, ref_set(r)));
        const std::uint32_t i = ref_row(r);
        const Vec3f rlo{rows.x[i] - rows.r[i], rows.y[i] - rows.r[i], rows.z[i] - rows.r[i]};
        const Vec3f rhi{rows.x[i] + rows.r[i], rows.y[i] + rows.r[i], rows.z[i] + rows.r[i]};
        EXPECT_TRUE(inside(lo, hi, rlo, rhi)) << "set " << ref_set(r) << " row " << i;
        const float l1 = ((std::fabs(rows.x[i]) + std::fabs(rows.y[i])) + std::fabs(rows.z[i])) + rows.r[i];
        EXPECT_LE(l1, t.reach) << "set " << ref_set(r) << " row " << i;
      }
    }
  for (int s = 0; s < kRowSets; ++s)
    for (std::size_t i = 0; i < seen[s].size(); ++i) EXPECT_EQ(seen[s][i], 1) << "set " << s << " row " << i;
}

// Two nodes alike bit for bit in every field.
bool same_node(const TreeNode& x, const TreeNode& y) {
  return std::memcmp(x.lo, y.lo, sizeof x.lo) == 0 && std::memcmp(x.hi, y.hi, sizeof x.hi) == 0 &&
         std::memcmp(x.child, y.child, sizeof x.child) == 0 && std::memcmp(x.count, y.count, sizeof x.count) == 0 &&
         x.lanes == y.lanes;
}

TEST(MemberTree, FollowsEveryWriterOfRows) {
  std::mt19937 rng(5);
  Scene a = scene(rng, 900, 10.0f, 9);
  expect_sound(a.collider, "made from sets");
  // The writers of many rows grow the tree once, when their change is done; an add, after each.
  Collider grown = a.collider;
  for (int i = 0; i < 500; ++i) {
    collider_add_shape(grown, member(rng, static_cast<int>(rng() % 7), 10.0f, i % 9 == 0));
    member_tree_grow(grown.tree, grown);
  }
  expect_sound(grown, "adds");
  Collider small;
  for (int i = 0; i < 70; ++i) collider_add_sphere(small, {random_point(rng, 2.0f), 0.3f});
  EXPECT_FALSE(member_tree_covers(small.tree, small));  // adds leave the tree to their caller
  member_tree_grow(small.tree, small);
  expect_sound(small, "adds past the threshold");
  Collider merged = a.collider;
  collider_merge(merged, Collider(small));
  member_tree_grow(merged.tree, merged);
  expect_sound(merged, "a small merge");
  Collider big = small;
  collider_merge(big, Collider(a.collider));
  member_tree_grow(big.tree, big);
  expect_sound(big, "a large merge");
  const Mat3f m = turn(rng);
  expect_sound(collider_translated(a.collider, {1e3f, -2e3f, 5.0f}), "translated");
  expect_sound(collider_rotated(a.collider, m), "rotated");
  expect_sound(collider_rotated(a.collider, Quatf{0.1f, 0.2f, 0.3f, 0.9273618f}), "rotated by a quaternion");
  expect_sound(collider_transformed(a.collider, {{{2, 0, 0}, {0, 0.5f, 0}, {0, 0, 1}}, {1, 2, 3}}), "stretched");
  expect_sound(std::get<Collider>(collider_scaled(a.collider, -1.5f)), "scaled");
  // A stretch makes the boxes' axes no longer orthonormal and its inverse makes them so again: the
  // refit of each moves rows between the tree and the loose rows, and reaches as far as they lie.
  // Boxes and spheres alone, for a cloud's row turns infinite under a stretch, which makes a new
  // tree whatever the boxes do.
  Collider boxes;
  for (int i = 0; i < 400; ++i) {
    collider_add_cuboid(boxes, box(random_point(rng, 10.0f), turn(rng), {0.2f, 0.1f, 0.3f}));
    collider_add_sphere(boxes, {random_point(rng, 10.0f), 0.2f});
  }
  member_tree_grow(boxes.tree, boxes);
  const Affine3f stretch{{{4, 0, 0}, {0, 0.5f, 0}, {0, 0, 1}}, {0, 0, 0}};
  const Affine3f back{{{0.25f, 0, 0}, {0, 2, 0}, {0, 0, 1}}, {0, 0, 0}};
  const Collider stretched = collider_transformed(boxes, stretch);
  ASSERT_EQ(stretched.tree.loose.size(), 400u);
  expect_sound(stretched, "stretched far");
  expect_sound(collider_transformed(stretched, back), "stretched far and back");
  expect_sound(collider_translated(stretched, {3e3f, 0, 0}), "stretched far and translated");
  EXPECT_FALSE(member_tree_covers(Collider{}.tree, Collider{}));
  Collider few;
  for (int i = 0; i < 20; ++i) collider_add_sphere(few, {random_point(rng, 2.0f), 0.3f});
  member_tree_grow(few.tree, few);
  EXPECT_FALSE(few.tree.built);  // few rows are walked whole
  // A collider added to one member at a time, across the threshold: after each add its tree is
  // the one made for its rows at once in what it covers (none below the threshold, its counts).
  Collider one_by_one;
  for (int i = 0; i < 70; ++i) {
    collider_add(one_by_one, member(rng, i % 7, 2.0f, i % 5 == 0));
    const MemberTree made = member_tree_of(one_by_one);
    ASSERT_EQ(one_by_one.tree.built, made.built) << "add " << i;
    EXPECT_EQ(one_by_one.tree.rows, made.rows) << "add " << i;
    for (int s = 0; s < kRowSets; ++s) EXPECT_EQ(one_by_one.tree.counts[s], made.counts[s]) << "add " << i;
    if (!made.built) EXPECT_TRUE(one_by_one.tree.nodes.empty() && one_by_one.tree.loose.empty()) << "add " << i;
  }
  expect_sound(one_by_one, "adds one at a time past the threshold");
}

// A writer below the binding that adds rows and leaves the tree as it was (collider_add_shape):
// the tree no longer covers the rows, so nothing trusts it, neither the reach that screens the
// collider's rows (member_rows_reach) nor its boxes: a member added far from the others is found
// by queries and by the screens of collides_other, the other's clouds' slack among them.
TEST(MemberTree, AStaleTreeIsNeverTrusted) {
  std::mt19937 rng(31);
  Scene a = scene(rng, 1200, 10.0f, 0);
  member_tree_grow(a.collider.tree, a.collider);
  ASSERT_TRUE(member_tree_covers(a.collider.tree, a.collider));
  Collider c = a.collider;
  const Sphere far{{4e3f, -1e3f, 2e3f}, 1.0f};
  collider_add_sphere(c, far);
  ASSERT_TRUE(c.tree.built);
  EXPECT_FALSE(member_tree_covers(c.tree, c));
  EXPECT_GE(member_rows_reach(c), 7001.0f);
  const Sphere touch{{far.center.x + 1.5f, far.center.y, far.center.z}, 0.6f};
  EXPECT_TRUE(collider_vs_sphere(touch, c));
  EXPECT_TRUE(ask(Line{{far.center.x, far.center.y, 0}, {0, 0, 1}}, c));
  Collider other;
  for (int i = 0; i < 80; ++i)
    collider_add_sphere(other, {add(touch.center, random_point(rng, 0.3f)), 0.05f});
  // A cloud under a stretch, whose tests reach past its row by a share of the rows' reach.
  const Vec3f at{touch.center.x / 1.5f, touch.center.y, touch.center.z};
  collider_add_pointcloud(other, pointcloud_rotated(cloud(rng, at, 0.2f), Mat3f{{1.5f, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  member_tree_grow(other.tree, other);
  EXPECT_TRUE(collider_vs_collider(c, other));
  EXPECT_TRUE(collider_vs_collider(other, c));
  EXPECT_EQ(collider_vs_collider(c, other), collider_vs_collider(without_tree(c), other));
}

// Centres whose spread leaves the cells of the codes no room (all in one point, a span past the
// largest float, one of a few subnormal steps, a cluster beside one far row): every row still in
// the tree once, under boxes that hold it, and queries answer as without the tree.
TEST(MemberTree, OddSpreadsOfCentresStillPlaceEveryRow) {
  std::mt19937 rng(19);
  const float tiny = std::numeric_limits<float>::denorm_min();
  const std::vector<std::pair<const char*, std::function<Vec3f(int)>>> spreads = {
      {"one point", [](int) { return Vec3f{1, 2, 3}; }},
      {"past the largest float", [](int i) { return Vec3f{i % 2 ? 3e38f : -3e38f, float(i % 7), 0}; }},
      {"subnormal steps", [&](int i) { return Vec3f{tiny * float(i % 3), 0, tiny * float(i % 5)}; }},
      {"a cluster and a far row", [&](int i) { return i == 0 ? Vec3f{1e30f, 0, 0} : random_point(rng, 1e-3f); }},
  };
  for (const auto& [what, centre] : spreads) {
    Collider c;
    for (int i = 0; i < 700; ++i) collider_add_sphere(c, {centre(i), 0.01f});
    member_tree_grow(c.tree, c);
    expect_sound(c, what);
    EXPECT_TRUE(c.tree.loose.empty()) << what;
    const Collider flat = without_tree(c);
    for (int i = 0; i < 50; ++i) {
      const Sphere q{centre(static_cast<int>(rng() % 700)), i % 2 ? 0.005f : 0.0f};
      ASSERT_EQ(collider_vs_sphere(q, c), collider_vs_sphere(q, flat)) << what << ", query " << i;
    }
  }
}

// Large builds between builds of other sizes and from two threads at once: every build makes the
// tree a build alone makes.
TEST(MemberTree, LargeBuildsFromTwoThreadsMakeTheTreesOfABuildAlone) {
  std::mt19937 rng(23);
  const auto spheres = [&](int n, float edge) {
    Collider c;
    for (int i = 0; i < n; ++i) collider_add_sphere(c, {random_point(rng, edge), 0.1f});
    return c;
  };
  const Collider small = spheres(1000, 5.0f), large = spheres(300000, 60.0f), larger = spheres(450000, 70.0f);
  const auto same = [](const MemberTree& a, const MemberTree& b) {
    if (a.nodes.size() != b.nodes.size() || a.refs != b.refs || a.loose != b.loose) return false;
    for (std::size_t i = 0; i < a.nodes.size(); ++i)
      if (!same_node(a.nodes[i], b.nodes[i])) return false;
    return true;
  };
  const std::vector<const Collider*> order = {&large, &small, &larger, &large, &larger, &small};
  std::vector<MemberTree> alone;
  for (const Collider* c : order) alone.push_back(member_tree_of(*c));
  Collider held = large;
  held.tree = alone[0];
  expect_sound(held, "a large build");
  held = larger;
  held.tree = alone[2];
  expect_sound(held, "a larger one");
  std::vector<std::vector<MemberTree>> made(2);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 2; ++round)
        for (const Collider* c : order) made[t].push_back(member_tree_of(*c));
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 2; ++t)
    for (std::size_t k = 0; k < made[t].size(); ++k)
      EXPECT_TRUE(same(made[t][k], alone[k % order.size()])) << "thread " << t << ", build " << k;
}

// A member grazed along a world axis far from the origin, where f32 rounds by more than the gap, by
// a query stepped one float at a time across the touch, through each walk of the tree: a ball (a
// sphere), a half-space (a plane), a path (a line), a small collider's rows (collides_other both
// ways) and two trees descended together. At every step the tree answers as the walk over every
// row does, and each sweep crosses the touch (both answers occur). Without the rounding that the
// tree's boxes hold their rows by (held_radius), or that a walk reaches past its query by
// (walk_reach, the half-space's and the path's), some step leaves the member out.
TEST(MemberTree, GrazesFarFromTheOriginAnswerAsTheWalkOverEveryRow) {
  std::mt19937 rng(31);
  const auto coord = [](Vec3f& v, int a) -> float& { return a == 0 ? v.x : a == 1 ? v.y : v.z; };
  const auto at_axis = [](Vec3f v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; };
  const auto along = [&](int a, float by) {
    Vec3f e{0, 0, 0};
    coord(e, a) = by;
    return e;
  };
  int sweeps = 0;
  for (const Vec3f target : {Vec3f{30000.3f, 1200.7f, -2500.1f}, Vec3f{-7000.9f, 45000.2f, 310.5f},
                             Vec3f{613.37f, -98.1f, 120000.4f}}) {
    const float rt = 0.37f, rq = 0.21f;
    // The target and members below it on every axis, 2 to 40 away, so that the tree is deep and the
    // target alone lies above each of its coordinates.
    Collider c;
    collider_add_sphere(c, {target, rt});
    std::uniform_real_distribution<float> below(-40.0f, -2.0f);
    while (c.spheres.count < 900) collider_add_sphere(c, {add(target, {below(rng), below(rng), below(rng)}), 0.3f});
    member_tree_grow(c.tree, c);
    ASSERT_TRUE(member_tree_walks(c.tree, c));
    const Collider flat = without_tree(c);
    for (int a = 0; a < 3; ++a)
      for (const float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(testing::Message() << "target " << target.x << ", axis " << a << ", side " << side);
        // `ask(on, at)` for the floats from 24 below `from` to 24 past it outward, through the tree
        // and without it.
        const auto sweep = [&](const char* walk, float from, auto&& ask) {
          SCOPED_TRACE(walk);
          bool seen[2] = {false, false};
          float at = from;
          for (int k = 0; k < 24; ++k) at = std::nextafter(at, -side * INFINITY);
          for (int k = -24; k <= 24; ++k, at = std::nextafter(at, side * INFINITY)) {
            const bool through = ask(c, at), every = ask(flat, at);
            ASSERT_EQ(through, every) << "step " << k;
            seen[every] = true;
          }
          EXPECT_TRUE(seen[0] && seen[1]) << "the sweep does not cross the touch";
          ++sweeps;
        };
        const Vec3f touch = add(target, along(a, side * (rt + rq)));
        sweep("a sphere", at_axis(touch, a), [&](const Collider& on, float x) {
          Vec3f q = touch;
          coord(q, a) = x;
          return collider_vs_sphere({q, rq}, on);
        });
        if (side > 0)  // the half-space above d along the axis, its normal pointing down
          sweep("a plane", at_axis(target, a) + rt, [&](const Collider& on, float d) {
            return collider_vs_plane({along(a, -1.0f), -d}, on);
          });
        const int b = (a + 1) % 3;
        const Vec3f passes = add(target, along(a, side * rt));
        sweep("a line", at_axis(passes, a), [&](const Collider& on, float x) {
          Vec3f o = passes;
          coord(o, a) = x;
          return collider_vs_line({o, along(b, 1.0f)}, on);
        });
        const auto small_at = [&](float x) {
          Vec3f q = touch;
          coord(q, a) = x;
          Collider small;
          collider_add_sphere(small, {q, rq});
          return small;
        };
        sweep("a small collider's rows", at_axis(touch, a), [&](const Collider& on, float x) {
          const Collider small = small_at(x);
          const bool asks = collider_vs_collider(small, on), asked = collider_vs_collider(on, small);
          EXPECT_EQ(asks, asked);
          return asks;
        });
        sweep("two trees", at_axis(touch, a), [&](const Collider& on, float x) {
          // The grazing sphere among others on the far side of it, away from every member of c.
          Collider other = small_at(x);
          for (int i = 0; i < 80; ++i) {
            const Vec3f d = random_point(rng, 1.0f);
            collider_add_sphere(other, {add(touch, add(along(a, side * 3.0f), d)), 0.2f});
          }
          if (on.tree.built) member_tree_grow(other.tree, other);
          const bool asks = collider_vs_collider(other, on), asked = collider_vs_collider(on, other);
          EXPECT_EQ(asks, asked);
          return asks;
        });
      }
  }
  EXPECT_EQ(sweeps, 3 * (6 * 4 + 3));
}

// A small query in a large collider visits a few of its rows, not all.
TEST(MemberTree, VisitsTheRowsNearTheQuery) {
  std::mt19937 rng(8);
  Collider c;
  for (int i = 0; i < 20000; ++i) collider_add_sphere(c, {random_point(rng, 30.0f), 0.1f});
  member_tree_grow(c.tree, c);
  const NearRows near = near_ball(c, {{0, 0, 0}, 0.2f}, 0.0f);
  const RowScope rows = near.of(kSphereRows);
  EXPECT_FALSE(rows.every());
  EXPECT_LT(rows.count, 100u);
  for (std::size_t k = 0; k < rows.count; ++k) EXPECT_LT(rows.rows[k], 20000u);
}

// Turns round a cylinder's axis and keep its rdv: a collider of cylinders and boxes turned step by
// step keeps them in its tree, where queries visit only those near them.
TEST(MemberTree, TurnsKeepRegularMembersInTheTree) {
  std::mt19937 rng(12);
  Collider c;
  for (int i = 0; i < 400; ++i) {
    const Vec3f p = random_point(rng, 20.0f);
    collider_add_cylinder(c, derive_capsule_fields<CylinderKind>(p, add(p, random_point(rng, 0.5f)), 0.1f));
    collider_add_cuboid(c, box(random_point(rng, 20.0f), turn(rng), {0.2f, 0.1f, 0.3f}));
  }
  member_tree_grow(c.tree, c);
  for (int step = 0; step < 12; ++step) {
    c = collider_rotated(c, Quatf{0.1f, 0.2f, 0.3f, 0.9273618f});
    ASSERT_TRUE(member_tree_covers(c.tree, c));
    EXPECT_TRUE(c.tree.loose.empty()) << "after " << step + 1 << " turns, " << c.tree.loose.size() << " rows loose";
  }
}

}  // namespace
