// Linearisation files: the messages of the reading and of the job start as
// a table, a channel with too few points, the status text's bound, and a job
// that stops on a linearisation error.
#include <windows.h>
#include <catch2/catch.hpp>
#include <math.h>
#include <string.h>

#include <vector>

#include "ColourTest.h"
#include "colour/JobColourTables.h"
#include "colour/LinearisationFiles.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/SettingsConverters.h"
#include "shell/SettingsVariables.h"
#include "support/JobRuns.h"

namespace {

// The status text shows the file's path in capitals, so expected texts go through this. The cast
// matters because toupper is undefined for negative values, which a plain char may hold.
std::string Upper(std::string text) {
  for (char& c : text) c = (char)toupper((unsigned char)c);
  return text;
}

// Stored densities (hundredths) for channel c, and targets left unset.
void StoreDensities(int c, std::initializer_list<int32_t> values) {
  REQUIRE(gLinDataTables[c]);
  // Entry 0 holds the number of points and the values follow, so {5, 40, 80, 120} is stored as 4,
  // 5, 40, 80, 120. The list must fit the table.
  gLinDataTables[c][0] = (int32_t)values.size();
  int k = 1;
  for (int32_t v : values) gLinDataTables[c][k++] = v;
}

void ClearStoredTables() {
  for (int c = 0; c < 8; c++)
    for (int32_t** family : {gLinDataTables, gLinChromaTables, gLinChroma2Tables, gLinLabTables})
      if (family[c]) family[c][0] = 0;
}

// Takes the place of the work allocator to act out a failed allocation.
void* NoMemory(size_t) { return nullptr; }

// Keeps the linearisation settings for the length of a test. The destructor also runs when a
// REQUIRE throws, so a failed test does not pass its settings on. The file name, the stored tables
// and the status are emptied rather than put back.
struct LinSettings {
  LinSettings() {
    saved[0] = Linearize, saved[1] = LinCancelOnError, saved[2] = LinUseDmaxSetting, saved[3] = LinChromaAvailable;
    memcpy(cyan, LinCyan, sizeof cyan);
    LoadOrSaveSettingsTables();
  }
  ~LinSettings() {
    Linearize = (int16_t)saved[0], LinCancelOnError = (int16_t)saved[1], LinUseDmaxSetting = (int16_t)saved[2];
    LinChromaAvailable = (int16_t)saved[3];
    memcpy(LinCyan, cyan, sizeof cyan);
    LinFile[0] = 0;
    ClearStoredTables();
    // Only pointers set by this object are taken away again. The tables are emptied before this,
    // while the pointers can still be followed.
    if (own)
      for (int c = 0; c < 8; c++) gLinDataTables[c] = gLinChromaTables[c] = gLinChroma2Tables[c] = gLinLabTables[c] = nullptr;
    gLinStatusText[0] = 0;
    gLinStatusFlags = 0;
  }
  // The settings tables, as loading the settings would allocate them.
  void LoadOrSaveSettingsTables() {
    // Static, so the memory outlives each object that lends it out. Its contents outlive them too,
    // which is why tests clear the counts first.
    static int32_t store[4][8][768];
    // The first table stands for all of them: if it is set, the tables count as allocated and are
    // left alone.
    own = !gLinDataTables[0];
    if (!own) return;
    int32_t** families[4] = {gLinDataTables, gLinChromaTables, gLinChroma2Tables, gLinLabTables};
    for (int f = 0; f < 4; f++)
      for (int c = 0; c < 8; c++) families[f][c] = store[f][c];
  }
  // This initialiser runs before the constructor's body, so the value set by
  // LoadOrSaveSettingsTables holds.
  bool own = false;
  int saved[4];
  int32_t cyan[5];
};

}  // namespace

TEST_CASE("the linearisation messages: boxes on the page, status text at job start") {
  START_COLOUR_TEST();
  LinSettings settings;
  REQUIRE(gLinDataTables[0]);
  std::string broken = WriteTempFile("qm_lin_broken.txt", "Quillmarch chart\r\nno rows\r\n");
  // 17 << 20 is 17,825,792 bytes of blanks, the file whose reading must end in a read error.
  std::string big = WriteTempFile("qm_lin_big.txt", std::string(17 << 20, ' '));
  // Only the name is made; no file is written.
  std::string missing = WinPath(TempFolder() + "/qm_lin_absent.txt");
  struct Row {
    const char* what;
    int linearize, interactive;
    std::string file;
    int allocFails;
    int result;
    UINT box;            // 0 none
    std::string status;  // the status text, "" none
  };
  const Row rows[] = {
      {"off on the page", 0, 1, "", 0, 0, IDS_NO_LINEARIZATION, ""},
      {"no memory on the page", 1, 1, broken, 1, 0, IDS_LINEARIZATION_MEMORY, ""},
      {"no memory at job start", 1, 0, "", 1, 0, 0, "Memory allocation error\nLinearization is inhibited!\n"},
      {"missing file", 1, 1, missing, 0, 0, IDS_FILE_NOT_FOUND, ""},
      {"file in error", 1, 1, broken, 0, 0, 0, Upper(broken) + " - Linearization file is missing or in error!\n"},
      {"file that cannot be read", 1, 1, big, 0, 0, 0, Upper(big) + " - Read Error \n"},
  };
  for (const Row& row : rows) {
    INFO(row.what);
    // Without this a row that expects no box would see the one from the row before.
    messages.Clear();
    Linearize = (int16_t)row.linearize;
    lstrcpynA(LinFile, row.file.c_str(), sizeof LinFile);
    if (row.allocFails) gLinWorkAllocator = NoMemory;
    CHECK(ReadLinearizationFile(row.interactive, 1) == row.result);
    // Put back straight after the call, so that one row's failure does not reach the next. The
    // memory comes zeroed.
    gLinWorkAllocator = [](size_t bytes) -> void* { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes); };
    CHECK(messages.LastText() == row.box);
    if (row.box) CHECK(messages.LastCaption() == IDS_CAPTION_ERROR);
    if (row.box == IDS_FILE_NOT_FOUND) CHECK(messages.LastExtra() == row.file);
    // An exact comparison, so each read must start the text afresh: the missing file expects none,
    // right after a row that left two lines.
    CHECK(std::string(gLinStatusText) == row.status);
  }
  SECTION("Dmax above the measured maximum, and channels without data") {
    messages.Clear();
    Linearize = 1;
    LinFile[0] = 0;
    ClearStoredTables();
    StoreDensities(0, {5, 40, 80, 120});
    // Magenta has data but brings no message, and the channels with a count of 0 must not add a
    // line either.
    StoreDensities(1, {5, 60, 150});
    LinUseDmaxSetting = 1470;  // settings
    LinCyan[4] = 20000;        // Dmax 2.0 > 1.2 + 0.1
    // A Dmax that is too light is a warning: the read still succeeds and leaves the text for
    // later.
    CHECK(ReadLinearizationFile(0, 0) == 1);
    CHECK(std::string(gLinStatusText) == "cyan: Dmax/Chroma is too light!\n");
    CHECK(gLinStatusFlags == 1);
    CHECK(messages.boxes.boxes.empty());
  }
}

TEST_CASE("a channel with fewer than two points keeps its identity tables") {
  START_COLOUR_TEST();
  LinSettings settings;
  Linearize = 1;
  ClearStoredTables();
  // One point gives no curve to work with, while the three of the next channel do.
  StoreDensities(0, {80});
  StoreDensities(1, {0, 100, 150});
  JobCurveSettings plain;
  ReadJobCurveSettings(&plain);
  // Compiled before the read, so that the tables have known contents which the one-point channel
  // must keep.
  CompileJobColorTables(plain);
  CHECK(ReadLinearizationFile(0, 0) == 1);
  for (int i = 0; i < 256; i++) CHECK(gLinTables8[0][i] == i);
  // The 16-bit table has 4096 entries; every seventh is sampled.
  for (int i = 0; i < 4096; i += 7) CHECK(gLinTables16[0][i] == i);
  CHECK(gLinTables8[1][255] == 255);
  // The middle point already has 100 of the largest density 150, two thirds where an even rise
  // would have half, so the middle entry must fall below 128.
  CHECK(gLinTables8[1][128] < 128);  // the steep start is pulled back
}

TEST_CASE("the status text stops at its size however many lines come") {
  START_COLOUR_TEST();
  LinSettings settings;
  std::string text = "KVL LIN DTP41\r\nBEGIN_DATA\r\n";
  // The 150 letters make the path take up much of the status text before the message is added.
  std::string path = WriteTempFile("qm_lin_long_path_" + std::string(150, 'x') + ".txt", text);
  Linearize = 1;
  lstrcpynA(LinFile, path.c_str(), sizeof LinFile);
  CHECK(ReadLinearizationFile(1, 1) == 0);  // no rows: error 324 after the long path
  // A length below the buffer's size means that the closing zero is still inside it.
  CHECK(strlen(gLinStatusText) < sizeof gLinStatusText);
  CHECK(strstr(gLinStatusText, "QM_LIN_LONG_PATH_") != nullptr);
  CHECK(strstr(gLinStatusText, " - Linearization file is missing or in error!") != nullptr);
}

TEST_CASE("a job stops on a linearisation error when the settings say so") {
  START_COLOUR_TEST();
  LinSettings settings;
  SetPlainRunSettings(72);
  // Four by two pixels of three bytes are the 24 bytes that follow the header.
  std::string job = WriteTempFile("qm_lin_job.ppm", "P6\n4 2\n255\n" + std::string(24, '\x80'));
  Linearize = 1;
  LinCancelOnError = 1;
  ClearStoredTables();
  // The largest density is 1.2 against a Dmax of 2.0, the same warning as in the message test, now
  // met by a whole job.
  StoreDensities(0, {5, 40, 80, 120});
  LinUseDmaxSetting = 1470;
  LinCyan[4] = 20000;
  RunJobThread(job);
  bool cancelled = false;
  // Looks through all the boxes, since the job may raise others as well.
  for (const auto& box : messages.boxes.boxes) cancelled = cancelled || box.textId == IDS_LINEARIZATION_CANCEL;
  CHECK(cancelled);
  bool shown = false;
  // The line is shown without the line break that ends it in the status text.
  for (const auto& line : messages.lines.lines) shown = shown || line.text == "cyan: Dmax/Chroma is too light!";
  CHECK(shown);
  CHECK((gLinStatusFlags & 1) == 0);  // shown once
  SECTION("without LinCancelOnError the job is not cancelled and the status is shown at pass start") {
    // Drops the first job's boxes and lines, which would otherwise decide the checks of the
    // second.
    messages.Clear();
    LinCancelOnError = 0;
    RunJobThread(job);
    for (const auto& box : messages.boxes.boxes) CHECK(box.textId != IDS_LINEARIZATION_CANCEL);
    shown = false;
    for (const auto& line : messages.lines.lines) shown = shown || line.text == "cyan: Dmax/Chroma is too light!";
    CHECK(shown);
  }
  // The flag is global, so a stop request left by these jobs would reach later tests.
  gStopRequested = 0;
}

TEST_CASE("the largest list value and the chroma of stored L*a*b* points") {
  struct ListRow {
    std::vector<int32_t> list;
    int32_t largest;
  };
  // A list starts with its count. A count of 0 hides the 99 and a negative count gives 0. The
  // search starts from 0, so a list of negative values gives 0 and not -1.
  const ListRow lists[] = {{{0, 99}, 0}, {{-3, 5}, 0}, {{3, -5, -1, -7}, 0}, {{4, 10, 250, 30, 249}, 250}};
  for (const ListRow& row : lists) CHECK(GetLargestListValue(row.list.data()) == row.largest);
  CHECK(GetLargestListValue(nullptr) == 0);

  LinSettings settings;
  ClearStoredTables();
  // Cyan: (95, 0, 0), (60, -30, -40); black: (95, 0, 0), (20, 1, 1).
  const int32_t cyan[] = {2, 9500, 0, 0, 6000, -3000, -4000};
  // A count, then L, a and b for each point, in hundredths.
  const int32_t black[] = {2, 9500, 0, 0, 2000, 100, 100};
  memcpy(gLinLabTables[0], cyan, sizeof cyan);
  memcpy(gLinLabTables[3], black, sizeof black);
  gLinLabTables[1][0] = 200;  // more points than a channel takes: left alone
  // A marker value: it must still be there after the computation, which shows that the channel was
  // skipped.
  gLinChromaTables[1][0] = 7;
  ComputeChromaLinearization();
  // Chroma is the distance from the grey axis: the root of 30 * 30 + 40 * 40 is 50, stored as
  // 5000.
  CHECK(std::vector<int32_t>(gLinChromaTables[0], gLinChromaTables[0] + 3) == std::vector<int32_t>{2, 0, 5000});
  // The second table holds the distance from the first point, lightness included: a fall of 35 in
  // L makes it about 61.03, stored as 6103.
  CHECK(std::vector<int32_t>(gLinChroma2Tables[0], gLinChroma2Tables[0] + 3) ==
        std::vector<int32_t>{2, 0, (int32_t)lround(sqrt(35.0 * 35 + 30 * 30 + 40 * 40) * 100)});
  // Black has next to no chroma, so its table holds 100 - L instead: 100 - 95 gives 500 and 100 -
  // 20 gives 8000.
  CHECK(std::vector<int32_t>(gLinChromaTables[3], gLinChromaTables[3] + 3) == std::vector<int32_t>{2, 500, 8000});
  CHECK(gLinChromaTables[1][0] == 7);
}
