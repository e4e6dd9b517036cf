// Shared inputs of the store-kernel tests: member sets built the way a collider builds them,
// sets with edited bounds rows, guarded copies, corrupted stores and random shapes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "differential.h"
#include "guarded_buffers.h"
#include "member_sets/member_sets.h"
#include "shapes/bounding.h"
#include "shapes/derive.h"
#include "vrell_test_util.h"

namespace vrell_test {

using vrell::Capsule;
using vrell::CapsuleSet;
using vrell::CapsuleSoa;
using vrell::Cuboid;
using vrell::CuboidSet;
using vrell::CuboidSoa;
using vrell::Sphere;
using vrell::SphereSoa;
using vrell::Vec3f;

inline const Vec3f kWorldAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

inline Cuboid box(Vec3f center, Vec3f half, const Vec3f (&axes)[3] = kWorldAxes) {
  Cuboid b{center, {axes[0], axes[1], axes[2]}, half, false};
  b.axis_aligned = vrell::derive_axis_aligned(b.axes);
  return b;
}

inline Capsule capsule(Vec3f p1, Vec3f p2, float radius) {
  return vrell::derive_capsule_fields<vrell::CapsuleKind>(p1, p2, radius);
}

// A capsule record given by its stored fields (dir and rdv as written).
inline Capsule capsule_fields(Vec3f p1, Vec3f dir, float radius, float rdv) {
  return {p1, dir, radius, rdv, vrell::z_aligned_of(dir)};
}

inline CuboidSet cuboid_set(std::vector<Cuboid> boxes) { return vrell::cuboid_set_from_records(std::move(boxes)); }
inline CapsuleSet capsule_set(std::vector<Capsule> caps) { return vrell::capsule_set_from_records(std::move(caps)); }

// Row i of a sphere store.
inline void set_sphere_row(SphereSoa& s, std::uint64_t i, const Sphere& v) {
  s.buffer[i] = v.center.x, s.buffer[s.stride + i] = v.center.y;
  s.buffer[2 * s.stride + i] = v.center.z, s.buffer[3 * s.stride + i] = v.radius;
}

inline SphereSoa sphere_store(const std::vector<Sphere>& rows) {
  SphereSoa s;
  for (const Sphere& r : rows) vrell::sphere_soa_push(s, r);
  return s;
}

// A copy of a store whose stride equals its count and whose buffer ends at an unreadable page:
// reading past row count - 1 of the last column faults.
template <class Store>
Store guarded_copy(const Store& s, std::uint64_t columns) {
  Store g;
  g.stride = g.count = s.count;
  g.buffer = guarded_buffer(std::size_t(columns * s.count));
  for (std::uint64_t c = 0; c < columns; ++c)
    for (std::uint64_t i = 0; i < s.count; ++i) g.buffer[c * s.count + i] = s.buffer[c * s.stride + i];
  return g;
}

template <class Items>
vrell::BoundedSet<Items> guarded_set(const vrell::BoundedSet<Items>& set, std::uint64_t item_columns) {
  return {guarded_copy(set.items, item_columns), guarded_copy(set.bounds, 4)};
}

// Rows no collider stores, on about half the rows of a set: a NaN in one item column (the bounds
// row kept), a NaN in the bounds row, or a bounds row that does not enclose its element (moved
// to within `where` of the origin, or its radius halved).
template <class Items>
void unsettle_rows(std::mt19937& rng, vrell::BoundedSet<Items>& set, std::uint64_t item_columns, float where) {
  for (std::uint64_t i = 0; i < set.items.count; ++i) {
    switch (rng() % 8) {
      case 0: set.items.buffer[rng() % item_columns * set.items.stride + i] = nan; break;
      case 1: set.bounds.buffer[rng() % 4 * set.bounds.stride + i] = nan; break;
      case 2: set_sphere_row(set.bounds, i, {random_point(rng, where), 0.25f * where}); break;
      case 3: set.bounds.buffer[3 * set.bounds.stride + i] *= 0.5f; break;
      default: break;
    }
  }
}

// A rotation from a random unit quaternion (f64, narrowed), as three axes.
inline void random_axes(std::mt19937& rng, Vec3f (&axes)[3]) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  double q[4], n = 0;
  do {
    for (double& c : q) c = u(rng);
    n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  } while (n < 0.1);
  const double x = q[0] / n, y = q[1] / n, z = q[2] / n, w = q[3] / n;
  const double m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
                          {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
                          {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}};
  for (int k = 0; k < 3; ++k) axes[k] = {float(m[k][0]), float(m[k][1]), float(m[k][2])};
}

// A box centred within `where` of the origin, rotated, half extents up to `size`.
inline Cuboid random_box(std::mt19937& rng, float where, float size) {
  Vec3f axes[3];
  random_axes(rng, axes);
  std::uniform_real_distribution<float> h(0.05f, 1.0f);
  const Vec3f half{size * h(rng), size * h(rng), size * h(rng)};
  return box(random_point(rng, where), half, axes);
}

// A capsule with its first end within `where` of the origin, axis up to `length` long (now and
// then of zero length or along z), radius up to `size`.
inline Capsule random_capsule(std::mt19937& rng, float where, float length, float size) {
  std::uniform_real_distribution<float> r(0.0f, size);
  const Vec3f p1 = random_point(rng, where);
  Vec3f dir = random_point(rng, length);
  switch (rng() % 10) {
    case 0: dir = {0, 0, 0}; break;
    case 1: dir.x = dir.y = 0; break;
    default: break;
  }
  return capsule(p1, vrell::add(p1, dir), r(rng));
}

// The sizes of the differential tests: around the lane width of `level` and of every wider set.
inline std::vector<std::size_t> walk_sizes(lanewright::IsaLevel level) {
  std::vector<std::size_t> sizes = kelvanor_test::edge_sizes(kelvanor_test::lanes_of(level));
  for (std::size_t L : {4, 8, 16})
    for (std::size_t n : {L - 1, L, L + 1}) sizes.push_back(n);
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  return sizes;
}

}  // namespace vrell_test

namespace vrell_test {

// n shapes: n - 1 copies of `filler`, then `last`.
template <class Shape>
std::vector<Shape> ending_with(std::size_t n, const Shape& filler, const Shape& last) {
  std::vector<Shape> v(n - 1, filler);
  v.push_back(last);
  return v;
}

// The row positions that put one element in a tail chunk, a full chunk and a one-row tail.
inline std::vector<std::size_t> row_positions(std::size_t lanes) { return {1, lanes, lanes + 1}; }

// Sets of 2L - 1 rows (a full chunk, then a tail chunk of L - 1 rows) with a row under test at
// each row in turn and a mate beside it in the same chunk: the next row, or the previous one for
// the last row of a chunk.
struct ChunkMates {
  std::size_t rows, tested, mate;
};

inline std::vector<ChunkMates> chunk_mates(std::size_t lanes) {
  const std::size_t n = 2 * lanes - 1;
  std::vector<ChunkMates> out;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t end = i < lanes ? lanes : n;
    out.push_back({n, i, i + 1 < end ? i + 1 : i - 1});
  }
  return out;
}

// Those sets: `filler` everywhere, `tested` and `mate` at their rows.
template <class Shape>
std::vector<Shape> rows_with(const ChunkMates& at, const Shape& filler, const Shape& tested, const Shape& mate) {
  std::vector<Shape> v(at.rows, filler);
  v[at.tested] = tested;
  v[at.mate] = mate;
  return v;
}

}  // namespace vrell_test
