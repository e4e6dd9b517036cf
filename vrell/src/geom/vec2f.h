// Single-precision points of a plane frame (the corners and edge normals of a flat polygon).
#pragma once

namespace vrell {

struct Vec2f {
  float x, y;
  bool operator==(const Vec2f&) const = default;  // IEEE comparison per component
};

}  // namespace vrell
