// The pickle state of a collider: the record ColliderHelper, a dictionary of its twelve member
// sets in member order (collider/member_kinds.h), each the list of its members' own records,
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
#include "member_sets/capsule_soa.h"
#include "member_sets/cuboid_soa.h"
#include "member_sets/member_sets.h"
#include "member_sets/rows_slack.h"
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

// A kind's members written as the list of their records, each read from the set in place (a
// column store's one temporary record at a time).
template <class K>
void write_records(StateWriter& w, const vrell::Collider& c) {
    const std::uint64_t n = vrell::member_count<K>(c);
    ListWriter list(w, n);
    for (std::uint64_t i = 0; i < n; ++i) {
        write_record(w, vrell::member_record<K>(c, i));
        list.element_done();
    }
    list.finish();
}

// Each kind's field: what the state holds of it (Items, read by Codec), how it is written from a
// collider, and how the kind's set is built from it (its set builder, bounds included).
template <class K>
struct StateOf;

template <class K, class Codec = List<Nested>>
struct RecordList {
    using Items = std::vector<typename K::Record>;
    using Field = Codec;
    static void write(StateWriter& w, const vrell::Collider& c) { write_records<K>(w, c); }
};

template <>
struct StateOf<vrell::CapsuleMembers> : RecordList<vrell::CapsuleMembers> {
    static void read(vrell::Collider& c, Items&& r) { c.capsules = vrell::capsule_set_from_records(std::move(r)); }
};
template <>
struct StateOf<vrell::CuboidMembers> : RecordList<vrell::CuboidMembers> {
    static void read(vrell::Collider& c, Items&& r) { c.cuboids = vrell::cuboid_set_from_records(std::move(r)); }
};
template <>
struct StateOf<vrell::CylinderMembers> : RecordList<vrell::CylinderMembers> {
    static void read(vrell::Collider& c, Items&& r) { c.cylinders = vrell::capsule_set_from_records(std::move(r)); }
};
template <>
struct StateOf<vrell::PlaneMembers> : RecordList<vrell::PlaneMembers> {
    static void read(vrell::Collider& c, Items&& r) { c.planes = std::move(r); }
};
template <>
struct StateOf<vrell::PolygonMembers> : RecordList<vrell::PolygonMembers> {
    static void read(vrell::Collider& c, Items&& r) { c.polygons = vrell::polygon_set_from_records(std::move(r)); }
};
template <>
struct StateOf<vrell::PolytopeMembers> : RecordList<vrell::PolytopeMembers> {
    static void read(vrell::Collider& c, Items&& r) { c.polytopes = vrell::polytope_set_from_records(std::move(r)); }
};
template <>
struct StateOf<vrell::PointMembers> : RecordList<vrell::PointMembers, List<Point>> {
    static void write(StateWriter& w, const vrell::Collider& c) { List<Point>::write(w, c.points.items); }
    static void read(vrell::Collider& c, Items&& r) { c.points = vrell::point_list_set_from_records(std::move(r)); }
};
// The sphere store as it is, refused when its lists describe no store; read back with the reach of
// its rows.
template <>
struct StateOf<vrell::SphereMembers> {
    using Items = vrell::SphereSoa;
    using Field = SphereStore;
    static void write(StateWriter& w, const vrell::Collider& c) { serialize_sphere_soa(w, c.spheres); }
    static void read(vrell::Collider& c, Items&& s) {
        c.spheres = std::move(s);
        c.spheres_reach = vrell::rows_reach(c.spheres);
    }
};
template <>
struct StateOf<vrell::LineMembers> : RecordList<vrell::LineMembers> {
    static void read(vrell::Collider& c, Items&& r) { c.lines = std::move(r); }
};
template <>
struct StateOf<vrell::RayMembers> : RecordList<vrell::RayMembers> {
    static void read(vrell::Collider& c, Items&& r) { c.rays = std::move(r); }
};
template <>
struct StateOf<vrell::SegmentMembers> : RecordList<vrell::SegmentMembers> {
    static void read(vrell::Collider& c, Items&& r) { c.segments = vrell::segment_set_from_records(std::move(r)); }
};
template <>
struct StateOf<vrell::PointcloudMembers> : RecordList<vrell::PointcloudMembers> {
    static void read(vrell::Collider& c, Items&& r) {
        c.pointclouds = vrell::pointcloud_set_from_records(std::move(r));
    }
};

// The member records as they come from the state, a field for each kind.
template <class K>
struct StateField {
    typename StateOf<K>::Items items;
};
template <class... K>
struct Fields : StateField<K>... {};
template <class... K>
Fields<K...> fields_of(vrell::KindList<K...>);
using Helper = decltype(fields_of(vrell::MemberKinds{}));

template <class K>
constexpr auto field_of() {
    using Items = typename StateOf<K>::Items;
    return field<typename StateOf<K>::Field>(K::kField, static_cast<Items Helper::*>(&StateField<K>::items));
}

}  // namespace collider_state

template <>
struct RecordSchema<collider_state::Helper> {
    static constexpr std::string_view name = "ColliderHelper";
    static constexpr auto fields = []<class... K>(vrell::KindList<K...>) {
        return std::tuple{collider_state::field_of<K>()...};
    }(vrell::MemberKinds{});
};

inline std::vector<std::uint8_t> encode_collider_state(const vrell::Collider& c) {
    using namespace collider_state;
    StateWriter w;
    w.proto3();
    w.empty_dict();
    w.mark();
    vrell::for_each_kind<vrell::MemberKinds>([&]<class K>(K) {
        w.text(K::kField);
        StateOf<K>::write(w, c);
    });
    w.setitems();
    w.stop();
    return w.take();
}

// The collider of a state: every set built from its records (the sphere store with the reach of
// its rows), then the mask and the bounding sphere. On failure `out` is left as it was; the
// decode asks the meter's poll.
inline std::optional<DecodeError> decode_collider_state(std::span<const std::uint8_t> state, vrell::Collider& out,
                                                        lanewright::PollMeter& meter) {
    using namespace collider_state;
    Helper h;
    if (auto error = decode_record_state(state, h, meter)) return error;
    vrell::Collider c;
    vrell::for_each_kind<vrell::MemberKinds>([&]<class K>(K) {
        StateOf<K>::read(c, std::move(static_cast<StateField<K>&>(h).items));
    });
    vrell::collider_rebuild_bounds(c);
    out = std::move(c);
    return std::nullopt;
}

}  // namespace kelvanor::pickle
