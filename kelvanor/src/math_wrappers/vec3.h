// Vec3: the double-precision 3-vector, the point and direction type of every shape and curve.
#pragma once
#include "frame/bound.h"
#include "vmath/vec.h"

namespace kv {

extern ClassDef vec3_class;

// An exact Vec3 is copied; anything else is read as a sequence of exactly 3 numbers, else by its
// attributes x, y and z.
bool extract_vec3(PyObject* obj, vmath::Vec3& out, Mode mode = Mode::report);
template <>
struct Bound<vmath::Vec3> : BindClass<vmath::Vec3, "Vec3", vec3_class, &extract_vec3> {};

}  // namespace kv
