// Affine3: the double-precision 3-D affine transform, matrix3·p + translation. The argument of
// every shape's and curve's `transformed`.
#include "math_wrappers/affine3.h"

#include "codec/text/number_text.h"
#include "convert/structural.h"
#include "frame/ref.h"
#include "math_wrappers/mat3.h"
#include "math_wrappers/mat4.h"
#include "math_wrappers/number_forms.h"
#include "math_wrappers/quat.h"
#include "math_wrappers/value_class.h"
#include "math_wrappers/vec3.h"
#include "numpy_api.h"
#include "pickle_state/state_arg.h"
#include "vmath/affine3.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace kv {

// Both attributes are read into a local record that is copied to out only once both have
// succeeded, so a failed read of translation does not leave out with a new matrix3 beside an old
// translation. The mode goes unchanged to both reads, so a quiet probe stays quiet for each of
// them.
bool extract_affine3(PyObject* obj, vmath::Affine3& out, Mode mode) {
    if (is_exact<vmath::Affine3>(obj)) [[likely]] {
        out = record<vmath::Affine3>(obj);
        return true;
    }
    vmath::Affine3 a;
    if (!read_attribute_as<"matrix3">(obj, a.matrix3, mode)) return false;
    if (!read_attribute_as<"translation">(obj, a.translation, mode)) return false;
    out = a;
    return true;
}

namespace {

using vmath::Affine3;
using vmath::Mat3;
using vmath::Mat4;
using vmath::Quat;
using vmath::Vec3;

// Three values for each column of matrix3, then three for the translation, which counts as column
// 3. Row r of column c lies at index 3 * c + r: y_axis.x is value 3 and translation.y is value 3 *
// 3 + 1 = 10. The array, NumPy and pickle conversions below all rely on this layout.
constexpr std::size_t value_count = 12;

// The record as its twelve doubles in record order, and back.
std::array<double, value_count> values_of(const Affine3& a) { return vmath::to_cols_array(a); }
Affine3 from_values(const std::array<double, value_count>& v) { return vmath::affine3::from_cols_array(v); }

// ---- parameter types of the array constructors --------------------------------------------

// `m` of from_cols_array: exactly twelve numbers of any sequence.
struct ColsArray {
    std::array<double, value_count> v{};
};
// `m` of from_cols_array_2d: four sequences of three numbers.
struct ColsArray2d {
    // Flat and in the same order as ColsArray, so from_values serves both constructors.
    std::array<double, value_count> v{};
};
// `array` of from_numpy: a two-dimensional float64 array; the transform when its shape is
// (3, 4) or (4, 4), else only the fact that it had another shape (the body raises, unnoted).
struct TransformRows {
    bool shape_ok = false;
    Affine3 value{};
};

}  // namespace

template <>
struct Arg<ColsArray> {
    static bool get(PyObject* o, ColsArray& out) { return read_f64_sequence(o, value_count, out.v.data()); }
};

template <>
struct Arg<ColsArray2d> {
    static bool get(PyObject* o, ColsArray2d& out) {
        // Sets and dicts have a length but no items by position. This check turns them away with a
        // type error before the length is looked at.
        if (!PySequence_Check(o)) {
            raise_type_mismatch(o, "Sequence");
            return false;
        }
        // Taking the length can run the object's own __len__, which may raise; a negative result
        // means that exception is already pending.
        const Py_ssize_t len = PyObject_Size(o);
        if (len < 0) return false;
        if (len != 4) {
            PyErr_Format(PyExc_ValueError, "expected a sequence of length %d (got %zd)", 4, len);
            return false;
        }
        // Column c fills values 3 * c to 3 * c + 2, so the fourth inner sequence lands in values 9
        // to 11, the translation. Ref holds each column until its numbers are read, as
        // PySequence_GetItem returns a new reference and the item may have no other owner. If a
        // later column fails, earlier ones are already in out, so out is meaningful only when this
        // returns true.
        for (Py_ssize_t c = 0; c < 4; ++c) {
            const Ref column{PySequence_GetItem(o, c)};
            if (!column || !read_f64_sequence(column.get(), 3, out.v.data() + 3 * c)) return false;
        }
        return true;
    }
};

template <>
struct Arg<TransformRows> {
    static bool get(PyObject* o, TransformRows& out) {
        constexpr ArrayShape shapes[] = {{3, 4}, {4, 4}};
        // Sized for the larger shape; a (3, 4) array fills just the first twelve entries. Both
        // accepted shapes have four columns, so the index 4 * row + c below holds for either.
        double rows[16];
        const int r = read_float64_array(o, 2, shapes, "Affine3", rows);
        // Here -1 is a failure that ends the conversion. Another negative result is a shape
        // outside the list: the conversion still succeeds, with shape_ok false, and from_numpy
        // raises for it.
        if (r == -1) return false;
        out.shape_ok = r >= 0;
        if (out.shape_ok) {
            // Column c of the linear part is (array[0][c], array[1][c], array[2][c]); the
            // translation is the fourth column. A fourth row is ignored.
            std::array<double, value_count> v{};
            // This transposes from row order to column order. The entry at row 1, column 3 is
            // rows[7] and goes to v[10], which is translation.y. Stopping at row 3 is what drops
            // the last row of a (4, 4) array.
            for (std::size_t c = 0; c < 4; ++c)
                for (std::size_t row = 0; row < 3; ++row) v[3 * c + row] = rows[4 * row + c];
            out.value = from_values(v);
        }
        return true;
    }
};

namespace {

// ---- construction -------------------------------------------------------------------------

PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static constexpr const char* params[] = {"translation", "rotation"};
    static constexpr FunctionDescription desc{"Affine3", "__new__", params, 0, pickle_state_kw};
    // One slot for each of the two parameters and a last one for the keyword-only pickle state.
    PyObject* bound[3];
    if (!bind(desc, args, kwargs, bound)) return nullptr;
    // Both are optional at this stage because a pickle state can stand in for them; whether they
    // are really needed is decided only after the state has been looked at.
    std::optional<Vec3> translation;
    std::optional<Mat3> rotation;
    // The arguments are converted even when a pickle state is given, so an unreadable translation
    // fails the call in either case. Conversion is done by hand here, so the note that names the
    // offending parameter is added by hand too.
    if (!Arg<std::optional<Vec3>>::get(bound[0], translation)) {
        add_param_note("translation");
        return nullptr;
    }
    if (!Arg<std::optional<Mat3>>::get(bound[1], rotation)) {
        add_param_note("rotation");
        return nullptr;
    }
    Affine3 value{};
    // A state that is absent or None counts as not given. Any other state takes precedence, and
    // translation and rotation are then ignored.
    if (PyObject* state = bound[2]; state && state != Py_None) {
        StateBytes bytes;
        std::array<double, value_count> v{};
        if (!state_arg_bytes(state, bytes) || !read_value_state(bytes, v)) return nullptr;
        value = from_values(v);
    } else if (translation && rotation) {
        // The record takes the linear part first and the translation second, the reverse of the
        // Python parameter order. Giving only one of the two ends in the ValueError below; no
        // identity or zero is filled in for the other.
        value = Affine3{*rotation, *translation};
    } else {
        PyErr_SetString(PyExc_ValueError, "Affine3 requires translation and rotation arguments");
        return nullptr;
    }
    // Allocation comes after every conversion, so no earlier failure has a half-built object to
    // release. The memory from tp_alloc holds no Affine3 yet; the placement new starts one in the
    // part of the object that belongs to this type. If allocation fails, the null goes back with
    // its exception pending.
    PyObject* obj = type->tp_alloc(type, 0);
    if (obj) new (PyObject_GetTypeData(obj, type)) Affine3(value);
    return obj;
}

// A translation when the argument reads as a vector, else a linear part when it reads as a
// matrix.
PyObject* just(PyObject* component) {
    Vec3 t;
    if (extract_vec3(component, t, Mode::quiet)) return to_python(vmath::affine3::from_translation(t));
    // The first reading's ordinary error has to be gone before the second reading starts. An error
    // that must not be swallowed, such as one raised by a signal handler, makes
    // discard_probe_error return false and ends the call with that error.
    if (!discard_probe_error()) return nullptr;
    Mat3 m;
    if (extract_mat3(component, m, Mode::quiet)) return to_python(vmath::affine3::from_mat3(m));
    if (!discard_probe_error()) return nullptr;
    // The errors of both attempts have been dropped by now, so the caller gets one message that
    // names both accepted types.
    PyErr_SetString(PyExc_TypeError, "expected Vec3 or Mat3");
    return nullptr;
}

// ---- slots --------------------------------------------------------------------------------

// "Vec3(x, y, z)" with every component in the debug number form.
void append_vec3(std::string& s, const Vec3& v) {
    s += "Vec3(";
    kelvanor::text::append_debug(s, v.x);
    s += ", ";
    kelvanor::text::append_debug(s, v.y);
    s += ", ";
    kelvanor::text::append_debug(s, v.z);
    s += ")";
}

// The linear part is printed by its columns in a braces form, and the translation follows as a
// keyword, as in Affine3(matrix3=Mat3 { x_axis: Vec3(...), ... }, translation=Vec3(...)).
PyObject* repr(PyObject* self) {
    const Affine3& a = record<Affine3>(self);
    std::string s = "Affine3(matrix3=Mat3 { x_axis: ";
    append_vec3(s, a.matrix3.x_axis);
    s += ", y_axis: ";
    append_vec3(s, a.matrix3.y_axis);
    s += ", z_axis: ";
    append_vec3(s, a.matrix3.z_axis);
    s += " }, translation=";
    append_vec3(s, a.translation);
    s += ")";
    return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
}

// a * b: b applies first. Only an Affine3 on the left is served; an exact Affine3 on the right
// takes the fast path, which gives what its reading would.
PyObject* multiply(PyObject* left, PyObject* right) {
    // Python calls this slot for either operand, so left may be a foreign object with the Affine3
    // on the right. NotImplemented leaves the product to the other type, or to Python's own
    // TypeError. Past this line, reading left as a record is valid.
    if (!is_exact<Affine3>(left)) Py_RETURN_NOTIMPLEMENTED;
    if (is_exact<Affine3>(right))
        return to_python_computed([&] { return vmath::mul(record<Affine3>(left), record<Affine3>(right)); });
    Affine3 b;
    // The slot has to tell a right operand of an unsuitable type from a real error, so the probe's
    // outcome is passed on to not_converted instead of being treated as a plain failure.
    if (const Probe p = probe(right, b); p != Probe::ok) return not_converted(p);
    return to_python_computed([&] { return vmath::mul(record<Affine3>(left), b); });
}

// ---- conversions --------------------------------------------------------------------------

using value_class::float_list;

// Twelve floats in one list, in the order from_cols_array takes them.
PyObject* cols_list(const Affine3& a) {
    const auto v = values_of(a);
    return float_list(v.data(), v.size());
}

PyObject* cols_list_2d(const Affine3& a) {
    const auto v = values_of(a);
    PyObject* outer = PyList_New(4);
    // Testing outer in the loop condition covers both a failed PyList_New and a failed column,
    // which clears outer. Slots not yet filled are null, so dropping a partly filled list is valid
    // and releases the columns it already holds. PyList_SET_ITEM takes over the reference to
    // inner, so there is none to release here.
    for (std::size_t c = 0; outer && c < 4; ++c) {
        PyObject* inner = float_list(v.data() + 3 * c, 3);
        if (!inner) Py_CLEAR(outer);
        else PyList_SET_ITEM(outer, c, inner);
    }
    return outer;
}

// A (3, 4) C-ordered float64 array: row r is (x_axis[r], y_axis[r], z_axis[r], translation[r]).
PyObject* numpy_rows(const Affine3& a) {
    // The PyArray calls below go through a function table that is filled when NumPy is loaded, so
    // this has to come before them.
    if (!ensure_numpy()) return nullptr;
    const auto v = values_of(a);
    // The record is stored by columns and the array by rows, so the values are transposed first:
    // rows[0][1] is v[3], which is y_axis.x.
    double rows[3][4];
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 4; ++c) rows[r][c] = v[3 * c + r];
    npy_intp dims[2] = {3, 4};
    PyObject* arr = PyArray_SimpleNew(2, dims, NPY_DOUBLE);
    // PyArray_SimpleNew leaves its memory uninitialised but contiguous in C order, so one copy of
    // 12 * 8 = 96 bytes fills it completely. The array owns its data, and later writes to it do
    // not reach the transform.
    if (arr) std::memcpy(PyArray_DATA(reinterpret_cast<PyArrayObject*>(arr)), rows, sizeof rows);
    return arr;
}

// The order matches the parameters of from_scale_rotation_translation. These three parts have no
// room for a shear, so putting them together again can restore only a transform without one.
std::tuple<Vec3, Quat, Vec3> srt_tuple(const Affine3& a) {
    const auto srt = vmath::to_scale_rotation_translation(a);
    return {srt.scale, srt.rotation, srt.translation};
}

// ---- method tables ------------------------------------------------------------------------

using value_class::make_constant;

// The pointer reaches its maker untyped, so each entry must point to an Affine3 that lives as long
// as the table.
constexpr ClassAttr constants[] = {
    {"IDENTITY", &make_constant<Affine3>, &vmath::affine3::identity},
    {"ZERO", &make_constant<Affine3>, &vmath::affine3::zero},
    {"NAN", &make_constant<Affine3>, &vmath::affine3::nan},
};

using getters = Getters<Affine3, Getter<"matrix3", [](const Affine3& a) { return a.matrix3; }>,
                        Getter<"translation", [](const Affine3& a) { return a.translation; }>>;

// Hash and comparison must stay in step: Python requires transforms that compare equal to have
// equal hashes, so a change to one of these entries calls for a look at the other.
const PyType_Slot slots[] = {
    {Py_tp_new, slot_fn(&new_entry<&construct>)},
    {Py_tp_repr, slot_fn(&unary_entry<&repr>)},
    {Py_tp_hash, slot_fn(&hash_entry<&value_class::hash<Affine3>>)},
    {Py_tp_richcompare, slot_fn(&compare_entry<&value_class::richcompare<Affine3>>)},
    {Py_nb_multiply, slot_fn(&binary_entry<&multiply>)},
};

namespace a3 = vmath::affine3;

// In each entry, the lambda's C++ parameter types choose how the arguments are converted:
// ColsArray, for instance, leads to Arg<ColsArray> above. The strings after the lambda name the
// Python parameters in the same order, so adding, removing or moving a parameter means changing
// both.
const MethodBlock own{
    .methods = Methods<Affine3,
    Static<"just", [](PyObject* component) { return just(component); }, "component">,
    Method<"is_finite", [](const Affine3& a) { return vmath::is_finite(a); }>,
    Method<"is_nan", [](const Affine3& a) { return vmath::is_nan(a); }>,
    Method<"abs_diff_eq",
           [](const Affine3& a, const Affine3& rhs, double max_abs_diff) { return vmath::abs_diff_eq(a, rhs, max_abs_diff); },
           "rhs", "max_abs_diff">,
    Method<"__getnewargs_ex__", &value_class::state_args<Affine3>>,
    Static<"from_cols",
                 [](const Vec3& x_axis, const Vec3& y_axis, const Vec3& z_axis, const Vec3& w_axis) {
                     return a3::from_cols(x_axis, y_axis, z_axis, w_axis);
                 },
                 "x_axis", "y_axis", "z_axis", "w_axis">,
    Static<"from_cols_array", [](const ColsArray& m) { return from_values(m.v); }, "m">,
    Static<"from_cols_array_2d", [](const ColsArray2d& m) { return from_values(m.v); }, "m">,
    Static<"from_numpy",
                 [](const TransformRows& array) {
                     if (!array.shape_ok) raise(PyExc_ValueError, "Affine3.from_numpy expected shape (3, 4) or (4, 4)");
                     return array.value;
                 },
                 "array">,
    Static<"from_scale", [](const Vec3& scale) { return a3::from_scale(scale); }, "scale">,
    Static<"from_quat", [](const Quat& rotation) { return a3::from_quat(rotation); }, "rotation">,
    Static<"from_axis_angle",
                 [](const Vec3& axis, double angle) { return a3::from_axis_angle(axis, angle); }, "axis", "angle">,
    Static<"from_rotation_x", [](double angle) { return a3::from_rotation_x(angle); }, "angle">,
    Static<"from_rotation_y", [](double angle) { return a3::from_rotation_y(angle); }, "angle">,
    Static<"from_rotation_z", [](double angle) { return a3::from_rotation_z(angle); }, "angle">,
    Static<"from_translation", [](const Vec3& translation) { return a3::from_translation(translation); },
                 "translation">,
    Static<"from_mat3", [](const Mat3& mat3) { return a3::from_mat3(mat3); }, "mat3">,
    Static<"from_mat3_translation",
                 [](const Mat3& mat3, const Vec3& translation) { return a3::from_mat3_translation(mat3, translation); },
                 "mat3", "translation">,
    Static<"from_scale_rotation_translation",
                 [](const Vec3& scale, const Quat& rotation, const Vec3& translation) {
                     return a3::from_scale_rotation_translation(scale, rotation, translation);
                 },
                 "scale", "rotation", "translation">,
    Static<"from_rotation_translation",
                 [](const Quat& rotation, const Vec3& translation) {
                     return a3::from_rotation_translation(rotation, translation);
                 },
                 "rotation", "translation">,
    Static<"from_mat4", [](const Mat4& m) { return a3::from_mat4(m); }, "m">,
    Static<"look_to_lh",
                 [](const Vec3& eye, const Vec3& dir, const Vec3& up) { return a3::look_to_lh(eye, dir, up); },
                 "eye", "dir", "up">,
    Static<"look_to_rh",
                 [](const Vec3& eye, const Vec3& dir, const Vec3& up) { return a3::look_to_rh(eye, dir, up); },
                 "eye", "dir", "up">,
    Static<"look_at_lh",
                 [](const Vec3& eye, const Vec3& center, const Vec3& up) { return a3::look_at_lh(eye, center, up); },
                 "eye", "center", "up">,
    Static<"look_at_rh",
                 [](const Vec3& eye, const Vec3& center, const Vec3& up) { return a3::look_at_rh(eye, center, up); },
                 "eye", "center", "up">,
    Method<"transform_point3", [](const Affine3& a, const Vec3& rhs) { return vmath::transform_point3(a, rhs); },
           "rhs">,
    Method<"transform_vector3",
           [](const Affine3& a, const Vec3& rhs) { return vmath::transform_vector3(a, rhs); }, "rhs">,
    Method<"inverse", [](const Affine3& a) { return vmath::inverse(a); }>,
    Method<"to_scale_rotation_translation", [](const Affine3& a) { return srt_tuple(a); }>,
    Method<"to_cols_array", [](const Affine3& a) { return cols_list(a); }>,
    Method<"to_cols_array_2d", [](const Affine3& a) { return cols_list_2d(a); }>,
    Method<"to_numpy", [](const Affine3& a) { return numpy_rows(a); }>,
    Method<"__array__", &value_class::array_protocol<Affine3, &numpy_rows>, "dtype", "copy">,
    Method<"to_mat4", [](const Affine3& a) { return vmath::to_mat4(a); }>>::table,
    .getters = getters::table,
    .attrs = constants,
    .slots = slots,
};

// The tuple and JSON forms: the twelve values in record order.
const MethodBlock* const blocks[] = {&own, &number_forms::block<Affine3, "a sequence of 12 f64values">};

}  // namespace

// CPython takes the text before the "--" line as the signature that help() and inspect show. It is
// written by hand and must follow the parameters in construct. The constinit keyword guarantees
// that the definition is set up at compile time, so code that runs during static initialisation
// elsewhere can already refer to it.
constinit ClassDef affine3_class = describe<vmath::Affine3>(
    "Affine3(translation=None, rotation=None, *, __pickle_state__=None)\n--\n\n", blocks, fields<"matrix3", "translation">);

}  // namespace kv
