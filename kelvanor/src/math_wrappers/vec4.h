// Vec4: the double-precision 4-vector.
#pragma once
#include "frame/bound.h"
#include "vmath/vec.h"

namespace kv {

extern ClassDef vec4_class;

// An exact Vec4 is copied; anything else is read as a sequence of exactly 4 numbers, else by its
// attributes x, y, z and w.
bool extract_vec4(PyObject* obj, vmath::Vec4& out, Mode mode = Mode::report);
template <>
struct Bound<vmath::Vec4> : BindClass<vmath::Vec4, "Vec4", vec4_class, &extract_vec4> {};

}  // namespace kv
