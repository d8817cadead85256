// DSC plate files. The scan recognises a pre-separated DCS 2.0 file by the
// "%%PlateFile:" entries of its comments, so the PostScript reader declines
// it (building its plate list is not done yet). The companion plates of
// 1-bit TIFF plates are found in DscPlatesTiff.cpp (Win32: the folder search).
#include <string.h>
#include "pipeline/DscPlates.h"

// Looks for a line starting "%%PlateFile:" within limit bytes from the
// source's position; the position is restored.
int ScanDcsPlateComments(ByteSource* file, JobHeader*, JobRecord*, uint64_t limit) {
    static const char kPlateFile[] = "%%PlateFile:";
    const uint32_t keyLength = sizeof kPlateFile - 1;
    uint64_t start = file->position;
    char buffer[4096 + sizeof kPlateFile];
    uint32_t kept = 0; // bytes of the previous block kept for matches across blocks
    int lineStart = start == 0;
    uint64_t scanned = 0;
    int found = 0;
    while (!found && scanned < limit) {
        uint32_t want = (uint32_t)(limit - scanned < 4096 ? limit - scanned : 4096);
        int64_t got = ReadSource(file, buffer + kept, want);
        if (got <= 0) break;
        scanned += (uint64_t)got;
        uint32_t total = kept + (uint32_t)got;
        // Only a '%' can start the key: the block is searched for those.
        for (uint32_t i = 0; i + keyLength <= total; i++) {
            const char* percent = (const char*)memchr(buffer + i, '%', total - keyLength + 1 - i);
            if (!percent) break;
            i = (uint32_t)(percent - buffer);
            int atLineStart = i == 0 ? lineStart : (buffer[i - 1] == '\r' || buffer[i - 1] == '\n');
            if (atLineStart && memcmp(buffer + i, kPlateFile, keyLength) == 0) {
                found = 1;
                break;
            }
        }
        kept = total < keyLength ? total : keyLength;
        lineStart = kept == total ? lineStart : (buffer[total - kept - 1] == '\r' || buffer[total - kept - 1] == '\n');
        memmove(buffer, buffer + total - kept, kept);
    }
    SeekSource(file, start);
    return found;
}
