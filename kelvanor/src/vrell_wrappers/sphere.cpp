/*
 * Defines the Python class Sphere over the f32 record. Doubles coming from Python are narrowed
 * before they reach the vrell functions, and the center is widened again on the way out. construct
 * builds a sphere from a pickle state or from both fields, and __getnewargs_ex__ hands out the
 * state that construct reads back, so the two have to agree on its format.
 */
#include "vrell_wrappers/sphere.h"

#include "shapes/abs_diff_eq.h"
#include "shapes/bounds.h"
#include "shapes/transform.h"
#include "stretch/primitive.h"
#include "vrell_wrappers/capsule.h"
#include "vrell_wrappers/collides_method.h"
#include "vrell_wrappers/cuboid.h"
#include "vrell_wrappers/shape_class.h"

#include <cstddef>

namespace kv {

namespace {

using vrell::Sphere;
using namespace shape_class;

// Sphere(center=None, radius=None, *, __pickle_state__=None): a state replaces the arguments,
// which are still converted first.
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static constexpr const char* params[] = {"center", "radius"};
    static constexpr FunctionDescription desc{"Sphere", "__new__", params, 0, pickle_state_kw};
    // Two slots for params and a third for the keyword-only state, read below as bound[2].
    PyObject* bound[3];
    if (!bind(desc, args, kwargs, bound)) return nullptr;
    std::optional<vmath::Vec3> center;
    std::optional<double> radius;
    std::optional<Sphere> state;
    // The chain stops at the first failure, so a bad center is reported before a bad radius, and
    // both before a bad state.
    if (!convert_optional(bound[0], "center", center) || !convert_optional(bound[1], "radius", radius) ||
        !read_state(bound[2], state))
        return nullptr;
    // The state is looked at before the missing-field checks, because unpickling passes neither
    // center nor radius.
    if (state) return new_of_type(type, *state);
    // raise has to leave the function: both optionals are dereferenced below without another test.
    if (!center) raise(PyExc_ValueError, "Sphere requires center argument");
    if (!radius) raise(PyExc_ValueError, "Sphere requires radius argument");
    return new_of_type(type, Sphere{vrell::narrow(*center), f32(*radius)});
}

PyObject* repr(PyObject* self) {
    const Sphere& s = record<Sphere>(self);
    // The temporary Text lives until the end of the full expression, so the references that point
    // and number return stay valid through finish.
    return Text("Sphere").point("center", s.center).number("radius", s.radius).finish();
}

PyObject* stretch(const Sphere& s, const vmath::Vec3& translation) {
    return one_shape_list(vrell::sphere_stretch(s, vrell::narrow(translation)));
}

const PyType_Slot slots[] = {
    {Py_tp_new, slot_fn(&new_entry<&construct>)},
    {Py_tp_repr, slot_fn(&unary_entry<&repr>)},
};

// For a sphere, obb gives the same box as aabb, and broadphase gives the sphere itself. radius is
// read straight from its offset in the record, so the field must stay a float; center goes through
// a getter because a widened vector is built on each read.
const MethodBlock own{
    .methods = Methods<Sphere,
    Method<"collides", &collides<vrell::Sphere>, "other">,
    Method<"scaled", [](const Sphere& s, double factor) { return vrell::scaled(s, f32(factor)); }, "factor">,
    Method<"translated", [](const Sphere& s, const vmath::Vec3& offset) { return vrell::translated(s, vrell::narrow(offset)); },
           "offset">,
    Method<"rotated_mat", [](const Sphere& s, const vmath::Mat3& mat) { return vrell::rotated(s, vrell::narrow(mat)); }, "mat">,
    Method<"rotated_quat", [](const Sphere& s, const vmath::Quat& quat) { return vrell::rotated(s, vrell::narrow(quat)); },
           "quat">,
    Method<"transformed", [](const Sphere& s, const vmath::Affine3& mat) { return vrell::transformed(s, vrell::narrow(mat)); },
           "mat">,
    Method<"stretch", &stretch, "translation">,
    Method<"aabb", [](const Sphere& s) { return vrell::aabb_of(s); }>,
    Method<"obb", [](const Sphere& s) { return vrell::aabb_of(s); }>,
    Method<"broadphase", [](const Sphere& s) { return s; }>,
    Method<"abs_diff_eq",
           [](const Sphere& s, const Sphere& rhs, double max_abs_diff) { return vrell::abs_diff_eq(s, rhs, f32(max_abs_diff)); },
           "rhs", "max_abs_diff">,
    Method<"__getnewargs_ex__", &state_args<Sphere>>>::table,
    .getters = Getters<Sphere, Getter<"center", [](const Sphere& s) { return vrell::widen(s.center); }>>::table,
    .members = Members<Sphere, Member<"radius", offsetof(Sphere, radius), float>>::table,
    .slots = slots,
};

const MethodBlock* const blocks[] = {&own};

}  // namespace

constinit ClassDef sphere_class = describe<vrell::Sphere>(
    "Sphere(center=None, radius=None, *, __pickle_state__=None)\n--\n\n", blocks, fields<"center", "radius">);

}  // namespace kv
