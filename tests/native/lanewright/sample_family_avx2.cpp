#include "varying/set_avx2.h"
#include "sample_family.inc"
