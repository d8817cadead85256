// Slug pages: the slug texts, their rendering through the interpreter into
// the capture file, the capture file read back into the layout items, and the
// strip's size rules (see SlugPage.h).
#include "pipeline/SlugPage.h"
#include "colour/Screening.h"
#include "layout/LayoutModel.h"
#include "layout/Tiling.h"
#include "output/Output.h"
#include "pipeline/BandServices.h"
#include "pipeline/HostServices.h"
#include "pipeline/InterpreterHost.h"
#include "pipeline/JobFile.h"
#include "pipeline/JobFileSource.h"
#include "pipeline/NameTemplates.h"
#include "pipeline/Progress.h"
#include "pipeline/WorkerThreads.h"
#include "platform/interp/Interp.h"
#include "resources/plovadlg.h"
#include "shell/ByteOrder.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/TimeTexts.h"
#include "shell/Units.h"
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Turns file names, page numbers and settings into small CMYK images and keeps them in a temporary
// file of a header followed by slugs, a fixed-size record and then its pixel rows for each.
// RenderSlugPage appends a text from SlugText to a PostScript template and feeds it to the
// interpreter; the resulting bands go through WriteSlugBandLines, which gets file, record and
// start signal from the globals below. LoadSlugCapture later walks the file and leaves in the
// layout items where their rows lie. ComputeSlugHeight has to run before rendering, as page height
// and vertical centring use the height it puts in force.
int32_t gSlugFlags = 0;
// Strip height in pixels. It becomes the line count of the layout's slug item and the space
// GetSlugReservedHeight hands out.
int32_t gSlugHeightPx = 0;
// In hundredths of a point, so 600 is 6 pt. ComputeSlugHeight keeps it between SLUG_HEIGHT_MIN and
// SLUG_HEIGHT_MAX.
int32_t gSlugHeightInForce = 600;
// Open while RenderSlugPage runs. With the invalid handle WriteSlugBandLines still counts lines
// but writes nothing.
HANDLE gSlugCaptureFile = INVALID_HANDLE_VALUE;
// Raised before a slug is fed and dropped by its first band. If it is still up after the feed, no
// band arrived and the slug counts as failed.
int32_t gSlugCaptureStarting = 0;
// Rows of the current slug received so far, including rows past the page's end that were not
// written.
int32_t gSlugCaptureLine = 0;
// Shared by capturing and loading: LoadSlugCapture uses it as its working record, so a load in the
// middle of a capture would overwrite the slug being written.
SlugCaptureRecord gSlugCaptureRecord;

enum {
    SLUG_LAYOUTS_LAYOUT = 259,
    SLUG_LAYOUTS_JOB = 260,
    SLUG_LAYOUTS_BOTH = 261,
    TILE_ORDER_COLUMN = 1002,
    // Hundredths of a point: 6 pt up to 144 pt.
    SLUG_HEIGHT_MIN = 600,
    SLUG_HEIGHT_MAX = 14400,
    SLUG_TEXT_ROOM = 4096, // the slug text's room after the template
    JOB_KIND_TITLE_FILE = 0x80,
};

static const char kSlugTemplateName[] = "kvlslug.ps";
// Closes the string that RenderSlugPage opens with '(' behind the template, then shows it and puts
// out the page.
static const char kSlugShow[] = ") show showpage end";
// Written and compared with its terminating zero, 9 bytes in all, so a longer text that merely
// starts the same way is refused.
static const char kSlugMagic[] = "KVL Slug";

static std::string LoadText(int id) {
    char text[256];
    int n = LoadStringA(gResourceInstance, id, text, sizeof text);
    return n > 0 ? std::string(text, (size_t)n) : std::string();
}

// ---- the capture file's records ----


static void PackRecord(const SlugCaptureRecord& r, uint8_t* out) {
    PutLe32(out, (uint32_t)r.item);
    PutLe16(out + 4, (uint16_t)r.pageCount);
    PutLe16(out + 6, (uint16_t)r.page);
    PutLe16(out + 8, 0);
    PutLe16(out + 10, 0);
    PutLe32(out + 12, (uint32_t)r.rowBytes);
    PutLe32(out + 16, (uint32_t)r.offset);
    PutLe32(out + 20, (uint32_t)r.size);
    PutLe32(out + 24, (uint32_t)r.firstLine);
    PutLe32(out + 28, (uint32_t)r.lastLine);
    PutLe32(out + 32, (uint32_t)r.width);
}

static void UnpackRecord(const uint8_t* in, SlugCaptureRecord* r) {
    memset(r, 0, sizeof *r);
    r->item = GetLe32(in);
    r->pageCount = GetLe16(in + 4);
    r->page = GetLe16(in + 6);
    r->rowBytes = GetLe32(in + 12);
    r->offset = GetLe32(in + 16);
    r->size = GetLe32(in + 20);
    r->firstLine = GetLe32(in + 24);
    r->lastLine = GetLe32(in + 28);
    r->width = GetLe32(in + 32);
}

// A short write counts as a failure too, because a record with fewer rows than it announces would
// put the reader out of step for all that follows.
static bool WriteAll(HANDLE file, const void* data, DWORD bytes) {
    DWORD written = 0;
    return file != INVALID_HANDLE_VALUE && file && WriteFile(file, data, bytes, &written, nullptr) && written == bytes;
}

// ---- slug text ----

bool AppendSlugString(char* out, int size, const char* text, bool lower) {
    size_t used = strlen(out);
    for (const unsigned char* c = (const unsigned char*)text; *c; c++) {
        char piece[5];
        unsigned char ch = lower ? (unsigned char)tolower(*c) : *c;
        // "a(b" becomes "a\(b", and byte 233 becomes "\351". The longest piece is four characters
        // and its zero, which is the size of piece.
        if (ch == '\\' || ch == '(' || ch == ')') snprintf(piece, sizeof piece, "\\%c", ch);
        else if (ch < 32 || ch > 126) snprintf(piece, sizeof piece, "\\%03o", ch);
        else piece[0] = (char)ch, piece[1] = 0;
        size_t n = strlen(piece);
        if (used + n + 1 > (size_t)size) return false;
        memcpy(out + used, piece, n + 1);
        used += n;
    }
    return true;
}

// Appends a text of the program's own (balanced parentheses, no backslash)
// as it stands, whole or not at all.
static void AppendRaw(char* out, int size, const char* text) {
    size_t used = strlen(out), n = strlen(text);
    // Dropping a part that does not fit, rather than cutting it, keeps its parentheses paired; a
    // lone "(" would leave the PostScript string open and swallow the closing text.
    if (used + n + 1 <= (size_t)size) memcpy(out + used, text, n + 1);
}

// A word of the string table (at most 31 characters), escaped.
static std::string Word(int id) {
    std::string word = LoadText(id).substr(0, 31);
    // 31 characters grow to at most 124 when all need octal escapes, so nothing is cut here.
    char escaped[4 * 32 + 1] = "";
    AppendSlugString(escaped, sizeof escaped, word.c_str(), false);
    return escaped;
}

// "1" or any non-zero number switches the whole path on.
static bool SlugPathOn() { return atoi(SlugPath) != 0; }

// Builds the text in two pieces: source, the file name or path, whose case may change, and name, a
// layout name or image title, which keeps its case unless SlugUpper is set. A negative index means
// the slug of the whole layout. The page number is printed as passed, while row and column count
// from 0 and are printed one higher. The result is escaped and ready to stand between PostScript
// parentheses.
void SlugText(int index, char* out, int size, int pageCount, int page, int tiles, int tile, int row, int column) {
    if (size < 1) return;
    out[0] = 0;
    std::string source, name;
    if (index < 0) {
        char fullPath[256] = "", layoutName[256] = "", folder[256] = "";
        ExpandFileNameTemplate(fullPath, layoutName, folder, nullptr, TEMPLATE_LAYOUT);
        name = layoutName;
    } else {
        const LayoutItem* item = LayoutItemAt(index);
        // An offset at or past the end of the path falls back to 0, which makes the whole path the
        // name instead of reading beyond the string.
        size_t nameAt = item->nameOffset < strlen(item->path) ? item->nameOffset : 0;
        source = SlugPathOn() ? std::string(item->path) : std::string(item->path + nameAt);
        if (gSlugFlags & SLUG_CUT_EXTENSION) {
            size_t dot = source.rfind('.');
            size_t slash = source.find_last_of("\\/:");
            // The dot has to come after the last separator: "plate.tif" becomes "plate", but
            // "C:\job.v2\plate" stays whole, since its dot belongs to a folder.
            if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) source.resize(dot);
        }
        if (UseCTHeaderName && (item->jobRecord.kind & JOB_PLANAR_ROWS)) {
            const char* file = (item->flags & ITEM_HAS_TITLE) && item->title && item->title[0] ? item->title : item->path;
            char title[256] = "";
            if (ReadScitexCtTitle(file, title)) {
                name = title;
                // The title takes the place of the file name, so source keeps just the folder
                // part, or nothing when paths are off. If the title cannot be read, the error is
                // reported and the slug goes on with the file name.
                source = SlugPathOn() ? std::string(item->path, nameAt) : std::string();
            } else {
                ReportJobError(IDS_CT_NAME_ERROR, IDS_CAPTION_OPENING_FILE, 1, 1);
            }
        }
    }
    AppendSlugString(out, size, source.c_str(), !SlugUpper);
    AppendSlugString(out, size, name.c_str(), false);

    // The program's own parts keep their parentheses; their words and the
    // outside texts are escaped.
    char part[512];
    if (pageCount > 1) {
        snprintf(part, sizeof part, " (%s %d %s %d)", Word(IDS_WORD_PAGE).c_str(), page, Word(IDS_WORD_OF).c_str(),
                 pageCount);
        AppendRaw(out, size, part);
    }
    if (tiles > 1) {
        snprintf(part, sizeof part, " (%s %d %s %d - %s %d, %s %d)", Word(IDS_WORD_TILE).c_str(), tile,
                 Word(IDS_WORD_OF).c_str(), tiles, Word(IDS_WORD_ROW).c_str(), row + 1, Word(IDS_WORD_COLUMN).c_str(),
                 column + 1);
        AppendRaw(out, size, part);
    }
    if (SlugTime) {
        SYSTEMTIME now;
        ReadLocalTime(&now);
        char when[64] = "";
        FormatDateTime(when, 31, 1, &now);
        AppendRaw(out, size, "  ");
        AppendSlugString(out, size, when, false);
    }
    if (SlugEnvironment) {
        char file[256];
        // Works on a copy because the path is cut down to its file name, and the setting must keep
        // its folder.
        snprintf(file, sizeof file, "%s", LastEnvFile);
        AppendRaw(out, size, "  ");
        AppendRaw(out, size, Word(IDS_PRINTER_SETUP_FILE).c_str());
        AppendRaw(out, size, ": ");
        if (file[0] && ReduceToFileName(file, 1)) AppendSlugString(out, size, file, false);
        else AppendRaw(out, size, ("(" + Word(IDS_WORD_NONE) + ")").c_str());
    }
    if (SlugComment && SlugCommentLine[0]) {
        AppendRaw(out, size, "  ");
        AppendSlugString(out, size, SlugCommentLine, false);
    }
    // Running this after escaping does not disturb the escapes, which consist of backslashes,
    // parentheses and digits. It also means that letters already written as octal keep their case.
    if (SlugUpper)
        for (char* c = out; *c; c++) *c = (char)toupper((unsigned char)*c);
}

// ---- the template's type size ----

// The first occurrence of marker whose line part before it holds digits and
// blanks only (and is not empty) gets value there.
static int32_t ReplaceSizeBeforeMarker(char* text, int32_t length, int32_t capacity, const char* marker,
                                       const char* value) {
    // Returns the new length, the old one when no place qualifies, or -1 when the longer value
    // would pass capacity. The text is handled by length alone and need not end in a zero.
    size_t markerLength = strlen(marker);
    for (int32_t at = 0; at + (int32_t)markerLength <= length; at++) {
        if (memcmp(text + at, marker, markerLength) != 0) continue;
        int32_t start = at;
        while (start > 0 && text[start - 1] != '\r' && text[start - 1] != '\n') start--;
        // A marker at the very start of its line has no number before it to replace, so the search
        // goes on to the next occurrence.
        if (start == at) continue;
        bool plain = true;
        for (int32_t i = start; i < at && plain; i++)
            plain = isdigit((unsigned char)text[i]) || text[i] == ' ' || text[i] == '\t';
        if (!plain) continue;
        int32_t old = at - start, now = (int32_t)strlen(value);
        // With "12 " before the marker, old is 3 and "6.00 " needs 5, so the tail moves up by 2
        // and length grows by 2. A wider field such as "10.000   " is overwritten and its last 4
        // characters become blanks, leaving the length as it was.
        if (now > old) {
            if (length + now - old > capacity) return -1;
            memmove(text + start + now, text + at, (size_t)(length - at));
            length += now - old;
            memcpy(text + start, value, (size_t)now);
        } else {
            memcpy(text + start, value, (size_t)now);
            memset(text + start + now, ' ', (size_t)(old - now));
        }
        return length;
    }
    return length;
}

int32_t SetSlugTypeSize(char* text, int32_t length, int32_t capacity, int32_t slugHeight) {
    char value[32];
    // Hundredths of a point become points: 1250 gives "12.50 ". The trailing blank keeps the
    // number apart from the marker that follows it.
    snprintf(value, sizeof value, "%.2f ", slugHeight * 0.01);
    length = ReplaceSizeBeforeMarker(text, length, capacity, "ptsize", value);
    // Skipped after a failure, since -1 is no usable length. If this second replacement fails, the
    // first has already changed the text, so the caller must drop the buffer on a negative result.
    if (length >= 0) length = ReplaceSizeBeforeMarker(text, length, capacity, "setwid", value);
    return length;
}

// ---- capture ----

int WriteSlugBandLines(int32_t startLine, int32_t endLine, const uint8_t* data) {
    SlugCaptureRecord& r = gSlugCaptureRecord;
    if (r.item == SLUG_ITEM_NONE) return 0; // a write failed: the slug is lost
    if (gSlugCaptureStarting) {
        gSlugCaptureLine = 0;
        // The page size is taken from gJobRecord with the first band, and the page is centred in
        // the strip: a strip of 50 lines and a page of 40 give firstLine 5 and lastLine 44. A page
        // as tall as the strip or taller starts at 0.
        int32_t strip = HundredthPointsToPixels(gSlugHeightInForce, (int32_t)gOutputResolution[1]);
        int32_t lines = (int32_t)gJobRecord.lines;
        r.firstLine = strip > lines ? (strip - lines) >> 1 : 0;
        r.lastLine = r.firstLine + lines - 1;
        r.width = (int32_t)gJobRecord.pixelWidth;
    }
    // Band lines count downwards: start 100 and end 60 make 40 rows. A negative end is taken as 0,
    // so the last band is not counted too long.
    int32_t rows = startLine - (endLine > 0 ? endLine : 0);
    // The record's lines are strip positions; the rows of the page count from 0.
    int32_t pageRows = r.lastLine - r.firstLine + 1;
    // The last band may reach past the page. With 100 page rows, 80 already taken and 40 coming,
    // just 20 are written, because the loader finds the next record by the row count that this one
    // announces.
    bool final = gSlugCaptureLine + rows >= pageRows;
    // The record has to precede the rows and can be written no sooner, since its lines and width
    // become known with the first band.
    if (gSlugCaptureStarting && gSlugCaptureFile != INVALID_HANDLE_VALUE) {
        uint8_t packed[SLUG_RECORD_BYTES];
        PackRecord(r, packed);
        if (!WriteAll(gSlugCaptureFile, packed, sizeof packed)) {
            r.item = SLUG_ITEM_NONE;
            return 0;
        }
    }
    gSlugCaptureStarting = 0;
    size_t rowBytes = (size_t)r.width * 4;
    for (int32_t i = 0; i < rows; i++) {
        if (final && gSlugCaptureLine + i >= pageRows) break;
        if (gSlugCaptureFile != INVALID_HANDLE_VALUE && !WriteAll(gSlugCaptureFile, data + i * rowBytes, (DWORD)rowBytes)) {
            r.item = SLUG_ITEM_NONE;
            return 0;
        }
    }
    gSlugCaptureLine += rows;
    return 1;
}

// ---- rendering the slugs ----

// Set by the spooler's pass (a weak reference reads as absent where no
// spooler is linked).
extern int32_t gSpoolerQueueOption2 __attribute__((weak));

// Printer-ready items get slugs with SlugsAboveRTL, or in a spooler pass of
// a queue that gathers layouts.
static bool ItemQualifies(const LayoutItem* item) {
    if (item->flags & (ITEM_REMOVED | ITEM_SLUG)) return false;
    // The address is tested before the value is read: an absent weak symbol has a null address,
    // and reading through it would crash.
    bool queueSlugs = gSpoolerEnabled && &gSpoolerQueueOption2 && gSpoolerQueueOption2;
    if ((item->jobRecord.kind & JOB_PRINTER_READY) && !SlugsAboveRTL && !queueSlugs) return false;
    // A plain duplicate needs no rendering, as LoadSlugCapture gives it the record of the item it
    // repeats. A multi-page duplicate may stand at another page and so gets its own slug.
    if ((item->flags & ITEM_DUPLICATE) && !(item->flags & ITEM_MULTIPAGE)) return false;
    return true;
}

static bool OneImagePerLayout() { return (gCurrentLayout->flags & LAYOUT_ONE_IMAGE) != 0; }

static bool HasSeveralPages(const LayoutItem* item) { return (item->flags & ITEM_MULTIPAGE) && item->pageCount > 1; }

static void ShowProgressLines(void) {
    if (!gProgressBar) return;
    // The kind is swapped for the file type request alone and put back before the activity line is
    // asked for.
    uint32_t kind = gJobRecord.kind;
    RequestJobInfoTexts(gProgressBar, &gJobHeader, &gJobRecord, &gJobPageInfo, gJobFilePath, gJobFileTitle, INFO_FILE,
                        0, 0, nullptr);
    RequestJobInfoTexts(gProgressBar, &gJobHeader, &gJobRecord, &gJobPageInfo, gJobFilePath, gJobFileTitle, INFO_PATH,
                        0, 0, nullptr);
    gJobRecord.kind = JOB_KIND_TITLE_FILE;
    RequestJobInfoTexts(gProgressBar, &gJobHeader, &gJobRecord, &gJobPageInfo, gJobFilePath, gJobFileTitle,
                        INFO_FILE_TYPE, 0, 0, nullptr);
    gJobRecord.kind = kind;
    RequestJobInfoTexts(gProgressBar, &gJobHeader, &gJobRecord, &gJobPageInfo, gJobFilePath, gJobFileTitle,
                        INFO_ACTIVITY, 0, IDS_BUILDING_TITLE_FILE, nullptr);
}

// Reads the template into a buffer with room for the slug texts; null after
// the report.
static char* LoadSlugTemplate(int32_t* length, int32_t* capacity) {
    // The caller frees the returned buffer. Length and capacity hold good only when the result is
    // not null; capacity leaves SLUG_TEXT_ROOM bytes behind the template for the bracket, the slug
    // text and the closing operators.
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%s\\%s", LibPath, kSlugTemplateName);
    HANDLE file = OpenFileWithWarning(path, 0, 0, 0);
    if (file == INVALID_HANDLE_VALUE) {
        ReportJobError(IDS_JOB_TITLE_ERROR, IDS_CAPTION_OPENING_FILE, 1, 0);
        return nullptr;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0) {
        CloseFileHandle(file);
        ReportJobError(IDS_JOB_TITLE_ERROR, IDS_CAPTION_OPENING_FILE, 1, 0);
        return nullptr;
    }
    // Adding 1023 before the division rounds up to whole kilobytes: a 3000-byte template plus 19
    // bytes of closing text and 512 spare is 3531 bytes, so 4. InitialBuffer is compared in the
    // same unit.
    int64_t kilobytes = (size.QuadPart + (int64_t)sizeof kSlugShow - 1 + 512 + 1023) / 1024;
    if (kilobytes > InitialBuffer) {
        CloseFileHandle(file);
        ReportJobError(IDS_JOB_TITLE_ERROR, IDS_CAPTION_MEMORY, 1, 0);
        return nullptr;
    }
    *capacity = (int32_t)size.QuadPart + SLUG_TEXT_ROOM;
    char* text = (char*)malloc((size_t)*capacity + 1);
    DWORD read = 0;
    bool ok = text && ReadFile(file, text, (DWORD)size.QuadPart, &read, nullptr) && read == (DWORD)size.QuadPart;
    CloseFileHandle(file);
    if (!ok) {
        free(text);
        ReportJobError(text ? IDS_READ_ERROR : IDS_JOB_TITLE_ERROR, text ? IDS_CAPTION_ERROR : IDS_CAPTION_MEMORY, 1, 0);
        return nullptr;
    }
    *length = (int32_t)read;
    // A trailing Ctrl-Z or Ctrl-D is an end mark, and the slug text is appended behind it, where
    // an interpreter could already have stopped reading. The size check above ensures there is a
    // last byte to look at.
    if (text[*length - 1] == 26 || text[*length - 1] == 4) (*length)--;
    return text;
}

// Renders one slug (its whole PostScript text) into the capture file.
static bool RenderOneSlug(const char* text, int32_t length, double pageWidth, bool doubleAgainAllowed) {
    if (!gInterpreterStarted) {
        // Four inks of 8 bits match the 32-bit device chosen below and the width * 4 row size used
        // in capture and loading.
        gPassColorLayout = INTERP_LAYOUT_CMYK;
        gPassJobFile[0] = 0;
        if (!HostInitInterpreter()) {
            ReportJobError(IDS_INTERP_INIT_ERROR, IDS_CAPTION_ERROR, 1, 0);
            return false;
        }
    }
    int32_t x = (int32_t)gOutputResolution[0], y = (int32_t)gOutputResolution[1];
    // Doubling affects the horizontal resolution alone: 300 becomes 600, and 1200 when the second
    // doubling applies as well.
    if (IsRasterWidthDoubled(0)) x *= 2;
    if (IsRasterWidthDoubled(1) && doubleAgainAllowed) x *= 2;
    static const char kDevice[] = "<<\r/OutputDevice (fileband;roll;bits=32;autobbox)\r>> setpagedevice\r";
    char setup[256];
    // Page sizes are in points, so a width of 612 and a height in force of 600 give "<</PageSize
    // [612.00 6.00]".
    snprintf(setup, sizeof setup, "%s%.2f %.2f]\r%s\r%s [%d %d]\r%s\r", "<</PageSize [", pageWidth,
             gSlugHeightInForce * 0.01, "/Orientation 0", "/HWResolution", x, y, ">> setpagedevice");
    static const char kLock[] = "userdict /setpagedeviceenable false put\r";
    static const char kUnlock[] = "userdict /setpagedeviceenable true put\r";
    HostFeed(kDevice, sizeof kDevice - 1);
    HostFeed(setup, (uint32_t)strlen(setup));
    // The switch goes off after the page has been set up and on again after the text, so it
    // encloses the template and nothing else.
    HostFeed(kLock, sizeof kLock - 1);
    HostFeed(text, (uint32_t)length);
    HostFeed(kUnlock, sizeof kUnlock - 1);
    HostEndInterpreter(gInterpJobContext);
    return true;
}

// Returns the capture file's path, or null after a reported failure. The pointer is to the global
// gJobFilePath, so it changes with the next job path stored there. Once the file is open, failures
// set failed and run on to the end, so that the globals are restored, the text freed and the file
// closed in one place.
const char* RenderSlugPage(int itemCount) {
    // 1. the capture file
    // The temporary folder (the system's when none is set).
    char folder[MAX_PATH];
    snprintf(folder, sizeof folder, "%s", TemporaryDirectory);
    if (!folder[0]) GetTempPathA(sizeof folder, folder);
    AddTrailingBackslash(folder);
    char path[MAX_PATH];
    // With a unique number of 0 Windows also creates the file, which reserves the name until it is
    // opened below.
    if (!GetTempFileNameA(folder, "slg", 0, path)) {
        ReportJobError(IDS_JOB_TITLE_ERROR, IDS_CAPTION_OPENING_FILE, 1, 0);
        return nullptr;
    }
    snprintf(gJobFilePath, sizeof gJobFilePath, "%s", path);
    const char* title = strrchr(path, '\\');
    snprintf(gJobFileTitle, sizeof gJobFileTitle, "%s", title ? title + 1 : path);

    // 2. the header
    DWORD start = ReadTickCount();
    gSlugCaptureFile = OpenFileWithWarning(path, 1, 0, 0);
    if (gSlugCaptureFile == INVALID_HANDLE_VALUE) {
        ReportJobError(IDS_JOB_TITLE_ERROR, IDS_CAPTION_OPENING_FILE, 1, 0);
        return nullptr;
    }
    uint8_t header[SLUG_HEADER_BYTES] = {};
    memcpy(header, kSlugMagic, sizeof kSlugMagic);
    // Bytes 14 to 17 stay zero, and LoadSlugCapture refuses a header where they are not. The item
    // count at 18 is not checked there.
    PutLe16(header + 12, SLUG_VERSION);
    PutLe16(header + 18, (uint16_t)itemCount);
    bool failed = !WriteAll(gSlugCaptureFile, header, sizeof header);
    if (failed) ReportJobError(IDS_JOB_TITLE_ERROR, IDS_CAPTION_OPENING_FILE, 1, 0);

    // 3-6. the template with the type size, ready for the texts
    int32_t length = 0, capacity = 0;
    char* text = failed ? nullptr : LoadSlugTemplate(&length, &capacity);
    if (!text) failed = true;
    if (!failed) {
        length = SetSlugTypeSize(text, length, capacity, SlugHeight);
        if (length < 0 || length + 1 > capacity) {
            ReportJobError(IDS_JOB_TITLE_ERROR, IDS_CAPTION_MEMORY, 1, 0);
            failed = true;
        } else {
            // From here on length marks the end of the fixed part. The slugs are written over one
            // another behind it, so the template is loaded and sized once for all of them.
            text[length++] = '(';
        }
    }

    // 7-8. the interpreter and the progress lines
    JobRecord savedRecord = gJobRecord;
    JobHeader savedHeader = gJobHeader;
    int32_t savedLayout = gPassColorLayout;
    char savedJobFile[sizeof gPassJobFile];
    memcpy(savedJobFile, gPassJobFile, sizeof savedJobFile);
    if (!failed && gInterpreterStarted && gPassColorLayout != INTERP_LAYOUT_CMYK) HostEndInterpreter(gInterpJobContext);
    DWORD_PTR answer = 0;
    if (!failed) {
        // Without a progress bar the main window is asked to show one, waiting at most 2 seconds
        // so that a busy window cannot hold up the job.
        if (gProgressBar) RequestProgressReset(gProgressBar);
        else if (gMainWindow)
            SendMessageTimeoutA(gMainWindow, WM_COMMAND, CMD_SHOW_PROGRESS_BAR, 0, SMTO_BLOCK, 2000, &answer);
        ShowProgressLines();
        std::string building = LoadText(IDS_BUILDING_TITLE_FILE);
        if (!building.empty()) ShowMessageLine(0, building.c_str());
    }

    // 9. how many slugs
    int32_t savedFinish = Finish;
    // The slug is rendered at the output resolution, never at a job's scale.
    int32_t savedScale[2] = {gJobScaleX, gJobScaleY};
    gJobScaleX = gJobScaleY = 0;
    uint32_t savedResolution[2] = {gOutputResolution[0], gOutputResolution[1]};
    // With a single item neither mode applies, and the item simply gets its own slug.
    bool layoutOnly = itemCount > 1 && SlugLayouts == SLUG_LAYOUTS_LAYOUT;
    bool both = itemCount > 1 && SlugLayouts == SLUG_LAYOUTS_BOTH;
    // Counts the slugs for the loop limit and the percentage. Three single items and one of 5
    // pages on a one-image layout make 8, or 9 when the layout's own slug is added.
    int total = 0;
    for (int i = 0; i < gCurrentLayout->itemCount; i++) {
        const LayoutItem* item = LayoutItemAt(i);
        if (!ItemQualifies(item)) continue;
        total += HasSeveralPages(item) && OneImagePerLayout() ? item->pageCount : 1;
    }
    if (layoutOnly) total = 1;
    if (both) total++;

    // 10. one slug per item and page
    int made = 0;
    // Shifts the loop so that its first round has index -1, the layout's slug. It must come first,
    // because the loader expects items in rising order. In layout-only mode the total of 1 ends
    // the loop right after it.
    int offset = layoutOnly || both ? 1 : 0;
    for (int c = 0; !failed && made < total && c - offset < gCurrentLayout->itemCount; c++) {
        int index = c - offset;
        const LayoutItem* item = index >= 0 ? LayoutItemAt(index) : nullptr;
        if (item && !ItemQualifies(item)) continue;
        int pageCount = item && HasSeveralPages(item) ? item->pageCount : 0;
        int page = item ? item->pageIndex : 0;
        int tiles = 0, tileNumber = 0, row = 0, column = 0;
        if (item && (item->flags & ITEM_TILED) && item->tileTable && item->tileTable->count > 1) {
            const TileTable* t = item->tileTable;
            int tileIndex = item->tileIndex;
            // For 2 rows and 3 columns, tile index 4 is column 2, row 0 when counted down the
            // columns, and column 1, row 1 when counted along the rows.
            if (TileOrder == TILE_ORDER_COLUMN && t->rows > 0) column = tileIndex / t->rows, row = tileIndex % t->rows;
            else if (t->columns > 0) column = tileIndex % t->columns, row = tileIndex / t->columns;
            tiles = CountTiles(t, -1, false);
            tileNumber = CountTiles(t, tileIndex, false);
        }
        double width = (item ? item->pageExtent.width : (uint32_t)CurrImageArea[0]) * 0.01;
        // Narrow items still get a page 612 points (8.5 inches) wide, so that a long text has
        // room; a missing width of 0 ends up here too.
        if (!(width > 612.0)) width = 612.0;
        for (;;) {
            int32_t used = length;
            text[used] = 0;
            // Holds back 22 bytes for the 19 characters of kSlugShow and the line end, so the
            // copies below stay within capacity even when the text fills its share.
            SlugText(index, text + used, capacity - used - (int32_t)sizeof kSlugShow - 2, pageCount, page + 1, tiles,
                     tileNumber, row, column);
            used += (int32_t)strlen(text + used);
            memcpy(text + used, kSlugShow, sizeof kSlugShow - 1);
            used += (int32_t)sizeof kSlugShow - 1;
            text[used++] = '\r';
            text[used++] = '\n';

            memset(&gSlugCaptureRecord, 0, sizeof gSlugCaptureRecord);
            gSlugCaptureRecord.item = index;
            // On other layouts both page fields stay 0, and the loader then takes the record as it
            // is instead of searching for a page.
            if (OneImagePerLayout()) {
                gSlugCaptureRecord.pageCount = (int16_t)pageCount;
                gSlugCaptureRecord.page = (int16_t)page;
            }
            gSlugCaptureStarting = 1;
            gSlugFlags |= SLUG_CAPTURING;
            Finish = FINISH_NORMAL;
            bool fed = RenderOneSlug(text, used, width, !gHostScreeningNormal || layoutOnly || total > 1);
            // Put back after each slug, because the setup of the next one is formed from these
            // values.
            gOutputResolution[0] = savedResolution[0];
            gOutputResolution[1] = savedResolution[1];
            Finish = savedFinish;
            gSlugFlags &= ~SLUG_CAPTURING;
            if (!fed) {
                failed = true;
                break;
            }
            if (gSlugCaptureRecord.item == SLUG_ITEM_NONE || gSlugCaptureStarting) {
                // a slug that wrote nothing or failed to write is a write error
                ReportJobError(IDS_WRITE_ERROR, IDS_CAPTION_OPENING_FILE, 1, 0);
                failed = true;
                break;
            }
            made++;
            if (gProgressBar) RequestProgressPercent(gProgressBar, (uint32_t)made, (uint32_t)total);
            // On a one-image layout a multi-page item stays in this loop until its last page has a
            // slug. Otherwise one round is enough.
            if (!(pageCount && OneImagePerLayout() && page + 1 < pageCount)) break;
            page++;
        }
    }
    gSlugCaptureStarting = 0;
    gJobScaleX = savedScale[0];
    gJobScaleY = savedScale[1];
    gJobRecord = savedRecord;
    gJobHeader = savedHeader;
    gPassColorLayout = savedLayout;
    memcpy(gPassJobFile, savedJobFile, sizeof savedJobFile);
    free(text);

    // 11. the end
    if (gProgressBar && gMainWindow)
        SendMessageTimeoutA(gMainWindow, WM_COMMAND, CMD_HIDE_PROGRESS_BAR, 0, SMTO_BLOCK, 2000, &answer);
    CloseFileHandle(gSlugCaptureFile);
    // The loader opens the file again by its path, so it is closed before returning. The invalid
    // handle also keeps stray bands from being written.
    gSlugCaptureFile = INVALID_HANDLE_VALUE;
    if (!failed) {
        char elapsed[128];
        FormatElapsedTime(elapsed, start, ELAPSED_PREFIX, 64);
        ShowMessageLine(0, elapsed);
    }
    gCorrectionsInHooks = 0;
    gColorManagedOnPage = 0;
    gPageColorManaged = 0;
    return failed ? nullptr : gJobFilePath;
}

// ---- loading the capture file ----

int SkipSlugRows(HANDLE file, const SlugCaptureRecord* r) {
    if (r->lastLine < r->firstLine || r->firstLine < 0 || r->width < 1 || r->width > INT32_MAX / 4) return 0;
    // at most 2^31 rows of 2^31 bytes: no overflow in 64 bits
    int64_t bytes = ((int64_t)r->lastLine - r->firstLine + 1) * r->width * 4;
    // Position and size are compared because Windows lets a file pointer move past the end without
    // an error, which would hide a file that was cut short.
    LARGE_INTEGER move, now, size;
    move.QuadPart = 0;
    if (!SetFilePointerEx(file, move, &now, FILE_CURRENT) || !GetFileSizeEx(file, &size)) return 0;
    // rows that pass the end of the file make a bad record
    if (now.QuadPart + bytes > size.QuadPart) return 0;
    move.QuadPart = bytes;
    return SetFilePointerEx(file, move, nullptr, FILE_CURRENT) ? 1 : 0;
}

LayoutItem* FindSlugLayoutItem(void) {
    int n = FindSlugLayoutItemIndex();
    return n < 0 ? nullptr : LayoutItemAt(n);
}

// Returns the first item flagged as a slug, or -1 when there is none or no layout is current.
int FindSlugLayoutItemIndex(void) {
    if (!gCurrentLayout) return -1;
    for (int i = 0; i < gCurrentLayout->itemCount; i++)
        if (LayoutItemAt(i)->flags & ITEM_SLUG) return i;
    return -1;
}

static SlugCaptureRecord* ItemRecord(LayoutItem* item) { return (SlugCaptureRecord*)item->slugRecord; }

// READ_SHORT is how the end of the file shows and ends loading without an error; READ_FAILED makes
// the whole load fail.
enum ReadResult { READ_FAILED, READ_SHORT, READ_FULL };

static ReadResult ReadRecord(HANDLE file, SlugCaptureRecord* r) {
    uint8_t packed[SLUG_RECORD_BYTES];
    DWORD read = 0;
    if (!ReadFile(file, packed, sizeof packed, &read, nullptr)) return READ_FAILED;
    if (read < sizeof packed) return READ_SHORT;
    UnpackRecord(packed, r);
    return READ_FULL;
}

static int64_t FilePosition(HANDLE file) {
    LARGE_INTEGER zero{}, now{};
    return SetFilePointerEx(file, zero, &now, FILE_CURRENT) ? now.QuadPart : -1;
}

static bool SeekTo(HANDLE file, int64_t position) {
    LARGE_INTEGER to;
    to.QuadPart = position;
    return position >= 0 && SetFilePointerEx(file, to, nullptr, FILE_BEGIN);
}

// A record whose item, lines or width cannot be a captured slug.
static bool BadRecord(const SlugCaptureRecord& r, int itemCount) {
    // Has to pass before the item number is used as an index or the width multiplied by 4. A
    // capture file naming an item beyond the current layout's count is refused here.
    return r.item >= itemCount || r.item < SLUG_ITEM_LAYOUT || r.lastLine < 1 || r.width < 1 ||
           r.width > INT32_MAX / 4 || r.firstLine < 0 || r.firstLine > r.lastLine;
}

// Gives each item the place and size of its slug rows in the capture file, without reading the
// pixels. Items with no slug end with SLUG_ITEM_NONE. With limitToBuffers, sizes are cut to what
// the item's band buffer holds. Returns the item count, or what ReportJobError returns on failure.
int LoadSlugCapture(int limitToBuffers) {
    if (!gCurrentLayout) return ReportJobError(IDS_JOB_TITLE_ERROR, IDS_CAPTION_OPENING_FILE, 1, 0);
    int itemCount = gCurrentLayout->itemCount;
    int shown = 0;
    for (int i = 0; i < itemCount; i++) {
        LayoutItem* item = LayoutItemAt(i);
        memset(item->slugRecord, 0, sizeof item->slugRecord);
        ItemRecord(item)->item = SLUG_ITEM_NONE;
        // Counts the items that are really on the layout; the slug item is left out, so a lone
        // picture with its slug still counts as one.
        if (!(item->flags & (ITEM_REMOVED | ITEM_SLUG))) shown++;
    }
    int slugIndex = FindSlugLayoutItemIndex();
    LayoutItem* slugItem = slugIndex >= 0 ? LayoutItemAt(slugIndex) : nullptr;
    HANDLE file = slugItem ? OpenFileWithWarning(slugItem->path, 0, 0, 0) : INVALID_HANDLE_VALUE;
    bool failed = file == INVALID_HANDLE_VALUE;
    if (!failed) {
        uint8_t header[SLUG_HEADER_BYTES];
        DWORD read = 0;
        failed = !ReadFile(file, header, sizeof header, &read, nullptr) || read != sizeof header ||
                 strncmp((const char*)header, kSlugMagic, sizeof kSlugMagic) != 0 || GetLe16(header + 12) != SLUG_VERSION ||
                 GetLe16(header + 14) != 0 || GetLe16(header + 16) != 0;
    }
    bool layoutSlugShown = shown > 1 && SlugLayouts != SLUG_LAYOUTS_JOB;
    int previous = SLUG_ITEM_NONE;
    SlugCaptureRecord& r = gSlugCaptureRecord;
    while (!failed) {
        ReadResult got = ReadRecord(file, &r);
        if (got == READ_FAILED) failed = true;
        if (got != READ_FULL) break;
        if (BadRecord(r, itemCount)) {
            failed = true;
            break;
        }
        // Items come in rising order, so a number not above the previous one is a further page of
        // an item already dealt with. Its rows are passed over to reach the next record.
        if (r.item <= previous) {
            if (!SkipSlugRows(file, &r)) failed = true;
            continue;
        }
        // Remembers the number from the file, before a layout record is redirected to the slug
        // item. With the slug item's index here, the items before it would be skipped.
        previous = r.item;
        int target = r.item;
        if (r.item == SLUG_ITEM_LAYOUT) {
            if (!layoutSlugShown) {
                SkipSlugRows(file, &r);
                continue;
            }
            if (!slugItem) {
                if (!SkipSlugRows(file, &r)) failed = true;
                continue;
            }
            target = slugIndex;
            r.item = target;
            slugItem->jobRecord.pixelWidth = slugItem->jobRecord.outputWidth = (uint32_t)r.width;
            // The item takes the full strip height rather than the captured line count, since the
            // captured lines may fill just the middle of the strip.
            slugItem->jobRecord.lines = slugItem->jobRecord.outputLines = (uint32_t)gSlugHeightPx;
        } else if (shown > 1 && SlugLayouts == SLUG_LAYOUTS_LAYOUT) {
            SkipSlugRows(file, &r);
            continue;
        }
        LayoutItem* item = LayoutItemAt(target);
        if (r.pageCount > 1 && HasSeveralPages(item)) {
            // Looks for the current page among the item's consecutive records. With pages 0 to 2
            // stored and page 1 current, the rows of page 0 are skipped and the next record
            // matches. The place of the first page's rows is kept in case none does.
            int64_t remembered = FilePosition(file);
            SlugCaptureRecord kept = r;
            while (r.page != (int)gJobPageInfo.currentPage) {
                SlugCaptureRecord next;
                if (!SkipSlugRows(file, &r) || ReadRecord(file, &next) != READ_FULL || next.item != kept.item ||
                    BadRecord(next, itemCount))
                    break;
                r = next;
            }
            // No record for the current page: the first one found is used after all. Going back to
            // its rows lets the main loop pass the remaining pages in the usual way.
            if (r.page != (int)gJobPageInfo.currentPage) {
                r = kept;
                r.item = target;
                if (!SeekTo(file, remembered)) {
                    failed = true;
                    break;
                }
            }
        }
        r.rowBytes = r.width * 4;
        // The file stands at the first pixel row, and that position becomes the record's offset.
        // Both it and the size have to fit 32-bit fields. Skipping the rows then proves that they
        // are all there and leads to the next record.
        int64_t position = FilePosition(file);
        int64_t size = ((int64_t)r.lastLine - r.firstLine + 1) * r.rowBytes;
        if (position < 0 || position > INT32_MAX || size > INT32_MAX || !SkipSlugRows(file, &r)) {
            failed = true;
            break;
        }
        r.offset = (int32_t)position;
        r.size = (int32_t)size;
        if (limitToBuffers && r.size > item->bandBytes) {
            // Cuts to whole rows: a buffer of 10000 bytes with rows of 4000 takes 2 rows, 8000
            // bytes. If not even one row fits, the item is left without a slug.
            int32_t rows = item->bandBytes / r.rowBytes;
            if (rows < 1) continue;
            r.size = rows * r.rowBytes;
        }
        memcpy(item->slugRecord, &r, sizeof r);
    }
    CloseFileHandle(file);
    // Plain duplicates had no slug rendered and share the rows of their source. The item number is
    // changed to their own, because AllocSlugItemBuffer rejects a record whose number differs from
    // the index asked for.
    for (int i = 0; i < itemCount; i++) {
        LayoutItem* item = LayoutItemAt(i);
        if ((item->flags & ITEM_REMOVED) || !(item->flags & ITEM_DUPLICATE) || HasSeveralPages(item)) continue;
        if (item->duplicateOf < 0 || item->duplicateOf >= itemCount) continue;
        const SlugCaptureRecord* source = ItemRecord(LayoutItemAt(item->duplicateOf));
        if (source->item < 0) continue;
        memcpy(item->slugRecord, source, sizeof(SlugCaptureRecord));
        ItemRecord(item)->item = i;
    }
    if (failed) return ReportJobError(IDS_JOB_TITLE_ERROR, IDS_CAPTION_OPENING_FILE, 1, 0);
    return itemCount;
}

// Loads the records afresh and allocates a zeroed block of width * 8 bytes, 4 more, and then room
// for the slug rows. Null means no slug for this item, a bad argument or no memory. The block is
// released with FreeSlugItemBuffer.
uint8_t* AllocSlugItemBuffer(int index, int32_t width) {
    LoadSlugCapture(0);
    if (!gCurrentLayout || index < 0 || index >= gCurrentLayout->itemCount || width < 1) return nullptr;
    SlugCaptureRecord* r = ItemRecord(LayoutItemAt(index));
    if (r->item != index || r->rowBytes < 1) return nullptr;
    int64_t head = (int64_t)width * 8 + 4;
    uint8_t* buffer = nullptr;
    int64_t amount = head + r->size;
    // Asks for one row less after each refusal: a head of 8004 and 160000 bytes of rows try
    // 168004, then 164004 and so on. The second test admits a slug of a single row, which gets one
    // attempt.
    for (; amount > head + r->rowBytes || amount == head + r->size; amount -= r->rowBytes) {
        buffer = (uint8_t*)calloc(1, (size_t)amount);
        if (buffer || amount <= head + r->rowBytes) break;
    }
    if (!buffer) return nullptr;
    // Lowered to the rows that really fit, so whoever fills the buffer must go by this size and
    // not by the line count.
    r->size = (int32_t)(amount - head);
    gCurrentLayout->openItems = 1;
    // Points into the block just allocated and is valid no longer than the block itself.
    gCurrentLayout->bandRowTable = buffer + (size_t)width * 8;
    return buffer;
}

void FreeSlugItemBuffer(uint8_t* buffer) { free(buffer); }

// ---- sizes ----

int32_t ComputeSlugHeight(void) {
    int32_t r = (int32_t)gOutputResolution[1];
    // The type size in force follows the setting; 0 reads as 6 pt.
    gSlugHeightInForce = SlugHeight ? SlugHeight : SLUG_HEIGHT_MIN;
    // A margin of 0 or more is in pixels and is converted once: 30 pixels at 300 dpi give 1000,
    // rounded to 100 mils, or 720 hundredths of a point. Setting it to -1 keeps later calls from
    // overwriting SlugGap.
    if (SlugMargin >= 0 && r > 0) {
        SlugGap = MilsToHundredthPoints(DivideRounded((int32_t)(SlugMargin * 10000.0 / r), 10));
        SlugMargin = -1;
    }
    // Limits the value in force and leaves the setting alone: 300 works as 600, and 20000 as
    // 14400.
    if (gSlugHeightInForce < SLUG_HEIGHT_MIN) gSlugHeightInForce = SLUG_HEIGHT_MIN;
    if (gSlugHeightInForce > SLUG_HEIGHT_MAX) gSlugHeightInForce = SLUG_HEIGHT_MAX;
    if (!Slugs) return 0;
    // At 600 dpi a height of 600 is 50 pixels and a gap of 720 is 60, together 110.
    return HundredthPointsToPixels(gSlugHeightInForce, r) + HundredthPointsToPixels(SlugGap, r);
}

int32_t GetSlugReservedHeight(void) {
    // One slug for a layout of several items goes into a slug item of its own, so the items
    // themselves reserve no strip.
    if (Slugs && SlugLayouts == SLUG_LAYOUTS_LAYOUT && CountLayoutItems(nullptr) > 1) return 0;
    return gSlugHeightPx;
}
