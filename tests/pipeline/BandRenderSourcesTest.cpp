// Every kind of source row through RenderBand's colour stage against a
// reference computed directly, pixel by pixel: palette rows (to RGB and, with
// the palette colours converted one at a time, to inks), L*a*b* rows through
// the colour layer's own Lab transform, planar rows fed back to the
// interpreter as inverted interleaved inks, RGB rows with an extra channel
// fed back as RGB, and plate rows interleaved into inks. Rows go to a
// recording file writer or to the recording feed, so what is checked is what
// the colour stage made of them.
#include <catch2/catch.hpp>
#include <windows.h>
#include <cstring>
#include <string>
#include <vector>
#include "colour/BandConversion.h"
#include "colour/ColourEvaluation.h"
#include "colour/ProfileSlots.h"
#include "colour/RowLayout.h"
#include "colour/Screening.h"
#include "pipeline/BandRender.h"
#include "pipeline/BandServices.h"
#include "pipeline/JobFile.h"
#include "pipeline/PageOutput.h"
#include "pipeline/RipPass.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "layout/Layout.h"
#include "layout/CutMarks.h"
#include "layout/LayoutModel.h"
#include "support/Interim_bandrest.h"
#include "support/JobRuns.h"
#include "support/LineRecorder.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestFiles.h"
#include "colour/BandTestSupport.h"

namespace {

// What reached the destination: every row's pixels, `step` bytes each.
struct Written {
    // Set from the row's own step: the checks below read 3 as an RGB row and 4 as a row of inks.
    int step = 0;
    std::vector<uint8_t> pixels;
};
// Rows stand in the order the writer got them, so index y is output row y. SourcePage empties the
// list for each page it sets up, hence a case sees just its own rows.
std::vector<Written> gWritten;

// Copies the samples out, so the record does not depend on the row's buffers afterwards. Sample c
// of pixel i is read at channel[c] + i * step, which gives the samples in channel order wherever
// the pointers start. The first `channels` pointers must all be set, as none is tested for null.
void RecordRow(const PlaneRow* row, int channels) {
    Written w;
    w.step = channels;
    for (int i = 0; i < row->pixelCount; i++)
        for (int c = 0; c < channels; c++) w.pixels.push_back(row->channel[c][(size_t)i * row->step]);
    gWritten.push_back(w);
}

// Takes the step as the number of channels, which holds for interleaved rows without padding. The
// band is not used, so the display case of the palette test can pass null for it. Returning 1 lets
// the rendering go on.
int RecordFileRow(BandBuffer*, PlaneRow* row) {
    RecordRow(row, row->step);
    return 1;
}

// One entry per row given to the interpreter, with the byte count of the call as its size, so the
// tests can check the row length as well as the samples.
std::vector<std::vector<uint8_t>> gFed;
int RecordFedRow(const uint8_t* data, uint32_t bytes) {
    gFed.emplace_back(data, data + bytes);
    return 1;
}

// Fixed start value, so a run of the tests repeats its bytes. The sequence runs on from one test
// case to the next, and the expectations are therefore worked out from the bytes drawn and not
// from stored results.
uint32_t gSeed = 1;
uint8_t NextByte() {
    gSeed = gSeed * 1664525u + 1013904223u;
    // The middle bits are taken because the lowest bits of a generator that wraps at a power of
    // two repeat after a few steps.
    return (uint8_t)(gSeed >> 16);
}

// A page of `width` x `lines` whose rows have `bits` bits per pixel in
// `planes` samples, converted to a file (or fed back) with a work area.
struct SourcePage {
    // The carve hands out pointers into this megabyte, so the page object has to live until the
    // rendering is over.
    std::vector<uint8_t> area = std::vector<uint8_t>(1 << 20);
    // Member initialisers run before the constructor's body, so this holds the resolution from
    // before the plain run settings are applied.
    uint32_t savedResolution[2] = {gOutputResolution[0], gOutputResolution[1]};
    SourcePage(uint32_t kind, uint32_t width, uint32_t lines, int bits, int planes, uint32_t headerFlags) {
        SetPlainRunSettings(720);
        memset(&gJobRecord, 0, sizeof gJobRecord);
        memset(&gJobHeader, 0, sizeof gJobHeader);
        gJobRecord.kind = kind;
        gJobRecord.pixelWidth = gJobRecord.outputWidth = gJobHeader.pixelWidth = width;
        gJobRecord.lines = gJobRecord.outputLines = gJobHeader.lines = lines;
        gJobRecord.bitsPerPixel = (int16_t)bits;
        // Rounded up to whole bytes: 37 pixels of 4 bits are 148 bits, (148 + 7) / 8 = 19 bytes,
        // with the last half byte unused.
        gJobRecord.bytesPerRow = gJobHeader.bytesPerRow = (width * bits + 7) / 8;
        gJobRecord.xDpi = gJobRecord.yDpi = 720;
        gJobHeader.planes = (int16_t)planes;
        gJobHeader.flags = headerFlags;
        // The page starts as a conversion to a TIFF file. A test that prints or renders for the
        // display changes these variables after the constructor and before StartOutputPage, which
        // works from them.
        gConvertRun = 1;
        gConvertRequest = 0;
        OutputType = OUTPUT_TIFF; // tiff
        gColorBlindOffForRun = 0;
        gJobDataChannels = 4;
        gJobPlanesBelowInks = 0;
        ResetBandrestInterim();
        PassWorkRequest request{};
        request.interpreted = 1;
        request.outputWidth = width;
        PassWorkPlan plan;
        uint8_t* data[2];
        // Only the carve's effect on the global work buffers matters here: the rows come from a
        // band in memory, so the data pointers and the plan are dropped.
        REQUIRE(CarvePassWork(&request, area.data(), (uint32_t)area.size(), data, &plan) == 1);
        gWritten.clear();
        gFed.clear();
        gRasterFileBandWriter = RecordFileRow;
        gFedBackRowWriter = RecordFedRow;
    }
    // Runs also when a REQUIRE throws, so a failed case leaves no recorder hooked in for the next.
    // The header is cleared because its palette pointer refers to a vector of the palette test.
    // Switches that single tests set beyond these, such as gDisplayMode or Slugs, are put back by
    // those tests.
    ~SourcePage() {
        gRasterFileBandWriter = nullptr;
        gFedBackRowWriter = nullptr;
        gConvertRun = 0;
        OutputType = OUTPUT_PRINTER;
        ColorBlind = 0;
        gOutputResolution[0] = savedResolution[0];
        gOutputResolution[1] = savedResolution[1];
        memset(&gJobHeader, 0, sizeof gJobHeader);
    }
};

// A band in memory holding rows whole (as the interpreter hands them over).
BandBuffer MemoryBand(std::vector<uint8_t>& bytes, int planeCount = 1) {
    // The band only points into `bytes`, which must outlive it and must not be resized meanwhile.
    // Cleared memory leaves firstLine at 0, the top of the page.
    BandBuffer band;
    memset(&band, 0, sizeof band);
    band.flags = BAND_FROM_INTERPRETER;
    band.data = band.cursor = bytes.data();
    band.size = band.total = (uint32_t)bytes.size();
    band.available = (int32_t)bytes.size();
    band.planeCount = planeCount;
    // Read from the job header, so the page must be set up, with its changes to bytesPerRow made,
    // before the band is built.
    band.rowBytes = gJobHeader.bytesPerRow;
    return band;
}

// Starts the page and renders all of it as a single band. Every global that a test changes for its
// page has to be set before this call. The tests that compare with the source mostly keep a copy
// of `bytes`, so their expectation holds even if the rendering works in the band's memory.
int Render(std::vector<uint8_t>& bytes, int planeCount = 1) {
    REQUIRE(StartOutputPage() == 1);
    BandBuffer band = MemoryBand(bytes, planeCount);
    BandBuffer* pointer = &band;
    return RenderBand(&band, &pointer);
}

// The colour library with the Lab profile made at build time and a CMYK
// output profile, as the colour tests set it up.
bool UseLabToCmykProfiles() {
    return UseSlotProfiles({{SLOT_LAB, BuildPath("tests/fixtures/cms/pslabpcs.icm"), 4},
                            {SLOT_OUT_CMYK, WinPath("/usr/share/color/icc/ghostscript/default_cmyk.icc"), 1}});
}

} // namespace

// A width of 37 fills no whole byte at 4, 2 or 1 bits per pixel, so each of those rows ends in a
// partly used byte. The reference unpacks each index from the copied source and looks the colour
// up itself.
TEST_CASE("palette rows become their palette colours", "[bandrender]") {
    const uint32_t width = 37, lines = 5;
    // Palette entries are blue, green, red, 0.
    std::vector<uint8_t> palette(256 * 4);
    // The fourth byte of an entry gets a random value as well, while the reference reads the first
    // three only: a row that let the fourth byte in would fail.
    for (size_t i = 0; i < palette.size(); i++) palette[i] = NextByte();
    struct Case {
        const char* name;
        int bits;
        int16_t output; // OutputType
        bool inks;      // converted to inks (else RGB)
        bool display;   // rendered for the display (RGB to the preview)
    } cases[] = {
        {"8-bit indices to a TIFF file as RGB", 8, 331, false, false},
        {"4-bit indices to a TIFF file as RGB", 4, 331, false, false},
        {"8-bit indices to inks", 8, 334, true, false},
        {"2-bit indices to inks", 2, 334, true, false},
        {"1-bit indices to the display as RGB", 1, 334, false, true},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        SourcePage page(JOB_RASTER | JOB_PALETTE, width, lines, c.bits, 1, JOBHDR_RGB);
        OutputType = c.output;
        // The display takes its rows through a writer of its own. It forwards to the file
        // recorder, so the comparison below serves both destinations.
        if (c.display) {
            gDisplayMode = 1;
            gConvertRun = 0;
            gDisplayRowWriter = [](PlaneRow* row) { return RecordFileRow(nullptr, row); };
        }
        gJobHeader.palette = palette.data();
        // Holds the highest index and not the number of entries: 255 for 8 bits, 15 for 4 bits, 1
        // for 1 bit. The palette itself has 256 entries in every case, of which the small depths
        // reach just the first few.
        gJobHeader.paletteCount = (int16_t)((1 << c.bits) - 1);
        std::vector<uint8_t> bytes((size_t)gJobRecord.bytesPerRow * lines);
        for (uint8_t& b : bytes) b = NextByte();
        std::vector<uint8_t> original = bytes;
        int rendered = Render(bytes);
        // Put back before the result is required, since a failing REQUIRE leaves the test at once
        // and SourcePage does not reset these two.
        gDisplayMode = 0;
        gDisplayRowWriter = nullptr;
        REQUIRE(rendered == 1);
        REQUIRE(gWritten.size() == lines);
        int mask = (1 << c.bits) - 1, perByte = 8 / c.bits;
        for (uint32_t y = 0; y < lines; y++) {
            const Written& w = gWritten[y];
            CAPTURE(y);
            REQUIRE(w.step == (c.inks ? 4 : 3));
            for (uint32_t x = 0; x < width; x++) {
                uint8_t packed = original[(size_t)y * gJobRecord.bytesPerRow + x / perByte];
                // The leftmost pixel sits in the highest bits. At 2 bits, pixel 5 is in byte 5 / 4
                // = 1 at place 5 % 4 = 1, so the shift is 8 - 2 * 2 = 4 and the mask 3 keeps bits
                // 5 and 4.
                int index = (packed >> (8 - c.bits * ((int)(x % perByte) + 1))) & mask;
                const uint8_t* e = &palette[(size_t)index * 4];
                const uint8_t* got = &w.pixels[(size_t)x * w.step];
                if (c.inks) {
                    int ink[4];
                    // Entries are stored blue first, so elements 2, 1 and 0 go in as red, green
                    // and blue. The inks must match exactly, which holds only if the row
                    // conversion gives what this single-colour conversion gives.
                    ConvertRgbColorToCmyk(e[2], e[1], e[0], &ink[0], &ink[1], &ink[2], &ink[3]);
                    for (int k = 0; k < 4; k++) REQUIRE(got[k] == ink[k]);
                } else {
                    REQUIRE(got[0] == e[2]);
                    REQUIRE(got[1] == e[1]);
                    REQUIRE(got[2] == e[0]);
                }
            }
        }
    }
}

// The expected inks come from the same transform, called for one pixel at a time. What is tested
// is thus how the colour stage prepares the samples and places the results, not the colours of the
// profiles.
TEST_CASE("L*a*b* rows become the inks of the colour layer's Lab transform", "[bandrender]") {
    const uint32_t width = 61, lines = 3;
    MessageBoxRecorder boxes;
    LineRecorder messages;
    REQUIRE(UseLabToCmykProfiles());
    struct Case {
        const char* name;
        uint32_t flags;
    } cases[] = {{"signed a and b", JOBHDR_LAB}, {"a and b stored with their offset", JOBHDR_LAB | JOBHDR_LAB_OFFSET}};
    for (const Case& c : cases) {
        CAPTURE(c.name);
        SourcePage page(JOB_RASTER, width, lines, 24, 3, c.flags);
        ColorBlind = 1;
        std::vector<uint8_t> bytes((size_t)width * 3 * lines);
        for (uint8_t& b : bytes) b = NextByte();
        std::vector<uint8_t> original = bytes;
        REQUIRE(Render(bytes) == 1);
        REQUIRE(gWritten.size() == lines);
        CHECK((gJobHeader.flags & JOBHDR_INKS_CONVERTED) != 0); // the file records what was done
        // Keeps the largest difference over the page, so that a mismatch is reported once with its
        // size instead of once per sample. No tolerance is allowed.
        int worst = 0;
        for (uint32_t y = 0; y < lines; y++)
            for (uint32_t x = 0; x < width; x++) {
                uint8_t lab[3];
                memcpy(lab, &original[((size_t)y * width + x) * 3], 3);
                // Signed values are moved to the offset form the transform is given: subtracting
                // 128 in a byte wraps, so 0 becomes 128, 127 becomes 255 and -128 (stored as 128)
                // becomes 0. With JOBHDR_LAB_OFFSET the bytes are in that form already.
                if (!(c.flags & JOBHDR_LAB_OFFSET)) lab[1] -= 128, lab[2] -= 128;
                uint8_t expected[4];
                REQUIRE(TransformLabToInks(lab, expected, 1, 0, 0, 0));
                REQUIRE(gWritten[y].step == 4);
                for (int k = 0; k < 4; k++)
                    worst = std::max(worst, abs((int)expected[k] - gWritten[y].pixels[(size_t)x * 4 + k]));
            }
        CHECK(worst == 0);
    }
    FreeAllColorTransforms();
}

TEST_CASE("L*a*b* rows without their transform fail the band", "[bandrender]") {
    MessageBoxRecorder boxes;
    LineRecorder messages;
    REQUIRE(UseLabToCmykProfiles());
    // The output slot is switched off in both tables while the Lab slot stays in use, so it is the
    // missing half of the profile pair that makes the rendering fail.
    for (ProfileSlot* table : {gProfileSlots, gProfileSlotsEdit}) table[SLOT_OUT_CMYK].inUse = 0;
    SourcePage page(JOB_RASTER, 8, 2, 24, 3, JOBHDR_LAB);
    ColorBlind = 1;
    std::vector<uint8_t> bytes(8 * 3 * 2, 100);
    CHECK(Render(bytes) == 0);
    // The failure has to come before any row is written; a file with unconverted Lab samples would
    // be worse than none.
    CHECK(gWritten.empty());
    FreeAllColorTransforms();
}

// Catch2 runs the test case again for each section, so every section builds its own page and
// starts with an empty feed.
TEST_CASE("rows fed back to the interpreter", "[bandrender]") {
    const uint32_t width = 29, lines = 4;
    SECTION("planar rows of five inks become interleaved inks of the additive samples") {
        SourcePage page(JOB_RASTER | JOB_PLANAR_ROWS | JOB_FED_BACK, width, lines, 40, 5, 0);
        // Set after the page is built, because the constructor puts 4 here.
        gJobDataChannels = 5;
        std::vector<uint8_t> bytes((size_t)width * 5 * lines);
        for (uint8_t& b : bytes) b = NextByte();
        REQUIRE(Render(bytes) == 1);
        REQUIRE(gFed.size() == lines);
        CHECK(gBandrestInterim.opens == 0); // a fed-back page opens no output
        // In the band, row y holds ink k as a run of 29 bytes from y * 145 + k * 29; in the feed,
        // the five samples of a pixel stand together. Each is turned over, so 0 becomes 255. The
        // comparison reads `bytes` after the call, so it also relies on the band being left
        // unchanged.
        for (uint32_t y = 0; y < lines; y++) {
            REQUIRE(gFed[y].size() == (size_t)width * 5);
            for (uint32_t x = 0; x < width; x++)
                for (int k = 0; k < 5; k++)
                    REQUIRE(gFed[y][(size_t)x * 5 + k] == 255 - bytes[(size_t)y * width * 5 + (size_t)k * width + x]);
        }
    }
    SECTION("planar rows of four inks go to the interpreter as they are") {
        SourcePage page(JOB_RASTER | JOB_PLANAR_ROWS | JOB_FED_BACK, width, lines, 32, 4, 0);
        std::vector<uint8_t> bytes((size_t)width * 4 * lines);
        for (uint8_t& b : bytes) b = NextByte();
        REQUIRE(Render(bytes) == 1);
        REQUIRE(gFed.size() == lines);
        // Neither order nor values may change here: the 116 bytes of a row must arrive as four
        // runs of 29, not interleaved and not inverted.
        for (uint32_t y = 0; y < lines; y++)
            CHECK(gFed[y] == std::vector<uint8_t>(bytes.begin() + (size_t)y * width * 4,
                                                  bytes.begin() + (size_t)(y + 1) * width * 4));
    }
    SECTION("RGB rows with an extra channel lose it") {
        SourcePage page(JOB_RASTER | JOB_FED_BACK, width, lines, 32, 4, JOBHDR_RGB);
        std::vector<uint8_t> bytes((size_t)width * 4 * lines);
        for (uint8_t& b : bytes) b = NextByte();
        std::vector<uint8_t> original = bytes;
        REQUIRE(Render(bytes) == 1);
        REQUIRE(gFed.size() == lines);
        for (uint32_t y = 0; y < lines; y++) {
            // Source pixels take 4 bytes and fed pixels 3, so a row shrinks from 116 to 87 bytes;
            // the fourth sample of every pixel is dropped.
            REQUIRE(gFed[y].size() == (size_t)width * 3);
            for (uint32_t x = 0; x < width; x++)
                for (int k = 0; k < 3; k++)
                    REQUIRE(gFed[y][(size_t)x * 3 + k] == original[((size_t)y * width + x) * 4 + k]);
        }
    }
    SECTION("a feed that ends stops the band") {
        SourcePage page(JOB_RASTER | JOB_PLANAR_ROWS | JOB_FED_BACK, width, lines, 40, 5, 0);
        gJobDataChannels = 5;
        // Accepts two rows, noting each as an empty entry, and answers 0 from the third on. The
        // page has four rows, so the feed ends in the middle of the band.
        gFedBackRowWriter = [](const uint8_t*, uint32_t) { return (int)(gFed.size() < 2 ? (gFed.emplace_back(), 1) : 0); };
        std::vector<uint8_t> bytes((size_t)width * 5 * lines, 1);
        CHECK(Render(bytes) == 0);
        CHECK(gFed.size() == 2);
    }
}

TEST_CASE("plate rows are interleaved into the page's inks", "[bandrender]") {
    // Four plates of one byte per pixel, plate after plate in the band.
    const uint32_t width = 23, lines = 3;
    // The job is described as one plate: 8 bits and one plane, so a row is 23 bytes. The number of
    // plates reaches the rendering through the band's plane count, the 4 passed to Render.
    SourcePage page(JOB_RASTER | JOB_PLATE_FILES, width, lines, 8, 1, 0);
    std::vector<uint8_t> bytes((size_t)width * lines * 4);
    for (uint8_t& b : bytes) b = NextByte();
    std::vector<uint8_t> original = bytes;
    REQUIRE(Render(bytes, 4) == 1);
    REQUIRE(gWritten.size() == lines);
    // A plate takes 23 * 3 = 69 bytes, so ink k of a pixel is found 69 * k bytes after its first
    // ink.
    size_t plate = (size_t)width * lines;
    for (uint32_t y = 0; y < lines; y++) {
        REQUIRE(gWritten[y].step == 4);
        for (uint32_t x = 0; x < width; x++)
            for (int k = 0; k < 4; k++)
                REQUIRE(gWritten[y].pixels[(size_t)x * 4 + k] == original[k * plate + (size_t)y * width + x]);
    }
}

TEST_CASE("a page whose slug rows cannot be made fails before its first row", "[bandrender]") {
    // No layout holds a slug capture: the slug page cannot give rows.
    LayoutState* savedLayout = gCurrentLayout;
    gCurrentLayout = nullptr;
    SourcePage page(JOB_RASTER, 16, 4, 32, 4, 0);
    // The slug rows are tested on a printing run, so the conversion set up by the constructor is
    // undone before the page starts.
    gConvertRun = 0;
    OutputType = OUTPUT_PRINTER;
    Slugs = 1;
    gSlugFlags = 0;
    gSlugHeightPx = 10;
    MessageBoxRecorder boxes;
    LineRecorder messages;
    int rows = 0;
    gPrinterBandWriter = [](PlaneRow*, int, int, int, int, int, int) { return 1; };
    REQUIRE(StartOutputPage() == 1);
    CHECK((gSlugFlags & 2) != 0);
    CHECK(gJobRecord.outputLines == 4 + 10); // the slug rows come first
    std::vector<uint8_t> bytes(16 * 4 * 4, 5);
    BandBuffer band = MemoryBand(bytes);
    BandBuffer* pointer = &band;
    // The page start succeeds and sets bit 2 of the slug flags; only the rendering finds that the
    // slug has no source. It must then fail and take the bit back.
    CHECK(RenderBand(&band, &pointer) == 0);
    CHECK((gSlugFlags & 2) == 0);
    CHECK(band.firstLine == 0); // no row was read
    char text[256];
    LoadStringA(GetModuleHandleA(nullptr), IDS_JOB_TITLE_ERROR, text, sizeof text);
    bool said = false;
    for (const RecordedLine& line : messages.lines) said = said || line.text.find("Job title error!") != std::string::npos;
    CHECK(said);
    (void)rows;
    gPrinterBandWriter = nullptr;
    Slugs = 0;
    gSlugHeightPx = 0;
    gCurrentLayout = savedLayout;
}

TEST_CASE("progress is reported as the page's rows are rendered", "[bandrender]") {
    const uint32_t width = 8, lines = 250;
    SourcePage page(JOB_RASTER, width, lines, 32, 4, 0);
    HWND savedBar = gProgressBar, savedMain = gMainWindow;
    // One recorder window stands in for both the main window and the progress window, and the real
    // handles return before the checks.
    gProgressBar = gMainWindow = ProgressRecorderWindow(); // the steps are recorded there
    std::vector<uint8_t> bytes((size_t)width * 4 * lines, 3);
    REQUIRE(Render(bytes) == 1);
    gProgressBar = savedBar;
    gMainWindow = savedMain;
    CHECK(gProgressRowStep == 3);
    // With 250 rows the step is 3, so (250 + 2) / 3 = 84 reports are expected. The row count is no
    // multiple of the step, yet the last report must stand at the full 250.
    CHECK(gBandrestInterim.progressCalls == (int)((lines + 2) / 3));
    CHECK(gBandrestInterim.progressDone == lines);
    CHECK(gBandrestInterim.progressTotal == lines);
}

namespace {
struct BilevelRow {
    int step, packed, unexpanded, screened;
    std::vector<uint8_t> planes[4]; // `bytes` bytes of each of C, M, Y, K
};
std::vector<BilevelRow> gBilevelRows;
// Bytes to copy from each channel, set per case: 3 for a packed row of 20 pixels, 20 for an
// expanded one. RecordBilevel has no other way to know the length.
size_t gBilevelBytes = 0;

// A channel without a pointer leaves its plane empty, which the tests can tell from a plane of
// zeros.
void RecordBilevel(const PlaneRow* row, int packed, int unexpanded, int screened) {
    BilevelRow r{row->step, packed, unexpanded, screened, {}};
    size_t step = packed ? 1 : row->step; // packed rows are read byte after byte
    for (int c = 0; c < 4; c++)
        if (row->channel[c])
            for (size_t i = 0; i < gBilevelBytes; i++) r.planes[c].push_back(row->channel[c][i * step]);
    gBilevelRows.push_back(r);
}
} // namespace

TEST_CASE("bilevel rows print on black and are expanded for files", "[bandrender]") {
    const uint32_t width = 20, lines = 3; // 3 bytes of a packed row, the last half used
    struct Case {
        const char* name;
        bool convert;
    } cases[] = {{"printed: packed on black, unscreened", false}, {"converted: one byte per pixel", true}};
    for (const Case& c : cases) {
        CAPTURE(c.name);
        SourcePage page(JOB_RASTER | JOB_GREY, width, lines, 1, 1, JOBHDR_GREY);
        // The fixture worked out 3 bytes per row from the bit depth. With this state flag the row
        // size is given in pixels, 20, while the band below still holds 3 bytes for each row.
        gJobRecord.state |= JOBSTATE_PACKED_ROWS;
        gJobRecord.bytesPerRow = gJobHeader.bytesPerRow = width; // pixels; the rows are packed
        gBilevelRows.clear();
        gBilevelBytes = c.convert ? width : (width + 7) / 8;
        gConvertRun = c.convert;
        OutputType = c.convert ? OUTPUT_TIFF : OUTPUT_PRINTER;
        Finish = FINISH_SMOOTH; // would screen, were the rows not packed dots
        gPrinterBandWriter = [](PlaneRow* row, int, int, int packed, int unexpanded, int, int screened) {
            RecordBilevel(row, packed, unexpanded, screened);
            return 1;
        };
        gRasterFileBandWriter = [](BandBuffer*, PlaneRow* row) {
            RecordBilevel(row, 0, 0, 0);
            return 1;
        };
        std::vector<uint8_t> bytes((width + 7) / 8 * lines);
        for (uint8_t& b : bytes) b = NextByte();
        std::vector<uint8_t> original = bytes;
        REQUIRE(Render(bytes) == 1);
        gPrinterBandWriter = nullptr;
        REQUIRE(gBilevelRows.size() == lines);
        for (uint32_t y = 0; y < lines; y++) {
            const BilevelRow& r = gBilevelRows[y];
            CAPTURE(y);
            const uint8_t* packed = &original[(size_t)y * 3];
            if (!c.convert) {
                CHECK(r.packed == 1);
                CHECK(r.unexpanded == 1);
                CHECK(r.screened == 0);
                // The bits past the last pixel are no dots.
                CHECK(r.planes[3] == std::vector<uint8_t>({packed[0], packed[1], (uint8_t)(packed[2] & 0xF0)}));
                // The colour inks must be there and hold no dots: a missing channel would give an
                // empty plane and fail the comparison.
                for (int k = 0; k < 3; k++) CHECK(r.planes[k] == std::vector<uint8_t>(3, 0));
            } else {
                CHECK(r.step == 1);
                // Pixel 9, for example, is in byte 1 under the mask 0x80 >> 1 = 0x40; a set bit
                // becomes 255. A converted row carries these samples in channel 0, whereas a
                // printed one has its dots in channel 3.
                for (uint32_t x = 0; x < width; x++)
                    REQUIRE(r.planes[0][x] == ((packed[x / 8] & (0x80 >> (x % 8))) ? 255 : 0));
                for (int k = 1; k < 4; k++) CHECK(r.planes[k] == std::vector<uint8_t>(width, 0));
            }
        }
    }
}

TEST_CASE("cut marks stamped into the job widen its rows by their margins", "[bandrender]") {
    const uint32_t width = 32, lines = 6;
    SourcePage page(JOB_PAGE_DESCRIPTION, width, lines, 32, 4, 0);
    gConvertRun = 0;
    OutputType = OUTPUT_PRINTER;
    // Corner marks 1/72 inch long, no space: margins of whole mark lengths.
    CropMarks = 1;
    CropBox = 0;
    CropCutOrCorner = 1308;
    CropMarkSize[0] = CropMarkSize[1] = 100;
    CropMarkThickness = 1;
    CropUseMeasure = 0;
    for (int32_t& space : CropMarkSpace) space = 0;
    struct Marked {
        int pixels;
        std::vector<uint8_t> k; // black of every pixel
    };
    // Static because a lambda that becomes a plain function pointer can capture nothing; it is
    // emptied first since it outlives the test.
    static std::vector<Marked> rows;
    rows.clear();
    gPrinterBandWriter = [](PlaneRow* row, int, int, int, int, int, int) {
        Marked m{row->pixelCount, {}};
        for (int i = 0; i < row->pixelCount; i++) m.k.push_back(row->channel[3][(size_t)i * row->step]);
        rows.push_back(m);
        return 1;
    };
    // The image rows are found by their exact value 200, so the samples must pass the ink tables
    // unchanged.
    CompileIdentityTables();
    REQUIRE(StartOutputPage() == 1);
    // The setting is needed only during the page start. The margins are then read from
    // gCutMarkSettings, whose flags the test clears itself after rendering.
    CropMarks = 0;
    int32_t across = GetCutMarkMargin(&gCutMarkSettings, 1), down = GetCutMarkMargin(&gCutMarkSettings, 0);
    CHECK(across > 0);
    CHECK(down > 0);
    CHECK((gPageCutMarkFlags & PAGEMARK_IN_JOB) != 0);
    CHECK(gJobRecord.outputWidth == width + (uint32_t)across);
    CHECK(gJobRecord.outputLines == lines + (uint32_t)down);
    CHECK(gBandPlaneRow.pixelCount == (int32_t)width); // the job's own pixels
    REQUIRE(gMarkRowBuffer != nullptr);
    // Black 200 everywhere: each image row holds the job's pixels between the mark bands.
    std::vector<uint8_t> bytes((size_t)width * 4 * lines, 200);
    BandBuffer band = MemoryBand(bytes);
    BandBuffer* pointer = &band;
    REQUIRE(RenderBand(&band, &pointer) == 1);
    gPrinterBandWriter = nullptr;
    gCutMarkSettings.flags = 0;
    REQUIRE(rows.size() == lines + (size_t)down); // the mark band rows come too
    int imageRows = 0;
    for (const Marked& m : rows) {
        REQUIRE(m.pixels == (int)(width + across));
        int run = 0, longest = 0;
        // Finds the longest unbroken stretch of 200. It must be exactly 32 in an image row: a
        // shorter one means lost pixels, a longer one means that the margin beside the image was
        // filled as well.
        for (uint8_t v : m.k) longest = std::max(longest, run = v == 200 ? run + 1 : 0);
        if (longest == (int)width) imageRows++;
    }
    CHECK(imageRows == (int)lines);
}

TEST_CASE("a raster page placed partly above the media drops its top rows", "[bandrender]") {
    const uint32_t width = 8, lines = 30;
    SourcePage page(JOB_RASTER, width, lines, 32, 4, 0);
    gConvertRun = 0;
    OutputType = OUTPUT_PRINTER;
    PermanentOffset[1] = -100; // 1/72 inch up: 10 rows at 720 dpi
    CompileIdentityTables();
    static std::vector<int> firstInk;
    firstInk.clear();
    gPrinterBandWriter = [](PlaneRow* row, int, int, int, int, int, int) {
        firstInk.push_back(row->channel[0][0]);
        return 1;
    };
    HWND savedBar = gProgressBar, savedMain = gMainWindow;
    gProgressBar = gMainWindow = ProgressRecorderWindow();
    std::vector<uint8_t> bytes((size_t)width * 4 * lines);
    // Row y is filled with 100 + y, at most 129, so a printed sample tells which source row it
    // came from.
    for (uint32_t y = 0; y < lines; y++) memset(&bytes[(size_t)y * width * 4], (int)(100 + y), (size_t)width * 4);
    REQUIRE(StartOutputPage() == 1);
    CHECK(gPageTopSkipRows == 10);
    CHECK(gJobRecord.outputLines == lines - 10);
    BandBuffer band = MemoryBand(bytes);
    BandBuffer* pointer = &band;
    REQUIRE(RenderBand(&band, &pointer) == 1);
    gProgressBar = savedBar;
    gMainWindow = savedMain;
    gPrinterBandWriter = nullptr;
    PermanentOffset[1] = 0;
    REQUIRE(firstInk.size() == lines - 10);
    // Output row 0 must show 110, the source's row 10: the ten rows dropped are those at the top,
    // and the remaining twenty keep their order.
    for (size_t i = 0; i < firstInk.size(); i++) CHECK(firstInk[i] == (int)(110 + i));
    CHECK(gBandrestInterim.progressDone == lines); // the dropped rows count as progress
    CHECK(gBandrestInterim.progressTotal == lines);
}
