#include "member_sets/rows_slack.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "column_kernels/sphere_columns.h"

namespace vrell {

RowsReach rows_reach(const SphereSoa& rows) {
  RowsReach reach;
  if (rows.count == 0) return reach;
  const SphereColumns c = sphere_columns(rows);
  for (std::size_t i = 0; i < c.n; ++i) add_row_reach(reach, {{c.x[i], c.y[i], c.z[i]}, c.r[i]});
  return reach;
}

void add_rows_reach(RowsReach& a, const RowsReach& b) {
  a.magnitude = std::max(a.magnitude, b.magnitude);
  a.radii_nonnegative = a.radii_nonnegative && b.radii_nonnegative;
}

namespace {

// bound_slack's sum for the largest rate, offset and row magnitude: no less than its value for
// any one row (every step of the sum is monotonic).
float most_slack_term(double rate, double offset, double row_magnitude, double bound_magnitude) {
  if (rate == 0.0) return 0.0f;
  if (rate == INFINITY) return INFINITY;
  const double out = rate * ((row_magnitude + bound_magnitude) + offset);
  return out > double(std::numeric_limits<float>::max()) ? INFINITY : static_cast<float>(out);
}

}  // namespace

float most_slack(const BoundSlack& rows, const RowsReach& reach, const Sphere& bound, const BoundSlack& query) {
  if (!std::isfinite(bound.radius)) return 0.0f;  // passes (or fails) every row as it is
  const double b = length_f64(bound.center) + std::fabs(double(bound.radius));
  if (std::isnan(b)) return 0.0f;  // every row's slack is NaN: the bound fails them all
  return most_slack_term(rows.rate, rows.offset, reach.magnitude, b) +
         most_slack_term(query.rate, query.offset, reach.magnitude, b);
}

}  // namespace vrell
