// The main window's command dispatcher: every id of the command table, the
// way and time-out each request is sent with, message 205 for ids outside the
// table, the request block copied before the handler can block, the Esc hot
// key of a run and the refusals while a run is in progress.
#include <windows.h>
#include <catch2/catch.hpp>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "ListTestFolder.h"
#include "dialogs/Dialogs.h"
#include "dialogs/FileDialogsInternal.h"
#include "support/TestWindows.h"
#include "support/DialogDriver.h"
#include "support/LineRecorder.h"
#include "support/TestFiles.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/OwnersDeclarations.h"
#include "shell/TimeTexts.h"
#include "output/Output.h"
#include "layout/LayoutModel.h"
#include "pipeline/WorkerThreads.h"
#include <stdlib.h>
#include "layout/Layout.h"
#include "shell/Startup.h"

// A visible main window on the test thread whose commands go to the dispatcher.
static LRESULT CALLBACK TestMainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Commands that a handler posts come back through here when the queue is pumped, so a test can
  // follow a command that hands its work on to another one.
  if (message == WM_COMMAND) return DispatchMainCommand(window, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

// One window for all tests (creating a window costs about two seconds here).
struct TestMainWindow {
  // Makes the shared window the program's main window for one test. The window outlives the test,
  // and so do messages still posted to it, which is why several tests empty the queue themselves.
  HWND window;
  TestMainWindow() {
    static HWND shared = nullptr;
    if (!shared) shared = CreateTestWindow("QMTEST:COMMANDS", TestMainWndProc, WS_OVERLAPPEDWINDOW, 200, 100);
    window = shared;
    // Shown anew for each test, because a test may have hidden it, and without activation so that
    // it does not take the focus.
    ShowWindow(window, SW_SHOWNOACTIVATE);
    gMainWindow = window;
  }
  // Only the global is cleared; the shared window stays for the next test.
  ~TestMainWindow() { gMainWindow = nullptr; }
};

// Empties the queue of the test thread. PeekMessage also delivers messages that other threads have
// sent to windows of this thread, so this is what lets a waiting worker's request be handled.
static void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// The command table as the commands are named and handled.
enum Outcome { NOT_IMPLEMENTED, OWN, NOT_YET };
// One row of the expected table. A null name means the id is unnamed; an id can have a name and
// still be unimplemented, as 32 has.
struct ExpectedCommand {
  WORD id;
  const char* name;
  Outcome outcome;
};
static const ExpectedCommand kExpected[] = {
    {1, "CMD_OPEN", OWN},                         {2, "CMD_FILE_INFO", OWN},
    {3, "CMD_CONVERT", OWN},                      {4, "CMD_CONVERT_AS", OWN},
    {5, "CMD_CONVERT_TO_TIFF", OWN},              {6, "CMD_CONVERT_TO_CT", OWN},
    {7, nullptr, NOT_IMPLEMENTED},                {8, "CMD_CONVERT_AS_TIFF", OWN},
    {9, "CMD_CONVERT_AS_CT", OWN},                {10, nullptr, NOT_IMPLEMENTED},
    {11, "CMD_ADD_TO_LAYOUT", OWN},               {12, "CMD_SET_POSITION", OWN},
    {13, "CMD_RELAYOUT", OWN},                   {14, "CMD_RESTORE_LAST_JOB", OWN},
    {15, "CMD_REMOVE_FROM_LAYOUT", OWN},          {16, "CMD_CLEAR_LAYOUT", OWN},
    {17, "CMD_PRINT", OWN},                       {18, "CMD_DISPLAY", OWN},
    {19, "CMD_SCALE_ROTATE", OWN},                {20, "CMD_EXIT", OWN},
    {21, "CMD_OUTPUT_OPTIONS", OWN},              {22, "CMD_MULTIPAGE_OPTIONS", OWN},
    {23, "CMD_LAYOUT_OPTIONS", OWN},          {24, "CMD_PRINTER_OPTIONS", OWN},
    {25, "CMD_POSTSCRIPT_OPTIONS", OWN},          {26, nullptr, NOT_IMPLEMENTED},
    {27, "CMD_ICC_PROFILE_OPTIONS", OWN},         {28, "CMD_COLOR_ADJUSTMENTS", OWN},
    {29, "CMD_LINEARIZATION_OPTIONS", OWN},       {30, "CMD_INK_BALANCE", OWN},
    {31, "CMD_SPOT_COLOR_DEFINITIONS", OWN},      {32, "CMD_FONT_MAINTENANCE", NOT_IMPLEMENTED},
    {33, "CMD_TILING_OPTIONS", OWN},          {34, "CMD_MISCELLANEOUS", OWN},
    {35, "CMD_SAVE_ENVIRONMENT", OWN},            {36, "CMD_SAVE_ENVIRONMENT_AS", OWN},
    {37, "CMD_RESTORE_ENVIRONMENT", OWN},             {38, nullptr, NOT_IMPLEMENTED},
    {39, "CMD_ADD_PRINTER", OWN},                 {40, "CMD_EDIT_PRINTER", OWN},
    {41, "CMD_REMOVE_PRINTER", OWN},              {42, "CMD_SETUP_SPOOLER", OWN},
    {43, "CMD_TOGGLE_SPOOLER", OWN},              {44, "CMD_TOGGLE_LOG_FILE", OWN},
    {45, "CMD_OPEN_JOB_DISPLAY", OWN},            {46, "CMD_SHOW_DISPLAY_PAGE", OWN},
    {47, "CMD_JOB_FINISHED", OWN},                {48, "CMD_CREATE_LAYOUT_WINDOW", OWN},
    {49, "CMD_REFRESH_LAYOUT_WINDOW", OWN},       {50, "CMD_HIDE_LAYOUT_WINDOW", OWN},
    {51, "CMD_DESTROY_LAYOUT_WINDOW", OWN},       {52, "CMD_SHOW_PROGRESS_BAR", OWN},
    {53, "CMD_PROGRESS_JOB_INFO", OWN},       {54, "CMD_PROGRESS_STEP", OWN},
    {55, "CMD_PROGRESS_RESET", OWN},          {56, "CMD_PROGRESS_STEP_2", OWN},
    {57, "CMD_HIDE_PROGRESS_BAR", OWN},       {58, "CMD_MESSAGE_LINE", OWN},
    {59, "CMD_SHOW_PRINTER_ERROR", OWN},          {60, "CMD_CLOSE_PRINTER_ERROR", OWN},
    {61, "CMD_WINDOW_OPTIONS", OWN},              {62, "CMD_TOGGLE_STATUS_BAR", OWN},
    {63, "CMD_TOGGLE_AUTO_POSITIONS", OWN},       {64, "CMD_SET_DEFAULT_POSITIONS", OWN},
    {65, "CMD_QUEUE_REMOVE_JOB", OWN},            {66, "CMD_QUEUE_ADD_JOB", OWN},
    {67, "CMD_QUEUE_SET_STATUS", OWN},            {68, "CMD_QUEUE_SYNC_SELECTION", OWN},
    {69, "CMD_QUEUE_SET_BUSY", OWN},              {70, "CMD_HELP_CONTENTS", OWN},
    {71, "CMD_HELP_PRINTER_OPTIONS", OWN},        {72, "CMD_HELP_OUTPUT_OPTIONS", OWN},
    {73, "CMD_HELP_POSTSCRIPT_OPTIONS", OWN},     {74, nullptr, NOT_IMPLEMENTED},
    {75, "CMD_HELP_COLOR_ADJUSTMENTS", OWN},      {76, "CMD_HELP_FONT_MAINTENANCE", OWN},
    {77, "CMD_HELP_LINEARIZATION", OWN},          {78, "CMD_HELP_INK_BALANCE", OWN},
    {79, "CMD_HELP_SPOOLING", OWN},               {80, "CMD_ABOUT", OWN},
    {81, "CMD_HELP_LAYOUTS", OWN},                {82, "CMD_HELP_MISCELLANEOUS", OWN},
    {83, "CMD_HELP_TILING_OPTIONS", OWN},         {84, "CMD_HELP_ICC_PROFILE_OPTIONS", OWN},
    {85, "CMD_PRINTER_SUPPORT", OWN},
};

TEST_CASE("every command id has its row and reaches its handler") {
  TestMainWindow main;
  // Together with the lookup of each id below, this ties the table to ids 1 to CMD_LAST: a command
  // added at the end fails here until it gets a row.
  REQUIRE(sizeof kExpected / sizeof kExpected[0] == CMD_LAST);
  for (const ExpectedCommand& expected : kExpected) {
    INFO("command " << expected.id);
    const MainCommandRow* row = FindMainCommand(expected.id);
    REQUIRE(row);
    CHECK(row->id == expected.id);
    // A null name is compared as an empty string, since a std::string must not be built from a
    // null pointer.
    CHECK(std::string(row->name ? row->name : "") == std::string(expected.name ? expected.name : ""));
    // Compared as numbers, so the order of Outcome must stay that of the row's own kind.
    CHECK((int)row->kind == (int)expected.outcome);
    if (expected.outcome == OWN) continue; // each has its own test below
    MessageBoxRecorder recording;
    LineRecorder lines;
    // Cleared first, so that an id found here later was recorded by this very dispatch.
    gLastUnavailableCommand = 0;
    CHECK(DispatchMainCommand(main.window, expected.id, 0) == 0);
    if (expected.outcome == NOT_IMPLEMENTED) {
      REQUIRE(recording.boxes.size() == 1);
      CHECK(recording.boxes[0].textId == IDS_NOT_IMPLEMENTED);
      CHECK(recording.boxes[0].captionId == IDS_CAPTION_ERROR);
      CHECK(recording.boxes[0].type == MB_OK);
    } else {
      CHECK(gLastUnavailableCommand == expected.id);
      // Operator commands say so in a box; a worker's request never holds it in a box.
      bool worker = row->send == CMDSEND_TIMEOUT || row->send == CMDSEND_BLOCKING;
      CHECK(recording.boxes.size() == (worker ? 0u : 1u));
      CHECK(lines.lines.size() == (worker ? 1u : 0u));
      if (worker)
        CHECK(lines.lines[0].text == "This command is not available yet (command " + std::to_string(expected.id) + ").");
      if (!worker) CHECK(recording.boxes[0].textId == IDS_NOT_AVAILABLE_BOX);
    }
  }
}

TEST_CASE("ids outside the table give message 205") {
  TestMainWindow main;
  // The values lie on both sides of the table: 0 just below it and 86 just above it.
  // MAKEWPARAM(99, 1) has a high word that must be dropped, which leaves 99, also outside.
  for (WPARAM wParam : {(WPARAM)0, (WPARAM)86, (WPARAM)99, (WPARAM)0xFFFF, MAKEWPARAM(99, 1)}) {
    INFO(wParam);
    MessageBoxRecorder recording;
    CHECK(DispatchMainCommand(main.window, wParam, 0) == 0);
    REQUIRE(recording.boxes.size() == 1);
    CHECK(recording.boxes[0].textId == IDS_NOT_IMPLEMENTED);
  }
  CHECK(FindMainCommand(0) == nullptr);
  CHECK(FindMainCommand(86) == nullptr);
}

TEST_CASE("the exit command closes the main window and the high word of wParam is ignored") {
  TestMainWindow main;
  // The exit command answers 1, where the other commands tested for their answer give 0. The
  // second call shows that a notification code in the high word does not turn command 20 into
  // another id.
  CHECK(DispatchMainCommand(main.window, CMD_EXIT, 0) == 1);
  CHECK(DispatchMainCommand(main.window, MAKEWPARAM(CMD_EXIT, 1), 0) == 1);
}

TEST_CASE("worker requests are sent with their time-outs") {
  // Flags and time-out are 0 for blocking and posted commands, as neither waits with a limit. For
  // the others they are the SendMessageTimeout flags and the milliseconds a worker waits at most.
  struct {
    WORD id;
    int send;
    UINT flags, ms;
  } cases[] = {
      {CMD_CONVERT, CMDSEND_BLOCKING, 0, 0},
      {CMD_CONVERT_AS, CMDSEND_BLOCKING, 0, 0},
      {CMD_CONVERT_TO_TIFF, CMDSEND_BLOCKING, 0, 0},
      {CMD_CONVERT_AS_TIFF, CMDSEND_BLOCKING, 0, 0},
      {CMD_CLEAR_LAYOUT, CMDSEND_TIMEOUT, SMTO_BLOCK, 10000},
      {CMD_PRINT, CMDSEND_POST, 0, 0},
      {CMD_TOGGLE_SPOOLER, CMDSEND_POST, 0, 0},
      {CMD_OPEN_JOB_DISPLAY, CMDSEND_TIMEOUT, SMTO_NORMAL, 1000},
      {CMD_SHOW_DISPLAY_PAGE, CMDSEND_TIMEOUT, SMTO_BLOCK, 5000},
      {CMD_JOB_FINISHED, CMDSEND_TIMEOUT, SMTO_BLOCK, 120000},
      {CMD_CREATE_LAYOUT_WINDOW, CMDSEND_TIMEOUT, SMTO_BLOCK, 1000},
      {CMD_REFRESH_LAYOUT_WINDOW, CMDSEND_TIMEOUT, SMTO_BLOCK, 1000},
      {CMD_HIDE_LAYOUT_WINDOW, CMDSEND_TIMEOUT, SMTO_BLOCK, 1000},
      {CMD_DESTROY_LAYOUT_WINDOW, CMDSEND_TIMEOUT, SMTO_BLOCK, 1000},
      {CMD_SHOW_PROGRESS_BAR, CMDSEND_TIMEOUT, SMTO_BLOCK, 2000},
      {CMD_PROGRESS_JOB_INFO, CMDSEND_TIMEOUT, SMTO_NORMAL, 2000},
      {CMD_PROGRESS_STEP, CMDSEND_TIMEOUT, SMTO_NORMAL, 2000},
      {CMD_PROGRESS_RESET, CMDSEND_TIMEOUT, SMTO_NORMAL, 2000},
      {CMD_HIDE_PROGRESS_BAR, CMDSEND_TIMEOUT, SMTO_BLOCK, 2000},
      {CMD_MESSAGE_LINE, CMDSEND_TIMEOUT, SMTO_BLOCK, 5000},
      {CMD_SHOW_PRINTER_ERROR, CMDSEND_TIMEOUT, SMTO_NORMAL, 2000},
      {CMD_CLOSE_PRINTER_ERROR, CMDSEND_TIMEOUT, SMTO_NORMAL, 2000},
      {CMD_QUEUE_REMOVE_JOB, CMDSEND_TIMEOUT, SMTO_NORMAL, 2000},
      {CMD_QUEUE_ADD_JOB, CMDSEND_TIMEOUT, SMTO_NORMAL, 2000},
      {CMD_QUEUE_SET_STATUS, CMDSEND_TIMEOUT, SMTO_NORMAL, 2000},
      {CMD_QUEUE_SYNC_SELECTION, CMDSEND_TIMEOUT, SMTO_NORMAL, 2000},
      {CMD_QUEUE_SET_BUSY, CMDSEND_TIMEOUT, SMTO_NORMAL, 2000},
  };
  for (const auto& c : cases) {
    INFO("command " << c.id);
    const MainCommandRow* row = FindMainCommand(c.id);
    REQUIRE(row);
    CHECK((int)row->send == c.send);
    CHECK(row->smtoFlags == c.flags);
    CHECK(row->timeoutMs == c.ms);
  }
}

// A main window on its own thread whose commands take holdMs each.
struct BusyMainWindow {
  HANDLE thread = nullptr;
  // A manual-reset event, made by the member initialiser and so in place before the constructor
  // body starts the thread that sets it.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HWND window = nullptr;
  // Static because the window procedure gets no object. It is read when a command begins, so a
  // change does not shorten a command that is already sleeping.
  static DWORD holdMs;
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
      Sleep(holdMs);
      // A value no failed request can give: the tests expect 0 for a request without an answer, so
      // 77 shows that this handler's result came back.
      return 77;
    }
    if (message == WM_CLOSE) {
      DestroyWindow(window);
      PostQuitMessage(0);
      return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }
  static DWORD WINAPI Run(void* self) {
    BusyMainWindow* busy = (BusyMainWindow*)self;
    // The window has to be created on this thread, because Windows delivers a window's messages to
    // the thread that created it. The handle is stored before the event is set, so the constructor
    // finds it once its wait ends.
    busy->window = CreateTestWindow("QMTEST:BUSY", Proc, WS_OVERLAPPED, 10, 10);
    SetEvent(busy->ready);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
  }
  // Returns when the window exists, or after 5 seconds. gMainWindow is set only then, so requests
  // go to a window whose thread is about to run its message loop.
  explicit BusyMainWindow(DWORD hold) {
    holdMs = hold;
    thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    WaitForSingleObject(ready, 5000);
    gMainWindow = window;
  }
  ~BusyMainWindow() {
    // Commands that begin from now on no longer sleep, so the close message is reached soon. The
    // thread must have ended before the handles are closed and the object goes, since Run uses its
    // members.
    holdMs = 0;
    PostMessageA(window, WM_CLOSE, 0, 0);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    CloseHandle(ready);
    gMainWindow = nullptr;
  }
};
DWORD BusyMainWindow::holdMs = 0;

// The command sleeps for 2500 ms, but the request may wait only 1000 ms. The lower bound of 900
// leaves room for the coarse tick count, and the upper bound of 2300 stays below 2500, so a
// request that waited for the handler would fail.
TEST_CASE("a worker request returns after its time-out when the main window does not answer") {
  BusyMainWindow busy(2500);
  // Starts at 1, so that the 0 checked below proves that a timed-out request clears the answer.
  DWORD_PTR answer = 1;
  DWORD start = GetTickCount();
  CHECK(SendMainWindowRequest(CMD_CREATE_LAYOUT_WINDOW, 0, &answer) == 0); // 1000 ms
  DWORD waited = GetTickCount() - start;
  CHECK(waited >= 900);
  CHECK(waited < 2300);
  CHECK(answer == 0);

  BusyMainWindow::holdMs = 0;
  // About 1000 ms have passed in the request, and 1700 more make 2700, which is beyond the 2500 of
  // the sleeping handler. The next command then finds the thread idle and is answered at once.
  Sleep(1700); // the busy command ends
  CHECK(SendMainWindowRequest(CMD_HIDE_LAYOUT_WINDOW, 0, &answer) == 1);
  CHECK(answer == 77);
  // A posted command counts as delivered once it is in the queue, so there is no handler's answer
  // to check.
  CHECK(SendMainWindowRequest(CMD_PRINT, 0, &answer) == 1); // posted
}

TEST_CASE("requests find no main window without waiting") {
  gMainWindow = nullptr;
  // Preset to 5 to show that the answer is cleared even when there is no window to ask.
  DWORD_PTR answer = 5;
  CHECK(SendMainWindowRequest(CMD_MESSAGE_LINE, 0, &answer) == 0);
  CHECK(answer == 0);
}

// The sink of the messages window: waits until the worker stopped waiting and
// scribbled over its request, then records what it was given.
static HANDLE gScribbled;
static std::string gSunkText;
static int gSunkFlags;
// Runs inside the dispatch on the test thread and holds it there until the worker has given up.
// Text and flags are read after that wait, so they are right only if the dispatcher passed on its
// own copy.
static void SlowSink(int flags, const char* text) {
  WaitForSingleObject(gScribbled, 15000);
  gSunkFlags = flags;
  gSunkText = text;
}

static DWORD WINAPI SendLineThenScribble(void*) {
  // The text and the request block live on the worker's stack, as those of a real caller would,
  // and are the caller's to reuse once the request returns.
  char text[64] = "Job proof.tif: 2 pages";
  MessageLineRequest request = {0x10, text};
  SendMainWindowRequest(CMD_MESSAGE_LINE, (LPARAM)&request, nullptr); // times out after 5000 ms
  // Fills 63 of the 64 bytes and leaves the final zero. A sink given this buffer would therefore
  // record 63 X and flags 0 instead of reading past the end.
  memset(text, 'X', sizeof text - 1);
  request.flags = 0;
  SetEvent(gScribbled);
  return 0;
}

TEST_CASE("a message line request is copied before the handler can block") {
  TestMainWindow main;
  // Must exist before the worker starts, since both the worker and the sink use it, and it is
  // closed only after the worker's end. As a manual-reset event it stays set, so it does not
  // matter if the worker signals before the sink waits.
  gScribbled = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  gMessageLineSink = SlowSink;
  gSunkText.clear();
  // The request is sent to a window of this thread, so this thread has to keep handling messages
  // while it waits. A result of WAIT_OBJECT_0 + 1 means that messages have arrived; the worker's
  // end or 20 seconds without either ends the loop.
  HANDLE worker = CreateThread(nullptr, 0, SendLineThenScribble, nullptr, 0, nullptr);
  while (MsgWaitForMultipleObjects(1, &worker, FALSE, 20000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) PumpMessages();
  CloseHandle(worker);
  // Taken away only after the loop, because a dispatch still in progress would use it.
  gMessageLineSink = nullptr;
  CloseHandle(gScribbled);
  CHECK(gSunkText == "Job proof.tif: 2 pages");
  CHECK(gSunkFlags == 0x10);
}

TEST_CASE("message lines reach the messages window only while the main window is shown") {
  TestMainWindow main;
  // Static, because a lambda without captures is needed for the plain function pointer and it can
  // still reach a static.
  static std::string sunk;
  gMessageLineSink = [](int, const char* text) { sunk = text; };
  MessageLineRequest request = {0, "visible"};
  DispatchMainCommand(main.window, CMD_MESSAGE_LINE, (LPARAM)&request);
  CHECK(sunk == "visible");
  // The next text must not get through, so the sink's string keeps the value of the first line.
  // The window is shown again by the next TestMainWindow.
  ShowWindow(main.window, SW_HIDE);
  request.text = "hidden";
  DispatchMainCommand(main.window, CMD_MESSAGE_LINE, (LPARAM)&request);
  CHECK(sunk == "visible");
  // A null lParam means that there is no request block, and the handler must not read through it.
  DispatchMainCommand(main.window, CMD_MESSAGE_LINE, 0); // no block: nothing
  gMessageLineSink = nullptr;
}

// Probes by taking the key: registration fails while another holder has it. On success the key is
// given back at once, so the probe itself does not keep it.
static bool EscHotKeyIsFree(HWND window) {
  if (!RegisterHotKey(window, 0, 0, VK_ESCAPE)) return false;
  UnregisterHotKey(window, 0);
  return true;
}

// The hot key is one for the whole window station: a program another test
// runs at the same time may hold it for its own run. Waits until it is free.
static bool EscHotKeyFreeSoon(HWND window) {
  // At most 600 tries with 50 ms between them, about 30 seconds.
  for (int i = 0; i < 600; ++i) {
    if (EscHotKeyIsFree(window)) return true;
    Sleep(50);
  }
  return false;
}

// The Display command's real run (the page rendered into its cache file
// and shown) is tested with the program itself: ripcheck_display.sh.
TEST_CASE("a run in progress refuses a second run; Display without a placed job opens the Open dialog") {
  TestMainWindow main;
  // Boxes are recorded rather than shown, so the refusals below can be counted without anyone
  // closing them.
  MessageBoxRecorder recording;
  gJobThreadRunning = 0;
  gJobFilePath[0] = 0;
  static int opens;
  opens = 0;
  // Adds 1 only for an Open dialog and not for a Save one, then answers FALSE, which the caller
  // takes as cancelled.
  gFileDialogRunner = [](OPENFILENAMEA*, bool open) -> BOOL { return opens += open, FALSE; };
  int finished = gJobsFinished;
  DispatchMainCommand(main.window, CMD_DISPLAY, 0);
  // The display command only posts the open command. It takes pumping the queue for the dialog
  // runner to be called, so the runner must stay set until then.
  PumpMessages();
  gFileDialogRunner = nullptr;
  CHECK(opens == 1);
  // Neither the Esc key nor the count of finished jobs nor the display mode may have changed: the
  // command turned to the dialog before any run began.
  CHECK(gEscHotKeyRegistered == 0);
  CHECK(gJobsFinished == finished);
  CHECK(gDisplayMode == 0);
  CHECK(CountBoxes(recording, IDS_NOT_AVAILABLE_BOX) == 0);

  // A second print, a display or a convert-to while the run is in progress is refused.
  recording.boxes.clear();
  // The flag alone stands for a run here; no thread is started.
  gJobThreadRunning = 1;
  // The convert-to command would switch the output type for its run. Starting from RTL, a refusal
  // that came after the switch would show as TIFF.
  short outputType = OutputType = OUTPUT_RTL;
  for (WORD id : {CMD_PRINT, CMD_DISPLAY, CMD_CONVERT_TO_TIFF}) DispatchMainCommand(main.window, id, 0);
  CHECK(CountBoxes(recording, IDS_JOB_RUNNING_REFUSED) == 3);
  CHECK(OutputType == outputType);
  gJobThreadRunning = 0;

  // While a job thread runs (a spooled job), print is refused as well.
  recording.boxes.clear();
  gJobThreadRunning = 1;
  DispatchMainCommand(main.window, CMD_DISPLAY, 0);
  CHECK(CountBoxes(recording, IDS_JOB_RUNNING_REFUSED) == 1);
  CHECK(gEscHotKeyRegistered == 0);
  gJobThreadRunning = 0;
}

TEST_CASE("print without a job opens the Open dialog instead and starts no run") {
  TestMainWindow main;
  MessageBoxRecorder recording;
  gJobThreadRunning = 0;
  gJobFilePath[0] = 0;
  int finished = gJobsFinished;
  DispatchMainCommand(main.window, CMD_PRINT, 0);
  CHECK(gEscHotKeyRegistered == 0);
  // The posted open command asks for job files with the Open dialog, here
  // answered as cancelled (the dialog itself is tested with the dialogs).
  static DWORD openFlags;
  openFlags = 0;
  // Records the dialog's flags and puts the open/save choice in the top bit, so one variable holds
  // both. It stays 0 if no dialog is asked for at all, and the checks below then fail.
  gFileDialogRunner = [](OPENFILENAMEA* dialog, bool open) -> BOOL {
    openFlags = dialog->Flags | (open ? 0x80000000u : 0);
    return FALSE;
  };
  PumpMessages();
  gFileDialogRunner = nullptr;
  CHECK((openFlags & 0x80000000u) != 0);
  CHECK((openFlags & OFN_ALLOWMULTISELECT) != 0);
  CHECK(recording.boxes.empty());
  CHECK(gJobsFinished == finished);
  CHECK(gJobThreadRunning == 0);
}

TEST_CASE("File Information and File Attributes without a placed job: Open, or message 247") {
  TestMainWindow main;
  MessageBoxRecorder recording;
  gJobFilePath[0] = 0;
  static int opens;
  opens = 0;
  gFileDialogRunner = [](OPENFILENAMEA*, bool) -> BOOL { return ++opens, FALSE; };
  // No layout: the command opens the Open dialog instead.
  if (!gCurrentLayout || CountLayoutItems(nullptr) == 0) {
    // Run only when nothing is placed, since a layout left from elsewhere would make the command
    // show information instead. The open command is posted, hence the pumping.
    DispatchMainCommand(main.window, CMD_FILE_INFO, 0);
    PumpMessages();
    CHECK(opens == 1);
  }
  // File Attributes with nothing placed says so and opens nothing.
  DispatchMainCommand(main.window, CMD_SCALE_ROTATE, 0);
  gFileDialogRunner = nullptr;
  // Exactly one box for the whole test: asking for the Open dialog gives no message, and only the
  // attributes command reports.
  REQUIRE(recording.boxes.size() == 1);
  CHECK(recording.boxes[0].textId == IDS_NO_ILLUSTRATION);
  CHECK(gScaleRotDialog == nullptr);
  CHECK(gFileInfoWindow == nullptr);
  PumpMessages();
}

TEST_CASE("restoring the last job looks for auto.qlf in the program folder and says when it is missing") {
  TestMainWindow main;
  MessageBoxRecorder recording;
  // The whole buffer is kept, not just the string, so that it comes back byte for byte.
  char kept[sizeof gProgramDir];
  memcpy(kept, gProgramDir, sizeof kept);
  std::string folder = HostScratchFolder("restore_last_job");
  // A file left by an earlier run would be restored instead of being reported as missing.
  RunHost("rm -f '" + folder + "auto.qlf'");
  lstrcpynA(gProgramDir, WinPath(folder).c_str(), sizeof gProgramDir);
  DispatchMainCommand(main.window, CMD_RESTORE_LAST_JOB, 0);
  // Put back before the checks, because a failing REQUIRE leaves the test at once and would keep
  // the scratch folder as program folder.
  memcpy(gProgramDir, kept, sizeof kept);
  REQUIRE(recording.boxes.size() == 1);
  CHECK(recording.boxes[0].textId == IDS_FILE_NOT_FOUND);
  CHECK(recording.boxes[0].captionId == IDS_CAPTION_OPENING_FILE);
  CHECK(recording.boxes[0].type == MB_ICONWARNING);
  // The message has to name the full path it looked for. Case is ignored, as it is in Windows file
  // names.
  CHECK(lstrcmpiA(recording.boxes[0].extraText.c_str(), (WinPath(folder) + "auto.qlf").c_str()) == 0);
}

TEST_CASE("the add-to-layout command reopens the File Information window") {
  TestMainWindow main;
  char kept[sizeof gJobFilePath];
  memcpy(kept, gJobFilePath, sizeof kept);
  gJobFilePath[0] = 0; // nothing to add
  // Empties the queue first, so that the command found below can only come from this dispatch.
  PumpMessages();
  CHECK(DispatchMainCommand(main.window, CMD_ADD_TO_LAYOUT, 0) == 0);
  MSG message;
  // Takes the posted command off the queue without dispatching it. This proves that it was asked
  // for, and the File Information window is not opened here.
  CHECK(PeekMessageA(&message, main.window, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  CHECK(LOWORD(message.wParam) == CMD_FILE_INFO);
  memcpy(gJobFilePath, kept, sizeof kept);
}

// A layout buffer of the test's own whose layout holds COUNT items of one
// small PostScript job in a scratch program folder (the print command's
// checks come before any rendering); the layout is given back at the end.
struct PlacedJobs {
  // The initialisers save the layout globals before the constructor body replaces them. An object
  // must therefore end before another layout buffer is put in place, and it has to outlive every
  // use of its items.
  unsigned char* savedBuffer = gLayoutBuffer;
  unsigned char* savedFill = gLayoutBufferFill;
  int savedKB = gLayoutBufferKB, savedBlocks = gLayoutBlocksLeft;
  LayoutState* savedLayout = gCurrentLayout;
  PlacedJobs(const char* folder, int count) {
    std::string job = MakeProgramFolder(folder) + "check.ps";
    HANDLE file = CreateFileA(job.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    REQUIRE(file != INVALID_HANDLE_VALUE);
    const char text[] = "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 72 72\nshowpage\n";
    DWORD written = 0;
    // The length leaves out the final zero of the string, so that the file holds PostScript text
    // only.
    WriteFile(file, text, sizeof text - 1, &written, nullptr);
    CloseHandle(file);
    // Buffer start and fill position begin at the same place, and size and free count at 256 for
    // the 256 KB. The four belong together, because space for items is reserved from them.
    gLayoutBuffer = gLayoutBufferFill = (unsigned char*)calloc(1, 256 * 1024);
    gLayoutBufferKB = gLayoutBlocksLeft = 256;
    // The old layout lies in the saved buffer, so the pointer is dropped before the reset sets up
    // a new layout in this one.
    gCurrentLayout = nullptr;
    ResetLayout();
    for (int i = 0; i < count; i++) {
      // The index of a new item is the count before it, and the count goes up only after the space
      // was reserved. For two items the loop reserves at 0 and then at 1.
      int n = ReserveLayoutItem(gCurrentLayout->itemCount, LAYOUT_ITEM_BYTES);
      REQUIRE(n >= 0);
      gCurrentLayout->itemCount++;
      lstrcpynA(LayoutItemAt(n)->path, job.c_str(), sizeof LayoutItemAt(n)->path);
    }
    // Makes the job the current one as well, so that a print finds a job and does not turn to the
    // Open dialog.
    lstrcpynA(gJobFilePath, job.c_str(), sizeof gJobFilePath);
    REQUIRE(CountLayoutItems(nullptr) == count);
  }
  ~PlacedJobs() {
    // The layout is reset while its buffer still exists; only then is the buffer freed and the
    // saved one put back. The current item and the job path are not restored but set to none, so
    // the next test starts without a job.
    ResetLayout();
    free(gLayoutBuffer);
    gLayoutBuffer = savedBuffer;
    gLayoutBufferFill = savedFill;
    gLayoutBufferKB = savedKB;
    gLayoutBlocksLeft = savedBlocks;
    gCurrentLayout = savedLayout;
    gCurrentLayoutItem = -1;
    gJobFilePath[0] = 0;
  }
};

// A File Information window that closes on IDCANCEL, as the real one does.
static int sFileInfoCancels;
// Counts the cancels and clears gFileInfoWindow, but leaves the window itself alive, so the test
// has to destroy it.
static LRESULT CALLBACK FakeFileInfoProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    sFileInfoCancels++;
    gFileInfoWindow = nullptr;
    return 0;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

// The commands posted to window so far, taken off its queue.
static std::vector<WORD> TakePostedCommands(HWND window) {
  std::vector<WORD> commands;
  MSG message;
  while (PeekMessageA(&message, window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) commands.push_back(LOWORD(message.wParam));
  return commands;
}

TEST_CASE("print and display put the File Information window away; a display brings it back after, a refused run at once") {
  TestMainWindow main;
  MessageBoxRecorder recording;
  gJobThreadRunning = 0;
  struct Case {
    const char* what;
    WORD command;
    int refused, spooler;
    int reopen;         // gFileInfoReopen after the command
    int afterDisplay;   // gFileInfoReopenAfterDisplay after the run's end
    int fileInfoPosted; // CMD_FILE_INFO posted by the run's end
    bool madeCurrent;   // the current item made current again (a printed layout is cleared first)
  } cases[] = {
      {"a display", CMD_DISPLAY, 0, 0, 1, 1, 0, true},
      {"a refused display", CMD_DISPLAY, 1, 0, 1, 1, 1, true},
      {"a print", CMD_PRINT, 0, 0, 0, 0, 0, false},
      {"a refused print", CMD_PRINT, 1, 0, 0, 0, 0, true},
      {"a display with the spooler on", CMD_DISPLAY, 0, 1, 1, 0, 0, false},
  };
  // Each round has two halves that in the program belong to one run: the command that starts it
  // and the job-finished command that ends it. Between them the test sets by hand the state that a
  // real run would have left.
  for (const Case& c : cases) {
    INFO(c.what);
    // The command: the window is put away (here no job is placed, so the
    // command goes on to the Open dialog, which is not run).
    gJobFilePath[0] = 0;
    sFileInfoCancels = 0;
    gFileInfoReopenAfterDisplay = 0;
    HWND info = CreateTestWindow("QMTEST:FAKEFILEINFO", FakeFileInfoProc, WS_POPUP, 10, 10);
    REQUIRE(info);
    gFileInfoWindow = info;
    DispatchMainCommand(main.window, c.command, 0);
    // The open command posted for want of a job is thrown away, so that it is not counted among
    // the commands of the run's end.
    TakePostedCommands(main.window);
    CHECK(sFileInfoCancels == 1);
    CHECK(gFileInfoWindow == nullptr);
    CHECK(gFileInfoReopen == c.reopen);
    DestroyWindow(info);
    // The run's end, with a placed job made current again.
    PlacedJobs placed("fileinfo_reopen", 1);
    gCurrentLayoutItem = 0;
    // The constructor has just set the path. Emptied again, it shows after the run's end whether
    // the item was made current.
    gJobFilePath[0] = 0;
    gSpoolerEnabled = c.spooler;
    gDisplayMode = c.command == CMD_DISPLAY;
    gJobRefused = c.refused;
    // The lParam carries the result: 1 for a run that went through, 0 for a refused one.
    DispatchMainCommand(main.window, CMD_JOB_FINISHED, c.refused ? 0 : 1);
    std::vector<WORD> posted = TakePostedCommands(main.window);
    // Only a refused display asks for the window at once. A display that ran keeps the wish in
    // gFileInfoReopenAfterDisplay instead, and a print asks for nothing.
    CHECK(std::count(posted.begin(), posted.end(), (WORD)CMD_FILE_INFO) == c.fileInfoPosted);
    CHECK(gFileInfoReopenAfterDisplay == c.afterDisplay);
    // The run's end uses up the wish, except with the spooler on: there it stays at 1, nothing is
    // posted and nothing is noted for later.
    CHECK(gFileInfoReopen == (c.spooler ? c.reopen : 0));
    // The item is read only where it was made current; after a successful print the path must
    // still be empty.
    CHECK(lstrcmpA(gJobFilePath, c.madeCurrent ? LayoutItemAt(0)->path : "") == 0);
    gSpoolerEnabled = 0;
    gFileInfoReopen = 0;
    gFileInfoReopenAfterDisplay = 0;
    gStopRequested = 0;
  }
}

TEST_CASE("a print whose output profile does not serve the ink set is reported, and refused with StopPrintOnError") {
  TestMainWindow main;
  MessageBoxRecorder recording;
  LineRecorder lines;
  PlacedJobs placed("print_checks", 1);
  int32_t savedColorBlind = ColorBlind, savedStop = StopPrintOnError, savedContone = gContonePrinter;
  int32_t savedTiffCorrection = TIFFCorrection;
  // Together with the contone printer and the TIFF correction this brings the print to its check
  // of the output profile.
  ColorBlind = 1;
  gContonePrinter = 1; // an RGB run with corrections needs an output profile, and none is selected
  TIFFCorrection = 1;
  gJobThreadRunning = 0;
  // The print of a continuous-tone printer writes a TIFF file for its run;
  // a refused print and one whose run did not start give the settings back.
  int16_t savedOutputType = OutputType, savedSaveAndPrint = SaveAndPrint, savedLayoutDirect = LayoutDirect;
  int32_t savedFinish = Finish;
  // Known values, so that the checks at the end of each round can tell whether the print gave back
  // what it changed for its own run.
  OutputType = OUTPUT_PRINTER, SaveAndPrint = 336, LayoutDirect = 1, Finish = 603;
  for (int stop : {1, 0}) {
    INFO("StopPrintOnError " << stop);
    recording.boxes.clear();
    StopPrintOnError = stop;
    int finished = gJobsFinished;
    // Makes the start of the run's thread fail. The print passes its checks and gets as far as
    // starting, but nothing is rendered.
    if (!stop) gWorkerFaultInjection = WORKER_FAIL_THREADS; // the run would start: keep it from running
    DispatchMainCommand(main.window, CMD_PRINT, 0);
    gWorkerFaultInjection = 0;
    // With StopPrintOnError the same message comes twice, first as the report and then with the
    // added text about cancelling. Without it there is the report alone.
    CHECK(CountBoxes(recording, IDS_OUTPUT_PROFILE_MISSING) == (stop ? 2 : 1));
    if (stop) {
      REQUIRE(!recording.boxes.empty());
      CHECK(recording.boxes.back().extraText == "\nCancelling print");
      // The job-finished command is posted, so the count of finished jobs rises only when the
      // queue is pumped.
      PumpMessages(); // the refusal ends through job finished
      CHECK(gJobsFinished == finished + 1);
      CHECK(gLastJobResult == 0);
      CHECK(gEscHotKeyRegistered == 0);
    } else {
      // Reported, and the run goes on (its thread was kept from starting).
      CHECK(gEscHotKeyRegistered == 0);
      CHECK(gJobsFinished == finished);
      bool threadLine = false;
      // The failed thread start leaves a line with flags 0x10 in the messages window. It is the
      // proof that the print went past its checks and was not refused silently.
      for (const RecordedLine& line : lines.lines) threadLine = threadLine || line.flags == 0x10;
      CHECK(threadLine);
    }
    CHECK(OutputType == OUTPUT_PRINTER);
    CHECK(SaveAndPrint == 336);
    CHECK(LayoutDirect == 1);
    CHECK(Finish == 603);
    // No override of the output settings may be left, or it would act on the next job.
    CHECK(gJobOutputOverride.flags == 0);
  }
  OutputType = savedOutputType, SaveAndPrint = savedSaveAndPrint, LayoutDirect = savedLayoutDirect;
  Finish = savedFinish;
  ColorBlind = savedColorBlind;
  StopPrintOnError = savedStop;
  gContonePrinter = savedContone;
  TIFFCorrection = savedTiffCorrection;
  gStopRequested = 0;
}

TEST_CASE("a print of spot separations is refused unless each layout holds one image") {
  TestMainWindow main;
  gJobThreadRunning = 0;
  int32_t savedColorBlind = ColorBlind;
  int16_t savedSeparations = SpotSeparations;
  ColorBlind = 0;
  // The refusal needs three things at once: spot separations on, a plate pass in the layout and a
  // second image beside it. Each of the later rows lacks one of them and goes on to print.
  struct Case {
    const char* name;
    int16_t spotSeparations;
    int items;      // the first a plate pass when separation is set
    bool separation;
    bool refused;   // message 376, the run ended through job finished
    bool inEffect;  // message 692 in the messages window
  } cases[] = {
      {"a plate pass beside another image", 1, 2, true, true, false},
      {"a plate pass alone", 1, 1, true, false, false},
      {"no separation item", 1, 2, false, false, true},
      {"spot separations off", 0, 2, true, false, false},
  };
  for (const Case& c : cases) {
    INFO(c.name);
    // A new layout for each row, given back at the end of the round, so a mark set on an item does
    // not reach the next one.
    PlacedJobs placed("print_separations", c.items);
    // Marks the first item alone; in the rows with two items the other stays an ordinary image.
    if (c.separation) LayoutItemAt(0)->jobRecord.kind |= JOB_PASS_MARK;
    SpotSeparations = c.spotSeparations;
    MessageBoxRecorder recording;
    LineRecorder lines;
    int finished = gJobsFinished;
    // Without this a row that is not refused would start a real run.
    gWorkerFaultInjection = WORKER_FAIL_THREADS; // a run that goes on is kept from running
    DispatchMainCommand(main.window, CMD_PRINT, 0);
    gWorkerFaultInjection = 0;
    // Lets the job-finished command of a refused print through, which the count below depends on.
    PumpMessages();
    CHECK(CountBoxes(recording, IDS_SEPARATIONS_ONE_PER_LAYOUT) == (c.refused ? 1 : 0));
    bool inEffect = false, threadLine = false;
    for (const RecordedLine& line : lines.lines) {
      inEffect = inEffect || line.text == "Spot separation printing is in effect! Please turn off for normal printing.";
      threadLine = threadLine || line.flags == 0x10;
    }
    CHECK(inEffect == c.inEffect);
    // A line with flags 0x10 comes from the failed thread start, so it appears exactly in the rows
    // that were not refused.
    CHECK(threadLine == !c.refused); // the run went on to start its thread
    if (c.refused) {
      CHECK(gJobsFinished == finished + 1);
      CHECK(gLastJobResult == 0);
    }
    CHECK(gEscHotKeyRegistered == 0);
    gStopRequested = 0;
  }
  SpotSeparations = savedSeparations;
  ColorBlind = savedColorBlind;
}

TEST_CASE("convert commands check the output type and put it back") {
  TestMainWindow main;
  MessageBoxRecorder recording;
  // The commands the window was posted, taken from its queue.
  auto takePosted = [&] {
    // The commands are collected and not dispatched, so the Open dialog does not appear.
    std::vector<WORD> ids;
    MSG posted;
    while (PeekMessageA(&posted, main.window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) ids.push_back(LOWORD(posted.wParam));
    return ids;
  };
  gJobFilePath[0] = 0;
  OutputType = OUTPUT_PRINTER; // printer
  // With a printer as output there is no file to convert to. Both commands say so, and neither
  // goes on to ask for a job.
  DispatchMainCommand(main.window, CMD_CONVERT, 0);
  DispatchMainCommand(main.window, CMD_CONVERT_AS, 0);
  CHECK(CountBoxes(recording, IDS_CONVERT_TO_PRINTER) == 2);
  CHECK(takePosted().empty());
  recording.boxes.clear();
  // Nothing placed: no name, no run; the Open command is asked for instead
  // and a convert-to gives its output type back at once.
  for (WORD id : {CMD_CONVERT_TO_TIFF, CMD_CONVERT_TO_CT, CMD_CONVERT_AS_TIFF, CMD_CONVERT_AS_CT}) {
    INFO(id);
    gOutputFilePath[0] = 0;
    DispatchMainCommand(main.window, id, 0);
    // The convert-to commands switch the output type for their run. As there is none, the type
    // must be back already and gSavedOutputType must be 0, or a later restore would bring back an
    // old value.
    CHECK(OutputType == OUTPUT_PRINTER);
    CHECK(gSavedOutputType == 0);
    CHECK(gOutputFilePath[0] == 0);
    // Exactly one command, the open one: a second would ask for a file twice.
    CHECK(takePosted() == std::vector<WORD>{CMD_OPEN});
  }
  // A plain convert with a file format as output is allowed, so it gives no message and only asks
  // for a job.
  OutputType = OUTPUT_RTL;
  DispatchMainCommand(main.window, CMD_CONVERT, 0);
  CHECK(OutputType == OUTPUT_RTL);
  CHECK(takePosted() == std::vector<WORD>{CMD_OPEN});
  CHECK(recording.boxes.empty());
  OutputType = OUTPUT_TIFF;
}

TEST_CASE("a worker's convert request names the output file after the job title") {
  struct Case {
    WORD id;
    short outputType;
    short saveAndPrint;
    const char* path; // the expected path, "" for a temporary file
    const char* name;
  };
  // The title's extension is replaced by that of the output type: "Job.PS" becomes Job.tif for
  // 331, Job.CT for 332 and Job.rtl for 333. The last row differs from the first in saveAndPrint
  // alone, and that turns the named file into a temporary one.
  const Case cases[] = {
      {CMD_CONVERT, 331, 335, "C:\\out\\Job.tif", "Job.tif"},
      {CMD_CONVERT, 332, 336, "C:\\out\\Job.CT", "Job.CT"},
      {CMD_CONVERT, 333, 335, "C:\\out\\Job.rtl", "Job.rtl"},
      {CMD_CONVERT_TO_TIFF, 331, 335, "C:\\out\\Job.tif", "Job.tif"},
      {CMD_CONVERT, 331, 337, "", ""}, // printed and not kept
  };
  TestMainWindow main;
  MessageBoxRecorder recording;
  short savedType = OutputType, savedSave = SaveAndPrint;
  char savedOut[256], savedTemp[256], savedTitle[256];
  lstrcpynA(savedOut, OutputDirectory, sizeof savedOut);
  lstrcpynA(savedTemp, TemporaryDirectory, sizeof savedTemp);
  lstrcpynA(savedTitle, gJobFileTitle, sizeof savedTitle);
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  // Given without a final backslash; the expected paths show that the naming adds it.
  lstrcpynA(OutputDirectory, "C:\\out", sizeof OutputDirectory);
  lstrcpynA(TemporaryDirectory, temp, sizeof TemporaryDirectory);
  lstrcpynA(gJobFileTitle, "Job.PS", sizeof gJobFileTitle);
  for (const Case& c : cases) {
    INFO(c.id << " " << c.outputType << " " << c.saveAndPrint);
    OutputType = c.outputType;
    SaveAndPrint = c.saveAndPrint;
    // Emptied for each row, so that a name left by the row before cannot pass for this one's.
    gOutputFilePath[0] = gOutputFileName[0] = 0;
    // Marks the command as a worker's request, which names the output file. It is cleared right
    // after the dispatch, so that later commands count as the operator's again.
    gConvertRequest = 1;
    gLastUnavailableCommand = 0;
    DispatchMainCommand(main.window, c.id, 0);
    gConvertRequest = 0;
    CHECK(OutputType == c.outputType);
    CHECK(gLastUnavailableCommand == 0);
    if (c.path[0]) {
      CHECK(std::string(gOutputFilePath) == c.path);
      CHECK(std::string(gOutputFileName) == c.name);
    } else {
      // A temporary file of the temporary folder, made by the naming.
      CHECK(CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, gOutputFilePath, (int)strlen(temp), temp, -1) == CSTR_EQUAL);
      // The file must already exist, which reserves its name. The test therefore has to delete it.
      CHECK(GetFileAttributesA(gOutputFilePath) != INVALID_FILE_ATTRIBUTES);
      DeleteFileA(gOutputFilePath);
    }
  }
  CHECK(recording.boxes.empty());
  OutputType = savedType;
  SaveAndPrint = savedSave;
  lstrcpynA(OutputDirectory, savedOut, sizeof OutputDirectory);
  lstrcpynA(TemporaryDirectory, savedTemp, sizeof TemporaryDirectory);
  lstrcpynA(gJobFileTitle, savedTitle, sizeof gJobFileTitle);
  gOutputFilePath[0] = gOutputFileName[0] = 0;
}

TEST_CASE("a worker's Convert As request asks for the name in the Convert As dialog") {
  struct Case {
    const char* name;
    const char* typed; // nullptr: Cancel
    int fileInfoReopen;
    std::string expected; // below the scratch folder; "" empty, "=" the template's name kept
  } cases[] = {
      {"a chosen name", "chosen.tif", 0, "chosen.tif"},
      {"cancelled", nullptr, 0, ""},
      {"cancelled from FILEINFO", nullptr, 1, "Job.tif"},
  };
  TestMainWindow main;
  MessageBoxRecorder recording;
  gResourceInstance = GetModuleHandleA(nullptr);
  std::string folder = MakeScratchFolder("convas");
  // The final backslash is dropped because the chosen path is compared with folder, one backslash
  // and name; the cleanup at the end adds it again.
  folder.pop_back(); // the dialog gives folders without their final backslash
  short savedType = OutputType, savedSave = SaveAndPrint;
  char savedOut[256], savedTitle[256];
  lstrcpynA(savedOut, OutputDirectory, sizeof savedOut);
  lstrcpynA(savedTitle, gJobFileTitle, sizeof savedTitle);
  lstrcpynA(gJobFileTitle, "Job.PS", sizeof gJobFileTitle);
  for (const Case& c : cases) {
    // Catch runs the test case from its top once for each section. The set-up above and the
    // clean-up below thus happen for every row, and each has its own scratch folder contents.
    SECTION(c.name) {
      OutputType = OUTPUT_CT; // CT output, but the TIFF variant writes TIFF
      SaveAndPrint = 335;
      lstrcpynA(OutputDirectory, folder.c_str(), sizeof OutputDirectory);
      gFileInfoReopen = c.fileInfoReopen;
      std::string title, shownName;
      // The first step reads the title and the proposed name before anything is typed, so it sees
      // what the dialog itself was given.
      std::vector<DialogStep> steps = {Call([&](HWND d) {
        char text[256] = "";
        GetWindowTextA(d, text, sizeof text);
        title = text;
        GetDlgItemTextA(d, 1148, text, sizeof text);
        shownName = text;
      })};
      // Left out for a cancelled dialog, which then closes with the proposed name untouched.
      if (c.typed) steps.push_back(Call([&](HWND d) { SetDlgItemTextA(d, 1148, c.typed); }));
      steps.push_back(Command(c.typed ? IDOK : IDCANCEL));
      DialogDriver driver(steps, 10000);
      gConvertRequest = 1;
      // The dispatch returns only when the dialog has closed, so the driver has to work through
      // its steps while the call is in progress.
      CHECK(driver.Run([&] { DispatchMainCommand(main.window, CMD_CONVERT_AS_TIFF, 0); }));
      gConvertRequest = 0;
      CHECK(title == "Convert As");
      CHECK(shownName == "Job.tif");
      // A cancel normally empties the path. With gFileInfoReopen set, the proposed name is kept
      // instead, and "Job.tif" in the output folder is expected.
      std::string path = c.expected.empty() ? "" : folder + "\\" + c.expected;
      CHECK(lstrcmpiA(gOutputFilePath, path.c_str()) == 0);
      // The flag holds for one request, so it must be 0 afterwards in each row.
      CHECK(gFileInfoReopen == 0);
      // The name got the TIFF extension, yet the CT setting is unchanged after the command.
      CHECK(OutputType == OUTPUT_CT);
    }
  }
  CHECK(recording.boxes.empty());
  OutputType = savedType;
  SaveAndPrint = savedSave;
  lstrcpynA(OutputDirectory, savedOut, sizeof OutputDirectory);
  lstrcpynA(gJobFileTitle, savedTitle, sizeof gJobFileTitle);
  gOutputFilePath[0] = gOutputFileName[0] = 0;
  RemoveFolderTree(folder + "\\");
}

TEST_CASE("switching the spooler while a job runs is put off with a message") {
  TestMainWindow main;
  MessageBoxRecorder recording;
  struct {
    int enabled;
    UINT message;
  } cases[] = {{0, IDS_SPOOLER_WILL_START}, {1, IDS_SPOOLER_WILL_STOP}};
  for (const auto& c : cases) {
    recording.boxes.clear();
    gSpoolerEnabled = c.enabled;
    // With a job running, the toggle may only note the wish. For enabled 0 the expected state is
    // gSpoolerEnabled still 0 and gSpoolerWanted 1; for enabled 1 it is the reverse.
    gJobThreadRunning = 1;
    DispatchMainCommand(main.window, CMD_TOGGLE_SPOOLER, 0);
    REQUIRE(recording.boxes.size() == 1);
    CHECK(recording.boxes[0].textId == c.message);
    CHECK(recording.boxes[0].captionId == IDS_CAPTION_INFORMATION);
    CHECK(gSpoolerEnabled == c.enabled);
    CHECK(gSpoolerWanted == !c.enabled);
  }
  // Without a job the switch takes effect at once, so wish and state have to agree from here on.
  gJobThreadRunning = 0;
  gSpoolerEnabled = 0;
  DispatchMainCommand(main.window, CMD_TOGGLE_SPOOLER, 0);
  CHECK(gSpoolerEnabled == StartSpooler()); // on as far as the spooler could start
  CHECK(gSpoolerWanted == gSpoolerEnabled);
  // Set by hand, so that switching off is tested even where the spooler could not start.
  gSpoolerEnabled = 1;
  DispatchMainCommand(main.window, CMD_TOGGLE_SPOOLER, 0);
  CHECK(gSpoolerEnabled == 0);
  CHECK(gSpoolerWanted == 0);
}

TEST_CASE("help commands keep the context for the common dialogs' Help button") {
  TestMainWindow main;
  struct {
    WORD id;
    unsigned short context;
  } cases[] = {
      {CMD_HELP_PRINTER_OPTIONS, 8},   {CMD_HELP_OUTPUT_OPTIONS, 9},  {CMD_HELP_POSTSCRIPT_OPTIONS, 10},
      {CMD_HELP_COLOR_ADJUSTMENTS, 12}, {CMD_HELP_FONT_MAINTENANCE, 13}, {CMD_HELP_LINEARIZATION, 136},
      {CMD_HELP_INK_BALANCE, 14},       {CMD_HELP_SPOOLING, 15},       {CMD_HELP_LAYOUTS, 57},
      {CMD_HELP_MISCELLANEOUS, 72},     {CMD_HELP_TILING_OPTIONS, 91}, {CMD_HELP_ICC_PROFILE_OPTIONS, 134},
  };
  for (const auto& c : cases) {
    // Cleared for each row to show that the command itself sets it.
    gHelpUsed = 0;
    DispatchMainCommand(main.window, c.id, 0);
    CHECK(gHelpContext == c.context);
    CHECK(gHelpUsed == 1);
  }
  DispatchMainCommand(main.window, CMD_HELP_CONTENTS, 0);
  // Help on the contents has no context of its own and leaves the one before: 134, from the last
  // row of the table.
  CHECK(gHelpContext == 134);
}

TEST_CASE("window toggles flip their settings") {
  TestMainWindow main;
  // The starting values are not assumed. Each toggle is checked against them, and a second round
  // of toggles brings the settings back for the other tests.
  short log = LogFile, bar = WinStatusBar, autoPositions = WinAutoSetDef;
  DispatchMainCommand(main.window, CMD_TOGGLE_LOG_FILE, 0);
  CHECK(LogFile == !log);
  DispatchMainCommand(main.window, CMD_TOGGLE_STATUS_BAR, 0);
  CHECK(WinStatusBar == !bar);
  DispatchMainCommand(main.window, CMD_TOGGLE_AUTO_POSITIONS, 0);
  CHECK(WinAutoSetDef == !autoPositions);
  for (WORD id : {CMD_TOGGLE_LOG_FILE, CMD_TOGGLE_STATUS_BAR, CMD_TOGGLE_AUTO_POSITIONS}) DispatchMainCommand(main.window, id, 0);
  CHECK(LogFile == log);
  CHECK(WinStatusBar == bar);
  CHECK(WinAutoSetDef == autoPositions);
}

TEST_CASE("the About box shows its texts and closes on any command") {
  HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), "ABOUT", nullptr, AboutDlgProc, 0);
  REQUIRE(dialog);
  char text[128];
  GetWindowTextA(dialog, text, sizeof text);
  CHECK(std::string(text) == "About Quillmarch");
  GetDlgItemTextA(dialog, IDOK, text, sizeof text);
  CHECK(std::string(text) == "OK");
  // The text lines have consecutive ids, so + 3 is the fourth line.
  GetDlgItemTextA(dialog, IDC_ABOUT_LINE_FIRST + 3, text, sizeof text);
  CHECK(std::string(text).find("Independent JPEG Group") != std::string::npos);
  DestroyWindow(dialog);
}

TEST_CASE("the printer-not-ready dialog opens once and closes on request") {
  TestMainWindow main;
  // Sent from the window's own thread, so the handler runs inside the call. It has to report
  // success even though no dialog is open.
  CHECK(SendMainWindowRequest(CMD_CLOSE_PRINTER_ERROR, 0, nullptr) == 1); // nothing open: nothing to do
  DispatchMainCommand(main.window, CMD_SHOW_PRINTER_ERROR, 0);
  REQUIRE(gPrinterErrorDialog);
  HWND first = gPrinterErrorDialog;
  DispatchMainCommand(main.window, CMD_SHOW_PRINTER_ERROR, 0);
  // A second request must find the open dialog and keep it. A new one would leave the first
  // without a handle to close it by.
  CHECK(gPrinterErrorDialog == first);
  DispatchMainCommand(main.window, CMD_CLOSE_PRINTER_ERROR, 0);
  CHECK(gPrinterErrorDialog == nullptr);
  CHECK_FALSE(IsWindow(first));
}

TEST_CASE("the layout window is hidden and destroyed on request") {
  TestMainWindow main;
  DispatchMainCommand(main.window, CMD_HIDE_LAYOUT_WINDOW, 0); // none: nothing to do
  DispatchMainCommand(main.window, CMD_DESTROY_LAYOUT_WINDOW, 0);
  // A plain STATIC window will do, since the two commands need no more than a handle in
  // gLayoutWindow.
  gLayoutWindow = CreateWindowA("STATIC", "layout", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  REQUIRE(gLayoutWindow);
  // Kept because the destroy command clears the global, and the test must still ask whether the
  // window itself is gone.
  HWND layout = gLayoutWindow;
  DispatchMainCommand(main.window, CMD_HIDE_LAYOUT_WINDOW, 0);
  CHECK_FALSE(IsWindowVisible(layout));
  DispatchMainCommand(main.window, CMD_DESTROY_LAYOUT_WINDOW, 0);
  CHECK_FALSE(IsWindow(layout));
  CHECK(gLayoutWindow == nullptr);
}

TEST_CASE("clearing the layout answers 0: a handler's nonzero answer would end the program") {
  TestMainWindow main;
  gLayoutWindow = nullptr;
  // The lParam is 8, so the answer is checked for a request that carries options. The handler must
  // not pass on a nonzero result of its own work.
  CHECK(DispatchMainCommand(main.window, CMD_CLEAR_LAYOUT, 2 << 2) == 0);
  CHECK(IsWindow(main.window));
}

// A layout window that counts its paints.
static int gLayoutPaints = 0;
// BeginPaint and EndPaint validate the window although nothing is drawn. Without them Windows
// would go on producing WM_PAINT, and the count would say nothing about the requests.
static LRESULT CALLBACK CountingLayoutProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
    ++gLayoutPaints;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Runs four requests in a row on a worker thread and keeps how long each took. A time is the total
// so far less the times before it: with totals of 10 and 25 ms the second request took 15.
struct WorkerRequests {
  DWORD ms[4] = {};
  static DWORD WINAPI Run(void* self) {
    WorkerRequests* w = (WorkerRequests*)self;
    DWORD start = GetTickCount();
    RequestRefreshLayoutWindow();
    w->ms[0] = GetTickCount() - start;
    RequestHideLayoutWindow();
    w->ms[1] = GetTickCount() - start - w->ms[0];
    // Comes before the destroy request, so that the layout is cleared while its window still
    // exists.
    RequestClearLayout(2, 1, 0);
    w->ms[2] = GetTickCount() - start - w->ms[0] - w->ms[1];
    SendMainWindowRequest(CMD_DESTROY_LAYOUT_WINDOW, 0, nullptr);
    w->ms[3] = GetTickCount() - start - w->ms[0] - w->ms[1] - w->ms[2];
    return 0;
  }
};

TEST_CASE("layout window requests from a worker thread are handled on the main window's thread in time") {
  TestMainWindow main;
  // A child of the main window: hiding a top-level window waits on the X
  // server here, which is not what is measured.
  RegisterTestWindowClass("QMTEST:LAYOUTWINDOW", CountingLayoutProc);
  HWND layout = CreateWindowExA(0, "QMTEST:LAYOUTWINDOW", "layout", WS_CHILD | WS_VISIBLE, 0, 0, 60, 40, main.window,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
  REQUIRE(layout);
  gLayoutWindow = layout;
  // Gets the window's first paint out of the way, so that a higher count later is due to the
  // refresh request.
  PumpMessages();
  int paints = gLayoutPaints;
  WorkerRequests requests;
  HANDLE worker = CreateThread(nullptr, 0, WorkerRequests::Run, &requests, 0, nullptr);
  REQUIRE(worker);
  DWORD start = GetTickCount();
  // The worker's requests are handled only while this loop pumps. The second condition limits the
  // whole loop to 5 seconds, since each message starts a new wait.
  while (MsgWaitForMultipleObjects(1, &worker, FALSE, 5000, QS_ALLINPUT) != WAIT_OBJECT_0 &&
         GetTickCount() - start < 5000)
    PumpMessages();
  CloseHandle(worker);
  for (int k = 0; k < 4; ++k) {
    INFO("request " << k);
    // Well below the 1000 ms the layout window requests may wait, so a request that was given up
    // by time-out fails here.
    CHECK(requests.ms[k] < 500);
  }
  CHECK(gLayoutPaints > paints); // 49 repainted it
  CHECK_FALSE(IsWindow(layout)); // 50 hid it, 16 cleared the layout, 51 destroyed it
  CHECK(gLayoutWindow == nullptr);
}

TEST_CASE("a layout without a layout window opens one; a print's end closes it, a conversion's or a display's keeps it") {
  TestMainWindow main;
  RegisterWindowClasses(GetModuleHandleA(nullptr));
  HINSTANCE instance = gInstance;
  gInstance = GetModuleHandleA(nullptr); // the classes' module
  MessageBoxRecorder recording;
  gLayoutWindow = nullptr;
  DispatchMainCommand(main.window, CMD_CREATE_LAYOUT_WINDOW, 0);
  REQUIRE(gLayoutWindow);
  char name[64] = "";
  GetClassNameA(gLayoutWindow, name, sizeof name);
  // The class name shows that the command made the real layout window, not just any window.
  CHECK(std::string(name) == "QMARCH:DISPLAY");
  HWND first = gLayoutWindow;
  DispatchMainCommand(main.window, CMD_CREATE_LAYOUT_WINDOW, 0); // one is open: kept
  CHECK(gLayoutWindow == first);

  // The first five fields are copied into the run's globals, and closes says what the end of such
  // a run does to the window.
  struct Row {
    const char* what;
    int32_t display, refused, runState, convert, tiffPrinter;
    bool closes;
  } rows[] = {
      {"a printed job", 0, 0, 0, 0, 0, true},
      {"a printed (or stopped) layout", 0, 0, 2, 0, 0, true},
      {"a display run", 1, 0, 0, 0, 0, false},
      {"a refused print", 0, 1, 0, 0, 0, false},
      {"a layout run still processing its items", 0, 0, 1, 0, 0, false},
      {"a conversion", 0, 0, 0, 1, 0, false},
      {"a conversion for a TIFF printer", 0, 0, 0, 1, 1, true},
  };
  for (const Row& row : rows) {
    INFO(row.what);
    // The row before may have closed the window. One that stayed open is used again, which also
    // tests that it survived in working order.
    if (!gLayoutWindow) DispatchMainCommand(main.window, CMD_CREATE_LAYOUT_WINDOW, 0);
    REQUIRE(gLayoutWindow);
    HWND layout = gLayoutWindow;
    gDisplayMode = row.display;
    gJobRefused = row.refused;
    gLayoutRunState = (int16_t)row.runState;
    gConvertRun = row.convert;
    gTiffPrinterJob = row.tiffPrinter;
    // Each row reports success, so the difference between the rows comes from the flags alone. A
    // refused print, too, is recognised by gJobRefused here.
    DispatchMainCommand(main.window, CMD_JOB_FINISHED, 1);
    CHECK(IsWindow(layout) == !row.closes);
    // The handle has to be cleared with the window and kept with it; a closed window with its
    // handle left would be taken for an open one.
    CHECK((gLayoutWindow == nullptr) == row.closes);
    // These would carry over to tests that do not set them.
    gLayoutRunState = 0;
    gTiffPrinterJob = 0;
    gStopRequested = 0;
  }
  if (gLayoutWindow) DestroyWindow(gLayoutWindow);
  gLayoutWindow = nullptr;
  gInstance = instance;
  PumpMessages();
}
