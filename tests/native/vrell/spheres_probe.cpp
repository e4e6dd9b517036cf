// Prints sphere sets, queries and the answers of every spheres_vs_sphere instance this
// processor runs, for spheres_crosscheck.py. One record per line:
//   set <kind> <n> <cx> <cy> <cz> <R> <x * n> <y * n> <z * n> <r * n> answers <scalar> <sse41>
//       <avx> <avx2> <avx512> <dispatch>
// floats as the hex of their bits, answers 0 or 1, "-" for a level this processor lacks.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "shapes/records.h"
#include "column_kernels/spheres/sphere_soa.h"
#include "column_kernels/spheres/spheres_vs_sphere.h"
#include "varying/isa.h"

namespace {

using vrell::Vec3f;

struct Set {
  std::vector<float> x, y, z, r;
  Vec3f center;
  float radius;
};

std::mt19937_64 gen(20260611);

float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }

// Ordinary values mostly; now and then NaN, an infinity, a signed zero, a subnormal or a
// random bit pattern.
float special_or(float ordinary) {
  switch (gen() % 24) {
    case 0: return NAN;
    case 1: return INFINITY;
    case 2: return -INFINITY;
    case 3: return -0.0f;
    case 4: return 1e-40f;
    case 5: return std::bit_cast<float>(std::uint32_t(gen()));
    default: return ordinary;
  }
}

// A sphere about touching the query: along a random direction at distance r + R, scaled by a
// factor within a few ulps of 1, so that the f32 rounding decides the answer.
void near_touch(Set& s, std::size_t i) {
  const float r = uniform(0.0f, 3.0f);
  const float ux = uniform(-1.0f, 1.0f), uy = uniform(-1.0f, 1.0f), uz = uniform(-1.0f, 1.0f);
  const float len = std::sqrt((ux * ux + uy * uy) + uz * uz);
  const float d = (r + s.radius) * (1.0f + float(int(gen() % 9) - 4) * 0x1p-23f);
  s.x[i] = s.center.x - ux / len * d, s.y[i] = s.center.y - uy / len * d, s.z[i] = s.center.z - uz / len * d;
  s.r[i] = r;
}

Set make_set(int kind, std::size_t n) {
  Set s{std::vector<float>(n), std::vector<float>(n), std::vector<float>(n), std::vector<float>(n),
        {uniform(-4.0f, 4.0f), uniform(-4.0f, 4.0f), uniform(-4.0f, 4.0f)}, uniform(0.0f, 2.0f)};
  for (std::size_t i = 0; i < n; ++i) {
    switch (kind) {
      case 0:  // far spheres except one about touching the query
        s.x[i] = s.center.x + uniform(20.0f, 30.0f), s.y[i] = uniform(-4.0f, 4.0f), s.z[i] = uniform(-4.0f, 4.0f);
        s.r[i] = uniform(0.0f, 3.0f);
        break;
      case 1:  // ordinary spheres, some overlapping
        s.x[i] = uniform(-12.0f, 12.0f), s.y[i] = uniform(-12.0f, 12.0f), s.z[i] = uniform(-12.0f, 12.0f);
        s.r[i] = uniform(0.0f, 2.5f);
        break;
      default:  // special values mixed in
        s.x[i] = special_or(uniform(-8.0f, 8.0f)), s.y[i] = special_or(uniform(-8.0f, 8.0f));
        s.z[i] = special_or(uniform(-8.0f, 8.0f)), s.r[i] = special_or(uniform(0.0f, 3.0f));
    }
  }
  if (kind == 0) near_touch(s, gen() % n);
  if (kind == 2) s.center.x = special_or(s.center.x), s.radius = special_or(s.radius);
  return s;
}

void put(float v) { std::printf(" %08x", std::bit_cast<std::uint32_t>(v)); }

}  // namespace

int main() {
  lanewright::IsaFeatures f;
  lanewright::detect_isa_features(f);
  const struct {
    vrell::SpheresVsSphere fn;
    bool supported;
  } instances[] = {{vrell::spheres_vs_sphere_scalar, true},
                   {vrell::spheres_vs_sphere_sse41, f.sse41},
                   {vrell::spheres_vs_sphere_avx, f.avx},
                   {vrell::spheres_vs_sphere_avx2, f.avx2},
                   {vrell::spheres_vs_sphere_avx512, f.avx512}};
  const std::size_t sizes[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 64, 100};
  for (int kind = 0; kind < 3; ++kind) {
    for (std::size_t n : sizes) {
      for (int rep = 0; rep < (n == 1 ? 1500 : 60); ++rep) {
        const Set s = make_set(kind, n);
        std::printf("set %d %zu", kind, n);
        put(s.center.x), put(s.center.y), put(s.center.z), put(s.radius);
        for (const auto* column : {&s.x, &s.y, &s.z, &s.r})
          for (float v : *column) put(v);
        std::printf(" answers");
        for (const auto& in : instances) {
          if (!in.supported) {
            std::printf(" -");
            continue;
          }
          std::printf(" %d", in.fn(s.x.data(), s.y.data(), s.z.data(), s.r.data(), n, s.center, s.radius) ? 1 : 0);
        }
        vrell::SphereSoa store;
        store.stride = (n + 31) / 32 * 32;
        store.count = n;
        store.buffer.assign(4 * store.stride, 0.0f);
        for (std::size_t i = 0; i < n; ++i) {
          store.buffer[i] = s.x[i], store.buffer[store.stride + i] = s.y[i];
          store.buffer[2 * store.stride + i] = s.z[i], store.buffer[3 * store.stride + i] = s.r[i];
        }
        std::printf(" %d\n", vrell::spheres_vs_sphere_dispatch(store, vrell::Sphere{s.center, s.radius}) ? 1 : 0);
      }
    }
  }
  return 0;
}
