// The real program, started in a scratch program folder: main window and
// messages pane, the title line in the day's log, a clean exit, and the
// folder checks of start-up.
#include <windows.h>
#include <catch2/catch.hpp>
#include "support/Launcher.h"
#include "resources/plovadlg.h"

static std::string TodaysLogName() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char name[32];
  wsprintfA(name, "qm%02d%02d%02d.log", now.wYear % 100, now.wMonth, now.wDay);
  return name;
}

// The boxes of textId among those the program logged.
static int CountLogged(const std::vector<LoggedBox>& boxes, UINT textId) {
  int count = 0;
  for (const auto& box : boxes) count += box.textId == textId;
  return count;
}

// Starts the program in folder, closes it once its main window shows and
// checks that it ends with 0; the boxes it logged.
static std::vector<LoggedBox> StartAndClose(const std::string& folder,
                                            const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  ProgramRun run(folder, environment);
  REQUIRE(run.Started());
  HWND main = run.WaitForMainWindow(20000);
  REQUIRE(main != nullptr);
  run.Close(main);
  CHECK(run.WaitForExit(20000) == 0);
  return run.Boxes();
}

TEST_CASE("started in a fresh program folder, the program shows its windows, logs its title and exits with 0",
          "[.][program]") {
  std::string folder = MakeScratchFolder("start");
  CreateDirectoryA((folder + "temp").c_str(), nullptr);
  WriteTextFile(folder + "qmmarlo.ini", {"[Misc]", "LogFile=1", "LogPath=" + folder});
  ProgramRun run(folder);
  REQUIRE(run.Started());
  HWND main = run.WaitForMainWindow(20000);
  REQUIRE(main != nullptr);
  CHECK(run.WaitForChild(main, "QMARCH:MESSAGE", 10000) != nullptr);
  run.Close(main);
  CHECK(run.WaitForExit(20000) == 0);
  CHECK(ReadFileContents(folder + TodaysLogName()).find("Quillmarch by KVL, Rev. 7.50J") != std::string::npos);
  CHECK(CountLogged(run.Boxes(), IDS_LIN_TARGET_ERROR) == 0); // the installed targets are found
}

TEST_CASE("without its linearisation targets the program warns once for each and starts", "[.][program]") {
  std::string folder = MakeScratchFolder("notargets");
  CreateDirectoryA((folder + "temp").c_str(), nullptr);
  CreateDirectoryA((folder + "System").c_str(), nullptr); // an empty System folder: nothing is installed
  CHECK(CountLogged(StartAndClose(folder), IDS_LIN_TARGET_ERROR) == 4);
}

TEST_CASE("a missing output folder is replaced and reported with its old and new path", "[.][program]") {
  std::string folder = MakeScratchFolder("repair");
  std::string fallback = MakeScratchFolder("fallback");
  auto boxes = StartAndClose(folder, {{"QM_FOLDER_FALLBACKS", fallback}});
  // Output first, then Temporary (which started as a copy of Output).
  REQUIRE(boxes.size() >= 1);
  CHECK(boxes[0].textId == IDS_FOLDER_CHANGED);
  CHECK(boxes[0].captionId == 0);
  CHECK(boxes[0].type == MB_ICONINFORMATION);
  CHECK(boxes[0].extraText == "\nFrom: " + folder + "temp\\\nTo: " + fallback);
}

TEST_CASE("when no folder can be found the program says so and exits with 1", "[.][program]") {
  std::string folder = MakeScratchFolder("nofolder");
  ProgramRun run(folder, {{"QM_FOLDER_FALLBACKS", "Q:\\no\\such\\folder\\"}});
  REQUIRE(run.Started());
  CHECK(run.WaitForExit(20000) == 1);
  auto boxes = run.Boxes();
  REQUIRE(boxes.size() == 1);
  CHECK(boxes[0].textId == IDS_FOLDER_NOT_FOUND);
  CHECK(boxes[0].captionId == IDS_CAPTION_ERROR);
  CHECK(boxes[0].type == MB_ICONWARNING);
}

// The printer set-up sheet ("Add Printer") the program shows, owned by its
// main window; null when none is open.
static BOOL CALLBACK MatchAddSheet(HWND window, LPARAM found) {
  char title[64] = "";
  GetWindowTextA(window, title, sizeof title);
  if (std::string(title) == "Add Printer" && IsWindowVisible(window)) {
    *(HWND*)found = window;
    return FALSE;
  }
  return TRUE;
}
static HWND AddPrinterSheet(HWND main) {
  HWND found = nullptr;
  EnumWindows(MatchAddSheet, (LPARAM)&found);
  return found && GetWindow(found, GW_OWNER) == main ? found : nullptr;
}

TEST_CASE("the printer lists are read at start and written back unchanged; a defined printer opens no set-up",
          "[.][program]") {
  static const char kPrinters[] =
      "Quillmarch printer definition list. Rev. 1\r\n"
      "Name=Alpha\r\nPrinter=Marlo\r\nModel=Marlo SPL40\r\nPort=none\r\n";
  std::string folder = MakeScratchFolder("printers");
  CreateDirectoryA((folder + "temp").c_str(), nullptr);
  WriteTextFile(folder + "qmmarlo.ini", {"[Printer Options]", "QMPName=Alpha"});
  WriteTextFile(folder + "qmmarlo.qmp", {"Quillmarch printer definition list. Rev. 1", "Name=Alpha", "Printer=Marlo",
                                         "Model=Marlo SPL40", "Port=none"});
  {
    ProgramRun run(folder);
    REQUIRE(run.Started());
    HWND main = run.WaitForMainWindow(20000);
    REQUIRE(main != nullptr);
    Sleep(500);
    CHECK(AddPrinterSheet(main) == nullptr);
    run.Close(main);
    CHECK(run.WaitForExit(20000) == 0);
  }
  CHECK(ReadFileContents(folder + "qmmarlo.qmp") == kPrinters);

  SECTION("without a printer definition the set-up is asked for at once") {
    std::string empty = MakeScratchFolder("noprinter");
    CreateDirectoryA((empty + "temp").c_str(), nullptr);
    ProgramRun run(empty);
    REQUIRE(run.Started());
    HWND main = run.WaitForMainWindow(20000);
    REQUIRE(main != nullptr);
    HWND sheet = nullptr;
    for (int i = 0; i < 200 && !sheet; i++, Sleep(50)) sheet = AddPrinterSheet(main);
    CHECK(sheet != nullptr);
    // Closing the program with the sheet open ends it without asking again.
    run.Close(main);
    CHECK(run.WaitForExit(20000) == 0);
  }
}
