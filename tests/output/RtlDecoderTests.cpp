// The test decoder of RTL/PCL raster streams: its row decoders over tables of
// edge cases, its escape parsing over hand-made streams, and its planes
// against Ghostscript: streams that Ghostscript's printer devices wrote
// (tests/fixtures/make_output_fixtures.py) decode to the bits of
// Ghostscript's plain bitmap rendering of the same page.
#include <windows.h>

#include <catch2/catch.hpp>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/ReaderFixtures.h"
#include "support/RtlDecoder.h"
#include "support/TestFiles.h"

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes B(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values)
        out.push_back((uint8_t)v);
    return out;
}

Bytes Repeat(uint8_t value, size_t count) { return Bytes(count, value); }

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Ramp(size_t count)
{
    Bytes out;
    for (size_t i = 0; i < count; ++i)
        out.push_back((uint8_t)(i * 7 + 1));
    return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

const char kE = 0x1B;

std::string FixtureFolder() { return BuildPath("fixtures/output/"); }

std::vector<Case> LoadCases() { return ParseFixtureCases(ReadFileContents(FixtureFolder() + "cases.txt")); }

// A one-bit image: the decoded plane or the reference.
struct Bitmap {
    int width = 0, height = 0, rowBytes = 0;
    const uint8_t* bits = nullptr;
    int At(int x, int y) const { return (bits[(size_t)y * rowBytes + (x >> 3)] >> (7 - (x & 7))) & 1; }
};

// Parses a binary PBM ("P4", comments allowed) over `file`.
bool ParsePbm(const Bytes& file, Bitmap& out)
{
    size_t p = 2;
    int numbers[2], got = 0;
    if (file.size() < 2 || file[0] != 'P' || file[1] != '4')
        return false;
    while (got < 2 && p < file.size()) {
        if (file[p] == '#') {
            while (p < file.size() && file[p] != '\n')
                ++p;
        } else if (isdigit(file[p])) {
            int v = 0;
            while (p < file.size() && isdigit(file[p]))
                v = v * 10 + (file[p++] - '0');
            numbers[got++] = v;
            continue;
        }
        ++p;
    }
    ++p;  // the single white-space byte before the bits
    out.width = numbers[0];
    out.height = numbers[1];
    out.rowBytes = (out.width + 7) / 8;
    if (got < 2 || p + (size_t)out.rowBytes * out.height > file.size())
        return false;
    out.bits = file.data() + p;
    return true;
}

// The ink's bounding box; false when the image is blank.
bool InkBox(const Bitmap& image, int box[4])
{
    box[0] = image.width, box[1] = image.height, box[2] = -1, box[3] = -1;
    for (int y = 0; y < image.height; ++y)
        for (int xb = 0; xb < image.rowBytes; ++xb) {
            uint8_t b = image.bits[(size_t)y * image.rowBytes + xb];
            if (!b)
                continue;
            for (int k = 0; k < 8; ++k)
                if ((b >> (7 - k)) & 1) {
                    int x = xb * 8 + k;
                    if (x >= image.width)
                        continue;
                    box[0] = std::min(box[0], x), box[2] = std::max(box[2], x);
                    box[1] = std::min(box[1], y), box[3] = std::max(box[3], y);
                }
        }
    return box[2] >= 0;
}

RtlDecodeResult Decode(const Bytes& stream) { return DecodeRtlStream(stream.data(), stream.size()); }

}  // namespace

TEST_CASE("Row decoders rebuild the runs and literals of every mode", "[rtl]")
{
    struct RowCase {
        const char* name;
        int mode;
        Bytes seed;  // delta modes: the row before
        Bytes data;
        Bytes expected;
    };
    const RowCase cases[] = {
        {"PackBits literal of 1", 2, {}, B({0, 0x42}), B({0x42})},
        {"PackBits repeat of 2", 2, {}, B({0xFF, 0x11}), B({0x11, 0x11})},
        {"PackBits repeat of 128", 2, {}, B({0x81, 0xAA}), Repeat(0xAA, 128)},
        {"PackBits literal block of 128", 2, {}, Concat({B({0x7F}), Ramp(128)}), Ramp(128)},
        {"PackBits 129 equal bytes as 128 + 1", 2, {}, B({0x81, 0x55, 0x00, 0x55}), Repeat(0x55, 129)},
        {"PackBits no-op header skipped", 2, {}, B({0x80, 0xFE, 0x07}), Repeat(0x07, 3)},
        {"PackBits literal then repeat", 2, {}, B({0x01, 1, 2, 0xFD, 9}), B({1, 2, 9, 9, 9, 9})},
        {"PackBits empty row", 2, {}, {}, {}},
        {"run-length single byte", 1, {}, B({0, 0x80}), B({0x80})},
        {"run-length 256 bytes", 1, {}, B({255, 0x0F}), Repeat(0x0F, 256)},
        {"run-length two pairs", 1, {}, B({1, 0xAB, 0, 0xCD}), B({0xAB, 0xAB, 0xCD})},
        {"delta replaces in the seed", 3, B({1, 2, 3, 4, 5}), B({0x21, 9, 8}), B({1, 9, 8, 4, 5})},
        {"delta offset is from the last replacement", 3, B({0, 0, 0, 0, 0, 0}), B({0x00, 7, 0x02, 6}), B({7, 0, 0, 6, 0, 0})},
        {"delta eight bytes", 3, {}, Concat({B({0xE0}), Ramp(8)}), Ramp(8)},
        {"delta extended offset 31 + 255 + 4", 3, {}, B({0x1F, 255, 4, 0x77}), Concat({Repeat(0, 290), B({0x77})})},
        {"delta empty data repeats the seed", 3, B({5, 6}), {}, B({5, 6})},
        {"replacement delta literal", 9, B({1, 2, 3, 4}), B({0x09, 8, 9}), B({1, 8, 9, 4})},
        {"replacement delta run", 9, B({1, 2, 3, 4, 5}), B({0xA1, 0xEE}), B({1, 0xEE, 0xEE, 0xEE, 5})},
        {"replacement delta extended count", 9, {}, Concat({B({0x07, 3}), Ramp(11)}), Ramp(11)},
        {"replacement delta extended run", 9, {}, B({0x9F, 2, 0x3C}), Repeat(0x3C, 35)},
    };
    for (const RowCase& c : cases) {
        INFO(c.name);
        Bytes row = c.seed;
        std::string error;
        bool ok = false;
        switch (c.mode) {
        case 1: ok = DecodeRunLengthRow(c.data.data(), c.data.size(), row, 65536, error); break;
        case 2: ok = DecodePackBitsRow(c.data.data(), c.data.size(), row, 65536, error); break;
        case 3: ok = DecodeDeltaRow(c.data.data(), c.data.size(), row, 65536, error); break;
        case 9: ok = DecodeReplacementDeltaRow(c.data.data(), c.data.size(), row, 65536, error); break;
        }
        CHECK(ok);
        CHECK(row == c.expected);
    }
}

TEST_CASE("Row decoders refuse data that end inside a run and never read past them", "[rtl]")
{
    struct TruncatedCase {
        const char* name;
        int mode;
        Bytes data;
    };
    const TruncatedCase cases[] = {
        {"PackBits literal short by one", 2, Concat({B({0x7F}), Ramp(127)})},
        {"PackBits repeat without its byte", 2, B({0x00, 1, 0xFE})},
        {"PackBits lone header", 2, B({0x05})},
        {"run-length odd count", 1, B({3, 0x11, 2})},
        {"delta replacement short", 3, B({0xE0, 1, 2, 3})},
        {"delta offset extension open", 3, B({0x1F, 255})},
        {"replacement delta run without byte", 9, B({0x80})},
        {"replacement delta count extension open", 9, B({0x07, 255})},
    };
    for (const TruncatedCase& c : cases) {
        INFO(c.name);
        // Copy into an exact-size heap block so that a read past the end is
        // out of bounds, not into a neighbour.
        std::vector<uint8_t> exact(c.data);
        Bytes row;
        std::string error;
        bool ok = true;
        switch (c.mode) {
        case 1: ok = DecodeRunLengthRow(exact.data(), exact.size(), row, 65536, error); break;
        case 2: ok = DecodePackBitsRow(exact.data(), exact.size(), row, 65536, error); break;
        case 3: ok = DecodeDeltaRow(exact.data(), exact.size(), row, 65536, error); break;
        case 9: ok = DecodeReplacementDeltaRow(exact.data(), exact.size(), row, 65536, error); break;
        }
        CHECK_FALSE(ok);
        CHECK_FALSE(error.empty());
    }
}

TEST_CASE("Row decoders clip rows at the limit", "[rtl]")
{
    Bytes row;
    std::string error;
    Bytes data = B({0x81, 0x33, 0x81, 0x44});
    REQUIRE(DecodePackBitsRow(data.data(), data.size(), row, 100, error));
    CHECK(row.size() == 100);
}

TEST_CASE("Streams decode to planes through PJL, HP-GL/2 and other escapes", "[rtl]")
{
    std::string e(1, kE);
    // Two planes of a packed row, a skipped row, a plain row of one plane and
    // an empty row; framed by a
    // PJL header, an HP-GL/2 set-up and unrelated PCL commands.
    std::string stream = e + "%-12345X@PJL JOB NAME=\"x\"\r\n@PJL ENTER LANGUAGE=PCL\r\n" + e + "E" + e + "&l0O" +
                         e + "%0BBP5,1IW;IN;PS1000,2000;" + e + "%0A" + e + "&a1N" + e + "*t300R" + e + "*r16S" + e +
                         "*r-2U" + e + "*v6W" + std::string("\0\0\x02\x08\x08\x08", 6) + e + "*r0A" + e + "*b2M" + e +
                         "*b2V" + "\xFF\xF0" + e + "*b3W" + "\x01\x0F\x0F" + e + "*b1Y" + e + "*b0m2W" + "\xAA\x55" +
                         e + "*b0W" + e + "*rC" + e + "(s16W" + std::string(16, kE) + e + "%-12345X@PJL EOJ\r\n";
    RtlDecodeResult result = Decode(Text(stream));
    INFO(result.error);
    REQUIRE(result.ok);
    CHECK(result.pjlLines == 3);
    CHECK(result.hpglBlocks == 1);
    REQUIRE(result.pages.size() == 1);
    const RtlPage& page = result.pages[0];
    CHECK(page.declaredPlanes == -2);
    CHECK(page.declaredWidth == 16);
    CHECK(page.resolution == 300);
    CHECK(page.planeCount == 2);
    CHECK(page.height == 4);
    CHECK(page.rowBytes == 2);
    CHECK(page.skippedRows == 1);
    CHECK(page.rasterRows == 3);
    CHECK(page.modesUsed == 0x5);
    const Bytes plane0 = B({0xF0, 0xF0, 0, 0, 0xAA, 0x55, 0, 0});
    const Bytes plane1 = B({0x0F, 0x0F, 0, 0, 0, 0, 0, 0});
    CHECK(page.planes[0] == plane0);
    CHECK(page.planes[1] == plane1);
    CHECK(PlaneToPnm(page, 1, 1) == std::string("P4\n16 4\n") + std::string((const char*)plane1.data(), plane1.size()));
    CHECK(PlaneToPnm(page, 1, 2).substr(0, 11) == "P5\n8 4\n3\n\x03\x03");
}

TEST_CASE("Cursor positioning before the raster start sets the raster origin", "[rtl]")
{
    std::string e(1, kE);
    struct OriginCase {
        const char* name;
        std::string stream;
        int originX, originY, height;
    };
    const OriginCase cases[] = {
        {"PCL units at 300 dpi, raster at the cursor", e + "*t150R" + e + "*p600x300Y" + e + "*r1A" + e + "*b0W", 300, 150, 1},
        {"left graphics margin ignores x", e + "*t150R" + e + "*p600x300Y" + e + "*r0A" + e + "*b0W", 0, 150, 1},
        {"decipoints and relative moves", e + "*t300R" + e + "&a720v+720V" + e + "*r1A" + e + "*b0W", 0, 600, 1},
        {"units of measure", e + "&u600D" + e + "*t300R" + e + "*p1200Y" + e + "*r1A" + e + "*b0W", 0, 600, 1},
        {"vertical move inside raster skips rows", e + "*t100R" + e + "*r1A" + e + "*b0W" + e + "&a+144V" + e + "*b0W", 0, 0, 22},
        {"implicit raster start", e + "*t75R" + e + "*b1W", 0, 0, 1},
    };
    for (const OriginCase& c : cases) {
        INFO(c.name);
        RtlDecodeResult result = Decode(Text(c.stream));
        REQUIRE(result.ok);
        REQUIRE(result.pages.size() == 1);
        CHECK(result.pages[0].originX == c.originX);
        CHECK(result.pages[0].originY == c.originY);
        CHECK(result.pages[0].height == c.height);
    }
}

TEST_CASE("Broken streams are refused with the offset, never read past their end", "[rtl]")
{
    std::string e(1, kE);
    struct BrokenCase {
        const char* name;
        std::string stream;
        const char* message;
    };
    const BrokenCase cases[] = {
        {"row count past the end", e + "*r1A" + e + "*b9W\x01\x02", "past the end"},
        {"escape cut short", e + "*r1A" + e + "*b1", "inside an escape"},
        {"packed row cut inside a literal", e + "*b2m3W\x05\x01\x02", "end inside a run"},
        {"unknown compression", e + "*b7m1W\x01", "mode 7"},
        {"row skipped far below the page", e + "*r1A" + e + "*b99999999Y" + e + "*b0W", "far below"},
        {"endless planes", e + "*r1A" + [&] { std::string s; for (int i = 0; i < 20; ++i) s += e + "*b0V"; return s; }(), "more planes"},
    };
    for (const BrokenCase& c : cases) {
        INFO(c.name);
        RtlDecodeResult result = Decode(Text(c.stream));
        CHECK_FALSE(result.ok);
        CHECK(result.error.find(c.message) != std::string::npos);
        CHECK(result.error.find("offset") != std::string::npos);
    }
}

TEST_CASE("Ghostscript's printer streams decode to its own rendering", "[rtl][gs]")
{
    std::vector<Case> cases = LoadCases();
    REQUIRE(cases.size() >= 20);
    for (Case& c : cases) {
        INFO(c["name"]);
        Bytes stream = ReadFileBytes(FixtureFolder() + c["stream"]);
        REQUIRE_FALSE(stream.empty());
        RtlDecodeResult result = Decode(stream);
        INFO(result.error);
        REQUIRE(result.ok);
        REQUIRE(result.pages.size() == 1);
        const RtlPage& page = result.pages[0];
        unsigned modes = (unsigned)std::stoul(c["modes"], nullptr, 16);
        CHECK((page.modesUsed & modes) == modes);
        CHECK(page.resolution == std::stoi(c["dpi"]));
        if (c["skips"] == "1")
            CHECK(page.skippedRows > 0);
        CHECK((result.hpglBlocks > 0) == (c["hpgl"] == "1"));
        CHECK(page.planeCount == std::stoi(c["planes"]));
        if (page.planeCount == 4)
            CHECK(page.declaredPlanes == -4);  // the CMYK palette
        if (c["ref"] == "none")
            continue;  // colour: the driver's own colour mapping, no plain reference
        Bytes refFile = ReadFileBytes(FixtureFolder() + c["ref"]);
        Bitmap ref, got;
        REQUIRE(ParsePbm(refFile, ref));
        REQUIRE(page.planeCount == 1);
        got.width = page.width, got.height = page.height, got.rowBytes = page.rowBytes;
        got.bits = page.planes[0].data();
        int refBox[4], gotBox[4];
        REQUIRE(InkBox(ref, refBox));
        REQUIRE(InkBox(got, gotBox));
        // The device cut its margins: align by the ink, then every pixel of
        // the ink's box must agree.
        CHECK(gotBox[2] - gotBox[0] == refBox[2] - refBox[0]);
        CHECK(gotBox[3] - gotBox[1] == refBox[3] - refBox[1]);
        int dx = refBox[0] - gotBox[0], dy = refBox[1] - gotBox[1];
        long differ = 0;
        for (int y = gotBox[1]; y <= gotBox[3]; ++y)
            for (int x = gotBox[0]; x <= gotBox[2]; ++x)
                if (y + dy < ref.height && x + dx < ref.width && got.At(x, y) != ref.At(x + dx, y + dy))
                    ++differ;
        CHECK(differ == 0);
    }
}
