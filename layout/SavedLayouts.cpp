// The job's other layouts: the current layout copied into a node of
// gSavedLayouts, and a node loaded back as the current layout. A node holds
// the titles its items keep outside their records in a title area of its own
// after the item copies, so that neither the path nor the title of a copy is
// cut and a node does not depend on the title pool of the layout it came from.
#include "layout/LayoutModel.h"
#include <windows.h>
#include <string.h>
#include <stdlib.h>
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"

SavedLayout* gSavedLayouts;
SavedLayout* gShownSavedLayout;

void ResetLayoutAccount();

static bool TitleInRecord(const LayoutItem* item) {
  return item->title >= item->path && item->title < item->path + sizeof item->path;
}

static bool TitleApart(const LayoutItem* item) {
  return (item->flags & ITEM_HAS_TITLE) && item->title && !(item->flags & ITEM_SLUG) && !TitleInRecord(item);
}

SavedLayout* CopyItemsToNode(const LayoutItem* items, int count) {
  size_t titleBytes = 0;
  for (int i = 0; i < count; ++i)
    if (TitleApart(&items[i])) titleBytes += strlen(items[i].title) + 1;
  SavedLayout* node =
      (SavedLayout*)calloc(1, sizeof(SavedLayout) + (size_t)count * sizeof(LayoutItem) + titleBytes);
  if (!node) return nullptr;
  node->items = (LayoutItem*)(node + 1);
  node->itemCount = count;
  char* titles = (char*)(node->items + count);
  for (int i = 0; i < count; ++i) {
    const LayoutItem* from = &items[i];
    LayoutItem* to = &node->items[i];
    memcpy(to, from, sizeof *to);
    if (!(from->flags & ITEM_HAS_TITLE) || !from->title) continue;
    if (TitleInRecord(from)) {
      to->title = to->path + (from->title - from->path);
    } else if (from->flags & ITEM_SLUG) {
      to->title = (char*)to;
    } else {
      size_t length = strlen(from->title) + 1;
      memcpy(titles, from->title, length);
      to->title = titles;
      titles += length;
    }
  }
  return node;
}

void CopyNodeItemToCurrent(int n, const LayoutItem* from) {
  LayoutItem* to = LayoutItemAt(n);
  memcpy(to, from, sizeof *to);
  if (!(from->flags & ITEM_HAS_TITLE) || !from->title) return;
  if (TitleInRecord(from)) {
    to->title = to->path + (from->title - from->path);
  } else if (from->flags & ITEM_SLUG) {
    to->title = (char*)to;
  } else {
    to->flags &= ~ITEM_HAS_TITLE;
    to->title = nullptr;
    SetLayoutItemTitle(from->title, n, false);
  }
}

int SaveLayoutToList(bool atHead, const LayoutItem* item) {
  if (!gCurrentLayout) return 0;
  int count = item ? 1 : gCurrentLayout->itemCount;
  SavedLayout* node = CopyItemsToNode(item ? item : gCurrentLayout->items, count);
  if (!node) {
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_LAYOUT_MEMORY_ERROR, IDS_CAPTION_MEMORY, nullptr,
                   MB_OK | MB_ICONWARNING);
    return 0;
  }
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
    gCurrentLayout->itemCount = (int16_t)(i + 1);
    CopyNodeItemToCurrent(i, &node->items[i]);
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
