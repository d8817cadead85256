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
