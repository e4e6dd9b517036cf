// The scalar form of the capsule pair test of the store kernels (capsule_pair_closest.h has the
// lane form and the steps): whether the query capsule (Q, E, rq; e = |E|^2, inv = 1 / e formed
// by the caller) touches the element capsule (P, D, re), by segment_segment_dist_sq. Baseline
// code.
#pragma once

#if defined(LANEWRIGHT_SET)
#error "capsule_pair_closest_scalar.h belongs to baseline units"
#endif

#include "geom/vec3f.h"

namespace vrell {

struct CapsulePairQueryScalar {
  Vec3f Q, E;
  float rq, e, inv;
};

bool capsule_pair_closest_scalar(const CapsulePairQueryScalar& q, Vec3f P, Vec3f D, float re);

}  // namespace vrell
