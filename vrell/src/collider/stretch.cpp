#include "collider/stretch.h"

#include <variant>

#include "collider/adds.h"
#include "collider/query_steps.h"
#include "collider/rebuild.h"
#include "convex_polytope/stretch.h"
#include "plane/polygon_stretch.h"
#include "shape_soa/capsule_soa.h"
#include "shape_soa/cuboid_soa.h"
#include "soa/sphere_columns.h"
#include "stretch/primitive.h"

namespace vrell {
namespace {

// A swept capsule or cylinder: its four edge capsules, then its slab polytope.
template <class Kind>
void add_axis_sweep(Collider& out, const AxisShape<Kind>& shape, Vec3f t) {
  auto swept = capsule_cylinder_stretch(shape, t);
  if (auto* same = std::get_if<AxisShape<Kind>>(&swept)) return collider_add_shape(out, *same);
  SweptCapsule& s = std::get<SweptCapsule>(swept);
  for (const Capsule& edge : s.edges) collider_add_capsule(out, edge);
  collider_add_polytope(out, std::move(s.polytope));
}

template <class Variant>
void add_result(Collider& out, Variant&& v) {
  std::visit([&](auto&& shape) { collider_add_shape(out, std::move(shape)); }, std::move(v));
}

// The poll's units (about a nanosecond each) of sweeping a member of fixed size and adding it.
constexpr std::uint64_t kMemberUnits = 256;

}  // namespace

std::optional<Collider> collider_stretch(const Collider& c, Vec3f t, lanewright::PollMeter& meter) {
  if (!c.pointclouds.items.empty()) return std::nullopt;
  Collider out;
  const auto member = [&] { lanewright::poll_spend(meter, kMemberUnits); };
  const SphereColumns spheres = sphere_columns(c.spheres);
  for (std::uint64_t i = 0; i < c.spheres.count; ++i) {
    add_result(out, sphere_stretch(sphere_row(spheres, i), t));
    member();
  }
  for (std::uint64_t i = 0; i < c.capsules.items.count; ++i) {
    add_axis_sweep(out, capsule_soa_get<CapsuleKind>(c.capsules.items, i), t);
    member();
  }
  for (std::uint64_t i = 0; i < c.cuboids.items.count; ++i) {
    add_result(out, cuboid_stretch(cuboid_soa_get(c.cuboids.items, i), t));
    member();
  }
  for (std::uint64_t i = 0; i < c.cylinders.items.count; ++i) {
    add_axis_sweep(out, capsule_soa_get<CylinderKind>(c.cylinders.items, i), t);
    member();
  }
  for (const ConvexPolytope& p : c.polytopes.items) {
    collider_add_polytope(out, polytope_stretch(p, t, meter));
    member();
  }
  for (const Plane& p : c.planes) {
    collider_add_shape(out, plane_stretch(p, t));
    member();
  }
  for (const ConvexPolygon& p : c.polygons.items) {
    add_result(out, convex_polygon_stretch(p, t));
    member();
  }
  for (const Vec3f& p : c.points.items) {
    collider_add_segment(out, LineSegment{p, add(p, t)});
    member();
  }
  for (const Line& l : c.lines) {
    add_result(out, line_stretch(l, t));
    member();
  }
  for (const Ray& r : c.rays) {
    add_result(out, ray_stretch(r, t));
    member();
  }
  for (const LineSegment& s : c.segments.items) {
    add_result(out, line_segment_stretch(s, t));
    member();
  }
  collider_rebuild_bounds(out);
  return out;
}

}  // namespace vrell
