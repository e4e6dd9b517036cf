// A read-only view of a polygon record for the polygon tests: its sequences borrowed, its
// frame and radius copied. Fields are used as stored (nothing is normalised).
#pragma once

#include <cstddef>

#include "geom/vec2f.h"
#include "geom/vec3f.h"
#include "plane/convex.h"

namespace vrell {

struct ConvexPolygonRef {
  const Vec2f* vertices_2d;
  std::size_t n_2d;
  const Vec3f* vertices_3d;
  std::size_t n_3d;
  const Vec2f* edge_normals_2d;  // n_2d of them
  const float* edge_offsets_2d;  // n_2d of them
  Vec3f center;
  Vec3f normal;
  Vec3f u_axis;
  Vec3f v_axis;
  float bounding_radius;
  // The corners enclose no area (twice their signed area is 0 or NaN: one point, or corners on
  // one line): the polygon is the point or the segment they make, and no point is inside it
  // but on its edges, whatever its edge normals (NaN for an edge of zero length) let through.
  bool flat = false;
};

// Whether n corners enclose no area: twice their signed area, (a.x * b.y - b.x * a.y) over the
// edges a -> b summed in f32 in index order from 0, is 0 or NaN. No corners are flat.
bool corners_flat(const Vec2f* corners, std::size_t n);

// The view of a record, `flat` = corners_flat of its 2-D corners. Edge arrays shorter than the 2-D corner
// list mean an inconsistent record: an internal fault.
ConvexPolygonRef polygon_ref(const ConvexPolygon& polygon);

}  // namespace vrell
