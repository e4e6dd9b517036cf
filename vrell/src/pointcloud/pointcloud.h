// The point cloud record: its points as a sphere store whose r column holds the common point
// radius, the query radii its search answers exactly, and an optional map that carries every
// query shape into the cloud's own frame.
#pragma once

#include <optional>

#include "geom/vec3f.h"
#include "soa/sphere_soa.h"

namespace vrell {

struct RadiusRange {
  float min = 0.0f;
  float max = 0.0f;
};

struct Pointcloud {
  SphereSoa spheres;
  float point_radius = 0.0f;
  RadiusRange r_range;
  std::optional<Affine3f> inverse_transform;
};

}  // namespace vrell
