// Fuzz target: identification of any bytes through the whole reader table,
// then every row of what was accepted.
#include "FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FreshJob();
    MemoryByteSource source;
    OpenMemoryByteSource(&source, data, size);
    char path[64] = "fuzz";
    if (IdentifyOpenJobFile(&source.base, path, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0))
        ReadEveryRow(data, size, 1 + (uint32_t)(size % 97));
    FreshJob();
    return 0;
}
