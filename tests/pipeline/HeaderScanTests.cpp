// The header scans over job files that are mostly binary data: the line
// reader and the plate-comment search against a byte-by-byte reading of the
// same bytes, over lines that cross the read buffer's chunks, empty lines,
// CR LF pairs, lines cut at the length limit and the end of the data.
#include <catch2/catch.hpp>
#include <string.h>
#include <string>
#include <vector>
#include "pipeline/BandBuffer.h"
#include "pipeline/ByteSource.h"
#include "pipeline/DscPlates.h"
#include "pipeline/JobFile.h"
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
