#include "convert/shapes.h"

#include "convert/structural.h"
#include "convex_polytope/box_fit.h"
#include "frame/errors.h"
#include "frame/ref.h"
#include "frame/signals.h"
#include "geom/narrow.h"
#include "math_wrappers/vec3.h"
#include "shapes/derive.h"
#include "vrell_wrappers/capsule.h"
#include "vrell_wrappers/convex_polygon.h"
#include "vrell_wrappers/convex_polytope.h"
#include "vrell_wrappers/cuboid.h"
#include "vrell_wrappers/cylinder.h"
#include "vrell_wrappers/line.h"
#include "vrell_wrappers/line_segment.h"
#include "vrell_wrappers/plane.h"
#include "vrell_wrappers/pointcloud.h"
#include "vrell_wrappers/ray.h"
#include "vrell_wrappers/sphere.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>

namespace kv {

namespace {

float f32(double v) { return static_cast<float>(v); }

vrell::Vec3f f32_point(const double* v) { return {f32(v[0]), f32(v[1]), f32(v[2])}; }

// The attribute `Name`, read by `read(value, out, mode)`.
template <Str Name, class T, class Read>
bool read_attr(PyObject* obj, T& out, Mode mode, Read read) {
    PyObject* key = interned<Name>.get();
    const Ref value{key ? get_attribute(obj, key, mode) : nullptr};
    return value && read(value.get(), out, mode);
}

template <Str Name>
bool read_point_attr(PyObject* obj, vrell::Vec3f& out, Mode mode) {
    return read_attr<Name>(obj, out, mode, [](PyObject* v, vrell::Vec3f& o, Mode m) { return extract_vec3f(v, o, m); });
}

template <Str Name>
bool read_f32_attr(PyObject* obj, float& out, Mode mode) {
    return read_attr<Name>(obj, out, mode, [](PyObject* v, float& o, Mode m) {
        double d;
        if (!read_f64(v, d, m)) return false;
        o = f32(d);
        return true;
    });
}

// A capsule or cylinder from its attributes p1, p2 and radius, its derived fields computed.
template <class Kind>
bool extract_axis_shape(PyObject* obj, vrell::AxisShape<Kind>& out, Mode mode) {
    vrell::Vec3f p1, p2;
    float radius;
    if (!read_point_attr<"p1">(obj, p1, mode) || !read_point_attr<"p2">(obj, p2, mode) ||
        !read_f32_attr<"radius">(obj, radius, mode))
        return false;
    out = vrell::derive_capsule_fields<Kind>(p1, p2, radius);
    return true;
}

template <class Kind>
bool extract_path_shape(PyObject* obj, vrell::PathShape<Kind>& out, Mode mode) {
    vrell::PathShape<Kind> r;
    if (!read_point_attr<"origin">(obj, r.origin, mode) || !read_point_attr<"dir">(obj, r.dir, mode)) return false;
    out = r;
    return true;
}

// An exact instance's record, copied.
template <class R>
bool copy_exact(PyObject* obj, R& out) {
    if (!is_exact<R>(obj)) return false;
    out = record<R>(obj);
    return true;
}

// A reported length only sizes the first allocation.
constexpr Py_ssize_t max_reserved_items = 1 << 16;

// A list argument: a sequence other than a str (false with the error set in report mode).
bool is_list_argument(PyObject* obj, Mode mode) {
    if (PyUnicode_Check(obj)) {
        if (mode == Mode::report) PyErr_SetString(PyExc_TypeError, "a str cannot be read as a list");
        return false;
    }
    if (!PySequence_Check(obj)) {
        if (mode == Mode::report) raise_type_mismatch(obj, "Sequence");
        return false;
    }
    return true;
}

// The items of a list argument read with read_item(item, value, mode) in iteration order, at
// most max_items + 1 of them, the first allocation sized by `hint`; the signal handlers run
// every so many items.
template <class T, class ReadItem>
bool read_items(PyObject* obj, Py_ssize_t hint, std::vector<T>& out, Mode mode, ReadItem read_item,
                std::size_t max_items) {
    const Ref it{PyObject_GetIter(obj)};
    if (!it) return false;
    std::vector<T> items;
    items.reserve(static_cast<std::size_t>(std::min(hint, max_reserved_items)));
    bool ok = true;
    ItemWalk walk;
    while (items.size() <= max_items) {
        const Ref item{PyIter_Next(it.get())};
        if (!item) break;
        T value{};
        if (!(ok = read_item(item.get(), value, mode))) break;
        items.push_back(value);
        if (!(ok = walk_on(walk))) break;
    }
    if (!ok || PyErr_Occurred()) return false;
    out = std::move(items);
    return true;
}

// A list argument read item by item (its length hint sizes the first allocation).
template <class T, class ReadItem>
bool read_list(PyObject* obj, std::vector<T>& out, Mode mode, ReadItem read_item) {
    if (!is_list_argument(obj, mode)) return false;
    Py_ssize_t hint = PyObject_LengthHint(obj, 0);
    if (hint < 0) {
        if (!discard_probe_error()) return false;
        hint = 0;
    }
    return read_items(obj, hint, out, mode, read_item, std::numeric_limits<std::size_t>::max() - 1);
}

// Whether the object's type has a length (a sequence's or a mapping's len()).
bool has_length(PyObject* obj) {
    const PyTypeObject* type = Py_TYPE(obj);
    return (type->tp_as_sequence && type->tp_as_sequence->sq_length) ||
           (type->tp_as_mapping && type->tp_as_mapping->mp_length);
}

bool read_plane_item(PyObject* item, vrell::Plane& out, Mode mode) {
    if (!PyTuple_Check(item)) {
        if (mode == Mode::report) raise_type_mismatch(item, "tuple");
        return false;
    }
    const Py_ssize_t n = PyTuple_GET_SIZE(item);
    if (n != 2) {
        if (mode == Mode::report)
            PyErr_Format(PyExc_ValueError, "expected tuple of length %d, but got tuple of length %zd", 2, n);
        return false;
    }
    double normal[3], d;
    if (!read_f64_sequence(PyTuple_GET_ITEM(item, 0), 3, normal, mode) || !read_f64(PyTuple_GET_ITEM(item, 1), d, mode))
        return false;
    out = {f32_point(normal), f32(d)};
    return true;
}

bool read_point_3d_item(PyObject* item, vrell::Vec3f& out, Mode mode) {
    double v[3];
    if (!read_f64_sequence(item, 3, v, mode)) return false;
    out = f32_point(v);
    return true;
}

bool read_point_2d_item(PyObject* item, vrell::Vec2f& out, Mode mode) {
    double v[2];
    if (!read_f64_sequence(item, 2, v, mode)) return false;
    out = {f32(v[0]), f32(v[1])};
    return true;
}

template <Str Name, class T>
bool read_list_attr(PyObject* obj, std::vector<T>& out, Mode mode, bool (*read)(PyObject*, std::vector<T>&, Mode)) {
    return read_attr<Name>(obj, out, mode, read);
}

// ---- extract_shape --------------------------------------------------------------------------

// One kind: its class name and its converter into a record that the argument owns.
struct KindReader {
    std::string_view name;
    bool (*read)(PyObject* obj, ShapeArg& out, Mode mode);
};

template <class R, bool (*Extract)(PyObject*, R&, Mode)>
bool read_owned(PyObject* obj, ShapeArg& out, Mode mode) {
    return Extract(obj, out.own<R>(), mode);
}

// In kind order.
constexpr KindReader kind_readers[] = {
    {"Sphere", &read_owned<vrell::Sphere, &extract_sphere>},
    {"Capsule", &read_owned<vrell::Capsule, &extract_capsule>},
    {"Cuboid", &read_owned<vrell::Cuboid, &extract_cuboid>},
    {"Cylinder", &read_owned<vrell::Cylinder, &extract_cylinder>},
    {"ConvexPolytope", &read_owned<vrell::ConvexPolytope, &extract_convex_polytope>},
    {"ConvexPolygon", &read_owned<vrell::ConvexPolygon, &extract_convex_polygon>},
    {"Line", &read_owned<vrell::Line, &extract_line>},
    {"Ray", &read_owned<vrell::Ray, &extract_ray>},
    {"LineSegment", &read_owned<vrell::LineSegment, &extract_line_segment>},
    {"Plane", &read_owned<vrell::Plane, &extract_plane>},
    {"Pointcloud", &read_owned<vrell::Pointcloud, &extract_pointcloud>},
};

// An exact instance of a published shape class, in kind order, read where it lies.
template <class R>
bool lend_if_exact(PyObject* obj, ShapeArg& out) {
    if (!is_exact<R>(obj)) return false;
    out.lend(&record<R>(obj));
    return true;
}

bool lend_any_exact(PyObject* obj, ShapeArg& out) {
    return lend_if_exact<vrell::Sphere>(obj, out) || lend_if_exact<vrell::Capsule>(obj, out) ||
           lend_if_exact<vrell::Cuboid>(obj, out) || lend_if_exact<vrell::Cylinder>(obj, out) ||
           lend_if_exact<vrell::ConvexPolytope>(obj, out) || lend_if_exact<vrell::ConvexPolygon>(obj, out) ||
           lend_if_exact<vrell::Line>(obj, out) || lend_if_exact<vrell::Ray>(obj, out) ||
           lend_if_exact<vrell::LineSegment>(obj, out) || lend_if_exact<vrell::Plane>(obj, out) ||
           lend_if_exact<vrell::Pointcloud>(obj, out);
}

// The reader whose class name is the name of the object's type; nullptr when none is, or when
// the name cannot be read (that error is dropped). False with an error that is not an Exception
// left pending.
bool reader_by_type_name(PyObject* obj, const KindReader*& found) {
    found = nullptr;
    PyObject* key = interned<"__name__">.get();
    if (!key) return false;
    PyObject* name = PyObject_GetAttr(reinterpret_cast<PyObject*>(Py_TYPE(obj)), key);
    if (!name) return discard_probe_error();
    Py_ssize_t size = 0;
    const char* text = PyUnicode_Check(name) ? PyUnicode_AsUTF8AndSize(name, &size) : nullptr;
    if (text) {
        const std::string_view n(text, static_cast<std::size_t>(size));
        for (const KindReader& k : kind_readers)
            if (k.name == n) found = &k;
    }
    Py_DECREF(name);
    return text || discard_probe_error();
}

}  // namespace

bool extract_vec3f(PyObject* obj, vrell::Vec3f& out, Mode mode) {
    // A Vec3 of an unchanged class reads as its components, whichever path reads it.
    if (is_pristine<vmath::Vec3>(obj)) [[likely]] {
        out = vrell::narrow(record<vmath::Vec3>(obj));
        return true;
    }
    double v[3];
    if (!read_sequence_or_attributes<"x", "y", "z">(obj, v, mode)) return false;
    out = f32_point(v);
    return true;
}

bool read_axes(PyObject* obj, double (&out)[9], Mode mode) {
    if (!PySequence_Check(obj)) {
        if (mode == Mode::report) raise_type_mismatch(obj, "Sequence");
        return false;
    }
    const Py_ssize_t len = PyObject_Size(obj);
    if (len < 0) return false;
    if (len != 3) {
        if (mode == Mode::report) PyErr_Format(PyExc_ValueError, "expected a sequence of length %d (got %zd)", 3, len);
        return false;
    }
    for (Py_ssize_t k = 0; k < 3; ++k) {
        const Ref axis{PySequence_GetItem(obj, k)};
        if (!axis || !read_f64_sequence(axis.get(), 3, out + 3 * k, mode)) return false;
    }
    return true;
}

bool extract_sphere(PyObject* obj, vrell::Sphere& out, Mode mode) {
    if (copy_exact(obj, out)) [[likely]] return true;
    vrell::Sphere s;
    if (!read_point_attr<"center">(obj, s.center, mode) || !read_f32_attr<"radius">(obj, s.radius, mode)) return false;
    out = s;
    return true;
}

bool extract_capsule(PyObject* obj, vrell::Capsule& out, Mode mode) {
    return copy_exact(obj, out) || extract_axis_shape(obj, out, mode);
}

bool extract_cylinder(PyObject* obj, vrell::Cylinder& out, Mode mode) {
    return copy_exact(obj, out) || extract_axis_shape(obj, out, mode);
}

bool extract_cuboid(PyObject* obj, vrell::Cuboid& out, Mode mode) {
    if (copy_exact(obj, out)) [[likely]] return true;
    vrell::Vec3f center;
    double h[3], axes[9];
    if (!read_point_attr<"center">(obj, center, mode)) return false;
    if (!read_attr<"half_extents">(obj, h, mode,
                                   [](PyObject* v, double(&o)[3], Mode m) { return read_f64_sequence(v, 3, o, m); }))
        return false;
    if (!read_attr<"axes">(obj, axes, mode, [](PyObject* v, double(&o)[9], Mode m) { return read_axes(v, o, m); }))
        return false;
    vrell::Cuboid b{center, {f32_point(axes), f32_point(axes + 3), f32_point(axes + 6)}, f32_point(h), false};
    b.axis_aligned = vrell::derive_axis_aligned(b.axes);
    out = b;
    return true;
}

bool extract_line(PyObject* obj, vrell::Line& out, Mode mode) {
    return copy_exact(obj, out) || extract_path_shape(obj, out, mode);
}

bool extract_ray(PyObject* obj, vrell::Ray& out, Mode mode) {
    return copy_exact(obj, out) || extract_path_shape(obj, out, mode);
}

bool extract_line_segment(PyObject* obj, vrell::LineSegment& out, Mode mode) {
    if (copy_exact(obj, out)) [[likely]] return true;
    vrell::LineSegment s;
    if (!read_point_attr<"p1">(obj, s.start, mode) || !read_point_attr<"p2">(obj, s.end, mode)) return false;
    out = s;
    return true;
}

bool extract_plane(PyObject* obj, vrell::Plane& out, Mode mode) {
    if (copy_exact(obj, out)) [[likely]] return true;
    vrell::Plane p;
    if (!read_point_attr<"normal">(obj, p.normal, mode) || !read_f32_attr<"d">(obj, p.d, mode)) return false;
    out = p;
    return true;
}

bool read_planes(PyObject* obj, std::vector<vrell::Plane>& out, Mode mode) {
    return read_list(obj, out, mode, &read_plane_item);
}

bool read_points_3d(PyObject* obj, std::vector<vrell::Vec3f>& out, Mode mode) {
    return read_list(obj, out, mode, &read_point_3d_item);
}

// A sized sequence is measured by len() before any item is read (a len() that fails with an
// Exception measures nothing); one without a length gives its length hint and is read up to one
// item past the limit.
bool read_points_3d(PyObject* obj, std::vector<vrell::Vec3f>& out, std::size_t max_items, bool& longer) {
    longer = false;
    if (!is_list_argument(obj, Mode::report)) return false;
    const bool sized = has_length(obj);
    Py_ssize_t len = sized ? PyObject_Size(obj) : PyObject_LengthHint(obj, 0);
    if (len < 0) {
        if (!discard_probe_error()) return false;
        len = 0;
    }
    if (sized && static_cast<std::size_t>(len) > max_items) {
        out.clear();
        longer = true;
        return true;
    }
    return read_items(obj, len, out, Mode::report, &read_point_3d_item, max_items);
}

bool read_points_2d(PyObject* obj, std::vector<vrell::Vec2f>& out, Mode mode) {
    return read_list(obj, out, mode, &read_point_2d_item);
}

// An exact instance is copied with its stored box; anything else is read by its planes and
// vertices and gets a box fitted to the vertices. (extract_pointcloud lives with its class,
// vrell_wrappers/pointcloud.cpp.)
bool extract_convex_polytope(PyObject* obj, vrell::ConvexPolytope& out, Mode mode) {
    if (copy_exact(obj, out)) [[likely]] return true;
    std::vector<vrell::Plane> planes;
    std::vector<vrell::Vec3f> vertices;
    if (!read_list_attr<"planes">(obj, planes, mode, &read_planes) ||
        !read_list_attr<"vertices">(obj, vertices, mode, &read_points_3d))
        return false;
    out = vrell::convex_polytope_new(std::move(planes), std::move(vertices));
    return true;
}

// An exact instance is copied with every stored field; anything else is built from its frame
// and 2-D vertices, a clockwise list reversed.
bool extract_convex_polygon(PyObject* obj, vrell::ConvexPolygon& out, Mode mode) {
    if (copy_exact(obj, out)) [[likely]] return true;
    vrell::Vec3f center, normal, u_axis, v_axis;
    std::vector<vrell::Vec2f> vertices;
    if (!read_point_attr<"center">(obj, center, mode) || !read_point_attr<"normal">(obj, normal, mode) ||
        !read_point_attr<"u_axis">(obj, u_axis, mode) || !read_point_attr<"v_axis">(obj, v_axis, mode) ||
        !read_list_attr<"vertices_2d">(obj, vertices, mode, &read_points_2d))
        return false;
    out = vrell::convex_polygon_with_axes(center, normal, u_axis, v_axis, std::move(vertices));
    return true;
}

bool extract_shape(PyObject* obj, ShapeArg& out) {
    if (lend_any_exact(obj, out)) [[likely]] return true;
    const KindReader* named = nullptr;
    if (!reader_by_type_name(obj, named)) return false;
    if (named) return named->read(obj, out, Mode::report);
    for (const KindReader& k : kind_readers) {
        if (k.read(obj, out, Mode::quiet)) return true;
        if (!discard_probe_error()) return false;
    }
    PyErr_SetString(PyExc_TypeError, "expected a Shape (Sphere, Cuboid, Cylinder, etc.)");
    return false;
}

PyObject* shape_to_py(vrell::AnyShape&& shape) {
    return std::visit([](auto&& rec) -> PyObject* { return to_python(std::move(rec)); }, std::move(shape));
}

}  // namespace kv
