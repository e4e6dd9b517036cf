#include "collider/transforms.h"

#include <cmath>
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
#include "pointcloud/bounds.h"
#include "pointcloud/motion.h"
#include "shape_soa/capsule_soa.h"
#include "shape_soa/cuboid_soa.h"
#include "shape_soa/member_sets.h"
#include "shape_soa/rows_slack.h"
#include "shapes/derive.h"
#include "shapes/transform.h"
#include "soa/transforms/column_transforms.h"
#include "soa/sphere_columns.h"
#include "varying/fault.h"

namespace vrell {

namespace {

// Each motion moves the members (point, dir, record, polytope, cloud) and their bounds rows
// (columns; the rows of point clouds by cloud_columns), and says how much the bounds radii must
// grow (stretch, cloud_stretch: 1 for a map that keeps lengths, whose bounds keep their bits).

// x -> x + t.
struct Translation {
  Vec3f t;
  float stretch = 1.0f, cloud_stretch = 1.0f;
  Vec3f point(Vec3f p) const { return add(p, t); }
  Vec3f dir(Vec3f v) const { return v; }
  template <class R>
  R record(const R& r) const {
    return translated(r, t);
  }
  void polytope(ConvexPolytope& p) const {
    for (Plane& plane : p.planes) plane = translated(plane, t);
    for (Vec3f& v : p.vertices) v = point(v);
    p.obb.center = point(p.obb.center);
  }
  Pointcloud cloud(const Pointcloud& c) const { return pointcloud_translated(c, t); }
  void columns(SphereSoa& s) const { translate_columns(s, t); }
  void cloud_columns(SphereSoa& s) const { columns(s); }
};

// x -> M x.
struct MatrixTurn {
  Mat3f m;
  float stretch = stretch_bound(m), cloud_stretch = stretch;
  Vec3f point(Vec3f p) const { return apply(m, p); }
  Vec3f dir(Vec3f v) const { return apply(m, v); }
  template <class R>
  R record(const R& r) const {
    return rotated(r, m);
  }
  void polytope(ConvexPolytope& p) const {
    for (Plane& plane : p.planes) plane.normal = dir(plane.normal);
    for (Vec3f& v : p.vertices) v = point(v);
    p.obb.center = point(p.obb.center);
    for (Vec3f& a : p.obb.axes) a = dir(a);
    p.obb.axis_aligned = derive_axis_aligned(p.obb.axes);
  }
  Pointcloud cloud(const Pointcloud& c) const { return pointcloud_rotated(c, m); }
  void columns(SphereSoa& s) const { rotate_columns(s, m); }
  void cloud_columns(SphereSoa& s) const { columns(s); }
};

// The matrix of v -> rotate(q, v): its columns are the images of the unit vectors.
Mat3f quat_turn_matrix(const Quatf& q) { return {rotate(q, {1, 0, 0}), rotate(q, {0, 1, 0}), rotate(q, {0, 0, 1})}; }

// x -> q(x) for the members, which lengthens by |q|^2. The bounds rows and the member spheres move
// by the same map (for a unit q by the rotation matrix of q, which is that map up to rounding);
// the point clouds, like Pointcloud.rotated_quat, by the rotation matrix R of q, which for a q
// that is not of unit length is not a multiple of a rotation, and their rows with them.
struct QuatTurn {
  Quatf q;
  Mat3f r = quat_matrix(q);
  float stretch = stretch_bound(q), cloud_stretch = stretch_bound(r);
  Mat3f bounds_map = stretch == 1.0f ? r : quat_turn_matrix(q);
  Vec3f point(Vec3f p) const { return rotate(q, p); }
  Vec3f dir(Vec3f v) const { return rotate(q, v); }
  template <class R>
  R record(const R& r) const {
    return rotated(r, q);
  }
  void polytope(ConvexPolytope& p) const { rotate_polytope_quat(p, q); }
  Pointcloud cloud(const Pointcloud& c) const { return pointcloud_rotated(c, q); }
  void columns(SphereSoa& s) const { rotate_columns(s, bounds_map); }
  void cloud_columns(SphereSoa& s) const { rotate_columns(s, r); }
};

// x -> M x + t.
struct AffineMap {
  Affine3f a;
  float stretch = stretch_bound(a.m), cloud_stretch = stretch;
  Vec3f point(Vec3f p) const { return apply_point(a, p); }
  Vec3f dir(Vec3f v) const { return apply_vector(a, v); }
  template <class R>
  R record(const R& r) const {
    return transformed(r, a);
  }
  void polytope(ConvexPolytope& p) const { transform_polytope(p, a); }
  Pointcloud cloud(const Pointcloud& c) const { return pointcloud_transformed(c, a); }
  void columns(SphereSoa& s) const { transform_columns(s, a); }
  void cloud_columns(SphereSoa& s) const { columns(s); }
};

// The radii of a moved bounds store times the map's stretch: a row around a member then still
// encloses the member's image.
void stretch_radii(SphereSoa& bounds, float stretch) {
  if (stretch != 1.0f) scale_columns(bounds, stretch);
}

// Row i of a bounds store set to `row`.
void set_row(SphereSoa& bounds, std::size_t i, const Sphere& row) {
  const SphereColumns v = sphere_columns(bounds);  // checks the columns against the buffer
  if (i >= v.n) lanewright::internal_fault("index out of range");
  float* base = bounds.buffer.data();
  const std::size_t s = bounds.stride;
  base[i] = row.center.x, base[s + i] = row.center.y, base[2 * s + i] = row.center.z, base[3 * s + i] = row.radius;
}

// Whether some row of a bounds store has an infinite radius.
bool has_unbounded_row(const SphereSoa& bounds) {
  const SphereColumns rows = sphere_columns(bounds);
  for (std::size_t i = 0; i < rows.n; ++i)
    if (rows.r[i] == INFINITY) return true;
  return false;
}

// The rows of the moved clouds. Under a map that keeps lengths the finite row of a cloud whose
// pose is still rigid moves with it (cloud_columns, its radius and bits kept); every other row is
// the moved cloud's own (member_bounding_sphere), as an add or a pickle state gives it. Returns
// whether some row has an infinite radius, which the collider's sphere must then take.
template <class Motion>
bool place_cloud_rows(PointcloudSet& set, const Motion& m) {
  const bool rigid_map = m.cloud_stretch == 1.0f;
  if (rigid_map) m.cloud_columns(set.bounds);
  const SphereColumns rows = sphere_columns(set.bounds);
  bool unbounded = false;
  for (std::size_t i = 0; i < set.items.size(); ++i) {
    const Pointcloud& cloud = set.items[i];
    if (rigid_map && i < rows.n && std::isfinite(rows.r[i]) && pointcloud_pose_rigid(cloud)) continue;
    const Sphere row = member_bounding_sphere(cloud);
    set_row(set.bounds, i, row);
    unbounded = unbounded || !std::isfinite(row.radius);
  }
  set.slack = pointcloud_rows_slack(set.items, set.bounds);
  return unbounded;
}

template <class Kind, class Change>
CapsuleSet rebuilt_axis_set(const CapsuleSoa& store, const Change& change) {
  std::vector<AxisShape<Kind>> records;
  records.reserve(store.count);
  for (std::uint64_t i = 0; i < store.count; ++i) records.push_back(change(capsule_soa_get<Kind>(store, i)));
  return capsule_set_from_records(std::move(records));
}

template <class Change>
CuboidSet rebuilt_cuboid_set(const CuboidSoa& store, const Change& change) {
  std::vector<Cuboid> records;
  records.reserve(store.count);
  for (std::uint64_t i = 0; i < store.count; ++i) records.push_back(change(cuboid_soa_get(store, i)));
  return cuboid_set_from_records(std::move(records));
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

template <class Motion>
Collider moved(const Collider& source, const Motion& m) {
  Collider c = source;
  const ShapeKindMask mask = c.mask;
  const auto record = [&](const auto& r) { return m.record(r); };
  if (mask & kMaskCapsules) c.capsules = rebuilt_axis_set<CapsuleKind>(c.capsules.items, record);
  if (mask & kMaskCuboids) c.cuboids = rebuilt_cuboid_set(c.cuboids.items, record);
  if (mask & kMaskCylinders) c.cylinders = rebuilt_axis_set<CylinderKind>(c.cylinders.items, record);
  if (mask & kMaskPlanes)
    for (Plane& p : c.planes) p = m.record(p);
  if (mask & kMaskPolygons) {
    for (ConvexPolygon& g : c.polygons.items) move_polygon(g, m);
    m.columns(c.polygons.bounds);
    stretch_radii(c.polygons.bounds, m.stretch);
    c.polygons.reach = rows_reach(c.polygons.bounds);
  }
  if (mask & kMaskPolytopes) {
    for (ConvexPolytope& p : c.polytopes.items) m.polytope(p);
    m.columns(c.polytopes.bounds);
    stretch_radii(c.polytopes.bounds, m.stretch);
    c.polytopes.reach = rows_reach(c.polytopes.bounds);
  }
  if (mask & kMaskPoints) {
    for (Vec3f& p : c.points.items) p = m.point(p);
    m.columns(c.points.bounds);
    c.points.reach = rows_reach(c.points.bounds);
  }
  if (mask & kMaskSpheres) {
    m.columns(c.spheres);
    c.spheres_reach = rows_reach(c.spheres);
  }
  if (mask & kMaskLines)
    for (Line& l : c.lines) l = m.record(l);
  if (mask & kMaskRays)
    for (Ray& r : c.rays) r = m.record(r);
  if (mask & kMaskSegments) {
    for (LineSegment& s : c.segments.items) s = m.record(s);
    m.columns(c.segments.bounds);
    stretch_radii(c.segments.bounds, m.stretch);
    c.segments.reach = rows_reach(c.segments.bounds);
  }
  bool unbounded_cloud = false, was_unbounded_cloud = false;
  if (mask & kMaskPointclouds) {
    was_unbounded_cloud = has_unbounded_row(c.pointclouds.bounds);
    for (Pointcloud& p : c.pointclouds.items) p = m.cloud(p);
    unbounded_cloud = place_cloud_rows(c.pointclouds, m);
  }
  // A map that keeps lengths moves the sphere's centre and keeps its radius; under any other the
  // sphere is folded again from the rows. Without a bounded member, or with an infinite radius,
  // only the centre moves, unless the radius was infinite for a cloud row that the map made
  // finite again (a pose brought back to a rigid one): then the rows are folded, as a decoded
  // state folds them.
  const bool rigid = m.stretch == 1.0f && (m.cloud_stretch == 1.0f || !(mask & kMaskPointclouds));
  const bool bounded_again = was_unbounded_cloud && !unbounded_cloud;
  if ((!rigid || bounded_again) && collider_has_bounded_member(c) &&
      (bounded_again || std::isfinite(c.bounding_sphere.radius)))
    c.bounding_sphere = collider_sphere_of_rows(c);
  else
    c.bounding_sphere.center = m.point(c.bounding_sphere.center);
  if (unbounded_cloud) c.bounding_sphere.radius = INFINITY;
  return c;
}

// The centre columns of a bounds store times the factor.
void scale_centres(SphereSoa& store, float factor) {
  if (store.count == 0) return;
  const std::size_t n = sphere_columns(store).n;  // checks the columns against the buffer
  for (std::size_t c = 0; c < 3; ++c) {
    float* col = store.buffer.data() + c * store.stride;
    for (std::size_t i = 0; i < n; ++i) col[i] = col[i] * factor;
  }
}

// Row i of the segment bounds: the midpoint of segment i.
void place_segment_centres(SegmentSet& set) {
  if (set.bounds.count == 0) return;
  const SphereColumns v = sphere_columns(set.bounds);
  if (v.n != set.items.size()) lanewright::internal_fault("segment bounds and segments differ in count");
  float* base = set.bounds.buffer.data();
  const std::size_t s = set.bounds.stride;
  for (std::size_t i = 0; i < v.n; ++i) {
    const LineSegment& g = set.items[i];
    base[i] = (g.start.x + g.end.x) * 0.5f;
    base[s + i] = (g.start.y + g.end.y) * 0.5f;
    base[2 * s + i] = (g.start.z + g.end.z) * 0.5f;
  }
}

}  // namespace

Collider collider_translated(const Collider& c, Vec3f t) { return moved(c, Translation{t}); }
Collider collider_rotated(const Collider& c, const Mat3f& m) { return moved(c, MatrixTurn{m}); }
Collider collider_rotated(const Collider& c, const Quatf& q) { return moved(c, QuatTurn{q}); }
Collider collider_transformed(const Collider& c, const Affine3f& a) { return moved(c, AffineMap{a}); }

std::variant<Collider, CaptFailure> collider_scaled(const Collider& source, float f, lanewright::PollMeter& meter) {
  Collider c = source;
  for (Pointcloud& p : c.pointclouds.items) {
    auto made = pointcloud_scaled(p, f, meter);
    if (auto* failure = std::get_if<CaptFailure>(&made)) return *failure;
    p = std::move(std::get<Pointcloud>(made));
  }
  c.pointclouds = pointcloud_set_from_records(std::move(c.pointclouds.items));
  const auto record = [&](const auto& r) { return scaled(r, f); };
  c.capsules = rebuilt_axis_set<CapsuleKind>(c.capsules.items, record);
  c.cuboids = rebuilt_cuboid_set(c.cuboids.items, record);
  c.cylinders = rebuilt_axis_set<CylinderKind>(c.cylinders.items, record);
  for (Plane& p : c.planes) p = scaled(p, f);
  for (ConvexPolygon& g : c.polygons.items) {
    for (Vec2f& v : g.vertices_2d) v = {v.x * f, v.y * f};
    convex_polygon_update_edges(g);
    convex_polygon_update_vertices_3d(g);
  }
  scale_columns(c.polygons.bounds, f);
  c.polygons.reach = rows_reach(c.polygons.bounds);
  for (ConvexPolytope& p : c.polytopes.items) {
    for (Plane& plane : p.planes) plane.d = plane.d * f;
    for (Vec3f& v : p.vertices) v = scale(v, f);
    p.obb.center = scale(p.obb.center, f);
    p.obb.half_extents = scale(p.obb.half_extents, f);
  }
  scale_centres(c.polytopes.bounds, f);
  scale_columns(c.polytopes.bounds, f);
  c.polytopes.reach = rows_reach(c.polytopes.bounds);
  scale_columns(c.points.bounds, f);
  c.points.reach = rows_reach(c.points.bounds);
  scale_columns(c.spheres, f);
  c.spheres_reach = rows_reach(c.spheres);
  for (Line& l : c.lines) l = scaled(l, f);
  for (Ray& r : c.rays) r = scaled(r, f);
  for (LineSegment& s : c.segments.items) s = scaled(s, f);
  place_segment_centres(c.segments);
  scale_columns(c.segments.bounds, f);
  c.segments.reach = rows_reach(c.segments.bounds);
  c.bounding_sphere = collider_sphere_of_sets(c);
  return c;
}

}  // namespace vrell
