// Whether one of eight points (a box's corners, as x, y and z arrays) lies in the closed
// flat-capped cylinder p1 .. p1 + dir of squared radius r_sq, by the test of
// point_in_cylinder.h in the same order of operations. Every instance gives the same answer
// for the same input.
#pragma once

#include "cuboid/segment_samples_in_box.h"
#include "geom/vec3f.h"
#include "varying/kernel_tables.h"

namespace vrell {

using CuboidCornersInCylinder = bool (*)(const float (&xs)[kAxisSamples], const float (&ys)[kAxisSamples],
                                         const float (&zs)[kAxisSamples], Vec3f p1, Vec3f dir, float rdv,
                                         float r_sq);

bool cuboid_corners_in_cylinder_scalar(const float (&xs)[kAxisSamples], const float (&ys)[kAxisSamples],
                                       const float (&zs)[kAxisSamples], Vec3f p1, Vec3f dir, float rdv, float r_sq);
bool cuboid_corners_in_cylinder_sse41(const float (&xs)[kAxisSamples], const float (&ys)[kAxisSamples],
                                      const float (&zs)[kAxisSamples], Vec3f p1, Vec3f dir, float rdv, float r_sq);
bool cuboid_corners_in_cylinder_avx(const float (&xs)[kAxisSamples], const float (&ys)[kAxisSamples],
                                    const float (&zs)[kAxisSamples], Vec3f p1, Vec3f dir, float rdv, float r_sq);
bool cuboid_corners_in_cylinder_avx2(const float (&xs)[kAxisSamples], const float (&ys)[kAxisSamples],
                                     const float (&zs)[kAxisSamples], Vec3f p1, Vec3f dir, float rdv, float r_sq);
bool cuboid_corners_in_cylinder_avx512(const float (&xs)[kAxisSamples], const float (&ys)[kAxisSamples],
                                       const float (&zs)[kAxisSamples], Vec3f p1, Vec3f dir, float rdv, float r_sq);
inline constexpr lanewright::KernelInstances<CuboidCornersInCylinder> cuboid_corners_in_cylinder_instances = {
    cuboid_corners_in_cylinder_scalar, cuboid_corners_in_cylinder_sse41, cuboid_corners_in_cylinder_avx,
    cuboid_corners_in_cylinder_avx2, cuboid_corners_in_cylinder_avx512};

// The instance of the current level.
bool cuboid_corners_in_cylinder_dispatch(const float (&xs)[kAxisSamples], const float (&ys)[kAxisSamples],
                                         const float (&zs)[kAxisSamples], Vec3f p1, Vec3f dir, float rdv,
                                         float r_sq);

}  // namespace vrell
