// Test helpers for the list files: a fresh program folder per test and
// counting recorded message boxes; file text in and out is TestFiles'.
#pragma once
#include <windows.h>
#include <string>
#include "support/MessageBoxRecorder.h"
#include "support/TestFiles.h"

// A fresh empty folder under the temporary folder, with a trailing backslash;
// it becomes gProgramDir.
std::string MakeProgramFolder(const char* tag);

// Boxes of textId that recorder saw.
int CountBoxes(const MessageBoxRecorder& recorder, UINT textId);
