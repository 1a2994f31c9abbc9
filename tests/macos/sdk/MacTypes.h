// Stand-in for the fixed-width Carbon types (MacTypes.h). Declarations only.
#pragma once

typedef unsigned char Boolean;
typedef unsigned char UInt8;
typedef unsigned int UInt32;
