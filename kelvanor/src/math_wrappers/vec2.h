// Vec2: the double-precision 2-vector.
#pragma once
#include "frame/bound.h"
#include "vmath/vec.h"

namespace kv {

extern ClassDef vec2_class;

// An exact Vec2 is copied; anything else is read as a sequence of exactly 2 numbers, else by its
// attributes x and y.
bool extract_vec2(PyObject* obj, vmath::Vec2& out, Mode mode = Mode::report);
template <>
struct Bound<vmath::Vec2> : BindClass<vmath::Vec2, "Vec2", vec2_class, &extract_vec2> {};

}  // namespace kv
