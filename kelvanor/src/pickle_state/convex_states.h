// The pickle states of the convex polytope and the convex polygon records, as dictionaries of
// their fields in record order (record.h); every derived field travels as stored.
//
//   ConvexPolytope  planes (list of (normal point, offset f32)), vertices (list of points),
//                   obb (the Cuboid record)                         245 bytes + 40 per plane
//                                                                   + 29 per vertex (+ 2 per
//                                                                   non-empty list)
//   ConvexPolygon   center, normal, u_axis, v_axis (points), vertices_2d (list of (x, y)),
//                   vertices_3d (list of points), edge_normals_2d (list of (x, y)),
//                   edge_offsets_2d (list of f32), bounding_radius (f32)
//                                                                   271 bytes + 78 per corner
//                                                                   (+ 8 when not empty)
//
// Read back, a polytope whose box is flagged axis_aligned against the rule (true exactly when
// the six off-diagonal axis components are 0) and a polygon whose four lists differ in length
// are refused: the collision tests rely on both.
#pragma once

#include "codec/pickle/record.h"
#include "convex_polytope/record.h"
#include "pickle_state/shape_states.h"
#include "plane/convex.h"
#include "shapes/derive.h"

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace kelvanor::pickle {

namespace convex_state {

// A plane entry: (normal, offset), written MARK, the normal as a point, BINFLOAT, TUPLE.
struct PlaneEntry {
    static void write(StateWriter& w, const vrell::Plane& p) {
        w.mark();
        Point::write(w, p.normal);
        F32::write(w, p.d);
        w.tuple();
    }
    static bool read(Reader& r, Slot s, vrell::Plane& p) {
        return read_fixed_sequence(r, s, 2, "a tuple of size 2", [&](std::size_t i, Slot e) {
            return i == 0 ? Point::read(r, e, p.normal) : F32::read(r, e, p.d);
        });
    }
};

// A 2-D point (x, y), written MARK, two BINFLOAT, TUPLE.
struct Point2 {
    static void write(StateWriter& w, const vrell::Vec2f& p) {
        w.mark();
        F32::write(w, p.x);
        F32::write(w, p.y);
        w.tuple();
    }
    static bool read(Reader& r, Slot s, vrell::Vec2f& p) {
        return read_fixed_sequence(r, s, 2, "an array of length 2", [&](std::size_t i, Slot e) {
            return F32::read(r, e, i == 0 ? p.x : p.y);
        });
    }
};

}  // namespace convex_state

template <>
struct RecordSchema<vrell::ConvexPolytope> {
    static constexpr std::string_view name = "ConvexPolytope";
    static constexpr auto fields = std::tuple{field<List<convex_state::PlaneEntry>>("planes", &vrell::ConvexPolytope::planes),
                                              field<List<Point>>("vertices", &vrell::ConvexPolytope::vertices),
                                              field<Nested>("obb", &vrell::ConvexPolytope::obb)};

    static std::optional<std::string> refuse(const vrell::ConvexPolytope& p) {
        if (p.obb.axis_aligned == vrell::derive_axis_aligned(p.obb.axes)) return std::nullopt;
        return std::string("the obb of struct ConvexPolytope is marked axis_aligned ") +
               (p.obb.axis_aligned ? "true, but its axes have off-diagonal components"
                                   : "false, but its axes have no off-diagonal components");
    }
};

template <>
struct RecordSchema<vrell::ConvexPolygon> {
    static constexpr std::string_view name = "ConvexPolygon";
    static constexpr auto fields = std::tuple{
        field<Point>("center", &vrell::ConvexPolygon::center), field<Point>("normal", &vrell::ConvexPolygon::normal),
        field<Point>("u_axis", &vrell::ConvexPolygon::u_axis), field<Point>("v_axis", &vrell::ConvexPolygon::v_axis),
        field<List<convex_state::Point2>>("vertices_2d", &vrell::ConvexPolygon::vertices_2d),
        field<List<Point>>("vertices_3d", &vrell::ConvexPolygon::vertices_3d),
        field<List<convex_state::Point2>>("edge_normals_2d", &vrell::ConvexPolygon::edge_normals_2d),
        field<List<F32>>("edge_offsets_2d", &vrell::ConvexPolygon::edge_offsets_2d),
        field<F32>("bounding_radius", &vrell::ConvexPolygon::bounding_radius)};

    static std::optional<std::string> refuse(const vrell::ConvexPolygon& g) {
        const std::size_t n = g.vertices_2d.size();
        if (g.vertices_3d.size() == n && g.edge_normals_2d.size() == n && g.edge_offsets_2d.size() == n)
            return std::nullopt;
        return "the lists of struct ConvexPolygon differ in length: vertices_2d " + std::to_string(n) +
               ", vertices_3d " + std::to_string(g.vertices_3d.size()) + ", edge_normals_2d " +
               std::to_string(g.edge_normals_2d.size()) + ", edge_offsets_2d " + std::to_string(g.edge_offsets_2d.size());
    }
};

}  // namespace kelvanor::pickle
