// Capsule: all points within `radius` of the single-precision segment p1 .. p2.
#pragma once
#include "convert/shapes.h"
#include "frame/bound.h"
#include "shapes/records.h"

namespace kv {

extern ClassDef capsule_class;

template <>
struct Bound<vrell::Capsule> : BindClass<vrell::Capsule, "Capsule", capsule_class, &extract_capsule> {};

}  // namespace kv
