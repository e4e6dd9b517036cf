// The module's entry: multi-phase initialisation whose exec publishes the classes and __all__.
#include "frame/errors.h"
#include "frame/registry.h"

#include <string>

namespace kv {

// The classes in publication order, one line each; each class's ClassDef `<name>_class` is
// defined in its own file.
#define KELVANOR_CLASSES(X) \
    X(euler_rot)            \
    X(vec2)                 \
    X(vec3)                 \
    X(vec4)                 \
    X(quat)                 \
    X(mat3)                 \
    X(mat4)                 \
    X(affine3)              \
    X(sphere)               \
    X(capsule)              \
    X(cuboid)               \
    X(cylinder)             \
    X(convex_polytope)      \
    X(convex_polygon)       \
    X(line)                 \
    X(ray)                  \
    X(line_segment)         \
    X(plane)                \
    X(pointcloud)           \
    X(sphere_collection)    \
    X(shape)                \
    X(collider)             \
    X(interval)             \
    X(nearest)              \
    X(quadratic_bezier)     \
    X(cubic_bezier)         \
    X(polyline)             \
    X(spline)

#define KELVANOR_DECLARE_CLASS(name) extern ClassDef name##_class;
// The list is expanded twice, here into extern declarations and below into addresses. A class
// added to it therefore needs a ClassDef named with the _class suffix in namespace kv, or linking
// fails.
KELVANOR_CLASSES(KELVANOR_DECLARE_CLASS)

namespace {

#define KELVANOR_CLASS_ADDRESS(name) &name##_class,
ClassDef* const class_table[] = {KELVANOR_CLASSES(KELVANOR_CLASS_ADDRESS)};

// Publishes one class: its name goes into __all__ first, then the type becomes a module attribute.
// Returns 0, or -1 on failure. The list and the module take their own references to the name, so
// the local one is dropped on each path after it is created.
int add_class(PyObject* module, ClassDef& cls) {
    PyTypeObject* type = class_type(cls);
    if (!type) return -1;
    PyObject* name = PyUnicode_FromString(cls.name);
    if (!name) return -1;
    PyObject* all = PyObject_GetAttrString(module, "__all__");
    // The first class finds no __all__ and creates the list; later ones append to it. Only
    // AttributeError means absent, and another lookup error stays pending.
    if (!all && PyErr_ExceptionMatches(PyExc_AttributeError)) {
        PyErr_Clear();
        all = PyList_New(0);
        if (all && PyObject_SetAttrString(module, "__all__", all) < 0) Py_CLEAR(all);
    }
    // Covers three failures at once: the lookup, the creation of the list, and storing it, where
    // Py_CLEAR has set the pointer to null.
    if (!all) {
        Py_DECREF(name);
        return -1;
    }
    if (!PyList_Check(all)) {
        raise_type_mismatch(all, "list");
        Py_DECREF(all);
        Py_DECREF(name);
        return -1;
    }
    if (PyList_Append(all, name) < 0) {
        Py_DECREF(all);
        Py_DECREF(name);
        raise_panic("could not append __name__ to __all__");
        return -1;
    }
    Py_DECREF(all);
    int rc = PyObject_SetAttr(module, name, reinterpret_cast<PyObject*>(type));
    Py_DECREF(name);
    return rc;
}

int module_exec(PyObject* module) noexcept {
    if (!module) return -1;
    if (!Py_IS_TYPE(module, &PyModule_Type) && !PyType_IsSubtype(Py_TYPE(module), &PyModule_Type)) {
        raise_type_mismatch(module, PyModule_Type.tp_name);
        return -1;
    }
    // Table order becomes the order of names in a fresh __all__. The first failure ends the loop
    // and makes the import fail.
    for (ClassDef* cls : class_table)
        if (add_class(module, *cls) < 0) return -1;
    return 0;
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&module_exec)},
    // The type objects are process-wide, so one interpreter at a time.
    {Py_mod_multiple_interpreters, Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED},
#ifdef Py_mod_gil
    {Py_mod_gil, Py_MOD_GIL_NOT_USED},
#endif
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "_kelvanor",
    "",
    0,
    nullptr,
    module_slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

}  // namespace kv

// Returns only the definition; the interpreter creates the module from it and then runs
// module_exec through the slot. The suffix after PyInit_ must match the module's import name.
PyMODINIT_FUNC PyInit__kelvanor() { return PyModuleDef_Init(&kv::module_def); }
