// Layout editing outside placement: clearing the layout (with the items'
// attachments, tile tables and the system's own intermediate files),
// deleting one item, and the requests by which worker threads ask the
// user-interface thread to clear, refresh or hide the layout window.
#include "layout/LayoutModel.h"
#include <windows.h>
#include <string.h>
#include <stdlib.h>
#include "colour/ProfileSlots.h"
#include "display/Display.h"
#include "layout/LayoutFile.h"
#include "layout/LayoutInternal.h"
#include "layout/LayoutJob.h"
#include "layout/Tiling.h"
#include "pipeline/WorkerThreads.h"
#include "queue/Queue.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"

// Clears the current layout, deletes or moves single items, and passes such requests to the main
// and layout windows as commands. Items share attachments, tile tables and thumbnails by plain
// pointer, so whether something may be freed is found by searching the other holders, and the last
// one frees it. DeleteLayoutItem hands a duplicate group or tile table to a remaining item first,
// then shrinks the array only when the item stands at its end; elsewhere it just marks the item,
// which keeps the indices stored in other items valid. RemoveImageFromLayout and
// DeleteDuplicateImages build on it and walk downwards, because a deletion can shorten the array.
void ResetLayoutAccount();

// ---- Requests from any thread ----
void RequestClearLayout(int mode, int keepFiles, int refresh) {
  if (!gMainWindow) return;
  DWORD_PTR result;
  // The three arguments travel in one message parameter: refresh in bit 0, keepFiles in bit 1,
  // mode in bits 2 and 3. Mode 1 with keepFiles and no refresh gives 4 | 2 = 6.
  LPARAM request = (LPARAM)((mode & 3) << 2 | (keepFiles ? 2 : 0) | (refresh ? 1 : 0));
  // A worker waits at most ten seconds here, so a busy window thread cannot hold it for ever.
  // Since the outcome is not returned, the caller cannot assume that the layout is already empty.
  SendMessageTimeoutA(gMainWindow, WM_COMMAND, CMD_CLEAR_LAYOUT, request, SMTO_BLOCK, 10000, &result);
}

void RequestRefreshLayoutWindow() { SendLayoutWindowCommand(CMD_REFRESH_LAYOUT_WINDOW); }
void RequestHideLayoutWindow() { SendLayoutWindowCommand(CMD_HIDE_LAYOUT_WINDOW); }

// ---- Attachments ----
// The table pointers of an item's job header that the item may own.
enum { ATTACH_STRIPS, ATTACH_COUNTS, ATTACH_PALETTE, ATTACH_DECODER, ATTACH_PROFILE, ATTACH_JPEG, ATTACH_NAMES,
       ATTACH_SLOTS };
// Returns the address of the field, not its value, so that one loop can read, compare and clear
// all attachments alike. The default case serves ATTACH_NAMES; a new attachment needs its own case
// and an enumerator ahead of ATTACH_SLOTS, which is the loop limit.
static void** AttachmentSlot(JobHeader* h, int slot) {
  switch (slot) {
  case ATTACH_STRIPS: return (void**)&h->stripOffsets;
  case ATTACH_COUNTS: return (void**)&h->stripByteCounts;
  case ATTACH_PALETTE: return (void**)&h->palette;
  case ATTACH_DECODER: return &h->decoder;
  case ATTACH_PROFILE: return (void**)&h->inlineProfile;
  case ATTACH_JPEG: return &h->jpegDecoder;
  default: return (void**)&h->channelNames;
  }
}

// Forgets the tables without freeing them. Another header must still hold them, or nothing can
// free them afterwards.
void DetachJobHeaderTables(JobHeader* header) {
  for (int slot = 0; slot < ATTACH_SLOTS; ++slot) *AttachmentSlot(header, slot) = nullptr;
}

// Compares within one slot only, since a pointer is expected in the same field of each holder.
// Item n is left out of the current layout's search but not of the saved ones, because n is an
// index into the current layout alone.
int IsAttachmentShared(int n, const void* value, int slot) {
  if (!value) return 0;
  // The current job's header may still hold it: it is freed with that header.
  if (*AttachmentSlot(&gJobHeader, slot) == value) return 1;
  if (gCurrentLayout)
    for (int i = 0; i < gCurrentLayout->itemCount; ++i)
      if (i != n && *AttachmentSlot(&LayoutItemAt(i)->jobHeader, slot) == value) return 1;
  for (SavedLayout* node = gSavedLayouts; node; node = node->next)
    for (int i = 0; i < node->itemCount; ++i)
      if (*AttachmentSlot(&node->items[i].jobHeader, slot) == value) return 1;
  return 0;
}

// Frees the attachments of item n that no other item holds.
void FreeItemAttachments(int n) {
  LayoutItem* item = LayoutItemAt(n);
  // Starts empty and collects just the pointers that nobody else holds, so that FreeJobHeader can
  // be used without touching shared tables.
  JobHeader owned{};
  for (int slot = 0; slot < ATTACH_SLOTS; ++slot) {
    void** value = AttachmentSlot(&item->jobHeader, slot);
    // The slot is cleared whether or not its table is freed. If items 0 and 1 share a palette,
    // releasing item 0 finds item 1 and keeps it; releasing item 1 then finds no holder and frees
    // it.
    if (*value && !IsAttachmentShared(n, *value, slot)) *AttachmentSlot(&owned, slot) = *value;
    *value = nullptr;
  }
  // The colour stage may still point at the profile as the current job's.
  if (owned.inlineProfile) SetJobInlineProfile(nullptr);
  FreeJobHeader(&owned);
}

// Drops item n's reference to its tile table and frees the table when no
// other item holds it (the saved layouts count while they are kept).
static void ReleaseTileTable(int n, bool savedKept) {
  LayoutItem* item = LayoutItemAt(n);
  TileTable* table = item->tileTable;
  // Cleared before the search, so the loop over the layout need not skip item n.
  item->tileTable = nullptr;
  if (!table) return;
  for (int i = 0; i < gCurrentLayout->itemCount; ++i)
    if (LayoutItemAt(i)->tileTable == table) return;
  if (savedKept)
    for (SavedLayout* node = gSavedLayouts; node; node = node->next)
      for (int i = 0; i < node->itemCount; ++i)
        if (node->items[i].tileTable == table) return;
  // The current-table pointer would otherwise point at freed memory.
  if (gCurrentTileTable == table) gCurrentTileTable = nullptr;
  FreeTileTable(table);
}

// Deletes the files the system made for item n: its rendered intermediate
// and a job file it made itself, and only when they lie in the Temporary
// folder.
static void DeleteItemFiles(int n) {
  LayoutItem* item = LayoutItemAt(n);
  // For a slug item the path itself is the generated file, so the title and source checks below do
  // not apply.
  if (item->flags & ITEM_SLUG) { // the slug capture file of the last run
    if (IsInTemporaryFolder(item->path)) DeleteFileA(item->path);
    return;
  }
  // Both flags must be set: the title has to exist and be marked as temporary before its file may
  // go.
  if ((item->flags & (ITEM_TEMPORARY_FILE | ITEM_HAS_TITLE)) == (ITEM_TEMPORARY_FILE | ITEM_HAS_TITLE) && item->title &&
      !(item->flags & ITEM_SLUG) && IsInTemporaryFolder(item->title)) {
    bool sharedWithOwner = false;
    // A duplicate showing the same page under the same title uses its owner's rendered file, which
    // is left for the owner's own turn. A duplicate of another page has a file of its own and
    // deletes it here.
    if ((item->flags & ITEM_DUPLICATE) && item->duplicateOf >= 0 && item->duplicateOf < gCurrentLayout->itemCount) {
      const LayoutItem* owner = LayoutItemAt(item->duplicateOf);
      sharedWithOwner = owner->pageIndex == item->pageIndex && (owner->flags & ITEM_HAS_TITLE) && owner->title &&
                        lstrcmpiA(owner->title, item->title) == 0;
    }
    if (!sharedWithOwner) DeleteFileA(item->title);
  }
  if ((item->sourceFlags & 3) && IsInTemporaryFolder(item->path)) DeleteFileA(item->path);
}

// Deletes item n's thumbnail unless another item holds it, and forgets its
// cached preview.
static void DropItemThumbnail(int n) {
  DisplayCacheRecord* record = (DisplayCacheRecord*)LayoutItemAt(n)->displayRecord;
  // The sharing test needs the handle, so it comes before the record is wiped.
  if (record->bitmap && !IsThumbnailShared(n, record->bitmap)) DeleteObject(record->bitmap);
  memset(record, 0, sizeof *record);
}

// Mode 0 resets the layout and can redraw its window, mode 1 closes the window, and other modes
// only empty the layout. It returns 1 in every case, also when there was nothing to clear.
int ClearLayout(int mode, bool keepFiles, bool refresh) {
  if (!gLayoutWindow && !gCurrentLayout) return 1;
  FreeLayoutCompositionBuffer();
  // Mode 0 with keepFiles skips the whole release, so it suits only a caller whose items' tables
  // and thumbnails are still held elsewhere.
  if (gCurrentLayout && !(mode == 0 && keepFiles)) {
    for (int n = 0; n < gCurrentLayout->itemCount; ++n) {
      FreeItemAttachments(n);
      // Saved layouts outlive this call only while the job thread runs, so only then do their
      // references keep a tile table alive.
      ReleaseTileTable(n, gJobThreadRunning != 0);
      DropItemThumbnail(n);
      if (!keepFiles) DeleteItemFiles(n);
      if (!keepFiles && gSpoolerEnabled && gStopRequested) MoveJobToErrorQueue(n);
    }
  }
  if (!gJobThreadRunning) FreeSavedLayouts(nullptr);
  if (gCurrentLayout) {
    for (int n = 0; n < gCurrentLayout->itemCount; ++n) {
      free(LayoutItemAt(n)->pageList);
      LayoutItemAt(n)->pageList = nullptr;
    }
    // Set after both loops, which need the old count to reach the items.
    gCurrentLayout->itemCount = 0;
    ResetLayoutAccount();
  }
  gJobCrop = ImageCropBox{};
  gJobScaleX = gJobScaleY = 0;
  gJobRotation = 0;
  gCurrentLayoutItem = gPreviousLayoutItem = -1;
  if (mode == 0) {
    ResetLayout();
    // A hidden layout window, or one whose main window is minimised, is not brought up by a
    // refresh.
    if (refresh && gLayoutWindow && IsWindowVisible(gLayoutWindow) && !(gMainWindow && IsIconic(gMainWindow))) {
      SendLayoutWindowCommand(CMD_HIDE_LAYOUT_WINDOW);
      SendLayoutWindowCommand(CMD_REFRESH_LAYOUT_WINDOW);
    }
  } else if (mode == 1) {
    SendLayoutWindowCommand(CMD_DESTROY_LAYOUT_WINDOW);
  }
  gLayoutRunState = 0;
  if (&gSlugFlags) gSlugFlags &= ~0x4; // the next run makes its slugs again
  return 1;
}

// Returns the index of the current item after the deletion; a bad n changes nothing. keepShared
// matters only for the last item in the array, where it leaves the attachments unfreed for another
// holder.
int DeleteLayoutItem(int n, bool keepShared) {
  if (!gCurrentLayout || n < 0 || n >= gCurrentLayout->itemCount) return gCurrentLayoutItem;
  LayoutItem* item = LayoutItemAt(n);
  int heir = -1;
  if (item->flags & ITEM_HAS_DUPLICATES) {
    // The first remaining copy takes over the group.
    for (int i = 0; i < gCurrentLayout->itemCount; ++i) {
      LayoutItem* other = LayoutItemAt(i);
      if (i == n || !(other->flags & ITEM_DUPLICATE) || other->duplicateOf != n || (other->flags & ITEM_REMOVED)) continue;
      // With item 2 deleted and copies at 5, 7 and 9, item 5 becomes a plain item and 7 and 9 now
      // refer to 5. Item 5 gets ITEM_HAS_DUPLICATES only once a second copy turns up, so a lone
      // copy ends as an ordinary image.
      if (heir < 0) {
        heir = i;
        other->flags &= ~ITEM_DUPLICATE;
        other->duplicateOf = 0;
      } else {
        other->duplicateOf = heir;
        LayoutItemAt(heir)->flags |= ITEM_HAS_DUPLICATES;
      }
    }
  }
  // Only the owner has something to hand over. This must run before ReleaseTileTable, which clears
  // the pointer that the other items are compared with.
  if ((item->flags & ITEM_TILED) && item->tileTable && !(item->flags & ITEM_SHARES_TILE_TABLE)) {
    // The first item sharing the table becomes its owner.
    int owner = -1;
    for (int i = 0; i < gCurrentLayout->itemCount; ++i) {
      LayoutItem* other = LayoutItemAt(i);
      if (i == n || (other->flags & ITEM_REMOVED) || other->tileTable != item->tileTable) continue;
      if (owner < 0) {
        owner = i;
        other->flags &= ~ITEM_SHARES_TILE_TABLE;
      } else {
        other->flags |= ITEM_SHARES_TILE_TABLE;
        other->tileTableOwner = owner;
      }
    }
    if (owner >= 0) item->flags |= ITEM_SHARES_TILE_TABLE; // no longer the owner
  }
  item->flags &= ~(ITEM_HAS_DUPLICATES | ITEM_DUPLICATE);
  free(item->pageList);
  item->pageList = nullptr;
  // Only the last slot can be given back. An item further down keeps its attachments, tile table
  // and thumbnail behind the ITEM_REMOVED mark, so loops over the array have to test that flag.
  if (n == gCurrentLayout->itemCount - 1) {
    if (!keepShared) FreeItemAttachments(n);
    // Here the saved layouts stay, so their references always count.
    ReleaseTileTable(n, true);
    DropItemThumbnail(n);
    memset(item, 0, sizeof *item);
    gCurrentLayout->itemCount--;
    gLayoutBytesFree += LAYOUT_ITEM_BYTES;
  } else {
    item->flags |= ITEM_REMOVED;
  }
  // The selection moves to the copy that took over the group, or else to the first item left.
  if (gCurrentLayoutItem == n) gCurrentLayoutItem = heir >= 0 ? heir : FindFirstLayoutItem();
  return gCurrentLayoutItem;
}

// Item n itself is deleted too, as its path matches as well.
void DeleteDuplicateImages(int n) {
  if (!gCurrentLayout || n < 0 || n >= gCurrentLayout->itemCount) return;
  // A copy is needed because the loop may wipe item n while later comparisons still want its path.
  char path[sizeof LayoutItemAt(n)->path];
  lstrcpynA(path, LayoutItemAt(n)->path, sizeof path);
  for (int i = gCurrentLayout->itemCount - 1; i >= 0; --i)
    if (!(LayoutItemAt(i)->flags & ITEM_REMOVED) && lstrcmpiA(LayoutItemAt(i)->path, path) == 0)
      DeleteLayoutItem(i, false);
}

// ---- Removing and moving images in the layout window ----
static bool SamePathIgnoringCase(const LayoutItem* a, const LayoutItem* b) {
  return lstrcmpiA(a->path, b->path) == 0;
}

// Returns 0 when the item is invalid or the user cancels, and 1 once something was removed.
int RemoveImageFromLayout(int n) {
  if (!gCurrentLayout || n < 0 || n >= gCurrentLayout->itemCount || (LayoutItemAt(n)->flags & ITEM_REMOVED)) return 0;
  LayoutItem* item = LayoutItemAt(n);
  if (ShowMessageBox(gResourceInstance, gMainWindow, IDS_REMOVE_IMAGE, IDS_CAPTION_WARNING, item->path,
                     MB_OKCANCEL | MB_ICONWARNING) != IDOK)
    return 0;
  bool all = false;
  if (item->flags & (ITEM_HAS_DUPLICATES | ITEM_DUPLICATE))
    all = ShowMessageBox(gResourceInstance, gMainWindow, IDS_DELETE_ALL_DUPLICATES, IDS_CAPTION_WARNING, nullptr,
                         MB_YESNO | MB_ICONQUESTION) == IDYES;
  if (all) {
    // Taken by value, since deleting and reloading change the array that item points into.
    LayoutItem chosen = *item;
    for (int i = gCurrentLayout->itemCount - 1; i >= 0; --i) {
      LayoutItem* other = LayoutItemAt(i);
      if ((other->flags & ITEM_REMOVED) || !SamePathIgnoringCase(other, &chosen)) continue;
      DeleteLayoutItem(i, false);
      if (gShownSavedLayout) {
        // The shown layout is written back and loaded again after each deletion.
        UpdateShownSavedLayout(&gShownSavedLayout);
        LoadSavedLayout(gShownSavedLayout);
      }
    }
  } else {
    DeleteLayoutItem(n, false);
    if (gShownSavedLayout) {
      // The write-back comes first; loading the stored layout before it would bring the deleted
      // image back.
      UpdateShownSavedLayout(&gShownSavedLayout);
      LoadSavedLayout(gShownSavedLayout);
    }
  }
  // An emptied saved layout is dropped from the list unless it is the first one.
  if (CountLayoutItems(nullptr) == 0 && gShownSavedLayout && gShownSavedLayout != gSavedLayouts) {
    SavedLayout* emptied = gShownSavedLayout;
    DeleteSavedLayout(emptied);
    gShownSavedLayout = nullptr;
    LoadNextSavedLayout();
  }
  if (CountLayoutItems(nullptr) > 0 || gSavedLayouts) {
    if (gSavedLayouts) NavigateSavedLayouts(VK_HOME);
    gCurrentLayoutItem = FindFirstLayoutItem();
    // SendMessage returns only after the new placement is done, so the refresh that follows draws
    // the final positions.
    if (gMainWindow) SendMessageA(gMainWindow, WM_COMMAND, CMD_RELAYOUT, 0);
    SendLayoutWindowCommand(CMD_REFRESH_LAYOUT_WINDOW);
  } else {
    SendLayoutWindowCommand(CMD_DESTROY_LAYOUT_WINDOW);
  }
  return 1;
}

// Redraws the window so the dragged outline gives way to the item's real place, and returns 0 so
// that callers can return the refusal directly.
static int RefuseMove(UINT textId) {
  ShowMessageBox(gResourceInstance, gMainWindow, textId, IDS_CAPTION_GRIDS, nullptr, MB_OK | MB_ICONWARNING);
  SendLayoutWindowCommand(CMD_REFRESH_LAYOUT_WINDOW);
  return 0;
}

// The point x, y only selects a grid cell. A free move reads the new place from item->windowRect,
// so the caller must have stored the dragged outline there.
int MoveLayoutItemTo(int n, int32_t x, int32_t y) {
  if (!gCurrentLayout || n < 0 || n >= gCurrentLayout->itemCount) return 0;
  LayoutItem* item = LayoutItemAt(n);
  bool grid = LayoutHasGridCells();
  if (grid) {
    int cell = FindGridCellAtPoint(x, y);
    if (cell < 0) return RefuseMove(IDS_GRID_DROP_OUTSIDE);
    if (cell != item->gridCell) {
      if (IsGridCellOccupied(cell)) return RefuseMove(IDS_GRID_CELL_TAKEN);
      // The crop or scale made for the old cell is undone first, so the new fit starts from the
      // image as it was.
      RestoreItemFromGridFit(item);
      item->gridCell = cell;
      item->gridFlags |= GRID_IN_CELL;
      // Stays cleared when the placement below fails; the item then counts as not yet positioned.
      item->flags &= ~ITEM_POSITIONED;
      int32_t rect[4];
      if (!PlaceItemInGridCell(item, rect)) return RefuseMove(IDS_GRID_IMAGE_TOO_BIG);
      item->flags |= ITEM_POSITIONED;
      SendLayoutWindowCommand(CMD_REFRESH_LAYOUT_WINDOW);
      return 1;
    }
  }
  // The dragged outline back to media pixels.
  const int32_t* view = gCurrentLayout->sheetView;
  // The view's width and height are divisors below.
  if (view[2] <= 0 || view[3] <= 0) return 0;
  int32_t left = item->windowRect[0], top = item->windowRect[1];
  if (gLayoutView.flags & LAYOUTVIEW_ZOOMED) left += gLayoutView.offsetX, top += gLayoutView.offsetY;
  int32_t offset[2] = {HundredthPointsToPixels(PermanentOffset[0], (int32_t)gOutputResolution[0]),
                       HundredthPointsToPixels(PermanentOffset[1], (int32_t)gOutputResolution[1])};
  int32_t oldX = item->x, oldY = item->y;
  // Scales window pixels to media pixels. With 6000 media pixels shown in a view 300 wide that
  // starts at 20, a left edge of 170 gives 6000 * 150 / 300 = 3000, less the permanent offset. The
  // product is formed in 64 bits because it can exceed 32.
  item->x = (int32_t)((int64_t)gLayoutMediaPx[0] * (left - view[0]) / view[2]) - offset[0];
  item->y = (int32_t)((int64_t)gLayoutMediaPx[1] * (top - view[1]) / view[3]) - offset[1];
  // A shift made for a slug belonged to the old position.
  item->flags &= ~ITEM_SLUG_SHIFTED;
  item->slugOffset = 0;
  // The check works on the item's stored position, so the new one is written first and taken back
  // on refusal.
  if (grid && !CheckItemFitsGridCell(item)) {
    item->x = oldX, item->y = oldY;
    return RefuseMove(IDS_GRID_DROP_OUTSIDE);
  }
  item->flags |= ITEM_POSITIONED;
  SendLayoutWindowCommand(CMD_REFRESH_LAYOUT_WINDOW);
  return 1;
}
