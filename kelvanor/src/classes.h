// The classes of the module, in the order exec publishes them.
#pragma once
#include "frame/registry.h"

namespace kv {

extern ClassDef shape_class;

inline PyTypeObject* class_type_object_shape() { return class_type(shape_class); }

}  // namespace kv
