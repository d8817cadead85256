// Least form of the printer-ready file readers: until the printer drivers
// are built no file is recognised as printer-ready.
#include "output/Output.h"

// Not built yet: no file is recognised as printer-ready, none is read.
int ScanPjlFileHeader(ByteSource*, JobHeader*, uint8_t*, uint32_t, int*, uint32_t*, uint32_t*) { return 0; }
int ScanRtlFileHeader(ByteSource*, JobHeader*, uint8_t*, uint32_t, int*, uint32_t*, uint32_t*) { return 0; }
int ScanMarloFileHeader(ByteSource*, JobHeader*, uint8_t*, uint32_t, int*, uint32_t*, uint32_t*) { return 0; }
int ReadRtlFileBand(BandBuffer*, PlaneRow*, int32_t, int, uint8_t**) { return 0; }
int ReadMarloFileBand(BandBuffer*, PlaneRow*, int32_t, int, uint8_t**) { return 0; }
