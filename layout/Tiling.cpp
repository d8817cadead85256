// The tiling of one image: the tile table computed from the tiling settings,
// one tile's crop box, rectangle, allowances and interpreter clip, the tiles
// selected for printing, and the items of the layouts that print the tiles of
// one table.
#include "layout/Tiling.h"
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include <stdio.h>
#include <algorithm>
#include "layout/LayoutInternal.h"
#include "pipeline/JobFile.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"

// Divides one image into a grid of tiles and keeps track of which layout items print them.
// BuildTileTable derives the grid from the settings and the job globals and stores two forms for
// each tile: a rectangle in output orientation, in 1/100 pt, and a crop box in shares of the
// image. Items refer to the table by plain pointer, so a table must be replaced or cleared in the
// current layout and in the saved ones before it is freed. Several helpers read gCurrentTileTable
// instead of a parameter; callers working on another table swap it in and restore it afterwards.
TileTable* gSavedTileTable;

// Header and records share one zeroed block, with records pointing just behind the header. A byte
// copy of the header therefore needs its records pointer set again.
TileTable* AllocTileTable(uint32_t count) {
  if (count > (uint32_t)TILE_SIDE_MAX * TILE_SIDE_MAX) return nullptr;
  TileTable* table = (TileTable*)calloc(1, sizeof(TileTable) + (size_t)count * sizeof(TileRecord));
  if (!table) return nullptr;
  table->count = count;
  table->records = (TileRecord*)(table + 1);
  return table;
}

// Clears only gSavedTileTable. Items and gCurrentTileTable that still point to the table are the
// caller's concern.
void FreeTileTable(TileTable* table) {
  if (table && table == gSavedTileTable) gSavedTileTable = nullptr;
  free(table);
}

static int Row(uint32_t position) { return (int)(position & TILE_ROW_MASK); }
static int Column(uint32_t position) { return (int)((position >> TILE_COLUMN_SHIFT) & TILE_ROW_MASK); }

// Yields 0 to 3; an odd result means that the image's width and height change places in the
// output.
static int QuarterTurns(int rotation) { return NormalizeQuarterTurns(rotation, true) & 3; }

// The first positive source wins: the output's resolution, then the layout's, then 300.
static double AxisResolution(int axis) {
  if (gOutputResolution[axis]) return gOutputResolution[axis];
  return LayoutResolution[axis] > 0 ? LayoutResolution[axis] : 300;
}

// The job's length on an output axis, 1/100 pt, after its scale.
static int32_t ScaledImageLength(int axis, bool turned) {
  // The pixel count comes from the image's axis but the resolution from the output's. For example,
  // 3000 pixels at 300 per inch give 3000 * 7200 / 300 = 72000, which is 720 pt. A scale of 0
  // counts as unscaled, like 10000.
  int imageAxis = turned ? 1 - axis : axis;
  double pixels = imageAxis == 0 ? gJobRecord.pixelWidth : gJobRecord.lines;
  double value = pixels * 7200.0 / AxisResolution(axis);
  int32_t length = (int32_t)value;
  if (value - length > 0.5) ++length;
  int32_t scale = axis == 0 ? gJobScaleX : gJobScaleY;
  if (scale && scale != 10000) length = ApplyScalePercent(length, scale);
  return length;
}

// Reports a tiling message so that it shows even when the job reported one.
static void ReportTilingError(uint16_t textId, uint16_t captionId) {
  gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
  ReportJobError(textId, captionId, 1, 0);
  gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
}

// Items of every layout that print a tile of the old table take the new one.
void ReplaceTileTable(TileTable* from, TileTable* to) {
  // Changes pointers only; neither table is freed, and gCurrentTileTable stays as it is. Removed
  // items are changed as well, so that no record keeps the old address once the caller frees it.
  if (!from || from == to) return;
  auto retarget = [&](LayoutItem* items, int count) {
    for (int i = 0; i < count; ++i)
      if (items[i].tileTable == from) items[i].tileTable = to;
  };
  if (gCurrentLayout) retarget(gCurrentLayout->items, gCurrentLayout->itemCount);
  for (SavedLayout* node = gSavedLayouts; node; node = node->next) retarget(node->items, node->itemCount);
}

// exceptItem is an index into the current layout and has no effect on the saved ones; -1 excludes
// nothing. Removed items do not count as references.
bool IsTileTableReferenced(const TileTable* table, int exceptItem) {
  if (!table) return false;
  if (gCurrentLayout)
    for (int i = 0; i < gCurrentLayout->itemCount; ++i)
      if (i != exceptItem && LayoutItemAt(i)->tileTable == table && !(LayoutItemAt(i)->flags & ITEM_REMOVED))
        return true;
  for (SavedLayout* node = gSavedLayouts; node; node = node->next)
    for (int i = 0; i < node->itemCount; ++i)
      if (node->items[i].tileTable == table && !(node->items[i].flags & ITEM_REMOVED)) return true;
  return false;
}

// The items of one table: every layout's items that print one of its tiles.
static bool PrintsTileOf(const LayoutItem& item, const TileTable* table) {
  // Tests both flags at once: tiled must be set and removed must be clear.
  return (item.flags & (ITEM_REMOVED | ITEM_TILED)) == ITEM_TILED && item.tileTable == table;
}

// The table an item prints from: the owner's when it shares one.
static TileTable* ItemTileTable(const LayoutItem* item) {
  // The owner is an index into the current layout, so it is checked against the item count, and
  // the item's own pointer serves when the owner has no table.
  if ((item->flags & ITEM_SHARES_TILE_TABLE) && item->tileTableOwner >= 0 &&
      item->tileTableOwner < gCurrentLayout->itemCount && LayoutItemAt(item->tileTableOwner)->tileTable)
    return LayoutItemAt(item->tileTableOwner)->tileTable;
  return item->tileTable;
}

// Keeps the first item of the current layout that prints a tile of the table
// (it becomes the table's owner and prints the first printable tile) and
// takes every other one out of all layouts. The kept item's index, -1 when
// the current layout holds none.
static int KeepFirstTileItem(TileTable* table) {
  int kept = -1;
  for (int i = 0; i < gCurrentLayout->itemCount && kept < 0; ++i)
    if (PrintsTileOf(*LayoutItemAt(i), table)) kept = i;
  if (kept < 0) return -1;
  // Runs from the end down to just above the kept item, so that deletions cannot shift the kept
  // index or those still to be visited.
  for (int i = gCurrentLayout->itemCount - 1; i > kept; --i)
    if (PrintsTileOf(*LayoutItemAt(i), table)) DeleteLayoutItem(i, false);
  for (SavedLayout* node = gSavedLayouts; node; node = node->next)
    for (int i = 0; i < node->itemCount; ++i) {
      LayoutItem& other = node->items[i];
      if (!PrintsTileOf(other, table)) continue;
      // A node's records sit in one fixed block, so an item is marked as removed there instead of
      // being cut out. Nodes left without items are dealt with after the loop.
      other.flags = (other.flags | ITEM_REMOVED) & ~(ITEM_TILED | ITEM_SHARES_TILE_TABLE);
      other.tileTable = nullptr;
    }
  DropEmptySavedLayouts();
  LayoutItem* item = LayoutItemAt(kept);
  // NextPrintableTile reads the global table, so this one is put in its place for the call.
  TileTable* current = gCurrentTileTable;
  gCurrentTileTable = table;
  int32_t first = NextPrintableTile(-1);
  gCurrentTileTable = current;
  // The kept item may have borrowed the table from an owner that has just been deleted, so it
  // becomes an owner itself.
  item->flags &= ~ITEM_SHARES_TILE_TABLE;
  item->tileTableOwner = 0;
  item->tileTable = table;
  item->tileIndex = (uint16_t)(first >= 0 ? first : 0);
  return kept;
}

// A table of fewer than 2 tiles tiles nothing: every item that prints from it
// prints its whole image again and the table goes.
static void DropSingleTileTable(TileTable* table) {
  // Only the pointer is tested, so removed items are cleared too. This has to happen before the
  // table is freed below.
  auto untile = [&](LayoutItem* items, int count) {
    for (int i = 0; i < count; ++i)
      if (items[i].tileTable == table) {
        items[i].flags &= ~(ITEM_TILED | ITEM_SHARES_TILE_TABLE);
        items[i].tileTable = nullptr;
        items[i].tileIndex = 0;
      }
  };
  untile(gCurrentLayout->items, gCurrentLayout->itemCount);
  for (SavedLayout* node = gSavedLayouts; node; node = node->next) untile(node->items, node->itemCount);
  if (gCurrentTileTable == table) {
    gCurrentTileTable = nullptr;
    gCurrentTileArea = ImageCropBox{};
  }
  FreeTileTable(table);
}

static bool AllTilesPlaced(TileTable* table) {
  // Tiles left out of the selection and tiles with an empty crop are not expected anywhere, so a
  // table with nothing else counts as fully placed.
  for (uint32_t t = 0; t < table->count; ++t)
    if (!(table->records[t].position & TILE_NOT_SELECTED) && table->records[t].crop.height &&
        !IsTilePlaced(table, (int32_t)t))
      return false;
  return true;
}

// May change the current layout: if no current item prints from the table but a saved one does,
// that layout is shown and searched in the second pass. The index returned belongs to the layout
// that is current after the call.
int FindTileTableItem(const TileTable* table) {
  if (!gCurrentLayout || !table) return -1;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < gCurrentLayout->itemCount; ++i)
      if (PrintsTileOf(*LayoutItemAt(i), table)) return i;
    if (pass == 0 && !IsTileTableReferenced(table, -1)) return -1;
    if (pass == 0) ShowLayoutOfTile(table, -1);
  }
  return -1;
}

// Brings the items in line with a table that has changed. With retile set, all but one of the
// table's items are taken out and the tiles are added again from the first layout on; without it,
// tiles are added only if some are not yet placed. The layout that holds the item's tile is shown
// at the end, and its item index is returned.
int RetileLayoutImage(int n, bool retile, bool noAdd) {
  if (!gCurrentLayout || n < 0 || n >= gCurrentLayout->itemCount) return 0;
  gCurrentLayoutItem = n;
  TileTable* table = ItemTileTable(LayoutItemAt(n));
  if (!table) return n;
  bool removed = false;
  if (retile) {
    // The tiles are laid out from the first layout on.
    if (gShownSavedLayout) ShowSavedLayoutAt(0);
    // From here on the index passed in is no longer used, because the layout may have changed and
    // items may have been deleted.
    int kept = KeepFirstTileItem(table);
    if (kept < 0) {
      // The first layout holds none of them: the first layout that does.
      ShowLayoutOfTile(table, -1);
      kept = KeepFirstTileItem(table);
    }
    if (kept < 0) return 0;
    n = gCurrentLayoutItem = kept;
    removed = true;
  }
  LayoutItem* item = LayoutItemAt(n);
  if (table->count < 2) {
    DropSingleTileTable(table);
    return n;
  }
  // Remembered before the add, which works on the layout the item pointer leads into.
  int32_t tile = item->tileIndex;
  if (!noAdd && (removed || !AllTilesPlaced(table))) {
    // The item's job is the current job the tiles are added from; its record
    // counts its lines without the header's padding, which the add takes off.
    char path[sizeof item->path];
    // A local copy for the same reason: the add must not read its path from a record that it may
    // move.
    lstrcpynA(path, item->path, sizeof path);
    gJobRecord = item->jobRecord;
    gJobRecord.lines += (uint32_t)std::max<int32_t>(0, item->jobHeader.padY);
    gJobHeader = item->jobHeader;
    gJobPageSize = item->pageExtent;
    gCurrentTileTable = table;
    gLoadingSavedLayout = true;
    AddFileToLayout(path, false, false, nullptr, 0, false, true, true, true, nullptr);
    gLoadingSavedLayout = false;
  }
  gCurrentTileTable = table;
  gCurrentTileNumber = tile;
  int shown = ShowLayoutOfTile(table, tile);
  return shown;
}

// The tiles along one axis: the tile length and the count. False when the
// count would not end or does not fit the 10-bit fields.
static bool CountAxisTiles(int32_t length, int32_t tile, bool limited, int32_t tolerance, const int32_t* overlap,
                           const int32_t* trim, int axis, int32_t* count) {
  // Length 90400 with tiles of 30000, no trims and a tolerance of 400 leaves 60400 after the first
  // tile; less the tolerance that is exactly two steps, so there are 3 tiles and the last one
  // takes the extra 400. One unit more gives 4 tiles.
  int nearEdge = axis, farEdge = axis + 2;
  *count = 1;
  if (tile <= 0 || length <= tile) return true; // no tile size: one tile on this axis
  int64_t remainder = limited ? (int64_t)length - tile + overlap[farEdge]
                              : (int64_t)length - tile - trim[nearEdge] - trim[farEdge];
  // In limited mode a tile contains its overlaps, so each further one advances by less than its
  // length.
  int64_t step = limited ? (int64_t)tile - overlap[nearEdge] - overlap[farEdge] : tile;
  int64_t threshold = limited ? (int64_t)tolerance + overlap[farEdge] : tolerance;
  if (remainder <= threshold) return true;
  // Overlaps as large as the tile would never get to the far end of the image.
  if (step <= 0) return false;
  int64_t more = (remainder - threshold + step - 1) / step;
  // The first tile is counted separately, so at most TILE_SIDE_MAX - 1 more may follow.
  if (more >= TILE_SIDE_MAX) return false;
  *count = (int32_t)(1 + more);
  return true;
}

// Works in three stages: tile size and count for each axis, then the table's memory and header,
// then the walk over the grid. With countOnly it stops after the first stage and changes no table.
// With keepPrevious the old table is not reused but stays available as gSavedTileTable. A refused
// tiling returns 0 with the old table still current.
int BuildTileTable(bool keepPrevious, bool countOnly, int32_t* columnsOut, int32_t* rowsOut) {
  bool limited = false;
  TileTable* old = gCurrentTileTable;
  // An earlier table that was not built from a tile size fixes the number of columns and rows; the
  // tile size is then derived from them.
  bool keep = old && !(old->flags & TILES_FROM_SIZE) && old->columns > 0 && old->rows > 0;
  int32_t wanted[2] = {keep ? std::max(1, old->columns) : 1, keep ? std::max(1, old->rows) : 1};
  bool turned = (QuarterTurns(gJobRotation) & 1) != 0;
  int32_t image[2] = {ScaledImageLength(0, turned), ScaledImageLength(1, turned)};
  int32_t crop[4] = {0, 0, image[0], image[1]};
  if (gJobCrop.width || gJobCrop.height)
    ApplyCropBox(&gJobCrop, &crop[0], &crop[1], &crop[2], &crop[3], gJobRotation, false, false);
  int32_t mark[2] = {CropMarks ? 2 * CropMarkSize[0] : 0, CropMarks ? 2 * CropMarkSize[1] : 0};
  int32_t slug = PixelsToPoints(LAYOUT_RUN_VALUE(gSlugHeightPx) * 100, AxisResolution(1));
  bool grid = LayoutHasGridCells();
  const int32_t* overlap = TileOverlap;
  const int32_t* trim = TileTrim;
  int32_t tile[2] = {0, 0}, count[2] = {1, 1}, tolerance[2] = {400, 400};

  for (int axis = 0; axis < 2; ++axis) {
    int nearEdge = axis, farEdge = axis + 2;
    int32_t length = crop[2 + axis];
    int32_t area = grid ? GridSize[axis] : CurrImageArea[axis];
    int32_t size = TileSize[axis];
    // The configured tile and its overlaps do not fit the grid cell, so the cell sets the size.
    // The flag is not reset for the second axis unless the grid is being kept.
    if (grid && GridSize[axis] < TileSize[axis] + overlap[nearEdge] + overlap[farEdge]) {
      size = GridSize[axis];
      limited = true;
    }
    // A thousandth of the length, but at least 4 pt: a length of 720000 gives 720, and one of
    // 100000 gives 400.
    tolerance[axis] = std::max<int32_t>(400, DivideRounded(length / 100, 10));
    int32_t slugHere = (axis == 1 && grid && slug > 0) ? slug : 0;
    if (keep) {
      limited = false;
      int32_t c = wanted[axis];
      bool several = wanted[0] > 1 || wanted[1] > 1;
      int32_t allowance = 0;
      if (several) {
        // Room needed beyond the tile itself. With two tiles each has one inner edge, so one
        // overlap counts; from three on a middle tile needs both. The next two lines cover the
        // outer tiles, which have a trim on one side: two tiles with overlaps of 500 and trims of
        // 1000 need 1500.
        allowance = c >= 3 ? overlap[nearEdge] + overlap[farEdge] : c == 2 ? std::max(overlap[nearEdge], overlap[farEdge]) : 0;
        allowance = std::max(allowance, (c >= 2 ? overlap[farEdge] : 0) + trim[nearEdge]);
        allowance = std::max(allowance, (c >= 2 ? overlap[nearEdge] : 0) + trim[farEdge]);
      }
      // Length 60000 in 3 columns without trims gives 20000. CountAxisTiles then arrives at 3
      // again, since the tolerance takes up small rounding rests.
      size = (length - (c >= 2 ? trim[nearEdge] + trim[farEdge] : 0)) / c;
      int32_t room = area + tolerance[axis] - (several ? mark[axis] : 0) - slugHere;
      if (size + allowance > room || size < MinimumTileSize[axis]) {
        if (!countOnly)
          ReportTilingError(size + allowance > room ? IDS_TILE_EXCEEDS_AREA : IDS_TILE_BELOW_MINIMUM,
                            IDS_CAPTION_TILING_ERROR);
        // The wanted grid does not fit, so both axes start over from the configured tile size: the
        // loop's increment turns -1 into 0. Clearing keep prevents a second restart.
        keep = false;
        axis = -1;
        continue;
      }
    } else {
      // Here the size still includes overlaps and trims; they come off tile by tile when the grid
      // is walked.
      if (limited) size = area - mark[axis];
      size -= slugHere;
    }
    if (!CountAxisTiles(length, size, limited, tolerance[axis], overlap, trim, axis, &count[axis])) {
      if (!countOnly) ReportTilingError(IDS_TILING_REFUSED, IDS_CAPTION_TILING_ERROR);
      return 0;
    }
    tile[axis] = size > 0 ? size : length;
  }
  if (countOnly) {
    if (columnsOut) *columnsOut = count[0];
    if (rowsOut) *rowsOut = count[1];
    return 1;
  }

  uint32_t total = (uint32_t)(count[0] * count[1]);
  TileTable* saved = nullptr;
  if (keepPrevious && old) {
    // The table saved earlier is about to lose its global pointer, so it is freed now, unless an
    // item still prints from it.
    if (gSavedTileTable && gSavedTileTable != old && !IsTileTableReferenced(gSavedTileTable, -1))
      free(gSavedTileTable);
    gSavedTileTable = saved = old;
  }
  // A table with the same number of tiles is reused in place, so the items that point to it need
  // no change.
  TileTable* table = (!keepPrevious && old && old->count == total) ? old : AllocTileTable(total);
  if (!table) {
    if (keepPrevious) gSavedTileTable = nullptr;
    ReportTilingError(IDS_MEMORY_ALLOCATION_ABORT, IDS_CAPTION_TILING_ERROR);
    return 0;
  }
  if (table != old && old && !keepPrevious) {
    // The items are moved over first; the free would otherwise leave them with a dead pointer.
    ReplaceTileTable(old, table);
    free(old);
  }
  // This also wipes the header of a reused table, so count and records are set again. The old
  // column and row numbers were read into wanted beforehand.
  memset(table, 0, sizeof *table + total * sizeof(TileRecord));
  table->count = total;
  table->records = (TileRecord*)(table + 1);
  table->columns = count[0];
  table->rows = count[1];
  // Recorded for the next build: a table made from a tile size is computed anew, while any other
  // keeps its columns and rows.
  table->flags = keep ? 0 : TILES_FROM_SIZE;
  table->tileSize[0] = tile[0];
  table->tileSize[1] = tile[1];
  memcpy(table->overlap, TileOverlap, sizeof table->overlap);
  memcpy(table->trim, TileTrim, sizeof table->trim);
  // Stored along the image's own axes, so a quarter turn swaps the two output lengths back.
  table->imageSize[0] = turned ? image[1] : image[0];
  table->imageSize[1] = turned ? image[0] : image[1];
  table->scale[0] = gJobScaleX == 10000 ? 0 : gJobScaleX;
  table->scale[1] = gJobScaleY == 10000 ? 0 : gJobScaleY;
  table->rotation = gJobRotation;
  table->pageSize[0] = (int32_t)gJobPageSize.scaledWidth;
  table->pageSize[1] = (int32_t)gJobPageSize.scaledHeight;
  gCurrentTileTable = table;

  // With an equal count the records are taken over whole, including edited rectangles and the
  // selection, and the grid is not walked. Only the header is new.
  if (keepPrevious && saved && saved->count == total) {
    memcpy(table->records, saved->records, total * sizeof(TileRecord));
    return 1;
  }
  int32_t startX = crop[0] + trim[0], startY = crop[1] + trim[1];
  // In limited mode the far trims are not taken off here but from the last column and row, inside
  // the loop.
  int32_t rightLimit = crop[0] + crop[2] - (limited ? 0 : trim[2]);
  int32_t bottomLimit = crop[1] + crop[3] - (limited ? 0 : trim[3]);
  int32_t x = startX, y = startY;
  int lastColumn = count[0] - 1, lastRow = count[1] - 1;
  for (int row = 0, visit = 0; row <= lastRow; ++row) {
    for (int column = 0; column <= lastColumn; ++column, ++visit) {
      // Order 1002 numbers down the columns, otherwise along the rows. In a grid of 3 columns and
      // 2 rows, the first tile of the second row is index 1 in the former case and 3 in the
      // latter.
      int d = TileOrder == 1002 ? row + column * count[1] : visit;
      TileRecord& r = table->records[d];
      r.position = (uint32_t)row | ((uint32_t)column << TILE_COLUMN_SHIFT);
      if (column == 0) r.position |= TILE_LEFT_EDGE;
      if (row == 0) r.position |= TILE_TOP_EDGE;
      if (row == lastRow) r.position |= TILE_BOTTOM_EDGE;
      if (column == lastColumn) r.position |= TILE_RIGHT_EDGE;
      // The start as computed; a tile that a resize has emptied is put back here.
      r.homeX = x;
      r.homeY = y;
      int32_t height = tile[1];
      // With a cell of 30000, overlaps of 500 and trims of 200, the first of several rows gets
      // 30000 - 500 - 200 = 29300 and a middle row 29000.
      if (limited) height -= (row != lastRow ? overlap[3] : 0) + (row == 0 ? trim[1] : overlap[1]);
      // The last row absorbs a thin rest and is clipped at the bottom.
      if (y + height >= bottomLimit - tolerance[1] || row == lastRow) height = bottomLimit - y;
      // A trim larger than what is left would make the height negative; the tile gets 2 pt
      // instead.
      if (limited && row == lastRow && (height -= trim[3]) < 0) height = 200;
      int32_t width = tile[0];
      if (limited) width -= (column != lastColumn ? overlap[2] : 0) + (column == 0 ? trim[0] : overlap[0]);
      if (x + width > rightLimit || column == lastColumn) width = rightLimit - x;
      if (limited && column == lastColumn && (width -= trim[2]) < 0) width = 200;
      int32_t rect[4] = {x, y, width, height};
      r.x = x, r.y = y, r.width = width, r.height = height;
      r.crop = TileRectToCropBox(gJobRotation, image[0], image[1], rect);
      // The height depends only on the row, so the last column's value moves y on for the whole
      // row.
      if (column == lastColumn) {
        x = startX;
        y += height;
      } else {
        x += width;
      }
    }
  }
  return 1;
}

// The share in 1/10000, rounded to nearest: 1 of 3 gives 3333 and 2 of 3 gives 6667. Zero or
// negative input gives 0, and the result is capped at CROP_FULL. The product is formed in 64 bits
// because a length times 20000 can overflow 32.
static uint16_t CropShare(int32_t value, int32_t reference) {
  if (reference <= 0 || value <= 0) return 0;
  int64_t share = ((int64_t)value * 10000 * 2 + reference) / (2 * (int64_t)reference);
  return (uint16_t)std::min<int64_t>(share, CROP_FULL);
}

// The rectangle and the extents must both be in output orientation. The shares are formed there,
// and the box is then turned by the rotation's quarter turns.
ImageCropBox TileRectToCropBox(int rotation, int32_t width, int32_t height, const int32_t rect[4]) {
  ImageCropBox box = {CropShare(rect[0], width), CropShare(rect[1], height), CropShare(rect[2], width),
                      CropShare(rect[3], height)};
  RotateCropBox(&box, QuarterTurns(rotation), true);
  return box;
}

// Updates the crop box only; the record's x, y, width and height have to be set by the caller, or
// the two forms disagree.
void SetTileRect(TileTable* table, int32_t tile, int rotation, int32_t width, int32_t height, const int32_t rect[4]) {
  if (!table || tile < 0 || (uint32_t)tile >= table->count) return;
  table->records[tile].crop = TileRectToCropBox(rotation, width, height, rect);
}

// The allowance of each output edge: the trim where the tile lies on the
// outer edge of the tiling, else the overlap.
static void EdgeAllowances(const TileTable* table, const TileRecord* record, int32_t out[4]) {
  // Left, top, right, bottom is also the index order of the trim and overlap arrays, so an axis
  // finds its two edges at axis and axis + 2.
  static const uint32_t kEdgeBits[4] = {TILE_LEFT_EDGE, TILE_TOP_EDGE, TILE_RIGHT_EDGE, TILE_BOTTOM_EDGE};
  for (int edge = 0; edge < 4; ++edge)
    out[edge] = (record->position & kEdgeBits[edge]) ? table->trim[edge] : table->overlap[edge];
}

// Expects left, top, right and bottom, not a width and height. The result may reach beyond the
// image, and it is not clamped here.
void AddTileEdgeMargins(const TileTable* table, const TileRecord* record, int32_t rect[4], int quarterTurns) {
  int32_t a[4];
  EdgeAllowances(table, record, a);
  enum { L, T, R, B };
  // The edge flags describe the output, so for an unrotated rectangle each allowance moves to
  // another side: at one quarter turn the left allowance extends the top.
  switch (quarterTurns & 3) {
  case 0: rect[L] -= a[L], rect[R] += a[R], rect[T] -= a[T], rect[B] += a[B]; break;
  case 1: rect[T] -= a[L], rect[B] += a[R], rect[R] += a[T], rect[L] -= a[B]; break;
  case 2: rect[R] += a[L], rect[L] -= a[R], rect[B] += a[T], rect[T] -= a[B]; break;
  case 3: rect[B] += a[L], rect[T] -= a[R], rect[L] -= a[T], rect[R] += a[B]; break;
  }
}

// The sum for both edges of the axis: a tile in the first of several columns with a left trim of
// 200 and a right overlap of 500 gives 700. An invalid tile gives 0.
int32_t GetTileEdgeAllowance(const TileTable* table, int32_t tile, int axis) {
  if (!table || tile < 0 || (uint32_t)tile >= table->count) return 0;
  int32_t a[4];
  EdgeAllowances(table, &table->records[tile], a);
  return a[axis & 1] + a[(axis & 1) + 2];
}

// The flags decide what destination receives: an ImageCropBox with asCropBox, x, y, width and
// height without margins, or left, top, right and bottom with them. For an invalid tile a crop box
// is zeroed, while a rectangle is left untouched.
int GetTileCropRect(TileTable* table, int32_t tile, void* destination, int rotation, int asCropBox, int withMargins,
                    int unrotated) {
  if (!table || tile < 0 || (uint32_t)tile >= table->count) {
    if (asCropBox && destination) *(ImageCropBox*)destination = ImageCropBox{};
    return 0;
  }
  const TileRecord& record = table->records[tile];
  if (asCropBox && !withMargins) {
    *(ImageCropBox*)destination = record.crop;
    return 1;
  }
  int turns = QuarterTurns(rotation);
  bool turned = (turns & 1) && !unrotated;
  // unrotated keeps the image's own axes even at an odd quarter turn; otherwise the extents are
  // swapped to match the output.
  int32_t extent[2] = {table->imageSize[turned ? 1 : 0], table->imageSize[turned ? 0 : 1]};
  int32_t x = 0, y = 0, w = extent[0], h = extent[1];
  ApplyCropBox(&record.crop, &x, &y, &w, &h, unrotated ? 0 : rotation, false, false);
  if (!withMargins) {
    int32_t* out = (int32_t*)destination;
    out[0] = x, out[1] = y, out[2] = w, out[3] = h;
    return 1;
  }
  int32_t rect[4] = {x, y, x + w, y + h};
  AddTileEdgeMargins(table, &record, rect, unrotated ? turns : 0);
  if (!asCropBox) {
    memcpy(destination, rect, sizeof rect);
    return 1;
  }
  // Margins on the outer tiles can reach past the image, and a crop box cannot express that, so
  // the rectangle is cut to the image first.
  rect[0] = std::max(0, rect[0]);
  rect[1] = std::max(0, rect[1]);
  rect[2] = std::min(extent[0], rect[2]);
  rect[3] = std::min(extent[1], rect[3]);
  int32_t box[4] = {rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]};
  *(ImageCropBox*)destination = TileRectToCropBox(unrotated ? 0 : rotation, extent[0], extent[1], box);
  return 1;
}

// The right and bottom values are inclusive: x = 10 with a width of 50 gives 59. A tile with an
// empty crop has no bounds and returns false with a zeroed rectangle.
bool GetTileBounds(int32_t tile, int rotation, const TileTable* table, int32_t rect[4]) {
  rect[0] = rect[1] = rect[2] = rect[3] = 0;
  if (!table || tile < 0 || (uint32_t)tile >= table->count) return false;
  const ImageCropBox& crop = table->records[tile].crop;
  if (!crop.width || !crop.height) return false;
  int32_t x = 0, y = 0, w = table->previewSize[0], h = table->previewSize[1];
  ApplyCropBox(&crop, &x, &y, &w, &h, rotation, false, false);
  rect[0] = x, rect[1] = y, rect[2] = x + w - 1, rect[3] = y + h - 1;
  return true;
}

// One quarter turn counterclockwise: the top edge becomes the left and the right edge the top. Row
// and column stay as they are, and four calls restore the flags.
void RotateTileEdgeFlags(TileRecord* record) {
  uint32_t p = record->position;
  uint32_t edges = ((p & TILE_TOP_EDGE) ? TILE_LEFT_EDGE : 0) | ((p & TILE_RIGHT_EDGE) ? TILE_TOP_EDGE : 0) |
                   ((p & TILE_BOTTOM_EDGE) ? TILE_RIGHT_EDGE : 0) | ((p & TILE_LEFT_EDGE) ? TILE_BOTTOM_EDGE : 0);
  record->position = (p & ~TILE_EDGES) | edges;
}

// Gives the record the row, column and edge flags of the tile opposite through the centre of the
// grid: in 4 columns and 3 rows, column 1 row 0 becomes column 2 row 2. Rectangle and crop do not
// change.
void MirrorTilePosition(TileTable* table, int32_t tile) {
  if (!table || tile < 0 || (uint32_t)tile >= table->count) return;
  TileRecord& record = table->records[tile];
  int column = table->columns - 1 - Column(record.position);
  int row = table->rows - 1 - Row(record.position);
  for (uint32_t i = 0; i < table->count; ++i) {
    const TileRecord& other = table->records[i];
    if (Column(other.position) != column || Row(other.position) != row) continue;
    // The centre tile of an odd grid is its own opposite and needs no change.
    if ((int32_t)i == tile) return;
    uint32_t edges = other.position & TILE_EDGES;
    record.position = (record.position & ~(TILE_EDGES | TILE_ROW_MASK | (TILE_ROW_MASK << TILE_COLUMN_SHIFT))) |
                      edges | (uint32_t)row | ((uint32_t)column << TILE_COLUMN_SHIFT);
    return;
  }
}

int TurnTileForPrinting(TileTable* table, int32_t tile) {
  if (!table || tile < 0 || (uint32_t)tile >= table->count) return 0;
  TileRecord& record = table->records[tile];
  // Only tiles in odd columns, counted from 0, are turned. A tile that is already turned is
  // refused, because a second pass would overwrite the saved position with the mirrored one.
  if (!(Column(record.position) & 1) || (record.position & TILE_TURNED)) return 0;
  // The selection bit is left out, since the selection may change while the tile is turned.
  record.positionBeforeTurn = record.position & ~TILE_NOT_SELECTED;
  MirrorTilePosition(table, tile);
  record.position |= TILE_TURNED;
  return 1;
}

void RestoreTurnedTile(TileTable* table, int32_t tile) {
  if (!table || tile < 0 || (uint32_t)tile >= table->count) return;
  TileRecord& record = table->records[tile];
  if (!(record.position & TILE_TURNED)) return;
  // Combines the old position with the present selection. The turned flag disappears by itself,
  // because the position was saved before it was set.
  record.position = record.positionBeforeTurn | (record.position & TILE_NOT_SELECTED);
  record.positionBeforeTurn = 0;
}

// Looks strictly after the given tile, so -1 starts at the first one. Only the selection is
// tested; a tile with an empty crop can still be returned, and callers have to skip it.
int32_t NextPrintableTile(int32_t tile) {
  TileTable* table = gCurrentTileTable;
  if (!table) return -1;
  if (tile >= (int32_t)table->count) return -1;
  for (uint32_t i = tile < 0 ? 0 : (uint32_t)tile + 1; i < table->count; ++i)
    if (!(table->records[i].position & TILE_NOT_SELECTED)) return (int32_t)i;
  return -1;
}

// last is inclusive: 2 counts among tiles 0, 1 and 2, and a negative value covers the whole table.
// Tiles with an empty crop are left out.
int CountTiles(const TileTable* table, int32_t last, bool selectedOnly) {
  if (!table) return 0;
  uint32_t end = last < 0 ? table->count : std::min<uint32_t>(table->count, (uint32_t)last + 1);
  int n = 0;
  for (uint32_t i = 0; i < end; ++i) {
    const TileRecord& r = table->records[i];
    if (r.crop.height && (!selectedOnly || !(r.position & TILE_NOT_SELECTED))) ++n;
  }
  return n;
}

static bool SameFile(const LayoutItem* a, const LayoutItem* b) { return lstrcmpiA(a->path, b->path) == 0; }

static bool IsLiveTile(const LayoutItem* item) {
  return (item->flags & (ITEM_REMOVED | ITEM_TILED)) == ITEM_TILED;
}

// Gives the item the next tile of its file that is not yet printed, or 0 when none is left. An
// item that is already tiled starts from its own tile instead. The item is changed only on
// success.
int AssignNextTile(int a, const LayoutItem* given) {
  if (!gCurrentLayout || a < 0 || a >= gCurrentLayout->itemCount) return 0;
  LayoutItem* item = LayoutItemAt(a);
  int32_t start = (item->flags & ITEM_TILED) ? item->tileIndex : given ? given->tileIndex : 0;
  int owner = -1;
  TileTable* table = given ? given->tileTable : item->tileTable;
  if (!(item->flags & ITEM_TILED)) {
    int32_t highest = -1;
    auto search = [&](LayoutItem* items, int count, bool current) {
      for (int i = 0; i < count; ++i) {
        LayoutItem* other = &items[i];
        // Items belong together when they print from the same path, compared without regard to
        // case; the item being assigned is not counted.
        if ((current && i == a) || !IsLiveTile(other) || !SameFile(other, item)) continue;
        highest = std::max<int32_t>(highest, other->tileIndex);
        if (!table) table = other->tileTable;
        // Only an item of the current layout can be the owner, because the owner is stored as an
        // index into it.
        if (current && !(other->flags & ITEM_SHARES_TILE_TABLE)) owner = i;
      }
    };
    for (SavedLayout* node = gSavedLayouts; node; node = node->next) search(node->items, node->itemCount, false);
    search(gCurrentLayout->items, gCurrentLayout->itemCount, true);
    if (highest >= 0) start = highest;
    TileTable* kept = gCurrentTileTable;
    gCurrentTileTable = table;
    // Continues after the highest tile in use and does not fill gaps: with tiles 0 and 3 placed,
    // the search starts at 4. With none placed, stepping back by one makes the start tile itself a
    // candidate.
    start = NextPrintableTile(highest >= 0 ? start : start - 1);
    gCurrentTileTable = kept;
  }
  if (!table) return 0;
  for (int32_t t = start; t >= 0 && (uint32_t)t < table->count;) {
    if (table->records[t].crop.height) {
      item->flags |= ITEM_TILED;
      if (owner >= 0) {
        item->flags |= ITEM_SHARES_TILE_TABLE;
        item->tileTableOwner = owner;
        // The item takes the table of its owner, so that both print from the same one.
        table = LayoutItemAt(owner)->tileTable;
      }
      item->tileTable = table;
      item->tileIndex = (uint16_t)t;
      return 1;
    }
    TileTable* kept = gCurrentTileTable;
    gCurrentTileTable = table;
    t = NextPrintableTile(t);
    gCurrentTileTable = kept;
  }
  return 0;
}

// The current layout is searched only while no saved one is shown; the nodes are searched in
// either case. The table returned still belongs to the layouts and must not be freed by the
// caller.
TileTable* FindTileTableForFile(const char* path) {
  auto search = [&](LayoutItem* items, int count) -> TileTable* {
    for (int i = 0; i < count; ++i)
      if (IsLiveTile(&items[i]) && items[i].tileTable && lstrcmpiA(items[i].path, path) == 0)
        return items[i].tileTable;
    return nullptr;
  };
  if (gCurrentLayout && !gShownSavedLayout)
    if (TileTable* t = search(gCurrentLayout->items, gCurrentLayout->itemCount)) return t;
  for (SavedLayout* node = gSavedLayouts; node; node = node->next)
    if (TileTable* t = search(node->items, node->itemCount)) return t;
  return nullptr;
}

// Item n does not count as a sharer of its own table, but its sharing flag alone is enough for a
// yes.
int IsTileTableShared(int n, bool inSavedLayouts) {
  if (!gCurrentLayout || n < 0 || n >= gCurrentLayout->itemCount) return 0;
  const LayoutItem* item = LayoutItemAt(n);
  if (!item->tileTable) return 0;
  if (item->flags & ITEM_SHARES_TILE_TABLE) return 1;
  for (int i = 0; i < gCurrentLayout->itemCount; ++i)
    if (i != n && IsLiveTile(LayoutItemAt(i)) && LayoutItemAt(i)->tileTable == item->tileTable) return 1;
  if (inSavedLayouts)
    for (SavedLayout* node = gSavedLayouts; node; node = node->next)
      for (int i = 0; i < node->itemCount; ++i)
        if (IsLiveTile(&node->items[i]) && node->items[i].tileTable == item->tileTable) return 1;
  return 0;
}

// An overlap or trim given in output space, in the job's own space.
static int32_t ToJobSpace(int32_t value, double outputDpi, double jobDpi, int32_t scale) {
  double v = outputDpi * ((double)value * 10000.0) / (jobDpi * 0.01 * scale);
  int32_t r = (int32_t)v;
  if (v - r > 0.5) ++r;
  return r;
}

int GetTileClipPoints(TileTable* table, int32_t tile, int rotation, const int32_t scales[2], const JobHeader* header,
                      const JobRecord* record, TileClipRect* out) {
  if (!table || tile < 0 || (uint32_t)tile >= table->count) return 0;
  // Overlaps, trims and image size are overwritten in the table itself, so that the shared helpers
  // compute with them. The copy puts them back at the end; a new return in between would have to
  // do the same.
  TileTable kept = *table;
  for (int axis = 0; axis < 2; ++axis) {
    int32_t scale = scales ? scales[axis] : 0;
    if (!scale || scale == 10000) continue;
    double outputDpi = AxisResolution(axis) * 100.0;
    double jobDpi = (record->kind & JOB_PAGE_DESCRIPTION) ? 0 : (axis ? record->yDpi : record->xDpi) * 100.0;
    uint8_t unit = axis ? record->heightUnit : record->widthUnit;
    if (unit == JOBUNIT_MM && header) {
      double headerDpi = axis ? header->yResolution : header->xResolution;
      jobDpi = (double)(int32_t)(headerDpi * 1000.0) * 2.54;
    }
    // Without a job resolution the output's is used for both, so that only the scale has an
    // effect.
    if (jobDpi <= 0) jobDpi = outputDpi;
    for (int edge = axis; edge < 4; edge += 2) {
      table->overlap[edge] = ToJobSpace(table->overlap[edge], outputDpi, jobDpi, scale);
      table->trim[edge] = ToJobSpace(table->trim[edge], outputDpi, jobDpi, scale);
    }
  }
  double rect[4];
  const TileRecord& tileRecord = table->records[tile];
  if (QuarterTurns(rotation) == 0 && kept.imageSize[0] > 0 && kept.imageSize[1] > 0) {
    // Unturned: the tile's own rectangle taken to the page's space, exact
    // (its crop box is only good to 1/100 % of the image).
    double sx = (double)kept.pageSize[0] / kept.imageSize[0], sy = (double)kept.pageSize[1] / kept.imageSize[1];
    int32_t a[4];
    EdgeAllowances(table, &tileRecord, a);
    // With a page 50000 wide and an image 100000 wide, the factor is 0.5, so a tile at x = 20000
    // starts at 10000 less its left allowance.
    rect[0] = tileRecord.x * sx - a[0];
    rect[1] = tileRecord.y * sy - a[1];
    rect[2] = (tileRecord.x + tileRecord.width) * sx + a[2];
    rect[3] = (tileRecord.y + tileRecord.height) * sy + a[3];
  } else {
    // With the page size in place of the image size, GetTileCropRect turns the crop shares
    // directly into page lengths.
    table->imageSize[0] = table->pageSize[0];
    table->imageSize[1] = table->pageSize[1];
    int32_t r[4];
    GetTileCropRect(table, tile, r, rotation, 0, 1, 1);
    for (int i = 0; i < 4; ++i) rect[i] = r[i];
  }
  // Changes 1/100 pt to points and the origin from top left to bottom left: on a page 84200 high,
  // a lower edge at 30000 gives y = 542.
  out->x = rect[0] * 0.01;
  out->y = (table->pageSize[1] - rect[3]) * 0.01;
  out->width = (rect[2] - rect[0]) * 0.01;
  out->height = (rect[3] - rect[1]) * 0.01;
  kept.records = table->records;
  *table = kept;
  return 1;
}

// Takes up to ten pairs of first and last tile, counted from 0 and inclusive. A first value of -1
// ends the list, and other negative values are skipped. The pairs 0-2 and 5-5 select tiles 0, 1, 2
// and 5; without a usable pair all tiles are selected.
void ApplyTileSelection(TileTable* table, const int32_t ranges[20]) {
  if (!table) return;
  bool any = false;
  for (int i = 0; i < 10 && ranges[2 * i] != -1; ++i)
    if (ranges[2 * i] >= 0) any = true;
  for (uint32_t t = 0; t < table->count; ++t) {
    bool selected = !any;
    for (int i = 0; any && i < 10 && ranges[2 * i] != -1; ++i)
      if (ranges[2 * i] >= 0 && (int32_t)t >= ranges[2 * i] && (int32_t)t <= ranges[2 * i + 1]) selected = true;
    if (selected)
      table->records[t].position &= ~TILE_NOT_SELECTED;
    else
      table->records[t].position |= TILE_NOT_SELECTED;
  }
}

// Writes the selection as text with numbers counted from 1: tiles 0, 1, 2 and 4 give "1-3,5".
void FormatTileSelection(const TileTable* table, char* out, size_t size) {
  if (!size) return;
  out[0] = 0;
  if (!table) return;
  int32_t runs[10][2];
  int n = 0;
  for (uint32_t t = 0; t < table->count; ++t) {
    if (table->records[t].position & TILE_NOT_SELECTED) continue;
    if (n > 0 && runs[n - 1][1] == (int32_t)t - 1) {
      runs[n - 1][1] = (int32_t)t;
    } else if (n == 10) {
      // There is room for ten runs, as many as ApplyTileSelection reads. An eleventh extends the
      // tenth to the last tile, so the text then also covers unselected tiles in between.
      runs[9][1] = (int32_t)table->count - 1;
      break;
    } else {
      runs[n][0] = runs[n][1] = (int32_t)t;
      ++n;
    }
  }
  size_t used = 0;
  for (int i = 0; i < n && used < size; ++i) {
    // snprintf returns the full length even when it had to cut the text, so used can pass size;
    // the loop condition then ends the output before size - used could wrap around.
    int written = runs[i][0] == runs[i][1]
                      ? snprintf(out + used, size - used, "%s%d", i ? "," : "", runs[i][0] + 1)
                      : snprintf(out + used, size - used, "%s%d-%d", i ? "," : "", runs[i][0] + 1, runs[i][1] + 1);
    if (written < 0) break;
    used += (size_t)written;
  }
}
