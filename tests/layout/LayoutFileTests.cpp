// Layout files: the size of a written layout, records of every field round
// trip, shared tile tables, files of older versions built byte by byte, a
// deleted intermediate, refused damaged files, and a planted file that names
// outside files as temporary.
#include <catch2/catch.hpp>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "LayoutTestSupport.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestFiles.h"
#include "layout/LayoutFile.h"
#include "layout/Tiling.h"
#include "colour/SpotColours.h"
#include "pipeline/JobFile.h"
#include "pipeline/PlateSets.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"

namespace {
// A tiny PPM job (4 x 3 pixels) at path.
void WritePpm(const std::string& path) {
  // The header is 11 bytes ("P6", "4 3" and "255", each with its newline) and the pixels are 4 x 3
  // x 3 = 36, so the file is 47 bytes long; a later test checks that sum.
  std::string bytes = "P6\n4 3\n255\n" + std::string(36, '\x80');
  REQUIRE(WriteFileContents(path, bytes));
}

// Scratch folders for the program folder and the Temporary folder.
struct Folders {
  // Job files go into outside, so they lie neither in the program folder nor in the Temporary
  // folder. The paths end in a backslash: the tests append file names to them directly.
  std::string program, temporary, outside;
  // Whole 256-byte blocks are copied out and back, so both globals must be at least this long.
  char savedProgram[256], savedTemporary[256];
  Folders() {
    program = MakeScratchFolder("qlfp");
    temporary = MakeScratchFolder("qlft");
    outside = MakeScratchFolder("qlfo");
    memcpy(savedProgram, gProgramDir, sizeof savedProgram);
    memcpy(savedTemporary, TemporaryDirectory, sizeof savedTemporary);
    lstrcpynA(gProgramDir, program.c_str(), sizeof gProgramDir);
    lstrcpynA(TemporaryDirectory, temporary.c_str(), sizeof TemporaryDirectory);
    // AddTestItem copies this resolution into each item, and the written header carries it, so
    // Folders must be constructed before items are added.
    gOutputResolution[0] = gOutputResolution[1] = 300;
  }
  // The globals get their old paths back before the folders are removed, so they do not name a
  // deleted folder afterwards.
  ~Folders() {
    memcpy(gProgramDir, savedProgram, sizeof savedProgram);
    memcpy(TemporaryDirectory, savedTemporary, sizeof savedTemporary);
    RemoveFolderTree(program);
    RemoveFolderTree(temporary);
    RemoveFolderTree(outside);
  }
};

// Low byte first, as the file stores its numbers: 300 (0x12C) becomes 2C 01. The string must
// already reach past at + 1, since nothing here grows it.
void Put16(std::string& s, size_t at, int v) { s[at] = (char)v, s[at + 1] = (char)(v >> 8); }
void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = (char)(v >> (8 * i));
}

// A header of the given version and size.
std::string Header(int version, int bytes, int items, int x, int y) {
  // Zero filling makes every field not put below read as 0, and leaves bytes 10 and 11 zero behind
  // the ten-letter mark.
  std::string h(bytes, '\0');
  memcpy(&h[0], "KVL Layout", 10);
  Put16(h, 12, version);
  Put16(h, 14, 1);
  Put16(h, 16, x);
  Put16(h, 18, items);
  // The layout count lies at 20 and the y resolution at 32. A 24-byte header gets neither, so for
  // version 1 the y argument is dropped and the reader has to supply both values.
  if (bytes >= 28) Put32(h, 20, 1);
  if (bytes >= 48) Put16(h, 32, y);
  return h;
}

// The caller owns the handle and closes it.
HANDLE OpenRead(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

FILETIME WriteTime(const std::string& path) {
  // Starts as zeros, so a file that cannot be queried gives a zero time.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}
} // namespace

TEST_CASE("A layout of two plain items writes a header and two records", "[layoutfile]") {
  ScratchLayout layout;
  Folders folders;
  AddTestItem(100, 50, "C:\\jobs\\a.tif");
  AddTestItem(60, 40, "C:\\jobs\\b.tif");
  // With these arguments the file is auto.qlf in gProgramDir, which Folders has pointed at a
  // scratch folder. The result is 1 when a file was written and 0 for an empty layout.
  REQUIRE(WriteLayoutFile(false, false, nullptr, nullptr, nullptr, nullptr) == 1);
  std::vector<uint8_t> bytes = ReadFileBytes(folders.program + "auto.qlf");
  // 48 + 2 x 512 = 1072 bytes: nothing follows the records when no item has a tile table or a
  // plate set.
  REQUIRE(bytes.size() == 48 + 2 * 512);
  CHECK(memcmp(bytes.data(), "KVL Layout\0\0", 12) == 0);
  CHECK(bytes[12] == 11);
  // The low byte of the x resolution: 300 & 0xFF is 44.
  CHECK(bytes[16] == (300 & 0xFF));
  CHECK(bytes[18] == 2);
  CHECK(bytes[20] == 1);
  CHECK(std::string((const char*)&bytes[48]) == "C:\\jobs\\a.tif");
  CHECK(std::string((const char*)&bytes[48 + 512]) == "C:\\jobs\\b.tif");
  // An empty current layout writes nothing.
  ResetLayout();
  CHECK(WriteLayoutFile(false, false, nullptr, nullptr, nullptr, nullptr) == 0);
}

// Packs a filled item and unpacks it as version 11. Nearly every field gets a value of its own, so
// two swapped fields or a wrong offset show up as a failed check.
TEST_CASE("Every stored field of an item survives a record round trip", "[layoutfile]") {
  LayoutItem item{};
  strcpy(item.path, "C:\\jobs\\round.tif");
  item.title = nullptr;
  // "C:\jobs\" is 8 characters long, so the offset points at round.tif.
  item.nameOffset = 8;
  item.flags = ITEM_CROPPED | ITEM_MULTIPAGE | ITEM_INDEPENDENT_SCALES | ITEM_TILED;
  // The negative x shows that the sign survives, and 345678 does not fit in 16 bits, so a narrowed
  // y would fail.
  item.duplicateOf = 3, item.x = -12, item.y = 345678;
  item.rotation = 1, item.setRotation = 3;
  item.crop = {100, 200, 3000, 4000};
  item.appliedCrop = {1, 2, 3, 4};
  item.scaleX = 12345, item.scaleXSet = 23456;
  item.pageExtent = {100000, 200000, 300000, 400000};
  TileTable table{};
  item.tileTable = &table;
  // 513 is 0x0201: two different bytes that are not zero, so a lost or swapped byte changes the
  // index.
  item.tileTableOwner = 7, item.tileTableNumber = 2, item.tileIndex = 513;
  item.reserved[0] = 11, item.reserved[1] = 22;
  item.pageCount = 9, item.pageIndex = 4;
  item.plateChunkIndex = 5, item.plateChunkSize = 64;
  item.scaleY = 34567, item.scaleYSet = 45678;
  item.slugOffset = 77;
  item.enteredScale[0] = 5000, item.enteredScale[1] = 6000;
  item.sourceFlags = 3;
  item.countMark = 9;
  uint8_t record[512];
  PackLayoutItem(&item, record);
  // The flags start at the odd offset 261, low byte first.
  CHECK(record[261] == (uint8_t)item.flags);
  CHECK(record[320] == 1); // only the presence of the table
  // Gets no values here; what the checks below find has to come from UnpackLayoutItem.
  LayoutItem back;
  UnpackLayoutItem(record, 11, &back);
  CHECK(std::string(back.path) == item.path);
  CHECK(back.nameOffset == item.nameOffset);
  CHECK(back.flags == item.flags);
  CHECK(back.duplicateOf == 3);
  CHECK(back.x == -12);
  CHECK(back.y == 345678);
  CHECK(back.rotation == 1);
  CHECK(back.setRotation == 3);
  CHECK(memcmp(&back.crop, &item.crop, sizeof item.crop) == 0);
  CHECK(memcmp(&back.appliedCrop, &item.appliedCrop, sizeof item.crop) == 0);
  CHECK(back.scaleX == 12345);
  CHECK(back.scaleXSet == 23456);
  CHECK(memcmp(&back.pageExtent, &item.pageExtent, sizeof item.pageExtent) == 0);
  CHECK(back.tileTable == nullptr); // never a pointer from the file
  CHECK(back.tileTableOwner == 7);
  CHECK(back.tileTableNumber == 2);
  CHECK(back.tileIndex == 513);
  CHECK(back.reserved[0] == 11);
  CHECK(back.reserved[1] == 22);
  CHECK(back.pageCount == 9);
  CHECK(back.pageIndex == 4);
  CHECK(back.plateChunkIndex == 5);
  CHECK(back.plateChunkSize == 64);
  CHECK(back.scaleY == 34567);
  CHECK(back.scaleYSet == 45678);
  CHECK(back.slugOffset == 77);
  CHECK(back.enteredScale[0] == 5000);
  CHECK(back.enteredScale[1] == 6000);
  CHECK(back.sourceFlags == 3);
  CHECK(back.countMark == 9);
  CHECK(back.pageList == nullptr);
}

// Builds one record per version at that version's own offsets and checks the values
// UnpackLayoutItem derives for fields the version lacks. A new field or version needs its offset
// here as well as in the reader.
TEST_CASE("Older item records are widened as their version says", "[layoutfile]") {
  struct Case {
    int version, bytes;
  } cases[] = {{1, 318}, {2, 338}, {3, 340}, {4, 372}, {5, 380}, {7, 512}, {9, 512}, {10, 512}};
  for (const Case& c : cases) {
    INFO("version " << c.version);
    int32_t itemBytes = 0;
    GetLayoutFileRecordSizes(c.version, nullptr, &itemBytes);
    REQUIRE(itemBytes == c.bytes);
    // Exactly one record long, so each offset used below must lie inside the size of its version.
    std::string r(c.bytes, '\0');
    strcpy(&r[0], "C:\\old.tif");
    r[260] = 3;
    // Writes bytes 261 to 264, of which the last belongs to the duplicate index. The next line
    // must therefore come second, or its 2 would be overwritten.
    Put32(r, 261, ITEM_INDEPENDENT_SCALES | ITEM_CROPPED);
    r[264] = 2; // duplicate of
    // Versions 1 and 2 store x right after the duplicate index at 266; from version 3 on it starts
    // at 268. The rotations and the crop follow at the same distances from x in all versions.
    size_t at = c.version <= 2 ? 266 : 268;
    Put32(r, at, 111), Put32(r, at + 4, 222); // x, y
    Put16(r, at + 8, 1), Put16(r, at + 10, 2);
    Put16(r, at + 12, 10), Put16(r, at + 14, 20), Put16(r, at + 16, 30), Put16(r, at + 18, 40);
    at += 20;
    // The comma keeps both steps under the if. Version 5 inserts an 8-byte applied crop, which
    // moves scale x from 268 + 20 = 288 to 296, the place it also has in the 512-byte records.
    if (c.version == 5) Put16(r, at, 5), at += 8;
    if (c.version >= 6) Put16(r, 288, 5), at = 296;
    Put32(r, at, 15000); // scale x
    // These offsets belong to the 512-byte records; 360 lies beyond the end of the 318, 338 and
    // 340 byte ones.
    if (c.version >= 6) {
      Put32(r, 332, 99);
      Put32(r, 360, 17000);
      Put32(r, 372, 8000);
    }
    LayoutItem item;
    UnpackLayoutItem((const uint8_t*)r.data(), c.version, &item);
    CHECK(std::string(item.path) == "C:\\old.tif");
    CHECK(item.duplicateOf == 2);
    CHECK(item.x == 111);
    CHECK(item.y == 222);
    CHECK(item.setRotation == 2);
    CHECK(item.crop.height == 40);
    // Up to version 4 there is no applied crop in the record, so the crop itself (x = 10) is
    // taken; later the stored 5 is read.
    CHECK(item.appliedCrop.x == (c.version <= 4 ? 10 : 5));
    CHECK(item.scaleX == 15000);
    // Before version 8 the y scale is a copy of the x scale. Version 7 therefore gives 15000
    // although 17000 stands at 360, while version 9 gives 17000.
    CHECK(item.scaleY == (c.version < 8 ? 15000 : 17000));
    // The flag is set in every record, but is cleared where the y scale was copied: the two scales
    // are then equal by definition.
    CHECK(((item.flags & ITEM_INDEPENDENT_SCALES) != 0) == (c.version >= 8));
    // Versions before 10 take the entered scale from scale x; version 10 reads the 8000 stored at
    // 372.
    CHECK(item.enteredScale[0] == (c.version < 10 ? 15000 : 8000));
    if (c.version >= 6) {
      CHECK(item.reserved[0] == (c.version < 7 ? 0 : 99));
      CHECK(item.reserved[1] == (c.version < 7 ? 99 : 0));
    }
  }
}

TEST_CASE("Files of versions 1, 7, 9 and 10 built byte by byte are found and read", "[layoutfile]") {
  ScratchLayout layout;
  Folders folders;
  MessageBoxRecorder boxes;
  std::string job = folders.outside + "job.ppm";
  WritePpm(job);
  // A record with nothing but the job's path. The zeros around it end the string, so the
  // terminator need not be copied.
  auto record = [&](int version) {
    int32_t bytes;
    GetLayoutFileRecordSizes(version, nullptr, &bytes);
    std::string r(bytes, '\0');
    memcpy(&r[0], job.c_str(), job.size());
    return r;
  };
  SECTION("version 1: 24-byte header, 318-byte records, one layout") {
    std::string file = Header(1, 24, 2, 300, 0) + record(1) + record(1);
    std::string path = WriteTempFile("v1.qlf", file);
    HANDLE h = OpenRead(path);
    LayoutFileHeader header;
    // The last argument is the layout's index from 0. This file holds one layout, so index 1 below
    // finds nothing.
    REQUIRE(FindLayoutInFile(h, &header, 0) == 1);
    CHECK(header.layoutCount == 1);
    // The short header has no y resolution, so the x resolution serves for both.
    CHECK(header.yResolution == 300);
    CHECK(FindLayoutInFile(h, &header, 1) == 0);
    LayoutItem item;
    CHECK(ReadLayoutFileItem(h, &item, 1, 0, nullptr) > 0);
    CHECK(std::string(item.path) == job);
    CloseHandle(h);
  }
  SECTION("version 7 and 9 headers with two layouts") {
    for (int version : {7, 9}) {
      // Each layout carries its own header, and both state the file's total of 2. To reach layout
      // 1 the search must step over 48 + 512 = 560 bytes. The y resolution differs from x so that
      // a copied x value would be noticed.
      std::string one = Header(version, 48, 1, 300, 600);
      Put32(one, 20, 2);
      std::string file = one + record(version) + one + record(version);
      std::string path = WriteTempFile("v79.qlf", file);
      HANDLE h = OpenRead(path);
      LayoutFileHeader header;
      REQUIRE(FindLayoutInFile(h, &header, 1) == 1);
      CHECK(header.yResolution == 600);
      CHECK(header.hasGridCells == 0);
      CloseHandle(h);
    }
  }
  SECTION("a version 10 header with y resolution 0 stops the search") {
    // A 48-byte header does have the y field, so 0 there is refused, unlike in version 1, where
    // the field is absent and gets filled in.
    std::string file = Header(10, 48, 1, 300, 0) + record(10);
    std::string path = WriteTempFile("v10.qlf", file);
    HANDLE h = OpenRead(path);
    CHECK(FindLayoutInFile(h, nullptr, 0) == 0);
    CloseHandle(h);
  }
  SECTION("damaged files are refused") {
    // Three items need 48 + 3 x 512 = 1584 bytes, but the file ends after one record, at 560.
    std::string shortFile = Header(11, 48, 3, 300, 300) + record(11);
    std::string path = WriteTempFile("short.qlf", shortFile);
    HANDLE h = OpenRead(path);
    CHECK(FindLayoutInFile(h, nullptr, 0) == 0);
    CloseHandle(h);
    std::string tiles = Header(11, 48, 1, 300, 300);
    // Offset 24 counts the tile tables, which follow the item records.
    Put32(tiles, 24, 1);
    // A table is a 128-byte head and 64 bytes for each tile, so there is room for two tiles here,
    // too few for the count of 3 as well.
    std::string table(128 + 2 * 64, '\0');
    Put32(table, 0, 3), Put32(table, 4, 2), Put32(table, 8, 1); // 3 tiles for 2 x 1
    path = WriteTempFile("tiles.qlf", tiles + record(11) + table);
    h = OpenRead(path);
    CHECK(FindLayoutInFile(h, nullptr, 0) == 0);
    CloseHandle(h);
    // The first ten letters match; the "s" stands at byte 10, where a written header has a zero.
    path = WriteTempFile("magic.qlf", "KVL Layouts" + std::string(100, '\0'));
    h = OpenRead(path);
    CHECK(FindLayoutInFile(h, nullptr, 0) == 0);
    CloseHandle(h);
  }
}

// The record describes a job whose rendered file is missing. Its done values (rotation, crop,
// scales) differ from the set ones, so the checks can tell that the reader went back to the set
// values for a new rendering.
TEST_CASE("A title naming a deleted intermediate falls back to the unrendered item", "[layoutfile]") {
  ScratchLayout layout;
  Folders folders;
  std::string job = folders.outside + "job.ppm";
  WritePpm(job);
  std::string r(512, '\0');
  memcpy(&r[0], job.c_str(), job.size());
  // This path is named in the record, but no file is created there.
  std::string gone = folders.temporary + "gone.tif";
  // The title follows the path in the same buffer, one byte after its end to leave the terminating
  // zero.
  memcpy(&r[job.size() + 1], gone.c_str(), gone.size());
  Put32(r, 256, 1);
  Put32(r, 261, ITEM_HAS_TITLE | ITEM_TEMPORARY_FILE);
  Put16(r, 276, 0), Put16(r, 278, 1);                 // rotation done, set rotation 1
  // The crop at 280 stays zero and the applied crop at 288 gets a width of 5000. The reader must
  // copy the applied one back, hence the 5000 expected in item.crop.
  Put16(r, 280, 0), Put16(r, 288 + 4, 5000);          // applied crop width
  Put32(r, 296, 0), Put32(r, 300, 20000);             // scale x as set
  Put32(r, 304, 1), Put32(r, 308, 1);
  Put32(r, 312, 96 * 100 / 3), Put32(r, 316, 72 * 100 / 3); // 4 x 3 px at 300 dpi... set extent
  Put32(r, 360, 0), Put32(r, 364, 30000);
  std::string path = WriteTempFile("gone.qlf", Header(11, 48, 1, 300, 300) + r);
  HANDLE h = OpenRead(path);
  LayoutItem item;
  CHECK(ReadLayoutFileItem(h, &item, 0, 0, nullptr) > 0);
  CloseHandle(h);
  // Both flags must go together: without the rendered file there is neither a title to open nor a
  // temporary file to look after.
  CHECK((item.flags & (ITEM_HAS_TITLE | ITEM_TEMPORARY_FILE)) == 0);
  CHECK(item.rotation == 1);
  CHECK(item.crop.width == 5000);
  CHECK(item.scaleX == item.scaleXSet);
  CHECK(item.scaleY == item.scaleYSet);
  CHECK(item.title == nullptr);
}

// Two records claim a temporary title, one outside the Temporary folder and one inside it. The
// reader must decide by the real location, not by the flag in the file, because a file taken as
// temporary may later be deleted or overwritten.
TEST_CASE("Outside files a layout file names as temporary keep their bytes; the Temporary folder's own are reused", "[layoutfile]") {
  ScratchLayout layout;
  Folders folders;
  std::string job = folders.outside + "victim.ppm";
  WritePpm(job);
  std::string victimTitle = folders.outside + "precious.ppm";
  WritePpm(victimTitle);
  std::string own = folders.temporary + "qml1.ppm";
  WritePpm(own);
  auto planted = [&](const std::string& title) {
    std::string r(512, '\0');
    memcpy(&r[0], job.c_str(), job.size());
    memcpy(&r[job.size() + 1], title.c_str(), title.size());
    Put32(r, 256, 1);
    Put32(r, 261, ITEM_HAS_TITLE | ITEM_TEMPORARY_FILE);
    Put32(r, 404, 3); // "the job file itself is temporary"
    return r;
  };
  std::string path = WriteTempFile("planted.qlf", Header(11, 48, 2, 300, 300) + planted(victimTitle) + planted(own));
  // Taken before the reads, so that together with the length check at the end it shows whether the
  // file was rewritten.
  FILETIME before = WriteTime(victimTitle);
  HANDLE h = OpenRead(path);
  LayoutItem outside, inside;
  CHECK(ReadLayoutFileItem(h, &outside, 0, 0, nullptr) > 0);
  CHECK(ReadLayoutFileItem(h, &inside, 1, 0, nullptr) > 0);
  CloseHandle(h);
  CHECK((outside.flags & ITEM_TEMPORARY_FILE) == 0);
  CHECK((outside.flags & ITEM_HAS_TITLE) != 0); // still read as the item's raster
  CHECK(outside.sourceFlags == 0);
  // This title does lie in the Temporary folder, so its flag is kept.
  CHECK((inside.flags & ITEM_TEMPORARY_FILE) != 0);
  CHECK(inside.sourceFlags == 0); // the job file lies outside
  CHECK(IsInTemporaryFolder(own.c_str()));
  CHECK_FALSE(IsInTemporaryFolder(victimTitle.c_str()));
  // The text begins with the Temporary folder but "..\" leads out of it, so comparing prefixes
  // alone would accept it.
  CHECK_FALSE(IsInTemporaryFolder((folders.temporary + "..\\" + "x.tif").c_str()));
  std::string sibling = folders.temporary.substr(0, folders.temporary.size() - 1) + "x\\a.tif";
  CHECK_FALSE(IsInTemporaryFolder(sibling.c_str()));
  CHECK(ReadFileContents(victimTitle).size() == 11 + 36);
  FILETIME after = WriteTime(victimTitle);
  CHECK(CompareFileTime(&before, &after) == 0);
}

TEST_CASE("Tiled items sharing one table write it once and read back sharing it", "[layoutfile]") {
  ScratchLayout layout;
  Folders folders;
  std::string job = folders.outside + "tiled.ppm";
  WritePpm(job);
  TileTable* table = AllocTileTable(2);
  REQUIRE(table);
  table->columns = 2, table->rows = 1, table->flags = TILES_FROM_SIZE;
  // The preview size is set to 55 just to show that it is not stored: it reads back as 0.
  table->tileSize[0] = 14400, table->overlap[2] = 720, table->imageSize[0] = 28800, table->previewSize[0] = 55;
  table->scale[0] = 5000, table->scale[1] = 6000, table->rotation = 1;
  // One number packs the tile's column (1, shifted) with its edge and selection bits.
  table->records[1].position = 1u << TILE_COLUMN_SHIFT | TILE_RIGHT_EDGE | TILE_NOT_SELECTED;
  table->records[1].crop = {5000, 0, 5000, 10000};
  table->records[1].x = 14400, table->records[1].homeY = 7, table->records[1].positionBeforeTurn = 9;
  for (int i = 0; i < 2; ++i) {
    int n = AddTestItem(4, 3, job);
    LayoutItem* item = LayoutItemAt(n);
    // The first item holds the table and the second is marked as sharing it.
    item->flags |= ITEM_TILED | (i ? ITEM_SHARES_TILE_TABLE : 0);
    item->tileTable = table;
    item->tileIndex = (uint16_t)i;
  }
  REQUIRE(WriteLayoutFile(false, false, nullptr, nullptr, nullptr, nullptr) == 1);
  std::string path = folders.program + "auto.qlf";
  // 48 + 1024 + 128 + 128 = 1328 bytes. A second copy of the table would add another 256.
  CHECK(ReadFileBytes(path).size() == 48 + 2 * 512 + 128 + 2 * 64);
  // Empties the layout but leaves the table, which is still compared below and freed by the test
  // itself.
  ResetLayout();
  HANDLE h = OpenRead(path);
  LayoutItem first, second;
  REQUIRE(ReadLayoutFileItem(h, &first, 0, 0, nullptr) > 0);
  REQUIRE(first.tileTable);
  TileTable* read = first.tileTable;
  CHECK(read != table);
  CHECK(read->count == 2);
  CHECK(read->columns == 2);
  CHECK(read->tileSize[0] == 14400);
  CHECK(read->overlap[2] == 720);
  CHECK(read->previewSize[0] == 0);
  CHECK(read->scale[0] == 5000);
  CHECK(read->scale[1] == 6000);
  CHECK(read->rotation == 1);
  CHECK(read->records[1].position == table->records[1].position);
  CHECK(read->records[1].crop.x == 5000);
  CHECK(read->records[1].x == 14400);
  CHECK(read->records[1].homeY == 7);
  CHECK(read->records[1].positionBeforeTurn == 9);
  // Reading a tiled item also makes its table the current one.
  CHECK(gCurrentTileTable == read);
  // Re-added, the first item's table is found for the second.
  int n = AddTestItem(4, 3, job);
  // Puts the table just read into the layout, because that is where the reader looks for it when
  // the second item comes. Without this step there would be no item to share with.
  LayoutItemAt(n)->flags |= ITEM_TILED;
  LayoutItemAt(n)->tileTable = read;
  REQUIRE(ReadLayoutFileItem(h, &second, 1, 0, nullptr) > 0);
  CHECK(second.tileTable == read);
  CHECK(second.tileIndex == 1);
  CloseHandle(h);
  // The layout is emptied before the tables are freed, so no item is left pointing at freed
  // memory; the global is cleared for the same reason.
  ResetLayout();
  FreeTileTable(read);
  FreeTileTable(table);
  gCurrentTileTable = nullptr;
}

// The fit belongs to the grid, not to the image: the record must hold the uncropped, 100 % item,
// while the item in the layout must come out of the writing unchanged.
TEST_CASE("An image fitted into its grid cell is written as it was before the fit and keeps its fit", "[layoutfile][grid]") {
  enum { CROP = 5090, SCALE = 5091 };
  for (int32_t tooBig : {CROP, SCALE}) {
    INFO("GridTooBig " << tooBig);
    CurrentJob job;
    ScratchLayout layout;
    Folders folders;
    GridSettings grid;
    MessageBoxRecorder boxes;
    // Must follow the construction of GridSettings, which sets this to CROP itself and puts the
    // earlier value back at the end.
    GridTooBig = tooBig;
    // Has to come before AddFileToLayout, which places the current job.
    job.Raster(330, 300, 300, 300); // 10 % wider than its 300-pixel cell
    int n = AddFileToLayout("C:\\jobs\\big.tif", false, false, nullptr, 0, false, false, false, false, nullptr);
    REQUIRE(n >= 0);
    LayoutItem* item = LayoutItemAt(n);
    uint32_t fit = tooBig == CROP ? GRID_CROPPED_TO_FIT : GRID_SCALED_TO_FIT;
    REQUIRE((item->gridFlags & fit) != 0);
    // A copy to compare with after the writing, which undoes the fit for the record.
    const LayoutItem before = *item;
    REQUIRE(WriteLayoutFile(false, false, nullptr, nullptr, nullptr, nullptr) == 1);
    std::vector<uint8_t> bytes = ReadFileBytes(folders.program + "auto.qlf");
    REQUIRE(bytes.size() == 48 + 512); // the placeholders are not written
    CHECK(bytes[34] == 1);             // the layout had grid cells
    LayoutItem back{};
    UnpackLayoutItem(&bytes[48], 11, &back);
    // A width of 0 stands for no crop, and 10000 below for 100 %.
    CHECK(back.crop.width == 0);
    CHECK((back.flags & ITEM_CROPPED) == 0);
    CHECK(back.scaleX == 10000);
    CHECK(back.scaleY == 10000);
    CHECK(std::all_of(&bytes[48 + 380], &bytes[48 + 404], [](uint8_t b) { return b == 0; })); // grid fields
    // The placed image keeps its fit.
    CHECK(item->gridFlags == before.gridFlags);
    CHECK(memcmp(&item->crop, &before.crop, sizeof item->crop) == 0);
    CHECK(item->scaleX == before.scaleX);
    CHECK(item->flags == before.flags);
  }
}

TEST_CASE("A layout item's plate set is written as its chunk and read back into the list", "[layoutfile][plates]") {
  ScratchLayout layout;
  Folders folders;
  // Start with empty lists, so that the one ink and the one plate set found later are those of
  // this test.
  FreeSpotColors(0);
  FreePlateSetList(0);
  SpotColorSpec spec = {};
  spec.inks[1] = 5000, spec.inks[2] = 10000;
  REQUIRE(AddSpotColor(&spec, "Quill Orange"));
  const char* const files[] = {"a_cyan.ppm", "a_magenta.ppm", "a_yellow.ppm", "a_black.ppm", "a_orange.ppm"};
  // plates the identification reads as plain rasters: only the chunk makes them a set
  for (const char* name : files) WritePpm(folders.outside + name);
  // a set as the plate readers make it when a_magenta is opened
  PlateSet& set = gCurrentPlateSet;
  memset(&set, 0, sizeof set);
  lstrcpynA(set.jobFileName, (folders.outside + "a_magenta.ppm").c_str(), sizeof set.jobFileName);
  lstrcpynA(set.baseFolder, folders.outside.c_str(), sizeof set.baseFolder);
  // Five plates: the four process colours in slots 0 to 3 and one spot colour in slot 8.
  set.plateCount = 5, set.spotPlateCount = 1, set.flags = PLATESET_USER_FILES;
  set.plateResolution[0] = set.plateResolution[1] = 150;
  set.fullResolution[0] = set.fullResolution[1] = 300;
  for (int slot = 0; slot < 4; ++slot) set.present[slot] = 1, strcpy(set.fileNames[slot], files[slot]);
  // The index is stored one higher than the ink's place in the spot colour list.
  set.present[8] = 1, set.spotIndex[8] = (int16_t)(FindSpotColor("Quill Orange", 0) + 1);
  strcpy(set.fileNames[8], files[4]);
  // With no buffer the call returns the length the chunk needs, which the size check below uses.
  uint32_t payload = FormatPlateSetChunk(&set, nullptr, 0);
  // Takes no argument: it enters gCurrentPlateSet in the list, so the set must be complete by now.
  REQUIRE(AddPlateSet());
  // a plain item beside it has no chunk
  WritePpm(folders.outside + "plain.ppm");
  AddTestItem(4, 3, folders.outside + "plain.ppm");
  int n = AddTestItem(4, 3, folders.outside + "a_magenta.ppm");
  // Marks the item as made of plates; the plain item lacks this bit and gets no chunk.
  LayoutItemAt(n)->jobRecord.kind |= JOB_PLATE_FILES;

  REQUIRE(WriteLayoutFile(false, false, nullptr, nullptr, nullptr, nullptr) == 1);
  std::string path = folders.program + "auto.qlf";
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  // The chunk follows the records: 8 bytes of head, beginning with "sdi" and its zero, then the
  // payload.
  REQUIRE(bytes.size() == 48 + 2 * 512 + 8 + payload);
  CHECK(bytes[28] == 1); // one chunk
  CHECK(memcmp(&bytes[48 + 2 * 512], "sdi", 4) == 0);
  // the plate item opens through its first plate; its own path stays
  CHECK(std::string((const char*)&bytes[48 + 512]) == folders.outside + "a_cyan.ppm");
  CHECK(std::string(LayoutItemAt(n)->path) == folders.outside + "a_magenta.ppm");
  // Writing also notes the chunk's index and size in the item in memory; size 0 means that the
  // item has none.
  CHECK(LayoutItemAt(n)->plateChunkIndex == 0);
  CHECK(LayoutItemAt(n)->plateChunkSize == payload);
  CHECK(LayoutItemAt(0)->plateChunkSize == 0);

  // Both the list and the current set are cleared, so the set found after reading can only have
  // come from the file.
  FreePlateSetList(0);
  memset(&gCurrentPlateSet, 0, sizeof gCurrentPlateSet);
  ResetLayout();
  HANDLE h = OpenRead(path);
  LayoutItem first, second;
  REQUIRE(ReadLayoutFileItem(h, &first, 0, 0, nullptr) > 0);
  // The plain item brings no set, so the list is still empty until the second record is read.
  CHECK_FALSE(gPlateSetList);
  REQUIRE(ReadLayoutFileItem(h, &second, 1, 0, nullptr) > 0);
  CloseHandle(h);
  CHECK(std::string(second.path) == folders.outside + "a_cyan.ppm");
  // The path was exchanged for the first plate's, so the name offset has to fit the new path.
  CHECK(std::string(second.path + second.nameOffset) == "a_cyan.ppm");
  const PlateSet* read = FindPlateSet(second.path, 0);
  REQUIRE(read);
  // The set must be an entry of the list and not the global, which other jobs overwrite.
  CHECK(read != &gCurrentPlateSet);
  CHECK(read->plateCount == 5);
  CHECK(read->flags == PLATESET_USER_FILES);
  CHECK(read->fullResolution[0] == 300);
  CHECK(read->plateResolution[1] == 150);
  for (int slot = 0; slot < 4; ++slot) {
    CHECK(read->present[slot]);
    CHECK(std::string(read->fileNames[slot]) == files[slot]);
  }
  CHECK(read->present[8]);
  CHECK(read->spotIndex[8] == FindSpotColor("Quill Orange", 0) + 1);
  CHECK(std::string(read->fileNames[8]) == "a_orange.ppm");
  FreePlateSetList(0);
  memset(&gCurrentPlateSet, 0, sizeof gCurrentPlateSet);
  FreeSpotColors(0);
  ResetLayout();
}
