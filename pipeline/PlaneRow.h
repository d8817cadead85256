// PlaneRow: the row cursor handed to every row routine of the band path (one
// instance, gBandPlaneRow): one row of up to eight channels (C, M, Y, K, then
// the extra inks E5..E8; R, G, B in 0..2 for RGB rows), either planar (step 1)
// or pixel-interleaved (step n). This header includes no system header.
#pragma once
#include <stdint.h>

enum {
    PLANEROW_16BIT = 0x1 // state bit 0: the channel samples are 16-bit
};

struct PlaneRow {
    uint32_t state;      // PLANEROW_* bits; cleared at the start of every row
    int32_t pixelCount;  // pixels in the row
    uint16_t step;       // from one sample of a channel to the next of the same channel: 1 planar, n interleaved
    uint8_t* channel[8]; // first sample of channels 0-7; null when absent
};

extern PlaneRow gBandPlaneRow;
