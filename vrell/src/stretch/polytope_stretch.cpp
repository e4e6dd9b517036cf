#include "stretch/polytope_stretch.h"

#include <algorithm>
#include <cmath>

#include "convex_polytope/projections.h"
#include "varying/dispatch.h"

namespace vrell {

namespace {

// The poll's units (about a nanosecond each) of trying a pair of planes, copying a vertex or a
// plane, projecting a vertex on a candidate normal and comparing a candidate with a plane of the
// list; and the most candidates one call of swept_planes takes, so that the planes it appends
// (two a candidate) keep a call's work near what was counted for it.
constexpr std::uint64_t kPairUnits = 4;
constexpr std::uint64_t kCopyUnits = 2;
constexpr std::uint64_t kProjectUnits = 1;
constexpr std::uint64_t kCompareUnits = 1;
constexpr std::size_t kMaxCandidatesPerCall = 512;

// Some plane of the list has a normal n with dot(n, m) > 0.9999.
bool has_near_normal(const std::vector<Plane>& planes, Vec3f m) {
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
    if (!has_near_normal(planes, normal)) planes.push_back({normal, r.max});
    if (!has_near_normal(planes, neg(normal))) planes.push_back({neg(normal), -r.min});
  }
}

// The unit normals of the side planes: one per pair of planes that t sees on opposite sides,
// along their common edge direction crossed with t.
std::vector<Vec3f> side_normals(const std::vector<Plane>& planes, Vec3f t, lanewright::PollMeter& meter) {
  std::vector<Vec3f> normals;
  for (std::size_t j = 0; j < planes.size(); ++j) {
    lanewright::poll_spend(meter, (planes.size() - j) * kPairUnits);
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

// swept_planes over the candidates in order, a few at a time with the poll asked in between:
// each call appends to the same list, so the planes are those of one call over all of them.
void add_swept_planes(const std::vector<Vec3f>& vertices, const std::vector<Vec3f>& normals,
                      std::vector<Plane>& planes, lanewright::PollMeter& meter) {
  for (std::size_t done = 0; done < normals.size();) {
    const std::uint64_t per_candidate = vertices.size() * kProjectUnits + 2 * planes.size() * kCompareUnits + 1;
    const std::size_t fit = std::size_t(std::max<std::uint64_t>(1, lanewright::kPollBudget / per_candidate));
    const std::size_t count = std::min({fit, kMaxCandidatesPerCall, normals.size() - done});
    lanewright::dispatch(swept_planes_instances, vertices.data(), vertices.size(), normals.data() + done, count,
                         planes);
    lanewright::poll_spend(meter, count * per_candidate);
    done += count;
  }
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

ConvexPolytope polytope_stretch(const ConvexPolytope& polytope, Vec3f t, lanewright::PollMeter& meter) {
  ConvexPolytope out;
  const std::vector<Vec3f>& vertices = polytope.vertices;
  out.vertices.reserve(2 * vertices.size());
  lanewright::poll_chunks(meter, vertices.size(), kCopyUnits, [&](std::uint64_t begin, std::uint64_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      out.vertices.push_back(vertices[i]);
      out.vertices.push_back(add(vertices[i], t));
    }
    return true;
  });
  const std::vector<Plane>& planes = polytope.planes;
  out.planes.reserve(planes.size());
  lanewright::poll_chunks(meter, planes.size(), kCopyUnits, [&](std::uint64_t begin, std::uint64_t end) {
    for (std::size_t i = begin; i < end; ++i)
      out.planes.push_back({planes[i].normal, planes[i].d + std::fmax(dot(planes[i].normal, t), 0.0f)});
    return true;
  });
  const std::vector<Vec3f> normals = side_normals(planes, t, meter);
  add_swept_planes(out.vertices, normals, out.planes, meter);
  const Cuboid& box = polytope.obb;
  out.obb = box;
  out.obb.center = add(box.center, scale(t, 0.5f));
  const float h[3] = {box.half_extents.x, box.half_extents.y, box.half_extents.z};
  float grown[3];
  for (int k = 0; k < 3; ++k) grown[k] = h[k] + std::fabs(dot(box.axes[k], t)) * 0.5f;
  out.obb.half_extents = {grown[0], grown[1], grown[2]};
  return out;
}

}  // namespace vrell
