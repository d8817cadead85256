// Services of the layout that the shell calls: the layout window, the current
// layout and item, the step-and-repeat limits, the cut-mark bitmap cache, the
// start-up layout buffer and the media resolution of the layout.
#pragma once
#include <windows.h>
#include <stdint.h>

extern HWND gLayoutWindow;     // the layout window (class "QMARCH:DISPLAY"), or null
struct LayoutState;
extern LayoutState* gCurrentLayout; // the current layout, or null (layout/LayoutModel.h)
extern int gCurrentLayoutItem; // index of the current item, -1 none
extern short gStepRepeat[6];   // total mode, total limit, column mode, column limit, row mode, row limit

// The cut-mark bitmaps captured from the mark page (layout/CutMarks.h).
// Pixels are 4 bytes (CMYK build), 3 (RGB build, stored inverted: 255 = full
// ink) or 5 (black-only build: four zeros, then black).
struct CutMarkBitmapCache {
  uint32_t flags;       // MARKCACHE_* (layout/CutMarks.h)
  uint8_t* barsCmyk[2]; // horizontal, vertical bar (one block, [0] owns it)
  uint8_t* barsRgb[2];  // horizontal, vertical bar (one block, [0] owns it)
  uint8_t* dot;         // the registration dot
  int32_t widths[6];    // pixels: CMYK bars, RGB bars, dot, second dot width
  int32_t rows[6];      // in the same order
  int32_t counters[3];  // next bitmap row: horizontal marks, vertical lines, box
  int32_t resolution[2]; // dpi the dot was built at (x doubled where the printer doubles it)
  int32_t diameter;     // CropDiameter the dot was built for
};
extern CutMarkBitmapCache gCutMarkBitmapCache;

// The layout buffer, claimed in 2 KB blocks.
extern unsigned char* gLayoutBuffer;
extern int gLayoutBufferKB;
extern int gLayoutBlocksLeft;
extern unsigned char* gLayoutBufferFill;
// 1 while a calibration print runs: no colour transform, ink limit,
// linearisation or black generation (set by the layout job).
extern int gCalibrationMode;

// Frees every bitmap of the cut-mark bitmap cache (shut-down).
void FreeCutMarkBitmapCache();

// Composes the band of a layout page starting at firstLine; 0 on failure.
int ComposeLayoutBand(uint8_t* data, int32_t firstLine);

// Converts the media size to device pixels at the given resolution.
void SetLayoutMediaResolution(double xDpi, double yDpi, int flag);

struct LayoutItem;
struct SavedLayout;
struct JobPageInfo;
// Adds a job file to the current layout; the item's index, negative on
// failure (after its message).
int AddFileToLayout(const char* path, bool stepRepeat, bool slug, const LayoutItem* readd, int rotation,
                    bool queueScaling, bool tiles, bool refresh, bool quiet, const JobPageInfo* pages);
extern int16_t gLayoutRunState; // 0 idle, 1 or 2 while a layout job runs
// The job's other layouts, printed after the current one.
extern SavedLayout* gSavedLayouts;
// Takes the head node off the list and loads it as the current layout,
// repeating until a node loads an item; the items loaded (0: none left).
int LoadNextSavedLayout();
// Frees the list from node on (all of it for null).
void FreeSavedLayouts(SavedLayout* node);
// Clears the current layout (CMD_CLEAR_LAYOUT on the user-interface thread):
// mode 0 starts an empty layout, 1 closes the layout window, 2 only clears;
// without keepFiles the system's own intermediates are deleted.
int ClearLayout(int mode, bool keepFiles, bool refresh);
// Ask the main window from any thread.
void RequestClearLayout(int mode, int keepFiles, int refresh);
void RequestRefreshLayoutWindow();
void RequestHideLayoutWindow();
// Items not removed of the current layout (null) or of a saved layout.
int CountLayoutItems(const SavedLayout* layout);
