// The job's other layouts: the current layout copied into a node of
// gSavedLayouts, and a node loaded back as the current layout. Item copies
// carry their titles inside the copied record, so a node does not depend on
// the title pool of the layout it came from.
#include "layout/LayoutModel.h"
#include <windows.h>
#include <string.h>
#include <stdlib.h>
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"

SavedLayout* gSavedLayouts;
SavedLayout* gShownSavedLayout;

void ResetLayoutAccount();

// Copies one record; a title kept in the source's path bytes moves with it,
// any other title is stored again inside the copy.
static void CopyItemRecord(LayoutItem* to, const LayoutItem* from) {
  memcpy(to, from, sizeof *to);
  if (!(from->flags & ITEM_HAS_TITLE) || !from->title) return;
  const char* start = from->path;
  if (from->title >= start && from->title < start + sizeof from->path)
    to->title = to->path + (from->title - start);
  else if (from->flags & ITEM_SLUG)
    to->title = (char*)to;
  else
    WriteItemTitle(to, from->title);
}

int SaveLayoutToList(bool atHead, const LayoutItem* item) {
  if (!gCurrentLayout) return 0;
  int count = item ? 1 : gCurrentLayout->itemCount;
  SavedLayout* node = (SavedLayout*)calloc(1, sizeof(SavedLayout) + (size_t)count * sizeof(LayoutItem));
  if (!node) {
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_LAYOUT_MEMORY_ERROR, IDS_CAPTION_MEMORY, nullptr,
                   MB_OK | MB_ICONWARNING);
    return 0;
  }
  node->items = (LayoutItem*)(node + 1);
  node->itemCount = count;
  for (int i = 0; i < count; ++i) CopyItemRecord(&node->items[i], item ? item : LayoutItemAt(i));
  if (item) node->flags |= 1;
  if (gCurrentLayout->flags & LAYOUT_ONE_IMAGE) node->flags |= 2;
  if (atHead && gSavedLayouts) {
    node->next = gSavedLayouts;
    gSavedLayouts = node;
  } else {
    SavedLayout** tail = &gSavedLayouts;
    if (*tail) node->flags |= 1;
    while (*tail) tail = &(*tail)->next;
    *tail = node;
  }
  if (!item) {
    // The page lists now belong to the copies.
    gCurrentLayout->itemCount = 0;
    gCurrentLayout->flags |= LAYOUT_FROM_LIST | LAYOUT_SAVED_FROM;
    ResetLayoutAccount();
  } else if (item->pageList) {
    node->items[0].pageList = nullptr;
  }
  return 1;
}

void LoadNextSavedLayout() {
  SavedLayout* node = gSavedLayouts;
  if (!node) return;
  gSavedLayouts = node->next;
  ResetLayout();
  if (!gCurrentLayout) {
    free(node);
    return;
  }
  for (int i = 0; i < node->itemCount; ++i) {
    if (ReserveLayoutItem(i, LAYOUT_ITEM_BYTES) < 0) break;
    CopyItemRecord(LayoutItemAt(i), &node->items[i]);
    gCurrentLayout->itemCount = (int16_t)(i + 1);
  }
  gCurrentLayout->flags |= LAYOUT_FROM_LIST;
  if (node->flags & 2) gCurrentLayout->flags |= LAYOUT_ONE_IMAGE;
  free(node);
  gCurrentLayoutItem = FindFirstLayoutItem();
}

void FreeSavedLayouts(SavedLayout* from) {
  SavedLayout** link = &gSavedLayouts;
  if (from)
    while (*link && *link != from) link = &(*link)->next;
  SavedLayout* node = *link;
  *link = nullptr;
  while (node) {
    SavedLayout* next = node->next;
    for (int i = 0; i < node->itemCount; ++i) free(node->items[i].pageList);
    if (gShownSavedLayout == node) gShownSavedLayout = nullptr;
    free(node);
    node = next;
  }
}
