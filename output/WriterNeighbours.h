// What the printer families read of neighbours that have no header of their
// own yet: the Mimaki media values the printer settings will fill; and the
// spot colour list and ink names the Zelko header names spot inks from.
// Declared as their owners declare them; each moves to its owner's header
// as that lands.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "output/Output.h"
#include "colour/SpotColours.h" // the spot colour list the Zelko header names spot inks from
#include "colour/InkChannels.h" // gInkChannelNames

// The Mimaki media values of the current model that the printer settings
// exchange fills: dot-size selection (resolution row 4904..4916), head byte,
// unidirectional and second switches.
extern int32_t gMimakiDotSelection;
extern int32_t gMimakiHeadByte;
extern int32_t gMimakiUnidirectional;
extern int32_t gMimakiSecondSwitch;
