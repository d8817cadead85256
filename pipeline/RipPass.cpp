// The RIP pass of an interpreted job (PostScript, EPS, PDF): refusals, the
// interpreter start for the pass, the job set-up PostScript that selects the
// "fileband" device and fixes the page device, feeding the job file in
// chunks, and the end of the interpreted job. A pass fails when the job
// failed or was stopped; nothing clears a failure into success.
#include "pipeline/RipPass.h"
#include "pipeline/PictureReplacement.h"
#include "pipeline/BandRender.h"
#include "pipeline/BandServices.h"
#include "pipeline/FilebandDevice.h"
#include "pipeline/HostServices.h"
#include "pipeline/InterpreterHost.h"
#include "pipeline/JobFile.h"
#include "pipeline/JobFileSource.h"
#include "pipeline/JpegReader.h"
#include "pipeline/PageOutput.h"
#include "pipeline/PlaneRow.h"
#include "pipeline/PsWrapper.h"
#include "pipeline/ReaderServices.h"
#include "pipeline/RowReader.h"
#include "pipeline/WorkerThreads.h"
#include "colour/LinearisationFiles.h"
#include "colour/Screening.h"
#include "layout/Tiling.h"
#include "output/Output.h"
#include "platform/interp/Interp.h"
#include "resources/plovadlg.h"
#include "shell/Units.h"
#include <cstdio>
#include <cstring>
#include <vector>

uint32_t gRipFeedChunkBytes = 65535;
// The pass draws a raster image wrapped as PostScript: the page takes the
// image's turn.
static bool gPassEncapsulatedImage = false;
int32_t gJobAntialias = 0;

enum {
    CAPTION_OPENING_FILE = 101, // "Opening file"
    CAPTION_ERROR = 103,        // "Error"
    MODE_CMYK = 354,
    MODE_RGB = 355,
    MODE_BXW = 356,
};

static void SendLine(UINT textId, int flags) {
    char text[256];
    if (LoadStringA(gResourceInstance, textId, text, sizeof text) > 0) ShowMessageLine(flags, text);
}

// Sends one text of the job set-up; the pass goes on whatever the kit answers
// (a failure shows as an error line and stops the job).
static void SendSetup(const char* text) { HostFeed(text, (uint32_t)strlen(text)); }

int FormatOutputDeviceText(char* out, size_t size) {
    out[0] = 0;
    if (Antialias && !gStopRequested && !gDisplayMode) {
        int bits = CMYK == MODE_CMYK ? 32 : CMYK == MODE_RGB ? 24 : 8;
        return snprintf(out, size, "%s%d;%s%d)%s\r", "<</OutputDevice (antialiased;bits=", bits, "supersample=",
                        AntialiasSamples, ">> setpagedevice");
    }
    bool marked = (gJobRecord.kind & (JOB_PASS_MARK | JOB_PRESEPARATED_PASS)) != 0;
    if (CMYK == MODE_RGB && !marked && !Antialias)
        return snprintf(out, size, "%s", "<</OutputDevice (fileband;bits=24)>> setpagedevice");
    if (CMYK == MODE_BXW && !(gJobRecord.kind & JOB_PLATE_FILES) && (gDisplayMode || !Antialias))
        return snprintf(out, size, "%s", "<</OutputDevice (fileband;bits=8)>> setpagedevice");
    return 0;
}

PassTurnedTile gPassTurnedTile = {nullptr, -1};

void RestorePassTurnedTile() {
    TileTable* table = gPassTurnedTile.table;
    if (table && (table == gCurrentTileTable || IsTileTableReferenced(table, -1)))
        RestoreTurnedTile(gPassTurnedTile.table, gPassTurnedTile.tile);
    gPassTurnedTile = {nullptr, -1};
}

int FormatPageDeviceText(char* out, size_t size) {
    double width = gJobPageSize.width * 0.01;   // points
    double height = gJobPageSize.height * 0.01;
    // The box's lower left corner moves to the page origin, whichever side of
    // it the box lies (drawing programs place EPS boxes anywhere). A PDF page
    // is placed by the interpreter itself, its box origin and /Rotate
    // included: a translation of ours would move it off the page.
    double translateX = 0, translateY = 0;
    if (!(gJobRecord.kind & JOB_PDF)) {
        translateX = gJobRecord.originX * 0.01;
        translateY = gJobRecord.originY * 0.01;
    }
    // A tile of a tiled job: the page is the tile with its allowances, its
    // corner measured from the box's.
    TileClipRect clip{};
    bool tiled = !gDisplayMode && (!gConvertRun || gTiffPrinterJob) && gCurrentTileTable &&
                 gCurrentTileArea.width && gCurrentTileArea.height;
    if (tiled) {
        int32_t scales[2] = {gJobScaleX, gJobScaleY};
        tiled = GetTileClipPoints(gCurrentTileTable, gCurrentTileNumber, gJobRotation, scales, &gJobHeader,
                                  &gJobRecord, &clip) != 0;
    }
    // With RotateTileColumns a tile of an odd column prints turned by 180
    // degrees; its position and edges are put back when the pass ends.
    bool tileTurned = false;
    if (tiled) {
        width = clip.width;
        height = clip.height;
        translateX += clip.x;
        translateY += clip.y;
        if (RotateTileColumns && TurnTileForPrinting(gCurrentTileTable, gCurrentTileNumber)) {
            gPassTurnedTile.table = gCurrentTileTable;
            gPassTurnedTile.tile = gCurrentTileNumber;
            tileTurned = true;
        }
    }
    if (!(gJobRecord.kind & JOB_PDF)) {
        if (gJobHeader.negativeOriginX < 0) translateX -= -gJobHeader.negativeOriginX * 0.01;
        if (gJobHeader.negativeOriginY < 0) translateY -= -gJobHeader.negativeOriginY * 0.01;
    }
    if (translateX != 0) translateX = -translateX;
    if (translateY != 0) translateY = -translateY;
    int turn = 0;
    // A landscape document was drawn upright on the box the reader turned: a
    // quarter turn puts all of it on the page, and the box's origin is in the
    // content's own (unturned) axes.
    if (gJobHeader.flags2 & JOBHDR2_LANDSCAPE) {
        turn += 1;
        double t = translateX;
        translateX = translateY;
        translateY = t;
    }
    bool flip = gDisplayMode && !(gJobRecord.kind & (JOB_BMP | JOB_PASS_MARK | JOB_PRESEPARATED_PASS));
    if (!gDisplayMode && (gJobRecord.kind & JOB_BMP)) flip = true;
    if (flip) turn += 2;
    if (tileTurned) turn += 2;
    // The image's own turn: the interpreter turns the page of the image's
    // size, and the device takes the turned sides.
    int imageTurn = gPassEncapsulatedImage ? NormalizeQuarterTurns(gJobRotation, true) : 0;
    int n = 0;
    // A job whose size is unknown keeps the size it sets itself. The
    // interpreter turns the media with the orientation: an odd turn asks for
    // the page's sides exchanged, so that the device is the page.
    if (turn % 2) {
        double t = width;
        width = height;
        height = t;
    }
    if (width > 0 && height > 0) n += snprintf(out + n, size - n, "%s%.2f %.2f]\r", "<</PageSize [", width, height);
    else n += snprintf(out + n, size - n, "<<");
    // The rotation set for the job's layout item turns the device under the
    // page as it stands (a tile's clip is already measured on the turned job;
    // a wrapped raster image's page is the image's own, turned above).
    if (!tiled && !gPassEncapsulatedImage) turn += NormalizeQuarterTurns(gJobRotation, true);
    n += snprintf(out + n, size - n, "%s %d\r", "/Orientation", (turn + imageTurn) % 4);
    if (flip) n += snprintf(out + n, size - n, "/MirrorPrint true\r");
    n += snprintf(out + n, size - n, "/BeginPage {pop ");
    if (translateX != 0 || translateY != 0) n += snprintf(out + n, size - n, "%.2f %.2f translate", translateX, translateY);
    n += snprintf(out + n, size - n, "}\r");
    // Printers that double the raster width (HP double-width mode, variable
    // dots) take pages rendered at twice the horizontal resolution.
    int doublings = 0;
    if (!(gJobRecord.kind & (JOB_PASS_MARK | JOB_PRESEPARATED_PASS)) || gHostScreening) {
        if (IsRasterWidthDoubled(0)) doublings++;
        if (!gHostScreeningNormal && IsRasterWidthDoubled(1)) doublings++;
    }
    n += snprintf(out + n, size - n, "%s [%d %d]\r", "/HWResolution", (int)(gOutputResolution[0] << doublings),
                  (int)gOutputResolution[1]);
    n += snprintf(out + n, size - n, "%s\r", ">> setpagedevice");
    return n;
}

int FormatUserParamsText(char* out, size_t size) {
    return snprintf(out, size, "<<%s %s\r%s %s>> %s\r", "/CMYKOverprint", CMYKOverprint ? "true" : "false",
                    "/BlackOverprint", TextOverprint ? "/TextOnly" : BlackOverprint ? "true" : "false",
                    "setuserparams");
}

// Whether a PostScript file names a Separation or DeviceN colour space
// anywhere in it (read in pieces; a name across two pieces is found too).
static bool JobFileNamesColours(const char* path) {
    static const char* const kSpaces[] = {"/Separation", "/DeviceN"};
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    enum { PIECE = 65536, KEEP = 15 };
    std::vector<char> buffer(PIECE + KEEP);
    size_t kept = 0;
    bool found = false;
    DWORD got = 0;
    while (!found && ReadFile(file, buffer.data() + kept, PIECE, &got, nullptr) && got > 0) {
        size_t size = kept + got;
        for (const char* p = buffer.data(); !found && (p = (const char*)memchr(p, '/', size - (p - buffer.data())));
             p++)
            for (const char* space : kSpaces) {
                size_t length = strlen(space);
                if ((size_t)(buffer.data() + size - p) >= length && memcmp(p, space, length) == 0) found = true;
            }
        kept = size < KEEP ? size : KEEP;
        memmove(buffer.data(), buffer.data() + size - kept, kept);
    }
    CloseHandle(file);
    return found;
}

// Named colours of a PostScript job printed in inks reach spot channels of
// their own: the pass renders separated (C, M, Y, K and four named spot
// channels), merged into the inks by name as the bands arrive. Jobs that
// name no colour space with named colours, the interpreter's PDF pages, the
// antialiased device, the display, wrapped images and pre-separated jobs
// keep CMYK.
static bool PassSeparatesNamedColours(const char* path) {
    return CMYK == MODE_CMYK && !gDisplayMode && !Antialias && !gPreSeparatedJob && !gPassEncapsulatedImage &&
           !(gJobRecord.kind & (JOB_PDF | JOB_PLATE_FILES | JOB_PASS_MARK | JOB_PRESEPARATED_PASS)) &&
           JobFileNamesColours(path);
}

static int PassColorLayout(const char* path) {
    if (CMYK == MODE_RGB && !(gJobRecord.kind & (JOB_PASS_MARK | JOB_PRESEPARATED_PASS))) return INTERP_LAYOUT_RGB;
    if (CMYK == MODE_BXW && !(gJobRecord.kind & JOB_PLATE_FILES)) return INTERP_LAYOUT_GREY;
    if (PassSeparatesNamedColours(path)) return INTERP_LAYOUT_SEPARATIONS;
    return INTERP_LAYOUT_CMYK;
}

// Feeds a PostScript file in chunks of gRipFeedChunkBytes from its data
// offset; stops when the job ended or was stopped.
static void FeedPostScriptFile(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ReportJobError(IDS_INTERP_NO_JOB, CAPTION_OPENING_FILE, 0, 0);
        gStopRequested = 1;
        return;
    }
    uint32_t chunk = gRipFeedChunkBytes ? gRipFeedChunkBytes : 65535;
    if (chunk > 65535) chunk = 65535;
    std::vector<char> buffer(chunk);
    LARGE_INTEGER offset;
    offset.QuadPart = gJobRecord.dataOffset;
    SetFilePointerEx(file, offset, nullptr, FILE_BEGIN);
    uint64_t left = gJobRecord.dataLength ? gJobRecord.dataLength : UINT64_MAX;
    // Placeholders for high-resolution pictures are replaced while feeding.
    PsFeedState replacing = {buffer.data(), 0, file, 0};
    bool searching = APRSearch && !gDisplayMode;
    if (searching) ScanForPictureReplacement(&replacing, 1);
    while (!gStopRequested && left > 0) {
        DWORD want = (DWORD)(left < chunk ? left : chunk), got = 0;
        if (!ReadFile(file, buffer.data(), want, &got, nullptr) || got == 0) break;
        left -= got;
        if (searching) {
            replacing.available = got;
            replacing.givenBack = 0;
            int scan = ScanForPictureReplacement(&replacing, 0);
            left += replacing.givenBack;
            if (scan < 0) {
                gStopRequested = 1;
                break;
            }
            got = scan ? 0 : replacing.available;
        }
        if (got && !HostFeed(buffer.data(), got)) break; // the job ended
        if (gAbortRequested) {
            gStopRequested = 1;
            gAbortRequested = 0;
        }
    }
    CloseHandle(file);
}

// The job's scale, kept by the layout (a weak reference reads as null
// where no layout is linked).
extern int32_t gJobScaleX __attribute__((weak));
extern int32_t gJobScaleY __attribute__((weak));

// ---- the encapsulated-image road ----

// A raster image the layout scaled (an image whose resolution is not the
// output resolution) or turned: the raster road reads its rows one to one,
// so such an image is drawn by the interpreter instead.
static bool RasterJobNeedsInterpreter(void) {
    int32_t scales[2] = {&gJobScaleX ? gJobScaleX : 0, &gJobScaleY ? gJobScaleY : 0};
    if (gDisplayMode || (gJobRecord.kind & (JOB_PRINTER_READY | JOB_FED_BACK))) return false;
    for (int32_t scale : scales)
        if (scale != 0 && scale != 10000) return true;
    return NormalizeQuarterTurns(gJobRotation, true) != 0;
}

// Images whose rows the image wrapper can carry as they are read: 8-bit
// grey, RGB (extra samples such as alpha are dropped) or CMYK samples
// without a palette, plates or L*a*b*.
static bool RasterJobCanBeWrapped(void) {
    const JobHeader& h = gJobHeader;
    int planes = h.planes > 0 ? h.planes : 1;
    if (gJobRecord.kind & (JOB_PALETTE | JOB_PLATE_FILES)) return false;
    if ((h.flags & JOBHDR_LAB) || (h.flags2 & JOBHDR_DEEP) || h.bitsPerPlane[0] != 8) return false;
    if (h.flags & JOBHDR_RGB) return planes >= 3 && planes <= 8 && !(gJobRecord.kind & JOB_PLANAR_ROWS);
    return planes == 1 || planes == 4;
}

static HANDLE gWrapFile = INVALID_HANDLE_VALUE; // the wrapped image being written

static int WriteWrapText(const char* text, uint32_t length) {
    DWORD written = 0;
    return WriteFile(gWrapFile, text, length, &written, nullptr) && written == length;
}

static double ScaleFactor(int32_t scale) { return scale == 0 ? 1.0 : scale * 0.0001; }

// Writes the image as a PostScript job into path: the image wrapper for a
// page of the image's size at the output resolution (its scale applied),
// the rows as the raster readers deliver them, and the trailer. 1, or 0
// after the report.
static int WriteWrappedImage(const char* source, const char* path) {
    gWrapFile = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (gWrapFile == INVALID_HANDLE_VALUE) {
        ReportJobError(IDS_WRITE_ERROR, CAPTION_OPENING_FILE, 1, 0);
        return 0;
    }
    int32_t width = (int32_t)gJobRecord.pixelWidth - gJobHeader.padX, height = (int32_t)gJobRecord.lines - gJobHeader.padY;
    int32_t scaleX = &gJobScaleX ? gJobScaleX : 0, scaleY = &gJobScaleY ? gJobScaleY : 0;
    // The wrapper draws the image over a page of its size in points.
    double dpi[2] = {gOutputResolution[0] ? (double)gOutputResolution[0] : 72.0,
                     gOutputResolution[1] ? (double)gOutputResolution[1] : 72.0};
    double savedSize[2] = {gJobRecord.width, gJobRecord.height};
    gJobRecord.width = width * ScaleFactor(scaleX) / dpi[0] * 72.0;
    gJobRecord.height = height * ScaleFactor(scaleY ? scaleY : scaleX) / dpi[1] * 72.0;
    int planes = gJobHeader.planes > 0 ? gJobHeader.planes : 1;
    int channels = (gJobHeader.flags & JOBHDR_RGB) ? 3 : planes;
    int (*savedFeed)(const char*, uint32_t) = gPsWrapperFeed;
    gPsWrapperFeed = WriteWrapText;
    int ok = WritePsWrapper(&width, &height, channels, 0);
    gJobRecord.width = savedSize[0];
    gJobRecord.height = savedSize[1];

    FileByteSource* file = ok ? OpenJobFileSource(source) : nullptr;
    if (ok && !file) ok = 0;
    uint32_t size = gJobRecord.bytesPerRow * 4 + 65536;
    std::vector<uint8_t> first(size + 16), second(size + 16);
    uint8_t* buffers[2] = {first.data(), second.data()};
    BandBuffer band;
    if (ok && !StartRasterRead(&band, &file->base, &gJobHeader, &gJobRecord, buffers, 2, size)) ok = 0;
    void* decoder = (gJobHeader.flags & JOBHDR_JPEG) ? gJobHeader.jpegDecoder : nullptr;
    bool planar = (gJobRecord.kind & JOB_PLANAR_ROWS) != 0;
    size_t rowBytes = (size_t)width * channels;
    std::vector<uint8_t> packed(rowBytes);
    for (int32_t y = 0; ok && y < height && !gStopRequested; y++) {
        PlaneRow row{};
        row.step = (uint16_t)(planar ? 1 : planes);
        if (!ReadRasterRows(&band, &row, buffers, nullptr, decoder) || band.available < 0) {
            ok = 0;
            break;
        }
        const uint8_t* data = row.channel[0];
        if (channels < planes) {
            for (int32_t x = 0; x < width; x++) memcpy(&packed[(size_t)x * channels], data + (size_t)x * planes, 3);
            data = packed.data();
        }
        if (gJobRecord.kind & JOB_INVERTED_INKS) {
            for (size_t i = 0; i < rowBytes; i++) packed[i] = (uint8_t)~data[i];
            data = packed.data();
        }
        ok = WriteWrapText((const char*)data, (uint32_t)rowBytes);
    }
    if (decoder) FinishJpegDecode((JpegDecodeRecord*)decoder, !ok);
    if (file) CloseJobFileSource(file);
    if (ok) ok = WritePsTrailer();
    gPsWrapperFeed = savedFeed;
    CloseHandle(gWrapFile);
    gWrapFile = INVALID_HANDLE_VALUE;
    if (!ok && !gStopRequested) ReportJobError(IDS_READ_ERROR, CAPTION_OPENING_FILE, 1, 0);
    return ok;
}

// A scaled or turned raster image goes through the interpreter: it is
// written as a PostScript job (the image wrapper and its rows) into the
// temporary folder, and that job is ripped like any other, the scale
// already in its page size, the turn still to come. The image's own
// records are put back afterwards.
static int RipEncapsulatedImage(const char* path, char* title) {
    if (!RasterJobCanBeWrapped()) {
        ReportJobError(IDS_RASTER_NOT_SCALED, CAPTION_ERROR, 1, 0);
        return 0;
    }
    char folder[MAX_PATH], wrapped[MAX_PATH];
    lstrcpynA(folder, TemporaryDirectory[0] ? TemporaryDirectory : ".", sizeof folder);
    if (!TemporaryDirectory[0]) GetTempPathA(sizeof folder, folder);
    if (!GetTempFileNameA(folder, "qme", 0, wrapped)) {
        ReportJobError(IDS_WRITE_ERROR, CAPTION_OPENING_FILE, 1, 0);
        return 0;
    }
    SendLine(IDS_INTERP_ENCAPSULATING, 0);
    gPassStartTicks = ReadTickCount();
    JobRecord record = gJobRecord;
    JobHeader header = gJobHeader;
    JobPageInfo pages = gJobPageInfo;
    JobPageExtent extent = gJobPageSize;
    int32_t scales[2] = {&gJobScaleX ? gJobScaleX : 0, &gJobScaleY ? gJobScaleY : 0};
    int ok = WriteWrappedImage(path, wrapped);
    if (ok && !IdentifyJobFile(wrapped, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0)) ok = 0;
    if (ok && !(gJobRecord.kind & JOB_PAGE_DESCRIPTION)) {
        ReportJobError(IDS_READ_ERROR, CAPTION_OPENING_FILE, 1, 0);
        ok = 0;
    }
    if (ok) {
        if (&gJobScaleX) gJobScaleX = 0;
        if (&gJobScaleY) gJobScaleY = 0;
        gPassEncapsulatedImage = true;
        ok = RipJobFile(wrapped, title);
        gPassEncapsulatedImage = false;
    }
    if (&gJobScaleX) gJobScaleX = scales[0];
    if (&gJobScaleY) gJobScaleY = scales[1];
    gJobRecord = record;
    gJobHeader = header;
    gJobPageInfo = pages;
    gJobPageSize = extent;
    DeleteFileA(wrapped);
    if (!ok) gStopRequested = 1;
    return ok && !gStopRequested;
}

int RipJobFile(char* path, char* title) {
    if (gAbortRequested) {
        gStopRequested = 1;
        gAbortRequested = 0;
    }
    if (gDisplayMode && !(gJobRecord.kind & JOB_LAYOUT_PAGE) && PrepareDisplayPass(path)) return 1;
    bool interpreted = (gJobRecord.kind & JOB_PAGE_DESCRIPTION) != 0;
    if (gJobRecord.kind & JOB_LAYOUT_PAGE) return RenderLayoutPage();
    // A printer stream is the printer's own data: there is nothing in it to
    // convert into a raster file.
    if (gConvertRun && (gJobRecord.kind & JOB_PRINTER_READY)) {
        ShowMessageLine(MSGLINE_EMPHASISED_LINE, path);
        ReportJobError(IDS_INTERP_CANNOT_CONVERT, CAPTION_ERROR, 0, 0);
        return 0;
    }
    // Page descriptions get no slug of their own unless SlugsAboveRTL asks
    // for it; a wrapped raster image keeps the slug of its image.
    if (interpreted && !SlugsAboveRTL && !gPassEncapsulatedImage) gSlugFlags |= SLUG_NONE_FOR_JOB;
    if (path[0] && !interpreted && (gJobRecord.kind & (JOB_RASTER | JOB_PLANAR_ROWS | JOB_PRINTER_READY))) {
        ShowMessageLine(MSGLINE_EMPHASISED_LINE, path);
        ShowLinearizationStatus();
        if (RasterJobNeedsInterpreter()) return RipEncapsulatedImage(path, title);
        return RenderRasterJob(path);
    }
    if (!path[0] || !interpreted) {
        ShowMessageLine(MSGLINE_EMPHASISED_LINE, path);
        ReportJobError(IDS_INTERP_NO_JOB, CAPTION_OPENING_FILE, 0, 0);
        return 0;
    }
    // The pass's work buffers are carved before any PostScript is sent.
    {
        int32_t xDpi = gInterpResolution[0] ? gInterpResolution[0] : (int32_t)gOutputResolution[0];
        uint32_t width = (uint32_t)(gJobPageSize.width * 0.01 / 72.0 * xDpi);
        if (!BeginPassWork(1, width, nullptr, nullptr)) return 0;
    }
    gPassColorLayout = PassColorLayout(path);
    // an interpreter kept from a slug renders another layout
    if (gInterpreterStarted && gFilebandColorLayout != gPassColorLayout) HostEndInterpreter(gInterpJobContext);
    lstrcpynA(gPassJobFile, path, sizeof gPassJobFile);
    if (!gInterpreterStarted && !HostInitInterpreter()) {
        ReportJobError(IDS_INTERP_INIT_ERROR, CAPTION_ERROR, 1, 0);
        return 0;
    }
    ShowMessageLine(MSGLINE_EMPHASISED_LINE, path);
    ShowLinearizationStatus();
    SendLine(IDS_INTERP_PRESS_ESC, 0);
    SendLine(gDisplayMode ? IDS_INTERP_BUILDING_DISPLAY : IDS_INTERP_INTERPRETING, 0);

    // The job set-up.
    gJobAntialias = Antialias;
    char text[1024];
    if (FormatOutputDeviceText(text, sizeof text) > 0) SendSetup(text);
    if (!gStopRequested) {
        FormatPageDeviceText(text, sizeof text);
        SendSetup(text);
    }
    SendSetup("userdict /setpagedeviceenable false put\r");
    FormatUserParamsText(text, sizeof text);
    SendSetup(text);

    // One raster line must fit in the band memory.
    double widthPoints = gJobPageSize.width * 0.01;
    int32_t xResolution = gInterpResolution[0] ? gInterpResolution[0] : (int32_t)gOutputResolution[0];
    double needed = (double)(int64_t)(widthPoints / 72.0 * xResolution * 4.0);
    if (gJobAntialias) needed *= (double)AntialiasSamples * AntialiasSamples;
    double available = ((double)TotalMemory - VMMemory) * 1048576.0;
    if (available < needed) {
        ReportJobError(IDS_INTERP_MEMORY_CHECK, CAPTION_ERROR, 1, 0);
        gStopRequested = 1;
    }
    gPageOutputBegun = gLaterPageBegun = gPagesBegun = 0;
    gDeviceLastBand = 0;

    // Feeding.
    if (!gStopRequested && gInterpJobContext) {
        if (gJobRecord.kind & JOB_PDF) {
            int page = gJobPageInfo.pageCount > 1 ? (int)gJobPageInfo.currentPage + 1 : 1;
            if (!HostRunPdfPage(path, page)) gStopRequested = 1;
        } else {
            FeedPostScriptFile(path);
        }
    }

    // End of the interpreted job.
    bool kitFailed = InterpJobFailed() != 0;
    if (gInterpJobContext) {
        SendSetup("userdict /setpagedeviceenable true put\r");
        if (!gPageOutputBegun && !gStopRequested && !kitFailed) SendSetup(" showpage\r");
    }
    if (!HostEndInterpreter(gInterpJobContext)) kitFailed = true;
    if (gFilebandDevice) {
        InterpFree(gFilebandDevice);
        gFilebandDevice = nullptr;
    }
    // the last band of the pass is finished before the pass ends
    DispatchBandToThread(nullptr);
    gLaterPageBegun = gPagesBegun = 0;
    if (kitFailed) gStopRequested = 1;
    RestorePassTurnedTile();
    EndOutputJob(gStopRequested != 0);
    EndJobScreening();
    EndPassWork();
    return !gStopRequested;
}
