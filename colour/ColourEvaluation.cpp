// Colour evaluation: every member of the Transform... family describes its
// input and output as two PixelLayouts (interleaved: channels one sample
// apart; planar: one row of samples apart), evaluates them through one entry
// of the transform table, and applies the paper-white rule (ink outputs only)
// and the hue lock around the evaluation.
#include "colour/ColourEvaluation.h"

#include <windows.h>
#include <string.h>
#include <atomic>

#include "colour/ColourLibrary.h"
#include "colour/ColourServices.h"
#include "colour/ProfileSlots.h"
#include "pipeline/PlaneRow.h"

// Runs single colours and rows of pixels through the colour transforms, converting between grey,
// RGB, CMYK or wider ink sets and Lab. A member picks a table index from slot and output, fills an
// input and an output layout, and lets Evaluate turn a library error into a message and a 0. The
// ink paths then work on the result in a fixed order: white pixels cleared first, hue lock next,
// extra channels copied last. Both corrections read the source again after the evaluation, so it
// must still be intact. MakeHueLockThresholds has to run before the hue lock can reduce anything,
// and gMediaTintActive turns the paper-white steps off.
uint8_t* gColorRowBuffers[2];
uint32_t gColorRowBufferPixels[2];
// Zero until MakeHueLockThresholds has run, and a zero threshold makes ReduceInk leave the value
// as it was.
uint16_t gHueLockInkThresholds[4];
uint32_t gPaperTint[8];

enum { BYTES_PER_BUFFER_PIXEL = 9 };

// Output positions of the device transforms: base + 4 x input slot + output.
enum { OUT_CMYK = 0, OUT_RGB = 1, OUT_SPOT = 2, OUT_MONITOR = 3 };

// A buffer that is already large enough is kept. Otherwise the old one is freed before the new one
// is allocated, so growing loses the contents, makes earlier copies of the pointer invalid, and on
// failure leaves the slot empty with capacity 0.
int EnsureColorRowBuffer(int index, uint32_t pixels) {
  if (index < 0 || index > 1) return 0;
  if (gColorRowBuffers[index] && gColorRowBufferPixels[index] >= pixels) return 1;
  FreeColorRowBuffer(index);
  // Keeps the byte size within 31 bits: at 9 bytes per pixel the largest accepted count is
  // 238609294.
  if (pixels > 0x7FFFFFFFu / BYTES_PER_BUFFER_PIXEL) return 0;
  gColorRowBuffers[index] = (uint8_t*)HeapAlloc(GetProcessHeap(), 0, (SIZE_T)pixels * BYTES_PER_BUFFER_PIXEL);
  if (!gColorRowBuffers[index]) return 0;
  gColorRowBufferPixels[index] = pixels;
  return 1;
}

// Pointer and capacity are reset together, so a second call does nothing and the next
// EnsureColorRowBuffer allocates afresh.
void FreeColorRowBuffer(int index) {
  if (index < 0 || index > 1) return;
  if (gColorRowBuffers[index]) HeapFree(GetProcessHeap(), 0, gColorRowBuffers[index]);
  gColorRowBuffers[index] = nullptr;
  gColorRowBufferPixels[index] = 0;
}

void MakeHueLockThresholds() {
  for (int k = 0; k < 4; k++) {
    // t is the threshold in tenths of an ink level, which lets the next line round half up in
    // integers. A setting of 100 gives 25, then 2 plus 1 for the remainder of 5, so 3; a setting
    // of 10000 gives 2550 and so 255.
    int t = HueLockThreshold[k] * 2550 / 10000;
    gHueLockInkThresholds[k] = (uint16_t)(t / 10 + (t % 10 >= 5 ? 1 : 0));
  }
}

int GetExtendedInkCount() {
  int extended = 0, seven = 0, eight = 0, alternative = 0;
  QueryInkSetGroup(&extended, &seven, &eight, &alternative, 0);
  int count = GetSpotProfileChannelCount(extended, seven, eight, alternative);
  // The 5 to 8 bound is also a memory rule: callers use this count to fill 8-byte ink arrays and
  // the channel pointers of a layout.
  return count >= 5 && count <= 8 ? count : 6;
}

// Each failed Evaluate ends here, so a caller working row by row should stop at the first 0 or the
// message comes up again for every row.
void ShowCmsError(int32_t code) {
  char text[512];
  GetCmsErrorText(code, text, sizeof text);
  ShowMessageBox(gResourceInstance, gMainWindow, 0, 0, text, MB_ICONWARNING);
  ShowMessageLine(0, text);
}

// ---- Layouts ----

// One side of an evaluation: channels at base + k x channelStep, pixels
// pixelStride bytes apart.
static void SetLayout(PixelLayout* layout, int sixteenBit, uint32_t count, int channels, const void* base,
                      uint32_t channelStep, uint32_t pixelStride) {
  // Clearing first leaves the channel pointers beyond `channels` null.
  memset(layout, 0, sizeof *layout);
  layout->sampleFormat = sixteenBit ? PIXEL_16BIT : PIXEL_8BIT;
  layout->pixels = count;
  layout->lines = 1;
  layout->pixelStride = pixelStride;
  // A pixelStride of 1 marks planar data, whose line spans all the channel rows: 100 planar CMYK
  // pixels give 100 x 4 = 400, the same as 100 interleaved pixels with a stride of 4.
  layout->lineStride = count * (pixelStride == 1 ? (uint32_t)channels : pixelStride);
  layout->channels = (uint32_t)channels;
  // Steps are in bytes. Planar CMYK of 100 pixels puts the channels at base, +100, +200 and +300.
  // The cast drops const because one layout type serves both the source and the target.
  for (int k = 0; k < channels && k < 8; k++) layout->channel[k] = (uint8_t*)base + k * channelStep;
}

// Interleaved pixels of pixelBytes bytes, the first `channels` evaluated.
static void SetInterleaved(PixelLayout* layout, int sixteenBit, uint32_t count, int channels, const void* base,
                           uint32_t pixelBytes) {
  // 16-bit samples lie two bytes apart, so such an RGB pixel has its channels at 0, 2 and 4 and a
  // pixelBytes of 6. A pixelBytes larger than the channels need makes the evaluation step over the
  // extra bytes.
  SetLayout(layout, sixteenBit, count, channels, base, sixteenBit ? 2 : 1, pixelBytes);
}

// Turns the library's convention, 0 for success, into this code's 1 for success and 0 for failure,
// and reports the failure. WhiteGivesNoInk calls the library directly instead, so that its probe
// raises no message.
static int Evaluate(int index, const PixelLayout* in, const PixelLayout* out) {
  int32_t code = EvaluateColorTransform(index, in, out);
  if (code != 0) {
    ShowCmsError(code);
    return 0;
  }
  return 1;
}

// Each slot owns four consecutive entries, one per output: slot 1 with OUT_SPOT is
// XFORM_DEVICE_BASE + 6.
static int DeviceTransform(int slot, int output) {
  return XFORM_DEVICE_BASE + 4 * slot + output;
}

// Whether transform `index` gives no ink at all for paper white (every
// sample `white`), so that forcing the white pixels of a row to no ink would
// change nothing and the pass over the row can be left out. Asked of the
// transform itself once for every transform built; kept as generation,
// handle and answer in one word (the hooks and the band thread both ask).
static bool WhiteGivesNoInk(int index, int inChannels, int outChannels, uint8_t white) {
  static std::atomic<uint64_t> known[COLOR_TRANSFORM_COUNT];
  uint32_t handle = gColorTransforms[index].handle;
  // False is the answer that costs only time, since the caller then makes the pass over the row.
  // The channel limits match the two probe arrays below.
  if (!handle || inChannels > 4 || outChannels > 8) return false;
  // Bit 0 is left free for the answer, the handle takes bits 1 to 32 and the generation the bits
  // above. A handle is non-zero here, so the key is too, and an entry still at its initial zero
  // cannot match.
  uint64_t key = ((uint64_t)(gColorTransformGeneration & 0x7FFFFFFFu) << 32 | handle) << 1;
  // Relaxed order is enough because key and answer travel in one word. Two threads that both miss
  // simply evaluate the same probe twice.
  uint64_t kept = known[index].load(std::memory_order_relaxed);
  if ((kept & ~1ull) == key) return (kept & 1) != 0;
  uint8_t in[4], ink[8];
  memset(in, white, sizeof in);
  // The non-zero fill keeps an output byte the transform did not write from passing as no ink.
  memset(ink, 0xA5, sizeof ink);
  PixelLayout source, target;
  SetInterleaved(&source, 0, 1, inChannels, in, (uint32_t)inChannels);
  SetInterleaved(&target, 0, 1, outChannels, ink, (uint32_t)outChannels);
  // A failed probe is remembered as false, so the row pass stays in use for this transform.
  bool clean = EvaluateColorTransform(index, &source, &target) == 0;
  for (int k = 0; k < outChannels && clean; k++) clean = ink[k] == 0;
  known[index].store(key | (clean ? 1 : 0), std::memory_order_relaxed);
  return clean;
}

static int RgbOutput() {
  return gDisplayMode ? OUT_MONITOR : OUT_RGB;
}

// ---- Paper white and hue lock ----

void ForcePaperWhite(const uint8_t* src, uint8_t* dst, int additiveInput, int greyInput, uint32_t count,
                     int inChannels, int inPixelStride, int outChannels, int outPixelStride) {
  // Additive and grey sources have white at 255, ink sources at 0.
  uint8_t white = (additiveInput || greyInput) ? 255 : 0;
  // A stride of 1 means planar, with channels count bytes apart, except for grey, where a single
  // channel has that stride anyway.
  uint32_t inStep = (inPixelStride == 1 && !greyInput) ? count : 1;
  uint32_t outStep = outPixelStride == 1 ? count : 1;
  if (inStep == 1 && outStep == 1 && (inChannels == 3 || inChannels == 4) && inPixelStride >= inChannels) {
    // Interleaved pixels: one compare of the pixel's channels as one word.
    const uint32_t mask = inChannels == 4 ? 0xFFFFFFFFu : 0x00FFFFFFu, want = white ? mask : 0;
    // A four-byte read of the last 3-byte pixel would run one byte past the row.
    const uint32_t last = inPixelStride >= 4 ? count : count - 1; // the last 3-byte pixel is read bytewise
    for (uint32_t i = 0; i < count; i++, src += inPixelStride, dst += outPixelStride) {
      uint32_t w;
      if (i < last) memcpy(&w, src, 4);
      else w = (uint32_t)src[0] | (uint32_t)src[1] << 8 | (uint32_t)src[2] << 16;
      // The mask removes the byte that is not part of the colour: RGB white followed by an extra
      // channel of 0x40 reads as 0x40FFFFFF and still matches 0x00FFFFFF.
      if ((w & mask) != want) continue;
      for (int k = 0; k < outChannels; k++) dst[k] = 0;
    }
    return;
  }
  // The general path takes planar rows, grey and other channel counts, stopping at a pixel's first
  // non-white channel. Output of pixels that are not white is left untouched.
  for (uint32_t i = 0; i < count; i++, src += inPixelStride, dst += outPixelStride) {
    bool isWhite = true;
    for (int k = 0; k < inChannels && isWhite; k++) isWhite = src[k * inStep] == white;
    if (!isWhite) continue;
    for (int k = 0; k < outChannels; k++) dst[k * outStep] = 0;
  }
}

// Subtracts the threshold and stops at zero instead of wrapping round: with a threshold of 3, an
// ink of 10 becomes 7 and an ink of 2 becomes 0.
static void ReduceInk(uint8_t* out, uint32_t step, int k) {
  uint8_t& value = out[k * step];
  uint16_t threshold = gHueLockInkThresholds[k];
  value = value < threshold ? 0 : (uint8_t)(value - threshold);
}

// Whether the pure colour of ink position k (primary) is tracked.
static bool PrimaryTracked(int k) {
  return k == 0 ? TrackPureCyan != 0 : k == 1 ? TrackPureMagenta != 0 : k == 2 ? TrackPureYellow != 0 : false;
}

// Whether the secondary named by its first absent channel is tracked:
// absent C red, absent M green, absent Y blue.
static bool SecondaryTracked(int absentChannel) {
  return absentChannel == 0 ? TrackPureRed != 0 : absentChannel == 1 ? TrackPureGreen != 0
                                                  : absentChannel == 2 ? TrackPureBlue != 0 : false;
}

// Looks at which source channels are absent (255 in RGB, 0 in ink) and reduces the matching inks
// of the result. Output positions 0 to 3 are taken as C, M, Y, K, and RGB channel k is paired with
// ink k, its complement. Without PureHueLock every absent channel counts; with it, only pure
// primaries and secondaries whose tracking setting is on.
void ApplyHueLock(const uint8_t* src, uint8_t* dst, uint32_t count, int srcStride, int dstStride, int rgbInput) {
  uint8_t absent = rgbInput ? 255 : 0;
  int m = rgbInput ? 3 : 4;
  // Stride 1 again marks planar rows. For a single pixel the channels are adjacent in both
  // layouts, so the step is 1.
  uint32_t inStep = srcStride == 1 && count > 1 ? count : 1;
  uint32_t outStep = dstStride == 1 && count > 1 ? count : 1;
  for (uint32_t i = 0; i < count; i++, src += srcStride, dst += dstStride) {
    // Blank and black-only ink pixels are left as evaluated in both modes.
    if (!rgbInput && src[0] == 0 && src[inStep] == 0 && src[2 * inStep] == 0) continue;
    bool present[4];
    int z = 0;
    for (int k = 0; k < m; k++) {
      present[k] = src[k * inStep] != absent;
      if (!present[k]) z++;
    }
    if (!PureHueLock) {
      // With RGB input m is 3, so black is not reduced in this mode; with ink input an absent K
      // is.
      for (int k = 0; k < m; k++)
        if (!present[k]) ReduceInk(dst, outStep, k);
      continue;
    }
    // A primary has one channel present: two of three absent in RGB, three of four in CMYK.
    bool primary = rgbInput ? z == 2 : z == 3;
    // A CMYK secondary needs two of C, M and Y with no black; any black present disqualifies it.
    bool secondary = !primary && (rgbInput ? z == 1 : z == 2 && !present[3]);
    bool pure = false;
    if (primary) {
      for (int k = 0; k < m; k++)
        if (present[k]) pure = PrimaryTracked(k);
    } else if (secondary) {
      for (int k = 0; k < 3; k++)
        if (!present[k]) {
          pure = SecondaryTracked(k);
          break;
        }
    }
    if (!pure) continue;
    // For ink input the absent channels are themselves the ink positions to reduce, so the marking
    // below is needed for RGB only.
    if (!rgbInput) {
      for (int k = 0; k < m; k++)
        if (!present[k]) ReduceInk(dst, outStep, k);
      continue;
    }
    // Each present channel marks the other three ink positions; a primary
    // reduces its marks, a secondary the positions both channels mark.
    int marks[4] = {0, 0, 0, 0};
    int presentCount = 0;
    for (int k = 0; k < 3; k++) {
      if (!present[k]) continue;
      presentCount++;
      for (int j = 0; j < 4; j++)
        if (j != k) marks[j]++;
    }
    // RGB 0, 0, 255 has channels 0 and 1 present, which gives marks 1, 1, 2, 2 with a presentCount
    // of 2, so yellow and black are reduced. RGB 0, 255, 255 gives marks 0, 1, 1, 1 with a count
    // of 1, so everything but cyan is reduced.
    for (int j = 0; j < 4; j++)
      if (marks[j] == presentCount) ReduceInk(dst, outStep, j);
  }
}

// ---- Grey ----

// One colour of channels bytes through the drawn slot's transform to the
// RGB output.
static int EvaluateColorToRgb(int slot, const uint8_t* colour, int channels, uint8_t* r, uint8_t* g, uint8_t* b) {
  // The result goes to a local first, so the caller's r, g and b keep their values when the
  // evaluation fails.
  uint8_t rgb[3];
  PixelLayout in, out;
  SetInterleaved(&in, 0, 1, channels, colour, (uint32_t)channels);
  SetInterleaved(&out, 0, 1, 3, rgb, 3);
  if (!Evaluate(DeviceTransform(slot, RgbOutput()), &in, &out)) return 0;
  *r = rgb[0], *g = rgb[1], *b = rgb[2];
  return 1;
}

// Takes grey as an ink amount and overwrites it with the additive value the transform expects, 30
// becoming 225. The change stays with the caller even on failure, so passing the same variable
// again would invert it back.
int TransformGreyColorToRgb(uint8_t* grey, uint8_t* r, uint8_t* g, uint8_t* b) {
  *grey = (uint8_t)(255 - *grey);
  return EvaluateColorToRgb(SLOT_GREY_DRAWN, grey, 1, r, g, b);
}

// One colour of `channels` bytes through the slot's drawn-colour transform
// into the job's inks: the extended group's with extended, else CMYK.
// Returns the ink count, 0 on failure.
static int EvaluateColorToInks(int slot, const uint8_t* colour, int channels, int extended, uint8_t result[8]) {
  int n = extended ? GetExtendedInkCount() : 4;
  PixelLayout in, out;
  SetInterleaved(&in, 0, 1, channels, colour, (uint32_t)channels);
  SetInterleaved(&out, 0, 1, n, result, (uint32_t)n);
  return Evaluate(DeviceTransform(slot, extended ? OUT_SPOT : OUT_CMYK), &in, &out) ? n : 0;
}

static void ZeroInks(uint8_t* inks[8]) {
  for (int k = 0; k < 8; k++)
    if (inks[k]) *inks[k] = 0;
}

int TransformGreyColorToInks(uint8_t* grey, uint8_t* inks[8], int extended) {
  // Must be read before the inversion on the next line, which turns no ink into 255.
  bool noInk = *grey == 0;
  *grey = (uint8_t)(255 - *grey);
  // Without a media tint, paper white is no ink by rule, so the transform need not be asked; with
  // one, white has to go through the profile to pick up the tint.
  if (noInk && !gMediaTintActive) {
    ZeroInks(inks);
    return 1;
  }
  uint8_t out[8] = {};
  int n = EvaluateColorToInks(SLOT_GREY_DRAWN, grey, 1, extended, out);
  if (!n) return 0;
  for (int k = 0; k < n; k++)
    if (inks[k]) *inks[k] = out[k];
  return 1;
}

int TransformGreyPixelsToRgb(const uint8_t* src, uint8_t* dst, uint32_t count, int drawn) {
  PixelLayout in, out;
  SetInterleaved(&in, 0, count, 1, src, 1);
  SetInterleaved(&out, 0, count, 3, dst, 3);
  return Evaluate(DeviceTransform(drawn ? SLOT_GREY_DRAWN : SLOT_GREY_IMAGE, RgbOutput()), &in, &out);
}

// Unlike the single-colour member, this one takes grey that is already additive, so white is 255
// and src is not changed.
int TransformGreyPixelsToInks(const uint8_t* src, uint8_t* dst, uint32_t count, int drawn, int extended) {
  int n = extended ? GetExtendedInkCount() : 4;
  PixelLayout in, out;
  SetInterleaved(&in, 0, count, 1, src, 1);
  SetInterleaved(&out, 0, count, n, dst, n);
  int index = DeviceTransform(drawn ? SLOT_GREY_DRAWN : SLOT_GREY_IMAGE, extended ? OUT_SPOT : OUT_CMYK);
  if (!Evaluate(index, &in, &out)) return 0;
  // The row pass is skipped when the transform itself gives no ink for white. ForcePaperWhite
  // compares src again, so dst must not have overwritten it.
  if (!gMediaTintActive && !WhiteGivesNoInk(index, 1, n, 255)) ForcePaperWhite(src, dst, 0, 1, count, 1, 1, n, n);
  return 1;
}

// ---- RGB ----

int TransformRgbColorToRgb(uint8_t r, uint8_t g, uint8_t b, uint8_t* r2, uint8_t* g2, uint8_t* b2) {
  uint8_t rgb[3] = {r, g, b};
  return EvaluateColorToRgb(SLOT_RGB_DRAWN, rgb, 3, r2, g2, b2);
}

int TransformRgbPixelsToRgb(const uint8_t* src, uint8_t* dst, int srcPixelBytes, uint32_t count, int drawn) {
  // Too short a pixel is refused without a message.
  if (srcPixelBytes < 3) return 0;
  PixelLayout in, out;
  SetInterleaved(&in, 0, count, 3, src, (uint32_t)srcPixelBytes);
  SetInterleaved(&out, 0, count, 3, dst, 3);
  return Evaluate(DeviceTransform(drawn ? SLOT_RGB_DRAWN : SLOT_RGB_IMAGE, RgbOutput()), &in, &out);
}

int TransformRgbColorToInks(uint8_t r, uint8_t g, uint8_t b, uint8_t* inks[8], int extended) {
  if (r == 255 && g == 255 && b == 255 && !gMediaTintActive) {
    ZeroInks(inks);
    return 1;
  }
  uint8_t rgb[3] = {r, g, b}, out[8] = {};
  int n = EvaluateColorToInks(SLOT_RGB_DRAWN, rgb, 3, extended, out);
  if (!n) return 0;
  // Comes after the evaluation and before the copy to the caller, with n as the output stride of
  // this one pixel.
  if (HueLock) ApplyHueLock(rgb, out, 1, 3, n, 1);
  for (int k = 0; k < n; k++)
    if (inks[k]) *inks[k] = out[k];
  return 1;
}

int TransformRgbBandToInks(const uint8_t* src, uint8_t* dst, int srcPixelBytes, uint32_t count, int drawn,
                           int extended, int keepExtra, const SpotChannelMap* extraMap) {
  if (srcPixelBytes < 3) return 0;
  int n = extended ? GetExtendedInkCount() : 4;
  int size = n;
  if (keepExtra && srcPixelBytes > 3) {
    // The output pixel widens to hold the independent inks, but stays between n and 8. With n 4
    // and 6 independent inks, pixels are 6 bytes: the transform writes positions 0 to 3, and 4 and
    // 5 are left for PlaceSpotChannels. The caller's dst must be sized for this.
    size = GetIndependentInkCount();
    if (size < n) size = n;
    if (size > 8) size = 8;
  }
  PixelLayout in, out;
  SetInterleaved(&in, 0, count, 3, src, (uint32_t)srcPixelBytes);
  SetInterleaved(&out, 0, count, n, dst, (uint32_t)size);
  int index = DeviceTransform(drawn ? SLOT_RGB_DRAWN : SLOT_RGB_IMAGE, extended ? OUT_SPOT : OUT_CMYK);
  if (!Evaluate(index, &in, &out)) return 0;
  if (!gMediaTintActive && !WhiteGivesNoInk(index, 3, n, 255))
    ForcePaperWhite(src, dst, 1, 0, count, 3, srcPixelBytes, n, size);
  if (HueLock && !extended) ApplyHueLock(src, dst, count, srcPixelBytes, size, 1);
  // The steps before this one write only the first n positions, so the spot channels can be filled
  // in last without disturbing them.
  if (keepExtra && srcPixelBytes > 3 && extraMap && size > n)
    PlaceSpotChannels(src, dst, count, srcPixelBytes, n, size, extraMap);
  return 1;
}

void PlaceSpotChannels(const uint8_t* src, uint8_t* dst, uint32_t count, int srcPixelBytes, int firstInk,
                       int pixelBytes, const SpotChannelMap* extraMap) {
  // Source extra channel feeding each ink position, -1 none.
  int feed[8];
  for (int p = 0; p < 8; p++) feed[p] = -1;
  // Only extra channels that fit in the source pixel are considered: 5-byte pixels offer e 0 and
  // 1. If two name the same ink position, the later one wins.
  for (int e = 0; e < 4 && 3 + e < srcPixelBytes; e++)
    if (extraMap->name[e] && extraMap->target[e] >= firstInk && extraMap->target[e] < pixelBytes &&
        extraMap->target[e] < 8)
      feed[extraMap->target[e]] = e;
  // With firstInk 4, pixelBytes 6 and extra channel 0 aimed at position 5, each pixel gets dst[5]
  // = src[3] and dst[4] = 0.
  for (uint32_t i = 0; i < count; i++, src += srcPixelBytes, dst += pixelBytes)
    for (int p = firstInk; p < pixelBytes && p < 8; p++) dst[p] = feed[p] >= 0 ? src[3 + feed[p]] : 0;
}

// ---- CMYK ----

int TransformCmykColorToRgb(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t* r, uint8_t* g, uint8_t* b) {
  uint8_t cmyk[4] = {c, m, y, k};
  return EvaluateColorToRgb(SLOT_CMYK_DRAWN, cmyk, 4, r, g, b);
}

int TransformCmykPixelsToRgb(const uint8_t* src, uint8_t* dst, uint32_t count, int drawn, int planar) {
  PixelLayout in, out;
  // Only the input can be planar; the RGB output is interleaved in both cases.
  SetLayout(&in, 0, count, 4, src, planar ? count : 1, planar ? 1 : 4);
  SetInterleaved(&out, 0, count, 3, dst, 3);
  return Evaluate(DeviceTransform(drawn ? SLOT_CMYK_DRAWN : SLOT_CMYK_IMAGE, RgbOutput()), &in, &out);
}

int TransformCmykColorToInks(uint8_t* in[8], uint8_t* out[8], int six, int seven, int eight, int extended,
                             int noCleanUp) {
  // Picks the widest ink set that is both flagged and fully supplied. With eight set but in[7]
  // null, the seven and six tests still get their turn before falling back to 4.
  int inChannels = 4;
  if (eight && in[4] && in[5] && in[6] && in[7])
    inChannels = 8;
  else if (seven && in[4] && in[5] && in[6])
    inChannels = 7;
  else if (six && in[4] && in[5])
    inChannels = 6;
  uint8_t cmyk[8] = {};
  for (int k = 0; k < inChannels; k++) cmyk[k] = in[k] ? *in[k] : 0;
  // The shortcut looks at C, M, Y and K alone, so extra inks on an otherwise white colour are
  // still passed on below. noCleanUp forces zero ink through the transform.
  if (!noCleanUp && !gMediaTintActive && !cmyk[0] && !cmyk[1] && !cmyk[2] && !cmyk[3]) {
    for (int k = 0; k < 4; k++)
      if (out[k]) *out[k] = 0;
    for (int k = 4; k < 8; k++)
      if (out[k]) *out[k] = k < inChannels ? cmyk[k] : 0;
    return 1;
  }
  uint8_t result[8] = {};
  int n = EvaluateColorToInks(SLOT_CMYK_DRAWN, cmyk, 4, extended, result);
  if (!n) return 0;
  // Only four channels go through the transform; the others are carried over unchanged. For CMYK
  // output n is 4, so 6, 7 or 8 input channels make d 2, 3 or 4.
  int d = inChannels - n;
  if (d > 0) {
    result[4] = cmyk[4], result[5] = cmyk[5];
    if (d >= 3) result[6] = cmyk[6];
    if (d >= 4) result[7] = cmyk[7];
  }
  // One pixel with a stride of 4 on both sides: the lock touches only the first four inks,
  // whatever n is.
  if (HueLock && !noCleanUp) ApplyHueLock(cmyk, result, 1, 4, 4, 0);
  int outCount = n > inChannels ? n : inChannels;
  for (int k = 0; k < outCount && k < 8; k++)
    if (out[k]) *out[k] = result[k];
  return 1;
}

// Interleaved CMYK pixels through transform `index` into n inks each, the
// long runs of paper white left out: without a media tint white gives no
// ink whatever the transform (it gives none, or ForcePaperWhite clears it),
// so those pixels get no ink at once and the transform sees only the rest.
// Blank rows and the white between the lines of a text page then cost
// nothing; every other pixel gets the transform's own result.
static int EvaluateAroundWhite(int index, const uint8_t* src, uint8_t* dst, uint32_t count, int n) {
  enum { WHITE_RUN = 64 }; // pixels of white worth a call of its own
  // Pixels from spanStart up to i have been scanned but not yet evaluated; dst before spanStart is
  // finished.
  uint32_t spanStart = 0, i = 0;
  auto evaluateSpan = [&](uint32_t from, uint32_t to) {
    // An empty span counts as success, as when a row begins or ends with a long white run.
    if (to <= from) return 1;
    PixelLayout in, out;
    SetLayout(&in, 0, to - from, 4, src + 4 * (size_t)from, 1, 4);
    SetLayout(&out, 0, to - from, n, dst + (size_t)n * from, 1, (uint32_t)n);
    return Evaluate(index, &in, &out);
  };
  while (i < count) {
    uint32_t w;
    // All four inks are tested as one word; memcpy avoids any alignment demand on src.
    memcpy(&w, src + 4 * (size_t)i, 4);
    if (w) {
      i++;
      continue;
    }
    uint32_t end = i + 1;
    for (; end < count; end++) {
      memcpy(&w, src + 4 * (size_t)end, 4);
      if (w) break;
    }
    // In a row of 200 with white at 50 to 149, pixels 0 to 49 are evaluated, 100 pixels are
    // cleared and spanStart becomes 150. A run of 10 stays in the pending span and goes through
    // the transform with its neighbours, unless it is the whole row.
    if (end - i >= WHITE_RUN || (i == 0 && end == count)) {
      if (!evaluateSpan(spanStart, i)) return 0;
      memset(dst + (size_t)n * i, 0, (size_t)n * (end - i));
      spanStart = end;
    }
    i = end;
  }
  // Evaluates what follows the last long white run, or the entire row if there was none.
  return evaluateSpan(spanStart, count);
}

int TransformCmykPixelsToInks(const uint8_t* src, uint8_t* dst, uint32_t count, int inChannels, int planarIn,
                              int planarOut, int drawn, int extended) {
  if (inChannels < 4 || inChannels > 8) return 0;
  int n = extended ? GetExtendedInkCount() : 4;
  int inStride = planarIn ? 1 : inChannels;
  uint32_t inStep = planarIn ? count : 1;
  // Extra input channels need room in the output: 6 channels in with n 4 give 6-byte pixels, while
  // 7 in with n 8 give 8.
  int outSize = inChannels == 4 ? n : inChannels;
  if (outSize < n) outSize = n;
  int outStride = planarOut ? 1 : outSize;
  uint32_t outStep = planarOut ? count : 1;
  PixelLayout in, out;
  SetLayout(&in, 0, count, 4, src, inStep, (uint32_t)inStride);
  SetLayout(&out, 0, count, n, dst, outStep, (uint32_t)outStride);
  int index = DeviceTransform(drawn ? SLOT_CMYK_DRAWN : SLOT_CMYK_IMAGE, extended ? OUT_SPOT : OUT_CMYK);
  // EvaluateAroundWhite handles only tightly packed 4-channel input and interleaved output, and
  // clearing white without asking the transform is allowed only when no media tint is active.
  if (!gMediaTintActive && !planarIn && !planarOut && inChannels == 4 && outSize == n) {
    if (!EvaluateAroundWhite(index, src, dst, count, n)) return 0;
  } else if (!Evaluate(index, &in, &out)) {
    return 0;
  }
  // Still needed after EvaluateAroundWhite, since shorter white runs went through the transform.
  if (!gMediaTintActive && !WhiteGivesNoInk(index, 4, n, 0))
    ForcePaperWhite(src, dst, 0, 0, count, 4, inStride, outSize, outStride);
  if (HueLock) ApplyHueLock(src, dst, count, inStride, outStride, 0);
  // The extras are copied after the white pass because that pass clears all outSize positions.
  // With 6 channels in and n 4, d is 2 and source channels 4 and 5 land on outputs 4 and 5.
  int d = inChannels - n;
  if (inChannels > 4 && d > 0) {
    const uint8_t* s = src;
    uint8_t* t = dst;
    for (uint32_t i = 0; i < count; i++, s += inStride, t += outStride)
      for (int e = 0; e < d; e++) t[(n + e) * outStep] = s[(4 + e) * inStep];
  }
  return 1;
}

// ---- Lab ----

int TransformRgbOutputToLab(const uint16_t* rgb16, uint16_t* lab16, int absolute) {
  int index = (absolute ? XFORM_OUTPUT_TO_LAB_ABS_BASE : XFORM_TO_LAB_BASE + SLOT_OUT_CMYK) + OUT_RGB;
  // OUT_MONITOR lies two entries after OUT_RGB. If the table has no monitor transform, the plain
  // RGB one is used.
  if (gDisplayMode && GetColorTransform(index + 2)) index += 2;  // the monitor's
  PixelLayout in, out;
  SetInterleaved(&in, 1, 1, 3, rgb16, 6);
  SetInterleaved(&out, 1, 1, 3, lab16, 6);
  return Evaluate(index, &in, &out);
}

int TransformInksToLab(const uint16_t* inks16, uint16_t* lab16, int extended, int absolute) {
  int n = extended ? GetExtendedInkCount() : 4;
  int index = (absolute ? XFORM_OUTPUT_TO_LAB_ABS_BASE : XFORM_TO_LAB_BASE + SLOT_OUT_CMYK) +
              (extended ? OUT_SPOT : OUT_CMYK);
  if (!GetColorTransform(index)) {
    ShowCmsError(SP_ERROR_NO_TRANSFORM);
    return 0;
  }
  PixelLayout in, out;
  SetInterleaved(&in, 1, 1, n, inks16, 2 * n);
  SetInterleaved(&out, 1, 1, 3, lab16, 6);
  return Evaluate(index, &in, &out);
}

int TransformLabToRgb(const void* lab, void* rgb, uint32_t count, int sixteenBit, int absolute) {
  int index = (absolute ? XFORM_LAB_TO_OUTPUT_ABS_BASE : XFORM_LAB_TO_OUTPUT_BASE) + OUT_RGB;
  if (gDisplayMode && GetColorTransform(index + 2)) index += 2;
  // Both sides share the sample size, so one pixel size, 3 x 2 or 3 x 1 bytes, serves Lab and RGB
  // alike.
  int bytes = sixteenBit ? 6 : 3;
  PixelLayout in, out;
  SetInterleaved(&in, sixteenBit, count, 3, lab, bytes);
  SetInterleaved(&out, sixteenBit, count, 3, rgb, bytes);
  return Evaluate(index, &in, &out);
}

int TransformLabToInks(const void* lab, void* inks, uint32_t count, int extended, int sixteenBit, int absolute) {
  int n = extended ? GetExtendedInkCount() : 4;
  int index = (absolute ? XFORM_LAB_TO_OUTPUT_ABS_BASE : XFORM_LAB_TO_OUTPUT_BASE) + (extended ? OUT_SPOT : OUT_CMYK);
  PixelLayout in, out;
  SetInterleaved(&in, sixteenBit, count, 3, lab, sixteenBit ? 6 : 3);
  SetInterleaved(&out, 0, count, n, inks, n);  // inks are 8-bit whatever the Lab sample size
  return Evaluate(index, &in, &out);
}

int TransformLabToLab(const uint16_t* src16, uint16_t* dst16, uint32_t count) {
  PixelLayout in, out;
  SetInterleaved(&in, 1, count, 3, src16, 6);
  SetInterleaved(&out, 1, count, 3, dst16, 6);
  return Evaluate(XFORM_LABTOLAB_TO_LAB, &in, &out);
}

// ---- Paper tint ----

void ComputePaperTint() {
  // Cleared first, so each early return below leaves the tint all zero.
  memset(gPaperTint, 0, sizeof gPaperTint);
  int channels = GetColorOutputChannelCount();
  if (channels == 0) return;
  int output = channels == 3 ? OUT_RGB : channels == 4 ? OUT_CMYK : OUT_SPOT;
  // Asking the table beforehand avoids an error message when no such transform is loaded.
  if (!GetColorTransform(DeviceTransform(SLOT_CMYK_DRAWN, output))) return;
  uint8_t result[8] = {};
  if (channels == 3) {
    uint8_t r, g, b;
    // The RGB output of zero ink, as ink amounts.
    if (!TransformCmykColorToRgb(0, 0, 0, 0, &r, &g, &b)) return;
    result[0] = (uint8_t)(255 - r), result[1] = (uint8_t)(255 - g), result[2] = (uint8_t)(255 - b);
  } else {
    uint8_t zero[8] = {};
    uint8_t* in[8] = {&zero[0], &zero[1], &zero[2], &zero[3], nullptr, nullptr, nullptr, nullptr};
    uint8_t* out[8];
    for (int k = 0; k < 8; k++) out[k] = &result[k];
    // The final 1 is noCleanUp: without it zero ink could take the white shortcut and return no
    // ink instead of the paper's own colour.
    if (!TransformCmykColorToInks(in, out, 0, 0, 0, channels > 4, 1)) return;
  }
  for (int k = 0; k < 8; k++) {
    // Ink goes back to an additive value and is widened by 257: ink 10 gives 245 and so 62965. No
    // ink gives 65534, not 65535, and positions the output does not have get the same value.
    uint32_t v = 255u - result[k];
    gPaperTint[k] = v == 255 ? 65534u : v * 257u;
  }
}

int ConvertGreyRowToRgbThroughCms(const PlaneRow* row, uint8_t* dst, int useGreyProfile, int invert, int index) {
  if (!row || !row->channel[0] || row->pixelCount <= 0) return 0;
  uint32_t count = (uint32_t)row->pixelCount;
  // May move the buffer, so its pointer is fetched only afterwards. One or three of its bytes are
  // used per pixel here.
  if (!EnsureColorRowBuffer(index, count)) return 0;
  uint8_t* buffer = gColorRowBuffers[index];
  const uint8_t* sample = row->channel[0];
  // A step of 0 is read as adjacent samples.
  uint32_t step = row->step ? row->step : 1;
  for (uint32_t i = 0; i < count; i++, sample += step) {
    // Inversion happens on the way into the work buffer, so the source row keeps its values.
    uint8_t value = invert ? (uint8_t)(255 - *sample) : *sample;
    if (useGreyProfile)
      buffer[i] = value;
    else
      buffer[3 * i] = buffer[3 * i + 1] = buffer[3 * i + 2] = value;
  }
  // Both calls pass drawn as 0 and so use the image slots; the 3 is the pixel size just written to
  // the buffer.
  return useGreyProfile ? TransformGreyPixelsToRgb(buffer, dst, count, 0)
                        : TransformRgbPixelsToRgb(buffer, dst, 3, count, 0);
}
