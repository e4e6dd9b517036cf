#include "frame/world.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace kv {

// The free-threaded 3.13 interpreter asks an attached thread to stop by a bit of its thread
// state's eval-breaker word, and parks a detached one by moving its state from detached to
// suspended; the values are its own, read from its sources, so other versions give no way (their
// walks keep the thread attached to their end, as every version's did before).
#if defined(Py_GIL_DISABLED) && PY_VERSION_HEX >= 0x030D0000 && PY_VERSION_HEX < 0x030E0000
namespace {

constexpr std::uintptr_t kPleaseStopBit = std::uintptr_t{1} << 5;
constexpr int kDetached = 0;

// A pause looks for detached threads about once a millisecond; a thread detached for less is
// seldom seen. This long covers a look, and bounds the wait when the pause ended unseen.
constexpr auto kParkWait = std::chrono::microseconds(2000);
constexpr auto kParkLook = std::chrono::microseconds(50);

}  // namespace

void yield_to_a_pause() {
    PyThreadState* ts = PyThreadState_Get();
    std::atomic_ref<std::uintptr_t> breaker(ts->eval_breaker);
    if ((breaker.load(std::memory_order_relaxed) & kPleaseStopBit) == 0) [[likely]] return;
    // As the interpreter's own safe point does: the request is taken, then the thread parks.
    breaker.fetch_and(~kPleaseStopBit, std::memory_order_relaxed);
    PyEval_SaveThread();
    std::atomic_ref<int> state(ts->state);
    const auto until = std::chrono::steady_clock::now() + kParkWait;
    while (state.load(std::memory_order_acquire) == kDetached && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(kParkLook);
    PyEval_RestoreThread(ts);  // waits while the thread is parked
}
#else
void yield_to_a_pause() {}
#endif

bool gil_enabled() {
#ifdef Py_GIL_DISABLED
    PyObject* sys = PyImport_ImportModule("sys");
    PyObject* on = sys ? PyObject_CallMethod(sys, "_is_gil_enabled", nullptr) : nullptr;
    Py_XDECREF(sys);
    if (!on) {
        PyErr_Clear();
        return false;
    }
    const bool enabled = on == Py_True;
    Py_DECREF(on);
    return enabled;
#else
    return true;
#endif
}

void let_other_threads_run() {
    PyEval_RestoreThread(PyEval_SaveThread());
}

}  // namespace kv
