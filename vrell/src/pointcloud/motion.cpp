/*
 * A motion copies the cloud and changes just its world-to-cloud map, so the points and tree stay
 * valid; rotations and general transforms share one composition step. Scaling instead works on a
 * copy of the sphere store: it scales the rows, applies the pose to them, then builds a new tree
 * from the resulting points.
 */
#include "pointcloud/motion.h"

#include <span>
#include <utility>
#include <vector>

#include "geom/affine_inverse.h"
#include "column_kernels/sphere_columns.h"

namespace vrell {

namespace {

constexpr Mat3f kIdentity = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// The cloud with `motion_inverse` (the inverse of a motion of the world) folded in.
Pointcloud moved(const Pointcloud& cloud, const Affine3f& motion_inverse) {
  Pointcloud out = cloud;
  out.inverse_transform =
      cloud.inverse_transform ? affine_compose(*cloud.inverse_transform, motion_inverse) : motion_inverse;
  return out;
}

}  // namespace

Pointcloud pointcloud_translated(const Pointcloud& cloud, Vec3f offset) {
  Pointcloud out = cloud;
  if (cloud.inverse_transform) {
    const Affine3f& a = *cloud.inverse_transform;
    // A(x - offset) + b = Ax + (b - A offset), so the matrix stays and nothing is inverted: A =
    // 2I, b = 0 and offset (1, 0, 0) give translation (-2, 0, 0).
    out.inverse_transform = Affine3f{a.m, sub(a.t, apply(a.m, offset))};
  } else {
    out.inverse_transform = Affine3f{kIdentity, neg(offset)};
  }
  return out;
}

Pointcloud pointcloud_rotated(const Pointcloud& cloud, const Mat3f& m) {
  return moved(cloud, Affine3f{mat3_inverse(m), {0, 0, 0}});
}

Pointcloud pointcloud_rotated(const Pointcloud& cloud, const Quatf& q) { return pointcloud_rotated(cloud, quat_matrix(q)); }

Pointcloud pointcloud_transformed(const Pointcloud& cloud, const Affine3f& a) { return moved(cloud, affine_inverse(a)); }

std::variant<Pointcloud, CaptFailure> pointcloud_scaled(const Pointcloud& cloud, float factor,
                                                        lanewright::PollMeter& meter) {
  SphereSoa spheres = cloud.spheres;
  const SphereColumns c = sphere_columns(spheres);  // checks the store before it is written
  const std::size_t n = c.n, s = std::size_t(spheres.stride);
  float* const buffer = spheres.buffer.data();
  std::optional<Affine3f> pose;
  if (cloud.inverse_transform) {
    const Mat3f inv = mat3_inverse(cloud.inverse_transform->m);
    // The translation is stored as +A^-1 b and subtracted in the loop, so this is not an ordinary
    // affine map to pass to other helpers.
    pose = Affine3f{inv, apply(inv, cloud.inverse_transform->t)};  // y -> A^-1 y - A^-1 b
  }
  std::vector<Vec3f> points(n);
  lanewright::poll_chunks(meter, n, 4, [&](std::uint64_t begin, std::uint64_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      Vec3f p{buffer[i] * factor, buffer[s + i] * factor, buffer[2 * s + i] * factor};
      // Posing comes after scaling, so the pose's translation is not scaled: with A the identity,
      // x = 3, factor 2 and b = 1 give 5, not 4.
      if (pose) p = sub(apply(pose->m, p), pose->t);
      buffer[i] = p.x, buffer[s + i] = p.y, buffer[2 * s + i] = p.z;
      buffer[3 * s + i] = buffer[3 * s + i] * factor;
      points[i] = p;
    }
    return true;
  });
  const float point_radius = cloud.point_radius * factor;
  const RadiusRange r_range{cloud.r_range.min * factor, cloud.r_range.max * factor};
  auto built = capt_build(points, r_range.min, r_range.max, point_radius, meter);
  if (auto* failure = std::get_if<CaptFailure>(&built)) return *failure;
  // The new cloud's transform stays empty because the rows already hold the pose; copying the old
  // one would apply it twice.
  Pointcloud out;
  out.tree = std::move(std::get<CaptTree>(built));
  out.spheres = std::move(spheres);
  out.point_radius = point_radius;
  out.r_range = r_range;
  return out;
}

}  // namespace vrell
