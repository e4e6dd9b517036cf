// Building a polytope record: the caller's planes and vertices, taken over unchanged, with an
// oriented box fitted to the vertices along the principal axes of their covariance.
#pragma once

#include <vector>

#include "convex_polytope/record.h"

namespace vrell {

// The box: the population covariance of the vertices diagonalised by at most 50 Jacobi
// rotations (largest off-diagonal entry first, until it is below 1e-10), its eigenvector
// columns as axes in column order (unsorted, signs as they come; an axis that cannot be
// normalised becomes the zero vector), the exact vertex extents along them, and the middle of
// those ranges as centre. No vertices: the identity box at the origin with no extent. NaN
// coordinates make axes zero and drop out of the extents, so the box may then miss vertices.
ConvexPolytope convex_polytope_new(std::vector<Plane> planes, std::vector<Vec3f> vertices);

}  // namespace vrell
