#include "plane/band.h"

#include <cmath>
#include <utility>
#include <vector>

namespace vrell {

namespace {

constexpr float kCutOff = 1e12f;
// The long sides carry collinear corners at u = +-64^k (exact powers of two) before the
// cut-off, so that each edge is at most 64 times longer than its distance from the origin:
// distances to an edge, computed as a + s (b - a), then keep f32 precision relative to that
// distance instead of to the cut-off.
constexpr float kSideStep = 64.0f;

struct BandFrame {
  Vec3f center, normal, u, v;
  Vec2f start, end;  // origin and origin + t in the frame
};

Vec3f unit(Vec3f a) { return scale(a, 1.0f / std::sqrt(length_squared(a))); }

Vec2f in_frame(const BandFrame& f, Vec3f p) {
  const Vec3f r = sub(p, f.center);
  return {dot(r, f.u), dot(r, f.v)};
}

BandFrame band_frame(Vec3f origin, Vec3f dir, Vec3f t) {
  BandFrame f;
  f.normal = unit(cross(dir, t));
  f.u = unit(dir);
  f.v = cross(f.u, f.normal);
  f.center = add(origin, scale(t, 0.5f));
  f.start = in_frame(f, origin);
  f.end = in_frame(f, add(origin, t));
  return f;
}

ConvexPolygon band_polygon(const BandFrame& f, std::vector<Vec2f> corners) {
  return convex_polygon_with_axes(f.center, f.normal, f.u, f.v, std::move(corners));
}

// Appends the side corners at v = y beyond x_near (strictly) out to the cut-off, outwards in
// the direction `sign` (+1 or -1); the last one is the cut-off itself.
void append_side(std::vector<Vec2f>& corners, float x_near, float y, float sign) {
  for (float step = 1.0f; step < kCutOff; step *= kSideStep)
    if (step > sign * x_near) corners.push_back({sign * step, y});
  corners.push_back({sign * kCutOff, y});
}

// The same corners from the cut-off inwards.
void append_side_inwards(std::vector<Vec2f>& corners, float x_near, float y, float sign) {
  std::vector<Vec2f> side;
  append_side(side, x_near, y, sign);
  corners.insert(corners.end(), side.rbegin(), side.rend());
}

}  // namespace

ConvexPolygon ray_band_polygon(Vec3f origin, Vec3f dir, Vec3f t) {
  const BandFrame f = band_frame(origin, dir, t);
  std::vector<Vec2f> corners = {f.start};
  append_side(corners, f.start.x, f.start.y, 1.0f);
  append_side_inwards(corners, f.end.x, f.end.y, 1.0f);
  corners.push_back(f.end);
  return band_polygon(f, std::move(corners));
}

ConvexPolygon line_band_polygon(Vec3f origin, Vec3f dir, Vec3f t) {
  const BandFrame f = band_frame(origin, dir, t);
  std::vector<Vec2f> corners;
  append_side_inwards(corners, f.start.x, f.start.y, -1.0f);
  corners.push_back(f.start);
  append_side(corners, f.start.x, f.start.y, 1.0f);
  append_side_inwards(corners, f.end.x, f.end.y, 1.0f);
  corners.push_back(f.end);
  append_side(corners, f.end.x, f.end.y, -1.0f);
  return band_polygon(f, std::move(corners));
}

}  // namespace vrell
