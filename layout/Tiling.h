// The tiling of one image: a grid of columns and rows of tile rectangles that
// cover an image larger than the media (or a grid cell), each printed as its
// own layout item with overlaps on its inner edges and trims on the outer
// edges of the image.
//
// Lengths are 1/100 pt; crop boxes are 1/100 % of the image (ImageCropBox).
// Edges and overlaps are in output orientation: index 0 left, 1 top, 2 right,
// 3 bottom.
#pragma once
#include <stdint.h>
#include <windows.h>
#include "layout/LayoutModel.h"

// TileRecord.position bits
enum : uint32_t {
  TILE_ROW_MASK = 0x3FF,          // bits 0-9 row, 0-based
  TILE_COLUMN_SHIFT = 10,         // bits 10-19 column, 0-based
  TILE_LEFT_EDGE = 1u << 20,      // on the left edge of the tiling: the trim applies there
  TILE_TOP_EDGE = 1u << 21,
  TILE_BOTTOM_EDGE = 1u << 22,
  TILE_RIGHT_EDGE = 1u << 23,
  TILE_EDGES = TILE_LEFT_EDGE | TILE_TOP_EDGE | TILE_BOTTOM_EDGE | TILE_RIGHT_EDGE,
  TILE_NOT_SELECTED = 1u << 24,   // left out of printing
  TILE_TURNED = 1u << 25,         // printed turned by 180 degrees
  TILE_SIDE_MAX = 1024,           // columns and rows each fit 10 bits
};

// RestrictTileSize: the tiles whose sizes change together (all, the row's,
// the column's).
enum { RESTRICT_ALL = 1019, RESTRICT_ROW = 1020, RESTRICT_COLUMN = 1021 };

// TileTable.flags bits
enum : uint32_t {
  TILES_FROM_SIZE = 0x1,  // sizes from the tile-size settings (clear: counts kept, image divided evenly)
  TILES_EDITED = 0x8,     // single tiles were resized: columns or rows are no longer uniform
};

struct TileRecord {
  uint32_t position;       // row, column, TILE_* bits
  ImageCropBox crop;       // the tile without allowances, image orientation; width or height 0: empty
  int32_t x, y, width, height; // the same, 1/100 pt, output orientation, from the scaled image's top left
  int32_t homeX, homeY;    // position when the table was built
  uint32_t positionBeforeTurn; // row, column and edge bits before a 180-degree turn, else 0
};

struct TileTable {
  uint32_t count;          // columns x rows
  int32_t columns, rows;   // output orientation
  uint32_t flags;          // TILES_*
  int32_t tileSize[2];     // nominal tile width, height, 1/100 pt
  int32_t overlap[4];      // TileOverlap at tiling time, left top right bottom
  int32_t trim[4];         // TileTrim at tiling time
  int32_t imageSize[2];    // whole image after the job's scale, image orientation, 1/100 pt
  int32_t previewSize[2];  // the job's preview bitmap, preview pixels; 0 until the preview draws
  int32_t scale[2];        // the job's scales, 1/100 %, 10000 stored as 0
  int32_t rotation;        // the job's rotation (quarter turns or degrees)
  int32_t pageSize[2];     // the job's page size as set, 1/100 pt
  TileRecord* records;     // directly after the header in the same allocation
};

// Stored sizes (layout files).
enum {
  TILE_HEADER_BYTES = 96, TILE_RECORD_BYTES = 40,       // before version 9
  TILE_HEADER_BLOCK = 128, TILE_RECORD_BLOCK = 64,      // version 9 on
};

extern TileTable* gSavedTileTable; // the previous table kept while a new one is built

// A table of count records (zeroed) with its record pointer set; null when
// memory ran out.
TileTable* AllocTileTable(uint32_t count);
void FreeTileTable(TileTable* table);

// Computes the tiling of the current job into gCurrentTileTable; with count
// only, writes columns and rows and builds nothing. 0 after its message when
// memory ran out or the tiling cannot be made.
int BuildTileTable(bool keepPrevious, bool countOnly, int32_t* columns, int32_t* rows);

// destination: an ImageCropBox (asCropBox) or four int32_t (x, y, width,
// height; with margins left, top, right, bottom). 0 without a table.
int GetTileCropRect(TileTable* table, int32_t tile, void* destination, int rotation, int asCropBox, int withMargins,
                    int unrotated);
void AddTileEdgeMargins(const TileTable* table, const TileRecord* record, int32_t rect[4], int quarterTurns);
int32_t GetTileEdgeAllowance(const TileTable* table, int32_t tile, int axis);
void SetTileRect(TileTable* table, int32_t tile, int rotation, int32_t width, int32_t height, const int32_t rect[4]);
// The crop box a rectangle (x, y, width, height in output orientation) gives.
ImageCropBox TileRectToCropBox(int rotation, int32_t width, int32_t height, const int32_t rect[4]);
// Inclusive rectangle in preview pixels; false when the tile is empty.
bool GetTileBounds(int32_t tile, int rotation, const TileTable* table, int32_t rect[4]);
void MirrorTilePosition(TileTable* table, int32_t tile);
void RotateTileEdgeFlags(TileRecord* record);
// With RotateTileColumns the job set-up prints a tile of an odd column turned
// by 180 degrees: 1 when the tile was turned (the caller adds two quarter
// turns to the job's rotation); the restore puts its position back.
int TurnTileForPrinting(TileTable* table, int32_t tile);
void RestoreTurnedTile(TileTable* table, int32_t tile);
int32_t NextPrintableTile(int32_t tile);
int CountTiles(const TileTable* table, int32_t last, bool selectedOnly);
int AssignNextTile(int a, const LayoutItem* item);
TileTable* FindTileTableForFile(const char* path);
int IsTileTableShared(int n, bool inSavedLayouts);
// The tile's clip for the interpreter job set-up, points.
struct TileClipRect {
  double x, y, width, height; // left, bottom measured from the bottom of the page
};
int GetTileClipPoints(TileTable* table, int32_t tile, int rotation, const int32_t scales[2], const JobHeader* header,
                      const JobRecord* record, TileClipRect* out);
// Writes the selected tiles as "1-3,5" (1-based, at most ten runs).
void FormatTileSelection(const TileTable* table, char* out, size_t size);
// Marks as not selected every tile outside the 0-based ranges (first -1 ends,
// -2 unused); no ranges selects every tile.
void ApplyTileSelection(TileTable* table, const int32_t ranges[20]);
// Gives a table of the same file to every item of the layouts that prints
// one of its tiles, or removes those whose tile is gone.
void ReplaceTileTable(TileTable* from, TileTable* to);
// True when some layout (current or saved) still refers to the table.
bool IsTileTableReferenced(const TileTable* table, int exceptItem);
// Lays item n's tiles out again: with retile every other item printing a
// tile of its table goes (from every layout) and the first one found prints
// the first printable tile; a table of fewer than 2 tiles is dropped; the
// tiles not placed are added again unless noAdd. The layout holding the
// item's tile is shown; the index of the item showing it, or 0.
int RetileLayoutImage(int n, bool retile, bool noAdd);
// The item of the current layout that prints a tile of the table, the layout
// holding one shown first when the current one holds none; -1 none.
int FindTileTableItem(const TileTable* table);

// ---- Editing single tiles ----
// The copy of the current table the Change Tiles dialog edits: the tiles'
// rectangles (x, y, width, height as in the record), as they are and as
// they were when the dialog opened, and a backup of the whole table for
// Cancel. The arrays follow the header in the same allocation.
enum : uint32_t {
  TILEEDIT_FIRST_COLUMN_MASK = 0x3FF, // first visible column of the dialog's 4 x 4 window
  TILEEDIT_FIRST_ROW_SHIFT = 10,      // bits 10-19 first visible row
  TILEEDIT_SIZES_EDITED = 1u << 20,   // sizes edited against the size restriction
  TILEEDIT_COLUMNS_CHANGED = 1u << 21, // the last count change was the columns count
  TILEEDIT_REFILLING = 1u << 22,      // the dialog is being filled again
};
struct TileEditCopy {
  uint32_t count, columns, rows;
  int32_t tile;            // the tile being edited, -1 none
  uint32_t state;          // TILEEDIT_*
  TileTable* backup;       // the table as it was when the dialog opened
  int32_t ranges[20];      // ten pairs first, last (0-based); first -1 ends, -2 unused
  int32_t typed[2];        // width and height typed for the tile being edited, 1/100 pt
  int32_t* current;        // count x 4
  int32_t* opening;        // count x 4
  uint32_t* changes;       // count: bit 0 x or width changed, bit 1 y or height changed
  HWND* highlights;        // count + 1, null-ended: the fields shown in red
};
extern TileEditCopy* gTileEditCopy;
// Resizes a tile of gCurrentTileTable: edge 0 left, 1 bottom, 2 right, 3 top,
// or -1 / -2 a move along x / y; rect in preview pixels (left, top, right,
// bottom, inclusive). With an edit copy the typed size is used and the copy
// changes instead of the table. 1, or 0 without a table.
int ResizeTile(int32_t tile, int edge, const int32_t rect[4], TileEditCopy* copy);
// The distance from the tile's start (x for edge 0 or 2, y for 1 or 3) to
// the nearest start of the tiles in the next column (row), or to the image's
// far edge when there is no such line; the copy's rectangles when given.
int32_t DistanceToNextTileLine(TileTable* table, TileEditCopy* copy, uint32_t tile, int edge, int rotation);
// A new edit copy of gCurrentTileTable (the backup taken over from previous,
// which is freed); null after message 302.
TileEditCopy* CopyTileTableForEdit(TileEditCopy* previous);
void FreeTileEditCopy(TileEditCopy* copy);
// Stores the copy's rectangles and selection into gCurrentTileTable and
// frees its backup.
void ApplyEditedTileTable(TileEditCopy* copy);
