#include "varying/set_avx.h"
#include "sample_family.inc"
