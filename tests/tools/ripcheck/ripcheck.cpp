// ripcheck: renders one page of a job through the real job, RIP and band
// threads, the interpreter kit and the "fileband" device, and writes what the
// band thread received as a PAM file.
//   ripcheck render [--dpi N] [--colors cmyk|rgb|gray] [--band-height ROWS]
//                   [--page N] [--chunk BYTES] JOB OUT.pam
// Exits non-zero with the job's messages on stderr when the job fails.
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "pipeline/JobFile.h"
#include "pipeline/PageOutput.h"
#include "pipeline/RipPass.h"
#include "pipeline/WorkerThreads.h"
#include "platform/interp/Interp.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/SettingsVariables.h"


static std::vector<std::string> gMessageLines; // what the messages window received
static void RecordLine(int, const char* text) { gMessageLines.push_back(text ? text : ""); }
// Message boxes never wait for a click: their texts join the messages.
static int RecordBox(UINT textId, UINT, const char* extraText, UINT) {
    char text[512];
    if (LoadStringA(gResourceInstance, textId, text, sizeof text) <= 0) snprintf(text, sizeof text, "message %u", textId);
    gMessageLines.push_back(std::string(text) + (extraText ? extraText : ""));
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
                    "[--chunk BYTES] JOB OUT.pam\n");
    return 2;
}

int main(int argc, char** argv) {
    if (argc < 2 || strcmp(argv[1], "render") != 0) return Usage();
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
    const char* tuple = gChannels == 4 ? "CMYK" : gChannels == 3 ? "RGB" : "GRAYSCALE";
    char header[160];
    int n = snprintf(header, sizeof header, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n", gWidth,
                     gHeight, gChannels, tuple);
    HANDLE out = CreateFileA(Win32Path(files[1]).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    BOOL ok = WriteFile(out, header, (DWORD)n, &written, nullptr) &&
              WriteFile(out, gPage.data(), (DWORD)gPage.size(), &written, nullptr) && written == gPage.size();
    CloseHandle(out);
    return ok ? 0 : 1;
}
