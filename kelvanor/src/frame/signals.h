// The interpreter's signal handlers during work whose length a caller's sizes set: the binding's
// walks over a caller's items run them every so many items, and the native libraries' long loops
// through a poll. Handlers run only on the main thread of the main interpreter (elsewhere the
// check is a cheap no-op). The exception a handler raises ends the call, unchanged: the
// converters' fallbacks, which drop the ordinary errors of a reading that does not fit, keep it.
#pragma once
#include <chrono>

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

// A walk over a caller's items gives way to a stop-the-world pause (frame/world.h) once per
// kItemsPerPauseCheck items and runs the handlers once per kItemsPerSignalCheck: reading one item
// takes from a tenth of a microsecond to a few, so a pause waits a few microseconds for the walk
// and a handler check comes every 0.1 to a few milliseconds.
inline constexpr unsigned kItemsPerPauseCheck = 32;
inline constexpr unsigned kItemsPerSignalCheck = 1024;

struct ItemWalk {
    unsigned until_pause_check = kItemsPerPauseCheck;
    unsigned until_signal_check = kItemsPerSignalCheck / kItemsPerPauseCheck;
};

// The checks of walk_on when one is due (false with a handler's exception pending).
bool walk_checks(ItemWalk& walk);

// Counts one item of the walk; when a check is due, gives way to a pause and runs the handlers
// (false with the exception pending). The walk reads nothing of an item across it: a pause lets
// other threads run Python code.
inline bool walk_on(ItemWalk& walk) {
    if (--walk.until_pause_check != 0) [[likely]] return true;
    return walk_checks(walk);
}

// The poll of the native libraries' long loops, for the length of one piece of work. Each ask
// runs the handlers; a handler's exception stops the work with WorkStopped, attached (the call
// wrappers turn it into the pending exception). Between two asks the work touches no Python
// object and no memory that Python code could free, so where the interpreter has no global lock
// it runs detached: another thread's stop-the-world pause (a garbage collection) goes ahead
// without it. Each ask attaches the thread and, unless a handler raised, detaches it again; the
// thread is attached again when the work ends, returning or unwinding. Where the interpreter has
// a global lock the work keeps it, as detaching would hand it to any thread that waits, for that
// thread's whole switch interval (5 ms), at every ask: it gives way to a pause at each ask, and
// lets the other threads run once every kTurnInterval (so a busy thread takes about a twentieth of
// the work's time, and the main thread's handlers run while a worker's work goes on).
class SignalPoll {
public:
    SignalPoll() = default;
    ~SignalPoll();
    SignalPoll(const SignalPoll&) = delete;
    SignalPoll& operator=(const SignalPoll&) = delete;

    lanewright::PollMeter meter() { return {lanewright::Poll{&ask, this}}; }

private:
    static constexpr std::chrono::milliseconds kTurnInterval{100};
    enum class Mode : unsigned char { unasked, detached, holds_lock };

    static bool ask(void* poll);
    PyThreadState* detached_ = nullptr;
    Mode mode_ = Mode::unasked;
    std::chrono::steady_clock::time_point next_turn_{};
};

// work(meter) with a SignalPoll's meter: the work's result, attached. Only native work goes in
// `work`: from its first ask on it may run detached.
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
