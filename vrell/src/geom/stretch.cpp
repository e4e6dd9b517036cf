#include "geom/stretch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vrell {

namespace {

using Mat3d = std::array<std::array<double, 3>, 3>;

Mat3d square(const Mat3d& a) {
  Mat3d out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = (a[i][0] * a[0][j] + a[i][1] * a[1][j]) + a[i][2] * a[2][j];
  return out;
}

// The nearest f32 at or above v (+infinity above the largest f32).
float rounded_up(double v) {
  if (v > std::numeric_limits<float>::max()) return INFINITY;
  float f = static_cast<float>(v);
  if (static_cast<double>(f) < v) f = std::nextafter(f, INFINITY);
  return f;
}

// The Gram matrix m^T m of the n columns c[0 .. n-1] (products of f32 values, exact in f64), with
// g[2][2] = 1 for two columns (the frame's third, unit column).
template <int n>
Mat3d gram(const double (&c)[3][3]) {
  Mat3d g{};
  g[2][2] = 1.0;
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) g[i][j] = g[j][i] = (c[i][0] * c[j][0] + c[i][1] * c[j][1]) + c[i][2] * c[j][2];
  return g;
}

// The bound for the n columns (n = 2 or 3); two columns are read as the frame with a third,
// orthonormal one.
template <int n>
float stretch_of_columns(const Vec3f (&columns)[n]) {
  if (columns_keep_lengths(columns)) return 1.0f;
  double c[3][3]{};
  bool finite = true;
  for (int i = 0; i < n; ++i) {
    c[i][0] = columns[i].x, c[i][1] = columns[i].y, c[i][2] = columns[i].z;
    finite = finite && std::isfinite(c[i][0]) && std::isfinite(c[i][1]) && std::isfinite(c[i][2]);
  }
  if (!finite) {
    for (int i = 0; i < n; ++i)
      if (std::isnan(c[i][0]) || std::isnan(c[i][1]) || std::isnan(c[i][2])) return NAN;
    return INFINITY;
  }
  // The Gram matrix g = m^T m; its largest eigenvalue is the square of the largest singular
  // value.
  const Mat3d g = gram<n>(c);
  const double top = std::max({g[0][0], g[1][1], g[2][2]});
  if (top == 0.0) return 0.0f;
  // Any induced norm of g^16 bounds its spectral radius, the 16th power of g's largest
  // eigenvalue; the row-sum norm exceeds it by at most sqrt(3), so the bound on the singular
  // value is at most 3^(1/64) too large. g is divided by its largest entry (a diagonal one, g
  // being positive semi-definite) first, so that the powers stay in range.
  Mat3d h = g;
  for (auto& row : h)
    for (double& v : row) v /= top;
  for (int k = 0; k < 4; ++k) h = square(h);
  double norm = 0.0;
  for (const auto& row : h) norm = std::max(norm, (std::fabs(row[0]) + std::fabs(row[1])) + std::fabs(row[2]));
  // The largest eigenvalue of h is at least 1 (its largest diagonal entry), so the rounding of
  // the four squarings stays far below the added 2^-16.
  const double lifted = norm * (1.0 + 0x1p-16) + 0x1p-16;
  return rounded_up(std::sqrt(top) * std::pow(lifted, 1.0 / 32.0) * (1.0 + 0x1p-40));
}

}  // namespace

float stretch_bound_of_stretching(const Mat3f& m) {
  const Vec3f columns[3] = {m.c0, m.c1, m.c2};
  return stretch_of_columns(columns);
}

double gram_excess(const Mat3f& m) {
  const Vec3f columns[3] = {m.c0, m.c1, m.c2};
  double c[3][3];
  for (int i = 0; i < 3; ++i) c[i][0] = columns[i].x, c[i][1] = columns[i].y, c[i][2] = columns[i].z;
  const Mat3d g = gram<3>(c);
  double excess = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double row = (std::fabs(g[i][0] - (i == 0)) + std::fabs(g[i][1] - (i == 1))) + std::fabs(g[i][2] - (i == 2));
    if (std::isnan(row)) return row;
    excess = std::max(excess, row);
  }
  return excess;
}

float stretch_bound(Vec3f u, Vec3f v) {
  const Vec3f columns[2] = {u, v};
  return stretch_of_columns(columns);
}

float stretch_bound(const Quatf& q) {
  const double n = ((double(q.x) * q.x + double(q.y) * q.y) + double(q.z) * q.z) + double(q.w) * q.w;
  if (std::isnan(n)) return NAN;
  if (std::fabs(n - 1.0) <= kRigidSlack) return 1.0f;
  return rounded_up(n * (1.0 + 0x1p-50));
}

}  // namespace vrell
