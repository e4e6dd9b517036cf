// Mat3: the double-precision 3x3 matrix, stored column-major.
#pragma once
#include "frame/bound.h"
#include "vmath/mat3.h"

namespace kv {

extern ClassDef mat3_class;

// An exact Mat3 is copied; anything else gives `obj.to_cols_array()`, read as exactly 9 numbers
// in column-major order.
bool extract_mat3(PyObject* obj, vmath::Mat3& out, Mode mode = Mode::report);
template <>
struct Bound<vmath::Mat3> : BindClass<vmath::Mat3, "Mat3", mat3_class, &extract_mat3> {};

}  // namespace kv
