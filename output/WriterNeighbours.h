// What the output writer reads of the job pipeline and the printer settings
// that has no header of its own yet: the separation file handles, the
// separation file writer and the Mimaki media values. Declared as their
// owners declare them; each moves to its owner's header as that lands.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "output/Output.h"
#include "colour/SpotColours.h" // the spot colour list the Zelko header names spot inks from
#include "colour/InkChannels.h" // gInkChannelNames

// The RTL copy, separation, copies and alternate-path values of the run are
// declared with the output job (output/Output.h).
extern HANDLE gSeparationFiles[8]; // 0 or INVALID_HANDLE_VALUE when not open

// Writes to the current separation file (all open ones for a negative
// index); 0 when a write fails or is short or the indexed file is not open.
int WriteToSeparationFiles(const void* data, uint32_t length);

// The Mimaki media values of the current model that the printer settings
// exchange fills: dot-size selection (resolution row 4904..4916), head byte,
// unidirectional and second switches.
extern int32_t gMimakiDotSelection;
extern int32_t gMimakiHeadByte;
extern int32_t gMimakiUnidirectional;
extern int32_t gMimakiSecondSwitch;
