// Start-up and shut-down of the program: the window classes, the program
// folder, the main window's creation (application start-up), the folder
// repair, the message loop, and the main window's destruction (shut-down).
#pragma once
#include <windows.h>

// The addresses WinMain keeps for the printer error dialog and the spooler timers.
extern DLGPROC gPrinterErrorDlgProc;
extern TIMERPROC gSpoolerStartTimerProc;
extern TIMERPROC gQueuePollTimerProc;

// The whole life of the program: returns the exit code (0 after the message
// loop ended normally, 1 when start-up ended early).
int RunQuillmarch(HINSTANCE instance, LPSTR commandLine, int showCommand);

// Registers the five window classes; 0 when the main class cannot be registered.
int RegisterWindowClasses(HINSTANCE instance);

// The main window's WM_CREATE and WM_DESTROY.
LRESULT StartApplication(HWND window);
void ShutDownApplication(HWND window, WPARAM wParam);

// Replaces a missing Output or Temporary folder (text of 256 characters) by
// the first existing one of: program folder "temp", Windows folder "temp",
// the roots C: to G:. Returns 1 when the folder exists or was replaced (the
// From/To box shown), 0 when none exists (the caller ends the program).
int RepairFolderSetting(char* folder);

// Moves the main window to a saved placement (x, y, width, height,
// maximised), cut to the screen area and moved back onto it.
void RestoreWindowPlacement(const short saved[5], int screenWidth, int screenHeight);
