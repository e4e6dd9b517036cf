#include "shapes/bounds.h"

#include <cmath>

#include "shapes/derive.h"

namespace vrell {

namespace {

constexpr Vec3f kUnitX{1, 0, 0}, kUnitY{0, 1, 0}, kUnitZ{0, 0, 1};
constexpr float kReferenceLimit = 0.9f;

// The operand q wins when the pair is unordered.
Vec3f min_or_second(Vec3f p, Vec3f q) { return {p.x < q.x ? p.x : q.x, p.y < q.y ? p.y : q.y, p.z < q.z ? p.z : q.z}; }
Vec3f max_or_second(Vec3f p, Vec3f q) { return {p.x > q.x ? p.x : q.x, p.y > q.y ? p.y : q.y, p.z > q.z ? p.z : q.z}; }

Cuboid world_box(Vec3f center, Vec3f half_extents) { return {center, {kUnitX, kUnitY, kUnitZ}, half_extents, true}; }

// The world box from lo to hi: centre (lo + hi) / 2, half extents (hi - lo) / 2.
Cuboid box_between(Vec3f lo, Vec3f hi) { return world_box(scale(add(lo, hi), 0.5f), scale(sub(hi, lo), 0.5f)); }

Vec3f axis_middle(Vec3f p1, Vec3f dir) {
  return {p1.x + dir.x * 0.5f, p1.y + dir.y * 0.5f, p1.z + dir.z * 0.5f};
}

// The oriented box of a capsule or cylinder around its axis middle: half extent |dir| / 2 +
// along_extra on the axis frame's first axis and the radius on the other two, or the world cube
// of half extent radius when |dir| is below 2^-23. A cylinder passes along_extra 0, which leaves
// |dir| / 2 unchanged (it is never -0).
template <class Kind>
Cuboid axis_box(const AxisShape<Kind>& c, float along_extra) {
  const float len = length(c.dir);
  const Vec3f center = axis_middle(c.p1, c.dir);
  const float r = c.radius;
  if (kDegenerate > len) return world_box(center, {r, r, r});
  const AxisFrame f = axis_frame({c.dir.x / len, c.dir.y / len, c.dir.z / len});
  Cuboid box{center, {f.axes[0], f.axes[1], f.axes[2]}, {len * 0.5f + along_extra, r, r}, false};
  box.axis_aligned = derive_axis_aligned(box.axes);
  return box;
}

}  // namespace

Cuboid aabb_of(const Sphere& s) { return world_box(s.center, {s.radius, s.radius, s.radius}); }

template <class Kind>
Cuboid aabb_of(const AxisShape<Kind>& c) {
  const Vec3f q = add(c.p1, c.dir);
  const Vec3f r{c.radius, c.radius, c.radius};
  return box_between(sub(min_or_second(c.p1, q), r), add(max_or_second(c.p1, q), r));
}
template Cuboid aabb_of(const Capsule&);
template Cuboid aabb_of(const Cylinder&);

Cuboid aabb_of(const LineSegment& s) { return box_between(min_or_second(s.start, s.end), max_or_second(s.start, s.end)); }

Cuboid aabb_of(const Cuboid& b) {
  if (b.axis_aligned) return b;
  const float h0 = b.half_extents.x, h1 = b.half_extents.y, h2 = b.half_extents.z;
  const auto extent = [&](Vec3f e) {
    return (std::fabs(dot(b.axes[0], e)) * h0 + std::fabs(dot(b.axes[1], e)) * h1) + std::fabs(dot(b.axes[2], e)) * h2;
  };
  return world_box(b.center, {extent(kUnitX), extent(kUnitY), extent(kUnitZ)});
}

AxisFrame axis_frame(Vec3f a) {
  const Vec3f h = std::fabs(a.x) < kReferenceLimit ? kUnitX : kUnitY;
  const Vec3f c = cross(a, h);
  const Vec3f b1 = scale(c, 1.0f / std::sqrt(length_squared(c)));
  return {{a, b1, cross(a, b1)}};
}

Cuboid obb_of(const Capsule& c) { return axis_box(c, c.radius); }
Cuboid obb_of(const Cylinder& c) { return axis_box(c, 0.0f); }

Cuboid obb_of(const LineSegment& s) {
  const Vec3f a = s.start, b = s.end;
  const Vec3f w = sub(b, a);
  const float len = length(w);
  if (kDegenerate > len) return world_box(scale(add(a, a), 0.5f), scale(sub(a, a), 0.5f));
  const AxisFrame f = axis_frame({w.x / len, w.y / len, w.z / len});
  Cuboid box{scale(add(b, a), 0.5f), {f.axes[0], f.axes[1], f.axes[2]}, {len * 0.5f, 0.0f, 0.0f}, false};
  box.axis_aligned = derive_axis_aligned(box.axes);
  return box;
}

}  // namespace vrell
