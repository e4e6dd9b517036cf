// The pickle state of a collider: the record ColliderHelper, a dictionary of its twelve member
// sets in member order, each the list of its members' own records,
//
//   capsules, cuboids, cylinders, planes, polygons, polytopes   lists of records
//   points                                                      list of points
//   spheres                                                     the sphere store as a Helper
//   lines, rays, segments, pointclouds                          lists of records
//
// Nothing derived from the members travels: read back, every member set is built from its
// records by its set builder (bounds included), and the mask and the bounding sphere are
// rebuilt from the sets.
#pragma once

#include "codec/pickle/record.h"
#include "collider/collider.h"
#include "collider/rebuild.h"
#include "pickle_state/convex_states.h"
#include "pickle_state/pointcloud_state.h"
#include "pickle_state/shape_states.h"
#include "pickle_state/sphere_soa_state.h"
#include "shape_soa/capsule_soa.h"
#include "shape_soa/cuboid_soa.h"
#include "shape_soa/member_sets.h"
#include "shape_soa/rows_slack.h"
#include "varying/fault.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace kelvanor::pickle {

namespace collider_state {

// The sphere store as a Helper, refused when its lists describe no store.
struct SphereStore {
    static bool read(Reader& r, Slot s, vrell::SphereSoa& out) { return deserialize_sphere_soa(r, s, out); }
};

template <class R>
using ConvexList = List<Nested>;

// The member records as they come from the state.
struct Helper {
    std::vector<vrell::Capsule> capsules;
    std::vector<vrell::Cuboid> cuboids;
    std::vector<vrell::Cylinder> cylinders;
    std::vector<vrell::Plane> planes;
    std::vector<vrell::ConvexPolygon> polygons;
    std::vector<vrell::ConvexPolytope> polytopes;
    std::vector<vrell::Vec3f> points;
    vrell::SphereSoa spheres;
    std::vector<vrell::Line> lines;
    std::vector<vrell::Ray> rays;
    std::vector<vrell::LineSegment> segments;
    std::vector<vrell::Pointcloud> pointclouds;
};

template <class Record>
void write_list(StateWriter& w, std::string_view key, const std::vector<Record>& items) {
    w.text(key);
    ListWriter list(w, items.size());
    for (const Record& item : items) {
        write_record(w, item);
        list.element_done();
    }
    list.finish();
}

// Capsule and cylinder rows straight from the store, one temporary record at a time.
template <class Kind>
void write_axis_rows(StateWriter& w, std::string_view key, const vrell::CapsuleSoa& store) {
    w.text(key);
    ListWriter list(w, store.count);
    for (std::uint64_t i = 0; i < store.count; ++i) {
        write_record(w, vrell::capsule_soa_get<Kind>(store, i));
        list.element_done();
    }
    list.finish();
}

}  // namespace collider_state

template <>
struct RecordSchema<collider_state::Helper> {
    using H = collider_state::Helper;
    static constexpr std::string_view name = "ColliderHelper";
    static constexpr auto fields = std::tuple{
        field<List<Nested>>("capsules", &H::capsules),
        field<List<Nested>>("cuboids", &H::cuboids),
        field<List<Nested>>("cylinders", &H::cylinders),
        field<List<Nested>>("planes", &H::planes),
        field<collider_state::ConvexList<vrell::ConvexPolygon>>("polygons", &H::polygons),
        field<collider_state::ConvexList<vrell::ConvexPolytope>>("polytopes", &H::polytopes),
        field<List<Point>>("points", &H::points),
        field<collider_state::SphereStore>("spheres", &H::spheres),
        field<List<Nested>>("lines", &H::lines),
        field<List<Nested>>("rays", &H::rays),
        field<List<Nested>>("segments", &H::segments),
        field<List<Nested>>("pointclouds", &H::pointclouds)};
};

inline std::vector<std::uint8_t> encode_collider_state(const vrell::Collider& c) {
    using namespace collider_state;
    StateWriter w;
    w.proto3();
    w.empty_dict();
    w.mark();
    write_axis_rows<vrell::CapsuleKind>(w, "capsules", c.capsules.items);
    w.text("cuboids");
    ListWriter cuboids(w, c.cuboids.items.count);
    for (std::uint64_t i = 0; i < c.cuboids.items.count; ++i) {
        write_record(w, vrell::cuboid_soa_get(c.cuboids.items, i));
        cuboids.element_done();
    }
    cuboids.finish();
    write_axis_rows<vrell::CylinderKind>(w, "cylinders", c.cylinders.items);
    write_list(w, "planes", c.planes);
    write_list(w, "polygons", c.polygons.items);
    write_list(w, "polytopes", c.polytopes.items);
    w.text("points");
    List<Point>::write(w, c.points.items);
    w.text("spheres");
    serialize_sphere_soa(w, c.spheres);
    write_list(w, "lines", c.lines);
    write_list(w, "rays", c.rays);
    write_list(w, "segments", c.segments.items);
    write_list(w, "pointclouds", c.pointclouds.items);
    w.setitems();
    w.stop();
    return w.take();
}

// The collider of a state: every set built from its records (the sphere store with the reach of
// its rows), then the mask and the bounding sphere. On failure `out` is left as it was; the
// decode asks the meter's poll.
inline std::optional<DecodeError> decode_collider_state(std::span<const std::uint8_t> state, vrell::Collider& out,
                                                        lanewright::PollMeter& meter) {
    collider_state::Helper h;
    if (auto error = decode_record_state(state, h, meter)) return error;
    vrell::Collider c;
    c.capsules = vrell::capsule_set_from_records(std::move(h.capsules));
    c.cuboids = vrell::cuboid_set_from_records(std::move(h.cuboids));
    c.cylinders = vrell::capsule_set_from_records(std::move(h.cylinders));
    c.planes = std::move(h.planes);
    c.polygons = vrell::polygon_set_from_records(std::move(h.polygons));
    c.polytopes = vrell::polytope_set_from_records(std::move(h.polytopes));
    c.points = vrell::point_list_set_from_records(std::move(h.points));
    c.spheres = std::move(h.spheres);
    c.spheres_reach = vrell::rows_reach(c.spheres);
    c.lines = std::move(h.lines);
    c.rays = std::move(h.rays);
    c.segments = vrell::segment_set_from_records(std::move(h.segments));
    c.pointclouds = vrell::pointcloud_set_from_records(std::move(h.pointclouds));
    vrell::collider_rebuild_bounds(c);
    out = std::move(c);
    return std::nullopt;
}

}  // namespace kelvanor::pickle
