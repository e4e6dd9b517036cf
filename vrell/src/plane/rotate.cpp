/*
 * Turns the centre, the frame and the stored world corners by one quaternion, so the corners still
 * match the frame.
 */
#include "plane/rotate.h"

namespace vrell {

void rotate_polygon_quat(ConvexPolygon& polygon, const Quatf& q) {
  polygon.center = rotate(q, polygon.center);
  polygon.normal = rotate(q, polygon.normal);
  polygon.u_axis = rotate(q, polygon.u_axis);
  polygon.v_axis = rotate(q, polygon.v_axis);
  for (Vec3f& v : polygon.vertices_3d) v = rotate(q, v);
}

}  // namespace vrell
