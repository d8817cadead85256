// Page start and band rendering. Every pass carves its work memory from the
// layout buffer (data buffers, two pairs of row buffers, the rest); every
// output page settles its placement, ink group and page buffers in
// StartOutputPage; RenderBand then takes the band's rows one by one through
// bit-depth reduction, the colour stage, mirroring and screening to the
// printer driver, the raster file writer or the display. A band that cannot
// be delivered, or raster data that end early, fail the job with a message.
#include "pipeline/BandRender.h"
#include "colour/BandConversion.h"
#include "colour/ProfileSlots.h"
#include "colour/RowLayout.h"
#include "colour/Screening.h"
#include "output/Output.h"
#include "pipeline/HostServices.h"
#include "pipeline/JobFile.h"
#include "pipeline/JobFileSource.h"
#include "layout/Layout.h"
#include "pipeline/PageOutput.h"
#include "pipeline/ReaderServices.h"
#include "pipeline/RipPass.h"
#include "pipeline/RowReader.h"
#include "pipeline/WorkerThreads.h"
#include "shell/Commands.h"
#include "shell/Units.h"
#include <cstdlib>
#include <cstring>

// The destinations' own routines (printer drivers, raster file writer, display).
int WritePrinterBand(PlaneRow* row, int slug, int printerReady, int packed, int unexpanded, int reserved,
                     int screened) __attribute__((weak));
int WriteRasterFileBand(BandBuffer* band, PlaneRow* row) __attribute__((weak));
int WriteDisplayRow(PlaneRow* row) __attribute__((weak));

int32_t gPassWorkSize = 0;
uint8_t* gPassWorkFree = nullptr;
int32_t gPassWorkFreeSize = 0;
uint32_t gPassStartTicks = 0;
uint8_t* gRowWorkBuffers[4] = {};
uint8_t* gMarkRowBuffer = nullptr;
uint8_t* gInterleaveBuffer = nullptr;

int32_t gPageCut[4] = {};
int32_t gPageOffsetPx[2] = {};
int32_t gRtlFileRun = 0;
int32_t gPageLeftSkipPixels = 0;
int32_t gSlugSkipRows = 0;
int32_t gCropTopRows = 0;
int32_t gProgressRowStep = 1;
int32_t gPageInkGroup[4] = {};
int32_t gPageInkCount = 4;
int32_t gPageLightInks[4] = {};
int32_t gPageSpotInks[3] = {};
int32_t gPagePrinting = 0;
int32_t gOutputJobOpen = 0;
int32_t gJobInkGroup[4] = {};
int32_t gLayoutMediaPx[2] = {};
int32_t gLayoutOriginPx[2] = {};
int32_t gColorBlindOffForRun = 0;
int32_t gPreSeparatedJob = 0; // the job is processed one plate per pass (the RIP pass keeps it)
int32_t gJobInkLimit = 1024;   // the job's total ink limit in 1/256 of one channel (4 x 256: none)
int32_t gMediaTintActive = 0;  // paper white goes through the profile
PlaneRow gBandPlaneRow;
int32_t gPageKeptInFile = 0;
SpotChannelMap gJobSpotChannels;

PrinterBandWriter gPrinterBandWriter = nullptr;
RasterFileBandWriter gRasterFileBandWriter = nullptr;
DisplayRowWriter gDisplayRowWriter = nullptr;

enum {
    CAPTION_OPENING_FILE = 101,
    CAPTION_MEMORY = 102,
    OUTPUT_TIFF = 331,
    OUTPUT_CT = 332,
    OUTPUT_RTL = 333,
    OUTPUT_PRINTER = 334,
    CENTRE_POSITION = 287,
    MODE_CMYK = 354,
    GREY_TO_BLACK = 671,
    SLOT_RGB_INKS = 12, SLOT_RGB_SPOT_INKS = 14,
    SLOT_GREY_INKS = 4, SLOT_GREY_SPOT_INKS = 6,
    SLOT_GREY_BLACK = 20, SLOT_GREY_SPOT_BLACK = 22,
};

// ---- the pass work area ----

int PlanPassWork(const PassWorkRequest* q, uint32_t size, PassWorkPlan* plan) {
    memset(plan, 0, sizeof *plan);
    if (q->interpreted) {
        uint64_t k = (2ull * q->outputWidth + 31) >> 4;
        plan->rowUnit = (uint32_t)(128 * k);
        plan->dataBytes = 65536;
        plan->rowBytes = 8 * q->outputWidth;
        uint64_t need = 1024 * k + 65536;
        plan->needed = need > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)need;
        return need <= size;
    }
    uint64_t a = ((uint64_t)q->pixelWidth + (q->markMargin > 0 ? q->markMargin : 0)) * 16 + 16;
    uint64_t l = q->halftoned ? (uint64_t)((((q->pixelWidth >> 4) + 3) >> 2) << 6) : q->pixelWidth;
    l *= (uint64_t)(q->planes > 0 ? q->planes : 1);
    uint64_t k = ((a >> 3) + 31) >> 4;
    uint64_t r = 128 * k, fixed = 8 * r;
    uint64_t need = fixed + 2 * l;
    plan->rowUnit = (uint32_t)r;
    plan->rowBytes = (uint32_t)l;
    plan->needed = need > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)need;
    if (need > size || l == 0) return 0;
    uint64_t b = 8 * l > q->dataLength ? 8 * l : q->dataLength;
    if (q->compressed) b += l;
    uint64_t freePart = size - fixed;
    uint64_t bandBytes = b > 0 && b < freePart ? b : freePart;
    uint64_t h = bandBytes / 2;
    if (h < l) h = l;
    plan->dataBytes = (uint32_t)(2 * l * (h / l));
    return 1;
}

int CarvePassWork(const PassWorkRequest* q, uint8_t* area, uint32_t size, uint8_t* dataBuffers[2],
                  PassWorkPlan* plan) {
    if (!area || !PlanPassWork(q, size, plan)) {
        ReportJobError(IDS_INITIAL_BUFFER_TOO_SMALL, CAPTION_MEMORY, 0, 0);
        return 0;
    }
    uint32_t d = plan->dataBytes, r = plan->rowUnit;
    dataBuffers[0] = area;
    dataBuffers[1] = q->twoBuffers ? area + d / 2 : area;
    uint8_t* p = area + d;
    gRowWorkBuffers[0] = p;
    gRowWorkBuffers[1] = p + r;
    gRowWorkBuffers[2] = p + 2 * r;
    gRowWorkBuffers[3] = p + 4 * r;
    memset(p, 0, 6 * (size_t)r);
    gWideRowBuffer = gRowWorkBuffers[3];
    gWideRowBufferBytes = 2 * (size_t)r;
    gPassWorkFree = p + 6 * (size_t)r;
    gPassWorkFreeSize = (int32_t)(size - d - 6 * r);
    gPassWorkSize = (int32_t)(size - d);
    return 1;
}

static uint8_t* gOwnPassArea = nullptr; // work area of a pass without a layout buffer

int BeginPassWork(int interpreted, uint32_t outputWidth, uint8_t* dataBuffers[2], uint32_t* dataBufferSize) {
    EndPassWork();
    uint64_t size = (uint64_t)(InitialBuffer > 0 ? InitialBuffer : 128) * 1024;
    uint8_t* area = nullptr;
    if (gLayoutBuffer && gLayoutBufferFill && gLayoutBufferKB > 0) {
        uint8_t* end = gLayoutBuffer + (size_t)gLayoutBufferKB * 1024;
        uint64_t left = gLayoutBufferFill < end ? (uint64_t)(end - gLayoutBufferFill) : 0;
        if (size > left) size = left;
        area = gLayoutBufferFill;
    } else {
        area = gOwnPassArea = (uint8_t*)malloc((size_t)size);
    }
    PassWorkRequest request{};
    request.interpreted = interpreted;
    request.outputWidth = outputWidth ? outputWidth : gJobRecord.outputWidth ? gJobRecord.outputWidth : gJobRecord.pixelWidth;
    request.pixelWidth = gJobRecord.pixelWidth;
    request.planes = gJobHeader.planes > 0 ? gJobHeader.planes : 1;
    request.halftoned = (gJobHeader.flags2 & JOBHDR_HALFTONED) != 0;
    request.dataLength = gJobRecord.dataLength;
    request.compressed = (gJobHeader.flags & (JOBHDR_PACKBITS | JOBHDR_LZW | JOBHDR_PALETTE_RUNS | JOBHDR_JPEG)) ||
                         request.halftoned;
    request.twoBuffers = !interpreted;
    uint8_t* buffers[2];
    PassWorkPlan plan;
    if (!CarvePassWork(&request, area, (uint32_t)size, buffers, &plan)) {
        EndPassWork();
        return 0;
    }
    if (dataBuffers) {
        dataBuffers[0] = buffers[0];
        dataBuffers[1] = buffers[1];
    }
    if (dataBufferSize) *dataBufferSize = request.twoBuffers ? plan.dataBytes / 2 : plan.dataBytes;
    return 1;
}

static void ReleasePageBuffers(void);

void EndPassWork(void) {
    ReleasePageBuffers();
    free(gOwnPassArea);
    gOwnPassArea = nullptr;
}

// ---- the page ----

// Takes `bytes` from the free rest of the work area, or allocates them apart
// (*apart set); null when neither works.
static uint8_t* TakePageBuffer(uint32_t bytes, int* apart) {
    *apart = 0;
    if (gPassWorkFree && gPassWorkFreeSize >= (int32_t)bytes) {
        uint8_t* p = gPassWorkFree;
        gPassWorkFree += bytes;
        gPassWorkFreeSize -= (int32_t)bytes;
        memset(p, 0, bytes);
        return p;
    }
    uint8_t* p = (uint8_t*)calloc(1, bytes);
    *apart = p != nullptr;
    return p;
}

static int gMarkRowApart = 0, gInterleaveApart = 0;

static void ReleasePageBuffers(void) {
    if (gMarkRowApart) free(gMarkRowBuffer);
    if (gInterleaveApart) free(gInterleaveBuffer);
    gMarkRowApart = gInterleaveApart = 0;
    gMarkRowBuffer = gInterleaveBuffer = nullptr;
}

static void ShowTextLine(UINT id) {
    char text[256];
    if (LoadStringA(gResourceInstance, id, text, sizeof text) > 0) ShowMessageLine(0, text);
}

// Device dots of a cut in job pixels at the job's resolution.
static int32_t CutToDots(int32_t cut, double jobPerMm, double outPerMm) {
    if (cut == 0 || jobPerMm <= 0) return cut;
    return (int32_t)(cut * outPerMm / jobPerMm);
}

// A negative skip in whole bytes of bitsPerPixel-bit pixels.
static int32_t WholeByteSkip(int32_t pixels, int bitsPerPixel) {
    if (bitsPerPixel <= 0) return pixels;
    int64_t bits = (int64_t)bitsPerPixel * pixels;
    return (int32_t)((bits & ~7ll) / bitsPerPixel);
}

int StartOutputPage(void) {
    uint32_t kind = gJobRecord.kind;
    bool printing = !(gConvertRun || (gJobOutputOverride.flags & 3) || gDisplayMode || (kind & JOB_FED_BACK) ||
                      ((kind & (JOB_PAGE_DESCRIPTION | JOB_PLATE_FILES)) && OutputType != OUTPUT_PRINTER));
    gRtlFileRun = 0;
    bool rtlAsPrint = false;
    if (!gDisplayMode && !printing && !(kind & JOB_FED_BACK) && (gConvertRun || gConvertRequest) &&
        OutputType == OUTPUT_RTL) {
        gRtlFileRun = 1;
        printing = true;
        rtlAsPrint = true;
        gConvertRun = 0;
    }

    // The ink group of the page and its inks.
    int extended = gJobInkGroup[0] && (printing || gRtlFileRun ||
                                       ((kind & JOB_FED_BACK) && (gJobHeader.flags & JOBHDR_PLATES_CONVERTED)));
    gPageInkGroup[0] = extended;
    for (int i = 1; i < 4; i++) gPageInkGroup[i] = extended && gJobInkGroup[i];
    memset(gPageLightInks, 0, sizeof gPageLightInks);
    memset(gPageSpotInks, 0, sizeof gPageSpotInks);
    {
        int one = 0, two = 0, three = 0, four = 0;
        gPageLightInks[0] = HasLightInks(gPageInkGroup[0], gPageInkGroup[1], gPageInkGroup[2], gPageInkGroup[3],
                                         &one, &three, &four);
        gPageLightInks[1] = three;
        gPageLightInks[2] = one;
        gPageLightInks[3] = four;
        one = two = three = four = 0;
        HasSpotInks(gPageInkGroup[1], gPageInkGroup[0], gPageInkGroup[1], gPageInkGroup[2], gPageInkGroup[3], &one,
                    &two, &three, &four);
        gPageSpotInks[0] = one;
        gPageSpotInks[1] = three;
        gPageSpotInks[2] = four;
    }
    gPageInkCount = !gPageInkGroup[0] ? 4 : gPageInkGroup[2] ? 8 : gPageInkGroup[1] ? 7 : gPageInkGroup[3] ? 5 : 6;

    // Offsets and cuts in device dots.
    double jobPerMm = gJobRecord.xDpi * (gJobRecord.widthUnit == JOBUNIT_MM ? 1.0 : 10.0 / 254.0);
    double jobPerMmY = gJobRecord.yDpi * (gJobRecord.heightUnit == JOBUNIT_MM ? 1.0 : 10.0 / 254.0);
    double outPerMm = gOutputResolution[0] * 10.0 / 254.0, outPerMmY = gOutputResolution[1] * 10.0 / 254.0;
    int32_t offX = 0, offY = 0;
    if (printing && !rtlAsPrint) {
        offX = HundredthPointsToDots(PermanentOffset[0], outPerMm);
        offY = HundredthPointsToDots(PermanentOffset[1], outPerMmY);
    }
    int32_t cut[4] = {CutToDots(gPageCut[0], jobPerMm, outPerMm), CutToDots(gPageCut[1], jobPerMmY, outPerMmY),
                      CutToDots(gPageCut[2], jobPerMm, outPerMm), CutToDots(gPageCut[3], jobPerMmY, outPerMmY)};
    cut[2] += gJobHeader.padX;
    cut[3] += gJobHeader.padY;
    gCropTopRows = 0;

    // Placement.
    if (printing && !rtlAsPrint) {
        offX += gLayoutOriginPx[0];
        offY += gLayoutOriginPx[1];
    }
    gPageLeftSkipPixels = offX < 0 ? offX - cut[0] : -cut[0];
    gPageTopSkipRows = offY < 0 ? offY - cut[1] : -cut[1];
    if (printing && bUseStandardSize && PositionAtCenter == CENTRE_POSITION && gLayoutMediaPx[0] > 0) {
        int32_t w = (int32_t)gJobHeader.pixelWidth, h = (int32_t)gJobHeader.lines;
        int32_t leftMargin = DivideRounded((int32_t)gOutputResolution[0] * 200 / 254, 10);
        int32_t topMargin = HundredthPointsToPixels(900, (int32_t)gOutputResolution[1]);
        int32_t x = (gLayoutMediaPx[0] - w) / 2 - leftMargin;
        if (x < 0) gPageLeftSkipPixels += x;
        if (gLayoutMediaPx[1] > 0) {
            int32_t y = (gLayoutMediaPx[1] - h) / 2 - topMargin;
            if (y < 0) gPageTopSkipRows += y;
        }
    }

    // Whole-byte left skip, top skip, widest line and right cut.
    int64_t outputWidth = gJobRecord.outputWidth, outputLines = gJobRecord.outputLines;
    if (gPageLeftSkipPixels < 0) {
        gPageLeftSkipPixels = -WholeByteSkip(-gPageLeftSkipPixels, gJobRecord.bitsPerPixel);
        outputWidth += gPageLeftSkipPixels;
    }
    if (gPageTopSkipRows < 0) outputLines += gPageTopSkipRows;
    int64_t maxWidth = gMaxPrintWidthPx;
    if (IsRasterWidthDoubled(0)) maxWidth *= 2;
    if (printing && maxWidth > 0 && maxWidth < outputWidth && cut[2] < outputWidth - maxWidth)
        cut[2] = (int32_t)(outputWidth - maxWidth);
    if (cut[2] > 0) outputWidth -= WholeByteSkip(cut[2], gJobRecord.bitsPerPixel);
    outputLines -= cut[3];

    // Fit check.
    if (outputWidth <= 0 || outputLines < 0 || (printing && gLayoutMediaPx[1] > 0 && offY >= gLayoutMediaPx[1]) ||
        (printing && gLayoutMediaPx[0] > 0 && offX > 0 && offX >= gLayoutMediaPx[0])) {
        ReportJobError(IDS_OFFSETS_TOO_LARGE, CAPTION_OPENING_FILE, 0, 0);
        return 0;
    }
    gJobRecord.outputWidth = (uint32_t)outputWidth;
    gJobRecord.outputLines = (uint32_t)outputLines;

    // Page buffers: the check takes exactly what the carve takes.
    ReleasePageBuffers();
    uint64_t a = ((uint64_t)outputWidth + 32) / 16 * 256;
    uint64_t carve = 6 * a;
    uint8_t* base = gRowWorkBuffers[0] && gRowWorkBuffers[2] && gRowWorkBuffers[2] < gRowWorkBuffers[0]
                        ? gRowWorkBuffers[2] : gRowWorkBuffers[0];
    if (!base || gPassWorkSize < 0 || (uint64_t)gPassWorkSize < carve) {
        ReportJobError(IDS_INITIAL_BUFFER_TOO_SMALL, CAPTION_MEMORY, 0, 0);
        return 0;
    }
    gRowWorkBuffers[2] = base;
    gRowWorkBuffers[3] = base + 2 * a;
    gRowWorkBuffers[0] = base + 4 * a;
    gRowWorkBuffers[1] = base + 5 * a;
    memset(base, 0, (size_t)(4 * a));
    gWideRowBuffer = gRowWorkBuffers[3];
    gWideRowBufferBytes = (size_t)(2 * a);
    gPassWorkFree = base + carve;
    gPassWorkFreeSize = (int32_t)(gPassWorkSize - carve);
    if (gPageInkGroup[0]) {
        gInterleaveBuffer = TakePageBuffer((uint32_t)a, &gInterleaveApart);
        if (!gInterleaveBuffer) ShowTextLine(IDS_SIX_COLOR_INHIBITED);
    }

    if (printing && !StartJobScreening((int)outputWidth)) return 0;
    gPageOffsetPx[0] = offX > 0 ? offX : 0;
    gPageOffsetPx[1] = offY > 0 ? offY : 0;
    if (gPageLeftSkipPixels < 0) gPageLeftSkipPixels = -gPageLeftSkipPixels;
    if (gPageTopSkipRows < 0) gPageTopSkipRows = -gPageTopSkipRows;
    gPagePrinting = printing;
    gOutputJobOpen = gOutputJobOpen || printing;

    memset(&gBandPlaneRow, 0, sizeof gBandPlaneRow);
    int planes = gJobHeader.planes;
    gBandPlaneRow.step = (uint16_t)((kind & JOB_PLANAR_ROWS) ? 1 : planes < 5 ? 4 : planes);
    gBandPlaneRow.pixelCount = (int32_t)outputWidth;
    int64_t rows = outputLines + gPageTopSkipRows;
    gProgressRowStep = (int32_t)((rows + 99) / 100);
    if (gProgressRowStep < 1) gProgressRowStep = 1;
    gSlugSkipRows = 0;
    return 1;
}

// ---- band rendering ----

// What stays the same for every row of a call.
struct RowRoute {
    bool fromInterpreter, display, rgbOut, fedBack, rgbRow, greyRow, bilevel, extended, toFile, noScreen;
    bool printerReady, halftoned, mirror, unscreenedFinish;
    int planes;
};

static void PlanRowRoute(const BandBuffer* band, RowRoute* r) {
    uint32_t kind = gJobRecord.kind, flags = gJobHeader.flags, flags2 = gJobHeader.flags2;
    memset(r, 0, sizeof *r);
    r->fromInterpreter = (band->flags & BAND_FROM_INTERPRETER) != 0;
    r->display = gDisplayMode != 0;
    r->rgbOut = (gJobOutputOverride.flags & 2) != 0;
    r->fedBack = (kind & JOB_FED_BACK) != 0;
    r->extended = gPageInkGroup[0] != 0;
    r->printerReady = (kind & JOB_PRINTER_READY) != 0;
    r->halftoned = (flags2 & JOBHDR_HALFTONED) != 0;
    r->planes = gJobHeader.planes > 0 ? gJobHeader.planes : 1;
    r->rgbRow = (flags & JOBHDR_RGB) && !r->display && !r->fedBack;
    if (r->rgbRow && !r->rgbOut &&
        (gJobRecord.bitsPerPixel == 32 || (kind & (JOB_PALETTE | JOB_TARGA))) && OutputType == OUTPUT_TIFF &&
        !gTiffPrinterJob && (gConvertRun || (band->flags & BAND_TO_FILE)))
        r->rgbRow = false; // such data go to the TIFF file unconverted
    bool greyJob = (flags & JOBHDR_GREY) || ((kind & JOB_GREY) && !(kind & JOB_LAYOUT_PAGE));
    r->greyRow = greyJob && !r->display && !(kind & JOB_PLATE_FILES) && !r->fedBack &&
                 (r->rgbOut || gTiffPrinterJob || OutputType == OUTPUT_CT || OutputType == OUTPUT_RTL ||
                  OutputType == OUTPUT_PRINTER || (OutputType == OUTPUT_TIFF && (kind & JOB_RASTER)));
    r->bilevel = ((flags & JOBHDR_GREY) || (kind & JOB_GREY)) && gJobRecord.bitsPerPixel == 1;
    if (r->bilevel) r->greyRow = false; // packed rows print on black unconverted
    r->toFile = !r->display && (gConvertRun || r->rgbOut || (band->flags & BAND_TO_FILE));
    r->noScreen = r->bilevel || (r->halftoned && !(band->flags & BAND_DOTS_AGAIN));
    r->mirror = MirrorImage != 0;
    r->unscreenedFinish = (Finish == FINISH_MATTE || Finish == FINISH_HALFTONE) && CMYK == MODE_CMYK && !gJobAntialias;
}

// Grey rows: the channel count of the conversion. Colour management that
// finds no grey transform is off for the rest of the run.
static int GreyInkChannels(bool extended) {
    bool cms = ColorBlind && !gColorBlindOffForRun;
    if (gTiffPrinterJob && !TIFFCorrection) return gPageInkCount;
    int spot = GetSpotProfileChannelCount(gPageInkGroup[0], gPageInkGroup[1], gPageInkGroup[2], gPageInkGroup[3]);
    bool blackOnly = cms && !LeaveSolid && GetColorTransform(spot ? SLOT_GREY_SPOT_BLACK : SLOT_GREY_BLACK);
    if (cms && !blackOnly &&
        (LeaveSolid || GreyDataConversion == GREY_TO_BLACK || !GetColorTransform(spot ? SLOT_GREY_SPOT_INKS : SLOT_GREY_INKS)))
        gColorBlindOffForRun = 1;
    if (extended && !(ColorBlind && !gColorBlindOffForRun && blackOnly)) return gPageInkCount;
    return blackOnly ? 1 : 4;
}

static void PointInterleaved(PlaneRow* row, uint8_t* dst, int channels) {
    for (int i = 0; i < 8; i++) row->channel[i] = i < (channels < 4 ? 4 : channels) ? dst + i : nullptr;
}

// The colour stage of one row; false when a conversion is missing or failed.
static bool ConvertRow(PlaneRow* row, const RowRoute* r, int line, bool* converted) {
    *converted = false;
    bool inPlace = gJobRecord.bitsPerPixel == 32 && !r->extended;
    uint8_t* dst = inPlace ? row->channel[0] : gRowWorkBuffers[line & 1];
    if (r->rgbRow && !r->rgbOut) {
        int spot = GetSpotProfileChannelCount(gPageInkGroup[0], gPageInkGroup[1], gPageInkGroup[2], gPageInkGroup[3]);
        int cms = ColorBlind && !gColorBlindOffForRun && !(gJobOutputOverride.flags & 1) &&
                  GetColorTransform(spot ? SLOT_RGB_SPOT_INKS : SLOT_RGB_INKS);
        int step = row->step == 4 ? gJobRecord.bitsPerPixel / 8 : row->step;
        ConvertRgbPlaneRowToInks(row, dst, step, cms, 0, (gJobHeader.flags2 & JOBHDR_NAMED_SPOTS) != 0,
                                 gPageInkCount, line & 1);
        *converted = cms != 0;
        row->step = (uint16_t)gPageInkCount;
        PointInterleaved(row, dst, gPageInkCount);
    } else if (r->greyRow && !r->rgbOut) {
        int count = GreyInkChannels(r->extended);
        ConvertGreyPlaneRowToInks(row, dst, count);
        row->step = (uint16_t)(count == 1 ? 4 : count);
        PointInterleaved(row, dst, row->step);
    }
    return true;
}

static int FailWith(UINT textId, UINT caption, int force) {
    ReportJobError((uint16_t)textId, (uint16_t)caption, force, 0);
    return 0;
}

// Sends one prepared row to its destination; 0 on failure.
static int DeliverRow(BandBuffer* band, PlaneRow* row, const RowRoute* r, bool converted) {
    if (r->toFile) {
        if (r->mirror)
            MirrorRow(row->pixelCount, row->step, row->channel[0], row->channel[1], row->channel[2], row->channel[3],
                      row->channel[4], row->channel[5], row->channel[6], row->channel[7], 0, gPageInkCount,
                      gJobOutputOverride.flags & 1);
        int ok = gRasterFileBandWriter ? gRasterFileBandWriter(band, row)
                 : WriteRasterFileBand  ? WriteRasterFileBand(band, row) : -1;
        if (ok == -1) return FailWith(IDS_NO_OUTPUT_DESTINATION, CAPTION_OPENING_FILE, 0);
        return ok ? 1 : FailWith(IDS_WRITE_ERROR, CAPTION_OPENING_FILE, 1);
    }
    if (r->display) {
        int ok = gDisplayRowWriter ? gDisplayRowWriter(row) : WriteDisplayRow ? WriteDisplayRow(row) : -1;
        if (ok == -1) return FailWith(IDS_NO_OUTPUT_DESTINATION, CAPTION_OPENING_FILE, 0);
        return ok;
    }
    PlaneRow saved = *row;
    if (r->bilevel && !(gJobRecord.kind & JOB_PLATE_FILES)) {
        // The single plane prints on black; C, M and Y point at a blank row.
        uint8_t* blank = gRowWorkBuffers[2];
        size_t bytes = ((size_t)row->pixelCount + 7) / 8;
        if (blank && bytes <= gWideRowBufferBytes) memset(blank, 0, bytes);
        row->channel[3] = row->channel[0];
        row->channel[0] = row->channel[1] = row->channel[2] = blank;
    }
    if (!r->printerReady && !(gJobRecord.kind & JOB_LAYOUT_PAGE) && !r->halftoned && !r->noScreen &&
        !ConvertBandRowsToInks(row, converted, r->greyRow, 0)) {
        *row = saved;
        return 0;
    }
    if (!r->printerReady && !r->halftoned && r->mirror)
        MirrorRow(row->pixelCount, row->step, row->channel[0], row->channel[1], row->channel[2], row->channel[3],
                  row->channel[4], row->channel[5], row->channel[6], row->channel[7], r->noScreen, gPageInkCount, 0);
    int screened = 0;
    if (!r->noScreen && !r->halftoned && !r->printerReady) {
        if (!r->unscreenedFinish) {
            ScreenBandRow(row);
            screened = 1;
        }
    }
    int packed = r->bilevel;
    int ok = gPrinterBandWriter ? gPrinterBandWriter(row, 0, r->printerReady, packed, r->noScreen, 0, screened)
             : WritePrinterBand ? WritePrinterBand(row, 0, r->printerReady, packed, r->noScreen, 0, screened) : -1;
    *row = saved;
    if (ok == -1) return FailWith(IDS_NO_OUTPUT_DESTINATION, CAPTION_OPENING_FILE, 0);
    return ok;
}

int RenderBand(BandBuffer* band, BandBuffer** buffers) {
    uint8_t** dataBuffers = (uint8_t**)buffers;
    PlaneRow* row = &gBandPlaneRow;
    if (gProgressRowStep < 1) gProgressRowStep = 1;
    int64_t endLine = (int64_t)gPageTopSkipRows + gJobRecord.outputLines;
    int64_t skip = (int64_t)gPageTopSkipRows + gSlugSkipRows - band->firstLine;
    if (!gDisplayMode && (gJobOutputOverride.flags & 3) && !(band->flags & BAND_TO_FILE) &&
        !(gJobRecord.kind & JOB_FED_BACK))
        band->flags |= BAND_TO_FILE;
    RowRoute route;
    PlanRowRoute(band, &route);

    // An interpreter band must hold whole rows, and at least one while the page wants rows.
    if (route.fromInterpreter) {
        uint32_t rowBytes = gJobRecord.bytesPerRow;
        bool wanted = band->firstLine < endLine;
        if (rowBytes == 0 || (wanted && (!band->data || band->available <= 0)) ||
            (band->available > 0 && (uint32_t)band->available % rowBytes))
            return FailWith(IDS_BAND_NOT_DELIVERED, CAPTION_OPENING_FILE, 0);
    }
    void* decoder = (gJobHeader.flags & JOBHDR_JPEG) ? gJobHeader.jpegDecoder : nullptr;
    bool failed = false;
    while (!failed && !gStopRequested && band->firstLine < endLine) {
        if (gAbortRequested) {
            gStopRequested = 1;
            gAbortRequested = 0;
            break;
        }
        int line = band->firstLine;
        if (!ReadRasterRows(band, row, dataBuffers, nullptr, decoder)) {
            if (route.fromInterpreter) break;
            failed = !FailWith(IDS_READ_ERROR, CAPTION_OPENING_FILE, 1);
            break;
        }
        if (band->available < 0) {
            failed = !FailWith(IDS_EARLY_END_OF_FILE, CAPTION_OPENING_FILE, 0);
            break;
        }
        if (!route.fromInterpreter && (band->flags & BAND_END_OF_DATA)) {
            // The data ended before the page's last row: no blank rows are printed.
            failed = !FailWith(IDS_EARLY_END_OF_FILE, CAPTION_OPENING_FILE, 0);
            break;
        }
        row->state &= ~PLANEROW_16BIT;
        uint16_t step = row->step;
        if ((gJobHeader.flags2 & JOBHDR_DEEP))
            ReduceRow16To8(row, route.planes, gJobHeader.bitsPerPlane[0], gJobHeader.byteOrder);
        if (skip > 0) {
            skip--;
        } else {
            bool converted = false;
            if (!route.bilevel && !ConvertRow(row, &route, line, &converted)) failed = true;
            else if (!DeliverRow(band, row, &route, converted)) failed = true;
        }
        row->step = step;
        if (IsStopRequested()) failed = true;
    }
    return !failed && !gStopRequested;
}

// ---- the raster road ----

int RenderRasterJob(const char* path) {
    if (gAbortRequested) {
        gStopRequested = 1;
        gAbortRequested = 0;
    }
    // Without crop or scale the image is output whole.
    if (!gJobRecord.outputWidth) gJobRecord.outputWidth = gJobRecord.pixelWidth;
    if (!gJobRecord.outputLines) gJobRecord.outputLines = gJobRecord.lines;
    uint8_t* buffers[2];
    uint32_t bufferSize = 0;
    if (!BeginPassWork(0, 0, buffers, &bufferSize)) return 0;
    FileByteSource* file = OpenJobFileSource(path);
    int ok = 0;
    if (!file) {
        ReportJobError(IDS_READ_ERROR, CAPTION_OPENING_FILE, 1, 0);
    } else {
        BandBuffer band;
        if (!StartOutputPage()) {
            // reported by the page start
        } else if (!StartRasterRead(&band, &file->base, &gJobHeader, &gJobRecord, buffers, 2, bufferSize)) {
            ReportJobError(IDS_READ_ERROR, CAPTION_OPENING_FILE, 1, 0);
        } else {
            // The band renderer of the run (RenderBand; tools put their own in its place).
            ok = gBandRenderer ? gBandRenderer(&band, (BandBuffer**)buffers) : 1;
        }
        CloseJobFileSource(file);
    }
    // The pass ends the same way after a failure.
    EndJobScreening();
    gOutputJobOpen = 0;
    EndPassWork();
    if (!ok) gStopRequested = 1;
    return ok && !gStopRequested;
}
