/*
 * Connects the piecewise-linear curve kernels to the shared Python method set. Ops forwards each
 * operation to a kernel over the record's point vector, and MethodSet turns those into Python
 * methods that narrow arguments to f32 and widen vector results. The constructor, reader and repr
 * are the shared point-list ones, and only the list of segments is added here.
 */
#include "curve_wrappers/polyline.h"

#include "curve_wrappers/curve_class.h"
#include "vrell_wrappers/line_segment.h"

namespace kv {

// The attribute route accepts any length, so an object with an empty points list gives an empty
// polyline.
bool extract_polyline(PyObject* obj, curlavon::Polyline& out) { return curve_class::extract_point_list(obj, out); }

// This specialisation must stand before Set's tables are used below, since instantiating them
// needs a complete Ops.
template <>
struct curve_class::Ops<curlavon::Polyline> {
    using R = curlavon::Polyline;
    // The read-only view serves aabb and abs_diff_eq.
    static std::span<const Vec3f> points(const R& r) { return r.points; }
    // The mutable view is what mapped writes through, on its own copy of the record, so scaled or
    // reversed leaves the original curve unchanged.
    static std::span<Vec3f> points(R& r) { return r.points; }
    static Vec3f point(const R& r, float t) { return curlavon::polyline_point(r.points, t); }
    static Vec3f velocity(const R& r, float t) { return curlavon::polyline_velocity(r.points, t); }
    static Vec3f acceleration(const R& r, float t) { return curlavon::polyline_acceleration(r.points, t); }
    static Vec3f tangent(const R& r, float t) { return curlavon::polyline_tangent(r.points, t); }
    static Vec3f normal(const R& r, float t) { return curlavon::polyline_normal(r.points, t); }
    static Vec3f binormal(const R& r, float t) { return curlavon::polyline_binormal(r.points, t); }
    static float curvature(const R& r, float t) { return curlavon::polyline_curvature(r.points, t); }
    static float length(const R& r) { return curlavon::polyline_length(r.points); }
    static float arc_length_to(const R& r, float t) { return curlavon::polyline_arc_length_to(r.points, t); }
    // An empty result becomes a ValueError in defined_at_distance; the same holds for
    // point_at_distance.
    static std::optional<float> t_at_distance(const R& r, float s) {
        return curlavon::polyline_t_at_distance(r.points, s);
    }
    static std::optional<Vec3f> point_at_distance(const R& r, float s) {
        return curlavon::polyline_point_at_distance(r.points, s);
    }
    static curlavon::Nearest nearest(const R& r, Vec3f q) { return curlavon::polyline_nearest(r.points, q); }
    // split_at calls this twice with the same f32 cut: a split at 0.25 asks for (0, 0.25) and
    // (0.25, 1).
    static R subcurve(const R& r, float t0, float t1) { return R{curlavon::polyline_subcurve(r.points, t0, t1)}; }
    // Feeds both control_points() and the points property, each of which builds a new list, so
    // appending to curve.points does not alter the curve.
    static std::vector<vmath::Vec3> control_points(const R& r) { return curlavon::curve_control_points_f64(r.points); }
};

namespace {

using curlavon::Polyline;
using Set = curve_class::MethodSet<Polyline>;

// The n - 1 segments (P[i], P[i + 1]) as a list of new LineSegment objects.
PyObject* segments(const Polyline& c) {
    // Three points A, B, C give the two segments (A, B) and (B, C).
    const std::vector<vrell::LineSegment> segs = curlavon::polyline_segments(c.points);
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(segs.size()));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < segs.size(); ++i) {
        PyObject* s = to_python(segs[i]);
        if (!s) {
            // Drops the segments already stored along with the list; the error from to_python
            // stays set.
            Py_DECREF(list);
            return nullptr;
        }
        // The list now owns s, so there is no release here.
        PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), s);
    }
    return list;
}

const PyType_Slot slots[] = {
    {Py_tp_new, slot_fn(&new_entry<&curve_class::construct_point_list<Polyline>>)},
    {Py_tp_repr, slot_fn(&unary_entry<&curve_class::point_list_repr<Polyline>>)},
};

const MethodBlock own{.methods = Set::methods::table, .getters = Set::getters::table, .slots = slots};
// segments has no counterpart in the shared set, so it sits in a block of its own.
const MethodBlock segment_block{.methods = Methods<Polyline, Method<"segments", &segments>>::table};

// A block left out of this array would not reach the class, even though its table compiles.
const MethodBlock* const blocks[] = {&own, &segment_block};

}  // namespace

constinit ClassDef polyline_class =
    describe<Polyline>("Polyline(points=None, *, __pickle_state__=None)\n--\n\n", blocks, fields<"points">);

}  // namespace kv
