/*
 * Checks projection and view matrices by sending chosen points through them and comparing where
 * they land. The perspective and orthographic tests are table-driven, with one row for each
 * builder giving its handedness and depth range, while the frustum and view tests compare builders
 * that should agree. Perspective results go through project_point3, which divides by w;
 * orthographic and view results are affine and use transform_point3. Right-handed forms look down
 * -Z and left-handed ones down +Z, which accounts for the sign changes in the expected values.
 */
#include "vmath/projection.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace vmath_test {
namespace {

// Depth after the perspective divide of a point on the view axis.
double depth(const Mat4& m, double z) { return project_point3(m, Vec3{0, 0, z}).z; }

TEST(Projection, PerspectiveDepthRanges) {
  const double n = 0.5, f = 40.0, fov = 1.1, a = 1.6;
  struct Row {
    const char* name;
    Mat4 m;
    double z_near, z_far;    // view-space depths of the near and far planes
    double d_near, d_far;    // their projected depths
  };
  // The gl form maps depth to -1..1 and the others to 0..1, with the reverse forms putting 1 at
  // the near plane. The infinite forms have no far plane, so 1e300 is used instead: the remaining
  // error is about 0.5/1e300, far below the tolerance.
  const Row rows[] = {
      {"perspective_lh", mat4::perspective_lh(fov, a, n, f), n, f, 0.0, 1.0},
      {"perspective_rh", mat4::perspective_rh(fov, a, n, f), -n, -f, 0.0, 1.0},
      {"perspective_rh_gl", mat4::perspective_rh_gl(fov, a, n, f), -n, -f, -1.0, 1.0},
      {"perspective_infinite_lh", mat4::perspective_infinite_lh(fov, a, n), n, 1e300, 0.0, 1.0},
      {"perspective_infinite_rh", mat4::perspective_infinite_rh(fov, a, n), -n, -1e300, 0.0, 1.0},
      {"perspective_infinite_reverse_lh", mat4::perspective_infinite_reverse_lh(fov, a, n), n, 1e300, 1.0, 0.0},
      {"perspective_infinite_reverse_rh", mat4::perspective_infinite_reverse_rh(fov, a, n), -n, -1e300, 1.0, 0.0},
  };
  for (const Row& r : rows) {
    // Adds the row's name to a failure message, since the assertions are shared by all rows.
    SCOPED_TRACE(r.name);
    EXPECT_NEAR(depth(r.m, r.z_near), r.d_near, 1e-14);
    EXPECT_NEAR(depth(r.m, r.z_far), r.d_far, 1e-14);
    // The top edge of the field of view projects to y = 1 and the right edge to x = 1.
    const double t = std::tan(fov / 2);
    // The half-height of the view at distance d is d·tan(fov/2), so at the near plane it is
    // 0.5·tan(0.55), about 0.307. The half-width is that times the aspect ratio of 1.6.
    EXPECT_NEAR(project_point3(r.m, Vec3{0, t * std::fabs(r.z_near), r.z_near}).y, 1.0, 1e-14);
    EXPECT_NEAR(project_point3(r.m, Vec3{t * a * std::fabs(r.z_near), 0, r.z_near}).x, 1.0, 1e-14);
  }
  const Mat4 lh = mat4::perspective_lh(pi / 2, 1, 1, 10);
  // f/(f - n) = 10/9 and -n·f/(f - n) = -10/9. At z = 1 these cancel to depth 0; at z = 10 they
  // give (100/9 - 10/9)/10 = 1.
  EXPECT_TRUE(near(lh.z_axis, Vec4{0, 0, 10.0 / 9, 1}, 1e-15));
  EXPECT_TRUE(near(lh.w_axis, Vec4{0, 0, -10.0 / 9, 0}, 1e-15));
  EXPECT_NEAR(lh.x_axis.x, 1.0, 1e-15);
  const Mat4 rev = mat4::perspective_infinite_reverse_rh(1.0, 2.0, 0.1);
  // Depth here is simply 0.1/(-z), which is 1 at the near plane and falls towards 0 with distance.
  // No term needs rounding, so exact equality holds.
  EXPECT_EQ(rev.z_axis, (Vec4{0, 0, 0, -1}));
  EXPECT_EQ(rev.w_axis, (Vec4{0, 0, 0.1, 0}));
  // Equal near and far planes divide by f - n = 0, and a zero field of view makes the focal scale
  // infinite. Neither is rejected; the result is just not finite.
  EXPECT_FALSE(is_finite(mat4::perspective_rh(1.0, 1.0, 2.0, 2.0)));
  EXPECT_FALSE(is_finite(mat4::perspective_lh(0.0, 1.0, 1.0, 2.0)));
}

TEST(Projection, FrustumsMatchPerspectivesAndKeepTheirSigns) {
  // A near plane at 1 with edges at ±1 has a half-angle of 45°, the same view as a π/2 field of
  // view with aspect 1.
  EXPECT_TRUE(near(mat4::frustum_rh(-1, 1, -1, 1, 1, 10), mat4::perspective_rh(pi / 2, 1, 1, 10), 1e-15));
  EXPECT_TRUE(near(mat4::frustum_lh(-1, 1, -1, 1, 1, 10), mat4::perspective_lh(pi / 2, 1, 1, 10), 1e-15));
  EXPECT_TRUE(near(mat4::frustum_rh_gl(-1, 1, -1, 1, 1, 10), mat4::perspective_rh_gl(pi / 2, 1, 1, 10), 1e-15));
  // The off-centre terms have the same positive sign in the left-handed form.
  EXPECT_EQ(mat4::frustum_lh(0, 2, -1, 1, 1, 10).z_axis.x, 1.0);
  // (right + left)/(right - left) = 2/2 = 1; the vertical term below is 4/4 = 1 in the same way.
  EXPECT_EQ(mat4::frustum_rh(0, 2, -1, 1, 1, 10).z_axis.x, 1.0);
  EXPECT_EQ(mat4::frustum_lh(-1, 1, 0, 4, 1, 10).z_axis.y, 1.0);
  // The right-handed off-centre frustum maps its near corners onto the unit square.
  const Mat4 f = mat4::frustum_rh(-1, 3, -2, 1, 2, 20);
  EXPECT_TRUE(near(project_point3(f, Vec3{-1, -2, -2}), Vec3{-1, -1, 0}, 1e-15));
  // The frustum widens in proportion to distance: the far plane is ten times as far as the near
  // one, so the near corner (3, 1) becomes (30, 10).
  EXPECT_TRUE(near(project_point3(f, Vec3{30, 10, -20}), Vec3{1, 1, 1}, 1e-14));
  const Mat4 g = mat4::frustum_rh_gl(-1, 3, -2, 1, 2, 20);
  EXPECT_TRUE(near(project_point3(g, Vec3{-1, -2, -2}), Vec3{-1, -1, -1}, 1e-15));
  EXPECT_TRUE(near(project_point3(g, Vec3{30, 10, -20}), Vec3{1, 1, 1}, 1e-14));
}

TEST(Projection, OrthographicBoxes) {
  const double l = -3, r = 5, b = -1, t = 2, n = 0.5, f = 9;
  struct Row {
    const char* name;
    Mat4 m;
    double z_sign, depth_lo;
  };
  const Row rows[] = {
      {"orthographic_lh", mat4::orthographic_lh(l, r, b, t, n, f), 1.0, 0.0},
      {"orthographic_rh", mat4::orthographic_rh(l, r, b, t, n, f), -1.0, 0.0},
      {"orthographic_rh_gl", mat4::orthographic_rh_gl(l, r, b, t, n, f), -1.0, -1.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Two opposite corners of the box fix scale and offset on all three axes. z_sign places the
    // planes in front of the viewer for each handedness.
    EXPECT_TRUE(near(transform_point3(row.m, Vec3{l, b, row.z_sign * n}), Vec3{-1, -1, row.depth_lo}, 1e-15));
    EXPECT_TRUE(near(transform_point3(row.m, Vec3{r, t, row.z_sign * f}), Vec3{1, 1, 1}, 1e-15));
    // w must stay 1, otherwise the affine transform used above would differ from a full
    // projection.
    EXPECT_EQ(row.m.w_axis.w, 1.0);
  }
  const Mat4 gl = mat4::orthographic_rh_gl(-1, 1, -1, 1, -1, 1);
  // The z scale is -2/(far - near) = -2/2 = -1.
  EXPECT_EQ(diagonal(gl), (Vec4{1, 1, -1, 1}));
  EXPECT_EQ(gl.w_axis, (Vec4{0, 0, 0, 1}));
  // The centred box gives a negated zero offset. The equality above accepts either zero, so the
  // sign is checked separately.
  EXPECT_TRUE(std::signbit(gl.w_axis.x));
}

TEST(Projection, ViewMatrices) {
  EXPECT_TRUE(near(mat4::look_at_rh(Vec3{0, 0, 5}, Vec3{0, 0, 0}, Vec3{0, 1, 0}), mat4::from_translation(Vec3{0, 0, -5}), 0.0));
  // look_to keeps the length of dir; look_at normalises the direction.
  const Mat4 kept = mat4::look_to_rh(Vec3{0, 0, 0}, Vec3{0, 0, -2}, Vec3{0, 1, 0});
  // Only the sideways axis is normalised. The direction of length 2 passes its length on to the z
  // row and, through the cross product, to the y row.
  EXPECT_TRUE(near(mat3::from_mat4(kept), mat3::from_diagonal(Vec3{1, 2, 2}), 0.0));
  EXPECT_TRUE(near(mat4::look_at_rh(Vec3{0, 0, 0}, Vec3{0, 0, -2}, Vec3{0, 1, 0}), mat4::identity, 0.0));
  // Identical eye and centre leave a zero direction to normalise; on the next line the direction
  // is parallel to up, so the cross product is zero.
  EXPECT_TRUE(is_nan(mat4::look_at_rh(Vec3{1, 2, 3}, Vec3{1, 2, 3}, Vec3{0, 1, 0})));
  EXPECT_TRUE(is_nan(mat4::look_to_lh(Vec3{1, 2, 3}, Vec3{0, 1, 0}, Vec3{0, 1, 0})));

  Rng rng;
  for (int k = 0; k < 100; ++k) {
    const Vec3 eye = rng.vec3(-5, 5), center = rng.vec3(-5, 5), up = rng.unit_vec3();
    const Vec3 d = normalize(sub(center, eye));
    // Skips draws where up is nearly parallel to the view or the points are close together, since
    // rounding there would exceed the tolerances. If the points coincide, d is NaN and the first
    // test is false, but the length test still skips them.
    if (std::fabs(dot(d, up)) > 0.95 || length(sub(center, eye)) < 0.5) continue;
    const double dist = length(sub(center, eye));
    const Mat4 rh = mat4::look_at_rh(eye, center, up), lh = mat4::look_at_lh(eye, center, up);
    EXPECT_TRUE(near(transform_point3(rh, eye), Vec3{0, 0, 0}, 1e-13));
    EXPECT_TRUE(near(transform_point3(rh, center), Vec3{0, 0, -dist}, 1e-13));
    EXPECT_TRUE(near(transform_point3(lh, center), Vec3{0, 0, dist}, 1e-13));
    // up need not be perpendicular to the view, so only the sign of its image is fixed, not its
    // exact position.
    EXPECT_GT(transform_vector3(rh, up).y, 0.0);
    // A determinant of +1 rules out a mirrored or scaled basis.
    EXPECT_NEAR(determinant(rh), 1.0, 1e-13);
    // look_at is look_to with the normalised direction.
    EXPECT_TRUE(near(rh, mat4::look_to_rh(eye, d, up), 1e-13));
    EXPECT_TRUE(near(lh, mat4::look_to_lh(eye, d, up), 1e-13));
    // The rotation-only forms are the upper-left blocks with the eye at the origin.
    EXPECT_TRUE(bit_equal(mat3::look_to_rh(d, up), mat3::from_mat4(mat4::look_to_rh(Vec3{0, 0, 0}, d, up))));
    EXPECT_TRUE(bit_equal(mat3::look_to_lh(d, up), mat3::from_mat4(mat4::look_to_lh(Vec3{0, 0, 0}, d, up))));
  }
}

}  // namespace
}  // namespace vmath_test
