#include "pointcloud/pointcloud_vs_shape.h"

#include <algorithm>
#include <limits>

#include "convex_polytope/transform.h"
#include "plane/polygon_ref.h"
#include "pointcloud/bounds.h"
#include "pointcloud/points_screen.h"
#include "pointcloud/reach_box.h"
#include "shapes/bounding.h"
#include "shapes/derive.h"
#include "shapes/transform.h"
#include "column_kernels/points/points_polytope_confirm.h"
#include "column_kernels/points/points_vs_capsule.h"
#include "column_kernels/points/points_vs_cuboid.h"
#include "column_kernels/points/points_vs_cylinder.h"
#include "column_kernels/points/points_vs_linear.h"
#include "column_kernels/points/points_vs_plane.h"
#include "column_kernels/points/points_vs_polygon.h"
#include "column_kernels/points/points_vs_polytope.h"
#include "column_kernels/sphere_columns.h"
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

// The points a screen kept out of one chunk of a cloud's, with room for the screens' overrun.
constexpr std::size_t kChunk = 256;
struct Candidates {
  float x[kChunk + kPointsScreenOverrun], y[kChunk + kPointsScreenOverrun], z[kChunk + kPointsScreenOverrun];
  PointColumns columns(std::size_t n) const { return {x, y, z, n}; }
};

// The chunks of the cloud's points that the screens read, in order: `first` points, then twice
// as many each time up to kChunk, so that a shape among the first points is found after a short
// screen. each(first point, count) for each, until one returns true.
template <class Each>
bool each_chunk(const PointColumns& p, std::size_t first, Each&& each) {
  for (std::size_t at = 0, size = first; at < p.n; at += size, size = std::min(2 * size, kChunk))
    if (each(p.x + at, p.y + at, p.z + at, std::min(size, p.n - at))) return true;
  return false;
}

// The exact test over every point of a cloud of at most kUnscreened points (below about that many
// the box and its screen cost more than they save). Over a larger one, over its first kHead
// points, then over the rest's points inside the reach box (every point when the record has no
// box), a chunk at a time: true at the first chunk where it finds a point. A shape among the
// first points costs the exact test of those alone, about what the box would have cost.
constexpr std::size_t kUnscreened = kChunk, kHead = 64;
template <class Reach, class Exact>
bool screened(const PointColumns& p, Reach&& reach_of, Exact&& exact) {
  if (p.n <= kUnscreened) return exact(p);
  if (exact(PointColumns{p.x, p.y, p.z, kHead})) return true;
  const PointColumns rest{p.x + kHead, p.y + kHead, p.z + kHead, p.n - kHead};
  const std::optional<ReachBox> reach = reach_of();
  if (!reach) return exact(rest);
  Candidates c;
  return each_chunk(rest, 2 * kHead, [&](const float* x, const float* y, const float* z, std::size_t count) {
    const std::size_t n =
        lanewright::dispatch(points_in_box_instances, c.x, c.y, c.z, x, y, z, count, reach->box, reach->far);
    return n != 0 && exact(c.columns(n));
  });
}

bool capsule_kernel(const Pointcloud& cloud, const PointColumns& p, const Capsule& c) {
  const float radius = cloud.point_radius + c.radius;
  return screened(p, [&] { return capsule_reach_box(c, radius); }, [&](const PointColumns& q) {
    return points_vs_capsule_dispatch(q.x, q.y, q.z, q.n, c.p1, c.dir, c.rdv, radius);
  });
}

bool cylinder_kernel(const Pointcloud& cloud, const PointColumns& p, const Cylinder& c) {
  const float axis_len_sq = length_squared(c.dir);
  return screened(p, [&] { return cylinder_reach_box(c, cloud.point_radius); }, [&](const PointColumns& q) {
    return lanewright::dispatch(points_vs_cylinder_instances, q.x, q.y, q.z, q.n, c.p1, c.dir, c.rdv, c.radius,
                                cloud.point_radius, axis_len_sq);
  });
}

bool cuboid_kernel(const Pointcloud& cloud, const PointColumns& p, const Cuboid& b) {
  const float radius_sq = cloud.point_radius * cloud.point_radius;
  return screened(p, [&] { return cuboid_reach_box(b, cloud.point_radius); }, [&](const PointColumns& q) {
    return lanewright::dispatch(points_vs_cuboid_instances, q.x, q.y, q.z, q.n, b.center, b.axes, b.half_extents,
                                radius_sq);
  });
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

// The plane kernel, then (for a nonzero point radius) the confirmation, over the points that no
// plane puts beyond the larger of the point radius and 0, a chunk at a time. A point beyond a
// plane by more than that is one both reject: its excess there is above the kernel's radius, and
// the confirmation's largest excess is above both 0 and the radius (a NaN radius takes 0, the
// confirmation's only bound then; the kernel then passes every point). The screen's excess is the
// kernel's to the bit, so it needs no margin. The answer is the kernel's hit anywhere and, unless
// the radius is 0, a confirmation anywhere, as over every point.
bool polytope_in_frame(const Pointcloud& cloud, const PointColumns& p, const ConvexPolytopeRef& poly) {
  const float r = cloud.point_radius;
  const float bound = r > 0.0f ? r : 0.0f;
  PlaneHints hints = plane_hints(poly.planes, poly.plane_count);
  bool planes_hit = false, confirmed = r == 0.0f;
  Candidates c;
  return each_chunk(p, 16, [&](const float* x, const float* y, const float* z, std::size_t count) {
    const std::size_t n = lanewright::dispatch(points_within_planes_instances, c.x, c.y, c.z, x, y, z, count,
                                               poly.planes, poly.plane_count, bound, hints);
    if (n == 0) return false;
    planes_hit = planes_hit ||
                 lanewright::dispatch(points_vs_polytope_instances, c.x, c.y, c.z, n, poly.planes, poly.plane_count, r);
    confirmed = confirmed || points_polytope_confirm(c.x, c.y, c.z, n, poly.planes, poly.plane_count, poly.vertices,
                                                     poly.vertex_count, r);
    return planes_hit && confirmed;
  });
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
