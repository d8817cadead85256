// Stand-in values of the neighbours that the page start and band rendering
// read (see pipeline/BandServices.h): weak definitions with the neutral
// value, replaced by the owner's own definition when it is linked.
#include "pipeline/BandServices.h"
#include "pipeline/BandRender.h"

#define QM_STAND_IN __attribute__((weak))

int32_t gColorManagedOnPage QM_STAND_IN = 0;
