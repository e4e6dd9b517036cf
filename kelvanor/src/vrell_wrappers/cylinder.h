// Cylinder: the single-precision flat-capped cylinder of `radius` around the axis p1 .. p2.
#pragma once
#include "convert/shapes.h"
#include "frame/bound.h"
#include "shapes/records.h"

namespace kv {

extern ClassDef cylinder_class;

template <>
struct Bound<vrell::Cylinder> : BindClass<vrell::Cylinder, "Cylinder", cylinder_class, &extract_cylinder> {};

}  // namespace kv
