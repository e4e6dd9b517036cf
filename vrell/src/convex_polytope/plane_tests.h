// Whether a vertex set reaches a half-space (dot(normal, x) <= d), and whether a face plane of
// one polytope has every vertex of another strictly outside. Normals are used as stored.
#pragma once

#include <cstddef>

#include "geom/vec3f.h"
#include "shapes/records.h"
#include "varying/kernel_tables.h"

namespace vrell {

// The point lies inside every plane (d >= dot(n, p)), tested in list order up to the first
// that fails; a NaN fails; an empty list holds every point, a NaN one too.
bool inside_every_plane(const Plane* planes, std::size_t count, Vec3f point);

// The polytope reaches the half-space: its box's lowest point along the normal is at most d
// (checked first; a NaN rejects), then its least vertex projection is at most d (+inf for no
// vertices).
bool plane_vs_polytope(const Plane& plane, const Vec3f* vertices, std::size_t n, const Cuboid& obb);

// Some point reaches the half-space (no quick test; no points never do unless d is +inf).
bool plane_vs_polygon(const Vec3f* vertices, std::size_t n, const Plane& plane);

// True when a face plane of A has every vertex of B strictly outside (least projection > d),
// or a face plane of B every vertex of A; A's planes are tried first, each list in order. A
// conservative rejection: false decides nothing. Every instance gives the same answer.
using PolytopeFacesSeparate = bool (*)(const Plane* planes_a, std::size_t count_a, const Vec3f* vertices_a,
                                       std::size_t n_a, const Plane* planes_b, std::size_t count_b,
                                       const Vec3f* vertices_b, std::size_t n_b);

bool polytope_faces_separate_scalar(const Plane* planes_a, std::size_t count_a, const Vec3f* vertices_a,
                                    std::size_t n_a, const Plane* planes_b, std::size_t count_b,
                                    const Vec3f* vertices_b, std::size_t n_b);
bool polytope_faces_separate_sse41(const Plane* planes_a, std::size_t count_a, const Vec3f* vertices_a,
                                   std::size_t n_a, const Plane* planes_b, std::size_t count_b,
                                   const Vec3f* vertices_b, std::size_t n_b);
bool polytope_faces_separate_avx(const Plane* planes_a, std::size_t count_a, const Vec3f* vertices_a,
                                 std::size_t n_a, const Plane* planes_b, std::size_t count_b,
                                 const Vec3f* vertices_b, std::size_t n_b);
bool polytope_faces_separate_avx2(const Plane* planes_a, std::size_t count_a, const Vec3f* vertices_a,
                                  std::size_t n_a, const Plane* planes_b, std::size_t count_b,
                                  const Vec3f* vertices_b, std::size_t n_b);
bool polytope_faces_separate_avx512(const Plane* planes_a, std::size_t count_a, const Vec3f* vertices_a,
                                    std::size_t n_a, const Plane* planes_b, std::size_t count_b,
                                    const Vec3f* vertices_b, std::size_t n_b);
inline constexpr lanewright::KernelInstances<PolytopeFacesSeparate> polytope_faces_separate_instances = {
    polytope_faces_separate_scalar, polytope_faces_separate_sse41, polytope_faces_separate_avx,
    polytope_faces_separate_avx2, polytope_faces_separate_avx512};

// The instance of the current level.
bool polytope_faces_separate_dispatch(const Plane* planes_a, std::size_t count_a, const Vec3f* vertices_a,
                                      std::size_t n_a, const Plane* planes_b, std::size_t count_b,
                                      const Vec3f* vertices_b, std::size_t n_b);

}  // namespace vrell
