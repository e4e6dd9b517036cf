// A read-only view of a ConvexPolygon record for the kernels that read one: the four lists
// borrowed as (start, length), the frame and the bounding radius copied. Plain pointers, so the
// per-set kernel units instantiate nothing of the standard library.
#pragma once

#include <cstddef>

#include "geom/vec2f.h"
#include "geom/vec3f.h"

namespace vrell {

struct ConvexPolygon;

template <class T>
struct ListRef {
  const T* data;
  std::size_t size;
};

struct ConvexPolygonRef {
  ListRef<Vec2f> vertices_2d;
  ListRef<Vec3f> vertices_3d;
  ListRef<Vec2f> edge_normals_2d;
  ListRef<float> edge_offsets_2d;
  Vec3f center, normal, u_axis, v_axis;
  float bounding_radius;
};

// The view of `polygon`, valid while the record lives unchanged.
ConvexPolygonRef convex_polygon_ref(const ConvexPolygon& polygon);

}  // namespace vrell
