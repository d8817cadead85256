// Spot channels and plate rows into output pixels: plate rows of a separated
// job combined into the page's interleaved inks, extended ink rows folded to
// fewer channels for the preview, and RGB rows with spot channels folded to
// RGB, each spot through the tint curves of its spot colour.
#pragma once
#include <stdint.h>
#include "pipeline/PlaneRow.h"

// Output position of channels 0..7 per ink set 822..837.
extern int8_t gPlateChannelOrder[16][8];

// gPageInkCount bytes per pixel at dst from the row's plates; with
// usePlateFlags the current plate set says which plates are present and
// the row step becomes gPageInkCount.
void CombinePlateRow(PlaneRow* row, uint8_t* dst, int usePlateFlags, int extended);
// Compacts a row of `step` interleaved channels to `count` (at least 4) in
// place, merging the spot channels in display runs; repoints the channels.
void MergeSpotChannelsToProcess(PlaneRow* row, int count);
// RGB-plus-spots pixels into 3-byte RGB in place; repoints R, G, B.
void MergeSpotChannelsToRgb(PlaneRow* row, int minChannels);

// ---- Spot channels of a separated band ----
// A band rendered in separations has C, M, Y, K and up to four spot
// channels per pixel, the spot channels named by the interpreter. Each spot
// channel is mapped by its name: a colour of the spot list goes into the
// inks through its tint curves, an unknown name through its alternate CMYK.
struct SeparationChannel {
  int source;            // byte of the separated pixel: 4..7
  const char* name;      // the colorant's name
  uint16_t alternate[4]; // its alternate C, M, Y, K at full tint (65535 = 100 %)
};
enum { SEPARATION_PIXEL_BYTES = 8 };
struct SeparationChannelMap {
  int count;                 // spot channels mapped
  int source[4];             // byte of the separated pixel of each
  uint8_t curves[4][8][256]; // amount of ink i for a tint 0..255 of each
  char names[4][128];        // their names
};
// Maps up to four spot channels (a contour name to no ink); in a spot scan
// each name is recorded with its alternate values. A map starts zeroed for
// a pass and is mapped again for every page: each name is shown in the
// messages window (SpotShowNames) when the map did not hold it before.
// Returns the channels mapped.
int MapSeparationChannels(const SeparationChannel* channels, int count, SeparationChannelMap* map);
// pixelCount separated pixels (SEPARATION_PIXEL_BYTES each) into inkCount
// (4..8) ink bytes per pixel: the process channels, inks 5-8 at 0, and
// every mapped spot channel added through its curves, saturating.
void MergeSeparatedPixels(const SeparationChannelMap* map, const uint8_t* pixels, uint8_t* inks, int inkCount,
                          int32_t pixelCount);

// The C, M, Y and K tint curves of the spot list's colour of a name
// (wildcards too; the curves built when needed): 1 and curves filled, 0 when
// the list holds no colour of the name. A contour name has curves of no ink.
int GetSpotProcessCurves(const char* name, uint8_t curves[4][256]);
