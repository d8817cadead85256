// Fuzz target: the TIFF directory reader alone (bytes after the first two
// are taken as a little- or big-endian TIFF), then the rows.
#include <stdlib.h>
#include "FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FreshJob();
    gJobReadBufferSize = 32768;
    gJobReadBuffer = (uint8_t*)malloc(gJobReadBufferSize);
    MemoryByteSource source;
    OpenMemoryByteSource(&source, data, size);
    char path[64] = "fuzz.tif";
    if (ReadTiffHeader(&source.base, path, &gJobHeader, &gJobRecord, &gJobPageInfo) == 1)
        ReadEveryRow(data, size, 3);
    free(gJobReadBuffer);
    gJobReadBuffer = NULL;
    gJobReadBufferSize = 0;
    FreshJob();
    return 0;
}
