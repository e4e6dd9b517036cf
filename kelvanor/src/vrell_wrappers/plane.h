// Plane: the single-precision half-space dot(normal, x) <= d.
#pragma once
#include "convert/shapes.h"
#include "frame/bound.h"
#include "shapes/records.h"

namespace kv {

extern ClassDef plane_class;

template <>
struct Bound<vrell::Plane> : BindClass<vrell::Plane, "Plane", plane_class, &extract_plane> {};

}  // namespace kv
