// Shared helpers of the collision-package tests: f32 bit comparison and deterministic inputs.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "geom/vec3f.h"

namespace vrell_test {

inline constexpr float inf = std::numeric_limits<float>::infinity();
inline constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Equal bit patterns, or both NaN.
inline bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (std::isnan(a) && std::isnan(b));
}
inline bool same_bits(vrell::Vec3f a, vrell::Vec3f b) {
  return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z);
}

// A point with coordinates uniform in [-scale, scale].
inline vrell::Vec3f random_point(std::mt19937& rng, float scale) {
  std::uniform_real_distribution<float> u(-scale, scale);
  const float x = u(rng), y = u(rng), z = u(rng);
  return {x, y, z};
}

}  // namespace vrell_test
