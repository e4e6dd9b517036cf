#include "varying/set_avx512.h"
#include "sample_family.inc"
