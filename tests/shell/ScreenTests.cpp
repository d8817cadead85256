// Screen resolution steps and the display palette's colour reuse.
#include <windows.h>
#include <catch2/catch.hpp>
#include "shell/Screen.h"
#include "shell/MainWindow.h"
#include "support/MessageBoxRecorder.h"

TEST_CASE("screen resolution and its step of 24 dpi") {
  // pixels over millimetres chosen to give the wanted dpi
  struct { int pixels, millimetres, dpi, step; } rows[] = {
      {1280, 339, 96, 96},   // 1280 * 254 / 339 = 959 -> 96
      {1000, 254, 100, 96},
      {1080, 254, 108, 120}, // 108 = 4 * 24 + 12 rounds up
      {1070, 254, 107, 96},
      {1280, 0, 96, 96},     // no physical size reported
  };
  for (const auto& row : rows) {
    INFO(row.pixels << " px over " << row.millimetres << " mm");
    ComputeScreenResolution(row.pixels, row.millimetres, row.pixels, row.millimetres);
    CHECK(gScreenDpiX == row.dpi);
    CHECK(gScreenDpiY == row.dpi);
    CHECK(gScreenDpiStep == row.step);
    CHECK(gScreenPointsPerInch == 72);
  }
}

TEST_CASE("without a palette every palette routine is inert") {
  gDisplayPalette = nullptr;
  gPaletteEntries = nullptr;
  CHECK(AddPaletteColor(10, 20, 30, 1) == -1);
  ReadDisplayPaletteCaps(nullptr);
  CHECK(gPaletteDevice == 0); // Xvfb at 24 bits is a true-colour screen
}

TEST_CASE("the palette holds primaries and cube once and reuses near colours") {
  static unsigned char buffer[kPaletteBufferBytes];
  gPaletteEntries = (LOGPALETTE*)buffer;
  gPaletteDevice = 1;
  gPaletteSize = 256;
  gPaletteReserved = 0;
  BuildDisplayPalette(nullptr);
  REQUIRE(gDisplayPalette != nullptr);
  CHECK(gPaletteBaseCount == 216); // the 8 primaries are corners of the cube
  CHECK(gPaletteUsed == 216);
  struct { int r, g, b, index; } rows[] = {
      {255, 0, 0, 1},     // red is primary 1
      {241, 14, 10, 1},   // within 14 in every channel
      {0, 0, 255, 4},     // blue is primary 4
      {100, 100, 100, 216}, // 28 away from 128 and 36 from 64: a new entry
      {110, 90, 100, 216},  // near that new one
  };
  for (const auto& row : rows) {
    INFO(row.r << "," << row.g << "," << row.b);
    CHECK(AddPaletteColor(row.r, row.g, row.b, 1) == row.index);
  }
  CHECK(gPaletteUsed == 217);
  gPaletteUsed = gPaletteSize;
  CHECK(AddPaletteColor(1, 100, 200, 0) == -1); // full
  DeleteObject(gDisplayPalette);
  gDisplayPalette = nullptr;
  gPaletteEntries = nullptr;
  gPaletteDevice = 0;
}

TEST_CASE("a device context is handed back with its origin reset") {
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  REQUIRE(window);
  HDC dc = AcquireWindowDC(window, nullptr, 1);
  REQUIRE(dc);
  SetViewportOrgEx(dc, 7, 9, nullptr);
  CHECK(AcquireWindowDC(window, dc, 1) == dc);
  POINT origin;
  GetViewportOrgEx(dc, &origin);
  CHECK(origin.x == 0);
  CHECK(origin.y == 0);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}
