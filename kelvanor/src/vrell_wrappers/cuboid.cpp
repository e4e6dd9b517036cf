/*
 * Puts vrell's oriented box before Python as the Cuboid class. Input arrives as Python sequences,
 * is read in double precision by the Arg readers and is narrowed to f32 before it is stored or
 * passed on. The box keeps an axis_aligned flag beside its axes, which construct derives from
 * them, while a pickled state is taken over whole. Transforms return new boxes from vrell, and the
 * getters build a fresh result at each access, so changing a returned list does not reach the box.
 */
#include "vrell_wrappers/cuboid.h"

#include "cuboid/pair_tests.h"
#include "shapes/bounding.h"
#include "shapes/bounds.h"
#include "shapes/construct.h"
#include "shapes/point_queries.h"
#include "shapes/transform.h"
#include "stretch/primitive.h"
#include "vrell_wrappers/collides_method.h"
#include "vrell_wrappers/shape_class.h"
#include "vrell_wrappers/sphere.h"

namespace kv {

namespace {

using vrell::Cuboid;
using vrell::Vec3f;
using namespace shape_class;

// `axes`: three sequences of exactly three numbers, the k-th being axis k.
struct AxesArg {
    // The axes lie one after another: axis k starts at v[3 * k], so v[4] is the y of axis 1.
    double v[9];
};
// `half_extents`: a sequence of exactly three numbers.
struct TripleArg {
    double v[3];
};
// `size`: a tuple (or a subclass of it) of exactly three numbers.
struct SizeTuple {
    // Same storage as TripleArg but a separate type, because the reading rule differs: a list of
    // three numbers will do for half_extents, while size must be a tuple.
    double v[3];
};

}  // namespace

// The three readers are specialized in kv, between the two unnamed namespaces, since Arg cannot be
// specialized from inside one of them.
template <>
struct Arg<AxesArg> {
    static bool get(PyObject* o, AxesArg& out) { return read_axes(o, out.v); }
};
template <>
struct Arg<TripleArg> {
    static bool get(PyObject* o, TripleArg& out) { return read_f64_sequence(o, 3, out.v); }
};
template <>
struct Arg<SizeTuple> {
    static bool get(PyObject* o, SizeTuple& out) {
        // PyTuple_Check accepts subclasses too, such as a named tuple. It has to come first,
        // because the GET_SIZE and GET_ITEM macros below do not check the type themselves.
        if (!PyTuple_Check(o)) {
            raise_type_mismatch(o, "tuple");
            return false;
        }
        const Py_ssize_t n = PyTuple_GET_SIZE(o);
        // A wrong length is a ValueError, unlike the mismatch error for a wrong type: (1, 2) fails
        // here and [1, 2, 3] above.
        if (n != 3) {
            PyErr_Format(PyExc_ValueError, "expected tuple of length %d, but got tuple of length %zd", 3, n);
            return false;
        }
        // The items are borrowed from the tuple, so none is released. If a later item fails, out
        // already holds the earlier ones and must not be used.
        for (Py_ssize_t i = 0; i < 3; ++i)
            if (!read_f64(PyTuple_GET_ITEM(o, i), out.v[i])) return false;
        return true;
    }
};

namespace {

// Reads exactly three doubles from v, which may point into the middle of a longer array, as
// construct does with the axes.
Vec3f f32_point(const double* v) { return {f32(v[0]), f32(v[1]), f32(v[2])}; }

// Cuboid(center=None, axes=None, half_extents=None, *, __pickle_state__=None).
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static constexpr const char* params[] = {"center", "axes", "half_extents"};
    static constexpr FunctionDescription desc{"Cuboid", "__new__", params, 0, pickle_state_kw};
    PyObject* bound[4];
    if (!bind(desc, args, kwargs, bound)) return nullptr;
    std::optional<vmath::Vec3> center;
    std::optional<AxesArg> axes;
    std::optional<TripleArg> half_extents;
    std::optional<Cuboid> state;
    // All arguments are converted even when a state is present, so a malformed center fails the
    // call before the state is looked at.
    if (!convert_optional(bound[0], "center", center) || !convert_optional(bound[1], "axes", axes) ||
        !convert_optional(bound[2], "half_extents", half_extents) || !read_state(bound[3], state))
        return nullptr;
    // The state is used as it was stored, flag included, and comes before the missing-argument
    // check so that it can be given alone.
    if (state) return new_of_type(type, *state);
    if (!center || !axes || !half_extents) raise(PyExc_ValueError, "Cuboid requires center, axes, half_extents arguments");
    const double* a = axes->v;
    const Vec3f size_half = f32_point(half_extents->v);
    // Offsets 0, 3 and 6 pick out the three axes, which are stored as given, without being
    // normalised here. The final false only fills the flag until the next line.
    Cuboid b{vrell::narrow(*center), {f32_point(a), f32_point(a + 3), f32_point(a + 6)}, size_half, false};
    // Derived from the narrowed axes, which are the ones the box keeps, so flag and axes agree.
    // Code that changes the axes in place has to derive it again.
    b.axis_aligned = vrell::derive_axis_aligned(b.axes);
    return new_of_type(type, b);
}

PyObject* repr(PyObject* self) {
    const Cuboid& b = record<Cuboid>(self);
    // The axes are left out, so two boxes that differ only in their turn print alike.
    return Text("Cuboid").point("center", b.center).point("half_extents", b.half_extents).finish();
}

Cuboid from_center_size_orientation(const vmath::Vec3& center, const SizeTuple& size, const vmath::Mat3& orientation) {
    const vrell::Mat3f m = vrell::narrow(orientation);
    // The columns of the matrix become the axes. A quarter turn about z has the columns (0, 1, 0),
    // (-1, 0, 0) and (0, 0, 1), and these are axes 0, 1 and 2 in that order. The size is passed on
    // without being halved here.
    const Vec3f axes[3] = {m.c0, m.c1, m.c2};
    return vrell::cuboid_from_center_size_axes(vrell::narrow(center), f32_point(size.v), axes);
}

PyObject* corners(const Cuboid& b) {
    const auto c = vrell::cuboid_corners(b);
    PyObject* list = PyList_New(8);
    for (std::size_t i = 0; list && i < 8; ++i) {
        // Each corner is widened to double and becomes a vector object, in the order
        // cuboid_corners gives them. A failure drops the list and ends the loop, returning null.
        PyObject* item = to_python(vmath::Vec3{c[i].x, c[i].y, c[i].z});
        if (!item) Py_CLEAR(list);
        else PyList_SET_ITEM(list, i, item);
    }
    return list;
}

PyObject* stretch(const Cuboid& b, const vmath::Vec3& translation) {
    return one_shape_list(vrell::cuboid_stretch(b, vrell::narrow(translation)));
}

const PyType_Slot slots[] = {
    {Py_tp_new, slot_fn(&new_entry<&construct>)},
    {Py_tp_repr, slot_fn(&unary_entry<&repr>)},
};

// The bounding_sphere_radius method is the length of the half extents, the distance from centre to
// corner when the axes are orthonormal: (1, 2, 2) gives 3. The obb method returns a copy of the
// box itself, as a cuboid is its own oriented box.
const MethodBlock own{
    .methods = Methods<Cuboid,
    Method<"collides", &collides<vrell::Cuboid>, "other">,
    Static<"from_aabb",
           [](const vmath::Vec3& min, const vmath::Vec3& max) {
               return vrell::cuboid_from_aabb(vrell::narrow(min), vrell::narrow(max));
           },
           "min", "max">,
    Static<"from_center_size_orientation", &from_center_size_orientation, "center", "size", "orientation">,
    Method<"corners", &corners>,
    Method<"bounding_sphere_radius", [](const Cuboid& b) { return vrell::length(b.half_extents); }>,
    Method<"point_dist_sq",
           [](const Cuboid& b, const vmath::Vec3& point) { return vrell::cuboid_point_dist_sq(b, vrell::narrow(point)); },
           "point">,
    Method<"contains_point",
           [](const Cuboid& b, const vmath::Vec3& point) { return vrell::cuboid_contains_point(b, vrell::narrow(point)); },
           "point">,
    Method<"scaled", [](const Cuboid& b, double factor) { return vrell::scaled(b, f32(factor)); }, "factor">,
    Method<"translated", [](const Cuboid& b, const vmath::Vec3& offset) { return vrell::translated(b, vrell::narrow(offset)); },
           "offset">,
    Method<"rotated_mat", [](const Cuboid& b, const vmath::Mat3& mat) { return vrell::rotated(b, vrell::narrow(mat)); }, "mat">,
    Method<"rotated_quat", [](const Cuboid& b, const vmath::Quat& quat) { return vrell::rotated(b, vrell::narrow(quat)); },
           "quat">,
    Method<"transformed", [](const Cuboid& b, const vmath::Affine3& mat) { return vrell::transformed(b, vrell::narrow(mat)); },
           "mat">,
    Method<"stretch", &stretch, "translation">,
    Method<"obb", [](const Cuboid& b) { return b; }>,
    Method<"aabb", [](const Cuboid& b) { return vrell::aabb_of(b); }>,
    Method<"broadphase", [](const Cuboid& b) { return vrell::item_bounding_sphere(b); }>,
    Method<"abs_diff_eq",
           [](const Cuboid& b, const Cuboid& rhs, double max_abs_diff) {
               // The tolerance is narrowed as well, so the comparison is made in the precision of
               // the stored fields.
               return vrell::cuboid_abs_diff_eq(b, rhs, f32(max_abs_diff));
           },
           "rhs", "max_abs_diff">,
    Method<"__getnewargs_ex__", &state_args<Cuboid>>>::table,
    .getters = Getters<Cuboid,
        Getter<"center", [](const Cuboid& b) { return vrell::widen(b.center); }>,
        Getter<"axes", [](const Cuboid& b) { return vec3_list({b.axes[0], b.axes[1], b.axes[2]}); }>,
        Getter<"half_extents",
               [](const Cuboid& b) { return float_list({b.half_extents.x, b.half_extents.y, b.half_extents.z}); }>,
        Getter<"full_extents",
               [](const Cuboid& b) {
                   const vrell::Vec3f h = b.half_extents;
                   // The factor 2.0 is a double, so the doubling is exact and even the largest
                   // finite f32 does not overflow.
                   return float_list({2.0 * h.x, 2.0 * h.y, 2.0 * h.z});
               }>,
        Getter<"orientation",
               [](const Cuboid& b) {
                   // The axes go back in as the three parts of the matrix in order, the reverse of
                   // what from_center_size_orientation takes out.
                   return vmath::Mat3{vrell::widen(b.axes[0]), vrell::widen(b.axes[1]), vrell::widen(b.axes[2])};
               }>,
        Getter<"axis_aligned", [](const Cuboid& b) { return b.axis_aligned; }>>::table,
    .slots = slots,
};

const MethodBlock* const blocks[] = {&own};

}  // namespace

// Constant initialization keeps the definition independent of the order in which source files are
// initialized. The order in fields differs from that of the constructor's parameters, so positions
// in one must not be used for the other.
constinit ClassDef cuboid_class = describe<Cuboid>(
    "Cuboid(center=None, axes=None, half_extents=None, *, __pickle_state__=None)\n--\n\n", blocks,
    fields<"center", "half_extents", "axes">);

}  // namespace kv
