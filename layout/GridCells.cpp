// Grid cells: with GridOn the media is divided into equal cells, each marked
// in the layout by a placeholder item. An image sits in one cell, at its
// origin or centred in it, and is scaled, cropped or refused when it is larger
// than the cell; the fit is undone when the image leaves its cell or the grid
// settings change.
//
// The fitting loops lower a scale or a crop one step at a time; they end at
// the smallest step, where an image that still does not fit is refused.
#include "layout/LayoutModel.h"
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <vector>
#include "layout/CutMarks.h"
#include "layout/LayoutInternal.h"
#include "layout/Tiling.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"

// Places images into the cells of a grid, changes their scale or crop to fit, and undoes that.
// Placement runs through PlaceItemInGridCell: it picks a cell, measures the image against the room
// ComputeCellRoom leaves, hands a misfit to the scaling or cropping routine and then sets the
// position. The item links these steps: gridCell names the cell, GRID_IN_CELL claims it, and the
// fit flags tell which saved crop or scales are valid. RestoreItemFromGridFit relies on those
// flags, so a fit must save the old values before it changes them. Positions are device pixels,
// grid settings 1/100 pt.
enum { GRID_POSITION_CENTER = 5077, GRID_TOO_BIG_CROP = 5090, GRID_TOO_BIG_SCALE = 5091, GRID_TOO_BIG_REJECT = 5092 };
enum { GRID_EXTENT_TOLERANCE = 200 }; // 1/100 pt an extent may differ from its cell and still match it

// The mask brings negative turns into 0..3 as well: -1 & 3 is 3. An odd result means that width
// and height change places.
static int QuarterTurns(int rotation) {
  return NormalizeQuarterTurns(rotation, true) & 3;
}

// A negative setting counts as 0, so the loops over the cells then do not run and ValidCell
// refuses every number.
static int CellCount() {
  return std::max(0, GridNum[0]) * std::max(0, GridNum[1]);
}

static bool ValidCell(int n) {
  return n >= 0 && n < CellCount();
}

static int32_t Dpi(int axis) {
  return (int32_t)gOutputResolution[axis];
}

static int32_t CellSizePx(int axis) {
  return HundredthPointsToPixels(GridSize[axis], Dpi(axis));
}

// Cells are numbered row by row: with 3 columns, cell 4 is column 1 of row 1. Margin, gaps and
// cell sizes are summed in 1/100 pt and converted once, so rounding does not add up from cell to
// cell. A margin of 1800, a gap of 900 and a size of 7200 put column 1 at 9900, which is 550
// pixels at 400 dpi.
int32_t GetGridCellOrigin(int n, int axis) {
  int columns = std::max(1, GridNum[0]);
  int32_t place = axis ? n / columns : n % columns;
  int32_t gap = axis ? GridRowMargins[1] : GridColMargins[1];
  int32_t margin = axis ? GridRowMargins[0] : GridColMargins[0];
  return HundredthPointsToPixels(place * (gap + GridSize[axis]) + margin, Dpi(axis));
}

void InitGridCellItem(LayoutItem* item, int n) {
  snprintf(item->path, sizeof item->path, "%s%d", "grid", n + 1);
  item->nameOffset = 0;
  item->gridFlags = GRID_PLACEHOLDER;
  item->gridCell = n;
  // A placeholder carries ITEM_REMOVED so that code working on real images, such as
  // CountLayoutItems, passes it over. The routines here therefore recognise it by GRID_PLACEHOLDER
  // and not by its item flags.
  item->flags |= ITEM_REMOVED | ITEM_POSITIONED;
  item->x = GetGridCellOrigin(n, 0);
  item->y = GetGridCellOrigin(n, 1);
  item->jobRecord.kind = JOB_GRID_PLACEHOLDER;
  item->pageExtent.width = item->pageExtent.scaledWidth = (uint32_t)std::max(0, GridSize[0]);
  item->pageExtent.height = item->pageExtent.scaledHeight = (uint32_t)std::max(0, GridSize[1]);
  item->jobRecord.pixelWidth = item->jobHeader.pixelWidth = (uint32_t)std::max(0, CellSizePx(0));
  item->jobRecord.lines = item->jobHeader.lines = (uint32_t)std::max(0, CellSizePx(1));
  item->jobRecord.xDpi = (int16_t)Dpi(0);
  item->jobRecord.yDpi = (int16_t)Dpi(1);
  item->jobRecord.width = Dpi(0) > 0 ? (double)item->jobRecord.pixelWidth / Dpi(0) : 0;
  item->jobRecord.height = Dpi(1) > 0 ? (double)item->jobRecord.lines / Dpi(1) : 0;
}

// The placeholders are appended after the items already there, and itemCount grows only once the
// slot is reserved. When a slot cannot be had the answer is 0, and the placeholders made so far
// stay in the layout.
int CreateGridPlaceholders() {
  if (!gCurrentLayout) return 0;
  int cells = CellCount();
  for (int n = 0; n < cells; ++n) {
    int slot = ReserveLayoutItem(gCurrentLayout->itemCount, LAYOUT_ITEM_BYTES);
    if (slot < 0) return 0;
    gCurrentLayout->itemCount++;
    InitGridCellItem(LayoutItemAt(slot), n);
  }
  return 1;
}

bool LayoutHasGridCells() {
  if (!gCurrentLayout) return false;
  for (int i = 0; i < gCurrentLayout->itemCount; ++i)
    if (LayoutItemAt(i)->gridFlags & GRID_PLACEHOLDER) return true;
  return false;
}

// A cell is taken by an image through the flag and the number together; a number left in gridCell
// without GRID_IN_CELL does not hold the cell.
static bool IsImageInCell(const LayoutItem* item, int n) {
  return !(item->gridFlags & GRID_PLACEHOLDER) && (item->gridFlags & GRID_IN_CELL) && item->gridCell == n;
}

int IsGridCellOccupied(int n) {
  if (!gCurrentLayout) return 0;
  for (int i = 0; i < gCurrentLayout->itemCount; ++i)
    if (IsImageInCell(LayoutItemAt(i), n)) return 1;
  return 0;
}

static bool IsPlaceholderOf(const LayoutItem* item, int n) {
  return (item->gridFlags & GRID_PLACEHOLDER) && item->gridCell == n;
}

static bool HasPlaceholder(int n) {
  for (int i = 0; i < gCurrentLayout->itemCount; ++i)
    if (IsPlaceholderOf(LayoutItemAt(i), n)) return true;
  return false;
}

int CountFreeGridCells() {
  if (!gCurrentLayout) return 0;
  int free = 0;
  for (int i = 0; i < gCurrentLayout->itemCount; ++i) {
    const LayoutItem* item = LayoutItemAt(i);
    if ((item->gridFlags & GRID_PLACEHOLDER) && !IsGridCellOccupied(item->gridCell)) ++free;
  }
  return free;
}

// Lowest free cell from first on, whatever order the placeholders have among the items. With
// placeholders 0 to 3 and images in 0 and 2, first 0 gives 1 and first 2 gives 3. Only cells that
// have a placeholder are considered, so without them the answer is -1.
int FindFreeGridCell(int first) {
  if (!gCurrentLayout) return -1;
  int best = -1;
  for (int i = 0; i < gCurrentLayout->itemCount; ++i) {
    const LayoutItem* item = LayoutItemAt(i);
    int n = item->gridCell;
    if (!(item->gridFlags & GRID_PLACEHOLDER) || n < first || (best >= 0 && n >= best)) continue;
    if (!IsGridCellOccupied(n)) best = n;
  }
  return best;
}

// The match is exact to the pixel, so the rectangle has to come from GetGridCellOrigin under the
// same grid settings and resolution.
int FindGridCellAtOrigin(const int32_t rect[4]) {
  for (int n = 0; n < CellCount(); ++n)
    if (GetGridCellOrigin(n, 0) == rect[0] && GetGridCellOrigin(n, 1) == rect[1]) return n;
  return -1;
}

int FindGridCellAtPoint(int32_t x, int32_t y) {
  if (!gCurrentLayout) return -1;
  for (int i = 0; i < gCurrentLayout->itemCount; ++i) {
    const LayoutItem* item = LayoutItemAt(i);
    if (!(item->gridFlags & GRID_PLACEHOLDER)) continue;
    const int32_t* r = item->windowRect;
    // Left and top edges belong to the cell, right and bottom edges do not, so a point on an edge
    // shared by two cells falls into just one of them.
    if (x >= r[0] && x < r[2] && y >= r[1] && y < r[3]) return item->gridCell;
  }
  return -1;
}

// The room an image has in a cell: the cell less the slug space per image on
// the length and, with cut marks, less their margins.
static void ComputeCellRoom(const LayoutItem* item, int32_t room[2]) {
  room[0] = CellSizePx(0);
  room[1] = CellSizePx(1);
  // A printer-ready item gives up length for the slug only when SlugsAboveRTL is set. The room may
  // come out zero or negative here; the fitting routines test for that before they divide or crop.
  if (!(item->flags & ITEM_PRINTER_RTL) || SlugsAboveRTL) room[1] -= GetSlugReservedHeight ? GetSlugReservedHeight() : 0;
  int32_t marks[2] = {0, 0};
  AddCutMarkMargins(&marks[0], &marks[1]);
  room[0] -= marks[0];
  room[1] -= marks[1];
}

static bool Fits(const int32_t size[2], const int32_t room[2]) {
  return size[0] <= room[0] && size[1] <= room[1];
}

static void Measure(const LayoutItem* item, int32_t size[2]) {
  MeasureItemPixels(item, &size[0], &size[1]);
}

// Saves the scales on the first fit only, so a second fit without a restore between keeps the true
// originals. On 0 the item may already hold reduced scales, and the caller has to call
// RestoreItemFromGridFit. On 1, size holds the new measure.
int ScaleItemToGridCell(LayoutItem* item, int32_t size[2], const int32_t room[2]) {
  if (!(item->gridFlags & GRID_SCALED_TO_FIT)) {
    item->savedScales[0] = item->scaleX;
    item->savedScales[1] = item->scaleY;
    item->gridFlags |= GRID_SCALED_TO_FIT;
  }
  if (room[0] <= 0 || room[1] <= 0 || size[0] <= 0 || size[1] <= 0) return 0;
  // The smaller ratio serves both axes and keeps the proportions: a 1200 x 1200 image in a room of
  // 900 x 1200 gives 0.75, so a scale of 10000 (100 %) becomes 7500. A stored scale of 0 stands
  // for 10000.
  double ratio = std::min((double)room[0] / size[0], (double)room[1] / size[1]);
  int32_t scales[2];
  for (int axis = 0; axis < 2; ++axis) {
    int32_t scale = (axis ? item->scaleY : item->scaleX) ? (axis ? item->scaleY : item->scaleX) : 10000;
    scales[axis] = DivideRounded((int32_t)((double)scale * ratio * 10), 10);
  }
  // Rounding in the measuring can leave the image a pixel too large, so both scales go down
  // together until it fits. They are held at 1 or more because 0 would mean full size again, and
  // the loop ends when both have reached 1.
  for (;;) {
    scales[0] = std::max(scales[0], 1);
    scales[1] = std::max(scales[1], 1);
    item->scaleX = item->scaleXSet = scales[0];
    item->scaleY = item->scaleYSet = scales[1];
    Measure(item, size);
    if (Fits(size, room)) return 1;
    if (scales[0] == 1 && scales[1] == 1) return 0;
    --scales[0];
    --scales[1];
  }
}

// Cuts the tile's own rectangle instead of the item's crop. GRID_SAVED_TILE_CROP records that
// savedCrop came from the tile record, so that the restore puts it back there.
static int CropTileToGridCell(LayoutItem* item, const int32_t room[2]) {
  TileTable* table = item->tileTable;
  TileRecord& record = table->records[item->tileIndex];
  if (!(item->gridFlags & GRID_CROPPED_TO_FIT)) {
    item->savedCrop = record.crop;
    item->gridFlags |= GRID_SAVED_TILE_CROP | GRID_CROPPED_TO_FIT;
  }
  bool odd = (QuarterTurns(item->rotation) & 1) != 0;
  // The image size is turned into output orientation, because the room and the record's width and
  // height are measured that way.
  int32_t extent[2] = {table->imageSize[odd ? 1 : 0], table->imageSize[odd ? 0 : 1]};
  int32_t rect[4] = {record.x, record.y, record.width, record.height};
  for (int axis = 0; axis < 2; ++axis) {
    int32_t tilePx = HundredthPointsToPixels(rect[2 + axis], Dpi(axis));
    int32_t tolerance = HundredthPointsToPixels(10, Dpi(axis));
    // A tile up to 0.1 pt larger than the room passes uncut, so rounding between points and pixels
    // does not trim a tile that was made to match its cell.
    if (tilePx <= room[axis] + tolerance) continue;
    // The edge allowance comes off the room, since the tile takes that space in addition to its
    // own size. The new sizes collect in rect, so a return of 0 here leaves the record's size as
    // it was.
    int32_t size = PixelsToPoints(room[axis], Dpi(axis)) - GetTileEdgeAllowance(table, item->tileIndex, axis);
    if (size <= 0) return 0;
    rect[2 + axis] = size;
  }
  record.width = rect[2];
  record.height = rect[3];
  SetTileRect(table, item->tileIndex, item->rotation, extent[0], extent[1], rect);
  return 1;
}

// Reduces the crop box in proportion to the overshoot, then corrects it by measuring. A table with
// a single tile is not handled as tiled: such an item is cropped through its own crop box. On 0
// the caller restores the item.
int CropItemToGridCell(LayoutItem* item, const int32_t size[2], const int32_t room[2]) {
  if ((item->flags & ITEM_TILED) && item->tileTable && item->tileTable->count > 1 &&
      item->tileIndex < item->tileTable->count)
    return CropTileToGridCell(item, room);
  if (!(item->gridFlags & GRID_CROPPED_TO_FIT)) {
    item->savedCrop = item->crop;
    item->gridFlags |= GRID_CROPPED_TO_FIT;
  }
  if (room[0] <= 0 || room[1] <= 0) return 0;
  int turns = QuarterTurns(item->rotation);
  ImageCropBox box = item->crop;
  bool wasFull = box.width == 0 || box.height == 0;
  // A box without width or height means an uncropped image; it is written out as the full box so
  // that the proportion below has something to work on.
  if (wasFull) box = {0, 0, CROP_FULL, CROP_FULL};
  // The box is turned into output orientation, where its axes match size and room. apply turns a
  // copy back, so box stays in output orientation throughout.
  RotateCropBox(&box, turns, false);
  uint16_t* boxSize[2] = {&box.width, &box.height};
  uint16_t* boxPos[2] = {&box.x, &box.y};
  bool atOrigin = box.x == 0 && box.y == 0;
  for (int axis = 0; axis < 2; ++axis) {
    if (room[axis] >= size[axis] || size[axis] <= 0) continue;
    int32_t old = *boxSize[axis];
    // A box width of 8000 with a room of 900 for 1200 pixels becomes 6000. The product is formed
    // in 64 bits, and the factor 10 leaves one decimal for the rounding.
    int32_t scaled = DivideRounded((int32_t)((int64_t)old * room[axis] * 10 / size[axis]), 10);
    *boxSize[axis] = (uint16_t)std::max(1, scaled);
    // With centring, the cut is shared between both sides, here (8000 - 6000) / 2 = 1000. A box
    // that already starts away from the corner keeps its position, so a chosen detail does not
    // shift.
    if (GridPosition == GRID_POSITION_CENTER && atOrigin)
      *boxPos[axis] = (uint16_t)((old - *boxSize[axis]) / 2);
  }
  auto apply = [&]() {
    ImageCropBox back = box;
    RotateCropBox(&back, turns, true);
    item->crop = item->appliedCrop = back;
  };
  apply();
  for (int axis = 0; axis < 2; ++axis) {
    // An axis that still shows the full image was not cut and needs no check. On the other axis
    // the box shrinks one step at a time, and each step is applied before measuring, because
    // Measure reads the item and not the box.
    if (*boxSize[axis] >= CROP_FULL) continue;
    item->flags |= ITEM_CROPPED;
    for (;;) {
      int32_t now[2];
      Measure(item, now);
      if (now[axis] <= room[axis]) break;
      if (*boxSize[axis] <= 1) return 0;
      --*boxSize[axis];
      apply();
    }
  }
  item->gridFlags |= GRID_CROPPED_TO_FIT;
  return 1;
}

// The tile record's size in output orientation from its crop box.
static void TileSizeFromCrop(TileTable* table, TileRecord& record, int rotation) {
  bool odd = (QuarterTurns(rotation) & 1) != 0;
  int32_t extent[2] = {table->imageSize[odd ? 1 : 0], table->imageSize[odd ? 0 : 1]};
  ImageCropBox box = record.crop;
  RotateCropBox(&box, QuarterTurns(rotation), false);
  record.width = DivideRounded((int32_t)((int64_t)box.width * extent[0] * 10 / CROP_FULL), 10);
  record.height = DivideRounded((int32_t)((int64_t)box.height * extent[1] * 10 / CROP_FULL), 10);
}

// Undoes just what the flags say was done and then clears them, so a second call changes nothing.
// A saved tile crop is dropped when the item no longer has that tile; it must not end up in the
// item's own crop, which uses other values.
void RestoreItemFromGridFit(LayoutItem* item) {
  if (item->gridFlags & GRID_CROPPED_TO_FIT) {
    if ((item->gridFlags & GRID_SAVED_TILE_CROP) && (item->flags & ITEM_TILED) && item->tileTable &&
        item->tileIndex < item->tileTable->count) {
      TileRecord& record = item->tileTable->records[item->tileIndex];
      record.crop = item->savedCrop;
      TileSizeFromCrop(item->tileTable, record, item->rotation);
    } else if (!(item->gridFlags & GRID_SAVED_TILE_CROP)) {
      item->crop = item->appliedCrop = item->savedCrop;
      if (item->crop.width == 0 || item->crop.height == 0) item->flags &= ~ITEM_CROPPED;
    }
    item->gridFlags &= ~(GRID_CROPPED_TO_FIT | GRID_SAVED_TILE_CROP);
  }
  if (item->gridFlags & GRID_SCALED_TO_FIT) {
    item->scaleX = item->scaleXSet = item->savedScales[0];
    item->scaleY = item->scaleYSet = item->savedScales[1];
    item->gridFlags &= ~GRID_SCALED_TO_FIT;
  }
}

// Answers 0 only when the image is refused for its size. When no cell is free it answers 1 with
// all four values -1, so callers must look at rect too. Otherwise rect holds the image's position
// and the size of the cell, not of the image.
int PlaceItemInGridCell(LayoutItem* item, int32_t rect[4]) {
  if (item->gridFlags & GRID_PLACEHOLDER) {
    rect[0] = GetGridCellOrigin(item->gridCell, 0);
    rect[1] = GetGridCellOrigin(item->gridCell, 1);
    rect[2] = CellSizePx(0);
    rect[3] = CellSizePx(1);
    return 1;
  }
  // The old cell is kept only while its placeholder exists; a number left from another grid leads
  // to a search for a free cell.
  bool kept = ValidCell(item->gridCell) && (item->gridFlags & GRID_IN_CELL) && HasPlaceholder(item->gridCell);
  int n = kept ? item->gridCell : FindFreeGridCell(0);
  if (n < 0) {
    rect[0] = rect[1] = rect[2] = rect[3] = -1;
    return 1;
  }
  int32_t origin[2] = {GetGridCellOrigin(n, 0), GetGridCellOrigin(n, 1)};
  rect[0] = origin[0], rect[1] = origin[1], rect[2] = CellSizePx(0), rect[3] = CellSizePx(1);
  item->gridCell = n;
  item->gridFlags |= GRID_IN_CELL;

  int32_t size[2], room[2];
  Measure(item, size);
  ComputeCellRoom(item, room);
  bool moved = !kept;
  int32_t slugSpace = GetSlugReservedHeight ? GetSlugReservedHeight() : 0;
  // An item marked for refitting keeps its mark as long as slug space is reserved. Once that space
  // is 0 the mark goes, and the image is positioned anew.
  if (kept && (item->gridFlags & GRID_REFIT)) {
    if (slugSpace == 0) moved = true;
    if (slugSpace > 0)
      item->gridFlags |= GRID_REFIT;
    else
      item->gridFlags &= ~GRID_REFIT;
  }
  if (!Fits(size, room)) {
    int fitted;
    if (GridTooBig == GRID_TOO_BIG_SCALE)
      fitted = ScaleItemToGridCell(item, size, room);
    else if (GridTooBig == GRID_TOO_BIG_REJECT)
      fitted = 0;
    else
      fitted = CropItemToGridCell(item, size, room);
    if (!fitted) {
      RestoreItemFromGridFit(item);
      return 0;
    }
    // The fit has changed the size, so the image is measured again, and its former position no
    // longer counts.
    Measure(item, size);
    moved = true;
  }
  // An image that kept its cell and its size stays where it is, even off the centre, while it lies
  // wholly inside the cell. Otherwise it goes back to the origin or the centre below.
  if (kept && !moved) {
    bool inside = item->x >= origin[0] && item->y >= origin[1] && item->x + size[0] <= origin[0] + rect[2] &&
                  item->y + size[1] <= origin[1] + rect[3];
    if (inside) {
      rect[0] = item->x, rect[1] = item->y;
      return 1;
    }
  }
  item->x = origin[0];
  item->y = origin[1];
  if (GridPosition == GRID_POSITION_CENTER) {
    // Centring uses the room and not the whole cell: origin 550, room 900 and size 700 give 650. A
    // tile may exceed the room by its tolerance; max keeps it from starting before the origin.
    item->x += std::max(0, room[0] - size[0]) / 2;
    item->y += std::max(0, room[1] - size[1]) / 2;
  }
  rect[0] = item->x, rect[1] = item->y;
  return 1;
}

// Takes back the fits but leaves the images in their cells, so the next PlaceItemInGridCell fits
// them afresh from their original scale and crop.
void RestoreGridFittedItems(bool onlyMarked) {
  if (!gLayoutWindow || !gCurrentLayout || gCurrentLayout->itemCount == 0) return;
  for (int i = 0; i < gCurrentLayout->itemCount; ++i) {
    LayoutItem* item = LayoutItemAt(i);
    if (!(item->gridFlags & GRID_IN_CELL) || (item->gridFlags & GRID_PLACEHOLDER)) continue;
    if (onlyMarked && !(item->gridFlags & GRID_REFIT)) continue;
    RestoreItemFromGridFit(item);
  }
}

static void ReleaseItemCell(LayoutItem* item) {
  if ((item->flags & ITEM_REMOVED) || (item->gridFlags & GRID_PLACEHOLDER) || item->gridCell < 0) return;
  RestoreItemFromGridFit(item);
  item->gridCell = -1;
  item->gridFlags &= ~GRID_IN_CELL;
}

void ReleaseAllGridCells(SavedLayout* layout) {
  (void)layout; // every layout of the job is released
  if (gCurrentLayout)
    for (int i = 0; i < gCurrentLayout->itemCount; ++i) ReleaseItemCell(LayoutItemAt(i));
  for (SavedLayout* node = gSavedLayouts; node; node = node->next)
    for (int i = 0; i < node->itemCount; ++i) ReleaseItemCell(&node->items[i]);
}

// Answers 1 when there is nothing to remove or the images were deleted, and 0 when the user
// cancels, in which case nothing is deleted.
int ConfirmRemoveOversizedImages(const int* items, int count) {
  if (!gCurrentLayout || count <= 0) return 1;
  enum { TEXT_BYTES = 255, SPARE = 8 };
  char message[256];
  if (LoadStringA(gResourceInstance, IDS_GRID_IMAGES_REMOVED, message, sizeof message) <= 0) message[0] = '\0';
  char text[TEXT_BYTES + 1];
  int used = snprintf(text, sizeof text, "%d %s\r\n", count, message);
  used = std::min(used, (int)TEXT_BYTES);
  for (int k = 0; k < count; ++k) {
    const LayoutItem* item = LayoutItemAt(items[k]);
    char line[280];
    int length = snprintf(line, sizeof line, "%s\r\n", item->path + item->nameOffset);
    // The spare bytes keep room for the closing dots. With 40 characters used and lines of 32, six
    // names fit (232); the seventh would reach 264, beyond 247, and is replaced by the dots. The
    // test also comes before the copy, so text cannot overflow.
    if (used + length > TEXT_BYTES - SPARE) {
      snprintf(text + used, sizeof text - used, "...\r\n");
      break;
    }
    memcpy(text + used, line, (size_t)length + 1);
    used += length;
  }
  int answer = ShowMessageBox(gResourceInstance, gMainWindow, 0, IDS_CAPTION_WARNING, text,
                              MB_OKCANCEL | MB_ICONQUESTION);
  if (answer != IDOK) return 0;
  // From the last so that dropping the last slot leaves the other numbers valid.
  std::vector<int> order(items, items + count);
  std::sort(order.rbegin(), order.rend());
  for (int n : order) DeleteLayoutItem(n, false);
  return 1;
}

// First finds new cells for images whose number lies beyond the new grid, then drops the
// placeholders and undoes the fits. The order matters, as FindFreeGridCell needs the placeholders.
// Going from 3 x 2 to 2 x 2 cells, images in cells 4 and 5 look for a place in 0 to 3 and are
// listed for removal if there is none.
int RefitImagesToGrid() {
  if (!gLayoutWindow || !gCurrentLayout || CountLayoutItems(nullptr) == 0) return 1;
  std::vector<int> listed;
  if (GridOn) {
    for (int i = 0; i < gCurrentLayout->itemCount; ++i) {
      LayoutItem* item = LayoutItemAt(i);
      if ((item->flags & ITEM_REMOVED) || (item->gridFlags & GRID_PLACEHOLDER)) continue;
      if (item->gridCell < CellCount()) continue;
      int n = FindFreeGridCell(0);
      if (n >= 0 && n < CellCount()) {
        item->gridCell = n;
        item->gridFlags |= GRID_IN_CELL;
      } else {
        listed.push_back(i);
      }
    }
  }
  for (int i = 0; i < gCurrentLayout->itemCount; ++i) {
    LayoutItem* item = LayoutItemAt(i);
    if (item->gridFlags & GRID_PLACEHOLDER) {
      // The slot loses its grid meaning but keeps ITEM_REMOVED, so it does not turn into an image.
      item->gridFlags &= ~GRID_PLACEHOLDER;
      item->gridCell = -1;
      continue;
    }
    if (!ValidCell(item->gridCell)) continue;
    RestoreItemFromGridFit(item);
    if (!GridOn) {
      item->flags &= ~ITEM_POSITIONED;
      item->gridFlags &= ~GRID_IN_CELL;
      item->gridCell = -1;
    }
  }
  if (GridOn && !listed.empty()) return ConfirmRemoveOversizedImages(listed.data(), (int)listed.size());
  return 1;
}

// 1 for larger, -1 for smaller, 0 for a match within 2 pt: with a cell of 7200, extents from 7000
// to 7400 match. For an odd turn the cell's other side is compared.
int CompareItemToGridCell(const LayoutItem* item, int axis) {
  int32_t extent = ComputeItemOutputExtent(item, &item->jobHeader, &item->jobRecord, axis);
  bool odd = (QuarterTurns(item->rotation) & 1) != 0;
  int32_t cell = GridSize[odd ? 1 - axis : axis];
  if (extent > cell + GRID_EXTENT_TOLERANCE) return 1;
  if (extent < cell - GRID_EXTENT_TOLERANCE) return -1;
  return 0;
}

// The image's extent in pixels as placed in a cell: slug space on the length,
// cut-mark margins with cut marks.
static void PlacedExtent(const LayoutItem* item, int32_t size[2]) {
  Measure(item, size);
  int32_t room[2];
  ComputeCellRoom(item, room);
  size[0] += CellSizePx(0) - room[0];
  size[1] += CellSizePx(1) - room[1];
}

int CheckItemFitsGridCell(const LayoutItem* item) {
  if (!ValidCell(item->gridCell)) return 0;
  int32_t size[2];
  PlacedExtent(item, size);
  int32_t origin[2] = {GetGridCellOrigin(item->gridCell, 0), GetGridCellOrigin(item->gridCell, 1)};
  return item->x >= origin[0] && item->y >= origin[1] && item->x + size[0] <= origin[0] + CellSizePx(0) &&
         item->y + size[1] <= origin[1] + CellSizePx(1);
}

// With subtract, a position on the media becomes one within the cell; without it, the other way
// round.
int32_t OffsetFromGridCellOrigin(int32_t value, int n, bool subtract, int axis) {
  if (!ValidCell(n)) return -1;
  int32_t origin = GetGridCellOrigin(n, axis);
  return subtract ? value - origin : value + origin;
}

// PlacedExtent adds what the room lacks against the cell, so half the remainder equals the
// centring of PlaceItemInGridCell. An image larger than its cell gets the origin.
int32_t ComputeGridCellCenterPos(const LayoutItem* item, int axis) {
  if (!ValidCell(item->gridCell)) return -1;
  int32_t size[2];
  PlacedExtent(item, size);
  int32_t origin = GetGridCellOrigin(item->gridCell, axis);
  int32_t left = CellSizePx(axis) - size[axis];
  return left > 0 ? origin + left / 2 : origin;
}
