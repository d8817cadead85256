// Neighbours' state and services that adding files and placement read, taken
// through weak references so that the layout links into programs and tests
// that carry no spot-colour collection or slug pages: an absent
// value reads as 0 and an absent service as "nothing to add".
#pragma once
#include <stdint.h>
#include "layout/LayoutModel.h"

extern int32_t gSpotScanMode __attribute__((weak));   // a spot-colour collection runs
extern int32_t gContonePrinter __attribute__((weak)); // continuous-tone photo printer
extern int32_t gLightJetOutput __attribute__((weak)); // the LightJet printer is the output
extern int32_t gSlugHeightPx __attribute__((weak));   // device-pixel height of the slug line
int32_t GetSlugReservedHeight(void) __attribute__((weak)); // slug space per image, pixels

inline int32_t NeighbourValue(const int32_t* weakValue) { return weakValue ? *weakValue : 0; }
#define NEIGHBOUR_VALUE(name) NeighbourValue(&name)
