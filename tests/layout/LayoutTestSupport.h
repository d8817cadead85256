// Test support of the layout tests: a layout buffer of a chosen size made
// current for one test, and items added straight into the current layout.
#pragma once
#include "layout/LayoutModel.h"
#include <string>
#include <string.h>
#include "layout/Tiling.h"
#include "pipeline/WorkerThreads.h"
#include "shell/SettingsVariables.h"

struct ScratchLayout {
  explicit ScratchLayout(int kilobytes = 64);
  ~ScratchLayout();
  ScratchLayout(const ScratchLayout&) = delete;
  ScratchLayout& operator=(const ScratchLayout&) = delete;
  unsigned char* saved[2];
  int savedKB, savedBlocks;
  LayoutState* savedLayout;
};

// Appends an item of a raster job width x lines pixels at 300 dpi (scale 100 %)
// with the given path; returns its index.
int AddTestItem(int32_t width, int32_t lines, const std::string& path = "C:\\jobs\\item.tif");

// An RTL stream of `lines` rows of four planes, each plane row `bytes` long
// and filled with (seed + row): the pixel width `width` is its raster width.
std::string ReadyStream(int width, int lines, int bytes, int seed);

// The current job as identification leaves it, and the settings placement
// reads, for one test.
struct CurrentJob {
  JobRecord record;
  JobHeader header;
  JobPageInfo pages;
  JobPageExtent extent;
  int32_t margin[2], media[2], area[2], offset[2];
  int16_t multipage, rotation, slugs, tooBig, cropMarks;
  CurrentJob() {
    gLayoutWindow = GetDesktopWindow(); // a layout window: without one every file starts a new layout
    record = gJobRecord, header = gJobHeader, pages = gJobPageInfo, extent = gJobPageSize;
    margin[0] = LayoutMargin[0], margin[1] = LayoutMargin[1];
    media[0] = gLayoutMediaPx[0], media[1] = gLayoutMediaPx[1];
    area[0] = CurrImageArea[0], area[1] = CurrImageArea[1];
    offset[0] = PermanentOffset[0], offset[1] = PermanentOffset[1];
    multipage = LayoutMultipage[0], rotation = Rotation, slugs = Slugs, tooBig = TooBigError, cropMarks = CropMarks;
    gOutputResolution[0] = gOutputResolution[1] = 300;
    LayoutMargin[0] = LayoutMargin[1] = 240; // 10 pixels
    PermanentOffset[0] = PermanentOffset[1] = 0;
    CurrImageArea[0] = 6000;  // 250 pixels
    CurrImageArea[1] = 24000; // 1000 pixels
    Slugs = 0, TooBigError = 0, Rotation = 0, CropMarks = 0;
    LayoutMultipage[0] = 1;
  }
  ~CurrentJob() {
    gJobRecord = record, gJobHeader = header, gJobPageInfo = pages, gJobPageSize = extent;
    LayoutMargin[0] = margin[0], LayoutMargin[1] = margin[1];
    gLayoutMediaPx[0] = media[0], gLayoutMediaPx[1] = media[1];
    CurrImageArea[0] = area[0], CurrImageArea[1] = area[1];
    PermanentOffset[0] = offset[0], PermanentOffset[1] = offset[1];
    LayoutMultipage[0] = multipage, Rotation = rotation, Slugs = slugs, TooBigError = tooBig, CropMarks = cropMarks;
    gSpoolerThreadRunning = 0;
    gLayoutWindow = nullptr;
  }
  // A raster job of width x lines pixels at the given resolution.
  void Raster(uint32_t width, uint32_t lines, int16_t xDpi, int16_t yDpi) {
    memset(&gJobRecord, 0, sizeof gJobRecord);
    memset(&gJobHeader, 0, sizeof gJobHeader);
    memset(&gJobPageInfo, 0, sizeof gJobPageInfo);
    gJobRecord.kind = JOB_RASTER;
    gJobRecord.pixelWidth = gJobHeader.pixelWidth = width;
    gJobRecord.lines = gJobHeader.lines = lines;
    gJobRecord.xDpi = xDpi;
    gJobRecord.yDpi = yDpi;
    gJobPageSize = {width * 7200 / (uint32_t)xDpi, lines * 7200 / (uint32_t)yDpi, 0, 0};
    gJobPageSize.scaledWidth = gJobPageSize.width;
    gJobPageSize.scaledHeight = gJobPageSize.height;
  }
};

inline int Add(const char* path, const JobPageInfo* pages = nullptr, int rotation = 0) {
  return AddFileToLayout(path, false, false, nullptr, rotation, false, false, false, false, pages);
}

// The tiling settings and the current job for one test; a job of w x h
// pixels at 72 dpi, so that a pixel is 100 units (1 pt).
struct TilingJob {
  int32_t size[2], overlap[4], trim[4], area[2], minimum[2];
  int16_t order, marks;
  JobRecord record;
  TilingJob(int32_t w, int32_t h) {
    memcpy(size, TileSize, sizeof size), memcpy(overlap, TileOverlap, sizeof overlap);
    memcpy(trim, TileTrim, sizeof trim), memcpy(area, CurrImageArea, sizeof area);
    memcpy(minimum, MinimumTileSize, sizeof minimum);
    order = TileOrder, marks = CropMarks, record = gJobRecord;
    gOutputResolution[0] = gOutputResolution[1] = 72;
    gJobRecord = JobRecord{};
    gJobRecord.pixelWidth = (uint32_t)w, gJobRecord.lines = (uint32_t)h;
    gJobScaleX = gJobScaleY = 0, gJobRotation = 0, gJobCrop = ImageCropBox{};
    CropMarks = 0, TileOrder = 1001;
    CurrImageArea[0] = CurrImageArea[1] = 1000000;
    MinimumTileSize[0] = MinimumTileSize[1] = 100;
    gCurrentTileTable = nullptr;
  }
  ~TilingJob() {
    FreeTileTable(gCurrentTileTable);
    gCurrentTileTable = nullptr;
    FreeTileTable(gSavedTileTable);
    memcpy(TileSize, size, sizeof size), memcpy(TileOverlap, overlap, sizeof overlap);
    memcpy(TileTrim, trim, sizeof trim), memcpy(CurrImageArea, area, sizeof area);
    memcpy(MinimumTileSize, minimum, sizeof minimum);
    TileOrder = order, CropMarks = marks, gJobRecord = record;
  }
};

// GridPosition and GridTooBig values.
enum { CENTER = 5077, ORIGIN = 5076, CROP = 5090, SCALE = 5091, REJECT = 5092 };

// A 3 x 2 grid of 1-inch cells (300 px at 300 dpi), 30 px left margin, 15 px
// between columns, 60 px top margin, 30 px between rows, on 1250 px media.
struct GridSettings {
  int32_t on, position, tooBig, num[2], size[2], cols[3], rows[3];
  GridSettings(int32_t columns = 3, int32_t rowCount = 2) {
    on = GridOn, position = GridPosition, tooBig = GridTooBig;
    memcpy(num, GridNum, sizeof num), memcpy(size, GridSize, sizeof size);
    memcpy(cols, GridColMargins, sizeof cols), memcpy(rows, GridRowMargins, sizeof rows);
    GridOn = 1, GridPosition = ORIGIN, GridTooBig = CROP;
    GridNum[0] = columns, GridNum[1] = rowCount;
    GridSize[0] = GridSize[1] = 7200;
    GridColMargins[0] = 720, GridColMargins[1] = 360;
    GridRowMargins[0] = 1440, GridRowMargins[1] = 720;
    CurrImageArea[0] = CurrImageArea[1] = 30000;
  }
  ~GridSettings() {
    GridOn = on, GridPosition = position, GridTooBig = tooBig;
    memcpy(GridNum, num, sizeof num), memcpy(GridSize, size, sizeof size);
    memcpy(GridColMargins, cols, sizeof cols), memcpy(GridRowMargins, rows, sizeof rows);
  }
};
