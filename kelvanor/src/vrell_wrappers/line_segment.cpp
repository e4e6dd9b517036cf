/*
 * Defines the Python class of the finite segment, from argument parsing to the class description.
 * Python values arrive in double precision, are narrowed for the vrell geometry calls, and vectors
 * are widened again on the way out. The constructor accepts either two points or a pickled state,
 * and the same state is what `__getnewargs_ex__` supplies. Everything is gathered in one method
 * block, since nothing here comes from a shared frame.
 */
#include "vrell_wrappers/line_segment.h"

#include "shapes/abs_diff_eq.h"
#include "shapes/bounding.h"
#include "shapes/bounds.h"
#include "shapes/transform.h"
#include "stretch/primitive.h"
#include "vrell_wrappers/collides_method.h"
#include "vrell_wrappers/cuboid.h"
#include "vrell_wrappers/shape_class.h"
#include "vrell_wrappers/sphere.h"

#include <tuple>

namespace kv {

namespace {

using vrell::LineSegment;
using namespace shape_class;

// LineSegment(p1=None, p2=None, *, __pickle_state__=None): p1 and p2 are the record's start
// and end.
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static constexpr const char* params[] = {"p1", "p2"};
    static constexpr FunctionDescription desc{"LineSegment", "__new__", params, 0, pickle_state_kw};
    // One slot for each of the two parameters, plus a last one for the keyword-only pickle state.
    PyObject* bound[3];
    if (!bind(desc, args, kwargs, bound)) return nullptr;
    std::optional<vmath::Vec3> p1, p2;
    std::optional<LineSegment> state;
    // Conversion runs in order and stops at the first failure, so a malformed p1 is an error even
    // when a state is also given.
    if (!convert_optional(bound[0], "p1", p1) || !convert_optional(bound[1], "p2", p2) || !read_state(bound[2], state))
        return nullptr;
    // A state wins over p1 and p2, which are then ignored; this must come before the check for
    // missing points.
    if (state) return new_of_type(type, *state);
    // raise does not return, so both optionals hold a value when they are dereferenced below.
    // Giving p1 alone ends here with ValueError.
    if (!p1 || !p2) raise(PyExc_ValueError, "LineSegment requires p1, p2 arguments");
    return new_of_type(type, LineSegment{vrell::narrow(*p1), vrell::narrow(*p2)});
}

// The text uses the record's names, start and end, so it does not read back as a constructor call,
// which takes p1 and p2.
PyObject* repr(PyObject* self) {
    const LineSegment& s = record<LineSegment>(self);
    return Text("LineSegment").point("start", s.start).point("end", s.end).finish();
}

std::tuple<vmath::Vec3, double> bounding_sphere(const LineSegment& s) {
    const vrell::Sphere b = vrell::item_bounding_sphere(s);
    return {vrell::widen(b.center), b.radius};
}

PyObject* stretch(const LineSegment& s, const vmath::Vec3& translation) {
    return one_shape_list(vrell::line_segment_stretch(s, vrell::narrow(translation)));
}

const PyType_Slot slots[] = {
    {Py_tp_new, slot_fn(&new_entry<&construct>)},
    {Py_tp_repr, slot_fn(&unary_entry<&repr>)},
};

// bounding_sphere and broadphase rest on the same computation: the first hands Python a (center,
// radius) tuple, the second a Sphere object.
const MethodBlock own{
    .methods = Methods<LineSegment,
    Method<"collides", &collides<vrell::LineSegment>, "other">,
    Method<"bounding_sphere", &bounding_sphere>,
    Method<"broadphase", [](const LineSegment& s) { return vrell::item_bounding_sphere(s); }>,
    Method<"obb", [](const LineSegment& s) { return vrell::obb_of(s); }>,
    Method<"aabb", [](const LineSegment& s) { return vrell::aabb_of(s); }>,
    Method<"scaled", [](const LineSegment& s, double factor) { return vrell::scaled(s, f32(factor)); }, "factor">,
    Method<"translated",
           [](const LineSegment& s, const vmath::Vec3& offset) { return vrell::translated(s, vrell::narrow(offset)); },
           "offset">,
    Method<"rotated_mat", [](const LineSegment& s, const vmath::Mat3& mat) { return vrell::rotated(s, vrell::narrow(mat)); },
           "mat">,
    Method<"rotated_quat",
           [](const LineSegment& s, const vmath::Quat& quat) { return vrell::rotated(s, vrell::narrow(quat)); }, "quat">,
    Method<"transformed",
           [](const LineSegment& s, const vmath::Affine3& mat) { return vrell::transformed(s, vrell::narrow(mat)); },
           "mat">,
    Method<"stretch", &stretch, "translation">,
    Method<"abs_diff_eq",
           [](const LineSegment& s, const LineSegment& rhs, double max_abs_diff) {
               // The tolerance is narrowed too, so 0.1 is compared as the nearest single-precision
               // value, about 0.1000000015.
               return vrell::abs_diff_eq(s, rhs, f32(max_abs_diff));
           },
           "rhs", "max_abs_diff">,
    Method<"__getnewargs_ex__", &state_args<LineSegment>>>::table,
    .getters = Getters<LineSegment, Getter<"p1", [](const LineSegment& s) { return vrell::widen(s.start); }>,
                       Getter<"p2", [](const LineSegment& s) { return vrell::widen(s.end); }>>::table,
    .slots = slots,
};

const MethodBlock* const blocks[] = {&own};

}  // namespace

// The field names match the getters p1 and p2, not the record's members.
constinit ClassDef line_segment_class = describe<LineSegment>(
    "LineSegment(p1=None, p2=None, *, __pickle_state__=None)\n--\n\n", blocks, fields<"p1", "p2">);

}  // namespace kv
