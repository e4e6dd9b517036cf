// Collider against collider: cheap rejects, one store-against-store operation for two
// single-kind colliders of column-store kinds, else every member of other against self.
#include <algorithm>
#include <cmath>

#include "pointcloud/pointcloud_vs_shape.h"
#include "collider/adds.h"
#include "collider/near_rows.h"
#include "collider/pointclouds.h"
#include "collider/query.h"
#include "collider/query_steps.h"
#include "column_kernels/capsules_cuboids/capsule_cuboid_entries.h"
#include "column_kernels/cylinders/cylinder_entries.h"
#include "collider/query_kernels.h"
#include "cylinder/cylinder_vs_cylinder.h"
#include "pointcloud/bounds.h"
#include "member_sets/rows_slack.h"
#include "column_kernels/spheres/spheres_vs_spheres.h"

namespace vrell {

namespace {

constexpr ShapeKindMask kColumnKinds = kMaskSpheres | kMaskCapsules | kMaskCuboids | kMaskCylinders;

bool multi_kind(ShapeKindMask m) { return (m & (m - 1)) != 0; }

// A zero-length axis among self's cylinders sends each of them, from the first, to the
// one-against-store decider; otherwise the store pair filter, then every pair exactly.
bool cylinder_pair(const CapsuleSet& a, const CapsuleSet& b) {
  const std::uint64_t n = a.items.count;
  if (n == 0 || b.items.count == 0) return false;
  for (std::uint64_t i = 0; i < n; ++i) {
    const Cylinder c = cylinder_row(a.items, i);
    if (length_squared(c.dir) <= kParallel) {
      for (std::uint64_t k = 0; k < n; ++k)
        if (cylinders_vs_cylinder_collide(cylinder_row(a.items, k), b)) return true;
      return false;
    }
  }
  if (!lanewright::dispatch(cylinders_vs_cylinders_instances, a.items, b)) return false;
  for (std::uint64_t i = 0; i < n; ++i)
    for (std::uint64_t j = 0; j < b.items.count; ++j)
      if (cylinder_vs_cylinder_bounded(cylinder_row(a.items, i), cylinder_row(b.items, j))) return true;
  return false;
}

bool pairwise(const Collider& self, const Collider& other) {
  const ShapeKindMask a = self.mask, b = other.mask;
  if (a == kMaskSpheres) {
    if (b == kMaskSpheres) return spheres_vs_spheres_dispatch(self.spheres, other.spheres);
    if (b == kMaskCapsules) return capsules_vs_spheres_dispatch(self.spheres, other.capsules);
    if (b == kMaskCuboids) return cuboids_vs_spheres_dispatch(self.spheres, other.cuboids);
    return cylinders_vs_spheres_dispatch(self.spheres, other.cylinders);
  }
  if (a == kMaskCapsules) {
    if (b == kMaskSpheres) return capsules_vs_spheres_dispatch(other.spheres, self.capsules);
    if (b == kMaskCapsules) {
      if (self.capsules.items.count == 0 || other.capsules.items.count == 0) return false;
      return lanewright::dispatch(capsules_vs_capsules_instances, self.capsules.items, other.capsules);
    }
    if (b == kMaskCuboids) return cuboids_vs_capsules_dispatch(self.capsules, other.cuboids);
    return cylinders_vs_capsules_collide(self.capsules, other.cylinders);
  }
  if (a == kMaskCuboids) {
    if (b == kMaskSpheres) return cuboids_vs_spheres_dispatch(other.spheres, self.cuboids);
    if (b == kMaskCapsules) return cuboids_vs_capsules_dispatch(other.capsules, self.cuboids);
    if (b == kMaskCuboids) {
      for (std::uint64_t j = 0; j < other.cuboids.items.count; ++j)
        if (cuboids_vs_cuboid_collide(cuboid_soa_get(other.cuboids.items, j), self.cuboids)) return true;
      return false;
    }
    return cuboids_vs_cylinders_collide(other.cylinders, self.cuboids);
  }
  if (b == kMaskSpheres) return cylinders_vs_spheres_dispatch(other.spheres, self.cylinders);
  if (b == kMaskCapsules) return cylinders_vs_capsules_collide(other.capsules, self.cylinders);
  if (b == kMaskCuboids) return cuboids_vs_cylinders_collide(self.cylinders, other.cuboids);
  return cylinder_pair(self.cylinders, other.cylinders);
}

// The order in which the members of other ask self.
using MemberAskOrder = KindList<SphereMembers, PointMembers, CapsuleMembers, CuboidMembers, CylinderMembers,
                                SegmentMembers, PolygonMembers, PolytopeMembers, PlaneMembers, LineMembers, RayMembers,
                                PointcloudMembers>;

// The members of kind K of other, of the rows `near` gives, each as a query against self over the
// rows of self `picked` gives (collider_vs_member); see members_vs.
template <class K>
[[gnu::always_inline]] inline bool kind_asks(const Collider& self, const Collider& other, const NearRows& near,
                                             const NearRows* picked, bool sphere_pass) {
  if constexpr (!kBounded<K>) {
    for (const auto& member : K::set(other))
      if (collider_vs_member(member, self)) return true;
    return false;
  } else {
    const RowScope scope = near.of(K::kRows);
    const std::uint64_t n = member_count<K>(other);
    if constexpr (std::is_same_v<K, SphereMembers>) {
      if (sphere_pass && spheres_vs_spheres_dispatch(self.spheres, other.spheres)) return true;
      if (n == 0) return false;
      const SphereColumns c = sphere_columns(other.spheres);
      return scope_rows(c.n, scope, [&](std::uint64_t j) { return collider_vs_sphere(sphere_row(c, j), self, picked); });
    } else if constexpr (std::is_same_v<K, CylinderMembers>) {
      if (scope.every() && !picked) return cylinders_vs_collider(0, n, self, other.cylinders.items);
      return scope_rows(n, scope, [&](std::uint64_t j) {
        return collider_vs_cylinder(cylinder_row(other.cylinders.items, j), self, picked);
      });
    } else if constexpr (std::is_same_v<K, PointcloudMembers>) {
      const std::vector<Pointcloud>& clouds = other.pointclouds.items;
      const SphereColumns rows = sphere_columns(other.pointclouds.bounds);
      return scope_rows(clouds.size(), scope, [&](std::uint64_t i) {
        return collider_vs_pointcloud(clouds[i], sphere_row(rows, i), self);
      });
    } else {
      return scope_rows(n, scope,
                        [&](std::uint64_t j) { return collider_vs_member(member_record<K>(other, j), self, picked); });
    }
  }
}

// Every member of other, of the rows `near` gives, as a query against self, over the rows of self
// `picked` (near_rows.h) where given; the whole-store pass of the spheres first where `sphere_pass`
// (each sphere then asks self, so the pass decides no pair anew: it finds a touching pair of
// spheres sooner where self walks every row). The members without a bound (planes, lines and rays)
// too where `unbounded`.
bool members_vs(const Collider& self, const Collider& other, const NearRows& near, const NearRows* picked,
                bool sphere_pass, bool unbounded = true) {
  const ShapeKindMask m = unbounded ? other.mask : ShapeKindMask(other.mask & ~kUnboundedKinds);
  return visit_kinds<MemberAskOrder>(
      m, [&]<class K>(K) { return kind_asks<K>(self, other, near, picked, sphere_pass); });
}

// How far the tests of the collider's point clouds can reach past their rows toward members
// inside `other` (the other collider's sphere, whose members may reach past their own rows by
// kItemSphereSlack): the largest sum of the two slacks over the cloud rows, 0 without clouds.
float clouds_slack_of_rows(const Collider& col, const Sphere& other) {
  const std::vector<Pointcloud>& clouds = col.pointclouds.items;
  const SphereColumns rows = sphere_columns(col.pointclouds.bounds);
  float most = 0.0f;
  for (std::size_t i = 0; i < clouds.size(); ++i) {
    const Sphere row = sphere_row(rows, i);
    const float s = bound_slack(pointcloud_row_slack(clouds[i]), row, other) + bound_slack(kItemSphereSlack, other, row);
    if (std::isnan(s)) return s;  // fails the screens
    most = std::max(most, s);
  }
  return most;
}

// Whether every screen of the two colliders passes more for a larger growth of their spheres: no
// radius below 0 in either, their spheres' included (each asked, none deciding alone, as in
// collider_radii_nonnegative).
bool screens_monotonic(const Collider& a, const Collider& b) {
  return ((a.bounding_sphere.radius >= 0.0f) & (b.bounding_sphere.radius >= 0.0f) & collider_radii_nonnegative(a) &
          collider_radii_nonnegative(b)) != 0;
}

// The slack that `col`'s sphere is grown by toward `other`, the other collider's sphere, for
// screens that reject only where they are monotonic (screens_monotonic, which the caller asks): the
// largest sum above, or, where the set's slack (RowsSlack) bounds every row's sum (no row left out,
// `other` finite), the bound from its maxima (most_slack), which the screens pass wherever they
// pass the largest sum.
float clouds_slack_of_set(const Collider& col, const Sphere& other) {
  const RowsSlack& slack = col.pointclouds.slack;
  const bool finite = std::isfinite(other.radius) && !std::isnan(other.center.x) && !std::isnan(other.center.y) &&
                      !std::isnan(other.center.z);
  if (slack.complete && finite)
    return most_slack(slack.most, slack.reach, other, kItemSphereSlack);
  return clouds_slack_of_rows(col, other);
}
// 0 without clouds, asked here so that a collider without clouds calls nothing.
inline float clouds_slack(const Collider& col, const Sphere& other) {
  return (col.mask & kMaskPointclouds) ? clouds_slack_of_set(col, other) : 0.0f;
}

// How far the tests of a point cloud of either collider can reach past its row toward a row of the
// other, beyond what the two rows' held boxes hold (held_radius, which covers every member's item
// slack and the rounding of the box tests): each side's clouds' slack (pointcloud/bounds.h) over
// the magnitudes of the two sides' rows; 0 without clouds of more than their rows' reach, NaN where
// a set's summary bounds no cloud row's slack.
float rows_reach_past(const Collider& self, const Collider& other) {
  double rate = 0.0, offset = 0.0;
  for (const Collider* c : {&self, &other}) {
    const RowsSlack& s = c->pointclouds.slack;
    if (c->pointclouds.bounds.count == 0 || s.exact) continue;
    if (!s.complete || !(s.most.rate < INFINITY)) return NAN;
    rate += s.most.rate;
    offset += s.most.offset;
  }
  if (rate == 0.0 && offset == 0.0) return 0.0f;
  const double past = rate * ((double(member_rows_reach(self)) + member_rows_reach(other)) + offset) * (1.0 + 0x1p-20);
  return past < 0x1p60 ? static_cast<float>(past) : NAN;
}

}  // namespace

namespace {

// The order in which the sets' bounds are asked.
using BoundsTouchOrder = KindList<SphereMembers, CapsuleMembers, CuboidMembers, CylinderMembers, PolygonMembers,
                                  PolytopeMembers, PointMembers, SegmentMembers, PointcloudMembers, PlaneMembers,
                                  LineMembers, RayMembers>;

}  // namespace

bool collider_bounds_touch_sphere(const Collider& col, const Sphere& s) {
  const ShapeKindMask m = col.mask;
  if (m == 0) return false;
  if (m & kUnboundedKinds) return true;
  const bool walks = member_tree_walks(col.tree, col);
  const float past = walks ? clouds_reach_past(col, s, kItemSphereSlack) : 0.0f;
  const NearRows near = walks ? rows_near_ball(col, s, past != past ? 0.0f : past) : NearRows();
  // One walk of a set's rows for every kind, out of line.
  const auto reach = [&](int set, const SphereSoa& rows) {
    return over_rows(near, spheres_vs_sphere_instances, rows, near.of(set), s.center, s.radius);
  };
  return visit_kinds<BoundsTouchOrder>(m, [&]<class K>(K) {
    if constexpr (std::is_same_v<K, PointcloudMembers>)
      return pointcloud_rows_touch(col.pointclouds, s, kItemSphereSlack, past != past ? kEveryRow : near.of(kCloudRows));
    else if constexpr (kBounded<K>)
      return reach(K::kRows, K::rows(col));
    else
      return false;  // the screen above has passed
  });
}

namespace {

// Every member of other against self, where no tree picks them: one store-against-store operation
// for two single-kind colliders of column-store kinds, else each member as a query of self. A
// collider with a member that is not finite has radius +infinity (grow_bounding_sphere): its
// members ask one by one, so that such a member is decided by its own pair test as a query.
bool every_member_vs(const Collider& self, const Collider& other) {
  if (((self.mask | other.mask) & ~kColumnKinds) != 0 || multi_kind(self.mask) || multi_kind(other.mask) ||
      !(self.bounding_sphere.radius < kInf) || !(other.bounding_sphere.radius < kInf))
    return members_vs(self, other, NearRows(), nullptr, true);
  return pairwise(self, other);
}

// The cheap rejects of two colliders: the two spheres, each grown by how far its own clouds can
// reach past it toward the other's, and, where either holds two kinds or more, the member bounds
// of each against the other's sphere. They reject only what they can bound: they are asked only
// where they are monotonic (screens_monotonic, which the caller asks: with a radius below 0
// anywhere a sum of radii no longer grows with distance), with a NaN slack they pass, and the
// members decide. `a` is self's sphere as grown. Without `bounds` the member bounds are left out:
// where a tree picks the members near the other, its walk rejects what they would.
inline bool screens_pass(const Collider& self, const Collider& other, Sphere& a, bool bounds = true) {
  a = grown(self.bounding_sphere, clouds_slack(self, other.bounding_sphere));
  const Sphere b = grown(other.bounding_sphere, clouds_slack(other, self.bounding_sphere));
  if (a.radius != a.radius || b.radius != b.radius) return true;
  const Vec3f d = sub(a.center, b.center);
  const float s = a.radius + b.radius;
  if (!(s * s >= length_squared(d))) return false;
  if (bounds && (multi_kind(self.mask) || multi_kind(other.mask)))
    return collider_bounds_touch_sphere(other, a) || collider_bounds_touch_sphere(self, b);
  return true;
}

}  // namespace

namespace {

// Whether the collider's sets hold one row in all.
bool single_row(const Collider& c) {
  std::uint64_t rows = 0;
  for_each_bounds_table(c, [&](int, const SphereSoa& t) { rows += t.count; });
  return rows == 1;
}

// The members of other near self, as the trees pick them: the two trees descended together where
// both have one, else one tree walked for the rows of the side without one (a collider of fewer
// than kTreeRows rows). Each member of other held in a tree asks self over the rows of self picked
// near other (where self has a tree), a loose one over every row; false with nothing asked where no
// member of either comes near the other. Self's planes, lines and rays have no row: the members of
// other that can reach one ask self too (rows_near_rowless), where other has a tree, and every
// member of other does where it has none; other's ask self as its queries. `handled` false where
// the trees pick nothing (a collider too large to be walked for, or loose rows on self where only
// other has a tree).
bool members_near(const Collider& self, const Collider& other, bool self_tree, bool other_tree, float margin,
                  bool& handled) {
  handled = true;
  const bool rowless = (self.mask & kUnboundedKinds) != 0;
  if (self_tree && other_tree) {
    PairRows near;
    rows_near_each_other(self, other, margin, near);
    if (rowless) {
      rows_near_rowless(self, other, near.other);
      near.other.unique();
    }
    // Other's loose rows ask over every row of self, and its planes, lines and rays; the held rows
    // over the rows picked for them.
    if (!other.tree.loose.empty() || (other.mask & kUnboundedKinds)) {
      NearRows loose{NearRows::Listed{}};
      for (RowRef r : other.tree.loose) loose.add(r);
      if (members_vs(self, other, loose, nullptr, false)) return true;
    }
    return (rowless || !near.self.none()) && members_vs(self, other, near.other, &near.self, false, false);
  }
  FewRows few;
  if (other_tree) {
    few_rows(self, margin, few);
    if (!few.fits || few.loose_count != 0) return handled = false;
    NearRows near{NearRows::Listed{}};
    rows_near_few(other, few, near);
    if (rowless) {
      rows_near_rowless(self, other, near);
      near.unique();
    }
    return members_vs(self, other, near, nullptr, false);
  }
  few_rows(other, margin, few);
  if (!few.fits) return handled = false;
  if (few.loose_count != 0 || (other.mask & kUnboundedKinds)) {
    NearRows loose{NearRows::Listed{}};
    for (std::size_t k = 0; k < few.loose_count; ++k) loose.add(few.loose[k]);
    if (members_vs(self, other, loose, nullptr, false)) return true;
  }
  NearRows picked{NearRows::Listed{}};
  const std::uint64_t met = rows_near_few(self, few, picked);
  // A held member of other whose box meets no row of self's tree touches none of them; self's
  // loose rows and rowless members may reach any.
  const bool every = rowless || !self.tree.loose.empty();
  if (!every && met == 0) return false;
  NearRows held{NearRows::Listed{}};
  for (std::size_t k = 0; k < few.held_count; ++k)
    if (every || (met >> k & 1)) held.add(few.held[k]);
  return members_vs(self, other, held, &picked, false, false);
}

}  // namespace

bool collider_vs_collider(const Collider& self, const Collider& other) {
  if (self.mask == 0 || other.mask == 0) return false;
  // The screens reject only where they bound (screens_monotonic, asked once they have rejected, so
  // that two colliders they pass ask it only where a tree is used).
  const bool self_walks = member_tree_walks(self.tree, self);
  const bool self_tree = self_walks || (self.tree.built && member_tree_covers(self.tree, self));
  const bool other_tree = other.tree.built && member_tree_covers(other.tree, other);
  Sphere a;
  if (!screens_pass(self, other, a, !self_walks && !other_tree) && screens_monotonic(self, other)) return false;
  if (!self_walks && !other_tree) return every_member_vs(self, other);
  // Where the screens bound nothing, no tree picks the members of either side; where they bound,
  // they have passed.
  if (!screens_monotonic(self, other)) return members_vs(self, other, NearRows(), nullptr, false);
  // Other's one member asks self as its own query, whose walk of self's tree finds the rows that a
  // walk for its box would pick, without that walk and the lists it fills.
  if (self_walks && !other_tree && single_row(other)) return members_vs(self, other, NearRows(), nullptr, false);
  // Each member of other that can reach self asks it, decided as the walk over every member decides
  // it: those whose rows come near a row of self (both as their trees hold them), each over the
  // rows of self near other; else, where the trees cannot pick them, those of other's tree whose
  // rows reach self's sphere, or every member of other.
  const float margin = rows_reach_past(self, other);
  if (margin == margin) {
    bool handled;
    const bool touch = members_near(self, other, self_tree, other_tree, margin, handled);
    if (handled) return touch;
  }
  if (!other_tree || !std::isfinite(a.radius)) return members_vs(self, other, NearRows(), nullptr, false);
  const float past = clouds_reach_past(other, a, kItemSphereSlack);
  const NearRows near = past != past ? NearRows() : other_rows_near_ball(other, a, past);
  return members_vs(self, other, near, nullptr, false);
}

bool collider_vs_pointcloud_alone(const Collider& self, const Pointcloud& cloud) {
  if (self.mask == 0) return false;
  // The cloud's row, slack, kind and sphere, as a collider of the cloud keeps them, stand for that
  // collider in the screens; the cloud itself is then asked, as that collider's one member.
  Collider shell;
  const Sphere row = member_bounding_sphere(cloud);
  grow_bounding_sphere(shell, row);
  sphere_soa_push(shell.pointclouds.bounds, row);
  add_row_slack(shell.pointclouds.slack, cloud, row);
  shell.mask = kMaskPointclouds;
  Sphere a;
  if (shell.pointclouds.slack.complete && screens_monotonic(self, shell) && !screens_pass(self, shell, a))
    return false;
  return collider_vs_pointcloud(cloud, row, self);
}

}  // namespace vrell
