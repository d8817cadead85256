// The interpreter kit over Ghostscript's libgs. One gsapi instance per RIP
// pass, its standard streams routed to the host, its display device in
// rectangle-request mode as the host's banding page device. The instance
// lives in an interpreter process of its own (InterpProcess.cpp, reached
// through InterpChannel.cpp): a job that does not end soon after a stop
// request (libgs itself never asks whether to stop) is ended with that
// process, whatever it does, and the next pass gets a fresh one. The kit's
// logic runs here; the process only runs the gsapi calls and hands their
// callbacks back.
//
// The kit talks to its own start-up PostScript through the standard streams:
// the start-up procedures print request lines that begin with byte 1 and a
// token made for the instance, and read the answers from %stdin. That is how
// a job's "<</OutputDevice (fileband;...)>> setpagedevice" reaches the host's
// device creation, how the page resolution and job errors come back, and how
// the host learns whether the operand stack holds a file. Every other byte of
// output goes to the host unchanged.
//
// Each job runs inside save { currentfile cvx exec } stopped ... restore, so an
// error ends the job (its line printed by handleerror) without poisoning the
// instance; the rest of the job is flushed. Files: the job may read only the
// interpreter's own resources and fonts, the job file and the pass's scratch
// folder, and write only in the scratch folder.
#include "platform/interp/Interp.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

// Never define _Windows before iapi.h: it turns the callbacks into ms_abi.
#include <ghostscript/gdevdsp.h>
#include <ghostscript/ierrors.h>
#include <ghostscript/iapi.h>

// Native path conversion lives in InterpPaths.cpp (it needs windows.h, which
// must not meet iapi.h).
#include "platform/interp/InterpInternal.h"
#include "platform/interp/InterpWire.h"

int gInterpBandLinesLimit = 0;

namespace {

enum { FEED_PIECE = 65535 };

struct KitDevice {                  // the band device the host made
    void* record;                   // host record
    InterpBandCallbacks callbacks;
    int colorLayout;
};

struct Kit {
    int live = 0;                   // the pass's interpreter process runs
    int64_t lastPollMs = 0;         // when the host's poll was last asked (monotonic ms)
    InterpHostProcs host{};
    int colorLayout = INTERP_LAYOUT_CMYK;
    int running = 0;                // start-up done; job text flows
    int jobBegun = 0;               // run_string_begin issued
    int ended = 0;                  // the job ended (error, quit, interrupt)
    int failed = 0;                 // the job printed an error
    std::atomic<int> interrupt{0};  // interrupt requested
    char token[16] = {};            // marks the start-up procedures' request lines
    std::string request;            // request line being gathered
    int inRequest = 0;
    int requestMatched = 0;         // bytes of "\1token" matched so far
    std::string answer;             // bytes for %stdin the output's requests made (sent back with the output)
    int topIsFile = 0;
    float xDpi = 72, yDpi = 72;     // resolution of the page device
    float askedX = 0, askedY = 0;   // resolution the job and its set-up asked for (0: none yet)
    int deviceAlpha = 1;            // alpha bits the host asked for while making the device
    KitDevice* device = nullptr;    // current band device
    uint8_t* bandMemory = nullptr;  // InterpGrowBandMemory
    uint32_t bandMemorySize = 0;
    // page in progress
    int presizeWidth = 0, presizeHeight = 0;
    unsigned presizeFormat = 0;
    int pageOpen = 0;               // a rectangle request of the page was answered
    int pageEnded = 0;              // the continuation ended the page
    InterpBandPage page{};
    InterpBandLoop loop{};
    int bandLines = 0;              // lines per band
    int clistBandHeight = 0;        // the interpreter's own band height
    int bufferIndex = 0;            // band buffer rendered into next
    int nextStart = 0;              // first line of the band to request
    int pendingStart = -1;          // band requested and not yet handed back
    int pendingEnd = 0;
    int choice = 0;                 // what the continuation asked: 1 render, 2 end page
    std::string scratchNative;
    std::vector<InterpSeparation> separations; // spot channels reported in the pass
    int separationFiles = 0;        // a separation-files run: its colour lines are taken out of the output
    std::string outputLine;         // the run's output line being gathered
};

Kit gKit;

// ---- paths ----

std::string NativePath(const char* path) { return InterpNativePath(path); }

// ---- standard streams ----

void TakeSeparationColourLine(const std::string& line);

void PassOutput(const char* data, int length) {
    if (length <= 0 || !gKit.running || !gKit.host.writeOutput) return;
    if (gKit.interrupt.load()) return; // the job is ending on our request
    if (!gKit.separationFiles) {
        gKit.host.writeOutput(data, length);
        return;
    }
    // A separation-files run: whole lines, the device's colour lines kept back.
    for (int i = 0; i < length; i++) {
        gKit.outputLine += data[i];
        if (data[i] != '\n' && gKit.outputLine.size() < 4096) continue;
        if (gKit.outputLine.compare(0, 18, "%%SeparationColor:") == 0) TakeSeparationColourLine(gKit.outputLine);
        else gKit.host.writeOutput(gKit.outputLine.data(), (int)gKit.outputLine.size());
        gKit.outputLine.clear();
    }
}

// "%%SeparationColor: "NAME" 100% ink = C M Y K CMYK", the amounts in
// fractions of 32760: a named colour and its alternate at full tint.
void TakeSeparationColourLine(const std::string& line) {
    size_t open = line.find('"');
    size_t close = line.rfind("\" 100% ink = ");
    if (open == std::string::npos || close == std::string::npos || close <= open) return;
    std::string name = line.substr(open + 1, close - open - 1);
    long amounts[4];
    if (sscanf(line.c_str() + close + 13, "%ld %ld %ld %ld", &amounts[0], &amounts[1], &amounts[2], &amounts[3]) != 4)
        return;
    for (const InterpSeparation& known : gKit.separations)
        if (name == known.name) return;
    InterpSeparation separation = {};
    separation.channel = (int)gKit.separations.size();
    snprintf(separation.name, sizeof separation.name, "%s", name.c_str());
    for (int c = 0; c < 4; c++) {
        long v = amounts[c] < 0 ? 0 : amounts[c] > 32760 ? 32760 : amounts[c];
        separation.cmyk[c] = (uint16_t)((v * 65535 + 16380) / 32760);
    }
    gKit.separations.push_back(separation);
}

void HandleRequest(const std::string& line) {
    if (line.empty()) return;
    char kind = line[0];
    const char* rest = line.c_str() + 1;
    switch (kind) {
    case 'D': { // device creation: answer "made alphaBits"
        int made = 0;
        gKit.deviceAlpha = 1;
        if (gKit.host.createDevice) made = gKit.host.createDevice(rest);
        char text[32];
        snprintf(text, sizeof text, "%d %d\n", made ? 1 : 0, made ? gKit.deviceAlpha : 1);
        gKit.answer += text;
        break;
    }
    case 'S': { // page set-up at setpagedevice: answer the page's resolution
        float x = 0, y = 0;
        if (sscanf(rest, "%f %f", &x, &y) == 2 && x > 0 && y > 0) {
            gKit.askedX = x;
            gKit.askedY = y;
        }
        x = gKit.askedX > 0 ? gKit.askedX : gKit.xDpi;
        y = gKit.askedY > 0 ? gKit.askedY : gKit.yDpi;
        KitDevice* device = gKit.device;
        if (device && device->callbacks.setUpPage && !gKit.pageOpen) {
            InterpBandPage page{};
            page.xDpi = x;
            page.yDpi = y;
            page.allowChanges = 1;
            if (device->callbacks.setUpPage(device->record, &page) == 0 && page.xDpi > 0 && page.yDpi > 0 &&
                page.xDpi < 100000 && page.yDpi < 100000) {
                x = page.xDpi;
                y = page.yDpi;
            }
        }
        char text[64];
        snprintf(text, sizeof text, "%.4f %.4f\n", x, y);
        gKit.answer += text;
        break;
    }
    case 'R': { // resolution of the page device
        float x = 0, y = 0;
        if (sscanf(rest, "%f %f", &x, &y) == 2 && x > 0 && y > 0) {
            gKit.xDpi = x;
            gKit.yDpi = y;
        }
        break;
    }
    case 'E':
        if (!gKit.interrupt.load()) gKit.failed = 1;
        break;
    case 'T': gKit.topIsFile = (rest[0] == '1'); break;
    default: break;
    }
}

// Splits the output stream into request lines (byte 1 + token ... line feed)
// and text for the host.
void ScanOutput(const char* data, int length) {
    int tokenLength = (int)strlen(gKit.token);
    int textStart = 0;
    for (int i = 0; i < length; i++) {
        char c = data[i];
        if (gKit.inRequest) {
            if (c == '\n') {
                gKit.inRequest = 0;
                HandleRequest(gKit.request);
                gKit.request.clear();
                textStart = i + 1;
            } else if (gKit.request.size() < 4096) {
                gKit.request += c;
            }
            continue;
        }
        if (gKit.requestMatched > 0) {
            if (c == gKit.token[gKit.requestMatched - 1]) {
                if (++gKit.requestMatched == tokenLength + 1) {
                    gKit.inRequest = 1;
                    gKit.requestMatched = 0;
                }
                continue;
            }
            // not ours after all: give the held bytes to the host
            std::string held = "\1";
            held.append(gKit.token, gKit.requestMatched - 1);
            gKit.requestMatched = 0;
            PassOutput(held.data(), (int)held.size());
            textStart = i;
        }
        if (c == '\1') {
            PassOutput(data + textStart, i - textStart);
            gKit.requestMatched = 1;
            textStart = i + 1;
        }
    }
    if (!gKit.inRequest && gKit.requestMatched == 0) PassOutput(data + textStart, length - textStart);
}


// ---- display device in rectangle-request mode ----

int BitsOfFormat(unsigned format) {
    switch (format & DISPLAY_COLORS_MASK) {
    case DISPLAY_COLORS_GRAY: return 8;
    case DISPLAY_COLORS_RGB: return 24;
    case DISPLAY_COLORS_SEPARATION: return 64;
    default: return 32;
    }
}

void DisplayPresize(int width, int height, unsigned int format) {
    gKit.presizeWidth = width;
    gKit.presizeHeight = height;
    gKit.presizeFormat = format;
}

// Lines per band: two bands fit in the band memory.
int BandLinesFor(int width, int height, int bits) {
    int rowBytes = (int)(((int64_t)width * bits + 63) / 64 * 8);
    int lines = rowBytes > 0 ? (int)(gKit.bandMemorySize / 2 / (uint32_t)rowBytes) : 0;
    if (gInterpBandLinesLimit > 0 && lines > gInterpBandLinesLimit) lines = gInterpBandLinesLimit;
    if (lines > height) lines = height;
    return lines;
}

// Sets up the page at its first rectangle request: the host's page set-up,
// the band height from the band memory, then the first continuation.
int OpenPage() {
    KitDevice* device = gKit.device;
    InterpBandPage& page = gKit.page;
    page.width = gKit.presizeWidth;
    page.height = gKit.presizeHeight;
    page.bitsPerPixel = BitsOfFormat(gKit.presizeFormat);
    page.rowBytes = (int)(((int64_t)page.width * page.bitsPerPixel + 63) / 64 * 8);
    // The page start's set-up sees the resolution the job asked for; the
    // page renders at the one its setpagedevice settled.
    page.xDpi = gKit.askedX > 0 ? gKit.askedX : gKit.xDpi;
    page.yDpi = gKit.askedY > 0 ? gKit.askedY : gKit.yDpi;
    page.allowChanges = 0;
    if (device->callbacks.openPage && device->callbacks.openPage(device->record) != 0) return gs_error_ioerror;
    if (device->callbacks.setUpPage && device->callbacks.setUpPage(device->record, &page) != 0)
        return gs_error_ioerror;
    page.xDpi = gKit.xDpi;
    page.yDpi = gKit.yDpi;
    int lines = BandLinesFor(page.width, page.height, page.bitsPerPixel);
    if (gKit.clistBandHeight > 0 && lines > gKit.clistBandHeight) lines = gKit.clistBandHeight;
    if (lines < 1 || !gKit.bandMemory) return gs_error_VMerror;
    gKit.bandLines = lines;
    gKit.bufferIndex = 0;
    gKit.nextStart = 0;
    gKit.pendingStart = -1;
    gKit.pageOpen = 1;
    gKit.pageEnded = 0;
    InterpBandLoop& loop = gKit.loop;
    memset(&loop, 0, sizeof loop);
    loop.page = &page;
    loop.device = device->record;
    loop.limitLine = page.height;
    loop.bits = page.bitsPerPixel;
    loop.nextPage = 1;
    gKit.choice = 0;
    return device->callbacks.bandDone ? device->callbacks.bandDone(&loop) : 0;
}

// Each request means the previous rectangle is done. Answering width 0 ends
// the page; an error code ends the job (interrupt).
int DisplayRectangleRequest(void** memory, int* ox, int* oy, int* raster, int* planeRaster, int* x, int* y, int* w,
                            int* h) {
    *ox = *oy = *x = *y = *w = *h = 0;
    *planeRaster = 0;
    *memory = gKit.bandMemory;
    *raster = gKit.page.rowBytes > 0 ? gKit.page.rowBytes : 8;
    if (gKit.host.pollInterrupt) gKit.host.pollInterrupt();
    if (gKit.interrupt.load()) return gs_error_interrupt;
    KitDevice* device = gKit.device;
    if (!device) return gs_error_undefined;
    int code = 0;
    if (!gKit.pageOpen) {
        code = OpenPage();
    } else if (gKit.pendingStart >= 0) {
        InterpBandLoop& loop = gKit.loop;
        loop.bandStart = gKit.pendingStart;
        loop.bandEnd = gKit.pendingEnd;
        loop.data = gKit.bandMemory + (size_t)gKit.bufferIndex * gKit.bandLines * gKit.page.rowBytes;
        loop.bytes = (uint32_t)(loop.bandEnd - loop.bandStart) * (uint32_t)gKit.page.rowBytes;
        gKit.pendingStart = -1;
        gKit.bufferIndex ^= 1;
        gKit.choice = 0;
        code = device->callbacks.bandDone ? device->callbacks.bandDone(&loop) : 0;
    } else {
        gKit.choice = 2;
    }
    if (gKit.interrupt.load()) return gs_error_interrupt;
    if (code != 0) return code < 0 ? code : gs_error_ioerror;
    if (gKit.choice == 1 && gKit.nextStart < gKit.page.height) {
        int start = gKit.nextStart;
        int end = start + gKit.bandLines;
        if (end > gKit.page.height) end = gKit.page.height;
        uint8_t* buffer = gKit.bandMemory + (size_t)gKit.bufferIndex * gKit.bandLines * gKit.page.rowBytes;
        // rows start white, padding included
        memset(buffer, gKit.page.bitsPerPixel >= 32 ? 0 : 255, (size_t)(end - start) * gKit.page.rowBytes);
        *memory = buffer;
        *raster = gKit.page.rowBytes;
        *ox = 0;
        *oy = start;
        *x = 0;
        *y = start;
        *w = gKit.page.width;
        *h = end - start;
        gKit.pendingStart = start;
        gKit.pendingEnd = end;
        return 0;
    }
    // the page is over
    gKit.pageOpen = 0;
    if (!gKit.pageEnded && device->callbacks.endPage) device->callbacks.endPage(device->record, 0);
    gKit.pageEnded = 1;
    return 0;
}

// The interpreter's own bands are made as high as ours, so that every
// rectangle we ask for is one band of its display list.
int DisplayAdjustBandHeight(int bandHeight) {
    int lines = BandLinesFor(gKit.presizeWidth, gKit.presizeHeight, BitsOfFormat(gKit.presizeFormat));
    gKit.clistBandHeight = lines > 0 && lines < bandHeight ? lines : bandHeight;
    return lines > 0 && lines < bandHeight ? lines : 0;
}

unsigned DisplayFormatOf(int layout) {
    unsigned colors = layout == INTERP_LAYOUT_GREY         ? DISPLAY_COLORS_GRAY
                      : layout == INTERP_LAYOUT_RGB        ? DISPLAY_COLORS_RGB
                      : layout == INTERP_LAYOUT_SEPARATIONS ? DISPLAY_COLORS_SEPARATION
                                                           : DISPLAY_COLORS_CMYK;
    return colors | DISPLAY_ALPHA_NONE | DISPLAY_DEPTH_8 | DISPLAY_BIGENDIAN | DISPLAY_TOPFIRST |
           DISPLAY_ROW_ALIGN_8;
}

// A separation the interpreter reports: the process colorants are the
// pixel's first four bytes; a spot colorant keeps its channel for the pass,
// a report for a channel already named replaces it.
void RecordSeparation(const char* payload, uint32_t length) {
    WireSeparation wire;
    if (length < sizeof wire) return;
    memcpy(&wire, payload, sizeof wire);
    if (wire.component < 4 || wire.component >= 4 + INTERP_SPOT_CHANNELS) return;
    InterpSeparation separation = {};
    separation.channel = wire.component;
    size_t nameLength = length - sizeof wire;
    if (nameLength >= sizeof separation.name) nameLength = sizeof separation.name - 1;
    memcpy(separation.name, payload + sizeof wire, nameLength);
    memcpy(separation.cmyk, wire.cmyk, sizeof separation.cmyk);
    for (InterpSeparation& known : gKit.separations)
        if (known.channel == separation.channel) {
            known = separation;
            return;
        }
    gKit.separations.push_back(separation);
}

// Overprint on the band device: honoured on CMYK pages, simulated on RGB and
// grey ones. The separations layout knocks every object out: the
// interpreter fails a page that overprints a spot colour there, and knocks
// spot channels out under overprinted process colours anyway.
const char* OverprintModeOf(int layout) {
    return layout == INTERP_LAYOUT_CMYK ? "enable" : layout == INTERP_LAYOUT_SEPARATIONS ? "disable" : "simulate";
}

// The page device's overprint before any job asks: the interpreter's
// default, but for the separations layout.
const char* InitialOverprintArgument(int layout) {
    return layout == INTERP_LAYOUT_SEPARATIONS ? "-sOverprint=disable" : nullptr;
}

// ---- start-up PostScript ----

// The first %s is the token, the second the overprint mode of honoured
// overprint. The procedures that print the token are execute-only.
const char* kStartup =
    "/qmTok (\1%s) def\n"
    // Overprint as the job's user parameters ask: /CMYKOverprint true honours
    // the job's overprint settings (simulated on RGB and grey pages), false
    // knocks every object out. The interpreter honours overprint of PDF pages
    // on this device; /BlackOverprint has no counterpart in the interpreter.
    "/qmOverprintOn /%s def\n"
    "/qmRealSetUserParams /setuserparams load def\n"
    "/setuserparams {\n"
    "  dup /CMYKOverprint known {\n"
    "    dup /CMYKOverprint get true eq { qmOverprintOn } { /disable } ifelse\n"
    "    << /Overprint 3 -1 roll >> qmRealSetPageDevice\n"
    "  } if\n"
    "  dup length dict copy dup /CMYKOverprint undef dup /BlackOverprint undef qmRealSetUserParams\n"
    "} bind executeonly def\n"
    "/qmRealSetPageDevice /setpagedevice load def\n"
    "/qmLockedKeys 8 dict def\n"
    "/qmReportResolution { //qmTok print (R) print currentpagedevice /HWResolution get aload pop exch =only ( ) print =only (\\n) print flush }"
    " bind executeonly def\n"
    "/qmCreateDevice { //qmTok print (D) print print (\\n) print flush"
    " (%%stdin) (r) file 32 string readline pop token pop exch token pop exch pop }"
    " bind executeonly def\n"
    // The resolution the job asks for goes to the host's page set-up, which
    // answers the one the page renders at.
    "/qmState 4 dict def\n"
    "qmState /X currentpagedevice /HWResolution get 0 get put qmState /Y currentpagedevice /HWResolution get 1 get put\n"
    "/qmAskResolution {\n"
    "  dup /HWResolution known { dup /HWResolution get aload pop qmState /Y 3 -1 roll put qmState /X 3 -1 roll put } if\n"
    "  //qmTok print (S) print qmState /X get =only ( ) print qmState /Y get =only (\\n) print flush\n"
    "  (%%stdin) (r) file 64 string readline pop token pop exch token pop exch pop 2 array astore\n"
    "  1 index exch /HWResolution exch put\n"
    "} bind executeonly def\n"
    "/setpagedevice {\n"
    "  dup length 4 add dict copy\n"
    "  dup /OutputDevice known {\n"
    "    dup /OutputDevice get dup type /stringtype eq {\n"
    "      userdict /setpagedeviceenable known { userdict /setpagedeviceenable get not } { false } ifelse\n"
    "      { pop } {\n"
    "        qmCreateDevice exch 1 ne { pop pop /setpagedevice cvx /configurationerror signalerror } if\n"
    "        1 index /GraphicsAlphaBits 2 index put 1 index /TextAlphaBits 3 -1 roll put\n"
    "      } ifelse\n"
    "      dup /OutputDevice undef\n"
    "    } { pop } ifelse\n"
    "  } if\n"
    "  userdict /setpagedeviceenable known { userdict /setpagedeviceenable get } { true } ifelse\n"
    "  { dup { pop qmLockedKeys exch true put } forall }\n"
    "  { qmLockedKeys { pop 1 index exch undef } forall } ifelse\n"
    "  qmAskResolution qmRealSetPageDevice qmReportResolution\n"
    "} bind executeonly def\n"
    "/qmJobError { $error /newerror get { handleerror } { (%%%%[ Error: stop; OffendingCommand: stop ]%%%%\\n) print flush } ifelse"
    " //qmTok print (E\\n) print flush currentfile flushfile } bind executeonly def\n"
    "/quit { currentfile flushfile } bind def\n"
    // Spot colours a pass defines for the job (qmSpotInks: name -> the
    // C, M, Y and K amounts, strings of 256 bytes, for a tint 0..255; and
    // qmSpotAmounts below for linear ones): a Separation space of such a
    // name gets them as its alternate, so that a named colour without a spot
    // channel of its own prints through its spot colour's values rather than
    // the job's alternate. The pass fills the dictionaries inside the job's
    // save.
    "/qmSpotInks 64 dict def\n"
    // (the tint's byte as the band device quantises it: through 15-bit
    // fractions and 16-bit values, rounded)
    "/qmTintByte { 32760 mul round cvi dup 0 lt { pop 0 } if dup 32760 gt { pop 32760 } if\n"
    "  dup 2 mul exch -11 bitshift add 255 mul 32767 add 65535 idiv } bind executeonly def\n"
    "/qmSpotTint { exch //qmTintByte exec exch dup length 3 eq { { 1 index get 255 div 1 exch sub exch } forall }\n"
    "  { { 1 index get 255 div exch } forall } ifelse pop } bind executeonly def\n"
    // In an RGB run (qmSpotInks 0 true) the entries are the R, G and B
    // amounts a spot colour takes away from white, and the alternates are
    // DeviceRGB.
    // A DeviceN space whose colorants are all process inks (not in an RGB
    // run), /None or spot colours of the pass gets the sum of their amounts
    // as its alternate
    // (each component's tint a byte as above; a spot through its curves, a
    // process ink as it stands), at most 100 % of each ink: the sum the
    // band merge makes of spot channels. The tint procedure gets its
    // components' entries (0..3 for a process ink, a spot's curves, null
    // for /None) and works on the stack alone.
    "/qmProcessInks << /Cyan 0 /Magenta 1 /Yellow 2 /Black 3 >> def\n"
    "/qmDeviceNTint { dup length qmSpotInks 0 known { [ 0 0 0 ] } { [ 0 0 0 0 ] } ifelse exch 1 sub -1 0 {\n"
    "    2 index exch get 4 -1 roll //qmTintByte exec exch\n"
    "    dup type /integertype eq { exch 255 div 2 index 3 1 roll 2 index 2 index get add put } {\n"
    "    dup null eq { pop pop } {\n"
    "      0 1 2 index length 1 sub { 3 index 1 index 2 copy get 4 index 4 index get 6 index get 255 div add put pop } for\n"
    "      pop pop\n"
    "    } ifelse } ifelse\n"
    "  } for exch pop dup length 3 eq { { dup 1 gt { pop 1 } if 1 exch sub } forall } { { dup 1 gt { pop 1 } if } forall }\n"
    "  ifelse } bind executeonly def\n"
    "/qmDeviceNEntry { dup type /stringtype eq { cvn } if dup type /nametype ne { pop false } {\n"
    "  //qmProcessInks 1 index known qmSpotInks 0 known not and { //qmProcessInks exch get } {\n"
    "  dup /None eq { pop null } { qmSpotInks 1 index known { qmSpotInks exch get } { pop false } ifelse } ifelse\n"
    "  } ifelse } ifelse } bind executeonly def\n"
    // Spot colours whose curves are linear also have their amounts
    // (qmSpotAmounts: name -> [q r a1 .. a4], ink i at tint byte v being
    // (v a_i + r) idiv q): a DeviceN space of such colours, process inks and
    // /None gets a tint procedure of arithmetic and stack operators only,
    // which the interpreter compiles and evaluates exactly (one that looks
    // up curves it approximates).
    "/qmSpotAmounts 64 dict def\n"
    "/qmOp { systemdict exch get } bind executeonly def\n"
    "/qmByteCode { 32760 mul round cvi dup 0 lt { pop 0 } if dup 32760 gt { pop 32760 } if\n"
    "  dup 2 mul exch -11 bitshift add 255 mul 32767 add 65535 idiv } bind def\n"
    "/qmClampCode { dup 255 gt { pop 255 } if 255 div } bind def\n"
    "/qmDeviceNKinds { [ exch { dup type /stringtype eq { cvn } if\n"
    "    //qmProcessInks 1 index known { //qmProcessInks exch get } {\n"
    "    dup /None eq { pop null } { qmSpotAmounts 1 index known { qmSpotAmounts exch get } { pop false } ifelse }\n"
    "    ifelse } ifelse } forall ] dup { false eq { pop null exit } if } forall } bind executeonly def\n"
    // kinds inks -> the procedure: the n tints to bytes b1..bn, then each
    // ink's sum over the components (b_i sits c + n - i deep under the c
    // inks summed before and the running sum), clamped; the bytes dropped.
    "/qmDeviceNCalc { currentglobal false setglobal 3 1 roll 8 dict begin /inks exch def /kinds exch def\n"
    "  /n kinds length def [\n"
    "    n { n -1 /roll //qmOp exec //qmByteCode aload pop } repeat\n"
    "    0 1 inks 1 sub { /c exch def 0\n"
    "      0 1 n 1 sub { /i exch def kinds i get /k exch def /d c n add i sub def\n"
    "        k type /integertype eq { k c eq { d /index //qmOp exec /add //qmOp exec } if } if\n"
    "        k type /arraytype eq { k 2 c add get dup 0 ne { /a exch def\n"
    "          d /index //qmOp exec a /mul //qmOp exec k 1 get /add //qmOp exec k 0 get /idiv //qmOp exec\n"
    "          /add //qmOp exec } { pop } ifelse } if\n"
    "      } for\n"
    "      //qmClampCode aload pop inks 3 eq { 1 /exch //qmOp exec /sub //qmOp exec } if\n"
    "    } for\n"
    "    n inks add inks /roll //qmOp exec n { /pop //qmOp exec } repeat\n"
    "  ] cvx end exch setglobal } bind executeonly def\n"
    "/qmDeviceNSpace { dup 1 get dup type /arraytype eq {\n"
    "    [ exch { //qmDeviceNEntry exec } forall ] true 1 index { false eq { pop false } if } forall {\n"
    "      1 index 1 get //qmDeviceNKinds exec dup null eq { pop [ exch /qmDeviceNTint load /exec load ] cvx } {\n"
    "        exch pop qmSpotInks 0 known { 3 } { 4 } ifelse //qmDeviceNCalc exec } ifelse\n"
    "      1 index length array 2 index exch copy\n"
    "      dup 2 qmSpotInks 0 known { /DeviceRGB } { /DeviceCMYK } ifelse put dup 3 4 -1 roll put exch pop\n"
    "    } { pop } ifelse\n"
    "  } { pop } ifelse } bind executeonly def\n"
    "/qmRealSetColorSpace /setcolorspace load def\n"
    "/setcolorspace {\n"
    "  dup type /arraytype eq { dup length 4 eq { dup 0 get /Separation eq {\n"
    "    qmSpotInks 1 index 1 get 2 copy known {\n"
    "      get 1 index 1 get dup type /stringtype eq { cvn } if qmSpotAmounts exch 2 copy known {\n"
    "        get exch pop [ exch ] qmSpotInks 0 known { 3 } { 4 } ifelse //qmDeviceNCalc exec\n"
    "      } { pop pop [ exch /qmSpotTint load /exec load ] cvx } ifelse exch 1 get\n"
    "      [ /Separation 3 -1 roll qmSpotInks 0 known { /DeviceRGB } { /DeviceCMYK } ifelse 5 -1 roll ]\n"
    "    } { pop pop } ifelse\n"
    "  } if } if } if\n"
    "  dup type /arraytype eq { dup length 4 ge { dup 0 get /DeviceN eq { //qmDeviceNSpace exec } if } if } if\n"
    "  qmRealSetColorSpace\n"
    "} bind executeonly def\n"
    "/PDFfile { { (r) file } stopped { qmJobError } if } bind def\n"
    // The PDF reader sets the page's spot colour count on a separations
    // device before it draws: the device then packs its pixels to that many
    // colorants, losing the first ones from the eight bytes of a pixel. The
    // count goes back to "not known" (every channel kept) before the page is
    // drawn; the page's separation names stay.
    "/PDFpage { exch runpdfbegin dup 1 lt { pop 1 } if pdfgetpage pdfshowpage_init pdfshowpage_setpage\n"
    "  currentpagedevice /PageSpotColors known { << /PageSpotColors -1 >> qmRealSetPageDevice } if\n"
    "  pdfshowpage_finish runpdfend } bind def\n"
    "/qmTopIsFile { //qmTok print count 0 gt { dup type /filetype eq } { false } ifelse { (T1\\n) } { (T0\\n) } ifelse print flush }"
    " bind executeonly def\n"
    "/qmRunJob { save /qmJobSave exch def { currentfile cvx exec } stopped { qmJobError } if"
    " clear cleardictstack qmJobSave restore } bind def\n"
    // The procedures hold the token itself; the name goes, so a job can
    // neither read the token nor forge a request.
    "userdict /qmTok undef\n"
    "qmReportResolution\n";

// The job is the rest of the input after "qmRunJob".
const char* kJobBegin = "qmRunJob\n";

// While the interpreter works the host is asked about a stop request every
// few milliseconds, so that the request reaches the job however long it runs.
int StopWanted() {
    if (gKit.interrupt.load()) return 1;
    int64_t now = InterpMonotonicMs();
    if (now - gKit.lastPollMs >= 20) {
        gKit.lastPollMs = now;
        if (gKit.host.pollInterrupt) gKit.host.pollInterrupt();
    }
    return gKit.interrupt.load();
}

int32_t ReadInt32(const char* payload, uint32_t length, int index) {
    int32_t value = 0;
    if ((index + 1) * sizeof value <= length) memcpy(&value, payload + index * sizeof value, sizeof value);
    return value;
}

// The interpreter process's callbacks, answered as the instance's own
// callbacks would be.
int HandleCallback(uint32_t kind, const char* payload, uint32_t length, std::string* answer) {
    switch (kind) {
    case WIRE_STDOUT:
        // The answers the output's requests made go back with it: the
        // process reads them from its %stdin without asking.
        ScanOutput(payload, (int)length);
        answer->swap(gKit.answer);
        gKit.answer.clear();
        return 1;
    case WIRE_STDERR: PassOutput(payload, (int)length); return 0;
    case WIRE_PRESIZE:
        DisplayPresize(ReadInt32(payload, length, 0), ReadInt32(payload, length, 1),
                       (unsigned)ReadInt32(payload, length, 3));
        return 0;
    case WIRE_SEPARATION: RecordSeparation(payload, length); return 0;
    case WIRE_ADJUST_BAND: {
        int32_t lines = DisplayAdjustBandHeight(ReadInt32(payload, length, 0));
        answer->assign((const char*)&lines, sizeof lines);
        return 1;
    }
    case WIRE_RECTANGLE: {
        void* memory = nullptr;
        WireRectangle r = {};
        r.code = DisplayRectangleRequest(&memory, &r.ox, &r.oy, &r.raster, &r.planeRaster, &r.x, &r.y, &r.w, &r.h);
        r.bandMemorySize = gKit.bandMemory ? gKit.bandMemorySize : 0;
        r.offset = memory && gKit.bandMemory ? (uint64_t)((uint8_t*)memory - gKit.bandMemory) : 0;
        answer->assign((const char*)&r, sizeof r);
        return 1;
    }
    default: return 0;
    }
}

const InterpChannelHooks kChannelHooks = {HandleCallback, StopWanted};

// One call in the interpreter process. A stop request or a lost process ends
// the job: the process is gone and the call answers as an interrupted or
// failed interpreter would.
int Call(uint32_t kind, const void* payload = nullptr, uint32_t length = 0) {
    if (!gKit.live) return gs_error_Fatal;
    int result = 0;
    int status = InterpChannelCall(kind, payload, length, &result);
    if (status == INTERP_CHANNEL_DONE) return result;
    gKit.live = 0;
    gKit.ended = 1;
    if (status == INTERP_CHANNEL_STOPPED) return gs_error_interrupt;
    if (!gKit.interrupt.load()) gKit.failed = 1;
    return gs_error_Fatal;
}

// WIRE_INIT's payload: NUL-ended strings (argument count, arguments, then
// control path type and path pairs).
void AppendString(std::string* payload, const std::string& text) {
    payload->append(text);
    payload->push_back(0);
}

void AddControlPath(std::string* payload, int type, const std::string& path) {
    if (path.empty()) return;
    AppendString(payload, std::to_string(type));
    AppendString(payload, path);
}

// Folder form for a control path: with a trailing slash and "*" so that the
// files inside match.
std::string FolderPattern(std::string folder) {
    if (folder.empty()) return folder;
    if (folder.back() != '/') folder += '/';
    return folder + "*";
}

// The files a job may use: gs's own library and resources and fonts (read),
// the job file (read), the scratch folder (read and write).
void AddJobControlPaths(std::string* init, const char* const fontFolders[4], const char* jobFile,
                        const std::string& scratchNative) {
    std::vector<std::string> readFolders = {"/usr/share/ghostscript/", "/usr/share/fonts/", "/var/lib/ghostscript/",
                                            "/usr/share/cups/fonts/", "/usr/local/share/ghostscript/",
                                            "/usr/share/poppler/", "/etc/ghostscript/", "/usr/share/color/icc/"};
    for (const std::string& folder : readFolders) AddControlPath(init, GS_PERMIT_FILE_READING, folder + "*");
    for (int i = 0; i < 4 && fontFolders[i]; i++)
        AddControlPath(init, GS_PERMIT_FILE_READING, FolderPattern(NativePath(fontFolders[i])));
    if (jobFile) AddControlPath(init, GS_PERMIT_FILE_READING, NativePath(jobFile));
    if (scratchNative.empty()) return;
    std::string pattern = FolderPattern(scratchNative);
    for (int type = GS_PERMIT_FILE_READING; type <= GS_PERMIT_FILE_CONTROL; type++) AddControlPath(init, type, pattern);
}

void DestroyInstance() {
    InterpChannelClose();
    gKit.live = 0;
    gKit.running = 0;
    gKit.jobBegun = 0;
    gKit.device = nullptr;
    gKit.pageOpen = 0;
}

// A run of the kit begins: its host, no stop, no error, no request pending.
void BeginRun(const InterpHostProcs* host) {
    gKit.host = *host;
    gKit.ended = gKit.failed = 0;
    gKit.interrupt = 0;
    gKit.lastPollMs = InterpMonotonicMs();
    gKit.answer.clear();
    gKit.request.clear();
    gKit.inRequest = gKit.requestMatched = 0;
}

} // namespace

// ---- operations ----

int InterpInitMemory(void) { return 0; }

int InterpStart(const InterpHostProcs* host, const InterpStartConfig* config) {
    DestroyInstance();
    delete gKit.device;
    gKit.device = nullptr;
    BeginRun(host);
    gKit.colorLayout = config->colorLayout;
    gKit.xDpi = gKit.yDpi = 72;
    gKit.askedX = gKit.askedY = 0;
    gKit.deviceAlpha = 1;
    gKit.separations.clear();
    snprintf(gKit.token, sizeof gKit.token, "qm%08x", (unsigned)(rand() ^ (uintptr_t)&gKit ^ (unsigned)time(nullptr)));
    for (char* c = gKit.token; *c; c++)
        if (*c == '\n') *c = 'x';

    if (InterpChannelOpen(&kChannelHooks) < 0) return -1;
    gKit.live = 1;

    char formatArg[64];
    snprintf(formatArg, sizeof formatArg, "-dDisplayFormat=%u", DisplayFormatOf(config->colorLayout));
    const char* argv[] = {"quillmarch", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-dSHORTERRORS", "-dPDFSTOPONERROR",
                          "-sDEVICE=display", formatArg, "-sBandListStorage=memory"};
    int argc = (int)(sizeof argv / sizeof argv[0]);
    const char* overprintArg = InitialOverprintArgument(config->colorLayout);
    std::string init;
    AppendString(&init, std::to_string(argc + (overprintArg ? 1 : 0)));
    for (const char* arg : argv) AppendString(&init, arg);
    if (overprintArg) AppendString(&init, overprintArg);
    gKit.scratchNative = config->scratchFolder ? NativePath(config->scratchFolder) : std::string();
    AddJobControlPaths(&init, config->fontFolders, config->jobFile, gKit.scratchNative);
    if (Call(WIRE_INIT, init.data(), (uint32_t)init.size()) < 0) {
        DestroyInstance();
        return -1;
    }

    std::vector<char> startup(strlen(kStartup) + 64);
    snprintf(startup.data(), startup.size(), kStartup, gKit.token,
             OverprintModeOf(config->colorLayout));
    if (Call(WIRE_RUN_STRING, startup.data(), (uint32_t)strlen(startup.data())) < 0) {
        DestroyInstance();
        return -1;
    }
    gKit.running = 1;
    // The kit's default device: fileband in the pass's colour layout.
    const char* defaultDevice = config->colorLayout == INTERP_LAYOUT_GREY          ? "fileband;bits=8"
                                : config->colorLayout == INTERP_LAYOUT_RGB         ? "fileband;bits=24"
                                : config->colorLayout == INTERP_LAYOUT_SEPARATIONS ? "fileband;bits=64"
                                                                                   : "fileband;bits=32";
    if (!gKit.host.createDevice || !gKit.host.createDevice(defaultDevice)) {
        DestroyInstance();
        return -1;
    }
    int code = Call(WIRE_RUN_BEGIN);
    if (code < 0 && code != gs_error_NeedInput) {
        DestroyInstance();
        return -1;
    }
    gKit.jobBegun = 1;
    code = Call(WIRE_RUN_CONTINUE, kJobBegin, (uint32_t)strlen(kJobBegin));
    if (code < 0 && code != gs_error_NeedInput) {
        DestroyInstance();
        return -1;
    }
    return 0;
}

void* InterpFeedJobData(const void* data, uint32_t length) {
    if (!gKit.live || !gKit.jobBegun || gKit.ended) return nullptr;
    const char* bytes = (const char*)data;
    while (length > 0) {
        if (gKit.host.pollInterrupt) gKit.host.pollInterrupt();
        if (gKit.interrupt.load() || gKit.failed) {
            gKit.ended = 1;
            return nullptr;
        }
        unsigned piece = length > FEED_PIECE ? FEED_PIECE : length;
        int code = Call(WIRE_RUN_CONTINUE, bytes, piece);
        if (code < 0 && code != gs_error_NeedInput) {
            gKit.ended = 1;
            if (!gKit.interrupt.load()) gKit.failed = 1;
            return nullptr;
        }
        bytes += piece;
        length -= piece;
    }
    if (gKit.interrupt.load() || gKit.failed) {
        gKit.ended = 1;
        return nullptr;
    }
    return &gKit;
}

int InterpEndJob(void*) {
    int result = 0;
    if (gKit.live && gKit.jobBegun) {
        int code = Call(WIRE_RUN_END);
        if (code < 0 && code != gs_error_NeedInput && !gKit.ended && !gKit.interrupt.load()) gKit.failed = 1;
    }
    result = gKit.failed ? -1 : 0;
    DestroyInstance();
    delete gKit.device;
    gKit.device = nullptr;
    InterpChannelFreeBandMemory();
    gKit.bandMemory = nullptr;
    gKit.bandMemorySize = 0;
    // The layout was the instance's: without one, devices are made for the default.
    gKit.colorLayout = INTERP_LAYOUT_CMYK;
    return result;
}

void InterpRequestInterrupt(int) { gKit.interrupt = 1; }

int InterpJobFailed(void) { return gKit.failed; }

int InterpSeparationCount(void) { return (int)gKit.separations.size(); }

int InterpGetSeparation(int index, InterpSeparation* out) {
    if (index < 0 || index >= (int)gKit.separations.size()) return 0;
    *out = gKit.separations[(size_t)index];
    return 1;
}

int InterpRenderSeparationFiles(const InterpHostProcs* host, const InterpSeparationFilesRun* run,
                                InterpSeparation* colours, int capacity, int* count) {
    *count = 0;
    DestroyInstance();
    BeginRun(host);
    gKit.separations.clear();
    gKit.outputLine.clear();
    // no start-up prints requests in this run: a token nothing matches
    snprintf(gKit.token, sizeof gKit.token, "qs%08x", (unsigned)(rand() ^ (unsigned)time(nullptr)));
    if (InterpChannelOpen(&kChannelHooks) < 0) return INTERP_SEPARATION_FILES_FAILED;
    gKit.live = 1;
    std::string scratch = NativePath(run->scratchFolder);
    if (scratch.empty()) {
        DestroyInstance();
        return INTERP_SEPARATION_FILES_FAILED;
    }
    if (scratch.back() != '/') scratch += '/';
    char resolution[64];
    snprintf(resolution, sizeof resolution, "-r%.4gx%.4g", run->xDpi, run->yDpi);
    std::vector<std::string> args = {"quillmarch", "-dSAFER", "-dQUIET", "-dNOPAUSE", "-dBATCH", "-dSHORTERRORS",
                                     "-dPDFSTOPONERROR", "-sDEVICE=tiffsep", "-sCompression=none",
                                     "-dPrintSpotCMYK", resolution,
                                     "-sOutputFile=" + scratch + run->fileBase + "%d.tif"};
    if (run->knockOut) args.push_back("-sOverprint=disable");
    if (run->firstPage > 0) args.push_back("-dFirstPage=" + std::to_string(run->firstPage));
    if (run->lastPage > 0) args.push_back("-dLastPage=" + std::to_string(run->lastPage));
    std::string init;
    AppendString(&init, std::to_string(args.size()));
    for (const std::string& arg : args) AppendString(&init, arg);
    AddJobControlPaths(&init, run->fontFolders, run->jobFile, scratch);
    gKit.running = 1;
    gKit.separationFiles = 1;
    int code = Call(WIRE_INIT, init.data(), (uint32_t)init.size());
    if (code >= 0) code = Call(WIRE_RUN_STRING, run->jobText, (uint32_t)strlen(run->jobText));
    // the device writes a page's files as it ends the page
    bool stopped = gKit.interrupt.load() != 0;
    bool ended = gKit.live && (code >= 0 || code == gs_error_Quit);
    if (!gKit.outputLine.empty()) {
        std::string rest;
        rest.swap(gKit.outputLine);
        if (rest.compare(0, 18, "%%SeparationColor:") == 0) TakeSeparationColourLine(rest);
        else if (gKit.host.writeOutput && !stopped) gKit.host.writeOutput(rest.data(), (int)rest.size());
    }
    gKit.separationFiles = 0;
    DestroyInstance();
    InterpChannelFreeBandMemory();
    stopped = stopped || gKit.interrupt.load() != 0;
    for (const InterpSeparation& colour : gKit.separations)
        if (*count < capacity) colours[(*count)++] = colour;
    gKit.separations.clear();
    if (stopped) return INTERP_SEPARATION_FILES_STOPPED;
    return ended ? INTERP_SEPARATION_FILES_OK : INTERP_SEPARATION_FILES_FAILED;
}

int InterpOperandTopIsFile(void) {
    gKit.topIsFile = 0;
    const char query[] = " qmTopIsFile\n";
    if (!InterpFeedJobData(query, sizeof query - 1)) return 0;
    return gKit.topIsFile;
}

int InterpEscapeString(const char* text, char* out, size_t size) {
    size_t n = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        char piece[8];
        int length;
        if (*p == '(' || *p == ')' || *p == '\\') length = snprintf(piece, sizeof piece, "\\%c", *p);
        else if (*p < 32 || *p >= 127) length = snprintf(piece, sizeof piece, "\\%03o", *p);
        else length = snprintf(piece, sizeof piece, "%c", *p);
        if (n + length + 1 > size) return 0;
        memcpy(out + n, piece, length);
        n += length;
    }
    if (n + 1 > size) return 0;
    out[n] = 0;
    return 1;
}

int InterpFilePathLiteral(const char* path, char* out, size_t size) {
    std::string native = NativePath(path);
    if (native.empty()) return 0;
    return InterpEscapeString(native.c_str(), out, size);
}

// ---- PDF page information ----

namespace {

int GSDLLCALL ScanStdout(void* handle, const char* data, int length) {
    std::string* text = (std::string*)handle;
    if (text->size() < 65536) text->append(data, (size_t)length);
    return length;
}
int GSDLLCALL ScanStderr(void*, const char*, int length) { return length; }
int GSDLLCALL ScanStdin(void*, char*, int) { return 0; }

// Reads up to n numbers after the key letter of a line "K n n n n".
int ReadNumbers(const std::string& text, const char* key, double* out, int n) {
    size_t at = 0;
    while ((at = text.find(key, at)) != std::string::npos) {
        if (at == 0 || text[at - 1] == '\n') {
            const char* p = text.c_str() + at + strlen(key);
            int got = 0;
            while (got < n) {
                char* end = nullptr;
                double v = strtod(p, &end);
                if (end == p) break;
                out[got++] = v;
                p = end;
            }
            return got;
        }
        at++;
    }
    return 0;
}

} // namespace

int InterpScanPdf(const char* path, InterpPdfInfo* info) {
    memset(info, 0, sizeof *info);
    char literal[2048];
    if (!path || !InterpFilePathLiteral(path, literal, sizeof literal)) return 0;
    std::string native = NativePath(path);
    std::string output;
    void* gs = nullptr;
    if (gsapi_new_instance(&gs, &output) < 0 || !gs) return 0;
    gsapi_set_stdio(gs, ScanStdin, ScanStdout, ScanStderr);
    gsapi_set_arg_encoding(gs, GS_ARG_ENCODING_UTF8);
    const char* argv[] = {"quillmarch", "-dSAFER", "-dNODISPLAY", "-dNOPAUSE", "-dBATCH", "-dQUIET"};
    int ok = gsapi_init_with_args(gs, (int)(sizeof argv / sizeof argv[0]), (char**)argv) >= 0;
    if (ok) {
        for (int type = GS_PERMIT_FILE_READING; type <= GS_PERMIT_FILE_CONTROL; type++)
            gsapi_purge_control_paths(gs, type);
        const char* readFolders[] = {"/usr/share/ghostscript/*", "/usr/share/fonts/*", "/var/lib/ghostscript/*",
                                     "/usr/local/share/ghostscript/*", "/usr/share/poppler/*", "/etc/ghostscript/*",
                                     "/usr/share/color/icc/*"};
        for (const char* folder : readFolders) gsapi_add_control_path(gs, GS_PERMIT_FILE_READING, folder);
        gsapi_add_control_path(gs, GS_PERMIT_FILE_READING, native.c_str());
        gsapi_activate_path_control(gs, 1);
        // One line per value: P pages, M media box, C crop box, R rotation.
        std::string text = "{ (" + std::string(literal) +
                           ") (r) file runpdfbegin (P ) print pdfpagecount =\n"
                           " 1 pdfgetpage\n"
                           " dup /MediaBox known { (M ) print dup /MediaBox get { =only ( ) print } forall (\\n) print } if\n"
                           " dup /CropBox known { (C ) print dup /CropBox get { =only ( ) print } forall (\\n) print } if\n"
                           " dup /Rotate known { (R ) print dup /Rotate get = } if\n"
                           " pop runpdfend (E\\n) print\n"
                           "} stopped pop flush\n";
        int exitCode = 0;
        gsapi_run_string(gs, text.c_str(), 0, &exitCode);
    }
    gsapi_exit(gs);
    gsapi_delete_instance(gs);
    if (!ok || output.find("\nE\n") == std::string::npos) return 0;
    double pages = 0, rotate = 0;
    if (ReadNumbers(output, "P ", &pages, 1) != 1 || pages < 1 || pages > 1e9) return 0;
    if (ReadNumbers(output, "M ", info->mediaBox, 4) != 4) return 0;
    info->pageCount = (int)pages;
    info->hasCropBox = ReadNumbers(output, "C ", info->cropBox, 4) == 4;
    if (ReadNumbers(output, "R ", &rotate, 1) == 1 && rotate > -1e6 && rotate < 1e6) info->rotate = (int)rotate;
    return 1;
}

// ---- band device ----

// The band memory is shared with the interpreter process, which renders
// into it.
uint8_t* InterpGrowBandMemory(uint32_t bytes) {
    uint8_t* block = InterpChannelGrowBandMemory(bytes);
    if (!block) return nullptr;
    gKit.bandMemory = block;
    gKit.bandMemorySize = InterpChannelBandMemorySize();
    return block;
}

void* InterpCreateBandDevice(void* record, const InterpBandCallbacks* callbacks, const InterpBandOptions* options,
                             int colorLayout) {
    // The pixel format is fixed for the pass when the instance starts.
    if (!record || !callbacks || colorLayout != gKit.colorLayout) return nullptr;
    if (gKit.pageOpen) return nullptr;
    if (!options || !options->bandMemory || options->bandMemory != gKit.bandMemory) return nullptr;
    KitDevice* device = new KitDevice{record, *callbacks, colorLayout};
    delete gKit.device;
    gKit.device = device;
    return device;
}

void InterpReleaseDevice(void* device) {
    if (device && device == gKit.device) gKit.device = nullptr;
    delete (KitDevice*)device;
}

int InterpDeviceControl(uint32_t, const void*, uint32_t) { return 0; }

void InterpSetDeviceAntialias(int alphaBits) { gKit.deviceAlpha = alphaBits == 2 || alphaBits == 4 ? alphaBits : 1; }

int InterpRenderNextBand(InterpBandLoop*) {
    gKit.choice = 1;
    return 0;
}

int InterpAdvanceBand(InterpBandLoop* loop, int lines) {
    gKit.nextStart = loop->bandStart + lines;
    return 0;
}

int InterpNextBandOrEndPage(InterpBandLoop* loop) {
    gKit.choice = 2;
    loop->nextPage = 0;
    return 0;
}

int InterpResetPageBands(int) {
    gKit.pageEnded = 1;
    return 0;
}

void* InterpAlloc(size_t bytes) { return malloc(bytes ? bytes : 1); }
void* InterpAllocZeroed(size_t bytes) { return calloc(1, bytes ? bytes : 1); }
void InterpFree(void* block) { free(block); }

int InterpRoundToInt(double value) { return (int)(value < 0 ? value - 0.5 : value + 0.5); }

int InterpParseNumber(const char* text, double* value) {
    char* end = nullptr;
    double v = strtod(text, &end);
    if (end == text || (*end && *end != ';')) return -1;
    *value = v;
    return 0;
}

int InterpParseLength(const char* text, double* value, char* unit) {
    char* end = nullptr;
    double v = strtod(text, &end);
    if (end == text) return -1;
    char u = 0;
    if (*end == 'i' || *end == 'm' || *end == 'p' || *end == 'u') u = *end++;
    if (*end && *end != ';') return -1;
    *value = v;
    if (unit) *unit = u;
    return 0;
}
