#include "varying/set_sse41.h"
#include "sample_family.inc"
