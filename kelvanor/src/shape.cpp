// Shape: the member-less class. No constructor, no methods; only the dataclass look-alike with no
// fields.
#include "frame/registry.h"

namespace kv {

constinit ClassDef shape_class{.name = "Shape", .doc = nullptr, .record_size = 0, .dealloc = &dealloc_plain, .fields = no_fields};

}  // namespace kv
