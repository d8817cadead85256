// Row layout: mirroring at every depth, widening and narrowing of samples,
// interleaving, inversion and the level stretch, checked against plain
// per-pixel references.
#include <catch2/catch.hpp>
#include <string.h>
#include "BandTestSupport.h"
#include "colour/RowLayout.h"

// The widths lie below, at and above 8 and 16, where code working in blocks changes to its
// remainder. Odd widths also have a middle sample that must stay in place.
static const int kCounts[] = {1, 2, 3, 7, 8, 9, 10, 15, 16, 17, 31, 33, 100, 1001};

TEST_CASE("8-bit mirroring reverses every present channel at the row's step") {
  for (int count : kCounts)
    for (int step : {1, 4, 5, 8})
      for (int channels : {4, 5, 8})
        for (int noBlack : {0, 1}) {
          // An interleaved pixel cannot hold more channels than its step, so those combinations
          // are skipped. Step 1 is planar and takes every channel count.
          if (step > 1 && step < channels) continue;
          CAPTURE(count, step, channels, noBlack);
          // The seed depends on the width and step alone, so a failing case gives the same data on
          // every run.
          uint32_t seed = (uint32_t)(count * 131 + step);
          // Eight planes of count bytes, or count pixels of up to eight bytes, both fit into this
          // size.
          std::vector<uint8_t> data((size_t)count * step * 8 + 8);
          for (auto &b : data) b = (uint8_t)NextTestRandom(seed);
          std::vector<uint8_t> before = data;
          // Planar rows keep each channel in its own stretch of the buffer.
          uint8_t *ch[8];
          for (int c = 0; c < 8; c++)
            ch[c] = step == 1 ? data.data() + (size_t)c * count : data.data() + (c < step ? c : 0);
          int used = step == 1 ? 8 : step;
          // Channels beyond the pixel are passed as null. A planar row passes all eight even when
          // fewer are to be mirrored, which shows that the surplus ones are left alone.
          MirrorRow(count, step, ch[0], ch[1], ch[2], ch[3], used > 4 ? ch[4] : nullptr,
                    used > 5 ? ch[5] : nullptr, used > 6 ? ch[6] : nullptr,
                    used > 7 ? ch[7] : nullptr, 0, channels, noBlack);
          for (int c = 0; c < used; c++) {
            // Black stays put when noBlack is set, and an extra channel moves if it lies below the
            // channel count. With 5 channels, channel 4 is mirrored and channels 5 to 7 are not.
            bool mirrored = (c != 3 || !noBlack) && (c < 4 || c < channels);
            size_t base = step == 1 ? (size_t)c * count : (size_t)c;
            for (int i = 0; i < count; i++) {
              uint8_t want = before[base + (size_t)(mirrored ? count - 1 - i : i) * step];
              REQUIRE(data[base + (size_t)i * step] == want);
            }
          }
        }
}

// Pixel 0 is the highest bit of the first byte. With step 3, pixel 9 is in the byte at offset 3,
// shifted down by 6.
static int BitAt(const uint8_t *p, int step, int j) {
  return p[(size_t)(j / 8) * step] >> (7 - j % 8) & 1;
}

TEST_CASE("1-bit mirroring keeps the row in place for every width") {
  for (int count = 1; count <= 70; count++)
    for (int step : {1, 3}) {
      CAPTURE(count, step);
      int bytes = (count + 7) / 8;
      std::vector<uint8_t> plane((size_t)bytes * step + 4, 0xEE);
      uint32_t seed = (uint32_t)count;
      for (int k = 0; k < bytes; k++) plane[(size_t)k * step] = (uint8_t)NextTestRandom(seed);
      // Padding bits of the last byte are 0 in a packed row.
      if (count % 8) plane[(size_t)(bytes - 1) * step] &= (uint8_t)(0xFF00 >> (count % 8));
      std::vector<uint8_t> before = plane;
      uint8_t *p = plane.data();
      // The last argument leaves black out. A fourth mirror of the shared plane would undo the
      // third and bring the row back to where it started.
      MirrorRow(count, step, p, p, p, p, nullptr, nullptr, nullptr, nullptr, 1, 4, 1);
      // C, M and Y share the plane here: three mirrors are one mirror.
      for (int j = 0; j < count; j++)
        REQUIRE(BitAt(p, step, j) == BitAt(before.data(), step, count - 1 - j));
      // Mirroring whole bytes would move the padding to the front, so the row must also be
      // shifted. The unused bits have to end up as 0 again.
      for (int j = count; j < bytes * 8; j++) REQUIRE(BitAt(p, step, j) == 0);
      // Bytes between the packed bytes are not touched.
      for (size_t i = 0; i < plane.size(); i++)
        if (step > 1 && i % step) REQUIRE(plane[i] == before[i]);
    }
}

TEST_CASE("a 16-pixel 1-bit row mirrors to the bit reversal of its two bytes") {
  uint8_t row[2] = {0x12, 0xC4};
  // Channels passed as null are skipped, so a row with a single plane is valid.
  MirrorRow(16, 1, row, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 4, 0);
  CHECK(row[0] == 0x23); // reversal of 0xC4
  CHECK(row[1] == 0x48); // reversal of 0x12
}

TEST_CASE("16-bit mirroring reverses the samples of each channel") {
  for (int count : kCounts)
    for (int step : {1, 4}) {
      CAPTURE(count, step);
      std::vector<uint16_t> data((size_t)count * step * 8);
      // The factor is odd, so the values stay distinct over the 32032 samples of the largest case,
      // and a sample in the wrong place cannot go unnoticed.
      for (size_t i = 0; i < data.size(); i++) data[i] = (uint16_t)(i * 7919);
      std::vector<uint16_t> before = data;
      uint16_t *ch[8];
      for (int c = 0; c < 8; c++) ch[c] = step == 1 ? data.data() + (size_t)c * count : data.data() + c % 4;
      // The channel count is 5 in both layouts, but the row with step 4 has no fifth channel and
      // passes null for it.
      MirrorRow16(count, step, ch[0], ch[1], ch[2], ch[3], step == 1 ? ch[4] : nullptr, nullptr,
                  nullptr, nullptr, 5);
      int used = step == 1 ? 5 : 4;
      for (int c = 0; c < used; c++)
        for (int i = 0; i < count; i++) {
          size_t base = step == 1 ? (size_t)c * count : (size_t)c;
          REQUIRE(data[base + (size_t)i * step] == before[base + (size_t)(count - 1 - i) * step]);
        }
      if (step == 1)
        for (size_t i = 5 * (size_t)count; i < data.size(); i++) REQUIRE(data[i] == before[i]);
    }
}

TEST_CASE("widening to 16 bits maps, pads and aligns every channel") {
  struct Case {
    int shift, invert, in, out;
  } cases[] = {
      {4, 0, 0, 0}, {4, 0, 128, 2056}, {4, 0, 255, 4095}, {-1, 0, 128, 2056},
      {-1, 1, 0, 4095}, {-1, 1, 255, 0}, {8, 0, 0x80, 0x8080}, {8, 0, 255, 0xFFFF}, {0, 0, 77, 77},
  };
  for (int count : kCounts) {
    // Widening writes into a shared buffer and does not enlarge it, so it has to be made large
    // enough for the width first.
    EnsureWideRowBuffer(count);
    for (const Case &c : cases) {
      CAPTURE(count, c.shift, c.invert, c.in);
      std::vector<uint8_t> data((size_t)count * 5, (uint8_t)c.in);
      PlaneRow row = InterleavedRow(data, count, 5);
      row.channel[2] = nullptr; // an absent channel becomes zeros
      REQUIRE(ExpandRowTo16Bit(&row, 5, c.shift, c.invert) == 1);
      // The input is interleaved with step 5, but the widened row is planar, each channel with its
      // own run of samples.
      CHECK(row.step == 1);
      CHECK((row.state & PLANEROW_16BIT) != 0);
      int padded = PaddedRowLength(count);
      CHECK(padded % 16 == 0);
      // At least 16 spare samples follow the row, and the length is a multiple of 16: 100 pixels
      // need at least 128 samples.
      CHECK(padded >= count + 16);
      for (int ch = 0; ch < 5; ch++) {
        const uint16_t *s = (const uint16_t *)row.channel[ch];
        REQUIRE(((uintptr_t)s & 15) == 0);
        // The padding must be zero and not a repeat of the last pixel, and an absent channel is
        // zero along its whole length.
        for (int i = 0; i < padded; i++)
          REQUIRE(s[i] == (i < count && ch != 2 ? c.out : 0));
      }
      for (int ch = 5; ch < 8; ch++) CHECK(row.channel[ch] == nullptr);
    }
  }
}

TEST_CASE("widening refuses a missing or short wide row buffer") {
  std::vector<uint8_t> data(400, 9);
  PlaneRow row = InterleavedRow(data, 100, 4);
  uint8_t *saved = gWideRowBuffer;
  size_t savedBytes = gWideRowBufferBytes;
  // One byte less than needed is enough for a refusal, so the limit is exact.
  gWideRowBufferBytes = WideRowBufferBytesFor(100, 4) - 1;
  CHECK(ExpandRowTo16Bit(&row, 4, 4, 0) == 0);
  gWideRowBuffer = nullptr;
  CHECK(ExpandRowTo16Bit(&row, 4, 4, 0) == 0);
  // A refused row is left as it was: the step is still that of the 8-bit pixels.
  CHECK(row.step == 4);
  gWideRowBuffer = saved;
  gWideRowBufferBytes = savedBytes;
}

TEST_CASE("narrowing 9..16-bit samples rounds from 10 bits up") {
  struct Case {
    int bits, swap;
    uint16_t in;
    int out;
  } cases[] = {
      {10, 0, 0x3FF, 255}, {10, 0, 0x001, 0}, {10, 0, 0x002, 1}, {10, 0, 0x201, 128},
      {9, 0, 0x1FF, 255},  {9, 0, 0x101, 128}, {9, 0, 0x001, 0},  {16, 0, 0x7F80, 128},
      {16, 0, 0x7F7F, 127}, {16, 1, 0x807F, 128}, {12, 0, 0xFFF, 255}, {12, 0, 0xFF8, 255},
  };
  for (const Case &c : cases)
    for (int channels : {1, 3, 4}) {
      CAPTURE(c.bits, c.in, channels);
      int count = 9;
      std::vector<uint8_t> data((size_t)count * channels * 2);
      for (size_t i = 0; i < data.size(); i += 2) {
        // The low byte is written first, so the layout is fixed and the swap case is the one with
        // the high byte in front.
        data[i] = (uint8_t)(c.in & 0xFF);
        data[i + 1] = (uint8_t)(c.in >> 8);
      }
      PlaneRow row = {};
      row.pixelCount = count;
      row.step = (uint16_t)channels;
      for (int ch = 0; ch < channels; ch++) row.channel[ch] = data.data() + ch;
      ReduceRow16To8(&row, channels, c.bits, c.swap);
      // The 8-bit result is packed from the start of the same buffer, so it fills the first half
      // of the original 16-bit data.
      for (int p = 0; p < count; p++)
        for (int ch = 0; ch < channels; ch++) REQUIRE(data[(size_t)p * channels + ch] == c.out);
    }
}

TEST_CASE("interleaving packs the present channels into wider pixels") {
  for (int count : kCounts)
    for (int channels : {5, 6, 8})
      for (int present : {4, 5, 6, 8}) {
        CAPTURE(count, channels, present);
        std::vector<std::vector<uint8_t>> planes(8, std::vector<uint8_t>(count));
        for (int ch = 0; ch < 8; ch++)
          for (int i = 0; i < count; i++) planes[ch][i] = (uint8_t)(ch * 40 + i);
        PlaneRow row = PlanarRow(planes, count);
        PlaneRow before = row;
        // The filler differs from 0, so the zeros expected for missing channels must really have
        // been written.
        std::vector<uint8_t> buffer((size_t)count * 8, 0xAA);
        InterleaveRowChannels(&row, buffer.data(), channels, present);
        // Enough channels are present already, so the row keeps its planes and step unchanged.
        if (present >= channels) {
          CHECK(memcmp(&row, &before, sizeof row) == 0);
          continue;
        }
        CHECK(row.step == channels);
        for (int i = 0; i < count; i++)
          for (int ch = 0; ch < channels; ch++)
            REQUIRE(buffer[(size_t)i * channels + ch] == (ch < present ? planes[ch][i] : 0));
        // The row now points into the given buffer, which therefore has to live as long as the row
        // is used.
        for (int ch = 0; ch < 8; ch++)
          CHECK(row.channel[ch] == (ch < channels ? buffer.data() + ch : nullptr));
      }
}

TEST_CASE("inverting interleave writes inverted pixels sized by the channel count") {
  struct Case {
    int channels, extras, size;
  } cases[] = {{4, 0, 4}, {5, 1, 5}, {6, 0, 6}, {6, 1, 6}, {7, 2, 7}, {8, 4, 8}, {8, 0, 8}};
  for (const Case &c : cases) {
    CAPTURE(c.channels, c.extras);
    int count = 13;
    std::vector<uint8_t> src((size_t)count * 8);
    for (size_t i = 0; i < src.size(); i++) src[i] = (uint8_t)(i * 3);
    uint8_t *p[8];
    for (int ch = 0; ch < 8; ch++) p[ch] = ch < 4 + c.extras ? src.data() + ch : nullptr;
    std::vector<uint8_t> dst((size_t)count * 8 + 1, 0x55);
    InvertInterleaveInkRow(count, 8, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], dst.data(), 0,
                           c.channels);
    for (int i = 0; i < count; i++)
      for (int ch = 0; ch < c.size; ch++) {
        int want = ch < 4 + c.extras ? 255 - src[(size_t)i * 8 + ch] : 0;
        REQUIRE(dst[(size_t)i * c.size + ch] == want);
      }
    // The byte behind the last pixel must keep its filler. With 8 channels this is the one extra
    // byte of the buffer.
    CHECK(dst[(size_t)count * c.size] == 0x55);
  }
}

TEST_CASE("inverting without a destination inverts the present channels in place") {
  std::vector<uint8_t> data = {0, 1, 2, 3, 250, 251, 252, 253};
  // Channel 2 is null, so its values 2 and 252 stay, while the others become 255 minus themselves,
  // as 250 becomes 5.
  InvertInterleaveInkRow(2, 4, &data[0], &data[1], nullptr, &data[3], nullptr, nullptr, nullptr,
                         nullptr, nullptr, 0, 4);
  CHECK(data == std::vector<uint8_t>{255, 254, 2, 252, 5, 4, 252, 2});
}

TEST_CASE("extra channels are inverted from channel 3 or 4 up to the job's samples") {
  struct Case {
    int grey, rgb, samples;
    std::vector<int> inverted;
  } cases[] = {{1, 0, 6, {}}, {0, 1, 5, {3, 4}}, {0, 0, 6, {4, 5}}, {0, 0, 4, {}}};
  for (const Case &c : cases) {
    std::vector<uint8_t> data(16, 10);
    PlaneRow row = InterleavedRow(data, 2, 8);
    InvertExtraChannels(&row, c.grey, c.rgb, c.samples);
    for (int ch = 0; ch < 8; ch++) {
      bool inv = std::find(c.inverted.begin(), c.inverted.end(), ch) != c.inverted.end();
      CHECK(data[ch] == (inv ? 245 : 10));
      CHECK(data[8 + ch] == (inv ? 245 : 10));
    }
  }
}

TEST_CASE("the level stretch maps below low to 0, above high to 255, linear between") {
  struct Case {
    int low, high, in, out;
  } cases[] = {
      {0, 255, 0, 0},   {0, 255, 77, 77},  {0, 255, 255, 255}, {50, 150, 50, 0},
      {50, 150, 150, 255}, {50, 150, 100, 128}, {50, 150, 10, 0}, {50, 150, 200, 255},
      {150, 50, 100, 127}, {150, 50, 10, 255}, {150, 50, 200, 0}, {100, 100, 100, 0},
  };
  for (const Case &c : cases) {
    CAPTURE(c.low, c.high, c.in);
    uint8_t values[12];
    memset(values, c.in, sizeof values);
    // Two pixels of six bytes, with channel 4 absent: its bytes lie between stretched ones and
    // must keep their value.
    uint8_t *ch[10] = {values, values + 1, values + 2, values + 3, nullptr,
                       values + 5, nullptr, nullptr, nullptr, nullptr};
    StretchChannelRange(2, 6, c.low, c.high, ch);
    for (int i : {0, 1, 2, 3, 5, 6, 7, 8, 9, 11}) REQUIRE(values[i] == c.out);
    CHECK(values[4] == c.in);
  }
}
