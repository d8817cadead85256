// Services of other shell, pipeline and colour files that start-up, shut-down
// and the main window call, declared as their own headers declare them. Each
// declaration moves to its owner's header as that header arrives.
#pragma once
#include <windows.h>
#include "shell/Files.h"
#include "shell/Units.h"
#include "colour/ProfileSlots.h"
#include <atomic>
#include <stdint.h>

// Settings variables (the settings key table's globals).
extern short WindowSize[5];       // main window x, y, width, height (screen pixels), 1 maximised
extern short MessageSize[4];      // messages pane x, y, width, height (main client coordinates)
extern int LayoutSize[7];         // layout window x, y, width, height and three more values
extern int SplashScreen[3];       // third value 144: no splash
extern short SpoolerMessageWindow; // show the messages pane
extern short WinAutoSetDef;       // lay the panes out afresh at start
extern short WinStatusBar;        // show the status bar
extern short InhibitChangesPrompt; // do not ask to save a changed environment
extern short LogFile;             // write the day's log file
extern char OutputDirectory[256];
extern char TemporaryDirectory[256];
extern char QMPName[256];         // name of the current printer definition
extern char CMSSearchPath[256];
extern char DefaultCMSInputPath[256];
extern char DefaultCMSOutputPath[256];
extern int32_t InitialBuffer;     // layout buffer in KB
extern int RTLBuffer;             // bytes of each output buffer, 0 for 262144
extern int CurrImageArea[2];      // media width and length, 1/100 point
extern int LayoutResolution[2];   // layout resolution x, y (dpi)
extern short Printer;             // printer type code
extern short MarloModel;          // Marlo model keyword value
extern int32_t InkLimit[2];
extern int32_t InkLimitBlack[2];
extern int16_t MarloK60Rotation;
extern int32_t ListViewSize[5];
extern char MacPrintName1[256];
extern char SpotDirectory[256];
extern char SpoolerFile[256];
extern char LastSpotColorFile[256];
extern char SpotColorFile[256];
extern char SpotPath[256];
extern char LastEnvFile[256];
extern char LayoutPath[256];
extern int32_t CropMarkSize[2];   // 1/100 point
extern int32_t CropDiameter;      // 1/100 point
extern int16_t BlackOverprint;
extern int16_t TextOverprint;
extern int32_t TileSize[2];       // 1/100 point
extern char InputCMSPath[256];
extern char OutputCMSPath[256];
extern char LinDefaultPath[256];
extern char ICutPath[256];
extern int gEnvironmentChanged;   // the environment was edited since it was saved
extern int gEnvironmentFileMode;  // 1 while an environment file is read or written

// Reads (0) or writes (1) the settings file "qmmarlo.ini".
int LoadOrSaveSettings(int write);
void PromptSaveEnvironment(int noCancel);

// Printer definition list and environment index list.
void LoadPrinterDefinitionList();
void SavePrinterDefinitionList();
void* FindPrinterDefinition(char* name);
void UpdatePrinterMenuItems();
void LoadEnvironmentIndex();
void RefreshEnvironmentIndex();
void SaveEnvironmentIndex();

// Main window commands.
int DispatchMainCommand(HWND window, WPARAM wParam, LPARAM lParam);
extern unsigned short gHelpContext;

// Messages window.
struct MessageLineRequest {
  int flags;        // 0x10 emphasised, 0x20 redraw of a stored line
  const char* text; // NUL-terminated, may hold CR/LF
};
extern HWND gMessageWindow;
LRESULT CALLBACK MessagesWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void ShowMessageLine(int flags, const char* text);

// Help.
int ShowHelpTopic(unsigned short context);

// Colour management: colour/ProfileSlots.h (LoadColorManagement, ...).
extern unsigned short* gCurveTables16[18]; // curve tables, in the row buffer pool
extern unsigned short* gLinTables16[8];    // linearisation tables, in the row buffer pool

// Worker threads.
extern std::atomic<int16_t> gAbortRequested; // 1: the user confirmed "Abort Process?"
