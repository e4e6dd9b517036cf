// The members Capsule and Cylinder share: the constructor from p1, p2 and radius, the getters,
// the measures and bounds, `from_center_orientation`, the five transforms, `stretch`,
// `abs_diff_eq`, the text form and the pickle state. The record stores dir = p2 - p1.
#pragma once
#include "shapes/abs_diff_eq.h"
#include "shapes/bounding.h"
#include "shapes/bounds.h"
#include "shapes/orientation.h"
#include "shapes/transform.h"
#include "stretch/primitive.h"
#include "vrell_wrappers/capsule.h"
#include "vrell_wrappers/cuboid.h"
#include "vrell_wrappers/shape_class.h"
#include "vrell_wrappers/sphere.h"

#include <cstddef>
#include <string>
#include <tuple>

namespace kv::axis_shape_class {

using namespace shape_class;

// Recovers the kind parameter from a record type, for vrell functions that are templated on the
// kind. The primary template has no definition, so a record that is not an AxisShape stops the
// build.
template <class R>
struct KindOf;
template <class K>
struct KindOf<vrell::AxisShape<K>> {
    using type = K;
};
template <class R>
using kind_of = typename KindOf<R>::type;

// Per-class text for the shared constructor. Another class built on these templates needs its own
// specialization, as there is no default.
template <class R>
struct Names;
template <>
struct Names<vrell::Capsule> {
    static constexpr const char* missing = "Capsule requires p1, p2, radius arguments";
};
template <>
struct Names<vrell::Cylinder> {
    static constexpr const char* missing = "Cylinder requires p1, p2, radius arguments";
};

// Capsule(p1=None, p2=None, radius=None, *, __pickle_state__=None) and Cylinder(...): the
// arguments converted in order, then a state (taken as stored, rdv and z_aligned included), else
// the record from the narrowed ends and radius.
template <class R>
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static constexpr const char* params[] = {"p1", "p2", "radius"};
    static constexpr FunctionDescription desc{Bound<R>::name.v, "__new__", params, 0, pickle_state_kw};
    // One slot more than `params`: indices 0 to 2 are p1, p2 and radius, and index 3 is the
    // keyword-only state.
    PyObject* bound[4];
    if (!bind(desc, args, kwargs, bound)) return nullptr;
    std::optional<vmath::Vec3> p1, p2;
    std::optional<double> radius;
    std::optional<R> state;
    // The chain stops at the first failure with its error set. The three shape arguments are
    // converted even when a state is given, so an unconvertible p1 fails the call before the state
    // is read.
    if (!convert_optional(bound[0], "p1", p1) || !convert_optional(bound[1], "p2", p2) ||
        !convert_optional(bound[2], "radius", radius) || !read_state(bound[3], state))
        return nullptr;
    // This comes before the check for missing arguments, because unpickling passes the state
    // alone. A state also wins over any p1, p2 and radius given beside it.
    if (state) return new_of_type(type, *state);
    // `raise` does not return, so all three optionals hold values below.
    if (!p1 || !p2 || !radius) raise(PyExc_ValueError, Names<R>::missing);
    return new_of_type(type, vrell::derive_capsule_fields<kind_of<R>>(vrell::narrow(*p1), vrell::narrow(*p2),
                                                                              f32(*radius)));
}

template <class R>
PyObject* repr(PyObject* self) {
    // p2 is rebuilt as p1 + dir, so it can differ from the p2 passed in. With p1.x = 1 and p2.x =
    // 1e-8, dir.x rounds to -1 in single precision and p2.x prints as 0.
    const R& c = record<R>(self);
    return Text(Bound<R>::name.v)
        .point("p1", c.p1)
        .point("p2", vrell::add(c.p1, c.dir))
        .number("radius", c.radius)
        .finish();
}

// A record of the same kind when t runs along the axis; otherwise four Capsules and the
// ConvexPolytope around the swept axis.
template <class R>
PyObject* stretch(const R& c, const vmath::Vec3& translation) {
    auto swept = vrell::capsule_cylinder_stretch(c, vrell::narrow(translation));
    // A translation along the axis still gives a list, of one shape, so callers handle both
    // outcomes alike.
    if (R* same = std::get_if<R>(&swept)) return shape_list({vrell::AnyShape(*same)});
    // Bound by non-const reference so that the polytope can be moved out of `swept` below.
    vrell::SweptCapsule& hull = std::get<vrell::SweptCapsule>(swept);
    // The edges are copied, since an initializer list cannot be moved from. They are Capsules for
    // a Cylinder too, and come before the polytope, which ends up at index 4.
    std::vector<vrell::AnyShape> shapes{hull.edges[0], hull.edges[1], hull.edges[2], hull.edges[3]};
    shapes.emplace_back(std::move(hull.polytope));
    return shape_list(std::move(shapes));
}

// Gives Python a (center, radius) tuple, where `broadphase` returns the same sphere as a shape
// object. Widening to double is exact, so a radius stored as 0.1f reads as about 0.100000001.
template <class R>
std::tuple<vmath::Vec3, double> bounding_sphere(const R& c) {
    const vrell::Sphere s = vrell::item_bounding_sphere(c);
    return {vrell::widen(s.center), s.radius};
}

template <class R>
const PyType_Slot slots[] = {
    {Py_tp_new, slot_fn(&new_entry<&construct<R>>)},
    {Py_tp_repr, slot_fn(&unary_entry<&repr<R>>)},
};

// Doubles coming from Python are narrowed in each lambda before they meet the single-precision
// record. `radius` is read directly at its offset as a float, so the field's type and the Member
// entry must change together; p2 needs a getter because it is not stored.
template <class R>
const MethodBlock frame{
    .methods = Methods<R,
    Method<"length", [](const R& c) { return vrell::length(c.dir); }>,
    Method<"bounding_sphere", &bounding_sphere<R>>,
    Method<"broadphase", [](const R& c) { return vrell::item_bounding_sphere(c); }>,
    Method<"obb", [](const R& c) { return vrell::obb_of(c); }>,
    Method<"aabb", [](const R& c) { return vrell::aabb_of(c); }>,
    Static<"from_center_orientation",
           [](const vmath::Vec3& center, const vmath::Mat3& orientation, double length, double radius) {
               // The kind is spelled out because no argument carries it. Center, orientation and
               // sizes go in as doubles, unlike in the constructor, which narrows first.
               return vrell::axis_shape_from_center_orientation<kind_of<R>>(center, orientation, length, radius);
           },
           "center", "orientation", "length", "radius">,
    Method<"scaled", [](const R& c, double factor) { return vrell::scaled(c, f32(factor)); }, "factor">,
    Method<"translated", [](const R& c, const vmath::Vec3& offset) { return vrell::translated(c, vrell::narrow(offset)); },
           "offset">,
    Method<"rotated_mat", [](const R& c, const vmath::Mat3& mat) { return vrell::rotated(c, vrell::narrow(mat)); }, "mat">,
    Method<"rotated_quat", [](const R& c, const vmath::Quat& quat) { return vrell::rotated(c, vrell::narrow(quat)); },
           "quat">,
    Method<"transformed", [](const R& c, const vmath::Affine3& mat) { return vrell::transformed(c, vrell::narrow(mat)); },
           "mat">,
    Method<"stretch", &stretch<R>, "translation">,
    Method<"abs_diff_eq",
           [](const R& c, const R& rhs, double max_abs_diff) { return vrell::abs_diff_eq(c, rhs, f32(max_abs_diff)); },
           "rhs", "max_abs_diff">,
    Method<"__getnewargs_ex__", &state_args<R>>>::table,
    .getters = Getters<R, Getter<"p1", [](const R& c) { return vrell::widen(c.p1); }>,
                       Getter<"p2", [](const R& c) { return vrell::widen(vrell::add(c.p1, c.dir)); }>>::table,
    .members = Members<R, Member<"radius", offsetof(R, radius), float>>::table,
    .slots = slots<R>,
};

}  // namespace kv::axis_shape_class
