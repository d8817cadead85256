// Opening a queue entry from the job-queue window: a double click (or the
// end of File Attributes asking for another entry) opens the entry's File
// Attributes on its item image, or loads its job for display. The entry's
// item image is unpacked into a layout item the dialogs work on, and packed
// back when File Attributes applies (UpdateQueueAfterJob).
#include <windows.h>
#include <commctrl.h>
#include <math.h>
#include <string>
#include "dialogs/Dialogs.h"
#include "layout/LayoutFile.h"
#include "layout/LayoutModel.h"
#include "pipeline/JobFile.h"
#include "queue/DragDrop.h"
#include "queue/JobLists.h"
#include "queue/Queue.h"
#include "queue/QueueInternal.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include "display/Display.h"

namespace {

LayoutItem* sEntryItem; // the opened entry's item, while its dialog or display is open

JobList* ListOfView(HWND view) { return gDoneList && view && view == gDoneList->view ? gDoneList : gJobList; }

// Resolution of a job axis in 1/100 dpi (a metric file's from its header).
double JobResolution(const LayoutItem* item, int jobAxis) {
  bool metric = (jobAxis ? item->jobRecord.heightUnit : item->jobRecord.widthUnit) == JOBUNIT_MM;
  if (metric) {
    double perUnit = jobAxis ? item->jobHeader.yResolution : item->jobHeader.xResolution;
    return InchesToCentimetres((int32_t)(perUnit * 1000));
  }
  return (double)(jobAxis ? item->jobRecord.yDpi : item->jobRecord.xDpi) * 100;
}

// A raster job's scales for the layout resolution, with the entered scale.
void ScaleForLayoutResolution(LayoutItem* item) {
  bool turned = (NormalizeQuarterTurns(item->setRotation, true) & 1) != 0;
  for (int axis = 0; axis < 2; axis++) {
    double job = JobResolution(item, turned ? 1 - axis : axis);
    double layout = (double)LayoutResolution[axis] * 100;
    int32_t scale = 10000;
    if (job > 0 && layout > 0 && job != layout) {
      double tenths = trunc(10.0 * 10000.0 * layout / job);
      int32_t entered = item->enteredScale[axis];
      if (entered && entered != 10000) tenths = trunc(tenths * entered / 10000.0);
      scale = DivideRounded((int32_t)fmin(tenths, 2147483647.0), 10);
    } else if (item->enteredScale[axis] && item->enteredScale[axis] != 10000) {
      scale = item->enteredScale[axis];
    }
    if (axis == 0)
      item->scaleX = item->scaleXSet = scale;
    else
      item->scaleY = item->scaleYSet = scale;
  }
}

// The entry's text in its list view (its first column).
std::string EntryText(const JobList* list, const JobListSlot& slot) {
  char text[256] = "";
  if (list->view) {
    LVITEMA item = {};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list->view, LVM_GETITEMTEXTA, slot.entry.position, (LPARAM)&item);
  }
  if (!text[0]) FormatJobFileName(text, slot.jobNumber, list, 0);
  return text;
}

} // namespace

LayoutItem* QueueEntryItem() { return sEntryItem; }

int OpenQueueEntry(HWND view, const POINT* click, int forDisplay, int useCurrent) {
  if (gDisplayWindow && IsWindow(gDisplayWindow)) {
    MessageBeep(MB_OK);
    BringWindowToTop(gDisplayWindow);
    return 0;
  }
  JobList* list = nullptr;
  int slot = -1;
  if (!forDisplay && !useCurrent) {
    if (!view || !click) return 0;
    LVHITTESTINFO hit = {};
    hit.pt = *click;
    int index = (int)SendMessageA(view, LVM_HITTEST, 0, (LPARAM)&hit);
    if (index < 0) return 0;
    list = ListOfView(view);
    slot = list ? FindSlotAtPosition(list, index) : -1;
  } else if (!FindCurrentEntry(&list, &slot)) {
    return 0;
  }
  if (!list || slot < 0) return 0;
  JobListSlot& s = list->slots[slot];
  bool done = list == gDoneList;
  // File Attributes open on another entry: it closes (saving when asked),
  // and its end opens this entry.
  if (gScaleRotDialog) {
    char path[MAX_PATH] = "";
    WPARAM close = IDCANCEL;
    if (RetargetScaleRotDialog(path, slot, done)) {
      std::string text = EntryText(list, s);
      if (ShowMessageBox(gResourceInstance, gScaleRotDialog, IDS_SAVE_CHANGES, IDS_CAPTION_INFORMATION, text.c_str(),
                         MB_YESNO | MB_ICONQUESTION) == IDYES)
        close = 3;
    }
    PostMessageA(gScaleRotDialog, WM_COMMAND, close, 0);
    return 0;
  }
  char path[MAX_PATH];
  FormatJobFileName(path, s.jobNumber, list, 1);
  if (!sEntryItem) sEntryItem = new (std::nothrow) LayoutItem();
  if (!sEntryItem) return 0;
  FreeJobHeader(&sEntryItem->jobHeader);
  *sEntryItem = LayoutItem();
  UnpackLayoutItem(s.entry.item, LAYOUT_FILE_VERSION, sEntryItem);
  sEntryItem->gridCell = -1;
  JobPageInfo pages = {};
  JobPageExtent extent = {};
  if (!IdentifyJobFile(path, &sEntryItem->jobHeader, &sEntryItem->jobRecord, &pages, &extent, 0)) return 0;
  sEntryItem->pageExtent = extent;
  sEntryItem->pageCount = pages.pageCount >= 2 ? (int32_t)pages.pageCount : 0;
  if (!(sEntryItem->jobRecord.kind & (JOB_PAGE_DESCRIPTION | JOB_PRINTER_READY))) ScaleForLayoutResolution(sEntryItem);
  gPrintRequest = PrintRequest();
  gPrintRequest.flags = PRINTREQ_SHOW | PRINTREQ_PLACE | (done ? PRINTREQ_DONE_LIST : 0);
  gPrintRequest.copies = s.entry.copies;
  gPrintRequest.jobNumber = s.jobNumber;
  gPrintRequest.item = sEntryItem;
  gPrintRequest.header = &sEntryItem->jobHeader;
  gPrintRequest.record = &sEntryItem->jobRecord;
  s.flags |= SLOT_CURRENT;
  gPendingFileInfoAction = forDisplay ? 414 : 404;
  return RunFileInfoCommand(&gPrintRequest);
}

void RequeueSelectedDoneEntries() {
  POINT nowhere = {0, 0};
  DropEntriesOnList(nowhere, 0, 0x8000);
}
