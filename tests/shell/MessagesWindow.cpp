// The messages window: splitting, the ring of records, record heights of
// tall lines, the pane on a real window, the day's log file and the line
// recorder.
#include <windows.h>
#include <catch2/catch.hpp>
#include <string.h>
#include <string>
#include <vector>
#include "shell/MessagesWindow.h"
#include "shell/TimeTexts.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "support/LineRecorder.h"
#include "support/TestFiles.h"
#include "support/TestWindows.h"

namespace {

// The input is copied into a local array, which gives SplitMessageText writable text and limits a
// case to 299 characters. The pieces become std::string copies before state ends with this call.
std::vector<std::string> Split(const char* input) {
  char text[300];
  strcpy(text, input);
  MessagesViewState state = {};
  int count = SplitMessageText(text, &state);
  std::vector<std::string> lines;
  for (int i = 0; i < count; i++) lines.push_back(state.lines[i]);
  return lines;
}

// A copy of one ring record. It stays valid while the ring changes, which lets a test compare the
// records before and after a resize.
struct StoredRecord {
  int lines, kind;
  std::string text;
};

// Walks from the oldest record until NextMessageRecord gives null; an empty ring gives an empty
// vector. The bound of 5000 turns an endless chain into a failed check instead of a hang. In a
// record, byte 0 is the height in lines, byte 2 the kind, and the zero-terminated text starts at
// byte 3.
std::vector<StoredRecord> Records(MessageRingBuffer* ring) {
  std::vector<StoredRecord> records;
  for (uint8_t* p = MessageRecordAt(ring, ring->oldest); p && records.size() < 5000; p = NextMessageRecord(ring, p))
    records.push_back({p[0], p[2], (char*)p + 3});
  return records;
}

// A main window with the messages pane class registered, as start-up leaves them.
struct MessagesPaneFixture {
  HWND savedMain;
  // Creates no pane: the size just goes into MessageSize, and the first AppendMessagesText opens
  // the window. A test must append a line before it uses gMessageWindow or gMessageRing.
  MessagesPaneFixture(int width = 400, int height = 200) {
    // A window class stays registered for the life of the process and a second registration of the
    // same name fails, so the first fixture does it for later ones.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA pane = {};
      pane.style = CS_BYTEALIGNWINDOW;
      pane.lpfnWndProc = MessagesWndProc;
      pane.hInstance = GetModuleHandleA(nullptr);
      pane.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
      pane.hbrBackground = (HBRUSH)(COLOR_MENU + 1);
      pane.lpszClassName = "QMARCH:MESSAGE";
      RegisterClassA(&pane);
      registered = true;
    }
    // One shown main window serves every test: showing and destroying
    // top-level windows is slow under Xvfb.
    static HWND main = nullptr;
    if (!main) {
      main = CreateTestWindow("QMTEST:UTILMAIN", DefWindowProcA, WS_OVERLAPPEDWINDOW, 800, 600);
      ShowWindow(main, SW_SHOW);
    }
    savedMain = gMainWindow;
    gMainWindow = main;
    MessageSize[0] = 0, MessageSize[1] = 0, MessageSize[2] = (short)width, MessageSize[3] = (short)height;
    SpoolerMessageWindow = 1;
  }
  // The handle is null when a test never opened the pane or destroyed it itself. Destroying the
  // pane also frees the ring, so the next fixture starts without records; the cleared log settings
  // keep later tests from writing to this log.
  ~MessagesPaneFixture() {
    if (gMessageWindow) DestroyWindow(gMessageWindow);
    gMainWindow = savedMain;
    SpoolerMessageWindow = 0;
    LogFile = 0;
    LogPath[0] = 0;
  }
};

SYSTEMTIME gFakeNow;
void FakeNow(SYSTEMTIME* time) { *time = gFakeNow; }

} // namespace

// At most ten pieces come back: the last row has twelve numbers and expects 1 to 10, with 11 and
// 12 dropped. Leading blanks survive, as "  lead and trail" shows.
TEST_CASE("SplitMessageText cuts at line breaks, skips empty pieces and trailing blanks") {
  struct {
    const char* text;
    std::vector<std::string> expected;
  } cases[] = {
      {"one", {"one"}},
      {"one\r\ntwo", {"one", "two"}},          // the empty piece inside CR LF is skipped
      {"a\n\nb", {"a", "b"}},
      {"a\n   \nb", {"a", "   ", "b"}},        // blanks only still take a line
      {"  lead and trail   \n", {"  lead and trail"}},
      {"end\r\n\r\n", {"end"}},
      {"", {}},
      {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
  };
  for (const auto& c : cases) {
    INFO(c.text);
    CHECK(Split(c.text) == c.expected);
  }
}

TEST_CASE("The ring drops the oldest records in place and keeps the newest intact") {
  static MessageRingBuffer ring;
  ResetMessageRing(&ring);
  gMessageRingWrapping = 0;
  gMessageScrollEnabled = 1;
  gMessagesFitWindow = 0;
  CHECK(Records(&ring).empty());
  for (int i = 0; i < 600; i++) {
    std::string text = "line " + std::to_string(i) + std::string(i % 37, '.');
    StoreMessageRecord(&ring, 1 + i % 3, i % 2 ? MESSAGE_KIND_EMPHASISED : MESSAGE_KIND_NORMAL, text.c_str(),
                       (int)text.size());
    auto records = Records(&ring);
    REQUIRE(!records.empty());
    REQUIRE(records.back().text == text);
    size_t bytes = 0;
    for (const auto& r : records) bytes += r.text.size() + 4;
    REQUIRE(bytes <= MESSAGE_RECORD_AREA);
  }
  auto records = Records(&ring);
  CHECK(records.front().text.rfind("line ", 0) == 0);
  CHECK(records.front().text != "line 0"); // the oldest are gone
  // The surviving numbers must run without a gap up to 599. Which one comes first is not known in
  // advance, hence -1 and no comparison for it.
  int previous = -1;
  for (const auto& r : records) {
    int number = std::stoi(r.text.substr(5));
    if (previous >= 0) CHECK(number == previous + 1);
    previous = number;
    CHECK(r.lines == 1 + number % 3);
    CHECK(r.kind == (number % 2 ? MESSAGE_KIND_EMPHASISED : MESSAGE_KIND_NORMAL));
  }
  CHECK(previous == 599);
  gMessageScrollEnabled = 0;
}

// The height byte counts lines because 256 pixels would not fit in it. Finding "after" behind the
// tall record shows that the walk went past it; 300 lines are stored as 255, the largest value of
// a byte.
TEST_CASE("A record sixteen lines high is not taken for the wrap mark") {
  static MessageRingBuffer ring;
  ResetMessageRing(&ring);
  gMessageRingWrapping = 0;
  StoreMessageRecord(&ring, 16, MESSAGE_KIND_NORMAL, "tall", 4); // 256 pixels at 16 pixels a line
  StoreMessageRecord(&ring, 1, MESSAGE_KIND_NORMAL, "after", 5);
  StoreMessageRecord(&ring, 300, MESSAGE_KIND_NORMAL, "taller", 6); // kept at the largest height
  auto records = Records(&ring);
  REQUIRE(records.size() == 3);
  CHECK(records[0].lines == 16);
  CHECK(records[1].text == "after");
  CHECK(records[2].lines == 255);
}

TEST_CASE("ShowMessageLine hands lines to the recorder, and drops them without a main window") {
  {
    LineRecorder recorder;
    ShowMessageLine(0x10, "title");
    ShowMessageLine(0, "second");
    REQUIRE(recorder.lines.size() == 2);
    CHECK(recorder.lines[0].flags == 0x10);
    CHECK(recorder.lines[0].text == "title");
    CHECK(recorder.lines[1].text == "second");
  }
  HWND saved = gMainWindow;
  gMainWindow = nullptr;
  ShowMessageLine(0, "nowhere"); // must not block or crash
  gMainWindow = saved;
}

TEST_CASE("The pane stores, wraps and logs lines on a real window") {
  MessagesPaneFixture fixture;
  std::string logFolder = MakeScratchFolder("log");
  logFolder.pop_back();
  strcpy(LogPath, logFolder.c_str()); // no trailing backslash: the name part is the folder
  LogFile = 1;
  // Set before the first append, since the log file is named from this clock: 15 January 2006
  // gives qm060115.log. Clearing gFakeNow leaves the fields not set below at zero.
  gLocalTimeSource = FakeNow;
  gFakeNow = {};
  gFakeNow.wYear = 2006, gFakeNow.wMonth = 1, gFakeNow.wDay = 15, gFakeNow.wHour = 23, gFakeNow.wMinute = 59;

  AppendMessagesText(0x10, "Quillmarch by KVL, Rev. 7.50J");
  REQUIRE(gMessageWindow != nullptr);
  REQUIRE(gMessageRing != nullptr);
  CHECK(IsWindowVisible(gMessageWindow));
  AppendMessagesText(0, "first line\r\nsecond line   \r\n\r\n");
  AppendMessagesText(0x20, "a redraw is neither stored nor logged");
  std::string longText(300, 'z');
  AppendMessagesText(0, longText.c_str());

  auto records = Records(gMessageRing);
  // One title, two pieces from the second call, nothing for the 0x20 redraw and one long line make
  // four. The empty pieces after "second line" add no record.
  REQUIRE(records.size() == 4);
  CHECK(records[0].kind == MESSAGE_KIND_EMPHASISED);
  CHECK(records[1].text == "first line");
  CHECK(records[2].text == "second line");
  CHECK(records[3].text == std::string(254, 'z')); // only the first 254 characters are kept
  std::string day1 = logFolder + "\\qm060115.log";
  CHECK(ReadFileContents(day1) == "Quillmarch by KVL, Rev. 7.50J\r\nfirst line\r\nsecond line\r\n" + std::string(254, 'z') + "\r\n");

  // After midnight the lines go to the next day's file.
  gFakeNow.wDay = 16, gFakeNow.wHour = 0, gFakeNow.wMinute = 0;
  AppendMessagesText(0, "after midnight");
  CHECK(ReadFileContents(logFolder + "\\qm060116.log") == "after midnight\r\n");
  CHECK(ReadFileContents(day1).find("after midnight") == std::string::npos);

  // With the log off nothing more is written.
  LogFile = 0;
  AppendMessagesText(0, "not logged");
  CHECK(ReadFileContents(logFolder + "\\qm060116.log") == "after midnight\r\n");
  // FakeNow must not stay in force for later tests. The log files go before the folder, because
  // RemoveDirectoryA fails on a folder that is not empty.
  gLocalTimeSource = nullptr;
  DeleteFileA(day1.c_str());
  DeleteFileA((logFolder + "\\qm060116.log").c_str());
  RemoveDirectoryA(logFolder.c_str());
}

// The words come to 10 x 6 + 30 x 7 = 270 characters, above the 254 that are kept. With 16-pixel
// lines the height check needs at least 17 lines (17 x 16 = 272). Reaching "next" shows that the
// walk gets past such a record.
TEST_CASE("Tall wrapped lines in a narrow pane keep their heights and the ring stays walkable") {
  MessagesPaneFixture fixture(60, 500);
  std::string words;
  for (int i = 0; i < 40; i++) words += "word" + std::to_string(i) + " ";
  AppendMessagesText(0, words.c_str());
  AppendMessagesText(0, "next");
  REQUIRE(gMessageRing != nullptr);
  auto records = Records(gMessageRing);
  REQUIRE(records.size() == 2);
  CHECK(records[0].lines * gMessagesView.lineHeight > 256); // taller than a byte of pixels
  CHECK(records[1].text == "next");
}

TEST_CASE("Many lines scroll the pane, enable the scroll bar and keep the newest in view") {
  MessagesPaneFixture fixture(400, 120);
  for (int i = 0; i < 400; i++) AppendMessagesText(i % 5 == 0 ? 0x10 : 0, ("message " + std::to_string(i)).c_str());
  REQUIRE(gMessageRing != nullptr);
  auto records = Records(gMessageRing);
  CHECK(records.back().text == "message 399");
  CHECK(records.front().text != "message 0");
  CHECK(gMessageScrollEnabled == 1);
  // viewBottom equal to write means that the view ends with the newest record.
  CHECK(gMessageRing->viewBottom == gMessageRing->write);
  int minimum = 0, maximum = 0;
  GetScrollRange(gMessageWindow, SB_VERT, &minimum, &maximum);
  CHECK(maximum > 0);
  CHECK(GetScrollPos(gMessageWindow, SB_VERT) == maximum);

  // Scrolling up and then writing a line first jumps back to the newest line.
  SendMessageA(gMessageWindow, WM_VSCROLL, SB_PAGEUP, 0);
  CHECK(gMessageRing->viewBottom != gMessageRing->write);
  CHECK(GetScrollPos(gMessageWindow, SB_VERT) < maximum);
  AppendMessagesText(0, "newest");
  CHECK(gMessageRing->viewBottom == gMessageRing->write);
  UpdateWindow(gMessageWindow); // a repaint redraws through the same path without storing
  CHECK(Records(gMessageRing).back().text == "newest");

  // The thumb goes to the oldest line; a line down passes one record; the
  // bottom code comes back to the newest.
  SendMessageA(gMessageWindow, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
  CHECK(gMessageRing->viewTop == gMessageRing->oldest);
  CHECK(GetScrollPos(gMessageWindow, SB_VERT) == 0);
  SendMessageA(gMessageWindow, WM_VSCROLL, SB_LINEUP, 0); // already at the oldest: nothing moves
  CHECK(gMessageRing->viewTop == gMessageRing->oldest);
  SendMessageA(gMessageWindow, WM_VSCROLL, SB_LINEDOWN, 0);
  CHECK(gMessageRing->viewTop == NextMessageRecord(gMessageRing, gMessageRing->oldest));
  // Positions count pixels from the oldest record: passing a one-line record moves from 0 to one
  // lineHeight.
  CHECK(GetScrollPos(gMessageWindow, SB_VERT) == gMessagesView.lineHeight);
  SendMessageA(gMessageWindow, WM_VSCROLL, SB_BOTTOM, 0);
  CHECK(gMessageRing->viewBottom == gMessageRing->write);

}

// A text is its number, a blank and 40 x 3 = 120 characters, well under the 254 that are kept, so
// narrowing adds lines without any text being cut.
TEST_CASE("Narrowing the pane re-wraps stored lines; widening until all fit disables the scroll bar") {
  MessagesPaneFixture fixture(1200, 120);
  std::string text;
  for (int i = 0; i < 40; i++) text += "w" + std::to_string(i % 10) + " ";
  for (int i = 0; i < 40; i++) AppendMessagesText(0, (std::to_string(i) + " " + text).c_str());
  REQUIRE(gMessageRing != nullptr);
  CHECK(gMessageScrollEnabled == 1);
  auto wide = Records(gMessageRing);
  MoveWindow(gMessageWindow, 0, 0, 300, 120, TRUE);
  auto narrow = Records(gMessageRing);
  REQUIRE(narrow.size() == wide.size());
  for (size_t i = 0; i < wide.size(); i++) CHECK(narrow[i].lines > wide[i].lines);
  MoveWindow(gMessageWindow, 0, 0, 1200, 120, TRUE);
  MoveWindow(gMessageWindow, 0, 0, 1200, 900, TRUE);
  int total = 0;
  for (const auto& r : Records(gMessageRing)) total += r.lines * gMessagesView.lineHeight;
  RECT client;
  GetClientRect(gMessageWindow, &client);
  // A precondition rather than a result: the checks below hold only when the whole text is shorter
  // than the client area.
  REQUIRE(total < client.bottom);
  CHECK(gMessageScrollEnabled == 0);
  CHECK(gMessagesFitWindow == 1);
  CHECK(gMessageRing->viewTop == gMessageRing->oldest);
}

TEST_CASE("Toggling the log file flips the setting and the system-menu check") {
  MessagesPaneFixture fixture;
  AppendMessagesText(0, "x");
  REQUIRE(gMessageWindow != nullptr);
  LogFile = 0;
  REQUIRE(GetSystemMenu(gMessageWindow, FALSE) != nullptr);
  SendMessageA(gMessageWindow, WM_SYSCOMMAND, 44, 0);
  CHECK(LogFile == 1);
  CHECK((GetMenuState(GetSystemMenu(gMessageWindow, FALSE), 44, MF_BYCOMMAND) & MF_CHECKED) != 0);
  ToggleMessageLogFile();
  CHECK(LogFile == 0);
  // GetMenuState answers with all bits set for a missing item, so this check also proves that item
  // 44 exists.
  CHECK((GetMenuState(GetSystemMenu(gMessageWindow, FALSE), 44, MF_BYCOMMAND) & MF_CHECKED) == 0);
}

TEST_CASE("Destroying the pane keeps its rectangle in MessageSize and frees the ring") {
  MessagesPaneFixture fixture(300, 150);
  AppendMessagesText(0, "x");
  REQUIRE(gMessageWindow != nullptr);
  MoveWindow(gMessageWindow, 10, 20, 310, 160, TRUE);
  CHECK(MessageSize[0] == 10);
  CHECK(MessageSize[1] == 20);
  DestroyWindow(gMessageWindow);
  CHECK(gMessageWindow == nullptr);
  CHECK(gMessageRing == nullptr);
  CHECK(MessageSize[2] == 310);
  CHECK(MessageSize[3] == 160);
}
