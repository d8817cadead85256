// The spooler's scan of a hot folder and its copy into the queue, run on
// the test thread (the requests then run in place).
#include <windows.h>
#include <catch2/catch.hpp>
#include "QueueFixture.h"
#include "pipeline/WorkerThreads.h"
#include "queue/Spooler.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/MediaLimits.h"
#include "shell/SettingsVariables.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestFiles.h"

namespace {

// Scope guard for the globals a scan depends on. The member initialisers save the old values
// before the constructor body overwrites them, so a test may still change gSpoolerEnabled midway,
// as the first test does, and the destructor puts back what was there before.
struct SpoolerOn {
  int saved = gSpoolerEnabled;
  int32_t savedWidth = gMaxPrintWidth;
  int16_t savedHold = SpoolerOnHold;
  SpoolerOn() {
    gSpoolerEnabled = 1;
    gMaxPrintWidth = 320400;
    SpoolerOnHold = 0; // new files arrive released
  }
  ~SpoolerOn() {
    gSpoolerEnabled = saved;
    gMaxPrintWidth = savedWidth;
    SpoolerOnHold = savedHold;
  }
};

// Receives the outputs of one scan. Scan zeroes it first, so a scan that hands out nothing does
// not show names from an earlier one.
struct ScanResult {
  int handedOut;
  char folder[MAX_PATH], name[MAX_PATH];
  int layout, items, layouts, stillWriting;
};

ScanResult Scan(int receiveOnly = 0) {
  ScanResult r = {};
  r.handedOut = ScanQueueFolder(r.folder, r.name, &r.layout, &r.items, &r.layouts, &r.stillWriting, receiveOnly);
  return r;
}

} // namespace

TEST_CASE("a scan takes settled files by the masks, skips its own and hidden files, and hands out the head") {
  QueueFixture queue;
  SpoolerOn on;
  // The blanks around the masks are deliberate: b.ppm is taken only if " *.ppm " is matched
  // without them.
  ATOM masks = AddAtomA(" *.ps ; *.ppm ");
  gSpoolQueues[0].texts[QUEUE_FILE_MASKS] = masks;
  queue.Drop("a.ps", MinimalPostScript("A"));
  queue.Drop("b.ppm", MinimalPpm(4, 4));
  queue.Drop("c.txt", "not monitored");
  queue.Drop("SPOOLER.qlf", "the spooler's own layout file");
  // A file of zero length does not count as settled however often it is seen unchanged, so it
  // still makes stillWriting 1 after the second scan.
  queue.Drop("empty.ps", "");
  std::string hidden = queue.Drop("hidden.ps", MinimalPostScript("H"));
  // The name fits the *.ps mask, so the attribute alone can keep this file out of the queue.
  SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
  // First sight: nothing has settled yet.
  ScanResult first = Scan();
  CHECK(first.handedOut == 0);
  CHECK(first.stillWriting == 1);
  CHECK(gJobList->entryCount == 0);
  // Unchanged at the next scan: both are taken, the head is handed out.
  ScanResult second = Scan();
  CHECK(gJobList->entryCount == 2);
  REQUIRE(second.handedOut == 1);
  CHECK(second.stillWriting == 1); // the empty file is still being written
  // queue.hot ends in a backslash, while the scan gives the folder without one.
  std::string folder = queue.hot.substr(0, queue.hot.size() - 1);
  CHECK(std::string(second.folder) == folder);
  int head = FindSlotAtPosition(gJobList, 0);
  REQUIRE(head >= 0);
  CHECK((gJobList->slots[head].flags & SLOT_PRINTING) != 0);
  char expected[MAX_PATH];
  // The name handed out is built from the job number of the head's slot, so the test derives it
  // the same way instead of expecting "a.ps".
  FormatJobFileName(expected, gJobList->slots[head].jobNumber, gJobList, 0);
  CHECK(std::string(second.name) == expected);
  CHECK(PathExists(queue.hot + "c.txt"));
  CHECK(PathExists(queue.hot + "SPOOLER.qlf"));
  CHECK(PathExists(queue.hot + "hidden.ps"));
  // With the RIP off files are received, never handed out.
  gSpoolerEnabled = 0;
  // Two scans are needed again: the first one sees d.ps, the second finds it unchanged and takes
  // it, which brings the list from 2 entries to 3.
  queue.Drop("d.ps", MinimalPostScript("D"));
  Scan();
  CHECK(Scan().handedOut == 0);
  CHECK(gJobList->entryCount == 3);
  // The queue's reference is cleared before the atom goes, so that the queue does not keep a
  // deleted atom.
  gSpoolQueues[0].texts[QUEUE_FILE_MASKS] = 0;
  DeleteAtom(masks);
}

TEST_CASE("a file that keeps growing between scans is not taken") {
  QueueFixture queue;
  SpoolerOn on;
  std::string path = queue.Drop("grow.ps", MinimalPostScript("G"));
  std::string content = MinimalPostScript("G");
  for (int i = 0; i < 3; ++i) {
    // Each round adds 7 bytes before the scan, so no two scans in the loop see the same size. The
    // scan after the loop is the first to find the file as the one before it did, and takes it.
    content += "% more\n";
    WriteFileContents(path, content);
    CHECK(Scan().handedOut == 0);
    CHECK(gJobList->entryCount == 0);
  }
  CHECK(Scan().handedOut == 1);
  CHECK(gJobList->entryCount == 1);
}

TEST_CASE("a queue with sub-folders scans them depth first after its own folder") {
  QueueFixture queue;
  SpoolerOn on;
  // Bit 4 of the options makes the scan go into sub-folders.
  gSpoolQueues[0].options |= 1u << 4;
  CreateDirectoryA((queue.hot + "inner").c_str(), nullptr);
  CreateDirectoryA((queue.hot + ".hidden").c_str(), nullptr);
  WriteFileContents(queue.hot + "inner\\deep.ppm", MinimalPpm(4, 4));
  WriteFileContents(queue.hot + ".hidden\\skip.ppm", MinimalPpm(4, 4));
  // Settle every folder (done and error are sub-folders too), then hand out.
  ScanResult result = {};
  // One scan does not settle the whole tree, so scans are repeated until a file is handed out,
  // with 12 as the limit that keeps a failure from looping for ever.
  for (int i = 0; i < 12 && !result.handedOut; ++i) result = Scan();
  REQUIRE(result.handedOut == 1);
  CHECK(std::string(result.folder) == queue.hot + "inner");
  CHECK(PathExists(queue.hot + ".hidden\\skip.ppm"));
  CHECK((gSpoolQueues[0].options & (1u << 12)) != 0);
  // The scan can leave an atom for the sub-folder in the queue. It is released here, and the field
  // is cleared so that later tests do not meet it.
  if (gSpoolQueues[0].texts[QUEUE_SUB_FOLDER]) DeleteAtom(gSpoolQueues[0].texts[QUEUE_SUB_FOLDER]);
  gSpoolQueues[0].texts[QUEUE_SUB_FOLDER] = 0;
  gSpoolQueues[0].options = 0;
}

TEST_CASE("copying into the queue never replaces a file: copy names, free queue names") {
  QueueFixture queue;
  std::string outside = MakeScratchFolder("source");
  WriteFileContents(outside + "job.ps", "new job");
  WriteFileContents(outside + "QJB_0000.tmp", "new queue file");
  WriteFileContents(queue.hot + "job.ps", "old job");
  WriteFileContents(queue.hot + "QJB_0000.tmp", "old queue file");
  // Both target names are taken. An ordinary name becomes "Copy of job.ps", while a queue name
  // moves on to the next free number, from QJB_0000 to QJB_0001.
  CHECK(CopyFileToQueue((outside + "job.ps").c_str(), 0) == 1);
  CHECK(CopyFileToQueue((outside + "QJB_0000.tmp").c_str(), 0) == 1);
  // With 1 as second argument the copy gets the ending .bCalibrate. It comes after the first copy
  // of job.ps, and is expected as "Copy 1 of job.ps.bCalibrate".
  CHECK(CopyFileToQueue((outside + "job.ps").c_str(), 1) == 1);
  CHECK(ReadFileContents(queue.hot + "job.ps") == "old job");
  CHECK(ReadFileContents(queue.hot + "Copy of job.ps") == "new job");
  CHECK(ReadFileContents(queue.hot + "QJB_0000.tmp") == "old queue file");
  CHECK(ReadFileContents(queue.hot + "QJB_0001.tmp") == "new queue file");
  CHECK(ReadFileContents(queue.hot + "Copy 1 of job.ps.bCalibrate") == "new job");
  MessageBoxRecorder boxes;
  CHECK(CopyFileToQueue((outside + "missing.ps").c_str(), 0) == 0);
  CHECK(boxes.Saw(IDS_QUEUE_COPY_FAILED));
  // The source is still there after two copies: the file is copied, not moved.
  CHECK(PathExists(outside + "job.ps"));
  RemoveFolderTree(outside);
}

namespace {
int sExchangeApplies; // apply calls of the counting exchange routine
// Counts the calls with load 0, the applying direction. Loading calls are let through uncounted,
// so they cannot blur the result.
void CountingExchange(int load) {
  if (!load) ++sExchangeApplies;
}
} // namespace

TEST_CASE("a spooler pass applies the settings left for its end, and an idle pass none") {
  QueueFixture queue;
  SettingsExchange kept = gDeferredExchanges[EXCHANGE_PRINTER];
  gDeferredExchanges[EXCHANGE_PRINTER] = CountingExchange;
  const struct {
    int deferred; // a dialog left its working copies during the pass
    int applies;
  } cases[] = {{0, 0}, {1, 1}};
  for (const auto& c : cases) {
    sExchangeApplies = 0;
    // With 1 the pass must call the exchange once and clear the flag; with 0 it must not call it
    // at all.
    gSettingsDeferred = c.deferred;
    gWorkerThreadsAlive++; // as StartSpoolerThread counts the pass
    SpoolerThread(nullptr);
    CHECK(sExchangeApplies == c.applies);
    CHECK(gSettingsDeferred == 0);
    CHECK(gSpoolerThreadRunning == 0);
  }
  gDeferredExchanges[EXCHANGE_PRINTER] = kept;
  // A timer left by the passes would otherwise fire into later tests.
  KillTimer(gMainWindow, TIMER_SPOOLER_START);
}
