// Spline: the uniform Catmull-Rom spline through its f32 control points.
#pragma once
#include "frame/bound.h"
#include "spline/spline.h"

namespace kv {

extern ClassDef spline_class;

// An exact Spline is copied; anything else is read by its attribute `points` (a sequence of
// points, each read as a Vec3 and narrowed to f32).
bool extract_spline(PyObject* obj, curlavon::Spline& out);
template <>
struct Bound<curlavon::Spline> : BindClass<curlavon::Spline, "Spline", spline_class, &extract_spline,
                                                 Placement::after_header, &lend_exact<curlavon::Spline>> {};

}  // namespace kv
