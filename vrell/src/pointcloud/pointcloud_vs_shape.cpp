#include "pointcloud/pointcloud_vs_shape.h"

#include <limits>

#include "convex_polytope/transform.h"
#include "plane/polygon_ref.h"
#include "pointcloud/bounds.h"
#include "shapes/bounding.h"
#include "shapes/derive.h"
#include "shapes/transform.h"
#include "soa/points/points_polytope_confirm.h"
#include "soa/points/points_vs_capsule.h"
#include "soa/points/points_vs_cuboid.h"
#include "soa/points/points_vs_cylinder.h"
#include "soa/points/points_vs_linear.h"
#include "soa/points/points_vs_plane.h"
#include "soa/points/points_vs_polygon.h"
#include "soa/points/points_vs_polytope.h"
#include "soa/sphere_columns.h"
#include "varying/dispatch.h"

namespace vrell {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// The shape in the cloud's frame: moved by the inverse transform, or as given.
template <class Shape>
Shape in_frame(const Pointcloud& cloud, const Shape& shape) {
  return cloud.inverse_transform ? transformed(shape, *cloud.inverse_transform) : shape;
}

// The tree's prefilter of a moved shape's bounding sphere: true (no contact possible) only when
// the range covers radius + point_radius and no point lies within that reach of the centre.
bool tree_rules_out(const Pointcloud& cloud, const Sphere& bound) {
  if (!capt_range_covers(cloud.r_range.min, cloud.r_range.max, bound.radius + cloud.point_radius)) return false;
  return !capt_query_sphere(cloud.tree, bound.center, bound.radius);
}

bool capsule_kernel(const Pointcloud& cloud, const PointColumns& p, const Capsule& c) {
  return points_vs_capsule_dispatch(p.x, p.y, p.z, p.n, c.p1, c.dir, c.rdv, cloud.point_radius + c.radius);
}

bool cylinder_kernel(const Pointcloud& cloud, const PointColumns& p, const Cylinder& c) {
  return lanewright::dispatch(points_vs_cylinder_instances, p.x, p.y, p.z, p.n, c.p1, c.dir, c.rdv, c.radius,
                              cloud.point_radius, length_squared(c.dir));
}

bool cuboid_kernel(const Pointcloud& cloud, const PointColumns& p, const Cuboid& b) {
  return lanewright::dispatch(points_vs_cuboid_instances, p.x, p.y, p.z, p.n, b.center, b.axes, b.half_extents,
                              cloud.point_radius * cloud.point_radius);
}

bool linear_kernel(const Pointcloud& cloud, Vec3f origin, Vec3f dir, float tmin, float tmax) {
  const PointColumns p = point_columns(cloud.spheres);
  return points_vs_linear_dispatch(p.x, p.y, p.z, p.n, origin, dir, rdv_of(dir), cloud.point_radius, tmin, tmax);
}

// The kind's kernel over every point, with the shape moved into the cloud's frame; the
// prefiltered version first lets the tree rule out the moved shape's bounding sphere.
template <class Shape, bool (*Kernel)(const Pointcloud&, const PointColumns&, const Shape&)>
bool kernel_in_frame(const Pointcloud& cloud, const Shape& shape) {
  const PointColumns p = point_columns(cloud.spheres);
  return Kernel(cloud, p, in_frame(cloud, shape));
}

template <class Shape, bool (*Kernel)(const Pointcloud&, const PointColumns&, const Shape&)>
bool prefiltered_kernel_in_frame(const Pointcloud& cloud, const Shape& shape) {
  const PointColumns p = point_columns(cloud.spheres);
  const Shape moved = in_frame(cloud, shape);
  return !tree_rules_out(cloud, item_bounding_sphere(moved)) && Kernel(cloud, p, moved);
}

// The collider's test: the kernel alone under a rigid pose, the prefiltered one under any other.
template <class Shape, bool (*Kernel)(const Pointcloud&, const PointColumns&, const Shape&)>
bool collider_kernel_in_frame(const Pointcloud& cloud, const Shape& shape) {
  if (pointcloud_pose_rigid(cloud)) return kernel_in_frame<Shape, Kernel>(cloud, shape);
  return prefiltered_kernel_in_frame<Shape, Kernel>(cloud, shape);
}

// Kernel, then (for a nonzero point radius) the confirmation of its candidates.
bool polytope_in_frame(const Pointcloud& cloud, const PointColumns& p, const ConvexPolytopeRef& poly) {
  const float r = cloud.point_radius;
  if (!lanewright::dispatch(points_vs_polytope_instances, p.x, p.y, p.z, p.n, poly.planes, poly.plane_count, r))
    return false;
  if (r == 0.0f) return true;
  return points_polytope_confirm(p.x, p.y, p.z, p.n, poly.planes, poly.plane_count, poly.vertices, poly.vertex_count, r);
}

template <bool (*InFrame)(const Pointcloud&, const ConvexPolytopeRef&)>
bool polytope_moved(const Pointcloud& cloud, const ConvexPolytope& polytope) {
  if (!cloud.inverse_transform) return InFrame(cloud, polytope_ref(polytope));
  ConvexPolytope moved = polytope;
  transform_polytope(moved, *cloud.inverse_transform);
  return InFrame(cloud, polytope_ref(moved));
}

}  // namespace

bool pointcloud_vs_capsule(const Pointcloud& cloud, const Capsule& capsule) {
  return collider_kernel_in_frame<Capsule, capsule_kernel>(cloud, capsule);
}
bool pointcloud_vs_capsule_standalone(const Pointcloud& cloud, const Capsule& capsule) {
  return prefiltered_kernel_in_frame<Capsule, capsule_kernel>(cloud, capsule);
}

bool pointcloud_vs_cylinder(const Pointcloud& cloud, const Cylinder& cylinder) {
  return collider_kernel_in_frame<Cylinder, cylinder_kernel>(cloud, cylinder);
}
bool pointcloud_vs_cylinder_standalone(const Pointcloud& cloud, const Cylinder& cylinder) {
  return prefiltered_kernel_in_frame<Cylinder, cylinder_kernel>(cloud, cylinder);
}

bool pointcloud_vs_cuboid(const Pointcloud& cloud, const Cuboid& cuboid) {
  return collider_kernel_in_frame<Cuboid, cuboid_kernel>(cloud, cuboid);
}
bool pointcloud_vs_cuboid_standalone(const Pointcloud& cloud, const Cuboid& cuboid) {
  return prefiltered_kernel_in_frame<Cuboid, cuboid_kernel>(cloud, cuboid);
}

bool pointcloud_vs_polytope_in_frame(const Pointcloud& cloud, const ConvexPolytopeRef& polytope) {
  return polytope_in_frame(cloud, point_columns(cloud.spheres), polytope);
}

bool pointcloud_vs_polytope_standalone_in_frame(const Pointcloud& cloud, const ConvexPolytopeRef& polytope) {
  const PointColumns p = point_columns(cloud.spheres);
  const Sphere bound{polytope.obb->center, length(polytope.obb->half_extents)};
  return !tree_rules_out(cloud, bound) && polytope_in_frame(cloud, p, polytope);
}

bool pointcloud_vs_polytope(const Pointcloud& cloud, const ConvexPolytope& polytope) {
  if (!pointcloud_pose_rigid(cloud)) return pointcloud_vs_polytope_standalone(cloud, polytope);
  return polytope_moved<&pointcloud_vs_polytope_in_frame>(cloud, polytope);
}

bool pointcloud_vs_polytope_standalone(const Pointcloud& cloud, const ConvexPolytope& polytope) {
  return polytope_moved<&pointcloud_vs_polytope_standalone_in_frame>(cloud, polytope);
}

bool pointcloud_vs_polygon(const Pointcloud& cloud, const ConvexPolygon& polygon) {
  const PointColumns p = point_columns(cloud.spheres);
  ConvexPolygonRef view = polygon_ref(polygon);
  if (cloud.inverse_transform) {
    const Affine3f& a = *cloud.inverse_transform;
    view.center = apply_point(a, view.center);
    view.normal = apply_vector(a, view.normal);
    view.u_axis = apply_vector(a, view.u_axis);
    view.v_axis = apply_vector(a, view.v_axis);
    // The point kernel reads the frame, the 2-D corners and the edges; the world corners are
    // left out of the moved view rather than carried in the caller's frame.
    view.vertices_3d = nullptr;
    view.n_3d = 0;
  }
  return lanewright::dispatch(points_vs_polygon_instances, p.x, p.y, p.z, p.n, view,
                              cloud.point_radius * cloud.point_radius);
}

bool pointcloud_vs_line(const Pointcloud& cloud, const Line& line) {
  const Line l = in_frame(cloud, line);
  return linear_kernel(cloud, l.origin, l.dir, -kInf, kInf);
}

bool pointcloud_vs_ray(const Pointcloud& cloud, const Ray& ray) {
  const Ray r = in_frame(cloud, ray);
  return linear_kernel(cloud, r.origin, r.dir, 0.0f, kInf);
}

bool pointcloud_vs_segment(const Pointcloud& cloud, const LineSegment& segment) {
  const Vec3f dir = sub(segment.end, segment.start);
  if (!cloud.inverse_transform) return linear_kernel(cloud, segment.start, dir, 0.0f, 1.0f);
  const Affine3f& a = *cloud.inverse_transform;
  return linear_kernel(cloud, apply_point(a, segment.start), apply_vector(a, dir), 0.0f, 1.0f);
}

bool pointcloud_vs_plane(const Pointcloud& cloud, const Plane& plane) {
  const PointColumns p = point_columns(cloud.spheres);
  const Plane moved = in_frame(cloud, plane);
  return lanewright::dispatch(points_vs_plane_instances, p.x, p.y, p.z, p.n, moved.normal,
                              moved.d + cloud.point_radius);
}

}  // namespace vrell
