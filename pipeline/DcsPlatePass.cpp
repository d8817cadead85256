// The passes of a pre-separated DCS 2.0 job (see DcsPlatePass.h). A plate's
// page comes from the interpreter as grey bands; it is written as an
// uncompressed 8-bit TIFF whose samples are the ink (0 none, 255 full), in
// the temporary folder, and becomes the plate of its ink in the current set.
#include <windows.h>
#include <stdio.h>
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "pipeline/DcsPlatePass.h"
#include "output/Output.h"
#include "colour/InkChannels.h"
#include "colour/SpotColours.h"
#include "pipeline/BandRender.h"
#include "pipeline/ByteSource.h"
#include "pipeline/DscPlates.h"
#include "pipeline/JobFile.h"
#include "pipeline/JobFileSource.h"
#include "pipeline/NameTemplates.h"
#include "pipeline/PlateSets.h"
#include "pipeline/ReaderServices.h"
#include "pipeline/RipPass.h"
#include "pipeline/WorkerThreads.h"
#include "shell/MainWindow.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/SettingsVariables.h"

namespace {

struct DcsPass {
    DcsPlateList plates;
    int next;                 // the plate the next pass interprets
    int slot;                 // the plate set slot of the plate in hand
    bool failed;              // a plate could not be stored
    bool skipped;             // the plate in hand is a spot layer fast separations ignore
    bool plateJobPending;     // the set prints next, with the job's records replaced
    bool pagedJob;            // a job whose pages are plates: a set per document page
    JobRecord record;         // the job's own records, put back after the plates
    JobHeader header;
    char path[MAX_PATH];      // the job file
    HANDLE file;
    uint32_t width, lines, rowsWritten;
    uint32_t dataOffset;      // of the plate file's strip
    std::vector<uint8_t> row; // a plate row as ink
};
DcsPass gDcs = {};

// Each entry's ink number, and its slot's spot colour for spot plates (a
// custom colour the list lacks is added, pinned, with the file's values).
void MapPlates(DcsPlateList* list, PlateSet* set) {
    list->spotPlateCount = 0;
    for (int i = 0; i < list->plateCount; ++i) {
        DcsPlateEntry* entry = &list->entries[i];
        entry->ink = PlateOfInkName(entry->name);
        if (entry->ink) continue;
        entry->flags |= DCS_SPOT_PLATE;
        entry->ink = 9 + list->spotPlateCount++;
        if (entry->ink > PLATE_SLOTS) continue;
        int position = FindSpotColor(entry->name, 1);
        if (position < 0 && entry->hasCustom) {
            SpotColorSpec spec = {};
            for (int c = 0; c < 4; ++c) spec.inks[c] = entry->custom[c];
            spec.flags = SPOT_PINNED;
            if (AddSpotColor(&spec, entry->name)) position = FindSpotColor(entry->name, 0);
        }
        set->spotIndex[entry->ink - 1] = (int16_t)(position + 1);
    }
}

// A plate that gets a pass: one within the set's slots, a spot plate only
// with a spot colour.
bool PlatePrints(const DcsPlateEntry& entry, const PlateSet& set) {
    return entry.ink <= PLATE_SLOTS && (!(entry.flags & DCS_SPOT_PLATE) || set.spotIndex[entry.ink - 1] > 0);
}

void ClearCurrentSet() {
    PlateSet& set = gCurrentPlateSet;
    uint16_t plateResolution[2] = {set.plateResolution[0], set.plateResolution[1]};
    uint16_t fullResolution[2] = {set.fullResolution[0], set.fullResolution[1]};
    memset(&set, 0, sizeof set);
    memcpy(set.plateResolution, plateResolution, sizeof plateResolution);
    memcpy(set.fullResolution, fullResolution, sizeof fullResolution);
}

// The set's plate files go to the temporary folder (the system's when none
// is set); the folder ends with a backslash, as plate paths join it to names.
void SetPlateFolder(PlateSet* set) {
    char folder[MAX_PATH];
    lstrcpynA(folder, TemporaryDirectory, sizeof folder);
    if (!folder[0]) GetTempPathA(sizeof folder, folder);
    lstrcpynA(set->baseFolder, folder, sizeof set->baseFolder - 1);
    AddTrailingBackslash(set->baseFolder);
}

bool WriteAll(HANDLE file, const void* data, DWORD size) {
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

void ClosePlateFile() {
    if (gDcs.file && gDcs.file != INVALID_HANDLE_VALUE) CloseHandle(gDcs.file);
    gDcs.file = nullptr;
}

// The job's records as they were before its plates were read.
void PutJobBack() {
    gJobRecord.dataOffset = gDcs.record.dataOffset;
    gJobRecord.dataLength = gDcs.record.dataLength;
    gJobRecord.kind &= ~JOB_PRESEPARATED_PASS;
    gPreSeparatedJob = 0;
    gPlateOfPage = 0;
    gDcs.next = 0;
}

int PrintSetAsPlateJob(const char* path, int page);

void ShowText(UINT id, char* out, size_t size) {
    out[0] = 0;
    if (LoadStringA(gResourceInstance, id, out, (int)size) <= 0) out[0] = 0;
}

// A plate's line on the messages window: its name and "layer", with
// " - Ignored" for a plate that does not print.
void FormatLayerText(const char* name, bool ignored, char* text, size_t size) {
    char layer[64], word[64];
    ShowText(IDS_PLATE_LAYER, layer, sizeof layer);
    ShowText(IDS_PLATE_IGNORED, word, sizeof word);
    word[0] = (char)toupper((unsigned char)word[0]);
    if (ignored) snprintf(text, size, "%s %s - %s", name, layer, word);
    else snprintf(text, size, "%s %s", name, layer);
}

} // namespace

int BeginDcsPlatePass(const char* path) {
    PlateSet& set = gCurrentPlateSet;
    if (gDcs.next == 0) {
        gDcs.record = gJobRecord;
        gDcs.header = gJobHeader;
        gDcs.failed = false;
        gDcs.pagedJob = false;
        lstrcpynA(gDcs.path, path, sizeof gDcs.path);
        FileByteSource* file = OpenJobFileSource(path);
        int count = 0;
        if (file) {
            if (SeekSource(&file->base, gJobRecord.dataOffset))
                count = ReadDcsPlateList(&file->base, DcsScanLimit(file->base.size), &gDcs.plates);
            CloseJobFileSource(file);
        }
        if (!count) {
            ReportJobError(IDS_PRESEPARATED_ERROR, IDS_CAPTION_ERROR, 0, 0);
            gJobRecord.kind &= ~JOB_PRESEPARATED_PASS;
            return 0;
        }
        ClearCurrentSet();
        lstrcpynA(set.jobFileName, path, sizeof set.jobFileName);
        set.page = 0;
        SetPlateFolder(&set);
        MapPlates(&gDcs.plates, &set);
    }
    // Plates that get no pass are skipped.
    while (gDcs.next < gDcs.plates.plateCount && !PlatePrints(gDcs.plates.entries[gDcs.next], set)) ++gDcs.next;
    if (gDcs.next >= gDcs.plates.plateCount) {
        PutJobBack();
        ReportJobError(IDS_PRESEPARATED_ERROR, IDS_CAPTION_ERROR, 0, 0);
        return 0;
    }
    const DcsPlateEntry& entry = gDcs.plates.entries[gDcs.next];
    gDcs.skipped = false;
    gDcs.slot = entry.ink - 1;
    gPlateOfPage = entry.ink;
    gPreSeparatedJob = 1;
    gJobRecord.kind |= JOB_PRESEPARATED_PASS;
    gJobRecord.dataOffset = entry.offset;
    gJobRecord.dataLength = entry.length;
    lstrcpynA(set.plateLabel, entry.name, sizeof set.plateLabel);
    ++gDcs.next;
    return 1;
}

int AnnounceDcsPlate() {
    if (!gPreSeparatedJob || !(gJobRecord.kind & JOB_PRESEPARATED_PASS) || gDcs.next < 1 ||
        gDcs.next > gDcs.plates.plateCount)
        return 0;
    const DcsPlateEntry& entry = gDcs.plates.entries[gDcs.next - 1];
    bool skip = gFastSeparationsOn && !gFastSeparationsInhibited &&
                ((entry.flags & DCS_SPOT_PLATE) || (entry.ink > 4 && !gJobInkGroup[0]));
    char text[256];
    FormatLayerText(entry.name, skip, text, sizeof text);
    ShowMessageLine(0, text);
    if (!skip) return 0;
    WarnSpotColorsIgnored(entry.ink);
    if (!IgnoreFastSpots) gStopRequested = 1;
    gDcs.skipped = true;
    return 1;
}

int StoreDcsPlateBand(int endLine, int startLine, const uint8_t* data, uint32_t bytes) {
    if (gDcs.failed) return 0;
    PlateSet& set = gCurrentPlateSet;
    if (!gDcs.file) {
        char name[64];
        snprintf(name, sizeof name, "~qmdcs%lu_%d_%d.tif", (unsigned long)GetCurrentProcessId(), (int)set.page + 1,
                 gDcs.slot + 1);
        lstrcpynA(set.fileNames[gDcs.slot], name, sizeof set.fileNames[gDcs.slot]);
        char path[MAX_PATH];
        snprintf(path, sizeof path, "%s%s%s", set.baseFolder,
                 set.baseFolder[0] && set.baseFolder[lstrlenA(set.baseFolder) - 1] != '\\' ? "\\" : "", name);
        gDcs.width = gJobHeader.pixelWidth - (uint32_t)(gJobHeader.padX > 0 ? gJobHeader.padX : 0);
        gDcs.lines = gJobRecord.lines;
        gDcs.rowsWritten = 0;
        gDcs.file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
        gDcs.dataOffset = gDcs.file == INVALID_HANDLE_VALUE ? 0
                          : WritePlainStripTiffHead(gDcs.file, gDcs.width, gDcs.lines, (uint32_t)gJobRecord.xDpi,
                                                    (uint32_t)gJobRecord.yDpi);
        if (!gDcs.dataOffset) {
            ReportJobError(IDS_WRITE_ERROR, IDS_CAPTION_ERROR, 1, 0);
            gDcs.failed = true;
            return 0;
        }
    }
    uint32_t rows = (uint32_t)(startLine > endLine ? startLine - endLine : endLine - startLine);
    uint32_t stride = gJobHeader.bytesPerRow;
    if (stride && bytes / stride < rows) rows = bytes / stride;
    gDcs.row.resize(gDcs.width);
    for (uint32_t y = 0; y < rows && gDcs.rowsWritten < gDcs.lines; ++y, ++gDcs.rowsWritten) {
        const uint8_t* light = data + (size_t)y * stride;
        for (uint32_t x = 0; x < gDcs.width; ++x) gDcs.row[x] = (uint8_t)(255 - light[x]);
        if (!WriteAll(gDcs.file, gDcs.row.data(), gDcs.width)) {
            ReportJobError(IDS_WRITE_ERROR, IDS_CAPTION_ERROR, 1, 0);
            gDcs.failed = true;
            return 0;
        }
    }
    return 1;
}

int EndDcsPlatePass(const char* path, int ok) {
    PlateSet& set = gCurrentPlateSet;
    bool stored = gDcs.file && !gDcs.failed && gDcs.rowsWritten == gDcs.lines;
    ClosePlateFile();
    if (ok && stored) {
        set.present[gDcs.slot] = 1;
        ++set.plateCount;
        if (gDcs.slot >= 8) ++set.spotPlateCount;
        set.dataOffset[gDcs.slot] = gDcs.dataOffset;
        set.stripSize[gDcs.slot] = gDcs.width * gDcs.lines;
        set.stripCount[gDcs.slot] = 1;
    } else if (ok && !gDcs.skipped) {
        ok = 0; // the plate's page did not come out whole
        if (!gDcs.failed) ReportJobError(IDS_PRESEPARATED_ERROR, IDS_CAPTION_ERROR, 0, 0);
    }
    bool more = false;
    for (int i = gDcs.next; ok && i < gDcs.plates.plateCount && !more; ++i) more = PlatePrints(gDcs.plates.entries[i], set);
    if (ok && more) return 1; // the next plate's pass follows
    PutJobBack();
    return ok ? PrintSetAsPlateJob(path, 0) : (DeletePlateFiles(), 0);
}

namespace {

// The set of the job's page prints as a raster job of its plates: the
// pass's job becomes the plate job of the set's files (put back after its
// pass).
int PrintSetAsPlateJob(const char* path, int page) {
    PlateSet& set = gCurrentPlateSet;
    uint32_t jobPage = gJobPageInfo.currentPage;
    gJobPageInfo.currentPage = (uint32_t)page;
    int usable = CheckPlateFiles(path);
    gJobPageInfo.currentPage = jobPage;
    if (!usable) {
        DeletePlateFiles();
        return 0;
    }
    char first[MAX_PATH] = "";
    for (int slot = 0; slot < PLATE_SLOTS && !first[0]; ++slot)
        if (set.present[slot])
            snprintf(first, sizeof first, "%s%s", set.baseFolder, set.fileNames[slot]);
    JobHeader header = {};
    JobRecord record = {};
    JobPageInfo pageInfo = {};
    JobPageExtent extent = {};
    gCheckingPlateFiles = 1;
    uint32_t kind = IdentifyJobFile(first, &header, &record, &pageInfo, &extent, 1);
    gCheckingPlateFiles = 0;
    if (!(kind & JOB_RASTER)) {
        FreeJobHeader(&header);
        DeletePlateFiles();
        ReportJobError(IDS_PRESEPARATED_ERROR, IDS_CAPTION_ERROR, 0, 0);
        return 0;
    }
    record.state = gJobRecord.state;
    record.kind |= JOB_PLATE_FILES;
    gJobRecord = record;
    gJobHeader = header;
    gDcs.plateJobPending = true;
    return 1;
}

// The first page after `after` that has a plate set of the job waiting in
// the list (or current); -1 when none.
int NextSetPage(const char* path, int after) {
    int next = -1;
    auto consider = [&](const PlateSet* set) {
        if (set->plateCount && set->page > after && (next < 0 || set->page < next) &&
            lstrcmpiA(set->jobFileName, path) == 0)
            next = set->page;
    };
    consider(&gCurrentPlateSet);
    for (const PlateSet* set = gPlateSetList; set; set = set->next) consider(set);
    return next;
}

// Every plate set of the job goes with its plate files (a stopped or failed
// job leaves none behind).
void DeleteJobPlateSets(const char* path) {
    if (lstrcmpiA(gCurrentPlateSet.jobFileName, path) == 0) DeletePlateFiles();
    for (int page = NextSetPage(path, -1); page >= 0; page = NextSetPage(path, -1)) {
        if (!MakePlateSetCurrent(path, page)) break;
        DeletePlateFiles();
    }
}

} // namespace

int EndDcsPlateJob(int ok) {
    if (!gDcs.plateJobPending) return ok;
    gDcs.plateJobPending = false;
    int printed = (int)gCurrentPlateSet.page;
    if (lstrcmpiA(gCurrentPlateSet.jobFileName, gDcs.path) == 0) DeletePlateFiles();
    FreeJobHeader(&gJobHeader);
    uint32_t state = gJobRecord.state;
    // The job's passes are done; its next print reads the plates again.
    gJobRecord = gDcs.record;
    gJobRecord.kind &= ~JOB_PRESEPARATED_PASS;
    gJobRecord.state = state;
    gJobHeader = gDcs.header;
    if (!gDcs.pagedJob) return ok;
    // The plates of the job's next page print next, as a page of their own.
    int next = ok && !gStopRequested ? NextSetPage(gDcs.path, printed) : -1;
    if (next >= 0 && PrintSetAsPlateJob(gDcs.path, next)) return 1;
    DeleteJobPlateSets(gDcs.path); // (the later pages' sets too, when a set cannot print)
    return next >= 0 ? 0 : ok;
}

// ---- Pre-separated PostScript pages ----

namespace {

enum : uint32_t {
    SCAN_FIRST_PAGE = 0x1,    // the first page is still to come
    SCAN_PAGE_SEEN = 0x2,     // "%%Page:" met on this page
    SCAN_QRK_SEEN = 0x4,      // "%%QRKPageBegin:" met on this page
    SCAN_COLOUR_NEXT = 0x8,   // "%%PlateColor:" met: the next chunk starts with its name
};

struct PageScan {
    bool active;              // the pass feeds a job with plate pages
    uint32_t flags;           // SCAN_*
    int32_t lastPage, pageCounter, pageNumber, pageOrdinal;
    bool pageStarted;         // a later page began with this chunk
    bool plateInHand;         // gDcs holds a plate page being stored
};
PageScan gScan = {};

const char kPageKey[] = "%%Page:";
const char kQrkKey[] = "%%QRKPageBegin:";
const char kPlateKey[] = "%%PlateColor:";
const int kPlateIgnored = 39;

// A DSC comment: the key at a line's start (or the chunk's, which starts
// where the last chunk fed stopped).
const char* Find(const char* chunk, const char* from, const char* end, const char* key) {
    size_t n = strlen(key);
    for (const char* p = from; p + n <= end; ++p)
        if (*p == key[0] && (p == chunk || p[-1] == '\r' || p[-1] == '\n') && memcmp(p, key, n) == 0) return p;
    return nullptr;
}

// The numbers after a keyword, up to its line's end: false when the line is
// cut by the chunk's end.
bool ReadNumbers(const char* p, const char* end, long* values, int count) {
    for (int i = 0; i < count; ++i) values[i] = 0;
    const char* line = p;
    while (line < end && *line != '\r' && *line != '\n') ++line;
    if (line == end) return false;
    for (int i = 0; i < count && p < line; ++i) {
        while (p < line && (*p == ' ' || *p == '\t')) ++p;
        char* stop = nullptr;
        std::string token(p, line);
        long v = strtol(token.c_str(), &stop, 10);
        if (stop == token.c_str()) break;
        values[i] = v;
        p += stop - token.c_str();
    }
    return true;
}


// The plate page in hand joins the set when all its rows came.
void KeepPlateInHand() {
    if (!gScan.plateInHand) return;
    gScan.plateInHand = false;
    PlateSet& set = gCurrentPlateSet;
    bool stored = gDcs.file && !gDcs.failed && gDcs.rowsWritten == gDcs.lines;
    ClosePlateFile();
    if (!stored) return;
    if (!set.present[gDcs.slot]) {
        set.present[gDcs.slot] = 1;
        ++set.plateCount;
    }
    set.dataOffset[gDcs.slot] = gDcs.dataOffset;
    set.stripSize[gDcs.slot] = gDcs.width * gDcs.lines;
    set.stripCount[gDcs.slot] = 1;
}

// The plate sets of a job's pages: the current set's plates (light inks
// moved to spot slots) go to the list, and the current set starts the page.
void FilePageSet(int page) {
    if (gJobInkGroup[0]) MoveLightInkPlatesToSpots();
    if (gCurrentPlateSet.plateCount) AddPlateSet();
    ClearCurrentSet();
    PlateSet& set = gCurrentPlateSet;
    lstrcpynA(set.jobFileName, gDcs.path, sizeof set.jobFileName);
    SetPlateFolder(&set);
    set.page = page;
}

// The plate of a page's colour name; fastSpot and the text of its line set.
int PlateOfPageColour(const char* name, bool* fastSpot, int* number, char* text, size_t textSize) {
    PlateSet& set = gCurrentPlateSet;
    char alias[64] = "";
    int position = FindSpotColor(name, 1);
    if (SpotColor* colour = position >= 0 ? GetSpotColorAt(position) : nullptr)
        if (GetSpotColorName(colour, alias, sizeof alias) && lstrcmpiA(alias, name) == 0) alias[0] = 0;
    int plate = PlateOfInkName(name);
    if (!plate && alias[0]) plate = PlateOfInkName(alias);
    bool installed = plate != 0;
    if (!plate) plate = 9 + set.spotPlateCount;
    *fastSpot = gFastSeparationsOn && (!installed || (plate >= 5 && !gJobInkGroup[0]));
    *number = plate;
    FormatLayerText(name, false, text, textSize);
    if (plate > 4) {
        if (plate <= PLATE_SLOTS) set.spotIndex[plate - 1] = (int16_t)(position + 1);
        if (!*fastSpot && position >= 0 && plate > 8) {
            // (an L*a*b* colour's curves, or those of its L*a*b* values, are resolved for the job by the merge)
            SpotColor* colour = GetSpotColorAt(position);
            if (colour && !(colour->flags & (SPOT_LAB | SPOT_CURVES_BUILT))) BuildSpotTintCurves(colour);
            ++set.spotPlateCount;
        }
        if (plate > PLATE_SLOTS || (plate > 8 && position < 0) || *fastSpot) {
            FormatLayerText(name, true, text, textSize);
            return kPlateIgnored;
        }
    }
    return plate;
}

// The colour name at the chunk's start (up to 63 characters up to the first
// control character, trailing blanks dropped) becomes the plate of the page.
const char* TakePageColour(const char* p, const char* end, int quiet) {
    PlateSet& set = gCurrentPlateSet;
    char name[64];
    int n = 0;
    while (p < end && (unsigned char)*p >= 32 && n < 63) name[n++] = *p++;
    while (n > 0 && name[n - 1] == ' ') --n;
    name[n] = 0;
    if (gScan.pageNumber > gScan.lastPage) {
        gScan.lastPage = gScan.pageNumber;
        if (!(gScan.flags & SCAN_FIRST_PAGE)) {
            // A new document page: the last page's plates (all rendered: its
            // showpage came before this comment) wait in the list.
            KeepPlateInHand();
            FilePageSet(gScan.pageCounter + 1);
            gScan.pageStarted = true;
            ++gScan.pageCounter;
        }
    }
    gScan.flags &= ~SCAN_FIRST_PAGE;
    bool wasPreSeparated = gPreSeparatedJob != 0;
    gPreSeparatedJob = 1;
    if (!wasPreSeparated && !quiet) {
        char line[128];
        ShowText(IDS_PRESEPARATED_FILE, line, sizeof line);
        ShowMessageLine(0, line);
    }
    bool fastSpot = false;
    char text[256];
    int number = 0;
    int plate = PlateOfPageColour(name, &fastSpot, &number, text, sizeof text);
    if (!quiet) {
        if (plate != kPlateIgnored && gScan.pageStarted) {
            char page[64];
            ShowText(IDS_WORD_PAGE, page, sizeof page);
            page[0] = (char)toupper((unsigned char)page[0]);
            size_t used = strlen(text);
            snprintf(text + used, sizeof text - used, " - %s %d", page, gScan.pageCounter + 1);
        }
        ShowMessageLine(0, text);
        if (fastSpot && FindSpotColor(name, 1) >= 0) {
            WarnSpotColorsIgnored(number);
            if (!IgnoreFastSpots) set.flags |= PLATESET_FAST_SPOTS;
        }
    }
    if (!fastSpot) lstrcpynA(set.plateLabel, name, sizeof set.plateLabel);
    gPlateOfPage = plate;
    gScan.flags &= ~(SCAN_PAGE_SEEN | SCAN_QRK_SEEN | SCAN_COLOUR_NEXT);
    return p;
}

} // namespace

int PreSeparatedPagesPass() { return gScan.active; }

// The job's plate set starts empty in its plate folder; the job itself is
// kept to be put back after the plate job's pass (`paged`: a set per
// document page follows).
static void StartJobSet(const char* path, bool paged) {
    gDcs.record = gJobRecord;
    gDcs.header = gJobHeader;
    gDcs.failed = false;
    gDcs.pagedJob = paged;
    lstrcpynA(gDcs.path, path, sizeof gDcs.path);
    ClearCurrentSet();
    lstrcpynA(gCurrentPlateSet.jobFileName, path, sizeof gCurrentPlateSet.jobFileName);
    SetPlateFolder(&gCurrentPlateSet);
}

int BeginPreSeparatedPages(const char* path) {
    gScan = PageScan{};
    if (gDisplayMode || !(gJobRecord.kind & JOB_PAGE_DESCRIPTION) || (gJobRecord.kind & JOB_PDF) ||
        (gJobHeader.flags & (JOBHDR_DCS_PLATE_LIST)) || !(gJobHeader.flags & JOBHDR_PLATE_COMMENTS) ||
        gPreSeparatedJob)
        return 0;
    gDcs.file = nullptr;
    StartJobSet(path, true);
    gScan.active = true;
    gScan.lastPage = 1;
    gScan.flags = SCAN_FIRST_PAGE;
    gPlateOfPage = 0;
    return 1;
}

uint32_t ScanPreSeparatedPage(const char* chunk, uint32_t length, int quiet) {
    const char* p = chunk;
    const char* end = chunk + length;
    gScan.pageStarted = false;
    for (;;) {
        if (gScan.flags & SCAN_COLOUR_NEXT) {
            p = TakePageColour(p, end, quiet);
            continue;
        }
        const char* page = (gScan.flags & SCAN_PAGE_SEEN) ? nullptr : Find(chunk, p, end, kPageKey);
        const char* qrk = (gScan.flags & SCAN_QRK_SEEN) ? nullptr : Find(chunk, p, end, kQrkKey);
        const char* plate = Find(chunk, p, end, kPlateKey);
        const char* first = nullptr;
        for (const char* at : {page, qrk, plate})
            if (at && (!first || at < first)) first = at;
        if (!first) {
            // A keyword cut by the chunk's end starts the next chunk.
            const char* tail = end - (end - p < 16 ? end - p : 16);
            for (const char* q = end - 1; q >= tail; --q) {
                if (*q == '\r' || *q == '\n') break;
                if (q[0] == '%' && q > chunk && (q + 1 == end || q[1] == '%') && q[-1] != '%')
                    return (uint32_t)(q - chunk);
            }
            return length;
        }
        if (first == plate) {
            p = plate + strlen(kPlateKey);
            while (p < end && (*p == ' ' || *p == '\t')) ++p;
            gScan.flags |= SCAN_COLOUR_NEXT;
            return (uint32_t)(p - chunk);
        }
        long values[2];
        const char* after = first + (first == page ? strlen(kPageKey) : strlen(kQrkKey));
        if (!ReadNumbers(after, end, values, first == page ? 2 : 1))
            return first > chunk ? (uint32_t)(first - chunk) : length;
        if (first == page) {
            gScan.flags |= SCAN_PAGE_SEEN;
            if (values[0] > 0) gScan.pageNumber = (int32_t)values[0];
            if (values[1] > 0) gScan.pageOrdinal = (int32_t)values[1];
        } else {
            gScan.flags |= SCAN_QRK_SEEN;
            if (values[0] > 0) gScan.pageNumber = (int32_t)values[0];
        }
        p = after;
    }
}

int StorePreSeparatedBand(int firstBand, int endLine, int startLine, const uint8_t* data, uint32_t bytes) {
    if (firstBand) {
        KeepPlateInHand();
        if (gPlateOfPage < 1 || gPlateOfPage > PLATE_SLOTS) return 1;
        gDcs.slot = gPlateOfPage - 1;
        gDcs.file = nullptr;
        gDcs.failed = false;
        gScan.plateInHand = true;
    }
    if (!gScan.plateInHand) return 1;
    return StoreDcsPlateBand(endLine, startLine, data, bytes);
}

int EndPreSeparatedPages(const char* path, int ok) {
    if (!gScan.active) return ok;
    KeepPlateInHand();
    gScan.active = false;
    bool found = gPreSeparatedJob != 0;
    PutJobBack();
    if (!found) return ok; // no plate page after all
    if (!ok || gStopRequested) {
        DeleteJobPlateSets(path);
        return 0;
    }
    if (gJobInkGroup[0]) MoveLightInkPlatesToSpots();
    if (gPlateSetList && gCurrentPlateSet.plateCount) AddPlateSet();
    // The pages print in order, each page's plates as a page of their own.
    int first = NextSetPage(path, -1);
    if (first < 0) {
        ReportJobError(IDS_PRESEPARATED_ERROR, IDS_CAPTION_ERROR, 0, 0);
        return 0;
    }
    if (PrintSetAsPlateJob(path, first)) return 1;
    DeleteJobPlateSets(path);
    return 0;
}

// ---- Plate sets other passes make ----

void StartJobPlateSet(const char* path) { StartJobSet(path, false); }

int PrintJobPlateSet(const char* path) { return PrintSetAsPlateJob(path, gCurrentPlateSet.page); }

int PlateJobOfPass() { return gDcs.plateJobPending; }
