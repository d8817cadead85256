// Interim definitions of the run state and printer services that the band
// path reads, for linking the tests and the benchmark; each goes when its
// owner's real definition lands.
#include <stdint.h>
#include "pipeline/PlaneRow.h"

// Run state: goes when the job thread and page start define it.
int32_t gJobInkGroup[4];
int32_t gPageLightInks[4];
int32_t gJobInkLimit = 1024;

// Colour stage services: go when the linearisation reader and the CMYK-to-RGB
// row conversion land.
int ReadLinearizationFile(int, int) { return 0; }
int ConvertCmykPlaneRowToRgb(PlaneRow *, uint8_t *, int, int, int) { return 0; }
