// Weak stand-ins for the neighbours the colour files use before they land:
// the ink channel names of the ink sets (the names of channels 5-8 per ink
// group; none yet, so extra channels take no linearisation). Each goes when
// its owner defines it.
#include <stdint.h>

#define QM_STAND_IN __attribute__((weak))

QM_STAND_IN const char* gInkChannelNames[4][8];
