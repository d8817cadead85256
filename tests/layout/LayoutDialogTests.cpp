// What the layout option dialogs do to the layout, driven by messages: Set
// Current Position (unchanged, moved, a grid cell taken or too small),
// Multipage Job Options on the pages of a six-page job (a typed range, all
// pages, Delete All answered No and Yes), and the tile tables a change of
// TileToLayout re-tiles (each once).
#include <catch2/catch.hpp>
#include "LayoutTestSupport.h"
#include "dialogs/Dialogs.h"
#include "layout/Tiling.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/Units.h"
#include "support/DialogDriver.h"
#include "support/MessageBoxRecorder.h"
#include <string>
#include <vector>

namespace {

struct DialogSettings {
  int16_t units = Units, multipage = LayoutMultipage[0];
  int32_t offset[2] = {PermanentOffset[0], PermanentOffset[1]};
  MessageBoxRecorder boxes; // every box of the dialogs and of the layout after them
  DialogSettings() {
    gResourceInstance = GetModuleHandleA(nullptr);
    Units = UNITS_INCHES;
    PermanentOffset[0] = PermanentOffset[1] = 0;
    ApplyDeferredSettings(1);
    gOutputResolution[0] = gOutputResolution[1] = 300; // after the printer settings' load
  }
  ~DialogSettings() {
    Units = units, LayoutMultipage[0] = multipage;
    PermanentOffset[0] = offset[0], PermanentOffset[1] = offset[1];
    ApplyDeferredSettings(1);
  }
};

// Runs the launcher under the steps; the ids of the boxes met.
std::vector<UINT> Drive(DialogSettings& settings, std::vector<DialogStep> steps, int (*launcher)()) {
  settings.boxes.boxes.clear();
  DialogDriver driver(std::move(steps), 15000);
  CHECK(driver.Run([&] { launcher(); }));
  CHECK_FALSE(driver.timedOut);
  std::vector<UINT> ids;
  for (const RecordedBox& box : settings.boxes.boxes) ids.push_back(box.textId);
  return ids;
}

std::string Field(HWND dialog, int id) {
  char text[300] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// Six items, one per page of one job.
void AddSixPages() {
  for (int page = 0; page < 6; page++) {
    int n = AddTestItem(100, 100, "C:\\jobs\\six.pdf");
    LayoutItem* item = LayoutItemAt(n);
    item->flags |= ITEM_MULTIPAGE;
    item->pageIndex = page;
    item->pageCount = 6;
  }
  gCurrentLayoutItem = 0;
}
std::vector<int> PlacedPages() {
  std::vector<int> pages;
  for (int page = 0; page < 6; page++)
    if (FindLayoutItemForPage("C:\\jobs\\six.pdf", nullptr, page, false)) pages.push_back(page);
  return pages;
}

} // namespace

TEST_CASE("Set Current Position moves the item only when a value changed", "[layoutdlg]") {
  ScratchLayout scratch;
  DialogSettings settings;
  struct Case {
    const char* name;
    int32_t offset;        // PermanentOffset across, 1/100 pt
    const char* in;        // typed, or null
    const char* down;
    int32_t x, y;          // pixels afterwards
    bool positioned;
  } cases[] = {
      {"unchanged", 0, nullptr, nullptr, 30, 60, false},
      {"one inch across, half down", 0, "1", "0.5", 300, 150, true},
      {"the permanent offset comes off", 7200, "2", nullptr, 300, 60, true},
  };
  for (const Case& c : cases) {
    INFO(c.name);
    gCurrentLayout->itemCount = 0;
    int n = AddTestItem(100, 100);
    LayoutItemAt(n)->x = 30, LayoutItemAt(n)->y = 60;
    gCurrentLayoutItem = n;
    PermanentOffset[0] = c.offset;
    std::vector<DialogStep> steps;
    if (c.in) steps.push_back(TypeText(651, c.in));
    if (c.down) steps.push_back(TypeText(652, c.down));
    steps.push_back(Command(3));
    CHECK(Drive(settings, steps, ShowChangePositionDialog).empty());
    CHECK(LayoutItemAt(n)->x == c.x);
    CHECK(LayoutItemAt(n)->y == c.y);
    CHECK(((LayoutItemAt(n)->flags & ITEM_POSITIONED) != 0) == c.positioned);
  }
}

TEST_CASE("a grid move to a taken cell or out of the cell is refused", "[layoutdlg][grid]") {
  CurrentJob job;
  ScratchLayout scratch;
  GridSettings grid;
  DialogSettings settings;
  job.Raster(200, 100, 300, 300);
  int a = Add("C:\\jobs\\a.tif");
  int b = Add("C:\\jobs\\b.tif");
  REQUIRE(a >= 0);
  REQUIRE(b >= 0);
  REQUIRE(LayoutItemAt(b)->gridCell == 1);
  gCurrentLayoutItem = a;
  int32_t x = LayoutItemAt(a)->x, y = LayoutItemAt(a)->y;
  struct Case {
    const char* name;
    std::vector<DialogStep> steps;
    std::vector<UINT> boxes;
    int cell;
    int32_t x, y;
  } cases[] = {
      {"cell 2 holds b", {TypeText(653, "2"), Command(3)}, {IDS_GRID_CELL_TAKEN}, 0, x, y},
      {"half an inch right: 200 px from 150 leave the 300 px cell", {TypeText(651, "0.5"), Command(3)}, {IDS_GRID_DROP_OUTSIDE}, 0,
       x, y},
      {"the same place in free cell 4", {TypeText(653, "4"), Command(3)}, {}, 3, GetGridCellOrigin(3, 0),
       GetGridCellOrigin(3, 1)},
  };
  for (Case& c : cases) {
    INFO(c.name);
    CHECK(Drive(settings, c.steps, ShowChangePositionDialog) == c.boxes);
    CHECK(LayoutItemAt(a)->gridCell == c.cell);
    CHECK(LayoutItemAt(a)->x == c.x);
    CHECK(LayoutItemAt(a)->y == c.y);
  }
  CHECK(Drive(settings, {TypeText(653, "9"), Command(3)}, ShowChangePositionDialog) ==
        std::vector<UINT>{IDS_VALUE_ABOVE_MAXIMUM}); // 6 cells
  CHECK(LayoutItemAt(a)->gridCell == 5);
}

TEST_CASE("Multipage Job Options places exactly the typed pages", "[layoutdlg]") {
  ScratchLayout scratch;
  DialogSettings settings;
  AddSixPages();
  auto shows = [](const char* text, int choice) {
    return Call([=](HWND d) {
      CHECK(Field(d, 1166) == text);
      CHECK(IsDlgButtonChecked(d, choice) == BST_CHECKED);
      CHECK(IsWindowEnabled(GetDlgItem(d, 1170)));
    });
  };
  CHECK(Drive(settings, {shows("", 1164), Click(1165), TypeText(1166, "1-3 5"), Command(3)}, ShowMultipageDialog).empty());
  CHECK(PlacedPages() == std::vector<int>{0, 1, 2, 4});
  CHECK((gMultipageFlags & MULTIPAGE_ALL_PAGES) == 0);
  // Every page again, typed: the text empties and All pages is set.
  CHECK(Drive(settings, {shows("1-3,5", 1165), TypeText(1166, "1-6"), Command(3)}, ShowMultipageDialog).empty());
  CHECK(PlacedPages() == std::vector<int>{0, 1, 2, 3, 4, 5});
  CHECK((gMultipageFlags & MULTIPAGE_ALL_PAGES) != 0);
  // A range of 300 characters is cut to the field's 256 characters and read
  // as pages; the current page goes, the first page left becomes current.
  std::string longText;
  while (longText.size() < 300) longText += "2 ";
  CHECK(Drive(settings, {Click(1165), TypeText(1166, longText), Call([](HWND d) { CHECK(Field(d, 1166) == "2"); }),
               Command(3)},
              ShowMultipageDialog)
            .empty());
  CHECK(PlacedPages() == std::vector<int>{1});
  REQUIRE(gCurrentLayoutItem >= 0);
  CHECK(LayoutItemAt(gCurrentLayoutItem)->pageIndex == 1);
}

TEST_CASE("Delete All answered No changes nothing, Yes removes every page", "[layoutdlg]") {
  ScratchLayout scratch;
  DialogSettings settings;
  AddSixPages();
  settings.boxes.answer = IDNO;
  CHECK(Drive(settings, {Click(1170), Command(2)}, ShowMultipageDialog) == std::vector<UINT>{IDS_REMOVE_ALL_PAGES});
  CHECK(settings.boxes.boxes[0].extraText == "C:\\jobs\\six.pdf");
  CHECK(settings.boxes.boxes[0].captionId == IDS_CAPTION_MULTIPAGE);
  CHECK(PlacedPages().size() == 6);
  settings.boxes.answer = IDYES;
  CHECK(Drive(settings, {Click(1170)}, ShowMultipageDialog) == std::vector<UINT>{IDS_REMOVE_ALL_PAGES});
  CHECK(PlacedPages().empty());
}

TEST_CASE("a TileToLayout change re-tiles each tile table once, through its first owner", "[layoutdlg]") {
  ScratchLayout scratch;
  TileTable* one = AllocTileTable(4);
  TileTable* two = AllocTileTable(2);
  struct Item {
    TileTable* table;
    uint32_t flags;
  } items[] = {
      {nullptr, 0},                                 // 0: not tiled
      {one, ITEM_TILED},                            // 1: owns one
      {one, ITEM_TILED | ITEM_SHARES_TILE_TABLE},   // 2: shares one
      {two, ITEM_TILED | ITEM_REMOVED},             // 3: removed
      {one, ITEM_TILED},                            // 4: one again (same table)
      {two, ITEM_TILED},                            // 5: owns two
  };
  for (const Item& i : items) {
    int n = AddTestItem(100, 100);
    LayoutItemAt(n)->tileTable = i.table;
    LayoutItemAt(n)->flags |= i.flags;
  }
  int owners[64];
  REQUIRE(CollectRetileOwners(owners, 64) == 2);
  CHECK(owners[0] == 1);
  CHECK(owners[1] == 5);
  CHECK(CollectRetileOwners(owners, 1) == 1);
  for (int n = 0; n < gCurrentLayout->itemCount; n++) LayoutItemAt(n)->tileTable = nullptr;
  FreeTileTable(one);
  FreeTileTable(two);
}
