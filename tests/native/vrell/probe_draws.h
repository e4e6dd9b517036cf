// The random draws and float output of the convex and point-cloud probes: one generator, which
// each program seeds with its own value first thing in main, uniform floats, points in a cube,
// unit vectors and unit quaternions drawn from it, and floats printed as the hex of their bits.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

#include "geom/vec3f.h"

namespace vrell_probe {

inline std::mt19937_64 gen;

inline float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
inline vrell::Vec3f point_in(float s) { return {uniform(-s, s), uniform(-s, s), uniform(-s, s)}; }
inline vrell::Vec3f unit_vector() {
  std::normal_distribution<float> g;
  const vrell::Vec3f v{g(gen), g(gen), g(gen)};
  return vrell::scale(v, 1.0f / std::sqrt(vrell::length_squared(v)));
}
inline vrell::Quatf rotation() {
  std::normal_distribution<float> g;
  const float x = g(gen), y = g(gen), z = g(gen), w = g(gen);
  const float n = std::sqrt(x * x + y * y + z * z + w * w);
  return {x / n, y / n, z / n, w / n};
}

inline void put(float v) { std::printf(" %08x", std::bit_cast<std::uint32_t>(v)); }
inline void put(vrell::Vec3f v) { put(v.x), put(v.y), put(v.z); }

}  // namespace vrell_probe
