// Printer-ready files read back: HP RTL streams (PJL header, raster start,
// rows in modes 0, 1 and 2, the mode-4 raw block) and Marlo and Mimaki
// streams (remote block, units, ESC "." and ESC "i" rows) are identified
// with their size, planes and resolution and read row by row into the planes
// they carry, through chunks of every size; damaged streams stop with a
// message and never read past their end or loop.
#include <windows.h>

#include <catch2/catch.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "output/Output.h"
#include "pipeline/BandBuffer.h"
#include "pipeline/JobFile.h"
#include "pipeline/JobFileSource.h"
#include "pipeline/PlaneRow.h"
#include "pipeline/RowReader.h"
#include "resources/plovadlg.h"
#include "support/MessageBoxRecorder.h"
#include "support/RtlDecoder.h"
#include "support/TestFiles.h"
#include "pipeline/WorkerThreads.h"

namespace {

typedef std::vector<uint8_t> Bytes;

std::string Esc(const std::string& s) { return "\x1b" + s; }

// PackBits of one row (runs of 3 and more repeated, literals otherwise).
std::string PackBits(const Bytes& row) {
  std::string out;
  size_t i = 0;
  while (i < row.size()) {
    size_t run = 1;
    while (i + run < row.size() && run < 128 && row[i + run] == row[i]) run++;
    if (run >= 3) {
      out += (char)(257 - run);
      out += (char)row[i];
      i += run;
      continue;
    }
    size_t start = i, n = 0;
    while (i < row.size() && n < 128) {
      size_t r = 1;
      while (i + r < row.size() && r < 3 && row[i + r] == row[i]) r++;
      if (r >= 3) break;
      i++, n++;
    }
    out += (char)(n - 1);
    out.append((const char*)row.data() + start, n);
  }
  return out;
}

// A page of planes x height rows of `width` pixels with a pattern that
// differs per plane and row.
std::vector<Bytes> Pattern(int planes, int width, int height) {
  std::vector<Bytes> rows;
  int bytes = (width + 7) / 8;
  for (int y = 0; y < height; y++)
    for (int p = 0; p < planes; p++) {
      Bytes row(bytes);
      for (int x = 0; x < bytes; x++) row[x] = (uint8_t)((x * 7 + y * 3 + p * 11) % 5 == 0 ? 0xFF : (x + y) * (p + 1));
      if (y % 4 == 1) std::fill(row.begin(), row.end(), 0);
      rows.push_back(row);
    }
  return rows;
}

// An HP stream as the HP driver writes it to the port: PJL job, HP-GL/2
// set-up, raster start, rows (mode 0 or 2), end.
std::string HpStream(const std::vector<Bytes>& rows, int planes, int width, int mode, bool height) {
  std::string s = Esc("%-12345X@PJL JOB NAME=\"HP job\"\r\n@PJL SET RESOLUTION=300\r\n@PJL ENTER LANGUAGE=HPGL2\r\n");
  s += "BP5,1IW;IN;PS2032," + Esc("%0A") + Esc("&a1N") + Esc("*t300R") + Esc("*r" + std::to_string(width) + "S");
  if (height) s += Esc("*r" + std::to_string(rows.size() / planes) + "T");
  s += Esc("*r-" + std::to_string(planes) + "U") + Esc("*b0M") + Esc("*r0A") + Esc("*b" + std::to_string(mode) + "M");
  for (size_t i = 0; i < rows.size(); i++) {
    std::string data = mode == 2 ? PackBits(rows[i]) : std::string(rows[i].begin(), rows[i].end());
    char letter = (int)(i % planes) == planes - 1 ? 'W' : 'V';
    s += Esc("*b" + std::to_string(data.size()) + letter) + data;
  }
  s += Esc("*rC") + Esc("%0BPG;") + Esc("%-12345X@PJL EOJ NAME=\"HP job\"\r\n");
  return s;
}

struct ReadBack {
  uint32_t kind = 0;
  int planes = 0;
  uint32_t width = 0, lines = 0;
  std::vector<Bytes> rows;  // plane rows in the file's order (K, C, M, Y for four planes)
  bool failed = false;      // the reader stopped the job
  bool ended = false;       // the data ended before the last row
};

// Identifies the stream and reads every row with chunks of chunkSize bytes.
ReadBack Read(const std::string& stream, uint32_t chunkSize) {
  ReadBack r;
  std::string path = WriteTempFile("ready.rtl", stream);
  char name[MAX_PATH];
  lstrcpynA(name, path.c_str(), MAX_PATH);
  memset(&gJobHeader, 0, sizeof gJobHeader);
  memset(&gJobRecord, 0, sizeof gJobRecord);
  r.kind = IdentifyJobFile(name, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0);
  if (!(r.kind & JOB_PRINTER_READY)) return r;
  r.planes = gJobHeader.planes;
  r.width = gJobRecord.pixelWidth;
  r.lines = gJobRecord.lines;
  FileByteSource* file = OpenJobFileSource(name);
  REQUIRE(file);
  uint32_t rowArea = gJobRecord.bytesPerRow;
  std::vector<uint8_t> first(chunkSize + rowArea + 16), second(chunkSize + rowArea + 16);
  uint8_t* buffers[2] = {first.data(), second.data()};
  BandBuffer band;
  gPlaneCount = (int16_t)r.planes;
  REQUIRE(StartRasterRead(&band, &file->base, &gJobHeader, &gJobRecord, buffers, 2, chunkSize + rowArea));
  PlaneRow row;
  memset(&row, 0, sizeof row);
  uint32_t bytes = (gJobHeader.flags & JOBHDR_TWO_BIT_DOTS) ? (2 * r.width + 7) / 8 : (r.width + 7) / 8;
  for (uint32_t y = 0; y < r.lines && y < 100000; y++) {
    if (!ReadRasterRows(&band, &row, buffers, nullptr, nullptr) || band.available < 0) {
      r.failed = true;
      break;
    }
    if (band.flags & BAND_END_OF_DATA) r.ended = true;
    // Back into the file's order: K, C, M, Y for four planes.
    static const int kFileOrder[4] = {3, 0, 1, 2};
    for (int p = 0; p < r.planes; p++) {
      const uint8_t* c = row.channel[r.planes == 4 ? kFileOrder[p] : p];
      r.rows.push_back(c ? Bytes(c, c + bytes) : Bytes());
    }
  }
  CloseJobFileSource(file);
  return r;
}

// Reads `rounds` copies of a stream with bytes changed, dropped or repeated
// at random places (seeded), each through chunks of a random size from
// minChunk on: how many were recognised. Each one is refused or read to its
// last row, without a crash or a hang.
int ReadDamagedCopies(const std::string& whole, uint32_t seed, int rounds, uint32_t minChunk) {
  auto next = [&]() { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
  int recognised = 0;
  for (int round = 0; round < rounds; round++) {
    std::string s = whole;
    int edits = 1 + (int)(next() % 6);
    for (int e = 0; e < edits; e++) {
      size_t at = next() % s.size();
      switch (next() % 3) {
      case 0: s[at] = (char)next(); break;
      case 1: s.erase(at, 1 + next() % 40); break;
      default: s.insert(at, s.substr(at, 1 + next() % 40)); break;
      }
      if (s.empty()) s = "x";
    }
    gJobRecord.state = 0;
    ReadBack r = Read(s, minChunk + next() % 5000);
    if (r.kind & JOB_PRINTER_READY) {
      recognised++;
      CHECK(r.lines < 100000);
    }
  }
  return recognised;
}

}  // namespace

TEST_CASE("HP streams are recognised and read back row by row in every chunk size", "[printready]") {
  const int width = 203, height = 37;
  std::vector<Bytes> rows = Pattern(4, width, height);
  struct Case {
    const char* name;
    int mode;
    bool height;
  } cases[] = {
      {"mode 2 without height (port stream)", 2, false},
      {"mode 2 with height (RTL copy)", 2, true},
      {"mode 0 with height", 0, true},
  };
  for (const Case& c : cases)
    for (uint32_t chunk : {300u, 509u, 4096u, 1u << 20}) { // a chunk holds at least one row
      INFO(c.name << ", chunks of " << chunk);
      ReadBack r = Read(HpStream(rows, 4, width, c.mode, c.height), chunk);
      REQUIRE((r.kind & JOB_PRINTER_READY));
      CHECK(!(r.kind & JOB_ESCAPE_PRINTER_READY));
      CHECK(r.planes == 4);
      CHECK(r.width == (uint32_t)width);
      CHECK(r.lines == (uint32_t)height);
      CHECK(gJobRecord.xDpi == 300);
      CHECK((gJobHeader.readyFormat & JOBREADY_HP_FILE));
      CHECK(!r.failed);
      CHECK(!r.ended);
      CHECK(r.rows == rows);
    }
}

TEST_CASE("Combined commands, mode 1, control byte 128 and empty rows read as the stream says", "[printready]") {
  // Four planes of 16 pixels: K in mode 2 with a 128 control byte inside,
  // C as an empty row, M in mode 1 from a combined "1m...V", Y in mode 0
  // from a combined "0m...W".
  std::string s = Esc("*r16S") + Esc("*r2T") + Esc("*r-4U") + Esc("*r0A");
  std::string row = Esc("*b2m4V") + std::string("\x80\xFE\xAA\x80", 4) + Esc("*b0V") + Esc("*b1m2V") +
                    std::string("\x01\x0F", 2) + Esc("*b0m2W") + "\x12\x34";
  s += row + row + Esc("*rC");
  ReadBack r = Read(s, 400000);
  REQUIRE((r.kind & JOB_PRINTER_READY));
  REQUIRE(r.lines == 2);
  REQUIRE(r.rows.size() == 8);
  for (int y = 0; y < 2; y++) {
    CHECK(r.rows[y * 4 + 0] == Bytes({0xAA, 0xAA}));
    CHECK(r.rows[y * 4 + 1] == Bytes({0, 0}));
    CHECK(r.rows[y * 4 + 2] == Bytes({0x0F, 0x0F}));
    CHECK(r.rows[y * 4 + 3] == Bytes({0x12, 0x34}));
  }
}

TEST_CASE("The planes of a row sharing one command each take their data group", "[printready]") {
  std::string s = Esc("*r16S") + Esc("*r-4U") + Esc("*r0A");
  for (int y = 0; y < 3; y++)
    s += Esc("*b0m2v") + "\x01\x02" + "2v" + "\x03\x04" + "2v" + "\x01\x05" + "2W" + "\x06\x07";
  ReadBack r = Read(s + Esc("*rC"), 4096);
  REQUIRE((r.kind & JOB_PRINTER_READY));
  REQUIRE(r.lines == 3);
  REQUIRE(r.rows.size() == 12);
  for (int y = 0; y < 3; y++) {
    CHECK(r.rows[y * 4 + 0] == Bytes({1, 2}));
    CHECK(r.rows[y * 4 + 1] == Bytes({3, 4}));
    CHECK(r.rows[y * 4 + 2] == Bytes({1, 5}));
    CHECK(r.rows[y * 4 + 3] == Bytes({6, 7}));
  }
}

TEST_CASE("Rows in compression modes this program does not read stop the job with a message", "[printready]") {
  MessageBoxRecorder boxes;
  for (int mode : {3, 5, 9}) {
    INFO("mode " << mode);
    boxes.boxes.clear();
    std::string s = Esc("*r16S") + Esc("*r1T") + Esc("*r-4U") + Esc("*r0A") + Esc("*b" + std::to_string(mode) + "M") +
                    Esc("*b2V") + "\x01\x02" + Esc("*b2V") + "\x01\x02" + Esc("*b2V") + "\x01\x02" + Esc("*b2W") +
                    "\x01\x02";
    gJobRecord.state = 0;
    ReadBack r = Read(s, 400000);
    REQUIRE((r.kind & JOB_PRINTER_READY));
    CHECK(r.failed);
    bool shown = false;
    for (const RecordedBox& box : boxes.boxes) shown = shown || box.textId == IDS_READY_COMPRESSION;
    CHECK(shown);
  }
}

TEST_CASE("Truncated and damaged streams end without a crash, a hang or reading past their end", "[printready]") {
  const int width = 64, height = 20;
  std::vector<Bytes> rows = Pattern(4, width, height);
  std::string whole = HpStream(rows, 4, width, 2, true);
  // Cut inside the rows: the rows there are read, then the data end.
  for (size_t cut : {whole.size() / 2, whole.size() / 2 + 1, whole.size() - 60}) {
    INFO("cut at " << cut);
    ReadBack r = Read(whole.substr(0, cut), 200);
    REQUIRE((r.kind & JOB_PRINTER_READY));
    CHECK((r.ended || r.failed));
    CHECK(r.rows.size() <= rows.size());
    for (size_t i = 0; i + 4 < r.rows.size() && !r.failed; i++)
      if (!r.ended) CHECK(r.rows[i] == rows[i]);
  }
  // A data count far beyond the file end.
  std::string huge = Esc("*r16S") + Esc("*r3T") + Esc("*r-4U") + Esc("*r0A") + Esc("*b0M") + Esc("*b99999999W") + "xy";
  ReadBack r = Read(huge, 256);
  if (r.kind & JOB_PRINTER_READY) CHECK((r.ended || r.failed));
  // A width no printer has.
  CHECK(!(Read(Esc("*r1073741824S") + Esc("*r1T") + Esc("*r0A") + Esc("*b1W") + "x", 256).kind & JOB_PRINTER_READY));
  // Not a printer stream at all: no raster command.
  CHECK(!(Read(Esc("E") + "hello" + Esc("&l0O"), 256).kind & JOB_PRINTER_READY));
  CHECK(!(Read("@PJL JOB\r\n", 256).kind & JOB_PRINTER_READY));
  // PostScript behind PJL lines, with an escape deep inside its data.
  std::string ps = Esc("%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT\r\n%!PS-Adobe-3.0\n") + std::string(100000, ' ') +
                   Esc("*r16S") + Esc("*b2W") + "ab" + "\nshowpage\n";
  CHECK(!(Read(ps, 4096).kind & JOB_PRINTER_READY));
  ps = Esc("%-12345X@PJL enter language = postscript\r\n%!PS\n") + Esc("*r16S") + Esc("*b2W") + "ab";
  CHECK(!(Read(ps, 4096).kind & JOB_PRINTER_READY));
}

TEST_CASE("An HP stream cut inside a row reads its rows up to that one, then blank rows to its height",
          "[printready]") {
  const int width = 64, height = 20, planes = 4;
  std::vector<Bytes> rows = Pattern(planes, width, height);
  std::string whole = HpStream(rows, planes, width, 2, true);
  // Where each row's first command starts: after the raster start and the
  // mode, each plane's command and its PackBits data.
  std::vector<size_t> rowStart;
  size_t at = whole.find(Esc("*b2M")) + 5;
  for (size_t i = 0; i < rows.size(); i++) {
    if (i % planes == 0) rowStart.push_back(at);
    size_t data = PackBits(rows[i]).size();
    at += 3 + std::to_string(data).size() + 1 + data;
  }
  REQUIRE(whole.compare(at, 3, Esc("*r")) == 0);
  for (int cutRow : {1, 9, 19}) {
    for (int inPlane : {0, 3}) {
      // The cut lies in the data of a plane of the row.
      size_t cut = rowStart[cutRow];
      for (int p = 0; p < inPlane; p++) {
        size_t data = PackBits(rows[(size_t)cutRow * planes + p]).size();
        cut += 3 + std::to_string(data).size() + 1 + data;
      }
      cut += 3 + std::to_string(PackBits(rows[(size_t)cutRow * planes + inPlane]).size()).size() + 2;
      for (uint32_t chunk : {200u, 4096u}) {
        INFO("row " << cutRow << ", plane " << inPlane << ", chunk " << chunk);
        ReadBack r = Read(whole.substr(0, cut), chunk);
        REQUIRE((r.kind & JOB_PRINTER_READY));
        CHECK(r.lines == (uint32_t)height);
        CHECK_FALSE(r.failed);
        CHECK(r.ended);
        REQUIRE(r.rows.size() == rows.size());
        for (size_t i = 0; i < rows.size(); i++) {
          INFO("plane row " << i);
          if (i < (size_t)cutRow * planes) CHECK(r.rows[i] == rows[i]);
          else CHECK(r.rows[i] == Bytes(rows[i].size(), 0));
        }
      }
    }
  }
}

TEST_CASE("A stream without a width takes it from its first row with data", "[printready]") {
  // An empty first row (ESC*bW, as PCL printer streams begin) says nothing
  // about the width; the next row of 8 bytes over 4 planes gives 16 pixels.
  std::string s = Esc("*r0A") + Esc("*b0M") + Esc("*bW") + Esc("*b8W") + std::string(8, '\x55') + Esc("*rC");
  ReadBack r = Read(s, 400000);
  REQUIRE((r.kind & JOB_PRINTER_READY));
  CHECK(r.width == 16);
  CHECK(!(Read(Esc("*r0A") + Esc("*bW") + Esc("*rC"), 4096).kind & JOB_PRINTER_READY));
}

TEST_CASE("Row decoding: the RTL form and the counted form", "[printready]") {
  struct Case {
    const char* source;  // from the escape on (RTL form) or the data (counted form)
    size_t length;
    int mode, counted;
    int32_t count, remaining;
    int result;
    Bytes out;
  } cases[] = {
      {"\x1b*b4W\x01\xAA\xBB\x81", 9, 0, 0, 4, 0, 1, {0x01, 0xAA, 0xBB, 0x81}},
      {"\x1b*b4W\x02\xAA\x00\xBB", 9, 1, 0, 4, 0, 1, {0xAA, 0xAA, 0xAA, 0xBB}},
      {"\x1b*b6W\x80\xFD\x11\x01\x22\x33", 11, 2, 0, 6, 0, 1, {0x11, 0x11, 0x11, 0x11, 0x22, 0x33}},
      {"\x1b*b22222222222222222222", 23, 0, 0, 2, 0, -1, {}},
      {"\xFD\x11\x00\x22", 4, 2, 1, 5, 4, 1, {0x11, 0x11, 0x11, 0x11, 0x22}},
      {"\xFD\x11\x02\x22", 4, 2, 1, 5, 4, 0, {0x11, 0x11, 0x11, 0x11}},
  };
  for (const Case& c : cases) {
    INFO(c.mode << " " << c.counted << " " << c.count);
    uint8_t out[16];
    int32_t remaining = c.remaining;
    int result = DecodeRasterRow((const uint8_t*)c.source, out, c.mode, c.count, 16, &remaining, c.counted);
    CHECK(result == c.result);
    if (result >= 0) CHECK(Bytes(out, out + c.out.size()) == c.out);
  }
  // Output past the row size is not stored.
  uint8_t small[3] = {9, 9, 9};
  CHECK(DecodeRasterRow((const uint8_t*)"\x1b*b2W\xF9\x77", small, 2, 2, 2, nullptr, 0) == 1);
  CHECK(Bytes(small, small + 3) == Bytes({0x77, 0x77, 9}));
}

TEST_CASE("Numbers of a command and the next escape", "[printready]") {
  const uint8_t text[] = "2m10W0123456789\x1b";
  const uint8_t* p = text;
  int32_t left = sizeof text - 1, number = 0;
  int letter = 0;
  CHECK(ParseRtlNumber(&p, 'M', &number, &left, 1, 0, &letter) == 1);
  CHECK(number == 2);
  CHECK(letter == 'M');
  p = text, left = sizeof text - 1;
  CHECK(ParseRtlNumber(&p, 'V', &number, &left, 1, 0, &letter) == 1);
  CHECK(number == 10);
  CHECK(letter == 'W');
  CHECK(*p == '0');
  // Not found: the data are skipped, the position is the next escape.
  p = text, left = sizeof text - 1;
  CHECK(ParseRtlNumber(&p, 'T', &number, &left, 1, 0, &letter) == 0);
  CHECK(*p == 0x1b);
  int32_t remaining = 5;
  CHECK(FindNextEscape((const uint8_t*)"ab\x1b" "cd", &remaining) != nullptr);
  CHECK(remaining == 3);
  remaining = 2;
  CHECK(FindNextEscape((const uint8_t*)"ab\x1b", &remaining) == nullptr);
  CHECK(remaining == 0);
}

TEST_CASE("Damaged HP streams never crash, hang or read past their end", "[printready]") {
  // Bytes changed, dropped or repeated at random places of a real stream:
  // every file is either refused or read to its last row.
  const int width = 90, height = 12;
  std::vector<Bytes> rows = Pattern(4, width, height);
  std::string whole = HpStream(rows, 4, width, 2, false);
  MessageBoxRecorder boxes;
  CHECK(ReadDamagedCopies(whole, 12345, 300, 300) > 100);
}

TEST_CASE("In a display run each plane row is widened to one byte per pixel, planes interleaved", "[printready]") {
  const int width = 77, height = 9;
  std::vector<Bytes> rows = Pattern(4, width, height);
  std::string path = WriteTempFile("display.rtl", HpStream(rows, 4, width, 2, true));
  char name[MAX_PATH];
  lstrcpynA(name, path.c_str(), MAX_PATH);
  memset(&gJobHeader, 0, sizeof gJobHeader);
  memset(&gJobRecord, 0, sizeof gJobRecord);
  REQUIRE((IdentifyJobFile(name, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0) & JOB_PRINTER_READY));
  FileByteSource* file = OpenJobFileSource(name);
  REQUIRE(file);
  std::vector<uint8_t> first(70000), second(70000);
  uint8_t* buffers[2] = {first.data(), second.data()};
  BandBuffer band;
  gPlaneCount = 4;
  REQUIRE(StartRasterRead(&band, &file->base, &gJobHeader, &gJobRecord, buffers, 2, 65536));
  PlaneRow row;
  memset(&row, 0, sizeof row);
  int32_t saved = gDisplayMode;
  gDisplayMode = 1;
  int wrong = 0;
  static const int kFileOrder[4] = {3, 0, 1, 2};
  for (int y = 0; y < height; y++) {
    REQUIRE(ReadRasterRows(&band, &row, buffers, nullptr, nullptr));
    REQUIRE(row.step == 4);
    for (int p = 0; p < 4; p++)
      for (int x = 0; x < width; x++) {
        bool ink = (rows[y * 4 + p][x / 8] >> (7 - x % 8)) & 1;
        wrong += ink != (row.channel[kFileOrder[p]][x * 4] != 0);
      }
  }
  gDisplayMode = saved;
  CloseJobFileSource(file);
  CHECK(wrong == 0);
}

namespace {

std::string Le16(uint32_t v) { return std::string{(char)(v & 0xFF), (char)((v >> 8) & 0xFF)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// The colour code (colour byte + 0x10 for density 1) of each plane in ink order.
const int kMarloColours[8] = {0, 2, 1, 4, 0x12, 0x11, 0x10, 0x30};

enum MarloForm { NEWER, OLDER, MIMAKI };

// A stream as the Marlo and Mimaki drivers write it: set-up, then one raster
// command per plane row (packed or plain), a vertical move before each row
// but the first, and the end. Rows are planes x height, plane rows in ink order.
std::string MarloStream(const std::vector<Bytes>& rows, int planes, int width, MarloForm form, bool packed) {
  std::string s = Esc("@") + Esc("@");
  int bytes = (width + 7) / 8, height = (int)rows.size() / planes;
  if (form == MIMAKI) {
    s += std::string("MP\x02\x01\xFF\x00\xFF\xFF\xFF\xFF\xFF", 11);
    s += Esc("(U") + Le16(5) + "\x18\x18\x18" + Le16(8640) + Esc("(e") + Le16(2) + std::string("\0\1", 2);
    s += Esc("(V") + Le16(4) + Le32(0);
  } else {
    // The remote block, with a packet whose parameters hold an ESC and a row letter.
    s += Esc("(R") + Le16(8) + std::string("\0REMOTE1", 8) + "AC" + Le16(2) + std::string("\0\0", 2) + "XX" +
         Le16(4) + "\x1bi\x01\x02" + Esc(std::string("\0\0\0", 3));
    s += Esc("(G") + Le16(1) + "\x01";
    if (form == NEWER)
      s += Esc("(U") + Le16(5) + "\x08\x08\x08" + Le16(1440) + Esc("(S") + Le16(8) + Le32(width + 84) + Le32(0);
    else
      s += Esc("(U") + Le16(1) + "\x0A" + Esc("(C") + Le16(2) + Le16(height + 241);
    s += Esc("(V") + Le16(form == NEWER ? 4 : 2) + (form == NEWER ? Le32(0) : Le16(0));
  }
  for (int y = 0; y < height; y++)
    for (int p = 0; p < planes; p++) {
      const Bytes& row = rows[y * planes + p];
      int colour = kMarloColours[p];
      if (p == 0 && (y > 0 || form == MIMAKI))
        s += Esc("(v") + (form == NEWER ? Le16(4) + Le32(1) : Le16(2) + Le16(1));
      if (form == OLDER) {
        s += colour & 0x10 ? Esc("(r") + Le16(2) + (char)1 + (char)(colour & 0x0F) : Esc("r") + (char)colour;
        s += Esc("$") + Le16(0) + Esc(".") + (char)packed + "\x0A\x0A\x01" + Le16(width);
      } else {
        s += Esc("($") + Le16(4) + Le32(0) + Esc("i") + (char)colour + (char)packed + "\x01" + Le16(bytes) + Le16(1);
      }
      s += packed ? PackBits(row) : std::string(row.begin(), row.end());
    }
  s += "\x0C" + Esc("@") + Esc("@");
  return s;
}

}  // namespace

TEST_CASE("Marlo and Mimaki streams are recognised and read back row by row in every chunk size", "[printready]") {
  const int width = 200, height = 23;
  std::vector<Bytes> rows = Pattern(4, width, height);
  // Plain rows that hold the bytes of an RTL raster row: only the byte
  // counts of the commands find the rows.
  const char rtl[] = "\x1b*b5W\x1b*r2T";
  std::copy(rtl, rtl + sizeof rtl - 1, rows[6].begin() + 3);
  struct Case {
    const char* name;
    MarloForm form;
    bool packed;
    int dpi;
    uint32_t readyFormat;  // JOBREADY_* bits the scan sets
  } cases[] = {
      {"newer form, packed", NEWER, true, 180, 0},
      {"newer form, plain", NEWER, false, 180, 0},
      {"older form, packed", OLDER, true, 360, 0},
      {"older form, plain", OLDER, false, 360, 0},
      {"Mimaki, packed", MIMAKI, true, 360, JOBREADY_MIMAKI_DATA},
      {"Mimaki, plain", MIMAKI, false, 360, JOBREADY_MIMAKI_DATA},
  };
  for (const Case& c : cases)
    for (uint32_t chunk : {200u, 333u, 4096u, 1u << 20}) {
      INFO(c.name << ", chunks of " << chunk);
      ReadBack r = Read(MarloStream(rows, 4, width, c.form, c.packed), chunk);
      REQUIRE((r.kind & JOB_PRINTER_READY));
      CHECK((r.kind & JOB_ESCAPE_PRINTER_READY));
      CHECK(r.planes == 4);
      // The newer form's page command gives the width to the pixel, the others whole bytes.
      CHECK(r.width == (c.form == NEWER ? (uint32_t)width : (width + 7) / 8 * 8u));
      CHECK(r.lines == (uint32_t)height);
      CHECK(gJobRecord.xDpi == c.dpi);
      CHECK(gJobRecord.yDpi == c.dpi);
      CHECK((gJobHeader.readyFormat & (JOBREADY_MIMAKI_DATA | JOBREADY_MARLO_DOTS)) == c.readyFormat);
      CHECK(!r.failed);
      CHECK(!r.ended);
      CHECK(r.rows == rows);
    }
}

TEST_CASE("Marlo rows of 2-bit dots, several planes and rows cut short read as the stream says", "[printready]") {
  // Three rows of six planes (planes 4 and 5 light cyan and light magenta by
  // density), then a row whose vertical move comes after the cyan row: its
  // planes after cyan are blank.
  std::vector<Bytes> rows = Pattern(6, 32, 3);
  std::string s = MarloStream(rows, 6, 32, OLDER, true);
  std::string cut = Esc("(v") + Le16(2) + Le16(1) + Esc("r") + '\0' + Esc("$") + Le16(0) + Esc(".") + std::string("\0\x0A\x0A\x01", 4) +
                    Le16(32) + "\x11\x22\x33\x44" + Esc("r") + '\x02' + Esc(".") + std::string("\0\x0A\x0A\x01", 4) + Le16(32) +
                    "\x55\x66\x77\x88";
  s.insert(s.size() - 5, cut);
  ReadBack r = Read(s, 4096);
  REQUIRE((r.kind & JOB_PRINTER_READY));
  CHECK(r.planes == 6);
  CHECK(r.lines == 4);
  CHECK(!r.failed);
  // The six-plane rows in file order are not compared (their order is the
  // ink set's); the cut row's black and cyan go through like four planes.
  memset(&gJobHeader, 0, sizeof gJobHeader);
  std::vector<Bytes> four = Pattern(4, 32, 2);
  std::string t = MarloStream(four, 4, 32, OLDER, false);
  t.insert(t.size() - 5, cut);
  r = Read(t, 300);
  REQUIRE((r.kind & JOB_PRINTER_READY));
  REQUIRE(r.lines == 3);
  REQUIRE(r.rows.size() == 12);
  CHECK(r.rows[8] == Bytes({0x11, 0x22, 0x33, 0x44}));
  CHECK(r.rows[9] == Bytes({0x55, 0x66, 0x77, 0x88}));
  CHECK(r.rows[10] == Bytes(4, 0));
  CHECK(r.rows[11] == Bytes(4, 0));
  // Rows of 2-bit dots: 40 bytes give 160 pixels, the dot flags are set.
  std::vector<Bytes> dots = Pattern(4, 320, 2);
  std::string v = MarloStream(dots, 4, 320, NEWER, true);
  for (size_t at = v.find(Esc("i")); at != std::string::npos; at = v.find(Esc("i"), at + 1)) v[at + 4] = 2;
  r = Read(v, 4096);
  REQUIRE((r.kind & JOB_PRINTER_READY));
  CHECK(r.width == 160);
  CHECK((gJobHeader.flags & JOBHDR_TWO_BIT_DOTS));
  CHECK((gJobHeader.readyFormat & JOBREADY_MARLO_DOTS));
  CHECK(r.rows == dots);
}

TEST_CASE("The units of a Marlo or Mimaki stream give its resolution; an unknown unit fails the scan", "[printready]") {
  struct Case {
    std::string units;  // ESC "(U" parameters with their length
    bool mimaki;
    int x, y;           // 0: not recognised
  } cases[] = {
      {Le16(5) + "\x02\x02\x01" + Le16(2880), false, 2880, 1440},
      {Le16(5) + "\x01\x01\x01" + Le16(2880), false, 2880, 2880},
      {Le16(5) + "\x02\x02\x01" + Le16(1440), false, 1440, 720},
      {Le16(5) + "\x02\x02\x02" + Le16(2000), false, 0, 0},
      {Le16(5) + "\x03\x03\x03" + Le16(2880), false, 0, 0},
      {Le16(5) + "\x00\x00\x00" + Le16(2880), false, 0, 0},
      {Le16(1) + "\x05", false, 720, 720},
      {Le16(1) + "\x14", false, 180, 180},
      {Le16(1) + "\x07", false, 0, 0},
      {Le16(3) + "\x05\x05\x05", false, 0, 0},
      {Le16(5) + "\x10\x10\x10" + Le16(8640), true, 540, 540},
      {Le16(5) + "\x0C\x0C\x06" + Le16(8640), true, 1440, 720},
      {Le16(5) + "\x08\x08\x08" + Le16(1440), true, 0, 0},
      {Le16(5) + "\x10\x10\x10" + Le16(8640), false, 0, 0},
  };
  std::vector<Bytes> rows = Pattern(4, 16, 2);
  for (const Case& c : cases) {
    INFO("units " << c.units.size() << " bytes, mimaki " << c.mimaki << ", " << c.x << " x " << c.y);
    std::string s = MarloStream(rows, 4, 16, c.mimaki ? MIMAKI : NEWER, false);
    size_t at = s.find(Esc("(U"));
    s.replace(at + 3, c.mimaki ? 7 : 7, c.units);
    ReadBack r = Read(s, 4096);
    CHECK(!!(r.kind & JOB_PRINTER_READY) == (c.x != 0));
    if (c.x) {
      CHECK(gJobRecord.xDpi == c.x);
      CHECK(gJobRecord.yDpi == c.y);
      CHECK(r.rows == rows);
    }
  }
  // The Mimaki head block counts only in the first 20 bytes after ESC "@".
  std::string late = MarloStream(rows, 4, 16, MIMAKI, false);
  late.insert(2, std::string(19, '\0'));
  CHECK(!(Read(late, 4096).kind & JOB_PRINTER_READY));
  std::string early = MarloStream(rows, 4, 16, MIMAKI, false);
  early.insert(2, std::string(17, '\0'));
  CHECK((Read(early, 4096).kind & JOB_PRINTER_READY));
}

TEST_CASE("Truncated and damaged Marlo and Mimaki streams never crash, hang or read past their end", "[printready]") {
  const int width = 96, height = 12;
  std::vector<Bytes> rows = Pattern(4, width, height);
  MessageBoxRecorder boxes;
  for (MarloForm form : {NEWER, OLDER, MIMAKI}) {
    INFO("form " << form);
    std::string whole = MarloStream(rows, 4, width, form, true);
    // Cut inside a row's data (a cut between two commands leaves a shorter
    // whole stream, with no height to tell): the rows before the cut are
    // read, then the data end.
    std::string rowCommand = Esc(form == OLDER ? "." : "i");
    size_t header = form == OLDER ? 8 : 9;
    std::vector<size_t> cuts;
    for (size_t from : {whole.size() / 3, whole.size() / 2, whole.size() * 9 / 10})
      cuts.push_back(whole.find(rowCommand, from) + header + 1);
    for (size_t cut : cuts) {
      INFO("cut at " << cut);
      ReadBack r = Read(whole.substr(0, cut), 200);
      REQUIRE((r.kind & JOB_PRINTER_READY));
      // The rows up to the one cut count; that one reads blank.
      CHECK(r.ended);
      CHECK(r.lines <= (uint32_t)height);
      CHECK(r.rows.size() == r.lines * 4u);
      for (size_t i = 0; i + 4 < r.rows.size(); i++) CHECK(r.rows[i] == rows[i]);
    }
    // Bytes changed, dropped or repeated at random places.
    CHECK(ReadDamagedCopies(whole, 4242 + form, 200, 200) > 60);
  }
  // A row count and row length far beyond the file.
  std::string huge = MarloStream(rows, 4, width, NEWER, true);
  size_t at = huge.find(Esc("i"));
  huge.replace(at + 5, 4, Le16(0xFFFF) + Le16(0xFFFF));
  ReadBack r = Read(huge, 4096);
  if (r.kind & JOB_PRINTER_READY) CHECK((r.ended || r.failed));
}
