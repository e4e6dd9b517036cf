// Collider: any number of shapes of twelve member kinds with one bounding sphere, and a borrow
// counter: add and include hold it alone, every other method shares it.
#pragma once
#include "collider/collider.h"
#include "frame/borrow_guard.h"
#include "frame/bound.h"

namespace kv {

struct ColliderRecord {
    vrell::Collider collider;
    BorrowCounter borrow;
};

extern ClassDef collider_class;

// A new collider value owned by the caller, never sharing the argument's record: an exact
// Collider copied under a shared borrow of it; None the empty collider; one shape; an iterable of
// shapes and colliders, in order; else an object answering the collider's member accessors
// (spheres() .. pointclouds()). `out` is a record made for the reading, empty; false with the
// error set (a refused allocation of the collider's own is MemoryError saying what it was for),
// and `out` then holds what was read so far, for the caller to drop.
bool extract_collider(PyObject* obj, ColliderRecord& out);

template <>
struct Bound<ColliderRecord>
    : BindClass<ColliderRecord, "Collider", collider_class, &extract_collider, Placement::own_lines,
                &lend_shared<ColliderRecord>> {};

}  // namespace kv
