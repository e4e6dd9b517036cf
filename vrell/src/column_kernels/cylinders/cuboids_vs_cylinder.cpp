// The scalar members of cuboids_vs_cylinder and cuboids_vs_cylinders (baseline code).
#include "column_kernels/cylinders/cuboids_vs_cylinder.h"

#include "cylinder/point_in_cylinder.h"
#include "member_sets/store_columns.h"
#include "column_kernels/bounds_columns.h"
#include "column_kernels/bounds_screen.h"
#include "column_kernels/capsules_cuboids/capsule_queries.h"
#include "column_kernels/capsules_cuboids/segment_box_samples_scalar.h"

namespace vrell {

namespace {

// Tests stored cuboids one at a time against a cylinder, and stops at the first candidate. A row
// that passes the bounds screen is projected into its own box frame for the capsule test, and its
// corners are then rebuilt in world space for the cylinder test; either one makes it a candidate.
// The store-against-store member reruns the single-cylinder scan for each cylinder row.
bool cuboid_near_cylinder(const CuboidColumns& b, std::size_t i, Vec3f p1, Vec3f dir, float rdv, float r2) {
  const Vec3f c{b.c[0][i], b.c[1][i], b.c[2][i]};
  Vec3f a[3];
  // The axes lie in columns 3 to 11, three per axis: k = 1 reads columns 6, 7 and 8.
  for (int k = 0; k < 3; ++k) a[k] = {b.c[3 + 3 * k][i], b.c[4 + 3 * k][i], b.c[5 + 3 * k][i]};
  const float h[3] = {b.c[12][i], b.c[13][i], b.c[14][i]};
  const Vec3f w = sub(p1, c);
  float s[3], u[3];
  // Projecting onto the axes turns the box into an axis-aligned one centred at the origin, which
  // is why the half extents alone describe it below.
  for (int k = 0; k < 3; ++k) s[k] = dot(w, a[k]), u[k] = dot(dir, a[k]);
  bool hit = segment_box_samples_scalar(s, u, h, r2);
  for (int corner = 0; corner < 8; ++corner) {
    // The bits of corner choose the signs: corner 5 (binary 101) takes +h[0], -h[1] and +h[2].
    const float e0 = (corner & 4 ? 1.0f : -1.0f) * h[0];
    const float e1 = (corner & 2 ? 1.0f : -1.0f) * h[1];
    const float e2 = (corner & 1 ? 1.0f : -1.0f) * h[2];
    const Vec3f offset{(a[0].x * e0 + a[1].x * e1) + a[2].x * e2, (a[0].y * e0 + a[1].y * e1) + a[2].y * e2,
                       (a[0].z * e0 + a[1].z * e1) + a[2].z * e2};
    // The offset is relative to the box centre, so c is added back before the world-space test.
    hit |= point_in_cylinder(add(offset, c), p1, dir, rdv, r2);
  }
  return hit;
}

}  // namespace

bool cuboids_vs_cylinder_scalar(const CuboidSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                                float rdv, float radius_sq) {
  const std::size_t n = std::size_t(set.items.count);
  if (n == 0) return false;
  const SphereColumns bounds = bounds_columns(set.bounds, n);
  CuboidColumns boxes;  // cut on first use
  bool checked = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!bounds_screen_passes(bounds, i, query_bounds)) continue;
    if (!checked) boxes = cuboid_columns(set.items), checked = true;
    if (cuboid_near_cylinder(boxes, i, p1, dir, rdv, radius_sq)) return true;
  }
  return false;
}

// An empty cuboid set needs no check here, since the inner scan returns false for each row.
bool cuboids_vs_cylinders_scalar(const CapsuleSoa& cylinders, const CuboidSet& set) {
  if (cylinders.count == 0) return false;
  const CapsuleColumns cols = capsule_columns(cylinders, kCapsuleColumns);
  for (std::size_t j = 0; j < cols.n; ++j) {
    const CylinderQuery q = cylinder_query_of_row(cols, j);
    if (cuboids_vs_cylinder_scalar(set, q.bounds, q.p1, q.dir, q.rdv, q.radius_sq)) return true;
  }
  return false;
}

}  // namespace vrell
