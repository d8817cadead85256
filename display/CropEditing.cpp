// Crop editing in the job display: the marquee drawn with the mouse becomes
// the job's crop box (fractions of the unrotated image), the cropped part is
// highlighted and painting is clipped to it; the Crop, Crop to size and
// Restore commands, the questions on closing (an unsaved marquee, the same
// crop for the other pages), and tile editing (Tile, Change Tiles, Save and
// Cancel).
#include "dialogs/Dialogs.h"
#include "display/Display.h"
#include <initializer_list>
#include <string.h>
#include <utility>
#include "layout/Layout.h"
#include "layout/LayoutModel.h"
#include "layout/Tiling.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/Units.h"

RECT gMarqueeRect;
HRGN gSelectionRegion;
int gCropChanged;
int gZoomToMarqueeMode;
ImageCropBox gDisplayStartCrop;

static bool EmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

bool DisplayCropSet(void) { return gJobCrop.width && gJobCrop.height; }

static RECT Normalised(const RECT& r) {
  RECT n = r;
  if (n.left > n.right) std::swap(n.left, n.right);
  if (n.top > n.bottom) std::swap(n.top, n.bottom);
  return n;
}

static int32_t RoundedFraction(int64_t value, int64_t size) {
  if (size <= 0) return 0;
  int64_t f = (value * 10000 * 2 + size) / (2 * size); // half up
  return (int32_t)(f < 0 ? 0 : f);
}

int SelectionToCropBox(HWND, const RECT* marquee) {
  const DisplaySlot& s = gDisplaySlots[0];
  PreviewView& v = gDisplayView;
  if (!s.bitmap || s.width <= 0 || s.height <= 0 || !marquee) return 0;
  int32_t visible[4] = {0, 0, 10000, 10000}; // x, y, width, height
  if (v.flags & VIEW_ZOOMED) {
    v.visibleX = (int32_t)((int64_t)v.sourceX * 10000 / s.width);
    v.visibleY = (int32_t)((int64_t)v.sourceY * 10000 / s.height);
    visible[0] = v.visibleX, visible[1] = v.visibleY;
    visible[2] = v.visibleX + v.visibleWidth > 10000 ? 10000 - v.visibleX : v.visibleWidth;
    visible[3] = v.visibleY + v.visibleHeight > 10000 ? 10000 - v.visibleY : v.visibleHeight;
  }
  RECT m = Normalised(*marquee);
  OffsetRect(&m, -v.imageRect.left, -v.imageRect.top);
  int32_t area[2] = {v.imageRect.right - v.imageRect.left, v.imageRect.bottom - v.imageRect.top};
  if (v.drawnWidth) area[0] = v.drawnWidth;
  if (v.drawnHeight) area[1] = v.drawnHeight;
  if (v.flags & VIEW_SCROLL_BARS)
    for (int axis = 0; axis < 2; axis++)
      if (visible[2 + axis] > 0) area[axis] = (int32_t)(((int64_t)area[axis] * 10000 * 2 + visible[2 + axis]) / (2 * visible[2 + axis]));
  int32_t start[2] = {m.left, m.top}, end[2] = {m.right, m.bottom};
  int32_t box[4];
  for (int axis = 0; axis < 2; axis++) {
    if (area[axis] <= 0 || start[axis] >= area[axis]) return 0;
    if (start[axis] < 0) start[axis] = 0;
    if (end[axis] > area[axis]) end[axis] = area[axis];
    int32_t offset = RoundedFraction(start[axis], area[axis]);
    if (v.flags & VIEW_ZOOMED) offset += visible[axis];
    int32_t size = RoundedFraction(end[axis] - start[axis], area[axis]);
    if (size > 9950) size = 10000;
    box[axis] = offset, box[2 + axis] = size;
  }
  ImageCropBox crop{(uint16_t)box[0], (uint16_t)box[1], (uint16_t)box[2], (uint16_t)box[3]};
  if (!ValidateCropBox(&crop, gTileEditMode != 0)) {
    gJobCrop = crop;
    return 0;
  }
  int turns = NormalizeQuarterTurns(gJobRotation, true);
  if (turns) RotateCropBox(&crop, turns, true);
  gJobCrop = crop;
  return 1;
}

int MarqueeToCropBox(HWND display) {
  if (EmptyRect(Normalised(gMarqueeRect))) return 0;
  const ImageCropBox kept = gJobCrop;
  if (SelectionToCropBox(display, &gMarqueeRect) && DisplayCropSet()) return 1;
  gJobCrop = kept;
  return 0;
}

// The job display's image area: the client less the rulers and the tool bar.
static RECT ImageArea(void) { return gDisplayView.imageRect; }

void InvalidateSelection(const RECT* rect, int dx, int dy, int force) {
  if (!rect) {
    if (gSelectionRegion) DeleteObject(gSelectionRegion);
    gSelectionRegion = nullptr;
    return;
  }
  RECT r = Normalised(*rect);
  if (!gSelectionRegion) {
    gSelectionRegion = CreateRectRgnIndirect(&r);
    return;
  }
  if (!dx && !dy && !gTileEditMode) return;
  RECT box;
  GetRgnBox(gSelectionRegion, &box);
  InflateRect(&box, 1, 1);
  if (gDisplayWindow) {
    HRGN a = CreateRectRgnIndirect(&box), b = CreateRectRgnIndirect(&r);
    CombineRgn(a, a, b, RGN_XOR);
    InvalidateRgn(gDisplayWindow, a, TRUE);
    DeleteObject(a);
    DeleteObject(b);
  }
  RECT area = ImageArea(), inside;
  IntersectRect(&inside, &r, &area);
  if (force || !EqualRect(&inside, &r))
    SetRectRgn(gSelectionRegion, r.left, r.top, r.right, r.bottom);
  else
    OffsetRgn(gSelectionRegion, dx, dy);
  if (gDisplayWindow) UpdateWindow(gDisplayWindow);
  const LayoutItem* item = ShownDisplayItem();
  if (item && (item->flags & ITEM_TILED) && !gTileEditMode) gCropChanged = 1;
}

void SetZoomToMarqueeMode(HWND window, int on) {
  gZoomToMarqueeMode = on;
  HCURSOR cursor = on ? LoadCursorA(gResourceInstance, MAKEINTRESOURCEA(IDC_PREVIEW_CURSOR)) : nullptr;
  if (!cursor) cursor = LoadCursorA(nullptr, IDC_ARROW);
  if (window) SetClassLongPtrA(window, GCLP_HCURSOR, (LONG_PTR)cursor);
  SetCursor(cursor);
}

LayoutItem* ShownDisplayItem(void) {
  if (!gCurrentLayout || gDisplayedItem < 0 || gDisplayedItem >= gCurrentLayout->itemCount) return nullptr;
  return LayoutItemAt(gDisplayedItem);
}

// An image cropped to fit its grid cell keeps the operator's crop as the box
// its fit is undone to: the crop's origin, and on each axis the crop's size
// where the image is now smaller than its cell, else the whole axis. An image
// still larger than its cell is fitted into it again. A tile's saved box is
// the tile's own crop, which undoing the fit gives back to its tile: the
// job's crop box never takes its place.
static void StoreCropInGridFit(LayoutItem* item) {
  if (!LayoutHasGridCells() || !(item->gridFlags & GRID_IN_CELL) || !(item->gridFlags & GRID_CROPPED_TO_FIT) ||
      (item->gridFlags & GRID_SAVED_TILE_CROP))
    return;
  item->savedCrop.x = gJobCrop.x;
  item->savedCrop.y = gJobCrop.y;
  bool larger = false;
  uint16_t* saved[2] = {&item->savedCrop.width, &item->savedCrop.height};
  const uint16_t cropSize[2] = {gJobCrop.width, gJobCrop.height};
  for (int axis = 0; axis < 2; axis++) {
    int fit = CompareItemToGridCell(item, axis);
    *saved[axis] = fit < 0 ? cropSize[axis] : (uint16_t)CROP_FULL;
    larger = larger || fit > 0;
  }
  int32_t rect[4];
  if (larger) PlaceItemInGridCell(item, rect);
}

// The job's crop box (gJobCrop) into the shown item, both its boxes and its
// cropped flag; an image fitted to its grid cell is fitted again from it.
static void StoreCropInShownItem(void) {
  LayoutItem* item = ShownDisplayItem();
  if (!item) return;
  item->crop = item->appliedCrop = gJobCrop;
  if (gJobCrop.width && gJobCrop.height)
    item->flags |= ITEM_CROPPED;
  else
    item->flags &= ~ITEM_CROPPED;
  StoreCropInGridFit(item);
  if (gLayoutWindow && IsWindow(gLayoutWindow)) InvalidateRect(gLayoutWindow, nullptr, TRUE);
}

// A tiled item whose crop changed is tiled again over the new box.
static void RetileAfterCropChange(void) {
  LayoutItem* item = ShownDisplayItem();
  if (!gCropChanged || !item || !(item->flags & ITEM_TILED)) return;
  gCropChanged = 0;
  gCurrentTileTable = item->tileTable;
  if (!BuildTileTable(false, false, nullptr, nullptr)) return;
  item->tileTable = gCurrentTileTable;
  PropagateItemAttributes(gDisplayedItem);
  RetileLayoutImage(gDisplayedItem, true, false);
  RepositionLayouts(false, false);
}

// Crop (the marquee becomes the crop box) or, with restore, Restore (the
// crop and the marquee are cleared).
int CropDisplayToMarquee(HWND window, int restore) {
  if (gTileEditMode) return 1;
  int made = restore ? 0 : SelectionToCropBox(window, &gMarqueeRect);
  if (!made) {
    gJobCrop = ImageCropBox{};
    gMarqueeRect = RECT{};
    if (!restore)
      ShowMessageBox(gResourceInstance, window, IDS_CROP_HINT, IDS_CAPTION_INFORMATION, nullptr, MB_ICONINFORMATION);
  }
  InvalidateSelection(nullptr, 0, 0, 0);
  RetileAfterCropChange();
  StoreCropInShownItem();
  if (window) InvalidateRect(window, nullptr, TRUE);
  return 1;
}

int CropDisplayToSize(HWND window) {
  if (gTileEditMode) return 1;
  const ImageCropBox before = gJobCrop;
  if (!ShowCropSizeDialog(window, gDisplayedItem)) return 1;
  if (!memcmp(&before, &gJobCrop, sizeof before)) return 1;
  InvalidateSelection(nullptr, 0, 0, 0);
  gMarqueeRect = RECT{};
  const LayoutItem* item = ShownDisplayItem();
  if (item && (item->flags & ITEM_TILED)) gCropChanged = 1;
  RetileAfterCropChange();
  StoreCropInShownItem();
  if (window) InvalidateRect(window, nullptr, TRUE);
  return 1;
}

int AskToSaveCropBox(HWND window) {
  if (gTileEditMode || DisplayCropSet() || EmptyRect(Normalised(gMarqueeRect))) return IDNO;
  int answer = ShowMessageBox(gResourceInstance, window, IDS_SAVE_CROP_BOX, IDS_CAPTION_SAVE_SETTINGS, nullptr,
                              MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDYES) CropDisplayToMarquee(window, 0);
  return answer;
}

// ---- tile editing ----

// The system menu of tile editing (on) or crop editing: Tile checked, Save
// and Change enabled; the title shows the tiles while they are edited.
static void ShowTileEditState(HWND window, int on) {
  if (!window) return;
  if (HMENU menu = GetSystemMenu(window, FALSE)) {
    CheckMenuItem(menu, SYSCMD_TILE, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, SYSCMD_CROP, MF_BYCOMMAND | (on ? MF_UNCHECKED : MF_CHECKED));
    for (UINT id : {SYSCMD_SAVE, SYSCMD_CHANGE})
      EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    for (UINT id : {SYSCMD_CROP, SYSCMD_RESTORE})
      EnableMenuItem(menu, id, MF_BYCOMMAND | MF_ENABLED);
  }
  char title[300];
  FormatDisplayTitle(title, 1, on);
  SetWindowTextA(window, title);
  InvalidateRect(window, nullptr, TRUE);
}

int AskSameCropForPages(HWND window) {
  const LayoutItem* item = ShownDisplayItem();
  if (!item || !(item->flags & ITEM_MULTIPAGE) || item->pageIndex != 0 || item->pageCount < 2) return 0;
  if (!memcmp(&gJobCrop, &gDisplayStartCrop, sizeof gJobCrop)) return 0;
  if (!CountPagesWithCropBox(item, item->pageCount, &gDisplayStartCrop)) return 0;
  if (ShowMessageBox(gResourceInstance, window, IDS_SAME_CROP_ALL_PAGES, IDS_CAPTION_MULTIPAGE, nullptr,
                     MB_YESNO | MB_ICONQUESTION) != IDYES)
    return 0;
  ApplyCropBoxToPages(item, item->pageCount, &gJobCrop);
  gDisplayStartCrop = gJobCrop;
  if (gLayoutWindow && IsWindow(gLayoutWindow)) InvalidateRect(gLayoutWindow, nullptr, TRUE);
  return 1;
}

int StartTileEditing(HWND window) {
  if (gTileEditMode) return 1;
  const LayoutItem* item = ShownDisplayItem();
  if (item && !(item->flags & ITEM_TILED) && FindTileTableForFile(item->path)) {
    ShowMessageBox(gResourceInstance, window, IDS_ALREADY_TILED, IDS_CAPTION_TILING_ERROR, nullptr,
                   MB_ICONEXCLAMATION);
    return 0;
  }
  if (!DisplayCropSet()) gMarqueeRect = RECT{};
  InvalidateSelection(nullptr, 0, 0, 0);
  SetZoomToMarqueeMode(window, 0);
  // The item's table (when it has one) is kept aside for Cancel.
  gCurrentTileTable = item && (item->flags & ITEM_TILED) ? item->tileTable : nullptr;
  gTileEditMode = 1;
  if (!BuildTileTable(true, false, nullptr, nullptr)) {
    gTileEditMode = 0;
    if (item) LoadItemCropState(item);
    return 0;
  }
  ShowTileEditState(window, 1);
  return 1;
}

int ChangeDisplayTiles(HWND window) {
  if (!gTileEditMode) return 0;
  RunChangeTilesDialog();
  if (window && IsWindow(window)) {
    SetActiveWindow(window);
    ShowTileEditState(window, 1);
  }
  return 1;
}

int EndTileEditing(HWND window, int save) {
  if (!gTileEditMode) return 1;
  LayoutItem* item = ShownDisplayItem();
  bool wasTiled = item && (item->flags & ITEM_TILED);
  TileTable* saved = gSavedTileTable;
  TileTable* edited = gCurrentTileTable;
  bool restore = false;
  if (!save) {
    if (saved) {
      int answer = ShowMessageBox(gResourceInstance, window, IDS_RESTORE_TILING, IDS_CAPTION_TILING_ERROR, nullptr,
                                  MB_YESNOCANCEL | MB_ICONQUESTION);
      if (answer == IDCANCEL) return 0;
      restore = answer == IDYES;
    } else {
      restore = true; // the image was not tiled before: Cancel leaves it so
    }
  }
  gSavedTileTable = nullptr;
  if (restore) {
    if (edited && edited != saved) FreeTileTable(edited);
    gCurrentTileTable = saved;
  } else if (saved && saved != edited) {
    // The items that print tiles of the old table take the edited one.
    ReplaceTileTable(saved, edited);
    FreeTileTable(saved);
  }
  TileTable* table = gCurrentTileTable;
  if (table && table->count > 1) {
    int32_t first = NextPrintableTile(-1);
    if (first < 0) first = 0;
    gCurrentTileNumber = first;
    GetTileCropRect(table, first, &gCurrentTileArea, gJobRotation, 1, 0, 0);
    if (item) {
      item->flags |= ITEM_TILED;
      item->tileIndex = (uint16_t)first;
    }
  } else {
    if (table && !IsTileTableReferenced(table, gDisplayedItem)) FreeTileTable(table);
    gCurrentTileTable = table = nullptr;
    gCurrentTileArea = ImageCropBox{};
    gCurrentTileNumber = 0;
    if (item) item->flags &= ~ITEM_TILED, item->tileIndex = 0;
  }
  gTileEditMode = 0;
  if (item) {
    item->tileTable = table;
    if (!restore || wasTiled != ((item->flags & ITEM_TILED) != 0)) {
      PropagateItemAttributes(gDisplayedItem);
      RetileLayoutImage(gDisplayedItem, wasTiled, false);
      RepositionLayouts(false, false);
    }
  }
  ShowTileEditState(window, 0);
  if (gLayoutWindow && IsWindow(gLayoutWindow)) InvalidateRect(gLayoutWindow, nullptr, TRUE);
  return 1;
}

void DropTileEditing(void) {
  if (!gTileEditMode) return;
  TileTable* saved = gSavedTileTable;
  gSavedTileTable = nullptr;
  if (gCurrentTileTable && gCurrentTileTable != saved && !IsTileTableReferenced(gCurrentTileTable, -1))
    FreeTileTable(gCurrentTileTable);
  gCurrentTileTable = saved;
  gTileEditMode = 0;
}
