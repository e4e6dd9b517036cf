// Mat3.
#include "dataclass.h"
#include "math_wrappers/value_traits.h"

namespace kv {

constinit ClassDef mat3_class{.name = "Mat3",
                              .doc = nullptr,
                              .record_size = sizeof(vmath::Mat3),
                              .dealloc = &dealloc_record<vmath::Mat3>};

}  // namespace kv
