// The preview windows' commands: the zoom table's steps, Best Fit, the
// zoom box's typed percentages, zoom to marquee, Crop, Tile and the typed
// crop box size.
#include "dialogs/Dialogs.h"
#include "display/Display.h"
#include "display/PreviewWindows.h"
#include "resources/plovadlg.h"
#include <stdlib.h>

static const int32_t kZoomTable[] = {500, 1000, 2500, 5000, 10000, 20000, 40000, 80000, 160000}; // 1/100 %
enum { ZOOM_ENTRIES = sizeof kZoomTable / sizeof kZoomTable[0] };

int32_t StepZoom(int32_t zoom, int up) {
  if (zoom < ZOOM_MINIMUM) zoom = ZOOM_MINIMUM;
  if (zoom > ZOOM_MAXIMUM) zoom = ZOOM_MAXIMUM;
  int i = 1;
  while (i < ZOOM_ENTRIES - 1 && kZoomTable[i] < zoom) i++;
  if (!up) i--;
  if (kZoomTable[i] == zoom) i += up ? 1 : -1;
  if (i < 0) i = 0;
  if (i >= ZOOM_ENTRIES) i = ZOOM_ENTRIES - 1;
  return kZoomTable[i];
}

// A requested zoom with the fit modes off, shown at once.
static void RequestDisplayZoom(int32_t zoom) {
  gDisplayView.flags &= ~VIEW_FIT_BITS;
  SetDisplayZoom(zoom);
  if (gDisplayWindow) InvalidateRect(gDisplayWindow, nullptr, TRUE);
}

void StepDisplayZoom(int up) {
  const PreviewView& v = gDisplayView;
  RequestDisplayZoom(StepZoom(v.requestedZoom ? v.requestedZoom : v.zoom, up));
}

void FitDisplayPage(void) {
  ResetPreviewView(0, 1);
  int zoom = ComputeFitZoom(0, 0);
  if (zoom <= 0) return;
  gDisplayView.flags = (gDisplayView.flags & ~VIEW_FIT_BITS) | VIEW_FIT_PAGE;
  gDisplayView.visibleX = gDisplayView.visibleY = 0;
  SetDisplayZoom(zoom);
  if (gDisplayWindow) InvalidateRect(gDisplayWindow, nullptr, TRUE);
}

int ParseZoomPercent(const char* text) {
  char* end = nullptr;
  long percent = strtol(text, &end, 10);
  if (end == text) return 0;
  while (*end == ' ') end++;
  if (*end == '%') end++;
  while (*end == ' ') end++;
  return *end || percent < 1 || percent > 1600 ? 0 : (int)percent;
}

int ApplyTypedDisplayZoom(const char* text) {
  int percent = ParseZoomPercent(text);
  if (!percent || percent == gDisplayView.zoomPercent) return 0;
  RequestDisplayZoom((int32_t)percent * 100);
  return 1;
}

int HandleDisplayCommand(HWND window, WORD id) {
  switch (id) {
  case CMD_PREVIEW_CROP_TO_SIZE: return CropDisplayToSize(window);
  case CMD_PREVIEW_ZOOM_TO_MARQUEE:
    if (!DisplayCropSet()) {
      gMarqueeRect = RECT{};
      if (window) InvalidateRect(window, nullptr, TRUE);
    }
    SetZoomToMarqueeMode(window, !gZoomToMarqueeMode);
    return 1;
  case CMD_PREVIEW_CROP: return CropDisplayToMarquee(window, 0);
  case CMD_PREVIEW_TILE:
    if (!gTileEditMode) StartTileEditing(window);
    return 1;
  case CMD_PREVIEW_CHANGE_TILES: ChangeDisplayTiles(window); return 1;
  case CMD_PREVIEW_ZOOM_UP: StepDisplayZoom(1); return 1;
  case CMD_PREVIEW_ZOOM_DOWN: StepDisplayZoom(0); return 1;
  case CMD_PREVIEW_BEST_FIT: FitDisplayPage(); return 1;
  }
  return 0;
}
