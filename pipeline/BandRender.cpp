// Page start and band rendering. Every pass carves its work memory from the
// layout buffer (data buffers, two pairs of row buffers, the rest); every
// output page settles its placement, ink group and page buffers in
// StartOutputPage (crop, slug and cut marks included) and opens the output;
// RenderBand then takes the band's rows one by one through bit-depth
// reduction, the colour stage of every source kind, cut marks, mirroring and
// screening to the printer driver, the raster file writer, the display or
// back to the interpreter. A band that cannot be delivered, or raster data
// that end early, fail the job with a message.
#include "pipeline/BandRender.h"
#include "pipeline/BandServices.h"
#include "pipeline/BandPool.h"
#include "colour/BandConversion.h"
#include "colour/ProfileSlots.h"
#include "colour/RowLayout.h"
#include "colour/ErrorDiffusion.h"
#include "colour/Screening.h"
#include "colour/SpotMerge.h"
#include "output/Output.h"
#include "pipeline/HostServices.h"
#include "pipeline/InterpreterHost.h"
#include "pipeline/JobFile.h"
#include "pipeline/JobFileSource.h"
#include "layout/Layout.h"
#include "layout/LayoutModel.h"
#include "layout/CutMarks.h"
#include "layout/Composition.h"
#include "pipeline/PageOutput.h"
#include "pipeline/PlateSets.h"
#include "pipeline/ReaderServices.h"
#include "pipeline/RipPass.h"
#include "pipeline/RowReader.h"
#include "pipeline/WorkerThreads.h"
#include "shell/Commands.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include "display/Display.h"
#include "platform/interp/Interp.h"
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <new>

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
int32_t gColorBlindOffForRun = 0;
int32_t gPageCutMarkFlags = 0;
int32_t gPageMarkMarginPx[2] = {};
char gRtlCopyPath[256] = "";
char gRtlCopyName[256] = "";
int32_t gJobDataChannels = 4;
int32_t gJobPlanesBelowInks = 0;
int32_t gPreSeparatedJob = 0; // the job is processed one plate per pass (the RIP pass keeps it)
int32_t gJobInkLimit = 1024;   // the job's total ink limit in 1/256 of one channel (4 x 256: none)
int32_t gMediaTintActive = 0;  // paper white goes through the profile
PlaneRow gBandPlaneRow;
int32_t gPageKeptInFile = 0;
SpotChannelMap gJobSpotChannels;

PrinterBandWriter gPrinterBandWriter = nullptr;
RasterFileBandWriter gRasterFileBandWriter = nullptr;
DisplayRowWriter gDisplayRowWriter = nullptr;
FedBackRowWriter gFedBackRowWriter = nullptr;
OutputJobOpener gOutputJobOpener = nullptr;
OutputJobCloser gOutputJobCloser = nullptr;

enum {
    CAPTION_OPENING_FILE = 101,
    CAPTION_MEMORY = 102,
    CENTRE_POSITION = 287,
    MODE_CMYK = 354,
    MODE_RGB = 355,
    GREY_TO_BLACK = 671,
    SLOT_RGB_INKS = 12, SLOT_RGB_SPOT_INKS = 14,
    SLOT_GREY_INKS = 4, SLOT_GREY_SPOT_INKS = 6,
    SLOT_GREY_BLACK = 20, SLOT_GREY_SPOT_BLACK = 22,
    SLOT_CMYK_RGB_OUT = 5, SLOT_RGB_RGB_OUT = 13, SLOT_GREY_RGB_OUT = 21,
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
    // A plate job reads a row of every plate at once: its band holds them all.
    if (gJobRecord.kind & JOB_PLATE_FILES) {
        int planes = 0;
        for (int slot = 0; slot < PLATE_SLOTS; ++slot)
            if (gCurrentPlateSet.present[slot]) planes = slot + 1;
        uint64_t length = (uint64_t)request.dataLength * (uint64_t)(planes > 1 ? planes : 1);
        request.dataLength = length > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)length;
    }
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

static void EndPoolRows(void);

void EndPassWork(void) {
    EndPoolRows();
    CloseRasterOutputFile(gStopRequested != 0); // the pass's raster file, when one was written
    ReleasePageBuffers();
    FreeColorRowBuffer(1); // the band stage's colour row buffer lives for one pass
    gColorManagedOnPage = 0;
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

static int gInterleaveApart = 0;

static void ReleasePageBuffers(void) {
    if (gPageCutMarkFlags & PAGEMARK_ROW_APART) free(gMarkRowBuffer);
    if (gInterleaveApart) free(gInterleaveBuffer);
    gPageCutMarkFlags &= ~PAGEMARK_ROW_APART;
    gInterleaveApart = 0;
    gMarkRowBuffer = gInterleaveBuffer = nullptr;
}

static void ShowTextLine(int flags, UINT id) {
    char text[256];
    if (LoadStringA(gResourceInstance, id, text, sizeof text) > 0) ShowMessageLine(flags, text);
}

static void ShowElapsedLine(void) {
    char text[300];
    FormatElapsedTime(text, gPassStartTicks, ELAPSED_PREFIX, 255);
    ShowMessageLine(0, text);
}

// Device dots of a cut in job pixels at the job's resolution.
static int32_t CutToDots(int32_t cut, double jobPerMm, double outPerMm) {
    if (cut == 0 || jobPerMm <= 0) return cut;
    return (int32_t)(cut * outPerMm / jobPerMm);
}

// Bits per pixel of a raster row as the row loop converts it: deep samples
// are narrowed to bytes first (ReduceRow16To8), one byte per sample.
static int RowBitsPerPixel() {
    int bits = gJobHeader.bitsPerPlane[0];
    if ((gJobHeader.flags2 & JOBHDR_DEEP) && bits > 8) return 8 * (gJobRecord.bitsPerPixel / bits);
    return gJobRecord.bitsPerPixel;
}

// A skip of whole bytes of bitsPerPixel-bit pixels.
static int32_t WholeByteSkip(int32_t pixels, int bitsPerPixel) {
    if (bitsPerPixel <= 0) return pixels;
    int64_t bits = (int64_t)bitsPerPixel * pixels;
    return (int32_t)((bits & ~7ll) / bitsPerPixel);
}

// A crop box or tile area with a width and a height.
static bool CropIsSet(const ImageCropBox* box) {
    return box->width != 0 && box->height != 0;
}

// The port the run prints to is a local Windows printer: the index of that
// printer, else -1.
static int WindowsPrinterOfRun(void) {
    int index = LPT - PORT_SETTING_BASE;
    return index >= PORT_WINDOWS_FIRST ? index - PORT_WINDOWS_FIRST : -1;
}

// The activity line of a printing pass: an RTL file of a conversion, the
// planes of a separation, a Windows printer's spooled queue or the port.
static UINT PrintActivityText(void) {
    if (gRtlFileRun) return IDS_CREATING_RTL;
    if (gSeparationOutputFlags & 1) return IDS_SEPARATING_PLANES;
    return WindowsPrinterOfRun() >= 0 ? IDS_SENDING_SPOOLED : IDS_INTERP_SENDING;
}

// The progress window's note line: the file the run writes, lower-cased.
static void ShowOutputPathText(void) {
    if (!gProgressBar) return;
    char path[MAX_PATH];
    lstrcpynA(path, gOutputFilePath, sizeof path);
    CharLowerA(path);
    RequestJobInfoTexts(gProgressBar, &gJobHeader, &gJobRecord, &gJobPageInfo, gJobFilePath, gJobFileTitle,
                        INFO_NOTE, 0, 0, path);
}

// The activity lines of the page (messages window; the progress window's
// for a run that does not print).
static void ShowPageTexts(bool printing, uint32_t kind) {
    bool interpreted = (kind & JOB_PAGE_DESCRIPTION) != 0;
    if (printing) {
        if (interpreted) ShowElapsedLine();
        UINT activity = PrintActivityText();
        char text[300];
        if (activity == IDS_SENDING_SPOOLED && LoadStringA(gResourceInstance, activity, text, 256) > 0) {
            AppendPrinterNameToText(WindowsPrinterOfRun(), text, sizeof text);
            ShowMessageLine(0, text);
        } else {
            ShowTextLine(0, activity);
        }
        gPassStartTicks = ReadTickCount();
        if (gCalibrationMode) ShowTextLine(0, IDS_CALIBRATION_PRINT);
        return;
    }
    if (interpreted && !gPreSeparatedJob) ShowElapsedLine();
    UINT id = gDisplayMode ? IDS_INTERP_BUILDING_DISPLAY
              : OutputType == OUTPUT_TIFF ? (gContonePrinter && gLambdaPpmOutput ? IDS_CREATING_PPM : IDS_CREATING_TIFF)
              : OutputType == OUTPUT_CT  ? IDS_CREATING_SCITEX_CT
                                         : IDS_CREATING_RTL;
    ShowTextLine(0, id);
    // The progress window names the run too (a fed-back page shows the
    // lines of the job it belongs to), and the file it writes.
    if (!gProgressBar || (kind & JOB_FED_BACK_PAGE)) return;
    bool fedBack = (kind & JOB_FED_BACK) != 0;
    UINT shown = fedBack ? IDS_INTERP_INSERTING_APR
                 : gPreSeparatedJob && id == IDS_CREATING_TIFF ? IDS_SEPARATING_PLANES
                                                               : id;
    RequestJobInfoTexts(gProgressBar, &gJobHeader, &gJobRecord, &gJobPageInfo, gJobFilePath, gJobFileTitle,
                        INFO_ACTIVITY, 0, (int16_t)shown, nullptr);
    if (!gDisplayMode && !fedBack) ShowOutputPathText();
}

// Crop and tile of the page (raster jobs: the rows are read whole and cut
// here; interpreted pages arrive clipped by the job set-up).
static void ApplyPageCrop(bool printing, uint32_t kind, int32_t cut[4], int64_t width, int64_t lines) {
    bool interpreted = (kind & JOB_PAGE_DESCRIPTION) != 0;
    bool rgbRun = (gJobOutputOverride.flags & 2) != 0;
    bool tileArea = gCurrentTileTable && CropIsSet(&gCurrentTileArea);
    bool tiledConversion = interpreted && gConvertRun && tileArea && (OutputType == OUTPUT_TIFF || OutputType == OUTPUT_CT);
    ImageCropBox kept = gJobCrop;
    bool restore = false;
    if ((printing || gPreSeparatedJob || gContonePrinter || rgbRun || gTiffPrinterJob || tiledConversion) && tileArea) {
        restore = true;
        if (!gPreSeparatedJob && !tiledConversion && CropMarks) gPageCutMarkFlags |= PAGEMARK_TILE;
        if (interpreted || (kind & JOB_PLATE_FILES)) gJobCrop = ImageCropBox{};
        else if (GetTileCropRect) GetTileCropRect(gCurrentTileTable, gCurrentTileNumber, &gJobCrop, gJobRotation, 1, 1, 0);
    }
    gCropTopRows = 0;
    if (!interpreted && !gDisplayMode && !(kind & JOB_FED_BACK) && CropIsSet(&gJobCrop)) {
        int32_t x = 0, y = 0;
        int32_t w = (int32_t)(width - cut[0] - cut[2]), h = (int32_t)(lines - cut[1] - cut[3]);
        int32_t oldW = w, oldH = h;
        if (w > 0 && h > 0 && ApplyCropBox(&gJobCrop, &x, &y, &w, &h, gJobRotation, false, false)) {
            cut[0] += x;
            cut[1] += y;
            gCropTopRows = y;
            cut[2] += oldW - x - w;
            cut[3] += oldH - y - h;
        }
    }
    if (restore) gJobCrop = kept;
    if (interpreted && !gDisplayMode) {
        gJobCrop = ImageCropBox{};
        gJobRotation = 0;
    }
}

// The progress window's lines of the page: its size, pixels, resolution,
// the Esc hint and the pixel offset of its origin, from a copy of the job
// record that carries the resolution of the output; a printing pass also
// shows its activity line.
static void ShowPageSizeTexts(bool printing, bool interpreted, int32_t offX, int32_t offY) {
    if (!gProgressBar) return;
    // The lines describe a copy of the record: the band and reader threads
    // go on reading the job's own.
    JobRecord shown = gJobRecord;
    if (!gDisplayMode) {
        if (printing) {
            shown.xDpi = (int16_t)gOutputResolution[0];
            shown.yDpi = (int16_t)gOutputResolution[1];
        } else {
            shown.xDpi = (int16_t)gJobHeader.xResolution;
            shown.yDpi = (int16_t)gJobHeader.yResolution;
            if (gJobHeader.resolutionUnit == 3) shown.widthUnit = shown.heightUnit = JOBUNIT_MM;
        }
    }
    if (printing && interpreted) {
        shown.widthUnit = shown.heightUnit = JOBUNIT_INCH;
        if (IsRasterWidthDoubled(0)) shown.xDpi *= 2;
        if (IsRasterWidthDoubled(1) && !gHostScreeningNormal) shown.xDpi *= 2;
        if (shown.xDpi > 0) shown.width = (double)shown.outputWidth / shown.xDpi;
        if (shown.yDpi > 0) shown.height = (double)shown.outputLines / shown.yDpi;
        shown.originX = shown.originY = 0;
    }
    // The origin's offset as the page keeps it once started.
    int32_t offsets[2] = {gPageOffsetPx[0], gPageOffsetPx[1]};
    gPageOffsetPx[0] = offX > 0 ? offX : 0;
    gPageOffsetPx[1] = offY > 0 ? offY : 0;
    static const int kLines[] = {INFO_DIMENSIONS, INFO_PIXELS, INFO_RESOLUTION, INFO_HINT, INFO_PIXEL_OFFSET};
    for (int line : kLines)
        RequestJobInfoTexts(gProgressBar, &gJobHeader, &shown, &gJobPageInfo, gJobFilePath, gJobFileTitle, line,
                            0, 0, nullptr);
    if (printing)
        RequestJobInfoTexts(gProgressBar, &gJobHeader, &shown, &gJobPageInfo, gJobFilePath, gJobFileTitle,
                            INFO_ACTIVITY, 0, (int16_t)PrintActivityText(), nullptr);
    gPageOffsetPx[0] = offsets[0];
    gPageOffsetPx[1] = offsets[1];
}

int StartOutputPage(void) {
    uint32_t kind = gJobRecord.kind;
    bool interpreted = (kind & JOB_PAGE_DESCRIPTION) != 0, fedBack = (kind & JOB_FED_BACK) != 0;
    bool rgbRun = (gJobOutputOverride.flags & 2) != 0;
    bool printing = !(gConvertRun || (gJobOutputOverride.flags & 3) || gDisplayMode || fedBack ||
                      ((kind & (JOB_PAGE_DESCRIPTION | JOB_PLATE_FILES)) && OutputType != OUTPUT_PRINTER));
    gRtlFileRun = 0;
    bool rtlAsPrint = false;
    if (!gDisplayMode && !printing && !fedBack && (gConvertRun || gConvertRequest) && OutputType == OUTPUT_RTL) {
        gRtlFileRun = 1;
        lstrcpynA(gRtlCopyPath, gOutputFilePath, sizeof gRtlCopyPath);
        lstrcpynA(gRtlCopyName, gOutputFileName, sizeof gRtlCopyName);
    }
    gPageCutMarkFlags = 0;

    // The ink group of the page and its inks.
    int extended = gJobInkGroup[0] && (printing || gRtlFileRun || (fedBack && (gJobHeader.flags & JOBHDR_PLATES_CONVERTED)));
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
    if (fedBack && (gJobHeader.flags & (JOBHDR_LAB | JOBHDR_PLATES_CONVERTED)) && gPageInkGroup[0] && gPageInkGroup[1]) {
        int c = GetSpotProfileChannelCount(gPageInkGroup[0], gPageInkGroup[1], gPageInkGroup[2], gPageInkGroup[3]);
        gPageInkGroup[0] = c > 5;
        gPageInkGroup[1] = c > 6;
    }
    gPageInkCount = !gPageInkGroup[0] ? 4 : gPageInkGroup[2] ? 8 : gPageInkGroup[1] ? 7 : gPageInkGroup[3] ? 5 : 6;
    ShowPageTexts(printing, kind);
    if (gRtlFileRun && !printing) {
        // An RTL file of a conversion is written through the printer driver.
        // The file is the driver's one destination: no port is opened.
        printing = true;
        rtlAsPrint = true;
        gConvertRun = 0;
        gRtlFileOnly = 1;
        lstrcpynA(gRtlFilePath, gRtlCopyPath, sizeof gRtlFilePath);
    }
    bool fileRun = gConvertRun || gContonePrinter || rgbRun || gTiffPrinterJob;
    bool composedForFile = (gJobOutputOverride.flags & 1) && (kind & JOB_LAYOUT_PAGE) && gLayoutRunState != 1;
    if ((gJobOutputOverride.flags & 8 || gTiffPrinterJob || composedForFile) && !interpreted && !fedBack && gMainWindow) {
        // The TIFF file of a contone, RGB or TIFF-printer run (a contone
        // printer's composed layout page too) is named now.
        int32_t request = gConvertRequest;
        gConvertRequest = 1;
        SendMessageA(gMainWindow, WM_COMMAND, PromptForName ? CMD_CONVERT_AS_TIFF : CMD_CONVERT_TO_TIFF, 0);
        gConvertRequest = request;
        // Without a name (every numbered name taken, Save As cancelled) the
        // page cannot be written.
        if (!gOutputFilePath[0]) return 0;
        if (!printing) ShowOutputPathText(); // named only now
    }
    if (fileRun && !fedBack && !gPreSeparatedJob && gOutputFilePath[0]) ShowMessageLine(16, gOutputFilePath);
    if (printing && interpreted) {
        gJobRecord.widthUnit = gJobRecord.heightUnit = JOBUNIT_INCH;
        if (gJobHeader.resolutionUnit == 3) {
            // A centimetre resolution becomes dots per inch.
            gJobHeader.xResolution = InchesToCentimetres((int32_t)(gJobHeader.xResolution * 1000)) * 0.01;
            gJobHeader.yResolution = InchesToCentimetres((int32_t)(gJobHeader.yResolution * 1000)) * 0.01;
            gJobHeader.resolutionUnit = 2;
        }
    }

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
    int64_t outputWidth = gJobRecord.outputWidth, outputLines = gJobRecord.outputLines;
    ApplyPageCrop(printing, kind, cut, outputWidth, outputLines);

    // Placement.
    if (printing && !rtlAsPrint) {
        offX += gLayoutOriginPx[0];
        offY += gLayoutOriginPx[1];
    }
    gPageLeftSkipPixels = offX < 0 ? offX - cut[0] : -cut[0];
    gPageTopSkipRows = offY < 0 ? offY - cut[1] : -cut[1];
    if (printing && bUseStandardSize && PositionAtCenter == CENTRE_POSITION && gLayoutMediaPx[0] > 0) {
        int32_t w = (int32_t)gJobHeader.pixelWidth, h = (int32_t)gJobHeader.lines;
        if (IsRasterWidthDoubled(1) && (!gHostScreeningNormal || interpreted)) w /= 2;
        if (IsRasterWidthDoubled(0) && !interpreted) w /= 2;
        int32_t leftMargin = DivideRounded((int32_t)gOutputResolution[0] * 200 / 254, 10);
        int32_t topMargin = HundredthPointsToPixels(900, (int32_t)gOutputResolution[1]);
        int32_t x = (gLayoutMediaPx[0] - w) / 2 - leftMargin;
        if (x < 0) gPageLeftSkipPixels += x;
        if (gLayoutMediaPx[1] > 0) {
            int32_t y = (gLayoutMediaPx[1] - h) / 2 - topMargin;
            if (y < 0) gPageTopSkipRows += y;
        }
    }

    // Slug and cut marks.
    bool outputRun = printing || rgbRun || gTiffPrinterJob;
    bool slug = Slugs && outputRun && !(gSlugFlags & 4) && !fedBack && !(kind & JOB_LAYOUT_PAGE) && !gPreSeparatedJob;
    gSlugFlags = slug ? gSlugFlags | 2 : gSlugFlags & ~2;
    if (slug) outputLines += gSlugHeightPx;
    if ((gJobHeader.flags & JOBHDR_MAKE_ON) && !(gPageCutMarkFlags & PAGEMARK_TILE))
        gPageCutMarkFlags |= PAGEMARK_OUTSIDE; // the raster already carries its marks
    gPageMarkMarginPx[0] = gPageMarkMarginPx[1] = 0;
    bool marks = (CropMarks || (gPageCutMarkFlags & PAGEMARK_TILE)) && !gPreSeparatedJob && outputRun &&
                 !(gPageCutMarkFlags & PAGEMARK_OUTSIDE) && !fedBack && !(kind & JOB_LAYOUT_PAGE);
    // The row reader and the stamping read the active record's flags.
    gCutMarkSettings.flags &= ~(CUTMARK_ACTIVE | CUTMARK_TILE | CUTMARK_MARK_ROW);
    if (marks) {
        gPageCutMarkFlags |= PAGEMARK_IN_JOB;
        LoadCutMarkSettings(&gCutMarkSettings);
        gCutMarkSettings.flags |= CUTMARK_ACTIVE | ((gPageCutMarkFlags & PAGEMARK_TILE) ? CUTMARK_TILE : 0);
        ComputeItemCutMarks(&gCutMarkSettings, (int32_t)(outputWidth - cut[0] - cut[2]),
                            (int32_t)(outputLines - cut[1] - cut[3]), cut[1], slug ? gSlugHeightPx : 0,
                            (gJobHeader.flags & JOBHDR_PRINTER_FORMAT_27) != 0,
                            (gJobHeader.flags & JOBHDR_TWO_BIT_DOTS) && !gHostScreeningNormal);
        gPageMarkMarginPx[0] = GetCutMarkMargin(&gCutMarkSettings, 1);
        gPageMarkMarginPx[1] = GetCutMarkMargin(&gCutMarkSettings, 0);
        outputWidth += gPageMarkMarginPx[0];
        outputLines += gPageMarkMarginPx[1];
    }

    // Whole-byte left skip, top skip, widest line and right cut.
    if (gPageLeftSkipPixels < 0) {
        gPageLeftSkipPixels = -WholeByteSkip(-gPageLeftSkipPixels, gJobRecord.bitsPerPixel);
        outputWidth += gPageLeftSkipPixels;
    }
    if (gPageTopSkipRows < 0) outputLines += gPageTopSkipRows;
    int64_t maxWidth = gMaxPrintWidthPx;
    if (IsRasterWidthDoubled(0)) maxWidth *= 2;
    if (IsRasterWidthDoubled(1) &&
        (((kind & JOB_PRINTER_READY) && (gJobHeader.flags & JOBHDR_TWO_BIT_DOTS)) || !gHostScreeningNormal))
        maxWidth *= 2;
    if (printing && maxWidth > 0 && maxWidth < outputWidth && cut[2] < outputWidth - maxWidth)
        cut[2] = (int32_t)(outputWidth - maxWidth);
    if (cut[2] > 0) outputWidth -= WholeByteSkip(cut[2], gJobRecord.bitsPerPixel);
    outputLines -= cut[3];
    // A double-width printer file's rows hold two dots a pixel: on a printer
    // in double width its page is as many pixels wide as the rows' dots.
    if (printing && (kind & JOB_PRINTER_READY) && (gJobHeader.flags & JOBHDR_PRINTER_FORMAT_27) &&
        !(gJobHeader.flags & JOBHDR_TWO_BIT_DOTS) && IsRasterWidthDoubled(0))
        outputWidth *= 2;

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
    if (gPageCutMarkFlags & PAGEMARK_IN_JOB) {
        int apart = 0;
        gMarkRowBuffer = TakePageBuffer((uint32_t)a, &apart);
        if (apart) gPageCutMarkFlags |= PAGEMARK_ROW_APART;
        if (!gMarkRowBuffer) {
            ShowTextLine(0, IDS_CROP_MARKS_INHIBITED);
            gPageCutMarkFlags &= ~PAGEMARK_IN_JOB;
            gCutMarkSettings.flags &= ~CUTMARK_ACTIVE;
            gJobRecord.outputWidth -= (uint32_t)gPageMarkMarginPx[0];
            gJobRecord.outputLines -= (uint32_t)gPageMarkMarginPx[1];
            outputWidth = gJobRecord.outputWidth;
            outputLines = gJobRecord.outputLines;
            gPageMarkMarginPx[0] = gPageMarkMarginPx[1] = 0;
        }
    }
    if (gPageInkGroup[0] || (fedBack && gJobInkGroup[0])) {
        gInterleaveBuffer = TakePageBuffer((uint32_t)a, &gInterleaveApart);
        if (!gInterleaveBuffer) ShowTextLine(0, IDS_SIX_COLOR_INHIBITED);
    }

    ShowPageSizeTexts(printing, interpreted, offX, offY);

    // Colour row buffer, screening, offsets, display and output.
    if (ColorBlind && !gCalibrationMode && (!fedBack || (gJobHeader.flags & (JOBHDR_LAB | JOBHDR_PLATES_CONVERTED))) &&
        !gColorRowBuffers[1])
        EnsureColorRowBuffer(1, (uint32_t)outputWidth);
    if (printing && !StartJobScreening((int)outputWidth)) return 0;
    gPageOffsetPx[0] = offX > 0 ? offX : 0;
    gPageOffsetPx[1] = offY > 0 ? offY : 0;
    // The drivers place the page on the media by these.
    gOutputLeftOffsetPx = gPageOffsetPx[0];
    gOutputTopOffsetPx = gPageOffsetPx[1];
    if (gPageLeftSkipPixels < 0) gPageLeftSkipPixels = -gPageLeftSkipPixels;
    if (gPageTopSkipRows < 0) gPageTopSkipRows = -gPageTopSkipRows;
    gPagePrinting = printing;
    if (gDisplayMode && !fedBack && gMainWindow) {
        DWORD_PTR answer = 0;
        SendMessageTimeoutA(gMainWindow, WM_COMMAND, CMD_OPEN_JOB_DISPLAY, 0, SMTO_NORMAL, 1000, &answer);
    }
    if (printing && !gOutputJobOpen) {
        int opened = gOutputJobOpener ? gOutputJobOpener(0, 0) : OpenOutputJob(0, 0);
        if (!opened) return 0; // reported by the driver
        gOutputJobOpen = 1;
    }

    memset(&gBandPlaneRow, 0, sizeof gBandPlaneRow);
    int planes = gJobHeader.planes;
    gBandPlaneRow.step = (uint16_t)((kind & JOB_PLANAR_ROWS) || PackedLayoutPage() ? 1 : planes < 5 ? 4 : planes);
    gBandPlaneRow.pixelCount = (int32_t)(outputWidth - gPageMarkMarginPx[0]);
    int64_t rows = outputLines + gPageTopSkipRows;
    gProgressRowStep = (int32_t)((rows + 99) / 100);
    if (gProgressRowStep < 1) gProgressRowStep = 1;
    gSlugSkipRows = 0;
    return 1;
}

// Closes the output job of the pass when it is open.
void EndOutputJob(int failed) {
    if (gOutputJobOpen) {
        if (gOutputJobCloser) gOutputJobCloser(failed, gStopRequested);
        else CloseOutputJob(failed, gStopRequested);
    }
    gOutputJobOpen = 0;
    if (gRtlFileRun) gRtlFileOnly = 0;
    if (gDisplayMode) CloseDisplayFile();
}

// ---- band rendering ----

// Bilevel rows expanded to one byte per pixel: entry b holds the eight bytes
// (0 or 255, most significant bit first) of packed byte b.
static struct BitExpansionTable {
    uint8_t bytes[256][8];
    BitExpansionTable() {
        for (int b = 0; b < 256; b++)
            for (int i = 0; i < 8; i++) bytes[b][i] = (b & (0x80 >> i)) ? 255 : 0;
    }
} gBitExpansion;

void ExpandBitsToBytes(const uint8_t* packed, uint8_t* out, int count) {
    int whole = count / 8;
    for (int i = 0; i < whole; i++) memcpy(out + 8 * i, gBitExpansion.bytes[packed[i]], 8);
    if (count % 8) memcpy(out + 8 * whole, gBitExpansion.bytes[packed[whole]], (size_t)(count % 8));
}

// What stays the same for every row of one call; the slug rows and the
// page's own rows differ, so the route is planned again when the slug ends.
struct RowRoute {
    bool fromInterpreter, display, rgbOut, fedBack, extended, printerReady, halftoned, layoutPage;
    bool slugRows, plateFiles, bilevel, palette, rgbJob, rgbToTiffUnconverted, greyJob, greyOutput, lab;
    bool planarBase, marksInJob, toFile, separatedOnly, unscreenedFinish, expandBilevel, halveDots;
    bool invertInks, swapRedBlue, invertExtra, cmsOn, cmsRgbOut, dotsAgain, separatedBand;
    uint32_t bandFlags;
    int planes, spotCount, processCount;
};

static void PlanRowRoute(const BandBuffer* band, RowRoute* r) {
    uint32_t kind = gJobRecord.kind, flags = gJobHeader.flags, flags2 = gJobHeader.flags2;
    memset(r, 0, sizeof *r);
    r->fromInterpreter = (band->flags & BAND_FROM_INTERPRETER) != 0;
    r->display = gDisplayMode != 0;
    // A continuous-tone printer takes RGB rows: its item passes and its
    // composed layout pages too.
    r->rgbOut = (gJobOutputOverride.flags & 3) != 0;
    r->fedBack = (kind & JOB_FED_BACK) != 0;
    r->extended = gPageInkGroup[0] != 0;
    r->printerReady = (kind & JOB_PRINTER_READY) || PackedLayoutPage();
    r->halftoned = (flags2 & JOBHDR_HALFTONED) != 0;
    r->layoutPage = (kind & JOB_LAYOUT_PAGE) != 0;
    r->slugRows = (gSlugFlags & 2) != 0;
    r->plateFiles = (kind & JOB_PLATE_FILES) && !r->slugRows;
    r->bilevel = ((flags & JOBHDR_GREY) || (kind & JOB_GREY)) && gJobRecord.bitsPerPixel == 1 && !r->slugRows;
    r->palette = (kind & JOB_PALETTE) != 0;
    r->rgbJob = (flags & JOBHDR_RGB) && !r->slugRows && !r->display && !r->fedBack;
    // RGB data that go to a TIFF file unconverted.
    r->rgbToTiffUnconverted = !r->rgbOut && OutputType == OUTPUT_TIFF && !gTiffPrinterJob &&
                              (gConvertRun || (band->flags & BAND_TO_FILE));
    r->greyJob = (flags & JOBHDR_GREY) || ((kind & JOB_GREY) && !r->layoutPage);
    r->greyOutput = !r->display && !r->plateFiles && !r->fedBack && !r->slugRows &&
                    (r->rgbOut || gTiffPrinterJob || OutputType == OUTPUT_CT || OutputType == OUTPUT_RTL ||
                     OutputType == OUTPUT_PRINTER || (OutputType == OUTPUT_TIFF && (kind & JOB_RASTER)));
    r->lab = (flags & JOBHDR_LAB) && !r->slugRows;
    r->marksInJob = (gPageCutMarkFlags & PAGEMARK_IN_JOB) != 0;
    r->planarBase = (kind & JOB_PLANAR_ROWS) && !r->slugRows && !r->display &&
                    !(r->fedBack && gJobDataChannels < 5) && (r->marksInJob || r->rgbOut || r->fedBack);
    r->separatedOnly = (gSeparationOutputFlags & 2) != 0;
    r->toFile = !r->display && !r->separatedOnly && (gConvertRun || r->rgbOut || (band->flags & BAND_TO_FILE));
    r->unscreenedFinish = (Finish == FINISH_MATTE || Finish == FINISH_HALFTONE) && CMYK == MODE_CMYK && !gJobAntialias;
    r->expandBilevel = r->bilevel && (r->fedBack || gConvertRun || (band->flags & BAND_TO_FILE) ||
                                      (flags2 & JOBHDR_PLATE_SET));
    r->halveDots = r->display && (band->flags & BAND_DOTS_AGAIN) &&
                   (((flags2 & 2) && (flags & JOBHDR_PRINTER_FORMAT_27)) || ((flags2 & 4) && (flags & JOBHDR_TWO_BIT_DOTS)));
    r->invertInks = (kind & JOB_INVERTED_INKS) && !r->slugRows;
    r->swapRedBlue = ((kind & 0x510) == 0x410) || ((kind & 0x20110) == 0x20010);
    r->invertExtra = (flags2 & JOBHDR_CHANNEL_NAMES) && ExtraChannelPolarity;
    r->cmsOn = ColorBlind && !gColorBlindOffForRun;
    r->cmsRgbOut = r->cmsOn && r->rgbOut && gCmsLoaded && !(flags & JOBHDR_RGB_CONVERTED) && !gPreSeparatedJob &&
                   !(kind & (JOB_FED_BACK | JOB_LAYOUT_PAGE)) && TIFFCorrection;
    r->dotsAgain = (band->flags & BAND_DOTS_AGAIN) != 0;
    r->separatedBand = (band->flags & BAND_SEPARATED) != 0;
    r->bandFlags = band->flags;
    r->planes = gJobHeader.planes > 0 ? gJobHeader.planes : 1;
    r->spotCount = GetSpotProfileChannelCount(gPageInkGroup[0], gPageInkGroup[1], gPageInkGroup[2], gPageInkGroup[3]);
    r->processCount = r->extended ? gPageInkCount : 4;
}

// Grey rows: the channel count of the conversion. Colour management that
// finds no grey transform is off for the rest of the run (the setting itself
// is left alone). *blackOnly: the black-only transform serves the row.
static int GreyInkChannels(const RowRoute* r, bool* blackOnly) {
    *blackOnly = false;
    if (gTiffPrinterJob && !TIFFCorrection) return gPageInkCount;
    bool cms = ColorBlind && !gColorBlindOffForRun;
    *blackOnly = cms && !LeaveSolid && GetColorTransform(r->spotCount ? SLOT_GREY_SPOT_BLACK : SLOT_GREY_BLACK);
    if (cms && !*blackOnly &&
        (LeaveSolid || GreyDataConversion == GREY_TO_BLACK ||
         !GetColorTransform(r->spotCount ? SLOT_GREY_SPOT_INKS : SLOT_GREY_INKS)))
        gColorBlindOffForRun = 1;
    if (r->extended && !(ColorBlind && !gColorBlindOffForRun && *blackOnly)) return gPageInkCount;
    return *blackOnly ? 1 : 4;
}

// Channel pointers of an interleaved row at dst: C, M, Y, K always, the extra
// channels as far as `channels` reaches.
static void PointInterleaved(PlaneRow* row, uint8_t* dst, int channels) {
    for (int i = 0; i < 8; i++) row->channel[i] = i < 4 || i < channels ? dst + i : nullptr;
}

static int FailWith(UINT textId, UINT caption, int force) {
    ReportJobError((uint16_t)textId, (uint16_t)caption, force, 0);
    return 0;
}

// State of one call: the row's colour work and its byte count.
struct RowWork {
    uint32_t rowBytes;   // bytes of the row as written to a file or fed back
    bool bytes;          // the row holds one byte per sample (not packed bilevel)
    bool expanded;       // a bilevel row was expanded to bytes
    bool cmsRgb;         // RGB rows went through their transform
    bool cmsRgbOut;      // RGB output went through its transform
    bool cmsUsed;        // colour management served this row
    bool merged;         // spot channels were merged into the process inks (row saved)
    bool greyRow;
    bool rgbInPool;      // RGB pixels left for the band pool to convert (cmsRgb, 4 inks)
};

static bool RgbRowConvertsInPool(const PlaneRow* row, const RowRoute* r, bool markRow);

// Row preparation, the colour stage, ink padding, spot merging and RGB output
// of one row, in this order; false when a conversion failed.
static bool PrepareRow(BandBuffer* band, PlaneRow* row, const RowRoute* r, int line, bool markRow, RowWork* w,
                       PlaneRow* savedForMerge) {
    uint32_t kind = gJobRecord.kind;
    int count = row->pixelCount;
    // Inverted inks, red and blue, bilevel rows.
    if (r->invertInks && !markRow)
        InvertInterleaveInkRow(count, row->step, row->channel[0], row->channel[1], row->channel[2], row->channel[3],
                               nullptr, nullptr, nullptr, nullptr, nullptr, 0, 4);
    if (r->swapRedBlue && !((kind & 0x510) == 0x410 && markRow)) SwapRedBlue(row);
    w->bytes = !r->bilevel || markRow;
    if (r->bilevel && !markRow) {
        int packedBytes = (count + 7) / 8;
        // A plate set brings one plane per plate file: 0..7 the row's
        // channels, the spot plates after them. The expanded planes share
        // one work buffer (two row units), which holds 32 planes of a row; a
        // spot plate past them prints nothing.
        int bilevelPlanes = r->plateFiles && band->planeCount > r->planes ? band->planeCount : r->planes;
        if (bilevelPlanes > 8 && !(r->plateFiles && r->expandBilevel)) bilevelPlanes = 8;
        if (bilevelPlanes > 32) {
            for (int c = 32; c < bilevelPlanes && c < PLATE_SLOTS; c++) gPlateRead.row[c] = nullptr;
            bilevelPlanes = 32;
        }
        auto plane = [&](int c) -> uint8_t*& { return c < 8 ? row->channel[c] : gPlateRead.row[c]; };
        if ((kind & JOB_RASTER) && gJobHeader.photometric != 0)
            for (int c = 0; c < bilevelPlanes; c++)
                if (plane(c))
                    for (int i = 0; i < packedBytes; i++) plane(c)[i] = gInvertTable[plane(c)[i]];
        // The bits past the last pixel are no dots, whatever the file left in them.
        if (count & 7)
            for (int c = 0; c < bilevelPlanes; c++)
                if (plane(c)) plane(c)[packedBytes - 1] &= (uint8_t)(0xFF << (8 - (count & 7)));
        if (r->expandBilevel) {
            uint8_t* out = gRowWorkBuffers[2 + (line & 1)];
            for (int c = 0; c < bilevelPlanes; c++) {
                if (!plane(c)) continue;
                ExpandBitsToBytes(plane(c), out + (size_t)c * count, count);
                plane(c) = out + (size_t)c * count;
            }
            row->step = 1;
            if (!r->plateFiles) {
                uint8_t* blank = out + (size_t)count;
                memset(blank, 0, (size_t)count);
                int last = r->extended ? (gPageInkGroup[2] ? 7 : gPageInkGroup[1] ? 6 : 5) : 3;
                for (int c = 1; c <= last; c++) row->channel[c] = blank;
            }
            w->bytes = true;
            w->expanded = true;
        }
    }

    // The colour stage.
    bool paletteRow = r->palette && !markRow;
    bool rgbRow = r->rgbJob && !(markRow && !r->rgbOut) &&
                  !(r->rgbToTiffUnconverted && (RowBitsPerPixel() == 32 || paletteRow || (kind & JOB_TARGA)));
    // Bilevel rows keep their one plane (expanded or packed): no grey conversion.
    bool greyRow = r->greyJob && !markRow && r->greyOutput && !r->bilevel;
    bool labRow = r->lab && !markRow;
    bool planarRows = r->planarBase && !markRow;
    bool plateRow = r->plateFiles && !markRow;
    w->greyRow = greyRow;
    bool cmsRgbOut = r->cmsRgbOut;
    if (w->bytes && rgbRow && !r->rgbOut && !paletteRow && RgbRowConvertsInPool(row, r, markRow)) {
        w->cmsRgb = w->cmsUsed = w->rgbInPool = true;
        w->rowBytes = (uint32_t)count * 4;
        row->step = 3;
        PointInterleaved(row, row->channel[0], 3);
    } else if (w->bytes && ((rgbRow && !r->rgbOut) || paletteRow || greyRow || labRow || planarRows || plateRow)) {
        bool inPlace = RowBitsPerPixel() == 32 && !r->extended && !planarRows && !r->plateFiles;
        uint8_t* dst = inPlace ? row->channel[0] : gRowWorkBuffers[line & 1];
        int channels = 4;
        if (rgbRow && !r->rgbOut)
            w->cmsRgb = r->cmsOn && !gContonePrinter &&
                        GetColorTransform(r->spotCount ? SLOT_RGB_SPOT_INKS : SLOT_RGB_INKS);
        if (paletteRow && (!rgbRow || r->rgbOut)) {
            ExpandIndexedPlaneRowToRgb(row, dst);
            channels = 3;
        } else if (paletteRow) {
            ConvertIndexedPlaneRowToInks(row, dst, w->cmsRgb, gPageInkCount, 1);
            channels = gPageInkCount;
        } else if (rgbRow && !r->rgbOut) {
            int step = row->step == 4 ? RowBitsPerPixel() / 8 : row->step;
            ConvertRgbPlaneRowToInks(row, dst, step, w->cmsRgb, 0, (gJobHeader.flags2 & JOBHDR_NAMED_SPOTS) != 0,
                                     gPageInkCount, 1);
            channels = gPageInkCount;
        } else if (greyRow && !r->rgbOut) {
            bool blackOnly = false;
            int n = GreyInkChannels(r, &blackOnly);
            ConvertGreyPlaneRowToInks(row, dst, n);
            w->cmsUsed = blackOnly;
            channels = n == 1 ? 4 : n;
            w->rowBytes = gJobRecord.bytesPerRow * (uint32_t)channels;
        } else if (greyRow) {
            if (cmsRgbOut && !GetColorTransform(SLOT_GREY_RGB_OUT) && !GetColorTransform(SLOT_RGB_RGB_OUT))
                cmsRgbOut = false;
            ConvertGreyPlaneRowToRgb(row, dst, cmsRgbOut, 1);
            w->cmsRgbOut = cmsRgbOut;
            channels = 3;
        } else if (labRow) {
            if (!(gJobHeader.flags & JOBHDR_LAB_OFFSET)) OffsetLabPlaneRowAb(row);
            int ok;
            if (!r->display && !r->rgbOut && CMYK != MODE_RGB) {
                ok = ConvertLabPlaneRowToInks(row, dst, r->fedBack ? gJobDataChannels : gPageInkCount);
                if (ok && !r->fedBack) gJobHeader.flags |= JOBHDR_INKS_CONVERTED;
            } else {
                ok = ConvertLabPlaneRowToRgb(row, dst);
            }
            if (!ok) return false;
            channels = row->step;
            w->cmsUsed = true;
        } else if (planarRows) {
            // Rows fed back keep the channels the interpreter takes; the
            // others take the page's inks (channels beyond them are left out).
            int inks = r->fedBack ? gJobDataChannels : gPageInkCount;
            if (r->rgbOut && cmsRgbOut && !GetColorTransform(SLOT_CMYK_RGB_OUT)) cmsRgbOut = false;
            for (int c = inks; c < 8; c++) row->channel[c] = nullptr;
            InvertInterleaveInkRow(count, row->step, row->channel[0], row->channel[1], row->channel[2],
                                   row->channel[3], row->channel[4], row->channel[5], row->channel[6],
                                   row->channel[7], dst, r->rgbOut, inks);
            w->cmsRgbOut = r->rgbOut && cmsRgbOut;
            channels = r->rgbOut ? 3 : inks;
        } else {
            for (int slot = 8; slot < PLATE_SLOTS; slot++) gPlateRows[slot] = gPlateRead.row[slot];
            CombinePlateRow(row, dst, 1, r->extended);
            if ((gJobHeader.flags & JOBHDR_PLATES_CONVERTED) && !r->fedBack) gJobHeader.flags |= JOBHDR_INKS_CONVERTED;
            channels = gPageInkCount;
        }
        if (rgbRow && !r->rgbOut) w->cmsUsed = w->cmsRgb;
        row->step = (uint16_t)channels;
        PointInterleaved(row, dst, channels);
        if (!greyRow) w->rowBytes = (uint32_t)count * (uint32_t)channels;
    }

    // Ink padding and reduction.
    if (r->extended && !(kind & (JOB_LAYOUT_PAGE | JOB_PRINTER_READY)) && !r->halftoned && w->bytes &&
        row->step < gPageInkCount && !markRow && gInterleaveBuffer && !(band->flags & BAND_SEPARATED)) {
        bool interpreterSpots = gHostScreening && r->fromInterpreter;
        if (interpreterSpots && ColorBlind && !(gJobHeader.flags & JOBHDR_PLATES_CONVERTED) && r->spotCount) {
            gJobHeader.flags &= ~JOBHDR_INKS_CONVERTED;
            gColorManagedOnPage = 0;
        }
        if (!r->cmsOn || !w->cmsUsed || (gJobHeader.flags & (JOBHDR_LAB | JOBHDR_PLATES_CONVERTED)) ||
            (r->plateFiles && r->fedBack) || (interpreterSpots && !r->spotCount)) {
            InterleaveRowChannels(row, gInterleaveBuffer, gPageInkCount, row->step);
            w->rowBytes = (uint32_t)count * (uint32_t)gPageInkCount;
        }
    } else if (r->fedBack && gJobPlanesBelowInks && gInterleaveBuffer) {
        InterleaveRowChannels(row, gInterleaveBuffer, gJobDataChannels, row->step);
        w->rowBytes = (uint32_t)count * (uint32_t)gJobDataChannels;
    }
    if (r->fedBack && (gJobHeader.flags & JOBHDR_RGB) && r->planes > 3 &&
        (!(gJobHeader.flags2 & JOBHDR_NAMED_SPOTS) || r->display || !ColorBlind || gCalibrationMode) && !markRow) {
        if (gJobHeader.flags2 & JOBHDR_NAMED_SPOTS) MergeSpotChannelsToRgb(row, 3);
        else DropExtraChannels(row->channel[0], count, r->planes);
        row->step = 3;
        PointInterleaved(row, row->channel[0], 3);
        w->rowBytes = gJobRecord.outputWidth * 3;
    }

    // Spot channels merged into the process inks.
    if (!markRow && ((r->fedBack && !(gJobHeader.flags & JOBHDR_RGB) && gJobDataChannels < r->planes) ||
                     (!r->fedBack && r->processCount < r->planes)) && row->step > 4) {
        int n = r->fedBack ? gJobDataChannels : r->processCount;
        if (n < 4) n = 4;
        *savedForMerge = *row;
        MergeSpotChannelsToProcess(row, n);
        row->step = (uint16_t)n;
        for (int c = n; c < 8; c++) row->channel[c] = nullptr;
        row->channel[7] = nullptr;
        w->rowBytes = (uint32_t)count * (uint32_t)n;
        w->merged = true;
    }

    // RGB rows for an RGB output: the interpreter's 24-bit rows go as they
    // are, three bytes a pixel.
    if (r->rgbOut && rgbRow && !markRow && row->step == 4 && RowBitsPerPixel() == 24) {
        row->step = 3;
        PointInterleaved(row, row->channel[0], 3);
        w->rowBytes = (uint32_t)count * 3;
    }
    if (r->rgbOut && !rgbRow && !markRow && !paletteRow && !greyRow && !gPreSeparatedJob && !r->fedBack &&
        !r->layoutPage && !planarRows && !r->display) {
        bool managed = cmsRgbOut && GetColorTransform(SLOT_CMYK_RGB_OUT);
        if (!ConvertCmykPlaneRowToRgb(row, row->channel[0], managed, 0, 1)) return false;
        w->cmsRgbOut = managed;
        row->step = 3;
        PointInterleaved(row, row->channel[0], 3);
        w->rowBytes = (uint32_t)count * 3;
    }
    if (r->rgbOut && cmsRgbOut && row->step == 3 && !w->cmsRgbOut)
        w->cmsRgbOut = ConvertRgbPlaneRowToRgb(row->channel[0], count, 1) != 0;
    if (gTiffPrinterJob && TIFFCorrection &&
        !(kind & (JOB_PRESEPARATED_PASS | JOB_FED_BACK | JOB_PASS_MARK | JOB_LAYOUT_PAGE)) &&
        ((!(gJobHeader.flags & JOBHDR_INKS_CONVERTED) && !gPageColorManaged) || !(gJobHeader.flags & JOBHDR_BOTH)) &&
        !r->slugRows && !markRow && w->bytes) {
        if (!ConvertBandRowsToInks(row, w->cmsRgb || w->cmsRgbOut, greyRow, 0)) return false;
    }
    return true;
}

static int WriteToFile(BandBuffer* band, PlaneRow* row, const RowRoute* r, RowWork* w, int line, bool markRow) {
    uint32_t kind = gJobRecord.kind;
    if (w->cmsRgb) gJobHeader.flags |= JOBHDR_INKS_CONVERTED;
    if (w->cmsRgbOut) gJobHeader.flags |= JOBHDR_RGB_CONVERTED;
    PlaneRow saved = *row;
    if (r->marksInJob && (gContonePrinter || gTiffPrinterJob) && gMarkRowBuffer) {
        bool rgb = gContonePrinter || (kind & (JOB_TARGA | JOB_PAGE_DESCRIPTION)) || gJobRecord.bitsPerPixel == 32;
        PlaneRow marked = *row;
        // A mark row of an RGB output (its job rows made RGB) is RGB too.
        int step = markRow && r->rgbOut ? 3 : row->step;
        bool additive = rgb && step == 3; // an RGB row's blank is white
        memset(gMarkRowBuffer, additive ? 255 : 0, (size_t)gJobRecord.outputWidth * step);
        PointInterleaved(&marked, gMarkRowBuffer, step);
        marked.step = (uint16_t)step;
        marked.pixelCount = (int32_t)gJobRecord.outputWidth;
        StampCutMarksInJobBand(&marked, &gCutMarkSettings, markRow ? nullptr : row, (int32_t)gJobRecord.outputWidth,
                               line, additive ? MARKFMT_RGB | 3u : (uint32_t)step);
        *row = marked;
    }
    if (MirrorImage && gLayoutRunState != 1 && !(kind & (JOB_PRESEPARATED_PASS | JOB_PASS_MARK)))
        MirrorRow(row->pixelCount, row->step, row->channel[0], row->channel[1], row->channel[2], row->channel[3],
                  row->channel[4], row->channel[5], row->channel[6], row->channel[7], 0, gPageInkCount,
                  gContonePrinter);
    int ok = gRasterFileBandWriter ? gRasterFileBandWriter(band, row)
             : WriteRasterFileBand  ? WriteRasterFileBand(band, row) : -1;
    *row = saved;
    if (w->cmsRgb || w->cmsRgbOut) gJobHeader.flags &= ~(JOBHDR_INKS_CONVERTED | JOBHDR_RGB_CONVERTED);
    if (ok == -1) return FailWith(IDS_NO_OUTPUT_DESTINATION, CAPTION_OPENING_FILE, 0);
    return ok ? 1 : FailWith(IDS_WRITE_ERROR, CAPTION_OPENING_FILE, 1);
}

// What FinishPrinterRow does of a row: all of it, the steps before the
// screening (the screening is done apart), or those after it.
enum RowSteps { ROW_ALL_STEPS, ROW_UNTIL_SCREENING, ROW_AFTER_SCREENING };
static int FinishPrinterRow(PlaneRow* row, const RowRoute* r, RowWork* w, int line, bool markRow, bool packed,
                            bool noScreen, RowSteps steps = ROW_ALL_STEPS);

static int WriteToPrinter(PlaneRow* row, const RowRoute* r, RowWork* w, int line, bool markRow) {
    uint32_t kind = gJobRecord.kind;
    bool packed = r->bilevel && !w->expanded && !markRow;
    if (r->bilevel && !r->plateFiles && !markRow && !r->marksInJob && !r->slugRows) {
        // The single plane prints on black; C, M and Y take a blank row.
        uint8_t* blank = w->expanded ? row->channel[1] : gRowWorkBuffers[2 + (line & 1)];
        if (!w->expanded) memset(blank, 0, ((size_t)row->pixelCount + 7) / 8);
        row->channel[3] = row->channel[0];
        row->channel[0] = row->channel[1] = row->channel[2] = blank;
    }
    bool noScreen = (packed && !r->slugRows) || (r->halftoned && !r->dotsAgain) ||
                    (r->separatedBand && gJobRecord.bitsPerPixel == 1);
    if (!(kind & (JOB_LAYOUT_PAGE | JOB_PRINTER_READY)) && !r->halftoned && !noScreen && !markRow &&
        !ConvertBandRowsToInks(row, w->cmsRgb || w->cmsRgbOut, w->greyRow, 0))
        return 0;
    return FinishPrinterRow(row, r, w, line, markRow, packed, noScreen);
}

// The printer road of a row after its colour conversion: cut marks,
// mirroring, screening and the driver.
static int FinishPrinterRow(PlaneRow* row, const RowRoute* r, RowWork* w, int line, bool markRow, bool packed,
                            bool noScreen, RowSteps steps) {
    uint32_t kind = gJobRecord.kind;
    if (steps != ROW_AFTER_SCREENING && r->marksInJob && gMarkRowBuffer) {
        // The row takes its place between the mark bands of the blank mark
        // row; rows on the 12-bit road keep their 16-bit planar samples.
        bool separated = r->separatedBand || (r->plateFiles && gFastSeparationsOn);
        bool wide = (row->state & PLANEROW_16BIT) != 0;
        bool planar = noScreen || separated || row->step == 1 || wide;
        uint32_t width = gJobRecord.outputWidth;
        PlaneRow marked = *row;
        // Each row starts from a blank background (the previous row's pixels go).
        if (planar) {
            size_t plane = noScreen ? ((size_t)width + 7) / 8 : (size_t)width * (wide ? 2 : 1);
            memset(gMarkRowBuffer, 0, plane * 8);
            for (int c = 0; c < 8; c++) marked.channel[c] = row->channel[c] ? gMarkRowBuffer + c * plane : nullptr;
        } else {
            memset(gMarkRowBuffer, 0, (size_t)width * row->step);
            PointInterleaved(&marked, gMarkRowBuffer, row->step);
        }
        marked.pixelCount = (int32_t)width;
        uint32_t format = planar ? (noScreen ? MARKFMT_1BIT : MARKFMT_PLANAR) | (uint32_t)gPageInkCount
                                 : (uint32_t)row->step;
        StampCutMarksInJobBand(&marked, &gCutMarkSettings, markRow ? nullptr : row, (int32_t)width, line - 1, format,
                               wide);
        *row = marked;
    }
    if (steps != ROW_AFTER_SCREENING && !r->printerReady && !r->halftoned && MirrorImage &&
        gLayoutRunState != 1) {
        if (row->state & PLANEROW_16BIT)
            MirrorRow16(row->pixelCount, row->step, (uint16_t*)row->channel[0], (uint16_t*)row->channel[1],
                        (uint16_t*)row->channel[2], (uint16_t*)row->channel[3], (uint16_t*)row->channel[4],
                        (uint16_t*)row->channel[5], (uint16_t*)row->channel[6], (uint16_t*)row->channel[7],
                        gPageInkCount);
        else
            MirrorRow(row->pixelCount, row->step, row->channel[0], row->channel[1], row->channel[2],
                      row->channel[3], row->channel[4], row->channel[5], row->channel[6], row->channel[7], noScreen,
                      gPageInkCount, 0);
    }
    if (steps == ROW_UNTIL_SCREENING) return 1;
    int screened = steps == ROW_AFTER_SCREENING ? 1 : 0;
    if (steps == ROW_ALL_STEPS && !noScreen && !r->halftoned && (!r->printerReady || r->bandFlags)) {
        if (!gContoneRendering || Finish == FINISH_NORMAL) {
            int32_t finish = Finish;
            if ((Finish == FINISH_MATTE || Finish == FINISH_HALFTONE) &&
                (JobHasFourBitDots() || JobHasTwoBitDots()))
                Finish = FINISH_SMOOTH;
            bool leave = (Finish == FINISH_MATTE || Finish == FINISH_HALFTONE) && CMYK == MODE_CMYK && !gJobAntialias;
            if (!leave) {
                ScreenBandRow(row);
                screened = 1;
            }
            Finish = finish;
        } else if (!(kind & JOB_LAYOUT_PAGE)) {
            PackRowToNibbles(row);
            screened = 1;
        }
    }
    int packedFlag = packed || (r->printerReady && !w->merged &&
                                !((gJobHeader.flags & JOBHDR_FOUR_BIT_DOTS) && !gContoneRendering));
    int unexpanded = noScreen && !w->expanded;
    int slug = r->slugRows ? 1 : 0;
    int printerReady = r->printerReady ? 1 : 0;
    int ok = gPrinterBandWriter ? gPrinterBandWriter(row, slug, printerReady, packedFlag, unexpanded, 0, screened)
                                : WritePrinterBand(row, slug, printerReady, packedFlag, unexpanded, 0, screened);
    return ok; // a failed write is reported by the driver
}

// The job records and band of the page while its slug rows are produced.
struct SlugState {
    bool active;
    uint32_t kind, outputWidth, bytesPerRow, pixelWidth, lines, flags, flags2;
    int16_t bitsPerPixel, planes;
    uint16_t step;
    int32_t leftSkip, finish;
    BandBuffer band;
    uint8_t* buffer;
};

// Makes the page the slug's layout page while its slug rows are produced.
static void BeginSlugRows(BandBuffer* band, SlugState* s, int64_t* skip) {
    s->active = true;
    s->kind = gJobRecord.kind;
    s->outputWidth = gJobRecord.outputWidth;
    s->bytesPerRow = gJobRecord.bytesPerRow;
    s->pixelWidth = gJobRecord.pixelWidth;
    s->lines = gJobRecord.lines;
    s->bitsPerPixel = gJobRecord.bitsPerPixel;
    s->planes = gJobHeader.planes;
    s->flags = gJobHeader.flags;
    s->flags2 = gJobHeader.flags2;
    s->step = gBandPlaneRow.step;
    s->leftSkip = gPageLeftSkipPixels;
    s->finish = Finish;
    s->band = *band;
    gJobRecord.kind = JOB_LAYOUT_PAGE;
    gJobRecord.pixelWidth = gJobRecord.outputWidth;
    // The strip's rows are the composed page's, however few the job's own.
    if (gJobRecord.lines < (uint32_t)gSlugHeightPx) gJobRecord.lines = (uint32_t)gSlugHeightPx;
    bool extended = gPageInkGroup[0] != 0;
    gJobRecord.bytesPerRow = gJobRecord.outputWidth * (extended ? 8 : 4);
    gJobRecord.bitsPerPixel = (int16_t)(extended ? 8 * gPageInkCount : 32);
    gJobHeader.planes = 4;
    gBandPlaneRow.step = (uint16_t)(extended ? gPageInkCount : 4);
    if (gJobOutputOverride.flags & 3) {
        // A continuous-tone printer's page: the slug rows are composed as RGB.
        gJobRecord.bytesPerRow = gJobRecord.outputWidth * 3;
        gJobRecord.bitsPerPixel = 24;
        gJobHeader.planes = 3;
        gBandPlaneRow.step = 3;
    }
    gJobHeader.flags2 &= ~JOBHDR_DEEP;
    gPageLeftSkipPixels = 0;
    int32_t first = band->firstLine;
    memset(band, 0, sizeof *band);
    band->firstLine = first;
    band->size = gJobRecord.bytesPerRow;
    band->data = band->cursor = s->buffer;
    band->planeCount = 1;
    band->flags = 0; // the rows are composed one at a time as the reader asks for them
    *skip -= gCropTopRows;
    gJobHeader.flags &= ~(JOBHDR_PACKBITS | JOBHDR_LZW | JOBHDR_PALETTE_RUNS | JOBHDR_JPEG);
    if (Finish == FINISH_MATTE || Finish == FINISH_HALFTONE) Finish = FINISH_DRAFT;
}

// Puts the page back after its slug rows.
static void EndSlugRows(BandBuffer* band, SlugState* s, int64_t* skip) {
    for (int c = 0; c < 8; c++) gBandPlaneRow.channel[c] = nullptr;
    int32_t line = band->firstLine;
    gJobRecord.kind = s->kind;
    gJobRecord.outputWidth = s->outputWidth;
    gJobRecord.bytesPerRow = s->bytesPerRow;
    gJobRecord.pixelWidth = s->pixelWidth;
    gJobRecord.lines = s->lines;
    gJobRecord.bitsPerPixel = s->bitsPerPixel;
    gJobHeader.planes = s->planes;
    gJobHeader.flags = s->flags;
    gJobHeader.flags2 = s->flags2;
    gBandPlaneRow.step = s->step;
    gPageLeftSkipPixels = s->leftSkip;
    Finish = s->finish;
    *band = s->band;
    band->firstLine = line;
    band->lineOffset = -line;
    if (FreeSlugItemBuffer) FreeSlugItemBuffer(s->buffer);
    else free(s->buffer);
    s->buffer = nullptr;
    s->active = false;
    gSlugFlags &= ~2;
    gSlugSkipRows = gSlugHeightPx;
    *skip += gCropTopRows;
}

// ---- rows through the band pool ----

// Plain CMYK rows on the printer road go through the band pool in batches.
// The row loop copies each row's pixels into a slot of the batch it fills
// and hands full batches to the screen thread of the pool, which has the
// pool's workers convert them (colour and ink corrections, a row per item,
// the batches behind while it screens one), then mirrors and diffuses their rows
// in order. The band thread meanwhile goes on with its rows and writes the
// screened batches in order, so rows reach the driver and the screen in
// their order and the dots are the band thread's own. The rows are copies:
// they go on past their band, and the page's last band writes them all.
// Where the screening cannot be taken apart (another finish, a tool that
// watches the screening) the band thread finishes the converted rows one by
// one; pages with cut marks keep every row on the band thread.
enum { POOL_BATCH_ROWS_MAX = 64, POOL_BATCHES = 8 };

enum BatchState { BATCH_FREE, BATCH_FULL, BATCH_SCREENED };

struct PoolRow {
    PlaneRow row;   // the row as handed to the conversion, then as it left it
    RowWork work;   // the row's work record
    RowRoute route; // the route it was planned by
    int line;
};

struct RowBatch {
    int count;
    bool apart;                  // the screen thread screens its rows
    bool converted;              // its rows are converted (the screen thread's own mark)
    std::atomic<int> state;      // BatchState
    PoolRow rows[POOL_BATCH_ROWS_MAX];
    BandWorkerAreas areas[POOL_BATCH_ROWS_MAX]; // each row's 16-bit area
    uint8_t* source[POOL_BATCH_ROWS_MAX];       // each row's 8-bit pixels
};

static struct {
    bool on;                 // the page's plain rows go through the pool
    int width;               // pixels a slot holds
    int batchRows;           // rows per batch
    int fill;                // batch the row loop fills
    int write;               // next batch to write
    RowBatch* batch[POOL_BATCHES];
    uint8_t* memory;         // every slot and colour buffer
    BandWorkerAreas* colour; // per worker: its colour work buffer
    HANDLE screenThread;
    HANDLE fullEvent;        // auto-reset: a batch was handed on (or the thread is to end)
    HANDLE screenedEvent;    // auto-reset: a batch was screened
    std::atomic<int> quit;
} gRowPool;

// The batches the pool converts at one time, their rows one item each.
struct ConversionJob {
    int batches;
    RowBatch* batch[POOL_BATCHES];
    int firstItem[POOL_BATCHES + 1]; // item of each batch's first row; [batches]: the item count
};

// A pool item: one row converted on a worker, the band thread's conversion
// in the worker's colour buffer and the row's own 16-bit area.
static void ConvertPoolRow(void* context, int item, int worker) {
    const ConversionJob* job = (const ConversionJob*)context;
    int b = 0;
    while (item >= job->firstItem[b + 1]) b++;
    RowBatch* batch = job->batch[b];
    int i = item - job->firstItem[b];
    PoolRow& p = batch->rows[i];
    BandWorkerAreas areas = batch->areas[i];
    areas.colour = gRowPool.colour[worker].colour;
    areas.colourPixels = gRowPool.colour[worker].colourPixels;
    SetBandWorkerAreas(&areas);
    if (p.work.rgbInPool) {
        // The RGB pixels become four inks in the worker's colour buffer, then
        // in the row's slot.
        uint8_t* slot = batch->source[i];
        size_t bytes = (size_t)p.row.pixelCount * 4;
        ConvertRgbPlaneRowToInks(&p.row, areas.colour, 3, 1, 0, 0, 4, 1);
        memcpy(slot, areas.colour, bytes);
        p.row.step = 4;
        for (int c = 0; c < 4; c++) p.row.channel[c] = slot + c;
        p.work.rgbInPool = false;
    }
    ConvertBandRowsToInks(&p.row, p.work.cmsRgb || p.work.cmsRgbOut, 0, 0);
    SetBandWorkerAreas(nullptr);
}

// Hands the pool every handed-on batch from ring position `first` on that is
// not converted yet; false when there was none.
static bool StartConversions(int first, ConversionJob* job) {
    job->batches = 0;
    job->firstItem[0] = 0;
    for (int k = 0; k < POOL_BATCHES - 1; k++) {
        RowBatch* batch = gRowPool.batch[(first + k) % POOL_BATCHES];
        if (batch->state.load() != BATCH_FULL) break;
        if (batch->converted) continue;
        job->batch[job->batches] = batch;
        job->firstItem[job->batches + 1] = job->firstItem[job->batches] + batch->count;
        job->batches++;
    }
    if (!job->batches) return false;
    RunBandPoolBatch(ConvertPoolRow, job, job->firstItem[job->batches]);
    return true;
}

// The screening FinishPrinterRow would give a row of a batch taken apart:
// its mirror image, then the error diffusion.
static void ScreenPoolRow(PoolRow& p) {
    if (MirrorImage && gLayoutRunState != 1)
        MirrorRow16(p.row.pixelCount, p.row.step, (uint16_t*)p.row.channel[0], (uint16_t*)p.row.channel[1],
                    (uint16_t*)p.row.channel[2], (uint16_t*)p.row.channel[3], (uint16_t*)p.row.channel[4],
                    (uint16_t*)p.row.channel[5], (uint16_t*)p.row.channel[6], (uint16_t*)p.row.channel[7],
                    gPageInkCount);
    ScreenRowErrorDiffusion(&p.row);
}

// The screen thread: batches in their order; the batches handed on after
// the one it screens are converted on the workers meanwhile.
static DWORD WINAPI PoolScreenThread(LPVOID) {
    ConversionJob job;
    for (int n = 0;; n = (n + 1) % POOL_BATCHES) {
        RowBatch* batch = gRowPool.batch[n];
        while (batch->state.load() != BATCH_FULL) {
            if (gRowPool.quit.load()) return 0;
            WaitForSingleObject(gRowPool.fullEvent, INFINITE);
        }
        if (!batch->converted && StartConversions(n, &job)) {
            WaitBandPoolBatch();
            for (int b = 0; b < job.batches; b++) job.batch[b]->converted = true;
        }
        bool started = StartConversions((n + 1) % POOL_BATCHES, &job);
        if (batch->apart)
            for (int i = 0; i < batch->count; i++) ScreenPoolRow(batch->rows[i]);
        if (started) {
            WaitBandPoolBatch();
            for (int b = 0; b < job.batches; b++) job.batch[b]->converted = true;
        }
        batch->converted = false;
        batch->state = BATCH_SCREENED;
        SetEvent(gRowPool.screenedEvent);
    }
}

// Frees the page's pool memory and ends the screen thread and the workers.
static void EndPoolRows(void) {
    if (gRowPool.screenThread) {
        gRowPool.quit = 1;
        SetEvent(gRowPool.fullEvent);
        WaitForSingleObject(gRowPool.screenThread, INFINITE);
        CloseHandle(gRowPool.screenThread);
    }
    if (gRowPool.fullEvent) CloseHandle(gRowPool.fullEvent);
    if (gRowPool.screenedEvent) CloseHandle(gRowPool.screenedEvent);
    StopBandPool();
    free(gRowPool.memory);
    for (RowBatch* b : gRowPool.batch) delete b;
    free(gRowPool.colour);
    gRowPool.on = false;
    gRowPool.width = gRowPool.batchRows = gRowPool.fill = gRowPool.write = 0;
    for (RowBatch*& b : gRowPool.batch) b = nullptr;
    gRowPool.memory = nullptr;
    gRowPool.colour = nullptr;
    gRowPool.screenThread = gRowPool.fullEvent = gRowPool.screenedEvent = nullptr;
    gRowPool.quit = 0;
}

// Sets up the pool's batches for rows of `width` pixels; false (the band
// thread does every row) with one worker asked for, or when memory or
// threads are short.
static bool BeginPoolRows(int width) {
    if (gRowPool.on && gRowPool.width >= width) return true;
    EndPoolRows();
    if (gBandPoolThreads == 1 || width <= 0 || !StartBandPool()) return false;
    int workers = BandPoolWorkers();
    size_t sourceBytes = ((size_t)width * 4 + 63) & ~(size_t)63;
    size_t wideBytes = (WideRowBufferBytesFor(width, 4) + 63) & ~(size_t)63;
    size_t slotBytes = sourceBytes + wideBytes;
    size_t colourBytes = ((size_t)width * 9 + 63) & ~(size_t)63;
    // Short batches keep the stages close behind one another, but every
    // batch wakes every worker and the screen thread (each wake-up a server
    // round trip under Wine, which on a text page cost more than four rows'
    // conversion): eight rows for every worker, within 32 MB of slots.
    size_t rows = 8 * (size_t)workers;
    if (rows < 8) rows = 8;
    if (rows > POOL_BATCH_ROWS_MAX) rows = POOL_BATCH_ROWS_MAX;
    while (rows > 2 && POOL_BATCHES * rows * slotBytes > ((size_t)32 << 20)) rows--;
    size_t total = POOL_BATCHES * rows * slotBytes + (size_t)workers * colourBytes + 64;
    gRowPool.memory = (uint8_t*)malloc(total);
    bool ok = gRowPool.memory != nullptr;
    for (RowBatch*& b : gRowPool.batch) ok = (b = new (std::nothrow) RowBatch()) != nullptr && ok;
    gRowPool.colour = (BandWorkerAreas*)calloc((size_t)workers, sizeof(BandWorkerAreas));
    gRowPool.fullEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    gRowPool.screenedEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    gRowPool.quit = 0;
    if (ok && gRowPool.colour && gRowPool.fullEvent && gRowPool.screenedEvent)
        gRowPool.screenThread = CreateThread(nullptr, 0, PoolScreenThread, nullptr, 0, nullptr);
    if (!gRowPool.screenThread) {
        EndPoolRows();
        return false;
    }
    uint8_t* at = (uint8_t*)(((uintptr_t)gRowPool.memory + 63) & ~(uintptr_t)63);
    for (RowBatch* b : gRowPool.batch)
        for (size_t i = 0; i < rows; i++) {
            b->source[i] = at;
            b->areas[i].wide = at + sourceBytes;
            b->areas[i].wideBytes = wideBytes;
            at += slotBytes;
        }
    for (int w = 0; w < workers; w++) {
        gRowPool.colour[w].colour = at;
        gRowPool.colour[w].colourPixels = (uint32_t)width;
        at += colourBytes;
    }
    gRowPool.on = true;
    gRowPool.width = width;
    gRowPool.batchRows = (int)rows;
    return true;
}

// Whether the pool converts this row: 8-bit CMYK pixels side by side on the
// printer road, with nothing but the CMYK conversion and the corrections
// between the row loop and the screening.
static bool PoolTakesRow(const PlaneRow* row, const RowRoute* r, const RowWork* w, bool markRow) {
    uint32_t kind = gJobRecord.kind;
    // Cut marks are stamped by the row loop's own state: those rows stay on the band thread.
    if (!gRowPool.on || markRow || r->marksInJob || r->bilevel || r->halftoned || r->separatedBand || r->slugRows || r->lab ||
        r->plateFiles || r->extended || r->fedBack || w->greyRow || w->merged || w->expanded || gPageInkCount != 4 ||
        (kind & (JOB_LAYOUT_PAGE | JOB_PRINTER_READY | JOB_PLANAR_ROWS)) || (row->state & PLANEROW_16BIT))
        return false;
    int step = w->rgbInPool ? 3 : 4;
    if (row->step != step || !row->channel[0] || row->pixelCount <= 0 || row->pixelCount > gRowPool.width) return false;
    for (int c = 1; c < step; c++)
        if (row->channel[c] != row->channel[0] + c) return false;
    for (int c = 4; c < 8; c++)
        if (row->channel[c]) return false;
    return true;
}

// Whether an RGB row with its colour-managed conversion to four inks goes to
// the pool unconverted: the workers convert it (the RGB image transform, as
// the band thread would) before its corrections. Only where the pool takes
// the converted row as it is.
static bool RgbRowConvertsInPool(const PlaneRow* row, const RowRoute* r, bool markRow) {
    int step = row->step == 4 ? RowBitsPerPixel() / 8 : row->step;
    if (!gRowPool.on || !r->cmsOn || gContonePrinter || gTiffPrinterJob || r->spotCount || r->display ||
        r->toFile || (gJobHeader.flags2 & JOBHDR_NAMED_SPOTS) || step != 3 || !gPagePrinting)
        return false;
    RowWork w{};
    w.rgbInPool = true;
    PlaneRow rgb = *row;
    rgb.step = 3;
    for (int c = 3; c < 8; c++) rgb.channel[c] = nullptr;
    if (row->channel[1] != row->channel[0] + 1 || row->channel[2] != row->channel[0] + 2 ||
        !PoolTakesRow(&rgb, r, &w, markRow))
        return false;
    return GetColorTransform(SLOT_RGB_INKS) != 0;
}

// Writes the next batch when it is screened (waiting for it with `wait`);
// false when the driver failed (the rest of the batch is dropped, *wrote
// tells whether a batch was taken).
static bool WriteNextBatch(bool wait, bool* wrote) {
    RowBatch* batch = gRowPool.batch[gRowPool.write];
    *wrote = false;
    if (batch->state.load() == BATCH_FREE) return true;
    while (batch->state.load() != BATCH_SCREENED) {
        if (!wait) return true;
        WaitForSingleObject(gRowPool.screenedEvent, INFINITE);
    }
    bool ok = true;
    for (int i = 0; i < batch->count && ok && !gStopRequested; i++) {
        PoolRow& p = batch->rows[i];
        ok = FinishPrinterRow(&p.row, &p.route, &p.work, p.line, false, false, false,
                              batch->apart ? ROW_AFTER_SCREENING : ROW_ALL_STEPS) != 0;
    }
    batch->count = 0;
    batch->state = BATCH_FREE;
    gRowPool.write = (gRowPool.write + 1) % POOL_BATCHES;
    *wrote = true;
    return ok;
}

// Hands the batch being filled on and writes what is screened; `last`: the
// rows stop here, every batch is written before it returns. False when a
// row failed (every batch is then dropped).
static bool FlushPoolRows(bool last) {
    RowBatch* filling = gRowPool.batch[gRowPool.fill];
    if (filling->count) {
        filling->state = BATCH_FULL;
        SetEvent(gRowPool.fullEvent);
        gRowPool.fill = (gRowPool.fill + 1) % POOL_BATCHES;
    }
    bool ok = true, wrote = true;
    // Writes what is ready; waits while the batch to fill next is not free,
    // or for every batch at the end.
    while (ok && wrote) {
        RowBatch* next = gRowPool.batch[gRowPool.fill];
        bool wait = last || next->state.load() != BATCH_FREE;
        ok = WriteNextBatch(wait, &wrote);
    }
    if (!ok || (last && gRowPool.batch[gRowPool.write]->state.load() != BATCH_FREE)) {
        // The pool's rows after a failure are dropped once the screen thread is through them.
        for (int k = 0; k < POOL_BATCHES; k++) {
            RowBatch* batch = gRowPool.batch[(gRowPool.write + k) % POOL_BATCHES];
            while (batch->state.load() == BATCH_FULL) WaitForSingleObject(gRowPool.screenedEvent, 100);
            batch->count = 0;
            batch->state = BATCH_FREE;
        }
        gRowPool.write = gRowPool.fill;
        ok = false;
    }
    return ok;
}

// Puts a row into the batch being filled (its pixels copied into the slot);
// hands the batch on when it is full. False when a row failed.
static bool AddPoolRow(const PlaneRow* row, const RowRoute* r, const RowWork* w, int line) {
    // The screening is taken apart where FinishPrinterRow would only mirror and diffuse.
    bool apart = Finish == FINISH_NORMAL && !gScreenRowObserver && gHostScreeningNormal && !gTiffPrinterJob;
    RowBatch* batch = gRowPool.batch[gRowPool.fill];
    if (batch->count && batch->apart != apart && !FlushPoolRows(true)) return false;
    batch = gRowPool.batch[gRowPool.fill];
    int i = batch->count++;
    batch->apart = apart;
    PoolRow& p = batch->rows[i];
    int step = w->rgbInPool ? 3 : 4;
    memcpy(batch->source[i], row->channel[0], (size_t)row->pixelCount * step);
    p.row = *row;
    for (int c = 0; c < 4; c++) p.row.channel[c] = c < step ? batch->source[i] + c : nullptr;
    p.work = *w;
    p.route = *r;
    p.line = line;
    if (batch->count == gRowPool.batchRows) return FlushPoolRows(false);
    return true;
}

int RenderBand(BandBuffer* band, BandBuffer** buffers) {
    uint8_t** dataBuffers = (uint8_t**)buffers;
    PlaneRow* row = &gBandPlaneRow;

    // Set-up.
    if (gProgressRowStep < 1) gProgressRowStep = 1;
    int32_t progress = gProgressRowStep - (band->firstLine > 0 ? band->firstLine % gProgressRowStep : 0);
    int64_t endLine = (int64_t)gPageTopSkipRows + gJobRecord.outputLines;
    int64_t skip = (int64_t)gPageTopSkipRows + gSlugSkipRows - band->firstLine;
    if (!gDisplayMode && (gJobOutputOverride.flags & 3) && !(band->flags & BAND_TO_FILE) &&
        !(gJobRecord.kind & JOB_FED_BACK))
        band->flags |= BAND_TO_FILE;
    // An interpreter band must hold whole rows, and at least one while the page wants rows.
    if (band->flags & BAND_FROM_INTERPRETER) {
        uint32_t rowBytes = gJobRecord.bytesPerRow;
        if (gJobRecord.state & JOBSTATE_PACKED_ROWS) rowBytes = (rowBytes + 7) / 8;
        bool wanted = band->firstLine < endLine;
        if (rowBytes == 0 || (wanted && (!band->data || band->available <= 0)) ||
            (band->available > 0 && (uint32_t)band->available % rowBytes))
            return FailWith(IDS_BAND_NOT_DELIVERED, CAPTION_OPENING_FILE, 0);
    }
    SlugState slug{};
    if (gSlugFlags & 2) {
        slug.buffer = AllocSlugItemBuffer ? AllocSlugItemBuffer(gCurrentLayoutItem, (int32_t)gJobRecord.outputWidth)
                                          : nullptr;
        if (!slug.buffer) {
            gSlugFlags &= ~2;
            return FailWith(IDS_JOB_TITLE_ERROR, CAPTION_MEMORY, 0);
        }
    }
    if (!gJobHeader.decoder) {
        int ok = 1;
        if (gJobRecord.kind & JOB_TARGA) ok = BuildStripTable(band, &gJobHeader, dataBuffers);
        else if (gJobHeader.flags & JOBHDR_LZW) ok = CreateLzwDecoder(&gJobHeader);
        else if (gJobHeader.flags & JOBHDR_JPEG) ok = gJobHeader.jpegDecoder != nullptr;
        if (!ok) {
            if (slug.buffer) (FreeSlugItemBuffer ? FreeSlugItemBuffer(slug.buffer) : free(slug.buffer));
            return FailWith(IDS_MEMORY_ALLOCATION_ABORT, CAPTION_MEMORY, 0);
        }
    }
    void* decoder = (gJobHeader.flags & JOBHDR_JPEG) ? gJobHeader.jpegDecoder : nullptr;
    if (slug.buffer) BeginSlugRows(band, &slug, &skip);
    RowRoute route;
    PlanRowRoute(band, &route);
    // The printer road's rows share the band pool.
    if (gPagePrinting && !route.display && !route.toFile && !route.fedBack && (!gRowPool.on || gRowPool.width < (int)gJobRecord.outputWidth))
        BeginPoolRows((int)gJobRecord.outputWidth);

    // Rows.
    bool failed = false;
    while (!failed && !gStopRequested && band->firstLine < endLine) {
        if (gAbortRequested) {
            gStopRequested = 1;
            gAbortRequested = 0;
            break;
        }
        int line = band->firstLine;
        // Slug rows are made in the slug buffer: the job's buffers keep its data.
        uint8_t* slugBuffers[1] = {slug.buffer};
        if (!ReadRasterRows(band, row, slug.active ? slugBuffers : dataBuffers, &gCutMarkSettings, decoder)) {
            if (!route.fromInterpreter) failed = !FailWith(IDS_READ_ERROR, CAPTION_OPENING_FILE, 1);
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
        bool markRow = route.marksInJob && (gCutMarkSettings.flags & CUTMARK_MARK_ROW);
        row->state &= ~PLANEROW_16BIT;
        uint16_t step = row->step;
        int32_t pixels = row->pixelCount;
        if ((gJobHeader.flags2 & JOBHDR_DEEP) && !markRow)
            ReduceRow16To8(row, route.planes, gJobHeader.bitsPerPlane[0], gJobHeader.byteOrder);
        if (route.invertExtra)
            InvertExtraChannels(row, route.greyJob, (gJobHeader.flags & JOBHDR_RGB) != 0, route.planes);
        if (route.halveDots) row->pixelCount /= 2;
        if (skip > 0) {
            skip--;
        } else {
            RowWork work{};
            work.rowBytes = gJobRecord.outputWidth * (uint32_t)route.planes * (route.plateFiles ? gPageInkCount : 1);
            PlaneRow merged;
            bool prepared = PrepareRow(band, row, &route, line, markRow, &work, &merged);
            if (prepared && work.rgbInPool && !PoolTakesRow(row, &route, &work, markRow)) {
                // (the pool was asked first) the band thread converts the row after all
                uint8_t* dst = gRowWorkBuffers[line & 1];
                ConvertRgbPlaneRowToInks(row, dst, 3, 1, 0, 0, 4, 1);
                row->step = 4;
                PointInterleaved(row, dst, 4);
                work.rgbInPool = false;
            }
            if (!prepared) {
                failed = true;
            } else if (route.fedBack) {
                if (!gStopRequested) {
                    void* context = gFedBackRowWriter ? (void*)(intptr_t)gFedBackRowWriter(row->channel[0], work.rowBytes)
                                                      : InterpFeedJobData(row->channel[0], work.rowBytes);
                    if (!context) failed = true;
                }
            } else if (route.toFile) {
                failed = !WriteToFile(band, row, &route, &work, line, markRow);
            } else if (route.display) {
                if (gDisplayRowWriter) failed = !gDisplayRowWriter(row);
                else failed = !WriteDisplayRow(row);
            } else if (PoolTakesRow(row, &route, &work, markRow)) {
                failed = !AddPoolRow(row, &route, &work, line);
            } else {
                // Rows go to the driver in their order: the pool's first.
                PlaneRow before = *row;
                failed = gRowPool.on && !FlushPoolRows(true);
                if (!failed) failed = !WriteToPrinter(row, &route, &work, line, markRow);
                *row = before;
            }
            if (work.merged) *row = merged;
        }
        row->step = step;
        row->pixelCount = pixels;
        if (slug.active && band->firstLine >= gSlugHeightPx) {
            if (gRowPool.on && !FlushPoolRows(true)) failed = true;
            EndSlugRows(band, &slug, &skip);
            PlanRowRoute(band, &route);
        }
        if (--progress <= 0 || band->firstLine >= endLine) {
            if (gProgressBar)
                RequestProgressPercent(gProgressBar, (uint32_t)band->firstLine, (uint32_t)endLine);
            progress = gProgressRowStep;
        }
        if (IsStopRequested()) failed = true;
    }
    // The pool's rows go on past the band (they are copies): the page's last
    // band, a failure or a stop writes them all.
    if (gRowPool.on && (failed || gStopRequested || band->firstLine >= endLine) && !FlushPoolRows(true))
        failed = true;
    if (slug.active) EndSlugRows(band, &slug, &skip);
    return !failed && !gStopRequested;
}

// ---- the raster road ----

// Printer-ready or halftoned dots that the band renderer must process again
// (converted, reordered or rescreened) rather than pass on as they are.
static bool NeedsDotsAgain(void) {
    if (!(gJobRecord.kind & JOB_PRINTER_READY) && !(gJobHeader.flags2 & JOBHDR_HALFTONED)) return false;
    int bits = GetDotSizeBits(1);
    int planes = gJobHeader.planes;
    bool extended = gPageInkGroup[0] != 0, seven = gPageInkGroup[1] != 0, eight = gPageInkGroup[2] != 0;
    return gDisplayMode || (bits == 4 && !gContoneRendering) || (!extended && planes > 4) ||
           (!seven && !eight && planes > 6) || (seven && planes > 7);
}

// Opens a pass over a whole page: an abort asked for before it becomes a
// stop, a page without crop or scale is output whole, and the pass's two
// work buffers are carved; false when they could not be.
static bool BeginPagePass(uint8_t* buffers[2], uint32_t* bufferSize) {
    if (gAbortRequested) {
        gStopRequested = 1;
        gAbortRequested = 0;
    }
    if (!gJobRecord.outputWidth) gJobRecord.outputWidth = gJobRecord.pixelWidth;
    if (!gJobRecord.outputLines) gJobRecord.outputLines = gJobRecord.lines;
    *bufferSize = 0;
    return BeginPassWork(0, 0, buffers, bufferSize) != 0;
}

// Closes a page pass the same way after success or failure (screening, the
// raster output file, the work buffers); a failure stops the run. Whether
// the pass succeeded.
static int EndPagePass(int ok) {
    EndJobScreening();
    CloseRasterOutputFile(!ok || gStopRequested);
    EndPassWork();
    if (!ok) gStopRequested = 1;
    return ok && !gStopRequested;
}

int RenderRasterJob(const char* path) {
    uint8_t* buffers[2];
    uint32_t bufferSize;
    if (!BeginPagePass(buffers, &bufferSize)) return 0;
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
        } else if ((gJobRecord.kind & JOB_PLATE_FILES) && !OpenPlateSetSources(&band, &file->base, path)) {
            // reported by the plate set
        } else {
            if (NeedsDotsAgain()) band.flags |= BAND_DOTS_AGAIN;
            // The band renderer of the run (RenderBand; tools put their own in its place).
            ok = gBandRenderer ? gBandRenderer(&band, (BandBuffer**)buffers) : 1;
        }
        if (gJobRecord.kind & JOB_PLATE_FILES) ClosePlateSetSources(&band, &file->base);
        CloseJobFileSource(file);
    }
    // The pass ends the same way after a failure.
    EndOutputJob(!ok);
    if (ok && !gStopRequested && !(gJobRecord.kind & JOB_PRESEPARATED_PASS)) {
        ShowElapsedLine();
        gPassStartTicks = ReadTickCount();
    }
    return EndPagePass(ok);
}

// ---- the layout page ----

bool PackedLayoutPage(void) { return (gJobRecord.kind & JOB_LAYOUT_PAGE) && gLayoutPrinterReady; }

// The composed page's records when its rows are the items' packed planes:
// one plane after another, each of 1-bit dots (4-bit with contone
// rendering), as many planes as the items have; a page in a widening mode
// holds two (or four) dots a pixel.
static void DescribePackedLayoutRows(void) {
    JobRecord* r = &gJobRecord;
    JobHeader* h = &gJobHeader;
    int bits = gContoneRendering ? 4 : 1;
    int planes = GetColorOutputChannelCount();
    if (planes < 1 || planes > 8) planes = 4;
    uint64_t dots = (uint64_t)r->pixelWidth << RowWidening(h);
    uint32_t planeBytes = (uint32_t)((dots * (uint32_t)bits + 7) / 8);
    r->bitsPerPixel = (int16_t)bits;
    r->bytesPerRow = h->bytesPerRow = planeBytes * (uint32_t)planes;
    r->dataLength = RowsDataLength(r->bytesPerRow, r->lines);
    h->planes = (int16_t)planes;
    for (int i = 0; i < 8; i++) h->bitsPerPlane[i] = (int16_t)(i < planes ? bits : 0);
}

int RenderLayoutPage(void) {
    uint8_t* buffers[2];
    uint32_t bufferSize;
    if (PackedLayoutPage()) DescribePackedLayoutRows();
    if (!BeginPagePass(buffers, &bufferSize)) return 0;
    int ok = 0;
    ResetItemRenderState(0, 1);
    if (StartOutputPage()) {
        BandBuffer band;
        InitJobReadCursor(&band, nullptr, buffers[0], bufferSize);
        band.bufferCount = 2;
        band.rowBytes = gJobRecord.bytesPerRow;
        if (band.rowBytes == 0 || bufferSize <= band.rowBytes) ReportJobError(IDS_INITIAL_BUFFER_TOO_SMALL, CAPTION_MEMORY, 0, 0);
        else ok = RenderBand(&band, (BandBuffer**)buffers);
    }
    ResetItemRenderState(0, 1);
    // The composed page's output job ends like any pass's: its stream is flushed and closed.
    EndOutputJob(!ok);
    return EndPagePass(ok);
}

// ---- separated interpreter bands ----
// A pass in the separations layout gets eight bytes per pixel from the
// interpreter: C, M, Y, K and four spot channels, named by the interpreter in
// the order it met them. Every band is merged into C, M, Y, K ink rows in
// place as it arrives, before anything else sees it: each spot channel by
// its name, through the spot list's tint curves or its alternate CMYK. The
// page then goes on as a CMYK page.
static struct {
    bool on;                 // the page's bands are separated
    int width;               // pixels of a row
    uint32_t rowBytes;       // bytes of a separated row in the band
    int mapped;              // separations held by the map (-1: map again)
    SeparationChannelMap map;
} gSeparatedPage;

// The inks of a pass whose separated pages carry inks.
static struct {
    int count;              // fed-back inks (0: the pages merge into CMYK)
    const char* names[8];   // their names
    int inkCount;           // inks of a row of the page
    int target[INTERP_SPOT_CHANNELS]; // ink of each reported spot channel (-1: merged)
    int source[INTERP_SPOT_CHANNELS]; // its byte of the separated pixel
} gSeparatedInks;

void SetSeparatedPageInks(const char* const* names, int count) {
    memset(&gSeparatedInks, 0, sizeof gSeparatedInks);
    if (count < 5 || count > 8) return;
    gSeparatedInks.count = count;
    for (int i = 0; i < count; i++) gSeparatedInks.names[i] = names[i];
}

int BeginSeparatedPage(int width, int bits, int firstOfPass) {
    if (firstOfPass) memset(&gSeparatedPage.map, 0, sizeof gSeparatedPage.map);
    gSeparatedPage.on = bits == 64;
    if (!gSeparatedPage.on) return bits;
    gSeparatedPage.width = width;
    gSeparatedPage.rowBytes = (uint32_t)width * SEPARATION_PIXEL_BYTES;
    gSeparatedPage.mapped = -1;
    if (!gSeparatedInks.count) return 32;
    // as many inks a pixel as the page prints (its group is the job's)
    const int32_t* g = gJobInkGroup;
    gSeparatedInks.inkCount = !g[0] ? 4 : g[2] ? 8 : g[1] ? 7 : g[3] ? 5 : 6;
    if (gSeparatedInks.inkCount < gSeparatedInks.count) gSeparatedInks.inkCount = gSeparatedInks.count;
    return gSeparatedInks.inkCount * 8;
}

// Maps the spot channels the interpreter reported so far by their names.
static void MapReportedSeparations(void) {
    SeparationChannel channels[INTERP_SPOT_CHANNELS];
    InterpSeparation reported[INTERP_SPOT_CHANNELS];
    int count = 0;
    for (int i = 0; i < INTERP_SPOT_CHANNELS && InterpGetSeparation(i, &reported[count]); i++) {
        channels[count].source = reported[count].channel;
        channels[count].name = reported[count].name;
        memcpy(channels[count].alternate, reported[count].cmyk, sizeof channels[count].alternate);
        count++;
    }
    int merged = count;
    if (gSeparatedInks.count) {
        // Channels named as a fed-back ink go onto that ink; the others merge.
        merged = 0;
        for (int i = 0; i < count; i++) {
            gSeparatedInks.target[i] = -1;
            gSeparatedInks.source[i] = channels[i].source;
            for (int k = 4; k < gSeparatedInks.count; k++)
                if (gSeparatedInks.names[k] && lstrcmpiA(channels[i].name, gSeparatedInks.names[k]) == 0)
                    gSeparatedInks.target[i] = k;
            if (gSeparatedInks.target[i] < 0) channels[merged++] = channels[i];
        }
    }
    MapSeparationChannels(channels, merged, &gSeparatedPage.map);
    gSeparatedPage.mapped = count;
}

// One separated row as a row of the page's inks: the mapped spot channels
// merged into C, M, Y, K, each fed-back ink's channel on its ink. The ink
// row may start where the separated row does: each pixel is read before its
// inks are written.
static void SeparatedRowToInks(const uint8_t* pixels, uint8_t* inks, int width) {
    int n = gSeparatedInks.inkCount, spots = gSeparatedPage.mapped;
    for (int x = 0; x < width; x++, pixels += SEPARATION_PIXEL_BYTES, inks += n) {
        uint8_t pixel[8] = {};
        MergeSeparatedPixels(&gSeparatedPage.map, pixels, pixel, 4, 1);
        for (int i = 0; i < spots; i++)
            if (gSeparatedInks.target[i] >= 0) pixel[gSeparatedInks.target[i]] = pixels[gSeparatedInks.source[i]];
        memcpy(inks, pixel, (size_t)n);
    }
}

SeparatedBandObserver gSeparatedBandObserver = nullptr;

uint32_t MergeSeparatedBand(uint8_t* data, uint32_t bytes) {
    if (!gSeparatedPage.on || !data || gSeparatedPage.rowBytes == 0) return bytes;
    // a separation met in this band was reported before it
    if (InterpSeparationCount() != gSeparatedPage.mapped) MapReportedSeparations();
    uint32_t rows = bytes / gSeparatedPage.rowBytes, inkRowBytes = gJobHeader.bytesPerRow;
    if (gSeparatedBandObserver) gSeparatedBandObserver(data, rows, gSeparatedPage.width);
    uint32_t inkBytes = (uint32_t)gSeparatedPage.width * (gSeparatedInks.count ? gSeparatedInks.inkCount : 4);
    // Row by row from the top: each ink row ends before its separated row's
    // unread pixels begin.
    for (uint32_t r = 0; r < rows; r++) {
        uint8_t* inks = data + (size_t)r * inkRowBytes;
        if (gSeparatedInks.count)
            SeparatedRowToInks(data + (size_t)r * gSeparatedPage.rowBytes, inks, gSeparatedPage.width);
        else
            MergeSeparatedPixels(&gSeparatedPage.map, data + (size_t)r * gSeparatedPage.rowBytes, inks, 4,
                                 gSeparatedPage.width);
        if (inkRowBytes > inkBytes) memset(inks + inkBytes, 0, inkRowBytes - inkBytes);
    }
    return rows * inkRowBytes;
}
