// Helpers of the pipeline tests that run whole jobs (see JobRuns.h).
#include "JobRuns.h"
#include <catch2/catch.hpp>
#include <windows.h>
#include "pipeline/HostServices.h"
#include "pipeline/JobFile.h"
#include "pipeline/WorkerThreads.h"

// Identification fills the shared job globals before the page is set and old error marks are
// cleared; the thread then starts, and polling ends when it and its workers have gone.
bool RunJobThread(const std::string& path, int page) {
    lstrcpynA(gJobFilePath, path.c_str(), sizeof gJobFilePath);
    lstrcpynA(gJobFileTitle, path.c_str(), sizeof gJobFileTitle);
    REQUIRE(IdentifyJobFile(gJobFilePath, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0));
    gJobPageInfo.currentPage = (uint32_t)(page - 1);
    gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
    gRipPassFailed = 0;
    if (!StartJobThread(nullptr)) return false;
    // Unsigned subtraction keeps the elapsed time right across a tick count wrap.
    DWORD start = GetTickCount();
    while ((gJobThreadRunning || gWorkerThreadsAlive > 0) && GetTickCount() - start < 60000) Sleep(1);
    REQUIRE(gWorkerThreadsAlive == 0);
    return gRipPassFailed == 0;
}
