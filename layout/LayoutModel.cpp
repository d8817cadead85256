// The current layout in the layout buffer: resetting it, reserving item slots
// in 2 KB blocks, storing display titles, counting and finding items, and the
// current job's crop, scale, rotation and tile state that the layout loads
// from and stores into its items.
//
// Titles too long for their record are kept in a title pool apart from the
// buffer: the buffer's free space behind the claimed blocks is taken by the
// next item reservation and by the work area of a rendering pass, so nothing
// stored there would survive.
#include "layout/LayoutModel.h"
#include <windows.h>
#include <string.h>
#include <stdlib.h>
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include "pipeline/WorkerThreads.h"
#include "layout/LayoutInternal.h"


// The title pool: one allocation per title that fits nowhere in its record,
// freed when the layout is reset.
struct TitleNode {
  TitleNode* next;
  char text[1];
};
static TitleNode* gTitlePool;

static void FreeTitlePool() {
  while (gTitlePool) {
    TitleNode* next = gTitlePool->next;
    free(gTitlePool);
    gTitlePool = next;
  }
}

static char* PoolTitle(const char* title) {
  size_t length = strlen(title);
  TitleNode* node = (TitleNode*)malloc(sizeof(TitleNode) + length);
  if (!node) return nullptr;
  memcpy(node->text, title, length + 1);
  node->next = gTitlePool;
  gTitlePool = node;
  return node->text;
}

void ComputeLayoutGap() {
  for (int axis = 0; axis < 2; ++axis)
    gLayoutGapPx[axis] = HundredthPointsToPixels(LayoutMargin[axis], (int32_t)gOutputResolution[axis]);
}

// Puts the buffer account back to one claimed block holding the header.
void ResetLayoutAccount() {
  gLayoutBytesClaimed = LAYOUT_BLOCK_BYTES;
  gLayoutBytesFree = LAYOUT_BLOCK_BYTES - LAYOUT_HEADER_BYTES;
  gLayoutBlocksLeft = gLayoutBufferKB - 2;
  gLayoutBufferFill = gLayoutBuffer + LAYOUT_BLOCK_BYTES;
}

void ResetLayout() {
  ComputeLayoutGap();
  if (!gLayoutBuffer || gLayoutBufferKB < 2) return;
  int32_t view[4] = {};
  bool keepView = gLayoutWindow && gCurrentLayout;
  if (keepView) memcpy(view, gCurrentLayout->sheetView, sizeof view);
  if (gCurrentLayout) {
    for (int n = 0; n < gCurrentLayout->itemCount; ++n) {
      free(gCurrentLayout->items[n].pageList);
      gCurrentLayout->items[n].pageList = nullptr;
    }
  }
  FreeTitlePool();
  memset(gLayoutBuffer, 0, LAYOUT_BLOCK_BYTES);
  gCurrentLayout = (LayoutState*)gLayoutBuffer;
  gCurrentLayout->items = (LayoutItem*)(gLayoutBuffer + LAYOUT_HEADER_BYTES);
  if (keepView) memcpy(gCurrentLayout->sheetView, view, sizeof view);
  ResetLayoutAccount();
  SetLayoutMediaResolution((double)gOutputResolution[0], (double)gOutputResolution[1], 0);
  gCurrentLayout->layoutXDpi = (int16_t)gOutputResolution[0];
  if (!gLayoutWindow && !LAYOUT_RUN_VALUE(gSpotScanMode) && gMainWindow) {
    DWORD_PTR result;
    SendMessageTimeoutA(gMainWindow, WM_COMMAND, CMD_CREATE_LAYOUT_WINDOW, 0, SMTO_BLOCK, 1000, &result);
  }
}

int ReserveLayoutItem(int n, int32_t bytes) {
  if (!gCurrentLayout) return -1;
  int32_t need = n >= 0 ? LAYOUT_ITEM_BYTES : bytes;
  if (need < 0) need = 0;
  while (gLayoutBytesFree < need) {
    if (gLayoutBlocksLeft - 2 < 0) {
      ShowMessageBox(gResourceInstance, gMainWindow, IDS_INITIAL_BUFFER_TOO_SMALL, IDS_CAPTION_MEMORY,
                     nullptr, MB_OK | MB_ICONWARNING);
      return -1;
    }
    gLayoutBlocksLeft -= 2;
    memset(gLayoutBufferFill, 0, LAYOUT_BLOCK_BYTES);
    gLayoutBufferFill += LAYOUT_BLOCK_BYTES;
    gLayoutBytesClaimed += LAYOUT_BLOCK_BYTES;
    gLayoutBytesFree += LAYOUT_BLOCK_BYTES;
  }
  if (n < 0) return need;
  memset(LayoutItemAt(n), 0, LAYOUT_ITEM_BYTES);
  gLayoutBytesFree -= LAYOUT_ITEM_BYTES;
  return n;
}

void TakeLayoutBytes(int32_t bytes) {
  gLayoutBytesFree -= bytes;
}

void SetLayoutItemTitle(const char* title, int n, bool cut) {
  if (!gCurrentLayout || n < 0 || n >= gCurrentLayout->itemCount || !title) return;
  LayoutItem* item = LayoutItemAt(n);
  size_t pathLength = strnlen(item->path, sizeof item->path - 1);
  size_t titleLength = strlen(title);
  if (pathLength + titleLength + 2 <= 255) {
    item->title = item->path + pathLength + 1;
    memcpy(item->title, title, titleLength + 1);
  } else if (cut) {
    memset(item->path, 0, sizeof item->path);
    item->title = item->path + 1;
    lstrcpynA(item->title, title, (int)sizeof item->path - 1);
  } else {
    char* pooled = PoolTitle(title);
    if (!pooled) return;
    item->title = pooled;
  }
  item->flags |= ITEM_HAS_TITLE;
}

void WriteItemTitle(LayoutItem* item, const char* title) {
  size_t pathLength = strnlen(item->path, sizeof item->path - 1);
  size_t titleLength = strlen(title);
  if (pathLength + titleLength + 2 < sizeof item->path) {
    item->title = item->path + pathLength + 1;
    memcpy(item->title, title, titleLength + 1);
  } else {
    // The title wins over the path; the item keeps its flags so that a saved
    // copy stays what it was (removed, multipage, tiled).
    memset(item->path, 0, sizeof item->path);
    item->nameOffset = 0;
    item->title = item->path + 1;
    lstrcpynA(item->title, title, (int)sizeof item->path - 1);
  }
  item->flags |= ITEM_HAS_TITLE;
}

const char* GetLayoutItemTitle(const LayoutItem* item) {
  if ((item->flags & ITEM_HAS_TITLE) && item->title) return item->title;
  return item->path + item->nameOffset;
}

int CountLayoutItems(const SavedLayout* layout) {
  const LayoutItem* items;
  int count;
  if (layout) {
    items = layout->items;
    count = layout->itemCount;
  } else {
    if (!gCurrentLayout) return 0;
    items = gCurrentLayout->items;
    count = gCurrentLayout->itemCount;
  }
  int n = 0;
  for (int i = 0; i < count; ++i)
    if (!(items[i].flags & ITEM_REMOVED)) ++n;
  return n;
}

int FindFirstLayoutItem() {
  if (!gCurrentLayout) return -1;
  for (int i = 0; i < gCurrentLayout->itemCount; ++i)
    if (!(LayoutItemAt(i)->flags & ITEM_REMOVED)) return i;
  return -1;
}

int FindLastLayoutItem() {
  if (!gCurrentLayout) return -1;
  for (int i = gCurrentLayout->itemCount - 1; i >= 0; --i)
    if (!(LayoutItemAt(i)->flags & ITEM_REMOVED)) return i;
  return -1;
}

int IndexLayoutTileTables(SavedLayout* layout) {
  LayoutItem* items = layout ? layout->items : gCurrentLayout ? gCurrentLayout->items : nullptr;
  int count = layout ? layout->itemCount : gCurrentLayout ? gCurrentLayout->itemCount : 0;
  int owned = 0;
  for (int i = 0; i < count; ++i) {
    LayoutItem& item = items[i];
    if ((item.flags & (ITEM_REMOVED | ITEM_TILED | ITEM_SHARES_TILE_TABLE)) == ITEM_TILED && item.tileTable)
      item.tileTableNumber = (int16_t)owned++;
  }
  for (int i = 0; i < count; ++i) {
    LayoutItem& item = items[i];
    if ((item.flags & (ITEM_REMOVED | ITEM_TILED | ITEM_SHARES_TILE_TABLE)) == (ITEM_TILED | ITEM_SHARES_TILE_TABLE) &&
        item.tileTableOwner >= 0 && item.tileTableOwner < count)
      item.tileTableNumber = items[item.tileTableOwner].tileTableNumber;
  }
  return owned;
}

int CountSavedLayouts() {
  if (!gSavedLayouts) return 1;
  int n = 0;
  for (SavedLayout* node = gSavedLayouts; node; node = node->next) ++n;
  return (gSavedLayouts->flags & 1) ? n + 1 : n;
}

