// "Import from PS": a PostScript job collected for its named colours takes
// the layout's place while it runs; its end reports the colours added and
// found, and puts the layout and the switches back.
#include <catch2/catch.hpp>
#include <string>
#include "LayoutTestSupport.h"
#include "support/LineRecorder.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestFiles.h"
#include "colour/SpotColours.h"
#include "dialogs/Dialogs.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"

namespace {

// Three bars, each 48 points wide, fill the 144 point box, each in a Separation space of its own.
// Finishing a scan of this file without calling RecordJobSpotColor reports 0 colours, so the tests
// hand the colours over themselves.
const char kThreeColourJob[] = "%!PS-Adobe-3.0\n"
                               "%%BoundingBox: 0 0 144 72\n"
                               "%%Pages: 1\n"
                               "%%EndComments\n"
                               "[/Separation (PANTONE 185 C) /DeviceCMYK {dup 0 exch 0.91 mul exch 0.76 mul 0}]\n"
                               "setcolorspace 1 setcolor 0 0 48 72 rectfill\n"
                               "[/Separation (Brand Green) /DeviceCMYK {dup 0.8 mul exch 0 exch 0.9 mul 0}]\n"
                               "setcolorspace 1 setcolor 48 0 48 72 rectfill\n"
                               "[/Separation (Brand Grey) /DeviceCMYK {0 0 0 4 -1 roll 0.5 mul}]\n"
                               "setcolorspace 1 setcolor 96 0 48 72 rectfill\n"
                               "showpage\n%%EOF\n";

struct ScanFixture {
  CurrentJob job;
  ScratchLayout scratch;
  MessageBoxRecorder boxes;
  LineRecorder lines;
  std::string folder = MakeScratchFolder("qmss");
  std::string tiff = BuildPath("fixtures/readers/tiff_rgb_lzw.tif");
  // The spot colour list is emptied here and again in the destructor, because the reported counts
  // depend on what it already holds. gUseLabForNamedColors starts at 1 so that the tests can tell
  // whether a collection puts it back.
  ScanFixture() {
    gResourceInstance = GetModuleHandleA(nullptr);
    FreeSpotColors(0);
    gSpotScanMode = 0;
    gSameSpotForAllSuffixes = 0;
    gUseLabForNamedColors = 1;
    SpotOverwrite = 0;
  }
  ~ScanFixture() {
    FreeSpotColors(0);
    gSpotScanMode = 0;
    gUseLabForNamedColors = 0;
    RemoveFolderTree(folder);
  }
  // IdentifyJobFile comes first because it is given the current job's globals to fill, and the
  // REQUIRE stops the test before an unrecognised file is placed. The path is cut to 255
  // characters by the buffer.
  int AddJob(const std::string& file) {
    char path[256];
    lstrcpynA(path, file.c_str(), sizeof path);
    REQUIRE(IdentifyJobFile(path, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0) != 0);
    return AddFileToLayout(path, false, false, nullptr, 0, false, false, false, true, nullptr);
  }
  // A missing line reads as empty text, so a report that was not written fails its CHECK instead
  // of indexing past the end.
  std::string Line(size_t i) const { return i < lines.lines.size() ? lines.lines[i].text : ""; }
};

} // namespace

TEST_CASE("A collected job reports the colours added and found, then the layout comes back", "[spotscan]") {
  ScanFixture f;
  REQUIRE(f.AddJob(f.tiff) == 0);
  SpotColorSpec known = {};
  known.inks[1] = 9100, known.inks[2] = 7600;
  REQUIRE(AddSpotColor(&known, "PANTONE 185 C"));
  // The count is set by hand to match the one colour added above; the 3 expected at the end is
  // this one plus the two new ones.
  gSpotColorCount = 1;
  std::string job = f.folder + "three.ps";
  REQUIRE(WriteFileContents(job, kThreeColourJob));

  REQUIRE(ScanJobForSpotColors(nullptr, job.c_str()) == 1);
  CHECK(gSpotScanMode == 1);
  REQUIRE(CountLayoutItems(nullptr) == 1);
  CHECK(std::string(LayoutItemAt(0)->path) == job);
  // The layout set aside does not appear among the saved layouts while the job runs.
  CHECK(gSavedLayouts == nullptr);
  CHECK(gSpotScanState.flags == JOB_SPOT_SAVED_LAB); // the switches before the collection

  // The job's named colours as the colour hooks hand them over.
  const uint8_t pantone[8] = {0, 232, 194, 0}, green[8] = {204, 0, 230, 0}, grey[8] = {0, 0, 0, 128};
  // The job's definition of the known colour differs a little: asked once, kept.
  f.boxes.answer = IDNO;
  // The stored ink is 9100, while the job's byte 232 of 255 comes to about 9098 on a scale of
  // 10000. The small difference is enough to raise the overwrite question, and the answer No comes
  // back as the result.
  CHECK(RecordJobSpotColor("PANTONE 185 C", 1, pantone) == IDNO);
  CHECK(RecordJobSpotColor("Brand Green", 1, green) == 1);
  CHECK(RecordJobSpotColor("Brand Grey", 1, grey) == 1);
  REQUIRE(f.boxes.boxes.size() == 1);
  CHECK(f.boxes.boxes[0].textId == IDS_OVERWRITE_SPOT);
  CHECK(GetSpotColorAt(FindSpotColor("PANTONE 185 C", 0))->inks[1] == 9100);
  CHECK(std::string(gSpotScanState.lastName) == "Brand Grey");

  FinishSpotColorScan();
  CHECK(gSpotScanMode == 0);
  CHECK(f.Line(0) == "2 spot color(s) added to spot color list.");
  // A colour the user chose to keep still counts as a duplicate found, not as one added.
  CHECK(f.Line(1) == "1 duplicate spot color(s) found (already defined in spot color list).");
  CHECK(gSpotColorCount == 3);
  CHECK(GetSpotColorAt(FindSpotColor("Brand Grey", 0)));
  CHECK(gUseLabForNamedColors == 1);
  REQUIRE(CountLayoutItems(nullptr) == 1);
  CHECK(std::string(LayoutItemAt(0)->path) == f.tiff);
  CHECK(gCurrentLayoutItem == 0);
  CHECK(gSavedLayouts == nullptr);
  CHECK(gShownSavedLayout == nullptr);
}

TEST_CASE("A collection over an empty layout leaves it empty; a raster file is refused", "[spotscan]") {
  ScanFixture f;
  std::string job = f.folder + "three.ps";
  REQUIRE(WriteFileContents(job, kThreeColourJob));
  REQUIRE(ScanJobForSpotColors(nullptr, job.c_str()) == 1);
  FinishSpotColorScan();
  // No colour was handed over between start and finish. The line for added colours is written even
  // for 0, the one for duplicates is not, hence a single line.
  CHECK(f.Line(0) == "0 spot color(s) added to spot color list.");
  CHECK(f.lines.lines.size() == 1);
  CHECK(CountLayoutItems(nullptr) == 0);

  REQUIRE(f.AddJob(f.tiff) == 0);
  // Empties the recorder so that the message looked for below can only come from the refused
  // raster file.
  f.boxes.boxes.clear();
  CHECK(ScanJobForSpotColors(nullptr, f.tiff.c_str()) == 0);
  CHECK(gSpotScanMode == 0);
  CHECK(f.boxes.Saw(IDS_INVALID_ILLUSTRATION));
  CHECK(gUseLabForNamedColors == 1);
  CHECK(CountLayoutItems(nullptr) == 1);
}

TEST_CASE("A collection whose job cannot enter the layout ends at once", "[spotscan]") {
  ScanFixture f;
  std::string job = f.folder + "three.ps";
  REQUIRE(WriteFileContents(job, kThreeColourJob));
  ScratchLayout none(0); // no layout buffer: the job cannot be added, the print would never start
  // The test never calls FinishSpotColorScan here, yet the report is written and the switches are
  // back: the failed start runs the end of the collection itself.
  CHECK(ScanJobForSpotColors(nullptr, job.c_str()) == 0);
  CHECK(gSpotScanMode == 0);
  CHECK(f.Line(0) == "0 spot color(s) added to spot color list.");
  CHECK(gUseLabForNamedColors == 1);
}
