// Line: the single-precision line origin + s dir for every real s.
#pragma once
#include "convert/shapes.h"
#include "frame/bound.h"
#include "shapes/records.h"

namespace kv {

extern ClassDef line_class;

template <>
struct Bound<vrell::Line> : BindClass<vrell::Line, "Line", line_class, &extract_line> {};

}  // namespace kv
