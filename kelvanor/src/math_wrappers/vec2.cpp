// Vec2: the double-precision 2-vector.
#include "dataclass.h"
#include "math_wrappers/vector_class.h"
#include "math_wrappers/vector_methods.h"
#include "vmath/vec_rotation.h"

namespace kv {

constinit ClassDef vec2_class{.name = "Vec2",
                              .doc = "Vec2(x=0.0, y=0.0, *, __pickle_state__=None)\n--\n\n",
                              .record_size = sizeof(vmath::Vec2),
                              .dealloc = &dealloc_record<vmath::Vec2>};

namespace {

using vmath::Vec2;
using vmath::Vec3;
namespace vc = vector_class;

const PyGetSetDef getters[] = {
    getter<&vc::component<Vec2, 0>>("x"),
    getter<&vc::component<Vec2, 1>>("y"),
};

constexpr ClassAttr constants[] = {
    {"ZERO", &vc::make_constant<Vec2>, &vmath::vec2::zero},
    {"ONE", &vc::make_constant<Vec2>, &vmath::vec2::one},
    {"NEG_ONE", &vc::make_constant<Vec2>, &vmath::vec2::neg_one},
    {"X", &vc::make_constant<Vec2>, &vmath::vec2::unit_x},
    {"Y", &vc::make_constant<Vec2>, &vmath::vec2::unit_y},
    {"NEG_X", &vc::make_constant<Vec2>, &vmath::vec2::neg_x},
    {"NEG_Y", &vc::make_constant<Vec2>, &vmath::vec2::neg_y},
    {"INFINITY", &vc::make_constant<Vec2>, &vmath::vec2::infinity},
    {"NEG_INFINITY", &vc::make_constant<Vec2>, &vmath::vec2::neg_infinity},
    {"NAN", &vc::make_constant<Vec2>, &vmath::vec2::nan},
};

const PyMethodDef frame_methods[] = {
    Method<"Vec2", "with_x", [](const Vec2& v, double x) { return Vec2{x, v.y}; }, "x">::def(),
    Method<"Vec2", "with_y", [](const Vec2& v, double y) { return Vec2{v.x, y}; }, "y">::def(),
    StaticMethod<"Vec2", "splat", [](double v) { return vmath::splat<Vec2>(v); }, "v">::def(),
    noargs_method<&vc::getnewargs<Vec2>>("__getnewargs_ex__", "__getnewargs_ex__($self)\n--\n\n"),
    Method<"Vec2", "to_list", [](const Vec2& v) { return vc::to_list(v); }>::def(),
    Method<"Vec2", "to_array", [](const Vec2& v) { return vc::to_list(v); }>::def(),
    Method<"Vec2", "to_numpy", [](const Vec2& v) { return vc::to_numpy(v); }>::def(),
    Method<"Vec2", "__array__", [](const Vec2& v) { return vc::to_numpy(v); }>::def(),
    StaticMethod<"Vec2", "from_array", [](const vc::FromArray<Vec2>& a) { return a.v; }, "a">::def(),
    StaticMethod<"Vec2", "from_numpy", [](const vc::FromNumpy<Vec2>& a) { return a.v; }, "array">::def(),
    Method<"Vec2", "extend", [](const Vec2& v, double z) { return vmath::extend(v, z); }, "z">::def(),
};

const PyMethodDef own_methods[] = {
    Method<"Vec2", "perp", [](const Vec2& s) { return vmath::perp(s); }>::def(),
    Method<"Vec2", "perp_dot", [](const Vec2& s, const Vec2& rhs) { return vmath::perp_dot(s, rhs); }, "rhs">::def(),
    Method<"Vec2", "rotate", [](const Vec2& s, const Vec2& rhs) { return vmath::rotate(s, rhs); }, "rhs">::def(),
    Method<"Vec2", "angle_to", [](const Vec2& s, const Vec2& rhs) { return vmath::angle_to(s, rhs); }, "rhs">::def(),
    Method<"Vec2", "rotate_towards",
           [](const Vec2& s, const Vec2& rhs, double max_angle) { return vmath::rotate_towards(s, rhs, max_angle); },
           "rhs", "max_angle">::def(),
};
const MethodBlock own_block{.methods = own_methods};
BlockRegistration own_registration(vec2_class, own_block);

const MethodBlock frame_block{.methods = frame_methods,
                              .getters = getters,
                              .attrs = constants,
                              .slots = vc::SharedBlock<Vec2>::slots};
BlockRegistration frame_registration(vec2_class, frame_block);
BlockRegistration shared_registration(vec2_class, vc::SharedMethods<Vec2, "Vec2">::block);
DataclassBlock vec2_dataclass(vec2_class, "x", "y");

}  // namespace

}  // namespace kv
