// The Change Tiles dialog driven on a real window over a placed job of 6 x 6
// tiles: the field window scrolls by line and page but not by the scroll
// box, a count change rebuilds the table and moves the focus, a resized tile
// of the last column moves its left edge and shows in red, Undo Tiling leaves
// one tile, the counts are held to 1..50, and Cancel gives back the table of
// before byte for byte after any number of rebuilds.
#include <catch2/catch.hpp>
#include "LayoutTestSupport.h"
#include "dialogs/Dialogs.h"
#include "display/PreviewWindows.h"
#include "layout/Tiling.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "support/DialogDriver.h"
#include "support/MessageBoxRecorder.h"
#include <string.h>
#include <string>
#include <vector>

namespace {

// A raster job of 600 x 600 pt placed and tiled in 100-pt tiles: 6 x 6.
struct TiledJob {
  ScratchLayout layout;
  TilingJob job{600, 600};
  int16_t restrict = RestrictTileSize, units = Units;
  int displayed = gDisplayedItem;
  TiledJob() {
    gResourceInstance = GetModuleHandleA(nullptr);
    const int32_t none[4] = {0, 0, 0, 0};
    TileSize[0] = TileSize[1] = 10000;
    memcpy(TileOverlap, none, sizeof TileOverlap), memcpy(TileTrim, none, sizeof TileTrim);
    RestrictTileSize = 0, Units = 239; // points
    REQUIRE(BuildTileTable(false, false, nullptr, nullptr) == 1);
    REQUIRE(gCurrentTileTable->columns == 6);
    REQUIRE(gCurrentTileTable->rows == 6);
    int n = AddTestItem(600, 600);
    REQUIRE(n == 0);
    LayoutItemAt(n)->flags |= ITEM_TILED;
    LayoutItemAt(n)->tileTable = gCurrentTileTable;
    gDisplayedItem = n;
  }
  ~TiledJob() { RestrictTileSize = restrict, Units = units, gDisplayedItem = displayed; }
  // The table's bytes: the header without its record pointer, then the records.
  static std::string Bytes(const TileTable* t) {
    std::string bytes((const char*)t, offsetof(TileTable, records));
    bytes.append((const char*)t->records, t->count * sizeof(TileRecord));
    return bytes;
  }
};

std::string Text(HWND dialog, int id) {
  char text[128] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// Types into a field and takes the focus away to a field that starts no
// read-back of its own, as a click elsewhere does; focus (when given)
// receives the control that has the focus right after the read-back (read at
// once: another program of the suite may take the screen's focus later).
DialogStep Type(int id, const std::string& text, int* focus = nullptr) {
  return Call([id, text, focus](HWND dialog) {
    SetFocus(GetDlgItem(dialog, id));
    SetDlgItemTextA(dialog, id, text.c_str());
    SetFocus(GetDlgItem(dialog, id == IDC_CT_SELECTION ? IDC_CT_COLUMNS : IDC_CT_SELECTION));
    if (focus) *focus = GetDlgCtrlID(GetFocus());
  });
}

int Run(std::vector<DialogStep> steps, MessageBoxRecorder* boxes = nullptr) {
  int result = -1;
  DialogDriver driver(std::move(steps), 20000);
  bool finished = driver.Run([&] { result = RunChangeTilesDialog(); });
  CHECK(finished);
  CHECK(driver.boxes.empty());
  (void)boxes;
  return result;
}

} // namespace

TEST_CASE("the tile window scrolls by line and page, not by the scroll box", "[changetiles]") {
  TiledJob job;
  struct Case {
    int code;
    int first; // first visible column afterwards
  } cases[] = {
      {SB_LINEUP, 0},        // at the start: nothing
      {SB_LINEDOWN, 1},      {SB_THUMBPOSITION, 1}, // the box dragged: the window stays
      {SB_THUMBTRACK, 1},    {SB_PAGEDOWN, 2},      // a page past the end stops at the last four
      {SB_LINEDOWN, 2},      {SB_BOTTOM, 2},        // at the end: nothing
      {SB_PAGEUP, 0},        {SB_BOTTOM, 2},        {SB_LINEUP, 1}, {SB_TOP, 0},
  };
  std::vector<std::string> faults;
  for (bool vertical : {false, true}) {
    std::vector<DialogStep> steps;
    steps.push_back(Call([&](HWND dialog) {
      HWND bar = GetDlgItem(dialog, vertical ? IDC_CT_VSCROLL : IDC_CT_HSCROLL);
      CHECK(IsWindowEnabled(bar));
      for (const Case& c : cases) {
        if (c.code == SB_THUMBPOSITION || c.code == SB_THUMBTRACK) SetScrollPos(bar, SB_CTL, 2, FALSE);
        SendMessageA(dialog, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(c.code, 2), (LPARAM)bar);
        int label = (vertical ? IDC_CT_ROW_LABEL_FIRST : IDC_CT_COLUMN_LABEL_FIRST);
        std::string expected = std::string(vertical ? "Row " : "Column ") + std::to_string(c.first + 1);
        if (GetScrollPos(bar, SB_CTL) != c.first || Text(dialog, label) != expected)
          faults.push_back(std::string(vertical ? "rows" : "columns") + " code " + std::to_string(c.code) +
                           ": box at " + std::to_string(GetScrollPos(bar, SB_CTL)) + ", label " + Text(dialog, label));
      }
      // The window now starts at the first line again; fields stay bound.
      CHECK(IsWindowEnabled(GetDlgItem(dialog, IDC_CT_FIELD_LAST)));
    }));
    steps.push_back(Command(IDCANCEL));
    CHECK(Run(steps) == 0);
  }
  for (const std::string& fault : faults) FAIL_CHECK(fault);
}

TEST_CASE("a count change rebuilds the tiling and moves the focus", "[changetiles]") {
  TiledJob job;
  struct Case {
    int id;
    const char* typed;
    int columns, rows;
    int focus;        // the field that has the focus after the refill
    UINT box;         // clamping message, 0 none
  } cases[] = {
      {IDC_CT_COLUMNS, "3", 3, 6, IDC_CT_ROWS, 0},
      {IDC_CT_ROWS, "2", 6, 2, IDC_CT_FIELD_FIRST, 0},
      {IDC_CT_COLUMNS, "0", 1, 6, IDC_CT_ROWS, IDS_VALUE_BELOW_MINIMUM},  // 0 columns: 1
      {IDC_CT_ROWS, "51", 6, 50, IDC_CT_FIELD_FIRST, IDS_VALUE_ABOVE_MAXIMUM}, // 51 rows: 50
  };
  for (const Case& c : cases) {
    INFO("field " << c.id << " typed " << c.typed);
    TiledJob fresh;
    MessageBoxRecorder boxes;
    int focus = 0;
    std::string columns, rows, lastField;
    bool fieldsEnabled = false;
    int result = Run({Type(c.id, c.typed, &focus), Call([&](HWND dialog) {
                        columns = Text(dialog, IDC_CT_COLUMNS), rows = Text(dialog, IDC_CT_ROWS);
                        fieldsEnabled = IsWindowEnabled(GetDlgItem(dialog, IDC_CT_FIELD_FIRST + 2)) != 0;
                      }),
                      Command(IDC_OPT_OK)});
    CHECK(result == 1);
    CHECK(focus == c.focus);
    CHECK(columns == std::to_string(c.columns));
    CHECK(rows == std::to_string(c.rows));
    CHECK(fieldsEnabled == (c.columns > 1)); // the second tile of the first row exists
    CHECK(gCurrentTileTable->columns == c.columns);
    CHECK(gCurrentTileTable->rows == c.rows);
    CHECK(gCurrentTileTable->count == (uint32_t)(c.columns * c.rows));
    CHECK((gCurrentTileTable->flags & TILES_FROM_SIZE) == 0); // the counts are kept
    // The image is divided evenly.
    CHECK(gCurrentTileTable->records[0].width == 60000 / c.columns);
    CHECK(gCurrentTileTable->records[0].height == 60000 / c.rows);
    // The item follows the new table; the table of before is gone.
    CHECK(LayoutItemAt(0)->tileTable == gCurrentTileTable);
    CHECK(gSavedTileTable == nullptr);
    if (c.box) {
      CHECK(boxes.Saw(c.box));
    } else {
      CHECK(boxes.boxes.empty());
    }
  }
}

TEST_CASE("widening a tile of the last column moves its left edge and shows it in red", "[changetiles]") {
  TiledJob job;
  COLORREF colour = 0, otherColour = 0;
  bool scrolled = false;
  // Column 6 is the fourth column of the window once it was paged on.
  const int lastColumnWidth = IDC_CT_FIELD_FIRST + 2 * 3, fifthColumnWidth = IDC_CT_FIELD_FIRST + 2 * 2;
  int result = Run({Call([&](HWND dialog) {
                      SendMessageA(dialog, WM_HSCROLL, SB_PAGEDOWN, (LPARAM)GetDlgItem(dialog, IDC_CT_HSCROLL));
                      scrolled = Text(dialog, IDC_CT_COLUMN_LABEL_FIRST + 3) == "Column 6";
                    }),
                    Type(lastColumnWidth, "150"), Call([&](HWND dialog) {
                      HDC dc = GetDC(dialog);
                      SendMessageA(dialog, WM_CTLCOLOREDIT, (WPARAM)dc, (LPARAM)GetDlgItem(dialog, lastColumnWidth));
                      colour = GetTextColor(dc);
                      SetTextColor(dc, RGB(0, 0, 0));
                      SendMessageA(dialog, WM_CTLCOLOREDIT, (WPARAM)dc,
                                   (LPARAM)GetDlgItem(dialog, IDC_CT_FIELD_FIRST + 2 * 4 + 1)); // a height
                      otherColour = GetTextColor(dc);
                      ReleaseDC(dialog, dc);
                      CHECK(Text(dialog, lastColumnWidth) == "150");
                      CHECK(Text(dialog, fifthColumnWidth) == "50");
                    }),
                    Command(IDC_OPT_OK)});
  CHECK(scrolled);
  CHECK(result == 1);
  CHECK(colour == RGB(255, 0, 0));   // the resized tile
  CHECK(otherColour == RGB(0, 0, 0)); // an unchanged field keeps its colour
  const TileRecord* r = gCurrentTileTable->records;
  CHECK(r[5].x == 45000);
  CHECK(r[5].width == 15000);
  CHECK(r[4].x == 40000);
  CHECK(r[4].width == 5000);
  CHECK(r[11].width == 10000); // other rows keep their columns without a restriction
  CHECK(r[5].crop.x == 7500);
  CHECK(r[5].crop.width == 2500);
}

TEST_CASE("Undo Tiling then OK leaves one tile over the whole image", "[changetiles]") {
  TiledJob job;
  std::string columns;
  int result = Run({Click(IDC_CT_UNDO_TILING), Call([&](HWND dialog) { columns = Text(dialog, IDC_CT_COLUMNS); }),
                    Command(IDC_OPT_OK)});
  CHECK(result == 1);
  CHECK(columns == "1");
  const TileTable* t = gCurrentTileTable;
  CHECK(t->count == 1);
  CHECK(t->columns == 1);
  CHECK(t->rows == 1);
  CHECK((t->flags & TILES_FROM_SIZE) == 0);
  CHECK(CountTiles(t, -1, false) == 1); // fewer than two: the job is no longer tiled once saved
  CHECK(t->records[0].x == 0);
  CHECK(t->records[0].width == 60000);
  CHECK(t->records[0].height == 60000);
  CHECK((t->records[0].position & TILE_EDGES) == TILE_EDGES);
  CHECK(t->records[0].crop.width == 10000);
  CHECK(LayoutItemAt(0)->tileTable == t);
}

TEST_CASE("Cancel after several count changes gives back the table of before byte for byte", "[changetiles]") {
  struct Case {
    const char* what;
    std::vector<DialogStep> steps;
  };
  std::vector<Case> cases;
  cases.push_back({"edits only", {Type(IDC_CT_FIELD_FIRST, "130"), Type(IDC_CT_SELECTION, "1-3 5")}});
  cases.push_back({"counts changed and a tile edited",
                   {Type(IDC_CT_COLUMNS, "3"), Type(IDC_CT_ROWS, "2"), Type(IDC_CT_COLUMNS, "8"),
                    Type(IDC_CT_FIELD_FIRST + 1, "40")}});
  cases.push_back({"the same count in other columns and rows", {Type(IDC_CT_COLUMNS, "4"), Type(IDC_CT_ROWS, "9")}});
  cases.push_back({"Reset after a count change", {Type(IDC_CT_COLUMNS, "2"), Click(IDC_CT_RESET)}});
  cases.push_back({"Undo Tiling", {Type(IDC_CT_ROWS, "3"), Click(IDC_CT_UNDO_TILING)}});
  for (Case& c : cases) {
    INFO(c.what);
    TiledJob job;
    gCurrentTileTable->records[7].position |= TILE_NOT_SELECTED; // a tile left out survives too
    TileTable* before = gCurrentTileTable;
    std::string bytes = TiledJob::Bytes(before);
    c.steps.push_back(Command(IDCANCEL));
    MessageBoxRecorder boxes;
    CHECK(Run(c.steps) == 0);
    REQUIRE(gCurrentTileTable);
    CHECK(gCurrentTileTable == before); // in its own place: the items keep it
    CHECK(TiledJob::Bytes(gCurrentTileTable) == bytes);
    CHECK(gCurrentTileTable->records == (TileRecord*)(gCurrentTileTable + 1));
    CHECK(LayoutItemAt(0)->tileTable == gCurrentTileTable);
    CHECK(gSavedTileTable == nullptr);
    CHECK(gTileEditCopy == nullptr);
  }
}

TEST_CASE("OK keeps the tiles left out and the typed selection", "[changetiles]") {
  TiledJob job;
  gCurrentTileTable->records[7].position |= TILE_NOT_SELECTED;
  std::string shown, typed;
  CHECK(Run({Call([&](HWND dialog) { shown = Text(dialog, IDC_CT_SELECTION); }), Command(IDC_OPT_OK)}) == 1);
  CHECK(shown == "1-7,9-36");
  CHECK((gCurrentTileTable->records[7].position & TILE_NOT_SELECTED) != 0);
  CHECK((gCurrentTileTable->records[8].position & TILE_NOT_SELECTED) == 0);
  CHECK(Run({Type(IDC_CT_SELECTION, "40 2-4, 3"), Call([&](HWND dialog) { typed = Text(dialog, IDC_CT_SELECTION); }),
             Command(IDC_OPT_OK)}) == 1);
  CHECK(typed == "2-4");
  for (uint32_t i = 0; i < gCurrentTileTable->count; i++) {
    INFO("tile " << i);
    CHECK(((gCurrentTileTable->records[i].position & TILE_NOT_SELECTED) == 0) == (i >= 1 && i <= 3));
  }
  CHECK(gCurrentTileNumber == 1);
}
