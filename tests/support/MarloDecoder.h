// Marlo/Mimaki raster decoder for tests: reads the escape-sequence raster
// language of the Marlo and Mimaki printers (ESC "." and ESC "i" rows,
// vertical moves ESC "(v" and "(V", line feeds of the spacing ESC "+" sets,
// horizontal positions ESC "$" and ESC "($", colours ESC "r" and ESC "(r",
// the remote block, the Mimaki "MP" block) and
// rebuilds one image per colour plane. The lines of one command lie a
// nozzle pitch apart: the vertical unit of ESC "." over that of ESC "(U".
// Plain C++ without Win32.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MarloRowCommand {
    int plane;      // colour plane the row went to
    int y;          // page row of its first line
    int xDots;      // horizontal position in dots
    int advance;    // rows moved by the ESC "(v" just before it (-1 when none)
    int pitch;      // rows between its lines (the nozzle pitch of an interleaved pass)
    std::vector<std::vector<uint8_t>> lines; // its decoded lines, as sent
};

struct MarloDecodeResult {
    bool ok = false;
    std::string error;                       // why decoding stopped, with the stream offset
    bool mimakiBlock = false;                // an "MP" head block was seen
    std::vector<uint8_t> mpBlock;            // its nine bytes after "MP"
    std::vector<uint8_t> units;              // parameters of the last ESC "(U"
    int width = 0, height = 0, rowBytes = 0; // size of every plane image (1 bit per pixel)
    int planeCount = 0;                      // highest plane seen + 1
    std::vector<std::vector<uint8_t>> planes; // 8 images of rowBytes x height
    std::vector<MarloRowCommand> rows;       // every raster command in stream order
    int bitsPerDot = 1;                      // 2 when a row declared 2-bit dots
};

// The plane of a colour code (colour byte, + 0x10 when the density is 1).
int MarloPlaneOfColour(int code);
// Decodes a whole stream; rows wider than maxRowBytes are clipped.
MarloDecodeResult DecodeMarloStream(const uint8_t* data, size_t size, size_t maxRowBytes = 65536);
