// Shape: the member-less class. No constructor, no methods; only the dataclass block.
#include "classes.h"
#include "dataclass.h"

namespace kv {

constinit ClassDef shape_class{.name = "Shape", .doc = nullptr, .record_size = 0, .dealloc = &dealloc_plain};

namespace {
DataclassBlock shape_dataclass(shape_class);
}

}  // namespace kv
