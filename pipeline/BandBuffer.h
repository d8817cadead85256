// BandBuffer: one band of rows handed from the RIP thread to the band thread,
// and also the read cursor of the job-data readers (line reader, raster row
// reader). Plate and job file entries hold the reader's byte source
// (a ByteSource pointer) where a 32-bit build held a file handle.
// This header includes no system header.
#pragma once
#include <stdint.h>

enum { BAND_MAX_PLANES = 38 };

// BandBuffer.flags
enum : uint32_t {
    BAND_BUFFER_INDEX_MASK = 0xF, // index of the data buffer in use
    BAND_TO_FILE = 0x10,          // the band goes to or comes from a file
    BAND_FROM_INTERPRETER = 0x20, // the band comes from the interpreter
    BAND_DOTS_AGAIN = 0x40,       // printer-ready/halftoned dots or stamped marks are processed again
    BAND_SEPARATED = 0x80,        // separated planes
    BAND_END_OF_DATA = 0x100,     // the readers reached the end of the data
    BAND_NOISE_PENDING = 0x200,   // the band's noise is added on the band thread, before it is used
};

struct BandBuffer {
    uint8_t* data;                     // start of the band's data (first plane when separated)
    uint8_t* cursor;                   // next unread byte
    int32_t planeCount;                // planes or plate files (1 for a single file)
    intptr_t planes[BAND_MAX_PLANES];  // data pointer, or plate ByteSource*; -1 when absent
    intptr_t carried;                  // carried from band to band: output or job file
    uint32_t size;                     // bytes of the band, or capacity of one data buffer
    uint16_t bufferCount;              // data buffers used in turn (readers)
    uint16_t stripNumber;              // strips begun (readers)
    uint32_t stripBytes;               // bytes of the current strip
    uint32_t stripLeft;                // bytes of the strip not yet read
    int32_t available;                 // bytes available; -1 failed printer-ready read
    uint32_t rowBytes;                 // bytes of one decoded row (readers)
    uint32_t total;                    // bytes placed in the band
    int32_t firstLine;                 // page line of the band's first row
    int32_t lineOffset;                // line adjustment of the readers and the band thread
    uint32_t flags;                    // BAND_* bits
    // Noise still to add (BAND_NOISE_PENDING): its seed, pixels per row,
    // rows, samples per pixel, whether they are light (grey, RGB) and the
    // page line of its first row.
    uint32_t noiseSeed, noisePixels, noiseRows;
    int32_t noiseChannels, noiseAdditive, noiseLine;
};
