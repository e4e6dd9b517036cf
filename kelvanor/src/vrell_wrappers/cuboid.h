// Cuboid: the single-precision oriented box.
#pragma once
#include "convert/shapes.h"
#include "frame/bound.h"
#include "shapes/records.h"

namespace kv {

extern ClassDef cuboid_class;

template <>
struct Bound<vrell::Cuboid> : BindClass<vrell::Cuboid, "Cuboid", cuboid_class, &extract_cuboid> {};

}  // namespace kv
