// Layout editing: clearing the layout frees the items' attachments and tile
// tables once, deletes the Temporary folder's own intermediates and never an
// outside file, over many rounds without a leaked handle; deleting an item
// hands its duplicate group and its tile table on.
#include <catch2/catch.hpp>
#include <string>
#include "LayoutTestSupport.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestFiles.h"
#include "layout/LayoutFile.h"
#include "layout/Tiling.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"

// Exported by kernel32, not declared by the Winelib headers.
extern "C" BOOL WINAPI GetProcessHandleCount(HANDLE process, PDWORD count);

namespace {
// The data starts zeroed, so a failed query returns time 0 instead of stack garbage, and a file
// that has vanished does not compare equal to its earlier time.
FILETIME WriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}
} // namespace

// A file is deleted only when it is marked as temporary and also lies in TemporaryDirectory. Each
// round adds one item that meets both conditions and two that carry a mark but name files outside,
// so a deletion that trusted the marks alone would lose precious.tif or job.tif.
TEST_CASE("Fifty add and clear rounds free every attachment once, delete only the Temporary folder's files and keep no handle", "[layoutedit]") {
  CurrentJob job;
  ScratchLayout scratch;
  MessageBoxRecorder boxes;
  boxes.answer = IDYES;
  std::string temporary = MakeScratchFolder("qmet"), outside = MakeScratchFolder("qmeo");
  char savedTemporary[256];
  memcpy(savedTemporary, TemporaryDirectory, sizeof savedTemporary);
  // The global is pointed at a scratch folder, so the deletion rule is tried on files of this test
  // alone; the saved bytes are put back at the end.
  lstrcpynA(TemporaryDirectory, temporary.c_str(), sizeof TemporaryDirectory);
  std::string tiff = BuildPath("fixtures/readers/tiff_rgb_lzw.tif");
  std::string precious = outside + "precious.tif", ownJob = outside + "job.tif";
  REQUIRE(WriteFileContents(precious, ReadFileContents(tiff)));
  REQUIRE(WriteFileContents(ownJob, ReadFileContents(tiff)));
  FILETIME before = WriteTime(precious);
  DWORD handles = 0, handlesAfter = 0;
  for (int round = 0; round < 50; ++round) {
    INFO("round " << round);
    std::string intermediate = temporary + "qml" + std::to_string(round) + ".tif";
    REQUIRE(WriteFileContents(intermediate, "rendered"));
    char path[256];
    for (int copy = 0; copy < 3; ++copy) {
      lstrcpynA(path, (copy == 2 ? ownJob : tiff).c_str(), sizeof path);
      // AddFileToLayout is not handed the header or record, so the file is identified into the job
      // globals first, anew for each item.
      REQUIRE(IdentifyJobFile(path, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0) != 0);
      int n = AddFileToLayout(path, false, false, nullptr, 0, false, false, false, true, nullptr);
      REQUIRE(n >= 0);
      LayoutItem* item = LayoutItemAt(n);
      if (copy == 0) {
        // For an item marked ITEM_TEMPORARY_FILE the title holds the name of the file to delete,
        // not a text for display.
        SetLayoutItemTitle(intermediate.c_str(), n, false); // the system's own intermediate
        item->flags |= ITEM_TEMPORARY_FILE;
      } else if (copy == 1) {
        SetLayoutItemTitle(precious.c_str(), n, false); // an outside file marked as temporary
        item->flags |= ITEM_TEMPORARY_FILE;
        TileTable* table = AllocTileTable(4);
        REQUIRE(table);
        item->flags |= ITEM_TILED;
        // Without ITEM_SHARES_TILE_TABLE the item owns the table, and clearing the layout has to
        // free it; the test does not free it itself.
        item->tileTable = table;
      } else {
        item->sourceFlags = 3; // an outside job file marked as made by the system
      }
    }
    REQUIRE(ClearLayout(2, false, false) == 1);
    CHECK(CountLayoutItems(nullptr) == 0);
    CHECK_FALSE(PathExists(intermediate));
    CHECK(PathExists(precious));
    CHECK(PathExists(ownJob));
    // The baseline is taken after two rounds, so handles opened once on first use are not taken
    // for leaks. One handle lost per round would show as 48 more by round 49.
    if (round == 1) GetProcessHandleCount(GetCurrentProcess(), &handles);
    if (round == 49) GetProcessHandleCount(GetCurrentProcess(), &handlesAfter);
  }
  CHECK(handlesAfter <= handles);
  FILETIME after = WriteTime(precious);
  // An unchanged write time shows that the file was not deleted and written again with the same
  // contents.
  CHECK(CompareFileTime(&before, &after) == 0);
  CHECK(ReadFileContents(precious) == ReadFileContents(tiff));
  FreeJobHeader(&gJobHeader);
  memcpy(TemporaryDirectory, savedTemporary, sizeof savedTemporary);
  RemoveFolderTree(temporary);
  RemoveFolderTree(outside);
}

TEST_CASE("Deleting the owner of a tile table hands the table to the first item sharing it", "[layoutedit]") {
  ScratchLayout scratch;
  TileTable* table = AllocTileTable(3);
  REQUIRE(table);
  for (int i = 0; i < 3; ++i) {
    int n = AddTestItem(10, 10, "C:\\jobs\\t.tif");
    // Item 0 owns the table; items 1 and 2 only borrow it and name 0 as tileTableOwner.
    LayoutItemAt(n)->flags |= ITEM_TILED | (i ? ITEM_SHARES_TILE_TABLE : 0);
    LayoutItemAt(n)->tileTable = table;
    LayoutItemAt(n)->tileIndex = (uint16_t)i;
    LayoutItemAt(n)->tileTableOwner = 0;
  }
  gCurrentLayoutItem = 0;
  CHECK(DeleteLayoutItem(0, false) == 1);
  // The heir loses the sharing flag and the other borrower is pointed to it. Had both kept the
  // flag, no item would be left to free the table.
  CHECK((LayoutItemAt(1)->flags & ITEM_SHARES_TILE_TABLE) == 0);
  CHECK((LayoutItemAt(2)->flags & ITEM_SHARES_TILE_TABLE) != 0);
  CHECK(LayoutItemAt(2)->tileTableOwner == 1);
  CHECK(IsTileTableShared(1, false) == 1);
  // The last two go; the table is freed with the last one that uses it.
  DeleteLayoutItem(2, false);
  // Deleting a borrower must leave the owner's table in place. Freeing it here as well as with
  // item 1 would free it twice.
  CHECK(LayoutItemAt(1)->tileTable == table);
  DeleteLayoutItem(1, false);
  CHECK(CountLayoutItems(nullptr) == 0);
}

// A main window that keeps the lParam of the clear-layout command.
static LPARAM gClearRequest = -1;
// The window stands in for the main window and records the request without clearing anything. It
// returns 1 for the command and leaves other messages to the default procedure.
static LRESULT CALLBACK ClearRequestProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == CMD_CLEAR_LAYOUT) {
    gClearRequest = lParam;
    return 1;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_CASE("a clear-layout request packs mode, keep files and refresh into lParam") {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = ClearRequestProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QMTEST:CLEARREQUEST";
  RegisterClassA(&wc);
  // A message-only window is never shown, yet it can receive the command.
  HWND window = CreateWindowA("QMTEST:CLEARREQUEST", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  REQUIRE(window);
  HWND main = gMainWindow;
  gMainWindow = window;
  struct Row {
    int mode, keep, refresh;
    LPARAM expected;
  };
  // Refresh is bit 0, keep files is bit 1 and the mode starts at bit 2. Mode 2 with both set gives
  // 8 + 2 + 1 = 11.
  const Row rows[] = {{1, 1, 0, 6}, {0, 0, 1, 1}, {2, 1, 1, 11}, {0, 0, 0, 0}};
  for (const Row& row : rows) {
    // No row expects -1, so a request that never arrives fails even in the row that expects 0. The
    // value is read right after the call with no message loop, so the command has to be sent and
    // not posted.
    gClearRequest = -1;
    RequestClearLayout(row.mode, row.keep, row.refresh);
    CHECK(gClearRequest == row.expected);
  }
  // The real handle goes back first, so gMainWindow never names a destroyed window.
  gMainWindow = main;
  DestroyWindow(window);
}
