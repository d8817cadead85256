// Test support: ink rows and PAM files.
#include "support/InkRows.h"
#include <windows.h>
#include <stdio.h>

// Turns plane rows into interleaved ink samples and writes sample buffers as PAM files.
// AppendInkRow adds one byte vector per row and reports the matching maxval, which WritePamFile
// puts in the header; it takes the pixels as one contiguous buffer, so the rows have to be joined
// in between.
void AppendInkRow(const PlaneRow* row, int inks, std::vector<std::vector<uint8_t>>* rows, int* maxval) {
    bool wide = (row->state & PLANEROW_16BIT) != 0;
    *maxval = wide ? 4095 : 255;
    std::vector<uint8_t> out;
    out.reserve((size_t)row->pixelCount * inks * (wide ? 2 : 1));
    for (int x = 0; x < row->pixelCount; x++)
        for (int ch = 0; ch < inks; ch++) {
            // An ink without a plane is written as 0.
            const uint8_t* p = row->channel[ch];
            if (wide) {
                // The step counts samples, not bytes, because the cast comes first. A value of
                // 0x0ABC becomes 0A, BC.
                uint16_t v = p ? ((const uint16_t*)p)[(size_t)x * row->step] : 0;
                out.push_back((uint8_t)(v >> 8));
                out.push_back((uint8_t)v);
            } else {
                out.push_back(p ? p[(size_t)x * row->step] : 0);
            }
        }
    rows->push_back(out);
}

bool WritePamFile(const std::string& path, int width, int height, int channels, const std::vector<uint8_t>& pixels,
                  int maxval, const char* tuple) {
    if (!tuple) tuple = channels == 4 ? "CMYK" : channels == 3 ? "RGB" : channels == 1 ? "GRAYSCALE" : "DEVICEN";
    char header[200];
    int n = snprintf(header, sizeof header, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL %d\nTUPLTYPE %s\nENDHDR\n",
                     width, height, channels, maxval, tuple);
    HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // The second write overwrites the count, so the comparison covers the pixels alone.
    BOOL ok = WriteFile(out, header, (DWORD)n, &written, nullptr) &&
              WriteFile(out, pixels.data(), (DWORD)pixels.size(), &written, nullptr) && written == pixels.size();
    CloseHandle(out);
    return ok != 0;
}
