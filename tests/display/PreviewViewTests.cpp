// The job display window and its view: the zoom and scroll arithmetic's
// worked examples, and the window itself under Xvfb - found by its class,
// its painted pixels read back and compared with the bitmap the
// cache file gave, point-sampled to the drawn size, at fit, 100 %, 400 % and
// a scrolled 400 %.
#include <catch2/catch.hpp>
#include <windows.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "display/Display.h"
#include "display/DisplayTestSupport.h"
#include "pipeline/BandRender.h"
#include "pipeline/JobFile.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/Screen.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include "support/JobRuns.h"
#include "support/LineRecorder.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestFiles.h"

namespace {

void PutLe32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; i++) at[i] = (uint8_t)(v >> (8 * i));
}

// Slot 0's header says pixelsPerMetre (the field the zooms read).
void SetSlotResolution(int32_t pixelsPerMetre) {
  if (!gBitmapHeaderBuffers) gBitmapHeaderBuffers = (unsigned char*)calloc(2, DISPLAY_HEADER_BUFFER);
  if (!gDisplaySlots[0].header) gDisplaySlots[0].header = gBitmapHeaderBuffers;
  PutLe32(gDisplaySlots[0].header + 38, (uint32_t)pixelsPerMetre);
}

// The screen step the zoom arithmetic uses, for the duration.
struct ScreenStep {
  int saved = gScreenDpiStep;
  explicit ScreenStep(int step) { gScreenDpiStep = step; }
  ~ScreenStep() { gScreenDpiStep = saved; }
};

struct Rgb {
  uint8_t r, g, b;
};

Rgb SlotPixel(int x, int y) {
  const DisplaySlot& s = gDisplaySlots[0];
  const uint8_t* p = s.bits + (size_t)(s.height - 1 - y) * DisplayRowBytes(24, s.width) + 3 * x;
  return {p[2], p[1], p[0]};
}

// A window's painted pixels in a rectangle of client coordinates, top row
// first. They are read from the window's own surface, not from the screen,
// where windows of other tests running at the same time may lie over it.
std::vector<Rgb> WindowPixels(HWND window, const RECT& r) {
  int w = r.right - r.left, h = r.bottom - r.top;
  HDC dc = GetDC(window);
  HDC memory = CreateCompatibleDC(dc);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, dc, r.left, r.top, SRCCOPY);
  GdiFlush();
  std::vector<Rgb> out((size_t)w * h);
  const uint8_t* p = (const uint8_t*)bits;
  for (size_t i = 0; i < out.size(); i++) out[i] = {p[4 * i + 2], p[4 * i + 1], p[4 * i]};
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, dc);
  return out;
}

// RMSE (0..1) of the drawn image against the view's source part of slot 0
// point-sampled to the drawn size.
double DrawnImageError(int drawnW, int drawnH) {
  const PreviewView& v = gDisplayView;
  int sx = v.flags & VIEW_ZOOMED ? v.sourceX : 0, sy = v.flags & VIEW_ZOOMED ? v.sourceY : 0;
  int sw = v.flags & VIEW_ZOOMED ? v.sourceWidth : v.imageWidth;
  int sh = v.flags & VIEW_ZOOMED ? v.sourceHeight : v.imageHeight;
  if (sx + sw > v.imageWidth) sw = v.imageWidth - sx;
  if (sy + sh > v.imageHeight) sh = v.imageHeight - sy;
  // The scroll bars lie over the image's right and bottom edges.
  int seenW = drawnW, seenH = drawnH;
  int areaW = v.imageRect.right - v.imageRect.left, areaH = v.imageRect.bottom - v.imageRect.top;
  if (gDisplayScrollBars[1]) seenW = std::min(seenW, areaW - GetSystemMetrics(SM_CYVTHUMB));
  if (gDisplayScrollBars[0]) seenH = std::min(seenH, areaH - GetSystemMetrics(SM_CXHTHUMB));
  RECT seen{v.imageRect.left, v.imageRect.top, v.imageRect.left + seenW, v.imageRect.top + seenH};
  std::vector<Rgb> shot = WindowPixels(gDisplayWindow, seen);
  double sum = 0;
  for (int y = 0; y < seenH; y++)
    for (int x = 0; x < seenW; x++) {
      Rgb want = SlotPixel(sx + (int)((int64_t)x * sw / drawnW), sy + (int)((int64_t)y * sh / drawnH));
      Rgb got = shot[(size_t)y * seenW + x];
      double d[3] = {want.r - got.r + 0.0, want.g - got.g + 0.0, want.b - got.b + 0.0};
      sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    }
  return std::sqrt(sum / (3.0 * seenW * seenH)) / 255.0;
}

// The drawn size: the view's when the image ends inside the area, else the area's.
SIZE DrawnSize() {
  const PreviewView& v = gDisplayView;
  return {v.drawnWidth ? v.drawnWidth : v.imageRect.right - v.imageRect.left,
          v.drawnHeight ? v.drawnHeight : v.imageRect.bottom - v.imageRect.top};
}

// The error of what the window shows now.
double ShownImageError() {
  SIZE drawn = DrawnSize();
  return DrawnImageError(drawn.cx, drawn.cy);
}

void Repaint() {
  InvalidateRect(gDisplayWindow, nullptr, TRUE);
  UpdateWindow(gDisplayWindow);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

struct WindowSearch {
  const char* name;
  HWND found;
};

BOOL CALLBACK MatchVisibleClass(HWND window, LPARAM data) {
  WindowSearch* s = (WindowSearch*)data;
  char name[64];
  GetClassNameA(window, name, sizeof name);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId() && lstrcmpiA(name, s->name) == 0 && IsWindowVisible(window)) {
    s->found = window;
    return FALSE;
  }
  return TRUE;
}

// The first visible window of a class of this process (other tests may
// show theirs on the same screen).
HWND FindVisibleWindow(const char* className) {
  WindowSearch search{className, nullptr};
  EnumWindows(MatchVisibleClass, (LPARAM)&search);
  return search.found;
}

} // namespace

TEST_CASE("zoom and scroll arithmetic: the worked examples", "[previewview]") {
  ScreenStep step(96);
  SECTION("a 3000-pixel bitmap of 150 dpi fills 960 screen pixels at 50 %") {
    CHECK(DisplayPixelsPerMetre(150) == 5906);
    CHECK(DisplayZoomForSize(3000, 960, 5906) == 5000);
    CHECK(DisplayZoomForSize(960, 960, 3780) == 10000); // 96 dpi at its own size
    // No size or no resolution: no zoom, never a division by zero.
    CHECK(DisplayZoomForSize(0, 960, 5906) == 0);
    CHECK(DisplayZoomForSize(3000, 960, 0) == 0);
  }
  SECTION("scroll ranges halve to the 16-bit range") {
    struct Case {
      int32_t full, margin, visible, maximum, shift;
    } cases[] = {
        {300000, 0, 0, 37500, 3},   // 150000, 75000, 37500
        {65535, 0, 0, 65535, 0},    // fits as it is
        {65536, 0, 0, 32768, 1},    // one halving
        {131071, 0, 0, 32768, 2},   // halves round up: 65536, then 32768
        {3000, 20, 1000, 2020, 0},  // full + margin - visible
        {500, 0, 1000, 0, 0},       // a visible part wider than the image
    };
    for (const Case& c : cases) {
      CAPTURE(c.full, c.margin, c.visible);
      int32_t shift = -1;
      CHECK(ComputeScrollMaximum(c.full, c.margin, c.visible, &shift) == c.maximum);
      CHECK(shift == c.shift);
    }
    // Page steps: less 2, 1.5 or 1.25 thicknesses from 16, 8 and 4 thicknesses.
    CHECK(ComputeScrollPage(160, 10) == 140);
    CHECK(ComputeScrollPage(80, 10) == 65);
    CHECK(ComputeScrollPage(40, 10) == 28);
    CHECK(ComputeScrollPage(39, 10) == 39);
  }
  SECTION("fit zooms: width, height, and page with room for a scroll bar") {
    SetSlotResolution(5906);
    PreviewView saved = gDisplayView;
    gDisplayView = PreviewView{};
    gDisplayView.imageWidth = 3000, gDisplayView.imageHeight = 1000;
    gDisplayView.clientWidth = 960, gDisplayView.clientHeight = 960;
    int bar = GetSystemMetrics(SM_CXHTHUMB);
    CHECK(ComputeFitZoom(0, 1) == 5000);
    // A wide image in a square window: page fit fills the height (and
    // leaves a horizontal scroll bar, whose height it spares).
    int32_t heightFit = DisplayZoomForSize(1000, 960 - bar, 5906) / 10 * 10;
    CHECK(ComputeFitZoom(0, 0) == heightFit);
    CHECK(ComputeFitZoom(0, 2) == heightFit);
    // Zooms stay within 5 % and 1600 %.
    gDisplayView.imageWidth = 3, gDisplayView.imageHeight = 1;
    CHECK(ComputeFitZoom(0, 1) == ZOOM_MAXIMUM);
    gDisplayView.imageWidth = 3000000, gDisplayView.imageHeight = 1000000;
    CHECK(ComputeFitZoom(0, 1) == ZOOM_MINIMUM);
    // An empty client area has no fit: the view is kept.
    gDisplayView.clientWidth = 0;
    CHECK(ComputeFitZoom(0, 0) == 0);
    gDisplayView = saved;
  }
}

TEST_CASE("the zoom table's steps", "[previewcommands]") {
  struct Case {
    int32_t from;
    int up;
    int32_t to;
  } cases[] = {
      {10000, 1, 20000},   // 100 % up
      {10000, 0, 5000},    // 100 % down
      {3000, 1, 5000},     // 30 % up to the next entry
      {3000, 0, 2500},     // and down to the one below
      {160000, 1, 160000}, // 1600 % stays
      {500, 0, 500},       // 5 % stays
      {200, 1, 1000},      // below the table: held at 5 %, then up
      {900000, 0, 80000},  // above it: held at 1600 %, then down
  };
  for (const Case& c : cases) {
    CAPTURE(c.from, c.up);
    CHECK(StepZoom(c.from, c.up) == c.to);
  }
}

TEST_CASE("ruler labels and ticks", "[previewview]") {
  struct Case {
    const char* name;
    int32_t pixels;
    double units;
    int spacing, subdivisions;
    int step, divisions, minorTicks;
  } cases[] = {
      // 10 inches over 960 pixels: a label every inch, 8 subdivisions of 12 pixels.
      {"inches at 96 pixels each", 960, 10, 25, 8, 1, 8, 7},
      // 1000 points over 500 pixels: half a pixel a point; n = 100 reaches
      // 50 pixels: labels every 100 points, 50 pixels apart, too close for 10
      // subdivisions of 5 pixels: 5 of 10 (4 minor ticks).
      {"points far apart", 500, 1000, 25, 10, 100, 10, 4},
      // 2 pixels a millimetre: n = 25 reaches 50 pixels; 25 is odd: 5 subdivisions of 10 pixels.
      {"millimetres", 400, 200, 25, 10, 25, 5, 4},
      // 20 pixels a unit: a label each, too short for 10 or 5 subdivisions: one middle tick.
      {"one middle tick", 200, 10, 10, 10, 1, 10, 1},
      // 12 pixels a unit: under 16 pixels, no minor ticks; under 9, no ticks at all.
      {"labels only", 120, 10, 10, 10, 1, 10, 0},
      {"no ticks", 80, 10, 5, 10, 1, 10, -1},
      // A ruler that counts nothing has no ticks.
      {"zero length", 500, 0, 25, 10, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    RulerScale r = ComputeRulerScale(c.pixels, c.units, c.spacing, c.subdivisions);
    CHECK(r.step == c.step);
    CHECK(r.subdivisions == c.divisions);
    CHECK(r.minorTicks == c.minorTicks);
  }
  // Tick lengths on a ruler 32 pixels thick: labels half, the middle of an
  // odd count three eighths, the quarters of 7 ticks five sixteenths.
  CHECK(RulerTickLength(0, 7, 32) == 16);
  CHECK(RulerTickLength(4, 7, 32) == 12);
  CHECK(RulerTickLength(2, 7, 32) == 10);
  CHECK(RulerTickLength(6, 7, 32) == 10);
  CHECK(RulerTickLength(1, 7, 32) == 8);
  CHECK(RulerTickLength(5, 9, 32) == 12);
  CHECK(RulerTickLength(2, 9, 32) == 8); // 9 / 2 is even: no quarter ticks
  // No resolution: no length, a ruler without ticks.
  SetSlotResolution(0);
  int32_t length = 1, offset = 1;
  CHECK(ComputeDisplayAxisScale(0, &length, &offset) == 0);
}

TEST_CASE("the job display paints its bitmap at fit, 100 %, 400 % and scrolled", "[previewview][window]") {
  ScreenStep step(96);
  LineRecorder lines;
  MessageBoxRecorder boxes;
  std::string folder = HostScratchFolder("preview_view_jobs");
  RunHost("rm -f '" + folder + "'*");
  // A 150 dpi RGB TIFF of waves 200, 150 and 300 pixels long: sampling a
  // neighbouring pixel moves a sample by at most 4 levels, while a shifted
  // or mis-scaled image shows as a large error.
  auto makeTiff = [&](const char* name, int w, int h) {
    std::string path = folder + name;
    REQUIRE(RunHost("convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                    " xc: -channel R -fx '0.5+0.5*sin(2*pi*i/200)' -channel G -fx "
                    "'0.5+0.5*sin(2*pi*j/150)' -channel B -fx '0.5+0.5*cos(2*pi*(i+j)/300)' +channel -density 150 -units PixelsPerInch -depth 8 -compress none '" + path + "'") == 0);
    return path;
  };
  std::string tif = makeTiff("view.tif", 600, 400);
  if (!gBitmapHeaderBuffers) gBitmapHeaderBuffers = (unsigned char*)calloc(2, DISPLAY_HEADER_BUFFER);
  SetPlainRunSettings(150);
  gBandRenderer = RenderBand;
  REQUIRE(RunDisplayJob(WinPath(tif), WinPath(folder).c_str()));
  HWND window = FindVisibleWindow("QMARCH:DISPLAY");
  REQUIRE(window);
  REQUIRE(window == gDisplayWindow);
  char title[256];
  GetWindowTextA(window, title, sizeof title);
  CHECK(std::string(title).find("VIEW.TIF") != std::string::npos);
  REQUIRE(gDisplaySlots[0].bitCount == 24);
  REQUIRE(gDisplaySlots[0].width == 600);
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  Repaint();
  const PreviewView& v = gDisplayView;
  int areaW = v.imageRect.right - v.imageRect.left, areaH = v.imageRect.bottom - v.imageRect.top;
  REQUIRE(areaW > 100);
  REQUIRE(areaH > 100);
  // The window sized so that its image area is w x h.
  auto SizeImageArea = [&](int w, int h) {
    for (int tries = 0; tries < 3; tries++) {
      int dw = w - (v.imageRect.right - v.imageRect.left), dh = h - (v.imageRect.bottom - v.imageRect.top);
      if (!dw && !dh) break;
      RECT frame;
      GetWindowRect(window, &frame);
      SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + dw, frame.bottom - frame.top + dh,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      Repaint();
    }
    REQUIRE(v.imageRect.right - v.imageRect.left == w);
    REQUIRE(v.imageRect.bottom - v.imageRect.top == h);
  };

  SECTION("fit page fills the area in one direction") {
    CHECK((v.flags & VIEW_FIT_PAGE));
    SIZE drawn = DrawnSize();
    CHECK((drawn.cx == areaW || drawn.cy == areaH));
    CHECK(DrawnImageError(drawn.cx, drawn.cy) < 0.02);
  }
  SECTION("100 %: the bitmap's 150 dpi at the screen's 96") {
    gDisplayView.flags &= ~VIEW_FIT_BITS;
    SetDisplayZoom(10000);
    Repaint();
    CHECK(v.zoomPercent == 100);
    // The source width that fills the area, area x 150 / 96, cut to the
    // bitmap's 600 pixels, which are drawn 600 x 96 / 150 = 384 wide.
    const int32_t filling = areaW * 150 / 96;
    if (filling < 600) {
      CHECK(std::abs(v.sourceWidth - filling) <= 1);
    } else {
      CHECK(v.sourceWidth == 600);
      CHECK(std::abs(DrawnSize().cx - 384) <= 1);
    }
    CHECK(ShownImageError() < 0.02);
  }
  SECTION("400 %, and scrolled by a page and a line") {
    gDisplayView.flags &= ~VIEW_FIT_BITS;
    SetDisplayZoom(40000);
    Repaint();
    CHECK(v.zoomPercent == 400);
    CHECK((v.flags & VIEW_SCROLL_BARS));
    REQUIRE(gDisplayScrollBars[0]);
    REQUIRE(gDisplayScrollBars[1]);
    CHECK(ShownImageError() < 0.02);
    int32_t x = v.sourceX, y = v.sourceY;
    SendMessageA(window, WM_HSCROLL, SB_PAGEDOWN, (LPARAM)gDisplayScrollBars[0]);
    SendMessageA(window, WM_VSCROLL, SB_LINEDOWN, (LPARAM)gDisplayScrollBars[1]);
    Repaint();
    // A page and a line on, or the end of the range.
    CHECK(v.sourceX == std::min<int64_t>(x + v.hPageStep, (int64_t)v.hMaximum << v.hShift));
    CHECK(v.sourceY == std::min<int64_t>(y + v.vLineStep, (int64_t)v.vMaximum << v.vShift));
    CHECK(v.sourceX > x);
    CHECK(v.sourceY > y);
    CHECK(GetScrollPos(gDisplayScrollBars[0], SB_CTL) == v.sourceX >> v.hShift);
    CHECK(ShownImageError() < 0.02);
    // Thumb tracking moves the pixels on the screen.
    SendMessageA(window, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 5), (LPARAM)gDisplayScrollBars[0]);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    CHECK(v.sourceX == 5 << v.hShift);
    CHECK(ShownImageError() < 0.02);
    // Scrolling back past the start stops at 0.
    for (int i = 0; i < 20; i++) SendMessageA(window, WM_HSCROLL, SB_PAGEUP, (LPARAM)gDisplayScrollBars[0]);
    CHECK(v.sourceX == 0);
  }
  SECTION("the visible part of a zoom, worked by hand") {
    // The 600 x 400 bitmap of 150 dpi on the 96 dpi screen step. A zoom
    // fills the area's width with area x 150 x 10000 / (zoom x 96) bitmap
    // pixels (cut), kept as a fraction of the 600; the height (0 after a
    // zoom) then comes from the width: area height x width / area width,
    // rounded up only from above one half. A line is a quarter of the
    // visible part. A visible part larger than the bitmap is cut to it and
    // drawn at the image's size at the zoom (0: the drawn size is the area's).
    struct Row {
      int32_t areaW, areaH, zoom;
      int32_t x, y, w, h; // the source rectangle
      int32_t drawnW, drawnH;
    } rows[] = {
        // 300 x 150 / 96 = 468.75: 468, 7800 / 10000; 250 x 468 / 300 = 390.
        {300, 250, 10000, 0, 0, 468, 390, 0, 0},
        // 976.6: 976 pixels, 16266 / 10000, back to 975; 350 x 975 / 500 =
        // 682.5 gives 682. Both exceed the bitmap: the source is the whole
        // 600 x 400. 975 x 682 fitted to the area: 975 x 350 / 682 = 500 by
        // 350; the full size 500 x 10000 / 16250 = 307 by 350 x 10000 / 17050
        // = 205 is drawn (600 x 96 / 150 x 80 % = 307.2, 400 ... = 204.8).
        {500, 350, 8000, 0, 0, 600, 400, 307, 205},
        // 500 x 150 x 10000 / (20000 x 96) = 390.6: 390, 6500 / 10000;
        // 350 x 390 / 500 = 273.
        {500, 350, 20000, 0, 0, 390, 273, 0, 0},
        // 195.3: 195 pixels, 3250 / 10000; 350 x 195 / 500 = 136.5 gives 136.
        {500, 350, 40000, 0, 0, 195, 136, 0, 0},
    };
    for (const Row& row : rows) {
      INFO("area " << row.areaW << " x " << row.areaH << " zoom " << row.zoom);
      SendMessageA(window, WM_COMMAND, CMD_PREVIEW_BEST_FIT, 0);
      Repaint();
      // The window sized so that its image area is the row's.
      SizeImageArea(row.areaW, row.areaH);
      gDisplayView.flags &= ~VIEW_FIT_BITS;
      SetDisplayZoom(row.zoom);
      Repaint();
      CHECK(v.sourceX == row.x);
      CHECK(v.sourceY == row.y);
      CHECK(v.sourceWidth == row.w);
      CHECK(v.sourceHeight == row.h);
      CHECK(v.zoomPercent == row.zoom / 100);
      if (row.drawnW) {
        CHECK(v.visibleWidth == 10000);
        CHECK(v.visibleHeight == 10000);
        CHECK(v.drawnWidth == row.drawnW);
        CHECK(v.drawnHeight == row.drawnH);
      }
      CHECK(ShownImageError() < 0.02);
    }
    // The last row scrolled by a line each way: 195 / 4 = 48 and 136 / 4 = 34.
    REQUIRE(gDisplayScrollBars[0]);
    REQUIRE(gDisplayScrollBars[1]);
    SendMessageA(window, WM_HSCROLL, SB_LINEDOWN, (LPARAM)gDisplayScrollBars[0]);
    SendMessageA(window, WM_VSCROLL, SB_LINEDOWN, (LPARAM)gDisplayScrollBars[1]);
    Repaint();
    CHECK(v.sourceX == 48);
    CHECK(v.sourceY == 34);
    CHECK(v.sourceWidth == 195);
    CHECK(v.sourceHeight == 136);
    CHECK(ShownImageError() < 0.02);
  }
  SECTION("the page fit fills the area, scrolls across one side only and shows the other side whole") {
    // Best Fit takes the larger of the width's and the height's zoom (less
    // a scroll bar's room, not below the other): the bitmap fills the area
    // and scrolls one way. Where that comes to the height's zoom both sides
    // are whole: 1264 x 841 is the area where a real 600 x 400 TIFF showed
    // 0 0 600 399 with a vertical scroll bar for its last row.
    struct Row {
      int areaW, areaH;
      bool wholeW, wholeH;
    } rows[] = {{1264, 841, true, true}, {900, 400, true, false}, {600, 500, false, true}, {1000, 500, true, false},
                {500, 700, false, true}};
    for (const Row& row : rows) {
      INFO("area " << row.areaW << " x " << row.areaH);
      SizeImageArea(row.areaW, row.areaH);
      SendMessageA(window, WM_COMMAND, CMD_PREVIEW_BEST_FIT, 0);
      Repaint();
      CHECK(v.sourceX == 0);
      CHECK(v.sourceY == 0);
      CHECK((v.sourceWidth == 600) == row.wholeW);
      CHECK((v.sourceHeight == 400) == row.wholeH);
      // a scroll bar across each side that is not whole, none across a whole one
      CHECK(!gDisplayScrollBars[0] == row.wholeW);
      CHECK(!gDisplayScrollBars[1] == row.wholeH);
      CHECK(ShownImageError() < 0.02);
    }
  }
  SECTION("the system menu's entries before Close, and its zoom entries") {
    HMENU menu = GetSystemMenu(window, FALSE);
    REQUIRE(menu);
    char text[64] = "";
    GetMenuStringA(menu, SYSCMD_ZOOM_UP, text, sizeof text, MF_BYCOMMAND);
    CHECK(std::string(text) == "Zoom Up");
    CHECK((GetMenuState(menu, SYSCMD_CROP, MF_BYCOMMAND) & MF_CHECKED));
    CHECK((GetMenuState(menu, SYSCMD_SAVE, MF_BYCOMMAND) & MF_GRAYED));
    CHECK((GetMenuState(menu, SYSCMD_CHANGE, MF_BYCOMMAND) & MF_GRAYED));
    int close = 0;
    while (close < GetMenuItemCount(menu) && GetMenuItemID(menu, close) != SC_CLOSE) close++;
    REQUIRE(close >= 13);
    CHECK(GetMenuItemID(menu, close - 2) == SYSCMD_RESTORE);
    CHECK(GetMenuItemID(menu, close - 13) == SYSCMD_ZOOM_TO_MARQUEE);
    SendMessageA(window, WM_SYSCOMMAND, SYSCMD_BEST_FIT, 0);
    Repaint();
    int32_t fit = v.zoom;
    SendMessageA(window, WM_SYSCOMMAND, SYSCMD_ZOOM_UP, 0);
    Repaint();
    CHECK(v.requestedZoom == StepZoom(fit, 1));
  }
  SECTION("zoom commands and typed zooms") {
    int32_t start = v.requestedZoom ? v.requestedZoom : v.zoom;
    SendMessageA(window, WM_COMMAND, CMD_PREVIEW_ZOOM_UP, 0);
    Repaint();
    CHECK(v.requestedZoom == StepZoom(start, 1));
    CHECK((v.flags & VIEW_FIT_BITS) == 0);
    CHECK(ApplyTypedDisplayZoom("100"));
    Repaint();
    CHECK(v.zoomPercent == 100);
    CHECK(ApplyTypedDisplayZoom("400%"));
    Repaint();
    CHECK(v.requestedZoom == 40000);
    CHECK(v.zoomPercent == 400);
    CHECK(!ApplyTypedDisplayZoom("400%")); // the zoom shown
    CHECK(!ApplyTypedDisplayZoom("2000"));
    CHECK(!ApplyTypedDisplayZoom("0"));
    CHECK(!ApplyTypedDisplayZoom("abc"));
    CHECK(v.requestedZoom == 40000);
    SendMessageA(window, WM_COMMAND, CMD_PREVIEW_ZOOM_DOWN, 0);
    Repaint();
    CHECK(v.zoomPercent == 200);
    SendMessageA(window, WM_COMMAND, CMD_PREVIEW_BEST_FIT, 0);
    Repaint();
    CHECK((v.flags & VIEW_FIT_PAGE));
    CHECK(ShownImageError() < 0.02);
  }
  SECTION("rulers in points, inches and millimetres") {
    int32_t savedRulers = WinDispRulers;
    int16_t savedUnits = Units;
    WinDispRulers = 1827;
    std::string shots = HostScratchFolder("preview_view_shots");
    for (int16_t units : {(int16_t)UNITS_POINTS, (int16_t)UNITS_INCHES, (int16_t)UNITS_MILLIMETRES}) {
      Units = units;
      SendMessageA(window, WM_SIZE, SIZE_RESTORED, 0);
      Repaint();
      REQUIRE(gRulerWindows[RULER_DISPLAY_HORIZONTAL]);
      REQUIRE(gRulerWindows[RULER_DISPLAY_VERTICAL]);
      CHECK(v.imageRect.left == gRulerSpace[0].cx);
      CHECK(v.imageRect.top == gRulerSpace[0].cy);
      CHECK(gRulerSpace[0].cx > 0);
      CHECK(ShownImageError() < 0.02);
      // The visible width: 600 pixels at 150 dpi are 4 inches, 28800/100 pt.
      int32_t length = 0, offset = 0;
      ComputeDisplayAxisScale(0, &length, &offset);
      CHECK(std::abs(length - 28800) <= 2);
      RunHost("import -window root '" + shots + "rulers_" + std::to_string(units) + ".png'");
    }
    WinDispRulers = savedRulers;
    Units = savedUnits;
    SendMessageA(window, WM_SIZE, SIZE_RESTORED, 0);
  }
  SECTION("zoom to a marquee, composed with a zoomed view; above 1600 % held with message 216") {
    // The middle quarter of the area of a fitted view: twice the zoom.
    RECT middle{v.imageRect.left + areaW / 4, v.imageRect.top + areaH / 4, v.imageRect.left + 3 * areaW / 4,
                v.imageRect.top + 3 * areaH / 4};
    PreviewView before = gDisplayView;
    ZoomDisplayToSelection(&middle);
    Repaint();
    CHECK((v.flags & VIEW_ZOOMED));
    // Within the rounding of the marquee to whole pixels (1/10000 of the image).
    CHECK(std::abs(v.visibleX - (before.visibleX + before.visibleWidth / 4)) <= 5);
    CHECK(std::abs(v.visibleY - (before.visibleY + before.visibleHeight / 4)) <= 5);
    CHECK(std::abs(v.zoom - 2 * before.zoom) <= before.zoom / 50);
    CHECK(ShownImageError() < 0.02);
    CHECK(!boxes.Saw(IDS_VALUE_ABOVE_MAXIMUM));
    RECT tiny{v.imageRect.left + 10, v.imageRect.top + 10, v.imageRect.left + 11, v.imageRect.top + 11};
    ZoomDisplayToSelection(&tiny);
    Repaint();
    CHECK(boxes.Saw(IDS_VALUE_ABOVE_MAXIMUM));
    CHECK(v.requestedZoom == ZOOM_MAXIMUM);
    CHECK(v.zoomPercent == 1600);
  }
  SECTION("a zoomed view keeps its scale when the window grows, and its right end when the left edge moves") {
    gDisplayView.flags &= ~VIEW_FIT_BITS;
    SetDisplayZoom(40000);
    Repaint();
    SendMessageA(window, WM_HSCROLL, SB_PAGEDOWN, (LPARAM)gDisplayScrollBars[0]);
    Repaint();
    PreviewView before = gDisplayView;
    RECT box;
    GetWindowRect(window, &box);
    // 100 pixels narrower from the left.
    MoveWindow(window, box.left + 100, box.top, box.right - box.left - 100, box.bottom - box.top, TRUE);
    Repaint();
    CHECK(v.zoomPercent == 400);
    CHECK(v.visibleX + v.visibleWidth == Approx(before.visibleX + before.visibleWidth).margin(20));
    CHECK(v.visibleWidth < before.visibleWidth);
    CHECK(ShownImageError() < 0.02);
    MoveWindow(window, box.left, box.top, box.right - box.left, box.bottom - box.top, TRUE);
  }
  SECTION("a minimized window keeps its view") {
    PreviewView before = gDisplayView;
    ShowWindow(window, SW_SHOWMINNOACTIVE);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    CHECK(gDisplayView.zoom == before.zoom);
    CHECK(gDisplayView.clientWidth == before.clientWidth);
    ShowWindow(window, SW_SHOWNOACTIVATE);
  }
  SECTION("a bitmap that cannot be made at full size is made at half, or not at all below half the screen") {
    // 1400 x 1200 halves to 700 x 600, above half of the 1280 x 1024 screen;
    // the cache file is loaded with every second pixel of every second row.
    std::string big = makeTiff("big.tif", 1400, 1200);
    gDisplayBitmapPixelLimit = 1400 * 1200 - 1;
    bool ran = RunDisplayJob(WinPath(big), WinPath(folder).c_str());
    gDisplayBitmapPixelLimit = 0;
    REQUIRE(ran);
    REQUIRE(gDisplayWindow);
    CHECK(gDisplaySlots[0].width == 700);
    CHECK(gDisplaySlots[0].height == 600);
    Repaint();
    CHECK(ShownImageError() < 0.02);
    // Nothing can be made: message 245 and no display.
    gDisplayBitmapPixelLimit = 1;
    RunDisplayJob(WinPath(tif), WinPath(folder).c_str());
    gDisplayBitmapPixelLimit = 0;
    CHECK(boxes.Saw(IDS_DISPLAY_BITMAP_ERROR));
    CHECK(!FindVisibleWindow("QMARCH:DISPLAY"));
  }
}

TEST_CASE("the splash shows bitmap 5005 centred for six seconds", "[previewview][window]") {
  REQUIRE(ShowSplashWindow(1280, 1024));
  REQUIRE(gSplashWindow);
  MSG msg;
  UpdateWindow(gSplashWindow);
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  CHECK(IsWindowVisible(gSplashWindow));
  RECT client;
  GetClientRect(gSplashWindow, &client);
  CHECK(client.right == 320);
  CHECK(client.bottom == 120);
  RECT box;
  GetWindowRect(gSplashWindow, &box);
  CHECK(std::abs((box.left + box.right) / 2 - 640) <= 1);
  CHECK(std::abs((box.top + box.bottom) / 2 - 512) <= 1);
  // Its pixels are the picture's.
  HBITMAP picture = (HBITMAP)LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_SPLASH), IMAGE_BITMAP, 0,
                                        0, LR_CREATEDIBSECTION);
  REQUIRE(picture);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 320, -120, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<uint8_t> want((size_t)320 * 120 * 4);
  HDC screen = GetDC(nullptr);
  REQUIRE(GetDIBits(screen, picture, 0, 120, want.data(), &info, DIB_RGB_COLORS) == 120);
  ReleaseDC(nullptr, screen);
  DeleteObject(picture);
  std::vector<Rgb> got = WindowPixels(gSplashWindow, RECT{0, 0, 320, 120});
  size_t same = 0;
  for (size_t i = 0; i < got.size(); i++)
    same += got[i].r == want[4 * i + 2] && got[i].g == want[4 * i + 1] && got[i].b == want[4 * i];
  CHECK(same == got.size());
  // The six-second timer takes it down.
  SendMessageA(gSplashWindow, WM_TIMER, 4, 0);
  CHECK(!gSplashWindow);
}

TEST_CASE("the job display's title names the page of a multipage job", "[previewview]") {
  char savedTitle[256];
  lstrcpynA(savedTitle, gJobFileTitle, sizeof savedTitle);
  JobPageInfo savedInfo = gJobPageInfo;
  lstrcpynA(gJobFileTitle, "POSTER.PS", sizeof gJobFileTitle);
  struct Case {
    uint32_t pages, page;
    const char* title;
  } cases[] = {
      {0, 0, "POSTER.PS"},              // a single page
      {3, 1, "POSTER.PS (Page 2 of 3)"},
      {2, 0, "POSTER.PS (Page 1 of 2)"},
  };
  for (const Case& c : cases) {
    gJobPageInfo.pageCount = c.pages, gJobPageInfo.currentPage = c.page;
    char title[300];
    FormatDisplayTitle(title, 1, 0);
    CHECK(std::string(title) == c.title);
  }
  lstrcpynA(gJobFileTitle, savedTitle, sizeof gJobFileTitle);
  gJobPageInfo = savedInfo;
}
