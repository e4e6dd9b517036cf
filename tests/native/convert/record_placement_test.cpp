// Where instances keep their records: the classes that many threads query at once on cache
// lines of their own, inside the instance and past its header, whatever address the allocator
// gave; the value classes right after the header, where the interpreter's member descriptors
// read them.
#include <gtest/gtest.h>

#include "frame/python.h"
#include "vrell_wrappers/collider.h"
#include "vrell_wrappers/convex_polygon.h"
#include "vrell_wrappers/convex_polytope.h"
#include "vrell_wrappers/pointcloud.h"
#include "vrell_wrappers/sphere.h"
#include "vrell_wrappers/sphere_collection.h"

#include <cstdint>

namespace {

// Instances of every class below, made in turns so that they lie at many addresses.
PyObject* instances() {
    PyObject* globals = PyDict_New();
    PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
    PyObject* r = PyRun_String(
        "import _kelvanor as k\n"
        "cube = [((1, 0, 0), 1.0), ((-1, 0, 0), 1.0), ((0, 1, 0), 1.0), ((0, -1, 0), 1.0), ((0, 0, 1), 1.0),\n"
        "        ((0, 0, -1), 1.0)]\n"
        "corners = [(x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]\n"
        "made = []\n"
        "for i in range(40):\n"
        "    made += [k.Pointcloud([(i, 0, 0)] * (i % 5)), k.Sphere((i, 0, 0), 1), k.Collider.from_any(k.Sphere((i, 0, 0), 1)),\n"
        "             k.SphereCollection.from_slice([k.Sphere((0, 0, 0), i)]), k.ConvexPolytope(cube, corners),\n"
        "             k.ConvexPolygon((0, 0, i), (0, 0, 1), [[0, 0], [1, 0], [0, 1]])] + [k.Vec3(i, 0, 0)] * (i % 3)\n",
        Py_file_input, globals, globals);
    if (!r) PyErr_Print();
    Py_XDECREF(r);
    PyObject* made = Py_XNewRef(PyDict_GetItemString(globals, "made"));
    Py_DECREF(globals);
    return made;
}

template <class R>
void expect_own_lines(PyObject* obj, int& seen) {
    if (!kv::is_exact<R>(obj)) return;
    ++seen;
    const auto base = reinterpret_cast<std::uintptr_t>(obj);
    const auto data = reinterpret_cast<std::uintptr_t>(PyObject_GetTypeData(obj, Py_TYPE(obj)));
    const auto rec = reinterpret_cast<std::uintptr_t>(&kv::record<R>(obj));
    const std::uintptr_t lines = (sizeof(R) + kv::kCacheLine - 1) / kv::kCacheLine * kv::kCacheLine;
    EXPECT_EQ(rec % kv::kCacheLine, 0u) << Py_TYPE(obj)->tp_name;
    EXPECT_GE(rec, data) << Py_TYPE(obj)->tp_name;  // past the header
    EXPECT_LE(rec + lines, base + static_cast<std::uintptr_t>(Py_TYPE(obj)->tp_basicsize)) << Py_TYPE(obj)->tp_name;
}

TEST(RecordPlacement, SharedQueryClassesHaveLinesOfTheirOwnAndValueClassesFollowTheHeader) {
    PyObject* made = instances();
    ASSERT_NE(made, nullptr);
    int clouds = 0, colliders = 0, collections = 0, polytopes = 0, polygons = 0, spheres = 0;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(made); ++i) {
        PyObject* obj = PyList_GET_ITEM(made, i);
        expect_own_lines<vrell::Pointcloud>(obj, clouds);
        expect_own_lines<kv::ColliderRecord>(obj, colliders);
        expect_own_lines<kv::SphereCollectionRecord>(obj, collections);
        expect_own_lines<vrell::ConvexPolytope>(obj, polytopes);
        expect_own_lines<vrell::ConvexPolygon>(obj, polygons);
        if (kv::is_exact<vrell::Sphere>(obj)) {
            ++spheres;
            EXPECT_EQ(static_cast<void*>(&kv::record<vrell::Sphere>(obj)), PyObject_GetTypeData(obj, Py_TYPE(obj)));
        }
    }
    EXPECT_EQ(clouds + colliders + collections + polytopes + polygons + spheres, 6 * 40);
    Py_DECREF(made);
}

}  // namespace
