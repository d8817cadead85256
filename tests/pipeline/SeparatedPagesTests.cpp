// Whether a job asks for overprint (the scan that sends a PostScript job's
// page to separation files while CMYKOverprint honours it, read in pieces).
#include <windows.h>
#include <catch2/catch.hpp>
#include <string>
#include "pipeline/JobFile.h"
#include "pipeline/SeparatedPages.h"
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
