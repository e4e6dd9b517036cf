#include "convex_polytope/box_fit.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "convex_polytope/rotated_extents.h"
#include "shapes/derive.h"

namespace vrell {

namespace {

// The symmetric 3x3 matrix by its six distinct entries, a[i][j] read through at().
struct Symmetric3 {
  float a00, a01, a02, a11, a12, a22;

  float& at(int i, int j) {
    if (i > j) std::swap(i, j);
    if (i == 0) return j == 0 ? a00 : j == 1 ? a01 : a02;
    return i == 1 ? (j == 1 ? a11 : a12) : a22;
  }
};

Symmetric3 covariance(const std::vector<Vec3f>& v) {
  const float n = float(v.size());
  float sx = 0.0f, sy = 0.0f, sz = 0.0f;
  for (const Vec3f& p : v) sx = sx + p.x, sy = sy + p.y, sz = sz + p.z;
  const Vec3f mean{sx / n, sy / n, sz / n};
  Symmetric3 c{0, 0, 0, 0, 0, 0};
  for (const Vec3f& p : v) {
    const Vec3f d = sub(p, mean);
    c.a00 = c.a00 + d.x * d.x;
    c.a01 = c.a01 + d.x * d.y;
    c.a02 = c.a02 + d.x * d.z;
    c.a11 = c.a11 + d.y * d.y;
    c.a12 = c.a12 + d.y * d.z;
    c.a22 = c.a22 + d.z * d.z;
  }
  return {c.a00 / n, c.a01 / n, c.a02 / n, c.a11 / n, c.a12 / n, c.a22 / n};
}

// The eigenvectors of a as the columns of V (V[k] is column k), by the classical Jacobi method: each
// rotation zeroes the largest off-diagonal entry. Strict comparisons, so equal magnitudes go
// to the earlier pair of (0, 1), (0, 2), (1, 2), and a NaN magnitude never ends the iteration.
void jacobi_eigenvectors(Symmetric3 a, Vec3f (&V)[3]) {
  float v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // v[row][column]
  for (int rotation = 0; rotation < 50; ++rotation) {
    const float m01 = std::fabs(a.a01), m02 = std::fabs(a.a02), m12 = std::fabs(a.a12);
    const float m1 = m02 > m01 ? m02 : m01;
    const float m = m12 > m1 ? m12 : m1;
    if (m < 1e-10f) break;
    int p = 0, q = 1;
    if (m12 > m1) p = 1, q = 2;
    else if (m02 > m01) p = 0, q = 2;
    const float app = a.at(p, p), aqq = a.at(q, q), apq = a.at(p, q);
    const float theta = 0.5f * std::atan2(2.0f * apq, app - aqq);
    const float c = std::cos(theta), s = std::sin(theta);
    // A <- R^T A R with R_pp = R_qq = c, R_pq = -s, R_qp = s.
    const int r = 3 - p - q;
    const float arp = a.at(r, p), arq = a.at(r, q);
    a.at(r, p) = c * arp + s * arq;
    a.at(r, q) = c * arq - s * arp;
    a.at(p, p) = (c * c * app + 2.0f * c * s * apq) + s * s * aqq;
    a.at(q, q) = (s * s * app - 2.0f * c * s * apq) + c * c * aqq;
    a.at(p, q) = (c * c - s * s) * apq + c * s * (aqq - app);
    // V <- V R: column p becomes c V_p + s V_q, column q becomes -s V_p + c V_q.
    for (int row = 0; row < 3; ++row) {
      const float vp = v[row][p], vq = v[row][q];
      v[row][p] = c * vp + s * vq;
      v[row][q] = c * vq - s * vp;
    }
  }
  for (int k = 0; k < 3; ++k) V[k] = {v[0][k], v[1][k], v[2][k]};
}

// axis * (1 / |axis|), or the zero vector when that reciprocal is not a positive finite number.
Vec3f unit_or_zero(Vec3f a) {
  const float r = 1.0f / std::sqrt((a.x * a.x + a.y * a.y) + a.z * a.z);
  return std::isfinite(r) && r > 0.0f ? scale(a, r) : Vec3f{0, 0, 0};
}

}  // namespace

ConvexPolytope convex_polytope_new(std::vector<Plane> planes, std::vector<Vec3f> vertices) {
  ConvexPolytope polytope;  // with the box of a polytope without vertices
  polytope.planes = std::move(planes);
  polytope.vertices = std::move(vertices);
  const std::vector<Vec3f>& v = polytope.vertices;
  if (v.empty()) return polytope;
  Vec3f axes[3];
  jacobi_eigenvectors(covariance(v), axes);
  for (Vec3f& axis : axes) axis = unit_or_zero(axis);
  const RotatedExtents e = rotated_extents_dispatch(v.data(), v.size(), axes);
  float mid[3], half[3];
  for (int k = 0; k < 3; ++k) mid[k] = (e.min[k] + e.max[k]) * 0.5f, half[k] = (e.max[k] - e.min[k]) * 0.5f;
  Cuboid& box = polytope.obb;
  box.center = add(add(scale(axes[0], mid[0]), scale(axes[1], mid[1])), scale(axes[2], mid[2]));
  for (int k = 0; k < 3; ++k) box.axes[k] = axes[k];
  box.half_extents = {half[0], half[1], half[2]};
  box.axis_aligned = derive_axis_aligned(box.axes);
  return polytope;
}

}  // namespace vrell
