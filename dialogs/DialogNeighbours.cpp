// Weak stand-ins for what the option dialogs use of neighbours not built yet:
// the shell's dialog state, the FILEINFO window, the spooler's launcher and
// pass state, the preview views and title, the layout grid, and the job
// queue's too-wide and auto-delete checks. Each goes when its owner lands.
#include "dialogs/DialogsInternal.h"
#include "dialogs/Dialogs.h"
#include "queue/Queue.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/MainWindow.h"
#include "shell/Memory.h"
#include "shell/SettingsVariables.h"

#define QM_STAND_IN __attribute__((weak))

QM_STAND_IN int16_t gMeasureSystem = 359;
QM_STAND_IN uint16_t gPendingFileInfoAction = 0;
QM_STAND_IN HWND gFileInfoWindow = nullptr;


// The spooler (its number of queue records for the next start, the mode of
// the running pass, and the launcher of its set-up dialog).
QM_STAND_IN uint16_t gMaxSpoolQueues = kSpoolQueueCapacity;
QM_STAND_IN int gSpoolerLayoutMode = 0;
QM_STAND_IN int ShowSpoolerDialog() {
  DialogBoxParamA(gResourceInstance, "SPOOLER", gMainWindow, SpoolerDlgProc, 0);
  return 1;
}

// The preview views (until they land a view has no fit mode, no zoom and
// nothing to recompute; the window itself is repainted by its caller).
QM_STAND_IN void ResetPreviewView(int, int) {}
QM_STAND_IN int ComputeFitZoom(int, int) { return 0; }
QM_STAND_IN void SetDisplayZoom(int) {}
QM_STAND_IN void SetLayoutZoom(int) {}
QM_STAND_IN int PreviewFitMode(int) { return -1; }
QM_STAND_IN int PreviewZoom(int) { return 0; }

// The layout grid: every grid is accepted, no item was fitted to a cell.
QM_STAND_IN int RefitImagesToGrid() { return 1; }
QM_STAND_IN void RestoreGridFittedItems() {}
// The job queue: no queued job is checked again, nothing is deleted.
QM_STAND_IN void RecheckTooWideJobs() {}
QM_STAND_IN void ApplyAutoDelete() {}
// The preview's title: none, the layout window keeps the one it has.
QM_STAND_IN int FormatDisplayTitle(char* title, int) { return title[0] = 0, 0; }
