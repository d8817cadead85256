// Saved layouts: paging through a job's layouts (a table of keys and the
// layout each shows), showing a layout by number, the layout of a tile, and
// the one-image-per-layout flags.
#include <catch2/catch.hpp>
#include <stdlib.h>
#include <string>
#include "LayoutTestSupport.h"
#include "support/MessageBoxRecorder.h"
#include "layout/Tiling.h"

namespace {
// The working layout holds a.tif; saved layouts hold b.tif and c.tif, as
// adding the pages of a file one per layout leaves them.
void MakeThreeLayouts(CurrentJob& job) {
  for (const char* path : {"C:\\jobs\\a.tif", "C:\\jobs\\b.tif", "C:\\jobs\\c.tif"}) {
    job.Raster(100, 100, 300, 300);
    REQUIRE(Add(path) >= 0);
    REQUIRE(SaveLayoutToList(false, nullptr) == 1);
  }
  REQUIRE(LoadNextSavedLayout() == 1);
  REQUIRE(CountSavedLayouts() == 3);
}

std::string Shown() {
  int n = FindFirstLayoutItem();
  return n < 0 ? "" : LayoutItemAt(n)->path + 8; // the name after "C:\jobs\"
}

int CountNodes() {
  int n = 0;
  for (SavedLayout* node = gSavedLayouts; node; node = node->next) ++n;
  return n;
}
} // namespace

TEST_CASE("Home, End, Page Down and Page Up show the job's layouts in turn", "[savedlayouts]") {
  CurrentJob job;
  ScratchLayout scratch;
  MessageBoxRecorder boxes;
  MakeThreeLayouts(job);
  REQUIRE(Shown() == "a.tif");
  struct Step {
    int key;
    const char* shown; // the layout current afterwards
    int result;        // 1 loaded one item, the key itself, or 0 (a beep)
  } steps[] = {
      {VK_PRIOR, "a.tif", 0},     // before the first: a beep
      {VK_HOME, "a.tif", VK_HOME}, // already the first
      {VK_NEXT, "b.tif", 1},
      {VK_NEXT, "c.tif", 1},
      {VK_NEXT, "c.tif", 0},       // after the last: a beep
      {VK_END, "c.tif", VK_END},   // already the last
      {VK_PRIOR, "b.tif", 1},
      {VK_HOME, "a.tif", 1},       // the working layout again
      {VK_END, "c.tif", 1},
      {VK_HOME, "a.tif", 1},
  };
  int i = 0;
  for (const Step& step : steps) {
    INFO("step " << i++ << " key " << step.key);
    CHECK(NavigateSavedLayouts(step.key) == step.result);
    CHECK(Shown() == step.shown);
    CHECK(CountLayoutItems(nullptr) == 1);
    // The other layouts are in the list, the working one too while another is shown.
    CHECK(CountNodes() == (gShownSavedLayout ? 3 : 2));
    CHECK(CountSavedLayouts() == 3);
  }
  // Every layout is still there, once each, after paging.
  REQUIRE(gShownSavedLayout == nullptr);
  std::string all = Shown();
  for (SavedLayout* node = gSavedLayouts; node; node = node->next)
    for (int k = 0; k < node->itemCount; ++k)
      if (!(node->items[k].flags & ITEM_REMOVED)) all += std::string(",") + (node->items[k].path + 8);
  CHECK(all == "a.tif,b.tif,c.tif");
}

TEST_CASE("A layout shown by number, beyond the list the working one", "[savedlayouts]") {
  CurrentJob job;
  ScratchLayout scratch;
  MessageBoxRecorder boxes;
  MakeThreeLayouts(job);
  ShowSavedLayoutAt(1);
  CHECK(Shown() == "b.tif");
  ShowSavedLayoutAt(0);
  CHECK(Shown() == "a.tif");
  ShowSavedLayoutAt(2);
  CHECK(Shown() == "c.tif");
  ShowSavedLayoutAt(9);
  CHECK(Shown() == "c.tif");
  ShowSavedLayoutAt(0);
  CHECK(Shown() == "a.tif");
  CHECK(CountNodes() == 2);
  CHECK(gShownSavedLayout == nullptr);
}

TEST_CASE("The layout of a tile is shown with its item current, and a placed tile is found", "[savedlayouts]") {
  CurrentJob job;
  ScratchLayout scratch;
  MessageBoxRecorder boxes;
  boxes.answer = IDYES; // the second tile's item is the same file again
  TileTable* table = AllocTileTable(2);
  REQUIRE(table);
  table->columns = 2, table->rows = 1;
  for (int tile = 0; tile < 2; ++tile) {
    job.Raster(100, 100, 300, 300);
    int n = Add("C:\\jobs\\t.tif");
    REQUIRE(n >= 0);
    LayoutItemAt(n)->flags |= ITEM_TILED;
    LayoutItemAt(n)->tileTable = table;
    LayoutItemAt(n)->tileIndex = (uint16_t)tile;
    REQUIRE(SaveLayoutToList(false, nullptr) == 1);
  }
  REQUIRE(LoadNextSavedLayout() == 1);
  CHECK(IsTilePlaced(table, 0) == 1);
  CHECK(IsTilePlaced(table, 1) == 1);
  CHECK(IsTilePlaced(nullptr, 0) == 0);
  int n = ShowLayoutOfTile(table, 1);
  CHECK(LayoutItemAt(n)->tileIndex == 1);
  CHECK(gCurrentLayoutItem == n);
  CHECK(gShownSavedLayout != nullptr);
  NavigateSavedLayouts(VK_HOME);
  CHECK(LayoutItemAt(FindFirstLayoutItem())->tileIndex == 0);
  FreeSavedLayouts(nullptr);
  ResetLayout();
  FreeTileTable(table);
}

TEST_CASE("One image per layout sets the flags of every layout; a second image clears them", "[savedlayouts]") {
  CurrentJob job;
  ScratchLayout scratch;
  MessageBoxRecorder boxes;
  MakeThreeLayouts(job);
  UpdateSingleImageFlags();
  CHECK((gCurrentLayout->flags & LAYOUT_ONE_IMAGE) != 0);
  for (SavedLayout* node = gSavedLayouts; node; node = node->next) CHECK((node->flags & 2) != 0);
  job.Raster(50, 50, 300, 300);
  REQUIRE(Add("C:\\jobs\\d.tif") >= 0);
  UpdateSingleImageFlags();
  CHECK((gCurrentLayout->flags & LAYOUT_ONE_IMAGE) == 0);
  for (SavedLayout* node = gSavedLayouts; node; node = node->next) CHECK((node->flags & 2) == 0);
  // A deleted node leaves the list; the shown one moves on.
  SavedLayout* first = gSavedLayouts;
  gShownSavedLayout = first;
  SavedLayout* second = first->next;
  DeleteSavedLayout(first);
  CHECK(gSavedLayouts == second);
  CHECK(gShownSavedLayout == second);
  gShownSavedLayout = nullptr;
}

TEST_CASE("the next saved layout is added again item by item, keeping positions and handing over page lists",
          "[savedlayouts]") {
  for (bool window : {true, false}) {
    INFO("layout window " << window);
    CurrentJob job;
    ScratchLayout scratch;
    MessageBoxRecorder boxes;
    CurrImageArea[0] = CurrImageArea[1] = 24000;
    job.Raster(100, 100, 300, 300);
    REQUIRE(Add("C:\\jobs\\a.tif") == 0);
    job.Raster(50, 80, 150, 150);
    REQUIRE(Add("C:\\jobs\\b.tif") == 1);
    LayoutItemAt(1)->x = 400, LayoutItemAt(1)->y = 300; // moved by hand
    int32_t* pages = (int32_t*)malloc(3 * sizeof(int32_t));
    pages[0] = 0, pages[1] = 2, pages[2] = -1;
    LayoutItemAt(1)->pageList = pages;
    SetLayoutItemTitle("second image", 1, false);
    REQUIRE(SaveLayoutToList(false, nullptr) == 1);
    REQUIRE(gCurrentLayout->itemCount == 0);
    if (!window) gLayoutWindow = nullptr; // the job thread's way: no window
    REQUIRE(LoadNextSavedLayout() == 2);
    CHECK(gSavedLayouts == nullptr);
    REQUIRE(gCurrentLayout->itemCount == 2);
    const LayoutItem* b = LayoutItemAt(1);
    CHECK(std::string(b->path) == "C:\\jobs\\b.tif");
    CHECK(b->x == 400);
    CHECK(b->y == 300);
    CHECK(b->scaleX == 20000); // rebuilt from its record: 150 dpi at 300
    CHECK(b->pageList == pages); // handed over, freed once with the layout
    CHECK(std::string(GetLayoutItemTitle(b)) == "second image");
    CHECK(LayoutItemAt(0)->x == 0);
    CHECK((gCurrentLayout->flags & LAYOUT_FROM_LIST) != 0);
  }
}
