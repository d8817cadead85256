// The printer settings copy routines without their pages: the values a load
// repairs, the page a grid gives, the derived values the drivers read, and
// the routines' places in the deferred apply.
#include <catch2/catch.hpp>
#include "dialogs/Dialogs.h"
#include "dialogs/SettingsWork.h"
#include "dialogs/DialogsInternal.h"
#include "layout/CutMarks.h"
#include "output/Output.h"
#include "pipeline/WorkerThreads.h"
#include "shell/MediaLimits.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include <string.h>

namespace {

// The printer settings a test changes, put back afterwards.
struct PrinterFixture {
  // These initialisers run before the constructor's body, so they hold the values from before the
  // test. The margin arrays are copied in the body instead, where nothing has changed them yet.
  int32_t printer = Printer, area[2] = {CurrImageArea[0], CurrImageArea[1]}, marloModel = MarloModel;
  int maxWidth = gMaxPrintWidth;
  int32_t gridOn = GridOn, gridNum[2] = {GridNum[0], GridNum[1]}, gridSize[2] = {GridSize[0], GridSize[1]};
  int32_t colMargins[3], rowMargins[3];
  int32_t resolution[2] = {LayoutResolution[0], LayoutResolution[1]};
  // Lengths are in 7200ths of an inch: the width limit of 320400 is 44.5 in and the 43200 page is
  // 6 in square. With the grid off, a load has no reason to change that page.
  PrinterFixture() {
    memcpy(colMargins, GridColMargins, sizeof colMargins);
    memcpy(rowMargins, GridRowMargins, sizeof rowMargins);
    Printer = PRINTER_HP;
    gMaxPrintWidth = 320400;
    CurrImageArea[0] = CurrImageArea[1] = 43200;
    GridOn = 0;
    LayoutResolution[0] = LayoutResolution[1] = 300;
  }
  // Runs after the test's own last lines, also when a REQUIRE ends the test early. The load at the
  // end brings the working copy back in step with the restored settings. Settings not saved here,
  // such as the crop style or LPT, are put back by the tests that change them.
  ~PrinterFixture() {
    Printer = printer, MarloModel = marloModel, gMaxPrintWidth = maxWidth;
    memcpy(CurrImageArea, area, sizeof area);
    GridOn = gridOn;
    memcpy(GridNum, gridNum, sizeof gridNum);
    memcpy(GridSize, gridSize, sizeof gridSize);
    memcpy(GridColMargins, colMargins, sizeof colMargins);
    memcpy(GridRowMargins, rowMargins, sizeof rowMargins);
    memcpy(LayoutResolution, resolution, sizeof resolution);
    ExchangePrinterSettings(1);
  }
};

} // namespace

// The load multiplies cells by size, adds the two outer margins and one gap fewer than there are
// cells. Thirty columns give 450000 + 2000 + 29 x 500 = 466500, above the limit of 320400, so that
// grid is dropped.
TEST_CASE_METHOD(PrinterFixture, "a grid sizes the page from its cells and margins, or is switched off",
                 "[printer-exchange]") {
  // A hundred units make a point, so 15000 is 150 pt.
  struct Case {
    int32_t cells[2], size[2], widthLimit;
    bool on;         // the grid stays on
    int32_t page[2]; // the page it gives
  } cases[] = {
      // 3 x 150 pt cells, margins 10, 5, 10 pt: 3 x 15000 + 1000 + 2 x 500 + 1000 wide.
      {{3, 2}, {15000, 7200}, 320400, true, {3 * 15000 + 1000 + 2 * 500 + 1000, 2 * 7200 + 1000 + 500 + 1000}},
      {{0, 0}, {15000, 7200}, 320400, true, {15000 + 2000, 7200 + 2000}}, // a count below 1 counts as 1
      {{3, 2}, {15000, 0}, 320400, false, {43200, 43200}},                // a zero cell switches it off
      {{30, 2}, {15000, 7200}, 320400, false, {43200, 43200}},            // wider than the printer
  };
  for (const Case& c : cases) {
    // Switched on again for each case, because the load itself clears it when a grid cannot be
    // used.
    GridOn = 1;
    memcpy(GridNum, c.cells, sizeof GridNum);
    memcpy(GridSize, c.size, sizeof GridSize);
    // The entries are the first outer margin, the gap between cells and the last outer margin. A
    // single cell therefore gets 2000 and no gap.
    GridColMargins[0] = 1000, GridColMargins[1] = 500, GridColMargins[2] = 1000;
    GridRowMargins[0] = 1000, GridRowMargins[1] = 500, GridRowMargins[2] = 1000;
    // Reset each time, so that a rejected grid is seen to leave the 43200 page alone and not the
    // page of the case before.
    CurrImageArea[0] = CurrImageArea[1] = 43200;
    gMaxPrintWidth = c.widthLimit;
    ExchangePrinterSettings(1);
    CAPTURE(c.cells[0], c.size[1]);
    CHECK((GridOn != 0) == c.on);
    // The load must correct the settings and the working copy alike. If only one changed, the next
    // store would bring the rejected grid back or lose the page.
    CHECK((gPrinterSettingsWork.GridOn != 0) == c.on);
    CHECK(CurrImageArea[0] == c.page[0]);
    CHECK(CurrImageArea[1] == c.page[1]);
    CHECK(gPrinterSettingsWork.CurrImageArea[0] == c.page[0]);
    // The page limit lies 225 units, 1/32 in, beyond the page on each axis, with or without a
    // grid: 48000 wide gives 48225.
    CHECK(gPageLimit[0] == c.page[0] + 225);
    CHECK(gPageLimit[1] == c.page[1] + 225);
  }
}

// A measured thickness outside its range is replaced by a default, not cut to the nearest limit:
// 9000 becomes 567, while 7200 is still accepted.
TEST_CASE_METHOD(PrinterFixture, "a load repairs the cut-mark thicknesses", "[printer-exchange]") {
  struct Case {
    // The set thickness runs from 1 to 4, and its working form is that number plus 1302. So 2
    // loads as 1304, and 7 is first repaired to 1 and then loads as 1303.
    int32_t measured, thickness; // as the settings hold them
    int32_t measuredLoaded, thicknessWork;
  } cases[] = {
      {0, 2, 567, 1304},    // no measured thickness: 567 (0.2 mm)
      {9000, 2, 567, 1304}, // above 7200
      {7200, 4, 7200, 1306},
      {300, 7, 300, 1303},  // a set thickness above 4 becomes 1
      {300, 0, 300, 1303},  // and so does 0
  };
  for (const Case& c : cases) {
    CropMeasuredThickness = c.measured;
    CropMarkThickness = c.thickness;
    ExchangePrinterSettings(1);
    CAPTURE(c.measured, c.thickness);
    // The repaired value is written back to the settings too, and the cut-mark code gets the same
    // one.
    CHECK(CropMeasuredThickness == c.measuredLoaded);
    CHECK(gPrinterSettingsWork.CropMeasuredThickness == c.measuredLoaded);
    CHECK(gPrinterSettingsWork.CropMarkThickness == c.thicknessWork);
    CHECK(gCutMarkSettings.measuredThickness == c.measuredLoaded);
  }
}

// NormalizeCropStyle works in place on three settings. Cutters 1310 and 1312 dictate both style
// and box, whereas with 1309 the style and the box decide together.
TEST_CASE_METHOD(PrinterFixture, "the crop style follows the cutter and the box", "[printer-exchange]") {
  struct Case {
    // As styles, 1308 is cut, 1309 corner, 1310 round dots, 1311 cut with a box and 1312 corner
    // with a box. Ticking the box thus moves 1308 to 1311 and 1309 to 1312.
    int16_t cutter, style, box;
    int16_t styleAfter, boxAfter;
  } cases[] = {
      {1310, 1308, 1, 1310, 0}, // the round-dot cutter sets its style and no box
      {1312, 1308, 0, 1312, 1}, // the corner-box cutter
      {1309, 1308, 0, 1308, 0}, // cut stays cut
      {1309, 1309, 0, 1309, 0}, // anything else is a corner
      {1309, 1310, 0, 1309, 0},
      {1309, 1308, 1, 1311, 1}, // with the box: cut box, corner box
      {1309, 1309, 1, 1312, 1},
      {1309, 1311, 1, 1311, 1}, // a cut box stays a cut box
  };
  // The fixture does not save these three, so the test does.
  int16_t cutter = CropAutoCutter, style = CropCutOrCorner, box = CropBox;
  for (const Case& c : cases) {
    CropAutoCutter = c.cutter, CropCutOrCorner = c.style, CropBox = c.box;
    NormalizeCropStyle();
    CAPTURE(c.cutter, c.style, c.box);
    CHECK(CropCutOrCorner == c.styleAfter);
    CHECK(CropBox == c.boxAfter);
  }
  // A load leaves the style alone while the cutter is 1308.
  CropAutoCutter = 1308, CropCutOrCorner = 1310, CropBox = 1;
  // With any of the cutters in the table, style 1310 with the box ticked would not be kept as it
  // is unless the cutter were 1310. Here it must survive the load and reach the cut-mark settings
  // as round dots.
  ExchangePrinterSettings(1);
  CHECK(CropCutOrCorner == 1310);
  CHECK(gCutMarkSettings.roundDots == 1);
  // Put back before the fixture's destructor runs, whose load then picks up the restored values.
  CropAutoCutter = cutter, CropCutOrCorner = style, CropBox = box;
}

// The width limit must come from the printer and model at load time. The fixture leaves it at
// 320400, which would let the first case's 144000 through, yet the K60 has to bring it down to
// 126000.
TEST_CASE_METHOD(PrinterFixture, "a load keeps the page within the printer and derives the type values",
                 "[printer-exchange]") {
  // The last three columns are the type flags. LightJet and Lambda both count as contone, and the
  // ppm flag needs the Lambda together with format 1367.
  struct Case {
    int32_t printer, marloModel, width, widthLoaded;
    int16_t lambdaFormat;
    int32_t lightJet, contone, ppm;
  } cases[] = {
      {PRINTER_MARLO, MARLO_K60, 144000, 126000, 1366, 0, 0, 0}, // K60: 20 in becomes 17.5 in
      {PRINTER_MARLO, MARLO_L45, 144000, 144000, 1366, 0, 0, 0}, // L45 takes 44.5 in
      {PRINTER_LIGHTJET, MARLO_K60, 144000, 144000, 1366, 1, 1, 0},
      {PRINTER_LAMBDA, MARLO_K60, 144000, 144000, 1367, 0, 1, 1},
      {PRINTER_LAMBDA, MARLO_K60, 144000, 144000, 1366, 0, 1, 0},
      {PRINTER_VLN, MARLO_K60, 900000, 900000, 1366, 0, 0, 0}, // no width limit
  };
  int16_t lambda = LambdaPPMFormat;
  for (const Case& c : cases) {
    Printer = c.printer, MarloModel = c.marloModel, CurrImageArea[0] = c.width, LambdaPPMFormat = c.lambdaFormat;
    // The two axes differ, so a value copied from the wrong one is noticed below.
    LayoutResolution[0] = 360, LayoutResolution[1] = 720;
    ExchangePrinterSettings(1);
    CAPTURE(c.printer, c.marloModel);
    // The narrowed width has to be in the settings as well as in the working copy, or a later
    // store would bring back the wide page.
    CHECK(CurrImageArea[0] == c.widthLoaded);
    CHECK(gPrinterSettingsWork.CurrImageArea[0] == c.widthLoaded);
    CHECK(gLightJetOutput == c.lightJet);
    CHECK(gContonePrinter == c.contone);
    CHECK(gLambdaPpmOutput == c.ppm);
    CHECK(gOutputResolution[0] == 360);
    CHECK(gOutputResolution[1] == 720);
    CHECK(gLayoutResolutionWork[1] == 720);
    CHECK(gMeasureSystem == 359);
  }
  LambdaPPMFormat = lambda;
}

// The settings hold small numbers and the working copy holds offset ones: DeleteCommand adds 5002,
// CropMarkThickness 1302 and CropUseMeasure 1301. The test loads one set, edits the working copy
// and stores it, so both directions are covered.
TEST_CASE_METHOD(PrinterFixture, "the working forms go back to the settings' forms", "[printer-exchange]") {
  int16_t command = DeleteCommand;
  int32_t thickness = CropMarkThickness;
  int16_t useMeasure = CropUseMeasure;
  uint8_t address[4];
  memcpy(address, IPAddress1, 4);
  DeleteCommand = 1;
  CropMarkThickness = 3, CropUseMeasure = 0;
  // Only the last octet is edited later, so the first one shows that the others come back
  // unchanged and in order.
  const uint8_t host[4] = {192, 0, 2, 17};
  memcpy(IPAddress1, host, 4);
  ExchangePrinterSettings(1);
  CHECK(gPrinterSettingsWork.DeleteCommand == 5003);
  CHECK(gPrinterSettingsWork.CropMarkThickness == 1305);
  CHECK(gPrinterSettingsWork.CropUseMeasure == 1301);
  CHECK(gPrinterSettingsWork.IPOctets[3] == 17);

  // These are the next values up, so that the store is seen to write the edited values and not
  // those just loaded.
  gPrinterSettingsWork.DeleteCommand = 5004;
  gPrinterSettingsWork.CropMarkThickness = 1304;
  gPrinterSettingsWork.CropUseMeasure = 1302;
  gPrinterSettingsWork.IPOctets[3] = 42;
  gPrinterSettingsWork.Copies = 3;
  // With 0 the exchange goes from the working copy to the settings, and the copies reach
  // gCopiesTotal on the way.
  ExchangePrinterSettings(0);
  CHECK(DeleteCommand == 2);
  CHECK(CropMarkThickness == 2);
  CHECK(CropUseMeasure == 1);
  CHECK(IPAddress1[0] == 192);
  CHECK(IPAddress1[3] == 42);
  CHECK(gCopiesTotal == 3);
  DeleteCommand = command, CropMarkThickness = thickness, CropUseMeasure = useMeasure;
  memcpy(IPAddress1, address, 4);
}

TEST_CASE_METHOD(PrinterFixture, "a cut-mark change computes the mark extents", "[printer-exchange]") {
  int16_t marks = CropMarks;
  int32_t space[4];
  memcpy(space, CropMarkSpace, sizeof space);
  // The load is made with the marks off, so that switching them on in the working copy counts as a
  // change when it is stored.
  CropMarks = 0;
  ExchangePrinterSettings(1);
  gPrinterSettingsWork.CropMarks = 1;
  // The order is left, top, right, bottom, as the band checks below show.
  const int32_t spaces[4] = {720, 1440, 2160, 2880}; // 10, 20, 30, 40 pt
  memcpy(gPrinterSettingsWork.CropMarkSpace, spaces, sizeof spaces);
  // Both pairs are set, so the pixel counts do not depend on which resolution the store takes.
  gOutputResolution[0] = gOutputResolution[1] = 300;
  gLayoutResolutionWork[0] = gLayoutResolutionWork[1] = 300;
  ExchangePrinterSettings(0);
  const CutMarkSettings& m = gCutMarkSettings;
  // The size of the mark itself is asked of the cut-mark code, so the checks fix only the space
  // added to it: 720 / 7200 x 300 = 30 pixels on the left, up to 120 for 2880 at the bottom.
  int32_t across = GetCutMarkSize(&m, 0), down = GetCutMarkSize(&m, 1);
  CHECK(m.leftBand == across + 30); // 10 pt at 300 dpi
  CHECK(m.rightBand == across + 90);
  CHECK(m.topBand == down + 60);
  CHECK(m.bottomBand == down + 120);
  // The totals must agree with GetCutMarkMargin, otherwise the stored bands and the margins
  // computed from them would differ.
  CHECK(m.verticalBands == GetCutMarkMargin(&m, 0));
  CHECK(m.horizontalBands == GetCutMarkMargin(&m, 1));
  CropMarks = marks;
  memcpy(CropMarkSpace, space, sizeof space);
}

// ---- The printer families -------------------------------------------------------------

TEST_CASE("printer family loads give the values the drivers read", "[printer-exchange]") {
  // Zero is not a valid value for any of the three. The load has to replace each in the settings,
  // and the type in the working copy as well.
  SECTION("NovaJet settings of zeros load as the 850C with four inks on the left cartridges") {
    NovaType = 0, NovaCartridges = 0, Nova6Color = 0;
    ExchangeNovaJetSettings(1);
    CHECK(NovaType == NOVA_850C);
    CHECK(NovaCartridges == 1351);
    CHECK(Nova6Color == 1347);
    CHECK(gFamilySettingsWork.nova.NovaType == NOVA_850C);
  }
  SECTION("Roland modes") {
    // RolandMode counts for the FJ-500 and Roland740Mode for the FJ-740. A -1 in the last four
    // columns means that the load must leave that value untouched, which holds for every type here
    // but the FJ-740.
    struct Case {
      int32_t type, mode;
      int16_t mode740, inks;
      int32_t dpiX, dpiY, flags, dotType, dotSize, speed, passes;
    } cases[] = {
        // FJ-740 mode 3: 450 x 360, variable dots, speed 950, 2 passes.
        {ROLAND_FJ740, 0, 3, 1347, 450, 360, 0x40 | 9, 1, 0, 950, 2},
        {ROLAND_FJ740, 0, 0, 1348, 360, 720, 0x10 | 9, 1, 2, 1000, 2},
        {ROLAND_FJ740, 0, 8, 1347, 1080, 1080, 9, 4, 1, 1000, 6},
        {ROLAND_FJ740, 0, 9, 1349, 1440, 1440, 9, 4, 0, 1000, 8}, // eight inks only on the FJ-500
        {ROLAND_FJ500, 5, 0, 1349, 720, 1440, 0x40 | 0x20 | 9, -1, -1, -1, -1},
        {ROLAND_FJ500, 2, 0, 1347, 1080, 1080, 9, -1, -1, -1, -1},
        // Other models take the output resolution.
        {ROLAND_OTHER, 0, 0, 1348, 600, 300, 0x10, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
      RolandType = c.type, RolandMode = c.mode, Roland740Mode = c.mode740;
      // All three entries get the same inks, so it does not matter which one a type reads.
      Roland6Color[0] = Roland6Color[1] = Roland6Color[2] = c.inks;
      // No mode in the table gives 600 x 300, so those numbers in the result can only be the
      // output resolution.
      gOutputResolution[0] = 600, gOutputResolution[1] = 300;
      // This stray bit is absent from every expected value: the load must build the flags afresh
      // and not add to the old ones. Inks 1348 give 0x10, and 1349 gives 0x20 on the FJ-500 only.
      gRolandFlags = 0x80;
      // Markers that show whether the load wrote to these values at all.
      gRolandDotType = gRolandDotSizeIndex = gRolandScanSpeed = gRolandPassesPerLine = -1;
      ExchangeRolandSettings(1);
      CAPTURE(c.type, c.mode, c.mode740);
      CHECK(gRolandDpiX == c.dpiX);
      CHECK(gRolandDpiY == c.dpiY);
      CHECK(gRolandFlags == c.flags);
      CHECK(gRolandDotType == c.dotType);
      CHECK(gRolandDotSizeIndex == c.dotSize);
      CHECK(gRolandScanSpeed == c.speed);
      CHECK(gRolandPassesPerLine == c.passes);
    }
    // A mode outside the range leaves the resolution.
    RolandType = ROLAND_FJ740, Roland740Mode = 12;
    // The output resolution is still 600 x 300 from the loop, and mode 12 must not put another in
    // its place.
    ExchangeRolandSettings(1);
    CHECK(gRolandDpiX == 600);
    RolandType = 0, RolandMode = 0, Roland740Mode = 0;
  }
  SECTION("CMYK TIFF resolution follows x while independent resolution is off") {
    CMYKResolution[0] = 300, CMYKResolution[1] = 600, CMYKIndependentXY = 0;
    ExchangeCmykTiffSettings(1);
    CHECK(CMYKResolution[1] == 300);
    CHECK(gFamilySettingsWork.cmykTiff.CMYKResolution[1] == 300);
    // The first load has overwritten y in the settings, so 600 must be set again before the
    // independent case.
    CMYKResolution[1] = 600, CMYKIndependentXY = 1;
    ExchangeCmykTiffSettings(1);
    CHECK(CMYKResolution[1] == 600);
    CMYKIndependentXY = 0;
  }
  // A load turns the resolution into a row number and a store turns the row back into a
  // resolution. An unknown pair therefore does not survive the round trip: 100 x 100 becomes row
  // 0, and that is stored as 75 x 91.
  SECTION("a VLN resolution not in the list loads as its first row and applies as 75 x 91") {
    VLNReso[0] = VLNReso[1] = 100;
    ExchangeVlnSettings(1);
    CHECK(gFamilySettingsWork.vlnIndex == 0);
    ExchangeVlnSettings(0);
    CHECK(VLNReso[0] == 75);
    CHECK(VLNReso[1] == 91);
    gFamilySettingsWork.vlnIndex = 11; // out of range: the first row
    // A valid pair is put in first, so that the store is seen to replace it because of the bad row
    // number.
    VLNReso[0] = VLNReso[1] = 364;
    ExchangeVlnSettings(0);
    CHECK(VLNReso[0] == 75);
    // Needed again, as the store has just written 75 x 91. 364 x 364 is row 8.
    VLNReso[0] = VLNReso[1] = 364;
    ExchangeVlnSettings(1);
    CHECK(gFamilySettingsWork.vlnIndex == 8);
  }
  // The media choices are kept per model in gMimakiMedia, while the working copy holds those of
  // one model at a time. A store writes them to the record of the working model and derives the
  // values the driver reads.
  SECTION("Mimaki media of the JV4") {
    MimakiMediaRecord saved[3];
    memcpy(saved, gMimakiMedia, sizeof saved);
    MimakiModel = 959;
    // Loads the choices of model 959 into the working copy before they are edited; the other way
    // round, the load would overwrite the edits.
    ExchangeMimakiSettings(1);
    gFamilySettingsWork.mimaki.media[MIMAKI_RESOLUTION] = 4915;
    gFamilySettingsWork.mimaki.media[MIMAKI_PASSES] = 4;
    gFamilySettingsWork.mimaki.media[MIMAKI_COLOURS] = 962;
    gFamilySettingsWork.mimaki.media[MIMAKI_CUT] = 1;
    ExchangeMimakiSettings(0);
    CHECK(gMimakiDpiX == 1440);
    CHECK(gMimakiDpiY == 720);
    // The choice 4915 alone gives both the 1440 x 720 resolution and the variable-dot flag.
    // Colours 962 add no flag, whereas 963 below adds the six-colour one.
    CHECK(gMimakiFlags == MIMAKI_VARIABLE_DOTS);
    CHECK(gMimakiDotSelection == 4915);
    CHECK(gMimakiHeadByte == 4);
    CHECK(gMimakiSecondSwitch == 1);
    gFamilySettingsWork.mimaki.media[MIMAKI_COLOURS] = 963;
    ExchangeMimakiSettings(0);
    CHECK(gMimakiFlags == (MIMAKI_VARIABLE_DOTS | MIMAKI_6_COLOURS));
    // Another model keeps its own media.
    gFamilySettingsWork.mimaki.MimakiModel = 957;
    // The working model is now 957, so this store must go to that model's record. Entry 2 belongs
    // to 959 and still has to hold 4915.
    gFamilySettingsWork.mimaki.media[MIMAKI_RESOLUTION] = 4904;
    ExchangeMimakiSettings(0);
    CHECK(gMimakiDpiX == 360);
    CHECK(gMimakiMedia[2].entries[MIMAKI_RESOLUTION][0] == 4915);
    MimakiModel = 959;
    // Going back to 959 must refill the working copy from its record, replacing the 4904 entered
    // for 957.
    ExchangeMimakiSettings(1);
    CHECK(gFamilySettingsWork.mimaki.media[MIMAKI_RESOLUTION] == 4915);
    memcpy(gMimakiMedia, saved, sizeof saved);
    MimakiModel = 957;
    // The load follows the memcpy, so the working copy is taken from the restored records.
    ExchangeMimakiSettings(1);
  }
  SECTION("Quorel colours and resolution") {
    // The working form is 1372 plus the colour setting, and resolutions 0, 1 and 2 give 360, 540
    // and 720 dpi down. The bits do not simply repeat the setting: 3 becomes 4.
    struct Case {
      int16_t colours, resolution;
      int16_t radio;
      int32_t dpiY, bits;
    } cases[] = {{0, 0, 1372, 360, 0}, {1, 1, 1373, 540, 1}, {2, 2, 1374, 720, 2}, {3, 0, 1375, 360, 4},
                 {9, 2, 1372, 720, 0}}; // colours out of range load as four
    for (const Case& c : cases) {
      QuorelColors = c.colours, QuorelResolution = c.resolution;
      ExchangeQuorelSettings(1);
      CAPTURE(c.colours);
      CHECK(gFamilySettingsWork.quorel.QuorelColors == c.radio);
      CHECK(gQuorelDpiX == 600);
      CHECK(gQuorelDpiY == c.dpiY);
      // Masked, because only the low four bits carry the colours; the others are not checked here.
      CHECK((gQuorelFlags & 0xF) == c.bits);
    }
    gFamilySettingsWork.quorel.QuorelColors = 1375;
    // The store takes 1372 off again, so 1375 goes back as 3.
    ExchangeQuorelSettings(0);
    CHECK(QuorelColors == 3);
    QuorelColors = 0, QuorelResolution = 0;
    ExchangeQuorelSettings(1);
  }
}

// The deferred apply reaches a routine through its slot number, so the EXCHANGE_ constants and the
// table must stay in step when a printer family is added.
TEST_CASE("the printer routines fill their slots of the deferred apply", "[printer-exchange]") {
  CHECK(gDeferredExchanges[EXCHANGE_PRINTER] == ExchangePrinterSettings);
  CHECK(gDeferredExchanges[EXCHANGE_NOVAJET] == ExchangeNovaJetSettings);
  CHECK(gDeferredExchanges[EXCHANGE_HP] == ExchangeHpSettings);
  CHECK(gDeferredExchanges[EXCHANGE_MIMAKI] == ExchangeMimakiSettings);
  CHECK(gDeferredExchanges[EXCHANGE_ROLAND] == ExchangeRolandSettings);
  CHECK(gDeferredExchanges[EXCHANGE_LAMBDA] == ExchangeLambdaSettings);
  CHECK(gDeferredExchanges[EXCHANGE_QUOREL] == ExchangeQuorelSettings);
  CHECK(gDeferredExchanges[EXCHANGE_VLN] == ExchangeVlnSettings);
  CHECK(gDeferredExchanges[EXCHANGE_CMYKTIFF] == ExchangeCmykTiffSettings);
}

// Selecting a definition has to update the working copy as well as the settings. Otherwise the
// store at the end of a run would write the previous printer over the new one.
TEST_CASE_METHOD(PrinterFixture, "a printer made current stays current through the next apply", "[printer-exchange]") {
  int16_t lpt = LPT;
  int32_t rolandType = RolandType;
  // Puts the fixture's HP printer into the working copy, so that a stale copy would be noticed
  // after the store.
  ExchangePrinterSettings(1);
  // Cleared first, so that the fields not set below are zero.
  PrinterDefinition cutter = {};
  strcpy(cutter.name, "Cutter");
  strcpy(cutter.portName, "LPT2");
  cutter.type = PRINTER_ROLAND;
  cutter.model = ROLAND_FJ740;
  cutter.portIndex = 1;
  // The rest means nothing without the definition, so a failure ends the test here.
  REQUIRE(AddPrinterDefinition(&cutter));
  char name[128] = "Cutter";
  REQUIRE(SelectPrinterDefinition(name, 0) == 1);
  ExchangePrinterSettings(0); // the end of a run
  CHECK(Printer == PRINTER_ROLAND);
  // The port name LPT2 and index 1 of the definition correspond to the setting 251.
  CHECK(LPT == 251);
  CHECK(RolandType == ROLAND_FJ740);
  // The printer list outlives the test, so the definition is taken out again. Printer itself is
  // put back by the fixture.
  RemovePrinterDefinition("Cutter");
  LPT = lpt, RolandType = rolandType;
}
