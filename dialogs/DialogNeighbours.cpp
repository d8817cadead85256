// Weak stand-ins for what the option dialogs use of neighbours not built yet:
// the shell's menu item 35 and dialog state, the FILEINFO window, and the
// hot-folder spooler's queue records. Each goes when its owner lands.
#include "dialogs/DialogsInternal.h"
#include "queue/Queue.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"

#define QM_STAND_IN __attribute__((weak))

// Shell: the main window has no menu bar; the job-queue pane's printer menu
// holds item 35 when it exists.
QM_STAND_IN void EnableSaveEnvironmentMenuItem(int changed) {
  if (gPrinterMenu) EnableMenuItem(gPrinterMenu, CMD_SAVE_ENVIRONMENT, MF_BYCOMMAND | (changed ? MF_ENABLED : MF_GRAYED));
}
QM_STAND_IN int16_t gMeasureSystem = 359;
QM_STAND_IN uint16_t gPendingFileInfoAction = 0;
QM_STAND_IN HWND gFileInfoWindow = nullptr;

// Spooler: no queue records in this build.
QM_STAND_IN ATOM SpoolQueueFolderAtom(int, int) { return 0; }
