// Row layout of the band colour stage: planar and interleaved rows, 8-bit and
// 16-bit samples, additive and ink polarity, and mirroring for printers that
// print right to left. Everything works on the row cursor PlaneRow or on
// explicit channel pointers; nothing allocates.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "pipeline/PlaneRow.h"

// Entry i = 255 - i; every inversion of the band path goes through it.
extern uint8_t gInvertTable[256];

// The page's buffer for 16-bit rows (allocated at page start by the page set-up)
// and its size in bytes.
extern uint8_t *gWideRowBuffer;
extern size_t gWideRowBufferBytes;

// A worker of the band stage's pool converts rows of its own: while a thread
// has areas set, its 16-bit rows go to `wide` and ConvertBandRowsToInks works
// in `colour` (9 bytes per pixel) instead of gWideRowBuffer and the band
// stage's colour row buffer. Null areas give the shared buffers back.
struct BandWorkerAreas {
  uint8_t *wide;          // the row's 16-bit channels (WideRowBufferBytesFor)
  size_t wideBytes;
  uint8_t *colour;        // colour work buffer
  uint32_t colourPixels;  // its capacity in pixels
};
void SetBandWorkerAreas(const BandWorkerAreas *areas);
// The calling thread's areas (null: it uses the shared buffers).
const BandWorkerAreas *GetBandWorkerAreas(void);

// 16-bit samples per channel that a row of `count` pixels takes in the wide
// row buffer: (count + 31) rounded down to a multiple of 16.
int PaddedRowLength(int count);
// Channel i's 16-bit buffer in the wide row buffer for rows of `count` pixels
// (16-byte aligned), as ExpandRowTo16Bit lays them out.
uint16_t *WideRowChannel(int i, int count);
// Bytes the wide row buffer needs for `channels` 16-bit channels of `count`
// pixels, alignment slack included.
size_t WideRowBufferBytesFor(int count, int channels);
// Whether the calling thread's 16-bit row buffer holds such a row.
int WideRowBufferFits(int count, int channels);

// Interleaves C, M, Y, K and the extra channels inverted into dst (pixels of 4
// to 8 bytes by `channels`), or inverts them in place when dst is null. With
// convertToRgb the row goes to the CMYK-to-RGB conversion instead and its
// result is returned. Returns 1 otherwise.
int InvertInterleaveInkRow(int count, int step, uint8_t *c, uint8_t *m, uint8_t *y, uint8_t *k,
                           uint8_t *e5, uint8_t *e6, uint8_t *e7, uint8_t *e8, uint8_t *dst,
                           int convertToRgb, int channels);

// Packs the row's `present` channels into pixels of `channels` bytes in buffer
// (missing channels 0) and repoints the row at it; nothing when present >=
// channels.
void InterleaveRowChannels(PlaneRow *row, uint8_t *buffer, int channels, int present);

// Inverts channels first..last of the row in place, stopping at the first
// absent one. InvertExtraChannels picks the range from the job: nothing for a
// grey job, from channel 3 for an RGB job, else from channel 4, up to the job's
// samples per pixel - 1.
void InvertRowChannelRange(PlaneRow *row, int first, int last);
void InvertExtraChannels(PlaneRow *row, int jobIsGrey, int jobIsRgb, int samplesPerPixel);

// Level stretch for the preview: v <= low -> 0, v >= high -> 255, linear in
// between (halves up); low > high inverts the result. C..K must be present,
// channels[4..9] may be null.
void StretchChannelRange(int count, int step, int low, int high, uint8_t *const channels[10]);

// Reverses the pixel order of an 8-bit row, or of a 1-bit row (`oneBit`:
// (count + 7) / 8 bytes per channel, byte k at the pointer + k * step) so that
// pixel j takes pixel count - 1 - j and the row keeps its place. K is skipped
// with noBlack; E5..E8 take part when channels reaches 5..8 and they exist.
void MirrorRow(int count, int step, uint8_t *c, uint8_t *m, uint8_t *y, uint8_t *k, uint8_t *e5,
               uint8_t *e6, uint8_t *e7, uint8_t *e8, int oneBit, int channels, int noBlack);
// The same for 16-bit samples (pointers to the first sample, step in samples).
void MirrorRow16(int count, int step, uint16_t *c, uint16_t *m, uint16_t *y, uint16_t *k,
                 uint16_t *e5, uint16_t *e6, uint16_t *e7, uint16_t *e8, int channels);

// Widens channels 0..channels-1 to 16-bit planar samples in gWideRowBuffer:
// d << shift with d replicated into the low bits (shift < 0 means 4: 0..4095),
// 255 - d first with `invert`; absent channels and padding become 0. The row
// gets step 1, state bit 0 and the new channel pointers. Returns 0 (row
// unchanged) when the wide row buffer is missing or too small.
int ExpandRowTo16Bit(PlaneRow *row, int channels, int shift, int invert);

// Narrows pixel-interleaved 9..16-bit samples starting at channel 0's pointer
// to bytes, rounding from 10 bits up; channel k of pixel p is written at
// channel k's pointer + p * channels.
void ReduceRow16To8(PlaneRow *row, int channels, int bits, int swapBytes);

// Reverses the bit order of every byte (bit i to bit 7 - i).
void ReverseBitsInBytes(uint8_t *buffer, int count);

// The CMYK-to-RGB row conversion of the colour stage, which owns it.
int ConvertCmykPlaneRowToRgb(PlaneRow *row, uint8_t *dst, int colorManaged, int invert, int bufferIndex);
