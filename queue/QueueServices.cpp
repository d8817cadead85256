// Least form of the job-queue services that start-up and shut-down need: the
// pane is a plain child window filling the main window's client area above
// the messages pane; lists, spooler and descriptors arrive with the queue code.
#include "queue/Queue.h"
#include "shell/MainWindow.h"
#include "shell/PendingServices.h"
#include "display/Display.h"
#include "shell/SpoolerFile.h"
#include "queue/JobLists.h"
#include "queue/QueueInternal.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include <cstring>

HWND gJobQueueWindow;
HMENU gPrinterMenu;
HWND gJobQueueCombo;
HMENU gEnvironmentMenu;
int gSuppressPaneLayout;
int gSpoolerEnabled;
int32_t gSpoolerQueueOption2;
int gCurrentSpoolQueue;
int gPollInterval;

void ClearSpoolerQueue(int queueIndex, int keepOptions) {
  if (!gSpoolQueues || queueIndex < 0 || queueIndex >= gSpoolQueueCount) return;
  SpoolQueue* queue = &gSpoolQueues[queueIndex];
  if (queue->texts[QUEUE_MONITORED_FOLDER]) {
    for (uint16_t atom : queue->texts)
      if (atom) DeleteAtom(atom);
    for (int i = 0; i < queue->deferredCount && i < 40; ++i) DeleteAtom(queue->deferredFiles[i]);
    for (int i = 0; i < queue->pendingLayoutCount && i < 40; ++i) DeleteAtom(queue->pendingLayoutFiles[i]);
    for (int i = 0; i < queue->processedLayoutCount && i < 12; ++i) DeleteAtom(queue->processedLayoutFiles[i]);
  }
  uint32_t scaling = queue->options & 0xFC0u;
  int32_t rotation = queue->rotation, scaleValue = queue->scaleValue;
  memset(queue, 0, sizeof *queue);
  if (keepOptions) {
    queue->options = scaling;
    queue->rotation = rotation;
    queue->scaleValue = scaleValue;
  }
}


int FileTimesNearlyEqual(const FILETIME* a, const FILETIME* b) {
  if (a->dwHighDateTime == b->dwHighDateTime && a->dwLowDateTime == b->dwLowDateTime) return 1;
  if ((a->dwHighDateTime >> 20) != (b->dwHighDateTime >> 20)) return 0;
  // Units of 2^20 x 100 ns (about 0.1 s) from the low 20 bits of the high
  // word and the top 12 bits of the low word.
  uint32_t ta = (a->dwHighDateTime << 12) | (a->dwLowDateTime >> 20);
  uint32_t tb = (b->dwHighDateTime << 12) | (b->dwLowDateTime >> 20);
  uint32_t difference = ta > tb ? ta - tb : tb - ta;
  return difference < 23;
}

void TurnRipOffAfterFatalError() {
  if (gJobQueueWindow) PostMessageA(gJobQueueWindow, WM_COMMAND, 4904, 0);
  HWND off = gJobQueueWindow ? GetDlgItem(gJobQueueWindow, 4904) : nullptr;
  if (off) SendMessageA(off, BM_SETCHECK, BST_CHECKED, 0);
  ShowMessageBox(gResourceInstance, gMainWindow, IDS_RIP_OFF_FATAL, IDS_CAPTION_INFORMATION, nullptr,
                 MB_ICONINFORMATION);
}
