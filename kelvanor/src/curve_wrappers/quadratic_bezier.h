// QuadraticBezier: the Bezier curve of three f32 control points.
#pragma once
#include "bezier/bezier.h"
#include "frame/bound.h"

namespace kv {

extern ClassDef quadratic_bezier_class;

// An exact QuadraticBezier is copied; anything else is read by its attribute `points`, which
// must hold exactly three points.
bool extract_quadratic_bezier(PyObject* obj, curlavon::Bezier<3>& out);
template <>
struct Bound<curlavon::Bezier<3>>
    : BindClass<curlavon::Bezier<3>, "QuadraticBezier", quadratic_bezier_class, &extract_quadratic_bezier> {};

}  // namespace kv
