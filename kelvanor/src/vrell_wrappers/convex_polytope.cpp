/*
 * Puts vrell's convex polytope, held as planes, corners and an oriented box, before Python as the
 * ConvexPolytope class. A new value comes from construct, which has the box fitted, from with_obb,
 * which takes the caller's box, or from a pickled state. Transforms edit a copy through mapped,
 * while stretch and swept both build on polytope_stretch, run under with_signals. The handwritten
 * swept has a method block beside the main one, and the class definition at the end joins the two.
 */
#include "vrell_wrappers/convex_polytope.h"

#include "convex_polytope/box_fit.h"
#include "convex_polytope/compare.h"
#include "stretch/polytope_stretch.h"
#include "convex_polytope/transform.h"
#include "frame/signals.h"
#include "pickle_state/convex_states.h"
#include "shapes/bounding.h"
#include "shapes/bounds.h"
#include "vrell_wrappers/collides_method.h"
#include "vrell_wrappers/cuboid.h"
#include "vrell_wrappers/shape_class.h"
#include "vrell_wrappers/sphere.h"

#include <string>
#include <utility>
#include <vector>

namespace kv {

namespace {

using vrell::ConvexPolytope;
using vrell::Plane;
using vrell::Vec3f;
using namespace shape_class;

// `planes`: a sequence (not a str) of (normal, offset) tuples, narrowed to f32.
struct PlanesArg {
    // Planes and corners each get a wrapper type, so that Arg can choose a different reader for
    // each of them by type alone.
    std::vector<Plane> planes;
};
// `vertices`: a sequence (not a str) of sequences of exactly three numbers, narrowed to f32.
struct VerticesArg {
    std::vector<Vec3f> vertices;
};

}  // namespace

// Both specializations stand in kv itself, outside the unnamed namespace, as the language
// requires, and ahead of the code that converts these types.
template <>
struct Arg<PlanesArg> {
    static bool get(PyObject* o, PlanesArg& out) { return read_planes(o, out.planes); }
};
template <>
struct Arg<VerticesArg> {
    static bool get(PyObject* o, VerticesArg& out) { return read_points_3d(o, out.vertices); }
};

namespace {

// ConvexPolytope(planes=None, vertices=None, *, __pickle_state__=None): the box is fitted to the
// vertices; a state replaces the arguments (still converted first) and keeps its stored box.
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static constexpr const char* params[] = {"planes", "vertices"};
    static constexpr FunctionDescription desc{"ConvexPolytope", "__new__", params, 0, pickle_state_kw};
    // Two named arguments and then the keyword-only state at index 2.
    PyObject* bound[3];
    if (!bind(desc, args, kwargs, bound)) return nullptr;
    std::optional<PlanesArg> planes;
    std::optional<VerticesArg> vertices;
    std::optional<ConvexPolytope> state;
    // Conversion runs left to right and ends at the first failure, with null returned for the
    // Python error already set.
    if (!convert_optional(bound[0], "planes", planes) || !convert_optional(bound[1], "vertices", vertices) ||
        !read_state(bound[2], state))
        return nullptr;
    // This must precede the missing-argument check, because a state alone is enough. A box
    // supplied through with_obb is kept by a pickle round trip for the same reason; going through
    // convex_polytope_new would fit a new one in its place.
    if (state) return new_of_type(type, std::move(*state));
    // Both lists are needed, as neither is worked out from the other here. The dereferences in the
    // return rely on raise not coming back.
    if (!planes || !vertices) raise(PyExc_ValueError, "ConvexPolytope requires planes, vertices arguments");
    // The two vectors are local to this call, so they are moved into the polytope without copying
    // their elements.
    return new_of_type(type, vrell::convex_polytope_new(std::move(planes->planes), std::move(vertices->vertices)));
}

// with_obb(planes, vertices, obb): the three taken as given; only the box's axis_aligned flag is
// derived again from its axes, so that it follows the rule every box of the record keeps.
ConvexPolytope with_obb(const PlanesArg& planes, const VerticesArg& vertices, const vrell::Cuboid& obb) {
    // The initializers follow the record's field order: planes, vertices, box. The box is not
    // compared with the vertices, and the obb and aabb methods answer from it, so what the caller
    // passes is what they report.
    ConvexPolytope p{planes.planes, vertices.vertices, obb};
    p.obb.axis_aligned = vrell::derive_axis_aligned(p.obb.axes);
    return p;
}

PyObject* repr(PyObject* self) {
    const ConvexPolytope& p = record<ConvexPolytope>(self);
    // Only the two counts are printed, so different bodies with equal counts have the same repr.
    const std::string s = "ConvexPolytope(planes: " + std::to_string(p.planes.size()) +
                          ", vertices: " + std::to_string(p.vertices.size()) + ")";
    return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
}

// [([nx, ny, nz], d), ...], each normal a new list.
PyObject* planes_list(const ConvexPolytope& p) {
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(p.planes.size()));
    for (std::size_t i = 0; list && i < p.planes.size(); ++i) {
        const Plane& pl = p.planes[i];
        PyObject* normal = float_list({pl.normal.x, pl.normal.y, pl.normal.z});
        // The N code hands the reference to normal over to the tuple, so it is not released here;
        // O would add a second reference and leak the list. A failed normal skips the call and
        // keeps its own error.
        PyObject* entry = normal ? Py_BuildValue("(Nd)", normal, static_cast<double>(pl.d)) : nullptr;
        if (!entry) Py_CLEAR(list);
        else PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), entry);
    }
    return list;
}

// [[x, y, z], ...].
PyObject* vertices_list(const ConvexPolytope& p) {
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(p.vertices.size()));
    for (std::size_t i = 0; list && i < p.vertices.size(); ++i) {
        const Vec3f v = p.vertices[i];
        PyObject* item = float_list({v.x, v.y, v.z});
        // A failed corner releases the partly filled list and stops the loop through the null test
        // in its condition. With no corners at all the loop does not run and an empty list is
        // returned.
        if (!item) Py_CLEAR(list);
        else PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), item);
    }
    return list;
}

template <class Map>
ConvexPolytope mapped(const ConvexPolytope& p, Map map) {
    // The map works on this copy, planes, vertices and box together, so the polytope behind self
    // is unchanged.
    ConvexPolytope out = p;
    map(out);
    return out;
}

// swept($self, translation, plane_offset=0.0): the sweep with every plane pulled in by the
// offset (pushed out by a negative one); vertices and box as the sweep makes them.
PyObject* swept(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static constexpr const char* params[] = {"translation", "plane_offset"};
    // The last value is the number of required arguments: translation must be given, plane_offset
    // may be left out.
    static constexpr FunctionDescription desc{"ConvexPolytope", "swept", params, 1};
    PyObject* bound[2];
    if (!bind(desc, args, nargs, kwnames, bound)) return nullptr;
    const ConvexPolytope& p = record<ConvexPolytope>(self);
    vmath::Vec3 translation;
    // The conversion has already set the error; the note adds which argument it concerns. This
    // function reads its arguments by hand, so it has to do this for each of them.
    if (!Arg<vmath::Vec3>::get(bound[0], translation)) {
        add_param_note("translation");
        return nullptr;
    }
    double offset = 0.0;
    // bound[1] is null when plane_offset was not passed, and the 0.0 set above then stands.
    if (bound[1] && !read_f64(bound[1], offset)) {
        add_param_note("plane_offset");
        return nullptr;
    }
    // The meter supplied by with_signals must be handed on to the sweep, which is the part whose
    // running time grows with the body.
    ConvexPolytope out = with_signals([&](lanewright::PollMeter& meter) {
        return vrell::polytope_stretch(p, vrell::narrow(translation), meter);
    });
    const float o = f32(offset);
    // Normals stay as they are and only the distance changes, by the same amount on each plane:
    // with d = 5, an offset of 0.5 gives 4.5 and an offset of -0.5 gives 5.5. Both values are f32
    // by now.
    for (Plane& plane : out.planes) plane.d = plane.d - o;
    return to_python(std::move(out));
}

PyObject* stretch(const ConvexPolytope& p, const vmath::Vec3& translation) {
    std::vector<vrell::AnyShape> shapes;
    // Same sweep as swept without the plane offset, wrapped as the one entry of a shape list.
    shapes.emplace_back(with_signals([&](lanewright::PollMeter& meter) {
        return vrell::polytope_stretch(p, vrell::narrow(translation), meter);
    }));
    return shape_list(std::move(shapes));
}

const PyType_Slot slots[] = {
    {Py_tp_new, slot_fn(&new_entry<&construct>)},
    {Py_tp_repr, slot_fn(&unary_entry<&repr>)},
};

const PyMethodDef handwritten[] = {
    method<&swept>("swept", "swept($self, translation, plane_offset=0.0)\n--\n\n"),
};

// This block sets methods alone; the constructor, repr and getters are in own.
const MethodBlock sweep_block{.methods = handwritten};

// The obb method returns a copy of the stored box. The aabb method is taken from that box and not
// from the corners, so it can be looser than their true extent: a box with half extents of 1
// turned 45 degrees about z spans about 1.414 each way in x and y, even if the body leaves its
// corners empty.
const MethodBlock own{
    .methods = Methods<ConvexPolytope,
    Method<"collides", &collides<vrell::ConvexPolytope>, "other">,
    Static<"with_obb", &with_obb, "planes", "vertices", "obb">,
    Method<"abs_diff_eq",
           [](const ConvexPolytope& p, const ConvexPolytope& rhs, double max_abs_diff) {
               return vrell::polytope_abs_diff_eq(p, rhs, f32(max_abs_diff));
           },
           "rhs", "max_abs_diff">,
    Method<"scaled",
           [](const ConvexPolytope& p, double factor) {
               return mapped(p, [s = f32(factor)](ConvexPolytope& q) { vrell::scale_polytope(q, s); });
           },
           "factor">,
    Method<"translated",
           [](const ConvexPolytope& p, const vmath::Vec3& offset) {
               return mapped(p, [t = vrell::narrow(offset)](ConvexPolytope& q) { vrell::translate_polytope(q, t); });
           },
           "offset">,
    Method<"rotated_mat",
           [](const ConvexPolytope& p, const vmath::Mat3& mat) {
               return mapped(p, [m = vrell::narrow(mat)](ConvexPolytope& q) { vrell::rotate_polytope_mat(q, m); });
           },
           "mat">,
    Method<"transformed",
           [](const ConvexPolytope& p, const vmath::Affine3& mat) {
               return mapped(p, [a = vrell::narrow(mat)](ConvexPolytope& q) { vrell::transform_polytope(q, a); });
           },
           "mat">,
    Method<"rotated_quat",
           [](const ConvexPolytope& p, const vmath::Quat& quat) {
               return mapped(p, [q4 = vrell::narrow(quat)](ConvexPolytope& q) { vrell::rotate_polytope_quat(q, q4); });
           },
           "quat">,
    Method<"stretch", &stretch, "translation">,
    Method<"obb", [](const ConvexPolytope& p) { return p.obb; }>,
    Method<"aabb", [](const ConvexPolytope& p) { return vrell::aabb_of(p.obb); }>,
    Method<"broadphase", [](const ConvexPolytope& p) { return vrell::item_bounding_sphere(p); }>,
    Method<"__getnewargs_ex__", &state_args<ConvexPolytope>>>::table,
    .getters = Getters<ConvexPolytope, Getter<"planes", &planes_list>, Getter<"vertices", &vertices_list>>::table,
    .slots = slots,
};

// A block left out of this array would still compile, but its methods would be missing from the
// class.
const MethodBlock* const blocks[] = {&own, &sweep_block};

}  // namespace

// The box is reachable through the obb method and has no getter, so fields lists just the planes
// and vertices.
constinit ClassDef convex_polytope_class = describe<ConvexPolytope>(
    "ConvexPolytope(planes=None, vertices=None, *, __pickle_state__=None)\n--\n\n", blocks,
    fields<"planes", "vertices">);

}  // namespace kv
