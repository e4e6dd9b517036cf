// The calibration pass of the sse41 set (shared source calibration_pass.inc).
#include "varying/set_sse41.h"
#include "varying/calibration_pass.inc"
