// What the output writer reads of the job pipeline, the layout and the
// colour subsystem that has no header of its own yet: the separation file
// handles, the separation file writer and the spot colour
// list the Zelko header names spot inks from. Declared as their
// owners declare them; each moves to its owner's header as that lands.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "output/Output.h"

// The RTL copy, separation, copies and alternate-path values of the run are
// declared with the output job (output/Output.h).
extern HANDLE gSeparationFiles[8]; // 0 or INVALID_HANDLE_VALUE when not open

// Writes to the current separation file (all open ones for a negative
// index); 0 when a write fails or is short or the indexed file is not open.
int WriteToSeparationFiles(const void* data, uint32_t length);

// The spot colour list: one heap block per named colour, linked from
// gSpotColors.
struct SpotColor {
  uint16_t nameAtom;              // atom of the colour's name; 0 an empty entry
  uint32_t flags;                 // bit 0 tint curves built, 1 pinned, 2 defined by L*a*b*
  int16_t inks[8];                // C, M, Y, K and inks 5-8 in 1/100 %
  uint8_t device[8];              // the same inks 0..255
  uint8_t tintCurves[8][256];     // tint of the spot to amount of each ink
  int16_t display[3];             // display colour R, G, B
  int32_t lab[3];                 // L*, a*, b* in hundredths
  SpotColor* next;
};
extern SpotColor* gSpotColors;
// The installed names of the inks of each ink group by channel (C, M, Y, K,
// extra inks 5-8); null where a channel has no name of its own.
extern const char* gInkChannelNames[4][8];
// Position of the colour named name in the list (wildcards in stored names
// when allowed), or -1.
int FindSpotColor(const char* name, int allowWildcards);
// The colour at position, or null past the end or for an empty entry.
SpotColor* GetSpotColorAt(int position);

// The Mimaki media values of the current model that the printer settings
// exchange fills: dot-size selection (resolution row 4904..4916), head byte,
// unidirectional and second switches.
extern int32_t gMimakiDotSelection;
extern int32_t gMimakiHeadByte;
extern int32_t gMimakiUnidirectional;
extern int32_t gMimakiSecondSwitch;
