// The "fileband" device. A job selects it with "<</OutputDevice
// (fileband;bits=24)>> setpagedevice"; the kit hands the option string to
// HostCreateFilebandDevice, which parses it, grows the band memory and makes
// the kit's banding device with the callbacks below. Pages then run: set-up,
// a continuation before the first band (HostBeginPage) and one after every
// band (HostOutputBand), end of page.
#include "pipeline/FilebandDevice.h"
#include "pipeline/InterpreterHost.h"
#include "pipeline/PageOutput.h"
#include "platform/interp/Interp.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns a device option string into a banding device and steers its pages through kit callbacks.
// The parsed options become a FilebandDevice record, which the kit gets along with the callback
// table and which the band callback finds again in its loop. That record's pageStarted separates
// the opening call of a page from the calls that carry band data. Resolution runs beside this
// through globals: a set-up that allows changes stores the job's request, later set-ups reuse it,
// and the first set-up after band activity drops it.
int32_t gFilebandColorLayout = 4;
// Raised by every band callback, not just the first; the next page set-up takes it as the sign
// that pages have run, and lowers it.
int32_t gFilebandFirstBand = 0;
// The x and y dpi last asked for in a set-up that allowed changes; it counts only while both are
// above zero.
int32_t gFilebandResolutionOverride[2];
// The record of the last device created successfully. It is owned here: the next successful
// creation frees it.
FilebandDevice* gFilebandDevice = nullptr;

static const InterpBandCallbacks kFilebandCallbacks = {HostFilebandOpenPage, HostFilebandSetUpPage,
                                                       HostFilebandBandDone, HostFilebandEndPage};

// ---- option string ----

enum OptionKind { OPT_FLAG, OPT_LENGTH, OPT_NUMBER, OPT_TEXT, OPT_FORMAT };

// Option keywords in the order they are compared (prefix matches).
struct FilebandOptionRow {
    // Includes the leading ';' and, for options with a value, the '=', so the value starts right
    // after the keyword's length.
    const char* keyword;
    OptionKind kind;
    // Read together with kind: slot 0 is the width for a length, the dpi for a number and the file
    // name for a text. Number slot 2 has no field, so those options are accepted without effect.
    int slot; // which field (see ApplyOption)
};
static const FilebandOptionRow kOptionRows[] = {
    {";roll", OPT_FLAG, 0},          // roll is always on
    {";ignorebbox", OPT_FLAG, 1},
    {";autobbox", OPT_FLAG, 2},
    {";discard", OPT_FLAG, 3},
    {";width=", OPT_LENGTH, 0},
    {";height=", OPT_LENGTH, 1},
    {";dpi=", OPT_NUMBER, 0},
    {";bits=", OPT_NUMBER, 1},
    {";granularity=", OPT_NUMBER, 2}, // parsed and ignored
    {";bandsize=", OPT_NUMBER, 2},
    {";threshold=", OPT_NUMBER, 2},
    {";bufsize=", OPT_NUMBER, 2},
    {";totalsize=", OPT_NUMBER, 2},
    {";filename=", OPT_TEXT, 0},
    {";format=", OPT_FORMAT, 0},
    {";temp=", OPT_TEXT, 1},
    {";supersample=", OPT_NUMBER, 3}, // the antialiased device only
};

// Format keywords in the order they are compared (prefixes: "tiff" after its longer forms).
static const struct {
    const char* keyword;
    int format;
} kFormatRows[] = {
    {"sun", FILEBAND_FORMAT_SUN},       {"tiffpackbits", FILEBAND_FORMAT_TIFFPACKBITS},
    {"tifflzw", FILEBAND_FORMAT_TIFFLZW}, {"tiffg3", FILEBAND_FORMAT_TIFFG3},
    {"tiffg4", FILEBAND_FORMAT_TIFFG4}, {"tiff", FILEBAND_FORMAT_TIFF},
    {"targa", FILEBAND_FORMAT_TARGA},   {"jfif", FILEBAND_FORMAT_JFIF},
    {"hplj", FILEBAND_FORMAT_HPLJ},
};

// Copies the value up to the next ';' or the end of the string, cut to fit the buffer. An empty
// value, as in ";filename=;bits=8", gives the fallback.
static void CopyOptionText(const char* value, char* out, size_t size, const char* fallback) {
    size_t n = strcspn(value, ";");
    if (n == 0) {
        // The fallback holds percent signs of its own, so it must be passed as an argument and not
        // as the format.
        snprintf(out, size, "%s", fallback);
        return;
    }
    if (n >= size) n = size - 1;
    memcpy(out, value, n);
    out[n] = 0;
}

// Returns 0 for an unknown device name or keyword; the options may be partly filled by then. A
// number or length that does not parse is no error and leaves the field as it was. When an option
// is repeated, the later one wins.
int ParseFilebandOptions(const char* text, FilebandOptions* options) {
    memset(options, 0, sizeof *options);
    options->width = 2400;
    options->height = 2400;
    options->dpi = 300;
    options->bits = 1;
    options->format = FILEBAND_FORMAT_TIFF;
    // The doubled percent signs are for snprintf; the stored text is "%os%jaws%03d.out", the same
    // as the fallback for an empty ";filename=".
    snprintf(options->fileName, sizeof options->fileName, "%%os%%jaws%%03d.out");
    snprintf(options->temp, sizeof options->temp, "%%temp%%jaws");
    const char* p;
    if (strncmp(text, "fileband", 8) == 0) {
        p = text + 8;
    } else if (strncmp(text, "antialiased", 11) == 0) {
        options->antialiased = 1;
        options->supersample = 2;
        p = text + 11;
    } else {
        return 0;
    }
    while (*p) {
        // Later rounds start at a ';' found by strchr, so this catches text directly after the
        // device name, such as "filebandx".
        if (*p != ';') return 0;
        const FilebandOptionRow* row = nullptr;
        for (const FilebandOptionRow& candidate : kOptionRows)
            if (strncmp(p, candidate.keyword, strlen(candidate.keyword)) == 0) {
                row = &candidate;
                break;
            }
        // Supersampling on the plain device rejects the whole string instead of being skipped.
        if (!row || (row->kind == OPT_NUMBER && row->slot == 3 && !options->antialiased)) return 0;
        const char* value = p + strlen(row->keyword);
        double number = 0;
        char unit = 0;
        switch (row->kind) {
        case OPT_FLAG:
            if (row->slot == 1) options->ignoreBBox = 1;
            if (row->slot == 2) options->autoBBox = 1;
            if (row->slot == 3) options->discard = 1;
            break;
        case OPT_LENGTH:
            if (InterpParseLength(value, &number, &unit) == 0) {
                // lengths are in inches; a unit suffix converts
                if (number > 0) {
                    // Only positive lengths are converted, since PagePixels takes a negative one
                    // as a pixel count. The 'u' unit divides by the dpi read so far, so ";dpi="
                    // has to stand before such a length: 1200 units become 4 inches at the default
                    // 300.
                    if (unit == 'm') number /= 25.4;
                    else if (unit == 'p') number /= 72.0;
                    else if (unit == 'u') number /= options->dpi > 0 ? options->dpi : 300;
                }
                (row->slot == 0 ? options->width : options->height) = number;
            }
            break;
        case OPT_NUMBER:
            if (InterpParseNumber(value, &number) == 0) {
                if (row->slot == 0) options->dpi = number;
                if (row->slot == 1) options->bits = (int)number;
                // A factor outside 1..64 is ignored and the earlier one, 2 by default, stays.
                if (row->slot == 3 && number >= 1 && number <= 64) options->supersample = (int)number;
            }
            break;
        case OPT_TEXT:
            if (row->slot == 0) CopyOptionText(value, options->fileName, sizeof options->fileName, "%os%jaws%03d.out");
            else CopyOptionText(value, options->temp, sizeof options->temp, "%temp%jaws");
            break;
        case OPT_FORMAT:
            for (const auto& format : kFormatRows)
                if (strncmp(value, format.keyword, strlen(format.keyword)) == 0) {
                    options->format = format.format;
                    break;
                }
            break;
        }
        // on to the next option
        const char* next = strchr(p + 1, ';');
        // Whatever the option did not use is skipped up to the next ';', so a value cannot contain
        // one.
        p = next ? next : p + strlen(p);
    }
    return 1;
}

// Factors 2 and 3 give 2 bits, 4 and above give 4, and 1 gives 1.
int FilebandAlphaBits(int supersample) { return supersample >= 4 ? 4 : supersample >= 2 ? 2 : 1; }

uint32_t FilebandRasterFormat(int bits) {
    // The low part stays below bit 23, so it never overlaps the depth: 24 bits give 0x0C001041, 8
    // bits give 0x04001422.
    uint32_t low = bits == 8 ? 0x1422u : bits == 24 ? 0x1041u : 0x781484u;
    return ((uint32_t)bits << 23) | low;
}

// ---- creation ----

static int PagePixels(double length, double dpi) {
    // A positive length is in inches (8.5 at 300 dpi gives 2550); zero or a negative one is
    // already in pixels with its sign turned (-2480 gives 2480).
    return length > 0 ? InterpRoundToInt(length * dpi) : (int)-length;
}

// Returns null on any failure. gFilebandDevice is replaced only after the last step has succeeded,
// so until then it still points to the earlier record.
FilebandDevice* HostCreateFilebandDevice(const char* text) {
    FilebandOptions options;
    if (!ParseFilebandOptions(text, &options)) return nullptr;
    if (options.format == FILEBAND_FORMAT_SUN) options.bits = 1;
    // Must come before the divisions below, which need a depth and a dpi other than zero.
    if (options.bits <= 0 || (options.bits > 32 && options.bits != 64) || options.dpi <= 0) return nullptr;
    // Uses the depth asked for, before 1 and 4 are widened to 8: 1 bit gives 32, 24 bits give 1
    // and 64 bits give 0.
    int pixelsPerWord = 32 / options.bits;
    if (options.width == 0) options.width = 2400;
    if (options.height == 0) options.height = 2400;

    int32_t bandBytes = HostGetDeviceValue(2);
    // A small positive size is raised to 2 MB, while exactly 1 MB is kept; zero stays zero.
    if (bandBytes > 0 && bandBytes < 1048576) bandBytes = 2097152;
    if (bandBytes < 0) bandBytes = 0;
    uint8_t* bandMemory = InterpGrowBandMemory((uint32_t)bandBytes);
    if (!bandMemory) return nullptr;
    HostGetFolders(0, options.temp);

    size_t templateLength = strlen(options.fileName) + 1;
    // The record and its file name template share one block, so a single InterpFree releases both
    // and the template must not be freed by itself.
    FilebandDevice* device = (FilebandDevice*)InterpAllocZeroed(sizeof(FilebandDevice) + templateLength);
    if (!device) return nullptr;
    device->fileNameTemplate = (char*)(device + 1);
    memcpy(device->fileNameTemplate, options.fileName, templateLength);
    device->format = options.format;
    device->discard = options.discard;
    device->pageStarted = 0;
    device->roll = 1;
    device->ignoreBBox = options.ignoreBBox;
    device->autoBBox = options.autoBBox;
    device->pixelsPerWord = pixelsPerWord;
    device->widthPixels = PagePixels(options.width, options.dpi);
    device->heightPixels = PagePixels(options.height, options.dpi);
    // Worked back from the rounded pixels so that the points match the raster: 8.268 inches at 300
    // dpi are 2480 pixels, thus 595.2 points.
    device->pageWidth = (float)(device->widthPixels * 72.0 / options.dpi);
    device->pageHeight = (float)(device->heightPixels * 72.0 / options.dpi);
    device->dpi = (float)options.dpi;

    // Depths 1 and 4 are rendered as 8-bit grey; a depth without a layout of its own below, such
    // as 16, falls to CMYK.
    int bits = options.bits == 1 || options.bits == 4 ? 8 : options.bits;
    device->bits = bits;
    uint32_t format = FilebandRasterFormat(bits);
    int layout = bits == 64   ? INTERP_LAYOUT_SEPARATIONS
                 : bits == 24 ? INTERP_LAYOUT_RGB
                 : bits == 8  ? INTERP_LAYOUT_GREY
                              : INTERP_LAYOUT_CMYK;
    device->formatLow = (int32_t)(format & 0x1f);

    device->alphaBits = options.antialiased ? FilebandAlphaBits(options.supersample) : 1;
    InterpSetDeviceAntialias(device->alphaBits);
    InterpBandOptions bandOptions = {options.temp, bandMemory, 0, (uint32_t)bandBytes, 1048576, 32768};
    device->kitDevice = InterpCreateBandDevice(device, &kFilebandCallbacks, &bandOptions, layout);
    if (!device->kitDevice) {
        InterpFree(device);
        return nullptr;
    }
    gFilebandColorLayout = layout;
    uint32_t block[5] = {format, 0, 0, 0, 0};
    if (InterpDeviceControl(DEVCTL_SET_RASTER_FORMAT, block, sizeof block) != 0) {
        InterpReleaseDevice(device->kitDevice);
        InterpFree(device);
        return nullptr;
    }
    if (gFilebandDevice) InterpFree(gFilebandDevice);
    gFilebandDevice = device;
    return device;
}

// ---- pages ----

int HostFilebandOpenPage(void*) {
    // a stop requested while the page opens refuses the page
    return HostGetDeviceValue(10) != 0 ? 1 : 0;
}

// The page set-up: at every setpagedevice the kit hands over the resolution
// the job asks for (allowChanges) and the page takes the one the host's
// device values give; at page start the same values are reported again.
int HostFilebandSetUpPage(void*, InterpBandPage* page) {
    // Has to precede the store below, or the new request would be wiped at once.
    if (gFilebandFirstBand) {
        gFilebandResolutionOverride[0] = gFilebandResolutionOverride[1] = 0;
        gFilebandFirstBand = 0;
    }
    if (page->allowChanges) {
        gFilebandResolutionOverride[0] = (int32_t)page->xDpi;
        gFilebandResolutionOverride[1] = (int32_t)page->yDpi;
    }
    // The page's colour options (read by the colour hooks).
    static const int kColourQueries[] = {9, 12, 8, 24, 35, 37};
    for (int query : kColourQueries) HostGetDeviceValue(query);
    int32_t resolution[2] = {(int32_t)page->xDpi, (int32_t)page->yDpi};
    // A stored request beats the page's own values: after a request for 600 by 600, a page start
    // reporting 300 by 300 still passes 600 by 600 to the host.
    if (gFilebandResolutionOverride[0] > 0 && gFilebandResolutionOverride[1] > 0) {
        resolution[0] = gFilebandResolutionOverride[0];
        resolution[1] = gFilebandResolutionOverride[1];
    }
    // The host gets the resolution before it is asked for x and y below, so that its answer can
    // take this page's request into account.
    HostSetDeviceValue(2, resolution);
    HostSetDeviceValue(1, resolution);
    HostGetDeviceValue(38);
    int x = HostGetDeviceValue(0), y = HostGetDeviceValue(1);
    if (page->allowChanges && x > 0 && y > 0) {
        page->xDpi = (float)x;
        page->yDpi = (float)y;
    }
    HostGetDeviceValue(3);
    int32_t value = 2;
    InterpDeviceControl(DEVCTL_PAGE_SETUP, &value, sizeof value);
    return 0;
}

// The first call of a page carries no band to store: it begins the page and asks for rendering.
// Each later call hands over the lines from bandStart to end, then moves the loop on. A discarding
// device goes through the same steps without the host's page and band calls.
int HostFilebandBandDone(InterpBandLoop* loop) {
    FilebandDevice* device = (FilebandDevice*)loop->device;
    InterpBandPage* page = loop->page;
    gFilebandFirstBand = 1;
    if (device->pageStarted == 0) {
        int32_t resolution[2] = {(int32_t)page->xDpi, (int32_t)page->yDpi};
        HostSetDeviceValue(2, resolution);
        if (!device->discard) HostBeginPage(page->width, page->height, loop->bits, 0);
        // The tests here only ask whether this is zero.
        device->pageStarted = 354;
        return InterpRenderNextBand(loop);
    }
    // The last band is clipped to the page: with bandStart 960, bandEnd 1024 and limitLine 1000,
    // end is 1000 and the loop advances by 40 lines.
    int end = loop->bandEnd < loop->limitLine ? loop->bandEnd : loop->limitLine;
    int last = end == loop->limitLine;
    int32_t value = 0;
    HostSetDeviceValue(0, &value);
    HostSetDeviceValue(5, &value);
    value = last;
    HostSetDeviceValue(6, &value);
    int stopBefore = HostGetDeviceValue(10);
    if (!device->discard) HostOutputBand(end, loop->bandStart, loop->data, loop->bytes);
    // True only when the stop value turned non-zero while this band was being output, not when it
    // was already set.
    int stopNoted = !stopBefore && HostGetDeviceValue(10);
    InterpAdvanceBand(loop, end - loop->bandStart);
    if (last) {
        // With a stop raised during the last band, the page is not closed here: pageStarted stays
        // set and control goes back to the renderer.
        if (stopNoted) return InterpRenderNextBand(loop);
        // Cleared before the kit moves on, so that the next page's first call begins a page again.
        device->pageStarted = 0;
        int result = InterpNextBandOrEndPage(loop);
        if (result) return result;
        // Without a next page the end-of-page callback is called directly; a non-zero result above
        // has already returned and skips it.
        if (!loop->nextPage) HostFilebandEndPage(device, 0);
        return 0;
    }
    return InterpRenderNextBand(loop);
}

// Reached from the callback table and directly from HostFilebandBandDone. A null record is
// accepted, and the bands are reset either way.
int HostFilebandEndPage(void* deviceRecord, int argument) {
    FilebandDevice* device = (FilebandDevice*)deviceRecord;
    if (device) device->pageStarted = 0;
    return InterpResetPageBands(argument);
}
