// The pickle states of the primitive shape records: each record as a dictionary of its fields in
// record order (record.h). The derived fields travel with the record and are read back as stored.
//
//   Sphere       center (point), radius (f32)                                    66 bytes
//   Capsule      p1, dir (points), radius, rdv (f32), z_aligned (bool)           131 bytes
//   Cylinder     the same fields as Capsule                                      131 bytes
//   Cuboid       center (point), axes (3 points), half_extents (3 f32), axis_aligned (bool)
//                                                                                208 bytes
//   Line, Ray    origin, dir (points)                                            83 bytes
//   LineSegment  start, end (points)                                             82 bytes
//   Plane        normal (point), d (f32)                                         61 bytes
#pragma once

#include "codec/pickle/record.h"
#include "shapes/records.h"

#include <string_view>
#include <tuple>

namespace kelvanor::pickle {

template <>
struct RecordSchema<vrell::Sphere> {
    static constexpr std::string_view name = "Sphere";
    static constexpr auto fields =
        std::tuple{field<Point>("center", &vrell::Sphere::center), field<F32>("radius", &vrell::Sphere::radius)};
};

template <class R>
inline constexpr auto axis_shape_fields =
    std::tuple{field<Point>("p1", &R::p1), field<Point>("dir", &R::dir), field<F32>("radius", &R::radius),
               field<F32>("rdv", &R::rdv), field<Bool>("z_aligned", &R::z_aligned)};

template <>
struct RecordSchema<vrell::Capsule> {
    static constexpr std::string_view name = "Capsule";
    static constexpr auto fields = axis_shape_fields<vrell::Capsule>;
};

template <>
struct RecordSchema<vrell::Cylinder> {
    static constexpr std::string_view name = "Cylinder";
    static constexpr auto fields = axis_shape_fields<vrell::Cylinder>;
};

template <>
struct RecordSchema<vrell::Cuboid> {
    static constexpr std::string_view name = "Cuboid";
    static constexpr auto fields = std::tuple{
        field<Point>("center", &vrell::Cuboid::center), field<Array<Point, 3>>("axes", &vrell::Cuboid::axes),
        field<Array<F32, 3>>("half_extents", &vrell::Cuboid::half_extents),
        field<Bool>("axis_aligned", &vrell::Cuboid::axis_aligned)};
};

template <class R>
inline constexpr auto path_shape_fields = std::tuple{field<Point>("origin", &R::origin), field<Point>("dir", &R::dir)};

template <>
struct RecordSchema<vrell::Line> {
    static constexpr std::string_view name = "Line";
    static constexpr auto fields = path_shape_fields<vrell::Line>;
};

template <>
struct RecordSchema<vrell::Ray> {
    static constexpr std::string_view name = "Ray";
    static constexpr auto fields = path_shape_fields<vrell::Ray>;
};

template <>
struct RecordSchema<vrell::LineSegment> {
    static constexpr std::string_view name = "LineSegment";
    static constexpr auto fields = std::tuple{field<Point>("start", &vrell::LineSegment::start),
                                              field<Point>("end", &vrell::LineSegment::end)};
};

template <>
struct RecordSchema<vrell::Plane> {
    static constexpr std::string_view name = "Plane";
    static constexpr auto fields =
        std::tuple{field<Point>("normal", &vrell::Plane::normal), field<F32>("d", &vrell::Plane::d)};
};

}  // namespace kelvanor::pickle
