// PlaneRow: the row cursor handed to every row routine (one instance,
// gBandPlaneRow). This header includes no system header.
#pragma once
#include <stdint.h>

struct PlaneRow {
    uint32_t state;      // bit 0: samples are 16-bit; cleared at the start of every row
    int32_t pixelCount;  // pixels in the row
    uint16_t step;       // bytes from one sample of a channel to the next of the same channel
    uint8_t* channel[8]; // first sample of channels 0-7 (C, M, Y, K, extra inks; R, G, B); null absent
};

extern PlaneRow gBandPlaneRow;
