// Adding files to the layout: placement of each new item, the scale that
// keeps a raster image's size, duplicates, the pages of a multipage file and
// the layout pages they open, and the buffer running out.
#include <catch2/catch.hpp>
#include <string.h>
#include <string>
#include "LayoutTestSupport.h"
#include "support/MessageBoxRecorder.h"
#include "support/LineRecorder.h"
#include "layout/CutMarks.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/SettingsVariables.h"

// Adds made-up jobs to a scratch layout and checks the items, the saved layouts and the messages
// that result. A test first describes the job with Raster, then calls Add, which returns the index
// of the new item or a negative value when nothing was added. Image areas and mark sizes are in
// 7200ths of an inch, so at the 300 dpi used here 24 units make one pixel. Scales are in
// hundredths of a percent, with 10000 as full size. Later tests place items directly with
// AddTestItem to try linking, page lists and attribute copying without the placement step.
TEST_CASE("added files are placed one beside the other on the media") {
  CurrentJob job;
  ScratchLayout scratch;
  job.Raster(100, 100, 300, 300);
  REQUIRE(Add("C:\\jobs\\a.tif") == 0);
  job.Raster(100, 100, 300, 300);
  REQUIRE(Add("C:\\jobs\\b.tif") == 1);
  CHECK(gLayoutMediaPx[0] == 250);
  CHECK(gLayoutMediaPx[1] == 1000);
  CHECK(LayoutItemAt(0)->x == 0);
  // The first image is 100 pixels wide and a gap of 10 follows. The second ends at 210, within the
  // 250 pixels of the media, so it stays on the same line.
  CHECK(LayoutItemAt(1)->x == 110);
  CHECK(LayoutItemAt(1)->y == 0);
  // The file name starts after the eight characters of C:\jobs\.
  CHECK(LayoutItemAt(1)->nameOffset == 8);
  CHECK(gCurrentLayoutItem == 1);
  CHECK(gPreviousLayoutItem == 0);
}

TEST_CASE("a raster image is scaled so that it keeps its size at the output resolution") {
  struct Row {
    int16_t xDpi, yDpi;
    int rotation;
    int32_t scaleX, scaleY;
  };
  // Each scale is 10000 x 300 / image dpi, cut to a whole number: 150 dpi gives 20000, 200 gives
  // 15000, and 7 gives 428571.4, stored as 428571.
  const Row rows[] = {
      {300, 300, 0, 10000, 10000},
      {150, 150, 0, 20000, 20000},
      {600, 200, 0, 5000, 15000},
      {150, 300, 1, 10000, 20000}, // turned: the image's y axis lies along the output x axis
      {7, 7, 0, 428571, 428571},
  };
  for (const Row& row : rows) {
    INFO(row.xDpi << " x " << row.yDpi << " turned " << row.rotation);
    CurrentJob job;
    ScratchLayout scratch;
    // The 7 dpi image grows from 10 to about 428 pixels, which would not fit the default 250-pixel
    // width; this area is 30000 pixels each way.
    CurrImageArea[0] = CurrImageArea[1] = 720000;
    job.Raster(10, 10, row.xDpi, row.yDpi);
    REQUIRE(Add("C:\\jobs\\scaled.tif", nullptr, row.rotation) == 0);
    LayoutItem* item = LayoutItemAt(0);
    CHECK(item->scaleX == row.scaleX);
    CHECK(item->scaleXSet == row.scaleX);
    CHECK(item->scaleY == row.scaleY);
    // The job's global scale must follow the item that was just added.
    CHECK(gJobScaleX == row.scaleX);
  }
}

TEST_CASE("a metric raster image takes its resolution from the header in dots per millimetre") {
  struct Row {
    double dotsPerMm;
    int32_t scale;
  };
  // The second row shows the truncation: 5.9055 becomes 5.905, times 25.4 is 149.987 dpi, and
  // 3000000 / 149.987 is 20001.7, stored as 20001.
  const Row rows[] = {
      {11.811, 10000}, // 300 dpi
      {5.9055, 20001}, // 149.99 dpi after the truncation to thousandths
  };
  for (const Row& row : rows) {
    INFO(row.dotsPerMm << " dots per mm");
    CurrentJob job;
    ScratchLayout scratch;
    // The 30 dpi given here must be ignored for a metric job; if it were used, the scale would
    // come out as 100000.
    job.Raster(100, 100, 30, 30);
    gJobRecord.widthUnit = gJobRecord.heightUnit = JOBUNIT_MM;
    gJobHeader.xResolution = gJobHeader.yResolution = row.dotsPerMm;
    REQUIRE(Add("C:\\jobs\\metric.tif") == 0);
    CHECK(LayoutItemAt(0)->scaleX == row.scale);
    CHECK(LayoutItemAt(0)->scaleY == row.scale);
  }
}

TEST_CASE("the same file added again is asked about; yes links it to the first, no adds nothing") {
  struct Row {
    int answer;
    bool spooling;
    int result;
    bool asked;
  };
  // The last row answers No while spooling and still expects the file to be added, which can only
  // happen if the question is not asked.
  const Row rows[] = {{IDYES, false, 1, true}, {IDNO, false, -1, true}, {IDNO, true, 1, false}};
  for (const Row& row : rows) {
    INFO("answer " << row.answer << " spooling " << row.spooling);
    CurrentJob job;
    ScratchLayout scratch;
    MessageBoxRecorder boxes;
    boxes.answer = row.answer;
    job.Raster(50, 50, 300, 300);
    REQUIRE(Add("C:\\jobs\\twice.tif") == 0);
    // Set after the first Add, so it affects the second one alone.
    gSpoolerThreadRunning = row.spooling ? 1 : 0;
    // The path differs from the first in case only; it must still count as the same file.
    CHECK(Add("c:\\JOBS\\Twice.tif") == row.result);
    CHECK(boxes.Saw(IDS_FILE_ALREADY_IN_LAYOUT) == row.asked);
    if (row.result == 1) {
      CHECK((LayoutItemAt(0)->flags & ITEM_HAS_DUPLICATES) != 0);
      CHECK((LayoutItemAt(1)->flags & ITEM_DUPLICATE) != 0);
      // The link is the index of the first item, not a pointer to it.
      CHECK(LayoutItemAt(1)->duplicateOf == 0);
    } else {
      // A refusal must leave both the item count and the current item as they were.
      CHECK(gCurrentLayout->itemCount == 1);
      CHECK(gCurrentLayoutItem == 0);
    }
  }
}

TEST_CASE("the pages of a multipage file share one layout, or with multipage layout off get a layout each") {
  struct Row {
    int16_t multipage;
    int layouts;
    int itemsShown;
  };
  const Row rows[] = {{1, 1, 4}, {0, 4, 1}};
  for (const Row& row : rows) {
    INFO("LayoutMultipage " << row.multipage);
    CurrentJob job;
    ScratchLayout scratch;
    // The setting is read while pages are added, so it has to be in place before Add.
    LayoutMultipage[0] = row.multipage;
    CurrImageArea[0] = CurrImageArea[1] = 72000; // 3000 pixels
    job.Raster(100, 100, 300, 300);
    // Four pages, starting at page index 0.
    JobPageInfo pages = {4, 0, 0};
    REQUIRE(Add("C:\\jobs\\book.pdf", &pages) == 0);
    CHECK(CountSavedLayouts() == row.layouts);
    CHECK(CountLayoutItems(nullptr) == row.itemsShown);
    for (int i = 0; i < gCurrentLayout->itemCount; ++i) {
      LayoutItem* item = LayoutItemAt(i);
      CHECK((item->flags & ITEM_MULTIPAGE) != 0);
      CHECK(item->pageCount == 4);
      // Holds for both rows: the shared layout has pages 0 to 3 in order, and with separate
      // layouts the one shown has a single item, page 0.
      CHECK(item->pageIndex == i);
    }
    // After the last page is placed, the first page is shown and current again.
    CHECK(gCurrentLayoutItem == 0);
    CHECK(gJobPageInfo.currentPage == 0);
    // With separate layouts the file counts as incomplete, since the layout shown holds one of its
    // four pages.
    CHECK(CountIncompleteMultipageFiles() == (row.multipage ? 0 : 1));
  }
}

TEST_CASE("pages that do not fit beside the others go to new layout pages") {
  CurrentJob job;
  ScratchLayout scratch;
  // Side by side is ruled out as well: 200 + 10 + 200 is 410 pixels on a width of 250. Each of the
  // three pages therefore needs a layout of its own.
  job.Raster(200, 600, 300, 300); // two fit one below the other? no: 600 + 10 + 600 > 1010
  JobPageInfo pages = {3, 0, 0};
  MessageBoxRecorder boxes;
  REQUIRE(Add("C:\\jobs\\tall.pdf", &pages) == 0);
  CHECK(CountSavedLayouts() == 3);
  CHECK(CountLayoutItems(nullptr) == 1);
  // Moving on to a new layout page is normal for a multipage file and must not raise a question.
  CHECK(boxes.boxes.empty());
  LayoutItem* found = nullptr;
  // Page indexes count from 0, so 2 is the third page; it is found although its layout is not the
  // one shown.
  CHECK(FindLayoutItemForPage("C:\\jobs\\tall.pdf", &found, 2, false) == 1);
  CHECK(found->pageIndex == 2);
}

TEST_CASE("a page too big for an empty layout is dropped, not tried on new layout pages for ever") {
  CurrentJob job;
  ScratchLayout scratch;
  MessageBoxRecorder boxes;
  boxes.answer = IDNO;
  TooBigError = 0;
  // 2000 pixels can never fit a width of 250, so opening another layout page would not help.
  job.Raster(2000, 100, 300, 300);
  JobPageInfo pages = {2, 0, 0};
  Add("C:\\jobs\\wide.pdf", &pages);
  // The first page is refused by the operator; the second, asked quietly as
  // the single image, is taken as too big.
  CHECK(boxes.boxes.size() == 1);
  CHECK(CountLayoutItems(nullptr) == 1);
  CHECK(CountSavedLayouts() == 1);
}

TEST_CASE("a full layout buffer adds nothing and says so") {
  CurrentJob job;
  ScratchLayout scratch(4);
  MessageBoxRecorder boxes;
  // With 30000 pixels each way the media cannot fill up first; the 4096-byte buffer is what ends
  // the loop.
  CurrImageArea[0] = CurrImageArea[1] = 720000;
  job.Raster(10, 10, 300, 300);
  // The counter is also part of the file name, so no file repeats and no duplicate question
  // interferes.
  int added = 0;
  while (Add(("C:\\jobs\\" + std::to_string(added) + ".tif").c_str()) >= 0) ++added;
  // Whole items that fit after the header; the integer division drops a remainder too small for
  // another item.
  CHECK(added == (4096 - LAYOUT_HEADER_BYTES) / LAYOUT_ITEM_BYTES);
  CHECK(boxes.Saw(IDS_INITIAL_BUFFER_TOO_SMALL));
  CHECK(gCurrentLayout->itemCount == added);
}

TEST_CASE("the slug item is added removed, temporary and titled by its own record") {
  CurrentJob job;
  ScratchLayout scratch;
  job.Raster(10, 10, 300, 300);
  Add("C:\\jobs\\a.tif");
  CHECK(AddFileToLayout("C:\\temp\\slug.cap", false, true, nullptr, 0, false, false, false, false, nullptr) == 1);
  LayoutItem* slug = LayoutItemAt(1);
  CHECK((slug->flags & (ITEM_REMOVED | ITEM_SLUG | ITEM_TEMPORARY_FILE | ITEM_HAS_TITLE)) ==
        (ITEM_REMOVED | ITEM_SLUG | ITEM_TEMPORARY_FILE | ITEM_HAS_TITLE));
  // The title pointer is the address of the item itself, so anything that moves the item must also
  // set this pointer again.
  CHECK(slug->title == (char*)slug);
  // Two items are stored, but the count leaves out those marked removed.
  CHECK(CountLayoutItems(nullptr) == 1);
}

TEST_CASE("duplicate groups are rebuilt so that the earliest identical item owns each group") {
  ScratchLayout scratch;
  for (int i = 0; i < 4; ++i) AddTestItem(10, 10, "C:\\jobs\\same.tif");
  // One differing scale is enough to keep an item out of the group, even though its path is the
  // same.
  LayoutItemAt(2)->scaleXSet = 5000; // not identical to the others
  LayoutItemAt(3)->flags |= ITEM_HAS_DUPLICATES;
  LayoutItemAt(0)->flags |= ITEM_DUPLICATE;
  // The starting links are deliberately back to front: item 3 owns the group and item 0 points to
  // it. Relinking has to clear these old marks, not just add new ones.
  LayoutItemAt(0)->duplicateOf = 3;
  RelinkDuplicateImages();
  CHECK((LayoutItemAt(0)->flags & (ITEM_HAS_DUPLICATES | ITEM_DUPLICATE)) == ITEM_HAS_DUPLICATES);
  CHECK((LayoutItemAt(1)->flags & ITEM_DUPLICATE) != 0);
  CHECK(LayoutItemAt(1)->duplicateOf == 0);
  CHECK((LayoutItemAt(2)->flags & (ITEM_HAS_DUPLICATES | ITEM_DUPLICATE)) == 0);
  // The former owner now points to item 0, like item 1 does.
  CHECK(LayoutItemAt(3)->duplicateOf == 0);
}

TEST_CASE("the page list of a multipage item holds its page and the identical pages of its file") {
  ScratchLayout scratch;
  // Items 0, 1 and 2 hold pages 0, 3 and 5 of a six-page file, so item index and page index must
  // not be mixed up.
  for (int page : {0, 3, 5}) {
    int n = AddTestItem(10, 10, "C:\\jobs\\book.pdf");
    LayoutItemAt(n)->flags |= ITEM_MULTIPAGE;
    LayoutItemAt(n)->pageCount = 6;
    LayoutItemAt(n)->pageIndex = page;
  }
  LayoutItemAt(0)->flags |= ITEM_TURNED;
  LayoutItemAt(0)->setRotation = 1; // turned a quarter more than the others
  // With false the list is gathered from items that exist. The difference in rotation does not
  // keep them apart; item 1 is found marked as turned afterwards.
  CHECK(BuildItemPageLists(0, false) == 1);
  REQUIRE(LayoutItemAt(0)->pageList != nullptr);
  const int32_t* list = LayoutItemAt(0)->pageList;
  CHECK(list[0] == 0);
  CHECK(list[1] == 3);
  CHECK(list[2] == 5);
  // The list has no stored length; -1 ends it, as 0 is a valid page.
  CHECK(list[3] == -1);
  CHECK((LayoutItemAt(1)->flags & ITEM_TURNED) != 0);
  // With true the list runs from the item's own page to the last page of the file, 3 to 5, and
  // includes page 4 although no item holds it.
  CHECK(BuildItemPageLists(1, true) == 1);
  list = LayoutItemAt(1)->pageList;
  CHECK(list[0] == 3);
  CHECK(list[1] == 4);
  CHECK(list[2] == 5);
  CHECK(list[3] == -1);
}

TEST_CASE("re-placing the layouts after the media narrowed moves the images below each other; a failure puts them back") {
  CurrentJob job;
  ScratchLayout scratch;
  MessageBoxRecorder boxes;
  LineRecorder lines;
  // Three images of 200 pixels with two gaps of 10 need 620, so all fit on one line and the third
  // starts at 420.
  CurrImageArea[0] = 24000; // 1000 pixels
  const char* names[] = {"C:\\jobs\\a.tif", "C:\\jobs\\b.tif", "C:\\jobs\\c.tif"};
  for (const char* name : names) {
    job.Raster(200, 100, 300, 300);
    REQUIRE(Add(name) >= 0);
  }
  SetLayoutItemTitle("the first job", 0, false);
  CHECK(LayoutItemAt(2)->x == 420);
  CHECK(LayoutItemAt(2)->y == 0);

  CurrImageArea[0] = 6000; // 250 pixels
  // The media size in pixels has to be worked out again from the changed area before the layouts
  // are placed anew.
  SetLayoutMediaResolution(300, 300, 0);
  // Two images side by side would need 410 of the 250 pixels, so each goes below the one before,
  // 100 pixels of image plus a gap of 10 further down.
  REQUIRE(RepositionLayouts(false, false) == 1);
  REQUIRE(CountLayoutItems(nullptr) == 3);
  for (int i = 0; i < 3; ++i) {
    // The order of adding is kept through the new placement.
    CHECK(std::string(LayoutItemAt(i)->path) == names[i]);
    CHECK(LayoutItemAt(i)->x == 0);
    CHECK(LayoutItemAt(i)->y == 110 * i);
  }
  // The title and job record belong to the item and must travel with it when it is placed again.
  CHECK(std::string(LayoutItemAt(0)->title) == "the first job");
  CHECK(LayoutItemAt(0)->jobRecord.lines == 100);

  // Too narrow for any of them: the changes are cancelled.
  TooBigError = 1;
  CurrImageArea[0] = 2400; // 100 pixels
  SetLayoutMediaResolution(300, 300, 0);
  // None of the 200-pixel images fits 100 pixels. The call returns 0, and the checks below find
  // the items where the previous, successful call had put them.
  CHECK(RepositionLayouts(false, false) == 0);
  CHECK(boxes.Saw(IDS_OVERSET_CANCELLED));
  REQUIRE(gCurrentLayout->itemCount == 3);
  for (int i = 0; i < 3; ++i) {
    CHECK(std::string(LayoutItemAt(i)->path) == names[i]);
    CHECK(LayoutItemAt(i)->y == 110 * i);
  }
}

// Adds C:\jobs\book.pdf, three pages of 100 x 100 pixels at 300 dpi, one
// page per layout, on a large image area.
static void AddBookOfThreePages(CurrentJob& job) {
  // Must be off before Add, since it decides whether the pages share a layout.
  LayoutMultipage[0] = 0;
  CurrImageArea[0] = CurrImageArea[1] = 72000;
  job.Raster(100, 100, 300, 300);
  JobPageInfo pages = {3, 0, 0};
  REQUIRE(Add("C:\\jobs\\book.pdf", &pages) == 0);
  // The tests using this helper count layouts from three, so they stop here if the setup went
  // wrong.
  REQUIRE(CountSavedLayouts() == 3);
}

TEST_CASE("re-placing keeps the pages of a multipage file on layouts of their own") {
  CurrentJob job;
  ScratchLayout scratch;
  AddBookOfThreePages(job);
  // The area is 3000 pixels wide and would hold all three small pages together; placing them again
  // must not merge them.
  REQUIRE(RepositionLayouts(false, false) == 1);
  CHECK(CountSavedLayouts() == 3);
  CHECK(CountLayoutItems(nullptr) == 1);
  CHECK(LayoutItemAt(0)->pageIndex == 0);
  LayoutItem* third = nullptr;
  CHECK(FindLayoutItemForPage("C:\\jobs\\book.pdf", &third, 2, false) == 1);
}

TEST_CASE("removing a page deletes its item, loads the next layout when the shown one empties, and drops empty saved layouts") {
  CurrentJob job;
  ScratchLayout scratch;
  AddBookOfThreePages(job);
  CHECK(RemovePageFromLayouts("C:\\jobs\\book.pdf", 2, true) == 1); // a saved layout, left empty
  CHECK(CountSavedLayouts() == 2);
  // The path is matched without regard to case. Page 0 is the only item of the layout shown, so
  // its removal makes page 1 appear.
  CHECK(RemovePageFromLayouts("c:\\jobs\\BOOK.pdf", 0, false) == 1); // the shown one: the next comes
  CHECK(CountLayoutItems(nullptr) == 1);
  // The item is looked up rather than taken as index 0, so the check does not depend on where the
  // loaded layout keeps it.
  CHECK(LayoutItemAt(FindFirstLayoutItem())->pageIndex == 1);
  // A page that no layout holds gives 0.
  CHECK(RemovePageFromLayouts("C:\\jobs\\book.pdf", 7, false) == 0);
}

TEST_CASE("the scales and rotation of one page are given to the other pages of its file") {
  ScratchLayout scratch;
  for (int page = 0; page < 3; ++page) {
    // Pages 0 and 1 belong to book.pdf, while the third item is a page of another file and serves
    // as the control.
    int n = AddTestItem(10, 10, page < 2 ? "C:\\jobs\\book.pdf" : "C:\\jobs\\other.pdf");
    LayoutItemAt(n)->flags |= ITEM_MULTIPAGE;
    LayoutItemAt(n)->pageIndex = page;
  }
  LayoutItem* first = LayoutItemAt(0);
  // The scale in use and the scale that was set are separate fields; both are given values because
  // both have to reach the other pages.
  first->scaleX = first->scaleXSet = 5000;
  first->scaleY = first->scaleYSet = 7000;
  first->rotation = first->setRotation = 1;
  first->flags |= ITEM_INDEPENDENT_SCALES;
  PropagateItemAttributes(0);
  CHECK(LayoutItemAt(1)->scaleXSet == 5000);
  CHECK(LayoutItemAt(1)->scaleY == 7000);
  CHECK(LayoutItemAt(1)->rotation == 1);
  CHECK((LayoutItemAt(1)->flags & ITEM_INDEPENDENT_SCALES) != 0);
  // Still the 0 that AddTestItem left, so nothing was copied across files.
  CHECK(LayoutItemAt(2)->scaleX == 0); // another file
}

TEST_CASE("with cut marks on, an image takes the space of its marks on both axes") {
  CurrentJob job;
  ScratchLayout scratch;
  CurrImageArea[0] = CurrImageArea[1] = 72000;
  int16_t savedMarks = CropMarks;
  int32_t savedSize[2] = {CropMarkSize[0], CropMarkSize[1]};
  int32_t savedSpace[4] = {CropMarkSpace[0], CropMarkSpace[1], CropMarkSpace[2], CropMarkSpace[3]};
  CropMarks = 1;
  // Marks are on but take no space yet, so the first image must keep its plain width of 100.
  CropMarkSize[0] = CropMarkSize[1] = 0;
  for (int32_t& space : CropMarkSpace) space = 0;
  job.Raster(100, 100, 300, 300);
  REQUIRE(Add("C:\\jobs\\plain.tif") == 0);
  CHECK(LayoutItemAt(0)->jobRecord.outputWidth == 100);
  CropMarkSize[0] = CropMarkSize[1] = 480; // 20 pixels
  CropMarkSpace[0] = CropMarkSpace[2] = 240; // 10 pixels left and right
  job.Raster(100, 100, 300, 300);
  REQUIRE(Add("C:\\jobs\\marked.tif") == 1);
  LayoutItem* item = LayoutItemAt(1);
  // The mark settings are stored in the item when it is added, which lets two items of one layout
  // differ.
  CHECK(item->cutMarks.cropMarks == 1);
  // The second argument picks the axis: 1 for the width, 0 for the lines.
  CHECK((int32_t)item->jobRecord.outputWidth == 100 + GetCutMarkMargin(&item->cutMarks, 1));
  CHECK((int32_t)item->jobRecord.outputLines == 100 + GetCutMarkMargin(&item->cutMarks, 0));
  // Vertically there are just the marks, 20 pixels at each end; horizontally the extra space on
  // the left and right comes on top.
  CHECK(GetCutMarkMargin(&item->cutMarks, 0) == 40);
  CHECK(GetCutMarkMargin(&item->cutMarks, 1) > 40);
  CropMarks = savedMarks;
  CropMarkSize[0] = savedSize[0], CropMarkSize[1] = savedSize[1];
  for (int i = 0; i < 4; ++i) CropMarkSpace[i] = savedSpace[i];
}

TEST_CASE("with the step-and-repeat settings a file is added as a new item unless an item to repeat is chosen") {
  CurrentJob job;
  ScratchLayout scratch;
  short saved[6];
  for (int i = 0; i < 6; ++i) saved[i] = gStepRepeat[i], gStepRepeat[i] = 0;
  LayoutMargin[0] = LayoutMargin[1] = 0;
  // Three images of 100 pixels fit 350 but four do not, and two fit 220 but three do not. That
  // holds with or without a gap of 10, so a full repeat gives 3 x 2.
  CurrImageArea[0] = 8400; // 350 pixels
  CurrImageArea[1] = 5280; // 220 pixels
  job.Raster(100, 100, 300, 300);
  // -1 means that no item is chosen, so the call adds one ordinary item.
  gStepRepeatItem = -1;
  REQUIRE(AddFileToLayout("C:\\jobs\\tile.tif", true, false, nullptr, 0, false, false, true, false, nullptr) == 0);
  CHECK(gCurrentLayout->itemCount == 1);
  gStepRepeatItem = 0;
  // The same call now repeats item 0 and returns that item's index, not the index of a copy.
  REQUIRE(AddFileToLayout("C:\\jobs\\tile.tif", true, false, nullptr, 0, false, false, true, false, nullptr) == 0);
  CHECK(gCurrentLayout->itemCount == 6); // the image and five copies, 3 x 2
  // The choice is used up by one call; without this reset the next file added would be taken for
  // another repeat.
  CHECK(gStepRepeatItem == -1);
  for (int i = 0; i < 6; ++i) gStepRepeat[i] = saved[i];
}
