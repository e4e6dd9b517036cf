// What the four curve classes share: the method set over their kernels, the reading of a point
// list, the widening of results, the pickle state and the f32 text of the reprs. Each class's
// file binds its record to its class, specialises `Ops<Record>` with its kernels and adds its
// constructor, text form and own members.
#pragma once
#include "curve/control_points.h"
#include "curve/point_maps.h"
#include "curve/results.h"
#include "curve_wrappers/curve_states.h"
#include "curve_wrappers/interval.h"
#include "curve_wrappers/nearest.h"
#include "vrell_wrappers/cuboid.h"
#include "frame/binding.h"
#include "frame/bound.h"
#include "frame/signals.h"
#include "geom/narrow.h"
#include "math_wrappers/affine3.h"
#include "math_wrappers/mat3.h"
#include "math_wrappers/quat.h"
#include "math_wrappers/vec3.h"
#include "pickle_state/state_arg.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kv::curve_class {

using vrell::Vec3f;

// A Python number narrowed to f32 (round to nearest; beyond the f32 range an infinity).
inline float f32(double v) { return static_cast<float>(v); }

// The attribute `name` of obj by the float conversion, narrowed. False with the error set.
bool read_f32_attribute(PyObject* obj, PyObject* name, float& out);

// A point list: a sequence (not a str) whose items are read by extract_vec3 and narrowed to f32.
// False with the error set.
bool read_points(PyObject* obj, std::vector<Vec3f>& out);

// The attribute `points` of obj, read as read_points. False with the error set.
bool read_points_attribute(PyObject* obj, std::vector<Vec3f>& out);

// A new list of new Vec3 objects.
PyObject* vec3_list(std::span<const vmath::Vec3> points);

// The Cuboid of curve_aabb over the points; ValueError for a curve without points.
vrell::Cuboid aabb_of(std::span<const Vec3f> points);

// The parameter or point at a distance, which has no value when the curve's length is NaN.
[[noreturn]] void raise_nan_length();

template <class T>
T defined_at_distance(std::optional<T> v) {
    if (!v) raise_nan_length();
    return *v;
}

// The record read from a `__pickle_state__` argument. False with the error set: the state's
// conversion error (noted), ValueError "pickle decode failed: {}" or a signal handler's exception.
bool decode_state_error(const kelvanor::pickle::DecodeError& err);
template <class R>
bool read_state(PyObject* state, R& out) {
    StateBytes bytes;
    if (!state_arg_bytes(state, bytes)) return false;
    std::optional<kelvanor::pickle::DecodeError> err;
    if (!run_with_signals([&](lanewright::PollMeter& meter) {
            err = kelvanor::pickle::decode_record_state(std::span<const std::uint8_t>(bytes), out, meter);
        }))
        return false;
    if (err) return decode_state_error(*err);
    return true;
}

// ((), {"__pickle_state__": the record's state}).
template <class R>
PyObject* state_args(const R& r) {
    return getnewargs_ex(kelvanor::pickle::encode_record_state(r));
}

// A new instance of `type` (the class the constructor was called on) holding the record.
template <class R>
PyObject* new_of_type(PyTypeObject* type, R&& rec) {
    PyObject* obj = type->tp_alloc(type, 0);
    if (obj) new (PyObject_GetTypeData(obj, type)) std::remove_cvref_t<R>(std::forward<R>(rec));
    return obj;
}

// The curves whose record is a list of any number of points (Spline, Polyline).
template <class R>
bool extract_point_list(PyObject* obj, R& out) {
    if (is_exact<R>(obj)) [[likely]] {
        out = record<R>(obj);
        return true;
    }
    std::vector<Vec3f> points;
    if (!read_points_attribute(obj, points)) return false;
    out.points = std::move(points);
    return true;
}

// `Name(points=None, *, __pickle_state__=None)`: the points given, none when absent, or the
// record of the state, which replaces the (still converted) points.
template <class R>
PyObject* construct_point_list(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static constexpr const char* params[] = {"points"};
    static constexpr FunctionDescription desc{Bound<R>::name.v, "__new__", params, 0, pickle_state_kw};
    PyObject* bound[2];
    if (!bind(desc, args, kwargs, bound)) return nullptr;
    R rec{};
    if (bound[0] && bound[0] != Py_None && !read_points(bound[0], rec.points)) {
        add_param_note("points");
        return nullptr;
    }
    if (PyObject* state = bound[1]; state && state != Py_None) {
        R read{};
        if (!read_state(state, read)) return nullptr;
        rec = std::move(read);
    }
    return new_of_type(type, std::move(rec));
}

// "Name(points={count})".
template <class R>
PyObject* point_list_repr(PyObject* self) {
    const std::string s = std::string(Bound<R>::name.v) + "(points=" + std::to_string(record<R>(self).points.size()) + ")";
    return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
}

// The kernels of one curve record, specialised in each class's file:
//   points(r)                         the control points (const and mutable span)
//   point, velocity, acceleration,
//   tangent, normal, binormal (r, t)  Vec3f
//   curvature(r, t)                   float
//   length(r), arc_length_to(r, t)    float
//   t_at_distance(r, s)               std::optional<float> (empty for a NaN length)
//   point_at_distance(r, s)           std::optional<Vec3f>
//   nearest(r, query)                 curlavon::Nearest
//   subcurve(r, t0, t1)               a new record
//   control_points(r)                 std::vector<vmath::Vec3>
template <class R>
struct Ops;

// A copy of the record with every control point mapped.
template <class R, class Map>
R mapped(const R& r, Map map) {
    R out = r;
    map(Ops<R>::points(out));
    return out;
}

// The curve method set of one record type: the methods block and the `points` property.
template <class R>
struct MethodSet {
    using O = Ops<R>;
    using methods = Methods<
        R,
        Method<"point", [](const R& c, double t) { return vrell::widen(O::point(c, f32(t))); }, "t">,
        Method<"point_clamped", [](const R& c, double t) { return vrell::widen(O::point(c, curlavon::clamp_unit(f32(t)))); },
               "t">,
        Method<"velocity", [](const R& c, double t) { return vrell::widen(O::velocity(c, f32(t))); }, "t">,
        Method<"acceleration", [](const R& c, double t) { return vrell::widen(O::acceleration(c, f32(t))); }, "t">,
        Method<"tangent", [](const R& c, double t) { return vrell::widen(O::tangent(c, f32(t))); }, "t">,
        Method<"normal", [](const R& c, double t) { return vrell::widen(O::normal(c, f32(t))); }, "t">,
        Method<"binormal", [](const R& c, double t) { return vrell::widen(O::binormal(c, f32(t))); }, "t">,
        Method<"curvature", [](const R& c, double t) { return O::curvature(c, f32(t)); }, "t">,
        Method<"endpoints", [](const R& c) { return std::pair{vrell::widen(O::point(c, 0.0f)), vrell::widen(O::point(c, 1.0f))}; }>,
        Method<"domain", [](const R&) { return curlavon::interval_unit(); }>,
        Method<"length", [](const R& c) { return O::length(c); }>,
        Method<"arc_length_to", [](const R& c, double t) { return O::arc_length_to(c, f32(t)); }, "t">,
        Method<"t_at_distance", [](const R& c, double s) { return defined_at_distance(O::t_at_distance(c, f32(s))); },
               "s">,
        Method<"point_at_distance",
               [](const R& c, double s) { return vrell::widen(defined_at_distance(O::point_at_distance(c, f32(s)))); }, "s">,
        Method<"nearest", [](const R& c, const vmath::Vec3& q) { return O::nearest(c, vrell::narrow(q)); }, "query">,
        Method<"distance",
               [](const R& c, const vmath::Vec3& q) { return curlavon::nearest_distance_f32(O::nearest(c, vrell::narrow(q))); },
               "query">,
        Method<"distance_sq", [](const R& c, const vmath::Vec3& q) { return O::nearest(c, vrell::narrow(q)).dist_sq; },
               "query">,
        Method<"aabb", [](const R& c) { return aabb_of(O::points(c)); }>,
        Method<"control_points", [](const R& c) { return vec3_list(O::control_points(c)); }>,
        Method<"scaled",
               [](const R& c, double factor) {
                   return mapped(c, [f = f32(factor)](std::span<Vec3f> p) { curlavon::scale_points(p, f); });
               },
               "factor">,
        Method<"translated",
               [](const R& c, const vmath::Vec3& offset) {
                   return mapped(c, [d = vrell::narrow(offset)](std::span<Vec3f> p) { curlavon::translate_points(p, d); });
               },
               "offset">,
        Method<"rotated_mat",
               [](const R& c, const vmath::Mat3& mat) {
                   return mapped(c, [m = vrell::narrow(mat)](std::span<Vec3f> p) { curlavon::rotate_points_mat(p, m); });
               },
               "mat">,
        Method<"rotated_quat",
               [](const R& c, const vmath::Quat& quat) {
                   return mapped(c, [q = vrell::narrow(quat)](std::span<Vec3f> p) { curlavon::rotate_points_quat(p, q); });
               },
               "quat">,
        Method<"transformed",
               [](const R& c, const vmath::Affine3& mat) {
                   return mapped(c, [a = vrell::narrow(mat)](std::span<Vec3f> p) { curlavon::transform_points(p, a); });
               },
               "mat">,
        Method<"reversed", [](const R& c) { return mapped(c, [](std::span<Vec3f> p) { curlavon::reverse_points(p); }); }>,
        Method<"subcurve", [](const R& c, double t0, double t1) { return O::subcurve(c, f32(t0), f32(t1)); }, "t0", "t1">,
        Method<"truncate_end", [](const R& c, double t1) { return O::subcurve(c, 0.0f, f32(t1)); }, "t1">,
        Method<"truncate_start", [](const R& c, double t0) { return O::subcurve(c, f32(t0), 1.0f); }, "t0">,
        Method<"split_at",
               [](const R& c, double t) {
                   const float at = f32(t);
                   return std::pair{O::subcurve(c, 0.0f, at), O::subcurve(c, at, 1.0f)};
               },
               "t">,
        Method<"abs_diff_eq",
               [](const R& c, const R& rhs, double max_abs_diff) {
                   return curlavon::points_abs_diff_eq(O::points(c), O::points(rhs), f32(max_abs_diff));
               },
               "rhs", "max_abs_diff">,
        Method<"__getnewargs_ex__", &state_args<R>>>;
    using getters = Getters<R, Getter<"points", [](const R& c) { return vec3_list(O::control_points(c)); }>>;
};

}  // namespace kv::curve_class
