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
int gCurrentSpoolQueue;
int gPollInterval;

LRESULT CALLBACK JobQueueWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // 4903 / 4904: the RIP on and off switches.
  if (message == WM_COMMAND && (LOWORD(wParam) == 4903 || LOWORD(wParam) == 4904)) {
    if ((LOWORD(wParam) == 4903) != (gSpoolerEnabled != 0)) PostMessageA(gMainWindow, WM_COMMAND, CMD_TOGGLE_SPOOLER, 0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

int CreateJobQueueWindow() {
  int width = 0, top = 0;
  gJobQueueWindow = CreateWindowExA(0, "QMARCH:JOBQ", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                                    0, 0, gMainWindow, nullptr, gInstance, nullptr);
  if (!gJobQueueWindow) return 0;
  GetJobQueuePaneSize(gJobQueueWindow, &width, &top, 1);
  RebuildJobLists();
  return 1;
}

void GetJobQueuePaneSize(HWND window, int* width, int* top, int move) {
  RECT client;
  GetClientRect(gMainWindow, &client);
  if (gStatusBar) {
    RECT bar;
    GetWindowRect(gStatusBar, &bar);
    client.bottom -= bar.bottom - bar.top;
  }
  int height = client.bottom;
  if (SpoolerMessageWindow) height -= MessageSize[3];
  if (height < 0) height = 0;
  *width = client.right;
  *top = height;
  if (move && window) MoveWindow(window, 0, 0, client.right, height, TRUE);
}

// Not built yet: the pane has no environment selector.
void FillEnvironmentCombo(int* widest) {
  if (widest) *widest = 0;
}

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

// Not built yet: the pane has no drop-down menus to move between.
void SetMenuFilterHook(int) {}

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
