/*
 * Resizes or moves a polygon record in place: scaling changes the 2-D corners and recomputes what
 * follows from them, while the other maps carry the frame and the stored world corners through the
 * same map, so neither has to be rebuilt from the other.
 */
#include "plane/polygon_transform.h"

namespace vrell {

void scale_polygon(ConvexPolygon& polygon, float s) {
  for (Vec2f& v : polygon.vertices_2d) v = {v.x * s, v.y * s};
  convex_polygon_update_edges(polygon);
  convex_polygon_update_vertices_3d(polygon);
}

void translate_polygon(ConvexPolygon& polygon, Vec3f t) {
  polygon.center = add(polygon.center, t);
  for (Vec3f& v : polygon.vertices_3d) v = add(v, t);
}

void rotate_polygon_mat(ConvexPolygon& polygon, const Mat3f& m) {
  polygon.center = apply(m, polygon.center);
  polygon.normal = apply(m, polygon.normal);
  polygon.u_axis = apply(m, polygon.u_axis);
  polygon.v_axis = apply(m, polygon.v_axis);
  for (Vec3f& v : polygon.vertices_3d) v = apply(m, v);
}

void transform_polygon(ConvexPolygon& polygon, const Affine3f& map) {
  polygon.center = apply_point(map, polygon.center);
  // Directions take only the matrix; adding the translation would change where they point.
  polygon.normal = apply_vector(map, polygon.normal);
  polygon.u_axis = apply_vector(map, polygon.u_axis);
  polygon.v_axis = apply_vector(map, polygon.v_axis);
  for (Vec3f& v : polygon.vertices_3d) v = apply_point(map, v);
}

}  // namespace vrell
