// Raster output files: rows handed to the writer come back, sample for
// sample, when libtiff, ImageMagick and netpbm decode the files it wrote,
// in both TIFF byte orders and for every sample format; the TIFF header
// and directory hold the bytes they must; a file whose write failed is not
// left behind.
#include <windows.h>

#include <catch2/catch.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "layout/CutMarks.h"
#include "output/Output.h"
#include "pipeline/BandBuffer.h"
#include "pipeline/BandRender.h"
#include "pipeline/JobFile.h"
#include "pipeline/PlaneRow.h"
#include "pipeline/ReaderServices.h"
#include "pipeline/RipPass.h"
#include "colour/BandExternals.h"
#include "colour/Screening.h"
#include "colour/BandTestSupport.h"
#include "pipeline/BandServices.h"
#include "pipeline/WorkerThreads.h"
#include "shell/Commands.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "support/JobRuns.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestFiles.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// Scratch files live below the build folder so that the Unix tools reach them.
std::string UnixScratch() { return HostScratchFolder("rasterfile_tests"); }

// The settings and job records of a conversion of a w x h page.
void SetUpRun(int outputType, int byteOrder, int w, int h, uint32_t rowsPerStrip) {
  // Earlier sections leave these globals changed, so a run starts by setting them all. Anything a
  // caller varies, such as gPageInkCount, gJobOutputOverride.flags or gJobHeader.flags, has to be
  // assigned after this call, which would otherwise overwrite it.
  OutputType = (int16_t)outputType;
  TiffByteOrder = (int16_t)byteOrder;
  OneStripOnly = 0;
  TIFFCorrection = 0;
  gStopRequested = 0;
  gPreSeparatedJob = 0;
  gPageInkCount = 4;
  gJobOutputOverride.flags = 0;
  // Both records are cleared before their fields are filled; the other way round the memset would
  // wipe the sizes.
  memset(&gJobRecord, 0, sizeof gJobRecord);
  memset(&gJobHeader, 0, sizeof gJobHeader);
  gJobRecord.kind = JOB_PAGE_DESCRIPTION;
  gJobRecord.pixelWidth = gJobRecord.outputWidth = (uint32_t)w;
  gJobRecord.lines = gJobRecord.outputLines = (uint32_t)h;
  // The two resolutions differ so that swapped axes show up in the tiffinfo text and in the
  // directory checks.
  gJobRecord.xDpi = 150;
  gJobRecord.yDpi = 100;
  // Four channels of 8 bits. Grey and one-bit cases replace this with 8 or 1, and set planes to
  // match their rows.
  gJobRecord.bitsPerPixel = 32;
  gJobHeader.rowsPerStrip = rowsPerStrip;
  gJobHeader.resolutionUnit = 2;
  gJobHeader.planes = 4;
}

// The sum wraps modulo 256: Sample(1, 2, 3) is 7 + 26 + 183 + 2 = 218, and Sample(10, 20, 1) is
// 391, stored as 135. Unequal weights for x, y and c make swapped channels or shifted rows
// visible, and the last term breaks up the plain ramp.
uint8_t Sample(int x, int y, int c) { return (uint8_t)(x * 7 + y * 13 + c * 61 + (x * y) % 5); }

// The page's rows, interleaved with `samples` channels.
Bytes MakePage(int w, int h, int samples) {
  // With w = 37 and four samples, channel 3 of pixel (2, 1) lies at (37 + 2) * 4 + 3 = 159. The
  // decoders' raw output has this same layout, so it can be compared with the page directly.
  Bytes page((size_t)w * h * samples);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      for (int c = 0; c < samples; c++) page[((size_t)y * w + x) * samples + c] = Sample(x, y, c);
  return page;
}

// Hands the rows to the writer as the band thread does and ends the pass.
bool WritePage(const std::string& path, const Bytes& page, int w, int h, int samples, int step, bool planar) {
  // lstrcpynA ends the text within the given size, so a path longer than the buffer would be cut.
  // Both the path and the name get the full path here.
  lstrcpynA(gOutputFilePath, path.c_str(), sizeof gOutputFilePath);
  lstrcpynA(gOutputFileName, path.c_str(), sizeof gOutputFileName);
  BandBuffer band{};
  PlaneRow row{};
  Bytes planes;
  bool ok = true;
  // The first row that the writer refuses ends the loop; the close below still runs.
  for (int y = 0; y < h && ok; y++) {
    const uint8_t* src = &page[(size_t)y * w * samples];
    row.pixelCount = w;
    // Channels beyond `samples` stay null, which tells them apart from the ones that carry data.
    memset(row.channel, 0, sizeof row.channel);
    if (planar) {
      // The buffer is filled before its addresses are taken below, because assign may move its
      // storage.
      planes.assign((size_t)w * samples, 0);
      for (int c = 0; c < samples; c++)
        for (int x = 0; x < w; x++) planes[(size_t)c * w + x] = src[(size_t)x * samples + c];
      // In a plane the samples of one channel are adjacent, so the step is one byte.
      row.step = 1;
      for (int c = 0; c < samples; c++) row.channel[c] = &planes[(size_t)c * w];
    } else {
      // Interleaved rows share one buffer: channel c starts c bytes in and advances by the step.
      // With step 4, pixel 2 of channel 1 is src[1 + 2 * 4] = src[9].
      row.step = (uint16_t)step;
      // The row's pointers are writable, hence the cast. Callers compare the decoded file with
      // this same page afterwards, so the comparison counts on the rows being left unchanged.
      for (int c = 0; c < samples; c++) row.channel[c] = const_cast<uint8_t*>(src) + c;
    }
    ok = WriteRasterFileBand(&band, &row) == 1;
  }
  // The close stands first so that it runs after a failed row too, and is told of the failure. Its
  // 1 does not mean that the page was written, as closing a failed pass can also return 1, so `ok`
  // is needed as well.
  return CloseRasterOutputFile(!ok) == 1 && ok;
}

// The caller must make sure that at + 1 is inside the file. The bytes 01 0F give 0x010F = 271 in
// Motorola order and 0x0F01 in Intel order.
uint16_t Get16(const Bytes& b, size_t at, bool big) {
  return big ? (uint16_t)(b[at] << 8 | b[at + 1]) : (uint16_t)(b[at] | b[at + 1] << 8);
}
uint32_t Get32(const Bytes& b, size_t at, bool big) {
  // The byte that becomes the top one is widened to unsigned before the shift, since a value of
  // 0x80 or more shifted by 24 does not fit a signed int.
  return big ? (uint32_t)b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]
             : (uint32_t)b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

// One 12-byte directory entry. The value member holds either the value itself or, when the data
// does not fit in four bytes, its offset in the file.
struct Entry {
  uint16_t tag, type;
  uint32_t count, value;
};
std::vector<Entry> ReadDirectory(const Bytes& file, bool big) {
  std::vector<Entry> entries;
  // The directory is taken to start right after the 8-byte header, without following the offset
  // stored at byte 4. That holds for the writer's files, whose header test checks the offset, but
  // not for files from tiffcp, which PlainStrip reads.
  uint16_t n = Get16(file, 8, big);
  for (int i = 0; i < n; i++) {
    // Two bytes of entry count precede the entries, so entry 0 is at 10 and entry 16 at 202.
    size_t at = 10 + 12 * i;
    Entry e{Get16(file, at, big), Get16(file, at + 2, big), Get32(file, at + 4, big), 0};
    // A single 16-bit value occupies the first two bytes of the four-byte field. Read as 32 bits
    // in Motorola order, the bytes 00 04 00 00 would give 262144 instead of 4.
    e.value = (e.type == 3 && e.count == 1) ? Get16(file, at + 8, big) : Get32(file, at + 8, big);
    entries.push_back(e);
  }
  return entries;
}

// libtiff's warnings but the one about the four-character texts that the
// program's own TIFF reader expects without a terminating zero.
std::string LibtiffWarnings(const std::string& info) {
  std::string left;
  size_t at = 0;
  while (at < info.size()) {
    size_t end = info.find('\n', at);
    std::string line = info.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Lines without the word Warning are dropped, errors included, so an empty result speaks for
    // warnings alone; callers look for errors separately or rely on the decoded samples.
    if (line.find("Warning") != std::string::npos && line.find("does not end in null byte") == std::string::npos)
      left += line + "\n";
    // A last line without a newline is handled too: the position then moves to the end of the text
    // and the loop stops.
    at = end == std::string::npos ? info.size() : end + 1;
  }
  return left;
}

Bytes ReadUnix(const std::string& unixPath) { return ReadFileBytes(WinPath(unixPath)); }

// The samples of a little-endian TIFF file of one uncompressed strip (as
// tiffcp writes it); empty when the file is not one.
Bytes PlainStrip(const Bytes& file) {
  // The size test covers the header fields read next. Motorola files are refused, so callers pass
  // -L to tiffcp.
  if (file.size() < 16 || file[0] != 'I') return Bytes();
  uint32_t ifd = Get32(file, 4, false);
  if ((size_t)ifd + 2 > file.size()) return Bytes();
  uint32_t offset = 0, count = 0;
  // An entry is read when all its 12 bytes are inside the file; a truncated directory ends the
  // loop early.
  for (int i = 0, n = Get16(file, ifd, false); i < n && ifd + 2 + 12 * (size_t)(i + 1) <= file.size(); i++) {
    size_t at = ifd + 2 + 12 * i;
    // Tags 273 and 279 are the strip offset and byte count. The field holds the number itself when
    // there is one strip, otherwise it points to a list, which is why callers give tiffcp the page
    // height as rows per strip. A 16-bit entry reads correctly as well, since in Intel order its
    // zero padding is the high half.
    if (Get16(file, at, false) == 273) offset = Get32(file, at + 8, false);
    if (Get16(file, at, false) == 279) count = Get32(file, at + 8, false);
  }
  // A strip reaching past the end gives an empty result. If the tags are absent, both numbers stay
  // zero and the result is empty too, so a comparison with a page fails.
  if ((size_t)offset + count > file.size()) return Bytes();
  return Bytes(file.begin() + offset, file.begin() + offset + count);
}

} // namespace

TEST_CASE("TIFF files decode to the rows handed in, for each format and byte order", "[rasterfile]") {
  struct Case {
    const char* name;
    int samples;       // channels handed in and stored
    int inks;          // page inks (above 4: six-channel output)
    bool rgb;          // rows are RGB output
    int byteOrder;     // 340 intel, 341 motorola
    uint32_t rowsPerStrip;
    bool planar;
    const char* magick; // ImageMagick raw form of the decoded samples
  };
  // Strip heights of 7 and 5 do not divide the 23 rows: 7 leaves a last strip of two rows and 5
  // one of three. The value 100 exceeds the page height, so it cannot be used as a full strip.
  const Case cases[] = {
      {"cmyk_ii", 4, 4, false, 340, 7, false, "cmyk"},
      {"cmyk_mm", 4, 4, false, 341, 7, false, "cmyk"},
      {"cmyk_planar_mm", 4, 4, false, 341, 0, true, "cmyk"},
      {"rgb_ii", 3, 4, true, 340, 5, false, "rgb"},
      {"rgb_mm", 3, 4, true, 341, 100, false, "rgb"},
  };
  std::string folder = UnixScratch();
  for (const Case& c : cases) {
    DYNAMIC_SECTION(c.name) {
      const int w = 37, h = 23;
      SetUpRun(OUTPUT_TIFF, c.byteOrder, w, h, c.rowsPerStrip);
      gPageInkCount = c.inks;
      // The commas put all three assignments under the one condition. They follow SetUpRun, which
      // clears both flag words and sets four planes.
      if (c.rgb) gJobOutputOverride.flags = 2, gJobHeader.flags |= JOBHDR_RGB, gJobHeader.planes = 3;
      Bytes page = MakePage(w, h, c.samples);
      std::string path = folder + c.name + ".tif";
      // The writer gets the path in Windows form while the host tools below get the Unix form of
      // the same file. The step equals the sample count, since pixels are packed without gaps.
      REQUIRE(WritePage(WinPath(path), page, w, h, c.samples, c.samples, c.planar));

      std::string info;
      REQUIRE(RunHost("tiffinfo " + path, &info) == 0);
      CHECK(LibtiffWarnings(info).empty());
      CHECK(info.find("Image Width: 37 Image Length: 23") != std::string::npos);
      // The horizontal resolution comes first, so exchanged values would read 100, 150.
      CHECK(info.find("Resolution: 150, 100 pixels/inch") != std::string::npos);
      CHECK(info.find(c.rgb ? "RGB color" : "separated") != std::string::npos);
      std::string raw = folder + c.name + ".raw";
      // The raw forms have no header and interleave the channels, so rows handed in as planes are
      // compared with the same interleaved page as the others.
      REQUIRE(RunHost(std::string("convert ") + path + " -depth 8 " + c.magick + ":" + raw) == 0);
      CHECK(ReadUnix(raw) == page);
    }
  }
}

TEST_CASE("A plain 8-bit strip TIFF keeps its bytes and decodes to its rows", "[rasterfile]") {
  // Written without a run's output file: the records of the run stay as they are.
  RasterOutputFile before = gRasterOutputFile;
  std::string folder = UnixScratch(), path = folder + "plain_strip.tif";
  const uint32_t w = 5, h = 3;
  HANDLE file = CreateFileA(WinPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  REQUIRE(file != INVALID_HANDLE_VALUE);
  // The returned offset is where the samples belong, and the file position is left there: the rows
  // are written next without a seek, and the size check below allows nothing between head and
  // rows.
  uint32_t offset = WritePlainStripTiffHead(file, w, h, 300, 150);
  Bytes rows(w * h);
  // Fifteen samples from 0 to 238, so none of them wraps and no two are equal.
  for (size_t i = 0; i < rows.size(); i++) rows[i] = (uint8_t)(i * 17);
  DWORD done = 0;
  CHECK(WriteFile(file, rows.data(), (DWORD)rows.size(), &done, nullptr));
  CloseHandle(file);
  CHECK(memcmp(&before, &gRasterOutputFile, sizeof before) == 0);
  CHECK(offset == 174);
  // The head as the plate files of a DCS job have always had it.
  static const char kHead[] =
      "49492a00080000000c000001040001000000050000000101040001000000030000000201030001000000080000000301030001"
      "000000010000000601030001000000000000001101040001000000ae0000001501030001000000010000001601040001000000"
      "0300000017010400010000000f0000001a010500010000009e0000001b01050001000000a600000028010300010000000200"
      "0000000000002c010000010000009600000001000000";
  Bytes head;
  // Each pair of hex digits becomes one byte, so the text must have an even number of digits.
  for (size_t i = 0; kHead[i]; i += 2) head.push_back((uint8_t)std::stoi(std::string(kHead + i, 2), nullptr, 16));
  Bytes stored = ReadUnix(path);
  // The size is settled first, because the iterator range below assumes that the file is at least
  // as long as the head.
  REQUIRE(stored.size() == head.size() + rows.size());
  CHECK(Bytes(stored.begin(), stored.begin() + (long)head.size()) == head);
  std::string info;
  REQUIRE(RunHost("tiffinfo " + path, &info) == 0);
  CHECK(LibtiffWarnings(info).empty());
  CHECK(info.find("Image Width: 5 Image Length: 3") != std::string::npos);
  CHECK(info.find("Resolution: 300, 150 pixels/inch") != std::string::npos);
  CHECK(info.find("min-is-white") != std::string::npos);
  // ImageMagick reads 0 as white: the samples come back inverted.
  std::string raw = folder + "plain_strip.gray";
  REQUIRE(RunHost("convert " + path + " -depth 8 gray:" + raw) == 0);
  Bytes inverted(rows);
  // A stored 17, for example, comes back as 238.
  for (uint8_t& v : inverted) v = (uint8_t)(255 - v);
  CHECK(ReadUnix(raw) == inverted);
}

// The file id of a TIFF file (its four-character Software text).
size_t FileIdOffset(const Bytes& file) {
  // The first byte tells the order, so the same search works for Intel and Motorola files.
  bool big = file[0] == 'M';
  size_t at = 10;
  for (const Entry& e : ReadDirectory(file, big)) {
    // A text of up to four bytes sits in the entry itself, 8 bytes in; a longer one is reached
    // through its offset.
    if (e.tag == 305) return e.count <= 4 ? at + 8 : e.value;
    // Kept in step with the loop, so that `at` is the file position of the entry being looked at.
    at += 12;
  }
  // Zero lies in the header and cannot be a text position, so callers can require a result above
  // zero before they overwrite bytes there.
  return 0;
}

// What tiffcmp reports of two files but libtiff's warnings about the
// four-character texts.
std::string TiffcmpDifferences(const std::string& a, const std::string& b) {
  std::string out, left;
  // A nonzero exit adds a line of its own, so a run that printed nothing but failed does not pass
  // as equal files.
  if (RunHost("tiffcmp " + a + " " + b, &out) != 0) left = "tiffcmp failed\n";
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // A warning may be broken over two lines, leaving a line with the word byte. alone; that
    // remainder is dropped along with its beginning.
    bool warning = line.find("TIFFFetchNormalTag") != std::string::npos || line.find("null") != std::string::npos ||
                   line == "byte." || line == "  byte.";
    if (!warning && !line.empty()) left += line + "\n";
    at = end == std::string::npos ? out.size() : end + 1;
  }
  return left;
}

TEST_CASE("The Intel and Motorola files of one page are the same image to tiffcmp", "[rasterfile]") {
  struct Case {
    const char* name;
    int samples;
    bool rgb, planar;
  };
  const Case cases[] = {{"cmyk", 4, false, false}, {"cmyk_planar", 4, false, true}, {"rgb", 3, true, false}};
  std::string folder = UnixScratch();
  for (const Case& c : cases) {
    DYNAMIC_SECTION(c.name) {
      const int w = 41, h = 29;
      Bytes page = MakePage(w, h, c.samples);
      // Shared by the three calls of the lambda below: the first one fills it and the later ones
      // copy from it.
      Bytes firstId;
      // Writes the rows in a byte order; every file gets the first one's
      // file id, which otherwise differs from file to file.
      auto write = [&](int byteOrder, const Bytes& rows, const std::string& name) {
        SetUpRun(OUTPUT_TIFF, byteOrder, w, h, 6);
        if (c.rgb) gJobOutputOverride.flags = 2, gJobHeader.flags |= JOBHDR_RGB, gJobHeader.planes = 3;
        std::string path = folder + "order_" + c.name + name + ".tif";
        REQUIRE(WritePage(WinPath(path), rows, w, h, c.samples, c.samples, c.planar));
        Bytes file = ReadUnix(path);
        size_t id = FileIdOffset(file);
        REQUIRE(id > 0);
        REQUIRE(id + 4 <= file.size());
        // The first file's own id is stored and then copied back onto itself, so that all three
        // files take the same path through this code.
        if (firstId.empty()) firstId.assign(file.begin() + id, file.begin() + id + 4);
        std::copy(firstId.begin(), firstId.end(), file.begin() + id);
        REQUIRE(WriteFileContents(WinPath(path), std::string(file.begin(), file.end())));
        return path;
      };
      // Declarators are initialised from left to right, so the Intel file is written first and
      // supplies the id.
      std::string ii = write(340, page, "_ii"), mm = write(341, page, "_mm");
      // Guards against two files in the same order, which would compare equal without proving
      // anything about byte order.
      CHECK(ReadUnix(ii)[0] == 'I');
      CHECK(ReadUnix(mm)[0] == 'M');
      CHECK(TiffcmpDifferences(ii, mm) == "");
      // tiffcmp sees a single changed sample.
      Bytes changed = page;
      // Channel 1 of pixel (23, 17): in the CMYK page that is byte (697 + 23) * 4 + 1 = 2881.
      // Flipping a bit changes the sample whatever its value was.
      changed[((size_t)17 * w + 23) * c.samples + 1] ^= 0x40;
      // The changed page is written in Motorola order, so it differs from the equal pair above in
      // the one sample alone.
      std::string other = write(341, changed, "_changed");
      CHECK(TiffcmpDifferences(ii, other) != "");
    }
  }
}

TEST_CASE("TIFF output of five or more inks keeps every ink channel, interleaved or planar", "[rasterfile]") {
  struct Case {
    const char* name;
    int inks;
    bool planar;
  };
  const Case cases[] = {{"six", 6, false}, {"six_planar", 6, true}, {"eight_planar", 8, true}};
  std::string folder = UnixScratch();
  for (const Case& c : cases) {
    DYNAMIC_SECTION(c.name) {
      const int w = 20, h = 9;
      SetUpRun(OUTPUT_TIFF, 340, w, h, 4);
      // The header still says four planes from SetUpRun. The stored channel count has to follow
      // the page's ink count, which the Samples/Pixel check below confirms.
      gPageInkCount = c.inks;
      Bytes page = MakePage(w, h, c.inks);
      std::string path = folder + c.name + ".tif";
      REQUIRE(WritePage(WinPath(path), page, w, h, c.inks, c.inks, c.planar));
      std::string info;
      REQUIRE(RunHost("tiffinfo -D " + path, &info) == 0);
      // The fixed directory has no ExtraSamples entry, which libtiff notes for
      // the channels past the four of CMYK.
      std::string warnings = LibtiffWarnings(info);
      CHECK(warnings.find("Defining non-color channels as ExtraSamples") != std::string::npos);
      // The one newline is the last character, so there is exactly one warning. On an empty text
      // both sides would be npos and agree, which is why the check above has to come with it.
      CHECK(warnings.find('\n') == warnings.size() - 1);
      CHECK(info.find("Samples/Pixel: " + std::to_string(c.inks)) != std::string::npos);
      // libtiff copies every sample into a single plain strip of its own file.
      std::string copy = folder + c.name + "1.tif";
      REQUIRE(RunHost("tiffcp -L -c none -r " + std::to_string(h) + " " + path + " " + copy) == 0);
      // The page is interleaved whichever way the rows were handed in, so this also demands that
      // planar rows are stored interleaved. The nine rows come from strips of four, four and one.
      CHECK(PlainStrip(ReadUnix(copy)) == page);
    }
  }
}

TEST_CASE("Grey output of multi-plane rows takes the black channel, or the third one inverted for additive rows",
          "[rasterfile]") {
  struct Case {
    const char* name;
    bool additive; // the rows are RGB: grey is the inverted third channel
    bool planar;
    int byteOrder;
  };
  const Case cases[] = {{"cmyk", false, false, 340},
                        {"cmyk_planar", false, true, 341},
                        {"rgb", true, false, 341},
                        {"rgb_planar", true, true, 340}};
  std::string folder = UnixScratch();
  for (const Case& c : cases) {
    DYNAMIC_SECTION(c.name) {
      const int w = 33, h = 21, samples = c.additive ? 3 : 4;
      SetUpRun(OUTPUT_TIFF, c.byteOrder, w, h, 8); // three PackBits strips
      // Settings of a grey plate, but with rows of three or four channels: the header's plane
      // count and its RGB flag describe the rows, while bitsPerPixel describes the output.
      gPreSeparatedJob = 1;
      gJobRecord.bitsPerPixel = 8;
      gJobHeader.planes = (int16_t)samples;
      if (c.additive) gJobHeader.flags |= JOBHDR_RGB;
      Bytes page = MakePage(w, h, samples);
      // Eleven shares no factor with 3 or 4, so the zeros reach every channel in turn: with four
      // samples, indices 11, 22, 33 and 44 fall on channels 3, 2, 1 and 0. This comes before the
      // expected grey is computed, which must include them.
      for (size_t i = 0; i < page.size(); i += 11) page[i] = 0; // runs for the packer
      // The expected file samples: a third channel of 10 becomes 245 for additive rows, while a
      // black sample is taken as it is. The other channels must leave no trace.
      Bytes grey((size_t)w * h);
      for (size_t p = 0; p < grey.size(); p++)
        grey[p] = c.additive ? (uint8_t)(255 - page[p * samples + 2]) : page[p * samples + 3];
      std::string path = folder + "grey_" + c.name + ".tif";
      REQUIRE(WritePage(WinPath(path), page, w, h, samples, samples, c.planar));
      std::string info;
      REQUIRE(RunHost("tiffinfo -D " + path, &info) == 0);
      CHECK(LibtiffWarnings(info).empty());
      CHECK(info.find("PackBits") != std::string::npos);
      CHECK(info.find("Samples/Pixel: 1") != std::string::npos);
      std::string raw = folder + "grey_" + c.name + ".raw";
      REQUIRE(RunHost("convert " + path + " -negate -depth 8 gray:" + raw) == 0);
      CHECK(ReadUnix(raw) == grey);
    }
  }
}

TEST_CASE("Grey and one-bit output are PackBits strips that decode to the rows", "[rasterfile]") {
  std::string folder = UnixScratch();
  const int w = 45, h = 19;
  for (int bits : {8, 1}) {
    DYNAMIC_SECTION("bits " << bits) {
      // The two depths use different byte orders, so packed strips are covered in both.
      SetUpRun(OUTPUT_TIFF, bits == 8 ? 341 : 340, w, h, 6);
      gPreSeparatedJob = 1;
      gJobRecord.bitsPerPixel = (int16_t)bits;
      gJobHeader.planes = 1;
      // 45 one-bit pixels take 6 bytes, with three unused bits in the last.
      int rowBytes = bits == 8 ? w : (w + 7) / 8;
      // Ten equal bytes followed by varying ones give the packer both repeats and literals in an
      // 8-bit row. A one-bit row is just 6 bytes long, so it is 0x55 throughout before its end is
      // masked.
      Bytes page((size_t)rowBytes * h);
      for (int y = 0; y < h; y++)
        for (int x = 0; x < rowBytes; x++) page[(size_t)y * rowBytes + x] = (uint8_t)(x < 10 ? 0x55 : Sample(x, y, 0) & 0xF0);
      // 45 % 8 is 5, so the mask is 0xF8 and keeps the five leading bits: 0x55 becomes 0x50. The
      // formula needs a width that is not a multiple of 8; otherwise it would clear a full byte.
      if (bits == 1) // the bits past the last pixel are zero
        for (int y = 0; y < h; y++) page[(size_t)y * rowBytes + rowBytes - 1] &= (uint8_t)(0xFF << (8 - w % 8));
      std::string path = folder + "grey" + std::to_string(bits) + ".tif";
      // The rows are handed over here rather than through WritePage, which takes a row to be w *
      // samples bytes and would step wrongly through one-bit rows.
      lstrcpynA(gOutputFilePath, WinPath(path).c_str(), sizeof gOutputFilePath);
      BandBuffer band{};
      PlaneRow row{};
      bool ok = true;
      for (int y = 0; y < h && ok; y++) {
        // The count is in pixels for one-bit rows too, not in bytes.
        row.pixelCount = w;
        row.step = 1;
        row.channel[0] = &page[(size_t)y * rowBytes];
        ok = WriteRasterFileBand(&band, &row) == 1;
      }
      REQUIRE(CloseRasterOutputFile(!ok) == 1);
      std::string info;
      // -D: libtiff decodes every strip (four of six, six, six and one rows),
      // with the counts the close wrote.
      REQUIRE(RunHost("tiffinfo -D " + path, &info) == 0);
      CHECK(info.find("PackBits") != std::string::npos);
      CHECK(info.find("Rows/Strip: 6") != std::string::npos);
      CHECK(info.find("Error") == std::string::npos);
      CHECK(LibtiffWarnings(info).empty());
      // libtiff's own PackBits decoder gives the rows back: its copy of the
      // file in one plain strip holds them byte for byte.
      std::string copy = folder + "grey" + std::to_string(bits) + "_plain.tif";
      REQUIRE(RunHost("tiffcp -L -c none -r " + std::to_string(h) + " " + path + " " + copy) == 0);
      CHECK(PlainStrip(ReadUnix(copy)) == page);
      std::string raw = folder + "grey" + std::to_string(bits) + ".raw";
      // Photometric 0: white is zero, so ImageMagick's grey values are inverted.
      REQUIRE(RunHost("convert " + path + " -negate -depth " + std::to_string(bits) + " gray:" + raw) == 0);
      CHECK(ReadUnix(raw) == page);
    }
  }
}

TEST_CASE("One-bit files of pre-separated jobs with fast separations screen their 8-bit plate rows",
          "[rasterfile]") {
  struct Case {
    const char* name;
    int32_t finish;
    int samples; // 1: the plate's row; 4: CMYK rows whose black is the plate
  };
  const Case cases[] = {{"ordered dither", FINISH_DRAFT, 1},
                        {"threshold matrices", FINISH_SMOOTH, 1},
                        {"error diffusion", FINISH_NORMAL, 1},
                        {"error diffusion of CMYK rows", FINISH_NORMAL, 4},
                        {"matte: cut at half", FINISH_MATTE, 1}};
  // Both ends of the scale, and a step on either side of the middle, so that a cut at half and a
  // proportional screen give different results.
  const uint8_t levels[5] = {0, 64, 128, 192, 255};
  // 67 is not a multiple of 8, so rows end inside a byte. Each of the five levels fills 16 rows,
  // or 1072 pixels.
  const int w = 67, band = 16, h = 5 * band;
  std::string folder = UnixScratch();
  // Both settings are read once before the sections, and each section puts them back before its
  // first check of the results.
  int32_t savedFinish = Finish, savedFast = gFastSeparationsOn;
  for (const Case& c : cases) {
    DYNAMIC_SECTION(c.name) {
      SetUpRun(OUTPUT_TIFF, 340, w, h, 16);
      gPreSeparatedJob = 1;
      gFastSeparationsOn = 1;
      Finish = c.finish;
      gJobRecord.bitsPerPixel = 8;
      gJobHeader.planes = (int16_t)c.samples;
      // Bands of one ink level each; the other channels of CMYK rows carry
      // ink that must not show.
      Bytes page((size_t)w * h * c.samples);
      // The last channel carries the level: the single one of a plate row, or black in a CMYK row.
      // In the latter the other three hold x * 9 + s, so ink taken from the wrong channel would
      // disturb the dot counts.
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
          for (int s = 0; s < c.samples; s++)
            page[((size_t)y * w + x) * c.samples + s] = s == c.samples - 1 ? levels[y / band] : (uint8_t)(x * 9 + s);
      // The writer's screen and the reference one further down both start from reset counters.
      // Without that their patterns could begin at different rows and the exact comparison would
      // mean nothing.
      ResetScreenRowCounters();
      // The pointer and its size belong together: both are saved before the buffer is prepared for
      // this width, and both are put back after the reference has been made.
      uint8_t* savedWide = gWideRowBuffer;
      size_t savedWideBytes = gWideRowBufferBytes;
      EnsureWideRowBuffer(w);
      REQUIRE(StartJobScreening(w));
      std::string path = folder + "plate1.tif";
      // The result is held rather than required at once. A failing REQUIRE leaves the section by
      // an exception, and the buffer and settings would then not be restored.
      bool written = WritePage(WinPath(path), page, w, h, c.samples, c.samples, false);
      EndJobScreening();
      // The dots the page's screen gives the plate's ink as the black of a
      // row blank in the other inks, screened afresh row by row.
      Bytes reference((size_t)w * h);
      // Matte output is a plain threshold, so it has no screened reference; its dots are judged by
      // the shares alone.
      bool screens = c.finish != FINISH_MATTE;
      if (screens) {
        ResetScreenRowCounters();
        StartJobScreening(w);
        // Eight planes, each with room beyond the row's 67 bytes.
        std::vector<Bytes> planes(8, Bytes((size_t)w + 16));
        for (int y = 0; y < h; y++) {
          PlaneRow row{};
          row.pixelCount = w;
          row.step = 1;
          for (int p = 0; p < 8; p++) {
            // The screen leaves its packed dots in the plane it was given, so the ink must be laid
            // in afresh for every row.
            std::fill(planes[p].begin(), planes[p].end(), 0);
            row.channel[p] = planes[p].data();
          }
          // Plane 3 is black; the others stay blank.
          std::fill(planes[3].begin(), planes[3].begin() + w, levels[y / band]);
          // Once a row fails the flag stays false and the remaining rows are skipped; the check
          // after the clean-up then reports it.
          screens = screens && ScreenBandRow(&row) == 1;
          // Dots are packed from the high bit down: pixel 10 is bit 0x20 of byte 1. They are
          // spread to 255 and 0 here, the form in which ImageMagick's raw file has them.
          for (int x = 0; x < w && screens; x++)
            reference[(size_t)y * w + x] = (row.channel[3][x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
        EndJobScreening();
      }
      gWideRowBuffer = savedWide;
      gWideRowBufferBytes = savedWideBytes;
      Finish = savedFinish;
      gFastSeparationsOn = savedFast;
      // The settings are back in place by now, so a failure from here on does not disturb later
      // tests.
      REQUIRE(written);
      CHECK(screens == (c.finish != FINISH_MATTE));
      std::string info;
      REQUIRE(RunHost("tiffinfo -D " + path, &info) == 0);
      CHECK(LibtiffWarnings(info).empty());
      CHECK(info.find("Error") == std::string::npos);
      CHECK(info.find("Bits/Sample: 1") != std::string::npos);
      CHECK(info.find("PackBits") != std::string::npos);
      // ImageMagick's pixels: 255 where a dot is (white is zero).
      std::string raw = folder + "plate1.raw";
      REQUIRE(RunHost("convert " + path + " -negate -depth 8 gray:" + raw) == 0);
      Bytes dots = ReadUnix(raw);
      REQUIRE(dots.size() == (size_t)w * h);
      if (screens) CHECK(dots == reference);
      // Starts below zero so that the first band, which has no dots, still counts as a rise.
      int previous = -1;
      for (int b = 0; b < 5; b++) {
        int count = 0;
        for (int y = b * band; y < (b + 1) * band; y++)
          for (int x = 0; x < w; x++) count += dots[(size_t)y * w + x] ? 1 : 0;
        // For level 64 the wanted share is 0.251, and a deviation below 0.07 allows about 194 to
        // 344 of the 1072 pixels.
        double share = (double)count / (w * band), want = levels[b] / 255.0;
        INFO("level " << (int)levels[b] << ": " << count << " dots");
        // The cut turns 128 and above into solid ink and 64 into none. The branches below are for
        // screened output; the two end levels have their own limits, so error diffusion is checked
        // there even though its middle levels are exempt from the share test.
        if (c.finish == FINISH_MATTE) CHECK(share == (levels[b] >= 128 ? 1.0 : 0.0));
        else if (levels[b] == 0) CHECK(count == 0);
        else if (levels[b] == 255) CHECK(share > 0.99); // the ordered dither leaves a few pixels
        else if (c.finish != FINISH_NORMAL) CHECK(std::fabs(share - want) < 0.07);
        if (c.finish != FINISH_MATTE) CHECK(count > previous); // error diffusion follows the ink curve, rising
        previous = count;
      }
    }
  }
}

TEST_CASE("A plate handed in at its own plane is the row of its file", "[rasterfile]") {
  // A separated band gives a single-plane plate at its plane: the file is
  // the one of the same rows at the first plane, for one-bit plates, 8-bit
  // plates screened with fast separations and grey files without them.
  struct Case {
    const char* name;
    int bits;  // the plate's bits a pixel
    bool fast; // fast separations
  };
  const Case cases[] = {{"one-bit plate", 1, false}, {"screened plate", 8, true}, {"grey plate", 8, false}};
  const int w = 29, h = 9;
  std::string folder = UnixScratch();
  int32_t savedFinish = Finish, savedFast = gFastSeparationsOn;
  for (const Case& c : cases) {
    DYNAMIC_SECTION(c.name) {
      // 29 one-bit pixels take 4 bytes, of which the last holds five.
      int rowBytes = c.bits == 1 ? (w + 7) / 8 : w;
      Bytes page((size_t)rowBytes * h);
      // 251 is prime, so the values do not repeat within 251 bytes, and a row taken from the wrong
      // place gives different bytes.
      for (size_t i = 0; i < page.size(); i++) page[i] = (uint8_t)(i * 37 % 251);
      if (c.bits == 1)
        for (int y = 0; y < h; y++) page[(size_t)y * rowBytes + rowBytes - 1] &= (uint8_t)(0xFF << (8 - w % 8));
      // One copy for each plane. The three passes write to the same path, so each file has to be
      // read before the next pass replaces it.
      Bytes files[3];
      for (int plane : {0, 1, 2}) {
        SetUpRun(OUTPUT_TIFF, 340, w, h, 4);
        gPreSeparatedJob = 1;
        gFastSeparationsOn = c.fast;
        Finish = FINISH_DRAFT;
        // Each pass has to begin the dither at the same row, or the screened files would differ
        // for a reason unrelated to the plane.
        ResetScreenRowCounters();
        gJobRecord.bitsPerPixel = (int16_t)c.bits;
        gJobHeader.planes = 1;
        std::string path = folder + "own_plane.tif";
        lstrcpynA(gOutputFilePath, WinPath(path).c_str(), sizeof gOutputFilePath);
        BandBuffer band{};
        bool ok = true;
        for (int y = 0; y < h && ok; y++) {
          // A fresh row leaves the other channels null, so the plate is recognisable by its
          // pointer alone.
          PlaneRow row{};
          row.pixelCount = w;
          row.step = 1;
          row.channel[plane] = &page[(size_t)y * rowBytes];
          ok = WriteRasterFileBand(&band, &row) == 1;
        }
        // Kept in a variable so that the settings are restored before anything is required.
        bool closed = CloseRasterOutputFile(!ok) == 1;
        Finish = savedFinish;
        gFastSeparationsOn = savedFast;
        REQUIRE(ok);
        REQUIRE(closed);
        files[plane] = ReadUnix(path);
        size_t id = FileIdOffset(files[plane]);
        REQUIRE(id > 0);
        // The id differs from file to file and is blanked for the byte comparison. The requirement
        // above matters here: with a result of zero this would overwrite the header.
        std::fill(files[plane].begin() + id, files[plane].begin() + id + 4, 0);
      }
      // The directory's entries end at byte 214, so equal files that hold no image data do not
      // satisfy the test.
      CHECK(files[0].size() > 214u);
      CHECK(files[0] == files[1]);
      CHECK(files[0] == files[2]);
      // A screened plate holds dots instead of the page's bytes, so it is left out of this
      // comparison.
      if (!c.fast) {
        // One-bit and grey rows go as they are.
        std::string copy = folder + "own_plane_plain.tif";
        // The path holds the last pass's file; it is replaced by the copy that was just compared,
        // blanked id included.
        REQUIRE(WriteFileContents(WinPath(folder + "own_plane.tif"), std::string(files[2].begin(), files[2].end())));
        REQUIRE(RunHost("tiffcp -L -c none -r " + std::to_string(h) + " " + folder + "own_plane.tif " + copy) == 0);
        CHECK(PlainStrip(ReadUnix(copy)) == page);
      }
    }
  }
}

TEST_CASE("TIFF header and directory bytes", "[rasterfile]") {
  std::string folder = UnixScratch();
  for (int order : {340, 341}) {
    DYNAMIC_SECTION("order " << order) {
      bool big = order == 341;
      const int w = 10, h = 25;
      SetUpRun(OUTPUT_TIFF, order, w, h, 10); // three strips: 10, 10, 5 rows
      Bytes page = MakePage(w, h, 4);
      std::string path = folder + "header.tif";
      REQUIRE(WritePage(WinPath(path), page, w, h, 4, 4, false));
      Bytes file = ReadUnix(path);
      // Required before the fixed positions below are read, since the readers do not check bounds.
      REQUIRE(file.size() > 214);
      CHECK(file[0] == (big ? 'M' : 'I'));
      CHECK(file[1] == (big ? 'M' : 'I'));
      CHECK(Get16(file, 2, big) == 42);
      CHECK(Get32(file, 4, big) == 8);
      // Seventeen entries from byte 10 end at 10 + 17 * 12 = 214, where the four-byte offset of a
      // next directory follows. The value area starts at 218.
      CHECK(Get16(file, 8, big) == 17);
      CHECK(Get32(file, 214, big) == 0); // no next directory
      std::vector<Entry> e = ReadDirectory(file, big);
      // Tags have to rise through a TIFF directory. The checks below address entries by their
      // index in this list.
      const uint16_t tags[17] = {254, 256, 257, 258, 259, 262, 271, 272, 273, 277, 278, 279, 282, 283, 284, 296, 305};
      // The type codes are 2 for text, 3 for 16-bit and 4 for 32-bit numbers, and 5 for a fraction
      // of two 32-bit numbers.
      const uint16_t types[17] = {4, 4, 4, 3, 3, 3, 2, 2, 4, 3, 4, 4, 5, 5, 3, 3, 2};
      for (int i = 0; i < 17; i++) {
        CHECK(e[i].tag == tags[i]);
        CHECK(e[i].type == types[i]);
      }
      // Entries 1 and 2 are width and length. Further down, 4 is compression (1: none), 5 the
      // colour model (5: separated), 9 the samples per pixel, 10 the rows per strip, 14 the planar
      // arrangement (1: interleaved) and 15 the resolution unit (2: inch).
      CHECK(e[1].value == 10);
      CHECK(e[2].value == 25);
      CHECK(e[3].count == 4);
      CHECK(e[4].value == 1);
      CHECK(e[5].value == 5);
      // Both texts lie in their entries' value fields, at bytes 90 and 102. The comparison gives
      // the length 4 because "none" fills its field and has no terminating zero.
      CHECK(std::string((const char*)&file[10 + 12 * 6 + 8], 4) == std::string("off\0", 4));
      CHECK(std::string((const char*)&file[10 + 12 * 7 + 8], 4) == "none");
      CHECK(e[8].count == 3);
      CHECK(e[9].value == 4);
      CHECK(e[10].value == 10);
      CHECK(e[11].count == 3);
      CHECK(e[14].value == 1);
      CHECK(e[15].value == 2);
      // Value area: bits per sample, offsets, counts, then the resolutions.
      uint32_t bitsAt = e[3].value, offsetsAt = e[8].value, countsAt = e[11].value;
      // The value area follows without gaps: four 16-bit depths from 218, three offsets from 226,
      // three counts from 238, and two fractions of 8 bytes from 250 and 258. The samples start at
      // 266.
      CHECK(bitsAt == 218);
      for (int s = 0; s < 4; s++) CHECK(Get16(file, bitsAt + 2 * s, big) == 8);
      CHECK(offsetsAt == 226);
      CHECK(countsAt == 238);
      CHECK(e[12].value == 250);
      CHECK(e[13].value == 258);
      CHECK(Get32(file, 250, big) == 150);
      CHECK(Get32(file, 254, big) == 1);
      CHECK(Get32(file, 258, big) == 100);
      const uint32_t rows[3] = {10, 10, 5};
      for (int s = 0; s < 3; s++) {
        // A row is 10 pixels of 4 bytes, so the strips begin at 266, 666 and 1066, and the last
        // one holds 200 bytes.
        CHECK(Get32(file, offsetsAt + 4 * s, big) == 266u + s * 10u * 40u);
        CHECK(Get32(file, countsAt + 4 * s, big) == rows[s] * 40);
      }
      CHECK(file.size() == 266 + 25 * 40);
      // The id text is in the value field of entry 16, at byte 210. Its value differs between
      // files, so its range is checked instead.
      for (int i = 0; i < 4; i++) {
        char ch = (char)file[10 + 12 * 16 + 8 + i];
        CHECK(ch >= '#');
        CHECK(ch <= 'z');
      }
    }
  }
}

TEST_CASE("TIFF Make is on when the marks are part of the raster", "[rasterfile]") {
  struct Case {
    const char* name;
    bool layout, cropMarks, contone, tiffPrinter, marksFlag;
    const char* make;
  };
  // Make is on for a layout with crop marks, or for a layout whose header flag is set when the run
  // is for a contone or TIFF printer. The last three rows each take away one condition: the flag,
  // the printer, the layout.
  const Case cases[] = {
      {"layout_with_crop_marks", true, true, false, false, false, "on"},
      {"contone_layout_with_marks", true, false, true, false, true, "on"},
      {"tiff_printer_layout_with_marks", true, false, false, true, true, "on"},
      {"contone_layout_without_marks", true, false, true, false, false, "off"},
      {"conversion_layout_with_marks_flag", true, false, false, false, true, "off"},
      {"contone_single_job_with_marks_flag", false, true, true, false, true, "off"},
  };
  std::string folder = UnixScratch();
  int16_t savedCropMarks = gCutMarkSettings.cropMarks;
  int32_t savedContone = gContonePrinter, savedTiffPrinter = gTiffPrinterJob;
  for (const Case& c : cases) {
    DYNAMIC_SECTION(c.name) {
      SetUpRun(OUTPUT_TIFF, 340, 8, 4, 0);
      // Kind and flags are set after SetUpRun, which resets them to a plain page.
      if (c.layout) gJobRecord.kind = JOB_LAYOUT_PAGE;
      if (c.marksFlag) gJobHeader.flags |= JOBHDR_MAKE_ON;
      gCutMarkSettings.cropMarks = c.cropMarks;
      gContonePrinter = c.contone;
      gTiffPrinterJob = c.tiffPrinter;
      Bytes page = MakePage(8, 4, 4);
      std::string path = folder + "make.tif";
      bool written = WritePage(WinPath(path), page, 8, 4, 4, 4, false);
      // The printer and mark settings are restored before the requirement, which may leave the
      // section.
      gCutMarkSettings.cropMarks = savedCropMarks;
      gContonePrinter = savedContone;
      gTiffPrinterJob = savedTiffPrinter;
      REQUIRE(written);
      Bytes file = ReadUnix(path);
      REQUIRE(file.size() > 214);
      // Read up to the terminating zero, which both "on" and "off" have room for within the four
      // bytes.
      CHECK(std::string((const char*)&file[10 + 12 * 6 + 8]) == c.make);
    }
  }
}

TEST_CASE("A TIFF whose strips would not fit its value area is one strip", "[rasterfile]") {
  struct Case {
    int lines;
    uint32_t strips;
  };
  // One row per strip is asked for. 341 rows are the largest count here that keeps it; one row
  // more and the whole page becomes a single strip.
  const Case cases[] = {{341, 341}, {342, 1}};
  std::string folder = UnixScratch();
  for (const Case& c : cases) {
    DYNAMIC_SECTION("lines " << c.lines) {
      SetUpRun(OUTPUT_TIFF, 340, 3, c.lines, 1);
      Bytes page = MakePage(3, c.lines, 4);
      std::string path = folder + "strips.tif";
      REQUIRE(WritePage(WinPath(path), page, 3, c.lines, 4, 4, false));
      Bytes file = ReadUnix(path);
      std::vector<Entry> e = ReadDirectory(file, false);
      CHECK(e[8].count == c.strips);
      // The rows per strip have to agree with the fallback: 342 for the single strip, 1 for the
      // separate ones.
      CHECK(e[10].value == (c.strips == 1 ? (uint32_t)c.lines : 1u));
      std::string raw = folder + "strips.raw";
      REQUIRE(RunHost("convert " + path + " -depth 8 cmyk:" + raw) == 0);
      CHECK(ReadUnix(raw) == page);
    }
  }
}

TEST_CASE("Scitex CT files: header blocks and inverted separations, odd widths padded", "[rasterfile]") {
  std::string folder = UnixScratch();
  for (int shape = 0; shape < 4; shape++) {
    // The low bit of `shape` selects the odd width and the next one the planar rows, so shape 3 is
    // width 15 as planes.
    int w = shape & 1 ? 15 : 16;
    bool planar = shape >= 2; // separated planes rather than interleaved pixels
    DYNAMIC_SECTION("width " << w << (planar ? " planar" : "")) {
      const int h = 6;
      SetUpRun(OUTPUT_CT, 340, w, h, 0);
      Bytes page = MakePage(w, h, 4);
      std::string path = folder + "Page" + std::to_string(w) + ".ct";
      REQUIRE(WritePage(WinPath(path), page, w, h, 4, 4, planar));
      Bytes file = ReadUnix(path);
      // Separations have an even length: 15 samples take 16 bytes. Both widths therefore give a
      // file of 2048 + 6 * 4 * 16 = 2432 bytes.
      int sep = w + (w & 1);
      REQUIRE(file.size() == 2048u + (size_t)h * 4 * sep);
      std::string name = "page" + std::to_string(w) + ".ct";
      // WritePage passes the full path as the name, and the file is called Page15.ct or Page16.ct.
      // The block must begin with the last part of the path in lower case, padded with blanks.
      CHECK(std::string((const char*)file.data(), name.size()) == name);
      CHECK(file[name.size()] == ' ');
      CHECK(file[79] == ' ');
      CHECK(file[80] == 'C');
      CHECK(file[81] == 'T');
      // The second header block; the positions below count from its start.
      const uint8_t* b = &file[1024];
      CHECK(b[0] == 1);
      CHECK(b[1] == 4);
      CHECK(b[2] == 0);
      CHECK(b[3] == 0x0F);
      CHECK(std::string((const char*)b + 4, 14) == "+.60000000E-01");            // 6 lines at 100 dpi
      CHECK(std::string((const char*)b + 32, 12) == "+00000000006");
      CHECK(std::string((const char*)b + 44, 12) == (w == 16 ? "+00000000016" : "+00000000015"));
      for (int i = 0; i < 4; i++) CHECK((b[60 + i] >= '#' && b[60 + i] <= 'z'));
      CHECK(std::string((const char*)b + 64, 4) == "none");
      for (int y = 0; y < h; y++)
        for (int c = 0; c < 4; c++) {
          // Each row stores its four separations one after another, also when the rows came
          // interleaved. At width 15, separation 1 of row 2 starts at 2048 + 9 * 16 = 2192.
          const uint8_t* s = &file[2048 + ((size_t)y * 4 + c) * sep];
          bool same = true;
          for (int x = 0; x < w; x++) same = same && s[x] == (uint8_t)(255 - page[((size_t)y * w + x) * 4 + c]);
          CHECK(same);
          // The padding byte equals an inverted sample of 0, that is, no ink.
          if (w & 1) CHECK(s[w] == 0xFF);
        }
      if (w % 2 == 0) {
        // ImageMagick's reader of the format gives the samples back.
        std::string raw = folder + "ct.raw";
        REQUIRE(RunHost("convert sct:" + path + " -depth 8 cmyk:" + raw) == 0);
        CHECK(ReadUnix(raw) == page);
      }
    }
  }
}

TEST_CASE("PPM output of a Lambda printer decodes with netpbm", "[rasterfile]") {
  std::string folder = UnixScratch();
  const int w = 21, h = 8;
  SetUpRun(OUTPUT_TIFF, 340, w, h, 0);
  int16_t savedPrinter = Printer;
  // The output type stays TIFF; the printer and the PPM switch together select this format. Both
  // are put back before the result is required.
  Printer = PRINTER_LAMBDA;
  gLambdaPpmOutput = 1;
  gJobOutputOverride.flags = 2;
  Bytes page = MakePage(w, h, 3);
  std::string path = folder + "page.ppm";
  bool written = WritePage(WinPath(path), page, w, h, 3, 3, false);
  gLambdaPpmOutput = 0;
  Printer = savedPrinter;
  REQUIRE(written);
  std::string info;
  REQUIRE(RunHost("pamfile " + path, &info) == 0);
  CHECK(info.find("PPM raw, 21 by 8  maxval 255") != std::string::npos);
  Bytes file = ReadUnix(path);
  // The header is 12 bytes and the samples 21 * 8 * 3 = 504, so the file has 516 and nothing after
  // the last row.
  std::string head = "P6\n21 8\n255\n";
  REQUIRE(file.size() == head.size() + page.size());
  CHECK(std::string(file.begin(), file.begin() + head.size()) == head);
  CHECK(Bytes(file.begin() + head.size(), file.end()) == page);
  // netpbm's own reading and writing of it gives the same image back.
  std::string copy = folder + "page_netpbm.ppm";
  REQUIRE(RunHost("{ ppmtoppm <" + path + " >" + copy + "; }") == 0);
  CHECK(ReadUnix(copy) == file);
}

// Hands the first row of a four-sample page to the writer; its result.
int WriteFirstRow(Bytes& page, int w) {
  // The page must hold at least w * 4 bytes. No more than the first row is passed, so on a page of
  // several rows the output is still unfinished when this returns.
  BandBuffer band{};
  PlaneRow row{};
  row.pixelCount = w;
  row.step = 4;
  for (int c = 0; c < 4; c++) row.channel[c] = &page[c];
  return WriteRasterFileBand(&band, &row);
}

TEST_CASE("A failed pass leaves no raster file behind", "[rasterfile]") {
  std::string folder = UnixScratch();
  const int w = 8, h = 10;
  SECTION("a stop before the last row") {
    SetUpRun(OUTPUT_TIFF, 340, w, h, 0);
    Bytes page = MakePage(w, h, 4);
    std::string path = WinPath(folder + "stopped.tif");
    lstrcpynA(gOutputFilePath, path.c_str(), sizeof gOutputFilePath);
    REQUIRE(WriteFirstRow(page, w) == 1);
    // The file has to exist at this point, or its absence after the close would prove nothing.
    REQUIRE(PathExists(path));
    // The close is told of no failure, so it is the stop flag alone that must make it return 0 and
    // delete the file.
    gStopRequested = 1;
    CHECK(CloseRasterOutputFile(0) == 0);
    gStopRequested = 0;
    CHECK_FALSE(PathExists(path));
  }
  SECTION("a folder that does not exist: message 202 with the path, caption 101") {
    // Set up before the write, so that the message is recorded when it is raised.
    MessageBoxRecorder boxes;
    SetUpRun(OUTPUT_TIFF, 340, w, h, 0);
    Bytes page = MakePage(w, h, 4);
    std::string path = WinPath(folder + "missing\\x.tif");
    lstrcpynA(gOutputFilePath, path.c_str(), sizeof gOutputFilePath);
    // The file is opened with the first row, so a folder that is missing shows up here as a result
    // of 0. The close that follows returns 1 although there is no file to finish.
    CHECK(WriteFirstRow(page, w) == 0);
    CHECK(CloseRasterOutputFile(1) == 1);
    CHECK(boxes.Saw(202));
    CHECK_FALSE(PathExists(path));
  }
}

TEST_CASE("File id texts are four characters between # and z", "[rasterfile]") {
  // The seeds include the values on both sides of 0x4000000, the lower limit checked below, and
  // the largest 32-bit number.
  const uint32_t seeds[] = {1, 2, 35, 0x3FFFFFF, 0x4000000, 0xFFFFFFFF, 123456789};
  for (uint32_t s : seeds) {
    // A copy, because the call changes the seed through the pointer: small ones have to come back
    // raised to the limit.
    uint32_t seed = s;
    char text[4];
    MakeFileIdText(&seed, text);
    CHECK(seed >= 0x4000000u);
    for (char ch : text) {
      CHECK(ch >= '#');
      CHECK(ch <= 'z');
    }
  }
  // A given seed is used as it is; each byte maps on its own.
  uint32_t seed = 0x00235AFF;
  // The added bit puts the seed at 0x40235AFF, above the limit, so it is not raised.
  seed |= 0x40000000;
  char text[4];
  MakeFileIdText(&seed, text);
  // Bytes are taken from the highest down, each shifted by 35 and reduced modulo 123: 64 becomes
  // 99 and 35 becomes 70, while 255 becomes 290 and then 44. For 0x5A the remainder is 2, so 35 is
  // added again and gives 37.
  CHECK(text[0] == (char)((0x40 + 35) % 123));
  CHECK(text[1] == (char)((0x23 + 35) % 123));
  CHECK(text[2] == (char)(((0x5A + 35) % 123) + 35)); // 2 is below 35: once more
  CHECK(text[3] == (char)((0xFF + 35) % 123));
}

TEST_CASE("The program's own readers take its TIFF and CT files back", "[rasterfile]") {
  struct Case {
    const char* name;
    int outputType;
    int byteOrder;
  };
  const Case cases[] = {{"back_ii.tif", 331, 340}, {"back_mm.tif", 331, 341}, {"back.ct", 332, 340}};
  std::string folder = UnixScratch();
  for (const Case& c : cases) {
    DYNAMIC_SECTION(c.name) {
      const int w = 30, h = 12;
      SetUpRun(c.outputType, c.byteOrder, w, h, 5);
      Bytes page = MakePage(w, h, 4);
      std::string path = WinPath(folder + c.name);
      REQUIRE(WritePage(path, page, w, h, 4, 4, false));
      char name[256];
      // The reader takes a writable path buffer, so the string is copied first.
      lstrcpynA(name, path.c_str(), sizeof name);
      JobHeader header{};
      JobRecord record{};
      JobPageInfo info{};
      JobPageExtent extent{};
      REQUIRE(IdentifyJobFile(name, &header, &record, &info, &extent, 0) != 0);
      // The reader's width may include padding, which the header states separately; the page's
      // width is the difference.
      CHECK(record.pixelWidth - header.padX == (uint32_t)w);
      CHECK(record.lines == (uint32_t)h);
      CHECK(header.planes == 4);
      CHECK(record.bitsPerPixel == 32);
      // Whatever the reader attached to the header is released here, once for every file
      // identified.
      FreeJobHeader(&header);
    }
  }
}

TEST_CASE("A raster job converted to TIFF through the RIP pass keeps its samples", "[rasterfile]") {
  struct Case {
    const char* name;
    bool whole; // the job file holds all its rows
  };
  const Case cases[] = {{"whole job", true}, {"job cut in the middle", false}};
  std::string folder = UnixScratch();
  const int w = 33, h = 21;
  for (const Case& c : cases) {
    DYNAMIC_SECTION(c.name) {
      // The job: a CMYK TIFF of the writer's own.
      SetUpRun(OUTPUT_TIFF, 341, w, h, 4);
      Bytes page = MakePage(w, h, 4);
      std::string job = WinPath(folder + "road_in.tif");
      REQUIRE(WritePage(job, page, w, h, 4, 4, false));
      if (!c.whole) {
        Bytes bytes = ReadFileBytes(job);
        // Eight rows of 33 * 4 = 132 bytes are cut from the end, leaving 13 of 21. Header and
        // directory come before the samples, so the file can still be identified and the loss
        // shows up during the pass.
        bytes.resize(bytes.size() - (size_t)w * 4 * 8);
        REQUIRE(WriteFileContents(job, std::string(bytes.begin(), bytes.end())));
      }
      // The conversion run.
      SetPlainRunSettings(150);
      // Assigned after the plain settings, so that these values are the ones in force. The job is
      // in Motorola order and the result in Intel order, so the samples cross from one to the
      // other.
      OutputType = OUTPUT_TIFF;
      TiffByteOrder = 340;
      gConvertRun = 1;
      gPreSeparatedJob = 0;
      std::string out = folder + "road_out.tif";
      // An output left by an earlier section or run would make the existence checks below
      // meaningless.
      DeleteFileA(WinPath(out).c_str());
      lstrcpynA(gOutputFilePath, WinPath(out).c_str(), sizeof gOutputFilePath);
      lstrcpynA(gOutputFileName, "road_out.tif", sizeof gOutputFileName);
      char file[MAX_PATH];
      lstrcpynA(file, job.c_str(), sizeof file);
      // This replaces the records that SetUpRun filled for writing the job with what the reader
      // finds in the file.
      REQUIRE(IdentifyJobFile(file, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0));
      gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
      MessageBoxRecorder boxes;
      int result = RipJobFile(file, file);
      // The run's flags are cleared and the header released before the first check, so that a
      // failed one leaves nothing set for the tests that follow.
      gConvertRun = 0;
      gStopRequested = 0;
      FreeJobHeader(&gJobHeader);
      // A job that ends before its last row has to be reported as failed, and the output begun for
      // it must be gone.
      CHECK(result == (c.whole ? 1 : 0));
      if (c.whole) {
        REQUIRE(PathExists(WinPath(out)));
        std::string raw = folder + "road_out.raw";
        REQUIRE(RunHost("convert " + out + " -depth 8 cmyk:" + raw) == 0);
        CHECK(ReadUnix(raw) == page);
      } else {
        CHECK_FALSE(PathExists(WinPath(out)));
      }
    }
  }
}
