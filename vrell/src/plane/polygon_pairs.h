// Whether a convex polygon touches another polygon or a convex polytope: a bounding-sphere
// reject, then separating axes (complete for two polygons, with a tolerance of 1e-6; without
// tolerance against a polytope, followed there by a centroid test and GJK on the two vertex
// sets). Dot products are (x + y) + z; normals and axes used as stored.
#pragma once

#include <cstddef>

#include "geom/vec3f.h"
#include "plane/polygon_ref.h"
#include "shapes/records.h"
#include "varying/kernel_tables.h"

namespace vrell {

bool polygon_vs_polygon(const ConvexPolygonRef& a, const ConvexPolygonRef& b);

bool polygon_vs_polytope(const ConvexPolygonRef& polygon, const Plane* planes, std::size_t plane_count,
                         const Vec3f* vertices, std::size_t vertex_count, const Cuboid& obb);

// True when one of the candidate axes separates the two polygons: A's normal, B's normal, A's
// lifted edges (B wholly beyond the outer side), B's lifted edges, then the products of every
// 3-D edge of A with every 3-D edge of B; each with the tolerance 1e-6.
using PolygonsSeparate = bool (*)(const ConvexPolygonRef& a, const ConvexPolygonRef& b);

bool polygons_separate_scalar(const ConvexPolygonRef& a, const ConvexPolygonRef& b);
bool polygons_separate_sse41(const ConvexPolygonRef& a, const ConvexPolygonRef& b);
bool polygons_separate_avx(const ConvexPolygonRef& a, const ConvexPolygonRef& b);
bool polygons_separate_avx2(const ConvexPolygonRef& a, const ConvexPolygonRef& b);
bool polygons_separate_avx512(const ConvexPolygonRef& a, const ConvexPolygonRef& b);
inline constexpr lanewright::KernelInstances<PolygonsSeparate> polygons_separate_instances = {
    polygons_separate_scalar, polygons_separate_sse41, polygons_separate_avx, polygons_separate_avx2,
    polygons_separate_avx512};

// True when the polygon's normal, one of its lifted edges or one of the polytope's planes
// separates the two vertex sets, all comparisons strict and without tolerance.
using PolygonPolytopeSeparate = bool (*)(const ConvexPolygonRef& polygon, const Plane* planes,
                                         std::size_t plane_count, const Vec3f* vertices, std::size_t vertex_count);

bool polygon_polytope_separate_scalar(const ConvexPolygonRef& polygon, const Plane* planes,
                                      std::size_t plane_count, const Vec3f* vertices, std::size_t vertex_count);
bool polygon_polytope_separate_sse41(const ConvexPolygonRef& polygon, const Plane* planes,
                                     std::size_t plane_count, const Vec3f* vertices, std::size_t vertex_count);
bool polygon_polytope_separate_avx(const ConvexPolygonRef& polygon, const Plane* planes, std::size_t plane_count,
                                   const Vec3f* vertices, std::size_t vertex_count);
bool polygon_polytope_separate_avx2(const ConvexPolygonRef& polygon, const Plane* planes,
                                    std::size_t plane_count, const Vec3f* vertices, std::size_t vertex_count);
bool polygon_polytope_separate_avx512(const ConvexPolygonRef& polygon, const Plane* planes,
                                      std::size_t plane_count, const Vec3f* vertices, std::size_t vertex_count);
inline constexpr lanewright::KernelInstances<PolygonPolytopeSeparate> polygon_polytope_separate_instances = {
    polygon_polytope_separate_scalar, polygon_polytope_separate_sse41, polygon_polytope_separate_avx,
    polygon_polytope_separate_avx2, polygon_polytope_separate_avx512};

}  // namespace vrell
