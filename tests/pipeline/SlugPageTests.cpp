// Slug pages: the slug texts, the template's type size, the strip's size
// rules, the capture file's bytes and its loading into the layout items, and
// the slugs rendered through the interpreter compared with Ghostscript's
// rendering of the same PostScript.
#include <windows.h>
#include <catch2/catch.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "layout/LayoutModel.h"
#include "pipeline/InterpreterHost.h"
#include "pipeline/JobFile.h"
#include "pipeline/SlugPage.h"
#include "pipeline/WorkerThreads.h"
#include "queue/Queue.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include "shell/TimeTexts.h"
#include "support/LineRecorder.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestFiles.h"

namespace {

// A layout of n items in memory, made current for the test's life.
struct SlugLayout {
    // Value-initialised to zero, so fields such as openItems and bandRowTable have a known start
    // before the code under test fills them.
    LayoutState state{};
    LayoutItem* items;
    // A default member initialiser runs before the constructor's body, so this holds the previous
    // layout and not the one the body installs.
    LayoutState* saved = gCurrentLayout;
    explicit SlugLayout(int n) {
        // calloc gives zeroed items: no flags, no path and bandBytes 0 until a test sets them.
        items = (LayoutItem*)calloc((size_t)n, sizeof(LayoutItem));
        state.itemCount = (int16_t)n;
        state.items = items;
        gCurrentLayout = &state;
    }
    // The global pointer goes back before the items are freed, so gCurrentLayout does not point at
    // released memory. Tests that declare SlugLayout after SlugSettings have the layout taken down
    // first.
    ~SlugLayout() {
        gCurrentLayout = saved;
        free(items);
    }
    // Writes path, name offset, flags and page width, and leaves the item's other fields as they
    // were. It returns the item so that a caller can set one more field in the same statement, as
    // the tests do with bandBytes and jobRecord.kind. The flags are replaced, not added to.
    LayoutItem& Set(int n, const char* path, uint32_t flags = 0) {
        LayoutItem& item = items[n];
        snprintf(item.path, sizeof item.path, "%s", path);
        const char* slash = strrchr(path, '\\');
        // Index of the first character after the last backslash: for "C:\Jobs\p.tif" the backslash
        // is at 7, so the name starts at 8. The field is one byte, so it can express offsets up to
        // 255. A path without a backslash is all name and gives 0.
        item.nameOffset = (uint8_t)(slash ? slash - path + 1 : 0);
        item.flags = flags;
        // Hundredths of a point: 612 pt, which makes a slug 612 pixels wide at 72 dpi and 2550 at
        // 300 dpi. The rendering tests rely on both numbers.
        item.pageExtent.width = 61200;
        return item;
    }
};

// The slug settings a case changes, put back afterwards.
struct SlugSettings {
    // These initialisers copy the globals before the constructor's body overwrites them. A setting
    // that a test changes has to be saved here and put back in the destructor, or its value
    // reaches the tests that run later.
    int16_t slugs = Slugs, time = SlugTime, upper = SlugUpper, environment = SlugEnvironment, comment = SlugComment,
            layouts = SlugLayouts, ct = UseCTHeaderName, rtl = SlugsAboveRTL;
    int32_t height = SlugHeight, gap = SlugGap, margin = SlugMargin, flags = gSlugFlags, px = gSlugHeightPx;
    uint32_t resolution[2] = {gOutputResolution[0], gOutputResolution[1]};
    // The character arrays are copied into strings, so later writes into the arrays do not alter
    // the saved text.
    std::string path = SlugPath, line = SlugCommentLine, env = LastEnvFile, lib = LibPath, temp = TemporaryDirectory;
    SlugSettings() {
        gResourceInstance = GetModuleHandleA(nullptr);
        Slugs = 1;
        SlugTime = SlugUpper = SlugEnvironment = SlugComment = UseCTHeaderName = 0;
        SlugPath[0] = SlugCommentLine[0] = LastEnvFile[0] = 0;
        // 260 gives one slug per image; the tests also use 259 for the layout's own slug alone and
        // 261 for both.
        SlugLayouts = 260;
        SlugHeight = 600;
        SlugGap = 0;
        // -1 stands for no old margin. With another value ComputeSlugHeight would turn the margin
        // into a gap, as the strip height test shows.
        SlugMargin = -1;
        gSlugFlags = 0;
        gJobRecord.state = 0;
        // At 300 dpi the 600 set above (6 pt) is 600 / 7200 * 300 = 25 pixels, the strip height
        // that recurs in the tests.
        gOutputResolution[0] = gOutputResolution[1] = 300;
    }
    ~SlugSettings() {
        Slugs = slugs, SlugTime = time, SlugUpper = upper, SlugEnvironment = environment, SlugComment = comment;
        SlugLayouts = layouts, UseCTHeaderName = ct, SlugsAboveRTL = rtl;
        SlugHeight = height, SlugGap = gap, SlugMargin = margin, gSlugFlags = flags, gSlugHeightPx = px;
        gOutputResolution[0] = resolution[0], gOutputResolution[1] = resolution[1];
        // Writing back is bounded by the array's size and ends the text with a zero; "%s" keeps a
        // percent sign in a saved path from being read as a format.
        snprintf(SlugPath, sizeof SlugPath, "%s", path.c_str());
        snprintf(SlugCommentLine, sizeof SlugCommentLine, "%s", line.c_str());
        snprintf(LastEnvFile, sizeof LastEnvFile, "%s", env.c_str());
        snprintf(LibPath, sizeof LibPath, "%s", lib.c_str());
        snprintf(TemporaryDirectory, sizeof TemporaryDirectory, "%s", temp.c_str());
        gJobRecord.state = 0;
    }
};

// Has the signature of gLocalTimeSource, so it can take the place of the clock. The structure is
// cleared first so that the milliseconds are zero too. Weekdays count from Sunday as 0, so 6 is a
// Saturday and agrees with the day given.
void FixedTime(SYSTEMTIME* time) {
    memset(time, 0, sizeof *time);
    time->wYear = 2026, time->wMonth = 12, time->wDay = 26, time->wDayOfWeek = 6;
    time->wHour = 9, time->wMinute = 5, time->wSecond = 7;
}

// Lowest byte first, as the capture file stores its numbers. The shift is done on the unsigned
// value, so -1 becomes four FF bytes.
void Put32(std::string& s, int32_t v) {
    for (int i = 0; i < 4; i++) s += (char)((uint32_t)v >> (8 * i));
}
void Put16(std::string& s, int16_t v) {
    s += (char)(v & 0xFF);
    s += (char)((uint16_t)v >> 8);
}
// Reads what Put32 writes. The top byte is made unsigned before its shift, because a byte of 80
// hex or more moved into the sign bit of an int would overflow; FF FF FF FF reads as -1. There is
// no bounds check, so callers compare the size first.
int32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return (int32_t)(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24);
}

std::string CaptureHeader(int items, int version = 1) {
    // The signature is taken with an explicit length of 8, without a terminator. With 4 zero
    // bytes, four 16-bit numbers and 28 zero bytes the header is 8 + 4 + 8 + 28 = 48 bytes; the
    // version lies at 12 and the item count at 18.
    std::string h("KVL Slug", 8);
    h.append(4, '\0');
    Put16(h, (int16_t)version);
    Put16(h, 0);
    Put16(h, 0);
    Put16(h, (int16_t)items);
    h.append(28, '\0');
    return h;
}

// A record and its rows (row r of the record filled with fill + r).
std::string CaptureRecord(int item, int first, int last, int width, int pageCount = 0, int page = 0, int fill = 1,
                          int rows = -1) {
    // The record's head is 36 bytes: item at 0, page count at 4, page at 6, zeros from 8 to 23,
    // then first line at 24, last line at 28 and width at 32. Tests that read a capture file use
    // the same offsets.
    std::string r;
    Put32(r, item);
    Put16(r, (int16_t)pageCount);
    Put16(r, (int16_t)page);
    Put16(r, 0);
    Put16(r, 0);
    for (int i = 0; i < 3; i++) Put32(r, 0);
    Put32(r, first);
    Put32(r, last);
    Put32(r, width);
    if (rows < 0) rows = last - first + 1;
    // Four bytes a pixel, one each for C, M, Y and K. A row is filled with one value, so a single
    // byte read back tells which record and which row it came from.
    for (int y = 0; y < rows; y++) r.append((size_t)width * 4, (char)(fill + y));
    return r;
}

// Gives a view of the stored record, not a copy.
const SlugCaptureRecord& RecordOf(const LayoutItem& item) { return *(const SlugCaptureRecord*)item.slugRecord; }

} // namespace

TEST_CASE("slug texts name the file, page, tile, time, setup file and comment", "[slug]") {
    SlugSettings settings;
    // With the clock fixed, the text SlugText makes can be compared with one formed here
    // beforehand.
    gLocalTimeSource = FixedTime;
    SYSTEMTIME now;
    FixedTime(&now);
    char when[64];
    // The expected time goes through the same formatter, so the "time" case tests that the time is
    // joined on after two blanks, not how the formatter words it.
    FormatDateTime(when, 31, 1, &now);
    struct Case {
        const char* name;
        const char* path;
        // Row and column count from 0 and are printed one higher: row 1, column 2 reads "row 2,
        // column 3". Page and tile already count from 1 and are printed as passed. A page count of
        // 0 or a tile count of 0 or 1 leaves its part out.
        int pageCount, page, tiles, tile, row, column;
        // "0" puts the bare file name in the slug and "1" the whole path.
        const char* slugPath;
        int upper, time, environment, cutExtension;
        const char* comment;
        // The expected texts are the inside of a PostScript string: parentheses and backslashes
        // carry a backslash, and bytes outside 32 to 126 become three octal digits, so E9 hex is
        // \351 and a tab \011.
        std::string expected;
    } cases[] = {
        {"the example", "C:\\Jobs\\Poster.TIF", 3, 2, 0, 0, 0, 0, "0", 0, 0, 0, 0, "", "poster.tif (page 2 of 3)"},
        {"one page", "C:\\Jobs\\Poster.TIF", 0, 1, 0, 0, 0, 0, "0", 0, 0, 0, 0, "", "poster.tif"},
        {"whole path, backslashes doubled", "C:\\Jobs\\Poster.TIF", 0, 1, 0, 0, 0, 0, "1", 0, 0, 0, 0, "",
         "c:\\\\jobs\\\\poster.tif"},
        {"upper case", "C:\\Jobs\\Poster.TIF", 3, 2, 0, 0, 0, 0, "0", 1, 0, 0, 0, "", "POSTER.TIF (PAGE 2 OF 3)"},
        {"tiles", "C:\\Jobs\\Poster.TIF", 0, 1, 6, 5, 1, 2, "0", 0, 0, 0, 0, "",
         "poster.tif (tile 5 of 6 - row 2, column 3)"},
        {"one tile is no tiling", "C:\\Jobs\\Poster.TIF", 0, 1, 1, 1, 0, 0, "0", 0, 0, 0, 0, "", "poster.tif"},
        {"extension cut", "C:\\Jobs\\Poster.TIF", 0, 1, 0, 0, 0, 0, "0", 0, 0, 0, 1, "", "poster"},
        {"time", "C:\\Jobs\\Poster.TIF", 0, 1, 0, 0, 0, 0, "0", 0, 1, 0, 0, "", std::string("poster.tif  ") + when},
        {"no setup file", "C:\\Jobs\\Poster.TIF", 0, 1, 0, 0, 0, 0, "0", 0, 0, 1, 0, "",
         "poster.tif  Printer setup file: (none)"},
        {"comment", "C:\\Jobs\\Poster.TIF", 0, 1, 0, 0, 0, 0, "0", 0, 0, 0, 0, "Proof 3", "poster.tif  Proof 3"},
        {"comment kept in its case", "C:\\Jobs\\Poster.TIF", 0, 1, 0, 0, 0, 0, "0", 0, 0, 0, 0, "Proof", "poster.tif  Proof"},
        // Texts are escaped: a name or comment never ends the string early.
        {"parentheses in the name", "C:\\Jobs\\a(b).tif", 0, 1, 0, 0, 0, 0, "0", 0, 0, 0, 0, "", "a\\(b\\).tif"},
        {"a name that would run code", "C:\\Jobs\\x)show(y.tif", 0, 1, 0, 0, 0, 0, "0", 0, 0, 0, 0, "",
         "x\\)show\\(y.tif"},
        {"a comment with a backslash", "C:\\Jobs\\p.tif", 0, 1, 0, 0, 0, 0, "0", 0, 0, 0, 0, "C:\\proofs (x)",
         "p.tif  C:\\\\proofs \\(x\\)"},
        {"bytes outside 32-126", "C:\\Jobs\\caf\xe9.tif", 0, 1, 0, 0, 0, 0, "0", 0, 0, 0, 0, "tab\there",
         "caf\\351.tif  tab\\011here"},
        {"all parts, upper case", "C:\\Jobs\\Poster.TIF", 3, 2, 4, 1, 0, 0, "0", 1, 0, 1, 0, "ok",
         "POSTER.TIF (PAGE 2 OF 3) (TILE 1 OF 4 - ROW 1, COLUMN 1)  PRINTER SETUP FILE: (NONE)  OK"},
    };
    SlugLayout layout(1);
    for (const Case& c : cases) {
        CAPTURE(c.name);
        layout.Set(0, c.path);
        snprintf(SlugPath, sizeof SlugPath, "%s", c.slugPath);
        SlugUpper = (int16_t)c.upper;
        SlugTime = (int16_t)c.time;
        SlugEnvironment = (int16_t)c.environment;
        // The switch follows the text, so a case without a comment tests the option off rather
        // than an empty comment switched on.
        SlugComment = c.comment[0] ? 1 : 0;
        snprintf(SlugCommentLine, sizeof SlugCommentLine, "%s", c.comment);
        gSlugFlags = c.cutExtension ? SLUG_CUT_EXTENSION : 0;
        char out[512];
        SlugText(0, out, sizeof out, c.pageCount, c.page, c.tiles, c.tile, c.row, c.column);
        CHECK(std::string(out) == c.expected);
    }
    // Catch2 runs the test case from its start once for each of the two sections, so the table
    // above is checked before both of them. The settings its last row leaves (upper case, setup
    // file and comment on) are why the sections set the options anew.
    SECTION("the setup file's name") {
        std::string folder = MakeScratchFolder("slugenv");
        std::string env = folder + "Proof Setup.env";
        WriteFileContents(env, "x");
        snprintf(LastEnvFile, sizeof LastEnvFile, "%s", env.c_str());
        SlugEnvironment = 1;
        SlugComment = 0;
        SlugUpper = 0;
        SlugTime = 0;
        gSlugFlags = 0;
        layout.Set(0, "C:\\Jobs\\p.tif");
        char out[512];
        SlugText(0, out, sizeof out, 0, 1, 0, 0, 0, 0);
        CHECK(std::string(out) == "p.tif  Printer setup file: Proof Setup.env");
        RemoveFolderTree(folder);
    }
    SECTION("a short buffer holds whole escapes only") {
        SlugTime = SlugEnvironment = SlugComment = SlugUpper = 0;
        gSlugFlags = 0;
        // Each parenthesis of the name needs two bytes when escaped. With 10 bytes allowed, four
        // escapes take 8 and the terminator 1; a fifth would need 11, so the text stops there and
        // one byte stays unused, rather than ending in a lone backslash.
        layout.Set(0, "C:\\Jobs\\(((((((((((.tif");
        char out[12];
        // The array is longer than the size passed on the next line, and the filler at index 10
        // shows whether the function wrote past its limit.
        memset(out, 'z', sizeof out);
        SlugText(0, out, 10, 0, 1, 0, 0, 0, 0);
        CHECK(std::string(out) == "\\(\\(\\(\\(");
        CHECK(out[10] == 'z');
    }
    // Takes the fixed clock away again, so tests that run later do not read its time.
    gLocalTimeSource = nullptr;
}

// The slot to be filled is the number with the blanks before it. In "   10 ptsize" that is five
// characters, so "8.50" fits with one blank left over and the length stays the same. In "10
// ptsize" it is two, so "12.00" moves the rest up by three.
TEST_CASE("the type size goes before the template's markers", "[slug]") {
    struct Case {
        const char* name;
        std::string text;
        // In hundredths of a point and written with two decimals: 850 becomes "8.50".
        int32_t height;
        std::string expected;
    } cases[] = {
        {"shorter value: blanks fill", "   10 ptsize\r", 850, "8.50  ptsize\r"},
        {"longer value: the rest moves up", "10 ptsize\n20 setwid\n", 1200, "12.00 ptsize\n12.00 setwid\n"},
        {"a dot is no digit: a later line", "12.5 ptsize\r\n 7 ptsize\r\n", 850, "12.5 ptsize\r\n8.50 ptsize\r\n"},
        {"an empty line part is passed over", "ptsize\n9 ptsize", 600, "ptsize\n6.00 ptsize"},
        {"names and comments are not numbers", "/ptsize {} def % 10 ptsize\n4 ptsize", 600,
         "/ptsize {} def % 10 ptsize\n6.00 ptsize"},
        {"no marker: nothing changes", "10 size\n", 600, "10 size\n"},
        {"only the first of each", "1 ptsize\n2 ptsize\n3 setwid\n4 setwid\n", 600,
         "6.00 ptsize\n2 ptsize\n6.00 setwid\n4 setwid\n"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        std::vector<char> text(c.text.begin(), c.text.end());
        // The added 64 bytes are room for the text to grow. The function gets the text length and
        // the capacity as separate arguments, so the zeros here are not taken for template text.
        text.resize(text.size() + 64);
        int32_t length = SetSlugTypeSize(text.data(), (int32_t)c.text.size(), (int32_t)text.size(), c.height);
        // The result is the new length, or -1 when the text does not fit. It has to be checked
        // before the cast to size_t below, which would turn -1 into a huge length.
        REQUIRE(length >= 0);
        CHECK(std::string(text.data(), (size_t)length) == c.expected);
    }
    char tight[] = "1 ptsize";
    // "1" would become "6.00", three characters more, so the 8 bytes would have to be 11.
    CHECK(SetSlugTypeSize(tight, 8, 8, 600) == -1); // no room to grow
}

TEST_CASE("the slug strip's height and reserved space", "[slug]") {
    SlugSettings settings;
    struct Case {
        const char* name;
        int slugs;
        int32_t height, margin, gap, resolution;
        // inForce is the type height after limiting to 600 to 14400; pixels is the result with the
        // gap included; gapAfter is SlugGap after the call. For a height of 1200 and a gap of 720
        // at 300 dpi the pixels are 50 + 30 = 80.
        int32_t inForce, pixels, gapAfter;
    } cases[] = {
        {"6 pt at 300 dpi", 1, 600, -1, 0, 300, 600, 25, 0},
        {"0 reads as 6 pt", 1, 0, -1, 0, 300, 600, 25, 0},
        {"raised to 600", 1, 100, -1, 0, 300, 600, 25, 0},
        {"lowered to 14400", 1, 20000, -1, 0, 300, 14400, 600, 0},
        {"off: 0, clamped still", 0, 20000, -1, 0, 300, 14400, 0, 0},
        {"the gap adds", 1, 1200, -1, 720, 300, 1200, 50 + 30, 720},
        {"the old margin becomes the gap", 1, 600, 30, 0, 300, 600, 25 + 30, 720},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        Slugs = (int16_t)c.slugs;
        SlugHeight = c.height;
        // Margin and gap are set in each pass because ComputeSlugHeight rewrites them.
        SlugMargin = c.margin;
        SlugGap = c.gap;
        gOutputResolution[0] = gOutputResolution[1] = (uint32_t)c.resolution;
        CHECK(ComputeSlugHeight() == c.pixels);
        CHECK(gSlugHeightInForce == c.inForce);
        // An old margin is in pixels: 30 at 300 dpi is 7.2 pt, stored as 720. The margin then
        // becomes -1, so that a second call does not convert it again.
        CHECK(SlugGap == c.gapAfter);
        CHECK(SlugMargin == -1);
    }
    SlugLayout layout(2);
    layout.Set(0, "C:\\a.tif");
    layout.Set(1, "C:\\b.tif");
    // Set by hand, so these checks depend on the rule for reserving space and not on the last case
    // of the table.
    gSlugHeightPx = 25;
    Slugs = 1;
    SlugLayouts = 259;
    CHECK(GetSlugReservedHeight() == 0); // one slug over the layout
    SlugLayouts = 260;
    CHECK(GetSlugReservedHeight() == 25);
    SlugLayouts = 261;
    CHECK(GetSlugReservedHeight() == 25);
    // With one of the two images removed, a single image is left. Its slug then needs space of its
    // own even under 259, which reserved none for two images.
    layout.items[1].flags = ITEM_REMOVED;
    SlugLayouts = 259;
    CHECK(GetSlugReservedHeight() == 25); // one image: its own slug
}

TEST_CASE("captured bands become a record and its rows, centred in the strip", "[slug]") {
    SlugSettings settings;
    // A whole copy, because the cases change the lines and the pixel width of the global job
    // record that the band writer reads.
    JobRecord savedRecord = gJobRecord;
    std::string path = TempFilePath("slugcap");
    struct Case {
        const char* name;
        int32_t heightInForce; // 1/100 pt at 300 dpi
        int32_t lines, width;
        // The end is exclusive and comes first: {40, 20} holds rows 20 to 39.
        std::vector<std::pair<int, int>> bands; // (end, start) as the device gives them
        int32_t first, last;
    } cases[] = {
        // 19.2 pt at 300 dpi is 80 pixels: 60 rows go in from row 10.
        {"60 rows in a strip of 80", 1920, 60, 3, {{20, 0}, {40, 20}, {60, 40}}, 10, 69},
        {"a page as high as its strip", 600, 25, 2, {{25, 0}}, 0, 24},
        {"a page higher than its strip", 600, 30, 2, {{16, 0}, {30, 16}}, 0, 29},
        {"a last band past the page's end", 600, 25, 2, {{16, 0}, {32, 16}}, 0, 24},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        // CREATE_ALWAYS empties the file, so a case does not see the bytes of the one before. The
        // handle shares nothing, which is why it is closed before the file is read back.
        gSlugCaptureFile = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        REQUIRE(gSlugCaptureFile != INVALID_HANDLE_VALUE);
        memset(&gSlugCaptureRecord, 0, sizeof gSlugCaptureRecord);
        gSlugCaptureRecord.item = 4;
        gSlugCaptureRecord.pageCount = 3;
        gSlugCaptureRecord.page = 1;
        // Marks the next band as the page's first. The record's head must be written once, before
        // the rows, and its line range is worked out from the page and strip heights.
        gSlugCaptureStarting = 1;
        gSlugHeightInForce = c.heightInForce;
        gJobRecord.lines = (uint32_t)c.lines;
        gJobRecord.pixelWidth = (uint32_t)c.width;
        for (auto band : c.bands) {
            int rows = band.first - band.second;
            std::vector<uint8_t> data((size_t)rows * c.width * 4);
            for (int y = 0; y < rows; y++)
                for (int x = 0; x < c.width * 4; x++) data[(size_t)y * c.width * 4 + x] = (uint8_t)(band.second + y);
            // The bands go in page order and their rows are appended to the file. Where they run
            // past the page, as with 16 + 16 rows for 25 lines, the surplus 7 rows are not
            // written.
            CHECK(WriteSlugBandLines(band.first, band.second, data.data()) == 1);
        }
        CloseHandle(gSlugCaptureFile);
        gSlugCaptureFile = INVALID_HANDLE_VALUE;
        std::vector<uint8_t> bytes = ReadFileBytes(path);
        int32_t rows = c.last - c.first + 1;
        // This file has no 48-byte header, as the test calls the band writer directly. For 60 rows
        // of 3 pixels it holds 36 + 60 * 12 = 756 bytes.
        REQUIRE(bytes.size() == 36 + (size_t)rows * c.width * 4);
        std::vector<uint8_t> head(bytes.begin(), bytes.begin() + 36);
        CHECK(Get32(head, 0) == 4);
        CHECK((head[4] | head[5] << 8) == 3);
        CHECK((head[6] | head[7] << 8) == 1);
        for (size_t at = 8; at < 24; at++) CHECK(head[at] == 0);
        CHECK(Get32(head, 24) == c.first);
        CHECK(Get32(head, 28) == c.last);
        CHECK(Get32(head, 32) == c.width);
        // The bytes of page row y were set to y, so this finds a lost, repeated or misplaced row,
        // also where two bands meet.
        for (int32_t y = 0; y < rows; y++) CHECK(bytes[36 + (size_t)y * c.width * 4] == (uint8_t)y);
    }
    SECTION("a failed write marks the record") {
        WriteFileContents(path, "");
        // A handle opened for reading alone makes the write fail without needing a full disk. The
        // file has to exist for OPEN_EXISTING, hence the empty file written first.
        gSlugCaptureFile = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        memset(&gSlugCaptureRecord, 0, sizeof gSlugCaptureRecord);
        gSlugCaptureStarting = 1;
        gJobRecord.lines = 25;
        gJobRecord.pixelWidth = 2;
        std::vector<uint8_t> data(25 * 8);
        CHECK(WriteSlugBandLines(25, 0, data.data()) == 0);
        // The item number doubles as the error mark, so a record whose rows were not written
        // cannot be taken for an image's slug.
        CHECK(gSlugCaptureRecord.item == SLUG_ITEM_NONE);
        CloseHandle(gSlugCaptureFile);
        gSlugCaptureFile = INVALID_HANDLE_VALUE;
    }
    DeleteFileA(path.c_str());
    gJobRecord = savedRecord;
}

TEST_CASE("a capture file loads into the layout items", "[slug]") {
    SlugSettings settings;
    MessageBoxRecorder boxes;
    LineRecorder lines;
    std::string path = TempFilePath("slugload");
    gSlugHeightPx = 25;
    // Three images and the slug item.
    SlugLayout layout(4);
    // One megabyte is far more than a slug here needs, so the limit on rows has no effect until a
    // section lowers it.
    for (int i = 0; i < 3; i++) layout.Set(i, ("C:\\Jobs\\p" + std::to_string(i) + ".tif").c_str()).bandBytes = 1 << 20;
    // The slug item carries the capture file's path, and the loader gets the file through it.
    // Being flagged as removed, it does not count as an image.
    layout.Set(3, path.c_str(), ITEM_SLUG | ITEM_REMOVED);
    std::string good = CaptureHeader(4) + CaptureRecord(-1, 0, 24, 4, 0, 0, 10) + CaptureRecord(0, 0, 24, 3, 0, 0, 20) +
                       CaptureRecord(1, 2, 21, 5, 0, 0, 30) + CaptureRecord(2, 0, 24, 3, 0, 0, 40);

    SECTION("both: the layout's slug goes to the slug item, each image keeps its own") {
        SlugLayouts = 261;
        WriteFileContents(path, good);
        // The result is the number of layout items, not of slugs stored: it is 4 as well in the
        // sections where some items get none.
        CHECK(LoadSlugCapture(0) == 4);
        CHECK(lines.lines.empty());
        const SlugCaptureRecord& layoutSlug = RecordOf(layout.items[3]);
        // The file marks the layout's slug with -1; once loaded, the record carries the index of
        // the slug item, here 3.
        CHECK(layoutSlug.item == 3);
        // The offset leads to the rows and not to the record: 48 bytes of file header and 36 of
        // record head.
        CHECK(layoutSlug.offset == 48 + 36);
        CHECK(layoutSlug.rowBytes == 16);
        CHECK(layoutSlug.size == 25 * 16);
        CHECK(layout.items[3].jobRecord.pixelWidth == 4);
        CHECK(layout.items[3].jobRecord.lines == 25);
        const SlugCaptureRecord& second = RecordOf(layout.items[1]);
        CHECK(second.item == 1);
        CHECK(second.firstLine == 2);
        CHECK(second.lastLine == 21);
        CHECK(second.rowBytes == 20);
        CHECK(second.size == 20 * 20);
        std::vector<uint8_t> bytes = ReadFileBytes(path);
        CHECK(bytes[(size_t)second.offset] == 30);
        // The last byte belongs to the last of 20 rows, filled with 30 + 19. With the check before
        // it, this ties offset and size to the right record.
        CHECK(bytes[(size_t)second.offset + second.size - 1] == 30 + 19);
        CHECK(RecordOf(layout.items[2]).item == 2);
    }
    SECTION("layout: only the layout's slug is stored") {
        SlugLayouts = 259;
        WriteFileContents(path, good);
        CHECK(LoadSlugCapture(0) == 4);
        CHECK(RecordOf(layout.items[3]).item == 3);
        for (int i = 0; i < 3; i++) CHECK(RecordOf(layout.items[i]).item == SLUG_ITEM_NONE);
    }
    SECTION("job: the layout's slug is passed over") {
        SlugLayouts = 260;
        WriteFileContents(path, good);
        CHECK(LoadSlugCapture(0) == 4);
        CHECK(RecordOf(layout.items[3]).item == SLUG_ITEM_NONE);
        for (int i = 0; i < 3; i++) CHECK(RecordOf(layout.items[i]).item == i);
    }
    SECTION("rows limited to the item's share of the composition buffer") {
        SlugLayouts = 260;
        // 125 bytes hold ten rows of 12 bytes, and the 5 left over are not used, so the size is
        // cut to 120. Item 1 has rows of 20 bytes, so its 10 bytes hold none and it gets no slug.
        layout.items[0].bandBytes = 12 * 10 + 5; // ten rows of 3 pixels
        layout.items[1].bandBytes = 10;          // not one row
        WriteFileContents(path, good);
        CHECK(LoadSlugCapture(1) == 4);
        CHECK(RecordOf(layout.items[0]).size == 120);
        CHECK(RecordOf(layout.items[1]).item == SLUG_ITEM_NONE);
        // With 0 the limit is off and the size is worked out again from the file: 25 rows of 12
        // bytes. The cut made by the earlier call does not stick.
        CHECK(LoadSlugCapture(0) == 4);
        CHECK(RecordOf(layout.items[0]).size == 25 * 12);
    }
    SECTION("an identical copy takes its source's slug") {
        SlugLayouts = 260;
        layout.items[2].flags |= ITEM_DUPLICATE;
        layout.items[2].duplicateOf = 0;
        // The file has a record for item 0 alone. Item 2 shares its rows through the same offset
        // but keeps its own index in its record.
        WriteFileContents(path, CaptureHeader(4) + CaptureRecord(0, 0, 24, 3));
        CHECK(LoadSlugCapture(0) == 4);
        CHECK(RecordOf(layout.items[2]).item == 2);
        CHECK(RecordOf(layout.items[2]).offset == RecordOf(layout.items[0]).offset);
    }
    SECTION("the slug rows of an item for its band") {
        SlugLayouts = 260;
        WriteFileContents(path, good);
        uint8_t* buffer = AllocSlugItemBuffer(1, 7);
        REQUIRE(buffer);
        CHECK(RecordOf(layout.items[1]).size == 20 * 20);
        CHECK(layout.state.openItems == 1);
        // The row table starts 7 * 8 = 56 bytes into the buffer, so the second argument decides
        // how much room lies before it. Table and buffer are one allocation.
        CHECK(layout.state.bandRowTable == buffer + 7 * 8);
        FreeSlugItemBuffer(buffer);
        // Items count from 0, so 4 is one past the last of the four.
        CHECK(AllocSlugItemBuffer(4, 7) == nullptr); // no such item
    }
    SECTION("the page of a multipage item") {
        SlugLayouts = 260;
        layout.items[0].flags |= ITEM_MULTIPAGE;
        layout.items[0].pageCount = 3;
        // Pages count from 0 here, and three records share item 0. The record for item 1 comes
        // last to show that reading goes on after the pages of a multipage item.
        WriteFileContents(path, CaptureHeader(4) + CaptureRecord(0, 0, 1, 2, 3, 0, 50) + CaptureRecord(0, 0, 1, 2, 3, 1, 60) +
                                    CaptureRecord(0, 0, 1, 2, 3, 2, 70) + CaptureRecord(1, 0, 1, 2, 0, 0, 80));
        uint32_t savedPage = gJobPageInfo.currentPage;
        for (uint32_t page = 0; page < 3; page++) {
            gJobPageInfo.currentPage = page;
            CHECK(LoadSlugCapture(0) == 4);
            std::vector<uint8_t> bytes = ReadFileBytes(path);
            CHECK(bytes[(size_t)RecordOf(layout.items[0]).offset] == 50 + 10 * page);
            CHECK(RecordOf(layout.items[1]).item == 1);
        }
        gJobPageInfo.currentPage = 7; // no record of that page: the first stays
        // When no record has the current page, the item keeps the first one, filled with 50,
        // instead of going without a slug.
        CHECK(LoadSlugCapture(0) == 4);
        CHECK(ReadFileBytes(path)[(size_t)RecordOf(layout.items[0]).offset] == 50);
        gJobPageInfo.currentPage = savedPage;
    }
    SECTION("damaged files give 259 at once") {
        SlugLayouts = 260;
        struct Bad {
            const char* name;
            std::string bytes;
        } bad[] = {
            {"an item beyond the layout", CaptureHeader(4) + CaptureRecord(5, 0, 1, 2)},
            {"a negative first line", CaptureHeader(4) + CaptureRecord(0, -40, 1, 2, 0, 0, 1, 2)},
            {"a first line after the last", CaptureHeader(4) + CaptureRecord(0, 9, 3, 2, 0, 0, 1, 2)},
            {"rows past the file's end", CaptureHeader(4) + CaptureRecord(0, 0, 1000000, 2, 0, 0, 1, 2)},
            {"a huge width", CaptureHeader(4) + CaptureRecord(0, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 1, 0)},
            {"no width", CaptureHeader(4) + CaptureRecord(0, 0, 1, 0)},
            {"a foreign file", std::string(48, 'x')},
            {"a short header", CaptureHeader(4).substr(0, 30)},
            {"version 2", CaptureHeader(4, 2)},
            {"an item below -1", CaptureHeader(4) + CaptureRecord(-3, 0, 1, 2)},
        };
        for (const Bad& b : bad) {
            CAPTURE(b.name);
            // State and recorded lines are cleared for each case, so a message can come from this
            // file's damage and not from the one before.
            gJobRecord.state = 0;
            lines.lines.clear();
            WriteFileContents(path, b.bytes);
            LoadSlugCapture(0);
            bool said = false;
            for (const RecordedLine& line : lines.lines) said = said || line.text.find("Job title error!") == 0;
            CHECK(said);
        }
        gJobRecord.state = 0;
        // Without the slug flag there is no item to take the capture file from, and that too must
        // be reported.
        layout.items[3].flags = 0; // no slug item
        lines.lines.clear();
        LoadSlugCapture(0);
        CHECK_FALSE(lines.lines.empty());
    }
    gJobRecord.state = 0;
    DeleteFileA(path.c_str());
}

namespace {

// Ghostscript's rendering (CMYK, 8 bits a sample) of a slug job: the template
// with its type size, the text as a hex string, a page 612 x 6 pt.
std::vector<uint8_t> RenderSlugWithGs(const std::string& text, int dpi, int* width, int* height) {
    std::string prologue = ReadFileContents(BuildPath("Lib\\kvlslug.ps"));
    for (const char* marker : {"10 ptsize", "10 setwid"}) {
        // Replaces the first "10" of each marker, the size the template carries, with 6 pt. It is
        // done apart from SetSlugTypeSize, so an error there would show as a difference between
        // the renderings.
        size_t at = prologue.find(marker);
        if (at != std::string::npos) prologue.replace(at, 2, "6.00");
    }
    std::string hex;
    char digits[3];
    // A hex string needs no escapes, so the reference does not depend on the escaping that
    // SlugText does. The character is taken as unsigned: E9 hex gives "e9", where a negative char
    // would print eight digits.
    for (unsigned char c : text) snprintf(digits, sizeof digits, "%02x", c), hex += digits;
    std::string job = WriteTempFile("slugref.ps", prologue + "<" + hex + "> show showpage end\n");
    std::string out = TempFilePath("slugref");
    char command[2048];
    snprintf(command, sizeof command,
             "/usr/bin/gs -q -dSAFER -dNOPAUSE -sDEVICE=pamcmyk32 -r%d -dDEVICEWIDTHPOINTS=612 -dDEVICEHEIGHTPOINTS=6 "
             "-dFIXEDMEDIA -o '%s' '%s' >/dev/null 2>&1",
             dpi, UnixPath(out).c_str(), UnixPath(job).c_str());
    std::vector<uint8_t> pixels;
    // An empty result means the rendering failed. Width and height are then untouched, so the
    // caller starts them at 0 and its size checks fail.
    if (system(command) != 0) return pixels;
    std::string pam = ReadFileContents(out);
    DeleteFileA(out.c_str());
    DeleteFileA(job.c_str());
    size_t end = pam.find("ENDHDR\n");
    if (end == std::string::npos) return pixels;
    sscanf(pam.c_str() + pam.find("WIDTH"), "WIDTH %d", width);
    sscanf(pam.c_str() + pam.find("HEIGHT"), "HEIGHT %d", height);
    // The samples follow the text header directly; 7 is the length of "ENDHDR" with its line end.
    pixels.assign(pam.begin() + (long)end + 7, pam.end());
    return pixels;
}

// The interpreter's run settings of a slug test, and a scratch temporary
// folder; all put back afterwards.
struct InterpreterSlugRun {
    int32_t memory[2] = {TotalMemory, VMMemory}, buffer = InitialBuffer, printer = Printer;
    std::string folder;
    // The destructor does not put back LibPath and TemporaryDirectory, which are set below;
    // SlugSettings saves and restores those. A test therefore has to create its SlugSettings
    // before this object.
    explicit InterpreterSlugRun(const char* name) {
        TotalMemory = 64;
        VMMemory = 16;
        InitialBuffer = 1024;
        Printer = PRINTER_HP;
        gStopRequested = 0;
        folder = MakeScratchFolder(name);
        // The real Lib folder, so the interpreter and the Ghostscript reference start from the
        // same template.
        snprintf(LibPath, sizeof LibPath, "%s", BuildPath("Lib").c_str());
        snprintf(TemporaryDirectory, sizeof TemporaryDirectory, "%s", folder.c_str());
    }
    ~InterpreterSlugRun() {
        RemoveFolderTree(folder);
        TotalMemory = memory[0], VMMemory = memory[1], InitialBuffer = buffer, Printer = printer;
    }
};

} // namespace

TEST_CASE("slugs rendered by the interpreter equal Ghostscript's rendering of the same text", "[slug][interpreter]") {
    SlugSettings settings;
    MessageBoxRecorder boxes;
    LineRecorder lines;
    InterpreterSlugRun run("slugrender");
    SlugComment = 1;
    snprintf(SlugCommentLine, sizeof SlugCommentLine, "%s", "C:\\proofs");
    SlugLayouts = 260;
    // The height in use comes from this call, so it must follow the settings and precede the
    // rendering: 6 pt at 300 dpi are 25 rows.
    ComputeSlugHeight();
    SlugLayout layout(3);
    // The second name would end the PostScript string and run "show" if it were put in without
    // escapes. The rendering shows that it is printed as text.
    const char* names[] = {"a(b).tif", "x)show(y.tif", "plain.tif"};
    for (int i = 0; i < 3; i++) layout.Set(i, (std::string("C:\\Jobs\\") + names[i]).c_str());

    const char* path = RenderSlugPage(3);
    // These notes are kept for the next assertion, so they stand before the REQUIRE to explain a
    // missing path.
    for (const RecordedLine& line : lines.lines) UNSCOPED_INFO(line.text);
    for (const RecordedBox& box : boxes.boxes) UNSCOPED_INFO(box.textId << " " << box.captionId << " " << box.extraText);
    REQUIRE(path);
    CHECK(boxes.boxes.empty());
    CHECK((gSlugFlags & SLUG_CAPTURING) == 0);
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    REQUIRE(bytes.size() > 48);
    // Nine bytes, to include the zero that follows the eight characters of the signature.
    CHECK(std::string((const char*)bytes.data(), 9) == std::string("KVL Slug", 9));
    CHECK((bytes[12] | bytes[13] << 8) == 1);
    CHECK((bytes[18] | bytes[19] << 8) == 3);
    size_t at = 48;
    for (int i = 0; i < 3; i++) {
        CAPTURE(names[i]);
        // The head must lie wholly in the file before Get32 reads it, and likewise the rows before
        // they are copied.
        REQUIRE(at + 36 <= bytes.size());
        CHECK(Get32(bytes, at) == i);
        int32_t first = Get32(bytes, at + 24), last = Get32(bytes, at + 28), width = Get32(bytes, at + 32);
        CHECK(first == 0);
        CHECK(last == 24); // 6 pt at 300 dpi
        CHECK(width == 2550);
        at += 36;
        size_t rowBytes = (size_t)width * 4, rows = (size_t)(last - first + 1);
        REQUIRE(at + rows * rowBytes <= bytes.size());
        int gsWidth = 0, gsHeight = 0;
        // The text goes in unescaped, with the two blanks that SlugText puts before a comment.
        std::vector<uint8_t> want = RenderSlugWithGs(std::string(names[i]) + "  C:\\proofs", 300, &gsWidth, &gsHeight);
        REQUIRE(gsWidth == width);
        REQUIRE(gsHeight == (int)rows);
        REQUIRE(want.size() == rows * rowBytes);
        std::vector<uint8_t> got(bytes.begin() + (long)at, bytes.begin() + (long)(at + rows * rowBytes));
        size_t inked = 0;
        // Every fourth byte from 3 is a pixel's black value. Two blank strips would be equal too,
        // so this count shows that there is text to compare.
        for (size_t p = 3; p < got.size(); p += 4) inked += got[p] != 0;
        CHECK(inked > 100); // the text is there
        CHECK(got == want);
        at += rows * rowBytes;
    }
    // Ending exactly at the file's size shows that no further record or padding follows the three
    // slugs.
    CHECK(at == bytes.size());

    // The file loads back into the items.
    LayoutItem& slugItem = layout.Set(2, path, ITEM_SLUG | ITEM_REMOVED);
    (void)slugItem;
    CHECK(LoadSlugCapture(0) == 3);
    CHECK(RecordOf(layout.items[0]).item == 0);
    // 25 rows of 2550 pixels at 4 bytes are 255000. The items' bandBytes is 0 here, which does no
    // harm because the limit is off.
    CHECK(RecordOf(layout.items[1]).size == 25 * 2550 * 4);
}

TEST_CASE("slug pages that cannot be made are reported and give no file", "[slug]") {
    SlugSettings settings;
    MessageBoxRecorder boxes;
    LineRecorder lines;
    int32_t savedBuffer = InitialBuffer;
    std::string folder = MakeScratchFolder("slugfail");
    std::string lib = MakeScratchFolder("sluglib");
    snprintf(LibPath, sizeof LibPath, "%s", lib.substr(0, lib.size() - 1).c_str());
    snprintf(TemporaryDirectory, sizeof TemporaryDirectory, "%s", folder.c_str());
    SlugLayout layout(1);
    layout.Set(0, "C:\\Jobs\\p.tif");
    struct Case {
        const char* name;
        const char* template_; // null: no template file
        size_t size;           // bytes of filler when template_ is ""
        int32_t initialBuffer; // KB
        UINT text, caption;
    } cases[] = {
        {"no template", nullptr, 0, 1024, IDS_JOB_TITLE_ERROR, IDS_CAPTION_OPENING_FILE},
        {"an empty template", "", 0, 1024, IDS_JOB_TITLE_ERROR, IDS_CAPTION_OPENING_FILE},
        // 1000 + 19 + 512 bytes round up to 2 KB
        {"a template larger than the buffer", "", 1000, 1, IDS_JOB_TITLE_ERROR, IDS_CAPTION_MEMORY},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        gJobRecord.state = 0;
        boxes.boxes.clear();
        std::string path = lib + "kvlslug.ps";
        // The template of the case before must go, or the case without one would find it.
        DeleteFileA(path.c_str());
        // A null template writes no file, while "" with size 0 writes an empty one, so the two
        // cases stay apart though the message is the same.
        if (c.template_) WriteFileContents(path, std::string(c.template_) + std::string(c.size, ' '));
        InitialBuffer = c.initialBuffer;
        CHECK(RenderSlugPage(1) == nullptr);
        bool said = false;
        for (const RecordedBox& box : boxes.boxes) said = said || (box.textId == c.text && box.captionId == c.caption);
        CHECK(said);
        // A failed rendering must leave neither an open capture file nor the capturing flag
        // behind, or a later page could be taken for a slug.
        CHECK(gSlugCaptureFile == INVALID_HANDLE_VALUE);
        CHECK((gSlugFlags & SLUG_CAPTURING) == 0);
    }
    SECTION("no temporary folder to write in") {
        gJobRecord.state = 0;
        boxes.boxes.clear();
        snprintf(TemporaryDirectory, sizeof TemporaryDirectory, "%s", (folder + "missing\\").c_str());
        CHECK(RenderSlugPage(1) == nullptr);
        CHECK(boxes.Saw(IDS_JOB_TITLE_ERROR));
    }
    InitialBuffer = savedBuffer;
    RemoveFolderTree(folder);
    RemoveFolderTree(lib);
}

TEST_CASE("a layout's slugs: the layout's own first, then one per image", "[slug][interpreter]") {
    SlugSettings settings;
    MessageBoxRecorder boxes;
    LineRecorder lines;
    InterpreterSlugRun run("sluglayout");
    int32_t savedArea = CurrImageArea[0];
    // At 72 dpi a pixel is a point, so the widths can be read from the extents: 61200 gives 612.
    // The height has to be computed again after this change, which makes the strip 6 rows.
    gOutputResolution[0] = gOutputResolution[1] = 72;
    ComputeSlugHeight();
    // The layout's own slug takes its width from the image area, 720 pixels, and an image's slug
    // from that image's page extent. Item 1 is wider than the area and keeps its 864.
    CurrImageArea[0] = 72000; // 10 inches
    SlugLayout layout(4);
    for (int i = 0; i < 4; i++) layout.Set(i, ("C:\\Jobs\\p" + std::to_string(i) + ".tif").c_str());
    layout.items[1].pageExtent.width = 86400; // 12 inches
    layout.items[3].flags = ITEM_REMOVED;
    struct Case {
        int16_t layouts;
        std::vector<std::pair<int, int>> slugs; // item, width in pixels at 72 dpi
    } cases[] = {
        {261, {{-1, 720}, {0, 612}, {1, 864}, {2, 612}}},
        {259, {{-1, 720}}},
        {260, {{0, 612}, {1, 864}, {2, 612}}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.layouts);
        SlugLayouts = c.layouts;
        gJobRecord.state = 0;
        const char* path = RenderSlugPage(3);
        REQUIRE(path);
        std::vector<uint8_t> bytes = ReadFileBytes(path);
        size_t at = 48;
        for (auto slug : c.slugs) {
            REQUIRE(at + 36 <= bytes.size());
            CHECK(Get32(bytes, at) == slug.first);
            int32_t width = Get32(bytes, at + 32), rows = Get32(bytes, at + 28) - Get32(bytes, at + 24) + 1;
            // Two pixels of 4 bytes make 64 bits, so an odd width goes up by one: 613 would become
            // 614. The widths in this table are even and stay as they are.
            CHECK(width == (slug.second + 1) / 2 * 2); // rows padded to 64 bits
            CHECK(rows == 6);
            at += 36 + (size_t)width * 4 * rows;
        }
        CHECK(at == bytes.size());
        DeleteFileA(path);
    }
    CHECK(boxes.boxes.empty());
    CurrImageArea[0] = savedArea;
}

TEST_CASE("printer-ready items get slugs with SlugsAboveRTL or in a layout queue's spooler pass", "[slug][interpreter]") {
    SlugSettings settings;
    MessageBoxRecorder boxes;
    LineRecorder lines;
    InterpreterSlugRun run("slugrtl");
    int savedSpooler = gSpoolerEnabled;
    int32_t savedOption = gSpoolerQueueOption2;
    gOutputResolution[0] = gOutputResolution[1] = 72;
    SlugLayouts = 260;
    ComputeSlugHeight();
    SlugLayout layout(2);
    layout.Set(0, "C:\\Jobs\\image.tif");
    // The file is told to be printer-ready by the kind of its job record, set here by hand; the
    // extension in the path alone is not relied on.
    layout.Set(1, "C:\\Jobs\\ready.rtl").jobRecord.kind = JOB_PRINTER_READY;
    struct Case {
        int16_t aboveRtl;
        int spooler;
        int32_t option2;
        std::vector<int> items; // the items that got a slug
    } cases[] = {
        {0, 0, 0, {0}},
        {1, 0, 0, {0, 1}},
        {0, 1, 1, {0, 1}},
        {0, 1, 0, {0}},
        {0, 0, 1, {0}}, // the option counts in spooler passes only
    };
    for (const Case& c : cases) {
        CAPTURE(c.aboveRtl, c.spooler, c.option2);
        SlugsAboveRTL = c.aboveRtl;
        gSpoolerEnabled = c.spooler;
        gSpoolerQueueOption2 = c.option2;
        gJobRecord.state = 0;
        const char* path = RenderSlugPage(2);
        REQUIRE(path);
        std::vector<uint8_t> bytes = ReadFileBytes(path);
        std::vector<int> items;
        // Steps from head to head by the size of the rows and notes the item numbers. The loop
        // ends when fewer than 36 bytes are left.
        for (size_t at = 48; at + 36 <= bytes.size();) {
            items.push_back(Get32(bytes, at));
            int32_t width = Get32(bytes, at + 32), rows = Get32(bytes, at + 28) - Get32(bytes, at + 24) + 1;
            at += 36 + (size_t)width * 4 * rows;
        }
        // Comparing whole lists checks the order as well, and that an item did not get two slugs.
        CHECK(items == c.items);
        DeleteFileA(path);
    }
    CHECK(boxes.boxes.empty());
    gSpoolerEnabled = savedSpooler;
    gSpoolerQueueOption2 = savedOption;
}
