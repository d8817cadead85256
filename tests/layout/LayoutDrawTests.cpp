// The layout window side of the layout: dashed frames, the sheet's scale,
// the window rectangles drawing stores, moving a dragged image (also between
// grid cells) and removing an image with its questions.
#include <catch2/catch.hpp>
#include <string.h>
#include <string>
#include <vector>
#include "LayoutTestSupport.h"
#include "support/MessageBoxRecorder.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"

// A white 32-bit DIB selected into a memory device context.
struct TestDib {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  uint32_t* bits = nullptr;
  int width, height;
  TestDib(int w, int h) : width(w), height(h) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, (void**)&bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
  }
  ~TestDib() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  bool Ink(int x, int y) {
    GdiFlush();
    return (bits[y * width + x] & 0xFFFFFF) != 0xFFFFFF;
  }
  std::string Row(int y, int from, int to) {
    std::string s;
    for (int x = from; x < to; ++x) s += Ink(x, y) ? '#' : '.';
    return s;
  }
};

TEST_CASE("dashed frames draw dashes and gaps of the same length and run to the corner", "[layoutdraw]") {
  struct Row {
    int edge; // pixels from the corner to the next corner
    bool shortDashes;
    const char* top;
  };
  const Row rows[] = {
      {20, false, "######......#########"}, // 6, skip 6, then 8 to the corner (and the corner)
      {15, false, "################"},      // 6, then the remaining 9 drawn solid
      {12, false, "#############"},         // the gap would reach the corner: drawn as a line
      {10, true, "##..##..###"},
  };
  for (const Row& row : rows) {
    INFO("edge " << row.edge << (row.shortDashes ? " short" : " long"));
    TestDib dib(40, 20);
    SelectObject(dib.dc, GetStockObject(BLACK_PEN));
    RECT r = {0, 0, row.edge + 1, 10};
    DrawDashedFrame(dib.dc, &r, false, false, row.shortDashes);
    CHECK(dib.Row(0, 0, row.edge + 1) == row.top);
    std::string bottom(row.top);
    CHECK(dib.Row(9, 0, row.edge + 1) == std::string(bottom.rbegin(), bottom.rend())); // drawn right to left
    CHECK_FALSE(dib.Ink(row.edge + 1, 0));
  }
}

TEST_CASE("the sheet keeps the media's aspect inside half an inch of margin", "[layoutdraw]") {
  CurrentJob job;
  gOutputResolution[0] = gOutputResolution[1] = 100;
  struct Row {
    int32_t media[2];
    RECT client;
    int32_t view[4];
  };
  const Row rows[] = {
      {{1000, 2000}, {0, 0, 400, 400}, {10, 10, 180, 380}}, // narrower than the client: the width follows
      {{2000, 1000}, {0, 0, 400, 400}, {10, 10, 380, 180}},
      {{1000, 1000}, {0, 0, 400, 405}, {20, 20, 360, 365}}, // within 10 pixels: kept
  };
  for (const Row& row : rows) {
    gLayoutMediaPx[0] = row.media[0], gLayoutMediaPx[1] = row.media[1];
    int32_t view[4];
    ComputeLayoutViewScale(&row.client, false, view);
    for (int k = 0; k < 4; ++k) CHECK(view[k] == row.view[k]);
  }
}

TEST_CASE("drawing stores each item's window rectangle on the sheet", "[layoutdraw]") {
  CurrentJob job;
  ScratchLayout scratch;
  CurrImageArea[0] = CurrImageArea[1] = 24000; // 1000 x 1000 px at 300 dpi
  job.Raster(300, 150, 300, 300);
  REQUIRE(Add("C:\\jobs\\a.tif") == 0);
  job.Raster(200, 200, 300, 300);
  REQUIRE(Add("C:\\jobs\\b.tif") == 1);
  TestDib dib(400, 400);
  RECT sheet = {0, 0, 400, 400};
  REQUIRE(DrawLayout(dib.dc, &sheet, false, false, false, nullptr) == 1);
  // Margin: 400 x 150 / 1000 = 60; sheet 280 wide for 1000 media pixels.
  CHECK(gCurrentLayout->sheetView[0] == 60);
  CHECK(gCurrentLayout->sheetView[2] == 280);
  const int32_t* a = LayoutItemAt(0)->windowRect;
  CHECK(a[0] == 60);
  CHECK(a[1] == 60);
  CHECK(a[2] == 60 + 84);
  CHECK(a[3] == 60 + 42);
  const int32_t* b = LayoutItemAt(1)->windowRect;
  CHECK(b[0] == 60 + 87); // 310 media pixels (the gap of 10 included)
  CHECK(dib.Ink(a[0], a[1] + 5));
  // Measuring draws nothing and gives the items' extent.
  TestDib empty(400, 400);
  RECT measured = {0, 0, 400, 400};
  DrawLayout(empty.dc, &measured, true, false, false, nullptr);
  CHECK(measured.left == 60);
  CHECK(measured.right == b[2]);
  CHECK_FALSE(empty.Ink(a[0], a[1] + 5));
}

// A 2 x 1 grid of 1-inch cells at 300 dpi with an image in cell 0.
struct GridLayout {
  int32_t on = GridOn, num[2] = {GridNum[0], GridNum[1]}, size[2] = {GridSize[0], GridSize[1]};
  int32_t cols[2] = {GridColMargins[0], GridColMargins[1]}, rows[2] = {GridRowMargins[0], GridRowMargins[1]};
  GridLayout() {
    GridOn = 1, GridNum[0] = 2, GridNum[1] = 1, GridSize[0] = GridSize[1] = 7200;
    GridColMargins[0] = GridColMargins[1] = GridRowMargins[0] = GridRowMargins[1] = 0;
    CurrImageArea[0] = CurrImageArea[1] = 24000;
  }
  ~GridLayout() {
    GridOn = on, GridNum[0] = num[0], GridNum[1] = num[1], GridSize[0] = size[0], GridSize[1] = size[1];
    GridColMargins[0] = cols[0], GridColMargins[1] = cols[1], GridRowMargins[0] = rows[0], GridRowMargins[1] = rows[1];
  }
};

TEST_CASE("a dragged image moves to a free grid cell and is refused outside the cells or on a taken one",
          "[layoutdraw]") {
  struct Row {
    int32_t x, y;       // drop point in window pixels
    bool second;        // a second image sits in cell 1
    UINT message;       // 0: moved
    int cell;           // the image's cell afterwards
  };
  const Row rows[] = {
      {150, 80, false, 0, 1}, // cell 1 spans 144..227 across, 60..143 down
      {150, 80, true, IDS_GRID_CELL_TAKEN, 0},
      {150, 20, false, IDS_GRID_DROP_OUTSIDE, 0},
      {399, 399, false, IDS_GRID_DROP_OUTSIDE, 0},
  };
  for (const Row& row : rows) {
    INFO("drop at " << row.x << "," << row.y << (row.second ? " on a taken cell" : ""));
    CurrentJob job;
    ScratchLayout scratch;
    GridLayout grid;
    MessageBoxRecorder boxes;
    job.Raster(100, 100, 300, 300);
    int n = Add("C:\\jobs\\a.tif");
    REQUIRE(n == 2);
    if (row.second) {
      job.Raster(100, 100, 300, 300);
      REQUIRE(Add("C:\\jobs\\b.tif") == 3);
    }
    TestDib dib(400, 400);
    RECT sheet = {0, 0, 400, 400};
    DrawLayout(dib.dc, &sheet, false, false, false, nullptr);
    int32_t x = LayoutItemAt(n)->x, y = LayoutItemAt(n)->y;
    int result = MoveLayoutItemTo(n, row.x, row.y);
    CHECK(LayoutItemAt(n)->gridCell == row.cell);
    if (row.message) {
      CHECK(result == 0);
      CHECK(boxes.Saw(row.message));
      CHECK(boxes.boxes.back().captionId == IDS_CAPTION_GRIDS);
      CHECK(LayoutItemAt(n)->x == x);
      CHECK(LayoutItemAt(n)->y == y);
    } else {
      CHECK(result == 1);
      CHECK(boxes.boxes.empty());
      CHECK(LayoutItemAt(n)->x == GetGridCellOrigin(1, 0));
    }
  }
}

TEST_CASE("a dragged image takes the position of its dropped outline", "[layoutdraw]") {
  CurrentJob job;
  ScratchLayout scratch;
  CurrImageArea[0] = CurrImageArea[1] = 24000;
  job.Raster(100, 100, 300, 300);
  REQUIRE(Add("C:\\jobs\\a.tif") == 0);
  TestDib dib(400, 400);
  RECT sheet = {0, 0, 400, 400};
  DrawLayout(dib.dc, &sheet, false, false, false, nullptr);
  int32_t* r = LayoutItemAt(0)->windowRect;
  r[0] = 60 + 140, r[1] = 60 + 28; // the outline dropped half-way across, a tenth down
  REQUIRE(MoveLayoutItemTo(0, r[0], r[1]) == 1);
  CHECK(LayoutItemAt(0)->x == 500);
  CHECK(LayoutItemAt(0)->y == 100);
  CHECK((LayoutItemAt(0)->flags & ITEM_POSITIONED) != 0);
}

// Answers OK to the first question and Yes or No to the duplicates question.
static bool gRemoveAll;
static int AnswerRemoval(UINT textId, UINT, const char*, UINT) {
  return textId == IDS_DELETE_ALL_DUPLICATES ? (gRemoveAll ? IDYES : IDNO) : IDOK;
}

TEST_CASE("removing an image asks first, and whether its duplicates go too", "[layoutdraw]") {
  for (bool all : {false, true}) {
    INFO("delete all duplicates " << all);
    CurrentJob job;
    ScratchLayout scratch;
    CurrImageArea[0] = CurrImageArea[1] = 24000;
    job.Raster(100, 100, 300, 300);
    REQUIRE(Add("C:\\jobs\\a.tif") == 0);
    job.Raster(100, 100, 300, 300);
    REQUIRE(Add("C:\\jobs\\b.tif") == 1);
    // b.tif gets a copy, as step and repeat makes them.
    int copy = ReserveLayoutItem(gCurrentLayout->itemCount, LAYOUT_ITEM_BYTES);
    REQUIRE(copy == 2);
    gCurrentLayout->itemCount++;
    memcpy(LayoutItemAt(copy), LayoutItemAt(1), sizeof(LayoutItem));
    LayoutItemAt(copy)->flags |= ITEM_DUPLICATE;
    LayoutItemAt(copy)->duplicateOf = 1;
    LayoutItemAt(1)->flags |= ITEM_HAS_DUPLICATES;
    MessageBoxRecorder boxes;
    boxes.answer = IDCANCEL;
    CHECK(RemoveImageFromLayout(1) == 0);
    CHECK(CountLayoutItems(nullptr) == 3);
    REQUIRE(boxes.boxes.size() == 1);
    CHECK(boxes.boxes[0].textId == IDS_REMOVE_IMAGE);
    CHECK(boxes.boxes[0].captionId == IDS_CAPTION_WARNING);
    CHECK(boxes.boxes[0].extraText == "C:\\jobs\\b.tif");
    gRemoveAll = all;
    gMessageBoxRecorder = AnswerRemoval;
    CHECK(RemoveImageFromLayout(1) == 1);
    CHECK(CountLayoutItems(nullptr) == (all ? 1 : 2));
    if (all)
      CHECK(gCurrentLayout->itemCount == 1); // the last slots are dropped
    else
      CHECK((LayoutItemAt(1)->flags & ITEM_REMOVED) != 0);
    CHECK(gCurrentLayoutItem == 0);
  }
}
