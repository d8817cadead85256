// What the commands, the printer definition list and the environment index
// use of other modules, declared as their owners declare them: the main
// window and its message box, the messages window, the settings variables,
// the file helpers and the services of the output, queue, display and dialog
// modules. Each block moves to its owner's header once that has landed.
#pragma once
#include <windows.h>
#include <stdint.h>

// Main window (start-up module).
extern HWND gMainWindow;
extern HINSTANCE gResourceInstance;
extern char gProgramDir[256];
extern HCURSOR gWaitCursor;
int ShowMessageBox(HINSTANCE instance, HWND owner, UINT textId, UINT captionId,
                   const char* extraText, UINT type);
void ArrangeMainPanes(int reset);

// Messages window.
void ShowMessageLine(int flags, const char* text);
void AppendMessagesText(int flags, const char* text);
struct MessageLineRequest {
  int flags;        // 0x10 emphasised, 0x20 redraw of a stored line
  const char* text; // NUL-terminated, may hold CR/LF
};
extern HWND gMessageWindow;

// File helpers: a list of texts, one allocation per node.
struct StringListNode {
  char* text;
  StringListNode* next;
};
void AddStringToList(const char* text, StringListNode** list);
void FreeStringList(StringListNode** list);

// Settings variables (settings key table).
extern short Printer;    // printer type code
extern short LPT;        // port code: port index + 250
extern short NovaType;   // NovaJet model 1342..1343
extern short MarloModel; // Marlo model 907..917
extern short HPModel;    // HP model 892..896
extern short RolandType; // Roland model 1222..1224
extern short IPNo91001;  // 1: IPPort1 replaces the raw printing port
extern int IPPort1;    // TCP port of the TCP/IP printer
extern unsigned char IPAddress1[4]; // IPv4 address of the TCP/IP printer
extern char EnvironmentPath[256]; // folder of the environment files
extern char LastEnvFile[256];     // last environment saved or restored
extern short LogFile;           // 1: messages are logged
extern short WinStatusBar;      // 1: the status bar is shown
extern short WinAutoSetDef;     // 1: panes keep their default positions
extern short InhibitChangesPrompt; // 1: no prompt to save a changed environment
extern short OutputType;        // 331 tiff, 332 ct, 333 rtl, 334 printer

// Environment files.
extern int gEnvironmentChanged;
int SaveEnvironment(char* path, int report);
int RestoreEnvironment(char* path, int quiet);
int PromptSaveEnvironment(int noCancel);

// Help.
int ShowHelpTopic(unsigned short context);

// Output: TCP/IP ports and the local Windows printers.
extern DWORD gWindowsPrinterAtoms[10]; // atom in the low 16 bits
extern short gWindowsPrinterAtomCount;
void ConvertIpAddressText(char* text, uint8_t* address, int toBinary);
int SplitIpAddressOctets(unsigned short* cells, const uint8_t* address);
int TestTcpIpPort(const char* addressText, int useOwnPort, int port, int recordIndex);
int LoadTcpIpPortSettings(int apply);

// Dialogs: the settings copy routines (1 loads the working copies).
void ExchangeMarloSettings(int flag);
void ExchangeRolandSettings(int flag);

// Job queue window: the printer pop-up menu and the printer combo box.
extern HMENU gPrinterMenu;
extern HWND gJobQueueCombo;

// Display: the status bar and the display window.
extern HWND gStatusBar;
extern HWND gDisplayWindow;
HWND CreateStatusBar(HWND mainWindow);

// Queue: the spooler.
int StartSpooler();
void SwitchRipOff();

// Queue: file times of the same file.
int FileTimesNearlyEqual(const FILETIME* a, const FILETIME* b);

// Worker threads.
extern int gJobThreadRunning;
extern int gSpoolerThreadRunning;
extern int gSpoolerEnabled;
