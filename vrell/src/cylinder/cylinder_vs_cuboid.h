// The steps of the exact test of a flat-capped cylinder against an oriented box that come
// before the GJK test, in the box's frame: apart when the cylinder's extent across a box axis
// misses that slab; apart when the capsule of the axis and radius misses the box
// (capsule_reaches_box); touching when one of eight points of the cylinder's axis (its ends and
// the six slab crossings) lies in the box (segment_samples_in_box), or one of the box's corners
// lies in the cylinder (cuboid_corners_in_cylinder), each at the current level; open otherwise.
// A NaN sample point counts as inside the box.
#pragma once

#include "cuboid/segment_samples_in_box.h"
#include "shapes/records.h"
#include "shapes/verdict.h"

namespace vrell {

// The world corners of the box, corner i taking +h_k along axis k where bit 2 - k of i is set
// (corner 0 is (-, -, -), corner 1 (-, -, +), corner 7 (+, +, +)), built from the stored axes.
void cuboid_corner_columns(const Cuboid& box, float (&xs)[kAxisSamples], float (&ys)[kAxisSamples],
                           float (&zs)[kAxisSamples]);

// Whether the capsule of the cylinder's axis and radius reaches the box: the axis x + t u in the
// box's frame (x_k = dot(p1 - centre, a_k), u_k = dot(dir, a_k), or the world components where
// reads_world_box allows), then segment_box_samples_scalar with the squared radius, as the store
// kernels of cylinders and boxes test it.
bool capsule_reaches_box(const float (&x)[3], const float (&u)[3], const float (&h)[3], float radius);

Verdict cylinder_vs_cuboid_before_gjk(const Cylinder& cylinder, const Cuboid& box);

// The same behind a bounding-sphere reject (the cylinder's sphere against centre, |h|).
Verdict cylinder_vs_cuboid_bounded_before_gjk(const Cylinder& cylinder, const Cuboid& box);

// The exact tests: the steps above, then GJK of the cylinder against the box when open.
bool cylinder_vs_cuboid(const Cylinder& cylinder, const Cuboid& box);
bool cylinder_vs_cuboid_bounded(const Cylinder& cylinder, const Cuboid& box);

}  // namespace vrell
