// The steps of polytope_faces_separate, written once over the projection instance of a level
// (Proj::min_soa). Included by the scalar unit and by each per-set unit; everything here has
// internal linkage, so no copy built with one set's flags is shared with another unit.
#pragma once

#include <cstddef>

#include "convex_polytope/projections.h"
#include "shapes/records.h"

namespace vrell {
namespace {

// Some plane has every row of the columns strictly beyond it (a NaN d never separates).
template <class Proj>
bool some_plane_clears(const Plane* planes, std::size_t count, const VertexColumns& c) {
  for (std::size_t i = 0; i < count; ++i)
    if (Proj::min_soa(c.x, c.rows, c.y, c.rows, c.z, c.rows, planes[i].normal) > planes[i].d) return true;
  return false;
}

// B's columns are built even when A has no planes; A's only when no plane of A separates.
template <class Proj>
bool faces_separate_steps(const Plane* planes_a, std::size_t count_a, const Vec3f* vertices_a, std::size_t n_a,
                          const Plane* planes_b, std::size_t count_b, const Vec3f* vertices_b, std::size_t n_b) {
  {
    const VertexColumns b(vertices_b, n_b);
    if (some_plane_clears<Proj>(planes_a, count_a, b)) return true;
  }
  const VertexColumns a(vertices_a, n_a);
  return some_plane_clears<Proj>(planes_b, count_b, a);
}

}  // namespace
}  // namespace vrell
