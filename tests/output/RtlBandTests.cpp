// The RTL raster writer checked by decoding its streams: rows of a band
// through WritePrinterBand decode back to the same planes, packed and
// plain, for the HP, NovaJet, Roland and Zelko families; the Zelko raw
// block declares exactly the bytes its rows carry, also with an offset that
// straddles a byte; PackBits against a plain reference encoder; packed rows
// expanded for the preview; Mimaki and Marlo rows (one raster command per
// colour row) decode back to their planes, with each model's set-up and end.
#include <catch2/catch.hpp>

#include <map>

#include <algorithm>
#include <cstdio>

#include "FamilyTestSupport.h"
#include "pipeline/BandRender.h"
#include "pipeline/JobFile.h"
#include "pipeline/RowReader.h"
#include "pipeline/JobFileSource.h"
#include "pipeline/BandBuffer.h"
#include "pipeline/SeparationFiles.h"
#include "shell/Files.h"
#include "support/LineRecorder.h"
#include "support/MessageBoxRecorder.h"
#include "resources/plovadlg.h"
#include "output/WriterNeighbours.h"
#include "support/MarloDecoder.h"
#include "support/RtlDecoder.h"

namespace {

// A linear congruential step modulo 2^32. The shift drops the lowest eight bits, which repeat with
// short periods in such a generator, so callers get 24-bit values. One seed gives one sequence, so
// a failing band can be made again.
uint32_t NextRandom(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// Screened-looking rows: runs of ink and of paper of random lengths, and
// stretches of noise, per channel.
struct BandRows {
  // Step 1 is planar: channel c fills width bytes from c * width. Another step is read as
  // interleaved, pixel x at x * channels + c, so the step must then equal the channel count,
  // because Load hands the step to the writer while the index uses channels. With width 203 and 4
  // channels, channel 2 of pixel 5 lies at 411 planar and at 22 interleaved.
  int width, rows, step, channels;
  std::vector<std::vector<uint8_t>> samples; // [row] -> interleaved or planar samples
  BandRows(int width_, int rows_, int step_, uint32_t seed, int channels_ = 4)
      : width(width_), rows(rows_), step(step_), channels(channels_) {
    // The draws go row by row and channel by channel whatever the step, so a planar and an
    // interleaved band of one seed hold the same picture.
    uint32_t state = seed;
    for (int r = 0; r < rows; ++r) {
      std::vector<uint8_t> row((size_t)width * channels);
      for (int c = 0; c < channels; ++c) {
        int x = 0;
        while (x < width) {
          // Runs are 1 to 60 pixels long, and the inner loop cuts the last one at the row's end.
          int length = 1 + (int)(NextRandom(state) % 60);
          // Kind 0 is paper, 1 is solid ink and 2 is noise, which draws once more for each pixel.
          int kind = (int)(NextRandom(state) % 3);
          for (int i = 0; i < length && x < width; ++i, ++x) {
            uint8_t v = kind == 0 ? 0 : kind == 1 ? 255 : (NextRandom(state) & 1) ? 255 : 0;
            row[step == 1 ? (size_t)c * width + x : (size_t)x * channels + c] = v;
          }
        }
      }
      samples.push_back(row);
    }
  }
  // Samples are 0 or 255, so the threshold of 128 just turns them into a bool; the index must
  // match the one the constructor filled with.
  bool Ink(int r, int channel, int x) const {
    return samples[r][step == 1 ? (size_t)channel * width + x : (size_t)x * channels + channel] >= 128;
  }
  // Points a plane row at a fresh copy of row r (the writer packs in place).
  void Load(int r, std::vector<uint8_t>& copy, PlaneRow* row) const {
    // The channel pointers set below point into this copy, so they hold until the next Load into
    // it, and the copy must outlive the use of the row.
    copy = samples[r];
    // Channels beyond the band's own stay null, and so do the fields not set here.
    memset(row, 0, sizeof *row);
    row->pixelCount = width;
    row->step = (uint16_t)step;
    for (int c = 0; c < channels; ++c)
      row->channel[c] = step == 1 ? copy.data() + (size_t)c * width : copy.data() + c;
  }
  // Writes the first `count` rows through the printer's band writer.
  void WriteRows(int count) const {
    // One buffer serves the rows in turn. Each Load refills it from samples, so packing in place
    // cannot spoil the reference that Ink reads later.
    std::vector<uint8_t> copy;
    PlaneRow row;
    for (int r = 0; r < count; ++r) {
      Load(r, copy, &row);
      REQUIRE(WritePrinterBand(&row, 0, 0, 0, 0, 0, 0) == 1);
    }
  }
};

// One output job of the run's printer carrying the band's rows (plain rows
// when not packed), without a message; the stream it wrote.
Bytes PrintBand(const RtlFileRun& run, const BandRows& band, bool packed) {
  // Message boxes raised during the job are recorded here, so the check below can demand that
  // there were none.
  MessageBoxRecorder boxes;
  REQUIRE(OpenOutputJob(0, 0) == 1);
  // Cleared between the open and the first row, so every row of the job goes out without
  // compression while the opening ran with the setting as it was.
  if (!packed) gOutputPortState.compression = 0;
  band.WriteRows(band.rows);
  CloseOutputJob(0, 0);
  CHECK(boxes.boxes.empty());
  // Read after the close, so the stream includes the commands that end the job.
  return run.Stream();
}

// The one page a stream decodes to; the test fails on anything else.
RtlPage DecodeOnePage(const Bytes& stream) {
  // Stops at the first REQUIRE that fails, with the decoder's own message from INFO. Callers can
  // therefore index the returned page without testing for an error; the page is a copy and
  // outlives the decode result.
  RtlDecodeResult decoded = DecodeRtlStream(stream.data(), stream.size());
  INFO(decoded.error);
  REQUIRE(decoded.ok);
  REQUIRE(decoded.pages.size() == 1);
  return decoded.pages[0];
}

// Plane rows lie rowBytes apart and the leftmost dot is the highest bit: x 13 is byte 1, shifted
// right by 7 - 5 = 2.
bool DecodedInk(const RtlPage& page, int plane, int r, int x) {
  return (page.planes[plane][(size_t)r * page.rowBytes + x / 8] >> (7 - x % 8)) & 1;
}

// One printer family and the model globals it needs. The test calls setUp after it has built the
// RtlFileRun, so these values are the ones the job opens with.
struct FamilyRoad {
  const char* name;
  int printer;
  void (*setUp)();
};

void Hp() { HPModel = HP_1000; }
void Nova() { NovaType = NOVA_CMYK_ONLY; }
void Roland() { RolandType = ROLAND_OTHER; gRolandFlags = 0; }
// Turns row compression on. The raw block test calls this too and then clears the compression
// again before it computes the flags.
void ZelkoFramed() {
  gZelkoSeries = 1242;
  gZelkoRowCompression = 1;
  gZelkoExtraChannelOption = 0;
  for (int32_t& code : gZelkoSeriesInkCodes) code = 1256;
}

// The canonical channel each output plane carries in the default ink order.
const int kInkOrder[4] = {3, 0, 1, 2};

} // namespace

// Four families by five variants give twenty sections. Each prints a random band to a stream,
// decodes the stream with an independent decoder and compares every dot, so an error in plane
// order, packing, padding or bit order shows up as a count of wrong dots.
TEST_CASE("A band through the RTL writer decodes back to its planes, packed and plain", "[output][rtl]") {
  const FamilyRoad roads[] = {
      {"HP", PRINTER_HP, Hp}, {"NovaJet", PRINTER_NOVAJET, Nova},
      {"Roland", PRINTER_ROLAND, Roland}, {"Zelko", PRINTER_ZELKO, ZelkoFramed}};
  // Step 4 selects interleaved samples, matching the band's default of four channels; the offset
  // is the left offset in dots.
  struct Variant {
    const char* name;
    int packed, step, offset;
  } variants[] = {{"packed, planar", 1, 1, 0},
                  {"plain, planar", 0, 1, 0},
                  {"packed, interleaved", 1, 4, 0},
                  {"plain, interleaved", 0, 4, 0},
                  {"packed, left offset 13", 1, 1, 13}};
  for (const FamilyRoad& road : roads) {
    for (const Variant& v : variants) {
      DYNAMIC_SECTION(road.name << ", " << v.name) {
        // 203 dots are 25 whole bytes and 3 bits, so each plane row ends in a partly used byte.
        const int width = 203, rows = 9;
        // The seed depends on the family and not on the variant, so the variants of one family
        // print the same picture.
        BandRows band(width, rows, v.step, 17u + (uint32_t)road.printer);
        RtlFileRun run(road.printer, width, rows);
        road.setUp();
        // The comparison below still starts at dot 0 for the offset variant: the decoded page must
        // begin with the picture's first dot, whatever the offset is.
        gOutputLeftOffsetPx = v.offset;
        const RtlPage page = DecodeOnePage(PrintBand(run, band, v.packed));
        REQUIRE(page.planeCount == 4);
        REQUIRE(page.height == rows);
        // The page may be wider than the picture, because rows are rounded up to bytes and some
        // families pad further.
        REQUIRE(page.width >= width);
        if (road.printer != PRINTER_ROLAND) CHECK(page.resolution == 300); // Roland's mode sets it
        // 4 is 1 << 2, the bit for RTL compression method 2, PackBits. It must be present for
        // packed jobs and absent for plain ones, so a writer that ignores the setting fails even
        // if its dots are right.
        CHECK((page.modesUsed & 4) == (v.packed ? 4u : 0u));
        // Mismatches are counted and checked once, since a CHECK for each of the 4 * 9 * 203 =
        // 7308 dots would flood the report.
        int wrong = 0;
        for (int r = 0; r < rows; ++r)
          for (int p = 0; p < 4; ++p)
            for (int x = 0; x < width; ++x) wrong += DecodedInk(page, p, r, x) != band.Ink(r, kInkOrder[p], x);
        CHECK(wrong == 0);
      }
    }
  }
}

// Builds the job from StartPjlJob and the band writer alone, reads the byte count out of the block
// command and compares it both with the arithmetic of the rows and with the bytes that really
// follow.
TEST_CASE("The Zelko raw block declares the bytes its rows carry, also with a straddling offset", "[output][rtl]") {
  struct {
    int32_t width, offset;
  } cases[] = {{249, 7}, {249, 0}, {256, 1}, {1000, 13}, {31, 9}};
  for (const auto& c : cases) {
    DYNAMIC_SECTION("width " << c.width << ", offset " << c.offset) {
      SavedOutputSettings saved;
      Printer = PRINTER_ZELKO;
      ZelkoFramed();
      // ZelkoFramed has just set this to 1, so it is cleared after that call and before
      // ComputeZelkoFlags. Bit 0 of the flags must come out clear, or the rows would not go out as
      // one raw block.
      gZelkoRowCompression = 0;
      ComputeZelkoFlags(0);
      REQUIRE((gZelkoFlags & 1) == 0);
      gSeparationOutputFlags = 0;
      gRtlFileOnly = 0;
      WriteRTL = 0;
      gPlaneCount = 4;
      gInkOrderGroup = 0;
      gContoneRendering = 0;
      gOutputResolution[0] = gOutputResolution[1] = 300;
      gOutputLeftOffsetPx = c.offset;
      LastEnvFile[0] = 0;
      const int rows = 3;
      PortCapture port;
      gOutputPortState.compression = 0;
      // The first width includes the left offset and the second is the picture alone; the heights
      // are the same because there is no top offset.
      const int32_t widths[2] = {c.width + c.offset, c.width}, heights[2] = {rows, rows};
      REQUIRE(StartPjlJob(widths, heights, 0, gOutputResolution) == 0);
      BandRows band(c.width, rows, 1, 5);
      band.WriteRows(rows);
      // The job is not closed through CloseOutputJob here, so the test writes the end-raster
      // command itself. It marks where the block's data stops.
      REQUIRE(WriteOutputBytes(gOutputHandle, "\x1B*rC", 4, OUTPUT_TO_PORT) == 0);
      std::string stream = AsText(port.Finish());
      // Starts looking after the start-raster command, so a transfer command in the set-up is not
      // taken for the block. If the start is missing, the inner find gives npos, the outer one
      // does too, and the REQUIRE below stops the test.
      size_t block = stream.find("\x1B*b", stream.find("\x1B*r0A"));
      REQUIRE(block != std::string::npos);
      long declared = 0;
      int used = 0;
      // %n stores how many characters were read and is not counted in the result, hence 1. For
      // "436W" used becomes 4, and the data starts right after the W.
      REQUIRE(sscanf(stream.c_str() + block + 3, "%ldW%n", &declared, &used) == 1);
      size_t data = block + 3 + used;
      // Searched from the back, so the same bytes inside the raster data cannot be taken for the
      // end.
      size_t end = stream.rfind("\x1B*rC");
      // Rows as sent: leading offset bytes, the data, padded to 4 bytes.
      long rowBytes = (c.offset + 7) / 8 + (c.width + 7) / 8;
      // Offset and picture are rounded up to bytes separately: offset 7 and width 249 give 1 + 32
      // = 33 bytes, although 256 dots would fit in 32. That is padded to 36; the outer remainder
      // leaves a length such as 32 as it is.
      rowBytes += (4 - rowBytes % 4) % 4;
      // Four planes of each row, plus the 4 bytes of the width that open the block: 36 * 4 * 3 + 4
      // = 436 in the first case.
      CHECK(declared == rowBytes * 4 * rows + 4);
      CHECK((long)(end - data) == declared);
      // The width is stored low byte first. Each char is made unsigned before the shift, or a byte
      // of 0x80 and above would be sign-extended over the others.
      uint32_t declaredWidth = (uint8_t)stream[data] | (uint8_t)stream[data + 1] << 8 |
                               (uint8_t)stream[data + 2] << 16 | (uint32_t)(uint8_t)stream[data + 3] << 24;
      // The width counts the padded row, offset included: 36 bytes are 288 dots.
      CHECK(declaredWidth == (uint32_t)rowBytes * 8);
      // The first plane row: the offset bytes blank, then black's first bytes.
      size_t first = data + 4;
      for (long i = 0; i < (c.offset + 7) / 8; ++i) CHECK(stream[first + i] == 0);
    }
  }
}

namespace {

// PackBits written out plainly: a run of three or more equal bytes is a
// repeat run, everything between runs a literal; both split at 128.
Bytes ReferencePackBits(const Bytes& in) {
  Bytes out;
  // Bytes before literalStart have been written; those from literalStart up to i wait to go out as
  // a literal.
  size_t i = 0, n = in.size(), literalStart = 0;
  // Writes the waiting bytes up to end in pieces of at most 128, each after a header of its length
  // less one, and leaves literalStart at end. With nothing waiting it writes nothing.
  auto flushLiteral = [&](size_t end) {
    while (literalStart < end) {
      size_t k = std::min<size_t>(128, end - literalStart);
      out.push_back((uint8_t)(k - 1));
      out.insert(out.end(), in.begin() + literalStart, in.begin() + literalStart + k);
      literalStart += k;
    }
  };
  while (i < n) {
    size_t run = 1;
    while (i + run < n && in[i + run] == in[i]) ++run;
    if (run >= 3) {
      // The waiting literal comes before the run in the row, so it has to be written first.
      flushLiteral(i);
      for (size_t left = run; left > 0;) {
        size_t k = std::min<size_t>(128, left);
        // The header is 1 - k as a byte: 128 gives 0x81 and 3 gives 0xFE. A remainder of 1 gives
        // 0x00, which also reads as a literal of one byte, so the output decodes either way.
        out.push_back((uint8_t)(1 - (int)k));
        out.push_back(in[i]);
        left -= k;
      }
      i += run;
      literalStart = i;
    } else {
      // A run of one or two bytes is passed over and stays in the waiting literal, since
      // literalStart does not move.
      i += run;
    }
  }
  // Writes what follows the last run; for an empty row this leaves the output empty.
  flushLiteral(n);
  return out;
}

// A row made to hit the encoder's edges. Of ten picks, three give 1 to 3 equal bytes, around the
// shortest repeat run; three give 120 to 139, around the split at 128; four give 1 to 300, one of
// these being noise.
Bytes RunnyRow(size_t width, uint32_t seed) {
  Bytes row;
  uint32_t state = seed;
  while (row.size() < width) {
    uint32_t pick = NextRandom(state) % 10;
    size_t length = pick < 3 ? 1 + NextRandom(state) % 3 : pick < 6 ? 120 + NextRandom(state) % 20
                                                                     : 1 + NextRandom(state) % 300;
    // With just four values, neighbouring runs often have the same one and join into a longer run.
    uint8_t value = (uint8_t)(NextRandom(state) % 4);
    bool noise = pick == 9;
    for (size_t i = 0; i < length && row.size() < width; ++i)
      row.push_back(noise ? (uint8_t)NextRandom(state) : value);
  }
  return row;
}

} // namespace

// 300 widths with three seeds give 900 rows. Each must match the reference byte for byte and also
// decode back to the row.
TEST_CASE("PackBits rows equal a plain reference encoder for widths 1 to 300", "[output][rtl][packbits]") {
  for (size_t width = 1; width <= 300; ++width) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      Bytes row = RunnyRow(width, seed * 1000u + (uint32_t)width);
      Bytes expected = ReferencePackBits(row);
      // Twice the width and 8 more leaves room for the worst case, so a refusal here cannot be put
      // down to the capacity.
      Bytes out(width * 2 + 8, 0xEE);
      PackBitsOutput record{out.data(), out.data(), (int32_t)width, (int32_t)out.size(), 0};
      REQUIRE(PackBitsEncodeRow(row.data(), &record, 1) == 1);
      // The length is required before the bytes are compared, so the range built from it stays
      // within the buffer.
      REQUIRE(record.used == (int32_t)expected.size());
      CHECK(Bytes(out.begin(), out.begin() + record.used) == expected);
      std::vector<uint8_t> decoded;
      std::string error;
      // The round trip does not depend on the reference encoder, so it would catch a mistake that
      // both encoders shared.
      REQUIRE(DecodePackBitsRow(out.data(), (size_t)record.used, decoded, width, error));
      CHECK(decoded == row);
    }
  }
}

// Fixed rows with their packed bytes worked out by hand, for the borders a random row may miss;
// after them, a row that does not fit in its buffer.
TEST_CASE("PackBits runs split at 128 bytes and never pass the capacity", "[output][rtl][packbits]") {
  struct {
    Bytes row;
    Bytes packed;
  } cases[] = {
      {Bytes(129, 7), {0x81, 7, 0x00, 7}},           // 128 + a single-byte run
      {Bytes(130, 7), {0x81, 7, 0xFF, 7}},           // 128 + 2
      {Bytes(256, 0), {0x81, 0, 0x81, 0}},
      {Bytes{1, 2, 1, 2}, {3, 1, 2, 1, 2}},          // no run of three: one literal
      {Bytes{5, 5, 1, 1, 1}, {1, 5, 5, 0xFE, 1}},    // a pair joins the literal
  };
  for (const auto& c : cases) {
    Bytes out(c.row.size() * 2 + 4);
    PackBitsOutput record{out.data(), out.data(), (int32_t)c.row.size(), (int32_t)out.size(), 0};
    REQUIRE(PackBitsEncodeRow(c.row.data(), &record, 1) == 1);
    CHECK(Bytes(out.begin(), out.begin() + record.used) == c.packed);
  }
  // A literal of 200 distinct bytes is split every 128 bytes.
  Bytes ramp(200);
  // Each byte differs from its neighbour, so there is no run and the whole row is literal.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = (uint8_t)i;
  Bytes out(400);
  PackBitsOutput record{out.data(), out.data(), 200, 400, 0};
  REQUIRE(PackBitsEncodeRow(ramp.data(), &record, 1) == 1);
  // Two literals: 1 + 128 bytes and 1 + 72 bytes make 202.
  REQUIRE(record.used == 202);
  CHECK(out[0] == 127);
  // The second header comes after the first one and its 128 bytes, at index 129, and says 72 bytes
  // as 71.
  CHECK(out[129] == 71);
  // Noise packs longer than the row: a capacity of the row length refuses it
  // without writing past the capacity.
  Bytes guard(300, 0xEE);
  // The row needs 202 bytes and is offered 200. The encoder must return 0 and leave the 100 bytes
  // beyond the capacity at 0xEE.
  PackBitsOutput tight{guard.data(), guard.data(), 200, 200, 0};
  CHECK(PackBitsEncodeRow(ramp.data(), &tight, 1) == 0);
  for (size_t i = 200; i < guard.size(); ++i) REQUIRE(guard[i] == 0xEE);
}

// Sends a flat row and two noisy ones and compares the whole stream, which shows that the
// compression method is sent when it changes and not before every row.
TEST_CASE("A row that packs longer than it is goes out plain, then packed rows switch back once", "[output][rtl]") {
  SavedOutputSettings saved;
  Printer = PRINTER_HP;
  HPModel = HP_1000;
  gSeparationOutputFlags = 0;
  gRtlFileOnly = 0;
  WriteRTL = 0;
  gPlaneCount = 1;
  PortCapture port;
  Bytes noise(40), flat(40, 0), noise2(40);
  // Steps of 37 and 11 keep neighbouring bytes different, so the 40 bytes would pack to 41 and the
  // row has to go out plain.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = (uint8_t)(i * 37 + 1), noise2[i] = (uint8_t)(i * 11 + 3);
  REQUIRE(WriteCompressedRasterRow(flat.data(), 40, 0, 1, gOutputHandle, OUTPUT_TO_PORT, 0, 0) == 1);
  REQUIRE(WriteCompressedRasterRow(noise.data(), 40, 0, 1, gOutputHandle, OUTPUT_TO_PORT, 0, 0) == 1);
  REQUIRE(WriteCompressedRasterRow(noise2.data(), 40, 0, 1, gOutputHandle, OUTPUT_TO_PORT, 0, 0) == 1);
  // A probe answers whether the row would go out packed, 0 for the noise and 1 for the flat row,
  // and writes nothing: the expected stream below ends with the second noisy row.
  CHECK(WriteCompressedRasterRow(noise.data(), 40, 0, 1, gOutputHandle, OUTPUT_PROBE_ONLY | OUTPUT_TO_PORT, 0, 0) == 0);
  CHECK(WriteCompressedRasterRow(flat.data(), 40, 0, 1, gOutputHandle, OUTPUT_PROBE_ONLY | OUTPUT_TO_PORT, 0, 0) == 1);
  // The flat row packs to 0xD9 0x00, since 1 - 40 = -39 is 0xD9. The pair needs its explicit
  // length, or the string would end at the zero byte. The method changes to 0 once and then serves
  // both noisy rows.
  std::string expected = "\x1B*b2M\x1B*b2W" + std::string("\xD9\x00", 2) + "\x1B*b0M\x1B*b40W" +
                         AsText(noise) + "\x1B*b40W" + AsText(noise2);
  CHECK(AsText(port.Finish()) == expected);
}

TEST_CASE("A Zelko row of 10 bytes is sent as 12, with two zero pad bytes", "[output][rtl]") {
  SavedOutputSettings saved;
  Printer = PRINTER_ZELKO;
  gZelkoSeries = 1242;
  // Bit 0 set is the opposite of what the raw block test requires: the row gets a transfer command
  // of its own, and the count in that command includes the padding.
  gZelkoFlags = 1;
  gSeparationOutputFlags = 0;
  gPlaneCount = 1;
  PortCapture port;
  Bytes row(10, 0x5A);
  REQUIRE(WriteRasterRow(row.data(), 10, 0, 1, gOutputHandle, OUTPUT_TO_PORT, 0, 0) == 1);
  CHECK(AsText(port.Finish()) == "\x1B*b12W" + AsText(row) + std::string(2, '\0'));
}

// Each mode of the expander is given the same two bytes and checked against values worked out by
// hand; the sections at the end cover display rows, a null row and a long row.
TEST_CASE("Packed rows expand to one value per pixel for previews", "[output][rtl]") {
  SavedOutputSettings saved;
  gDisplayMode = 0;
  // As bits these are 10100101 and 00001111.
  const uint8_t packed[2] = {0xA5, 0x0F};
  // Nibbles give their low three bits times 32, so 0xA gives 2 * 32. Display smoothing makes one
  // value of each pair of dots: 10 is 170, 01 is 85 and 11 is 255. Print smoothing keeps a value
  // for each dot, but a pair 10 comes out as 255, 255, while 01 stays 0, 255.
  struct {
    const char* name;
    int step, smooth, display, nibbles;
    Bytes expected;
  } cases[] = {
      {"bytes", 1, 0, 0, 0, {255, 0, 255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255}},
      {"nibbles", 1, 0, 0, 1, {2 * 32, 5 * 32, 0, 7 * 32}},
      {"display smoothing", 1, 1, 1, 0, {170, 170, 85, 85, 0, 0, 255, 255}},
      {"print smoothing", 1, 1, 0, 0, {255, 255, 255, 255, 0, 255, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255}},
  };
  for (const auto& c : cases) {
    SECTION(c.name) {
      Bytes out(c.expected.size() + 4, 0xEE);
      uint8_t* end = ExpandPackedPixels(packed, out.data(), 2, c.step, c.smooth, 0, c.display, c.nibbles);
      // The returned pointer is one past the last value written, so the difference is the number
      // of values.
      CHECK(end - out.data() == (long)c.expected.size());
      CHECK(Bytes(out.begin(), out.begin() + c.expected.size()) == c.expected);
    }
  }
  SECTION("display rows: three inverted bytes per pixel") {
    // 2 bytes hold 16 pixels, and each takes three bytes. The first dot is ink and becomes 0, 0,
    // 0; the second is paper and becomes 255, 255, 255.
    Bytes out(48);
    uint8_t* end = ExpandPackedPixels(packed, out.data(), 2, 3, 0, 0, 1, 0);
    CHECK(end - out.data() == 48);
    CHECK(Bytes(out.begin(), out.begin() + 6) == Bytes{0, 0, 0, 255, 255, 255});
  }
  SECTION("no packed row: blank pixels") {
    // Filled with 0xEE first, so the zeros must have been written by the call.
    Bytes out(16, 0xEE);
    ExpandPackedPixels(nullptr, out.data(), 2, 1, 0, 0, 0, 0);
    CHECK(out == Bytes(16, 0));
  }
  SECTION("wide rows at step 2 match the byte table") {
    Bytes row(1000), out(16000, 0xEE), fast(8000);
    for (size_t i = 0; i < row.size(); ++i) row[i] = (uint8_t)(i * 29 + 7);
    ExpandPackedPixels(row.data(), fast.data(), 1000, 1, 0, 0, 0, 0);
    // At step 2 the value of pixel x lands at 2 * x, so 8000 pixels need 16000 bytes. The two
    // results are compared with each other and with the bit itself, which keeps them from being
    // wrong in the same way.
    ExpandPackedPixels(row.data(), out.data(), 1000, 2, 0, 0, 0, 0);
    int wrong = 0;
    for (size_t x = 0; x < 8000; ++x) wrong += out[2 * x] != fast[x] || fast[x] != ((row[x / 8] >> (7 - x % 8)) & 1) * 255;
    CHECK(wrong == 0);
  }
}

namespace {

// The transfer letters of a stream, in order (V a further plane, W the last).
std::string TransferLetters(const std::string& stream) {
  std::string letters;
  // Walks from one transfer command to the next. A continue also runs the step of the loop, which
  // resumes the search just past the three bytes of the prefix.
  for (size_t at = stream.find("\x1B*b"); at != std::string::npos; at = stream.find("\x1B*b", at + 3)) {
    size_t end = at + 3;
    while (end < stream.size() && isdigit((unsigned char)stream[end])) ++end;
    // Skips a command without digits, one cut off by the end of the stream, and other letters such
    // as the M that sets the compression method.
    if (end == at + 3 || end >= stream.size() || (stream[end] != 'V' && stream[end] != 'W')) continue;
    letters += stream[end];
    // The loop adds 3 again, so the search resumes on the first byte after the data: with the
    // letter at 10 and 4 data bytes at 11 to 14, at becomes 12 and the search starts at 15.
    // Without the jump, data that looks like a command would be counted.
    at = end + atol(stream.c_str() + at + 3) - 2; // past the row data
  }
  return letters;
}

// Puts the globals into the state of a six-plane HP 5000 job. The member is constructed before the
// constructor's body runs, so it sees the settings as they were before the assignments.
struct Hp5000Run {
  SavedOutputSettings saved;
  Hp5000Run(uint32_t dpi) {
    Printer = PRINTER_HP;
    HPModel = HP_5000;
    HPSpecialPrint = 0;
    HPDoubleWidth = 0;
    SpotColorSet = 822;
    gSeparationOutputFlags = 0;
    gRtlFileOnly = 0;
    WriteRTL = 0;
    gPlaneCount = 6;
    gInkOrderGroup = 0;
    gOutputLeftOffsetPx = 0;
    gOutputResolution[0] = gOutputResolution[1] = dpi;
    LastEnvFile[0] = 0;
  }
};

} // namespace

// Checks the job's set-up text and its configuration block byte for byte, then reduces the raster
// part to its transfer letters to show the order of planes and sub-passes.
TEST_CASE("HP 5000 rows go out in two sub-passes, the last plane's first one as a further plane", "[output][rtl]") {
  Hp5000Run hp(600);
  PortCapture port;
  const int32_t widths[2] = {800, 800}, heights[2] = {100, 100};
  REQUIRE(StartPjlJob(widths, heights, 0, gOutputResolution) == 0);
  BandRows band(800, 2, 1, 9, 6);
  band.WriteRows(2);
  std::string stream = AsText(port.Finish());
  CHECK(stream.find("@PJL SET PRINTAREA=FULLSIZE\r\n@PJL SET TOPMARGIN=0\r\n@PJL SET LEFTMARGIN=0\r\n"
                    "@PJL SET RIGHTMARGIN=0\r\n@PJL SET BOTTOMMARGIN=0\r\n@PJL SET PAPERLENGTH=144\r\n"
                    "@PJL SET PAPERWIDTH=1008\r\n") != std::string::npos);
  // 52 bytes are 4 of head and 8 for each of the six planes. The explicit length is needed because
  // the head ends in a zero byte.
  std::string configuration = "\x1B*b0M\x1B*g52W" + std::string("\x07\x06\x01\x00", 4);
  // 0x02 0x58 is 600, the resolution, high byte first and given for both directions. The last byte
  // of each group is the plane's number for the first four and 52 and 53 for the other two.
  for (int i = 0; i < 6; ++i) configuration += std::string("\x02\x58\x02\x58\x00\x04\x01", 7) + (char)(i < 4 ? i : i + 48);
  configuration += "\x1B*r0A";
  CHECK(stream.find(configuration) != std::string::npos);
  CHECK(stream.find("\x1B*r-") == std::string::npos); // no plane count of its own
  // Two rows of six planes in two sub-passes make 24 transfers. W closes a row, so each row must
  // show eleven V and then one W; starting at the start-raster command keeps the set-up out of the
  // count.
  CHECK(TransferLetters(stream.substr(stream.find("\x1B*r0A"))) == "VVVVVVVVVVVW" "VVVVVVVVVVVW");
}

TEST_CASE("HP 5000 at 300 dpi doubles the printer's rows; its RTL copy decodes to the page as rendered", "[output][rtl]") {
  Hp5000Run hp(300);
  RtlFileRun run(PRINTER_HP, 203, 4);
  // Set again once the run has been built, so the job opens with this model, these planes and this
  // resolution whatever the run has put in place.
  HPModel = HP_5000;
  gPlaneCount = 6;
  gOutputResolution[0] = gOutputResolution[1] = 300;
  MessageBoxRecorder boxes;
  REQUIRE(OpenOutputJob(0, 0) == 1);
  REQUIRE(gHpRowBuffer != nullptr); // the doubled rows' buffer
  BandRows band(203, 4, 1, 21, 6);
  band.WriteRows(4);
  CloseOutputJob(0, 0);
  // The buffer lives from the opening of the job to its close.
  CHECK(gHpRowBuffer == nullptr);
  const RtlPage page = DecodeOnePage(run.Stream());
  REQUIRE(page.planeCount == 6);
  // Four rows and not eight: the doubling is for the printer, and the copy keeps the rows as they
  // were rendered.
  REQUIRE(page.height == 4);
  // The first four planes follow the usual ink order, and planes 4 and 5 carry the channels of the
  // same number.
  const int order[6] = {3, 0, 1, 2, 4, 5};
  int wrong = 0;
  for (int r = 0; r < 4; ++r)
    for (int p = 0; p < 6; ++p)
      for (int x = 0; x < 203; ++x) wrong += DecodedInk(page, p, r, x) != band.Ink(r, order[p], x);
  CHECK(wrong == 0);
}

// Prints a double-width job to a file, then opens that file as a job and reads it twice: as packed
// dots, and for a double-width page again as display samples. Both must give the band as it was
// rendered.
TEST_CASE("An HP 5000 double-width print's RTL copy opens as a double-width job of whole rows", "[output][rtl]") {
  // The copy keeps the rows as rendered, two pixels a printed dot, under a
  // paper as wide as the print: opened as a job it is half as many dots
  // wide at the printer's resolution, each row read whole.
  struct Case {
    const char* name;
    int16_t doubleWidth;
    int32_t width;
  } cases[] = {{"double width", 1, 1203}, {"plain", 0, 601}, {"double width, a narrow page", 1, 150}};
  for (const Case& c : cases) {
    CAPTURE(c.name);
    Hp5000Run hp(600);
    const int32_t lines = 5;
    RtlFileRun run(PRINTER_HP, c.width, lines, 600);
    HPModel = HP_5000;
    HPDoubleWidth = c.doubleWidth;
    gPlaneCount = 6;
    BandRows band(c.width, lines, 1, 77 + c.width, 6);
    PrintBand(run, band, true);
    // Turned off before the file is opened, so that the double width has to come from the file
    // itself and not from settings left over from the print.
    HPDoubleWidth = 0;
    gHpDoubleWidthActive = 0;

    char name[MAX_PATH];
    lstrcpynA(name, run.path.c_str(), sizeof name);
    // Emptied first, so the values checked below come from this file and not from an earlier job.
    memset(&gJobHeader, 0, sizeof gJobHeader);
    memset(&gJobRecord, 0, sizeof gJobRecord);
    REQUIRE((IdentifyJobFile(name, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0) & JOB_PRINTER_READY));
    const bool doubled = (gJobHeader.flags & JOBHDR_PRINTER_FORMAT_27) != 0;
    CHECK(doubled == (c.doubleWidth != 0));
    // Half the dots with the fraction dropped: 1203 gives 601 and 150 gives 75, while the plain
    // page keeps its 601.
    CHECK(gJobRecord.pixelWidth == (uint32_t)(doubled ? c.width / 2 : c.width));
    CHECK(gJobRecord.lines == (uint32_t)lines);
    CHECK(gJobRecord.xDpi == 600);
    CHECK(gJobHeader.planes == 6);

    FileByteSource* file = OpenJobFileSource(name);
    REQUIRE(file);
    std::vector<uint8_t> first(65536), second(65536);
    uint8_t* buffers[2] = {first.data(), second.data()};
    BandBuffer reader;
    REQUIRE(StartRasterRead(&reader, &file->base, &gJobHeader, &gJobRecord, buffers, 2, 60000));
    PlaneRow row;
    memset(&row, 0, sizeof row);
    int wrong = 0;
    for (int r = 0; r < lines; ++r) {
      REQUIRE(ReadRasterRows(&reader, &row, buffers, nullptr, nullptr) == 1);
      // Every dot of the rendered row, the doubled page's odd last pixel too.
      for (int ch = 0; ch < 6; ++ch) {
        // Samples arrive packed, eight dots to a byte, and under their canonical channel number,
        // so the band is asked for ch directly and not through the ink order.
        REQUIRE(row.channel[ch]);
        for (int x = 0; x < c.width; ++x)
          wrong += (((row.channel[ch][x / 8] >> (7 - x % 8)) & 1) != 0) != band.Ink(r, ch, x);
      }
    }
    CHECK(wrong == 0);
    CloseJobFileSource(file);
    if (doubled) {
      // The display shows each pixel's two dots as one sample: both, neither,
      // or the first or the second alone as 170 or 85.
      const JobHeader header = gJobHeader;
      // The first pass has read the file to its end, so the second one opens it anew and starts
      // the reader again.
      file = OpenJobFileSource(name);
      REQUIRE(file);
      REQUIRE(StartRasterRead(&reader, &file->base, &gJobHeader, &gJobRecord, buffers, 2, 60000));
      int32_t savedDisplay = gDisplayMode;
      // Switched on before the rows are read, because the same read call now has to give one byte
      // per sample instead of packed dots.
      gDisplayMode = 1;
      wrong = 0;
      for (int r = 0; r < lines; ++r) {
        REQUIRE(ReadRasterRows(&reader, &row, buffers, nullptr, nullptr) == 1);
        // Six channels side by side, so the sample of pixel x is at x * 6 from the channel's
        // pointer.
        REQUIRE(row.step == 6);
        for (int ch = 0; ch < 6; ++ch)
          for (int x = 0; x < c.width / 2; ++x) {
            bool a = band.Ink(r, ch, 2 * x), b = band.Ink(r, ch, 2 * x + 1);
            // The values are the two dots repeated over a byte: 10 gives 10101010, which is 170,
            // and 01 gives 01010101, which is 85. The loop stops at width / 2, so the odd last dot
            // of the 1203 page is not part of this pass.
            int want = a && b ? 255 : a ? 170 : b ? 85 : 0;
            wrong += row.channel[ch][(size_t)x * 6] != want;
          }
      }
      gDisplayMode = savedDisplay;
      CloseJobFileSource(file);
      CHECK(wrong == 0);
      // Reading for the display must leave the header's flags as the first pass saw them.
      CHECK(gJobHeader.flags == header.flags);
    }
    memset(&gJobHeader, 0, sizeof gJobHeader);
    memset(&gJobRecord, 0, sizeof gJobRecord);
  }
}

TEST_CASE("HP 5000 double-width rows split into even and odd pixels, one sub-pass each", "[output][rtl]") {
  Hp5000Run hp(600);
  PortCapture port;
  gOutputPortState.compression = 0; // plain rows, to read the pixels back
  // Set before the job starts, since StartPjlJob has to allocate the row buffer and declare half
  // the width on the strength of it.
  gHpDoubleWidthActive = 1;
  const int32_t widths[2] = {64, 64}, heights[2] = {1, 1};
  REQUIRE(StartPjlJob(widths, heights, 0, gOutputResolution) == 0);
  REQUIRE(gHpRowBuffer != nullptr);
  BandRows band(64, 1, 1, 33, 6);
  band.WriteRows(1);
  std::string stream = AsText(port.Finish());
  // No CloseOutputJob runs in this test, so the buffer is released here, and the pointer is
  // cleared so that nothing later uses or frees it again.
  free(gHpRowBuffer);
  gHpRowBuffer = nullptr;
  gHpDoubleWidthActive = 0;
  CHECK(stream.find("\x1B*r32S") != std::string::npos); // the printer's width: half the pixels
  size_t rows = stream.find("\x1B*r0A");
  REQUIRE(rows != std::string::npos);
  // Plane 0 is black (channel 3): its two sub-passes carry its even and its odd pixels.
  for (int pass = 0; pass < 2; ++pass) {
    std::string head = "\x1B*b4V";
    // 32 pixels make 4 bytes, hence the 4 in the command. The first transfer after the start of
    // the raster is sub-pass 0, and the next one with the same head is sub-pass 1.
    size_t at = stream.find(head, pass == 0 ? rows : stream.find(head, rows) + 1);
    REQUIRE(at != std::string::npos);
    int wrong = 0;
    for (int k = 0; k < 32; ++k) {
      bool bit = ((uint8_t)stream[at + head.size() + k / 8] >> (7 - k % 8)) & 1;
      // Bit k of a sub-pass is pixel 2 * k + pass of the row, so bit 3 of the second one is pixel
      // 7.
      wrong += bit != band.Ink(0, 3, 2 * k + pass);
    }
    CHECK(wrong == 0);
  }
}

TEST_CASE("Variable-dot printers get their own dot codes in every 2-bit field", "[output][rtl]") {
  SavedOutputSettings saved;
  Printer = PRINTER_ROLAND;
  gRolandFlags = 0x40 | 1 | (2 << 2); // variable dots, small code 1, large code 2
  Finish = 604;
  gSeparationOutputFlags = 0;
  gRtlFileOnly = 0;
  WriteRTL = 0;
  gPlaneCount = 1;
  gInkOrderGroup = 0;
  gOutputLeftOffsetPx = 0;
  PortCapture port;
  gOutputPortState.compression = 0;
  // Fields 3, 1, 2, 0 become large, small, small, blank.
  uint8_t data[2] = {0xD8, 0xFF};
  PlaneRow row = {};
  // The count is in bits of the packed row: 16 are the two bytes, or eight 2-bit fields.
  row.pixelCount = 16;
  row.step = 1;
  row.channel[3] = data; // black: the only plane, first in ink order
  REQUIRE(WritePrinterBand(&row, 0, 0, 0, 1, 0, 1) == 1);
  // Five bytes of command and two of data. The length of 7 is given so the comparison covers
  // exactly these bytes.
  CHECK(AsText(port.Finish()) == std::string("\x1B*b2W\x94\xAA", 7));
}

namespace {

// A decoded Marlo or Mimaki stream holds every row of the band once, one
// raster command per plane row from page row 1 on, planes in the ink order
// black, cyan, magenta, yellow.
void CheckRowsOnceInInkOrder(const MarloDecodeResult& decoded, const BandRows& band) {
  REQUIRE(decoded.rows.size() == (size_t)band.rows * 4);
  // Commands come row by row with four planes each, so number 6 must be plane 2 at page row 2.
  for (size_t i = 0; i < decoded.rows.size(); ++i) {
    CHECK(decoded.rows[i].plane == (int)(i % 4));
    CHECK(decoded.rows[i].y == (int)(i / 4) + 1);
  }
  int wrong = 0, dots = 0;
  for (int r = 0; r < band.rows; ++r)
    for (int p = 0; p < 4; ++p)
      for (int x = 0; x < band.width; ++x) {
        // Page rows count from 1, so row r of the band is stored at r + 1 in the decoded planes.
        bool ink = (decoded.planes[p][(size_t)(r + 1) * decoded.rowBytes + x / 8] >> (7 - x % 8)) & 1;
        wrong += ink != band.Ink(r, kInkOrder[p], x);
        dots += ink;
      }
  CHECK(wrong == 0);
  // Two blank pages would also agree, so some ink is demanded.
  CHECK(dots > 0);
}

} // namespace

// Compares the opening bytes exactly, then decodes the rest and checks the dots, the paper advance
// and the horizontal position of each row.
TEST_CASE("A band through the Mimaki driver decodes back to its planes, each row once", "[output][mimaki]") {
  struct Variant {
    const char* name;
    int packed, step, offset;
    uint32_t dpi;
  } variants[] = {{"packed, planar, 720 dpi", 1, 1, 0, 720},
                  {"plain, interleaved, 360 dpi", 0, 4, 0, 360},
                  // the copy carries the page alone, without the port's left offset
                  {"packed, left offset 21", 1, 1, 21, 720}};
  for (const Variant& v : variants) {
    DYNAMIC_SECTION(v.name) {
      const int width = 203, rows = 7;
      BandRows band(width, rows, v.step, 29u);
      RtlFileRun run(PRINTER_MIMAKI, width, rows, v.dpi);
      gMimakiFlags = 0;
      gOutputLeftOffsetPx = v.offset;
      Bytes stream = PrintBand(run, band, v.packed);
      // The set-up of a JV3 with a first start's settings, the units of the resolution.
      uint8_t unit = (uint8_t)(8640 / v.dpi);
      Bytes setUp = {0x1B, '@', 0x1B, '@', 'M', 'P', 2, 1, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                     0x1B, '(', 'U', 5, 0, unit, unit, unit, 0xC0, 0x21, 0x1B, '(', 'e', 2, 0, 0, 1};
      REQUIRE(stream.size() > setUp.size());
      CHECK(Bytes(stream.begin(), stream.begin() + setUp.size()) == setUp);
      // The job ends with a form feed.
      CHECK(stream.back() == 0x0C);
      MarloDecodeResult decoded = DecodeMarloStream(stream.data(), stream.size());
      INFO(decoded.error);
      REQUIRE(decoded.ok);
      CHECK(decoded.mimakiBlock);
      CheckRowsOnceInInkOrder(decoded, band);
      // Plane 0 of every row advances one row first; the other planes follow on it.
      for (size_t i = 0; i < decoded.rows.size(); ++i) {
        // The decoder gives -1 for a row without an advance command. If another plane also moved
        // the paper, the four inks of a row would not land on one line.
        CHECK(decoded.rows[i].advance == (i % 4 == 0 ? 1 : -1));
        // Holds for the variant with an offset of 21 as well.
        CHECK(decoded.rows[i].xDots == 0);
      }
    }
  }
}

// Calls the row writer directly with small rows and compares its complete output, then does the
// same for the set-up of a job with a top offset.
TEST_CASE("Mimaki rows and page commands are the protocol's bytes", "[output][mimaki]") {
  SavedOutputSettings saved;
  Printer = PRINTER_MIMAKI;
  gSeparationOutputFlags = 0, gRtlFileOnly = 0, WriteRTL = 0;
  // The lead is in bytes and is sent in dots, so 3 becomes 24. After the colour, the raster header
  // carries the packed flag, the bits per dot (2 for variable dots) and the plain byte count, low
  // byte first.
  struct Case {
    const char* name;
    int plane, lead, stride, compressed, variable;
    Bytes data;
    Bytes expected;
  } cases[] = {
      {"plane 0 advances one row, then its position and raster header", 0, 3, 1, 0, 0, {0xF0, 0x0F},
       {0x1B, '(', 'v', 2, 0, 1, 0, 0x1B, '(', '$', 4, 0, 24, 0, 0, 0, 0x1B, 'i', 0, 0, 1, 2, 0, 1, 0, 0xF0, 0x0F}},
      {"light cyan, variable dots, every second byte", 4, 0, 2, 0, 1, {0xAA, 0x11, 0xBB, 0x22},
       {0x1B, '(', '$', 4, 0, 0, 0, 0, 0, 0x1B, 'i', 0x12, 0, 2, 2, 0, 1, 0, 0xAA, 0xBB}},
      {"a packed magenta row as it is, its plain length declared", 2, 0, 1, 1, 0, {0xFD, 0x00},
       {0x1B, '(', '$', 4, 0, 0, 0, 0, 0, 0x1B, 'i', 1, 1, 1, 4, 0, 1, 0, 0xFD, 0x00}},
  };
  for (const Case& c : cases) {
    INFO(c.name);
    PortCapture port;
    gMimakiFlags = c.variable ? MIMAKI_VARIABLE_DOTS : 0;
    // A packed row is sent byte for byte, so its length is the data's size. A plain one is picked
    // out with the stride: 4 bytes at stride 2 give 2, here 0xAA and 0xBB.
    int32_t length = c.compressed ? (int32_t)c.data.size() : (int32_t)c.data.size() / c.stride;
    // The packed pair 0xFD 0x00 stands for four zero bytes, as 1 - 4 = -3 is 0xFD, and this
    // unpacked length is the one the header must declare.
    int32_t plain = c.compressed ? 4 : length;
    REQUIRE(WriteMimakiRow(c.data.data(), length, plain, c.lead, c.stride, OUTPUT_TO_PORT, c.plane, c.compressed) == 1);
    CHECK(port.Finish() == c.expected);
  }
  // A top offset moves the paper for the printer only; the copy gets no page length without a copy.
  PortCapture port;
  const int32_t widths[2] = {100, 100}, heights[2] = {50, 50};
  // Different resolutions show the order of the units: 8640 / 720 = 12 comes twice and then 8640 /
  // 360 = 24. The top offset of 300 is 0x012C and is sent as 0x2C 0x01.
  const uint32_t dpi[2] = {360, 720};
  REQUIRE(StartMimakiJob(widths, heights, 300, dpi) == 0);
  Bytes stream = port.Finish();
  const Bytes tail = {0x1B, '(', 'U', 5, 0, 12, 12, 24, 0xC0, 0x21, 0x1B, '(', 'e', 2, 0, 0, 1,
                      0x1B, '(', 'V', 4, 0, 0, 0, 0, 0, 0x1B, '(', 'v', 4, 0, 0x2C, 0x01, 0, 0};
  // The first 15 bytes are the reset and mode commands, which the band test compares.
  REQUIRE(stream.size() == 15 + tail.size());
  CHECK(Bytes(stream.begin() + 15, stream.end()) == tail);
}

namespace {

// The Marlo settings a case changes, put back afterwards.
struct SavedMarloSettings {
  // The members copy the globals when the object is built, and the destructor writes them back, so
  // it has to be declared before the first change. RandomDotPattern is not among them;
  // MarloInterleaveStream keeps that one itself.
  int32_t model = MarloModel, cut = MarloCut;
  MarloSelections selections = gMarloSelections;
  int16_t microDot[2] = {MarloTestMicroDot[0], MarloTestMicroDot[1]};
  int16_t microWeave[2] = {MarloTestMicroWeave[0], MarloTestMicroWeave[1]};
  int16_t standardSize = bUseStandardSize;
  ~SavedMarloSettings() {
    MarloModel = model, MarloCut = cut, gMarloSelections = selections;
    MarloTestMicroDot[0] = microDot[0], MarloTestMicroDot[1] = microDot[1];
    MarloTestMicroWeave[0] = microWeave[0], MarloTestMicroWeave[1] = microWeave[1];
    bUseStandardSize = standardSize;
  }
};

// Looks for part as one unbroken stretch; an empty part counts as found.
bool Contains(const Bytes& stream, const Bytes& part) {
  return std::search(stream.begin(), stream.end(), part.begin(), part.end()) != stream.end();
}

// One Marlo job of a model at x by y dpi opened and closed without rows: its stream.
Bytes MarloJobStream(int model, uint32_t x, uint32_t y, void (*setUp)() = nullptr, bool* opened = nullptr,
                     std::vector<RecordedBox>* shown = nullptr) {
  RtlFileRun run(PRINTER_MARLO, 100, 10, x);
  // The run was built with the horizontal resolution alone, so the vertical one is set afterwards.
  gOutputResolution[1] = y;
  MarloModel = model;
  bUseStandardSize = 0;
  memset(&gMarloSelections, 0, sizeof gMarloSelections);
  // Runs after the selections have been zeroed, so a case states just what differs from the
  // defaults.
  if (setUp) setUp();
  MessageBoxRecorder boxes;
  // The result is handed back through opened instead of being required here, which leaves the
  // decision to the caller, as with the message boxes in shown.
  bool ok = OpenOutputJob(0, 0) == 1;
  if (opened) *opened = ok;
  if (shown) *shown = boxes.boxes;
  CloseOutputJob(0, 0);
  return run.Stream();
}

} // namespace

// Each case names pieces of the stream that the model must write. They may stand anywhere and in
// any order, so a piece has to be long enough to be told from other commands.
TEST_CASE("The Marlo job set-up and end carry each model's commands", "[output][marlo]") {
  SavedMarloSettings saved;
  struct Case {
    const char* name;
    int model;
    uint32_t x, y;
    // A plain function pointer, which the lambdas in the table convert to because they capture
    // nothing.
    void (*setUp)();
    std::vector<Bytes> parts;
  } cases[] = {
      {"912 at 1440 x 720: base 1440", MARLO_K75, 1440, 720, nullptr,
       {{0x1B, '(', 'U', 5, 0, 2, 2, 1, 0xA0, 0x05}, {0x1B, '(', 'D', 4, 0, 0xA0, 0x05, 2, 1}}},
      {"1000 dpi is sent as 720, 3000 as 2880 (fine base)", MARLO_K60, 1000, 3000, nullptr,
       {{0x1B, '(', 'U', 5, 0, 1, 1, 4, 0x40, 0x0B}}},
      {"microweave 2 on 909", MARLO_K60, 720, 720, [] { gMarloSelections.weave[2] = 2; },
       {{0x1B, '(', 'i', 3, 0, 1, 0, 0}}},
      {"microweave 2 on 912", MARLO_K75, 720, 720, [] { gMarloSelections.weave[5] = 2; }, {{0x1B, '(', 'i', 1, 0, 5}}},
      {"909 with margins", MARLO_K60, 720, 720, nullptr,
       {{'S', 'N', 3, 0, 0, 8, 0, 'S', 'N', 3, 0, 0, 0x84, 0, 'F', 'P', 3, 0, 0, 0, 0},
        {'J', 'S', 11, 0, 0, 'M', 'a', 'r', 'l', 'o', ' ', 'J', 'o', 'b', 0},
        {0x1B, '(', 'c', 8, 0, 0, 0, 0, 0, 10, 0, 0, 0}}},
      {"915 borderless", MARLO_L40, 720, 720, [] { gMarloSelections.borderless[8] = 1; },
       {{'S', 'N', 3, 0, 0, 9, 0, 'S', 'N', 3, 0, 0, 0x84, 2, 'F', 'P', 3, 0, 0, 0xD5, 0xFF}}},
      {"917 ends with its form feed", MARLO_L90, 720, 720, nullptr,
       {{0x1B, '+', 'H', 10, 10, 10, 10, 10, 0x0C, 0x1B, '@', 0x1B, '@'}}},
      {"908 at 720 x 720: the older forms", MARLO_K50, 720, 720, nullptr,
       {{0x1B, '(', 'U', 1, 0, 5}, {0x1B, '(', 'C', 2, 0, 10, 0}, {0x1B, '(', 'V', 2, 0, 0, 0}}},
      {"the test dot size replaces the dot type's", MARLO_K75, 720, 720,
       [] { MarloTestMicroDot[0] = 1, MarloTestMicroDot[1] = 7; }, {{0x1B, '(', 'e', 2, 0, 0, 7}}},
  };
  for (const Case& c : cases) {
    INFO(c.name);
    bool opened = false;
    Bytes stream = MarloJobStream(c.model, c.x, c.y, c.setUp, &opened);
    REQUIRE(opened);
    for (const Bytes& part : c.parts) CHECK(Contains(stream, part));
  }
}

// Bits are numbered from the left of the row. For a divisor k, pass t takes pixels t, t + k, t +
// 2k and so on and packs them together, so the k passes share out the row without overlap.
TEST_CASE("A pass of the Marlo interleave takes the pixels of its sub-position of each group", "[output][marlo]") {
  // 0xF0 0x0F 0xAA 0x55 as bits: 11110000 00001111 10101010 01010101.
  const uint8_t row[5] = {0xF0, 0x0F, 0xAA, 0x55, 0xFF};
  struct Case {
    uint32_t bytes;
    int k, t, variableDots;
    Bytes out;
  } cases[] = {
      // k 2: every second pixel of each 16; the odd fifth byte pairs with a 0.
      {4, 2, 0, 0, {0xC3, 0xF0}},
      {4, 2, 1, 0, {0xC3, 0x0F}},
      {5, 2, 0, 0, {0xC3, 0xF0, 0xF0}},
      // k 4: every fourth pixel of each 32 (bits 0, 4, ..., 28 for t 0).
      {4, 4, 0, 0, {0x9C}},
      {4, 4, 1, 0, {0x93}},
      {4, 4, 2, 0, {0x9C}},
      {4, 4, 3, 0, {0x93}},
      // The fifth byte alone: 0xFF 00 00 00, of which bits 3 and 7.
      {5, 4, 3, 0, {0x93, 0xC0}},
      // 2-bit pixels 3 3 0 0 0 0 3 3 for k 2: pixels 0, 2, 4, 6 (or 1, 3, 5, 7).
      {2, 2, 0, 1, {0xC3}},
      {2, 2, 1, 1, {0xC3}},
      // 3 3 0 0 0 0 3 3 2 2 2 2 1 1 1 1 for k 4: pixels 0, 4, 8, 12.
      {4, 4, 0, 1, {0xC9}},
  };
  for (const Case& c : cases) {
    INFO(c.bytes << " bytes, k " << c.k << ", t " << c.t << ", 2-bit " << c.variableDots);
    uint8_t out[8] = {};
    // The result is the number of bytes written, and the comparison covers it too: 5 bytes at k 2
    // must give 3, with the missing sixth byte read as 0.
    int32_t n = SelectMarloSubPosition(row, c.bytes, c.k, c.t, c.variableDots, out);
    CHECK(Bytes(out, out + n) == c.out);
  }
}

namespace {

// An empty row counts as blank as well.
bool IsBlank(const Bytes& row) { return std::all_of(row.begin(), row.end(), [](uint8_t b) { return b == 0; }); }

// The stream a Marlo model writes for rows of four planes through its software
// interleave, at the resolution given, with the random dot pattern or without.
Bytes MarloInterleaveStream(const std::vector<Bytes>& plane, int width, int rows, int model, uint32_t x, uint32_t y,
                            int random) {
  // The plane rows must come as row 0 in its four planes, then row 1, and so on, rows * 4 entries
  // of this many bytes. The function changes MarloModel and the selections, so a caller needs a
  // SavedMarloSettings around it.
  const int bytes = (width + 7) / 8;
  int16_t savedRandom = RandomDotPattern;
  SavedOutputSettings settings;
  PortCapture port;
  Printer = PRINTER_MARLO;
  gRtlFileOnly = 0, WriteRTL = 0, gRtlCopyWritten = 0, gSeparationOutputFlags = 0;
  gPlaneCount = 4, gOutputLeftOffsetPx = 0, gOutputTopOffsetPx = 0;
  MarloModel = model;
  RandomDotPattern = (int16_t)random;
  bUseStandardSize = 0;
  memset(&gMarloSelections, 0, sizeof gMarloSelections);
  int32_t widths[2] = {width, width}, heights[2] = {rows, rows};
  uint32_t dpi[2] = {x, y};
  REQUIRE(StartMarloJob(widths, heights, 0, dpi) == 0);
  for (int i = 0; i < rows * 4; ++i)
    REQUIRE(QueueMarloRow(plane[i].data(), bytes, bytes, 0, 1, OUTPUT_TO_PORT, i % 4, 0) == 1);
  // Must run before the stream is taken, since the queue holds rows back until passes are complete
  // and the end of the job has to bring out the rest.
  EndMarloJob(0, 0);
  RandomDotPattern = savedRandom;
  return port.Finish();
}

}  // namespace

// Decodes the passes and sorts their lines by plane and page row, then cuts each source row into
// its sub-positions. The two collections must agree row by row, whatever order the passes were
// printed in.
TEST_CASE("Rows through the Marlo software interleave print every dot once, in its row", "[output][marlo]") {
  SavedMarloSettings saved;
  struct Variant {
    const char* name;
    int model;
    uint32_t x, y;
    // The subdivision gives the number of sub-positions expected for a row; the prefill moves the
    // image down, so image row 5 of the first variant is found at page row 227.
    int k, prefill;    // the subdivision and blank rows the ring starts with
    int random;        // RandomDotPattern
  } variants[] = {
      {"908 at 1440 x 720: n 240, k 4", MARLO_K50, 1440, 720, 4, 222, 0},
      {"908 at 1440 x 720, random dot pattern", MARLO_K50, 1440, 720, 4, 222, 1},
      {"908 at 720 x 360: n 124, k 2", MARLO_K50, 720, 360, 2, 92, 0},
      {"911 at 720 x 720: k 2, f 4", MARLO_K70, 720, 720, 2, 214, 0},
      {"911 at 360 x 360: n 128, not subdivided", MARLO_K70, 360, 360, 1, 0, 0},
      {"911 at 360 x 180: n 24, not subdivided", MARLO_K70, 360, 180, 1, 0, 0},
      {"907 at 1440 x 720: n 368, k 4", MARLO_K40, 1440, 720, 4, 342, 0},
      {"907 at 1440 x 720, random dot pattern: k 4", MARLO_K40, 1440, 720, 4, 342, 1},
      {"907 at 720 x 720: k 2, f 4", MARLO_K40, 720, 720, 2, 326, 0},
      {"907 at 720 x 720, random dot pattern: k 2, f 4", MARLO_K40, 720, 720, 2, 326, 1},
  };
  for (const Variant& v : variants) {
    DYNAMIC_SECTION(v.name) {
      // 77 dots take 10 bytes. The rows are compared as whole bytes, so the three spare bits take
      // part too.
      const int width = 77, rows = 400;
      // Plane rows of random dots, every fifth one blank.
      std::vector<Bytes> plane(rows * 4, Bytes((width + 7) / 8));
      uint32_t state = 4711;
      // Rows 3, 8, 13 and so on stay blank in all four planes, which exercises the handling of
      // empty lines in the middle of a pass.
      for (size_t i = 0; i < plane.size(); ++i)
        if (i / 4 % 5 != 3)
          for (uint8_t& b : plane[i]) b = (uint8_t)(NextRandom(state) >> 5);
      Bytes stream = MarloInterleaveStream(plane, width, rows, v.model, v.x, v.y, v.random);
      // The random dot pattern places the dots of the passes otherwise than
      // the same rows without it.
      if (v.random && v.k > 1) CHECK(MarloInterleaveStream(plane, width, rows, v.model, v.x, v.y, 0) != stream);
      MarloDecodeResult decoded = DecodeMarloStream(stream.data(), stream.size());
      INFO(decoded.error);
      REQUIRE(decoded.ok);
      // The lines each plane got at each page row, blank ones left out.
      std::map<std::pair<int, int>, std::vector<Bytes>> printed;
      int lines = 0;
      // The lines of a pass lie a nozzle pitch apart: f rows.
      const int pitch = (int)(v.y / 180);
      for (const MarloRowCommand& command : decoded.rows) {
        for (size_t j = 0; j < command.lines.size(); ++j)
          if (!IsBlank(command.lines[j])) printed[{command.plane, command.y + (int)j * pitch}].push_back(command.lines[j]);
        lines += (int)command.lines.size();
      }
      // A lower bound, because the passes also carry blank lines where a nozzle has no image row
      // to print.
      CHECK(lines >= rows * 4 * v.k);
      // Each row's dots in its k sub-positions, each once, on the row itself.
      int wrong = 0, dots = 0;
      size_t rowsSeen = 0;
      for (int r = 0; r < rows; ++r)
        for (int p = 0; p < 4; ++p) {
          const Bytes& plain = plane[(size_t)r * 4 + p];
          std::vector<Bytes> expected;
          for (int t = 0; t < v.k; ++t) {
            Bytes part = plain;
            if (v.k > 1) {
              // Zeroed with room to spare, then cut to the length the selection returns.
              part.assign(plain.size() + 8, 0);
              part.resize((size_t)SelectMarloSubPosition(plain.data(), (uint32_t)plain.size(), v.k, t, 0, part.data()));
            }
            // Blank parts are left out on both sides, since a blank line in the stream cannot be
            // told from one that fills up a pass.
            if (!IsBlank(part)) expected.push_back(part);
          }
          auto found = printed.find({p, v.prefill + r});
          std::vector<Bytes> got = found == printed.end() ? std::vector<Bytes>() : found->second;
          if (found != printed.end()) rowsSeen++;
          // Both lists are sorted because the order of the sub-positions depends on the passes. A
          // part printed twice or left out still shows, as the lists then differ.
          std::sort(expected.begin(), expected.end());
          std::sort(got.begin(), got.end());
          if (got != expected) wrong++;
          for (const Bytes& part : got)
            for (uint8_t b : part) dots += __builtin_popcount(b);
        }
      CHECK(wrong == 0);
      CHECK(dots > 0);
      // Nothing but blank lines printed off the image's rows.
      CHECK(rowsSeen == printed.size());
    }
  }
}

// Prints once with the port and the copy both on. The copy must hold single rows in their natural
// order, while the port gets the interleaved passes.
TEST_CASE("With the software interleave the RTL copy gets every row once, by itself", "[output][marlo]") {
  SavedMarloSettings saved;
  const int width = 40, rows = 150, bytes = (width + 7) / 8;
  std::vector<Bytes> plane(rows * 4, Bytes(bytes));
  uint32_t state = 99;
  for (Bytes& row : plane)
    for (uint8_t& b : row) b = (uint8_t)(NextRandom(state) >> 3);
  SavedOutputSettings settings;
  PortCapture port;
  std::string copyPath = TempFilePath("qmc");
  gRtlCopyFile = CreateFileA(copyPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  REQUIRE(gRtlCopyFile != INVALID_HANDLE_VALUE);
  Printer = PRINTER_MARLO;
  // WriteRTL asks for the copy and gRtlFileOnly stays off, so each row goes both ways.
  gRtlFileOnly = 0, WriteRTL = 1, gRtlCopyWritten = 0, gSeparationOutputFlags = 0;
  gPlaneCount = 4, gOutputLeftOffsetPx = 0, gOutputTopOffsetPx = 0;
  MarloModel = MARLO_K50;
  bUseStandardSize = 0;
  memset(&gMarloSelections, 0, sizeof gMarloSelections);
  int32_t widths[2] = {width, width}, heights[2] = {rows, rows};
  uint32_t dpi[2] = {720, 360}; // n 124, k 2
  REQUIRE(StartMarloJob(widths, heights, 0, dpi) == 0);
  for (int i = 0; i < rows * 4; ++i)
    REQUIRE(QueueMarloRow(plane[i].data(), bytes, bytes, 0, 1, OUTPUT_TO_PORT, i % 4, 0) == 1);
  EndMarloJob(0, 0);
  // Closed before the file is read back, and the handle is reset so that later tests do not write
  // to it.
  CloseHandle(gRtlCopyFile);
  gRtlCopyFile = INVALID_HANDLE_VALUE;
  Bytes portStream = port.Finish(), copy = ReadFileBytes(copyPath);
  DeleteFileA(copyPath.c_str());
  MarloDecodeResult decoded = DecodeMarloStream(copy.data(), copy.size());
  INFO(decoded.error);
  REQUIRE(decoded.ok);
  // One line per command, row after row, planes in ink order; the port got the passes.
  REQUIRE(decoded.rows.size() == plane.size());
  int wrong = 0;
  for (size_t i = 0; i < decoded.rows.size(); ++i) {
    const MarloRowCommand& command = decoded.rows[i];
    // The number of lines is tested before the first line is looked at, so a command without lines
    // counts as wrong and is not indexed.
    wrong += command.plane != (int)(i % 4) || command.y != (int)(i / 4) + 1 || command.lines.size() != 1 ||
             command.lines[0] != plane[i];
  }
  CHECK(wrong == 0);
  MarloDecodeResult passes = DecodeMarloStream(portStream.data(), portStream.size());
  REQUIRE(passes.ok);
  size_t longest = 0;
  for (const MarloRowCommand& command : passes.rows) longest = std::max(longest, command.lines.size());
  // A command of 62 lines can come from the interleave alone, as each command in the copy has one;
  // this shows that the interleave was really at work.
  CHECK(longest == 62);
}

// Uses the same check as the Mimaki band: one command per plane row in ink order. The variants mix
// models, resolutions, packing and sample layout.
TEST_CASE("A band through the Marlo driver decodes back to its planes, each row once", "[output][marlo]") {
  SavedMarloSettings saved;
  struct Variant {
    const char* name;
    int model, packed, step;
    uint32_t dpi;
  } variants[] = {{"912, packed", MARLO_K75, 1, 1, 720}, {"917, plain interleaved", MARLO_L90, 0, 4, 1440},
                  {"908, packed (older forms)", MARLO_K50, 1, 1, 720}, {"911, plain", MARLO_K70, 0, 1, 360}};
  for (const Variant& v : variants) {
    DYNAMIC_SECTION(v.name) {
      const int width = 203, rows = 6;
      BandRows band(width, rows, v.step, 41u);
      RtlFileRun run(PRINTER_MARLO, width, rows, v.dpi);
      // Set after the run is built and before PrintBand opens the job, since the set-up depends on
      // the model.
      MarloModel = v.model;
      bUseStandardSize = 0;
      memset(&gMarloSelections, 0, sizeof gMarloSelections);
      Bytes stream = PrintBand(run, band, v.packed);
      MarloDecodeResult decoded = DecodeMarloStream(stream.data(), stream.size());
      INFO(decoded.error);
      REQUIRE(decoded.ok);
      CheckRowsOnceInInkOrder(decoded, band);
    }
  }
}

TEST_CASE("Marlo run packers write zero runs and literal runs of at most 128 bytes", "[output][marlo]") {
  uint8_t out[16];
  struct {
    // 300 zeros are 128 + 128 + 44, and 1 - 44 = -43 is 0xD5. A remainder of one is written as
    // 0x00 and a zero, a literal of one byte.
    int32_t count;
    Bytes expected;
  } zeros[] = {{1, {0x00, 0}}, {128, {0x81, 0}}, {129, {0x81, 0, 0x00, 0}}, {300, {0x81, 0, 0x81, 0, 0xD5, 0}}};
  for (const auto& z : zeros) {
    int n = PackZeroRuns(out, z.count);
    CHECK(Bytes(out, out + n) == z.expected);
  }
  Bytes source(300);
  for (size_t i = 0; i < source.size(); ++i) source[i] = (uint8_t)i;
  Bytes packed(400);
  // Takes 150 bytes at every second position, so the source must reach index 298. The two headers
  // make it 152.
  int n = PackLiteralRuns(source.data(), packed.data(), 150, 2, 1);
  REQUIRE(n == 152);
  CHECK(packed[0] == 127);
  CHECK(packed[1] == 0);
  CHECK(packed[2] == 2);
  // The second header is at 1 + 128 and says 22 bytes as 21; the byte after it is number 128 of
  // the selection, source index 256, whose value wraps to 0.
  CHECK(packed[129] == 21);
  CHECK(packed[130] == (uint8_t)256);
  // With the last argument 0 no headers are written, and the call just gathers the 150 bytes; the
  // last one comes from index 298.
  CHECK(PackLiteralRuns(source.data(), packed.data(), 150, 2, 0) == 150);
  CHECK(packed[149] == (uint8_t)(298));
}

// One call names both targets. The port and the file must each hold the full commands and the data
// once, so neither target may take its bytes from the other or repeat them.
TEST_CASE("A Mimaki row for the printer and its separation file goes to each once", "[output][mimaki]") {
  SavedOutputSettings saved;
  Printer = PRINTER_MIMAKI;
  gRtlFileOnly = 0, WriteRTL = 0;
  gMimakiFlags = 0;
  std::string path = TempFilePath("qms");
  gSeparationFiles[1] = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  REQUIRE(gSeparationFiles[1] != INVALID_HANDLE_VALUE);
  gSeparationOutputFlags = 1; // separation files written and open
  const Bytes row = {0x12, 0x34, 0x56};
  // Plane 1 is not the first of a row, so there is no paper advance: just the position, the raster
  // header and the three bytes.
  const Bytes expected = {0x1B, '(', '$', 4, 0, 0, 0, 0, 0, 0x1B, 'i', 2, 0, 1, 3, 0, 1, 0, 0x12, 0x34, 0x56};
  PortCapture port;
  CHECK(WriteRasterRow(row.data(), 3, 0, 1, gOutputHandle, OUTPUT_TO_PORT | OUTPUT_TO_SEPARATIONS, 1, 0) == 1);
  Bytes printed = port.Finish();
  // Closed before the file is read, and the slot is emptied so that the handle is not used again.
  CloseHandle(gSeparationFiles[1]);
  gSeparationFiles[1] = 0;
  gSeparationIndex = 64;
  CHECK(printed == expected);
  CHECK(ReadFileBytes(path) == expected);
  DeleteFileA(path.c_str());
}

// Prints a page with separations on and takes the files by the names the job recorded. Each one is
// decoded like a stream of its own and compared with one channel of the band.
TEST_CASE("A page writes one separation file per ink, each decoding to its plane of the page",
          "[output][rtl][separations]") {
  const int width = 150, rows = 7;
  BandRows band(width, rows, 1, 99u);
  RtlFileRun run(PRINTER_HP, width, rows);
  Hp();
  std::string folder = MakeScratchFolder("seprtl");
  char savedTemp[256];
  lstrcpynA(savedTemp, TemporaryDirectory, sizeof savedTemp);
  // The separation files are created in the temporary directory, so it is pointed at a scratch
  // folder. That lets the test count the files and see them deleted.
  lstrcpynA(TemporaryDirectory, folder.c_str(), sizeof TemporaryDirectory);
  int32_t savedInks = gPageInkCount;
  gPageInkCount = 4;
  gSeparationOpenCount = 0;
  gSeparationOutputFlags = SEPARATION_WRITE_FILES;
  MessageBoxRecorder boxes;
  LineRecorder lines;
  REQUIRE(OpenOutputJob(0, 0) == 1);
  band.WriteRows(rows);
  CloseOutputJob(0, 0);
  CHECK(boxes.boxes.empty());
  // The files, in the order of the output planes, named after their inks.
  std::vector<std::string> names;
  for (StringListNode* node = gSeparationFileNames; node; node = node->next) names.push_back(node->text);
  REQUIRE(names.size() == 4);
  // The folder is counted as well as the name list, so a file without an entry in the list is
  // noticed.
  CHECK(ListFolder(folder).size() == 4);
  const char* inks[4] = {"Black", "Cyan", "Magenta", "Yellow"}; // planes K, C, M, Y
  // One line for the folder and one for each of the four files.
  REQUIRE(lines.lines.size() == 5);
  CHECK(lines.lines[0].text == "Separation path: \"" + folder + "\"");
  for (int p = 0; p < 4; ++p) {
    CAPTURE(p);
    CHECK(names[p] == std::string(inks[p]) + " separation.rtl");
    CHECK(lines.lines[p + 1].text == names[p]);
    const RtlPage separation = DecodeOnePage(ReadFileBytes(folder + names[p]));
    REQUIRE(separation.height == rows);
    REQUIRE(separation.width >= width);
    // The separation's dots, on whichever plane it prints them, are those of
    // its plane of the page.
    int wrong = 0, dots = 0;
    for (int r = 0; r < rows; ++r)
      for (int x = 0; x < width; ++x) {
        bool ink = false;
        // A dot counts if it is on any plane of the separation, since the file may print its
        // single ink on a plane of its own choosing.
        for (int q = 0; q < separation.planeCount; ++q) ink = ink || DecodedInk(separation, q, r, x);
        wrong += ink != band.Ink(r, kInkOrder[p], x);
        dots += ink;
      }
    CHECK(wrong == 0);
    CHECK(dots > 0);
    // Each file is a printer-ready job of the page's size.
    std::string path = folder + names[p];
    char name[MAX_PATH];
    lstrcpynA(name, path.c_str(), MAX_PATH);
    JobHeader header = {};
    JobRecord record = {};
    JobPageInfo pages = {};
    JobPageExtent extent = {};
    CHECK((IdentifyJobFile(name, &header, &record, &pages, &extent, 0) & JOB_PRINTER_READY));
    CHECK(record.pixelWidth == (uint32_t)width);
    CHECK(record.lines == (uint32_t)rows);
    // Frees what IdentifyJobFile attached to this local header; the other three records are plain
    // locals.
    FreeJobHeader(&header);
  }
  // Comes after the last read of the files. The folder must then be empty, which shows that the
  // job's name list covers each file it made.
  DeleteSeparationTempFiles();
  CHECK(ListFolder(folder).empty());
  // These globals are put back by hand, and the temporary directory returns to its old value
  // before the scratch folder is removed, so later tests do not write into a folder that is gone.
  gSeparationOutputFlags = 0;
  gSeparationIndex = SEPARATION_NO_FILE;
  gSeparationOpenCount = 0;
  gPageInkCount = savedInks;
  lstrcpynA(TemporaryDirectory, savedTemp, sizeof TemporaryDirectory);
  RemoveFolderTree(folder);
}
