// What every value class of N doubles shares, whatever its shape: the record as its doubles in
// record order, the constructor from N numbers, the class constants, the text forms, the hash,
// == and != through the class's converter, the sign flip, the pickle state and the list form.
#pragma once
#include "codec/text/number_text.h"
#include "codec/text/siphash.h"
#include "convert/number.h"
#include "frame/binding.h"
#include "frame/bound.h"
#include "frame/immortal.h"
#include "frame/probe.h"
#include "numpy_api.h"
#include "pickle_state/state_arg.h"
#include "vmath/vec.h"

#include <array>
#include <optional>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace kv::value_class {

template <class R>
inline constexpr std::size_t count = sizeof(R) / sizeof(double);

template <class R>
const double* components(const R& r) {
    return reinterpret_cast<const double*>(&r);
}
template <class R>
std::span<const double> values(const R& r) {
    return {components(r), count<R>};
}
template <class R>
R from_components(const double* c) {
    R r;
    std::memcpy(&r, c, sizeof(R));
    return r;
}

// A list of floats.
PyObject* float_list(const double* values, std::size_t n);

template <class R>
PyObject* to_list(const R& r) {
    return float_list(components(r), count<R>);
}

// ClassAttr::make of a class constant whose closure is the record: one immortal object for the
// process (frame/immortal.h), read by every thread without a reference-count write.
template <class R>
PyObject* make_constant(const void* value) {
    PyObject* constant = to_python(*static_cast<const R*>(value));
    if (constant) make_immortal(constant);
    return constant;
}

// The constructor of a class whose parameters are its N components, each optional with the
// default given, plus `__pickle_state__`, whose value replaces the components.
template <class R, Str... Params>
struct ComponentConstructor {
    static constexpr const char* params[] = {Params.v...};
    static constexpr FunctionDescription desc{Bound<R>::name.v, "__new__", params, 0, pickle_state_kw};

    static PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs, std::array<double, count<R>> c) {
        static_assert(sizeof...(Params) == count<R>, "one parameter per component");
        PyObject* bound[count<R> + 1];
        if (!bind(desc, args, kwargs, bound)) return nullptr;
        for (std::size_t i = 0; i < count<R>; ++i) {
            if (bound[i] && !read_f64(bound[i], c[i])) {
                add_param_note(params[i]);
                return nullptr;
            }
        }
        if (PyObject* state = bound[count<R>]; state && state != Py_None) {
            StateBytes bytes;
            if (!state_arg_bytes(state, bytes) || !read_value_state(bytes, c)) return nullptr;
        }
        PyObject* obj = type->tp_alloc(type, 0);
        if (obj) new (PyObject_GetTypeData(obj, type)) R(from_components<R>(c.data()));
        return obj;
    }
};

// The text forms of vectors and quaternions: "Vec3(1, 2, 3)" and "[1, 2, 3]", each number the
// shortest decimal that reads back to it.
template <class R>
PyObject* text(PyObject* self, bool as_repr) {
    const double* c = components(record<R>(self));
    std::string s = as_repr ? std::string(Bound<R>::name.v) + "(" : std::string("[");
    for (std::size_t i = 0; i < count<R>; ++i) {
        if (i) s += ", ";
        kelvanor::text::append_positional(s, c[i]);
    }
    s += as_repr ? ")" : "]";
    return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
}
template <class R>
PyObject* repr(PyObject* self) {
    return text<R>(self, true);
}
template <class R>
PyObject* str(PyObject* self) {
    return text<R>(self, false);
}

template <class R>
Py_hash_t hash(PyObject* self) {
    return static_cast<Py_hash_t>(kelvanor::text::hash_f64s(values(record<R>(self))));
}

// == and != compare every component (IEEE equality) with the other operand as the class's
// converter reads it; what does not convert gives NotImplemented; ordering is not supported.
template <class R>
PyObject* richcompare(PyObject* self, PyObject* other, int op) {
    if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
    R o;
    if (const Probe p = probe(other, o); p != Probe::ok) return not_converted(p);
    const double* a = components(record<R>(self));
    const double* b = components(o);
    bool equal = true;
    for (std::size_t i = 0; i < count<R>; ++i) equal = equal && a[i] == b[i];
    return PyBool_FromLong(op == Py_EQ ? equal : !equal);
}

template <class R>
PyObject* negative(PyObject* self) {
    return to_python(vmath::neg(record<R>(self)));
}

// `__array__(dtype=None, copy=None)`: the class's new float64 array (`ToNumpy`), cast to `dtype`
// when one is given (numpy_api.h).
template <class R, PyObject* (*ToNumpy)(const R&)>
PyObject* array_protocol(const R& r, const std::optional<PyObject*>& dtype, const std::optional<PyObject*>& copy) {
    return array_protocol_result([&] { return ToNumpy(r); }, dtype, copy);
}

// ((), {"__pickle_state__": the components as a protocol-3 tuple}).
template <class R>
PyObject* state_args(const R& r) {
    return getnewargs_ex(write_value_state(values(r)));
}

}  // namespace kv::value_class
