// Time texts, waits and worker services: date and time texts (log names,
// output-name templates, slug pages, queue entries), elapsed-time texts,
// tick-count timing with roll-over, the message-draining wait of the output
// writer, the "Printer is not ready!" dialog, the stop flag query and opening
// a file at an offset. Every text comes from the string table.
#pragma once
#include <windows.h>
#include <stdint.h>

// FormatDateTime flags.
enum {
  DATE_WEEKDAY = 0x01,   // weekday name
  DATE_DATE = 0x02,      // date
  DATE_TIME = 0x04,      // time
  DATE_24_HOUR = 0x08,   // 24-hour clock, no AM/PM
  DATE_DAY_MONTH = 0x10, // date as day-month name-year
  DATE_COMPACT = 0x20,   // date as year month day without separators
  DATE_GIVEN = 0x40,     // use the given time instead of the local time
  DATE_LONG_YEAR = 0x80  // four-digit year
};

// FormatElapsedTime flags.
enum {
  ELAPSED_PREFIX = 0x01,     // "Elapsed Time: " first
  ELAPSED_DURATION = 0x02,   // the value is a duration in ms (otherwise a start tick)
  ELAPSED_MIN_SEC = 0x04     // "2 min.5 sec." instead of "00:02:05.0"
};

// Test seams: when set, ReadTickCount and the local time come from these.
extern DWORD (*gTickCountSource)(void);
extern void (*gLocalTimeSource)(SYSTEMTIME* time);

// The local time (through the seam when it is set).
void ReadLocalTime(SYSTEMTIME* time);

// Writes the date and time text; out holds 40 characters. padBlanks blanks
// follow the weekday and the date.
void FormatDateTime(char* out, int flags, int padBlanks, const SYSTEMTIME* time);
// Writes an elapsed time; size limits the prefix only (out holds size + 24).
void FormatElapsedTime(char* out, DWORD startTickOrDuration, int flags, int size);

DWORD ReadTickCount();
// (now - startTick) / 55, unsigned 32-bit so that the roll-over is handled.
DWORD GetElapsedClockTicks(DWORD startTick);
// Busy-waits ms milliseconds, removing WM_USER messages from this thread's queue.
void WaitMilliseconds(int ms);

// From the output writer's thread: asks the main window to show PRTERROR.
void RequestPrinterNotReadyDialog();
INT_PTR CALLBACK PrtErrorDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
extern HWND gPrinterErrorDialog; // the modeless PRTERROR dialog while it is open
// The CMD_SHOW_PRINTER_ERROR and CMD_CLOSE_PRINTER_ERROR work on the GUI
// thread: opens PRTERROR (owner the main window) unless it is open; closes it.
void OpenPrinterErrorDialog();
void ClosePrinterErrorDialog();

// The stop flag of the worker threads.
int IsStopRequested();

// Opens path for reading, positioned at offset; INVALID_HANDLE_VALUE on
// failure (reported).
HANDLE OpenFileAtOffset(const char* path, DWORD offset);

// Does nothing; some window-update paths call it.
void NoOperation();
