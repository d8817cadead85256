// The ink balance dialog: its test colour against the colour layer's own
// conversion with the set made active, the tables a job uses left alone, and
// the dialog driven in its modal loop (set switching keeps the edits, the
// balance switch greys its fields, OK and Cancel).
#include <catch2/catch.hpp>
#include "colour/BandConversion.h"
#include "colour/InkCorrection.h"
#include "colour/JobColourTables.h"
#include "colour/RowLayout.h"
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsInternal.h"
#include "dialogs/SettingsWork.h"
#include "shell/EnvironmentFiles.h"
#include "shell/MainWindow.h"
#include "support/DialogDriver.h"
#include <string.h>
#include <string>

namespace {

// One moderate set serves as the common input for checking RunInkTest and the dialog built on it.
// The calculation is compared with the colour layer by making the same set active, rebuilding the
// tables and converting the same colour. A second test runs it twice and expects those tables to
// be unchanged byte for byte. The dialog tests load two sets into the working copies, drive the
// controls, and look at both the working and the active sets after OK. The active sets and their
// tables are global, and the tables follow a changed set only after a rebuild.
InkBalanceSet Gentle() {
  InkBalanceSet s = {};
  s.EnableBlack = 1;
  s.Threshhold = 20;
  s.BlackMax = 90;
  s.CurveValue = 150;
  s.EnableUCR = 1;
  s.UCRMax = 80;
  s.EnableBalance = 1;
  // The first two entries of each balance become 9000 and the third stays 0, except for grey,
  // whose 8500 a later test looks for.
  for (uint16_t* v : {s.GreyBalance, s.RedBalance, s.GreenBalance, s.BlueBalance}) v[0] = v[1] = 9000;
  s.GreyBalance[2] = 8500;
  return s;
}

// The tests fill the colour layer's inputs themselves: inversion turns 0 into 255 and 255 into 0,
// and every curve may reach the full 255.
void PrepareColourLayer() {
  for (int v = 0; v < 256; v++) gInvertTable[v] = (uint8_t)(255 - v);
  for (uint16_t& max : gCurveMax8) max = 255;
}

} // namespace

TEST_CASE("the test colour: black and white, and the colour layer's own result", "[inkbalance]") {
  PrepareColourLayer();
  InkBalanceSet set = Gentle();
  // A test colour is given in percent, so 100, 100, 100 is white and must need no ink at all.
  const int16_t black[3] = {0, 0, 0}, white[3] = {100, 100, 100};
  InkTestResult r = RunInkTest(set, 0, black);
  CHECK(r.shown[0] + r.shown[1] + r.shown[2] == 0);
  CHECK(r.inks[3] > 200);
  r = RunInkTest(set, 0, white);
  CHECK(r.inks[3] == 0);
  CHECK(r.ucr == 0);
  CHECK(r.balanced[0] + r.balanced[1] + r.balanced[2] + r.balanced[3] == 0);

  // What the colour layer makes of the same pixel with the set active.
  InkBalanceSet saved[2];
  memcpy(saved, gInkBalanceSets, sizeof saved);
  const int16_t tests[][3] = {{0, 0, 0}, {100, 100, 100}, {30, 40, 50}, {80, 20, 10}, {5, 95, 60}, {50, 50, 50}};
  // The flag is also the index of the set: 0 goes through the RGB conversion and 1 through the
  // CMYK one.
  for (int fromCmyk : {0, 1}) {
    gInkBalanceSets[fromCmyk] = set;
    // Gentle leaves thresholdLevel at 0, while the tables are built from the active set. The level
    // RunInkTest works out is therefore stored before the rebuild, so that both sides use the same
    // threshold.
    gInkBalanceSets[fromCmyk].thresholdLevel = RunInkTest(set, fromCmyk, black).thresholdLevel;
    BuildBlackGenerationTables();
    BuildInkBalanceTables(1);
    for (auto& t : tests) {
      INFO("set " << fromCmyk << " test " << t[0] << " " << t[1] << " " << t[2]);
      InkTestResult mine = RunInkTest(set, fromCmyk, t);
      // Percent becomes 0 to 255 with halves rounded up: 30 gives 7700 / 100 = 77, and 50 gives
      // 12800 / 100 = 128.
      int g[3] = {(t[0] * 255 + 50) / 100, (t[1] * 255 + 50) / 100, (t[2] * 255 + 50) / 100};
      // The CMYK call takes k by address along with the other inks, so it needs a defined start of
      // no black. The RGB call fills all four.
      int c, m, y, k = 0;
      if (fromCmyk) {
        c = g[0], m = g[1], y = g[2];
        ApplyCmykBlackAndBalance(&c, &m, &y, &k);
      } else {
        ConvertRgbColorToCmyk(g[0], g[1], g[2], &c, &m, &y, &k);
      }
      CHECK(mine.balanced[0] == c);
      CHECK(mine.balanced[1] == m);
      CHECK(mine.balanced[2] == y);
      CHECK(mine.balanced[3] == k);
    }
  }
  memcpy(gInkBalanceSets, saved, sizeof saved);
  // Copying the sets back is not enough, as the tables still hold the values of the test set until
  // they are rebuilt.
  BuildBlackGenerationTables();
  BuildInkBalanceTables(1);
}

TEST_CASE("a test colour leaves the tables of the active sets alone", "[inkbalance]") {
  PrepareColourLayer();
  // The active sets are made empty so that they differ from Gentle. If RunInkTest left its own
  // tables behind, the comparison would show it.
  gInkBalanceSets[0] = gInkBalanceSets[1] = InkBalanceSet{};
  BuildBlackGenerationTables();
  BuildInkBalanceTables(1);
  uint8_t tables[sizeof gBlackGenerationTables];
  memcpy(tables, gBlackGenerationTables, sizeof tables);
  InkBalanceTables balance[2];
  memcpy(balance, gInkBalanceTables, sizeof balance);
  const int16_t test[3] = {40, 60, 20};
  RunInkTest(Gentle(), 0, test);
  RunInkTest(Gentle(), 1, test);
  CHECK(memcmp(tables, gBlackGenerationTables, sizeof tables) == 0);
  CHECK(memcmp(balance, gInkBalanceTables, sizeof balance) == 0);
}

namespace {

std::string Text(HWND dialog, int id) {
  char text[256] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// True needs both a script that ran to its end and no message box on the way.
bool RunDialog(std::vector<DialogStep> steps) {
  gResourceInstance = GetModuleHandleA(nullptr);
  gMessageBoxRecorder = nullptr;
  DialogDriver driver(std::move(steps), 10000);
  return driver.Run([] { ShowRgbOptsDialog(); }) && driver.boxes.empty();
}

} // namespace

TEST_CASE("the ink balance dialog keeps each set's edits and applies both on OK", "[inkbalance]") {
  PrepareColourLayer();
  gInkBalanceSets[0] = Gentle();
  gInkBalanceSets[1] = Gentle();
  // The two sets differ only in this maximum, 90 against 70, so field 429 tells which of them is
  // on display.
  gInkBalanceSets[1].BlackMax = 70;
  // With 1 the exchange copies the active sets into the working copies, from which the dialog
  // opens.
  ExchangeRgbOptsSettings(1);
  gEnvironmentChanged = 0;

  SECTION("switching sets keeps the edits, the balance switch greys its nine fields") {
    CHECK(RunDialog({Call([](HWND d) {
                       CHECK(SendDlgItemMessageA(d, 426, CB_GETCURSEL, 0, 0) == 1); // "Ink Balance" first
                       CHECK(Text(d, 429) == "70");
                     }),
                     TypeText(429, "60"), Select(426, 0), Call([](HWND d) { CHECK(Text(d, 429) == "90"); }),
                     TypeText(428, "30"), Select(426, 1), Call([](HWND d) { CHECK(Text(d, 429) == "60"); }),
                     Click(439), Call([](HWND d) {
                       for (int id = 440; id <= 448; id++) CHECK_FALSE(IsWindowEnabled(GetDlgItem(d, id)));
                       // The switch may grey only the balance fields; a field outside 440 to 448
                       // has to stay usable.
                       CHECK(IsWindowEnabled(GetDlgItem(d, 428)));
                     }),
                     Command(3)}));
    // The 60 was typed before the switch to the other set and back, so it must have been kept on
    // leaving the set and not only at OK.
    CHECK(gInkBalanceSetsWork[1].BlackMax == 60);
    CHECK(gInkBalanceSetsWork[1].EnableBalance == 0);
    CHECK(gInkBalanceSetsWork[0].Threshhold == 30);
    CHECK(gInkBalanceSetsWork[1].GreyBalance[2] == 8500); // kept while greyed
    CHECK(gEnvironmentChanged == 1);
    // Nothing runs: the launcher applied them, with the threshold levels.
    CHECK(gInkBalanceSets[0].Threshhold == 30);
    CHECK(gInkBalanceSets[0].thresholdLevel == 77); // 30 % of 255, half up
  }
  SECTION("Cancel changes nothing") {
    InkBalanceSet before[2];
    memcpy(before, gInkBalanceSetsWork, sizeof before);
    CHECK(RunDialog({TypeText(429, "10"), Command(2)}));
    CHECK(memcmp(before, gInkBalanceSetsWork, sizeof before) == 0);
    CHECK(gEnvironmentChanged == 0);
  }
  SECTION("the test fields show black, UCR and the inks") {
    CHECK(RunDialog({Select(426, 0), TypeText(449, "0"), TypeText(450, "0"), TypeText(451, "0"),
                     Call([](HWND d) {
                       // A find limited to position 0 tests that the text starts with the label;
                       // the figures after it are left open here.
                       CHECK(Text(d, 453).rfind("Black = ", 0) == 0);
                       CHECK(Text(d, 454).rfind("UCR = ", 0) == 0);
                       CHECK(Text(d, 455).size() > 8);
                     }),
                     TypeText(449, "100"), TypeText(450, "100"), TypeText(451, "100"), Call([](HWND d) {
                       // With 100 in all three fields the colour is white, so the figures are
                       // known exactly: no black, no UCR and four inks at 0.
                       CHECK(Text(d, 453) == "Black = 0.00% (Dot 0)");
                       CHECK(Text(d, 454) == "UCR = 0.00% (Dot 0)");
                       CHECK(Text(d, 455) == "0% 0% 0% 0% ");
                     }),
                     Command(2)}));
  }
}
