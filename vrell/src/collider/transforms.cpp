#include "collider/transforms.h"

#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "collider/rebuild.h"
#include "convex_polytope/transform.h"
#include "geom/affine_inverse.h"
#include "geom/stretch.h"
#include "plane/convex.h"
#include "plane/rotate.h"
#include "pointcloud/motion.h"
#include "shape_soa/capsule_soa.h"
#include "shape_soa/cuboid_soa.h"
#include "shape_soa/member_sets.h"
#include "shape_soa/rows_slack.h"
#include "shapes/transform.h"
#include "soa/transforms/column_transforms.h"

namespace vrell {

namespace {

// Each motion moves the members (point, dir, record, polytope, cloud) and the member spheres
// (columns). The bounds rows are then derived from the moved members, never moved themselves: a
// row moved by each map in turn drifts from its member by the rounding of every map.

// x -> x + t.
struct Translation {
  static constexpr bool kKeepsShapes = true;
  Vec3f t;
  Vec3f point(Vec3f p) const { return add(p, t); }
  Vec3f dir(Vec3f v) const { return v; }
  template <class R>
  R record(const R& r) const {
    return translated(r, t);
  }
  void polytope(ConvexPolytope& p) const { translate_polytope(p, t); }
  Pointcloud cloud(const Pointcloud& c) const { return pointcloud_translated(c, t); }
  void columns(SphereSoa& s) const { translate_columns(s, t); }
};

// x -> M x.
struct MatrixTurn {
  static constexpr bool kKeepsShapes = false;
  Mat3f m;
  Vec3f point(Vec3f p) const { return apply(m, p); }
  Vec3f dir(Vec3f v) const { return apply(m, v); }
  template <class R>
  R record(const R& r) const {
    return rotated(r, m);
  }
  void polytope(ConvexPolytope& p) const { rotate_polytope_mat(p, m); }
  Pointcloud cloud(const Pointcloud& c) const { return pointcloud_rotated(c, m); }
  void columns(SphereSoa& s) const { rotate_columns(s, m); }
};

// The matrix of v -> rotate(q, v): its columns are the images of the unit vectors.
Mat3f quat_turn_matrix(const Quatf& q) { return {rotate(q, {1, 0, 0}), rotate(q, {0, 1, 0}), rotate(q, {0, 0, 1})}; }

// x -> q(x) for the members, which lengthens by |q|^2. The member spheres move by the same map (for
// a unit q by the rotation matrix of q, which is that map up to rounding); the point clouds, like
// Pointcloud.rotated_quat, by the rotation matrix R of q, which for a q that is not of unit length
// is not a multiple of a rotation.
struct QuatTurn {
  static constexpr bool kKeepsShapes = false;
  Quatf q;
  Mat3f r = quat_matrix(q);
  Mat3f spheres_map = stretch_bound(q) == 1.0f ? r : quat_turn_matrix(q);
  Vec3f point(Vec3f p) const { return rotate(q, p); }
  Vec3f dir(Vec3f v) const { return rotate(q, v); }
  template <class R>
  R record(const R& r) const {
    return rotated(r, q);
  }
  void polytope(ConvexPolytope& p) const { rotate_polytope_quat(p, q); }
  Pointcloud cloud(const Pointcloud& c) const { return pointcloud_rotated(c, q); }
  void columns(SphereSoa& s) const { rotate_columns(s, spheres_map); }
};

// x -> M x + t.
struct AffineMap {
  static constexpr bool kKeepsShapes = false;
  Affine3f a;
  Vec3f point(Vec3f p) const { return apply_point(a, p); }
  Vec3f dir(Vec3f v) const { return apply_vector(a, v); }
  template <class R>
  R record(const R& r) const {
    return transformed(r, a);
  }
  void polytope(ConvexPolytope& p) const { transform_polytope(p, a); }
  Pointcloud cloud(const Pointcloud& c) const { return pointcloud_transformed(c, a); }
  void columns(SphereSoa& s) const { transform_columns(s, a); }
};

// A capsule, cuboid or cylinder set built from the changed records of a store.
template <class Kind, class Change>
CapsuleSet rebuilt_axis_set(const CapsuleSoa& store, const Change& change) {
  std::vector<AxisShape<Kind>> records = capsule_soa_records<Kind>(store);
  for (AxisShape<Kind>& r : records) r = change(r);
  return capsule_set_from_records(std::move(records));
}

template <class Change>
CuboidSet rebuilt_cuboid_set(const CuboidSoa& store, const Change& change) {
  std::vector<Cuboid> records = cuboid_soa_records(store);
  for (Cuboid& r : records) r = change(r);
  return cuboid_set_from_records(std::move(records));
}

// A copy of a list with every item changed in place.
template <class Item, class Change>
std::vector<Item> changed_items(const std::vector<Item>& items, const Change& change) {
  std::vector<Item> out = items;
  for (Item& item : out) change(item);
  return out;
}

template <class Motion>
void move_polygon(ConvexPolygon& g, const Motion& m) {
  if constexpr (std::is_same_v<Motion, QuatTurn>) {
    rotate_polygon_quat(g, m.q);
  } else {
    g.center = m.point(g.center);
    g.normal = m.dir(g.normal);
    g.u_axis = m.dir(g.u_axis);
    g.v_axis = m.dir(g.v_axis);
    for (Vec3f& v : g.vertices_3d) v = m.point(v);
  }
}

// The changed clouds, each made once from its source (a cloud's change copies its tree).
template <class Change>
std::vector<Pointcloud> changed_clouds(const std::vector<Pointcloud>& clouds, const Change& change) {
  std::vector<Pointcloud> out;
  out.reserve(clouds.size());
  for (const Pointcloud& cloud : clouds) out.push_back(change(cloud));
  return out;
}

// The set `make` gives when the motion visits it, else a copy of the source's.
template <class Set, class Make>
Set visited(bool visit, const Set& source, Make&& make) {
  if (visit) return make();
  return source;
}

// Each set whose bit is set is made from the source's moved members, its bounds derived from them;
// a set whose bit is clear is copied as it is.
template <class Motion>
Collider moved(const Collider& source, const Motion& m) {
  const ShapeKindMask mask = source.mask;
  const auto record = [&](const auto& r) { return m.record(r); };
  const auto move_record = [&](auto& r) { r = m.record(r); };
  Collider c;
  c.mask = mask;
  c.capsules = visited(mask & kMaskCapsules, source.capsules,
                       [&] { return rebuilt_axis_set<CapsuleKind>(source.capsules.items, record); });
  c.cuboids = visited(mask & kMaskCuboids, source.cuboids,
                      [&] { return rebuilt_cuboid_set(source.cuboids.items, record); });
  c.cylinders = visited(mask & kMaskCylinders, source.cylinders,
                        [&] { return rebuilt_axis_set<CylinderKind>(source.cylinders.items, record); });
  c.planes = visited(mask & kMaskPlanes, source.planes, [&] { return changed_items(source.planes, move_record); });
  c.polygons = visited(mask & kMaskPolygons, source.polygons, [&] {
    return polygon_set_from_records(changed_items(source.polygons.items, [&](ConvexPolygon& g) { move_polygon(g, m); }));
  });
  c.polytopes = visited(mask & kMaskPolytopes, source.polytopes, [&] {
    return polytope_set_from_records(changed_items(source.polytopes.items, [&](ConvexPolytope& p) { m.polytope(p); }));
  });
  c.points = visited(mask & kMaskPoints, source.points, [&] {
    return point_list_set_from_records(changed_items(source.points.items, [&](Vec3f& p) { p = m.point(p); }));
  });
  c.spheres = source.spheres;
  c.spheres_reach = source.spheres_reach;
  if (mask & kMaskSpheres) {
    m.columns(c.spheres);
    c.spheres_reach = rows_reach(c.spheres);
  }
  c.lines = visited(mask & kMaskLines, source.lines, [&] { return changed_items(source.lines, move_record); });
  c.rays = visited(mask & kMaskRays, source.rays, [&] { return changed_items(source.rays, move_record); });
  c.segments = visited(mask & kMaskSegments, source.segments, [&] {
    return segment_set_from_records(changed_items(source.segments.items, move_record));
  });
  c.pointclouds = visited(mask & kMaskPointclouds, source.pointclouds, [&] {
    return pointcloud_set_from_records(
        changed_clouds(source.pointclouds.items, [&](const Pointcloud& p) { return m.cloud(p); }));
  });
  // The sphere is folded again from the rows, as a decoded state folds it from its members (a cloud
  // row of radius +infinity makes it infinite). Without a bounded member, or with a plane, a line or
  // a ray, whose radius is +infinity whatever the rows, only its centre moves.
  c.bounding_sphere = source.bounding_sphere;
  if (collider_has_bounded_member(c) && c.planes.empty() && c.lines.empty() && c.rays.empty())
    c.bounding_sphere = collider_sphere_of_rows(c);
  else
    c.bounding_sphere.center = m.point(c.bounding_sphere.center);
  c.tree = source.tree;
  member_tree_refit(c.tree, c, Motion::kKeepsShapes);
  return c;
}

}  // namespace

Collider collider_translated(const Collider& c, Vec3f t) { return moved(c, Translation{t}); }
Collider collider_rotated(const Collider& c, const Mat3f& m) { return moved(c, MatrixTurn{m}); }
Collider collider_rotated(const Collider& c, const Quatf& q) { return moved(c, QuatTurn{q}); }
Collider collider_transformed(const Collider& c, const Affine3f& a) { return moved(c, AffineMap{a}); }

std::variant<Collider, CaptFailure> collider_scaled(const Collider& source, float f, lanewright::PollMeter& meter) {
  std::vector<Pointcloud> clouds;
  clouds.reserve(source.pointclouds.items.size());
  for (const Pointcloud& p : source.pointclouds.items) {
    auto made = pointcloud_scaled(p, f, meter);
    if (auto* failure = std::get_if<CaptFailure>(&made)) return *failure;
    clouds.push_back(std::move(std::get<Pointcloud>(made)));
  }
  const auto record = [&](const auto& r) { return scaled(r, f); };
  const auto scale_record = [&](auto& r) { r = scaled(r, f); };
  Collider c;
  c.mask = source.mask;
  c.pointclouds = pointcloud_set_from_records(std::move(clouds));
  c.capsules = rebuilt_axis_set<CapsuleKind>(source.capsules.items, record);
  c.cuboids = rebuilt_cuboid_set(source.cuboids.items, record);
  c.cylinders = rebuilt_axis_set<CylinderKind>(source.cylinders.items, record);
  c.planes = changed_items(source.planes, scale_record);
  c.polygons = polygon_set_from_records(changed_items(source.polygons.items, [&](ConvexPolygon& g) {
    for (Vec2f& v : g.vertices_2d) v = {v.x * f, v.y * f};
    convex_polygon_update_edges(g);
    convex_polygon_update_vertices_3d(g);
  }));
  c.polytopes = polytope_set_from_records(changed_items(source.polytopes.items, [&](ConvexPolytope& p) {
    for (Plane& plane : p.planes) plane.d = plane.d * f;
    for (Vec3f& v : p.vertices) v = scale(v, f);
    p.obb.center = scale(p.obb.center, f);
    p.obb.half_extents = scale(p.obb.half_extents, f);
  }));
  c.points = source.points;
  c.spheres = source.spheres;
  scale_columns(c.spheres, f);
  c.spheres_reach = rows_reach(c.spheres);
  c.lines = changed_items(source.lines, scale_record);
  c.rays = changed_items(source.rays, scale_record);
  c.segments = segment_set_from_records(changed_items(source.segments.items, scale_record));
  c.bounding_sphere = collider_sphere_of_sets(c);
  c.tree = source.tree;
  member_tree_refit(c.tree, c);
  return c;
}

}  // namespace vrell
