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

// A meter for the native libraries' loops whose poll runs the handlers and stops the work when
// one raised; the call wrappers turn the WorkStopped that ends the work into the pending
// exception.
lanewright::PollMeter signal_meter();

// Runs work(meter) with a signal meter, for callers that hold references an unwinding would
// leak: false when a handler's exception stopped the work (that exception pending).
template <class Work>
bool run_with_signals(Work&& work) {
    lanewright::PollMeter meter = signal_meter();
    try {
        work(meter);
    } catch (const lanewright::WorkStopped&) {
        return false;
    }
    return true;
}

}  // namespace kv
