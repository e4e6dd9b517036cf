// The scalar members of cylinders_vs_cylinder and cylinders_vs_cylinders (baseline code).
#include "column_kernels/cylinders/cylinders_vs_cylinder.h"

#include <cmath>

#include "geom/minmax.h"
#include "member_sets/store_columns.h"
#include "column_kernels/bounds_columns.h"
#include "column_kernels/bounds_screen.h"
#include "column_kernels/capsules_cuboids/capsule_pair_closest_scalar.h"
#include "column_kernels/capsules_cuboids/capsule_queries.h"
#include "column_kernels/column_loaders_scalar.h"

namespace vrell {

namespace {

// The values 0 and 1 put both cap centres among the samples, and all five are exact in binary, so
// T adds no rounding of its own.
constexpr float kAxisSampleParams[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};

// The squared distance from S to the solid cylinder (C, A, R) with rdv and AA = |A|^2 as given.
float cylinder_dist_sq(Vec3f S, Vec3f C, Vec3f A, float R, float rdv, float AA) {
  const Vec3f w = sub(S, C);
  const float u = dot(w, A) * rdv;
  const Vec3f p{w.x - A.x * u, w.y - A.y * u, w.z - A.z * u};
  const float perp2 = dot(p, p);
  // Zero while the foot of S lies between the caps, else the signed overshoot in axis lengths.
  // With u = 1.5 and AA = 4 it is 0.5, and the return adds 0.25 * 4 = 1, the squared distance past
  // the cap plane.
  const float excess = u - clamp01_nan_zero(u);
  float radial = 0.0f;
  // Written as a negation so that a NaN perp2 enters the branch and reaches the result, where the
  // callers' >= then fails. A plain > would leave radial at 0 and could turn a NaN into a hit.
  if (!(perp2 <= R * R)) {
    const float gap = std::sqrt(perp2) - R;
    radial = gap * gap;
  }
  return radial + (excess * excess) * AA;
}

}  // namespace

bool cylinders_vs_cylinder_scalar(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1,
                                  const Vec3f& dir, float radius, float dir_len_sq, float rdv) {
  const std::size_t n = std::size_t(set.items.count);
  if (n == 0) return false;
  const SphereColumns bounds = bounds_columns(set.bounds, n);
  const CapsulePairQueryScalar q{p1, dir, radius, dir_len_sq, 1.0f / dir_len_sq};
  CapsuleColumns cyl;  // cut on first use
  bool checked = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!bounds_screen_passes(bounds, i, query_bounds)) continue;
    // The flag limits the cut to one per call, and a set whose rows all fail the screen never has
    // its item columns cut.
    if (!checked) cyl = capsule_columns(set.items, kCapsuleColumns), checked = true;
    float v[8];
    const ColumnSpan spans[8] = {{cyl.c[0] + i, 1}, {cyl.c[1] + i, 1}, {cyl.c[2] + i, 1}, {cyl.c[3] + i, 1},
                                 {cyl.c[4] + i, 1}, {cyl.c[5] + i, 1}, {cyl.c[6] + i, 1}, {cyl.c[7] + i, 1}};
    lane_load_columns8_scalar(v, spans, 0.0f);
    const Vec3f P{v[0], v[1], v[2]}, D{v[3], v[4], v[5]};
    const float re = v[6], e_rdv = v[7], W = dot(D, D);
    // All eleven tests are evaluated; any one passing makes the element a candidate.
    bool hit = capsule_pair_closest_scalar(q, P, D, re);
    for (float T : kAxisSampleParams) {
      const Vec3f S{dir.x * T + p1.x, dir.y * T + p1.y, dir.z * T + p1.z};
      // Squares are compared on both sides, so the test needs no root of the distance.
      hit |= radius * radius >= cylinder_dist_sq(S, P, D, re, e_rdv, W);
    }
    for (float T : kAxisSampleParams) {
      const Vec3f S{D.x * T + P.x, D.y * T + P.y, D.z * T + P.z};
      // The roles swap because one direction can miss: a short element lying between two samples
      // of a long query is far from both, yet its own axis points fall inside the query.
      hit |= re * re >= cylinder_dist_sq(S, p1, dir, radius, rdv, dir_len_sq);
    }
    if (hit) return true;
  }
  return false;
}

bool cylinders_vs_cylinders_scalar(const CapsuleSoa& walked, const CapsuleSet& set) {
  // This return has to precede the cut, so an empty store is answered without its columns being
  // examined.
  if (walked.count == 0) return false;
  const CapsuleColumns cols = capsule_columns(walked, kCapsuleColumns);
  for (std::size_t j = 0; j < cols.n; ++j) {
    const CylinderQuery c = cylinder_query_of_row(cols, j);
    // Each walked row screens the whole set again with its own bounds, and the first candidate
    // pair ends both loops.
    if (cylinders_vs_cylinder_scalar(set, c.bounds, c.p1, c.dir, c.radius, c.dir_len_sq, c.rdv)) return true;
  }
  return false;
}

}  // namespace vrell
