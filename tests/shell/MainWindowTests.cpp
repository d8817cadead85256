// The main window's pane layout, the request blocks of workers that stop
// waiting, and the repair of missing Output and Temporary folders.
#include <windows.h>
#include <catch2/catch.hpp>
#include "shell/MainWindow.h"
#include "shell/MainWindowInternal.h"
#include "shell/Startup.h"
#include "shell/PendingServices.h"
#include "queue/Queue.h"
#include "display/Display.h"
#include "support/MessageBoxRecorder.h"
#include "support/Launcher.h"
#include "support/TestWindows.h"
#include "resources/plovadlg.h"
#include <cstring>
#include <string>

// ---- Request blocks ----

static HANDLE gScribbled;      // set by the sender once it overwrote its block
// Doubles as the end signal: the test pumps messages until this is no longer empty. The handler
// runs on the pumping thread, so gOriginalAfter is also set by the time the loop looks again.
static std::string gHandlerSaw; // the text the handler read from its copy
static std::string gOriginalAfter; // the sender's block as the handler ended

// Shared by the test and the sender thread. It lives on the test's stack, so the test must wait
// for the thread to end before it returns.
struct Sender {
  HWND target;
  MessageLineRequest* block; // lives on the sender thread's stack
  // Holds the sender thread, and with it the stack its block lies on, until the handler has read
  // the original block through lParam.
  HANDLE mayExit;
  DWORD_PTR result;
  LRESULT sent;
};

// Sends a request from its own stack, gives up after 100 ms, spoils the block and then stays alive
// until mayExit. The handler waits for gScribbled, which is set only after the send has returned,
// so the time-out is certain and does not depend on the machine's speed.
static DWORD WINAPI SendRequest(void* parameter) {
  Sender* sender = (Sender*)parameter;
  char text[64] = "band 3 of 7 rendered";
  MessageLineRequest request = {0x10, text};
  sender->block = &request;
  // The handler blocks far longer than the sender waits.
  sender->sent = SendMessageTimeoutA(sender->target, WM_COMMAND, 58, (LPARAM)&request, SMTO_BLOCK, 100,
                                     &sender->result);
  // Both levels are spoiled: the characters and the pointer to them. A handler that copied only
  // the struct would read X's, one that kept lParam would read "gone". The 63 X's leave the last
  // byte zero, so the text stays terminated.
  memset(text, 'X', sizeof text - 1);
  request.text = "gone";
  SetEvent(gScribbled);
  // Returning here would release the stack under request while the handler still reads it.
  WaitForSingleObject(sender->mayExit, 5000);
  return 0;
}

// Window procedure on the test's thread. It takes its copy first, then waits until the sender has
// overwritten the block, and only then reads both the copy and the original.
static LRESULT CALLBACK BlockingHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COMMAND) return DefWindowProcA(window, message, wParam, lParam);
  // Must live as long as request is used, because the pointer returned for a request block leads
  // into this copy.
  RequestBlockCopy copy;
  const MessageLineRequest* request = (const MessageLineRequest*)TakeRequestBlock(wParam, lParam, &copy);
  WaitForSingleObject(gScribbled, 5000); // work that outlasts the sender's patience
  gHandlerSaw = std::to_string(request->flags) + ":" + request->text;
  gOriginalAfter = ((const MessageLineRequest*)lParam)->text;
  return 0;
}

// The window belongs to this thread, so a message sent from the other thread is delivered only
// while this thread fetches messages. That is why the test pumps instead of simply waiting for the
// sender.
TEST_CASE("a message-line request is copied before the handler can block") {
  HWND window = CreateTestWindow("QMTEST:BLOCKING", BlockingHandler, WS_POPUP, 10, 10);
  REQUIRE(window);
  gScribbled = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  Sender sender = {window, nullptr, CreateEventA(nullptr, TRUE, FALSE, nullptr), 0, 0};
  HANDLE thread = CreateThread(nullptr, 0, SendRequest, &sender, 0, nullptr);
  // Pump until the handler has run (it ends after the sender scribbled).
  while (gHandlerSaw.empty()) {
    // The 50 ms limit lets the loop look at gHandlerSaw again even when no input wakes it.
    // PeekMessageA then runs the handler for the sent message, although it returns no message for
    // it.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  // Only now may the sender's stack go, since the handler has finished with lParam.
  SetEvent(sender.mayExit);
  WaitForSingleObject(thread, 5000);
  CloseHandle(thread);
  CHECK(sender.sent == 0);                        // the sender gave up waiting
  CHECK(gOriginalAfter == "gone");                // and its block changed under the handler
  CHECK(gHandlerSaw == "16:band 3 of 7 rendered"); // the handler's copy did not
  DestroyWindow(window);
  CloseHandle(gScribbled);
  CloseHandle(sender.mayExit);
}

// Three cases: 17 carries a plain number, 58 with a null block has nothing to copy, and 52 carries
// a file name. The name is 299 characters long and its copy holds 255.
TEST_CASE("commands without a request block keep their lParam") {
  RequestBlockCopy copy;
  CHECK(TakeRequestBlock(17, 1234, &copy) == 1234);
  CHECK(TakeRequestBlock(58, 0, &copy) == 0);
  char name[300];
  memset(name, 'n', sizeof name);
  name[sizeof name - 1] = '\0';
  const char* copied = (const char*)TakeRequestBlock(52, (LPARAM)name, &copy);
  CHECK(copied != name);
  CHECK(strlen(copied) == 255); // a file name longer than a path is cut
}

// ---- Pane layout ----

TEST_CASE("the messages pane goes below the job-queue pane, a quarter of its height high") {
  // A popup without a border has a client area as large as the window, so client.right is the full
  // width. The job-queue pane is 300 high, which gives a top of 300 and a default height of 300 /
  // 4 = 75.
  HWND main = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
  REQUIRE(main);
  gMainWindow = main;
  gStatusBar = nullptr;
  gJobQueueWindow = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 640, 300, main, nullptr, nullptr, nullptr);
  gMessageWindow = CreateWindowExA(0, "STATIC", "", WS_CHILD, 5, 5, 20, 20, main, nullptr, nullptr, nullptr);
  RECT client;
  GetClientRect(main, &client);

  // The first row shows that reset wins over a stored height of 200. In the last row MessageSize
  // still gets the new position, but the window itself stays where it was.
  struct { int reset; short storedHeight; short expectedHeight; bool moved; } rows[] = {
      {1, 200, 75, true},  // reset: the default height
      {0, 0, 75, true},    // no stored height: the default
      {0, 50, 50, false},  // a stored height stays and the pane is not moved
  };
  for (const auto& row : rows) {
    INFO("reset " << row.reset << " stored height " << row.storedHeight);
    // Puts the pane back to a known place, or the last row could not tell "not moved" from the
    // position left by the row before.
    MoveWindow(gMessageWindow, 5, 5, 20, 20, FALSE);
    MessageSize[3] = row.storedHeight;
    ArrangeMainPanes(row.reset);
    CHECK(MessageSize[0] == 0);
    CHECK(MessageSize[1] == 300);
    CHECK(MessageSize[2] == client.right);
    CHECK(MessageSize[3] == row.expectedHeight);
    RECT pane;
    GetWindowRect(gMessageWindow, &pane);
    // GetWindowRect answers in screen coordinates; the expected positions are relative to the main
    // window's client area.
    MapWindowPoints(HWND_DESKTOP, main, (POINT*)&pane, 2);
    if (row.moved) {
      CHECK(pane.top == 300);
      CHECK(pane.bottom - pane.top == row.expectedHeight);
    } else {
      CHECK(pane.top == 5);
    }
  }
  // Destroying the parent destroys both panes too, so all three handles are cleared for the tests
  // that follow.
  DestroyWindow(main);
  gMainWindow = gJobQueueWindow = gMessageWindow = nullptr;
}

// ---- Folder repair ----

TEST_CASE("a missing Output or Temporary folder is replaced by the first folder that exists") {
  // Catch runs the test case from the top for each section, so these settings are made anew every
  // time. The first fall-back does not exist, which makes the search go on to the second.
  gResourceInstance = GetModuleHandleA(nullptr);
  std::string program = MakeScratchFolder("program");
  std::string fallback = MakeScratchFolder("fallback");
  lstrcpynA(gProgramDir, program.c_str(), sizeof gProgramDir);
  SetEnvironmentVariableA("QM_FOLDER_FALLBACKS", ("Q:\\missing\\;" + fallback).c_str());
  char folder[256];

  SECTION("an existing folder only gets its backslash") {
    MessageBoxRecorder recorder;
    // Drops the trailing backslash that the scratch folder's name ends with, so that the repair
    // has to add it.
    std::string existing = fallback.substr(0, fallback.size() - 1);
    lstrcpynA(folder, existing.c_str(), sizeof folder);
    CHECK(RepairFolderSetting(folder) == 1);
    CHECK(std::string(folder) == fallback);
    CHECK(recorder.boxes.empty());
  }
  SECTION("the fall-backs are tried in order and the change is shown From/To") {
    MessageBoxRecorder recorder;
    // Given without a backslash, yet the box shows "From: Q:\gone\": the backslash is added before
    // the old name is reported.
    strcpy(folder, "Q:\\gone");
    CHECK(RepairFolderSetting(folder) == 1);
    CHECK(std::string(folder) == fallback);
    REQUIRE(recorder.boxes.size() == 1);
    CHECK(recorder.boxes[0].textId == IDS_FOLDER_CHANGED);
    CHECK(recorder.boxes[0].captionId == 0);
    CHECK(recorder.boxes[0].type == MB_ICONINFORMATION);
    CHECK(recorder.boxes[0].extraText == "\nFrom: Q:\\gone\\\nTo: " + fallback);
  }
  SECTION("the program folder's temp comes first") {
    MessageBoxRecorder recorder;
    // Both this folder and the second fall-back exist now, so the result shows which of them is
    // tried first.
    CreateDirectoryA((program + "temp").c_str(), nullptr);
    strcpy(folder, "Q:\\gone\\");
    CHECK(RepairFolderSetting(folder) == 1);
    CHECK(std::string(folder) == program + "temp\\");
    RemoveDirectoryA((program + "temp").c_str());
  }
  SECTION("without any folder the program is told to end") {
    MessageBoxRecorder recorder;
    SetEnvironmentVariableA("QM_FOLDER_FALLBACKS", "Q:\\missing\\");
    strcpy(folder, "Q:\\gone\\");
    CHECK(RepairFolderSetting(folder) == 0);
    REQUIRE(recorder.boxes.size() == 1);
    CHECK(recorder.boxes[0].textId == IDS_FOLDER_NOT_FOUND);
    CHECK(recorder.boxes[0].captionId == IDS_CAPTION_ERROR);
    CHECK(recorder.boxes[0].type == MB_ICONWARNING);
  }
  SetEnvironmentVariableA("QM_FOLDER_FALLBACKS", nullptr);
}

// ---- Placement and hot key ----

TEST_CASE("a saved placement is cut to the screen and moved back onto it") {
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  REQUIRE(window);
  gMainWindow = window;
  // Saved values are left, top, width, height and a fifth one that is passed on to WindowSize[4].
  // In the third row the right edge would be 900 + 300 = 1200, 200 too far, so left becomes 700;
  // the bottom edge would be 850, so top becomes 500.
  struct { short saved[5]; RECT expected; } rows[] = {
      {{10, 20, 300, 200, 0}, {10, 20, 310, 220}},    // fits: kept
      {{0, 0, 2000, 1500, 0}, {0, 0, 1000, 700}},     // larger than the screen: cut
      {{900, 650, 300, 200, 0}, {700, 500, 1000, 700}}, // partly off: moved back
      {{-50, 10, 300, 200, 1}, {-50, 10, 250, 210}},  // left of the screen stays (only right and bottom fit)
  };
  for (const auto& row : rows) {
    INFO("saved " << row.saved[0] << "," << row.saved[1] << " " << row.saved[2] << "x" << row.saved[3]);
    RestoreWindowPlacement(row.saved, 1000, 700);
    RECT rect;
    GetWindowRect(window, &rect);
    CHECK(rect.left == row.expected.left);
    CHECK(rect.top == row.expected.top);
    CHECK(rect.right == row.expected.right);
    CHECK(rect.bottom == row.expected.bottom);
    CHECK(WindowSize[4] == row.saved[4]);
  }
  // The window still stands at -50 from the last row, so finding it there shows that the saved 5,
  // 5 was ignored.
  short none[5] = {5, 5, 0, 0, 0}; // no saved size: the window stays
  RestoreWindowPlacement(none, 1000, 700);
  RECT rect;
  GetWindowRect(window, &rect);
  CHECK(rect.left == -50);
  DestroyWindow(window);
  gMainWindow = nullptr;
}

TEST_CASE("the Esc hot key asks before it aborts the job") {
  gResourceInstance = GetModuleHandleA(nullptr);
  for (int answer : {IDNO, IDYES}) {
    MessageBoxRecorder recorder;
    recorder.answer = answer;
    // Cleared for each answer, so a 1 can only come from this pass.
    gAbortRequested = 0;
    MainWndProc(nullptr, WM_HOTKEY, 0, 0);
    REQUIRE(recorder.boxes.size() == 1);
    CHECK(recorder.boxes[0].textId == IDS_ABORT_PROCESS);
    CHECK(recorder.boxes[0].captionId == IDS_CAPTION_CANCELLING_JOB);
    CHECK(recorder.boxes[0].type == MB_YESNO);
    CHECK(gAbortRequested == (answer == IDYES ? 1 : 0));
  }
  gAbortRequested = 0;
}
