// The scalar instance and the dispatcher of cuboid_corners_in_cylinder (baseline code).
#include "cylinder/cuboid_corners_in_cylinder.h"

#include "cylinder/point_in_cylinder.h"
#include "varying/dispatch.h"

namespace vrell {

bool cuboid_corners_in_cylinder_scalar(const float (&xs)[kAxisSamples], const float (&ys)[kAxisSamples],
                                       const float (&zs)[kAxisSamples], Vec3f p1, Vec3f dir, float rdv, float r_sq) {
  // Corner i is read at the same index of the three arrays, and the first hit ends the loop. False
  // means only that no corner is inside: a cylinder poking through the middle of a face still
  // overlaps the box.
  for (std::size_t i = 0; i < kAxisSamples; ++i)
    if (point_in_cylinder({xs[i], ys[i], zs[i]}, p1, dir, rdv, r_sq)) return true;
  return false;
}

bool cuboid_corners_in_cylinder_dispatch(const float (&xs)[kAxisSamples], const float (&ys)[kAxisSamples],
                                         const float (&zs)[kAxisSamples], Vec3f p1, Vec3f dir, float rdv,
                                         float r_sq) {
  // The arguments go on unchanged, in the order that the instances' shared signature fixes.
  return lanewright::dispatch(cuboid_corners_in_cylinder_instances, xs, ys, zs, p1, dir, rdv, r_sq);
}

}  // namespace vrell
