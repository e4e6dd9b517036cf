// The calibration pass of the avx set (shared source calibration_pass.inc).
#include "varying/set_avx.h"
#include "varying/calibration_pass.inc"
