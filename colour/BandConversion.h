// Band colour conversion: every kind of source row (RGB, palette, grey,
// L*a*b*, CMYK with or without extra channels) to ink values (0 = no ink,
// 255 = full ink) in the page's channel layout, or to RGB for the display and
// RGB outputs. Colour-managed rows go through the Transform... family; the
// rest through the job's black generation and ink balance tables. The band
// renderer calls these once per row; the single-colour forms serve the
// interpreter's colour hooks.
#pragma once
#include <stdint.h>
#include "pipeline/PlaneRow.h"
#include "colour/ColourEvaluation.h"  // SpotChannelMap, gColorRowBuffers

// Page ink layout left by the page set-up for the band renderer.
extern int32_t gPageInkGroup[4];  // extended, seven-colour, eight-colour, alternative
extern int32_t gPageInkCount;     // ink channels per output pixel of the page
extern uint8_t* gInterleaveBuffer;  // one row padded to the page's ink count
extern int32_t gPageKeptInFile;   // the page is kept in file form (no ink inversion here)
extern SpotChannelMap gJobSpotChannels;  // the job's spot channels and their inks

// CMYK-like rows (4 to 8 interleaved channels, or planar) through the CMYK or
// grey transform into the page layout, then the row's ink corrections.
int ConvertBandRowsToInks(PlaneRow* row, int noCms, int greyInput, int inPlace);

// RGB row (step bytes per source pixel) -> `channels` interleaved inks at dst.
void ConvertRgbPlaneRowToInks(PlaneRow* row, uint8_t* dst, int step, int useCms, int drawn, int keepExtra,
                              int channels, int bufferIndex);
// One colour without colour management (black generation and ink balance of
// the RGB set).
void ConvertRgbColorToCmyk(int r, int g, int b, int* c, int* m, int* y, int* k);

// Palette rows (1, 2, 4 or 8 bits per pixel, most significant bits first).
void ConvertIndexedPlaneRowToInks(PlaneRow* row, uint8_t* dst, int useCms, int channels, int drawn);
void ExpandIndexedPlaneRowToRgb(PlaneRow* row, uint8_t* dst);

void ConvertGreyPlaneRowToInks(PlaneRow* row, uint8_t* dst, int channels);
void ConvertGreyPlaneRowToRgb(PlaneRow* row, uint8_t* dst, int useCms, int drawn);

// a and b of every pixel minus 128 (modulo 256): signed <-> offset bytes.
void OffsetLabPlaneRowAb(PlaneRow* row);
// 1 on success (the row step becomes the produced channel count), 0 when the
// transform is missing or fails.
int ConvertLabPlaneRowToInks(PlaneRow* row, uint8_t* dst, int channels);
int ConvertLabPlaneRowToRgb(PlaneRow* row, uint8_t* dst);

// CMYK row -> 3 bytes RGB per pixel at dst. colorManaged selects transform 5;
// invert turns additive samples into inks first (in the row itself).
int ConvertCmykPlaneRowToRgb(PlaneRow* row, uint8_t* dst, int colorManaged, int invert, int bufferIndex);
void ConvertCmykToRgbSimple(int c, int m, int y, int k, int* r, int* g, int* b);
// RGB pixels (3 bytes) through transform 13 in place; 0 (src untouched) when
// the transform is missing.
int ConvertRgbPlaneRowToRgb(uint8_t* src, int count, int bufferIndex);

// Exchanges channels 0 and 2 of every pixel (stepping by the job's samples per
// pixel).
void SwapRedBlue(PlaneRow* row);
// Compacts pixels of `channels` bytes to their first three bytes in place.
void DropExtraChannels(uint8_t* buffer, int count, int channels);
