// Integer parameters read as the interpreter reads them: anything with __index__, as an
// unsigned or a signed 64-bit value. A negative value for an unsigned parameter or a value out of
// range is the interpreter's OverflowError, a non-integer its TypeError.
#pragma once
#include "frame/method.h"

#include <cstdint>

namespace kv {

struct U64 {
    std::uint64_t v;
};
struct I64 {
    std::int64_t v;
};

template <>
struct Arg<U64> {
    static bool get(PyObject* o, U64& out) {
        PyObject* index = PyNumber_Index(o);
        if (!index) return false;
        out.v = PyLong_AsUnsignedLongLong(index);
        Py_DECREF(index);
        return !(out.v == static_cast<std::uint64_t>(-1) && PyErr_Occurred());
    }
};

template <>
struct Arg<I64> {
    static bool get(PyObject* o, I64& out) {
        PyObject* index = PyNumber_Index(o);
        if (!index) return false;
        out.v = PyLong_AsLongLong(index);
        Py_DECREF(index);
        return !(out.v == -1 && PyErr_Occurred());
    }
};

}  // namespace kv
