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
#include "support/Interim_bandrest.h"
#include "support/JobRuns.h"
#include "support/LineRecorder.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestFiles.h"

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

// Renders the job in display mode with a main window that answers the
// display commands; true when the RIP pass succeeded.
bool RunDisplayJob(const std::string& path, const char* cacheName) {
  static ATOM atom = [] {
    WNDCLASSA c{};
    c.lpfnWndProc = TestMainProc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = "QmDisplayTestMain";
    return RegisterClassA(&c);
  }();
  REQUIRE(atom);
  HWND window = CreateWindowA("QmDisplayTestMain", "", 0, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  REQUIRE(window);
  HWND savedMain = gMainWindow;
  gMainWindow = window;
  lstrcpynA(gJobFilePath, path.c_str(), sizeof gJobFilePath);
  lstrcpynA(gJobFileTitle, path.c_str(), sizeof gJobFileTitle);
  REQUIRE(IdentifyJobFile(gJobFilePath, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0));
  gJobPageInfo.currentPage = 0;
  gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
  MakeDisplayFileName(gOutputFilePath, path.c_str(), 0, 0);
  if (cacheName) lstrcpynA(gOutputFilePath, cacheName, sizeof gOutputFilePath);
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
  gMainWindow = savedMain;
  DestroyWindow(window);
  REQUIRE(gWorkerThreadsAlive == 0);
  return started && gRipPassFailed == 0;
}

// The rows handed to the display: channels 0..3 of each pixel.
struct HandedRow {
  int step;
  bool channels[4];
  std::vector<uint8_t> samples; // pixel after pixel, four samples (0 for an absent channel)
};
std::vector<HandedRow> gHandedRows;

int RecordDisplayRow(PlaneRow* row) {
  HandedRow r{row->step, {}, {}};
  for (int x = 0; x < row->pixelCount; x++)
    for (int c = 0; c < 4; c++) {
      r.channels[c] = row->channel[c] != nullptr;
      r.samples.push_back(row->channel[c] ? row->channel[c][(size_t)x * (row->step ? row->step : 1)] : 0);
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

} // namespace

TEST_CASE("display-mode pages become cache files that decode to the rows handed in", "[displaycache]") {
  CacheFolder cache("display_cache_rows");
  HostFolder jobs("display_cache_rows_jobs");
  LineRecorder lines;
  MessageBoxRecorder boxes;
  SECTION("TIFF jobs: the source pixels, last row handed in first in the file") {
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
      std::string bmp = cache.folder.unix + c.name + ".bmp";
      CHECK(WinPath(bmp) == gDisplayFilePath);
      std::vector<uint8_t> decoded = DecodeRgb(bmp);
      REQUIRE(decoded.size() == (size_t)w * h * 3);
      CHECK(decoded == SlotRgb(0)); // what the job display shows
      // The raster road hands the top row in first: it is the file's bottom
      // row. 8-bit grey is shown through the descending ramp.
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
          const uint8_t* src = &raw[((size_t)(h - 1 - y) * w + x) * c.channels];
          const uint8_t* got = &decoded[((size_t)y * w + x) * 3];
          uint8_t want[3];
          if (c.channels == 1) want[0] = want[1] = want[2] = (uint8_t)(255 - src[0]);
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
      std::string bmp = cache.folder.unix + "page.bmp";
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
          const uint8_t* got = &decoded[((size_t)(h - 1 - n) * w + x) * 3];
          INFO("row " << n << " x " << x);
          REQUIRE(std::vector<int>(got, got + 3) == std::vector<int>(want, want + 3));
        }
    }
  }
  SECTION("without a cache file the rows are held and put into the bitmap when the page is shown") {
    const int w = 19, h = 7;
    std::vector<uint8_t> raw((size_t)w * h * 3);
    for (size_t i = 0; i < raw.size(); i++) raw[i] = (uint8_t)(i * 11);
    std::string tif = MakeTiff(jobs, "held", "rgb", w, h, raw);
    std::string blocked = cache.folder.win + "missing\\held.bmp"; // a folder that does not exist
    SetPlainRunSettings(72);
    gBandRenderer = RenderBand;
    REQUIRE(RunDisplayJob(tif, blocked.c_str()));
    CHECK_FALSE(PathExists(blocked));
    std::vector<uint8_t> shown = SlotRgb(0);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        for (int i = 0; i < 3; i++)
          REQUIRE(shown[((size_t)y * w + x) * 3 + i] == raw[((size_t)(h - 1 - y) * w + x) * 3 + i]);
  }
}
