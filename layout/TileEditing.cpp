// Editing single tiles: a tile resized or moved with the mouse in the preview
// or by typed sizes in the Change Tiles dialog, its neighbours following, and
// the edit copy the dialog works on (the tiles' rectangles, their selection
// and a backup of the table to go back to).
//
// Lengths are 1/100 pt in output orientation, from the scaled image's top left.
#include "layout/Tiling.h"
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include "layout/LayoutInternal.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"

TileEditCopy* gTileEditCopy;

enum { RESIZE_PASSES_MAX = 8 }; // a tile absorbing a neighbour's rest restarts the pass, at most this often

static int Row(uint32_t position) { return (int)(position & TILE_ROW_MASK); }
static int Column(uint32_t position) { return (int)((position >> TILE_COLUMN_SHIFT) & TILE_ROW_MASK); }
static int QuarterTurns(int rotation) { return NormalizeQuarterTurns(rotation, true) & 3; }

// The tile's x, y, width and height: the edit copy's current rectangle, or
// the record's own.
static int32_t* TileRect(TileTable* table, TileEditCopy* copy, uint32_t tile) {
  return copy ? copy->current + 4 * tile : &table->records[tile].x;
}

static int32_t ImageExtent(const TileTable* table, int axis, int rotation) {
  bool odd = (QuarterTurns(rotation) & 1) != 0;
  return table->imageSize[odd ? 1 - axis : axis];
}

static int32_t PreviewExtent(const TileTable* table, int axis, int rotation) {
  bool odd = (QuarterTurns(rotation) & 1) != 0;
  return table->previewSize[odd ? 1 - axis : axis];
}

// The length a tile may have on an axis: the image area (or grid cell) less
// the cut marks, the slug and the tile's allowances.
static int32_t UsableTileLength(const TileTable* table, uint32_t tile, int axis, int rotation) {
  int32_t marks = 0;
  if (CropMarks)
    marks = 2 * CropMarkSize[axis] + std::max(0, CropMarkSpace[axis]) + std::max(0, CropMarkSpace[axis + 2]);
  int32_t overlap[4];
  for (int i = 0; i < 4; ++i) overlap[i] = TileOverlap[(QuarterTurns(rotation) + i) % 4];
  uint32_t position = table->records[tile].position;
  if (LayoutHasGridCells()) {
    int32_t slug = axis == 1 && Slugs ? SlugHeight : 0;
    return GridSize[axis] - marks - slug - GetTileEdgeAllowance(table, (int32_t)tile, axis);
  }
  bool nearEdge = (position & (axis ? TILE_TOP_EDGE : TILE_LEFT_EDGE)) != 0;
  bool farEdge = (position & (axis ? TILE_BOTTOM_EDGE : TILE_RIGHT_EDGE)) != 0;
  int32_t usable = CurrImageArea[axis] - marks - overlap[axis] - overlap[axis + 2];
  if (nearEdge) usable += overlap[axis];
  if (farEdge) usable += overlap[axis + 2];
  return usable;
}

static bool Restricted(int axis) {
  return RestrictTileSize == RESTRICT_ALL || RestrictTileSize == (axis ? RESTRICT_ROW : RESTRICT_COLUMN);
}

// Stores a changed rectangle: the record's crop box, or the edit copy's
// change bits.
static void StoreTile(TileTable* table, TileEditCopy* copy, uint32_t tile, int axis, int rotation) {
  if (copy) {
    copy->changes[tile] |= axis ? 2u : 1u;
    return;
  }
  int32_t extent[2] = {ImageExtent(table, 0, rotation), ImageExtent(table, 1, rotation)};
  SetTileRect(table, (int32_t)tile, rotation, extent[0], extent[1], &table->records[tile].x);
}

static void MarkEdited(TileTable* table, TileEditCopy* copy, int axis) {
  if (RestrictTileSize != (axis ? RESTRICT_COLUMN : RESTRICT_ROW)) return;
  if (copy)
    copy->state |= TILEEDIT_SIZES_EDITED;
  else
    table->flags |= TILES_EDITED;
}

int32_t DistanceToNextTileLine(TileTable* table, TileEditCopy* copy, uint32_t tile, int edge, int rotation) {
  if (!table || tile >= table->count) return 0;
  int axis = (edge == 1 || edge == 3) ? 1 : 0;
  uint32_t position = table->records[tile].position;
  int next = (axis ? Row(position) : Column(position)) + 1;
  bool found = false;
  int32_t nearest = 0;
  for (uint32_t i = 0; i < table->count; ++i) {
    uint32_t p = table->records[i].position;
    if ((axis ? Row(p) : Column(p)) != next) continue;
    int32_t start = TileRect(table, copy, i)[axis];
    if (!found || start < nearest) nearest = start;
    found = true;
  }
  if (!found) nearest = ImageExtent(table, axis, rotation);
  return nearest - TileRect(table, copy, tile)[axis];
}

// Resizes one edge of a tile to newSize and lets its neighbours follow;
// returns the first adjacent tile that followed a shrink (and whether it was
// empty before), or -1.
static int ResizeEdge(TileTable* table, TileEditCopy* copy, uint32_t tile, int axis, bool nearEdge, int32_t newSize,
                      int rotation, bool* adjacentWasEmpty = nullptr) {
  int32_t* own = TileRect(table, copy, tile);
  int32_t oldStart = own[axis], oldSize = own[2 + axis];
  int32_t usable = UsableTileLength(table, tile, axis, rotation);
  uint32_t position = table->records[tile].position;
  int line = axis ? Row(position) : Column(position);   // the tile's own line
  int across = axis ? Column(position) : Row(position); // its place along the line
  int firstAdjacent = -1;
  for (int pass = 0; pass < RESIZE_PASSES_MAX; ++pass) {
    int32_t start = nearEdge ? std::max(0, oldStart + oldSize - newSize) : oldStart;
    int32_t end = start + newSize;
    bool grows = newSize > oldSize;
    bool restart = false;
    own[axis] = start;
    own[2 + axis] = newSize;
    StoreTile(table, copy, tile, axis, rotation);
    MarkEdited(table, copy, axis);
    for (uint32_t i = 0; i < table->count && !restart; ++i) {
      if (i == tile) continue;
      uint32_t p = table->records[i].position;
      int otherLine = axis ? Row(p) : Column(p);
      bool linked = Restricted(axis) || (axis ? Column(p) : Row(p)) == across;
      int32_t* r = TileRect(table, copy, i);
      int32_t sizeBefore = r[2 + axis];
      if (otherLine == line) {
        if (Restricted(axis)) {
          r[axis] = start, r[2 + axis] = newSize;
          StoreTile(table, copy, i, axis, rotation);
        }
        continue;
      }
      if (!linked) continue;
      int32_t otherStart = r[axis], otherEnd = r[axis] + r[2 + axis];
      int32_t size;
      if (nearEdge && (otherLine == line - 1 || (grows && otherLine < line && otherEnd > start))) {
        size = std::max(0, start - otherStart);
        if (size == r[2 + axis]) continue;
        r[2 + axis] = size;
      } else if (!nearEdge && (otherLine == line + 1 || (grows && otherLine > line && otherStart < end))) {
        // An empty tile reaches to the next line (or the image's far edge).
        if (r[2 + axis] == 0) otherEnd = otherStart + DistanceToNextTileLine(table, copy, i, axis, rotation);
        size = std::max(0, otherEnd - end);
        if (r[axis] == end && size == r[2 + axis]) continue;
        r[axis] = end;
        r[2 + axis] = size;
        if (size < 1) { // back home
          const TileRecord& record = table->records[i];
          r[axis] = axis ? record.homeY : record.homeX;
        }
      } else {
        continue;
      }
      if (firstAdjacent < 0 && (otherLine == line - 1 || otherLine == line + 1)) {
        firstAdjacent = (int)i;
        if (adjacentWasEmpty) *adjacentWasEmpty = sizeBefore == 0;
      }
      // A rest below the minimum goes to the resized tile when it has room.
      if (size > 0 && size < MinimumTileSize[axis] && newSize + size <= usable) {
        r[2 + axis] = 0;
        StoreTile(table, copy, i, axis, rotation);
        newSize += size;
        restart = true;
        break;
      }
      StoreTile(table, copy, i, axis, rotation);
    }
    if (!restart) break;
  }
  return newSize < oldSize ? firstAdjacent : -1;
}

int ResizeTile(int32_t tile, int edge, const int32_t rect[4], TileEditCopy* copy) {
  TileTable* table = gCurrentTileTable;
  if (!table || tile < 0 || (uint32_t)tile >= table->count) return 0;
  int rotation = table->rotation;
  bool move = edge < 0;
  int axis = move ? (-edge - 1) & 1 : (edge == 1 || edge == 3) ? 1 : 0;
  int32_t* own = TileRect(table, copy, (uint32_t)tile);
  int32_t extent = ImageExtent(table, axis, rotation);
  int32_t usable = UsableTileLength(table, (uint32_t)tile, axis, rotation);
  int32_t newSize;
  if (copy) {
    // A typed size reaches at most the image's far edge; a near edge (the
    // last column or row) moves toward the image's start and keeps the end.
    bool nearEdge = edge == 0 || edge == 3;
    int32_t room = nearEdge ? own[axis] + own[2 + axis] : extent - own[axis];
    newSize = std::min(std::min(copy->typed[axis], usable), room);
  } else {
    int32_t preview = PreviewExtent(table, axis, rotation);
    if (preview <= 0 || !rect) return 0;
    int32_t length = rect[axis + 2] - rect[axis] + 1;
    newSize = DivideRounded((int32_t)((int64_t)length * extent * 10 / preview), 10);
    newSize = std::max(0, std::min(newSize, usable));
  }
  if (move) {
    // A move: the near edge goes to the new start, then the far edge keeps
    // the tile's size.
    int32_t preview = PreviewExtent(table, axis, rotation);
    if (preview <= 0 || !rect) return 0;
    int32_t size = own[2 + axis], end = own[axis] + size;
    int32_t start = DivideRounded((int32_t)((int64_t)rect[axis] * extent * 10 / preview), 10);
    start = std::max(0, std::min(start, extent - size));
    if (start == own[axis]) return 1;
    ResizeEdge(table, copy, (uint32_t)tile, axis, true, end - start, rotation);
    ResizeEdge(table, copy, (uint32_t)tile, axis, false, size, rotation);
    TileRecord& record = table->records[tile];
    (axis ? record.homeY : record.homeX) = own[axis];
  } else {
    if (newSize == own[2 + axis]) return 1;
    bool nearEdge = edge == 0 || edge == 3;
    bool wasEmpty = false;
    int adjacent = ResizeEdge(table, copy, (uint32_t)tile, axis, nearEdge, newSize, rotation, &wasEmpty);
    if (adjacent >= 0) {
      // The neighbour that followed may now be longer than it may be, or an
      // empty one got a size: it is resized in turn, its own neighbours
      // following.
      int32_t* r = TileRect(table, copy, (uint32_t)adjacent);
      int32_t limit = UsableTileLength(table, (uint32_t)adjacent, axis, rotation);
      if (r[2 + axis] > limit || (wasEmpty && r[2 + axis] > 0))
        ResizeEdge(table, copy, (uint32_t)adjacent, axis, nearEdge, std::min(r[2 + axis], limit), rotation);
    }
  }
  if (copy) {
    // The last line of the image on that axis must still reach its far edge.
    for (uint32_t i = 0; i < table->count; ++i) {
      uint32_t p = table->records[i].position;
      if (!(p & (axis ? TILE_BOTTOM_EDGE : TILE_RIGHT_EDGE))) continue;
      const int32_t* r = TileRect(table, copy, i);
      if (r[axis] + r[2 + axis] + table->trim[axis + 2] < extent)
        ShowMessageBox(gResourceInstance, gMainWindow, IDS_TILES_NOT_FULL_IMAGE, IDS_CAPTION_INFORMATION, nullptr,
                       MB_OK | MB_ICONINFORMATION);
      break;
    }
  }
  return 1;
}

TileEditCopy* CopyTileTableForEdit(TileEditCopy* previous) {
  TileTable* table = gCurrentTileTable;
  if (!table) return nullptr;
  size_t count = table->count;
  size_t bytes = sizeof(TileEditCopy) + count * (4 * sizeof(int32_t) * 2 + sizeof(uint32_t)) + (count + 1) * sizeof(HWND);
  TileEditCopy* copy = (TileEditCopy*)calloc(1, bytes);
  TileTable* backup = nullptr;
  if (copy && previous) {
    backup = previous->backup;
    previous->backup = nullptr;
  } else if (copy) {
    backup = AllocTileTable(table->count);
    if (backup) {
      TileRecord* records = backup->records;
      memcpy(backup, table, sizeof *table);
      backup->records = records;
      memcpy(records, table->records, count * sizeof(TileRecord));
    }
  }
  if (!copy || !backup) {
    free(copy);
    FreeTileTable(backup);
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_TILE_EDIT_MEMORY, IDS_CAPTION_MEMORY, nullptr,
                   MB_OK | MB_ICONWARNING);
    return nullptr;
  }
  if (previous) FreeTileEditCopy(previous);
  copy->count = table->count;
  copy->columns = (uint32_t)table->columns;
  copy->rows = (uint32_t)table->rows;
  copy->tile = -1;
  copy->backup = backup;
  copy->ranges[0] = -1;
  for (int i = 1; i < 20; ++i) copy->ranges[i] = -2;
  copy->current = (int32_t*)(copy + 1);
  copy->opening = copy->current + 4 * count;
  copy->changes = (uint32_t*)(copy->opening + 4 * count);
  copy->highlights = (HWND*)(copy->changes + count);
  for (size_t i = 0; i < count; ++i) {
    memcpy(copy->current + 4 * i, &table->records[i].x, 4 * sizeof(int32_t));
    memcpy(copy->opening + 4 * i, &table->records[i].x, 4 * sizeof(int32_t));
  }
  return copy;
}

void FreeTileEditCopy(TileEditCopy* copy) {
  if (!copy) return;
  FreeTileTable(copy->backup);
  if (gTileEditCopy == copy) gTileEditCopy = nullptr;
  free(copy);
}

void ApplyEditedTileTable(TileEditCopy* copy) {
  TileTable* table = gCurrentTileTable;
  if (!table || !copy || copy->count != table->count) return;
  int32_t extent[2] = {ImageExtent(table, 0, table->rotation), ImageExtent(table, 1, table->rotation)};
  for (uint32_t i = 0; i < table->count; ++i) {
    memcpy(&table->records[i].x, copy->current + 4 * i, 4 * sizeof(int32_t));
    SetTileRect(table, (int32_t)i, table->rotation, extent[0], extent[1], &table->records[i].x);
  }
  ApplyTileSelection(table, copy->ranges);
  if (copy->state & TILEEDIT_SIZES_EDITED) table->flags |= TILES_EDITED;
  FreeTileTable(copy->backup);
  copy->backup = nullptr;
}
