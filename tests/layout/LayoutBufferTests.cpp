// The layout buffer: blocks claimed and exhausted, item indexes that stay put
// when items are deleted, display titles that later items cannot overwrite,
// and the counts of items and layouts.
#include <catch2/catch.hpp>
#include <string.h>
#include <string>
#include "LayoutTestSupport.h"
#include "support/MessageBoxRecorder.h"
#include "resources/plovadlg.h"

// The rows rest on whole blocks: gLayoutBlocksLeft counts kilobytes, and a claim takes two of
// them. A 33 KB buffer has 31 left after the reset, so 15 claims leave 1, too little for another
// block; 34 KB has 32 left and gives 16. A 2 KB buffer has only the reset's own block.
TEST_CASE("a reset layout claims one block; reservations claim one block at a time until the buffer is used up") {
  struct Row {
    int kilobytes;
    int furtherBlocks; // blocks that can be claimed after the reset's own
  };
  const Row rows[] = {{32, 15}, {33, 15}, {34, 16}, {2, 0}, {128, 63}};
  for (const Row& row : rows) {
    INFO(row.kilobytes << " KB");
    MessageBoxRecorder boxes;
    ScratchLayout scratch(row.kilobytes);
    CHECK(gCurrentLayout == (LayoutState*)gLayoutBuffer);
    CHECK(gCurrentLayout->items == (LayoutItem*)(gLayoutBuffer + LAYOUT_HEADER_BYTES));
    CHECK(gLayoutBlocksLeft == row.kilobytes - 2);
    CHECK(gLayoutBytesClaimed == LAYOUT_BLOCK_BYTES);
    CHECK(gLayoutBytesFree == LAYOUT_BLOCK_BYTES - LAYOUT_HEADER_BYTES);

    // The first item fits beside the header without a new block.
    REQUIRE(AddTestItem(10, 10) == 0);
    CHECK(gLayoutBytesClaimed == LAYOUT_BLOCK_BYTES);
    int blocksLeft = gLayoutBlocksLeft;
    int n = 1;
    // AddTestItem returns a negative index once no block is left. That failing call adds no item,
    // yet it raises the one message box checked below.
    while (AddTestItem(10, 10) >= 0) {
      // Never more than one block per item, and only when it is needed.
      CHECK(gLayoutBlocksLeft >= blocksLeft - 2);
      blocksLeft = gLayoutBlocksLeft;
      CHECK(gLayoutBytesFree >= 0);
      // The item just added has index n, as n is raised only afterwards. Its last byte must lie in
      // claimed memory, even where the record runs across two blocks.
      CHECK((uint8_t*)(LayoutItemAt(n) + 1) <= gLayoutBuffer + gLayoutBytesClaimed);
      ++n;
    }
    int32_t totalBytes = (1 + row.furtherBlocks) * LAYOUT_BLOCK_BYTES;
    CHECK(gLayoutBytesClaimed == totalBytes);
    // Items are packed straight after the header with no gap at block borders, so the division is
    // over all claimed bytes at once and not block by block.
    CHECK(n == (totalBytes - LAYOUT_HEADER_BYTES) / LAYOUT_ITEM_BYTES);
    CHECK(gCurrentLayout->itemCount == n);
    REQUIRE(boxes.boxes.size() == 1);
    CHECK(boxes.boxes[0].textId == IDS_INITIAL_BUFFER_TOO_SMALL);
    CHECK(boxes.boxes[0].captionId == IDS_CAPTION_MEMORY);
    CHECK((boxes.boxes[0].type & MB_ICONWARNING) != 0);
    // The fill pointer marks the end of the claimed blocks, not the end of the last item; the
    // remainder too small for an item lies before it.
    CHECK(gLayoutBufferFill == gLayoutBuffer + gLayoutBytesClaimed);
  }
}

TEST_CASE("a reservation of bytes only makes sure they are free and takes nothing") {
  ScratchLayout scratch(32);
  int32_t freeBefore = gLayoutBytesFree;
  CHECK(ReserveLayoutItem(-1, 100) == 100);
  CHECK(gLayoutBytesFree == freeBefore);
  // The first block lacks the header's bytes, so two more blocks would give three blocks less a
  // header. A third has to be claimed, which takes 6 from the 30 left.
  CHECK(ReserveLayoutItem(-1, 3 * LAYOUT_BLOCK_BYTES) == 3 * LAYOUT_BLOCK_BYTES);
  CHECK(gLayoutBytesFree >= 3 * LAYOUT_BLOCK_BYTES);
  CHECK(gLayoutBlocksLeft == 30 - 6); // three blocks beside the first block's free bytes
}

// Other records refer to items by index, as duplicateOf and tileTableOwner do, so a deletion in
// the middle may only mark the slot. Just the deletion of the last slot lowers itemCount.
TEST_CASE("item indexes stay put when items are deleted; the last item gives back its slot") {
  ScratchLayout scratch;
  const char* paths[] = {"C:\\a.tif", "C:\\b.tif", "C:\\c.tif", "C:\\d.tif"};
  for (const char* path : paths) AddTestItem(10, 10, path);
  struct Step {
    int deleted;
    int count;        // item count afterwards
    int live;         // CountLayoutItems afterwards
    int first, last;  // FindFirstLayoutItem, FindLastLayoutItem
  };
  // The steps build on each other. Deleting 1 and 0 only marks them, so the count stays 4;
  // deleting 3 and then 2 lowers it to 3 and 2, and slots 0 and 1 remain although no live item is
  // left.
  const Step steps[] = {
      {1, 4, 3, 0, 3},
      {0, 4, 2, 2, 3},
      {3, 3, 1, 2, 2},
      {2, 2, 0, -1, -1}, // the last slot goes; the removed ones before it stay slots
  };
  for (const Step& step : steps) {
    INFO("delete " << step.deleted);
    DeleteLayoutItem(step.deleted, false);
    CHECK(gCurrentLayout->itemCount == step.count);
    CHECK(CountLayoutItems(nullptr) == step.live);
    CHECK(FindFirstLayoutItem() == step.first);
    CHECK(FindLastLayoutItem() == step.last);
    // A removed item keeps its record readable, so the paths are compared for all slots and not
    // only for the live ones.
    for (int i = 0; i < gCurrentLayout->itemCount; ++i) CHECK(std::string(LayoutItemAt(i)->path) == paths[i]);
  }
  // The next item takes the slot given back, not a new one.
  CHECK(AddTestItem(10, 10, "C:\\e.tif") == 2);
  CHECK(std::string(LayoutItemAt(2)->path) == "C:\\e.tif");
  // A reused slot has to start without the removed mark, or the new item would be skipped by the
  // count and the searches.
  CHECK((LayoutItemAt(2)->flags & ITEM_REMOVED) == 0);
}

TEST_CASE("deleting the owner of a duplicate group hands the group to its first copy") {
  ScratchLayout scratch;
  for (int i = 0; i < 4; ++i) AddTestItem(10, 10, "C:\\same.tif");
  LayoutItemAt(0)->flags |= ITEM_HAS_DUPLICATES;
  // In a group the owner carries ITEM_HAS_DUPLICATES, and each copy carries ITEM_DUPLICATE with
  // the owner's index in duplicateOf.
  for (int i = 1; i < 4; ++i) {
    LayoutItemAt(i)->flags |= ITEM_DUPLICATE;
    LayoutItemAt(i)->duplicateOf = 0;
  }
  DeleteLayoutItem(0, false);
  CHECK((LayoutItemAt(0)->flags & ITEM_REMOVED) != 0);
  // The new owner must swap one flag for the other, and the remaining copies must point to it;
  // left at 0, they would refer to a removed slot.
  CHECK((LayoutItemAt(1)->flags & (ITEM_DUPLICATE | ITEM_HAS_DUPLICATES)) == ITEM_HAS_DUPLICATES);
  CHECK(LayoutItemAt(2)->duplicateOf == 1);
  CHECK(LayoutItemAt(3)->duplicateOf == 1);
  DeleteDuplicateImages(1); // with its group
  CHECK(CountLayoutItems(nullptr) == 0);
}

TEST_CASE("a title goes after the path when it fits, else into the emptied path or apart, never under a later item") {
  enum Place { AFTER_PATH, CUT_PATH, APART };
  struct Row {
    size_t pathLength, titleLength;
    bool cut;
    Place place;
  };
  // Both strings and their two NULs have to fit for the title to follow the path: 200 + 1 + 53 + 1
  // = 255 does, one character more does not. Then the cut argument decides: true gives up the path
  // to keep the title in the record, false keeps the path and puts the title elsewhere.
  const Row rows[] = {
      {20, 10, false, AFTER_PATH},
      {200, 53, false, AFTER_PATH}, // path, NUL, title and NUL make 255
      {200, 54, false, APART},
      {250, 10, true, CUT_PATH},
      {250, 10, false, APART},
      {10, 300, false, APART},
      {10, 300, true, CUT_PATH}, // cut to the record
  };
  for (const Row& row : rows) {
    INFO("path " << row.pathLength << " title " << row.titleLength << " cut " << row.cut);
    ScratchLayout scratch(32);
    // The drive prefix is 3 characters, so the whole path has exactly the row's length.
    std::string path = "C:\\" + std::string(row.pathLength - 3, 'p');
    std::string title(row.titleLength, 't');
    int n = AddTestItem(10, 10, path);
    SetLayoutItemTitle(title.c_str(), n, row.cut);
    LayoutItem* item = LayoutItemAt(n);
    REQUIRE((item->flags & ITEM_HAS_TITLE) != 0);
    switch (row.place) {
    case AFTER_PATH:
      CHECK(item->title == item->path + row.pathLength + 1);
      CHECK(std::string(item->path) == path);
      break;
    case CUT_PATH:
      CHECK(item->path[0] == 0);
      CHECK(item->title == item->path + 1);
      break;
    case APART:
      CHECK(std::string(item->path) == path);
      // The whole 32 KB buffer is ruled out, not just its claimed part, because items added later
      // will claim the rest.
      CHECK(((uint8_t*)item->title < gLayoutBuffer || (uint8_t*)item->title >= gLayoutBuffer + 32 * 1024));
      break;
    }
    // An emptied path needs one byte for its own NUL and the title needs another, so the title can
    // have two characters fewer than the field has bytes. Of the 300 characters only those are
    // kept.
    std::string expected = row.place == CUT_PATH ? title.substr(0, sizeof item->path - 2) : title;
    // Fill the buffer with later items: none of them may touch the title.
    MessageBoxRecorder boxes;
    while (AddTestItem(10, 10, "C:\\later.tif") >= 0) {
    }
    CHECK(std::string(LayoutItemAt(n)->title) == expected);
    CHECK(std::string(GetLayoutItemTitle(LayoutItemAt(n))) == expected);
  }
}

// WriteItemTitle works on a lone record and has no cut argument: a title that does not fit after
// the path replaces it. Here 250 + 1 + 22 + 1 = 274 bytes are too many, while the 8-character path
// below leaves room and its title starts at offset 9.
TEST_CASE("a saved copy keeps its title inside its own record and keeps its flags") {
  LayoutItem item{};
  std::string path = "C:\\" + std::string(247, 'p');
  strcpy(item.path, path.c_str());
  item.flags = ITEM_MULTIPAGE | ITEM_REMOVED;
  WriteItemTitle(&item, "a title of some length");
  CHECK(item.title == item.path + 1);
  CHECK(std::string(item.title) == "a title of some length");
  CHECK((item.flags & (ITEM_MULTIPAGE | ITEM_REMOVED | ITEM_HAS_TITLE)) == (ITEM_MULTIPAGE | ITEM_REMOVED | ITEM_HAS_TITLE));
  LayoutItem shortPath{};
  strcpy(shortPath.path, "C:\\x.tif");
  WriteItemTitle(&shortPath, "title");
  CHECK(shortPath.title == shortPath.path + 9);
  CHECK(std::string(shortPath.path) == "C:\\x.tif");
}

// The current layout counts as one while nothing is saved. Once a list exists, its entries are
// counted, and bit 0 of the head's flags adds the current layout: two entries give 2, and 3 with
// the bit set.
TEST_CASE("the layouts of a job are counted from the saved list and its head's first flag") {
  ScratchLayout scratch;
  CHECK(CountSavedLayouts() == 1);
  AddTestItem(10, 10, "C:\\one.tif");
  REQUIRE(SaveLayoutToList(true, nullptr));
  CHECK(gCurrentLayout->itemCount == 0);
  CHECK(gSavedLayouts != nullptr);
  CHECK((gSavedLayouts->flags & 1) == 0); // saved as the head: the current layout is that one
  CHECK(CountSavedLayouts() == 1);
  AddTestItem(10, 10, "C:\\two.tif");
  REQUIRE(SaveLayoutToList(false, nullptr));
  CHECK(CountSavedLayouts() == 2);
  gSavedLayouts->flags |= 1;
  CHECK(CountSavedLayouts() == 3);
  LoadNextSavedLayout();
  CHECK(gCurrentLayout->itemCount == 1);
  // The layout saved first is loaded first, so the list is read from its head.
  CHECK(std::string(LayoutItemAt(0)->path) == "C:\\one.tif");
  CHECK(CountLayoutItems(gSavedLayouts) == 1);
}

TEST_CASE("a layout whose items are all removed counts no items although its item count is not 0") {
  ScratchLayout scratch;
  for (int i = 0; i < 3; ++i) AddTestItem(10, 10);
  // The flag is set directly, not through DeleteLayoutItem, so no slot is given back and itemCount
  // stays 3. Code that asks whether a layout is empty must therefore use CountLayoutItems.
  for (int i = 0; i < 3; ++i) LayoutItemAt(i)->flags |= ITEM_REMOVED;
  CHECK(gCurrentLayout->itemCount == 3);
  CHECK(CountLayoutItems(nullptr) == 0);
  CHECK(FindFirstLayoutItem() == -1);
}

// With 250 characters of path and 35 of title, the two need 287 bytes and cannot share the record.
// The saved layout has to carry the title's text: a bare pointer would dangle once ResetLayout
// drops the pool.
TEST_CASE("a title kept apart survives saving the layout to the list and loading it back, path and all") {
  ScratchLayout scratch;
  std::string path = "C:\\" + std::string(247, 'p');
  std::string title = "a title too long to follow the path";
  AddTestItem(10, 10, path);
  SetLayoutItemTitle(title.c_str(), 0, false);
  REQUIRE(SaveLayoutToList(true, nullptr));
  CHECK(std::string(gSavedLayouts->items[0].path) == path);
  CHECK(std::string(gSavedLayouts->items[0].title) == title);
  ResetLayout(); // the title pool goes
  LoadNextSavedLayout();
  REQUIRE(gCurrentLayout->itemCount == 1);
  CHECK(std::string(LayoutItemAt(0)->path) == path);
  CHECK(std::string(GetLayoutItemTitle(LayoutItemAt(0))) == title);
}
