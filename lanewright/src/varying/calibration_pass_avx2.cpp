// The calibration pass of the avx2 set (shared source calibration_pass.inc).
#include "varying/set_avx2.h"
#include "varying/calibration_pass.inc"
