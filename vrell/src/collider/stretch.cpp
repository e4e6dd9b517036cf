/*
 * Builds a new collider covering what each member sweeps while moving along t. Every member goes
 * through its kind's stretch function, and the resulting shapes, often of another kind, are added
 * to an output collider that starts empty. The poll meter is charged along the way, and the bounds
 * are rebuilt once all shapes are in. A source with point clouds gives no result.
 */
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
  // The stretch can come back as a single shape of the same kind, which is added alone; otherwise
  // the variant holds a SweptCapsule.
  if (auto* same = std::get_if<AxisShape<Kind>>(&swept)) return collider_add_shape(out, *same);
  SweptCapsule& s = std::get<SweptCapsule>(swept);
  for (const Capsule& edge : s.edges) collider_add_capsule(out, edge);
  collider_add_polytope(out, std::move(s.polytope));
}

template <class Variant>
void add_result(Collider& out, Variant&& v) {
  // The shape is moved out of the variant, so callers pass a temporary. Each alternative needs a
  // collider_add_shape overload.
  std::visit([&](auto&& shape) { collider_add_shape(out, std::move(shape)); }, std::move(v));
}

// The poll's units (about a nanosecond each) of sweeping a member of fixed size and adding it.
constexpr std::uint64_t kMemberUnits = 256;

// sweep(i) for every row i of a store of n, the poll counted after each.
template <class Sweep>
void sweep_rows(std::uint64_t n, lanewright::PollMeter& meter, Sweep&& sweep) {
  for (std::uint64_t i = 0; i < n; ++i) {
    sweep(i);
    lanewright::poll_spend(meter, kMemberUnits);
  }
}

// sweep(item) for every item of a list, the poll counted after each.
template <class Items, class Sweep>
void sweep_items(const Items& items, lanewright::PollMeter& meter, Sweep&& sweep) {
  for (const auto& item : items) {
    sweep(item);
    lanewright::poll_spend(meter, kMemberUnits);
  }
}

}  // namespace

std::optional<Collider> collider_stretch(const Collider& c, Vec3f t, lanewright::PollMeter& meter) {
  // Tested before any sweep, so a refused collider costs no work and no partial result is built.
  if (!c.pointclouds.items.empty()) return std::nullopt;
  Collider out;
  const SphereColumns spheres = sphere_columns(c.spheres);
  sweep_rows(c.spheres.count, meter, [&](std::uint64_t i) { add_result(out, sphere_stretch(sphere_row(spheres, i), t)); });
  sweep_rows(c.capsules.items.count, meter,
             [&](std::uint64_t i) { add_axis_sweep(out, capsule_soa_get<CapsuleKind>(c.capsules.items, i), t); });
  sweep_rows(c.cuboids.items.count, meter,
             [&](std::uint64_t i) { add_result(out, cuboid_stretch(cuboid_soa_get(c.cuboids.items, i), t)); });
  sweep_rows(c.cylinders.items.count, meter,
             [&](std::uint64_t i) { add_axis_sweep(out, capsule_soa_get<CylinderKind>(c.cylinders.items, i), t); });
  // A polytope has no fixed size, so its stretch is handed the meter as well, on top of the flat
  // charge per member.
  sweep_items(c.polytopes.items, meter,
              [&](const ConvexPolytope& p) { collider_add_polytope(out, polytope_stretch(p, t, meter)); });
  sweep_items(c.planes, meter, [&](const Plane& p) { collider_add_shape(out, plane_stretch(p, t)); });
  sweep_items(c.polygons.items, meter, [&](const ConvexPolygon& p) { add_result(out, convex_polygon_stretch(p, t)); });
  // A point sweeps out a segment: p = (1, 0, 0) with t = (0, 0, 2) gives (1, 0, 0) to (1, 0, 2). A
  // zero t leaves a segment whose two ends coincide.
  sweep_items(c.points.items, meter, [&](const Vec3f& p) { collider_add_segment(out, LineSegment{p, add(p, t)}); });
  sweep_items(c.lines, meter, [&](const Line& l) { add_result(out, line_stretch(l, t)); });
  sweep_items(c.rays, meter, [&](const Ray& r) { add_result(out, ray_stretch(r, t)); });
  sweep_items(c.segments.items, meter, [&](const LineSegment& s) { add_result(out, line_segment_stretch(s, t)); });
  // Must follow the last add, as mask, sphere and tree are taken from the complete sets. Row
  // numbers in the result need not match the source: one capsule can become four capsules and a
  // polytope.
  collider_rebuild_bounds(out);
  return out;
}

}  // namespace vrell
