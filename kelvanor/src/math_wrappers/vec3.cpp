// Vec3: the double-precision 3-vector, the point and direction type of every shape and curve.
#include "dataclass.h"
#include "math_wrappers/number_forms.h"
#include "math_wrappers/vector_class.h"
#include "math_wrappers/vector_methods.h"
#include "vmath/mat3.h"
#include "vmath/vec_rotation.h"

namespace kv {

constinit ClassDef vec3_class{.name = "Vec3",
                              .doc = "Vec3(x=0.0, y=0.0, z=0.0, *, __pickle_state__=None)\n--\n\n",
                              .record_size = sizeof(vmath::Vec3),
                              .dealloc = &dealloc_record<vmath::Vec3>};

namespace {

using vmath::Vec2;
using vmath::Vec3;
using vmath::Vec4;
namespace vc = vector_class;

const PyGetSetDef getters[] = {
    getter<&vc::component<Vec3, 0>>("x"),
    getter<&vc::component<Vec3, 1>>("y"),
    getter<&vc::component<Vec3, 2>>("z"),
};

constexpr ClassAttr constants[] = {
    {"ZERO", &vc::make_constant<Vec3>, &vmath::vec3::zero},
    {"ONE", &vc::make_constant<Vec3>, &vmath::vec3::one},
    {"NEG_ONE", &vc::make_constant<Vec3>, &vmath::vec3::neg_one},
    {"X", &vc::make_constant<Vec3>, &vmath::vec3::unit_x},
    {"Y", &vc::make_constant<Vec3>, &vmath::vec3::unit_y},
    {"Z", &vc::make_constant<Vec3>, &vmath::vec3::unit_z},
    {"NEG_X", &vc::make_constant<Vec3>, &vmath::vec3::neg_x},
    {"NEG_Y", &vc::make_constant<Vec3>, &vmath::vec3::neg_y},
    {"NEG_Z", &vc::make_constant<Vec3>, &vmath::vec3::neg_z},
    {"INFINITY", &vc::make_constant<Vec3>, &vmath::vec3::infinity},
    {"NEG_INFINITY", &vc::make_constant<Vec3>, &vmath::vec3::neg_infinity},
    {"NAN", &vc::make_constant<Vec3>, &vmath::vec3::nan},
};

const PyMethodDef frame_methods[] = {
    Method<"Vec3", "with_x", [](const Vec3& v, double x) { return Vec3{x, v.y, v.z}; }, "x">::def(),
    Method<"Vec3", "with_y", [](const Vec3& v, double y) { return Vec3{v.x, y, v.z}; }, "y">::def(),
    Method<"Vec3", "with_z", [](const Vec3& v, double z) { return Vec3{v.x, v.y, z}; }, "z">::def(),
    StaticMethod<"Vec3", "splat", [](double v) { return vmath::splat<Vec3>(v); }, "v">::def(),
    noargs_method<&vc::getnewargs<Vec3>>("__getnewargs_ex__", "__getnewargs_ex__($self)\n--\n\n"),
    Method<"Vec3", "to_list", [](const Vec3& v) { return vc::to_list(v); }>::def(),
    Method<"Vec3", "to_array", [](const Vec3& v) { return vc::to_list(v); }>::def(),
    Method<"Vec3", "to_numpy", [](const Vec3& v) { return vc::to_numpy(v); }>::def(),
    Method<"Vec3", "__array__", [](const Vec3& v) { return vc::to_numpy(v); }>::def(),
    StaticMethod<"Vec3", "from_array", [](const vc::FromArray<Vec3>& a) { return a.v; }, "a">::def(),
    StaticMethod<"Vec3", "from_numpy", [](const vc::FromNumpy<Vec3>& a) { return a.v; }, "array">::def(),
    Method<"Vec3", "extend", [](const Vec3& v, double w) { return vmath::extend(v, w); }, "w">::def(),
    Method<"Vec3", "truncate", [](const Vec3& v) { return vmath::truncate(v); }>::def(),
    Method<"Vec3", "to_homogeneous", [](const Vec3& v) { return vmath::to_homogeneous(v); }>::def(),
    StaticMethod<"Vec3", "from_homogeneous", [](const Vec4& v) { return vmath::vec3::from_homogeneous(v); }, "v">::def(),
};

const PyMethodDef own_methods[] = {
    Method<"Vec3", "cross", [](const Vec3& s, const Vec3& rhs) { return vmath::cross(s, rhs); }, "rhs">::def(),
    Method<"Vec3", "slerp", [](const Vec3& s, const Vec3& rhs, double t) { return vmath::slerp(s, rhs, t); },
           "rhs", "s">::def(),
    Method<"Vec3", "rotate_x", [](const Vec3& s, double angle) { return vmath::rotate_x(s, angle); }, "angle">::def(),
    Method<"Vec3", "rotate_y", [](const Vec3& s, double angle) { return vmath::rotate_y(s, angle); }, "angle">::def(),
    Method<"Vec3", "rotate_z", [](const Vec3& s, double angle) { return vmath::rotate_z(s, angle); }, "angle">::def(),
    Method<"Vec3", "rotate_axis", [](const Vec3& s, const Vec3& axis, double angle) { return vmath::rotate_axis(s, axis, angle); },
           "axis", "angle">::def(),
    Method<"Vec3", "angle_between", [](const Vec3& s, const Vec3& rhs) { return vmath::angle_between(s, rhs); },
           "rhs">::def(),
    Method<"Vec3", "rotate_towards",
           [](const Vec3& s, const Vec3& rhs, double max_angle) { return vmath::rotate_towards(s, rhs, max_angle); },
           "rhs", "max_angle">::def(),
    Method<"Vec3", "any_orthogonal_vector", [](const Vec3& s) { return vmath::any_orthogonal_vector(s); }>::def(),
    Method<"Vec3", "any_orthonormal_vector", [](const Vec3& s) { return vmath::any_orthonormal_vector(s); }>::def(),
    Method<"Vec3", "any_orthonormal_pair", [](const Vec3& s) { return vmath::any_orthonormal_pair(s); }>::def(),
    Method<"Vec3", "angle",
           [](const Vec3& s, const std::optional<Vec3>& ref_axis) {
               const vmath::AngleResult r = vmath::angle(s, ref_axis);
               if (r.error) raise(PyExc_ValueError, vmath::message(*r.error));
               return r.matrix;
           },
           "ref_axis">::def(),
    StaticMethod<"Vec3", "from_spherical",
                 [](const vmath::Mat3& rotation, double radius) { return vmath::vec3::from_spherical(rotation, radius); },
                 "rotation", "radius">::def(),
};
const MethodBlock own_block{.methods = own_methods};
BlockRegistration own_registration(vec3_class, own_block);
BlockRegistration form_registration(vec3_class, number_forms::Methods<Vec3, "Vec3", "a sequence of 3 f64 values">::block);

const MethodBlock frame_block{.methods = frame_methods,
                              .getters = getters,
                              .attrs = constants,
                              .slots = vc::SharedBlock<Vec3>::slots};
BlockRegistration frame_registration(vec3_class, frame_block);
BlockRegistration shared_registration(vec3_class, vc::SharedMethods<Vec3, "Vec3">::block);
DataclassBlock vec3_dataclass(vec3_class, "x", "y", "z");

}  // namespace

}  // namespace kv
