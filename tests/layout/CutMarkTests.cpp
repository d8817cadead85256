// Cut marks: the geometry of one image's marks as a table of cases, the mark
// bitmaps captured from rows of a mark page and from the interpreter's real
// rendering of it, and mark pixels stamped at their computed places.
#include <catch2/catch.hpp>
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include "layout/CutMarks.h"
#include "pipeline/JobFile.h"
#include "pipeline/PlaneRow.h"
#include "pipeline/WorkerThreads.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "support/LineRecorder.h"
#include "support/MessageBoxRecorder.h"

namespace {

// The cut-mark settings of one case, at 300 dpi (1/100 pt: 720 = 30 px).
struct MarkSetup {
    int32_t size;      // CropMarkSize, both axes
    int32_t space;     // CropMarkSpace, all four sides
    int16_t style;     // CropCutOrCorner
    int32_t thickness; // CropMarkThickness, pixels
    int16_t box;
};

struct SavedMarkSettings {
    int32_t size[2] = {CropMarkSize[0], CropMarkSize[1]}, space[4] = {CropMarkSpace[0], CropMarkSpace[1], CropMarkSpace[2], CropMarkSpace[3]};
    int32_t thickness = CropMarkThickness, dash[2] = {CropBoxDash[0], CropBoxDash[1]};
    int16_t style = CropCutOrCorner, box = CropBox, measure = CropUseMeasure, marks = CropMarks;
    uint32_t resolution[2] = {gOutputResolution[0], gOutputResolution[1]};
    ~SavedMarkSettings() {
        memcpy(CropMarkSize, size, sizeof size);
        memcpy(CropMarkSpace, space, sizeof space);
        CropMarkThickness = thickness;
        memcpy(CropBoxDash, dash, sizeof dash);
        CropCutOrCorner = style, CropBox = box, CropUseMeasure = measure, CropMarks = marks;
        gOutputResolution[0] = resolution[0], gOutputResolution[1] = resolution[1];
    }
};

void Apply(const MarkSetup& m) {
    gOutputResolution[0] = gOutputResolution[1] = 300;
    CropMarkSize[0] = CropMarkSize[1] = m.size;
    for (int i = 0; i < 4; i++) CropMarkSpace[i] = m.space;
    CropCutOrCorner = m.style;
    CropMarkThickness = m.thickness;
    CropUseMeasure = 0;
    CropBox = m.box;
    CropBoxDash[0] = 240; // 10 px
    CropBoxDash[1] = 120; // 5 px
}

CutMarkSettings Computed(const MarkSetup& m, int32_t width, int32_t height) {
    Apply(m);
    CutMarkSettings s{};
    LoadCutMarkSettings(&s);
    ComputeItemCutMarks(&s, width, height, 0, 0, 0, 0);
    return s;
}

} // namespace

TEST_CASE("cut marks are laid out round the image", "[cutmarks]") {
    SavedMarkSettings saved;
    // 1728 = 72 px mark, 720 = 30 px space, a 200 x 100 image.
    struct Case {
        const char* name;
        MarkSetup setup;
        int32_t bands[4];       // left, top, right, bottom
        int32_t imageRows[2];
        int32_t tileRows[2];    // top, bottom tile row (where the horizontal marks sit)
        int32_t markColumns[4]; // left first, end; right first, end
        int32_t tileColumns[2]; // left, right (where the vertical lines sit)
        int32_t markSize[2];    // pixels
        int32_t margin[2];      // GetCutMarkMargin x, y
    } cases[] = {
        {"bars with a space", {1728, 720, 1308, 2, 0}, {102, 102, 102, 102}, {102, 202}, {71, 233},
         {0, 102, 302, 404}, {71, 332}, {72, 72}, {204, 204}},
        {"bars without a space", {1728, 0, 1308, 2, 0}, {72, 72, 72, 72}, {72, 172}, {71, 173},
         {0, 72, 272, 344}, {71, 272}, {72, 72}, {144, 144}},
        // The x mark length keeps whole bytes of 1-bit rows: 70 px becomes 72.
        {"mark size rounded to 8 pixels on x", {1680, 0, 1308, 2, 0}, {72, 70, 72, 70}, {70, 170}, {69, 171},
         {0, 72, 272, 344}, {71, 272}, {72, 70}, {144, 140}},
        // A negative space larger than the mark never makes a band negative.
        {"space moves the marks into the image", {1728, -2400, 1308, 2, 0}, {0, 0, 0, 0}, {0, 100}, {99, 1},
         {28, 100, 100, 172}, {99, 100}, {72, 72}, {0, 0}},
        // Corner style: the bands hold only the thickness.
        {"corner style", {1728, 720, 1309, 4, 0}, {34, 34, 34, 34}, {34, 134}, {3, 165}, {0, 72, 196, 268},
         {3, 264}, {72, 72}, {76, 68}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        CutMarkSettings s = Computed(c.setup, 200, 100);
        int32_t bands[4] = {s.leftBand, s.topBand, s.rightBand, s.bottomBand};
        CHECK(std::vector<int32_t>(bands, bands + 4) == std::vector<int32_t>(c.bands, c.bands + 4));
        CHECK(s.horizontalBands == c.bands[0] + c.bands[2]);
        CHECK(s.verticalBands == c.bands[1] + c.bands[3]);
        CHECK(s.imageRows[0] == c.imageRows[0]);
        CHECK(s.imageRows[1] == c.imageRows[1]);
        CHECK(s.topTileRow == c.tileRows[0]);
        CHECK(s.bottomTileRow == c.tileRows[1]);
        int32_t columns[4] = {s.leftMarkColumns[0], s.leftMarkColumns[1], s.rightMarkColumns[0], s.rightMarkColumns[1]};
        CHECK(std::vector<int32_t>(columns, columns + 4) == std::vector<int32_t>(c.markColumns, c.markColumns + 4));
        CHECK(s.leftTileColumn == c.tileColumns[0]);
        CHECK(s.rightTileColumn == c.tileColumns[1]);
        CHECK(s.markSizePx[0] == c.markSize[0]);
        CHECK(s.markSizePx[1] == c.markSize[1]);
        CHECK(GetCutMarkMargin(&s, 1) == c.margin[0]);
        CHECK(GetCutMarkMargin(&s, 0) == c.margin[1]);
        CHECK(s.boxDashPx == 10);
        CHECK(s.boxGapPx == 5);
    }
}

TEST_CASE("cut mark sizes and the box flag follow the style", "[cutmarks]") {
    SavedMarkSettings saved;
    struct Case {
        const char* name;
        MarkSetup setup;
        bool box, cornerFlag, dotBits;
        int32_t sizeX, sizeY; // GetCutMarkSize
    } cases[] = {
        {"bars with a box", {1728, 720, 1308, 2, 1}, true, false, false, 72, 72},
        {"corner style: as long as thick (x to whole bytes)", {1728, 720, 1309, 4, 1}, true, true, false, 8, 4},
        {"circles: no box, dot bits", {1728, 720, 1310, 2, 1}, false, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        CropDiameter = 0;
        CutMarkSettings s = Computed(c.setup, 100, 100);
        CHECK(((s.flags & CUTMARK_BOX) != 0) == c.box);
        CHECK(((s.flags & CUTMARK_CORNER_STYLE) != 0) == c.cornerFlag);
        CHECK(((s.flags & CUTMARK_DOT_BITS) == CUTMARK_DOT_BITS) == c.dotBits);
        CHECK(GetCutMarkSize(&s, 0) == c.sizeX);
        CHECK(GetCutMarkSize(&s, 1) == c.sizeY);
    }
}

namespace {

// A mark page of 4 x 12 CMYK pixels (rows padded to 24 bytes): rows 1-2 the
// horizontal bar (3 px wide), row 3-4 blank, rows 5-9 the vertical bar (2 px).
std::vector<uint8_t> MarkPageRows(int* rowBytes) {
    *rowBytes = 24;
    std::vector<uint8_t> rows(12 * 24, 0);
    auto put = [&](int y, int x, uint8_t v) {
        for (int k = 0; k < 4; k++) rows[y * 24 + x * 4 + k] = (uint8_t)(v + k);
    };
    for (int y = 1; y <= 2; y++)
        for (int x = 0; x < 3; x++) put(y, x, 100);
    for (int y = 5; y <= 9; y++)
        for (int x = 0; x < 2; x++) put(y, x, 200);
    rows[11 * 24 + 20] = 7; // ink in the row padding is not part of the page
    return rows;
}

} // namespace

TEST_CASE("mark page rows become the bar bitmaps", "[cutmarks]") {
    FreeCutMarkBitmapCache();
    JobRecord savedRecord = gJobRecord;
    JobHeader savedHeader = gJobHeader;
    int rowBytes = 0;
    std::vector<uint8_t> rows = MarkPageRows(&rowBytes);
    gJobHeader.bytesPerRow = (uint32_t)rowBytes;
    gJobHeader.pixelWidth = 6;
    gJobHeader.padX = 1; // 5 useful pixels
    gJobRecord.bitsPerPixel = 32;
    // Two bands, split inside the blank run.
    REQUIRE(StoreCutMarkRows(4, 0, rows.data(), 4 * 24, 1));
    REQUIRE(StoreCutMarkRows(12, 4, rows.data() + 4 * 24, 8 * 24, 1));
    const CutMarkBitmapCache& c = gCutMarkBitmapCache;
    CHECK((c.flags & MARKCACHE_BARS_CMYK));
    CHECK(c.widths[MARK_HBAR_CMYK] == 3);
    CHECK(c.rows[MARK_HBAR_CMYK] == 2);
    CHECK(c.widths[MARK_VBAR_CMYK] == 2);
    CHECK(c.rows[MARK_VBAR_CMYK] == 5);
    REQUIRE(c.barsCmyk[0]);
    CHECK(std::vector<uint8_t>(c.barsCmyk[0], c.barsCmyk[0] + 4) == std::vector<uint8_t>{100, 101, 102, 103});
    CHECK(std::vector<uint8_t>(c.barsCmyk[1], c.barsCmyk[1] + 4) == std::vector<uint8_t>{200, 201, 202, 203});
    gJobRecord = savedRecord;
    gJobHeader = savedHeader;
    FreeCutMarkBitmapCache();
}

TEST_CASE("the interpreter renders the mark page once into mark bitmaps", "[cutmarks][interpreter]") {
    LineRecorder lines;
    MessageBoxRecorder boxes;
    gResourceInstance = GetModuleHandleA(nullptr);
    int32_t savedColorBlind = ColorBlind, savedDiameter = CropDiameter, savedMode = CMYK;
    uint32_t savedResolution[2] = {gOutputResolution[0], gOutputResolution[1]};
    ColorBlind = 0;
    TotalMemory = 64;
    VMMemory = 16;
    JobRecord savedRecord = gJobRecord;
    struct Case {
        const char* name;
        int cmyk, dots;
        uint32_t built;          // cache flag of what was built
        int bitmap;              // index of its width and rows
        std::vector<uint8_t> ink; // first pixel of the bitmap
    } cases[] = {
        // At 300 dpi the 4 x 6 pt page holds 1 pt of the 5 x 2 pt bar and the
        // 1 x 5 pt vertical bar; registration colour: every ink full.
        {"CMYK bars", 1, 0, MARKCACHE_BARS_CMYK, MARK_HBAR_CMYK, {255, 255, 255, 255}},
        // RGB bars come from the 24-bit device, stored inverted (255 = full ink).
        {"RGB bars", 0, 0, MARKCACHE_BARS_RGB, MARK_HBAR_RGB, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        FreeCutMarkBitmapCache();
        gJobRecord.kind = JOB_RASTER;
        gStopRequested = 0;
        gOutputResolution[0] = gOutputResolution[1] = 150;
        CMYK = c.cmyk ? 354 : 355;
        CHECK(BuildCutMarkBitmaps(c.cmyk, c.dots) == 0); // built now
        CHECK(gJobRecord.kind == JOB_RASTER);             // the job's record is given back
        CHECK(gOutputResolution[0] == 150);               // and the run's resolution
        for (const RecordedLine& line : lines.lines) UNSCOPED_INFO(line.text);
        const CutMarkBitmapCache& m = gCutMarkBitmapCache;
        REQUIRE((m.flags & c.built));
        CHECK_FALSE((m.flags & MARKCACHE_BUILDING));
        CHECK(m.widths[c.bitmap] >= 16);
        CHECK(m.widths[c.bitmap] <= 17);
        CHECK(m.rows[c.bitmap] >= 4);
        CHECK(m.rows[c.bitmap] <= 5);
        CHECK(m.widths[c.bitmap + 1] >= 4);
        CHECK(m.widths[c.bitmap + 1] <= 5);
        CHECK(m.rows[c.bitmap + 1] >= 16);
        const uint8_t* bar = c.cmyk ? m.barsCmyk[0] : m.barsRgb[0];
        REQUIRE(bar);
        CHECK(std::vector<uint8_t>(bar, bar + c.ink.size()) == c.ink);
        CHECK(boxes.boxes.empty());
        // Asked again for the same colour mode, the cache answers at once.
        CHECK(BuildCutMarkBitmaps(c.cmyk, c.dots) == 1);
    }
    SECTION("a registration dot at the run's resolution, centred in whole bytes") {
        FreeCutMarkBitmapCache();
        CMYK = 354;
        gOutputResolution[0] = gOutputResolution[1] = 144;
        CropDiameter = 1000; // 10 pt: 20 pixels at 144 dpi
        CHECK(BuildCutMarkBitmaps(1, 1) == 0);
        const CutMarkBitmapCache& m = gCutMarkBitmapCache;
        REQUIRE(m.dot);
        CHECK(m.widths[MARK_DOT] == 24);
        CHECK(m.rows[MARK_DOT] == 20);
        CHECK(m.resolution[0] == 144);
        CHECK(m.diameter == 1000);
        // The centre carries ink, the corners none; 2 columns of margin each side.
        const uint8_t* centre = m.dot + ((size_t)10 * 24 + 12) * 4;
        CHECK(centre[3] == 255);
        CHECK(m.dot[3] == 0);
        CHECK(CheckCutMarkCache() == 1);
        CropDiameter = 1200; // another diameter: the dot must be built again
        CHECK(CheckCutMarkCache() == 0);
        CHECK(m.dot == nullptr);
    }
    ColorBlind = savedColorBlind;
    CropDiameter = savedDiameter;
    CMYK = savedMode;
    gOutputResolution[0] = savedResolution[0], gOutputResolution[1] = savedResolution[1];
    gJobRecord = savedRecord;
    FreeCutMarkBitmapCache();
}

TEST_CASE("marks are stamped at their computed columns and rows", "[cutmarks]") {
    SavedMarkSettings saved;
    FreeCutMarkBitmapCache(); // no bitmaps: marks are solid full ink
    CutMarkSettings s = Computed({1728, 720, 1308, 2, 1}, 200, 100);
    s.flags |= CUTMARK_ACTIVE | CUTMARK_VERTICAL_LINES;
    const int32_t width = s.horizontalBands + 200; // 404
    std::vector<uint8_t> row((size_t)width * 4);
    auto stamp = [&](int32_t r) {
        std::fill(row.begin(), row.end(), 0);
        PlaneRow at{};
        at.pixelCount = width;
        at.step = 4;
        at.channel[0] = row.data();
        StampItemMarkRow(&s, &at, width, r, 4, 0);
    };
    auto inked = [&](int32_t x) { return row[(size_t)x * 4] == 255 && row[(size_t)x * 4 + 3] == 255; };
    struct Span {
        int32_t from, to; // columns [from, to)
        bool ink;
    };
    struct Case {
        const char* name;
        int32_t r;
        std::vector<Span> spans;
    } cases[] = {
        {"above the marks", 69, {{0, width, false}}},
        // Top mark rows 70-71: bars at both ends, the box dashes (10 on, 5 off) between.
        {"top mark row", 70, {{0, 72, true}, {72, 82, true}, {82, 87, false}, {87, 97, true}, {332, 404, true}}},
        {"top mark row, second", 71, {{0, 72, true}, {332, 404, true}}},
        {"band row between marks and image", 80, {{0, width, false}}},
        // Image rows: the vertical lines end at column 71 and start at 332.
        {"image row", 150, {{0, 70, false}, {70, 72, true}, {72, 332, false}, {332, 334, true}, {334, 404, false}}},
        {"bottom mark row", 232, {{0, 72, true}, {332, 404, true}}},
        {"below the marks", 234, {{0, width, false}}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        stamp(c.r);
        for (const Span& span : c.spans)
            for (int32_t x = span.from; x < span.to; x++) {
                CAPTURE(x);
                REQUIRE(inked(x) == span.ink);
            }
    }
}

TEST_CASE("marks are stamped in every row format", "[cutmarks]") {
    FreeCutMarkBitmapCache(); // solid full ink
    // Vertical lines of thickness 3: the left one ends at column 4 (2..4),
    // the right one starts at column 9 (9..11), in a row of 16 pixels.
    struct Case {
        const char* name;
        uint32_t format;
        int sixteen, inkOn;
    } cases[] = {
        {"interleaved CMYK", 4, 0, 1},
        {"RGB", MARKFMT_RGB, 0, 1},
        {"planar bytes", MARKFMT_PLANAR | 4, 0, 1},
        {"planar 16-bit samples", MARKFMT_PLANAR | 4, 1, 1},
        {"planar bits, ink is a 1 bit", MARKFMT_1BIT | 4, 0, 1},
        {"planar bits, ink is a 0 bit", MARKFMT_1BIT | 4, 0, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        std::vector<uint8_t> planes(4 * 64, c.inkOn ? 0 : 0xFF);
        if (c.format & MARKFMT_RGB) std::fill(planes.begin(), planes.end(), 0x80);
        PlaneRow row{};
        row.pixelCount = 16;
        for (int k = 0; k < 4; k++) row.channel[k] = planes.data() + (c.format & (MARKFMT_PLANAR | MARKFMT_1BIT) ? 64 * k : 0);
        StampCutMarksInRows(&row, 16, 4, 9, 3, -1, c.format, 0, c.inkOn, 0, 0, c.sixteen);
        for (int x = 0; x < 16; x++) {
            CAPTURE(x);
            bool mark = (x >= 2 && x <= 4) || (x >= 9 && x <= 11);
            for (int k = 0; k < 4; k++) {
                CAPTURE(k);
                if (c.format & MARKFMT_RGB) {
                    if (k == 3) continue;
                    CHECK(planes[x * 3 + k] == (mark ? 0 : 0x80)); // black on RGB
                } else if (c.format & MARKFMT_1BIT) {
                    bool bit = (planes[64 * k + x / 8] >> (7 - x % 8)) & 1;
                    CHECK(bit == (c.inkOn ? mark : !mark));
                } else if (c.sixteen) {
                    uint16_t v;
                    memcpy(&v, &planes[64 * k + 2 * x], 2);
                    CHECK(v == (mark ? 4095 : 0)); // 12-bit full ink
                } else if (c.format & MARKFMT_PLANAR) {
                    CHECK(planes[64 * k + x] == (mark ? 255 : 0));
                } else {
                    CHECK(planes[x * 4 + k] == (mark ? 255 : 0));
                }
            }
        }
    }
}

TEST_CASE("a job row is placed between its mark bands", "[cutmarks]") {
    SavedMarkSettings saved;
    FreeCutMarkBitmapCache();
    CutMarkSettings s = Computed({1728, 720, 1308, 2, 0}, 4, 3); // bands of 102 pixels
    s.flags |= CUTMARK_ACTIVE;
    const int32_t width = s.horizontalBands + 4;
    std::vector<uint8_t> job(4 * 4), out((size_t)width * 4, 0);
    for (size_t i = 0; i < job.size(); i++) job[i] = (uint8_t)(i + 1);
    PlaneRow in{}, at{};
    in.pixelCount = 4;
    in.step = 4;
    in.channel[0] = job.data();
    at.pixelCount = width;
    at.step = 4;
    at.channel[0] = out.data();
    // An image row: the pixels land after the left band, nothing else is inked.
    StampCutMarksInJobBand(&at, &s, &in, width, s.imageRows[0] + 1, 4);
    CHECK(std::vector<uint8_t>(out.begin() + 102 * 4, out.begin() + 106 * 4) == job);
    CHECK(std::count(out.begin(), out.end(), 0) == (long)out.size() - 16);
    // A mark row of the top band: nothing of the job is placed; the bars are.
    std::fill(out.begin(), out.end(), 0);
    s.flags |= CUTMARK_MARK_ROW;
    StampCutMarksInJobBand(&at, &s, &in, width, s.topTileRow, 4);
    CHECK(out[102 * 4] == 0);
    CHECK(out[0] == 255);
    CHECK(out[(size_t)(width - 1) * 4 + 3] == 255);
}

TEST_CASE("a 16-bit job row keeps its samples between its mark bands", "[cutmarks]") {
    SavedMarkSettings saved;
    FreeCutMarkBitmapCache();
    CutMarkSettings s = Computed({1728, 720, 1308, 2, 0}, 4, 3); // bands of 102 pixels
    s.flags |= CUTMARK_ACTIVE;
    const int32_t width = s.horizontalBands + 4;
    std::vector<uint16_t> job[4], out[4];
    PlaneRow in{}, at{};
    in.pixelCount = 4, in.step = 1, at.pixelCount = width, at.step = 1;
    for (int k = 0; k < 4; k++) {
        job[k] = {uint16_t(4095 - k), uint16_t(1000 + k), 0, 7};
        out[k].assign((size_t)width, 0);
        in.channel[k] = (uint8_t*)job[k].data();
        at.channel[k] = (uint8_t*)out[k].data();
    }
    StampCutMarksInJobBand(&at, &s, &in, width, s.imageRows[0] + 1, MARKFMT_PLANAR | 4, 1);
    for (int k = 0; k < 4; k++) {
        CHECK(std::vector<uint16_t>(out[k].begin() + 102, out[k].begin() + 106) == job[k]);
        CHECK(std::count(out[k].begin(), out[k].end(), 0) == (long)out[k].size() - 3);
    }
    // The bars of a mark row carry 12-bit ink.
    for (auto& plane : out) std::fill(plane.begin(), plane.end(), 0);
    s.flags |= CUTMARK_MARK_ROW;
    StampCutMarksInJobBand(&at, &s, &in, width, s.topTileRow, MARKFMT_PLANAR | 4, 1);
    CHECK(out[0][102] == 0);
    CHECK(out[0][0] == 255 * 16 + 255 / 16);
}
