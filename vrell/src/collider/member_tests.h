// Exact tests of one member against one query that several collider queries share.
#pragma once

#include "geom/vec3f.h"
#include "shapes/records.h"
#include "plane/polygon_ref.h"

namespace vrell {

// The sphere (c, r) against a filled polygon: its bounding sphere first; then the centre's
// height over the plane, and, at the first edge the centre lies outside of by more than 1e-6,
// the distance to the boundary as well.
bool sphere_touches_polygon(const ConvexPolygonRef& polygon, Vec3f c, float r);

// The sphere (c, r) reaches the flat-capped cylinder: its side, a cap disc or a rim, as the
// sphere's own test of it (sphere_vs_cylinder).
bool cylinder_touches_sphere(const Cylinder& cylinder, Vec3f c, float r);

// Some point of the segment, the line or the ray lies in the half-space dot(n, x) <= d: the
// plane's own tests of them (plane_vs_segment, plane_vs_line, plane_vs_ray, pairs/plane_pairs.h).
bool segment_meets_plane(const LineSegment& segment, const Plane& plane);
bool line_meets_plane(const Line& line, const Plane& plane);
bool ray_meets_plane(const Ray& ray, const Plane& plane);

// Two half-spaces meet unless their normals are within the -0.999999 cosine of opposite and
// the offsets leave a gap (d + e < 0).
bool plane_meets_plane(const Plane& member, const Plane& query);

}  // namespace vrell
