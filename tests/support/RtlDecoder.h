// RTL/PCL raster decoder for tests: reads a printer command stream (PJL,
// PCL, HP-GL/2 set-up and HP RTL raster) and rebuilds the raster planes of
// every page, so that printer streams can be checked against reference
// renderings. Plain C++ without Win32, so it also builds natively.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One decoded page. Planes are images at the raster resolution: row 0 is the
// row of the page's first raster start (originY rows below the top of the
// page), byte 0 the raster's left edge (originX pixels from the left; rows
// of later raster starts keep their own left edge), bit 7 of a byte its
// leftmost pixel. Every plane has the same size.
struct RtlPage {
    int width = 0;            // pixels of every plane row (widest row seen)
    int height = 0;           // rows
    int rowBytes = 0;         // bytes of one plane row
    int planeCount = 0;       // planes (most seen in one row, or the declared count)
    int declaredPlanes = 0;   // ESC*r#U value (negative: CMY/KCMY palette), 0 when absent
    int declaredWidth = 0;    // ESC*r#S value in pixels, 0 when absent
    int declaredHeight = 0;   // ESC*r#T value in rows, 0 when absent
    int resolution = 0;       // ESC*t#R value in dpi, 0 when absent
    int originX = -1;         // pixel column and row of the first raster start, -1 when none
    int originY = -1;
    int rasterRows = 0;       // rows transferred with W (blank and skipped rows included)
    int skippedRows = 0;      // rows skipped with ESC*b#Y or vertical moves inside raster
    unsigned modesUsed = 0;   // bit m set when compression mode m carried a row
    std::vector<std::vector<uint8_t>> planes;  // planeCount images of rowBytes x height
};

struct RtlDecodeResult {
    bool ok = false;
    std::string error;        // why decoding stopped (with the stream offset) when not ok
    int hpglBlocks = 0;       // HP-GL/2 sections skipped
    int pjlLines = 0;         // PJL lines skipped
    std::vector<RtlPage> pages;
};

// Decodes a whole stream. Rows are kept up to maxRowBytes bytes per plane
// (longer rows are clipped, as a printer clips them at its width).
RtlDecodeResult DecodeRtlStream(const uint8_t* data, size_t size, size_t maxRowBytes = 65536);

// Row decoders, one per compression mode. Each appends the decoded row to
// `row` (already holding the seed row for the delta modes 3 and 9), never
// reads past data + size, never grows the row past `limit` bytes (extra
// output is dropped) and returns false with a reason in `error` when the data
// end inside a run.
bool DecodeRunLengthRow(const uint8_t* data, size_t size, std::vector<uint8_t>& row, size_t limit, std::string& error);
bool DecodePackBitsRow(const uint8_t* data, size_t size, std::vector<uint8_t>& row, size_t limit, std::string& error);
bool DecodeDeltaRow(const uint8_t* data, size_t size, std::vector<uint8_t>& row, size_t limit, std::string& error);
bool DecodeReplacementDeltaRow(const uint8_t* data, size_t size, std::vector<uint8_t>& row, size_t limit, std::string& error);

// A plane as a binary PBM (bitsPerPixel 1: set bit = black) or PGM (2, 4 or 8
// bits per pixel, value v shown as grey maxval - v, so ink is dark).
std::string PlaneToPnm(const RtlPage& page, int plane, int bitsPerPixel);
