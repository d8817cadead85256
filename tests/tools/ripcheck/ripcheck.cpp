// ripcheck: renders one page of a job through the real job, RIP and band
// threads (the interpreter kit and the "fileband" device for PostScript, EPS
// and PDF; the raster road for TIFF, JPEG, BMP, Targa, PPM, CT and the other
// raster files) and writes one stage of the page as a PAM file.
//   ripcheck render [--stage bands|inks|screened] [--folder DIR] [--dpi N]
//                   [--colors cmyk|rgb|gray] [--band-height ROWS]
//                   [--page N] [--chunk BYTES] [--stop-after MS] [--apr DIR [--high-res-error]]
//                   [--scale PERCENTx100] [--rotation DEGREES] [--pages N] [--printer] JOB OUT.pam
// --stage bands (the default): the rows the band renderer receives: the
//   interpreter's bands, or the rows the raster readers deliver (8-bit
//   samples, 16-bit samples as MAXVAL 65535, packed pixels of 1, 2 or 4 bits
//   one sample each).
// --scale, --rotation: the job's scale and turn as a layout item gives them
//   (a scaled or turned raster image is drawn by the interpreter).
// --printer: the folder's current printer (QMPName in its printer definition
//   list) prints the page, with its inks (without it the settings' printer).
// --stage inks: the ink values after the colour stage and the ink
//   corrections, one channel per ink (0 = no ink; MAXVAL 4095 when the rows
//   took the 12-bit road into error diffusion).
// --stage screened: the dot level of every pixel per ink (0..levels-1).
// --folder DIR: the settings of that program folder (its qmmarlo.ini, its
//   profile folders, linearisation files and spot colours qmarch.spt); without it the settings keep
//   their load-time values with colour management off, and only the bands
//   can be written (inks and screened need the folder).
// --stop-after MS: MS milliseconds after the pass started, the stop request
//   is sent as the stop command sends it; a job stopped so prints "stopped"
//   and how long the pass took to end after the request, and exits 0.
// --apr DIR: picture replacement on, searching the temporary folder first,
//   then DIR; --high-res-error stops the job when a replacement is missing.
// --pages N (inks and screened): the run prints N pages, one below the other
//   in OUT.pam (a job whose document pages print one after another).
// Exits non-zero with the job's messages on stderr when the job fails.
//   ripcheck separations [--dpi N] [--page N] [--band-height ROWS] [--folder DIR] JOB OUTDIR
// renders the page as render does and writes, for a page in named colours,
// JOBNAME(Cyan).pgm ... and JOBNAME(spot).pgm for each spot colour the
// interpreter reported (a page rendered as separation files: each file read
// back), as tiffsep names its plates and in their sense (255 = no ink), plus
// inks.pam after the spot merge (and the corrections of DIR).
//   ripcheck convert --in PROFILE --out PROFILE [--intent 1..4] IN OUT.pam
// converts an 8-bit PAM or uncompressed TIFF image (grey, RGB or CMYK)
// through the input and output profile slots and the band stage's colour
// conversions, and writes the inks (CMYK output profile) or RGB as PAM.
// Exits non-zero with the reason on stderr for a missing or unfitting
// profile or a bad image.
// encipher, decipher, namedcolour, linfile, curvegraph: ripcheck_colourfiles.cpp.
//   ripcheck setup [--dpi N] [--page N] JOB
// prints "pages N" and the page device dictionary the job's RIP pass sends
// (page box, turn, origin, resolution), one entry a line.
//   ripcheck print --folder DIR [--planes PREFIX] [--tcp HOST[:PORT]]
//                  [--verbose] [--stop-after MS] JOB...
// starts the program's main window hidden with DIR as its program folder
// (its qmmarlo.ini and printer definition list), then for each job opens it
// as the open command does, runs the print command and waits for the run to
// end; the stream goes where the current printer definition sends it. With
// --tcp the current definition prints to the TCP/IP printer at HOST (an IPv4
// address), at PORT or, without it, at port 9100, as the printer set-up
// page would set it. Exits
// 0 only when every run ended without error. With --planes the screened rows
// the band thread hands to the printer driver are also written, channel by
// channel (C, M, Y, K, E5..E8), as PREFIX_<channel>.pbm. --verbose prints the
// messages-window lines and message boxes also when every run succeeded.
// --crop X,Y,W,H gives each opened job's item that crop box (ten-thousandths
// of the page, as Crop Box Size stores it). --lambda-ppm sets a Lambda's
// output format to PPM files, as its set-up would once applied.
//   ripcheck template --folder DIR --mode 1-4 [--ext EXT] [--page N --pages N]
//                     [--rotation Q] [--plate P] [--tile T] JOB
// expands the name template of the mode (1 layout, 2 output, 3 tile, 4 Save
// As) of DIR's settings for JOB, starting in its output folder, and prints
// the folder, the name, the full path and the result. A job of several pages
// counts as sent to a TIFF printer (mode 2) or displayed (mode 4).
//   ripcheck wrapper [--channels N] [--replacement W H] [--ink NAME]... JOB OUT.ps
// writes the PostScript image wrapper of an 8-bit raster job (a fed-back
// raster, or with --replacement a picture for a W x H placeholder in 1/100
// pt), its rows as they would be fed, and the trailer. Each --ink names the
// next channel of the job's ink group (the DeviceN names).
//   ripcheck slug --folder DIR OUT.cap JOB...
// opens the jobs onto one layout in the program, renders their slugs and
// keeps the slug capture file as OUT.cap; lists the resolution ("dpi X Y"),
// the type size and the strip's height in points ("size S H") and "slug ITEM FIRST LAST WIDTH" for
// each record.
// --stop-after MS before a job presses Esc (answering Yes to "Abort
// Process?") MS milliseconds after that job's pass started; such a job
// counts as done when its run ends stopped, and prints a "stopped" line.
// --progress LOG shows the program's PROGRESS dialog beside the run and logs
// its lines and status pane 2 (see "print --progress" below);
// --progress-cancel PERCENT clicks its Cancel button (answered Yes) once the
// percentage is reached: the job counts as done when it ends stopped.
// --chunk BYTES feeds PostScript jobs in chunks of that size.
#include <windows.h>
#include <commctrl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "colour/BandExternals.h"
#include "display/Display.h"
#include "support/TestFiles.h"
#include "colour/ColourEvaluation.h"
#include "colour/ErrorDiffusion.h"
#include "colour/InkChannels.h"
#include "colour/InkCorrection.h"
#include "colour/JobColourTables.h"
#include "colour/ProfileSlots.h"
#include "colour/Screening.h"
#include "colour/SpotMerge.h"
#include "layout/Layout.h"
#include "layout/LayoutInternal.h"
#include "layout/LayoutModel.h"
#include "layout/LayoutFile.h"
#include "layout/Tiling.h"
#include "queue/SpoolLayout.h"
#include "shell/SpoolerFile.h"
#include "shell/SpotColourFile.h"
#include "shell/TimeTexts.h"
#include "output/Output.h"
#include "pipeline/BandRender.h"
#include "pipeline/SeparatedPages.h"
#include "support/InkRows.h"
#include "support/TestFiles.h"
#include "pipeline/InterpreterHost.h"
#include "pipeline/JobFile.h"
#include "pipeline/NameTemplates.h"
#include "pipeline/PsWrapper.h"
#include "pipeline/JobFileSource.h"
#include "pipeline/RowReader.h"
#include "pipeline/PageOutput.h"
#include "pipeline/Progress.h"
#include "pipeline/RipPass.h"
#include "pipeline/SlugPage.h"
#include "pipeline/WorkerThreads.h"
#include <commctrl.h>
#include "queue/JobLists.h"
#include "queue/Queue.h"
#include "queue/Spooler.h"
#include "shell/SpoolerFile.h"
#include "platform/interp/Interp.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "dialogs/FileDialogsInternal.h"
#include "dialogs/SettingsWork.h"
#include "shell/EnvironmentFiles.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/Settings.h"
#include "shell/SettingsVariables.h"
#include "shell/Commands.h"
#include "shell/Startup.h"
#include "shell/PrinterList.h"
#include "shell/Units.h"
#include "tests/tools/ripcheck/ripcheck_colourfiles.h"


static std::vector<std::string> gMessageLines; // what the messages window received
static void RecordLine(int, const char* text) {
    gMessageLines.push_back(text ? text : "");
    if (getenv("RIPCHECK_TRACE")) fprintf(stderr, "%s\n", text ? text : "");
}
// Message boxes never wait for a click: their texts join the messages.
static UINT gLastBoxText; // text id of the last message box
static volatile LONG gConfirmAbort; // "Abort Process?" is answered Yes (ripcheck print --stop-after)
static int RecordBox(UINT textId, UINT, const char* extraText, UINT) {
    gLastBoxText = textId;
    char text[512];
    if (LoadStringA(gResourceInstance, textId, text, sizeof text) <= 0) snprintf(text, sizeof text, "message %u", textId);
    gMessageLines.push_back(std::string(text) + (extraText ? extraText : ""));
    if (getenv("RIPCHECK_TRACE")) fprintf(stderr, "box: %s\n", gMessageLines.back().c_str());
    if (textId == IDS_ABORT_PROCESS && gConfirmAbort) return IDYES;
    return IDOK;
}

// ---- stop requests ----

// Waits until the RIP pass of the run just started is under way (the
// interpreter started, or for a job without one its workers run) or the run
// ended; the tick count then.
static DWORD WaitForPassStart(bool interpreted, DWORD limitMs) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < limitMs) {
        if (interpreted ? gInterpreterStarted != 0 : gWorkerThreadsAlive > 0) break;
        if (!gJobThreadRunning && gWorkerThreadsAlive == 0 && GetTickCount() - start > 1000) break;
        Sleep(1);
    }
    return GetTickCount();
}

// Waits for the end of the run: its job thread and workers are gone.
static void WaitForRunEnd(DWORD limitMs) {
    DWORD start = GetTickCount();
    while ((gJobThreadRunning || gWorkerThreadsAlive > 0) && GetTickCount() - start < limitMs) Sleep(1);
}

static std::vector<uint8_t> gPage; // rows of the page, packed
static int gWidth, gHeight, gChannels;
static int gBadBand;               // a band arrived out of order or outside the page
static int gNextLine;

// The page's size and samples, from the job once the page has begun.
static void BeginPage(int channels) {
    gChannels = channels;
    gWidth = (int)gJobHeader.pixelWidth - gJobHeader.padX;
    gHeight = (int)gJobHeader.lines;
    gPage.assign((size_t)gWidth * gHeight * gChannels, 0);
}

// The band renderer for interpreter bands: copies the band's rows into the page.
static int RecordInterpreterBand(BandBuffer* band) {
    if (gPage.empty()) BeginPage(gJobRecord.bitsPerPixel / 8);
    uint32_t rowBytes = gJobHeader.bytesPerRow;
    int rows = rowBytes ? (int)(band->size / rowBytes) : 0;
    if (band->firstLine != gNextLine || band->firstLine + rows > gHeight) gBadBand = 1;
    for (int i = 0; i < rows && band->firstLine + i < gHeight; i++)
        memcpy(&gPage[((size_t)(band->firstLine + i) * gWidth) * gChannels], band->data + (size_t)i * rowBytes,
               (size_t)gWidth * gChannels);
    gNextLine = band->firstLine + rows;
    return 1;
}

static int gSampleBits = 8; // bits of one stored sample of the page (8, 16, or 1, 2, 4 for packed pixels)
static const char* gTupleType = nullptr;

// One stored raster row into row y of the page: interleaved or planar
// samples, 16-bit samples most significant byte first, packed pixels one
// sample each.
static void StoreRasterRow(const uint8_t* row, int y) {
    int planes = gJobHeader.planes > 0 ? gJobHeader.planes : 1;
    bool planar = (gJobRecord.kind & JOB_PLANAR_ROWS) != 0;
    uint32_t planeBytes = gJobRecord.bytesPerRow / (uint32_t)planes;
    uint8_t* out = &gPage[(size_t)y * gWidth * gChannels * (gSampleBits == 16 ? 2 : 1)];
    for (int x = 0; x < gWidth; x++)
        for (int p = 0; p < planes; p++) {
            if (gSampleBits == 8) {
                *out++ = planar ? row[p * planeBytes + x] : row[(size_t)x * planes + p];
            } else if (gSampleBits == 16) {
                const uint8_t* at = planar ? row + p * planeBytes + 2 * x : row + 2 * ((size_t)x * planes + p);
                bool bigEndian = gJobHeader.byteOrder == 1;
                *out++ = bigEndian ? at[0] : at[1];
                *out++ = bigEndian ? at[1] : at[0];
            } else {
                int perByte = 8 / gSampleBits, bit = (x % perByte) * gSampleBits;
                *out++ = (uint8_t)(row[x / perByte] >> (8 - gSampleBits - bit) & ((1 << gSampleBits) - 1));
            }
        }
}

// The band renderer for the raster road: reads the image's rows as the band
// renderer would and keeps them as delivered.
static int RecordRasterBand(BandBuffer* band, BandBuffer** buffers) {
    int planes = gJobHeader.planes > 0 ? gJobHeader.planes : 1;
    int bits = gJobHeader.bitsPerPlane[0];
    gSampleBits = bits == 16 ? 16 : bits == 1 || bits == 2 || bits == 4 ? bits : 8;
    if (gSampleBits < 8 && planes != 1) gSampleBits = 8;
    BeginPage(gSampleBits < 8 ? 1 : planes);
    if (gSampleBits == 16) gPage.resize(gPage.size() * 2);
    bool rgb = (gJobHeader.flags & JOBHDR_RGB) != 0, lab = (gJobHeader.flags & JOBHDR_LAB) != 0;
    gTupleType = gJobRecord.kind & JOB_PALETTE ? "PALETTE_INDEX"
                 : planes == 1                ? "GRAYSCALE"
                 : planes == 3                ? (lab ? "LAB" : "RGB")
                 : planes == 4                ? (rgb ? "RGB_ALPHA" : "CMYK")
                                              : "DEVICEN";
    void* decoder = (gJobHeader.flags & JOBHDR_JPEG) ? gJobHeader.jpegDecoder : nullptr;
    PlaneRow row;
    memset(&row, 0, sizeof row);
    row.step = (uint16_t)((gJobRecord.kind & JOB_PLANAR_ROWS) ? 1 : planes);
    for (int y = 0; y < gHeight; y++) {
        if (!ReadRasterRows(band, &row, (uint8_t**)buffers, nullptr, decoder) || band->available < 0 ||
            (band->flags & BAND_END_OF_DATA) || gStopRequested)
            return 0;
        StoreRasterRow(row.channel[0], y);
        gNextLine = y + 1;
    }
    return 1;
}

static int RecordBand(BandBuffer* band, BandBuffer** buffers) {
    return band->flags & BAND_FROM_INTERPRETER ? RecordInterpreterBand(band) : RecordRasterBand(band, buffers);
}

// ---- the colour stage and the screens: rows as the printer driver would get them ----

enum Stage { STAGE_BANDS, STAGE_INKS, STAGE_SCREENED };
static Stage gStage = STAGE_BANDS;
static std::vector<std::vector<uint8_t>> gStageRows; // one entry per delivered row, samples interleaved
static int gStageMaxval = 255;
// The page's rows while its rows are delivered (a wrapped raster image's
// pass gives the image's own record back at its end).
static uint32_t gStagePageLines = 0;

// Ink values of a row before screening.
static void RecordInkRow(const PlaneRow* row) {
    gStagePageLines = gJobRecord.outputLines;
    if (gStage == STAGE_INKS) AppendInkRow(row, gPageInkCount, &gStageRows, &gStageMaxval);
}

// Dot levels of a screened row: `bits` per pixel, byte k of a channel at its
// pointer + k x step; each level times `scale` (1 for levels, 255 for the
// full ink of a printed dot).
static void RecordDots(const PlaneRow* row, int bits, int step, int scale) {
    int perByte = 8 / bits;
    std::vector<uint8_t> out;
    out.reserve((size_t)row->pixelCount * gPageInkCount);
    for (int x = 0; x < row->pixelCount; x++)
        for (int ch = 0; ch < gPageInkCount; ch++) {
            const uint8_t* p = row->channel[ch];
            int shift = 8 - bits - (x % perByte) * bits;
            int level = p ? p[(size_t)(x / perByte) * step] >> shift & ((1 << bits) - 1) : 0;
            out.push_back((uint8_t)(level * scale));
        }
    gStageRows.push_back(out);
}

// The printer driver of the run. Screened rows give their dots (1 bit per
// pixel, or 2 bits with the 3 and 4 levels of error diffusion); rows that
// reach it unscreened (matte and halftone CMYK) are the inks; packed bilevel
// rows print as they are, one bit per pixel on black.
static int RecordDriverRow(PlaneRow* row, int, int printerReady, int packed, int, int, int screened) {
    if (printerReady) {
        fprintf(stderr, "ripcheck: printer-ready data pass to the printer as they are\n");
        return 0;
    }
    if (packed) {
        gStageMaxval = gStage == STAGE_SCREENED ? 1 : 255;
        RecordDots(row, 1, 1, gStageMaxval);
    } else if (gStage == STAGE_SCREENED && screened) {
        bool diffused = Finish != FINISH_DRAFT && Finish != FINISH_SMOOTH;
        int levels = diffused && gDiffusionScreen ? GetScreenLevels(gDiffusionScreen) : 2;
        gStageMaxval = levels - 1;
        RecordDots(row, levels > 2 ? 2 : 1, row->step, 1);
    } else if (gStage == STAGE_INKS && !screened) {
        RecordInkRow(row);
    } else if (gStage == STAGE_SCREENED) {
        fprintf(stderr, "ripcheck: the rows reach the printer unscreened (Finish matte or halftone)\n");
        return 0;
    }
    return 1;
}

// A Unix path from the command line as a Win32 path on drive Z:.
static std::string Win32Path(const char* path) {
    std::string result = path;
    if (!result.empty() && result[0] == '/') result = "Z:" + result;
    for (char& c : result)
        if (c == '/') c = '\\';
    return result;
}

static int Usage(void) {
    fprintf(stderr, "usage: ripcheck render [--stage bands|inks|screened] [--folder DIR] [--dpi N] "
                    "[--colors cmyk|rgb|gray] [--band-height ROWS] [--page N] [--chunk BYTES] [--stop-after MS]\n"
                    "                      [--apr DIR [--high-res-error]] [--scale PERCENTx100] [--rotation DEGREES] [--pages N]\n"
                    "                      [--printer] JOB OUT.pam\n"
                    "       ripcheck convert --in PROFILE --out PROFILE [--intent 1..4] IN.pam|IN.tif OUT.pam\n");
    return 2;
}

static bool WritePam(const char* path, int width, int height, int channels, const std::vector<uint8_t>& pixels,
                     int maxval = 255, const char* tuple = nullptr) {
    return WritePamFile(Win32Path(path), width, height, channels, pixels, maxval, tuple);
}

// ---- convert: an 8-bit image through the profile slots ----

// An image in memory, channels interleaved.
struct ConvertImage {
    int width = 0, height = 0, channels = 0; // channels 1 grey (additive), 3 RGB, 4 CMYK
    std::vector<uint8_t> pixels;
};

// Reads a whole file; false when it cannot be read or exceeds 1 GB.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
    HANDLE file = CreateFileA(Win32Path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= (1LL << 30);
    if (ok) {
        bytes->resize((size_t)size.QuadPart);
        DWORD got = 0;
        ok = bytes->empty() || (ReadFile(file, bytes->data(), (DWORD)bytes->size(), &got, nullptr) && got == bytes->size());
    }
    CloseHandle(file);
    return ok;
}

// Stores pixels after a header of width x height x channels; false when they do not fit.
static const char* TakePixels(ConvertImage* image, const uint8_t* data, size_t available, int width, int height,
                              int channels) {
    if (width <= 0 || height <= 0 || width > 1000000 || height > 1000000) return "bad image size";
    size_t bytes = (size_t)width * height * channels;
    if (bytes > available) return "image data is truncated";
    image->width = width, image->height = height, image->channels = channels;
    image->pixels.assign(data, data + bytes);
    return nullptr;
}

// PAM (P7): WIDTH, HEIGHT, DEPTH, MAXVAL 255, TUPLTYPE RGB, CMYK or GRAYSCALE.
static const char* ReadPam(const std::vector<uint8_t>& file, ConvertImage* image) {
    size_t pos = 3;
    int width = 0, height = 0, depth = 0, maxval = 0;
    std::string tuple;
    for (;;) {
        size_t end = pos;
        while (end < file.size() && file[end] != '\n') end++;
        if (end >= file.size()) return "PAM header has no ENDHDR";
        std::string line((const char*)&file[pos], end - pos);
        pos = end + 1;
        if (line == "ENDHDR") break;
        if (line.empty() || line[0] == '#') continue;
        size_t space = line.find(' ');
        std::string key = line.substr(0, space), value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "WIDTH") width = atoi(value.c_str());
        else if (key == "HEIGHT") height = atoi(value.c_str());
        else if (key == "DEPTH") depth = atoi(value.c_str());
        else if (key == "MAXVAL") maxval = atoi(value.c_str());
        else if (key == "TUPLTYPE") tuple = value;
    }
    if (maxval != 255) return "PAM image is not 8-bit (MAXVAL 255)";
    int channels = tuple == "RGB" ? 3 : tuple == "CMYK" ? 4 : tuple == "GRAYSCALE" ? 1 : 0;
    if (!channels || depth != channels) return "PAM TUPLTYPE must be RGB, CMYK or GRAYSCALE with its DEPTH";
    return TakePixels(image, file.data() + pos, file.size() - pos, width, height, channels);
}

// Uncompressed, chunky, 8-bit TIFF: grey, RGB or separated (CMYK); extra
// samples are dropped.
static const char* ReadTiff(const std::vector<uint8_t>& file, ConvertImage* image) {
    bool big = file[0] == 'M';
    auto u16 = [&](size_t at) -> uint32_t {
        if (at + 2 > file.size()) return 0;
        return big ? (file[at] << 8 | file[at + 1]) : (file[at] | file[at + 1] << 8);
    };
    auto u32 = [&](size_t at) -> uint32_t {
        if (at + 4 > file.size()) return 0;
        return big ? (uint32_t)file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3]
                   : (uint32_t)file[at + 3] << 24 | file[at + 2] << 16 | file[at + 1] << 8 | file[at];
    };
    size_t ifd = u32(4);
    uint32_t entries = u16(ifd);
    if (ifd < 8 || ifd + 2 + 12ull * entries > file.size()) return "TIFF directory is outside the file";
    uint32_t width = 0, height = 0, bits = 8, compression = 1, photometric = 99, samples = 1, rowsPerStrip = 0;
    uint32_t planar = 1;
    std::vector<uint32_t> offsets, counts;
    for (uint32_t i = 0; i < entries; i++) {
        size_t at = ifd + 2 + 12 * i;
        uint32_t tag = u16(at), type = u16(at + 2), count = u32(at + 4);
        uint32_t unit = type == 3 ? 2 : type == 4 ? 4 : 1;
        size_t values = (uint64_t)count * unit <= 4 ? at + 8 : u32(at + 8);
        auto value = [&](uint32_t k) { return type == 3 ? u16(values + 2 * k) : type == 4 ? u32(values + 4 * k) : 0; };
        if ((uint64_t)values + (uint64_t)count * unit > file.size()) return "TIFF tag data is outside the file";
        switch (tag) {
            case 256: width = value(0); break;
            case 257: height = value(0); break;
            case 258:
                for (uint32_t k = 0; k < count; k++)
                    if (value(k) != 8) bits = value(k);
                break;
            case 259: compression = value(0); break;
            case 262: photometric = value(0); break;
            case 273: for (uint32_t k = 0; k < count; k++) offsets.push_back(value(k)); break;
            case 277: samples = value(0); break;
            case 278: rowsPerStrip = value(0); break;
            case 279: for (uint32_t k = 0; k < count; k++) counts.push_back(value(k)); break;
            case 284: planar = value(0); break;
        }
    }
    if (bits != 8) return "TIFF image is not 8 bits per sample";
    if (compression != 1) return "TIFF image is compressed (only uncompressed images are read)";
    if (planar != 1) return "TIFF image is planar (only chunky images are read)";
    int channels = photometric <= 1 ? 1 : photometric == 2 ? 3 : photometric == 5 ? 4 : 0;
    if (!channels || samples < (uint32_t)channels || samples > 8) return "TIFF image is not grey, RGB or CMYK";
    if (width == 0 || height == 0 || width > 1000000 || height > 1000000) return "bad image size";
    if (offsets.empty() || offsets.size() != counts.size()) return "TIFF strips are missing";
    if (rowsPerStrip == 0 || rowsPerStrip > height) rowsPerStrip = height;
    // The strips in order, joined, then the extra samples dropped.
    size_t rowBytes = (size_t)width * samples;
    std::vector<uint8_t> data;
    for (size_t s = 0; s < offsets.size() && data.size() < rowBytes * height; s++) {
        if ((uint64_t)offsets[s] + counts[s] > file.size()) return "TIFF strip is outside the file";
        data.insert(data.end(), file.begin() + offsets[s], file.begin() + offsets[s] + counts[s]);
    }
    if (data.size() < rowBytes * height) return "TIFF image data is truncated";
    image->width = (int)width, image->height = (int)height, image->channels = channels;
    image->pixels.resize((size_t)width * height * channels);
    for (size_t p = 0; p < (size_t)width * height; p++)
        for (int k = 0; k < channels; k++) {
            uint8_t v = data[p * samples + k];
            image->pixels[p * channels + k] = photometric == 0 ? (uint8_t)(255 - v) : v;
        }
    return nullptr;
}

static const char* ReadConvertImage(const char* path, ConvertImage* image) {
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, &file)) return "cannot read the image file";
    if (file.size() >= 3 && file[0] == 'P' && file[1] == '7' && file[2] == '\n') return ReadPam(file, image);
    if (file.size() >= 8 && ((file[0] == 'I' && file[1] == 'I' && file[2] == 42 && file[3] == 0) ||
                             (file[0] == 'M' && file[1] == 'M' && file[2] == 0 && file[3] == 42)))
        return ReadTiff(file, image);
    return "not a PAM (P7) or TIFF image";
}

// The input slot (image colours) for each channel count.
static int InputSlotFor(int channels) {
    return channels == 1 ? SLOT_GREY_IMAGE : channels == 3 ? SLOT_RGB_IMAGE : SLOT_CMYK_IMAGE;
}

// Puts path into slot of both tables as the ICC options would, and checks it
// there; false (its message box recorded) when it is missing or does not fit.
static bool PutProfileIntoSlot(const char* path, int slot, int intent) {
    for (ProfileSlot* table : {gProfileSlots, gProfileSlotsEdit}) {
        lstrcpynA(table[slot].path, path, sizeof table[slot].path);
        table[slot].inUse = 1;
        table[slot].intent = intent;
        table[slot].flags = SLOTF_CHANGED;
    }
    gLastBoxText = 0;
    return CheckProfileSlot(path, slot) == 1;
}

// Why the last PutProfileIntoSlot refused its profile.
static const char* ProfileFault(const char* unfitting) {
    return gLastBoxText == IDS_FILE_NOT_FOUND      ? "profile not found"
           : gLastBoxText == IDS_PROFILE_NOT_VALID ? "not a valid ICC profile"
                                                   : unfitting;
}

// Whether the profile fits slot, without messages or traces in the slot.
static bool ProfileFitsSlot(const char* path, int slot) {
    uint32_t flags = gProfileSlots[slot].flags;
    int result = ClassifySlotProfile(path, slot);
    gProfileSlots[slot].flags = flags;
    return result == 1;
}

static int ConvertFailed(const char* what, const char* detail) {
    fprintf(stderr, "ripcheck convert: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    for (const std::string& line : gMessageLines) fprintf(stderr, "%s\n", line.c_str());
    return 1;
}

static int ConvertUsage(void) {
    fprintf(stderr, "usage: ripcheck convert --in PROFILE --out PROFILE [--intent 1..4] IN.pam|IN.tif OUT.pam\n");
    return 2;
}

static int RunConvert(int argc, char** argv) {
    const char* inProfile = nullptr;
    const char* outProfile = nullptr;
    int intent = INTENT_PERCEPTUAL;
    std::vector<const char*> files;
    for (int i = 2; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--in" && i + 1 < argc) inProfile = argv[++i];
        else if (arg == "--out" && i + 1 < argc) outProfile = argv[++i];
        else if (arg == "--intent" && i + 1 < argc) intent = atoi(argv[++i]);
        else files.push_back(argv[i]);
    }
    if (!inProfile || !outProfile || files.size() != 2 || intent < 1 || intent > 4) return ConvertUsage();
    gResourceInstance = GetModuleHandleA(nullptr);
    gMessageBoxRecorder = RecordBox;
    gMessageLineRecorder = RecordLine;

    ConvertImage image;
    if (const char* fault = ReadConvertImage(files[0], &image)) return ConvertFailed(fault, files[0]);

    // Colour management on, as the settings switch it on, with only the two
    // slots in use; enciphered profiles decipher through the work area.
    ColorBlind = 1;
    SetUpCipherWorkArea(32768);
    if (!LoadColorManagement()) return ConvertFailed("the colour-management library did not load", nullptr);
    std::string inPath = Win32Path(inProfile), outPath = Win32Path(outProfile);
    int inSlot = InputSlotFor(image.channels);
    if (!PutProfileIntoSlot(inPath.c_str(), inSlot, intent))
        return ConvertFailed(ProfileFault("the input profile does not fit the image"), inProfile);
    // The output profile's colour space picks the CMYK or the RGB output slot.
    int outSlot = !ProfileFitsSlot(outPath.c_str(), SLOT_OUT_CMYK) && ProfileFitsSlot(outPath.c_str(), SLOT_OUT_RGB)
                      ? SLOT_OUT_RGB
                      : SLOT_OUT_CMYK;
    if (!PutProfileIntoSlot(outPath.c_str(), outSlot, intent))
        return ConvertFailed(ProfileFault("the output profile is not a CMYK or RGB output profile"), outProfile);
    InvalidateColorTransforms();
    int index = XFORM_DEVICE_BASE + 4 * inSlot + (outSlot - SLOT_OUT_CMYK);
    if (!GetColorTransform(index)) return ConvertFailed("no colour transform between the two profiles", nullptr);

    // Row by row, as the band stage hands its rows over.
    int outChannels = outSlot == SLOT_OUT_RGB ? 3 : 4;
    uint32_t width = (uint32_t)image.width;
    std::vector<uint8_t> result((size_t)width * image.height * outChannels);
    for (int y = 0; y < image.height; y++) {
        const uint8_t* src = &image.pixels[(size_t)y * width * image.channels];
        uint8_t* dst = &result[(size_t)y * width * outChannels];
        int ok;
        if (outChannels == 4)
            ok = image.channels == 3   ? TransformRgbBandToInks(src, dst, 3, width, 0, 0, 0, nullptr)
                 : image.channels == 4 ? TransformCmykPixelsToInks(src, dst, width, 4, 0, 0, 0, 0)
                                       : TransformGreyPixelsToInks(src, dst, width, 0, 0);
        else
            ok = image.channels == 3   ? TransformRgbPixelsToRgb(src, dst, 3, width, 0)
                 : image.channels == 4 ? TransformCmykPixelsToRgb(src, dst, width, 0, 0)
                                       : TransformGreyPixelsToRgb(src, dst, width, 0);
        if (!ok) return ConvertFailed("the colour transform failed", nullptr);
    }
    UnloadColorManagement();
    if (!WritePam(files[1], image.width, image.height, outChannels, result))
        return ConvertFailed("cannot write", files[1]);
    return 0;
}

// The settings of a program folder as start-up reads them: the folder, its
// profile folders, then its qmmarlo.ini. False with the reason printed.
bool LoadProgramFolder(const char* folder) {
    std::string dir = Win32Path(folder);
    DWORD attributes = GetFileAttributesA(dir.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        fprintf(stderr, "ripcheck: the program folder %s does not exist\n", folder);
        return false;
    }
    if (dir.back() != '\\') dir += '\\';
    if (GetFileAttributesA((dir + "qmmarlo.ini").c_str()) == INVALID_FILE_ATTRIBUTES) {
        fprintf(stderr, "ripcheck: the program folder %s holds no qmmarlo.ini\n", folder);
        return false;
    }
    lstrcpynA(gProgramDir, dir.c_str(), sizeof gProgramDir);
    char profile[32] = "", input[32] = "", output[32] = "";
    LoadStringA(gResourceInstance, IDS_FOLDER_PROFILE, profile, sizeof profile);
    LoadStringA(gResourceInstance, IDS_FOLDER_INPUT, input, sizeof input);
    LoadStringA(gResourceInstance, IDS_FOLDER_OUTPUT, output, sizeof output);
    std::string search = dir + profile;
    lstrcpynA(CMSSearchPath, search.c_str(), sizeof CMSSearchPath);
    lstrcpynA(DefaultCMSInputPath, (search + "\\" + input + "\\").c_str(), sizeof DefaultCMSInputPath);
    lstrcpynA(DefaultCMSOutputPath, (search + "\\" + output + "\\").c_str(), sizeof DefaultCMSOutputPath);
    gEnvironmentFileMode = 0;
    if (!LoadOrSaveSettings(0)) {
        fprintf(stderr, "ripcheck: the settings of %s could not be read\n", folder);
        return false;
    }
    if (!InputCMSPath[0]) lstrcpynA(InputCMSPath, DefaultCMSInputPath, sizeof InputCMSPath);
    if (!OutputCMSPath[0]) lstrcpynA(OutputCMSPath, DefaultCMSOutputPath, sizeof OutputCMSPath);
    // the folder's spot colours, as the start-up reads them
    std::string spots = dir + "qmarch.spt";
    if (GetFileAttributesA(spots.c_str()) != INVALID_FILE_ATTRIBUTES) LoadOrSaveSpotColorFile(spots.c_str(), 0);
    if (!LinDefaultPath[0]) lstrcpynA(LinDefaultPath, (dir + "lin").c_str(), sizeof LinDefaultPath);
    // The ICC options edit what the settings file holds.
    for (int slot = 0; slot < PROFILE_SLOT_COUNT; slot++) {
        lstrcpynA(gProfileSlotsEdit[slot].path, gProfileSlots[slot].path, sizeof gProfileSlotsEdit[slot].path);
        gProfileSlotsEdit[slot].inUse = gProfileSlots[slot].inUse;
        gProfileSlotsEdit[slot].intent = gProfileSlots[slot].intent;
    }
    return true;
}

// What the program's start-up settles for the colour stage: the
// colour-management library and the profile slots (the job thread settles
// the rest of the run's colour itself).
bool LoadRunColour(void) {
    if (!ColorBlind) return true;
    if (!LoadColorManagement()) {
        fprintf(stderr, "ripcheck: the colour-management library did not load\n");
        return false;
    }
    CheckProfileSlots(-1);
    InvalidateColorTransforms();
    return true;
}

static int OpenNoOutputJob(int, int) { return 1; }
static void CloseNoOutputJob(int, int) {}

static int RunRender(int argc, char** argv) {
    int dpi = 72, page = 1, pages = 1;
    const char* colors = nullptr;
    const char* folder = nullptr;
    const char* stage = "bands";
    int stopAfter = -1; // ms after the pass start; -1: no stop request
    const char* apr = nullptr;
    int highResError = 0;
    int scale = 0, rotation = 0; // the job's scale (1/100 %) and turn (degrees), as the layout gives them
    bool printer = false;        // the folder's current printer (its definition list) prints the page
    std::vector<const char*> files;
    for (int i = 2; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--dpi" && i + 1 < argc) dpi = atoi(argv[++i]);
        else if (arg == "--stop-after" && i + 1 < argc) stopAfter = atoi(argv[++i]);
        else if (arg == "--colors" && i + 1 < argc) colors = argv[++i];
        else if (arg == "--band-height" && i + 1 < argc) gInterpBandLinesLimit = atoi(argv[++i]);
        else if (arg == "--page" && i + 1 < argc) page = atoi(argv[++i]);
        else if (arg == "--pages" && i + 1 < argc) pages = atoi(argv[++i]);
        else if (arg == "--chunk" && i + 1 < argc) gRipFeedChunkBytes = (uint32_t)atoi(argv[++i]);
        else if (arg == "--stage" && i + 1 < argc) stage = argv[++i];
        else if (arg == "--folder" && i + 1 < argc) folder = argv[++i];
        else if (arg == "--apr" && i + 1 < argc) apr = argv[++i];
        else if (arg == "--high-res-error") highResError = 1;
        else if (arg == "--scale" && i + 1 < argc) scale = atoi(argv[++i]);
        else if (arg == "--rotation" && i + 1 < argc) rotation = atoi(argv[++i]);
        else if (arg == "--printer") printer = true;
        else files.push_back(argv[i]);
    }
    gStage = !strcmp(stage, "inks") ? STAGE_INKS : !strcmp(stage, "screened") ? STAGE_SCREENED : STAGE_BANDS;
    if (files.size() != 2 || dpi <= 0 || page < 1 || pages < 1 || (gStage == STAGE_BANDS && strcmp(stage, "bands")))
        return Usage();
    // Inks and dots come from a program folder's settings: without one there
    // are none to take (the load-time values print no ink at all).
    if (gStage != STAGE_BANDS && !folder) {
        fprintf(stderr, "ripcheck: --stage %s needs --folder (a program folder with its qmmarlo.ini)\n", stage);
        return 2;
    }
    gResourceInstance = GetModuleHandleA(nullptr);
    gMessageBoxRecorder = RecordBox;
    gMessageLineRecorder = RecordLine;
    if (folder) {
        if (printer) SetDefaultInkChannelNames(); // the start-up's, before its settings
        if (!LoadProgramFolder(folder)) return 1;
        if (printer) {
            // as the start-up takes it: the page's inks are the printer's, named by its ink sets
            LoadPrinterDefinitionList();
            SelectPrinterDefinition(QMPName, 0);
            for (int set : {(int)SpotColorSet, (int)SpotColor7Set, (int)SpotColor8Set}) SetInkSetChannelNames(set);
        }
    } else {
        ColorBlind = 0; // no profiles without a program folder
    }
    TotalMemory = 64; // the interpreter's memory in MB, of it 16 its own
    VMMemory = 16;
    Sharpness = 0; // the bands as the interpreter rendered them, without the screening noise
    if (colors || !folder) {
        if (!colors) colors = "cmyk";
        CMYK = strcmp(colors, "rgb") == 0 ? 355 : strcmp(colors, "gray") == 0 ? 356 : 354;
    }
    gOutputResolution[0] = gOutputResolution[1] = (uint32_t)dpi;
    if (apr) {
        // The first search folder (the temporary folder) is searched in vain.
        char other[MAX_PATH];
        GetTempPathA(sizeof other, other);
        APRPath[0] = AddAtomA(other);
        APRPath[1] = AddAtomA(Win32Path(apr).c_str());
        APRSearch = 1;
        HighResError = highResError;
    }
    // The page goes to the printer, whose driver here is the recorder.
    OutputType = OUTPUT_PRINTER;
    // The recorder is the printer: no output job is opened or closed.
    gOutputJobOpener = OpenNoOutputJob;
    gOutputJobCloser = CloseNoOutputJob;
    gConvertRun = gDisplayMode = 0;
    gJobOutputOverride.flags = 0;

    lstrcpynA(gJobFilePath, Win32Path(files[0]).c_str(), sizeof gJobFilePath);
    lstrcpynA(gJobFileTitle, gJobFilePath, sizeof gJobFileTitle);
    if (!IdentifyJobFile(gJobFilePath, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0)) {
        for (const std::string& line : gMessageLines) fprintf(stderr, "%s\n", line.c_str());
        fprintf(stderr, "ripcheck: %s is not a job file\n", files[0]);
        return 1;
    }
    gJobPageInfo.currentPage = (uint32_t)(page - 1);
    gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
    gJobScaleX = gJobScaleY = scale;
    gJobRotation = (int16_t)rotation;
    // L*a*b* needs the colour layer even for the bands: an image the
    // interpreter draws is converted before it is fed.
    if ((gStage != STAGE_BANDS || (gJobHeader.flags & JOBHDR_LAB)) && !LoadRunColour()) return 1;
    gBandRenderer = gStage == STAGE_BANDS ? RecordBand : RenderBand;
    gPrinterBandWriter = RecordDriverRow;
    gScreenRowObserver = RecordInkRow;
    if (!StartJobThread(nullptr)) {
        fprintf(stderr, "ripcheck: the job thread did not start\n");
        return 1;
    }
    bool stopSent = false;
    DWORD passStart = 0, stopTick = 0;
    if (stopAfter >= 0) {
        passStart = WaitForPassStart((gJobRecord.kind & JOB_PAGE_DESCRIPTION) != 0, 60000);
        while (GetTickCount() - passStart < (DWORD)stopAfter && (gJobThreadRunning || gWorkerThreadsAlive > 0)) Sleep(1);
        if (gJobThreadRunning || gWorkerThreadsAlive > 0) {
            gStopRequested = 1; // as the stop command does
            stopSent = true;
            stopTick = GetTickCount();
        }
    }
    while (gJobThreadRunning == 0 && gWorkerThreadsAlive > 0) Sleep(1);
    while (gJobThreadRunning || gWorkerThreadsAlive > 0) Sleep(1);
    if (stopSent && gRipPassFailed) {
        DWORD end = GetTickCount();
        printf("stopped: the pass ended %lu ms after the stop request, %lu ms after it started\n",
               (unsigned long)(end - stopTick), (unsigned long)(end - passStart));
        Sleep(100);
        return 0;
    }
    // The workers lower their count as their last step but are still
    // returning (their handles are closed at once, so they cannot be joined):
    // the process does not end under them.
    Sleep(100);
    bool complete = gStage == STAGE_BANDS ? !gPage.empty() && !gBadBand && gNextLine == gHeight
                                          : !gStageRows.empty() && gStageRows.size() == (size_t)gStagePageLines * pages;
    for (size_t y = 1; complete && y < gStageRows.size(); y++) complete = gStageRows[y].size() == gStageRows[0].size();
    if (gRipPassFailed || !complete) {
        for (const std::string& line : gMessageLines) fprintf(stderr, "%s\n", line.c_str());
        if (!gRipPassFailed) fprintf(stderr, "ripcheck: the rows did not cover the page\n");
        return 1;
    }
    if (gStage == STAGE_BANDS) {
        int maxval = gSampleBits == 16 ? 65535 : gSampleBits < 8 ? (1 << gSampleBits) - 1 : 255;
        return WritePam(files[1], gWidth, gHeight, gChannels, gPage, maxval, gTupleType) ? 0 : 1;
    }
    int sampleBytes = gStageMaxval > 255 ? 2 : 1;
    int width = (int)(gStageRows[0].size() / ((size_t)gPageInkCount * sampleBytes));
    std::vector<uint8_t> pixels;
    pixels.reserve(gStageRows[0].size() * gStageRows.size());
    for (const std::vector<uint8_t>& row : gStageRows) pixels.insert(pixels.end(), row.begin(), row.end());
    return WritePam(files[1], width, (int)gStageRows.size(), gPageInkCount, pixels, gStageMaxval,
                    gPageInkCount == 4 ? "CMYK" : "DEVICEN") ? 0 : 1;
}

// ---- separations: the separated bands of a page, one PGM per separation ----

// The wanted page's separated pixels (8 bytes each), its rows in order.
static std::vector<uint8_t> gSeparatedPixels;
static int gSeparatedWidth = 0, gSeparatedPage = -1;

static void RecordSeparatedBand(const uint8_t* rows, uint32_t rowCount, int width) {
    if (gPagesBegun != (int)gJobPageInfo.currentPage) return;
    if (gSeparatedPage != gPagesBegun || gSeparatedWidth != width) {
        gSeparatedPixels.clear();
        gSeparatedPage = gPagesBegun;
        gSeparatedWidth = width;
    }
    gSeparatedPixels.insert(gSeparatedPixels.end(), rows, rows + (size_t)rowCount * width * SEPARATION_PIXEL_BYTES);
}

// One separation of the recorded page as a PGM in the plates' sense (255 = no ink).
static bool WriteSeparationPgm(const std::string& path, int channel) {
    size_t pixels = gSeparatedPixels.size() / SEPARATION_PIXEL_BYTES;
    std::string data = "P5\n" + std::to_string(gSeparatedWidth) + " " + std::to_string(pixels / gSeparatedWidth) +
                       "\n255\n";
    for (size_t p = 0; p < pixels; p++) data += (char)(255 - gSeparatedPixels[p * SEPARATION_PIXEL_BYTES + channel]);
    return WriteFileContents(Win32Path(path.c_str()), data);
}

// A page rendered as separation files: each separation's rows as read back.
struct SeparatedPlate {
    std::string name;
    int width = 0, height = 0;
    std::string rows;
};
static std::vector<SeparatedPlate> gSeparatedPlates;

static void RecordSeparatedPlateRow(const char* name, int width, int height, int row, const uint8_t* light) {
    if (row == 0) gSeparatedPlates.push_back({name, width, height, std::string()});
    if (gSeparatedPlates.empty() || gSeparatedPlates.back().name != name) return;
    gSeparatedPlates.back().rows.append((const char*)light, (size_t)width);
}

// ripcheck separations [--dpi N] [--page N] [--band-height ROWS] [--folder DIR] JOB OUTDIR: the
// real pass of the page; OUTDIR gets BASE(NAME).pgm for C, M, Y, K and every
// spot colour the interpreter reported, or every separation file of a page
// rendered as separation files (BASE the job's file name without its
// extension, as tiffsep names its plates), inks.pam, the inks after the
// spot merge (and, with a program folder, the corrections), and
// messages.txt, the lines the messages window received.
static int RunSeparations(int argc, char** argv) {
    std::vector<std::string> args = {argv[0], "render"};
    std::vector<const char*> files;
    bool folder = false;
    for (int i = 2; i < argc; i++) {
        std::string arg = argv[i];
        if ((arg == "--dpi" || arg == "--page" || arg == "--folder" || arg == "--band-height") && i + 1 < argc) {
            folder |= arg == "--folder";
            args.push_back(arg);
            args.push_back(argv[++i]);
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.size() != 2) {
        fprintf(stderr, "usage: ripcheck separations [--dpi N] [--page N] [--band-height ROWS] [--folder DIR] JOB OUTDIR\n");
        return 2;
    }
    std::string out = files[1];
    if (out.back() != '/') out += '/';
    args.push_back("--stage");
    args.push_back(folder ? "inks" : "bands");
    args.push_back(files[0]);
    args.push_back(out + "inks.pam");
    std::vector<char*> renderArgs;
    for (std::string& arg : args) renderArgs.push_back(&arg[0]);
    gSeparatedBandObserver = RecordSeparatedBand;
    gSeparatedPlateRowObserver = RecordSeparatedPlateRow;
    int result = RunRender((int)renderArgs.size(), renderArgs.data());
    if (result != 0) return result;
    // the lines the messages window received, one a line
    std::string messages;
    for (const std::string& line : gMessageLines) messages += line + "\n";
    if (!WriteFileContents(Win32Path((out + "messages.txt").c_str()), messages)) return 1;
    std::string base = files[0];
    size_t slash = base.find_last_of('/');
    if (slash != std::string::npos) base = base.substr(slash + 1);
    size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base = base.substr(0, dot);
    // A page rendered as separation files: its plates as they were read back.
    if (!gSeparatedPlates.empty()) {
        bool written = true;
        for (const SeparatedPlate& plate : gSeparatedPlates)
            written &= plate.rows.size() == (size_t)plate.width * plate.height &&
                       WriteFileContents(Win32Path((out + base + "(" + plate.name + ").pgm").c_str()),
                                         "P5\n" + std::to_string(plate.width) + " " + std::to_string(plate.height) +
                                             "\n255\n" + plate.rows);
        return written ? 0 : 1;
    }
    if (gSeparatedPixels.empty() || gSeparatedWidth <= 0) {
        fprintf(stderr, "ripcheck: the page was not rendered separated (it names no Separation or DeviceN colour)\n");
        return 1;
    }
    static const char* const kProcess[] = {"Cyan", "Magenta", "Yellow", "Black"};
    bool written = true;
    for (int c = 0; c < 4; c++) written &= WriteSeparationPgm(out + base + "(" + kProcess[c] + ").pgm", c);
    InterpSeparation separation;
    for (int i = 0; InterpGetSeparation(i, &separation); i++)
        written &= WriteSeparationPgm(out + base + "(" + separation.name + ").pgm", separation.channel);
    return written ? 0 : 1;
}

// ---- print: the print command of the real program on each job ----

// The printer drivers' entry points, named so that the drivers are linked as
// in the program (the page start reaches them through weak references).
__attribute__((used)) static void* const kPrintRoadEntries[] = {
    (void*)OpenOutputJob, (void*)CloseOutputJob, (void*)WritePrinterBand};

static std::vector<uint8_t> gScreenedPlanes[8]; // packed rows of each channel, one after another
static int gScreenedWidth = 0, gScreenedRows = 0;

// With --layout: the placed items of the page being printed, taken at its
// first row ("item X Y WIDTH LINES" relative to the layout origin, pixels at
// the output resolution, and "dpi X Y").
static std::string gLayoutItemLines;
static bool gLayoutPrint = false; // only the composed page's rows are kept
static void RecordLayoutItems() {
    char line[160];
    if (!gLayoutPrint && gLayoutItemLines.empty()) {
        // A job printed by itself: the resolution of its pages.
        snprintf(line, sizeof line, "dpi %d %d\n", (int)gOutputResolution[0], (int)gOutputResolution[1]);
        gLayoutItemLines += line;
    }
    if (!gCurrentLayout || !(gJobRecord.kind & JOB_LAYOUT_PAGE) || !gLayoutItemLines.empty()) return;
    snprintf(line, sizeof line, "dpi %d %d\n", (int)gOutputResolution[0], (int)gOutputResolution[1]);
    gLayoutItemLines += line;
    for (int n = 0; n < gCurrentLayout->itemCount; n++) {
        const LayoutItem* item = LayoutItemAt(n);
        if (!item || (item->flags & ITEM_REMOVED)) continue;
        snprintf(line, sizeof line, "item %d %d %d %d\n", item->x - gLayoutOriginPx[0], item->y - gLayoutOriginPx[1],
                 item->processing[ITEMWORK_WIDTH], item->processing[ITEMWORK_LINES]);
        gLayoutItemLines += line;
        // A cropped item: "crop X Y", the pixels cut off its left and top.
        if (item->flags & ITEM_CROPPED) {
            snprintf(line, sizeof line, "crop %d %d\n", item->processing[ITEMWORK_CROP_X],
                     item->processing[ITEMWORK_CROP_Y]);
            gLayoutItemLines += line;
        }
        // With cut marks: "marks LEFT TOP ACROSS DOWN", the mark bands round the image.
        const CutMarkSettings* m = &item->cutMarks;
        if (m->flags & CUTMARK_ACTIVE) {
            snprintf(line, sizeof line, "marks %d %d %d %d\n", m->leftBand, m->topBand, m->horizontalBands,
                     m->verticalBands);
            gLayoutItemLines += line;
        }
    }
}

// Keeps a copy of each screened row, then hands the row to the driver.
static int RecordScreenedRow(PlaneRow* row, int slug, int printerReady, int packed, int unexpanded, int reserved,
                             int screened) {
    RecordLayoutItems();
    if (screened && !slug && (!gLayoutPrint || (gJobRecord.kind & JOB_LAYOUT_PAGE))) {
        size_t bytes = ((size_t)row->pixelCount + 7) / 8;
        if (gScreenedRows == 0) gScreenedWidth = row->pixelCount;
        for (int c = 0; c < 8; c++)
            if (row->channel[c] && row->pixelCount == gScreenedWidth)
                gScreenedPlanes[c].insert(gScreenedPlanes[c].end(), row->channel[c], row->channel[c] + bytes);
        gScreenedRows++;
    }
    return WritePrinterBand(row, slug, printerReady, packed, unexpanded, reserved, screened);
}

static bool WriteScreenedPlanes(const std::string& prefix) {
    static const char* kNames[8] = {"c", "m", "y", "k", "e5", "e6", "e7", "e8"};
    size_t rowBytes = ((size_t)gScreenedWidth + 7) / 8;
    for (int c = 0; c < 8; c++) {
        if (gScreenedPlanes[c].empty()) continue;
        if (gScreenedPlanes[c].size() != rowBytes * gScreenedRows) return false;
        char header[64];
        int n = snprintf(header, sizeof header, "P4\n%d %d\n", gScreenedWidth, gScreenedRows);
        HANDLE out = CreateFileA(Win32Path((prefix + "_" + kNames[c] + ".pbm").c_str()).c_str(), GENERIC_WRITE, 0,
                                 nullptr, CREATE_ALWAYS, 0, nullptr);
        if (out == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        BOOL ok = WriteFile(out, header, (DWORD)n, &written, nullptr) &&
                  WriteFile(out, gScreenedPlanes[c].data(), (DWORD)gScreenedPlanes[c].size(), &written, nullptr);
        CloseHandle(out);
        if (!ok) return false;
    }
    return true;
}

// The processing bar's job pane (pane 0) read as the user sees it while a
// job runs, through the bar's own messages from this thread: a changed text
// becomes a "status TEXT" line (its leading tab dropped).
static void RecordStatusText(std::string* last, std::string* lines) {
    HWND bar = gProgressBar;
    if (!bar || bar != gStatusBar) return;
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(bar, SB_GETTEXTLENGTHA, 0, 0, SMTO_NORMAL, 2000, &length)) return;
    char text[512] = "";
    if (LOWORD(length) >= sizeof text) return;
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutA(bar, SB_GETTEXTA, 0, (LPARAM)text, SMTO_NORMAL, 2000, &ignored)) return;
    std::string shown = text[0] == '\t' ? text + 1 : text;
    if (shown.empty() || shown == *last) return;
    *last = shown;
    *lines += "status " + shown + "\n";
    fprintf(stderr, "status %s\n", shown.c_str());
}

struct PrintRunRequest {
    std::vector<std::string> jobs; // Win32 paths
    std::string tcp;               // HOST[:PORT] of a TCP/IP printer, or empty
    std::vector<int> stopAfter;    // per job: ms after its pass start to press Esc, -1 none
    std::string stopLines;         // "stopped: ..." lines of the jobs stopped so
    bool statusTexts = false;      // --status-texts: "status TEXT" for each processing-bar job text seen
    int copies = 0;                // --copies: the printer settings' copy count for each print
    bool layout = false;           // all jobs on one layout, printed once
    bool tile = false;             // with layout: each job tiled, one item per selected tile
    bool retileToLayout = false;   // with tile: then TileToLayout turned on as Tiling Options turns it
    std::vector<int32_t> crop;     // --crop: each job item's crop box (x, y, width, height, 1/100 %); with tile before tiling
    bool hpDoubleWidth = false;    // --hp-double-width: the HP 5000's "Double horizontal resolution" on
    bool lambdaPpm = false;        // --lambda-ppm: the Lambda writes PPM files (its set-up's format, applied)
    std::vector<int32_t> grid;     // with layout: GridOn with columns, rows, cell width, height, left
                                   // margin, column gap, top margin, row gap, GridPosition, GridTooBig
    std::vector<int32_t> stepRepeat; // with layout: the last job repeated with these six step-and-repeat values
    bool gather = false;           // with layout: the jobs gathered and flushed as a layout queue does
    std::string saveLayout;        // with layout: the layout file written before the print
    std::string layoutFile;        // a layout file whose items are added and printed
    std::string tiles;             // with tile: one line per tile
    std::string items;             // with layout: one line per placed item
    std::string slugFile;          // ripcheck slug: the capture file kept here instead of a print
    WORD command = 0;              // --command: the main-window command sent instead of print (a convert command)
    bool progressCancel = false;   // --progress-cancel: the job is stopped from the progress dialog
    int failures = 0;              // runs that failed, were refused or did not end
    int done = 0;                  // the driver thread has finished
};

// --tile: the job is added and tiled as the Tile and Save commands do: its
// tile table from the tiling settings, its item printing the first tile, an
// item for every further selected tile, the layouts placed again. Lists
// "tile I COLUMN ROW X Y WIDTH HEIGHT LEFT TOP RIGHT BOTTOM" (pixels at the
// layout resolution; the last four the tile's allowances). With
// --retile-to-layout TileToLayout is then turned on and the tiles laid out
// again as the Tiling Options dialog does it; with --crop the job is cropped
// first (1/100 % of the image), as the job display's Crop command crops it.
void RetileLayoutTables(); // dialogs/Dialogs.h (whose colour blocks clash with this tool's)
static bool AddTiledJob(const std::string& job, std::string* lines, bool retileToLayout,
                        const std::vector<int32_t>& crop) {
    char path[256];
    lstrcpynA(path, job.c_str(), sizeof path);
    gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
    if (!IdentifyJobFile(path, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0)) return false;
    lstrcpynA(gJobFilePath, path, sizeof gJobFilePath);
    int n = AddFileToLayout(path, false, false, nullptr, 0, false, false, true, true, nullptr);
    if (n < 0) return false;
    LayoutItem* item = LayoutItemAt(n);
    if (crop.size() == 4) { // as the job display's Crop command stores a marquee
        item->crop = item->appliedCrop = ImageCropBox{(uint16_t)crop[0], (uint16_t)crop[1], (uint16_t)crop[2], (uint16_t)crop[3]};
        item->flags |= ITEM_CROPPED;
    }
    gJobScaleX = item->scaleX, gJobScaleY = item->scaleY, gJobRotation = item->rotation;
    gJobCrop = (item->flags & ITEM_CROPPED) ? item->crop : ImageCropBox{};
    gCurrentTileTable = nullptr;
    if (!BuildTileTable(false, false, nullptr, nullptr)) return false;
    TileTable* table = gCurrentTileTable;
    item->flags |= ITEM_TILED;
    item->tileTable = table;
    item->tileIndex = (uint16_t)NextPrintableTile(-1);
    PropagateItemAttributes(n);
    int dpi = LayoutResolution[0] > 0 ? LayoutResolution[0] : 300;
    for (uint32_t i = 0; i < table->count; i++) {
        const TileRecord& r = table->records[i];
        int32_t a[4];
        for (int edge = 0; edge < 4; edge++) {
            static const uint32_t kEdge[4] = {TILE_LEFT_EDGE, TILE_TOP_EDGE, TILE_RIGHT_EDGE, TILE_BOTTOM_EDGE};
            a[edge] = HundredthPointsToPixels((r.position & kEdge[edge]) ? table->trim[edge] : table->overlap[edge], dpi);
        }
        char line[200];
        snprintf(line, sizeof line, "tile %u %u %u %d %d %d %d %d %d %d %d\n", i, (r.position >> TILE_COLUMN_SHIFT) & TILE_ROW_MASK,
                 r.position & TILE_ROW_MASK, HundredthPointsToPixels(r.x, dpi), HundredthPointsToPixels(r.y, dpi),
                 HundredthPointsToPixels(r.width, dpi), HundredthPointsToPixels(r.height, dpi), a[0], a[1], a[2], a[3]);
        *lines += line;
    }
    RetileLayoutImage(n, false, false);
    if (!RepositionLayouts(false, false)) return false;
    if (!retileToLayout || TileToLayout) return true;
    // The Tiling Options dialog's change of TileToLayout: every tile table of
    // the layout laid out again through its first owner.
    TileToLayout = 1;
    RetileLayoutTables();
    return true;
}

// --gather: the jobs are gathered on the layout as a spooler pass of a layout
// queue adds them (identified, then FlushSpoolerLayout with the rule
// "time-out only" of 10 minutes), then the rule becomes "flush immediately"
// and the flush check prints the layout. Lists the flush's message line.
static bool GatherAndFlushJobs(const std::vector<std::string>& jobs, std::string* lines) {
    if (!gSpoolQueues || gSpoolQueueCount < 1 || jobs.empty()) return false;
    gCurrentSpoolQueue = 0;
    SpoolQueue* queue = &gSpoolQueues[0];
    char folder[MAX_PATH];
    lstrcpynA(folder, jobs[0].c_str(), (int)(GetFileNamePart(jobs[0].c_str()) - jobs[0].c_str()) + 1);
    queue->texts[QUEUE_MONITORED_FOLDER] = AddAtomA(folder);
    queue->options = QUEUE_LAYOUT_FILES;
    queue->onEmptyQueue = FLUSH_ON_TIMEOUT;
    queue->timeOut = 10;
    queue->startTick = (int32_t)ReadTickCount();
    std::string layoutFile = std::string(folder) + "SPOOLER.qlf";
    size_t firstLine = gMessageLines.size();
    bool ok = true;
    gSpoolerThreadRunning = 1;
    for (const std::string& job : jobs) {
        char path[256];
        lstrcpynA(path, job.c_str(), sizeof path);
        gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
        int n = IdentifyJobFile(path, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0)
                    ? FlushSpoolerLayout(path, GetFileNamePart(path), layoutFile.c_str(), 0, nullptr, nullptr)
                    : -1;
        if (n < 0) {
            gMessageLines.push_back("ripcheck: the job was not gathered: " + job);
            ok = false;
            break;
        }
        LayoutItemAt(n)->flags |= ITEM_SPOOLED;
    }
    if (ok && !WriteLayoutFile(false, false, layoutFile.c_str(), nullptr, nullptr, nullptr)) ok = false;
    if (ok) {
        queue->onEmptyQueue = FLUSH_IMMEDIATELY;
        FlushSpoolerLayout(nullptr, nullptr, layoutFile.c_str(), 0, nullptr, nullptr);
        WaitForRunEnd(600000);
        ok = gLastJobResult == 1 && GetFileAttributesA(layoutFile.c_str()) == INVALID_FILE_ATTRIBUTES;
    }
    gSpoolerThreadRunning = 0;
    for (size_t i = firstLine; i < gMessageLines.size(); i++)
        if (gMessageLines[i].rfind("Flush ", 0) == 0) *lines += "flush " + gMessageLines[i] + "\n";
    return ok;
}

// --layout-file: every item of every layout of the file added again.
static bool AddLayoutFileItems(const std::string& file) {
    return LoadLayoutFile(file.c_str()) > 0 && CountLayoutItems(nullptr) > 0;
}

// Waits until the main window's message loop answers.
static bool WaitForMessageLoop(DWORD timeoutMs) {
    for (DWORD waited = 0; waited < timeoutMs; waited += 20, Sleep(20)) {
        DWORD_PTR answer = 0;
        if (gMainWindow && IsWindow(gMainWindow) &&
            SendMessageTimeoutA(gMainWindow, WM_NULL, 0, 0, SMTO_NORMAL, 200, &answer))
            return true;
    }
    return false;
}

// Points the current printer definition at the TCP/IP printer HOST[:PORT].
static bool UseTcpIpPrinter(const std::string& target) {
    PrinterDefinition* definition = QMPName[0] ? FindPrinterDefinition(QMPName) : nullptr;
    if (!definition) return false;
    size_t colon = target.find(':');
    char host[32];
    lstrcpynA(host, target.substr(0, colon).c_str(), sizeof host);
    uint8_t address[4];
    ConvertIpAddressText(host, address, 1);
    if (!address[0]) return false;
    definition->portIndex = PORT_TCPIP;
    memcpy(definition->ipAddress, address, 4);
    definition->ownPort = colon != std::string::npos;
    definition->portNumber = colon != std::string::npos ? atoi(target.c_str() + colon + 1) : 0;
    definition->portTested = 0;
    definition->portReachable = 0;
    return true;
}

// ripcheck slug: the slugs of the layout rendered into a capture file, kept
// as the request's slug file; one line per record "slug ITEM FIRST LAST WIDTH".
static bool KeepSlugCapture(PrintRunRequest* request) {
    // The slugs are made at the layout's resolution, as a print's run sets it.
    int dpi = LayoutResolution[0] > 0 ? LayoutResolution[0] : 300;
    gOutputResolution[0] = gOutputResolution[1] = (uint32_t)dpi;
    gSlugHeightPx = ComputeSlugHeight();
    char dpiLine[80];
    snprintf(dpiLine, sizeof dpiLine, "dpi %d %d\nsize %.2f %.2f\n", dpi, dpi, SlugHeight * 0.01,
             gSlugHeightInForce * 0.01);
    request->items += dpiLine;
    for (int n = 0; n < gCurrentLayout->itemCount; n++) {
        char text[1024];
        SlugText(n, text, sizeof text, 0, 1, 0, 0, 0, 0);
        request->items += "text " + std::to_string(n) + " " + text + "\n";
    }
    const char* path = RenderSlugPage(CountLayoutItems(nullptr));
    if (!path) {
        gMessageLines.push_back("ripcheck: no slug capture file was made");
        return false;
    }
    std::string capture = path;
    bool kept = CopyFileA(capture.c_str(), request->slugFile.c_str(), FALSE) != 0;
    DeleteFileA(capture.c_str());
    HANDLE file = CreateFileA(request->slugFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    uint8_t record[SLUG_RECORD_BYTES];
    DWORD read = 0;
    auto get32 = [&](int at) { return (int32_t)(record[at] | record[at + 1] << 8 | record[at + 2] << 16 | (uint32_t)record[at + 3] << 24); };
    SetFilePointer(file, SLUG_HEADER_BYTES, nullptr, FILE_BEGIN);
    while (kept && ReadFile(file, record, sizeof record, &read, nullptr) && read == sizeof record) {
        char line[120];
        int32_t first = get32(24), last = get32(28), width = get32(32);
        snprintf(line, sizeof line, "slug %d %d %d %d\n", get32(0), first, last, width);
        request->items += line;
        SetFilePointer(file, (LONG)((int64_t)(last - first + 1) * width * 4), nullptr, FILE_CURRENT);
    }
    CloseHandle(file);
    return kept;
}

// --step-repeat: the last placed item repeated as the Step and Repeat dialog's
// OK repeats it (the settings, the item to repeat, then the add with step
// and repeat).
static bool RepeatLastItem(const PrintRunRequest* request) {
    if (!gCurrentLayout || gCurrentLayout->itemCount < 1) return false;
    for (int i = 0; i < 6; i++) gStepRepeat[i] = (short)request->stepRepeat[i];
    gStepRepeatItem = gCurrentLayout->itemCount - 1;
    char path[256];
    lstrcpynA(path, LayoutItemAt(gStepRepeatItem)->path, sizeof path);
    return AddFileToLayout(path, true, false, nullptr, 0, false, false, true, true, nullptr) >= 0;
}

// "1,2,3": the numbers of a comma-separated list, up to the first other character.
static std::vector<int32_t> NumberList(char* text) {
    std::vector<int32_t> numbers;
    for (char* p = text; *p;) {
        numbers.push_back((int32_t)strtol(p, &p, 10));
        if (*p == ',') ++p;
        else break;
    }
    return numbers;
}

static DWORD WINAPI PrintDriverThread(LPVOID parameter) {
    PrintRunRequest* request = (PrintRunRequest*)parameter;
    if (!WaitForMessageLoop(60000)) {
        gMessageLines.push_back("ripcheck: the main window did not start");
        request->failures++;
    } else if (!request->tcp.empty() && !UseTcpIpPrinter(request->tcp)) {
        gMessageLines.push_back("ripcheck: not a TCP/IP printer address: " + request->tcp);
        request->failures++;
    } else if (!QMPName[0] || !SelectPrinterDefinition(QMPName, 1)) {
        gMessageLines.push_back(std::string("ripcheck: no current printer definition: ") + QMPName);
        request->failures++;
    } else {
        // Opened files join the current layout only while a layout window
        // is open (without one each file starts a new layout): with --layout
        // a message-only window stands in for it.
        HWND standIn = nullptr;
        if (request->layout) {
            standIn = CreateWindowA("STATIC", "layout", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
            gLayoutWindow = standIn;
        }
        if (request->hpDoubleWidth) {
            // The HP page's check box, applied: the active setting and its working copy.
            HPDoubleWidth = gFamilySettingsWork.hp.HPDoubleWidth = 1;
        }
        if (request->lambdaPpm) {
            // The Lambda set-up's PPM format, applied as the printer settings apply it.
            LambdaPPMFormat = gFamilySettingsWork.LambdaPPMFormat = 1367;
            gLambdaPpmOutput = Printer == PRINTER_LAMBDA;
        }
        if (request->grid.size() == 10) {
            const std::vector<int32_t>& g = request->grid;
            GridOn = 1;
            GridNum[0] = g[0], GridNum[1] = g[1], GridSize[0] = g[2], GridSize[1] = g[3];
            GridColMargins[0] = g[4], GridColMargins[1] = g[5], GridRowMargins[0] = g[6], GridRowMargins[1] = g[7];
            GridPosition = g[8], GridTooBig = g[9];
        }
        if (!request->layoutFile.empty()) {
            if (!AddLayoutFileItems(request->layoutFile)) {
                gMessageLines.push_back("ripcheck: the layout file could not be read: " + request->layoutFile);
                request->failures++;
                request->jobs.clear();
            } else {
                request->jobs.assign(1, request->layoutFile);
                request->stopAfter.assign(1, -1);
            }
        }
        if (request->gather) {
            if (!GatherAndFlushJobs(request->jobs, &request->tiles)) request->failures++;
            request->items = gLayoutItemLines;
            request->jobs.clear();
        }
        for (size_t j = 0; j < request->jobs.size(); j++) {
            const std::string& job = request->jobs[j];
            bool added = !request->layoutFile.empty() ||
                         (request->tile ? AddTiledJob(job, &request->tiles, request->retileToLayout, request->crop) : OpenJobFiles(gMainWindow, job.c_str()) != 0);
            if (added && request->stepRepeat.size() == 6 && j + 1 == request->jobs.size() && !RepeatLastItem(request))
                request->failures++;
            if (added && !request->saveLayout.empty() && j + 1 == request->jobs.size() &&
                !WriteLayoutFile(true, false, request->saveLayout.c_str(), nullptr, nullptr, nullptr)) {
                gMessageLines.push_back("ripcheck: the layout file could not be written: " + request->saveLayout);
                request->failures++;
            }
            if (!added) {
                gMessageLines.push_back("ripcheck: the job could not be opened: " + job);
                request->failures++;
                continue;
            }
            if (!request->tile && request->crop.size() == 4 && gCurrentLayoutItem >= 0) {
                // As Crop Box Size leaves it.
                LayoutItem* item = LayoutItemAt(gCurrentLayoutItem);
                const std::vector<int32_t>& c = request->crop;
                item->crop = ImageCropBox{(uint16_t)c[0], (uint16_t)c[1], (uint16_t)c[2], (uint16_t)c[3]};
                item->appliedCrop = item->crop;
                item->flags |= ITEM_CROPPED;
            }
            if (request->layout && j + 1 < request->jobs.size()) continue; // the print comes with the last job
            if (!request->slugFile.empty()) {
                if (!KeepSlugCapture(request)) request->failures++;
                break;
            }
            int finished = gJobsFinished;
            DWORD start = GetTickCount();
            if (request->command) {
                // The command names the output (perhaps in the file dialog)
                // and posts the print; without it no run starts.
                SendMessageA(gMainWindow, WM_COMMAND, request->command, 0);
                // A convert-to command that starts no run has given the
                // output type back already (read before the count of ended
                // runs, which a run's end raises first).
                WORD c = request->command;
                bool convertTo = c == CMD_CONVERT_TO_TIFF || c == CMD_CONVERT_TO_CT || c == CMD_CONVERT_AS_TIFF ||
                                 c == CMD_CONVERT_AS_CT;
                bool givenBack = convertTo && !gSavedOutputType;
                if (!givenBack || gJobThreadRunning || gJobsFinished != finished)
                    while (!gJobThreadRunning && gJobsFinished == finished && GetTickCount() - start < 60000) Sleep(5);
                if (!gJobThreadRunning && gJobsFinished == finished) {
                    fprintf(stderr, "command: no run\n");
                    request->stopLines += "command: no run\n";
                    request->items = gLayoutItemLines + request->stopLines;
                    continue;
                }
            } else {
                // The copy count the printer settings' Copies field applies.
                if (request->copies > 1) gCopiesToPrint = (uint16_t)request->copies, gCopiesTotal = request->copies;
                PostMessageA(gMainWindow, WM_COMMAND, CMD_PRINT, 0);
            }
            int stopAfter = request->stopAfter[j];
            DWORD stopTick = 0;
            if (stopAfter >= 0) {
                DWORD passStart = WaitForPassStart(true, 60000);
                while (GetTickCount() - passStart < (DWORD)stopAfter && gJobsFinished == finished) Sleep(1);
                gConfirmAbort = 1;
                PostMessageA(gMainWindow, WM_HOTKEY, 0, MAKELPARAM(0, VK_ESCAPE)); // Esc, as the user presses it
                stopTick = GetTickCount();
            }
            std::string lastStatus;
            while (gJobsFinished == finished && GetTickCount() - start < 600000) {
                if (request->statusTexts) RecordStatusText(&lastStatus, &request->stopLines);
                Sleep(request->statusTexts ? 1 : 5);
            }
            // The run has ended once its job thread and the workers are gone.
            WaitForRunEnd(600000);
            gConfirmAbort = 0;
            if (gJobsFinished == finished) {
                gMessageLines.push_back("ripcheck: the print did not end: " + job);
                request->failures++;
            } else if (request->progressCancel && gLastJobResult != 1) {
                request->stopLines += "stopped: the run ended from the progress dialog\n";
            } else if (stopAfter >= 0 && gLastJobResult != 1) {
                char line[160];
                snprintf(line, sizeof line, "stopped: the run ended %lu ms after Esc\n",
                         (unsigned long)(GetTickCount() - stopTick));
                request->stopLines += line;
            } else if (gLastJobResult != 1) {
                request->failures++;
            }
            request->items = gLayoutItemLines + request->stopLines;
        }
        if (standIn) {
            gLayoutWindow = nullptr;
            DestroyWindow(standIn);
        }
    }
    request->done = 1;
    if (gMainWindow) PostMessageA(gMainWindow, WM_CLOSE, 0, 0);
    return 0;
}

static std::string gSlugCaptureOut; // set by ripcheck slug

// --save-as PATH: the file dialogs of the run are answered with PATH, as the
// operator types it into Convert As; "cancel" cancels them.
static std::string gSaveAsAnswer;
static BOOL AnswerSaveAs(OPENFILENAMEA* dialog, bool) {
    fprintf(stderr, "ripcheck: file dialog offered %s\n", dialog->lpstrFile ? dialog->lpstrFile : "");
    if (gSaveAsAnswer == "cancel" || !dialog->lpstrFile) return FALSE;
    lstrcpynA(dialog->lpstrFile, gSaveAsAnswer.c_str(), (int)dialog->nMaxFile);
    const char* name = strrchr(dialog->lpstrFile, '\\');
    dialog->nFileOffset = (WORD)(name ? name - dialog->lpstrFile + 1 : 0);
    if (dialog->lpstrFileTitle && dialog->nMaxFileTitle)
        lstrcpynA(dialog->lpstrFileTitle, dialog->lpstrFile + dialog->nFileOffset, (int)dialog->nMaxFileTitle);
    return TRUE;
}

// ---- print --progress: the PROGRESS dialog beside the run ----

// The program's PROGRESS dialog made a visible child of the main window with
// the program's BarDlgProc, as a program that opens it would; repainted every
// 100 ms, so that it asks for the lines the run has filled. Each change of
// its lines and every text of status pane 2 is logged with the time:
// "MS pane2 TEXT", "MS line ID TEXT", "MS cancel clicked" (BM_CLICK on the
// Cancel button once pane 2 first shows at least the --progress-cancel
// percentage) and "MS cancel command" (the dialog received the click).
static struct {
    HANDLE log = INVALID_HANDLE_VALUE;
    DWORD start = 0;
    HWND dialog = nullptr;
    HHOOK hook = nullptr;
    int cancelAt = -1;         // percentage at which Cancel is clicked, -1 never
    bool clicked = false;
    std::map<int, std::string> lines;
} gProgressWatch;

static void LogProgress(const std::string& entry) {
    std::string line = std::to_string(GetTickCount() - gProgressWatch.start) + " " + entry + "\n";
    DWORD written = 0;
    WriteFile(gProgressWatch.log, line.data(), (DWORD)line.size(), &written, nullptr);
}

// Pane 2 of the processing bar: every text the program sets.
static LRESULT CALLBACK WatchStatusTexts(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* call = (const CWPSTRUCT*)lParam;
    if (code == HC_ACTION && call->message == SB_SETTEXTA && call->hwnd == gStatusBar && gProgressBar &&
        LOBYTE(call->wParam) == 2 && call->lParam) {
        std::string text = (const char*)call->lParam;
        if (!text.empty() && text[0] == '\t') text.erase(0, 1);
        LogProgress("pane2 " + text);
        if (gProgressWatch.cancelAt >= 0 && !gProgressWatch.clicked && atoi(text.c_str()) >= gProgressWatch.cancelAt &&
            gProgressWatch.dialog) {
            // Clicked as the operator clicks: the click is queued behind the drawing.
            gProgressWatch.clicked = true;
            gConfirmAbort = 1; // "Abort Process?" answered Yes
            LogProgress("cancel clicked");
            PostMessageA(GetDlgItem(gProgressWatch.dialog, IDCANCEL), BM_CLICK, 0, 0);
        }
    } else if (code == HC_ACTION && call->message == WM_COMMAND && call->hwnd == gProgressWatch.dialog &&
               LOWORD(call->wParam) == IDCANCEL) {
        LogProgress("cancel command");
    }
    return CallNextHookEx(gProgressWatch.hook, code, wParam, lParam);
}

static void CALLBACK WatchProgressDialog(HWND, UINT, UINT_PTR, DWORD) {
    if (!gMainWindow || !IsWindow(gMainWindow)) return;
    if (!gProgressWatch.dialog) {
        gProgressWatch.dialog = CreateDialogParamA(gResourceInstance, "PROGRESS", gMainWindow, BarDlgProc, 0);
        if (!gProgressWatch.dialog) {
            LogProgress("ripcheck: the PROGRESS dialog could not be made");
            return;
        }
        ShowWindow(gMainWindow, SW_SHOWNOACTIVATE);
        ShowWindow(gProgressWatch.dialog, SW_SHOW);
        gProgressWatch.hook = SetWindowsHookExA(WH_CALLWNDPROC, WatchStatusTexts, nullptr, GetCurrentThreadId());
        LogProgress("dialog made");
    }
    RedrawWindow(gProgressWatch.dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    static const int kLines[] = {INFO_FILE, INFO_PATH, INFO_PAGE, INFO_FILE_TYPE, INFO_ACTIVITY, INFO_NOTE,
                                 INFO_DIMENSIONS, INFO_PIXELS, INFO_PIXEL_OFFSET, INFO_RESOLUTION, INFO_HINT};
    for (int id : kLines) {
        char text[256] = "";
        GetDlgItemTextA(gProgressWatch.dialog, id, text, sizeof text);
        if (gProgressWatch.lines[id] == text) continue;
        gProgressWatch.lines[id] = text;
        LogProgress("line " + std::to_string(id) + " " + text);
    }
}

static int RunPrint(int argc, char** argv) {
    const char* folder = nullptr;
    const char* planes = nullptr;
    bool verbose = false;
    int stopAfter = -1; // for the next job
    const char* progressLog = nullptr;
    PrintRunRequest request;
    for (int i = 2; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--folder" && i + 1 < argc) folder = argv[++i];
        else if (arg == "--planes" && i + 1 < argc) planes = argv[++i];
        else if (arg == "--verbose") verbose = true;
        else if (arg == "--tcp" && i + 1 < argc) request.tcp = argv[++i];
        else if (arg == "--layout") request.layout = gLayoutPrint = true;
        else if (arg == "--tile") request.tile = true;
        else if (arg == "--retile-to-layout") request.tile = request.retileToLayout = true;
        else if (arg == "--crop" && i + 1 < argc) {
            request.crop = NumberList(argv[++i]);
        }
        else if (arg == "--grid" && i + 1 < argc) {
            request.grid = NumberList(argv[++i]);
        }
        else if (arg == "--step-repeat" && i + 1 < argc) {
            request.stepRepeat = NumberList(argv[++i]);
        }
        else if (arg == "--gather") request.gather = request.layout = gLayoutPrint = true;
        else if (arg == "--save-layout" && i + 1 < argc) request.saveLayout = Win32Path(argv[++i]);
        else if (arg == "--layout-file" && i + 1 < argc) request.layoutFile = Win32Path(argv[++i]), request.layout = gLayoutPrint = true;
        else if (arg == "--stop-after" && i + 1 < argc) stopAfter = atoi(argv[++i]);
        else if (arg == "--command" && i + 1 < argc) request.command = (WORD)atoi(argv[++i]);
        else if (arg == "--status-texts") request.statusTexts = true;
        else if (arg == "--hp-double-width") request.hpDoubleWidth = true;
        else if (arg == "--lambda-ppm") request.lambdaPpm = true;
        else if (arg == "--copies" && i + 1 < argc) request.copies = atoi(argv[++i]);
        else if (arg == "--progress" && i + 1 < argc) progressLog = argv[++i];
        else if (arg == "--chunk" && i + 1 < argc) gRipFeedChunkBytes = (uint32_t)atoi(argv[++i]); // fed in chunks
        else if (arg == "--progress-cancel" && i + 1 < argc) {
            gProgressWatch.cancelAt = atoi(argv[++i]);
            request.progressCancel = true;
        }
        else if (arg == "--save-as" && i + 1 < argc) {
            gSaveAsAnswer = Win32Path(argv[++i]);
            gFileDialogRunner = AnswerSaveAs;
        }
        else {
            request.jobs.push_back(Win32Path(argv[i]));
            request.stopAfter.push_back(stopAfter);
            stopAfter = -1;
        }
    }
    if (!folder || (request.jobs.empty() && request.layoutFile.empty())) {
        fprintf(stderr, "usage: ripcheck print --folder DIR [--planes PREFIX] [--tcp HOST[:PORT]] [--verbose] [--layout [--tile [--retile-to-layout] [--crop X,Y,W,H]] "
                        "[--grid C,R,W,H,LEFT,GAP,TOP,GAP,POSITION,TOOBIG] [--step-repeat T,N,C,N,R,N] [--save-layout F.qlf]] [--gather] [--layout-file F.qlf] [--stop-after MS] [--command N [--save-as PATH|cancel]] [--status-texts] [--hp-double-width] [--lambda-ppm] [--copies N] [--progress LOG [--progress-cancel PERCENT]] [--chunk BYTES] JOB...\n");
        return 2;
    }
    if (progressLog && (gProgressWatch.log = CreateFileA(Win32Path(progressLog).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                                         nullptr, CREATE_ALWAYS, 0, nullptr)) == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "ripcheck print: the progress log %s cannot be written\n", progressLog);
        return 2;
    }
    std::string programFolder = Win32Path(folder);
    if (!SetCurrentDirectoryA(programFolder.c_str())) {
        fprintf(stderr, "ripcheck print: no program folder %s\n", folder);
        return 2;
    }
    gMessageBoxRecorder = RecordBox;
    gMessageLineRecorder = RecordLine;
    request.slugFile = gSlugCaptureOut;
    if (planes || request.layout) gPrinterBandWriter = RecordScreenedRow;
    HANDLE driver = CreateThread(nullptr, 0, PrintDriverThread, &request, 0, nullptr);
    UINT_PTR watch = 0;
    if (progressLog) {
        gProgressWatch.start = GetTickCount();
        watch = SetTimer(nullptr, 0, 100, WatchProgressDialog);
    }
    int code = RunQuillmarch(GetModuleHandleA(nullptr), (LPSTR) "", SW_HIDE);
    if (watch) KillTimer(nullptr, watch);
    if (gProgressWatch.hook) UnhookWindowsHookEx(gProgressWatch.hook);
    if (progressLog) CloseHandle(gProgressWatch.log);
    if (!request.done) request.failures++; // start-up ended before the prints
    if (driver) {
        WaitForSingleObject(driver, 5000);
        CloseHandle(driver);
    }
    if (code != 0 || request.failures || verbose) {
        for (const std::string& line : gMessageLines) fprintf(stderr, "%s\n", line.c_str());
    }
    // The layout printed is listed also when a job of it was refused.
    if (request.failures) fputs(request.items.c_str(), stdout);
    if (code != 0 || request.failures) {
        fprintf(stderr, "ripcheck print: %d of %d runs failed (program exit code %d)\n", request.failures,
                (int)request.jobs.size(), code);
        return 1;
    }
    fputs(request.tiles.c_str(), stdout);
    fputs(request.items.c_str(), stdout);
    if (planes && !WriteScreenedPlanes(planes)) {
        fprintf(stderr, "ripcheck print: the screened planes could not be written to %s\n", planes);
        return 1;
    }
    return 0;
}

// ---- display: the Display command in the real program ----

struct DisplayRunRequest {
    std::string job;
    int page = 1, rotation = 0;
    bool turnCached = false;    // WinRotateBMP: a cache file of another rotation is shown turned
    std::string zoom;           // "", fit, fitw, fith or a percentage
    bool scroll = false;
    int scrollX = 0, scrollY = 0;
    std::string bitmap;         // PPM of slot 0's bitmap, or empty
    int holdSeconds = 0;
    bool mainActive = false;    // the main window shown active, as a start from a shortcut shows it
    std::vector<int> steps;     // page steps after the display: 1 next, 0 previous; +2 through the system menu
    std::string line;           // the printed line
    int failures = 0;
    volatile LONG done = 0;
};

// Slot 0's bitmap as a binary PPM (GetDIBits, 24 bits, top row first).
static bool WriteSlotBitmap(const std::string& path) {
    HBITMAP bitmap = gDisplaySlots[0].bitmap;
    BITMAP b{};
    if (!bitmap || !GetObjectA(bitmap, sizeof b, &b) || b.bmWidth <= 0 || b.bmHeight <= 0) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = b.bmWidth;
    info.bmiHeader.biHeight = -b.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    size_t stride = ((size_t)b.bmWidth * 3 + 3) & ~(size_t)3;
    std::vector<uint8_t> bits(stride * b.bmHeight);
    HDC dc = GetDC(nullptr);
    int rows = GetDIBits(dc, bitmap, 0, (UINT)b.bmHeight, bits.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    if (rows != b.bmHeight) return false;
    std::string out = "P6\n" + std::to_string(b.bmWidth) + " " + std::to_string(b.bmHeight) + "\n255\n";
    for (int y = 0; y < b.bmHeight; y++)
        for (int x = 0; x < b.bmWidth; x++) {
            const uint8_t* p = &bits[y * stride + (size_t)x * 3];
            out += (char)p[2], out += (char)p[1], out += (char)p[0];
        }
    return WriteFileContents(path, out);
}

// Waits until the job display has painted with its view settled.
static void SettleDisplay() {
    DWORD_PTR answer = 0;
    for (int i = 0; i < 3 && gDisplayWindow; i++) {
        RedrawWindow(gDisplayWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        SendMessageTimeoutA(gDisplayWindow, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer);
    }
}

// Zoom through the job display's zoom box, as the user does: a fit chosen
// from its list (fit, fitw, fith), or a percentage typed into its edit field
// (the end of the edit); false when the drawn zoom is not the one asked for.
static bool ZoomDisplay(const std::string& zoom) {
    HWND rebar = GetDlgItem(gDisplayWindow, REBAR_JOB_DISPLAY);
    HWND box = rebar ? GetDlgItem(rebar, ZOOM_BOX_JOB_DISPLAY) : nullptr;
    if (!box) return false;
    DWORD_PTR answer = 0;
    static const char* const kFits[] = {"fit", "fitw", "fith"};
    for (int entry = 0; entry < 3; entry++) {
        if (zoom != kFits[entry]) continue;
        SendMessageTimeoutA(box, CB_SETCURSEL, entry, 0, SMTO_NORMAL, 10000, &answer);
        SendMessageTimeoutA(gDisplayWindow, WM_COMMAND, MAKEWPARAM(ZOOM_BOX_JOB_DISPLAY, CBN_SELCHANGE), (LPARAM)box,
                            SMTO_NORMAL, 10000, &answer);
        SettleDisplay();
        return PreviewFitMode(0) == entry;
    }
    int percent = ParseZoomPercent(zoom.c_str());
    if (!percent) return false;
    NMCBEENDEDITA edit{};
    edit.hdr.hwndFrom = box;
    edit.hdr.idFrom = ZOOM_BOX_JOB_DISPLAY;
    edit.hdr.code = CBEN_ENDEDITA;
    edit.fChanged = TRUE;
    edit.iNewSelection = CB_ERR;
    lstrcpynA(edit.szText, zoom.c_str(), sizeof edit.szText);
    edit.iWhy = CBENF_RETURN;
    SendMessageTimeoutA(gDisplayWindow, WM_NOTIFY, ZOOM_BOX_JOB_DISPLAY, (LPARAM)&edit, SMTO_NORMAL, 10000, &answer);
    SettleDisplay();
    return gDisplayView.zoomPercent == percent;
}

// The line: cache file, hit or render, bitmap size, zoom, the painted source
// rectangle, the drawn size (the image area's where the image fills it) and
// the visible image in screen coordinates (less scroll bars), and the main
// window's rectangle on the screen.
static std::string DisplayLine(bool rendered) {
    const PreviewView& v = gDisplayView;
    BITMAP b{};
    if (gDisplaySlots[0].bitmap) GetObjectA(gDisplaySlots[0].bitmap, sizeof b, &b);
    int32_t sx = 0, sy = 0, sw = b.bmWidth, sh = b.bmHeight;
    if (v.flags & VIEW_ZOOMED) {
        sx = v.sourceX, sy = v.sourceY;
        sw = sx + v.sourceWidth > b.bmWidth ? b.bmWidth - sx : v.sourceWidth;
        sh = sy + v.sourceHeight > b.bmHeight ? b.bmHeight - sy : v.sourceHeight;
    }
    int32_t areaW = v.imageRect.right - v.imageRect.left, areaH = v.imageRect.bottom - v.imageRect.top;
    int32_t dw = v.drawnWidth ? v.drawnWidth : areaW, dh = v.drawnHeight ? v.drawnHeight : areaH;
    POINT origin{v.imageRect.left, v.imageRect.top};
    if (gDisplayWindow) ClientToScreen(gDisplayWindow, &origin);
    // The image rectangle ends at the scroll bars that lie over it.
    int32_t right = origin.x + dw, bottom = origin.y + dh;
    for (HWND bar : {gDisplayScrollBars[0], gDisplayScrollBars[1]}) {
        RECT r;
        if (!bar || !IsWindowVisible(bar) || !GetWindowRect(bar, &r)) continue;
        if (r.bottom - r.top > r.right - r.left) right = r.left < right ? r.left : right;
        else bottom = r.top < bottom ? r.top : bottom;
    }
    RECT main{};
    if (gMainWindow) GetWindowRect(gMainWindow, &main);
    char line[768];
    snprintf(line, sizeof line,
             "cache %s %s bitmap %dx%d zoom %d source %d %d %d %d drawn %d %d image %ld %ld %ld %ld main %ld %ld %ld %ld\n",
             gDisplayFilePath, rendered ? "render" : "hit", (int)b.bmWidth, (int)b.bmHeight, (int)PreviewZoom(0),
             (int)sx, (int)sy, (int)sw, (int)sh, (int)dw, (int)dh, (long)origin.x, (long)origin.y, (long)right,
             (long)bottom, (long)main.left, (long)main.top, (long)main.right, (long)main.bottom);
    return line;
}

static DWORD WINAPI DisplayDriverThread(LPVOID parameter) {
    DisplayRunRequest* request = (DisplayRunRequest*)parameter;
    auto fail = [&](const std::string& why) {
        gMessageLines.push_back("ripcheck: " + why);
        request->failures++;
    };
    if (!WaitForMessageLoop(60000)) fail("the main window did not start");
    else if (!QMPName[0] || !SelectPrinterDefinition(QMPName, 1))
        fail(std::string("no current printer definition: ") + QMPName);
    else if (!OpenJobFiles(gMainWindow, request->job.c_str()) || gCurrentLayoutItem < 0)
        fail("the job could not be opened: " + request->job);
    else {
        // A multipage file enters with one item per page, on layouts of
        // their own unless LayoutMultipage gathers them: the layout of the
        // page's item is shown and the item becomes current.
        auto pageItem = [&]() {
            for (int n = 0; n < gCurrentLayout->itemCount; n++)
                if (LayoutItemAt(n)->pageIndex == request->page - 1 && !(LayoutItemAt(n)->flags & ITEM_REMOVED))
                    return n;
            return -1;
        };
        int shown = request->page > 1 ? pageItem() : gCurrentLayoutItem;
        for (int step = CountSavedLayouts(); shown < 0 && step > 0; step--) {
            NavigateSavedLayouts(VK_NEXT);
            shown = pageItem();
        }
        LayoutItem* item = shown >= 0 ? LayoutItemAt(shown) : nullptr;
        fprintf(stderr, "ripcheck display: page %d is item %d of %d on the layout (%d saved layouts)\n", request->page,
                shown, gCurrentLayout ? CountLayoutItems(nullptr) : 0, CountSavedLayouts());
        if (!item) {
            fail("the job has no page " + std::to_string(request->page));
        } else {
            if (request->turnCached) WinRotateBMP = 1;
            if (request->rotation) item->rotation = item->setRotation = (int16_t)request->rotation;
            if (shown != gCurrentLayoutItem || request->rotation) SetCurrentLayoutItem(shown, 1);
            size_t linesBefore = gMessageLines.size();
            int finished = gJobsFinished;
            fprintf(stderr, "ripcheck display: display command\n");
            PostMessageA(gMainWindow, WM_COMMAND, CMD_DISPLAY, 0);
            DWORD start = GetTickCount();
            while (gJobsFinished == finished && GetTickCount() - start < 600000) Sleep(5);
            WaitForRunEnd(600000);
            char building[128] = "";
            LoadStringA(gResourceInstance, IDS_INTERP_BUILDING_DISPLAY, building, sizeof building);
            bool rendered = false;
            for (size_t i = linesBefore; i < gMessageLines.size(); i++)
                rendered = rendered || (building[0] && gMessageLines[i].find(building) != std::string::npos);
            fprintf(stderr, "ripcheck display: run ended (%s)\n", rendered ? "rendered" : "no rendering");
            if (gJobsFinished == finished) fail("the display did not end: " + request->job);
            else if (gLastJobResult != 1) fail("the display failed: " + request->job);
            else if (!gDisplayWindow || !gDisplaySlots[0].bitmap) fail("no page is shown");
            else {
                SettleDisplay();
                if (!request->zoom.empty() && !ZoomDisplay(request->zoom))
                    fail("the zoom box does not give " + request->zoom);
                DWORD_PTR answer = 0;
                if (request->scroll) {
                    SendMessageTimeoutA(gDisplayWindow, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, request->scrollX),
                                        (LPARAM)gDisplayScrollBars[0], SMTO_NORMAL, 10000, &answer);
                    SendMessageTimeoutA(gDisplayWindow, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, request->scrollY),
                                        (LPARAM)gDisplayScrollBars[1], SMTO_NORMAL, 10000, &answer);
                }
                SettleDisplay();
                request->line = DisplayLine(rendered);
                fputs(request->line.c_str(), stdout);
                fflush(stdout);
                if (!request->bitmap.empty() && !WriteSlotBitmap(request->bitmap))
                    fail("the bitmap could not be written to " + request->bitmap);
                // The page arrows, clicked as the mouse does.
                // With -menu, the system menu's page entries, chosen as the menu does.
                for (size_t k = 0; k < request->steps.size() && gDisplayWindow; k++) {
                    bool next = request->steps[k] & 1, menu = request->steps[k] >= 2;
                    HWND rebar = GetDlgItem(gDisplayWindow, REBAR_JOB_DISPLAY);
                    HWND arrow = rebar ? GetDlgItem(rebar, next ? REBAR_NEXT_PAGE : REBAR_PREVIOUS_PAGE) : nullptr;
                    if (!arrow) {
                        fail("the job display has no page arrows");
                        break;
                    }
                    fprintf(stderr, "ripcheck display: %s page%s\n", next ? "next" : "previous", menu ? " (menu)" : "");
                    bool enabled;
                    if (menu) {
                        HMENU system = GetSystemMenu(gDisplayWindow, FALSE);
                        UINT id = next ? SYSCMD_NEXT_PAGE : SYSCMD_PREVIOUS_PAGE;
                        UINT state = system ? GetMenuState(system, id, MF_BYCOMMAND) : (UINT)-1;
                        char text[64] = "";
                        if (state != (UINT)-1) GetMenuStringA(system, id, text, sizeof text, MF_BYCOMMAND);
                        printf("menu %d %u %s\n", (int)k + 1, id, state == (UINT)-1 ? "(none)" : text);
                        enabled = state != (UINT)-1 && !(state & (MF_GRAYED | MF_DISABLED));
                        SendMessageTimeoutA(gDisplayWindow, WM_SYSCOMMAND, id, 0, SMTO_NORMAL, 10000, &answer);
                    } else {
                        RECT r;
                        GetClientRect(arrow, &r);
                        LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
                        enabled = IsWindowEnabled(arrow) != 0;
                        PostMessageA(arrow, WM_LBUTTONDOWN, MK_LBUTTON, at);
                        PostMessageA(arrow, WM_LBUTTONUP, 0, at);
                        SendMessageTimeoutA(arrow, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer);
                    }
                    SettleDisplay();
                    char title[300] = "";
                    if (gDisplayWindow) GetWindowTextA(gDisplayWindow, title, sizeof title);
                    printf("step %d %s page %u title %s\n", (int)k + 1, enabled ? "enabled" : "disabled",
                           gJobPageInfo.currentPage + 1, title);
                    fputs(DisplayLine(rendered).c_str(), stdout);
                    fflush(stdout);
                    std::string out = request->bitmap;
                    if (!out.empty() && out.size() > 4) out.insert(out.size() - 4, "-step" + std::to_string(k + 1));
                    if (!out.empty() && !WriteSlotBitmap(out)) fail("the bitmap could not be written to " + out);
                }
                if (request->holdSeconds > 0) {
                    fprintf(stderr, "ripcheck display: holding %d s\n", request->holdSeconds);
                    Sleep((DWORD)request->holdSeconds * 1000);
                }
            }
        }
    }
    request->done = 1;
    if (gMainWindow) PostMessageA(gMainWindow, WM_CLOSE, 0, 0);
    return 0;
}

// ripcheck display: the job opened in the program of DIR and shown by the
// Display command, zoomed and scrolled as asked.
static int RunDisplay(int argc, char** argv) {
    const char* folder = nullptr;
    DisplayRunRequest request;
    std::vector<std::string> jobs;
    for (int i = 2; i < argc; i++) {
        std::string arg = argv[i];
        bool more = i + 1 < argc;
        if (arg == "--folder" && more) folder = argv[++i];
        else if (arg == "--page" && more) request.page = atoi(argv[++i]);
        else if (arg == "--rotate" && more) request.rotation = atoi(argv[++i]);
        else if (arg == "--turn-cached") request.turnCached = true;
        else if (arg == "--zoom" && more) request.zoom = argv[++i];
        else if (arg == "--scroll" && i + 2 < argc) {
            request.scroll = true;
            request.scrollX = atoi(argv[++i]);
            request.scrollY = atoi(argv[++i]);
        } else if (arg == "--bitmap" && more) request.bitmap = Win32Path(argv[++i]);
        else if (arg == "--hold" && more) request.holdSeconds = atoi(argv[++i]);
        else if (arg == "--main-active") request.mainActive = true;
        else if (arg == "--step" && more) {
            std::string step = argv[++i];
            bool menu = step.size() > 5 && step.compare(step.size() - 5, 5, "-menu") == 0;
            if (menu) step.resize(step.size() - 5);
            if (step != "next" && step != "previous") jobs.push_back("--step " + step); // refused below
            request.steps.push_back((step == "next") + (menu ? 2 : 0));
        }
        else jobs.push_back(arg);
    }
    if (!folder || jobs.size() != 1 || request.page < 1 || request.rotation < 0 || request.rotation > 3) {
        fprintf(stderr, "usage: ripcheck display --folder DIR [--page N] [--rotate Q] [--turn-cached] [--zoom fit|fitw|fith|PERCENT] "
                        "[--scroll X Y] [--bitmap OUT.ppm] [--hold SECONDS] [--main-active] [--step next|previous[-menu]]... JOB\n");
        return 2;
    }
    request.job = Win32Path(jobs[0].c_str());
    if (!SetCurrentDirectoryA(Win32Path(folder).c_str())) {
        fprintf(stderr, "ripcheck display: no program folder %s\n", folder);
        return 2;
    }
    gMessageBoxRecorder = RecordBox;
    gMessageLineRecorder = RecordLine;
    HANDLE driver = CreateThread(nullptr, 0, DisplayDriverThread, &request, 0, nullptr);
    int code = RunQuillmarch(GetModuleHandleA(nullptr), (LPSTR) "", request.mainActive ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE);
    if (!request.done) request.failures++;
    if (driver) {
        WaitForSingleObject(driver, 5000);
        CloseHandle(driver);
    }
    if (code != 0 || request.failures) {
        for (const std::string& line : gMessageLines) fprintf(stderr, "%s\n", line.c_str());
        fprintf(stderr, "ripcheck display: failed (program exit code %d)\n", code);
        return 1;
    }
    return 0;
}

// ripcheck slug --folder DIR OUT.cap JOB...: the jobs opened onto one layout
// by the program, their slugs rendered (RenderSlugPage) and the capture file
// kept as OUT.cap; lists its records.
static int RunSlug(int argc, char** argv) {
    const char* folder = nullptr;
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--folder" && i + 1 < argc) folder = argv[++i];
        else files.push_back(arg);
    }
    if (!folder || files.size() < 2) {
        fprintf(stderr, "usage: ripcheck slug --folder DIR OUT.cap JOB...\n");
        return 2;
    }
    gSlugCaptureOut = Win32Path(files[0].c_str());
    std::vector<std::string> args = {argv[0], "print", "--layout", "--folder", folder};
    args.insert(args.end(), files.begin() + 1, files.end());
    std::vector<char*> pointers;
    for (std::string& a : args) pointers.push_back(&a[0]);
    return RunPrint((int)pointers.size(), pointers.data());
}

// ripcheck template: the name a template of the program folder's settings
// gives a job, with the page, rotation, plate and tile a run would have.
static int RunTemplate(int argc, char** argv) {
    const char* folder = nullptr;
    const char* extension = nullptr;
    int mode = 0, page = 1, pages = 0, rotation = 0, plate = 0, tile = 0;
    std::vector<std::string> jobs;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        bool more = i + 1 < argc;
        if (arg == "--folder" && more) folder = argv[++i];
        else if (arg == "--mode" && more) mode = atoi(argv[++i]);
        else if (arg == "--ext" && more) extension = argv[++i];
        else if (arg == "--page" && more) page = atoi(argv[++i]);
        else if (arg == "--pages" && more) pages = atoi(argv[++i]);
        else if (arg == "--rotation" && more) rotation = atoi(argv[++i]);
        else if (arg == "--plate" && more) plate = atoi(argv[++i]);
        else if (arg == "--tile" && more) tile = atoi(argv[++i]);
        else jobs.push_back(arg);
    }
    if (!folder || mode < 1 || mode > 4 || jobs.size() != 1 || page < 1) {
        fprintf(stderr, "usage: ripcheck template --folder DIR --mode 1-4 [--ext EXT] [--page N --pages N] "
                        "[--rotation Q] [--plate P] [--tile T] JOB\n");
        return 2;
    }
    if (!LoadProgramFolder(folder)) return 1;
    std::string job = Win32Path(jobs[0].c_str());
    lstrcpynA(gJobFileTitle, GetFileNamePart(job.c_str()), sizeof gJobFileTitle);
    gJobHeader.pageCount = (uint16_t)pages;
    gJobPageInfo.currentPage = (uint32_t)(page - 1);
    gJobRotation = (int16_t)rotation;
    gPlateOfPage = plate;
    gCurrentTileNumber = tile;
    gTiffPrinterJob = pages > 1 && mode == TEMPLATE_OUTPUT;
    gDisplayMode = pages > 1 && mode == TEMPLATE_SAVE_AS;
    char fullPath[256] = "", name[256] = "", outputFolder[256];
    lstrcpynA(outputFolder, OutputDirectory, sizeof outputFolder);
    int result = ExpandFileNameTemplate(fullPath, name, outputFolder, extension, mode);
    printf("folder %s\nname %s\npath %s\nresult %d\n", outputFolder, name, fullPath, result);
    return 0;
}

// ripcheck wrapper: the image wrapper of a raster job as the interpreter
// would be fed it, with the job's rows and the trailer.
static std::string gWrapperText;
static int KeepWrapperText(const char* text, uint32_t length) {
    gWrapperText.append(text, length);
    return 1;
}

static int RunWrapper(int argc, char** argv) {
    int channels = 0, replacement = 0, inks = 0;
    int32_t width = 0, height = 0;
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--channels" && i + 1 < argc) channels = atoi(argv[++i]);
        else if (arg == "--ink" && i + 1 < argc && inks < 8) gInkChannelNames[0][inks++] = argv[++i];
        else if (arg == "--replacement" && i + 2 < argc) {
            replacement = 1;
            width = atoi(argv[++i]);
            height = atoi(argv[++i]);
        } else files.push_back(arg);
    }
    if (files.size() != 2) {
        fprintf(stderr, "usage: ripcheck wrapper [--channels N] [--replacement W H] [--ink NAME]... JOB OUT.ps\n");
        return 2;
    }
    char path[MAX_PATH];
    lstrcpynA(path, Win32Path(files[0].c_str()).c_str(), sizeof path);
    if (!IdentifyJobFile(path, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0) ||
        (gJobRecord.kind & JOB_PAGE_DESCRIPTION) || gJobHeader.bitsPerPlane[0] != 8) {
        fprintf(stderr, "ripcheck wrapper: %s is no 8-bit raster job\n", files[0].c_str());
        return 1;
    }
    int planes = gJobHeader.planes > 0 ? gJobHeader.planes : 1;
    if (!channels) channels = planes;
    if (!replacement) {
        width = (int32_t)gJobRecord.pixelWidth - gJobHeader.padX;
        height = (int32_t)gJobRecord.lines - gJobHeader.padY;
    }
    gPsWrapperFeed = KeepWrapperText;
    if (!WritePsWrapper(&width, &height, channels, replacement)) return 1;
    FileByteSource* file = OpenJobFileSource(path);
    if (!file) return 1;
    uint32_t size = gJobRecord.bytesPerRow * 4 + 65536;
    std::vector<uint8_t> first(size + 16), second(size + 16);
    uint8_t* buffers[2] = {first.data(), second.data()};
    BandBuffer band;
    if (!StartRasterRead(&band, &file->base, &gJobHeader, &gJobRecord, buffers, 2, size)) return 1;
    PlaneRow row;
    memset(&row, 0, sizeof row);
    row.step = (uint16_t)((gJobRecord.kind & JOB_PLANAR_ROWS) ? 1 : planes);
    bool separate = (gJobRecord.kind & JOB_PLANAR_ROWS) && channels == 4;
    size_t rowBytes = separate ? (size_t)width * 4 : (size_t)width * planes;
    for (int32_t y = 0; y < height; ++y) {
        if (!ReadRasterRows(&band, &row, buffers, nullptr, nullptr)) {
            fprintf(stderr, "ripcheck wrapper: row %d could not be read\n", (int)y);
            return 1;
        }
        gWrapperText.append((const char*)row.channel[0], rowBytes);
    }
    CloseJobFileSource(file);
    WritePsTrailer();
    HANDLE out = CreateFileA(Win32Path(files[1].c_str()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    bool ok = out != INVALID_HANDLE_VALUE && WriteFile(out, gWrapperText.data(), (DWORD)gWrapperText.size(), &written,
                                                       nullptr) && written == gWrapperText.size();
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    return ok ? 0 : 1;
}

// ---- setup: the page device text a job's RIP pass sends ----

// Prints the page count ("pages N", 1 for a single page) and the page device
// dictionary that the RIP pass of page N sends for the job (lines for its
// CRs), so that a reference rendering can use the same page box and turn.
static int RunSetup(int argc, char** argv) {
    int dpi = 72, page = 1;
    const char* job = nullptr;
    for (int i = 2; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--dpi" && i + 1 < argc) dpi = atoi(argv[++i]);
        else if (arg == "--page" && i + 1 < argc) page = atoi(argv[++i]);
        else job = argv[i];
    }
    if (!job || dpi <= 0 || page < 1) {
        fprintf(stderr, "usage: ripcheck setup [--dpi N] [--page N] JOB\n");
        return 2;
    }
    gResourceInstance = GetModuleHandleA(nullptr);
    gMessageBoxRecorder = RecordBox;
    gMessageLineRecorder = RecordLine;
    gOutputResolution[0] = gOutputResolution[1] = (uint32_t)dpi;
    OutputType = OUTPUT_PRINTER;
    gDisplayMode = 0;
    lstrcpynA(gJobFilePath, Win32Path(job).c_str(), sizeof gJobFilePath);
    if (!IdentifyJobFile(gJobFilePath, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0)) {
        for (const std::string& line : gMessageLines) fprintf(stderr, "%s\n", line.c_str());
        fprintf(stderr, "ripcheck: %s is not a job file\n", job);
        return 1;
    }
    gJobPageInfo.currentPage = (uint32_t)(page - 1);
    char text[1024];
    FormatPageDeviceText(text, sizeof text);
    for (char* c = text; *c; c++)
        if (*c == '\r') *c = '\n';
    printf("pages %u\n%s", gJobPageInfo.pageCount > 1 ? gJobPageInfo.pageCount : 1, text);
    return 0;
}

// ripcheck spool: the program's main window runs hidden in program folder
// DIR with its queue definitions; the real spooler timers run passes until,
// for SECONDS, no pass has printed and no released entry waits.
struct SpoolRequest {
    bool ripOn = true;
    int idleSeconds = 10;
    bool list = false;
    std::string rows;
    int failures = 0;
    int done = 0;
};

static bool ReleasedEntryWaits() {
    for (int i = 0; gJobList && i < JOB_LIST_SLOTS; ++i) {
        const JobListSlot& slot = gJobList->slots[i];
        if ((slot.flags & SLOT_USED) && (slot.entry.flags & ENTRY_RELEASED)) return true;
    }
    return false;
}

static std::string ListRows(JobList* list, const char* queueName) {
    std::string rows;
    for (int position = 0; list && position < list->entryCount; ++position) {
        int slot = FindSlotAtPosition(list, position);
        if (slot < 0) continue;
        const JobListSlot& s = list->slots[slot];
        char name[MAX_PATH];
        FormatJobFileName(name, s.jobNumber, list, 0);
        rows += std::string(queueName) + "\t" + name + "\t" + EntryFileName(&s.entry);
        bool onHold = list == gDoneList || !(s.entry.flags & (ENTRY_RELEASED | ENTRY_PRIORITY));
        for (int column = 1; column <= 7; ++column) {
            char text[128];
            if (column == 1) {
                int status = EntryStatus(&s, list == gDoneList);
                if (status == STATUS_PRINTING) { rows += "\tPrinting"; continue; }
            }
            FormatQueueColumnText(text, column, &s.entry, onHold, list == gDoneList);
            rows += std::string("\t") + text;
        }
        rows += "\n";
    }
    return rows;
}

static DWORD WINAPI SpoolDriverThread(LPVOID parameter) {
    SpoolRequest* request = (SpoolRequest*)parameter;
    if (!WaitForMessageLoop(60000)) {
        gMessageLines.push_back("ripcheck: the main window did not start");
        request->failures++;
    } else {
        if (QMPName[0]) SelectPrinterDefinition(QMPName, 1);
        if (request->ripOn) PostMessageA(gMainWindow, WM_COMMAND, CMD_TOGGLE_SPOOLER, 0);
        DWORD start = GetTickCount(), quiet = GetTickCount();
        int finished = gJobsFinished, passes = gSpoolerPassesRun;
        int counts[2] = {-1, -1};
        while (GetTickCount() - start < 900000) {
            Sleep(50);
            int now[2] = {gJobList ? gJobList->entryCount : 0, gDoneList ? gDoneList->entryCount : 0};
            bool busy = gJobsFinished != finished || gJobThreadRunning || now[0] != counts[0] || now[1] != counts[1] ||
                        (request->ripOn && ReleasedEntryWaits());
            if (gSpoolerPassesRun == passes && !busy) {
                // A pass must have run since the last change for quiet to count.
                if (GetTickCount() - quiet >= (DWORD)request->idleSeconds * 1000) break;
                continue;
            }
            if (busy) quiet = GetTickCount();
            finished = gJobsFinished;
            passes = gSpoolerPassesRun;
            counts[0] = now[0], counts[1] = now[1];
        }
        // Let a pass that is running end before the lists are read.
        for (int i = 0; i < 600 && (gSpoolerThreadRunning || gJobThreadRunning); ++i) Sleep(50);
        if (request->list) request->rows = ListRows(gJobList, "Job list") + ListRows(gDoneList, "Done list");
        // A job that failed left its queue file in the error folder.
        char error[MAX_PATH] = "";
        if (gSpoolQueues && gSpoolQueues[gCurrentSpoolQueue].texts[QUEUE_ERROR_FOLDER])
            GetAtomNameA(gSpoolQueues[gCurrentSpoolQueue].texts[QUEUE_ERROR_FOLDER], error, sizeof error);
        WIN32_FIND_DATAA found;
        HANDLE search = error[0] ? FindFirstFileA((std::string(error) + "\\QJB_*.tmp").c_str(), &found)
                                 : INVALID_HANDLE_VALUE;
        if (search != INVALID_HANDLE_VALUE) {
            do {
                gMessageLines.push_back(std::string("ripcheck: a job failed: ") + found.cFileName);
                request->failures++;
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
    }
    request->done = 1;
    if (gMainWindow) PostMessageA(gMainWindow, WM_CLOSE, 0, 0);
    return 0;
}

static int RunSpool(int argc, char** argv) {
    const char* folder = nullptr;
    bool verbose = false;
    SpoolRequest request;
    for (int i = 2; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--folder" && i + 1 < argc) folder = argv[++i];
        else if (arg == "--rip" && i + 1 < argc) request.ripOn = std::string(argv[++i]) != "off";
        else if (arg == "--until-idle" && i + 1 < argc) request.idleSeconds = atoi(argv[++i]);
        else if (arg == "--list") request.list = true;
        else if (arg == "--verbose") verbose = true;
        else folder = nullptr, i = argc;
    }
    if (!folder || request.idleSeconds < 1) {
        fprintf(stderr, "usage: ripcheck spool --folder DIR [--rip on|off] [--until-idle SECONDS] [--list]\n");
        return 2;
    }
    std::string programFolder = Win32Path(folder);
    if (!SetCurrentDirectoryA(programFolder.c_str())) {
        fprintf(stderr, "ripcheck spool: no program folder %s\n", folder);
        return 2;
    }
    gMessageBoxRecorder = RecordBox;
    gMessageLineRecorder = RecordLine;
    HANDLE driver = CreateThread(nullptr, 0, SpoolDriverThread, &request, 0, nullptr);
    int code = RunQuillmarch(GetModuleHandleA(nullptr), (LPSTR) "", SW_HIDE);
    if (!request.done) request.failures++;
    if (driver) {
        WaitForSingleObject(driver, 5000);
        CloseHandle(driver);
    }
    if (code != 0 || request.failures || verbose)
        for (const std::string& line : gMessageLines) fprintf(stderr, "%s\n", line.c_str());
    fputs(request.rows.c_str(), stdout);
    if (code != 0 || request.failures) {
        fprintf(stderr, "ripcheck spool: %d failure(s) (program exit code %d)\n", request.failures, code);
        return 1;
    }
    return 0;
}

// The sub-commands by name; "render" when none other is named.
static const struct {
    const char* name;
    int (*run)(int argc, char** argv);
} kSubCommands[] = {
    {"render", RunRender},           {"separations", RunSeparations},           {"convert", RunConvert},       {"setup", RunSetup},
    {"print", RunPrint},             {"template", RunTemplate},     {"wrapper", RunWrapper},
    {"encipher", RunEncipher},       {"decipher", RunDecipher},     {"curvegraph", RunCurveGraph},
    {"namedcolour", RunNamedColour}, {"linfile", RunLinFile},   {"spool", RunSpool},
    {"slug", RunSlug},               {"display", RunDisplay},
};

int main(int argc, char** argv) {
    if (argc >= 2)
        for (const auto& command : kSubCommands)
            if (strcmp(argv[1], command.name) == 0) return command.run(argc, argv);
    return Usage();
}
