/*
 * Tests a cylinder against a filled convex polygon in order of cost: corners that confirm, an axis
 * distance that refutes, then GJK for what neither settles.
 */
#include "cylinder/cylinder_vs_polygon.h"

#include "cylinder/point_in_cylinder.h"
#include "gjk/gjk.h"
#include "plane/polygon_distance.h"
#include "plane/polygon_ref.h"
#include "shapes/bounding.h"
#include "shapes/spheres_apart.h"

namespace vrell {

bool cylinder_vs_polygon(const Cylinder& cylinder, const ConvexPolygon& polygon) {
  const float r_sq = cylinder.radius * cylinder.radius;
  for (const Vec3f& v : polygon.vertices_3d)
    if (point_in_cylinder(v, cylinder.p1, cylinder.dir, cylinder.rdv, r_sq)) return true;
  // Only the refusal is conclusive, since the radius around the axis also covers rounded ends
  // beyond the flat caps: with radius 1, a polygon 0.5 past a cap gives 0.25 > 1, false, and goes
  // on to GJK.
  if (polygon_line_dist_sq(polygon_ref(polygon), cylinder.p1, cylinder.dir, 0.0f, 1.0f) > r_sq) return false;
  return gjk_intersects(gjk_cylinder(cylinder.p1, add(cylinder.p1, cylinder.dir), cylinder.radius),
                        gjk_point_set(polygon.vertices_3d.data(), polygon.vertices_3d.size(), 0.0f));
}

bool cylinder_vs_polygon_standalone(const Cylinder& cylinder, const ConvexPolygon& polygon) {
  if (spheres_apart(pair_bounding_sphere(cylinder), pair_bounding_sphere(polygon))) return false;
  return cylinder_vs_polygon(cylinder, polygon);
}

}  // namespace vrell
