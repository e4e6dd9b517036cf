// Dataclass look-alike: every class but EulerRot carries the class attribute
// `__dataclass_fields__` (the field table the dataclasses module makes for its field names) and a
// read-only `__dict__` that maps each field to the value of the property of that name.
#pragma once
#include "frame/interned.h"
#include "frame/registry.h"

#include <array>
#include <cstddef>

namespace kv {

struct FieldList {
    std::span<InternedName> names;
};

PyObject* make_dataclass_fields(const void* fields);   // ClassAttr::make
PyObject* dataclass_dict(PyObject* self, void* fields);  // getter with the FieldList as closure

// Registers the dataclass block of a class; defined as a static object in the class's file.
template <std::size_t N>
struct DataclassBlock {
    template <class... Names>
    DataclassBlock(ClassDef& cls, Names... field_names)
        : names{InternedName{field_names}...},
          fields{std::span<InternedName>(names.data(), N)},
          getters{PyGetSetDef{"__dict__", &dataclass_dict, nullptr, nullptr, &fields}},
          attrs{ClassAttr{"__dataclass_fields__", &make_dataclass_fields, &fields}},
          block{.getters = getters, .attrs = attrs},
          registration(cls, block) {}

    std::array<InternedName, N> names;
    FieldList fields;
    PyGetSetDef getters[1];
    ClassAttr attrs[1];
    MethodBlock block;
    BlockRegistration registration;
};

template <class... Names>
DataclassBlock(ClassDef&, Names...) -> DataclassBlock<sizeof...(Names)>;

}  // namespace kv
