// The values of the output run that the page start and the conversion
// commands set and the drivers read: separation and RTL file switches, the
// page's offsets, planes and ink order, and the run's printer kind.
#include "output/Output.h"

// Defined weak so that the pipeline's own definitions take their place once
// they are linked.
#define RUN_VALUE __attribute__((weak))
int32_t gSeparationOutputFlags RUN_VALUE = 0;
int32_t gSeparationIndex RUN_VALUE = 64; // 8 and up: no separation file
int32_t gRtlFileOnly RUN_VALUE = 0;
int32_t gRtlCopyWritten RUN_VALUE = 0;
char gRtlFilePath[256] RUN_VALUE = "";
char gRtlFileTitle[256] RUN_VALUE = "";
int32_t gQuorelFileOutput RUN_VALUE = 0;
int32_t gOutputLeftOffsetPx RUN_VALUE = 0;
int32_t gOutputTopOffsetPx RUN_VALUE = 0;
int16_t gPlaneCount RUN_VALUE = 4;
int32_t gInkOrderGroup RUN_VALUE = 0;
int32_t gContoneRendering RUN_VALUE = 0;
int32_t gContonePrinter RUN_VALUE = 0;
int32_t gLayoutPrinterReady RUN_VALUE = 0;
uint16_t gCopiesToPrint RUN_VALUE = 0;
char gAlternateJobPath[256] RUN_VALUE = "";

