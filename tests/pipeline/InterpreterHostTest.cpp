// The interpreter host's text output, messages, device values and the job
// set-up texts of a RIP pass.
#include <windows.h>
#include <catch2/catch.hpp>
#include <cstring>
#include <string>
#include "pipeline/HostServices.h"
#include "pipeline/InterpreterHost.h"
#include "pipeline/JobFile.h"
#include "pipeline/RipPass.h"
#include "pipeline/WorkerThreads.h"
#include "platform/interp/Interp.h"
#include "layout/Tiling.h"
#include "output/Output.h"
#include "dialogs/Dialogs.h"
#include "shell/SettingsVariables.h"
#include "tests/support/LineRecorder.h"
#include "tests/support/MessageBoxRecorder.h"

// The lines of the messages window while a test runs.
static LineRecorder* gLines;
// Declare one at the top of a test: LineTexts and AnyLineContains read through gLines, which is
// valid only while such an object lives.
struct RecordLines {
    LineRecorder recorder;
    MessageBoxRecorder anyBoxes; // no box ever waits for a click
    RecordLines() { gLines = &recorder; }
    ~RecordLines() { gLines = nullptr; }
    void Clear() { recorder.lines.clear(); }
};
// Returns copies, so the result stays usable after the recorder is cleared.
static std::vector<std::string> LineTexts() {
    std::vector<std::string> texts;
    for (const RecordedLine& line : gLines->lines) texts.push_back(line.text);
    return texts;
}
// Looks within one line at a time; text split over two recorded lines is not found.
static bool AnyLineContains(const char* text) {
    for (const std::string& line : LineTexts())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

static void Write(const char* text) { HostWriteOutput(text, (int)strlen(text)); }

TEST_CASE("interpreter output lines are gathered, shown and checked for errors") {
    RecordLines record;
    // Each piece is one write, so a line may arrive in parts or a piece may hold several lines.
    // The job stops only when the error text opens a line, in either spelling; further along the
    // line, as in the "note:" and "second" rows, it is plain output.
    struct {
        const char* pieces[3];
        const char* shown;  // a line that must be shown, or null
        int stops;          // the job stops
    } rows[] = {
        {{"Loading font", " Helvetica... done.\n", nullptr}, "Loading font Helvetica... done.", 0},
        {{"%%[ Error: undefined; OffendingCommand: foo ]%%\n", nullptr, nullptr}, "%%[ Error: undefined", 1},
        {{"%%[ ERROR: typecheck ]%%", "\r", nullptr}, "%%[ ERROR: typecheck", 1},
        {{"note: %%[ error inside a line\n", nullptr, nullptr}, "note:", 0},
        {{"first\nsecond %%[ Error: stackunderflow ]%%\n", nullptr, nullptr}, nullptr, 0},
        {{"%%[ Error: ioerror\n", nullptr, nullptr}, "%%[ Error: ioerror", 1},
    };
    for (auto& row : rows) {
        record.Clear();
        // A row that stops the job leaves gStopRequested at 1, so the flag is set back by hand for
        // each row, along with a null write to begin it.
        HostWriteOutput(nullptr, 0);
        gStopRequested = 0;
        for (const char* piece : row.pieces)
            if (piece) Write(piece);
        if (row.shown) CHECK(AnyLineContains(row.shown));
        CHECK(gStopRequested == row.stops);
    }
    // each line of a piece stands on its own
    record.Clear();
    Write("first\nsecond\n");
    // Exact equality: two entries in order, without their newlines.
    CHECK(LineTexts() == std::vector<std::string>{"first", "second"});
    gStopRequested = 0;
}

TEST_CASE("a lone end-of-job byte discards the gathered text, and muted lines are not checked") {
    RecordLines record;
    record.Clear();
    HostWriteOutput(nullptr, 0);
    gStopRequested = 0;
    // Left without a newline, so it is still being gathered when the end-of-job byte arrives. Had
    // it survived, the newline written afterwards would complete an error line and stop the job.
    Write("%%[ Error: partial");
    HostWriteOutput("\x04", 1);
    Write("\n");
    CHECK(gStopRequested == 0);
    CHECK_FALSE(AnyLineContains("partial"));

    // While gStopAfterPage is set, an error line is neither shown nor acted on. The null write
    // below ends that state by setting the flag back to 0.
    gStopAfterPage = 1;
    Write("%%[ Error: interrupt ]%%\n");
    CHECK(gStopRequested == 0);
    CHECK(LineTexts().empty());
    HostWriteOutput(nullptr, 0);
    CHECK(gStopAfterPage == 0);
}

TEST_CASE("output lines longer than the line buffer are shown in pieces without overflow") {
    RecordLines record;
    record.Clear();
    HostWriteOutput(nullptr, 0);
    gStopRequested = 0;
    // The line is 1014 characters before its newline; the four or more pieces expected below must
    // each leave room in gInterpOutputLine for the terminating zero.
    std::string longLine(1000, 'x');
    longLine += "%%[ Error tail\n";
    Write(longLine.c_str());
    std::vector<std::string> lines = LineTexts();
    REQUIRE(lines.size() >= 4);
    for (const std::string& line : lines) CHECK(line.size() < sizeof gInterpOutputLine);
    CHECK(strlen(gInterpOutputLine) < sizeof gInterpOutputLine);
    CHECK(gStopRequested == 0); // the error text is not at the start of a line
}

TEST_CASE("font substitution cancels the job only with FontCancel") {
    RecordLines record;
    // With FontCancel set, "not found" followed by "using" or "substituting" stops the job, even
    // after other text on the same line. The last row names a font that loads normally, so it must
    // not stop.
    struct { int fontCancel; const char* line; int stops; } rows[] = {
        {0, "Font Foo not found, using Courier.\n", 0},
        {1, "Font Foo not found, using Courier.\n", 1},
        {1, "Font Bar is not found, using Helvetica\n", 1},
        {1, "Querying operating system for font files... Font Baz not found, substituting Courier]%%\n", 1},
        {1, "Loading NimbusSans-Regular font from /usr/share... done.\n", 0},
    };
    for (auto& row : rows) {
        record.Clear();
        HostWriteOutput(nullptr, 0);
        gStopRequested = 0;
        gJobRecord.state = 0;
        FontCancel = (int16_t)row.fontCancel;
        Write(row.line);
        CHECK(gStopRequested == row.stops);
        // "ont" matches both "Font" and "font": the line is shown whether or not it cancels the
        // job.
        CHECK(AnyLineContains("ont"));
    }
    FontCancel = 0;
    gStopRequested = 0;
}

TEST_CASE("interpreter messages stop the job; unattended spooling shows no message box") {
    RecordLines record;
    for (int spooling = 0; spooling <= 1; spooling++) {
        record.Clear();
        // A fresh recorder for each pass, so the count below covers this pass alone.
        MessageBoxRecorder boxes;
        gStopRequested = 0;
        gSpoolerThreadRunning = spooling;
        // The answer is IDOK in both passes, so a caller can't tell from it whether a box was
        // shown; 20 is the length of the text.
        CHECK(HostShowMessage("Fatal: out of memory", 20) == IDOK);
        CHECK(gStopRequested == 1);
        CHECK(AnyLineContains("Fatal: out of memory"));
        CHECK(boxes.boxes.size() == (size_t)(spooling ? 0 : 1));
    }
    gSpoolerThreadRunning = 0;
    gStopRequested = 0;
    // An empty message returns 0 instead of IDOK.
    CHECK(HostShowMessage("", 0) == 0);
}

TEST_CASE("device values answer the fileband device") {
    RecordLines record;
    // The expected 2097152 is 2 x 1048576, which agrees with the difference of the two settings, 8
    // - 6, counted in units of 1048576 bytes.
    TotalMemory = 8;
    VMMemory = 6;
    CHECK(HostGetDeviceValue(2) == 2097152);
    TotalMemory = 24;
    VMMemory = 8;
    gStopRequested = 1;
    // Value 10 reads as the stop flag, which lets the device learn that the job is to end.
    CHECK(HostGetDeviceValue(10) == 1);
    gStopRequested = 0;
    CHECK(HostGetDeviceValue(4) == 100);
    // An unknown number gives -1.
    CHECK(HostGetDeviceValue(99) == -1);
    int32_t type[1] = {40};
    HostSetDeviceValue(4, type);
    CHECK(gDeviceColorType == 8);
    int32_t resolution[2] = {150, 75};
    // Numbers mean different things for setting and reading: setting 2 takes both resolutions,
    // which are read back as 0 and 1, while reading 2 gives the memory figure above.
    HostSetDeviceValue(2, resolution);
    CHECK(HostGetDeviceValue(0) == 150);
    CHECK(HostGetDeviceValue(1) == 75);
    CHECK(gInterpResolution[1] == 75);
    gDeviceResolution[0] = gDeviceResolution[1] = 0;
}

extern int32_t gJobScaleX, gJobScaleY; // the layout's (an interim definition for the tests)

TEST_CASE("the interpreter's resolution follows display runs and the job's scale") {
    struct {
        // Scales are in hundredths of a percent and 0 means none. In the row beyond 32767 dpi only
        // x is too large, 300 x 200 = 60000 against 3 for y, yet both axes fall back to the page's
        // own. In display runs the scale has no effect.
        int32_t display, displayResolution, scaleX, scaleY, deviceX, deviceY;
        int32_t x, y;
    } rows[] = {
        {0, 1828, 0, 0, 300, 150, 300, 150},          // the page's own
        {0, 1828, 10000, 10000, 300, 300, 300, 300},  // 100 %
        {0, 1828, 20000, 5000, 300, 300, 600, 150},   // 200 % x 50 %
        {0, 1828, 3333, 3333, 100, 100, 33, 33},      // 33.33 %: 33.33 rounds down
        {0, 1828, 15000, 15000, 101, 101, 151, 151},  // 151.5: a half stays down
        {0, 1828, 15010, 15010, 101, 101, 152, 152},  // 151.6 rounds up
        {0, 1828, 2000000, 100, 300, 300, 300, 300},  // beyond 32767 dpi: the page's own
        {1, 1828, 20000, 20000, 300, 300, 50, 50},    // display runs: low
        {1, 1829, 0, 0, 300, 300, 100, 100},          // medium
        {1, 1830, 0, 0, 300, 300, 150, 150},          // high
    };
    int32_t keptDisplayResolution = WinDispRes;
    // The mode, display resolution and scale must be in place before HostSetDeviceValue, since
    // they are applied when the resolution is set; the read-back and gInterpResolution both hold
    // the result.
    for (auto& row : rows) {
        INFO("display " << row.display << ", " << row.scaleX << " x " << row.scaleY);
        gDisplayMode = row.display;
        WinDispRes = row.displayResolution;
        gJobScaleX = row.scaleX;
        gJobScaleY = row.scaleY;
        int32_t resolution[2] = {row.deviceX, row.deviceY};
        HostSetDeviceValue(2, resolution);
        CHECK(HostGetDeviceValue(0) == row.x);
        CHECK(HostGetDeviceValue(1) == row.y);
        CHECK(gInterpResolution[0] == row.x);
        CHECK(gInterpResolution[1] == row.y);
    }
    gDisplayMode = 0;
    WinDispRes = keptDisplayResolution;
    // These are globals that other tests' page texts depend on, so they go back to 0.
    gJobScaleX = gJobScaleY = 0;
    gDeviceResolution[0] = gDeviceResolution[1] = 0;
}

TEST_CASE("job set-up texts follow the colour mode and overprint settings") {
    RecordLines record;
    char text[1024];
    gJobRecord.kind = JOB_PAGE_DESCRIPTION;
    // Mode 354 needs no device text and gives an empty string; the other two select the fileband
    // device with 24 or 8 bits.
    struct { int mode; const char* expected; } devices[] = {
        {354, ""},
        {355, "<</OutputDevice (fileband;bits=24)>> setpagedevice"},
        {356, "<</OutputDevice (fileband;bits=8)>> setpagedevice"},
    };
    for (auto& row : devices) {
        CMYK = (int16_t)row.mode;
        FormatOutputDeviceText(text, sizeof text);
        CHECK(std::string(text) == row.expected);
    }
    CMYK = 354;
    // TextOverprint outranks BlackOverprint: once it is set, the result is /TextOnly whatever the
    // black setting is. CMYKOverprint is false in each case.
    struct { int text, black; const char* expected; } overprints[] = {
        {0, 0, "<</CMYKOverprint false\r/BlackOverprint false>> setuserparams\r"},
        {0, 1, "<</CMYKOverprint false\r/BlackOverprint true>> setuserparams\r"},
        {1, 0, "<</CMYKOverprint false\r/BlackOverprint /TextOnly>> setuserparams\r"},
        {1, 1, "<</CMYKOverprint false\r/BlackOverprint /TextOnly>> setuserparams\r"},
    };
    for (auto& row : overprints) {
        TextOverprint = (int16_t)row.text;
        BlackOverprint = (int16_t)row.black;
        FormatUserParamsText(text, sizeof text);
        CHECK(std::string(text) == row.expected);
    }
    TextOverprint = BlackOverprint = 0;

    // Sizes are in hundredths of a point, so 61200 x 79200 prints as 612.00 x 792.00.
    gJobPageSize.width = 61200;
    gJobPageSize.height = 79200;
    gOutputResolution[0] = gOutputResolution[1] = 300;
    gDisplayMode = 0;
    FormatPageDeviceText(text, sizeof text);
    CHECK(std::string(text) ==
          "<</PageSize [612.00 792.00]\r/Orientation 0\r/BeginPage {pop }\r/HWResolution [300 300]\r>> setpagedevice\r");
    // A display page is drawn upright too: the display's writer stores its
    // rows bottom up.
    gDisplayMode = 1;
    FormatPageDeviceText(text, sizeof text);
    CHECK(std::string(text).find("/Orientation 0\r") != std::string::npos);
    CHECK(std::string(text).find("MirrorPrint") == std::string::npos);
    gDisplayMode = 0;
    // The box's origin moves onto the page; a landscape page turned by the
    // reader takes a quarter turn, with the sides asked for exchanged (the
    // interpreter exchanges them back with the turn) and the origin in the
    // content's own axes.
    // A PDF page is placed by the interpreter, origin and turn included.
    struct {
        uint32_t kind, originX, originY;
        int32_t negativeY;
        uint32_t flags2;
        const char* expected;
    } boxes[] = {
        {JOB_PAGE_DESCRIPTION, 20000, 30000, 0, 0,
         "<</PageSize [612.00 792.00]\r/Orientation 0\r/BeginPage {pop -200.00 -300.00 translate}\r"},
        {JOB_PAGE_DESCRIPTION, 0, 0, 0, JOBHDR2_LANDSCAPE,
         "<</PageSize [792.00 612.00]\r/Orientation 1\r/BeginPage {pop }\r"},
        {JOB_PAGE_DESCRIPTION, 1000, 2000, 0, JOBHDR2_LANDSCAPE,
         "<</PageSize [792.00 612.00]\r/Orientation 1\r/BeginPage {pop -20.00 -10.00 translate}\r"},
        {JOB_PAGE_DESCRIPTION | JOB_PDF, 10000, 0, -59500, 0,
         "<</PageSize [612.00 792.00]\r/Orientation 0\r/BeginPage {pop }\r"},
    };
    // In the last landscape row the origin 1000, 2000 gives a shift of -20.00 -10.00: x is taken
    // from originY and y from originX, matching the exchanged page sides. The PDF row has an
    // origin as well but must show no shift.
    for (auto& box : boxes) {
        gJobRecord.kind = box.kind;
        gJobRecord.originX = box.originX;
        gJobRecord.originY = box.originY;
        gJobHeader.negativeOriginY = box.negativeY;
        gJobHeader.flags2 = box.flags2;
        FormatPageDeviceText(text, sizeof text);
        // Compares the start of the text only; what follows /BeginPage is not looked at here.
        CHECK(std::string(text).rfind(box.expected, 0) == 0);
    }
    gJobRecord.kind = 0;
    gJobRecord.originX = gJobRecord.originY = 0;
    gJobHeader.negativeOriginY = 0;
    gJobHeader.flags2 = 0;
    memset(&gJobPageSize, 0, sizeof gJobPageSize);
}

TEST_CASE("a tile's page on the LightJet takes its outer edges turned a quarter for the pass only") {
    // A 200 x 200 pt job in 2 x 2 tiles, overlaps 7.2 pt inside, no trims:
    // tile 0 lies on the left and top edges. Turned a quarter, its edges are
    // left and bottom: the overlap moves from the bottom to the top.
    TileTable* table = AllocTileTable(4);
    REQUIRE(table);
    table->columns = table->rows = 2;
    table->imageSize[0] = table->imageSize[1] = 20000;
    table->pageSize[0] = table->pageSize[1] = 20000;
    // Tile i is numbered row by row: tile 1 is the right column of the top row. Its position holds
    // the row in the low bits, the column shifted above it, and one flag for each outer edge the
    // tile touches.
    for (int i = 0; i < 4; ++i) {
        table->overlap[i] = 720;
        TileRecord& r = table->records[i];
        int column = i % 2, row = i / 2;
        r.position = (uint32_t)row | ((uint32_t)column << TILE_COLUMN_SHIFT) | (column ? TILE_RIGHT_EDGE : TILE_LEFT_EDGE) |
                     (row ? TILE_BOTTOM_EDGE : TILE_TOP_EDGE);
        r.x = column * 10000, r.y = row * 10000, r.width = r.height = 10000;
        r.crop = ImageCropBox{(uint16_t)(column * 5000), (uint16_t)(row * 5000), 5000, 5000};
    }
    // The test changes many globals, so they are saved here and put back at the end.
    TileTable* keptTable = gCurrentTileTable;
    int32_t keptNumber = gCurrentTileNumber;
    ImageCropBox keptArea = gCurrentTileArea;
    int32_t keptContone = gContonePrinter, keptLightJet = gLightJetOutput;
    int16_t keptRotate = RotateTileColumns;
    gCurrentTileTable = table;
    gCurrentTileNumber = 0;
    gCurrentTileArea = table->records[0].crop;
    gJobPageSize.width = gJobPageSize.height = 20000;
    gJobRotation = 0, gJobScaleX = gJobScaleY = 0;
    gOutputResolution[0] = gOutputResolution[1] = 300;
    gDisplayMode = 0;
    RotateTileColumns = 0;
    const uint32_t before = table->records[0].position;
    // Tile 0 covers 100 to 200 points from the bottom. With the 7.2 point overlap below it the
    // page starts at 92.80; turned, the overlap lies above and the page starts at 100.00. The size
    // is 107.20 either way, so only the shift tells the two apart.
    struct Row {
        int32_t contone, lightJet;
        const char* translate; // the page's corner: the tile's bottom allowance shows in y
    } rows[] = {
        {0, 0, "/BeginPage {pop 0.00 -92.80 translate}\r"},
        {1, 0, "/BeginPage {pop 0.00 -92.80 translate}\r"}, // a contone printer that is no LightJet
        {1, 1, "/BeginPage {pop 0.00 -100.00 translate}\r"},
    };
    char text[512];
    for (const Row& row : rows) {
        INFO("contone " << row.contone << " LightJet " << row.lightJet);
        gContonePrinter = row.contone, gLightJetOutput = row.lightJet;
        FormatPageDeviceText(text, sizeof text);
        CHECK(std::string(text).find("<</PageSize [107.20 107.20]\r") == 0);
        CHECK(std::string(text).find(row.translate) != std::string::npos);
        // Set up once per pass: a second text of the same pass is the same.
        char again[512];
        FormatPageDeviceText(again, sizeof again);
        CHECK(std::string(again) == text);
        // Ends the pass. The turn is made in the table's own record, so without this call the next
        // row would begin with edges already turned. Where nothing was turned, the position must
        // come through unchanged.
        RestorePassTurnedTile();
        CHECK(table->records[0].position == before);
    }
    // With RotateTileColumns as well, the odd column's tile is mirrored too
    // and both turns are put back.
    gContonePrinter = gLightJetOutput = 1;
    RotateTileColumns = 1;
    gCurrentTileNumber = 1;
    gCurrentTileArea = table->records[1].crop;
    const uint32_t second = table->records[1].position;
    FormatPageDeviceText(text, sizeof text);
    // Shows that the record really was changed, so that the equality after the restore proves an
    // undo.
    CHECK((table->records[1].position & TILE_TURNED) != 0);
    RestorePassTurnedTile();
    CHECK(table->records[1].position == second);
    gContonePrinter = keptContone, gLightJetOutput = keptLightJet;
    RotateTileColumns = keptRotate;
    gCurrentTileTable = keptTable, gCurrentTileNumber = keptNumber, gCurrentTileArea = keptArea;
    memset(&gJobPageSize, 0, sizeof gJobPageSize);
    // Freed last, once gCurrentTileTable no longer points to it.
    FreeTileTable(table);
}

TEST_CASE("paths reach the interpreter as escaped string literals") {
    RecordLines record;
    // Brackets and backslashes gain a backslash, and control characters become three octal digits,
    // so a newline is written \012. Unescaped, the bracket in the third row would end the string
    // early and leave the rest to run as operators.
    struct { const char* text; const char* literal; } rows[] = {
        {"plain.pdf", "plain.pdf"},
        {"a).pdf", "a\\).pdf"},
        {"x) (y) deletefile (z", "x\\) \\(y\\) deletefile \\(z"},
        {"back\\slash", "back\\\\slash"},
        {"line\nbreak\x01", "line\\012break\\001"},
    };
    for (auto& row : rows) {
        char out[256];
        REQUIRE(InterpEscapeString(row.text, out, sizeof out));
        CHECK(std::string(out) == row.literal);
    }
    char tiny[4];
    // Six characters do not fit in 4 bytes: the call must report failure rather than pass on a
    // shortened path.
    CHECK_FALSE(InterpEscapeString("abcdef", tiny, sizeof tiny));
    char out[512];
    // The drive is dropped and backslashes become slashes before escaping. In the other order each
    // separator would first be doubled, and the backslash guarding the bracket would itself turn
    // into a slash.
    REQUIRE(InterpFilePathLiteral("Z:\\tmp\\a).pdf", out, sizeof out));
    CHECK(std::string(out) == "/tmp/a\\).pdf");
}
