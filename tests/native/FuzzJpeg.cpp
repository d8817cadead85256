// Fuzz target: the JPEG marker parsing (Photoshop, Exif and JFIF resolution,
// ICC chunks) on marker lists cut from the input, and libjpeg's probe.
#include <stdlib.h>
#include "FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JpegMarkerData markers[16];
    int count = 0;
    size_t at = 0;
    // Each marker: a type byte, a 16-bit length, then that many bytes (as kept by libjpeg).
    while (count < 16 && at + 3 <= size) {
        static const uint8_t types[3] = {0xE1, 0xE2, 0xED};
        uint32_t length = (uint32_t)data[at + 1] << 8 | data[at + 2];
        if (length > size - at - 3)
            length = (uint32_t)(size - at - 3);
        markers[count].marker = types[data[at] % 3];
        markers[count].length = length;
        markers[count].data = data + at + 3;
        count++;
        at += 3 + length;
    }
    JpegImageInfo info;
    memset(&info, 0, sizeof info);
    GetJpegResolutionFromMarkers(markers, count, size ? data[0] % 3 : 0, 0, 0, &info);
    CollectJpegIccProfileFromMarkers(markers, count, &info);
    free(info.profile);
    std::vector<uint8_t> buffer(data, data + size);
    if (size > 2) {
        MemoryByteSource source;
        OpenMemoryByteSource(&source, data, size);
        uint32_t first = (uint32_t)(size < 512 ? size : 512);
        source.base.position = first;
        if (ProbeJpegStream(&source.base, buffer.data(), first, &info))
            free(info.profile);
    }
    return 0;
}
