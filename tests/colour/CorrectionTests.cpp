// Job colour tables and ink corrections: curve evaluation and compilation,
// black generation, ink balance, the total ink limit with its black floor, and
// the row corrections on both roads.
#include <catch2/catch.hpp>
#include <string.h>
#include "BandTestSupport.h"
#include "colour/BandExternals.h"
#include "colour/InkCorrection.h"
#include "colour/Screening.h"

// Runs one row through the correction of explicit options (the ink set
// enters through them, not through the printer's state).
static void CorrectWith(const InkRowOptions &o, PlaneRow *row) {
  InkRowPlan *plan = new InkRowPlan;
  BuildInkRowPlan(o, 0, plan);
  CorrectInkRowWithPlan(row, *plan);
  delete plan;
}

// Curve with only its end points set.
static ColorCurve EndPointCurve() {
  ColorCurve c;
  for (int i = 0; i < 21; i++) c.points[i] = MakeCurvePoint(CURVE_POINT_UNSET);
  c.points[0] = MakeCurvePoint(0);
  c.points[20] = MakeCurvePoint(10000);
  return c;
}

TEST_CASE("curve compilation cases") {
  struct Case {
    const char *what;
    int x, power, exponent, channelMax, nudge, twelveBit, expected;
  } cases[] = {
      {"identity at 8 bits", 200, 0, 100, 10000, 0, 0, 200},
      {"identity at 12 bits", 3000, 0, 100, 10000, 0, 1, 3000},
      {"InkDensity 5000 halves full ink, 127.5 rounding up", 255, 0, 100, 5000, 0, 0, 128},
      {"InkDensity 5000 at 12 bits", 4095, 0, 100, 5000, 0, 1, 2048},
      {"InkDensity 12500 clamps", 255, 0, 100, 12500, 0, 0, 255},
      {"power form with exponent 100 is linear", 100, 1, 100, 10000, 0, 0, 100},
      {"power form with exponent 200", 128, 1, 200, 10000, 0, 0, 64},
      {"unscaled brightness keeps full range", 255, 1, 100, -1, 0, 0, 255},
      {"unscaled brightness square", 4095, 1, 200, -1, 0, 1, 4095},
  };
  ColorCurve curve = EndPointCurve();
  for (const Case &c : cases) {
    CAPTURE(c.what);
    CHECK(CompileCurveValue(c.x, curve.points, c.power, c.exponent, c.channelMax, c.nudge, c.twelveBit) ==
          c.expected);
  }
}

TEST_CASE("an end-point curve with full channel maximum compiles to the identity") {
  CompileIdentityTables();
  for (int k = 0; k < 18; k++) {
    for (int i = 0; i < 256; i++) REQUIRE(gCurveTables8[k][i] == i);
    for (int i = 0; i < 4096; i++) REQUIRE(gCurveTables16[k][i] == i);
  }
  for (int k = 0; k < 4; k++) {
    CHECK(gCurveMax8[k] == 255);
    CHECK(gCurveMax16[k] == 4095);
  }
}

TEST_CASE("curve evaluation cases") {
  ColorCurve hold = EndPointCurve();
  hold.points[10] = MakeCurvePoint(8000, CURVE_HOLD_BACK); // position 128 at 8 bits
  ColorCurve up = EndPointCurve();
  up.points[4] = MakeCurvePoint(3000);                   // position 51
  up.points[10] = MakeCurvePoint(8000, CURVE_HOLD_UP);   // position 128
  ColorCurve light = EndPointCurve();
  light.points[1] = MakeCurvePoint(4000);                // position 13, nudged to 12
  ColorCurve shifted = EndPointCurve();
  shifted.points[10] = MakeCurvePoint(5000, CURVE_SHIFT_RIGHT, 3); // 128 + 3
  struct Case {
    const char *what;
    const ColorCurve *curve;
    int x, percent, nudge, twelveBit, expected;
  } cases[] = {
      {"on a hold-back point its value", &hold, 128, 0, 0, 0, 80000},
      {"before a hold-back point its value", &hold, 60, 0, 0, 0, 80000},
      {"after a hold-back point interpolated", &hold, 255, 0, 0, 0, 100000},
      {"on a hold-up point its value", &up, 128, 0, 0, 0, 80000},
      {"before a hold-up point the previous value", &up, 100, 0, 0, 0, 30000},
      {"a light-ink point sits one step lower", &light, 12, 0, 1, 0, 40000},
      {"without the nudge it is interpolated there", &light, 12, 0, 0, 0, 36923},
      {"percentage steps ignore the nudge", &light, 5, 1, 1, 0, 40000},
      {"a shifted point moves right", &shifted, 131, 0, 0, 0, 50000},
      {"interpolation rounds half up", &up, 25, 0, 0, 0, 14706},
  };
  for (const Case &c : cases) {
    CAPTURE(c.what);
    CHECK(EvaluateCurve(c.x, c.curve->points, c.percent, c.nudge, c.twelveBit) == c.expected);
  }
}

TEST_CASE("light and dark tables follow the compiled maximum of their source") {
  struct Case {
    int m, in, out;
  } cases[] = {{0, 200, 0}, {0, 0, 0}, {255, 77, 38}, {128, 255, 128}, {128, 200, 128},
               {128, 128, 64}, {128, 64, 32}, {128, 0, 0}};
  for (const Case &c : cases) {
    CAPTURE(c.m, c.in);
    uint8_t table[256];
    for (int i = 0; i < 256; i++) table[i] = (uint8_t)(i / 2); // a light ink at half
    FitLightInkTable8(table, c.m);
    CHECK(table[c.in] == c.out);
  }
  uint16_t wide[4096];
  for (int i = 0; i < 4096; i++) wide[i] = (uint16_t)i;
  FitLightInkTable16(wide, 0);
  CHECK(wide[4095] == 0);
  for (int i = 0; i < 4096; i++) wide[i] = (uint16_t)(i / 2);
  FitLightInkTable16(wide, 2048);
  CHECK(wide[4095] == 2048); // above the maximum: the maximum
  CHECK(wide[2048] == 1024);
}

TEST_CASE("black generation tables") {
  memset(gInkBalanceSets, 0, sizeof gInkBalanceSets);
  SECTION("threshold level 255 gives no black") {
    gInkBalanceSets[1] = {1, 100, 255, 100, 100, 1, 100, 0, {}, {}, {}, {}};
    BuildBlackGenerationTables();
    for (int j = 0; j < 256; j++) REQUIRE(gBlackGenerationTables[2][j] == 0);
  }
  SECTION("threshold 0, black 100 %, exponent 100 is the identity, UCR follows") {
    gInkBalanceSets[1] = {1, 0, 0, 100, 100, 1, 50, 0, {}, {}, {}, {}};
    BuildBlackGenerationTables();
    for (int j = 0; j < 256; j++) {
      REQUIRE(gBlackGenerationTables[2][j] == j);
      int half = j / 2 + ((j % 2) && 0); // j x 0.5, halves round down
      REQUIRE(gBlackGenerationTables[3][j] == half);
    }
  }
  memset(gInkBalanceSets, 0, sizeof gInkBalanceSets);
  BuildBlackGenerationTables();
}

TEST_CASE("ink balance with every group at 10000 leaves pixels unchanged") {
  memset(gInkBalanceSets, 0, sizeof gInkBalanceSets);
  gInkBalanceSets[1].EnableBalance = 1;
  for (auto *v : {&gInkBalanceSets[1].GreyBalance[0], &gInkBalanceSets[1].GreyBalance[1],
                  &gInkBalanceSets[1].GreyBalance[2], &gInkBalanceSets[1].RedBalance[0],
                  &gInkBalanceSets[1].RedBalance[1], &gInkBalanceSets[1].GreenBalance[0],
                  &gInkBalanceSets[1].GreenBalance[1], &gInkBalanceSets[1].BlueBalance[0],
                  &gInkBalanceSets[1].BlueBalance[1]})
    *v = 10000;
  BuildInkBalanceTables(1);
  for (int g = 0; g < 4; g++) CHECK(gInkBalanceTables[1].active[g] == 0);
  int c = 200, m = 100, y = 50;
  ApplyInkBalance(&c, &m, &y);
  CHECK((c == 200 && m == 100 && y == 50));
  SECTION("grey at 50 % removes half the grey component") {
    gInkBalanceSets[1].GreyBalance[0] = gInkBalanceSets[1].GreyBalance[1] =
        gInkBalanceSets[1].GreyBalance[2] = 5000;
    BuildInkBalanceTables(1);
    CHECK(gInkBalanceTables[1].active[3] == 1);
    int c2 = 200, m2 = 100, y2 = 100;
    ApplyInkBalance(&c2, &m2, &y2);
    CHECK(c2 == 150);
    CHECK(m2 == 50);
    CHECK(y2 == 50);
  }
  memset(gInkBalanceSets, 0, sizeof gInkBalanceSets);
  BuildInkBalanceTables(1);
}

TEST_CASE("total ink limit cases") {
  struct Case {
    const char *what;
    int limit, floorPercent;
    int in[5], n;
    int out[5];
  } cases[] = {
      {"under the limit nothing changes", 768, 0, {100, 100, 100, 100}, 4, {100, 100, 100, 100}},
      {"300 % on full ink gives 192 each", 768, 0, {255, 255, 255, 255}, 4, {192, 192, 192, 192}},
      {"black floor 100 % keeps K, C M Y share 513", 768, 10000, {255, 255, 255, 255}, 4, {171, 171, 171, 255}},
      {"floor below the scaled black is not used", 768, 5000, {255, 255, 255, 255}, 4, {192, 192, 192, 192}},
      {"a spot channel shares the limit", 768, 0, {255, 255, 255, 255, 255}, 5, {154, 154, 154, 154, 154}},
      {"floor above the limit is clamped to it", 128, 10000, {255, 255, 255, 255}, 4, {0, 0, 0, 128}},
      {"floor above the limit with little colour", 128, 10000, {10, 10, 10, 255}, 4, {0, 0, 0, 128}},
      {"floor equal to the limit", 128, 5000, {255, 255, 255, 255}, 4, {0, 0, 0, 128}},
      {"floor 100 % on black only at 50 %", 128, 10000, {0, 0, 0, 255}, 4, {0, 0, 0, 128}},
      {"12-bit values with the shifted limit", 768 << 4, 0, {4095, 4095, 4095, 4095}, 4, {3072, 3072, 3072, 3072}},
  };
  for (const Case &c : cases) {
    CAPTURE(c.what);
    int v[5];
    memcpy(v, c.in, sizeof v);
    LimitTotalInk(c.limit, c.floorPercent, v, c.n);
    for (int i = 0; i < c.n; i++) {
      CHECK(v[i] == c.out[i]);
      CHECK(v[i] >= 0);
    }
  }
}

TEST_CASE("the derived limit is the percentage in 1/256 clamped to 50..400") {
  CHECK(DeriveInkLimitLevel(300) == 768);
  CHECK(DeriveInkLimitLevel(100) == 256);
  CHECK(DeriveInkLimitLevel(20) == 128);
  CHECK(DeriveInkLimitLevel(500) == 1024);
}

TEST_CASE("the byte ink limit reads the black floor setting") {
  InkLimitBlack[0] = 1;
  InkLimitBlack[1] = 10000;
  uint8_t c = 255, m = 255, y = 255, k = 255;
  ApplyTotalInkLimit(768, &c, &m, &y, &k, nullptr, nullptr, nullptr, nullptr);
  CHECK((c == 171 && m == 171 && y == 171 && k == 255));
  InkLimitBlack[0] = 0;
}

// Runs CorrectInkRow over one pixel of `channels` interleaved bytes.
static std::vector<uint8_t> CorrectOne(std::vector<uint8_t> pixel, int keepBlack = 0, int invert = 0) {
  PlaneRow row = InterleavedRow(pixel, 1, (int)pixel.size());
  CorrectInkRow(&row, (int)pixel.size(), keepBlack, invert, 0);
  return pixel;
}

TEST_CASE("row correction cases") {
  CompileIdentityTables();
  memset(gInkBalanceSets, 0, sizeof gInkBalanceSets);
  BuildBlackGenerationTables();
  InkLimit[0] = 1;
  gJobInkLimit = 768;
  struct Case {
    const char *what;
    std::vector<uint8_t> in;
    int keepBlack, invert;
    std::vector<uint8_t> out;
  } cases[] = {
      {"full ink under a 300 % limit", {255, 255, 255, 255}, 0, 0, {192, 192, 192, 192}},
      {"additive row inverted first", {0, 0, 0, 0}, 0, 1, {192, 192, 192, 192}},
      {"keepBlack inverts C, M, Y only", {0, 0, 0, 255}, 1, 0, {192, 192, 192, 192}},
      {"light values pass", {10, 20, 30, 40}, 0, 0, {10, 20, 30, 40}},
  };
  for (const Case &c : cases) {
    CAPTURE(c.what);
    CHECK(CorrectOne(c.in, c.keepBlack, c.invert) == c.out);
  }
  InkLimit[0] = 0;
}

TEST_CASE("a row of 5 inks is corrected at its own pixel stride") {
  CompileIdentityTables();
  memset(gInkBalanceSets, 0, sizeof gInkBalanceSets);
  BuildBlackGenerationTables();
  // E5 carries a spot ink and takes its own curve (channel 4): make it halve.
  for (int i = 0; i < 256; i++) gCurveTables8[4][i] = (uint8_t)(i / 2);
  NoteJobTablesChanged();
  InkRowOptions o = {};
  o.channels = 5;
  o.limitOn = 1;
  o.limit = 512;
  o.spotInks = 1;
  const int count = 37;
  std::vector<uint8_t> data((size_t)count * 5);
  uint32_t seed = 5;
  for (auto &b : data) b = (uint8_t)NextTestRandom(seed);
  std::vector<uint8_t> want = data;
  for (int p = 0; p < count; p++) {
    int v[5];
    for (int ch = 0; ch < 5; ch++) v[ch] = want[(size_t)p * 5 + ch];
    LimitTotalInk(512, 0, v, 5);
    v[4] /= 2;
    for (int ch = 0; ch < 5; ch++) want[(size_t)p * 5 + ch] = (uint8_t)v[ch];
  }
  PlaneRow row = InterleavedRow(data, count, 5);
  CorrectWith(o, &row);
  CHECK(data == want);
  CompileIdentityTables();
}

TEST_CASE("CMYK black generation applies on the 8-bit road only") {
  CompileIdentityTables();
  memset(gInkBalanceSets, 0, sizeof gInkBalanceSets);
  gInkBalanceSets[1] = {1, 0, 0, 100, 100, 1, 100, 0, {}, {}, {}, {}};
  BuildBlackGenerationTables();
  CompileIdentityTables();
  CHECK(CorrectOne({100, 120, 140, 10}) == std::vector<uint8_t>{0, 20, 40, 110});
  EnsureWideRowBuffer(4);
  std::vector<uint8_t> data = {100, 120, 140, 10};
  PlaneRow row = InterleavedRow(data, 1, 4);
  REQUIRE(CorrectInkRow16(&row, 4, 0, 0) == 1);
  const int want[4] = {100 * 16 + 6, 120 * 16 + 7, 140 * 16 + 8, 10 * 16};
  for (int ch = 0; ch < 4; ch++) CHECK(((uint16_t *)row.channel[ch])[0] == want[ch]);
  memset(gInkBalanceSets, 0, sizeof gInkBalanceSets);
  BuildBlackGenerationTables();
  CompileIdentityTables();
}

TEST_CASE("the 12-bit road widens, limits and curves") {
  CompileIdentityTables();
  InkLimit[0] = 1;
  gJobInkLimit = 768;
  EnsureWideRowBuffer(3);
  std::vector<uint8_t> data = {255, 255, 255, 255, 0, 0, 0, 0, 255, 0, 0, 0};
  PlaneRow row = InterleavedRow(data, 3, 4);
  REQUIRE(CorrectInkRow16(&row, 4, 0, 0) == 1);
  const uint16_t *c = (const uint16_t *)row.channel[0], *k = (const uint16_t *)row.channel[3];
  CHECK(c[0] == 3072);
  CHECK(k[0] == 3072);
  CHECK(c[1] == 0);
  CHECK(c[2] == 4095);
  CHECK(k[2] == 0);
  InkLimit[0] = 0;
}

TEST_CASE("light inks go to their extra slots and sources take the dark curve once") {
  CompileIdentityTables();
  // Light curves: a fixed fraction of the source; dark curves likewise.
  for (int i = 0; i < 256; i++) {
    gCurveTables8[10][i] = (uint8_t)(i / 2);  // light 1
    gCurveTables8[11][i] = (uint8_t)(i / 4);  // light 2
    gCurveTables8[12][i] = (uint8_t)(i / 3);  // dark 1
    gCurveTables8[13][i] = (uint8_t)(i / 5);  // dark 2
  }
  NoteJobTablesChanged();
  struct Case {
    const char *what;
    int spots, sources[2], shared;
    std::vector<uint8_t> in, out;
  } cases[] = {
      {"two light inks from C and M into E5, E6", 0, {0, 1}, 0,
       {120, 200, 9, 9, 0, 0}, {40, 40, 9, 9, 60, 50}},
      {"both light inks from C: one dark curve", 0, {0, 0}, 1,
       {120, 200, 9, 9, 0, 0}, {40, 200, 9, 9, 60, 30}},
      {"after two spot inks the lights start at E7", 2, {0, 1}, 0,
       {120, 200, 9, 9, 7, 7, 0, 0}, {40, 40, 9, 9, 7, 7, 60, 50}},
  };
  for (const Case &c : cases) {
    CAPTURE(c.what);
    InkRowOptions o = {};
    o.channels = (int)c.in.size();
    o.spotInks = c.spots;
    o.lightInks = 2;
    o.lightSource[0] = c.sources[0];
    o.lightSource[1] = c.sources[1];
    o.lightSource[2] = o.lightSource[3] = -1;
    o.lightShared[1] = c.shared;
    o.lightShared[2] = o.lightShared[3] = 1;
    std::vector<uint8_t> pixel = c.in;
    PlaneRow row = InterleavedRow(pixel, 1, (int)pixel.size());
    CorrectWith(o, &row);
    CHECK(pixel == c.out);
  }
  CompileIdentityTables();
}

// Tables that are far from the identity: power curves and a bent
// linearisation, so that every lookup shows.
static void CompileBentTables() {
  JobCurveSettings s = {};
  for (int k = 0; k < CURVE_CHANNELS; k++) {
    for (int i = 0; i < 21; i++) gColorCurves[k].points[i] = MakeCurvePoint(CURVE_POINT_UNSET);
    s.useCurve[k] = k < 4;
    s.exponent[k] = 60 + 30 * (k % 4);
    s.channelMax[k] = k < 18 ? 9000 + 300 * (k % 4) : -1;
  }
  for (int i = 0; i < 4; i++) s.lightSource[i] = i;
  CompileJobColorTables(s);
  for (int ch = 0; ch < 4; ch++) {
    for (int v = 0; v < 256; v++) gLinTables8[ch][v] = (uint8_t)(v * v / 255);
    for (int v = 0; v < 4096; v++) gLinTables16[ch][v] = (uint16_t)(v * (4095 - v / 3) / 4095);
  }
  NoteJobTablesChanged();
}

TEST_CASE("every road of the CMYK row correction matches the per-pixel rule") {
  CompileBentTables();
  memset(gInkBalanceSets, 0, sizeof gInkBalanceSets);
  BuildBlackGenerationTables();
  const int count = 1500;
  EnsureWideRowBuffer(count);
  for (int invert : {0, 1})
    for (int floorPercent : {0, 10000})
      for (int layout : {0, 1, 2}) { // packed pixels, pixels of 6 bytes, planar
        CAPTURE(invert, floorPercent, layout);
        InkRowOptions o = {};
        o.channels = 4;
        o.invert = invert;
        o.limitOn = 1;
        o.limit = DeriveInkLimitLevel(250);
        o.blackFloor = floorPercent;
        InkRowPlan *plan8 = new InkRowPlan, *plan16 = new InkRowPlan;
        BuildInkRowPlan(o, 0, plan8);
        BuildInkRowPlan(o, 1, plan16);
        int step = layout == 0 ? 4 : layout == 1 ? 6 : 1;
        std::vector<uint8_t> data((size_t)count * 6 + 8);
        uint32_t seed = (uint32_t)(layout * 10 + invert * 3 + floorPercent);
        for (auto &b : data) b = (uint8_t)NextTestRandom(seed);
        std::vector<uint8_t> copy = data;
        auto makeRow = [&](std::vector<uint8_t> &d) {
          PlaneRow row = {};
          row.pixelCount = count;
          row.step = (uint16_t)step;
          for (int ch = 0; ch < 4; ch++) row.channel[ch] = d.data() + (step == 1 ? (size_t)ch * count : ch);
          return row;
        };
        auto sampleAt = [&](const std::vector<uint8_t> &d, int ch, int i) {
          return d[(step == 1 ? (size_t)ch * count : ch) + (size_t)i * step];
        };
        PlaneRow row8 = makeRow(data);
        CorrectInkRowWithPlan(&row8, *plan8);
        PlaneRow row16 = makeRow(copy);
        REQUIRE(CorrectInkRow16WithPlan(&row16, 4, invert, *plan16) == 1);
        std::vector<uint8_t> original((size_t)count * 6 + 8);
        seed = (uint32_t)(layout * 10 + invert * 3 + floorPercent);
        for (auto &b : original) b = (uint8_t)NextTestRandom(seed);
        for (int i = 0; i < count; i++) {
          int v8[4], v16[4];
          for (int ch = 0; ch < 4; ch++) {
            int d = sampleAt(original, ch, i);
            v8[ch] = invert ? 255 - d : d;
            int e = v8[ch] << 4;
            v16[ch] = e | (e >> 8);
          }
          LimitTotalInk(o.limit, floorPercent, v8, 4);
          LimitTotalInk(o.limit << 4, floorPercent, v16, 4);
          for (int ch = 0; ch < 4; ch++) {
            REQUIRE(sampleAt(data, ch, i) == gCurveTables8[ch][gLinTables8[ch][v8[ch]]]);
            REQUIRE(((const uint16_t *)row16.channel[ch])[i] ==
                    gCurveTables16[ch][gLinTables16[ch][v16[ch]]]);
          }
        }
        delete plan8;
        delete plan16;
      }
  CompileIdentityTables();
}

TEST_CASE("the job tables are compiled from the settings") {
  for (int k = 0; k < CURVE_CHANNELS; k++)
    for (int i = 0; i < 21; i++) gColorCurves[k].points[i] = MakeCurvePoint(CURVE_POINT_UNSET);
  int16_t savedDensity[10];
  memcpy(savedDensity, InkDensity, sizeof savedDensity);
  for (int k = 0; k < 10; k++) InkDensity[k] = 10000;
  InkDensity[0] = 5000;
  BlackUseCurve = 1;
  BlackCurveValue = 200;
  gThresholdRowCounter = 17;
  BuildJobColorTables();
  CHECK(gCurveTables8[0][255] == 128);     // cyan at 50 % density
  CHECK(gCurveTables8[3][128] == 64);      // black squared
  CHECK(gCurveTables8[1][77] == 77);       // magenta untouched
  CHECK(gCurveMax8[0] == 128);
  CHECK((gColorCurves[0].points[0] & 0xFFFF) == 0);      // end points forced
  CHECK((gColorCurves[0].points[20] & 0xFFFF) == 10000);
  CHECK(gThresholdRowCounter == 0);
  BlackUseCurve = 0;
  BlackCurveValue = 100;
  // A settings file without InkDensity leaves the maxima at 0: full ink.
  memset(InkDensity, 0, sizeof InkDensity);
  BuildJobColorTables();
  CHECK(gCurveTables8[0][255] == 255);
  CHECK(gCurveTables8[3][200] == 200);
  CHECK(gCurveMax8[3] == 255);
  memcpy(InkDensity, savedDensity, sizeof savedDensity);
  CompileIdentityTables();
}
