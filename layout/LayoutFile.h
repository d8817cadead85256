// Layout files (".qlf"): the job's layouts (the current one and every saved
// one) stored so that they can be printed again later or by the spooler.
// Every value is little-endian; records are written field by field.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "layout/LayoutModel.h"

enum {
  LAYOUT_FILE_VERSION = 11,
  LAYOUT_FILE_HEADER_BYTES = 48,
  LAYOUT_FILE_ITEM_BYTES = 512,
};

// One layout's header as read (the fields older versions lack take their
// defaults).
struct LayoutFileHeader {
  char magic[12];          // "KVL Layout"
  int16_t version;         // 1..11
  int16_t printerClass;    // 1; 2 for printer type 227, 3 for 228 and 229
  int16_t xResolution;     // dpi the positions were computed at
  int16_t itemCount;       // item records that follow
  int32_t layoutCount;     // layouts in the file
  int32_t tileTableCount;  // tile tables after the items
  int32_t chunkCount;      // plate-set chunks after the tile tables
  int16_t yResolution;     // dpi
  int16_t hasGridCells;    // 1 when the layout had grid cells
};

// Writes the current layout (with singleItem: item alone) to path, or, when
// no path is given, to "layout" (ask) or "auto" in the program folder.
// 1 written; 0 cancelled, failed, or the current layout is empty.
int WriteLayoutFile(bool ask, bool singleItem, const char* path, const char* name, const LayoutItem* item,
                    const LayoutItem* secondItem);
// 1 with the file positioned after layout n's header (0-based); 0 when the
// file is no layout file, is damaged or has fewer layouts.
int FindLayoutInFile(HANDLE file, LayoutFileHeader* header, int n);
// Reads item k of layout n into item and identifies its job into the
// current-job globals: the job's kind, 0 when it could not be identified, -1
// on a read or memory failure.
int ReadLayoutFileItem(HANDLE file, LayoutItem* item, int k, int n, uint8_t* readBuffer);
void GetLayoutFileRecordSizes(int version, int32_t* headerBytes, int32_t* itemBytes);

// Serialises an item as its 512-byte record, and reads a record of the given
// version back into a zeroed item (pointers are not taken from the file).
void PackLayoutItem(const LayoutItem* item, uint8_t record[LAYOUT_FILE_ITEM_BYTES]);
void UnpackLayoutItem(const uint8_t* record, int version, LayoutItem* item);

// Re-adds every item of layout n of a layout file (each layout after the
// first opens a layout page of its own); the number of layouts read, 0 when
// the file holds none.
int LoadLayoutFile(const char* path);

// True when the full path lies inside the Temporary folder: only such files
// count as the system's own intermediates, which it may overwrite and delete.
bool IsInTemporaryFolder(const char* path);
