// What the worker threads and the interpreter host use of the rest of the
// system, declared as their owners define them: settings variables, the
// messages window, the main window and its message box, the command ids sent
// to the main window, the spooler's state and the settings copy routines.
#pragma once
#include <windows.h>
#include <stdint.h>

// ---- settings variables ----
extern int16_t CMYK;              // interpreter colour mode: 354 cmyk, 355 rgb, 356 bxw
extern int16_t Antialias;         // render antialiased
extern int16_t AntialiasSamples;  // supersampling factor
extern int16_t CMYKOverprint;     // overprint of CMYK colours
extern int16_t BlackOverprint;    // black overprints
extern int16_t TextOverprint;     // black text overprints
extern int16_t FontCancel;        // cancel jobs that need a substituted font
extern int16_t ThreadMessages;    // band hand-off diagnostics in the messages window
extern int16_t OutputType;        // 331 tiff, 332 ct, 333 rtl, 334 printer
extern int32_t TotalMemory;       // interpreter memory in MB
extern int32_t VMMemory;          // of it, the interpreter's own VM in MB
extern char TempFile[];           // the interpreter's temporary file
extern char TemporaryDirectory[]; // folder of temporary files

// ---- messages window, main window ----
enum { MSGLINE_EMPHASISED_LINE = 0x10 };
void ShowMessageLine(int flags, const char* text);
extern HWND gMainWindow;
extern HINSTANCE gResourceInstance;
int ShowMessageBox(HINSTANCE instance, HWND owner, UINT textId, UINT captionId, const char* extraText, UINT type);
// Elapsed time since a tick count as "h:mm:ss.t".
void FormatElapsedTime(char* buffer, DWORD startTick);

// ---- commands sent to the main window ----
#ifndef CMD_PRINT
#define CMD_PRINT 17
#endif
#ifndef CMD_TOGGLE_SPOOLER
#define CMD_TOGGLE_SPOOLER 43
#endif
#ifndef CMD_SHOW_DISPLAY_PAGE
#define CMD_SHOW_DISPLAY_PAGE 46
#endif
#ifndef CMD_JOB_FINISHED
#define CMD_JOB_FINISHED 47
#endif
#ifndef CMD_SHOW_PROGRESS_BAR
#define CMD_SHOW_PROGRESS_BAR 52
#endif
#ifndef CMD_HIDE_PROGRESS_BAR
#define CMD_HIDE_PROGRESS_BAR 57
#endif

// ---- spooler ----
extern int32_t gSpoolerWanted;   // the spooler should run
extern int32_t gSpoolerEnabled;  // the spooler runs
DWORD WINAPI SpoolerThread(LPVOID parameter);
