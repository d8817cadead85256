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

// The read cursor of a set of plates at sources (the plate `missing` absent)
// over one chunk buffer.
void StartPlateBand(BandBuffer* band, MemoryByteSource* sources, int plates, int missing, uint8_t* buffer,
                    uint32_t size, int width = kWidth) {
    InitJobReadCursor(band, &sources[0].base, buffer, size);
    band->planeCount = plates;
    for (int p = 0; p < plates; p++) band->planes[p] = p == missing ? -1 : (intptr_t)&sources[p].base;
    band->rowBytes = (uint32_t)width * (uint32_t)plates;
    band->stripBytes = gJobHeader.stripBytes;
}

// The next row of the plates, one plane a plate.
bool ReadPlateRow(BandBuffer* band, PlaneRow* row, uint8_t** buffers) {
    memset(row, 0, sizeof *row);
    row->step = 1;
    return ReadRasterRows(band, row, buffers, nullptr, nullptr) == 1;
}

// The job records of a plate job of 8-bit grey plates of width x kRows.
void StartGreyPlateJob(uint32_t compression, uint32_t firstStripBytes, int width = kWidth) {
    memset(&gJobHeader, 0, sizeof gJobHeader);
    memset(&gJobRecord, 0, sizeof gJobRecord);
    gJobRecord.kind = JOB_RASTER | JOB_GREY | JOB_PLATE_FILES;
    gJobRecord.pixelWidth = (uint32_t)width;
    gJobRecord.lines = kRows;
    gJobRecord.bytesPerRow = (uint32_t)width;
    gJobRecord.bitsPerPixel = 8;
    gJobHeader.flags = compression;
    gJobHeader.planes = 1;
    gJobHeader.bitsPerPlane[0] = 8;
    gJobHeader.stripCount = 1;
    gJobHeader.stripBytes = firstStripBytes;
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
        StartGreyPlateJob(0, kWidth * kRows * kPlates);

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
        StartPlateBand(&band, sources, kPlates, -1, buffer.data(), size);
        for (int r = 0; r < kRows; r++) {
            INFO("row " << r);
            PlaneRow row;
            REQUIRE(ReadPlateRow(&band, &row, buffers));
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

namespace {

// PackBits packets of some bytes: runs of two or more as repeat packets, the
// rest as literal packets.
std::vector<uint8_t> PackBits(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < bytes.size()) {
        size_t run = 1;
        while (i + run < bytes.size() && bytes[i + run] == bytes[i] && run < 128) run++;
        if (run >= 2) {
            out.push_back((uint8_t)(257 - run));
            out.push_back(bytes[i]);
            i += run;
            continue;
        }
        size_t end = i + 1;
        while (end < bytes.size() && end - i < 128 &&
               (end + 1 >= bytes.size() || bytes[end + 1] != bytes[end]))
            end++;
        out.push_back((uint8_t)(end - i - 1));
        out.insert(out.end(), bytes.begin() + (long)i, bytes.begin() + (long)end);
        i = end;
    }
    return out;
}

// An LZW strip: one 9-bit code per byte, a Clear before every 250 of them
// (so that the codes stay 9 bits wide), End of Information; most
// significant bit first.
std::vector<uint8_t> LzwStrip(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int count = 0;
    auto put = [&](uint32_t code) {
        bits = bits << 9 | code;
        count += 9;
        while (count >= 8) {
            count -= 8;
            out.push_back((uint8_t)(bits >> count));
        }
    };
    for (size_t i = 0; i < bytes.size(); i++) {
        if (i % 250 == 0) put(256);
        put(bytes[i]);
    }
    put(257);
    if (count) out.push_back((uint8_t)(bits << (8 - count)));
    return out;
}

// Rows of a plate of a compressed set: plate 0 runs, plate 1 distinct bytes,
// plate 3 a run and then distinct bytes.
std::vector<uint8_t> CompressedSetRows(int plate, int first, int last, int width) {
    std::vector<uint8_t> bytes;
    for (int r = first; r <= last; r++)
        for (int x = 0; x < width; x++)
            bytes.push_back(plate == 0            ? (uint8_t)(r * 7 + 1)
                            : plate == 3 && x < 3 ? (uint8_t)200
                                                  : Sample(plate, r, x));
    return bytes;
}

}  // namespace

TEST_CASE("the plates of a PackBits or LZW set each decode their own rows from their own strips") {
    JobHeader keepHeader = gJobHeader;
    JobRecord keepRecord = gJobRecord;
    const int kSetPlates = 4;  // plate 2 is missing from the set
    // Rows of 9000 bytes: a plate's strips are longer than its input buffer.
    for (int width : {kWidth, 9000}) {
        for (uint32_t compression : {(uint32_t)JOBHDR_PACKBITS, (uint32_t)JOBHDR_LZW}) {
            for (int cut : {0, 1}) {
                INFO((compression == JOBHDR_PACKBITS ? "PackBits" : "LZW")
                     << ", rows of " << width << " bytes"
                     << (cut ? ", plate 1 cut after its first strip" : ""));
                auto encode = [&](const std::vector<uint8_t>& rows) {
                    if (compression == JOBHDR_LZW) return LzwStrip(rows);
                    std::vector<uint8_t> packets;
                    for (size_t r = 0; r < rows.size(); r += (size_t)width)
                        Append(&packets, PackBits(std::vector<uint8_t>(rows.begin() + (long)r,
                                                                       rows.begin() + (long)r + width)));
                    return packets;
                };
                // Plate 0 and 3: one strip. Plate 1: strips of 2 rows stored as 3, 1, 2.
                std::vector<uint8_t> files[kSetPlates];
                Append(&files[0], encode(CompressedSetRows(0, 0, kRows - 1, width)));
                Append(&files[3], encode(CompressedSetRows(3, 0, kRows - 1, width)));
                std::vector<uint8_t> strips[3];
                for (int s = 0; s < 3; s++) strips[s] = encode(CompressedSetRows(1, 2 * s, 2 * s + 1, width));
                files[1].assign(3, 0xEE);
                Append(&files[1], strips[2]);
                uint32_t first = (uint32_t)files[1].size();
                Append(&files[1], strips[0]);
                uint32_t second = (uint32_t)files[1].size();
                Append(&files[1], strips[1]);
                uint32_t offsets[] = {cut ? (uint32_t)files[1].size() + 10 : second, 3};
                const uint32_t counts[] = {(uint32_t)strips[1].size(), (uint32_t)strips[2].size()};

                StartGreyPlateJob(compression, (uint32_t)files[0].size(), width);

                MemoryByteSource sources[kSetPlates];
                for (int p = 0; p < kSetPlates; p++)
                    OpenMemoryByteSource(&sources[p], files[p].data(), files[p].size());
                ResetPlateStrips();
                SetPlateStrips(0, 0, (uint32_t)files[0].size(), 1, nullptr, nullptr);
                SetPlateStrips(1, first, (uint32_t)strips[0].size(), 3, offsets, counts);
                SetPlateStrips(3, 0, (uint32_t)files[3].size(), 1, nullptr, nullptr);
                REQUIRE(SeekSource(&sources[1].base, first));

                // A chunk buffer of a row area and little more: the plates read
                // nothing through it.
                std::vector<uint8_t> buffer((size_t)width * kSetPlates + 3);
                uint8_t* buffers[1] = {buffer.data()};
                BandBuffer band;
                StartPlateBand(&band, sources, kSetPlates, 2, buffer.data(), (uint32_t)buffer.size(), width);
                for (int r = 0; r < kRows; r++) {
                    INFO("row " << r);
                    PlaneRow row;
                    REQUIRE(ReadPlateRow(&band, &row, buffers));
                    if (cut && r >= 2) {  // the plate's data ended: so did the set's
                        CHECK(band.flags & BAND_END_OF_DATA);
                        break;
                    }
                    CHECK_FALSE(band.flags & BAND_END_OF_DATA);
                    for (int p = 0; p < kSetPlates; p++) {
                        REQUIRE(row.channel[p]);
                        std::vector<uint8_t> got(row.channel[p], row.channel[p] + width);
                        CHECK(got == (p == 2 ? std::vector<uint8_t>((size_t)width, 0)
                                             : CompressedSetRows(p, r, r, width)));
                    }
                }
                ResetPlateStrips();
            }
        }
    }
    gJobHeader = keepHeader;
    gJobRecord = keepRecord;
}
