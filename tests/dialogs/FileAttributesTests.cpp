// The File Attributes dialog and the File Information window on real layout
// items, driven by messages as an operator would: the shown scales in the
// physical form, their read-back rules (linked, independent, typed sizes in
// each unit, Reset Scaling, quarter turns), what OK and Cancel leave in the
// item, the retarget test of the job-queue window; the window's job lines
// for real jobs (a PostScript job, a three-page PDF made by Ghostscript, a
// cropped and a tiled item, the compact form), its buttons' commands, its
// Tab order, and a refresh while a modal dialog is open.
#include <catch2/catch.hpp>
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsInternal.h"
#include "layout/LayoutModel.h"
#include "layout/Tiling.h"
#include "pipeline/JobFile.h"
#include "pipeline/ReaderServices.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include "support/DialogDriver.h"
#include "support/TestFiles.h"
#include <memory>
#include <string.h>
#include <string>
#include <vector>

namespace {

// Returns "" for a missing control as well as for an empty one, since the buffer starts empty;
// longer texts are cut at 255 characters.
std::string Field(HWND dialog, int id) {
  char text[256] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// A raster job of w x h pixels at dpi placed as a layout item, and the
// request File Attributes and File Information work on. The output runs at
// outputDpi; lengths show in inches.
struct PlacedJob {
  std::unique_ptr<LayoutItem> item{new LayoutItem()};
  PrintRequest request{};
  // These initialisers run before the constructor body overwrites the globals, so they hold the
  // values from before this job, which the destructor puts back.
  uint32_t savedResolution[2] = {gOutputResolution[0], gOutputResolution[1]};
  int16_t savedUnits = Units, savedScalingUnits = ScalingUnits;

  // The records and the page extent get the same size in their own units: 600 x 300 pixels at 300
  // dpi are 2.0 x 1.0 inches in the job record and 14400 x 7200 hundredths of a point in the
  // extent. The extent is integer arithmetic and multiplies before it divides, so fractions of an
  // inch survive.
  PlacedJob(int w, int h, int dpi, int outputDpi = 300) {
    gResourceInstance = GetModuleHandleA(nullptr);
    gOutputResolution[0] = gOutputResolution[1] = (uint32_t)outputDpi;
    Units = ScalingUnits = UNITS_INCHES;
    LayoutItem& i = *item;
    lstrcpynA(i.path, "C:\\jobs\\job.tif", sizeof i.path);
    // Index of the first character after the last backslash; "C:\jobs\" is 8 characters long, so
    // this has to change with the path.
    i.nameOffset = 8;
    i.gridCell = -1;
    i.jobRecord.kind = JOB_RASTER | JOB_RGB;
    i.jobRecord.xDpi = i.jobRecord.yDpi = (int16_t)dpi;
    i.jobRecord.pixelWidth = i.jobRecord.outputWidth = (uint32_t)w;
    i.jobRecord.lines = i.jobRecord.outputLines = (uint32_t)h;
    i.jobRecord.width = (double)w / dpi, i.jobRecord.height = (double)h / dpi;
    // Three bytes a pixel for RGB, so 600 x 300 gives 540000. File Information shows offset plus
    // length as the file size, and tests choose these two to get a known sum.
    i.jobRecord.dataOffset = 8, i.jobRecord.dataLength = (uint32_t)(w * h * 3);
    i.jobHeader.pixelWidth = (uint32_t)w, i.jobHeader.lines = (uint32_t)h;
    i.jobHeader.resolutionUnit = 2;
    i.jobHeader.xResolution = i.jobHeader.yResolution = dpi;
    i.pageExtent.width = i.pageExtent.scaledWidth = (uint32_t)(w * 7200 / dpi);
    i.pageExtent.height = i.pageExtent.scaledHeight = (uint32_t)(h * 7200 / dpi);
    Point();
  }
  // Jobs in one scope nest: the later one saved what the earlier one had set, and it is destroyed
  // first, so the original values return last.
  ~PlacedJob() {
    gOutputResolution[0] = savedResolution[0], gOutputResolution[1] = savedResolution[1];
    Units = savedUnits, ScalingUnits = savedScalingUnits;
    gMessageBoxRecorder = nullptr;
  }
  // The request at the item (after its records were replaced).
  void Point() {
    // Header and record point into the item itself, so later edits of item->jobRecord are seen
    // through the request at once. Copies go back to 1, while the request's flags stay as they
    // are.
    request.item = item.get();
    request.header = &item->jobHeader;
    request.record = &item->jobRecord;
    request.copies = 1;
  }
  // Scales are hundredths of a percent in the stored form, which depends on the output resolution;
  // a stored 10000 is written as 0. The flag is set here but not cleared, so linked scales need an
  // item that does not carry it yet.
  void Scales(int32_t x, int32_t y, bool independent) {
    item->scaleX = item->scaleXSet = x;
    item->scaleY = item->scaleYSet = y;
    if (independent) item->flags |= ITEM_INDEPENDENT_SCALES;
  }
  // Runs File Attributes with the steps; the texts of the controls read by
  // a step before the last one land in shown.
  bool Run(std::vector<DialogStep> steps, std::vector<std::string>* boxes = nullptr) {
    // The driver must exist before the dialog opens, because ShowScaleRotDialog is modal and the
    // steps have to run before it returns.
    DialogDriver driver(std::move(steps), 30000);
    bool ran = driver.Run([&] { ShowScaleRotDialog(&request); });
    if (boxes) *boxes = driver.boxes;
    // Steps that leave the dialog open count as a failed run, whatever the driver reports.
    return ran && gScaleRotDialog == nullptr;
  }
};

// Reads the controls into a map of texts.
struct Shown {
  // Readings are appended, so one control may occur several times; the lookup searches from the
  // back and the latest reading wins.
  std::vector<std::pair<int, std::string>> texts;
  DialogStep Read(std::vector<int> ids) {
    // The step runs later, inside the dialog's message loop. The ids are copied because the
    // parameter is gone by then, and the captured pointer requires this object to outlive the run.
    return Call([this, ids](HWND dialog) {
      for (int id : ids) texts.push_back({id, Field(dialog, id)});
    });
  }
  std::string operator[](int id) const {
    for (auto it = texts.rbegin(); it != texts.rend(); ++it)
      if (it->first == id) return it->second;
    // Kept distinct from an empty text, so that a wrong id or a step that did not run can be told
    // from an empty control.
    return "(not read)";
  }
};

} // namespace

// The shown percentage is the stored scale times the job's resolution over the output's: 20000 *
// 300 / 600 = 10000, shown as 100. The other rows use 300 dpi for both, so there a stored 5000 is
// simply shown as 50.
TEST_CASE("File Attributes shows and reads back the scales by the rules of its edge cases") {
  struct Case {
    const char* name;
    int dpi, outputDpi;
    int32_t scaleX, scaleY;
    bool independent;
    std::vector<DialogStep> steps;
    const char* width;  // 576 afterwards
    const char* height; // 595 afterwards
  };
  // Each typed value is followed by Focus on another box, which ends the edit as an operator does
  // by leaving the field. The quarter turn (590) makes 50 and 200 into 200 and 50, the half turn
  // (591) does not; the linked row starts from a stored 0, which is 100 %.
  const Case cases[] = {
      {"a 300-dpi job printed at 600 dpi shows its stored 20000 as 100 %", 300, 600, 20000, 20000, false, {}, "100",
       "100"},
      {"0 typed in the width shows 100 %", 300, 300, 5000, 5000, false, {TypeText(576, "0"), Focus(577)}, "100",
       "100"},
      {"a quarter turn exchanges independent scales", 300, 300, 5000, 20000, true, {Click(590)}, "200", "50"},
      {"unchecking the independent box gives the height the width", 300, 300, 5000, 20000, true, {Click(596)}, "50",
       "50"},
      {"linked scales: the height follows the width", 300, 300, 0, 0, false, {TypeText(576, "75"), Focus(577)}, "75",
       "75"},
      {"Reset Scaling gives the job's own size", 300, 300, 5000, 20000, true, {Click(579)}, "100", "100"},
      {"a half turn keeps the scales", 300, 300, 5000, 20000, true, {Click(591)}, "50", "200"},
  };
  for (const Case& c : cases) {
    // Catch enters the test case again for each section and tells the sections of this loop apart
    // by name, so every row needs a name of its own.
    SECTION(c.name) {
      PlacedJob job(600, 300, c.dpi, c.outputDpi);
      job.Scales(c.scaleX, c.scaleY, c.independent);
      Shown shown;
      std::vector<DialogStep> steps = c.steps;
      // The boxes are read before Cancel, as the controls no longer exist once the dialog has
      // closed.
      steps.push_back(shown.Read({576, 595, 596}));
      steps.push_back(Command(IDCANCEL));
      REQUIRE(job.Run(steps));
      CHECK(shown[576] == c.width);
      CHECK(shown[595] == c.height);
      // Cancel leaves the item's scales as set (10000 stored as 0).
      CHECK(job.item->scaleXSet == (c.scaleX == 10000 ? 0 : c.scaleX));
      CHECK(job.item->scaleYSet == (c.scaleY == 10000 ? 0 : c.scaleY));
    }
  }
}

// The job is 1 inch wide, 7200 hundredths of a point, so 2 inches mean 200 % and 3.81 cm, which is
// 1.5 inches or 10800, means 150 %. The loop ties the dialog to SizeToScalePercent; the fixed
// numbers after it pin down that function itself.
TEST_CASE("a printed size typed in each unit gives the scale SizeToScalePercent gives") {
  struct Case {
    int unitIndex; // of the unit combo, from "points"
    const char* typed;
    int32_t length; // 1/100 pt
  };
  const Case cases[] = {
      {0, "144", 14400},   // points
      {2, "2", 14400},     // inches
      {4, "50.8", 14400},  // millimetres
      {5, "3.81", 10800},  // centimetres
  };
  for (const Case& c : cases) {
    CAPTURE(c.unitIndex, c.typed);
    PlacedJob job(300, 150, 300); // 1 x 0.5 inch
    Shown shown;
    // The unit is chosen first so that the number typed next is taken in it; moving to the scale
    // box then ends the edit, and only after that are the results read.
    REQUIRE(job.Run({Select(583, c.unitIndex), TypeText(577, c.typed), Focus(576), shown.Read({576, 595, 577}),
                     Command(IDCANCEL)}));
    int32_t expected = SizeToScalePercent(c.length, 300, 7200, 0, 0, 1);
    char text[32];
    // The scale is in hundredths of a percent, so dividing by 100 gives the text in the form of
    // the scale box.
    FormatLength(expected, 100, text, LENGTH_POINTS);
    CHECK(shown[576] == text);
    CHECK(shown[595] == text); // linked
  }
  // The rule itself: the job's own size at its resolution is 100 %, half of
  // a cropped half is 100 % again.
  uint32_t saved = gOutputResolution[0];
  // The jobs of the loop have restored the resolution by now, so it is set by hand. CHECK goes on
  // after a failure, unlike REQUIRE, so the restoring line below is still reached.
  gOutputResolution[0] = 600;
  // The full length is 100 %, and 600 / 300 doubles it to 20000. In the next line a crop of 5000
  // takes half of 7200 away, so a length of 3600 is 10000; a job length of 0 gives 0 rather than a
  // division by zero.
  CHECK(SizeToScalePercent(7200, 300, 7200, 0, 0, 1) == 20000);
  CHECK(SizeToScalePercent(3600, 600, 7200, 5000, 0, 1) == 10000);
  CHECK(SizeToScalePercent(7200, 600, 0, 0, 0, 1) == 0);
  gOutputResolution[0] = saved;
}

TEST_CASE("the scale forms convert by the ratio of the resolutions in floating point") {
  PlacedJob job(600, 300, 600, 300);
  // Both scales are converted in place and the return value is the new height, here 5000 * 300 /
  // 600 = 2500.
  int32_t w = 10000, h = 5000;
  // A 600-dpi job at 300 dpi: the ratio is 0.5, not 0 as an integer would make it.
  CHECK(ConvertScalesForResolution(&w, &h, 0, job.request.header, job.request.record, 0) == 2500);
  CHECK(w == 5000);
  // A last argument of 1 converts from the stored to the shown form and so undoes the call above:
  // 5000 * 600 / 300 = 10000.
  CHECK(ConvertScalesForResolution(&w, &h, 0, job.request.header, job.request.record, 1) == 5000);
  CHECK(w == 10000);
  // Axes of different resolutions follow the turn.
  job.item->jobRecord.yDpi = 150;
  w = h = 10000;
  // With a turn of 1 the width uses yDpi, 10000 * 300 / 150 = 20000, and the height uses xDpi,
  // 10000 * 300 / 600 = 5000.
  ConvertScalesForResolution(&w, &h, 1, job.request.header, job.request.record, 0);
  CHECK(w == 20000); // the job's y axis lies across
  CHECK(h == 5000);
  // Printer-ready data are never converted.
  job.item->jobRecord.kind = JOB_PRINTER_READY;
  // The record still says 600 dpi across, so a conversion would be noticed: it would make the
  // width 5000.
  w = h = 10000;
  ConvertScalesForResolution(&w, &h, 0, job.request.header, job.request.record, 0);
  CHECK(w == 10000);
}

TEST_CASE("OK writes the item's scales, rotation and copies; Cancel and clamping leave sound values") {
  SECTION("OK") {
    PlacedJob job(600, 300, 300, 600);
    job.Scales(20000, 20000, false);
    // The last Focus ends the edit of the copies before OK. Scales and rotation land in the item,
    // the copies in the request.
    REQUIRE(job.Run({TypeText(576, "50"), Focus(577), Click(591), TypeText(247, "3"), Focus(576), Command(IDOK)}));
    CHECK(job.item->scaleXSet == 10000 - 10000); // 50 % of a 300-dpi job at 600 dpi: one to one, stored as 0
    CHECK(job.item->scaleYSet == 0);
    CHECK(job.item->scaleX == 0);
    CHECK(job.item->setRotation == 180);
    CHECK(job.item->rotation == 180);
    CHECK(job.request.copies == 3);
  }
  SECTION("OK with a scale kept in the stored form") {
    // With equal resolutions the typed 40 % stays 4000 and does not become the special 0. The
    // scales are linked, so the quarter turn exchanges two equal values and only the rotation
    // shows it.
    PlacedJob job(600, 300, 300, 300);
    REQUIRE(job.Run({TypeText(576, "40"), Focus(577), Click(590), Command(IDOK)}));
    CHECK(job.item->scaleXSet == 4000);
    CHECK(job.item->scaleYSet == 4000);
    CHECK(job.item->setRotation == 90);
    CHECK(job.item->enteredScale[0] == 4000);
  }
  SECTION("Cancel") {
    PlacedJob job(600, 300, 300);
    job.Scales(5000, 5000, false);
    // Touches each kind of value before cancelling: scale, rotation, the independent box and the
    // copies. The box was off at the start, so its flag must still be clear afterwards.
    REQUIRE(job.Run({TypeText(576, "80"), Focus(577), Click(590), Click(596), TypeText(247, "4"), Focus(576),
                     Command(IDCANCEL)}));
    CHECK(job.item->scaleXSet == 5000);
    CHECK(job.item->scaleYSet == 5000);
    CHECK(job.item->setRotation == 0);
    CHECK((job.item->flags & ITEM_INDEPENDENT_SCALES) == 0);
    CHECK(job.request.copies == 1);
  }
  SECTION("copies above 999 are clamped with message 216") {
    PlacedJob job(600, 300, 300);
    std::vector<std::string> boxes;
    // OK still closes the dialog after the message, with 999 in place of the typed 1000.
    REQUIRE(job.Run({TypeText(247, "1000"), Focus(576), Command(IDOK)}, &boxes));
    REQUIRE(boxes.size() == 1);
    char text[128];
    // The expected text comes from the same string resource, so rewording the message does not
    // break the test.
    LoadStringA(GetModuleHandleA(nullptr), IDS_VALUE_ABOVE_MAXIMUM, text, sizeof text);
    CHECK(boxes[0] == text);
    CHECK(job.request.copies == 999);
  }
  SECTION("Print applies and asks for the print") {
    PlacedJob job(600, 300, 300);
    // No OK or Cancel follows: button 597 has to close the dialog by itself, or Run fails. It
    // writes the scale as OK does.
    REQUIRE(job.Run({TypeText(576, "25"), Focus(577), Click(597)}));
    CHECK((job.request.flags & PRINTREQ_PRINT) != 0);
    CHECK(job.item->scaleXSet == 2500);
  }
}

TEST_CASE("another queue entry opened meanwhile retargets File Attributes, which reports edits only") {
  PlacedJob job(600, 300, 300, 600);
  job.Scales(20000, 20000, false);
  // Both start at -1, a value neither check accepts, so a step that did not run is caught.
  int before = -1, after = -1;
  char path[MAX_PATH] = "";
  // The same call is made before and after an edit. The first returns 0 as nothing has changed;
  // the second returns 1, and by then the path buffer, empty at the start, names the edited item
  // and the request carries the new position 7.
  REQUIRE(job.Run({Call([&](HWND) { before = RetargetScaleRotDialog(path, 7, 1); }), TypeText(576, "60"),
                   Focus(577), Call([&](HWND) { after = RetargetScaleRotDialog(path, 7, 1); }),
                   Command(IDCANCEL)}));
  CHECK(before == 0);
  CHECK(after == 1);
  CHECK(std::string(path) == job.item->path);
  CHECK((job.request.flags & (PRINTREQ_OTHER | PRINTREQ_OTHER_DONE)) == (PRINTREQ_OTHER | PRINTREQ_OTHER_DONE));
  CHECK(job.request.otherPosition == 7);
  // Not open: nothing to retarget.
  CHECK(RetargetScaleRotDialog(path, 1, 0) == 0);
}

// ---- File Information ---------------------------------------------------------------

namespace {

// The lines of the File Information window on the request, and the window
// closed again.
std::vector<std::string> FileInfoLines(PrintRequest* request) {
  ShowFileInfoWindow(request);
  HWND window = gFileInfoWindow;
  std::vector<std::string> lines;
  // The order is that of the indices used in the tests. With a page, tile or crop, index 1 is that
  // line and the file size is at 7; in the compact form all lines after the name move up by one,
  // so the size is at 6 and 7 is empty.
  for (int id : {176, 192, 178, 182, 185, 188, 189, 401}) lines.push_back(Field(window, id));
  CloseFileInfoWindow();
  return lines;
}

// A job identified by the readers, placed as an item of page `page`.
void Identify(PlacedJob* job, const std::string& path, int page = 0) {
  // The readers get a writable copy of the path, and the item takes its path from that copy
  // afterwards, so any change they make to it, such as upper case, reaches the item.
  char name[256];
  lstrcpynA(name, path.c_str(), sizeof name);
  JobPageInfo pages = {};
  JobPageExtent extent = {};
  LayoutItem& item = *job->item;
  REQUIRE(IdentifyJobFile(name, &item.jobHeader, &item.jobRecord, &pages, &extent, 0) != 0);
  lstrcpynA(item.path, name, sizeof item.path);
  // Needs a path with a backslash. The buffer holds at most 255 characters, so the offset fits
  // into the 8-bit field.
  item.nameOffset = (uint8_t)(strrchr(item.path, '\\') - item.path + 1);
  item.pageExtent = extent;
  item.pageCount = (int32_t)pages.pageCount;
  // Counted from 0, while the window counts from 1: index 1 of a three-page job reads "2 of 3".
  item.pageIndex = page;
  job->Point();
}

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// not scanned.
bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

} // namespace

TEST_CASE("file sizes show a comma before every group of three digits from five digits on") {
  // 1234 and 12345 lie on either side of the limit for commas; the last value is the largest
  // 32-bit number.
  const struct {
    uint32_t value;
    const char* text;
  } cases[] = {{0, "0"}, {1234, "1234"}, {12345, "12,345"}, {123456, "123,456"}, {12345678, "12,345,678"},
               {4294967295u, "4,294,967,295"}};
  for (const auto& c : cases) {
    char text[32];
    FormatGroupedNumber(c.value, text, sizeof text);
    CHECK(std::string(text) == c.text);
  }
}

TEST_CASE("File Information describes real jobs, moving the lines up when there is no page line") {
  gResourceInstance = GetModuleHandleA(nullptr);
  std::string folder = HostScratchFolder("fileinfo");
  SECTION("a raster job: the compact form") {
    PlacedJob job(600, 300, 300);
    // Makes offset plus length exactly 12345678: the length is 540000, so the offset becomes
    // 11805678. No file of that size has to exist.
    job.item->jobRecord.dataOffset = 12345678 - job.item->jobRecord.dataLength;
    std::vector<std::string> lines = FileInfoLines(&job.request);
    CHECK(lines[0] == "File: JOB.TIF");
    CHECK(StartsWith(lines[1], "File type: "));
    CHECK(lines[2] == "Original dimensions: 2i x 1i");
    CHECK(lines[3] == "Print size: 2i x 1i");
    CHECK(lines[4] == "Pixels: 600 x 300");
    CHECK(lines[5] == "Resolution: 300 x 300 ppi");
    CHECK(lines[6] == "File size: 12,345,678");
    CHECK(lines[7] == "");
  }
  SECTION("a PostScript job") {
    std::string ps = folder + "one.ps";
    // The bounding box of 144 x 72 points is what makes the 2 x 1 inches expected below.
    WriteFileContents(WinPath(ps), "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 144 72\n%%EndComments\n"
                                   "0 0 0 1 setcmykcolor 10 10 50 50 rectfill showpage\n");
    // The 1 x 1 size is a placeholder that Identify replaces with what the readers find.
    PlacedJob job(1, 1, 300);
    Identify(&job, WinPath(ps));
    std::vector<std::string> lines = FileInfoLines(&job.request);
    CHECK(lines[0] == "File: ONE.PS");
    CHECK(lines[1].find("PostScript") != std::string::npos);
    CHECK(lines[2] == "Original dimensions: 2i x 1i");
    CHECK(StartsWith(lines[6], "File size: "));
    CHECK(lines[7] == "");
  }
  SECTION("page 2 of a three-page PDF made by Ghostscript") {
    std::string ps = folder + "three.ps", pdf = folder + "three.pdf";
    // A page of 216 x 144 points is 3 x 2 inches. The loop emits three pages, and pop discards its
    // counter, which would otherwise stay on the stack.
    WriteFileContents(WinPath(ps), "%!PS\n<< /PageSize [216 144] >> setpagedevice\n"
                                   "1 1 3 { pop 0 0 0 1 setcmykcolor 10 10 50 50 rectfill showpage } for\n");
    REQUIRE(RunHost("gs -q -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o '" + pdf + "' '" + ps + "'") == 0);
    PlacedJob job(1, 1, 300);
    Identify(&job, WinPath(pdf), 1);
    REQUIRE(job.item->pageCount == 3);
    std::vector<std::string> lines = FileInfoLines(&job.request);
    CHECK(lines[0] == "File: THREE.PDF"); // the readers keep the path upper case
    CHECK(lines[1].find("2 of 3") != std::string::npos);
    CHECK(lines[2].find("PDF") != std::string::npos);
    CHECK(lines[3] == "Original dimensions: 3i x 2i");
    CHECK(StartsWith(lines[7], "File size: "));
  }
  SECTION("a cropped item prints the crop") {
    PlacedJob job(600, 300, 300);
    // Half of each side at 200 % is the original size again, 2 * 0.5 * 2 = 2 inches, while the
    // pixel line keeps the whole job. Only scaleX and scaleY are set, so the print size must come
    // from them and not from the Set pair.
    job.item->crop = {0, 0, 5000, 5000};
    job.item->scaleX = job.item->scaleY = 20000;
    job.item->jobRecord.dataLength = 1234 - job.item->jobRecord.dataOffset;
    std::vector<std::string> lines = FileInfoLines(&job.request);
    CHECK(lines[1] == ""); // not one of several tiles
    CHECK(lines[3] == "Original dimensions: 2i x 1i");
    CHECK(lines[4] == "Print size: 2i x 1i");
    CHECK(lines[5] == "Pixels: 600 x 300");
    CHECK(lines[7] == "File size: 1234");
  }
  SECTION("a tiled item names its tile") {
    PlacedJob job(600, 300, 300);
    // One allocation holds the table followed directly by its four records. The vector owns it and
    // the item merely points into it, so it has to live until the lines have been read.
    std::vector<uint8_t> block(sizeof(TileTable) + 4 * sizeof(TileRecord));
    TileTable* table = (TileTable*)block.data();
    table->count = 4;
    table->columns = table->rows = 2;
    table->records = (TileRecord*)(table + 1);
    // Columns vary fastest: i = 2 gives x = 0, y = 5000, the first tile of the second row. Index 2
    // is shown as tile 3.
    for (int i = 0; i < 4; i++) table->records[i].crop = {(uint16_t)(i % 2 * 5000), (uint16_t)(i / 2 * 5000), 5000, 5000};
    job.item->tileTable = table;
    job.item->tileIndex = 2;
    job.item->flags |= ITEM_TILED;
    std::vector<std::string> lines = FileInfoLines(&job.request);
    CHECK(lines[1] == "Tile: 3 of 4");
    // Half of 2 x 1 inches. The item's own crop is not set, so the size must come from the tile
    // table.
    CHECK(lines[4] == "Print size: 1i x 0.50i");
  }
}

namespace {

// The main window's commands that the window's actions post.
struct CommandRecorder {
  HWND window = nullptr, savedMain = gMainWindow;
  // Static because the window procedure has no object to write to; the list is shared by all
  // recorders and is therefore cleared by each new one.
  static std::vector<std::pair<WORD, LPARAM>>& Commands() {
    static std::vector<std::pair<WORD, LPARAM>> commands;
    return commands;
  }
  static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) Commands().push_back({LOWORD(wParam), lParam});
    return DefWindowProcA(w, message, wParam, lParam);
  }
  CommandRecorder() {
    WNDCLASSA type = {};
    type.lpfnWndProc = Proc;
    type.hInstance = GetModuleHandleA(nullptr);
    type.lpszClassName = "QmCommandRecorder";
    // From the second recorder on this fails because the class already exists; the result is
    // ignored, as the earlier registration has the same procedure.
    RegisterClassA(&type);
    window = CreateWindowA("QmCommandRecorder", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
    gMainWindow = window;
    Commands().clear();
  }
  ~CommandRecorder() {
    // Closed while the recorder is still the main window, so that nothing is sent to the restored
    // one.
    CloseFileInfoWindow();
    gMainWindow = savedMain;
    DestroyWindow(window);
  }
  // Commands are posted, so they arrive only when messages are pumped. Twenty rounds with a short
  // sleep also catch messages posted while others are handled.
  static void Pump() {
    MSG message;
    for (int i = 0; i < 20; i++) {
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // A message the dialog has taken must not be dispatched a second time. The handle is
        // tested for each message because one of them may close the window.
        if (gFileInfoWindow && IsDialogMessageA(gFileInfoWindow, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
      Sleep(5);
    }
  }
};

} // namespace

TEST_CASE("File Information's buttons run their commands once the window has closed") {
  struct Case {
    const char* name;
    int button;
    bool jobRuns;
    WORD command; // 0: none
    bool withRequest;
  };
  // The last row guards the starting value: the window opens with action 409, which would print if
  // closing by OK did not clear it.
  const Case cases[] = {
      {"Scale&Rot opens File Attributes on the request", 404, false, CMD_SCALE_ROTATE, true},
      {"Display displays the job", 414, false, CMD_DISPLAY, false},
      {"Display while a job runs does nothing", 414, true, 0, false},
      {"OK prints nothing although the pending action starts as print", IDCANCEL, false, 0, false},
  };
  for (const Case& c : cases) {
    SECTION(c.name) {
      CommandRecorder recorder;
      PlacedJob job(600, 300, 300);
      ShowFileInfoWindow(&job.request);
      REQUIRE(gFileInfoWindow);
      CHECK(gPendingFileInfoAction == 409);
      // No job thread exists; the flag alone makes the window believe one runs. It stays set
      // through the pumping and is restored before the checks, where a REQUIRE could leave the
      // section.
      int32_t running = gJobThreadRunning;
      gJobThreadRunning = c.jobRuns;
      SendDlgItemMessageA(gFileInfoWindow, c.button, BM_CLICK, 0, 0);
      CommandRecorder::Pump();
      gJobThreadRunning = running;
      CHECK(gFileInfoWindow == nullptr);
      CHECK(gPendingFileInfoAction == 0);
      auto& commands = CommandRecorder::Commands();
      if (!c.command) {
        CHECK(commands.empty());
      } else {
        REQUIRE(commands.size() == 1);
        CHECK(commands[0].first == c.command);
        CHECK(commands[0].second == (c.withRequest ? (LPARAM)&job.request : 0));
      }
    }
  }
}

TEST_CASE("each pending File Information action becomes its main-window command") {
  const struct {
    uint16_t action;
    WORD command;
    LPARAM parameter;
  } cases[] = {{402, CMD_OPEN, 0},          {405, CMD_SET_POSITION, 0},        {406, CMD_RELAYOUT, 0},
               {407, CMD_REMOVE_FROM_LAYOUT, 0}, {408, CMD_CLEAR_LAYOUT, 0x21}, {409, CMD_PRINT, 0},
               {410, CMD_CONVERT_TO_TIFF, 0}, {411, CMD_CONVERT_TO_CT, 0},      {412, CMD_CONVERT_AS_TIFF, 0},
               {413, CMD_CONVERT_AS_CT, 0},  {0, 0, 0}};
  CommandRecorder recorder;
  PrintRequest request = {};
  for (const auto& c : cases) {
    CAPTURE(c.action);
    CommandRecorder::Commands().clear();
    // The action is set directly, without a window. RunFileInfoCommand must use it up, leaving 0,
    // and an action of 0 posts nothing.
    gPendingFileInfoAction = c.action;
    RunFileInfoCommand(&request);
    CommandRecorder::Pump();
    CHECK(gPendingFileInfoAction == 0);
    auto& commands = CommandRecorder::Commands();
    if (!c.command) {
      CHECK(commands.empty());
      continue;
    }
    REQUIRE(commands.size() == 1);
    CHECK(commands[0].first == c.command);
    CHECK(commands[0].second == c.parameter);
  }
}

TEST_CASE("Tab moves between the File Information window's buttons") {
  CommandRecorder recorder;
  PlacedJob job(600, 300, 300);
  ShowFileInfoWindow(&job.request);
  HWND window = gFileInfoWindow;
  REQUIRE(window);
  ShowWindow(window, SW_SHOW);
  // Each Tab starts from the control that has the keyboard, so the first one must be set.
  SetFocus(GetDlgItem(window, IDCANCEL));
  std::vector<int> order;
  for (int i = 0; i < 3; i++) {
    // The key is handed straight to the dialog code instead of being posted, so the focus has
    // moved when the call returns. Three Tabs from OK visit 404 and 414 and come back to OK, which
    // shows there is no fourth stop.
    MSG tab = {GetFocus(), WM_KEYDOWN, VK_TAB, 0};
    CHECK(IsDialogMessageA(window, &tab));
    order.push_back(GetDlgCtrlID(GetFocus()));
  }
  CHECK(order == std::vector<int>{404, 414, IDCANCEL});
}

TEST_CASE("refreshing File Information while File Attributes is open keeps that dialog's values and unit") {
  CommandRecorder recorder;
  PlacedJob attributes(600, 300, 300);
  attributes.Scales(5000, 5000, false);
  // Differs from the first job in size and has no scale set, so values leaking from it into the
  // open dialog would be seen.
  PlacedJob other(300, 300, 150);
  Shown shown;
  // Both the opening and the refresh happen inside a step, while the modal dialog is running. The
  // unit is changed only afterwards, which forces the lengths to be computed anew from what the
  // dialog still holds.
  REQUIRE(attributes.Run({Call([&](HWND) {
                            ShowFileInfoWindow(&other.request);
                            // A new current item refreshes the window.
                            SendMessageA(gFileInfoWindow, WM_INITDIALOG, 0, (LPARAM)&other.request);
                          }),
                          Select(583, 4), shown.Read({576, 577, 578}), Command(IDCANCEL)}));
  CHECK(shown[576] == "50");
  CHECK(shown[577] == "25.40mm"); // 2 inches at 50 %, redrawn in millimetres
  CHECK(shown[578] == "12.70mm");
  CHECK(attributes.item->scaleXSet == 5000);
}
