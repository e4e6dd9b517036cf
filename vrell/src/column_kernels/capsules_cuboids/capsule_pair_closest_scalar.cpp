/*
 * Squares the summed radii and compares them with the squared axis distance, so touching counts
 * without a root.
 */
#include "column_kernels/capsules_cuboids/capsule_pair_closest_scalar.h"

#include "segment/distance.h"

namespace vrell {

bool capsule_pair_closest_scalar(const CapsulePairQueryScalar& q, Vec3f P, Vec3f D, float re) {
  const float reach = re + q.rq;
  return reach * reach >= segment_segment_dist_sq(P, D, q.Q, q.E);
}

}  // namespace vrell
