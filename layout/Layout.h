// Services of the layout that the shell calls: the layout window, the current
// layout and item, the step-and-repeat limits, the cut-mark bitmap cache, the
// start-up layout buffer and the media resolution of the layout.
#pragma once
#include <windows.h>
#include <stdint.h>

extern HWND gLayoutWindow;     // the layout window (class "QMARCH:DISPLAY"), or null
extern void* gCurrentLayout;   // the current layout, or null
extern int gCurrentLayoutItem; // index of the current item, -1 none
extern short gStepRepeat[6];   // total mode, total limit, column mode, column limit, row mode, row limit

// Cut-mark bitmap cache: flags bit 1 buffer A owned, bit 2 buffer B owned;
// the third buffer is owned whenever it exists.
struct CutMarkBitmapCache {
  unsigned flags;
  void* bufferA;
  void* bufferB;
  void* bufferC;
  unsigned char rest[64];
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

// Frees the buffers of the cut-mark bitmap cache that it owns.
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
// Items not removed of the current layout (null) or of a saved layout.
int CountLayoutItems(const SavedLayout* layout);
