// Squared distances between a parameterised piece P + s * D1 (a segment, ray or line, by the
// range of s) and the segment Q + t * D2, 0 <= t <= 1. D1 and D2 are directions, not end points.
// NaN coordinates give NaN; a range with s0 > s1 or a NaN bound is an internal fault.
#pragma once

#include "geom/vec3f.h"

namespace vrell {

// s in [0, 1]: the smaller of two clamped closest-point walks, one from each piece (the clamped
// closest approach of the two lines on one piece, the other piece's closest point to it, then the
// first's to that), so that the two pieces given the other way round give the same number, bit
// for bit. A piece with |D|^2 <= 2^-23 is its start point. The store kernels of capsule pairs
// (capsule_pair_closest.h) take the same steps lane by lane.
float segment_segment_dist_sq(Vec3f p, Vec3f d1, Vec3f q, Vec3f d2);

// s in [s0, s1]; either bound may be infinite.
float line_range_segment_dist_sq(Vec3f p, Vec3f d1, float s0, float s1, Vec3f q, Vec3f d2);

// s >= s0.
float line_from_segment_dist_sq(Vec3f p, Vec3f d1, float s0, Vec3f q, Vec3f d2);

}  // namespace vrell
