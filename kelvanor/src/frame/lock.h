// Locking that cooperates with the interpreter: a thread that has to wait for another detaches
// from the interpreter while it waits (so a stop-the-world pause or the other thread's Python work
// can proceed), and stays attached when the lock is free.
#pragma once
#include "frame/python.h"

#include <mutex>

namespace kv {

class DetachedWaitLock {
public:
    explicit DetachedWaitLock(std::mutex& m) : m_(m) {
        if (m_.try_lock()) return;
        PyThreadState* ts = PyEval_SaveThread();
        m_.lock();
        PyEval_RestoreThread(ts);
    }
    ~DetachedWaitLock() { m_.unlock(); }
    DetachedWaitLock(const DetachedWaitLock&) = delete;
    DetachedWaitLock& operator=(const DetachedWaitLock&) = delete;

private:
    std::mutex& m_;
};

}  // namespace kv
