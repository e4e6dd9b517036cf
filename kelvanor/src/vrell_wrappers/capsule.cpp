/*
 * Assembles the Python class Capsule from two method blocks: the frame shared with Cylinder,
 * instantiated for this record, and a block of its own holding the collision and closest-point
 * queries.
 */
#include "vrell_wrappers/capsule.h"

#include "shapes/point_queries.h"
#include "vrell_wrappers/axis_shape_class.h"
#include "vrell_wrappers/collides_method.h"

namespace kv {

namespace {

using vrell::Capsule;

const MethodBlock own{
    .methods = Methods<Capsule,
    Method<"collides", &collides<vrell::Capsule>, "other">,
    Method<"closest_point_to",
           [](const Capsule& c, const vmath::Vec3& point) {
               // The query runs in single precision; widening the answer restores the type, not
               // the digits lost.
               return vrell::widen(vrell::capsule_closest_point(c, vrell::narrow(point)));
           },
           "point">>::table,
};

const MethodBlock* const blocks[] = {&axis_shape_class::frame<Capsule>, &own};

}  // namespace

constinit ClassDef capsule_class = describe<Capsule>("Capsule(p1=None, p2=None, radius=None, *, __pickle_state__=None)\n--\n\n",
                                                     blocks, fields<"p1", "p2", "radius">);

}  // namespace kv
