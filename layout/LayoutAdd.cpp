// Adding files to the current layout: one item per page of the job (or one
// for the job), duplicates of a file already placed detected and linked to
// the item that owns the group, the scale that keeps a raster image's size at
// the output resolution, placement of every new item, and a layout page of
// its own for each page when pages are to be laid out apart. Beside it the
// bookkeeping of multipage files and the output extent of a job or item.
//
// Tiles of a tiled image: one item for each further selected tile, given the
// next tile no layout holds yet.
#include "layout/LayoutModel.h"
#include "layout/LayoutInternal.h"
#include "layout/LayoutFile.h"
#include "layout/Tiling.h"
#include <windows.h>
#include <string.h>
#include <stdlib.h>
#include <algorithm>
#include <vector>
#include "pipeline/WorkerThreads.h"
#include "queue/Queue.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"

// Turns a job file into layout items and keeps items of the same file consistent. AddFileToLayout
// reserves a slot, lets CheckDuplicateImage link it or give it a tile, fills in the job's data and
// scale, and has it placed; a page or tile that finds no room moves to a further layout. Items
// belong together by path, compared without regard to case, and mostly by page number, across the
// current layout and the list gSavedLayouts. The job globals (gJobRecord, gJobHeader, gJobPageInfo
// and the crop, scales and rotation) carry data between the steps, so they must describe the item
// being worked on.
static bool SamePath(const char* a, const char* b) {
  return lstrcmpiA(a, b) == 0;
}

// Index of the character after the last separator: 8 for C:\jobs\a.tif, and 0 for a bare name. The
// result is one byte wide, so larger offsets are held at 255.
static uint8_t NameOffsetOf(const char* path) {
  size_t offset = 0;
  for (size_t i = 0; path[i]; ++i)
    if (path[i] == '\\' || path[i] == '/' || path[i] == ':') offset = i + 1;
  return (uint8_t)std::min<size_t>(offset, 255);
}

// Waits at most one second, so a busy main window cannot hang a calling thread. The result is not
// looked at: a command may go unprocessed, and callers must not count on its effect.
void SendLayoutWindowCommand(WPARAM command) {
  if (!gMainWindow) return;
  DWORD_PTR result;
  SendMessageTimeoutA(gMainWindow, WM_COMMAND, command, 0, SMTO_BLOCK, 1000, &result);
}

// The set rotation an item is compared with: an item turned for the LightJet
// printer is taken back one quarter turn.
static int ComparedRotation(const LayoutItem* item) {
  int rotation = item->setRotation;
  // Values from -3 to 3 are quarter turns, others degrees. Adding three quarters takes one back
  // without going negative: 2 becomes 1, and 180 becomes 90.
  if (item->flags & ITEM_TURNED) rotation = rotation >= -3 && rotation <= 3 ? (rotation + 3) % 4 : (rotation + 270) % 360;
  return rotation;
}

// Tells whether two items would print alike. Path and page are not compared; callers check those
// first. Two different tiles of one image differ even when their size and scale agree.
int CompareLayoutItems(const LayoutItem* a, const LayoutItem* b) {
  if (a->scaleXSet != b->scaleXSet || a->scaleYSet != b->scaleYSet) return 0;
  if (ComparedRotation(a) != ComparedRotation(b)) return 0;
  if (memcmp(&a->appliedCrop, &b->appliedCrop, sizeof a->appliedCrop) != 0) return 0;
  if ((a->flags & ITEM_TILED) != (b->flags & ITEM_TILED)) return 0;
  if (a->pageExtent.scaledWidth != b->pageExtent.scaledWidth || a->pageExtent.scaledHeight != b->pageExtent.scaledHeight)
    return 0;
  if ((a->flags & ITEM_TILED) && (a->tileTable != b->tileTable || a->tileIndex != b->tileIndex)) return 0;
  return 1;
}

// Searches the current layout before the saved ones. *out points into a layout's own array and
// becomes invalid with it, for instance when DropEmptySavedLayouts frees the node; it is set to
// null when nothing is found.
int FindLayoutItemForPage(const char* path, LayoutItem** out, int page, bool includeRemoved) {
  auto search = [&](LayoutItem* items, int count) -> LayoutItem* {
    for (int i = 0; i < count; ++i) {
      LayoutItem* item = &items[i];
      if ((item->flags & ITEM_REMOVED) && !includeRemoved) continue;
      if (item->pageIndex == page && SamePath(item->path, path)) return item;
    }
    return nullptr;
  };
  LayoutItem* found = gCurrentLayout ? search(gCurrentLayout->items, gCurrentLayout->itemCount) : nullptr;
  for (SavedLayout* node = gSavedLayouts; !found && node; node = node->next)
    if (node != gShownSavedLayout) found = search(node->items, node->itemCount);
  if (out) *out = found;
  return found ? 1 : 0;
}

// Has two uses. Without link it looks up an original to repeat and answers its index, or -1 after
// a message. With link it checks the new item n: the answer is n when the item may stay, with or
// without a match, and -1 when the user declines a second copy.
int CheckDuplicateImage(const char* path, int n, bool link, bool quiet, bool compare, bool searchSaved, bool tiles) {
  if (!gCurrentLayout) return -1;
  LayoutItem* self = n >= 0 && n < gCurrentLayout->itemCount ? LayoutItemAt(n) : nullptr;
  // In a file of several pages the same path is not yet a duplicate; the page must agree too.
  // Without an item of its own the page comes from the job globals.
  bool byPage = gJobPageInfo.pageCount >= 2 || (self && (self->flags & ITEM_MULTIPAGE));
  int page = self ? self->pageIndex : (int)gJobPageInfo.currentPage;
  auto matches = [&](const LayoutItem* item) {
    if ((item->flags & ITEM_REMOVED) || !SamePath(item->path, path)) return false;
    if (byPage && item->pageIndex != page) return false;
    // Looking for an original skips the copies, so that repeating starts from the item that owns
    // the group.
    if (!link && (item->flags & ITEM_DUPLICATE)) return false;
    if (compare && self && !CompareLayoutItems(item, self)) return false;
    return true;
  };
  int found = -1;
  bool inCurrent = false;
  const LayoutItem* match = nullptr;
  for (int i = 0; i < gCurrentLayout->itemCount && found < 0; ++i)
    if (i != n && matches(LayoutItemAt(i))) found = i, inCurrent = true, match = LayoutItemAt(i);
  if (found < 0 && searchSaved)
    for (SavedLayout* node = gSavedLayouts; node && found < 0; node = node->next)
      for (int i = 0; i < node->itemCount && found < 0; ++i)
        if (matches(&node->items[i])) found = i, match = &node->items[i];
  if (!link) {
    if (found >= 0) return found;
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_STEP_REPEAT_NOT_IN_LAYOUT, IDS_CAPTION_LAYOUT, nullptr,
                   MB_OK | MB_ICONWARNING);
    return -1;
  }
  if (found < 0) return n;
  // A new item of a tiled image prints its next unplaced tile.
  if (tiles && self && match && (match->flags & (ITEM_TILED | ITEM_SHARES_TILE_TABLE)) == ITEM_TILED &&
      match->tileTable && !((self->flags & ITEM_TILED) && !quiet) && AssignNextTile(n, match)) {
    // The tile item takes scales, rotation and crop from the image it belongs to. Both flags are
    // cleared before they are copied, so a flag the image lacks does not survive.
    const uint32_t taken = ITEM_CROPPED | ITEM_INDEPENDENT_SCALES;
    self->flags = (self->flags & ~taken) | (match->flags & taken);
    self->rotation = match->rotation, self->setRotation = match->setRotation;
    self->crop = match->crop, self->appliedCrop = match->appliedCrop;
    self->scaleX = match->scaleX, self->scaleXSet = match->scaleXSet;
    self->scaleY = match->scaleY, self->scaleYSet = match->scaleYSet;
    self->enteredScale[0] = match->enteredScale[0], self->enteredScale[1] = match->enteredScale[1];
    // AddFileToLayout copies these globals into the new item after this call; they are replaced
    // here so that the tile gets the image's data.
    gJobPageSize = match->pageExtent;
    gJobRecord = match->jobRecord;
    gJobHeader = match->jobHeader;
    return n;
  }
  if (!quiet && ShowMessageBox(gResourceInstance, gMainWindow, IDS_FILE_ALREADY_IN_LAYOUT, IDS_CAPTION_LAYOUT, path,
                               MB_YESNO | MB_ICONQUESTION) != IDYES)
    return -1;
  if (inCurrent && self) {
    LayoutItem* owner = LayoutItemAt(found);
    // Links lead straight to the owner and not through another copy: if the match is item 2,
    // itself a copy of item 0, the new item is linked to 0. Only matches in the current layout are
    // linked, as duplicateOf is an index into it.
    if ((owner->flags & ITEM_DUPLICATE) && owner->duplicateOf >= 0 && owner->duplicateOf < gCurrentLayout->itemCount)
      found = owner->duplicateOf, owner = LayoutItemAt(found);
    owner->flags |= ITEM_HAS_DUPLICATES;
    self->flags = (self->flags & ~ITEM_HAS_DUPLICATES) | ITEM_DUPLICATE;
    self->duplicateOf = found;
  }
  return n;
}

// Rebuilds the duplicate groups so that the earliest of identical items owns
// each group.
void RelinkDuplicateImages() {
  if (!gCurrentLayout) return;
  int count = gCurrentLayout->itemCount;
  // All old links go first; an index left from before a change could point to an item that no
  // longer matches.
  for (int i = 0; i < count; ++i) {
    LayoutItem* item = LayoutItemAt(i);
    if (item->flags & (ITEM_HAS_DUPLICATES | ITEM_DUPLICATE)) {
      item->flags &= ~(ITEM_HAS_DUPLICATES | ITEM_DUPLICATE);
      item->duplicateOf = 0;
    }
  }
  for (int i = 0; i < count; ++i) {
    LayoutItem* item = LayoutItemAt(i);
    if (item->flags & (ITEM_REMOVED | ITEM_SLUG)) continue;
    // Only earlier items that are not copies themselves can own a group, so with identical items
    // 0, 2 and 3, both 2 and 3 point to 0. The flag set on item 2 keeps it from owning item 3.
    for (int j = 0; j < i; ++j) {
      LayoutItem* owner = LayoutItemAt(j);
      if (owner->flags & (ITEM_REMOVED | ITEM_SLUG | ITEM_DUPLICATE)) continue;
      if (!SamePath(owner->path, item->path) || owner->pageIndex != item->pageIndex) continue;
      if (!CompareLayoutItems(owner, item)) continue;
      owner->flags |= ITEM_HAS_DUPLICATES;
      item->flags |= ITEM_DUPLICATE;
      item->duplicateOf = j;
      break;
    }
  }
}

// Notes that the current job file has a page numbered page, counted from 0, and raises the page
// count of its items. With separateLayouts the new page also gets a saved layout of its own; the
// answer is then that of SaveLayoutToList, otherwise 0.
int RecordMultipagePage(int page, bool separateLayouts, bool keep) {
  if (!gCurrentLayout) return 0;
  int result = 0;
  bool saved = false;
  for (int i = 0; i < gCurrentLayout->itemCount; ++i) {
    LayoutItem* item = LayoutItemAt(i);
    if ((item->flags & ITEM_REMOVED) || !SamePath(item->path, gJobFilePath)) continue;
    // An item that already knows of this many pages is left alone. For page 1 a single-page item
    // gets a count of 2 and keeps index 0.
    if (!(item->flags & ITEM_MULTIPAGE) || item->pageCount < page + 1) {
      if (CountLayoutItems(nullptr) == 1) gCurrentLayout->flags |= LAYOUT_ONE_IMAGE;
      item->flags |= ITEM_MULTIPAGE;
      item->pageCount = page + 1;
      item->pageIndex = separateLayouts ? 0 : std::max(0, page - 1);
      gJobPageInfo.pageCount = (uint32_t)(page + 1);
      gJobPageInfo.currentPage = (uint32_t)page;
      gJobHeader.pageNumbers[0] = (uint32_t)page;
    }
    // Several items may show the file, but the new page must be saved once. The first item that is
    // not a copy serves as its model.
    if (separateLayouts && !saved && !(item->flags & ITEM_DUPLICATE)) {
      saved = true;
      LayoutItem* record = (LayoutItem*)calloc(1, sizeof(LayoutItem));
      if (!record) return 0;
      memcpy(record->path, item->path, sizeof record->path);
      record->nameOffset = item->nameOffset;
      record->flags = ITEM_MULTIPAGE;
      record->scaleX = item->scaleX, record->scaleXSet = item->scaleXSet;
      record->scaleY = item->scaleY, record->scaleYSet = item->scaleYSet;
      record->enteredScale[0] = item->enteredScale[0], record->enteredScale[1] = item->enteredScale[1];
      record->rotation = record->setRotation = item->setRotation;
      record->pageExtent = item->pageExtent;
      record->pageCount = page + 1;
      record->pageIndex = page;
      // The record starts out zeroed, and 0 would be a real grid cell; -1 means none.
      record->gridCell = -1;
      record->jobRecord = item->jobRecord;
      record->jobHeader = item->jobHeader;
      if (!keep) record->jobHeader.flags2 &= ~JOBHDR_PLATE_SET;
      result = SaveLayoutToList(false, record);
      free(record);
    }
  }
  // Items in the saved layouts learn the new count too, so that the pages of one file agree on it
  // wherever they lie.
  for (SavedLayout* node = gSavedLayouts; node; node = node->next)
    for (int i = 0; i < node->itemCount; ++i)
      if (SamePath(node->items[i].path, gJobFilePath)) node->items[i].pageCount = page + 1;
  return result;
}

// Gives each multipage item a list of the pages printed with it, its own page first and -1 as the
// end mark. The item owns the list. A negative only means all items. The answer is the number of
// lists built, fewer than expected when memory runs out.
int BuildItemPageLists(int only, bool pagesFromCount) {
  if (!gCurrentLayout) return 0;
  int built = 0;
  for (int i = 0; i < gCurrentLayout->itemCount; ++i) {
    if (only >= 0 && i != only) continue;
    LayoutItem* item = LayoutItemAt(i);
    // The old list goes before the item is tested, so one that is no longer multipage is not left
    // with outdated pages.
    free(item->pageList);
    item->pageList = nullptr;
    if ((item->flags & ITEM_REMOVED) || !(item->flags & ITEM_MULTIPAGE)) continue;
    std::vector<int32_t> pages = {item->pageIndex};
    auto addIdentical = [&](LayoutItem* other) {
      if (other == item || (other->flags & ITEM_REMOVED) || !(other->flags & ITEM_MULTIPAGE)) return;
      if (!SamePath(other->path, item->path) || !CompareLayoutItems(other, item)) return;
      if (std::find(pages.begin(), pages.end(), other->pageIndex) != pages.end()) return;
      pages.push_back(other->pageIndex);
      // A page printed through this item's list must have the same turn as the item, so the mark
      // is passed on.
      if (item->flags & ITEM_TURNED) other->flags |= ITEM_TURNED;
    };
    if (pagesFromCount) {
      // Here the remaining pages follow from the count alone: index 0 with a count of 4 gives 0,
      // 1, 2, 3, -1. Otherwise only pages with identical items further on are listed, each page
      // once.
      for (int32_t p = item->pageIndex + 1; p < item->pageCount; ++p) pages.push_back(p);
    } else {
      for (int k = i + 1; k < gCurrentLayout->itemCount; ++k) addIdentical(LayoutItemAt(k));
      for (SavedLayout* node = gSavedLayouts; node; node = node->next)
        for (int k = 0; k < node->itemCount; ++k) addIdentical(&node->items[k]);
    }
    pages.push_back(-1);
    item->pageList = (int32_t*)malloc(pages.size() * sizeof(int32_t));
    if (!item->pageList) return built;
    memcpy(item->pageList, pages.data(), pages.size() * sizeof(int32_t));
    ++built;
  }
  return built;
}

int CountIncompleteMultipageFiles() {
  if (!gCurrentLayout) return 0;
  int count = gCurrentLayout->itemCount, files = 0;
  // countMark is scratch data of this count. It is reset first, then set on each item as it is
  // counted, so a file with many pages is examined once.
  for (int i = 0; i < count; ++i) LayoutItemAt(i)->countMark = 0;
  for (int i = 0; i < count; ++i) {
    LayoutItem* item = LayoutItemAt(i);
    if ((item->flags & ITEM_REMOVED) || !(item->flags & ITEM_MULTIPAGE) || item->countMark) continue;
    item->countMark = 1;
    int pages = 1;
    for (int k = i + 1; k < count; ++k) {
      LayoutItem* other = LayoutItemAt(k);
      if ((other->flags & ITEM_REMOVED) || !(other->flags & ITEM_MULTIPAGE) || other->countMark) continue;
      if (strcmp(other->path, item->path) != 0) continue;
      other->countMark = 1;
      ++pages;
    }
    // A file is incomplete when the layout holds fewer of its items than it has pages: 3 items of
    // a 5-page file add one to the answer.
    if (pages < item->pageCount) ++files;
  }
  return files;
}

// Frees the saved layouts left without items.
void DropEmptySavedLayouts() {
  // link is the address of the pointer that leads to the node, so the head and a later node are
  // unlinked alike. It moves on only past a node that stays; after a removal it already leads to
  // the next one.
  for (SavedLayout** link = &gSavedLayouts; *link;) {
    SavedLayout* node = *link;
    if (CountLayoutItems(node) == 0) {
      *link = node->next;
      node->next = nullptr;
      for (int i = 0; i < node->itemCount; ++i) free(node->items[i].pageList);
      // The shown layout must not be left pointing to freed memory.
      if (gShownSavedLayout == node) gShownSavedLayout = nullptr;
      free(node);
    } else {
      link = &node->next;
    }
  }
}

// Marks the first live multipage item of this page, in the current layout if there is one,
// otherwise in the saved ones. The slot itself stays, so the indices of other items remain valid.
int MarkPageRemoved(const char* path, int page) {
  auto mark = [&](LayoutItem* items, int count) {
    for (int i = 0; i < count; ++i) {
      LayoutItem* item = &items[i];
      if ((item->flags & (ITEM_REMOVED | ITEM_MULTIPAGE)) == ITEM_MULTIPAGE && item->pageIndex == page &&
          SamePath(item->path, path)) {
        item->flags |= ITEM_REMOVED;
        return true;
      }
    }
    return false;
  };
  bool found = gCurrentLayout && mark(gCurrentLayout->items, gCurrentLayout->itemCount);
  for (SavedLayout* node = gSavedLayouts; !found && node; node = node->next) found = mark(node->items, node->itemCount);
  // Saved layouts left without items go.
  DropEmptySavedLayouts();
  return found ? 1 : 0;
}

// Resolution of one image axis in 1/100 dpi.
static int64_t ImageResolution(const JobRecord* record, const JobHeader* header, int imageAxis) {
  bool metric = (imageAxis ? record->heightUnit : record->widthUnit) == JOBUNIT_MM;
  if (metric) {
    double perCentimetre = imageAxis ? header->yResolution : header->xResolution;
    // Dots per centimetre times 2.54 are dots per inch, which is why a density goes through the
    // conversion from inches to centimetres.
    return InchesToCentimetres((int32_t)(perCentimetre * 1000));
  }
  return (int64_t)(imageAxis ? record->yDpi : record->xDpi) * 100;
}

// Crops first, then turns, then scales. A tile area takes precedence over the job's crop. A 7200 x
// 3600 image with no crop, an odd quarter turn and a scale of 5000 (50 %) gives 1800.
int32_t ComputeJobOutputWidth(int32_t width, int32_t height) {
  int32_t x = 0, y = 0;
  const ImageCropBox* box = !IsCropBoxEmpty(&gCurrentTileArea) ? &gCurrentTileArea : &gJobCrop;
  ApplyCropBox(box, &x, &y, &width, &height, 0, false, false);
  int32_t extent = (NormalizeQuarterTurns(gJobRotation, true) & 1) ? height : width;
  if (gJobScaleX && gJobScaleX != 10000) extent = ApplyScalePercent(extent, gJobScaleX);
  return extent;
}

// Extent of the printed item on one output axis, in the unit of pageExtent. It returns the cropped
// extent when the item has a crop box, and works from the stored scale, where 0 means 100 %.
int32_t ComputeItemOutputExtent(const LayoutItem* item, const JobHeader* header, const JobRecord* record, int axis) {
  bool odd = (NormalizeQuarterTurns(item->rotation, true) & 1) != 0;
  int imageAxis = odd ? 1 - axis : axis;
  int32_t extent[2] = {(int32_t)item->pageExtent.width, (int32_t)item->pageExtent.height};
  int64_t scale = axis ? item->scaleY : item->scaleX;
  if (!(record->kind & (JOB_PAGE_DESCRIPTION | JOB_PRINTER_READY))) {
    int64_t image = ImageResolution(record, header, imageAxis);
    int64_t output = (int64_t)gOutputResolution[axis] * 100;
    // A raster image's scale includes the step from its own to the output resolution, which must
    // come out again to get a physical size. An image of 300 dpi at 600 dpi output is stored with
    // 20000; 20000 * 30000 / 60000 is 10000, its natural size.
    if (image > 0 && output > 0) scale = (scale ? scale : 10000) * image / output;
  }
  int32_t value = extent[imageAxis];
  if (scale && scale != 10000) value = ApplyScalePercent(value, (int32_t)scale);
  const ImageCropBox* box = &item->crop;
  if (box->width || box->height) {
    int32_t x = 0, y = 0, w = extent[0], h = extent[1];
    // Both sides take the scale of the asked axis. That is enough, because only the side belonging
    // to that axis is used.
    if (scale && scale != 10000) {
      w = ApplyScalePercent(w, (int32_t)scale);
      h = ApplyScalePercent(h, (int32_t)scale);
    }
    ApplyCropBox(box, &x, &y, &w, &h, 0, false, false);
    value = imageAxis ? h : w;
  }
  return value;
}

// The scales that show a raster image at its own size at the output
// resolution, in 1/100 %.
static void ScaleFromResolutions(LayoutItem* item, const LayoutItem* readd) {
  bool odd = (NormalizeQuarterTurns(item->rotation, true) & 1) != 0;
  for (int axis = 0; axis < 2; ++axis) {
    int64_t image = ImageResolution(&item->jobRecord, &item->jobHeader, odd ? 1 - axis : axis);
    if (image <= 0) continue;
    // Worked out in tenths for the rounding: 300 dpi on a 600 dpi output gives 200000 tenths,
    // hence a scale of 20000. A scale entered earlier is applied on top, so 5000 would make it
    // 10000. The result is limited before it is narrowed to 32 bits.
    int64_t tenths = (int64_t)100000 * gOutputResolution[axis] * 100 / image;
    int32_t entered = readd ? readd->enteredScale[axis] : 0;
    if (entered && entered != 10000) tenths = tenths * entered / 10000;
    int32_t scale = DivideRounded((int32_t)std::min<int64_t>(tenths, INT32_MAX), 10);
    if (axis == 0)
      item->scaleX = item->scaleXSet = scale;
    else
      item->scaleY = item->scaleYSet = scale;
  }
}

// What a re-added item takes from the record it was made from.
static void TakeReaddedAttributes(LayoutItem* item, const LayoutItem* old) {
  const uint32_t kept = ITEM_CROPPED | ITEM_TILED | ITEM_SHARES_TILE_TABLE | ITEM_PRINTER_RTL | ITEM_TURNED |
                        ITEM_COLOR_OPTION | ITEM_INDEPENDENT_SCALES | ITEM_MULTIPAGE | ITEM_TEMPORARY_FILE |
                        ITEM_REMOVED | ITEM_ATTRIBUTE;
  item->flags |= old->flags & kept;
  item->crop = old->crop;
  item->appliedCrop = old->appliedCrop;
  item->tileTable = old->tileTable;
  item->tileTableOwner = old->tileTableOwner;
  item->tileIndex = old->tileIndex;
  item->tileTableNumber = 0;
  item->scaleX = old->scaleX, item->scaleXSet = old->scaleXSet;
  item->scaleY = old->scaleY, item->scaleYSet = old->scaleYSet;
  item->enteredScale[0] = old->enteredScale[0], item->enteredScale[1] = old->enteredScale[1];
  item->rotation = old->rotation, item->setRotation = old->setRotation;
  item->gridCell = old->gridCell;
  // Only the claim to the cell is taken. The saved crop and scales do not come along, so the fit
  // flags must not either, or a restore would bring back values that were not set.
  item->gridFlags = old->gridFlags & GRID_IN_CELL;
  // Only the Temporary folder's own files may be overwritten and deleted.
  item->sourceFlags = IsInTemporaryFolder(old->path) ? old->sourceFlags & 3 : 0;
  if ((old->flags & ITEM_TEMPORARY_FILE) && !((old->flags & ITEM_HAS_TITLE) && IsInTemporaryFolder(old->title)))
    item->flags &= ~ITEM_TEMPORARY_FILE;
  item->pageExtent = old->pageExtent;
  item->pageCount = old->pageCount, item->pageIndex = old->pageIndex;
  // The page list is handed over as a pointer and not copied; only one of the two records may free
  // it.
  item->pageList = old->pageList;
  item->separationOptions = old->separationOptions;
  item->plateChunkIndex = old->plateChunkIndex, item->plateChunkSize = old->plateChunkSize;
  item->reserved[0] = old->reserved[0], item->reserved[1] = old->reserved[1];
  if (old->flags & ITEM_POSITIONED) {
    item->flags |= old->flags & (ITEM_POSITIONED | ITEM_TOO_BIG_ACCEPTED);
    item->x = old->x;
    // The stored position may include the shift made for a slug. It is taken off so that a new
    // shift is not added to the old one: y 500 with an offset of 60 gives 440.
    item->y = old->y - ((old->flags & ITEM_SLUG_SHIFTED) ? old->slugOffset : 0);
  }
}

// Loads the current job's crop, scales and rotation from an item.
static void LoadCurrentJobFromItem(const LayoutItem* item) {
  gJobCrop = item->crop;
  gJobScaleX = item->scaleX;
  gJobScaleY = item->scaleY;
  gJobRotation = item->rotation;
  // Cleared even for an item without a tile, because ComputeJobOutputWidth prefers a tile area to
  // the crop, and one left from the previous item would win.
  gCurrentTileArea = ImageCropBox{};
  if ((item->flags & ITEM_TILED) && item->tileTable) {
    gCurrentTileTable = item->tileTable;
    gCurrentTileNumber = item->tileIndex;
    GetTileCropRect(item->tileTable, item->tileIndex, &gCurrentTileArea, item->rotation, 1, 0, 0);
  }
}

// Answers the index of the first item added, or -1 on failure. Other returns need care: the slug
// gives 1, and tiles without a further tile to place give 0. A re-added item marked removed only
// gets its slot back.
int AddFileToLayout(const char* path, bool stepRepeat, bool slug, const LayoutItem* readd, int rotation,
                    bool queueScaling, bool tiles, bool refresh, bool quiet, const JobPageInfo* pages) {
  bool spotScan = LAYOUT_RUN_VALUE(gSpotScanMode) != 0;
  // The slug joins the layout being run, on the job thread: it never starts
  // a layout of its own nor touches the layout window.
  if (slug && (!gCurrentLayout || gCurrentLayout->itemCount == 0 || !path)) return -1;
  if (!slug && gLayoutWindow && !IsWindowVisible(gLayoutWindow) && !gSpoolerEnabled && !spotScan)
    SendLayoutWindowCommand(CMD_HIDE_LAYOUT_WINDOW);
  // Without a layout window each file starts a layout of its own, except on
  // the layout a spooler pass builds of several files.
  bool fresh = !gLayoutWindow && !gLoadingSavedLayout && !slug && !gSpoolerLayoutPass;
  if (fresh || !gCurrentLayout || gCurrentLayout->itemCount == 0) {
    ResetLayout();
    if (GridOn && gCurrentLayout && !slug) CreateGridPlaceholders();
  }
  if (!gCurrentLayout || !path) return -1;
  // The path may be an item's own, which saving the layout empties.
  char ownPath[sizeof LayoutItemAt(0)->path];
  lstrcpynA(ownPath, path, sizeof ownPath);
  path = ownPath;
  gJobCrop = ImageCropBox{};
  gCurrentTileArea = ImageCropBox{};
  gJobScaleX = gJobScaleY = 0;
  gJobRotation = 0;
  // Tiles are placed in the order entered, whatever the user's setting; the setting is put back
  // after the loop.
  int16_t savedOrder = LayoutOrder;

  // Tiles: the image's own item prints the first selected tile, each further
  // selected tile gets an item of its own.
  int tileItems = tiles ? CountTiles(gCurrentTileTable, -1, true) - 1 : 0;
  if (tiles && tileItems < 1) return 0;
  // With this flag a re-added item that finds no room opens a further layout instead of being
  // dropped, as pages and tiles do.
  bool keep = (gCurrentLayout->flags & LAYOUT_KEEP_READDED) != 0;
  // Each tile gets a page of its own unless a grid or TileToLayout gathers them.
  bool tilePages = tiles && !GridOn && !TileToLayout;
  if (gCurrentLayout->itemCount > 0 &&
      ((readd && (gCurrentLayout->flags & LAYOUT_SAVE_BEFORE)) || tilePages)) {
    // The request to save first holds once; left set, it would put each re-added item on a layout
    // of its own.
    gCurrentLayout->flags &= ~LAYOUT_SAVE_BEFORE;
    if (!SaveLayoutToList(!(gCurrentLayout->flags & LAYOUT_SAVED_FROM), nullptr)) return 0;
  }
  if (tiles) LayoutOrder = LAYOUT_ORDER_ENTERED;

  // The step-and-repeat settings ask for copies only while an item to repeat
  // is chosen; otherwise the file is added as a new item.
  bool repeat = stepRepeat && gStepRepeatItem >= 0 && gStepRepeatItem < gCurrentLayout->itemCount &&
                !(LayoutItemAt(gStepRepeatItem)->flags & ITEM_REMOVED);
  if (stepRepeat && !repeat) gStepRepeatItem = -1;
  bool multipage = pages && pages->pageCount > 1 && !repeat;
  // One pass for each page or further tile, otherwise a single one. Six selected tiles make five
  // passes, as the image's own item already prints the first.
  int repetitions = multipage ? (int)pages->pageCount : tiles ? tileItems : 1;
  bool pagesOrTiles = multipage || tiles;
  bool spooling = gSpoolerThreadRunning != 0;
  bool openedPages = false;
  int first = -1, last = -1;
  for (int r = 0; r < repetitions; ++r) {
    int n;
    int previous = gCurrentLayoutItem;
    // Repeating adds no item for the file here: the chosen item becomes the current one and the
    // placement makes its copies. The choice is used up first, so a later file does not repeat it
    // again.
    if (repeat) {
      n = gStepRepeatItem;
      gStepRepeatItem = -1;
      gPreviousLayoutItem = previous;
      gCurrentLayoutItem = n;
      if (!AutoPlaceLayout(true, false, quiet || spooling || spotScan, LayoutTop, LayoutOrder)) return -1;
      first = last = n;
      break;
    }
    if (!slug && LayoutHasGridCells() && FindFreeGridCell(0) < 0) {
      // The grid is full: pages and tiles go on to a new page of cells.
      if (!pagesOrTiles && !keep) {
        if (!quiet)
          ShowMessageBox(gResourceInstance, gMainWindow, IDS_NO_FREE_GRID_CELL, IDS_CAPTION_LAYOUT,
                         path + NameOffsetOf(path), MB_OK | MB_ICONWARNING);
        return -1;
      }
      // The full layout goes to the list, and fresh placeholders offer the same cells for the item
      // about to be added.
      if (!SaveLayoutToList(false, nullptr) || !CreateGridPlaceholders()) break;
      openedPages = true;
    }
    n = ReserveLayoutItem(gCurrentLayout->itemCount, LAYOUT_ITEM_BYTES);
    if (n < 0) break;
    gCurrentLayout->itemCount++;
    gPreviousLayoutItem = previous;
    gCurrentLayoutItem = n;
    LayoutItem* item = LayoutItemAt(n);
    lstrcpynA(item->path, path, sizeof item->path);
    item->gridCell = -1;
    if (readd) {
      TakeReaddedAttributes(item, readd);
      if ((readd->flags & ITEM_HAS_TITLE) && readd->title && !(readd->flags & ITEM_SLUG))
        SetLayoutItemTitle(readd->title, n, false);
    } else if (gJobRecord.kind & JOB_PRINTER_READY) {
      item->flags |= ITEM_PRINTER_RTL;
    }
    item->nameOffset = NameOffsetOf(item->path);
    // The slug is no image: marked removed, it is left out of the counting, the duplicate check
    // and the placement. That is why the return comes before all of these.
    if (slug) {
      item->flags |= ITEM_REMOVED | ITEM_TEMPORARY_FILE | ITEM_SLUG | ITEM_HAS_TITLE;
      item->title = (char*)item;
      return 1;
    }
    if (multipage) {
      item->flags |= ITEM_MULTIPAGE;
      item->pageCount = (int32_t)pages->pageCount;
      item->pageIndex = r;
    }
    // The user is asked about a duplicate only for the first page of a file added by hand; further
    // pages, tiles, spooled and re-added files go through without a question.
    bool quietDuplicate = readd || spooling || r > 0 || tiles;
    if (tiles) item->duplicateOf = 0;
    if (CheckDuplicateImage(path, n, true, quietDuplicate, false, !readd, tiles) < 0) {
      DeleteLayoutItem(n, false);
      gCurrentLayoutItem = previous;
      return -1;
    }
    item->jobRecord = gJobRecord;
    // A re-added item's record already counts the lines without the padding.
    int32_t padding = readd ? 0 : std::max<int32_t>(0, gJobHeader.padY);
    // The job counts its padding as lines, but the item must not: 3300 lines with a padding of 12
    // become 3288. A padding larger than the image gives 0 and no wraparound of the unsigned
    // value.
    item->jobRecord.lines = gJobRecord.lines > (uint32_t)padding ? gJobRecord.lines - (uint32_t)padding : 0;
    item->jobHeader = gJobHeader;
    if (!readd) item->pageExtent = gJobPageSize;
    if (!readd && !tiles && item->rotation == 0) {
      // The caller's rotation comes first; the Rotation setting applies to page descriptions only,
      // so a raster image stays unturned. An item that already has a rotation keeps it.
      int r0 = rotation ? rotation : (gJobRecord.kind & JOB_PAGE_DESCRIPTION) ? Rotation : 0;
      item->rotation = item->setRotation = (int16_t)r0;
    }
    // Needs the job data and the rotation set above, since an odd turn exchanges the two
    // resolutions. Page descriptions and printer-ready files have no such scale. Queue scaling
    // follows, and only then are the finished values loaded into the job globals.
    if (!tiles && !(item->jobRecord.kind & (JOB_PAGE_DESCRIPTION | JOB_PRINTER_READY)) &&
        !(item->gridFlags & GRID_PLACEHOLDER))
      ScaleFromResolutions(item, readd);
    if (queueScaling) ApplyQueueScaling(n);
    LoadCurrentJobFromItem(item);
    if (readd && (item->flags & ITEM_REMOVED)) return n;
    if (multipage) {
      item->jobHeader.pageNumbers[0] = (uint32_t)r;
      gJobPageInfo.pageCount = pages->pageCount;
      gJobPageInfo.currentPage = (uint32_t)r;
      gJobPageInfo.tileWord = pages->tileWord;
    }
    if (tiles && !(item->flags & ITEM_TILED)) { // no tile left to give
      DeleteLayoutItem(n, false);
      gCurrentLayoutItem = previous;
      break;
    }
    bool quietPlace = spooling || spotScan || r > 0 || keep || quiet || tiles;
    // Counted before the placement, because it decides after a failure whether an emptier layout
    // could help.
    int others = CountLayoutItems(nullptr) - 1;
    int placed = AutoPlaceLayout(false, false, quietPlace, LayoutTop, LayoutOrder);
    if (!placed || (multipage && (LayoutItemAt(n)->flags & ITEM_REMOVED))) {
      DeleteLayoutItem(n, false);
      gCurrentLayoutItem = previous;
      // A page that does not fit next to other images tries a new layout
      // page of its own; on an empty layout it cannot fit anywhere.
      if ((pagesOrTiles || keep) && others > 0 && SaveLayoutToList(false, nullptr)) {
        openedPages = true;
        // Repeats the same page on the layout just emptied. If it fails there too, no other image
        // is present, so it is not tried a third time and the loop goes on to the next page.
        --r;
      }
      if (!pagesOrTiles && !keep) break;
      continue;
    }
    if (first < 0) first = n;
    last = n;
    // Pages or tiles laid out apart close their layout here. The last one stays open, as the step
    // after the loop saves it.
    if (r + 1 < repetitions && !GridOn && ((multipage && !LayoutMultipage[0]) || tilePages)) {
      if (!SaveLayoutToList(false, nullptr)) break;
      openedPages = true;
    }
  }
  LayoutOrder = savedOrder;
  if (last >= 0 && last < gCurrentLayout->itemCount) gCurrentTileTable = LayoutItemAt(last)->tileTable;
  if (pagesOrTiles && (openedPages || tilePages)) {
    // The last layout joins the list as well, so that printing order is kept, and the head of the
    // list becomes the current layout. Item numbers then belong to that layout, so first has to be
    // looked up again.
    if (gCurrentLayout->itemCount > 0 && SaveLayoutToList(false, nullptr)) {
      LoadNextSavedLayout();
      first = FindFirstLayoutItem();
    }
    // Tiles gathered on one layout, or the pages of several files, that ran
    // over onto further layouts are placed again over all of them.
    if (gSavedLayouts && !GridOn &&
        ((multipage && LayoutMultipage[0] && CountIncompleteMultipageFiles() > 1) || (tiles && TileToLayout))) {
      RepositionLayouts(false, false);
      first = FindFirstLayoutItem();
    }
  }
  if (pagesOrTiles && first >= 0) {
    // The loop left the job globals at the last page or tile; they are set back to the first item,
    // which is now the current one.
    gCurrentLayoutItem = first;
    LayoutItem* item = LayoutItemAt(first);
    gJobRecord = item->jobRecord;
    gJobHeader = item->jobHeader;
    gJobPageInfo.pageCount = (uint32_t)item->pageCount;
    gJobPageInfo.currentPage = (uint32_t)item->pageIndex;
    LoadCurrentJobFromItem(item);
  }
  gLayoutRunState = 0;
  if (first >= 0 && !gSpoolerEnabled && !spotScan) {
    SendLayoutWindowCommand(CMD_HIDE_LAYOUT_WINDOW);
    if (refresh) SendLayoutWindowCommand(CMD_REFRESH_LAYOUT_WINDOW);
  }
  // The items now hold the job's tables; the next identification of a job
  // must not free them under the items (the layout frees them when cleared).
  if (first >= 0) DetachJobHeaderTables(&gJobHeader);
  return first;
}


// Removes one item at most and answers 1 if it found one. With savedOnly the current layout is not
// touched.
int RemovePageFromLayouts(const char* path, int page, bool savedOnly) {
  if (!savedOnly && gCurrentLayout) {
    for (int i = 0; i < gCurrentLayout->itemCount; ++i) {
      LayoutItem* item = LayoutItemAt(i);
      if ((item->flags & ITEM_REMOVED) || item->pageIndex != page || !SamePath(item->path, path)) continue;
      DeleteLayoutItem(i, false);
      // When its last image goes, the next saved layout moves up, so the current layout does not
      // stay empty while others wait.
      if (CountLayoutItems(nullptr) == 0 && gSavedLayouts) LoadNextSavedLayout();
      return 1;
    }
  }
  for (SavedLayout* node = gSavedLayouts; node; node = node->next) {
    for (int i = 0; i < node->itemCount; ++i) {
      LayoutItem* item = &node->items[i];
      if ((item->flags & ITEM_REMOVED) || item->pageIndex != page || !SamePath(item->path, path)) continue;
      item->flags |= ITEM_REMOVED;
      DropEmptySavedLayouts();
      return 1;
    }
  }
  return 0;
}

// Passes scale, rotation and attributes of item n to the other pages and tiles of the same file in
// all layouts. Page numbers are not compared, so every page takes them.
void PropagateItemAttributes(int n) {
  if (!gCurrentLayout || n < 0 || n >= gCurrentLayout->itemCount) return;
  const LayoutItem* from = LayoutItemAt(n);
  const uint32_t carried = ITEM_ATTRIBUTE | ITEM_INDEPENDENT_SCALES;
  // True when the item lost its tile.
  auto take = [&](LayoutItem* to) {
    if (to == from || (to->flags & ITEM_REMOVED) || !(to->flags & (ITEM_MULTIPAGE | ITEM_TILED))) return false;
    if (!SamePath(to->path, from->path)) return false;
    // The carried flags are cleared first, so that a flag switched off on the source goes off on
    // the others too.
    to->flags = (to->flags & ~carried) | (from->flags & carried);
    to->scaleX = from->scaleX, to->scaleXSet = from->scaleXSet;
    to->scaleY = from->scaleY, to->scaleYSet = from->scaleYSet;
    to->enteredScale[0] = from->enteredScale[0], to->enteredScale[1] = from->enteredScale[1];
    to->rotation = from->rotation, to->setRotation = from->setRotation;
    // A changed page size makes the pixel counts and measures of the other items wrong, so they
    // come along with it. With the size unchanged, each item keeps its own.
    if (to->pageExtent.scaledWidth != from->pageExtent.scaledWidth ||
        to->pageExtent.scaledHeight != from->pageExtent.scaledHeight) {
      to->pageExtent.scaledWidth = from->pageExtent.scaledWidth;
      to->pageExtent.scaledHeight = from->pageExtent.scaledHeight;
      to->jobRecord.pixelWidth = from->jobRecord.pixelWidth;
      to->jobRecord.lines = from->jobRecord.lines;
      to->jobRecord.width = from->jobRecord.width;
      to->jobRecord.height = from->jobRecord.height;
      to->jobHeader.pixelWidth = from->jobHeader.pixelWidth;
      to->jobHeader.lines = from->jobHeader.lines;
      to->jobHeader.width = from->jobHeader.width;
      to->jobHeader.height = from->jobHeader.height;
    }
    // A tile takes the image's table; one whose tile is gone goes with it.
    if (to->flags & ITEM_TILED) {
      to->tileTable = from->tileTable;
      // After the image has been divided anew, the table may hold fewer tiles: with a count of 4,
      // an item for tile 5 has nothing left to print.
      if (!to->tileTable || to->tileIndex >= to->tileTable->count) {
        to->flags = (to->flags | ITEM_REMOVED) & ~(ITEM_TILED | ITEM_SHARES_TILE_TABLE);
        to->tileTable = nullptr;
        return true;
      }
    }
    return false;
  };
  // Runs from the end, so that deleting an item does not disturb the numbers still to be visited.
  for (int i = gCurrentLayout->itemCount - 1; i >= 0; --i) {
    LayoutItem* to = LayoutItemAt(i);
    uint32_t flags = to->flags;
    if (take(to)) {
      // take has already marked the item removed. Its earlier flags are put back, without the tile
      // flags, so that DeleteLayoutItem handles it as a live item that no longer refers to a tile
      // table.
      to->flags = flags & ~(ITEM_TILED | ITEM_SHARES_TILE_TABLE);
      DeleteLayoutItem(i, false);
    }
  }
  // Items in saved layouts stay as marked by take; a layout whose last item went this way is freed
  // by the call below.
  for (SavedLayout* node = gSavedLayouts; node; node = node->next)
    for (int i = 0; i < node->itemCount; ++i) take(&node->items[i]);
  DropEmptySavedLayouts();
}
