// A layout buffer of its own for each layout test, and plain raster items.
#include "LayoutTestSupport.h"
#include <stdlib.h>
#include <string.h>
#include "pipeline/WorkerThreads.h"

ScratchLayout::ScratchLayout(int kilobytes) {
  saved[0] = gLayoutBuffer;
  saved[1] = gLayoutBufferFill;
  savedKB = gLayoutBufferKB;
  savedBlocks = gLayoutBlocksLeft;
  savedLayout = gCurrentLayout;
  gLayoutBuffer = (unsigned char*)calloc(1, (size_t)kilobytes * 1024);
  gLayoutBufferKB = gLayoutBlocksLeft = kilobytes;
  gLayoutBufferFill = gLayoutBuffer;
  gCurrentLayout = nullptr;
  FreeSavedLayouts(nullptr);
  ResetLayout();
}

ScratchLayout::~ScratchLayout() {
  FreeSavedLayouts(nullptr);
  ResetLayout(); // frees the title pool and page lists
  free(gLayoutBuffer);
  gLayoutBuffer = saved[0];
  gLayoutBufferFill = saved[1];
  gLayoutBufferKB = savedKB;
  gLayoutBlocksLeft = savedBlocks;
  gCurrentLayout = savedLayout;
  gCurrentLayoutItem = -1;
}

int AddTestItem(int32_t width, int32_t lines, const std::string& path) {
  int n = ReserveLayoutItem(gCurrentLayout->itemCount, LAYOUT_ITEM_BYTES);
  if (n < 0) return n;
  gCurrentLayout->itemCount++;
  LayoutItem* item = LayoutItemAt(n);
  lstrcpynA(item->path, path.c_str(), sizeof item->path);
  const char* slash = strrchr(item->path, '\\');
  item->nameOffset = (uint8_t)(slash ? slash - item->path + 1 : 0);
  item->jobRecord.kind = JOB_RASTER;
  item->jobRecord.pixelWidth = (uint32_t)width;
  item->jobRecord.lines = (uint32_t)lines;
  item->jobRecord.xDpi = item->jobRecord.yDpi = (int16_t)gOutputResolution[0];
  item->jobHeader.pixelWidth = (uint32_t)width;
  item->jobHeader.lines = (uint32_t)lines;
  return n;
}
