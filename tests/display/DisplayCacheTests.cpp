// The display cache files: header bytes, pages rendered in display mode
// through the band path and decoded by ImageMagick, the lookup's validity
// test, the loader's reduction and the turning of the preview bitmap, checked
// against ImageMagick's -sample and -rotate.
#include <catch2/catch.hpp>
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "display/Display.h"
#include "layout/RenderedPages.h"
#include "layout/LayoutModel.h"
#include "pipeline/BandRender.h"
#include "pipeline/JobFile.h"
#include "pipeline/RipPass.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/Memory.h"
#include "shell/SettingsVariables.h"
#include "shell/Screen.h"
#include "shell/Startup.h"
#include "shell/Units.h"
#include "support/Interim_bandrest.h"
#include "support/JobRuns.h"
#include "support/LineRecorder.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestFiles.h"
#include "display/DisplayTestSupport.h"

namespace {

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int size) {
  uint32_t v = 0;
  for (int i = size - 1; i >= 0; i--) v = v << 8 | b[at + i];
  return v;
}

// A scratch folder that the host's tools reach, as Unix and Win32 paths.
struct HostFolder {
  std::string unix, win;
  explicit HostFolder(const char* name) : unix(HostScratchFolder(name)), win(WinPath(unix)) {}
};

// Points the Bitmaps folder at a fresh scratch folder and gives the slots their buffers.
struct CacheFolder {
  HostFolder folder;
  char saved[128];
  explicit CacheFolder(const char* name) : folder(name) {
    lstrcpynA(saved, gBitmapsFolder, sizeof saved);
    RunHost("rm -f '" + folder.unix + "'*");
    lstrcpynA(gBitmapsFolder, folder.win.c_str(), sizeof gBitmapsFolder);
    if (!gBitmapHeaderBuffers) gBitmapHeaderBuffers = (unsigned char*)calloc(2, DISPLAY_HEADER_BUFFER);
  }
  ~CacheFolder() { lstrcpynA(gBitmapsFolder, saved, sizeof gBitmapsFolder); }
};

// ImageMagick's decoding of an image file as 8-bit RGB, top row first.
std::vector<uint8_t> DecodeRgb(const std::string& unixPath, const std::string& options = "") {
  std::string raw = unixPath + ".rgb";
  REQUIRE(RunHost("convert '" + unixPath + "' " + options + " -depth 8 rgb:'" + raw + "'") == 0);
  return ReadFileBytes(WinPath(raw));
}

// Slot 0's bitmap as 8-bit RGB, top row first.
std::vector<uint8_t> SlotRgb(int slot) {
  const DisplaySlot& s = gDisplaySlots[slot];
  std::vector<uint8_t> rgb;
  REQUIRE(s.bits);
  RGBQUAD colours[256] = {};
  if (s.bitCount <= 8) GetDIBColorTable(s.dc, 0, 256, colours);
  uint32_t stride = DisplayRowBytes(s.bitCount, s.width);
  for (int y = s.height - 1; y >= 0; y--) {
    const uint8_t* row = s.bits + (size_t)y * stride;
    for (int x = 0; x < s.width; x++) {
      if (s.bitCount == 24) {
        rgb.insert(rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
      } else {
        const RGBQUAD& c = colours[row[x]];
        rgb.insert(rgb.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue});
      }
    }
  }
  return rgb;
}

// A stand-in main window whose commands go through the main command table.
LRESULT CALLBACK TestMainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && (LOWORD(wParam) == CMD_OPEN_JOB_DISPLAY || LOWORD(wParam) == CMD_SHOW_DISPLAY_PAGE))
    return DispatchMainCommand(window, wParam, lParam);
  if (message == WM_COMMAND) return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

// Displays the job in display mode with a main window that answers the
// display commands (the cache files in bitmapsFolder when given); true when
// the RIP pass succeeded.
bool RunDisplayJob(const std::string& path, const char* bitmapsFolder) {
  // The program's classes (the job display among them) and one stand-in
  // main window that owns the job display for the whole run: destroying it
  // would close the display and free slot 0's bitmap.
  static HWND window = [] {
    RegisterWindowClasses(GetModuleHandleA(nullptr));
    WNDCLASSA c{};
    c.lpfnWndProc = TestMainProc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = "QmDisplayTestMain";
    RegisterClassA(&c);
    return CreateWindowA("QmDisplayTestMain", "", 0, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr),
                         nullptr);
  }();
  REQUIRE(window);
  HWND savedMain = gMainWindow;
  gMainWindow = window;
  lstrcpynA(gJobFilePath, path.c_str(), sizeof gJobFilePath);
  lstrcpynA(gJobFileTitle, path.c_str(), sizeof gJobFileTitle);
  REQUIRE(IdentifyJobFile(gJobFilePath, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0));
  gJobPageInfo.currentPage = 0;
  gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
  char savedFolder[128];
  lstrcpynA(savedFolder, gBitmapsFolder, sizeof savedFolder);
  if (bitmapsFolder) lstrcpynA(gBitmapsFolder, bitmapsFolder, sizeof gBitmapsFolder);
  gDisplayMode = 1;
  gRipPassFailed = 0;
  bool started = StartJobThread(nullptr);
  DWORD start = GetTickCount();
  while (started && (gJobThreadRunning || gWorkerThreadsAlive > 0) && GetTickCount() - start < 60000) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(1);
  }
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  gDisplayMode = 0;
  lstrcpynA(gBitmapsFolder, savedFolder, sizeof gBitmapsFolder);
  gMainWindow = savedMain;
  REQUIRE(gWorkerThreadsAlive == 0);
  return started && gRipPassFailed == 0;
}

namespace {

// The rows handed to the display: channels 0..3 of each pixel.
struct HandedRow {
  int step;
  bool channels[4];
  std::vector<uint8_t> samples; // pixel after pixel, four samples (0 for an absent channel)
};
std::vector<HandedRow> gHandedRows;

int RecordDisplayRow(PlaneRow* row) {
  HandedRow r{row->step, {}, {}};
  // The interpreter's RGB pages keep three samples a pixel under the band's
  // four-byte step.
  int stride = row->step ? row->step : 1;
  if (stride == 4 && gJobRecord.bitsPerPixel == 24 && row->channel[1] == row->channel[0] + 1) stride = 3;
  for (int x = 0; x < row->pixelCount; x++)
    for (int c = 0; c < 4; c++) {
      r.channels[c] = row->channel[c] != nullptr;
      r.samples.push_back(row->channel[c] ? row->channel[c][(size_t)x * stride] : 0);
    }
  gHandedRows.push_back(r);
  return WriteDisplayRow(row);
}

} // namespace


namespace {

// A TIFF made by ImageMagick from raw samples (gray, rgb or cmyk).
std::string MakeTiff(const HostFolder& folder, const char* name, const char* magick, int w, int h,
                     const std::vector<uint8_t>& raw) {
  std::string rawPath = folder.unix + name + ".raw", tif = folder.unix + name + ".tif";
  REQUIRE(WriteFileContents(WinPath(rawPath), std::string(raw.begin(), raw.end())));
  REQUIRE(RunHost("convert -size " + std::to_string(w) + "x" + std::to_string(h) + " -depth 8 " + magick + ":'" +
                  rawPath + "' -compress none '" + tif + "'") == 0);
  return WinPath(tif);
}

// The file pixel (R, G, B) of a handed row's pixel, by the display conversion.
void ConvertHanded(const uint8_t* s, uint8_t* rgb) {
  if (gDisplayBitCount > 24)
    for (int i = 0; i < 3; i++) rgb[i] = (uint8_t)(255 - std::min(255, s[i] + s[3]));
  else
    rgb[0] = s[0], rgb[1] = s[1], rgb[2] = s[2];
}

std::string UnixFromWin(std::string path) {
  if (path.size() > 2 && path[1] == ':') path = path.substr(2);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

} // namespace

TEST_CASE("display-mode pages become cache files that decode to the rows handed in", "[displaycache]") {
  CacheFolder cache("display_cache_rows");
  HostFolder jobs("display_cache_rows_jobs");
  LineRecorder lines;
  MessageBoxRecorder boxes;
  SECTION("TIFF jobs: the source pixels, upright (the top row last in the file)") {
    const int w = 37, h = 23;
    struct Case {
      const char* name, *magick;
      int channels;
    } cases[] = {{"grey", "gray", 1}, {"rgb", "rgb", 3}, {"cmyk", "cmyk", 4}};
    for (const Case& c : cases) {
      CAPTURE(c.name);
      std::vector<uint8_t> raw((size_t)w * h * c.channels);
      for (size_t i = 0; i < raw.size(); i++) raw[i] = (uint8_t)(i * 37 + i / 7);
      std::string tif = MakeTiff(jobs, c.name, c.magick, w, h, raw);
      SetPlainRunSettings(72);
      gBandRenderer = RenderBand;
      REQUIRE(RunDisplayJob(tif, nullptr));
      // Named after the job (which the RIP thread upper-cases).
      std::string bmp = UnixFromWin(gDisplayFilePath);
      CHECK(lstrcmpiA(GetFileNamePart(gDisplayFilePath), (std::string(c.name) + ".bmp").c_str()) == 0);
      CHECK(lstrcmpiA(gDisplayFilePath, WinPath(cache.folder.unix + c.name + ".bmp").c_str()) == 0);
      std::vector<uint8_t> decoded = DecodeRgb(bmp);
      REQUIRE(decoded.size() == (size_t)w * h * 3);
      CHECK(decoded == SlotRgb(0)); // what the job display shows
      // The raster road hands the top row in first; the bottom-up file keeps
      // it last, so the picture stands as ImageMagick reads the source. 8-bit
      // grey (black is zero, as ImageMagick writes it) is shown as it stands.
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
          const uint8_t* src = &raw[((size_t)y * w + x) * c.channels];
          const uint8_t* got = &decoded[((size_t)y * w + x) * 3];
          uint8_t want[3];
          if (c.channels == 1) want[0] = want[1] = want[2] = src[0];
          else if (c.channels == 3) want[0] = src[0], want[1] = src[1], want[2] = src[2];
          else
            for (int i = 0; i < 3; i++) want[i] = (uint8_t)(255 - std::min(255, src[i] + src[3]));
          INFO("x " << x << " y " << y);
          REQUIRE(std::vector<int>(got, got + 3) == std::vector<int>(want, want + 3));
        }
    }
  }
  SECTION("PostScript jobs rendered as CMYK and as RGB: the rows the interpreter's bands gave") {
    const char* ps = "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 72 36\n<< /PageSize [72 36] >> setpagedevice\n"
                     "1 0 0 setrgbcolor 0 0 36 18 rectfill 0 0 1 0 setcmykcolor 36 0 36 18 rectfill\n"
                     "0.5 setgray 0 18 72 18 rectfill 0 0 1 setrgbcolor 10 10 20 20 rectfill showpage\n";
    std::string path = jobs.unix + "page.ps";
    REQUIRE(WriteFileContents(WinPath(path), ps));
    struct Case {
      int32_t mode; // CMYK setting: 354 CMYK rows, 355 RGB rows
      int bits;     // the file's bit count
    } cases[] = {{354, 24}, {355, 24}};
    for (const Case& c : cases) {
      CAPTURE(c.mode);
      RunHost("rm -f '" + cache.folder.unix + "'*"); // rendered again, not found
      SetPlainRunSettings(72);
      CMYK = c.mode;
      TotalMemory = 64;
      VMMemory = 16;
      gBandRenderer = RenderBand;
      gDisplayRowWriter = RecordDisplayRow;
      gHandedRows.clear();
      bool ran = RunDisplayJob(WinPath(path), nullptr);
      gDisplayRowWriter = nullptr;
      CMYK = 354;
      REQUIRE(ran);
      CHECK(gDisplayBitCount == (c.mode == 354 ? 32 : 24));
      std::string bmp = UnixFromWin(gDisplayFilePath);
      std::vector<uint8_t> file = ReadFileBytes(WinPath(bmp));
      REQUIRE(file.size() > 54);
      CHECK(Le(file, 28, 2) == (uint32_t)c.bits);
      int w = (int)Le(file, 18, 4), h = (int)Le(file, 22, 4);
      CHECK(w == 150); // 72 pt at the display's 150 dpi
      CHECK(h == 75);
      REQUIRE(gHandedRows.size() == (size_t)h);
      std::vector<uint8_t> decoded = DecodeRgb(bmp);
      CHECK(decoded == SlotRgb(0));
      for (int n = 0; n < h; n++)
        for (int x = 0; x < w; x++) {
          uint8_t want[3];
          ConvertHanded(&gHandedRows[n].samples[(size_t)x * 4], want);
          const uint8_t* got = &decoded[((size_t)n * w + x) * 3]; // the n-th row from the top
          INFO("row " << n << " x " << x);
          REQUIRE(std::vector<int>(got, got + 3) == std::vector<int>(want, want + 3));
        }
      // The page stands upright, not turned or mirrored, in its colours
      // whichever rows came: grey above, red lower left, yellow lower right,
      // the blue square low on the left.
      auto at = [&](int x, int y) {
        const uint8_t* p = &decoded[((size_t)y * w + x) * 3];
        return std::vector<int>{p[0] > 160, p[1] > 160, p[2] > 160};
      };
      CHECK(at(75, 5) == std::vector<int>{0, 0, 0}); // 0.5 grey: none above 160
      CHECK(at(2, 72) == std::vector<int>{1, 0, 0});
      CHECK(at(147, 72) == std::vector<int>{1, 1, 0});
      CHECK(at(40, 50) == std::vector<int>{0, 0, 1});
    }
  }
  SECTION("without a cache file the rows are held and put into the bitmap when the page is shown") {
    const int w = 19, h = 7;
    std::vector<uint8_t> raw((size_t)w * h * 3);
    for (size_t i = 0; i < raw.size(); i++) raw[i] = (uint8_t)(i * 11);
    std::string tif = MakeTiff(jobs, "held", "rgb", w, h, raw);
    std::string missing = cache.folder.win + "missing\\", blocked = missing + "held.bmp"; // no such folder
    SetPlainRunSettings(72);
    gBandRenderer = RenderBand;
    REQUIRE(RunDisplayJob(tif, missing.c_str()));
    CHECK_FALSE(PathExists(blocked));
    std::vector<uint8_t> shown = SlotRgb(0);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        for (int i = 0; i < 3; i++)
          REQUIRE(shown[((size_t)y * w + x) * 3 + i] == raw[((size_t)y * w + x) * 3 + i]);
  }
}

namespace {

// Describes a job of w x h pixels for the header writer: planes of 8 bits,
// at dpi, page (from 1, 0 for a single page) of pages, rotation.
void DescribeJob(const std::string& source, int w, int h, int planes, int dpi, int page, int pages, int rotation) {
  FreeJobHeader(&gJobHeader);
  memset(&gJobRecord, 0, sizeof gJobRecord);
  gJobRecord.pixelWidth = gJobRecord.outputWidth = (uint32_t)w;
  gJobRecord.lines = gJobRecord.outputLines = (uint32_t)h;
  gJobRecord.xDpi = gJobRecord.yDpi = (int16_t)dpi;
  gJobHeader.planes = (int16_t)planes;
  for (int i = 0; i < planes; i++) gJobHeader.bitsPerPlane[i] = 8;
  gJobPageInfo.pageCount = (uint32_t)pages;
  gJobPageInfo.currentPage = (uint32_t)(page > 0 ? page - 1 : 0);
  gJobRotation = (int16_t)rotation;
  lstrcpynA(gJobFilePath, source.c_str(), sizeof gJobFilePath);
  memset(&gSubstituteDisplayRecord, 0, sizeof gSubstituteDisplayRecord);
}

// Writes a 24-bit cache file for source through the header and row writers;
// pixel (x, y from the bottom) has the colour pixel(x, y). Its path.
template <class Pixel>
std::string WriteCacheFile(const std::string& source, int w, int h, int page, int pages, int rotation, Pixel pixel) {
  DescribeJob(source, w, h, 3, 100, page, pages, rotation);
  MakeDisplayFileName(gOutputFilePath, source.c_str(), page, rotation);
  REQUIRE(WriteDisplayFileHeader() == 1);
  std::vector<uint8_t> row((size_t)w * 3);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) pixel(x, y, &row[(size_t)x * 3]);
    PlaneRow plane{};
    plane.pixelCount = w;
    plane.step = 3;
    for (int c = 0; c < 3; c++) plane.channel[c] = row.data() + c;
    REQUIRE(WriteDisplayRow(&plane) == 1);
  }
  CloseDisplayFile();
  return gDisplayFilePath;
}

void Colour(int x, int y, uint8_t* rgb) {
  rgb[0] = (uint8_t)(x * 7 + y), rgb[1] = (uint8_t)(y * 5), rgb[2] = (uint8_t)(x ^ y);
}

} // namespace

TEST_CASE("the cache file's header bytes", "[displaycache]") {
  CacheFolder cache("display_cache_header");
  std::string source = WinPath(cache.folder.unix) + "source.tif";
  REQUIRE(WriteFileContents(source, std::string(1234, 's')));
  FileStamp stamp{};
  REQUIRE(GetFileStamp(source.c_str(), &stamp));
  struct Case {
    int planes, dpi, page, pages, rotation;
    const char* name;    // the file's name
    uint32_t bitCount, palette, offBits, pelsPerMetre, stampPage, stampRotation;
  } cases[] = {
      {1, 50, 1, 1, 0, "source.bmp", 8, 1024, 1234, 1969, 0, 0},       // grey: the descending ramp
      {3, 100, 1, 1, 1, "sourcer1.bmp", 24, 4, 214, 3937, 0, 1},       // RGB, a quarter turn
      {4, 150, 2, 3, 270, "source(2)r3.bmp", 24, 4, 214, 5906, 2, 3},  // CMYK capped at 24; degrees
      {4, 72, 3, 3, 2, "source(3)r2.bmp", 24, 4, 214, 2835, 3, 2},
      {3, 100, 1, 1, -1, "sourcer3.bmp", 24, 4, 214, 3937, 0, 3},      // -1 normalised
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    const int w = 13, h = 5;
    DescribeJob(source, w, h, c.planes, c.dpi, c.page, c.pages, c.rotation);
    MakeDisplayFileName(gOutputFilePath, source.c_str(), c.pages > 1 ? c.page : 0,
                        (int)c.stampRotation);
    CHECK(std::string(GetFileNamePart(gOutputFilePath)) == c.name);
    REQUIRE(WriteDisplayFileHeader() == 1);
    CHECK(gDisplayBitCount == c.planes * 8);
    CloseDisplayFile();
    std::vector<uint8_t> b = ReadFileBytes(gOutputFilePath);
    REQUIRE(b.size() == c.offBits);
    uint32_t rowBytes = (c.bitCount * w + 31) / 32 * 4;
    struct Field {
      const char* name;
      int offset, size;
      uint32_t value;
    } fields[] = {
        {"bfType", 0, 2, 'B' | 'M' << 8}, {"bfSize", 2, 4, c.offBits + rowBytes * h},
        {"reserved", 6, 4, 0},           {"bfOffBits", 10, 4, c.offBits},
        {"biSize", 14, 4, 40},           {"biWidth", 18, 4, (uint32_t)w},
        {"biHeight", 22, 4, (uint32_t)h}, {"biPlanes", 26, 2, 1},
        {"biBitCount", 28, 2, c.bitCount}, {"biCompression", 30, 4, 0},
        {"biSizeImage", 34, 4, 0},       {"biXPelsPerMeter", 38, 4, c.pelsPerMetre},
        {"biYPelsPerMeter", 42, 4, c.pelsPerMetre}, {"biClrUsed", 46, 4, 0},
        {"biClrImportant", 50, 4, 0},
    };
    for (const Field& f : fields) {
      CAPTURE(f.name);
      CHECK(Le(b, (size_t)f.offset, f.size) == f.value);
    }
    size_t trailer = 54 + c.palette;
    if (c.palette == 1024) {
      for (int i = 0; i < 256; i++) {
        CAPTURE(i);
        CHECK(Le(b, 54 + 4 * (size_t)i, 4) == (uint32_t)((255 - i) * 0x010101));
      }
    } else {
      CHECK(Le(b, 54, 4) == 0);
    }
    const uint32_t stampFields[7] = {1, stamp.creationLow, stamp.creationHigh, stamp.sizeHigh, 1234, c.stampRotation,
                                     c.stampPage};
    for (int i = 0; i < 7; i++) {
      CAPTURE(i);
      CHECK(Le(b, trailer + 4 * (size_t)i, 4) == stampFields[i]);
    }
    CHECK(std::all_of(b.begin() + (long)trailer + 28, b.end(), [](uint8_t v) { return v == 0; }));
  }
}

TEST_CASE("a turned raster page of any bit count is held upright and handed on turned", "[displaycache]") {
  // A job's planes can add up to bit counts a byte does not divide (two
  // 8-bit planes, three 4-bit ones): each is turned as the 24-bit page of the
  // same pixels is, byte for byte and bit for bit.
  CacheFolder cache("display_cache_bits");
  std::string source = WinPath(cache.folder.unix) + "bits.tif";
  REQUIRE(WriteFileContents(source, std::string(100, 's')));
  const int w = 13, h = 5;
  // The pixels of a page of bits per pixel, from the bytes of the 24-bit one.
  auto page = [&](int bits) {
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < h; y++) {
      std::vector<uint8_t> row(DisplayRowBytes(24, w) + 8);
      for (int x = 0; x < w; x++) row[3 * x] = (uint8_t)(x * 17 + y), row[3 * x + 1] = (uint8_t)(y * 40 + x), row[3 * x + 2] = 0;
      if (bits < 24) {
        std::vector<uint8_t> packed(row.size());
        for (int x = 0; x < w; x++)
          for (int b = 0; b < bits; b++)
            if (row[(size_t)(x * 24 + b) / 8] & (0x80 >> ((x * 24 + b) % 8)))
              packed[(size_t)(x * bits + b) / 8] |= (uint8_t)(0x80 >> ((x * bits + b) % 8));
        row = packed;
      }
      rows.push_back(row);
    }
    return rows;
  };
  // The turned file's pixel rows, each pixel's bits.
  auto turned = [&](int planes, int planeBits) {
    DescribeJob(source, w, h, planes, 100, 0, 1, 1);
    for (int i = 0; i < planes; i++) gJobHeader.bitsPerPlane[i] = (int16_t)planeBits;
    gJobHeader.flags |= JOBHDR_GREY; // rows as delivered
    int bits = planes * planeBits;
    MakeDisplayFileName(gOutputFilePath, source.c_str(), 0, 1);
    gDisplayMode = 1;
    REQUIRE(WriteDisplayFileHeader() == 1);
    for (std::vector<uint8_t>& row : page(bits)) {
      PlaneRow plane{};
      plane.pixelCount = w;
      plane.step = 1;
      plane.channel[0] = row.data();
      REQUIRE(WriteDisplayRow(&plane) == 1);
    }
    CloseDisplayFile();
    gDisplayMode = 0;
    gJobRotation = 0;
    std::vector<uint8_t> file = ReadFileBytes(gDisplayFilePath);
    REQUIRE(file.size() > 54);
    CHECK(Le(file, 18, 4) == (uint32_t)h);
    CHECK(Le(file, 22, 4) == (uint32_t)w);
    uint32_t offBits = Le(file, 10, 4), rowBytes = DisplayRowBytes(bits, h);
    REQUIRE(file.size() == offBits + (size_t)rowBytes * w);
    std::vector<std::vector<bool>> pixels;
    for (int y = 0; y < w; y++)
      for (int x = 0; x < h; x++) {
        std::vector<bool> p;
        for (int b = 0; b < bits; b++) {
          size_t bit = (size_t)x * bits + b;
          p.push_back(file[offBits + (size_t)y * rowBytes + bit / 8] & (0x80 >> (bit % 8)));
        }
        pixels.push_back(p);
      }
    return pixels;
  };
  std::vector<std::vector<bool>> reference = turned(3, 8);
  struct Case {
    int planes, planeBits;
  } cases[] = {{2, 8}, {3, 4}, {1, 8}, {1, 4}, {1, 1}};
  for (const Case& c : cases) {
    CAPTURE(c.planes, c.planeBits);
    std::vector<std::vector<bool>> got = turned(c.planes, c.planeBits);
    REQUIRE(got.size() == reference.size());
    for (size_t i = 0; i < got.size(); i++) {
      INFO("pixel " << i);
      REQUIRE(got[i] == std::vector<bool>(reference[i].begin(), reference[i].begin() + (long)got[i].size()));
    }
  }
}

TEST_CASE("a cache file is valid for its unchanged source, page and rotation only", "[displaycache]") {
  CacheFolder cache("display_cache_lookup");
  MessageBoxRecorder boxes;
  std::string source = WinPath(cache.folder.unix) + "job.tif";
  // Cache files of pages 1 and 2 at rotation 0, page 2 at 1, and another
  // job whose name begins with the source's.
  auto writeAll = [&] {
    REQUIRE(WriteFileContents(source, std::string(4000, 'j')));
    WriteCacheFile(source, 6, 4, 1, 2, 0, Colour);
    WriteCacheFile(source, 6, 4, 2, 2, 0, Colour);
    WriteCacheFile(source, 6, 4, 2, 2, 1, Colour);
    std::string other = WinPath(cache.folder.unix) + "jobber.tif";
    REQUIRE(WriteFileContents(other, std::string(4000, 'j')));
    WriteCacheFile(other, 6, 4, 1, 2, 3, Colour);
  };
  writeAll();
  struct Case {
    const char* name;
    int page, rotation;
    int found;           // a file for that page and rotation
    const char* file;    // its name
    int other, otherRotation; // a file of another rotation matched
  } cases[] = {
      {"page 1 at 0", 1, 0, 1, "job(1).bmp", 0, 0},
      {"page 2 at a quarter turn", 2, 1, 1, "job(2)r1.bmp", 0, 0},
      {"page 2 at 90 degrees", 2, 90, 1, "job(2)r1.bmp", 0, 0},
      {"page 1 at 3: only rotation 0", 1, 3, 0, "", 1, 0},
      {"page 2 at 2: rotations 0 and 1", 2, 2, 0, "", 1, 0},
      {"page 3: none", 3, 0, 0, "", 0, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    DisplayCacheRecord record;
    memset(&record, 0xAB, sizeof record);
    int other = -1, otherRotation = -1;
    int found = FindCachedDisplayFile(source.c_str(), nullptr, &record, c.page, c.rotation, 0, &other, &otherRotation);
    CHECK(found == c.found);
    if (found) {
      CHECK(record.flags == DISPLAY_RECORD_FOUND);
      CHECK(std::string(GetFileNamePart(record.path)) == c.file);
      CHECK(record.stamp.page == (uint32_t)c.page);
      CHECK(record.stamp.sizeLow == 4000);
      CHECK(gDisplaySlots[1].rotation == (int)record.stamp.rotation);
    } else {
      CHECK(record.flags == 0);
      CHECK(record.path[0] == 0);
      CHECK(other == c.other);
      if (c.other) CHECK(otherRotation == c.otherRotation);
    }
  }

  // What invalidates every file of the source: another size, another
  // creation time (Wine gives the earlier of the change and write times),
  // and a write after the cache file was made even when the creation time
  // and size stay (the creation time pinned through its seam).
  std::string unixSource = cache.folder.unix + "job.tif";
  struct Change {
    const char* name;
    std::string command; // host command run on the source
    bool pinCreation;    // the source's creation time stays as it was
  } changes[] = {
      {"a byte appended", "(printf x >> '" + unixSource + "')", false},
      {"rewritten in place, same size",
       "sleep 1; (printf j | dd of='" + unixSource + "' bs=1 seek=0 conv=notrunc)", false},
      {"written later, creation time and size kept", "touch -d '+1 hour' '" + unixSource + "'", true},
  };
  for (const Change& change : changes) {
    CAPTURE(change.name);
    writeAll();
    if (change.pinCreation)
      gFileCreationTimeSource = [](const char*, const WIN32_FIND_DATAA*) { return FILETIME{0x11223344u, 0x01D00000u}; };
    writeAll();
    DisplayCacheRecord record;
    REQUIRE(FindCachedDisplayFile(source.c_str(), nullptr, &record, 1, 0, 0, nullptr, nullptr) == 1);
    REQUIRE(RunHost(change.command) == 0);
    CHECK(FindCachedDisplayFile(source.c_str(), nullptr, &record, 1, 0, 0, nullptr, nullptr) == 0);
    gFileCreationTimeSource = nullptr;
  }

  // Broken cache files are skipped; a missing source finds nothing.
  writeAll();
  std::string page1 = cache.folder.unix + "job(1).bmp";
  struct Broken {
    const char* name;
    std::string command;
  } broken[] = {
      {"truncated in the trailer", "truncate -s 100 '" + page1 + "'"},
      {"not BM", "printf XX | dd of='" + page1 + "' bs=1 seek=0 conv=notrunc 2>/dev/null"},
      {"another trailer size", "printf '\\001' | dd of='" + page1 + "' bs=1 seek=10 conv=notrunc 2>/dev/null"},
  };
  for (const Broken& b : broken) {
    CAPTURE(b.name);
    writeAll();
    REQUIRE(RunHost(b.command) == 0);
    DisplayCacheRecord record;
    CHECK(FindCachedDisplayFile(source.c_str(), nullptr, &record, 1, 0, 0, nullptr, nullptr) == 0);
  }
  writeAll();
  DisplayCacheRecord record;
  DeleteFileA(source.c_str());
  CHECK(FindCachedDisplayFile(source.c_str(), nullptr, &record, 1, 0, 0, nullptr, nullptr) == 0);
  CHECK(boxes.boxes.empty());
}

TEST_CASE("a multipage job is shown from its cache files only while every page has one", "[displaycache]") {
  CacheFolder cache("display_cache_pages");
  MessageBoxRecorder boxes;
  std::string source = WinPath(cache.folder.unix) + "book.ps";
  REQUIRE(WriteFileContents(source, std::string(3000, 'p')));
  std::vector<std::string> files;
  for (int page = 1; page <= 3; page++) files.push_back(WriteCacheFile(source, 6, 4, page, 3, 0, Colour));
  FreeRenderedPageMap();
  struct Case {
    const char* what;
    int removed;  // page whose file is deleted first, 0 none
    int mapped;   // MapExistingRenderedPages
    int fromFile; // PrepareDisplayPass shows page 1 from its file
  } cases[] = {
      {"every page cached", 0, 1, 1},
      {"the last page missing", 3, 0, 0},
      {"a middle page missing", 2, 0, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.what);
    FreeRenderedPageMap();
    if (c.removed) REQUIRE(DeleteFileA(files[c.removed - 1].c_str()));
    // The lookup itself: each page mapped to its file, not to be deleted.
    DescribeJob(source, 6, 4, 3, 100, 1, 3, 0);
    DisplayCacheRecord record{};
    CHECK(MapExistingRenderedPages(source.c_str(), &record) == c.mapped);
    for (int page = 0; page < 3; page++) {
      char path[256] = "";
      CHECK(FindRenderedPage(source.c_str(), path, page) == c.mapped);
      if (c.mapped) CHECK(lstrcmpiA(path, files[page].c_str()) == 0);
    }
    if (!c.mapped) CHECK(gRenderedPages == nullptr); // the whole map freed
    FreeRenderedPageMap();
    for (int page = 0; page < 3; page++)
      if (page + 1 != c.removed) CHECK(PathExists(files[page])); // kept when the map goes
    // The display pass of page 1: its own file is there in every case.
    DescribeJob(source, 6, 4, 3, 100, 1, 3, 0);
    char job[256];
    lstrcpynA(job, source.c_str(), sizeof job);
    CHECK(PrepareDisplayPass(job) == c.fromFile);
    CHECK(((gDisplayRecord.flags & DISPLAY_RECORD_FOUND) != 0) == (c.fromFile != 0));
    char path[256];
    CHECK(FindRenderedPage(source.c_str(), path, 2) == c.fromFile);
    FreeRenderedPageMap();
    if (c.removed) files[c.removed - 1] = WriteCacheFile(source, 6, 4, c.removed, 3, 0, Colour);
  }
  memset(&gDisplayRecord, 0, sizeof gDisplayRecord);
  CHECK(boxes.boxes.empty());
}

TEST_CASE("a cache file found for the display becomes the job as a bitmap", "[displaycache]") {
  CacheFolder cache("display_cache_job");
  std::string source = WinPath(cache.folder.unix) + "job.tif";
  REQUIRE(WriteFileContents(source, std::string(500, 'j')));
  std::string file = WriteCacheFile(source, 10, 6, 0, 1, 0, Colour);
  // The job's own records: an RGB TIFF with option flags in every word.
  DescribeJob(source, 10, 6, 3, 100, 0, 1, 0);
  gJobRecord.kind = JOB_RASTER | JOB_RGB;
  gJobHeader.flags = 0xDEADBEEF;
  gJobHeader.flags2 = 0x12345678;
  gJobHeader.resolutionUnit = 3;
  memset(&gDisplayRecord, 0, sizeof gDisplayRecord);
  REQUIRE(FindCachedDisplayFile(source.c_str(), nullptr, &gDisplayRecord, 0, 0, 1, nullptr, nullptr) == 1);
  CHECK((gJobRecord.kind & JOB_BMP) != 0);
  CHECK(gJobRecord.pixelWidth == 10);
  CHECK(gJobRecord.lines == 6);
  CHECK(gDisplayRecord.kind == (JOB_RASTER | JOB_RGB));
  CHECK(gDisplayRecord.resolutionUnit == 3);
  CHECK(gDisplayRecord.xDpi == 100);
  CHECK(std::string(gDisplayRecord.path) == file);
  CHECK(DisplayHeaderField(0, 18, 4) == 10); // slot 0 holds the file's headers
}

TEST_CASE("parking the job flags clears them and restoring gives them back", "[displaycache]") {
  struct Case {
    uint32_t first, second;
  } cases[] = {{0xFFFFFFFF, 0xFFFFFFFF}, {0xDEADBEEF, 0x12345678}, {0x00400020, 0xFFFFFE00}, {0, 0}};
  for (const Case& c : cases) {
    CAPTURE(c.first, c.second);
    memset(&gDisplayRecord, 0, sizeof gDisplayRecord);
    gDisplayRecord.flags = DISPLAY_RECORD_FOUND;
    gJobHeader.flags = c.first, gJobHeader.flags2 = c.second;
    gJobRecord.kind = JOB_PAGE_DESCRIPTION;
    ExchangeDisplayFlags(1, 0);
    CHECK((gJobRecord.kind & JOB_BMP) != 0);
    // Bits 0-5 and 22 of the first word and 9-31 of the second stay.
    CHECK(gJobHeader.flags == (c.first & 0x0040003F));
    CHECK(gJobHeader.flags2 == (c.second & 0xFFFFFE00));
    CHECK((gDisplayRecord.flags & 7) == DISPLAY_RECORD_FOUND);
    ExchangeDisplayFlags(0, 0);
    CHECK(gJobHeader.flags == c.first);
    CHECK(gJobHeader.flags2 == c.second);
    CHECK(gJobRecord.kind == JOB_PAGE_DESCRIPTION);
  }
}

namespace {

// ImageMagick's pixels of a bitmap file after options, as top-down RGB.
std::vector<uint8_t> MagickRgb(const std::string& winPath, const std::string& options) {
  std::string unix = winPath;
  if (unix.size() > 2 && unix[1] == ':') unix = unix.substr(2);
  std::replace(unix.begin(), unix.end(), '\\', '/');
  return DecodeRgb(unix, options);
}

} // namespace

TEST_CASE("loading reduces by powers of two and turns the bitmap as ImageMagick does", "[displaycache]") {
  CacheFolder cache("display_cache_load");
  LineRecorder lines;
  MessageBoxRecorder boxes;
  std::string source = WinPath(cache.folder.unix) + "load.tif";
  REQUIRE(WriteFileContents(source, std::string(77, 'l')));
  const int w = 40, h = 24;
  std::string file = WriteCacheFile(source, w, h, 0, 1, 0, Colour);
  gJobRotation = 0;
  SECTION("full size") {
    FreeDisplaySlotBitmap(0);
    REQUIRE(LoadDisplayFile(file.c_str(), source.c_str(), 0, -1, 1));
    CHECK(SlotRgb(0) == MagickRgb(file, ""));
    CHECK(gDisplayRecord.flags & DISPLAY_RECORD_FOUND);
  }
  SECTION("a bitmap of half and a quarter size: every second (fourth) pixel of every second (fourth) row") {
    // Kept are the pixels whose numbers, counted from the left and from the
    // bottom row, are multiples of the factor: ImageMagick's -sample with
    // the sampling point in the block's first pixel, on the picture turned
    // upside down.
    for (int factor : {2, 4}) {
      CAPTURE(factor);
      int bw = w / factor, bh = (h + factor - 1) / factor;
      REQUIRE(CreateDisplaySlotBitmap(0, bw, bh, 24, nullptr));
      gDisplaySlots[0].rotation = 0;
      gDisplaySlots[0].described = false; // a new display: the file is read
      REQUIRE(LoadDisplayFile(file.c_str(), source.c_str(), 0, -1, 1));
      std::string size = std::to_string(bw) + "x" + std::to_string(bh) + "!";
      std::string offset = std::to_string(50.0 / factor);
      CHECK(SlotRgb(0) == MagickRgb(file, "-flip -define sample:offset=" + offset + " -sample " + size + " -flip"));
      // Pixels per metre follow the factor: 3937 x 10 / factor, halves up.
      CHECK(DisplayHeaderField(0, 38, 4) == (uint32_t)((39370 / factor + 5) / 10));
      CHECK(DisplayHeaderField(0, 18, 4) == (uint32_t)bw);
    }
  }
  SECTION("a width that halving never meets is refused with message 245") {
    REQUIRE(CreateDisplaySlotBitmap(0, 15, 10, 24, nullptr));
    gDisplaySlots[0].described = false;
    LoadDisplayFile(file.c_str(), source.c_str(), 0, -1, 1);
    CHECK(boxes.Saw(IDS_DISPLAY_BITMAP_ERROR));
  }
  SECTION("turned by each quarter turn, from the loaded bitmap") {
    // One quarter turn puts (x, y) at (y, W-1-x): ImageMagick's -rotate 270.
    struct Case {
      int turns;
      const char* magick;
    } cases[] = {{1, "-rotate 270"}, {2, "-rotate 180"}, {3, "-rotate 90"}};
    for (const Case& c : cases) {
      CAPTURE(c.turns);
      FreeDisplaySlotBitmap(0);
      REQUIRE(LoadDisplayFile(file.c_str(), source.c_str(), 0, -1, 1));
      REQUIRE(RotatePreviewBitmap(c.turns, 1, 1));
      CHECK(gDisplaySlots[0].rotation == c.turns);
      CHECK(gDisplaySlots[0].width == (c.turns & 1 ? h : w));
      CHECK(SlotRgb(0) == MagickRgb(file, c.magick));
    }
    // Loading for an item of rotation 3 turns the bitmap the same way.
    FreeDisplaySlotBitmap(0);
    gJobRotation = 3;
    REQUIRE(LoadDisplayFile(file.c_str(), source.c_str(), 0, -1, 1));
    gJobRotation = 0;
    CHECK(gDisplaySlots[0].rotation == 3);
    CHECK(SlotRgb(0) == MagickRgb(file, "-rotate 90"));
  }
  SECTION("the same file again is not read; only its rotation is adjusted") {
    FreeDisplaySlotBitmap(0);
    REQUIRE(LoadDisplayFile(file.c_str(), source.c_str(), 0, -1, 1));
    std::vector<uint8_t> first = SlotRgb(0);
    // Another picture under the same name.
    std::string unix = cache.folder.unix + "load.bmp";
    REQUIRE(RunHost("head -c 300 /dev/zero | dd of='" + unix + "' bs=1 seek=214 conv=notrunc 2>/dev/null") == 0);
    REQUIRE(LoadDisplayFile(file.c_str(), source.c_str(), 0, -1, 1));
    CHECK(SlotRgb(0) == first);
    gJobRotation = 2;
    REQUIRE(LoadDisplayFile(file.c_str(), source.c_str(), 0, -1, 1));
    gJobRotation = 0;
    CHECK(gDisplaySlots[0].rotation == 2);
  }
  CHECK(lines.lines.size() == boxes.boxes.size());
}

TEST_CASE("a second display shows the cache file without rendering; another rotation turns the cached bitmap",
          "[displaycache]") {
  CacheFolder cache("display_cache_again");
  HostFolder jobs("display_cache_again_jobs");
  LineRecorder lines;
  MessageBoxRecorder boxes;
  const int w = 29, h = 17;
  std::vector<uint8_t> raw((size_t)w * h * 3);
  for (size_t i = 0; i < raw.size(); i++) raw[i] = (uint8_t)(i * 13 + i / 5);
  std::string tif = MakeTiff(jobs, "again", "rgb", w, h, raw);
  SetPlainRunSettings(72);
  gBandRenderer = RenderBand;
  gDisplayRowWriter = RecordDisplayRow;
  gJobRotation = 0;
  gHandedRows.clear();
  REQUIRE(RunDisplayJob(tif, nullptr));
  CHECK(gHandedRows.size() == (size_t)h);
  std::string bmp = cache.folder.unix + "AGAIN.bmp";
  std::vector<uint8_t> first = DecodeRgb(bmp);
  // Again: found, shown, not rendered.
  gHandedRows.clear();
  FreeDisplaySlotBitmap(0);
  REQUIRE(RunDisplayJob(tif, nullptr));
  CHECK(gHandedRows.empty());
  CHECK(gDisplayRecord.flags & DISPLAY_RECORD_FOUND);
  CHECK(SlotRgb(0) == first);
  // Another rotation with WinRotateBMP: the cached bitmap, turned; without
  // it the job is rendered at the new rotation.
  int32_t savedRotate = WinRotateBMP;
  struct Case {
    int rotation;
    const char* magick; // ImageMagick's turn of the cached picture
  } turns[] = {{1, "-rotate 270"}, {2, "-rotate 180"}, {3, "-rotate 90"}};
  for (const Case& c : turns) {
    CAPTURE(c.rotation);
    WinRotateBMP = 1;
    gJobRotation = (int16_t)c.rotation;
    gHandedRows.clear();
    FreeDisplaySlotBitmap(0);
    bool shown = RunDisplayJob(tif, nullptr);
    gJobRotation = 0;
    WinRotateBMP = savedRotate;
    REQUIRE(shown);
    CHECK(gHandedRows.empty());
    CHECK(gDisplaySlots[0].rotation == c.rotation);
    CHECK(SlotRgb(0) == DecodeRgb(bmp, c.magick));
  }
  WinRotateBMP = 0;
  gJobRotation = 1;
  gHandedRows.clear();
  REQUIRE(RunDisplayJob(tif, nullptr));
  gJobRotation = 0;
  WinRotateBMP = savedRotate;
  CHECK_FALSE(gHandedRows.empty());
  CHECK(PathExists(WinPath(cache.folder.unix + "AGAINr1.bmp")));
  // Changing the source renders again.
  REQUIRE(RunHost("(printf x >> '" + UnixFromWin(tif) + "')") == 0);
  gDisplayRowWriter = RecordDisplayRow;
  gHandedRows.clear();
  REQUIRE(RunDisplayJob(tif, nullptr));
  gDisplayRowWriter = nullptr;
  CHECK(gHandedRows.size() == (size_t)h);
  CHECK(boxes.boxes.empty());
}

TEST_CASE("the display raster fills the work area at the job's aspect", "[displaycache]") {
  struct Case {
    const char* name;
    uint32_t width, lines;
    int dpi, rotation;
    uint32_t flags; // job header flags: the width-halving bits
    int16_t padX;
    int64_t fitW, fitH; // the size the work area is fitted to
  } cases[] = {
      {"landscape", 3000, 1000, 300, 0, 0, 0, 3000, 1000},
      {"portrait", 1000, 3000, 300, 0, 0, 0, 1000, 3000},
      {"a quarter turn exchanges the sides", 3000, 1000, 300, 1, 0, 0, 1000, 3000},
      {"the two halving flags and padding", 4001, 1000, 300, 0, (1u << 27) | (1u << 28), 1, 1000, 1000},
      {"tiny resolution stays at least 5", 100000, 10, 6, 0, 0, 0, 100000, 10},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    memset(&gJobRecord, 0, sizeof gJobRecord);
    gJobRecord.pixelWidth = c.width, gJobRecord.lines = c.lines;
    gJobRecord.xDpi = gJobRecord.yDpi = (int16_t)c.dpi;
    gJobRecord.kind = JOB_RASTER;
    gJobHeader.flags = c.flags;
    gJobHeader.padX = c.padX;
    gJobRotation = (int16_t)c.rotation;
    gJobScaleX = gJobScaleY = 0;
    int32_t r[2];
    ComputeDisplayRaster(r);
    bool odd = c.rotation & 1;
    // Per axis of the job: its size and the fitted size along it.
    int64_t jobW = odd ? c.fitH : c.fitW, jobH = odd ? c.fitW : c.fitH;
    SIZE fitted;
    FitImageToWorkArea((int)c.fitW, (int)c.fitH, &fitted);
    int64_t fw = fitted.cx, fh = fitted.cy;
    int64_t fitAlong[2] = {odd ? fh : fw, odd ? fw : fh};
    for (int axis = 0; axis < 2; axis++) {
      int64_t size = axis ? jobH : jobW;
      int64_t want = fitAlong[axis] * c.dpi / size;
      if ((fitAlong[axis] * c.dpi % size) * 2 > size) want++;
      CHECK(r[axis] == std::max<int64_t>(5, want));
    }
    CHECK(gJobRecord.outputWidth == c.width); // the second pair is the first again
  }
  gJobHeader.flags = 0, gJobHeader.padX = 0, gJobRotation = 0;
  memset(&gJobRecord, 0, sizeof gJobRecord);
  int32_t r[2];
  ComputeDisplayRaster(r);
  CHECK(r[0] == gScreenDpiStep);
  CHECK(r[1] == gScreenDpiStep);
}

TEST_CASE("a cache file of another rotation stands in for the job", "[displaycache]") {
  CacheFolder cache("display_cache_substitute");
  std::string source = WinPath(cache.folder.unix) + "sub.tif";
  REQUIRE(WriteFileContents(source, std::string(321, 's')));
  std::string file = WriteCacheFile(source, 8, 5, 0, 1, 2, Colour);
  DescribeJob(source, 8, 5, 3, 100, 0, 1, 1);
  gJobRecord.kind = JOB_RASTER | JOB_RGB;
  char jobPath[256];
  lstrcpynA(jobPath, source.c_str(), sizeof jobPath);
  REQUIRE(UseCachedDisplayFile(jobPath, nullptr, 0, 2) == 1);
  CHECK(std::string(jobPath) == file);
  CHECK(std::string(gSubstituteDisplayRecord.path) == source);
  CHECK(gSubstituteDisplayRecord.flags == (DISPLAY_RECORD_FOUND | DISPLAY_RECORD_SUBSTITUTE));
  CHECK(gDisplayRecord.flags == 0);
  CHECK((gJobRecord.kind & JOB_BMP) != 0);
  // A file written for the substitute is tied to the source job file.
  DescribeJob(jobPath, 5, 8, 3, 100, 0, 1, 3);
  gSubstituteDisplayRecord.flags = DISPLAY_RECORD_FOUND | DISPLAY_RECORD_SUBSTITUTE;
  REQUIRE(UseCachedDisplayFile(jobPath, nullptr, 0, 2) == 0); // the cache file has no cache file
  lstrcpynA(gOutputFilePath, (cache.folder.win + "subr3.bmp").c_str(), sizeof gOutputFilePath);
  memset(&gSubstituteDisplayRecord, 0, sizeof gSubstituteDisplayRecord);
  char again[256];
  lstrcpynA(again, source.c_str(), sizeof again);
  REQUIRE(UseCachedDisplayFile(again, nullptr, 0, 2) == 1);
  gJobRotation = 3;
  REQUIRE(WriteDisplayFileHeader() == 1);
  CloseDisplayFile();
  gJobRotation = 0;
  DisplayCacheRecord record;
  CHECK(FindCachedDisplayFile(source.c_str(), nullptr, &record, 0, 3, 0, nullptr, nullptr) == 1);
  memset(&gSubstituteDisplayRecord, 0, sizeof gSubstituteDisplayRecord);
}

TEST_CASE("on a palette screen 8-bit rows are written as palette indices", "[displaycache]") {
  CacheFolder cache("display_cache_palette");
  std::string source = WinPath(cache.folder.unix) + "pal.tif";
  REQUIRE(WriteFileContents(source, std::string(99, 'p')));
  const int w = 9;
  for (int palette : {0, 1}) {
    CAPTURE(palette);
    for (int grey : {0, 1}) { // JOBHDR_GREY: the rows need no conversion
      CAPTURE(grey);
      DescribeJob(source, w, 1, 1, 100, 0, 1, 0);
      if (grey) gJobHeader.flags |= JOBHDR_GREY;
      gPaletteDisplay = palette;
      for (int i = 0; i < 256; i++) gPaletteIndexMap[i] = (uint8_t)(i / 2 + 3);
      MakeDisplayFileName(gOutputFilePath, source.c_str(), 0, 0);
      REQUIRE(WriteDisplayFileHeader() == 1);
      uint8_t row[w];
      for (int x = 0; x < w; x++) row[x] = (uint8_t)(x * 30);
      PlaneRow plane{};
      plane.pixelCount = w;
      plane.step = 1;
      plane.channel[0] = row;
      REQUIRE(WriteDisplayRow(&plane) == 1);
      CloseDisplayFile();
      gPaletteDisplay = 0;
      std::vector<uint8_t> b = ReadFileBytes(gDisplayFilePath);
      REQUIRE(b.size() == 1234 + 12);
      for (int x = 0; x < w; x++) {
        CAPTURE(x);
        CHECK(b[1234 + (size_t)x] == (palette && !grey ? x * 30 / 2 + 3 : x * 30));
      }
    }
  }
}

TEST_CASE("a preview window's size: whole multiples up, the area down with a 1 % tolerance", "[displaycache]") {
  const PreviewFrame frame{4, 4, 19, 32, 24, 34};
  const RECT area{0, 0, 1280, 1024};
  struct Case {
    const char* name;
    int imageW, imageH, availW, availH, workArea, frameless;
    LONG width, height, x, y;
  } cases[] = {
      // 100 x 80 in 1000 x 700: 9 times is the first multiple to reach it
      // (900 x 720), and the height's excess then takes the width to 875.
      {"the worked example", 100, 80, 1000, 700, 1, 0, 875, 700, 0, 0},
      {"given sizes without multiples", 100, 80, 1000, 700, 0, 0, 100, 80, 0, 0},
      {"an excess within 1 % keeps the width", 1000, 705, 1000, 700, 0, 0, 1000, 700, 0, 0},
      {"too wide", 3000, 1000, 1000, 700, 0, 0, 1000, 333, 0, 0},
      // Frameless: the work area less 3 frame widths (1280 - 12) and the
      // caption and 3 frame heights (1024 - 31).
      {"frameless on the work area", 5000, 2500, 0, 0, 1, 1, 1268, 634, 0, 0},
      // Framed: also less the vertical ruler (1280 - 44), and the tool bar and
      // horizontal ruler (1024 - 89); the frames are added back.
      {"framed, centred on the work area", 5000, 2500, 0, 0, 1, 0, 1236 + 40, 618 + 85, 2, 160},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    RECT r;
    ComputePreviewRect(&r, c.imageW, c.imageH, c.availW, c.availH, c.workArea, c.frameless, frame, area);
    CHECK(r.left == c.width);
    CHECK(r.top == c.height);
    CHECK(r.right == c.x);
    CHECK(r.bottom == c.y);
  }
}

TEST_CASE("a 16-bit grey TIFF job turned a quarter is displayed turned", "[displaycache]") {
  // Its two bytes a pixel reach the turn of the upright page, which is
  // shown as 8-bit grey.
  CacheFolder cache("display_cache_grey16");
  HostFolder jobs("display_cache_grey16_jobs");
  LineRecorder lines;
  MessageBoxRecorder boxes;
  const int w = 37, h = 23;
  std::string raw = jobs.unix + "g16.raw", tif = jobs.unix + "g16.tif";
  std::vector<uint8_t> samples((size_t)w * h * 2);
  for (size_t i = 0; i < samples.size(); i++) samples[i] = (uint8_t)(i * 37);
  REQUIRE(WriteFileContents(WinPath(raw), std::string(samples.begin(), samples.end())));
  REQUIRE(RunHost("convert -size " + std::to_string(w) + "x" + std::to_string(h) + " -depth 16 gray:'" + raw +
                  "' -compress none '" + tif + "'") == 0);
  SetPlainRunSettings(72);
  gBandRenderer = RenderBand;
  gJobRotation = 1;
  bool ran = RunDisplayJob(WinPath(tif), nullptr);
  gJobRotation = 0;
  REQUIRE(ran);
  std::vector<uint8_t> file = ReadFileBytes(gDisplayFilePath);
  REQUIRE(file.size() > 54);
  CHECK(Le(file, 28, 2) == 8u);
  CHECK(Le(file, 18, 4) == (uint32_t)h);
  CHECK(Le(file, 22, 4) == (uint32_t)w);
  CHECK(file.size() == Le(file, 10, 4) + (size_t)DisplayRowBytes(8, h) * w);
}
