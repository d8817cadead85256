// Mouse editing in the job display under Xvfb, with real button, timer and
// move messages posted to the window: a marquee dragged and cropped, a
// marquee's handles, a right edge dragged over the left one, a right-button
// zoom, the question on closing with a marquee that was not cropped, and what
// closing the display gives back.
#include <catch2/catch.hpp>
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <utility>
#include <vector>
#include "display/Display.h"
#include "display/DisplayTestSupport.h"
#include "layout/Layout.h"
#include "layout/LayoutModel.h"
#include "layout/Tiling.h"
#include "layout/RenderedPages.h"
#include "pipeline/BandRender.h"
#include "pipeline/PlateSets.h"
#include "pipeline/WorkerThreads.h"
#include "queue/Spooler.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/MainWindow.h"
#include "shell/Screen.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include "support/DragPointer.h"
#include "support/JobRuns.h"
#include "support/LineRecorder.h"
#include "support/DialogDriver.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestWindows.h"
#include "support/TestFiles.h"

namespace {

void Repaint(HWND window) {
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  PumpFor(20);
}

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Presses at from, waits for the drag delay, moves to to in two steps and
// releases there.
void Drag(HWND window, POINT from, POINT to, bool right) {
  UINT down = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, up = right ? WM_RBUTTONUP : WM_LBUTTONUP;
  WPARAM keys = right ? MK_RBUTTON : MK_LBUTTON;
  PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(from.x, from.y));
  PostMessageA(window, down, keys, MAKELPARAM(from.x, from.y));
  REQUIRE(PumpUntilDone([] { return gDragInProgress && gDragDelayPassed; }, 20000));
  PostMessageA(window, WM_MOUSEMOVE, keys, MAKELPARAM((from.x + to.x) / 2, (from.y + to.y) / 2));
  PostMessageA(window, WM_MOUSEMOVE, keys, MAKELPARAM(to.x, to.y));
  PostMessageA(window, up, 0, MAKELPARAM(to.x, to.y));
  REQUIRE(PumpUntilDone([] { return !gDragInProgress; }, 20000));
  PumpFor(30);
}

// The 600 x 400 test image at 150 dpi shown in the job display, topmost,
// without a crop box or marquee.
HWND ShowEditJob() {
  std::string folder = HostScratchFolder("mouse_editing_jobs");
  RunHost("rm -f '" + folder + "'*");
  std::string tif = folder + "edit.tif";
  REQUIRE(RunHost("convert -size 600x400 xc: -channel R -fx 'i/w' -channel G -fx 'j/h' -channel B -fx '0.5' "
                  "+channel -density 150 -units PixelsPerInch -depth 8 -compress none '" + tif + "'") == 0);
  if (!gBitmapHeaderBuffers) gBitmapHeaderBuffers = (unsigned char*)calloc(2, DISPLAY_HEADER_BUFFER);
  SetPlainRunSettings(150);
  gBandRenderer = RenderBand;
  REQUIRE(RunDisplayJob(WinPath(tif), WinPath(folder).c_str()));
  HWND window = gDisplayWindow;
  REQUIRE(window);
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  gJobCrop = ImageCropBox{};
  gMarqueeRect = RECT{};
  Repaint(window);
  return window;
}

} // namespace

TEST_CASE("the 6-pixel handles of a marquee", "[mouseediting]") {
  const RECT m{100, 100, 200, 160};
  struct Row {
    POINT p;
    int code;
  } rows[] = {
      {{100, 100}, 0}, {{94, 94}, 0},  {{93, 100}, -1}, {{106, 106}, 0}, // top-left corner and its 6 pixels
      {{102, 158}, 1}, {{205, 165}, 2}, {{199, 99}, 3},                  // the other corners
      {{104, 130}, 4}, {{150, 166}, 5}, {{196, 130}, 6}, {{150, 94}, 7}, // the edges, left, bottom, right, top
      {{150, 130}, -1},                                                  // inside, away from the edges
      {{107, 130}, -1}, {{150, 153}, -1},                                // 7 pixels in
  };
  for (const Row& row : rows) {
    INFO(row.p.x << "," << row.p.y);
    CHECK(HitTestMarqueeHandles(&m, row.p) == row.code);
  }
  // Two corners near: the nearer wins; equal sums go to the first.
  const RECT thin{100, 100, 104, 104};
  CHECK(HitTestMarqueeHandles(&thin, POINT{101, 101}) == 0);
  CHECK(HitTestMarqueeHandles(&thin, POINT{103, 103}) == 2);
  CHECK(HitTestMarqueeHandles(&thin, POINT{102, 102}) == 0);
}

TEST_CASE("mouse editing in the job display: marquee, crop, handles, zoom, closing", "[mouseediting][window]") {
  RealMouseShut realMouse; // the posted mouse messages only
  LineRecorder lines;
  MessageBoxRecorder boxes;
  HWND window = ShowEditJob();
  const RECT area = gDisplayView.imageRect;
  const DisplaySlot& slot = gDisplaySlots[0];
  int drawnW = gDisplayView.drawnWidth ? gDisplayView.drawnWidth : area.right - area.left;
  int drawnH = gDisplayView.drawnHeight ? gDisplayView.drawnHeight : area.bottom - area.top;
  REQUIRE(drawnW > 250);
  REQUIRE(drawnH > 180);
  // Zoomed to a quarter of the image by a right-button drag: the area left
  // by the scroll bars.
  auto zoomToQuarter = [&] {
    Drag(window, POINT{area.left + 20, area.top + 20}, POINT{area.left + 20 + drawnW / 4, area.top + 20 + drawnH / 4},
         true);
    Repaint(window);
    REQUIRE((gDisplayView.flags & VIEW_SCROLL_BARS));
    return DisplayScrollArea();
  };

  SECTION("a marquee dragged and then cropped gives the crop box of its bitmap pixels") {
    POINT from{area.left + 40, area.top + 30}, to{area.left + 240, area.top + 180};
    Drag(window, from, to, false);
    CHECK(Same(gMarqueeRect, RECT{from.x, from.y, to.x, to.y}));
    CHECK(gJobCrop.width == 0); // no crop until Crop
    SendMessageA(window, WM_COMMAND, CMD_PREVIEW_CROP, 0);
    // The box in bitmap pixels is the marquee's, within a pixel.
    auto pixels = [](int value, int size) { return (double)value * size / 10000; };
    CHECK(std::abs(pixels(gJobCrop.x, slot.width) - 40.0 * slot.width / drawnW) <= 1.0);
    CHECK(std::abs(pixels(gJobCrop.y, slot.height) - 30.0 * slot.height / drawnH) <= 1.0);
    CHECK(std::abs(pixels(gJobCrop.width, slot.width) - 200.0 * slot.width / drawnW) <= 1.0);
    CHECK(std::abs(pixels(gJobCrop.height, slot.height) - 150.0 * slot.height / drawnH) <= 1.0);
    // Painting is clipped to the box and a dashed frame goes round it.
    Repaint(window);
    CHECK(ClientPixel(window, area.left + 10, area.top + 10) == (GetSysColor(COLOR_WINDOW) & 0xFFFFFF));
    COLORREF inside = ClientPixel(window, from.x + 20, from.y + 20);
    CHECK(inside != (GetSysColor(COLOR_WINDOW) & 0xFFFFFF));
    CHECK(std::abs((int)GetBValue(inside) - 128) <= 2); // the image's blue half
    CHECK(ClientPixel(window, gMarqueeRect.left, gMarqueeRect.top) == RGB(0, 0, 0));
    // Restore clears it.
    SendMessageA(window, WM_SYSCOMMAND, SYSCMD_RESTORE, 0);
    CHECK(gJobCrop.width == 0);
    CHECK_FALSE(DisplayCropSet());
  }
  SECTION("the rebar's buttons and zoom box send their commands") {
    HWND rebar = GetDlgItem(window, 100);
    REQUIRE(rebar != nullptr);
    HWND crop = GetDlgItem(rebar, 106), zoom = GetDlgItem(rebar, 107), box = GetDlgItem(rebar, 109);
    HWND restore = GetDlgItem(rebar, 105), close = GetDlgItem(rebar, 104);
    REQUIRE(crop != nullptr);
    REQUIRE(zoom != nullptr);
    REQUIRE(box != nullptr);
    REQUIRE(restore != nullptr);
    REQUIRE(close != nullptr);
    char label[32] = "";
    GetWindowTextA(close, label, sizeof label);
    CHECK(std::string(label) == "Close");
    GetWindowTextA(restore, label, sizeof label);
    CHECK(std::string(label) == "Restore");
    CHECK(SendMessageA(crop, TB_BUTTONCOUNT, 0, 0) == 2);
    CHECK(SendMessageA(zoom, TB_BUTTONCOUNT, 0, 0) == 4);
    // Each button's tip, as its tool tip asks for it, and asked wide.
    struct Tip {
      HWND bar;
      int command;
      const char* text;
    } tips[] = {
        {crop, CMD_PREVIEW_CROP, "Crop"},          {crop, CMD_PREVIEW_CROP_TO_SIZE, "Crop to size"},
        {zoom, CMD_PREVIEW_ZOOM_TO_MARQUEE, "Zoom To Marquee"}, {zoom, CMD_PREVIEW_ZOOM_UP, "Zoom Up"},
        {zoom, CMD_PREVIEW_ZOOM_DOWN, "Zoom Down"}, {zoom, CMD_PREVIEW_BEST_FIT, "Best Fit"},
    };
    for (const Tip& tip : tips) {
      INFO("button " << tip.command);
      CHECK(ToolTipOf(tip.bar, tip.command) == tip.text);
      NMTTDISPINFOW wide{};
      wide.hdr = {tip.bar, (UINT_PTR)tip.command, (UINT)TTN_GETDISPINFOW};
      SendMessageA(window, WM_NOTIFY, tip.command, (LPARAM)&wide);
      char text[80] = "";
      if (wide.lpszText) WideCharToMultiByte(CP_ACP, 0, wide.lpszText, -1, text, sizeof text, nullptr, nullptr);
      CHECK(std::string(text) == tip.text);
    }
    RECT client, bar;
    GetClientRect(window, &client);
    GetWindowRect(rebar, &bar);
    MapWindowPoints(nullptr, window, (POINT*)&bar, 2);
    CHECK(bar.bottom == client.bottom);
    CHECK(bar.top >= area.bottom); // below the image
    auto click = [&](HWND control, int command) {
      RECT r{};
      if (command) SendMessageA(control, TB_GETRECT, command, (LPARAM)&r);
      else GetClientRect(control, &r);
      LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
      PostMessageA(control, WM_LBUTTONUP, 0, at);
      PumpFor(50);
    };
    // The screen's resolution step, which the zoom is counted by.
    int dpiKept = gScreenDpiStep;
    gScreenDpiStep = 96;
    // Crop from the drawn marquee, then Restore.
    Drag(window, POINT{area.left + 40, area.top + 30}, POINT{area.left + 240, area.top + 180}, false);
    click(crop, CMD_PREVIEW_CROP);
    CHECK(DisplayCropSet());
    Repaint(window);
    if (const char* path = getenv("QM_REBAR_SCREENSHOT")) {
      // The window as the screen shows it, for a look.
      RECT place;
      GetWindowRect(window, &place);
      int w = place.right - place.left, h = place.bottom - place.top;
      HDC screen = GetDC(nullptr), memory = CreateCompatibleDC(screen);
      BITMAPINFO info{};
      info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB};
      void* bits = nullptr;
      HBITMAP shot = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
      SelectObject(memory, shot);
      BitBlt(memory, 0, 0, w, h, screen, place.left, place.top, SRCCOPY);
      GdiFlush();
      DWORD rowBytes = ((DWORD)w * 3 + 3) & ~3u, size = rowBytes * h;
      BITMAPFILEHEADER file = {0x4D42, (DWORD)(sizeof file + sizeof info.bmiHeader + size), 0, 0,
                               (DWORD)(sizeof file + sizeof info.bmiHeader)};
      if (FILE* out = fopen(path, "wb")) {
        fwrite(&file, sizeof file, 1, out);
        fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out);
        fwrite(bits, size, 1, out);
        fclose(out);
      }
      DeleteDC(memory);
      DeleteObject(shot);
      ReleaseDC(nullptr, screen);
    }
    click(restore, 0);
    CHECK_FALSE(DisplayCropSet());
    // Typed zooms: 400 % is taken, 2000 is ignored.
    NMCBEENDEDITA edit{};
    edit.hdr = {box, 109, (UINT)CBEN_ENDEDITA};
    edit.iWhy = CBENF_RETURN;
    lstrcpynA(edit.szText, "400%", sizeof edit.szText);
    // The zoom box shows the zoom drawn (0: whatever it is): its entry
    // (CB_GETCURSEL), or the percentage in its edit field when no entry
    // names it.
    auto boxShows = [&](int percent) {
      Repaint(window);
      if (percent) CHECK(gDisplayView.zoomPercent == percent);
      CHECK(ZoomBoxState(box) == ZoomBoxStateFor(gDisplayView.zoomPercent));
    };
    boxShows(0);
    SendMessageA(window, WM_NOTIFY, 109, (LPARAM)&edit);
    CHECK(gDisplayView.requestedZoom == 40000);
    boxShows(400);
    lstrcpynA(edit.szText, "2000", sizeof edit.szText);
    SendMessageA(window, WM_NOTIFY, 109, (LPARAM)&edit);
    CHECK(gDisplayView.requestedZoom == 40000);
    click(zoom, CMD_PREVIEW_ZOOM_DOWN);
    CHECK(gDisplayView.requestedZoom == 20000);
    boxShows(200);
    lstrcpynA(edit.szText, "130", sizeof edit.szText);
    SendMessageA(window, WM_NOTIFY, 109, (LPARAM)&edit);
    boxShows(130);
    click(zoom, CMD_PREVIEW_BEST_FIT);
    boxShows(0);
    // The list's fits in a window two thirds as high: Best Fit Horiz. draws
    // the whole width over the area's (less the vertical scroll bar: the
    // height scrolls), Best Fit Vert. the whole height over the area's
    // height, narrower than the area; Best Fit takes the larger, the width's.
    RECT place;
    GetWindowRect(window, &place);
    SetWindowPos(window, nullptr, 0, 0, place.right - place.left, (place.bottom - place.top) * 2 / 3,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Repaint(window);
    for (int entry : {1, 2, 0}) {
      INFO("entry " << entry << " window " << place.right - place.left << "x" << place.bottom - place.top);
      SendMessageA(box, CB_SETCURSEL, entry, 0);
      SendMessageA(window, WM_COMMAND, MAKEWPARAM(109, CBN_SELCHANGE), (LPARAM)box);
      Repaint(window);
      const PreviewView& v = gDisplayView;
      CHECK(PreviewFitMode(0) == entry);
      const RECT shown = DisplayScrollArea();
      bool across = entry != 2;
      CHECK(v.sourceX == 0);
      CHECK(v.sourceY == 0);
      if (across) {
        CHECK(v.sourceWidth >= v.imageWidth);
        CHECK(v.sourceHeight < v.imageHeight);
        CHECK(gDisplayScrollBars[1] != nullptr);
        CHECK(gDisplayScrollBars[0] == nullptr);
        // 600 bitmap pixels over the area's width: the zoom of that size.
        CHECK(std::abs(v.zoom - DisplayZoomForSize(v.imageWidth, shown.right - shown.left, 5906)) <= 100);
      } else {
        CHECK(v.sourceHeight >= v.imageHeight);
        CHECK(gDisplayScrollBars[0] == nullptr);
        CHECK(gDisplayScrollBars[1] == nullptr);
        CHECK(v.drawnWidth > 0);
        CHECK(v.drawnWidth < shown.right - shown.left);
        CHECK(std::abs(v.zoom - DisplayZoomForSize(v.imageHeight, shown.bottom - shown.top, 5906)) <= 100);
      }
    }
    gScreenDpiStep = dpiKept;
    // Close closes the display.
    click(close, 0);
    PumpUntilDone([] { return gDisplayWindow == nullptr; }, 5000);
    CHECK(gDisplayWindow == nullptr);
  }
  SECTION("a right edge dragged past the left edge turns into a left edge") {
    gMarqueeRect = RECT{area.left + 100, area.top + 50, area.left + 200, area.top + 150};
    Repaint(window);
    POINT edge{gMarqueeRect.right + 2, (gMarqueeRect.top + gMarqueeRect.bottom) / 2};
    // The pointer comes over the edge (again, when a real pointer move of
    // another program on the shared display came in between).
    for (int tries = 0; tries < 40 && gHandleCode != 6; tries++) {
      PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(edge.x, edge.y));
      PumpFor(30);
    }
    CHECK(gHandleCode == 6);
    Drag(window, edge, POINT{area.left + 60, edge.y}, false);
    CHECK(Same(gMarqueeRect, RECT{area.left + 58, area.top + 50, area.left + 100, area.top + 150}));
    // Moved by its inside, it keeps its size.
    Drag(window, POINT{area.left + 80, area.top + 100}, POINT{area.left + 90, area.top + 120}, false);
    CHECK(Same(gMarqueeRect, RECT{area.left + 68, area.top + 70, area.left + 110, area.top + 170}));
    // A press outside the marquee beeps and arms nothing.
    PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(area.left + 300, area.top + 20));
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(area.left + 300, area.top + 20));
    PumpFor(30);
    CHECK_FALSE(gDragInProgress);
    PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(area.left + 300, area.top + 20));
    PumpFor(30);
  }
  SECTION("a right-button drag zooms to the rectangle and leaves the crop alone") {
    Drag(window, POINT{area.left + 50, area.top + 40}, POINT{area.left + 150, area.top + 110}, true);
    CHECK((gDisplayView.flags & VIEW_ZOOMED));
    CHECK(gJobCrop.width == 0);
    CHECK(gJobCrop.height == 0);
    CHECK(gMarqueeRect.right <= gMarqueeRect.left); // the marquee before it: none
    CHECK_FALSE(gZoomToMarqueeMode);
    Repaint(window);
    CHECK(gDisplayView.visibleWidth < 10000); // a part of the image fills the window
  }
  SECTION("a marquee dragged beyond the zoomed view's edge scrolls it while the pointer stays outside") {
    const RECT inside = zoomToQuarter();
    const PreviewView before = gDisplayView;
    REQUIRE(before.sourceX + before.sourceWidth < before.imageWidth - 30); // room to scroll right
    // Pressed inside, then the real pointer taken beyond the right edge.
    POINT from{inside.left + 40, inside.top + 30}, out{inside.right + 30, inside.top + 80};
    PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(from.x, from.y));
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    REQUIRE(PumpUntilDone([] { return gDragInProgress && gDragDelayPassed; }, 20000));
    // The pointer held outside, as the drag's pointer position.
    HeldDragPointer pointer(window, out);
    PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(out.x, out.y));
    // The view goes on scrolling, 5 bitmap pixels a step, with no further
    // message of ours.
    REQUIRE(PumpUntilDone([&] { return gDisplayView.sourceX >= before.sourceX + 20; }, 20000));
    PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(inside.right, out.y));
    REQUIRE(PumpUntilDone([] { return !gDragInProgress; }, 20000));
    int32_t scrolled = gDisplayView.offsetX - before.offsetX;
    CHECK((gDisplayView.sourceX - before.sourceX) % 5 == 0);
    CHECK(scrolled > 0);
    CHECK(gDisplayView.sourceY == before.sourceY);
    // The side under the mouse stays at the area's edge; the other keeps its
    // image pixels.
    CHECK(gMarqueeRect.right == inside.right);
    CHECK(gMarqueeRect.left == from.x - scrolled);
    CHECK(gMarqueeRect.bottom == out.y);
    // The scroll bar shows the new position.
    CHECK(GetScrollPos(gDisplayScrollBars[0], SB_CTL) == gDisplayView.sourceX >> gDisplayView.hShift);
    int32_t stopped = gDisplayView.sourceX;
    PumpFor(100);
    CHECK(gDisplayView.sourceX == stopped); // no scrolling after the release
    // A marquee moved as a whole does not scroll the view.
    gJobCrop = ImageCropBox{};
    POINT middle{(gMarqueeRect.left + gMarqueeRect.right) / 2, (gMarqueeRect.top + gMarqueeRect.bottom) / 2};
    if (middle.x < inside.left + 10) middle.x = inside.left + 10;
    PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(middle.x, middle.y));
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(middle.x, middle.y));
    REQUIRE(PumpUntilDone([] { return gDragInProgress && gDragDelayPassed; }, 20000));
    PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(inside.right + 20, middle.y));
    PumpFor(100);
    PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(inside.right + 20, middle.y));
    REQUIRE(PumpUntilDone([] { return !gDragInProgress; }, 20000));
    CHECK(gDisplayView.sourceX == stopped);
  }
  SECTION("a marquee's grabbed far side scrolls the view once; a standing marquee scrolls with the image") {
    const RECT inside = zoomToQuarter();
    const RECT standing{inside.left + 60, inside.top + 40, inside.left + 160, inside.top + 120};
    gMarqueeRect = standing;
    Repaint(window);
    const PreviewView before = gDisplayView;
    const int64_t most = (int64_t)before.hMaximum << before.hShift;
    const int32_t step = std::min(2 * before.hLineStep, before.hPageStep);
    REQUIRE(before.sourceX + step < most); // the whole step fits the range
    // The left edge grabbed, the mouse taken beyond the right edge.
    POINT edge{standing.left + 2, (standing.top + standing.bottom) / 2}, out{inside.right + 30, edge.y};
    for (int tries = 0; tries < 40 && gHandleCode != 4; tries++) {
      PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(edge.x, edge.y));
      PumpFor(30);
    }
    REQUIRE(gHandleCode == 4);
    HeldDragPointer pointer(window, out);
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(edge.x, edge.y));
    REQUIRE(PumpUntilDone([] { return gDragInProgress && gDragDelayPassed; }, 20000));
    // Two moves outside and the release, posted at once (posted messages
    // come before the real pointer's moves on the shared screen).
    PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(out.x, out.y));
    PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(out.x + 10, out.y));
    PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(out.x + 10, out.y));
    REQUIRE(PumpUntilDone([] { return !gDragInProgress; }, 20000));
    // Once, by twice the line step (less than the page step here): the
    // second move outside is ignored until the mouse comes back inside.
    CHECK(gDisplayView.sourceX == before.sourceX + step);
    int32_t distance = before.offsetX - gDisplayView.offsetX;
    CHECK(distance < 0);
    // The pointer is put on the grabbed side, which kept its image pixels.
    POINT grabbed{standing.left + distance, out.y};
    ClientToScreen(window, &grabbed);
    CHECK(HeldDragPointer::Placed().x == grabbed.x);
    CHECK(HeldDragPointer::Placed().y == grabbed.y);
    // Both sides kept their image pixels.
    CHECK(Same(gMarqueeRect, RECT{standing.left + distance, standing.top, standing.right + distance, standing.bottom}));

    // The scroll messages move a standing marquee with the image: line, page
    // and thumb moves on both axes keep it on its bitmap pixels.
    Repaint(window);
    struct Scroll {
      UINT message;
      WPARAM code;
    } scrolls[] = {{WM_HSCROLL, SB_LINEUP},
                   {WM_HSCROLL, SB_PAGEDOWN},
                   {WM_VSCROLL, SB_LINEDOWN},
                   {WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, (WORD)(gDisplayView.sourceX >> gDisplayView.hShift) + 3)},
                   {WM_VSCROLL, SB_LINEUP}};
    for (const Scroll& scroll : scrolls) {
      INFO("message " << scroll.message << " code " << LOWORD(scroll.code));
      const PreviewView was = gDisplayView;
      const RECT marquee = gMarqueeRect;
      SendMessageA(window, scroll.message, scroll.code, 0);
      Repaint(window);
      bool across = scroll.message == WM_HSCROLL;
      CHECK((across ? gDisplayView.offsetX != was.offsetX : gDisplayView.offsetY != was.offsetY));
      CHECK(gMarqueeRect.left + gDisplayView.offsetX == marquee.left + was.offsetX);
      CHECK(gMarqueeRect.right + gDisplayView.offsetX == marquee.right + was.offsetX);
      CHECK(gMarqueeRect.top + gDisplayView.offsetY == marquee.top + was.offsetY);
      CHECK(gMarqueeRect.bottom + gDisplayView.offsetY == marquee.bottom + was.offsetY);
    }
  }
  SECTION("closing with a marquee and no crop box asks 502: Cancel keeps the window, No closes it") {
    gMarqueeRect = RECT{area.left + 10, area.top + 10, area.left + 90, area.top + 90};
    boxes.answer = IDCANCEL;
    SendMessageA(window, WM_CLOSE, 0, 0);
    REQUIRE(boxes.Saw(IDS_SAVE_CROP_BOX));
    CHECK(boxes.boxes.back().captionId == IDS_CAPTION_SAVE_SETTINGS);
    CHECK(IsWindow(window));
    CHECK(gDisplayWindow == window);
    boxes.answer = IDNO;
    SendMessageA(window, WM_CLOSE, 0, 0);
    CHECK_FALSE(IsWindow(window));
    CHECK(gDisplayWindow == nullptr);
    CHECK(gJobCrop.width == 0);
  }
  SECTION("Crop without a marquee shows how to draw one") {
    SendMessageA(window, WM_COMMAND, CMD_PREVIEW_CROP, 0);
    REQUIRE(boxes.Saw(IDS_CROP_HINT));
    CHECK(boxes.boxes.back().captionId == IDS_CAPTION_INFORMATION);
    char text[128];
    LoadStringA(GetModuleHandleA(nullptr), IDS_CROP_HINT, text, sizeof text);
    CHECK(std::string(text) == "Use mouse to inscribe cropping area then click \"Crop\"");
  }
  gMarqueeRect = RECT{};
  gJobCrop = ImageCropBox{};
}

namespace {

// A layout of its own holding one item for the shown job, the display's item,
// with tiling settings that cut the 4 x 2.67 in image into 100-pt tiles.
struct DisplayedItem {
  unsigned char* buffer[2] = {gLayoutBuffer, gLayoutBufferFill};
  int kilobytes = gLayoutBufferKB, blocks = gLayoutBlocksLeft;
  LayoutState* layout = gCurrentLayout;
  int32_t tileSize[2], overlap[4], trim[4], area[2], minimum[2];
  int16_t restrict = RestrictTileSize, marks = CropMarks, units = Units;
  DisplayedItem() {
    memcpy(tileSize, TileSize, sizeof tileSize), memcpy(overlap, TileOverlap, sizeof overlap);
    memcpy(trim, TileTrim, sizeof trim), memcpy(area, CurrImageArea, sizeof area);
    memcpy(minimum, MinimumTileSize, sizeof minimum);
    gLayoutBuffer = gLayoutBufferFill = (unsigned char*)calloc(1, 64 * 1024);
    gLayoutBufferKB = gLayoutBlocksLeft = 64;
    gCurrentLayout = nullptr;
    ResetLayout();
    int n = ReserveLayoutItem(0, LAYOUT_ITEM_BYTES);
    REQUIRE(n == 0);
    gCurrentLayout->itemCount = 1;
    LayoutItem* item = LayoutItemAt(0);
    lstrcpynA(item->path, gJobFilePath, sizeof item->path);
    item->jobRecord = gJobRecord, item->jobHeader = gJobHeader;
    gCurrentLayoutItem = gDisplayedItem = 0;
    gCurrentTileTable = nullptr;
    const int32_t none[4] = {0, 0, 0, 0};
    TileSize[0] = TileSize[1] = 10000;
    memcpy(TileOverlap, none, sizeof TileOverlap), memcpy(TileTrim, none, sizeof TileTrim);
    CurrImageArea[0] = CurrImageArea[1] = 1000000;
    MinimumTileSize[0] = MinimumTileSize[1] = 100;
    RestrictTileSize = 0, CropMarks = 0, Units = 239; // points
  }
  // Makes the item the first of pages pages of a multipage job and adds
  // the others, uncropped.
  void MakeMultipage(int pages) {
    for (int page = 0; page < pages; page++) {
      int n = page ? ReserveLayoutItem(gCurrentLayout->itemCount, LAYOUT_ITEM_BYTES) : 0;
      REQUIRE(n == page);
      if (page) gCurrentLayout->itemCount++;
      LayoutItem* item = LayoutItemAt(n);
      if (page) *item = *LayoutItemAt(0);
      item->flags |= ITEM_MULTIPAGE;
      item->pageCount = pages, item->pageIndex = page;
    }
    gDisplayStartCrop = ImageCropBox{};
  }
  ~DisplayedItem() {
    if (gDisplayWindow) DestroyWindow(gDisplayWindow);
    if (gCurrentLayout && gCurrentLayout->itemCount) {
      TileTable* table = LayoutItemAt(0)->tileTable;
      if (table && table != gCurrentTileTable) FreeTileTable(table);
    }
    FreeTileTable(gCurrentTileTable);
    gCurrentTileTable = nullptr;
    FreeTileTable(gSavedTileTable);
    // Saving a tiling lays its tiles out, onto saved layouts too.
    FreeSavedLayouts(nullptr);
    ResetLayout();
    free(gLayoutBuffer);
    gLayoutBuffer = buffer[0], gLayoutBufferFill = buffer[1];
    gLayoutBufferKB = kilobytes, gLayoutBlocksLeft = blocks, gCurrentLayout = layout;
    gCurrentLayoutItem = -1;
    memcpy(TileSize, tileSize, sizeof tileSize), memcpy(TileOverlap, overlap, sizeof overlap);
    memcpy(TileTrim, trim, sizeof trim), memcpy(CurrImageArea, area, sizeof area);
    memcpy(MinimumTileSize, minimum, sizeof minimum);
    RestrictTileSize = restrict, CropMarks = marks, Units = units;
    gJobCrop = ImageCropBox{};
  }
};

std::string Title(HWND window) {
  char text[300] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

UINT MenuState(HWND window, UINT id) { return GetMenuState(GetSystemMenu(window, FALSE), id, MF_BYCOMMAND); }

// Pixels of the tile numbers' red in the image area (the image's blue is a
// constant half, so only the numbers are red without blue).
int RedPixels(HWND window) {
  Repaint(window);
  const RECT& a = gDisplayView.imageRect;
  int red = 0;
  for (int y = a.top; y < a.bottom; y += 1)
    for (int x = a.left; x < a.right; x += 2) {
      COLORREF c = ClientPixel(window, x, y);
      if (GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60) red++;
    }
  return red;
}

} // namespace

TEST_CASE("tile editing in the job display: Tile, Change Tiles, Save and Cancel", "[mouseediting][window]") {
  RealMouseShut realMouse; // the posted mouse messages only
  MessageBoxRecorder boxes;
  HWND window = ShowEditJob();
  DisplayedItem shown;
  SendMessageA(window, WM_SYSCOMMAND, SYSCMD_TILE, 0);
  REQUIRE(gTileEditMode);
  REQUIRE(gCurrentTileTable);
  const int columns = gCurrentTileTable->columns, rows = gCurrentTileTable->rows;
  CHECK(columns == 3); // 288 x 192 pt in 100-pt tiles
  CHECK(rows == 2);
  CHECK(Title(window).find(": 3 columns x 2 rows") != std::string::npos);
  CHECK((MenuState(window, SYSCMD_TILE) & MF_CHECKED));
  CHECK_FALSE((MenuState(window, SYSCMD_SAVE) & MF_GRAYED));
  CHECK_FALSE((MenuState(window, SYSCMD_CHANGE) & MF_GRAYED));
  CHECK(RedPixels(window) > 20); // the numbers are drawn
  // Crop to size does nothing while tiles are edited.
  SendMessageA(window, WM_COMMAND, CMD_PREVIEW_CROP_TO_SIZE, 0);
  CHECK(gJobCrop.width == 0);

  SECTION("Change Tiles gives the tiles the dialog's counts; Save makes the item tiled") {
    DialogDriver driver({Call([](HWND dialog) {
                           SetFocus(GetDlgItem(dialog, IDC_CT_COLUMNS));
                           SetDlgItemTextA(dialog, IDC_CT_COLUMNS, "2");
                           SetFocus(GetDlgItem(dialog, IDC_CT_SELECTION));
                         }),
                         Command(IDC_OPT_OK)},
                        20000);
    CHECK(driver.Run([&] { SendMessageA(window, WM_SYSCOMMAND, SYSCMD_CHANGE, 0); }));
    REQUIRE(gTileEditMode);
    CHECK(gCurrentTileTable->columns == 2);
    CHECK(Title(window).find(": 2 columns x 2 rows") != std::string::npos);
    SendMessageA(window, WM_SYSCOMMAND, SYSCMD_SAVE, 0);
    CHECK_FALSE(gTileEditMode);
    const LayoutItem* item = LayoutItemAt(0);
    CHECK((item->flags & ITEM_TILED));
    CHECK(item->tileTable == gCurrentTileTable);
    CHECK(item->tileTable->count == 4);
    CHECK(Title(window).find("columns") == std::string::npos);
    CHECK((MenuState(window, SYSCMD_SAVE) & MF_GRAYED));
    CHECK(RedPixels(window) > 20); // a tiled item shows its tiles
    CHECK(boxes.boxes.empty());

    // Editing again and cancelling asks 505: Cancel goes on editing, Yes
    // gives back the tiling of before.
    TileTable* before = item->tileTable;
    SendMessageA(window, WM_SYSCOMMAND, SYSCMD_TILE, 0);
    REQUIRE(gTileEditMode);
    CHECK(gSavedTileTable == before);
    boxes.answer = IDCANCEL;
    SendMessageA(window, WM_SYSCOMMAND, SYSCMD_RESTORE, 0);
    REQUIRE(boxes.Saw(IDS_RESTORE_TILING));
    CHECK(boxes.boxes.back().captionId == IDS_CAPTION_TILING_ERROR);
    CHECK(gTileEditMode);
    boxes.answer = IDYES;
    SendMessageA(window, WM_SYSCOMMAND, SYSCMD_RESTORE, 0);
    CHECK_FALSE(gTileEditMode);
    CHECK(item->tileTable == before);
    CHECK(gCurrentTileTable == before);
    CHECK(before->count == 4);
    CHECK(gSavedTileTable == nullptr);

    // Another, untiled item of the same file cannot be tiled: 305.
    boxes.boxes.clear();
    const int other = ReserveLayoutItem(gCurrentLayout->itemCount, LAYOUT_ITEM_BYTES);
    REQUIRE(other > 0);
    gCurrentLayout->itemCount++;
    LayoutItem* copy = LayoutItemAt(other);
    *copy = *LayoutItemAt(0);
    copy->flags &= ~ITEM_TILED;
    copy->tileTable = nullptr;
    gDisplayedItem = other;
    SendMessageA(window, WM_SYSCOMMAND, SYSCMD_TILE, 0);
    CHECK_FALSE(gTileEditMode);
    REQUIRE(boxes.Saw(IDS_ALREADY_TILED));
    CHECK(boxes.boxes.back().captionId == IDS_CAPTION_TILING_ERROR);
    CHECK(copy->tileTable == nullptr);
    CHECK_FALSE((MenuState(window, SYSCMD_TILE) & MF_CHECKED));
    gDisplayedItem = 0;
  }
  SECTION("while tiles are edited the system menu's zoom and crop entries press Save; the tool bar's zoom zooms") {
    HWND rebar = GetDlgItem(window, 100);
    REQUIRE(rebar);
    HWND zoomBar = GetDlgItem(rebar, 107);
    REQUIRE(zoomBar);
    // The screen's resolution step, which the zoom is counted by.
    struct Step {
      int kept = gScreenDpiStep;
      Step() { gScreenDpiStep = 96; }
      ~Step() { gScreenDpiStep = kept; }
    } step;
    for (UINT entry : {SYSCMD_ZOOM_UP, SYSCMD_ZOOM_DOWN, SYSCMD_BEST_FIT, SYSCMD_ZOOM_TO_MARQUEE, SYSCMD_CROP}) {
      INFO("entry " << entry);
      if (!gTileEditMode) SendMessageA(window, WM_SYSCOMMAND, SYSCMD_TILE, 0);
      REQUIRE(gTileEditMode);
      Repaint(window);
      const PreviewView before = gDisplayView;
      REQUIRE(before.zoom > 0);
      SendMessageA(window, WM_SYSCOMMAND, entry, 0);
      CHECK(PumpUntilDone([] { return !gTileEditMode; }, 10000));
      Repaint(window);
      CHECK(IsWindow(window));
      CHECK((LayoutItemAt(0)->flags & ITEM_TILED)); // saved: 6 tiles
      CHECK(gDisplayView.zoom == before.zoom);
      CHECK(gDisplayView.flags == before.flags);
      CHECK_FALSE(gZoomToMarqueeMode);
      CHECK(gJobCrop.width == 0);
      CHECK(Title(window).find("columns") == std::string::npos);
    }
    CHECK(boxes.boxes.empty());
    // The tool bar's Zoom Up zooms and tile editing goes on.
    SendMessageA(window, WM_SYSCOMMAND, SYSCMD_TILE, 0);
    REQUIRE(gTileEditMode);
    Repaint(window);
    int32_t zoom = gDisplayView.zoom;
    SendMessageA(window, WM_COMMAND, CMD_PREVIEW_ZOOM_UP, (LPARAM)zoomBar);
    Repaint(window);
    CHECK(gTileEditMode);
    CHECK(gDisplayView.requestedZoom == StepZoom(zoom, 1));
  }
  SECTION("Cancel on an image that was not tiled leaves it untiled, without asking") {
    SendMessageA(window, WM_SYSCOMMAND, SYSCMD_RESTORE, 0);
    CHECK_FALSE(gTileEditMode);
    CHECK(boxes.boxes.empty());
    CHECK_FALSE((LayoutItemAt(0)->flags & ITEM_TILED));
    CHECK(LayoutItemAt(0)->tileTable == nullptr);
    CHECK(gCurrentTileTable == nullptr);
    CHECK(RedPixels(window) == 0);
  }
  const POINT o{gDisplayView.imageRect.left, gDisplayView.imageRect.top};
  auto bounds = [&](int tile) {
    int32_t r[4];
    REQUIRE(GetTileBounds(tile, gJobRotation, gCurrentTileTable, r));
    return RECT{o.x + r[0], o.y + r[1], o.x + r[2], o.y + r[3]}; // inclusive
  };
  auto hoverEdge = [&](POINT p, int edge) {
    for (int tries = 0; tries < 40 && gHandleCode != edge; tries++) {
      PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
      PumpFor(30);
    }
    REQUIRE(gHandleCode == edge);
  };

  SECTION("the outline of a pressed edge spans the tiles whose sizes are tied to it") {
    // The outline is drawn inverted on the window: a pixel of another tile's
    // border is inverted exactly when the outline reaches it.
    const RECT first = bounds(0);
    const int middleY = (first.top + first.bottom) / 2;
    const RECT third = bounds(2), lower = bounds(3); // the row's last tile, the column's second
    const POINT acrossProbe{(third.left + third.right) / 2, first.top};
    const POINT downProbe{first.left, (lower.top + lower.bottom) / 2};
    const POINT bottomEdge{(first.left + first.right) / 2, first.bottom + 1};
    const POINT rightEdge{first.right - 3, middleY};
    struct Row {
      int16_t restrict;
      int edge;
      bool across, down; // the outline reaches the row's last tile, the column's second
    } rows[] = {
        {RESTRICT_ALL, 1, true, false},    {RESTRICT_ROW, 1, true, false},    {RESTRICT_COLUMN, 1, false, false},
        {RESTRICT_ALL, 2, false, true},    {RESTRICT_COLUMN, 2, false, true}, {RESTRICT_ROW, 2, false, false},
        {0, 1, false, false},
    };
    for (const Row& row : rows) {
      INFO("RestrictTileSize " << row.restrict << " edge " << row.edge);
      RestrictTileSize = row.restrict;
      Repaint(window);
      const POINT edge = row.edge == 1 ? bottomEdge : rightEdge;
      hoverEdge(edge, row.edge);
      const COLORREF before[2] = {ClientPixel(window, acrossProbe.x, acrossProbe.y),
                                  ClientPixel(window, downProbe.x, downProbe.y)};
      PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(edge.x, edge.y));
      REQUIRE(PumpUntilDone([] { return gDragInProgress && gDragDelayPassed; }, 20000));
      PumpFor(30);
      const COLORREF during[2] = {ClientPixel(window, acrossProbe.x, acrossProbe.y),
                                  ClientPixel(window, downProbe.x, downProbe.y)};
      PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(edge.x, edge.y));
      REQUIRE(PumpUntilDone([] { return !gDragInProgress; }, 20000));
      CHECK((during[0] == (~before[0] & 0xFFFFFF)) == row.across);
      CHECK((during[0] == before[0]) == !row.across);
      CHECK((during[1] == (~before[1] & 0xFFFFFF)) == row.down);
      CHECK((during[1] == before[1]) == !row.down);
    }
    RestrictTileSize = 0;
  }
  SECTION("tile edges: the border's cannot be grabbed, an inner one is dragged, inner tiles move") {
    TileTable* t = gCurrentTileTable;
    const RECT first = bounds(0);
    const int middleY = (first.top + first.bottom) / 2;
    struct Row {
      POINT p;
      int tile, edge;
    } rows[] = {
        {{first.left, middleY}, 0, -1},                          // the image's left border
        {{(first.left + first.right) / 2, first.top}, 0, -1},    // its top border
        {{first.right - 3, middleY}, 0, 2},                      // tile 1's right edge
        {{first.right + 4, middleY}, 1, 0},                      // tile 2's left edge
        {{(first.left + first.right) / 2, first.bottom + 1}, 0, 1}, // tile 1's bottom edge
        {{(first.left + first.right) / 2, middleY}, 0, -1},      // inside, away from the edges
    };
    for (const Row& row : rows) {
      INFO(row.p.x << "," << row.p.y);
      int edge = 9;
      CHECK(HitTestTileEdges(row.p, &edge) == row.tile);
      CHECK(edge == row.edge);
    }
    // The right edge of the first tile dragged 40 pixels left: it narrows,
    // its neighbour starts where it ends.
    const int32_t width = t->records[0].width, x1 = t->records[1].x;
    POINT edge{first.right, middleY};
    hoverEdge(edge, 2);
    Drag(window, edge, POINT{edge.x - 40, edge.y + 25}, false);
    const double pointsPerPixel = (double)t->imageSize[0] / t->previewSize[0];
    CHECK(std::abs((width - t->records[0].width) - 40 * pointsPerPixel) <= 2 * pointsPerPixel);
    CHECK(t->records[1].x == t->records[0].x + t->records[0].width);
    CHECK(t->records[1].x < x1);
    CHECK(gJobCrop.width == 0); // the crop box of the press stays
    // A whole tile moves sideways with the left button unless it lies on the
    // image's left or right border; along y with the right button unless on
    // the top or bottom border.
    const RECT inner = bounds(1);
    const int32_t innerX = t->records[1].x, firstX = t->records[0].x, lowerY = t->records[4].y;
    auto centre = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    // (Drag comes over its starting point first: the tile under it is hovered.)
    POINT c = centre(inner);
    Drag(window, c, POINT{c.x + 30, c.y + 20}, false);
    CHECK(std::abs((t->records[1].x - innerX) - 30 * pointsPerPixel) <= 2 * pointsPerPixel);
    c = centre(bounds(0));
    Drag(window, c, POINT{c.x + 30, c.y}, false);
    CHECK(t->records[0].x == firstX);
    c = centre(bounds(4));
    Drag(window, c, POINT{c.x, c.y - 30}, true);
    CHECK(t->records[4].y == lowerY);
    CHECK_FALSE(gZoomToMarqueeMode); // a right-button drag on tiles does not zoom
  }
  SECTION("Close while tiles are edited saves them and keeps the window") {
    SendMessageA(window, WM_CLOSE, 0, 0);
    CHECK(IsWindow(window));
    CHECK_FALSE(gTileEditMode);
    CHECK((LayoutItemAt(0)->flags & ITEM_TILED));
    CHECK(LayoutItemAt(0)->tileTable->count == 6);
  }
}

TEST_CASE("Crop to size starts from the drawn marquee", "[mouseediting][window]") {
  MessageBoxRecorder boxes;
  HWND window = ShowEditJob();
  DisplayedItem shown;
  const RECT area = gDisplayView.imageRect;
  gMarqueeRect = RECT{area.left + 40, area.top + 30, area.left + 240, area.top + 180};
  // The box the marquee gives, and the page lengths the dialog shows it in.
  REQUIRE(MarqueeToCropBox(window));
  const ImageCropBox box = gJobCrop;
  gJobCrop = ImageCropBox{};
  int32_t page[2] = {0, 0}, offset = 0;
  ComputeDisplayAxisScale(0, &page[0], &offset);
  ComputeDisplayAxisScale(1, &page[1], &offset);
  REQUIRE(page[0] > 0);
  auto shownAs = [&](uint16_t fraction, int axis) {
    char text[48];
    FormatLength((int32_t)((int64_t)fraction * page[axis] / 10000), 100, text, UnitFlagForSetting(Units));
    return std::string(text);
  };
  std::string fields[4];
  auto read = Call([&](HWND dialog) {
    const int ids[4] = {1333, 1334, 1331, 1332};
    for (int k = 0; k < 4; k++) {
      char text[48] = "";
      GetDlgItemTextA(dialog, ids[k], text, sizeof text);
      fields[k] = text;
    }
  });
  {
    DialogDriver driver({read, Command(IDCANCEL)}, 20000);
    CHECK(driver.Run([&] { SendMessageA(window, WM_COMMAND, CMD_PREVIEW_CROP_TO_SIZE, 0); }));
  }
  CHECK(fields[0] == shownAs(box.width, 0));
  CHECK(fields[1] == shownAs(box.height, 1));
  CHECK(fields[2] == shownAs(box.x, 0));
  CHECK(fields[3] == shownAs(box.y, 1));
  CHECK(gJobCrop.width == 0); // Cancel: no crop box
  {
    DialogDriver driver({Command(IDC_OPT_OK)}, 20000);
    CHECK(driver.Run([&] { SendMessageA(window, WM_COMMAND, CMD_PREVIEW_CROP_TO_SIZE, 0); }));
  }
  // OK: the marquee's box (within the rounding of the shown lengths), in the item too.
  CHECK(std::abs(gJobCrop.x - box.x) <= 1);
  CHECK(std::abs(gJobCrop.y - box.y) <= 1);
  CHECK(std::abs(gJobCrop.width - box.width) <= 1);
  CHECK(std::abs(gJobCrop.height - box.height) <= 1);
  CHECK(LayoutItemAt(0)->crop.width == gJobCrop.width);
  CHECK((LayoutItemAt(0)->flags & ITEM_CROPPED));
  CHECK(boxes.boxes.empty());
  gMarqueeRect = RECT{};
}

TEST_CASE("closing the first page of a multipage job with a new crop offers it to the other pages", "[mouseediting][window]") {
  MessageBoxRecorder boxes;
  HWND window = ShowEditJob();
  DisplayedItem shown;
  shown.MakeMultipage(3);
  const RECT area = gDisplayView.imageRect;
  gMarqueeRect = RECT{area.left + 40, area.top + 30, area.left + 240, area.top + 180};
  SendMessageA(window, WM_COMMAND, CMD_PREVIEW_CROP, 0);
  REQUIRE(DisplayCropSet());
  const ImageCropBox box = gJobCrop;
  CHECK(LayoutItemAt(0)->crop.width == box.width);
  auto same = [](const ImageCropBox& a, const ImageCropBox& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  };
  SECTION("No: the other pages keep theirs") {
    boxes.answer = IDNO;
    SendMessageA(window, WM_CLOSE, 0, 0);
    REQUIRE(boxes.Saw(IDS_SAME_CROP_ALL_PAGES));
    CHECK(boxes.boxes.back().captionId == IDS_CAPTION_MULTIPAGE);
    CHECK_FALSE(IsWindow(window));
    CHECK(LayoutItemAt(1)->crop.width == 0);
    CHECK(LayoutItemAt(2)->crop.width == 0);
  }
  SECTION("Yes: every page takes the box") {
    boxes.answer = IDYES;
    SendMessageA(window, WM_CLOSE, 0, 0);
    REQUIRE(boxes.Saw(IDS_SAME_CROP_ALL_PAGES));
    CHECK_FALSE(IsWindow(window));
    for (int n : {1, 2}) {
      CHECK(same(LayoutItemAt(n)->crop, box));
      CHECK((LayoutItemAt(n)->flags & ITEM_CROPPED));
    }
  }
  SECTION("a box that did not change asks nothing") {
    gDisplayStartCrop = box;
    SendMessageA(window, WM_CLOSE, 0, 0);
    CHECK_FALSE(boxes.Saw(IDS_SAME_CROP_ALL_PAGES));
    CHECK_FALSE(IsWindow(window));
  }
  gMarqueeRect = RECT{};
}

namespace {

// A main window that keeps the commands sent and posted to it.
struct CommandRecorder {
  static std::vector<std::pair<WORD, LPARAM>>& Sent() {
    static std::vector<std::pair<WORD, LPARAM>> sent;
    return sent;
  }
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) return Sent().push_back({LOWORD(wParam), lParam}), 0;
    return DefWindowProcA(window, message, wParam, lParam);
  }
  HWND window = nullptr, savedMain = gMainWindow;
  CommandRecorder() {
    WNDCLASSA c{};
    c.lpfnWndProc = Proc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = "QmDisplayCommandRecorder";
    RegisterClassA(&c);
    window = CreateWindowA(c.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, c.hInstance, nullptr);
    REQUIRE(window);
    Sent().clear();
    gMainWindow = window;
  }
  ~CommandRecorder() {
    gMainWindow = savedMain;
    DestroyWindow(window);
  }
  int Count(WORD id, LPARAM lParam) const {
    int n = 0;
    for (auto& c : Sent()) n += c.first == id && c.second == lParam;
    return n;
  }
};

} // namespace

TEST_CASE("closing the job display gives back what it held and lets the spooler go on", "[mouseediting][window]") {
  struct Case {
    const char* what;
    int reopenInfo, layoutItems, fileInfoPosted;
    uint32_t page; // the current page after closing
  };
  const Case cases[] = {
      {"the file information window asked back, with a layout", 1, 3, 1, 2},
      {"the file information window asked back, no layout left", 1, 0, 0, 0},
      {"nothing asked back", 0, 3, 0, 2},
  };
  for (const Case& c : cases) {
    DYNAMIC_SECTION(c.what) {
      HWND window = ShowEditJob();
      DisplayedItem shown;
      shown.MakeMultipage(3);
      gDisplayedItem = 2; // the third page is shown
      gJobPageInfo.pageCount = 3, gJobPageInfo.currentPage = 0;
      REQUIRE(AddRenderedPage("C:\\jobs\\a.ps", "C:\\temp\\a1.tif", 1, 0));
      REQUIRE(AddPlateSet());
      REQUIRE(gPlateSetList);
      gFileInfoReopenAfterDisplay = c.reopenInfo;
      gCurrentLayout->itemCount = c.layoutItems;
      {
        CommandRecorder main;
        KillTimer(main.window, TIMER_SPOOLER_START);
        DestroyWindow(window);
        CHECK_FALSE(IsWindow(window));
        CHECK(gDisplayWindow == nullptr);
        CHECK(gDisplayedItem == -1);
        CHECK(gJobPageInfo.currentPage == c.page); // the shown item's page, while it is there
        CHECK(gRenderedPages == nullptr);
        CHECK(gPlateSetList == nullptr);
        CHECK(gMarqueeRect.right == 0);
        // The layout is cleared (mode 2, files not kept, no refresh), sent.
        CHECK(main.Count(CMD_CLEAR_LAYOUT, 2 << 2) == 1);
        CHECK(main.Count(CMD_FILE_INFO, 0) == 0); // posted, not yet arrived
        MSG msg;
        while (PeekMessageA(&msg, main.window, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        CHECK(main.Count(CMD_FILE_INFO, 0) == c.fileInfoPosted);
        CHECK(KillTimer(main.window, TIMER_SPOOLER_START)); // armed on the main window
      }
      gCurrentLayout->itemCount = 3;
      gFileInfoReopenAfterDisplay = 0;
    }
  }
}

TEST_CASE("the page arrows of every job display share their two pictures", "[mouseediting][window]") {
  // A button does not own its picture: one loaded for each display would
  // stay behind when the display closes.
  MessageBoxRecorder boxes;
  ShowEditJob();
  DisplayedItem shown;
  shown.MakeMultipage(3);
  HBITMAP pictures[2][2] = {};
  for (auto& rebarPictures : pictures) {
    HWND host = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 400, 60, nullptr, nullptr, GetModuleHandleA(nullptr),
                              nullptr);
    REQUIRE(host);
    HWND rebar = CreateDisplayRebar(host, 400, 40, 1);
    REQUIRE(rebar);
    int ids[2] = {REBAR_PREVIOUS_PAGE, REBAR_NEXT_PAGE};
    for (int i = 0; i < 2; i++) {
      HWND arrow = GetDlgItem(rebar, ids[i]);
      if (!arrow) arrow = GetDlgItem(host, ids[i]);
      REQUIRE(arrow);
      rebarPictures[i] = (HBITMAP)SendMessageA(arrow, BM_GETIMAGE, IMAGE_BITMAP, 0);
      CHECK(rebarPictures[i]);
    }
    DestroyWindow(host);
  }
  CHECK(pictures[0][0] != pictures[0][1]);
  CHECK(pictures[0][0] == pictures[1][0]);
  CHECK(pictures[0][1] == pictures[1][1]);
  CHECK(GetObjectType(pictures[0][0]) == OBJ_BITMAP);
}
