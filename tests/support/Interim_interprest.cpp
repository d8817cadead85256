// Interim definitions for the interpreter host's tests (made weak by the build).
#include <stdint.h>

// The job's scale, owned by the layout; goes when the layout's lands.
int32_t gJobScaleX = 0, gJobScaleY = 0;
