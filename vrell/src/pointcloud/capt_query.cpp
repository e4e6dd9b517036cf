// The search tree's query: one descent to the leaf whose cell holds the centre, the leaf-box
// test, then the leaf kernel over the leaf's rows.
#include <bit>
#include <cstdint>

#include "pointcloud/capt.h"
#include "pointcloud/points_vs_sphere.h"
#include "varying/fault.h"

namespace vrell {

namespace {

// The leaf node of centre c: from node 0, node becomes 2 node + 2 when c[k] >= tests[node]
// (ordered: a NaN goes to the lower child), else 2 node + 1, k cycling x, y, z. Three levels
// at a time: the seven split values below a node whose depth is a multiple of 3 are compared
// at once (x against the node, y against its children, z against its grandchildren), and the
// path follows from the comparison bits, so only one load per three levels waits for the last.
std::size_t descend(const float* tests, int depth, const float c[3]) {
  std::size_t node = 0;
  for (; depth >= 3; depth -= 3) {
    const float* children = tests + 2 * node + 1;
    const float* grandchildren = tests + 4 * node + 3;
    const unsigned s0 = c[0] >= tests[node] ? 1 : 0;
    const unsigned ys = (c[1] >= children[0] ? 1u : 0u) | (c[1] >= children[1] ? 2u : 0u);
    const unsigned zs = (c[2] >= grandchildren[0] ? 1u : 0u) | (c[2] >= grandchildren[1] ? 2u : 0u) |
                        (c[2] >= grandchildren[2] ? 4u : 0u) | (c[2] >= grandchildren[3] ? 8u : 0u);
    const unsigned s1 = (ys >> s0) & 1u;
    const unsigned s2 = (zs >> (2 * s0 + s1)) & 1u;
    node = 8 * node + 7 + (4 * s0 + 2 * s1 + s2);
  }
  for (unsigned k = 0; depth > 0; --depth, ++k) node = 2 * node + (c[k] >= tests[node] ? 2 : 1);
  return node;
}

}  // namespace

bool capt_query_sphere(const CaptTree& tree, const Vec3f& q, float r) {
  const float reach = r + tree.r_point;
  const float rsq = reach * reach;
  const std::size_t n_tests = tree.tests.size();
  const float c[3] = {q.x, q.y, q.z};
  const std::size_t node = descend(tree.tests.data(), std::countr_one(n_tests), c);
  if (tree.aabbs.empty()) return false;  // no leaves: an all-zero record
  const std::size_t j = node - n_tests;
  if (j >= tree.aabbs.size() || j + 1 >= tree.starts.size()) lanewright::internal_fault("index out of range");

  const Aabb& box = tree.aabbs[j];
  const float cx = q.x < box.lo.x ? box.lo.x : (box.hi.x < q.x ? box.hi.x : q.x);
  const float cy = q.y < box.lo.y ? box.lo.y : (box.hi.y < q.y ? box.hi.y : q.y);
  const float cz = q.z < box.lo.z ? box.lo.z : (box.hi.z < q.z ? box.hi.z : q.z);
  const float dx = q.x - cx, dy = q.y - cy, dz = q.z - cz;
  if ((dx * dx + dy * dy) + dz * dz > rsq) return false;

  const std::uint32_t begin = tree.starts[j], end = tree.starts[j + 1];
  for (const AlignedFloats& column : tree.afforded)
    if (begin > end || end > column.size()) lanewright::internal_fault("index out of range");
  const std::size_t rows = end - begin;
  return points_vs_sphere_dispatch(tree.afforded[0].data() + begin, rows, tree.afforded[1].data() + begin, rows,
                                   tree.afforded[2].data() + begin, rows, q, rsq);
}

}  // namespace vrell
