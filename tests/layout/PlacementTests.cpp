// Automatic placement: the worked layouts, the images that do not fit, step
// and repeat, degenerate sizes, and a randomized check that placed images,
// widened by the gap, never overlap and stay on the media.
#include <catch2/catch.hpp>
#include <stdint.h>
#include <random>
#include <vector>
#include "LayoutTestSupport.h"
#include "support/MessageBoxRecorder.h"
#include "support/LineRecorder.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/SettingsVariables.h"

// Placement settings for one test, put back afterwards.
struct PlacementSettings {
  // Copies of the globals the constructor found, held until the destructor writes them back.
  int32_t margin[2], offset[2], media[2];
  int16_t tooBig, top, order, slugs, cropMarks;
  short stepRepeat[6];
  PlacementSettings() {
    // All values are read before the first assignment below, so the destructor returns what was
    // there before the test. LayoutTop and LayoutOrder are kept too, although nothing in this
    // struct sets them.
    margin[0] = LayoutMargin[0], margin[1] = LayoutMargin[1];
    offset[0] = PermanentOffset[0], offset[1] = PermanentOffset[1];
    media[0] = gLayoutMediaPx[0], media[1] = gLayoutMediaPx[1];
    tooBig = TooBigError, top = LayoutTop, order = LayoutOrder, slugs = Slugs, cropMarks = CropMarks;
    for (int i = 0; i < 6; ++i) stepRepeat[i] = gStepRepeat[i];
    // A neutral start: no offset, slugs, crop marks, too-big error or step and repeat limits. A
    // test that needs another value must set it after constructing this object, or it is zeroed
    // again here.
    PermanentOffset[0] = PermanentOffset[1] = 0;
    TooBigError = 0;
    Slugs = 0;
    CropMarks = 0;
    for (short& s : gStepRepeat) s = 0;
    gOutputResolution[0] = gOutputResolution[1] = 300;
  }
  // Tests declare the settings before the ScratchLayout, so this runs after the scratch layout is
  // destroyed.
  ~PlacementSettings() {
    LayoutMargin[0] = margin[0], LayoutMargin[1] = margin[1];
    PermanentOffset[0] = offset[0], PermanentOffset[1] = offset[1];
    gLayoutMediaPx[0] = media[0], gLayoutMediaPx[1] = media[1];
    TooBigError = tooBig, LayoutTop = top, LayoutOrder = order, Slugs = slugs, CropMarks = cropMarks;
    for (int i = 0; i < 6; ++i) gStepRepeat[i] = stepRepeat[i];
  }
  // Media in pixels and the gap in pixels at 300 dpi (24 1/100 pt a pixel).
  void Set(int32_t width, int32_t length, int32_t gapPx) {
    // Replaces only the media and the gap; the same gap goes on both axes. A gap of 10 pixels is
    // stored as 240.
    gLayoutMediaPx[0] = width;
    gLayoutMediaPx[1] = length;
    LayoutMargin[0] = LayoutMargin[1] = gapPx * 24;
  }
};

// Ordinary placement, with step and repeat off. The tests below expect 1 when the call succeeds
// and 0 when an image is refused or the user cancels.
static int Place(int top = LAYOUT_TOP_DOWN, int order = LAYOUT_ORDER_ENTERED, bool quiet = false) {
  return AutoPlaceLayout(false, false, quiet, top, order);
}

// Both images fit in one row, since 100 + 10 + 100 = 210 of 250 pixels, so the second starts at
// 100 + 10 = 110. Bottom to top, the 910 comes from the 10 extra pixels of the free area: 1000 +
// 10 - 100.
TEST_CASE("two images side by side: top to bottom at the left, bottom to top pulled up to the top") {
  struct Row {
    int top;
    int32_t length;
    int32_t x[2], y[2];
  };
  const Row rows[] = {
      {LAYOUT_TOP_DOWN, 1000, {0, 110}, {0, 0}},
      {LAYOUT_BOTTOM_UP, 1000, {0, 110}, {0, 0}}, // both placed at 910 first, then pulled to 0
  };
  for (const Row& row : rows) {
    INFO("top " << row.top);
    PlacementSettings settings;
    ScratchLayout scratch;
    settings.Set(250, row.length, 10);
    AddTestItem(100, 100);
    AddTestItem(100, 100);
    REQUIRE(Place(row.top) == 1);
    for (int i = 0; i < 2; ++i) {
      CHECK(LayoutItemAt(i)->x == row.x[i]);
      CHECK(LayoutItemAt(i)->y == row.y[i]);
      CHECK((LayoutItemAt(i)->flags & ITEM_POSITIONED) != 0);
    }
  }
}

// Beside the first two only about 40 pixels remain, too few for a width of 200. The third image
// spans both columns, so the deeper neighbour decides: 150 + 10 = 160, not 110.
TEST_CASE("the third image goes below the first two, a gap under the lower one above it") {
  PlacementSettings settings;
  ScratchLayout scratch;
  settings.Set(250, 1000, 10);
  AddTestItem(100, 100);
  AddTestItem(100, 150);
  AddTestItem(200, 50);
  REQUIRE(Place() == 1);
  CHECK(LayoutItemAt(2)->x == 0);
  CHECK(LayoutItemAt(2)->y == 160);
}

// Both sides of the limit are tried: 250 + 10 = 260 passes and 261 is refused.
TEST_CASE("an image 10 pixels wider than the usable width still fits and is not too big") {
  PlacementSettings settings;
  ScratchLayout scratch;
  MessageBoxRecorder boxes;
  settings.Set(250, 1000, 10);
  // Set after the settings object, whose constructor clears it. With the error on, the refusal is
  // reported as IDS_IMAGE_DOES_NOT_FIT and not asked about as IDS_IMAGE_WILL_NOT_FIT.
  TooBigError = 1;
  AddTestItem(260, 100);
  REQUIRE(Place() == 1);
  CHECK(boxes.boxes.empty());
  CHECK((LayoutItemAt(0)->flags & ITEM_TOO_BIG) == 0);
  CHECK(LayoutItemAt(0)->x == 0);
  AddTestItem(261, 100);
  CHECK(Place() == 0);
  CHECK(boxes.Saw(IDS_IMAGE_DOES_NOT_FIT));
  CHECK((LayoutItemAt(1)->flags & ITEM_TOO_BIG) != 0);
}

// With no gap and a wide sheet all images land in one row, so each x is the sum of the widths
// placed before it and shows the sorting order directly. Largest first gives 0, 200, 300, 350 for
// items 3, 0, 1, 2.
TEST_CASE("largest first keeps images of equal area in the order they were entered") {
  PlacementSettings settings;
  ScratchLayout scratch;
  settings.Set(1000, 1000, 0);
  AddTestItem(100, 50);  // area 5000
  AddTestItem(50, 100);  // area 5000
  AddTestItem(10, 10);   // smallest
  AddTestItem(200, 200); // largest
  REQUIRE(Place(LAYOUT_TOP_DOWN, LAYOUT_ORDER_LARGEST) == 1);
  CHECK(LayoutItemAt(3)->x == 0);
  CHECK(LayoutItemAt(0)->x == 200);
  CHECK(LayoutItemAt(1)->x == 300);
  CHECK(LayoutItemAt(2)->x == 350);
  // Items placed by the first call are moved by this one. The two of area 5000 again keep their
  // entered order, so the tie rule holds in both directions: 10, then 10 + 100 = 110.
  REQUIRE(Place(LAYOUT_TOP_DOWN, LAYOUT_ORDER_SMALLEST) == 1);
  CHECK(LayoutItemAt(2)->x == 0);
  CHECK(LayoutItemAt(0)->x == 10);
  CHECK(LayoutItemAt(1)->x == 110);
  CHECK(LayoutItemAt(3)->x == 160);
}

// The first image fits and raises no question; the second, 300 wide against a limit of 260, raises
// exactly one. Answering no still gives result 1, because the call carries on without that image,
// while cancel gives 0 and leaves the image neither removed nor positioned.
TEST_CASE("an image that does not fit is asked about: yes places it anyway, no removes it, cancel ends the call") {
  struct Row {
    int answer;
    int result;
    bool removed, placed;
  };
  const Row rows[] = {{IDYES, 1, false, true}, {IDNO, 1, true, false}, {IDCANCEL, 0, false, false}};
  for (const Row& row : rows) {
    INFO("answer " << row.answer);
    PlacementSettings settings;
    ScratchLayout scratch;
    MessageBoxRecorder boxes;
    boxes.answer = row.answer;
    settings.Set(250, 1000, 10);
    AddTestItem(200, 100, "C:\\jobs\\first.tif");
    AddTestItem(300, 100, "C:\\jobs\\wide.tif");
    CHECK(Place() == row.result);
    REQUIRE(boxes.boxes.size() == 1);
    CHECK(boxes.boxes[0].textId == IDS_IMAGE_WILL_NOT_FIT);
    CHECK(boxes.boxes[0].captionId == IDS_CAPTION_LAYOUT);
    // The question names the file without its folder.
    CHECK(boxes.boxes[0].extraText == "wide.tif");
    // The second button is the default, which is No in a Yes/No/Cancel box, so pressing Enter does
    // not force the image in.
    CHECK((boxes.boxes[0].type & MB_DEFBUTTON2) != 0);
    // Removal is only a flag at this point: the item keeps its index and can still be read.
    LayoutItem* wide = LayoutItemAt(1);
    CHECK(((wide->flags & ITEM_REMOVED) != 0) == row.removed);
    CHECK(((wide->flags & ITEM_POSITIONED) != 0) == row.placed);
    if (row.placed) {
      CHECK((wide->flags & ITEM_TOO_BIG_ACCEPTED) != 0);
      CHECK(wide->x == 0); // in the free rectangle spanning the width
      // Below the first image and the gap: 100 + 10.
      CHECK(wide->y == 110);
    }
  }
}

// TooBigError is 0 from the settings, so the lone 400-pixel image is accepted without a question.
// Once a second one is added the exception no longer applies and the call returns 0; no box
// appears in either case.
TEST_CASE("a quiet call answers no, except for a single image without the too-big error, which it places") {
  PlacementSettings settings;
  ScratchLayout scratch;
  MessageBoxRecorder boxes;
  settings.Set(250, 1000, 10);
  AddTestItem(400, 100);
  CHECK(Place(LAYOUT_TOP_DOWN, LAYOUT_ORDER_ENTERED, true) == 1);
  CHECK((LayoutItemAt(0)->flags & ITEM_TOO_BIG_ACCEPTED) != 0);
  AddTestItem(400, 100);
  CHECK(Place(LAYOUT_TOP_DOWN, LAYOUT_ORDER_ENTERED, true) == 0);
  CHECK(boxes.boxes.empty());
}

TEST_CASE("step and repeat fills the usable area with copies, then the limits cut them") {
  struct Row {
    // Three pairs, for the total, the columns and the rows, with the count second in each pair. A
    // pair of zeros sets no limit.
    short limits[6];
    int items; // the image and its copies
  };
  const Row rows[] = {
      {{0, 0, 0, 0, 0, 0}, 6},          // 3 x 2
      {{0, 0, 1185, 2, 0, 0}, 4},       // two columns
      {{0, 0, 0, 0, 1188, 1}, 3},       // one row
      {{1182, 4, 0, 0, 0, 0}, 4},       // four in all
      {{0, 0, 1185, 1, 1188, 1}, 1},    // no copy left
  };
  // The uncut grid is 350 / 100 = 3 columns by 220 / 100 = 2 rows. Two columns leave 2 x 2 = 4 and
  // one row leaves 3. With one column and one row only the original remains, and that is when the
  // no-room message is expected.
  for (const Row& row : rows) {
    INFO("limits " << row.limits[0] << " " << row.limits[1] << " " << row.limits[2] << " " << row.limits[3] << " "
                   << row.limits[4] << " " << row.limits[5]);
    PlacementSettings settings;
    ScratchLayout scratch;
    MessageBoxRecorder boxes;
    // Must follow the settings object, whose constructor zeroes the limits.
    for (int i = 0; i < 6; ++i) gStepRepeat[i] = row.limits[i];
    settings.Set(350, 220, 0);
    AddTestItem(100, 100);
    // Selects the image just added; the copies are checked below to name item 0 as their source.
    gCurrentLayoutItem = 0;
    REQUIRE(AutoPlaceLayout(true, false, false, LAYOUT_TOP_DOWN, LAYOUT_ORDER_ENTERED) == 1);
    CHECK(gCurrentLayout->itemCount == row.items);
    CHECK(boxes.Saw(IDS_NO_ROOM_STEP_REPEAT) == (row.items == 1));
    for (int i = 1; i < gCurrentLayout->itemCount; ++i) {
      LayoutItem* copy = LayoutItemAt(i);
      CHECK((copy->flags & (ITEM_DUPLICATE | ITEM_POSITIONED)) == (ITEM_DUPLICATE | ITEM_POSITIONED));
      CHECK(copy->duplicateOf == 0);
      // With no gap the grid step equals the image size, so every copy lies on a multiple of 100.
      CHECK(copy->x % 100 == 0);
      CHECK(copy->y % 100 == 0);
      CHECK(copy->x + 100 <= 350);
    }
    if (row.items > 1) CHECK((LayoutItemAt(0)->flags & ITEM_HAS_DUPLICATES) != 0);
  }
}

// The sheet has room for 100000 x 100000 copies, more than 32 bits can count, so the buffer has to
// end the filling. Running out of buffer still counts as success, with the copies made so far
// kept.
TEST_CASE("step and repeat of a one-pixel image on a large sheet stops at the room of the layout buffer") {
  PlacementSettings settings;
  ScratchLayout scratch(32);
  MessageBoxRecorder boxes;
  settings.Set(100000, 100000, 0);
  AddTestItem(1, 1);
  gCurrentLayoutItem = 0;
  REQUIRE(AutoPlaceLayout(true, false, false, LAYOUT_TOP_DOWN, LAYOUT_ORDER_ENTERED) == 1);
  CHECK(gCurrentLayout->itemCount > 1);
  // Whole items that fit in 32 KB after the layout header; the division drops a partial one.
  CHECK(gCurrentLayout->itemCount <= (32 * 1024 - LAYOUT_HEADER_BYTES) / LAYOUT_ITEM_BYTES);
}

// The main point is that every call returns. Placement results are ignored, since these inputs
// have no meaningful position to check.
TEST_CASE("degenerate sizes end: images of no size, gaps wider than the media, media of no size") {
  struct Row {
    int32_t media[2], gap;
    int32_t size[2];
  };
  const Row rows[] = {
      {{250, 1000}, 10, {0, 0}},
      {{250, 1000}, 10, {-50, 100}},
      {{250, 1000}, 5000, {100, 100}},
      {{0, 0}, 10, {100, 100}},
      {{-100, -100}, 10, {5, 5}},
  };
  for (const Row& row : rows) {
    INFO("media " << row.media[0] << " x " << row.media[1] << " gap " << row.gap << " size " << row.size[0]);
    PlacementSettings settings;
    ScratchLayout scratch;
    MessageBoxRecorder boxes;
    // Answering no drops an image that does not fit, so the loud calls can go on to the next one.
    boxes.answer = IDNO;
    settings.Set(row.media[0], row.media[1], row.gap);
    for (int i = 0; i < 5; ++i) AddTestItem(row.size[0], row.size[1]);
    for (int top : {LAYOUT_TOP_DOWN, LAYOUT_BOTTOM_UP}) {
      Place(top);
      Place(top, LAYOUT_ORDER_LARGEST, true);
    }
    gCurrentLayoutItem = 0;
    AutoPlaceLayout(true, false, true, LAYOUT_TOP_DOWN, LAYOUT_ORDER_ENTERED);
    // A bound on the questions asked: a loop that kept asking about the same image would exceed
    // it.
    CHECK(boxes.boxes.size() < 100);
  }
}

// A scale of 10000 is 100 %. 1000 at 12346 is 1234.6 and becomes 1235, while -1000 gives -1234.
// Exactly one half is not rounded up: 3 at 5000 is 1.5 and stays 1. The row with 1234567 has a
// product beyond 32 bits and must still come back unchanged.
TEST_CASE("scales round a fraction above one half up, and negative values are only truncated") {
  struct Row {
    int32_t value, scale, result;
  };
  const Row rows[] = {
      {1000, 12346, 1235}, {1000, 12344, 1234}, {-1000, 12346, -1234}, {1000, 10000, 1000},
      {1234567, 10000, 1234567}, {3, 5000, 1}, {1, 15000, 1}, {0, 12345, 0},
  };
  for (const Row& row : rows) {
    INFO(row.value << " at " << row.scale);
    CHECK(ApplyScalePercent(row.value, row.scale) == row.result);
  }
}

// The position is set by hand, without placing, so the depth is just y plus the image length. 4995
// of 10000 is 49.95 % and gives 50; with y at -60 the depth is 4935, or 49.35 %, and gives 49.
TEST_CASE("the used depth of a layout is rounded to whole percent of the media length") {
  PlacementSettings settings;
  ScratchLayout scratch;
  settings.Set(1000, 10000, 0);
  int n = AddTestItem(100, 4995);
  LayoutItemAt(n)->y = 0;
  CHECK(MeasureLayoutDepthPercent() == 50);
  LayoutItemAt(n)->y = -60;
  CHECK(MeasureLayoutDepthPercent() == 49); // 493 tenths
}

// The rectangle an item takes: its position and its placed size.
struct Placed {
  int32_t x, y, w, l;
};

// Removed items stay in the list with a flag and take no room, so they are skipped.
static std::vector<Placed> PlacedItems() {
  std::vector<Placed> placed;
  for (int i = 0; i < gCurrentLayout->itemCount; ++i) {
    const LayoutItem* item = LayoutItemAt(i);
    if (item->flags & ITEM_REMOVED) continue;
    placed.push_back({item->x, item->y, (int32_t)item->jobRecord.outputWidth, (int32_t)item->jobRecord.outputLines});
  }
  return placed;
}

TEST_CASE("randomized jobs: placed images widened by the gap never overlap and stay on the media") {
  const int32_t allowance = 10; // the first free rectangle reaches 10 pixels beyond the usable area
  // Each seed fixes a whole job, and the INFO text prints it so that a failure can be run again.
  // The order of the pick calls is part of that: adding or moving one changes the jobs of every
  // seed.
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    auto pick = [&](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random); };
    PlacementSettings settings;
    ScratchLayout scratch(256);
    MessageBoxRecorder boxes;
    boxes.answer = IDNO;
    int32_t width = pick(50, 3000), length = pick(50, 6000), gap = pick(0, 40);
    settings.Set(width, length, gap);
    TooBigError = (int16_t)pick(0, 1);
    int top = pick(0, 1) ? LAYOUT_TOP_DOWN : LAYOUT_BOTTOM_UP;
    // Relies on the three order constants being consecutive from LAYOUT_ORDER_ENTERED.
    int order = LAYOUT_ORDER_ENTERED + pick(0, 2);
    int jobs = pick(1, 30);
    INFO("seed " << seed << ": media " << width << " x " << length << " gap " << gap << " top " << top << " order "
                 << order << " too-big error " << TooBigError);
    for (int j = 0; j < jobs; ++j) {
      // These ranges keep each image within an empty sheet: at the smallest width of 50 it is at
      // most 37 + 20 = 57, under the limit of 60. Refusals therefore come from a filled sheet, not
      // from an oversized image.
      int32_t w = pick(1, width * 3 / 4 + 20), l = pick(1, length / 2 + 20);
      int n = AddTestItem(w, l);
      REQUIRE(n >= 0);
      // A refused image is taken out at once, so it cannot fail the checks below or hinder later
      // placements.
      if (!Place(top, order)) DeleteLayoutItem(n, false);
      std::vector<Placed> placed = PlacedItems();
      for (size_t a = 0; a < placed.size(); ++a) {
        const Placed& p = placed[a];
        CHECK(p.x >= 0);
        CHECK(p.y >= 0);
        CHECK(p.x + p.w <= width + allowance);
        CHECK(p.y + p.l <= length + allowance);
        for (size_t b = a + 1; b < placed.size(); ++b) {
          const Placed& q = placed[b];
          // Each rectangle is extended by the gap to the right and downward, and touching is
          // allowed. With a width of 100 and a gap of 10, a neighbour at x 110 is clear and one at
          // 109 overlaps.
          bool overlap = p.x < q.x + q.w + gap && q.x < p.x + p.w + gap && p.y < q.y + q.l + gap && q.y < p.y + p.l + gap;
          if (overlap) FAIL_CHECK("items " << a << " and " << b << " overlap");
        }
      }
    }
  }
}

// The two images are first placed normally, at x 0 and 110. Widening the first to 150 makes it
// need 150 + 10 = 160, which runs into the second, and each procedure then has to settle the
// conflict in its own way. Only the abort procedure returns 1.
TEST_CASE("an image whose rendering grew over its neighbour is re-placed, deleted or stops the job as the procedure says") {
  struct Row {
    int16_t procedure;
    int result;
    UINT line;
    bool deleted;
  };
  const Row rows[] = {
      {0, 0, IDS_SIZE_REPOSITIONED, false}, // refit/delete: re-placed
      {1, 0, IDS_SIZE_REPOSITIONED, false}, // fitonly
      {2, 0, IDS_SIZE_DELETING, true},      // delete
      {3, 1, IDS_SIZE_ABORT_PRINT, false},  // abort: processing stops
      {4, 0, IDS_SIZE_NO_ACTION, false},    // nothing
  };
  for (const Row& row : rows) {
    INFO("procedure " << row.procedure);
    PlacementSettings settings;
    ScratchLayout scratch;
    MessageBoxRecorder boxes;
    LineRecorder lines;
    // PlacementSettings does not cover this global, so it is kept and put back here.
    int16_t savedProcedure = LayoutProcedure;
    LayoutProcedure = row.procedure;
    // Cleared for each row, so an error reported earlier cannot influence this one.
    gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
    settings.Set(1000, 1000, 10);
    AddTestItem(100, 100);
    AddTestItem(100, 100);
    REQUIRE(Place() == 1);
    REQUIRE(LayoutItemAt(1)->x == 110);
    LayoutItem* grown = LayoutItemAt(0);
    grown->jobRecord.pixelWidth = 150; // the rendering came out wider
    // The new width is paired with this flag, which marks the item as changed since it was placed.
    grown->flags |= ITEM_SIZE_CHANGED;
    CHECK(ResolveSizeDiscrepancies() == row.result);
    char text[256];
    // The recorder holds finished text, so the expected string is loaded from the program's
    // resources for the comparison. It may appear anywhere among the recorded lines.
    LoadStringA(GetModuleHandleA(nullptr), row.line, text, sizeof text);
    bool saw = false;
    for (const RecordedLine& line : lines.lines) saw = saw || line.text == text;
    CHECK(saw);
    // Deletion may show as the removed flag or as an emptied layout; either is accepted.
    CHECK(((grown->flags & ITEM_REMOVED) != 0 || gCurrentLayout->itemCount == 0) == row.deleted);
    if (row.procedure <= 1) CHECK(LayoutItemAt(1)->x >= 160); // clear of the grown image
    LayoutProcedure = savedProcedure;
  }
}
