// Quat: the double-precision quaternion (x, y, z, w), never normalised implicitly.
#pragma once
#include "frame/bound.h"
#include "vmath/quat.h"

namespace kv {

extern ClassDef quat_class;

// An exact Quat is copied; anything else is read as a sequence of exactly 4 numbers (x, y, z, w),
// else by its attributes x, y, z and w. Never normalised.
bool extract_quat(PyObject* obj, vmath::Quat& out, Mode mode = Mode::report);
template <>
struct Bound<vmath::Quat> : BindClass<vmath::Quat, "Quat", quat_class, &extract_quat> {};

}  // namespace kv
