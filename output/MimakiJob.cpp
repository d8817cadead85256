// The Mimaki family's raster commands. Not built in this version: a Mimaki
// printer is refused at the output open with a message, and rows never
// reach the row writer.
#include "output/Output.h"

int RefuseFamilyWithoutDriver();

int StartMimakiJob(const int32_t*, const int32_t*, int32_t, const uint32_t*) { return RefuseFamilyWithoutDriver(); }
int WriteMimakiRow(const uint8_t*, int32_t, int32_t, uint32_t, int, int) { return 0; }
