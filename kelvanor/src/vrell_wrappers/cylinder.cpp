/*
 * Assembles the Python class of the capped cylinder by joining the method block it shares with
 * other axis shapes to its own collision, point and orientation methods.
 */
#include "vrell_wrappers/cylinder.h"

#include "math_wrappers/mat3.h"
#include "shapes/point_queries.h"
#include "vrell_wrappers/axis_shape_class.h"
#include "vrell_wrappers/collides_method.h"

#include <tuple>

namespace kv {

namespace {

using vrell::Cylinder;

// The center is returned without a widen call, so the query's result must already convert to the
// vmath types of the tuple Python receives.
std::tuple<vmath::Vec3, vmath::Mat3> center_orientation(const Cylinder& c) {
    const vrell::CenterOrientation co = vrell::cylinder_center_orientation(c);
    return {co.center, co.orientation};
}

const MethodBlock own{
    .methods = Methods<Cylinder,
    Method<"collides", &collides<vrell::Cylinder>, "other">,
    Method<"point_dist_sq",
           [](const Cylinder& c, const vmath::Vec3& point) {
               // The point drops to single precision before the query, so two points that differ
               // only below that precision give the same distance.
               return vrell::cylinder_point_dist_sq(c, vrell::narrow(point));
           },
           "point">,
    Method<"contains_point",
           [](const Cylinder& c, const vmath::Vec3& point) {
               return vrell::cylinder_contains_point(c, vrell::narrow(point));
           },
           "point">,
    Method<"center_orientation", &center_orientation>>::table,
};

const MethodBlock* const blocks[] = {&axis_shape_class::frame<Cylinder>, &own};

}  // namespace

constinit ClassDef cylinder_class = describe<Cylinder>(
    "Cylinder(p1=None, p2=None, radius=None, *, __pickle_state__=None)\n--\n\n", blocks, fields<"p1", "p2", "radius">);

}  // namespace kv
