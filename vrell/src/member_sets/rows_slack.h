// What a member set keeps of its bounds rows so that a screen can grow a query's bound once by the
// most that any row's slack can be (bound_slack, shapes/bounding.h, grows with |c| + |r| of each
// of the two spheres) and compare every row with it in one any-overlap pass, before it computes a
// row's own slack. Every writer of a set's rows makes its summary anew or folds the new rows in.
#pragma once

#include <algorithm>
#include <cmath>

#include "shapes/bounding.h"
#include "shapes/records.h"
#include "column_kernels/spheres/sphere_soa.h"

namespace vrell {

// The largest |c| + |r| over the rows whose radius is finite and whose |c| + |r| is not NaN (a row
// of infinite radius passes every bound as it is, one of NaN radius or centre fails every one), and
// whether no row's radius is below 0: a sum of radii below 0 is no longer monotonic in its square,
// so a bound grown further could fail a row that the row's own slack passes.
struct RowsReach {
  double magnitude = 0.0;
  bool radii_nonnegative = true;
};

// The slacks of a set of point-cloud rows: the largest rate and offset over the rows whose slack
// has a rate other than 0, and the rows' reach. `exact` while every row's slack has rate 0;
// `complete` while no row was left out of the maxima (a radius that is not finite, a NaN |c| + |r|
// or a NaN offset), so that the largest sum of two slacks over the rows is bounded by the maxima.
struct RowsSlack {
  BoundSlack most;
  RowsReach reach;
  bool exact = true;
  bool complete = true;
};

// Folds one row in; false when the row is left out of the magnitude. Inline: a writer of rows
// folds each as it writes it.
inline bool add_row_reach(RowsReach& reach, const Sphere& row) {
  if (row.radius < 0.0f) reach.radii_nonnegative = false;
  if (!std::isfinite(row.radius)) return false;
  const double magnitude = length_f64(row.center) + std::fabs(double(row.radius));
  if (std::isnan(magnitude)) return false;
  reach.magnitude = std::max(reach.magnitude, magnitude);
  return true;
}

// The reach of every row of a store.
RowsReach rows_reach(const SphereSoa& rows);

// Folds the reach of rows appended behind a's (the reach of the joined rows).
void add_rows_reach(RowsReach& a, const RowsReach& b);

// The most that any row of a set, whose tests reach past the rows by at most `rows` and whose
// rows reach as far as `reach`, and a bound (c, r) grown by `query` can reach toward each other:
// no less than bound_slack(rows, row, bound) + bound_slack(query, bound, row) for any row in the
// magnitude, so that, while r and every row's radius are at least 0, the bound grown by it passes
// every row that the row's own slack passes. 0 for a bound whose radius is not finite or whose
// |c| + |r| is NaN (which passes or fails every row as it is).
float most_slack(const BoundSlack& rows, const RowsReach& reach, const Sphere& bound, const BoundSlack& query);

// Whether the rows of a set can be screened by a bound grown by most_slack: no radius below 0,
// the bound's included.
inline bool screens_by_most(const RowsReach& reach, const Sphere& bound) {
  return reach.radii_nonnegative && bound.radius >= 0.0f;
}

}  // namespace vrell
