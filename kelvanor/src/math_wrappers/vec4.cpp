// Vec4: the double-precision 4-vector.
#include "dataclass.h"
#include "math_wrappers/vector_class.h"
#include "math_wrappers/vector_methods.h"

namespace kv {

constinit ClassDef vec4_class{.name = "Vec4",
                              .doc = "Vec4(x=0.0, y=0.0, z=0.0, w=0.0, *, __pickle_state__=None)\n--\n\n",
                              .record_size = sizeof(vmath::Vec4),
                              .dealloc = &dealloc_record<vmath::Vec4>};

namespace {

using vmath::Vec3;
using vmath::Vec4;
namespace vc = vector_class;

const PyGetSetDef getters[] = {
    getter<&vc::component<Vec4, 0>>("x"),
    getter<&vc::component<Vec4, 1>>("y"),
    getter<&vc::component<Vec4, 2>>("z"),
    getter<&vc::component<Vec4, 3>>("w"),
};

constexpr ClassAttr constants[] = {
    {"ZERO", &vc::make_constant<Vec4>, &vmath::vec4::zero},
    {"ONE", &vc::make_constant<Vec4>, &vmath::vec4::one},
    {"NEG_ONE", &vc::make_constant<Vec4>, &vmath::vec4::neg_one},
    {"X", &vc::make_constant<Vec4>, &vmath::vec4::unit_x},
    {"Y", &vc::make_constant<Vec4>, &vmath::vec4::unit_y},
    {"Z", &vc::make_constant<Vec4>, &vmath::vec4::unit_z},
    {"W", &vc::make_constant<Vec4>, &vmath::vec4::unit_w},
    {"NEG_X", &vc::make_constant<Vec4>, &vmath::vec4::neg_x},
    {"NEG_Y", &vc::make_constant<Vec4>, &vmath::vec4::neg_y},
    {"NEG_Z", &vc::make_constant<Vec4>, &vmath::vec4::neg_z},
    {"NEG_W", &vc::make_constant<Vec4>, &vmath::vec4::neg_w},
    {"INFINITY", &vc::make_constant<Vec4>, &vmath::vec4::infinity},
    {"NEG_INFINITY", &vc::make_constant<Vec4>, &vmath::vec4::neg_infinity},
    {"NAN", &vc::make_constant<Vec4>, &vmath::vec4::nan},
};

const PyMethodDef frame_methods[] = {
    Method<"Vec4", "with_x", [](const Vec4& v, double x) { return Vec4{x, v.y, v.z, v.w}; }, "x">::def(),
    Method<"Vec4", "with_y", [](const Vec4& v, double y) { return Vec4{v.x, y, v.z, v.w}; }, "y">::def(),
    Method<"Vec4", "with_z", [](const Vec4& v, double z) { return Vec4{v.x, v.y, z, v.w}; }, "z">::def(),
    Method<"Vec4", "with_w", [](const Vec4& v, double w) { return Vec4{v.x, v.y, v.z, w}; }, "w">::def(),
    StaticMethod<"Vec4", "splat", [](double v) { return vmath::splat<Vec4>(v); }, "v">::def(),
    noargs_method<&vc::getnewargs<Vec4>>("__getnewargs_ex__", "__getnewargs_ex__($self)\n--\n\n"),
    Method<"Vec4", "to_list", [](const Vec4& v) { return vc::to_list(v); }>::def(),
    Method<"Vec4", "to_array", [](const Vec4& v) { return vc::to_list(v); }>::def(),
    Method<"Vec4", "to_numpy", [](const Vec4& v) { return vc::to_numpy(v); }>::def(),
    Method<"Vec4", "__array__", [](const Vec4& v) { return vc::to_numpy(v); }>::def(),
    StaticMethod<"Vec4", "from_array", [](const vc::FromArray<Vec4>& a) { return a.v; }, "a">::def(),
    StaticMethod<"Vec4", "from_numpy", [](const vc::FromNumpy<Vec4>& a) { return a.v; }, "array">::def(),
    Method<"Vec4", "truncate", [](const Vec4& v) { return vmath::truncate(v); }>::def(),
};

const MethodBlock frame_block{.methods = frame_methods,
                              .getters = getters,
                              .attrs = constants,
                              .slots = vc::SharedBlock<Vec4>::slots};
BlockRegistration frame_registration(vec4_class, frame_block);
BlockRegistration shared_registration(vec4_class, vc::SharedMethods<Vec4, "Vec4">::block);
DataclassBlock vec4_dataclass(vec4_class, "x", "y", "z", "w");

}  // namespace

}  // namespace kv
