// LineSegment: the single-precision segment from p1 to p2 (the record's start and end).
#pragma once
#include "convert/shapes.h"
#include "frame/bound.h"
#include "shapes/records.h"

namespace kv {

extern ClassDef line_segment_class;

template <>
struct Bound<vrell::LineSegment> : BindClass<vrell::LineSegment, "LineSegment", line_segment_class, &extract_line_segment> {};

}  // namespace kv
