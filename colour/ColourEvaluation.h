// Colour evaluation: the Transform... family that runs single colours and
// rows of pixels through the colour transforms of the profile slots, with the
// paper-white and hue-lock rules around them; the two colour row buffers; the
// library's error box; and the paper tint of the page background.
//
// Ink values are 0 = no ink, 255 = full ink; RGB and grey inputs are additive
// (255 = white); 16-bit Lab is the library's encoding (L 0..65535 for 0..100,
// a and b offset by 32896). Every member returns 1 when the evaluation
// succeeded, else 0 after the error was shown.
#pragma once
#include <stdint.h>

#include "platform/cms/QmCms.h"  // PixelLayout

// The job's spot channels as the RGB band conversion reads them: which of a
// source pixel's extra channels (bytes 3..6) are present, and the ink
// position (4..7) each one goes to.
struct SpotChannelMap {
  int32_t count;          // number of spot channels
  const char* name[4];    // non-null: extra channel e is present
  int32_t target[4];      // its ink position 4..7
};

// Work buffers of 9 bytes per pixel, one for the image hooks and one for the
// band stage, with their capacities in pixels.
extern uint8_t* gColorRowBuffers[2];
extern uint32_t gColorRowBufferPixels[2];
int EnsureColorRowBuffer(int index, uint32_t pixels);
void FreeColorRowBuffer(int index);

extern uint16_t gHueLockInkThresholds[4];  // C, M, Y, K in ink units
extern uint32_t gPaperTint[8];             // paper white, device values scaled to 16 bits

// Makes gHueLockInkThresholds from HueLockThreshold (job start).
void MakeHueLockThresholds();

int TransformGreyColorToRgb(uint8_t* grey, uint8_t* r, uint8_t* g, uint8_t* b);
int TransformGreyColorToInks(uint8_t* grey, uint8_t* inks[8], int extended);
int TransformGreyPixelsToRgb(const uint8_t* src, uint8_t* dst, uint32_t count, int drawn);
int TransformGreyPixelsToInks(const uint8_t* src, uint8_t* dst, uint32_t count, int drawn, int extended);
int TransformRgbColorToRgb(uint8_t r, uint8_t g, uint8_t b, uint8_t* r2, uint8_t* g2, uint8_t* b2);
int TransformRgbPixelsToRgb(const uint8_t* src, uint8_t* dst, int srcPixelBytes, uint32_t count, int drawn);
int TransformRgbColorToInks(uint8_t r, uint8_t g, uint8_t b, uint8_t* inks[8], int extended);
int TransformRgbBandToInks(const uint8_t* src, uint8_t* dst, int srcPixelBytes, uint32_t count, int drawn,
                           int extended, int keepExtra, const SpotChannelMap* extraMap);
// Fills ink positions firstInk..pixelBytes-1 of each output pixel with the
// source's extra channel (bytes 3..6) that extraMap assigns to it, 0 where none.
void PlaceSpotChannels(const uint8_t* src, uint8_t* dst, uint32_t count, int srcPixelBytes, int firstInk,
                       int pixelBytes, const SpotChannelMap* extraMap);
int TransformCmykColorToRgb(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t* r, uint8_t* g, uint8_t* b);
int TransformCmykPixelsToRgb(const uint8_t* src, uint8_t* dst, uint32_t count, int drawn, int planar);
int TransformCmykColorToInks(uint8_t* in[8], uint8_t* out[8], int six, int seven, int eight, int extended,
                             int noCleanUp);
int TransformCmykPixelsToInks(const uint8_t* src, uint8_t* dst, uint32_t count, int inChannels, int planarIn,
                              int planarOut, int drawn, int extended);
int TransformRgbOutputToLab(const uint16_t* rgb16, uint16_t* lab16, int absolute);
int TransformInksToLab(const uint16_t* inks16, uint16_t* lab16, int extended, int absolute);
int TransformLabToRgb(const void* lab, void* rgb, uint32_t count, int sixteenBit, int absolute);
// 8-bit or 16-bit Lab to 8-bit inks.
int TransformLabToInks(const void* lab, void* inks, uint32_t count, int extended, int sixteenBit, int absolute);
int TransformLabToLab(const uint16_t* src16, uint16_t* dst16, uint32_t count);

// The ink count of the extended members: the multi-ink profile's channel
// count for the selected ink set, 6 when it gives none.
int GetExtendedInkCount();

void ShowCmsError(int32_t code);
void ForcePaperWhite(const uint8_t* src, uint8_t* dst, int additiveInput, int greyInput, uint32_t count,
                     int inChannels, int inPixelStride, int outChannels, int outPixelStride);
void ApplyHueLock(const uint8_t* src, uint8_t* dst, uint32_t count, int srcStride, int dstStride, int rgbInput);
void ComputePaperTint();

struct PlaneRow;
// Converts a grey row to interleaved RGB through work buffer index: through
// the grey image profile when useGreyProfile, else as an RGB image row of
// three equal values; invert turns ink values into additive ones first.
int ConvertGreyRowToRgbThroughCms(const PlaneRow* row, uint8_t* dst, int useGreyProfile, int invert, int index);
