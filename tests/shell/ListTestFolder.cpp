// Test helpers for the list files (see ListTestFolder.h).
#include "ListTestFolder.h"
#include <stdio.h>

// Points gProgramDir at a fresh scratch folder, cut to 255 characters if longer, and counts a
// recorder's boxes by text id.
extern char gProgramDir[256];

int CountBoxes(const MessageBoxRecorder& recorder, UINT textId) {
  int n = 0;
  for (const auto& box : recorder.boxes) n += box.textId == textId;
  return n;
}

std::string MakeProgramFolder(const char* tag) {
  std::string folder = MakeScratchFolder(tag);
  snprintf(gProgramDir, sizeof gProgramDir, "%s", folder.c_str());
  return folder;
}
