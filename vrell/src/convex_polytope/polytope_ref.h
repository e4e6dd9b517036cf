// A read-only view of a polytope record for the point-set queries: its planes and vertices
// borrowed, its box by reference. Built over the caller's record or over a moved copy.
#pragma once

#include <cstddef>

#include "convex_polytope/record.h"

namespace vrell {

struct ConvexPolytopeRef {
  const Plane* planes;
  std::size_t plane_count;
  const Vec3f* vertices;
  std::size_t vertex_count;
  const Cuboid* obb;
};

inline ConvexPolytopeRef polytope_ref(const ConvexPolytope& p) {
  return {p.planes.data(), p.planes.size(), p.vertices.data(), p.vertices.size(), &p.obb};
}

}  // namespace vrell
