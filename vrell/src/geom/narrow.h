// The f64 values of the Python classes narrowed to f32 (round to nearest even), component by
// component, and f32 values widened back exactly.
#pragma once

#include "geom/vec3f.h"
#include "vmath/affine3.h"
#include "vmath/mat3.h"
#include "vmath/quat.h"
#include "vmath/vec.h"

namespace vrell {

constexpr Vec3f narrow(const vmath::Vec3& v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}
constexpr Mat3f narrow(const vmath::Mat3& m) { return {narrow(m.x_axis), narrow(m.y_axis), narrow(m.z_axis)}; }
constexpr Affine3f narrow(const vmath::Affine3& a) { return {narrow(a.matrix3), narrow(a.translation)}; }
constexpr Quatf narrow(const vmath::Quat& q) {
  return {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z), static_cast<float>(q.w)};
}

constexpr vmath::Vec3 widen(Vec3f v) { return {v.x, v.y, v.z}; }

}  // namespace vrell
