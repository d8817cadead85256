// The output writer through a recording sink and real destinations: how the
// double buffer cuts the stream into physical writes, the RTL copy beside the
// port stream, memory capture and separation files, the printer-not-ready
// protocol (stall, dialog, stop, destination error; also with a TCP/IP
// printer that stops reading), a named-device file
// port, "LPT1" mapped through the wine prefix (run by the portmap test), and
// a raw Windows printer added to the test prefix whose port writes a file.
#include <winsock.h>
#include <windows.h>
#include <winspool.h>

#include <catch2/catch.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "output/OutputWriter.h"
#include "output/Output.h"
#include "pipeline/SeparationFiles.h"
#include "pipeline/JobFile.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include "shell/TimeTexts.h"
#include "support/RawPrinters.h"
#include "support/LineRecorder.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestFiles.h"
#include "TcpPeer.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// ---- the recording sink ----

struct SinkScript {
  std::vector<Bytes> writes;   // what each successful call took
  int calls = 0;               // every call, stalled or not
  int stallCalls = 0;          // the first calls take nothing
  int stallUntilDialog = 0;    // take nothing while no dialog is shown
  int stopAtCall = 0;          // the operator stops at this call (1-based), 0 never
  int failAtCall = 0;          // the destination fails at this call, 0 never
  uint32_t takeAtMost = 0;     // bytes per call, 0 all
};
// The sink is a plain function without a context argument, so its script and its record live in a
// global, which WriterFixture resets for each test.
SinkScript gSink;

// Stands for the destination. The order of the tests matters: a stop or failure planned for a call
// is dealt with before stalls, and a failing call leaves the written count untouched.
int RecordingSink(const uint8_t* data, uint32_t length, uint32_t* written) {
  ++gSink.calls;
  // The flag is raised from inside the call, as if the operator stopped while the write was under
  // way. That call and later ones then take nothing, so bytes cannot get through after a stop.
  if (gSink.stopAtCall && gSink.calls == gSink.stopAtCall) gStopRequested = 1;
  if (gSink.failAtCall && gSink.calls == gSink.failAtCall) return WRITE_FAILED;
  if (gSink.calls <= gSink.stallCalls || (gSink.stallUntilDialog && !gPrinterErrorDialog) ||
      (gSink.stopAtCall && gSink.calls >= gSink.stopAtCall)) {
    *written = 0;
    return WRITE_STALLED;
  }
  // With takeAtMost 7 and a length of 64 this takes 7, and the writer has to offer the other 57
  // again.
  uint32_t n = gSink.takeAtMost && gSink.takeAtMost < length ? gSink.takeAtMost : length;
  // The bytes are copied because the writer refills its buffers after the call.
  gSink.writes.push_back(Bytes(data, data + n));
  *written = n;
  return WRITE_PROGRESS;
}

Bytes Joined(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The term i >> 7 makes blocks 256 bytes apart differ: with seed 1 byte 0 is 17 and byte 256 is
// 19. The seed shifts the values by 17, so pieces of different writes can be told apart.
Bytes Pattern(size_t count, unsigned seed) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = (uint8_t)((i * 131 + seed * 17 + (i >> 7)) & 0xFF);
  return bytes;
}

// ---- the fake main window: records commands 59 and 60 ----

std::vector<WPARAM> gCommands;
// Holds -1 until a dialog is asked for, so that a dialog after zero retries can be told from none.
int gRetryCountAtDialog = -1;
DWORD gFakeTick = 0;
// Time moves on by 100 with each reading and not by itself, so a time-out depends on how often the
// writer looks at the clock and not on the speed of the machine.
DWORD FakeTick() { return gFakeTick += 100; }

// Plays the main window's part in the stall protocol. The writer asks for the dialog by command,
// and gPrinterErrorDialog, which is set and cleared here, is what RecordingSink watches to end a
// stall.
LRESULT CALLBACK FakeMainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    gCommands.push_back(LOWORD(wParam));
    // A repeated request is recorded but changes nothing while the dialog is up, so the retry
    // count kept is that of the moment it first appeared.
    if (LOWORD(wParam) == CMD_SHOW_PRINTER_ERROR && !gPrinterErrorDialog) {
      gPrinterErrorDialog = window; // stands for the dialog
      gRetryCountAtDialog = gOutputPortState.retryCount;
    }
    if (LOWORD(wParam) == CMD_CLOSE_PRINTER_ERROR) gPrinterErrorDialog = nullptr;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateFakeMainWindow() {
  static ATOM atom = 0;
  // The class is registered once per process, since a second registration under the same name
  // would fail. The window can be created and destroyed many times.
  if (!atom) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = FakeMainProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "QMWriterTestMain";
    atom = RegisterClassA(&windowClass);
  }
  return CreateWindowA("QMWriterTestMain", "", 0, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// ---- files ----

// The tests' folder below the build folder (no trailing backslash).
std::string TestFolder() {
  std::string folder = BuildPath("writer-tests");
  // The result is ignored because the folder may exist from an earlier run.
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

void WriteWhole(const std::string& path, const Bytes& bytes) {
  REQUIRE(WriteFileContents(path, std::string(bytes.begin(), bytes.end())));
}

// Opens name in the tests' folder as the RTL copy file; its path.
std::string OpenRtlCopy(const char* name) {
  std::string path = TestFolder() + "\\" + name;
  // CREATE_ALWAYS drops the contents of an earlier run. The file is opened without sharing, so a
  // test must call CloseRtlCopy before it reads the file back.
  gRtlCopyFile = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  REQUIRE(gRtlCopyFile != INVALID_HANDLE_VALUE);
  return path;
}

void CloseRtlCopy() {
  CloseHandle(gRtlCopyFile);
  // The global is reset along with the close, so that closing the port later does not close the
  // same handle again.
  gRtlCopyFile = INVALID_HANDLE_VALUE;
}

// ---- the fixture: small buffers, "None" port, a sink standing for the destination ----

struct WriterFixture {
  // These initialisers run before the constructor body, so they hold the values from before the
  // test.
  unsigned char* savedBuffers = gOutputBuffers;
  int savedSize = gOutputBufferSize;
  int16_t savedLpt = LPT, savedWriteRtl = WriteRTL;
  HWND savedMain = gMainWindow;
  std::vector<unsigned char> buffers;
  // The recorders are members, so they work from before the port is opened until after the
  // destructor body has closed it.
  MessageBoxRecorder boxes;
  LineRecorder lines;

  explicit WriterFixture(int bufferSize = 16) {
    // The two halves of the double buffer lie in one block. The filler 0xEE makes bytes that were
    // never written stand out if they reach the destination.
    buffers.assign(2 * (size_t)bufferSize, 0xEE);
    gOutputBuffers = buffers.data();
    gOutputBufferSize = bufferSize;
    LPT = PORT_SETTING_BASE + PORT_NONE;
    WriteRTL = 0;
    gRtlCopyWritten = gRtlFileOnly = 0;
    gSeparationOutputFlags = 0;
    gStopRequested = 0;
    gJobRecord = JobRecord();
    gJobHeader = JobHeader();
    gSink = SinkScript();
    gCommands.clear();
    gRetryCountAtDialog = -1;
    gOutputRetryWaitMs = 0;
    char error[64];
    // The buffers and settings must be in place before this call, which sets up the buffer state
    // from them. The port "None" opens no destination, so the handle stays free for the false one
    // below.
    REQUIRE(OpenOutputPort(error, sizeof error) == 0);
    gOutputHandle = (HANDLE)0x4242; // any open handle: the sink takes the writes
    gOutputSink = RecordingSink;
  }
  ~WriterFixture() {
    // The sink and the false handle go first, so that closing the port never passes 0x4242 to
    // Windows.
    gOutputSink = nullptr;
    if (gOutputHandle == (HANDLE)0x4242) gOutputHandle = 0;
    CloseOutputPort(1);
    // The old buffers come back only after the port is closed. The vector behind the test buffers
    // is freed once this destructor body ends, so the global must not point into it by then.
    gOutputBuffers = savedBuffers;
    gOutputBufferSize = savedSize;
    LPT = savedLpt;
    WriteRTL = savedWriteRtl;
    gRtlCopyWritten = gRtlFileOnly = 0;
    gStopRequested = 0;
    gTickCountSource = nullptr;
    gPrinterErrorDialog = nullptr;
    gOutputRetryWaitMs = 20;
    // The window is destroyed only if the test made its own. The real main window, if there is
    // one, is left alone.
    if (gMainWindow != savedMain) {
      DestroyWindow(gMainWindow);
      gMainWindow = savedMain;
    }
  }
  int Write(const Bytes& bytes, uint32_t flags = OUTPUT_TO_PORT) {
    return WriteOutputBytes(gOutputHandle, bytes.data(), (uint32_t)bytes.size(), flags);
  }
  // Call this after construction: the time-out is a field of the port state that the constructor
  // has just opened.
  void UseFakeMainWindowAndClock(int stallTimeoutTicks) {
    gMainWindow = CreateFakeMainWindow();
    gTickCountSource = FakeTick;
    gOutputPortState.stallTimeout = stallTimeoutTicks;
  }
};

} // namespace

TEST_CASE("the double buffer writes whole buffers only when one fills") {
  struct Row {
    const char* name;
    std::vector<size_t> writes;        // lengths handed to the writer in turn
    std::vector<size_t> physical;      // lengths the destination sees
    int freeAfter;                     // free bytes of the active buffer at the end
  } rows[] = {
      {"smaller than the free space", {5}, {}, 11},
      {"one byte short of the free space", {15}, {}, 1},
      {"exactly the free space", {16}, {16}, 16},
      {"filling the free space in two writes", {5, 11}, {16}, 16},
      {"two and a half buffers", {40}, {16, 16}, 8},
      {"a tail, then more than two buffers", {5, 40}, {16, 16}, 3},
      {"just over two buffers", {33}, {16, 16}, 15},
  };
  for (const Row& row : rows) {
    INFO(row.name);
    // A new fixture for each row starts with empty buffers and an empty record.
    WriterFixture fixture(16);
    Bytes stream;
    unsigned seed = 1;
    for (size_t length : row.writes) {
      Bytes part = Pattern(length, seed++);
      stream.insert(stream.end(), part.begin(), part.end());
      REQUIRE(fixture.Write(part) == 0);
    }
    std::vector<size_t> physical;
    for (const Bytes& write : gSink.writes) physical.push_back(write.size());
    CHECK(physical == row.physical);
    CHECK(gOutputPortState.freeBytes == row.freeAfter);
    // The flush sends the rest: the destination then holds the stream as written.
    REQUIRE(FlushOutputBuffer() == 0);
    CHECK(gOutputPortState.freeBytes == 16);
    CHECK(Joined(gSink.writes) == stream);
  }
}

TEST_CASE("a destination taking a few bytes per call still receives the stream in order") {
  WriterFixture fixture(64);
  // One buffer of 64 bytes needs ten calls, nine of 7 bytes and one of 1, and the next buffer must
  // not overtake its remainder.
  gSink.takeAtMost = 7;
  Bytes stream = Pattern(1000, 3);
  REQUIRE(fixture.Write(stream) == 0);
  REQUIRE(FlushOutputBuffer() == 0);
  CHECK(Joined(gSink.writes) == stream);
  for (const Bytes& write : gSink.writes) CHECK(write.size() <= 7);
}

TEST_CASE("without output buffers every write goes straight to the destination") {
  WriterFixture fixture(16);
  gOutputBuffers = nullptr;
  gOutputBufferSize = 0;
  char error[64];
  // The port is opened again because the buffer setup is made on opening. The sink and false
  // handle are taken away meanwhile and put back afterwards.
  gOutputSink = nullptr;
  gOutputHandle = 0;
  REQUIRE(OpenOutputPort(error, sizeof error) == 0);
  gOutputHandle = (HANDLE)0x4242;
  gOutputSink = RecordingSink;
  Bytes bytes = Pattern(40, 1);
  REQUIRE(fixture.Write(bytes) == 0);
  CHECK(Joined(gSink.writes) == bytes);
  CHECK(FlushOutputBuffer() == 0);
  // With no buffer there is nothing to flush, so the one direct write remains the only one.
  CHECK(gSink.writes.size() == 1);
}

TEST_CASE("an unbuffered write goes straight to the destination in pieces of at most 16 MB") {
  WriterFixture fixture(16);
  Bytes head = Pattern(5, 1);
  REQUIRE(fixture.Write(head) == 0); // stays buffered
  Bytes big = Pattern(16777216 + 1000, 2);
  // This write passes the buffer by: the 5 bytes written before it stay behind and would reach the
  // destination after it. A caller that needs the order kept has to flush first.
  REQUIRE(fixture.Write(big, OUTPUT_TO_PORT | OUTPUT_UNBUFFERED) == 0);
  REQUIRE(gSink.writes.size() == 2);
  CHECK(gSink.writes[0].size() == 16777216);
  CHECK(gSink.writes[1].size() == 1000);
  CHECK(Joined(gSink.writes) == big);
  // The 5 buffered bytes are still there: 16 - 5 = 11.
  CHECK(gOutputPortState.freeBytes == 11);
}

TEST_CASE("the RTL copy file receives the same bytes as the port") {
  WriterFixture fixture(32);
  std::string path = OpenRtlCopy("copy.rtl");
  WriteRTL = 1;
  Bytes portOnly = Pattern(9, 99);
  // The lengths lie around the buffer size of 32, where an error in cutting the stream would show,
  // and include an empty write, which must succeed and add nothing.
  size_t lengths[] = {1, 31, 32, 33, 0, 100, 7, 64, 5};
  unsigned seed = 10;
  for (size_t length : lengths) REQUIRE(fixture.Write(Pattern(length, seed++)) == 0);
  // Bytes marked for the port alone, and the unbuffered flush, stay out of the copy.
  REQUIRE(fixture.Write(portOnly, OUTPUT_TO_PORT | OUTPUT_NO_RTL_COPY) == 0);
  REQUIRE(FlushOutputBuffer() == 0);
  CloseRtlCopy();
  Bytes port = Joined(gSink.writes), copy = ReadFileBytes(path);
  REQUIRE(port.size() == copy.size() + portOnly.size());
  // The bytes for the port alone were written last, so they are the tail of the port stream and
  // what comes before them must be the copy.
  CHECK(Bytes(port.begin(), port.end() - portOnly.size()) == copy);
  CHECK(Bytes(port.end() - portOnly.size(), port.end()) == portOnly);
}

TEST_CASE("without an open destination the port bytes vanish but the copy is written") {
  WriterFixture fixture(16);
  std::string path = OpenRtlCopy("nohandle.rtl");
  // WriteRTL is 0 here, so the copy is written on the strength of this flag.
  gRtlCopyWritten = 1;
  Bytes bytes = Pattern(50, 4);
  // The handle passed is 0 and not the false one in gOutputHandle. Fifty bytes would fill the
  // buffer three times, so a sink that was not called shows that the port part was dropped and not
  // merely buffered.
  REQUIRE(WriteOutputBytes(0, bytes.data(), (uint32_t)bytes.size(), OUTPUT_TO_PORT) == 0);
  CloseRtlCopy();
  CHECK(gSink.calls == 0);
  CHECK(ReadFileBytes(path) == bytes);
}

TEST_CASE("port \"None\" with WriteRTL names the copy after the job and receives every byte") {
  WriterFixture fixture(16);
  // The fixture's port is given up first, with the sink and false handle removed, so that this
  // test can open its own.
  gOutputSink = nullptr;
  gOutputHandle = 0;
  CloseOutputPort(1);
  std::string folder = TestFolder() + "\\rtlout";
  CreateDirectoryA(folder.c_str(), nullptr);
  // A file left by an earlier run would make the writer choose another name.
  DeleteFileA((folder + "\\poster.rtl").c_str());
  char savedOut[256];
  lstrcpynA(savedOut, OutputDirectory, sizeof savedOut);
  lstrcpynA(OutputDirectory, folder.c_str(), sizeof OutputDirectory);
  lstrcpynA(gJobFilePath, "C:\\Jobs\\Poster.ps", sizeof gJobFilePath);
  lstrcpynA(gJobFileTitle, "Poster.ps", sizeof gJobFileTitle);
  WriteRTL = 1;
  char error[64] = "x";
  REQUIRE(OpenOutputPort(error, sizeof error) == 0);
  CHECK(error[0] == 0);
  CHECK(gOutputHandle == 0);
  std::string expected = folder + "\\poster.rtl";
  // The expected path is lowered as a whole, folder included, as the writer reports it in lower
  // case.
  CharLowerA(&expected[0]);
  CHECK(std::string(gRtlFilePath) == expected);
  REQUIRE(!fixture.lines.lines.empty());
  CHECK(fixture.lines.lines.back().text == "RTL file: " + expected);
  CHECK(fixture.lines.lines.back().flags == 0x10);
  Bytes bytes = Pattern(70, 5);
  REQUIRE(WriteOutputBytes(gOutputHandle, bytes.data(), (uint32_t)bytes.size(), OUTPUT_TO_PORT) == 0);
  REQUIRE(SendPrinterReset(gOutputHandle) == 0);
  REQUIRE(FlushOutputBuffer() == 0);
  CloseOutputPort(1);
  Bytes want = bytes;
  // SendPrinterReset adds the two bytes ESC and E, and they pass through the copy like any other
  // output.
  want.push_back(0x1B);
  want.push_back('E');
  CHECK(ReadFileBytes(expected) == want);
  CHECK(gRtlCopyFile == INVALID_HANDLE_VALUE);
  // A second output of the same job does not overwrite the first copy.
  REQUIRE(OpenOutputPort(error, sizeof error) == 0);
  CHECK(std::string(gRtlFilePath) != expected);
  CloseOutputPort(1);
  lstrcpynA(OutputDirectory, savedOut, sizeof OutputDirectory);
}

TEST_CASE("a copy or separation write that fails says so once and stops the print") {
  WriterFixture fixture(16);
  std::string path = TestFolder() + "\\readonly.rtl";
  WriteWhole(path, Bytes());
  // The file is opened for reading, so Windows refuses each write to it.
  gRtlCopyFile = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  REQUIRE(gRtlCopyFile != INVALID_HANDLE_VALUE);
  WriteRTL = 1;
  CHECK(fixture.Write(Pattern(4, 1)) == 1);
  REQUIRE(fixture.boxes.boxes.size() == 1);
  CHECK(fixture.boxes.boxes[0].textId == IDS_WRITE_ERROR);
  CHECK(fixture.boxes.boxes[0].captionId == 100);
  CHECK(fixture.boxes.boxes[0].extraText == " - Cancelling print");
  CHECK(fixture.boxes.boxes[0].type == MB_ICONWARNING);
  CHECK(gStopRequested == 1);
  // With the stop flag already set, no further box.
  CHECK(fixture.Write(Pattern(4, 2)) == 1);
  CHECK(fixture.boxes.boxes.size() == 1);
  CloseRtlCopy();

  // Separations: the indexed file is not open.
  gStopRequested = 0;
  gSeparationIndex = 1;
  for (HANDLE& file : gSeparationFiles) file = 0;
  // The RTL copy is left out because its file has just been closed while WriteRTL is still 1.
  CHECK(fixture.Write(Pattern(4, 3), OUTPUT_TO_SEPARATIONS | OUTPUT_NO_RTL_COPY) == 1);
  CHECK(fixture.boxes.boxes.size() == 2);
  gSeparationIndex = 64;
}

TEST_CASE("separation bytes reach the current separation file") {
  WriterFixture fixture(16);
  std::string path = TestFolder() + "\\cyan separation.rtl";
  gSeparationFiles[0] = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  REQUIRE(gSeparationFiles[0] != INVALID_HANDLE_VALUE);
  gSeparationIndex = 0;
  // The flag makes SendPrinterReset write to the separation file as well as to the port.
  gSeparationOutputFlags = 1;
  Bytes bytes = Pattern(20, 6);
  REQUIRE(fixture.Write(bytes, OUTPUT_TO_SEPARATIONS | OUTPUT_NO_RTL_COPY) == 0);
  REQUIRE(SendPrinterReset(gOutputHandle) == 0);
  CloseHandle(gSeparationFiles[0]);
  gSeparationFiles[0] = 0;
  gSeparationIndex = 64;
  gSeparationOutputFlags = 0;
  Bytes want = bytes;
  want.push_back(0x1B);
  want.push_back('E');
  CHECK(ReadFileBytes(path) == want);
  // The 20 bytes would have filled the 16-byte buffer and called the sink had they gone to the
  // port too. Just the two reset bytes did.
  CHECK(gSink.calls == 0); // still buffered for the port
}

TEST_CASE("memory capture appends until the area is full, then fails without a message") {
  WriterFixture fixture(16);
  uint8_t area[10];
  OutputMemoryCapture& memory = gOutputPortState.capture;
  // Capture starts with both pointers at the beginning of the area. The state points to a local
  // array, so it is cleared at the end of the test.
  memory.start = memory.write = area;
  memory.capacity = sizeof area;
  memory.used = 0;
  Bytes first = Pattern(6, 1);
  // When both flags are given the memory takes the bytes and the port gets none, as the free count
  // below confirms.
  REQUIRE(fixture.Write(first, OUTPUT_TO_MEMORY | OUTPUT_TO_PORT) == 0);
  CHECK(Bytes(area, area + 6) == first);
  CHECK(fixture.Write(Pattern(6, 2), OUTPUT_TO_MEMORY) == 1);
  // The count goes on past the capacity of 10 to 6 + 6 = 12, while the write pointer stays at 6.
  // The second piece is refused whole and not cut to the 4 bytes that would fit.
  CHECK(memory.used == 12);
  CHECK(memory.write == area + 6);
  CHECK(fixture.boxes.boxes.empty());
  CHECK(gSink.calls == 0);
  CHECK(gOutputPortState.freeBytes == 16); // nothing went to the port buffer
  memory = OutputMemoryCapture();
}

TEST_CASE("a stalled destination is retried, the dialog asked for after the time-out and closed on progress") {
  struct Row {
    const char* name;
    bool printerReady;
    int retriesBeforeDialog;
  } rows[] = {{"an ordinary job", false, 0}, {"a printer-ready job", true, 2}};
  for (const Row& row : rows) {
    INFO(row.name);
    WriterFixture fixture(16);
    fixture.UseFakeMainWindowAndClock(3);
    // This comes after the fixture, whose constructor resets the job record.
    if (row.printerReady) gJobRecord.kind = JOB_PRINTER_READY;
    // The sink and the window depend on each other: nothing is taken until the writer has asked
    // for the dialog, so a writer that never asks would not get past this write.
    gSink.stallUntilDialog = 1;
    Bytes bytes = Pattern(16, 7);
    REQUIRE(fixture.Write(bytes) == 0);
    CHECK(Joined(gSink.writes) == bytes);
    REQUIRE(gCommands.size() == 2);
    CHECK(gCommands[0] == CMD_SHOW_PRINTER_ERROR);
    CHECK(gCommands[1] == CMD_CLOSE_PRINTER_ERROR);
    // An ordinary job asks for the dialog with the retry count still at 0, a printer-ready job
    // with the count at 2.
    CHECK(gRetryCountAtDialog == row.retriesBeforeDialog);
    CHECK(gPrinterErrorDialog == nullptr);
    CHECK(gOutputPortState.retryCount == 0);
    CHECK(fixture.boxes.boxes.empty());
  }
}

TEST_CASE("a stop request ends the retries at once and drops the rest") {
  struct Row {
    const char* name;
    bool dialogFirst; // the printer dialog is up when the operator stops
  } rows[] = {{"stopped while retrying silently", false}, {"Cancel Print in the printer dialog", true}};
  for (const Row& row : rows) {
    INFO(row.name);
    WriterFixture fixture(16);
    // The clock gains 100 with each reading. A time-out of 1 brings the dialog up well before the
    // stop at call 8, and one of 100000 is not reached in the three calls of the other case.
    fixture.UseFakeMainWindowAndClock(row.dialogFirst ? 1 : 100000);
    gSink.stallCalls = 1000;
    gSink.stopAtCall = row.dialogFirst ? 8 : 3;
    gOutputRetryWaitMs = 50; // a real wait: the stop must not sit it out
    // The real clock is used here and not the fake one, as the check is about time that truly
    // passes.
    DWORD start = GetTickCount();
    CHECK(fixture.Write(Pattern(40, 8)) == 1);
    CHECK(GetTickCount() - start < 2000);
    CHECK(gSink.calls == gSink.stopAtCall); // no try after the stop
    CHECK(gSink.writes.empty());
    CHECK(gStopRequested == 1);
    CHECK(fixture.boxes.boxes.empty()); // a stop is no write error
    // The cancelled flag tells a stop made with the dialog up from one made while retrying
    // silently.
    CHECK(gPrinterErrorCancelled == (row.dialogFirst ? 1 : 0));
    if (row.dialogFirst) {
      REQUIRE(!gCommands.empty());
      CHECK(gCommands.back() == CMD_CLOSE_PRINTER_ERROR);
    } else {
      CHECK(gCommands.empty());
    }
  }
}

TEST_CASE("a destination error fails the write instead of retrying for ever") {
  WriterFixture fixture(16);
  fixture.UseFakeMainWindowAndClock(3);
  gSink.failAtCall = 1;
  CHECK(fixture.Write(Pattern(16, 9)) == 1);
  CHECK(gSink.calls == 1);
  CHECK(gCommands.empty());
  REQUIRE(fixture.boxes.boxes.size() == 1);
  CHECK(fixture.boxes.boxes[0].textId == IDS_WRITE_ERROR);
  CHECK(fixture.boxes.boxes[0].extraText == " - Cancelling print");
  bool lineSeen = false;
  for (const RecordedLine& line : fixture.lines.lines)
    lineSeen = lineSeen || line.text.find("The printer port refused the data") == 0;
  CHECK(lineSeen);
  // Later port writes of the same output fail at once, without another box.
  gStopRequested = 0;
  CHECK(fixture.Write(Pattern(32, 10)) == 1);
  CHECK(gSink.calls == 1);
  // Five bytes fit into the buffer and need no physical write, so the failure is not noticed until
  // the flush.
  CHECK(fixture.Write(Pattern(5, 11)) == 0); // only buffered
  CHECK(FlushOutputBuffer() == 1);
  CHECK(gSink.calls == 1);
}

TEST_CASE("a real destination failure (a closed handle) is an error, not a stall") {
  WriterFixture fixture(16);
  gOutputSink = nullptr;
  std::string path = TestFolder() + "\\closed.prn";
  WriteWhole(path, Bytes());
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  REQUIRE(file != INVALID_HANDLE_VALUE);
  gOutputHandle = file; // opened for reading: every write is refused
  DWORD start = GetTickCount();
  CHECK(fixture.Write(Pattern(16, 1)) == 1);
  CHECK(GetTickCount() - start < 2000);
  CHECK(fixture.boxes.boxes.size() == 1);
  CloseHandle(file);
  // The destructor clears only the false handle, so this closed one must be cleared here.
  gOutputHandle = 0;
}

TEST_CASE("a named-device slot opens its device by name: a file port") {
  WriterFixture fixture(16);
  gOutputSink = nullptr;
  gOutputHandle = 0;
  CloseOutputPort(1);
  const char* device = "C:\\qmwriter_port.prn";
  PrinterPortRecord saved = gPrinterPorts[4];
  int16_t savedCount = gHighSpeedPortCount;
  gPrinterPorts[4] = PrinterPortRecord();
  gPrinterPorts[4].flags = PORTREC_NAMED_DEVICE | PORTREC_ECP;
  lstrcpynA(gPrinterPorts[4].deviceName, device, sizeof gPrinterPorts[4].deviceName);
  // The count makes the first high-speed slot a configured one. Record 4 is the one that this port
  // setting opens.
  gHighSpeedPortCount = 1;
  LPT = PORT_SETTING_BASE + PORT_HIGH_SPEED_1;

  DeleteFileA(device);
  char error[80] = "";
  CHECK(OpenOutputPort(error, sizeof error) == 1); // the device must exist
  CHECK(std::string(error) == "\nPort already open or unavailable");

  // The device is opened without being cut to zero length. After 21 bytes are written, the 30-byte
  // file still has its length and its last 9 old bytes.
  WriteWhole(device, Pattern(30, 1)); // the old contents are kept past what is written
  REQUIRE(OpenOutputPort(error, sizeof error) == 0);
  CHECK(gOutputHandle != 0);
  CHECK(gOutputPortState.namedDevice == 1);
  REQUIRE(!fixture.lines.lines.empty());
  CHECK(fixture.lines.lines.back().text == "Printer accepts ECP mode");
  Bytes bytes = Pattern(21, 2);
  REQUIRE(WriteOutputBytes(gOutputHandle, bytes.data(), (uint32_t)bytes.size(), OUTPUT_TO_PORT) == 0);
  REQUIRE(FlushOutputBuffer() == 0);
  CloseOutputPort(1);
  CHECK(gOutputHandle == 0);
  Bytes got = ReadFileBytes(device);
  REQUIRE(got.size() == 30);
  CHECK(Bytes(got.begin(), got.begin() + 21) == bytes);
  DeleteFileA(device);

  // A slot past the configured high-speed ports is the TCP/IP printer: none configured.
  gHighSpeedPortCount = 0;
  CHECK(OpenOutputPort(error, sizeof error) == 1);
  CHECK(fixture.boxes.Saw(IDS_TCPIP_PORT_INVALID));
  gPrinterPorts[4] = saved;
  gHighSpeedPortCount = savedCount;
}

// ---- LPT1 through the wine prefix: run by tests/tools/portmap with the mapping made ----

TEST_CASE("LPT1 mapped to a file in the wine prefix receives the port stream", "[.lpt-mapped]") {
  // The dot in the tag hides this test from a normal run, as it needs the mapping and this
  // variable.
  const char* target = getenv("QM_LPT1_FILE"); // Unix path the prefix's lpt1 links to
  REQUIRE(target);
  // Wine shows the root of the Unix file system as drive Z:, so the variable must hold an absolute
  // path.
  std::string path = std::string("Z:") + target;
  WriterFixture fixture(64);
  gOutputSink = nullptr;
  gOutputHandle = 0;
  CloseOutputPort(1);
  LPT = PORT_SETTING_BASE + PORT_LPT1;
  char error[80] = "x";
  REQUIRE(OpenOutputPort(error, sizeof error) == 0);
  CHECK(error[0] == 0);
  Bytes bytes = Pattern(1000, 11);
  REQUIRE(WriteOutputBytes(gOutputHandle, bytes.data(), (uint32_t)bytes.size(), OUTPUT_TO_PORT) == 0);
  REQUIRE(SendPrinterReset(gOutputHandle) == 0);
  // The close flushes what the active buffer still holds.
  CloseOutputPort(0);
  bytes.push_back(0x1B);
  bytes.push_back('E');
  CHECK(ReadFileBytes(path) == bytes);
}

// This test is hidden too, since it holds only for a prefix without the mapping that the test
// above needs.
TEST_CASE("LPT1 that the wine prefix does not map cannot be opened", "[.lpt-unmapped]") {
  WriterFixture fixture(64);
  gOutputSink = nullptr;
  gOutputHandle = 0;
  CloseOutputPort(1);
  LPT = PORT_SETTING_BASE + PORT_LPT1;
  char error[80] = "";
  CHECK(OpenOutputPort(error, sizeof error) == 1);
  CHECK(std::string(error) == "\nPort already open or unavailable");
  CHECK(gOutputHandle == 0);
}

// ---- a raw Windows printer in the test prefix ----

namespace {

const char* kTestPrinter = "QM Writer Raw Test";
const char* kTestPort = "LPR:qmwritertest";

} // namespace

TEST_CASE("an installed Windows printer takes the stream raw through the spooler") {
  const char* build = getenv("QM_BUILD_DIR");
  REQUIRE(build);
  std::string unixPath = std::string(build) + "/writer-tests/spooled.prn";
  std::string path = "Z:" + unixPath;
  // Called just to create the folder, as the printer port writes its file there.
  TestFolder();
  // An old file could otherwise be taken for the output of this run.
  DeleteFileA(path.c_str());
  REQUIRE(AddRawTestPrinter(kTestPrinter, kTestPort, unixPath));

  WriterFixture fixture(64);
  gOutputSink = nullptr;
  gOutputHandle = 0;
  CloseOutputPort(1);
  // The printer must be added before the list is made, because the port setting is built from its
  // index in this list.
  ListWindowsPrinters();
  int index = -1;
  for (int i = 0; i < gWindowsPrinterAtomCount; ++i) {
    char name[256];
    if (GetAtomNameA((ATOM)gWindowsPrinterAtoms[i], name, sizeof name) && lstrcmpiA(name, kTestPrinter) == 0) index = i;
  }
  REQUIRE(index >= 0);
  char text[128] = "Sending to spooled queue";
  AppendPrinterNameToText(index, text, sizeof text);
  CHECK(std::string(text) == std::string("Sending to spooled queue - \"") + kTestPrinter + "\"");
  char cut[12] = "Sending";
  AppendPrinterNameToText(index, cut, sizeof cut);
  // The text is cut to fit: 11 characters and the closing zero fill the 12 bytes of the buffer.
  CHECK(std::string(cut) == "Sending - \"");

  LPT = (int16_t)(PORT_SETTING_BASE + PORT_WINDOWS_FIRST + index);
  lstrcpynA(gJobFileTitle, "Spooled job", sizeof gJobFileTitle);
  char error[80] = "x";
  REQUIRE(OpenOutputPort(error, sizeof error) == 0);
  CHECK(gOutputPortState.windowsPrinter == 1);
  Bytes bytes = Pattern(300, 12);
  REQUIRE(WriteOutputBytes(gOutputHandle, bytes.data(), (uint32_t)bytes.size(), OUTPUT_TO_PORT) == 0);
  REQUIRE(SendPrinterReset(gOutputHandle) == 0);
  // The close flushes what the active buffer still holds.
  CloseOutputPort(0);
  bytes.push_back(0x1B);
  bytes.push_back('E');
  Bytes got;
  // The spooler writes the file in its own time after the close, so the test looks again every 50
  // ms for about 5 seconds and stops early once the length is reached.
  for (int wait = 0; wait < 100 && got.size() < bytes.size(); ++wait, Sleep(50)) got = ReadFileBytes(path);
  CHECK(got == bytes);

  // A listed index whose printer is gone fails with the port message and its name.
  LPT = (int16_t)(PORT_SETTING_BASE + PORT_WINDOWS_FIRST + gWindowsPrinterAtomCount);
  CHECK(OpenOutputPort(error, sizeof error) == 1);
  CHECK(std::string(error) == "\nPort already open or unavailable");
  RemoveRawTestPrinter(kTestPrinter);
}

TEST_CASE("a TCP/IP printer that stops reading gets the dialog, and the stream completes when it reads again") {
  WriterFixture fixture(65536);
  fixture.UseFakeMainWindowAndClock(3);
  TcpPeer peer(0, 5, 2048);
  REQUIRE(peer.port);
  // The peer is told to pause before it starts, so it cannot read anything before the writer has
  // stalled.
  peer.paused = 1;
  // The dialog is the signal to read again, which ties the end of the stall to the writer's
  // request and not to a delay.
  peer.resumeWhen = [] { return gPrinterErrorDialog != nullptr; };
  peer.Start();
  PrinterPortRecord savedRecord = gPrinterPorts[PORT_TCPIP];
  int16_t savedCount = gTcpIpPortCount;
  gPrinterPorts[PORT_TCPIP] = PrinterPortRecord();
  gPrinterPorts[PORT_TCPIP].flags = PORTREC_TCPIP_ADDRESS;
  gPrinterPorts[PORT_TCPIP].useOwnPort = 1;
  gPrinterPorts[PORT_TCPIP].tcpPort = peer.port;
  gPrinterPorts[PORT_TCPIP].address = htonl(INADDR_LOOPBACK);
  gTcpIpPortCount = 1;
  gOutputSink = nullptr;
  // The TCP/IP port is opened directly and not through OpenOutputPort, so the flag that marks the
  // output as TCP/IP has to be set by hand below.
  gOutputHandle = OpenTcpIpPort(0);
  REQUIRE(gOutputHandle == (HANDLE)2);
  gOutputPortState.tcpIp = 1;
  // The 8 MB are 128 full buffers, far more than the socket is meant to hold while the peer does
  // not read, so the sending must stall.
  Bytes bytes = Pattern(8 << 20, 3);
  CHECK(fixture.Write(bytes) == 0);
  CHECK(FlushOutputBuffer() == 0);
  // The connection is closed before waiting for the peer, which can tell the end of the stream by
  // the close.
  CloseTcpIpPort(2);
  gOutputPortState.tcpIp = 0;
  gOutputHandle = 0;
  REQUIRE(peer.WaitDone(10000));
  REQUIRE(peer.connections.size() == 1);
  CHECK(peer.connections[0] == bytes);
  // The dialog is asked for while the printer reads nothing and closed once it reads.
  REQUIRE(gCommands.size() >= 2);
  CHECK(gCommands[0] == CMD_SHOW_PRINTER_ERROR);
  CHECK(gCommands[1] == CMD_CLOSE_PRINTER_ERROR);
  // More than one stall may happen, depending on timing, so the test asks for pairs of show and
  // close and not for exactly two commands.
  CHECK(gCommands.size() % 2 == 0);
  CHECK(gPrinterErrorDialog == nullptr);
  CHECK(fixture.boxes.boxes.empty());
  gPrinterPorts[PORT_TCPIP] = savedRecord;
  gTcpIpPortCount = savedCount;
}
