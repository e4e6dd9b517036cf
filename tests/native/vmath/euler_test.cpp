#include "vmath/euler.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "test_util.h"

namespace vmath_test {
namespace {

constexpr EulerRot all_orders[] = {
    EulerRot::ZYX,   EulerRot::ZXY,   EulerRot::YXZ,   EulerRot::YZX,   EulerRot::XYZ,   EulerRot::XZY,
    EulerRot::ZYZ,   EulerRot::ZXZ,   EulerRot::YXY,   EulerRot::YZY,   EulerRot::XYX,   EulerRot::XZX,
    EulerRot::ZYXEx, EulerRot::ZXYEx, EulerRot::YXZEx, EulerRot::YZXEx, EulerRot::XYZEx, EulerRot::XZYEx,
    EulerRot::ZYZEx, EulerRot::ZXZEx, EulerRot::YXYEx, EulerRot::YZYEx, EulerRot::XYXEx, EulerRot::XZXEx,
};

Quat elementary(char axis, double angle) {
  return axis == 'X' ? quat::from_rotation_x(angle) : axis == 'Y' ? quat::from_rotation_y(angle)
                                                                   : quat::from_rotation_z(angle);
}

// The rotation an order names, built from its letters: a plain ABC is R_A(a)·R_B(b)·R_C(c),
// an Ex order R_C(c)·R_B(b)·R_A(a).
Quat product_of_letters(EulerRot order, double a, double b, double c) {
  const std::string_view n = euler_rot_name(order);
  const Quat ra = elementary(n[0], a), rb = elementary(n[1], b), rc = elementary(n[2], c);
  return n.size() == 5 ? mul(mul(rc, rb), ra) : mul(mul(ra, rb), rc);
}

bool is_plain(EulerRot o) { return euler_rot_value(o) < 12; }
bool is_repeated(std::string_view n) { return n[0] == n[2]; }

// Angles inside the principal ranges that to_euler returns, away from gimbal lock.
EulerAngles principal_angles(Rng& rng, EulerRot order) {
  const double a = rng.uniform(-3.0, 3.0), c = rng.uniform(-3.0, 3.0);
  if (!is_repeated(euler_rot_name(order))) return {a, rng.uniform(-1.5, 1.5), c};
  const double b = rng.uniform(0.05, 3.09);
  return {a, euler_order(order).s > 0 ? b : -b, c};
}

TEST(EulerRot, ValuesNamesAndSigns) {
  // The orders whose middle axis follows the lead axis in the cycle X→Y→Z→X.
  const std::string_view negative[] = {"ZXY", "YZX", "XYZ", "ZXZ", "YZY", "XYX",
                                       "ZYXEx", "YXZEx", "XZYEx", "ZXZEx", "YZYEx", "XYXEx"};
  for (std::size_t v = 0; v < 24; ++v) {
    const EulerRot o = all_orders[v];
    SCOPED_TRACE(euler_rot_name(o));
    EXPECT_EQ(euler_rot_value(o), v);
    EXPECT_EQ(euler_rot_from_name(euler_rot_name(o)), o);
    EXPECT_EQ(euler_rot_from_value(static_cast<long long>(v)), o);
    bool listed = false;
    for (auto n : negative) listed |= n == euler_rot_name(o);
    EXPECT_EQ(euler_order(o).s, listed ? -1.0 : 1.0);
    EXPECT_EQ(euler_order(o).extrinsic, v >= 12);
    EXPECT_EQ(euler_order(o).repeated, is_repeated(euler_rot_name(o)));
  }
  EXPECT_EQ(euler_rot_name(EulerRot::XZXEx), "XZXEx");
  EXPECT_FALSE(euler_rot_from_value(24));
  EXPECT_FALSE(euler_rot_from_value(-1));
  EXPECT_FALSE(euler_rot_from_name("XYZEX"));
}

// Quat.from_euler is the product of the table exactly as written, with the same sign; the
// matrix form is the matrix of the same rotation.
TEST(EulerRot, FromEulerMatchesProductOfAxisRotations) {
  Rng rng;
  for (EulerRot o : all_orders) {
    SCOPED_TRACE(euler_rot_name(o));
    for (int n = 0; n < 50; ++n) {
      const double a = rng.uniform(-7, 7), b = rng.uniform(-7, 7), c = rng.uniform(-7, 7);
      const Quat expected = product_of_letters(o, a, b, c);
      EXPECT_TRUE(near(quat::from_euler(o, a, b, c), expected, 1e-14));
      EXPECT_TRUE(near(mat3::from_euler(o, a, b, c), mat3::from_quat(expected), 1e-14));
      const Mat4 m4 = mat4::from_euler(o, a, b, c);
      EXPECT_TRUE(bit_equal(mat3::from_mat4(m4), mat3::from_euler(o, a, b, c)));
      EXPECT_EQ(m4.w_axis, vec4::unit_w);
      EXPECT_EQ(m4.x_axis.w, 0.0);
    }
  }
}

TEST(EulerRot, PlainOrderEqualsReversedExOrderWithOuterAnglesSwapped) {
  EXPECT_TRUE(near(quat::from_euler(EulerRot::XYZ, 0.3, -0.8, 1.9), quat::from_euler(EulerRot::ZYXEx, 1.9, -0.8, 0.3), 1e-15));
  EXPECT_TRUE(near(mat3::from_euler(EulerRot::ZYX, 0.7, 0.0, 0.0), mat3::from_rotation_z(0.7), 1e-15));
  EXPECT_TRUE(near(mat3::from_euler(EulerRot::ZYXEx, 0.7, 0.0, 0.0), mat3::from_rotation_z(0.7), 1e-15));
}

// Away from gimbal lock and inside the principal ranges, to_euler gives back the angles.
TEST(EulerRot, ToEulerInvertsFromEuler) {
  Rng rng;
  for (EulerRot o : all_orders) {
    SCOPED_TRACE(euler_rot_name(o));
    for (int n = 0; n < 200; ++n) {
      const EulerAngles in = principal_angles(rng, o);
      const EulerAngles from_matrix = to_euler(mat3::from_euler(o, in.a, in.b, in.c), o);
      const EulerAngles from_quat = to_euler(quat::from_euler(o, in.a, in.b, in.c), o);
      const EulerAngles from_mat4 = to_euler(mat4::from_euler(o, in.a, in.b, in.c), o);
      EXPECT_TRUE(near(from_matrix, in, 1e-9));
      EXPECT_TRUE(near(from_quat, in, 1e-9));
      EXPECT_TRUE(bit_equal(from_mat4, from_matrix));
    }
  }
}

// Any rotation (from an arbitrary quaternion) comes back as angles in the principal ranges
// that rebuild it.
TEST(EulerRot, ToEulerOfAnyRotationRebuildsIt) {
  Rng rng;
  for (EulerRot o : all_orders) {
    SCOPED_TRACE(euler_rot_name(o));
    for (int n = 0; n < 200; ++n) {
      const Quat q = rng.unit_quat();
      const EulerAngles e = to_euler(q, o);
      EXPECT_TRUE(same_rotation(quat::from_euler(o, e.a, e.b, e.c), q, 1e-12));
      EXPECT_LE(std::fabs(e.a), pi);
      EXPECT_LE(std::fabs(e.c), pi);
      if (!is_repeated(euler_rot_name(o))) {
        EXPECT_LE(std::fabs(e.b), pi / 2);
      } else if (euler_order(o).s > 0) {
        EXPECT_TRUE(e.b >= 0.0 && e.b <= pi) << e.b;
      } else {
        EXPECT_TRUE(e.b <= 0.0 && e.b >= -pi) << e.b;
      }
    }
  }
}

// In gimbal lock the trail angle of the order is zero (negative zero for the s = -1 orders),
// the other outer angle carries the rest, and the angles still rebuild the rotation.
TEST(EulerRot, GimbalLockZeroesTheTrailAngle) {
  Rng rng;
  for (EulerRot o : all_orders) {
    SCOPED_TRACE(euler_rot_name(o));
    const double s = euler_order(o).s;
    const std::vector<double> locked = is_repeated(euler_rot_name(o)) ? std::vector<double>{0.0, s * pi}
                                                            : std::vector<double>{pi / 2, -pi / 2};
    for (double b : locked) {
      for (int n = 0; n < 20; ++n) {
        const double a = rng.uniform(-1.5, 1.5), c = rng.uniform(-1.5, 1.5);
        const Mat3 m = mat3::from_euler(o, a, b, c);
        const EulerAngles e = to_euler(m, o);
        const double trail = is_plain(o) ? e.c : e.a;
        EXPECT_EQ(trail, 0.0);
        EXPECT_EQ(std::signbit(trail), s < 0);
        EXPECT_TRUE(near(mat3::from_euler(o, e.a, e.b, e.c), m, 1e-12));
      }
    }
  }
}

TEST(EulerRot, DegenerateExamples) {
  const EulerAngles zyx = to_euler(mat3::from_euler(EulerRot::ZYX, 0.7, pi / 2, 0.3), EulerRot::ZYX);
  EXPECT_TRUE(near(zyx, EulerAngles{0.4, pi / 2, 0.0}, 1e-12));
  const EulerAngles ex = to_euler(mat3::from_euler(EulerRot::ZYXEx, 0.3, pi / 2, 0.7), EulerRot::ZYXEx);
  EXPECT_EQ(ex.a, 0.0);
  EXPECT_TRUE(std::signbit(ex.a));  // ZYXEx has s = -1
  for (EulerRot o : all_orders) {
    const EulerAngles e = to_euler(mat3::identity, o);
    EXPECT_TRUE(near(e, EulerAngles{0.0, 0.0, 0.0}, 0.0)) << euler_rot_name(o);
  }
}

TEST(EulerRot, NonUnitQuaternionIsNotNormalisedFirst) {
  // A scaled quaternion gives a scaled, non-rotation matrix: its angles differ from the unit one.
  const Quat q = quat::from_euler(EulerRot::XYZ, 0.2, 0.3, 0.4);
  const EulerAngles unit = to_euler(q, EulerRot::XYZ);
  const EulerAngles scaled = to_euler(mul(q, 2.0), EulerRot::XYZ);
  EXPECT_TRUE(near(unit, EulerAngles{0.2, 0.3, 0.4}, 1e-12));
  EXPECT_FALSE(near(scaled, unit, 1e-3));
  EXPECT_TRUE(bit_equal(scaled, to_euler(mat3::from_quat(mul(q, 2.0)), EulerRot::XYZ)));
}

}  // namespace
}  // namespace vmath_test
