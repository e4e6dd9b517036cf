// Mat4: the double-precision 4×4 matrix, stored column-major, with the camera matrices.
#include "dataclass.h"
#include "math_wrappers/matrix_class.h"
#include "vmath/affine3.h"
#include "vmath/projection.h"

namespace kv {

constinit ClassDef mat4_class{
    .name = "Mat4",
    .doc = "Mat4(x_axis=None, y_axis=None, z_axis=None, w_axis=None, *, __pickle_state__=None)\n--\n\n",
    .record_size = sizeof(vmath::Mat4),
    .dealloc = &dealloc_record<vmath::Mat4>};

namespace {

using vmath::Affine3;
using vmath::Mat3;
using vmath::Mat4;
using vmath::Quat;
using vmath::Vec3;
using vmath::Vec4;
namespace mc = matrix_class;
namespace m4 = vmath::mat4;

const PyGetSetDef getters[] = {
    getter<&mc::column<Mat4, 0>>("x_axis"),
    getter<&mc::column<Mat4, 1>>("y_axis"),
    getter<&mc::column<Mat4, 2>>("z_axis"),
    getter<&mc::column<Mat4, 3>>("w_axis"),
};

constexpr ClassAttr constants[] = {
    {"IDENTITY", &mc::make_constant<Mat4>, &m4::identity},
    {"ZERO", &mc::make_constant<Mat4>, &m4::zero},
    {"NAN", &mc::make_constant<Mat4>, &m4::nan},
};

std::tuple<Vec3, Quat, Vec3> to_scale_rotation_translation(const Mat4& m) {
    const vmath::ScaleRotationTranslation d = vmath::to_scale_rotation_translation(m);
    return {d.scale, d.rotation, d.translation};
}

const PyMethodDef own_methods[] = {
    // constructors
    StaticMethod<"Mat4", "from_cols",
                 [](const Vec4& x_axis, const Vec4& y_axis, const Vec4& z_axis, const Vec4& w_axis) {
                     return m4::from_cols(x_axis, y_axis, z_axis, w_axis);
                 },
                 "x_axis", "y_axis", "z_axis", "w_axis">::def(),
    StaticMethod<"Mat4", "from_mat3", [](const Mat3& m) { return m4::from_mat3(m); }, "m">::def(),
    StaticMethod<"Mat4", "from_affine3", [](const Affine3& a) { return m4::from_affine3(a); }, "a">::def(),
    StaticMethod<"Mat4", "from_mat3_translation",
                 [](const Mat3& mat3, const Vec3& translation) { return m4::from_mat3_translation(mat3, translation); },
                 "mat3", "translation">::def(),
    StaticMethod<"Mat4", "from_scale", [](const Vec3& scale) { return m4::from_scale(scale); }, "scale">::def(),
    StaticMethod<"Mat4", "from_translation", [](const Vec3& t) { return m4::from_translation(t); },
                 "translation">::def(),
    StaticMethod<"Mat4", "from_rotation_translation",
                 [](const Quat& rotation, const Vec3& translation) {
                     return m4::from_rotation_translation(rotation, translation);
                 },
                 "rotation", "translation">::def(),
    StaticMethod<"Mat4", "from_scale_rotation_translation",
                 [](const Vec3& scale, const Quat& rotation, const Vec3& translation) {
                     return m4::from_scale_rotation_translation(scale, rotation, translation);
                 },
                 "scale", "rotation", "translation">::def(),
    // accessors and decompositions
    Method<"Mat4", "to_affine3", [](const Mat4& m) { return vmath::to_affine3(m); }>::def(),
    Method<"Mat4", "to_scale_rotation_translation", &to_scale_rotation_translation>::def(),
    // products with vectors and matrices
    Method<"Mat4", "mul_vec4", [](const Mat4& m, const Vec4& rhs) { return vmath::mul_vec4(m, rhs); }, "rhs">::def(),
    Method<"Mat4", "mul_transpose_vec4", [](const Mat4& m, const Vec4& rhs) { return vmath::mul_transpose_vec4(m, rhs); },
           "rhs">::def(),
    Method<"Mat4", "project_point3", [](const Mat4& m, const Vec3& rhs) { return vmath::project_point3(m, rhs); },
           "rhs">::def(),
    Method<"Mat4", "transform_point3", [](const Mat4& m, const Vec3& rhs) { return vmath::transform_point3(m, rhs); },
           "rhs">::def(),
    Method<"Mat4", "transform_vector3", [](const Mat4& m, const Vec3& rhs) { return vmath::transform_vector3(m, rhs); },
           "rhs">::def(),
    Method<"Mat4", "add_mat4", [](const Mat4& m, const Mat4& rhs) { return vmath::add_mat4(m, rhs); }, "rhs">::def(),
    Method<"Mat4", "sub_mat4", [](const Mat4& m, const Mat4& rhs) { return vmath::sub_mat4(m, rhs); }, "rhs">::def(),
    Method<"Mat4", "mul_mat4", [](const Mat4& m, const Mat4& rhs) { return vmath::mul_mat4(m, rhs); }, "rhs">::def(),
};

// Projections and view matrices.
const PyMethodDef camera_methods[] = {
    StaticMethod<"Mat4", "frustum_lh", &m4::frustum_lh, "left", "right", "bottom", "top", "z_near", "z_far">::def(),
    StaticMethod<"Mat4", "frustum_rh", &m4::frustum_rh, "left", "right", "bottom", "top", "z_near", "z_far">::def(),
    StaticMethod<"Mat4", "frustum_rh_gl", &m4::frustum_rh_gl, "left", "right", "bottom", "top", "z_near",
                 "z_far">::def(),
    StaticMethod<"Mat4", "perspective_lh", &m4::perspective_lh, "fov_y_radians", "aspect_ratio", "z_near",
                 "z_far">::def(),
    StaticMethod<"Mat4", "perspective_rh", &m4::perspective_rh, "fov_y_radians", "aspect_ratio", "z_near",
                 "z_far">::def(),
    StaticMethod<"Mat4", "perspective_rh_gl", &m4::perspective_rh_gl, "fov_y_radians", "aspect_ratio", "z_near",
                 "z_far">::def(),
    StaticMethod<"Mat4", "perspective_infinite_lh", &m4::perspective_infinite_lh, "fov_y_radians", "aspect_ratio",
                 "z_near">::def(),
    StaticMethod<"Mat4", "perspective_infinite_rh", &m4::perspective_infinite_rh, "fov_y_radians", "aspect_ratio",
                 "z_near">::def(),
    StaticMethod<"Mat4", "perspective_infinite_reverse_lh", &m4::perspective_infinite_reverse_lh, "fov_y_radians",
                 "aspect_ratio", "z_near">::def(),
    StaticMethod<"Mat4", "perspective_infinite_reverse_rh", &m4::perspective_infinite_reverse_rh, "fov_y_radians",
                 "aspect_ratio", "z_near">::def(),
    StaticMethod<"Mat4", "orthographic_lh", &m4::orthographic_lh, "left", "right", "bottom", "top", "near",
                 "far">::def(),
    StaticMethod<"Mat4", "orthographic_rh", &m4::orthographic_rh, "left", "right", "bottom", "top", "near",
                 "far">::def(),
    StaticMethod<"Mat4", "orthographic_rh_gl", &m4::orthographic_rh_gl, "left", "right", "bottom", "top", "near",
                 "far">::def(),
    StaticMethod<"Mat4", "look_at_lh", &m4::look_at_lh, "eye", "center", "up">::def(),
    StaticMethod<"Mat4", "look_at_rh", &m4::look_at_rh, "eye", "center", "up">::def(),
    StaticMethod<"Mat4", "look_to_lh", &m4::look_to_lh, "eye", "dir", "up">::def(),
    StaticMethod<"Mat4", "look_to_rh", &m4::look_to_rh, "eye", "dir", "up">::def(),
};

const MethodBlock frame_block{.methods = own_methods,
                              .getters = getters,
                              .attrs = constants,
                              .slots = mc::SharedSlots<Mat4>::slots};
BlockRegistration frame_registration(mat4_class, frame_block);
const MethodBlock camera_block{.methods = camera_methods};
BlockRegistration camera_registration(mat4_class, camera_block);
BlockRegistration shared_registration(mat4_class, mc::SharedMethods<Mat4, "Mat4">::block);
DataclassBlock mat4_dataclass(mat4_class, "x_axis", "y_axis", "z_axis", "w_axis");

}  // namespace

}  // namespace kv
