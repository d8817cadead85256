// Stand-ins for the neighbours an environment restore calls (see
// shell/EnvironmentNeighbours.h): each definition is weak, so the owner's
// own definition replaces it at link time without a clash.
#include "shell/EnvironmentNeighbours.h"
#include "shell/SettingsVariables.h"

#define QM_STAND_IN __attribute__((weak))

// No slug page yet: slugs take no rows.
QM_STAND_IN int32_t ComputeSlugHeight() { return 0; }
