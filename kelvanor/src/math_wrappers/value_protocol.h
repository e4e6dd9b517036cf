// What every value class of N doubles shares, whatever its shape: the record as its doubles in
// record order, the class constants, the hash, ==/!= through the class's converter, the sign
// flip and the pickle state.
#pragma once
#include "codec/text/siphash.h"
#include "convert/number.h"
#include "frame/errors.h"
#include "math_wrappers/value_traits.h"
#include "pickle_state/state_arg.h"

#include <cstring>
#include <span>
#include <vector>

namespace kv::value_protocol {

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

template <class R>
PyObject* make_constant(const void* value) {
    return to_python(*static_cast<const R*>(value));
}

template <class R>
Py_hash_t hash(PyObject* self) {
    return static_cast<Py_hash_t>(kelvanor::text::hash_f64s(values(record<R>(self))));
}

// == and != compare every component (IEEE equality) with the other operand as the class's
// converter reads it; what does not convert gives NotImplemented; ordering is not supported.
template <class R, bool (*Extract)(PyObject*, R&, Mode)>
PyObject* richcompare(PyObject* self, PyObject* other, int op) {
    if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
    R o;
    if (!Extract(other, o, Mode::quiet)) {
        if (!discard_probe_error()) return nullptr;
        Py_RETURN_NOTIMPLEMENTED;
    }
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

template <class R>
PyObject* getnewargs(PyObject* self) {
    return getnewargs_ex(write_value_state(values(record<R>(self))));
}

}  // namespace kv::value_protocol
