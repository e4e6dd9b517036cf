// A bare point and a point cloud of another collider against this collider's members.
#include "pointcloud/pointcloud_vs_shape.h"
#include "collider/near_rows.h"
#include "collider/pointclouds.h"
#include "collider/polytope_tests.h"
#include "collider/query.h"
#include "collider/query_kernels.h"
#include "collider/query_steps.h"
#include "pointcloud/bounds.h"
#include "pointcloud/pointcloud_vs_sphere.h"

namespace vrell {

namespace {

float clamp01_nan_kept(float t) { return t == t ? (t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t)) : t; }

bool point_in_capsule_row(const Capsule& c, Vec3f p) {
  Vec3f q;
  if (c.dir.x == 0.0f && c.dir.y == 0.0f) {
    const float t = clamp01_nan_kept(c.rdv * ((p.z - c.p1.z) * c.dir.z));
    q = {c.p1.x, c.p1.y, c.p1.z + c.dir.z * t};
  } else {
    const float t = clamp01_nan_kept(c.rdv * dot(sub(p, c.p1), c.dir));
    q = add(c.p1, scale(c.dir, t));
  }
  return c.radius * c.radius >= length_squared(sub(p, q));
}

bool point_in_cylinder_row(const Cylinder& c, Vec3f p) {
  const Vec3f d = sub(p, c.p1);
  const float t = dot(c.dir, d) * c.rdv;
  if (t < 0.0f || t > 1.0f) return false;
  return c.radius * c.radius >= length_squared(sub(d, scale(c.dir, t)));
}

// The point (`bound` the ball of radius 0 at it) against the members of one kind over the rows
// `near` gives, the clouds over `clouds`: an overload for each kind.
template <class Near>
struct PointRows {
  Vec3f p;
  const Sphere& bound;
  const Collider& col;
  const Near& near;
  RowScope clouds;
};

template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PointRows<Near>& q, SphereMembers) {
  return over_rows(q.near, spheres_vs_sphere_instances, q.col.spheres, q.near.of(kSphereRows), q.p, 0.0f);
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PointRows<Near>& q, PointMembers) {
  return over_rows(q.near, spheres_vs_sphere_instances, q.col.points.bounds, q.near.of(kPointRows), q.p, 0.0f);
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PointRows<Near>& q, CapsuleMembers k) {
  return screened<decltype(k)>(q.col, q.bound, q.near, [&](const Capsule& c) { return point_in_capsule_row(c, q.p); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PointRows<Near>& q, CuboidMembers k) {
  return screened<decltype(k)>(q.col, q.bound, q.near, [&](const Cuboid& b) { return box_excess(b, q.p) <= 0.0f; });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PointRows<Near>& q, CylinderMembers k) {
  return screened<decltype(k)>(q.col, q.bound, q.near,
                               [&](const Cylinder& c) { return point_in_cylinder_row(c, q.p); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PointRows<Near>& q, PolytopeMembers k) {
  return screened<decltype(k)>(q.col, q.bound, q.near,
                               [&](const ConvexPolytope& t) { return polytope_contains_point(q.p, t); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PointRows<Near>& q, PointcloudMembers) {
  return pointclouds_vs_sphere(q.col.pointclouds, q.bound, q.clouds);
}
// A bare point never touches a segment, a polygon, a plane, a line or a ray.
template <class Near, class K>
  requires(std::is_same_v<K, SegmentMembers> || std::is_same_v<K, PolygonMembers> || std::is_same_v<K, PlaneMembers> ||
           std::is_same_v<K, LineMembers> || std::is_same_v<K, RayMembers>)
[[gnu::always_inline]] inline bool rows_vs(const PointRows<Near>&, K) {
  return false;
}

// The order in which the point visits the sets.
using PointVisits = KindList<SphereMembers, PointMembers, CapsuleMembers, CuboidMembers, CylinderMembers,
                             PolytopeMembers, PointcloudMembers, SegmentMembers, PolygonMembers, PlaneMembers,
                             LineMembers, RayMembers>;

// The members against the point (`bound` the ball of radius 0 at it) over the rows `near` gives,
// the clouds over `clouds`.
template <class Near>
[[gnu::always_inline]] inline
bool point_vs_rows(Vec3f p, const Sphere& bound, const Collider& col, const Near& near, RowScope clouds) {
  const PointRows<Near> q{p, bound, col, near, clouds};
  return visit_kinds<PointVisits>(col.mask, [&](auto kind) { return rows_vs(q, kind); });
}

// The walk of a collider whose tree serves the query, apart, so that the walk of one without a tree
// sets up nothing of it.
[[gnu::noinline]] bool point_in_tree(Vec3f p, const Collider& col, const Sphere& bound, const NearRows* picked) {
  const QueryRows rows(col, bound, bound, BoundSlack{}, picked);
  return point_vs_rows(p, bound, col, rows.near(), rows.clouds());
}

}  // namespace

bool collider_vs_point(Vec3f p, const Collider& col, const NearRows* picked) {
  if (col.mask == 0) return false;
  const Sphere bound{p, 0.0f};
  if (!picked && !member_tree_walks(col.tree, col)) return point_vs_rows(p, bound, col, EveryRow{}, kEveryRow);
  return point_in_tree(p, col, bound, picked);
}

bool collider_vs_pointcloud(const Pointcloud& cloud, const Collider& col) {
  if (col.mask == 0) return false;
  return collider_vs_pointcloud(cloud, member_bounding_sphere(cloud), col);
}

namespace {

// How far the screens below can reach past the cloud's bound toward a member's row in the tree:
// the cloud's slack and a member's, as clouds_reach_past bounds them; NaN where none does.
float members_reach_past(const Collider& col, const Sphere& bound, const BoundSlack& slack) {
  if (!(slack.rate < INFINITY) || slack.offset != slack.offset) return NAN;
  const Vec3f c = bound.center;
  const double m = (magnitude<double>(c) + std::fabs(double(bound.radius))) +
                   (double(col.tree.reach) + slack.offset);
  const double past = (slack.rate + kItemSphereSlack.rate) * m * (1.0 + 0x1p-20);
  const float clouds = clouds_reach_past(col, bound, slack);
  if (!(past < 0x1p60) || clouds != clouds) return NAN;
  return static_cast<float>(past) > clouds ? static_cast<float>(past) : clouds;
}

}  // namespace

namespace {

// The cloud (`bound` its row) against the members of one kind over the rows `near` gives: an
// overload for each kind. `members(K, slack, test)`: the members of K whose rows the cloud's row,
// grown by the cloud's slack and the members' own `slack`, reaches, each as its record to `test`.
struct CloudRows {
  const Pointcloud& cloud;
  const Sphere& bound;
  const Collider& col;
  const NearRows& near;
  BoundSlack slack;

  template <class K, class Test>
  [[gnu::always_inline]] bool members(K, const BoundSlack& member, Test&& test) const {
    const std::uint64_t n = member_count<K>(col);
    const RowScope scope = near.of(K::kRows);
    const auto each = [&](std::uint64_t i) { return test(member_record<K>(col, i)); };
    if (slack.rate == 0.0 && member.rate == 0.0) return prefiltered(n, K::rows(col), bound, each, scope);
    const auto toward = [&](const Sphere& row, std::uint64_t) {
      return bound_slack(slack, bound, row) + bound_slack(member, row, bound);
    };
    return walk_with_slack(n, K::rows(col), K::reach(col), member, bound, slack, toward, each, scope);
  }
};

[[gnu::always_inline]] inline bool rows_vs(const CloudRows& q, SphereMembers k) {
  if (q.col.spheres.count == 0) return false;
  const auto touches = [&](const Sphere& s) { return pointcloud_vs_sphere(q.cloud, s); };
  if (q.slack.rate != 0.0) return q.members(k, {}, touches);
  const RowScope scope = q.near.of(kSphereRows);
  if (!over_rows(q.near, spheres_vs_sphere_instances, q.col.spheres, scope, q.bound.center, q.bound.radius))
    return false;
  const SphereColumns c = sphere_columns(q.col.spheres);
  return scope_rows(c.n, scope, [&](std::uint64_t i) { return touches(sphere_row(c, i)); });
}
[[gnu::always_inline]] inline bool rows_vs(const CloudRows& q, PointMembers k) {
  return q.members(k, {}, [&](Vec3f p) { return pointcloud_vs_sphere(q.cloud, {p, 0.0f}); });
}
[[gnu::always_inline]] inline bool rows_vs(const CloudRows& q, CapsuleMembers k) {
  return q.members(k, kItemSphereSlack, [&](const Capsule& c) { return pointcloud_vs_capsule(q.cloud, c); });
}
[[gnu::always_inline]] inline bool rows_vs(const CloudRows& q, CuboidMembers k) {
  return q.members(k, kItemSphereSlack, [&](const Cuboid& b) { return pointcloud_vs_cuboid(q.cloud, b); });
}
[[gnu::always_inline]] inline bool rows_vs(const CloudRows& q, CylinderMembers k) {
  return q.members(k, kItemSphereSlack, [&](const Cylinder& c) { return pointcloud_vs_cylinder(q.cloud, c); });
}
[[gnu::always_inline]] inline bool rows_vs(const CloudRows& q, SegmentMembers k) {
  return q.members(k, kItemSphereSlack, [&](const LineSegment& g) { return pointcloud_vs_segment(q.cloud, g); });
}
[[gnu::always_inline]] inline bool rows_vs(const CloudRows& q, PolygonMembers k) {
  return q.members(k, kItemSphereSlack, [&](const ConvexPolygon& g) { return pointcloud_vs_polygon(q.cloud, g); });
}
[[gnu::always_inline]] inline bool rows_vs(const CloudRows& q, PolytopeMembers k) {
  return q.members(k, kItemSphereSlack, [&](const ConvexPolytope& t) { return pointcloud_vs_polytope(q.cloud, t); });
}
[[gnu::always_inline]] inline bool rows_vs(const CloudRows& q, PlaneMembers) {
  for (const Plane& p : q.col.planes)
    if (pointcloud_vs_plane(q.cloud, p)) return true;
  return false;
}
[[gnu::always_inline]] inline bool rows_vs(const CloudRows& q, LineMembers) {
  for (const Line& l : q.col.lines)
    if (pointcloud_vs_line(q.cloud, l)) return true;
  return false;
}
[[gnu::always_inline]] inline bool rows_vs(const CloudRows& q, RayMembers) {
  for (const Ray& r : q.col.rays)
    if (pointcloud_vs_ray(q.cloud, r)) return true;
  return false;
}
[[gnu::always_inline]] inline bool rows_vs(const CloudRows& q, PointcloudMembers) {
  return pointclouds_vs_pointcloud(q.col.pointclouds, q.cloud, q.bound, q.near.of(kCloudRows));
}

// The order in which the cloud visits the sets.
using CloudVisits = KindList<SphereMembers, PointMembers, CapsuleMembers, CuboidMembers, CylinderMembers,
                             SegmentMembers, PolygonMembers, PolytopeMembers, PlaneMembers, LineMembers, RayMembers,
                             PointcloudMembers>;

}  // namespace

bool collider_vs_pointcloud(const Pointcloud& cloud, const Sphere& bound, const Collider& col) {
  if (col.mask == 0) return false;
  // The cloud's bounds row, as the collider's point-cloud set bounds its clouds: every member
  // that the cloud can touch passes it once the two are grown by the cloud's slack and the
  // member's (none for spheres and points, whose rows are themselves), each set's rows first
  // screened all at once by the most those can be (walk_with_slack).
  const BoundSlack slack = pointcloud_row_slack(cloud);
  const bool walks = member_tree_walks(col.tree, col);
  const float past = walks ? members_reach_past(col, bound, slack) : 0.0f;
  const NearRows near = !walks || past != past ? NearRows() : rows_near_ball(col, bound, past);
  const CloudRows q{cloud, bound, col, near, slack};
  return visit_kinds<CloudVisits>(col.mask, [&](auto kind) { return rows_vs(q, kind); });
}

}  // namespace vrell
