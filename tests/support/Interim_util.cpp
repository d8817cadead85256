// Interim definitions of other helpers' services that the file, unit, time
// and messages-window code calls, for linking the tests only. They are weak,
// so the real definitions (and other helpers' interim ones) win; each goes
// when the real one lands in main.
#include <windows.h>

#define QM_INTERIM __attribute__((weak))

// Main window (goes with shell/MainWindow.cpp).
QM_INTERIM HWND gMainWindow;
QM_INTERIM HINSTANCE gResourceInstance;
QM_INTERIM HINSTANCE gInstance;
QM_INTERIM int (*gMessageBoxRecorder)(UINT textId, UINT captionId, const char* extraText, UINT type);
QM_INTERIM int gSuppressPaneLayout;
QM_INTERIM int ShowMessageBox(HINSTANCE, HWND, UINT textId, UINT captionId, const char* extraText, UINT type) {
  return gMessageBoxRecorder ? gMessageBoxRecorder(textId, captionId, extraText, type) : IDOK;
}

// Screen services (goes with shell/Screen.cpp).
QM_INTERIM HDC AcquireWindowDC(HWND window, HDC dc, int) { return dc ? dc : GetDC(window); }

// Settings variables (go with the settings key table).
QM_INTERIM int LayoutResolution[2] = {300, 300};
QM_INTERIM short LogFile;
QM_INTERIM char LogPath[256];
QM_INTERIM short SpoolerMessageWindow;
QM_INTERIM short MessageSize[4];

// Worker threads (goes with the job thread's module).
QM_INTERIM short gStopRequested;

// Job-queue pane (goes with queue/).
QM_INTERIM HWND gJobQueueWindow;
QM_INTERIM void GetJobQueuePaneSize(HWND, int* width, int* top, int) {
  if (width) *width = 0;
  if (top) *top = 0;
}
