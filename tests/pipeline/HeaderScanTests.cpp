// The header scans over job files that are mostly binary data: the line
// reader and the plate-comment search against a byte-by-byte reading of the
// same bytes, over lines that cross the read buffer's chunks, empty lines,
// CR LF pairs, lines cut at the length limit and the end of the data.
#include <catch2/catch.hpp>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "pipeline/BandBuffer.h"
#include "pipeline/ByteSource.h"
#include "pipeline/DcsPlatePass.h"
#include "pipeline/DscPlates.h"
#include "pipeline/JobFile.h"
#include "pipeline/NameTemplates.h"
#include "pipeline/PlateSets.h"
#include "pipeline/ReaderServices.h"
#include "pipeline/RowReader.h"

namespace {

struct Line {
    int result;
    std::string text;
    uint64_t consumed;
};

// The lines a byte-by-byte reader takes from `data`: empty lines skipped,
// a line cut at `limit` bytes, every byte taken counted.
std::vector<Line> ReferenceLines(const std::string& data, int limit)
{
    std::vector<Line> lines;
    size_t at = 0;
    for (;;) {
        Line line{0, "", 0};
        bool done = false;
        while (!done) {
            if (at == data.size()) {
                // The end: the last line, then 1 with no line.
                line.result = line.text.empty() ? 1 : 0;
                lines.push_back(line);
                if (line.result) return lines;
                line = Line{0, "", 0};
                continue;
            }
            char c = data[at++];
            line.consumed++;
            if (c == '\r' || c == '\n') {
                if (line.text.empty()) continue;
                done = true;
            } else {
                line.text += c;
                done = (int)line.text.size() == limit;
            }
        }
        lines.push_back(line);
    }
}

std::vector<Line> ReadLines(const std::string& data, int limit, uint32_t bufferSize)
{
    MemoryByteSource source;
    OpenMemoryByteSource(&source, data.data(), data.size());
    std::vector<uint8_t> buffer(bufferSize);
    BandBuffer band;
    InitJobReadCursor(&band, &source.base, buffer.data(), bufferSize);
    JobHeader header{};
    JobRecord record{};
    std::vector<Line> lines;
    std::vector<char> text((size_t)limit + 1);
    for (;;) {
        uint64_t consumed = 0;
        int result = ReadJobLineCounted(&band, &header, &record, text.data(), buffer.data(), limit, &consumed);
        lines.push_back(Line{result, result == 0 || result == 1 ? std::string(text.data()) : "", consumed});
        if (result != 0 || lines.size() > data.size() + 2) return lines;
    }
}

// Text lines, binary stretches with stray CR and LF, and a key at the end.
std::string MixedJob(uint32_t seed, bool plateKey)
{
    std::string data = "%!PS-Adobe-3.0\r\n%%Pages: 1\r\n\r\n\n%%EndComments\n";
    for (int block = 0; block < 40; block++) {
        seed = seed * 1103515245u + 12345u;
        int length = (int)((seed >> 16) % 700);
        for (int i = 0; i < length; i++) {
            seed = seed * 1103515245u + 12345u;
            uint8_t b = (uint8_t)(seed >> 24);
            data += (char)(b % 37 == 0 ? '\n' : b % 41 == 0 ? '\r' : b % 43 == 0 ? '%' : b);
        }
        data += block % 3 ? "\r\n%%PlateFil\n" : "\n% PlateFile: x\r";
    }
    if (plateKey) data += "\n%%PlateFile: (Cyan) EPS #0000004000 0000001000\n";
    return data + "trailing text without an end";
}

}  // namespace

TEST_CASE("the header line reader gives the lines of a byte-by-byte reading across chunk boundaries")
{
    for (uint32_t seed : {1u, 7u, 99u})
        for (int limit : {1, 5, 256})
            for (uint32_t bufferSize : {64u, 127u, 4096u}) {
                CAPTURE(seed, limit, bufferSize);
                std::string data = MixedJob(seed, true);
                std::vector<Line> expected = ReferenceLines(data, limit), got = ReadLines(data, limit, bufferSize);
                REQUIRE(got.size() == expected.size());
                for (size_t i = 0; i < got.size(); i++) {
                    CAPTURE(i);
                    CHECK(got[i].result == expected[i].result);
                    CHECK(got[i].text == expected[i].text);
                    CHECK(got[i].consumed == expected[i].consumed);
                }
            }
}

TEST_CASE("the plate scan finds the key only at a line start and within its limit")
{
    struct {
        std::string data;
        uint64_t limit;
        int found;
    } cases[] = {
        {MixedJob(3, true), 1u << 20, 1},
        {MixedJob(3, false), 1u << 20, 0},
        {"%%PlateFile: (Cyan)", 100, 1},             // at the start of the data
        {"x%%PlateFile: (Cyan)\n", 100, 0},          // inside a line
        {"abc\r%%PlateFile:", 100, 1},               // after a CR, ending the data
        {"abc\n%%PlateFile", 100, 0},                // cut short
        {std::string(5000, '%') + "\n%%PlateFile:", 1u << 20, 1}, // across the 4 KB blocks
        {std::string(5000, 'a') + "\n%%PlateFile:", 4000, 0},    // past the limit
    };
    for (const auto& c : cases) {
        CAPTURE(c.data.substr(0, 40), c.limit);
        MemoryByteSource source;
        OpenMemoryByteSource(&source, c.data.data(), c.data.size());
        JobHeader header{};
        JobRecord record{};
        CHECK(ScanDcsPlateComments(&source.base, &header, &record, c.limit) == c.found);
        CHECK(source.base.position == 0);
    }
    // The key just across a block boundary, at every offset around it.
    for (int at = 4080; at < 4100; at++) {
        std::string data = std::string((size_t)at - 1, 'b') + "\n%%PlateFile: (Black)\n";
        MemoryByteSource source;
        OpenMemoryByteSource(&source, data.data(), data.size());
        JobHeader header{};
        JobRecord record{};
        CAPTURE(at);
        CHECK(ScanDcsPlateComments(&source.base, &header, &record, 1u << 20) == 1);
    }
}

TEST_CASE("the DCS plate list: names, offsets, lengths and custom colours of the header's comments")
{
    const std::string good = "%!PS-Adobe-3.0 EPSF-3.0\n"
                             "%%CMYKCustomColor: 0 0.91 0.76 0 (PANTONE 185 C)\n"
                             "%%PlateFile: (Black) EPS #1024 5000\r\n"
                             "%%PlateFile: (PANTONE 185 C) EPS #0000006024 77\n"
                             "%%PlateFile: (A \\(b\\) c) EPS #9 1\n"
                             "%%CMYKCustomColor: 0.5 0.00005 0.123456 1 (Other)\n"
                             "%%EndComments\n"
                             "%%PlateFile: (Late) EPS #1 1\n";
    DcsPlateList list;
    MemoryByteSource source;
    OpenMemoryByteSource(&source, good.data(), good.size());
    REQUIRE(ReadDcsPlateList(&source.base, 1u << 20, &list) == 3); // nothing after the comments
    CHECK(source.base.position == 0);
    CHECK(std::string(list.entries[0].name) == "Black");
    CHECK(list.entries[0].offset == 1024);
    CHECK(list.entries[0].length == 5000);
    CHECK(list.entries[0].hasCustom == 0);
    CHECK(std::string(list.entries[1].name) == "PANTONE 185 C");
    CHECK(list.entries[1].offset == 6024);
    CHECK(list.entries[1].hasCustom == 1); // the custom colour may come first
    const int16_t custom[8] = {0, 9100, 7600, 0, 0, 0, 0, 0};
    CHECK(memcmp(list.entries[1].custom, custom, sizeof custom) == 0);
    CHECK(std::string(list.entries[2].name) == "A (b) c");
    CHECK(list.smallestOffset == 9);
    CHECK(list.entries[0].ink == 0); // the caller maps the names

    struct {
        const char* line;
        int plates;
    } malformed[] = {
        {"%%PlateFile: (Cyan) PDF #10 5\n", 0}, // not EPS
        {"%%PlateFile: (Cyan) EPS 10 5\n", 0},  // no '#'
        {"%%PlateFile: (Cyan) eps #10 5\n", 1}, // EPS in any case
        {"%%PlateFile: (Cyan)\n", 0},           // cut short
    };
    for (const auto& c : malformed) {
        std::string data = std::string("%%PlateFile: (Black) EPS #1 1\n") + c.line;
        CAPTURE(c.line);
        OpenMemoryByteSource(&source, data.data(), data.size());
        CHECK(ReadDcsPlateList(&source.base, 1u << 20, &list) == (c.plates ? 2 : 0));
    }
    // More than 38 plates: the rest are ignored.
    std::string many;
    for (int i = 0; i < 40; i++) many += "%%PlateFile: (P" + std::to_string(i) + ") EPS #" + std::to_string(100 + i) + " 1\n";
    OpenMemoryByteSource(&source, many.data(), many.size());
    CHECK(ReadDcsPlateList(&source.base, 1u << 20, &list) == DCS_MAX_PLATES);
    CHECK(std::string(list.entries[37].name) == "P37");
}

TEST_CASE("the plate page scan gives each page its plate and feeds every byte, whatever the chunks")
{
    // Separations of two pages: the first page's plates, then one of the
    // second page (its own set); comments only at a line's start count.
    std::string job = "%!PS-Adobe-3.0\n%%Pages: 5\n%%EndComments\n";
    const char* names[] = {"Cyan", "Magenta", "Quill Nonesuch 9", "Black  "};
    for (int i = 0; i < 4; i++)
        job += "%%Page: 1 " + std::to_string(i + 1) + "\n%%PlateColor: " + names[i] +
               "\r\n(x %%Page: 7 7) pop\n0 setgray 0 0 10 10 rectfill showpage\n";
    job += "%%QRKPageBegin: 2\n%%PlateColor: Cyan\nshowpage\n%%EOF\n";
    const int wanted[] = {1, 2, 39, 4, 1};
    for (uint32_t chunk : {40u, 41u, 57u, 64u, 100u, 65535u}) {
        CAPTURE(chunk);
        gJobRecord = JobRecord{};
        gJobRecord.kind = JOB_PAGE_DESCRIPTION;
        gJobHeader = JobHeader{};
        gJobHeader.flags = JOBHDR_PLATE_COMMENTS;
        REQUIRE(BeginPreSeparatedPages("Z:\\job.ps") == 1);
        REQUIRE(PreSeparatedPagesPass());
        std::string fed;
        std::vector<int> plates;
        size_t at = 0;
        int32_t last = gPlateOfPage;
        while (at < job.size()) {
            uint32_t length = (uint32_t)std::min<size_t>(chunk, job.size() - at);
            uint32_t now = ScanPreSeparatedPage(job.data() + at, length, 1);
            REQUIRE(now > 0);
            REQUIRE(now <= length);
            fed.append(job, at, now);
            at += now;
            if (gPlateOfPage != last) plates.push_back(last = gPlateOfPage);
        }
        CHECK(fed == job);
        CHECK(plates == std::vector<int>(std::begin(wanted), std::end(wanted)));
        CHECK(gPreSeparatedJob == 1);
        CHECK(std::string(gCurrentPlateSet.plateLabel) == "Cyan"); // the last plate named
        CHECK(gCurrentPlateSet.page == 1);                          // the second document page's set
        EndPreSeparatedPages("Z:\\job.ps", 0);
        CHECK(!PreSeparatedPagesPass());
        CHECK(gPreSeparatedJob == 0);
        CHECK(gPlateOfPage == 0);
    }
}
