// ConvexPolygon: a flat convex polygon placed in space by a centre, a normal and two in-plane
// axes, its corners given in the coordinates of those axes.
#pragma once
#include "convert/shapes.h"
#include "frame/bound.h"
#include "plane/convex.h"

namespace kv {

extern ClassDef convex_polygon_class;

template <>
struct Bound<vrell::ConvexPolygon>
    : BindClass<vrell::ConvexPolygon, "ConvexPolygon", convex_polygon_class, &extract_convex_polygon,
                Placement::own_lines, &lend_exact<vrell::ConvexPolygon>> {};

}  // namespace kv
