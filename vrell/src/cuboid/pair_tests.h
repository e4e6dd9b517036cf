// Point, box and line-range tests against cuboid records, in f32 with a fixed order of
// operations. Comparisons are ordered (false with a NaN); touching counts as contact.
#pragma once

#include "geom/vec3f.h"
#include "shapes/records.h"

namespace vrell {

// Whether a test of an axis_aligned box may read offsets from its centre (w, and v for a
// direction) as world components, the box as [center - h, center + h] whatever its axes'
// lengths: w, v and the axes' diagonal entries are finite. With unit axes that reading is the
// projection on the stored axes bit for bit; a non-finite offset or axis is projected on the
// stored axes, as the store kernels project it (a NaN coordinate reaching every axis).
inline bool reads_world_box(const Cuboid& box, Vec3f w, Vec3f v = {0, 0, 0}) {
  const float f = (((w.x - w.x) + (w.y - w.y)) + (w.z - w.z)) + (((v.x - v.x) + (v.y - v.y)) + (v.z - v.z)) +
                  (((box.axes[0].x - box.axes[0].x) + (box.axes[1].y - box.axes[1].y)) + (box.axes[2].z - box.axes[2].z));
  return box.axis_aligned && f == 0.0f;
}

// 0 inside the box, else the squared distance, the point read as reads_world_box allows, else
// projected on the stored axes; a NaN excess adds nothing.
float cuboid_point_dist_sq(const Cuboid& box, Vec3f p);

// The boxes overlap or touch: world extents when both are axis_aligned, else a bounding-sphere
// reject and the fifteen separating axes with a small slack on the axis products.
bool cuboid_vs_cuboid(const Cuboid& a, const Cuboid& b);

// The same predicate without the bounding-sphere reject, for callers that screened the pair
// by bounding spheres of their own.
bool cuboid_vs_cuboid_unbounded(const Cuboid& a, const Cuboid& b);

// Some point p + s d with s0 <= s <= s1 lies in the box (slab clipping on the stored axes).
bool line_range_vs_cuboid(Vec3f p, Vec3f d, const Cuboid& box, float s0, float s1);

// Centre, axes and half extents all within m of each other (axis_aligned not compared).
bool cuboid_abs_diff_eq(const Cuboid& a, const Cuboid& b, float m);

}  // namespace vrell
