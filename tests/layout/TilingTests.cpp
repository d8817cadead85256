// Tiling: the tile table of an image from the tiling settings (edge cases as
// a table, seeded random sizes checked for gaps, overlaps, edge bits,
// allowances and record order), refused tilings, the selection text, the
// 180-degree mirror and the next printable tile.
#include <catch2/catch.hpp>
#include <string.h>
#include <algorithm>
#include <string>
#include <random>
#include <vector>
#include "LayoutTestSupport.h"
#include "support/MessageBoxRecorder.h"
#include "layout/Tiling.h"
#include "dialogs/Dialogs.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/SettingsVariables.h"

namespace {
// Sizes are in 1/100 pt, and the four edges are in the order left, top, right, bottom. The array
// parameters are really pointers, so the copy lengths come from the globals and each argument must
// hold four values.
void SetTiling(int32_t tileW, int32_t tileH, const int32_t overlap[4], const int32_t trim[4]) {
  TileSize[0] = tileW, TileSize[1] = tileH;
  memcpy(TileOverlap, overlap, sizeof TileOverlap);
  memcpy(TileTrim, trim, sizeof TileTrim);
}

// The position word packs the row in its low bits, the column above it and the edge and selection
// flags elsewhere. The mask is needed after the shift as well, or flags above the column would be
// read as part of it.
int ColumnOf(const TileRecord& r) { return (int)((r.position >> TILE_COLUMN_SHIFT) & TILE_ROW_MASK); }
int RowOf(const TileRecord& r) { return (int)(r.position & TILE_ROW_MASK); }

// Every row of tiles runs from the left trim to the right trim without gap
// or overlap, every column from the top trim to the bottom trim; edge bits
// mark the outer tiles; record order follows TileOrder.
void CheckTiling(const TileTable* t, int32_t width, int32_t height, const int32_t trim[4]) {
  REQUIRE(t->count == (uint32_t)(t->columns * t->rows));
  for (uint32_t i = 0; i < t->count; ++i) {
    const TileRecord& r = t->records[i];
    int c = ColumnOf(r), row = RowOf(r);
    INFO("tile " << i << " column " << c << " row " << row);
    // With TileOrder 1002 records run down each column, otherwise along each row. In a 3 x 2 table
    // record 1 is column 0, row 1 in the first case and column 1, row 0 in the second.
    int expected = TileOrder == 1002 ? row + c * t->rows : row * t->columns + c;
    CHECK((int)i == expected);
    CHECK(((r.position & TILE_LEFT_EDGE) != 0) == (c == 0));
    CHECK(((r.position & TILE_RIGHT_EDGE) != 0) == (c == t->columns - 1));
    CHECK(((r.position & TILE_TOP_EDGE) != 0) == (row == 0));
    CHECK(((r.position & TILE_BOTTOM_EDGE) != 0) == (row == t->rows - 1));
    CHECK(r.width > 0);
    CHECK(r.height > 0);
    // Neighbours meet exactly.
    for (uint32_t j = 0; j < t->count; ++j) {
      // Neighbours are looked up by column and row, not by index, so the check holds for both
      // record orders.
      const TileRecord& o = t->records[j];
      if (RowOf(o) == row && ColumnOf(o) == c + 1) CHECK(o.x == r.x + r.width);
      if (ColumnOf(o) == c && RowOf(o) == row + 1) CHECK(o.y == r.y + r.height);
    }
    // These four checks pin the outer ends. Together with the exact joins above they prove that
    // each row and column fills the image less its trims.
    if (c == 0) CHECK(r.x == trim[0]);
    if (row == 0) CHECK(r.y == trim[1]);
    if (c == t->columns - 1) CHECK(r.x + r.width == width - trim[2]);
    if (row == t->rows - 1) CHECK(r.y + r.height == height - trim[3]);
    // The rectangle with allowances: overlaps inside, trims on the outer
    // edges; it comes from the crop box, exact to its 1/100 % steps.
    int32_t rect[4];
    // With these arguments the result is left, top, right and bottom in 1/100 pt, allowances
    // included. The cast is there because the function takes a table that is not const.
    GetTileCropRect(const_cast<TileTable*>(t), (int32_t)i, rect, 0, 0, 1, 0);
    // One step of 1/100 % is the width divided by 10000: 30000 gives 3, and with 2 for rounding
    // the tolerance is 5. The right and bottom edges add a rounded size to a rounded start, so
    // they are allowed twice that.
    int32_t stepX = width / 10000 + 2, stepY = height / 10000 + 2;
    CHECK(std::abs(rect[0] - (r.x - (c == 0 ? trim[0] : t->overlap[0]))) <= stepX);
    CHECK(std::abs(rect[1] - (r.y - (row == 0 ? trim[1] : t->overlap[1]))) <= stepY);
    CHECK(std::abs(rect[2] - (r.x + r.width + (c == t->columns - 1 ? trim[2] : t->overlap[2]))) <= 2 * stepX);
    CHECK(std::abs(rect[3] - (r.y + r.height + (row == t->rows - 1 ? trim[3] : t->overlap[3]))) <= 2 * stepY);
  }
}
} // namespace

TEST_CASE("A tile table covers the image in columns and rows as the edge cases ask", "[tiling]") {
  ScratchLayout layout;
  // A width of 30500 in tiles of 10000 leaves 500, which becomes a fourth column; 30200 leaves
  // 200, which the third column takes, making it 10200. With trims of 500 the 30000 shrink to
  // 29000, so the last tile is 9000. The overlap of 720 does not change these sizes.
  struct Case {
    const char* what;
    int32_t width, height;        // job pixels = points
    int32_t tileW, tileH;         // 1/100 pt
    int32_t overlap, trim;        // every edge, 1/100 pt
    int columns, rows;
    int32_t lastWidth, lastHeight; // of the last column and row
  } cases[] = {
      {"smaller than the tile: one tile", 100, 80, 20000, 20000, 720, 0, 1, 1, 10000, 8000},
      {"exact multiple", 300, 200, 10000, 10000, 0, 0, 3, 2, 10000, 10000},
      {"a rest on x above the tolerance makes a column", 305, 100, 10000, 10000, 0, 0, 4, 1, 500, 10000},
      {"a rest on x within the tolerance is absorbed", 302, 100, 10000, 10000, 0, 0, 3, 1, 10200, 10000},
      {"a rest on y within the tolerance is absorbed", 100, 302, 10000, 10000, 0, 0, 1, 3, 10000, 10200},
      {"a rest on y above the tolerance makes a row", 100, 305, 10000, 10000, 0, 0, 1, 4, 10000, 500},
      {"trims come off the outer edges", 300, 300, 10000, 10000, 720, 500, 3, 3, 9000, 9000},
      {"no tile height: one row", 300, 300, 10000, 0, 0, 0, 3, 1, 10000, 30000},
  };
  for (const Case& c : cases) {
    // Catch runs the test case from the top for each section, so each row of the table starts with
    // a fresh layout and without a table from the row before.
    SECTION(c.what) {
      TilingJob job(c.width, c.height);
      int32_t overlap[4] = {c.overlap, c.overlap, c.overlap, c.overlap}, trim[4] = {c.trim, c.trim, c.trim, c.trim};
      SetTiling(c.tileW, c.tileH, overlap, trim);
      int32_t columns = 0, rows = 0;
      // The second argument asks for the counts only: columns and rows are returned and no table
      // is made, which the null check below confirms.
      REQUIRE(BuildTileTable(false, true, &columns, &rows) == 1);
      CHECK(columns == c.columns);
      CHECK(rows == c.rows);
      CHECK(gCurrentTileTable == nullptr);
      REQUIRE(BuildTileTable(false, false, nullptr, nullptr) == 1);
      TileTable* t = gCurrentTileTable;
      REQUIRE(t);
      CHECK(t->columns == c.columns);
      CHECK(t->rows == c.rows);
      // The last record is the tile in the last column and last row in either record order.
      CHECK(t->records[t->count - 1].width == c.lastWidth);
      CHECK(t->records[t->count - 1].height == c.lastHeight);
      CHECK((t->flags & TILES_FROM_SIZE) != 0);
      CheckTiling(t, c.width * 100, c.height * 100, trim);
    }
  }
}

TEST_CASE("Seeded random tilings have no gap or overlap and give each tile its allowances", "[tiling]") {
  ScratchLayout layout;
  // The fixed seed gives the same 200 rounds on each run, so the round named in a failure can be
  // repeated. The sizes use the generator's plain output with a remainder, which the C++ standard
  // fixes for all libraries.
  std::mt19937 random(20);
  for (int round = 0; round < 200; ++round) {
    int32_t width = 50 + (int32_t)(random() % 3000), height = 50 + (int32_t)(random() % 3000);
    TilingJob job(width, height);
    int32_t tileW = 1440 + (int32_t)(random() % 60000), tileH = 1440 + (int32_t)(random() % 60000);
    int32_t overlap[4], trim[4];
    // The smallest image is 50 pt, or 5000, and two trims of at most 399 take 798 of it, so there
    // is always something left to tile.
    for (int i = 0; i < 4; ++i) overlap[i] = (int32_t)(random() % 1000), trim[i] = (int32_t)(random() % 400);
    SetTiling(tileW, tileH, overlap, trim);
    TileOrder = (random() & 1) ? 1002 : 1001;
    INFO("round " << round << ": " << width << " x " << height << " tiles " << tileW << " x " << tileH);
    REQUIRE(BuildTileTable(false, false, nullptr, nullptr) == 1);
    CheckTiling(gCurrentTileTable, width * 100, height * 100, trim);
    // Crop boxes tile the whole image (less trims) in 1/100 %.
    for (uint32_t i = 0; i < gCurrentTileTable->count; ++i) {
      const TileRecord& r = gCurrentTileTable->records[i];
      // The product needs 64 bits: from an x of 214749 on, x times 10000 no longer fits a 32-bit
      // integer. One step of difference is allowed for rounding.
      CHECK(std::abs((int)r.crop.x - (int)((int64_t)r.x * 10000 / (width * 100))) <= 1);
      CHECK(std::abs((int)r.crop.height - (int)((int64_t)r.height * 10000 / (height * 100))) <= 1);
    }
  }
}

TEST_CASE("Column order numbers the records down each column and the walk follows it", "[tiling]") {
  ScratchLayout layout;
  TilingJob job(300, 200);
  int32_t zero[4] = {};
  SetTiling(10000, 10000, zero, zero);
  TileOrder = 1002;
  REQUIRE(BuildTileTable(false, false, nullptr, nullptr) == 1);
  TileTable* t = gCurrentTileTable;
  REQUIRE(t->columns == 3);
  REQUIRE(t->rows == 2);
  CHECK(ColumnOf(t->records[1]) == 0);
  CHECK(RowOf(t->records[1]) == 1);
  CHECK(ColumnOf(t->records[2]) == 1);
  // Records 0 and 1 are column 0, 2 and 3 column 1, 4 and 5 column 2. Leaving out 1 and 3 drops
  // the lower tile of the first two columns, so the walk goes 0, 2, 4, 5.
  t->records[1].position |= TILE_NOT_SELECTED;
  t->records[3].position |= TILE_NOT_SELECTED;
  CHECK(NextPrintableTile(-1) == 0);
  CHECK(NextPrintableTile(0) == 2);
  CHECK(NextPrintableTile(2) == 4);
  // The walk looks past the index it is given: -1 starts it, and the last record or an index
  // beyond the end gives -1.
  CHECK(NextPrintableTile(5) == -1);
  CHECK(NextPrintableTile(6) == -1);
  CHECK(CountTiles(t, -1, true) == 4);
  CHECK(CountTiles(t, 2, false) == 3);
  char text[64];
  FormatTileSelection(t, text, sizeof text);
  // The text counts tiles from 1 while records count from 0, so records 0, 2, 4 and 5 read as 1, 3
  // and 5-6.
  CHECK(std::string(text) == "1,3,5-6");
}

TEST_CASE("The selection text gathers runs, at most ten", "[tiling]") {
  TileTable* t = AllocTileTable(30);
  REQUIRE(t);
  // Overwrites the whole position word, cell and edge flags included. That is enough here because
  // the text depends on the selection flag and the record index alone. The chosen numbers count
  // from 1, as the text does.
  auto select = [&](std::initializer_list<int> chosen) {
    for (uint32_t i = 0; i < t->count; ++i) t->records[i].position = TILE_NOT_SELECTED;
    for (int i : chosen) t->records[i - 1].position = 0;
    char text[128];
    FormatTileSelection(t, text, sizeof text);
    return std::string(text);
  };
  CHECK(select({1, 2, 3, 5}) == "1-3,5");
  CHECK(select({30}) == "30");
  // Twelve single tiles would need twelve entries. The first nine are written as they are, and the
  // tenth starts at 19 and is stretched to the last tile, 30, so it also names tiles that were not
  // chosen.
  CHECK(select({1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23}) == "1,3,5,7,9,11,13,15,17,19-30");
  int32_t ranges[20];
  for (int i = 0; i < 20; ++i) ranges[i] = -1;
  // The ranges are pairs of first and last tile counted from 0, ended by -1. A pair of -2 is
  // passed over without ending the list, so the pairs 1 to 2 and 4 to 4 give the text 2-3,5.
  ranges[0] = -2, ranges[1] = -2, ranges[2] = 1, ranges[3] = 2, ranges[4] = 4, ranges[5] = 4;
  ApplyTileSelection(t, ranges);
  char text[64];
  FormatTileSelection(t, text, sizeof text);
  CHECK(std::string(text) == "2-3,5");
  FreeTileTable(t);
}

TEST_CASE("Turning a tiled job by 180 degrees mirrors the tile and its edges, and the restore puts them back", "[tiling]") {
  ScratchLayout layout;
  TilingJob job(300, 200);
  int32_t zero[4] = {};
  SetTiling(10000, 10000, zero, zero);
  REQUIRE(BuildTileTable(false, false, nullptr, nullptr) == 1);
  TileTable* t = gCurrentTileTable;
  TileRecord first = t->records[0];
  // The mirror takes column c to columns - 1 - c and row r to rows - 1 - r: column 0, row 0 of a 3
  // x 2 table becomes column 2, row 1. The record is changed in place, which is why a copy was
  // taken first.
  MirrorTilePosition(t, 0);
  CHECK(ColumnOf(t->records[0]) == 2);
  CHECK(RowOf(t->records[0]) == 1);
  CHECK((t->records[0].position & TILE_EDGES) == (TILE_RIGHT_EDGE | TILE_BOTTOM_EDGE));
  t->records[0] = first;
  // Tile 1 lies in column 1: turned for printing, then restored.
  uint32_t before = t->records[1].position;
  CHECK(TurnTileForPrinting(t, 0) == 0);
  CHECK(TurnTileForPrinting(t, 1) == 1);
  CHECK((t->records[1].position & TILE_TURNED) != 0);
  // The middle of three columns mirrors onto itself, 3 - 1 - 1 = 1, so only the row changes, from
  // 0 to 1. The top edge flag becomes the bottom one and no side edge is set.
  CHECK(ColumnOf(t->records[1]) == 1);
  CHECK(RowOf(t->records[1]) == 1);
  CHECK((t->records[1].position & TILE_EDGES) == TILE_BOTTOM_EDGE);
  // The restore must bring back the whole position word, with the turned mark cleared as well as
  // the cell and edges put back.
  RestoreTurnedTile(t, 1);
  CHECK(t->records[1].position == before);
  TileRecord r{};
  r.position = TILE_LEFT_EDGE | TILE_TOP_EDGE;
  RotateTileEdgeFlags(&r);
  // This is a quarter turn counter-clockwise: the top edge becomes the left one and the left edge
  // becomes the bottom one.
  CHECK(r.position == (TILE_BOTTOM_EDGE | TILE_LEFT_EDGE));
}

TEST_CASE("Tilings that cannot end or overflow the fields are refused with a message", "[tiling]") {
  ScratchLayout layout;
  MessageBoxRecorder boxes;
  SECTION("more than 1024 tiles across") {
    // 2000000 pt are 200000000 in 1/100 pt; divided into tiles of 1440 that is more than 138000
    // columns, far above the limit.
    TilingJob job(2000000, 100);
    int32_t zero[4] = {};
    SetTiling(1440, 10000, zero, zero);
    CHECK(BuildTileTable(false, false, nullptr, nullptr) == 0);
    CHECK(boxes.Saw(IDS_TILING_REFUSED));
    CHECK(gCurrentTileTable == nullptr);
  }
  SECTION("cell-limited tiles whose overlaps reach the tile") {
    TilingJob job(1000, 1000);
    int32_t grid[2] = {GridSize[0], GridSize[1]};
    // A grid cell of 20000 less overlaps of 10000 on both sides leaves nothing for the tile
    // itself, so the tiling would never advance. The grid placeholder added below brings the cell
    // limit into play.
    GridSize[0] = GridSize[1] = 20000;
    int n = AddTestItem(10, 10, "grid1");
    LayoutItemAt(n)->gridFlags |= GRID_PLACEHOLDER;
    int32_t overlap[4] = {10000, 10000, 10000, 10000}, zero[4] = {};
    SetTiling(30000, 30000, overlap, zero);
    CHECK(BuildTileTable(false, false, nullptr, nullptr) == 0);
    CHECK(boxes.Saw(IDS_TILING_REFUSED));
    // The checks above use CHECK, which goes on after a failure, so the grid size is put back in
    // either case.
    GridSize[0] = grid[0], GridSize[1] = grid[1];
  }
}

TEST_CASE("Re-tiling that keeps the count keeps edited sizes and the selection", "[tiling]") {
  ScratchLayout layout;
  TilingJob job(300, 200);
  int32_t zero[4] = {};
  SetTiling(10000, 10000, zero, zero);
  REQUIRE(BuildTileTable(false, false, nullptr, nullptr) == 1);
  gCurrentTileTable->records[2].position |= TILE_NOT_SELECTED;
  gCurrentTileTable->records[0].width = 12345;
  // With the first argument true, the previous table is kept in gSavedTileTable and a new one is
  // built. Both have six tiles, so the hand-set width 12345 and the selection carry over to the
  // new table.
  REQUIRE(BuildTileTable(true, false, nullptr, nullptr) == 1);
  REQUIRE(gSavedTileTable);
  CHECK(gSavedTileTable != gCurrentTileTable);
  CHECK((gCurrentTileTable->records[2].position & TILE_NOT_SELECTED) != 0);
  CHECK(gCurrentTileTable->records[0].width == 12345);
  // Keep mode: a table not from the sizes keeps its counts and divides the image evenly.
  gCurrentTileTable->flags &= ~TILES_FROM_SIZE;
  // The counts are changed by hand while TileSize still asks for 10000. With TILES_FROM_SIZE
  // cleared the counts win: 30000 divided by 2 gives tiles of 15000.
  gCurrentTileTable->columns = 2, gCurrentTileTable->rows = 1, gCurrentTileTable->count = 2;
  REQUIRE(BuildTileTable(false, false, nullptr, nullptr) == 1);
  CHECK(gCurrentTileTable->columns == 2);
  CHECK(gCurrentTileTable->rows == 1);
  CHECK(gCurrentTileTable->records[0].width == 15000);
  CHECK((gCurrentTileTable->flags & TILES_FROM_SIZE) == 0);
}

TEST_CASE("A tile's crop box with allowances is the widened rectangle in image orientation", "[tiling]") {
  ScratchLayout layout;
  TilingJob job(400, 200);
  int32_t overlap[4] = {1000, 1000, 1000, 1000}, trim[4] = {0, 0, 0, 0};
  SetTiling(20000, 20000, overlap, trim);
  REQUIRE(BuildTileTable(false, false, nullptr, nullptr) == 1);
  TileTable* t = gCurrentTileTable;
  REQUIRE(t->count == 2);
  ImageCropBox box;
  // The fifth argument selects a crop box in 1/100 % instead of a rectangle, and the sixth adds
  // the allowances. Without them the first of two equal tiles is exactly half the image, 5000.
  REQUIRE(GetTileCropRect(t, 0, &box, 0, 1, 0, 0) == 1);
  CHECK(box.x == 0);
  CHECK(box.width == 5000);
  REQUIRE(GetTileCropRect(t, 0, &box, 0, 1, 1, 0) == 1);
  CHECK(box.width == 5250); // plus the right overlap of 10 pt on 400 pt
  REQUIRE(GetTileCropRect(t, 1, &box, 0, 1, 1, 0) == 1);
  // Tile 1 starts at 200 pt, less the left overlap of 10 pt: 190 of 400 pt is 4750. Its right edge
  // is the image's edge with a trim of 0, so 4750 and 5250 end at 10000.
  CHECK(box.x == 4750);
  CHECK(box.width == 5250);
  CHECK(GetTileEdgeAllowance(t, 0, 0) == 1000);
  CHECK(GetTileEdgeAllowance(t, 1, 1) == 0);
  CHECK(GetTileCropRect(nullptr, 0, &box, 0, 1, 1, 0) == 0);
  // A null table also empties the box, so the width of 5250 from the call before cannot be taken
  // for a result.
  CHECK(box.width == 0);
}

namespace {
// An image of three tiles across (900 x 300 pixels at 300 dpi, 300-pixel
// tiles) placed and tiled as Tile and Save do, on one layout or one layout
// per tile.
struct TiledImage {
  CurrentJob job;
  ScratchLayout scratch;
  MessageBoxRecorder boxes;
  // These initialisers save the settings before the constructor body changes them. The two arrays
  // are saved by the first lines of the body, and the destructor writes everything back.
  int16_t toLayout = TileToLayout;
  int32_t size[2] = {TileSize[0], TileSize[1]}, overlap[4], trim[4];
  TileTable* table = nullptr;
  explicit TiledImage(int16_t tilesToLayout, uint32_t width = 900) {
    memcpy(overlap, TileOverlap, sizeof overlap);
    memcpy(trim, TileTrim, sizeof trim);
    TileToLayout = tilesToLayout;
    CurrImageArea[0] = CurrImageArea[1] = 24000; // 1000 pixels
    // 7200 in 1/100 pt is 72 pt, one inch, so 300 pixels at 300 dpi. The 900 pixel image gives
    // three tiles, and all three fit side by side in the 1000 pixel area.
    TileSize[0] = TileSize[1] = 7200;           // 300 pixels
    memset(TileOverlap, 0, sizeof TileOverlap);
    memset(TileTrim, 0, sizeof TileTrim);
    job.Raster(width, 300, 300, 300);
    int n = Add("C:\\jobs\\wide.tif");
    REQUIRE(n == 0);
    LayoutItem* item = LayoutItemAt(n);
    // Scale and rotation are taken from the placed item before the table is built, so that the
    // tiles are measured on the image as it lies on the layout.
    gJobScaleX = item->scaleX, gJobScaleY = item->scaleY, gJobRotation = item->rotation;
    gCurrentTileTable = nullptr;
    REQUIRE(BuildTileTable(false, false, nullptr, nullptr) == 1);
    table = gCurrentTileTable;
    // An image that gives a single tile stays an ordinary, untiled item.
    if (table->count < 2) return;
    // The item already placed becomes the first tile and the table's owner. This has to be done
    // before the next AddFileToLayout call, which adds items for the further tiles.
    item->flags |= ITEM_TILED;
    item->tileTable = table;
    item->tileIndex = (uint16_t)NextPrintableTile(-1);
    REQUIRE(AddFileToLayout(item->path, false, false, nullptr, 0, false, true, false, true, nullptr) >= 0);
  }
  ~TiledImage() {
    // The layouts are cleared before the table is freed, because their items point to it. Clearing
    // frees a table owned by an item and sets gCurrentTileTable to null, so the next line only
    // deals with a table no item had taken.
    ClearLayout(2, true, false);
    FreeTileTable(gCurrentTileTable);
    gCurrentTileTable = nullptr;
    TileToLayout = toLayout;
    TileSize[0] = size[0], TileSize[1] = size[1];
    memcpy(TileOverlap, overlap, sizeof overlap);
    memcpy(TileTrim, trim, sizeof trim);
  }
  // The tiles of a table each layout prints, the current layout first.
  static std::vector<std::vector<int>> LayoutsOf(const TileTable* table) {
    std::vector<std::vector<int>> layouts;
    // Each layout adds one entry, an empty one if it prints no tile of this table, so the result
    // shows the number of layouts as well as their tiles.
    auto collect = [&](const LayoutItem* items, int count) {
      std::vector<int> tiles;
      for (int i = 0; i < count; ++i)
        if ((items[i].flags & (ITEM_REMOVED | ITEM_TILED)) == ITEM_TILED && items[i].tileTable == table)
          tiles.push_back(items[i].tileIndex);
      layouts.push_back(tiles);
    };
    collect(gCurrentLayout->items, gCurrentLayout->itemCount);
    for (SavedLayout* node = gSavedLayouts; node; node = node->next) collect(node->items, node->itemCount);
    return layouts;
  }
  std::vector<std::vector<int>> Layouts() const { return LayoutsOf(table); }
  // Every tile of a table that some layout prints, in order.
  static std::vector<int> TilesOf(const TileTable* table) {
    std::vector<int> tiles;
    // Duplicates are kept, so a tile placed twice shows up as a repeated number and fails the
    // comparison.
    for (const std::vector<int>& layout : LayoutsOf(table)) tiles.insert(tiles.end(), layout.begin(), layout.end());
    std::sort(tiles.begin(), tiles.end());
    return tiles;
  }
  // The item of the current layout printing that tile, -1 none.
  int ItemOfTile(int tile) const {
    // Searches the current layout only: a tile on a saved layout gives -1 until that layout is
    // shown.
    for (int i = 0; i < gCurrentLayout->itemCount; ++i) {
      const LayoutItem* item = LayoutItemAt(i);
      if ((item->flags & (ITEM_REMOVED | ITEM_TILED)) == ITEM_TILED && item->tileTable == table &&
          item->tileIndex == tile)
        return i;
    }
    return -1;
  }
};
using Layouts = std::vector<std::vector<int>>;
} // namespace

TEST_CASE("Adding the tiles of a placed image gives each further tile an item, on one layout or one layout each", "[tiling]") {
  for (int16_t toLayout : {1, 0}) {
    INFO("TileToLayout " << toLayout);
    TiledImage image(toLayout);
    REQUIRE(image.table->count == 3);
    REQUIRE(RepositionLayouts(false, false) == 1); // the image's own item now prints one tile
    // Every tile is placed once, each item the size of its tile.
    std::vector<int> tiles;
    auto collect = [&](LayoutItem* items, int count) {
      for (int i = 0; i < count; ++i) {
        if (items[i].flags & ITEM_REMOVED) continue;
        CHECK((items[i].flags & ITEM_TILED) != 0);
        CHECK(items[i].tileTable == image.table);
        // The 900 pixels are shared by three tiles, so each item prints 300, not the width of the
        // whole image.
        CHECK(items[i].jobRecord.outputWidth == 300);
        tiles.push_back(items[i].tileIndex);
      }
    };
    collect(gCurrentLayout->items, gCurrentLayout->itemCount);
    // Starts at 1 for the current layout, which is not in the list of saved ones.
    int layouts = 1;
    for (SavedLayout* node = gSavedLayouts; node; node = node->next, ++layouts) collect(node->items, node->itemCount);
    std::sort(tiles.begin(), tiles.end());
    CHECK(tiles == std::vector<int>{0, 1, 2});
    CHECK(layouts == (toLayout ? 1 : 3));
    for (int t = 0; t < 3; ++t) CHECK(IsTilePlaced(image.table, t) == 1);
    // Clearing frees the table once.
    ClearLayout(2, true, false);
    CHECK(gCurrentTileTable == nullptr);
  }
}

TEST_CASE("A tile's preview bounds and its interpreter clip in points", "[tiling]") {
  ScratchLayout layout;
  TilingJob job(400, 200); // 400 x 200 pt
  int32_t overlap[4] = {1000, 1000, 1000, 1000}, zero[4] = {};
  SetTiling(20000, 20000, overlap, zero);
  REQUIRE(BuildTileTable(false, false, nullptr, nullptr) == 1);
  TileTable* t = gCurrentTileTable;
  t->pageSize[0] = 40000, t->pageSize[1] = 20000;
  int32_t bounds[4];
  TileRecord kept = t->records[0];
  t->records[0].crop.height = 0; // an emptied tile has no bounds
  CHECK_FALSE(GetTileBounds(0, 0, t, bounds));
  t->records[0] = kept;
  CHECK_FALSE(GetTileBounds(2, 0, t, bounds)); // no such tile
  t->previewSize[0] = 400, t->previewSize[1] = 200;
  REQUIRE(GetTileBounds(1, 0, t, bounds));
  // On a preview of 400 x 200 pixels the second tile covers the right half. The bounds are
  // inclusive, so they run from 200 to 399 and down to 199.
  CHECK(bounds[0] == 200);
  CHECK(bounds[2] == 399);
  CHECK(bounds[3] == 199);
  // Tile 1 with its left overlap: x from 190 pt, the whole height, from the bottom.
  TileClipRect clip;
  REQUIRE(GetTileClipPoints(t, 1, 0, nullptr, nullptr, &gJobRecord, &clip) == 1);
  // The tile starts at 200 pt and is 200 pt wide; the left overlap of 10 pt moves the start to 190
  // and widens it to 210.
  CHECK(clip.x == Approx(190.0));
  CHECK(clip.y == Approx(0.0));
  CHECK(clip.width == Approx(210.0));
  CHECK(clip.height == Approx(200.0));
  CHECK(t->imageSize[0] == 40000); // restored
  CHECK(GetTileClipPoints(nullptr, 0, 0, nullptr, nullptr, &gJobRecord, &clip) == 0);
}

namespace {
// A 3 x 2 tiling of a 300 x 200 pt image in 100 pt tiles without overlaps or
// trims; the preview shows a point as a pixel.
struct ResizeFixture {
  TilingJob job{300, 200};
  int16_t restrict = RestrictTileSize;
  ResizeFixture() {
    const int32_t none[4] = {0, 0, 0, 0};
    SetTiling(10000, 10000, none, none);
    // 0 lets each tile be resized on its own, without the other row following. The minimum of 1 pt
    // is small enough to stay out of the way unless a test raises it.
    RestrictTileSize = 0;
    MinimumTileSize[0] = MinimumTileSize[1] = 100;
    REQUIRE(BuildTileTable(false, false, nullptr, nullptr) == 1);
    REQUIRE(gCurrentTileTable->count == 6);
    gCurrentTileTable->previewSize[0] = 300, gCurrentTileTable->previewSize[1] = 200;
  }
  ~ResizeFixture() { RestrictTileSize = restrict; }
  const TileRecord& Tile(int i) const { return gCurrentTileTable->records[i]; }
};
} // namespace

TEST_CASE("resizing a tile moves the shared edge of its neighbours", "[tiling]") {
  struct Row {
    const char* what;
    int16_t restrict;
    int32_t minimum;
    int tile, edge;
    // The right and bottom pixels belong to the tile, so a right edge at 149 means 150 pixels, or
    // 15000 in 1/100 pt.
    int32_t rect[4];       // preview pixels, inclusive
    int32_t x[6], w[6];    // 1/100 pt afterwards
    bool edited;
  };
  // In the case with the minimum, the right edge at 179 gives 18000. That would leave tile 1 with
  // 2000, less than the minimum of 3000, so tile 0 takes the rest and ends at 20000, and tile 1
  // goes back to its home at 10000 with width 0.
  const Row rows[] = {
      {"right edge out", 0, 100, 0, 2, {0, 0, 149, 99},
       {0, 15000, 20000, 0, 10000, 20000}, {15000, 5000, 10000, 10000, 10000, 10000}, false},
      {"left edge out", 0, 100, 1, 0, {50, 0, 199, 99},
       {0, 5000, 20000, 0, 10000, 20000}, {5000, 15000, 10000, 10000, 10000, 10000}, false},
      {"over the next tile: it goes home empty, the one after starts at the new end", 0, 100, 0, 2, {0, 0, 249, 99},
       {0, 10000, 25000, 0, 10000, 20000}, {25000, 0, 5000, 10000, 10000, 10000}, false},
      {"a rest below the minimum joins the resized tile", 0, 3000, 0, 2, {0, 0, 179, 99},
       {0, 10000, 20000, 0, 10000, 20000}, {20000, 0, 10000, 10000, 10000, 10000}, false},
      {"all tiles alike: the column follows", 1019, 100, 0, 2, {0, 0, 149, 99},
       {0, 15000, 20000, 0, 15000, 20000}, {15000, 5000, 10000, 15000, 5000, 10000}, false},
      {"rows restricted: a width change leaves the columns uneven", 1020, 100, 0, 2, {0, 0, 149, 99},
       {0, 15000, 20000, 0, 10000, 20000}, {15000, 5000, 10000, 10000, 10000, 10000}, true},
      {"a move takes both edges and the neighbours", 0, 100, 1, -1, {120, 0, 219, 99},
       {0, 12000, 22000, 0, 10000, 20000}, {12000, 10000, 8000, 10000, 10000, 10000}, false},
      {"an unchanged size changes nothing", 0, 100, 0, 2, {0, 0, 99, 99},
       {0, 10000, 20000, 0, 10000, 20000}, {10000, 10000, 10000, 10000, 10000, 10000}, false},
  };
  for (const Row& row : rows) {
    INFO(row.what);
    ResizeFixture f;
    RestrictTileSize = row.restrict;
    MinimumTileSize[0] = row.minimum;
    // The edge numbers follow the order of the rectangle: 0 is left and 2 is right. -1 moves the
    // whole tile.
    REQUIRE(ResizeTile(row.tile, row.edge, row.rect, nullptr) == 1);
    for (int i = 0; i < 6; ++i) {
      INFO("tile " << i);
      CHECK(f.Tile(i).x == row.x[i]);
      CHECK(f.Tile(i).width == row.w[i]);
      CHECK(f.Tile(i).height == 10000);
      // Adding half of 30000 before dividing rounds to the nearest 1/100 % of the image width: a
      // tile of 5000 gives 1667, not 1666.
      CHECK(f.Tile(i).crop.width == (uint16_t)((row.w[i] * 10000 + 15000) / 30000));
    }
    CHECK(((gCurrentTileTable->flags & TILES_EDITED) != 0) == row.edited);
    // A move also sets the tile's home, the place it returns to when a neighbour empties it.
    if (row.edge < 0) CHECK(f.Tile(row.tile).homeX == row.x[row.tile]);
  }
  CHECK(ResizeTile(0, 2, nullptr, nullptr) == 0); // no preview rectangle
}

TEST_CASE("the Change Tiles copy is edited apart from the table and applied on OK", "[tiling]") {
  ResizeFixture f;
  MessageBoxRecorder boxes;
  TileEditCopy* copy = CopyTileTableForEdit(nullptr);
  REQUIRE(copy);
  CHECK(copy->count == 6);
  CHECK(copy->columns == 3);
  CHECK(copy->backup->records[1].x == 10000);
  // With no rectangle passed, the new width comes from the typed value, in 1/100 pt.
  copy->typed[0] = 15000;
  REQUIRE(ResizeTile(0, 2, nullptr, copy) == 1);
  // The copy holds four values per tile, left, top, right and bottom, so the index is tile * 4 +
  // edge. Tile 0 now ends at 15000 and tile 1 starts there, while the opening values stay as they
  // were.
  CHECK(copy->current[0 * 4 + 2] == 15000);
  CHECK(copy->current[1 * 4 + 0] == 15000);
  CHECK(copy->opening[0 * 4 + 2] == 10000);
  // Both tiles at the moved edge are marked as changed; tile 3, below in the other row, is not.
  CHECK(copy->changes[0] == 1);
  CHECK(copy->changes[1] == 1);
  CHECK(copy->changes[3] == 0);
  CHECK(f.Tile(0).width == 10000); // the table waits for OK
  CHECK(boxes.boxes.empty());
  // The last column no longer reaching the image's right edge is said.
  copy->typed[0] = 5000;
  // Tile 2 starts at 20000, so a width of 5000 ends at 25000 and leaves the last 5000 of the image
  // uncovered. The change is still accepted; the message only informs.
  REQUIRE(ResizeTile(2, 2, nullptr, copy) == 1);
  REQUIRE(boxes.boxes.size() == 1);
  CHECK(boxes.boxes[0].textId == IDS_TILES_NOT_FULL_IMAGE);
  CHECK(boxes.boxes[0].captionId == IDS_CAPTION_INFORMATION);
  // The selection is a pair of first and last tile counted from 0 and ended by -1. The text
  // further down shows it as 1-2.
  copy->ranges[0] = 0, copy->ranges[1] = 1, copy->ranges[2] = -1; // tiles 1-2 selected
  ApplyEditedTileTable(copy);
  // Applying uses up the backup and clears its pointer, so the copy can be freed later without
  // touching it.
  CHECK(copy->backup == nullptr);
  CHECK(f.Tile(0).width == 15000);
  CHECK(f.Tile(0).crop.width == 5000);
  CHECK(f.Tile(1).x == 15000);
  CHECK(f.Tile(2).width == 5000);
  char text[64];
  FormatTileSelection(gCurrentTileTable, text, sizeof text);
  CHECK(std::string(text) == "1-2");
  // A copy made from a previous one takes over its backup.
  TileEditCopy* first = CopyTileTableForEdit(nullptr);
  REQUIRE(first);
  TileTable* backup = first->backup;
  TileEditCopy* second = CopyTileTableForEdit(first);
  REQUIRE(second);
  // The same backup moves to the new copy, so after this call it belongs to second and goes with
  // it.
  CHECK(second->backup == backup);
  FreeTileEditCopy(second);
  FreeTileEditCopy(copy);
}

TEST_CASE("the distance to the next column or row of tiles, or to the image's far edge", "[tiling]") {
  ResizeFixture f;
  const int32_t out[4] = {0, 0, 149, 99};
  REQUIRE(ResizeTile(0, 2, out, nullptr) == 1); // tile 1 now starts at 15000, tile 4 still at 10000
  // Edges 0 and 2 ask for the next column, 1 and 3 for the next row, and the distance runs from
  // the tile's own left or top. Tile 1 starts at 15000 and column 2 at 20000, giving 5000. Tile 2
  // starts at 20000 with nothing after it, so it gets the 10000 up to 30000.
  struct Row {
    int tile, edge;
    int32_t distance;
  } rows[] = {
      {0, 2, 10000},  // the nearest start of column 1 is tile 4's
      {1, 0, 5000},   // column 2 starts at 20000
      {2, 2, 10000},  // no column after the last: the image's right edge
      {0, 1, 10000},  // row 1 starts at 10000
      {4, 3, 10000},  // no row after the last: the image's bottom edge
  };
  for (const Row& row : rows) {
    INFO("tile " << row.tile << " edge " << row.edge);
    CHECK(DistanceToNextTileLine(gCurrentTileTable, nullptr, (uint32_t)row.tile, row.edge, 0) == row.distance);
  }
  // The edit copy's rectangles count, not the table's.
  TileEditCopy* copy = CopyTileTableForEdit(nullptr);
  REQUIRE(copy);
  copy->current[4 * 4 + 0] = 12000;
  // In the copy column 1 starts at 15000 in the first row and now at 12000 in the second; the
  // nearer start gives the distance. The table still has 10000 for the same tile.
  CHECK(DistanceToNextTileLine(gCurrentTileTable, copy, 0, 2, 0) == 12000);
  CHECK(DistanceToNextTileLine(gCurrentTileTable, nullptr, 0, 2, 0) == 10000);
  FreeTileEditCopy(copy);
  CHECK(DistanceToNextTileLine(nullptr, nullptr, 0, 2, 0) == 0);
}

TEST_CASE("an emptied tile takes the room up to the next column back when its neighbour shrinks", "[tiling]") {
  ResizeFixture f;
  const int32_t over[4] = {0, 0, 249, 99};
  // The width of 25000 runs over the whole of tile 1 and pushes tile 2 to 25000, which leaves it
  // only 5000 wide.
  REQUIRE(ResizeTile(0, 2, over, nullptr) == 1);
  REQUIRE(f.Tile(1).width == 0);  // emptied, back home at 10000
  REQUIRE(f.Tile(2).x == 25000);
  const int32_t back[4] = {0, 0, 149, 99};
  // Tile 0 shrinks to 15000. Tile 1 comes back with 15000 to 20000, and tile 2 moves from 25000 to
  // 20000, regaining its width of 10000.
  REQUIRE(ResizeTile(0, 2, back, nullptr) == 1);
  // Tile 1 reaches to the nearest start of column 2 (tile 5's, at 20000),
  // then, resized in turn, takes tile 2 along: the row has no gap.
  CHECK(f.Tile(0).width == 15000);
  CHECK(f.Tile(1).x == 15000);
  CHECK(f.Tile(1).width == 5000);
  CHECK(f.Tile(2).x == 20000);
  CHECK(f.Tile(2).width == 10000);
  CHECK(f.Tile(1).crop.width == (uint16_t)((5000 * 10000 + 15000) / 30000));
  for (int i = 3; i < 6; ++i) CHECK(f.Tile(i).x == 10000 * (i - 3)); // the other row is not linked
}


TEST_CASE("re-tiling a placed image lays its tiles out again as TileToLayout now says", "[tiling]") {
  struct Row {
    const char* what;
    int16_t before, after;  // TileToLayout when tiled, when re-tiled
    bool fromSecondLayout;  // the call is made on a tile of the second layout shown
    int deselect;           // a tile left out before re-tiling, -1 none
    Layouts expected;
  } rows[] = {
      {"one layout per tile become one layout", 0, 1, false, -1, {{0, 1, 2}}},
      {"one layout becomes one layout per tile", 1, 0, false, -1, {{0}, {1}, {2}}},
      {"called from a saved layout shown: the first layout is shown first", 0, 1, true, -1, {{0, 1, 2}}},
      {"a tile left out is not placed again", 1, 0, false, 1, {{0}, {2}}},
      {"the first tile left out: the kept item prints the first printable tile", 1, 1, false, 0, {{1, 2}}},
  };
  for (const Row& row : rows) {
    INFO(row.what);
    TiledImage image(row.before);
    int n = image.ItemOfTile(0);
    if (row.fromSecondLayout) {
      REQUIRE(ShowSavedLayoutAt(1) > 0);
      REQUIRE(gShownSavedLayout != nullptr);
      // Looked up again because another layout is shown now: the index found before belongs to the
      // first layout.
      n = image.ItemOfTile(1);
    }
    REQUIRE(n >= 0);
    if (row.deselect >= 0) image.table->records[row.deselect].position |= TILE_NOT_SELECTED;
    TileToLayout = row.after;
    // The second argument asks for the tiles to be laid out anew, the third would stop tiles from
    // being added. The result is the index of the item shown afterwards, which need not be n.
    int shown = RetileLayoutImage(n, true, false);
    CHECK(image.Layouts() == row.expected);
    // The first tile expected on the first layout is the one the kept item prints: 0 in most rows,
    // 1 where tile 0 was left out.
    int first = row.expected[0][0];
    CHECK(shown == image.ItemOfTile(first)); // the layout of the item's tile is shown, its item current
    CHECK(gCurrentLayoutItem == shown);
    CHECK(gShownSavedLayout == nullptr);
    CHECK(gCurrentTileTable == image.table);
    CHECK(gCurrentTileNumber == first);
    // One owner; every other item shares its table.
    int owners = 0;
    // An item owns the table if it is tiled, not removed and not marked as sharing. Only the
    // current layout is counted, since the owner must be on the layout shown.
    auto count = [&](const LayoutItem* items, int c) {
      for (int i = 0; i < c; ++i)
        if ((items[i].flags & (ITEM_REMOVED | ITEM_TILED | ITEM_SHARES_TILE_TABLE)) == ITEM_TILED) ++owners;
    };
    count(gCurrentLayout->items, gCurrentLayout->itemCount);
    CHECK(owners == 1);
    CHECK(image.boxes.boxes.empty());
  }
}

TEST_CASE("re-tiling without retile adds only the tiles no layout holds; noAdd adds none", "[tiling]") {
  TiledImage image(1);
  REQUIRE(image.Layouts() == Layouts{{0, 1, 2}});
  int last = image.ItemOfTile(2);
  REQUIRE(last >= 0);
  // Deletes the item only: the table keeps its three tiles, so tile 2 is now a tile that no layout
  // holds.
  DeleteLayoutItem(last, false);
  REQUIRE(image.Layouts() == Layouts{{0, 1}});
  int n = image.ItemOfTile(0);
  CHECK(RetileLayoutImage(n, false, true) == n);
  CHECK(image.Layouts() == Layouts{{0, 1}});
  CHECK(RetileLayoutImage(n, false, false) == n);
  CHECK(image.Layouts() == Layouts{{0, 1, 2}});
  // All placed: nothing is added.
  CHECK(RetileLayoutImage(n, false, false) == n);
  CHECK(image.Layouts() == Layouts{{0, 1, 2}});
  // A negative index names no item and gives 0.
  CHECK(RetileLayoutImage(-1, true, false) == 0);
}

TEST_CASE("re-tiling an image whose table has one tile makes it untiled and drops the table", "[tiling]") {
  TiledImage image(1);
  int n = image.ItemOfTile(0);
  REQUIRE(n >= 0);
  // The table shrank to one tile (a Change Tiles count of 1 x 1).
  TileTable* single = AllocTileTable(1);
  REQUIRE(single);
  single->columns = single->rows = 1;
  single->records[0].crop = ImageCropBox{0, 0, CROP_FULL, CROP_FULL};
  // Runs from the end so that the indexes still to visit stay in range if a deletion shortens the
  // list.
  for (int i = gCurrentLayout->itemCount - 1; i >= 0; --i)
    if (i != n && (LayoutItemAt(i)->flags & ITEM_TILED)) DeleteLayoutItem(i, false);
  LayoutItemAt(n)->tileTable = single;
  // The old table can be freed now: the other tiled items are deleted and the remaining one
  // already points to the new table. The next two lines drop the last pointers to it.
  FreeTileTable(image.table);
  image.table = single;
  gCurrentTileTable = single;
  CHECK(RetileLayoutImage(n, true, false) == n);
  const LayoutItem* item = LayoutItemAt(n);
  CHECK((item->flags & ITEM_TILED) == 0);
  CHECK(item->tileTable == nullptr);
  // The table was freed along with the tiling, so nothing may use single after the call. The
  // fixture's destructor goes by gCurrentTileTable, which is null.
  CHECK(gCurrentTileTable == nullptr);
  CHECK(CountLayoutItems(nullptr) == 1);
}

TEST_CASE("a Tiling Options change of TileToLayout re-tiles the placed image through the layout", "[tiling]") {
  TiledImage image(0);
  REQUIRE(image.Layouts() == Layouts{{0}, {1}, {2}});
  TileToLayout = 1;
  // Takes no item: it goes through the layouts for tiled images and lays each out by the current
  // TileToLayout.
  RetileLayoutTables();
  CHECK(image.Layouts() == Layouts{{0, 1, 2}});
}

TEST_CASE("the attributes of a tile go to the other tiles of its image with its table", "[tiling]") {
  TiledImage image(1);
  int n = image.ItemOfTile(0);
  REQUIRE(n >= 0);
  // A new table of two tiles: the item printing tile 2 loses its tile.
  TileTable* two = AllocTileTable(2);
  REQUIRE(two);
  two->columns = 2, two->rows = 1;
  // Each tile gets one half of the width, starting at 0 and at 5000, and the full height.
  for (int t = 0; t < 2; ++t) two->records[t].crop = ImageCropBox{(uint16_t)(5000 * t), 0, 5000, CROP_FULL};
  LayoutItem* item = LayoutItemAt(n);
  item->tileTable = two;
  item->rotation = item->setRotation = 90;
  gCurrentTileTable = two;
  // Found before the attributes are passed on, because afterwards the item is gone and its tile
  // has no place in the two-tile table.
  int third = image.ItemOfTile(2);
  PropagateItemAttributes(n);
  TileTable* old = image.table;
  // Layouts and ItemOfTile compare items with this pointer, so it must name the new table before
  // they are asked again.
  image.table = two;
  CHECK(image.Layouts() == Layouts{{0, 1}});
  CHECK(third == gCurrentLayout->itemCount); // its slot given back
  int second = image.ItemOfTile(1);
  REQUIRE(second >= 0);
  CHECK(LayoutItemAt(second)->rotation == 90);
  CHECK(LayoutItemAt(second)->tileTable == two);
  // No item refers to the old table any more, so the test has to free it. The new one belongs to
  // an item and goes when the fixture clears the layouts.
  FreeTileTable(old);
}

TEST_CASE("a cropped job tiles its crop only", "[tiling]") {
  // 300 x 200 pt, cropped to x 25 %, y 25 %, 50 % wide, 50 % high: 150 x 100
  // pt from 75, 50, in 100 pt tiles.
  TilingJob job(300, 200);
  const int32_t none[4] = {0, 0, 0, 0}, trim[4] = {500, 500, 500, 500};
  for (const int32_t* t : {none, trim}) {
    INFO("trims " << t[0]);
    SetTiling(10000, 10000, none, t);
    // The crop is in 1/100 % of the image: 25 % of 30000 is 7500 and 50 % more ends at 22500; down
    // the page it runs from 5000 to 15000. A width of 15000 needs two columns of 10000, a height
    // of 10000 one row.
    gJobCrop = ImageCropBox{2500, 2500, 5000, 5000};
    FreeTileTable(gCurrentTileTable);
    gCurrentTileTable = nullptr;
    REQUIRE(BuildTileTable(false, false, nullptr, nullptr) == 1);
    const TileTable* table = gCurrentTileTable;
    CHECK(table->columns == 2);
    CHECK(table->rows == 1);
    // Trims come off the edges of the crop, not of the image: with 500 on each side the tiles run
    // from 8000 to 22000 and from 5500 to 14500.
    int32_t left = 7500 + t[0], top = 5000 + t[1], right = 22500 - t[2], bottom = 15000 - t[3];
    CHECK(table->records[0].x == left);
    CHECK(table->records[0].y == top);
    CHECK(table->records[1].x == table->records[0].x + table->records[0].width);
    CHECK(table->records[1].x + table->records[1].width == right);
    for (int i = 0; i < 2; ++i) CHECK(table->records[i].y + table->records[i].height == bottom);
    CHECK(table->imageSize[0] == 30000); // the whole image, not the crop
    // The tile's own crop is still measured on the whole image: a left edge of 7500 gives 2500,
    // and 8000 with the trim gives 2667 after rounding.
    CHECK(table->records[0].crop.x == (uint16_t)((left * 10000 + 15000) / 30000));
  }
}

TEST_CASE("a TileToLayout change re-tiles two tiled images, each table found again after the first re-tiling", "[tiling]") {
  TiledImage wide(0);
  // A second image of two tiles, its own layouts after the first image's.
  wide.job.Raster(600, 300, 300, 300);
  int n = Add("C:\\jobs\\second.tif");
  REQUIRE(n >= 0);
  LayoutItem* item = LayoutItemAt(n);
  gJobScaleX = item->scaleX, gJobScaleY = item->scaleY, gJobRotation = item->rotation;
  // The current table belongs to the first image. Clearing the pointer makes the build start a
  // table of its own for the second one.
  gCurrentTileTable = nullptr;
  REQUIRE(BuildTileTable(false, false, nullptr, nullptr) == 1);
  TileTable* second = gCurrentTileTable;
  REQUIRE(second->count == 2);
  item->flags |= ITEM_TILED;
  item->tileTable = second;
  item->tileIndex = 0;
  REQUIRE(AddFileToLayout(item->path, false, false, nullptr, 0, false, true, false, true, nullptr) >= 0);
  REQUIRE(CountSavedLayouts() >= 3);
  TileToLayout = 1;
  RetileLayoutTables();
  // Compares the tiles only, sorted over all layouts, since the place each one gets among the two
  // images is not what is tested. A lost or repeated tile would show.
  CHECK(TiledImage::TilesOf(wide.table) == std::vector<int>{0, 1, 2});
  CHECK(TiledImage::TilesOf(second) == std::vector<int>{0, 1});
  // Five 300-pixel tiles share the 1000-pixel area: fewer layouts than tiles.
  CHECK(CountSavedLayouts() + 1 < 5);
  CHECK(wide.boxes.boxes.empty());
}
