#include "frame/signals.h"

#include <algorithm>
#include <utility>

namespace kv {

namespace {

// The exceptions handlers raised at the checks of the calls running on this thread, the newest
// last, each a strong reference (so that no later exception can take its address) until the call
// that fails with it ends. One is the common case; the others are those of calls made while an
// outer one ends. A check beyond the last slot pushes the oldest out.
struct SignalMemory {
    static constexpr unsigned kSlots = 4;
    PyObject* raised[kSlots];
    unsigned count;
};
thread_local SignalMemory memory{};

// Remembers exc, which the caller holds (the release of an exception pushed out may run code).
void remember(PyObject* exc) {
    PyObject* oldest = nullptr;
    if (memory.count == SignalMemory::kSlots) {
        oldest = memory.raised[0];
        std::copy(memory.raised + 1, memory.raised + SignalMemory::kSlots, memory.raised);
        --memory.count;
    }
    memory.raised[memory.count++] = Py_NewRef(exc);
    Py_XDECREF(oldest);
}

}  // namespace

bool signals_allow() {
    if (PyErr_CheckSignals() == 0) [[likely]] return true;
    PyObject* exc = PyErr_GetRaisedException();
    if (exc) remember(exc);
    PyErr_SetRaisedException(exc);
    return false;
}

bool is_signal_exception(PyObject* exc) {
    return exc != nullptr && std::find(memory.raised, memory.raised + memory.count, exc) != memory.raised + memory.count;
}

void forget_signal_exception() {
    if (memory.count == 0) [[likely]] return;
    PyObject* exc = PyErr_GetRaisedException();
    for (unsigned i = memory.count; i-- > 0;) {
        if (memory.raised[i] != exc) continue;
        std::copy(memory.raised + i + 1, memory.raised + memory.count, memory.raised + i);
        --memory.count;
        Py_DECREF(exc);  // the failure still holds it
        break;
    }
    PyErr_SetRaisedException(exc);
}

SignalPoll::~SignalPoll() {
    if (detached_) PyEval_RestoreThread(detached_);
}

bool SignalPoll::ask(void* poll) {
    SignalPoll& self = *static_cast<SignalPoll*>(poll);
    if (self.detached_) PyEval_RestoreThread(std::exchange(self.detached_, nullptr));
    if (!signals_allow()) return true;
    self.detached_ = PyEval_SaveThread();
    return false;
}

}  // namespace kv
