// Pages rendered as separations (see SeparatedPages.h). The interpreter's
// separation device writes a page's colorants as uncompressed 8-bit grey
// TIFFs (255 = no ink); each becomes a plate file of the job's plate set in
// the temporary folder (an 8-bit TIFF of one strip whose samples are the
// ink), and the set prints as the job's plate job.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "pipeline/SeparatedPages.h"
#include "colour/SpotColours.h"
#include "output/Output.h"
#include "pipeline/DcsPlatePass.h"
#include "pipeline/HostServices.h"
#include "pipeline/InterpreterHost.h"
#include "pipeline/JobFile.h"
#include "pipeline/PageOutput.h"
#include "pipeline/PlateSets.h"
#include "pipeline/ReaderServices.h"
#include "pipeline/RipPass.h"
#include "pipeline/WorkerThreads.h"
#include "platform/interp/Interp.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/SettingsVariables.h"

SeparatedPlateRowObserver gSeparatedPlateRowObserver = nullptr;

namespace {

enum { MAX_NAMED_COLOURS = 64, SCAN_PIECE = 1 << 20 };

// The plates' resolution: the page's, whatever the job's scale made the
// device render at (the plate job prints them pixel for pixel).
uint32_t gPlateDpi[2] = {0, 0};

// ---- the job's overprint ----

bool PieceAsksForOverprint(const std::string& text, bool pdf) {
    if (!pdf) return text.find("setoverprint") != std::string::npos;
    for (const char* key : {"/OP", "/op"}) {
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 3)) {
            size_t p = at + 3;
            while (p < text.size() && (text[p] == ' ' || text[p] == '\r' || text[p] == '\n' || text[p] == '\t')) ++p;
            if (text.compare(p, 4, "true") == 0) return true;
        }
    }
    return false;
}

// ---- reading the device's files ----

struct TiffPlane {
    HANDLE file = INVALID_HANDLE_VALUE;
    bool big = false; // Motorola byte order
    uint32_t width = 0, height = 0, rowsPerStrip = 0;
    uint32_t xDpi = 0, yDpi = 0;
    std::vector<uint32_t> offsets, counts;
    ~TiffPlane() {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
};

bool ReadAt(HANDLE file, uint64_t at, void* data, DWORD size) {
    LARGE_INTEGER position;
    position.QuadPart = (LONGLONG)at;
    DWORD got = 0;
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && ReadFile(file, data, size, &got, nullptr) &&
           got == size;
}

uint32_t Get(const TiffPlane& t, const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = t.big ? v << 8 | p[i] : v | (uint32_t)p[i] << (8 * i);
    return v;
}

// A tag's values (SHORT or LONG), inline or at their offset.
bool TagValues(TiffPlane* t, const uint8_t* entry, std::vector<uint32_t>* values) {
    uint32_t type = Get(*t, entry + 2, 2), count = Get(*t, entry + 4, 4);
    int size = type == 3 ? 2 : type == 4 ? 4 : 0;
    if (!size || count == 0 || count > (1u << 24)) return false;
    std::vector<uint8_t> raw((size_t)count * size);
    if (raw.size() <= 4) memcpy(raw.data(), entry + 8, raw.size());
    else if (!ReadAt(t->file, Get(*t, entry + 8, 4), raw.data(), (DWORD)raw.size())) return false;
    values->resize(count);
    for (uint32_t i = 0; i < count; ++i) (*values)[i] = Get(*t, raw.data() + (size_t)i * size, size);
    return true;
}

uint32_t RationalDpi(TiffPlane* t, const uint8_t* entry) {
    uint8_t raw[8];
    if (Get(*t, entry + 2, 2) != 5 || !ReadAt(t->file, Get(*t, entry + 8, 4), raw, 8)) return 0;
    uint32_t numerator = Get(*t, raw, 4), denominator = Get(*t, raw + 4, 4);
    return denominator ? (numerator + denominator / 2) / denominator : 0;
}

// Opens one of the device's separation files: one 8-bit sample a pixel,
// uncompressed, in strips.
bool OpenPlane(const char* path, TiffPlane* t) {
    t->file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    uint8_t head[8];
    if (t->file == INVALID_HANDLE_VALUE || !ReadAt(t->file, 0, head, 8)) return false;
    if (head[0] != head[1] || (head[0] != 'I' && head[0] != 'M')) return false;
    t->big = head[0] == 'M';
    uint32_t ifd = Get(*t, head + 4, 4);
    uint8_t countBytes[2];
    if (!ReadAt(t->file, ifd, countBytes, 2)) return false;
    uint32_t entries = Get(*t, countBytes, 2);
    std::vector<uint8_t> table((size_t)entries * 12);
    if (!entries || !ReadAt(t->file, ifd + 2, table.data(), (DWORD)table.size())) return false;
    uint32_t bits = 1, samples = 1, compression = 1;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* e = table.data() + (size_t)i * 12;
        std::vector<uint32_t> values;
        switch (Get(*t, e, 2)) {
        case 256: if (TagValues(t, e, &values)) t->width = values[0]; break;
        case 257: if (TagValues(t, e, &values)) t->height = values[0]; break;
        case 258: if (TagValues(t, e, &values)) bits = values[0]; break;
        case 259: if (TagValues(t, e, &values)) compression = values[0]; break;
        case 273: TagValues(t, e, &t->offsets); break;
        case 277: if (TagValues(t, e, &values)) samples = values[0]; break;
        case 278: if (TagValues(t, e, &values)) t->rowsPerStrip = values[0]; break;
        case 279: TagValues(t, e, &t->counts); break;
        case 282: t->xDpi = RationalDpi(t, e); break;
        case 283: t->yDpi = RationalDpi(t, e); break;
        default: break;
        }
    }
    if (!t->rowsPerStrip || t->rowsPerStrip > t->height) t->rowsPerStrip = t->height;
    return bits == 8 && samples == 1 && compression == 1 && t->width && t->height &&
           t->offsets.size() == t->counts.size() &&
           t->offsets.size() == (t->height + t->rowsPerStrip - 1) / t->rowsPerStrip;
}

bool WriteAll(HANDLE file, const void* data, DWORD size) {
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

// The separation becomes the set's plate in slot: its rows as ink.
bool CopyPlane(TiffPlane* t, const char* name, int slot, PlateSet* set) {
    char fileName[64];
    snprintf(fileName, sizeof fileName, "~qmsep%lu_%d.tif", (unsigned long)GetCurrentProcessId(), slot + 1);
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%s%s", set->baseFolder, fileName);
    HANDLE out = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    // the name first, so that the file goes with the set whatever happens
    lstrcpynA(set->fileNames[slot], fileName, sizeof set->fileNames[slot]);
    set->present[slot] = 1;
    ++set->plateCount;
    uint32_t offset = WritePlainStripTiffHead(out, t->width, t->height, gPlateDpi[0] ? gPlateDpi[0] : t->xDpi,
                                              gPlateDpi[1] ? gPlateDpi[1] : t->yDpi);
    bool ok = offset != 0;
    std::vector<uint8_t> strip, ink(t->width);
    uint32_t row = 0;
    for (size_t s = 0; ok && s < t->offsets.size(); ++s) {
        uint32_t rows = t->height - row < t->rowsPerStrip ? t->height - row : t->rowsPerStrip;
        strip.resize((size_t)rows * t->width);
        ok = t->counts[s] >= strip.size() && ReadAt(t->file, t->offsets[s], strip.data(), (DWORD)strip.size());
        for (uint32_t y = 0; ok && y < rows; ++y, ++row) {
            const uint8_t* light = strip.data() + (size_t)y * t->width;
            if (gSeparatedPlateRowObserver) gSeparatedPlateRowObserver(name, t->width, t->height, row, light);
            for (uint32_t x = 0; x < t->width; ++x) ink[x] = (uint8_t)(255 - light[x]);
            ok = WriteAll(out, ink.data(), t->width);
        }
        if (gStopRequested) ok = false;
    }
    CloseHandle(out);
    set->dataOffset[slot] = offset;
    set->stripSize[slot] = t->width * t->height;
    set->stripCount[slot] = 1;
    return ok;
}

// The slot of a named colour: an installed ink's channel, or the next spot
// slot with its spot colour (a name the list lacks is added, pinned, with
// the alternate the device computed; the merge builds its tint curves, or
// an L*a*b* colour's, for the job). -1: no slot (a process name, a
// contour name, which leaves no ink, or the slots are used up).
int SlotOfNamedColour(const InterpSeparation& colour, PlateSet* set) {
    if (IsContourSpotName(colour.name)) return -1;
    int plate = PlateOfInkName(colour.name);
    if (plate >= 1 && plate <= 4) return -1; // the device puts it on the process plate itself
    if (plate) return plate - 1;
    int slot = 8 + set->spotPlateCount;
    if (slot >= PLATE_SLOTS) return -1;
    int position = FindSpotColor(colour.name, 1);
    if (position < 0) {
        SpotColorSpec spec = {};
        for (int c = 0; c < 4; ++c) spec.inks[c] = (int32_t)((colour.cmyk[c] * 10000u + 32767u) / 65535u);
        spec.flags = SPOT_PINNED;
        if (AddSpotColor(&spec, colour.name)) position = FindSpotColor(colour.name, 0);
    }
    if (position < 0) return -1;
    set->spotIndex[slot] = (int16_t)(position + 1);
    ++set->spotPlateCount;
    return slot;
}

// A colorant's part of its file name as the device writes it: "%", "/",
// "\\", ":" and bytes beyond ASCII as %XX.
std::string FileNameOfColorant(const char* name) {
    std::string part;
    for (const unsigned char* c = (const unsigned char*)name; *c; ++c) {
        if (*c < 0x80 && !strchr("%/\\:", *c)) {
            part += (char)*c;
            continue;
        }
        char escaped[4];
        snprintf(escaped, sizeof escaped, "%%%02X", *c);
        part += escaped;
    }
    return part;
}

// A named colour's "Spots:" line (SpotShowNames): any but a process ink's.
void ShowNamedColour(const char* name) {
    int plate = PlateOfInkName(name);
    if (plate < 1 || plate > 4) LogSpotMessage(name);
}

// Every separation of the device's page (from 1) into the current set: the
// process plates and each named colour the device reported that the page
// uses (it has its file).
bool ReadSeparations(const char* folder, const char* base, int page, const InterpSeparation* colours, int count) {
    PlateSet& set = gCurrentPlateSet;
    static const char* const kProcess[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    uint32_t width = 0, height = 0;
    for (int i = 0; i < 4 + count; ++i) {
        std::string name = FileNameOfColorant(i < 4 ? kProcess[i] : colours[i - 4].name);
        char path[MAX_PATH];
        snprintf(path, sizeof path, "%s\\%s%d(%s).tif", folder, base, page, name.c_str());
        if (i >= 4 && GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) continue;
        // each named colour of the page on the messages window, as the band road shows its spot channels
        if (i >= 4) ShowNamedColour(colours[i - 4].name);
        int slot = i < 4 ? i : SlotOfNamedColour(colours[i - 4], &set);
        if (slot < 0 || set.present[slot]) continue;
        TiffPlane plane;
        if (!OpenPlane(path, &plane) || (i > 0 && (plane.width != width || plane.height != height))) return false;
        width = plane.width, height = plane.height;
        if (!CopyPlane(&plane, name.c_str(), slot, &set)) return false;
    }
    return true;
}

// The text that runs the job: a PostScript job from its data offset for its
// data length, a PDF job's page as a pass would draw it.
std::string JobText(const char* path) {
    char literal[MAX_PATH * 4];
    if (!InterpFilePathLiteral(path, literal, sizeof literal)) return std::string();
    std::string text = "(" + std::string(literal) + ") (r) file";
    if (gJobRecord.kind & JOB_PDF) {
        int page = gJobPageInfo.pageCount > 1 ? (int)gJobPageInfo.currentPage + 1 : 1;
        return text + " runpdfbegin " + std::to_string(page) +
               " pdfgetpage pdfshowpage_init pdfshowpage_setpage pdfshowpage_finish runpdfend\n";
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    uint64_t size = GetFileAttributesExA(path, GetFileExInfoStandard, &data)
                        ? (uint64_t)data.nFileSizeHigh << 32 | data.nFileSizeLow
                        : 0;
    if (gJobRecord.dataOffset) text += " dup " + std::to_string(gJobRecord.dataOffset) + " setfileposition";
    if (gJobRecord.dataLength && (uint64_t)gJobRecord.dataOffset + gJobRecord.dataLength < size)
        text += " " + std::to_string(gJobRecord.dataLength) + " () /SubFileDecode filter";
    return text + " cvx exec\n";
}

// Black overprint of a PostScript job: an object painted in black alone
// (DeviceCMYK with no cyan, magenta or yellow, or DeviceGray short of white)
// overprints, leaving the other inks under it as they are (a grey as the
// black ink it prints as). With /TextOnly only text does.
const char kBlackOverprint[] =
    "/qmBlackOnly { currentcolorspace 0 get dup /DeviceCMYK eq { pop currentcmykcolor 0 gt 4 1 roll add add 0 eq and }\n"
    "  { /DeviceGray eq { currentgray 1 lt } { false } ifelse } ifelse } bind def\n"
    "/qmOverprintBlack { true //setoverprint 1 .setoverprintmode\n"
    "  currentcolorspace 0 get /DeviceGray eq { 0 0 0 1 currentgray sub setcmykcolor } if } bind def\n";
const char kBlackOverprintShow[] =
    "/%s { //qmBlackOnly exec { gsave //qmOverprintBlack exec //%s currentpoint grestore moveto } { //%s } ifelse }"
    " bind def\n";
const char kBlackOverprintPaint[] =
    "/%s { //qmBlackOnly exec { gsave //qmOverprintBlack exec //%s grestore%s } { //%s } ifelse } bind def\n";

std::string BlackOverprintText(bool textOnly) {
    std::string text = kBlackOverprint;
    char line[256];
    for (const char* op : {"show", "ashow", "widthshow", "awidthshow", "kshow", "xshow", "yshow", "xyshow", "glyphshow"}) {
        snprintf(line, sizeof line, kBlackOverprintShow, op, op, op);
        text += line;
    }
    if (textOnly) return text;
    for (const char* op : {"fill", "eofill", "stroke", "rectfill", "rectstroke"}) {
        bool path = op[0] != 'r'; // the path goes as the operator would take it
        snprintf(line, sizeof line, kBlackOverprintPaint, op, op, path ? " newpath" : "", op);
        text += line;
    }
    return text;
}

// The page set-up the band road sends, then kept from the job's own
// setpagedevice as the band road keeps it; a PostScript job's black
// overprint, and the job's own overprint ignored while CMYKOverprint is off
// (the device honours overprint for black overprint's sake).
std::string SetUpText() {
    char page[1024];
    FormatPageDeviceText(page, sizeof page);
    std::string text = page;
    // The device renders at the page's resolution with the job's scale, as
    // the band device's page set-up answers it.
    int x = 0, y = 0;
    const char* resolution = strstr(page, "/HWResolution [");
    gPlateDpi[0] = gPlateDpi[1] = 0;
    if (resolution && sscanf(resolution + 15, "%d %d", &x, &y) == 2 && x > 0 && y > 0) {
        int32_t asked[2] = {x, y};
        HostSetDeviceValue(2, asked);
        int scaledX = HostGetDeviceValue(0), scaledY = HostGetDeviceValue(1);
        gPlateDpi[0] = (uint32_t)x, gPlateDpi[1] = (uint32_t)y;
        if (scaledX > 0 && scaledY > 0 && (scaledX != x || scaledY != y))
            text += "<< /HWResolution [" + std::to_string(scaledX) + " " + std::to_string(scaledY) + "] >> setpagedevice\n";
    }
    // (a collection of named colours needs no more than their names)
    if (gSpotScanMode) text += "<< /HWResolution [18 18] >> setpagedevice\n";
    // the keys the set-up gave (a job of unknown size keeps the size it sets)
    std::string kept;
    for (const char* key : {"/PageSize", "/Orientation", "/BeginPage", "/HWResolution", "/MirrorPrint"})
        if (strstr(page, key)) kept += std::string(" ") + key;
    text += "/qmKept [" + kept + " ] def\n"
            "/setpagedevice { dup length dict copy //qmKept { 1 index exch undef } forall //setpagedevice } bind def\n";
    if ((gJobRecord.kind & JOB_PDF) || !(BlackOverprint || TextOverprint)) return text;
    text += BlackOverprintText(!BlackOverprint);
    if (!CMYKOverprint) text += "/setoverprint { pop false //setoverprint } bind def\n";
    return text;
}

// Whether the device knocks every object out: CMYKOverprint off, and no
// black overprint of a PostScript job.
bool KnocksOut() {
    return !CMYKOverprint && ((gJobRecord.kind & JOB_PDF) || !(BlackOverprint || TextOverprint));
}

} // namespace

bool JobAsksForOverprint(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool pdf = (gJobRecord.kind & JOB_PDF) != 0;
    std::string text;
    std::vector<char> piece(SCAN_PIECE);
    bool found = false;
    DWORD got = 0;
    while (!found && ReadFile(file, piece.data(), (DWORD)piece.size(), &got, nullptr) && got > 0) {
        // the last 16 bytes go on with the next piece: a key across two is found
        text = text.size() > 16 ? text.substr(text.size() - 16) : text;
        text.append(piece.data(), got);
        found = PieceAsksForOverprint(text, pdf);
    }
    CloseHandle(file);
    return found;
}

int RipSeparatedPage(char* path, char* title) {
    (void)title;
    if (gAbortRequested) {
        gStopRequested = 1;
        gAbortRequested = 0;
    }
    ShowMessageLine(MSGLINE_EMPHASISED_LINE, path);
    std::string job = JobText(path);
    if (job.empty() || gStopRequested) return 0;
    std::string text = SetUpText() + job;
    RestorePassTurnedTile();
    InterpSeparation colours[MAX_NAMED_COLOURS];
    int count = 0;
    float xDpi = (float)HostGetDeviceValue(0), yDpi = (float)HostGetDeviceValue(1);
    char base[32];
    snprintf(base, sizeof base, "qmsep%lu_", (unsigned long)GetCurrentProcessId());
    // A PostScript job of several pages runs whole: the device renders the
    // pages up to the one the pass prints, whose files are read (skipped
    // pages would leave their colours on the device's later pages; a PDF
    // job's text draws its page alone; a collection of named colours takes
    // every page's).
    int page = OnlyPageOfPass();
    bool pages = !(gJobRecord.kind & JOB_PDF) && gJobPageInfo.pageCount > 1 && page >= 0 && !gSpotScanMode;
    if (pages) gJobPageInfo.currentPage = (uint32_t)page;
    if (!HostRenderSeparationFiles(path, base, text.c_str(), pages ? page + 1 : 0, xDpi, yDpi, KnocksOut(), colours,
                                   MAX_NAMED_COLOURS, &count))
        return 0;
    if (gSpotScanMode) {
        // a collection of named colours: each colour with its alternate, nothing printed
        for (int i = 0; i < count && !gStopRequested; ++i) {
            ShowNamedColour(colours[i].name);
            uint8_t values[8] = {};
            for (int c = 0; c < 4; ++c) values[c] = (uint8_t)((colours[i].cmyk[c] * 255u + 32767u) / 65535u);
            RecordJobSpotColor(colours[i].name, 1, values);
        }
        HostRemoveSeparationFiles();
        return !gStopRequested;
    }
    StartJobPlateSet(path);
    gCurrentPlateSet.page = (int32_t)gJobPageInfo.currentPage;
    bool read = ReadSeparations(gPassScratchFolder, base, pages ? page + 1 : 1, colours, count);
    HostRemoveSeparationFiles();
    if (!read || gStopRequested) {
        DeletePlateFiles();
        if (!read && !gStopRequested) ReportJobError(IDS_INTERP_SEPARATION_FAILED, IDS_CAPTION_ERROR, 0, 0);
        return 0;
    }
    if (!PrintJobPlateSet(path)) return 0;
    // the plate job's pass reads its set as the only page there is
    gCurrentPlateSet.page = 0;
    return 1;
}
