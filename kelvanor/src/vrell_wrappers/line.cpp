/*
 * Assembles the Python class of the infinite line from the member block in path_shape_class and a
 * small block of its own.
 */
#include "vrell_wrappers/line.h"

#include "shapes/construct.h"
#include "vrell_wrappers/collides_method.h"
#include "vrell_wrappers/path_shape_class.h"

namespace kv {

namespace {

using vrell::Line;

const MethodBlock own{
    .methods = Methods<Line,
    Method<"collides", &collides<vrell::Line>, "other">,
    Static<"from_points",
           [](const vmath::Vec3& a, const vmath::Vec3& b) {
               // Static, so there is no receiver: the line is derived only from the two narrowed
               // points.
               return vrell::line_from_points(vrell::narrow(a), vrell::narrow(b));
           },
           "a", "b">>::table,
};

const MethodBlock* const blocks[] = {&path_shape_class::frame<Line>, &own};

}  // namespace

constinit ClassDef line_class =
    describe<Line>("Line(origin=None, dir=None, *, __pickle_state__=None)\n--\n\n", blocks, fields<"origin", "dir">);

}  // namespace kv
