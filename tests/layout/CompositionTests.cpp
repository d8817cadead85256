// Layout processing and band composition: the division of the composition
// buffer among items that share rows (and the refusal when they cannot each
// have a slot), the rendered-page map, and the layout job's empty and
// single-item cases, and the composed page closing the output job it opened.
#include <catch2/catch.hpp>
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "LayoutTestSupport.h"
#include "layout/Composition.h"
#include "layout/CutMarks.h"
#include "layout/Layout.h"
#include "layout/LayoutJob.h"
#include "layout/RenderedPages.h"
#include "output/Output.h"
#include "pipeline/BandRender.h"
#include "pipeline/JobFile.h"
#include "pipeline/PlaneRow.h"
#include "pipeline/RipPass.h"
#include "pipeline/SlugPage.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include "colour/Screening.h"
#include "support/LineRecorder.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestFiles.h"

// Drives the layout code through its global state. Typically a test fills a ScratchLayout with
// items, sets the settings, job record and job header its step reads, calls that step (planning,
// processing, row composition or page rendering) and compares the outcome with values it works out
// for itself. Tests that call ComposeLayoutBand take the rows from the top down and call
// ResetItemRenderState before letting go of the composition buffer. The settings they change are
// globals, so they are saved first and put back at the end, and the job record is restored or
// zeroed for the next test.
TEST_CASE("band planning gives items that share rows a slot each, or refuses the page", "[composition]") {
    gResourceInstance = GetModuleHandleA(nullptr);
    struct Item {
        int32_t x, y, width, lines;
    };
    // The expected slot is the buffer less 8 bytes for each slot, divided by the overlap depth:
    // two slots of 65536 bytes give (65536 - 16) / 2 = 32760, three slots of 3000 bytes give (3000
    // - 24) / 3 = 992. For a refused page depth and slot are 0 and are not compared.
    struct Case {
        const char* name;
        std::vector<Item> items;
        int32_t widestRowBytes;
        uint32_t size;
        int ok;
        int depth;
        int32_t slot;
    } cases[] = {
        {"side by side", {{0, 0, 100, 50}, {120, 10, 80, 40}}, 400, 65536, 1, 2, (65536 - 16) / 2},
        {"one above the other", {{0, 0, 100, 50}, {0, 60, 100, 50}}, 400, 65536, 1, 1, 65536 - 8},
        {"touching rows share a slot count", {{0, 0, 100, 50}, {0, 50, 100, 50}}, 400, 65536, 1, 2, (65536 - 16) / 2},
        {"three in a row", {{0, 0, 10, 10}, {20, 0, 10, 10}, {40, 5, 10, 10}}, 40, 3000, 1, 3, (3000 - 24) / 3},
        // Two rows do not fit in half the buffer: the second item would have
        // no slot, so the page is refused.
        {"side by side, too wide for half", {{0, 0, 100, 50}, {120, 10, 80, 40}}, 20000, 65536, 0, 0, 0},
        {"a single item too wide for the buffer", {{0, 0, 100, 50}}, 40000, 65536, 0, 0, 0},
        {"a single wide item takes the whole buffer", {{0, 0, 100, 50}}, 30000, 65536, 1, 1, 65536 - 8},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        ScratchLayout layout;
        for (const Item& i : c.items) {
            int n = AddTestItem(i.width, i.lines);
            REQUIRE(n >= 0);
            LayoutItemAt(n)->x = i.x;
            LayoutItemAt(n)->y = i.y;
            // Four bytes a pixel. The planner has to cut each item's share to a multiple of this:
            // with rows of 400 bytes a slot of 32760 bytes can hold at most 81 rows, 32400 bytes.
            LayoutItemAt(n)->jobRecord.bytesPerRow = (uint32_t)i.width * 4;
        }
        // Set apart from the items' own rows, because the refusal goes by this figure. A slot must
        // hold two such rows: 2 x 20000 is more than the 32760 bytes of a half buffer, 2 x 40000
        // more than the 65528 of a whole one, while 2 x 30000 still fits.
        gCurrentLayout->widestRowBytes = c.widestRowBytes;
        std::vector<uint8_t> buffer(c.size);
        MessageBoxRecorder boxes;
        LineRecorder lines;
        // A case must not inherit the reported-error mark of the case before it, since the message
        // is part of what is checked.
        gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
        int ok = PlanLayoutBandBuffers(buffer.data(), c.size);
        CHECK(ok == c.ok);
        if (c.ok) {
            CHECK(gCurrentLayout->overlapDepth == c.depth);
            CHECK(gCurrentLayout->itemBandBytes == c.slot);
            // Each item reads whole rows of its own.
            for (int n = 0; n < gCurrentLayout->itemCount; n++) {
                const LayoutItem* item = LayoutItemAt(n);
                CHECK(item->bandBytes % (int32_t)item->jobRecord.bytesPerRow == 0);
                CHECK(item->bandBytes <= c.slot);
            }
        } else if (c.items.size() > 1) {
            // The overlap message is looked for only when several items compete for the buffer;
            // the refusal of a single wide item is checked by the return value alone.
            CHECK(boxes.Saw(IDS_LAYOUT_OVERLAP_TOO_WIDE));
        }
        // The vector owns this memory and, being declared after the layout, is destroyed before
        // it, so the layout must no longer point into it by then.
        gCurrentLayout->compositionBuffer = nullptr;
    }
}

// Entries are found by source path and page index together. The test follows them through lookup,
// a change of source name, removal by the rendered file's name and the final freeing, in that
// order, since each step works on what the one before left in the map.
TEST_CASE("the rendered-page map finds a page of a source file", "[composition]") {
    // The map is global, so entries left by earlier tests are dropped before the lookups are
    // counted on.
    FreeRenderedPageMap();
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::string kept = std::string(folder) + "qm_rendered_kept.tif", dropped = std::string(folder) + "qm_rendered_dropped.tif";
    for (const std::string& path : {kept, dropped}) {
        // Empty files are enough: the map deals in paths, and the files need only exist so that
        // their deletion can be seen at the end.
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(file);
    }
    // The third argument is the page index, the fourth marks the rendered file for deletion when
    // the map is freed. The kept file has 0 there and the dropped one 1, which is what the last
    // checks tell apart.
    REQUIRE(AddRenderedPage("C:\\Jobs\\Book.pdf", kept.c_str(), 0, 0));
    REQUIRE(AddRenderedPage("C:\\Jobs\\Book.pdf", dropped.c_str(), 1, 1));
    REQUIRE(AddRenderedPage("C:\\Jobs\\Other.eps", "C:\\out\\other.tif", 0, 0));
    struct Case {
        const char* source;
        int32_t page;
        const char* found; // null: not mapped
    } cases[] = {
        {"C:\\Jobs\\Book.pdf", 0, kept.c_str()},
        {"c:\\jobs\\BOOK.PDF", 1, dropped.c_str()}, // the source path in any case
        {"C:\\Jobs\\Book.pdf", 2, nullptr},          // the page exactly
        {"C:\\Jobs\\Other.eps", 0, "C:\\out\\other.tif"},
        {"C:\\Jobs\\Missing.eps", 0, nullptr},
    };
    for (const Case& c : cases) {
        CAPTURE(c.source, c.page);
        char out[256] = "";
        CHECK(FindRenderedPage(c.source, out, c.page) == (c.found != nullptr));
        if (c.found) CHECK(std::string(out) == c.found);
    }
    // Renaming moves the entry to the new source path: page 0 is then found under the new name and
    // no longer under the old one.
    RenameRenderedPageSource("C:\\Jobs\\Other.eps", "C:\\Done\\Other.eps", 0);
    char out[256];
    CHECK_FALSE(FindRenderedPage("C:\\Jobs\\Other.eps", out, 0));
    CHECK(FindRenderedPage("C:\\Done\\Other.eps", out, 0));
    // Here the entry is picked by its rendered file, not by its source, so it goes even though the
    // source was renamed in between.
    RemoveRenderedPageByFile("C:\\out\\other.tif");
    CHECK_FALSE(FindRenderedPage("C:\\Done\\Other.eps", out, 0));
    // Freeing deletes only the files flagged for it.
    FreeRenderedPageMap();
    CHECK(gRenderedPages == nullptr);
    CHECK(GetFileAttributesA(kept.c_str()) != INVALID_FILE_ATTRIBUTES);
    CHECK(GetFileAttributesA(dropped.c_str()) == INVALID_FILE_ATTRIBUTES);
    // The freed map has already deleted the other file, so only the unflagged one is left to
    // remove.
    DeleteFileA(kept.c_str());
}

// Catch runs the test anew for each section, so the crop mark setting is saved, zeroed and
// restored around both. Without marks an item's place and size are exactly what the section gave
// it.
TEST_CASE("a layout job with no image or one image", "[composition]") {
    gResourceInstance = GetModuleHandleA(nullptr);
    int16_t savedMarks = CropMarks;
    CropMarks = 0;
    SECTION("an empty layout is refused with its message") {
        ScratchLayout layout;
        MessageBoxRecorder boxes;
        LineRecorder lines;
        gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
        // With no items the job returns 0 and shows its message, and nothing counts as pending
        // afterwards.
        CHECK(ProcessLayoutJob() == 0);
        CHECK(boxes.Saw(IDS_NO_LAYOUT_IMAGES));
        CHECK_FALSE(LayoutJobPending());
    }
    SECTION("one image prints straight from its file at its place") {
        ScratchLayout layout;
        int n = AddTestItem(120, 80, "C:\\jobs\\single.tif");
        LayoutItemAt(n)->x = 30;
        LayoutItemAt(n)->y = 12;
        LineRecorder lines;
        // Asked before processing, as one item is already enough for a pending layout job.
        CHECK(LayoutJobPending());
        REQUIRE(ProcessLayoutJob() == 1);
        // A single raster needs no composed page: the job takes the item's own file path and
        // record, the layout-page bit stays clear, and the item's place, 30 and 12, goes into the
        // layout origin instead of into composed rows.
        CHECK(std::string(gJobFilePath) == "C:\\jobs\\single.tif");
        CHECK((gJobRecord.kind & JOB_LAYOUT_PAGE) == 0);
        CHECK(gJobRecord.pixelWidth == 120);
        CHECK(gLayoutOriginPx[0] == 30);
        CHECK(gLayoutOriginPx[1] == 12);
        CHECK(gLayoutRunState == 2);
        // Processing leaves its result in these globals, and a later test would otherwise start
        // with this item's origin and record.
        gLayoutOriginPx[0] = gLayoutOriginPx[1] = 0;
        gLayoutRunState = 0;
        memset(&gJobRecord, 0, sizeof gJobRecord);
    }
    CropMarks = savedMarks;
    gStopRequested = 0;
}

// These sections feed hand-built rows straight to the row functions, without a layout. The output
// buffers are filled beforehand with values that show whether a byte was written, cleared or left
// alone.
TEST_CASE("row operations of the composition", "[composition]") {
    SECTION("planar channels interleave into padded pixels, black moved to the fifth") {
        // The tens digit tells the channel and the units digit the pixel, so 22 in the output can
        // only be the second pixel of the third channel.
        uint8_t c[3] = {1, 2, 3}, m[3] = {11, 12, 13}, y[3] = {21, 22, 23}, k[3] = {31, 32, 33}, e5[3] = {41, 42, 43};
        // With black moved, the fourth channel's 32 goes to the fifth byte and the first four
        // bytes come out as 0. Bytes beyond the given channels are expected as 0 too, so five inks
        // in eight bytes end in three zeros.
        struct Case {
            const char* name;
            int outBytes, channels, moveBlack;
            std::vector<uint8_t> pixel1; // the second pixel
        } cases[] = {
            {"five inks into eight bytes", 8, 5, 0, {2, 12, 22, 32, 42, 0, 0, 0}},
            {"four inks into four bytes", 4, 4, 0, {2, 12, 22, 32}},
            {"black moved", 8, 4, 1, {0, 0, 0, 0, 32, 0, 0, 0}},
        };
        for (const Case& t : cases) {
            CAPTURE(t.name);
            PlaneRow row{};
            row.pixelCount = 3;
            row.step = 1;
            uint8_t* channels[5] = {c, m, y, k, e5};
            // Channels a case does not use stay null from the row's initialisation.
            for (int i = 0; i < t.channels; i++) row.channel[i] = channels[i];
            // The 0xEE fill makes a skipped padding byte visible, as the function has to write the
            // zeros itself.
            std::vector<uint8_t> out(3 * t.outBytes, 0xEE);
            InterleavePlaneRows(&row, out.data(), t.outBytes, t.channels, t.moveBlack);
            // The middle pixel is compared because it shows a wrong step between pixels as well as
            // a wrong order inside one: with eight bytes a pixel it lies in bytes 8 to 15.
            CHECK(std::vector<uint8_t>(out.begin() + t.outBytes, out.begin() + 2 * t.outBytes) == t.pixel1);
        }
    }
    SECTION("pixels widen in place to 2 or 4 copies") {
        for (int shift : {1, 2}) {
            CAPTURE(shift);
            // Twelve bytes are room for three pixels at four copies each, the widest case. Source
            // and result share the plane, so a pixel must be read before the copies of an earlier
            // one cover it: at two copies, the second 5 lands where the 6 was.
            std::vector<uint8_t> plane(12, 0);
            plane[0] = 5, plane[1] = 6, plane[2] = 7;
            PlaneRow row{};
            row.pixelCount = 3;
            row.step = 1;
            row.channel[0] = plane.data();
            ReplicateRowPixels(&row, shift);
            std::vector<uint8_t> expected;
            for (uint8_t v : {5, 6, 7})
                for (int j = 0; j < (1 << shift); j++) expected.push_back(v);
            CHECK(std::vector<uint8_t>(plane.begin(), plane.begin() + (long)expected.size()) == expected);
            // The row itself has to report the new width, 6 or 12 pixels, because whatever handles
            // it next goes by this count.
            CHECK(row.pixelCount == 3 << shift);
        }
    }
    SECTION("packed planes are copied at whole bytes or split at a bit offset") {
        // One bit a pixel, the highest bit first, so 16 pixels take two bytes in each plane.
        uint8_t p0[2] = {0xF0, 0x0F}, p1[2] = {0xAA, 0x55};
        PlaneRow row{};
        row.pixelCount = 16;
        row.step = 1;
        row.channel[0] = p0;
        row.channel[1] = p1;
        struct Case {
            int offset;
            std::vector<uint8_t> plane0, plane1; // 4 bytes of each output plane
        } cases[] = {
            {0, {0xF0, 0x0F, 0, 0}, {0xAA, 0x55, 0, 0}},
            // The first output byte keeps its top 3 bits (all set here).
            {3, {0xFE, 0x01, 0xE0, 0}, {0xF5, 0x4A, 0xA0, 0}},
        };
        for (const Case& t : cases) {
            CAPTURE(t.offset);
            std::vector<uint8_t> out(8, 0);
            // The top three bits are set as if a left neighbour had drawn there. At offset 3 the
            // copy has to keep them: 111 followed by the first five bits of 0xF0, 11110, gives
            // 0xFE, the next byte is 000 and 00001, 0x01, and the last three bits spill into a
            // third byte, 0xE0.
            out[0] = out[4] = 0xE0;
            if (!t.offset) out[0] = out[4] = 0;
            // The 4 is the distance between planes, which is why the second plane is looked for
            // from byte 4 on.
            CopyPackedPlaneRows(&row, out.data(), 4, 1, t.offset, 0);
            CHECK(std::vector<uint8_t>(out.begin(), out.begin() + 4) == t.plane0);
            CHECK(std::vector<uint8_t>(out.begin() + 4, out.end()) == t.plane1);
        }
    }
    SECTION("a packed row writes its pixels' bits only: its neighbours and the next plane keep theirs") {
        // 12 pixels (the last byte half used) into planes of 3 bytes whose
        // bits are all set, at every offset up to the plane's end.
        uint8_t p0[2] = {0x00, 0x00}, p1[2] = {0xA5, 0x5A};
        PlaneRow row{};
        row.pixelCount = 12;
        row.step = 1;
        row.channel[0] = p0;
        row.channel[1] = p1;
        for (int offset = 0; offset < 8; offset++) {
            // Goes on as long as the 12 pixels end inside the 24 bits of a plane. At offset 4 and
            // byte 1 they end exactly on the last bit, 8 + 4 + 12 = 24; from offset 5 on only byte
            // 0 is left.
            for (int at = 0; at * 8 + offset + 12 <= 24; at++) {
                CAPTURE(offset, at);
                // All bits are set beforehand, so plane 0, whose pixels are all 0, shows any bit
                // wrongly cleared outside the row, and the seventh byte shows a write past the
                // second plane.
                std::vector<uint8_t> out(7, 0xFF); // two planes and a guard byte
                CopyPackedPlaneRows(&row, out.data() + at, 3, 1, offset, 0);
                for (int plane = 0; plane < 2; plane++) {
                    const uint8_t* src = plane ? p1 : p0;
                    for (int bit = 0; bit < 24; bit++) {
                        int pixel = bit - at * 8 - offset;
                        // Inside the row the source bit is wanted, outside it the 1 that was
                        // there. At byte 1 and offset 3, bit 11 is pixel 0 and bit 22 is pixel 11,
                        // while bit 23 belongs to the neighbour and stays 1.
                        int want = pixel >= 0 && pixel < 12 ? (src[pixel / 8] >> (7 - pixel % 8)) & 1 : 1;
                        int got = (out[plane * 3 + bit / 8] >> (7 - bit % 8)) & 1;
                        // Only a mismatch reports, which keeps the assertion count from growing
                        // with every bit compared.
                        if (got != want) FAIL("plane " << plane << " bit " << bit);
                    }
                }
                CHECK(out[6] == 0xFF);
            }
        }
    }
}

namespace {

// A P6 file of width x height mid-grey pixels in the temporary folder.
std::string WritePpm(const char* name, int width, int height) {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::string path = std::string(folder) + name;
    char head[64];
    int n = snprintf(head, sizeof head, "P6\n%d %d\n255\n", width, height);
    std::string bytes(head, (size_t)n);
    // Three samples a pixel: 40 x 30 pixels make 3600 bytes after the header.
    bytes.append((size_t)width * height * 3, (char)128);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(file);
    return path;
}

// Looks for the resource string as a piece of any recorded line, so other text before or after it
// on the line does no harm. A string that cannot be loaded counts as not seen; searching for an
// empty text would match the first line there is.
bool SawLine(const LineRecorder& lines, UINT id) {
    char text[256];
    if (LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text) <= 0) return false;
    for (const RecordedLine& line : lines.lines)
        if (line.text.find(text) != std::string::npos) return true;
    return false;
}

} // namespace

// Each case runs a whole single-item job with slugs turned on and judges from the messages whether
// a slug was attempted. The kind bits of the item's record alone decide the outcome, as everything
// else is the same in all three cases.
TEST_CASE("a layout of one spot separation gets no slug", "[composition]") {
    gResourceInstance = GetModuleHandleA(nullptr);
    int16_t savedMarks = CropMarks, savedSlugs = Slugs;
    CropMarks = 0;
    Slugs = 1;
    struct Case {
        const char* name;
        uint32_t kind;
        bool slugTried;
    } cases[] = {
        {"a plain raster", JOB_RASTER, true},
        {"a separated plate pass", JOB_RASTER | JOB_PASS_MARK, false},
        {"a pre-separated pass", JOB_RASTER | JOB_PRESEPARATED_PASS, false},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        ScratchLayout layout;
        int n = AddTestItem(120, 80, "C:\\jobs\\plate.tif");
        LayoutItemAt(n)->jobRecord.kind = c.kind;
        MessageBoxRecorder boxes;
        LineRecorder lines;
        // Processing sets a bit in these flags that is checked below, so it must not be left over
        // from the case before.
        gSlugFlags = 0;
        gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
        REQUIRE(ProcessLayoutJob() == 1);
        // Without a slug template the slug fails with its message.
        bool tried = boxes.Saw(IDS_JOB_TITLE_ERROR) || SawLine(lines, IDS_JOB_TITLE_ERROR) ||
                     SawLine(lines, IDS_BUILDING_TITLE_FILE);
        CHECK(tried == c.slugTried);
        // The job ends with no slug either way, whether the attempt failed or was never made, so
        // this bit is expected in every case.
        CHECK((gSlugFlags & SLUG_NONE_FOR_JOB) != 0);
        gLayoutOriginPx[0] = gLayoutOriginPx[1] = 0;
        gLayoutRunState = 0;
        memset(&gJobRecord, 0, sizeof gJobRecord);
    }
    gSlugFlags = 0;
    Slugs = savedSlugs;
    CropMarks = savedMarks;
    gStopRequested = 0;
}

// The expected rows are built from the dither matrix itself. Printer-ready planes and the matte
// finish need the slug's dots made during composition, while draft ink rows carry the slug's plain
// values on to the page's own screening. Where a pixel is two dots, the capture is widened first
// and the matrix is applied to the dots.
TEST_CASE("slug rows are dithered where the page's screening passes them by", "[composition]") {
    // A capture of four rows of 16 pixels, row y all 100 + 40 y, shown in
    // the strip of a 20-pixel image on a 40-pixel page.
    char folder[MAX_PATH], capture[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    GetTempFileNameA(folder, "qsl", 0, capture);
    std::string rows;
    // Each row is 16 pixels of four equal bytes, 64 bytes, with the values 100, 140, 180 and 220
    // from top to bottom. The rows differ, so one read from the wrong place in the file shows up.
    for (int y = 0; y < 4; y++) rows.append(16 * 4, (char)(100 + 40 * y));
    HANDLE file = CreateFileA(capture, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, rows.data(), (DWORD)rows.size(), &written, nullptr);
    CloseHandle(file);
    // The slug, finish and placement settings, the job record and the header are all changed below
    // and shared with other tests, so they are copied here and put back after the loop.
    int16_t savedSlugs = Slugs, savedLayouts = SlugLayouts, savedPrecise = PreciseLayoutPlacement;
    int32_t savedFinish = Finish, savedHeight = gSlugHeightPx, savedReady = gLayoutPrinterReady;
    JobRecord savedRecord = gJobRecord;
    JobHeader savedHeader = gJobHeader;
    Slugs = 1;
    SlugLayouts = 260;
    gSlugHeightPx = 4;
    // Cases that leave out the last value get a shift of 0, one dot a pixel. With a shift of 1,
    // place 5 becomes dot 10 and the 20-pixel strip 40 dots.
    struct Case {
        const char* name;
        int printerReady, precise, planes, x;
        int32_t finish;
        int shift; // the page's pixels are 1 << shift dots
    } cases[] = {
        {"printer-ready planes at a whole byte", 1, 0, 4, 8, FINISH_DRAFT},
        {"printer-ready planes at a bit offset", 1, 1, 4, 3, FINISH_DRAFT},
        {"printer-ready planes of two-bit dots, widened before screening", 1, 1, 4, 3, FINISH_DRAFT, 1},
        {"matte inks", 0, 0, 4, 5, FINISH_MATTE},
        {"draft inks of a six-ink page, left to the page's screening", 0, 0, 6, 5, FINISH_DRAFT},
        {"matte inks of a page in dots, widened before screening", 0, 0, 4, 5, FINISH_MATTE, 1},
        {"draft inks of a page in dots, widened", 0, 0, 4, 5, FINISH_DRAFT, 1},
    };
    int32_t savedNormal = gHostScreeningNormal;
    // Must be 0 here: with error diffusion set, a two-bit-dot page of ink rows has one dot a pixel
    // and the widened cases would not come out doubled.
    gHostScreeningNormal = 0;
    uint8_t dummy[16];
    for (const Case& c : cases) {
        CAPTURE(c.name);
        ScratchLayout layout;
        // Set by hand in place of a call to PlanLayoutBandBuffers. The array belongs to the test,
        // so the pointer is cleared again at the end of each case.
        gCurrentLayout->compositionBuffer = dummy;
        int n = AddTestItem(20, 10);
        LayoutItemAt(n)->x = c.x;
        int slug = AddTestItem(16, 4, capture);
        // The capture is an item of its own, flagged both as a slug and as removed, and holds only
        // the path of the captured rows. The image item's record decides where they are shown.
        LayoutItemAt(slug)->flags |= ITEM_SLUG | ITEM_REMOVED;
        // The record belongs to the image item and describes the capture: rows of 16 x 4 = 64
        // bytes, four of them, the last one numbered 3.
        SlugCaptureRecord* record = (SlugCaptureRecord*)LayoutItemAt(n)->slugRecord;
        *record = SlugCaptureRecord{};
        record->item = n;
        record->rowBytes = 64;
        record->size = 4 * 64;
        record->lastLine = 3;
        record->width = 16;
        gLayoutPrinterReady = c.printerReady;
        PreciseLayoutPlacement = (int16_t)c.precise;
        Finish = c.finish;
        // A page of ink rows is set up in dots, one of packed planes in pixels.
        gJobRecord.pixelWidth = c.printerReady ? 40 : 40 << c.shift;
        gJobHeader.planes = (int16_t)c.planes;
        gJobHeader.flags = c.shift ? JOBHDR_TWO_BIT_DOTS : 0;
        // More than four inks take eight bytes a pixel, so the six-ink page has two unused bytes
        // in each pixel, and these must come out as 0.
        int channels = c.planes > 4 ? 8 : 4;
        // 40 pixels at one bit are 5 bytes a plane, 10 when each pixel is two dots.
        size_t planeBytes = (size_t)5 << c.shift;
        size_t bytes = c.printerReady ? planeBytes * 4 : ((size_t)40 << c.shift) * channels;
        for (int y = 0; y < 4; y++) {
            CAPTURE(y);
            // The output starts as 0xEE but zeros are wanted wherever the slug does not reach, so
            // composing a row must also clear the rest of it.
            std::vector<uint8_t> out(bytes, 0xEE), want(bytes, 0);
            REQUIRE(ComposeLayoutBand(out.data(), y) == 1);
            for (int p = 0; p < 20 << c.shift; p++) {
                // The image is 20 pixels wide and the capture 16, so the last four pixels of the
                // strip have the value 0.
                int v = p >> c.shift < 16 ? 100 + 40 * y : 0;
                // A dot is set where the matrix entry lies below the value. The column counts dots
                // from the strip's left edge, not from the page's, so the pattern is the same
                // wherever the item is placed.
                bool dot = gOrderedDitherMatrix[y][p & 15] < v;
                int at = (c.x << c.shift) + p;
                if (c.printerReady) {
                    // Without precise placement the item starts at a whole byte, its place rounded
                    // down to a multiple of 8; with it, place 3 starts at bit 3, or at bit 6 when
                    // widened.
                    int bit = c.precise ? at : (c.x / 8) * 8 + p;
                    for (int k = 0; k < 4; k++)
                        if (dot) want[(size_t)k * planeBytes + bit / 8] |= (uint8_t)(0x80 >> (bit % 8));
                } else {
                    // The matte finish turns each dot into full ink or none, 255 or 0. The draft
                    // finish keeps the value, and only the first four inks carry the slug.
                    for (int k = 0; k < 4; k++)
                        want[(size_t)at * channels + k] = (uint8_t)(c.finish == FINISH_MATTE ? (dot ? 255 : 0) : v);
                }
            }
            CHECK(out == want);
        }
        // Comes before the buffer pointer is dropped and the layout goes, as the next case
        // composes from row 0 again with new items.
        ResetItemRenderState(0, 1);
        gCurrentLayout->compositionBuffer = nullptr;
    }
    Slugs = savedSlugs, SlugLayouts = savedLayouts, PreciseLayoutPlacement = savedPrecise;
    Finish = savedFinish, gSlugHeightPx = savedHeight, gLayoutPrinterReady = savedReady;
    gHostScreeningNormal = savedNormal;
    gJobRecord = savedRecord;
    gJobHeader = savedHeader;
    DeleteFileA(capture);
}

TEST_CASE("which items are rendered in a pass of their own", "[composition]") {
    ScratchLayout layout;
    int32_t savedFinish = Finish;
    // A scale of 0 and one of 10000 both mean 100 %, so only another value, such as 5000, asks for
    // a pass. The finish matters for a raster but not for a printer-ready file, which needs no
    // pass even at 602, where the raster does.
    struct Case {
        const char* name;
        uint32_t kind;
        int32_t scale;
        int16_t rotation;
        int32_t finish;
        int own;
    } cases[] = {
        {"a page description", JOB_PAGE_DESCRIPTION, 0, 0, 604, 1},
        {"a raster at 100 % with threshold screening", JOB_RASTER, 0, 0, 604, 0},
        {"a raster at 10000 (100 %)", JOB_RASTER, 10000, 0, 604, 0},
        {"a raster at 50 %", JOB_RASTER, 5000, 0, 604, 1},
        {"a turned raster", JOB_RASTER, 0, 1, 604, 1},
        {"a raster with error diffusion", JOB_RASTER, 0, 0, 602, 1},
        {"a raster with the matte finish", JOB_RASTER, 0, 0, 605, 1},
        {"a printer-ready file", JOB_PRINTER_READY, 0, 0, 602, 0},
    };
    int n = AddTestItem(10, 10);
    for (const Case& c : cases) {
        CAPTURE(c.name);
        // One item serves all cases: every field the decision is tested on is written anew, so
        // nothing carries over.
        LayoutItem* item = LayoutItemAt(n);
        item->jobRecord.kind = c.kind;
        item->scaleX = c.scale;
        item->rotation = c.rotation;
        Finish = c.finish;
        CHECK(ItemNeedsOwnPass(item) == c.own);
    }
    Finish = savedFinish;
}

// Both sections run a whole two-item job and look at the record of the composed page or at the
// items afterwards. The output resolution is a global the layout is made against, so it is saved
// here and restored after each section.
TEST_CASE("layout processing follows a changed resolution and checks rendered sizes", "[composition]") {
    gResourceInstance = GetModuleHandleA(nullptr);
    int16_t savedMarks = CropMarks;
    int32_t savedFinish = Finish;
    uint32_t savedResolution[2] = {gOutputResolution[0], gOutputResolution[1]};
    CropMarks = 0;
    Finish = FINISH_SMOOTH;
    SECTION("positions are converted from 300 to 600 dpi") {
        // The resolution has to be 300 while the layout is made and its items are placed, and 600
        // only after that: this difference is what sets off the conversion.
        gOutputResolution[0] = gOutputResolution[1] = 300;
        ScratchLayout layout;
        std::string a = WritePpm("qm_layout_a.ppm", 40, 30), b = WritePpm("qm_layout_b.ppm", 20, 10);
        int first = AddTestItem(40, 30, a), second = AddTestItem(20, 10, b);
        LayoutItemAt(first)->x = 10, LayoutItemAt(first)->y = 20;
        LayoutItemAt(second)->x = 70, LayoutItemAt(second)->y = 25;
        gOutputResolution[0] = gOutputResolution[1] = 600;
        LineRecorder lines;
        MessageBoxRecorder boxes;
        REQUIRE(ProcessLayoutJob() == 1);
        CHECK(SawLine(lines, IDS_CONVERTING_LAYOUT_RESOLUTION));
        CHECK(SawLine(lines, IDS_NO_PROCESSING_NEEDED));
        // Places double with the resolution, 10 to 20 and 70 to 140, but the images keep their
        // pixels. The second image therefore still ends 20 pixels after its start, which gives the
        // page its width.
        CHECK(LayoutItemAt(first)->x == 20);
        CHECK(LayoutItemAt(first)->y == 40);
        CHECK(LayoutItemAt(second)->x == 140);
        CHECK(LayoutItemAt(second)->y == 50);
        CHECK(gCurrentLayout->layoutXDpi == 600);
        // The composed page: from the smallest x and y to the largest edges.
        CHECK((gJobRecord.kind & JOB_LAYOUT_PAGE));
        CHECK(gLayoutOriginPx[0] == 20);
        CHECK(gLayoutOriginPx[1] == 40);
        CHECK(gJobRecord.pixelWidth == 140);  // 140 + 20 - 20
        CHECK(gJobRecord.lines == 30);        // 40 + 30 - 40
        CHECK(gJobRecord.bytesPerRow == 140 * 4);
        // Processing set up this composition buffer itself, so it is freed here. Tests that lend
        // the layout a buffer of their own only clear the pointer.
        FreeLayoutCompositionBuffer();
        DeleteFileA(a.c_str());
        DeleteFileA(b.c_str());
    }
    SECTION("a reused rendering larger than expected is a size discrepancy") {
        gOutputResolution[0] = gOutputResolution[1] = 300;
        ScratchLayout layout;
        // The rendering of the page: 12 pixels wider than the 40 x 30 placed;
        // the tolerance without a gap is 10 pixels.
        std::string rendered = WritePpm("qm_layout_rendered.ppm", 52, 30);
        // Page 2 of a three-page file, placed twice: the first is a later
        // page whose rendering the map holds, the second its duplicate.
        int first = AddTestItem(40, 30, "C:\\jobs\\page.eps"), second = AddTestItem(40, 30, "C:\\jobs\\page.eps");
        for (int n : {first, second}) {
            LayoutItemAt(n)->jobRecord.kind = JOB_PAGE_DESCRIPTION;
            // The index counts from 0, so 1 is the page that the message calls page 2.
            LayoutItemAt(n)->pageIndex = 1;
            LayoutItemAt(n)->pageCount = 3;
        }
        LayoutItemAt(second)->x = 60;
        // The flag is 0, so freeing the map leaves the rendering on disk and the section deletes
        // it itself.
        REQUIRE(AddRenderedPage("C:\\jobs\\page.eps", rendered.c_str(), 1, 0));
        LineRecorder lines;
        MessageBoxRecorder boxes;
        // A rendering of the wrong size is reported but does not stop the job.
        CHECK(ProcessLayoutJob() == 1);
        CHECK((LayoutItemAt(second)->flags & ITEM_DUPLICATE));
        CHECK(SawLine(lines, IDS_DUPLICATE_FILE));
        bool pageLine = false;
        // The text has to open the line; a match further in does not count.
        for (const RecordedLine& line : lines.lines) pageLine = pageLine || line.text.find("Page 2 of 3. ") == 0;
        CHECK(pageLine);
        CHECK(SawLine(lines, IDS_SIZE_DISCREPANCY));
        // Both placements take over the rendering, its real width of 52 pixels and its path as
        // their title, although only the first found it through the map and the second is merely
        // its duplicate.
        for (int n : {first, second}) {
            CAPTURE(n);
            CHECK((LayoutItemAt(n)->flags & ITEM_SIZE_CHANGED));
            CHECK(LayoutItemAt(n)->jobRecord.pixelWidth == 52);
            REQUIRE(LayoutItemAt(n)->title);
            CHECK(std::string(LayoutItemAt(n)->title) == rendered);
        }
        FreeLayoutCompositionBuffer();
        FreeRenderedPageMap();
        DeleteFileA(rendered.c_str());
    }
    CropMarks = savedMarks;
    Finish = savedFinish;
    gOutputResolution[0] = savedResolution[0], gOutputResolution[1] = savedResolution[1];
    // Run after either section, so that the origin, run state and page record left by processing
    // do not reach the next test.
    gLayoutOriginPx[0] = gLayoutOriginPx[1] = 0;
    gLayoutRunState = 0;
    gStopRequested = 0;
    memset(&gJobRecord, 0, sizeof gJobRecord);
    memset(&gJobHeader, 0, sizeof gJobHeader);
}

// The missing file is noticed only when its first row is needed. The items are therefore placed so
// that the page begins with rows of the readable one alone, and the failure has to come at a known
// row.
TEST_CASE("an item whose raster cannot be opened ends the composition", "[composition]") {
    gResourceInstance = GetModuleHandleA(nullptr);
    ScratchLayout layout;
    std::string present = WritePpm("qm_layout_present.ppm", 8, 4);
    int a = AddTestItem(8, 4, present), b = AddTestItem(8, 4, "C:\\no\\such\\folder\\gone.tif");
    for (int n : {a, b}) {
        LayoutItem* item = LayoutItemAt(n);
        char path[256];
        lstrcpynA(path, item->path, sizeof path);
        // Only a file that exists can be identified. The missing one gets its row size by hand, 8
        // pixels x 4 bytes, so that the setup below accepts it and the failure is left to the
        // composition.
        if (n == a) REQUIRE(IdentifyJobFile(path, &item->jobHeader, &item->jobRecord, &gJobPageInfo, &item->pageExtent, 0));
        else item->jobRecord.bytesPerRow = 32;
    }
    LayoutItemAt(b)->x = 10;
    // Two rows lower than the first item, so rows 0 and 1 need only the readable file and row 2 is
    // the first to need the missing one. The page is 10 + 8 = 18 pixels by 2 + 4 = 6 rows.
    LayoutItemAt(b)->y = 2;
    gCurrentLayout->widestRowBytes = 32;
    int32_t savedColorBlind = ColorBlind;
    ColorBlind = 0;
    REQUIRE(SetUpLayoutJobRecord(18, 6));
    MessageBoxRecorder boxes;
    LineRecorder lines;
    gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
    std::vector<uint8_t> row(18 * 4);
    // Rows above the missing item compose; its first row fails the page.
    CHECK(ComposeLayoutBand(row.data(), 0) == 1);
    CHECK(ComposeLayoutBand(row.data(), 1) == 1);
    // Rasters are opened when their first row comes up: after two rows one item is open and the
    // other has not been touched.
    CHECK((LayoutItemAt(a)->flags & ITEM_RASTER_OPEN));
    CHECK(gCurrentLayout->openItems == 1);
    CHECK(ComposeLayoutBand(row.data(), 2) == 0);
    // The failed item is marked as done, and the composition returns 0 for the whole page, not
    // just for this item's part of it.
    CHECK((LayoutItemAt(b)->flags & ITEM_RASTER_DONE));
    CHECK(boxes.Saw(IDS_READ_ERROR));
    // The reset has to clear both marks, bring the count of open items back to 0 and leave -1 as
    // the item's plane handle.
    ResetItemRenderState(0, 1);
    CHECK(gCurrentLayout->openItems == 0);
    CHECK_FALSE((LayoutItemAt(a)->flags & (ITEM_RASTER_OPEN | ITEM_RASTER_DONE)));
    CHECK(LayoutItemAt(a)->band.planes[0] == -1);
    FreeLayoutCompositionBuffer();
    // Only the first item's header was filled by IdentifyJobFile, so only that one is freed.
    FreeJobHeader(&LayoutItemAt(a)->jobHeader);
    ColorBlind = savedColorBlind;
    DeleteFileA(present.c_str());
    memset(&gJobRecord, 0, sizeof gJobRecord);
    memset(&gJobHeader, 0, sizeof gJobHeader);
}

// Sending rows unconverted needs all of this at once: every item printer-ready, the same plane
// count throughout, no TIFF-printer run, and an output that takes printer rows. TIFF output, 331,
// qualifies only when it is sent directly.
TEST_CASE("a layout of printer-ready rasters is sent without conversion", "[composition]") {
    ScratchLayout layout;
    int16_t savedType = OutputType, savedDirect = LayoutDirect;
    int32_t savedTiffPrinter = gTiffPrinterJob;
    // Each refused case differs from an accepted one in a single value, so a failure points at the
    // condition that broke.
    struct Case {
        const char* name;
        int16_t outputType, direct;
        int32_t tiffPrinter;
        uint32_t secondKind;
        int16_t secondPlanes;
        int ready;
    } cases[] = {
        {"printer output, all printer-ready", 334, 0, 0, JOB_PRINTER_READY, 4, 1},
        {"RTL output, all printer-ready", 333, 0, 0, JOB_PRINTER_READY, 4, 1},
        {"TIFF output sent directly", 331, 1, 0, JOB_PRINTER_READY, 4, 1},
        {"TIFF output converted", 331, 0, 0, JOB_PRINTER_READY, 4, 0},
        {"a TIFF-printer run", 334, 0, 1, JOB_PRINTER_READY, 4, 0},
        {"one raster among them", 334, 0, 0, JOB_RASTER, 4, 0},
        {"another plane count", 334, 0, 0, JOB_PRINTER_READY, 6, 0},
    };
    int a = AddTestItem(10, 10), b = AddTestItem(10, 10);
    for (const Case& c : cases) {
        CAPTURE(c.name);
        OutputType = c.outputType;
        LayoutDirect = c.direct;
        gTiffPrinterJob = c.tiffPrinter;
        LayoutItemAt(a)->jobRecord.kind = JOB_PRINTER_READY;
        LayoutItemAt(a)->jobHeader.planes = 4;
        LayoutItemAt(b)->jobRecord.kind = c.secondKind;
        LayoutItemAt(b)->jobHeader.planes = c.secondPlanes;
        CHECK(CheckLayoutPrinterReady() == c.ready);
    }
    OutputType = savedType;
    LayoutDirect = savedDirect;
    gTiffPrinterJob = savedTiffPrinter;
}

namespace {
// The status starts at -1, so a close with status 0 cannot be confused with no close at all.
struct PageOutputHooks {
    int opens = 0, closes = 0, rows = 0, lastStatus = -1;
} gPageHooks;
// Answers 1 for an opened job, so the page goes on to its rows without a real output behind it.
int RecordPageOpen(int, int) {
    gPageHooks.opens++;
    return 1;
}
void RecordPageClose(int status, int) {
    gPageHooks.closes++;
    gPageHooks.lastStatus = status;
}
// Counts the calls and looks at none of the row's contents; the 1 lets the page carry on.
int RecordPageRow(PlaneRow*, int, int, int, int, int, int) {
    gPageHooks.rows++;
    return 1;
}
} // namespace

// The opener, closer and row writer are replaced by counting functions, and one small page is
// rendered through RenderLayoutPage. The job must be opened once and closed once, with status 0,
// by the page itself.
TEST_CASE("a composed page closes the output job it opened", "[composition]") {
    gResourceInstance = GetModuleHandleA(nullptr);
    ScratchLayout layout;
    std::string a = WritePpm("qm_layout_close_a.ppm", 8, 4), b = WritePpm("qm_layout_close_b.ppm", 6, 3);
    int first = AddTestItem(8, 4, a), second = AddTestItem(6, 3, b);
    for (int n : {first, second}) {
        LayoutItem* item = LayoutItemAt(n);
        char path[256];
        lstrcpynA(path, item->path, sizeof path);
        REQUIRE(IdentifyJobFile(path, &item->jobHeader, &item->jobRecord, &gJobPageInfo, &item->pageExtent, 0));
    }
    // The second image begins at 10 and is 6 wide, which makes the page 16 pixels wide; the first
    // gives it its 4 rows.
    LayoutItemAt(second)->x = 10;
    gCurrentLayout->widestRowBytes = 32;
    int32_t savedColorBlind = ColorBlind;
    int16_t savedType = OutputType;
    OutputJobOpener savedOpener = gOutputJobOpener;
    OutputJobCloser savedCloser = gOutputJobCloser;
    PrinterBandWriter savedWriter = gPrinterBandWriter;
    ColorBlind = 0;
    OutputType = OUTPUT_PRINTER; // printer
    gConvertRun = 0;
    gStopRequested = 0;
    // The counters are global, so they are reset before the counting functions are put in place.
    gPageHooks = PageOutputHooks();
    gOutputJobOpener = RecordPageOpen;
    gOutputJobCloser = RecordPageClose;
    gPrinterBandWriter = RecordPageRow;
    MessageBoxRecorder boxes;
    LineRecorder lines;
    REQUIRE(SetUpLayoutJobRecord(16, 4));
    CHECK(RenderLayoutPage() == 1);
    CHECK(gPageHooks.opens == 1);
    CHECK(gPageHooks.closes == 1);
    CHECK(gPageHooks.lastStatus == 0);
    // A lower bound, the page's four rows: the test does not tie the writer to exactly one call a
    // row.
    CHECK(gPageHooks.rows >= 4);
    // Put back before any cleaning up, so that nothing after the page is still sent to the
    // counting functions.
    gOutputJobOpener = savedOpener;
    gOutputJobCloser = savedCloser;
    gPrinterBandWriter = savedWriter;
    FreeLayoutCompositionBuffer();
    for (int n : {first, second}) FreeJobHeader(&LayoutItemAt(n)->jobHeader);
    ColorBlind = savedColorBlind;
    OutputType = savedType;
    gStopRequested = 0;
    DeleteFileA(a.c_str());
    DeleteFileA(b.c_str());
    memset(&gJobRecord, 0, sizeof gJobRecord);
    memset(&gJobHeader, 0, sizeof gJobHeader);
}


// Printer-ready files are written, identified as real items and composed row by row, then compared
// with planes the test sets bit by bit. The page keeps its width in pixels here, 24, and only the
// planes double.
TEST_CASE("a printer-ready page in a widening mode places its items two dots a pixel", "[composition]") {
    // Two items side by side, the second at pixel 13: on a page that marks
    // two-bit dots (or a double-width file's) each pixel is two dots,
    // so the second item starts at dot 26 and every item copies its whole
    // row of dots; on a plain page the places are the dots.
    int16_t savedPrecise = PreciseLayoutPlacement, savedPlanes = gPlaneCount;
    int32_t savedReady = gLayoutPrinterReady, savedContone = gContoneRendering;
    JobRecord savedRecord = gJobRecord;
    JobHeader savedHeader = gJobHeader;
    struct Case {
        const char* name;
        uint32_t pageFlags, itemFlags, readyFormat;
        int shift;
    } cases[] = {
        {"a plain page of plain items", 0, 0, 0, 0},
        {"two-bit dots", JOBHDR_TWO_BIT_DOTS, JOBHDR_TWO_BIT_DOTS, 0, 1},
        {"a Roland file's double width", JOBHDR_PRINTER_FORMAT_27, JOBHDR_PRINTER_FORMAT_27, JOBREADY_ROLAND_FILE, 1},
        {"an HP file's double width", JOBHDR_PRINTER_FORMAT_27, JOBHDR_PRINTER_FORMAT_27, JOBREADY_HP_FILE, 1},
    };
    // The items end at 12 and 13 + 10 = 23, inside the 24-pixel page. Place 13 is no multiple of
    // 8, widened or not, so the second item has to be shifted by bits in every case.
    const int widths[2] = {12, 10}, xs[2] = {0, 13}, seeds[2] = {0x5A, 0xC3}, lines = 3, pageWidth = 24;
    for (const Case& c : cases) {
        CAPTURE(c.name);
        ScratchLayout layout;
        PreciseLayoutPlacement = 1;
        gLayoutPrinterReady = 1;
        gContoneRendering = 0;
        gPlaneCount = 4;
        std::string paths[2];
        int32_t widest = 0;
        for (int k = 0; k < 2; k++) {
            // The file's rows are stored in dots: 12 pixels are 2 bytes a plane, or 3 bytes when
            // each pixel is two dots.
            int dots = widths[k] << c.shift;
            paths[k] = WriteTempFile(k ? "qm_widened_b.rtl" : "qm_widened_a.rtl",
                                     ReadyStream(widths[k], lines, (dots + 7) / 8, seeds[k]));
            char file[MAX_PATH];
            lstrcpynA(file, paths[k].c_str(), sizeof file);
            int n = AddTestItem(widths[k], lines, paths[k]);
            LayoutItem* item = LayoutItemAt(n);
            REQUIRE(IdentifyJobFile(file, &item->jobHeader, &item->jobRecord, &gJobPageInfo, &gJobPageSize, 0));
            REQUIRE((item->jobRecord.kind & JOB_PRINTER_READY));
            // The identified width must still be in pixels although the rows hold twice as many
            // dots; the composition does the doubling from the flags.
            REQUIRE(item->jobRecord.pixelWidth == (uint32_t)widths[k]);
            // Identification fills the flags from the file, so the widening bits are replaced only
            // afterwards, and the other bits are kept.
            item->jobHeader.flags = (item->jobHeader.flags & ~(JOBHDR_TWO_BIT_DOTS | JOBHDR_PRINTER_FORMAT_27)) | c.itemFlags;
            item->jobHeader.readyFormat |= c.readyFormat;
            item->x = xs[k];
            item->y = 0;
            // Measured in dots, four planes at a byte each: 24 dots make 96 bytes, against 48 on a
            // plain page.
            widest = std::max(widest, (int32_t)(widths[k] << c.shift) * 4);
        }
        gCurrentLayout->widestRowBytes = widest;
        // Cleared after the items are identified and before planning, so the page record holds
        // only what is set here, the layout-page kind, size, planes and flags.
        memset(&gJobRecord, 0, sizeof gJobRecord);
        memset(&gJobHeader, 0, sizeof gJobHeader);
        gJobRecord.kind = JOB_LAYOUT_PAGE;
        gJobRecord.pixelWidth = pageWidth;
        gJobRecord.lines = lines;
        gJobHeader.planes = 4;
        gJobHeader.flags = c.pageFlags;
        std::vector<uint8_t> buffer(65536);
        REQUIRE(PlanLayoutBandBuffers(buffer.data(), (uint32_t)buffer.size()) == 1);
        size_t planeBytes = (size_t)((pageWidth << c.shift) + 7) / 8;
        for (int y = 0; y < lines; y++) {
            CAPTURE(y);
            std::vector<uint8_t> out(planeBytes * 4 + 1, 0xEE), want(planeBytes * 4 + 1, 0);
            want[planeBytes * 4] = 0xEE; // nothing written past the last plane
            for (int k = 0; k < 2; k++) {
                // Widened, the second item starts at dot 26: its first dot is bit 2 of byte 3,
                // mask 0x20, in each of the four planes.
                int first = xs[k] << c.shift, dots = widths[k] << c.shift;
                // Each row of a file repeats one byte, the seed plus 17 for each row down: 0x5A,
                // 0x6B and 0x7C in the first file. A row taken twice or out of order is therefore
                // noticed.
                uint8_t v = (uint8_t)(seeds[k] + 17 * y);
                for (int d = 0; d < dots && first + d < (pageWidth << c.shift); d++)
                    if ((v >> (7 - d % 8)) & 1)
                        for (int p = 0; p < 4; p++) want[p * planeBytes + (first + d) / 8] |= (uint8_t)(0x80 >> ((first + d) % 8));
            }
            REQUIRE(ComposeLayoutBand(out.data(), y) == 1);
            CHECK(out == want);
        }
        ResetItemRenderState(0, 1);
        gCurrentLayout->compositionBuffer = nullptr;
        for (const std::string& path : paths) DeleteFileA(path.c_str());
    }
    PreciseLayoutPlacement = savedPrecise, gPlaneCount = savedPlanes;
    gLayoutPrinterReady = savedReady, gContoneRendering = savedContone;
    gJobRecord = savedRecord;
    gJobHeader = savedHeader;
}

// SetUpLayoutJobRecord derives the page's flags from the printer settings. The widening is
// recorded only if the rows go out as they are, to the printer, as RTL or as directly sent TIFF; a
// converted TIFF from the same printer stays plain.
TEST_CASE("the composed page records the printer's widening when its rows are sent as they are", "[composition]") {
    gResourceInstance = GetModuleHandleA(nullptr);
    int16_t savedPrinter = Printer, savedModel = HPModel, savedDouble = HPDoubleWidth, savedType = OutputType,
            savedDirect = LayoutDirect;
    int savedRoland = gRolandFlags;
    // The last value is the widening bit expected in the page header, and it also stands for the
    // width: any bit doubles 18 pixels to 36, none leaves them.
    struct Case {
        const char* name;
        int16_t printer, model, doubleWidth, outputType, direct;
        int roland;
        uint32_t flags;
    } cases[] = {
        {"HP 5000 double width to the printer", PRINTER_HP, HP_5000, 1, OUTPUT_PRINTER, 0, 0, JOBHDR_PRINTER_FORMAT_27},
        {"HP 5000 double width as RTL", PRINTER_HP, HP_5000, 1, OUTPUT_RTL, 0, 0, JOBHDR_PRINTER_FORMAT_27},
        {"HP 5000 double width, TIFF sent directly", PRINTER_HP, HP_5000, 1, OUTPUT_TIFF, 1, 0, JOBHDR_PRINTER_FORMAT_27},
        {"HP 5000 double width converted to TIFF", PRINTER_HP, HP_5000, 1, OUTPUT_TIFF, 0, 0, 0},
        {"HP 5000 without double width", PRINTER_HP, HP_5000, 0, OUTPUT_PRINTER, 0, 0, 0},
        {"another HP model", PRINTER_HP, HP_2000, 1, OUTPUT_PRINTER, 0, 0, 0},
        {"Roland variable dots", PRINTER_ROLAND, 0, 0, 334, 0, 0x40, JOBHDR_TWO_BIT_DOTS},
        {"Roland without", PRINTER_ROLAND, 0, 0, 334, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        ScratchLayout layout;
        AddTestItem(8, 4);
        gCurrentLayout->widestRowBytes = 32;
        Printer = c.printer, HPModel = c.model, HPDoubleWidth = c.doubleWidth, OutputType = c.outputType;
        LayoutDirect = c.direct, gRolandFlags = c.roland;
        REQUIRE(SetUpLayoutJobRecord(18, 6));
        // The other header flags are masked out, so the check also proves that the second widening
        // bit is not set by mistake.
        CHECK((gJobHeader.flags & (JOBHDR_PRINTER_FORMAT_27 | JOBHDR_TWO_BIT_DOTS)) == c.flags);
        CHECK(RowWidening(&gJobHeader) == (c.flags ? 1 : 0));
        // A page of ink rows is set up in the printer's dots.
        CHECK(gJobRecord.pixelWidth == (c.flags ? 36u : 18u));
        CHECK(gJobRecord.bytesPerRow == gJobRecord.pixelWidth * 4);
        FreeLayoutCompositionBuffer();
    }
    {
        // Variable dots of an error-diffused run are one pixel a dot.
        ScratchLayout layout;
        AddTestItem(8, 4);
        gCurrentLayout->widestRowBytes = 32;
        int32_t savedNormal = gHostScreeningNormal;
        Printer = PRINTER_ROLAND, OutputType = OUTPUT_PRINTER, LayoutDirect = 0, gRolandFlags = 0x40, gHostScreeningNormal = 1;
        REQUIRE(SetUpLayoutJobRecord(18, 6));
        // The page is still marked as two-bit dots, but its width stays at 18: the flag alone does
        // not decide the width, the screening has a say in it.
        CHECK((gJobHeader.flags & JOBHDR_TWO_BIT_DOTS));
        CHECK(gJobRecord.pixelWidth == 18u);
        FreeLayoutCompositionBuffer();
        gHostScreeningNormal = savedNormal;
    }
    {
        // A page past 4 GB keeps the largest data length the record holds; a
        // widened page gets there sooner. A row past the records' reach is
        // refused as more than the composition has memory for.
        struct Size {
            const char* name;
            int roland;
            int32_t width, length;
            int ok;
            uint32_t rowBytes, dataLength;
        } sizes[] = {
            {"plain, below 4 GB", 0, 40000, 20000, 1, 160000, 3200000000u},
            {"widened past 4 GB", 0x40, 40000, 20000, 1, 320000, 0xFFFFFFFFu},
            {"plain, a row of 1.2 GB", 0, 300000000, 6, 1, 1200000000u, 0xFFFFFFFFu},
            {"widened, a row of 2.4 GB", 0x40, 300000000, 6, 0, 0, 0},
        };
        for (const Size& c : sizes) {
            CAPTURE(c.name);
            ScratchLayout layout;
            AddTestItem(8, 4);
            gCurrentLayout->widestRowBytes = 32;
            Printer = PRINTER_ROLAND, OutputType = OUTPUT_PRINTER, LayoutDirect = 0, gRolandFlags = c.roland;
            MessageBoxRecorder boxes;
            REQUIRE(SetUpLayoutJobRecord(c.width, c.length) == c.ok);
            CHECK(boxes.Saw(IDS_MEMORY_ALLOCATION_ABORT) == !c.ok);
            // A refused setup leaves no record worth comparing; only its return value and message
            // count.
            if (c.ok) {
                CHECK(gJobRecord.bytesPerRow == c.rowBytes);
                CHECK(gJobRecord.dataLength == c.dataLength);
            }
            FreeLayoutCompositionBuffer();
        }
    }
    Printer = savedPrinter, HPModel = savedModel, HPDoubleWidth = savedDouble, OutputType = savedType;
    LayoutDirect = savedDirect, gRolandFlags = savedRoland;
    memset(&gJobRecord, 0, sizeof gJobRecord);
    memset(&gJobHeader, 0, sizeof gJobHeader);
}

TEST_CASE("a page of ink rows in a widening mode widens its items to the printer's dots", "[composition]") {
    // Two RGB items side by side, the second at pixel 13, of pixels that all
    // differ: a page in a widening mode holds the plain page's row with every
    // pixel two (or four) times, and an item's read slot holds whole widened
    // rows. Variable dots of an error-diffused run are one pixel a dot.
    int32_t savedReady = gLayoutPrinterReady, savedContone = gContonePrinter, savedNormal = gHostScreeningNormal;
    int32_t savedColorBlind = ColorBlind, savedPrinting = gPagePrinting;
    JobRecord savedRecord = gJobRecord;
    JobHeader savedHeader = gJobHeader;
    gLayoutPrinterReady = gContonePrinter = 0;
    ColorBlind = 0;
    gPagePrinting = 0;
    const int widths[2] = {12, 10}, xs[2] = {0, 13}, lines = 3, pageWidth = 24;
    std::string paths[2];
    for (int k = 0; k < 2; k++) {
        std::string ppm = "P6\n" + std::to_string(widths[k]) + " " + std::to_string(lines) + "\n255\n";
        // The step of 7 is odd, so the values repeat only after 256 samples; neither file has more
        // than 108, and no two samples of a file are equal.
        for (int i = 0; i < widths[k] * lines * 3; i++) ppm += (char)(7 * i + 40 * k + 3);
        paths[k] = WriteTempFile(k ? "qm_inkwide_b.ppm" : "qm_inkwide_a.ppm", ppm);
    }
    // The page's rows at the given flags, page width and error diffusion.
    auto compose = [&](uint32_t flags, int width, int normal, std::vector<std::vector<uint8_t>>* rows,
                       int32_t* bandBytes) {
        ScratchLayout layout;
        gHostScreeningNormal = normal;
        for (int k = 0; k < 2; k++) {
            char file[MAX_PATH];
            lstrcpynA(file, paths[k].c_str(), sizeof file);
            LayoutItem* item = LayoutItemAt(AddTestItem(widths[k], lines, paths[k]));
            REQUIRE(IdentifyJobFile(file, &item->jobHeader, &item->jobRecord, &gJobPageInfo, &gJobPageSize, 0));
            item->x = xs[k];
            item->y = 0;
        }
        // Given for the plain width even on a widened page. The planner has to allow for the
        // widening itself, which the checks on the item's band size rely on.
        gCurrentLayout->widestRowBytes = widths[0] * 4;
        memset(&gJobRecord, 0, sizeof gJobRecord);
        memset(&gJobHeader, 0, sizeof gJobHeader);
        gJobRecord.kind = JOB_LAYOUT_PAGE;
        gJobRecord.pixelWidth = (uint32_t)width;
        gJobRecord.lines = lines;
        gJobHeader.planes = 4;
        gJobHeader.flags = flags;
        std::vector<uint8_t> buffer(65536);
        REQUIRE(PlanLayoutBandBuffers(buffer.data(), (uint32_t)buffer.size()) == 1);
        *bandBytes = LayoutItemAt(0)->bandBytes;
        rows->clear();
        for (int y = 0; y < lines; y++) {
            std::vector<uint8_t> out((size_t)width * 4 + 1, 0xEE);
            REQUIRE(ComposeLayoutBand(out.data(), y) == 1);
            CHECK(out.back() == 0xEE); // nothing written past the page's row
            out.pop_back();
            rows->push_back(out);
        }
        // The headers filled by IdentifyJobFile are freed while the layout still holds the items;
        // the reset and the pointer follow, before the local buffer goes.
        for (int k = 0; k < 2; k++) FreeJobHeader(&LayoutItemAt(k)->jobHeader);
        ResetItemRenderState(0, 1);
        gCurrentLayout->compositionBuffer = nullptr;
    };
    std::vector<std::vector<uint8_t>> plain;
    int32_t plainBytes = 0;
    compose(0, pageWidth, 0, &plain, &plainBytes);
    // The file's rows have three bytes a pixel, 36 for the wider item, while the page's rows have
    // four.
    uint32_t rowBytes = (uint32_t)widths[0] * 3;
    CHECK(plainBytes % rowBytes == 0);
    CHECK(plain[1][13 * 4] != 0); // the second item is drawn at its place
    // Each widening flag doubles the pixels, so both together give four copies, a shift of 2. In
    // an error-diffused run the two-bit dots do not count and the shift is 0.
    struct Case {
        const char* name;
        uint32_t flags;
        int normal, shift;
    } cases[] = {
        {"HP double width", JOBHDR_PRINTER_FORMAT_27, 0, 1},
        {"variable dots", JOBHDR_TWO_BIT_DOTS, 0, 1},
        {"double width and variable dots", JOBHDR_PRINTER_FORMAT_27 | JOBHDR_TWO_BIT_DOTS, 0, 2},
        {"variable dots, error diffused", JOBHDR_TWO_BIT_DOTS, 1, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        JobHeader flagged{};
        flagged.flags = c.flags;
        // Set before the question, since the answer for two-bit dots depends on it and not on the
        // header alone.
        gHostScreeningNormal = c.normal;
        CHECK(InkRowWidening(&flagged) == c.shift);
        std::vector<std::vector<uint8_t>> wide;
        int32_t bytes = 0;
        compose(c.flags, pageWidth << c.shift, c.normal, &wide, &bytes);
        // The band must hold whole rows after widening, 72 bytes each at two copies and 144 at
        // four, and at least one of them.
        CHECK(bytes % (rowBytes << c.shift) == 0);
        CHECK(bytes >= (int32_t)(rowBytes << c.shift));
        for (int y = 0; y < lines; y++) {
            CAPTURE(y);
            std::vector<uint8_t> want;
            // Repeats the whole four-byte pixel, not its single bytes: pixel 13, at byte 52 of the
            // plain row, is expected from byte 208 on when there are four copies.
            for (int p = 0; p < pageWidth; p++)
                for (int copy = 0; copy < (1 << c.shift); copy++)
                    want.insert(want.end(), plain[y].begin() + p * 4, plain[y].begin() + p * 4 + 4);
            CHECK(wide[y] == want);
        }
    }
    for (const std::string& path : paths) DeleteFileA(path.c_str());
    gLayoutPrinterReady = savedReady, gContonePrinter = savedContone, gHostScreeningNormal = savedNormal;
    ColorBlind = savedColorBlind, gPagePrinting = savedPrinting;
    gJobRecord = savedRecord;
    gJobHeader = savedHeader;
}

// The same item is composed on a plain page and on a double-width one, and the wide rows are
// rebuilt from the plain ones: margin and image twice, both mark bands once.
TEST_CASE("a round-dot item in a widening mode widens its image alone, its dots staying the printer's dots",
          "[composition]") {
    // The registration dot is made in the printer's dots: on a page of ink
    // rows in a widening mode the item's left mark band stays as stamped,
    // its image is widened and its right mark band follows the widened
    // image, in the mark rows (the dots) and the image rows alike.
    int32_t savedReady = gLayoutPrinterReady, savedContone = gContonePrinter, savedNormal = gHostScreeningNormal;
    int32_t savedColorBlind = ColorBlind, savedPrinting = gPagePrinting, savedSpace[4];
    memcpy(savedSpace, CropMarkSpace, sizeof savedSpace);
    int16_t savedMarks = CropMarks, savedStyle = CropCutOrCorner, savedBox = CropBox;
    CutMarkBitmapCache savedCache = gCutMarkBitmapCache;
    JobRecord savedRecord = gJobRecord;
    JobHeader savedHeader = gJobHeader;
    gLayoutPrinterReady = gContonePrinter = gHostScreeningNormal = 0;
    ColorBlind = 0;
    gPagePrinting = 0;
    CropMarks = 1, CropCutOrCorner = CUT_STYLE_CIRCLES, CropBox = 0;
    // With no extra space around the marks, each side band is exactly as wide as the dot, which
    // the checks on the bands depend on.
    memset(CropMarkSpace, 0, sizeof CropMarkSpace);
    // A dot of 8 x 4 pixels, every pixel's inks of its own.
    const int dotWidth = 8, dotRows = 4;
    std::vector<uint8_t> dot(dotWidth * dotRows * 4);
    for (size_t i = 0; i < dot.size(); i++) dot[i] = (uint8_t)(i * 5 + 1);
    // The cache is filled by hand so that the dot drawn is the test's own. It points into the
    // local vector, so the saved cache has to be back in place before that goes out of scope.
    memset(&gCutMarkBitmapCache, 0, sizeof gCutMarkBitmapCache);
    gCutMarkBitmapCache.dot = dot.data();
    gCutMarkBitmapCache.widths[MARK_DOT] = dotWidth;
    gCutMarkBitmapCache.rows[MARK_DOT] = dotRows;
    // On the plain page the item takes 2 + 8 + 12 + 8 = 30 of the 40 pixels, which leaves blank
    // pixels on its right to be checked as well.
    const int width = 12, lines = 3, x0 = 2, pageWidth = 40;
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(lines) + "\n255\n";
    for (int i = 0; i < width * lines * 3; i++) ppm += (char)(7 * i + 3);
    std::string path = WriteTempFile("qm_rounddot.ppm", ppm);
    CutMarkSettings marks{};
    // The page's rows at the given flags and page width.
    auto compose = [&](uint32_t flags, int pagePixels, std::vector<std::vector<uint8_t>>* rows) {
        ScratchLayout layout;
        char file[MAX_PATH];
        lstrcpynA(file, path.c_str(), sizeof file);
        LayoutItem* item = LayoutItemAt(AddTestItem(width, lines, path));
        REQUIRE(IdentifyJobFile(file, &item->jobHeader, &item->jobRecord, &gJobPageInfo, &gJobPageSize, 0));
        item->x = x0;
        item->y = 0;
        // The settings are loaded first and the active bit is added afterwards, before the bands
        // are worked out for the image's size.
        LoadCutMarkSettings(&item->cutMarks);
        item->cutMarks.flags |= CUTMARK_ACTIVE;
        ComputeItemCutMarks(&item->cutMarks, width, lines, 0, 0, 0, 0);
        marks = item->cutMarks;
        // The widest row counts the side bands as well as the image, and the page's height below
        // includes the bands above and under it.
        gCurrentLayout->widestRowBytes = (width + marks.horizontalBands) * 4;
        memset(&gJobRecord, 0, sizeof gJobRecord);
        memset(&gJobHeader, 0, sizeof gJobHeader);
        gJobRecord.kind = JOB_LAYOUT_PAGE;
        gJobRecord.pixelWidth = (uint32_t)pagePixels;
        gJobRecord.lines = (uint32_t)(lines + marks.verticalBands);
        gJobHeader.planes = 4;
        gJobHeader.flags = flags;
        std::vector<uint8_t> buffer(65536);
        REQUIRE(PlanLayoutBandBuffers(buffer.data(), (uint32_t)buffer.size()) == 1);
        rows->clear();
        for (int y = 0; y < (int)gJobRecord.lines; y++) {
            std::vector<uint8_t> out((size_t)pagePixels * 4 + 1, 0xEE);
            REQUIRE(ComposeLayoutBand(out.data(), y) == 1);
            CHECK(out.back() == 0xEE); // nothing written past the page's row
            out.pop_back();
            rows->push_back(out);
        }
        FreeJobHeader(&LayoutItemAt(0)->jobHeader);
        ResetItemRenderState(0, 1);
        gCurrentLayout->compositionBuffer = nullptr;
    };
    std::vector<std::vector<uint8_t>> plain, wide;
    compose(0, pageWidth, &plain);
    // The comparison means nothing without round dots in both side bands, so this is required
    // before the wide page is composed.
    REQUIRE(marks.roundDots);
    REQUIRE(marks.leftBand == dotWidth);
    REQUIRE(marks.rightBand == dotWidth);
    compose(JOBHDR_PRINTER_FORMAT_27, pageWidth * 2, &wide);
    int32_t left = marks.leftBand, right = marks.rightBand;
    auto pixels = [](const std::vector<uint8_t>& row, int from, int count) {
        return std::vector<uint8_t>(row.begin() + from * 4, row.begin() + (from + count) * 4);
    };
    int dotRowsSeen = 0;
    for (size_t y = 0; y < plain.size(); y++) {
        CAPTURE(y);
        // In the plain row the left dot lies at pixels 2 to 9, the image at 10 to 21 and the right
        // dot at 22 to 29.
        std::vector<uint8_t> leftDot = pixels(plain[y], x0, left), rightDot = pixels(plain[y], x0 + left + width, right);
        // Counts the rows that have any ink in the left band. Without this, blank bands on both
        // pages would compare as equal and hide a missing dot.
        if (std::any_of(leftDot.begin(), leftDot.end(), [](uint8_t v) { return v != 0; })) dotRowsSeen++;
        // The item's place doubles, so its left dot starts at 4 and keeps its 8 pixels. The image
        // follows from 12 to 35 with every pixel twice, the right dot from 36 to 43, and the rest
        // of the 80 pixels is blank.
        std::vector<uint8_t> want((size_t)x0 * 2 * 4, 0);
        want.insert(want.end(), leftDot.begin(), leftDot.end());
        for (int p = 0; p < width; p++)
            for (int copy = 0; copy < 2; copy++) {
                std::vector<uint8_t> px = pixels(plain[y], x0 + left + p, 1);
                want.insert(want.end(), px.begin(), px.end());
            }
        want.insert(want.end(), rightDot.begin(), rightDot.end());
        want.resize((size_t)pageWidth * 2 * 4, 0);
        CHECK(wide[y] == want);
    }
    CHECK(dotRowsSeen == 2 * dotRows); // the top and bottom dots are drawn
    DeleteFileA(path.c_str());
    gCutMarkBitmapCache = savedCache;
    memcpy(CropMarkSpace, savedSpace, sizeof savedSpace);
    CropMarks = savedMarks, CropCutOrCorner = savedStyle, CropBox = savedBox;
    gLayoutPrinterReady = savedReady, gContonePrinter = savedContone, gHostScreeningNormal = savedNormal;
    ColorBlind = savedColorBlind, gPagePrinting = savedPrinting;
    gJobRecord = savedRecord;
    gJobHeader = savedHeader;
}
