// Interim definitions of the page ink layout that the page set-up leaves for
// the band renderer; they go when the page set-up defines them.
#include <stdint.h>
#include "colour/ColourEvaluation.h"

__attribute__((weak)) int32_t gPageInkGroup[4];
__attribute__((weak)) int32_t gPageInkCount = 4;
__attribute__((weak)) uint8_t* gInterleaveBuffer;
__attribute__((weak)) int32_t gPageKeptInFile;
__attribute__((weak)) SpotChannelMap gJobSpotChannels;
