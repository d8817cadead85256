// Time texts, waits and worker services. FormatDateTime and
// FormatElapsedTime build their texts from the string table's day, month and
// unit names; the tick and local-time readers have test seams; the PRTERROR
// dialog lives on the GUI thread and is asked for by the output writer.
#include "shell/TimeTexts.h"
#include <stdio.h>
#include <atomic>
#include <string.h>
#include "resources/plovadlg.h"
#include "pipeline/WorkerThreads.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"

#ifndef IDS_CAPTION_CANCELLING_JOB
#define IDS_CAPTION_CANCELLING_JOB 104
#endif
#ifndef IDS_ABORT_PROCESS
#define IDS_ABORT_PROCESS 209
#endif

// While this is null, ReadTickCount uses GetTickCount. A replacement must keep advancing, because
// WaitMilliseconds loops on it until the end tick has passed.
DWORD (*gTickCountSource)(void) = nullptr;
void (*gLocalTimeSource)(SYSTEMTIME* time) = nullptr;
HWND gPrinterErrorDialog = nullptr;

// A failed load leaves an empty text, so callers print or append the result without checking it.
static void LoadText(UINT id, char* out, int size) {
  if (size <= 0) return;
  if (LoadStringA(gResourceInstance, id, out, size) <= 0) out[0] = 0;
}

// Returns the position of the new terminating zero, where the caller goes on writing.
static char* AppendBlanks(char* p, int count) {
  for (int i = 0; i < count; i++) *p++ = ' ';
  *p = 0;
  return p;
}

void ReadLocalTime(SYSTEMTIME* time) {
  if (gLocalTimeSource) gLocalTimeSource(time);
  else GetLocalTime(time);
}

// Parts come in a fixed order: weekday, date, time. No size is passed, so out must hold every part
// the flags select plus padBlanks after the weekday and after the date. DATE_GIVEN with a null
// time falls back to the clock.
void FormatDateTime(char* out, int flags, int padBlanks, const SYSTEMTIME* given) {
  SYSTEMTIME time;
  if ((flags & DATE_GIVEN) && given) time = *given;
  else ReadLocalTime(&time);
  int hour = time.wHour;
  // Taken before the hour is reduced: 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 1 PM.
  bool pm = hour >= 12;
  if (!(flags & DATE_24_HOUR)) {
    hour %= 12;
    if (hour == 0) hour = 12;
  }
  int year = time.wYear;
  if (!(flags & DATE_LONG_YEAR)) year %= 100;
  char* p = out;
  *p = 0;
  if (padBlanks < 0) padBlanks = 0;
  if (flags & DATE_WEEKDAY) {
    char name[16];
    LoadText(IDS_WEEKDAY_FIRST + time.wDayOfWeek % 7, name, sizeof name);
    p += sprintf(p, "%s", name);
    p = AppendBlanks(p, padBlanks);
  }
  if (flags & DATE_DATE) {
    if (flags & DATE_DAY_MONTH) {
      char month[16];
      // A month outside 1 to 12 takes the first month's name, which keeps the string id within the
      // month names.
      int m = time.wMonth >= 1 && time.wMonth <= 12 ? time.wMonth : 1;
      LoadText(IDS_MONTH_FIRST + m - 1, month, sizeof month);
      p += sprintf(p, "%d-%s-%.02d", time.wDay, month, year);
    } else if (flags & DATE_COMPACT) {
      p += sprintf(p, "%.02d%.02d%.02d", year, time.wMonth, time.wDay);
    } else {
      p += sprintf(p, "%.02d/%.02d/%.02d", time.wMonth, time.wDay, year);
    }
    p = AppendBlanks(p, padBlanks);
  }
  if (flags & DATE_TIME) {
    p += sprintf(p, "%.02d:%.02d:%.02d", hour, time.wMinute, time.wSecond);
    if (!(flags & DATE_24_HOUR)) {
      char half[8];
      LoadText(pm ? IDS_TIME_PM : IDS_TIME_AM, half, sizeof half);
      p += sprintf(p, "%s", half);
    }
  }
}

// Without ELAPSED_DURATION, value is a start tick; the unsigned subtraction stays right across one
// roll-over of the counter.
void FormatElapsedTime(char* out, DWORD value, int flags, int size) {
  DWORD ms = (flags & ELAPSED_DURATION) ? value : ReadTickCount() - value;
  DWORD r = ms % 1000;
  DWORD tenths = r / 100 + (r % 100 >= 50 ? 1 : 0);
  DWORD seconds = ms / 1000;
  // Carried before minutes and hours are split off: 59,960 ms rounds to ten tenths, so it becomes
  // 60 seconds and prints as 00:01:00.0.
  if (tenths == 10) tenths = 0, seconds++;
  DWORD minutes = seconds / 60;
  seconds %= 60;
  DWORD hours = minutes / 60;
  minutes %= 60;
  char* p = out;
  *p = 0;
  if (flags & ELAPSED_PREFIX) {
    LoadText(IDS_ELAPSED_TIME, p, size);
    p += strlen(p);
  }
  if (!(flags & ELAPSED_MIN_SEC)) {
    sprintf(p, "%.02u:%.02u:%.02u.%.01u", (unsigned)hours, (unsigned)minutes, (unsigned)seconds, (unsigned)tenths);
    return;
  }
  // The short form has no hours, so they are folded into the minutes: 3,599,600 ms rounds up to 60
  // minutes and 0 seconds.
  minutes += 60 * hours;
  if (tenths >= 5) seconds++;
  if (seconds == 60) seconds = 0, minutes++;
  char minText[16], secText[16];
  LoadText(IDS_MINUTES, minText, sizeof minText);
  LoadText(IDS_SECONDS, secText, sizeof secText);
  if (minutes != 0) p += sprintf(p, "%u %s", (unsigned)minutes, minText);
  sprintf(p, "%u %s", (unsigned)seconds, secText);
}

DWORD ReadTickCount() { return gTickCountSource ? gTickCountSource() : GetTickCount(); }

// Counts whole units of 55 ms and drops the rest: 109 ms gives 1.
DWORD GetElapsedClockTicks(DWORD startTick) { return (DWORD)(ReadTickCount() - startTick) / 55; }

// Polls without sleeping. PeekMessageA removes WM_USER messages without dispatching them and also
// delivers messages sent from other threads, so window procedures can run during the wait.
void WaitMilliseconds(int ms) {
  if (ms <= 0) return;
  DWORD end = ReadTickCount() + (DWORD)ms;
  MSG message;
  // Signed difference: the end may lie beyond the counter's roll-over.
  while ((int32_t)(ReadTickCount() - end) <= 0) PeekMessageA(&message, nullptr, WM_USER, WM_USER, PM_REMOVE);
}

// Waits two seconds at most for the main window's thread. The outcome is ignored, so returning
// does not prove that the dialog is open.
void RequestPrinterNotReadyDialog() {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(gMainWindow, WM_COMMAND, CMD_SHOW_PRINTER_ERROR, 0, SMTO_NORMAL, 2000, &result);
}

static INT_PTR OnPrtErrorInit(HWND dialog) {
  char text[128];
  LoadText(IDS_PRINTER_NOT_READY, text, 127);
  SetDlgItemTextA(dialog, IDC_PRTERROR_TEXT, text);
  LoadText(IDS_CANCEL_PRINT, text, 127);
  SetDlgItemTextA(dialog, IDCANCEL, text);
  RECT client = {0, 0, 0, 0}, box;
  if (gMainWindow) GetClientRect(gMainWindow, &client);
  GetWindowRect(dialog, &box);
  int width = box.right - box.left, height = box.bottom - box.top;
  MoveWindow(dialog, (client.right - width) / 2, (client.bottom - height) / 2, width, height, TRUE);
  return 1;
}

// Any answer other than IDNO sets the stop request, which IsStopRequested reports.
static INT_PTR OnPrtErrorCommand(WPARAM wParam) {
  if (LOWORD(wParam) != IDCANCEL) return 0;
  // The dialog stays until the writer closes it; only the flag changes.
  if (ShowMessageBox(gResourceInstance, gMainWindow, IDS_ABORT_PROCESS, IDS_CAPTION_CANCELLING_JOB, nullptr,
                     MB_YESNO) != IDNO)
    gStopRequested = 1;
  return 1;
}

INT_PTR CALLBACK PrtErrorDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
  case WM_INITDIALOG: return OnPrtErrorInit(dialog);
  case WM_COMMAND: return OnPrtErrorCommand(wParam);
  // Also covers a dialog destroyed along with its owner: a stale handle would make
  // OpenPrinterErrorDialog return without creating a new one.
  case WM_DESTROY: gPrinterErrorDialog = nullptr; return 0;
  default: return 0;
  }
}

void OpenPrinterErrorDialog() {
  if (gPrinterErrorDialog) return;
  gPrinterErrorDialog = CreateDialogParamA(gResourceInstance, "PRTERROR", gMainWindow, PrtErrorDlgProc, 0);
}

// Must run on the thread that created the dialog, since DestroyWindow fails from any other.
void ClosePrinterErrorDialog() {
  if (gPrinterErrorDialog) DestroyWindow(gPrinterErrorDialog);
  gPrinterErrorDialog = nullptr;
}

int IsStopRequested() { return gStopRequested; }

// The caller owns the returned handle. If the seek fails, the file is closed and
// INVALID_HANDLE_VALUE returned, so no caller reads from the wrong position.
HANDLE OpenFileAtOffset(const char* path, DWORD offset) {
  HANDLE file = OpenFileWithWarning(path, 0, 0, 0);
  if (file == INVALID_HANDLE_VALUE || offset == 0) return file;
  if (SetFilePointer(file, (LONG)offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER) return file;
  // Read before the texts are loaded, as later calls may overwrite the error code.
  DWORD code = GetLastError();
  char readError[64], errorCode[64], text[160];
  LoadText(IDS_READ_ERROR, readError, sizeof readError);
  LoadText(IDS_ERROR_CODE, errorCode, sizeof errorCode);
  snprintf(text, sizeof text, "%s: %s = %d", readError, errorCode, (int)code);
  ShowMessageLine(0, text);
  CloseFileHandle(file);
  return INVALID_HANDLE_VALUE;
}

void NoOperation() {}
