// Test support: starting the real program in a scratch program folder.
#include "support/Launcher.h"
#include "support/TestFiles.h"
#include <cstdlib>
#include <sstream>

// Puts into folder what an installation brings beside the program: the
// linearisation target images of the build in System (unless the test made
// its own System folder).
static void InstallProgramFiles(const std::string& folder) {
  std::string system = folder + "System\\";
  if (PathExists(system)) return;
  CreateDirectoryA(system.c_str(), nullptr);
  std::string built = BuildPath("System/");
  // TRUE makes CopyFileA refuse to overwrite, and a failed copy is not reported here.
  for (const std::string& name : ListFolder(built)) CopyFileA((built + name).c_str(), (system + name).c_str(), TRUE);
}

// The child inherits this process's environment, so the variables are set here just for the
// CreateProcessA call and put back after it. Nothing else in the test process should read or
// change them meanwhile. A failed start leaves process_ null, which Started reports.
ProgramRun::ProgramRun(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& environment)
    : folder_(folder) {
  InstallProgramFiles(folder);
  std::vector<std::pair<std::string, std::string>> variables = environment;
  variables.push_back({"QM_MESSAGEBOX_LOG", folder + "boxes.log"});
  std::vector<std::pair<std::string, std::string>> saved;
  for (const auto& variable : variables) {
    char old[1024];
    DWORD length = GetEnvironmentVariableA(variable.first.c_str(), old, sizeof old);
    // \x01 marks a variable that was unset or empty; the loop after the start passes null for it,
    // which removes it.
    saved.push_back({variable.first, length ? old : std::string("\x01")});
    SetEnvironmentVariableA(variable.first.c_str(), variable.second.c_str());
  }
  std::string program = BuildPath("quillmarch.exe.so");
  // The quotes keep a path with spaces together as one argument.
  std::string commandLine = "\"" + program + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                     &startup, &info)) {
    process_ = info.hProcess;
    processId_ = info.dwProcessId;
    CloseHandle(info.hThread);
  }
  for (const auto& variable : saved)
    SetEnvironmentVariableA(variable.first.c_str(), variable.second == "\x01" ? nullptr : variable.second.c_str());
}

ProgramRun::~ProgramRun() {
  if (!process_) return;
  // A zero wait just asks whether the program still runs; one that outlives its test is ended
  // here.
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 99);
  CloseHandle(process_);
}

struct WindowSearch {
  DWORD processId;
  HWND found;
};

static BOOL CALLBACK MatchMainWindow(HWND window, LPARAM parameter) {
  WindowSearch* search = (WindowSearch*)parameter;
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char title[64];
  // Process and exact title must both match, since another process may show a window with the same
  // title; FALSE then ends the enumeration.
  if (owner == search->processId && GetWindowTextA(window, title, sizeof title) > 0 &&
      std::string(title) == "Quillmarch by KVL") {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND ProgramRun::WaitForMainWindow(DWORD timeoutMs) {
  DWORD start = GetTickCount();
  do {
    WindowSearch search = {processId_, nullptr};
    EnumWindows(MatchMainWindow, (LPARAM)&search);
    if (search.found && IsWindowVisible(search.found)) return search.found;
    // This wait is also the 50 ms pause between looks, and it gives up at once when the program
    // has exited.
    if (!process_ || WaitForSingleObject(process_, 50) == WAIT_OBJECT_0) return nullptr;
  } while (GetTickCount() - start < timeoutMs);
  return nullptr;
}

HWND ProgramRun::WaitForChild(HWND parent, const char* className, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  do {
    // Direct children only; a window deeper down is not found.
    if (HWND child = FindWindowExA(parent, nullptr, className, nullptr)) return child;
    Sleep(50);
  } while (GetTickCount() - start < timeoutMs);
  return nullptr;
}

void ProgramRun::Close(HWND mainWindow) { PostMessageA(mainWindow, WM_CLOSE, 0, 0); }

DWORD ProgramRun::WaitForExit(DWORD timeoutMs) {
  if (!process_) return STILL_ACTIVE;
  if (WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) {
    // Termination is asynchronous, so the second wait gives the process up to five seconds to be
    // gone before the caller goes on.
    TerminateProcess(process_, 99);
    WaitForSingleObject(process_, 5000);
    return STILL_ACTIVE;
  }
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process_, &code);
  return code;
}

std::vector<LoggedBox> ProgramRun::Boxes() const {
  std::vector<LoggedBox> boxes;
  std::istringstream lines(ReadFileContents(folder_ + "boxes.log"));
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    LoggedBox box = {};
    size_t a = line.find('\t'), b = line.find('\t', a + 1), c = line.find('\t', b + 1);
    if (c == std::string::npos) continue;
    box.textId = (UINT)atoi(line.substr(0, a).c_str());
    box.captionId = (UINT)atoi(line.substr(a + 1, b - a - 1).c_str());
    box.type = (UINT)atoi(line.substr(b + 1, c - b - 1).c_str());
    std::string extra = line.substr(c + 1);
    for (size_t at; (at = extra.find("\\n")) != std::string::npos;) extra.replace(at, 2, "\n");
    box.extraText = extra;
    boxes.push_back(box);
  }
  return boxes;
}
