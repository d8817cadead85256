// Weak stand-ins for what the option dialogs use of neighbours not built yet:
// the shell's dialog state and the spooler's queue capacity. Each goes when
// its owner lands.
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


// The spooler's number of queue records for the next start (no setting
// keeps it yet).
QM_STAND_IN uint16_t gMaxSpoolQueues = kSpoolQueueCapacity;

