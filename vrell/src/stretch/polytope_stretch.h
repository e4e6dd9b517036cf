// A polytope swept along a translation t: the vertices and their translates, the planes pushed
// out by the forward part of t, and side planes along the edges between faces that t sees on
// opposite sides.
#pragma once

#include <cstddef>
#include <vector>

#include "convex_polytope/record.h"
#include "geom/vec3f.h"
#include "varying/kernel_tables.h"
#include "varying/poll.h"

namespace vrell {

// Vertices v0, v0 + t, v1, v1 + t, ...; each plane (n, d) becomes (n, d + max(n . t, 0)); for
// every pair of planes j < k with (n_k . t)(n_j . t) < 0, e = n_j x n_k (skipped when
// |e|^2 < 1e-10) gives the candidate unit(e x t) (skipped when |e x t|^2 < 1e-10), and
// swept_planes adds its supporting planes; the box moves by t/2 and grows by |a_k . t|/2. The
// pairs and the candidates ask the meter's poll (a stop ends the sweep with WorkStopped).
ConvexPolytope polytope_stretch(const ConvexPolytope& polytope, Vec3f t, lanewright::PollMeter& meter);
inline ConvexPolytope polytope_stretch(const ConvexPolytope& polytope, Vec3f t) {
  lanewright::PollMeter never;
  return polytope_stretch(polytope, t, never);
}

// For each candidate normal m in order, the vertex interval [lo, hi] on m; when
// |hi - lo| > 1e-6, appends (m, hi) and then (-m, -lo), each unless a plane already in the
// list (those appended here included) has a normal with dot > 0.9999 with it. The instances
// differ only in the column projection instance they call (they hold no lane code of their
// own, as they append to the caller's list); every instance appends the same planes.
using SweptPlanes = void (*)(const Vec3f* vertices, std::size_t n, const Vec3f* normals, std::size_t m,
                             std::vector<Plane>& planes);

void swept_planes_scalar(const Vec3f* vertices, std::size_t n, const Vec3f* normals, std::size_t m,
                         std::vector<Plane>& planes);
void swept_planes_sse41(const Vec3f* vertices, std::size_t n, const Vec3f* normals, std::size_t m,
                        std::vector<Plane>& planes);
void swept_planes_avx(const Vec3f* vertices, std::size_t n, const Vec3f* normals, std::size_t m,
                      std::vector<Plane>& planes);
void swept_planes_avx2(const Vec3f* vertices, std::size_t n, const Vec3f* normals, std::size_t m,
                       std::vector<Plane>& planes);
void swept_planes_avx512(const Vec3f* vertices, std::size_t n, const Vec3f* normals, std::size_t m,
                         std::vector<Plane>& planes);
inline constexpr lanewright::KernelInstances<SweptPlanes> swept_planes_instances = {
    swept_planes_scalar, swept_planes_sse41, swept_planes_avx, swept_planes_avx2, swept_planes_avx512};

}  // namespace vrell
