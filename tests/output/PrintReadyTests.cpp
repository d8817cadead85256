// Printer-ready files read back: HP RTL streams (PJL header, raster start,
// rows in modes 0, 1 and 2, the mode-4 raw block) are identified with their
// size, planes and resolution and read row by row into the planes they
// carry, through chunks of every size; damaged streams stop with a message
// and never read past their end or loop.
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
  uint32_t bytes = (r.width + 7) / 8;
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
  uint32_t seed = 12345;
  auto next = [&]() { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
  MessageBoxRecorder boxes;
  int recognised = 0;
  for (int round = 0; round < 300; round++) {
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
    ReadBack r = Read(s, 300 + next() % 5000);
    if (r.kind & JOB_PRINTER_READY) {
      recognised++;
      CHECK(r.lines < 100000);
    }
  }
  CHECK(recognised > 100);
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
