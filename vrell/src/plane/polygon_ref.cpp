/*
 * Turns a polygon record into a borrowed view, checking the edge arrays against the corner count
 * and settling flatness once so that tests can read it as a flag.
 */
#include "plane/polygon_ref.h"

#include <cmath>

#include "varying/fault.h"

namespace vrell {

bool corners_flat(const Vec2f* corners, std::size_t n) {
  // Twice the signed area, summed in index order.
  float area = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2f a = corners[i], b = corners[i + 1 < n ? i + 1 : 0];
    area = area + (a.x * b.y - b.x * a.y);
  }
  // The negated comparison makes a NaN area count as flat too; corners (0,0), (1,0), (2,0) sum to
  // 0 and are flat.
  return !(std::fabs(area) > 0.0f);
}

ConvexPolygonRef polygon_ref(const ConvexPolygon& p) {
  const std::size_t n = p.vertices_2d.size();
  if (p.edge_normals_2d.size() < n || p.edge_offsets_2d.size() < n)
    lanewright::internal_fault("polygon edge data shorter than its corner list");
  return {p.vertices_2d.data(),     n,        p.vertices_3d.data(), p.vertices_3d.size(), p.edge_normals_2d.data(),
          p.edge_offsets_2d.data(), p.center, p.normal,             p.u_axis,             p.v_axis,
          p.bounding_radius,        corners_flat(p.vertices_2d.data(), n)};
}

}  // namespace vrell
