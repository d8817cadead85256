// Interim definitions for linking the pipeline tests and ripcheck: each goes
// when its owner's real definition lands in main (settings, messages window,
// main window, job records and identification, spooler).
#include <windows.h>
#include <stdint.h>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "pipeline/JobFile.h"
#include "tests/support/Interim_interp.h"

// Goes when the settings variables land (shell/SettingsVariables.h).
int16_t CMYK = 354;
int16_t Antialias = 0;
int16_t AntialiasSamples = 2;
int16_t CMYKOverprint = 0;
int16_t BlackOverprint = 0;
int16_t TextOverprint = 0;
int16_t FontCancel = 0;
int16_t ThreadMessages = 0;
int16_t OutputType = 334;
int32_t TotalMemory = 24;
int32_t VMMemory = 8;
char TempFile[256] = "c:/windows/temp/jaws";
char TemporaryDirectory[256] = "";

// Goes when the messages window lands (shell/MessagesWindow.h).
static std::mutex gInterimLock;
static std::vector<std::string> gInterimLines;
static int gInterimBoxes;
void ShowMessageLine(int, const char* text) {
    std::lock_guard<std::mutex> hold(gInterimLock);
    gInterimLines.push_back(text ? text : "");
}
std::vector<std::string> InterimMessageLines() {
    std::lock_guard<std::mutex> hold(gInterimLock);
    return gInterimLines;
}
void InterimClearMessages() {
    std::lock_guard<std::mutex> hold(gInterimLock);
    gInterimLines.clear();
    gInterimBoxes = 0;
}
int InterimMessageBoxCount() {
    std::lock_guard<std::mutex> hold(gInterimLock);
    return gInterimBoxes;
}

// Goes when shell/TimeTexts.h lands.
void FormatElapsedTime(char* buffer, DWORD startTick) {
    DWORD tenths = (GetTickCount() - startTick) / 100;
    sprintf(buffer, "%lu:%02lu:%02lu.%lu", (unsigned long)(tenths / 36000), (unsigned long)(tenths / 600 % 60),
            (unsigned long)(tenths / 10 % 60), (unsigned long)(tenths % 10));
}

// Goes when the main window lands (shell/MainWindow.h).
HWND gMainWindow = 0;
HINSTANCE gResourceInstance = 0;
int ShowMessageBox(HINSTANCE, HWND, UINT, UINT, const char*, UINT) {
    std::lock_guard<std::mutex> hold(gInterimLock);
    gInterimBoxes++;
    return IDOK;
}

// Goes when the spooler lands.
int32_t gSpoolerWanted = 0;
int32_t gSpoolerEnabled = 0;
DWORD WINAPI SpoolerThread(LPVOID) { return 0; }

// Goes when the job-file readers land (pipeline/Identify.cpp, JobFileSource.cpp).
JobRecord gJobRecord;
JobHeader gJobHeader;
JobPageInfo gJobPageInfo;
JobPageExtent gJobPageSize;

int ReportJobError(uint16_t textId, uint16_t, int, int) {
    if (gJobRecord.state & JOBSTATE_ERROR_REPORTED) return 0;
    char line[257];
    if (LoadStringA(gResourceInstance, textId, line, sizeof line) > 0) ShowMessageLine(0, line);
    gJobRecord.state |= JOBSTATE_ERROR_REPORTED;
    return 1;
}

// A small identification: PDF or PostScript, its box and its page count.
static std::string ReadWholeFile(const char* path) {
    std::string data;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return data;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) data.append(buffer, got);
    CloseHandle(file);
    return data;
}

uint32_t IdentifyJobFile(char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo,
                         JobPageExtent* extent, int) {
    memset(header, 0, sizeof *header);
    memset(record, 0, sizeof *record);
    memset(pageInfo, 0, sizeof *pageInfo);
    memset(extent, 0, sizeof *extent);
    std::string data = ReadWholeFile(path);
    if (data.empty()) {
        path[0] = 0;
        return 0;
    }
    double box[4] = {0, 0, 0, 0};
    uint32_t pages = 0;
    if (data.compare(0, 5, "%PDF-") == 0) {
        record->kind = JOB_PAGE_DESCRIPTION | JOB_PDF;
        size_t at = data.find("/MediaBox");
        if (at != std::string::npos) {
            size_t open = data.find('[', at);
            if (open != std::string::npos)
                sscanf(data.c_str() + open + 1, "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]);
        }
        for (size_t p = data.find("/Type /Page"); p != std::string::npos; p = data.find("/Type /Page", p + 1))
            if (data.compare(p, 12, "/Type /Pages") != 0) pages++;
        for (size_t p = data.find("/Type/Page"); p != std::string::npos; p = data.find("/Type/Page", p + 1))
            if (data.compare(p, 11, "/Type/Pages") != 0) pages++;
    } else {
        record->kind = JOB_PAGE_DESCRIPTION;
        size_t at = data.find("%%BoundingBox:");
        if (at != std::string::npos) sscanf(data.c_str() + at + 14, "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]);
        at = data.find("%%Pages:");
        if (at != std::string::npos) sscanf(data.c_str() + at + 8, "%u", &pages);
    }
    extent->width = extent->scaledWidth = (uint32_t)((box[2] - box[0]) * 100 + 0.5);
    extent->height = extent->scaledHeight = (uint32_t)((box[3] - box[1]) * 100 + 0.5);
    pageInfo->pageCount = pages > 1 ? pages : 0;
    header->pageCount = (uint16_t)pageInfo->pageCount;
    record->dataOffset = 0;
    record->dataLength = (uint32_t)data.size();
    return record->kind;
}
