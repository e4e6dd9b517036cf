// A point cloud built for a test; a failed build is reported as a test failure.
#pragma once

#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "pointcloud/pointcloud.h"
#include "vrell_test_util.h"

namespace vrell_test {

inline vrell::Pointcloud make_cloud(const std::vector<vrell::Vec3f>& points, float r_min = 0.0f, float r_max = inf,
                                    float radius = 0.0f) {
  auto made = vrell::pointcloud_new(points, r_min, r_max, radius);
  if (auto* f = std::get_if<vrell::CaptFailure>(&made)) ADD_FAILURE() << vrell::capt_failure_message(*f);
  return std::get<vrell::Pointcloud>(std::move(made));
}

}  // namespace vrell_test
