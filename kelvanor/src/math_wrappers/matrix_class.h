// What Mat3 and Mat4 share: the record as a flat list of doubles, the constructor, column
// properties, constants, text form, hash, equality, the number operators, the list and array
// forms, and the methods both classes have with the same formula. Each class's own file
// instantiates these for its record and adds the members only it has.
#pragma once
#include "codec/text/number_text.h"
#include "codec/text/siphash.h"
#include "convert/number.h"
#include "frame/binding.h"
#include "frame/entry.h"
#include "frame/errors.h"
#include "math_wrappers/euler_rot.h"
#include "math_wrappers/mat3.h"
#include "math_wrappers/mat4.h"
#include "math_wrappers/quat.h"
#include "math_wrappers/value_class.h"
#include "math_wrappers/vec3.h"
#include "math_wrappers/vec4.h"
#include "numpy_api.h"
#include "pickle_state/state_arg.h"
#include "vmath/euler.h"
#include "vmath/mat4.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace kv::matrix_class {

template <class M>
struct Traits;
template <>
struct Traits<vmath::Mat3> {
    using Col = vmath::Vec3;
    static constexpr std::size_t n = 3;
    static constexpr const char* axes[] = {"x_axis", "y_axis", "z_axis"};
    static constexpr const char* missing = "Mat3 requires x_axis, y_axis, z_axis arguments";
    static constexpr auto from_quat = &vmath::mat3::from_quat;
    static constexpr auto from_axis_angle = &vmath::mat3::from_axis_angle;
    static constexpr auto from_euler = &vmath::mat3::from_euler;
    static constexpr auto from_rotation_x = &vmath::mat3::from_rotation_x;
    static constexpr auto from_rotation_y = &vmath::mat3::from_rotation_y;
    static constexpr auto from_rotation_z = &vmath::mat3::from_rotation_z;
    static constexpr auto from_diagonal = &vmath::mat3::from_diagonal;
};
template <>
struct Traits<vmath::Mat4> {
    using Col = vmath::Vec4;
    static constexpr std::size_t n = 4;
    static constexpr const char* axes[] = {"x_axis", "y_axis", "z_axis", "w_axis"};
    static constexpr const char* missing = "Mat4 requires x_axis, y_axis, z_axis, w_axis arguments";
    static constexpr auto from_quat = &vmath::mat4::from_quat;
    static constexpr auto from_axis_angle = &vmath::mat4::from_axis_angle;
    static constexpr auto from_euler = &vmath::mat4::from_euler;
    static constexpr auto from_rotation_x = &vmath::mat4::from_rotation_x;
    static constexpr auto from_rotation_y = &vmath::mat4::from_rotation_y;
    static constexpr auto from_rotation_z = &vmath::mat4::from_rotation_z;
    static constexpr auto from_diagonal = &vmath::mat4::from_diagonal;
};

template <class M>
inline constexpr std::size_t n = Traits<M>::n;
template <class M>
inline constexpr std::size_t count = Traits<M>::n * Traits<M>::n;
template <class M>
using Col = typename Traits<M>::Col;

// The record in storage order: x_axis first, each column's components in order.
using value_class::components;
using value_class::from_components;
// Component r of column c.
template <class M>
double element(const M& m, std::size_t c, std::size_t r) {
    return components(m)[c * n<M> + r];
}

// ---- construction ------------------------------------------------------------------------

template <class M>
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    using T = Traits<M>;
    static constexpr FunctionDescription desc{Bound<M>::name.v, "__new__",
                                              std::span<const char* const>(T::axes, T::n), 0, pickle_state_kw};
    PyObject* bound[T::n + 1];
    if (!bind(desc, args, kwargs, bound)) return nullptr;
    Col<M> cols[T::n]{};
    bool all_given = true;
    for (std::size_t i = 0; i < T::n; ++i) {
        if (!bound[i] || bound[i] == Py_None) {
            all_given = false;
            continue;
        }
        if (!Bound<Col<M>>::extract(bound[i], cols[i])) {
            add_param_note(T::axes[i]);
            return nullptr;
        }
    }
    M m{};
    if (PyObject* state = bound[T::n]; state && state != Py_None) {
        StateBytes bytes;
        double c[count<M>];
        if (!state_arg_bytes(state, bytes) || !read_value_state(bytes, c)) return nullptr;
        m = from_components<M>(c);
    } else if (!all_given) {
        PyErr_SetString(PyExc_ValueError, T::missing);
        return nullptr;
    } else {
        std::memcpy(&m, cols, sizeof(M));
    }
    PyObject* obj = type->tp_alloc(type, 0);
    if (obj) new (PyObject_GetTypeData(obj, type)) M(m);
    return obj;
}

template <class M, std::size_t I>
Col<M> column(const M& m) {
    Col<M> c;
    std::memcpy(&c, components(m) + I * n<M>, sizeof(c));
    return c;
}

// ---- text form, hash, equality, negation -------------------------------------------------

// "Mat3([1, 0, 0], [0, 1, 0], [0, 0, 1])": one bracket per column.
template <class M>
PyObject* repr(PyObject* self) {
    const double* c = components(record<M>(self));
    std::string s = std::string(Bound<M>::name.v) + "(";
    for (std::size_t col = 0; col < n<M>; ++col) {
        s += col ? ", [" : "[";
        for (std::size_t r = 0; r < n<M>; ++r) {
            if (r) s += ", ";
            kelvanor::text::append_positional(s, c[col * n<M> + r]);
        }
        s += "]";
    }
    s += ")";
    return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
}


// ---- number operators --------------------------------------------------------------------

// `+` and `-`: a matrix on the left and a matrix-like operand on the right, else NotImplemented.
template <class M, bool Subtract>
PyObject* add_or_subtract(PyObject* left, PyObject* right) {
    if (!is_exact<M>(left)) Py_RETURN_NOTIMPLEMENTED;
    M other;
    if (const Probe p = probe(right, other); p != Probe::ok) return not_converted(p);
    const M& self = record<M>(left);
    return to_python(Subtract ? vmath::sub(self, other) : vmath::add(self, other));
}
template <class M>
PyObject* add(PyObject* a, PyObject* b) { return add_or_subtract<M, false>(a, b); }
template <class M>
PyObject* subtract(PyObject* a, PyObject* b) { return add_or_subtract<M, true>(a, b); }

inline PyObject* unsupported_multiply() {
    PyErr_SetString(PyExc_TypeError, "unsupported operand type for *");
    return nullptr;
}

// `*`: matrix × matrix, matrix × column vector, matrix × number and number × matrix, tried in
// that order. With a matrix on either side an operand that fits none of them is a TypeError,
// not NotImplemented. An exact matrix, a column vector of an unchanged class (which never reads
// as a matrix) and an exact float take their fast paths; any other right operand of a matrix is
// read by `multiply_read`, out of their line, so that they need no room for what a probe reads.
template <class M>
[[gnu::noinline]] PyObject* multiply_read(const M& self, PyObject* right) {
    M m;
    if (const Probe p = probe(right, m); p == Probe::ok) return to_python(vmath::mul(self, m));
    else if (p == Probe::error) return nullptr;
    Col<M> v;
    if (const Probe p = probe(right, v); p == Probe::ok) return to_python(vmath::mul(self, v));
    else if (p == Probe::error) return nullptr;
    double s;
    if (const Probe p = probe_number(right, s); p == Probe::ok) return to_python(vmath::mul(self, s));
    else if (p == Probe::error) return nullptr;
    return unsupported_multiply();
}

template <class M>
PyObject* multiply(PyObject* left, PyObject* right) {
    if (is_exact<M>(left)) {
        const M& self = record<M>(left);
        if (is_exact<M>(right)) return to_python_computed([&] { return vmath::mul(self, record<M>(right)); });
        if (is_pristine<Col<M>>(right))
            return to_python_computed([&] { return vmath::mul(self, record<Col<M>>(right)); });
        if (PyFloat_CheckExact(right)) return to_python(vmath::mul(self, PyFloat_AS_DOUBLE(right)));
        return multiply_read(self, right);
    }
    if (!is_exact<M>(right)) Py_RETURN_NOTIMPLEMENTED;
    double s;
    if (const Probe p = probe_number(left, s); p == Probe::ok) return to_python(vmath::mul(s, record<M>(right)));
    else if (p == Probe::error) return nullptr;
    return unsupported_multiply();
}

// `/`: a matrix divided by a number; no reflected form.
template <class M>
PyObject* true_divide(PyObject* left, PyObject* right) {
    if (!is_exact<M>(left)) Py_RETURN_NOTIMPLEMENTED;
    double s;
    if (const Probe p = probe_number(right, s); p != Probe::ok) return not_converted(p);
    return to_python(vmath::div(record<M>(left), s));
}

// ---- list and array forms ----------------------------------------------------------------

using value_class::float_list;

template <class M>
PyObject* cols_list(const M& m) {
    return float_list(components(m), count<M>);
}

template <class M>
PyObject* cols_list_2d(const M& m) {
    PyObject* outer = PyList_New(static_cast<Py_ssize_t>(n<M>));
    for (std::size_t c = 0; outer && c < n<M>; ++c) {
        PyObject* inner = float_list(components(m) + c * n<M>, n<M>);
        if (!inner) Py_CLEAR(outer);
        else PyList_SET_ITEM(outer, c, inner);
    }
    return outer;
}

// Row r of the array is row r of the matrix: a[r][c] = m[c][r].
template <class M>
PyObject* to_numpy(const M& m) {
    double rows[n<M>][n<M>];
    for (std::size_t r = 0; r < n<M>; ++r)
        for (std::size_t c = 0; c < n<M>; ++c) rows[r][c] = element(m, c, r);
    if constexpr (n<M> == 3) return rows_to_numpy_3x3(rows);
    else return rows_to_numpy_4x4(rows);
}

// The elements of anything NumPy reads as a two-dimensional float64 array of shape (n, n), in
// storage order. Errors: NumPy's own when the object does not convert and a TypeError when it is
// not two-dimensional (both with the note naming `array`), ValueError
// "{cls}.from_numpy expected shape ({n}, {n})" for another shape.
template <class M>
bool matrix_from_numpy(PyObject* array, double* out) {
    constexpr npy_intp k = static_cast<npy_intp>(n<M>);
    const ArrayShape shape[] = {{k, k}};
    double rows[count<M>];
    const int r = read_float64_array(array, 2, shape, Bound<M>::name.v, rows);
    if (r == -1) add_param_note("array");
    if (r == -2) PyErr_Format(PyExc_ValueError, "%s.from_numpy expected shape (%zu, %zu)", Bound<M>::name.v, n<M>, n<M>);
    if (r < 0) return false;
    for (std::size_t row = 0; row < n<M>; ++row)
        for (std::size_t c = 0; c < n<M>; ++c) out[c * n<M> + row] = rows[row * n<M> + c];
    return true;
}

// Exactly n sequences of exactly n numbers each, inner sequence c being column c.
bool read_nested_columns(PyObject* obj, std::size_t n, double* out);

// Parameter types of the static constructors from column lists and arrays.
template <class M>
struct FromColsArray {
    M m;
};
template <class M>
struct FromColsArray2d {
    M m;
};

// An index parameter: an int, a bool or anything with __index__, read as an unsigned 64-bit value.
struct Index {
    std::uint64_t v;
};

template <class M>
PyObject* from_numpy(PyObject* array) {
    double c[count<M>];
    if (!matrix_from_numpy<M>(array, c)) return nullptr;
    return to_python(from_components<M>(c));
}

template <class M>
Col<M> column_at(const M& m, Index index) {
    auto c = vmath::col(m, index.v);
    if (!c) raise(PyExc_IndexError, "column index out of range");
    return *c;
}
template <class M>
Col<M> row_at(const M& m, Index index) {
    auto r = vmath::row(m, index.v);
    if (!r) raise(PyExc_IndexError, "row index out of range");
    return *r;
}

template <class M>
std::tuple<double, double, double> euler_angles(const M& m, vmath::EulerRot order) {
    const vmath::EulerAngles e = vmath::to_euler(m, order);
    return {e.a, e.b, e.c};
}

}  // namespace kv::matrix_class

namespace kv {

template <class M>
struct Arg<matrix_class::FromColsArray<M>> {
    static bool get(PyObject* o, matrix_class::FromColsArray<M>& out) {
        double c[matrix_class::count<M>];
        if (!read_f64_sequence(o, matrix_class::count<M>, c)) return false;
        out.m = matrix_class::from_components<M>(c);
        return true;
    }
};
template <class M>
struct Arg<matrix_class::FromColsArray2d<M>> {
    static bool get(PyObject* o, matrix_class::FromColsArray2d<M>& out) {
        double c[matrix_class::count<M>];
        if (!matrix_class::read_nested_columns(o, matrix_class::n<M>, c)) return false;
        out.m = matrix_class::from_components<M>(c);
        return true;
    }
};
template <>
struct Arg<matrix_class::Index> {
    static bool get(PyObject* o, matrix_class::Index& out) {
        PyObject* index = PyNumber_Index(o);
        if (!index) return false;
        out.v = PyLong_AsUnsignedLongLong(index);
        Py_DECREF(index);
        return !(out.v == static_cast<std::uint64_t>(-1) && PyErr_Occurred());
    }
};

}  // namespace kv

namespace kv::matrix_class {

// The members whose Python form and formula are the same for both classes.
template <class M>
struct Shared {
    using C = Col<M>;
    using T = Traits<M>;
    static inline const PyType_Slot slots[] = {
        {Py_tp_new, slot_fn(&new_entry<&construct<M>>)},
        {Py_tp_repr, slot_fn(&unary_entry<&repr<M>>)},
        {Py_tp_hash, slot_fn(&hash_entry<&value_class::hash<M>>)},
        {Py_tp_richcompare, slot_fn(&compare_entry<&value_class::richcompare<M>>)},
        {Py_nb_add, slot_fn(&binary_entry<&add<M>>)},
        {Py_nb_subtract, slot_fn(&binary_entry<&subtract<M>>)},
        {Py_nb_multiply, slot_fn(&binary_entry<&multiply<M>>)},
        {Py_nb_true_divide, slot_fn(&binary_entry<&true_divide<M>>)},
        {Py_nb_negative, slot_fn(&unary_entry<&value_class::negative<M>>)},
    };
    using methods = Methods<M,
        Method<"__getnewargs_ex__", &value_class::state_args<M>>,
        // predicates
        Method<"is_nan", [](const M& m) { return vmath::is_nan(m); }>,
        Method<"is_finite", [](const M& m) { return vmath::is_finite(m); }>,
        Method<"abs_diff_eq",
               [](const M& m, const M& rhs, double max_abs_diff) { return vmath::abs_diff_eq(m, rhs, max_abs_diff); },
               "rhs", "max_abs_diff">,
        // constructors from data
        Static<"from_cols_array", [](const FromColsArray<M>& m) { return m.m; }, "m">,
        Static<"from_cols_array_2d", [](const FromColsArray2d<M>& m) { return m.m; }, "m">,
        Static<"from_numpy", [](PyObject* array) { return from_numpy<M>(array); }, "array">,
        // rotation builders
        Static<"from_diagonal", [](const C& diagonal) { return T::from_diagonal(diagonal); },
                     "diagonal">,
        Static<"from_quat", [](const vmath::Quat& q) { return T::from_quat(q); }, "rotation">,
        Static<"from_axis_angle",
                     [](const vmath::Vec3& axis, double angle) { return T::from_axis_angle(axis, angle); },
                     "axis", "angle">,
        Static<"from_euler",
                     [](vmath::EulerRot order, double a, double b, double c) {
                         return T::from_euler(order, a, b, c);
                     },
                     "order", "a", "b", "c">,
        Static<"from_rotation_x", [](double angle) { return T::from_rotation_x(angle); },
                     "angle">,
        Static<"from_rotation_y", [](double angle) { return T::from_rotation_y(angle); },
                     "angle">,
        Static<"from_rotation_z", [](double angle) { return T::from_rotation_z(angle); },
                     "angle">,
        // accessors
        Method<"col", [](const M& m, Index index) { return column_at(m, index); }, "index">,
        Method<"row", [](const M& m, Index index) { return row_at(m, index); }, "index">,
        Method<"to_cols_array", [](const M& m) { return cols_list(m); }>,
        Method<"to_cols_array_2d", [](const M& m) { return cols_list_2d(m); }>,
        Method<"to_numpy", [](const M& m) { return to_numpy(m); }>,
        Method<"__array__", &value_class::array_protocol<M, &to_numpy<M>>, "dtype", "copy">,
        Method<"diagonal", [](const M& m) { return vmath::diagonal(m); }>,
        Method<"to_euler", [](const M& m, vmath::EulerRot order) { return euler_angles(m, order); }, "order">,
        // algebra
        Method<"determinant", [](const M& m) { return vmath::determinant(m); }>,
        Method<"inverse", [](const M& m) { return vmath::inverse(m); }>,
        Method<"try_inverse", [](const M& m) { return vmath::try_inverse(m); }>,
        Method<"inverse_or_zero", [](const M& m) { return vmath::inverse_or_zero(m); }>,
        Method<"transpose", [](const M& m) { return vmath::transpose(m); }>,
        Method<"abs", [](const M& m) { return vmath::abs(m); }>,
        Method<"recip", [](const M& m) { return vmath::recip(m); }>,
        Method<"mul_scalar", [](const M& m, double rhs) { return vmath::mul_scalar(m, rhs); }, "rhs">,
        Method<"div_scalar", [](const M& m, double rhs) { return vmath::div_scalar(m, rhs); }, "rhs">,
        Method<"mul_diagonal_scale", [](const M& m, const C& scale) { return vmath::mul_diagonal_scale(m, scale); },
               "scale">>;
};

// The shared members of a matrix class.
template <class M>
inline const MethodBlock shared{.methods = Shared<M>::methods::table, .slots = Shared<M>::slots};

}  // namespace kv::matrix_class
