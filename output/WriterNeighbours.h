// What the printer families read of neighbours outside the output: the spot
// colour list and ink names the Zelko header names spot inks from.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "output/Output.h"
#include "colour/SpotColours.h" // the spot colour list the Zelko header names spot inks from
#include "colour/InkChannels.h" // gInkChannelNames

