/*
 * Sweeps a box along t. When t runs along a box axis the result is a longer box; otherwise it is
 * the hull of the box at both ends, with its vertices, its face planes in opposite pairs and an
 * enclosing box. The half extents and normals rely on orthonormal box axes.
 */
#include <cmath>

#include "convex_polytope/projections.h"
#include "stretch/parallel.h"
#include "stretch/primitive.h"

namespace vrell {

std::variant<Cuboid, ConvexPolytope> cuboid_stretch(const Cuboid& b, Vec3f t) {
  const Vec3f c = b.center;
  const float h[3] = {b.half_extents.x, b.half_extents.y, b.half_extents.z};
  // The box around the sweep: half extent k grown by |dot(a_k, t)| / 2.
  const auto grown = [&](int k) { return h[k] + std::fabs(dot(b.axes[k], t)) * 0.5f; };
  const Vec3f moved_center = add(c, scale(t, 0.5f));

  for (int k = 0; k < 3; ++k) {
    if (box_axis_parallel_to_sweep(b.axes[k], t)) {
      Cuboid out = b;
      out.center = moved_center;
      // With h = 1, the axis (1, 0, 0) and t = (4, 0, 0), the half extent is 3 and the centre
      // moves by 2, covering -1 to 5 from the old centre.
      const float hk = grown(k);
      (k == 0 ? out.half_extents.x : k == 1 ? out.half_extents.y : out.half_extents.z) = hk;
      return out;
    }
  }

  ConvexPolytope hull;
  hull.vertices.reserve(16);
  for (int i = 0; i < 8; ++i) {
    const float s0 = (i & 4) ? 1.0f : -1.0f, s1 = (i & 2) ? 1.0f : -1.0f, s2 = (i & 1) ? 1.0f : -1.0f;
    const Vec3f q = add(add(add(c, scale(b.axes[0], s0 * h[0])), scale(b.axes[1], s1 * h[1])), scale(b.axes[2], s2 * h[2]));
    hull.vertices.push_back(q);
    hull.vertices.push_back(add(q, t));
  }

  Vec3f normals[6];
  std::size_t n = 0;
  for (int k = 0; k < 3; ++k) {
    normals[n++] = b.axes[k];
    // A side face of the sweep contains a box edge and t, so its normal is their cross product;
    // one too short to normalise is left out.
    const Vec3f m = cross(b.axes[k], t);
    const float m2 = length_squared(m);
    if (m2 > kParallelCrossSq) normals[n++] = scale(m, 1.0f / std::sqrt(m2));
  }
  ProjectionRange spans[6];
  project_intervals_dispatch(hull.vertices.data(), hull.vertices.size(), normals, n, spans, 6);
  hull.planes.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    hull.planes.push_back({normals[i], spans[i].max});
    hull.planes.push_back({neg(normals[i]), -spans[i].min});
  }

  hull.obb = b;
  hull.obb.center = moved_center;
  hull.obb.half_extents = {grown(0), grown(1), grown(2)};
  return hull;
}

}  // namespace vrell
