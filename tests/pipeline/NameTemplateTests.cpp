// Output file name templates: every mode's default, the page group, rotation,
// plate, date and time codes, counters, cut characters, the unique number,
// and names a job brings that must never add a folder.
#include <windows.h>
#include <catch2/catch.hpp>
#include <string>
#include "layout/LayoutModel.h"
#include "pipeline/JobFile.h"
#include "pipeline/NameTemplates.h"
#include "pipeline/WorkerThreads.h"
#include "shell/SettingsVariables.h"
#include "shell/TimeTexts.h"
#include "support/TestFiles.h"

namespace {

// Saturday 2026-12-26, 09:05:07.
void FixedTime(SYSTEMTIME* time) {
  *time = {};
  time->wYear = 2026;
  time->wMonth = 12;
  time->wDay = 26;
  // Days count from 0 for Sunday, so 6 gives the "sa" that %w expects; nothing derives it from the
  // date, so change both together.
  time->wDayOfWeek = 6;
  time->wHour = 9;
  time->wMinute = 5;
  time->wSecond = 7;
}

// The job state a case sets, put back afterwards.
struct TemplateJob {
  // Sets every global to a known value, so a case depends only on its arguments and on what it
  // assigns afterwards. The page counts from 0: page 2 comes out as "photo3".
  TemplateJob(const char* title, int pages = 0, int page = 0, int rotation = 0) {
    gLocalTimeSource = FixedTime;
    lstrcpynA(gJobFileTitle, title, sizeof gJobFileTitle);
    gJobHeader.pageCount = (uint16_t)pages;
    gJobHeader.flags = 0;
    gJobPageInfo.currentPage = (uint32_t)page;
    gJobRotation = (int16_t)rotation;
    gTiffPrinterJob = gDisplayMode = 0;
    gPlateOfPage = 0;
    gReuseAutoIncrement = 0;
    // An empty template selects the mode's built-in default, which the rows with "" rely on.
    Template[0] = TileTemplate[0] = LayoutTemplate[0] = '\0';
    savedLayout = gCurrentLayout;
    gCurrentLayout = nullptr;
  }
  // Only the layout pointer gets its earlier value back; the other globals named here are reset to
  // empty or zero. The object must therefore outlive the expansions it serves.
  ~TemplateJob() {
    gLocalTimeSource = nullptr;
    gCurrentLayout = savedLayout;
    Template[0] = TileTemplate[0] = LayoutTemplate[0] = '\0';
    gJobHeader = JobHeader();
    gJobRotation = 0;
    gTiffPrinterJob = gDisplayMode = 0;
  }
  LayoutState* savedLayout;
};

// What one expansion left in its buffers; result is 0 for a free name, 1 for an existing file, or
// TEMPLATE_NAMES_TAKEN.
struct Expanded {
  std::string fullPath, name, folder;
  int result;
};

// The folder buffer goes in holding startFolder and may come back changed, because a template with
// its own path replaces it. The other two start empty, so an output that was never written reads
// as "".
Expanded Expand(int mode, const char* extension, const std::string& startFolder = "C:\\out") {
  char fullPath[256] = "", name[256] = "", folder[256];
  lstrcpynA(folder, startFolder.c_str(), sizeof folder);
  int result = ExpandFileNameTemplate(fullPath, name, folder, extension, mode);
  return {fullPath, name, folder, result};
}

} // namespace

TEST_CASE("file name templates expand as the operator wrote them") {
  struct Case {
    const char* what;
    const char* title;
    // The page counts from 0 and a rotation of 1 is one quarter turn, giving "photo3r1". Plate 0
    // means no plate, so %c inserts nothing, while plate 5 gives "s1".
    int pages, page, rotation, tiffPrinter, display, plate;
    const char* outputTemplate;
    int mode;
    const char* extension;
    const char* name;
  } cases[] = {
      {"the default output name", "photo.ps", 0, 0, 0, 0, 0, 0, "", TEMPLATE_OUTPUT, "tif", "photo.tif"},
      {"page 3 for a TIFF printer", "photo.ps", 5, 2, 0, 1, 0, 0, "", TEMPLATE_OUTPUT, "tif", "photo3.tif"},
      {"page 3 turned a quarter", "photo.ps", 5, 2, 1, 1, 0, 0, "", TEMPLATE_OUTPUT, "tif", "photo3r1.tif"},
      {"no page without a TIFF printer", "photo.ps", 5, 2, 0, 0, 0, 0, "", TEMPLATE_OUTPUT, "tif", "photo.tif"},
      {"Save As keeps the job's extension", "photo.ps", 0, 0, 0, 0, 0, 0, "", TEMPLATE_SAVE_AS, "tif",
       "photo.ps.tif"},
      {"Save As numbers displayed pages", "photo.pdf", 3, 1, 0, 0, 1, 0, "", TEMPLATE_SAVE_AS, "tif",
       "photo2.pdf.tif"},
      {"a cut character cuts the job name", "photo_v2.ps", 0, 0, 0, 0, 0, 0, "%f%e_", TEMPLATE_OUTPUT, "tif",
       "photo.tif"},
      {"a letter cuts in both cases", "ProofXv1.ps", 0, 0, 0, 0, 0, 0, "%f%eX", TEMPLATE_OUTPUT, "tif",
       "Proof.tif"},
      {"the default layout name", "photo.ps", 0, 0, 0, 0, 0, 0, "", TEMPLATE_LAYOUT, nullptr, "layout"},
      {"no plate inserts nothing", "photo.ps", 0, 0, 0, 0, 0, 0, "%f%c", TEMPLATE_TILE, "tif", "photo.tif"},
      {"plate letters", "photo.ps", 0, 0, 0, 0, 0, 5, "%f_%c", TEMPLATE_TILE, "tif", "photo_s1.tif"},
      {"date and time codes", "photo.ps", 0, 0, 0, 0, 0, 0, "%y%m%a-%d-%w-%h%i%s-%t", TEMPLATE_OUTPUT, nullptr,
       "261226-261226-sa-090507-090507"},
      {"percent and unknown codes", "photo.ps", 0, 0, 0, 0, 0, 0, "a%%b%qc", TEMPLATE_OUTPUT, nullptr, "a%bc"},
      {"a job name never adds a folder", "..\\..\\x.ps", 0, 0, 0, 0, 0, 0, "%f", TEMPLATE_OUTPUT, "tif",
       ".._.._x.tif"},
      {"a job name of dots is no folder", "...ps", 0, 0, 0, 0, 0, 0, "%f", TEMPLATE_OUTPUT, "tif", "__.tif"},
      {"a drive in a job name stays a name", "C:photo.ps", 0, 0, 0, 0, 0, 0, "%f", TEMPLATE_OUTPUT, "tif",
       "C_photo.tif"},
  };
  for (const Case& c : cases) {
    INFO(c.what);
    // Built anew for each row, and before the assignments below, since its constructor zeroes
    // those same globals.
    TemplateJob job(c.title, c.pages, c.page, c.rotation);
    gTiffPrinterJob = c.tiffPrinter;
    gDisplayMode = c.display;
    gPlateOfPage = c.plate;
    // Each mode reads its own setting; Save As rows fall through to Template, but their text is
    // empty.
    char* setting = c.mode == TEMPLATE_TILE ? TileTemplate : c.mode == TEMPLATE_LAYOUT ? LayoutTemplate : Template;
    lstrcpynA(setting, c.outputTemplate, 256);
    Expanded expanded = Expand(c.mode, c.extension);
    CHECK(expanded.name == c.name);
    CHECK(expanded.folder == "C:\\out");
    // The start folder has no trailing backslash, so the expansion has to add one.
    CHECK(expanded.fullPath == std::string("C:\\out\\") + c.name);
  }
}

// The counter holds the next number: 998 is used and stepped, then 999 is used and the counter
// wraps to 0.
TEST_CASE("the tile counter counts on, wraps after 999 and can repeat") {
  TemplateJob job("photo.ps");
  LayoutAutoInc = 998;
  CHECK(Expand(TEMPLATE_TILE, "tif").name == "photo_998.tif");
  CHECK(Expand(TEMPLATE_TILE, "tif").name == "photo_999.tif");
  CHECK(LayoutAutoInc == 0);
  // Reuse repeats the number before the counter, so a counter of 0 steps back through the wrap to
  // 999.
  gReuseAutoIncrement = 1;
  CHECK(Expand(TEMPLATE_TILE, "tif").name == "photo_999.tif");
  gReuseAutoIncrement = 0;
  LayoutAutoInc = 0;
}

// Catch2 runs this body again for each section, so the folder and its two files are created afresh
// every time.
TEST_CASE("a template's folder and the unique number keep existing files") {
  TemplateJob job("photo.ps");
  std::string folder = MakeScratchFolder("templates");
  std::string out = folder + "out\\";
  CreateDirectoryA(out.c_str(), nullptr);
  lstrcpynA(Template, (out + "%f_%n").c_str(), 256);
  // With 000 and 001 present, the search for %n must settle on 002.
  WriteFileContents(out + "photo_000.tif", "x");
  WriteFileContents(out + "photo_001.tif", "x");
  Expanded expanded = Expand(TEMPLATE_OUTPUT, "tif");
  CHECK(expanded.result == 0);
  // The folder now comes from the template and keeps its trailing backslash, so the full path adds
  // no second one.
  CHECK(expanded.folder == out);
  CHECK(expanded.name == "photo_002.tif");
  CHECK(expanded.fullPath == out + "photo_002.tif");

  SECTION("without %n the result says whether the file exists") {
    // A fixed name is kept even when its file exists; only the result tells the caller, 1 for 001
    // and 0 for 005.
    lstrcpynA(Template, (out + "%f_001").c_str(), 256);
    CHECK(Expand(TEMPLATE_OUTPUT, "tif").result == 1);
    lstrcpynA(Template, (out + "%f_005").c_str(), 256);
    CHECK(Expand(TEMPLATE_OUTPUT, "tif").result == 0);
  }
  SECTION("when all 1000 numbers are taken, the caller is told") {
    // Starts at 2 because the setup already wrote 000 and 001; together they fill 000 to 999.
    for (int i = 2; i < 1000; ++i) {
      char name[32];
      snprintf(name, sizeof name, "photo_%03d.tif", i);
      WriteFileContents(out + name, "x");
    }
    CHECK(Expand(TEMPLATE_OUTPUT, "tif").result == TEMPLATE_NAMES_TAKEN);
  }
  SECTION("in layout mode the expansion ends at %n") {
    // The %f after %n must not be expanded, so the name stops at "sheet_000" and the full path
    // stays empty.
    lstrcpynA(LayoutTemplate, "sheet_%n_%f", 256);
    Expanded layout = Expand(TEMPLATE_LAYOUT, nullptr);
    CHECK(layout.name == "sheet_000");
    CHECK(layout.fullPath.empty());
  }
  // Reached after failed CHECKs too, since those let the test continue.
  RemoveFolderTree(folder);
}
