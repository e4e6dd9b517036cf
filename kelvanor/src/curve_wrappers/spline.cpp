/*
 * Connects the spline kernels to the shared Python method set. A call goes from MethodSet, which
 * narrows the arguments to f32, through Ops to a kernel over the record's points, and vector
 * results are widened on the way back. Construction, reading by attribute and the repr come from
 * the shared point-list templates, so this class adds no members of its own.
 */
#include "curve_wrappers/spline.h"

#include "curve_wrappers/curve_class.h"

namespace kv {

// Sharing the attribute route means that any object with a suitable points attribute is accepted,
// a Polyline included.
bool extract_spline(PyObject* obj, curlavon::Spline& out) { return curve_class::extract_point_list(obj, out); }

// MethodSet finds these functions by name at compile time, so a renamed or missing one fails the
// build when Set's tables are instantiated.
template <>
struct curve_class::Ops<curlavon::Spline> {
    using R = curlavon::Spline;
    static std::span<const Vec3f> points(const R& r) { return r.points; }
    // Chosen for a non-const record only: mapped copies the curve and edits the copy's points in
    // place through this span.
    static std::span<Vec3f> points(R& r) { return r.points; }
    static Vec3f point(const R& r, float t) { return curlavon::spline_point(r.points, t); }
    static Vec3f velocity(const R& r, float t) { return curlavon::spline_velocity(r.points, t); }
    static Vec3f acceleration(const R& r, float t) { return curlavon::spline_acceleration(r.points, t); }
    static Vec3f tangent(const R& r, float t) { return curlavon::spline_tangent(r.points, t); }
    static Vec3f normal(const R& r, float t) { return curlavon::spline_normal(r.points, t); }
    static Vec3f binormal(const R& r, float t) { return curlavon::spline_binormal(r.points, t); }
    static float curvature(const R& r, float t) { return curlavon::spline_curvature(r.points, t); }
    static float length(const R& r) { return curlavon::spline_length(r.points); }
    static float arc_length_to(const R& r, float t) { return curlavon::spline_arc_length_to(r.points, t); }
    // No value here means the length is NaN, which the shared method reports as a ValueError.
    static std::optional<float> t_at_distance(const R& r, float s) { return curlavon::spline_t_at_distance(r.points, s); }
    static std::optional<Vec3f> point_at_distance(const R& r, float s) {
        return curlavon::spline_point_at_distance(r.points, s);
    }
    static curlavon::Nearest nearest(const R& r, Vec3f q) { return curlavon::spline_nearest(r.points, q); }
    // The kernel returns control points, which become a new Spline; truncate_start(0.25) arrives
    // as (0.25, 1).
    static R subcurve(const R& r, float t0, float t1) { return R{curlavon::spline_subcurve(r.points, t0, t1)}; }
    // Widened copies, so neither the points property nor control_points() gives access to the
    // stored f32 values.
    static std::vector<vmath::Vec3> control_points(const R& r) { return curlavon::curve_control_points_f64(r.points); }
};

namespace {

using curlavon::Spline;
using Set = curve_class::MethodSet<Spline>;

// Spline() without arguments is valid and holds no points; its aabb() then raises ValueError. The
// repr gives only the count, as in "Spline(points=4)".
const PyType_Slot slots[] = {
    {Py_tp_new, slot_fn(&new_entry<&curve_class::construct_point_list<Spline>>)},
    {Py_tp_repr, slot_fn(&unary_entry<&curve_class::point_list_repr<Spline>>)},
};

// The whole class comes from one block: shared methods, the points getter and the two slots above.
const MethodBlock own{.methods = Set::methods::table, .getters = Set::getters::table, .slots = slots};

const MethodBlock* const blocks[] = {&own};

}  // namespace

// The one field, points, matches both the constructor's parameter and the attribute that
// extract_spline reads.
constinit ClassDef spline_class =
    describe<Spline>("Spline(points=None, *, __pickle_state__=None)\n--\n\n", blocks, fields<"points">);

}  // namespace kv
