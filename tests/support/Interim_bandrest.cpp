// Stand-ins for the neighbours of the page start and band rendering whose
// own modules have not landed, a window that records the progress steps, and the
// recorders of the output job's open and close that the tests install in
// the band path's hooks. They record what the band path asked of them; each
// stand-in goes when the real one lands.
#include "Interim_bandrest.h"
#include <string.h>
#include "pipeline/BandRender.h"
#include "pipeline/Progress.h"
#include "resources/plovadlg.h"
#include "layout/LayoutModel.h"

BandrestInterim gBandrestInterim;

void SetInterimJobCrop(uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
    gJobCrop.x = x;
    gJobCrop.y = y;
    gJobCrop.width = width;
    gJobCrop.height = height;
}

void ResetBandrestInterim() {
    gBandrestInterim = BandrestInterim();
    SetInterimJobCrop(0, 0, 0, 0);
    gOutputJobOpener = RecordOutputJobOpen;
    gOutputJobCloser = RecordOutputJobClose;
}

int RecordOutputJobOpen(int, int) {
    gBandrestInterim.opens++;
    return gBandrestInterim.openResult;
}

void RecordOutputJobClose(int status, int) {
    gBandrestInterim.closes++;
    gBandrestInterim.lastCloseStatus = status;
}

// Records the progress steps that reach it as the main window.
static LRESULT CALLBACK RecordProgressStep(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == CMD_PROGRESS_STEP && lParam) {
        const ProgressRequest* request = (const ProgressRequest*)lParam;
        gBandrestInterim.progressCalls++;
        gBandrestInterim.progressDone = request->done;
        gBandrestInterim.progressTotal = request->total;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND ProgressRecorderWindow() {
    static HWND window = nullptr;
    if (!window) {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = RecordProgressStep;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "QMTEST:PROGRESSSTEPS";
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 windowClass.hInstance, nullptr);
    }
    return window;
}
