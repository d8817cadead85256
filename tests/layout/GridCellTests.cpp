// Grid cells: cell geometry, the placeholders of a grid layout, images put
// into cells at the origin or centred, too-big images scaled, cropped or
// refused, fits undone, and the grid shrinking under placed images.
#include <catch2/catch.hpp>
#include <string.h>
#include <string>
#include <vector>
#include "LayoutTestSupport.h"
#include "display/Display.h"
#include "display/PreviewWindows.h"
#include "support/MessageBoxRecorder.h"
#include "layout/CutMarks.h"
#include "layout/LayoutInternal.h"
#include "resources/plovadlg.h"
#include "shell/SettingsVariables.h"

static int AddRaster(CurrentJob& job, const std::string& path, uint32_t width, uint32_t lines) {
  job.Raster(width, lines, 300, 300);
  return Add(path.c_str());
}

TEST_CASE("grid cell origins follow columns, rows, margins and gaps", "[grid]") {
  GridSettings grid;
  gOutputResolution[0] = gOutputResolution[1] = 300;
  struct Row {
    int cell;
    int32_t x, y;
  };
  const Row rows[] = {
      {0, 30, 60},
      {2, 30 + 2 * 315, 60},
      {4, 30 + 315, 60 + 330}, // column 1, row 1: one gap and one cell across and down
      {5, 30 + 2 * 315, 60 + 330},
  };
  for (const Row& row : rows) {
    INFO("cell " << row.cell);
    CHECK(GetGridCellOrigin(row.cell, 0) == row.x);
    CHECK(GetGridCellOrigin(row.cell, 1) == row.y);
    CHECK(OffsetFromGridCellOrigin(5, row.cell, false, 0) == row.x + 5);
    CHECK(OffsetFromGridCellOrigin(row.x + 7, row.cell, true, 0) == 7);
    const int32_t origin[4] = {row.x, row.y, 0, 0};
    CHECK(FindGridCellAtOrigin(origin) == row.cell);
  }
  CHECK(OffsetFromGridCellOrigin(0, 6, false, 0) == -1);
  CHECK(OffsetFromGridCellOrigin(0, -1, false, 1) == -1);
  const int32_t nowhere[4] = {31, 60, 0, 0};
  CHECK(FindGridCellAtOrigin(nowhere) == -1);
}

TEST_CASE("a grid layout starts with a placeholder per cell and images take the free cells in turn", "[grid]") {
  CurrentJob job;
  ScratchLayout scratch;
  GridSettings grid;
  MessageBoxRecorder boxes;
  REQUIRE(AddRaster(job, "C:\\jobs\\a.tif", 100, 100) == 6);
  REQUIRE(gCurrentLayout->itemCount == 7);
  for (int n = 0; n < 6; ++n) {
    const LayoutItem* cell = LayoutItemAt(n);
    INFO("placeholder " << n);
    CHECK(cell->gridFlags == GRID_PLACEHOLDER);
    CHECK(cell->gridCell == n);
    CHECK(std::string(cell->path) == "grid" + std::to_string(n + 1));
    CHECK((cell->flags & (ITEM_REMOVED | ITEM_POSITIONED)) == (ITEM_REMOVED | ITEM_POSITIONED));
    CHECK(cell->jobRecord.kind == JOB_GRID_PLACEHOLDER);
    CHECK(cell->jobRecord.pixelWidth == 300);
    CHECK(cell->x == GetGridCellOrigin(n, 0));
  }
  CHECK(CountLayoutItems(nullptr) == 1); // placeholders are never counted
  CHECK(LayoutHasGridCells());
  for (int k = 1; k < 6; ++k) REQUIRE(AddRaster(job, "C:\\jobs\\" + std::to_string(k) + ".tif", 100, 100) == 6 + k);
  for (int k = 0; k < 6; ++k) {
    const LayoutItem* image = LayoutItemAt(6 + k);
    INFO("image " << k);
    CHECK(image->gridCell == k);
    CHECK((image->gridFlags & GRID_IN_CELL) != 0);
    CHECK(image->x == GetGridCellOrigin(k, 0));
    CHECK(image->y == GetGridCellOrigin(k, 1));
    CHECK(IsGridCellOccupied(k));
  }
  CHECK(CountFreeGridCells() == 0);
  CHECK(FindFreeGridCell(0) == -1);
  CHECK(boxes.boxes.empty());
  CHECK(AddRaster(job, "C:\\jobs\\full.tif", 100, 100) == -1);
  REQUIRE(boxes.boxes.size() == 1);
  CHECK(boxes.boxes[0].textId == IDS_NO_FREE_GRID_CELL);
  CHECK(boxes.boxes[0].extraText == "full.tif");
  CHECK(gCurrentLayout->itemCount == 12);
  // A removed image frees its cell for the next one.
  DeleteLayoutItem(8, false);
  CHECK(FindFreeGridCell(0) == -1); // still marked as in cell 2 (removed items count)
  LayoutItemAt(8)->gridFlags &= ~GRID_IN_CELL;
  CHECK(FindFreeGridCell(0) == 2);
  CHECK(FindFreeGridCell(3) == -1);
}

TEST_CASE("an image sits at its cell origin or centred in the room of the cell", "[grid]") {
  struct Row {
    int32_t position;
    uint32_t width, lines;
    int32_t dx, dy;
  };
  const Row rows[] = {
      {ORIGIN, 200, 100, 0, 0},
      {CENTER, 200, 100, 50, 100}, // 100 px narrower than the room: 50 px right of the origin
      {CENTER, 300, 300, 0, 0},    // exactly the cell
  };
  for (const Row& row : rows) {
    INFO("position " << row.position << " " << row.width << " x " << row.lines);
    CurrentJob job;
    ScratchLayout scratch;
    GridSettings grid;
    GridPosition = row.position;
    int n = AddRaster(job, "C:\\jobs\\c.tif", row.width, row.lines);
    REQUIRE(n >= 0);
    CHECK(LayoutItemAt(n)->x == 30 + row.dx);
    CHECK(LayoutItemAt(n)->y == 60 + row.dy);
    CHECK(CheckItemFitsGridCell(LayoutItemAt(n)));
    CHECK(ComputeGridCellCenterPos(LayoutItemAt(n), 0) == 30 + (300 - (int32_t)row.width) / 2);
  }
}

TEST_CASE("an image larger than its cell is scaled, cropped or refused as GridTooBig says", "[grid]") {
  struct Row {
    int32_t tooBig;
    uint32_t width, lines;
    bool placed;
    int32_t scaleBelow; // scales end at or below (0: not scaled)
    bool cropped;
  };
  const Row rows[] = {
      {SCALE, 330, 300, true, 9091, false}, // 10 % wider: about 91 %, then lowered until it fits
      {SCALE, 600, 450, true, 5000, false},
      {CROP, 330, 300, true, 0, true},
      {CROP, 900, 900, true, 0, true},
      {REJECT, 330, 300, false, 0, false},
      {REJECT, 300, 300, true, 0, false}, // fits exactly: never refused
  };
  for (const Row& row : rows) {
    INFO("GridTooBig " << row.tooBig << " " << row.width << " x " << row.lines);
    CurrentJob job;
    ScratchLayout scratch;
    GridSettings grid;
    MessageBoxRecorder boxes;
    GridTooBig = row.tooBig;
    int n = AddRaster(job, "C:\\jobs\\big.tif", row.width, row.lines);
    if (!row.placed) {
      CHECK(n < 0);
      CHECK(boxes.Saw(IDS_GRID_IMAGE_TOO_BIG));
      CHECK(boxes.boxes.back().captionId == IDS_CAPTION_GRIDS);
      continue;
    }
    REQUIRE(n >= 0);
    CHECK(boxes.boxes.empty());
    LayoutItem* item = LayoutItemAt(n);
    CHECK(CheckItemFitsGridCell(item));
    if (row.scaleBelow) {
      CHECK((item->gridFlags & GRID_SCALED_TO_FIT) != 0);
      CHECK(item->scaleX <= row.scaleBelow);
      CHECK(item->scaleX >= row.scaleBelow - 60);
      CHECK(item->scaleXSet == item->scaleX);
      CHECK(item->savedScales[0] == 10000);
      int32_t w, l;
      MeasureItemPixels(item, &w, &l);
      CHECK(w <= 300);
      CHECK(l <= 300);
      RestoreItemFromGridFit(item);
      CHECK(item->scaleX == 10000);
      CHECK(item->scaleYSet == 10000);
      CHECK((item->gridFlags & GRID_SCALED_TO_FIT) == 0);
    }
    if (row.cropped) {
      CHECK((item->flags & ITEM_CROPPED) != 0);
      CHECK((item->gridFlags & GRID_CROPPED_TO_FIT) != 0);
      int32_t w, l;
      MeasureItemPixels(item, &w, &l);
      CHECK(w == 300);
      CHECK(l == std::min<int32_t>(300, (int32_t)row.lines));
      RestoreItemFromGridFit(item);
      CHECK((item->flags & ITEM_CROPPED) == 0);
      CHECK(item->crop.width == 0);
      CHECK((item->gridFlags & GRID_CROPPED_TO_FIT) == 0);
    }
    if (!row.scaleBelow && !row.cropped) CHECK(item->gridFlags == GRID_IN_CELL);
  }
}

TEST_CASE("a centred crop takes the middle of the image", "[grid]") {
  CurrentJob job;
  ScratchLayout scratch;
  GridSettings grid;
  GridPosition = CENTER;
  int n = AddRaster(job, "C:\\jobs\\wide.tif", 600, 300);
  REQUIRE(n >= 0);
  const LayoutItem* item = LayoutItemAt(n);
  CHECK(item->crop.width == 5000);
  CHECK(item->crop.x == 2500);
  CHECK(item->x == 30);
}

TEST_CASE("a crop drawn in the job display on an image fitted to its cell is fitted again from it", "[grid]") {
  // The cells are 300 px square (1 inch at 300 dpi). A 600 x 300 image is
  // cropped to the left half to fit; a 200 x 100 one sits in its cell as it is.
  // The marquee is cropped by the job display's Crop command on an image
  // area 10000 pixels square, so that its pixels are the box's 1/10000.
  struct Row {
    uint32_t width, lines;
    ImageCropBox drawn;
    ImageCropBox saved; // the box the fit is undone to
    ImageCropBox crop;  // the item's crop afterwards
    uint32_t gridFlags;
    bool tileCrop;      // the saved box is a tile's crop (set before the crop)
  };
  const uint32_t fitted = GRID_IN_CELL | GRID_CROPPED_TO_FIT;
  const Row rows[] = {
      // 240 x 150 px: smaller on both axes, the crop stands and is the saved box.
      {600, 300, {1000, 2000, 4000, 5000}, {1000, 2000, 4000, 5000}, {1000, 2000, 4000, 5000}, fitted, false},
      // 480 px wide, 300 high (the cell): the whole of both axes is saved, and
      // the width is fitted again, 8000 x 300 / 480 = 5000 from x 1000.
      {600, 300, {1000, 0, 8000, 10000}, {1000, 0, 10000, 10000}, {1000, 0, 5000, 10000}, fitted, false},
      // 600 x 150 px: wider, lower: 10000 x 300 / 600 = 5000 across, the height stands.
      {600, 300, {0, 2500, 10000, 5000}, {0, 2500, 10000, 5000}, {0, 2500, 5000, 5000}, fitted, false},
      // Not fitted: the crop goes into the item only.
      {200, 100, {1000, 1000, 5000, 5000}, {0, 0, 0, 0}, {1000, 1000, 5000, 5000}, GRID_IN_CELL, false},
      // The saved box is its tile's crop (undoing the fit gives it back to
      // the tile): it stays, and the item takes the drawn crop as it is.
      {600, 300, {1000, 2000, 4000, 5000}, {300, 400, 5000, 6000}, {1000, 2000, 4000, 5000},
       fitted | GRID_SAVED_TILE_CROP, true},
  };
  DisplaySlot& slot = gDisplaySlots[0];
  const DisplaySlot shownSlot = slot;
  const PreviewView shownView = gDisplayView;
  HBITMAP bitmap = CreateBitmap(1, 1, 1, 32, nullptr);
  REQUIRE(bitmap);
  for (const Row& row : rows) {
    INFO(row.width << " x " << row.lines << " drawn " << row.drawn.x << " " << row.drawn.y << " " << row.drawn.width
                   << " " << row.drawn.height);
    CurrentJob job;
    ScratchLayout scratch;
    GridSettings grid;
    int n = AddRaster(job, "C:\\jobs\\fit.tif", row.width, row.lines);
    REQUIRE(n >= 0);
    if (row.tileCrop) {
      LayoutItem* tile = LayoutItemAt(n);
      tile->gridFlags |= GRID_SAVED_TILE_CROP;
      tile->savedCrop = row.saved;
    }
    const int shown = gDisplayedItem;
    const ImageCropBox jobCrop = gJobCrop;
    const int16_t rotation = gJobRotation;
    gDisplayedItem = n;
    gJobRotation = 0;
    slot.bitmap = bitmap, slot.width = (int32_t)row.width, slot.height = (int32_t)row.lines;
    gDisplayView = PreviewView{};
    gDisplayView.imageRect = RECT{0, 0, 10000, 10000};
    gMarqueeRect = RECT{row.drawn.x, row.drawn.y, row.drawn.x + row.drawn.width, row.drawn.y + row.drawn.height};
    CHECK(CropDisplayToMarquee(nullptr, 0) == 1);
    CHECK(gJobCrop.width == row.drawn.width);
    gDisplayedItem = shown;
    gJobCrop = jobCrop;
    gJobRotation = rotation;
    slot = shownSlot;
    gDisplayView = shownView;
    gMarqueeRect = RECT{};
    const LayoutItem* item = LayoutItemAt(n);
    auto same = [](const ImageCropBox& a, const ImageCropBox& b) {
      return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    CHECK(same(item->savedCrop, row.saved));
    CHECK(same(item->crop, row.crop));
    CHECK(same(item->appliedCrop, row.crop));
    CHECK(item->gridFlags == row.gridFlags);
    CHECK((item->flags & ITEM_CROPPED) != 0);
    CHECK(CheckItemFitsGridCell(item));
    CHECK(item->x == 30);
    CHECK(item->y == 60);
  }
  DeleteObject(bitmap);
}

TEST_CASE("with no room left in the cell scaling and cropping stop and refuse the image", "[grid]") {
  // Cut marks wider than the cell, or a cell of no width, leave no positive
  // room; the fit used to run past the smallest value and never end.
  struct Row {
    int32_t tooBig;
    int32_t cellWidth, markSpace; // 1/100 pt
  };
  const Row rows[] = {{SCALE, 240, 7200}, {CROP, 240, 7200}, {SCALE, 0, 0}, {CROP, 0, 0}};
  for (const Row& row : rows) {
    INFO("GridTooBig " << row.tooBig << " cell " << row.cellWidth << " space " << row.markSpace);
    CurrentJob job;
    ScratchLayout scratch;
    GridSettings grid;
    MessageBoxRecorder boxes;
    int32_t space[4];
    memcpy(space, CropMarkSpace, sizeof space);
    GridTooBig = row.tooBig;
    GridSize[0] = row.cellWidth;
    CropMarks = row.markSpace ? 1 : 0;
    CropMarkSpace[0] = CropMarkSpace[2] = row.markSpace;
    CHECK(AddRaster(job, "C:\\jobs\\marks.tif", 100, 100) < 0);
    CHECK(boxes.Saw(IDS_GRID_IMAGE_TOO_BIG));
    memcpy(CropMarkSpace, space, sizeof space);
  }
}

TEST_CASE("an item's extent matches its cell within 2 points", "[grid]") {
  GridSettings grid;
  LayoutItem item;
  memset(&item, 0, sizeof item);
  item.jobRecord.kind = JOB_PAGE_DESCRIPTION;
  struct Row {
    uint32_t width;
    int rotation;
    int expected;
  };
  GridSize[1] = 3600;
  const Row rows[] = {
      {7200, 0, 0}, {7350, 0, 0}, {7050, 0, 0}, {7401, 0, 1}, {6999, 0, -1},
      {3600, 1, -1}, // turned a quarter: the cell is turned with it
      {7200, 1, 0},
  };
  for (const Row& row : rows) {
    INFO(row.width << " turned " << row.rotation);
    item.pageExtent.width = item.pageExtent.scaledWidth = row.width;
    item.pageExtent.height = item.pageExtent.scaledHeight = 3600;
    item.rotation = (int16_t)row.rotation;
    CHECK(CompareItemToGridCell(&item, row.rotation ? 1 : 0) == row.expected);
  }
}

TEST_CASE("hit tests of placeholders exclude their right and bottom edges", "[grid]") {
  CurrentJob job;
  ScratchLayout scratch;
  GridSettings grid;
  REQUIRE(AddRaster(job, "C:\\jobs\\a.tif", 100, 100) >= 0);
  for (int n = 0; n < 6; ++n) {
    int32_t* r = LayoutItemAt(n)->windowRect;
    r[0] = 10 + 40 * (n % 3), r[1] = 10 + 40 * (n / 3), r[2] = r[0] + 30, r[3] = r[1] + 30;
  }
  struct Row {
    int32_t x, y;
    int cell;
  };
  const Row rows[] = {{10, 10, 0}, {39, 39, 0}, {40, 10, -1}, {50, 10, 1}, {90, 50, 5}, {119, 79, 5}, {120, 60, -1}, {100, 80, -1}, {0, 0, -1}};
  for (const Row& row : rows) CHECK(FindGridCellAtPoint(row.x, row.y) == row.cell);
}

TEST_CASE("shrinking the grid under placed images asks before removing those without a cell", "[grid]") {
  for (int answer : {IDOK, IDCANCEL}) {
    INFO("answer " << answer);
    CurrentJob job;
    ScratchLayout scratch;
    GridSettings grid;
    MessageBoxRecorder boxes;
    boxes.answer = answer;
    for (int k = 0; k < 6; ++k) REQUIRE(AddRaster(job, "C:\\jobs\\i" + std::to_string(k) + ".tif", 100, 100) >= 0);
    GridNum[0] = 4, GridNum[1] = 1; // four cells
    int result = RefitImagesToGrid();
    REQUIRE(boxes.boxes.size() == 1);
    const RecordedBox& box = boxes.boxes[0];
    CHECK(box.captionId == IDS_CAPTION_WARNING);
    CHECK(box.extraText.rfind("2 image(s) must be removed from layout!", 0) == 0);
    CHECK(box.extraText.find("i4.tif\r\ni5.tif\r\n") != std::string::npos);
    CHECK((box.type & MB_OKCANCEL) == MB_OKCANCEL);
    CHECK(result == (answer == IDOK ? 1 : 0));
    int left = CountLayoutItems(nullptr);
    CHECK(left == (answer == IDOK ? 4 : 6));
    for (int n = 0; n < 6; ++n) CHECK((LayoutItemAt(n)->gridFlags & GRID_PLACEHOLDER) == 0);
  }
}

TEST_CASE("turning the grid off releases every image from its cell", "[grid]") {
  CurrentJob job;
  ScratchLayout scratch;
  GridSettings grid;
  GridTooBig = SCALE;
  int n = AddRaster(job, "C:\\jobs\\s.tif", 600, 300);
  REQUIRE(n >= 0);
  REQUIRE((LayoutItemAt(n)->gridFlags & GRID_SCALED_TO_FIT) != 0);
  GridOn = 0;
  CHECK(RefitImagesToGrid() == 1);
  const LayoutItem* item = LayoutItemAt(n);
  CHECK(item->gridCell == -1);
  CHECK(item->gridFlags == 0);
  CHECK(item->scaleX == 10000);
  CHECK((item->flags & ITEM_POSITIONED) == 0);
  CHECK(!LayoutHasGridCells());
}

TEST_CASE("step and repeat in a grid fills the free cells of the block its limits allow", "[grid]") {
  // A 3 x 2 grid: cells 0 1 2 in the first row, 3 4 5 in the second.
  struct Row {
    const char* what;
    int cell;           // the repeated image's cell
    short limits[6];    // total mode, total, columns mode, columns, rows mode, rows
    std::vector<int> copies; // the cells that get a copy
  } rows[] = {
      {"no limit: every free cell", 0, {0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5}},
      {"a total of 3", 0, {1182, 3, 0, 0, 0, 0}, {1, 2}},
      {"two columns", 0, {0, 0, 1185, 2, 0, 0}, {1, 3, 4}},
      {"one row", 0, {0, 0, 0, 0, 1188, 1}, {1, 2}},
      {"from cell 1 the block starts at its column: cell 0 stays free", 1, {0, 0, 1185, 5, 0, 0}, {2, 4, 5}},
      {"from cell 4 the block runs from its column to the end of its row", 4, {0, 0, 0, 0, 1188, 2}, {5}},
      {"two columns and a total of 3", 1, {1182, 3, 1185, 2, 0, 0}, {2, 4}},
      {"one column and one row: no copy", 2, {0, 0, 1185, 1, 1188, 1}, {}},
  };
  for (const Row& row : rows) {
    INFO(row.what);
    CurrentJob job;
    ScratchLayout scratch;
    GridSettings grid;
    MessageBoxRecorder boxes;
    short saved[6];
    for (int i = 0; i < 6; ++i) saved[i] = gStepRepeat[i], gStepRepeat[i] = row.limits[i];
    int n = AddRaster(job, "C:\\jobs\\a.tif", 100, 100);
    REQUIRE(n == 6);
    LayoutItemAt(n)->gridCell = row.cell; // the image keeps the cell it was moved to
    gCurrentLayoutItem = n;
    REQUIRE(AutoPlaceLayout(true, false, false, LAYOUT_TOP_DOWN, LAYOUT_ORDER_ENTERED) == 1);
    CHECK(LayoutItemAt(n)->gridCell == row.cell);
    std::vector<int> copies;
    for (int i = n + 1; i < gCurrentLayout->itemCount; ++i) {
      const LayoutItem* copy = LayoutItemAt(i);
      CHECK((copy->flags & ITEM_DUPLICATE) != 0);
      CHECK(copy->duplicateOf == n);
      CHECK(copy->x == GetGridCellOrigin(copy->gridCell, 0));
      CHECK(copy->y == GetGridCellOrigin(copy->gridCell, 1));
      copies.push_back(copy->gridCell);
    }
    CHECK(copies == row.copies);
    CHECK(boxes.Saw(IDS_NO_ROOM_STEP_REPEAT) == row.copies.empty());
    for (int i = 0; i < 6; ++i) gStepRepeat[i] = saved[i];
  }
}
