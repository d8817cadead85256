// Test support: starts the real program (quillmarch.exe.so in the build
// folder) in a scratch program folder set up as an installation, finds its
// windows, closes it and returns its exit code; reads the message boxes it
// wrote through the QM_MESSAGEBOX_LOG seam instead of showing them.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include <utility>
#include "support/TestFiles.h"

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
  // folder + "boxes.log". A folder without a System folder first gets the
  // files an installation puts there (the linearisation target images).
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
