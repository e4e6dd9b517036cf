// Reading Python numbers and fixed-length number sequences, as every converter does.
//
// Each reading comes in two modes. `report` sets the error the interpreter or the Parts' texts
// give. `quiet` serves callers that discard the error and try something else (operators,
// equality, the sequence step of the vector converters): where the outcome is only "does not
// convert" it returns false without creating an exception, so a failed probe costs no more than
// a few type checks. Errors raised by the object's own Python code still come through.
#pragma once
#include "frame/interned.h"

#include <cstddef>

namespace kv {

enum class Mode { report, quiet };

// The interpreter's float conversion (a float, anything with __float__ or __index__). False with
// the interpreter's error set.
inline bool read_f64(PyObject* obj, double& out) {
    if (PyFloat_CheckExact(obj)) [[likely]] {
        out = PyFloat_AS_DOUBLE(obj);
        return true;
    }
    // An exact int converts as its __float__ would, without making the float object.
    out = PyLong_CheckExact(obj) ? PyLong_AsDouble(obj) : PyFloat_AsDouble(obj);
    return !(out == -1.0 && PyErr_Occurred());
}

// What read_f64 accepts, tested without converting: a float or a type with __float__ or __index__.
inline bool has_float_conversion(PyObject* obj) {
    if (PyFloat_Check(obj)) return true;
    PyNumberMethods* nb = Py_TYPE(obj)->tp_as_number;
    return nb && (nb->nb_float || nb->nb_index);
}

inline bool read_f64(PyObject* obj, double& out, Mode mode) {
    if (mode == Mode::quiet && !PyFloat_CheckExact(obj) && !has_float_conversion(obj)) return false;
    return read_f64(obj, out);
}

// Exactly n numbers from a sequence, read item by item. Errors: TypeError "'{}' object is not an
// instance of 'Sequence'", ValueError "expected a sequence of length {} (got {})", or the error
// of a length query, item access or number read.
bool read_f64_sequence(PyObject* obj, std::size_t n, double* out, Mode mode = Mode::report);

// Attributes read as numbers, in order. A missing attribute is the interpreter's AttributeError
// (reported) or a plain false (quiet).
bool read_f64_attributes(PyObject* obj, std::size_t n, InternedName* const* names, double* out,
                         Mode mode = Mode::report);

// getattr(obj, name): a new reference; nullptr with AttributeError set (reported) or, when the
// attribute is missing, nullptr with no error set (quiet).
PyObject* get_attribute(PyObject* obj, PyObject* name, Mode mode);

}  // namespace kv
