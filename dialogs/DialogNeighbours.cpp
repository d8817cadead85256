// Weak stand-ins for what the option dialogs use of neighbours not built yet:
// the shell's dialog state, the FILEINFO window, the Marlo Setup page, the
// layout grid, the job queue's too-wide and auto-delete checks and the
// preview's title. Each goes when its owner lands.
#include "dialogs/DialogsInternal.h"
#include "dialogs/Dialogs.h"
#include "queue/Queue.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/SettingsVariables.h"

#define QM_STAND_IN __attribute__((weak))

QM_STAND_IN int16_t gMeasureSystem = 359;
QM_STAND_IN uint16_t gPendingFileInfoAction = 0;
QM_STAND_IN HWND gFileInfoWindow = nullptr;

// The Marlo Setup page: without it the Marlo printer keeps no working copies
// and the sheet shows no Marlo page.
QM_STAND_IN void ExchangeMarloSettings(int) {}
QM_STAND_IN void ApplyMarloPageTable(HWND) {}
QM_STAND_IN INT_PTR CALLBACK MarloSetupDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
QM_STAND_IN int MarloPageBorderless() {
  int model = MarloModel - 907;
  return model >= 0 && model < MARLO_MODEL_COUNT && gMarloSelections.borderless[model] != 0;
}

// The layout grid: every grid is accepted, no item was fitted to a cell.
QM_STAND_IN int RefitImagesToGrid() { return 1; }
QM_STAND_IN void RestoreGridFittedItems() {}
// The job queue: no queued job is checked again, nothing is deleted.
QM_STAND_IN void RecheckTooWideJobs() {}
QM_STAND_IN void ApplyAutoDelete() {}
// The preview's title: none, the layout window keeps the one it has.
QM_STAND_IN int FormatDisplayTitle(char* title, int) { return title[0] = 0, 0; }
