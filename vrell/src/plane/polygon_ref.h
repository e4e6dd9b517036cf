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
};

// The view of a record. Edge arrays shorter than the 2-D corner list mean an inconsistent
// record: an internal fault.
ConvexPolygonRef polygon_ref(const ConvexPolygon& polygon);

}  // namespace vrell
