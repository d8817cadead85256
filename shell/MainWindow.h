// The main window: its procedure, the process-wide state that start-up fixes
// (program folder, instance, cursors, unit factors) and the string-table
// message box that every subsystem and every thread uses.
#pragma once
#include <windows.h>

// Process-wide state, written on the user-interface thread at start-up.
extern HWND gMainWindow;            // owner of message boxes, target of every worker's WM_COMMAND
extern HINSTANCE gInstance;         // the module instance
extern HINSTANCE gResourceInstance; // texts, dialogs and message boxes load from here
extern char gProgramDir[256];       // current directory at start, with a trailing backslash
extern char gLastJobFolder[256];    // initial folder of the Open dialog
extern char gBitmapsFolder[128];    // gProgramDir + "Bitmaps\": display cache files
extern int gIsWindowsNT;            // GetVersionExA: platform is NT
extern int gIsWindows9x;            // GetVersionExA: platform is neither NT nor Win32s
extern int gOsMajorVersion;         // GetVersionExA: major version
extern HBRUSH gBackgroundBrush;     // COLOR_MENU brush; other windows return it for control colours
extern int gStartupFailed;          // 1 once a start-up step of WM_CREATE failed

extern HCURSOR gArrowCursor, gCrossCursor, gWaitCursor;
extern HCURSOR gSizeNwseCursor, gSizeNeswCursor, gSizeWeCursor, gSizeNsCursor;
extern HCURSOR gPreviewCursor; // cursor 5019, preview windows
extern HCURSOR gQueueCursor;   // cursor 5020, job-queue pane

// Unit factors set at start-up (the first two belong to the unit conversions).
extern double gMillimetresPerPoint; // 0.352778
extern double gPointsPerInch;       // 72.0
extern double gMillimetresPerInch;  // 25.4

// Name of the main window class, "PLOVA" and the instance handle in decimal.
extern char gMainWindowClass[32];

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the string-table message box textId with caption captionId (0 or an
// empty text: the system's default caption), extraText appended when not
// empty; type is MessageBoxA's flags. Any thread; owner may be null.
// Returns the button pressed.
int ShowMessageBox(HINSTANCE instance, HWND owner, UINT textId, UINT captionId,
                   const char* extraText, UINT type);

// Test seam: when set, ShowMessageBox calls it instead of showing a box and
// returns its result (extraText is passed as given, possibly null).
extern int (*gMessageBoxRecorder)(UINT textId, UINT captionId, const char* extraText, UINT type);

// Stores the main window's normal rectangle and maximised flag in WindowSize.
void SaveWindowPlacement();

// Lays out the messages pane below the job-queue pane; with reset (or an
// unusable stored size) the pane takes its default height and is moved.
void ArrangeMainPanes(int reset);
