// Environment files: saving (a folder that cannot take the file keeps the
// change pending, a good save reports its path), restoring (keys a file
// lacks read as unset or as the old settings meant, a missing file changes
// nothing at all, window sizes survive under WinAutoSetDef) and the
// "Save Changes?" prompt driven as a real modal dialog: its texts, the greyed
// Cancel, each button's result, and a failed save showing it again.
#include <windows.h>
#include <catch2/catch.hpp>
#include <functional>
#include <string>
#include <vector>
#include "ListTestFolder.h"
#include "support/LineRecorder.h"
#include "support/TestWindows.h"
#include "pipeline/JobFile.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/EnvironmentFiles.h"
#include "shell/MainWindow.h"
#include "shell/Settings.h"
#include "shell/SettingsVariables.h"
#include "dialogs/FileDialogsInternal.h"

namespace {

// The common file dialog answers Cancel, counting the times it was asked.
int gFileDialogsAsked;
BOOL CancelFileDialog(OPENFILENAMEA*, bool) {
  ++gFileDialogsAsked;
  return FALSE;
}

// A visible owner for the prompt, and the file dialog that cancels.
struct PromptOwner {
  PromptOwner() {
    gFileDialogRunner = CancelFileDialog;
    gFileDialogsAsked = 0;
    static HWND shared = nullptr;
    if (!shared) shared = CreateTestWindow("QMTEST:ENVIRONMENT", DefWindowProcA, WS_OVERLAPPEDWINDOW, 300, 200);
    ShowWindow(shared, SW_SHOWNOACTIVATE);
    gMainWindow = shared;
  }
  ~PromptOwner() {
    gMainWindow = nullptr;
    gFileDialogRunner = nullptr;
  }
};

// What each appearance of the prompt does, in turn; the timer of the modal
// loop runs the next one as soon as the prompt is there.
std::vector<std::function<void(HWND)>> gPromptScript;
size_t gPromptShown;
HWND gLastPrompt;

// The prompt among the thread's dialogs; any other dialog (the common file
// dialog a save asks for) is cancelled.
BOOL CALLBACK FindPrompt(HWND window, LPARAM found) {
  char name[16];
  if (!GetClassNameA(window, name, sizeof name) || strcmp(name, "#32770") != 0 || !IsWindowVisible(window))
    return TRUE;
  if (!GetDlgItem(window, IDC_ENV_FILE_NAME)) {
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
  }
  *(HWND*)found = window;
  return FALSE;
}

void CALLBACK DrivePrompt(HWND, UINT, UINT_PTR, DWORD) {
  HWND prompt = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindPrompt, (LPARAM)&prompt);
  if (!prompt || prompt == gLastPrompt) return;
  gLastPrompt = prompt;
  size_t step = gPromptShown++;
  if (step < gPromptScript.size()) gPromptScript[step](prompt);
  else SendMessageA(prompt, WM_COMMAND, 5, 0); // anything unplanned answers No
}

int RunPrompt(int noCancel, std::vector<std::function<void(HWND)>> script) {
  gPromptScript = std::move(script);
  gPromptShown = 0;
  gLastPrompt = nullptr;
  UINT_PTR timer = SetTimer(nullptr, 0, 30, DrivePrompt);
  int result = PromptSaveEnvironment(noCancel);
  KillTimer(nullptr, timer);
  return result;
}

std::function<void(HWND)> Press(int button) {
  return [button](HWND prompt) { SendMessageA(prompt, WM_COMMAND, button, 0); };
}

std::string ItemText(HWND dialog, int id) {
  char text[256] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// Writes the settings in environment mode to path; 1 when written.
int WriteEnvironment(const std::string& path) {
  lstrcpynA(gEnvironmentFile, path.c_str(), sizeof gEnvironmentFile);
  gEnvironmentFileMode = 1;
  int written = LoadOrSaveSettings(1);
  gEnvironmentFileMode = 0;
  return written;
}

} // namespace

TEST_CASE("saving an environment") {
  std::string folder = MakeProgramFolder("envsave");
  PromptOwner owner;
  SECTION("a path that names a folder shows 223 and keeps the change pending") {
    MessageBoxRecorder boxes;
    CreateDirectoryA((folder + "taken.env").c_str(), nullptr);
    gEnvironmentChanged = 1;
    CHECK(SaveEnvironment((folder + "taken.env").c_str(), 1) == 0);
    REQUIRE(boxes.boxes.size() == 1);
    CHECK(boxes.boxes[0].textId == IDS_FILE_READ_ONLY);
    CHECK(boxes.boxes[0].captionId == IDS_CAPTION_SAVE_SETTINGS);
    CHECK(boxes.boxes[0].extraText == folder + "taken.env");
    CHECK(boxes.boxes[0].type == MB_ICONWARNING);
    CHECK(gEnvironmentChanged == 1);
  }
  SECTION("a good save clears the change and reports the quoted path") {
    LineRecorder lines;
    gEnvironmentChanged = 1;
    std::string path = folder + "proof.env";
    CHECK(SaveEnvironment(path.c_str(), 1) == 1);
    CHECK(gEnvironmentChanged == 0);
    CHECK(PathExists(path));
    REQUIRE(lines.lines.size() == 1);
    CHECK(lines.lines[0].text == "Current environment saved in\"" + path + "\"");
    // Keys that are not part of an environment stay out of the file.
    CHECK(ReadFileContents(path).find("LogPath=") == std::string::npos);
    CHECK(ReadFileContents(path).find("Linearize=") != std::string::npos);
  }
  SECTION("without a path the file dialog is asked, and cancelling saves nothing") {
    gEnvironmentChanged = 1;
    CHECK(SaveEnvironment(nullptr, 1) == 0);
    CHECK(gFileDialogsAsked == 1);
    CHECK(gEnvironmentChanged == 1);
  }
  gEnvironmentChanged = 0;
}

TEST_CASE("restoring an environment") {
  std::string folder = MakeProgramFolder("envrestore");
  PromptOwner owner;
  LineRecorder lines;
  SECTION("keys the file lacks read as unset or as the older settings meant") {
    std::string path = folder + "old.env";
    WriteTextFile(path, {"[Color Controls]", "InhibitICCGrey=1", "[Linearize]", "Linearize=1"});
    Linearize = 0;
    GreyDataConversion = 669;
    for (int i = 0; i < 5; ++i) LinCyan[i] = 17;
    gEnvironmentChanged = 1;
    CHECK(RestoreEnvironment(path.c_str(), 1) == 1);
    CHECK(Linearize == 1);
    CHECK(GreyDataConversion == 671); // black
    for (int i = 0; i < 5; ++i) CHECK(LinCyan[i] == LIN_VALUE_UNSET);
    CHECK(InkLimit[1] == 400);
    CHECK(InkLimitBlack[1] == 8000);
    CHECK(gEnvironmentChanged == 0);
    CHECK(lines.lines.empty()); // a given path is not reported
  }
  SECTION("a missing or empty file changes no setting at all") {
    std::string before = folder + "before.ini", after = folder + "after.ini";
    Linearize = 1;
    InkLimit[1] = 300;
    GreyDataConversion = 670;
    for (int i = 0; i < 5; ++i) LinCyan[i] = 42;
    gEnvironmentChanged = 1;
    REQUIRE(WriteEnvironment(before));
    WriteFileContents(folder + "empty.env", "");
    for (std::string missing : {folder + "missing.env", folder + "empty.env"}) {
      MessageBoxRecorder boxes;
      gJobRecord.state = 0;
      CHECK(RestoreEnvironment(missing.c_str(), 0) == 0);
      CHECK(boxes.Saw(IDS_ENVIRONMENT_NOT_FOUND));
    }
    REQUIRE(WriteEnvironment(after));
    CHECK(ReadFileContents(after) == ReadFileContents(before));
    CHECK(gEnvironmentChanged == 1);
    CHECK(lines.lines.size() == 2); // the two 271 lines, no "restored from"
  }
  SECTION("with WinAutoSetDef the window sizes stay") {
    std::string path = folder + "sizes.env";
    REQUIRE(WriteEnvironment(path));
    WinAutoSetDef = 1;
    int16_t messageSize[4] = {1, 2, 300, 40};
    int32_t layoutSize[4] = {5, 6, 700, 500};
    memcpy(MessageSize, messageSize, sizeof messageSize);
    memcpy(LayoutSize, layoutSize, sizeof layoutSize);
    CHECK(RestoreEnvironment(path.c_str(), 1) == 1);
    CHECK(memcmp(MessageSize, messageSize, sizeof messageSize) == 0);
    CHECK(memcmp(LayoutSize, layoutSize, sizeof layoutSize) == 0);
    WinAutoSetDef = 0;
  }
  gEnvironmentChanged = 0;
  gJobRecord.state = 0;
}

TEST_CASE("the Save Changes prompt") {
  std::string folder = MakeProgramFolder("envprompt");
  PromptOwner owner;
  lstrcpynA(LastEnvFile, (folder + "studio.env").c_str(), sizeof LastEnvFile);
  lstrcpynA(EnvironmentPath, folder.c_str(), sizeof EnvironmentPath); // Save completes the name there

  SECTION("its texts, and Cancel greyed without a cancel") {
    std::string current, question, name;
    BOOL cancelEnabled = TRUE;
    CHECK(RunPrompt(1, {[&](HWND prompt) {
            current = ItemText(prompt, IDC_ENV_CURRENT_LABEL);
            question = ItemText(prompt, IDC_ENV_QUESTION);
            name = ItemText(prompt, IDC_ENV_FILE_NAME);
            cancelEnabled = IsWindowEnabled(GetDlgItem(prompt, IDCANCEL));
            CHECK(ItemText(prompt, IDOK) == "Save");
            CHECK(ItemText(prompt, 3) == "Save As");
            CHECK(ItemText(prompt, 5) == "No");
            CHECK(ItemText(prompt, IDCANCEL) == "Cancel");
            SendMessageA(prompt, WM_COMMAND, 5, 0);
          }}) == ENV_PROMPT_NO);
    CHECK(current == "Current environment:");
    CHECK(question == "Save all changes to environment file?");
    CHECK(name == "studio.env");
    CHECK(cancelEnabled == FALSE);
  }
  SECTION("each button's result") {
    CHECK(RunPrompt(0, {Press(IDCANCEL)}) == ENV_PROMPT_CANCEL);
    CHECK(RunPrompt(0, {Press(5)}) == ENV_PROMPT_NO);
    CHECK(ListFolder(folder).empty()); // No saves nothing
    CHECK(RunPrompt(0, {Press(IDOK)}) == ENV_PROMPT_SAVE);
    CHECK(ListFolder(folder) == std::vector<std::string>{"studio.env"});
    CHECK(gPromptShown == 1);
  }
  SECTION("a save that fails or is cancelled shows the prompt again") {
    // Save As asks for a file; cancelling it brings the prompt back.
    CHECK(RunPrompt(0, {Press(3), Press(5)}) == ENV_PROMPT_NO);
    CHECK(gPromptShown == 2);
    CHECK(gFileDialogsAsked == 1);
    // Save with no current environment file asks for one too.
    LastEnvFile[0] = '\0';
    CHECK(RunPrompt(0, {Press(IDOK), Press(IDCANCEL)}) == ENV_PROMPT_CANCEL);
    CHECK(gPromptShown == 2);
    CHECK(gFileDialogsAsked == 2);
  }
  LastEnvFile[0] = EnvironmentPath[0] = '\0';
}

TEST_CASE("the environment commands save to the current file and restore with a prompt first") {
  std::string folder = MakeProgramFolder("envcommands");
  PromptOwner owner;
  LineRecorder lines;
  lstrcpynA(LastEnvFile, "studio", sizeof LastEnvFile);
  lstrcpynA(EnvironmentPath, folder.c_str(), sizeof EnvironmentPath);
  gEnvironmentChanged = 1;
  DispatchMainCommand(gMainWindow, CMD_SAVE_ENVIRONMENT, 0);
  CHECK(std::string(LastEnvFile) == folder + "studio.env"); // completed in place
  CHECK(PathExists(folder + "studio.env"));
  CHECK(gEnvironmentChanged == 0);
  REQUIRE(lines.lines.size() == 1);
  CHECK(lines.lines[0].text == "Current environment saved in\"" + folder + "studio.env\"");

  // A changed environment is offered for saving first; Cancel ends the command.
  gEnvironmentChanged = 1;
  gPromptScript = {Press(IDCANCEL)};
  gPromptShown = 0;
  gLastPrompt = nullptr;
  UINT_PTR timer = SetTimer(nullptr, 0, 30, DrivePrompt);
  DispatchMainCommand(gMainWindow, CMD_RESTORE_ENVIRONMENT, 0);
  KillTimer(nullptr, timer);
  CHECK(gPromptShown == 1);
  CHECK(gEnvironmentChanged == 1);
  gEnvironmentChanged = 0;
  LastEnvFile[0] = EnvironmentPath[0] = '\0';
}
