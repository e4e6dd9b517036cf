// EulerRot: the 24 Euler-angle orders.
#pragma once
#include "frame/bound.h"
#include "vmath/euler.h"

namespace kv {

extern ClassDef euler_rot_class;

// An EulerRot member gives its order. An object of another class counts only when its class is
// named "EulerRot": its __int__() when that is 0 to 23, else its attribute name. Errors:
// TypeError "expected an EulerRot, got {}", ValueError "unknown EulerRot variant '{}'".
bool extract_euler_rot(PyObject* obj, vmath::EulerRot& out);
template <>
struct Bound<vmath::EulerRot> : BindClass<vmath::EulerRot, "EulerRot", euler_rot_class, &extract_euler_rot> {};

}  // namespace kv

namespace kv {

// An order as a result is its cached class attribute, never a new object.
template <>
struct ToPython<vmath::EulerRot> {
    static PyObject* make(vmath::EulerRot order);
};

// Angles (a, b, c) as a tuple of three floats.
template <>
struct ToPython<vmath::EulerAngles> {
    static PyObject* make(const vmath::EulerAngles& e) {
        return to_python(std::tuple<double, double, double>(e.a, e.b, e.c));
    }
};

}  // namespace kv
