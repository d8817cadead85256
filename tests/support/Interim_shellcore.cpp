// Interim definitions of other helpers' services that start-up calls, for
// linking the shell tests only. They are weak, so the real definitions (and
// other helpers' interim ones) win; each goes when the real one lands in main.
#include "shell/PendingServices.h"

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
__attribute__((weak)) int32_t InitialBuffer = 1024;
__attribute__((weak)) int RTLBuffer;
__attribute__((weak)) int CurrImageArea[2];
__attribute__((weak)) int LayoutResolution[2];
__attribute__((weak)) short Printer = 226;
__attribute__((weak)) short MarloModel = 909;
__attribute__((weak)) int32_t InkLimit[2];
__attribute__((weak)) int32_t InkLimitBlack[2];
__attribute__((weak)) int16_t MarloK60Rotation;
__attribute__((weak)) int32_t ListViewSize[5];
__attribute__((weak)) char MacPrintName1[256];
__attribute__((weak)) char SpotDirectory[256];
__attribute__((weak)) char SpoolerFile[256];
__attribute__((weak)) char LastSpotColorFile[256];
__attribute__((weak)) char SpotColorFile[256];
__attribute__((weak)) char SpotPath[256];
__attribute__((weak)) char LastEnvFile[256];
__attribute__((weak)) char LayoutPath[256];
__attribute__((weak)) int32_t CropMarkSize[2];
__attribute__((weak)) int32_t CropDiameter;
__attribute__((weak)) int16_t BlackOverprint;
__attribute__((weak)) int16_t TextOverprint;
__attribute__((weak)) int32_t TileSize[2];
__attribute__((weak)) char InputCMSPath[256];
__attribute__((weak)) char OutputCMSPath[256];
__attribute__((weak)) char LinDefaultPath[256];
__attribute__((weak)) char ICutPath[256];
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
__attribute__((weak)) int ShowHelpTopic(unsigned short) { return 0; }
__attribute__((weak)) unsigned short* gCurveTables16[18];
__attribute__((weak)) unsigned short* gLinTables16[8];
__attribute__((weak)) std::atomic<int16_t> gAbortRequested;
__attribute__((weak)) int LoadColorManagement() { return 1; }
__attribute__((weak)) void CheckProfileSlots(int) {}
__attribute__((weak)) void FreeAllColorTransforms() {}
__attribute__((weak)) void UnloadColorManagement() {}
