// What QuadraticBezier and CubicBezier share beyond the curve method set: the reading of another
// curve's exactly N control points, the constructor from p0 .. p(N-1) and the fixed text form.
#pragma once
#include "bezier/bezier.h"
#include "curve_wrappers/curve_class.h"

#include <string>

namespace kv::bezier_class {

// "QuadraticBezier requires exactly 3 control points" and its cubic twin.
template <std::size_t N>
std::string count_message() {
    return std::string(Bound<curlavon::Bezier<N>>::name.v) + " requires exactly " + std::to_string(N) +
           " control points";
}

// An exact instance is copied; anything else is read by its attribute `points`, which must hold
// exactly N points.
template <std::size_t N>
bool extract(PyObject* obj, curlavon::Bezier<N>& out) {
    using R = curlavon::Bezier<N>;
    if (is_exact<R>(obj)) [[likely]] {
        out = record<R>(obj);
        return true;
    }
    std::vector<vrell::Vec3f> points;
    if (!curve_class::read_points_attribute(obj, points)) return false;
    if (points.size() != N) {
        PyErr_SetString(PyExc_ValueError, count_message<N>().c_str());
        return false;
    }
    for (std::size_t i = 0; i < N; ++i) out.points[i] = points[i];
    return true;
}

// `Name(p0=None, ..., *, __pickle_state__=None)`: every point given, or the record of the state,
// which replaces the (still converted) points.
template <std::size_t N>
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    using R = curlavon::Bezier<N>;
    static constexpr const char* all_params[] = {"p0", "p1", "p2", "p3"};
    static constexpr FunctionDescription desc{Bound<R>::name.v, "__new__", std::span<const char* const>(all_params, N),
                                              0, pickle_state_kw};
    PyObject* bound[N + 1];
    if (!bind(desc, args, kwargs, bound)) return nullptr;
    std::optional<vmath::Vec3> points[N];
    for (std::size_t i = 0; i < N; ++i) {
        if (!Arg<std::optional<vmath::Vec3>>::get(bound[i], points[i])) {
            add_param_note(all_params[i]);
            return nullptr;
        }
    }
    R rec{};
    if (PyObject* state = bound[N]; state && state != Py_None) {
        if (!curve_class::read_state(state, rec)) return nullptr;
        return curve_class::new_of_type(type, rec);
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (!points[i]) {
            const std::string m = std::string(Bound<R>::name.v) +
                                  (N == 3 ? " requires p0, p1, p2 arguments" : " requires p0, p1, p2, p3 arguments");
            PyErr_SetString(PyExc_ValueError, m.c_str());
            return nullptr;
        }
        rec.points[i] = vrell::narrow(*points[i]);
    }
    return curve_class::new_of_type(type, rec);
}

// "QuadraticBezier(3 points)", "CubicBezier(4 points)".
template <std::size_t N>
PyObject* repr(PyObject*) {
    const std::string s = std::string(Bound<curlavon::Bezier<N>>::name.v) + "(" + std::to_string(N) + " points)";
    return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
}

template <std::size_t N>
inline const PyType_Slot slots[] = {
    {Py_tp_new, slot_fn(&new_entry<&construct<N>>)},
    {Py_tp_repr, slot_fn(&unary_entry<&repr<N>>)},
};

}  // namespace kv::bezier_class
