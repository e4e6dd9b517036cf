/*
 * Turns shape records into the Python objects that the wrappers return. Text gathers a repr in one
 * string: its constructor opens the parenthesis, point and number chain items onto it, and finish
 * closes it and makes the str. The three list builders share one pattern, filling a preallocated
 * list and giving null as soon as an item cannot be made.
 */
#include "vrell_wrappers/shape_class.h"

namespace kv::shape_class {

void append_point(std::string& s, vrell::Vec3f p) {
    s += '[';
    kelvanor::text::append_positional_f32(s, p.x);
    s += ", ";
    kelvanor::text::append_positional_f32(s, p.y);
    s += ", ";
    kelvanor::text::append_positional_f32(s, p.z);
    s += ']';
}

Text::Text(const char* cls) : s(cls) { s += '('; }

Text& Text::point(const char* name, vrell::Vec3f p) {
    s += first ? "" : ", ";
    first = false;
    s += name;
    s += ": ";
    append_point(s, p);
    return *this;
}

Text& Text::number(const char* name, float v) {
    s += first ? "" : ", ";
    first = false;
    s += name;
    s += ": ";
    kelvanor::text::append_positional_f32(s, v);
    return *this;
}

PyObject* Text::finish() {
    s += ')';
    return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
}

PyObject* shape_list(std::vector<vrell::AnyShape> shapes) {
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(shapes.size()));
    for (std::size_t i = 0; list && i < shapes.size(); ++i) {
        PyObject* item = shape_to_py(std::move(shapes[i]));
        // Py_CLEAR releases the items stored so far and nulls list, which ends the loop through
        // its condition. PyList_SET_ITEM takes over the reference to item, so nothing is released
        // on success.
        if (!item) Py_CLEAR(list);
        else PyList_SET_ITEM(list, i, item);
    }
    return list;
}

PyObject* vec3_list(std::initializer_list<vrell::Vec3f> points) {
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(points.size()));
    Py_ssize_t i = 0;
    for (vrell::Vec3f p : points) {
        if (!list) break;
        PyObject* item = to_python(vrell::widen(p));
        // The nulled list is caught by the test at the top of the next turn.
        if (!item) Py_CLEAR(list);
        else PyList_SET_ITEM(list, i++, item);
    }
    return list;
}

PyObject* float_list(std::initializer_list<double> values) {
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(values.size()));
    Py_ssize_t i = 0;
    for (double v : values) {
        if (!list) break;
        PyObject* item = PyFloat_FromDouble(v);
        if (!item) Py_CLEAR(list);
        else PyList_SET_ITEM(list, i++, item);
    }
    return list;
}

}  // namespace kv::shape_class
