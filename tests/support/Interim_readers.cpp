// Interim definitions of what the job-file readers use from areas not yet
// written, for linking the tests only; each goes when its owner's real one
// lands (they are weak: a real definition wins).
#include <stdint.h>
#include "pipeline/BandBuffer.h"
#include "pipeline/JobFile.h"
#include "pipeline/PlaneRow.h"
#include "pipeline/ReaderServices.h"
#include "support/ReaderTestHooks.h"


int32_t gPageLeftSkipPixels;  // goes when page start lands
int32_t gPreSeparatedJob;     // goes when the RIP pass keeps it
PlaneRow gBandPlaneRow;       // goes when band rendering lands

// DSC plate comments and plate sets: go when they land.
// Printer-ready header scanners and band readers: go when the drivers land.
int ScanPjlFileHeader(ByteSource*, JobHeader*, uint8_t*, uint32_t, int*, uint32_t*, uint32_t*) { return 0; }
int ScanRtlFileHeader(ByteSource*, JobHeader*, uint8_t*, uint32_t, int*, uint32_t*, uint32_t*) { return 0; }
int ScanMarloFileHeader(ByteSource*, JobHeader*, uint8_t*, uint32_t, int*, uint32_t*, uint32_t*) { return 0; }
int ReadRtlFileBand(BandBuffer*, PlaneRow*, int32_t, int, uint8_t**) { return 0; }
int ReadMarloFileBand(BandBuffer*, PlaneRow*, int32_t, int, uint8_t**) { return 0; }
// Layout band composition: goes when the layout lands.
int ComposeLayoutBand(uint8_t*, int32_t) { return 0; }
