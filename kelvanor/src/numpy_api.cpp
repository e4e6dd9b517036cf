/*
 * Loads NumPy's C function table on first use and moves doubles between Python objects and plain
 * C++ buffers. ensure_numpy must succeed before any PyArray call, so the public readers and
 * writers here start with it. Reading goes through read_float64_array, which picks between direct
 * strided access, item-by-item reading and a NumPy conversion. Its readers share one result code:
 * a shape index from 0 up, -1 with an exception set, and -2 for an unmatched shape with none set,
 * which the caller must report.
 */
#define KELVANOR_NUMPY_API_OWNER
#include "numpy_api.h"

#include "frame/errors.h"
#include "convert/number.h"
#include "frame/lock.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace kv {

namespace {

std::atomic<bool> numpy_ready{false};
std::mutex numpy_mutex;

// The capsule's pointer, or nullptr with the underlying error set. Runs Python code (an import),
// so it holds no lock of ours.
void* load_capsule() {
    PyObject* module = PyImport_ImportModule("numpy._core._multiarray_umath");
    // Only a missing module leads to the older path. An installed NumPy that fails to import for
    // another reason keeps its own exception.
    if (!module && PyErr_ExceptionMatches(PyExc_ModuleNotFoundError)) {
        PyErr_Clear();
        module = PyImport_ImportModule("numpy.core._multiarray_umath");  // NumPy 1.x
    }
    if (!module) return nullptr;
    PyObject* capsule = PyObject_GetAttrString(module, "_ARRAY_API");
    Py_DECREF(module);
    if (!capsule) return nullptr;
    void* api = PyCapsule_IsValid(capsule, nullptr) ? PyCapsule_GetPointer(capsule, nullptr) : nullptr;
    if (!api && !PyErr_Occurred()) PyErr_SetString(PyExc_RuntimeError, "_ARRAY_API is not a valid capsule");
    Py_DECREF(capsule);
    return api;
}

// Publishes the table once, after checking that the running NumPy serves what we were built for.
bool publish(void* api) {
    DetachedWaitLock lock(numpy_mutex);
    // Several threads may have loaded the capsule at the same time, since that step holds no lock.
    // Whoever comes second finds the flag set and leaves the table alone.
    if (numpy_ready.load(std::memory_order_acquire)) return true;
    PyArray_API = static_cast<void**>(api);
    if (PyArray_GetNDArrayCFeatureVersion() < NPY_FEATURE_VERSION) {
        PyArray_API = nullptr;
        PyErr_Format(PyExc_RuntimeError, "NumPy C-API version %x is older than the required %x",
                     PyArray_GetNDArrayCFeatureVersion(), NPY_FEATURE_VERSION);
        return false;
    }
    // Set last, with release order, so a thread that sees true in ensure_numpy without taking the
    // lock also sees the table pointer.
    numpy_ready.store(true, std::memory_order_release);
    return true;
}

}  // namespace

bool ensure_numpy() {
    if (numpy_ready.load(std::memory_order_acquire)) [[likely]] return true;
    void* api = load_capsule();
    if (api && publish(api)) return true;
    reraise_as(PyExc_ImportError, "Failed to access NumPy array API capsule");
    return false;
}

namespace {

template <int N>
PyObject* rows_to_numpy(const double (&rows)[N][N]) {
    if (!ensure_numpy()) return nullptr;
    npy_intp dims[2] = {N, N};
    PyObject* arr = PyArray_SimpleNew(2, dims, NPY_DOUBLE);
    if (!arr) return nullptr;
    auto* data = static_cast<double*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(arr)));
    // The new array is contiguous and row-major, so row r starts at element r * N: for N = 3, row
    // 2 starts at element 6.
    for (int r = 0; r < N; ++r) std::memcpy(data + r * N, rows[r], sizeof(rows[r]));
    return arr;
}

// Indexed by the number of dimensions, so ndim must be 1 or 2 when the message is built.
constexpr const char* dimension_words[] = {"", "one-dimensional", "two-dimensional"};

bool is_native_float64(PyArrayObject* a) { return PyArray_TYPE(a) == NPY_DOUBLE && PyArray_ISNOTSWAPPED(a); }

// Gives the index of the first shape that fits, or -2 without setting an exception. For one
// dimension cols is ignored.
int matching_shape(PyArrayObject* a, int ndim, std::span<const ArrayShape> shapes) {
    for (std::size_t i = 0; i < shapes.size(); ++i)
        if (PyArray_DIM(a, 0) == shapes[i].rows && (ndim == 1 || PyArray_DIM(a, 1) == shapes[i].cols))
            return static_cast<int>(i);
    return -2;
}

// The elements of a float64 array of a known small shape, read in place through its strides
// (any layout, any alignment).
void read_elements(PyArrayObject* a, int ndim, double* out) {
    const char* base = static_cast<const char*>(PyArray_DATA(a));
    const npy_intp rows = PyArray_DIM(a, 0), cols = ndim == 2 ? PyArray_DIM(a, 1) : 1;
    const npy_intp s0 = PyArray_STRIDE(a, 0), s1 = ndim == 2 ? PyArray_STRIDE(a, 1) : 0;
    // Output is row-major whatever the source layout. In a transposed contiguous 3x3 array s0 is 8
    // and s1 is 24, so element (1, 2) is read at byte 56 and lands in out[5].
    for (npy_intp r = 0; r < rows; ++r)
        for (npy_intp c = 0; c < cols; ++c) std::memcpy(out + r * cols + c, base + r * s0 + c * s1, sizeof(double));
}

// An array whose dimensions are checked: read it, converting it first when it is not a
// native-order float64 array.
int read_checked_array(PyArrayObject* a, int ndim, std::span<const ArrayShape> shapes, const char* cls, double* out) {
    if (PyArray_NDIM(a) != ndim) {
        PyErr_Format(PyExc_TypeError, "%s.from_numpy expected a %s array, got %d dimensions", cls,
                     dimension_words[ndim], PyArray_NDIM(a));
        return -1;
    }
    const int which = matching_shape(a, ndim, shapes);
    if (which < 0) return which;
    if (is_native_float64(a)) {
        read_elements(a, ndim, out);
        return which;
    }
    PyObject* converted = PyArray_FromAny(reinterpret_cast<PyObject*>(a), PyArray_DescrFromType(NPY_DOUBLE), 0, 0,
                                          NPY_ARRAY_FORCECAST, nullptr);
    if (!converted) return -1;
    read_elements(reinterpret_cast<PyArrayObject*>(converted), ndim, out);
    Py_DECREF(converted);
    return which;
}

// A one-dimensional sequence of numbers read item by item: the shape index, -2 for a length that
// fits no shape, -1 with an exception of the object's own code, or -3 when an item is not a number.
int read_number_sequence(PyObject* obj, std::span<const ArrayShape> shapes, double* out) {
    npy_intp longest = 0;
    for (const ArrayShape& s : shapes) longest = std::max(longest, s.rows);
    npy_intp n = 0;
    // Goes one item past the longest shape to notice sequences that are too long. With a longest
    // shape of 3, a list of 5 is read up to index 3, the fourth value is not stored, and n ends at
    // 4, which matches nothing and gives -2.
    for (; n <= longest; ++n) {
        PyObject* item = PySequence_GetItem(obj, n);
        if (!item) {
            if (!PyErr_ExceptionMatches(PyExc_IndexError)) return -1;
            PyErr_Clear();
            break;
        }
        double v = 0.0;
        const bool number = read_f64(item, v, Mode::quiet);
        Py_DECREF(item);
        if (!number) return PyErr_Occurred() ? -1 : -3;
        if (n < longest) out[n] = v;
    }
    for (std::size_t i = 0; i < shapes.size(); ++i)
        if (shapes[i].rows == n) return static_cast<int>(i);
    return -2;
}

}  // namespace

int read_float64_array(PyObject* obj, int ndim, std::span<const ArrayShape> shapes, const char* cls, double* out) {
    if (!ensure_numpy()) return -1;
    if (PyArray_Check(obj)) return read_checked_array(reinterpret_cast<PyArrayObject*>(obj), ndim, shapes, cls, out);
    if (ndim == 1 && !PyUnicode_Check(obj) && PySequence_Check(obj)) {
        const int r = read_number_sequence(obj, shapes, out);
        // An item that is not a number gets a second chance through NumPy's own conversion. Values
        // already written to out are overwritten if that succeeds.
        if (r != -3) return r;
    }
    PyObject* arr = PyArray_FromAny(obj, PyArray_DescrFromType(NPY_DOUBLE), 0, 0, NPY_ARRAY_FORCECAST, nullptr);
    if (!arr) return -1;
    const int r = read_checked_array(reinterpret_cast<PyArrayObject*>(arr), ndim, shapes, cls, out);
    Py_DECREF(arr);
    return r;
}

// True means the caller must stop, with an exception set: either copy was given and is false, or
// its truth test raised. An absent copy or a true one lets the conversion go on.
bool array_copy_refused(const std::optional<PyObject*>& copy) {
    if (!copy) return false;
    const int wants_copy = PyObject_IsTrue(*copy);
    if (wants_copy < 0) return true;
    if (wants_copy) return false;
    PyErr_SetString(PyExc_ValueError, "Unable to avoid copy while creating an array as requested.");
    return true;
}

// Consumes the reference to array, even when astype fails, and returns one the caller owns. A null
// array passes straight through, so a failed creation can be handed in unchecked.
PyObject* cast_array(PyObject* array, const std::optional<PyObject*>& dtype) {
    if (!array || !dtype) return array;
    PyObject* cast = PyObject_CallMethod(array, "astype", "O", *dtype);
    Py_DECREF(array);
    return cast;
}

PyObject* rows_to_numpy_3x3(const double (&rows)[3][3]) { return rows_to_numpy<3>(rows); }
PyObject* rows_to_numpy_4x4(const double (&rows)[4][4]) { return rows_to_numpy<4>(rows); }

}  // namespace kv
