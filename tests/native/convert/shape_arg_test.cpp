// extract_shape and the per-kind converters on objects that Python code made: an exact instance
// is read in place (its record is not copied), any other object is converted into a record the
// argument owns, a type named after a kind selects that kind's converter, and the answers agree;
// and the limit of a point list's read.
#include <gtest/gtest.h>

#include "convert/shapes.h"
#include "frame/python.h"
#include "vrell_wrappers/capsule.h"
#include "vrell_wrappers/convex_polygon.h"
#include "vrell_wrappers/convex_polytope.h"
#include "vrell_wrappers/cuboid.h"
#include "vrell_wrappers/cylinder.h"
#include "vrell_wrappers/line.h"
#include "vrell_wrappers/line_segment.h"
#include "vrell_wrappers/plane.h"
#include "vrell_wrappers/ray.h"
#include "vrell_wrappers/sphere.h"

#include <cstring>
#include <string>
#include <variant>
#include <vector>

PyMODINIT_FUNC PyInit__kelvanor();

namespace {

using vrell::ShapeKind;

// One interpreter for the whole binary, with _kelvanor as a built-in module.
class Interpreter : public ::testing::Environment {
public:
    void SetUp() override {
        PyImport_AppendInittab("_kelvanor", &PyInit__kelvanor);
        PyConfig config;
        PyConfig_InitIsolatedConfig(&config);
        PyConfig_SetBytesString(&config, &config.home, KELVANOR_TEST_PYTHON_HOME);
        const PyStatus status = Py_InitializeFromConfig(&config);
        PyConfig_Clear(&config);
        ASSERT_FALSE(PyStatus_Exception(status)) << status.err_msg;
    }
    void TearDown() override { Py_FinalizeEx(); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new Interpreter);

// Objects made by Python code, by name.
class Objects {
public:
    explicit Objects(const char* code) {
        globals_ = PyDict_New();
        PyDict_SetItemString(globals_, "__builtins__", PyEval_GetBuiltins());
        PyObject* r = PyRun_String(code, Py_file_input, globals_, globals_);
        if (!r) PyErr_Print();
        EXPECT_NE(r, nullptr);
        Py_XDECREF(r);
    }
    ~Objects() { Py_DECREF(globals_); }
    PyObject* operator[](const char* name) const {
        PyObject* o = PyDict_GetItemString(globals_, name);
        EXPECT_NE(o, nullptr) << name;
        return o;
    }

private:
    PyObject* globals_;
};

// The pending exception's type name and text, cleared.
std::string take_error() {
    PyObject* exc = PyErr_GetRaisedException();
    if (!exc) return "";
    PyObject* text = PyObject_Str(exc);
    std::string out = std::string(Py_TYPE(exc)->tp_name) + ": " + (text ? PyUnicode_AsUTF8(text) : "?");
    Py_XDECREF(text);
    Py_DECREF(exc);
    return out;
}

template <class R>
const R& viewed(const vrell::AnyShape& a) {
    return std::get<R>(a);
}

template <class R>
bool same_bytes(const R& a, const R& b) {
    return std::memcmp(&a, &b, sizeof(R)) == 0;
}

const char* const kShapes = R"(
import dataclasses, types
from _kelvanor import *
sphere = Sphere((1, 2, 3), 0.5)
capsule = Capsule((0, 0, 0), (0, 0, 2), 0.5)
cuboid = Cuboid((1, 2, 3), ((0, 1, 0), (-1, 0, 0), (0, 0, 1)), (1, 2, 3))
cylinder = Cylinder((0, 0, 0), (1, 0, 0), 2)
line = Line((1, 2, 3), (0, 1, 0))
ray = Ray((1, 2, 3), (0, 1, 0))
segment = LineSegment((1, 2, 3), (4, 5, 6))
plane = Plane((0, 0, 2), 3)
polytope = ConvexPolytope([((0, 0, 1), 1.0), ((0, 0, -1), 1.0)], [(0, 0, 1), (0, 1, -1), (1, 0, -1)])
polygon = ConvexPolygon((1, 2, 3), (0, 0, 1), [(0, 0), (1, 0), (0, 1)])

@dataclasses.dataclass
class Ball:
    center: tuple
    radius: float

ball = Ball((1, 2, 3), 0.5)
ends = types.SimpleNamespace(p1=(0, 0, 0), p2=(0, 0, 2), radius=0.5)
Cylinder_ = type("Cylinder", (), {"p1": (1, 0, 0), "p2": (1, 0, 2), "radius": 1.0})
named_cylinder = Cylinder_()
box = types.SimpleNamespace(center=(1, 2, 3), half_extents=(1, 2, 3), axes=((0, 1, 0), (-1, 0, 0), (0, 0, 1)))
ball_with_box = types.SimpleNamespace(center=(1, 2, 3), radius=0.5, half_extents=(1, 1, 1), axes=((1, 0, 0),) * 3)
path = types.SimpleNamespace(origin=(1, 2, 3), dir=(0, 1, 0))
named_ray = type("Ray", (), {"origin": (1, 2, 3), "dir": (0, 1, 0)})()
two_ends = types.SimpleNamespace(p1=(1, 2, 3), p2=(4, 5, 6))
half_space = types.SimpleNamespace(normal=Vec3(0, 0, 2), d=3)
radius_less = type("Sphere", (), {"center": (0, 0, 0)})()
polytope_like = type("ConvexPolytope", (), {"planes": [[(0, 0, 1), 1.0]], "vertices": []})()
hull = types.SimpleNamespace(planes=polytope.planes, vertices=polytope.vertices)
flat = types.SimpleNamespace(center=polygon.center, normal=polygon.normal, u_axis=polygon.u_axis,
                             v_axis=polygon.v_axis, vertices_2d=polygon.vertices_2d[::-1])
unrelated = 42

class Interrupting:
    @property
    def center(self):
        raise KeyboardInterrupt
interrupting = Interrupting()
)";

TEST(ExtractShape, ExactInstancesAreReadInPlace) {
    const Objects o(kShapes);
    const struct {
        const char* name;
        ShapeKind kind;
        const void* record;
    } cases[] = {
        {"sphere", ShapeKind::sphere, &kv::record<vrell::Sphere>(o["sphere"])},
        {"capsule", ShapeKind::capsule, &kv::record<vrell::Capsule>(o["capsule"])},
        {"cuboid", ShapeKind::cuboid, &kv::record<vrell::Cuboid>(o["cuboid"])},
        {"cylinder", ShapeKind::cylinder, &kv::record<vrell::Cylinder>(o["cylinder"])},
        {"polytope", ShapeKind::convex_polytope, &kv::record<vrell::ConvexPolytope>(o["polytope"])},
        {"polygon", ShapeKind::convex_polygon, &kv::record<vrell::ConvexPolygon>(o["polygon"])},
        {"line", ShapeKind::line, &kv::record<vrell::Line>(o["line"])},
        {"ray", ShapeKind::ray, &kv::record<vrell::Ray>(o["ray"])},
        {"segment", ShapeKind::line_segment, &kv::record<vrell::LineSegment>(o["segment"])},
        {"plane", ShapeKind::plane, &kv::record<vrell::Plane>(o["plane"])},
    };
    for (const auto& c : cases) {
        kv::ShapeArg arg;
        ASSERT_TRUE(kv::extract_shape(o[c.name], arg)) << take_error();
        EXPECT_EQ(vrell::kind_of(arg.get()), c.kind) << c.name;
        EXPECT_TRUE(arg.lent()) << c.name;
        // The view is the instance's own record, not a copy of it.
        std::visit([&](const auto* record) { EXPECT_EQ(static_cast<const void*>(record), c.record) << c.name; },
                   arg.get());
        // A record to keep is a copy with the same fields.
        const vrell::AnyShape kept = vrell::copy_of(arg.get());
        EXPECT_EQ(vrell::kind_of(kept), c.kind);
    }
}

TEST(ExtractShape, StructuralObjectsGiveTheSameRecords) {
    const Objects o(kShapes);
    const auto read = [&](const char* name, ShapeKind kind) {
        kv::ShapeArg arg;
        EXPECT_TRUE(kv::extract_shape(o[name], arg)) << name << ": " << take_error();
        EXPECT_EQ(vrell::kind_of(arg.get()), kind) << name;
        EXPECT_FALSE(arg.lent()) << name;
        return vrell::copy_of(arg.get());
    };
    EXPECT_TRUE(same_bytes(viewed<vrell::Sphere>(read("ball", ShapeKind::sphere)), kv::record<vrell::Sphere>(o["sphere"])));
    // Without a type name, p1, p2 and radius make a capsule; a type named "Cylinder" a cylinder.
    const vrell::AnyShape ends = read("ends", ShapeKind::capsule);
    const vrell::Capsule& c = viewed<vrell::Capsule>(ends);
    const vrell::Capsule& exact = kv::record<vrell::Capsule>(o["capsule"]);
    EXPECT_TRUE(same_bytes(c.p1, exact.p1) && same_bytes(c.dir, exact.dir));
    EXPECT_EQ(c.rdv, 0.25f);
    EXPECT_TRUE(c.z_aligned);
    EXPECT_EQ(viewed<vrell::Cylinder>(read("named_cylinder", ShapeKind::cylinder)).radius, 1.0f);
    const vrell::AnyShape box = read("box", ShapeKind::cuboid);
    const vrell::Cuboid& b = viewed<vrell::Cuboid>(box);
    const vrell::Cuboid& exact_box = kv::record<vrell::Cuboid>(o["cuboid"]);
    EXPECT_TRUE(same_bytes(b.axes, exact_box.axes) && same_bytes(b.half_extents, exact_box.half_extents));
    EXPECT_EQ(b.axis_aligned, exact_box.axis_aligned);
    // The kind order decides: centre and radius make a sphere even with a box's attributes.
    read("ball_with_box", ShapeKind::sphere);
    read("path", ShapeKind::line);
    read("named_ray", ShapeKind::ray);
    EXPECT_EQ(viewed<vrell::LineSegment>(read("two_ends", ShapeKind::line_segment)).end.z, 6.0f);
    EXPECT_EQ(viewed<vrell::Plane>(read("half_space", ShapeKind::plane)).d, 3.0f);
    // A polytope read by its planes and vertices gets the same fitted box; a polygon read by its
    // frame and a clockwise corner list gets the stored counter-clockwise one.
    const vrell::AnyShape hull = read("hull", ShapeKind::convex_polytope);
    const vrell::ConvexPolytope& p = viewed<vrell::ConvexPolytope>(hull);
    const vrell::ConvexPolytope& exact_p = kv::record<vrell::ConvexPolytope>(o["polytope"]);
    EXPECT_EQ(p.planes.size(), 2u);
    EXPECT_TRUE(p.vertices == exact_p.vertices && same_bytes(p.obb, exact_p.obb));
    const vrell::AnyShape flat = read("flat", ShapeKind::convex_polygon);
    const vrell::ConvexPolygon& g = viewed<vrell::ConvexPolygon>(flat);
    const vrell::ConvexPolygon& exact_g = kv::record<vrell::ConvexPolygon>(o["polygon"]);
    EXPECT_TRUE(g.vertices_2d == exact_g.vertices_2d && g.vertices_3d == exact_g.vertices_3d);
    EXPECT_EQ(g.edge_offsets_2d, exact_g.edge_offsets_2d);
}

TEST(ExtractShape, Refusals) {
    const Objects o(kShapes);
    const struct {
        const char* name;
        const char* error;
    } cases[] = {
        // A type named after a kind uses only that kind's converter, and its error is final.
        {"radius_less", "AttributeError: 'Sphere' object has no attribute 'radius'"},
        {"polytope_like", "TypeError: 'list' object is not an instance of 'tuple'"},
        {"unrelated", "TypeError: expected a Shape (Sphere, Cuboid, Cylinder, etc.)"},
        // An interrupt raised while probing is not mistaken for a failed reading.
        {"interrupting", "KeyboardInterrupt: "},
    };
    for (const auto& c : cases) {
        kv::ShapeArg arg;
        EXPECT_FALSE(kv::extract_shape(o[c.name], arg)) << c.name;
        EXPECT_EQ(take_error(), c.error);
    }
}

TEST(ExtractShape, ShapeToPython) {
    const Objects o(kShapes);
    kv::ShapeArg arg;
    ASSERT_TRUE(kv::extract_shape(o["path"], arg));
    PyObject* line = kv::shape_to_py(vrell::copy_of(arg.get()));
    ASSERT_NE(line, nullptr) << take_error();
    EXPECT_TRUE(kv::is_exact<vrell::Line>(line));
    EXPECT_TRUE(same_bytes(kv::record<vrell::Line>(line), kv::record<vrell::Line>(o["line"])));
    Py_DECREF(line);
    // The records that own arrays move into their objects. (A holder reads one argument: each
    // reading has its own.)
    kv::ShapeArg flat;
    ASSERT_TRUE(kv::extract_shape(o["polygon"], flat));
    PyObject* polygon = kv::shape_to_py(vrell::copy_of(flat.get()));
    ASSERT_NE(polygon, nullptr) << take_error();
    EXPECT_TRUE(kv::is_exact<vrell::ConvexPolygon>(polygon));
    EXPECT_EQ(kv::record<vrell::ConvexPolygon>(polygon).vertices_3d,
              kv::record<vrell::ConvexPolygon>(o["polygon"]).vertices_3d);
    Py_DECREF(polygon);
    PyObject* polytope = kv::shape_to_py(vrell::ConvexPolytope{});
    ASSERT_NE(polytope, nullptr) << take_error();
    EXPECT_TRUE(kv::is_exact<vrell::ConvexPolytope>(polytope));
    Py_DECREF(polytope);
}

// A point list read with a limit stops one item past it, so that a sequence whose __getitem__
// never ends still ends its read; a sized one longer than the limit is not read at all (its
// items would fail); without a limit it reads to the end.
TEST(PointLists, ReadingStopsOneItemPastTheLimit) {
    const Objects o(R"(
class Endless:
    def __getitem__(self, i):
        return (i, 0, 0)

class Huge:
    def __len__(self):
        return 10**15
    def __getitem__(self, i):
        raise AssertionError("an item was read")

endless = Endless()
huge = Huge()
points = [(i, 0, 0) for i in range(9)]
)");
    std::vector<vrell::Vec3f> points;
    bool longer = true;
    ASSERT_TRUE(kv::read_points_3d(o["endless"], points, std::size_t{5}, longer)) << take_error();
    ASSERT_EQ(points.size(), 6u);
    EXPECT_EQ(points[5].x, 5.0f);
    EXPECT_FALSE(longer);
    ASSERT_TRUE(kv::read_points_3d(o["points"], points, std::size_t{9}, longer)) << take_error();
    EXPECT_EQ(points.size(), 9u);
    EXPECT_FALSE(longer);
    for (const char* name : {"points", "huge"}) {
        ASSERT_TRUE(kv::read_points_3d(o[name], points, std::size_t{8}, longer)) << name << ": " << take_error();
        EXPECT_TRUE(points.empty()) << name;
        EXPECT_TRUE(longer) << name;
    }
    ASSERT_TRUE(kv::read_points_3d(o["points"], points)) << take_error();
    EXPECT_EQ(points.size(), 9u);
}

}  // namespace
