// Fuzz target: the PostScript and EPS header scanner.
#include <stdlib.h>
#include "FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The job globals outlive a call, so they are reset before and after each input.
    FreshJob();
    gJobReadBufferSize = 4096;
    gJobReadBuffer = (uint8_t*)malloc(gJobReadBufferSize);
    MemoryByteSource source;
    OpenMemoryByteSource(&source, data, size);
    char path[64] = "fuzz.ps";
    ReadPostScriptHeader(&source.base, path, &gJobHeader, &gJobRecord, &gJobPageInfo);
    free(gJobReadBuffer);
    // Cleared so that the next input cannot meet the freed pointer.
    gJobReadBuffer = NULL;
    gJobReadBufferSize = 0;
    FreshJob();
    return 0;
}
