// Interim definitions of other helpers' services that start-up calls, for
// linking the shell tests only. They are weak, so the real definitions (and
// other helpers' interim ones) win; each goes when the real one lands in main.
#include "shell/PendingServices.h"
#include <cctype>
#include <cstring>

__attribute__((weak)) short WindowSize[5];
__attribute__((weak)) short MessageSize[4];
__attribute__((weak)) int LayoutSize[7];
__attribute__((weak)) int SplashScreen[3];
__attribute__((weak)) short SpoolerMessageWindow;
__attribute__((weak)) short WinAutoSetDef;
__attribute__((weak)) short WinStatusBar;
__attribute__((weak)) short InhibitChangesPrompt;
__attribute__((weak)) short LogFile;
__attribute__((weak)) char OutputDirectory[256];
__attribute__((weak)) char TemporaryDirectory[256];
__attribute__((weak)) char QMPName[256];
__attribute__((weak)) char CMSSearchPath[256];
__attribute__((weak)) char DefaultCMSInputPath[256];
__attribute__((weak)) char DefaultCMSOutputPath[256];
__attribute__((weak)) short InitialBuffer = 1024;
__attribute__((weak)) int RTLBuffer;
__attribute__((weak)) int CurrImageArea[2];
__attribute__((weak)) int LayoutResolution[2];
__attribute__((weak)) short Printer = 226;
__attribute__((weak)) short MarloModel = 909;
__attribute__((weak)) int gEnvironmentChanged;
__attribute__((weak)) int gEnvironmentFileMode;
__attribute__((weak)) int LoadOrSaveSettings(int) { return 1; }
__attribute__((weak)) void PromptSaveEnvironment(int) {}
__attribute__((weak)) void LoadPrinterDefinitionList() {}
__attribute__((weak)) void SavePrinterDefinitionList() {}
__attribute__((weak)) void* FindPrinterDefinition(char*) { return nullptr; }
__attribute__((weak)) void UpdatePrinterMenuItems() {}
__attribute__((weak)) void LoadEnvironmentIndex() {}
__attribute__((weak)) void RefreshEnvironmentIndex() {}
__attribute__((weak)) void SaveEnvironmentIndex() {}
__attribute__((weak)) int DispatchMainCommand(HWND, WPARAM, LPARAM) { return 0; }
__attribute__((weak)) unsigned short gHelpContext;
__attribute__((weak)) HWND gMessageWindow;
__attribute__((weak)) LRESULT CALLBACK MessagesWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}
__attribute__((weak)) void ShowMessageLine(int, const char*) {}
__attribute__((weak)) int FileExists(const char* path, DWORD* size, DWORD* attributes) {
  DWORD found = GetFileAttributesA(path);
  if (found == INVALID_FILE_ATTRIBUTES) return 0;
  if (attributes) *attributes = found;
  if (size) *size = 0;
  return (found & FILE_ATTRIBUTE_DIRECTORY) == 0;
}
__attribute__((weak)) int FolderExists(const char* path) {
  char copy[MAX_PATH];
  lstrcpynA(copy, path, sizeof copy);
  size_t n = strlen(copy);
  while (n > 3 && (copy[n - 1] == '\\' || copy[n - 1] == ' ')) copy[--n] = '\0';
  DWORD found = GetFileAttributesA(copy);
  return found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY);
}
__attribute__((weak)) void AddTrailingBackslash(char* folder) {
  size_t n = strlen(folder);
  if (n == 0) return;
  for (char* c = folder; *c; ++c)
    if (*c == '/') *c = '\\';
  if (folder[n - 1] != '\\' && n + 1 < 256) strcat(folder, "\\");
}
__attribute__((weak)) int SetFirstLetterCase(char* text, int upper, int everyWord) {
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
__attribute__((weak)) int ReleaseAtom(ATOM atom, int) { DeleteAtom(atom); return 0; }
__attribute__((weak)) int ShowHelpTopic(unsigned short) { return 0; }
__attribute__((weak)) int DivideRounded(int value, int divisor) {
  if (divisor == 0) return value;
  int magnitude = value < 0 ? -value : value;
  int quotient = magnitude / divisor;
  if ((magnitude % divisor) * 2 >= divisor) ++quotient;
  return value < 0 ? -quotient : quotient;
}
__attribute__((weak)) int LoadColorManagement() { return 1; }
__attribute__((weak)) int CheckProfileSlots(int) { return 1; }
__attribute__((weak)) void FreeAllColorTransforms() {}
__attribute__((weak)) void UnloadColorManagement() {}
__attribute__((weak)) unsigned short* gCurveTables16[18];
__attribute__((weak)) unsigned short* gLinTables16[8];
__attribute__((weak)) volatile int gAbortRequested;
__attribute__((weak)) double gPointsPerInch = 72.0;
__attribute__((weak)) double gMillimetresPerPoint = 0.352778;
