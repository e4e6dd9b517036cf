// Prints Euler conversions, quaternion/matrix conversions and matrix inverses for the
// cross-check script, one record per line: a tag, then numbers (%.17g) in a fixed layout.

#include <cstdio>
#include <random>

#include "vmath/affine3.h"
#include "vmath/euler.h"

namespace {

using namespace vmath;

void put(double v) { std::printf(" %.17g", v); }
template <std::size_t N> void put(const std::array<double, N>& a) {
  for (double v : a) put(v);
}

constexpr double pi = 3.141592653589793;

}  // namespace

int main() {
  std::mt19937_64 gen(20261215);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen); };

  // euler NAME a b c | quaternion (4) | matrix columns (9) | to_euler of the matrix (3) | gimbal flag
  for (std::size_t v = 0; v < euler_rot_count; ++v) {
    const EulerRot order = static_cast<EulerRot>(v);
    const EulerOrder o = euler_order(order);
    for (int n = 0; n < 40; ++n) {
      const bool gimbal = n >= 32;
      double a = uniform(-3.1, 3.1), b, c = uniform(-3.1, 3.1);
      if (!o.repeated) {
        b = gimbal ? (n % 2 ? pi / 2 : -pi / 2) : uniform(-1.55, 1.55);
      } else {
        b = gimbal ? (n % 2 ? 0.0 : o.s * pi) : o.s * uniform(0.02, 3.12);
      }
      if (n == 0) a = b = c = 0.0;
      std::printf("euler %s", euler_rot_names[v].data());
      put(a), put(b), put(c);
      put(to_array(quat::from_euler(order, a, b, c)));
      const Mat3 m = mat3::from_euler(order, a, b, c);
      put(to_cols_array(m));
      const EulerAngles e = to_euler(m, order);
      put(e.a), put(e.b), put(e.c);
      std::printf(" %d\n", gimbal ? 1 : 0);
    }
  }

  // quat q (4) | its matrix (9) | the quaternion of that matrix (4)
  for (int n = 0; n < 200; ++n) {
    const Quat q = normalize(Quat{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)});
    const Mat3 m = mat3::from_quat(q);
    std::printf("quat");
    put(to_array(q));
    put(to_cols_array(m));
    put(to_array(quat::from_mat3(m)));
    std::printf("\n");
  }

  // inv3 / inv4: matrix columns | determinant | inverse columns
  for (int n = 0; n < 100; ++n) {
    Mat3 m{};
    auto cols3 = to_cols_array(m);
    for (double& x : cols3) x = uniform(-2, 2);
    m = mat3::from_cols_array(cols3);
    std::printf("inv3");
    put(cols3);
    put(determinant(m));
    put(to_cols_array(inverse(m)));
    std::printf("\n");

    std::array<double, 16> cols4{};
    for (double& x : cols4) x = uniform(-2, 2);
    const Mat4 m4 = mat4::from_cols_array(cols4);
    std::printf("inv4");
    put(cols4);
    put(determinant(m4));
    put(to_cols_array(inverse(m4)));
    std::printf("\n");
  }
  return 0;
}
