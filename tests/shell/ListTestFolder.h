// Test helpers for the list files: a fresh program folder per test, file
// text in and out through Win32, and a recorder of message boxes.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// A fresh empty folder under the temporary folder, with a trailing backslash;
// it becomes gProgramDir.
std::string MakeProgramFolder(const char* tag);
void WriteTextFile(const std::string& path, const std::string& text);
std::string ReadTextFile(const std::string& path); // "<missing>" when absent
bool PathExists(const std::string& path);
// Names of the files in folder (no sub-folders).
std::vector<std::string> ListFolder(const std::string& folder);

struct RecordedBox {
  UINT textId;
  UINT captionId;
  std::string extra;
  UINT type;
};
// Records every ShowMessageBox while it lives; answers with answer.
struct MessageBoxRecording {
  explicit MessageBoxRecording(int answer = IDOK);
  ~MessageBoxRecording();
  std::vector<RecordedBox>& boxes();
  int count(UINT textId);
};
