/*
 * Puts vrell's flat convex polygon before Python as the ConvexPolygon class. Arguments are read by
 * the Arg readers, narrowed to f32 and handed to the vrell functions that do the geometry; results
 * go back as new objects. The scaling, moving and turning methods go through mapped, which edits a
 * copy, so the polygon they are called on keeps its value. Methods, getters and slots are gathered
 * in one block, from which convex_polygon_class at the end describes the class. Pickling goes out
 * through state_args and comes back in through construct.
 */
#include "vrell_wrappers/convex_polygon.h"

#include "pickle_state/convex_states.h"
#include "plane/polygon_bounds.h"
#include "stretch/polygon_stretch.h"
#include "plane/polygon_transform.h"
#include "plane/rotate.h"
#include "shapes/bounding.h"
#include "vrell_wrappers/collides_method.h"
#include "vrell_wrappers/convex_polytope.h"
#include "vrell_wrappers/cuboid.h"
#include "vrell_wrappers/shape_class.h"
#include "vrell_wrappers/sphere.h"

#include <string>
#include <utility>
#include <vector>

namespace kv {

namespace {

using vrell::ConvexPolygon;
using vrell::Vec2f;
using namespace shape_class;

// `vertices_2d`: a sequence (not a str) of sequences of exactly two numbers, narrowed to f32.
struct Vertices2dArg {
    // The wrapper gives the corner list a type of its own, by which Arg selects read_points_2d and
    // its rule of two numbers per corner.
    std::vector<Vec2f> vertices;
};

}  // namespace

// The unnamed namespace is closed around this because Arg belongs to kv and can only be
// specialized from a namespace that encloses it. It must also come before the first use that
// instantiates Arg for this type.
template <>
struct Arg<Vertices2dArg> {
    static bool get(PyObject* o, Vertices2dArg& out) { return read_points_2d(o, out.vertices); }
};

namespace {

// ConvexPolygon(center=None, normal=None, vertices_2d=None, *, __pickle_state__=None): the frame
// from the normal, the corners made counter-clockwise; a state replaces the arguments (still
// converted first) and keeps every stored field.
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static constexpr const char* params[] = {"center", "normal", "vertices_2d"};
    static constexpr FunctionDescription desc{"ConvexPolygon", "__new__", params, 0, pickle_state_kw};
    // Three named arguments, then the keyword-only state, so bound[3] is the state. A new
    // parameter shifts that index and needs params, this size and the reads below changed
    // together.
    PyObject* bound[4];
    if (!bind(desc, args, kwargs, bound)) return nullptr;
    std::optional<vmath::Vec3> center, normal;
    std::optional<Vertices2dArg> vertices;
    std::optional<ConvexPolygon> state;
    // The chain stops at the first failed conversion, so with several bad arguments the caller
    // sees the error of the earliest one.
    if (!convert_optional(bound[0], "center", center) || !convert_optional(bound[1], "normal", normal) ||
        !convert_optional(bound[2], "vertices_2d", vertices) || !read_state(bound[3], state))
        return nullptr;
    // The state is taken before the check for missing arguments, since an unpickling call may
    // bring nothing else. Axes once given through with_axes survive this way, where a rebuild from
    // the normal would derive a frame afresh.
    if (state) return new_of_type(type, std::move(*state));
    // raise has to leave the function by an exception: the return below dereferences all three
    // optionals without another test. ConvexPolygon(center=c, normal=n) ends here with ValueError.
    if (!center || !normal || !vertices)
        raise(PyExc_ValueError, "ConvexPolygon requires center, normal, vertices_2d arguments");
    return new_of_type(type, vrell::convex_polygon_new(vrell::narrow(*center), vrell::narrow(*normal),
                                                       std::move(vertices->vertices)));
}

ConvexPolygon with_axes(const vmath::Vec3& center, const vmath::Vec3& normal, const vmath::Vec3& u_axis,
                        const vmath::Vec3& v_axis, const Vertices2dArg& vertices) {
    // The axes are passed on as given instead of being derived from the normal. The corners are
    // copied because the argument is const, whereas construct moves its own.
    return vrell::convex_polygon_with_axes(vrell::narrow(center), vrell::narrow(normal), vrell::narrow(u_axis),
                                           vrell::narrow(v_axis), vertices.vertices);
}

PyObject* repr(PyObject* self) {
    const ConvexPolygon& g = record<ConvexPolygon>(self);
    Text text("ConvexPolygon");
    text.point("center", g.center).point("normal", g.normal);
    text.s += ", vertices: " + std::to_string(g.vertices_2d.size());
    return text.finish();
}

// [[x, y], ...].
PyObject* vertices_2d_list(const ConvexPolygon& g) {
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(g.vertices_2d.size()));
    for (std::size_t i = 0; list && i < g.vertices_2d.size(); ++i) {
        PyObject* item = float_list({g.vertices_2d[i].x, g.vertices_2d[i].y});
        // Clearing the list drops the corners already stored and leaves it null, which ends the
        // loop and returns null with the error set. On success PyList_SET_ITEM takes over the
        // reference to item, so it is not released here.
        if (!item) Py_CLEAR(list);
        else PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), item);
    }
    return list;
}

template <class Map>
ConvexPolygon mapped(const ConvexPolygon& g, Map map) {
    // Starting from a full copy carries over the fields that map leaves alone.
    ConvexPolygon out = g;
    map(out);
    return out;
}

// A polygon in the plane when t lies in it, else the prism polytope; a list of one either way.
PyObject* stretch(const ConvexPolygon& g, const vmath::Vec3& translation) {
    return one_shape_list(vrell::convex_polygon_stretch(g, vrell::narrow(translation)));
}

const PyType_Slot slots[] = {
    {Py_tp_new, slot_fn(&new_entry<&construct>)},
    {Py_tp_repr, slot_fn(&unary_entry<&repr>)},
};

// The strings after each function name its Python parameters in the order of its C++ ones after
// self, so the two must be changed together. Arguments are narrowed in the lambda's capture, once,
// before mapped copies the polygon.
const MethodBlock own{
    .methods = Methods<ConvexPolygon,
    Method<"collides", &collides<vrell::ConvexPolygon>, "other">,
    Static<"with_axes", &with_axes, "center", "normal", "u_axis", "v_axis", "vertices_2d">,
    Method<"abs_diff_eq",
           [](const ConvexPolygon& g, const ConvexPolygon& rhs, double max_abs_diff) {
               return vrell::polygon_abs_diff_eq(g, rhs, f32(max_abs_diff));
           },
           "rhs", "max_abs_diff">,
    Method<"scaled",
           [](const ConvexPolygon& g, double factor) {
               return mapped(g, [s = f32(factor)](ConvexPolygon& q) { vrell::scale_polygon(q, s); });
           },
           "factor">,
    Method<"translated",
           [](const ConvexPolygon& g, const vmath::Vec3& offset) {
               return mapped(g, [t = vrell::narrow(offset)](ConvexPolygon& q) { vrell::translate_polygon(q, t); });
           },
           "offset">,
    Method<"rotated_mat",
           [](const ConvexPolygon& g, const vmath::Mat3& mat) {
               return mapped(g, [m = vrell::narrow(mat)](ConvexPolygon& q) { vrell::rotate_polygon_mat(q, m); });
           },
           "mat">,
    Method<"transformed",
           [](const ConvexPolygon& g, const vmath::Affine3& mat) {
               return mapped(g, [a = vrell::narrow(mat)](ConvexPolygon& q) { vrell::transform_polygon(q, a); });
           },
           "mat">,
    Method<"rotated_quat",
           [](const ConvexPolygon& g, const vmath::Quat& quat) {
               return mapped(g, [q4 = vrell::narrow(quat)](ConvexPolygon& q) { vrell::rotate_polygon_quat(q, q4); });
           },
           "quat">,
    Method<"stretch", &stretch, "translation">,
    Method<"obb", [](const ConvexPolygon& g) { return vrell::polygon_obb(g); }>,
    Method<"aabb", [](const ConvexPolygon& g) { return vrell::polygon_aabb(g); }>,
    Method<"broadphase", [](const ConvexPolygon& g) { return vrell::item_bounding_sphere(g); }>,
    Method<"__getnewargs_ex__", &state_args<ConvexPolygon>>>::table,
    .getters = Getters<ConvexPolygon,
        Getter<"center", [](const ConvexPolygon& g) { return vrell::widen(g.center); }>,
        Getter<"normal", [](const ConvexPolygon& g) { return vrell::widen(g.normal); }>,
        Getter<"u_axis", [](const ConvexPolygon& g) { return vrell::widen(g.u_axis); }>,
        Getter<"v_axis", [](const ConvexPolygon& g) { return vrell::widen(g.v_axis); }>,
        Getter<"vertices_2d", &vertices_2d_list>>::table,
    .slots = slots,
};

const MethodBlock* const blocks[] = {&own};

}  // namespace

// constinit demands constant initialization, so the definition is ready before dynamic
// initializers in other source files run. The names in fields each have a getter in own.
constinit ClassDef convex_polygon_class = describe<ConvexPolygon>(
    "ConvexPolygon(center=None, normal=None, vertices_2d=None, *, __pickle_state__=None)\n--\n\n", blocks,
    fields<"center", "normal", "u_axis", "v_axis", "vertices_2d">);

}  // namespace kv
