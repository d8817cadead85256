// Moving job files between the lists and folders: nothing is lost, names are
// never replaced, times are kept; auto delete of done jobs.
#include <windows.h>
#include <catch2/catch.hpp>
#include <cstring>
#include "QueueFixture.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/MediaLimits.h"
#include "shell/SettingsVariables.h"
#include "support/LineRecorder.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestFiles.h"

namespace {

// Raises the print width limit for the length of a scope. The member initializer stores the old
// value before the constructor body overwrites it, and the destructor restores it even when a
// failed REQUIRE throws out of the test.
struct WideEnough {
  int32_t saved = gMaxPrintWidth;
  WideEnough() { gMaxPrintWidth = 320400; }
  ~WideEnough() { gMaxPrintWidth = saved; }
};

// rfind with position 0 can match at the start of the text alone, so this is a prefix test. The
// rest of a line, such as a file name, may vary.
bool HasLine(const LineRecorder& lines, const char* start) {
  for (const auto& line : lines.lines)
    if (line.text.rfind(start, 0) == 0) return true;
  return false;
}

} // namespace

TEST_CASE("a printed queue job moves to Done under Done's lowest free number with its times and entry") {
  QueueFixture queue;
  WideEnough wide;
  FileTimesSeam seam;
  LineRecorder lines;
  queue.Drop("a.ppm", MinimalPpm(4, 4));
  queue.Drop("b.ppm", MinimalPpm(4, 4));
  REQUIRE(queue.Take("a.ppm") >= 0); // QJB_0000
  REQUIRE(queue.Take("b.ppm") >= 0); // QJB_0001
  // Number 0 is free in the Done list but occupied in its folder. A search of the list alone would
  // pick 0 and hit this file, so the move has to settle on 1.
  WriteFileContents(queue.done + "QJB_0000.tmp", "someone else's"); // taken on disk, not in the list
  std::string source = queue.hot + "QJB_0001.tmp";
  // The creation time is set to a known old value while the null argument leaves the last write
  // time alone. That one is read back, because the rebuild later compares it with the arrival time
  // in the descriptor.
  FILETIME creation = MakeFileTime(0x01D5000000000000ull), lastWrite = {};
  SetFileTimes(source.c_str(), &creation, nullptr);
  GetFileTimes(source.c_str(), nullptr, &lastWrite);
  char path[MAX_PATH];
  // MoveFileToFolder writes the new location back into this buffer, so it gets a modifiable copy
  // with room for MAX_PATH characters.
  lstrcpynA(path, source.c_str(), MAX_PATH);
  // The fixture's folder strings end in a separator, which is cut off here because the folder is
  // passed without one.
  std::string folder = queue.done.substr(0, queue.done.size() - 1);
  CHECK(MoveFileToFolder(path, "QJB_0001.tmp", folder.c_str()) == 1);
  CHECK(std::string(path) == queue.done + "QJB_0001.tmp");
  CHECK(ReadFileContents(queue.done + "QJB_0000.tmp") == "someone else's");
  CHECK_FALSE(PathExists(source));
  CHECK_FALSE(PathExists(queue.hot + "QJB_0001.hsf"));
  FILETIME movedCreation, movedWrite;
  GetFileTimes(path, &movedCreation, &movedWrite);
  CHECK(FileTimeValue(movedCreation) == FileTimeValue(creation));
  CHECK(FileTimeValue(movedWrite) == FileTimeValue(lastWrite));
  CHECK(gJobList->entryCount == 1);
  REQUIRE(gDoneList->entryCount == 1);
  int slot = FindQueueSlot(1, gDoneList);
  REQUIRE(slot >= 0);
  // The entry keeps the name the file arrived under, although the file on disk is called
  // QJB_0001.tmp.
  CHECK(std::string(EntryFileName(&gDoneList->slots[slot].entry)) == "b.ppm");
  // Its descriptor beside it passes the rebuild's checks.
  RescanQueueFolder(gDoneList);
  // The stray QJB_0000.tmp has no descriptor, so it must not turn into a second entry.
  CHECK(gDoneList->entryCount == 1);
}

TEST_CASE("a plain file whose name is taken in the destination gets a copy name") {
  QueueFixture queue;
  WriteFileContents(queue.done + "x.ps", "old");
  std::string source = queue.Drop("x.ps", "new");
  char path[MAX_PATH];
  lstrcpynA(path, source.c_str(), MAX_PATH);
  std::string folder = queue.done.substr(0, queue.done.size() - 1);
  // This name is not a queue name, so no list entry is involved. The outcome is read from the two
  // files and from the rewritten path.
  MoveFileToFolder(path, "x.ps", folder.c_str());
  CHECK(ReadFileContents(queue.done + "x.ps") == "old");
  CHECK(ReadFileContents(queue.done + "Copy of x.ps") == "new");
  CHECK(std::string(path) == queue.done + "Copy of x.ps");
}

TEST_CASE("a failed move keeps the file and holds its entry, cancelled, with a message line") {
  QueueFixture queue;
  WideEnough wide;
  LineRecorder lines;
  MessageBoxRecorder boxes;
  queue.Drop("a.ppm", MinimalPpm(4, 4));
  int slot = queue.Take("a.ppm");
  REQUIRE(slot >= 0);
  // Nothing is really printing, so the flag is set by hand to put the entry in the state of a
  // running job.
  gJobList->slots[slot].flags |= SLOT_PRINTING;
  std::string source = queue.hot + "QJB_0000.tmp";
  char path[MAX_PATH];
  lstrcpynA(path, source.c_str(), MAX_PATH);
  // The folder is never created, which is what makes the move fail.
  std::string missing = queue.hot + "no such folder";
  CHECK(MoveFileToFolder(path, "QJB_0000.tmp", missing.c_str()) == 0);
  CHECK(PathExists(source));
  CHECK(PathExists(queue.hot + "QJB_0000.hsf"));
  CHECK(std::string(path) == source);
  REQUIRE(gJobList->entryCount == 1);
  // The slot is looked up again by job number, because the index from before the move need not
  // still hold the entry.
  int now = FindQueueSlot(0, gJobList);
  REQUIRE(now >= 0);
  CHECK(EntryStatus(&gJobList->slots[now], 0) == STATUS_CANCELLED);
  CHECK(gDoneList->entryCount == 0);
  CHECK(HasLine(lines, "The job file could not be moved"));
}

TEST_CASE("a move to another drive copies, keeps the times and deletes the source only after") {
  QueueFixture queue;
  WideEnough wide;
  FileTimesSeam seam;
  LineRecorder lines;
  char prefix[MAX_PATH] = "";
  // The call returns 0 when the variable is not set, and then there is no Wine prefix in which to
  // create a drive.
  if (!GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof prefix)) {
    WARN("no WINEPREFIX: the drive test is skipped");
    return;
  }
  // tmpfs: a rename cannot cross into it, as between two real drives.
  std::string host = "/dev/shm/qm-queue-drive-" + std::to_string(GetCurrentProcessId()) + "/";
  // Wine maps drive letters through links in dosdevices, so this link makes the host folder appear
  // as Q:.
  std::string link = std::string(prefix) + "/dosdevices/q:";
  // An old link is removed first, since ln -s on a link to an existing folder would create the new
  // one inside that folder.
  REQUIRE(RunHost("rm -f '" + link + "' && mkdir -p '" + host + "' && ln -s '" + host + "' '" + link + "'") == 0);
  queue.Drop("far.ppm", MinimalPpm(4, 4));
  REQUIRE(queue.Take("far.ppm") >= 0);
  std::string source = queue.hot + "QJB_0000.tmp";
  FILETIME creation = MakeFileTime(0x01D4000000000000ull), lastWrite = {};
  SetFileTimes(source.c_str(), &creation, nullptr);
  GetFileTimes(source.c_str(), nullptr, &lastWrite);
  char path[MAX_PATH];
  lstrcpynA(path, source.c_str(), MAX_PATH);
  // A drive root keeps its backslash, unlike the folders above, and the resulting path must still
  // have just one.
  CHECK(MoveFileToFolder(path, "QJB_0000.tmp", "Q:\\") == 1);
  CHECK(std::string(path) == "Q:\\QJB_0000.tmp");
  CHECK(PathExists("Q:\\QJB_0000.tmp"));
  CHECK_FALSE(PathExists(source));
  CHECK(HasLine(lines, "Copying (not moving)"));
  FILETIME c, w;
  GetFileTimes("Q:\\QJB_0000.tmp", &c, &w);
  // A copy normally gets a fresh creation time, so matching the old one shows that the times were
  // carried over explicitly.
  CHECK(FileTimeValue(c) == FileTimeValue(creation));
  CHECK(FileTimeValue(w) == FileTimeValue(lastWrite));
  RunHost("rm -f '" + link + "' && rm -rf '" + host + "'");
}

// Done list entries with arrival times 1..count (oldest first), files on disk.
static void FillDoneList(const QueueFixture& queue, int count) {
  for (int i = 0; i < count; ++i) {
    char name[32];
    snprintf(name, sizeof name, "QJB_%04d.tmp", i);
    WriteFileContents(queue.done + name, "x");
    QueueEntry entry = {};
    // One step is 10,000,000 units of 100 ns, or one second. With a count of 53, job 0 arrives at
    // base + 53 s and job 52 at base + 1 s, so higher numbers are older.
    entry.arrivalTime = MakeFileTime(0x01D9000000000000ull + (ULONGLONG)(count - i) * 10000000);
    snprintf((char*)entry.item, 256, "C:\\in\\job%d.ps", i);
    uint8_t d[JOB_DESCRIPTOR_BYTES];
    PackJobDescriptor(&entry, d);
    REQUIRE(AddQueueEntry(d, i, 0, gDoneList) >= 0);
  }
}

TEST_CASE("auto delete by count keeps the most recent, immediately empties the Done list") {
  int16_t savedAuto = AutoDelete, savedCommand = DeleteCommand;
  int32_t savedCount = DeleteCount;
  // Catch2 runs the test case from the top for each section, so this is set again even after the
  // last section has switched it off.
  AutoDelete = 1;
  SECTION("keep most recent 50 of 53") {
    QueueFixture queue;
    FillDoneList(queue, 53);
    DeleteCommand = 1;
    DeleteCount = 50;
    ApplyAutoDelete();
    CHECK(gDoneList->entryCount == 50);
    // Numbers 0-2 are the newest (arrival counts down): 50-52 go.
    for (int number : {50, 51, 52}) {
      CHECK(FindQueueSlot(number, gDoneList) < 0);
      char name[32];
      snprintf(name, sizeof name, "QJB_%04d.tmp", number);
      CHECK_FALSE(PathExists(queue.done + name));
    }
    // Numbers 0 to 49 make up the 50 kept entries, so 49 is the oldest survivor.
    CHECK(FindQueueSlot(49, gDoneList) >= 0);
  }
  SECTION("immediately") {
    QueueFixture queue;
    FillDoneList(queue, 5);
    DeleteCommand = 0;
    ApplyAutoDelete();
    CHECK(gDoneList->entryCount == 0);
    // The data files have to go along with the list entries.
    CHECK(ListFolder(queue.done).empty());
  }
  SECTION("free space on a folder without a drive letter switches auto delete off") {
    QueueFixture queue;
    MessageBoxRecorder boxes;
    ATOM unc = AddAtomA("\\\\server\\share\\hot");
    ATOM saved = gSpoolQueues[0].texts[QUEUE_MONITORED_FOLDER];
    gSpoolQueues[0].texts[QUEUE_MONITORED_FOLDER] = unc;
    DeleteCommand = 2;
    ApplyAutoDelete();
    CHECK(AutoDelete == 0);
    CHECK(boxes.Saw(IDS_AUTODELETE_ERROR));
    // The old atom goes back before the temporary one is deleted, so the queue does not keep a
    // reference to a deleted atom.
    gSpoolQueues[0].texts[QUEUE_MONITORED_FOLDER] = saved;
    DeleteAtom(unc);
  }
  AutoDelete = savedAuto;
  DeleteCommand = savedCommand;
  DeleteCount = savedCount;
}

TEST_CASE("files are deleted on their own only when this run placed them in the queue's folders") {
  QueueFixture queue;
  std::string outside = MakeScratchFolder("outside");
  WriteFileContents(outside + "QJB_0001.tmp", "not ours");
  WriteFileContents(outside + "keep.ps", "not ours");
  // One path has a valid queue name and the other a plain one. Being outside the queue's folders
  // must protect both.
  for (std::string path : {outside + "QJB_0001.tmp", outside + "keep.ps"}) {
    char buffer[MAX_PATH];
    lstrcpynA(buffer, path.c_str(), MAX_PATH);
    // The empty folder string gives no destination to move to.
    MoveFileToFolder(buffer, GetFileNamePart(buffer), "");
    CHECK(ReadFileContents(path) == "not ours");
  }
  // No list entry exists for number 4, so the file has to be recognised without one.
  WriteFileContents(queue.hot + "QJB_0004.tmp", "ours");
  CHECK(IsOwnedQueueFile((queue.hot + "QJB_0004.tmp").c_str()));
  CHECK_FALSE(IsOwnedQueueFile((queue.hot + "job.ps").c_str()));
  RemoveFolderTree(outside);
}
