#define KELVANOR_NUMPY_API_OWNER
#include "numpy_api.h"

#include "frame/errors.h"
#include "frame/lock.h"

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
    if (numpy_ready.load(std::memory_order_acquire)) return true;
    PyArray_API = static_cast<void**>(api);
    if (PyArray_GetNDArrayCFeatureVersion() < NPY_FEATURE_VERSION) {
        PyArray_API = nullptr;
        PyErr_Format(PyExc_RuntimeError, "NumPy C-API version %x is older than the required %x",
                     PyArray_GetNDArrayCFeatureVersion(), NPY_FEATURE_VERSION);
        return false;
    }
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
    for (int r = 0; r < N; ++r) std::memcpy(data + r * N, rows[r], sizeof(rows[r]));
    return arr;
}

}  // namespace

PyObject* rows_to_numpy_3x3(const double (&rows)[3][3]) { return rows_to_numpy<3>(rows); }
PyObject* rows_to_numpy_4x4(const double (&rows)[4][4]) { return rows_to_numpy<4>(rows); }

}  // namespace kv
