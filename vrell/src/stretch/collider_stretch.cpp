#include "stretch/collider_stretch.h"

#include <variant>

#include "collider/adds.h"
#include "collider/query_steps.h"
#include "collider/rebuild.h"
#include "stretch/polytope_stretch.h"
#include "stretch/polygon_stretch.h"
#include "member_sets/capsule_soa.h"
#include "member_sets/cuboid_soa.h"
#include "column_kernels/sphere_columns.h"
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

// Each kind's member swept by t into `out`: its own stretch (stretch/primitive.h and the polygon's
// and polytope's), a bare point its segment. A point cloud is not swept (collider_stretch).
void sweep(Collider& out, const Sphere& s, Vec3f t, lanewright::PollMeter&) { add_result(out, sphere_stretch(s, t)); }
void sweep(Collider& out, const Capsule& k, Vec3f t, lanewright::PollMeter&) { add_axis_sweep(out, k, t); }
void sweep(Collider& out, const Cuboid& b, Vec3f t, lanewright::PollMeter&) { add_result(out, cuboid_stretch(b, t)); }
void sweep(Collider& out, const Cylinder& y, Vec3f t, lanewright::PollMeter&) { add_axis_sweep(out, y, t); }
void sweep(Collider& out, const ConvexPolytope& p, Vec3f t, lanewright::PollMeter& meter) {
  collider_add_polytope(out, polytope_stretch(p, t, meter));
}
void sweep(Collider& out, const Plane& p, Vec3f t, lanewright::PollMeter&) {
  collider_add_shape(out, plane_stretch(p, t));
}
void sweep(Collider& out, const ConvexPolygon& p, Vec3f t, lanewright::PollMeter&) {
  add_result(out, convex_polygon_stretch(p, t));
}
void sweep(Collider& out, const Vec3f& p, Vec3f t, lanewright::PollMeter&) {
  collider_add_segment(out, LineSegment{p, add(p, t)});
}
void sweep(Collider& out, const Line& l, Vec3f t, lanewright::PollMeter&) { add_result(out, line_stretch(l, t)); }
void sweep(Collider& out, const Ray& r, Vec3f t, lanewright::PollMeter&) { add_result(out, ray_stretch(r, t)); }
void sweep(Collider& out, const LineSegment& s, Vec3f t, lanewright::PollMeter&) {
  add_result(out, line_segment_stretch(s, t));
}
void sweep(Collider&, const Pointcloud&, Vec3f, lanewright::PollMeter&) {}

// The order in which the sets are swept, which is the order of the swept members in each set of
// the result.
using SweepOrder = KindList<SphereMembers, CapsuleMembers, CuboidMembers, CylinderMembers, PolytopeMembers,
                            PlaneMembers, PolygonMembers, PointMembers, LineMembers, RayMembers, SegmentMembers,
                            PointcloudMembers>;
static_assert(every_kind_once(SweepOrder{}));

// The poll's units (about a nanosecond each) of sweeping a member of fixed size and adding it.
constexpr std::uint64_t kMemberUnits = 256;

}  // namespace

std::optional<Collider> collider_stretch(const Collider& c, Vec3f t, lanewright::PollMeter& meter) {
  if (!c.pointclouds.items.empty()) return std::nullopt;
  Collider out;
  for_each_kind<SweepOrder>([&]<class K>(K) {
    const std::uint64_t n = member_count<K>(c);
    for (std::uint64_t i = 0; i < n; ++i) {
      sweep(out, member_record<K>(c, i), t, meter);
      lanewright::poll_spend(meter, kMemberUnits);
    }
  });
  collider_rebuild_bounds(out);
  return out;
}

}  // namespace vrell
