// Interim job error report (records its last call), for linking the settings tests; goes when the pipeline's lands.
#include "shell/SettingsNeighbours.h"
#include "Interim_settings.h"

InterimCall gInterimLastJobError;

int ReportJobError(uint16_t textId, uint16_t captionId, int, int) {
  gInterimLastJobError = {textId, captionId, 0, gInterimLastJobError.calls + 1};
  return 1;
}
