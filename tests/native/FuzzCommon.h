// Shared steps of the fuzz targets: a fresh job, and reading every row of an
// identified raster job (bounded, so that a huge declared size cannot make a
// run slow).
#pragma once
#include <string.h>
#include <vector>
#include "pipeline/BandBuffer.h"
#include "pipeline/ByteSource.h"
#include "pipeline/JobFile.h"
#include "pipeline/JpegReader.h"
#include "pipeline/PlaneRow.h"
#include "pipeline/RowReader.h"

static inline void FreshJob()
{
    FreeJobHeader(&gJobHeader);
    memset(&gJobRecord, 0, sizeof gJobRecord);
    memset(&gJobPageInfo, 0, sizeof gJobPageInfo);
}

// Reads the rows of the identified job from data with a buffer of size bytes
// beyond the row (at least 1).
static inline void ReadEveryRow(const uint8_t* data, size_t bytes, uint32_t extra)
{
    uint32_t v = gJobRecord.bytesPerRow;
    if (!(gJobRecord.kind & (JOB_RASTER | JOB_PLANAR_ROWS | JOB_PALETTE_RUNS)) || v == 0 || v > (1u << 20))
        return;
    uint64_t budget = (uint64_t)v * gJobRecord.lines;
    uint32_t lines = budget > (8u << 20) ? (uint32_t)((8u << 20) / v) : gJobRecord.lines;
    std::vector<uint8_t> buffer(v + extra);
    uint8_t* buffers[2] = {buffer.data(), buffer.data()};
    MemoryByteSource source;
    OpenMemoryByteSource(&source, data, bytes);
    BandBuffer band;
    gJobRecord.state = 0;
    if (!StartRasterRead(&band, &source.base, &gJobHeader, &gJobRecord, buffers, 1, v + extra))
        return;
    PlaneRow row;
    memset(&row, 0, sizeof row);
    row.step = (uint16_t)((gJobRecord.kind & JOB_PLANAR_ROWS) ? 1 : (gJobHeader.planes > 0 ? gJobHeader.planes : 1));
    for (uint32_t y = 0; y < lines; y++) {
        if (!ReadRasterRows(&band, &row, buffers, NULL, gJobHeader.jpegDecoder))
            break;
        // Touch the whole row: a row pointer outside the buffer shows here.
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < v; i++)
            sum = (uint8_t)(sum + row.channel[0][i]);
        (void)sum;
    }
    if (gJobHeader.jpegDecoder)
        FinishJpegDecode((JpegDecodeRecord*)gJobHeader.jpegDecoder, 1);
}
