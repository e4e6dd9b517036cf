/*
 * Yes-or-no contact tests of one member against one query shape: most hand over to the pair tests
 * with the arguments swapped, while sphere-polygon and plane-plane are decided here.
 */
#include "collider/member_tests.h"

#include "collider/query_steps.h"
#include "pairs/plane_pairs.h"
#include "pairs/sphere_pairs.h"
#include "plane/polygon_distance.h"

namespace vrell {

bool cylinder_touches_sphere(const Cylinder& cyl, Vec3f c, float r) { return sphere_vs_cylinder({c, r}, cyl); }

bool sphere_touches_polygon(const ConvexPolygonRef& g, Vec3f c, float r) {
  const Vec3f d = sub(c, g.center);
  const float reach = g.bounding_radius + r;
  if (length_squared(d) > reach * reach) return false;
  const float h = dot(g.normal, d);
  const Vec2f p{dot(g.u_axis, d), dot(g.v_axis, d)};
  for (std::size_t k = 0; k < g.n_2d; ++k) {
    const Vec2f n = g.edge_normals_2d[k];
    // Height and in-plane distance are perpendicular, so their squares add: h = 3 and 4 to the
    // boundary just touch at r = 5.
    if (g.flat || n.x * p.x + n.y * p.y > g.edge_offsets_2d[k] + 1e-6f)
      return r * r >= h * h + polygon_edge_dist_sq(g.vertices_2d, g.n_2d, p);
  }
  return r * r >= h * h;
}

bool segment_meets_plane(const LineSegment& g, const Plane& p) { return plane_vs_segment(p, g); }

bool plane_meets_plane(const Plane& member, const Plane& p) {
  if (dot(member.normal, p.normal) > -0.999999f) return true;
  // For opposite normals, x <= 1 and -x <= -3 sum to -2: a gap.
  return member.d + p.d >= 0.0f;
}

bool line_meets_plane(const Line& l, const Plane& p) { return plane_vs_line(p, l); }

bool ray_meets_plane(const Ray& r, const Plane& p) { return plane_vs_ray(p, r); }

}  // namespace vrell
