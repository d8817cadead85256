// What the commands, the printer definition list and the environment index
// use of other modules that have not landed yet, declared as their owners
// declare them: the messages window, the settings variables, and the
// services of the output, queue, display, dialog and pipeline modules. Each
// block moves to its owner's header once that has landed.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <atomic>

#include "shell/Files.h"
#include "shell/MainWindow.h"

// Messages window.
void ShowMessageLine(int flags, const char* text);
void AppendMessagesText(int flags, const char* text);
struct MessageLineRequest {
  int flags;        // 0x10 emphasised, 0x20 redraw of a stored line
  const char* text; // NUL-terminated, may hold CR/LF
};
extern HWND gMessageWindow;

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
extern short OutputType;        // 331 tiff, 332 ct, 333 rtl, 334 printer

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
extern std::atomic<int32_t> gJobThreadRunning; // 1 while a job thread runs
extern int32_t gSpoolerThreadRunning;         // 1 while the spooler thread runs
extern int32_t gConvertRun;                   // the run writes a conversion file instead of printing
extern int gSpoolerEnabled;
