// Interim definitions for linking the colour tests: settings variables, run
// state and services of other subsystems. Each goes when its owner's lands
// in main (the settings catalogue, shell, files, printer queries, profile
// decipherer, named-colour matching). The message box and messages-window
// stand-ins record what they were asked to show instead of showing it.
#include <windows.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "InterimColour.h"

int32_t ColorBlind = 1;
int32_t UseSimulationProfile;
int32_t UseLABtoLABProfile;
int32_t HueLock;
int16_t PureHueLock = 1;
int32_t TrackPureCyan = 1, TrackPureMagenta = 1, TrackPureYellow = 1;
int32_t TrackPureRed, TrackPureGreen, TrackPureBlue;
int16_t HueLockThreshold[4] = {1000, 1000, 0, 3000};
char DefaultCMSInputPath[256];
char DefaultCMSOutputPath[256];
char CMSSearchPath[256];
char gProgramDir[256];
int32_t gCalibrationMode;
int32_t gMediaTintActive;
int32_t gDisplayMode;
void* gMainWindow;

InterimColourState gInterimColour;

int ShowMessageBox(void*, void*, int textId, int captionId, const char* extraText, unsigned) {
  gInterimColour.boxes++;
  gInterimColour.lastText = textId;
  gInterimColour.lastCaption = captionId;
  gInterimColour.lastExtra = extraText ? extraText : "";
  return IDOK;
}

int ReportJobError(int textId, int captionId, int, int) {
  return ShowMessageBox(nullptr, nullptr, textId, captionId, nullptr, MB_ICONWARNING);
}

void ShowMessageLine(int, const char* text) {
  gInterimColour.lines++;
  gInterimColour.lastLine = text ? text : "";
}

static bool SearchTree(const std::string& folder, const char* wanted, std::string& found) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "*.*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool hit = false;
  do {
    if (data.cFileName[0] == '.') continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      hit = SearchTree(folder + data.cFileName + "\\", wanted, found);
    } else if (lstrcmpiA(data.cFileName, wanted) == 0) {
      found = folder + data.cFileName;
      hit = true;
    }
  } while (!hit && FindNextFileA(find, &data));
  FindClose(find);
  return hit;
}

bool FindFileInFolderTree(char* folder, char* fileName, int) {
  std::string base = folder;
  if (!base.empty() && base.back() != '\\') base += '\\';
  const char* wanted = fileName;
  for (const char* p = fileName; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') wanted = p + 1;
  std::string found;
  if (!SearchTree(base, wanted, found)) return false;
  lstrcpynA(fileName, found.c_str(), 256);
  return true;
}

int GetColorOutputChannelCount() { return gInterimColour.outputChannels; }

int QueryInkSetGroup(int32_t* extended, int32_t* seven, int32_t* eight, int32_t* alternative, int) {
  *extended = gInterimColour.extendedInks > 4;
  *seven = gInterimColour.extendedInks == 7;
  *eight = gInterimColour.extendedInks == 8;
  *alternative = 0;
  return *extended;
}

int GetSpotProfileChannelCount(int extended, int, int, int) {
  return extended ? gInterimColour.extendedInks : 0;
}

int GetIndependentInkCount() { return gInterimColour.independentInks; }

int IsEncipheredProfileFile(const char*) { return 0; }

int DecipherProfileFile(const char*, uint8_t** buffer, uint32_t* size) {
  *buffer = nullptr;
  *size = 0;
  return 0;
}

int CheckProfileBufferSize(const uint8_t* buffer, uint32_t size) {
  if (!buffer) return 0;
  uint32_t stated = (uint32_t)buffer[0] << 24 | (uint32_t)buffer[1] << 16 | (uint32_t)buffer[2] << 8 | buffer[3];
  return stated == size;
}

int StartColorMatching(int, int, int) { return 0; }
void FreeNamedColorCache() {}
