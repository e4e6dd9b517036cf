// Whether two convex shapes, each inflated by a margin, touch: the GJK distance iteration on
// their Minkowski difference, stopped as soon as the answer is known. Answers only yes or no.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geom/vec3f.h"
#include "shapes/records.h"

namespace vrell {

enum class GjkShapeKind : std::uint32_t { Point = 0, Segment = 1, Box = 2, Cylinder = 3, PointSet = 4 };

// The core shape of a kind and a margin (the Minkowski sum with a ball of that radius):
//   Point     a
//   Segment   a .. b
//   Box       centre a + sum s_k axes[k], |s_k| <= half_extents_k
//   Cylinder  the flat-capped cylinder of `radius` around a .. b
//   PointSet  the convex hull of points[0 .. count) (borrowed, not owned)
struct GjkShape {
  GjkShapeKind kind = GjkShapeKind::Point;
  Vec3f a{0, 0, 0};
  Vec3f b{0, 0, 0};
  Vec3f axes[3] = {};
  Vec3f half_extents{0, 0, 0};
  float radius = 0.0f;
  const Vec3f* points = nullptr;
  std::size_t count = 0;
  float margin = 0.0f;
};

GjkShape gjk_point(Vec3f center, float margin);
GjkShape gjk_segment(Vec3f a, Vec3f b, float margin);
GjkShape gjk_box(const Cuboid& cuboid);
GjkShape gjk_cylinder(Vec3f a, Vec3f b, float radius);
GjkShape gjk_point_set(const Vec3f* points, std::size_t count, float margin);

// A point of the core shape farthest along d (d need not be unit). Segment ends and set points
// are chosen by strict comparisons, so ties and NaN keep the first; a box corner follows the
// sign bit of each axis product. A point set without points has no support: an internal fault.
Vec3f gjk_support(const GjkShape& shape, Vec3f d);

// True when the core shapes are at most margin(a) + margin(b) + 1e-5 * max(1, |centre
// distance|, margins) apart. A point set without points touches nothing. At most 96 iterations;
// non-finite coordinates end in false unless an iteration already found contact.
bool gjk_intersects(const GjkShape& a, const GjkShape& b);

}  // namespace vrell
