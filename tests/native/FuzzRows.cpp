// Fuzz target: the row decoders on their own. The first bytes choose the
// decoder and a small image; the rest is the compressed data.
#include <stdlib.h>
#include "FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Six bytes are the least that work: data[0] to data[5] are all read below, and with the data
    // starting at offset 5 the strip then has at least one byte.
    if (size < 6)
        return 0;
    FreshJob();
    uint8_t mode = data[0] % 5;
    // The moduli keep the image small: 1 to 40 pixels, 1 to 20 lines, 1 to 4 planes.
    uint32_t width = 1 + data[1] % 40, lines = 1 + data[2] % 20, planes = 1 + data[3] % 4;
    uint32_t extra = 1 + data[4];
    JobHeader* h = &gJobHeader;
    JobRecord* r = &gJobRecord;
    h->planes = (int16_t)planes;
    for (int i = 0; i < 8; i++)
        h->bitsPerPlane[i] = 8;
    h->pixelWidth = r->pixelWidth = width;
    h->lines = r->lines = h->rowsPerStrip = lines;
    h->stripCount = 1;
    // Byte 5 has two uses: it is the first compressed byte, and modes 1 and 4 also take the
    // predictor or the palette count from it.
    h->dataOffset = 5;
    h->stripBytes = (uint32_t)(size - 5);
    r->kind = JOB_RASTER;
    r->bytesPerRow = h->bytesPerRow = width * planes;
    switch (mode) {
    case 0: h->flags |= JOBHDR_PACKBITS; break;
    case 1: h->flags |= JOBHDR_LZW; h->predictor = (int16_t)(data[5] & 1 ? 2 : 1); break;
    case 2: h->flags |= JOBHDR_PACKBITS; r->kind |= JOB_TARGA; break;
    case 3: r->kind |= JOB_TARGA; break;
    // The palette runs replace the kind and fix the planes at 4, so the row bytes set above must
    // be worked out again.
    case 4: {
        r->kind = JOB_PALETTE_RUNS;
        h->flags |= JOBHDR_PALETTE_RUNS;
        h->planes = 4;
        r->bytesPerRow = h->bytesPerRow = width * 4;
        h->paletteCount = (int16_t)(1 + data[5] % 8);
        h->palette = (uint8_t*)calloc((size_t)h->paletteCount + 1, 8);
        break;
    }
    }
    ReadEveryRow(data, size, extra);
    FreshJob();
    return 0;
}
