// Least form of the layout services that start-up and shut-down need: the
// layout state exists and is empty; the cut-mark cache frees what it owns.
#include "layout/Layout.h"
#include <cstdlib>

HWND gLayoutWindow;
void* gCurrentLayout;
int gCurrentLayoutItem = -1;
short gStepRepeat[6];
CutMarkBitmapCache gCutMarkBitmapCache;
unsigned char* gLayoutBuffer;
int gLayoutBufferKB;
int gLayoutBlocksLeft;
unsigned char* gLayoutBufferFill;
int gCalibrationMode;

void FreeCutMarkBitmapCache() {
  if ((gCutMarkBitmapCache.flags & 0x2) && gCutMarkBitmapCache.bufferA) free(gCutMarkBitmapCache.bufferA);
  if ((gCutMarkBitmapCache.flags & 0x4) && gCutMarkBitmapCache.bufferB) free(gCutMarkBitmapCache.bufferB);
  if (gCutMarkBitmapCache.bufferC) free(gCutMarkBitmapCache.bufferC);
  gCutMarkBitmapCache = CutMarkBitmapCache();
}

// Not built yet: there is no layout header to convert.
void SetLayoutMediaResolution(double, double, int) {}

// Not built yet: there are no layout items to compose.
int ComposeLayoutBand(uint8_t*, int32_t) { return 0; }
