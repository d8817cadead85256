// PostScript and EPS header scanning: recognises "%!PS" files (also behind a
// binary EPS header or a Ctrl-D), finds the page box, page count and copy
// count among the header comments (values "(atend)" from the file's end) and
// sizes the page at the output resolution. Also the "%%Title:" reader.
#include "pipeline/PsHeader.h"
#include "pipeline/BandBuffer.h"
#include "pipeline/ByteSource.h"
#include "pipeline/JobFile.h"
#include "pipeline/ReaderServices.h"
#include "pipeline/ReaderStrings.h"
#include "pipeline/RowReader.h"
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { PS_LINE = 256 };

PostScriptPageCounter gPostScriptPageCounter;

// The box comments in priority order.
static const char* const gPsBoxKeywords[5] = {
    "%ADO_ImageableArea:", "%%DocumentMedia:", "%%HiResBoundingBox:", "%%BoundingBox:", "%%PageBoundingBox:",
};
enum { BOX_DOCUMENT_MEDIA = 1 };

struct PsBox {
    int found;
    double box[4]; // llx, lly, urx, ury in points
};

struct PsScan {
    PsBox boxes[5];
    int creatorSeen, laserWriter81, pscript52;
    int landscape, orientationSeen;
    int pagesSeen, pagesGiven, copiesSeen;
    int lines, encapsulated;
    uint64_t scanned, limit;
};

static int StartsWith(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

static const char* SkipBlanks(const char* text)
{
    while (*text == ' ' || *text == '\t')
        text++;
    return text;
}

// Up to count numbers of a comment value; the count read.
static int ReadNumbers(const char* text, double* values, int count)
{
    int n = 0;
    char* end;
    while (n < count) {
        text = SkipBlanks(text);
        double v = strtod(text, &end);
        if (end == text)
            break;
        values[n++] = v;
        text = end;
    }
    return n;
}

// Positions the cursor for a fresh read at offset.
static int RestartCursor(ByteSource* file, BandBuffer* band, uint64_t offset)
{
    if (!SeekSource(file, offset))
        return 0;
    band->available = 0;
    band->flags &= ~BAND_END_OF_DATA;
    band->cursor = band->data;
    return 1;
}

// Looks a keyword's value up near the end of the file: the first line there
// that starts with the keyword and is not "(atend)". For "%%Pages:" the page
// markers "(%%[Page:" count too, the last one winning. numbers: up to count
// values; text: the value text (numbers null). 1 when a value was found.
static int FindAtEnd(ByteSource* file, BandBuffer* band, const char* keyword, double* numbers, int count,
                     char* text)
{
    uint64_t resume = band->stripNumber, logical = file->position - (uint64_t)(band->available > 0 ? band->available : 0);
    (void)resume;
    uint64_t back = gJobReadBufferSize;
    uint64_t start = file->size > back ? file->size - back : 0;
    JobHeader scratchHeader;
    JobRecord scratchRecord;
    memset(&scratchHeader, 0, sizeof scratchHeader);
    memset(&scratchRecord, 0, sizeof scratchRecord);
    int found = 0;
    int pages = strcmp(keyword, "%%Pages:") == 0;
    char line[PS_LINE + 1];
    if (RestartCursor(file, band, start)) {
        while (ReadJobLine(band, &scratchHeader, &scratchRecord, line, band->data, PS_LINE) == 0) {
            if (pages && StartsWith(line, "(%%[Page:")) {
                double v;
                if (ReadNumbers(line + 9, &v, 1) == 1) {
                    numbers[0] = v;
                    found = 1;
                }
                continue;
            }
            if (!StartsWith(line, keyword))
                continue;
            const char* value = SkipBlanks(line + strlen(keyword));
            if (StartsWith(value, "(atend)"))
                continue;
            if (numbers) {
                int n = ReadNumbers(value, numbers, count);
                if (n > 0) {
                    found = 1;
                    if (!pages)
                        break;
                }
            } else {
                strcpy(text, value);
                found = 1;
                break;
            }
        }
    }
    RestartCursor(file, band, logical);
    return found;
}

static void ReadBoxComment(ByteSource* file, BandBuffer* band, PsScan* scan, int which, const char* value)
{
    PsBox* box = &scan->boxes[which];
    char text[PS_LINE + 1];
    if (which == BOX_DOCUMENT_MEDIA) {
        if (StartsWith(value, "(atend)")) {
            if (!FindAtEnd(file, band, gPsBoxKeywords[which], NULL, 0, text))
                return;
            value = text;
        }
        char name[PS_LINE + 1], colour[PS_LINE + 1], type[PS_LINE + 1];
        double width, height, weight;
        if (sscanf(value, "%256s %lf %lf %lf %256s %256s", name, &width, &height, &weight, colour, type) >= 3) {
            box->found = 1;
            box->box[0] = box->box[1] = 0;
            box->box[2] = width;
            box->box[3] = height;
        }
        return;
    }
    double v[4];
    int n = StartsWith(value, "(atend)") ? (FindAtEnd(file, band, gPsBoxKeywords[which], v, 4, NULL) ? 4 : 0)
                                         : ReadNumbers(value, v, 4);
    if (n == 4) {
        box->found = 1;
        memcpy(box->box, v, sizeof v);
    }
}

// A count comment value (" %d", or "(atend)"); 0 when below 2 or absent.
static uint16_t ReadCountValue(ByteSource* file, BandBuffer* band, const char* keyword, const char* value)
{
    double v = 0;
    if (StartsWith(value, "(atend)")) {
        if (!FindAtEnd(file, band, keyword, &v, 1, NULL))
            return 0;
    } else if (ReadNumbers(value, &v, 1) != 1) {
        return 0;
    }
    if (!(v >= 2 && v <= 65535))
        return 0;
    return (uint16_t)v;
}

// The "%%Page:" comments that start a line between start and end, those of
// documents the job embeds ("%%BeginDocument" to "%%EndDocument") left out;
// at most 65535. The file position is left anywhere.
static uint16_t CountPageComments(ByteSource* file, uint64_t start, uint64_t end)
{
    enum { CHUNK = 65536, HEAD = 16 };
    uint8_t* chunk = (uint8_t*)malloc(CHUNK);
    if (!chunk || !SeekSource(file, start)) {
        free(chunk);
        return 0;
    }
    char head[HEAD + 1];
    int headLength = 0, collecting = 1, nested = 0;
    uint32_t pages = 0;
    // A line's first bytes are gathered until its end or HEAD bytes.
    auto lineDone = [&]() {
        head[headLength] = 0;
        if (StartsWith(head, "%%BeginDocument"))
            nested++;
        else if (StartsWith(head, "%%EndDocument") && nested > 0)
            nested--;
        else if (!nested && StartsWith(head, "%%Page:") && pages < 65535)
            pages++;
        headLength = 0;
        collecting = 0;
    };
    uint64_t at = start;
    while (at < end) {
        uint32_t want = end - at < CHUNK ? (uint32_t)(end - at) : CHUNK;
        int64_t got = ReadSource(file, chunk, want);
        if (got <= 0)
            break;
        at += (uint64_t)got;
        for (int64_t i = 0; i < got; i++) {
            uint8_t c = chunk[i];
            if (c == '\r' || c == '\n') {
                if (collecting)
                    lineDone();
                collecting = 1;
            } else if (collecting) {
                head[headLength++] = (char)c;
                if (headLength == HEAD)
                    lineDone();
            }
        }
    }
    if (collecting && headLength)
        lineDone();
    free(chunk);
    return (uint16_t)pages;
}

int ReadPostScriptHeader(ByteSource* file, char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo)
{
    PsScan scan;
    memset(&scan, 0, sizeof scan);
    header->dataOffset = header->stripBytes = 0;
    uint64_t quarter = file->size / 4;
    scan.limit = quarter > 1048576 ? quarter : 1048576;
    PSCheckSize = scan.limit > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)scan.limit;
    uint8_t head[12];
    if (!ReadSourceExactly(file, head, 12))
        return 0;
    int binary = GetLongInOrder(head, 0) == 0xC6D3D0C5u;
    if (binary) {
        uint64_t start = GetLongInOrder(head + 4, 0), length = GetLongInOrder(head + 8, 0);
        // The PostScript section must lie inside the file.
        if (start < 12 || start > file->size || length > file->size - start)
            return 0;
        header->dataOffset = (uint32_t)start;
        header->stripBytes = (uint32_t)(start + length);
    }
    if (!SeekSource(file, header->dataOffset)) {
        header->dataOffset = header->stripBytes = 0;
        return 0;
    }
    if (!gJobReadBuffer || gJobReadBufferSize < 64)
        return 0;
    BandBuffer band;
    InitJobReadCursor(&band, file, gJobReadBuffer, gJobReadBufferSize);
    char line[PS_LINE + 1];
    if (ReadJobLine(&band, header, record, line, gJobReadBuffer, 5) != 0)
        return 0;
    const char* magic = line[0] == 4 ? line + 1 : line;
    if (line[0] != 4)
        line[4] = 0;
    if (strcmp(magic, "%!PS") != 0)
        return 0;
    for (;;) {
        uint64_t consumed = 0;
        if (ReadJobLineCounted(&band, header, record, line, gJobReadBuffer, PS_LINE, &consumed) != 0)
            break;
        // (the rest of the first line, after its first five bytes)
        if (scan.lines++ == 0)
            scan.encapsulated = strstr(line, "EPSF") != NULL;
        if (!scan.creatorSeen && StartsWith(line, "%%Creator")) {
            scan.creatorSeen = 1;
            scan.laserWriter81 = strstr(line, "LaserWriter 8 8.1") != NULL;
            scan.pscript52 = strstr(line, "PScript5.dll Version 5.2") != NULL;
        }
        if (UseOrientation == 1 && !scan.orientationSeen && StartsWith(line, "%%Orientation:")) {
            scan.orientationSeen = 1;
            scan.landscape = strstr(line + 14, "Landscape") != NULL;
        }
        if (!scan.pagesSeen && StartsWith(line, "%%Pages:")) {
            scan.pagesSeen = 1;
            const char* value = SkipBlanks(line + 8);
            double v;
            scan.pagesGiven = StartsWith(value, "(atend)") ? FindAtEnd(file, &band, "%%Pages:", &v, 1, NULL)
                                                           : ReadNumbers(value, &v, 1) == 1;
            header->pageCount = ReadCountValue(file, &band, "%%Pages:", value);
        }
        for (int i = 0; i < 5; i++) {
            if (!scan.boxes[i].found && StartsWith(line, gPsBoxKeywords[i])) {
                ReadBoxComment(file, &band, &scan, i, SkipBlanks(line + strlen(gPsBoxKeywords[i])));
                break;
            }
        }
        if (!scan.copiesSeen) {
            if (StartsWith(line, "%RBINumCopies:")) {
                scan.copiesSeen = 1;
                header->copies = ReadCountValue(file, &band, "%RBINumCopies:", SkipBlanks(line + 14));
            } else if (StartsWith(line, "%%BeginNonPPDFeature:") && strstr(line, "NumCopies")) {
                scan.copiesSeen = 1;
                header->copies = ReadCountValue(file, &band, "", strstr(line, "NumCopies") + 9);
            }
        }
        if (StartsWith(line, "%%EndComments") && scan.copiesSeen) {
            int anyBox = 0;
            for (int i = 0; i < 5; i++)
                anyBox |= scan.boxes[i].found;
            if (anyBox)
                break;
        }
        scan.scanned += consumed;
        if (scan.scanned > scan.limit)
            break;
    }
    double box[4] = {0, 0, 0, 0};
    int found = 0;
    for (int i = 0; i < 5 && !found; i++) {
        if (scan.boxes[i].found) {
            memcpy(box, scan.boxes[i].box, sizeof box);
            found = 1;
        }
    }
    int knownCreator = scan.laserWriter81 || scan.pscript52;
    // A landscape document drawn on an upright page (as dvips writes them)
    // gets the turned box as its page; the job set-up turns the content onto it.
    int turned = !knownCreator && scan.landscape;
    if (turned)
        header->flags2 |= JOBHDR2_LANDSCAPE;
    if ((found && scan.laserWriter81 && !scan.landscape) || turned) {
        double t = box[0];
        box[0] = box[1];
        box[1] = t;
        t = box[2];
        box[2] = box[3];
        box[3] = t;
    }
    // A job that gives no page count ("%%Pages:" missing, or "(atend)" with
    // no value at the end) has as many pages as its page comments say; one
    // without them (written by hand, or by a program that writes no
    // comments) as many as it makes when run. An EPS file is one page (the
    // plates of a DCS file carry page comments of their own).
    if (!scan.pagesGiven && !binary && !scan.encapsulated) {
        int counted = CountPageComments(file, header->dataOffset, file->size);
        if (counted == 0 && path && path[0] && gPostScriptPageCounter)
            counted = gPostScriptPageCounter(path);
        header->pageCount = counted >= 2 ? (uint16_t)(counted < 65535 ? counted : 65535) : 0;
    }
    uint64_t plateLimit = DcsScanLimit(file->size);
    // A DCS 2.0 file is a pre-separated job whose plates the RIP pass reads
    // one per pass (it reads their list again then); one whose plate lines
    // are malformed is declined.
    bool dcs = false;
    if (SeekSource(file, record->dataOffset) && ScanDcsPlateComments(file, header, record, plateLimit) == 1) {
        DcsPlateList* plates = (DcsPlateList*)malloc(sizeof(DcsPlateList));
        int count = plates ? ReadDcsPlateList(file, plateLimit, plates) : 0;
        uint32_t smallest = count ? plates->smallestOffset : 0;
        free(plates);
        if (!count) return 0;
        dcs = true;
        header->stripBytes = smallest;
    }
    // A job whose pages are plates ("%%PlateColor:" comments) carries plate
    // comments too: the RIP pass finds its plates as it feeds it.
    bool platePages = !dcs && SeekSource(file, record->dataOffset) && HasPlateColorComments(file, plateLimit);
    SetPageSizeFromBox(box, header, record, binary, 0, dcs);
    header->flags &= ~(JOBHDR_PLATE_COMMENTS | JOBHDR_PAGED | JOBHDR_DCS_PLATE_LIST);
    header->flags |= JOBHDR_PAGED;
    if (dcs) header->flags |= JOBHDR_PLATE_COMMENTS | JOBHDR_DCS_PLATE_LIST;
    // Its pages are plates: the job is one pass, whose plates print page by
    // page after it (each document page's set a plate job of its own).
    if (platePages) header->flags |= JOBHDR_PLATE_COMMENTS, header->pageCount = 1;
    gPreSeparatedJob = 0;
    if (header->pageCount > 1)
        pageInfo->pageCount = header->pageCount;
    // The job's data behind a binary EPS header ends with its PostScript
    // section (the identification takes the data offset off): the preview
    // after it is never fed to the interpreter.
    if (binary)
        record->dataLength = header->stripBytes;
    return 1;
}

// Box values that can be sized: finite and within 10^6 points (about 350 m).
static int UsableBox(const double box[4])
{
    for (int i = 0; i < 4; i++)
        if (!isfinite(box[i]) || fabs(box[i]) > 1e6)
            return 0;
    return 1;
}

// Device pixels of a length in points: truncated, raised by one above a half.
static uint32_t PointsToPixels(double points, uint32_t resolution)
{
    double v = points / 72.0 * resolution;
    if (!(v > 0))
        return 0;
    if (v > 4e9)
        return 0xFFFFFFFFu;
    uint32_t whole = (uint32_t)v;
    return v - whole > 0.5 ? whole + 1 : whole;
}

void SetPageSizeFromBox(const double boxIn[4], JobHeader* header, JobRecord* record, int binaryEps, int pdf,
                        int preseparated)
{
    double box[4] = {0, 0, 0, 0};
    if (UsableBox(boxIn))
        memcpy(box, boxIn, sizeof box);
    double width = box[2] - (box[0] <= 0 ? box[0] : 0);
    double height = box[3] - (box[1] <= 0 ? box[1] : 0);
    record->originX = box[0] > 0 ? (uint32_t)(box[0] * 100) : 0;
    record->originY = box[1] > 0 ? (uint32_t)(box[1] * 100) : 0;
    if (box[0] < 0)
        header->negativeOriginX = (int32_t)(box[0] * 100);
    if (box[1] < 0)
        header->negativeOriginY = (int32_t)(box[1] * 100);
    if (width <= 0 || height < 0) {
        width = 612;
        height = 792;
        ReportJobError(IDS_NO_BOUNDING_BOX, READER_CAPTION_WARNING, 0, 1);
    }
    record->kind = JOB_PAGE_DESCRIPTION;
    if (binaryEps)
        record->kind |= JOB_BINARY_EPS;
    if (pdf)
        record->kind |= JOB_PDF;
    if (preseparated)
        record->kind |= JOB_PRESEPARATED_PASS;
    record->width = width;
    record->height = height;
    record->widthUnit = record->heightUnit = JOBUNIT_POINT;
    record->dataOffset = binaryEps ? header->dataOffset : 0;
    uint32_t xRes = gOutputResolution[0], yRes = gOutputResolution[1];
    record->xDpi = (int16_t)(xRes > 32767 ? 32767 : xRes);
    record->yDpi = (int16_t)(yRes > 32767 ? 32767 : yRes);
    header->xResolution = header->xResolutionCopy = xRes;
    header->yResolution = header->yResolutionCopy = yRes;
    header->resolutionUnit = 2;
    record->pixelWidth = header->pixelWidth = PointsToPixels(width - record->originX * 0.01, xRes);
    record->lines = header->lines = PointsToPixels(height - record->originY * 0.01, yRes);
}

int ScanPostScriptTitle(ByteSource* file, char* title, int titleSize)
{
    uint8_t* buffer = (uint8_t*)malloc(2048);
    if (!buffer)
        return 0;
    BandBuffer band;
    JobHeader header;
    JobRecord record;
    memset(&header, 0, sizeof header);
    memset(&record, 0, sizeof record);
    InitJobReadCursor(&band, file, buffer, 2048);
    char line[512];
    int found = 0;
    while (!found && ReadJobLine(&band, &header, &record, line, buffer, 511) == 0) {
        if (!StartsWith(line, "%%Title:"))
            continue;
        const char* value = line + 8;
        while (*value == ' ' || *value == '\t' || *value == '(')
            value++;
        size_t n = strlen(value);
        while (n > 0 && (value[n - 1] == ' ' || value[n - 1] == '\t' || value[n - 1] == ')'))
            n--;
        if ((int)n >= titleSize)
            n = (size_t)titleSize - 1;
        memcpy(title, value, n);
        title[n] = 0;
        found = 1;
    }
    free(buffer);
    return found;
}
