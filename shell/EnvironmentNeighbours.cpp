// Stand-ins for the neighbours an environment restore calls (see
// shell/EnvironmentNeighbours.h): each definition is weak, so the owner's
// own definition replaces it at link time without a clash.
#include "shell/EnvironmentNeighbours.h"
#include "shell/SettingsVariables.h"

#define QM_STAND_IN __attribute__((weak))

// No working copies of the profile slots yet: nothing can differ.
QM_STAND_IN int MarkChangedIccProfiles(int) { return 0; }
