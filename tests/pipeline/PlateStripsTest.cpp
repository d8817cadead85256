// Plates of a multi-plate set read side by side, each from strips of its own
// (stored in any order), with chunk sizes that make strip ends fall inside a
// chunk: every row of every plate arrives whole and in order.
#include <catch2/catch.hpp>
#include <cstring>
#include <vector>
#include "pipeline/BandBuffer.h"
#include "pipeline/ByteSource.h"
#include "pipeline/JobFile.h"
#include "pipeline/PlaneRow.h"
#include "pipeline/RowReader.h"

namespace {

const int kWidth = 5, kRows = 6, kPlates = 3;

uint8_t Sample(int plate, int row, int x) { return (uint8_t)(plate * 50 + row * 5 + x + 1); }

// The rows first..last of a plate, as stored.
std::vector<uint8_t> Rows(int plate, int first, int last) {
    std::vector<uint8_t> bytes;
    for (int r = first; r <= last; r++)
        for (int x = 0; x < kWidth; x++) bytes.push_back(Sample(plate, r, x));
    return bytes;
}

void Append(std::vector<uint8_t>* file, const std::vector<uint8_t>& bytes) {
    file->insert(file->end(), bytes.begin(), bytes.end());
}

} // namespace

TEST_CASE("plates with strips of their own are read strip by strip into whole rows") {
    JobHeader keepHeader = gJobHeader;
    JobRecord keepRecord = gJobRecord;
    // Plate 0: one block. Plate 1: three strips of two rows stored as 3, 1, 2
    // with junk between them. Plate 2: a strip of four rows and one of two.
    std::vector<uint8_t> files[kPlates];
    Append(&files[0], Rows(0, 0, 5));
    files[1].assign(7, 0xEE);
    Append(&files[1], Rows(1, 4, 5)); // strip 3 at 7
    Append(&files[1], Rows(1, 0, 1)); // strip 1 at 17
    files[1].insert(files[1].end(), 3, 0xEE);
    Append(&files[1], Rows(1, 2, 3)); // strip 2 at 30
    Append(&files[2], Rows(2, 0, 3)); // strip 1 at 0
    Append(&files[2], Rows(2, 4, 5)); // strip 2 at 20
    const uint32_t plate1Offsets[] = {30, 7}, plate1Counts[] = {10, 10};
    const uint32_t plate2Offsets[] = {20}, plate2Counts[] = {10};

    for (uint32_t size : {31u, 46u, 60u, 77u, 100u, 200u}) {
        INFO("chunk buffer of " << size << " bytes");
        memset(&gJobHeader, 0, sizeof gJobHeader);
        memset(&gJobRecord, 0, sizeof gJobRecord);
        gJobRecord.kind = JOB_RASTER | JOB_GREY | JOB_PLATE_FILES;
        gJobRecord.pixelWidth = kWidth;
        gJobRecord.lines = kRows;
        gJobRecord.bytesPerRow = kWidth;
        gJobRecord.bitsPerPixel = 8;
        gJobHeader.planes = 1;
        gJobHeader.bitsPerPlane[0] = 8;
        gJobHeader.stripCount = 1;
        gJobHeader.stripBytes = kWidth * kRows * kPlates;

        MemoryByteSource sources[kPlates];
        for (int p = 0; p < kPlates; p++) OpenMemoryByteSource(&sources[p], files[p].data(), files[p].size());
        ResetPlateStrips();
        SetPlateStrips(0, 0, 30, 1, nullptr, nullptr);
        SetPlateStrips(1, 17, 10, 3, plate1Offsets, plate1Counts);
        SetPlateStrips(2, 0, 20, 2, plate2Offsets, plate2Counts);
        REQUIRE(SeekSource(&sources[1].base, 17));

        std::vector<uint8_t> buffer(size);
        uint8_t* buffers[1] = {buffer.data()};
        BandBuffer band;
        InitJobReadCursor(&band, &sources[0].base, buffer.data(), size);
        band.planeCount = kPlates;
        for (int p = 0; p < kPlates; p++) band.planes[p] = (intptr_t)&sources[p].base;
        band.rowBytes = kWidth * kPlates;
        band.stripBytes = gJobHeader.stripBytes;

        for (int r = 0; r < kRows; r++) {
            INFO("row " << r);
            PlaneRow row;
            memset(&row, 0, sizeof row);
            row.step = 1;
            REQUIRE(ReadRasterRows(&band, &row, buffers, nullptr, nullptr) == 1);
            CHECK(row.step == 1);
            for (int p = 0; p < kPlates; p++) {
                REQUIRE(row.channel[p]);
                CHECK(std::vector<uint8_t>(row.channel[p], row.channel[p] + kWidth) == Rows(p, r, r));
            }
        }
        CHECK_FALSE(band.flags & BAND_END_OF_DATA);
    }
    ResetPlateStrips();
    gJobHeader = keepHeader;
    gJobRecord = keepRecord;
}

TEST_CASE("a plate whose strip table points outside its file fails the read") {
    std::vector<uint8_t> plate0 = Rows(0, 0, 5), plate1 = Rows(1, 0, 1);
    const uint32_t offsets[] = {1000000}, counts[] = {20};
    MemoryByteSource sources[2];
    OpenMemoryByteSource(&sources[0], plate0.data(), plate0.size());
    OpenMemoryByteSource(&sources[1], plate1.data(), plate1.size());
    ResetPlateStrips();
    SetPlateStrips(0, 0, 30, 1, nullptr, nullptr);
    SetPlateStrips(1, 0, 10, 2, offsets, counts);
    std::vector<uint8_t> buffer(60);
    BandBuffer band;
    InitJobReadCursor(&band, &sources[0].base, buffer.data(), (uint32_t)buffer.size());
    band.planeCount = 2;
    band.planes[1] = (intptr_t)&sources[1].base;
    CHECK(ReadPlateData(&band, 40, 0) == -1); // plate 1 must seek past its end
    ResetPlateStrips();
}
