// The interpreter kit: PostScript and PDF interpretation over Ghostscript's
// libgs, with a banding page device whose callbacks belong to the host.
// One kit instance serves one RIP pass: InterpStart makes it (with the
// device's colour layout fixed for the pass), InterpFeedJobData runs job text
// through it, InterpEndJob ends the job and the instance. Every page is
// rendered band by band into the host's band memory, two band buffers used in
// turn so that the host can work on one band while the next is rendered.
// Nothing here includes a system header: the rest of the program sees only
// these declarations.
#pragma once
#include <stddef.h>
#include <stdint.h>

// ---- host procedures the kit calls ----
struct InterpHostProcs {
    // Standard output and error text of the interpreter, in pieces as they come.
    void (*writeOutput)(const char* buffer, int length);
    // A job selects an output device by its option string ("fileband;bits=24").
    // Answer 1 when the device was made (InterpCreateBandDevice), 0 when not.
    // While it makes the device the host may ask for antialiasing
    // (InterpSetDeviceAntialias).
    int (*createDevice)(const char* options);
    // Asked between fed pieces, at every band request and every 20 ms while
    // the interpreter works: the host may request the interrupt here.
    void (*pollInterrupt)(void);
};

// Colour layouts of the band device (and of the pass). Separations: eight
// 8-bit channels per pixel, C, M, Y, K and four spot channels (0 = no ink),
// the spot channels named by the page's separation list.
enum { INTERP_LAYOUT_GREY = 0, INTERP_LAYOUT_RGB = 3, INTERP_LAYOUT_CMYK = 4, INTERP_LAYOUT_SEPARATIONS = 8 };

// What a pass gives the kit when it starts it.
struct InterpStartConfig {
    int colorLayout;            // INTERP_LAYOUT_*: the device's pixel format for the pass
    const char* scratchFolder;  // Win32 path of the pass's private scratch folder (read and write)
    const char* jobFile;        // Win32 path of the job file (read only), may be null
    const char* fontFolders[4]; // further Win32 folders with fonts (read only), null-terminated
};

// ---- the band device ----
struct InterpBandPage {         // the page the kit renders
    int width;                  // pixels
    int height;                 // lines
    int bitsPerPixel;           // 8, 24 or 32
    int rowBytes;               // bytes of one row in the band memory (64-bit padded)
    float xDpi, yDpi;           // resolution of the page
    int allowChanges;           // 1: the host may change the resolution at set-up
};

struct InterpBandLoop {         // the band loop of one page, shared with the host continuation
    InterpBandPage* page;
    void* device;               // the host's device record
    int bandStart;              // first line of the band just rendered
    int bandEnd;                // line after its last
    int limitLine;              // the page's last line + 1
    uint8_t* data;              // the band's rows (bandEnd - bandStart rows of rowBytes)
    uint32_t bytes;             // bytes of the band
    int bits;                   // bits per pixel
    int nextPage;               // 0: the job has no further page pending
    int state;                  // kit-private
};

struct InterpBandCallbacks {
    // A page is opened. 0 = ok; anything else refuses the page (the job fails).
    int (*openPage)(void* device);
    // The page set-up: at every setpagedevice (allowChanges 1, xDpi and yDpi
    // the resolution the job and its set-up ask for; the host may change
    // them and the page device takes what it leaves there) and at page start
    // (allowChanges 0, the page size known). 0 = ok.
    int (*setUpPage)(void* device, InterpBandPage* page);
    // The continuation: once before the first band of a page (bandEnd 0) and
    // after every band. It calls InterpRenderNextBand, InterpAdvanceBand or
    // InterpNextBandOrEndPage; its result goes back to the kit.
    int (*bandDone)(InterpBandLoop* loop);
    // End of the page. 0 = ok.
    int (*endPage)(void* device, int argument);
};

struct InterpBandOptions {      // BandDeviceOptions
    const char* tempFolder;     // temp folder text
    uint8_t* bandMemory;        // band memory block (InterpGrowBandMemory)
    uint32_t reserved;          // 0
    uint32_t bandMemorySize;    // bytes
    uint32_t minimumBandMemory; // 1048576
    uint32_t granularity;       // 32768
};

// ---- operations ----
// Reserves the kit's memory; below 0 on failure.
int InterpInitMemory(void);
// Makes the instance for one pass and runs its start-up; below 0 on failure.
int InterpStart(const InterpHostProcs* host, const InterpStartConfig* config);
// Appends the block to the job input and runs the interpreter until it wants
// more input. Returns the job context, null when the job ended (error, stop or
// interrupt). Blocks are fed in pieces of at most 65,535 bytes.
void* InterpFeedJobData(const void* data, uint32_t length);
// Ends the job input, runs the interpreter until the job is idle and ends the
// instance. 0 when the job ended without an error.
int InterpEndJob(void* context);
// The running job stops with an interrupt error: at its next band request,
// or, when it does not get there within 200 ms (a job that loops, or never
// draws), by the end of its interpreter process, whatever it is doing; the
// band in flight stays the last one.
void InterpRequestInterrupt(int code);
// 1 when the top of the operand stack is a file object.
int InterpOperandTopIsFile(void);
// The job has ended with an error (its error line was printed).
int InterpJobFailed(void);
// Native form of a Win32 path for the kit's file operators, escaped as the
// contents of a PostScript string: "(" out ")" is a literal that names the
// file and nothing else. 0 when it does not fit.
int InterpFilePathLiteral(const char* path, char* out, size_t size);
// Escapes text as the contents of a PostScript string literal.
int InterpEscapeString(const char* text, char* out, size_t size);

// What the interpreter reads of a PDF file's first page (points, as the file
// gives them, inherited values included).
struct InterpPdfInfo {
    int pageCount;
    double mediaBox[4];
    int hasCropBox;
    double cropBox[4];
    int rotate;                 // as the file gives it (any multiple of 90, also negative)
};
// Opens a PDF file in an instance of its own (it may run beside a pass's
// instance, on any thread; the file is only read) and reads the page count
// and the first page's boxes and rotation. 1 when the interpreter could open
// the file and found a page with a media box, 0 otherwise.
int InterpScanPdf(const char* path, InterpPdfInfo* info);
// Runs a PostScript file in an interpreter process of its own (beside a
// pass's, on any thread; the file is only read) on a device that draws
// nothing, and counts the pages it makes. A job that has not ended within
// timeoutMs, or while stopWanted (when given) answers 1, is ended with its
// process. The count, or -1 when the interpreter could not run the file or
// it did not end.
int InterpCountPages(const char* path, int timeoutMs, int (*stopWanted)(void));

// The separations of a pass in the separations layout, as the interpreter
// reports them before the bands that use them: a named colour of the job
// gets a spot channel of the band while one of the four is free, and keeps
// it for the rest of the pass (the later pages included); the further ones
// are rendered through their alternate CMYK. The channel order follows the
// interpreter, not the job: map channels by name. PDF pages run through
// the start-up's PDFpage keep the eight bytes a pixel too.
enum { INTERP_SPOT_CHANNELS = 4, INTERP_SEPARATION_NAME = 128 };
struct InterpSeparation {
    int channel;                        // 4..7: the byte of the pixel that holds the colour
    char name[INTERP_SEPARATION_NAME];  // the colorant's name as the job gives it
    uint16_t cmyk[4];                   // its alternate CMYK at full tint (65535 = 100 %)
};
// Spot channels reported so far in the pass (0..INTERP_SPOT_CHANNELS).
int InterpSeparationCount(void);
// The index-th of them (0 ..): 1 and *out filled, 0 when there is none.
int InterpGetSeparation(int index, InterpSeparation* out);

// ---- separation files ----
// A run of its own (outside any pass's instance, in the interpreter process)
// renders a job's pages into separation files: for each page N, BASEN.tif
// (the composite) and BASEN(NAME).tif for every colorant, process inks
// first and the named colours in the order met (a page's files are those of
// the colours it uses; N counts from 1 at firstPage, whose page is given the
// files of the colours of the pages skipped too, without ink) (uncompressed 8-bit grey,
// 255 = no ink), as the interpreter's own separation device writes them.
// The device honours overprint (PostScript's setoverprint, a PDF's /OP)
// unless knockOut. The job may read only the interpreter's resources, fonts
// and the job file; it writes only in the scratch folder.
struct InterpSeparationFilesRun {
    const char* scratchFolder;  // Win32 path of the folder the files go to
    const char* jobFile;        // Win32 path of the job file (read only)
    const char* fontFolders[4]; // further Win32 folders with fonts, null-terminated
    const char* fileBase;       // BASE (letters and digits)
    const char* jobText;        // PostScript that runs the job (fed after the set-up)
    float xDpi, yDpi;           // the pages' resolution
    int firstPage, lastPage;    // the pages the device renders, from 1; 0: every page
    int knockOut;               // 1: every object knocks out
};
enum { INTERP_SEPARATION_FILES_OK = 0, INTERP_SEPARATION_FILES_FAILED = -1, INTERP_SEPARATION_FILES_STOPPED = -2 };
// Runs the job; colours receives the named colours (channel: their order
// from 0, cmyk their alternate at full tint) up to capacity, *count how
// many. INTERP_SEPARATION_FILES_FAILED when the interpreter could not start
// or the job ended with an error (its lines went to the host's output),
// _STOPPED when a stop request ended it (host.pollInterrupt is asked as in
// a pass).
int InterpRenderSeparationFiles(const InterpHostProcs* host, const InterpSeparationFilesRun* run,
                                InterpSeparation* colours, int capacity, int* count);

// Band device operations.
uint8_t* InterpGrowBandMemory(uint32_t bytes);
void* InterpCreateBandDevice(void* record, const InterpBandCallbacks* callbacks,
                             const InterpBandOptions* options, int colorLayout);
void InterpReleaseDevice(void* device);
// Called by the host while it makes a device: renders the device's pages
// antialiased, with 2^bits levels of coverage for graphics and text (1 off,
// 2 or 4; the interpreter supersamples at most 4 x 4).
void InterpSetDeviceAntialias(int alphaBits);

int InterpDeviceControl(uint32_t code, const void* data, uint32_t length);
int InterpRenderNextBand(InterpBandLoop* loop);
int InterpAdvanceBand(InterpBandLoop* loop, int lines);
int InterpNextBandOrEndPage(InterpBandLoop* loop);
int InterpResetPageBands(int argument);
// Largest band height in lines; 0 = from the band memory. (Tests, tools.)
extern int gInterpBandLinesLimit;

// Heap of the kit (objects handed to it).
void* InterpAlloc(size_t bytes);
void* InterpAllocZeroed(size_t bytes);
void InterpFree(void* block);
int InterpRoundToInt(double value);
// Parses a number up to the next ';' (0 = ok).
int InterpParseNumber(const char* text, double* value);
// Parses a length with unit suffix i, m, p or u up to the next ';' into
// inches, millimetre, points or units (0 = ok; *unit gets the letter or 0).
int InterpParseLength(const char* text, double* value, char* unit);
