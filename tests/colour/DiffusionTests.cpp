// Error diffusion: coverage of flat tints with the coverage gamma on and off
// at 2, 3 and 4 levels (the page road against Ghostscript's own diffusion is
// tests/tools/ripcheck/ripcheck_stages.sh), white rows, repeatability,
// packing, refusal of a screen wider than the row, and the tables that
// choose levels and noise.
#include <catch2/catch.hpp>
#include <math.h>
#include <string.h>
#include "BandTestSupport.h"
#include "colour/BandExternals.h"
#include "colour/ErrorDiffusion.h"
#include "colour/Screening.h"

// Screens `rows` flat rows of 4 planes at sample j (12-bit) and returns the
// mean level / (levels - 1) over all planes.
static double FlatCoverage(int width, int rows, int levels, int sample, double gamma) {
  DiffusionSetup setup = {width, 4, levels, gamma, 1, 0};
  REQUIRE(CreateDiffusionScreenFrom(setup) == 1);
  // Rounds up to a multiple of 16: 10 becomes 16, and 4096 stays.
  int padded = (width + 15) & ~15;
  std::vector<uint16_t> samples(padded, (uint16_t)sample);
  // Samples past the width are zero, so the padding puts in no ink; the sums below leave it out as
  // well.
  for (int x = width; x < padded; x++) samples[x] = 0;
  std::vector<uint8_t> levelStore((size_t)4 * padded);
  // All four planes read the same row, while each has its own part of levelStore to write to.
  const uint16_t *in[4] = {samples.data(), samples.data(), samples.data(), samples.data()};
  uint8_t *out[4];
  for (int p = 0; p < 4; p++) out[p] = levelStore.data() + (size_t)p * padded;
  long long sum = 0;
  int highest = 0;
  for (int r = 0; r < rows; r++) {
    // The screen carries its error from row to row, so the mean settles over many rows although
    // the input row is the same each time.
    DiffuseRows(gDiffusionScreen, out, in);
    for (int p = 0; p < 4; p++)
      for (int x = 0; x < width; x++) {
        sum += out[p][x];
        highest = out[p][x] > highest ? out[p][x] : highest;
      }
  }
  // Levels count from 0, so with 4 levels the highest allowed is 3.
  REQUIRE(highest < levels);
  // Dividing by levels - 1 makes full ink 1: with 4 levels, a pixel at level 3 counts as 3/3.
  return (double)sum / ((double)(levels - 1) * 4 * width * rows);
}

// The coverage a sample should reach: 1 - remaining lightness through the gamma.
static double ExpectedCoverage(int sample, double gamma) {
  // A gamma of 0 means the gamma is off and would otherwise divide by zero, so the exponent
  // becomes 1.
  double exponent = gamma != 0 ? 1 / gamma : 1;
  // Lightness is cut to steps of 1/16777216, the scale of gDiffusionLut. Sample 2048 leaves
  // 2047/4095, about 0.5; with gamma 1.8 that becomes about 0.68, so the coverage is about 0.32.
  return 1 - trunc(pow((4095 - sample) / 4095.0, exponent) * 16777216.0) / 16777216.0;
}

TEST_CASE("flat tints diffuse to the expected coverage at 2 and 4 levels") {
  for (int levels : {2, 4})
    for (int sample : {0, 40, 200, 600, 1200, 2048, 3000, 3800, 4095}) {
      CAPTURE(levels, sample);
      double got = FlatCoverage(4096, 512, levels, sample, 1.8);
      CHECK(std::abs(got - ExpectedCoverage(sample, 1.8)) <= 0.01);
      // The two ends must be exact: a single stray dot in white or a single hole in solid ink
      // fails, although it would pass the tolerance.
      if (sample == 0) CHECK(got == 0);
      if (sample == 4095) CHECK(got == 1);
    }
  // Each FlatCoverage call set up a new screen in place of the last; this drops the one that
  // remains.
  EndJobScreening();
}

TEST_CASE("with the coverage gamma off flat tints cover in proportion to the sample") {
  for (int levels : {2, 3, 4})
    for (int sample : {40, 400, 1200, 2048, 3000, 3500, 4000}) {
      CAPTURE(levels, sample);
      double got = FlatCoverage(4096, 512, levels, sample, 0.0);
      CHECK(std::abs(got - sample / 4095.0) <= 0.01);
      // With gamma 0 the helper gives sample / 4095 to within its rounding, so this also checks
      // ExpectedCoverage itself.
      CHECK(std::abs(got - ExpectedCoverage(sample, 0.0)) <= 0.01);
    }
  EndJobScreening();
}

// A page of gradients and seeded texture, 4 interleaved inks.
static std::vector<uint8_t> TestPage(int width, int rows) {
  std::vector<uint8_t> page((size_t)width * rows * 4);
  // The seed is fixed, so the page is the same in every run.
  uint32_t seed = 99;
  for (int r = 0; r < rows; r++)
    for (int x = 0; x < width; x++)
      for (int ch = 0; ch < 4; ch++) {
        // A ramp from 0 to just under 255 across the row, shifted by ch + 1 for each row and
        // wrapped at 256, so the four inks do not run in step.
        int v = (x * 255 / width + r * (ch + 1)) % 256;
        if (x > width / 2) v = (v + (int)(NextTestRandom(seed) & 31)) & 255;
        if (r % 50 < 10) v = 0; // white bands
        page[((size_t)r * width + x) * 4 + ch] = (uint8_t)v;
      }
  return page;
}

static std::vector<uint8_t> ScreenPage(const std::vector<uint8_t> &page, int width, int rows, int levels) {
  // A new screen for each page means no error is left over from the page before; without that, two
  // runs could not be compared.
  DiffusionSetup setup = {width, 4, levels, 1.8, 1, 0};
  REQUIRE(CreateDiffusionScreenFrom(setup) == 1);
  EnsureWideRowBuffer(width);
  std::vector<uint8_t> out;
  std::vector<uint8_t> row8((size_t)width * 4);
  // A pixel takes 1 bit at 2 levels and 2 bits at 3 or 4, rounded up to whole bytes. Width 333
  // gives 42 or 84 bytes.
  int bytes = (width * (levels == 2 ? 1 : 2) + 7) / 8;
  for (int r = 0; r < rows; r++) {
    // Each row is screened from a copy, so the page stays as it was for the second run.
    memcpy(row8.data(), &page[(size_t)r * width * 4], row8.size());
    PlaneRow row = InterleavedRow(row8, width, 4);
    REQUIRE(ScreenRowErrorDiffusion(&row) == 1);
    // After the call the channel pointers lead to packed levels, one plane each, not to the
    // interleaved samples.
    for (int ch = 0; ch < 4; ch++) out.insert(out.end(), row.channel[ch], row.channel[ch] + bytes);
  }
  return out;
}

TEST_CASE("the same page twice gives identical bytes") {
  const int width = 333, rows = 120;
  std::vector<uint8_t> page = TestPage(width, rows);
  for (int levels : {2, 3, 4}) {
    CAPTURE(levels);
    std::vector<uint8_t> a = ScreenPage(page, width, rows, levels);
    std::vector<uint8_t> b = ScreenPage(page, width, rows, levels);
    CHECK(a == b);
    // Two blank pages would also be equal, so at least one byte must hold a dot.
    CHECK(std::count(a.begin(), a.end(), 0) < (long)a.size());
  }
  EndJobScreening();
}

TEST_CASE("white rows give no dots, also after inked rows") {
  const int width = 250;
  DiffusionSetup setup = {width, 4, 4, 1.8, 1, 0};
  REQUIRE(CreateDiffusionScreenFrom(setup) == 1);
  EnsureWideRowBuffer(width);
  for (int r = 0; r < 60; r++) {
    // Rows 0 to 19 carry ink and leave error waiting when the white starts; the 40 white rows
    // after them must not turn it into dots.
    std::vector<uint8_t> data((size_t)width * 4, (uint8_t)(r < 20 ? 180 : 0));
    PlaneRow row = InterleavedRow(data, width, 4);
    REQUIRE(ScreenRowErrorDiffusion(&row) == 1);
    if (r >= 20)
      for (int ch = 0; ch < 4; ch++)
        for (int k = 0; k < (width * 2 + 7) / 8; k++) REQUIRE(row.channel[ch][k] == 0);
  }
  EndJobScreening();
}

TEST_CASE("2 levels pack a 10-pixel row into 2 bytes, the first pixel in bit 7") {
  DiffusionSetup setup = {10, 4, 2, 1.8, 1, 0};
  REQUIRE(CreateDiffusionScreenFrom(setup) == 1);
  EnsureWideRowBuffer(10);
  CHECK(gDiffusionPixelsPerByte == 8);
  std::vector<uint8_t> data(40, 255);
  PlaneRow row = InterleavedRow(data, 10, 4);
  REQUIRE(ScreenRowErrorDiffusion(&row) == 1);
  for (int ch = 0; ch < 4; ch++) {
    CHECK(row.channel[ch][0] == 0xFF);
    // Pixels 8 and 9 fill bits 7 and 6 of the second byte, and the six unused bits stay 0.
    CHECK(row.channel[ch][1] == 0xC0);
  }
  setup.levels = 4;
  REQUIRE(CreateDiffusionScreenFrom(setup) == 1);
  CHECK(gDiffusionPixelsPerByte == 4);
  // With 2 bits per pixel the first pixel sits in bits 7 and 6, hence the shift of 6.
  CHECK(gDiffusionPixelShifts[0] == 6);
  // The samples are filled again so that the second screening does not depend on what the first
  // left in them.
  std::fill(data.begin(), data.end(), 255);
  row = InterleavedRow(data, 10, 4);
  REQUIRE(ScreenRowErrorDiffusion(&row) == 1);
  CHECK(row.channel[0][0] == 0xFF);
  // Four pixels fit in a byte, so pixels 8 and 9 open the third one: level 3 twice is binary 1111,
  // then four zero bits.
  CHECK(row.channel[0][2] == 0xF0);
  EndJobScreening();
}

TEST_CASE("a screen with more planes than the row has channels is refused") {
  DiffusionSetup setup = {64, 6, 2, 1.8, 1, 0};
  REQUIRE(CreateDiffusionScreenFrom(setup) == 1);
  EnsureWideRowBuffer(64);
  std::vector<uint8_t> data(64 * 4, 128);
  std::vector<uint8_t> before = data;
  PlaneRow row = InterleavedRow(data, 64, 4);
  CHECK(ScreenRowErrorDiffusion(&row) == 0);
  CHECK(data == before);
  // The refusal comes before the row is changed: it still describes interleaved samples, 4 bytes
  // from pixel to pixel.
  CHECK(row.step == 4);
  // A planar row with the two extra channels is screened.
  std::vector<std::vector<uint8_t>> planes(6, std::vector<uint8_t>(64, 128));
  PlaneRow planar = PlanarRow(planes, 64);
  CHECK(ScreenRowErrorDiffusion(&planar) == 1);
  EndJobScreening();
  // The same row that passed is refused once the screen is gone.
  CHECK(ScreenRowErrorDiffusion(&planar) == 0);
}

TEST_CASE("noise shift cases") {
  struct Case {
    int l, base, shadows, levels, expected;
  } cases[] = {
      {6000, 20, 0, 2, 19},  {11000, 20, 0, 2, 19}, {21500, 20, 0, 2, 18}, {21000, 20, 0, 2, 19},
      {65536, 20, 0, 2, 20}, {60000, 20, 1, 2, 20}, {60000, 20, 0, 2, 20}, {63000, 20, 0, 2, 19}, {16384, 20, 0, 2, 17},
      {32768, 20, 0, 2, 17}, {0, 20, 0, 2, 20},     {40000, 20, 0, 2, 20}, {131072, 20, 0, 3, 20},
      {98304, 20, 0, 4, 17},
  };
  for (const Case &c : cases) {
    CAPTURE(c.l, c.shadows, c.levels);
    // The results are the base less 0 to 3. At 0, 65536 and 131072 nothing is taken off; at 32768
    // and 98304, half way between those, 3 is. The pair 21000 and 21500 lies on either side of a
    // limit and gives 19 and 18.
    CHECK(ComputeNoiseShift(c.l, c.base, c.shadows, c.levels) == c.expected);
  }
}

TEST_CASE("dot levels by printer") {
  struct Case {
    const char *what;
    DiffusionPrinterState state;
    int levels;
  } cases[] = {
      {"any printer", {226, 0, 0, 0, 720, 720, 0, 0, 0, 0, 0}, 2},
      {"layout page", {276, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2}, 2},
      {"Marlo variable dots at 720", {PRINTER_MARLO, 0, 1, MARLO_K40, 720, 720, 0, 0, 0, 0, 0}, 4},
      {"Marlo variable dots at 1440", {PRINTER_MARLO, 0, 1, MARLO_K40, 1440, 720, 0, 0, 0, 0, 0}, 3},
      {"Marlo K60 at 1440", {PRINTER_MARLO, 0, 1, MARLO_K60, 1440, 1440, 0, 0, 0, 0, 0}, 4},
      {"Marlo without variable dots", {PRINTER_MARLO, 0, 0, MARLO_K60, 720, 720, 0, 0, 0, 0, 0}, 2},
      {"Roland FJ-500 vnormal", {PRINTER_ROLAND, 0, 0, 0, 0, 0, ROLAND_FJ500, 3, 0, 0, 0}, 4},
      {"Roland FJ-500 highv", {PRINTER_ROLAND, 0, 0, 0, 0, 0, ROLAND_FJ500, 4, 0, 0, 0}, 4},
      {"Roland FJ-500 photov", {PRINTER_ROLAND, 0, 0, 0, 0, 0, ROLAND_FJ500, 5, 0, 0, 0}, 3},
      {"Roland FJ-500 fixed dots", {PRINTER_ROLAND, 0, 0, 0, 0, 0, ROLAND_FJ500, 1, 0, 0, 0}, 2},
      {"Roland FJ-740 variable at 720", {PRINTER_ROLAND, 0, 0, 0, 0, 0, ROLAND_FJ740, 0, 0x40, 720, 0}, 4},
      {"Roland FJ-740 variable at 1440", {PRINTER_ROLAND, 0, 0, 0, 0, 0, ROLAND_FJ740, 0, 0x40, 1440, 0}, 3},
      {"Mimaki variable dots", {276, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, 4},
  };
  // Rows that differ in one field show what decides: K40 has 4 levels at 720 but 3 at 1440, while
  // K60 keeps 4 at 1440.
  for (const Case &c : cases) {
    CAPTURE(c.what);
    CHECK(GetDiffusionDotLevels(c.state) == c.levels);
  }
  DiffusionPrinterState marloK60 = {PRINTER_MARLO, 0, 1, MARLO_K60, 720, 720, 0, 0, 0, 0, 0};
  DiffusionPrinterState other = {226, 0, 0, 0, 720, 720, 0, 0, 0, 0, 0};
  // A result of 0 switches the coverage gamma off.
  CHECK(GetDiffusionGamma(marloK60, 0, 0) == 0.0);
  CHECK(GetDiffusionGamma(other, 0, 0) == 1.8);
  // The last argument is in tenths, so 22 means 2.2. It counts only when the argument before it is
  // 1, and 40 falls back to 1.8.
  CHECK(GetDiffusionGamma(other, 1, 22) == Approx(2.2));
  CHECK(GetDiffusionGamma(other, 1, 40) == 1.8);
}

TEST_CASE("the coverage gamma table runs from full lightness to none") {
  REQUIRE(BuildDiffusionLut(1.8) == 1);
  CHECK(gDiffusionLut[0] == 16777216);
  CHECK(gDiffusionLut[4095] == 0);
  // The table may stay level between neighbours but never rise, so more ink in the sample never
  // means more lightness.
  for (int i = 1; i < 4096; i++) REQUIRE(gDiffusionLut[i] <= gDiffusionLut[i - 1]);
}

TEST_CASE("a row narrower than the page is screened as white beyond its end") {
  DiffusionSetup setup = {64, 4, 2, 1.8, 1, 0};
  REQUIRE(CreateDiffusionScreenFrom(setup) == 1);
  EnsureWideRowBuffer(64);
  for (int r = 0; r < 20; r++) {
    // The screen is 64 wide and the row 40, so 24 pixels are taken as white. The 40 solid pixels
    // make 5 full bytes, and over 20 rows the white beside them must not eat into them.
    std::vector<uint8_t> data(40 * 4, 255);
    PlaneRow row = InterleavedRow(data, 40, 4);
    REQUIRE(ScreenRowErrorDiffusion(&row) == 1);
    for (int ch = 0; ch < 4; ch++)
      for (int k = 0; k < 5; k++) REQUIRE(row.channel[ch][k] == 0xFF);
  }
  std::vector<uint8_t> wide(65 * 4, 255);
  PlaneRow row = InterleavedRow(wide, 65, 4);
  CHECK(ScreenRowErrorDiffusion(&row) == 0); // wider than the screen
  EndJobScreening();
}

TEST_CASE("Finish normal makes the page's screen at page start and screens rows with it") {
  int16_t saved = Finish;
  Finish = FINISH_NORMAL;
  EnsureWideRowBuffer(100);
  REQUIRE(StartJobScreening(100) == 1);
  REQUIRE(gDiffusionScreen != nullptr);
  CHECK(GetScreenPlaneCount(gDiffusionScreen) >= 4);
  CHECK(GetScreenLevels(gDiffusionScreen) >= 2);
  // Eight planes, because the screen may have more than 4 and a row with fewer channels than
  // planes is refused.
  std::vector<std::vector<uint8_t>> planes(8, std::vector<uint8_t>(100, 255));
  PlaneRow row = PlanarRow(planes, 100);
  CHECK(ScreenBandRow(&row) == 1);
  CHECK(row.channel[0][0] == 0xFF); // full cyan: every pixel at the top level
  EndJobScreening();
  CHECK(gDiffusionScreen == nullptr);
  CHECK(gDiffusionLut == nullptr);
  Finish = FINISH_SMOOTH;
  REQUIRE(StartJobScreening(100) == 1);
  CHECK(gDiffusionScreen == nullptr); // threshold screening needs none
  // Finish is a global that later tests read as well.
  Finish = saved;
}
