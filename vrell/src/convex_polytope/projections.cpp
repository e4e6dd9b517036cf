// The scalar instances of the projection families, the column form and the dispatchers
// (baseline code).
#include "convex_polytope/projections.h"

#include "varying/dispatch.h"
#include "varying/fault.h"

namespace vrell {

namespace {

constexpr float kInf = __builtin_inff();

// The parentheses fix the order of the sums; regrouping them could round differently and break the
// agreement between instances.
float project(Vec3f v, Vec3f a) { return (v.x * a.x + v.y * a.y) + v.z * a.z; }

// A NaN projection changes nothing; on equality the value met first stays.
void fold(ProjectionRange& r, float p) {
  // Two separate tests, not an else-if, because the first value must set both ends: from {+inf,
  // -inf}, a projection of 3 gives {3, 3}.
  if (p < r.min) r.min = p;
  if (p > r.max) r.max = p;
}

// Both y_len and z_len are checked against x_len, which alone sets the row count. Note that y_len
// comes before ys here, unlike in the callers' own parameter lists.
ProjectionRange columns_range(const float* xs, std::size_t x_len, std::size_t y_len, const float* ys,
                              const float* zs, std::size_t z_len, Vec3f axis) {
  // Checked before the loop, which would otherwise read past a short column. Longer y or z columns
  // are accepted and their extra rows ignored.
  if (y_len < x_len || z_len < x_len) lanewright::internal_fault("a y or z column is shorter than the x column");
  ProjectionRange r{kInf, -kInf};
  for (std::size_t i = 0; i < x_len; ++i) fold(r, project({xs[i], ys[i], zs[i]}, axis));
  return r;
}

}  // namespace

float project_min_scalar(const Vec3f* points, std::size_t n, Vec3f axis) {
  float m = kInf;
  for (std::size_t i = 0; i < n; ++i) {
    const float p = project(points[i], axis);
    // Strict less-than leaves m alone for a NaN p, so a single bad point does not spoil the
    // minimum.
    if (p < m) m = p;
  }
  return m;
}

ProjectionRange project_min_max_scalar(const Vec3f* points, std::size_t n, Vec3f axis) {
  ProjectionRange r{kInf, -kInf};
  for (std::size_t i = 0; i < n; ++i) fold(r, project(points[i], axis));
  return r;
}

float project_min_soa_scalar(const float* xs, std::size_t x_len, const float* ys, std::size_t y_len,
                             const float* zs, std::size_t z_len, Vec3f axis) {
  return columns_range(xs, x_len, y_len, ys, zs, z_len, axis).min;
}

ProjectionRange project_min_max_soa_scalar(const float* xs, std::size_t x_len, const float* ys, std::size_t y_len,
                                           const float* zs, std::size_t z_len, Vec3f axis) {
  return columns_range(xs, x_len, y_len, ys, zs, z_len, axis);
}

void project_intervals_scalar(const Vec3f* points, std::size_t n, const Vec3f* axes, std::size_t m,
                              ProjectionRange* out, std::size_t k) {
  // The columns are built once and reused for each axis.
  const VertexColumns c(points, n);
  for (std::size_t i = 0; i < m && i < k; ++i)
    out[i] = project_min_max_soa_scalar(c.x, c.rows, c.y, c.rows, c.z, c.rows, axes[i]);
}

std::vector<float> vertices_to_soa(const Vec3f* points, std::size_t n) {
  std::vector<float> columns;
  if (n == 0) return columns;
  columns.resize(3 * n);
  for (std::size_t i = 0; i < n; ++i) {
    // Points (1, 2, 3) and (4, 5, 6) become 1 4 2 5 3 6, with the y column starting at n = 2 and
    // the z column at 2n = 4.
    columns[i] = points[i].x;
    columns[n + i] = points[i].y;
    columns[2 * n + i] = points[i].z;
  }
  return columns;
}

// Members are initialised in declaration order, so buffer must stay declared before x, y and z,
// which are computed from it. For n = 0 all four pointers are null and rows is 0.
VertexColumns::VertexColumns(const Vec3f* points, std::size_t n)
    : buffer(n == 0 ? nullptr : new float[3 * n]), rows(n), x(buffer), y(buffer + n), z(buffer + 2 * n) {
  for (std::size_t i = 0; i < n; ++i) {
    buffer[i] = points[i].x;
    buffer[n + i] = points[i].y;
    buffer[2 * n + i] = points[i].z;
  }
}

// Copying is deleted, so the buffer has one owner and is freed once; delete[] on the null buffer
// of an empty set does nothing.
VertexColumns::~VertexColumns() { delete[] buffer; }

ColumnSlices split_columns(const std::vector<float>& buffer) {
  // An empty buffer passes and gives zero rows; 7 floats would be a fault.
  if (buffer.size() % 3 != 0) lanewright::internal_fault("a column buffer that is not three equal columns");
  const std::size_t n = buffer.size() / 3;
  const float* b = buffer.data();
  // The slices borrow the vector's storage, so they hold only while it is alive and not
  // reallocated.
  return {b, b + n, b + 2 * n, n};
}

float project_min_dispatch(const Vec3f* points, std::size_t n, Vec3f axis) {
  return lanewright::dispatch(project_min_instances, points, n, axis);
}

void project_intervals_dispatch(const Vec3f* points, std::size_t n, const Vec3f* axes, std::size_t m,
                                ProjectionRange* out, std::size_t k) {
  lanewright::dispatch(project_intervals_instances, points, n, axes, m, out, k);
}

}  // namespace vrell
