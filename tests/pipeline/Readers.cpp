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
#include "pipeline/InterpreterHost.h"
#include "pipeline/JobFileSource.h"
#include "pipeline/JpegReader.h"
#include "pipeline/PdfScanner.h"
#include "pipeline/PlaneRow.h"
#include "pipeline/PsHeader.h"
#include "pipeline/ReaderServices.h"
#include "pipeline/RowReader.h"
#include "colour/ProfileSlots.h"
#include "resources/plovadlg.h"
#include "support/LineRecorder.h"
#include "support/MessageBoxRecorder.h"
#include "support/ReaderFixtures.h"
#include "support/TestFiles.h"

namespace {

// The folder of the reader fixtures the test script made.
std::string FixtureFolder()
{
    return BuildPath("fixtures/readers/");
}

// The file names inside the cases are relative to this same folder; Identify and the tests put the
// folder in front.
std::vector<Case> LoadCases()
{
    return ParseFixtureCases(ReadFileContents(FixtureFolder() + "cases.txt"));
}

// Base 0 lets the case file write decimal or hexadecimal, so "0x10" gives 16 and "16" does too.
// Values must fit the 32-bit long of Windows, as strtol clamps larger ones. Optional keys are
// asked for with Has first.
long Number(const Case& c, const char* key)
{
    return strtol(c.at(key).c_str(), NULL, 0);
}

bool Has(const Case& c, const char* key)
{
    return c.count(key) != 0;
}

// The recorders of the messages window and the message boxes, one per job.
LineRecorder* gLines;
// Both pointers refer to locals of the running test, so a test must set them before it calls a
// helper that goes through them.
MessageBoxRecorder* gBoxes;

// Matches part of a line, so text added around a message does not matter. An empty text matches as
// soon as one line exists.
bool LineShown(const char* text)
{
    for (const RecordedLine& line : gLines->lines)
        if (line.text.find(text) != std::string::npos)
            return true;
    return false;
}

// Order and repeats are kept, so comparing with a one-element list also proves that no second box
// came up.
std::vector<unsigned> BoxesShown()
{
    std::vector<unsigned> ids;
    for (const RecordedBox& box : gBoxes->boxes)
        ids.push_back(box.textId);
    return ids;
}

void ClearRecorders()
{
    gLines->lines.clear();
    gBoxes->boxes.clear();
}

// Reads the string table of the test program itself; an id that is not found gives an empty
// string.
std::string Text(unsigned id)
{
    char text[512] = "";
    LoadStringA(GetModuleHandleA(NULL), id, text, sizeof text);
    return text;
}

// Resets the job state without touching the recorders. Tests that do not set gLines and gBoxes use
// this one, because the pointers may still refer to the recorders of a finished test.
void StartJobRecords()
{
    gJobRecord.state = 0;
}

// Zeroing the state also drops the mark that an error was already reported, without which the next
// job's first error would stay silent.
void StartJob()
{
    gJobRecord.state = 0;
    ClearRecorders();
}

// The path buffer must hold MAX_PATH characters. It is filled here and comes back empty when the
// file is refused, which the tests check.
uint32_t Identify(const Case& c, char* path)
{
    StartJob();
    lstrcpynA(path, (FixtureFolder() + c.at("file")).c_str(), MAX_PATH);
    return IdentifyJobFile(path, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0);
}

// Without a reference mismatches stays 0, so it says something about the pixels only when one was
// given.
struct RowsResult {
    int rowsRead;          // rows delivered before a failure
    int mismatches;        // rows that differ from the reference
    bool failed;           // ReadRasterRows returned 0
};

// Reads every row with data buffers of size bytes (count of them in turn).
RowsResult ReadRows(const char* path, uint32_t size, int count, const std::string* reference, bool rgbReference)
{
    RowsResult result = {0, 0, false};
    FileByteSource* file = OpenJobFileSource(path);
    REQUIRE(file);
    std::vector<uint8_t> first(size + 16), second(size + 16);
    // With one buffer both entries point to the same memory, so the second entry is a valid
    // pointer in either case.
    uint8_t* buffers[2] = {first.data(), count > 1 ? second.data() : first.data()};
    // The same identified job is read many times over, so decoding begun earlier is ended and the
    // flags are cleared before the file is read from its start again.
    if (gJobHeader.jpegDecoder) {
        FinishJpegDecode((JpegDecodeRecord*)gJobHeader.jpegDecoder, 1);
        ((JpegDecodeRecord*)gJobHeader.jpegDecoder)->flags = 0;
    }
    BandBuffer band;
    REQUIRE(StartRasterRead(&band, &file->base, &gJobHeader, &gJobRecord, buffers, count, size));
    PlaneRow row;
    memset(&row, 0, sizeof row);
    // Step is the distance between two samples of one channel: 1 where planes lie apart, otherwise
    // the number of interleaved planes, such as 3 for RGB.
    row.step = (uint16_t)((gJobRecord.kind & JOB_PLANAR_ROWS) ? 1 : gJobHeader.planes);
    uint32_t v = gJobRecord.bytesPerRow;
    // pixelWidth includes padX pixels that the RGB reference does not have, so they are taken off
    // before its row length is worked out.
    uint32_t pixels = gJobRecord.pixelWidth - (uint32_t)gJobHeader.padX;
    size_t refRow = rgbReference ? (size_t)pixels * 3 : v;
    for (uint32_t y = 0; y < gJobRecord.lines; y++) {
        if (!ReadRasterRows(&band, &row, buffers, NULL, gJobHeader.jpegDecoder)) {
            result.failed = true;
            break;
        }
        // Counted before the comparison, so a row with wrong bytes still counts as delivered and
        // shows up in mismatches instead.
        result.rowsRead++;
        if (!reference)
            continue;
        const char* want = reference->data() + y * refRow;
        // A reference that is too short counts as a mismatch and is not read past its end. With
        // 90-byte rows and 300 bytes, rows 0 to 2 end at 270, while row 3 would need 360.
        if ((y + 1) * refRow > reference->size()) {
            result.mismatches++;
            continue;
        }
        if (rgbReference) {
            // The reference holds colours but the row holds palette indexes, so the row is
            // expanded to three bytes a pixel before comparing.
            std::vector<uint8_t> got = ExpandPaletteRow(row.channel[0], pixels, gJobHeader.bitsPerPlane[0], gJobHeader.palette);
            if (memcmp(got.data(), want, refRow) != 0)
                result.mismatches++;
        } else if (memcmp(row.channel[0], want, v) != 0) {
            result.mismatches++;
        }
    }
    // A failed row leaves the loop by break, so the source is closed on that path too.
    CloseJobFileSource(file);
    return result;
}

// The interpreter fallback of the tests: two pages of 300 x 400 points.
int gFallbackCalls;
// Takes the interpreter's place behind gPdfInterpreterScan. It ignores the file it is given, so an
// accepted job shows that the hook was asked and its answer used.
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
    LineRecorder lines;
    MessageBoxRecorder boxes;
    gLines = &lines;
    gBoxes = &boxes;
    std::vector<Case> cases = LoadCases();
    // Guards against an empty or cut case list, with which the loop below would pass without
    // testing much.
    REQUIRE(cases.size() > 80);
    // Embedded profiles are classified by the colour-management library.
    int colourManagement = LoadColorManagement();
    // A CHECK, not a REQUIRE: without the library the remaining cases still run, and just the
    // profile comparisons are skipped.
    CHECK(colourManagement);
    // PDF files the scanner cannot read go to the interpreter.
    PdfInterpreterScan installedScan = gPdfInterpreterScan;
    // The fallback cases below swap this hook, so the installed one is kept and put back after
    // each swap.
    CHECK(installedScan == HostScanPdfFile);
    for (const Case& c : cases) {
        INFO("case " << c.at("name"));
        char path[MAX_PATH];
        std::string expect = c.at("expect");
        uint32_t kind = Identify(c, path);
        if (expect == "notfound") {
            CHECK(kind == 0);
            CHECK(path[0] == 0);
            CHECK(BoxesShown() == std::vector<unsigned>{IDS_FILE_NOT_FOUND});
            continue;
        }
        if (expect == "fallback") {
            // Read by the interpreter, through the hook the interpreter host sets.
            CHECK(kind == (JOB_PAGE_DESCRIPTION | JOB_PDF));
            CHECK(gJobPageInfo.pageCount == 2);
            // The size is in hundredths of a point, so a page 300 points wide gives 30000.
            CHECK(gJobPageSize.width == 30000);
            CHECK(gJobPageSize.height == 40000);
            // Without the hook the scanner alone refuses the file; the hook is asked once.
            gPdfInterpreterScan = NULL;
            CHECK(Identify(c, path) == 0);
            gPdfInterpreterScan = FallbackScan;
            gFallbackCalls = 0;
            kind = Identify(c, path);
            // Put back before the next case, which has to find the host's own scan again.
            gPdfInterpreterScan = installedScan;
            CHECK(gFallbackCalls == 1);
            CHECK(kind == (JOB_PAGE_DESCRIPTION | JOB_PDF));
            continue;
        }
        // A refusal must show in three places: the returned kind, the kind in the job record and
        // the emptied path.
        if (expect == "refuse") {
            CHECK(kind == 0);
            CHECK(gJobRecord.kind == 0);
            CHECK(path[0] == 0);
            if (Has(c, "message"))
                CHECK(LineShown(Text((unsigned)Number(c, "message")).c_str()));
            if (Has(c, "invalid")) {
                // The size is required first because the index size() - 2 would wrap round with
                // fewer than two lines.
                REQUIRE(gLines->lines.size() >= 2);
                CHECK(gLines->lines[gLines->lines.size() - 2].flags == 0x10);
                CHECK(gLines->lines.back().text == "Invalid Illustration. Moving to error queue.");
            }
            continue;
        }
        // From here on the records are read, which makes sense only for an accepted file; a
        // refusal ends the whole test.
        REQUIRE(kind != 0);
        CHECK(path[0] != 0);
        // A case lists just the values it cares about, and a key that is absent leaves its record
        // unchecked.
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
            // Extents in 1/100 pt; lengths in millimetres round through the unit converter.
            std::string ext = c.at("ext");
            // The value is a pair such as "59500,84200": strtol stops at the comma and gives
            // 59500, and the text after the comma gives 84200.
            long width = strtol(ext.c_str(), NULL, 10), height = strtol(ext.substr(ext.find(',') + 1).c_str(), NULL, 10);
            CHECK(labs((long)gJobPageSize.width - width) <= 1);
            CHECK(labs((long)gJobPageSize.height - height) <= 1);
        }
        if (Has(c, "origin")) {
            std::string origin = c.at("origin");
            CHECK(gJobRecord.originX == (uint32_t)strtol(origin.c_str(), NULL, 10));
            CHECK(gJobRecord.originY == (uint32_t)strtol(origin.substr(origin.find(',') + 1).c_str(), NULL, 10));
        }
        if (Has(c, "negative")) {
            std::string negative = c.at("negative");
            // Compared as signed numbers, unlike the origin above, which is stored unsigned.
            CHECK(gJobHeader.negativeOriginX == strtol(negative.c_str(), NULL, 10));
            CHECK(gJobHeader.negativeOriginY == strtol(negative.substr(negative.find(',') + 1).c_str(), NULL, 10));
        }
        // All the named bits must be set, while hnotflags wants none of them. With 0x6, flags of
        // 0x4 fail both tests, as one bit is there and the other is missing.
        if (Has(c, "hflags"))
            CHECK((gJobHeader.flags & (uint32_t)Number(c, "hflags")) == (uint32_t)Number(c, "hflags"));
        if (Has(c, "hnotflags"))
            CHECK((gJobHeader.flags & (uint32_t)Number(c, "hnotflags")) == 0);
        if (Has(c, "hflags2"))
            CHECK((gJobHeader.flags2 & (uint32_t)Number(c, "hflags2")) == (uint32_t)Number(c, "hflags2"));
        if (Has(c, "hnotflags2"))
            CHECK((gJobHeader.flags2 & (uint32_t)Number(c, "hnotflags2")) == 0);
        // Exactly four characters are taken, so the tag needs no terminator and the case has to
        // give all four.
        if (Has(c, "software"))
            CHECK(std::string(gJobHeader.softwareTag, 4) == c.at("software"));
        if (Has(c, "channels")) {
            REQUIRE(gJobHeader.channelNames != NULL);
            std::string names;
            for (int i = 0; i < gJobHeader.channelNames->count; i++)
                names += (i ? "," : "") + std::string(gJobHeader.channelNames->names[i]);
            std::string want = c.at("channels");
            // Underscores in the case file stand for blanks, so "Light_Cyan" is compared as "Light
            // Cyan".
            for (char& ch : want)
                if (ch == '_')
                    ch = ' ';
            CHECK(names == want);
        }
        if (Has(c, "dataoffset"))
            CHECK(gJobHeader.dataOffset == (uint32_t)Number(c, "dataoffset"));
        // stripBytes serves more than one purpose: here it is the end of a section, and for a
        // PostScript file with plate entries it is the first plate's offset.
        if (Has(c, "sectionend"))
            CHECK(gJobHeader.stripBytes == (uint32_t)Number(c, "sectionend"));
        if (Has(c, "datalength"))
            CHECK(gJobRecord.dataLength == (uint32_t)Number(c, "datalength"));
        if (Has(c, "profile") && colourManagement) {
            // A size of 0 means that the file must have no profile. Otherwise the head is copied
            // out of the raw bytes and its own size field compared.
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
    if (colourManagement)
        UnloadColorManagement();
}

TEST_CASE("rows of every accepted raster fixture equal the tools' decoding with any buffer size")
{
    LineRecorder lines;
    MessageBoxRecorder boxes;
    gLines = &lines;
    gBoxes = &boxes;
    std::vector<Case> cases = LoadCases();
    int compared = 0;
    for (const Case& c : cases) {
        // Rows are read only for accepted files that state an outcome: reference pixels, a
        // corruption or an early end.
        if (c.at("expect") != "accept" || !(Has(c, "ref") || Has(c, "corrupt") || Has(c, "early")))
            continue;
        INFO("case " << c.at("name"));
        char path[MAX_PATH];
        REQUIRE(Identify(c, path) != 0);
        std::string reference;
        if (Has(c, "ref"))
            reference = ReadFileContents(FixtureFolder() + c.at("ref"));
        bool rgb = Has(c, "reftype") && c.at("reftype") == "rgb";
        uint32_t v = gJobRecord.bytesPerRow;
        // With rows of 100 bytes these are 101, 200, 201, 107, 4193 and 32868. Sizes that are no
        // multiple of a row make rows straddle two fills at shifting places, and 2 * v covers the
        // exact fit.
        const uint32_t sizes[] = {v + 1, 2 * v, 2 * v + 1, v + 7, v + 4093, 32768 + v};
        for (uint32_t size : sizes) {
            for (int count = 1; count <= 2; count++) {
                INFO("buffer " << size << " x " << count);
                // The twelve runs share one identification, so the error mark and the recorded
                // messages of the previous run are cleared by hand. Otherwise an old message could
                // satisfy or spoil the checks below.
                gJobRecord.state = 0;
                ClearRecorders();
                RowsResult result = ReadRows(path, size, count, Has(c, "ref") ? &reference : NULL, rgb);
                if (Has(c, "corrupt")) {
                    CHECK(result.failed);
                    // Which of the two messages appears depends on the reader that meets the
                    // damage, so either is accepted.
                    CHECK((LineShown(Text(IDS_CORRUPT_IMAGE_DATA).c_str()) || LineShown(Text(IDS_JPEG_DATA_ERROR).c_str())));
                    continue;
                }
                CHECK_FALSE(result.failed);
                // An early end of file is no failure at this level: the reader still delivers the
                // full number of rows and tells of the shortage with a message.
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
    // Makes sure that the filter above did not leave out nearly all the fixtures.
    CHECK(compared > 25);
    FreeJobHeader(&gJobHeader);
}

TEST_CASE("ReportJobError shows one box and one line per job")
{
    LineRecorder lines;
    MessageBoxRecorder boxes;
    gLines = &lines;
    gBoxes = &boxes;
    StartJob();
    for (int i = 0; i < 3; i++)
        ReportJobError(IDS_READ_ERROR, 101, 0, 0);
    CHECK(gBoxes->boxes.size() == 1);
    REQUIRE(gLines->lines.size() == 1);
    CHECK(gLines->lines[0].text == "Read Error ");
    // A new job has to start here, or the mark left by the first three reports would swallow this
    // one.
    StartJob();
    // With 1 as the last argument the error goes to the messages window without a box.
    ReportJobError(IDS_EARLY_END_OF_FILE, 101, 0, 1);
    CHECK(gBoxes->boxes.empty());
    CHECK(gLines->lines.size() == 1);
}

TEST_CASE("a missing file reports File Not Found like an empty one")
{
    LineRecorder lines;
    MessageBoxRecorder boxes;
    gLines = &lines;
    gBoxes = &boxes;
    char path[MAX_PATH];
    StartJob();
    lstrcpynA(path, (FixtureFolder() + "no such file.tif").c_str(), MAX_PATH);
    CHECK(IdentifyJobFile(path, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0) == 0);
    CHECK(path[0] == 0);
    CHECK(BoxesShown() == std::vector<unsigned>{IDS_FILE_NOT_FOUND});
}

TEST_CASE("while the spooler runs a missing file is a messages-window line, not a box")
{
    LineRecorder lines;
    MessageBoxRecorder boxes;
    char path[MAX_PATH];
    StartJobRecords();
    lstrcpynA(path, (FixtureFolder() + "missing.pdf").c_str(), MAX_PATH);
    // Built before the call, because identification empties the path when it refuses the file.
    std::string wanted = "File Not Found: " + std::string(path);
    // Set just around the call, so that no later test runs as if the spooler were active.
    gSpoolerThreadRunning = 1;
    uint32_t kind = IdentifyJobFile(path, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0);
    gSpoolerThreadRunning = 0;
    CHECK(kind == 0);
    CHECK(boxes.boxes.empty());
    REQUIRE(lines.lines.size() == 1);
    CHECK(lines.lines[0].flags == 0x10);
    CHECK(lines.lines[0].text == wanted);
}

TEST_CASE("a PostScript file with DSC plate entries is a pre-separated job, declined when a plate line is malformed")
{
    LineRecorder lines;
    MessageBoxRecorder boxes;
    char path[MAX_PATH];
    StartJobRecords();
    lstrcpynA(path, (FixtureFolder() + "ps_dcs_plates.ps").c_str(), MAX_PATH);
    // The whole kind is compared, so any further bit would fail the test as well.
    CHECK(IdentifyJobFile(path, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0) ==
          (JOB_PAGE_DESCRIPTION | JOB_PRESEPARATED_PASS));
    CHECK((gJobHeader.flags & (JOBHDR_PLATE_COMMENTS | JOBHDR_DCS_PLATE_LIST)) ==
          (JOBHDR_PLATE_COMMENTS | JOBHDR_DCS_PLATE_LIST));
    CHECK(gJobHeader.stripBytes == 4000); // the first plate's offset
    lstrcpynA(path, (FixtureFolder() + "ps_dcs_malformed.ps").c_str(), MAX_PATH);
    // A malformed plate line refuses the whole file; it does not fall back to treating it as a
    // single job.
    CHECK(IdentifyJobFile(path, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0) == 0);
    // The same comments without plate entries are one job.
    lstrcpynA(path, (FixtureFolder() + "ps_letter.ps").c_str(), MAX_PATH);
    CHECK(IdentifyJobFile(path, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0) != 0);
}

TEST_CASE("titles come from %%Title: and from the Scitex CT name field")
{
    char title[256] = "unchanged";
    CHECK(ReadPostScriptTitle((FixtureFolder() + "ps_origin.ps").c_str(), title) == 1);
    CHECK(std::string(title) == "Poster proof");
    strcpy(title, "unchanged");
    // The result 1 means that the file could be read, not that a title was found: without one the
    // buffer keeps its old text. A file that cannot be opened gives 0.
    CHECK(ReadPostScriptTitle((FixtureFolder() + "ps_letter.ps").c_str(), title) == 1);
    CHECK(std::string(title) == "unchanged");
    CHECK(ReadPostScriptTitle((FixtureFolder() + "no such file.ps").c_str(), title) == 0);
    char name[81];
    CHECK(ReadScitexCtTitle((FixtureFolder() + "ct_cmyk.ct").c_str(), name) == 1);
    CHECK(std::string(name) == "made for the reader tests");
}

TEST_CASE("OpenPlateFiles positions the job file at its data and ClosePlateFiles clears every entry")
{
    LineRecorder lines;
    MessageBoxRecorder boxes;
    char path[MAX_PATH];
    StartJobRecords();
    lstrcpynA(path, (FixtureFolder() + "ppm_rgb.ppm").c_str(), MAX_PATH);
    REQUIRE(IdentifyJobFile(path, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0) != 0);
    intptr_t handles[BAND_MAX_PLANES];
    REQUIRE(OpenPlateFiles(handles, path) == 1);
    // The first handle is really a pointer to the byte source, stored as an integer; -1 marks an
    // unused entry.
    FileByteSource* file = (FileByteSource*)handles[0];
    CHECK(file->base.position == gJobRecord.dataOffset);
    CHECK(handles[1] == -1);
    // Set by hand, so that the check below shows ClosePlateFiles clearing it.
    gJobRecord.kind |= JOB_PLATE_FILES;
    ClosePlateFiles(handles);
    CHECK(handles[0] == -1);
    CHECK_FALSE(gJobRecord.kind & JOB_PLATE_FILES);
    FreeJobHeader(&gJobHeader);
}

TEST_CASE("rows of interpreter bands point into the band, separated planes each into their own plane")
{
    // The test fills the global records itself, so both are copied here and put back at the end.
    JobHeader keepHeader = gJobHeader;
    JobRecord keepRecord = gJobRecord;
    memset(&gJobHeader, 0, sizeof gJobHeader);
    memset(&gJobRecord, 0, sizeof gJobRecord);
    gJobRecord.kind = JOB_PAGE_DESCRIPTION;
    gJobRecord.pixelWidth = 4;
    gJobRecord.lines = 2;
    // No read buffer is needed, since the rows point straight into the band's memory.
    uint8_t* buffers[1] = {NULL};
    PlaneRow row;

    // Interleaved RGB: three samples per pixel, rows one after the other.
    uint8_t band24[2 * 12];
    gJobHeader.planes = 3;
    gJobRecord.bytesPerRow = 12;
    BandBuffer band;
    memset(&band, 0, sizeof band);
    band.data = band.cursor = band24;
    // 24 bytes are two rows of 12, four pixels of three samples each, so the third read has
    // nothing left. The samples stay unset because only addresses are compared.
    band.available = band.total = band.size = sizeof band24;
    band.planeCount = 1;
    band.flags = BAND_FROM_INTERPRETER;
    memset(&row, 0, sizeof row);
    row.step = 3;
    REQUIRE(ReadRasterRows(&band, &row, buffers, NULL, NULL) == 1);
    CHECK((row.channel[0] == band24 && row.channel[1] == band24 + 1 && row.channel[2] == band24 + 2));
    CHECK(row.channel[4] == NULL);
    REQUIRE(ReadRasterRows(&band, &row, buffers, NULL, NULL) == 1);
    CHECK(row.channel[0] == band24 + 12);
    CHECK(ReadRasterRows(&band, &row, buffers, NULL, NULL) == 0); // the band is used up

    // Separated CMYK planes in four separate blocks.
    uint8_t planes[4][8];
    // Each plane holds one sample per pixel, so a row takes 4 bytes in a plane and the 8 bytes of
    // a block make two rows.
    gJobHeader.planes = 1;
    gJobRecord.bytesPerRow = 4;
    memset(&band, 0, sizeof band);
    band.data = band.cursor = planes[0];
    band.planeCount = 4;
    for (int i = 0; i < BAND_MAX_PLANES; i++)
        band.planes[i] = i < 4 ? (intptr_t)planes[i] : -1;
    band.available = band.total = band.size = sizeof planes;
    band.flags = BAND_FROM_INTERPRETER | BAND_SEPARATED;
    memset(&row, 0, sizeof row);
    // Starts with the wrong value for separated planes, to show that the reader itself sets the
    // step to 1.
    row.step = 4;
    REQUIRE(ReadRasterRows(&band, &row, buffers, NULL, NULL) == 1);
    CHECK(row.step == 1);
    for (int k = 0; k < 4; k++)
        CHECK(row.channel[k] == planes[k]);
    CHECK(row.channel[4] == NULL);
    REQUIRE(ReadRasterRows(&band, &row, buffers, NULL, NULL) == 1);
    for (int k = 0; k < 4; k++)
        CHECK(row.channel[k] == planes[k] + 4);
    // Two rows in four planes use up all 32 bytes, so a third read is refused.
    CHECK(ReadRasterRows(&band, &row, buffers, NULL, NULL) == 0);
    gJobHeader = keepHeader;
    gJobRecord = keepRecord;
}
