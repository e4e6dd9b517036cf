// The scalar member of the capsule-samples-against-cylinder test (capsule_samples_vs_cylinder.h
// has the lane members, the eight parameters and the per-sample test). The parameters are formed
// as there; the samples go through segment_samples_vs_cylinder_scalar, whose per-sample test is
// the same, taking R^2 and r^2 as R R and r r (as every builder of the input fills them) and
// stopping at the first hit. Baseline code.
#pragma once

#if defined(LANEWRIGHT_SET)
#error "capsule_samples_vs_cylinder_scalar.h belongs to baseline units"
#endif

#include "column_kernels/cylinders/capsule_cylinder_sample_input.h"

namespace vrell {

bool capsule_samples_vs_cylinder_scalar(const CapsuleCylinderSampleInput& in);

}  // namespace vrell
