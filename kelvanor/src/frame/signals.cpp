#include "frame/signals.h"

namespace kv {

namespace {

// The exception a handler raised at this thread's last failed check, a strong reference (so that
// no later exception can take its address), until the call that saw it ends.
thread_local PyObject* raised_by_handler = nullptr;

// Drops the remembered exception with no error pending (the drop may free it and run code).
void drop_remembered() {
    PyObject* pending = PyErr_GetRaisedException();
    Py_CLEAR(raised_by_handler);
    PyErr_SetRaisedException(pending);
}

bool stop_on_signal(void*) { return !signals_allow(); }

}  // namespace

bool signals_allow() {
    if (PyErr_CheckSignals() == 0) [[likely]] return true;
    PyObject* exc = PyErr_GetRaisedException();
    Py_CLEAR(raised_by_handler);
    raised_by_handler = Py_XNewRef(exc);
    PyErr_SetRaisedException(exc);
    return false;
}

bool is_signal_exception(PyObject* exc) { return exc != nullptr && exc == raised_by_handler; }

void forget_signal_exception() {
    if (raised_by_handler) [[unlikely]] drop_remembered();
}

lanewright::PollMeter signal_meter() { return {lanewright::Poll{&stop_on_signal, nullptr}}; }

}  // namespace kv
