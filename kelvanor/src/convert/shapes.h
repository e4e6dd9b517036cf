// Reading shapes from Python objects. Each kind has one converter: an exact instance of the
// kind's class gives its record; any other object is read by the attributes the class's own
// properties carry (center, radius; p1, p2, radius; ...), every number narrowed to f32, and the
// derived fields computed. `extract_shape` reads any of the eleven kinds. False with the error
// set (report), or false with at most an exception of the object's own code pending (quiet).
#pragma once
#include "convert/number.h"
#include "frame/in_place.h"
#include "frame/method.h"
#include "shapes/any_shape.h"

#include <optional>
#include <vector>

namespace kv {

// Three f32: a sequence of exactly three numbers, else the attributes x, y and z; each number
// narrowed (round to nearest even). A Vec3 takes the sequence path.
bool extract_vec3f(PyObject* obj, vrell::Vec3f& out, Mode mode = Mode::report);

// Three sequences of exactly three numbers each (a cuboid's axes), as nine f64 in order.
bool read_axes(PyObject* obj, double (&out)[9], Mode mode = Mode::report);

bool extract_sphere(PyObject* obj, vrell::Sphere& out, Mode mode = Mode::report);            // center, radius
bool extract_capsule(PyObject* obj, vrell::Capsule& out, Mode mode = Mode::report);          // p1, p2, radius
bool extract_cuboid(PyObject* obj, vrell::Cuboid& out, Mode mode = Mode::report);            // center, half_extents, axes
bool extract_cylinder(PyObject* obj, vrell::Cylinder& out, Mode mode = Mode::report);        // p1, p2, radius
bool extract_line(PyObject* obj, vrell::Line& out, Mode mode = Mode::report);                // origin, dir
bool extract_ray(PyObject* obj, vrell::Ray& out, Mode mode = Mode::report);                  // origin, dir
bool extract_line_segment(PyObject* obj, vrell::LineSegment& out, Mode mode = Mode::report);  // p1, p2
bool extract_plane(PyObject* obj, vrell::Plane& out, Mode mode = Mode::report);              // normal, d

bool extract_convex_polytope(PyObject* obj, vrell::ConvexPolytope& out, Mode mode = Mode::report);  // planes, vertices
// center, normal, u_axis, v_axis, vertices_2d (made counter-clockwise)
bool extract_convex_polygon(PyObject* obj, vrell::ConvexPolygon& out, Mode mode = Mode::report);
bool extract_pointcloud(PyObject* obj, vrell::Pointcloud& out, Mode mode = Mode::report);  // __getnewargs_ex__

// Lists of a polytope's and a polygon's defining data. Each is a sequence other than a str,
// read item by item through iter() (its length only sizes the first allocation; the signal
// handlers run every so many items, frame/signals.h): planes are
// tuples (a subclass too) of exactly two items, a sequence of exactly three numbers and a
// number; points are sequences of exactly three (or two) numbers. Every number narrowed to f32.
bool read_planes(PyObject* obj, std::vector<vrell::Plane>& out, Mode mode = Mode::report);
bool read_points_3d(PyObject* obj, std::vector<vrell::Vec3f>& out, Mode mode = Mode::report);
// Points read so, but never more than max_items + 1 of them: a sequence that goes on longer
// (one that never ends, say) gives one point more than any caller means, for it to refuse. A
// sequence whose len() exceeds max_items is not read at all: `longer` is set and `out` left
// empty, for the caller to refuse it as it refuses max_items + 1 points.
bool read_points_3d(PyObject* obj, std::vector<vrell::Vec3f>& out, std::size_t max_items, bool& longer);
bool read_points_2d(PyObject* obj, std::vector<vrell::Vec2f>& out, Mode mode = Mode::report);

// A shape argument for the length of one call (frame/in_place.h): the record of an exact
// instance is read where it lies (the argument object outlives the call and its record never
// changes), so a large shape is not copied; any other object is converted into a record the
// holder owns. A method reads it through a parameter declared const vrell::AnyShapeRef&.
using ShapeArg = InPlace<vrell::AnyShape>;

// Any shape: an exact instance of one of the eleven classes, in kind order; else the converter
// of the kind whose class name the object's type carries (its error is final); else the first
// converter, in kind order, that reads the object; else TypeError "expected a Shape (Sphere,
// Cuboid, Cylinder, etc.)".
bool extract_shape(PyObject* obj, ShapeArg& out);

template <>
struct Arg<ShapeArg> {
    static bool get(PyObject* o, ShapeArg& out) { return extract_shape(o, out); }
};

// A new object of exactly the record's class holding the record, or nullptr with the error set.
PyObject* shape_to_py(vrell::AnyShape&& shape);

}  // namespace kv
