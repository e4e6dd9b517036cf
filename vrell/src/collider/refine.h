// The collider's bounding sphere recomputed from the bounds rows of all its members.
#pragma once

#include "collider/collider.h"

namespace vrell {

// Centre (0, 0, 0) and radius +infinity when the collider holds a plane, a line or a ray, or has a
// bounds row that is not finite (a point cloud whose pose is not rigid, a member with a NaN or an
// infinite value, a sphere with one among them); (0, 0, 0)
// and 0 without bounds rows; otherwise the mean of the row centres moved eight times towards the
// farthest reach (by 1/2, 1/3, .. 1/9) and the radius reaching every row. Changes only the sphere.
void collider_refine_bounding(Collider& collider);

}  // namespace vrell
