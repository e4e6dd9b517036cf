// The interpreter's signal handlers during work whose length a caller's sizes set: the binding's
// walks over a caller's items run them every so many items, and the native libraries' long loops
// through a poll. Handlers run only on the main thread of the main interpreter (elsewhere the
// check is a cheap no-op). The exception a handler raises ends the call, unchanged: the
// converters' fallbacks, which drop the ordinary errors of a reading that does not fit, keep it.
#pragma once
#include "frame/python.h"
#include "varying/poll.h"

namespace kv {

// Runs the signal handlers: true when none raised; false with the raised exception pending and
// remembered for is_signal_exception.
bool signals_allow();

// Whether exc is an exception a handler raised at one of the checks of a call still running on
// this thread.
bool is_signal_exception(PyObject* exc);

// Ends the memory of the handler's exception that a failing call fails with (pending); the call
// wrappers run it when a call fails. The memory of every other stays, so that a call made while
// another ends (from a __del__ its unwinding runs) and fails with an exception of its own leaves
// the outer call's alone.
void forget_signal_exception();

// A walk over a caller's items runs the handlers once per this many items: reading one item takes
// from a tenth of a microsecond to a few, so a check comes every 0.1 to a few milliseconds.
inline constexpr unsigned kItemsPerSignalCheck = 1024;

struct ItemWalk {
    unsigned until_check = kItemsPerSignalCheck;
};

// Counts one item of the walk; when a check is due, runs the handlers (false with the exception
// pending).
inline bool walk_on(ItemWalk& walk) {
    if (--walk.until_check != 0) [[likely]] return true;
    walk.until_check = kItemsPerSignalCheck;
    return signals_allow();
}

// The poll of the native libraries' long loops, for the length of one piece of work. The work
// runs detached from the interpreter between two asks, as it touches no Python object and no
// memory that Python code could free: another thread's stop-the-world pause (a garbage
// collection) goes ahead without it, and with the GIL other threads run meanwhile. Each ask
// attaches the thread, runs the handlers and, unless one raised, detaches it again; a handler's
// exception stops the work with WorkStopped, attached (the call wrappers turn it into the pending
// exception). The thread is attached again when the work ends, returning or unwinding.
class SignalPoll {
public:
    SignalPoll() = default;
    ~SignalPoll();
    SignalPoll(const SignalPoll&) = delete;
    SignalPoll& operator=(const SignalPoll&) = delete;

    lanewright::PollMeter meter() { return {lanewright::Poll{&ask, this}}; }

private:
    static bool ask(void* poll);
    PyThreadState* detached_ = nullptr;
};

// work(meter) with a SignalPoll's meter: the work's result, attached. Only native work goes in
// `work`: from its first ask on it runs detached.
template <class Work>
decltype(auto) with_signals(Work&& work) {
    SignalPoll poll;
    lanewright::PollMeter meter = poll.meter();
    return work(meter);
}

// with_signals for callers that hold references an unwinding would leak: false when a handler's
// exception stopped the work (that exception pending).
template <class Work>
bool run_with_signals(Work&& work) {
    try {
        with_signals(work);
    } catch (const lanewright::WorkStopped&) {
        return false;
    }
    return true;
}

}  // namespace kv
