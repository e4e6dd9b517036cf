#include "vrell_wrappers/pointcloud.h"

#include "frame/ref.h"
#include "frame/signals.h"
#include "numpy_api.h"
#include "pickle_state/pointcloud_state.h"
#include "pointcloud/bounds.h"
#include "pointcloud/compare.h"
#include "pointcloud/motion.h"
#include "vrell_wrappers/collides_method.h"
#include "vrell_wrappers/cuboid.h"
#include "vrell_wrappers/shape_class.h"
#include "vrell_wrappers/sphere.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <variant>
#include <vector>

namespace kv {

namespace {

using vrell::Pointcloud;
using vrell::Vec3f;
using namespace shape_class;

// `r_range`: a tuple (or a subclass of it) of exactly two numbers, min then max.
struct RangeArg {
    double min = 0.0, max = INFINITY;
};
// `points` of the constructor and of from_list: a sequence (not a str) of sequences of exactly
// three numbers, narrowed to f32, read as every point list is (item by item, each item held
// while it is read), and never beyond one point more than a tree can hold; one whose len() is
// more than a tree can hold is not read (`longer`).
struct PointsArg {
    std::vector<Vec3f> points;
    bool longer = false;
};

}  // namespace

template <>
struct Arg<RangeArg> {
    static bool get(PyObject* o, RangeArg& out) {
        if (!PyTuple_Check(o)) {
            raise_type_mismatch(o, "tuple");
            return false;
        }
        const Py_ssize_t n = PyTuple_GET_SIZE(o);
        if (n != 2) {
            PyErr_Format(PyExc_ValueError, "expected tuple of length %d, but got tuple of length %zd", 2, n);
            return false;
        }
        return read_f64(PyTuple_GET_ITEM(o, 0), out.min) && read_f64(PyTuple_GET_ITEM(o, 1), out.max);
    }
};

template <>
struct Arg<PointsArg> {
    static bool get(PyObject* o, PointsArg& out) {
        return read_points_3d(o, out.points, vrell::kCaptMaxPoints, out.longer);
    }
};

namespace {

constexpr double kListRadius = 0.033;

// The cloud of the points, or the tree build's failure: ValueError naming it (NonFinite, or
// TooManyPoints with the rows it would have needed), MemoryError for a tree larger than the
// memory left. The build runs the signal handlers.
Pointcloud build(const std::vector<Vec3f>& points, const RangeArg& range, double point_radius) {
    auto made = with_signals([&](lanewright::PollMeter& meter) {
        return vrell::pointcloud_new(points, f32(range.min), f32(range.max), f32(point_radius), meter);
    });
    if (auto* failure = std::get_if<vrell::CaptFailure>(&made)) raise_build_failure(*failure);
    return std::move(std::get<Pointcloud>(made));
}

// The cloud of a points argument: one longer than any tree holds is refused as the build refuses
// the one point too many that a list is read up to.
Pointcloud build(const PointsArg& points, const RangeArg& range, double point_radius) {
    if (points.longer)
        raise_build_failure(*vrell::capt_count_refusal(vrell::kCaptMaxPoints + 1));
    return build(points.points, range, point_radius);
}

template <class T>
T or_default(const std::optional<T>& v, T fallback) {
    return v ? *v : fallback;
}

PyObject* new_of_type_moved(PyTypeObject* type, Pointcloud&& rec) {
    PyObject* obj = type->tp_alloc(type, 0);
    if (obj) emplace_record<Pointcloud>(obj, std::move(rec));
    return obj;
}

// The whole record from state bytes, or ValueError "pickle decode failed: {}" (or a signal
// handler's exception).
bool decode(std::span<const std::uint8_t> bytes, Pointcloud& out) {
    std::optional<kelvanor::pickle::DecodeError> error;
    if (!run_with_signals([&](lanewright::PollMeter& meter) {
            error = kelvanor::pickle::decode_record_state(bytes, out, meter);
        }))
        return false;
    if (error) {
        PyErr_SetString(PyExc_ValueError, error->message().c_str());
        return false;
    }
    return true;
}

// Pointcloud(points=None, r_range=..., point_radius=0.0, *, __pickle_state__=None).
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static constexpr const char* params[] = {"points", "r_range", "point_radius"};
    static constexpr FunctionDescription desc{"Pointcloud", "__new__", params, 0, pickle_state_kw};
    PyObject* bound[4];
    if (!bind(desc, args, kwargs, bound)) return nullptr;
    std::optional<PointsArg> points;
    std::optional<RangeArg> range;
    std::optional<double> point_radius;
    if (!convert_optional(bound[0], "points", points) || !convert_optional(bound[1], "r_range", range) ||
        !convert_optional(bound[2], "point_radius", point_radius))
        return nullptr;
    if (bound[3] && bound[3] != Py_None) {
        StateBytes bytes;
        if (!state_arg_bytes(bound[3], bytes)) return nullptr;
        Pointcloud rec;
        if (!decode(bytes, rec)) return nullptr;
        return new_of_type_moved(type, std::move(rec));
    }
    if (!points) raise(PyExc_ValueError, "Pointcloud requires points argument");
    return new_of_type_moved(type, build(*points, or_default(range, RangeArg{}), or_default(point_radius, 0.0)));
}

// from_list(points, point_radius=0.033, r_range=...).
PyObject* from_list(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static constexpr const char* params[] = {"points", "point_radius", "r_range"};
    static constexpr FunctionDescription desc{"Pointcloud", "from_list", params, 1};
    PyObject* bound[3];
    if (!bind(desc, args, nargs, kwnames, bound)) return nullptr;
    PointsArg points;
    std::optional<double> point_radius;
    std::optional<RangeArg> range;
    if (!Arg<PointsArg>::get(bound[0], points)) {
        add_param_note("points");
        return nullptr;
    }
    if (!convert_optional(bound[1], "point_radius", point_radius) || !convert_optional(bound[2], "r_range", range))
        return nullptr;
    return to_python(build(points, or_default(range, RangeArg{}), or_default(point_radius, kListRadius)));
}

// A reference to `obj` as a two-dimensional float64 array: a native float64 array of two
// dimensions as it is, anything else through NumPy's conversion. nullptr with the error set.
PyArrayObject* float64_matrix(PyObject* obj) {
    if (!ensure_numpy()) return nullptr;
    PyObject* arr = nullptr;
    if (PyArray_Check(obj) && PyArray_TYPE(reinterpret_cast<PyArrayObject*>(obj)) == NPY_DOUBLE &&
        PyArray_ISNOTSWAPPED(reinterpret_cast<PyArrayObject*>(obj))) {
        Py_INCREF(obj);
        arr = obj;
    } else {
        arr = PyArray_FromAny(obj, PyArray_DescrFromType(NPY_DOUBLE), 0, 0, NPY_ARRAY_FORCECAST, nullptr);
        if (!arr) return nullptr;
    }
    auto* a = reinterpret_cast<PyArrayObject*>(arr);
    if (PyArray_NDIM(a) != 2) {
        PyErr_Format(PyExc_TypeError, "Pointcloud.from_numpy expected a two-dimensional array, got %d dimensions",
                     PyArray_NDIM(a));
        Py_DECREF(arr);
        return nullptr;
    }
    return a;
}

// from_numpy(points, point_radius=0.033, r_range=...): the array first, then the numbers, then
// the shape; rows read through the array's strides.
PyObject* from_numpy(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static constexpr const char* params[] = {"points", "point_radius", "r_range"};
    static constexpr FunctionDescription desc{"Pointcloud", "from_numpy", params, 1};
    PyObject* bound[3];
    if (!bind(desc, args, nargs, kwnames, bound)) return nullptr;
    const Ref array{reinterpret_cast<PyObject*>(float64_matrix(bound[0]))};
    if (!array) {
        add_param_note("points");
        return nullptr;
    }
    auto* a = reinterpret_cast<PyArrayObject*>(array.get());
    std::optional<double> point_radius;
    std::optional<RangeArg> range;
    if (!convert_optional(bound[1], "point_radius", point_radius) || !convert_optional(bound[2], "r_range", range))
        return nullptr;
    if (PyArray_DIM(a, 1) != 3) raise(PyExc_ValueError, "points must be (N, 3)");
    const std::uint64_t n = static_cast<std::uint64_t>(PyArray_DIM(a, 0));
    // More rows than any tree holds are refused from the row count, before a row is read.
    if (const auto refused = vrell::capt_count_refusal(n))
        raise_build_failure(*refused);
    const npy_intp s0 = PyArray_STRIDE(a, 0), s1 = PyArray_STRIDE(a, 1);
    const char* base = static_cast<const char*>(PyArray_DATA(a));
    const auto row = [&](std::uint64_t i) {
        double v[3];
        for (npy_intp c = 0; c < 3; ++c) std::memcpy(&v[c], base + static_cast<npy_intp>(i) * s0 + c * s1, sizeof(double));
        return Vec3f{f32(v[0]), f32(v[1]), f32(v[2])};
    };
    const RangeArg r = or_default(range, RangeArg{});
    // The caller's buffer is read with no signal check, since a handler could resize or free the
    // array under the read; the copy runs at memory speed (10^7 rows in about 0.2 s), and the
    // build that follows, over the copy, runs the handlers. A cloud whose unbounded range the
    // point count refuses fails before its points are copied (the refusal reads each row once: a
    // non-finite point still says NonFinite).
    if (vrell::capt_unbounded_rows(n, f32(r.min), f32(r.max)) > vrell::kCaptMaxRows)
        if (const auto refused = vrell::capt_refusal(n, f32(r.min), f32(r.max), row))
            raise_build_failure(*refused);
    std::vector<Vec3f> points;
    points.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i) points.push_back(row(i));
    return to_python(build(points, r, or_default(point_radius, kListRadius)));
}

PyObject* repr(PyObject*) { return PyUnicode_FromString("Pointcloud(...)"); }

Pointcloud scaled(const Pointcloud& c, double factor) {
    auto made = with_signals([&](lanewright::PollMeter& meter) { return vrell::pointcloud_scaled(c, f32(factor), meter); });
    if (auto* failure = std::get_if<vrell::CaptFailure>(&made)) raise_build_failure(*failure);
    return std::move(std::get<Pointcloud>(made));
}

const PyType_Slot slots[] = {
    {Py_tp_new, slot_fn(&new_entry<&construct>)},
    {Py_tp_repr, slot_fn(&unary_entry<&repr>)},
};

const PyMethodDef constructors[] = {
    static_method<&from_list>("from_list", "from_list(points, point_radius=0.033, r_range=...)\n--\n\n"),
    static_method<&from_numpy>("from_numpy", "from_numpy(points, point_radius=0.033, r_range=...)\n--\n\n"),
};

const MethodBlock statics{.methods = constructors};

const MethodBlock own{
    .methods = Methods<Pointcloud,
    Method<"abs_diff_eq",
           [](const Pointcloud& c, const Pointcloud& rhs, double max_abs_diff) {
               return vrell::pointcloud_abs_diff_eq(c, rhs, f32(max_abs_diff));
           },
           "rhs", "max_abs_diff">,
    Method<"aabb", [](const Pointcloud& c) { return vrell::pointcloud_aabb(c); }>,
    Method<"obb", [](const Pointcloud& c) { return vrell::pointcloud_aabb(c); }>,
    Method<"broadphase", [](const Pointcloud& c) { return vrell::pointcloud_broadphase(c); }>,
    Method<"collides", &collides<Pointcloud>, "other">,
    Method<"scaled", &scaled, "factor">,
    Method<"translated",
           [](const Pointcloud& c, const vmath::Vec3& offset) { return vrell::pointcloud_translated(c, vrell::narrow(offset)); },
           "offset">,
    Method<"rotated_mat",
           [](const Pointcloud& c, const vmath::Mat3& mat) { return vrell::pointcloud_rotated(c, vrell::narrow(mat)); }, "mat">,
    Method<"rotated_quat",
           [](const Pointcloud& c, const vmath::Quat& quat) { return vrell::pointcloud_rotated(c, vrell::narrow(quat)); },
           "quat">,
    Method<"transformed",
           [](const Pointcloud& c, const vmath::Affine3& mat) { return vrell::pointcloud_transformed(c, vrell::narrow(mat)); },
           "mat">,
    Method<"__getnewargs_ex__", &state_args<Pointcloud>>>::table,
    .slots = slots,
};

const MethodBlock* const blocks[] = {&statics, &own};

}  // namespace

void raise_build_failure(const vrell::CaptFailure& failure) {
    raise(failure.error == vrell::CaptError::OutOfMemory ? PyExc_MemoryError : PyExc_ValueError,
          vrell::capt_failure_message(failure));
}

// An exact instance's record, copied whole (its tree's columns into new aligned buffers); any
// other object by the state its own __getnewargs_ex__() gives.
bool extract_pointcloud(PyObject* obj, Pointcloud& out, Mode mode) {
    if (is_exact<Pointcloud>(obj)) [[likely]] {
        out = record<Pointcloud>(obj);
        return true;
    }
    PyObject* method = get_attribute(obj, interned<"__getnewargs_ex__">.get(), mode);
    if (!method) return false;
    Ref result{PyObject_CallNoArgs(method)};
    Py_DECREF(method);
    if (!result) return false;
    const auto refuse = [&](auto&& set_error) {
        if (mode == Mode::report) set_error();
        return false;
    };
    PyObject* pair = result.get();
    if (!PyTuple_Check(pair)) return refuse([&] { raise_type_mismatch(pair, "tuple"); });
    if (PyTuple_GET_SIZE(pair) != 2)
        return refuse([&] {
            PyErr_Format(PyExc_ValueError, "expected tuple of length %d, but got tuple of length %zd", 2,
                         PyTuple_GET_SIZE(pair));
        });
    PyObject* kwargs = PyTuple_GET_ITEM(pair, 1);
    if (!PyDict_Check(kwargs)) return refuse([&] { raise_type_mismatch(kwargs, "dict"); });
    PyObject* found_state = nullptr;
    const int found = dict_get_ref(kwargs, interned<"__pickle_state__">.get(), &found_state);
    Ref state{found_state};
    if (found < 0) return false;
    if (found == 0) return refuse([] { PyErr_SetString(PyExc_TypeError, "expected Pointcloud"); });
    StateBytes bytes;
    const bool read = state_arg_bytes(state.get(), bytes);
    state.reset();
    result.reset();
    // Quietly, the errors of a state that does not read are dropped; a KeyboardInterrupt and a
    // signal handler's exception stay.
    if (!read) {
        if (mode == Mode::quiet) discard_probe_error();
        return false;
    }
    Pointcloud rec;
    if (!decode(bytes, rec)) {
        if (mode == Mode::quiet) discard_probe_error();
        return false;
    }
    out = std::move(rec);
    return true;
}

constinit ClassDef pointcloud_class = describe<Pointcloud>(
    "Pointcloud(points=None, r_range=..., point_radius=0.0, *, __pickle_state__=None)\n--\n\n"
    "`r_range` is the `(min, max)` bound on the radii of the query balls this\n"
    "cloud will be tested against; queries with radii outside the range may\n"
    "falsely report non-collision. Defaults to `(0.0, inf)`.",
    blocks, no_fields);

}  // namespace kv
