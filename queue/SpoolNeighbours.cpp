// Weak stand-ins for what the lists and the spooler use of neighbours not
// built yet: the job-queue window's entry opening and the requeueing of
// dropped Done entries.
// Each goes when its owner lands.
#include <windows.h>
#include <math.h>
#include <commctrl.h>
#include "queue/JobLists.h"
#include "queue/QueueInternal.h"
#include "layout/CutMarks.h"
#include "pipeline/WorkerThreads.h"
#include "queue/SpoolLayout.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"

#define QM_STAND_IN __attribute__((weak))

QM_STAND_IN int OpenQueueEntry(HWND, const POINT*, int, int) { return 0; }
QM_STAND_IN void RequeueSelectedDoneEntries() {}
