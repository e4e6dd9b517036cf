// Mat4: the double-precision 4x4 matrix, stored column-major.
#pragma once
#include "frame/bound.h"
#include "vmath/mat4.h"

namespace kv {

extern ClassDef mat4_class;

// An exact Mat4 is copied; anything else gives `obj.to_cols_array()`, read as exactly 16 numbers
// in column-major order.
bool extract_mat4(PyObject* obj, vmath::Mat4& out, Mode mode = Mode::report);
template <>
struct Bound<vmath::Mat4> : BindClass<vmath::Mat4, "Mat4", mat4_class, &extract_mat4> {};

}  // namespace kv
