// Weak stand-ins for what the spooler's layout gathering uses of neighbours
// not built yet: the spooler pass's globals, the job-file mover and the File
// Attributes dialog's size-to-scale rule. Each goes when its owner lands.
#include <math.h>
#include <string.h>
#include "layout/CutMarks.h"
#include "pipeline/WorkerThreads.h"
#include "queue/SpoolLayout.h"
#include "shell/Files.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"

#define QM_STAND_IN __attribute__((weak))

QM_STAND_IN uint32_t gLayoutWaitStartTick = 0;
QM_STAND_IN int32_t gSpoolerSaveLayoutsOnly = 0;

// Moves a job file into folder under name without replacing a file there;
// path becomes the new place. A pending layout file is deleted instead.
QM_STAND_IN int MoveFileToFolder(char* path, const char* name, const char* folder) {
  if (TakePendingLayoutFile(path, 1) || !folder || !folder[0]) return DeleteFileA(path) ? 1 : 0;
  char destination[MAX_PATH];
  lstrcpynA(destination, folder, MAX_PATH - 1);
  AddTrailingBackslash(destination);
  if (strlen(destination) + strlen(name) >= sizeof destination) return 0;
  lstrcatA(destination, name);
  if (!MoveFileExA(path, destination, MOVEFILE_COPY_ALLOWED)) return 0;
  lstrcpynA(path, destination, MAX_PATH);
  return 1;
}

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
