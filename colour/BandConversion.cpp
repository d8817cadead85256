// Band colour conversion. Each row routine works on the shared row cursor
// (PlaneRow) or on pointers into it, writes its result where the band
// renderer asks and never allocates: the colour-managed roads go through the
// Transform... family with gColorRowBuffers as scratch, the others through
// the job's black generation and ink balance tables in one tight pass.
#include "colour/BandConversion.h"

#include <string.h>

#include "colour/BandExternals.h"
#include "colour/InkCorrection.h"
#include "colour/ProfileSlots.h"
#include "colour/RowLayout.h"
#include "pipeline/InterpreterHost.h"  // gCorrectionsInHooks
#include "pipeline/JobFile.h"
#include "pipeline/PageOutput.h"       // gDeviceSeparations
#include "pipeline/WorkerThreads.h"    // gTiffPrinterJob, gHostScreeningNormal

// Colour transforms of the profile slots used here (input slot x 4 + output).
enum {
  // In the CMYK, RGB and grey entries the remainder modulo 4 picks the output: 0 CMYK, 1 RGB, 2
  // spot inks. XF_RGB_IMAGE_TO_SPOT is input slot 3 with output 2, so 3 x 4 + 2 = 14.
  XF_CMYK_IMAGE_TO_CMYK = 4,
  XF_CMYK_IMAGE_TO_RGB = 5,
  XF_CMYK_IMAGE_TO_SPOT = 6,
  XF_RGB_DRAWN_TO_CMYK = 8,
  XF_RGB_DRAWN_TO_SPOT = 10,
  XF_RGB_IMAGE_TO_CMYK = 12,
  XF_RGB_IMAGE_TO_RGB = 13,
  XF_RGB_IMAGE_TO_SPOT = 14,
  XF_GREY_IMAGE_TO_CMYK = 20,
  XF_GREY_IMAGE_TO_RGB = 21,
  XF_GREY_IMAGE_TO_SPOT = 22,
  // The L*a*b* entries are simply consecutive from 34, so their output cannot be read from the
  // remainder as above.
  XF_LAB_TO_CMYK = 34,
  XF_LAB_TO_RGB = 35,
  XF_LAB_TO_SPOT = 36,
  XF_LAB_TO_MONITOR = 37,
};

// Value of GreyDataConversion that makes ConvertBandRowsToInks skip the CMYK transform for grey
// rows when no grey transform is available.
enum { GREY_DATA_BLACK = 671 };

static inline int Min2(int a, int b) { return a < b ? a : b; }

// ---- RGB without colour management ----

// Which extra inks the non-managed roads fill, from the ink set.
struct LightPlan {
  int light, one, three, four;
};

// The alternative ink mode is only asked for above four channels. The plan is read once per row,
// so the pixel loops test plain integers.
static LightPlan ReadLightPlan(int channels) {
  LightPlan p = {0, 0, 0, 0};
  int alt = channels > 4 && IsZelkoAltInkMode();
  p.light = HasLightInks(channels == 6, channels == 7, channels >= 8, alt, &p.one, &p.three, &p.four);
  return p;
}

// C, M, Y from additive R, G, B and black generation with under-colour removal
// of the RGB set.
static inline void RgbToCmykPixel(const uint8_t* bg, const uint8_t* ucr, int enableBlack, int r, int g, int b,
                                  int* c, int* m, int* y, int* k) {
  int cc = gInvertTable[r], mm = gInvertTable[g], yy = gInvertTable[b], kk = 0;
  if (enableBlack) {
    // The smallest of the three inks is the grey part of the pixel and indexes both tables. With
    // inks 200, 150, 120 the index is 120; if ucr[120] is 100, then 100, 50, 20 remain and bg[120]
    // is the black.
    int v = Min2(cc, Min2(mm, yy));
    kk = bg[v];
    int u = ucr[v];
    // The removal is capped at the ink itself, so a table value above the ink leaves 0 instead of
    // a negative number: ink 30 with removal 50 gives 0.
    cc -= Min2(cc, u);
    mm -= Min2(mm, u);
    yy -= Min2(yy, u);
  }
  *c = cc;
  *m = mm;
  *y = yy;
  *k = kk;
}

// Set 0 is the RGB set. Besides the switch, at least one of the four inks needs an active table,
// otherwise the extra pass over the row is skipped.
static int RgbBalanceActive() {
  const InkBalanceTables& t = gInkBalanceTables[0];
  return gInkBalanceSets[0].EnableBalance && (t.active[0] || t.active[1] || t.active[2] || t.active[3]);
}

// Wraps interleaved pixels in a temporary PlaneRow so that the row routine can balance them in
// place. The stride must be at least 4, because channel 3 starts at dst + 3; channels 4 to 7 stay
// null.
static void BalanceInkRow(uint8_t* dst, int count, int stride) {
  PlaneRow r;
  memset(&r, 0, sizeof r);
  r.pixelCount = count;
  r.step = (uint16_t)stride;
  for (int i = 0; i < 4; i++) r.channel[i] = dst + i;
  ApplyInkBalanceRow(&r, 0);
}

void ConvertRgbColorToCmyk(int r, int g, int b, int* c, int* m, int* y, int* k) {
  // The masks keep the table indices within 0 to 255; a component outside that range wraps, so 256
  // counts as 0.
  RgbToCmykPixel(gBlackGenerationTables[0], gBlackGenerationTables[1], gInkBalanceSets[0].EnableBlack, r & 255,
                 g & 255, b & 255, c, m, y, k);
  if (RgbBalanceActive()) {
    uint8_t px[4] = {(uint8_t)*c, (uint8_t)*m, (uint8_t)*y, (uint8_t)*k};
    BalanceInkRow(px, 1, 4);
    *c = px[0];
    *m = px[1];
    *y = px[2];
  }
}

// Writes E5..E8 of one pixel from its C, M, Y, K by the light-ink plan; the
// palette road fills E5/E6 only below eight channels.
static inline void WriteExtraInks(uint8_t* d, int channels, const LightPlan& p, int paletteRule, int c, int m,
                                  int y, int k) {
  // When the light inks are to be filled here, E5 and E6 repeat C and M: six channels with C 10, M
  // 20, Y 30, K 40 become 10 20 30 40 10 20. With p.four set they take Y and K instead, and
  // otherwise they are 0.
  int split = p.light && !p.one && !p.four && (!paletteRule || channels < 8);
  int e5 = split ? c : p.four ? y : 0;
  int e6 = split ? m : p.four ? k : 0;
  // E5 is written without a test, so callers must have at least five channels.
  d[4] = (uint8_t)e5;
  if (channels >= 6) d[5] = (uint8_t)e6;
  if (channels == 7) d[6] = (uint8_t)(p.light ? k : 0);
  if (channels >= 8) {
    d[6] = (uint8_t)(p.light ? c : 0);
    d[7] = (uint8_t)(p.light ? m : 0);
  }
}

// Tries the colour transform first and falls back to the black generation tables when there is no
// transform or it fails. The fallback starts again from src, so src has to survive a failed
// transform. The managed road returns before the ink balance at the end.
void ConvertRgbPlaneRowToInks(PlaneRow* row, uint8_t* dst, int step, int useCms, int drawn, int keepExtra,
                              int channels, int bufferIndex) {
  int count = row->pixelCount;
  const uint8_t* src = row->channel[0];
  if (count <= 0 || !src || !dst) return;
  if (channels < 1) channels = 4;
  if (channels > 8) channels = 8;
  // Three bytes are read from each pixel, so a smaller stride is raised to 3.
  if (step < 3) step = 3;
  if (useCms) {
    int alt = channels > 4 && IsZelkoAltInkMode();
    int spotCount = GetSpotProfileChannelCount(channels == 6, channels == 7, channels >= 8, alt);
    int index = drawn ? (spotCount ? XF_RGB_DRAWN_TO_SPOT : XF_RGB_DRAWN_TO_CMYK)
                      : (spotCount ? XF_RGB_IMAGE_TO_SPOT : XF_RGB_IMAGE_TO_CMYK);
    if (GetColorTransform(index) &&
        TransformRgbBandToInks(src, dst, step, (uint32_t)count, drawn, spotCount != 0, keepExtra,
                               &gJobSpotChannels)) {
      // The bytes per pixel the layer wrote: its ink count, or with the
      // extra channels kept the printer's independent inks.
      int f = spotCount ? GetExtendedInkCount() : 4;
      // With extra channels kept, the wider of the two ink counts is the stride of the result, at
      // most 8: 4 transformed inks on a printer with 6 independent inks give 6 bytes per pixel.
      // dst must have room for this stride even where channels is smaller.
      if (keepExtra && step > 3) {
        int independent = GetIndependentInkCount();
        if (independent > f) f = independent;
        if (f > 8) f = 8;
      }
      // The new layout is built aside because widening in place would destroy pixels not yet read:
      // from 4 to 6 bytes, pixel 0 would already cover the first two bytes of pixel 1.
      if (f != channels && EnsureColorRowBuffer(bufferIndex, (uint32_t)count)) {
        // Re-lay the pixels at `channels` bytes, missing channels 0.
        uint8_t* buffer = gColorRowBuffers[bufferIndex];
        int keep = f < channels ? f : channels;
        for (int i = 0; i < count; i++) {
          const uint8_t* s = dst + (size_t)i * f;
          uint8_t* d = buffer + (size_t)i * channels;
          for (int j = 0; j < channels; j++) d[j] = j < keep ? s[j] : 0;
        }
        memcpy(dst, buffer, (size_t)count * channels);
      }
      return;
    }
  }

  LightPlan p = ReadLightPlan(channels);
  // Spot channel source of each ink position 4..7 (input byte 3 + j), -1 none.
  int feed[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  // Spot channel j lies in input byte 3 + j, and the test against step keeps the read inside the
  // pixel. With step 5 and target[0] = 5, feed[5] becomes 0 and ink position 5 is read from s[3].
  // If two channels name the same target, the later one wins.
  if (keepExtra && step > 3 && gJobSpotChannels.count > 0)
    for (int j = 0; j < gJobSpotChannels.count && j < 4 && 3 + j < step; j++) {
      int t = gJobSpotChannels.target[j];
      if (gJobSpotChannels.name[j] && t >= 4 && t <= 7 && t < channels) feed[t] = j;
    }
  int anyFeed = feed[4] >= 0 || feed[5] >= 0 || feed[6] >= 0 || feed[7] >= 0;
  const uint8_t* bg = gBlackGenerationTables[0];
  const uint8_t* ucr = gBlackGenerationTables[1];
  int enableBlack = gInkBalanceSets[0].EnableBlack;
  const uint8_t* s = src;
  uint8_t* d = dst;
  // Input and output advance at different strides, so when channels exceeds step the two rows must
  // not overlap: at 3 bytes in and 4 out, the black of pixel 0 would fall on the red of pixel 1.
  for (int i = 0; i < count; i++, s += step, d += channels) {
    int c, m, y, k;
    RgbToCmykPixel(bg, ucr, enableBlack, s[0], s[1], s[2], &c, &m, &y, &k);
    d[0] = (uint8_t)c;
    if (channels > 1) d[1] = (uint8_t)m;
    if (channels > 2) d[2] = (uint8_t)y;
    if (channels > 3) d[3] = (uint8_t)k;
    if (channels >= 5) {
      WriteExtraInks(d, channels, p, 0, c, m, y, k);
      // Runs after WriteExtraInks so that a spot channel of the job replaces the light-ink value
      // at its position.
      if (anyFeed)
        for (int t = 4; t < channels; t++)
          if (feed[t] >= 0) d[t] = s[3 + feed[t]];
    }
  }
  // Balancing comes last, so the extra inks above were derived from the unbalanced C, M, Y and K.
  // Below four channels there is no full CMYK pixel for BalanceInkRow to address.
  if (channels >= 4 && RgbBalanceActive()) BalanceInkRow(dst, count, channels);
}

// ---- Palette rows ----

// Unpacks palette indices (most significant bits first) and calls emit(pixel,
// palette entry) for every pixel.
template <typename Emit>
static void WalkIndexedRow(const PlaneRow* row, Emit emit) {
  const uint8_t* src = row->channel[0];
  const uint8_t* palette = gJobHeader.palette;
  int count = row->pixelCount;
  if (!src || !palette || count <= 0) return;
  int bits = gJobRecord.bitsPerPixel;
  // A depth other than 1, 2 or 4 is read as one index per byte.
  if (bits != 1 && bits != 2 && bits != 4) bits = 8;
  int mask = (1 << bits) - 1;
  // Highest index the palette holds: a damaged index never reads past it.
  int last = gJobHeader.paletteCount > 0 && gJobHeader.paletteCount < mask ? gJobHeader.paletteCount : mask;
  int perByte = 8 / bits;
  for (int i = 0; i < count; i++) {
    // At 2 bits, pixel 5 lies in byte 1 at place 5 % 4 = 1, so the shift is 8 - 2 * 2 = 4 and bits
    // 5 and 4 hold the index.
    int shift = 8 - bits * (i % perByte + 1);
    int index = (src[i / perByte] >> shift) & mask;
    if (index > last) index = last;
    emit(i, palette + 4 * index);
  }
}

void ExpandIndexedPlaneRowToRgb(PlaneRow* row, uint8_t* dst) {
  if (!dst) return;
  WalkIndexedRow(row, [&](int i, const uint8_t* e) {
    // Palette entries take four bytes with red in byte 2 and blue in byte 0, so the order is
    // turned round here. The ink road below reads them the same way.
    dst[3 * i] = e[2];
    dst[3 * i + 1] = e[1];
    dst[3 * i + 2] = e[0];
  });
}

// With a transform available the row is expanded to RGB and handed to ConvertRgbPlaneRowToInks.
// Otherwise each palette entry goes through the tables directly, without an RGB copy of the row.
void ConvertIndexedPlaneRowToInks(PlaneRow* row, uint8_t* dst, int useCms, int channels, int drawn) {
  int count = row->pixelCount;
  if (count <= 0 || !dst) return;
  if (channels < 1) channels = 4;
  if (channels > 8) channels = 8;
  if (useCms) {
    int alt = channels > 4 && IsZelkoAltInkMode();
    int spotCount = GetSpotProfileChannelCount(channels == 6, channels == 7, channels >= 8, alt);
    if (GetColorTransform(spotCount ? XF_RGB_IMAGE_TO_SPOT : XF_RGB_IMAGE_TO_CMYK) &&
        EnsureColorRowBuffer(1, (uint32_t)count)) {
      // Expand the indices to RGB in the last third of the band thread's
      // work buffer (9 bytes per pixel), then the RGB road: the transform has
      // read the RGB before any re-laying of the inks writes over it.
      uint8_t* rgb = gColorRowBuffers[1] + 6 * (size_t)count;
      ExpandIndexedPlaneRowToRgb(row, rgb);
      PlaneRow rgbRow;
      memset(&rgbRow, 0, sizeof rgbRow);
      rgbRow.pixelCount = count;
      rgbRow.step = 3;
      for (int i = 0; i < 3; i++) rgbRow.channel[i] = rgb + i;
      // Buffer 1 is passed on for the re-laying as well. If the transform fails in there, the RGB
      // table road fills the inks, without the palette rule that leaves E5 and E6 empty at eight
      // channels.
      ConvertRgbPlaneRowToInks(&rgbRow, dst, 3, 1, drawn, 0, channels, 1);
      return;
    }
  }
  LightPlan p = ReadLightPlan(channels);
  const uint8_t* bg = gBlackGenerationTables[0];
  const uint8_t* ucr = gBlackGenerationTables[1];
  int enableBlack = gInkBalanceSets[0].EnableBlack;
  WalkIndexedRow(row, [&](int i, const uint8_t* e) {
    uint8_t* d = dst + (size_t)i * channels;
    int c, m, y, k;
    RgbToCmykPixel(bg, ucr, enableBlack, e[2], e[1], e[0], &c, &m, &y, &k);
    d[0] = (uint8_t)c;
    if (channels > 1) d[1] = (uint8_t)m;
    if (channels > 2) d[2] = (uint8_t)y;
    if (channels > 3) d[3] = (uint8_t)k;
    if (channels >= 5) WriteExtraInks(d, channels, p, 1, c, m, y, k);
  });
  if (channels >= 4 && RgbBalanceActive()) BalanceInkRow(dst, count, channels);
}

// ---- Grey rows ----

void ConvertGreyPlaneRowToInks(PlaneRow* row, uint8_t* dst, int channels) {
  const uint8_t* s = row->channel[0];
  int count = row->pixelCount;
  if (!s || !dst || count <= 0) return;
  if (channels < 1) channels = 1;
  if (channels > 8) channels = 8;
  int blackIsZero = gJobHeader.photometric == 1;
  // The polarity depends on the output: a single grey channel is inverted when photometric is not
  // 1, whereas the K ink of a wider pixel is inverted when it is 1.
  int invert = channels == 1 ? !blackIsZero : blackIsZero;
  if (channels == 1) {
    for (int i = 0; i < count; i++) dst[i] = invert ? gInvertTable[s[i]] : s[i];
    return;
  }
  // Black goes to byte 3, so 2 or 3 channels still take four bytes per pixel and dst must be sized
  // for that.
  int stride = channels < 4 ? 4 : channels;
  uint8_t* d = dst;
  for (int i = 0; i < count; i++, d += stride) {
    d[0] = d[1] = d[2] = 0;
    d[3] = invert ? gInvertTable[s[i]] : s[i];
    for (int e = 4; e < channels; e++) d[e] = 0;
  }
}

void ConvertGreyPlaneRowToRgb(PlaneRow* row, uint8_t* dst, int useCms, int drawn) {
  (void)drawn;
  const uint8_t* s = row->channel[0];
  int count = row->pixelCount;
  if (!s || !dst || count <= 0) return;
  int invert = gJobHeader.photometric != 1;
  int greyProfile = useCms && !LeaveSolid;
  // If the transform is missing or the conversion fails, the grey value is copied to all three
  // components below. LeaveSolid switches off the grey profile but not the attempt with the RGB
  // transform.
  if (GetColorTransform(greyProfile ? XF_GREY_IMAGE_TO_RGB : XF_RGB_IMAGE_TO_RGB) &&
      ConvertGreyRowToRgbThroughCms(row, dst, greyProfile, invert, 1))
    return;
  int step = row->step ? row->step : 1;
  for (int i = 0; i < count; i++, s += step) {
    uint8_t g = invert ? gInvertTable[*s] : *s;
    dst[3 * i] = dst[3 * i + 1] = dst[3 * i + 2] = g;
  }
}

// ---- L*a*b* rows ----

void OffsetLabPlaneRowAb(PlaneRow* row) {
  int count = row->pixelCount;
  uint8_t* a = row->channel[1];
  uint8_t* b = row->channel[2];
  // In an interleaved row both components are found from channel 0, at a fixed three bytes per
  // pixel; the other channel pointers are not consulted.
  if (row->step != 1 && row->channel[0]) {
    a = row->channel[0] + 1;
    b = row->channel[0] + 2;
  }
  if (!a || !b || count <= 0) return;
  int step = row->step == 1 ? 1 : 3;
  for (int i = 0; i < count; i++) {
    // Subtracting 128 modulo 256 moves between the unsigned form centred on 128 and the signed
    // byte: 128 becomes 0, 0 becomes 128 and 255 becomes 127. A second call restores the old
    // values, so it must run exactly once per row.
    a[(size_t)i * step] = (uint8_t)(a[(size_t)i * step] - 128);
    b[(size_t)i * step] = (uint8_t)(b[(size_t)i * step] - 128);
  }
}

int ConvertLabPlaneRowToRgb(PlaneRow* row, uint8_t* dst) {
  if (!row->channel[0] || !dst || row->pixelCount <= 0) return 0;
  // Display mode prefers the monitor transform and settles for the RGB one.
  int ok = gDisplayMode ? (GetColorTransform(XF_LAB_TO_MONITOR) || GetColorTransform(XF_LAB_TO_RGB))
                        : GetColorTransform(XF_LAB_TO_RGB);
  if (!ok || !TransformLabToRgb(row->channel[0], dst, (uint32_t)row->pixelCount, 0, 0)) return 0;
  // The stride changes only after success, so a caller that gets 0 still has a row described as
  // L*a*b*. The channel pointers are not moved to dst.
  row->step = 3;
  return 1;
}

int ConvertLabPlaneRowToInks(PlaneRow* row, uint8_t* dst, int channels) {
  if (!row->channel[0] || !dst || row->pixelCount <= 0) return 0;
  int spotCount = 0;
  // Spot inks are considered only above four channels, and from the ink group of the job, where
  // ConvertBandRowsToInks uses that of the page.
  if (channels > 4)
    spotCount = GetSpotProfileChannelCount(gJobInkGroup[0], gJobInkGroup[1], gJobInkGroup[2], gJobInkGroup[3]);
  if (!GetColorTransform(spotCount ? XF_LAB_TO_SPOT : XF_LAB_TO_CMYK)) return 0;
  if (!TransformLabToInks(row->channel[0], dst, (uint32_t)row->pixelCount, spotCount != 0, 0, 0)) return 0;
  // The stride follows the inks the transform delivers, not channels: six channels without a spot
  // profile leave a stride of 4.
  row->step = (uint16_t)(spotCount ? spotCount : 4);
  return 1;
}

// ---- CMYK to RGB ----

void ConvertCmykToRgbSimple(int c, int m, int y, int k, int* r, int* g, int* b) {
  *r = 255 - Min2(255, c + k);
  *g = 255 - Min2(255, m + k);
  *b = 255 - Min2(255, y + k);
}

int ConvertCmykPlaneRowToRgb(PlaneRow* row, uint8_t* dst, int colorManaged, int invert, int bufferIndex) {
  int count = row->pixelCount;
  int step = row->step ? row->step : 1;
  uint8_t *c = row->channel[0], *m = row->channel[1], *y = row->channel[2], *k = row->channel[3];
  if (count <= 0 || !dst || !c || !m || !y || !k) return 0;
  if (colorManaged && GetColorTransform(XF_CMYK_IMAGE_TO_RGB)) {
    const uint8_t* source = c;
    int planar = step == 1;
    if (dst == c) {
      // The result overwrites the source: move the source aside first.
      if (!EnsureColorRowBuffer(bufferIndex, (uint32_t)count)) return 0;
      uint8_t* buffer = gColorRowBuffers[bufferIndex];
      // Inverting also interleaves the four inks into the buffer, so the source is no longer
      // planar, even if the row was.
      if (invert) {
        InvertInterleaveInkRow(count, step, c, m, y, k, nullptr, nullptr, nullptr, nullptr, buffer, 0, 4);
        planar = 0;
      } else if (planar) {
        memcpy(buffer, c, (size_t)count);
        memcpy(buffer + count, m, (size_t)count);
        memcpy(buffer + 2 * (size_t)count, y, (size_t)count);
        memcpy(buffer + 3 * (size_t)count, k, (size_t)count);
      } else {
        for (int i = 0; i < count; i++)
          for (int j = 0; j < 4; j++) buffer[4 * i + j] = row->channel[j][(size_t)i * step];
        planar = 0;
      }
      source = buffer;
    } else if (invert) {
      // No buffer is given here, so the inks are inverted in the row itself. The simple road below
      // changes the source in the same way.
      InvertInterleaveInkRow(count, step, c, m, y, k, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 4);
    }
    // Interleaved sources with more than four channels are read at their own
    // stride by copying the four inks together first.
    if (source == c && !planar && step != 4) {
      if (!EnsureColorRowBuffer(bufferIndex, (uint32_t)count)) return 0;
      uint8_t* buffer = gColorRowBuffers[bufferIndex];
      for (int i = 0; i < count; i++)
        for (int j = 0; j < 4; j++) buffer[4 * i + j] = row->channel[j][(size_t)i * step];
      source = buffer;
    }
    // A planar source is passed as one pointer, so its four planes must lie back to back, count
    // bytes each, as in the buffer filled above.
    return TransformCmykPixelsToRgb(source, dst, (uint32_t)count, 0, planar);
  }
  for (int i = 0; i < count; i++) {
    size_t at = (size_t)i * step;
    if (invert) {
      c[at] = gInvertTable[c[at]];
      m[at] = gInvertTable[m[at]];
      y[at] = gInvertTable[y[at]];
      k[at] = gInvertTable[k[at]];
    }
    // Black is read before the first write because dst may share the memory of four-byte
    // interleaved pixels. Sums are capped at 255: C 100 with K 200 gives red 0.
    int kk = k[at];
    dst[3 * i] = (uint8_t)(255 - Min2(255, c[at] + kk));
    dst[3 * i + 1] = (uint8_t)(255 - Min2(255, m[at] + kk));
    dst[3 * i + 2] = (uint8_t)(255 - Min2(255, y[at] + kk));
  }
  return 1;
}

// Converts in place: the source is copied aside and the result is written back to src. Without a
// transform or buffer it returns 0 and src is unchanged.
int ConvertRgbPlaneRowToRgb(uint8_t* src, int count, int bufferIndex) {
  if (!src || count <= 0 || !GetColorTransform(XF_RGB_IMAGE_TO_RGB)) return 0;
  if (!EnsureColorRowBuffer(bufferIndex, (uint32_t)count)) return 0;
  uint8_t* buffer = gColorRowBuffers[bufferIndex];
  memcpy(buffer, src, (size_t)count * 3);
  return TransformRgbPixelsToRgb(buffer, src, 3, (uint32_t)count, 0);
}

void SwapRedBlue(PlaneRow* row) {
  uint8_t* p = row->channel[0];
  // The pixel stride comes from the job header and not from row->step, so the row must still have
  // the layout of the input.
  int step = gJobHeader.planes;
  if (!p || row->pixelCount <= 0 || step < 3) return;
  for (int i = 0; i < row->pixelCount; i++, p += step) {
    uint8_t t = p[0];
    p[0] = p[2];
    p[2] = t;
  }
}

void DropExtraChannels(uint8_t* buffer, int count, int channels) {
  if (!buffer || count <= 0 || channels <= 3) return;
  // Works in place because the pixels are taken in ascending order and the write position never
  // passes the read position: with 4 channels, pixel 2 is read at byte 8 and written at byte 6.
  for (int i = 0; i < count; i++) {
    const uint8_t* s = buffer + (size_t)i * channels;
    uint8_t* d = buffer + (size_t)i * 3;
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
  }
}

// ---- CMYK-like rows into the page layout ----

// Lays the transformed pixels in `buffer` (`size` bytes per pixel,
// interleaved, or planes of `count` bytes when planar) out as the page wants
// them.
static void PlaceTransformedRow(PlaneRow* row, uint8_t* buffer, int size, int nIn, int planar, int spot,
                                int inPlace) {
  int count = row->pixelCount;
  int extended = gPageInkGroup[0], seven = gPageInkGroup[1], eight = gPageInkGroup[2];
  int step = row->step;
  // The result can go straight back into the row when its pixel size equals that of the input and
  // the page needs no further inks added. A plain CMYK page with 4 inks in and out qualifies; four
  // inks on a page with only the extended group set do not.
  int keep = (!extended || seven || eight || nIn == 6 || nIn == 5) && (!seven || step >= 7) &&
             (!eight || step >= 8) && size == nIn;
  if (keep) {
    if (planar) {
      for (int j = 0; j < nIn; j++)
        if (row->channel[j]) memcpy(row->channel[j], buffer + (size_t)j * count, (size_t)count);
    } else {
      memcpy(row->channel[0], buffer, (size_t)count * nIn);
      row->step = (uint16_t)nIn;
      for (int j = 1; j < nIn; j++) row->channel[j] = row->channel[0] + j;
    }
    return;
  }
  int nOut = spot || nIn == 6 ? 6 : nIn == 5 ? 5 : 4;
  if (spot && extended) {
    int s = GetSpotProfileChannelCount(extended, seven, eight, gPageInkGroup[3]);
    if (s) nOut = s;
  }
  // No more inks may be taken per pixel than the buffer holds.
  if (nOut > size) nOut = size;
  uint8_t* target = inPlace || !gInterleaveBuffer ? row->channel[0] : gInterleaveBuffer;
  if (!planar) row->step = (uint16_t)nOut;
  if ((spot && !seven && !eight) || planar) {
    if (planar) {
      for (int j = 0; j < nOut; j++) memcpy(target + (size_t)j * count, buffer + (size_t)j * count, (size_t)count);
    } else if (size == nOut) {
      memcpy(target, buffer, (size_t)count * nOut);
    } else {
      for (int i = 0; i < count; i++) memcpy(target + (size_t)i * nOut, buffer + (size_t)i * size, (size_t)nOut);
    }
    // Distance between the starts of neighbouring channels: a whole plane or one byte. Channels
    // from nOut on become null, so no pointer of the old layout remains.
    size_t next = planar ? (size_t)count : 1;
    for (int j = 0; j < 8; j++) row->channel[j] = j < nOut ? target + j * next : nullptr;
    if (planar) {
      int last = nOut;
      if (!spot && nIn != 6) {
        // Two empty planes for E5, E6.
        row->channel[4] = target + 4 * next;
        row->channel[5] = target + 5 * next;
        // One memset clears both planes because E6 directly follows E5. With 1000 pixels they
        // start at 4000 and 5000, so the target needs room for six planes.
        memset(row->channel[4], 0, 2 * (size_t)count);
        last = 6;
      }
      if ((seven || eight) && last >= 6) row->channel[6] = row->channel[5] + next;
      if (eight && last >= 6) {
        row->channel[7] = row->channel[6] + next;
        memset(row->channel[6], 0, 2 * (size_t)count);
      }
    }
    return;
  }
  // The row points into the work buffer for now, with the transformed pixel size as stride, since
  // InterleaveRowChannels at the end takes its source from the row and spreads nOut inks to the
  // ink count of the page.
  for (int j = 0; j < 8; j++) row->channel[j] = j < nOut ? buffer + j : nullptr;
  row->step = (uint16_t)size;
  if (nOut >= gPageInkCount) {
    // Already as wide as the page: the pixels leave the work buffer.
    for (int i = 0; i < count; i++) memcpy(target + (size_t)i * nOut, buffer + (size_t)i * size, (size_t)nOut);
    row->step = (uint16_t)nOut;
    for (int j = 0; j < 8; j++) row->channel[j] = j < nOut ? target + j : nullptr;
    return;
  }
  InterleaveRowChannels(row, target, gPageInkCount, nOut);
}

// Chooses the colour road, transforms into a work buffer, lets PlaceTransformedRow lay out the
// result and finally corrects the inks. The return value is 1 on all paths, so it does not tell
// whether a transform took place.
int ConvertBandRowsToInks(PlaneRow* row, int noCms, int greyInput, int inPlace) {
  int count = row->pixelCount;
  if (count <= 0 || !row->channel[0]) return 1;
  int step = row->step ? row->step : 1;
  int planar = step == 1;
  // A row of 5 to 8 interleaved inks is read at its own pixel stride.
  int nIn = step >= 5 && step <= 8 ? step : 4;
  if (planar) nIn = 4;
  int useCms = ColorBlind && !gCalibrationMode && !(gJobHeader.flags & JOBHDR_INKS_CONVERTED) && !noCms;
  int lightOnly = gCorrectionsInHooks || (gJobHeader.flags & JOBHDR_PLATES_CONVERTED);
  int spot = 0;
  if (useCms) {
    spot = GetSpotProfileChannelCount(gPageInkGroup[0], gPageInkGroup[1], gPageInkGroup[2], gPageInkGroup[3]) != 0;
    // LeaveSolid bypasses the transforms altogether, and the row goes on to ink correction with
    // its own inks.
    if (LeaveSolid) {
      useCms = 0;
      greyInput = 0;
    } else if (greyInput && GetColorTransform(spot ? XF_GREY_IMAGE_TO_SPOT : XF_GREY_IMAGE_TO_CMYK)) {
      // the grey road
    } else if (greyInput && GreyDataConversion == GREY_DATA_BLACK) {
      useCms = 0;
    } else {
      // Grey rows without a grey transform are treated as CMYK from here on, so greyInput is
      // cleared to select the CMYK call below.
      useCms = GetColorTransform(spot ? XF_CMYK_IMAGE_TO_SPOT : XF_CMYK_IMAGE_TO_CMYK);
      greyInput = 0;
    }
  }
  int scitex = (gJobRecord.kind & JOB_PLANAR_ROWS) != 0;
  // The transform has to see inverted inks, so a managed row of planar jobs is inverted
  // beforehand. invertInks below requires useCms to be off, which keeps such a row from being
  // inverted again.
  if (scitex && (useCms || gCalibrationMode) && !noCms && !gPageKeptInFile) {
    uint8_t** ch = row->channel;
    InvertInterleaveInkRow(count, step, ch[0], ch[1], ch[2], ch[3], ch[4], ch[5], ch[6], ch[7], nullptr, 0,
                           nIn);
  }
  const BandWorkerAreas* own = GetBandWorkerAreas();
  // A thread with its own areas works there instead of in the shared row buffer. These areas are
  // not grown here, so they must hold at least count pixels for the transform to run.
  if (useCms && (own ? own->colourPixels >= (uint32_t)count : EnsureColorRowBuffer(1, (uint32_t)count) != 0)) {
    uint8_t* buffer = own ? own->colour : gColorRowBuffers[1];
    int ok, size;
    int n = spot ? GetExtendedInkCount() : 4;
    if (greyInput) {
      ok = TransformGreyPixelsToInks(row->channel[0], buffer, (uint32_t)count, 0, spot);
      size = n;
      // The grey result is interleaved at n inks whatever the input was, so the variables
      // describing the layout are reset before PlaceTransformedRow reads them.
      nIn = n;
      planar = 0;
      row->step = (uint16_t)n;
    } else {
      // The output pixel is as wide as the larger of input and profile: 4 inks in with a 6-ink
      // profile give 6, and 6 inks in with a 4-ink result also give 6.
      size = nIn == 4 ? n : nIn;
      if (size < n) size = n;
      if (planar && nIn == 4 && size == 4) {
        // Planar rows whose planes do not lie back to back are gathered first.
        int contiguous = 1;
        for (int j = 1; j < 4; j++)
          if (row->channel[j] != row->channel[0] + (size_t)j * count) contiguous = 0;
        // With planar cleared and a step of 1, neither of the first two calls below applies, so
        // the row takes the gathering road.
        if (!contiguous) planar = 0;
      }
      if (planar) {
        ok = TransformCmykPixelsToInks(row->channel[0], buffer, (uint32_t)count, nIn, 1, 1, 0, spot);
      } else if (step == nIn) {
        ok = TransformCmykPixelsToInks(row->channel[0], buffer, (uint32_t)count, nIn, 0, 0, 0, spot);
      } else {
        // Interleaved channels that do not start at one pixel: gather them
        // at the row's own stride into the interleave buffer of the page.
        uint8_t* gather = gInterleaveBuffer ? gInterleaveBuffer : gColorRowBuffers[0];
        if (!gInterleaveBuffer && !EnsureColorRowBuffer(0, (uint32_t)count)) return 1;
        for (int i = 0; i < count; i++)
          for (int j = 0; j < 4; j++) gather[4 * i + j] = row->channel[j][(size_t)i * step];
        nIn = 4;
        ok = TransformCmykPixelsToInks(gather, buffer, (uint32_t)count, 4, 0, 0, 0, spot);
        size = n;
      }
    }
    // After a failed transform nothing is placed, and the row goes on to ink correction.
    if (ok) PlaceTransformedRow(row, buffer, size, nIn, planar, spot, inPlace);
  }
  int channels = gPageInkCount > 0 ? gPageInkCount : 4;
  int wide = gHostScreeningNormal && !gTiffPrinterJob;
  if (lightOnly) {
    // Rows whose corrections are done elsewhere or whose plates are already converted need only
    // the light-ink step, and that only on extended pages with at most one device separation.
    if (!gPageInkGroup[0] || gDeviceSeparations > 1) return 1;
    if (wide) {
      if (CorrectInkRow16(row, channels, 0, 1)) row->state |= PLANEROW_16BIT;
    } else {
      CorrectInkRow(row, channels, 0, 0, 1);
    }
    return 1;
  }
  int invertInks = scitex && !gPageKeptInFile && !useCms;
  if (wide) {
    // The row is marked as 16-bit only when the wide correction reports success; otherwise its
    // state stays as it was.
    if (CorrectInkRow16(row, channels, invertInks, 0)) row->state |= PLANEROW_16BIT;
  } else {
    CorrectInkRow(row, channels, 0, invertInks, 0);
  }
  return 1;
}
