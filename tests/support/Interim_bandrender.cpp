// Interim band colour conversion for linking the band rendering tests; goes
// when the colour stage's own conversion lands (weak: the real one wins).
#include <stddef.h>
#include <stdint.h>
#include "pipeline/PlaneRow.h"

// RGB (step bytes per pixel) to interleaved inks without colour management:
// C = 255 - R, M = 255 - G, Y = 255 - B, K = 0, further inks 0.
int ConvertRgbPlaneRowToInks(PlaneRow* row, uint8_t* dst, int step, int, int, int, int channels, int) {
    const uint8_t* r = row->channel[0];
    for (int i = 0; i < row->pixelCount; i++) {
        uint8_t* out = dst + (size_t)i * channels;
        for (int c = 0; c < channels; c++) out[c] = 0;
        out[0] = (uint8_t)(255 - r[i * step]);
        out[1] = (uint8_t)(255 - r[i * step + 1]);
        out[2] = (uint8_t)(255 - r[i * step + 2]);
    }
    return 1;
}

// Grey to inks: the ink amount on K (or on channel 0 alone when channels is 1).
int ConvertGreyPlaneRowToInks(PlaneRow* row, uint8_t* dst, int channels) {
    int step = channels == 1 ? 4 : channels;
    for (int i = 0; i < row->pixelCount; i++) {
        uint8_t* out = dst + (size_t)i * step;
        for (int c = 0; c < step; c++) out[c] = 0;
        out[channels == 1 ? 0 : 3] = (uint8_t)(255 - row->channel[0][i * row->step]);
    }
    return 1;
}
