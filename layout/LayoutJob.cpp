// Layout job processing. On the job thread ProcessLayoutJob takes the current
// layout to its output pass: positions follow a changed resolution, the cut
// mark bitmaps are built once, every item that cannot be composed from its
// source raster is rendered in a pass of its own into an intermediate raster
// whose path becomes its title, and the composed page gets its extent, origin,
// job records and composition buffer. A layout of one item that needs no
// composition is printed straight from its (possibly rendered) file.
#include "layout/LayoutJob.h"
#include "resources/plovadlg.h"
#include "colour/Screening.h"
#include "layout/Composition.h"
#include "layout/CutMarks.h"
#include "layout/LayoutInternal.h"
#include "layout/LayoutModel.h"
#include "layout/LayoutFile.h"
#include "layout/Tiling.h"
#include "layout/RenderedPages.h"
#include "output/Output.h"
#include "pipeline/HostServices.h"
#include "pipeline/InterpreterHost.h"
#include "pipeline/JobFile.h"
#include "pipeline/PageOutput.h"
#include "pipeline/SeparationFiles.h"
#include "pipeline/SlugPage.h"
#include "pipeline/WorkerThreads.h"
#include "platform/interp/Interp.h"
#include "shell/Files.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>


enum {
    SAVE_AND_PRINT_SAVE = 335,
    SAVE_AND_PRINT_PRINT = 337,
    SLUG_LAYOUTS_JOB = 260,
    MODE_RGB = 355,
    MEASURE_METRIC = 360,
};

static uint8_t* gCompositionHeap = nullptr; // the composition buffer when it came from the heap
static char gSlugCapturePath[MAX_PATH];     // the last slug capture file a layout run made

static void SendText(UINT id, const char* prefix = nullptr) {
    char text[512], word[256];
    if (LoadStringA(gResourceInstance, id, word, sizeof word) <= 0) word[0] = 0;
    snprintf(text, sizeof text, "%s%s", prefix ? prefix : "", word);
    ShowMessageLine(0, text);
}

static void SendPathLine(const char* path) {
    char upper[256];
    lstrcpynA(upper, path, sizeof upper);
    CharUpperA(upper);
    ShowMessageLine(MSGLINE_EMPHASISED_LINE, upper);
}

static bool Scaled(int32_t scale) { return scale != 0 && scale != 10000; }

int ItemNeedsOwnPass(const LayoutItem* item) {
    const JobRecord* r = &item->jobRecord;
    if (r->kind & JOB_PAGE_DESCRIPTION) return 1;
    if (UseEmbeddedProfile && item->jobHeader.inlineProfile) return 1;
    if (Scaled(item->scaleX) || Scaled(item->scaleY) || item->rotation) return 1;
    bool printerReady = (r->kind & JOB_PRINTER_READY) != 0;
    if (!printerReady && !LAYOUT_RUN_VALUE(gContonePrinter) && !gTiffPrinterJob &&
        (Finish == FINISH_NORMAL || Finish == FINISH_MATTE || Finish == FINISH_HALFTONE))
        return 1;
    return 0;
}

int CheckLayoutPrinterReady(void) {
    LayoutState* l = gCurrentLayout;
    if (!l || gTiffPrinterJob) return 0;
    if (!(LayoutDirect || OutputType == OUTPUT_RTL || OutputType == OUTPUT_PRINTER)) return 0;
    int planes = GetColorOutputChannelCount();
    int any = 0;
    for (int n = 0; n < l->itemCount; n++) {
        const LayoutItem* item = LayoutItemAt(n);
        if (item->flags & ITEM_REMOVED) continue;
        if (!(item->jobRecord.kind & JOB_PRINTER_READY)) return 0;
        if (item->jobHeader.planes != planes) return 0;
        bool contone = (item->jobHeader.flags & JOBHDR_FOUR_BIT_DOTS) != 0;
        if (contone != (LAYOUT_RUN_VALUE(gContoneRendering) != 0)) return 0;
        bool twoBit = (item->jobHeader.flags & JOBHDR_TWO_BIT_DOTS) != 0;
        bool printerTwoBit = (Printer == PRINTER_ROLAND && (gRolandFlags & ROLAND_VARIABLE_DOTS)) ||
                             (Printer == PRINTER_MARLO && gMarloVariableDots) ||
                             (Printer == PRINTER_MIMAKI && (gMimakiFlags & MIMAKI_VARIABLE_DOTS));
        if (twoBit != printerTwoBit) return 0;
        any = 1;
    }
    return any;
}

void FreeLayoutCompositionBuffer(void) {
    free(gCompositionHeap);
    gCompositionHeap = nullptr;
    if (gCurrentLayout) gCurrentLayout->compositionBuffer = nullptr;
}

int SetUpLayoutJobRecord(int32_t width, int32_t length) {
    LayoutState* l = gCurrentLayout;
    bool contone = LAYOUT_RUN_VALUE(gContonePrinter) != 0;
    int planes = contone ? 3 : GetColorOutputChannelCount();
    if (planes <= 0) planes = 4;
    int rowPlanes = contone ? 3 : planes > 4 ? 8 : 4;
    bool allGrey = l->itemCount > 0;
    for (int n = 0; n < l->itemCount; n++) {
        const LayoutItem* item = LayoutItemAt(n);
        if (!(item->flags & ITEM_REMOVED) && !(item->jobRecord.kind & JOB_GREY)) allGrey = false;
    }
    JobRecord* r = &gJobRecord;
    JobHeader* h = &gJobHeader;
    // The records are replaced, not freed: their attachments belong to the
    // layout items they were copied from.
    memset(h, 0, sizeof *h);
    memset(r, 0, sizeof *r);
    r->kind = JOB_LAYOUT_PAGE | (contone ? JOB_RGB : 0) | (allGrey ? JOB_GREY : 0);
    int32_t xDpi = (int32_t)gOutputResolution[0], yDpi = (int32_t)gOutputResolution[1];
    if (LAYOUT_RUN_VALUE16(gMeasureSystem) == MEASURE_METRIC) {
        r->xDpi = (int16_t)MillimetresToInches(xDpi);
        r->yDpi = (int16_t)MillimetresToInches(yDpi);
        r->widthUnit = r->heightUnit = JOBUNIT_MM;
    } else {
        r->xDpi = (int16_t)xDpi;
        r->yDpi = (int16_t)yDpi;
    }
    r->pixelWidth = r->outputWidth = (uint32_t)width;
    r->lines = r->outputLines = (uint32_t)length;
    r->width = xDpi > 0 ? (double)width / xDpi : 0;
    r->height = yDpi > 0 ? (double)length / yDpi : 0;
    r->bitsPerPixel = (int16_t)(8 * rowPlanes);
    r->bytesPerRow = (uint32_t)width * (uint32_t)rowPlanes;
    r->dataLength = RowsDataLength(r->bytesPerRow, (uint32_t)length);
    h->pixelWidth = (uint32_t)width;
    h->lines = (uint32_t)length;
    h->rowsPerStrip = (uint32_t)length;
    h->bytesPerRow = r->bytesPerRow;
    h->stripCount = 1;
    h->planes = (int16_t)(contone ? 3 : rowPlanes);
    for (int i = 0; i < 8; i++) h->bitsPerPlane[i] = (int16_t)(i < h->planes ? 8 : 0);
    h->resolutionUnit = LAYOUT_RUN_VALUE16(gMeasureSystem) == MEASURE_METRIC ? 3 : 2;
    h->xResolution = xDpi;
    h->yResolution = yDpi;
    h->width = r->width;
    h->height = r->height;
    if (contone) h->flags |= JOBHDR_RGB;
    // Rows sent as they are (straight to the printer or as RTL) carry the
    // printer's widening: the composer places items two (or four) dots a pixel.
    if (LayoutDirect || OutputType == OUTPUT_PRINTER || OutputType == OUTPUT_RTL) {
        if (IsRasterWidthDoubled(0)) h->flags |= JOBHDR_PRINTER_FORMAT_27;
        if (IsRasterWidthDoubled(1)) h->flags |= JOBHDR_TWO_BIT_DOTS;
    }
    // A page of ink rows in a widening mode holds the printer's dots: its
    // items are placed and widened two (or four) dots a pixel. A page of
    // printer-ready planes keeps its pixels (the pass sizes its planes).
    // The page is set up before its pass stores the answer (gLayoutPrinterReady),
    // so the check is asked here itself.
    int dots = CheckLayoutPrinterReady() ? 0 : InkRowWidening(h);
    // A row the records cannot hold (a widened page reaches it sooner) is
    // more than the composition can have memory for.
    uint64_t rowBytes = ((uint64_t)(uint32_t)width << dots) * (uint32_t)rowPlanes;
    if (width < 0 || length < 0 || rowBytes > INT32_MAX) {
        ReportJobError(IDS_MEMORY_ALLOCATION_ABORT, IDS_CAPTION_MEMORY, 0, 0);
        return 0;
    }
    if (dots) {
        r->pixelWidth = r->outputWidth = h->pixelWidth = (uint32_t)width << dots;
        r->bytesPerRow = h->bytesPerRow = r->pixelWidth * (uint32_t)rowPlanes;
        r->dataLength = RowsDataLength(r->bytesPerRow, (uint32_t)length);
    }

    // The composition buffer: from the interpreter's band memory once the
    // interpreter runs, else from the heap.
    static const uint32_t kSizes[] = {2u << 20, 3u << 19, 1u << 20, 1u << 19};
    FreeLayoutCompositionBuffer();
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    for (uint32_t s : kSizes) {
        buffer = gInterpreterStarted ? InterpGrowBandMemory(s) : (uint8_t*)malloc(s);
        if (buffer) {
            size = s;
            if (!gInterpreterStarted) gCompositionHeap = buffer;
            break;
        }
    }
    if (!buffer) {
        ReportJobError(IDS_MEMORY_ALLOCATION_ABORT, IDS_CAPTION_MEMORY, 0, 0);
        return 0;
    }
    l->composedRowBytes = (int32_t)r->bytesPerRow;
    if (!PlanLayoutBandBuffers(buffer, size)) {
        FreeLayoutCompositionBuffer();
        return 0;
    }
    return 1;
}

// Renders item n in a pass of its own into an intermediate raster; 1 when
// the item's title names the rendered file.
static int RenderItem(int n, LayoutItem* item) {
    char out[MAX_PATH];
    char folder[MAX_PATH];
    lstrcpynA(folder, TemporaryDirectory[0] ? TemporaryDirectory : ".\\", sizeof folder);
    if ((item->flags & ITEM_TEMPORARY_FILE) && (item->flags & ITEM_HAS_TITLE) && item->title && item->title[0] &&
        IsInTemporaryFolder(item->title)) {
        lstrcpynA(out, item->title, sizeof out); // renders into its own intermediate again
    } else if (!GetTempFileNameA(folder, "qml", 0, out)) {
        ReportJobError(IDS_WRITE_ERROR, IDS_CAPTION_OPENING_FILE, 0, 0);
        return 0;
    } else {
        DeleteFileA(out);
        char* dot = strrchr(out, '.');
        if (dot) lstrcpyA(dot, OutputType == OUTPUT_RTL ? ".rtl" : ".tif");
    }
    lstrcpynA(gJobFilePath, item->path, sizeof gJobFilePath);
    lstrcpynA(gJobFileTitle, item->path + item->nameOffset, sizeof gJobFileTitle);
    gJobRecord = item->jobRecord;
    // The item's output pair holds its placed size (slug space and marks
    // included); the pass sizes its own page from the raster.
    gJobRecord.outputWidth = gJobRecord.outputLines = 0;
    gJobHeader = item->jobHeader;
    gJobPageSize = item->pageExtent;
    gJobPageInfo.pageCount = item->pageCount > 1 ? (uint32_t)item->pageCount : 0;
    gJobPageInfo.currentPage = (uint32_t)item->pageIndex;
    gJobScaleX = item->scaleX;
    gJobScaleY = item->scaleY;
    gJobRotation = item->rotation;
    gJobCrop = (item->flags & ITEM_CROPPED) ? item->crop : ImageCropBox{};
    gCurrentTileArea = ImageCropBox{};
    gCurrentTileTable = (item->flags & ITEM_TILED) ? item->tileTable : nullptr;
    gCurrentTileNumber = gCurrentTileTable ? item->tileIndex : 0;
    if (gCurrentTileTable)
        GetTileCropRect(gCurrentTileTable, item->tileIndex, &gCurrentTileArea, item->rotation, 1, 0, 0);
    int32_t ownPage[2] = {item->pageIndex, -1};
    gSelectedPages = item->pageList ? item->pageList : ownPage;
    lstrcpynA(gOutputFilePath, out, sizeof gOutputFilePath);
    lstrcpynA(gOutputFileName, out, sizeof gOutputFileName);
    ResetScreenRowCounters();
    int32_t savedConvert = gConvertRun;
    gConvertRun = 1;
    gCurrentLayoutItem = n;
    BOOL ok = RunRipPasses(0);
    gConvertRun = savedConvert;
    gSelectedPages = nullptr;
    if (!ok || gStopRequested) {
        gStopRequested = 1;
        return 0;
    }
    SetLayoutItemTitle(out, n, false);
    if (SaveAndPrint == SAVE_AND_PRINT_PRINT) item->flags |= ITEM_TEMPORARY_FILE;
    return 1;
}

// The item's raster is final: its records become those of the rendered file.
static int AdoptRenderedRaster(LayoutItem* item, int32_t expectW, int32_t expectH, int32_t tolerance[2]) {
    char path[256];
    lstrcpynA(path, item->title, sizeof path);
    JobHeader header{};
    JobRecord record{};
    JobPageInfo info{};
    JobPageExtent extent{};
    if (!IdentifyJobFile(path, &header, &record, &info, &extent, 0)) return 0;
    int32_t w = (int32_t)record.pixelWidth - header.padX, h = (int32_t)record.lines;
    if (w - expectW > tolerance[0] || h - expectH > tolerance[1]) {
        SendText(IDS_SIZE_DISCREPANCY);
        item->flags |= ITEM_SIZE_CHANGED;
    }
    FreeItemAttachments((int)(item - gCurrentLayout->items)); // what duplicates and pages share stays
    item->jobHeader = header;
    item->jobRecord = record;
    item->pageExtent = extent;
    return 1;
}

static int32_t ExpectedWidth(const LayoutItem* item, int axis) {
    int32_t scales[2] = {item->scaleX, (item->flags & ITEM_INDEPENDENT_SCALES) ? item->scaleY : item->scaleX};
    int32_t size[2] = {(int32_t)item->jobRecord.pixelWidth - item->jobHeader.padX, (int32_t)item->jobRecord.lines};
    // An item turned a quarter (a LightJet item among them) renders turned;
    // its scales are those of the turned image.
    if (NormalizeQuarterTurns(item->rotation, true) & 1) std::swap(size[0], size[1]);
    for (int a = 0; a < 2; a++)
        if (Scaled(scales[a])) size[a] = ApplyScalePercent(size[a], scales[a]);
    int32_t x = 0, y = 0;
    ImageCropBox box;
    if ((item->flags & ITEM_TILED) && item->tileTable) {
        // A tile renders its rectangle with its allowances.
        GetTileCropRect(item->tileTable, item->tileIndex, &box, item->rotation, 1, 1, 0);
        ApplyCropBox(&box, &x, &y, &size[0], &size[1], 0, false, false);
    } else if ((item->flags & ITEM_CROPPED) && !IsCropBoxEmpty(&item->crop)) {
        // A cropped item renders its box.
        ApplyCropBox(&item->crop, &x, &y, &size[0], &size[1], item->rotation, false, false);
    }
    return size[axis];
}

// The slug of a layout with one item is left out when that item is a
// page-description job converted straight to a raster file, unless the file
// is for a continuous-tone or TIFF printer and not one page of a multipage
// file shown one image per layout. Spot separations printed one per layout
// get no slug either.
static bool SlugSuppressed(int count) {
    if (Slugs && ValidateSpotSeparationLayout(1)) return true;
    if (count != 1) return false;
    int n = FindFirstLayoutItem();
    if (n < 0) return false;
    const LayoutItem* item = LayoutItemAt(n);
    if (!(item->jobRecord.kind & JOB_PAGE_DESCRIPTION)) return false;
    if (OutputType == OUTPUT_PRINTER || OutputType == OUTPUT_RTL || SaveAndPrint != SAVE_AND_PRINT_SAVE) return false;
    bool rasterPrinter = LAYOUT_RUN_VALUE(gContonePrinter) || gTiffPrinterJob;
    bool pageOfList = (gCurrentLayout->flags & (LAYOUT_FROM_LIST | LAYOUT_ONE_IMAGE)) == (LAYOUT_FROM_LIST | LAYOUT_ONE_IMAGE) &&
                      (item->flags & ITEM_MULTIPAGE);
    return !rasterPrinter || pageOfList;
}

// The slug items of an earlier run of this layout go, with their capture
// files: a run makes its own.
static void DropSlugItems(void) {
    LayoutState* l = gCurrentLayout;
    for (int n = 0; n < l->itemCount; n++) {
        LayoutItem* item = LayoutItemAt(n);
        if (!(item->flags & ITEM_SLUG)) continue;
        if (IsInTemporaryFolder(item->path) || lstrcmpiA(item->path, gSlugCapturePath) == 0) DeleteFileA(item->path);
        item->flags &= ~(ITEM_SLUG | ITEM_TEMPORARY_FILE | ITEM_HAS_TITLE);
        item->title = nullptr;
        item->path[0] = 0;
    }
}

// Renders the slugs of the layout's count items and adds their capture file
// as the slug item; without it the run goes on without slugs.
static void AddLayoutSlug(int count) {
    DropSlugItems();
    gSlugFlags &= ~SLUG_NONE_FOR_JOB;
    const char* capture = RenderSlugPage(count);
    if (!capture) {
        gSlugFlags |= SLUG_NONE_FOR_JOB;
        return;
    }
    char path[MAX_PATH];
    lstrcpynA(path, capture, sizeof path);
    lstrcpynA(gSlugCapturePath, capture, sizeof gSlugCapturePath);
    int keep = gCurrentLayoutItem;
    JobRecord record = gJobRecord;
    JobHeader header = gJobHeader;
    if (AddFileToLayout(path, false, true, nullptr, 0, false, false, false, true, nullptr) < 0) {
        DeleteFileA(path);
        gSlugFlags |= SLUG_NONE_FOR_JOB;
    }
    gCurrentLayoutItem = keep;
    gJobRecord = record;
    gJobHeader = header;
}

// The composed page of a conversion is named by the layout job: the page
// start of a conversion asks for no name. A conversion writes its file
// whatever LayoutDirect says (as the spooler's convert pass, which turns it
// off); the TIFF and contone-printer runs, which name their files at the
// page start, are left out.
static bool ComposedPageNamedHere(void) {
    return gConvertRun && !gTiffPrinterJob && !LAYOUT_RUN_VALUE(gContonePrinter) && OutputType != OUTPUT_PRINTER &&
           gMainWindow;
}

// By the template, or in the Convert As dialog; the template's "layout"
// name is made unique. False without a name (the dialog cancelled).
static int NameComposedPage(void) {
    int32_t request = gConvertRequest;
    gConvertRequest = 1;
    SendMessageA(gMainWindow, WM_COMMAND, PromptForName ? CMD_CONVERT_AS : CMD_CONVERT, 0);
    gConvertRequest = request;
    if (!gOutputFilePath[0]) return 0;
    if (!PromptForName) {
        char bare[MAX_PATH];
        if (!MakeUniqueFileName(gOutputFilePath, bare, 0)) return 0;
        lstrcpynA(gOutputFileName, bare, sizeof gOutputFileName);
    }
    return 1;
}

int LayoutJobPending(void) { return gCurrentLayout && CountLayoutItems(nullptr) > 0; }

int ProcessLayoutJob(void) {
    LayoutState* l = gCurrentLayout;
    int count = l ? CountLayoutItems(nullptr) : 0;
    if (count == 0) {
        ReportJobError(IDS_NO_LAYOUT_IMAGES, IDS_CAPTION_LAYOUT, 0, 0);
        RequestClearLayout(1, 0, 0);
        return 0;
    }
    // A display shows the current item alone, as a layout of that one item:
    // the other items are neither rendered nor composed.
    int shown = gDisplayMode && gCurrentLayoutItem >= 0 && gCurrentLayoutItem < l->itemCount &&
                        !(LayoutItemAt(gCurrentLayoutItem)->flags & ITEM_REMOVED)
                    ? gCurrentLayoutItem
                    : -1;
    if (shown >= 0) count = 1;
    if (count == 1) {
        int first = shown >= 0 ? shown : FindFirstLayoutItem();
        if (first >= 0 && (LayoutItemAt(first)->flags & ITEM_COLOR_OPTION)) gCalibrationMode = 1;
    }

    // Positions at the run's resolution.
    if ((int32_t)gOutputResolution[0] != l->layoutXDpi && l->layoutXDpi > 0) {
        SetLayoutMediaResolution((double)gOutputResolution[0], (double)gOutputResolution[1], 0);
        SendText(IDS_CONVERTING_LAYOUT_RESOLUTION);
        for (int n = 0; n < l->itemCount; n++) {
            LayoutItem* item = LayoutItemAt(n);
            item->x = RescaleByResolution(item->x, l->layoutXDpi, (int32_t)gOutputResolution[0], PreciseLayoutPlacement != 0);
            item->y = RescaleByResolution(item->y, l->layoutXDpi, (int32_t)gOutputResolution[1], PreciseLayoutPlacement != 0);
        }
        l->layoutXDpi = (int16_t)gOutputResolution[0];
    }

    gLayoutRunState = 1;
    int32_t tolerance[2] = {gLayoutGapPx[0] > 10 ? gLayoutGapPx[0] : 10, gLayoutGapPx[1] > 10 ? gLayoutGapPx[1] : 10};
    gJobCrop = ImageCropBox{};
    gCurrentTileArea = ImageCropBox{};
    gJobScaleX = gJobScaleY = 0;
    gJobRotation = 0;
    if (count > 1) RelinkDuplicateImages();
    bool separate = count > 1 || ((l->flags & LAYOUT_FROM_LIST) && !(l->flags & LAYOUT_ONE_IMAGE) && count > 1);
    if (Printer == PRINTER_MARLO) PrepareMarloBorderless();

    // The output settings the item passes change.
    int16_t savedOutputType = OutputType, savedSaveAndPrint = SaveAndPrint, savedPrompt = PromptForName;
    // The intermediate files are TIFF files, which the composition reads
    // back; printer-ready RTL files cannot be read back as items yet.
    if (LayoutDelete || OutputType == OUTPUT_PRINTER) {
        OutputType = OUTPUT_TIFF;
        SaveAndPrint = SAVE_AND_PRINT_PRINT;
        PromptForName = 0;
    }

    // The slugs, before any item is rendered: the slug pass uses the
    // interpreter the item passes use afterwards.
    bool layoutSlug = false;
    if (Slugs && !SlugSuppressed(count) && !LAYOUT_RUN_VALUE(gSpotScanMode)) {
        AddLayoutSlug(count);
        layoutSlug = !(gSlugFlags & SLUG_NONE_FOR_JOB) && count > 1 && SlugLayouts != SLUG_LAYOUTS_JOB;
    } else if (Slugs) {
        gSlugFlags |= SLUG_NONE_FOR_JOB; // the page gets no strip of a slug not made
    }

    // The mark bitmaps, once per layout job.
    if (CropMarks) {
        FreeCutMarkBitmaps(1, 0);
        BuildCutMarkBitmaps(CMYK != MODE_RGB && !LAYOUT_RUN_VALUE(gContonePrinter), CropCutOrCorner == CUT_STYLE_CIRCLES);
    }

    // The LightJet prints every image turned a further quarter.
    bool lightJet = LAYOUT_RUN_VALUE(gContonePrinter) && LAYOUT_RUN_VALUE(gLightJetOutput);
    for (int n = 0; n < l->itemCount && lightJet; n++) {
        LayoutItem* item = LayoutItemAt(n);
        if (item->flags & ITEM_REMOVED) continue;
        if (item->flags & ITEM_TURNED) {
            uint32_t w = item->jobRecord.pixelWidth;
            item->jobRecord.pixelWidth = item->jobRecord.lines;
            item->jobRecord.lines = w;
        } else {
            item->flags |= ITEM_TURNED;
            item->rotation = (int16_t)((item->rotation + 90) % 360);
        }
    }

    int ok = 1;
    for (int n = 0; n < l->itemCount && ok && separate; n++) {
        LayoutItem* item = LayoutItemAt(n);
        if (item->flags & ITEM_REMOVED) continue;
        lstrcpynA(gJobFilePath, item->path, sizeof gJobFilePath);
        lstrcpynA(gJobFileTitle, item->path + item->nameOffset, sizeof gJobFileTitle);
        if (!(item->flags & ITEM_HAS_TITLE)) SetLayoutItemTitle(item->path, n, false);
        if (item->scaleX == 10000) item->scaleX = 0;
        if (item->scaleY == 10000) item->scaleY = 0;
        if (!ItemNeedsOwnPass(item)) {
            if (!gSpoolerThreadRunning) {
                SendPathLine(item->path);
                SendText(IDS_NO_PROCESSING_NEEDED);
            }
            continue;
        }
        int32_t expectW = ExpectedWidth(item, 0), expectH = ExpectedWidth(item, 1);
        char rendered[256];
        bool reused = false;
        if (((item->flags & ITEM_DUPLICATE) || item->pageIndex > 0) && FindRenderedPage(item->path, rendered, item->pageIndex)) {
            SetLayoutItemTitle(rendered, n, false);
            SendPathLine(rendered);
            char prefix[300] = "";
            if (item->flags & ITEM_DUPLICATE) {
                char word[64];
                if (LoadStringA(gResourceInstance, IDS_DUPLICATE_FILE, word, sizeof word) <= 0) word[0] = 0;
                snprintf(prefix, sizeof prefix, "%s", word);
            } else {
                char word[64];
                if (LoadStringA(gResourceInstance, IDS_WORD_PAGE, word, sizeof word) <= 0) word[0] = 0;
                word[0] = (char)toupper((unsigned char)word[0]);
                snprintf(prefix, sizeof prefix, "%s %d of %d. ", word, item->pageIndex + 1, item->pageCount);
            }
            SendText(IDS_NO_PROCESSING_NEEDED, prefix);
            reused = true;
        } else if (!RenderItem(n, item)) {
            ok = 0;
            break;
        }
        if (!reused && item->pageCount > 1) AddRenderedPage(item->path, item->title, item->pageIndex, SaveAndPrint == SAVE_AND_PRINT_PRINT);
        item->scaleX = item->scaleY = 0;
        item->rotation = 0;
        item->crop = ImageCropBox{};
        item->flags &= ~(ITEM_CROPPED | ITEM_TILED);
        if (!AdoptRenderedRaster(item, expectW, expectH, tolerance)) {
            ok = 0;
            break;
        }
        free(item->pageList);
        item->pageList = nullptr;
    }
    // Items whose rendered size overlaps another are re-placed or deleted; 1 asks to stop.
    if (ok && ResolveSizeDiscrepancies()) ok = 0;

    // Composition extents.
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxRight = 0, maxBottom = 0, widest = 0;
    int rowPlanes = LAYOUT_RUN_VALUE(gContonePrinter) ? 3 : GetColorOutputChannelCount() > 4 ? 8 : 4;
    for (int n = 0; n < l->itemCount && ok; n++) {
        LayoutItem* item = LayoutItemAt(n);
        if (item->flags & ITEM_REMOVED) continue;
        int32_t w = (int32_t)item->jobRecord.pixelWidth - item->jobHeader.padX, h = (int32_t)item->jobRecord.lines;
        item->processing[ITEMWORK_CROP_X] = item->processing[ITEMWORK_CROP_Y] = 0;
        ImageCropBox tileBox{};
        bool tiled = (item->flags & ITEM_TILED) && item->tileTable &&
                     GetTileCropRect(item->tileTable, item->tileIndex, &tileBox, item->rotation, 1, 1, 0);
        if (separate && (tiled || ((item->flags & ITEM_CROPPED) && !IsCropBoxEmpty(&item->crop)))) {
            // A tile composes its rectangle with its allowances.
            int32_t cx = 0, cy = 0;
            ApplyCropBox(tiled ? &tileBox : &item->crop, &cx, &cy, &w, &h, item->rotation, false, false);
            item->processing[ITEMWORK_CROP_X] = cx;
            item->processing[ITEMWORK_CROP_Y] = cy;
        }
        item->processing[ITEMWORK_WIDTH] = w;
        item->processing[ITEMWORK_LINES] = h;
        CutMarkSettings* marks = &item->cutMarks;
        uint32_t keepFlags = marks->flags & (CUTMARK_TILE | CUTMARK_VERTICAL_LINES | CUTMARK_VERTICAL_DOTS);
        memset(marks, 0, sizeof *marks);
        marks->flags = keepFlags;
        LoadCutMarkSettings(marks);
        int32_t markW = 0, markH = 0;
        if (CropMarks) {
            marks->flags |= CUTMARK_ACTIVE;
            ComputeItemCutMarks(marks, w, h, 0, 0, 0, 0);
            markW = marks->horizontalBands;
            markH = marks->verticalBands;
        }
        if (item->x < minX) minX = item->x;
        if (item->y < minY) minY = item->y;
        // A turned LightJet item still stands at its place on the unturned
        // page: its length, and its slug strip, lie across there.
        int32_t slugSpace = ItemSlugSpace(item);
        int32_t across = lightJet ? h + markH + slugSpace : w + markW;
        int32_t down = lightJet ? w + markW : h + markH + slugSpace;
        if (item->x + across > maxRight) maxRight = item->x + across;
        if (item->y + down > maxBottom) maxBottom = item->y + down;
        int32_t bytes = ((w + markW) << RowWidening(&item->jobHeader)) * rowPlanes;
        if (bytes > widest) widest = bytes;
    }
    if (ok) {
        if (minX == INT32_MAX || layoutSlug) minX = minY = 0; // the layout's slug starts the page
        gLayoutOriginPx[0] = minX;
        gLayoutOriginPx[1] = minY;
        int32_t extentW = maxRight - minX, extentH = maxBottom - minY;
        int64_t maxWidth = gMaxPrintWidthPx;
        if (IsRasterWidthDoubled(0)) maxWidth *= 2;
        if (IsRasterWidthDoubled(1) && !gHostScreeningNormal) maxWidth *= 2;
        if (maxWidth > 0 && extentW > maxWidth) extentW = (int32_t)maxWidth;
        int32_t usable[2] = {l->usableWidth, l->usableLength};
        if (lightJet) {
            // The page turns with its images: x runs down the old length, y
            // back across the old width. The layout's slug, which placement
            // kept beside the images on the width, leads the turned page,
            // and each image's strip stays above the image.
            int32_t layoutSlugPx = layoutSlug ? LAYOUT_RUN_VALUE(gSlugHeightPx) : 0;
            int32_t t = extentW;
            extentW = extentH;
            extentH = t + layoutSlugPx;
            usable[0] = l->usableLength;
            usable[1] = l->usableWidth > 0 ? l->usableWidth + layoutSlugPx : 0;
            gLayoutOriginPx[0] = minY;
            gLayoutOriginPx[1] = 0;
            for (int n = 0; n < l->itemCount; n++) {
                LayoutItem* item = LayoutItemAt(n);
                if (item->flags & ITEM_REMOVED) continue;
                int32_t oldX = item->x - minX;
                item->x = item->y;
                int32_t length = item->processing[ITEMWORK_LINES] +
                                 ((item->cutMarks.flags & CUTMARK_ACTIVE) ? item->cutMarks.verticalBands : 0);
                item->y = extentH - oldX - length - ItemSlugSpace(item);
            }
        }
        int32_t pageW = usable[0] > 0 && usable[0] < extentW ? usable[0] : extentW;
        if (pageW & 1) pageW++;
        int32_t pageH = usable[1] > 0 && usable[1] < extentH ? usable[1] : extentH;
        l->usableWidth = pageW;
        l->usableLength = pageH;
        l->widestRowBytes = widest;
    }

    OutputType = savedOutputType;
    SaveAndPrint = savedSaveAndPrint;
    PromptForName = savedPrompt;
    gLayoutRunState = 2;

    if (ok && separate) {
        ok = SetUpLayoutJobRecord(l->usableWidth, l->usableLength);
        if (ok) {
            lstrcpynA(gJobFileTitle, "layout", sizeof gJobFileTitle);
            gJobFilePath[0] = 0;
            if (ComposedPageNamedHere()) ok = NameComposedPage();
        }
    } else if (ok) {
        int n = shown >= 0 ? shown : FindFirstLayoutItem();
        LayoutItem* item = LayoutItemAt(n);
        const char* path = (item->flags & ITEM_HAS_TITLE) && item->title && item->title[0] ? item->title : item->path;
        lstrcpynA(gJobFilePath, path, sizeof gJobFilePath);
        lstrcpynA(gJobFileTitle, item->path + item->nameOffset, sizeof gJobFileTitle);
        gJobRecord = item->jobRecord;
        gJobHeader = item->jobHeader;
        // The placed size holds the slug strip, which the page start adds itself.
        uint32_t slugSpace = (uint32_t)ItemSlugSpace(item);
        uint32_t& placed = lightJet ? gJobRecord.outputWidth : gJobRecord.outputLines;
        if (placed > slugSpace) placed -= slugSpace;
        gJobPageSize = item->pageExtent;
        gJobScaleX = item->scaleX;
        gJobScaleY = item->scaleY;
        gJobRotation = item->rotation;
        gJobCrop = (item->flags & ITEM_CROPPED) ? item->crop : ImageCropBox{};
        gCurrentTileTable = (item->flags & ITEM_TILED) ? item->tileTable : nullptr;
        gCurrentTileNumber = gCurrentTileTable ? item->tileIndex : 0;
        gCurrentTileArea = ImageCropBox{};
        if (gCurrentTileTable) {
            GetTileCropRect(gCurrentTileTable, item->tileIndex, &gCurrentTileArea, item->rotation, 1, 0, 0);
            // The pass cuts the tile from the whole raster, not from the placed size.
            gJobRecord.outputWidth = gJobRecord.outputLines = 0;
        }
        // One page of a multipage file prints that page.
        if (item->flags & ITEM_MULTIPAGE) {
            gJobPageInfo.pageCount = item->pageCount > 1 ? (uint32_t)item->pageCount : 0;
            gJobPageInfo.currentPage = (uint32_t)item->pageIndex;
        }
        gLayoutOriginPx[0] = item->x;
        gLayoutOriginPx[1] = item->y;
        gCurrentLayoutItem = n;
    }
    ResetScreenRowCounters();
    if (!ok) gStopRequested = 1;
    return ok;
}
