// Stand-in for the accessibility trust query of ApplicationServices (HIServices). Declarations
// only.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

extern "C" {

// True when the user has granted this process the accessibility permission.
Boolean AXIsProcessTrusted(void);

}  // extern "C"
