// Noise for screened output: small random changes of the ink (or light)
// samples of rendered bands, so that error diffusion does not draw regular
// patterns into smooth areas. The amplitude is the Sharpness setting. No
// system header here.
#pragma once
#include <stdint.h>

// Seeds the noise generator (the band path seeds it from the tick count).
void SeedBandNoise(uint32_t seed);
// The generator: the standard linear congruential one (multiplier
// 1103515245, increment 12345), bits 16..30 of the state.
int NextBandNoise(void);

// Adds noise to one row of `count` pixels: rows[c] is the first sample of
// component c, samples of a pixel lie `step` bytes apart. With 3 components
// the samples are additive (255 white), otherwise ink amounts (0 white).
// The sign starts from bit 0 of `sign` and flips after every changed pixel.
void AddRowNoise(uint8_t** rows, uint32_t count, int components, int step, int sign);
// The same with the sense given: additive 1 for light samples (grey or RGB
// bands of the interpreter), 0 for ink amounts.
void AddRowNoiseOfSense(uint8_t** rows, uint32_t count, int components, int step, int sign, int additive);

// Adds noise to every row of a band: planes[0] is the first row (for
// separate planes, planes[k] the row of channel k); rows are rowBytes apart;
// step 1 for separate planes, else the samples per pixel. `row` is the page
// line of the band's first row. Returns the number of rows.
int AddBandNoise(uint8_t** planes, uint32_t pixels, uint32_t lines, int channels, int step, int row,
                 uint32_t rowBytes, int additive);
