/*
 * Sweeps a convex polytope along a vector and returns the covered body as a new record. The
 * corners are doubled first, the old planes are then pushed outward, and candidate side normals
 * come from pairs of old planes. A kernel picked by the dispatcher measures the doubled corners
 * along each candidate and appends the planes not yet in the list. The box is widened from the old
 * one.
 */
#include "convex_polytope/stretch.h"

#include <cmath>

#include "convex_polytope/projections.h"
#include "varying/dispatch.h"

namespace vrell {

namespace {

// Some plane of the list has a normal n with dot(n, m) > 0.9999.
bool has_near_normal(const std::vector<Plane>& planes, Vec3f m) {
  // For unit normals the limit is an angle of about 0.8 degrees; a NaN product matches nothing.
  for (const Plane& p : planes)
    if (dot(p.normal, m) > 0.9999f) return true;
  return false;
}

template <ProjectMinMaxSoa project>
void swept_planes_with(const Vec3f* vertices, std::size_t n, const Vec3f* normals, std::size_t m,
                       std::vector<Plane>& planes) {
  const VertexColumns c(vertices, n);
  for (std::size_t i = 0; i < m; ++i) {
    const Vec3f normal = normals[i];
    const ProjectionRange r = project(c.x, c.rows, c.y, c.rows, c.z, c.rows, normal);
    if (!(std::fabs(r.max - r.min) > 1e-6f)) continue;  // no extent (a NaN span too)
    // Planes appended in earlier rounds count too, so a repeated candidate adds nothing. A range
    // of -1 to 3 along n gives n with offset 3 and -n with offset 1.
    if (!has_near_normal(planes, normal)) planes.push_back({normal, r.max});
    if (!has_near_normal(planes, neg(normal))) planes.push_back({neg(normal), -r.min});
  }
}

// The unit normals of the side planes: one per pair of planes that t sees on opposite sides,
// along their common edge direction crossed with t.
std::vector<Vec3f> side_normals(const std::vector<Plane>& planes, Vec3f t) {
  std::vector<Vec3f> normals;
  // Pairs are tried whether or not the faces share an edge: a surplus candidate still gives a
  // bounding plane, since its offset is measured from the corners.
  for (std::size_t j = 0; j < planes.size(); ++j) {
    for (std::size_t k = j + 1; k < planes.size(); ++k) {
      const Vec3f nj = planes[j].normal, nk = planes[k].normal;
      if (dot(nk, t) * dot(nj, t) >= 0.0f) continue;  // a NaN product is tried
      const Vec3f e = cross(nj, nk);
      if (length_squared(e) < 1e-10f) continue;  // parallel faces
      const Vec3f m = cross(e, t);
      const float mm = length_squared(m);
      if (mm < 1e-10f) continue;  // an edge along the sweep
      normals.push_back(scale(m, 1.0f / std::sqrt(mm)));
    }
  }
  return normals;
}

}  // namespace

void swept_planes_scalar(const Vec3f* vertices, std::size_t n, const Vec3f* normals, std::size_t m,
                         std::vector<Plane>& planes) {
  swept_planes_with<project_min_max_soa_scalar>(vertices, n, normals, m, planes);
}
void swept_planes_sse41(const Vec3f* vertices, std::size_t n, const Vec3f* normals, std::size_t m,
                        std::vector<Plane>& planes) {
  swept_planes_with<project_min_max_soa_sse41>(vertices, n, normals, m, planes);
}
void swept_planes_avx(const Vec3f* vertices, std::size_t n, const Vec3f* normals, std::size_t m,
                      std::vector<Plane>& planes) {
  swept_planes_with<project_min_max_soa_avx>(vertices, n, normals, m, planes);
}
void swept_planes_avx2(const Vec3f* vertices, std::size_t n, const Vec3f* normals, std::size_t m,
                       std::vector<Plane>& planes) {
  swept_planes_with<project_min_max_soa_avx2>(vertices, n, normals, m, planes);
}
void swept_planes_avx512(const Vec3f* vertices, std::size_t n, const Vec3f* normals, std::size_t m,
                         std::vector<Plane>& planes) {
  swept_planes_with<project_min_max_soa_avx512>(vertices, n, normals, m, planes);
}

ConvexPolytope polytope_stretch(const ConvexPolytope& polytope, Vec3f t) {
  ConvexPolytope out;
  out.vertices.reserve(2 * polytope.vertices.size());
  for (const Vec3f& v : polytope.vertices) {
    out.vertices.push_back(v);
    out.vertices.push_back(add(v, t));
  }
  out.planes.reserve(polytope.planes.size());
  // Only planes facing the motion move: for t = (2, 0, 0), normal (1, 0, 0) with offset 1 gets 3,
  // while normal (-1, 0, 0) keeps its offset.
  for (const Plane& p : polytope.planes) out.planes.push_back({p.normal, p.d + std::fmax(dot(p.normal, t), 0.0f)});
  const std::vector<Vec3f> normals = side_normals(polytope.planes, t);
  // Needs both lists filled: offsets are read from the doubled corners, and candidates are
  // compared with the moved planes.
  lanewright::dispatch(swept_planes_instances, out.vertices.data(), out.vertices.size(), normals.data(), normals.size(),
                       out.planes);
  const Cuboid& box = polytope.obb;
  out.obb = box;
  out.obb.center = add(box.center, scale(t, 0.5f));
  const float h[3] = {box.half_extents.x, box.half_extents.y, box.half_extents.z};
  float grown[3];
  // With the centre moved by t / 2, half the sweep on each side covers both ends: -1 to 1 along x
  // with t = (2, 0, 0) becomes centre 1, half extent 2.
  for (int k = 0; k < 3; ++k) grown[k] = h[k] + std::fabs(dot(box.axes[k], t)) * 0.5f;
  out.obb.half_extents = {grown[0], grown[1], grown[2]};
  return out;
}

}  // namespace vrell
