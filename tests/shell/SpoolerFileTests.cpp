// The spooler definition file: fields by position, the queue capacity, line
// ends, the exchanged flush rules, queues without a monitored folder, texts
// holding commas, a file read and written back byte for byte (also by the
// real program at shut-down) and the default queue of a first start.
#include <windows.h>
#include <catch2/catch.hpp>
#include <string>
#include <vector>
#include "support/Launcher.h"
#include "support/TestFiles.h"
#include "shell/SpoolerFile.h"

namespace {

// Queue records of their own for one test, in place of the start-up block.
struct TestQueues {
  // The queue code works through two globals, so they are pointed at this vector for the life of
  // the object; count is the capacity a read may fill. The destructor puts the old values back,
  // also when a failed REQUIRE throws.
  explicit TestQueues(int count) : records(count) {
    savedQueues = gSpoolQueues;
    savedCount = gSpoolQueueCount;
    gSpoolQueues = records.data();
    gSpoolQueueCount = (short)count;
  }
  ~TestQueues() {
    // The slots hold atoms, with 0 for no text. What a test leaves in them is deleted here, as the
    // records go away without releasing it.
    for (SpoolQueue& queue : records)
      for (uint16_t atom : queue.texts)
        if (atom) DeleteAtom(atom);
    gSpoolQueues = savedQueues;
    gSpoolQueueCount = savedCount;
  }
  // gSpoolQueues points into this vector, so it must not grow while the object lives.
  std::vector<SpoolQueue> records;
  SpoolQueue* savedQueues;
  short savedCount;
};

std::string Text(const SpoolQueue& queue, int slot) {
  // An atom's name has at most 255 characters, so it fits together with its ending zero; an empty
  // slot gives "".
  char text[256] = "";
  if (queue.texts[slot]) GetAtomNameA(queue.texts[slot], text, sizeof text);
  return text;
}

// A line of 26 fields: switches, the seven texts, the numbers, as written.
std::string QueueLine(const std::string& folder, int flushRule = 1, const char* end = "\r\n") {
  // Five switches, seven texts and fourteen numbers. An empty text is a single blank between
  // commas, since the read drops a field with nothing there. The 3 at the end is the number of
  // copies.
  return "1, 0, 1, 0, 0, " + folder + ", D:\\out, D:\\done, , , , *.tif, 331, " + std::to_string(flushRule) +
         ", 50, 10, 90, 0, 0, 0, 1, 0, 0, 1, 10000, 3" + end;
}

// The file read into the queues and written again.
std::string ReadBack(const std::string& text) {
  std::string path = WriteTempFile("queues.spl", text);
  REQUIRE(LoadOrSaveSpoolerFile(path.c_str(), SPOOLER_FILE_READ) == 1);
  REQUIRE(LoadOrSaveSpoolerFile(path.c_str(), SPOOLER_FILE_WRITE) == 1);
  return ReadFileContents(path);
}

// Starts the real program in folder and closes it once its window shows.
void StartAndCloseProgram(const std::string& folder) {
  ProgramRun run(folder);
  REQUIRE(run.Started());
  HWND main = run.WaitForMainWindow(20000);
  REQUIRE(main != nullptr);
  run.Close(main);
  // The spooler file is written at shut-down, so callers may read it only after the exit has been
  // waited for.
  CHECK(run.WaitForExit(20000) == 0);
}

} // namespace

TEST_CASE("spooler file fields land in their slots by position") {
  TestQueues queues(5);
  std::string path = WriteTempFile("fields.spl", QueueLine("C:\\Hot Folder"));
  REQUIRE(LoadOrSaveSpoolerFile(path.c_str(), SPOOLER_FILE_READ) == 1);
  const SpoolQueue& queue = gSpoolQueues[0];
  // The leading 1, 0, 1 set bits 0 and 2. The seven switches after rotation 90 go to bits 5 to 11,
  // so 0, 0, 0, 1, 0, 0, 1 sets bits 8 and 11: 1 + 4 + 256 + 2048 = 2309.
  CHECK(queue.options == (1u | 4u | 1u << 8 | 1u << 11));
  CHECK(Text(queue, QUEUE_MONITORED_FOLDER) == "C:\\Hot Folder");
  CHECK(Text(queue, QUEUE_OUTPUT_FOLDER) == "D:\\out");
  CHECK(Text(queue, QUEUE_DONE_FOLDER) == "D:\\done");
  CHECK(queue.texts[QUEUE_TEMPORARY_FOLDER] == 0);
  CHECK(Text(queue, QUEUE_FILE_MASKS) == "*.tif");
  CHECK(queue.convertType == 331);
  CHECK(queue.onEmptyQueue == 1);
  CHECK(queue.depthArea == 50);
  CHECK(queue.timeOut == 10);
  CHECK(queue.rotation == 90);
  CHECK(queue.scaleValue == 10000);
  CHECK(queue.copies == 3);
  CHECK(gSpoolQueues[1].texts[QUEUE_MONITORED_FOLDER] == 0);
}

TEST_CASE("spooler file reading cases") {
  struct Case {
    const char* name;
    std::string text;
    // Number of queue records; lines beyond it are dropped, and queues without a line stay empty.
    int capacity;
    std::vector<std::string> folders; // monitored folder of each queue read ("" for none)
  } cases[] = {
      {"7 lines fill 5 queues",
       QueueLine("a") + QueueLine("b") + QueueLine("c") + QueueLine("d") + QueueLine("e") + QueueLine("f") +
           QueueLine("g"),
       5,
       {"a", "b", "c", "d", "e"}},
      {"a 27th field is ignored and the next line is the next queue",
       QueueLine("a", 1, ", 99\r\n") + QueueLine("b"), 3, {"a", "b", ""}},
      {"CR LF and LF alone read alike", QueueLine("a", 1, "\n") + QueueLine("b", 1, "\r\n") + QueueLine("c", 1, "\n"),
       3, {"a", "b", "c"}},
      {"empty lines are skipped", "\r\n\r\n" + QueueLine("a") + "\n\n" + QueueLine("b"), 3, {"a", "b", ""}},
      {"a last line without line end counts", QueueLine("a") + QueueLine("b", 1, ""), 3, {"a", "b", ""}},
      {"a quoted text keeps its comma", QueueLine("\"D:\\Jobs, new\""), 2, {"D:\\Jobs, new", ""}},
  };
  for (const Case& c : cases) {
    SECTION(c.name) {
      TestQueues queues(c.capacity);
      std::string path = WriteTempFile("cases.spl", c.text);
      REQUIRE(LoadOrSaveSpoolerFile(path.c_str(), SPOOLER_FILE_READ) == 1);
      for (int i = 0; i < c.capacity; ++i) {
        INFO("queue " << i);
        CHECK(Text(gSpoolQueues[i], QUEUE_MONITORED_FOLDER) == c.folders[i]);
        // copies is the 26th and last field, so a 3 here means that no field of the line was lost
        // or doubled on the way.
        if (!c.folders[i].empty()) CHECK(gSpoolQueues[i].copies == 3);
      }
    }
  }
}

TEST_CASE("two commas without a blank drop a field and shift the following ones") {
  TestQueues queues(2);
  // After the five switches "C:\hot" fills the monitored folder. The empty field takes no slot, so
  // "D:\done" lands in the output folder and the done folder stays 0.
  std::string path = WriteTempFile("shift.spl", "0, 0, 0, 0, 0, C:\\hot,, D:\\done\r\n");
  REQUIRE(LoadOrSaveSpoolerFile(path.c_str(), SPOOLER_FILE_READ) == 1);
  CHECK(Text(gSpoolQueues[0], QUEUE_MONITORED_FOLDER) == "C:\\hot");
  CHECK(Text(gSpoolQueues[0], QUEUE_OUTPUT_FOLDER) == "D:\\done");
  CHECK(gSpoolQueues[0].texts[QUEUE_DONE_FOLDER] == 0);
}

TEST_CASE("the flush rules 2 and 3 are stored exchanged") {
  struct {
    int inFile, inMemory;
  } rules[] = {{0, 0}, {1, 1}, {2, 3}, {3, 2}};
  for (const auto& rule : rules) {
    TestQueues queues(1);
    std::string line = QueueLine("C:\\hot", rule.inFile);
    std::string path = WriteTempFile("flush.spl", line);
    REQUIRE(LoadOrSaveSpoolerFile(path.c_str(), SPOOLER_FILE_READ) == 1);
    CHECK(gSpoolQueues[0].onEmptyQueue == rule.inMemory);
    // A 2 in the file is 3 in memory, and the write must turn it back to 2; an exchange in one
    // direction only would swap the rule with each save.
    REQUIRE(LoadOrSaveSpoolerFile(path.c_str(), SPOOLER_FILE_WRITE) == 1);
    CHECK(ReadFileContents(path) == line);
  }
}

TEST_CASE("spooler file writing") {
  SECTION("a file is written back byte for byte") {
    std::string text = QueueLine("C:\\Hot Folder", 2) + QueueLine("C:\\second", 3) + QueueLine("e:\\x");
    TestQueues queues(5);
    CHECK(ReadBack(text) == text);
  }
  SECTION("a hot folder holding a comma comes back whole") {
    TestQueues queues(2);
    gSpoolQueues[0].texts[QUEUE_MONITORED_FOLDER] = AddAtomA("D:\\Jobs, new");
    gSpoolQueues[0].texts[QUEUE_DONE_FOLDER] = AddAtomA("D:\\done");
    gSpoolQueues[0].copies = 7;
    std::string path = TempFilePath("spl");
    REQUIRE(LoadOrSaveSpoolerFile(path.c_str(), SPOOLER_FILE_WRITE) == 1);
    // Quotes are put round a text because of its comma; a folder with a mere blank, as in "C:\Hot
    // Folder" above, goes without. The lone blank after it keeps the place of the empty output
    // folder.
    CHECK(ReadFileContents(path).find("\"D:\\Jobs, new\", , D:\\done") != std::string::npos);
    // The write has emptied the queues, so what is checked next comes from the file.
    REQUIRE(LoadOrSaveSpoolerFile(path.c_str(), SPOOLER_FILE_READ) == 1);
    CHECK(Text(gSpoolQueues[0], QUEUE_MONITORED_FOLDER) == "D:\\Jobs, new");
    CHECK(Text(gSpoolQueues[0], QUEUE_DONE_FOLDER) == "D:\\done");
    CHECK(gSpoolQueues[0].copies == 7);
  }
  SECTION("a queue without a monitored folder is not written, and writing releases the queues") {
    TestQueues queues(3);
    gSpoolQueues[0].texts[QUEUE_OUTPUT_FOLDER] = AddAtomA("D:\\orphan");
    gSpoolQueues[1].texts[QUEUE_MONITORED_FOLDER] = AddAtomA("C:\\hot");
    // 0x7FF sets bits 0 to 10, which gives five ones in front and six after the fifth number. Bit
    // 11 is clear and gives the 0 behind them, and bit 13 has no field.
    gSpoolQueues[1].options = 0x7FF | 1u << 13; // a run-time bit is not written
    std::string path = TempFilePath("spl");
    REQUIRE(LoadOrSaveSpoolerFile(path.c_str(), SPOOLER_FILE_WRITE) == 1);
    CHECK(ReadFileContents(path) ==
          "1, 1, 1, 1, 1, C:\\hot, , , , , , , 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0\r\n");
    CHECK(gSpoolQueues[1].texts[QUEUE_MONITORED_FOLDER] == 0);
    CHECK(gSpoolQueues[1].options == 0);
  }
  SECTION("a folder that cannot be written keeps nothing half-written and fails") {
    TestQueues queues(1);
    gSpoolQueues[0].texts[QUEUE_MONITORED_FOLDER] = AddAtomA("C:\\hot");
    CHECK(LoadOrSaveSpoolerFile("Q:\\no\\such\\folder\\qmarch.spl", SPOOLER_FILE_WRITE) == 0);
  }
  SECTION("a missing file reads as a failure") {
    TestQueues queues(1);
    CHECK(LoadOrSaveSpoolerFile("Q:\\no\\such\\folder\\qmarch.spl", SPOOLER_FILE_READ) == 0);
  }
}

// The leading dot tag hides the test, so Catch runs it only when it is asked for by name or tag;
// it starts the real program.
TEST_CASE("the program reads its spooler file at start and writes it back at shut-down", "[.][program]") {
  std::string folder = MakeScratchFolder("spoolfile");
  CreateDirectoryA((folder + "temp").c_str(), nullptr);
  std::string text = QueueLine("C:\\Hot Folder", 2) + QueueLine("\"D:\\Jobs, new\"", 3);
  WriteFileContents(folder + "queues.spl", text);
  WriteTextFile(folder + "qmmarlo.ini", {"[Spooler]", "SpoolerFile=" + folder + "queues.spl"});
  StartAndCloseProgram(folder);
  CHECK(ReadFileContents(folder + "queues.spl") == text);
}

TEST_CASE("without a spooler file the program makes the default queue", "[.][program]") {
  std::string folder = MakeScratchFolder("spooldefault");
  CreateDirectoryA((folder + "temp").c_str(), nullptr);
  StartAndCloseProgram(folder);
  std::string spooler = folder;
  // The default queue's folders are expected in lower case, while the SpoolerFile entry checked at
  // the end keeps the case of folder.
  CharLowerA(&spooler[0]);
  spooler += "spooler";
  CHECK(ReadFileContents(folder + "qmarch.spl") == "0, 0, 0, 0, 0, " + spooler + ", " + spooler + "\\save, " +
                                                       spooler + "\\done, , , , , 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
                                                                 "0, 0, 0\r\n");
  CHECK(ReadFileContents(folder + "qmmarlo.ini").find("SpoolerFile=" + folder + "qmarch.spl") != std::string::npos);
}
