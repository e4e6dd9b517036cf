// The axis shapes and a centre with an orientation matrix, in f64: building a capsule or
// cylinder whose axis runs along the matrix's y axis, and the rotation that carries +Y onto a
// cylinder's axis.
#pragma once

#include "shapes/derive.h"
#include "shapes/records.h"
#include "vmath/mat3.h"
#include "vmath/vec.h"

namespace vrell {

// The half axis h = (x_axis * 0 + y_axis * (length / 2)) + z_axis * 0 in f64 (the zero products
// are formed, so a non-finite entry of the other columns makes h NaN).
vmath::Vec3 half_axis_along_y(const vmath::Mat3& orientation, double length);

// p1 = f32(center - h), p2 = f32(center + h), then the derived fields; radius narrowed.
template <class Kind>
AxisShape<Kind> axis_shape_from_center_orientation(const vmath::Vec3& center, const vmath::Mat3& orientation,
                                                   double length, double radius) {
  const vmath::Vec3 h = half_axis_along_y(orientation, length);
  const Vec3f p1{static_cast<float>(center.x - h.x), static_cast<float>(center.y - h.y),
                 static_cast<float>(center.z - h.z)};
  const Vec3f p2{static_cast<float>(center.x + h.x), static_cast<float>(center.y + h.y),
                 static_cast<float>(center.z + h.z)};
  return derive_capsule_fields<Kind>(p1, p2, static_cast<float>(radius));
}

struct CenterOrientation {
  vmath::Vec3 center;
  vmath::Mat3 orientation;
};

// The axis middle and the matrix of the shortest rotation of +Y onto the unit axis (identity for
// an axis shorter than 1e-12 or along +Y, the half turn about -Z for one along -Y).
CenterOrientation cylinder_center_orientation(const Cylinder& c);

}  // namespace vrell
