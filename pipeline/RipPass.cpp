// The RIP pass of an interpreted job (PostScript, EPS, PDF): refusals, the
// interpreter start for the pass, the job set-up PostScript that selects the
// "fileband" device and fixes the page device, feeding the job file (or
// letting the interpreter read it), and the end of the interpreted job. A pass fails when the job
// failed or was stopped; nothing clears a failure into success.
#include "pipeline/RipPass.h"
#include "pipeline/DcsPlatePass.h"
#include "pipeline/PictureReplacement.h"
#include "pipeline/BandRender.h"
#include "pipeline/BandServices.h"
#include "pipeline/FilebandDevice.h"
#include "pipeline/HostServices.h"
#include "pipeline/InterpreterHost.h"
#include "pipeline/JobFile.h"
#include "pipeline/JobFileSource.h"
#include "pipeline/JobSpotNames.h"
#include "pipeline/SeparatedPages.h"
#include "pipeline/JpegReader.h"
#include "pipeline/PageOutput.h"
#include "pipeline/PlateSets.h"
#include "pipeline/PlaneRow.h"
#include "pipeline/PsWrapper.h"
#include "pipeline/ReaderServices.h"
#include "pipeline/RowReader.h"
#include "pipeline/SeparationFiles.h"
#include "pipeline/WorkerThreads.h"
#include "colour/BandConversion.h"
#include "colour/InkChannels.h"
#include "colour/LinearisationFiles.h"
#include "colour/ProfileSlots.h"
#include "colour/RowLayout.h"
#include "colour/Screening.h"
#include "colour/SpotColours.h"
#include "colour/SpotMerge.h"
#include "layout/LayoutJob.h"
#include "layout/LayoutModel.h"
#include "layout/Tiling.h"
#include "output/Output.h"
#include "platform/interp/Interp.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/Units.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

uint32_t gRipFeedChunkBytes = 65535;
int32_t gLayoutPrinterReady = 0;
// The pass draws a raster image wrapped as PostScript: the page takes the
// image's turn.
static bool gPassEncapsulatedImage = false;
static bool gPassWrappedInks = false; // the wrapped image's rows are the output's inks
// The wrapped raster image's samples are RGB.
static bool gPassWrappedRgbImage = false;
int32_t gJobAntialias = 0;
int32_t gFastSeparationsOn = 0;
int32_t gFastSeparationsInhibited = 0;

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

// A plate of a pre-separated DCS job is rendered grey: its light is the
// plate's ink.
static bool RendersDcsPlate() {
    return (gPreSeparatedJob && (gJobRecord.kind & JOB_PRESEPARATED_PASS)) || PreSeparatedPagesPass();
}

int FormatOutputDeviceText(char* out, size_t size) {
    out[0] = 0;
    if (Antialias && !gStopRequested && !gDisplayMode) {
        int bits = RendersDcsPlate() ? 8 : CMYK == MODE_CMYK ? 32 : CMYK == MODE_RGB ? 24 : 8;
        return snprintf(out, size, "%s%d;%s%d)%s\r", "<</OutputDevice (antialiased;bits=", bits, "supersample=",
                        AntialiasSamples, ">> setpagedevice");
    }
    bool marked = (gJobRecord.kind & (JOB_PASS_MARK | JOB_PRESEPARATED_PASS)) || PreSeparatedPagesPass();
    if (CMYK == MODE_RGB && !marked && !Antialias)
        return snprintf(out, size, "%s", "<</OutputDevice (fileband;bits=24)>> setpagedevice");
    if ((CMYK == MODE_BXW && !(gJobRecord.kind & JOB_PLATE_FILES) && (gDisplayMode || !Antialias)) ||
        (RendersDcsPlate() && !Antialias))
        return snprintf(out, size, "%s", "<</OutputDevice (fileband;bits=8)>> setpagedevice");
    return 0;
}

PassTurnedTile gPassTurnedTile = {nullptr, -1, false, 0};

void RestorePassTurnedTile() {
    TileTable* table = gPassTurnedTile.table;
    int32_t tile = gPassTurnedTile.tile;
    if (table && (table == gCurrentTileTable || IsTileTableReferenced(table, -1))) {
        RestoreTurnedTile(table, tile);
        if (gPassTurnedTile.edgesTurned && tile >= 0 && (uint32_t)tile < table->count) {
            uint32_t& position = table->records[tile].position;
            position = (gPassTurnedTile.position & ~TILE_NOT_SELECTED) | (position & TILE_NOT_SELECTED);
        }
    }
    gPassTurnedTile = {nullptr, -1, false, 0};
}

// The LightJet prints every image turned a further quarter (the layout turns
// the items): the tile's outer edges turn with it for the pass.
extern int32_t gLightJetOutput __attribute__((weak));
static bool TurnsTileEdges() {
    return !gDisplayMode && gContonePrinter && &gLightJetOutput && gLightJetOutput;
}

// The pass prints one tile of a tiled job.
static bool PassIsTiled() {
    return !gDisplayMode && (!gConvertRun || gTiffPrinterJob) && gCurrentTileTable && gCurrentTileArea.width &&
           gCurrentTileArea.height;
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
    bool tiled = PassIsTiled();
    bool edgesSetUp = gPassTurnedTile.edgesTurned && gPassTurnedTile.table == gCurrentTileTable &&
                      gPassTurnedTile.tile == gCurrentTileNumber;
    if (tiled && TurnsTileEdges() && !edgesSetUp && (uint32_t)gCurrentTileNumber < gCurrentTileTable->count) {
        TileRecord& record = gCurrentTileTable->records[gCurrentTileNumber];
        gPassTurnedTile = {gCurrentTileTable, gCurrentTileNumber, true, record.position};
        RotateTileEdgeFlags(&record);
    }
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
    // A crop box (not on tiles, whose clip is their own): the page is the
    // box, its lower left corner moved to the page origin. The rows then
    // arrive cropped; the box is used up here.
    if (!tiled && !gDisplayMode && gJobCrop.width && gJobCrop.height) {
        int32_t x = 0, y = 0;
        int32_t w = (int32_t)(width * 100.0 + 0.5), h = (int32_t)(height * 100.0 + 0.5);
        int32_t fullHeight = h;
        if (w > 0 && h > 0 && ApplyCropBox(&gJobCrop, &x, &y, &w, &h, gJobRotation, false, false)) {
            translateX += x * 0.01;
            translateY += (fullHeight - y - h) * 0.01;
            width = w * 0.01;
            height = h * 0.01;
        }
        gJobCrop = ImageCropBox{};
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
    // (A display page is drawn upright: the display's writer puts each row
    // at its line of the bottom-up bitmap.)
    bool flip = !gDisplayMode && (gJobRecord.kind & JOB_BMP);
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

enum { XFORM_CMYK_IMAGE_TO_CMYK = 4, XFORM_RGB_IMAGE_TO_CMYK = 12 };

// A wrapped RGB image printed with colour management is rendered as RGB and
// its rows go through the RGB image transform in the band stage, as the
// image's own rows do when it prints unwrapped: the interpreter's own
// conversion to CMYK would stand in for the job's RGB profile, and it runs
// on the interpreter's one thread where the band stage converts in its pool.
static bool WrappedRgbImageConvertsInBands(void) {
    // (an interpreter left running by another pass keeps its colour layout)
    if (!gPassEncapsulatedImage || !gPassWrappedRgbImage || gInterpreterStarted) return false;
    if (CMYK != MODE_CMYK || gDisplayMode || gConvertRun || Antialias) return false;
    if (gJobRecord.kind & (JOB_PASS_MARK | JOB_PRESEPARATED_PASS | JOB_PLATE_FILES)) return false;
    if (!ColorBlind || !gCmsLoaded || gColorBlindOffForRun || gCalibrationMode) return false;
    if (gPageCutMarkFlags & PAGEMARK_IN_JOB) return false;
    return GetColorTransform(XFORM_RGB_IMAGE_TO_CMYK) != 0;
}

// Named colours of a PostScript or PDF job printed in inks reach spot
// channels of their own: the pass renders separated (C, M, Y, K and four
// named spot channels), merged into the inks by name as the bands arrive.
// The antialiased device, the display, pre-separated jobs and PDF jobs whose
// overprint is honoured (the separations layout knocks every object out)
// keep CMYK.
// (Runs that render named colours in one road or the other.)
static bool RunRendersNamedColours() {
    return CMYK == MODE_CMYK && !gDisplayMode && !Antialias && !gPreSeparatedJob && !PreSeparatedPagesPass() &&
           !(gJobRecord.kind & (JOB_PLATE_FILES | JOB_PASS_MARK | JOB_PRESEPARATED_PASS));
}

static bool RunReportsNamedColours() {
    return RunRendersNamedColours() && !((gJobRecord.kind & JOB_PDF) && CMYKOverprint);
}

// Jobs that name no colour space with named colours (a PDF's names are found
// where its objects are not compressed into object streams) and wrapped
// images keep CMYK too.
static bool PassSeparatesNamedColours(const char* path) {
    return RunReportsNamedColours() && !gPassEncapsulatedImage && ScanJobNamedColours(path, nullptr);
}

// A PostScript job takes the spot list's colours of its named colours as
// their alternates: a named colour without a spot channel (the fifth and
// later of a pass, or any in an antialiased run) prints through its spot
// colour as one with a channel does; in an RGB run through the colour's
// display colour, in a grey run through its inks as the interpreter greys
// them. A spot colour collection keeps the job's own alternates.
static void SendSpotAlternates(const char* path) {
    if (!gSpotColors || gSpotScanMode || gStopRequested || gPreSeparatedJob || PreSeparatedPagesPass() ||
        gPassEncapsulatedImage ||
        (gJobRecord.kind & (JOB_PDF | JOB_PLATE_FILES | JOB_PASS_MARK | JOB_PRESEPARATED_PASS)))
        return;
    std::vector<std::string> names;
    if (!ScanJobNamedColours(path, &names) || names.empty()) return;
    std::string text = FormatSpotAlternatesText(names, gPassColorLayout == INTERP_LAYOUT_RGB);
    if (!text.empty()) SendSetup(text.c_str());
}

// A collection of named colours records them as the separated pass reports
// them (the merge maps each by name), or, for a PDF job or more names than
// the band's spot channels, as the separation files' device reports them;
// its bands are never output. Runs that cannot separate (other colour modes,
// the antialiased device, pre-separated jobs) would print the job instead.
int CanCollectJobSpotColors() {
    return (gJobRecord.kind & JOB_PAGE_DESCRIPTION) &&
           ((gJobRecord.kind & JOB_PDF) ? RunRendersNamedColours() : RunReportsNamedColours());
}

static int PassColorLayout(const char* path) {
    if (RendersDcsPlate()) return INTERP_LAYOUT_GREY;
    if (gPassWrappedInks) return INTERP_LAYOUT_SEPARATIONS;
    if (WrappedRgbImageConvertsInBands()) return INTERP_LAYOUT_RGB;
    if (CMYK == MODE_RGB && !(gJobRecord.kind & (JOB_PASS_MARK | JOB_PRESEPARATED_PASS))) return INTERP_LAYOUT_RGB;
    if (CMYK == MODE_BXW && !(gJobRecord.kind & JOB_PLATE_FILES)) return INTERP_LAYOUT_GREY;
    if (PassSeparatesNamedColours(path)) return INTERP_LAYOUT_SEPARATIONS;
    return INTERP_LAYOUT_CMYK;
}

// The interpreter reads the job file itself, from its data offset for its
// data length (an EPS with a binary header holds other data around it): the
// job runs with the file as its current file, as it would from the fed
// text. False when the file's name cannot be given to the interpreter.
static bool RunPostScriptFileInPlace(const char* path, HANDLE file) {
    char literal[MAX_PATH * 4];
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size) || !InterpFilePathLiteral(path, literal, sizeof literal)) return false;
    std::string text = "(" + std::string(literal) + ") (r) file";
    if (gJobRecord.dataOffset) text += " dup " + std::to_string(gJobRecord.dataOffset) + " setfileposition";
    if (gJobRecord.dataLength && (uint64_t)gJobRecord.dataOffset + gJobRecord.dataLength < (uint64_t)size.QuadPart)
        text += " " + std::to_string(gJobRecord.dataLength) + " () /SubFileDecode filter";
    text += " cvx exec\n";
    HostFeed(text.c_str(), (uint32_t)text.size());
    return true;
}

// The file position of the feed against the job's data, reported to the
// processing bar (whose request takes 32-bit counts).
static void ReportFeedPosition(HANDLE file, uint64_t fileSize) {
    LARGE_INTEGER zero = {}, position;
    if (!gProgressBar || !SetFilePointerEx(file, zero, &position, FILE_CURRENT)) return;
    uint64_t start = gPreSeparatedJob ? 0 : gJobRecord.dataOffset;
    uint64_t total = gJobRecord.dataLength ? gJobRecord.dataLength : fileSize > start ? fileSize - start : 0;
    uint64_t done = (uint64_t)position.QuadPart > start ? (uint64_t)position.QuadPart - start : 0;
    while (total > UINT32_MAX) total >>= 1, done >>= 1;
    RequestProgressPercent(gProgressBar, (uint32_t)(done < UINT32_MAX ? done : UINT32_MAX), (uint32_t)total);
}

// Feeds a PostScript file in chunks of gRipFeedChunkBytes from its data
// offset; stops when the job ended or was stopped. An interpreter started
// for the pass (`ownInstance`, which may read the job file) reads the file
// itself, unless placeholders are searched or the tools ask for chunks.
static void FeedPostScriptFile(const char* path, bool ownInstance) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ReportJobError(IDS_INTERP_NO_JOB, CAPTION_OPENING_FILE, 0, 0);
        gStopRequested = 1;
        return;
    }
    bool searching = APRSearch && !gDisplayMode;
    bool plates = PreSeparatedPagesPass() != 0; // the chunks are scanned for plate pages
    if (ownInstance && !searching && !plates && (gRipFeedChunkBytes == 0 || gRipFeedChunkBytes >= 65535) &&
        RunPostScriptFileInPlace(path, file)) {
        CloseHandle(file);
        if (gAbortRequested) {
            gStopRequested = 1;
            gAbortRequested = 0;
        }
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
    if (searching) ScanForPictureReplacement(&replacing, 1);
    LARGE_INTEGER fileSize = {};
    GetFileSizeEx(file, &fileSize);
    while (!gStopRequested && left > 0) {
        DWORD want = (DWORD)(left < chunk ? left : chunk), got = 0;
        if (!ReadFile(file, buffer.data(), want, &got, nullptr) || got == 0) break;
        left -= got;
        bool inPicture = searching && InPictureReplacement();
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
        if (plates && got) {
            uint32_t now = ScanPreSeparatedPage(buffer.data(), got, 0);
            if (now < got) {
                LARGE_INTEGER back;
                back.QuadPart = -(LONGLONG)(got - now);
                if (!SetFilePointerEx(file, back, nullptr, FILE_CURRENT)) {
                    ReportJobError(IDS_READ_ERROR, CAPTION_ERROR, 0, 0);
                    gStopRequested = 1;
                    break;
                }
                left += got - now;
                got = now;
                // A placeholder's marker the search met in the part given
                // back is met again in the next chunk.
                if (searching && !inPicture && InPictureReplacement()) ScanForPictureReplacement(&replacing, 1);
            }
            if (gCurrentPlateSet.flags & PLATESET_FAST_SPOTS) {
                gStopRequested = 1;
                break;
            }
        }
        ReportFeedPosition(file, (uint64_t)fileSize.QuadPart);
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
    if (gDisplayMode || (gJobRecord.kind & (JOB_PRINTER_READY | JOB_FED_BACK)) || PlateJobOfPass()) return false;
    for (int32_t scale : scales)
        if (scale != 0 && scale != 10000) return true;
    return NormalizeQuarterTurns(gJobRotation, true) != 0;
}

// How an image's rows reach the wrapper, which takes 8-bit grey, RGB or
// CMYK samples: deeper samples are reduced to 8 bits as the raster road
// reduces them, palette indices expand to RGB, grey of 1, 2 or 4 bits to
// bytes over the whole range (bilevel pixels 0 or 255), and L*a*b* goes
// through the colour layer into CMYK (RGB in an RGB run), as the
// interpreter must not take it for device colour.
enum WrapSource {
    WRAP_SAMPLES,     // grey, RGB (extra samples such as alpha are dropped) or CMYK
    WRAP_PALETTE,     // palette indices of 1 to 8 bits
    WRAP_PACKED_GREY, // grey of 1, 2 or 4 bits per pixel
    WRAP_LAB,         // L*a*b*
};

struct WrapPlan {
    WrapSource source;
    int planes;    // samples per pixel in the job file
    int channels;  // bytes per pixel fed to the interpreter
    int bits;      // bits of a packed grey sample
    bool labToRgb; // L*a*b* becomes RGB rather than CMYK
    bool bgr;      // RGB samples stored blue first (bitmaps, Targa files)
    bool bottomUp; // rows stored bottom row first (bitmaps, most Targa files)
    bool inks;     // the rows are the output's inks (channels of them), named as the inks
};

// Packed grey samples of `bits` bits (most significant first) as bytes:
// 0 stays 0, the highest value becomes 255.
static void ExpandPackedGrey(const uint8_t* packed, uint8_t* out, int32_t count, int bits) {
    int perByte = 8 / bits, mask = (1 << bits) - 1, scale = 255 / mask;
    for (int32_t x = 0; x < count; x++)
        out[x] = (uint8_t)(((packed[x / perByte] >> (8 - bits * (x % perByte + 1))) & mask) * scale);
}

// On a printer of more than four inks the rows of a CMYK image (or one of
// more inks) are fed back as the output's independent inks, each channel
// named as its ink: inks 5 and up keep the image's extra samples as the
// raster road prints them, and the inks made from others (light inks) are
// made in the second pass. The pass then renders separated, which the
// antialiased device, the display and other colour modes cannot: 0 there,
// and for printers of four independent inks.
static int FedBackInkCount(void) {
    if (!gJobInkGroup[0] || !RunReportsNamedColours()) return 0;
    int inks = GetIndependentInkCount();
    return inks > 4 && inks <= 8 ? inks : 0;
}

// The plan for the current job records; false for images the wrapper
// cannot carry (plate files, more than 16 bits, deep planar rows, ...).
static bool PlanWrappedRows(WrapPlan* plan) {
    const JobHeader& h = gJobHeader;
    int planes = h.planes > 0 ? h.planes : 1, bits = h.bitsPerPlane[0];
    bool deep = (h.flags2 & JOBHDR_DEEP) != 0, planar = (gJobRecord.kind & JOB_PLANAR_ROWS) != 0;
    uint32_t kind = gJobRecord.kind;
    bool bottomUp = (kind & JOB_BMP) || ((kind & JOB_TARGA) && !(h.flags2 & JOBHDR2_TARGA_TOP_DOWN));
    *plan = {WRAP_SAMPLES, planes, planes, bits, false, (kind & (JOB_BMP | JOB_TARGA)) != 0, bottomUp, false};
    if (kind & JOB_PLATE_FILES) return false;
    if (kind & JOB_PALETTE) {
        plan->source = WRAP_PALETTE;
        plan->planes = 1;
        plan->channels = 3;
        return planes == 1 && bits >= 1 && bits <= 8 && h.palette && !planar;
    }
    if ((bits == 1 || bits == 2 || bits == 4) && planes == 1 && (h.flags & JOBHDR_GREY)) {
        plan->source = WRAP_PACKED_GREY;
        return !planar;
    }
    if (deep ? (bits > 16 || planar) : bits != 8) return false;
    if (h.flags & JOBHDR_LAB) {
        plan->labToRgb = CMYK == MODE_RGB || (gJobOutputOverride.flags & 3);
        plan->source = WRAP_LAB;
        plan->channels = plan->labToRgb ? 3 : 4;
        return planes == 3 && !planar;
    }
    if (h.flags & JOBHDR_RGB) {
        plan->channels = 3;
        return planes >= 3 && planes <= 8 && !planar;
    }
    if (int inks = planes >= 4 ? FedBackInkCount() : 0) {
        plan->channels = inks;
        plan->inks = true;
        return planes <= 8 && !planar;
    }
    return planes == 1 || planes == 4;
}

// A row of inks to feed back: the image's samples as the raster road takes
// them (extra samples of the other polarity inverted, those past the fed-back
// inks left out, inverted inks of C, M, Y and K turned), blank inks after
// them.
static const uint8_t* MakeInkRow(const WrapPlan& plan, PlaneRow* row, uint8_t* out) {
    int32_t width = row->pixelCount;
    int step = plan.planes, inks = plan.channels;
    row->step = (uint16_t)step;
    for (int c = 0; c < 8; c++) row->channel[c] = c < step ? row->channel[0] + c : nullptr;
    if ((gJobHeader.flags2 & JOBHDR_CHANNEL_NAMES) && ExtraChannelPolarity) InvertExtraChannels(row, 0, 0, step);
    if (step > inks) {
        MergeSpotChannelsToProcess(row, inks);
        step = row->step;
    }
    bool invert = (gJobRecord.kind & JOB_INVERTED_INKS) != 0;
    const uint8_t* in = row->channel[0];
    int kept = step < inks ? step : inks;
    for (int32_t x = 0; x < width; x++, in += step) {
        uint8_t* pixel = out + (size_t)x * inks;
        for (int c = 0; c < inks; c++) pixel[c] = c < kept ? (invert && c < 4 ? (uint8_t)~in[c] : in[c]) : 0;
    }
    return out;
}

// One row as read, made into the samples the wrapper declared; out holds
// width x channels bytes. Returns the row's samples, or null when the
// colour layer cannot convert L*a*b* (reported).
static const uint8_t* MakeWrappedRow(const WrapPlan& plan, PlaneRow* row, uint8_t* out) {
    int32_t width = row->pixelCount;
    if (gJobHeader.flags2 & JOBHDR_DEEP)
        ReduceRow16To8(row, plan.planes, gJobHeader.bitsPerPlane[0], gJobHeader.byteOrder);
    switch (plan.source) {
    case WRAP_PALETTE:
        ExpandIndexedPlaneRowToRgb(row, out);
        return out;
    case WRAP_PACKED_GREY:
        ExpandPackedGrey(row->channel[0], out, width, plan.bits);
        return out;
    case WRAP_LAB: {
        if (!(gJobHeader.flags & JOBHDR_LAB_OFFSET)) OffsetLabPlaneRowAb(row);
        row->step = 3;
        int ok = plan.labToRgb ? ConvertLabPlaneRowToRgb(row, out) : ConvertLabPlaneRowToInks(row, out, 4);
        if (!ok) {
            ReportJobError(plan.labToRgb ? IDS_LAB_TO_RGB_NO_PROFILE : IDS_LAB_TO_CMYK_NO_PROFILE, CAPTION_ERROR, 1, 0);
            return nullptr;
        }
        return out;
    }
    case WRAP_SAMPLES:
        break;
    }
    if (plan.inks) return MakeInkRow(plan, row, out);
    if (plan.bgr && (gJobHeader.flags & JOBHDR_RGB)) SwapRedBlue(row);
    if (plan.channels == plan.planes) return row->channel[0];
    for (int32_t x = 0; x < width; x++)
        memcpy(out + (size_t)x * plan.channels, row->channel[0] + (size_t)x * plan.planes, (size_t)plan.channels);
    return out;
}

static HANDLE gWrapFile = INVALID_HANDLE_VALUE; // the wrapped image being written

// The channel names of rows of inks, as the wrapper gives them and the
// separated bands find them again: C, M, Y and K as the interpreter's process
// colorants (it separates those and four more names, and draws a space with
// any other name wholly through its alternate), the others as their inks
// are named, an unnamed one (an ink set's inks the user has not named) as
// "Ink" and its number, which /None would leave without ink.
static const char* gWrappedInkNames[8];

static void NameWrappedInks(int count, const char* const* names) {
    static const char* const kProcessNames[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    static char unnamed[8][8];
    for (int c = 0; c < 8; c++) {
        const char* name = c < 4 ? kProcessNames[c] : names[c];
        if (c >= 4 && (!name || !name[0])) {
            wsprintfA(unnamed[c], "Ink %d", c + 1);
            name = unnamed[c];
        }
        gWrappedInkNames[c] = c < count ? name : nullptr;
    }
}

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
    WrapPlan plan;
    PlanWrappedRows(&plan);
    // The wrapper declares the samples it is fed, not those of the file.
    JobHeader header = gJobHeader;
    gJobHeader.planes = (int16_t)plan.channels;
    if (plan.source == WRAP_LAB) {
        gJobHeader.flags &= ~JOBHDR_LAB;
        if (plan.labToRgb) gJobHeader.flags |= JOBHDR_RGB;
    }
    int (*savedFeed)(const char*, uint32_t) = gPsWrapperFeed;
    gPsWrapperFeed = WriteWrapText;
    if (plan.inks) {
        NameWrappedInks(plan.channels, gInkChannelNames[WrapperInkGroup()]);
        gPsWrapperChannelNames = gWrappedInkNames;
    }
    int ok = WritePsWrapper(&width, &height, plan.channels, 0);
    gPsWrapperChannelNames = nullptr;
    gJobHeader = header;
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
    size_t rowBytes = (size_t)width * plan.channels;
    std::vector<uint8_t> packed(rowBytes);
    bool converted = true;
    // Rows stored bottom row first take their places from the end of the
    // image data: the wrapper draws the top row first.
    LARGE_INTEGER dataStart = {}, zero = {};
    if (ok && plan.bottomUp && !SetFilePointerEx(gWrapFile, zero, &dataStart, FILE_CURRENT)) ok = 0;
    for (int32_t y = 0; ok && y < height && !gStopRequested; y++) {
        PlaneRow row{};
        row.step = (uint16_t)(planar ? 1 : plan.planes);
        row.pixelCount = width;
        if (!ReadRasterRows(&band, &row, buffers, nullptr, decoder) || band.available < 0) {
            ok = 0;
            break;
        }
        const uint8_t* data = MakeWrappedRow(plan, &row, packed.data());
        if (!data) {
            ok = 0;
            converted = false;
            break;
        }
        if ((gJobRecord.kind & JOB_INVERTED_INKS) && !plan.inks) {
            for (size_t i = 0; i < rowBytes; i++) packed[i] = (uint8_t)~data[i];
            data = packed.data();
        }
        if (plan.bottomUp) {
            LARGE_INTEGER at;
            at.QuadPart = dataStart.QuadPart + (int64_t)(height - 1 - y) * (int64_t)rowBytes;
            if (!SetFilePointerEx(gWrapFile, at, nullptr, FILE_BEGIN)) ok = 0;
        }
        if (ok) ok = WriteWrapText((const char*)data, (uint32_t)rowBytes);
    }
    if (ok && plan.bottomUp) {
        LARGE_INTEGER end;
        end.QuadPart = dataStart.QuadPart + (int64_t)height * (int64_t)rowBytes;
        if (!SetFilePointerEx(gWrapFile, end, nullptr, FILE_BEGIN)) ok = 0;
    }
    if (decoder) FinishJpegDecode((JpegDecodeRecord*)decoder, !ok);
    if (file) CloseJobFileSource(file);
    if (ok) ok = WritePsTrailer();
    gPsWrapperFeed = savedFeed;
    CloseHandle(gWrapFile);
    gWrapFile = INVALID_HANDLE_VALUE;
    if (!ok && !gStopRequested && converted) ReportJobError(IDS_READ_ERROR, CAPTION_OPENING_FILE, 1, 0);
    return ok;
}

// A scaled or turned raster image goes through the interpreter: it is
// written as a PostScript job (the image wrapper and its rows) into the
// temporary folder, and that job is ripped like any other, the scale
// already in its page size, the turn still to come. The image's own
// records are put back afterwards.
static int RipEncapsulatedImage(const char* path, char* title) {
    WrapPlan plan;
    if (!PlanWrappedRows(&plan)) {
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
        gPassWrappedRgbImage = (header.flags & JOBHDR_RGB) != 0;
        // Rows fed back as inks come back as the inks of their names.
        gPassWrappedInks = plan.inks;
        if (plan.inks) SetSeparatedPageInks(gWrappedInkNames, plan.channels);
        ok = RipJobFile(wrapped, title);
        SetSeparatedPageInks(nullptr, 0);
        gPassEncapsulatedImage = false;
        gPassWrappedRgbImage = false;
        gPassWrappedInks = false;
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

// ---- the progress window's lines ----

static void RequestPassLine(char* path, char* title, int control, int target, int stringId) {
    RequestJobInfoTexts(gProgressBar, &gJobHeader, &gJobRecord, &gJobPageInfo, path, title, control, target,
                        stringId, nullptr);
}

// The job's lines for the pass: its file, folder, page or tile and file
// type. The file type takes the page line's place when there is no page or
// tile count to show.
static void RequestPassJobTexts(char* path, char* title) {
    if (!gProgressBar || (gPreSeparatedJob && !(gJobHeader.flags & JOBHDR_DCS_PLATE_LIST))) return;
    bool layoutPage = (gJobRecord.kind & JOB_LAYOUT_PAGE) != 0;
    bool tiled = PassIsTiled();
    RequestPassLine(path, title, INFO_FILE, 0, 0);
    if (!layoutPage) {
        RequestPassLine(path, title, INFO_PATH, 0, 0);
        RequestPassLine(path, title, tiled ? INFO_TILE : INFO_PAGE, 0, 0);
    }
    bool onePage = gJobPageInfo.pageCount < 2 || !(gJobHeader.flags & JOBHDR_PAGED);
    RequestPassLine(path, title, INFO_FILE_TYPE, (onePage && !tiled) || layoutPage ? INFO_PAGE : 0, 0);
}

// The job's size (not for plates) and the Esc hint.
static void RequestPassSizeTexts(char* path, char* title) {
    if (!gProgressBar) return;
    if (!(gJobRecord.kind & JOB_PLATE_FILES) && !gPreSeparatedJob) RequestPassLine(path, title, INFO_DIMENSIONS, 0, 0);
    RequestPassLine(path, title, INFO_HINT, 0, 0);
}

extern int32_t gLightJetOutput __attribute__((weak)); // the printer settings' (absent in some tests)

// The LightJet takes every image turned a further quarter: a print pass of
// a layout item that the layout has not turned yet turns it here, once.
void TurnItemForLightJet(void) {
    if (gDisplayMode || !gContonePrinter || !&gLightJetOutput || !gLightJetOutput || !gCurrentLayout) return;
    if (gCurrentLayoutItem < 0 || gCurrentLayoutItem >= gCurrentLayout->itemCount) return;
    LayoutItem* item = LayoutItemAt(gCurrentLayoutItem);
    if (item->flags & (ITEM_TURNED | ITEM_REMOVED)) return;
    int32_t r = gJobRotation;
    gJobRotation = r >= 1 && r <= 3 ? (r + 1) % 4 : (r + 90) % 360;
    item->rotation = item->setRotation = (int16_t)gJobRotation;
    item->flags |= ITEM_TURNED;
}

void StartPassFastSeparations(void) {
    gFastSeparationsOn = FastSeparations && !gDisplayMode && !gConvertRun;
    gFastSeparationsInhibited = 0;
    if (gSeparationOutputFlags & SEPARATION_PLATE_FILES) {
        gFastSeparationsOn = gFastSeparationsInhibited = 1;
        gHostScreening = gHostScreeningNormal = 0;
    }
}

void InhibitFastSeparationsForPass(void) {
    bool preSeparated = (gJobRecord.kind & (JOB_PASS_MARK | JOB_PRESEPARATED_PASS)) || PreSeparatedPagesPass();
    if (!gFastSeparationsOn || gFastSeparationsInhibited || !preSeparated) return;
    int one = 0, three = 0, four = 0;
    bool lightInks = HasLightInks(gJobInkGroup[0], gJobInkGroup[1], gJobInkGroup[2], gJobInkGroup[3], &one, &three,
                                  &four) != 0;
    if (!ColorBlind && !lightInks) return;
    gFastSeparationsOn = 0;
    SendLine(IDS_FAST_SEPARATIONS_INHIBITED, 0);
}

static int RipOnePass(char* path, char* title) {
    if (gAbortRequested) {
        gStopRequested = 1;
        gAbortRequested = 0;
    }
    StartPassFastSeparations();
    InhibitFastSeparationsForPass();
    // A spot plate of a pre-separated job that fast separations cannot print
    // is left out; it stops the job unless IgnoreFastSpots.
    if (AnnounceDcsPlate()) return !gStopRequested;
    // A composed page of printer-ready items is copied from their packed
    // planes (the screen display draws interleaved samples only); every
    // other pass says no, for the drivers that read it.
    gLayoutPrinterReady = (gJobRecord.kind & JOB_LAYOUT_PAGE) && !gDisplayMode && CheckLayoutPrinterReady();
    if (gDisplayMode && !(gJobRecord.kind & JOB_LAYOUT_PAGE) && PrepareDisplayPass(path)) return 1;
    bool interpreted = (gJobRecord.kind & JOB_PAGE_DESCRIPTION) != 0;
    if (gJobRecord.kind & JOB_LAYOUT_PAGE) {
        RequestPassJobTexts(path, title);
        RequestPassSizeTexts(path, title);
        return RenderLayoutPage();
    }
    TurnItemForLightJet();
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
        RequestPassJobTexts(path, title);
        RequestPassSizeTexts(path, title);
        if (RasterJobNeedsInterpreter()) return RipEncapsulatedImage(path, title);
        // A display shows the raster's own rows: a placed item's record
        // carries the size its print would have on the printer.
        if (gDisplayMode) {
            gJobRecord.outputWidth = gJobRecord.pixelWidth;
            gJobRecord.outputLines = gJobRecord.lines;
        }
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
    // The CMYK rows' transform is built while the interpreter starts.
    if (CMYK == MODE_CMYK && !gDisplayMode && !gCalibrationMode) PrebuildColorTransform(XFORM_CMYK_IMAGE_TO_CMYK);
    gPassColorLayout = PassColorLayout(path);
    // an interpreter kept from a slug renders another layout
    if (gInterpreterStarted && gFilebandColorLayout != gPassColorLayout) HostEndInterpreter(gInterpJobContext);
    lstrcpynA(gPassJobFile, path, sizeof gPassJobFile);
    // An encapsulated image's lines are the image's, shown by its own pass.
    if (!gPassEncapsulatedImage) RequestPassJobTexts(path, title);
    if (gProgressBar)
        RequestPassLine(path, title, 0, 0, gPassEncapsulatedImage ? IDS_INTERP_ENCAPSULATING : IDS_INTERP_INTERPRETING);
    bool ownInstance = !gInterpreterStarted;
    if (!gInterpreterStarted && !HostInitInterpreter()) {
        ReportJobError(IDS_INTERP_INIT_ERROR, CAPTION_ERROR, 1, 0);
        return 0;
    }
    ShowMessageLine(MSGLINE_EMPHASISED_LINE, path);
    ShowLinearizationStatus();
    SendLine(IDS_INTERP_PRESS_ESC, 0);
    SendLine(gDisplayMode ? IDS_INTERP_BUILDING_DISPLAY : IDS_INTERP_INTERPRETING, 0);
    if (!gPassEncapsulatedImage) RequestPassSizeTexts(path, title);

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
    SendSpotAlternates(path);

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
            FeedPostScriptFile(path, ownInstance);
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

// A page the band device cannot separate renders as separation files read
// back as plates (the separated pass, on the printing road: not the
// display, a spot colour collection, an antialiased run or other colour
// modes, wrapped images, or a pass of a PostScript job that prints several
// of its pages at once): a job of more named colours than the band's spot channels, a
// PDF job with named colours (its interpreter draws them past the kit's
// colour spaces), a PostScript job that asks for overprint while
// CMYKOverprint honours it, or any PostScript job under BlackOverprint or
// TextOverprint (the band device knocks out).
static bool PassRendersSeparationFiles(const char* path) {
    if (CMYK != MODE_CMYK || gDisplayMode || Antialias || gPreSeparatedJob || gPassEncapsulatedImage ||
        PreSeparatedPagesPass() || !(gJobRecord.kind & JOB_PAGE_DESCRIPTION) ||
        (gJobRecord.kind & (JOB_PLATE_FILES | JOB_PASS_MARK | JOB_PRESEPARATED_PASS | JOB_LAYOUT_PAGE)) ||
        (gJobHeader.flags & (JOBHDR_DCS_PLATE_LIST | JOBHDR_PLATE_COMMENTS)))
        return false;
    bool pdf = (gJobRecord.kind & JOB_PDF) != 0;
    if (OnlyPageOfPass() < 0) return false;
    // (the band reaches the colour stage as four inks a pixel: a name of an
    // installed extra ink, or a spot colour with inks 5-8, on an extended
    // ink group needs its plate too)
    std::vector<std::string> names;
    int named = 0;
    bool extraInks = false;
    if (ScanJobNamedColours(path, &names))
        for (const std::string& name : names) {
            if (name == "All" || name == "None") continue;
            int plate = PlateOfInkName(name.c_str());
            named += plate > 4 || !plate;
            if (!gJobInkGroup[0]) continue;
            int position = plate ? -1 : FindSpotColor(name.c_str(), 1);
            const SpotColor* spot = position >= 0 ? GetSpotColorAt(position) : nullptr;
            extraInks |= plate > 4 || (spot && !(spot->flags & SPOT_LAB) &&
                                       (spot->inks[4] || spot->inks[5] || spot->inks[6] || spot->inks[7]));
        }
    // (a spot colour collection wants the names alone)
    if (named > INTERP_SPOT_CHANNELS || (pdf && named > 0)) return true;
    if (gSpotScanMode) return false;
    if (extraInks) return true;
    return !pdf && (BlackOverprint || TextOverprint || (CMYKOverprint && JobAsksForOverprint(path)));
}

// A pre-separated DCS job runs one pass per plate, then one pass of the
// plate job they make; a display shows the file's composite page.
int RipJobFile(char* path, char* title) {
    // the curves of L*a*b* colours are computed for this pass's output
    ResetLabSpotCurves();
    bool dcs = (gJobRecord.kind & JOB_PAGE_DESCRIPTION) && (gJobHeader.flags & JOBHDR_DCS_PLATE_LIST);
    if (dcs && gDisplayMode) {
        gJobRecord.kind &= ~JOB_PRESEPARATED_PASS;
        dcs = false;
    }
    if (!dcs && PassRendersSeparationFiles(path)) return RipSeparatedPage(path, title);
    if (!dcs) {
        // A job whose pages are plates prints as the plate job they make.
        bool pages = BeginPreSeparatedPages(path) != 0;
        int ok = RipOnePass(path, title);
        if (pages) return EndPreSeparatedPages(path, ok && !gStopRequested);
        return EndDcsPlateJob(ok);
    }
    if (!BeginDcsPlatePass(path)) return 0;
    int ok = RipOnePass(path, title);
    return EndDcsPlatePass(path, ok && !gStopRequested);
}
