// SphereCollection: a growable set of spheres in the four columns of a sphere store, with a
// borrow counter: push and clear hold it alone, every other method shares it.
#pragma once
#include "frame/borrow_guard.h"
#include "frame/bound.h"
#include "column_kernels/spheres/sphere_soa.h"

namespace kv {

struct SphereCollectionRecord {
    vrell::SphereSoa spheres;
    BorrowCounter borrow;
};

extern ClassDef sphere_collection_class;

// An instance (of the class or a subclass), its store copied under a shared borrow of it. Any
// other object: TypeError "'{}' object is not an instance of 'SphereCollection'"; an instance
// held exclusively at that moment: RuntimeError "Already mutably borrowed".
bool extract_sphere_collection(PyObject* obj, SphereCollectionRecord& out);

template <>
struct Bound<SphereCollectionRecord>
    : BindClass<SphereCollectionRecord, "SphereCollection", sphere_collection_class, &extract_sphere_collection,
                Placement::own_lines, &lend_shared<SphereCollectionRecord>> {};

}  // namespace kv
