// Test helpers for the list files: a fresh program folder per test, file
// text in and out through Win32, and counting recorded message boxes.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "support/MessageBoxRecorder.h"
#include "support/Launcher.h" // ReadTextFile

// A fresh empty folder under the temporary folder, with a trailing backslash;
// it becomes gProgramDir.
std::string MakeProgramFolder(const char* tag);
void WriteTextFile(const std::string& path, const std::string& text);
bool PathExists(const std::string& path);
// Names of the files in folder (no sub-folders).
std::vector<std::string> ListFolder(const std::string& folder);

// Boxes of textId that recorder saw.
int CountBoxes(const MessageBoxRecorder& recorder, UINT textId);
