#include <cstddef>
#include <type_traits>
#include <variant>

#include "pairs/capsule_pairs.h"
#include "pairs/collides.h"
#include "pairs/convex_pairs.h"
#include "pairs/path_pairs.h"
#include "pairs/plane_pairs.h"
#include "pairs/sphere_pairs.h"
#include "convex_polytope/polytope_vs_polytope.h"
#include "cuboid/pair_tests.h"
#include "cylinder/cylinder_vs_capsule.h"
#include "cylinder/cylinder_vs_cuboid.h"
#include "cylinder/cylinder_vs_cylinder.h"
#include "cylinder/cylinder_vs_polygon.h"
#include "cylinder/cylinder_vs_polytope.h"
#include "plane/polygon_distance.h"
#include "plane/polygon_pairs.h"
#include "plane/polygon_ref.h"
#include "pointcloud/pointcloud_vs_pointcloud.h"
#include "pointcloud/pointcloud_vs_shape.h"
#include "pointcloud/pointcloud_vs_sphere.h"
#include "segment/pair_tests.h"

namespace vrell {

namespace {

constexpr std::size_t kKinds = std::variant_size_v<AnyShapeRef>;

// The record a test is asked with: the table calls each test with the kinds it was registered
// for only.
template <class R>
const R& record(const AnyShapeRef& s) {
  const R* const* r = std::get_if<const R*>(&s);
  if (r == nullptr) __builtin_unreachable();
  return **r;
}

// A test's parameter as read from the record: a polygon test that takes the polygon's view
// (polygon_ref) is handed the view of the record.
template <class P>
struct Param {
  using Record = P;
  static const P& read(const AnyShapeRef& s) { return record<P>(s); }
};
template <>
struct Param<ConvexPolygonRef> {
  using Record = ConvexPolygon;
  static ConvexPolygonRef read(const AnyShapeRef& s) { return polygon_ref(record<ConvexPolygon>(s)); }
};

template <class R, std::size_t I = 0>
consteval std::size_t kind_index() {
  if constexpr (std::is_same_v<std::variant_alternative_t<I, AnyShapeRef>, const R*>)
    return I;
  else
    return kind_index<R, I + 1>();
}

using PairTest = bool (*)(const AnyShapeRef& a, const AnyShapeRef& b);

// One registered test: its two kinds in the order of its parameters, the call in that order and
// the call with the records asked the other way round.
struct Pair {
  std::size_t first, second;
  PairTest in_order, swapped;
};

template <class A, class B, bool (*Test)(const A&, const B&)>
bool in_order(const AnyShapeRef& a, const AnyShapeRef& b) {
  return Test(Param<A>::read(a), Param<B>::read(b));
}

template <class A, class B, bool (*Test)(const A&, const B&)>
bool swapped(const AnyShapeRef& b, const AnyShapeRef& a) {
  return Test(Param<A>::read(a), Param<B>::read(b));
}

template <class A, class B, bool (*Test)(const A&, const B&)>
constexpr Pair pair_as = {kind_index<typename Param<A>::Record>(), kind_index<typename Param<B>::Record>(),
                          &in_order<A, B, Test>, &swapped<A, B, Test>};

template <class T>
struct Params;
template <class A, class B>
struct Params<bool (*)(const A&, const B&)> {
  using First = A;
  using Second = B;
};

// A test by its name alone; an overloaded one names its parameter types (pair_as).
template <auto Test>
constexpr Pair pair = pair_as<typename Params<decltype(Test)>::First, typename Params<decltype(Test)>::Second, Test>;

// Every unordered pair of kinds once: a group for each kind, in the order of any_shape.h, with its
// pairs with itself and the later kinds; a pair's kinds are read from its test's parameters.
constexpr Pair kPairs[] = {
    pair<sphere_vs_sphere>, pair<sphere_vs_capsule>, pair<sphere_vs_cuboid>, pair<sphere_vs_cylinder>,
    pair<polytope_vs_sphere>, pair<sphere_vs_polygon>, pair<sphere_vs_line>, pair<sphere_vs_ray>,
    pair<sphere_vs_segment>, pair<sphere_vs_plane>, pair<pointcloud_vs_sphere>,

    pair<capsule_vs_capsule>, pair<capsule_vs_cuboid_bounded>, pair<cylinder_vs_capsule_bounded>,
    pair<capsule_vs_polytope>, pair<capsule_vs_polygon>, pair<path_vs_capsule<Line>>, pair<path_vs_capsule<Ray>>,
    pair<segment_vs_capsule>, pair<plane_vs_capsule>, pair<pointcloud_vs_capsule_standalone>,

    pair<cuboid_vs_cuboid>, pair<cylinder_vs_cuboid_bounded>, pair<polytope_vs_cuboid>, pair<polygon_vs_cuboid>,
    pair<path_vs_cuboid<Line>>, pair<path_vs_cuboid<Ray>>, pair<path_vs_cuboid<LineSegment>>, pair<plane_vs_cuboid>,
    pair<pointcloud_vs_cuboid_standalone>,

    pair<cylinder_vs_cylinder_bounded>, pair<cylinder_vs_polytope_standalone>, pair<cylinder_vs_polygon_standalone>,
    pair<path_vs_cylinder<Line>>, pair<path_vs_cylinder<Ray>>, pair<path_vs_cylinder<LineSegment>>,
    pair<plane_vs_cylinder>, pair<pointcloud_vs_cylinder_standalone>,

    pair<polytope_vs_polytope>, pair_as<ConvexPolygonRef, ConvexPolytope, polygon_vs_polytope>,
    pair<path_vs_polytope<Line>>, pair<path_vs_polytope<Ray>>, pair<path_vs_polytope<LineSegment>>,
    pair_as<Plane, ConvexPolytope, plane_vs_polytope>, pair<pointcloud_vs_polytope_standalone>,

    pair<polygon_vs_polygon>, pair<path_vs_polygon<Line>>, pair<path_vs_polygon<Ray>>,
    pair<path_vs_polygon<LineSegment>>, pair_as<Plane, ConvexPolygon, plane_vs_polygon>,
    pair<pointcloud_vs_polygon_standalone>,

    pair<paths_never_touch<Line, Line>>, pair<paths_never_touch<Line, Ray>>,
    pair<paths_never_touch<Line, LineSegment>>, pair<plane_vs_line>, pair<pointcloud_vs_line>,

    pair<paths_never_touch<Ray, Ray>>, pair<paths_never_touch<Ray, LineSegment>>, pair<plane_vs_ray>,
    pair<pointcloud_vs_ray>,

    pair<paths_never_touch<LineSegment, LineSegment>>, pair<plane_vs_segment>, pair<pointcloud_vs_segment>,

    pair<plane_vs_plane>, pair<pointcloud_vs_plane>,

    pair<pointcloud_vs_pointcloud>,
};

// The tests by the kinds as asked, filled from kPairs: a pair of kinds registered twice, or one
// left out, does not compile.
struct PairTable {
  PairTest at[kKinds][kKinds];
};

template <std::size_t N>
consteval PairTable fill(const Pair (&pairs)[N]) {
  PairTable t{};
  bool filled[kKinds][kKinds] = {};
  const auto put = [&](std::size_t a, std::size_t b, PairTest test) {
    if (filled[a][b]) throw "a pair of kinds registered twice";
    filled[a][b] = true;
    t.at[a][b] = test;
  };
  for (const Pair& p : pairs) {
    put(p.first, p.second, p.in_order);
    if (p.first != p.second) put(p.second, p.first, p.swapped);
  }
  for (const auto& row : filled)
    for (bool f : row)
      if (!f) throw "a pair of kinds without a test";
  return t;
}

constinit const PairTable kTable = fill(kPairs);

}  // namespace

bool collides(const AnyShapeRef& a, const AnyShapeRef& b) {
  return kTable.at[a.index()][b.index()](a, b);
}

}  // namespace vrell
