// The flat convex polygon: its corners in its own frame (center, u_axis, v_axis) with the
// outward edge normals and offsets, the same corners in world space, and the largest corner
// distance from the frame origin.
#pragma once

#include <vector>

#include "geom/vec2f.h"
#include "geom/vec3f.h"

namespace vrell {

struct ConvexPolygon {
  Vec3f center;
  Vec3f normal;  // stored as given, never normalised
  Vec3f u_axis;
  Vec3f v_axis;
  std::vector<Vec2f> vertices_2d;      // counter-clockwise after construction
  std::vector<Vec3f> vertices_3d;      // (x * u_axis + center) + y * v_axis per corner
  std::vector<Vec2f> edge_normals_2d;  // edge i runs from corner i to corner (i + 1) mod n
  std::vector<float> edge_offsets_2d;  // p is inside edge i when dot(normal_i, p) <= offset_i
  float bounding_radius = 0.0f;
};

// The frame from the normal: u = unit(normal x h) with h = (0, 1, 0) when |normal.y| < 0.9, else
// (1, 0, 0); v = u x normal (as long as the normal). Then as convex_polygon_with_axes.
ConvexPolygon convex_polygon_new(Vec3f center, Vec3f normal, std::vector<Vec2f> vertices_2d);

// The given frame, the corners made counter-clockwise (a list of negative signed area is
// reversed), and the edge and world data derived from them.
ConvexPolygon convex_polygon_with_axes(Vec3f center, Vec3f normal, Vec3f u_axis, Vec3f v_axis,
                                       std::vector<Vec2f> vertices_2d);

// Edge normals and offsets from the corners. A zero-length edge gets a NaN normal and offset.
void convex_polygon_update_edges(ConvexPolygon& polygon);

// World corners from the frame and the corners, and the bounding radius (NaN distances ignored).
void convex_polygon_update_vertices_3d(ConvexPolygon& polygon);

}  // namespace vrell
