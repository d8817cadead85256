// Weak stand-ins for what the lists and the spooler use of neighbours not
// built yet: the File Information window's entry opening, the requeueing of
// dropped Done entries and the File Attributes dialog's size-to-scale rule.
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

// The scale (1/100 %) that prints jobLength (1/100 pt, of crop 1/100 % of it
// when crop is not 0) of a job at resolution dpi as length (1/100 pt) on the
// output; with markRoom and cut marks on, a tenth of the mark margin is kept
// free.
QM_STAND_IN int32_t SizeToScalePercent(int32_t length, double resolution, int32_t jobLength, int32_t crop,
                                       int markRoom, int horizontal) {
  double target = (double)gOutputResolution[horizontal ? 0 : 1] * 1000.0 * length / 72.0;
  if (markRoom && CropMarks) target = fmax(0.0, target - GetCutMarkMargin(&gCutMarkSettings, horizontal) * 10000.0);
  double source = jobLength * 0.01 / 72.0 * resolution;
  if (crop) source *= crop * 0.0001;
  if (source <= 0) return 0;
  return DivideRounded((int32_t)fmin(trunc(target / source), 2147483647.0), 10);
}
