// The pickle state of a point cloud: the record Pointcloud as a dictionary of
//
//   tree               the search tree as the record CaptData: tests (f32 list), aabbs (a list of
//                      AabbData {lo, hi}), starts (u32 list), afforded (a list of three f32 lists),
//                      r_point (f32), lanes_log2 (u32)
//   spheres            the sphere store as the record Helper: x, y, z, r (the live rows of each
//                      column), len (the count)
//   point_radius       f32
//   r_range            (min, max)
//   inverse_transform  None, or the twelve f32 of the matrix columns and the translation
//
// Read back, the tree is taken as stored, its layout checked (capt_from_data), and the sphere
// store's four lists lie end to end with stride = the length of x and count = len; a store whose
// lists differ in length, or whose len exceeds them, is refused.
#pragma once

#include "codec/pickle/record.h"
#include "pickle_state/sphere_soa_state.h"
#include "pointcloud/capt_data.h"
#include "pointcloud/pointcloud.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

namespace kelvanor::pickle {

namespace pointcloud_state {

inline void write_floats(StateWriter& w, std::span<const float> values) {
    ListWriter list(w, values.size());
    for (float v : values) {
        F32::write(w, v);
        list.element_done();
    }
    list.finish();
}

// The stored form of one leaf box; converted to an Aabb as soon as it is read.
struct AabbData {
    std::vector<float> lo, hi;
};

}  // namespace pointcloud_state

template <>
struct RecordSchema<pointcloud_state::AabbData> {
    static constexpr std::string_view name = "AabbData";
    static constexpr auto fields = std::tuple{field<List<F32>>("lo", &pointcloud_state::AabbData::lo),
                                              field<List<F32>>("hi", &pointcloud_state::AabbData::hi)};
};

namespace pointcloud_state {

// A leaf box: {lo: [x, y, z], hi: [x, y, z]}; each list must hold exactly three numbers.
struct Box {
    static void write(StateWriter& w, const vrell::Aabb& b) {
        const float lo[3] = {b.lo.x, b.lo.y, b.lo.z}, hi[3] = {b.hi.x, b.hi.y, b.hi.z};
        w.empty_dict();
        w.mark();
        w.text("lo");
        write_floats(w, lo);
        w.text("hi");
        write_floats(w, hi);
        w.setitems();
    }
    static bool read(Reader& r, Slot s, vrell::Aabb& out) {
        AabbData d;
        if (!read_record(r, s, d)) return false;
        if (d.lo.size() != 3 || d.hi.size() != 3) return r.invalid_length(0, "expected array of correct length");
        out = {{d.lo[0], d.lo[1], d.lo[2]}, {d.hi[0], d.hi[1], d.hi[2]}};
        return true;
    }
};

}  // namespace pointcloud_state

template <>
struct RecordSchema<vrell::CaptData> {
    static constexpr std::string_view name = "CaptData";
    static constexpr auto fields = std::tuple{
        field<List<F32>>("tests", &vrell::CaptData::tests), field<List<pointcloud_state::Box>>("aabbs", &vrell::CaptData::aabbs),
        field<List<U32>>("starts", &vrell::CaptData::starts),
        field<List<List<F32>>>("afforded", &vrell::CaptData::afforded), field<F32>("r_point", &vrell::CaptData::r_point),
        field<U32>("lanes_log2", &vrell::CaptData::lanes_log2)};
};

namespace pointcloud_state {

// The search tree, written from its arrays as they are and read through capt_from_data.
struct Tree {
    static void write(StateWriter& w, const vrell::CaptTree& t) {
        w.empty_dict();
        w.mark();
        w.text("tests");
        write_floats(w, t.tests);
        w.text("aabbs");
        ListWriter boxes(w, t.aabbs.size());
        for (const vrell::Aabb& b : t.aabbs) {
            Box::write(w, b);
            boxes.element_done();
        }
        boxes.finish();
        w.text("starts");
        List<U32>::write(w, t.starts);
        w.text("afforded");
        ListWriter columns(w, 3);
        for (const vrell::AlignedFloats& column : t.afforded) {
            write_floats(w, std::span<const float>(column.data(), column.size()));
            columns.element_done();
        }
        columns.finish();
        w.text("r_point");
        F32::write(w, t.r_point);
        w.text("lanes_log2");
        U32::write(w, t.lanes_log2);
        w.setitems();
    }
    static bool read(Reader& r, Slot s, vrell::CaptTree& out) {
        vrell::CaptData data;
        if (!read_record(r, s, data)) return false;
        auto rebuilt = vrell::capt_from_data(std::move(data), r.meter());
        if (auto* error = std::get_if<std::string>(&rebuilt)) return r.fail(std::move(*error));
        out = std::move(std::get<vrell::CaptTree>(rebuilt));
        return true;
    }
};

// The sphere store as the shared record Helper (sphere_soa_state.h).
struct Spheres {
    static void write(StateWriter& w, const vrell::SphereSoa& store) { serialize_sphere_soa(w, store); }
    static bool read(Reader& r, Slot s, vrell::SphereSoa& out) { return deserialize_sphere_soa(r, s, out); }
};

// r_range as (min, max).
struct Range {
    static void write(StateWriter& w, const vrell::RadiusRange& v) {
        w.mark();
        F32::write(w, v.min);
        F32::write(w, v.max);
        w.tuple();
    }
    static bool read(Reader& r, Slot s, vrell::RadiusRange& v) {
        return read_fixed_sequence(r, s, 2, "a tuple of size 2", [&](std::size_t i, Slot e) {
            return F32::read(r, e, i == 0 ? v.min : v.max);
        });
    }
};

// The inverse transform's twelve numbers: the matrix columns, then the translation.
struct Transform {
    static constexpr std::string_view expected = "a sequence of 12 f32values";
    static float& at(vrell::Affine3f& a, std::size_t i) {
        vrell::Vec3f* const parts[4] = {&a.m.c0, &a.m.c1, &a.m.c2, &a.t};
        vrell::Vec3f& p = *parts[i / 3];
        return i % 3 == 0 ? p.x : (i % 3 == 1 ? p.y : p.z);
    }
    static void write(StateWriter& w, const vrell::Affine3f& a) {
        vrell::Affine3f copy = a;
        w.mark();
        for (std::size_t i = 0; i < 12; ++i) F32::write(w, at(copy, i));
        w.tuple();
    }
    static bool read(Reader& r, Slot s, vrell::Affine3f& a) {
        return read_fixed_sequence(r, s, 12, expected, [&](std::size_t i, Slot e) { return F32::read(r, e, at(a, i)); });
    }
};

}  // namespace pointcloud_state

template <>
struct RecordSchema<vrell::Pointcloud> {
    static constexpr std::string_view name = "Pointcloud";
    static constexpr auto fields = std::tuple{
        field<pointcloud_state::Tree>("tree", &vrell::Pointcloud::tree),
        field<pointcloud_state::Spheres>("spheres", &vrell::Pointcloud::spheres),
        field<F32>("point_radius", &vrell::Pointcloud::point_radius),
        field<pointcloud_state::Range>("r_range", &vrell::Pointcloud::r_range),
        field<Optional<pointcloud_state::Transform>>("inverse_transform", &vrell::Pointcloud::inverse_transform)};
};

}  // namespace kelvanor::pickle
