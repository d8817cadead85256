// The reader cases of the fixtures, run natively under AddressSanitizer and
// UndefinedBehaviorSanitizer: every file is identified from memory and, when
// it has reference rows, read row by row with several buffer sizes and
// compared byte for byte. Prints one line per problem; exit code 1 when any.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <map>
#include <string>
#include <vector>
#include "pipeline/BandBuffer.h"
#include "pipeline/ByteSource.h"
#include "pipeline/JobFile.h"
#include "pipeline/JpegReader.h"
#include "pipeline/PlaneRow.h"
#include "pipeline/RowReader.h"
#include "NativeServices.h"
#include "tests/support/ReaderFixtures.h"

static int gProblems;

// A file that cannot be opened and an empty file both come back as an empty vector, and main
// treats such a case file as refused.
static std::vector<uint8_t> Load(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(f);
    return bytes;
}

// The meaning of a and b depends on the call: two compared values, or a row or buffer size with a
// second number. The count kept here decides the exit code.
static void Problem(const Case& c, const char* what, long a, long b)
{
    printf("%s: %s (%ld, %ld)\n", c.at("name").c_str(), what, a, b);
    gProblems++;
}

int main(int argc, char** argv)
{
    std::string folder = argc > 1 ? argv[1] : "build/fixtures/readers";
    // --table: print what identification left for each case, as a table.
    bool table = argc > 2 && strcmp(argv[2], "--table") == 0;
    if (table)
        printf("| case | kind | width | lines | row bytes | planes x bits | dpi | palette | pages | extent (1/100 pt) |\n"
               "|---|---|---|---|---|---|---|---|---|---|\n");
    folder += "/";
    std::vector<uint8_t> text = Load(folder + "cases.txt");
    int count = 0;
    for (Case c : ParseFixtureCases(std::string(text.begin(), text.end()))) {
        count++;
        std::vector<uint8_t> file = Load(folder + c["file"]);
        MemoryByteSource source;
        OpenMemoryByteSource(&source, file.data(), file.size());
        char path[512];
        snprintf(path, sizeof path, "%s", c["file"].c_str());
        // ReportJobError returns early while the reported flag is set, so a state left by the
        // previous case would silence the messages of this one.
        gJobRecord.state = 0;
        // Zero stands for refused. An empty file gets it here without being passed to the
        // identification.
        uint32_t kind = file.empty() ? 0
                                     : IdentifyOpenJobFile(&source.base, path, &gJobHeader, &gJobRecord, &gJobPageInfo,
                                                           &gJobPageSize, 0);
        std::string expect = c["expect"];
        if (table) {
            if (kind)
                printf("| %s | 0x%x | %u | %u | %u | %d x %d | %d x %d | %d | %u | %u x %u |\n", c["name"].c_str(), kind,
                       gJobRecord.pixelWidth, gJobRecord.lines, gJobRecord.bytesPerRow, gJobHeader.planes,
                       gJobHeader.bitsPerPlane[0], gJobRecord.xDpi, gJobRecord.yDpi, gJobHeader.paletteCount,
                       gJobPageInfo.pageCount, gJobPageSize.width, gJobPageSize.height);
            else
                printf("| %s | refused | | | | | | | | |\n", c["name"].c_str());
            FreeJobHeader(&gJobHeader);
            continue;
        }
        // Any expect text other than "accept" means that the file must be refused.
        if ((expect == "accept") != (kind != 0))
            Problem(c, "accepted differs", expect == "accept", kind != 0);
        // Base 0 lets the case list write the kind in decimal or as 0x hexadecimal.
        if (kind && c.count("kind") && kind != strtoul(c["kind"].c_str(), NULL, 0))
            Problem(c, "kind", kind, strtol(c["kind"].c_str(), NULL, 0));
        // A corrupt case needs no reference: its rows are read only to see that one of them fails.
        if (kind && (c.count("ref") || c.count("corrupt"))) {
            std::vector<uint8_t> reference = c.count("ref") ? Load(folder + c["ref"]) : std::vector<uint8_t>();
            uint32_t v = gJobRecord.bytesPerRow;
            // Every size holds more than one row, and most are no multiple of it, so that rows
            // fall across buffer ends at changing places. A row of 100 bytes gives 101, 200, 201,
            // 107 and 4193.
            const uint32_t sizes[] = {v + 1, 2 * v, 2 * v + 1, v + 7, v + 4093};
            for (uint32_t size : sizes) {
                for (int buffersUsed = 1; buffersUsed <= 2; buffersUsed++) {
                    std::vector<uint8_t> one(size), two(size);
                    // With one buffer both entries point to the same memory.
                    uint8_t* buffers[2] = {one.data(), buffersUsed == 2 ? two.data() : one.data()};
                    // The header, and with it the JPEG decoder, is shared by all ten passes over a
                    // file. The decode of the pass before has to be ended and its flags cleared
                    // before the rows start again from the top.
                    if (gJobHeader.jpegDecoder) {
                        FinishJpegDecode((JpegDecodeRecord*)gJobHeader.jpegDecoder, 1);
                        ((JpegDecodeRecord*)gJobHeader.jpegDecoder)->flags = 0;
                    }
                    gJobRecord.state = 0;
                    MemoryByteSource rows;
                    OpenMemoryByteSource(&rows, file.data(), file.size());
                    BandBuffer band;
                    if (!StartRasterRead(&band, &rows.base, &gJobHeader, &gJobRecord, buffers, buffersUsed, size)) {
                        Problem(c, "start", size, buffersUsed);
                        continue;
                    }
                    PlaneRow row;
                    memset(&row, 0, sizeof row);
                    row.step = (uint16_t)((gJobRecord.kind & JOB_PLANAR_ROWS) ? 1 : gJobHeader.planes);
                    bool rgb = c["reftype"] == "rgb";
                    // The padding pixels count in pixelWidth but are left out of an RGB reference,
                    // which holds three bytes for each remaining pixel.
                    uint32_t pixels = gJobRecord.pixelWidth - (uint32_t)gJobHeader.padX;
                    size_t refRow = rgb ? (size_t)pixels * 3 : v;
                    int failedAt = -1, firstBad = -1;
                    for (uint32_t y = 0; y < gJobRecord.lines; y++) {
                        if (!ReadRasterRows(&band, &row, buffers, NULL, gJobHeader.jpegDecoder)) {
                            failedAt = (int)y;
                            break;
                        }
                        // Without a reference the loop still goes on, since a later row may be the
                        // one that fails.
                        if (reference.empty())
                            continue;
                        // A reference that is too short counts as a difference at the first row it
                        // lacks. With 100-byte rows and 250 bytes, rows 0 and 1 are compared and
                        // row 2, which needs 300, is marked.
                        if ((y + 1) * refRow > reference.size()) {
                            if (firstBad < 0)
                                firstBad = (int)y;
                            continue;
                        }
                        // An RGB reference is compared after the palette indexes are turned into
                        // colours; any other is compared with the raw row bytes.
                        bool same = rgb ? ExpandPaletteRow(row.channel[0], pixels, gJobHeader.bitsPerPlane[0], gJobHeader.palette) ==
                                              std::vector<uint8_t>(reference.begin() + y * refRow,
                                                                   reference.begin() + (y + 1) * refRow)
                                        : memcmp(row.channel[0], reference.data() + y * refRow, v) == 0;
                        if (!same && firstBad < 0)
                            firstBad = (int)y;
                    }
                    // failedAt stays -1 when every row was read, which is the wrong result for a
                    // corrupt file and the right one for the others.
                    if (c.count("corrupt") ? failedAt < 0 : failedAt >= 0)
                        Problem(c, "row read failed at", failedAt, size);
                    if (firstBad >= 0)
                        Problem(c, "row differs", firstBad, size);
                }
            }
        }
        // The header can go only now, because each pass above reads through its palette and
        // decoder.
        FreeJobHeader(&gJobHeader);
    }
    printf("%d cases, %d problems\n", count, gProblems);
    return gProblems ? 1 : 0;
}
