// Fuzz target: the PDF structure scanner, with buffers from 64 bytes up.
#include <stdlib.h>
#include "FuzzCommon.h"
#include "pipeline/PdfScanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint32_t bufferSize = 64u << (size ? data[size - 1] % 8 : 0);
    std::vector<uint8_t> buffer(bufferSize);
    MemoryByteSource source;
    OpenMemoryByteSource(&source, data, size);
    uint32_t pages = 0;
    int32_t box[4];
    ScanPdfStructure(&source.base, buffer.data(), bufferSize, &pages, box);
    return 0;
}
