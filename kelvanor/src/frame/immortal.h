// Objects that live as long as the process: the type objects of the classes (never torn down,
// since the module refuses sub-interpreters and is never unloaded) and the class constants.
#pragma once
#include "frame/python.h"

namespace kv {

// Makes `op` immortal, so that taking and dropping references to it writes nothing: every thread
// can allocate instances of a class, free them and load the class or its constants without
// writing the one cache line all the others read. Call it in the thread that created `op`,
// before any other thread can reach it.
void make_immortal(PyObject* op);

}  // namespace kv
