// The steps of the exact test of a flat-capped cylinder against a convex polytope that come
// before the GJK test: touching when a piece of the axis segment lies in the polytope's box and
// inside every half-space (a polytope without planes: when the axis meets the box), or when a
// vertex lies in the cylinder; apart when both cap discs lie wholly outside one plane (only for
// an axis with |dir|^2 > 2^-23); open otherwise.
#pragma once

#include "convex_polytope/record.h"
#include "shapes/records.h"
#include "shapes/verdict.h"

namespace vrell {

Verdict cylinder_vs_polytope_before_gjk(const Cylinder& cylinder, const ConvexPolytope& polytope);

// The exact test: the steps above, then GJK of the cylinder against the vertices when open (a
// polytope without vertices then touches nothing).
bool cylinder_vs_polytope(const Cylinder& cylinder, const ConvexPolytope& polytope);

// The same behind a reject of the cylinder's bounding sphere against the obb's (centre, |h|).
bool cylinder_vs_polytope_standalone(const Cylinder& cylinder, const ConvexPolytope& polytope);

}  // namespace vrell
