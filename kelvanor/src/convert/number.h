// Reading Python numbers and fixed-length number sequences, as every converter does.
#pragma once
#include "frame/interned.h"

#include <cstddef>

namespace kv {

// The interpreter's float conversion (a float, anything with __float__ or __index__). False with
// the interpreter's error set.
inline bool read_f64(PyObject* obj, double& out) {
    if (PyFloat_CheckExact(obj)) [[likely]] {
        out = PyFloat_AS_DOUBLE(obj);
        return true;
    }
    out = PyFloat_AsDouble(obj);
    return !(out == -1.0 && PyErr_Occurred());
}

// Exactly n numbers from a sequence, read item by item. Errors: TypeError "'{}' object is not an
// instance of 'Sequence'", ValueError "expected a sequence of length {} (got {})", or the error
// of a length query, item access or number read.
bool read_f64_sequence(PyObject* obj, std::size_t n, double* out);

// Attributes read as numbers, in order.
bool read_f64_attributes(PyObject* obj, std::size_t n, InternedName* const* names, double* out);

}  // namespace kv
