// Dataclass look-alike: every class with dataclass fields (all but EulerRot) carries the class
// attribute `__dataclass_fields__` (the field table the dataclasses module makes for its field
// names) and a read-only `__dict__` that maps each field to the value of the property of that
// name. The class registry adds both from the ClassDef's fields.
#pragma once
#include "frame/registry.h"

namespace kv {

PyObject* make_dataclass_fields(const void* fields);   // ClassAttr::make, closure a DataclassFields
PyObject* dataclass_dict(PyObject* self, void* fields);  // getter, closure a DataclassFields

}  // namespace kv
