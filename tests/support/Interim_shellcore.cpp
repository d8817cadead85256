// Interim definitions of other helpers' services that start-up calls, for
// linking the shell tests only; each goes when the real one lands in main.
#include "shell/PendingServices.h"
#include <cctype>
#include <cstring>

short WindowSize[5];
short MessageSize[4];
int LayoutSize[7];
int SplashScreen[3];
short SpoolerMessageWindow;
short WinAutoSetDef;
short WinStatusBar;
short InhibitChangesPrompt;
short LogFile;
char OutputDirectory[256];
char TemporaryDirectory[256];
char QMPName[256];
char CMSSearchPath[256];
char DefaultCMSInputPath[256];
char DefaultCMSOutputPath[256];
short InitialBuffer = 1024;
int RTLBuffer;
int CurrImageArea[2];
int LayoutResolution[2];
short Printer = 226;
short MarloModel = 909;
int gEnvironmentChanged;
int gEnvironmentFileMode;
int LoadOrSaveSettings(int) { return 1; }
void PromptSaveEnvironment(int) {}
void LoadPrinterDefinitionList() {}
void SavePrinterDefinitionList() {}
void* FindPrinterDefinition(char*) { return nullptr; }
void UpdatePrinterMenuItems() {}
void LoadEnvironmentIndex() {}
void RefreshEnvironmentIndex() {}
void SaveEnvironmentIndex() {}
int DispatchMainCommand(HWND, WPARAM, LPARAM) { return 0; }
unsigned short gHelpContext;
HWND gMessageWindow;
LRESULT CALLBACK MessagesWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}
void ShowMessageLine(int, const char*) {}
int FileExists(const char* path, DWORD* size, DWORD* attributes) {
  DWORD found = GetFileAttributesA(path);
  if (found == INVALID_FILE_ATTRIBUTES) return 0;
  if (attributes) *attributes = found;
  if (size) *size = 0;
  return (found & FILE_ATTRIBUTE_DIRECTORY) == 0;
}
int FolderExists(const char* path) {
  char copy[MAX_PATH];
  lstrcpynA(copy, path, sizeof copy);
  size_t n = strlen(copy);
  while (n > 3 && (copy[n - 1] == '\\' || copy[n - 1] == ' ')) copy[--n] = '\0';
  DWORD found = GetFileAttributesA(copy);
  return found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY);
}
void AddTrailingBackslash(char* folder) {
  size_t n = strlen(folder);
  if (n == 0) return;
  for (char* c = folder; *c; ++c)
    if (*c == '/') *c = '\\';
  if (folder[n - 1] != '\\' && n + 1 < 256) strcat(folder, "\\");
}
int SetFirstLetterCase(char* text, int upper, int everyWord) {
  int changed = 0;
  for (char* c = text; *c;) {
    while (*c && !isalnum((unsigned char)*c)) ++c;
    if (!*c) break;
    *c = (char)(upper ? toupper((unsigned char)*c) : tolower((unsigned char)*c));
    changed = *c;
    if (!everyWord) break;
    while (*c && !isspace((unsigned char)*c)) ++c;
  }
  return changed;
}
int ReleaseAtom(ATOM atom, int) { DeleteAtom(atom); return 0; }
int ShowHelpTopic(unsigned short) { return 0; }
int LoadColorManagement() { return 1; }
int CheckProfileSlots(int) { return 1; }
void FreeAllColorTransforms() {}
void UnloadColorManagement() {}
unsigned short* gCurveTables16[18];
unsigned short* gLinTables16[8];
volatile int gAbortRequested;
