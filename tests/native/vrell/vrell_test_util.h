// Shared helpers of the collision-package tests: f32 bit comparison, deterministic inputs and
// an address-space cap for death-test children.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

#include <utility>
#include <vector>

#include "convex_polytope/box_fit.h"
#include "geom/vec3f.h"
#include "shapes/records.h"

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

// The box as planes and corners.
inline vrell::ConvexPolytope box_polytope(const vrell::Cuboid& b) {
  std::vector<vrell::Plane> planes;
  const float h[3] = {b.half_extents.x, b.half_extents.y, b.half_extents.z};
  for (int k = 0; k < 3; ++k)
    for (float s : {1.0f, -1.0f}) {
      const vrell::Vec3f n = vrell::scale(b.axes[k], s);
      planes.push_back({n, vrell::dot(n, b.center) + h[k]});
    }
  std::vector<vrell::Vec3f> corners;
  for (int i = 0; i < 8; ++i) {
    vrell::Vec3f p = b.center;
    for (int k = 0; k < 3; ++k) p = vrell::add(p, vrell::scale(b.axes[k], ((i >> k) & 1) ? h[k] : -h[k]));
    corners.push_back(p);
  }
  return vrell::convex_polytope_new(std::move(planes), std::move(corners));
}

// A point with coordinates uniform in [-scale, scale].
inline vrell::Vec3f random_point(std::mt19937& rng, float scale) {
  std::uniform_real_distribution<float> u(-scale, scale);
  const float x = u(rng), y = u(rng), z = u(rng);
  return {x, y, z};
}

// Caps a death-test child's address space at `room` bytes above its current size; exits 2 when
// it cannot.
inline void cap_address_space(rlim_t room) {
  std::size_t pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%zu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  const rlim_t cap = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + room;
  const rlimit limit{cap, cap};
  if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
}

}  // namespace vrell_test
