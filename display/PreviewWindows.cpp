// Placement of the preview windows: the size of a window for an image on the
// work area or in the main window, enlarged by whole multiples while it is
// small and shrunk to the area (with a 1 % tolerance) while it is large.
#include "display/Display.h"
#include "pipeline/JobFile.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"

PreviewFrame GetDisplayFrame(void) {
  PreviewFrame f{};
  f.frameWidth = GetSystemMetrics(SM_CXFRAME);
  f.frameHeight = GetSystemMetrics(SM_CYFRAME);
  f.captionHeight = GetSystemMetrics(SM_CYCAPTION);
  if (WinDispRulers == 1827) { // 1827 on, 1826 (or never set) off
    f.rulerWidth = 2 * GetSystemMetrics(SM_CXHTHUMB);
    f.rulerHeight = GetSystemMetrics(SM_CYVTHUMB) * 3 / 2;
  }
  f.toolBarHeight = 2 * GetSystemMetrics(SM_CYVTHUMB); // until the rebar exists
  return f;
}

// The excess of size over available, cut to it; the other side follows the
// scale unless the excess is within 1 % (at least one pixel).
static void ShrinkToFit(int64_t* size, int64_t* other, int64_t available) {
  if (*size <= available || *size <= 0) return;
  int64_t tolerance = *size / 100 > 1 ? *size / 100 : 1;
  if (*size - available > tolerance) *other = *other * available / *size;
  *size = available;
}

void ComputePreviewRect(RECT* rect, int imageWidth, int imageHeight, int availableWidth, int availableHeight,
                        int useWorkArea, int frameless, const PreviewFrame& frame, const RECT& area) {
  bool given = availableWidth > 0 && availableHeight > 0;
  int64_t frameW = 0, frameH = 0, availW = availableWidth, availH = availableHeight;
  int64_t areaW = area.right - area.left, areaH = area.bottom - area.top;
  if (!given) {
    frameW = 2 * frame.frameWidth + (frameless ? 0 : frame.rulerWidth);
    frameH = frame.captionHeight + 2 * frame.frameHeight + (frameless ? 0 : frame.toolBarHeight + frame.rulerHeight);
    availW = areaW - frame.frameWidth - frameW;
    availH = areaH - frame.frameHeight - frameH;
  }
  int64_t w = imageWidth, h = imageHeight;
  if (useWorkArea && w > 0 && h > 0 && w < availW && h < availH) {
    int64_t multiple = 2;
    while (multiple * w < availW && multiple * h < availH) multiple++;
    w *= multiple, h *= multiple;
  }
  ShrinkToFit(&h, &w, availH);
  ShrinkToFit(&w, &h, availW);
  rect->left = (LONG)w, rect->top = (LONG)h, rect->right = 0, rect->bottom = 0;
  if (given || frameless) return;
  w += frameW, h += frameH;
  rect->left = (LONG)w, rect->top = (LONG)h;
  rect->bottom = (LONG)(area.top + (areaH - h) / 2);
  rect->right = useWorkArea ? (LONG)(area.left + (areaW - w) / 2)
                            : (LONG)(area.right - GetSystemMetrics(SM_CXVSCROLL) - w);
}

// The area a preview window is placed on: the work area, or the main
// window's client area in screen coordinates.
static RECT PreviewArea(int useWorkArea) {
  RECT area{0, 0, 0, 0};
  if (useWorkArea || !gMainWindow) {
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  } else {
    GetClientRect(gMainWindow, &area);
    MapWindowPoints(gMainWindow, nullptr, (POINT*)&area, 2);
  }
  return area;
}

void ComputeDisplayWindowRect(RECT* rect, int availableWidth, int availableHeight, int useWorkArea, int frameless) {
  ComputePreviewRect(rect, (int)gJobRecord.outputWidth, (int)gJobRecord.outputLines, availableWidth,
                     availableHeight, useWorkArea, frameless, GetDisplayFrame(), PreviewArea(useWorkArea));
}

void FitImageToWorkArea(int width, int height, SIZE* fitted) {
  RECT rect;
  ComputePreviewRect(&rect, width, height, 0, 0, 1, 1, GetDisplayFrame(), PreviewArea(1));
  fitted->cx = rect.left;
  fitted->cy = rect.top;
}
