// Page start and band rendering: the carve of the pass work area, the page
// placement of StartOutputPage, and rows of interpreter bands and of raster
// jobs through RenderBand to a recording printer driver, including bands and
// raster data that cannot be delivered whole.
#include <catch2/catch.hpp>
#include <windows.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "colour/BandConversion.h"
#include "colour/ProfileSlots.h"
#include "colour/Screening.h"
#include "pipeline/BandRender.h"
#include "pipeline/ByteSource.h"
#include "pipeline/InterpreterHost.h"
#include "platform/interp/Interp.h"
#include "pipeline/HostServices.h"
#include "pipeline/JobFile.h"
#include "pipeline/PageOutput.h"
#include "pipeline/RipPass.h"
#include "pipeline/RowReader.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/SettingsVariables.h"
#include "support/LineRecorder.h"
#include "support/MessageBoxRecorder.h"
#include "support/Interim_bandrest.h"
#include "support/TestWindows.h"
#include "shell/MainWindow.h"
#include "pipeline/ReaderServices.h"
#include "pipeline/Progress.h"
#include "output/Output.h"
#include "output/OutputWriter.h"
#include "shell/PrinterList.h"
#include "pipeline/BandServices.h"
#include "layout/LayoutModel.h"


namespace {

// A summary of one row given to the printer driver. The first and last pixels are enough to show
// the order of the rows and whether a row was mirrored.
struct DriverRow {
    int pixelCount, step, screened;
    bool cmykPresent, extraAbsent;
    // Channels without a pointer are skipped, so an index is a channel number only while
    // cmykPresent is true.
    std::vector<uint8_t> first; // channel 0..3 of pixel 0
    std::vector<uint8_t> last;  // channel 0..3 of the last pixel
};
std::vector<DriverRow> gDriverRows;
// Number of rows the driver accepts before it refuses one; -1 matches no row count, so it never
// refuses.
int gDriverFailAt = -1;

int RecordPrinterBand(PlaneRow* row, int, int, int, int, int, int screened) {
    // Tested before anything is stored, so the refused row is not in the list.
    if ((int)gDriverRows.size() == gDriverFailAt) return 0;
    DriverRow r{row->pixelCount, row->step, screened, true, true, {}, {}};
    for (int c = 0; c < 4; c++) {
        r.cmykPresent = r.cmykPresent && row->channel[c];
        if (!row->channel[c]) continue;
        r.first.push_back(row->channel[c][0]);
        // The last pixel starts at (pixelCount - 1) * step, so a row needs at least one pixel.
        r.last.push_back(row->channel[c][(size_t)(row->pixelCount - 1) * row->step]);
    }
    for (int c = 4; c < 8; c++) r.extraAbsent = r.extraAbsent && !row->channel[c];
    gDriverRows.push_back(r);
    return 1;
}

// Looks for the resource text anywhere within a recorded line, so text before or after it does not
// matter. The string is loaded by its id, which keeps the tests independent of the wording.
bool LineSaid(const LineRecorder& lines, UINT id) {
    char text[256];
    LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text);
    for (const RecordedLine& line : lines.lines)
        if (line.text.find(text) != std::string::npos) return true;
    return false;
}

// A printing run of a page `width` pixels wide and `lines` high whose rows
// have `bits` bits per pixel, with a work area of `area` bytes.
struct PageFixture {
    std::vector<uint8_t> area;
    uint8_t* data[2] = {};
    uint32_t savedResolution[2] = {gOutputResolution[0], gOutputResolution[1]};
    // Clears the job's globals before filling them in, so nothing remains of the previous page.
    // Tests that need other values, such as a crop, an offset or a grey header, set them after the
    // constructor and before StartOutputPage.
    PageFixture(uint32_t kind, uint32_t width, uint32_t lines, int bits, uint32_t areaBytes = 1 << 20) {
        memset(&gJobRecord, 0, sizeof gJobRecord);
        memset(&gJobHeader, 0, sizeof gJobHeader);
        memset(gPageCut, 0, sizeof gPageCut);
        memset(gJobInkGroup, 0, sizeof gJobInkGroup);
        gLayoutMediaPx[0] = gLayoutMediaPx[1] = 0;
        gLayoutOriginPx[0] = gLayoutOriginPx[1] = 0;
        gJobRecord.kind = kind;
        gJobRecord.pixelWidth = gJobRecord.outputWidth = gJobHeader.pixelWidth = width;
        gJobRecord.lines = gJobRecord.outputLines = gJobHeader.lines = lines;
        gJobRecord.bitsPerPixel = (int16_t)bits;
        // Only depths of whole bytes are used with this fixture (8, 24 and 32 bits), so no
        // rounding is needed: 40 pixels of 32 bits are 160 bytes.
        gJobRecord.bytesPerRow = gJobHeader.bytesPerRow = width * bits / 8;
        gJobRecord.xDpi = gJobRecord.yDpi = 720;
        gJobHeader.planes = 4;
        if (bits == 24) gJobHeader.flags |= JOBHDR_RGB;
        gOutputResolution[0] = gOutputResolution[1] = 720;
        gConvertRun = gConvertRequest = gDisplayMode = 0;
        gJobOutputOverride.flags = 0;
        OutputType = OUTPUT_PRINTER; // printer
        PermanentOffset[0] = PermanentOffset[1] = 0;
        bUseStandardSize = 0;
        MirrorImage = 0;
        Finish = FINISH_MATTE; // with CMYK and no antialiasing the rows stay unscreened
        CMYK = 354;
        gJobAntialias = 0;
        ColorBlind = 0;
        gMaxPrintWidthPx = 0;
        gStopRequested = 0;
        gAbortRequested = 0;
        area.assign(areaBytes, 0xEE);
        PassWorkRequest request{};
        request.interpreted = 1;
        request.outputWidth = width;
        PassWorkPlan plan;
        // The size is global and would otherwise still describe the area of an earlier page, which
        // is freed by now. After a failed carve it is 0, and StartOutputPage rejects a work area
        // that is too small.
        gPassWorkSize = 0;
        if (!CarvePassWork(&request, area.data(), areaBytes, data, &plan)) gPassWorkSize = 0;
        gDriverRows.clear();
        gDriverFailAt = -1;
        gPrinterBandWriter = RecordPrinterBand;
        ResetBandrestInterim(); // the output job opens and closes through the recorders
    }
    // The hook and the output job are global, so they are cleared here, also after a REQUIRE that
    // threw. Variables that a single test changes beyond these are that test's to restore.
    ~PageFixture() {
        gPrinterBandWriter = nullptr;
        gOutputJobOpen = 0;
        gOutputResolution[0] = savedResolution[0];
        gOutputResolution[1] = savedResolution[1];
        MirrorImage = 0;
    }
};

// An interpreter band of `rows` rows from page line `first` in `bytes`.
BandBuffer InterpreterBand(std::vector<uint8_t>& bytes, int first) {
    BandBuffer band;
    memset(&band, 0, sizeof band);
    band.flags = BAND_FROM_INTERPRETER;
    band.data = band.cursor = bytes.empty() ? nullptr : bytes.data();
    band.size = band.total = (uint32_t)bytes.size();
    band.available = (int32_t)bytes.size();
    band.planeCount = 1;
    band.rowBytes = gJobHeader.bytesPerRow;
    // Line of the page that the band's first row belongs to: 0 for the first band, and the number
    // of rows already handed over for the next.
    band.firstLine = first;
    return band;
}

} // namespace

// The figures agree with 65536 data bytes plus 1024 * k, where k is an eighth of the width,
// rounded up, plus 1. A width of 504 gives 63 + 1 = 64 and fills the area to the byte; 505 gives
// 64 + 1 = 65, which is 1024 bytes too many.
TEST_CASE("the pass work area fits the figures of its sizing rule", "[bandrender]") {
    struct Case {
        uint32_t width, area;
        int fits;
        uint32_t needed;
    } cases[] = {
        {504, 131072, 1, 131072}, // k = 64: exactly the area
        {505, 131072, 0, 132096}, // k = 65: 1 KB over
        {1000, 1 << 20, 1, 194560},
    };
    for (const Case& c : cases) {
        PassWorkRequest request{};
        request.interpreted = 1;
        request.outputWidth = c.width;
        PassWorkPlan plan;
        CAPTURE(c.width);
        CHECK(PlanPassWork(&request, c.area, &plan) == c.fits);
        // The amount needed is filled in for the failing case too, so the shortage can be seen
        // from the plan.
        CHECK(plan.needed == c.needed);
        CHECK(plan.dataBytes == 65536);
    }

    // Filled with 0xEE, so that the zeros checked below can only come from the carve.
    std::vector<uint8_t> area(131072, 0xEE);
    uint8_t* data[2];
    PassWorkPlan plan;
    PassWorkRequest request{};
    request.interpreted = 1;
    request.outputWidth = 504;
    gJobRecord.state = 0;
    REQUIRE(CarvePassWork(&request, area.data(), 131072, data, &plan) == 1);
    // Layout at width 504: 65536 data bytes first, then six row buffers of 8192 bytes. Buffer 2
    // thus begins at 65536 + 16384 = 81920, and 65536 - 49152 = 16384 bytes are left free.
    CHECK(data[0] == area.data());
    CHECK(gRowWorkBuffers[0] == area.data() + 65536);
    CHECK(gRowWorkBuffers[2] == area.data() + 65536 + 2 * 8192);
    CHECK(gPassWorkSize == 131072 - 65536);
    CHECK(gPassWorkFreeSize == 131072 - 65536 - 6 * 8192);
    CHECK(area[65536] == 0);
    // The last byte of the sixth buffer: together with the check on the first byte it shows that
    // the clearing covers the row buffers from end to end.
    CHECK(area[65536 + 6 * 8192 - 1] == 0);

    MessageBoxRecorder boxes;
    LineRecorder lines;
    // One pixel more needs 132096 bytes, so the same area must be refused, this time with a
    // message.
    request.outputWidth = 505;
    CHECK(CarvePassWork(&request, area.data(), 131072, data, &plan) == 0);
    CHECK(LineSaid(lines, IDS_INITIAL_BUFFER_TOO_SMALL));
}

TEST_CASE("raster work areas hold two data buffers of whole rows", "[bandrender]") {
    PassWorkRequest request{};
    request.pixelWidth = 100;
    request.planes = 3;
    // Far less than one row, which shows that the buffers are not cut down to the data: each still
    // has room for at least one row.
    request.dataLength = 10; // smaller than one buffer
    request.twoBuffers = 1;
    PassWorkPlan plan;
    REQUIRE(PlanPassWork(&request, 131072, &plan) == 1);
    CHECK(plan.rowBytes == 300);
    // Rows are 100 * 3 = 300 bytes. A multiple of 600 splits into two halves that each hold whole
    // rows, so no row is divided between the buffers.
    CHECK(plan.dataBytes % (2 * 300) == 0);
    CHECK(plan.dataBytes >= 600);
}

TEST_CASE("page buffers take what the carve takes", "[bandrender]") {
    // A 1000-pixel page: A = 16384; the carve (two pairs) takes 6A = 98304.
    struct Case {
        int32_t workSize;
        int bits;
        int ok;
    } cases[] = {{98304, 32, 1}, {98303, 32, 0}, {65536, 32, 0}, {98304, 24, 1}, {98303, 24, 0}};
    for (const Case& c : cases) {
        PageFixture page(JOB_PAGE_DESCRIPTION, 1000, 10, c.bits);
        // Overrides the size that the fixture's carve left behind. The memory is still the full
        // megabyte; only the figure that StartOutputPage goes by is smaller.
        gPassWorkSize = c.workSize;
        gJobRecord.state = 0;
        MessageBoxRecorder boxes;
        LineRecorder lines;
        CAPTURE(c.workSize, c.bits);
        CHECK(StartOutputPage() == c.ok);
        CHECK(LineSaid(lines, IDS_INITIAL_BUFFER_TOO_SMALL) == !c.ok);
        if (c.ok) {
            // Buffer 2 now comes first, buffer 3 two units of 16384 after it, buffer 0 at four
            // units and buffer 1 at five. This is another order than the one CarvePassWork leaves,
            // so the pointers must be read again after the page start.
            CHECK(gRowWorkBuffers[3] - gRowWorkBuffers[2] == 2 * 16384);
            CHECK(gRowWorkBuffers[0] - gRowWorkBuffers[2] == 4 * 16384);
            CHECK(gRowWorkBuffers[1] - gRowWorkBuffers[0] == 16384);
            CHECK(gPassWorkFreeSize == c.workSize - 6 * 16384);
        }
    }
}

TEST_CASE("StartOutputPage places the page on the media", "[bandrender]") {
    // A 1000 x 100 page at 720 dpi; crop boxes in 1/100 % of the image.
    struct Case {
        const char* name;
        uint32_t kind;
        // At 720 dpi 100 units are 10 pixels, so 7200 is one inch or 720 pixels. A negative offset
        // cuts the page instead of moving it: -3600 skips 360 pixels and leaves 640, -720 skips 72
        // rows and leaves 28.
        int32_t offsetX, offsetY; // 1/100 point
        // 0 stands for media of unknown size. With a length of 700, an offset of 720 rows would
        // start the page beyond the end, and the page start must refuse it.
        int32_t mediaWidth, mediaLength;
        int centre;
        // 0 sets no limit; 600 cuts a page of 1000 pixels to 600 without a skip on the left.
        int32_t maxWidth;
        // Left, top, width and height. {1000, 2000, 5000, 5000} on 1000 x 100 pixels skips 100
        // pixels and 20 rows and keeps 500 x 50, leaving margins of 40 % on the right and 30 % at
        // the bottom.
        uint16_t crop[4];
        // Quarter turns, with 270 treated like 3. Each turn brings other margins to the left and
        // top: one turn uses top and right (20 % and 40 %), two use right and bottom (40 % and 30
        // %), three use bottom and left (30 % and 10 %).
        int rotation, mirror;
        int ok;
        // topSkip counts rows dropped for either reason, cropTop just those of the crop: an upward
        // offset gives 72 and 0, a crop gives 20 and 20.
        int32_t offX, offY, leftSkip, topSkip, cropTop;
        uint32_t outputWidth, outputLines;
    } cases[] = {
        {"no offset", JOB_PAGE_DESCRIPTION, 0, 0, 0, 0, 0, 0, {}, 0, 0, 1, 0, 0, 0, 0, 0, 1000, 100},
        {"one inch right and down", JOB_PAGE_DESCRIPTION, 7200, 7200, 0, 0, 0, 0, {}, 0, 0, 1, 720, 720, 0, 0, 0, 1000, 100},
        {"half an inch left and up", JOB_PAGE_DESCRIPTION, -3600, -720, 0, 0, 0, 0, {}, 0, 0, 1, 0, 0, 360, 72, 0, 640, 28},
        {"offset beyond the media length", JOB_PAGE_DESCRIPTION, 0, 7200, 5000, 700, 0, 0, {}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"offset beyond the media width", JOB_PAGE_DESCRIPTION, 7200, 0, 700, 5000, 0, 0, {}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"centred on narrower media", JOB_PAGE_DESCRIPTION, 0, 0, 800, 0, 1, 0, {}, 0, 0, 1, 0, 0, 157, 0, 0, 843, 100},
        {"centred on wider media", JOB_PAGE_DESCRIPTION, 0, 0, 2000, 0, 1, 0, {}, 0, 0, 1, 0, 0, 0, 0, 0, 1000, 100},
        {"widest line of the printer", JOB_PAGE_DESCRIPTION, 0, 0, 0, 0, 0, 600, {}, 0, 0, 1, 0, 0, 0, 0, 0, 600, 100},
        {"mirrored page keeps its place", JOB_PAGE_DESCRIPTION, 7200, 0, 0, 0, 0, 0, {}, 0, 1, 1, 720, 0, 0, 0, 0, 1000, 100},
        // Raster jobs are cut by their crop box, turned by the job's rotation.
        {"raster crop", JOB_RASTER, 0, 0, 0, 0, 0, 0, {1000, 2000, 5000, 5000}, 0, 0, 1, 0, 0, 100, 20, 20, 500, 50},
        {"raster crop turned once", JOB_RASTER, 0, 0, 0, 0, 0, 0, {1000, 2000, 5000, 5000}, 1, 0, 1, 0, 0, 200, 40, 40, 500, 50},
        {"raster crop turned twice", JOB_RASTER, 0, 0, 0, 0, 0, 0, {1000, 2000, 5000, 5000}, 2, 0, 1, 0, 0, 400, 30, 30, 500, 50},
        {"raster crop turned three times", JOB_RASTER, 0, 0, 0, 0, 0, 0, {1000, 2000, 5000, 5000}, 3, 0, 1, 0, 0, 300, 10, 10, 500, 50},
        {"raster crop by 270 degrees", JOB_RASTER, 0, 0, 0, 0, 0, 0, {1000, 2000, 5000, 5000}, 270, 0, 1, 0, 0, 300, 10, 10, 500, 50},
        {"raster crop and offset", JOB_RASTER, 3600, 0, 0, 0, 0, 0, {1000, 2000, 5000, 5000}, 0, 1, 1, 360, 0, 100, 20, 20, 500, 50},
        {"interpreted page ignores the crop", JOB_PAGE_DESCRIPTION, 0, 0, 0, 0, 0, 0, {1000, 2000, 5000, 5000}, 1, 0, 1, 0, 0, 0, 0, 0, 1000, 100},
    };
    for (const Case& c : cases) {
        PageFixture page(c.kind, 1000, 100, 32);
        ResetBandrestInterim();
        PermanentOffset[0] = c.offsetX;
        PermanentOffset[1] = c.offsetY;
        gLayoutMediaPx[0] = c.mediaWidth;
        gLayoutMediaPx[1] = c.mediaLength;
        bUseStandardSize = (int16_t)c.centre;
        PositionAtCenter = 287;
        gMaxPrintWidthPx = c.maxWidth;
        MirrorImage = (int16_t)c.mirror;
        SetInterimJobCrop(c.crop[0], c.crop[1], c.crop[2], c.crop[3]);
        gJobRotation = (int16_t)c.rotation;
        gJobRecord.state = 0;
        // Marked as closed, so that the page start has to open the output itself if it succeeds.
        gOutputJobOpen = 0;
        MessageBoxRecorder boxes;
        LineRecorder lines;
        CAPTURE(c.name);
        REQUIRE(StartOutputPage() == c.ok);
        CHECK(LineSaid(lines, IDS_OFFSETS_TOO_LARGE) == !c.ok);
        CHECK(gBandrestInterim.opens == c.ok); // the output opens only for a page that fits
        CHECK(gOutputJobOpen == c.ok);
        gOutputJobOpen = 0;
        // The placement is not looked at after a refusal; the zeros in the table's failing entries
        // are mere fillers.
        if (!c.ok) continue;
        CHECK(gPageOffsetPx[0] == c.offX);
        CHECK(gPageOffsetPx[1] == c.offY);
        CHECK(gPageLeftSkipPixels == c.leftSkip);
        CHECK(gPageTopSkipRows == c.topSkip);
        CHECK(gCropTopRows == c.cropTop);
        CHECK(gJobRecord.outputWidth == c.outputWidth);
        CHECK(gJobRecord.outputLines == c.outputLines);
        CHECK(gBandPlaneRow.pixelCount == (int32_t)c.outputWidth);
        CHECK(gPageInkCount == 4);
        // One hundredth of the rows, rounded up, with the skipped rows counted in: 28 printed and
        // 72 skipped give (100 + 99) / 100 = 1.
        CHECK(gProgressRowStep == (int32_t)((c.outputLines + c.topSkip + 99) / 100));
    }
    // The fixture resets neither the crop nor the rotation, so later raster pages would be cut by
    // the last case.
    SetInterimJobCrop(0, 0, 0, 0);
    gJobRotation = 0;
}

TEST_CASE("interpreter bands reach the driver row by row", "[bandrender]") {
    struct Case {
        const char* name;
        int bits;     // 32 CMYK, 24 RGB
        int mirror;
    } cases[] = {{"CMYK", 32, 0}, {"RGB", 24, 0}, {"CMYK mirrored", 32, 1}};
    const uint32_t width = 40, lines = 7;
    for (const Case& c : cases) {
        CAPTURE(c.name);
        PageFixture page(JOB_PAGE_DESCRIPTION, width, lines, c.bits);
        REQUIRE(StartOutputPage() == 1);
        // Set after the page start, so the mirroring seen here is done while the rows are
        // rendered. The fixture switches it off again.
        MirrorImage = (int16_t)c.mirror;
        int bpp = c.bits / 8;
        // Row y: every sample of the first pixel is y, of the others 100 + y.
        auto makeBand = [&](int first, int rows) {
            std::vector<uint8_t> bytes((size_t)rows * width * bpp);
            for (int r = 0; r < rows; r++)
                for (uint32_t x = 0; x < width; x++)
                    for (int s = 0; s < bpp; s++)
                        bytes[((size_t)r * width + x) * bpp + s] = (uint8_t)(x == 0 ? first + r : 100 + first + r);
            return bytes;
        };
        std::vector<uint8_t> one = makeBand(0, 4), two = makeBand(4, 3);
        BandBuffer band = InterpreterBand(one, 0);
        BandBuffer* pointer = &band;
        REQUIRE(RenderBand(&band, &pointer) == 1);
        BandBuffer band2 = InterpreterBand(two, 4);
        pointer = &band2;
        REQUIRE(RenderBand(&band2, &pointer) == 1);

        REQUIRE(gDriverRows.size() == lines);
        for (uint32_t y = 0; y < lines; y++) {
            const DriverRow& r = gDriverRows[y];
            CAPTURE(y);
            CHECK(r.pixelCount == (int)width);
            // The RGB page must arrive in steps of 4 too, since the driver is given inks whatever
            // the source was.
            CHECK(r.step == 4);
            CHECK(r.cmykPresent);
            CHECK(r.extraAbsent);
            CHECK(r.screened == 0);
            // Ink correction may change the values but keeps their order:
            // the pixel of sample 100 + y carries at least the ink of sample y.
            if (c.bits == 32) {
                // Pixel 0 has the low sample y and the others 100 + y, so the lighter end is on
                // the left, or on the right once the row is mirrored.
                if (c.mirror) CHECK(r.first[0] >= r.last[0]);
                else CHECK(r.first[0] <= r.last[0]);
            }
            if (y > 0 && c.bits == 32) CHECK(r.first[0] >= gDriverRows[y - 1].first[0]);
            // RGB samples measure light, so a higher sample means less ink and the order from row
            // to row is the reverse of the CMYK case.
            if (y > 0 && c.bits == 24) CHECK(r.first[0] <= gDriverRows[y - 1].first[0]);
        }
    }
}

TEST_CASE("a band the interpreter cannot deliver fails the job", "[bandrender]") {
    struct Case {
        const char* name;
        // A row is 40 * 4 = 160 bytes, so the second case delivers one whole row and 5 bytes of
        // the next.
        size_t bytes;
    } cases[] = {{"no data", 0}, {"a partial row", 40 * 4 + 5}};
    for (const Case& c : cases) {
        CAPTURE(c.name);
        PageFixture page(JOB_PAGE_DESCRIPTION, 40, 3, 32);
        REQUIRE(StartOutputPage() == 1);
        std::vector<uint8_t> bytes(c.bytes, 7);
        BandBuffer band = InterpreterBand(bytes, 0);
        BandBuffer* pointer = &band;
        MessageBoxRecorder boxes;
        LineRecorder lines;
        CHECK(RenderBand(&band, &pointer) == 0);
        CHECK(LineSaid(lines, IDS_BAND_NOT_DELIVERED));
        // Not even the whole row of the second case may be printed: the band is rejected before
        // its first row reaches the driver.
        CHECK(gDriverRows.empty());
    }
}

TEST_CASE("a driver that fails stops the band", "[bandrender]") {
    PageFixture page(JOB_PAGE_DESCRIPTION, 16, 4, 32);
    REQUIRE(StartOutputPage() == 1);
    std::vector<uint8_t> bytes(16 * 4 * 4, 9);
    BandBuffer band = InterpreterBand(bytes, 0);
    BandBuffer* pointer = &band;
    // The third of four rows is refused. RenderBand must pass the failure on, with two rows
    // recorded.
    gDriverFailAt = 2;
    CHECK(RenderBand(&band, &pointer) == 0);
    CHECK(gDriverRows.size() == 2);
}

TEST_CASE("raster jobs are read and rendered row by row", "[bandrender]") {
    const uint32_t width = 24, rowsInPage = 9;
    struct Case {
        const char* name;
        uint32_t dataRows; // rows in the data
        int ok;
    } cases[] = {{"whole data", rowsInPage, 1}, {"data that end in the middle", 4, 0}};
    for (const Case& c : cases) {
        CAPTURE(c.name);
        PageFixture page(JOB_RASTER, width, rowsInPage, 32);
        gJobRecord.state = 0;
        std::vector<uint8_t> data((size_t)c.dataRows * width * 4);
        // Every byte of row y is 10 + y, so the order of the rows can be read from their ink.
        for (uint32_t y = 0; y < c.dataRows; y++)
            for (uint32_t x = 0; x < width * 4; x++) data[(size_t)y * width * 4 + x] = (uint8_t)(10 + y);
        gJobHeader.stripCount = 1;
        gJobHeader.stripBytes = (uint32_t)data.size();
        gJobHeader.dataOffset = 0;
        // Both length fields give the bytes that are really there, while the job still claims 9
        // rows. The short case therefore runs out after 4 rows, in the middle of the page.
        gJobRecord.dataLength = (uint32_t)data.size();
        MemoryByteSource source;
        OpenMemoryByteSource(&source, data.data(), data.size());
        // Small data buffers so that the rows come in several chunks.
        PassWorkRequest request{};
        request.pixelWidth = width;
        request.planes = 4;
        request.dataLength = (uint32_t)data.size();
        request.twoBuffers = 1;
        PassWorkPlan plan;
        uint8_t* buffers[2];
        // Replaces the fixture's carve by one with data buffers for reading. It has to come before
        // StartOutputPage, which divides up the work area that the carve leaves.
        REQUIRE(CarvePassWork(&request, page.area.data(), 65536, buffers, &plan) == 1);
        REQUIRE(StartOutputPage() == 1);
        BandBuffer band;
        // The data area is split into two buffers of equal size. The source and `data` must stay
        // alive until the rendering ends, as the reading goes on during RenderBand.
        REQUIRE(StartRasterRead(&band, &source.base, &gJobHeader, &gJobRecord, buffers, 2, plan.dataBytes / 2) == 1);
        MessageBoxRecorder boxes;
        LineRecorder lines;
        CHECK(RenderBand(&band, (BandBuffer**)buffers) == c.ok);
        CHECK(LineSaid(lines, IDS_EARLY_END_OF_FILE) == !c.ok);
        // With short data the number of rows printed before the message is left open: it may not
        // exceed the 4 that exist, and they must be in order. Whole data must give all 9.
        REQUIRE(gDriverRows.size() <= c.dataRows);
        if (c.ok) CHECK(gDriverRows.size() == rowsInPage);
        for (size_t y = 0; y < gDriverRows.size(); y++) {
            CHECK(gDriverRows[y].pixelCount == (int)width);
            if (y > 0) CHECK(gDriverRows[y].first[0] >= gDriverRows[y - 1].first[0]); // rows in order
        }
    }
}

TEST_CASE("grey rows without a grey transform turn colour management off for the run only", "[bandrender]") {
    PageFixture page(JOB_PAGE_DESCRIPTION, 16, 2, 8);
    gJobHeader.planes = 1;
    gJobHeader.flags |= JOBHDR_GREY;
    REQUIRE(StartOutputPage() == 1);
    ColorBlind = 1;
    LeaveSolid = 0;
    GreyDataConversion = 669; // rgb
    gColorBlindOffForRun = 0;
    // Makes sure of the test's premise: with a grey transform present, the run would have no
    // reason to turn colour management off.
    REQUIRE(GetColorTransform(4) == 0); // no profiles in the tests
    std::vector<uint8_t> bytes(16 * 2, 128);
    BandBuffer band = InterpreterBand(bytes, 0);
    BandBuffer* pointer = &band;
    CHECK(RenderBand(&band, &pointer) == 1);
    CHECK(gDriverRows.size() == 2);
    // The run gets its own switch, so the page is printed without management while the user's
    // setting remains as it was for the next job.
    CHECK(gColorBlindOffForRun == 1);
    CHECK(ColorBlind == 1); // the setting itself is not written
    ColorBlind = 0;
    gColorBlindOffForRun = 0;
}

TEST_CASE("the page start names its run in the messages and the progress window", "[bandrender]") {
    // The progress window's activity (180) and note (181) lines start as "-":
    // a line the page start leaves keeps it.
    enum { PRINT, TIFF, CT, RTL, DISPLAY };
    struct Case {
        const char* name;
        int run;
        uint32_t kind;
        int preSeparated, separating, windowsPrinter, ppm;
        UINT message;     // the messages window's line
        // Often the same text as the message, but not always: a pre-separated conversion and a
        // fed-back job show a different activity, and a fed-back page leaves the line alone.
        UINT activity;    // the progress window's activity line, 0 for "-"
        // Only runs that create a file name it here. The path is set in mixed case and expected in
        // lower case.
        const char* note; // the progress window's note line
    } cases[] = {
        {"printing to the port", PRINT, JOB_PAGE_DESCRIPTION, 0, 0, 0, 0, IDS_INTERP_SENDING, IDS_INTERP_SENDING, "-"},
        {"printing to a Windows printer", PRINT, JOB_RASTER, 0, 0, 1, 0, IDS_SENDING_SPOOLED, IDS_SENDING_SPOOLED, "-"},
        {"printing separation files", PRINT, JOB_RASTER, 0, 1, 0, 0, IDS_SEPARATING_PLANES, IDS_SEPARATING_PLANES, "-"},
        {"a TIFF conversion", TIFF, JOB_PAGE_DESCRIPTION, 0, 0, 0, 0, IDS_CREATING_TIFF, IDS_CREATING_TIFF, "c:\\out\\photo_000.tif"},
        {"a contone PPM conversion", TIFF, JOB_RASTER, 0, 0, 0, 1, IDS_CREATING_PPM, IDS_CREATING_PPM, "c:\\out\\photo_000.tif"},
        {"a pre-separated TIFF conversion", TIFF, JOB_RASTER, 1, 0, 0, 0, IDS_CREATING_TIFF, IDS_SEPARATING_PLANES, "c:\\out\\photo_000.tif"},
        {"a Scitex CT conversion", CT, JOB_RASTER, 0, 0, 0, 0, IDS_CREATING_SCITEX_CT, IDS_CREATING_SCITEX_CT, "c:\\out\\photo_000.tif"},
        {"an RTL file", RTL, JOB_PAGE_DESCRIPTION, 0, 0, 0, 0, IDS_CREATING_RTL, IDS_CREATING_RTL, "c:\\out\\photo_000.tif"},
        {"a display run", DISPLAY, JOB_PAGE_DESCRIPTION, 0, 0, 0, 0, IDS_INTERP_BUILDING_DISPLAY, IDS_INTERP_BUILDING_DISPLAY, "-"},
        {"a fed-back job", TIFF, JOB_RASTER | JOB_FED_BACK, 0, 0, 0, 0, IDS_CREATING_TIFF, IDS_INTERP_INSERTING_APR, "-"},
        {"a fed-back page", TIFF, JOB_RASTER | JOB_FED_BACK | JOB_FED_BACK_PAGE, 0, 0, 0, 0, IDS_CREATING_TIFF, 0, "-"},
    };
    HWND main = CreateTestWindow("QMTEST:PAGESTARTTEXTS", DefWindowProcA, WS_OVERLAPPEDWINDOW, 300, 300);
    REQUIRE(main);
    int16_t savedLpt = LPT;
    for (const Case& c : cases) {
        CAPTURE(c.name);
        PageFixture page(c.kind, 100, 10, 32);
        gJobRecord.state = 0;
        gOutputJobOpen = 0;
        gMainWindow = main;
        // A new dialog for each case, so that no text from the case before can pass for one
        // written now.
        gProgressBar = CreateDialogParamA(gResourceInstance, "PROGRESS", main, BarDlgProc, 0);
        REQUIRE(gProgressBar);
        SetDlgItemTextA(gProgressBar, INFO_ACTIVITY, "-");
        SetDlgItemTextA(gProgressBar, INFO_NOTE, "-");
        static const int16_t kOutputTypes[] = {OUTPUT_PRINTER, OUTPUT_TIFF, OUTPUT_CT, OUTPUT_RTL, OUTPUT_PRINTER};
        OutputType = kOutputTypes[c.run];
        gConvertRun = c.run == TIFF || c.run == CT || c.run == RTL;
        // A display run keeps the printer's output type and is told apart by this flag alone.
        gDisplayMode = c.run == DISPLAY;
        gPreSeparatedJob = c.preSeparated;
        gSeparationOutputFlags = c.separating;
        gContonePrinter = gLambdaPpmOutput = c.ppm;
        LPT = (int16_t)(PORT_SETTING_BASE + (c.windowsPrinter ? PORT_WINDOWS_FIRST : 1));
        lstrcpynA(gOutputFilePath, "C:\\Out\\Photo_000.TIF", sizeof gOutputFilePath);
        MessageBoxRecorder boxes;
        LineRecorder lines;
        // The result is not checked, as the test is about the texts only.
        StartOutputPage();
        // Keeps the recorded lines for the next assertion, so a missing message is reported with
        // what was said instead.
        for (const RecordedLine& line : lines.lines) UNSCOPED_INFO(line.text);
        CHECK(LineSaid(lines, c.message));
        // Starts as the dialog's own placeholder and is replaced only if the case expects an
        // activity.
        char want[256] = "-", text[256] = "";
        if (c.activity) LoadStringA(gResourceInstance, c.activity, want, sizeof want);
        GetDlgItemTextA(gProgressBar, INFO_ACTIVITY, text, sizeof text);
        CHECK(std::string(text) == want);
        GetDlgItemTextA(gProgressBar, INFO_NOTE, text, sizeof text);
        CHECK(std::string(text) == c.note);
        DestroyWindow(gProgressBar);
        // The handles are cleared with the window, so that nothing reports progress to a destroyed
        // dialog.
        gProgressBar = nullptr;
        gMainWindow = nullptr;
        gOutputJobOpen = 0;
    }
    LPT = savedLpt;
    // The fixture restores none of the variables changed here after the last case, so the test
    // does it itself.
    gConvertRun = gDisplayMode = gPreSeparatedJob = gSeparationOutputFlags = 0;
    gContonePrinter = gLambdaPpmOutput = 0;
    gRtlFileRun = gRtlFileOnly = 0;
    gOutputFilePath[0] = '\0';
    DestroyWindow(main);
}
