// The layout window itself under Xvfb: opened inside the screen, titled
// with the image area, painted by the layout drawing, its items made current
// by a click and moved by a drag - real button, timer and move messages
// posted to the window - and the timer-5 highlight.
#include <catch2/catch.hpp>
#include <windows.h>
#include <commctrl.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "LayoutTestSupport.h"
#include "display/Display.h"
#include "layout/Layout.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/Screen.h"
#include "shell/SettingsVariables.h"
#include "shell/Startup.h"
#include "shell/Units.h"
#include "support/DragPointer.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestWindows.h"

namespace {

RECT ItemWindowRect(int n) {
  const int32_t* r = LayoutItemAt(n)->windowRect;
  return RECT{r[0], r[1], r[2], r[3]};
}

struct SavedLayoutSize {
  int32_t values[7];
  int16_t units = Units;
  SavedLayoutSize() { memcpy(values, LayoutSize, sizeof values); }
  ~SavedLayoutSize() {
    memcpy(LayoutSize, values, sizeof values);
    Units = units;
  }
};

// The window classes, and an empty layout on an 8 x 10 inch sheet at 100 dpi
// without margins.
void StartTestSheet() {
  RegisterWindowClasses(GetModuleHandleA(nullptr));
  gOutputResolution[0] = gOutputResolution[1] = 100;
  CurrImageArea[0] = 7200 * 8, CurrImageArea[1] = 7200 * 10; // 800 x 1000 pixels
  LayoutMargin[0] = LayoutMargin[1] = 0;
  SetLayoutMediaResolution(100, 100, 0);
  ResetLayout();
}

// The test sheet with one 200 x 150 pixel item at 100, 100, none current, in
// a layout window of 420 x 560 in its normal state; the item's index.
int OpenWindowWithOneItem() {
  StartTestSheet();
  int a = AddTestItem(200, 150, "C:\\jobs\\first.tif");
  LayoutItemAt(a)->x = 100, LayoutItemAt(a)->y = 100;
  LayoutItemAt(a)->flags |= ITEM_POSITIONED;
  gCurrentLayoutItem = -1;
  LayoutSize[0] = 30, LayoutSize[1] = 30, LayoutSize[2] = 420, LayoutSize[3] = 560, LayoutSize[4] = 0;
  gLayoutWindow = nullptr;
  REQUIRE(CreateDisplayWindow(0) == 1);
  return a;
}

// A layout window with one item (OpenWindowWithOneItem), message boxes
// recorded and the layout and its window's place put back at the end.
struct OneItemWindow {
  ScratchLayout scratch;
  CurrentJob job;
  MessageBoxRecorder boxes;
  SavedLayoutSize saved;
  int item = OpenWindowWithOneItem();
  HWND window = gLayoutWindow;
};

// A global set for one test, given back its value at the end.
template <class T> struct SetFor {
  T& global;
  T kept;
  SetFor(T& g, T value) : global(g), kept(g) { global = value; }
  ~SetFor() { global = kept; }
};

// A main window that keeps the commands it receives.
struct RecordingMainWindow {
  static std::vector<WORD> commands;
  HWND kept = gMainWindow;
  HWND window;
  static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
    return DefWindowProcA(w, message, wParam, lParam);
  }
  RecordingMainWindow() {
    commands.clear();
    window = CreateTestWindow("QMTEST:LAYOUTMAIN", Proc, WS_POPUP, 10, 10);
    gMainWindow = window;
  }
  ~RecordingMainWindow() {
    gMainWindow = kept;
    DestroyWindow(window);
  }
};
std::vector<WORD> RecordingMainWindow::commands;

} // namespace

TEST_CASE("the layout window reopens inside the screen", "[layoutwindow]") {
  SavedLayoutSize saved;
  int screenW = GetSystemMetrics(SM_CXSCREEN) - GetSystemMetrics(SM_CXFRAME);
  int screenH = GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYFRAME);
  struct Row {
    int32_t x, y, w, h;
    int32_t wantX, wantY;
  } rows[] = {
      {40, 60, 300, 200, 40, 60},                                  // inside: kept
      {screenW - 100, 60, 300, 200, screenW - 300, 60},            // past the right edge: moved left
      {40, screenH - 50, 300, 200, 40, screenH - 200},             // past the bottom: moved up
      {-30, -20, 300, 200, 0, 0},                                  // before the screen: never beyond 0
      {100, 100, screenW + 500, 200, 0, 100},                      // wider than the screen: at 0
  };
  for (const Row& row : rows) {
    INFO(row.x << "," << row.y << " " << row.w << "x" << row.h);
    LayoutSize[0] = row.x, LayoutSize[1] = row.y, LayoutSize[2] = row.w, LayoutSize[3] = row.h;
    RECT place = PlaceLayoutWindow();
    CHECK(place.left == row.wantX);
    CHECK(place.top == row.wantY);
    CHECK(place.right == row.w);
    CHECK(place.bottom == row.h);
  }
}

TEST_CASE("the layout window: painted, a click makes an item current, a drag moves it", "[layoutwindow][window]") {
  RealMouseShut realMouse; // the posted mouse messages only
  ScratchLayout scratch;
  CurrentJob job;
  MessageBoxRecorder boxes;
  SavedLayoutSize saved;
  StartTestSheet();
  int a = AddTestItem(200, 150, "C:\\jobs\\first.tif");
  int b = AddTestItem(300, 200, "C:\\jobs\\second.tif");
  REQUIRE(a == 0);
  REQUIRE(b == 1);
  LayoutItemAt(a)->x = 100, LayoutItemAt(a)->y = 100;
  LayoutItemAt(b)->x = 350, LayoutItemAt(b)->y = 500;
  LayoutItemAt(b)->jobRecord.xDpi = 150;
  for (int n : {a, b}) LayoutItemAt(n)->flags |= ITEM_POSITIONED;
  gCurrentLayoutItem = b;
  Units = UNITS_INCHES;
  LayoutSize[0] = 30, LayoutSize[1] = 30, LayoutSize[2] = 420, LayoutSize[3] = 560;

  gLayoutWindow = nullptr;
  REQUIRE(CreateDisplayWindow(0) == 1);
  HWND window = gLayoutWindow;
  REQUIRE(window);
  char name[64] = "", title[128] = "";
  GetClassNameA(window, name, sizeof name);
  CHECK(std::string(name) == "QMARCH:DISPLAY");
  GetWindowTextA(window, title, sizeof title);
  CHECK(std::string(title) == "8 x 10 inches");
  struct Unit {
    int16_t units;
    const char* title;
  } units[] = {{UNITS_POINTS, "576 x 720 points"},       {UNITS_MILLIMETRES, "203.20 x 254 millimeters"},
               {UNITS_CENTIMETRES, "20.32 x 25.40 centimeters"}, {UNITS_PIXELS, "800 x 1000 pixels"},
               {UNITS_PICAS, "48p x 60p "}};
  int32_t layoutResolution = LayoutResolution[0];
  LayoutResolution[0] = 100;
  for (const Unit& unit : units) {
    Units = unit.units;
    char text[200];
    FormatDisplayTitle(text, 0, 0);
    CHECK(std::string(text) == unit.title);
  }
  LayoutResolution[0] = layoutResolution;
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  PumpFor(100);
  RECT client;
  GetClientRect(window, &client);
  CHECK(gLayoutView.clientWidth == client.right);
  CHECK((gLayoutView.flags & VIEW_FIT_PAGE));
  // Both items are framed where the drawing put them: the current one in
  // blue, the other in black, their insides white apart from the label.
  RECT ra = ItemWindowRect(a), rb = ItemWindowRect(b);
  REQUIRE(ra.right > ra.left);
  REQUIRE(rb.bottom > rb.top);
  CHECK(ClientPixel(window, ra.left, (ra.top + ra.bottom) / 2) == RGB(0, 0, 0));
  CHECK(ClientPixel(window, rb.left, (rb.top + rb.bottom) / 2) == RGB(0, 0, 255));
  CHECK(ClientPixel(window, ra.left + 3, ra.top + 3) == RGB(255, 255, 255));

  auto post = [&](UINT message, WPARAM keys, int x, int y) { PostMessageA(window, message, keys, MAKELPARAM(x, y)); };
  // A press and a release at the same place, with keys (MK_CONTROL) held.
  auto click = [&](WPARAM keys, POINT at) {
    post(WM_LBUTTONDOWN, MK_LBUTTON | keys, at.x, at.y);
    post(WM_LBUTTONUP, keys, at.x, at.y);
  };
  POINT centre{(ra.left + ra.right) / 2, (ra.top + ra.bottom) / 2};
  int32_t x0 = LayoutItemAt(a)->x, y0 = LayoutItemAt(a)->y;

  SECTION("a quick click makes the item current and marks it, even when the mouse moved a little") {
    post(WM_LBUTTONDOWN, MK_LBUTTON, centre.x, centre.y);
    post(WM_MOUSEMOVE, MK_LBUTTON, centre.x + 10, centre.y + 10);
    post(WM_LBUTTONUP, 0, centre.x + 10, centre.y + 10);
    PumpFor(50);
    CHECK(gCurrentLayoutItem == a);
    CHECK(gPreviousLayoutItem == b);
    CHECK(gJobRecord.pixelWidth == 200);
    CHECK(std::string(gJobFilePath) == "C:\\jobs\\first.tif");
    CHECK(gLayoutSelection.marked == 1);
    CHECK(gLayoutSelection.item == a);
    CHECK(LayoutItemAt(a)->x == x0);
    CHECK_FALSE(gDragInProgress);
    // The repaint after the click draws the new current item in blue.
    PumpFor(50);
    UpdateWindow(window);
    CHECK(ClientPixel(window, ra.left, centre.y) == RGB(0, 0, 255));
  }
  SECTION("drags of 3 pixels leave the item, of 20 pixels move it by the distance in device pixels") {
    const int32_t* view = gCurrentLayout->sheetView;
    REQUIRE(view[2] > 0);
    struct Row {
      int dx, dy;
      bool moves;
    } rows[] = {{3, 0, false}, {-3, 3, false}, {20, 0, true}, {0, 20, true}};
    for (const Row& row : rows) {
      INFO("by " << row.dx << "," << row.dy);
      LayoutItemAt(a)->x = x0, LayoutItemAt(a)->y = y0;
      InvalidateRect(window, nullptr, TRUE);
      UpdateWindow(window);
      RECT start = ItemWindowRect(a);
      POINT p{(start.left + start.right) / 2, (start.top + start.bottom) / 2};
      post(WM_LBUTTONDOWN, MK_LBUTTON, p.x, p.y);
      REQUIRE(PumpUntilDone([] { return gDragInProgress && gDragDelayPassed; }, 20000));
      post(WM_MOUSEMOVE, MK_LBUTTON, p.x + row.dx / 2, p.y + row.dy / 2);
      post(WM_MOUSEMOVE, MK_LBUTTON, p.x + row.dx, p.y + row.dy);
      post(WM_LBUTTONUP, 0, p.x + row.dx, p.y + row.dy);
      REQUIRE(PumpUntilDone([] { return !gDragInProgress; }, 20000));
      PumpFor(50);
      if (!row.moves) {
        CHECK(LayoutItemAt(a)->x == x0);
        CHECK(LayoutItemAt(a)->y == y0);
      } else {
        // The outline's left and top back to media pixels (cut towards 0).
        int32_t wantX = (int32_t)((int64_t)gLayoutMediaPx[0] * (start.left + row.dx - view[0]) / view[2]);
        int32_t wantY = (int32_t)((int64_t)gLayoutMediaPx[1] * (start.top + row.dy - view[1]) / view[3]);
        CHECK(LayoutItemAt(a)->x == wantX);
        CHECK(LayoutItemAt(a)->y == wantY);
        int32_t perPixel = gLayoutMediaPx[0] / view[2];
        CHECK(std::abs(LayoutItemAt(a)->x - (x0 + row.dx * gLayoutMediaPx[0] / view[2])) <= perPixel + 1);
        CHECK(std::abs(LayoutItemAt(a)->y - (y0 + row.dy * gLayoutMediaPx[1] / view[3])) <= perPixel + 1);
      }
      CHECK(gLayoutHoverIndex == -1);
    }
  }
  SECTION("a press beside every item beeps and arms no drag; the hover follows the mouse") {
    post(WM_LBUTTONDOWN, MK_LBUTTON, 2, 2);
    PumpFor(30);
    CHECK_FALSE(gDragInProgress);
    post(WM_LBUTTONUP, 0, 2, 2);
    post(WM_MOUSEMOVE, 0, centre.x, centre.y);
    PumpFor(30);
    CHECK(gLayoutHoverIndex == a);
    SendMessageA(window, WM_KILLFOCUS, 0, 0);
    CHECK(gLayoutHoverIndex == -1);
  }
  SECTION("timer 5 inverts the highlighted item's rectangle once") {
    COLORREF inside = ClientPixel(window, ra.left + 3, ra.top + 3);
    HighlightLayoutItem(a, 10);
    PumpFor(300);
    CHECK(ClientPixel(window, ra.left + 3, ra.top + 3) == (~inside & 0xFFFFFF));
    PumpFor(100);
    CHECK(ClientPixel(window, ra.left + 3, ra.top + 3) == (~inside & 0xFFFFFF)); // once only
  }
  SECTION("a double click on the item the click before marked opens the File Information window on it") {
    RecordingMainWindow main;
    // Without a preceding click on it, b is not marked: nothing opens.
    gLayoutSelection = {1, a};
    POINT other{(rb.left + rb.right) / 2, (rb.top + rb.bottom) / 2};
    post(WM_LBUTTONDBLCLK, MK_LBUTTON, other.x, other.y);
    post(WM_LBUTTONUP, 0, other.x, other.y);
    PumpFor(50);
    CHECK(RecordingMainWindow::commands.empty());
    CHECK(gCurrentLayoutItem == b);
    // The system's own pair of clicks: down, up, double click, up.
    gLayoutSelection = {0, -1};
    click(0, centre);
    post(WM_LBUTTONDBLCLK, MK_LBUTTON, centre.x, centre.y);
    post(WM_LBUTTONUP, 0, centre.x, centre.y);
    auto fileInfo = [] {
      const std::vector<WORD>& c = RecordingMainWindow::commands;
      return std::count(c.begin(), c.end(), (WORD)CMD_FILE_INFO);
    };
    REQUIRE(PumpUntilDone([&] { return fileInfo() > 0; }, 20000));
    PumpFor(50);
    CHECK(fileInfo() == 1); // after the click's refresh of the new current item
    CHECK(RecordingMainWindow::commands.back() == CMD_FILE_INFO);
    CHECK(gCurrentLayoutItem == a);
    CHECK(std::string(gJobFilePath) == "C:\\jobs\\first.tif");
    CHECK(LayoutItemAt(a)->x == x0);
  }
  SECTION("a Ctrl release offers to delete the current item's preview: No keeps it, Yes deletes its cache file") {
    char folder[MAX_PATH], kept[sizeof gBitmapsFolder];
    GetTempPathA(sizeof folder, folder);
    lstrcatA(folder, "qm-layoutwindow-bitmaps\\");
    CreateDirectoryA(folder, nullptr);
    lstrcpynA(kept, gBitmapsFolder, sizeof kept);
    lstrcpynA(gBitmapsFolder, folder, sizeof gBitmapsFolder);
    struct Row {
      const char* what;
      int answer;
      bool inFolder, deleted;
    } rows[] = {{"No keeps the file and the picture", IDNO, true, false},
                {"Yes deletes the cache file", IDYES, true, true},
                {"Yes never deletes a file outside the bitmaps folder", IDYES, false, false}};
    for (const Row& row : rows) {
      INFO(row.what);
      std::string path = std::string(row.inFolder ? folder : "") + (row.inFolder ? "first.bmp" : "");
      if (!row.inFolder) {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        path = std::string(temp) + "qm-layoutwindow-first.tif";
      }
      HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      REQUIRE(file != INVALID_HANDLE_VALUE);
      CloseHandle(file);
      UpdateWindow(window); // a pending paint would look the record up again
      HBITMAP picture = CreateBitmap(4, 4, 1, 32, nullptr);
      DisplayCacheRecord* record = (DisplayCacheRecord*)LayoutItemAt(a)->displayRecord;
      record->flags = DISPLAY_RECORD_FOUND;
      record->bitmap = picture;
      lstrcpynA(record->path, path.c_str(), sizeof record->path);
      boxes.boxes.clear();
      boxes.answer = row.answer;
      click(MK_CONTROL, centre);
      REQUIRE(PumpUntilDone([&] { return !boxes.boxes.empty(); }, 20000));
      PumpFor(30);
      REQUIRE(boxes.boxes.size() == 1);
      CHECK(boxes.boxes[0].textId == IDS_DELETE_DISPLAYED_BITMAP);
      CHECK(boxes.boxes[0].captionId == IDS_CAPTION_ARE_YOU_SURE);
      CHECK(boxes.boxes[0].extraText == "C:\\jobs\\first.tif");
      CHECK(boxes.boxes[0].type == (MB_YESNO | MB_ICONQUESTION));
      bool exists = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
      CHECK(exists == !row.deleted);
      if (row.answer == IDNO) {
        // The repaint after the click looks the (empty) cache file up again.
        if (record->bitmap == picture) {
          record->bitmap = nullptr;
          DeleteObject(picture);
        }
      } else {
        CHECK(record->bitmap == nullptr);
        CHECK(record->flags == 0);
        CHECK(GetObjectType(picture) == 0);
        CHECK(gDisplayRecord.bitmap == nullptr);
      }
      DeleteFileA(path.c_str());
    }
    // Without a picture nothing is asked.
    boxes.boxes.clear();
    click(MK_CONTROL, centre);
    PumpFor(100);
    CHECK(boxes.boxes.empty());
    RemoveDirectoryA(folder);
    lstrcpynA(gBitmapsFolder, kept, sizeof gBitmapsFolder);
  }
  SECTION("an index outside the layout is refused") {
    CHECK(SetCurrentLayoutItem(2, 1) == 0);
    CHECK(SetCurrentLayoutItem(-1, 1) == 0);
    CHECK(gCurrentLayoutItem == b);
    CHECK(SetCurrentLayoutItem(a, 1) == 1);
    CHECK(gCurrentLayoutItem == a);
  }
  // Destruction keeps the place and forgets the current item.
  RECT placed;
  GetWindowRect(window, &placed);
  DestroyWindow(window);
  CHECK(gLayoutWindow == nullptr);
  CHECK(gCurrentLayoutItem == -1);
  CHECK(LayoutSize[0] == placed.left);
  CHECK(LayoutSize[2] == placed.right - placed.left);
  CHECK(LayoutSize[3] == placed.bottom - placed.top);
}

TEST_CASE("thumbnails go with their items unless another item holds them", "[layoutwindow]") {
  ScratchLayout scratch;
  CurrentJob job;
  int a = AddTestItem(100, 100, "C:\\jobs\\one.tif");
  int b = AddTestItem(100, 100, "C:\\jobs\\two.tif");
  int c = AddTestItem(100, 100, "C:\\jobs\\three.tif");
  HBITMAP shared = CreateBitmap(4, 4, 1, 32, nullptr), own = CreateBitmap(4, 4, 1, 32, nullptr);
  auto record = [](int n) { return (DisplayCacheRecord*)LayoutItemAt(n)->displayRecord; };
  record(a)->bitmap = record(c)->bitmap = shared;
  record(b)->bitmap = own;
  CHECK(IsThumbnailShared(a, shared) == 1);
  CHECK(IsThumbnailShared(b, own) == 0);
  DeleteLayoutItem(c, false); // the last slot is dropped; a still holds the bitmap
  CHECK(GetObjectType(shared) == OBJ_BITMAP);
  CHECK(IsThumbnailShared(a, shared) == 0);
  ClearLayout(2, true, false);
  CHECK(GetObjectType(shared) == 0);
  CHECK(GetObjectType(own) == 0);
}

namespace {

// The first child of window with that id, searched through the rebar.
HWND RebarChild(HWND window, int id) {
  HWND rebar = GetDlgItem(window, 101);
  return rebar ? GetDlgItem(rebar, id) : nullptr;
}

// A real click on a tool-bar button: pressed and released at its centre.
void ClickToolButton(HWND bar, int command) {
  RECT r{};
  REQUIRE(SendMessageA(bar, TB_GETRECT, command, (LPARAM)&r));
  LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  PostMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(bar, WM_LBUTTONUP, 0, at);
  PumpFor(50);
}

// The zoom box's end of editing, as the control sends it.
void EndZoomBoxEdit(HWND window, HWND box, const char* text) {
  NMCBEENDEDITA edit{};
  edit.hdr.hwndFrom = box;
  edit.hdr.idFrom = 110;
  edit.hdr.code = CBEN_ENDEDITA;
  edit.fChanged = TRUE;
  edit.iNewSelection = CB_ERR;
  lstrcpynA(edit.szText, text, sizeof edit.szText);
  edit.iWhy = CBENF_RETURN;
  SendMessageA(window, WM_NOTIFY, 110, (LPARAM)&edit);
}

} // namespace

TEST_CASE("the keys and the saved-layout buttons page through the job's layouts in the window", "[layoutwindow][window]") {
  CurrentJob job;
  ScratchLayout scratch;
  MessageBoxRecorder boxes;
  SavedLayoutSize saved;
  StartTestSheet();
  // The working layout holds a.tif, the saved ones b.tif and c.tif, 3 inches each.
  for (const char* path : {"C:\\jobs\\a.tif", "C:\\jobs\\b.tif", "C:\\jobs\\c.tif"}) {
    job.Raster(300, 300, 100, 100);
    REQUIRE(Add(path) >= 0);
    REQUIRE(SaveLayoutToList(false, nullptr) == 1);
  }
  REQUIRE(LoadNextSavedLayout() == 1);
  LayoutSize[0] = 30, LayoutSize[1] = 30, LayoutSize[2] = 300, LayoutSize[3] = 360;
  gLayoutWindow = nullptr;
  REQUIRE(CreateDisplayWindow(0) == 1);
  HWND window = gLayoutWindow;
  UpdateWindow(window);
  auto shown = [] {
    int n = FindFirstLayoutItem();
    return n < 0 ? std::string() : std::string(LayoutItemAt(n)->path + 8);
  };
  REQUIRE(shown() == "a.tif");
  struct Step {
    UINT message;
    WPARAM wParam;
    const char* shown;
  } steps[] = {
      {WM_KEYDOWN, VK_NEXT, "b.tif"},  {WM_KEYDOWN, VK_END, "c.tif"},
      {WM_KEYDOWN, VK_PRIOR, "b.tif"}, {WM_KEYDOWN, VK_HOME, "a.tif"},
      {WM_COMMAND, CMD_LAYOUT_NEXT_SAVED, "b.tif"}, {WM_COMMAND, CMD_LAYOUT_PREVIOUS_SAVED, "a.tif"},
      {WM_COMMAND, CMD_LAYOUT_RESTORE_FIRST + 2, "c.tif"}, {WM_COMMAND, CMD_LAYOUT_RESTORE_FIRST, "a.tif"},
  };
  for (const Step& step : steps) {
    INFO("message " << step.message << " " << step.wParam);
    PostMessageA(window, step.message, step.wParam, 0);
    PumpFor(30);
    UpdateWindow(window);
    CHECK(shown() == step.shown);
    // The window draws the layout now shown: its item has its frame there.
    int n = FindFirstLayoutItem();
    REQUIRE(n >= 0);
    const int32_t* r = LayoutItemAt(n)->windowRect;
    CHECK(r[2] > r[0]);
    CHECK(ClientPixel(window, r[0], (r[1] + r[3]) / 2) != RGB(255, 255, 255));
  }
  // The saved-layouts tool bar: the arrows and a button for each layout, each
  // sending its command; the arrows go with the layouts before and after.
  HWND layouts = RebarChild(window, 111);
  REQUIRE(layouts != nullptr);
  CHECK(SendMessageA(layouts, TB_BUTTONCOUNT, 0, 0) == 2 + 3);
  struct Click {
    int command;
    const char* shown;
    bool next, previous; // the arrows enabled after the click
  } clicks[] = {
      {CMD_LAYOUT_RESTORE_FIRST + 2, "c.tif", false, true},
      {CMD_LAYOUT_PREVIOUS_SAVED, "b.tif", true, true},
      {CMD_LAYOUT_RESTORE_FIRST, "a.tif", true, false},
  };
  for (const Click& click : clicks) {
    INFO("button " << click.command);
    ClickToolButton(layouts, click.command);
    UpdateWindow(window);
    CHECK(shown() == click.shown);
    CHECK(!!SendMessageA(layouts, TB_ISBUTTONENABLED, CMD_LAYOUT_NEXT_SAVED, 0) == click.next);
    CHECK(!!SendMessageA(layouts, TB_ISBUTTONENABLED, CMD_LAYOUT_PREVIOUS_SAVED, 0) == click.previous);
  }
  // Each button's tip, as its tool tip asks for it.
  struct Tip {
    HWND bar;
    int command;
    const char* text;
  } tips[] = {
      {layouts, CMD_LAYOUT_PREVIOUS_SAVED, "Restore Previous Layout"},
      {layouts, CMD_LAYOUT_NEXT_SAVED, "Restore Next Layout"},
      {layouts, CMD_LAYOUT_RESTORE_FIRST, "Restore layout 1 of 3"},
      {layouts, CMD_LAYOUT_RESTORE_FIRST + 2, "Restore layout 3 of 3"},
      {RebarChild(window, 107), CMD_PREVIEW_ZOOM_TO_MARQUEE, "Zoom To Marquee"},
      {RebarChild(window, 107), CMD_PREVIEW_ZOOM_UP, "Zoom Up"},
      {RebarChild(window, 107), CMD_PREVIEW_ZOOM_DOWN, "Zoom Down"},
      {RebarChild(window, 107), CMD_PREVIEW_BEST_FIT, "Best Fit"},
  };
  for (const Tip& tip : tips) {
    INFO("button " << tip.command);
    CHECK(ToolTipOf(tip.bar, tip.command) == tip.text);
  }
  // While a job works on the layouts they stay as they are.
  gJobThreadRunning = 1;
  PostMessageA(window, WM_KEYDOWN, VK_NEXT, 0);
  PumpFor(30);
  gJobThreadRunning = 0;
  CHECK(shown() == "a.tif");
  DestroyWindow(window);
  CHECK(gLayoutWindow == nullptr);
}

namespace {

// A window as it paints itself (WM_PRINTCLIENT into a bitmap of its client
// area, custom drawing included), one COLORREF a pixel, rows top first: what
// other tests' windows over it on the shared screen cannot change.
std::vector<COLORREF> CapturePaintOf(HWND window, RECT* place) {
  GetClientRect(window, place);
  int w = place->right - place->left, h = place->bottom - place->top;
  std::vector<COLORREF> pixels;
  if (w <= 0 || h <= 0) return pixels;
  HDC screen = GetDC(nullptr), memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB};
  void* bits = nullptr;
  HBITMAP shot = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, shot);
  FillRect(memory, place, GetSysColorBrush(COLOR_BTNFACE)); // the face a transparent bar's parent paints
  SendMessageA(window, WM_PRINTCLIENT, (WPARAM)memory, PRF_CLIENT | PRF_ERASEBKGND);
  GdiFlush();
  pixels.resize((size_t)w * h);
  for (size_t i = 0; i < pixels.size(); ++i) {
    uint32_t v = ((const uint32_t*)bits)[i];
    pixels[i] = RGB((v >> 16) & 255, (v >> 8) & 255, v & 255);
  }
  SelectObject(memory, old);
  DeleteObject(shot);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// Drawn on a button: far from the button face (the black and the current
// item's blue pens).
bool IsInk(COLORREF c) {
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  return abs(GetRValue(c) - GetRValue(face)) + abs(GetGValue(c) - GetGValue(face)) +
             abs(GetBValue(c) - GetBValue(face)) > 150;
}

} // namespace

TEST_CASE("the saved-layout buttons show their layouts' miniatures, in the image area's proportions", "[layoutwindow][window]") {
  CurrentJob job;
  ScratchLayout scratch;
  MessageBoxRecorder boxes;
  SavedLayoutSize saved;
  StartTestSheet();
  // Three layouts of one item each on the 800 x 1000 pixel sheet: the top
  // left quarter, a strip across the middle, the bottom right quarter.
  struct Place {
    int32_t x, y, w, h;
  } places[] = {{0, 0, 400, 500}, {0, 400, 800, 200}, {400, 500, 400, 500}};
  for (const Place& p : places) {
    int n = AddTestItem(p.w, p.h, "C:\\jobs\\m.tif");
    REQUIRE(n >= 0);
    LayoutItemAt(n)->x = p.x, LayoutItemAt(n)->y = p.y;
    LayoutItemAt(n)->flags |= ITEM_POSITIONED;
    REQUIRE(SaveLayoutToList(false, nullptr) == 1);
  }
  REQUIRE(LoadNextSavedLayout() == 1);
  LayoutSize[0] = 30, LayoutSize[1] = 30, LayoutSize[2] = 700, LayoutSize[3] = 400;
  gLayoutWindow = nullptr;
  REQUIRE(CreateDisplayWindow(0) == 1);
  HWND window = gLayoutWindow;
  HWND bar = RebarChild(window, 111);
  REQUIRE(bar != nullptr);
  // The window's hit rectangle of its item stays the one drawn in the window.
  auto windowRectOfFirst = [] { return ItemWindowRect(FindFirstLayoutItem()); };
  // Shown first the working layout, then (the buttons' order unchanged) the third.
  for (int shownCommand : {0, CMD_LAYOUT_RESTORE_FIRST + 2}) {
    INFO("shown by " << shownCommand);
    if (shownCommand) ClickToolButton(bar, shownCommand);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpFor(50);
    RECT hit = windowRectOfFirst();
    RECT place;
    std::vector<COLORREF> shot = CapturePaintOf(bar, &place);
    REQUIRE(!shot.empty());
    int width = place.right - place.left;
    auto at = [&](int x, int y) { return shot[(size_t)y * width + x]; };
    if (const char* path = getenv("QM_MINIATURE_SHOT")) {
      // The tool bar as it paints itself, for a look (PPM).
      if (FILE* out = fopen((std::string(path) + std::to_string(shownCommand) + ".ppm").c_str(), "wb")) {
        int height = (int)(shot.size() / width);
        fprintf(out, "P6 %d %d 255\n", width, height);
        for (COLORREF c : shot) fputc(GetRValue(c), out), fputc(GetGValue(c), out), fputc(GetBValue(c), out);
        fclose(out);
      }
    }
    for (int k = 0; k < 3; ++k) {
      INFO("button " << k + 1);
      RECT button{};
      REQUIRE(SendMessageA(bar, TB_GETRECT, CMD_LAYOUT_RESTORE_FIRST + k, (LPARAM)&button));
      // The miniature: the button less 4 pixels a side, in the 8 x 10 inch
      // area's proportions, centred; half an inch of sheet margin; the item
      // where the layout places it.
      double iw = button.right - button.left - 8, ih = button.bottom - button.top - 8;
      double sw = std::min(iw, ih * 0.8), sh = sw / 0.8;
      double sx = button.left + 4 + (iw - sw) / 2, sy = button.top + 4 + (ih - sh) / 2;
      double vx = sx + sw / 16, vy = sy + sh / 20, vw = sw * 7 / 8, vh = sh * 9 / 10;
      const Place& p = places[k];
      double left = vx + p.x * vw / 800, right = vx + (p.x + p.w) * vw / 800 - 1;
      double top = vy + p.y * vh / 1000, bottom = vy + (p.y + p.h) * vh / 1000 - 1;
      INFO("expected frame " << left << "," << top << " - " << right << "," << bottom);
      // The frame: each side drawn within a pixel of where it belongs.
      auto darkNear = [&](double x, double y, bool vertical) {
        for (int d = -1; d <= 1; ++d) {
          int px = (int)(x + 0.5) + (vertical ? d : 0), py = (int)(y + 0.5) + (vertical ? 0 : d);
          if (px >= 0 && py >= 0 && px < width && py < (int)(shot.size() / width) && IsInk(at(px, py))) return true;
        }
        return false;
      };
      int missing = 0, sides = 0;
      for (double y = top + 2; y <= bottom - 2; y += 1, sides += 2)
        missing += !darkNear(left, y, true) + !darkNear(right, y, true);
      for (double x = left + 2; x <= right - 2; x += 1, sides += 2)
        missing += !darkNear(x, top, false) + !darkNear(x, bottom, false);
      CHECK(sides > 10);
      CHECK(missing == 0);
      // Nothing else is drawn where the miniature goes: no ink off the
      // frame's outside (its label lies inside it).
      int stray = 0;
      for (int y = button.top + 4; y < button.bottom - 4; ++y)
        for (int x = button.left + 4; x < button.right - 4; ++x) {
          bool outside = x < left - 2 || x > right + 2 || y < top - 2 || y > bottom + 2;
          stray += outside && IsInk(at(x, y));
        }
      CHECK(stray == 0);
    }
    // Drawing the miniatures left the window's hit rectangles alone.
    RECT after = windowRectOfFirst();
    CHECK(EqualRect(&hit, &after));
  }
  DestroyWindow(window);
}

TEST_CASE("with rulers on, the layout is drawn after them, hit where it is drawn, and the mouse marked in both", "[layoutwindow][window]") {
  RealMouseShut realMouse; // the posted mouse messages only
  SetFor<int32_t> rulers(WinLayRulers, 1834);
  OneItemWindow opened;
  int a = opened.item;
  HWND window = opened.window;
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  PumpFor(100);
  SIZE size = PreviewRulerSize(1);
  REQUIRE(size.cx > 0);
  HWND across = gRulerWindows[RULER_LAYOUT_HORIZONTAL], down = gRulerWindows[RULER_LAYOUT_VERTICAL];
  REQUIRE(IsWindow(across));
  REQUIRE(IsWindow(down));
  RECT r;
  GetWindowRect(across, &r);
  CHECK(r.bottom - r.top == size.cy);
  GetWindowRect(down, &r);
  CHECK(r.right - r.left == size.cx);
  const int32_t* view = gCurrentLayout->sheetView;
  CHECK(view[0] > size.cx); // the sheet's margin after the vertical ruler
  CHECK(view[1] > size.cy);
  RECT item = ItemWindowRect(a);
  CHECK(item.left > size.cx);
  CHECK(ClientPixel(window, item.left, (item.top + item.bottom) / 2) == RGB(0, 0, 0));
  POINT centre{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
  PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(centre.x, centre.y));
  PumpFor(50);
  CHECK(gCurrentLayoutItem == a);
  UpdateWindow(window);
  PumpFor(50);

  // The mouse's column in the horizontal ruler and its row in the vertical
  // one are inverted, and put back when the mouse moves on.
  auto rulerPixel = [&](HWND ruler, POINT at, bool horizontal) {
    POINT p = at;
    MapWindowPoints(window, ruler, &p, 1);
    return horizontal ? ClientPixel(ruler, p.x, 2) : ClientPixel(ruler, 2, p.y);
  };
  POINT first{centre.x + 7, centre.y + 5}, second{centre.x + 31, centre.y + 23};
  COLORREF across0 = rulerPixel(across, first, true), down0 = rulerPixel(down, first, false);
  PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(first.x, first.y));
  PumpFor(50);
  CHECK(rulerPixel(across, first, true) == (~across0 & 0xFFFFFF));
  CHECK(rulerPixel(down, first, false) == (~down0 & 0xFFFFFF));
  PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(second.x, second.y));
  PumpFor(50);
  CHECK(rulerPixel(across, first, true) == across0);
  CHECK(rulerPixel(down, first, false) == down0);
  DestroyWindow(window);
}

TEST_CASE("Zoom Up, Zoom Down and Best Fit size the sheet; a zoomed sheet larger than the window scrolls", "[layoutwindow][window]") {
  SetFor<int> dpi(gScreenDpiStep, 96);
  OneItemWindow opened;
  int a = opened.item;
  HWND window = opened.window;
  auto paint = [&] {
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    PumpFor(30);
  };
  auto command = [&](WORD id) {
    SendMessageA(window, WM_COMMAND, id, 0);
    paint();
  };
  paint();
  const int32_t* view = gCurrentLayout->sheetView;
  int32_t fit = gLayoutView.zoom, fitWidth = view[2];
  REQUIRE(fit > 0);
  CHECK_FALSE((gLayoutView.flags & VIEW_ZOOMED));
  RECT fitted = ItemWindowRect(a);
  // The sheet at a zoom: the image area at the screen step, less half an
  // inch of media on each side.
  auto sheetWidth = [](int32_t zoom) {
    int32_t size = (int32_t)((int64_t)CurrImageArea[0] * 96 / 7200 * zoom / 10000);
    return size - 2 * (int32_t)((int64_t)size * 50 / gLayoutMediaPx[0]);
  };

  command(CMD_PREVIEW_ZOOM_UP);
  int32_t up = StepZoom(fit, 1);
  CHECK(gLayoutView.zoom == up);
  CHECK((gLayoutView.flags & VIEW_ZOOMED));
  CHECK(LayoutSize[5] == up);
  CHECK_FALSE((LayoutSize[4] & 0x2)); // no longer a fit
  CHECK(view[2] == sheetWidth(up));
  RECT zoomed = ItemWindowRect(a);
  CHECK(std::abs((zoomed.right - zoomed.left) - (fitted.right - fitted.left) * view[2] / fitWidth) <= 2);

  // Up to 200 %: the sheet (1536 pixels wide) scrolls both ways.
  while (gLayoutView.zoom < 20000) command(CMD_PREVIEW_ZOOM_UP);
  CHECK(gLayoutView.zoom == 20000);
  CHECK(view[2] == sheetWidth(20000));
  REQUIRE((gLayoutView.flags & VIEW_SCROLL_BARS));
  RECT before = ItemWindowRect(a);
  SendMessageA(window, WM_HSCROLL, SB_LINEDOWN, 0);
  paint();
  CHECK(gLayoutView.offsetX == gLayoutView.hLineStep);
  CHECK(ItemWindowRect(a).left == before.left - gLayoutView.hLineStep);
  SendMessageA(window, WM_VSCROLL, SB_PAGEDOWN, 0);
  paint();
  CHECK(gLayoutView.offsetY == gLayoutView.vPageStep);
  CHECK(ItemWindowRect(a).top == before.top - gLayoutView.vPageStep);
  SendMessageA(window, WM_HSCROLL, SB_LINEUP, 0);
  SendMessageA(window, WM_HSCROLL, SB_LINEUP, 0); // not before the start
  paint();
  CHECK(gLayoutView.offsetX == 0);

  command(CMD_PREVIEW_BEST_FIT);
  CHECK(gLayoutView.zoom == fit);
  CHECK_FALSE((gLayoutView.flags & (VIEW_ZOOMED | VIEW_SCROLL_BARS)));
  CHECK((LayoutSize[4] & 0xA) == 0xA); // a fit, fit page
  CHECK(view[2] == fitWidth);
  CHECK(ItemWindowRect(a).left == fitted.left);

  command(CMD_PREVIEW_ZOOM_DOWN);
  CHECK(gLayoutView.zoom == StepZoom(fit, 0));
  CHECK(view[2] == sheetWidth(gLayoutView.zoom));
  CHECK(view[2] < fitWidth);
  CHECK_FALSE((gLayoutView.flags & VIEW_SCROLL_BARS));
  DestroyWindow(window);
}

TEST_CASE("a marquee dragged in the layout window zooms to it; dragged beyond the edge the zoomed sheet scrolls", "[layoutwindow][window]") {
  RealMouseShut realMouse; // the posted mouse messages only
  SetFor<int> dpi(gScreenDpiStep, 96);
  SetFor<int32_t> rulers(WinLayRulers, 0);
  OneItemWindow opened;
  int a = opened.item;
  HWND window = opened.window;
  auto paint = [&] {
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    PumpFor(30);
  };
  paint();
  RECT area;
  GetClientRect(window, &area);
  // The zoom the whole sheet (with its margins) is drawn at, per axis.
  auto drawnZoom = [&](int axis) -> int64_t {
    if (gLayoutView.flags & VIEW_ZOOMED) return gLayoutView.zoom;
    const int32_t* view = gCurrentLayout->sheetView;
    int64_t full = view[2 + axis] + 2 * (int64_t)(view[axis] - (axis ? area.top : area.left));
    return full * 10000 / ((int64_t)CurrImageArea[axis] * 96 / 7200);
  };
  // The zoom a marquee gives: the smaller of the two axes', cut to tens.
  auto zoomFor = [&](RECT m) {
    int64_t x = drawnZoom(0) * (area.right - area.left) / (m.right - m.left);
    int64_t y = drawnZoom(1) * (area.bottom - area.top) / (m.bottom - m.top);
    return (int32_t)(std::min<int64_t>(std::min(x, y), 160000) / 10 * 10);
  };
  auto press = [&](UINT message, WPARAM keys, POINT at) {
    PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    PostMessageA(window, message, keys, MAKELPARAM(at.x, at.y));
    REQUIRE(PumpUntilDone([] { return gDragInProgress && gDragDelayPassed; }, 20000));
  };
  auto release = [&](UINT message, POINT at) {
    PostMessageA(window, message, 0, MAKELPARAM(at.x, at.y));
    REQUIRE(PumpUntilDone([] { return !gDragInProgress; }, 20000));
    paint();
  };

  // A right-button drag over the item's top left: the sheet point under the
  // marquee's top left comes to the window's, the item drawn at the new zoom.
  RECT item = ItemWindowRect(a);
  RECT marquee{item.left - 20, item.top - 10, item.left + 100, item.top + 110};
  int32_t zoom = zoomFor(marquee);
  int64_t before = drawnZoom(0);
  press(WM_RBUTTONDOWN, MK_RBUTTON, POINT{marquee.left, marquee.top});
  CHECK(gZoomToMarqueeMode);
  PostMessageA(window, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(marquee.left + 50, marquee.top + 40));
  PostMessageA(window, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(marquee.right, marquee.bottom));
  release(WM_RBUTTONUP, POINT{marquee.right, marquee.bottom});
  CHECK_FALSE(gZoomToMarqueeMode);
  CHECK(gLayoutView.zoom == zoom);
  CHECK((gLayoutView.flags & VIEW_ZOOMED));
  CHECK(LayoutSize[5] == zoom);
  CHECK(std::abs(gLayoutView.offsetX - (marquee.left - area.left) * zoom / before) <= 1);
  RECT zoomed = ItemWindowRect(a);
  CHECK(std::abs(zoomed.left - (area.left + 20 * zoom / before)) <= 2);
  CHECK(std::abs(zoomed.top - (area.top + 10 * zoom / before)) <= 2);
  CHECK(std::abs((zoomed.right - zoomed.left) - (item.right - item.left) * zoom / before) <= 2);
  REQUIRE((gLayoutView.flags & VIEW_SCROLL_BARS));
  // A click with zoom to marquee on changes nothing and turns it off.
  SendMessageA(window, WM_COMMAND, CMD_PREVIEW_ZOOM_TO_MARQUEE, 0);
  CHECK(gZoomToMarqueeMode);
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(area.left + 50, area.top + 50));
  PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(area.left + 50, area.top + 50));
  PumpFor(50);
  CHECK_FALSE(gZoomToMarqueeMode);
  CHECK(gLayoutView.zoom == zoom);

  // Zoom To Marquee, pressed inside and the pointer taken beyond the right
  // edge: the sheet scrolls 5 pixels a step while the pointer stays outside,
  // with no further message of ours; the scroll bar follows.
  const RECT inside = LayoutScrollArea();
  const PreviewView start = gLayoutView;
  REQUIRE(start.offsetX + 40 < ((int64_t)start.hMaximum << start.hShift));
  HWND hBar = nullptr;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[32] = "";
    GetClassNameA(child, name, sizeof name);
    if (!lstrcmpiA(name, "SCROLLBAR") && !(GetWindowLongA(child, GWL_STYLE) & (SBS_VERT | SBS_SIZEBOX))) hBar = child;
  }
  REQUIRE(hBar);
  SendMessageA(window, WM_COMMAND, CMD_PREVIEW_ZOOM_TO_MARQUEE, 0);
  POINT from{inside.left + 60, inside.top + 40}, out{inside.right + 30, inside.top + 140};
  press(WM_LBUTTONDOWN, MK_LBUTTON, from);
  HeldDragPointer pointer(window, out);
  PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(out.x, out.y));
  REQUIRE(PumpUntilDone([&] { return gLayoutView.offsetX >= start.offsetX + 20; }, 20000));
  int32_t scrolled = gLayoutView.offsetX - start.offsetX;
  CHECK(scrolled % 5 == 0);
  CHECK(gLayoutView.offsetY == start.offsetY);
  CHECK(gLayoutView.zoom == zoom); // no zoom while dragging
  CHECK(GetScrollPos(hBar, SB_CTL) == gLayoutView.offsetX >> gLayoutView.hShift);
  // The drawing moved with the view.
  CHECK(ItemWindowRect(a).left == zoomed.left - scrolled);
  // Released at the edge: the marquee kept its left on the sheet (the start
  // less the scrolled distance on the screen) and its right at the edge.
  // Released at the edge it zooms: the marquee, wider than it was dragged on
  // the screen by the scrolled distance, kept its left on the sheet.
  release(WM_LBUTTONUP, POINT{inside.right, out.y});
  CHECK_FALSE(gZoomToMarqueeMode);
  CHECK(gLayoutView.zoom > zoom);
  CHECK(gLayoutView.zoom < zoom * (area.right - area.left) / (inside.right - from.x));
  CHECK(gLayoutView.zoom <= zoom * (area.bottom - area.top) / (out.y - from.y));
  int64_t sheetLeft = from.x - area.left + start.offsetX; // at the old zoom
  CHECK(std::abs(gLayoutView.offsetX - sheetLeft * gLayoutView.zoom / zoom) <= 2);
  int32_t stopped = gLayoutView.offsetX;
  PumpFor(100);
  CHECK(gLayoutView.offsetX == stopped); // nothing after the release
  DestroyWindow(window);
}

TEST_CASE("the layout window's rebar: zoom buttons, the zoom box and its typed percentages", "[layoutwindow][window]") {
  SetFor<int> dpi(gScreenDpiStep, 96);
  OneItemWindow opened;
  HWND window = opened.window;
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  PumpFor(30);
  HWND rebar = GetDlgItem(window, 101);
  REQUIRE(rebar != nullptr);
  // At the bottom of the window, full width; no saved-layouts bar for one layout.
  RECT client, bar;
  GetClientRect(window, &client);
  GetWindowRect(rebar, &bar);
  MapWindowPoints(nullptr, window, (POINT*)&bar, 2);
  CHECK(bar.bottom == client.bottom);
  CHECK(bar.right - bar.left == client.right);
  CHECK(gLayoutView.toolBarHeight == bar.bottom - bar.top);
  CHECK(RebarChild(window, 111) == nullptr);
  HWND zoomBar = RebarChild(window, 107);
  REQUIRE(zoomBar != nullptr);
  CHECK(SendMessageA(zoomBar, TB_BUTTONCOUNT, 0, 0) == 4);
  HWND box = RebarChild(window, 110);
  REQUIRE(box != nullptr);
  // The zoom box's entries.
  std::vector<std::string> entries;
  for (int i = 0; i < (int)SendMessageA(box, CB_GETCOUNT, 0, 0); ++i) {
    char text[64] = "";
    COMBOBOXEXITEMA item{};
    item.mask = CBEIF_TEXT, item.iItem = i, item.pszText = text, item.cchTextMax = sizeof text;
    SendMessageA(box, CBEM_GETITEMA, 0, (LPARAM)&item);
    entries.push_back(text);
  }
  CHECK(entries == std::vector<std::string>{"Best Fit", "Best Fit Horiz.", "Best Fit Vert.", "25%", "50%", "100%",
                                            "200%", "400%", "800%", "1600%"});
  int32_t fit = gLayoutView.zoom;
  REQUIRE(fit > 0);
  // The box shows the zoom drawn: its entry (CB_GETCURSEL), or the
  // percentage in its edit field when no entry names it.
  auto boxShows = [&](int32_t zoom) {
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    PumpFor(30);
    CHECK(ZoomBoxState(box) == ZoomBoxStateFor((int)((zoom + 50) / 100)));
  };
  boxShows(fit);
  // Typed percentages (400 % is taken, 2000 is beyond the largest zoom), the
  // buttons' commands (Zoom Down steps down the table, Best Fit fits) and an
  // entry chosen from the list.
  enum Action { TYPE, BUTTON, CHOOSE };
  struct Step {
    Action action;
    const char* text;  // TYPE: the text typed
    int value;         // BUTTON: its command; CHOOSE: the entry
    int32_t zoom;      // 1/100 %, 0: the fit
    bool zoomed;
    bool boxChecked;   // the box is read after the step
  } steps[] = {
      {TYPE, "400%", 0, 40000, true, true},
      {TYPE, "2000", 0, 40000, true, false},
      {BUTTON, nullptr, CMD_PREVIEW_ZOOM_DOWN, 20000, true, true},
      {BUTTON, nullptr, CMD_PREVIEW_ZOOM_UP, 40000, true, false},
      {TYPE, "130", 0, 13000, true, true},
      {BUTTON, nullptr, CMD_PREVIEW_BEST_FIT, 0, false, true},
      {CHOOSE, nullptr, 4, 5000, true, false}, // 50%
  };
  for (const Step& step : steps) {
    INFO("step " << (&step - steps));
    if (step.action == TYPE) {
      EndZoomBoxEdit(window, box, step.text);
    } else if (step.action == BUTTON) {
      ClickToolButton(zoomBar, step.value);
    } else {
      SendMessageA(box, CB_SETCURSEL, step.value, 0);
      SendMessageA(window, WM_COMMAND, MAKEWPARAM(110, CBN_SELCHANGE), (LPARAM)box);
    }
    CHECK(gLayoutView.zoom == (step.zoom ? step.zoom : fit));
    CHECK(!!(gLayoutView.flags & VIEW_ZOOMED) == step.zoomed);
    if (step.boxChecked)
      boxShows(step.zoom ? step.zoom : fit);
  }
  DestroyWindow(window);
  CHECK(gLayoutWindow == nullptr);
}
