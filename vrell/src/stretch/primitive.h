// Sweeps of the primitive shapes along a translation t: the result covers every point the shape
// touches while it moves from where it is to where it is plus t. A shape whose direction is
// parallel to t (|direction x t|^2 < 1e-10, an absolute and ordered test: NaN is never
// parallel) stays its own kind, lengthened; otherwise the sweep is a hull of another kind. All
// in f32; the hulls own their arrays.
#pragma once

#include <variant>

#include "convex_polytope/record.h"
#include "geom/vec3f.h"
#include "plane/convex.h"
#include "shapes/records.h"

namespace vrell {

inline constexpr float kParallelCrossSq = 1e-10f;

// The capsule from c to c + t with the sphere's radius, or the sphere itself when t gives no
// direction: a zero, infinite or NaN t, or one whose unit vector has |u|^2 < 2^-23. A finite t
// whose squared length overflows f32 still sweeps.
std::variant<Sphere, Capsule> sphere_stretch(const Sphere& s, Vec3f t);

// The half-space moved by the part of t that leaves it: d + max(dot(normal, t), 0), a NaN dot
// product adding 0.
Plane plane_stretch(const Plane& p, Vec3f t);

// The first axis (0, 1, 2) of non-zero length parallel to t lengthens the box: centre + t / 2,
// that half extent grown by |dot(axis, t)| / 2 (a zero axis would only move the box). Otherwise the polytope of the 16 corners and corners + t, with
// two planes per candidate normal (each axis, then the unit axis x t when that is not parallel)
// and the box around the sweep as its obb.
std::variant<Cuboid, ConvexPolytope> cuboid_stretch(const Cuboid& b, Vec3f t);

// Parallel: the segment lengthened at the end t points away from. Otherwise the parallelogram
// start, end, end + t, start + t as a polygon with normal unit((end - start) x t).
std::variant<LineSegment, ConvexPolygon> line_segment_stretch(const LineSegment& s, Vec3f t);

// Parallel: the ray itself when dot(dir, t) >= 0, else moved to origin + t. Otherwise the band
// swept by the ray cut 1e12 units along its unit direction (ray_band_polygon, plane/band.h).
std::variant<Ray, ConvexPolygon> ray_stretch(const Ray& r, Vec3f t);

// Parallel: the line itself. Otherwise the band swept by the part of the line from 1e12 units
// before to 1e12 units after its origin (line_band_polygon, plane/band.h).
std::variant<Line, ConvexPolygon> line_stretch(const Line& l, Vec3f t);

// The non-parallel sweep of a capsule or cylinder: the slab of thickness 2 radius around the
// parallelogram p1, p2, p1 + t, p2 + t (8 vertices, 6 planes, its box in closed form), and four
// capsules of the same radius along its edges: (p1, p2), (p1 + t, p2 + t), (p1, p1 + t),
// (p2, p2 + t).
struct SweptCapsule {
  ConvexPolytope polytope;
  Capsule edges[4];
};

// Parallel: the record of the same kind lengthened by t (p2 moves when dot(dir, t) >= 0, else
// p1; rdv and z_aligned derived again). Otherwise the SweptCapsule; a cylinder's edges are
// capsules too.
template <class Kind>
std::variant<AxisShape<Kind>, SweptCapsule> capsule_cylinder_stretch(const AxisShape<Kind>& c, Vec3f t);

}  // namespace vrell
