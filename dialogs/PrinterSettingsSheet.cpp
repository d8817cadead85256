// The Printer Settings sheet (command 24): the General page (units, mirror
// image, page dimensions and job position, auto rotation), the Marlo Setup
// page and the File deletion page; and ExchangePrinterSettings, which moves
// the printer's general settings, with the slug, cut-mark, contour and grid
// settings it carries, between their active and working copies. Its apply
// half is the one place where a change of these settings reaches the
// derived values, the layout, the job queue and the preview; it runs on the
// user-interface thread only, one call at a time.
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsInternal.h"
#include "dialogs/MarloSetupPage.h"
#include "dialogs/SettingsWork.h"
#include "layout/CutMarks.h"
#include "layout/Layout.h"
#include "layout/LayoutModel.h"
#include "queue/Queue.h"
#include "output/Output.h"
#include "pipeline/BandServices.h"
#include "pipeline/JobFile.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/EnvironmentFiles.h"
#include "pipeline/SlugPage.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/MediaLimits.h"
#include "shell/MessagesWindow.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include <commctrl.h>
#include <initializer_list>
#include <prsht.h>
#include <stdio.h>
#include <string.h>

// Working copies of the printer settings: ExchangePrinterSettings(1) fills them from the active
// settings and ExchangePrinterSettings(0) writes them back. Between the two calls they may differ
// from the active settings, and DetectChanges relies on exactly that difference.
PrinterSettingsWork gPrinterSettingsWork;
// Working copy of LayoutResolution, kept outside gPrinterSettingsWork but loaded, compared and
// applied together with it.
int gLayoutResolutionWork[2];
int32_t gPageLimit[2];
int32_t gLightJetOutput;
int32_t gContonePrinter;
int32_t gCopiesTotal;
// Ports available per kind: [0] high speed, [1] TCP/IP, [2] Windows printers. RefreshPortCounts
// renews only the last one.
uint16_t gPortCounts[3];

enum {
  PAGE_LIMIT_TOLERANCE = 225, // 1/100 pt a job may pass the page width by
  INCHES = 359,
  POSITION_UPPER_LEFT = 288,
  DELETE_FIRST_RADIO = 5002,
  // Working copies of some settings hold a base plus the setting. CropUseMeasure 0 or 1 becomes
  // 1301 or 1302, and thickness 0 to 4 becomes 1302 to 1306. The value 1302 is therefore also
  // "measure in use", which is why the tests on w.CropUseMeasure compare it with THICKNESS_BASE.
  USE_MEASURE_BASE = 1301,
  THICKNESS_BASE = 1302,
  STYLE_CUT = 1308, STYLE_CORNER = 1309, STYLE_DOTS = 1310, STYLE_CUT_BOX = 1311, STYLE_CORNER_BOX = 1312,
  PPM_FORMAT = 1367,
  CMYK_OUTPUT = 354, RGB_OUTPUT = 355,
};

static LoadNote sPrinterSettingsLoaded;


// Derives the output switches from the printer type. The PPM switch also reads the active
// LambdaPPMFormat, not its working copy, so it reflects the format in force at the time of the
// call.
static void SetPrinterTypeValues(int type) {
  gLightJetOutput = type == PRINTER_LIGHTJET;
  gContonePrinter = type == PRINTER_LIGHTJET || type == PRINTER_LAMBDA;
  gLambdaPpmOutput = type == PRINTER_LAMBDA && LambdaPPMFormat == PPM_FORMAT;
}

// Adds the tolerance on both axes: an area of 61200 x 79200 gives limits of 61425 x 79425. The
// limits do not follow CurrImageArea by themselves, so load and apply call this after they set the
// area.
static void SetPageLimit(const int32_t area[2]) {
  gPageLimit[0] = area[0] + PAGE_LIMIT_TOLERANCE;
  gPageLimit[1] = area[1] + PAGE_LIMIT_TOLERANCE;
}

// Page extent of a grid on one axis: the cells, the first margin, the gaps
// between cells and the last margin.
static int32_t GridExtent(int32_t cell, int32_t cells, const int32_t margins[3]) {
  // Three cells of 10000 with margins 500, 200, 500 give 30000 + 500 + 2 * 200 + 500 = 31400. One
  // cell has no gap. A count of 0 would subtract a gap, which is why the load raises the counts to
  // at least 1.
  return cell * cells + margins[0] + margins[1] * (cells - 1) + margins[2];
}

// Makes the style code and CropBox agree. An auto cutter set to 1310 or 1312 dictates both values.
// Otherwise CropBox chooses the variant: 1308 with a box becomes 1311, and 1312 without one
// becomes 1309. Any code that is not a cut counts as a corner, so round dots (1310) survive only
// when the auto cutter asks for them.
void NormalizeCropStyle() {
  if (CropAutoCutter == STYLE_DOTS || CropAutoCutter == STYLE_CORNER_BOX) {
    CropCutOrCorner = CropAutoCutter;
    CropBox = CropAutoCutter == STYLE_CORNER_BOX;
    return;
  }
  // Cut marks stay cut marks, with or without their box (1311 is a cut).
  bool cut = CropCutOrCorner == STYLE_CUT || CropCutOrCorner == STYLE_CUT_BOX;
  if (CropBox)
    CropCutOrCorner = cut ? STYLE_CUT_BOX : STYLE_CORNER_BOX;
  else
    CropCutOrCorner = cut ? STYLE_CUT : STYLE_CORNER;
}

// The style flags of the mark record from the cut or corner code.
static void SetCutMarkStyle(CutMarkSettings& marks, int style) {
  // One code sets all the style fields, so they cannot contradict each other: 1312 gives a box and
  // the corner flag, 1310 gives dots with neither, 1311 gives a box without the corner flag.
  marks.cutOrCorner = (int16_t)style;
  marks.roundDots = style == STYLE_DOTS;
  marks.cropBox = style == STYLE_CUT_BOX || style == STYLE_CORNER_BOX;
  // Only the corner bit of flags is touched; the other bits of the record keep their state.
  if (style == STYLE_CORNER || style == STYLE_CORNER_BOX)
    marks.flags |= CUTMARK_CORNER_STYLE;
  else
    marks.flags &= ~CUTMARK_CORNER_STYLE;
}

// Cut, corner and round-dot styles; a change between them moves the marks.
static int CutStyleFamily(int style) {
  // Styles with and without a box share a family, so going from 1308 to 1311 is no change of
  // family while 1308 to 1309 is. An unknown code counts as a cut style.
  switch (style) {
  case STYLE_CORNER:
  case STYLE_CORNER_BOX: return 1;
  case STYLE_DOTS: return 2;
  default: return 0;
  }
}

// One routine serves both directions, so a setting added here is both loaded and applied. It only
// copies: the slug height in pixels is recomputed by ApplyPrinterSettings, which must compare the
// slug settings before this runs with load 0.
static void ExchangeSlugs(int load) {
  PrinterSettingsWork& w = gPrinterSettingsWork;
  Exchange(load, Slugs, w.Slugs);
  Exchange(load, SlugColored, w.SlugColored);
  Exchange(load, SlugMargin, w.SlugMargin);
  ExchangeText(load, SlugPath, w.SlugPath);
  Exchange(load, SlugTime, w.SlugTime);
  Exchange(load, SlugUpper, w.SlugUpper);
  Exchange(load, SlugEnvironment, w.SlugEnvironment);
  Exchange(load, SlugComment, w.SlugComment);
  ExchangeText(load, SlugCommentLine, w.SlugCommentLine);
  Exchange(load, SlugHeight, w.SlugHeight);
  Exchange(load, SlugGap, w.SlugGap);
  Exchange(load, SlugLayouts, w.SlugLayouts);
}

// Contour settings are copied without a change test; DetectChanges has no entry for them and their
// apply does not reposition the layout.
static void ExchangeContours(int load) {
  PrinterSettingsWork& w = gPrinterSettingsWork;
  Exchange(load, ContoursOn, w.ContoursOn);
  Exchange(load, ContourAllowArcs, w.ContourAllowArcs);
  Exchange(load, ContourDensity, w.ContourDensity);
  Exchange(load, WriteICutScript, w.WriteICutScript);
  Exchange(load, ICutContours, w.ICutContours);
  ExchangeText(load, ICutPath, w.ICutPath);
}

// The grid block: active settings or working copies.
struct GridBlock {
  // Serves as a snapshot that ApplyGrid can put back. ActiveGrid fills it by position, so the
  // order of these fields must match the order of its initializer list.
  int32_t on, position, tooBig, num[2], size[2], colMargins[3], rowMargins[3];
};
static GridBlock ActiveGrid() {
  return {GridOn,
          GridPosition,
          GridTooBig,
          {GridNum[0], GridNum[1]},
          {GridSize[0], GridSize[1]},
          {GridColMargins[0], GridColMargins[1], GridColMargins[2]},
          {GridRowMargins[0], GridRowMargins[1], GridRowMargins[2]}};
}
static void ExchangeGrid(int load) {
  PrinterSettingsWork& w = gPrinterSettingsWork;
  Exchange(load, GridOn, w.GridOn);
  Exchange(load, GridPosition, w.GridPosition);
  Exchange(load, GridTooBig, w.GridTooBig);
  ExchangeArray(load, GridNum, w.GridNum);
  ExchangeArray(load, GridSize, w.GridSize);
  ExchangeArray(load, GridColMargins, w.GridColMargins);
  ExchangeArray(load, GridRowMargins, w.GridRowMargins);
}
// Writes the active side only. A caller that restores a grid must follow with ExchangeGrid(1), or
// the working copies keep the rejected values.
static void SetActiveGrid(const GridBlock& g) {
  GridOn = g.on, GridPosition = g.position, GridTooBig = g.tooBig;
  memcpy(GridNum, g.num, sizeof GridNum);
  memcpy(GridSize, g.size, sizeof GridSize);
  memcpy(GridColMargins, g.colMargins, sizeof GridColMargins);
  memcpy(GridRowMargins, g.rowMargins, sizeof GridRowMargins);
}
// Meaningful only before ExchangeGrid(0), since that call makes both sides equal. The arrays are
// compared as raw bytes, which works because they hold plain integers.
static bool GridDiffers(const PrinterSettingsWork& w) {
  const GridBlock a = ActiveGrid();
  return w.GridOn != a.on || w.GridPosition != a.position || w.GridTooBig != a.tooBig ||
         memcmp(w.GridNum, a.num, sizeof a.num) || memcmp(w.GridSize, a.size, sizeof a.size) ||
         memcmp(w.GridColMargins, a.colMargins, sizeof a.colMargins) ||
         memcmp(w.GridRowMargins, a.rowMargins, sizeof a.rowMargins);
}

// The page size of the working grid into size; false when it does not fit limit (0: no limit).
static bool WorkingGridPage(int32_t limit, int32_t size[2]) {
  // Only the width is held against the limit; the height is free. The size is written even when
  // the result is false, so callers must test the result before they use it.
  const PrinterSettingsWork& w = gPrinterSettingsWork;
  size[0] = GridExtent(w.GridSize[0], w.GridNum[0], w.GridColMargins);
  size[1] = GridExtent(w.GridSize[1], w.GridNum[1], w.GridRowMargins);
  return limit == 0 || limit >= size[0];
}

// ---- Load ------------------------------------------------------------------------

static void LoadCutMarks() {
  PrinterSettingsWork& w = gPrinterSettingsWork;
  // Out-of-range values are replaced in the active settings first, so that the record and the
  // working copies built below take the corrected ones: thickness 0 or 5 becomes 1, a measured
  // thickness of 0 or above 7200 becomes 567.
  if (CropMarkThickness == 0 || CropMarkThickness > 4) CropMarkThickness = 1;
  if (CropMeasuredThickness == 0 || CropMeasuredThickness > 7200) CropMeasuredThickness = 567;
  // Only the settings fields of the record survive; its computed fields start anew.
  CutMarkSettings& marks = gCutMarkSettings;
  memset(&marks, 0, sizeof marks);
  LoadCutMarkSettings(&marks);
  // Must come after the memset, which would wipe the style flags again.
  SetCutMarkStyle(marks, CropCutOrCorner);
  w.CropMarks = CropMarks;
  // Stored as base plus value: a thickness of 3 becomes 1305. ApplyCutMarks subtracts the same
  // bases.
  w.CropUseMeasure = (int16_t)(USE_MEASURE_BASE + CropUseMeasure);
  w.CropMarkThickness = THICKNESS_BASE + CropMarkThickness;
  w.CropMeasuredThickness = CropMeasuredThickness;
  w.CropCutOrCorner = CropCutOrCorner;
  // Taken from the style code and not from the CropBox setting. The two can disagree when
  // CropAutoCutter is 1308, because the load then skips NormalizeCropStyle; the code wins.
  w.CropBox = marks.cropBox;
  memcpy(w.CropMarkSize, CropMarkSize, sizeof w.CropMarkSize);
  w.CropDiameter = CropDiameter;
  memcpy(w.CropMarkSpace, CropMarkSpace, sizeof w.CropMarkSpace);
  memcpy(w.CropBoxDash, CropBoxDash, sizeof w.CropBoxDash);
}

// The general values both directions copy as they stand.
static void ExchangeGeneral(int load) {
  // The fields above the branch move unchanged in either direction; those inside it need a
  // conversion that differs by direction. With load 0 this overwrites the active values, so change
  // detection and the saving of the old resolution must be done beforehand.
  PrinterSettingsWork& w = gPrinterSettingsWork;
  ExchangeArray(load, CurrImageArea, w.CurrImageArea);
  Exchange(load, bUseStandardSize, w.bUseStandardSize);
  Exchange(load, PositionAtCenter, w.PositionAtCenter);
  Exchange(load, AutoRotate, w.AutoRotate);
  Exchange(load, PermanentOffset[0], w.PermanentOffset[0]);
  Exchange(load, PermanentOffset[1], w.PermanentOffset[1]);
  Exchange(load, LPT, w.LPT);
  Exchange(load, Units, w.Units);
  Exchange(load, MirrorImage, w.MirrorImage);
  Exchange(load, WriteRTL, w.WriteRTL);
  ExchangeArray(load, LayoutMargin, w.LayoutMargin);
  Exchange(load, AutoDelete, w.AutoDelete);
  Exchange(load, DeleteCount, w.DeleteCount);
  Exchange(load, DeleteFreeSpace, w.DeleteFreeSpace);
  Exchange(load, IPNo91001, w.IPNo91001);
  Exchange(load, IPPort1, w.IPPort1);
  if (load) {
    // The working copy holds the id of the radio button, 5002 to 5004 for commands 0 to 2.
    w.DeleteCommand = (int16_t)(DELETE_FIRST_RADIO + DeleteCommand);
    w.Copies = (int16_t)(gCopiesToPrint > 999 ? 999 : gCopiesToPrint);
    gLayoutResolutionWork[0] = LayoutResolution[0];
    gLayoutResolutionWork[1] = LayoutResolution[1];
    unsigned short octets[4] = {0, 0, 0, 0};
    SplitIpAddressOctets(octets, IPAddress1);
    memcpy(w.IPOctets, octets, sizeof octets);
  } else {
    // The reverse of the load: 5004 gives 2. An id outside the three buttons gives command 0.
    int command = w.DeleteCommand - DELETE_FIRST_RADIO;
    DeleteCommand = (int16_t)(command >= 0 && command <= 2 ? command : 0);
    // The clamp to 0-999 comes before the cast; a negative count would otherwise wrap to a large
    // unsigned number.
    gCopiesToPrint = (uint16_t)(w.Copies < 0 ? 0 : w.Copies > 999 ? 999 : w.Copies);
    gCopiesTotal = gCopiesToPrint;
    LayoutResolution[0] = gLayoutResolutionWork[0];
    LayoutResolution[1] = gLayoutResolutionWork[1];
    char text[32];
    // The mask keeps each octet to at most three digits, so the longest text is 15 characters and
    // fits the buffer. An octet of 300 would come out as 44.
    snprintf(text, sizeof text, "%d.%d.%d.%d", w.IPOctets[0] & 0xFF, w.IPOctets[1] & 0xFF, w.IPOctets[2] & 0xFF,
             w.IPOctets[3] & 0xFF);
    ConvertIpAddressText(text, IPAddress1, 1);
  }
}

static void LoadPrinterSettings() {
  PrinterSettingsWork& w = gPrinterSettingsWork;
  // The style has to be settled before LoadCutMarks copies it into the mark record and the working
  // copies.
  if (CropAutoCutter != STYLE_CUT) NormalizeCropStyle();
  int32_t limit = GetPrinterMaxWidth(gMaxPrintWidth);
  // Narrowed in the active setting before ExchangeGeneral, so both copies start with a width the
  // printer takes. A limit of 0 means none.
  if (limit > 0 && CurrImageArea[0] > limit) CurrImageArea[0] = limit;
  w.Printer = Printer;
  // For this printer the layout resolution follows from its own resolution choice: index 1 gives
  // 600 x 540. It must be set before ExchangeGeneral copies LayoutResolution to the working pair
  // and before gOutputResolution is taken from it.
  if (Printer == PRINTER_QUOREL) QuorelResolutionDpi(QuorelResolution, &LayoutResolution[0], &LayoutResolution[1]);
  ExchangeGeneral(1);
  SetPrinterTypeValues(Printer);
  gOutputResolution[0] = (uint32_t)LayoutResolution[0];
  gOutputResolution[1] = (uint32_t)LayoutResolution[1];
  SetPageLimit(CurrImageArea);
  gMeasureSystem = INCHES;

  if (SlugHeight == 0) SlugHeight = 600;
  ExchangeSlugs(1);
  LoadCutMarks();
  ExchangeContours(1);

  // GridExtent counts one gap fewer than cells, so a count below 1 would give a wrong extent.
  for (int32_t& n : GridNum)
    if (n < 1) n = 1;
  ExchangeGrid(1);
  // A grid without a cell size has no usable page, so it is switched off in both copies; clearing
  // only one would look like a change at the next apply.
  if (GridOn && (GridSize[0] == 0 || GridSize[1] == 0)) GridOn = w.GridOn = 0;
  // A grid in force dictates the page size. If its width fits, the page becomes the grid's extent
  // in both copies and the page limit is renewed, because the earlier SetPageLimit used the old
  // area. If it does not fit, the grid is switched off and the page stays as loaded.
  if (GridOn) {
    int32_t size[2];
    if (WorkingGridPage(limit, size)) {
      memcpy(CurrImageArea, size, sizeof size);
      memcpy(w.CurrImageArea, size, sizeof size);
      SetPageLimit(CurrImageArea);
    } else {
      GridOn = w.GridOn = 0;
    }
  }
}

// ---- Apply -------------------------------------------------------------------------

static bool LayoutHasItems() { return gLayoutWindow && gCurrentLayout && CountLayoutItems(nullptr) > 0; }

// What the apply found changed before it copied.
struct PrinterChanges {
  // Each flag compares working and active values, which is possible only until the copy. The flags
  // outlive the copy and choose which follow-up steps run.
  bool grid, page, deletion, resolution, margins, slugs, slugLayouts, cutMarks, units;
};

// Must run before any of the general, slug or cut-mark copies, and after ApplyGrid, which may
// change the working page size.
static PrinterChanges DetectChanges(const PrinterSettingsWork& w) {
  PrinterChanges c = {};
  c.page = memcmp(w.CurrImageArea, CurrImageArea, sizeof CurrImageArea) || w.bUseStandardSize != bUseStandardSize;
  // Asks for a deletion run only while automatic deletion is on in the working copy. Switching it
  // off, or editing its values while it is off, triggers nothing.
  c.deletion = w.AutoDelete && (w.AutoDelete != AutoDelete || w.DeleteCommand - DELETE_FIRST_RADIO != DeleteCommand ||
                                w.DeleteCount != DeleteCount || w.DeleteFreeSpace != DeleteFreeSpace);
  c.resolution = gLayoutResolutionWork[0] != LayoutResolution[0] || gLayoutResolutionWork[1] != LayoutResolution[1];
  c.margins = memcmp(w.LayoutMargin, LayoutMargin, sizeof LayoutMargin) != 0;
  c.slugLayouts = w.SlugLayouts != SlugLayouts;
  c.slugs = w.Slugs != Slugs || w.SlugHeight != SlugHeight || w.SlugGap != SlugGap || c.slugLayouts;
  // 1302 is base 1301 plus 1, so this is true when the measured thickness is in use.
  bool useMeasure = w.CropUseMeasure == THICKNESS_BASE;
  // Size, space and thickness matter only when marks are on and the layout holds something. Only
  // the thickness in use is compared: a new measured thickness is no change while a numbered one
  // is selected.
  bool marksMove =
      w.CropMarks && LayoutHasItems() &&
      (memcmp(w.CropMarkSpace, CropMarkSpace, sizeof CropMarkSpace) ||
       memcmp(w.CropMarkSize, CropMarkSize, sizeof CropMarkSize) ||
       (!useMeasure && w.CropMarkThickness - THICKNESS_BASE != CropMarkThickness) ||
       (useMeasure && w.CropMeasuredThickness != CropMeasuredThickness));
  // Turning marks on or off, or changing the style family, counts even with an empty layout.
  // Adding a box to cut marks (1308 to 1311) does not count by itself.
  c.cutMarks = w.CropMarks != CropMarks || marksMove ||
               CutStyleFamily(w.CropCutOrCorner) != CutStyleFamily(CropCutOrCorner);
  c.units = w.Units != Units;
  return c;
}

static void ApplyCutMarks() {
  PrinterSettingsWork& w = gPrinterSettingsWork;
  CropMarks = w.CropMarks;
  // Undoes the offsets of LoadCutMarks: 1302 means measured, and a thickness of 1305 becomes 3. A
  // result outside 0 to 4 becomes 1.
  CropUseMeasure = w.CropUseMeasure == THICKNESS_BASE;
  CropMarkThickness = w.CropMarkThickness - THICKNESS_BASE;
  if (CropMarkThickness < 0 || CropMarkThickness > 4) CropMarkThickness = 1;
  CropMeasuredThickness = w.CropMeasuredThickness;
  CropCutOrCorner = w.CropCutOrCorner;
  memcpy(CropMarkSize, w.CropMarkSize, sizeof CropMarkSize);
  CropDiameter = w.CropDiameter;
  memcpy(CropMarkSpace, w.CropMarkSpace, sizeof CropMarkSpace);
  memcpy(CropBoxDash, w.CropBoxDash, sizeof CropBoxDash);
  // The record is refreshed in place once the active settings above are written. Unlike the load,
  // it is not cleared first.
  LoadCutMarkSettings(&gCutMarkSettings);
  SetCutMarkStyle(gCutMarkSettings, CropCutOrCorner);
  // CropBox is derived from the applied style code and copied back, so the setting, the record and
  // the working copy agree.
  CropBox = gCutMarkSettings.cropBox;
  w.CropBox = CropBox;
}

// The mark extents of the record: mark length plus the space beside it, on
// each side, and the pixels the marks add on each axis.
static void ComputeCutMarkExtents() {
  CutMarkSettings& marks = gCutMarkSettings;
  int32_t x = (int32_t)gOutputResolution[0], y = (int32_t)gOutputResolution[1];
  int32_t across = GetCutMarkSize(&marks, 0), down = GetCutMarkSize(&marks, 1);
  marks.leftBand = across + HundredthPointsToPixels(CropMarkSpace[0], x);
  marks.rightBand = across + HundredthPointsToPixels(CropMarkSpace[2], y);
  marks.topBand = down + HundredthPointsToPixels(CropMarkSpace[1], x);
  marks.bottomBand = down + HundredthPointsToPixels(CropMarkSpace[3], y);
  // With marks off, the totals per axis are zero, although the four side bands above still hold
  // their computed sizes.
  marks.verticalBands = CropMarks ? GetCutMarkMargin(&marks, 0) : 0;
  marks.horizontalBands = CropMarks ? GetCutMarkMargin(&marks, 1) : 0;
}

// Applies the grid; false when it did not change.
static bool ApplyGrid(int32_t limit) {
  PrinterSettingsWork& w = gPrinterSettingsWork;
  // A grid that is on is applied again even if nothing in it changed, so true means that the
  // images were refitted, not necessarily that the grid differs. False means an unchanged grid
  // that is off.
  if (!GridDiffers(w) && !w.GridOn) return false;
  const GridBlock old = ActiveGrid();
  ExchangeGrid(0);
  if (!RefitImagesToGrid()) {
    // The placed images do not fit the new grid: the old one stays.
    SetActiveGrid(old);
    // Brings the restored grid back into the working copies too; otherwise the next apply would
    // try the rejected grid again. The second refit then places the images by the old grid.
    ExchangeGrid(1);
    RefitImagesToGrid();
  }
  if (GridOn) {
    int32_t size[2];
    // Only the working page size is set. DetectChanges then sees a page change if it differs, and
    // ExchangeGeneral(0) makes it active. A grid too wide for the printer leaves the page size
    // alone.
    if (WorkingGridPage(limit, size)) memcpy(w.CurrImageArea, size, sizeof size);
  }
  return true;
}

// The order matters: the grid first, as it can alter the working page size, then the change test,
// then the copies, and last the follow-up steps, which read the new active settings. The steps
// that move items only set reposition, so however many apply, the layout is repositioned once at
// the end.
static void ApplyPrinterSettings() {
  PrinterSettingsWork& w = gPrinterSettingsWork;
  int32_t limit = GetPrinterMaxWidth(gMaxPrintWidth);
  // Saved now because ExchangeGeneral(0) overwrites LayoutResolution, and the rescaling further
  // down needs both the old and the new values.
  int32_t oldResolution[2] = {LayoutResolution[0], LayoutResolution[1]};
  bool reposition = false;
  UINT repositionText = 0;

  bool gridChanged = ApplyGrid(limit);
  reposition = gridChanged;
  PrinterChanges c = DetectChanges(w);

  Printer = w.Printer;
  SetPrinterTypeValues(Printer);
  ExchangeGeneral(0);
  ExchangeSlugs(0);
  ApplyCutMarks();
  ExchangeContours(0);
  SetPageLimit(CurrImageArea);

  if (c.page) {
    ApplyMediaWidthLimit();
    if (gLayoutWindow) {
      RECT client;
      GetClientRect(gLayoutWindow, &client);
      // A size message with the unchanged client size makes the layout window go through its size
      // handling for the new page. It is posted, so it is handled after this apply has returned to
      // the message loop.
      PostMessageA(gLayoutWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
      reposition = true;
    }
    RecheckTooWideJobs();
  }
  if (c.deletion) ApplyAutoDelete();
  // Later steps overwrite repositionText, so one message is shown even when several things
  // changed: the resolution wins over cut marks, those over slugs, and slugs over margins.
  if (c.margins && gLayoutWindow) reposition = true, repositionText = IDS_LAYOUT_REPOSITIONED_MARGINS;
  if (c.slugs) {
    int32_t height = ComputeSlugHeight();
    bool several = gCurrentLayout && CountLayoutItems(nullptr) >= 2;
    // The height is computed from the slug settings just copied. Switching SlugLayouts matters
    // only with two or more items; other slug edits matter only if they change the height.
    if ((c.slugLayouts && several) || height != gSlugHeightPx) {
      gSlugHeightPx = height;
      if (LayoutHasItems()) reposition = true, repositionText = IDS_LAYOUT_REPOSITIONED_SLUGS;
    }
    // Skipped when ApplyGrid returned true, since the images were already refitted to the grid
    // there. The same holds for the two calls below.
    if (!gridChanged) RestoreGridFittedItems(false);
  }
  if (c.cutMarks) {
    ComputeCutMarkExtents();
    if (LayoutHasItems()) reposition = true, repositionText = IDS_LAYOUT_REPOSITIONED_CUT_MARKS;
    if (!gridChanged) RestoreGridFittedItems(false);
  }
  if (c.resolution) {
    // Runs before the new output resolution is set and the items are rescaled, so the items are
    // restored while the old one still stands.
    if (!gridChanged) RestoreGridFittedItems(false);
    // The output resolution has to be in place before the slug height in pixels is computed again.
    gOutputResolution[0] = (uint32_t)LayoutResolution[0];
    gOutputResolution[1] = (uint32_t)LayoutResolution[1];
    gMeasureSystem = INCHES;
    gSlugHeightPx = ComputeSlugHeight();
    SetLayoutMediaResolution(LayoutResolution[0], LayoutResolution[1], 0);
    RescaleItemsForResolution(oldResolution[0], oldResolution[1], LayoutResolution[0], LayoutResolution[1], false,
                              false);
    if (LayoutHasItems()) reposition = true, repositionText = IDS_LAYOUT_REPOSITIONED_RESOLUTION;
  }
  if (reposition) {
    char text[256];
    // A reposition caused only by the grid or the page leaves repositionText at 0 and shows no
    // line.
    if (repositionText && LoadStringA(gResourceInstance, repositionText, text, sizeof text) > 0)
      ShowMessageLine(0, text);
    RepositionLayouts(c.resolution, false);
  }
  if ((c.units || reposition) && gLayoutWindow) {
    char title[256];
    FormatDisplayTitle(title, 0, 1);
    if (title[0]) SetWindowTextA(gLayoutWindow, title);
  }
}

// The thread that created the main window owns it and counts as the user-interface thread. Without
// a main window the answer is false, so callers must test for the window separately.
static bool OnUserInterfaceThread() {
  return gMainWindow && GetWindowThreadProcessId(gMainWindow, nullptr) == GetCurrentThreadId();
}

// Entry point for both directions. An apply from another thread is only posted: the call returns
// before the active settings have changed, and the caller must not count on the new values yet.
// Without a main window the apply runs on the calling thread.
void ExchangePrinterSettings(int load) {
  static bool applying = false, applyAgain = false;
  if (!sPrinterSettingsLoaded.Allows(load)) return;
  if (load) {
    LoadPrinterSettings();
    return;
  }
  // The apply refits the layout, posts to its window and retitles it: the
  // job thread's end of run hands it to the main window.
  if (gMainWindow && !OnUserInterfaceThread()) {
    PostMessageA(gMainWindow, WM_COMMAND, CMD_PRINTER_OPTIONS, PRINTER_SETTINGS_APPLY);
    return;
  }
  if (applying) { // a message box of the apply pumped a second request: once more after it
    applyAgain = true;
    return;
  }
  // Plain flags are enough here, because a second request can only arrive on this same thread
  // while the first one pumps messages. Several such requests merge into one extra pass, which
  // uses the working copies as they stand by then.
  applying = true;
  do {
    applyAgain = false;
    ApplyPrinterSettings();
  } while (applyAgain);
  applying = false;
}

// Brings only the printer's identity, port and address, and two model choices, into the working
// copies. The other working values stay, so edits not yet applied are not lost as they would be by
// a full load.
void FollowSelectedPrinter() {
  PrinterSettingsWork& w = gPrinterSettingsWork;
  w.Printer = Printer;
  w.LPT = LPT;
  w.IPNo91001 = IPNo91001;
  w.IPPort1 = IPPort1;
  unsigned short octets[4] = {0, 0, 0, 0};
  SplitIpAddressOctets(octets, IPAddress1);
  memcpy(w.IPOctets, octets, sizeof octets);
  SetPrinterTypeValues(Printer);
  gFamilySettingsWork.nova.NovaType = NovaType;
  gFamilySettingsWork.hp.HPModel = HPModel;
}

void RegisterPrinterSettingsExchange() { gDeferredExchanges[EXCHANGE_PRINTER] = ExchangePrinterSettings; }

// ---- Port names --------------------------------------------------------------------

// The Windows printers listed afresh and counted among the ports.
static void RefreshPortCounts() {
  ListWindowsPrinters();
  // A negative count is treated as none, and the number is capped at the size constant
  // kMaxWindowsPrinters.
  int windows = gWindowsPrinterAtomCount < 0 ? 0 : gWindowsPrinterAtomCount;
  gPortCounts[2] = (uint16_t)(windows > kMaxWindowsPrinters ? kMaxWindowsPrinters : windows);
}

// The caller must supply room for up to two high-speed ports, the TCP/IP and Windows counts, and
// one more entry for "no port", which ends the list. One high-speed port, one TCP/IP port and two
// named Windows printers return 5.
int BuildPortNameList(char (*names)[256]) {
  RefreshPortCounts();
  int n = 0;
  for (int i = 0; i < gPortCounts[0] && i < 2; i++) lstrcpynA(names[n++], GetPortNameText(PORT_HIGH_SPEED_1 + i), 256);
  for (int i = 0; i < gPortCounts[1]; i++) lstrcpynA(names[n++], GetPortNameText(PORT_TCPIP), 256);
  // A printer whose atom has no name is left out: n does not advance and the next name takes its
  // slot. An index in this list can therefore differ from the index in gWindowsPrinterAtoms.
  for (int i = 0; i < gPortCounts[2]; i++) {
    // The whole name: a name cut short would no longer match its printer.
    if (GetAtomNameA((ATOM)(gWindowsPrinterAtoms[i] & 0xFFFF), names[n], 256)) n++;
  }
  lstrcpynA(names[n], GetPortNameText(PORT_NONE), 256);
  SetFirstLetterCase(names[n], 1, 0);
  return n + 1;
}

// ---- The sheet -----------------------------------------------------------------------

// The page values the controls show (the framework's third copy).
static PrinterSettingsWork sShown;
// The binding table holds the addresses of these buffers, so they must be static and outlive the
// page.
static char sPrinterName[256];
static char sUnitText[256];
static char sPrinterTypeText[256];
static const char* sPrinterTypeItems[2] = {sPrinterTypeText, nullptr};
static const int32_t kUnitNames[9] = {IDS_UNIT_NAME_FIRST + 0, IDS_UNIT_NAME_FIRST + 1, IDS_UNIT_NAME_FIRST + 2,
                                      IDS_UNIT_NAME_FIRST + 3, IDS_UNIT_NAME_FIRST + 4, IDS_UNIT_NAME_FIRST + 5,
                                      IDS_UNIT_NAME_FIRST + 6, IDS_UNIT_NAME_FIRST + 7, 0};
// Created by SetHeavyFont and owned by the General page, which deletes it on WM_DESTROY.
static HFONT sHeavyFont;

int PageDimensionsHandler(HWND dialog, ControlBinding* row, int phase);
int AutoDeleteHandler(HWND dialog, ControlBinding* row, int phase);

// A row: control id, kind, value, working copy, flags, width, scale, minimum,
// maximum, handler.
#define ROW(id, kind, value, working, flags, width, scale, minimum, maximum, handler) \
  {id, kind, value, working, flags, width, scale, minimum, maximum, handler, 0, nullptr, 0}
// All buttons of a group share one value and one working copy; what is stored is the id of the
// chosen button, and first and last bound the group.
#define RADIO(id, value, working, width, first, last, handler) \
  ROW(id, BIND_KIND_RADIO, value, working, 0, width, 1, first, last, handler)
#define CHECK(id, value, working, handler) ROW(id, BIND_KIND_CHECK, value, working, 0, 2, 1, -1, 0, handler)
#define LENGTH(id, value, working, minimum, maximum) \
  ROW(id, BIND_KIND_EDIT, value, working, BIND_LENGTH, 4, 100, minimum, maximum, nullptr)
#define COUNT(table) ((int)(sizeof table / sizeof table[0]))

// The General and File deletion pages share one table.
static ControlBinding kPrinterOptionsTable[] = {
    ROW(2976, BIND_KIND_TEXT, sPrinterName, nullptr, BIND_TEXT, 2, 1, -1, 256, nullptr),
    ROW(232, BIND_KIND_COMBO, (void*)sPrinterTypeItems, sPrinterTypeText, 0, 0, 1, 0, 1, OptionComboHandler),
    CHECK(286, &sShown.bUseStandardSize, &gPrinterSettingsWork.bUseStandardSize, PageDimensionsHandler),
    LENGTH(266, &sShown.CurrImageArea[0], &gPrinterSettingsWork.CurrImageArea[0], 0, 0),
    LENGTH(267, &sShown.CurrImageArea[1], &gPrinterSettingsWork.CurrImageArea[1], 0, 0),
    ROW(239, BIND_KIND_COMBO, (void*)kUnitNames, sUnitText, BIND_STRING_IDS, 0, 1, 239, 8, OptionComboHandler),
    CHECK(248, &sShown.MirrorImage, &gPrinterSettingsWork.MirrorImage, nullptr),
    CHECK(270, &sShown.WriteRTL, &gPrinterSettingsWork.WriteRTL, nullptr),
    ROW(247, BIND_KIND_EDIT, &sShown.Copies, &gPrinterSettingsWork.Copies, 0, 2, 1, 0, 999, nullptr),
    LENGTH(476, &sShown.LayoutMargin[0], &gPrinterSettingsWork.LayoutMargin[0], -1, 0),
    LENGTH(477, &sShown.LayoutMargin[1], &gPrinterSettingsWork.LayoutMargin[1], -1, 0),
    RADIO(287, &sShown.PositionAtCenter, &gPrinterSettingsWork.PositionAtCenter, 4, 287, 288, PageDimensionsHandler),
    RADIO(288, &sShown.PositionAtCenter, &gPrinterSettingsWork.PositionAtCenter, 4, 287, 288, PageDimensionsHandler),
    CHECK(289, &sShown.AutoRotate, &gPrinterSettingsWork.AutoRotate, nullptr),
    LENGTH(233, &sShown.PermanentOffset[0], &gPrinterSettingsWork.PermanentOffset[0], -1, 0),
    LENGTH(234, &sShown.PermanentOffset[1], &gPrinterSettingsWork.PermanentOffset[1], -1, 0),
    CHECK(5001, &sShown.AutoDelete, &gPrinterSettingsWork.AutoDelete, AutoDeleteHandler),
    RADIO(5002, &sShown.DeleteCommand, &gPrinterSettingsWork.DeleteCommand, 2, 5002, 5004, AutoDeleteHandler),
    RADIO(5003, &sShown.DeleteCommand, &gPrinterSettingsWork.DeleteCommand, 2, 5002, 5004, AutoDeleteHandler),
    RADIO(5004, &sShown.DeleteCommand, &gPrinterSettingsWork.DeleteCommand, 2, 5002, 5004, AutoDeleteHandler),
    ROW(5005, BIND_KIND_EDIT, &sShown.DeleteCount, &gPrinterSettingsWork.DeleteCount, 0, 4, 1, 0, 256, nullptr),
    ROW(5006, BIND_KIND_EDIT, &sShown.DeleteFreeSpace, &gPrinterSettingsWork.DeleteFreeSpace, 0, 4, 1, 1, 95, nullptr),
};
// This checks the number of rows only. Their order matters as well, because the indexes below
// address rows by position.
static_assert(COUNT(kPrinterOptionsTable) == 22, "the Printer Settings sheet binds 22 rows");
// Positions in the table counted from 0: ROW_WIDTH is the row of control 266, ROW_AUTO_DELETE that
// of 5001. A row inserted or moved ahead of one of these requires new numbers.
enum { ROW_PRINTER_TYPE = 1, ROW_USE_PAGE = 2, ROW_WIDTH = 3, ROW_UNITS = 5, ROW_AUTO_DELETE = 16, ROW_DELETE_FIRST = 17 };

#define LABEL(id, offset) {LABEL_CONTROL, 0, id, IDS_PRINTER_LABEL_FIRST + (offset)}
static const DialogLabel kPrinterOptionsLabels[] = {
    LABEL(IDC_PRINTER_GROUP_PORT, 0),     LABEL(IDC_PRINTER_PORT_LABEL, 1),  LABEL(IDC_PRINTER_UNITS_LABEL, 2),
    LABEL(248, 3),                        LABEL(IDC_PRINTER_GROUP_PAGE, 4),  {LABEL_CONTROL, 0, 2990, IDS_ENTER_PAGE_DIMENSIONS},
    LABEL(286, 5),                        LABEL(IDC_PRINTER_WIDTH_LABEL, 6), LABEL(IDC_PRINTER_HEIGHT_LABEL, 7),
    LABEL(287, 8),                        LABEL(288, 9),                     LABEL(IDC_PRINTER_IN_LABEL, 10),
    LABEL(IDC_PRINTER_DOWN_LABEL, 11),    LABEL(IDC_PRINTER_GROUP_ROTATE, 12), LABEL(IDC_PRINTER_ROTATE_TEXT, 13),
    LABEL(289, 14),                       LABEL(IDC_PRINTER_GROUP_DELETE, 15), LABEL(IDC_PRINTER_DELETE_TEXT, 16),
    LABEL(5001, 17),                      LABEL(5002, 18),                   LABEL(5003, 19),
    LABEL(IDC_PRINTER_FILES_LABEL, 20),   LABEL(5004, 21),                   LABEL(IDC_PRINTER_PERCENT_LABEL, 22),
};

static int CheckedBox(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
static void EnableControls(HWND dialog, std::initializer_list<int> ids, bool on) {
  for (int id : ids) EnableWindow(GetDlgItem(dialog, id), on);
}

// Borderless printing of the Marlo page in force for the sheet's printer.
static bool BorderlessInForce() {
  return gPrinterSettingsWork.Printer == PRINTER_MARLO && MarloPageBorderless();
}

// Shared by the page-size check box and the two position buttons; the kind of the row selects the
// branch. Borderless printing overrides them all: the text changes and the page size and offset
// fields are disabled, while the stored choices remain.
int PageDimensionsHandler(HWND dialog, ControlBinding* row, int phase) {
  bool borderless = BorderlessInForce();
  char text[256];
  if (LoadStringA(gResourceInstance, borderless ? IDS_BORDERLESS_IN_EFFECT : IDS_ENTER_PAGE_DIMENSIONS, text,
                  sizeof text) > 0)
    SetDlgItemTextA(dialog, 2990, text);
  EnableWindow(GetDlgItem(dialog, 286), !borderless);
  if (row->kind == BIND_KIND_RADIO) {
    if (phase == 1) StoreBindingNumber(row, row->value, row->controlId);
    CheckRadioButton(dialog, 287, 288, BindingNumber(row, row->value));
    // A disabled button means that no page size is in use. The offset fields then stay as the
    // check box branch left them, so that the position choice does not enable them.
    if (!IsWindowEnabled(GetDlgItem(dialog, row->controlId))) return 1;
    bool upperLeft = BindingNumber(row, row->value) == POSITION_UPPER_LEFT && !borderless;
    EnableControls(dialog, {IDC_PRINTER_IN_LABEL, 233, IDC_PRINTER_DOWN_LABEL, 234}, upperLeft);
    return 1;
  }
  // In phase 0 the shown value decides; in other phases the box itself is read, so the result does
  // not depend on whether sShown has been updated yet.
  bool usePage = (phase == 0 ? sShown.bUseStandardSize != 0 : CheckedBox(dialog, 286)) && !borderless;
  EnableControls(dialog, {IDC_PRINTER_WIDTH_LABEL, 266, IDC_PRINTER_HEIGHT_LABEL, 267, 287, 288}, usePage);
  bool upperLeft = usePage && sShown.PositionAtCenter == POSITION_UPPER_LEFT;
  EnableControls(dialog, {IDC_PRINTER_IN_LABEL, 233, IDC_PRINTER_DOWN_LABEL, 234}, upperLeft);
  return 1;
}

int AutoDeleteHandler(HWND dialog, ControlBinding* row, int phase) {
  // The row of check box 5001 sets up the whole group in phase 0, so the buttons have nothing to
  // do then.
  if (row->kind == BIND_KIND_RADIO && phase == 0) return 1;
  bool on;
  if (row->kind == BIND_KIND_RADIO) {
    // Stored first, because selected is read from sShown.DeleteCommand below, the value these
    // button rows are bound to.
    StoreBindingNumber(row, row->value, row->controlId);
    on = sShown.AutoDelete != 0;
  } else {
    on = phase == 0 ? sShown.AutoDelete != 0 : CheckedBox(dialog, 5001);
    EnableControls(dialog, {IDC_PRINTER_GROUP_DELETE, IDC_PRINTER_DELETE_TEXT, 5002, 5003, 5004,
                            IDC_PRINTER_FILES_LABEL, IDC_PRINTER_PERCENT_LABEL},
                   on);
  }
  int selected = sShown.DeleteCommand;
  // Each edit field belongs to one button: the count 5005 to 5003, the free space 5006 to 5004.
  // Button 5002 enables neither.
  EnableWindow(GetDlgItem(dialog, 5005), on && selected == 5003);
  EnableWindow(GetDlgItem(dialog, 5006), on && selected == 5004);
  if (selected >= 5002 && selected <= 5004) CheckRadioButton(dialog, 5002, 5004, selected);
  return 1;
}

// The widest page the sheet's printer takes (0: no limit).
static int32_t SheetWidthLimit() {
  // Reads the working printer type, so the limit suits the printer the sheet is editing, in 1/100
  // pt.
  switch (gPrinterSettingsWork.Printer) {
  case PRINTER_VLN:
  case PRINTER_CMYKTIFF:
  case PRINTER_QUOREL: return 0;
  case PRINTER_MARLO:
    // A model limit of 0 is not passed on, because callers would take it as unlimited; the default
    // of 72 * 7200 applies instead.
    if (int limit = MarloModelMaxWidth(MarloModel)) return limit;
    return 518400; // 72 in
  default: return gMaxPrintWidth;
  }
}

// The printer row shows one item, the sheet's printer type, so that its
// apply keeps the type.
static void PreparePrinterRow() {
  ControlBinding& row = kPrinterOptionsTable[ROW_PRINTER_TYPE];
  GetPrinterMakerName(gPrinterSettingsWork.Printer, sPrinterTypeText, sizeof sPrinterTypeText);
  // A combo row yields minimum plus the selected index kept in width. With the type as minimum and
  // index 0, the single item reads back as the same printer type.
  row.minimum = gPrinterSettingsWork.Printer;
  row.width = 0;
}

static void ShowPrinterAndPort(HWND dialog) {
  char name[128] = "", text[256] = "";
  PrinterDefinition* definition = FindPrinterDefinition(name);
  if (definition) FormatPrinterModelName(definition, text, 0, sizeof text);
  lstrcpynA(sPrinterName, text, sizeof sPrinterName);
  SetDlgItemTextA(dialog, 2976, sPrinterName);
  lstrcpynA(text, GetPortNameText(PORT_NONE), sizeof text);
  SetFirstLetterCase(text, 1, 0);
  SetDlgItemTextA(dialog, 2994, definition ? definition->portName : text);
}

static void SetHeavyFont(HWND dialog) {
  // Starts from the control's own font, so face and height stay the same and only the weight
  // changes. If any step fails, the controls keep the font they have.
  HFONT font = (HFONT)SendDlgItemMessageA(dialog, 2976, WM_GETFONT, 0, 0);
  LOGFONTA face;
  if (!font || !GetObjectA(font, sizeof face, &face)) return;
  face.lfWeight = 900;
  sHeavyFont = CreateFontIndirectA(&face);
  if (!sHeavyFont) return;
  SendDlgItemMessageA(dialog, 2976, WM_SETFONT, (WPARAM)sHeavyFont, FALSE);
  SendDlgItemMessageA(dialog, 2994, WM_SETFONT, (WPARAM)sHeavyFont, FALSE);
}

// Handles the notifications common to both pages that share the table. Results go through
// DWLP_MSGRESULT because a property sheet reads them there; returning TRUE only says that the
// notification was handled.
static INT_PTR PageNotify(HWND dialog, const NMHDR* note, int helpContext, bool applies) {
  ControlBinding* table = kPrinterOptionsTable;
  int count = COUNT(kPrinterOptionsTable);
  switch (note->code) {
  case PSN_KILLACTIVE:
    SendMessageA(dialog, WM_NEXTDLGCTL, 0, FALSE); // a pending edit is read back
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, FALSE);
    return TRUE;
  case PSN_APPLY:
    // The table covers the rows of both pages, so one page applies it for both. The General page
    // passes true and the File deletion page false; otherwise the rows and the family step would
    // be applied twice.
    if (applies) HandleDialogCommand(dialog, MAKEWPARAM(IDOK, PAGE_COMMAND_MARK), 0, table, count);
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
  case PSN_RESET:
    if (applies) HandleDialogCommand(dialog, MAKEWPARAM(IDCANCEL, PAGE_COMMAND_MARK), 0, table, count);
    return TRUE;
  case PSN_HELP:
    gHelpContext = (uint16_t)helpContext;
    HandleDialogCommand(dialog, MAKEWPARAM(4, PAGE_COMMAND_MARK), 0, table, count);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK PrinterOptionsPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  ControlBinding* table = kPrinterOptionsTable;
  int count = COUNT(kPrinterOptionsTable);
  switch (message) {
  case WM_INITDIALOG: {
    BeginTableDialog(dialog, 8, kPrinterOptionsLabels, COUNT(kPrinterOptionsLabels), table, count, 0);
    SetHeavyFont(dialog);
    RefreshPortCounts();
    // The printer row and the width maximum must be ready before ShowTableDialog reads the table.
    // The working width is cut to the maximum first as well, so the field does not open with a
    // value beyond its own limit.
    PreparePrinterRow();
    int32_t limit = SheetWidthLimit();
    table[ROW_WIDTH].maximum = limit;
    if (limit > 0 && gPrinterSettingsWork.CurrImageArea[0] > limit) gPrinterSettingsWork.CurrImageArea[0] = limit;
    ShowTableDialog(dialog, table, count);
    ShowPrinterAndPort(dialog);
    SetFocus(GetDlgItem(dialog, 233));
    // FALSE tells the dialog manager to keep the focus just set.
    return FALSE;
  }
  case WM_NOTIFY: {
    const NMHDR* note = (const NMHDR*)lParam;
    if (note->code == PSN_SETACTIVE) {
      // Both pages use the same table, so the unit controls are collected anew for whichever page
      // becomes active.
      CollectUnitControls(table, count);
      // The Marlo page may have switched borderless printing since this page was last seen; phase
      // 0 updates the text and the enabled fields.
      if (gPrinterSettingsWork.Printer == PRINTER_MARLO) PageDimensionsHandler(dialog, &table[ROW_USE_PAGE], 0);
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
      return TRUE;
    }
    return PageNotify(dialog, note, 8, true);
  }
  case WM_COMMAND: return HandleDialogCommand(dialog, wParam, lParam, table, count);
  case WM_DESTROY:
    if (sHeavyFont) DeleteObject(sHeavyFont);
    sHeavyFont = nullptr;
    return FALSE;
  }
  return FALSE;
}

INT_PTR CALLBACK FileDeletionPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  ControlBinding* table = kPrinterOptionsTable;
  int count = COUNT(kPrinterOptionsTable);
  switch (message) {
  case WM_INITDIALOG: {
    gRestartSettingChanged = 0;
    LoadDialogLabels(dialog, kPrinterOptionsLabels, COUNT(kPrinterOptionsLabels));
    // The General page may have changed the printer and unit choices: they stay.
    uint16_t printerIndex = table[ROW_PRINTER_TYPE].width, unitIndex = table[ROW_UNITS].width;
    ShowDialogControls(dialog, table, count);
    // Put back after ShowDialogControls, since width holds the selected index of a combo row and
    // the sheet reads the choices from there.
    table[ROW_PRINTER_TYPE].width = printerIndex;
    table[ROW_UNITS].width = unitIndex;
    return FALSE;
  }
  case WM_NOTIFY: {
    const NMHDR* note = (const NMHDR*)lParam;
    if (note->code == PSN_SETACTIVE) {
      // The unit chosen on the General page shows at once; the active Units
      // change only when the sheet is confirmed.
      int unit = table[ROW_UNITS].width + table[ROW_UNITS].minimum;
      CollectUnitControls(table, count);
      // Set before the refresh, so that the dialog's unit and the unit shown in the fields agree.
      gDialogUnit = (uint16_t)unit;
      RefreshUnitControls(dialog, unit);
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
      return TRUE;
    }
    return PageNotify(dialog, note, 139, false);
  }
  case WM_COMMAND: return HandleDialogCommand(dialog, wParam, lParam, table, count);
  }
  return FALSE;
}

// After the table: the units choice and the family page.
static void AfterPrinterRows(HWND dialog, ControlBinding*, int) { ApplyMarloSetupPage(dialog); }

// A port the current port list no longer holds becomes LPT1.
static void CheckWorkingPort() {
  RefreshPortCounts();
  // LPT is stored as 250 plus the port id. Ports in fixed ranges are checked by id, the others
  // against the current counts: with two Windows printers, the ids PORT_WINDOWS_FIRST and the next
  // one pass, and a third becomes LPT1. The counts are refreshed first for that reason.
  int port = gPrinterSettingsWork.LPT - 250;
  bool known = (port >= PORT_LPT1 && port <= PORT_NONE) ||
               (port >= PORT_HIGH_SPEED_1 && port <= PORT_HIGH_SPEED_2 && port - PORT_HIGH_SPEED_1 < gPortCounts[0]) ||
               (port == PORT_TCPIP && gPortCounts[1] > 0) ||
               (port >= PORT_WINDOWS_FIRST && port - PORT_WINDOWS_FIRST < gPortCounts[2]);
  if (!known) gPrinterSettingsWork.LPT = 250 + PORT_LPT1;
}

static bool IsContoneType(int type) { return type == PRINTER_LIGHTJET || type == PRINTER_LAMBDA; }

// The interpreter's colour output that the working printer type takes; true
// when it had to change (reported once).
static bool MatchColourOutput(int typeBefore) {
  int type = gPrinterSettingsWork.Printer;
  int fits = (type == PRINTER_VLN || type == PRINTER_CMYKTIFF) ? CMYK_OUTPUT : IsContoneType(type) ? RGB_OUTPUT
                                                                                                   : CMYK_OUTPUT;
  // The output is adjusted only when the choice crosses between contone and other printers, so a
  // setting made by hand survives a change within one kind. VLN and CMYK TIFF are the exception
  // and need CMYK in any case. Going from HP to Lambda with 354 set gives 355.
  bool switched = IsContoneType(type) != IsContoneType(typeBefore);
  bool tiffPrinter = (type == PRINTER_VLN || type == PRINTER_CMYKTIFF) && gJawsOptsWork.CMYK != CMYK_OUTPUT;
  if (!(switched && gJawsOptsWork.CMYK != fits) && !tiffPrinter) return false;
  gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
  ReportJobError(IDS_POSTSCRIPT_COLOR_CHANGED, IDS_CAPTION_ENVIRONMENT, 0, 0);
  // Changes the working copy only. The caller makes it active with ExchangeJawsOptsSettings(0)
  // after the printer settings.
  gJawsOptsWork.CMYK = (int16_t)fits;
  return true;
}

int ShowPrinterSettingsSheet() {
  RegisterDialogTable({kPrinterOptionsTable, DIALOG_KIND_PRINTER_SETTINGS, nullptr, nullptr, AfterPrinterRows, nullptr});
  CheckWorkingPort();
  // Taken from the active setting before the sheet opens, as the starting point for
  // MatchColourOutput.
  int typeBefore = Printer;
  SheetPage pages[3] = {{IDD_PRINTER_GENERAL, IDS_TAB_GENERAL, PrinterOptionsPageProc},
                        {IDD_PRINTER_MARLO_SETUP, IDS_TAB_MARLO_SETUP, MarloSetupDlgProc},
                        {IDD_PRINTER_FILE_DELETION, IDS_TAB_FILE_DELETION, FileDeletionPageProc}};
  // Without the Marlo page's template the sheet has the other two.
  int count = 0;
  // Packs the pages in place. count never runs ahead of the page being read, so an entry is
  // written only to its own slot or an earlier one already visited.
  for (const SheetPage& page : pages)
    if (FindResourceA(gResourceInstance, MAKEINTRESOURCEA(page.templateId), (LPCSTR)RT_DIALOG))
      pages[count++] = page;
  if (!ShowOptionSheet(pages, count, IDS_TITLE_PRINTER_SETTINGS, nullptr)) return 0;
  bool colourChanged = MatchColourOutput(typeBefore);
  // During a run the confirmed values stay in the working copies, and the active settings that the
  // run reads are left alone. The result is still 1, because the sheet was confirmed.
  if (ProcessingRuns()) return 1; // the end of the run applies
  ExchangePrinterSettings(0);
  if (colourChanged) ExchangeJawsOptsSettings(0);
  return 1;
}

void ApplyPostedPrinterSettings() {
  // Tested again here because a new run may have started between the posting of the request and
  // its arrival. In that case nothing is applied now and the working copies keep the values.
  if (!ProcessingRuns()) ExchangePrinterSettings(0);
}
