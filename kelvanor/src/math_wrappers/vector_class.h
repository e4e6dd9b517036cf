// What Vec2, Vec3 and Vec4 share, as the block `vector_class::frame<V>`: the constructor, the
// component properties, item access, text forms, hash, equality, the unary and binary operators,
// `with_<component>`, `splat` and the list, array and state conversions. Each class's own file
// adds its constants and the members only it has.
#pragma once
#include "math_wrappers/value_class.h"
#include "numpy_api.h"
#include "vmath/vec.h"

#include <cstring>

namespace kv::vector_class {

using value_class::components;
using value_class::count;
using value_class::from_components;

// ---- item access ---------------------------------------------------------------------------

template <class V>
Py_ssize_t length(PyObject*) {
    return static_cast<Py_ssize_t>(count<V>);
}

template <class V>
PyObject* subscript(PyObject* self, PyObject* key) {
    long long i = PyLong_AsLongLong(key);
    if (i == -1 && PyErr_Occurred()) {
        add_param_note("idx");
        return nullptr;
    }
    if (i < 0) i += static_cast<long long>(count<V>);
    if (i < 0 || i >= static_cast<long long>(count<V>)) {
        PyErr_SetString(PyExc_IndexError, "index out of range");
        return nullptr;
    }
    return PyFloat_FromDouble(components(record<V>(self))[i]);
}

// ---- operators ---------------------------------------------------------------------------

template <class V>
PyObject* positive(PyObject* self) {
    return to_python(V(record<V>(self)));
}

// `self op other` (forward) or `other op self` (reflected): the other operand as a vector of the
// class's size, else as a number; NotImplemented when it is neither. An exact instance of the
// class and an exact float take their fast paths, which give what the readings would.
template <class V, class Op>
PyObject* attempt(const V& self, PyObject* other, bool reflected, Op op) {
    if (Py_TYPE(other) == type_of<V>()) {
        const V& o = record<V>(other);
        return to_python(reflected ? op(o, self) : op(self, o));
    }
    double s;
    if (PyFloat_CheckExact(other)) {
        s = PyFloat_AS_DOUBLE(other);
        return to_python(reflected ? op(s, self) : op(self, s));
    }
    V v;
    if (const Probe p = probe(other, v); p == Probe::ok) return to_python(reflected ? op(v, self) : op(self, v));
    else if (p == Probe::error) return nullptr;
    if (const Probe p = probe_number(other, s); p != Probe::ok) return not_converted(p);
    return to_python(reflected ? op(s, self) : op(self, s));
}

template <class V, class Op>
PyObject* binary(PyObject* left, PyObject* right, Op op) {
    PyTypeObject* t = type_of<V>();
    if (Py_TYPE(left) == t) {
        PyObject* r = attempt(record<V>(left), right, false, op);
        if (r != Py_NotImplemented) return r;
        Py_DECREF(r);
    }
    if (Py_TYPE(right) == t) return attempt(record<V>(right), left, true, op);
    Py_RETURN_NOTIMPLEMENTED;
}

#define KELVANOR_VECTOR_OP(name, fn)                                 \
    struct name {                                                    \
        template <class A, class B>                                  \
        auto operator()(const A& a, const B& b) const {              \
            return vmath::fn(a, b);                                  \
        }                                                            \
    };
KELVANOR_VECTOR_OP(AddOp, add)
KELVANOR_VECTOR_OP(SubOp, sub)
KELVANOR_VECTOR_OP(MulOp, mul)
KELVANOR_VECTOR_OP(DivOp, div)
KELVANOR_VECTOR_OP(RemOp, rem)
#undef KELVANOR_VECTOR_OP

template <class V, class Op>
PyObject* binary_slot(PyObject* a, PyObject* b) {
    return binary<V>(a, b, Op{});
}

// ---- arrays --------------------------------------------------------------------------------

// A new one-dimensional float64 array of the record's components.
template <class R>
PyObject* to_numpy(const R& r) {
    if (!ensure_numpy()) return nullptr;
    npy_intp n = static_cast<npy_intp>(count<R>);
    PyObject* arr = PyArray_SimpleNew(1, &n, NPY_DOUBLE);
    if (arr) std::memcpy(PyArray_DATA(reinterpret_cast<PyArrayObject*>(arr)), &r, sizeof(R));
    return arr;
}

// Parameter types of `from_array` (exactly N items of any sequence) and `from_numpy` (anything
// NumPy reads as a one-dimensional array of N numbers).
template <class R>
struct FromArray {
    R v;
};
template <class R>
struct FromNumpy {
    R v;
};

}  // namespace kv::vector_class

namespace kv {

template <class R>
struct Arg<vector_class::FromArray<R>> {
    static bool get(PyObject* o, vector_class::FromArray<R>& out) {
        return read_f64_sequence(o, value_class::count<R>, reinterpret_cast<double*>(&out.v));
    }
};
template <class R>
struct Arg<vector_class::FromNumpy<R>> {
    static bool get(PyObject* o, vector_class::FromNumpy<R>& out) {
        constexpr std::size_t n = value_class::count<R>;
        const ArrayShape shape[] = {{static_cast<npy_intp>(n), 1}};
        const int r = read_float64_array(o, 1, shape, Bound<R>::name.v, reinterpret_cast<double*>(&out.v));
        if (r == -2) PyErr_Format(PyExc_ValueError, "%s.from_numpy expected shape (%zu,)", Bound<R>::name.v, n);
        return r >= 0;
    }
};

}  // namespace kv

namespace kv::vector_class {

template <class V, std::size_t I>
V with_component(const V& v, double c) {
    V r = v;
    reinterpret_cast<double*>(&r)[I] = c;
    return r;
}

// The component properties (member descriptors) and the `with_<component>` methods of each size.
template <class V>
struct Components;
template <>
struct Components<vmath::Vec2> {
    using V = vmath::Vec2;
    using constructor = value_class::ComponentConstructor<V, "x", "y">;
    using members = Members<V, Member<"x", 0, double>, Member<"y", 8, double>>;
    using with = Methods<V, Method<"with_x", &with_component<V, 0>, "x">, Method<"with_y", &with_component<V, 1>, "y">>;
};
template <>
struct Components<vmath::Vec3> {
    using V = vmath::Vec3;
    using constructor = value_class::ComponentConstructor<V, "x", "y", "z">;
    using members = Members<V, Member<"x", 0, double>, Member<"y", 8, double>, Member<"z", 16, double>>;
    using with = Methods<V, Method<"with_x", &with_component<V, 0>, "x">, Method<"with_y", &with_component<V, 1>, "y">,
                         Method<"with_z", &with_component<V, 2>, "z">>;
};
template <>
struct Components<vmath::Vec4> {
    using V = vmath::Vec4;
    using constructor = value_class::ComponentConstructor<V, "x", "y", "z", "w">;
    using members = Members<V, Member<"x", 0, double>, Member<"y", 8, double>, Member<"z", 16, double>,
                            Member<"w", 24, double>>;
    using with = Methods<V, Method<"with_x", &with_component<V, 0>, "x">, Method<"with_y", &with_component<V, 1>, "y">,
                         Method<"with_z", &with_component<V, 2>, "z">, Method<"with_w", &with_component<V, 3>, "w">>;
};

// Vec2(x=0.0, y=0.0), Vec3(x=0.0, y=0.0, z=0.0), Vec4(x=0.0, y=0.0, z=0.0, w=0.0).
template <class V>
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return Components<V>::constructor::construct(type, args, kwargs, {});
}

template <class V>
struct Frame {
    static inline const PyType_Slot slots[] = {
        {Py_tp_new, slot_fn(&new_entry<&construct<V>>)},
        {Py_tp_repr, slot_fn(&unary_entry<&value_class::repr<V>>)},
        {Py_tp_str, slot_fn(&unary_entry<&value_class::str<V>>)},
        {Py_tp_hash, slot_fn(&hash_entry<&value_class::hash<V>>)},
        {Py_tp_richcompare, slot_fn(&compare_entry<&value_class::richcompare<V>>)},
        {Py_nb_add, slot_fn(&binary_entry<&binary_slot<V, AddOp>>)},
        {Py_nb_subtract, slot_fn(&binary_entry<&binary_slot<V, SubOp>>)},
        {Py_nb_multiply, slot_fn(&binary_entry<&binary_slot<V, MulOp>>)},
        {Py_nb_true_divide, slot_fn(&binary_entry<&binary_slot<V, DivOp>>)},
        {Py_nb_remainder, slot_fn(&binary_entry<&binary_slot<V, RemOp>>)},
        {Py_nb_negative, slot_fn(&unary_entry<&value_class::negative<V>>)},
        {Py_nb_positive, slot_fn(&unary_entry<&positive<V>>)},
        {Py_mp_length, slot_fn(&len_entry<&length<V>>)},
        {Py_mp_subscript, slot_fn(&binary_entry<&subscript<V>>)},
    };
    using conversions =
        Methods<V, Static<"splat", [](double v) { return vmath::splat<V>(v); }, "v">,
                Method<"__getnewargs_ex__", &value_class::state_args<V>>,
                Method<"to_list", &value_class::to_list<V>>, Method<"to_array", &value_class::to_list<V>>,
                Method<"to_numpy", &to_numpy<V>>, Method<"__array__", &value_class::array_protocol<V, &to_numpy<V>>, "dtype", "copy">,
                Static<"from_array", [](const FromArray<V>& a) { return a.v; }, "a">,
                Static<"from_numpy", [](const FromNumpy<V>& a) { return a.v; }, "array">>;
};

// The shared members of a vector class: two blocks.
template <class V>
inline const MethodBlock frame{.methods = Frame<V>::conversions::table,
                               .members = Components<V>::members::table,
                               .slots = Frame<V>::slots};
template <class V>
inline const MethodBlock with_components{.methods = Components<V>::with::table};

}  // namespace kv::vector_class
