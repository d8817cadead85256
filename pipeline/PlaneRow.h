// The row cursor handed to every row routine of the band path: one row of up
// to eight channels (C, M, Y, K, then the extra inks E5..E8; R, G, B in 0..2
// for RGB rows), either planar (step 1) or pixel-interleaved (step n).
#pragma once
#include <stdint.h>

enum {
  PLANEROW_16BIT = 0x1 // state bit 0: the channel samples are 16-bit
};

struct PlaneRow {
  uint32_t state;      // PLANEROW_* bits; cleared at the start of every row
  int32_t pixelCount;  // pixels in the row
  uint16_t step;       // samples from one pixel of a channel to the next
  uint8_t *channel[8]; // first sample of each channel, null when absent
};
