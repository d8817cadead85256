// Test support: starts the real program (quillmarch.exe.so in the build
// folder) in a scratch program folder, finds its windows, closes it and
// returns its exit code; reads the message boxes it wrote through the
// QM_MESSAGEBOX_LOG seam instead of showing them.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include <utility>

// A fresh, empty folder under the temporary folder (Windows path with a
// trailing backslash).
std::string MakeScratchFolder(const char* name);
// Writes a text file (lines joined with CR LF).
void WriteTextFile(const std::string& path, const std::vector<std::string>& lines);
// The whole content of a file, or "" when it cannot be read.
std::string ReadTextFile(const std::string& path);
bool FileIsThere(const std::string& path);

// One message box as the program logged it.
struct LoggedBox {
  UINT textId;
  UINT captionId;
  UINT type;
  std::string extraText; // line breaks as real "\n"
};

class ProgramRun {
public:
  // Starts the program with folder as current directory (the program folder)
  // and the given extra environment variables; its boxes go to
  // folder + "boxes.log".
  explicit ProgramRun(const std::string& folder,
                      const std::vector<std::pair<std::string, std::string>>& environment = {});
  ~ProgramRun();
  bool Started() const { return process_ != nullptr; }
  // The top-level window titled "Quillmarch by KVL" of this process, waiting
  // up to timeoutMs; null when none appeared.
  HWND WaitForMainWindow(DWORD timeoutMs);
  // A child window of the given class below the main window, waiting up to timeoutMs.
  HWND WaitForChild(HWND parent, const char* className, DWORD timeoutMs);
  // Posts WM_CLOSE to the main window.
  void Close(HWND mainWindow);
  // Waits for the process to end; its exit code, or STILL_ACTIVE after the
  // time-out (the process is then terminated).
  DWORD WaitForExit(DWORD timeoutMs);
  std::vector<LoggedBox> Boxes() const;

private:
  std::string folder_;
  HANDLE process_ = nullptr;
  DWORD processId_ = 0;
};
