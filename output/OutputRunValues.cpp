// The values of the output run that the page start and the conversion
// commands set and the drivers read: separation and RTL file switches, the
// page's offsets, planes and ink order, and the run's printer kind.
#include "output/Output.h"

// Defined weak so that the pipeline's own definitions take their place once
// they are linked.
#define QM_STAND_IN __attribute__((weak))
int32_t gSeparationOutputFlags QM_STAND_IN = 0;
int32_t gRtlFileOnly QM_STAND_IN = 0;
int32_t gRtlCopyWritten QM_STAND_IN = 0;
char gRtlFilePath[256] QM_STAND_IN = "";
char gRtlFileTitle[256] QM_STAND_IN = "";
int32_t gQuorelFileOutput QM_STAND_IN = 0;
int32_t gOutputLeftOffsetPx QM_STAND_IN = 0;
int32_t gOutputTopOffsetPx QM_STAND_IN = 0;
int16_t gPlaneCount QM_STAND_IN = 4;
int32_t gInkOrderGroup QM_STAND_IN = 0;
int32_t gContoneRendering QM_STAND_IN = 0;
int32_t gContonePrinter QM_STAND_IN = 0;
char gAlternateJobPath[256] QM_STAND_IN = "";

