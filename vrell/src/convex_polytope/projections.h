// Extents of a point set along one axis: the least (and greatest) projection
// p = (v.x * a.x + v.y * a.y) + v.z * a.z over the points, each product and sum rounded on its
// own. NaN projections are skipped; an empty set, or one whose every projection is NaN, gives
// +inf (and -inf as the maximum). Every instance of a family gives the same value, except
// that when +0 and -0 both sit at the extreme either may come back.
//
// The families: project_min and project_min_max over a point array, project_min_soa and
// project_min_max_soa over the three columns of vertices_to_soa, and project_intervals (one
// interval per axis of a list, through the column form).
#pragma once

#include <cstddef>
#include <vector>

#include "geom/vec3f.h"
#include "varying/kernel_tables.h"

namespace vrell {

struct ProjectionRange {
  float min, max;
};

using ProjectMin = float (*)(const Vec3f* points, std::size_t n, Vec3f axis);
using ProjectMinMax = ProjectionRange (*)(const Vec3f* points, std::size_t n, Vec3f axis);
// The y and z columns hold at least x_len rows; a shorter one is an internal fault.
using ProjectMinSoa = float (*)(const float* xs, std::size_t x_len, const float* ys, std::size_t y_len,
                                const float* zs, std::size_t z_len, Vec3f axis);
using ProjectMinMaxSoa = ProjectionRange (*)(const float* xs, std::size_t x_len, const float* ys, std::size_t y_len,
                                        const float* zs, std::size_t z_len, Vec3f axis);
// out[i] = the interval on axes[i] for i < min(m, k); the other slots are left alone.
using ProjectIntervals = void (*)(const Vec3f* points, std::size_t n, const Vec3f* axes, std::size_t m,
                                  ProjectionRange* out, std::size_t k);

float project_min_scalar(const Vec3f* points, std::size_t n, Vec3f axis);
float project_min_sse41(const Vec3f* points, std::size_t n, Vec3f axis);
float project_min_avx(const Vec3f* points, std::size_t n, Vec3f axis);
float project_min_avx2(const Vec3f* points, std::size_t n, Vec3f axis);
float project_min_avx512(const Vec3f* points, std::size_t n, Vec3f axis);
inline constexpr lanewright::KernelInstances<ProjectMin> project_min_instances = {
    project_min_scalar, project_min_sse41, project_min_avx, project_min_avx2, project_min_avx512};

ProjectionRange project_min_max_scalar(const Vec3f* points, std::size_t n, Vec3f axis);
ProjectionRange project_min_max_sse41(const Vec3f* points, std::size_t n, Vec3f axis);
ProjectionRange project_min_max_avx(const Vec3f* points, std::size_t n, Vec3f axis);
ProjectionRange project_min_max_avx2(const Vec3f* points, std::size_t n, Vec3f axis);
ProjectionRange project_min_max_avx512(const Vec3f* points, std::size_t n, Vec3f axis);

float project_min_soa_scalar(const float* xs, std::size_t x_len, const float* ys, std::size_t y_len,
                             const float* zs, std::size_t z_len, Vec3f axis);
float project_min_soa_sse41(const float* xs, std::size_t x_len, const float* ys, std::size_t y_len,
                            const float* zs, std::size_t z_len, Vec3f axis);
float project_min_soa_avx(const float* xs, std::size_t x_len, const float* ys, std::size_t y_len,
                          const float* zs, std::size_t z_len, Vec3f axis);
float project_min_soa_avx2(const float* xs, std::size_t x_len, const float* ys, std::size_t y_len,
                           const float* zs, std::size_t z_len, Vec3f axis);
float project_min_soa_avx512(const float* xs, std::size_t x_len, const float* ys, std::size_t y_len,
                             const float* zs, std::size_t z_len, Vec3f axis);

ProjectionRange project_min_max_soa_scalar(const float* xs, std::size_t x_len, const float* ys, std::size_t y_len,
                                      const float* zs, std::size_t z_len, Vec3f axis);
ProjectionRange project_min_max_soa_sse41(const float* xs, std::size_t x_len, const float* ys, std::size_t y_len,
                                     const float* zs, std::size_t z_len, Vec3f axis);
ProjectionRange project_min_max_soa_avx(const float* xs, std::size_t x_len, const float* ys, std::size_t y_len,
                                   const float* zs, std::size_t z_len, Vec3f axis);
ProjectionRange project_min_max_soa_avx2(const float* xs, std::size_t x_len, const float* ys, std::size_t y_len,
                                    const float* zs, std::size_t z_len, Vec3f axis);
ProjectionRange project_min_max_soa_avx512(const float* xs, std::size_t x_len, const float* ys, std::size_t y_len,
                                      const float* zs, std::size_t z_len, Vec3f axis);

void project_intervals_scalar(const Vec3f* points, std::size_t n, const Vec3f* axes, std::size_t m,
                              ProjectionRange* out, std::size_t k);
void project_intervals_sse41(const Vec3f* points, std::size_t n, const Vec3f* axes, std::size_t m,
                             ProjectionRange* out, std::size_t k);
void project_intervals_avx(const Vec3f* points, std::size_t n, const Vec3f* axes, std::size_t m,
                           ProjectionRange* out, std::size_t k);
void project_intervals_avx2(const Vec3f* points, std::size_t n, const Vec3f* axes, std::size_t m,
                            ProjectionRange* out, std::size_t k);
void project_intervals_avx512(const Vec3f* points, std::size_t n, const Vec3f* axes, std::size_t m,
                              ProjectionRange* out, std::size_t k);
inline constexpr lanewright::KernelInstances<ProjectIntervals> project_intervals_instances = {
    project_intervals_scalar, project_intervals_sse41, project_intervals_avx, project_intervals_avx2,
    project_intervals_avx512};

// The column form: x of every point in order, then every y, then every z (3n floats, one
// allocation; none for n = 0).
std::vector<float> vertices_to_soa(const Vec3f* points, std::size_t n);

// The column form held for the duration of a test, usable from the per-set units (no
// template code): one allocation of 3n floats, freed by the destructor.
struct VertexColumns {
  VertexColumns(const Vec3f* points, std::size_t n);
  ~VertexColumns();
  VertexColumns(const VertexColumns&) = delete;
  VertexColumns& operator=(const VertexColumns&) = delete;

  float* buffer;
  std::size_t rows;
  const float* x;
  const float* y;
  const float* z;
};

// The three columns of a column-form buffer; a length that is not three equal columns is an
// internal fault.
struct ColumnSlices {
  const float* x;
  const float* y;
  const float* z;
  std::size_t rows;
};
ColumnSlices split_columns(const std::vector<float>& buffer);

// The instance of the current level, chosen as every kernel family chooses (the level probed
// and, at a SIMD level, the accumulator count calibrated on first use).
float project_min_dispatch(const Vec3f* points, std::size_t n, Vec3f axis);
void project_intervals_dispatch(const Vec3f* points, std::size_t n, const Vec3f* axes, std::size_t m,
                                ProjectionRange* out, std::size_t k);

}  // namespace vrell
