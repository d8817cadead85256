// Separation files and the layout: which items ask for separations, the
// spot-separation check of the print command, and a reload that cannot
// identify its files (they are deleted and the job's layouts stay as they were);
// reloaded separations share a layout or take one each.
#include <catch2/catch.hpp>
#include <windows.h>
#include <string>
#include "LayoutTestSupport.h"
#include "output/Output.h"
#include "pipeline/JobFile.h"
#include "pipeline/SeparationFiles.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "support/LineRecorder.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestFiles.h"

TEST_CASE("layout items ask for separation files or composite separations", "[separations]") {
  ScratchLayout layout;
  int first = AddTestItem(100, 100), second = AddTestItem(100, 100, "C:\\jobs\\second.tif");
  CHECK(LayoutWantsSeparationFiles() == 0);
  CHECK(LayoutWantsCompositeSeparations() == 0);
  LayoutItemAt(second)->separationOptions = 2;
  CHECK(LayoutWantsSeparationFiles() == 0);
  CHECK(LayoutWantsCompositeSeparations() == 1);
  LayoutItemAt(first)->separationOptions = 1;
  CHECK(LayoutWantsSeparationFiles() == 1);
  // Removed items do not count.
  LayoutItemAt(first)->flags |= ITEM_REMOVED;
  CHECK(LayoutWantsSeparationFiles() == 0);

  // A layout of reloaded separation files prints them without files of its
  // own; a run's end with nothing written leaves the flags for the next one.
  LayoutItemAt(first)->flags &= ~ITEM_REMOVED;
  gSeparationOutputFlags = SEPARATION_WRITE_FILES;
  BeginSeparationLayout();
  CHECK(gSeparationOutputFlags == SEPARATION_PRINTING_FILES);
  gStopRequested = 0;
  CHECK(EndSeparationLayout() == 0);
  CHECK(gSeparationOutputFlags == SEPARATION_WRITE_FILES);
  gSeparationOutputFlags = 0;
}

TEST_CASE("spot separations print one image per layout", "[separations]") {
  gResourceInstance = GetModuleHandleA(nullptr);
  struct Case {
    const char* name;
    int items;         // items of the current layout
    uint32_t kind;     // job kind of the first item
    int quiet;
    int result;
    bool refusedBox;   // message 376
    bool inEffectLine; // message 692
  } cases[] = {
      {"no separation item, quiet", 2, JOB_RASTER, 1, 0, false, false},
      {"no separation item", 2, JOB_RASTER, 0, 1, false, true},
      {"one plate pass", 1, JOB_PASS_MARK, 0, 1, false, false},
      {"one pre-separated pass", 1, JOB_PRESEPARATED_PASS, 0, 1, false, false},
      {"a plate pass beside another image", 2, JOB_PASS_MARK, 0, 0, true, false},
      {"the same, quiet", 2, JOB_PRESEPARATED_PASS, 1, 0, false, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    ScratchLayout layout;
    for (int i = 0; i < c.items; i++) AddTestItem(100, 100);
    LayoutItemAt(0)->jobRecord.kind = c.kind;
    MessageBoxRecorder boxes;
    LineRecorder lines;
    CHECK(ValidateSpotSeparationLayout(c.quiet) == c.result);
    CHECK(boxes.Saw(IDS_SEPARATIONS_ONE_PER_LAYOUT) == c.refusedBox);
    if (c.refusedBox) {
      CHECK(boxes.boxes[0].captionId == IDS_CAPTION_ERROR);
      CHECK(boxes.boxes[0].type == MB_ICONWARNING);
    }
    REQUIRE(lines.lines.size() == (c.inEffectLine ? 1u : 0u));
    if (c.inEffectLine)
      CHECK(lines.lines[0].text == "Spot separation printing is in effect! Please turn off for normal printing.");
  }
  // A saved layout holding two images refuses a single separation as well.
  ScratchLayout layout;
  AddTestItem(100, 100);
  AddTestItem(100, 100);
  REQUIRE(SaveLayoutToList(false, nullptr));
  AddTestItem(100, 100);
  LayoutItemAt(0)->jobRecord.kind = JOB_PASS_MARK;
  MessageBoxRecorder boxes;
  CHECK(ValidateSpotSeparationLayout(0) == 0);
  CHECK(boxes.Saw(IDS_SEPARATIONS_ONE_PER_LAYOUT));
}

TEST_CASE("separation files that are not printer-ready data are deleted, the layouts kept", "[separations]") {
  gResourceInstance = GetModuleHandleA(nullptr);
  ScratchLayout layout;
  std::string folder = MakeScratchFolder("sepload");
  lstrcpynA(gSeparationFolder, folder.c_str(), sizeof gSeparationFolder);
  for (const char* name : {"Cyan separation.rtl", "Black separation.rtl"}) {
    REQUIRE(WriteFileContents(folder + name, "not a printer stream at all"));
    AddStringToList(name, &gSeparationFileNames);
  }
  AddTestItem(100, 100, "C:\\jobs\\kept.tif");
  REQUIRE(SaveLayoutToList(false, nullptr));
  SavedLayout* kept = gSavedLayouts;
  AddTestItem(100, 100, "C:\\jobs\\current.tif");
  MessageBoxRecorder boxes;
  CHECK(ReloadSeparationFiles() == 0);
  REQUIRE(boxes.boxes.size() == 1);
  CHECK(boxes.boxes[0].textId == IDS_SEPARATIONS_NOT_PRINTABLE);
  CHECK(boxes.boxes[0].captionId == IDS_CAPTION_ERROR);
  CHECK(boxes.boxes[0].extraText == "Halftone or spot separations inhibited!");
  CHECK(ListFolder(folder).empty());
  CHECK(gSeparationFileNames == nullptr);
  CHECK(gSavedLayouts == kept);
  CHECK(kept->next == nullptr);
  CHECK(CountLayoutItems(nullptr) == 1);
  CHECK(std::string(LayoutItemAt(0)->path) == "C:\\jobs\\current.tif");

  // Nothing listed: nothing to do, no message.
  CHECK(ReloadSeparationFiles() == 0);
  CHECK(boxes.boxes.size() == 1);
  // A listed file that is missing fails the same way.
  AddStringToList("Magenta separation.rtl", &gSeparationFileNames);
  CHECK(ReloadSeparationFiles() == 0);
  CHECK(boxes.boxes.size() == 2);
  gSeparationFolder[0] = 0;
  RemoveFolderTree(folder);
}

TEST_CASE("reloaded separations share one layout with HTLayoutSeparations on, else one layout each", "[separations]") {
  gResourceInstance = GetModuleHandleA(nullptr);
  struct Case {
    int32_t shared;           // HTLayoutSeparations
    int currentItems;         // items of the layout loaded first
    int savedLayouts;         // layouts left in the list
    bool onePerLayout;        // the layout's one-image flag and the output flag's
  } cases[] = {{1, 3, 0, false}, {0, 1, 2, true}};
  int32_t savedShared = HTLayoutSeparations;
  for (const Case& c : cases) {
    CAPTURE(c.shared);
    ScratchLayout layout;
    CurrentJob job;
    std::string folder = MakeScratchFolder("sepshare");
    lstrcpynA(gSeparationFolder, folder.c_str(), sizeof gSeparationFolder);
    const char* names[] = {"Cyan separation.rtl", "Magenta separation.rtl", "Black separation.rtl"};
    for (int k = 0; k < 3; k++) {
      REQUIRE(WriteFileContents(folder + names[k], ReadyStream(12, 3, 2, 0x30 * k)));
      AddStringToList(names[k], &gSeparationFileNames);
    }
    HTLayoutSeparations = c.shared;
    gSeparationOutputFlags = c.onePerLayout ? 0 : SEPARATION_ONE_PER_LAYOUT;
    MessageBoxRecorder boxes;
    REQUIRE(ReloadSeparationFiles() == 1);
    CHECK(boxes.boxes.empty());
    CHECK(gSeparationFileNames == nullptr);
    REQUIRE(CountLayoutItems(nullptr) == c.currentItems);
    for (int n = 0; n < c.currentItems; n++) {
      CAPTURE(n);
      CHECK(std::string(LayoutItemAt(n)->path) == folder + names[n]);
      CHECK((LayoutItemAt(n)->separationOptions & 1));
    }
    int saved = 0;
    for (SavedLayout* node = gSavedLayouts; node; node = node->next) {
      saved++;
      CHECK(node->itemCount == 1);
      CHECK((node->flags & 2) != 0);
    }
    CHECK(saved == c.savedLayouts);
    CHECK(((gCurrentLayout->flags & LAYOUT_ONE_IMAGE) != 0) == c.onePerLayout);
    CHECK(((gSeparationOutputFlags & SEPARATION_ONE_PER_LAYOUT) != 0) == c.onePerLayout);
    FreeSavedLayouts(nullptr);
    ResetLayout();
    gSeparationFolder[0] = 0;
    gSeparationOutputFlags = 0;
    RemoveFolderTree(folder);
  }
  HTLayoutSeparations = savedShared;
}
