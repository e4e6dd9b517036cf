// Affine3.
#include "dataclass.h"
#include "math_wrappers/value_traits.h"

namespace kv {

constinit ClassDef affine3_class{.name = "Affine3",
                              .doc = nullptr,
                              .record_size = sizeof(vmath::Affine3),
                              .dealloc = &dealloc_record<vmath::Affine3>};

}  // namespace kv
