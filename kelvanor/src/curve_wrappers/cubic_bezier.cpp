/*
 * Defines the Python class for a Bezier curve of four control points. An adapter maps the
 * operations expected by the shared curve code onto the cubic functions of the curve library, and
 * the shared method set is instantiated for this curve type. The resulting tables, the common
 * Bezier slots and a separate split method are gathered into blocks, from which the class
 * definition is built.
 */
#include "curve_wrappers/cubic_bezier.h"

#include "curve_wrappers/bezier_class.h"

namespace kv {

bool extract_cubic_bezier(PyObject* obj, curlavon::Bezier<4>& out) { return bezier_class::extract<4>(obj, out); }

// This specialization must stay ahead of any use that would instantiate Ops for this curve type.
template <>
struct curve_class::Ops<curlavon::Bezier<4>> {
    using R = curlavon::Bezier<4>;
    // Both overloads return views into the record, not copies, so a span must not outlive it, and
    // writing through the second one changes the curve.
    static std::span<const Vec3f> points(const R& r) { return r.points; }
    static std::span<Vec3f> points(R& r) { return r.points; }
    static Vec3f point(const R& r, float t) { return curlavon::cubic_point(r, t); }
    static Vec3f velocity(const R& r, float t) { return curlavon::cubic_velocity(r, t); }
    static Vec3f acceleration(const R& r, float t) { return curlavon::cubic_acceleration(r, t); }
    static Vec3f tangent(const R& r, float t) { return curlavon::cubic_tangent(r, t); }
    static Vec3f normal(const R& r, float t) { return curlavon::cubic_normal(r, t); }
    static Vec3f binormal(const R& r, float t) { return curlavon::cubic_binormal(r, t); }
    static float curvature(const R& r, float t) { return curlavon::cubic_curvature(r, t); }
    static float length(const R& r) { return curlavon::cubic_arc_length(r, 1.0f); }
    // Here t goes through clamp_unit first, whereas the point and derivative functions above
    // receive it as given.
    static float arc_length_to(const R& r, float t) { return curlavon::cubic_arc_length(r, curlavon::clamp_unit(t)); }
    static std::optional<float> t_at_distance(const R& r, float s) { return curlavon::cubic_t_at_distance(r, s); }
    static std::optional<Vec3f> point_at_distance(const R& r, float s) {
        return curlavon::cubic_point_at_distance(r, s);
    }
    static curlavon::Nearest nearest(const R& r, Vec3f q) { return curlavon::cubic_nearest(r, q); }
    static R subcurve(const R& r, float t0, float t1) { return curlavon::cubic_subcurve(r, t0, t1); }
    static std::vector<vmath::Vec3> control_points(const R& r) { return curlavon::cubic_control_points_f64(r); }
};

namespace {

using Curve = curlavon::Bezier<4>;
using Set = curve_class::MethodSet<Curve>;

// The de Casteljau halves at t, not clamped: (left, right).
std::pair<Curve, Curve> split(const Curve& c, double t) {
    // The parameter arrives as a double and is narrowed first, so 0.1 splits at about
    // 0.1000000015.
    curlavon::BezierHalves<4> h = curlavon::cubic_split(c, curve_class::f32(t));
    return {h.left, h.right};
}

const MethodBlock own{.methods = Set::methods::table, .getters = Set::getters::table, .slots = bezier_class::slots<4>};
// The method table of the first block is already taken by the shared set, so split comes in a
// block of its own.
const MethodBlock split_block{.methods = Methods<Curve, Method<"split", &split, "t">>::table};

const MethodBlock* const blocks[] = {&own, &split_block};

}  // namespace

// The docstring's first line up to the `--` marker is what CPython exposes as the text signature,
// so it must begin with the class name and keep that layout.
constinit ClassDef cubic_bezier_class = describe<curlavon::Bezier<4>>(
    "CubicBezier(p0=None, p1=None, p2=None, p3=None, *, __pickle_state__=None)\n--\n\n", blocks, fields<"points">);

}  // namespace kv
