// Stand-ins for the printer settings that the printer families read until
// their owners define them: each definition is weak, so the owner's own
// definition replaces it at link time without a clash.
#include "output/WriterNeighbours.h"

#define QM_STAND_IN __attribute__((weak))

// The Mimaki media values a first start has.
QM_STAND_IN int32_t gMimakiDotSelection = 4904;
QM_STAND_IN int32_t gMimakiHeadByte = 2;
QM_STAND_IN int32_t gMimakiUnidirectional = 0;
QM_STAND_IN int32_t gMimakiSecondSwitch = 0;

