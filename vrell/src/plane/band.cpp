#include "plane/band.h"

#include <cmath>
#include <utility>
#include <vector>

namespace vrell {

namespace {

constexpr float kCutOff = 1e12f;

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

}  // namespace

ConvexPolygon ray_band_polygon(Vec3f origin, Vec3f dir, Vec3f t) {
  const BandFrame f = band_frame(origin, dir, t);
  return band_polygon(f, {f.start, {kCutOff, f.start.y}, {kCutOff, f.end.y}, f.end});
}

ConvexPolygon line_band_polygon(Vec3f origin, Vec3f dir, Vec3f t) {
  const BandFrame f = band_frame(origin, dir, t);
  return band_polygon(f, {{-kCutOff, f.start.y}, f.start, {kCutOff, f.start.y}, {kCutOff, f.end.y}, f.end,
                          {-kCutOff, f.end.y}});
}

}  // namespace vrell
