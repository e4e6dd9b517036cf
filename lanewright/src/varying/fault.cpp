/*
 * Turns a message into a thrown InternalFault; control never returns.
 */
#include "varying/fault.h"

namespace lanewright {

void internal_fault(const char* message) { throw InternalFault(message); }

}  // namespace lanewright
