// Mat3: the double-precision 3×3 matrix, stored column-major.
#include "codec/text/json_array.h"
#include "dataclass.h"
#include "math_wrappers/matrix_class.h"
#include "math_wrappers/number_forms.h"
#include "vmath/projection.h"

namespace kv {

constinit ClassDef mat3_class{.name = "Mat3",
                              .doc = "Mat3(x_axis=None, y_axis=None, z_axis=None, *, __pickle_state__=None)\n--\n\n",
                              .record_size = sizeof(vmath::Mat3),
                              .dealloc = &dealloc_record<vmath::Mat3>};

namespace {

using vmath::Mat3;
using vmath::Mat4;
using vmath::Vec2;
using vmath::Vec3;
namespace mc = matrix_class;

const PyGetSetDef getters[] = {
    getter<&mc::column<Mat3, 0>>("x_axis"),
    getter<&mc::column<Mat3, 1>>("y_axis"),
    getter<&mc::column<Mat3, 2>>("z_axis"),
};

constexpr ClassAttr constants[] = {
    {"NAN", &mc::make_constant<Mat3>, &vmath::mat3::nan},
    {"ZERO", &mc::make_constant<Mat3>, &vmath::mat3::zero},
    {"IDENTITY", &mc::make_constant<Mat3>, &vmath::mat3::identity},
};

Mat3 from_mat4_minor(const Mat4& m, mc::Index i, mc::Index j) {
    if (i.v > 3) raise(PyExc_IndexError, "column index out of range");
    if (j.v > 3) raise(PyExc_IndexError, "row index out of range");
    return *vmath::mat3::from_mat4_minor(m, i.v, j.v);
}

const PyMethodDef own_methods[] = {
    // constructors
    StaticMethod<"Mat3", "from_cols",
                 [](const Vec3& x_axis, const Vec3& y_axis, const Vec3& z_axis) {
                     return vmath::mat3::from_cols(x_axis, y_axis, z_axis);
                 },
                 "x_axis", "y_axis", "z_axis">::def(),
    StaticMethod<"Mat3", "from_mat4", [](const Mat4& m) { return vmath::mat3::from_mat4(m); }, "m">::def(),
    StaticMethod<"Mat3", "from_mat4_minor", &from_mat4_minor, "m", "i", "j">::def(),
    StaticMethod<"Mat3", "from_scaled_axis", [](const Vec3& v) { return vmath::mat3::from_scaled_axis(v); },
                 "v">::def(),
    StaticMethod<"Mat3", "from_angle", [](double angle) { return vmath::mat3::from_angle(angle); }, "angle">::def(),
    StaticMethod<"Mat3", "from_scale", [](const Vec2& scale) { return vmath::mat3::from_scale(scale); },
                 "scale">::def(),
    StaticMethod<"Mat3", "from_translation", [](const Vec2& t) { return vmath::mat3::from_translation(t); },
                 "translation">::def(),
    StaticMethod<"Mat3", "from_scale_angle_translation",
                 [](const Vec2& scale, double angle, const Vec2& translation) {
                     return vmath::mat3::from_scale_angle_translation(scale, angle, translation);
                 },
                 "scale", "angle", "translation">::def(),
    StaticMethod<"Mat3", "look_to_lh", [](const Vec3& dir, const Vec3& up) { return vmath::mat3::look_to_lh(dir, up); },
                 "dir", "up">::def(),
    StaticMethod<"Mat3", "look_to_rh", [](const Vec3& dir, const Vec3& up) { return vmath::mat3::look_to_rh(dir, up); },
                 "dir", "up">::def(),
    // products with vectors and matrices
    Method<"Mat3", "mul_vec3", [](const Mat3& m, const Vec3& rhs) { return vmath::mul_vec3(m, rhs); }, "rhs">::def(),
    Method<"Mat3", "mul_transpose_vec3", [](const Mat3& m, const Vec3& rhs) { return vmath::mul_transpose_vec3(m, rhs); },
           "rhs">::def(),
    Method<"Mat3", "transform_point2", [](const Mat3& m, const Vec2& rhs) { return vmath::transform_point2(m, rhs); },
           "rhs">::def(),
    Method<"Mat3", "transform_vector2", [](const Mat3& m, const Vec2& rhs) { return vmath::transform_vector2(m, rhs); },
           "rhs">::def(),
    Method<"Mat3", "add_mat3", [](const Mat3& m, const Mat3& rhs) { return vmath::add_mat3(m, rhs); }, "rhs">::def(),
    Method<"Mat3", "sub_mat3", [](const Mat3& m, const Mat3& rhs) { return vmath::sub_mat3(m, rhs); }, "rhs">::def(),
    Method<"Mat3", "mul_mat3", [](const Mat3& m, const Mat3& rhs) { return vmath::mul_mat3(m, rhs); }, "rhs">::def(),
};

const MethodBlock frame_block{.methods = own_methods,
                              .getters = getters,
                              .attrs = constants,
                              .slots = mc::SharedSlots<Mat3>::slots};
BlockRegistration frame_registration(mat3_class, frame_block);
BlockRegistration form_registration(mat3_class, number_forms::Methods<Mat3, "Mat3", "a sequence of 9 f64 values">::block);
BlockRegistration shared_registration(mat3_class, mc::SharedMethods<Mat3, "Mat3">::block);
DataclassBlock mat3_dataclass(mat3_class, "x_axis", "y_axis", "z_axis");

}  // namespace

}  // namespace kv
