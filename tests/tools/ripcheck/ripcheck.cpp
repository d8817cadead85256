// ripcheck: renders one page of a job through the real job, RIP and band
// threads, the interpreter kit and the "fileband" device, and writes what the
// band thread received as a PAM file.
//   ripcheck render [--dpi N] [--colors cmyk|rgb|gray] [--band-height ROWS]
//                   [--page N] [--chunk BYTES] JOB OUT.pam
// Exits non-zero with the job's messages on stderr when the job fails.
//   ripcheck convert --in PROFILE --out PROFILE [--intent 1..4] IN OUT.pam
// converts an 8-bit PAM or uncompressed TIFF image (grey, RGB or CMYK)
// through the input and output profile slots and the band stage's colour
// conversions, and writes the inks (CMYK output profile) or RGB as PAM.
// Exits non-zero with the reason on stderr for a missing or unfitting
// profile or a bad image.
//   ripcheck print --folder DIR [--planes PREFIX] JOB...
// starts the program's main window hidden with DIR as its program folder
// (its qmmarlo.ini and printer definition list), then for each job opens it
// as the open command does, runs the print command and waits for the run to
// end; the stream goes where the current printer definition sends it. Exits
// 0 only when every run ended without error. With --planes the screened rows
// the band thread hands to the printer driver are also written, channel by
// channel (C, M, Y, K, E5..E8), as PREFIX_<channel>.pbm.
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "colour/ColourEvaluation.h"
#include "colour/ProfileSlots.h"
#include "layout/LayoutInternal.h"
#include "layout/LayoutModel.h"
#include "output/Output.h"
#include "pipeline/BandRender.h"
#include "pipeline/JobFile.h"
#include "pipeline/PageOutput.h"
#include "pipeline/RipPass.h"
#include "pipeline/WorkerThreads.h"
#include "platform/interp/Interp.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/Commands.h"
#include "shell/Startup.h"
#include "shell/PrinterList.h"


static std::vector<std::string> gMessageLines; // what the messages window received
static void RecordLine(int, const char* text) {
    gMessageLines.push_back(text ? text : "");
    if (getenv("RIPCHECK_TRACE")) fprintf(stderr, "%s\n", text ? text : "");
}
// Message boxes never wait for a click: their texts join the messages.
static UINT gLastBoxText; // text id of the last message box
static int RecordBox(UINT textId, UINT, const char* extraText, UINT) {
    gLastBoxText = textId;
    char text[512];
    if (LoadStringA(gResourceInstance, textId, text, sizeof text) <= 0) snprintf(text, sizeof text, "message %u", textId);
    gMessageLines.push_back(std::string(text) + (extraText ? extraText : ""));
    if (getenv("RIPCHECK_TRACE")) fprintf(stderr, "box: %s\n", gMessageLines.back().c_str());
    return IDOK;
}

static std::vector<uint8_t> gPage; // rows of the page, packed
static int gWidth, gHeight, gChannels;
static int gBadBand;               // a band arrived out of order or outside the page
static int gNextLine;

// The band renderer: copies the band's rows into the page.
static int RecordBand(BandBuffer* band, BandBuffer**) {
    if (gPage.empty()) {
        gChannels = gJobRecord.bitsPerPixel / 8;
        gWidth = (int)gJobHeader.pixelWidth - gJobHeader.padX;
        gHeight = (int)gJobHeader.lines;
        gPage.assign((size_t)gWidth * gHeight * gChannels, 0);
    }
    uint32_t rowBytes = gJobHeader.bytesPerRow;
    int rows = rowBytes ? (int)(band->size / rowBytes) : 0;
    if (band->firstLine != gNextLine || band->firstLine + rows > gHeight) gBadBand = 1;
    for (int i = 0; i < rows && band->firstLine + i < gHeight; i++)
        memcpy(&gPage[((size_t)(band->firstLine + i) * gWidth) * gChannels], band->data + (size_t)i * rowBytes,
               (size_t)gWidth * gChannels);
    gNextLine = band->firstLine + rows;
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
    fprintf(stderr, "usage: ripcheck render [--dpi N] [--colors cmyk|rgb|gray] [--band-height ROWS] [--page N] "
                    "[--chunk BYTES] JOB OUT.pam\n"
                    "       ripcheck convert --in PROFILE --out PROFILE [--intent 1..4] IN.pam|IN.tif OUT.pam\n");
    return 2;
}

// Writes rows of width x height x channels bytes as PAM; false when the file cannot be written.
static bool WritePam(const char* path, int width, int height, int channels, const std::vector<uint8_t>& pixels) {
    const char* tuple = channels == 4 ? "CMYK" : channels == 3 ? "RGB" : "GRAYSCALE";
    char header[160];
    int n = snprintf(header, sizeof header, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n", width,
                     height, channels, tuple);
    HANDLE out = CreateFileA(Win32Path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(out, header, (DWORD)n, &written, nullptr) &&
              WriteFile(out, pixels.data(), (DWORD)pixels.size(), &written, nullptr) && written == pixels.size();
    CloseHandle(out);
    return ok != 0;
}

// ---- convert: an 8-bit image through the profile slots ----

// An image in memory, channels interleaved.
struct ConvertImage {
    int width = 0, height = 0, channels = 0; // channels 1 grey (additive), 3 RGB, 4 CMYK
    std::vector<uint8_t> pixels;
};

// Reads a whole file; false when it cannot be read or exceeds 1 GB.
static bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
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

    // Colour management on, as the settings switch it on, with only the two slots in use.
    ColorBlind = 1;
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

static int RunRender(int argc, char** argv) {
    int dpi = 72, page = 1;
    const char* colors = "cmyk";
    std::vector<const char*> files;
    for (int i = 2; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--dpi" && i + 1 < argc) dpi = atoi(argv[++i]);
        else if (arg == "--colors" && i + 1 < argc) colors = argv[++i];
        else if (arg == "--band-height" && i + 1 < argc) gInterpBandLinesLimit = atoi(argv[++i]);
        else if (arg == "--page" && i + 1 < argc) page = atoi(argv[++i]);
        else if (arg == "--chunk" && i + 1 < argc) gRipFeedChunkBytes = (uint32_t)atoi(argv[++i]);
        else files.push_back(argv[i]);
    }
    if (files.size() != 2 || dpi <= 0 || page < 1) return Usage();
    gResourceInstance = GetModuleHandleA(nullptr);
    gMessageBoxRecorder = RecordBox;
    TotalMemory = 64; // the interpreter's memory in MB, of it 16 its own
    VMMemory = 16;
    Sharpness = 0; // the bands as the interpreter rendered them, without the screening noise
    CMYK = strcmp(colors, "rgb") == 0 ? 355 : strcmp(colors, "gray") == 0 ? 356 : 354;
    gOutputResolution[0] = gOutputResolution[1] = (uint32_t)dpi;

    lstrcpynA(gJobFilePath, Win32Path(files[0]).c_str(), sizeof gJobFilePath);
    lstrcpynA(gJobFileTitle, gJobFilePath, sizeof gJobFileTitle);
    if (!IdentifyJobFile(gJobFilePath, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0)) {
        fprintf(stderr, "ripcheck: %s is not a job file\n", files[0]);
        return 1;
    }
    gJobPageInfo.currentPage = (uint32_t)(page - 1);
    gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
    gBandRenderer = RecordBand;
    gMessageLineRecorder = RecordLine;
    if (!StartJobThread(nullptr)) {
        fprintf(stderr, "ripcheck: the job thread did not start\n");
        return 1;
    }
    while (gJobThreadRunning == 0 && gWorkerThreadsAlive > 0) Sleep(1);
    while (gJobThreadRunning || gWorkerThreadsAlive > 0) Sleep(2);
    if (gRipPassFailed || gPage.empty() || gBadBand || gNextLine != gHeight) {
        for (const std::string& line : gMessageLines) fprintf(stderr, "%s\n", line.c_str());
        if (!gRipPassFailed) fprintf(stderr, "ripcheck: the bands did not cover the page\n");
        return 1;
    }
    return WritePam(files[1], gWidth, gHeight, gChannels, gPage) ? 0 : 1;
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
    if (!gCurrentLayout || !(gJobRecord.kind & JOB_LAYOUT_PAGE) || !gLayoutItemLines.empty()) return;
    char line[160];
    snprintf(line, sizeof line, "dpi %d %d\n", (int)gOutputResolution[0], (int)gOutputResolution[1]);
    gLayoutItemLines += line;
    for (int n = 0; n < gCurrentLayout->itemCount; n++) {
        const LayoutItem* item = LayoutItemAt(n);
        if (!item || (item->flags & ITEM_REMOVED)) continue;
        snprintf(line, sizeof line, "item %d %d %d %d\n", item->x - gLayoutOriginPx[0], item->y - gLayoutOriginPx[1],
                 item->processing[ITEMWORK_WIDTH], item->processing[ITEMWORK_LINES]);
        gLayoutItemLines += line;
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

struct PrintRequest {
    std::vector<std::string> jobs; // Win32 paths
    bool layout = false;           // all jobs on one layout, printed once
    std::string items;             // with layout: one line per placed item
    int failures = 0;              // runs that failed, were refused or did not end
    int done = 0;                  // the driver thread has finished
};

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

static DWORD WINAPI PrintDriverThread(LPVOID parameter) {
    PrintRequest* request = (PrintRequest*)parameter;
    if (!WaitForMessageLoop(60000)) {
        gMessageLines.push_back("ripcheck: the main window did not start");
        request->failures++;
    } else if (!QMPName[0] || !SelectPrinterDefinition(QMPName, 1)) {
        gMessageLines.push_back(std::string("ripcheck: no current printer definition: ") + QMPName);
        request->failures++;
    } else {
        for (size_t j = 0; j < request->jobs.size(); j++) {
            const std::string& job = request->jobs[j];
            if (!OpenJobFiles(gMainWindow, job.c_str())) {
                gMessageLines.push_back("ripcheck: the job could not be opened: " + job);
                request->failures++;
                continue;
            }
            if (request->layout && j + 1 < request->jobs.size()) continue; // the print comes with the last job
            int finished = gJobsFinished;
            PostMessageA(gMainWindow, WM_COMMAND, CMD_PRINT, 0);
            DWORD start = GetTickCount();
            while (gJobsFinished == finished && GetTickCount() - start < 600000) Sleep(20);
            // The run has ended once its job thread and the workers are gone.
            while ((gJobThreadRunning || gWorkerThreadsAlive > 0) && GetTickCount() - start < 600000) Sleep(20);
            if (gJobsFinished == finished) {
                gMessageLines.push_back("ripcheck: the print did not end: " + job);
                request->failures++;
            } else if (gLastJobResult != 1) {
                request->failures++;
            }
            if (request->layout) request->items = gLayoutItemLines;
        }
    }
    request->done = 1;
    if (gMainWindow) PostMessageA(gMainWindow, WM_CLOSE, 0, 0);
    return 0;
}

static int RunPrint(int argc, char** argv) {
    const char* folder = nullptr;
    const char* planes = nullptr;
    PrintRequest request;
    for (int i = 2; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--folder" && i + 1 < argc) folder = argv[++i];
        else if (arg == "--planes" && i + 1 < argc) planes = argv[++i];
        else if (arg == "--layout") request.layout = gLayoutPrint = true;
        else request.jobs.push_back(Win32Path(argv[i]));
    }
    if (!folder || request.jobs.empty()) {
        fprintf(stderr, "usage: ripcheck print --folder DIR [--planes PREFIX] JOB...\n");
        return 2;
    }
    std::string programFolder = Win32Path(folder);
    if (!SetCurrentDirectoryA(programFolder.c_str())) {
        fprintf(stderr, "ripcheck print: no program folder %s\n", folder);
        return 2;
    }
    gMessageBoxRecorder = RecordBox;
    gMessageLineRecorder = RecordLine;
    if (planes || request.layout) gPrinterBandWriter = RecordScreenedRow;
    HANDLE driver = CreateThread(nullptr, 0, PrintDriverThread, &request, 0, nullptr);
    int code = RunQuillmarch(GetModuleHandleA(nullptr), (LPSTR) "", SW_HIDE);
    if (!request.done) request.failures++; // start-up ended before the prints
    if (driver) {
        WaitForSingleObject(driver, 5000);
        CloseHandle(driver);
    }
    if (code != 0 || request.failures) {
        for (const std::string& line : gMessageLines) fprintf(stderr, "%s\n", line.c_str());
        fprintf(stderr, "ripcheck print: %d of %d runs failed (program exit code %d)\n", request.failures,
                (int)request.jobs.size(), code);
        return 1;
    }
    fputs(request.items.c_str(), stdout);
    if (planes && !WriteScreenedPlanes(planes)) {
        fprintf(stderr, "ripcheck print: the screened planes could not be written to %s\n", planes);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 2 && strcmp(argv[1], "convert") == 0) return RunConvert(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "print") == 0) return RunPrint(argc, argv);
    if (argc < 2 || strcmp(argv[1], "render") != 0) return Usage();
    return RunRender(argc, argv);
}
