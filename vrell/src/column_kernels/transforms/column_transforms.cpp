// The scalar instances and the dispatchers of the column transforms (baseline code).
#include "column_kernels/transforms/column_transforms.h"

#include "column_kernels/spheres/sphere_soa.h"
#include "varying/dispatch.h"

namespace vrell {

namespace {

// The four column views of a store, cut at the stride, each cut to the count.
struct Views {
  float *x, *y, *z, *r;
  std::size_t n;
};

Views views_of(SphereSoa& s) {
  const std::uint64_t len = s.buffer.size(), stride = s.stride;
  if (len < stride || len - stride < stride || len - 2 * stride < stride) lanewright::internal_fault("mid > len");
  if (s.count > stride || s.count > len - 3 * stride)
    lanewright::internal_fault("range end index out of range for slice");
  float* base = s.buffer.data();
  return {base, base + stride, base + 2 * stride, base + 3 * stride, static_cast<std::size_t>(s.count)};
}

// Below this many rows the scalar instance moves a store: a lane instance would spend more on
// padding the rows to its width (its tail through a zeroed scratch) than on the rows, and every
// instance gives the same bits.
constexpr std::size_t kLaneRows = 8;

}  // namespace

void scale_columns_scalar(float* r, std::size_t n, float factor) {
  for (std::size_t i = 0; i < n; ++i) r[i] = r[i] * factor;
}

void translate_columns_scalar(float* x, float* y, float* z, std::size_t n, const float* t) {
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = x[i] + t[0];
    y[i] = y[i] + t[1];
    z[i] = z[i] + t[2];
  }
}

void rotate_columns_scalar(float* x, float* y, float* z, std::size_t n, const float* m) {
  for (std::size_t i = 0; i < n; ++i) {
    const float a = x[i], b = y[i], c = z[i];
    x[i] = (m[0] * a + m[3] * b) + m[6] * c;
    y[i] = (m[1] * a + m[4] * b) + m[7] * c;
    z[i] = (m[2] * a + m[5] * b) + m[8] * c;
  }
}

void transform_columns_scalar(float* x, float* y, float* z, std::size_t n, const float* m, const float* t) {
  for (std::size_t i = 0; i < n; ++i) {
    const float a = x[i], b = y[i], c = z[i];
    x[i] = ((m[0] * a + m[3] * b) + m[6] * c) + t[0];
    y[i] = ((m[1] * a + m[4] * b) + m[7] * c) + t[1];
    z[i] = ((m[2] * a + m[5] * b) + m[8] * c) + t[2];
  }
}

void scale_columns(SphereSoa& store, float factor) {
  const Views v = views_of(store);
  if (v.n < kLaneRows) return scale_columns_scalar(v.r, v.n, factor);
  lanewright::dispatch(scale_columns_arms, v.r, v.n, factor);
}

void translate_columns(SphereSoa& store, Vec3f t) {
  const Views v = views_of(store);
  const float tv[3] = {t.x, t.y, t.z};
  if (v.n < kLaneRows) return translate_columns_scalar(v.x, v.y, v.z, v.n, tv);
  lanewright::dispatch(translate_columns_arms, v.x, v.y, v.z, v.n, tv);
}

namespace {
void columns_of(const Mat3f& m, float (&out)[9]) {
  const Vec3f* cols[3] = {&m.c0, &m.c1, &m.c2};
  for (int c = 0; c < 3; ++c) {
    out[3 * c] = cols[c]->x;
    out[3 * c + 1] = cols[c]->y;
    out[3 * c + 2] = cols[c]->z;
  }
}
}  // namespace

void rotate_columns(SphereSoa& store, const Mat3f& m) {
  const Views v = views_of(store);
  float mv[9];
  columns_of(m, mv);
  if (v.n < kLaneRows) return rotate_columns_scalar(v.x, v.y, v.z, v.n, mv);
  lanewright::dispatch(rotate_columns_arms, v.x, v.y, v.z, v.n, mv);
}

void transform_columns(SphereSoa& store, const Affine3f& a) {
  const Views v = views_of(store);
  float mv[9];
  columns_of(a.m, mv);
  const float tv[3] = {a.t.x, a.t.y, a.t.z};
  if (v.n < kLaneRows) return transform_columns_scalar(v.x, v.y, v.z, v.n, mv, tv);
  lanewright::dispatch(transform_columns_arms, v.x, v.y, v.z, v.n, mv, tv);
}

}  // namespace vrell
