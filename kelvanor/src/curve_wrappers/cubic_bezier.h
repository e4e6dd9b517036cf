// CubicBezier: the Bezier curve of four f32 control points.
#pragma once
#include "bezier/bezier.h"
#include "frame/bound.h"

namespace kv {

extern ClassDef cubic_bezier_class;

// An exact CubicBezier is copied; anything else is read by its attribute `points`, which must
// hold exactly four points.
bool extract_cubic_bezier(PyObject* obj, curlavon::Bezier<4>& out);
template <>
struct Bound<curlavon::Bezier<4>>
    : BindClass<curlavon::Bezier<4>, "CubicBezier", cubic_bezier_class, &extract_cubic_bezier> {};

}  // namespace kv
