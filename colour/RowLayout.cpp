// Row layout of the band colour stage: interleaving, inversion, level stretch,
// mirroring and the 8-bit/16-bit sample conversions. The loops are plain
// per-channel walks at the row's step; tables replace arithmetic where a
// sample maps to a fixed value.
#include "colour/RowLayout.h"
#include "colour/BandExternals.h"

// Reshapes one row of colour samples at a time, walking each channel from its own pointer at a
// shared step, so planar and interleaved rows use the same loops. The inversion and bit-reversal
// tables are filled once during static initialisation and only read afterwards. Widening to 16
// bits writes into a row buffer chosen per thread: the worker's own area if one is set, else the
// shared global. That buffer is never allocated here, so its size is checked before a row is
// expanded into it. Packing and widening repoint the row at its new storage, while inversion,
// stretch and mirroring keep it in place.
uint8_t gInvertTable[256];
uint8_t *gWideRowBuffer;
size_t gWideRowBufferBytes;

// Only the pointer is kept, so the caller's struct must stay alive until the same thread sets
// another one or null.
static thread_local const BandWorkerAreas *tWorkerAreas;

void SetBandWorkerAreas(const BandWorkerAreas *areas) {
  tWorkerAreas = areas;
}

const BandWorkerAreas *GetBandWorkerAreas(void) {
  return tWorkerAreas;
}

// The 16-bit row buffer of the calling thread and its size.
static uint8_t *WideBase() {
  return tWorkerAreas ? tWorkerAreas->wide : gWideRowBuffer;
}
static size_t WideBytes() {
  // Chosen by the same test as the base pointer, so size and buffer always describe the same area.
  return tWorkerAreas ? tWorkerAreas->wideBytes : gWideRowBufferBytes;
}

int WideRowBufferFits(int count, int channels) {
  return WideBase() && WideBytes() >= WideRowBufferBytesFor(count, channels);
}

// Bit reversal of one byte, used by the 1-bit mirror and ReverseBitsInBytes.
static uint8_t sReversedBits[256];

static int FillRowLayoutTables() {
  for (int i = 0; i < 256; i++) {
    gInvertTable[i] = (uint8_t)(255 - i);
    int r = 0;
    for (int b = 0; b < 8; b++)
      if (i & (1 << b)) r |= 0x80 >> b;
    sReversedBits[i] = (uint8_t)r;
  }
  return 1;
}
// Running the fill from an initialiser readies both tables before main; static initialisers in
// other source files may run earlier and would still read zeros.
static const int sRowLayoutTablesReady = FillRowLayoutTables();

int PaddedRowLength(int count) {
  // Leaves 16 to 31 spare samples after the row: 16 pixels give 32, 17 give 48, and an empty row
  // still gets 16.
  return (count + 31) & ~15;
}

size_t WideRowBufferBytesFor(int count, int channels) {
  // The cast comes first so the product is computed in size_t; the extra 16 bytes cover the at
  // most 15 lost to aligning the base.
  return (size_t)PaddedRowLength(count) * 2 * channels + 16;
}

// Channel i's 16-bit buffer inside gWideRowBuffer, 16-byte aligned.
static uint16_t *WideChannelBuffer(int i, int padded) {
  uintptr_t at = (uintptr_t)(WideBase() + (size_t)i * padded * 2);
  // Each channel offset is a multiple of 32 bytes, so rounding up moves every channel by the same
  // amount and neighbours never overlap.
  at = (at + 15) & ~(uintptr_t)15;
  return (uint16_t *)at;
}

// Whether extra channel e (5..8) is written as 0 when absent, by pixel size.
static int ExtraChannelPadded(int e, int channels) {
  switch (e) {
  case 5:
  // Channels 5 and 6 are padded together, so with channels = 5 an absent fifth channel adds no
  // byte.
  case 6: return channels >= 6;
  case 7: return channels >= 7;
  default: return channels >= 8;
  }
}

int InvertInterleaveInkRow(int count, int step, uint8_t *c, uint8_t *m, uint8_t *y, uint8_t *k,
                           uint8_t *e5, uint8_t *e6, uint8_t *e7, uint8_t *e8, uint8_t *dst,
                           int convertToRgb, int channels) {
  uint8_t *src[8] = {c, m, y, k, e5, e6, e7, e8};
  if (convertToRgb) {
    PlaneRow row = {};
    row.pixelCount = count;
    row.step = (uint16_t)step;
    for (int i = 0; i < 4; i++) row.channel[i] = src[i];
    // Only C, M, Y and K are handed over; without dst the result is written from C's pointer on.
    return ConvertCmykPlaneRowToRgb(&row, dst ? dst : c, ColorBlind, 1, 1);
  }
  if (!dst) {
    for (int ch = 0; ch < 8; ch++) {
      uint8_t *p = src[ch];
      if (!p) continue;
      for (int i = 0; i < count; i++, p += step) *p = gInvertTable[*p];
    }
    return 1;
  }
  // The pixel size follows from which extra channels are written.
  int written[8];
  int size = 0;
  for (int ch = 0; ch < 8; ch++)
    if (ch < 4 || src[ch] || ExtraChannelPadded(ch + 1, channels)) written[size++] = ch;
  for (int i = 0; i < count; i++) {
    size_t at = (size_t)i * step;
    for (int n = 0; n < size; n++) {
      uint8_t *p = src[written[n]];
      *dst++ = p ? gInvertTable[p[at]] : 0;
    }
  }
  return 1;
}

void InterleaveRowChannels(PlaneRow *row, uint8_t *buffer, int channels, int present) {
  if (present >= channels || channels < 1) return;
  if (channels > 8) channels = 8;
  int count = row->pixelCount, step = row->step;
  uint8_t *src[8];
  // The old pointers are copied first because the row is repointed below. The buffer must not
  // cover planar samples that are still to be read.
  for (int ch = 0; ch < 8; ch++) src[ch] = ch < present ? row->channel[ch] : nullptr;
  for (int i = 0; i < count; i++) {
    uint8_t *out = buffer + (size_t)i * channels;
    size_t at = (size_t)i * step;
    for (int ch = 0; ch < channels; ch++) out[ch] = src[ch] ? src[ch][at] : 0;
  }
  row->step = (uint16_t)channels;
  for (int ch = 0; ch < 8; ch++) row->channel[ch] = ch < channels ? buffer + ch : nullptr;
}

void InvertRowChannelRange(PlaneRow *row, int first, int last) {
  if (last > 7) last = 7;
  for (int ch = first; ch <= last; ch++) {
    uint8_t *p = row->channel[ch];
    if (!p) return;
    for (int i = 0; i < row->pixelCount; i++, p += row->step) *p = gInvertTable[*p];
  }
}

void InvertExtraChannels(PlaneRow *row, int jobIsGrey, int jobIsRgb, int samplesPerPixel) {
  if (jobIsGrey) return;
  // A CMYK job with 6 samples inverts channels 4 and 5; with 4 samples the range 4..3 is empty.
  InvertRowChannelRange(row, jobIsRgb ? 3 : 4, samplesPerPixel - 1);
}

void StretchChannelRange(int count, int step, int low, int high, uint8_t *const channels[10]) {
  uint8_t map[256];
  int lo = low < high ? low : high, hi = low < high ? high : low;
  // With low = 50 and high = 200, 125 maps to 128; swapping the two limits gives 127. Equal limits
  // never reach the division, since each value is then either <= lo or >= hi.
  for (int v = 0; v < 256; v++) {
    int out;
    if (v <= lo) out = 0;
    else if (v >= hi) out = 255;
    else out = (int)((v - lo) * 255.0 / (hi - lo) + 0.5);
    map[v] = (uint8_t)(low > high ? 255 - out : out);
  }
  for (int ch = 0; ch < 10; ch++) {
    uint8_t *p = channels[ch];
    if (!p) continue;
    for (int i = 0; i < count; i++, p += step) *p = map[*p];
  }
}

void ReverseBitsInBytes(uint8_t *buffer, int count) {
  for (int i = 0; i < count; i++) buffer[i] = sReversedBits[buffer[i]];
}

// Mirrors one 1-bit channel of `count` pixels: byte k at p + k * step. After
// reversing the bits of every byte and the byte order, the bits stand
// pad = 8 - count mod 8 places too far right; shifting the row left by pad
// puts pixel 0 back in bit 7 of byte 0 and leaves the padding bits 0.
static void MirrorBitRow(uint8_t *p, int count, int step) {
  int bytes = (count + 7) / 8;
  // Both bytes are read before either is written, so the middle byte of an odd length, where lo
  // equals hi, is reversed exactly once.
  for (int lo = 0, hi = bytes - 1; lo <= hi; lo++, hi--) {
    uint8_t a = sReversedBits[p[(size_t)lo * step]];
    uint8_t b = sReversedBits[p[(size_t)hi * step]];
    p[(size_t)lo * step] = b;
    p[(size_t)hi * step] = a;
  }
  int pad = (8 - count % 8) % 8;
  if (!pad) return;
  // Goes upwards because each byte needs its successor's unshifted bits. For 10 pixels pad is 6:
  // pixel 9 stands in bit 1 of byte 0 after the reversal and moves to bit 7.
  for (int i = 0; i < bytes; i++) {
    unsigned next = i + 1 < bytes ? p[(size_t)(i + 1) * step] : 0;
    p[(size_t)i * step] = (uint8_t)((p[(size_t)i * step] << pad) | (next >> (8 - pad)));
  }
}

template <typename Sample> static void MirrorSamples(Sample *p, int count, int step) {
  // Needs count >= 1, as 0 would wrap hi to a huge offset; both callers return early below 2.
  for (size_t lo = 0, hi = (size_t)(count - 1) * step; lo < hi; lo += step, hi -= step) {
    Sample t = p[lo];
    p[lo] = p[hi];
    p[hi] = t;
  }
}

void MirrorRow(int count, int step, uint8_t *c, uint8_t *m, uint8_t *y, uint8_t *k, uint8_t *e5,
               uint8_t *e6, uint8_t *e7, uint8_t *e8, int oneBit, int channels, int noBlack) {
  if (count < 2) return;
  uint8_t *planes[8] = {c, m, y, noBlack ? nullptr : k, e5, e6, e7, e8};
  for (int ch = 0; ch < 8; ch++) {
    if (!planes[ch] || (ch >= 4 && channels < ch + 1)) continue;
    if (oneBit) MirrorBitRow(planes[ch], count, step);
    else MirrorSamples(planes[ch], count, step);
  }
}

void MirrorRow16(int count, int step, uint16_t *c, uint16_t *m, uint16_t *y, uint16_t *k,
                 uint16_t *e5, uint16_t *e6, uint16_t *e7, uint16_t *e8, int channels) {
  if (count < 2) return;
  uint16_t *planes[8] = {c, m, y, k, e5, e6, e7, e8};
  for (int ch = 0; ch < 8; ch++)
    if (planes[ch] && (ch < 4 || channels >= ch + 1)) MirrorSamples(planes[ch], count, step);
}

uint16_t *WideRowChannel(int i, int count) {
  return WideChannelBuffer(i, PaddedRowLength(count));
}

int ExpandRowTo16Bit(PlaneRow *row, int channels, int shift, int invert) {
  if (channels > 8) channels = 8;
  int count = row->pixelCount, step = row->step;
  int padded = PaddedRowLength(count);
  // Tested before anything is written, so a failed call leaves the row usable as 8-bit.
  if (!WideRowBufferFits(count, channels)) return 0;
  int n = shift < 0 ? 4 : shift;
  uint16_t wide[256];
  // With shift 4, 255 becomes 4080 | 15 = 4095 and 128 becomes 2048 | 8 = 2056, so full scale
  // reaches the top of the range.
  for (int d = 0; d < 256; d++) {
    unsigned e = (unsigned)(invert ? 255 - d : d) << n;
    wide[d] = (uint16_t)(e | (e >> 8));
  }
  for (int ch = 0; ch < channels; ch++) {
    uint16_t *out = WideChannelBuffer(ch, padded);
    const uint8_t *src = row->channel[ch];
    int i = 0;
    if (src) {
      if (step == 1)
        for (; i < count; i++) out[i] = wide[src[i]];
      else
        for (; i < count; i++, src += step) out[i] = wide[*src];
    }
    // Continues from i, which is count for a present channel and 0 for an absent one.
    for (; i < padded; i++) out[i] = 0;
  }
  // The step now counts 16-bit samples, although the channel pointers keep their byte type and
  // must be cast before use.
  row->step = 1;
  for (int ch = 0; ch < 8; ch++)
    row->channel[ch] = ch < channels ? (uint8_t *)WideChannelBuffer(ch, padded) : nullptr;
  row->state |= PLANEROW_16BIT;
  return 1;
}

void ReduceRow16To8(PlaneRow *row, int channels, int bits, int swapBytes) {
  if (bits < 9) bits = 9;
  if (bits > 16) bits = 16;
  if (channels < 1 || channels > 8 || !row->channel[0]) return;
  int s = bits - 8;
  unsigned half = 1u << (bits - 9), lowMask = (1u << s) - 1;
  // All input comes from channel 0's pointer; the other pointers only say where output goes. The
  // row's step and state are left as they were.
  const uint8_t *src = row->channel[0];
  for (int p = 0; p < row->pixelCount; p++) {
    for (int ch = 0; ch < channels; ch++) {
      const uint8_t *at = src + ((size_t)p * channels + ch) * 2;
      // Assembled byte by byte, so neither host byte order nor alignment matters; swapBytes means
      // the high byte comes first.
      unsigned v = swapBytes ? (unsigned)(at[0] << 8 | at[1]) : (unsigned)(at[1] << 8 | at[0]);
      unsigned b = v >> s;
      // At 12 bits, 1000 gives 62 with remainder 8 and rounds to 63, while 999 stays 62. The b <
      // 255 test keeps 4095 from rounding to 256; samples above the stated depth are capped next.
      if (s > 1 && b < 255 && (v & lowMask) >= half) b++;
      if (b > 255) b = 255;
      if (row->channel[ch]) row->channel[ch][(size_t)p * channels] = (uint8_t)b;
    }
  }
}
