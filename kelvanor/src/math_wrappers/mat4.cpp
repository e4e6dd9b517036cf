// Mat4: the double-precision 4×4 matrix, stored column-major, with the camera matrices.
#include "math_wrappers/mat4.h"

#include "convert/structural.h"
#include "math_wrappers/matrix_class.h"
#include "math_wrappers/affine3.h"
#include "vmath/affine3.h"
#include "vmath/projection.h"

namespace kv {

// Number 4 * c + r of the sixteen is row r of column c, so w_axis is read from numbers 12 to 15. A
// Mat3 gives nine numbers and is refused here; from_mat3 converts one. Callers that omit mode get
// Mode::report from the header.
bool extract_mat4(PyObject* obj, vmath::Mat4& out, Mode mode) { return extract_by_cols_array(obj, out, mode); }

namespace {

using vmath::Affine3;
using vmath::Mat3;
using vmath::Mat4;
using vmath::Quat;
using vmath::Vec3;
using vmath::Vec4;
namespace mc = matrix_class;
namespace m4 = vmath::mat4;

using getters = Getters<Mat4, Getter<"x_axis", &mc::column<Mat4, 0>>, Getter<"y_axis", &mc::column<Mat4, 1>>, Getter<"z_axis", &mc::column<Mat4, 2>>, Getter<"w_axis", &mc::column<Mat4, 3>>>;

// The entries hold addresses of the vmath constants, not copies. In IDENTITY the ones stand at
// storage indices 0, 5, 10 and 15, that is c * 4 + c.
constexpr ClassAttr constants[] = {
    {"IDENTITY", &value_class::make_constant<Mat4>, &m4::identity},
    {"ZERO", &value_class::make_constant<Mat4>, &m4::zero},
    {"NAN", &value_class::make_constant<Mat4>, &m4::nan},
};

// Turns the library's struct into a tuple in the order in which from_scale_rotation_translation
// takes its arguments. The parts hold 3 + 4 + 3 = 10 numbers against 16 in the matrix, so a matrix
// with shear or perspective cannot in general be rebuilt from them.
std::tuple<Vec3, Quat, Vec3> to_scale_rotation_translation(const Mat4& m) {
    // The vmath:: prefix is needed, since this function has the same name and parameter type as
    // the one it calls.
    const vmath::ScaleRotationTranslation d = vmath::to_scale_rotation_translation(m);
    // The braces fill the tuple by position. scale and translation are both Vec3, so exchanging
    // them would compile and give wrong results without an error.
    return {d.scale, d.rotation, d.translation};
}


// Projections and view matrices.
const MethodBlock own{
    .methods = Methods<Mat4,
    // constructors
    Static<"from_cols",
                 [](const Vec4& x_axis, const Vec4& y_axis, const Vec4& z_axis, const Vec4& w_axis) {
                     // Each argument is a column, not a row: the second component of w_axis lands
                     // at storage index 3 * 4 + 1 = 13.
                     return m4::from_cols(x_axis, y_axis, z_axis, w_axis);
                 },
                 "x_axis", "y_axis", "z_axis", "w_axis">,
    Static<"from_mat3", [](const Mat3& m) { return m4::from_mat3(m); }, "m">,
    Static<"from_affine3", [](const Affine3& a) { return m4::from_affine3(a); }, "a">,
    Static<"from_mat3_translation",
                 [](const Mat3& mat3, const Vec3& translation) { return m4::from_mat3_translation(mat3, translation); },
                 "mat3", "translation">,
    Static<"from_scale", [](const Vec3& scale) { return m4::from_scale(scale); }, "scale">,
    Static<"from_translation", [](const Vec3& t) { return m4::from_translation(t); },
                 "translation">,
    Static<"from_rotation_translation",
                 [](const Quat& rotation, const Vec3& translation) {
                     return m4::from_rotation_translation(rotation, translation);
                 },
                 "rotation", "translation">,
    Static<"from_scale_rotation_translation",
                 [](const Vec3& scale, const Quat& rotation, const Vec3& translation) {
                     // The names listed after this lambda bind by position. Exchanging "scale" and
                     // "translation" there would leave positional calls right but silently swap
                     // the two values in keyword calls.
                     return m4::from_scale_rotation_translation(scale, rotation, translation);
                 },
                 "scale", "rotation", "translation">,
    // accessors and decompositions
    Method<"to_affine3", [](const Mat4& m) { return vmath::to_affine3(m); }>,
    Method<"to_scale_rotation_translation", &to_scale_rotation_translation>,
    // products with vectors and matrices
    Method<"mul_vec4", [](const Mat4& m, const Vec4& rhs) { return vmath::mul_vec4(m, rhs); }, "rhs">,
    Method<"mul_transpose_vec4", [](const Mat4& m, const Vec4& rhs) { return vmath::mul_transpose_vec4(m, rhs); },
           "rhs">,
    Method<"project_point3", [](const Mat4& m, const Vec3& rhs) { return vmath::project_point3(m, rhs); },
           "rhs">,
    Method<"transform_point3", [](const Mat4& m, const Vec3& rhs) { return vmath::transform_point3(m, rhs); },
           "rhs">,
    Method<"transform_vector3", [](const Mat4& m, const Vec3& rhs) { return vmath::transform_vector3(m, rhs); },
           "rhs">,
    Method<"add_mat4", [](const Mat4& m, const Mat4& rhs) { return vmath::add_mat4(m, rhs); }, "rhs">,
    Method<"sub_mat4", [](const Mat4& m, const Mat4& rhs) { return vmath::sub_mat4(m, rhs); }, "rhs">,
    Method<"mul_mat4", [](const Mat4& m, const Mat4& rhs) { return vmath::mul_mat4(m, rhs); }, "rhs">,
    // projections and view matrices
    Static<"frustum_lh", &m4::frustum_lh, "left", "right", "bottom", "top", "z_near", "z_far">,
    Static<"frustum_rh", &m4::frustum_rh, "left", "right", "bottom", "top", "z_near", "z_far">,
    Static<"frustum_rh_gl", &m4::frustum_rh_gl, "left", "right", "bottom", "top", "z_near",
                 "z_far">,
    Static<"perspective_lh", &m4::perspective_lh, "fov_y_radians", "aspect_ratio", "z_near",
                 "z_far">,
    Static<"perspective_rh", &m4::perspective_rh, "fov_y_radians", "aspect_ratio", "z_near",
                 "z_far">,
    Static<"perspective_rh_gl", &m4::perspective_rh_gl, "fov_y_radians", "aspect_ratio", "z_near",
                 "z_far">,
    Static<"perspective_infinite_lh", &m4::perspective_infinite_lh, "fov_y_radians", "aspect_ratio",
                 "z_near">,
    Static<"perspective_infinite_rh", &m4::perspective_infinite_rh, "fov_y_radians", "aspect_ratio",
                 "z_near">,
    Static<"perspective_infinite_reverse_lh", &m4::perspective_infinite_reverse_lh, "fov_y_radians",
                 "aspect_ratio", "z_near">,
    Static<"perspective_infinite_reverse_rh", &m4::perspective_infinite_reverse_rh, "fov_y_radians",
                 "aspect_ratio", "z_near">,
    Static<"orthographic_lh", &m4::orthographic_lh, "left", "right", "bottom", "top", "near",
                 "far">,
    Static<"orthographic_rh", &m4::orthographic_rh, "left", "right", "bottom", "top", "near",
                 "far">,
    Static<"orthographic_rh_gl", &m4::orthographic_rh_gl, "left", "right", "bottom", "top", "near",
                 "far">,
    Static<"look_at_lh", &m4::look_at_lh, "eye", "center", "up">,
    Static<"look_at_rh", &m4::look_at_rh, "eye", "center", "up">,
    Static<"look_to_lh", &m4::look_to_lh, "eye", "dir", "up">,
    Static<"look_to_rh", &m4::look_to_rh, "eye", "dir", "up">>::table,
    .getters = getters::table,
    .attrs = constants,
};

// own sets no slots, so construction, repr, hash, comparison and the operators all come from
// shared<Mat4>.
const MethodBlock* const blocks[] = {&mc::shared<Mat4>, &own};

}  // namespace

// The axis names must keep the order of Traits<Mat4>::axes, because construct turns argument i
// into column i and takes __pickle_state__ from bound[4]. Mat4(a, b, c) without a state raises
// ValueError, as w_axis is missing. With a state, axes that are given are still converted, so a
// bad one fails, but the matrix comes from the state alone.
constinit ClassDef mat4_class = describe<vmath::Mat4>("Mat4(x_axis=None, y_axis=None, z_axis=None, w_axis=None, *, __pickle_state__=None)\n--\n\n", blocks,
                                                      fields<"x_axis", "y_axis", "z_axis", "w_axis">);

}  // namespace kv
