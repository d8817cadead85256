// Page start and band rendering: the pass work area carved from the layout
// buffer, StartOutputPage (placement, ink group, page buffers, output open)
// and RenderBand, which takes every row of a band through bit-depth
// reduction, the colour stage, mirroring and screening to its destination:
// the printer driver, the raster file writer or the display.
#pragma once
#include <stdint.h>
#include "pipeline/BandBuffer.h"
#include "pipeline/PlaneRow.h"

// ---- the pass work area ----
extern int32_t gPassWorkSize;     // bytes from the conversion pair's start that the page set-up may use
extern uint8_t* gPassWorkFree;    // first free byte after the row pairs
extern int32_t gPassWorkFreeSize; // free bytes from gPassWorkFree
extern uint32_t gPassStartTicks;  // tick count at the start of the pass
// Row buffers: [0], [1] the conversion pair, [2], [3] the expansion pair
// ([3] is also the wide row buffer).
extern uint8_t* gRowWorkBuffers[4];
extern uint8_t* gMarkRowBuffer;     // blank row of the cut-mark margin
extern uint8_t* gInterleaveBuffer;  // row padded to the page's ink count

// What the work area of one pass is sized for.
struct PassWorkRequest {
    int interpreted;       // Case A: interpreted job, cache bitmap, or pass-through without dots
    uint32_t outputWidth;  // Case A: output width in device pixels
    uint32_t pixelWidth;   // Case B: pixels of one stored row
    int32_t markMargin;    // Case B: cut-mark margin in pixels
    int planes;            // Case B: stored planes
    int halftoned;         // Case B: printer dots
    uint32_t dataLength;   // Case B: job data bytes
    int compressed;        // Case B: compressed or halftoned data (one decoded row extra)
    int twoBuffers;        // the raster road reads into two halves in turn
};
// The carve of one pass (byte counts).
struct PassWorkPlan {
    uint32_t rowUnit;    // R
    uint32_t rowBytes;   // L
    uint32_t dataBytes;  // D
    uint32_t needed;     // bytes the area must hold
};
// Sizes the work area for an area of `size` bytes; 0 (no report) when it does not fit.
int PlanPassWork(const PassWorkRequest* request, uint32_t size, PassWorkPlan* plan);
// Carves the area at `area` by the plan: data buffers (one or two halves) into
// dataBuffers[0..1], the zeroed row pairs, the rest. Reports 231 and returns 0
// when the plan does not fit.
int CarvePassWork(const PassWorkRequest* request, uint8_t* area, uint32_t size, uint8_t* dataBuffers[2],
                  PassWorkPlan* plan);

// The work area of a pass: S = InitialBuffer KB from the layout buffer's fill
// pointer (no more than remains of it); a pass without a layout buffer
// allocates its own area. Carves it for an interpreted job (Case A) or a raster
// job (outputWidth: device pixels of an interpreted page; 0 takes the job's);
// 0 with 231 reported when it does not fit. dataBuffers may be null.
int BeginPassWork(int interpreted, uint32_t outputWidth, uint8_t* dataBuffers[2], uint32_t* dataBufferSize);
// Releases what the pass and its pages allocated apart from the layout buffer.
void EndPassWork(void);
// The raster road: a raster job rendered row by row from its file without the
// interpreter (page start, then the run's band renderer, RenderBand, over the
// whole image as one band). 1 when done.
int RenderRasterJob(const char* path);
// Bilevel samples (most significant bit first) as bytes of 0 or 255.
void ExpandBitsToBytes(const uint8_t* packed, uint8_t* out, int count);
// The output pass of a composed layout page: its rows come from the layout's
// band composition, row by row, through the same road as a raster job.
int RenderLayoutPage(void);
// The pass prints a composed layout page whose rows are the packed planes
// of printer-ready items (gLayoutPrinterReady): no colour work or screening.
bool PackedLayoutPage(void);

// ---- the page ----
extern int32_t gPageCut[4];          // left, top, right, bottom cut in job pixels
extern int32_t gPageOffsetPx[2];     // page offset to the right and downwards in device pixels
extern int32_t gRtlFileRun;          // the page's output is an RTL file written through the driver
extern int32_t gPageLeftSkipPixels;  // pixels cut at the left
extern int32_t gSlugSkipRows;        // slug rows done (0 at page start)
extern int32_t gCropTopRows;         // rows removed at the top by the crop box
extern int32_t gProgressRowStep;     // rows between two progress reports
extern int32_t gPageInkGroup[4];     // extended, seven-colour, eight-colour, alternative
extern int32_t gPageInkCount;        // inks of the page: 4 to 8
extern int32_t gPageLightInks[4];    // light inks in use, three, one, four light inks
extern int32_t gPageSpotInks[3];     // the page's one, three and four spot-ink counts
extern int32_t gPagePrinting;        // the page goes to the printer now
extern int32_t gOutputJobOpen;       // the output job of the printer is open
extern int32_t gJobInkGroup[4];      // the job's ink group: extended, seven, eight, alternative
extern int32_t gLayoutMediaPx[2];    // media width and length in device pixels (0: unknown)
extern int32_t gLayoutOriginPx[2];   // composed layout origin in device pixels
// The page's cut marks as the page start settles them (the layout's own
// record carries the active and mark-row bits for the row reader).
enum : int32_t {
    PAGEMARK_IN_JOB = 0x1,     // marks are stamped into the job's own rows
    PAGEMARK_OUTSIDE = 0x2,    // the raster carries its marks already
    PAGEMARK_TILE = 0x4,       // the page is a tile: its overlaps decide the inner lines
    PAGEMARK_ROW_APART = 0x10, // the mark row buffer was allocated apart from the work area
};
extern int32_t gPageCutMarkFlags;
extern int32_t gPageMarkMarginPx[2]; // width and length the marks add, pixels
extern char gRtlCopyPath[256];       // output path and name of an RTL file written through the driver
extern char gRtlCopyName[256];
extern int32_t gJobDataChannels;     // channels of the rows fed back to the interpreter
extern int32_t gJobPlanesBelowInks;  // the job has fewer planes than gJobDataChannels
// Set when the grey rows found no usable transform: colour management stays
// off for the rest of the run (the ColorBlind setting itself is not touched).
extern int32_t gColorBlindOffForRun;

// The page's placement and buffers; 1 when the page may be output.
int StartOutputPage(void);
// Closes the output job of the pass when it is open (failed: the status).
void EndOutputJob(int failed);

// ---- band rendering ----
// Destinations; each returns 0 on failure. When a hook is set it is used in
// place of the destination's own routine (tests, and runs without a driver).
typedef int (*PrinterBandWriter)(PlaneRow* row, int slug, int printerReady, int packed, int unexpanded,
                                 int reserved, int screened);
typedef int (*RasterFileBandWriter)(BandBuffer* band, PlaneRow* row);
typedef int (*DisplayRowWriter)(PlaneRow* row);
extern PrinterBandWriter gPrinterBandWriter;
extern RasterFileBandWriter gRasterFileBandWriter;
extern DisplayRowWriter gDisplayRowWriter;
// The output job's open and close (the driver's own when not set).
typedef int (*OutputJobOpener)(int lengthAdjustment, int adjust);
typedef void (*OutputJobCloser)(int status, int stop);
extern OutputJobOpener gOutputJobOpener;
extern OutputJobCloser gOutputJobCloser;
// Rows fed back to the interpreter as image data; non-zero while the job goes on.
typedef int (*FedBackRowWriter)(const uint8_t* row, uint32_t bytes);
extern FedBackRowWriter gFedBackRowWriter;

// Renders the rows of one band (an interpreter band in memory, or a whole
// raster page read row by row); 1 when every row was delivered.
int RenderBand(BandBuffer* band, BandBuffer** buffers);

// Separated interpreter pages (64 bits: C, M, Y, K and four named spot
// channels per pixel). At every page start: the bits the page is rendered
// with (a separated page goes on as a 32-bit CMYK page); the spot channels
// are mapped anew for a pass (firstOfPass). Each band of a separated page is
// merged into CMYK ink rows of gJobHeader.bytesPerRow in place, its spot
// channels by their names; returns the band's bytes after the merge (bytes
// unchanged for any other page).
int BeginSeparatedPage(int width, int bits, int firstOfPass);
uint32_t MergeSeparatedBand(uint8_t* data, uint32_t bytes);
// The pass's separated pages carry inks (an image fed back as the output's
// inks, its channels named as them): names[0..count-1] are the fed-back
// inks' names, and each band becomes rows of the page's inks, every spot
// channel on the ink of its name (one of another name merges as above).
// count 0 ends it.
void SetSeparatedPageInks(const char* const* names, int count);
// Sees each separated band before its merge (tools that check the
// separations): rows of width pixels, SEPARATION_PIXEL_BYTES each.
typedef void (*SeparatedBandObserver)(const uint8_t* rows, uint32_t rowCount, int width);
extern SeparatedBandObserver gSeparatedBandObserver;
