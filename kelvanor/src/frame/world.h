// A thread's part in what the interpreter asks of every thread: a stop-the-world pause (the
// free-threaded interpreter's garbage collection stops every attached thread at a safe point
// first) and, where a global interpreter lock exists, a turn for the other threads.
//
// The interpreter's own safe points lie in its evaluation loop, which work that reads a caller's
// items without running bytecode (a range's items, a list's tuples) never passes: such work gives
// way to a pause between its items with yield_to_a_pause().
#pragma once
#include "frame/python.h"

namespace kv {

// When a pause asks this thread (attached) to stop: detaches until the pause has parked the
// thread (or a few milliseconds, if it ended meanwhile), and attaches again once it is over.
// Another thread may have run Python code meanwhile, so what the caller reads of a Python object
// it reads anew afterwards. When none asks, one atomic load; nothing where the interpreter has
// no such pauses.
void yield_to_a_pause();

// Whether the interpreter runs with a global interpreter lock (a free-threaded one does once an
// extension without free-threading support is imported).
bool gil_enabled();

// Hands the global interpreter lock to a thread that waits for it, if one does, and takes it
// back.
void let_other_threads_run();

}  // namespace kv
