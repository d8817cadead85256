// Spot channels and plate rows into output pixels. A spot value v adds
// curve_i[v] of its spot colour to ink channel i, saturating at 255.
#include "colour/SpotMerge.h"
#include <string.h>
#include "colour/BandConversion.h"  // gPageInkCount, gJobSpotChannels, ConvertCmykToRgbSimple
#include "colour/InkChannels.h"
#include "colour/NamedColours.h"   // ComputeSpotColorValues, gHookMatchChannels
#include "colour/SpotColours.h"
#include "output/Output.h"          // ActiveInkSet, IsZelkoAltInkMode, QueryInkSetGroup, ReorderPlanesToInkOrder
#include "pipeline/PlateSets.h"
#include "pipeline/WorkerThreads.h" // gDisplayMode
#include "shell/SettingsVariables.h"   // ContoursOn

// Rows 822..837; channels 0..3 always keep their positions.
int8_t gPlateChannelOrder[16][8] = {
    {0, 1, 2, 3, 4, 5, 6, 7}, // 822
    {0, 1, 2, 3, 4, 5, 6, 7}, // 823
    {0, 1, 2, 3, 4, 5, 6, 7}, // 824
    {0, 1, 2, 3, 4, 5, 6, 7}, // 825
    {0, 1, 2, 3, 6, 7, 4, 5}, // 826
    {0, 1, 2, 3, 5, 6, 7, 4}, // 827
    {0, 1, 2, 3, 6, 7, 4, 5}, // 828
    {0, 1, 2, 3, 7, 4, 5, 6}, // 829
    {0, 1, 2, 3, 4, 5, 6, 7}, // 830
    {0, 1, 2, 3, 4, 5, 6, 7}, // 831
    {0, 1, 2, 3, 6, 4, 5, 7}, // 832
    {0, 1, 2, 3, 4, 5, 6, 7}, // 833
    {0, 1, 2, 3, 4, 5, 6, 7}, // 834
    {0, 1, 2, 3, 4, 5, 6, 7}, // 835
    {0, 1, 2, 3, 4, 5, 6, 7}, // 836
    {0, 1, 2, 3, 5, 6, 4, 7}, // 837
};

// Ink sums stop at full coverage: 200 + 100 gives 255, where plain byte arithmetic would wrap to
// 44.
static inline uint8_t AddSaturated(uint8_t a, uint8_t b) {
  unsigned sum = (unsigned)a + b;
  return (uint8_t)(sum > 255 ? 255 : sum);
}

// With gUseLabForNamedColors a listed colour that has L*a*b* values prints
// them: its curves are those of the inks a copy of it is recomputed to for
// the current output (kept for the job). false when it has none or they
// cannot be computed (its inks serve).
static bool BuildCurvesOfLab(SpotColor* colour) {
  // Three zeros mean that no L*a*b* values were given, so such a colour keeps the curves of its
  // inks.
  if (!gUseLabForNamedColors || !(colour->lab[0] | colour->lab[1] | colour->lab[2])) return false;
  // The computation works on a copy because it replaces the ink values; the listed colour keeps
  // its own inks and receives only the curves.
  SpotColor copy = *colour;
  // The channel count is put back after the call, so that building curves in the middle of a job
  // leaves the value other code relies on.
  int32_t channels = gHookMatchChannels;
  bool computed = ComputeSpotColorValues(&copy) != 0;
  gHookMatchChannels = channels;
  if (!computed) return false;
  BuildSpotTintCurves(&copy);
  memcpy(colour->curves, copy.curves, sizeof colour->curves);
  colour->flags |= SPOT_CURVES_BUILT | SPOT_CURVES_OF_LAB;
  return true;
}

// The tint curves of a spot colour, built for this job when needed; null
// when the colour is missing.
static const SpotColor* ColourWithCurves(int position) {
  SpotColor* colour = GetSpotColorAt(position);
  if (!colour) return nullptr;
  // Only curves that come from L*a*b* set the flag and are kept until ResetLabSpotCurves. Those of
  // plain inks are built again at each request and so follow a changed definition. A failed
  // ResolveLabSpotColor still returns the colour, with its curves as they were.
  if (!(colour->flags & SPOT_CURVES_BUILT)) {
    if (colour->flags & SPOT_LAB) ResolveLabSpotColor(colour);
    else if (!BuildCurvesOfLab(colour)) BuildSpotTintCurves(colour);
  }
  return colour;
}

// A listed colour named as the cut contour: its plate prints no ink.
static bool IsContourColour(const SpotColor* colour) {
  char name[256];
  return ContoursOn && colour && GetSpotColorName(colour, name, sizeof name) && IsContourSpotName(name);
}

// The name must be equal apart from case: neither patterns nor gSameSpotForAllSuffixes apply here,
// unlike in MapSeparationChannels and GetSpotProcessCurves.
static const SpotColor* NamedColourWithCurves(const char* name) {
  return name && name[0] ? ColourWithCurves(FindSpotColor(name, 0)) : nullptr;
}

// ---- Plate rows ----

void CombinePlateRow(PlaneRow* row, uint8_t* dst, int usePlateFlags, int extended) {
  const int n = gPageInkCount < 4 ? 4 : gPageInkCount > 8 ? 8 : gPageInkCount;
  const PlateSet& set = gCurrentPlateSet;
  int orderRow = 0;
  if (n > 4) {
    int group = IsZelkoAltInkMode() ? 3 : n == 6 ? 0 : n == 7 ? 1 : 2;
    // The rows of gPlateChannelOrder follow the ink set numbers from 822 on; a number outside the
    // table falls back to row 0, which leaves the order unchanged.
    orderRow = ActiveInkSet(group) - 822;
    if (orderRow < 0 || orderRow > 15) orderRow = 0;
  }
  // A set that records no plates (plate files the readers found without a
  // set) leaves every plate row the band has as present.
  const bool bySet = usePlateFlags && set.plateCount > 0;
  static const uint8_t kZero = 0;
  const uint8_t* source[8];
  int advance[8];
  int step = row->step ? row->step : 1;
  for (int c = 0; c < 8; ++c) {
    bool wanted = c < 4 || (extended && usePlateFlags && c < n);
    bool present = !bySet || set.present[c];
    source[c] = wanted && present && row->channel[c] ? row->channel[c] : &kZero;
    // An absent channel reads the one zero byte again and again, so its pointer must not advance.
    advance[c] = source[c] == &kZero ? 0 : step;
  }

  // Spot plates: slots 8.. with the extra inks, 4.. without (where present
  // extra-ink plates count as spot plates too).
  struct Merge {
    const uint8_t* plate;
    int advance;
    const SpotColor* colour;
  } merges[30];
  int mergeCount = 0;
  int spotPlates = bySet ? set.spotPlateCount : 0;
  if (bySet && !extended)
    for (int c = 4; c < 8; ++c) spotPlates += set.present[c] != 0;
  int firstSlot = extended ? 8 : 4;
  for (int slot = firstSlot, seen = 0; slot < firstSlot + 30 && seen < spotPlates; ++slot) {
    // The index is the colour's list position plus one; 0 or less marks a slot without a spot
    // plate.
    int index = set.spotIndex[slot];
    if (index <= 0) continue;
    // Counted before the plate is checked, so a plate that is skipped for a missing colour, a
    // missing row or the contour still uses up its share of spotPlates. Each slot adds at most one
    // entry, and the 30 slots visited fit merges[].
    ++seen;
    const SpotColor* colour = ColourWithCurves(index - 1);
    // Slots below 8 lie in the band's own row with its step; later ones are rows of their own with
    // one byte per pixel.
    const uint8_t* plate = slot < 8 ? row->channel[slot] : gPlateRows[slot];
    if (!colour || !set.present[slot] || !plate || IsContourColour(colour)) continue;
    merges[mergeCount++] = {plate, slot < 8 ? step : 1, colour};
  }

  const int8_t* order = gPlateChannelOrder[orderRow];
  const int written = extended ? n : 4;
  for (int32_t x = 0; x < row->pixelCount; ++x) {
    uint8_t pixel[8] = {};
    for (int c = 0; c < written; ++c) pixel[c] = *source[c], source[c] += advance[c];
    for (int m = 0; m < mergeCount; ++m) {
      uint8_t v = *merges[m].plate;
      merges[m].plate += merges[m].advance;
      // Runs over all n inks even without extended, so a spot colour can still put its share into
      // the extra inks when no plate supplies them.
      for (int c = 0; c < n; ++c) pixel[c] = AddSaturated(pixel[c], merges[m].colour->curves[c][v]);
    }
    uint8_t* out = dst + (size_t)x * n;
    memcpy(out, pixel, 4);
    if (extended) {
      // Pixels are summed in channel order and moved only here. With the row for 826 and eight
      // inks, channel 4 lands in byte 6 and channel 6 in byte 4; a target beyond the pixel leaves
      // the channel in its own place.
      for (int c = 4; c < n; ++c) out[order[c] < n ? order[c] : c] = pixel[c];
    } else {
      for (int c = 4; c < n; ++c) out[c] = pixel[c];
    }
  }
  // The row now describes dst, where the channels of a pixel stand side by side, n bytes to the
  // next pixel.
  if (usePlateFlags) row->step = (uint16_t)n;
}

// ---- Extended ink rows for the preview ----

void MergeSpotChannelsToProcess(PlaneRow* row, int count) {
  if (count < 4) count = 4;
  int step = row->step;
  // Without bytes beyond the process channels there is nothing to merge, and the row stays as it
  // is.
  if (step < 5 || step <= count) return;

  int group = -1, spots = 0;
  if (gDisplayMode) {
    int32_t extended = 0, seven = 0, eight = 0, alternative = 0;
    QueryInkSetGroup(&extended, &seven, &eight, &alternative, 0);
    if (alternative) {
      int set = ActiveInkSet(3);
      // What the ink set has beyond count are spots: set 837 with 7 channels and count 4 gives 3.
      group = 3, spots = (set == 837 ? 7 : set == 836 ? 6 : 5) - count;
    } else if (eight) {
      group = 2, spots = 8 - count;
    } else if (seven) {
      group = 1, spots = 7 - count;
    } else if (extended) {
      group = 0, spots = 6 - count;
    }
  }
  if (spots > 4) spots = 4;
  const SpotColor* slots[4] = {};
  if (group >= 0 && spots > 0) {
    ReorderPlanesToInkOrder(row->channel, count + spots, group, 1);
    // A slot whose ink has no name or no listed colour stays null, and its channel is then dropped
    // without a trace in the process inks.
    for (int h = 0; h < spots && count + h < 8; ++h) slots[h] = NamedColourWithCurves(gInkChannelNames[group][count + h]);
  } else {
    spots = 0;
  }

  // The result is packed into the row's own memory from its lowest channel address on. Since count
  // is smaller than step, writing a pixel never reaches the next one to be read.
  uint8_t* start = nullptr;
  for (int c = 0; c < count; ++c)
    if (row->channel[c] && (!start || row->channel[c] < start)) start = row->channel[c];
  if (!start) return;
  uint8_t* source[8];
  for (int c = 0; c < 8; ++c) source[c] = row->channel[c];
  const int touched = count == 7 ? 7 : count > 5 ? 6 : 4;
  for (int32_t x = 0; x < row->pixelCount; ++x) {
    // The whole pixel is read before any of it is written, because input and output share memory.
    uint8_t pixel[8] = {};
    for (int c = 0; c < 8; ++c)
      if (source[c]) pixel[c] = *source[c];
    for (int h = 0; h < spots; ++h) {
      if (!slots[h] || !source[4 + h]) continue;
      uint8_t v = pixel[4 + h];
      for (int c = 0; c < touched; ++c) pixel[c] = AddSaturated(pixel[c], slots[h]->curves[c][v]);
    }
    memcpy(start + (size_t)x * count, pixel, (size_t)count);
    for (int c = 0; c < 8; ++c)
      if (source[c]) source[c] += step;
  }
  // The old pointers refer to the wider pixels and are replaced by ones into the packed row.
  for (int c = 0; c < 8; ++c) row->channel[c] = nullptr;
  for (int c = 0; c < 4; ++c) row->channel[c] = start + c;
  if (count > 4) row->channel[4] = start + 4, row->channel[5] = start + 5;
  if (count >= 7) row->channel[6] = start + 6;
}

// ---- RGB rows with spot channels ----

void MergeSpotChannelsToRgb(PlaneRow* row, int minChannels) {
  int step = row->step;
  // The row must have at least one byte beyond both RGB and minChannels, otherwise it is left
  // alone.
  if (step < 4 || (minChannels > 3 ? minChannels : 3) >= step) return;
  uint8_t* base = row->channel[0];
  if (!base) return;
  uint8_t tables[4][3][256];
  bool used[4] = {};
  const uint8_t* spot[4] = {};
  for (int j = 0; j < 4 && 3 + j < step; ++j) {
    if (j >= gJobSpotChannels.count || !gJobSpotChannels.name[j]) continue;
    // Marked as used even when the colour is unknown or a cut contour: the zeroed table then
    // subtracts nothing, and the channel simply disappears from the packed row.
    used[j] = true;
    spot[j] = row->channel[3 + j] ? row->channel[3 + j] : base + 3 + j;
    memset(tables[j], 0, sizeof tables[j]);
    const char* name = gJobSpotChannels.name[j];
    const SpotColor* colour = IsContourSpotName(name) ? nullptr : NamedColourWithCurves(name);
    if (!colour) continue;
    for (int k = 0; k < 256; ++k) {
      int r, g, b;
      ConvertCmykToRgbSimple(colour->curves[0][k], colour->curves[1][k], colour->curves[2][k],
                             colour->curves[3][k], &r, &g, &b);
      // The table holds how much a tint darkens white paper, so applying a spot is a subtraction
      // from the pixel's RGB.
      tables[j][0][k] = (uint8_t)(255 - r), tables[j][1][k] = (uint8_t)(255 - g), tables[j][2][k] = (uint8_t)(255 - b);
    }
  }
  const uint8_t* rgb[3];
  for (int c = 0; c < 3; ++c) rgb[c] = row->channel[c] ? row->channel[c] : base + c;
  for (int32_t x = 0; x < row->pixelCount; ++x) {
    size_t at = (size_t)x * step;
    int value[3] = {rgb[0][at], rgb[1][at], rgb[2][at]};
    for (int j = 0; j < 4; ++j) {
      if (!used[j]) continue;
      uint8_t v = spot[j][at];
      // The sum may go below zero and is clamped only after all spots are applied: 200 less 150
      // and 100 gives -50 and is written as 0.
      for (int c = 0; c < 3; ++c) value[c] -= tables[j][c][v];
    }
    // Three bytes are written for each step of at least four, so the output stays behind the
    // pixels still to be read.
    uint8_t* out = base + (size_t)x * 3;
    for (int c = 0; c < 3; ++c) out[c] = (uint8_t)(value[c] < 0 ? 0 : value[c]);
  }
  row->channel[1] = base + 1, row->channel[2] = base + 2;
  for (int c = 3; c < 8; ++c) row->channel[c] = nullptr;
}

// ---- Spot channels of a separated band ----

// Curves of a colour known only by its alternate CMYK: ink i at tint v is
// v x alternate_i, rounded.
static void AlternateTintCurves(const uint16_t alternate[4], uint8_t curves[8][256]) {
  // An alternate of 32768 at tint 255 gives (8355840 + 32767) / 65535 = 128, and 65535 returns the
  // tint itself. Inks 5-8 stay empty.
  memset(curves, 0, 8 * 256);
  for (int i = 0; i < 4; ++i)
    for (unsigned v = 0; v < 256; ++v) curves[i][v] = (uint8_t)((v * alternate[i] + 32767) / 65535);
}

int MapSeparationChannels(const SeparationChannel* channels, int count, SeparationChannelMap* map) {
  // map carries over from call to call: the names of the previous one are saved before they are
  // overwritten, so that a spot name is logged when it first appears and not for every band. The
  // count must therefore be set before the first call.
  char known[4][sizeof map->names[0]];
  int knownCount = map->count > 0 && map->count <= 4 ? map->count : 0;
  memcpy(known, map->names, sizeof known);
  map->count = 0;
  for (int h = 0; h < count && map->count < 4; ++h) {
    const SeparationChannel& channel = channels[h];
    // Sources 0..3 are the process inks, which MergeSeparatedPixels copies directly; a source
    // beyond the pixel would read into the next one.
    if (channel.source < 4 || channel.source >= SEPARATION_PIXEL_BYTES || !channel.name || !channel.name[0]) continue;
    int slot = map->count++;
    map->source[slot] = channel.source;
    lstrcpynA(map->names[slot], channel.name, sizeof map->names[slot]);
    bool shown = false;
    // Compared after the cut to the size of names[], since the saved names were cut in the same
    // way.
    for (int k = 0; k < knownCount && !shown; ++k) shown = strcmp(known[k], map->names[slot]) == 0;
    if (!shown) LogSpotMessage(map->names[slot]);
    // Recorded before the look-up below, so a colour the job has just added already supplies its
    // curves. The 16-bit alternates become bytes: 65535 gives 255.
    if (gSpotScanMode) {
      uint8_t values[8] = {};
      for (int i = 0; i < 4; ++i) values[i] = (uint8_t)((channel.alternate[i] * 255u + 32767) / 65535);
      RecordJobSpotColor(channel.name, 1, values);
    }
    // The curves are copied into the map, so merging pixels needs no access to the list. A contour
    // name comes first and prints nothing, then the listed colour, and only an unknown name uses
    // the job's alternate.
    const SpotColor* colour = ColourWithCurves(FindSpotColor(channel.name, 1));
    if (IsContourSpotName(channel.name)) memset(map->curves[slot], 0, sizeof map->curves[slot]);
    else if (colour) memcpy(map->curves[slot], colour->curves, sizeof map->curves[slot]);
    else AlternateTintCurves(channel.alternate, map->curves[slot]);
  }
  return map->count;
}

void MergeSeparatedPixels(const SeparationChannelMap* map, const uint8_t* pixels, uint8_t* inks, int inkCount,
                          int32_t pixelCount) {
  // The limited count is also the distance between output pixels, so inks must have room for at
  // least four bytes a pixel.
  if (inkCount < 4) inkCount = 4;
  if (inkCount > 8) inkCount = 8;
  for (int32_t x = 0; x < pixelCount; ++x, pixels += SEPARATION_PIXEL_BYTES, inks += inkCount) {
    uint8_t pixel[8] = {pixels[0], pixels[1], pixels[2], pixels[3]};
    for (int h = 0; h < map->count; ++h) {
      uint8_t v = pixels[map->source[h]];
      // A tint of 0 adds nothing in either kind of curve, so skipping it only saves time.
      if (!v) continue;
      for (int c = 0; c < inkCount; ++c) pixel[c] = AddSaturated(pixel[c], map->curves[h][c][v]);
    }
    memcpy(inks, pixel, (size_t)inkCount);
  }
}

// Gives the first four inks only. A contour counts as found, with curves of zero, so the caller
// does not fall back to other values for it; on 0 the caller's curves are left untouched.
int GetSpotProcessCurves(const char* name, uint8_t curves[4][256]) {
  if (IsContourSpotName(name)) {
    memset(curves, 0, 4 * 256);
    return 1;
  }
  const SpotColor* colour = name && name[0] ? ColourWithCurves(FindSpotColor(name, 1)) : nullptr;
  if (!colour) return 0;
  memcpy(curves, colour->curves, 4 * 256);
  return 1;
}
