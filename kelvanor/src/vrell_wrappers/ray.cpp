/*
 * Assembles the Python class for Ray from two method blocks, the path_shape_class frame
 * instantiated for Ray and a local block that adds collides.
 */
#include "vrell_wrappers/ray.h"

#include "vrell_wrappers/collides_method.h"
#include "vrell_wrappers/path_shape_class.h"

namespace kv {

namespace {

using vrell::Ray;

const MethodBlock own{
    .methods = Methods<Ray,
    Method<"collides", &collides<vrell::Ray>, "other">>::table,
};

const MethodBlock* const blocks[] = {&path_shape_class::frame<Ray>, &own};

}  // namespace

constinit ClassDef ray_class =
    describe<Ray>("Ray(origin=None, dir=None, *, __pickle_state__=None)\n--\n\n", blocks, fields<"origin", "dir">);

}  // namespace kv
