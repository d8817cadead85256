// Date and time texts, elapsed times across the tick counter's roll-over,
// the message-draining wait, the printer-not-ready dialog and opening a file
// at an offset.
#include <windows.h>
#include <catch2/catch.hpp>
#include <atomic>
#include <string>
#include <vector>
#include "resources/plovadlg.h"
#include "pipeline/WorkerThreads.h"
#include "shell/MainWindow.h"
#include "shell/TimeTexts.h"
#include "support/LineRecorder.h"
#include "support/TestFiles.h"
#include "support/TestWindows.h"

namespace {

// Checks the texts, waits, dialog and file positioning against fixed inputs by swapping the clock,
// the local time and the message box for fakes driven by globals. A case fills those globals,
// installs the fake through a function pointer, runs the code and then puts the pointer back, so
// that later cases do not read a fake source. The dialog, command and file cases use real windows
// and a real temporary file. Windows belong to the test's own thread, so a sent message has been
// handled when the call returns.
SYSTEMTIME MakeTime(int year, int month, int day, int dayOfWeek, int hour, int minute, int second) {
  SYSTEMTIME time = {};
  time.wYear = (WORD)year;
  time.wMonth = (WORD)month;
  time.wDay = (WORD)day;
  time.wDayOfWeek = (WORD)dayOfWeek;
  time.wHour = (WORD)hour;
  time.wMinute = (WORD)minute;
  time.wSecond = (WORD)second;
  return time;
}

// DATE_GIVEN is added to the flags here, so the text comes from the passed time and not from the
// local clock.
std::string DateText(int flags, int pad, const SYSTEMTIME& time) {
  char text[64];
  FormatDateTime(text, flags | DATE_GIVEN, pad, &time);
  return text;
}

// The next reading of the fake clock. It is unsigned, so adding a step passes from 0xFFFFFFFF to 0
// just as the system counter does.
DWORD gFakeTick;
// Added after a reading, so fake time moves only when the code looks at it; 0 freezes it.
DWORD gFakeTickStep;
DWORD gFakeTickCalls;
// Hands out the value from before the step, so the last reading given is gFakeTick -
// gFakeTickStep.
DWORD FakeTick() {
  gFakeTickCalls++;
  DWORD now = gFakeTick;
  gFakeTick += gFakeTickStep;
  return now;
}

SYSTEMTIME gFakeLocalTime;
void FakeLocalTime(SYSTEMTIME* time) { *time = gFakeLocalTime; }

} // namespace

TEST_CASE("FormatDateTime writes dates and times by its flags") {
  SYSTEMTIME afternoon = MakeTime(2006, 1, 15, 0, 14, 5, 9);
  struct {
    SYSTEMTIME time;
    // The flags add up: 0x01 weekday, 0x02 date, 0x04 time, 0x08 24-hour clock, 0x10 day-month
    // name, 0x20 year first without separators, 0x80 four-digit year. So 0xA2 is 0x80 + 0x20 +
    // 0x02 and gives "20060115". pad is the number of blanks after a part, written after a weekday
    // even when nothing follows it.
    int flags, pad;
    const char* expected;
  } cases[] = {
      {afternoon, 0x22, 0, "060115"},
      {afternoon, 0x06, 1, "01/15/06 02:05:09PM"},
      {afternoon, 0x07, 2, "Sun  01/15/06  02:05:09PM"},
      {afternoon, 0x16, 1, "15-Jan-06 02:05:09PM"},
      {afternoon, 0x8E, 1, "01/15/2006 14:05:09"},
      {afternoon, 0xA2, 0, "20060115"},
      {afternoon, 0x01, 3, "Sun   "},
      {MakeTime(2006, 1, 15, 0, 0, 0, 0), 0x04, 0, "12:00:00AM"},   // midnight on the 12-hour clock
      {MakeTime(2006, 1, 15, 0, 12, 0, 0), 0x04, 0, "12:00:00PM"},  // noon
      {MakeTime(2006, 1, 15, 0, 23, 59, 59), 0x04, 0, "11:59:59PM"},
      {MakeTime(2006, 1, 15, 0, 0, 0, 0), 0x0C, 0, "00:00:00"},
      {MakeTime(2000, 12, 31, 0, 0, 0, 0), 0x22, 0, "001231"},
      {MakeTime(2007, 12, 1, 6, 9, 8, 7), 0x17, 1, "Sat 1-Dec-07 09:08:07AM"},
  };
  for (const auto& c : cases) {
    INFO("flags " << std::hex << c.flags);
    CHECK(DateText(c.flags, c.pad, c.time) == c.expected);
  }
}

TEST_CASE("FormatDateTime follows the local time across midnight") {
  gLocalTimeSource = FakeLocalTime;
  char before[64], after[64];
  gFakeLocalTime = MakeTime(2006, 12, 31, 0, 23, 59, 59);
  FormatDateTime(before, 0x26, 1, nullptr);
  gFakeLocalTime = MakeTime(2007, 1, 1, 1, 0, 0, 0);
  FormatDateTime(after, 0x26, 1, nullptr);
  // The second half of the buffer holds this text; the first one takes 17 characters and its
  // terminator, so the two do not overlap.
  FormatDateTime(after + 32, 0x40 | 0x22, 0, nullptr); // flag 0x40 without a time: the local time
  gLocalTimeSource = nullptr;
  CHECK(std::string(before) == "061231 11:59:59PM");
  CHECK(std::string(after) == "070101 12:00:00AM");
  CHECK(std::string(after + 32) == "070101");
}

TEST_CASE("FormatElapsedTime writes durations and elapsed ticks") {
  struct {
    // With flag 0x02 the value is a duration in milliseconds; without it, it is a start tick. 0x04
    // chooses minutes and seconds, 0x01 puts the prefix in front.
    DWORD value;
    int flags, size;
    const char* expected;
  } cases[] = {
      {0, 0x02, 64, "00:00:00.0"},
      {3723456, 0x02, 64, "01:02:03.5"},
      {59950, 0x02, 64, "00:01:00.0"}, // ten tenths carry into the seconds
      {999, 0x02, 64, "00:00:01.0"},
      {360000000, 0x02, 64, "100:00:00.0"}, // hours are not bounded
      {59960, 0x06, 64, "1 min.0 sec."},   // 59.96 s
      {125000, 0x06, 64, "2 min.5 sec."},
      {4400, 0x06, 64, "4 sec."},
      {4500, 0x06, 64, "5 sec."},
      {3723456, 0x06, 64, "62 min.4 sec."}, // tenths of 5 or more add a second
      {1000, 0x03, 64, "Elapsed Time: 00:00:01.0"},
      {1000, 0x03, 8, "Elapsed00:00:01.0"}, // size bounds the prefix only
  };
  for (const auto& c : cases) {
    // Must be larger than the size passed in: with size 8 the prefix is cut to 7 characters, yet
    // the 10 characters of the time still follow.
    char text[96];
    FormatElapsedTime(text, c.value, c.flags, c.size);
    INFO(c.value << " flags " << c.flags);
    CHECK(std::string(text) == c.expected);
  }
}

TEST_CASE("Elapsed times from a start tick survive the counter's roll-over") {
  gTickCountSource = FakeTick;
  // A frozen clock lets one row make several readings that all see the same "now".
  gFakeTickStep = 0;
  struct {
    DWORD start, now;
    const char* expected;
    DWORD clockTicks;
  } cases[] = {
      {0xFFFFFF00u, 0x100u, "00:00:00.5", 9},         // 512 ms
      {0xFFFFFC18u, 1000u, "00:00:02.0", 36},        // 2000 ms: 36 ticks of 55 ms
      {100u, 100u + 55u * 10, "00:00:00.6", 10},
      {0x80000000u, 0x80000000u + 61000, "00:01:01.0", 1109},
  };
  for (const auto& c : cases) {
    gFakeTick = c.now;
    char text[64];
    FormatElapsedTime(text, c.start, 0, 64);
    INFO(std::hex << c.start << " -> " << c.now);
    CHECK(std::string(text) == c.expected);
    // Whole ticks of 55 ms, with the rest dropped: 512 / 55 is 9.3 and gives 9. The unsigned
    // difference 0x100 - 0xFFFFFF00 is 0x200, so the roll-over needs no special case.
    CHECK(GetElapsedClockTicks(c.start) == c.clockTicks);
    CHECK(ReadTickCount() == c.now);
  }
  gTickCountSource = nullptr;
  CHECK(ReadTickCount() - GetTickCount() < 1000u);
}

TEST_CASE("WaitMilliseconds waits past its end across the roll-over and drains WM_USER messages") {
  MSG message;
  PostThreadMessageA(GetCurrentThreadId(), WM_USER, 1, 0);
  PostThreadMessageA(GetCurrentThreadId(), WM_USER, 2, 0);
  // A neighbouring message that the wait must leave in the queue.
  PostThreadMessageA(GetCurrentThreadId(), WM_USER + 1, 3, 0);
  gTickCountSource = FakeTick;
  gFakeTick = 0xFFFFFFC0u; // 64 ms before the roll-over
  gFakeTickStep = 10;
  gFakeTickCalls = 0;
  WaitMilliseconds(100);
  DWORD calls = gFakeTickCalls;
  // The last reading the wait received, undoing the step added after it.
  DWORD stopped = gFakeTick - gFakeTickStep;
  gFakeTickCalls = 0;
  WaitMilliseconds(0);
  WaitMilliseconds(-5);
  CHECK(gFakeTickCalls == 0); // no wait at all
  gTickCountSource = nullptr;
  // The first reading is the start, the 11th is exactly 100 ms later and the 12th, at 110 ms, is
  // the first past the end. The bounds allow one reading either way.
  CHECK(calls >= 11);
  CHECK(calls <= 13);
  // The end lies beyond the roll-over, at 36, so the two ticks are compared by the sign of their
  // difference; a plain comparison would go wrong across the wrap.
  CHECK((int32_t)(stopped - (0xFFFFFFC0u + 100)) > 0);
  CHECK(!PeekMessageA(&message, nullptr, WM_USER, WM_USER, PM_REMOVE));
  REQUIRE(PeekMessageA(&message, nullptr, WM_USER + 1, WM_USER + 1, PM_REMOVE));
  CHECK(message.wParam == 3);
}

TEST_CASE("IsStopRequested reads the stop flag") {
  gStopRequested = 1;
  CHECK(IsStopRequested() == 1);
  gStopRequested = 0;
  CHECK(IsStopRequested() == 0);
}

namespace {
// Grows by three entries for a question: text, caption and type.
std::vector<UINT> gAskedBoxes;
int gBoxAnswer;
// Answers in place of a real message box, which would hold up the test until somebody clicked.
int AnswerBox(UINT textId, UINT captionId, const char*, UINT type) {
  gAskedBoxes.push_back(textId);
  gAskedBoxes.push_back(captionId);
  gAskedBoxes.push_back(type);
  return gBoxAnswer;
}
} // namespace

TEST_CASE("The printer-not-ready dialog shows its texts and sets the stop flag unless the answer is No") {
  HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), "PRTERROR", nullptr, PrtErrorDlgProc, 0);
  REQUIRE(dialog != nullptr);
  // The test created the dialog itself, so it sets the global that OpenPrinterErrorDialog would
  // otherwise fill; destroying the window must clear it again.
  gPrinterErrorDialog = dialog;
  char text[128];
  GetDlgItemTextA(dialog, IDC_PRTERROR_TEXT, text, sizeof text);
  CHECK(std::string(text) == "Printer is not ready!");
  GetDlgItemTextA(dialog, IDCANCEL, text, sizeof text);
  CHECK(std::string(text) == "Cancel Print");

  auto* previousRecorder = gMessageBoxRecorder;
  gMessageBoxRecorder = AnswerBox;
  gStopRequested = 0;
  gBoxAnswer = IDNO;
  SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  CHECK(gStopRequested == 0);
  CHECK(IsWindow(dialog));
  gBoxAnswer = IDYES;
  SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  CHECK(gStopRequested == 1);
  CHECK(IsWindow(dialog)); // the writer closes it, not the button
  gMessageBoxRecorder = previousRecorder;
  CHECK(gAskedBoxes == std::vector<UINT>{209, 104, MB_YESNO, 209, 104, MB_YESNO});
  DestroyWindow(dialog);
  CHECK(gPrinterErrorDialog == nullptr);
  gStopRequested = 0;

  // Opened once however often it is asked for, closed by the writer's request.
  OpenPrinterErrorDialog();
  // Kept apart because closing clears the global, and the old handle is still needed to see that
  // the window has gone.
  HWND first = gPrinterErrorDialog;
  REQUIRE(first != nullptr);
  OpenPrinterErrorDialog();
  CHECK(gPrinterErrorDialog == first);
  ClosePrinterErrorDialog();
  CHECK(gPrinterErrorDialog == nullptr);
  CHECK(!IsWindow(first));
  ClosePrinterErrorDialog(); // nothing open: nothing happens
}

TEST_CASE("OpenFileAtOffset positions the file and reports a failed seek as a message line") {
  char folder[MAX_PATH], path[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  GetTempFileNameA(folder, "qmo", 0, path);
  // Each digit equals its own offset, so the byte read names the position.
  REQUIRE(WriteFileContents(path, "0123456789"));

  HANDLE file = OpenFileAtOffset(path, 3);
  REQUIRE(file != INVALID_HANDLE_VALUE);
  char byte = 0;
  DWORD got = 0;
  ReadFile(file, &byte, 1, &got, nullptr);
  CHECK(byte == '3');
  CloseHandle(file);

  LineRecorder recorder;
  // As a signed 32-bit distance this is -2147483648, before the start of the file; Windows reports
  // that as error 131.
  CHECK(OpenFileAtOffset(path, 0x80000000u) == INVALID_HANDLE_VALUE); // a negative seek fails
  REQUIRE(recorder.lines.size() == 1);
  std::string line = recorder.lines[0].text;
  CHECK(line.find(": Error code = = ") != std::string::npos);
  CHECK(line.substr(line.size() - 3) == "131");
  DeleteFileA(path);
}

namespace {
WPARAM gCommandSeen;
LRESULT CALLBACK CommandCatcher(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) gCommandSeen = wParam;
  return DefWindowProcA(window, message, wParam, lParam);
}
} // namespace

TEST_CASE("RequestPrinterNotReadyDialog asks the main window for the dialog") {
  HWND saved = gMainWindow;
  gMainWindow = CreateTestWindow("QMTEST:UTILCOMMANDS", CommandCatcher, WS_POPUP, 10, 10);
  // Cleared after the window exists, so only a command from the request counts.
  gCommandSeen = 0;
  RequestPrinterNotReadyDialog();
  // No message loop runs before this check, so the command has to be sent; a posted one would
  // still be waiting in the queue.
  CHECK(gCommandSeen == CMD_SHOW_PRINTER_ERROR);
  DestroyWindow(gMainWindow);
  gMainWindow = saved;
}
