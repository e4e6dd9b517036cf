// Prints point clouds, sphere queries and the answers of the search tree and of the cloud's
// sphere query, for capt_crosscheck.py. One record per line, floats as the hex of their bits:
//   cloud <kind> <n> <r_min> <r_max> <r_point> <x * n> <y * n> <z * n>
//   query <qx> <qy> <qz> <r> <tree> <cloud>
// with the answers of capt_query_sphere (tree) and pointcloud_vs_sphere (cloud) as 0 or 1; the
// queries follow their cloud. Kinds: uniform in a cube, Gaussian clusters, a sphere's surface,
// a wavy sheet.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <variant>
#include <vector>

#include "pointcloud/pointcloud.h"
#include "pointcloud/pointcloud_vs_sphere.h"

namespace {

using vrell::Vec3f;

std::mt19937 gen(20260616);

float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
float normal(float sd) { return std::normal_distribution<float>(0.0f, sd)(gen); }

std::vector<Vec3f> make_cloud(int kind, std::size_t n) {
  std::vector<Vec3f> points;
  const Vec3f centres[5] = {{-0.6f, -0.5f, 0.2f}, {0.5f, 0.4f, -0.3f}, {0.1f, -0.7f, 0.6f}, {0.7f, 0.7f, 0.7f},
                            {-0.3f, 0.6f, -0.6f}};
  while (points.size() < n) {
    switch (kind) {
      case 0: points.push_back({uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)}); break;
      case 1: {
        const Vec3f& c = centres[gen() % 5];
        points.push_back({c.x + normal(0.08f), c.y + normal(0.08f), c.z + normal(0.08f)});
        break;
      }
      case 2: {
        const float x = normal(1), y = normal(1), z = normal(1);
        const float len = std::sqrt((x * x + y * y) + z * z) / (1.0f + normal(0.002f));
        if (len > 0.0f) points.push_back({x / len, y / len, z / len});
        break;
      }
      default: {
        const float x = uniform(-1, 1), y = uniform(-1, 1);
        points.push_back({x, y, 0.2f * std::sin(3 * x) * std::cos(2 * y) + normal(0.003f)});
      }
    }
  }
  return points;
}

void put(float v) { std::printf(" %08x", std::bit_cast<std::uint32_t>(v)); }

void print_query(const vrell::Pointcloud& cloud, const Vec3f& q, float r) {
  std::printf("query");
  put(q.x), put(q.y), put(q.z), put(r);
  std::printf(" %d %d\n", vrell::capt_query_sphere(cloud.tree, q, r) ? 1 : 0,
              vrell::pointcloud_vs_sphere(cloud, vrell::Sphere{q, r}) ? 1 : 0);
}

// Queries around the cloud: near a point, anywhere in its box, or just outside it, with reaches
// inside the range, below r_min and above r_max; and as many hard ones, each centred just within
// the reach of one point, in a random direction, with a reach near r_max (where a leaf needs
// candidates from far cells).
void queries(const vrell::Pointcloud& cloud, const std::vector<Vec3f>& points, float r_min, float r_max) {
  const float r_point = cloud.point_radius;
  const float top = std::isinf(r_max) ? 0.6f : r_max;
  for (int i = 0; i < 600; ++i) {
    float reach;
    switch (i % 3) {
      case 0: reach = uniform(std::max(r_min, 1e-3f), top); break;
      case 1: reach = r_min > 0 ? uniform(1e-3f, r_min) : uniform(1e-3f, top); break;
      default: reach = std::isinf(r_max) ? uniform(1e-3f, top) : uniform(r_max, 2 * r_max);
    }
    Vec3f q;
    switch (i / 3 % 3) {
      case 0: {
        const Vec3f& p = points[gen() % points.size()];
        q = {p.x + uniform(-reach, reach), p.y + uniform(-reach, reach), p.z + uniform(-reach, reach)};
        break;
      }
      case 1: q = {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)}; break;
      default: q = {uniform(-1.3f, 1.3f), uniform(-1.3f, 1.3f), uniform(1.0f, 1.3f)};
    }
    print_query(cloud, q, reach - r_point);
  }
  for (int i = 0; i < 600; ++i) {
    const float reach = uniform(0.7f, 1.0f) * top;
    const Vec3f& p = points[gen() % points.size()];
    const float ux = normal(1), uy = normal(1), uz = normal(1);
    const float d = reach * uniform(0.97f, 0.9999f) / std::sqrt((ux * ux + uy * uy) + uz * uz);
    print_query(cloud, {p.x + ux * d, p.y + uy * d, p.z + uz * d}, reach - r_point);
  }
}

}  // namespace

int main() {
  const float inf = INFINITY;
  const struct {
    int kind;
    std::size_t n;
    float r_min, r_max, r_point;
  } clouds[] = {
      {0, 2000, 0.05f, 0.2f, 0.0f},  {0, 300, 0.0f, inf, 0.0f},    {0, 5000, 0.0f, 0.1f, 0.01f},
      {1, 2000, 0.02f, 0.15f, 0.0f}, {1, 400, 0.0f, inf, 0.005f},  {2, 3000, 0.03f, 0.25f, 0.0f},
      {2, 1000, 0.1f, 0.4f, 0.02f},  {3, 3000, 0.04f, 0.12f, 0.0f}, {3, 500, 0.0f, inf, 0.0f},
      {0, 1, 0.0f, 0.3f, 0.0f},      {0, 200, 0.05f, 0.5f, 0.0f},  {2, 150, 0.0f, 0.6f, 0.05f},
      {1, 100, 0.1f, 0.3f, 0.0f},
  };
  for (const auto& c : clouds) {
    const std::vector<Vec3f> points = make_cloud(c.kind, c.n);
    auto made = vrell::pointcloud_new(points, c.r_min, c.r_max, c.r_point);
    if (!std::holds_alternative<vrell::Pointcloud>(made)) return 1;
    const vrell::Pointcloud& cloud = std::get<vrell::Pointcloud>(made);
    std::printf("cloud %d %zu", c.kind, c.n);
    put(c.r_min), put(c.r_max), put(c.r_point);
    for (const Vec3f& p : points) put(p.x);
    for (const Vec3f& p : points) put(p.y);
    for (const Vec3f& p : points) put(p.z);
    std::printf("\n");
    queries(cloud, points, c.r_min, c.r_max);
  }
  return 0;
}
