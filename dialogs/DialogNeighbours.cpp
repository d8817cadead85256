// Weak stand-ins for what the option dialogs use of neighbours not built yet:
// the shell's dialog state, the FILEINFO window and the spooler's queue copy. Each goes when its owner
// lands.
#include "dialogs/DialogsInternal.h"
#include "queue/Queue.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"

#define QM_STAND_IN __attribute__((weak))

QM_STAND_IN int16_t gMeasureSystem = 359;
QM_STAND_IN uint16_t gPendingFileInfoAction = 0;
QM_STAND_IN HWND gFileInfoWindow = nullptr;


// No spooler queues yet: nothing is copied.
QM_STAND_IN int CopyFileToQueue(const char*, int) { return 0; }
