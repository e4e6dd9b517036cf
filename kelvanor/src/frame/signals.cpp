#include "frame/signals.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "frame/world.h"

namespace kv {

namespace {

// The exceptions handlers raised at the checks of the calls running on this thread, the newest
// last, each a strong reference (so that no later exception can take its address) until the call
// that fails with it ends. One is the common case; the others are those of calls made while an
// outer one ends (a __del__ its unwinding runs), one for each call that nesting holds, however
// deep. The array grows and is never freed (a thread's end may find no interpreter to release
// the references to); an entry no one else holds is stale (a call that replaced the exception it
// remembered) and makes room for a new one.
struct SignalMemory {
    PyObject** raised;
    unsigned count;
    unsigned capacity;
};
thread_local SignalMemory memory{};

// The entries that only the memory holds: a pending or raised exception has another reference,
// so none of them can be asked about again. Their release, which may run code, is left to the
// caller.
unsigned drop_stale(PyObject** released) {
    unsigned kept = 0, dropped = 0;
    for (unsigned i = 0; i < memory.count; ++i) {
        PyObject* exc = memory.raised[i];
        if (Py_REFCNT(exc) == 1) released[dropped++] = exc;
        else memory.raised[kept++] = exc;
    }
    memory.count = kept;
    return dropped;
}

// Room for one more entry: false when the memory cannot grow.
bool make_room() {
    if (memory.count < memory.capacity) return true;
    const unsigned capacity = std::max(4u, memory.capacity * 2);
    auto* grown = static_cast<PyObject**>(std::realloc(memory.raised, capacity * sizeof(PyObject*)));
    if (!grown) return false;
    memory.raised = grown;
    memory.capacity = capacity;
    return true;
}

// Remembers exc, which the caller holds (the release of a stale entry may run code). Where the
// memory cannot grow, the oldest entry makes room; where it holds none, exc goes unremembered.
void remember(PyObject* exc) {
    PyObject** stale = nullptr;
    unsigned dropped = 0;
    if (memory.count == memory.capacity && memory.count > 0) {
        stale = static_cast<PyObject**>(std::malloc(memory.count * sizeof(PyObject*)));
        if (stale) dropped = drop_stale(stale);
    }
    PyObject* oldest = nullptr;
    if (!make_room() && memory.count > 0) {
        oldest = memory.raised[0];
        std::copy(memory.raised + 1, memory.raised + memory.count, memory.raised);
        --memory.count;
    }
    if (memory.count < memory.capacity) memory.raised[memory.count++] = Py_NewRef(exc);
    Py_XDECREF(oldest);
    for (unsigned i = 0; i < dropped; ++i) Py_DECREF(stale[i]);
    std::free(stale);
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

bool walk_checks(ItemWalk& walk) {
    walk.until_pause_check = kItemsPerPauseCheck;
    yield_to_a_pause();
    if (--walk.until_signal_check != 0) return true;
    walk.until_signal_check = kItemsPerSignalCheck / kItemsPerPauseCheck;
    return signals_allow();
}

SignalPoll::~SignalPoll() {
    if (detached_) PyEval_RestoreThread(detached_);
}

bool SignalPoll::ask(void* poll) {
    SignalPoll& self = *static_cast<SignalPoll*>(poll);
    if (self.detached_) PyEval_RestoreThread(std::exchange(self.detached_, nullptr));
    if (self.mode_ == Mode::unasked) {
        self.mode_ = gil_enabled() ? Mode::holds_lock : Mode::detached;
        self.next_turn_ = std::chrono::steady_clock::now() + kTurnInterval;
    }
    if (!signals_allow()) return true;
    if (self.mode_ == Mode::detached) {
        self.detached_ = PyEval_SaveThread();
        return false;
    }
    yield_to_a_pause();
    if (std::chrono::steady_clock::now() >= self.next_turn_) {
        let_other_threads_run();
        self.next_turn_ = std::chrono::steady_clock::now() + kTurnInterval;
    }
    return false;
}

}  // namespace kv
