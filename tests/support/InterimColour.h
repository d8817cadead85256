// Controls and records of the interim stand-ins the colour tests link with
// (tests/support/Interim_colour.cpp); goes with that file.
#pragma once

struct InterimColourState {
  int outputChannels = 4;   // GetColorOutputChannelCount
  int extendedInks = 0;     // 5..8: the multi-ink profile's channel count (GetSpotProfileChannelCount)
  int independentInks = 4;  // GetIndependentInkCount
};

extern InterimColourState gInterimColour;
