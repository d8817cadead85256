// Least form of the layout services that start-up, shut-down and the print
// command need: the layout state exists; the cut-mark cache frees what it
// owns; a layout holds one job, placed at the media origin: adding a file
// identifies it and makes it the current job, which the job thread prints as
// it stands. Adding and counting are weak, so that the layout's own code
// replaces them.
#include "layout/Layout.h"
#include "pipeline/BandRender.h"
#include "pipeline/JobFile.h"
#include "pipeline/WorkerThreads.h"
#include "shell/Files.h"
#include <cstdlib>
#include <cstring>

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

static int gLeastLayoutItems = 0; // 1 while the layout holds its one job

__attribute__((weak)) int AddFileToLayout(const char* path, bool, bool, const LayoutItem*, int, bool, bool, bool,
                                          bool, const JobPageInfo*) {
  gLeastLayoutItems = 0;
  char jobPath[256];
  lstrcpynA(jobPath, path ? path : "", sizeof jobPath);
  gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
  if (!jobPath[0] || !IdentifyJobFile(jobPath, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0)) {
    gJobFilePath[0] = 0;
    return -1; // reported by the identification
  }
  lstrcpynA(gJobFilePath, jobPath, sizeof gJobFilePath);
  lstrcpynA(gJobFileTitle, GetFileNamePart(jobPath), sizeof gJobFileTitle);
  gLayoutOriginPx[0] = gLayoutOriginPx[1] = 0;
  gLeastLayoutItems = 1;
  return 0;
}

__attribute__((weak)) int CountLayoutItems(const SavedLayout* layout) { return layout ? 0 : gLeastLayoutItems; }
