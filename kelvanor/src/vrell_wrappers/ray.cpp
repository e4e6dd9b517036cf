#include "vrell_wrappers/ray.h"

#include "vrell_wrappers/path_shape_class.h"

namespace kv {

namespace {

const MethodBlock* const blocks[] = {&path_shape_class::frame<vrell::Ray>};

}  // namespace

constinit ClassDef ray_class =
    describe<vrell::Ray>("Ray(origin=None, dir=None, *, __pickle_state__=None)\n--\n\n", blocks, fields<"origin", "dir">);

}  // namespace kv
