// Polyline: the piecewise-linear curve through its f32 points, every segment an equal share of t.
#pragma once
#include "frame/bound.h"
#include "polyline/polyline.h"

namespace kv {

extern ClassDef polyline_class;

// An exact Polyline is copied; anything else is read by its attribute `points` (a sequence of
// points, each read as a Vec3 and narrowed to f32).
bool extract_polyline(PyObject* obj, curlavon::Polyline& out);
template <>
struct Bound<curlavon::Polyline> : BindClass<curlavon::Polyline, "Polyline", polyline_class, &extract_polyline,
                                                   Placement::after_header, &lend_exact<curlavon::Polyline>> {};

}  // namespace kv
