// Weak stand-ins for what the lists and the spooler use of neighbours not
// built yet: the job-queue window's selection and commands, and the layout
// gathering of the spooler. Each goes when its owner lands.
#include <windows.h>
#include <commctrl.h>
#include "queue/JobLists.h"
#include "queue/QueueInternal.h"
#include "queue/SpoolLayout.h"

#define QM_STAND_IN __attribute__((weak))

// Reads the list view's selection into the slots, or keeps the slots'
// own flags when the list has no view.
QM_STAND_IN void SyncListSelection(JobList* list) {
  int selected = 0;
  for (int i = 0; i < JOB_LIST_SLOTS; ++i) {
    JobListSlot& slot = list->slots[i];
    if (!(slot.flags & SLOT_USED)) continue;
    if (list->view) {
      UINT state = (UINT)SendMessageA(list->view, LVM_GETITEMSTATE, slot.entry.position, LVIS_SELECTED);
      if (state & LVIS_SELECTED) slot.flags |= SLOT_SELECTED;
      else slot.flags &= ~SLOT_SELECTED;
    }
    if (slot.flags & SLOT_SELECTED) ++selected;
  }
  list->selectedCount = selected;
}

QM_STAND_IN void ApplyQueueCommand(int) {}
QM_STAND_IN int OpenQueueEntry(HWND, const POINT*, int, int) { return 0; }
QM_STAND_IN void RequeueSelectedDoneEntries() {}

// The gathering: without it nothing is gathered, deferred or pending.
QM_STAND_IN int FlushSpoolerLayout(const char*, const char*, const char*, int, LayoutItem*, LayoutItem*) {
  return 0;
}
QM_STAND_IN int RepointItemToOutput(int item, int, int, const char*, const char*) { return item; }
QM_STAND_IN void RepointItemsToMovedFile(int, const char*) {}
QM_STAND_IN int IsDeferredFile(const char*) { return 0; }
QM_STAND_IN int TakePendingLayoutFile(const char*, int) { return 0; }
