/*
 * Builds the borrowed view, pairing each list's pointer with its own length; the lengths are not
 * compared with each other, and reallocating a list in the record leaves the view dangling.
 */
#include "plane/ref_convex.h"

#include "plane/convex.h"

namespace vrell {

ConvexPolygonRef convex_polygon_ref(const ConvexPolygon& p) {
  return ConvexPolygonRef{{p.vertices_2d.data(), p.vertices_2d.size()},
                          {p.vertices_3d.data(), p.vertices_3d.size()},
                          {p.edge_normals_2d.data(), p.edge_normals_2d.size()},
                          {p.edge_offsets_2d.data(), p.edge_offsets_2d.size()},
                          p.center,
                          p.normal,
                          p.u_axis,
                          p.v_axis,
                          p.bounding_radius};
}

}  // namespace vrell
