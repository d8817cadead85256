// Threshold and ordered-dither screening: packing against a per-pixel
// reference, coverage of flat tints, counter wrap, and the Finish dispatch.
#include <catch2/catch.hpp>
#include <string.h>
#include "BandTestSupport.h"
#include "colour/BandExternals.h"
#include "colour/Screening.h"

// Packed bytes of one channel lie step bytes apart, with the leftmost pixel in the top bit. For j
// = 9 and step 4 this reads bit 6 of p[4].
static int Bit(const uint8_t *p, int step, int j) {
  return p[(size_t)(j / 8) * step] >> (7 - j % 8) & 1;
}

// The pointers sit in a static array that is refilled on each call, so the result outlives the
// call. Matrix numbers count from 1, hence the - 1.
static const uint8_t *const *JobMatrices() {
  static const uint8_t *m[8];
  InitThresholdMatrices();
  int numbers[8];
  GetThresholdMatrixNumbers(numbers);
  for (int i = 0; i < 8; i++) m[i] = gThresholdMatrices[numbers[i] - 1];
  return m;
}

TEST_CASE("threshold matrices hold 1..255 evenly and differ between channels") {
  InitThresholdMatrices();
  for (int m = 0; m < 8; m++) {
    int counts[256] = {};
    for (int i = 0; i < 65536; i++) counts[gThresholdMatrices[m][i]]++;
    CHECK(counts[0] == 0);
    // 65536 is 255 x 257 + 1, so an even spread gives one value 258 cells and the others 257.
    for (int v = 1; v < 256; v++) REQUIRE((counts[v] == 257 || counts[v] == 258));
  }
  for (int a = 0; a < 8; a++)
    for (int b = a + 1; b < 8; b++) {
      int same = 0;
      for (int i = 0; i < 65536; i++) same += gThresholdMatrices[a][i] == gThresholdMatrices[b][i];
      CHECK(same < 65536 / 64); // about 1 in 255 by chance
    }
}

TEST_CASE("threshold packing matches the per-pixel rule at every width and step") {
  const uint8_t *const *matrices = JobMatrices();
  for (int count : {1, 5, 8, 10, 15, 16, 17, 63, 255, 256, 257, 700})
    for (int step : {1, 4, 5}) {
      CAPTURE(count, step);
      // The widths also choose the matrix row: 256 gives row 0, 257 row 1 and 700 row 188.
      int counter = count % 256;
      uint32_t seed = (uint32_t)count * 7 + step;
      std::vector<uint8_t> data((size_t)count * (step == 1 ? 8 : step) + 8);
      for (auto &b : data) b = (uint8_t)NextTestRandom(seed);
      // Packing overwrites the row in place, so the reference has to read the pixel values from
      // this copy.
      std::vector<uint8_t> before = data;
      PlaneRow row = {};
      row.pixelCount = count;
      row.step = (uint16_t)step;
      int channels = step == 1 ? 6 : step;
      for (int ch = 0; ch < channels && ch < 8; ch++)
        row.channel[ch] = data.data() + (step == 1 ? (size_t)ch * count : (size_t)ch);
      REQUIRE(ThresholdScreenRow(&row, counter, matrices) == 1);
      for (int ch = 0; ch < channels; ch++) {
        size_t base = step == 1 ? (size_t)ch * count : (size_t)ch;
        const uint8_t *thr = matrices[ch] + counter * 256;
        for (int j = 0; j < count; j++) {
          int v = before[base + (size_t)j * step];
          // A value of 255 gives 0 < thr, true for every threshold from 1 up; 0 gives 255 < thr,
          // which no byte meets. A value of 100 prints under thresholds 156 to 255, 100 of the 255
          // values.
          REQUIRE(Bit(data.data() + base, step, j) == (255 - v < thr[j % 256]));
        }
        // The unused low bits of the last byte must be clear: with 10 pixels these are bits 10 to
        // 15.
        for (int j = count; j < (count + 7) / 8 * 8; j++) REQUIRE(Bit(data.data() + base, step, j) == 0);
      }
    }
}

TEST_CASE("flat tints screen to v/255 coverage with the threshold matrices") {
  const int width = 4096, rows = 512;
  std::vector<uint8_t> data(width * 4);
  for (int v : {0, 1, 16, 64, 128, 191, 254, 255}) {
    CAPTURE(v);
    long long dots = 0;
    for (int r = 0; r < rows; r++) {
      // The row is filled again each time because screening has replaced the tint with packed
      // bits.
      memset(data.data(), v, data.size());
      PlaneRow row = InterleavedRow(data, width, 4);
      ThresholdScreenRow(&row, r, JobMatrices());
      for (int ch = 0; ch < 4; ch++)
        for (int k = 0; k < width / 8; k++) dots += __builtin_popcount(data[(size_t)k * 4 + ch]);
    }
    double coverage = (double)dots / (4.0 * width * rows);
    // A tint of 128 passes thresholds 128 to 255, which is 32896 or 32897 cells of a matrix, or
    // 0.50195 against 128/255 = 0.50196.
    CHECK(std::abs(coverage - v / 255.0) <= 0.001);
    if (v == 0) CHECK(dots == 0);
    if (v == 255) CHECK(dots == 4LL * width * rows);
  }
}

TEST_CASE("ordered dither gives exactly v of 256 dots per tile") {
  for (int v = 0; v < 256; v++) {
    // Starting at row 0 lets the 16 rows below cover one whole tile, after which the counter is
    // back at 0.
    gDitherRowCounter = 0;
    int dots = 0;
    for (int r = 0; r < 16; r++) {
      std::vector<uint8_t> data(16 * 4, (uint8_t)v);
      PlaneRow row = InterleavedRow(data, 16, 4);
      ScreenRowOrderedDitherPacked(&row);
      for (int ch = 0; ch < 4; ch++)
        dots += __builtin_popcount(data[ch]) + __builtin_popcount(data[4 + ch]);
    }
    // The four channels give v dots each. At 255 that is 1020 of 1024, so one pixel of a tile
    // stays bare even at full tint.
    REQUIRE(dots == 4 * v);
  }
  CHECK(gDitherRowCounter == 0);
}

TEST_CASE("the unpacked ordered dither sets 255 where the packed one sets a bit") {
  for (int v : {0, 30, 128, 255}) {
    gDitherRowCounter = 3;
    std::vector<uint8_t> a(40, (uint8_t)v), b(40, (uint8_t)v);
    PlaneRow ra = InterleavedRow(a, 10, 4), rb = InterleavedRow(b, 10, 4);
    ScreenRowOrderedDitherPacked(&ra);
    // The packed call has advanced the shared counter; without this the two rows would use
    // different dither rows.
    gDitherRowCounter = 3;
    ScreenRowOrderedDither(&rb);
    for (int ch = 0; ch < 4; ch++)
      for (int j = 0; j < 10; j++) REQUIRE(Bit(&a[ch], 4, j) == (b[j * 4 + ch] == 255));
  }
}

TEST_CASE("screen counters wrap at 256 matrix rows and 16 dither rows") {
  ResetScreenRowCounters();
  std::vector<uint8_t> first(64 * 4), later(64 * 4);
  // This makes 257 rows. The last one uses matrix row 0 again, so it must equal the first and
  // leave the counter at 1.
  for (int r = 0; r <= 256; r++) {
    std::vector<uint8_t> &target = r == 0 ? first : later;
    std::fill(target.begin(), target.end(), (uint8_t)100);
    PlaneRow row = InterleavedRow(target, 64, 4);
    ThresholdScreenPlanes(&row, &gThresholdRowCounter);
  }
  CHECK(gThresholdRowCounter == 1);
  CHECK(first == later);
  for (int r = 0; r <= 16; r++) {
    std::vector<uint8_t> &target = r == 0 ? first : later;
    std::fill(target.begin(), target.end(), (uint8_t)100);
    PlaneRow row = InterleavedRow(target, 64, 4);
    ScreenRowOrderedDitherPacked(&row);
  }
  CHECK(gDitherRowCounter == 1);
  CHECK(first == later);
}

TEST_CASE("a 10-pixel row packs into 2 bytes, pixels 8 and 9 in the top bits") {
  std::vector<uint8_t> data(10, 255);
  data[9] = 0;
  PlaneRow row = {};
  row.pixelCount = 10;
  row.step = 1;
  uint8_t k[10], m[10], y[10];
  memset(k, 0, 10);
  memset(m, 0, 10);
  memset(y, 0, 10);
  row.channel[0] = data.data();
  row.channel[1] = m;
  row.channel[2] = y;
  row.channel[3] = k;
  // The counter is not reset here: 255 prints and 0 stays blank under every threshold, so the
  // matrix row makes no difference.
  ThresholdScreenPlanes(&row, &gThresholdRowCounter);
  CHECK(data[0] == 0xFF);
  CHECK(data[1] == 0x80);
  CHECK(m[0] == 0);
  CHECK(m[1] == 0);
}

TEST_CASE("screening without C, M, Y or K is refused") {
  std::vector<uint8_t> data(64, 200);
  PlaneRow row = InterleavedRow(data, 16, 4);
  row.channel[3] = nullptr;
  std::vector<uint8_t> before = data;
  CHECK(ThresholdScreenPlanes(&row, &gThresholdRowCounter) == 0);
  // Both screens return 0 before writing, so a refused row keeps its unpacked pixels.
  CHECK(ScreenRowOrderedDitherPacked(&row) == 0);
  CHECK(data == before);
}

TEST_CASE("Finish chooses the screen") {
  struct Case {
    int finish, cmyk, antialias, changed;
  } cases[] = {{FINISH_DRAFT, 354, 0, 1}, {FINISH_SMOOTH, 354, 0, 1}, {FINISH_MATTE, 354, 0, 0},
               {FINISH_HALFTONE, 354, 0, 0}};
  for (const Case &c : cases) {
    CAPTURE(c.finish);
    Finish = c.finish;
    CMYK = c.cmyk;
    gJobAntialias = c.antialias;
    std::vector<uint8_t> data(64, 200);
    std::vector<uint8_t> before = data;
    PlaneRow row = InterleavedRow(data, 16, 4);
    ScreenBandRow(&row);
    // ScreenBandRow takes its choice from the globals set above; an untouched buffer shows that
    // the finish applies no screen here.
    CHECK((data != before) == (c.changed != 0));
  }
  Finish = FINISH_SMOOTH;
}

TEST_CASE("nibble packing puts two levels per byte") {
  InitThresholdMatrices();
  std::vector<uint8_t> data = {0, 255, 17, 136, 255};
  PlaneRow row = {};
  row.pixelCount = 5;
  row.step = 1;
  row.channel[0] = data.data();
  PackRowToNibbles(&row);
  // The first pixel of a pair goes into the high nibble: 0 and 255 give 0x0F.
  CHECK(data[0] == 0x0F);
  CHECK(data[1] == (gNibbleLevels[17] << 4 | gNibbleLevels[136]));
}

TEST_CASE("bit reversal leaves 0 and 255 and reverses the rest") {
  uint8_t b[4] = {0, 255, 0x01, 0xC4};
  ReverseBitsInBytes(b, 4);
  CHECK(b[0] == 0);
  CHECK(b[1] == 255);
  // 0xC4 is 11000100, which reads 00100011 or 0x23 backwards.
  CHECK(b[2] == 0x80);
  CHECK(b[3] == 0x23);
}

TEST_CASE("the same page screened twice gives identical bytes") {
  const int width = 300, rows = 300;
  std::vector<uint8_t> page((size_t)width * rows * 4);
  uint32_t seed = 42;
  for (auto &b : page) b = (uint8_t)NextTestRandom(seed);
  for (int finish : {FINISH_SMOOTH, FINISH_DRAFT}) {
    CAPTURE(finish);
    Finish = (int16_t)finish;
    std::vector<uint8_t> runs[2];
    for (auto &out : runs) {
      // Without the reset the second run would start elsewhere in the pattern: 300 rows leave a
      // 256-row counter at 44 and a 16-row counter at 12.
      ResetScreenRowCounters();
      out = page;
      for (int r = 0; r < rows; r++) {
        std::vector<uint8_t> row8(out.begin() + (size_t)r * width * 4, out.begin() + (size_t)(r + 1) * width * 4);
        PlaneRow row = InterleavedRow(row8, width, 4);
        REQUIRE(ScreenBandRow(&row) == 1);
        std::copy(row8.begin(), row8.end(), out.begin() + (size_t)r * width * 4);
      }
    }
    CHECK(runs[0] == runs[1]);
    // Guards against a screen that does nothing, which would also give two identical runs.
    CHECK(runs[0] != page);
  }
  Finish = FINISH_SMOOTH;
}
