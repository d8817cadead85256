// Media width limits by printer and model, the layout resolution defaults,
// the linearisation target check and the menu labels.
#include <windows.h>
#include <catch2/catch.hpp>
#include "shell/MediaLimits.h"
#include "shell/MainWindow.h"
#include "shell/PendingServices.h"
#include "dialogs/Dialogs.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestFiles.h"
#include "pipeline/JobFile.h"
#include "resources/plovadlg.h"
#include <cstring>

// Drives the start-up checks through the program's global settings and reads the results back from
// the same globals or from recorded message boxes. ApplyMediaWidthLimit both cuts the image area
// and fills in the layout resolution, so two tests call it and look at different results. The
// target tests point gProgramDir at a scratch folder and fill its System folder, first with tiny
// images built in memory, then with the ones from the build. The label test needs
// gResourceInstance set before it loads strings.
TEST_CASE("the media width is cut to what the printer prints") {
  // Sizes are in 1/7200 inch, as the last row shows: 43200 / 7200 = 6 in. The limits are then
  // 176400 = 24.5 in, 126000 = 17.5 in and 320400 = 44.5 in. Only the width is limited; the length
  // changes only when it is empty.
  struct { short printer, model; int width, length, expectedWidth, expectedLength; } rows[] = {
      {PRINTER_MARLO, MARLO_L40, 250000, 500000, 176400, 500000}, // Marlo L40
      {PRINTER_MARLO, MARLO_L40, 100000, 500000, 100000, 500000},
      {PRINTER_MARLO, MARLO_K60, 250000, 500000, 126000, 500000}, // Marlo K60
      {PRINTER_MARLO, MARLO_TUNDRA, 250000, 500000, 126000, 500000}, // Marlo Tundra
      {PRINTER_MARLO, MARLO_L45, 400000, 500000, 320400, 500000}, // Marlo L45
      {PRINTER_MARLO, MARLO_K75, 400000, 500000, 320400, 500000}, // another Marlo: the widest media
      {280, 0, 900000, 500000, 900000, 500000},   // VLN: no limit
      {281, 0, 900000, 500000, 900000, 500000},   // CMYK TIFF: no limit
      {279, 0, 900000, 500000, 900000, 500000},   // Quorel: no limit
      {PRINTER_HP, 0, 400000, 500000, 320400, 500000},   // HP: the widest media
      {PRINTER_HP, 0, 0, 0, 43200, 43200},               // empty sizes become 6 in
  };
  for (const auto& row : rows) {
    INFO("printer " << row.printer << " model " << row.model << " width " << row.width);
    Printer = row.printer;
    MarloModel = row.model;
    CurrImageArea[0] = row.width;
    CurrImageArea[1] = row.length;
    ApplyMediaWidthLimit();
    CHECK(gMaxPrintWidth == 320400);
    CHECK(CurrImageArea[0] == row.expectedWidth);
    CHECK(CurrImageArea[1] == row.expectedLength);
  }
}

// The first value decides for both: with -1 x 200 only the -1 is replaced, while 600 x 0 keeps its
// zero because the first value is positive.
TEST_CASE("the layout resolution defaults to 300 only when its first value is not positive") {
  struct { int x, y, expectedX, expectedY; bool copied; } rows[] = {
      {0, 0, 300, 300, true},
      {-1, 200, 300, 200, true},
      {600, 0, 600, 0, false},
      {360, 720, 360, 720, false},
  };
  for (const auto& row : rows) {
    INFO(row.x << " x " << row.y);
    LayoutResolution[0] = row.x;
    LayoutResolution[1] = row.y;
    // -7 is a value no row expects, so finding it afterwards proves that the working copy was not
    // written.
    gLayoutResolutionWork[0] = gLayoutResolutionWork[1] = -7;
    ApplyMediaWidthLimit();
    CHECK(LayoutResolution[0] == row.expectedX);
    CHECK(LayoutResolution[1] == row.expectedY);
    CHECK(gLayoutResolutionWork[0] == (row.copied ? row.expectedX : -7));
  }
}

// A 4 x 2 grey TIFF, 8 bits, uncompressed, 72 dpi (little-endian).
static std::string TinyTiff() {
  // The header's last four bytes place the directory at offset 8, directly behind it. The length
  // is passed because the literal contains zero bytes.
  std::string data("II*\0\x08\0\0\0", 8);
  auto put16 = [&](unsigned v) { data += (char)(v & 0xFF); data += (char)(v >> 8); };
  auto put32 = [&](unsigned v) { put16(v & 0xFFFF); put16(v >> 16); };
  // The directory takes 2 + 11 * 12 + 4 = 138 bytes, so the resolutions start at 146 and the
  // pixels at 162. A new entry must be counted here, or these offsets go wrong.
  const unsigned entries = 11, ifdSize = 2 + entries * 12 + 4;
  const unsigned resolution = 8 + ifdSize, pixels = resolution + 16;
  put16(entries);
  auto entry = [&](unsigned tag, unsigned type, unsigned count, unsigned value) {
    put16(tag); put16(type); put32(count);
    // A single 16-bit value fills the first half of the four-byte field and the rest is zero.
    // Other entries hold a 32-bit value or the offset of their data.
    if (type == 3 && count == 1) { put16(value); put16(0); } else put32(value);
  };
  entry(256, 3, 1, 4);          // ImageWidth
  entry(257, 3, 1, 2);          // ImageLength
  entry(258, 3, 1, 8);          // BitsPerSample
  entry(259, 3, 1, 1);          // Compression: none
  entry(262, 3, 1, 1);          // Photometric: black is zero
  entry(PRINTER_MARLO, 4, 1, pixels);     // StripOffsets
  entry(277, 3, 1, 1);          // SamplesPerPixel
  entry(PRINTER_LAMBDA, 3, 1, 2);          // RowsPerStrip
  entry(279, 4, 1, 8);          // StripByteCounts
  entry(282, 5, 1, resolution); // XResolution
  entry(283, 5, 1, resolution + 8); // YResolution
  // A zero offset to the next directory ends the list.
  put32(0);
  // Two fractions of 72 / 1, eight bytes each, which is why YResolution points eight bytes behind
  // XResolution.
  put32(72); put32(1); put32(72); put32(1);
  data += std::string("\x00\x40\x80\xFF\xFF\x80\x40\x00", 8);
  return data;
}

// The order matters: the boxes are expected in this order, and index 2 is the file left empty
// below.
static const char* const kTargets[] = {"Quillmarch Pulse Lin.tif", "Quillmarch DTP70 Lin.tif",
                                       "Quillmarch Strip Lin.tif", "Quillmarch XY Lin.tif"};

TEST_CASE("each missing or unreadable linearisation target is reported with its path") {
  std::string folder = MakeScratchFolder("lin");
  lstrcpynA(gProgramDir, folder.c_str(), sizeof gProgramDir);
  {
    MessageBoxRecorder recorder;
    CheckLinearizationTargets();
    REQUIRE(recorder.boxes.size() == 4);
    for (int i = 0; i < 4; ++i) {
      CHECK(recorder.boxes[i].textId == IDS_LIN_TARGET_ERROR);
      CHECK(recorder.boxes[i].captionId == IDS_CAPTION_ERROR);
      CHECK(recorder.boxes[i].type == MB_ICONWARNING);
      CHECK(recorder.boxes[i].extraText == folder + "System\\" + kTargets[i]);
    }
  }
  CreateDirectoryA((folder + "System").c_str(), nullptr);
  // The third file exists but has no content, so the second check must report it alone and accept
  // the three small grey images.
  for (int i = 0; i < 4; ++i)
    REQUIRE(WriteFileContents(folder + "System\\" + kTargets[i], i == 2 ? std::string() : TinyTiff()));
  {
    MessageBoxRecorder recorder;
    CheckLinearizationTargets();
    REQUIRE(recorder.boxes.size() == 1);
    CHECK(recorder.boxes[0].extraText == folder + "System\\" + kTargets[2]);
  }
}

TEST_CASE("the target images the build makes are 8-bit CMYK TIFFs that pass the start-up check") {
  std::string folder = MakeScratchFolder("lintargets");
  lstrcpynA(gProgramDir, folder.c_str(), sizeof gProgramDir);
  CreateDirectoryA((folder + "System").c_str(), nullptr);
  for (const char* name : kTargets) {
    CAPTURE(name);
    std::string built = BuildPath(std::string("System/") + name);
    // The start-up check at the end reads these copies, while the header is examined in the
    // build's own file.
    REQUIRE(CopyFileA(built.c_str(), (folder + "System\\" + name).c_str(), FALSE));
    char path[MAX_PATH];
    lstrcpynA(path, built.c_str(), sizeof path);
    JobHeader header = {};
    JobRecord record = {};
    JobPageInfo pageInfo = {};
    JobPageExtent extent = {};
    CHECK(IdentifyJobFile(path, &header, &record, &pageInfo, &extent, 0) != 0);
    // 5 is TIFF's photometric value for separated inks, which with four planes means CMYK.
    CHECK(header.photometric == 5);
    CHECK(header.planes == 4);
    CHECK(header.bitsPerPlane[0] == 8);
    CHECK(header.xResolution == 150.0);
    CHECK(header.yResolution == 150.0);
    FreeJobHeader(&header);
  }
  MessageBoxRecorder recorder;
  CheckLinearizationTargets();
  CHECK(recorder.boxes.empty());
}

TEST_CASE("menu labels start with a blank and take the flags' changes") {
  gResourceInstance = GetModuleHandleA(nullptr);
  // From the rows: 0x100 makes the first letter a capital, 0x200 does so for each word, and 0x1000
  // appends " ...".
  struct { UINT id; int flags; const char* expected; } rows[] = {
      {IDS_WORD_FROM, 0, " from"},
      {IDS_WORD_FROM, 0x100, " From"},
      {IDS_INK_KIND_LIGHT, 0x200, " Light Ink"},
      {IDS_INK_KIND_LIGHT, 0x100, " Light ink"},
      {IDS_WORD_TO, 0x1000, " to ..."},
  };
  for (const auto& row : rows) {
    char out[64 + 4];
    LoadMenuLabel(row.id, row.flags, out, 64);
    CHECK(std::string(out) == row.expected);
  }
  // The buffer needs room beyond the size passed: the result has 10 characters and a terminator,
  // 11 bytes for a size of 8.
  char small[8 + 4];
  LoadMenuLabel(IDS_FIT_BEST_HORIZONTAL, 0x1000, small, 8); // at most size - 3 characters of text
  CHECK(std::string(small) == " Best  ...");
}
