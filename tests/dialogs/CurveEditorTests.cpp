// The curve editor's rules that need no window: the power form's points, a
// dragged point's new place among the set ones, and the channel titles of
// the Color Adjustments page for the printer's ink group.
#include <windows.h>
#include <catch2/catch.hpp>
#include <string.h>
#include <string>
#include "colour/Colour.h"
#include "colour/InkChannels.h"
#include "dialogs/DialogsInternal.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"

TEST_CASE("the power form of a curve value gives its 21 points rounded half up") {
  for (int i = 0; i <= 20; i++) CHECK(GeneratedCurvePoint(i, 100) == 500 * i); // 1.00: 0, 5.00, ... 100.00
  CHECK(GeneratedCurvePoint(10, 200) == 2500);                                 // 2.00: 25.00 at 50 %
  CHECK(GeneratedCurvePoint(1, 200) == 25);
  CHECK(GeneratedCurvePoint(3, 200) == 225);
  CHECK(GeneratedCurvePoint(0, 30) == 0);
  CHECK(GeneratedCurvePoint(20, 400) == 10000);
  CHECK(GeneratedCurvePoint(1, 50) == 2236); // 10000 x 0.05^0.5 = 2236.07
}

TEST_CASE("a dragged point moves to a free grid position, never onto a set one") {
  // A plot frame of 200 x 100 pixels at (10, 20): x 10 + 10 per grid step.
  const RECT frame = {10, 20, 210, 120};
  auto at = [](int gridX, int value) { return POINT{10 + gridX, 120 - value / 100}; };
  struct Row {
    const char* name;
    std::vector<int> set; // indexes of set points besides 0 and 20
    int held;
    POINT to;
    int index;  // where the held point lands
    int value;  // its new value
  } rows[] = {
      {"onto a free position", {10}, 10, at(120, 6000), 12, 6000},
      {"onto a set point steps back toward the held one", {10, 12}, 10, at(120, 3000), 11, 3000},
      {"onto the neighbouring set point stays at the held one", {10, 11}, 10, at(110, 3000), 10, 3000},
      {"from the right side", {10, 14}, 14, at(100, 7000), 11, 7000},
      {"rounding: a quarter step past a grid line goes to the next", {10}, 10, at(125, 5000), 13, 5000},
      {"outside the frame is clamped", {10}, 10, POINT{500, -50}, 19, 10000},
      {"the last point stays at its end when held", {}, 20, at(200, 8000), 20, 8000},
  };
  for (const Row& row : rows) {
    CAPTURE(row.name);
    uint32_t points[21];
    for (uint32_t& p : points) p = CURVE_POINT_UNSET;
    points[0] = 0;
    points[20] = 10000;
    for (int k : row.set) points[k] = 500 * k;
    int index = DragCurvePoint(points, row.held, row.to, frame);
    CHECK(index == row.index);
    CHECK((points[index] & 0xFFFF) == (uint32_t)row.value);
    if (index != row.held) CHECK(points[row.held] == CURVE_POINT_UNSET);
    for (int k : row.set)
      if (k != row.held && k != index) CHECK(points[k] == (uint32_t)(500 * k)); // others stay
  }
}

TEST_CASE("the Adjustments channel boxes are titled by the printer's installed inks") {
  int32_t printer = Printer;
  int16_t model = HPModel;
  char saved[8][64];
  memcpy(saved, gInkChannelNameText[0], sizeof saved);
  char title[64];
  Printer = 0; // four inks: the process names
  CHECK(AdjustmentChannelTitle(0, title, sizeof title) == 1);
  CHECK(std::string(title) == "Cyan");
  CHECK(AdjustmentChannelTitle(3, title, sizeof title) == 1);
  CHECK(std::string(title) == "Black");
  Printer = PRINTER_HP;
  HPModel = HP_5000; // six inks: the extended group
  lstrcpynA(gInkChannelNameText[0][0], "Photo Cyan", 64);
  gInkChannelNameText[0][3][0] = 0;
  CHECK(AdjustmentChannelTitle(0, title, sizeof title) == 1);
  CHECK(std::string(title) == "Photo Cyan");
  CHECK(AdjustmentChannelTitle(3, title, sizeof title) == 0); // no fourth name: the box is disabled
  CHECK(title[0] == 0);
  memcpy(gInkChannelNameText[0], saved, sizeof saved);
  Printer = printer;
  HPModel = model;
}
