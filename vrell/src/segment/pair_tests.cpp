/*
 * Turns a segment into its start and an unnormalised direction, so that s = 1 is its end, and
 * hands the geometry to the shared clipping and distance routines.
 */
#include "segment/pair_tests.h"

#include <limits>

#include "cuboid/pair_tests.h"
#include "segment/distance.h"

namespace vrell {

bool segment_vs_cuboid(const LineSegment& segment, const Cuboid& box) {
  return line_range_vs_cuboid(segment.start, sub(segment.end, segment.start), box, 0.0f, 1.0f);
}

bool line_from_vs_cuboid(Vec3f origin, Vec3f dir, const Cuboid& box, float s0) {
  return line_range_vs_cuboid(origin, dir, box, s0, std::numeric_limits<float>::infinity());
}

bool segment_vs_capsule(const LineSegment& segment, const Capsule& capsule) {
  const float d2 = segment_segment_dist_sq(segment.start, sub(segment.end, segment.start), capsule.p1, capsule.dir);
  // Squaring drops the radius's sign: 0.5 and -0.5 both touch at d2 = 0.25.
  return capsule.radius * capsule.radius >= d2;
}

}  // namespace vrell
