// Interim environment file selection, for linking the settings tests; goes when the environment files module
// lands.
#include "shell/SettingsNeighbours.h"

int32_t gEnvironmentFileMode;
char gEnvironmentFile[256];
