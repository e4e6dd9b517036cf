// The calibration pass of the avx512 set (shared source calibration_pass.inc).
#include "varying/set_avx512.h"
#include "varying/calibration_pass.inc"
