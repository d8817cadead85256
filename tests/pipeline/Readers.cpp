// Job-file identification and raster row reading over the fixtures that
// tests/fixtures/make_reader_fixtures.py makes with the real tools: for every
// case the records identification leaves (kind, sizes, layout, resolution,
// palette, pages, extent) or the refusal, and for every accepted raster file
// the rows of ReadRasterRows against the tools' own decoding, byte for byte,
// with read buffers from one row plus one byte to large odd sizes.
#include <catch2/catch.hpp>
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include <map>
#include <string>
#include <vector>
#include "pipeline/BandBuffer.h"
#include "pipeline/JobFile.h"
#include "pipeline/JobFileSource.h"
#include "pipeline/JpegReader.h"
#include "pipeline/PdfScanner.h"
#include "pipeline/PlaneRow.h"
#include "pipeline/RowReader.h"
#include "resources/plovadlg.h"
#include "support/ReaderTestHooks.h"

namespace {

typedef std::map<std::string, std::string> Case;

std::string FixtureFolder()
{
    const char* build = getenv("QM_BUILD_DIR");
    std::string folder = std::string("Z:") + (build ? build : "") + "/fixtures/readers/";
    return folder;
}

std::vector<char> ReadWhole(const std::string& path)
{
    std::vector<char> bytes;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    DWORD size = GetFileSize(file, NULL), got = 0;
    bytes.resize(size);
    if (size)
        ReadFile(file, bytes.data(), size, &got, NULL);
    CloseHandle(file);
    bytes.resize(got);
    return bytes;
}

std::vector<Case> LoadCases()
{
    std::vector<Case> cases;
    std::vector<char> text = ReadWhole(FixtureFolder() + "cases.txt");
    std::string all(text.begin(), text.end());
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        Case c;
        size_t at = 0;
        while (at < line.size()) {
            size_t space = line.find(' ', at);
            if (space == std::string::npos)
                space = line.size();
            std::string pair = line.substr(at, space - at);
            size_t eq = pair.find('=');
            if (eq != std::string::npos)
                c[pair.substr(0, eq)] = pair.substr(eq + 1);
            at = space + 1;
        }
        cases.push_back(c);
    }
    return cases;
}

long Number(const Case& c, const char* key)
{
    return strtol(c.at(key).c_str(), NULL, 0);
}

bool Has(const Case& c, const char* key)
{
    return c.count(key) != 0;
}

bool LineShown(const char* text)
{
    for (const std::string& line : gTestMessageLines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

std::string Text(unsigned id)
{
    char text[512] = "";
    LoadStringA(GetModuleHandleA(NULL), id, text, sizeof text);
    return text;
}

void StartJob()
{
    gJobRecord.state = 0;
    gTestMessageLines.clear();
    gTestMessageBoxes.clear();
}

uint32_t Identify(const Case& c, char* path)
{
    StartJob();
    lstrcpynA(path, (FixtureFolder() + c.at("file")).c_str(), MAX_PATH);
    return IdentifyJobFile(path, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0);
}

// Expands stored palette indexes to RGB through the job's palette (B, G, R, 0 entries).
std::vector<uint8_t> ExpandIndexes(const uint8_t* row, uint32_t pixels, int bits)
{
    std::vector<uint8_t> rgb;
    for (uint32_t x = 0; x < pixels; x++) {
        int index = bits == 8 ? row[x] : bits == 4 ? (row[x / 2] >> (x & 1 ? 0 : 4)) & 15 : (row[x / 8] >> (7 - x % 8)) & 1;
        const uint8_t* entry = gJobHeader.palette + 4 * index;
        rgb.push_back(entry[2]);
        rgb.push_back(entry[1]);
        rgb.push_back(entry[0]);
    }
    return rgb;
}

struct RowsResult {
    int rowsRead;          // rows delivered before a failure
    int mismatches;        // rows that differ from the reference
    bool failed;           // ReadRasterRows returned 0
};

// Reads every row with data buffers of size bytes (count of them in turn).
RowsResult ReadRows(const char* path, uint32_t size, int count, const std::vector<char>* reference, bool rgbReference)
{
    RowsResult result = {0, 0, false};
    FileByteSource* file = OpenJobFileSource(path);
    REQUIRE(file);
    std::vector<uint8_t> first(size + 16), second(size + 16);
    uint8_t* buffers[2] = {first.data(), count > 1 ? second.data() : first.data()};
    if (gJobHeader.jpegDecoder) {
        FinishJpegDecode((JpegDecodeRecord*)gJobHeader.jpegDecoder, 1);
        ((JpegDecodeRecord*)gJobHeader.jpegDecoder)->flags = 0;
    }
    BandBuffer band;
    REQUIRE(StartRasterRead(&band, &file->base, &gJobHeader, &gJobRecord, buffers, count, size));
    PlaneRow row;
    memset(&row, 0, sizeof row);
    row.step = (uint16_t)((gJobRecord.kind & JOB_PLANAR_ROWS) ? 1 : gJobHeader.planes);
    uint32_t v = gJobRecord.bytesPerRow;
    uint32_t pixels = gJobRecord.pixelWidth - (uint32_t)gJobHeader.padX;
    size_t refRow = rgbReference ? (size_t)pixels * 3 : v;
    for (uint32_t y = 0; y < gJobRecord.lines; y++) {
        if (!ReadRasterRows(&band, &row, buffers, NULL, gJobHeader.jpegDecoder)) {
            result.failed = true;
            break;
        }
        result.rowsRead++;
        if (!reference)
            continue;
        const char* want = reference->data() + y * refRow;
        if ((y + 1) * refRow > reference->size()) {
            result.mismatches++;
            continue;
        }
        if (rgbReference) {
            std::vector<uint8_t> got = ExpandIndexes(row.channel[0], pixels, gJobHeader.bitsPerPlane[0]);
            if (memcmp(got.data(), want, refRow) != 0)
                result.mismatches++;
        } else if (memcmp(row.channel[0], want, v) != 0) {
            result.mismatches++;
        }
    }
    CloseJobFileSource(file);
    return result;
}

// The interpreter fallback of the tests: two pages of 300 x 400 points.
int gFallbackCalls;
int FallbackScan(ByteSource*, const char*, uint32_t* pages, double box[4])
{
    gFallbackCalls++;
    *pages = 2;
    box[0] = box[1] = 0;
    box[2] = 300;
    box[3] = 400;
    return 1;
}

} // namespace

TEST_CASE("every fixture is identified with the records its tools wrote, or refused")
{
    std::vector<Case> cases = LoadCases();
    REQUIRE(cases.size() > 80);
    for (const Case& c : cases) {
        INFO("case " << c.at("name"));
        char path[MAX_PATH];
        std::string expect = c.at("expect");
        uint32_t kind = Identify(c, path);
        if (expect == "notfound") {
            CHECK(kind == 0);
            CHECK(path[0] == 0);
            CHECK(gTestMessageBoxes == std::vector<unsigned>{IDS_FILE_NOT_FOUND});
            continue;
        }
        if (expect == "fallback") {
            CHECK(kind == 0);
            gPdfInterpreterScan = FallbackScan;
            gFallbackCalls = 0;
            kind = Identify(c, path);
            gPdfInterpreterScan = NULL;
            CHECK(gFallbackCalls == 1);
            CHECK(kind == (JOB_PAGE_DESCRIPTION | JOB_PDF));
            CHECK(gJobPageInfo.pageCount == 2);
            CHECK(gJobPageSize.width == 30000);
            continue;
        }
        if (expect == "refuse") {
            CHECK(kind == 0);
            CHECK(gJobRecord.kind == 0);
            CHECK(path[0] == 0);
            if (Has(c, "message"))
                CHECK(LineShown(Text((unsigned)Number(c, "message")).c_str()));
            if (Has(c, "invalid")) {
                REQUIRE(gTestMessageLines.size() >= 2);
                CHECK(gTestMessageLines[gTestMessageLines.size() - 1] == "Invalid Illustration. Moving to error queue.");
            }
            continue;
        }
        REQUIRE(kind != 0);
        CHECK(path[0] != 0);
        if (Has(c, "kind"))
            CHECK(kind == (uint32_t)Number(c, "kind"));
        if (Has(c, "width"))
            CHECK(gJobRecord.pixelWidth == (uint32_t)Number(c, "width"));
        if (Has(c, "lines"))
            CHECK(gJobRecord.lines == (uint32_t)Number(c, "lines"));
        if (Has(c, "rowbytes"))
            CHECK(gJobRecord.bytesPerRow == (uint32_t)Number(c, "rowbytes"));
        if (Has(c, "planes"))
            CHECK(gJobHeader.planes == Number(c, "planes"));
        if (Has(c, "bits"))
            CHECK(gJobHeader.bitsPerPlane[0] == Number(c, "bits"));
        if (Has(c, "bpp"))
            CHECK(gJobRecord.bitsPerPixel == Number(c, "bpp"));
        if (Has(c, "xdpi"))
            CHECK(gJobRecord.xDpi == Number(c, "xdpi"));
        if (Has(c, "ydpi"))
            CHECK(gJobRecord.yDpi == Number(c, "ydpi"));
        if (Has(c, "xres"))
            CHECK(gJobHeader.xResolution == Approx(strtod(c.at("xres").c_str(), NULL)));
        if (Has(c, "palette"))
            CHECK(gJobHeader.paletteCount == Number(c, "palette"));
        if (Has(c, "pages"))
            CHECK(gJobPageInfo.pageCount == (uint32_t)Number(c, "pages"));
        if (Has(c, "copies"))
            CHECK(gJobHeader.copies == Number(c, "copies"));
        if (Has(c, "message"))
            CHECK(LineShown(Text((unsigned)Number(c, "message")).c_str()));
        if (Has(c, "ext")) {
            std::string ext = c.at("ext");
            CHECK(gJobPageSize.width == (uint32_t)strtol(ext.c_str(), NULL, 10));
            CHECK(gJobPageSize.height == (uint32_t)strtol(ext.substr(ext.find(',') + 1).c_str(), NULL, 10));
        }
        if (Has(c, "origin")) {
            std::string origin = c.at("origin");
            CHECK(gJobRecord.originX == (uint32_t)strtol(origin.c_str(), NULL, 10));
            CHECK(gJobRecord.originY == (uint32_t)strtol(origin.substr(origin.find(',') + 1).c_str(), NULL, 10));
        }
        if (Has(c, "negative")) {
            std::string negative = c.at("negative");
            CHECK(gJobHeader.negativeOriginX == strtol(negative.c_str(), NULL, 10));
            CHECK(gJobHeader.negativeOriginY == strtol(negative.substr(negative.find(',') + 1).c_str(), NULL, 10));
        }
        if (Has(c, "dataoffset"))
            CHECK(gJobHeader.dataOffset == (uint32_t)Number(c, "dataoffset"));
        if (Has(c, "sectionend"))
            CHECK(gJobHeader.stripBytes == (uint32_t)Number(c, "sectionend"));
        if (Has(c, "profile")) {
            long size = Number(c, "profile");
            if (size == 0) {
                CHECK(gJobHeader.inlineProfile == NULL);
            } else {
                REQUIRE(gJobHeader.inlineProfile != NULL);
                InlineProfileHead head;
                memcpy(&head, gJobHeader.inlineProfile, sizeof head);
                CHECK(head.size == (uint32_t)size);
            }
        }
    }
    FreeJobHeader(&gJobHeader);
}

TEST_CASE("rows of every accepted raster fixture equal the tools' decoding with any buffer size")
{
    std::vector<Case> cases = LoadCases();
    int compared = 0;
    for (const Case& c : cases) {
        if (c.at("expect") != "accept" || !(Has(c, "ref") || Has(c, "corrupt") || Has(c, "early")))
            continue;
        INFO("case " << c.at("name"));
        char path[MAX_PATH];
        REQUIRE(Identify(c, path) != 0);
        std::vector<char> reference;
        if (Has(c, "ref"))
            reference = ReadWhole(FixtureFolder() + c.at("ref"));
        bool rgb = Has(c, "reftype") && c.at("reftype") == "rgb";
        uint32_t v = gJobRecord.bytesPerRow;
        const uint32_t sizes[] = {v + 1, 2 * v, 2 * v + 1, v + 7, v + 4093, 32768 + v};
        for (uint32_t size : sizes) {
            for (int count = 1; count <= 2; count++) {
                INFO("buffer " << size << " x " << count);
                gJobRecord.state = 0;
                gTestMessageLines.clear();
                RowsResult result = ReadRows(path, size, count, Has(c, "ref") ? &reference : NULL, rgb);
                if (Has(c, "corrupt")) {
                    CHECK(result.failed);
                    CHECK((LineShown(Text(IDS_CORRUPT_IMAGE_DATA).c_str()) || LineShown(Text(IDS_JPEG_DATA_ERROR).c_str())));
                    continue;
                }
                CHECK_FALSE(result.failed);
                CHECK(result.rowsRead == (int)gJobRecord.lines);
                CHECK(result.mismatches == 0);
                if (Has(c, "early"))
                    CHECK(LineShown(Text(IDS_EARLY_END_OF_FILE).c_str()));
                else
                    CHECK_FALSE(LineShown(Text(IDS_EARLY_END_OF_FILE).c_str()));
            }
        }
        compared++;
    }
    CHECK(compared > 25);
    FreeJobHeader(&gJobHeader);
}

TEST_CASE("ReportJobError shows one box and one line per job")
{
    StartJob();
    for (int i = 0; i < 3; i++)
        ReportJobError(IDS_READ_ERROR, 101, 0, 0);
    CHECK(gTestMessageBoxes.size() == 1);
    CHECK(gTestMessageLines == std::vector<std::string>{"Read Error "});
    StartJob();
    ReportJobError(IDS_EARLY_END_OF_FILE, 101, 0, 1);
    CHECK(gTestMessageBoxes.empty());
    CHECK(gTestMessageLines.size() == 1);
}

TEST_CASE("a missing file reports File Not Found like an empty one")
{
    char path[MAX_PATH];
    StartJob();
    lstrcpynA(path, (FixtureFolder() + "no such file.tif").c_str(), MAX_PATH);
    CHECK(IdentifyJobFile(path, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0) == 0);
    CHECK(path[0] == 0);
    CHECK(gTestMessageBoxes == std::vector<unsigned>{IDS_FILE_NOT_FOUND});
}
