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
#include "layout/LayoutInternal.h"
#include "pipeline/WorkerThreads.h"
#include "shell/SettingsVariables.h"

// Keeps a job's layouts as a singly linked list and swaps them with the current layout. Saving
// copies records into a node and hands over their page lists; loading feeds the copies through
// AddFileToLayout and hands the page lists back, so one side owns each list at a time.
// gShownSavedLayout names the listed node whose contents are now current; when it is null, the
// working layout is current and has no node. Navigation therefore puts the current layout back
// first and only then loads the target: the head is taken out of the list, any other node stays
// linked while it is shown.
SavedLayout* gSavedLayouts;
SavedLayout* gShownSavedLayout;
bool gLoadingSavedLayout;

void ResetLayoutAccount();

// Compares addresses, not text: a title that points into the record's own path array has to be
// moved along when the record is copied.
static bool TitleInRecord(const LayoutItem* item) {
  return item->title >= item->path && item->title < item->path + sizeof item->path;
}

// Must stay the exact counterpart of the case in which CopyItemRecord returns false.
// CopyItemsToNode sizes the title area with this test and fills it by that result, so a difference
// would write past the block.
static bool TitleApart(const LayoutItem* item) {
  return (item->flags & ITEM_HAS_TITLE) && item->title && !(item->flags & ITEM_SLUG) && !TitleInRecord(item);
}

// Copies an item's record; a title inside the record, or a slug's (the
// record itself), follows the copy. false when the title lives apart from
// the record: the caller gives the copy its own.
static bool CopyItemRecord(LayoutItem* to, const LayoutItem* from) {
  // The page list pointer is copied too, so two records refer to one list until the caller clears
  // one of them.
  memcpy(to, from, sizeof *to);
  if (!(from->flags & ITEM_HAS_TITLE) || !from->title) return true;
  // The offset is kept: a title that starts at path + 5 in the source starts at path + 5 in the
  // copy.
  if (TitleInRecord(from))
    to->title = to->path + (from->title - from->path);
  else if (from->flags & ITEM_SLUG)
    to->title = (char*)to;
  else
    return false;
  return true;
}

// Builds header, records and titles in one zeroed block, so a single free releases all but the
// page lists, which are shared with the source. Two separate titles "ab" and "cde" need 3 + 4 = 7
// bytes after the records. Returns null when the allocation fails.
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
    if (CopyItemRecord(to, from)) continue;
    size_t length = strlen(from->title) + 1;
    memcpy(titles, from->title, length);
    to->title = titles;
    titles += length;
  }
  return node;
}

void CopyNodeItemToCurrent(int n, const LayoutItem* from) {
  LayoutItem* to = LayoutItemAt(n);
  if (CopyItemRecord(to, from)) return;
  // The copied pointer still leads into the node's storage, which is freed later, so the item
  // drops it before it gets a title of its own.
  to->flags &= ~ITEM_HAS_TITLE;
  to->title = nullptr;
  SetLayoutItemTitle(from->title, n, false);
}

// Saves the whole current layout when item is null, otherwise that one item. On a failed
// allocation it returns 0 before the list or the current layout has changed.
int SaveLayoutToList(bool atHead, const LayoutItem* item) {
  if (!gCurrentLayout) return 0;
  int count = item ? 1 : gCurrentLayout->itemCount;
  SavedLayout* node = CopyItemsToNode(item ? item : gCurrentLayout->items, count);
  if (!node) {
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_LAYOUT_MEMORY_ERROR, IDS_CAPTION_MEMORY, nullptr,
                   MB_OK | MB_ICONWARNING);
    return 0;
  }
  // Node bit 1 turns into LAYOUT_SAVED_FROM and bit 2 into LAYOUT_ONE_IMAGE when LoadSavedLayout
  // loads the node.
  if (item) node->flags |= 1;
  if (gCurrentLayout->flags & LAYOUT_ONE_IMAGE) node->flags |= 2;
  if (atHead && gSavedLayouts) {
    node->next = gSavedLayouts;
    gSavedLayouts = node;
  } else {
    // Walking the links rather than the nodes lets an empty list take the same path. A request for
    // the head of an empty list ends here too.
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
    // A single item stays in the current layout and keeps its page list, so the copy gives up its
    // pointer; otherwise the list would be freed twice.
    node->items[0].pageList = nullptr;
  }
  return 1;
}

// Takes nodes off the head until one yields at least one item. Nodes that yield none are freed on
// the way, and 0 means that the list ran out.
int LoadNextSavedLayout() {
  int loaded = 0;
  while (gSavedLayouts && loaded == 0) {
    SavedLayout* node = gSavedLayouts;
    gSavedLayouts = node->next;
    if (gShownSavedLayout == node) gShownSavedLayout = nullptr;
    loaded = LoadSavedLayout(node);
    // LoadSavedLayout has cleared the pointers of the items it added, so this frees only the page
    // lists of items that were skipped or refused.
    for (int i = 0; i < node->itemCount; ++i) free(node->items[i].pageList);
    free(node);
  }
  if (gLayoutWindow) SendLayoutWindowCommand(CMD_REFRESH_LAYOUT_WINDOW);
  return loaded;
}

// Replaces the current layout with the node's items and returns how many were added. The node is
// neither unlinked nor freed, but its added items lose their page lists, so it must be refreshed
// from the current layout before it is loaded again.
int LoadSavedLayout(SavedLayout* node) {
  if (!node) return 0;
  ResetLayout();
  if (!gCurrentLayout) return 0;
  // The order setting is swapped for the length of the loop only, and put back before the window
  // is refreshed.
  int16_t savedOrder = LayoutOrder;
  LayoutOrder = LAYOUT_ORDER_ENTERED;
  int first = -1, added = 0;
  for (int i = 0; i < node->itemCount; ++i) {
    LayoutItem* copy = &node->items[i];
    if (copy->flags & ITEM_REMOVED) continue;
    // The job globals are filled from the copy before the add, and they keep the last item's
    // values afterwards.
    gJobRecord = copy->jobRecord;
    gJobHeader = copy->jobHeader;
    copy->flags |= ITEM_POSITIONED;
    if (copy->flags & ITEM_MULTIPAGE) {
      gJobPageInfo.pageCount = (uint32_t)copy->pageCount;
      gJobPageInfo.currentPage = (uint32_t)copy->pageIndex;
    }
    gLoadingSavedLayout = true;
    int n = AddFileToLayout(copy->path, false, false, copy, 0, false, false, false, true, nullptr);
    gLoadingSavedLayout = false;
    // A refused item leaves its page list with the node, whose owner still has to free it.
    if (n < 0) continue;
    copy->pageList = nullptr; // the page list now belongs to the added item
    ++added;
    if (first < 0) first = n;
  }
  LayoutOrder = savedOrder;
  if (gLayoutWindow) SendLayoutWindowCommand(CMD_REFRESH_LAYOUT_WINDOW);
  if (!gJobThreadRunning && !gSpoolerThreadRunning && first >= 0) gCurrentLayoutItem = first;
  gCurrentLayout->flags |= LAYOUT_FROM_LIST;
  gCurrentLayout->flags &= ~(LAYOUT_SAVED_FROM | LAYOUT_ONE_IMAGE);
  if (node->flags & 1) gCurrentLayout->flags |= LAYOUT_SAVED_FROM;
  if (node->flags & 2) gCurrentLayout->flags |= LAYOUT_ONE_IMAGE;
  return added;
}

static SavedLayout* LastNode() {
  SavedLayout* node = gSavedLayouts;
  while (node && node->next) node = node->next;
  return node;
}

// Null means either that target is the head or that it is not in the list; callers have to tell
// the two apart.
static SavedLayout* NodeBefore(const SavedLayout* target) {
  for (SavedLayout* node = gSavedLayouts; node; node = node->next)
    if (node->next == target) return node;
  return nullptr;
}

// Puts the current layout back: into the shown node, or, while the working
// layout is current, at the head of the list.
static bool PutCurrentLayoutBack() {
  if (gShownSavedLayout) {
    UpdateShownSavedLayout(&gShownSavedLayout);
    return true;
  }
  return SaveLayoutToList(true, nullptr) != 0;
}

// Shows target (the head: the working layout again).
static int ShowNode(SavedLayout* target) {
  if (target && target != gSavedLayouts) {
    gShownSavedLayout = target;
    return LoadSavedLayout(target);
  }
  // The head is consumed, not just shown: its node is freed and no listed node counts as shown.
  gShownSavedLayout = nullptr;
  return LoadNextSavedLayout();
}

// Returns the key itself when Home or End finds nothing further to go to, 0 after a beep or a
// failed save, and otherwise the number of items loaded.
int NavigateSavedLayouts(int key) {
  bool forward = key == VK_END || key == VK_NEXT;
  bool extreme = key == VK_HOME || key == VK_END;
  SavedLayout* shown = gShownSavedLayout == gSavedLayouts ? nullptr : gShownSavedLayout;
  bool atEnd = (!shown && !forward) || (!shown && !gSavedLayouts) || (shown && !shown->next && forward);
  if (atEnd) {
    if (extreme) return key;
    MessageBeep(MB_OK);
    return 0;
  }
  SavedLayout* before = shown ? NodeBefore(shown) : nullptr;
  if (!PutCurrentLayoutBack()) return 0;
  // Read again because putting the layout back frees the shown node and links a fresh one in its
  // place.
  shown = gShownSavedLayout;
  SavedLayout* target;
  // With the working layout A current and B, C in the list, putting A back gives A, B, C, so a
  // step forward goes to the head's successor B.
  if (key == VK_HOME) target = gSavedLayouts;
  else if (key == VK_END) target = LastNode();
  else if (forward) target = shown ? shown->next : gSavedLayouts ? gSavedLayouts->next : nullptr;
  else target = shown ? NodeBefore(shown) : nullptr;
  (void)before;
  return ShowNode(target ? target : gSavedLayouts);
}

int ShowSavedLayoutAt(int n) {
  int last = CountSavedLayouts() - 1;
  if (n <= 0) return NavigateSavedLayouts(VK_HOME);
  if (n >= last) return NavigateSavedLayouts(VK_END);
  if (!PutCurrentLayoutBack()) return 0;
  // Positions count from the head after the current layout has been put back, so the walk must not
  // start earlier.
  SavedLayout* target = gSavedLayouts;
  for (int i = 0; i < n && target; ++i) target = target->next;
  return ShowNode(target);
}

// A negative tile matches any tile of the table.
static bool PrintsTile(const LayoutItem& item, const TileTable* table, int32_t tile) {
  return !(item.flags & ITEM_REMOVED) && (item.flags & ITEM_TILED) && item.tileTable == table &&
         (tile < 0 || item.tileIndex == tile);
}

int IsTilePlaced(const TileTable* table, int32_t tile) {
  if (!table) return 0;
  if (gCurrentLayout)
    for (int i = 0; i < gCurrentLayout->itemCount; ++i)
      if (PrintsTile(*LayoutItemAt(i), table, tile)) return 1;
  // The shown node is passed over because its contents were already searched as the current
  // layout, and the node itself may be out of date.
  for (SavedLayout* node = gSavedLayouts; node; node = node->next)
    if (node != gShownSavedLayout)
      for (int i = 0; i < node->itemCount; ++i)
        if (PrintsTile(node->items[i], table, tile)) return 1;
  return 0;
}

// Looks for the exact tile first and, in a second pass, for any tile of the table, switching
// layouts if needed. The result is an item index, but 0 is also returned when nothing matches.
int ShowLayoutOfTile(const TileTable* table, int32_t tile) {
  if (!gCurrentLayout) return 0;
  for (int pass = 0; pass < 2; ++pass) {
    int32_t wanted = pass == 0 ? tile : -1;
    for (int i = 0; i < gCurrentLayout->itemCount; ++i)
      if (PrintsTile(*LayoutItemAt(i), table, wanted)) {
        if (!gJobThreadRunning && !gSpoolerThreadRunning) gCurrentLayoutItem = i;
        return i;
      }
    int number = 1;
    for (SavedLayout* node = gSavedLayouts; node; node = node->next, ++number) {
      if (node == gShownSavedLayout) continue;
      for (int i = 0; i < node->itemCount; ++i) {
        if (!PrintsTile(node->items[i], table, wanted)) continue;
        int shownNumber = gShownSavedLayout ? 0 : number; // the working layout becomes the head
        ShowSavedLayoutAt(shownNumber ? shownNumber : number);
        // Switching layouts has replaced nodes and items, so the tile is looked up afresh in what
        // is now current.
        for (int k = 0; k < gCurrentLayout->itemCount; ++k)
          if (PrintsTile(*LayoutItemAt(k), table, wanted)) {
            if (!gJobThreadRunning && !gSpoolerThreadRunning) gCurrentLayoutItem = k;
            return k;
          }
        return 0;
      }
    }
  }
  return 0;
}

// Swaps the node for a fresh copy of the current layout at the same place and stores the new
// address in *shown. Other pointers to the old node are invalid afterwards, and the current layout
// is left empty.
void UpdateShownSavedLayout(SavedLayout** shown) {
  SavedLayout* node = shown ? *shown : nullptr;
  if (!node) return;
  SavedLayout* before = NodeBefore(node);
  SavedLayout* next = node->next;
  if (before || gSavedLayouts == node) {
    // Unlink without freeing the page lists: the current layout holds them.
    if (before) before->next = next;
    else gSavedLayouts = next;
    free(node);
  }
  *shown = nullptr;
  // With the list detached, SaveLayoutToList makes its node the only one, so it can be picked up
  // from gSavedLayouts and linked in by hand.
  SavedLayout* tail = gSavedLayouts;
  gSavedLayouts = nullptr;
  if (!SaveLayoutToList(false, nullptr)) {
    gSavedLayouts = tail;
    return;
  }
  SavedLayout* fresh = gSavedLayouts;
  // SaveLayoutToList sets this bit for a whole layout only when the list already had nodes, and
  // here it was empty.
  fresh->flags |= 1;
  gSavedLayouts = tail;
  if (before) {
    fresh->next = before->next;
    before->next = fresh;
  } else {
    fresh->next = gSavedLayouts;
    gSavedLayouts = fresh;
  }
  *shown = fresh;
}

// A node that is not in the list is left alone and not freed.
void DeleteSavedLayout(SavedLayout* node) {
  if (!node) return;
  SavedLayout** link = &gSavedLayouts;
  while (*link && *link != node) link = &(*link)->next;
  if (!*link) return;
  *link = node->next;
  if (gShownSavedLayout == node) gShownSavedLayout = node->next;
  for (int i = 0; i < node->itemCount; ++i) free(node->items[i].pageList);
  free(node);
}

// Decides for the whole job first and writes the flags afterwards: with counts of 1, 1 and 2, all
// three layouts lose the flag.
void UpdateSingleImageFlags() {
  bool single = !gCurrentLayout || CountLayoutItems(nullptr) <= 1;
  for (SavedLayout* node = gSavedLayouts; node && single; node = node->next) single = CountLayoutItems(node) <= 1;
  if (gCurrentLayout && (gCurrentLayout->flags & LAYOUT_ONE_IMAGE) && gSpoolerThreadRunning) single = false;
  if (gCurrentLayout) {
    if (single) gCurrentLayout->flags |= LAYOUT_ONE_IMAGE;
    else gCurrentLayout->flags &= ~LAYOUT_ONE_IMAGE;
  }
  for (SavedLayout* node = gSavedLayouts; node; node = node->next)
    node->flags = single ? node->flags | 2 : node->flags & ~2u;
}

// Frees from the given node to the end, or the whole list for null. For a node that is not in the
// list the search stops at the final null link, and nothing is freed.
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
