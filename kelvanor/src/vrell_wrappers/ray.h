// Ray: the single-precision ray origin + s dir for s >= 0.
#pragma once
#include "convert/shapes.h"
#include "frame/bound.h"
#include "shapes/records.h"

namespace kv {

extern ClassDef ray_class;

template <>
struct Bound<vrell::Ray> : BindClass<vrell::Ray, "Ray", ray_class, &extract_ray> {};

}  // namespace kv
