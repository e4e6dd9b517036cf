/*
 * Defines the Python class of the half-space, with a constructor that takes a normal and offset or
 * a pickled state. Methods narrow their double-precision arguments, call the vrell function for
 * planes and return the result to Python. Unlike Line, the class has no shared frame, so its
 * transforms, comparison, pickling and slots sit in a single block.
 */
#include "vrell_wrappers/plane.h"

#include "shapes/abs_diff_eq.h"
#include "shapes/construct.h"
#include "shapes/transform.h"
#include "stretch/primitive.h"
#include "vrell_wrappers/collides_method.h"
#include "vrell_wrappers/shape_class.h"

#include <cstddef>

namespace kv {

namespace {

using vrell::Plane;
using namespace shape_class;

// Plane(normal=None, d=0.0, *, __pickle_state__=None): `d` given as None is refused.
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static constexpr const char* params[] = {"normal", "d"};
    static constexpr FunctionDescription desc{"Plane", "__new__", params, 0, pickle_state_kw};
    PyObject* bound[3];
    if (!bind(desc, args, kwargs, bound)) return nullptr;
    std::optional<vmath::Vec3> normal;
    // A plain double rather than an optional: it starts at the signature's default, and there is
    // no empty state for None to map to.
    double d = 0.0;
    std::optional<Plane> state;
    if (!convert_optional(bound[0], "normal", normal)) return nullptr;
    // Arg<double>::get is not told which parameter it reads, so the name is added to the error
    // here; convert_optional takes the name itself.
    if (!Arg<double>::get(bound[1], d)) {
        add_param_note("d");
        return nullptr;
    }
    if (!read_state(bound[2], state)) return nullptr;
    // Tested before the normal, because a call that restores a pickled plane need not pass one.
    if (state) return new_of_type(type, *state);
    // Only the normal is required. Plane(normal=n) keeps d at 0.0, which puts the boundary through
    // the origin.
    if (!normal) raise(PyExc_ValueError, "Plane requires normal argument");
    // The normal is stored without a unit-length step here, and d is relative to its length:
    // normal (0, 0, 2) with d = 4 means 2z <= 4, that is z <= 2.
    return new_of_type(type, Plane{vrell::narrow(*normal), f32(d)});
}

PyObject* repr(PyObject* self) {
    const Plane& p = record<Plane>(self);
    return Text("Plane").point("normal", p.normal).number("d", p.d).finish();
}

const PyType_Slot slots[] = {
    {Py_tp_new, slot_fn(&new_entry<&construct>)},
    {Py_tp_repr, slot_fn(&unary_entry<&repr>)},
};

// The two fields are exposed differently: normal through a getter that widens it, d as a member
// read at its offset in the record. The member entry states the type as float, so it must change
// together with the type of Plane::d.
const MethodBlock own{
    .methods = Methods<Plane,
    Method<"collides", &collides<vrell::Plane>, "other">,
    Static<"from_point_normal",
           [](const vmath::Vec3& point, const vmath::Vec3& normal) {
               return vrell::plane_from_point_normal(vrell::narrow(point), vrell::narrow(normal));
           },
           "point", "normal">,
    Method<"scaled", [](const Plane& p, double factor) { return vrell::scaled(p, f32(factor)); }, "factor">,
    Method<"translated", [](const Plane& p, const vmath::Vec3& offset) { return vrell::translated(p, vrell::narrow(offset)); },
           "offset">,
    Method<"rotated_mat", [](const Plane& p, const vmath::Mat3& mat) { return vrell::rotated(p, vrell::narrow(mat)); }, "mat">,
    Method<"rotated_quat", [](const Plane& p, const vmath::Quat& quat) { return vrell::rotated(p, vrell::narrow(quat)); },
           "quat">,
    Method<"transformed", [](const Plane& p, const vmath::Affine3& mat) { return vrell::transformed(p, vrell::narrow(mat)); },
           "mat">,
    Method<"stretch",
           [](const Plane& p, const vmath::Vec3& translation) {
               // The single result is wrapped as an AnyShape to form a one-element list, so
               // callers handle a stretch as a list here as they do for other shapes.
               return shape_list({vrell::AnyShape(vrell::plane_stretch(p, vrell::narrow(translation)))});
           },
           "translation">,
    Method<"abs_diff_eq",
           [](const Plane& p, const Plane& rhs, double max_abs_diff) { return vrell::abs_diff_eq(p, rhs, f32(max_abs_diff)); },
           "rhs", "max_abs_diff">,
    Method<"__getnewargs_ex__", &state_args<Plane>>>::table,
    .getters = Getters<Plane, Getter<"normal", [](const Plane& p) { return vrell::widen(p.normal); }>>::table,
    .members = Members<Plane, Member<"d", offsetof(Plane, d), float>>::table,
    .slots = slots,
};

const MethodBlock* const blocks[] = {&own};

}  // namespace

constinit ClassDef plane_class =
    describe<Plane>("Plane(normal=None, d=0.0, *, __pickle_state__=None)\n--\n\n", blocks, fields<"normal", "d">);

}  // namespace kv
