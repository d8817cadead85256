// Band colour conversion: every source kind through the row routines against
// the colour layer evaluated one pixel at a time (same profiles, same
// transforms), and the arithmetic of the roads without colour management.
#include <catch2/catch.hpp>
#include <stdlib.h>
#include <string.h>

#include "BandTestSupport.h"
#include "ColourTest.h"
#include "colour/BandConversion.h"
#include "colour/ColourEvaluation.h"
#include "colour/InkCorrection.h"
#include "pipeline/InterpreterHost.h"
#include "pipeline/JobFile.h"
#include "pipeline/WorkerThreads.h"
#include "shell/SettingsVariables.h"

namespace {

// Checks the band colour conversion in two ways. With profiles set, a whole row goes through a row
// routine and its pixels go singly through the colour layer, and both results must be equal byte
// for byte; without profiles, the results are compared with fixed numbers. Each test begins with
// START_COLOUR_TEST, and ResetBandState fills the globals that describe the page and the job,
// while the test itself sets the profile slots it needs. Samples supplies input bytes, and
// InterleavedRow wraps a buffer in a row descriptor, which a conversion may change.
int MaxDiff(const uint8_t* a, const uint8_t* b, size_t n) {
  int worst = 0;
  for (size_t i = 0; i < n; i++) worst = std::max(worst, abs((int)a[i] - (int)b[i]));
  return worst;
}

// The band state of a plain four-ink page without corrections.
void ResetBandState(int inks) {
  // Tests call this again inside their loops to change the ink count, after the slots are set, so
  // it must not clear a profile slot.
  gPageInkGroup[0] = inks > 4;
  gPageInkGroup[1] = gPageInkGroup[2] = gPageInkGroup[3] = 0;
  gPageInkCount = inks;
  gInterleaveBuffer = nullptr;
  gPageKeptInFile = 0;
  gJobSpotChannels = SpotChannelMap();
  gJobHeader.flags = 0;
  gJobHeader.photometric = 0;
  gJobHeader.planes = 3;
  // The palette tests point this at storage of their own, which is gone once they end, so the
  // pointer must not stay behind for the next test.
  gJobHeader.palette = nullptr;
  gJobHeader.paletteCount = 0;
  gJobRecord.kind = 0;
  gJobRecord.bitsPerPixel = 8;
  gCorrectionsInHooks = 0;
  gHostScreeningNormal = 0;
  gTiffPrinterJob = 0;
  LeaveSolid = 0;
  for (InkBalanceSet& set : gInkBalanceSets) set = InkBalanceSet();
  for (InkBalanceTables& t : gInkBalanceTables) memset(t.active, 0, sizeof t.active);
  CompileIdentityTables();
}

// Deterministic RGB or ink samples with the corners of the cube.
std::vector<uint8_t> Samples(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; i++) v[i] = (uint8_t)NextTestRandom(seed);
  // Even bytes become 0 and odd ones 255, so with three bytes per pixel the row begins 0, 255, 0
  // and then 255, 0, 255.
  for (size_t i = 0; i < n && i < 8; i++) v[i] = i & 1 ? 255 : 0;
  return v;
}

const int kCount = 517;  // not a multiple of any vector width

}  // namespace

TEST_CASE("RGB rows through the RGB image profile agree with the layer pixel by pixel") {
  START_COLOUR_TEST();
  ResetBandState(4);
  SetSlot(SLOT_RGB_IMAGE, SystemProfile("srgb.icc"), 1);
  SetSlot(SLOT_OUT_CMYK, SystemProfile("default_cmyk.icc"), 1);
  struct Case {
    int step, channels;
  };
  // The step is the distance between source pixels and channels the distance between output
  // pixels, so the pairs cover tight and padded sources as well as pages with more than four inks.
  const Case cases[] = {{3, 4}, {4, 4}, {3, 6}, {5, 5}};
  for (const Case& c : cases) {
    CAPTURE(c.step, c.channels);
    ResetBandState(c.channels);
    std::vector<uint8_t> src = Samples((size_t)kCount * c.step, 11);
    PlaneRow row = InterleavedRow(src, kCount, c.step);
    // The output is preset to 0xEE and the reference to 0, so an ink byte that neither call writes
    // shows up as a difference of 238.
    std::vector<uint8_t> out((size_t)kCount * c.channels, 0xEE);
    ConvertRgbPlaneRowToInks(&row, out.data(), c.step, 1, 0, 0, c.channels, 1);
    std::vector<uint8_t> expected((size_t)kCount * c.channels, 0);
    for (int p = 0; p < kCount; p++)
      REQUIRE(TransformRgbBandToInks(&src[(size_t)p * c.step], &expected[(size_t)p * c.channels], 3, 1, 0, 0, 0,
                                     nullptr));
    CHECK(MaxDiff(out.data(), expected.data(), out.size()) == 0);
  }
  CHECK(messages.boxes.boxes.empty());
}

TEST_CASE("palette rows through the RGB image profile agree with their palette colours") {
  START_COLOUR_TEST();
  ResetBandState(4);
  SetSlot(SLOT_RGB_IMAGE, SystemProfile("srgb.icc"), 1);
  SetSlot(SLOT_OUT_CMYK, SystemProfile("default_cmyk.icc"), 1);
  std::vector<uint8_t> palette = Samples(256 * 4, 5);
  gJobHeader.palette = palette.data();
  gJobHeader.paletteCount = 256;
  for (int bits : {1, 2, 4, 8}) {
    CAPTURE(bits);
    gJobRecord.bitsPerPixel = (int16_t)bits;
    std::vector<uint8_t> src = Samples((size_t)(kCount * bits + 7) / 8, 17);
    PlaneRow row = InterleavedRow(src, kCount, 1);
    std::vector<uint8_t> out((size_t)kCount * 4), rgb((size_t)kCount * 3);
    ConvertIndexedPlaneRowToInks(&row, out.data(), 1, 4, 0);
    ExpandIndexedPlaneRowToRgb(&row, rgb.data());
    int worst = 0;
    for (int p = 0; p < kCount; p++) {
      // Pixels are packed from the top bit down. At 2 bits, pixel 5 starts at bit 10, so byte 1 is
      // shifted right by 8 - 2 - 2 = 4 and masked with 3.
      int index = (src[(size_t)p * bits / 8] >> (8 - bits - (p * bits) % 8)) & ((1 << bits) - 1);
      const uint8_t* e = &palette[(size_t)index * 4];
      // Palette entries lie in memory as blue, green, red and a fourth byte not used here, so the
      // order is turned round for the RGB transform.
      uint8_t px[3] = {e[2], e[1], e[0]}, inks[4];
      CHECK((rgb[p * 3] == px[0] && rgb[p * 3 + 1] == px[1] && rgb[p * 3 + 2] == px[2]));
      REQUIRE(TransformRgbBandToInks(px, inks, 3, 1, 0, 0, 0, nullptr));
      worst = std::max(worst, MaxDiff(inks, &out[(size_t)p * 4], 4));
    }
    CHECK(worst == 0);
  }
}

// Catch2 runs the body again for each section, so each one gets fresh samples and has to set the
// profiles it uses.
TEST_CASE("grey, Lab and RGB-output rows agree with the layer pixel by pixel") {
  START_COLOUR_TEST();
  ResetBandState(4);
  std::vector<uint8_t> grey = Samples(kCount, 3);
  std::vector<uint8_t> lab = Samples((size_t)kCount * 3, 7);

  SECTION("grey to RGB through the grey image profile, white is zero") {
    SetSlot(SLOT_GREY_IMAGE, SystemProfile("default_gray.icc"), 1);
    SetSlot(SLOT_OUT_RGB, SystemProfile("srgb.icc"), 1);
    PlaneRow row = InterleavedRow(grey, kCount, 1);
    std::vector<uint8_t> out((size_t)kCount * 3);
    ConvertGreyPlaneRowToRgb(&row, out.data(), 1, 0);
    for (int p = 0; p < kCount; p++) {
      // ResetBandState left photometric at 0, where a sample of 0 is white, so the row routine
      // inverts the sample and the reference has to do the same.
      uint8_t g = (uint8_t)(255 - grey[p]), expected[3];
      REQUIRE(TransformGreyPixelsToRgb(&g, expected, 1, 0));
      CHECK(MaxDiff(expected, &out[(size_t)p * 3], 3) == 0);
    }
  }
  SECTION("Lab to CMYK and to RGB") {
    SetSlot(SLOT_OUT_CMYK, SystemProfile("default_cmyk.icc"), 1);
    SetSlot(SLOT_OUT_RGB, SystemProfile("srgb.icc"), 1);
    PlaneRow row = InterleavedRow(lab, kCount, 3);
    std::vector<uint8_t> inks((size_t)kCount * 4), rgb((size_t)kCount * 3);
    REQUIRE(ConvertLabPlaneRowToInks(&row, inks.data(), 4) == 1);
    // The conversion sets the row's step to the ink stride although the Lab bytes are still 3
    // apart, so the step is put back before the row is read a second time.
    CHECK(row.step == 4);
    row.step = 3;
    REQUIRE(ConvertLabPlaneRowToRgb(&row, rgb.data()) == 1);
    CHECK(row.step == 3);
    int worstInks = 0, worstRgb = 0;
    for (int p = 0; p < kCount; p++) {
      uint8_t e[4], r[3];
      REQUIRE(TransformLabToInks(&lab[(size_t)p * 3], e, 1, 0, 0, 0));
      REQUIRE(TransformLabToRgb(&lab[(size_t)p * 3], r, 1, 0, 0));
      worstInks = std::max(worstInks, MaxDiff(e, &inks[(size_t)p * 4], 4));
      worstRgb = std::max(worstRgb, MaxDiff(r, &rgb[(size_t)p * 3], 3));
    }
    CHECK(worstInks == 0);
    CHECK(worstRgb == 0);
  }
  // This section sets no profile, so there is no transform to use. The return of 0 together with
  // the unchanged step lets a caller go on treating the row as Lab.
  SECTION("Lab without its transform reports failure and leaves the step") {
    PlaneRow row = InterleavedRow(lab, kCount, 3);
    std::vector<uint8_t> inks((size_t)kCount * 4);
    CHECK(ConvertLabPlaneRowToInks(&row, inks.data(), 4) == 0);
    CHECK(row.step == 3);
    messages.Clear();
  }
  SECTION("RGB to an RGB printer in place") {
    SetSlot(SLOT_RGB_IMAGE, SystemProfile("srgb.icc"), 1);
    SetSlot(SLOT_OUT_RGB, SystemProfile("ps_rgb.icc"), 1);
    std::vector<uint8_t> rgb = Samples((size_t)kCount * 3, 9), original = rgb;
    REQUIRE(ConvertRgbPlaneRowToRgb(rgb.data(), kCount, 1) == 1);
    std::vector<uint8_t> expected(rgb.size());
    for (int p = 0; p < kCount; p++)
      REQUIRE(TransformRgbPixelsToRgb(&original[(size_t)p * 3], &expected[(size_t)p * 3], 3, 1, 0));
    CHECK(MaxDiff(rgb.data(), expected.data(), rgb.size()) == 0);
  }
}

TEST_CASE("CMYK rows to RGB agree with the layer at every stride") {
  START_COLOUR_TEST();
  ResetBandState(4);
  SetSlot(SLOT_CMYK_IMAGE, SystemProfile("default_cmyk.icc"), 1);
  SetSlot(SLOT_OUT_RGB, SystemProfile("srgb.icc"), 1);
  struct Case {
    int step, invert, intoSource;
  };
  // A step of 1 stands for four separate planes. With intoSource the RGB result goes over the
  // row's own bytes, so the routine must not lose source pixels it has still to read.
  const Case cases[] = {{4, 0, 0}, {4, 1, 0}, {5, 0, 0}, {8, 1, 0}, {1, 0, 0}, {4, 1, 1}, {1, 0, 1}, {5, 1, 1}};
  for (const Case& c : cases) {
    CAPTURE(c.step, c.invert, c.intoSource);
    int stride = c.step == 1 ? 4 : c.step;
    std::vector<uint8_t> src = Samples((size_t)kCount * stride, 23);
    PlaneRow row = InterleavedRow(src, kCount, stride);
    if (c.step == 1) {
      row.step = 1;
      for (int j = 0; j < 4; j++) row.channel[j] = src.data() + (size_t)j * kCount;
    }
    // The reference is computed before the row call, because that call may invert the source in
    // place or write its result over it.
    std::vector<uint8_t> expected((size_t)kCount * 3);
    for (int p = 0; p < kCount; p++) {
      uint8_t px[4];
      for (int j = 0; j < 4; j++) {
        uint8_t v = row.channel[j][(size_t)p * row.step];
        px[j] = c.invert ? (uint8_t)(255 - v) : v;
      }
      REQUIRE(TransformCmykPixelsToRgb(px, &expected[(size_t)p * 3], 1, 0, 0));
    }
    std::vector<uint8_t> out((size_t)kCount * stride * 3);
    uint8_t* dst = c.intoSource ? row.channel[0] : out.data();
    REQUIRE(ConvertCmykPlaneRowToRgb(&row, dst, 1, c.invert, 1) == 1);
    CHECK(MaxDiff(dst, expected.data(), expected.size()) == 0);
  }
}

// The reference takes the two stages apart: the layer transforms each pixel, then CorrectInkRow
// runs over the result. ConvertBandRowsToInks must reach the same bytes in one call.
TEST_CASE("CMYK and grey band rows agree with the layer and the corrections") {
  START_COLOUR_TEST();
  SetSlot(SLOT_CMYK_IMAGE, SystemProfile("default_cmyk.icc"), 1);
  SetSlot(SLOT_OUT_CMYK, SystemProfile("ps_cmyk.icc"), 1);
  SetSlot(SLOT_GREY_IMAGE, SystemProfile("default_gray.icc"), 1);
  struct Case {
    int step;  // 1 = planar C, M, Y, K
    int inks;  // page inks
    int grey;
  };
  // A row of 5 inks is transformed at its own pixel stride and keeps E5.
  const Case cases[] = {{4, 4, 0}, {1, 4, 0}, {5, 5, 0}, {6, 6, 0}, {1, 4, 1}};
  for (const Case& c : cases) {
    CAPTURE(c.step, c.inks, c.grey);
    ResetBandState(c.inks);
    int stride = c.step == 1 ? 4 : c.step;
    std::vector<uint8_t> src = Samples((size_t)kCount * stride, 29);
    std::vector<uint8_t> expected((size_t)kCount * stride);
    if (c.grey) {
      for (int p = 0; p < kCount; p++)
        REQUIRE(TransformGreyPixelsToInks(&src[p], &expected[(size_t)p * 4], 1, 0, 0));
    } else if (c.step == 1) {
      // The layer wants the four inks of a pixel side by side, so they are gathered from the
      // planes and the result is spread back over planes of the same layout.
      for (int p = 0; p < kCount; p++) {
        uint8_t px[4], inks[4];
        for (int j = 0; j < 4; j++) px[j] = src[(size_t)j * kCount + p];
        REQUIRE(TransformCmykPixelsToInks(px, inks, 1, 4, 0, 0, 0, 0));
        for (int j = 0; j < 4; j++) expected[(size_t)j * kCount + p] = inks[j];
      }
    } else {
      for (int p = 0; p < kCount; p++)
        REQUIRE(TransformCmykPixelsToInks(&src[(size_t)p * stride], &expected[(size_t)p * stride], 1, stride, 0,
                                          0, 0, 0));
    }
    // This row only describes the bytes of expected, so the correction below changes expected
    // itself and the comparisons at the end can use it directly.
    PlaneRow reference = InterleavedRow(expected, kCount, c.grey ? 4 : stride);
    if (c.step == 1 && !c.grey) {
      reference.step = 1;
      for (int j = 0; j < 4; j++) reference.channel[j] = expected.data() + (size_t)j * kCount;
    }
    CorrectInkRow(&reference, c.inks, 0, 0, 0);

    PlaneRow row = InterleavedRow(src, kCount, stride);
    if (c.step == 1) {
      row.step = 1;
      for (int j = 0; j < 4; j++) row.channel[j] = src.data() + (size_t)j * kCount;
    }
    REQUIRE(ConvertBandRowsToInks(&row, 0, c.grey, 1) == 1);
    if (c.step == 1 && !c.grey) {
      CHECK(row.step == 1);
      for (int j = 0; j < 4; j++) CHECK(MaxDiff(row.channel[j], reference.channel[j], kCount) == 0);
    } else {
      CHECK(row.step == (c.grey ? 4 : stride));
      CHECK(MaxDiff(row.channel[0], expected.data(), (size_t)kCount * row.step) == 0);
    }
  }
  CHECK(messages.boxes.boxes.empty());
}

TEST_CASE("grey rows without a grey transform follow the grey data conversion") {
  START_COLOUR_TEST();
  SetSlot(SLOT_CMYK_IMAGE, SystemProfile("default_cmyk.icc"), 1);
  SetSlot(SLOT_OUT_CMYK, SystemProfile("ps_cmyk.icc"), 1);
  ResetBandState(4);
  std::vector<uint8_t> base((size_t)kCount * 4, 0);
  // Only black is filled. As 7 is odd, p * 7 modulo 256 runs through all 256 values within the
  // first 256 of the 517 pixels.
  for (int p = 0; p < kCount; p++) base[(size_t)p * 4 + 3] = (uint8_t)(p * 7);
  struct Case {
    int conversion;
    int managed;
  };
  // Conversion 671 must hand the row back unchanged, with black as the only ink; the other two
  // must send it through the CMYK transform.
  const Case cases[] = {{671, 0}, {670, 1}, {669, 1}};
  for (const Case& c : cases) {
    CAPTURE(c.conversion);
    GreyDataConversion = (int16_t)c.conversion;
    std::vector<uint8_t> data = base, expected = base;
    PlaneRow row = InterleavedRow(data, kCount, 4);
    REQUIRE(ConvertBandRowsToInks(&row, 0, 1, 1) == 1);
    if (c.managed)
      for (int p = 0; p < kCount; p++)
        REQUIRE(TransformCmykPixelsToInks(&base[(size_t)p * 4], &expected[(size_t)p * 4], 1, 4, 0, 0, 0, 0));
    CHECK(MaxDiff(row.channel[0], expected.data(), expected.size()) == 0);
  }
  GreyDataConversion = 669;
  messages.Clear();
}

TEST_CASE("RGB and palette rows without colour management invert and generate black") {
  START_COLOUR_TEST();
  ResetBandState(4);
  // Black generation: K = v / 2, under-colour removal u = v / 4.
  for (int v = 0; v < 256; v++) gBlackGenerationTables[0][v] = (uint8_t)(v / 2), gBlackGenerationTables[1][v] = (uint8_t)(v / 4);
  struct Case {
    int black;
    uint8_t r, g, b;
    uint8_t c, m, y, k;
  };
  // Each ink starts as 255 minus its colour, and v is the smallest of the three. For 55, 100, 155
  // that gives 200, 155, 100 and v = 100, so K is 50 and 25 comes off each ink. Where one ink is 0
  // there is no black, and EnableBlack makes no difference.
  const Case cases[] = {
      {0, 255, 255, 255, 0, 0, 0, 0},    {1, 255, 255, 255, 0, 0, 0, 0},
      {0, 0, 128, 255, 255, 127, 0, 0},  {1, 0, 128, 255, 255, 127, 0, 0},
      {1, 0, 0, 0, 192, 192, 192, 127},  {1, 55, 100, 155, 200 - 25, 155 - 25, 100 - 25, 50},
  };
  for (const Case& c : cases) {
    CAPTURE(c.black, (int)c.r, (int)c.g, (int)c.b);
    gInkBalanceSets[0].EnableBlack = c.black;
    std::vector<uint8_t> src = {c.r, c.g, c.b};
    PlaneRow row = InterleavedRow(src, 1, 3);
    uint8_t out[4];
    ConvertRgbPlaneRowToInks(&row, out, 3, 0, 0, 0, 4, 1);
    CHECK((out[0] == c.c && out[1] == c.m && out[2] == c.y && out[3] == c.k));
    int cc, mm, yy, kk;
    ConvertRgbColorToCmyk(c.r, c.g, c.b, &cc, &mm, &yy, &kk);
    CHECK((cc == c.c && mm == c.m && yy == c.y && kk == c.k));
    // The same colour as entry 1 of a 1-bit palette.
    uint8_t palette[8] = {255, 255, 255, 0, c.b, c.g, c.r, 0};
    gJobHeader.palette = palette;
    gJobHeader.paletteCount = 2;
    gJobRecord.bitsPerPixel = 1;
    std::vector<uint8_t> bits = {0x80, 0x40};  // 10 pixels: 0 = entry 1, 9 = entry 1
    PlaneRow indexed = InterleavedRow(bits, 10, 1);
    uint8_t inks[40];
    ConvertIndexedPlaneRowToInks(&indexed, inks, 0, 4, 0);
    for (int p : {0, 9}) CHECK((inks[p * 4] == c.c && inks[p * 4 + 3] == c.k));
    // The pixels in between use entry 0, white, which takes no ink whether black generation is on
    // or off.
    for (int p = 1; p < 9; p++) CHECK((inks[p * 4] | inks[p * 4 + 1] | inks[p * 4 + 2] | inks[p * 4 + 3]) == 0);
  }
}

TEST_CASE("grey rows to inks and RGB without colour management") {
  START_COLOUR_TEST();
  ResetBandState(4);
  ColorBlind = 0;
  struct Case {
    int photometric, channels;
    uint8_t grey, k;
  };
  // With photometric 1 a sample of 255 is white, so 200 gives K = 55; with 0 the sample is already
  // the amount of black. A single channel comes out the other way round: 200 stays 200 with 1 and
  // turns into 55 with 0.
  const Case cases[] = {{1, 4, 200, 55}, {0, 4, 200, 200}, {1, 1, 200, 200}, {0, 1, 200, 55}, {1, 6, 0, 255},
                        {0, 5, 10, 10},  {0, 8, 30, 30}};
  for (const Case& c : cases) {
    CAPTURE(c.photometric, c.channels);
    gJobHeader.photometric = (int16_t)c.photometric;
    std::vector<uint8_t> src = {c.grey, c.grey};
    PlaneRow row = InterleavedRow(src, 2, 1);
    uint8_t out[16];
    memset(out, 0xEE, sizeof out);
    ConvertGreyPlaneRowToInks(&row, out, c.channels);
    int stride = c.channels == 1 ? 1 : c.channels;
    for (int p = 0; p < 2; p++) {
      const uint8_t* d = out + p * stride;
      if (c.channels == 1) {
        CHECK(d[0] == c.k);
        continue;
      }
      CHECK((d[0] | d[1] | d[2]) == 0);
      CHECK(d[3] == c.k);
      for (int e = 4; e < c.channels; e++) CHECK(d[e] == 0);
    }
  }
  gJobHeader.photometric = 0;  // white is zero: inverted for RGB
  std::vector<uint8_t> src = {0, 100, 255};
  PlaneRow row = InterleavedRow(src, 3, 1);
  uint8_t rgb[9];
  ConvertGreyPlaneRowToRgb(&row, rgb, 0, 0);
  const uint8_t expected[9] = {255, 255, 255, 155, 155, 155, 0, 0, 0};
  CHECK(memcmp(rgb, expected, 9) == 0);
}

TEST_CASE("CMYK to RGB arithmetic, Lab offsets, red-blue swap and dropped channels") {
  START_COLOUR_TEST();
  ResetBandState(4);
  ColorBlind = 0;
  struct Case {
    int c, m, y, k, r, g, b;
  };
  // Each colour is 255 minus its ink minus K, held at 0: for 100, 50, 20 with K = 200 that is -45,
  // 5 and 35, so red becomes 0.
  const Case cases[] = {{0, 0, 0, 0, 255, 255, 255}, {255, 0, 0, 0, 0, 255, 255}, {100, 50, 20, 200, 0, 5, 35},
                        {10, 20, 30, 40, 205, 195, 185}};
  for (const Case& c : cases) {
    int r, g, b;
    ConvertCmykToRgbSimple(c.c, c.m, c.y, c.k, &r, &g, &b);
    CHECK((r == c.r && g == c.g && b == c.b));
    // The same colour in a 5-ink row read at its own stride, and inverted.
    std::vector<uint8_t> src = {99, 99, 99, 99, 99, (uint8_t)c.c, (uint8_t)c.m, (uint8_t)c.y, (uint8_t)c.k, 77};
    PlaneRow row = InterleavedRow(src, 2, 5);
    uint8_t out[6];
    REQUIRE(ConvertCmykPlaneRowToRgb(&row, out, 0, 0, 1) == 1);
    // Only the second pixel is compared, since it is found only when the step of 5 is honoured.
    // The fifth ink, 77, must not enter the result.
    CHECK((out[3] == c.r && out[4] == c.g && out[5] == c.b));
    std::vector<uint8_t> additive = {(uint8_t)(255 - c.c), (uint8_t)(255 - c.m), (uint8_t)(255 - c.y),
                                     (uint8_t)(255 - c.k)};
    PlaneRow inverted = InterleavedRow(additive, 1, 4);
    REQUIRE(ConvertCmykPlaneRowToRgb(&inverted, out, 0, 1, 1) == 1);
    CHECK((out[0] == c.r && out[1] == c.g && out[2] == c.b));
    CHECK(additive[0] == c.c);  // inverted in the row itself
  }
  // The a and b bytes move by 128 modulo 256: 0 becomes 128 and 255 becomes 127, while L stays. A
  // second call makes the shift 256 and so restores the row.
  std::vector<uint8_t> lab = {50, 0, 255, 60, 128, 127}, original = lab;
  PlaneRow row = InterleavedRow(lab, 2, 3);
  OffsetLabPlaneRowAb(&row);
  const uint8_t offset[6] = {50, 128, 127, 60, 0, 255};
  CHECK(memcmp(lab.data(), offset, 6) == 0);
  OffsetLabPlaneRowAb(&row);
  CHECK(lab == original);

  gJobHeader.planes = 4;
  std::vector<uint8_t> px = {1, 2, 3, 4, 5, 6, 7, 8};
  PlaneRow rgba = InterleavedRow(px, 2, 4);
  SwapRedBlue(&rgba);
  CHECK(px == std::vector<uint8_t>({3, 2, 1, 4, 7, 6, 5, 8}));
  // Packs the pixels to three bytes each in place, so only the first six bytes are compared; those
  // behind them no longer belong to a pixel.
  DropExtraChannels(px.data(), 2, 4);
  CHECK(std::vector<uint8_t>(px.begin(), px.begin() + 6) == std::vector<uint8_t>({3, 2, 1, 7, 6, 5}));
}
