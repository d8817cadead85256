// Controls and records of the interim stand-ins the colour tests link with
// (tests/support/Interim_colour.cpp); goes with that file.
#pragma once
#include <string>

struct InterimColourState {
  int boxes = 0;            // message boxes asked for
  int lastText = 0;         // their last text id, caption id and extra text
  int lastCaption = 0;
  std::string lastExtra;
  int lines = 0;            // messages-window lines
  std::string lastLine;
  int outputChannels = 4;   // GetColorOutputChannelCount
  int extendedInks = 0;     // 5..8: the ink set is extended with that many inks
  int independentInks = 4;  // GetIndependentInkCount
};

extern InterimColourState gInterimColour;
