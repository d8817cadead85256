// Named colour matching is not built yet: matching is never ready, so named
// colours without a definition keep their alternative colour.
#include "colour/NamedColours.h"

// Not built yet: matching is never prepared.
int StartColorMatching(int, int, int) { return 0; }
// Not built yet: there is no cache to free.
void FreeNamedColorCache() {}
