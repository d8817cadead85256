// Whether a job asks for overprint (the scan that sends a PostScript job's
// page to separation files while CMYKOverprint honours it, read in pieces),
// and the one page of a pass that separation files can render.
#include <windows.h>
#include <catch2/catch.hpp>
#include <string>
#include "pipeline/JobFile.h"
#include "pipeline/PageOutput.h"
#include "pipeline/SeparatedPages.h"
#include "pipeline/WorkerThreads.h"
#include "support/TestFiles.h"

namespace {

bool AsksForOverprint(const std::string& text, bool pdf) {
    std::string path = TempFolder() + "qm_overprint_scan.ps";
    REQUIRE(WriteFileContents(path, text));
    uint32_t kind = gJobRecord.kind;
    gJobRecord.kind = pdf ? (kind | JOB_PDF) : (kind & ~JOB_PDF);
    bool asks = JobAsksForOverprint(path.c_str());
    gJobRecord.kind = kind;
    DeleteFileA(path.c_str());
    return asks;
}

} // namespace

TEST_CASE("a job asks for overprint by setoverprint, or in a PDF by an overprint key set true") {
    struct {
        const char* text;
        bool pdf, asks;
    } rows[] = {
        {"%!PS\ntrue setoverprint 0 0 1 0 setcmykcolor\n", false, true},
        {"%!PS\n0 0 1 0 setcmykcolor fill\n", false, false},
        {"%!PS\n/OP true\n", false, false},                 // a PDF key means nothing in PostScript
        {"<< /Type /ExtGState /OP true /op true >>", true, true},
        {"<</OP\r\n  true>>", true, true},
        {"<</op true>>", true, true},
        {"<< /OP false /op false /OPM 1 >>", true, false},
        {"<< /OPM true >>", true, false},                  // another key
        {"true setoverprint", true, false},                // PostScript text inside a PDF is its streams'
        {"", true, false},
    };
    for (auto& row : rows) {
        INFO(row.text);
        CHECK(AsksForOverprint(row.text, row.pdf) == row.asks);
    }
}

TEST_CASE("an overprint key across the scan's pieces is found") {
    // the scan reads 1 MB pieces: the key or its value cut by a piece's end
    for (int before : {(1 << 20) - 5, (1 << 20) - 3, (1 << 20) - 1, 1 << 20}) {
        INFO(before << " bytes before");
        CHECK(AsksForOverprint(std::string(before, ' ') + "/OP true", true));
        CHECK(AsksForOverprint(std::string(before, ' ') + "true setoverprint", false));
        CHECK_FALSE(AsksForOverprint(std::string(before, ' ') + "/OP false", true));
    }
}

TEST_CASE("the one page a pass prints: a PDF pass's, a PostScript pass's own page or the one page selected") {
    int32_t first[] = {0, -1}, second[] = {1, -1}, two[] = {0, 2, -1};
    struct {
        bool pdf;
        uint32_t pages, current;
        int32_t* selected;
        int32_t convert, tiff, display;
        int only;
    } rows[] = {
        {false, 0, 0, nullptr, 0, 0, 0, 0},       // a job of one page
        {false, 3, 1, nullptr, 0, 0, 0, 1},       // each page of a print in a pass of its own
        {true, 3, 2, nullptr, 0, 0, 0, 2},
        {false, 3, 0, second, 0, 0, 0, 1},        // a selection of one page
        {false, 3, 0, two, 0, 0, 0, -1},          // several selected pages print in one pass
        {false, 3, 2, two, 1, 0, 0, 2},           // a conversion outputs its own page
        {false, 3, 0, two, 1, 1, 0, -1},          // unless it writes for the TIFF printer
        {false, 3, 0, first, 0, 0, 1, -1},        // the display shows every page
        {true, 3, 0, nullptr, 0, 0, 1, 0},
    };
    JobRecord record = gJobRecord;
    JobPageInfo pages = gJobPageInfo;
    int32_t* selected = gSelectedPages;
    int32_t convert = gConvertRun, tiff = gTiffPrinterJob, display = gDisplayMode;
    for (const auto& row : rows) {
        gJobRecord.kind = row.pdf ? (record.kind | JOB_PDF) : (record.kind & ~JOB_PDF);
        gJobPageInfo.pageCount = row.pages;
        gJobPageInfo.currentPage = row.current;
        gSelectedPages = row.selected;
        gConvertRun = row.convert, gTiffPrinterJob = row.tiff, gDisplayMode = row.display;
        CAPTURE(row.pdf, row.pages, row.current, row.convert, row.tiff, row.display);
        CHECK(OnlyPageOfPass() == row.only);
    }
    gJobRecord = record;
    gJobPageInfo = pages;
    gSelectedPages = selected;
    gConvertRun = convert, gTiffPrinterJob = tiff, gDisplayMode = display;
}
