// The spooler's gathered layout, driven by the tick seam: the flush rules as
// a table, deferring (plain and as pending layout files), 40 deferred files
// forcing a flush, save-only flushes into numbered files, a flush printed
// through the print request, the processed list, queue scaling, re-pointing
// to rendered outputs, the error move and layout items read from hot folders.
#include <catch2/catch.hpp>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "layout/LayoutFile.h"
#include "layout/LayoutModel.h"
#include "pipeline/WorkerThreads.h"
#include "queue/JobLists.h"
#include "queue/Queue.h"
#include "queue/SpoolLayout.h"
#include "QueueFixture.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/SpoolerFile.h"
#include "shell/TimeTexts.h"
#include "support/LineRecorder.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestFiles.h"

namespace {
// It moves forward and is not put back between tests, so elapsed time is always measured from a
// queue's startTick.
DWORD gNow = 5000000; // the tick count the seam gives
DWORD ReadNow() { return gNow; }

// One queue (its folders scratch folders), an empty layout (QueueLayout),
// the RIP on and a spooler pass running.
struct Gathering {
  SpoolQueue records[2]{};
  SpoolQueue* queue = &records[0];
  SpoolQueue* savedQueues;
  short savedCount;
  int savedCurrent;
  std::string folder, done, error, outside, layoutFile;
  // As a member it is built before the constructor body runs and destroyed after the destructor
  // body, so the queue's cleanup still has a layout to work on.
  QueueLayout layout;
  LineRecorder lines;
  MessageBoxRecorder boxes;

  Gathering() {
    savedQueues = gSpoolQueues, savedCount = gSpoolQueueCount, savedCurrent = gCurrentSpoolQueue;
    gSpoolQueues = records, gSpoolQueueCount = 1, gCurrentSpoolQueue = 0;
    folder = MakeScratchFolder("hot");
    done = folder + "Done\\";
    error = folder + "Error\\";
    outside = MakeScratchFolder("out");
    CreateDirectoryA(done.c_str(), nullptr);
    CreateDirectoryA(error.c_str(), nullptr);
    queue->texts[QUEUE_MONITORED_FOLDER] = AddAtomA(folder.c_str());
    queue->texts[QUEUE_DONE_FOLDER] = AddAtomA(done.c_str());
    queue->texts[QUEUE_ERROR_FOLDER] = AddAtomA(error.c_str());
    queue->options = QUEUE_LAYOUT_FILES;
    layoutFile = folder + "SPOOLER.qlf";

    gTickCountSource = ReadNow;
    gSpoolerEnabled = 1;
    // No spooler thread is started: the flag just says that a pass is running, and the tests call
    // the pass's functions themselves.
    gSpoolerThreadRunning = 1;
    gSpoolerSaveLayoutsOnly = 0;
    Restart();
  }
  // The deferred, processed and pending lists are emptied while gSpoolQueues still points at this
  // object's records. The folders go last, after the queue has let go of the files in them.
  ~Gathering() {
    ReleaseDeferredFiles();
    ReleaseProcessedLayoutFiles(0);
    for (uint16_t& atom : queue->pendingLayoutFiles)
      if (atom) DeleteAtom(atom), atom = 0;
    queue->pendingLayoutCount = 0;
    ClearSpoolerQueue(0, 0);
    gSpoolQueues = savedQueues, gSpoolQueueCount = savedCount, gCurrentSpoolQueue = savedCurrent;
    gTickCountSource = nullptr;
    gSpoolerEnabled = 0;
    gSpoolerThreadRunning = 0;
    gSpoolerSaveLayoutsOnly = 0;
    RemoveFolderTree(folder);
    RemoveFolderTree(outside);
  }
  // A job was just added: the time-out counts from now.
  void Restart() { queue->startTick = (int32_t)gNow; }

  // A PPM job of width x lines pixels in the monitored folder (at the
  // output resolution, so placed at 100 %), identified as the pass does.
  std::string Job(const char* name, int width, int lines, const std::string& in = "") {
    std::string path = (in.empty() ? folder : in) + name;
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(lines) + "\n255\n";
    bytes += std::string((size_t)width * lines * 3, '\x40');
    REQUIRE(WriteFileContents(path, bytes));
    Identify(path);
    return path;
  }
  // Leaves the file's header, record, page information and size in the gJob globals. Each call
  // overwrites them, so they describe the job identified last, not necessarily the one gathered
  // next.
  static void Identify(const std::string& path) {
    char file[256];
    lstrcpynA(file, path.c_str(), sizeof file);
    // The record is global and would otherwise carry the mark over from an earlier job that
    // failed.
    gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
    REQUIRE(IdentifyJobFile(file, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0) != 0);
  }
  // Gives the index of the placed item, or SPOOL_NOT_PLACED or SPOOL_DEFERRED. A non-zero holdOff
  // stands for a file still being written; item is for a job that came out of a layout file.
  int Gather(const std::string& path, int holdOff = 0, const LayoutItem* item = nullptr) {
    return FlushSpoolerLayout(path.c_str(), nullptr, layoutFile.c_str(), holdOff, item, nullptr);
  }
  bool SawLine(const std::string& text) const {
    for (const RecordedLine& line : lines.lines)
      if (line.text == text) return true;
    return false;
  }
  // The flush lines name the queue by its folder in upper case and without the trailing backslash.
  std::string QueueName() const {
    std::string name = folder.substr(0, folder.size() - 1);
    CharUpperA(&name[0]);
    return name;
  }
};

// An item straight into the current layout: lines rows deep at y.
void PutItem(int32_t y, int32_t width, int32_t lines) {
  // Room is reserved at the index after the last item, and the count is raised by hand to take it
  // in. This bypasses placement, so the depth is exactly what the caller asks for.
  int n = ReserveLayoutItem(gCurrentLayout->itemCount, LAYOUT_ITEM_BYTES);
  REQUIRE(n >= 0);
  gCurrentLayout->itemCount++;
  LayoutItem* item = LayoutItemAt(n);
  // No file is written under this path; the flush rules are tested on the item's size alone.
  lstrcpynA(item->path, "C:\\jobs\\item.ppm", sizeof item->path);
  item->jobRecord.kind = JOB_RASTER;
  item->jobRecord.pixelWidth = (uint32_t)width;
  item->jobRecord.lines = (uint32_t)lines;
  item->y = y;
  item->flags |= ITEM_POSITIONED;
}
} // namespace

TEST_CASE("The flush rules: by choice, layout depth and area, minutes waited and hold-off", "[spoollayout]") {
  // Depth is measured against 1000 rows, so 795 rows are 79.5 %, rounded to 80, and 794 stay at
  // 79. Area is measured against 250 x 1000 pixels: 230 x 400 is 36.8 %, below the 50 asked for,
  // and 230 x 600 is 55.2 %, above it.
  struct Case {
    const char* name;
    int rule, percent, timeOut;
    int32_t depth; // rows of the one item (230 pixels wide), of a 1000-row roll 250 pixels wide
    DWORD minutes; // since the last job was added
    int holdOff;
    UINT expected; // the line's text id, 0: not yet
  } cases[] = {
      {"immediately", FLUSH_IMMEDIATELY, 0, 10, 100, 0, 0, IDS_FLUSH_IMMEDIATE},
      {"immediately, a file still written", FLUSH_IMMEDIATELY, 0, 10, 100, 9, 1, 0},
      {"immediately, a file still written, timed out", FLUSH_IMMEDIATELY, 0, 10, 100, 10, 1, IDS_FLUSH_ON_TIME_OUT},
      {"depth 80 with 10 min, 79 % deep", FLUSH_ON_DEPTH, 80, 10, 790, 9, 0, 0},
      {"depth 80 with 10 min, 80 % deep", FLUSH_ON_DEPTH, 80, 10, 800, 0, 0, IDS_FLUSH_BY_DEPTH},
      {"depth 80 with 10 min, 79.5 % rounds up", FLUSH_ON_DEPTH, 80, 10, 795, 0, 0, IDS_FLUSH_BY_DEPTH},
      {"depth 80 with 10 min, 79.4 % does not", FLUSH_ON_DEPTH, 80, 10, 794, 9, 0, 0},
      {"depth 80 with 10 min, 80 % deep but a file still written", FLUSH_ON_DEPTH, 80, 10, 800, 9, 1, 0},
      {"depth 80 with 10 min, 10 minutes", FLUSH_ON_DEPTH, 80, 10, 100, 10, 0, IDS_FLUSH_ON_TIME_OUT},
      {"area 50 with 10 min, under half", FLUSH_ON_AREA, 50, 10, 400, 9, 0, 0},
      {"area 50 with 10 min, over half", FLUSH_ON_AREA, 50, 10, 600, 9, 0, IDS_FLUSH_BY_AREA},
      {"area 50 with 10 min, over half but a file still written", FLUSH_ON_AREA, 50, 10, 600, 9, 1, 0},
      {"time-out only, full roll, 9 minutes", FLUSH_ON_TIMEOUT, 0, 10, 1000, 9, 0, 0},
      {"time-out only, 10 minutes", FLUSH_ON_TIMEOUT, 0, 10, 100, 10, 0, IDS_FLUSH_ON_TIME_OUT},
      {"time-out only, 10 minutes, a file still written", FLUSH_ON_TIMEOUT, 0, 10, 100, 10, 1, IDS_FLUSH_ON_TIME_OUT},
  };
  // Indexed by the distance from IDS_FLUSH_IMMEDIATE, so the four text ids must be consecutive and
  // in this order.
  static const char* kTexts[] = {"Flush immediate - ", "Flush by depth - ", "Flush by area - ", "Flush on time out - "};
  for (const Case& c : cases) {
    SECTION(c.name) {
      Gathering g;
      gLayoutMediaPx[0] = 250, gLayoutMediaPx[1] = 1000;
      PutItem(0, 230, c.depth);
      g.queue->onEmptyQueue = c.rule, g.queue->depthArea = c.percent, g.queue->timeOut = c.timeOut;
      g.Restart();
      // The extra 59999 ms stop just short of another minute: 9 minutes become 599999 ms, which
      // must still count as 9 and not reach a time-out of 10.
      gNow += c.minutes * 60000 + 59999; // whole minutes only
      CHECK(CheckLayoutFlushRule(c.holdOff) == (c.expected != 0));
      // The start of the wait is published whether or not the rule decides to flush.
      CHECK(gLayoutWaitStartTick == (DWORD)g.queue->startTick);
      if (c.expected) {
        REQUIRE(g.lines.lines.size() == 1);
        CHECK(g.lines.lines[0].text == kTexts[c.expected - IDS_FLUSH_IMMEDIATE] + g.QueueName());
      } else {
        CHECK(g.lines.lines.empty());
      }
    }
  }
}

TEST_CASE("A flush request flushes at once, also while a file is written, and is used up", "[spoollayout]") {
  Gathering g;
  PutItem(0, 100, 100);
  // With this rule, no time elapsed and a file still being written, nothing but the pending
  // request can cause the flush. The second check, under the same conditions, shows that the
  // request was cleared.
  g.queue->onEmptyQueue = FLUSH_ON_TIMEOUT, g.queue->timeOut = 10;
  g.queue->options |= QUEUE_FLUSH_PENDING;
  CHECK(CheckLayoutFlushRule(1) == 1);
  CHECK(g.SawLine("Flush immediate - " + g.QueueName()));
  CHECK(!(g.queue->options & QUEUE_FLUSH_PENDING));
  CHECK(CheckLayoutFlushRule(1) == 0);
}

TEST_CASE("Jobs gather on the layout; a check without a job waits while the rule says not yet", "[spoollayout]") {
  Gathering g;
  // Two jobs of 100 lines reach at most 200 of 1000 rows, 20 %, even if stacked, so the depth rule
  // stays well below 80.
  g.queue->onEmptyQueue = FLUSH_ON_DEPTH, g.queue->depthArea = 80, g.queue->timeOut = 10;
  CHECK(g.Gather(g.Job("QJB_0001.tmp", 100, 100)) == 0);
  CHECK(g.Gather(g.Job("QJB_0002.tmp", 100, 100)) == 1);
  CHECK(CountLayoutItems(nullptr) == 2);
  CHECK(std::string(gJobFilePath) == g.folder + "QJB_0002.tmp");
  // The result is 0 after a completed flush too, so the item count and the absence of a flush line
  // are what show that nothing was flushed.
  CHECK(FlushSpoolerLayout(nullptr, nullptr, g.layoutFile.c_str(), 0, nullptr, nullptr) == 0);
  CHECK(CountLayoutItems(nullptr) == 2);
  CHECK(g.lines.lines.empty());
}

TEST_CASE("A job too big for an empty layout is not placed", "[spoollayout]") {
  Gathering g;
  TooBigError = 1; // refused, not accepted alone on the media
  // The job is 400 pixels wide and the roll 250, so no flush could make room for it; that is why
  // it is not deferred either.
  CHECK(g.Gather(g.Job("QJB_0001.tmp", 400, 100)) == SPOOL_NOT_PLACED);
  CHECK(CountLayoutItems(nullptr) == 0);
  CHECK(g.queue->deferredCount == 0);
}

TEST_CASE("A job that does not fit beside the gathered ones waits in the deferred list", "[spoollayout]") {
  Gathering g;
  g.queue->onEmptyQueue = FLUSH_ON_DEPTH, g.queue->depthArea = 80, g.queue->timeOut = 10;
  // Two such jobs fit neither side by side, 460 pixels on a width of 250, nor one below the other,
  // 1200 rows on a roll of 1000.
  REQUIRE(g.Gather(g.Job("QJB_0001.tmp", 230, 600)) == 0);
  std::string big = g.Job("QJB_0002.tmp", 230, 600);
  std::string before = ReadFileContents(big);
  CHECK(g.Gather(big) == SPOOL_DEFERRED);
  CHECK(CountLayoutItems(nullptr) == 1);
  CHECK(g.queue->deferredCount == 1);
  CHECK(IsDeferredFile(big.c_str()));
  // The list is searched without regard to case, as Windows file names are.
  std::string upper = big;
  CharUpperA(&upper[0]);
  CHECK(IsDeferredFile(upper.c_str()));
  CHECK(ReadFileContents(big) == before);
  // Called without a layout item, the deferral records just the file's name and writes no layout
  // file.
  CHECK(g.queue->pendingLayoutCount == 0);

  SECTION("a flush releases it") {
    g.queue->options |= QUEUE_FLUSH_PENDING;
    // Save-only makes the flush write a file, so no main window has to answer a print request
    // here.
    gSpoolerSaveLayoutsOnly = 1;
    CHECK(FlushSpoolerLayout(nullptr, nullptr, g.layoutFile.c_str(), 0, nullptr, nullptr) == 0);
    CHECK(g.queue->deferredCount == 0);
    CHECK(!IsDeferredFile(big.c_str()));
  }
}

TEST_CASE("A deferred layout item waits in a pending layout file that follows the intake's rename",
          "[spoollayout]") {
  Gathering g;
  g.queue->onEmptyQueue = FLUSH_ON_TIMEOUT, g.queue->timeOut = 10;
  REQUIRE(g.Gather(g.Job("QJB_0001.tmp", 230, 600)) == 0);
  std::string big = g.Job("QJB_0002.tmp", 230, 600);
  // Stands for an item the pass has read from a layout file. Its record, header and page size are
  // copied from the gJob globals, which still describe big because it was the last job identified.
  LayoutItem image{};
  lstrcpynA(image.path, big.c_str(), sizeof image.path);
  // The index at which the file name starts in the path: its full length less the 12 characters of
  // the name. It is stored in one byte, so the folder part must stay below 256 characters.
  image.nameOffset = (uint8_t)(big.size() - strlen("QJB_0002.tmp"));
  image.jobRecord = gJobRecord;
  image.jobHeader = gJobHeader;
  image.pageExtent = gJobPageSize;
  image.gridCell = -1;
  CHECK(g.Gather(big, 0, &image) == SPOOL_DEFERRED);

  // The item went into a layout file of this run in the monitored folder,
  // which the scans skip until the next flush.
  REQUIRE(g.queue->pendingLayoutCount == 1);
  char pending[MAX_PATH];
  REQUIRE(GetAtomNameA(g.queue->pendingLayoutFiles[0], pending, sizeof pending));
  CHECK(std::string(pending).rfind(g.folder, 0) == 0);
  CHECK(IsDeferredFile(pending));
  // What waits is the layout file, not the image it refers to, so the image is not in the deferred
  // list itself.
  CHECK(!IsDeferredFile(big.c_str()));
  CHECK(GetLayoutFileItemCount(pending, 0) == 1);
  LayoutItem read{};
  REQUIRE(ReadSpooledLayoutItem(pending, &read, 0, 0) > 0);
  CHECK(std::string(read.path) == big);

  // The intake renames it to a queue name: it stays pending under that name.
  WIN32_FIND_DATAA found{};
  lstrcpynA(found.cFileName, GetFileNamePart(pending), sizeof found.cFileName);
  // The rename writes the new name back into found.cFileName, which the next line reads; the
  // pending list has to be updated in the same step or the scans would pick the file up too early.
  REQUIRE(RenameToJobDataFile(g.folder.c_str(), &found) == 1);
  std::string queued = g.folder + found.cFileName;
  CHECK(std::string(found.cFileName).rfind("QJB_", 0) == 0);
  CHECK(PathExists(queued));
  // With 0 as second argument the call just asks whether the file is pending, so it can be
  // repeated; with 1 it also takes the file off the list.
  CHECK(TakePendingLayoutFile(pending, 0) == 0);
  std::string upper = queued;
  CharUpperA(&upper[0]);
  CHECK(TakePendingLayoutFile(upper.c_str(), 0) == 1);
  CHECK(RenamePendingLayoutFile(big.c_str(), queued.c_str()) == 0); // not a pending file
  // Once processed, it leaves the list.
  CHECK(TakePendingLayoutFile(queued.c_str(), 1) == 1);
  CHECK(g.queue->pendingLayoutCount == 0);
  CHECK(TakePendingLayoutFile(queued.c_str(), 0) == 0);
}

TEST_CASE("With 40 files deferred the layout is flushed and the file placed on the empty layout",
          "[spoollayout]") {
  Gathering g;
  g.queue->onEmptyQueue = FLUSH_ON_TIMEOUT, g.queue->timeOut = 10;
  gSpoolerSaveLayoutsOnly = 1;
  REQUIRE(g.Gather(g.Job("QJB_0001.tmp", 230, 600)) == 0);
  // The pass keeps the gathered layout on disk in this file; it is written here so that the test
  // can see the flush remove it.
  REQUIRE(WriteLayoutFile(false, false, g.layoutFile.c_str(), nullptr, nullptr, nullptr));
  // These names have no files behind them: deferring needs nothing but the name. They fill the
  // list to QUEUE_DEFERRED_MAX, so the next one is refused with 0.
  for (int i = 0; i < QUEUE_DEFERRED_MAX; ++i) {
    std::string name = g.folder + "waiting" + std::to_string(i) + ".tif";
    REQUIRE(DeferSpooledFile(name.c_str(), nullptr, nullptr) == 1);
  }
  CHECK(DeferSpooledFile((g.folder + "one more.tif").c_str(), nullptr, nullptr) == 0);
  std::string big = g.Job("QJB_0002.tmp", 230, 600);
  // The job does not fit below the first one and the list has no room, so the layout is saved as
  // SPOOLER.q00 and emptied. The job then becomes item 0, and the flush has released the deferred
  // names as well.
  CHECK(g.Gather(big) == 0);
  CHECK(CountLayoutItems(nullptr) == 1);
  CHECK(std::string(LayoutItemAt(0)->path) == big);
  CHECK(g.queue->deferredCount == 0);
  CHECK(!PathExists(g.layoutFile));
  CHECK(GetLayoutFileItemCount((g.folder + "SPOOLER.q00").c_str(), 0) == 1);
  // The flush runs in the middle of placing the job; afterwards the globals must describe the new
  // job again, not one from the flushed layout.
  CHECK(std::string(gJobFilePath) == big);
  CHECK(gJobRecord.lines == 600);
}

TEST_CASE("Save-only flushes write numbered files next to the spooler layout file", "[spoollayout]") {
  Gathering g;
  g.queue->onEmptyQueue = FLUSH_IMMEDIATELY;
  gSpoolerSaveLayoutsOnly = 1;
  // The second round finds SPOOLER.q00 present and has to take the next number instead of
  // overwriting it.
  for (int round = 0; round < 2; ++round) {
    REQUIRE(g.Gather(g.Job("QJB_0001.tmp", 100, 100)) == 0);
    REQUIRE(g.Gather(g.Job("QJB_0002.tmp", 100, 100)) == 1);
    REQUIRE(WriteLayoutFile(false, false, g.layoutFile.c_str(), nullptr, nullptr, nullptr));
    // Even with the immediate rule, gathering a job does not flush; that happens in a check
    // without a job, as here.
    CHECK(FlushSpoolerLayout(nullptr, nullptr, g.layoutFile.c_str(), 0, nullptr, nullptr) == 0);
    std::string saved = g.folder + (round ? "SPOOLER.q01" : "SPOOLER.q00");
    CHECK(GetLayoutFileItemCount(saved.c_str(), 0) == 2);
    CHECK(CountLayoutItems(nullptr) == 0);
    CHECK(!PathExists(g.layoutFile));
    CharUpperA(&saved[0]);
    CHECK(g.SawLine("Printing inhibited. Layout file: " + saved));
  }
}

namespace {
// A main window on a thread of its own that answers the print request as
// the print command does, noting the layout it was asked to print.
struct PrintAnswerer {
  // Static because the window procedure has no object to reach. It is written on the answerer's
  // thread and read by the test after the flush returns; -1 means that no print request came.
  static int printedItems;
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == CMD_PRINT) {
      printedItems = CountLayoutItems(nullptr);
      // The layout is counted before it is cleared, and cleared before the signal, because the
      // flushing thread can go on as soon as the request is reported done.
      ClearLayout(2, true, false);
      SignalPrintRequestDone();
      return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == CMD_CLEAR_LAYOUT) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
  }
  // The window is created on this thread because Windows delivers its messages to the thread that
  // made it. The handle is stored before the event is set, so the constructor can read it once its
  // wait ends.
  static DWORD WINAPI Run(LPVOID self) {
    PrintAnswerer* answerer = (PrintAnswerer*)self;
    WNDCLASSA type{};
    type.lpfnWndProc = Proc;
    type.lpszClassName = "QM print answerer";
    // When the test runs a second time the class still exists; the call then fails and the window
    // is created from the class already registered.
    RegisterClassA(&type);
    answerer->window = CreateWindowA(type.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetEvent(answerer->ready);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    DestroyWindow(answerer->window);
    return 0;
  }
  HWND window = nullptr, savedMain;
  HANDLE ready, thread;
  DWORD threadId;
  PrintAnswerer() {
    printedItems = -1;
    savedMain = gMainWindow;
    ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread = CreateThread(nullptr, 0, Run, this, 0, &threadId);
    WaitForSingleObject(ready, 10000);
    gMainWindow = window;
  }
  // The global is restored first, so no new request goes to a window about to close. WM_QUIT ends
  // the message loop, the window is destroyed by its own thread, and the handles are closed after
  // the wait.
  ~PrintAnswerer() {
    gMainWindow = savedMain;
    PostThreadMessageA(threadId, WM_QUIT, 0, 0);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    CloseHandle(ready);
  }
};
int PrintAnswerer::printedItems;
} // namespace

TEST_CASE("A flush prints the gathered layout and releases the processed layout files", "[spoollayout]") {
  Gathering g;
  PrintAnswerer printer;
  g.queue->onEmptyQueue = FLUSH_IMMEDIATELY;
  REQUIRE(g.Gather(g.Job("QJB_0001.tmp", 100, 100)) == 0);
  REQUIRE(g.Gather(g.Job("QJB_0002.tmp", 100, 100)) == 1);
  REQUIRE(WriteLayoutFile(false, false, g.layoutFile.c_str(), nullptr, nullptr, nullptr));
  // The contents are no real layout; the two files serve to show where the flush leaves them.
  std::string kept = g.folder + "QJB_0003.tmp", failed = g.folder + "QJB_0004.tmp";
  REQUIRE(WriteFileContents(kept, "layout"));
  REQUIRE(WriteFileContents(failed, "layout"));
  // Catch2 runs the whole test once per value, with a new Gathering and printer, so the first
  // run's moved files cannot affect the second.
  bool jobFailed = GENERATE(false, true);
  CHECK(RecordProcessedLayoutFile(kept.c_str()) == 1);
  CHECK(RecordProcessedLayoutFile(kept.c_str()) == 0); // no duplicates
  CHECK(RecordProcessedLayoutFile(failed.c_str()) == 1);
  if (jobFailed) g.queue->options |= QUEUE_LAYOUT_FAILED;

  CHECK(FlushSpoolerLayout(nullptr, nullptr, g.layoutFile.c_str(), 0, nullptr, nullptr) == 0);
  CHECK(PrintAnswerer::printedItems == 2);
  CHECK(!PathExists(g.layoutFile));
  CHECK(g.queue->processedLayoutCount == 0);
  CHECK(!(g.queue->options & QUEUE_LAYOUT_FAILED));
  // After a failed job of the layout its layout files go to the error folder.
  CHECK(PathExists(kept) == !jobFailed);
  CHECK(PathExists(g.error + "QJB_0003.tmp") == jobFailed);
  CHECK(PathExists(g.error + "QJB_0004.tmp") == jobFailed);
}

TEST_CASE("The processed list holds 12 files", "[spoollayout]") {
  Gathering g;
  // The files do not exist; the list stores names. The last name accepted is layout11, layout12 is
  // the thirteenth and is refused until the list has been released.
  for (int i = 0; i < QUEUE_PROCESSED_MAX; ++i)
    CHECK(RecordProcessedLayoutFile((g.folder + "layout" + std::to_string(i) + ".qlf").c_str()) == 1);
  CHECK(RecordProcessedLayoutFile((g.folder + "layout12.qlf").c_str()) == 0);
  ReleaseProcessedLayoutFiles(0);
  CHECK(g.queue->processedLayoutCount == 0);
  CHECK(RecordProcessedLayoutFile((g.folder + "layout12.qlf").c_str()) == 1);
}

TEST_CASE("Queue scaling by percentage and to a length", "[spoollayout]") {
  Gathering g;
  // Percentages multiply, 200 % x 50 % = 100 %, and a scale of 0 counts as 100 %. For a length,
  // 14400 is 144 pt or 2 inches: 300 pixels at 600 dpi are 0.5 inch wide, so the scale is 400 %,
  // or 40000. The area's width gives 250 / 300 = 83.33 %, or 8333.
  struct Case {
    const char* name;
    uint32_t option;
    int32_t value;     // percentage (1/100 %) or length (1/100 pt)
    int32_t scale;     // the item's scale before
    int16_t outputX, outputY; // dpi
    int32_t expected[2];
  } cases[] = {
      {"5000 of 200 %", QUEUE_SCALE_PERCENT, 5000, 20000, 300, 300, {10000, 10000}},
      {"15000 of 100 %", QUEUE_SCALE_PERCENT, 15000, 0, 300, 300, {15000, 15000}},
      {"a width of 2 in (1 in wide at 300 dpi)", QUEUE_SCALE_WIDTH, 14400, 0, 300, 300, {20000, 20000}},
      {"a width of 2 in on 600 x 300 dpi", QUEUE_SCALE_WIDTH, 14400, 0, 600, 300, {40000, 40000}},
      {"a height of 2 in on 600 x 300 dpi (0.5 in high)", QUEUE_SCALE_HEIGHT, 14400, 0, 600, 300, {40000, 40000}},
      {"the area's width (250 pixels)", QUEUE_SCALE_AREA_WIDTH, 0, 0, 300, 300, {8333, 8333}},
  };
  for (const Case& c : cases) {
    SECTION(c.name) {
      g.queue->options |= c.option;
      g.queue->scaleValue = c.value;
      PutItem(0, 300, 150);
      LayoutItem* item = LayoutItemAt(0);
      item->jobRecord.xDpi = item->jobRecord.yDpi = 300;
      item->pageExtent = {7200, 3600, 7200, 3600};
      item->scaleX = item->scaleY = c.scale;
      // The size before scaling follows from the output resolution of the axis concerned, not from
      // the file's own dpi: 150 lines at 300 dpi are 0.5 inch high, whatever the horizontal
      // resolution is.
      gOutputResolution[0] = (uint32_t)c.outputX, gOutputResolution[1] = (uint32_t)c.outputY;
      ApplyQueueScaling(0);
      CHECK(item->scaleX == c.expected[0]);
      CHECK(item->scaleY == c.expected[1]);
      // The scale goes into the item's set value and the global job scale as well, and these must
      // agree with the one in use.
      CHECK(item->scaleXSet == c.expected[0]);
      CHECK(gJobScaleX == c.expected[0]);
      CHECK((item->flags & ITEM_QUEUE_SCALED));
    }
  }
  SECTION("not a printer-ready file") {
    g.queue->options |= QUEUE_SCALE_PERCENT;
    g.queue->scaleValue = 5000;
    PutItem(0, 300, 150);
    // The option is on, but the data of such a file is left as it is: the scale stays 0 and the
    // item is not marked as scaled.
    LayoutItemAt(0)->jobRecord.kind = JOB_PRINTER_READY;
    ApplyQueueScaling(0);
    CHECK(LayoutItemAt(0)->scaleX == 0);
    CHECK(!(LayoutItemAt(0)->flags & ITEM_QUEUE_SCALED));
  }
}

TEST_CASE("A queue that scales all images scales the pages it adds", "[spoollayout]") {
  Gathering g;
  // With QUEUE_SCALE_ALL, gathering applies the scaling itself; the test makes no call to
  // ApplyQueueScaling.
  g.queue->options |= QUEUE_SCALE_ALL | QUEUE_SCALE_PERCENT;
  g.queue->scaleValue = 5000;
  REQUIRE(g.Gather(g.Job("QJB_0001.tmp", 100, 100)) == 0);
  CHECK(LayoutItemAt(0)->scaleX == 5000);
  CHECK((LayoutItemAt(0)->flags & ITEM_QUEUE_SCALED));
}

TEST_CASE("An item re-pointed to its rendered output reads from there and restarts the time-out",
          "[spoollayout]") {
  Gathering g;
  REQUIRE(g.Gather(g.Job("QJB_0001.tmp", 100, 80)) == 0);
  // The output has the same size as the job, so no discrepancy line is expected, and it lies
  // outside the monitored folder. Creating it through Job also loads its details into the gJob
  // globals.
  std::string output = g.Job("rendered.ppm", 100, 80, g.outside);
  // Moves the clock on so that a restarted time-out can be told from the start tick set by the
  // constructor.
  gNow += 123456;
  CHECK(RepointItemToOutput(0, 0, 1, output.c_str(), g.layoutFile.c_str()) == 0);
  const LayoutItem* item = LayoutItemAt(0);
  CHECK((item->flags & ITEM_HAS_TITLE));
  CHECK((item->flags & ITEM_TEMPORARY_FILE));
  CHECK(std::string(item->title) == output);
  CHECK(std::string(item->path) == g.folder + "QJB_0001.tmp");
  CHECK(g.queue->startTick == (int32_t)gNow);
  CHECK(g.lines.lines.empty());

  SECTION("the job file itself is no separate title") {
    // Given the item's own path, the call drops the title and the temporary mark set above;
    // keeping the mark would class the queued job file as temporary.
    CHECK(RepointItemToOutput(0, 0, 0, item->path, g.layoutFile.c_str()) == 0);
    CHECK(!(LayoutItemAt(0)->flags & (ITEM_HAS_TITLE | ITEM_TEMPORARY_FILE)));
  }
}

TEST_CASE("A rendered output more than 10 pixels too large is reported and placed again", "[spoollayout]") {
  Gathering g;
  REQUIRE(g.Gather(g.Job("QJB_0001.tmp", 100, 80)) == 0);
  REQUIRE(g.Gather(g.Job("QJB_0002.tmp", 100, 80)) == 1);
  int32_t firstX = LayoutItemAt(0)->x;
  // The gathered job is 100 x 80. An output of 110 x 90 is exactly 10 over both ways and is
  // accepted; 111 pixels or 91 lines are 11 over, and one direction is enough.
  struct Case {
    int width, lines;
    bool discrepancy;
  } cases[] = {{110, 90, false}, {111, 80, true}, {100, 91, true}};
  for (const Case& c : cases) {
    SECTION(std::to_string(c.width) + " x " + std::to_string(c.lines)) {
      std::string output = g.Job("rendered.ppm", c.width, c.lines, g.outside);
      // The result is the index where the item ends up: 0 if it stays, another one if it is placed
      // again. In that case the old item stays in the layout marked as removed, and the count of 2
      // leaves it out.
      int n = RepointItemToOutput(0, 0, 1, output.c_str(), g.layoutFile.c_str());
      bool reported = false;
      for (const RecordedLine& line : g.lines.lines) reported = reported || line.text == "Size discrepancy error!";
      CHECK(reported == c.discrepancy);
      REQUIRE(n >= 0);
      const LayoutItem* item = LayoutItemAt(n);
      CHECK(item->jobRecord.pixelWidth == (uint32_t)c.width);
      CHECK(std::string(item->title) == output);
      CHECK(CountLayoutItems(nullptr) == 2);
      if (c.discrepancy) CHECK((LayoutItemAt(0)->flags & ITEM_REMOVED));
      else CHECK((n == 0 && LayoutItemAt(0)->x == firstX));
    }
  }
}

TEST_CASE("A failed spooled job moves to the error folder; files outside the queue's folders stay",
          "[spoollayout]") {
  Gathering g;
  std::string job = g.Job("QJB_0001.tmp", 100, 80);
  REQUIRE(g.Gather(job) == 0);
  std::string outsider = g.Job("outside.ppm", 100, 80, g.outside);
  REQUIRE(g.Gather(outsider) == 1);
  // Gathering through this call does not depend on the mark being set, so both items are given it
  // by hand before the move is tried.
  LayoutItemAt(0)->flags |= ITEM_SPOOLED;
  LayoutItemAt(1)->flags |= ITEM_SPOOLED;
  CHECK(MoveJobToErrorQueue(0) == 1);
  CHECK(PathExists(g.error + "QJB_0001.tmp"));
  CHECK(!PathExists(job));
  std::string folder = g.folder.substr(0, g.folder.size() - 1);
  // The line gives the source folder without its trailing backslash but the error folder with it,
  // as stored in the queue's atom.
  CHECK(g.SawLine("\"QJB_0001.tmp\" moved from \"" + folder + "\" to error queue \"" + g.error + "\""));
  CHECK(MoveJobToErrorQueue(1) == 0);
  CHECK(PathExists(outsider));

  SECTION("processed layout files then follow at the next flush") {
    RecordProcessedLayoutFile((g.folder + "x.qlf").c_str());
    // Item 1 lies outside the queue and is not moved, yet its failure still marks the layout. The
    // next flush reads this mark to send the recorded layout files to the error folder.
    MoveJobToErrorQueue(1);
    CHECK((g.queue->options & QUEUE_LAYOUT_FAILED));
  }
}

TEST_CASE("An item read from a layout file in a hot folder names no file as the system's own",
          "[spoollayout]") {
  Gathering g;
  std::string job = g.Job("QJB_0001.tmp", 100, 80);
  std::string victim = g.outside + "victim.ppm";
  REQUIRE(WriteFileContents(victim, "P6\n1 1\n255\nabc"));
  REQUIRE(g.Gather(job) == 0);
  LayoutItem* item = LayoutItemAt(0);
  // The title, flags, source flags and position are state the program sets on its own items. They
  // are written into the layout file on purpose, to show that reading it from a hot folder drops
  // them and keeps the job's path.
  SetLayoutItemTitle(victim.c_str(), 0, false);
  item->flags |= ITEM_TEMPORARY_FILE | ITEM_SPOOLED | ITEM_RASTER_DONE;
  item->sourceFlags = 3;
  item->x = 40, item->y = 30;
  std::string planted = g.folder + "planted.qlf";
  REQUIRE(WriteLayoutFile(false, false, planted.c_str(), nullptr, nullptr, nullptr));

  LayoutItem read{};
  CHECK(ReadSpooledLayoutItem(planted.c_str(), &read, 0, 0) > 0);
  CHECK(std::string(read.path) == job);
  CHECK(!(read.flags & (ITEM_TEMPORARY_FILE | ITEM_HAS_TITLE | ITEM_SPOOLED | ITEM_RASTER_DONE | ITEM_POSITIONED)));
  CHECK(read.title == nullptr);
  CHECK(read.sourceFlags == 0);
  CHECK(read.x == 0);
  CHECK(read.y == 0);
  CHECK(GetLayoutFileItemCount(planted.c_str(), 0) == 1);
  // With 1 as second argument the same file that counted one item gives -1, the value also
  // returned for a file that does not exist.
  CHECK(GetLayoutFileItemCount(planted.c_str(), 1) == -1);
  CHECK(GetLayoutFileItemCount((g.folder + "none.qlf").c_str(), 0) == -1);
  // The file named as a temporary title must survive with its bytes unchanged.
  CHECK(ReadFileContents(victim) == "P6\n1 1\n255\nabc");
}
