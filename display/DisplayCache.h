// The display cache: every row rendered for the screen goes into a bottom-up
// Windows bitmap file in the Bitmaps folder, with a trailer that ties it to
// its source job file, page and rotation. A later display of the same page of
// the unchanged source at the same rotation shows the file without rendering.
// Part of the display door (display/Display.h).
#pragma once
#include <windows.h>
#include <stdint.h>

struct PlaneRow;

// ---- the file ----
// Header offsets: file header (14 bytes), info header (40), palette (P),
// stamp (28), reserved zeros (128), then the rows.
enum {
  DISPLAY_INFO_OFFSET = 14,
  DISPLAY_PALETTE_OFFSET = 54,
  DISPLAY_PALETTE_SMALL = 4,    // palette bytes above 8 bits per pixel
  DISPLAY_PALETTE_FULL = 1024,  // 256 entries of blue, green, red, 0
  DISPLAY_STAMP_BYTES = 28,
  DISPLAY_RESERVED_BYTES = 128,
  DISPLAY_TRAILER_BYTES = DISPLAY_STAMP_BYTES + DISPLAY_RESERVED_BYTES,
  DISPLAY_HEADER_BUFFER = 1248, // one slot's half of gBitmapHeaderBuffers
};

// The trailer's stamp (stored field by field, little-endian).
struct DisplayFileStamp {
  uint32_t valid;        // 1
  uint32_t creationLow;  // creation time of the source job file (FILETIME)
  uint32_t creationHigh;
  uint32_t sizeHigh;     // size of the source file
  uint32_t sizeLow;
  uint32_t rotation;     // quarter turns 0..3 of the rendering
  uint32_t page;         // page rendered (from 1); 0 for a job of fewer than 2 pages
};

// What is remembered of a found or loaded cache file.
enum {
  DISPLAY_RECORD_FOUND = 0x1,      // a valid cache file was found or loaded
  DISPLAY_RECORD_SUBSTITUTE = 0x2, // a cache file stands in for the job
};
struct DisplayCacheRecord {
  uint32_t flags;           // DISPLAY_RECORD_*; bits 3..31 parked option flags
  uint32_t parkedFlags2;    // parked option flags, continued (bits 0..5)
  uint32_t kind;            // the job record's kind flags, parked
  int16_t xDpi, yDpi;       // the job record's resolutions, parked
  uint32_t resolutionUnit;  // the job header's resolution unit, parked
  char path[256];           // the cache file (after UseCachedDisplayFile: the source job file)
  DisplayFileStamp stamp;   // the file's stamp; its rotation is that of the bitmap
  HBITMAP bitmap;           // a loaded preview, or null
};

// One of the two display slots: 0 the job display, 1 the layout thumbnails.
struct DisplaySlot {
  uint8_t* header;     // DISPLAY_HEADER_BUFFER bytes: headers of the file last read or written
  bool described;      // header holds a file's headers (slot 0: a job display exists)
  HANDLE file;         // the file being written or loaded, else INVALID_HANDLE_VALUE
  int32_t rotation;    // quarter turns that the bitmap's pixels show
  HDC dc;              // device context the bitmap is selected into
  HBITMAP bitmap;      // the slot's preview bitmap (a DIB section)
  uint8_t* bits;       // its pixels, bottom-up rows
  int32_t width, height, bitCount; // its size (pixels) and depth (8 or 24)
};

extern DisplaySlot gDisplaySlots[2];
extern int32_t gDisplayRowIndex;   // next scan line of slot 0 to receive a row
extern int32_t gDisplayBitCount;   // the job's first four plane depths summed, before the cap at 24
extern char gDisplayFilePath[256]; // the cache file shown in the job display
extern int32_t gPaletteDisplay;    // the screen uses a palette
extern uint8_t gPaletteIndexMap[256]; // display value to palette index
extern DisplayCacheRecord gDisplayRecord;           // the job being displayed
extern DisplayCacheRecord gSubstituteDisplayRecord; // a cache file standing in for the job

// Header fields of a slot's buffer.
uint32_t DisplayHeaderField(int slot, int offset, int size);
// Row bytes of a bitmap file: ((bits x width + 31) / 32) x 4.
uint32_t DisplayRowBytes(int bitCount, int width);
// Resolution (dpi) to pixels per metre, as the file stores it.
int32_t DisplayPixelsPerMetre(int32_t dpi);
// The cache file's path for a source file, page (0 for a single page) and rotation.
void MakeDisplayFileName(char* path, const char* source, int page, int rotation);

int WriteDisplayFileHeader(void);
int WriteDisplayRow(PlaneRow* row);
// Ends the page's cache file (at the end of each page of a display pass): a
// complete page of a multipage job goes into the rendered-page map.
void CloseDisplayFile(void);
// The cache file of a page (from 0) of a source file at a rotation: the one
// the run rendered, else a valid one in the Bitmaps folder. 1 and its path
// (256 bytes) when there is one.
int FindDisplayPageFile(const char* source, int page, int rotation, char* path);
int FindCachedDisplayFile(const char* sourcePath, const char* name, DisplayCacheRecord* record, int page,
                          int rotation, int forDisplay, int* otherRotationFound, int* otherRotation);
void ExchangeDisplayFlags(int direction, int recordIndex);
// item: the layout item whose rotation is shown, or -1 for the current job's rotation.
int LoadDisplayFile(const char* path, const char* jobPath, int page, int item, int toDisplay);
int UseCachedDisplayFile(char* jobPath, const char* name, int page, int rotation);
int RotatePreviewBitmap(int quarterTurns, int copyPixels, int toDisplay);
void FitDisplayWindowToBitmap(int width, int height);
void ComputeDisplayRaster(int32_t* resolution);
// The RIP pass's start in display mode: names the page's cache file, and
// gives 1 when a valid one is shown instead of rendering. When only one of
// another rotation exists and WinRotateBMP says so, that one is shown,
// turned to the job's rotation.
int PrepareDisplayPass(char* jobPath);

// User-interface thread: the main window's CMD_OPEN_JOB_DISPLAY and
// CMD_SHOW_DISPLAY_PAGE work. Opening makes slot 0's bitmap and writes the
// header; showing puts the page into the bitmap (from the cache file, or the
// rows held while no file could be written).
LRESULT OpenJobDisplay(void);
LRESULT ShowDisplayPage(void);
// Loads gDisplayFilePath into slot 0 and shows it in the job display (made
// when there is none), titled with the current page.
LRESULT ShowDisplayFile(void);

// ---- what the preview windows own (least form in display/DisplayServices.cpp) ----
// Makes slot's bitmap for an image of width x height at bitCount (8: with the
// palette of 256 blue, green, red, 0 entries; else 24), replacing the old one;
// the windows may make it smaller by powers of two. 0 when it cannot be made.
int CreateDisplaySlotBitmap(int slot, int width, int height, int bitCount, const uint8_t* palette);
void FreeDisplaySlotBitmap(int slot);
// The size of an image of width x height on the work area without frames
// (display/PreviewWindows.cpp).
void FitImageToWorkArea(int width, int height, SIZE* fitted);
