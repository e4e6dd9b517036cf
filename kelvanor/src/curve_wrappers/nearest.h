// Nearest: a curve's closest point to a query (its parameter, the point, the squared distance).
#pragma once
#include "curve/results.h"
#include "frame/bound.h"

namespace kv {

extern ClassDef nearest_class;

// An exact Nearest is copied; anything else is read by its attributes t (float conversion),
// point (as a Vec3) and dist_sq (float conversion), each narrowed to f32.
bool extract_nearest(PyObject* obj, curlavon::Nearest& out);
template <>
struct Bound<curlavon::Nearest> : BindClass<curlavon::Nearest, "Nearest", nearest_class, &extract_nearest> {};

}  // namespace kv
