// The column transforms of a sphere store: in place on rows 0 .. count - 1, every row on its own
// with one IEEE f32 operation per step in the order below (never fused), so every instance gives
// the same bits. Rows past the count are never read or written.
//
//   scale_columns      r' = r * f                                   (x, y, z untouched)
//   translate_columns  x' = x + t.x, y' = y + t.y, z' = z + t.z     (r untouched)
//   rotate_columns     x' = (m0 x + m3 y) + m6 z, likewise y' with m1, m4, m7 and z' with m2, m5, m8
//   transform_columns  x' = ((m0 x + m3 y) + m6 z) + t.x, likewise y' and z'
//
// m holds the matrix column after column. The lane instances run U lane groups per step of their
// main loop, then single groups, then the tail of r < width rows loaded padded with 0 and written
// back through a zeroed 32-float scratch; U follows the accumulator count (scale: 1, 2, 4, 8, 12,
// 16; the others 1, 2, 4).
#pragma once

#include <cstddef>

#include "geom/vec3f.h"
#include "varying/kernel_tables.h"

namespace vrell {

struct SphereSoa;

using ScaleColumns = void (*)(float* r, std::size_t n, float factor);
using TranslateColumns = void (*)(float* x, float* y, float* z, std::size_t n, const float* t);
using RotateColumns = void (*)(float* x, float* y, float* z, std::size_t n, const float* m);
using TransformColumns = void (*)(float* x, float* y, float* z, std::size_t n, const float* m, const float* t);

void scale_columns_scalar(float* r, std::size_t n, float factor);
void translate_columns_scalar(float* x, float* y, float* z, std::size_t n, const float* t);
void rotate_columns_scalar(float* x, float* y, float* z, std::size_t n, const float* m);
void transform_columns_scalar(float* x, float* y, float* z, std::size_t n, const float* m, const float* t);

#define VRELL_COLUMN_TRANSFORMS_SET(set, U)                                                                    \
  void scale_columns_##set##U(float* r, std::size_t n, float factor);                                          \
  void translate_columns_##set##U(float* x, float* y, float* z, std::size_t n, const float* t);                \
  void rotate_columns_##set##U(float* x, float* y, float* z, std::size_t n, const float* m);                   \
  void transform_columns_##set##U(float* x, float* y, float* z, std::size_t n, const float* m, const float* t);
#define VRELL_SCALE_COLUMNS_SET(set, U) void scale_columns_##set##U(float* r, std::size_t n, float factor);
#define VRELL_COLUMN_TRANSFORMS_ALL(set)      \
  VRELL_COLUMN_TRANSFORMS_SET(set, )          \
  VRELL_COLUMN_TRANSFORMS_SET(set, _u2)       \
  VRELL_COLUMN_TRANSFORMS_SET(set, _u4)       \
  VRELL_SCALE_COLUMNS_SET(set, _u8)           \
  VRELL_SCALE_COLUMNS_SET(set, _u12)          \
  VRELL_SCALE_COLUMNS_SET(set, _u16)
VRELL_COLUMN_TRANSFORMS_ALL(sse41)
VRELL_COLUMN_TRANSFORMS_ALL(avx)
VRELL_COLUMN_TRANSFORMS_ALL(avx2)
VRELL_COLUMN_TRANSFORMS_ALL(avx512)
#undef VRELL_COLUMN_TRANSFORMS_ALL
#undef VRELL_SCALE_COLUMNS_SET
#undef VRELL_COLUMN_TRANSFORMS_SET

// The arms of each family, U by accumulator count as above.
#define VRELL_U4_ARMS(family, Fn, set)                                                                  \
  lanewright::arms_by_count<Fn>(family##_##set, {{2, family##_##set##_u2},                              \
                                                 {4, family##_##set##_u4},                              \
                                                 {8, family##_##set##_u4},                              \
                                                 {12, family##_##set##_u4},                             \
                                                 {16, family##_##set##_u4}})
#define VRELL_U4_FAMILY(family, Fn)                                                                     \
  inline constexpr lanewright::KernelArms<Fn> family##_arms = {                                         \
      family##_scalar, VRELL_U4_ARMS(family, Fn, sse41), VRELL_U4_ARMS(family, Fn, avx),                \
      VRELL_U4_ARMS(family, Fn, avx2), VRELL_U4_ARMS(family, Fn, avx512)};
VRELL_U4_FAMILY(translate_columns, TranslateColumns)
VRELL_U4_FAMILY(rotate_columns, RotateColumns)
VRELL_U4_FAMILY(transform_columns, TransformColumns)
#undef VRELL_U4_FAMILY
#undef VRELL_U4_ARMS

#define VRELL_SCALE_ARMS(set)                                                                                \
  lanewright::arms_by_count<ScaleColumns>(scale_columns_##set, {{2, scale_columns_##set##_u2},                \
                                                                {4, scale_columns_##set##_u4},                \
                                                                {8, scale_columns_##set##_u8},                \
                                                                {12, scale_columns_##set##_u12},              \
                                                                {16, scale_columns_##set##_u16}})
inline constexpr lanewright::KernelArms<ScaleColumns> scale_columns_arms = {
    scale_columns_scalar, VRELL_SCALE_ARMS(sse41), VRELL_SCALE_ARMS(avx), VRELL_SCALE_ARMS(avx2),
    VRELL_SCALE_ARMS(avx512)};
#undef VRELL_SCALE_ARMS

// The dispatchers: the columns cut at the stride and checked (a store whose buffer holds fewer
// than three strides, or whose count exceeds its stride or its fourth column, is an internal
// fault), then the instance of the current level and accumulator count, or the scalar instance
// for a store of fewer than 8 rows.
void scale_columns(SphereSoa& store, float factor);
void translate_columns(SphereSoa& store, Vec3f t);
void rotate_columns(SphereSoa& store, const Mat3f& m);
void transform_columns(SphereSoa& store, const Affine3f& a);

}  // namespace vrell
