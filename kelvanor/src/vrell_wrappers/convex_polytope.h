// ConvexPolytope: a convex body held as half-spaces and as corner points, with an oriented box
// around the corners for quick rejects.
#pragma once
#include "convert/shapes.h"
#include "convex_polytope/record.h"
#include "frame/bound.h"

namespace kv {

extern ClassDef convex_polytope_class;

template <>
struct Bound<vrell::ConvexPolytope>
    : BindClass<vrell::ConvexPolytope, "ConvexPolytope", convex_polytope_class, &extract_convex_polytope,
                Placement::own_lines, &lend_exact<vrell::ConvexPolytope>> {};

}  // namespace kv
