// Interval: the closed f32 parameter range [min, max] of the curves (every domain() is (0, 1)).
#pragma once
#include "curve/results.h"
#include "frame/bound.h"

namespace kv {

extern ClassDef interval_class;

// An exact Interval is copied; anything else is read by its attributes min and max (float
// conversion, narrowed to f32).
bool extract_interval(PyObject* obj, curlavon::Interval& out);
template <>
struct Bound<curlavon::Interval> : BindClass<curlavon::Interval, "Interval", interval_class, &extract_interval> {};

}  // namespace kv
