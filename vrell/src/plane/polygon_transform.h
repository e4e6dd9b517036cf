// In-place maps of a polygon record besides the quaternion rotation (plane/rotate.h). Scaling
// resizes the polygon about its own centre within its frame; the other maps move the frame and
// the world corners, leaving the 2-D corners, the edge data and the bounding radius as they are
// (they are coordinates of the frame). Nothing is normalised: a matrix that is not a rotation
// maps the normal and the axes by itself.
#pragma once

#include "geom/vec3f.h"
#include "plane/convex.h"

namespace vrell {

// The 2-D corners times s (their order kept), then the edges, world corners and radius derived
// again.
void scale_polygon(ConvexPolygon& polygon, float s);

// Centre and world corners + t.
void translate_polygon(ConvexPolygon& polygon, Vec3f t);

// Centre, normal, axes and world corners M v.
void rotate_polygon_mat(ConvexPolygon& polygon, const Mat3f& m);

// Centre and world corners M p + t; normal and axes M v.
void transform_polygon(ConvexPolygon& polygon, const Affine3f& map);

}  // namespace vrell
