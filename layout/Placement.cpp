// Automatic placement of the images of the current layout on the media: each
// image sized with its scale, crop, rotation, marks and slug; the images
// ordered; packed into the free rectangles of the media with the gap between
// them; asked about when they do not fit; pulled up against the images above
// them; and repeated for step and repeat. Beside it the scale rounding used
// everywhere, the fullness measures of a layout and the handling of images
// whose rendered size differs from their placed size.
//
// Every loop here runs over a bounded list: sizes below one pixel count as one
// pixel, step-and-repeat copies are bounded by the room of the layout buffer,
// and an image accepted although it does not fit is tried once more only.
#include "layout/LayoutModel.h"
#include "layout/LayoutInternal.h"
#include "layout/CutMarks.h"
#include "layout/Tiling.h"
#include <windows.h>
#include <string.h>
#include <algorithm>
#include <vector>
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"

void ComputeLayoutGap();

enum { TOO_BIG_ALLOWANCE = 10 }; // pixels the first free rectangle and the too-big test allow

// Step-and-repeat limit modes of gStepRepeat
enum { STEP_TOTAL_LIMIT = 1182, STEP_COLUMN_LIMIT = 1185, STEP_ROW_LIMIT = 1188 };

int32_t ApplyScalePercent(int32_t value, int32_t scale) {
  double x = (double)value * (double)scale * 0.0001;
  double whole = (double)(int64_t)x; // toward zero
  int64_t result = (int64_t)whole;
  if (x - whole > 0.5) ++result;
  return (int32_t)result;
}

static int32_t ScaleOf(int32_t scale) {
  return scale ? scale : 10000;
}

static int32_t Scaled(int32_t value, int32_t scale) {
  scale = ScaleOf(scale);
  return scale == 10000 ? value : ApplyScalePercent(value, scale);
}

struct Entry {
  int item;    // index of the item
  bool copy;   // a step-and-repeat copy of the item
  bool placed; // survived packing
  int32_t x, y, width, length;
};

struct FreeRect {
  int32_t left, top, right, bottom;
};

static bool Inside(const FreeRect& a, const FreeRect& b) {
  return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
}

// Cuts the placed rectangle, enlarged by the gap, out of every free rectangle
// it overlaps; remainders of no size or lying inside another free rectangle
// are not kept.
static void SplitFreeRects(std::vector<FreeRect>& rects, const FreeRect& placed, const int32_t gap[2]) {
  FreeRect cut = {placed.left - gap[0], placed.top - gap[1], placed.right + gap[0], placed.bottom + gap[1]};
  std::vector<FreeRect> kept, pieces;
  kept.reserve(rects.size());
  for (const FreeRect& f : rects) {
    bool overlaps = f.left < cut.right && cut.left < f.right && f.top < cut.bottom && cut.top < f.bottom;
    if (!overlaps) {
      kept.push_back(f);
      continue;
    }
    const FreeRect parts[4] = {
        {f.left, f.top, cut.left, f.bottom},   // left of it
        {f.left, f.top, f.right, cut.top},     // above it
        {cut.right, f.top, f.right, f.bottom}, // right of it
        {f.left, cut.bottom, f.right, f.bottom} // below it
    };
    for (const FreeRect& p : parts)
      if (p.right > p.left && p.bottom > p.top) pieces.push_back(p);
  }
  size_t untouched = kept.size();
  for (size_t i = 0; i < pieces.size(); ++i) {
    bool contained = false;
    for (size_t k = 0; k < untouched && !contained; ++k) contained = Inside(pieces[i], kept[k]);
    for (size_t k = 0; k < pieces.size() && !contained; ++k) {
      if (k == i || !Inside(pieces[i], pieces[k])) continue;
      // Of two equal pieces the first one stays.
      bool equal = Inside(pieces[k], pieces[i]);
      contained = !equal || k < i;
    }
    if (!contained) kept.push_back(pieces[i]);
  }
  rects.swap(kept);
}

struct PlaceContext {
  int32_t usable[2];
  int32_t gap[2];
  int top;
  bool tooBigError;
};

// The free rectangle the entry goes into, or -1.
static int ChooseFreeRect(const std::vector<FreeRect>& rects, const Entry& e, bool accepted, const PlaceContext& c) {
  int best = -1;
  for (size_t i = 0; i < rects.size(); ++i) {
    const FreeRect& r = rects[i];
    bool widthFits = r.right - r.left >= e.width || (accepted && r.left <= 0 && r.right >= c.usable[0]);
    bool lengthFits = r.bottom - r.top >= e.length || (accepted && r.top <= 0 && r.bottom >= c.usable[1]);
    if (!widthFits || !lengthFits) continue;
    if (best < 0) {
      best = (int)i;
      continue;
    }
    const FreeRect& b = rects[best];
    if (c.top == LAYOUT_BOTTOM_UP) {
      if (r.bottom > b.bottom || (r.bottom == b.bottom && r.left < b.left)) best = (int)i;
    } else {
      if (r.top < b.top || (r.top == b.top && r.left < b.left)) best = (int)i;
    }
  }
  return best;
}

// The part of the usable area an entry takes in its free rectangle.
static FreeRect PlaceInRect(const FreeRect& r, Entry& e, const PlaceContext& c) {
  FreeRect p;
  p.top = c.top == LAYOUT_BOTTOM_UP ? std::max(0, r.bottom - e.length) : r.top;
  p.left = r.left;
  e.x = p.left;
  e.y = p.top;
  // The whole image is cut out of the free space, also the part of an image
  // accepted although it does not fit that reaches beyond the usable area,
  // so that nothing is placed under it.
  p.bottom = p.top + e.length;
  p.right = p.left + e.width;
  return p;
}

static FreeRect EntryRect(const Entry& e) {
  return {e.x, e.y, e.x + e.width, e.y + e.length};
}

void MeasureItemPixels(const LayoutItem* item, int32_t* outWidth, int32_t* outLength) {
  int32_t width = (int32_t)item->jobRecord.pixelWidth - std::max<int32_t>(0, item->jobHeader.padX);
  int32_t length = (int32_t)item->jobRecord.lines;
  bool odd = (NormalizeQuarterTurns(item->rotation, true) & 1) != 0;
  width = Scaled(width, odd ? item->scaleY : item->scaleX);
  length = Scaled(length, odd ? item->scaleX : item->scaleY);
  if ((item->flags & ITEM_TILED) && item->tileTable) {
    // A tile takes its rectangle and its allowances.
    ImageCropBox box;
    int32_t x = 0, y = 0;
    GetTileCropRect(item->tileTable, item->tileIndex, &box, item->rotation, 1, 1, 0);
    ApplyCropBox(&box, &x, &y, &width, &length, 0, false, false);
  } else if (item->flags & ITEM_CROPPED) {
    int32_t x = 0, y = 0;
    ApplyCropBox(&item->crop, &x, &y, &width, &length, 0, false, false);
  }
  if (odd) std::swap(width, length);
  int32_t xDpi = item->jobRecord.xDpi, yDpi = item->jobRecord.yDpi;
  if ((item->jobRecord.kind & JOB_PAGE_DESCRIPTION) && xDpi > 0 && yDpi > 0 && xDpi != yDpi) {
    width = DivideRounded((int32_t)((int64_t)width * 10 * xDpi / yDpi), 10);
    length = DivideRounded((int32_t)((int64_t)length * 10 * yDpi / xDpi), 10);
  }
  *outWidth = width;
  *outLength = length;
}

void AddCutMarkMargins(int32_t* width, int32_t* length) {
  if (!CropMarks) return;
  CutMarkSettings marks;
  memset(&marks, 0, sizeof marks);
  LoadCutMarkSettings(&marks);
  if (!marks.cropMarks) return;
  *width += GetCutMarkMargin(&marks, 1);
  *length += GetCutMarkMargin(&marks, 0);
}

// Sizes an item for placement: its pixel size scaled, cropped, turned and
// enlarged by marks and slug space; kept in the job record copy's output pair.
static void SizeItem(LayoutItem* item, int32_t slugPerImage, bool lightJet, const PlaceContext& c) {
  memset(&item->cutMarks, 0, sizeof item->cutMarks);
  int32_t width, length;
  if (item->gridFlags & GRID_PLACEHOLDER) {
    width = (int32_t)item->jobRecord.pixelWidth;
    length = (int32_t)item->jobRecord.lines;
    item->jobRecord.outputWidth = (uint32_t)width;
    item->jobRecord.outputLines = (uint32_t)length;
    return;
  }
  MeasureItemPixels(item, &width, &length);
  int32_t marks[2] = {0, 0};
  if (CropMarks) LoadCutMarkSettings(&item->cutMarks);
  if (item->cutMarks.cropMarks) {
    marks[0] = GetCutMarkMargin(&item->cutMarks, 1);
    marks[1] = GetCutMarkMargin(&item->cutMarks, 0);
  }
  if (!(item->flags & ITEM_PRINTER_RTL) || SlugsAboveRTL) (lightJet ? width : length) += slugPerImage;
  // A LightJet item prints turned, its marks around it on the turned page:
  // the length's margins lie across the layout.
  if (lightJet) std::swap(marks[0], marks[1]);
  width += marks[0];
  length += marks[1];
  width = std::max(width, 1);
  length = std::max(length, 1);
  if (c.tooBigError && (width > c.usable[0] + TOO_BIG_ALLOWANCE || length > c.usable[1] + TOO_BIG_ALLOWANCE))
    item->flags |= ITEM_TOO_BIG;
  else
    item->flags &= ~ITEM_TOO_BIG;
  item->jobRecord.outputWidth = (uint32_t)width;
  item->jobRecord.outputLines = (uint32_t)length;
}

// Sorts the entries by area, largest or smallest first; the chosen entry is
// moved, not swapped, so that entries of equal area keep their order.
static void OrderEntries(std::vector<Entry>& entries, int order) {
  if (order != LAYOUT_ORDER_LARGEST && order != LAYOUT_ORDER_SMALLEST) return;
  for (size_t i = 0; i < entries.size(); ++i) {
    size_t best = i;
    for (size_t j = i + 1; j < entries.size(); ++j) {
      int64_t a = (int64_t)entries[j].width * entries[j].length;
      int64_t b = (int64_t)entries[best].width * entries[best].length;
      if (order == LAYOUT_ORDER_LARGEST ? a > b : a < b) best = j;
    }
    std::rotate(entries.begin() + i, entries.begin() + best, entries.begin() + best + 1);
  }
}

// Copies the buffer still has room for.
static int64_t RoomForCopies() {
  int64_t bytes = (int64_t)std::max(gLayoutBlocksLeft, 0) * 1024 + std::max(gLayoutBytesFree, 0);
  return bytes / LAYOUT_ITEM_BYTES;
}

// Pulls each newly placed entry up against the entries above it.
static void CompactEntries(std::vector<Entry>& entries, const PlaceContext& c) {
  std::vector<Entry*> order;
  for (Entry& e : entries)
    if (e.placed) order.push_back(&e);
  std::stable_sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) {
    return a->y != b->y ? a->y < b->y : a->x < b->x;
  });
  for (size_t i = 0; i < order.size(); ++i) {
    Entry& e = *order[i];
    bool positioned = (LayoutItemAt(e.item)->flags & ITEM_POSITIONED) && !e.copy;
    if (positioned || e.y == 0) continue;
    // The span widened by the gap; its right end is not held to the usable
    // width, so that an image in the allowance beyond it is seen too.
    int32_t left = std::max(0, e.x - c.gap[0]);
    int32_t right = e.x + e.width + c.gap[0];
    bool above = false;
    int32_t g = 0;
    for (size_t k = 0; k < i; ++k) {
      const Entry& o = *order[k];
      if (o.y >= e.y || !(o.x < right && left < o.x + o.width)) continue;
      above = true;
      g = std::max(g, o.y + o.length);
    }
    if (!above)
      e.y = 0;
    else if (g > 0 && e.y - g > c.gap[1])
      e.y = g + c.gap[1];
  }
}

// Applies the column, row and total limits of step and repeat to the copies.
static void LimitCopies(std::vector<Entry>& entries, int repeated) {
  auto isCopy = [](const Entry& e) { return e.copy && e.placed; };
  auto rowBand = [](const Entry& a, const Entry& b) { return a.y < b.y + b.length && b.y < a.y + a.length; };
  auto columnBand = [](const Entry& a, const Entry& b) { return a.x < b.x + b.width && b.x < a.x + a.width; };
  std::vector<Entry*> group;
  for (Entry& e : entries)
    if (e.placed && e.item == repeated) group.push_back(&e);
  if (gStepRepeat[2] == STEP_COLUMN_LIMIT) {
    int limit = std::max<int>(gStepRepeat[3], 1);
    for (Entry* e : group) {
      if (!e->placed) continue;
      std::vector<Entry*> right;
      for (Entry* o : group)
        if (o != e && isCopy(*o) && rowBand(*o, *e) && o->x > e->x) right.push_back(o);
      std::sort(right.begin(), right.end(), [](const Entry* a, const Entry* b) { return a->x < b->x; });
      for (size_t k = (size_t)(limit - 1); k < right.size(); ++k) right[k]->placed = false;
    }
  }
  if (gStepRepeat[4] == STEP_ROW_LIMIT) {
    int limit = std::max<int>(gStepRepeat[5], 1);
    for (Entry* e : group) {
      if (!e->placed) continue;
      std::vector<Entry*> below;
      for (Entry* o : group)
        if (o != e && isCopy(*o) && columnBand(*o, *e) && o->y > e->y) below.push_back(o);
      std::sort(below.begin(), below.end(), [](const Entry* a, const Entry* b) { return a->y < b->y; });
      if (below.size() <= (size_t)(limit - 1)) continue;
      int32_t firstDropped = below[limit - 1]->y;
      for (Entry* o : group)
        if (isCopy(*o) && o->y >= firstDropped) o->placed = false;
    }
  }
  if (gStepRepeat[0] == STEP_TOTAL_LIMIT) {
    int left = std::max<int>(gStepRepeat[1], 1) - 1;
    for (Entry* e : group)
      if (isCopy(*e) && left-- <= 0) e->placed = false;
  }
}

// A new item that copies the repeated one as its duplicate; null when the
// buffer is full.
static LayoutItem* AddRepeatedCopy(int repeated) {
  int n = ReserveLayoutItem(gCurrentLayout->itemCount, LAYOUT_ITEM_BYTES);
  if (n < 0) return nullptr;
  gCurrentLayout->itemCount++;
  LayoutItem* from = LayoutItemAt(repeated);
  LayoutItem* to = LayoutItemAt(n);
  memcpy(to, from, sizeof *to);
  if ((from->flags & ITEM_HAS_TITLE) && from->title >= from->path && from->title < from->path + sizeof from->path)
    to->title = to->path + (from->title - from->path);
  memset(to->displayRecord, 0, sizeof to->displayRecord);
  to->pageList = nullptr; // the page list stays with the repeated item
  to->flags = (to->flags & ~ITEM_HAS_DUPLICATES) | ITEM_DUPLICATE | ITEM_POSITIONED;
  to->duplicateOf = repeated;
  return to;
}

// Makes each surviving copy a new item; 0 when no copy is left.
static int MakeCopies(const std::vector<Entry>& entries, int repeated) {
  int copies = 0;
  for (const Entry& e : entries)
    if (e.copy && e.placed) ++copies;
  if (copies == 0) {
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_NO_ROOM_STEP_REPEAT, IDS_CAPTION_LAYOUT, nullptr,
                   MB_OK | MB_ICONWARNING);
    return 0;
  }
  LayoutItemAt(repeated)->flags |= ITEM_HAS_DUPLICATES;
  if (ReserveLayoutItem(-1, copies * LAYOUT_ITEM_BYTES) < 0) return 1;
  for (const Entry& e : entries) {
    if (!e.copy || !e.placed) continue;
    LayoutItem* to = AddRepeatedCopy(repeated);
    if (!to) break;
    to->x = e.x;
    to->y = e.y;
  }
  return 1;
}

// Moves every item placed on the layout page down by the per-layout slug.
static void ShiftForLayoutSlug(int32_t layoutSlug) {
  for (int n = 0; n < gCurrentLayout->itemCount; ++n) {
    LayoutItem* item = LayoutItemAt(n);
    if ((item->flags & ITEM_REMOVED) || (item->flags & ITEM_SLUG_SHIFTED)) continue;
    item->y += layoutSlug;
    item->slugOffset = layoutSlug;
    item->flags |= ITEM_SLUG_SHIFTED;
  }
}

// The cells step and repeat may fill from the repeated item's cell: with a
// column or row limit, the block from that cell to the end of its row (at
// most the column limit) and down to the last row (at most the row limit);
// without one, every cell.
static bool InStepRepeatBlock(int cell, int from) {
  bool columns = gStepRepeat[2] == STEP_COLUMN_LIMIT, rows = gStepRepeat[4] == STEP_ROW_LIMIT;
  if (!columns && !rows) return true;
  int perRow = std::max<int>(GridNum[0], 1), count = perRow * std::max<int>(GridNum[1], 1);
  if (from < 0 || from >= count) return false;
  int column = cell % perRow, row = cell / perRow;
  int firstColumn = from % perRow, firstRow = from / perRow;
  int lastColumn = columns ? firstColumn + std::max<int>(gStepRepeat[3], 1) - 1 : perRow - 1;
  int lastRow = rows ? firstRow + std::max<int>(gStepRepeat[5], 1) - 1 : count / perRow - 1;
  return column >= firstColumn && column <= lastColumn && row >= firstRow && row <= lastRow;
}

// The free cells step and repeat fills, in cell order.
static std::vector<int> FreeStepRepeatCells(int from) {
  std::vector<int> cells;
  for (int cell = FindFreeGridCell(0); cell >= 0; cell = FindFreeGridCell(cell + 1))
    if (InStepRepeatBlock(cell, from)) cells.push_back(cell);
  return cells;
}

// Step and repeat in a grid layout: a copy of the repeated item in each free
// cell of its block, up to the total limit.
static void RepeatIntoGridCells(int repeated) {
  LayoutItem* from = LayoutItemAt(repeated);
  std::vector<int> cells = FreeStepRepeatCells(from->gridCell);
  int copies = (int)cells.size();
  if (gStepRepeat[0] == STEP_TOTAL_LIMIT) copies = std::min(copies, std::max<int>(gStepRepeat[1], 1) - 1);
  copies = (int)std::min<int64_t>(copies, RoomForCopies());
  if (copies <= 0) {
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_NO_ROOM_STEP_REPEAT, IDS_CAPTION_LAYOUT, nullptr,
                   MB_OK | MB_ICONWARNING);
    return;
  }
  from->flags |= ITEM_HAS_DUPLICATES;
  for (int k = 0; k < copies; ++k) {
    int cell = cells[k];
    LayoutItem* to = AddRepeatedCopy(repeated);
    if (!to) break;
    to->gridCell = cell;
    to->gridFlags |= GRID_IN_CELL;
    int32_t rect[4];
    PlaceItemInGridCell(to, rect);
  }
}

// Placement in a grid layout: each image in its cell (or the first free
// one); 0 after message 368 when an image cannot be fitted into its cell.
static int PlaceGridLayout(int repeated, int32_t slugPerImage, bool lightJet, int32_t layoutSlug,
                           const PlaceContext& c) {
  for (int n = 0; n < gCurrentLayout->itemCount; ++n) {
    LayoutItem* item = LayoutItemAt(n);
    if ((item->flags & ITEM_REMOVED) && !(item->gridFlags & GRID_PLACEHOLDER)) continue;
    SizeItem(item, slugPerImage, lightJet, c);
    if (item->gridFlags & GRID_PLACEHOLDER) continue;
    int32_t y = item->y - ((item->flags & ITEM_SLUG_SHIFTED) ? item->slugOffset : 0);
    item->y = y;
    item->flags &= ~ITEM_SLUG_SHIFTED;
    item->slugOffset = 0;
    int32_t rect[4];
    if (!PlaceItemInGridCell(item, rect)) {
      ShowMessageBox(gResourceInstance, gMainWindow, IDS_GRID_IMAGE_TOO_BIG, IDS_CAPTION_GRIDS,
                     item->path + item->nameOffset, MB_OK | MB_ICONINFORMATION);
      return 0;
    }
    SizeItem(item, slugPerImage, lightJet, c); // the fit may have changed the size
    if (rect[0] < 0)
      item->flags &= ~ITEM_POSITIONED; // no free cell: the image stays unplaced
    else
      item->flags |= ITEM_POSITIONED;
  }
  if (repeated >= 0 && repeated < gCurrentLayout->itemCount && !(LayoutItemAt(repeated)->flags & ITEM_REMOVED))
    RepeatIntoGridCells(repeated);
  // A per-layout slug that fits in the grid's top margin needs no room of its own.
  int32_t topMargin = HundredthPointsToPixels(GridRowMargins[0], (int32_t)gOutputResolution[1]);
  if (!lightJet && layoutSlug > 0 && layoutSlug >= topMargin) ShiftForLayoutSlug(layoutSlug);
  return 1;
}

int AutoPlaceLayout(bool stepRepeat, bool replaceAll, bool quiet, int top, int order) {
  if (!gCurrentLayout) return 0;
  LayoutState* layout = gCurrentLayout;
  int32_t offset[2] = {HundredthPointsToPixels(PermanentOffset[0], (int32_t)gOutputResolution[0]),
                       HundredthPointsToPixels(PermanentOffset[1], (int32_t)gOutputResolution[1])};
  bool layoutSlugs = Slugs && SlugLayouts != 260;
  int32_t layoutSlug = CountLayoutItems(nullptr) > 1 && layoutSlugs ? LAYOUT_RUN_VALUE(gSlugHeightPx) : 0;
  replaceAll = replaceAll || layoutSlugs;
  int32_t slugPerImage = GetSlugReservedHeight ? GetSlugReservedHeight() : 0;
  ComputeLayoutGap();
  bool lightJet = LAYOUT_RUN_VALUE(gContonePrinter) && LAYOUT_RUN_VALUE(gLightJetOutput);

  PlaceContext c;
  c.usable[0] = gLayoutMediaPx[0] - offset[0] - (lightJet ? layoutSlug : 0);
  c.usable[1] = gLayoutMediaPx[1] - offset[1] - (lightJet ? 0 : layoutSlug);
  c.gap[0] = std::max(0, gLayoutGapPx[0]);
  c.gap[1] = std::max(0, gLayoutGapPx[1]);
  c.top = top;
  c.tooBigError = TooBigError == 1;
  layout->usableWidth = c.usable[0];
  layout->usableLength = c.usable[1];

  if (LayoutHasGridCells()) {
    if (layoutSlug > 0 && slugPerImage == 0) RestoreGridFittedItems(true);
    return PlaceGridLayout(stepRepeat ? gCurrentLayoutItem : -1, slugPerImage, lightJet, layoutSlug, c);
  }

  std::vector<Entry> entries;
  for (int n = 0; n < layout->itemCount; ++n) {
    LayoutItem* item = LayoutItemAt(n);
    if (item->flags & ITEM_REMOVED) continue;
    SizeItem(item, slugPerImage, lightJet, c);
    if (replaceAll || order != LAYOUT_ORDER_ENTERED) item->flags &= ~(ITEM_POSITIONED | ITEM_TOO_BIG_ACCEPTED);
    entries.push_back({n, false, false, 0, 0, (int32_t)item->jobRecord.outputWidth, (int32_t)item->jobRecord.outputLines});
  }
  OrderEntries(entries, order);

  int repeated = stepRepeat ? gCurrentLayoutItem : -1;
  if (repeated >= 0 && repeated < layout->itemCount && !(LayoutItemAt(repeated)->flags & ITEM_REMOVED)) {
    LayoutItem* item = LayoutItemAt(repeated);
    int64_t across = std::max<int64_t>(1, c.usable[0] / (int32_t)item->jobRecord.outputWidth);
    int64_t down = std::max<int64_t>(1, c.usable[1] / (int32_t)item->jobRecord.outputLines);
    int64_t copies = std::min(across * down, RoomForCopies() + 1);
    for (int64_t k = 1; k < copies; ++k)
      entries.push_back({repeated, true, false, 0, 0, (int32_t)item->jobRecord.outputWidth, (int32_t)item->jobRecord.outputLines});
  } else {
    repeated = -1;
  }

  for (Entry& e : entries) {
    LayoutItem* item = LayoutItemAt(e.item);
    if (!e.copy && (item->flags & ITEM_POSITIONED)) {
      e.x = item->x;
      e.y = item->y - ((item->flags & ITEM_SLUG_SHIFTED) ? item->slugOffset : 0);
    }
  }

  std::vector<FreeRect> rects = {{0, 0, c.usable[0] + TOO_BIG_ALLOWANCE, c.usable[1] + TOO_BIG_ALLOWANCE}};
  bool single = entries.size() == 1;
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry& e = entries[i];
    LayoutItem* item = LayoutItemAt(e.item);
    if (c.tooBigError && !e.copy && (item->flags & ITEM_POSITIONED) &&
        (e.x < 0 || e.y < 0 || e.x + e.width > c.usable[0] || e.y + e.length > c.usable[1]))
      item->flags &= ~ITEM_POSITIONED;
    if (!e.copy && (item->flags & ITEM_POSITIONED) && !(item->flags & ITEM_TOO_BIG)) {
      e.placed = true;
      SplitFreeRects(rects, EntryRect(e), c.gap);
      continue;
    }
    bool retried = false;
    for (;;) {
      bool accepted = (item->flags & ITEM_TOO_BIG_ACCEPTED) && !c.tooBigError;
      int chosen = ChooseFreeRect(rects, e, accepted, c);
      if (chosen >= 0) {
        FreeRect placed = PlaceInRect(rects[chosen], e, c);
        e.placed = true;
        SplitFreeRects(rects, placed, c.gap);
        break;
      }
      if (e.copy) break;
      if (c.tooBigError && (single || order == LAYOUT_ORDER_ENTERED)) {
        ShowMessageBox(gResourceInstance, gMainWindow, IDS_IMAGE_DOES_NOT_FIT, IDS_CAPTION_LAYOUT, nullptr,
                       MB_OK | MB_ICONWARNING);
        return 0;
      }
      // An image accepted once that still finds no room ends the call.
      if (retried) return 0;
      int answer;
      if (quiet)
        answer = !c.tooBigError && single ? IDYES : IDNO;
      else
        answer = ShowMessageBox(gResourceInstance, gMainWindow, IDS_IMAGE_WILL_NOT_FIT, IDS_CAPTION_LAYOUT,
                                item->path + item->nameOffset, MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION);
      if (answer == IDYES) {
        item->flags |= ITEM_TOO_BIG_ACCEPTED;
        retried = true;
        continue;
      }
      if (quiet || answer != IDNO) return 0;
      item->flags |= ITEM_REMOVED;
      break;
    }
    if (e.copy && !e.placed) {
      // No room for this copy: the remaining copies are dropped.
      for (size_t k = i; k < entries.size(); ++k)
        if (entries[k].copy) entries[k].placed = false;
      break;
    }
  }

  CompactEntries(entries, c);

  for (Entry& e : entries) {
    if (e.copy || !e.placed) continue;
    LayoutItem* item = LayoutItemAt(e.item);
    item->x = e.x;
    item->y = e.y;
    item->flags |= ITEM_POSITIONED;
    item->flags &= ~ITEM_SLUG_SHIFTED;
    item->slugOffset = 0;
  }

  int copiesMade = 1;
  if (repeated >= 0) {
    LimitCopies(entries, repeated);
    copiesMade = MakeCopies(entries, repeated);
  }

  if (!lightJet && layoutSlug > 0) ShiftForLayoutSlug(layoutSlug);
  (void)copiesMade;
  return 1;
}

int MeasureLayoutDepthPercent() {
  if (!gCurrentLayout || gLayoutMediaPx[1] <= 0) return 0;
  int64_t deepest = 0;
  for (int n = 0; n < gCurrentLayout->itemCount; ++n) {
    const LayoutItem* item = LayoutItemAt(n);
    if (!(item->flags & ITEM_REMOVED)) deepest = std::max<int64_t>(deepest, (int64_t)item->y + item->jobRecord.lines);
  }
  int64_t depth = HundredthPointsToPixels(PermanentOffset[1], (int32_t)gOutputResolution[1]) + deepest;
  int64_t tenths = depth * 1000 / gLayoutMediaPx[1];
  return (int)(tenths / 10 + (tenths % 10 > 4 ? 1 : 0));
}

int MeasureLayoutAreaPercent() {
  if (!gCurrentLayout) return 0;
  double xRes = gOutputResolution[0], yRes = gOutputResolution[1];
  if (xRes <= 0 || yRes <= 0) return 0;
  int32_t offX = HundredthPointsToPixels(PermanentOffset[0], (int32_t)gOutputResolution[0]);
  int32_t offY = HundredthPointsToPixels(PermanentOffset[1], (int32_t)gOutputResolution[1]);
  double usable = ((gLayoutMediaPx[0] - offX) / xRes) * ((gLayoutMediaPx[1] - offY) / yRes);
  if (usable <= 0) return 0;
  int32_t gapX = HundredthPointsToPixels(LayoutMargin[0], (int32_t)gOutputResolution[0]);
  int32_t gapY = HundredthPointsToPixels(LayoutMargin[1], (int32_t)gOutputResolution[1]);
  double images = 0;
  for (int n = 0; n < gCurrentLayout->itemCount; ++n) {
    const LayoutItem* item = LayoutItemAt(n);
    if (item->flags & ITEM_REMOVED) continue;
    images += ((gapX + (double)item->jobRecord.pixelWidth) / xRes) * ((gapY + (double)item->jobRecord.lines) / yRes);
  }
  double v = images * 100 / usable;
  int result = (int)v;
  if (v - result > 0.5) ++result;
  return result;
}

// An item's rectangle as rendered: its raster's size, cropped.
static FreeRect RenderedRect(const LayoutItem* item) {
  int32_t x = 0, y = 0;
  int32_t width = (int32_t)item->jobRecord.pixelWidth - std::max<int32_t>(0, item->jobHeader.padX);
  int32_t length = (int32_t)item->jobRecord.lines;
  if (item->flags & ITEM_CROPPED) ApplyCropBox(&item->crop, &x, &y, &width, &length, 0, false, false);
  return {item->x, item->y, item->x + width, item->y + length};
}

static int FindSizeOverlap() {
  for (int n = 0; n < gCurrentLayout->itemCount; ++n) {
    const LayoutItem* item = LayoutItemAt(n);
    if ((item->flags & (ITEM_REMOVED | ITEM_SIZE_CHANGED)) != ITEM_SIZE_CHANGED) continue;
    FreeRect a = RenderedRect(item);
    for (int k = 0; k < gCurrentLayout->itemCount; ++k) {
      const LayoutItem* other = LayoutItemAt(k);
      if (k == n || (other->flags & ITEM_REMOVED)) continue;
      FreeRect b = RenderedRect(other);
      if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) return n;
    }
  }
  return -1;
}

// 1 when processing is to stop: an overlapping size discrepancy with "abort".
int ResolveSizeDiscrepancies() {
  enum { REFIT_DELETE = 0, FIT_ONLY = 1, DELETE_ONLY = 2, ABORT = 3, NOTHING = 4 };
  if (!gCurrentLayout) return 0;
  bool discrepancy = false, deleted = false;
  if (LayoutProcedure != NOTHING) {
    // Each round deletes one item at most, so the rounds end.
    for (int round = 0; round <= gCurrentLayout->itemCount; ++round) {
      int n = FindSizeOverlap();
      if (n < 0) break;
      discrepancy = true;
      if (LayoutProcedure == ABORT) {
        ReportJobError(IDS_SIZE_ABORT_PRINT, IDS_CAPTION_LAYOUT, 0, 1);
        return 1;
      }
      if (LayoutProcedure != DELETE_ONLY && AutoPlaceLayout(false, true, true, LayoutTop, LayoutOrder)) break;
      if (LayoutProcedure == FIT_ONLY) break;
      DeleteLayoutItem(n, false);
      deleted = true;
      if (LayoutProcedure == DELETE_ONLY) continue;
    }
  }
  UINT line = deleted ? IDS_SIZE_DELETING : discrepancy ? IDS_SIZE_REPOSITIONED : IDS_SIZE_NO_ACTION;
  char text[256];
  if (LoadStringA(gResourceInstance, line, text, sizeof text) > 0) ShowMessageLine(0, text);
  return 0;
}
