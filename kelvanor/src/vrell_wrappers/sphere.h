// Sphere: the single-precision ball of `radius` around `center`.
#pragma once
#include "convert/shapes.h"
#include "frame/bound.h"
#include "shapes/records.h"

namespace kv {

extern ClassDef sphere_class;

template <>
struct Bound<vrell::Sphere> : BindClass<vrell::Sphere, "Sphere", sphere_class, &extract_sphere> {};

}  // namespace kv
