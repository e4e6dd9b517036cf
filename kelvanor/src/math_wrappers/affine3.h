// Affine3: the double-precision 3-D affine transform, matrix3 * p + translation.
#pragma once
#include "frame/bound.h"
#include "vmath/affine3.h"

namespace kv {

extern ClassDef affine3_class;

// An exact Affine3 is copied; anything else is read by its attributes matrix3 (as a Mat3) and then
// translation (as a Vec3).
bool extract_affine3(PyObject* obj, vmath::Affine3& out, Mode mode = Mode::report);
template <>
struct Bound<vmath::Affine3> : BindClass<vmath::Affine3, "Affine3", affine3_class, &extract_affine3> {};

}  // namespace kv
