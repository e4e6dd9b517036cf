// The convex polytope record: the body as half-spaces and as corner points, with an oriented
// box that contains the corners. Normals are stored as given; nothing checks that the planes
// and the vertices describe the same body.
#pragma once

#include <vector>

#include "geom/vec3f.h"
#include "shapes/records.h"

namespace vrell {

struct ConvexPolytope {
  std::vector<Plane> planes;    // inside: dot(normal, x) <= d for every plane
  std::vector<Vec3f> vertices;  // the corners, in the order given
  // The box of a polytope without vertices: centred at the origin, identity axes, no extent.
  Cuboid obb{{0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}, true};
};

}  // namespace vrell
