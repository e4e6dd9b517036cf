// The members Line and Ray share: the constructor from origin and dir, the getters, the five
// transforms, `stretch`, `abs_diff_eq`, the text form and the pickle state.
#pragma once
#include "shapes/abs_diff_eq.h"
#include "shapes/transform.h"
#include "stretch/primitive.h"
#include "vrell_wrappers/line.h"
#include "vrell_wrappers/ray.h"
#include "vrell_wrappers/shape_class.h"

#include <string>

namespace kv::path_shape_class {

using namespace shape_class;

// Left undefined on purpose for other types: instantiating construct for a record without a
// specialization fails to compile.
template <class R>
struct Names;
template <>
struct Names<vrell::Line> {
    static constexpr const char* missing = "Line requires origin, dir arguments";
};
template <>
struct Names<vrell::Ray> {
    static constexpr const char* missing = "Ray requires origin, dir arguments";
};

// Line(origin=None, dir=None, *, __pickle_state__=None) and Ray(...).
template <class R>
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static constexpr const char* params[] = {"origin", "dir"};
    // The class name comes from Bound<R>, so one template describes Line and Ray calls under their
    // own names.
    static constexpr FunctionDescription desc{Bound<R>::name.v, "__new__", params, 0, pickle_state_kw};
    PyObject* bound[3];
    if (!bind(desc, args, kwargs, bound)) return nullptr;
    std::optional<vmath::Vec3> origin, dir;
    std::optional<R> state;
    // Each argument is converted before the state is considered, so a bad origin or dir fails the
    // call even if a valid state accompanies it.
    if (!convert_optional(bound[0], "origin", origin) || !convert_optional(bound[1], "dir", dir) ||
        !read_state(bound[2], state))
        return nullptr;
    // The state alone defines the record here; any origin and dir passed beside it are dropped.
    if (state) return new_of_type(type, *state);
    // Neither argument has a usable default: Line(origin=o) raises ValueError. Because raise does
    // not return, the dereferences below are valid.
    if (!origin || !dir) raise(PyExc_ValueError, Names<R>::missing);
    // No unit-length step is applied to dir here: (0, 0, 2) is passed on as (0, 0, 2), not (0, 0,
    // 1).
    return new_of_type(type, R{vrell::narrow(*origin), vrell::narrow(*dir)});
}

// Works for both kinds because both records name their members origin and dir.
template <class R>
PyObject* repr(PyObject* self) {
    const R& l = record<R>(self);
    return Text(Bound<R>::name.v).point("origin", l.origin).point("dir", l.dir).finish();
}

// These two overloads choose the vrell function from the record type, which lets stretch stay a
// single template. Another path shape would need its own overload.
inline auto sweep(const vrell::Line& l, vrell::Vec3f t) { return vrell::line_stretch(l, t); }
inline auto sweep(const vrell::Ray& r, vrell::Vec3f t) { return vrell::ray_stretch(r, t); }

// The receiver's kind when t runs along dir; otherwise the ConvexPolygon of the swept band.
template <class R>
PyObject* stretch(const R& l, const vmath::Vec3& translation) {
    return one_shape_list(sweep(l, vrell::narrow(translation)));
}

// A separate array exists per record type, since the constructor and text form are instantiated
// for R.
template <class R>
const PyType_Slot slots[] = {
    {Py_tp_new, slot_fn(&new_entry<&construct<R>>)},
    {Py_tp_repr, slot_fn(&unary_entry<&repr<R>>)},
};

// A class takes this block by listing the address of frame<R> among its blocks, as Line does. It
// has no collides entry, so Line registers that in its own block. Adding a member here adds it to
// each class that lists the frame.
template <class R>
const MethodBlock frame{
    .methods = Methods<R,
    Method<"scaled", [](const R& l, double factor) { return vrell::scaled(l, f32(factor)); }, "factor">,
    Method<"translated", [](const R& l, const vmath::Vec3& offset) { return vrell::translated(l, vrell::narrow(offset)); },
           "offset">,
    Method<"rotated_mat", [](const R& l, const vmath::Mat3& mat) { return vrell::rotated(l, vrell::narrow(mat)); }, "mat">,
    Method<"rotated_quat", [](const R& l, const vmath::Quat& quat) { return vrell::rotated(l, vrell::narrow(quat)); },
           "quat">,
    Method<"transformed", [](const R& l, const vmath::Affine3& mat) { return vrell::transformed(l, vrell::narrow(mat)); },
           "mat">,
    Method<"stretch", &stretch<R>, "translation">,
    Method<"abs_diff_eq",
           [](const R& l, const R& rhs, double max_abs_diff) { return vrell::abs_diff_eq(l, rhs, f32(max_abs_diff)); },
           "rhs", "max_abs_diff">,
    Method<"__getnewargs_ex__", &state_args<R>>>::table,
    .getters = Getters<R, Getter<"origin", [](const R& l) { return vrell::widen(l.origin); }>,
                       Getter<"dir", [](const R& l) { return vrell::widen(l.dir); }>>::table,
    .slots = slots<R>,
};

}  // namespace kv::path_shape_class
