// Whether a primitive or convex shape touches another shape of any of the eleven kinds: one switch per
// receiver kind, over the other's kind in the fixed order. Touching counts as contact. Each
// reads both records only; the sampled and plane-set steps run at the process's instruction-set
// level.
#pragma once

#include "shapes/any_shape.h"

namespace vrell {

bool sphere_collides(const Sphere& s, const AnyShapeRef& other);
bool capsule_collides(const Capsule& c, const AnyShapeRef& other);
bool cuboid_collides(const Cuboid& b, const AnyShapeRef& other);
bool cylinder_collides(const Cylinder& c, const AnyShapeRef& other);
bool plane_collides(const Plane& p, const AnyShapeRef& other);

// The linear shapes never touch one another, and a convex polygon only at distance 0.
bool line_collides(const Line& l, const AnyShapeRef& other);
bool ray_collides(const Ray& r, const AnyShapeRef& other);
bool segment_collides(const LineSegment& g, const AnyShapeRef& other);

// A convex polytope as the solid of its planes (vertices and box for the rejects and GJK); a
// convex polygon as a flat filled region of its plane without thickness.
bool polytope_collides(const ConvexPolytope& p, const AnyShapeRef& other);
bool polygon_collides(const ConvexPolygon& g, const AnyShapeRef& other);

}  // namespace vrell
