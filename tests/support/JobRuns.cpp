// Test support for runs of whole jobs (see JobRuns.h).
#include "JobRuns.h"
#include <catch2/catch.hpp>
#include <windows.h>
#include <cstring>
#include "colour/ProfileSlots.h"
#include "colour/Screening.h"
#include "pipeline/BandRender.h"
#include "pipeline/HostServices.h"
#include "pipeline/JobFile.h"
#include "pipeline/RipPass.h"
#include "pipeline/WorkerThreads.h"
#include "shell/Commands.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"

// Runs a job file through the job thread and judges the outcome by a global failure flag.
// SetPlainRunSettings and UseSlotProfiles prepare globals for the run and belong before the start.
// StartJobRun fills the job globals and clears the old error marks before it launches the thread;
// RunJobThread then polls until the job thread and its workers are gone.
bool StartJobRun(const std::string& path, int page) {
    lstrcpynA(gJobFilePath, path.c_str(), sizeof gJobFilePath);
    lstrcpynA(gJobFileTitle, path.c_str(), sizeof gJobFileTitle);
    REQUIRE(IdentifyJobFile(gJobFilePath, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0));
    gJobPageInfo.currentPage = (uint32_t)(page - 1);
    gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
    gRipPassFailed = 0;
    return StartJobThread(nullptr) != 0;
}

bool RunJobThread(const std::string& path, int page) {
    if (!StartJobRun(path, page)) return false;
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps. Workers still
    // alive after the minute fail the test at the REQUIRE below.
    DWORD start = GetTickCount();
    while ((gJobThreadRunning || gWorkerThreadsAlive > 0) && GetTickCount() - start < 60000) Sleep(1);
    REQUIRE(gWorkerThreadsAlive == 0);
    return gRipPassFailed == 0;
}

void SetPlainRunSettings(uint32_t dpi) {
    gResourceInstance = GetModuleHandleA(nullptr);
    InitialBuffer = 1024;
    gOutputResolution[0] = gOutputResolution[1] = dpi;
    OutputType = OUTPUT_PRINTER;
    CMYK = 354;
    Finish = FINISH_MATTE;
    MirrorImage = 0;
    ColorBlind = 0;
    PermanentOffset[0] = PermanentOffset[1] = 0;
    bUseStandardSize = 0;
    gMaxPrintWidthPx = 0;
    gLayoutMediaPx[0] = gLayoutMediaPx[1] = 0;
    gConvertRun = gDisplayMode = 0;
    gJobOutputOverride.flags = 0;
    gStopRequested = gAbortRequested = 0;
    gOutputJobOpen = 0;
    gJobAntialias = 0;
    memset(gJobInkGroup, 0, sizeof gJobInkGroup);
    memset(gPageCut, 0, sizeof gPageCut);
}

bool UseSlotProfiles(std::initializer_list<SlotProfile> profiles) {
    // -1 means not yet tried. A stored 0 makes later calls return false without another attempt.
    static int loaded = -1;
    if (loaded < 0) {
        gProgramDir[0] = 0;
        loaded = LoadColorManagement();
    }
    if (!loaded) return false;
    FreeAllColorTransforms();
    for (const SlotProfile& s : profiles) {
        for (ProfileSlot* table : {gProfileSlots, gProfileSlotsEdit}) {
            lstrcpynA(table[s.slot].path, s.path.c_str(), sizeof table[s.slot].path);
            table[s.slot].inUse = 1;
            table[s.slot].intent = s.intent;
            table[s.slot].flags = 0;
        }
        ClassifySlotProfile(s.path.c_str(), s.slot);
    }
    // Clearing state once the slots are filled keeps a transform made for the former profiles from
    // being taken as ready.
    for (ColorTransform& entry : gColorTransforms) entry.state = 0, entry.embedded = 0;
    return true;
}
