// Page start and band hand-off. The page's geometry goes into the job
// records at its start (rows padded to 64 bits); each band becomes a
// BandBuffer handed to the band thread, pages nobody wants are dropped, and
// after the last wanted page the interpreter is stopped so that it does not
// render pages for nothing. The last band of a page waits for the band thread.
#include "pipeline/PageOutput.h"
#include "pipeline/BandNoise.h"
#include "pipeline/BandRender.h"
#include "pipeline/BandServices.h"
#include "pipeline/DcsPlatePass.h"
#include "pipeline/HostServices.h"
#include "pipeline/InterpreterHost.h"
#include "pipeline/JobFile.h"
#include "pipeline/ReaderServices.h"
#include "pipeline/SlugPage.h"
#include "pipeline/WorkerThreads.h"
#include "colour/SpotColours.h"
#include "layout/CutMarks.h"
#include "layout/Layout.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "platform/interp/Interp.h"
#include <cstring>

int32_t gPageOutputBegun = 0;
int32_t gLaterPageBegun = 0;
int32_t gPagesBegun = 0;
int32_t gPageFirstBand = 0;
int32_t gPageLineCounter = 0;
intptr_t gBandCarryValue = 0;
int32_t gDeviceSeparations = 0;
int32_t gPageBitsPerPixel = 0;
int32_t gPageTopSkipRows = 0;
int32_t* gSelectedPages = nullptr;

enum { INTERRUPT_CODE = 58 };

static const uint32_t kCompressionFlags =
    JOBHDR_BAD_COMPRESSION | JOBHDR_PACKBITS | JOBHDR_LZW | JOBHDR_PALETTE_RUNS | JOBHDR_JPEG;

void HostBeginPage(int width, int height, int bits, int planes) {
    // A slug capture's page is no page of the job.
    if (gPageOutputBegun && !(gSlugFlags & SLUG_CAPTURING)) {
        gLaterPageBegun = 1;
        gPagesBegun++;
        // A display's page ends in its own cache file, once its last band
        // is in.
        if (gDisplayMode) {
            DispatchBandToThread(nullptr);
            CloseDisplayFile();
        }
    }
    // A PDF file's polls advanced the bar until its first page: the file is
    // read.
    if (gProgressTicksOn && gProgressBar) {
        RequestProgressPercent(gProgressBar, 100, 100);
        gProgressTicksOn = 0;
    }
    gDeviceSeparations = planes > 1 ? planes : 0;
    bits = BeginSeparatedPage(width, bits, !gPageOutputBegun);
    gJobHeader.flags2 &= ~(JOBHDR_HALFTONED | JOBHDR_DEEP);
    gJobHeader.flags &= ~kCompressionFlags;

    int planeCount = bits / 8;
    int planeBits = 8;
    if (planeCount == 0) {
        planeCount = 1;
        planeBits = bits;
    }
    for (int i = 0; i < 8; i++) gJobHeader.bitsPerPlane[i] = (int16_t)(i < planeCount ? planeBits : 0);
    if (planeCount == 3) gJobHeader.flags |= JOBHDR_RGB;
    else gJobHeader.flags &= ~JOBHDR_RGB;
    if (planeCount == 1 && !gDeviceSeparations) gJobHeader.flags |= JOBHDR_GREY;
    else gJobHeader.flags &= ~JOBHDR_GREY;
    // An RGB page counts 4 planes; its rows keep 3 samples per pixel.
    gJobHeader.planes = (int16_t)(planeCount == 3 ? 4 : planeCount);
    int bitsPerPixel = planeBits * planeCount;
    gJobRecord.bitsPerPixel = (int16_t)bitsPerPixel;
    gPageBitsPerPixel = bitsPerPixel;

    int64_t rowBits = ((int64_t)width * bitsPerPixel + 63) / 64 * 64;
    gJobHeader.pixelWidth = (uint32_t)(rowBits / bitsPerPixel);
    gJobHeader.bytesPerRow = (uint32_t)(rowBits / 8);
    gJobHeader.padX = (int16_t)(gJobHeader.pixelWidth - width);
    gJobRecord.bytesPerRow = gJobHeader.bytesPerRow;
    gJobRecord.pixelWidth = gJobHeader.pixelWidth;
    gJobRecord.outputWidth = gJobHeader.pixelWidth;
    gJobRecord.lines = gJobRecord.outputLines = gJobHeader.lines = (uint32_t)height;

    if (!gPageOutputBegun) {
        gJobRecord.xDpi = (int16_t)gDeviceResolution[0];
        gJobRecord.yDpi = (int16_t)gDeviceResolution[1];
    }
    gJobHeader.xResolution = gOutputResolution[0];
    gJobHeader.yResolution = gOutputResolution[1];
    gJobRecord.widthUnit = gJobRecord.heightUnit = JOBUNIT_INCH;
    gJobHeader.resolutionUnit = 2;
    if (gJobHeader.xResolution > 0) gJobHeader.width = gJobRecord.width = gJobHeader.pixelWidth / gJobHeader.xResolution;
    if (gJobHeader.yResolution > 0) gJobHeader.height = gJobRecord.height = height / gJobHeader.yResolution;

    gPageFirstBand = 1;
    gPageLineCounter = 0;
    memset(&gBandThreadBlock, 0, sizeof gBandThreadBlock);
    gBandThreadBlock.result = 1;
    gPageOutputBegun = 1;
    gInterruptSent = 0;
    gBandCarryValue = 0;
}

static void RequestInterruptOnce(void) {
    if (!gInterruptSent) HostSendInterrupt();
    gStopRequested = 1;
    gInterruptSent = 1;
}

// Whether the page's output file is named at its first band: the page of a
// print run whose output type is a file (TIFF, CT, RTL), of a TIFF-printer
// and of a continuous-tone printer run. Plain conversions come named, an item
// pass of a layout renders into the file the layout named, a display run
// into the display cache.
static bool NamesOutputFileAtPageStart(void) {
    if (gPreSeparatedJob || gDisplayMode) return false;
    if (gTiffPrinterJob || (gJobOutputOverride.flags & 3)) return gLayoutRunState != 1;
    return OutputType != OUTPUT_PRINTER && !gConvertRun;
}

// Whether the pass wants page (from 0), and the last page it wants.
static bool IsPageWanted(int page, int* lastWanted) {
    *lastWanted = 0;
    bool pdf = (gJobRecord.kind & JOB_PDF) != 0;
    if (pdf) {
        // A PDF pass renders the one page it asked for.
        *lastWanted = page;
        return true;
    }
    if (gJobPageInfo.pageCount > 1) {
        if (gDisplayMode) {
            *lastWanted = (int)gJobPageInfo.pageCount;
            return true;
        }
        if (gSelectedPages && !(gConvertRun && !gTiffPrinterJob)) {
            bool wanted = false;
            for (int32_t* selected = gSelectedPages; *selected >= 0; selected++) {
                if (*selected == page) wanted = true;
                if (*selected > *lastWanted) *lastWanted = *selected;
            }
            return wanted;
        }
    }
    *lastWanted = (int)gJobPageInfo.currentPage;
    return (int)gJobPageInfo.currentPage == page;
}

int OnlyPageOfPass() {
    if (gJobPageInfo.pageCount <= 1 || (gJobRecord.kind & JOB_PDF)) return (int)gJobPageInfo.currentPage;
    int lastWanted = 0, only = -1;
    for (int page = 0; page < (int)gJobPageInfo.pageCount; ++page) {
        if (!IsPageWanted(page, &lastWanted)) continue;
        if (only >= 0) return -1;
        only = page;
    }
    return only;
}

void HostOutputBand(int endLine, int startLine, uint8_t* data, uint32_t bytes) {
    int n = startLine > endLine ? startLine - endLine : endLine - startLine;
    if (gStopRequested) return;
    bytes = MergeSeparatedBand(data, bytes);
    // A collection of named colours records them as the merge maps them by
    // name; its bands are never output.
    if (gSpotScanMode) return;
    // The cut-mark page is captured as mark bitmaps, never output.
    if (gJobRecord.kind == JOB_CROP_MARK_PAGE) {
        StoreCutMarkRows(endLine, startLine, data, bytes, gPassColorLayout == INTERP_LAYOUT_CMYK);
        return;
    }
    // A slug page is captured into the slug file, never output.
    if (gSlugFlags & SLUG_CAPTURING) {
        // (a failed write is marked in the record and reported after the slug)
        WriteSlugBandLines(endLine, startLine, data);
        return;
    }


    // A plate of a pre-separated DCS job is stored in the job's plate set.
    if (gPreSeparatedJob && (gJobRecord.kind & JOB_PRESEPARATED_PASS)) {
        if (!StoreDcsPlateBand(endLine, startLine, data, bytes)) RequestInterruptOnce();
        return;
    }
    // The page of a plate of a job whose pages are plates, likewise.
    if (PreSeparatedPagesPass()) {
        int first = gPageFirstBand;
        gPageFirstBand = 0;
        if (!StorePreSeparatedBand(first, endLine, startLine, data, bytes)) RequestInterruptOnce();
        return;
    }
    int lastWanted = 0;
    bool wanted = IsPageWanted(gPagesBegun, &lastWanted);
    if (!wanted) {
        gPageFirstBand = 0;
        return;
    }
    if (!(gJobRecord.kind & JOB_PDF)) gJobPageInfo.currentPage = (uint32_t)gPagesBegun;
    int32_t request = gConvertRequest;
    if (gPageFirstBand && NamesOutputFileAtPageStart() && gMainWindow) {
        // The page goes to a file named now (a print with a file output type,
        // a TIFF or continuous-tone printer run); without a name the page
        // cannot be written.
        gConvertRequest = 1;
        SendMessageA(gMainWindow, WM_COMMAND, PromptForName ? CMD_CONVERT_AS : CMD_CONVERT, 0);
        if (!gOutputFilePath[0]) {
            gConvertRequest = request;
            gPageFirstBand = 0;
            RequestInterruptOnce();
            return;
        }
    }
    // The page start sees the request: an RTL file is then written through
    // the printer driver.
    bool started = !gPageFirstBand || StartOutputPage();
    gConvertRequest = request;
    if (!started) {
        gPageFirstBand = 0;
        RequestInterruptOnce();
        return;
    }
    gPageFirstBand = 0;

    BandBuffer band;
    memset(&band, 0, sizeof band);
    band.flags = BAND_FROM_INTERPRETER;
    if (OutputType != OUTPUT_PRINTER && OutputType != OUTPUT_RTL) band.flags |= BAND_TO_FILE;
    band.carried = gBandCarryValue;
    band.size = band.total = bytes;
    band.available = (int32_t)bytes;
    band.data = band.cursor = data;
    band.firstLine = gPageLineCounter;
    band.planeCount = 1;
    band.rowBytes = gJobHeader.bytesPerRow;
    // Screened output gets its noise before anything else sees the band: on
    // the band thread, as it takes the band, so that the interpreter renders
    // the next band meanwhile. The interpreter's grey and RGB samples are
    // light, its CMYK samples ink.
    if (gHostScreening && Sharpness > 0 && !gDeviceSeparations && gJobHeader.bytesPerRow > 0) {
        band.flags |= BAND_NOISE_PENDING;
        band.noiseSeed = GetTickCount();
        band.noisePixels = gJobHeader.pixelWidth;
        band.noiseRows = bytes / gJobHeader.bytesPerRow < (uint32_t)n ? bytes / gJobHeader.bytesPerRow : (uint32_t)n;
        band.noiseChannels = (gPageBitsPerPixel + 7) / 8;
        band.noiseAdditive = (gJobHeader.flags & (JOBHDR_RGB | JOBHDR_GREY)) != 0;
        band.noiseLine = gPageLineCounter;
    }

    gBandThreadBlock.runInline = gBandsInline ? 1 : 0;
    if (!DispatchBandToThread(&band)) RequestInterruptOnce();

    int nextFirst = band.firstLine + n;
    if (!gDeviceLastBand && (int64_t)gJobRecord.outputLines + gPageTopSkipRows <= nextFirst) gDeviceLastBand = 1;
    if (gStopRequested || (!gBandThreadBlock.runInline && gDeviceLastBand)) DispatchBandToThread(nullptr);
    gPageLineCounter = nextFirst;
    gBandCarryValue = band.carried;

    if (gDeviceLastBand && !gDisplayMode && gPagesBegun >= lastWanted) {
        gStopAfterPage = 1;
        HostSendInterrupt();
    }
}

void AddPendingBandNoise(BandBuffer* band) {
    if (!(band->flags & BAND_NOISE_PENDING)) return;
    band->flags &= ~BAND_NOISE_PENDING;
    uint8_t* table[1] = {band->data};
    SeedBandNoise(band->noiseSeed);
    AddBandNoise(table, band->noisePixels, band->noiseRows, band->noiseChannels, band->noiseChannels, band->noiseLine,
                 band->rowBytes, band->noiseAdditive);
}
