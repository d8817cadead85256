// Re-placing whole layouts after a change of settings: every image of the
// current and the saved layouts is added again from a copy of its record, so
// that placement sees the new sizes; a failure puts every layout back as it
// was. Beside it the conversion of items to a new resolution.
#include "layout/LayoutModel.h"
#include <windows.h>
#include <string.h>
#include <stdlib.h>
#include <math.h>
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"

// Rebuilds layouts by detaching the saved list, copying the current layout, and feeding each
// copied item back through AddFileToLayout. RepositionLayouts drives this: filled layouts go to a
// new saved list, and the old nodes are kept until the outcome is known, then either freed or hung
// back. The job globals are overwritten along the way and restored at the end.
// RescaleItemsForResolution converts the scales of the current items first and starts the same
// rebuild when asked to report a change.
void ResetLayoutAccount();

SavedLayout* CopyItemsToNode(const LayoutItem* items, int count);
void CopyNodeItemToCurrent(int n, const LayoutItem* from);

// A node holding copies of the current layout's items and their titles; the
// page lists stay with the layout.
static SavedLayout* CopyCurrentLayout() {
  SavedLayout* node = CopyItemsToNode(gCurrentLayout->items, gCurrentLayout->itemCount);
  if (!node) return nullptr;
  node->flags = gCurrentLayout->flags;
  // With the pointers cleared, the lists have one owner, and ResetLayout can free them without
  // leaving this copy pointing at freed memory.
  for (int i = 0; i < node->itemCount; ++i) node->items[i].pageList = nullptr;
  return node;
}

// Makes the copies of a node the current layout again, as they were.
static void RestoreLayout(const SavedLayout* node) {
  ResetLayout();
  if (!gCurrentLayout) return;
  for (int i = 0; i < node->itemCount; ++i) {
    // The count grows one slot at a time, so if a reservation fails it covers only the items
    // reached so far.
    if (ReserveLayoutItem(i, LAYOUT_ITEM_BYTES) < 0) break;
    gCurrentLayout->itemCount = (int16_t)(i + 1);
    CopyNodeItemToCurrent(i, &node->items[i]);
  }
  gCurrentLayout->flags = node->flags;
}

// Takes the page lists along with the nodes, so it must not run on nodes that are to be hung back.
static void FreeNodes(SavedLayout* node) {
  while (node) {
    SavedLayout* next = node->next;
    for (int i = 0; i < node->itemCount; ++i) free(node->items[i].pageList);
    free(node);
    node = next;
  }
}

// Re-adds the items of one layout into the current layout; false when an
// image could not be added again.
static bool ReaddLayoutItems(SavedLayout* node, bool rescale) {
  for (int i = 0; i < node->itemCount; ++i) {
    LayoutItem* copy = &node->items[i];
    if (copy->flags & (ITEM_REMOVED | ITEM_SLUG)) continue;
    if (rescale && (copy->jobRecord.kind & JOB_PAGE_DESCRIPTION)) RescaleItemToResolution(copy);
    // The job globals must describe this image before AddFileToLayout runs; the caller saves and
    // restores them.
    gJobRecord = copy->jobRecord;
    gJobHeader = copy->jobHeader;
    gJobPageSize = copy->pageExtent;
    // Both flags are decided anew for each item, so one image's setting does not carry over to the
    // next.
    gCurrentLayout->flags &= ~(LAYOUT_KEEP_READDED | LAYOUT_SAVE_BEFORE);
    bool multipage = (copy->flags & ITEM_MULTIPAGE) != 0, tiled = (copy->flags & ITEM_TILED) != 0;
    // A multipage or tiled item whose setting is now off asks for the layout to be saved before
    // it.
    if ((multipage && !LayoutMultipage[0]) || (tiled && !TileToLayout)) gCurrentLayout->flags |= LAYOUT_SAVE_BEFORE;
    if (multipage || tiled) gCurrentLayout->flags |= LAYOUT_KEEP_READDED;
    // Marks from the earlier placement are dropped, because position and duplicates are worked out
    // again.
    copy->flags &= ~(ITEM_POSITIONED | ITEM_HAS_DUPLICATES | ITEM_DUPLICATE);
    int added = AddFileToLayout(copy->path, false, false, copy, 0, false, false, false, true, nullptr);
    // With GridOn set, an image that cannot be added is passed over and the loop goes on.
    if (added < 0 && !GridOn) return false;
  }
  gCurrentLayout->flags &= ~(LAYOUT_KEEP_READDED | LAYOUT_SAVE_BEFORE);
  return true;
}

// Returns 1 when all layouts were rebuilt, and 0 when there was nothing to do or the old layouts
// were put back. With skipCurrent the current items are not added again; they stay in place and
// are saved ahead of the others.
int RepositionLayouts(bool rescale, bool skipCurrent) {
  if (!gLayoutWindow || !gCurrentLayout) return 0;
  if (gCurrentLayout->itemCount == 0 && !gSavedLayouts) return 0;
  int remembered = gCurrentLayoutItem;
  JobRecord savedRecord = gJobRecord;
  JobHeader savedHeader = gJobHeader;
  JobPageExtent savedExtent = gJobPageSize;
  SavedLayout* oldList = gSavedLayouts;
  // The new layouts need an empty list to collect in, while oldList remains the only hold on the
  // old nodes.
  gSavedLayouts = nullptr;
  gShownSavedLayout = nullptr;
  SavedLayout* current = CopyCurrentLayout();
  if (!current) {
    gSavedLayouts = oldList;
    return 0;
  }
  bool ok = true;
  if (!skipCurrent) {
    ResetLayout(); // frees the page lists; they are built again before processing
    ok = ReaddLayoutItems(current, rescale);
  }
  for (SavedLayout* node = oldList; ok && node; node = node->next) {
    // The layout built so far is stored before the next node starts. With current A and saved B
    // and C, A is stored before B is added, and B before C.
    if (CountLayoutItems(nullptr) > 0 && !SaveLayoutToList(false, nullptr)) {
      ok = false;
      break;
    }
    ok = ReaddLayoutItems(node, rescale);
  }
  // A single layout that never reached the list simply stays current.
  if (ok && gSavedLayouts) {
    // The first layout is shown, the others follow it in the list.
    if (CountLayoutItems(nullptr) > 0) ok = SaveLayoutToList(false, nullptr) != 0;
    if (ok) LoadNextSavedLayout();
  }
  if (ok) {
    FreeNodes(oldList);
    FreeNodes(current);
  } else {
    // The partly built list has to go before the assignment below, which would drop the pointer to
    // it.
    FreeSavedLayouts(nullptr);
    gSavedLayouts = oldList;
    RestoreLayout(current);
    free(current);
    // This clearing lasts only for the report, as gJobRecord is overwritten by the saved record
    // just after.
    gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
    ReportJobError(IDS_OVERSET_CANCELLED, IDS_CAPTION_WARNING, 0, 0);
  }
  gJobRecord = savedRecord;
  gJobHeader = savedHeader;
  gJobPageSize = savedExtent;
  // Adding again can change the number of items, so the old index is kept only if it still names
  // an item that is not removed.
  gCurrentLayoutItem = remembered >= 0 && remembered < gCurrentLayout->itemCount &&
                               !(LayoutItemAt(remembered)->flags & ITEM_REMOVED)
                           ? remembered
                           : FindFirstLayoutItem();
  if (ok && gMainWindow) {
    DWORD_PTR result;
    // Each call waits at most 1000 ms, so a busy main window cannot hold this up for good.
    SendMessageTimeoutA(gMainWindow, WM_COMMAND, CMD_REFRESH_LAYOUT_WINDOW, 0, SMTO_BLOCK, 1000, &result);
    SendMessageTimeoutA(gMainWindow, WM_COMMAND, CMD_HIDE_LAYOUT_WINDOW, 0, SMTO_BLOCK, 1000, &result);
  }
  return ok ? 1 : 0;
}

// Computes the pixel size from the scaled extent: 14400 at a resolution of 600 gives 14400 / 7200
// * 600 = 1200. Record and header receive the same values.
void RescaleItemToResolution(LayoutItem* item) {
  for (int axis = 0; axis < 2; ++axis) {
    double pixels = (axis ? item->pageExtent.scaledHeight : item->pageExtent.scaledWidth) / 7200.0 *
                    gOutputResolution[axis];
    uint32_t whole = (uint32_t)pixels;
    // Only a fraction above one half rounds up, so 100.5 stays 100.
    if (pixels - whole > 0.5) ++whole;
    double resolution = axis ? item->jobHeader.yResolution : item->jobHeader.xResolution;
    if (axis == 0) {
      item->jobRecord.pixelWidth = item->jobHeader.pixelWidth = whole;
      // The size is derived from the rounded pixel count so that the two agree; without a
      // resolution the old size stays.
      if (resolution > 0) item->jobRecord.width = item->jobHeader.width = whole / resolution;
    } else {
      item->jobRecord.lines = item->jobHeader.lines = whole;
      if (resolution > 0) item->jobRecord.height = item->jobHeader.height = whole / resolution;
    }
  }
}

void RescaleItemsForResolution(int32_t oldX, int32_t oldY, int32_t newX, int32_t newY, bool report,
                               bool includePageDescriptions) {
  if (!gLayoutWindow || !gCurrentLayout || gCurrentLayout->itemCount < 1) return;
  int32_t oldRes[2] = {oldX, oldY}, newRes[2] = {newX, newY};
  bool keepsOne = oldX == newX || oldY == newY;
  bool changed = false;
  for (int n = 0; n < gCurrentLayout->itemCount; ++n) {
    LayoutItem* item = LayoutItemAt(n);
    if (item->flags & ITEM_REMOVED) continue;
    if (item->jobRecord.kind & JOB_PRINTER_READY) continue;
    if ((item->jobRecord.kind & JOB_PAGE_DESCRIPTION) && !includePageDescriptions) continue;
    for (int axis = 0; axis < 2; ++axis) {
      int32_t* scale = axis ? &item->scaleY : &item->scaleX;
      int32_t* scaleSet = axis ? &item->scaleYSet : &item->scaleXSet;
      // A stored 0 means 10000, the unscaled value. The 64-bit type is needed because 1000 * 600 *
      // 10000 already exceeds 32 bits.
      int64_t s = *scale ? *scale : 10000;
      int64_t divisor;
      // If either axis keeps its resolution, both axes are measured against the image's own dpi,
      // otherwise against the new resolution.
      if (keepsOne) {
        int64_t image = (int64_t)(axis ? item->jobRecord.yDpi : item->jobRecord.xDpi) * 100;
        divisor = image;
      } else {
        divisor = (int64_t)newRes[axis] * 100;
      }
      // Skips an axis that would divide by zero and leaves its scale alone.
      if (divisor <= 0 || newRes[axis] <= 0) continue;
      // One extra decimal digit is carried for rounding. Going from 300 to 600 on both axes, an
      // unscaled item gives 1000 * 300 * 10000 / 60000 = 50000, hence 5000.
      int64_t tenths = (int64_t)100 * 10 * oldRes[axis] * s / divisor;
      int32_t value = DivideRounded((int32_t)tenths, 10);
      // Stored the way it is read above, so an item at 0 that comes out unscaled does not count as
      // changed.
      if (value == 10000) value = 0;
      if (value != *scale) changed = true;
      *scale = *scaleSet = value;
    }
  }
  // Without report the new scales are stored but nothing is placed again.
  if (report && changed) {
    char text[256];
    if (LoadStringA(gResourceInstance, IDS_LAYOUT_REPOSITIONED, text, sizeof text) > 0) ShowMessageLine(0, text);
    RepositionLayouts(false, false);
  }
}
