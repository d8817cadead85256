// Separation files: the names formed from the output channels (also from
// names that would add a folder), the opening in the temporary folder with
// its messages-window lines and the numbered names of a second opening, the
// writes by index, deletion, an opening that fails, and which runs write
// them at all.
#include <windows.h>
#include <catch2/catch.hpp>
#include <algorithm>
#include <string>
#include <vector>
#include "colour/Screening.h"
#include "output/Output.h"
#include "pipeline/BandRender.h"
#include "pipeline/SeparationFiles.h"
#include "pipeline/WorkerThreads.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "support/LineRecorder.h"
#include "support/TestFiles.h"

namespace {

// A job whose separation files go to a scratch folder as the temporary
// folder; the job state is reset before and after.
struct SeparationJob {
  std::string folder = MakeScratchFolder("sep");
  char savedTemp[256];
  int32_t savedInks = gPageInkCount;
  explicit SeparationJob(int inks = 4) {
    gResourceInstance = GetModuleHandleA(nullptr);
    lstrcpynA(savedTemp, TemporaryDirectory, sizeof savedTemp);
    // Without the trailing '\': the opening adds it.
    lstrcpynA(TemporaryDirectory, folder.substr(0, folder.size() - 1).c_str(), sizeof TemporaryDirectory);
    gPageInkCount = inks;
    Finish = FINISH_HALFTONE;
    HTLayers = 1;
    gDisplayMode = gConvertRun = 0;
    gStopRequested = 0;
    ResetSeparationJobState();
  }
  ~SeparationJob() {
    CloseSeparationFiles();
    FreeStringList(&gSeparationFileNames);
    gSeparationOutputFlags = 0;
    gSeparationIndex = SEPARATION_NO_FILE;
    gSeparationOpenCount = 0;
    gStopRequested = 0;
    gPageInkCount = savedInks;
    lstrcpynA(TemporaryDirectory, savedTemp, sizeof TemporaryDirectory);
    RemoveFolderTree(folder);
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names = ListFolder(folder);
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> Listed() const {
    std::vector<std::string> names;
    for (StringListNode* node = gSeparationFileNames; node; node = node->next) names.push_back(node->text);
    return names;
  }
};

std::string Name(const char* channelName, int channel, int number) {
  char out[MAX_PATH];
  FormSeparationFileName(out, sizeof out, channelName, channel, number);
  return out;
}

} // namespace

TEST_CASE("separation file names come from the channel names and never name a folder", "[separations]") {
  gResourceInstance = GetModuleHandleA(nullptr);
  const std::string long60(60, 'x');
  struct Case {
    const char* channel;
    int index, number;
    std::string expected;
  } cases[] = {
      {"Cyan", 0, 0, "Cyan separation.rtl"},
      {"  magenta  ", 1, 2, "Magenta_2 separation.rtl"},
      {"Black", 3, 1, "Black_1 separation.rtl"},
      // Characters a file name cannot hold: the file stays in the folder.
      {"..\\..\\evil", 4, 0, ".._.._evil separation.rtl"},
      {"C:/spot", 4, 0, "C__spot separation.rtl"},
      {"a*b?c\"d<e>f|g", 5, 0, "A_b_c_d_e_f_g separation.rtl"},
      {"tab\there", 6, 0, "Tab_here separation.rtl"},
      // A channel without a name is called by its number.
      {"", 5, 0, "6 separation.rtl"},
      {"   ", 7, 3, "8_3 separation.rtl"},
      // " separation" only while the name stays within 64 characters.
      {long60.c_str(), 4, 0, "X" + long60.substr(1) + ".rtl"},
      {"Fifty-three characters long spot ink name ending here", 4, 0,
       "Fifty-three characters long spot ink name ending here separation.rtl"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.channel);
    std::string name = Name(c.channel, c.index, c.number);
    CHECK(name == c.expected);
    CHECK(name.find_first_of("\\/:*?\"<>|") == std::string::npos);
  }
  // The buffer bounds the name.
  char small[8];
  FormSeparationFileName(small, sizeof small, "Magenta", 1, 0);
  CHECK(std::string(small) == "Magenta");
}

TEST_CASE("a CMYK page opens four separation files in the temporary folder and lists them", "[separations]") {
  SeparationJob job;
  LineRecorder lines;
  REQUIRE(OpenSeparationFiles() == 1);
  std::vector<std::string> names = job.Listed();
  REQUIRE(names.size() == 4);
  for (const std::string& name : names) {
    CAPTURE(name);
    CHECK(name.find("_") == std::string::npos); // a single-layout job's first opening: no number
    CHECK(name.size() > 15);
    CHECK(name.substr(name.size() - 15) == " separation.rtl");
  }
  std::vector<std::string> inks;
  for (const std::string& name : names) inks.push_back(name.substr(0, name.size() - 15));
  std::sort(inks.begin(), inks.end());
  CHECK(inks == std::vector<std::string>{"Black", "Cyan", "Magenta", "Yellow"});
  CHECK(std::string(gSeparationFolder) == job.folder);
  // The messages window: the folder, then each file.
  REQUIRE(lines.lines.size() == 5);
  CHECK(lines.lines[0].text == "Separation path: \"" + job.folder + "\"");
  for (int i = 0; i < 4; i++) CHECK(lines.lines[i + 1].text == names[i]);
  CHECK(gSeparationOpenCount == 1);
  for (int i = 0; i < 4; i++) CHECK(gSeparationFiles[i] != 0);
  CHECK(gSeparationFiles[4] == 0);

  // Writes: one file by index, every file for -1, none from 8 on, and an
  // index whose file is not open fails.
  gSeparationIndex = 2;
  CHECK(WriteToSeparationFiles("two", 3) == 1);
  gSeparationIndex = -1;
  CHECK(WriteToSeparationFiles("all", 3) == 1);
  gSeparationIndex = 8;
  CHECK(WriteToSeparationFiles("none", 4) == 1);
  gSeparationOutputFlags |= SEPARATION_SUSPENDED;
  gSeparationIndex = -1;
  CHECK(WriteToSeparationFiles("held", 4) == 1);
  gSeparationOutputFlags &= ~SEPARATION_SUSPENDED;
  gSeparationIndex = 5;
  CHECK(WriteToSeparationFiles("five", 4) == 0);
  CloseSeparationFiles();
  for (int i = 0; i < 4; i++) {
    CAPTURE(i);
    CHECK(ReadFileContents(job.folder + names[i]) == (i == 2 ? "twoall" : "all"));
  }

  // The second opening of the job numbers its names; both sets are listed.
  lines.lines.clear();
  REQUIRE(OpenSeparationFiles() == 1);
  names = job.Listed();
  REQUIRE(names.size() == 8);
  for (int i = 4; i < 8; i++) {
    CAPTURE(names[i]);
    CHECK(names[i] == names[i - 4].substr(0, names[i - 4].size() - 15) + "_2 separation.rtl");
  }
  CHECK(job.Files().size() == 8);
  CHECK(gSeparationOpenCount == 2);

  // Deleting removes every listed file and empties the list.
  DeleteSeparationTempFiles();
  CHECK(job.Files().empty());
  CHECK(gSeparationFileNames == nullptr);
  CHECK(gSeparationFiles[0] == 0);
}

TEST_CASE("an opening that fails leaves no file and ends separation output for the run", "[separations]") {
  SeparationJob job;
  // The third file cannot be made: a folder has its name.
  char name[MAX_PATH], channel[64];
  GetOutputChannelName(channel, 2, sizeof channel);
  FormSeparationFileName(name, sizeof name, channel, 2, 0);
  REQUIRE(CreateDirectoryA((job.folder + name).c_str(), nullptr));
  LineRecorder lines;
  gSeparationOutputFlags |= SEPARATION_WRITE_FILES;
  CHECK(OpenSeparationFiles() == 0);
  CHECK((gSeparationOutputFlags & SEPARATION_WRITE_FILES) == 0);
  CHECK((gSeparationOutputFlags & SEPARATION_FAILED) != 0);
  CHECK(gSeparationFileNames == nullptr);
  CHECK(gSeparationFolder[0] == 0);
  CHECK(gSeparationOpenCount == 1);
  for (HANDLE file : gSeparationFiles) CHECK(file == 0);
  CHECK(lines.lines.empty());
  CHECK(job.Files().empty()); // the two files made before it went again
  RemoveDirectoryA((job.folder + name).c_str());

  // A missing temporary folder: nothing is made.
  lstrcpynA(TemporaryDirectory, (job.folder + "missing").c_str(), sizeof TemporaryDirectory);
  gSeparationOpenCount = 0;
  CHECK(OpenSeparationFiles() == 0);
  CHECK(job.Files().empty());
}

TEST_CASE("halftone layers decide which runs write separation files", "[separations]") {
  SeparationJob job;
  struct Case {
    const char* name;
    int32_t finish, layers, display, convert;
    bool writes;
  } cases[] = {
      {"halftone with layers", FINISH_HALFTONE, 1, 0, 0, true},
      {"halftone without layers", FINISH_HALFTONE, 0, 0, 0, false},
      {"matte with layers", FINISH_MATTE, 1, 0, 0, false},
      {"a display run", FINISH_HALFTONE, 1, 1, 0, false},
      {"a conversion", FINISH_HALFTONE, 1, 0, 1, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    Finish = c.finish;
    HTLayers = c.layers;
    gDisplayMode = c.display;
    gConvertRun = c.convert;
    gSeparationOutputFlags = SEPARATION_PRINTING_FILES | SEPARATION_COMPOSITE | SEPARATION_FILES_PACKED;
    gSeparationIndex = 3;
    gSeparationOpenCount = 5;
    ResetSeparationJobState();
    CHECK(((gSeparationOutputFlags & SEPARATION_WRITE_FILES) != 0) == c.writes);
    CHECK((gSeparationOutputFlags & (SEPARATION_PRINTING_FILES | SEPARATION_COMPOSITE | SEPARATION_FILES_PACKED)) ==
          0);
    CHECK(gSeparationIndex == SEPARATION_NO_FILE);
    CHECK(gSeparationOpenCount == 0);
  }
  gDisplayMode = gConvertRun = 0;
}

TEST_CASE("a stopped run deletes the separation files it wrote", "[separations]") {
  SeparationJob job;
  REQUIRE((gSeparationOutputFlags & SEPARATION_WRITE_FILES) != 0);
  LineRecorder lines;
  REQUIRE(OpenSeparationFiles() == 1);
  gSeparationIndex = -1;
  REQUIRE(WriteToSeparationFiles("rows", 4) == 1);
  REQUIRE(job.Files().size() == 4);
  gStopRequested = 1;
  CHECK(EndSeparationLayout() == 0);
  CHECK(job.Files().empty());
  CHECK(gSeparationFileNames == nullptr);
}

TEST_CASE("without a temporary folder setting the files go to the system's temporary folder", "[separations]") {
  SeparationJob job(1);
  TemporaryDirectory[0] = 0;
  LineRecorder lines;
  REQUIRE(OpenSeparationFiles() == 1);
  char system[MAX_PATH];
  REQUIRE(GetTempPathA(sizeof system, system) > 0);
  CHECK(std::string(gSeparationFolder) == system);
  REQUIRE(gSeparationFileNames != nullptr);
  const std::string path = std::string(system) + gSeparationFileNames->text;
  CHECK(PathExists(path));
  DeleteSeparationTempFiles();
  CHECK(!PathExists(path));
}
