// What Vec2, Vec3 and Vec4 share: the record, constructor, properties, constants, item access,
// text forms, hash, equality, the unary and binary operators and the array conversions. Each
// class's own file instantiates these for its record and lists its members.
#pragma once
#include "codec/text/number_text.h"
#include "codec/text/siphash.h"
#include "convert/number.h"
#include "frame/binding.h"
#include "frame/entry.h"
#include "frame/errors.h"
#include "math_wrappers/value_protocol.h"
#include "math_wrappers/value_traits.h"
#include "numpy_api.h"
#include "pickle_state/state_arg.h"

#include <cmath>
#include <cstring>
#include <string>

namespace kv::vector_class {

// Number of doubles of a value record (vectors, quaternions).
template <class V>
inline constexpr std::size_t dim = value_protocol::count<V>;

inline constexpr const char* component_names[] = {"x", "y", "z", "w"};

template <class V>
struct Names;
template <>
struct Names<vmath::Vec2> {
    static constexpr const char* cls = "Vec2";
    static ClassDef& def() { return vec2_class; }
};
template <>
struct Names<vmath::Vec3> {
    static constexpr const char* cls = "Vec3";
    static ClassDef& def() { return vec3_class; }
};
template <>
struct Names<vmath::Vec4> {
    static constexpr const char* cls = "Vec4";
    static ClassDef& def() { return vec4_class; }
};
template <>
struct Names<vmath::Quat> {
    static constexpr const char* cls = "Quat";
    static ClassDef& def() { return quat_class; }
};

using value_protocol::components;
using value_protocol::from_components;

// ---- construction ------------------------------------------------------------------------

template <class V>
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static constexpr FunctionDescription desc{Names<V>::cls, "__new__",
                                              std::span<const char* const>(component_names, dim<V>), 0,
                                              pickle_state_kw};
    PyObject* bound[dim<V> + 1];
    if (!bind(desc, args, kwargs, bound)) return nullptr;
    double c[dim<V>];
    for (std::size_t i = 0; i < dim<V>; ++i) {
        if (!Arg<double>::get(bound[i], c[i])) {
            add_param_note(component_names[i]);
            return nullptr;
        }
    }
    if (PyObject* state = bound[dim<V>]; state && state != Py_None) {
        std::vector<std::uint8_t> bytes;
        if (!state_arg_bytes(state, bytes) || !read_value_state(bytes, c)) return nullptr;
    }
    PyObject* obj = type->tp_alloc(type, 0);
    if (obj) new (PyObject_GetTypeData(obj, type)) V(from_components<V>(c));
    return obj;
}

using value_protocol::getnewargs;

// ---- properties, item access -------------------------------------------------------------

template <class V, std::size_t I>
PyObject* component(PyObject* self) {
    return PyFloat_FromDouble(components(record<V>(self))[I]);
}

template <class V>
Py_ssize_t length(PyObject*) {
    return static_cast<Py_ssize_t>(dim<V>);
}

template <class V>
PyObject* subscript(PyObject* self, PyObject* key) {
    long long i = PyLong_AsLongLong(key);
    if (i == -1 && PyErr_Occurred()) {
        add_param_note("idx");
        return nullptr;
    }
    if (i < 0) i += static_cast<long long>(dim<V>);
    if (i < 0 || i >= static_cast<long long>(dim<V>)) {
        PyErr_SetString(PyExc_IndexError, "index out of range");
        return nullptr;
    }
    return PyFloat_FromDouble(components(record<V>(self))[i]);
}

// ---- text forms, hash, equality ----------------------------------------------------------

template <class V>
PyObject* text(PyObject* self, bool as_repr) {
    const double* c = components(record<V>(self));
    std::string s = as_repr ? std::string(Names<V>::cls) + "(" : std::string("[");
    for (std::size_t i = 0; i < dim<V>; ++i) {
        if (i) s += ", ";
        kelvanor::text::append_positional(s, c[i]);
    }
    s += as_repr ? ")" : "]";
    return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
}
template <class V>
PyObject* repr(PyObject* self) {
    return text<V>(self, true);
}
template <class V>
PyObject* str(PyObject* self) {
    return text<V>(self, false);
}

using value_protocol::hash;

template <class V>
PyObject* richcompare(PyObject* self, PyObject* other, int op) {
    return value_protocol::richcompare<V, &extract_vector<V>>(self, other, op);
}

// ---- operators ---------------------------------------------------------------------------

using value_protocol::negative;
template <class V>
PyObject* positive(PyObject* self) {
    return to_python(V(record<V>(self)));
}

// The other operand of a binary operator: a vector of the class's size, a number, or neither.
template <class V>
struct Operand {
    enum { vector, scalar, none, error } kind;
    V v;
    double s;
};

template <class V>
Operand<V> resolve(PyObject* other) {
    Operand<V> r{Operand<V>::none, {}, 0.0};
    if (extract_vector(other, r.v, Mode::quiet)) {
        r.kind = Operand<V>::vector;
        return r;
    }
    if (!discard_probe_error()) return {Operand<V>::error, {}, 0.0};
    if (read_f64(other, r.s, Mode::quiet)) {
        r.kind = Operand<V>::scalar;
        return r;
    }
    if (!discard_probe_error()) return {Operand<V>::error, {}, 0.0};
    return r;
}

// `self op other` (forward) or `other op self` (reflected); NotImplemented when `other` resolves
// to neither a vector nor a number.
template <class V, class Op>
PyObject* attempt(const V& self, PyObject* other, bool reflected, Op op) {
    Operand<V> o = resolve<V>(other);
    switch (o.kind) {
        case Operand<V>::vector: return to_python(reflected ? op(o.v, self) : op(self, o.v));
        case Operand<V>::scalar: return to_python(reflected ? op(o.s, self) : op(self, o.s));
        case Operand<V>::error: return nullptr;
        case Operand<V>::none: break;
    }
    Py_RETURN_NOTIMPLEMENTED;
}

template <class V, class Op>
PyObject* binary(PyObject* left, PyObject* right, Op op) {
    if (is_instance(left, Names<V>::def())) {
        PyObject* r = attempt(record<V>(left), right, false, op);
        if (r != Py_NotImplemented) return r;
        Py_DECREF(r);
    }
    if (is_instance(right, Names<V>::def())) return attempt(record<V>(right), left, true, op);
    Py_RETURN_NOTIMPLEMENTED;
}

struct AddOp {
    template <class A, class B>
    auto operator()(const A& a, const B& b) const { return vmath::add(a, b); }
};
struct SubOp {
    template <class A, class B>
    auto operator()(const A& a, const B& b) const { return vmath::sub(a, b); }
};
struct MulOp {
    template <class A, class B>
    auto operator()(const A& a, const B& b) const { return vmath::mul(a, b); }
};
struct DivOp {
    template <class A, class B>
    auto operator()(const A& a, const B& b) const { return vmath::div(a, b); }
};
struct RemOp {
    template <class A, class B>
    auto operator()(const A& a, const B& b) const { return vmath::rem(a, b); }
};

template <class V>
PyObject* add(PyObject* a, PyObject* b) { return binary<V>(a, b, AddOp{}); }
template <class V>
PyObject* subtract(PyObject* a, PyObject* b) { return binary<V>(a, b, SubOp{}); }
template <class V>
PyObject* multiply(PyObject* a, PyObject* b) { return binary<V>(a, b, MulOp{}); }
template <class V>
PyObject* true_divide(PyObject* a, PyObject* b) { return binary<V>(a, b, DivOp{}); }
template <class V>
PyObject* remainder(PyObject* a, PyObject* b) { return binary<V>(a, b, RemOp{}); }

// ---- lists and arrays --------------------------------------------------------------------

template <class V>
PyObject* to_list(const V& v) {
    PyObject* list = PyList_New(dim<V>);
    if (!list) return nullptr;
    for (std::size_t i = 0; i < dim<V>; ++i) {
        PyObject* f = PyFloat_FromDouble(components(v)[i]);
        if (!f) {
            Py_DECREF(list);
            return nullptr;
        }
        PyList_SET_ITEM(list, i, f);
    }
    return list;
}

template <class V>
PyObject* to_numpy(const V& v) {
    if (!ensure_numpy()) return nullptr;
    npy_intp n = dim<V>;
    PyObject* arr = PyArray_SimpleNew(1, &n, NPY_DOUBLE);
    if (arr) std::memcpy(PyArray_DATA(reinterpret_cast<PyArrayObject*>(arr)), &v, sizeof(V));
    return arr;
}

bool numbers_from_numpy(PyObject* array, std::size_t n, const char* cls, double* out);

// Parameter types of `from_array` (exactly N items of any sequence) and `from_numpy` (anything
// NumPy reads as a one-dimensional array of N numbers).
template <class V>
struct FromArray {
    V v;
};
template <class V>
struct FromNumpy {
    V v;
};

}  // namespace kv::vector_class

namespace kv {

template <class V>
struct Arg<vector_class::FromArray<V>> {
    static bool get(PyObject* o, vector_class::FromArray<V>& out) {
        return read_f64_sequence(o, vector_class::dim<V>, reinterpret_cast<double*>(&out.v));
    }
};
template <class V>
struct Arg<vector_class::FromNumpy<V>> {
    static bool get(PyObject* o, vector_class::FromNumpy<V>& out) {
        return vector_class::numbers_from_numpy(o, vector_class::dim<V>, vector_class::Names<V>::cls,
                                                reinterpret_cast<double*>(&out.v));
    }
};

}  // namespace kv

namespace kv::vector_class {

}  // namespace kv::vector_class

namespace kv::vector_class {

// ---- the shared method block -------------------------------------------------------------

using value_protocol::make_constant;

template <class V>
struct SharedBlock {
    static inline const PyType_Slot slots[] = {
        {Py_tp_new, slot_fn(&new_entry<&construct<V>>)},
        {Py_tp_repr, slot_fn(&unary_entry<&repr<V>>)},
        {Py_tp_str, slot_fn(&unary_entry<&str<V>>)},
        {Py_tp_hash, slot_fn(&hash_entry<&hash<V>>)},
        {Py_tp_richcompare, slot_fn(&compare_entry<&richcompare<V>>)},
        {Py_nb_add, slot_fn(&binary_entry<&add<V>>)},
        {Py_nb_subtract, slot_fn(&binary_entry<&subtract<V>>)},
        {Py_nb_multiply, slot_fn(&binary_entry<&multiply<V>>)},
        {Py_nb_true_divide, slot_fn(&binary_entry<&true_divide<V>>)},
        {Py_nb_remainder, slot_fn(&binary_entry<&remainder<V>>)},
        {Py_nb_negative, slot_fn(&unary_entry<&negative<V>>)},
        {Py_nb_positive, slot_fn(&unary_entry<&positive<V>>)},
        {Py_mp_length, slot_fn(&len_entry<&length<V>>)},
        {Py_mp_subscript, slot_fn(&binary_entry<&subscript<V>>)},
    };
};

}  // namespace kv::vector_class
