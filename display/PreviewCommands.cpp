// The preview windows' commands: the zoom table's steps, Best Fit, the
// zoom box's typed percentages, zoom to marquee, Crop, Tile and the typed
// crop box size.
#include "dialogs/Dialogs.h"
#include "display/Display.h"
#include "display/PreviewWindows.h"
#include "layout/LayoutModel.h"
#include "resources/plovadlg.h"
#include "shell/Units.h"
#include <stdlib.h>

// Carries out the job display's commands by changing shared view state, chiefly gDisplayView, the
// marquee and the current layout item, and then having the window show it. HandleDisplayCommand
// maps command ids to the work. Stepped and typed zooms meet in RequestDisplayZoom, which drops
// the fit mode, while FitDisplayView sets one. StepDisplayPage settles open tile and crop edits
// first, then makes the layout holding the new page current before loading that page's crop and
// file.
static const int32_t kZoomTable[] = {500, 1000, 2500, 5000, 10000, 20000, 40000, 80000, 160000}; // 1/100 %
enum { ZOOM_ENTRIES = sizeof kZoomTable / sizeof kZoomTable[0] };

int32_t StepZoom(int32_t zoom, int up) {
  if (zoom < ZOOM_MINIMUM) zoom = ZOOM_MINIMUM;
  if (zoom > ZOOM_MAXIMUM) zoom = ZOOM_MAXIMUM;
  // Starting at 1 keeps the decrement for a downward step inside the table. The loop stops at the
  // first entry not below the zoom: from 3000 that is 5000, so up gives 5000 and down gives 2500.
  int i = 1;
  while (i < ZOOM_ENTRIES - 1 && kZoomTable[i] < zoom) i++;
  if (!up) i--;
  // A zoom exactly on an entry has to move past it: 5000 up becomes 10000. Going down, only 500
  // can still match here, and the clamp turns the resulting -1 back to 0.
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

void FitDisplayView(int mode) {
  ResetPreviewView(0, 1);
  int zoom = ComputeFitZoom(0, mode);
  if (zoom <= 0) return;
  // The shift relies on the three fit bits being adjacent and in the order of the modes.
  gDisplayView.flags = (gDisplayView.flags & ~VIEW_FIT_BITS) | (VIEW_FIT_PAGE << mode);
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
  // Leftover text such as the ".5" of "12.5" rejects the whole entry, and so do negative numbers
  // and overflow, which strtol turns into its largest long.
  return *end || percent < 1 || percent > 1600 ? 0 : (int)percent;
}

int ApplyTypedDisplayZoom(const char* text) {
  int percent = ParseZoomPercent(text);
  // Retyping the shown percentage changes nothing, so an active fit mode survives it.
  if (!percent || percent == gDisplayView.zoomPercent) return 0;
  RequestDisplayZoom((int32_t)percent * 100);
  return 1;
}

// Makes the layout that holds the page's item the current one (the job's
// layouts are paged through from the first); the item's index, or -1.
static int ShowLayoutOfPage(const char* path, int page) {
  auto find = [&]() {
    for (int n = 0; gCurrentLayout && n < gCurrentLayout->itemCount; n++) {
      const LayoutItem* item = LayoutItemAt(n);
      if (!(item->flags & ITEM_REMOVED) && item->pageIndex == page && !lstrcmpiA(item->path, path)) return n;
    }
    return -1;
  };
  int index = find();
  // Layouts are paged through only when the lookup finds the page's item, so a page without one
  // leaves the current layout alone.
  if (index >= 0 || !FindLayoutItemForPage(path, nullptr, page, false)) return index;
  int layouts = CountSavedLayouts();
  if (gShownSavedLayout) NavigateSavedLayouts(VK_HOME), index = find();
  for (int step = 0; index < 0 && step < layouts; step++) {
    if (!NavigateSavedLayouts(VK_NEXT)) break;
    index = find();
  }
  return index;
}

int StepDisplayPage(HWND window, int forward) {
  const LayoutItem* shown = ShownDisplayItem();
  if (!shown || !(shown->flags & ITEM_MULTIPAGE) || shown->pageCount < 2) {
    MessageBeep(MB_OK);
    return 0;
  }
  if (gTileEditMode) EndTileEditing(window, 1);
  if (AskToSaveCropBox(window) == IDCANCEL) return 0;
  if (forward) AskSameCropForPages(window);
  char source[256], file[256];
  // The path is copied because ShowLayoutOfPage can switch layouts, after which the shown item may
  // no longer be valid.
  lstrcpynA(source, shown->path, sizeof source);
  int count = shown->pageCount, step = forward ? 1 : -1;
  for (int page = shown->pageIndex + step; page >= 0 && page < count; page += step) {
    LayoutItem* item = nullptr;
    if (!FindLayoutItemForPage(source, &item, page, false) || !item) continue;
    if (!FindDisplayPageFile(source, page, NormalizeQuarterTurns(item->rotation, true) & 3, file)) continue;
    int index = ShowLayoutOfPage(source, page);
    if (index < 0) continue;
    // Fetched again by index, since the item found above may belong to a layout that is no longer
    // current.
    item = LayoutItemAt(index);
    gDisplayedItem = gCurrentLayoutItem = index;
    LoadItemCropState(item);
    if (page == 0) gDisplayStartCrop = item->crop;
    gMarqueeRect = RECT{};
    InvalidateSelection(nullptr, 0, 0, 0);
    gJobPageInfo.pageCount = (uint32_t)item->pageCount;
    gJobPageInfo.currentPage = (uint32_t)page;
    lstrcpynA(gDisplayFilePath, file, sizeof gDisplayFilePath);
    ShowDisplayFile();
    ArrangeRebarBands(PreviewRebar(window), 1);
    return 1;
  }
  MessageBeep(MB_OK);
  return 0;
}

int HandleDisplayCommand(HWND window, WORD id) {
  switch (id) {
  case CMD_PREVIEW_CROP_TO_SIZE: return CropDisplayToSize(window);
  case CMD_PREVIEW_ZOOM_TO_MARQUEE:
    // A marquee that is not a crop box is dropped here, while a crop box keeps its own.
    if (!DisplayCropSet()) {
      gMarqueeRect = RECT{};
      if (window) InvalidateRect(window, nullptr, TRUE);
    }
    SetZoomToMarqueeMode(window, !gZoomToMarqueeMode);
    return 1;
  // EndDisplayDrag also sends this command when a marquee drag ends with a crop box set.
  case CMD_PREVIEW_CROP: return CropDisplayToMarquee(window, 0);
  case CMD_PREVIEW_TILE:
    if (!gTileEditMode) StartTileEditing(window);
    return 1;
  case CMD_PREVIEW_CHANGE_TILES: ChangeDisplayTiles(window); return 1;
  case CMD_PREVIEW_ZOOM_UP: StepDisplayZoom(1); return 1;
  case CMD_PREVIEW_ZOOM_DOWN: StepDisplayZoom(0); return 1;
  case CMD_PREVIEW_BEST_FIT: FitDisplayView(0); return 1;
  }
  return 0;
}
