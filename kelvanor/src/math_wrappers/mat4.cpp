// Mat4.
#include "dataclass.h"
#include "math_wrappers/value_traits.h"

namespace kv {

constinit ClassDef mat4_class{.name = "Mat4",
                              .doc = nullptr,
                              .record_size = sizeof(vmath::Mat4),
                              .dealloc = &dealloc_record<vmath::Mat4>};

}  // namespace kv
