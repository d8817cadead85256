// A layout buffer of its own for each layout test, and plain raster items.
#include "LayoutTestSupport.h"
#include <stdio.h>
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

// An RTL stream of `lines` rows of four planes, each plane row `bytes` long
// and filled with (seed + row): the pixel width `width` is its raster width.
std::string ReadyStream(int width, int lines, int bytes, int seed) {
    char text[64];
    snprintf(text, sizeof text, "\x1b*r%dS\x1b*r%dT\x1b*r-4U\x1b*r0A\x1b*b0M", width, lines);
    std::string s = std::string("\x1b%-12345X@PJL JOB NAME=\"ready\"\r\n") + text;
    for (int y = 0; y < lines; y++)
        for (int p = 0; p < 4; p++) {
            snprintf(text, sizeof text, "\x1b*b%d%c", bytes, p < 3 ? 'V' : 'W');
            s += text;
            s.append((size_t)bytes, (char)(seed + 17 * y));
        }
    return s + "\x1b*rC";
}
