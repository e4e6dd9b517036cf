#include "plane/polygon_ref.h"

#include "varying/fault.h"

namespace vrell {

ConvexPolygonRef polygon_ref(const ConvexPolygon& p) {
  const std::size_t n = p.vertices_2d.size();
  if (p.edge_normals_2d.size() < n || p.edge_offsets_2d.size() < n)
    lanewright::internal_fault("polygon edge data shorter than its corner list");
  return {p.vertices_2d.data(), n,        p.vertices_3d.data(), p.vertices_3d.size(), p.edge_normals_2d.data(),
          p.edge_offsets_2d.data(),  p.center, p.normal,        p.u_axis,            p.v_axis,
          p.bounding_radius};
}

}  // namespace vrell
