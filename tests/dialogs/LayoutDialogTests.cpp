// The layout option dialogs driven by messages: the page-range walk, the
// typed crop box made safe (a box wider than the page, a page of no length),
// Step and Repeat opening on "fill", the tile sizes' minimum, the rows bound
// to active settings taking effect at OK during a run while the others wait
// for its end, and Refit leaving the layout order as it was.
#include <catch2/catch.hpp>
#include "dialogs/Dialogs.h"
#include "dialogs/SettingsWork.h"
#include "layout/Layout.h"
#include "layout/LayoutModel.h"
#include "pipeline/WorkerThreads.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include "support/DialogDriver.h"
#include <string.h>
#include <string>
#include <vector>

namespace {

// The layout dialogs are opened through their own launchers and driven by control id, then the
// settings behind them are checked. Drive plays the steps and returns the message boxes met.
// Fixture saves the settings the tests change and puts them back at the end of the test. Several
// tests set gJobThreadRunning to pretend that a job is running, press OK, and call
// ApplyDeferredSettings after clearing it, to tell settings that change at once from those that
// wait. The range and crop calculations are called directly, without a dialog.
const std::string kAbove = "Value exceeds maximum, using maximum";
const std::string kBelow = "Value too small, using minimum";

struct Fixture {
  // These initializers run before the constructor body, so Units is saved before it is switched to
  // inches.
  int16_t units = Units, order = TileOrder, toLayout = TileToLayout, top = LayoutTop, layoutOrder = LayoutOrder;
  int16_t direct = LayoutDirect;
  int32_t size[2] = {TileSize[0], TileSize[1]}, overlap0 = TileOverlap[0];
  Fixture() {
    gResourceInstance = GetModuleHandleA(nullptr);
    gMessageBoxRecorder = nullptr;
    Units = UNITS_INCHES;
    ApplyDeferredSettings(1);
  }
  ~Fixture() {
    // The flag is cleared before the settings are exchanged below, so a test that ended in the
    // middle of its pretended run leaves no job behind. The destructor also runs when a failed
    // REQUIRE leaves the test.
    gJobThreadRunning = 0;
    Units = units, TileOrder = order, TileToLayout = toLayout, LayoutTop = top, LayoutOrder = layoutOrder;
    LayoutDirect = direct, TileSize[0] = size[0], TileSize[1] = size[1], TileOverlap[0] = overlap0;
    ApplyDeferredSettings(1);
  }
};

std::string Field(HWND dialog, int id) {
  char text[300] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }

// Runs a launcher under the steps; the boxes met.
std::vector<std::string> Drive(std::vector<DialogStep> steps, const std::function<void()>& launch) {
  // The driver is local, so the boxes are handed back as a copy. Its limit of 15 seconds turns a
  // stuck dialog into a failed check.
  DialogDriver driver(std::move(steps), 15000);
  CHECK(driver.Run(launch));
  CHECK_FALSE(driver.timedOut);
  return driver.boxes;
}

} // namespace

TEST_CASE("a page lies in a range list up to the first range that starts after it", "[layoutdlg]") {
  // The entry with -1 closes the list. The ranges ascend, and the walk depends on it: for page 5
  // it passes {4, 4}, meets {8, 10}, which starts later, and stops with 0.
  const PageRange ranges[] = {{0, 2}, {4, 4}, {8, 10}, {-1, -1}};
  struct Case {
    int page;
    int inside;
  } cases[] = {{0, 1}, {2, 1}, {3, 0}, {4, 1}, {5, 0}, {9, 1}, {10, 1}, {11, 0}, {-1, 0}};
  for (const Case& c : cases) {
    INFO("page " << c.page);
    CHECK(IsPageInRangeList(c.page, ranges) == c.inside);
  }
  const PageRange none[] = {{-1, -1}};
  CHECK(IsPageInRangeList(0, none) == 0);
  // No list at all gives the same answer as an empty one.
  CHECK(IsPageInRangeList(0, nullptr) == 0);
}

// The box is kept in ten-thousandths of the page: 3600 of 7200 gives 5000, and 7201 of 14400 gives
// 5000.69, stored as 5001. A side wider than the page is held at 10000 before it is narrowed.
// Seven pages would be 70000, which in 16 bits wraps to 4464 and looks like a believable box.
TEST_CASE("a typed crop box is held to the page and a page of no length leaves the box", "[layoutdlg]") {
  struct Case {
    const char* name;
    int32_t values[4]; // width, height, in, down, 1/100 pt
    int32_t page[2];
    int stored;
    ImageCropBox box;
  } cases[] = {
      {"half the page from the middle", {3600, 7200, 3600, 0}, {7200, 14400}, 1, {5000, 0, 5000, 5000}},
      {"a fraction above one half rounds up", {7201, 14400, 0, 0}, {14400, 14400}, 1, {0, 0, 5001, 10000}},
      // 10 x the page would have wrapped to 100000 & 0xFFFF = 34464 in 16 bits
      {"ten times wider than the page", {72000, 3600, 0, 0}, {7200, 7200}, 1, {0, 0, 10000, 5000}},
      {"seven times wider: a plausible small box before", {7200 * 7, 3600, 0, 0}, {7200, 7200}, 1, {0, 0, 10000, 5000}},
      {"a page of no width", {3600, 3600, 0, 0}, {0, 7200}, 0, {11, 22, 33, 44}},
      {"a page of no length", {3600, 3600, 0, 0}, {7200, 0}, 0, {11, 22, 33, 44}},
  };
  for (const Case& c : cases) {
    INFO(c.name);
    // The odd start values show that a refused page leaves all four fields untouched.
    ImageCropBox box = {11, 22, 33, 44};
    CHECK(StoreCropBoxSize(c.values, c.page, &box) == c.stored);
    CHECK(box.x == c.box.x);
    CHECK(box.y == c.box.y);
    CHECK(box.width == c.box.width);
    CHECK(box.height == c.box.height);
  }
}

TEST_CASE("Crop Box Size without a displayed page keeps the crop box", "[layoutdlg]") {
  Fixture f;
  // OK returns 1 even though no page is displayed, page -1, and the typed sizes have nothing to be
  // measured against. The stored box must therefore stay as it is.
  ImageCropBox before = {100, 200, 3000, 4000};
  gJobCrop = before;
  int result = -1;
  Drive({TypeText(1333, "99"), TypeText(1334, "1"), Command(3)},
        [&] { result = ShowCropSizeDialog(nullptr, -1); });
  CHECK(result == 1);
  CHECK(memcmp(&gJobCrop, &before, sizeof before) == 0);
  Drive({TypeText(1333, "1"), Command(2)}, [&] { result = ShowCropSizeDialog(nullptr, -1); });
  CHECK(result == 0);
  // The fixture does not cover the crop box, so the test clears it itself.
  gJobCrop = ImageCropBox{};
}

TEST_CASE("Step and Repeat opens on fill, OK keeps the limits and Cancel the last ones", "[layoutdlg]") {
  Fixture f;
  // The even entries hold the chosen radio button of each group and the odd ones its limit. All
  // three groups start on "limit" here, so opening on "fill" has to come from the dialog.
  gStepRepeat[0] = 1182, gStepRepeat[1] = 5, gStepRepeat[2] = 1185, gStepRepeat[3] = 3;
  gStepRepeat[4] = 1188, gStepRepeat[5] = 4;
  int result = -1;
  // Every group on "fill", its limit field disabled and showing the last limit.
  auto opening = [](std::string total, std::string columns) {
    // The step runs later, inside the dialog, so the expected texts are captured by value;
    // references to the parameters would be dead by then.
    return Call([=](HWND d) {
      for (int id : {1181, 1184, 1187}) CHECK(Checked(d, id));
      for (int id : {1182, 1185, 1188}) CHECK_FALSE(Checked(d, id));
      for (int id : {1183, 1186, 1189}) CHECK_FALSE(Enabled(d, id));
      CHECK(Field(d, 1183) == total);
      CHECK(Field(d, 1186) == columns);
    });
  };
  std::vector<std::string> boxes =
      Drive({opening("5", "3"), Click(1182), Call([](HWND d) { CHECK(Enabled(d, 1183)); }), TypeText(1183, "1"),
             Click(1185), TypeText(1186, "7"), Click(1184), Call([](HWND d) { CHECK_FALSE(Enabled(d, 1186)); }),
             Command(3)},
            [&] { result = ShowStepRepeatDialog(); });
  CHECK(result == 1);
  CHECK(boxes == std::vector<std::string>{kBelow});
  CHECK(gStepRepeat[0] == 1182);
  CHECK(gStepRepeat[1] == 2); // the image repeated counts: at least two
  CHECK(gStepRepeat[2] == 1184);
  // The 7 was typed before the group went back to "fill". It is kept although its field is
  // disabled at OK, and the next opening shows it again.
  CHECK(gStepRepeat[3] == 7);
  CHECK(gStepRepeat[4] == 1187);
  // Cancel: the modes are back on fill, the limits as before.
  Drive({opening("2", "7"), Click(1182), TypeText(1183, "9"), Command(2)}, [&] { result = ShowStepRepeatDialog(); });
  CHECK(result == 0);
  // The first OK had stored 1182. Opening the dialog again sets the mode to "fill", and Cancel
  // does not bring the old mode back, only the limits.
  CHECK(gStepRepeat[0] == 1181);
  CHECK(gStepRepeat[1] == 2);
  CHECK(gStepRepeat[3] == 7);
}

TEST_CASE("a tile width below two inches becomes two inches", "[layoutdlg]") {
  Fixture f;
  std::vector<std::string> boxes = Drive({TypeText(1005, "1"), TypeText(1006, "0"), Command(3)}, ShowTileOptsDialog);
  CHECK(boxes == std::vector<std::string>{kBelow});
  // Two inches are 2 * 7200 = 14400 hundredths of a point. The single box belongs to the width;
  // the height of 0 raised none.
  CHECK(TileSize[0] == 14400);
  CHECK(TileSize[1] == 0); // a height of 0 is accepted
}

TEST_CASE("during a run the tile order and sizes change at OK, the other tiling rows at its end", "[layoutdlg]") {
  Fixture f;
  TileOrder = 1001, TileToLayout = 1, TileOverlap[0] = 0, TileSize[0] = 28800;
  // This loads the active settings just assigned into the working copies, so the dialog opens with
  // them.
  ExchangeTileOptsSettings(1);
  // Only the flag is set and no job runs, which is enough to make the launcher hold back the
  // settings that must wait.
  gJobThreadRunning = 1;
  Drive({Click(1002), Click(1003), TypeText(1005, "5"), TypeText(1007, "0.5"), Command(3)}, ShowTileOptsDialog);
  // The order and the size are already active while the flag is still set: 5 inches are 36000. The
  // other two rows keep their old values until the exchange below, where the half inch arrives as
  // 3600.
  CHECK(TileOrder == 1002);
  CHECK(TileSize[0] == 36000);
  CHECK(TileToLayout == 1);
  CHECK(TileOverlap[0] == 0);
  gJobThreadRunning = 0;
  // The held-back values reach the active settings here, after the flag has been cleared. The
  // dialog is not opened again.
  ApplyDeferredSettings(0);
  CHECK(TileToLayout == 0);
  CHECK(TileOverlap[0] == 3600);
}

TEST_CASE("Layout Options wait for the end of a run and Cancel changes nothing", "[layoutdlg]") {
  Fixture f;
  LayoutDirect = 1, LayoutTop = 478;
  ExchangeLayoutOptsSettings(1);
  // The same two clicks are first cancelled with no run going on, so the later changes can come
  // only from the second dialog.
  Drive({Click(484), Click(479), Command(2)}, ShowLayoutOptsDialog);
  CHECK(LayoutDirect == 1);
  CHECK(LayoutTop == 478);
  gJobThreadRunning = 1;
  Drive({Call([](HWND d) { CHECK_FALSE(Enabled(d, 483)); }), Click(484), Click(479), Command(3)},
        ShowLayoutOptsDialog);
  CHECK(LayoutDirect == 1);
  CHECK(LayoutTop == 478);
  gJobThreadRunning = 0;
  ApplyDeferredSettings(0);
  CHECK(LayoutDirect == 0);
  CHECK(LayoutTop == 479);
}

TEST_CASE("Refit leaves the layout direction and order as they were", "[layoutdlg]") {
  Fixture f;
  LayoutTop = 478, LayoutOrder = 480;
  ExchangeLayoutOptsSettings(1);
  // Two choices are changed before 483 is pressed, so the dialog then differs from the settings.
  // The pressed button must leave 479 checked on the screen, and after Cancel neither the settings
  // nor the working copies may have taken it over.
  Drive({Click(479), Click(482), Click(483), Call([](HWND d) { CHECK(Checked(d, 479)); }), Command(2)},
        ShowLayoutOptsDialog);
  CHECK(LayoutTop == 478);
  CHECK(LayoutOrder == 480);
  CHECK(gLayoutOptsWork.LayoutTop == 478);
  CHECK(gLayoutOptsWork.LayoutOrder == 480);
}

TEST_CASE("the layout option exchanges fill their slots", "[layoutdlg]") {
  // The deferred exchange reaches a dialog's settings through its slot, so each slot has to hold
  // the function that belongs to it.
  CHECK(gDeferredExchanges[EXCHANGE_MULTIPAGE] == ExchangeMultipageSettings);
  CHECK(gDeferredExchanges[EXCHANGE_LAYOUT_OPTS] == ExchangeLayoutOptsSettings);
  CHECK(gDeferredExchanges[EXCHANGE_TILE_OPTS] == ExchangeTileOptsSettings);
}

// The procedure accepts the default focus and does nothing else, so the controls stand just as the
// template places them.
static INT_PTR CALLBACK QuietTemplateProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The templates dlgcheck shot cannot open from a main-window command are
// checked here too: each opens with its controls, every control inside the
// client area and none overlapping another (group boxes aside).
TEST_CASE("the layout dialog templates open with their controls laid apart", "[layoutdlg][templates]") {
  struct {
    const char* name;
    std::vector<int> ids;
  } templates[] = {
      {"MULTIPAGE", {1161, 1162, 1163, 1164, 1165, 1166, 1167, 1168, 1169, 1170, 3, 2, 4}},
      {"LAYOUTOPTS", {484, 485, 488, 491, 3076, 3077, 489, 3078, 490, 3079, 478, 479, 480, 481, 482, 483, 3080, 486,
                      3, 2, 4}},
      {"TILEOPTS", {1001, 1002, 1003, 1004, 3401, 1005, 1006, 3404, 1007, 1008, 1009, 1010, 3409, 1011, 1012, 1013,
                    1014, 3414, 1015, 1016, 3417, 1029, 3, 2, 4}},
      {"STEPREPEAT", {1181, 1182, 1183, 3501, 3502, 1184, 1185, 1186, 3503, 3504, 1187, 1188, 1189, 3505, 1190, 3, 2,
                      4}},
      {"CHANGEPOSITION", {3425, 3426, 651, 3427, 652, 3, 2}},
      {"CHANGEGRIDPOSITION", {3428, 653, 654, 3425, 3426, 651, 3427, 652, 3, 2}},
      {"CROPSIZE", {3561, 3562, 3563, 3564, 1333, 3565, 1334, 3566, 3567, 1331, 3568, 1332, 3, 2}},
  };
  auto groupBox = [](HWND control) {
    char name[16] = "";
    GetClassNameA(control, name, sizeof name);
    // Push buttons, check boxes, radio buttons and group boxes share the class "Button"; only the
    // type bits of the style tell a group box apart.
    return lstrcmpiA(name, "Button") == 0 && (GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
  };
  for (auto& t : templates) {
    INFO(t.name);
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), t.name, nullptr, QuietTemplateProc, 0);
    REQUIRE(dialog);
    for (int id : t.ids) {
      INFO(id);
      CHECK(GetDlgItem(dialog, id) != nullptr);
    }
    RECT client;
    GetClientRect(dialog, &client);
    std::vector<std::pair<HWND, RECT>> boxes;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      RECT box;
      GetWindowRect(child, &box);
      // A RECT is two points in a row, so mapping 2 points turns both corners from screen into
      // client coordinates.
      MapWindowPoints(nullptr, dialog, (POINT*)&box, 2);
      INFO("control " << GetDlgCtrlID(child));
      // The extra parentheses are needed because CHECK cannot take an expression joined by &&
      // apart.
      CHECK((box.left >= 0 && box.top >= 0 && box.right <= client.right && box.bottom <= client.bottom));
      // A group box encloses other controls and would overlap them all. It leaves the loop here,
      // after the test against the client area, so it still has to fit in the dialog.
      if (groupBox(child)) continue;
      for (const auto& other : boxes) {
        RECT both;
        INFO("and control " << GetDlgCtrlID(other.first));
        // Each control is compared with those before it, which covers every pair once. Rectangles
        // that only share an edge do not intersect, so controls may touch.
        CHECK_FALSE(IntersectRect(&both, &box, &other.second));
      }
      boxes.push_back({child, box});
    }
    DestroyWindow(dialog);
  }
}
