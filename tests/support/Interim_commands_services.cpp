// Interim services of the output, dialog, queue, display and pipeline
// modules for linking the commands tests; each goes when its module lands.
#include <windows.h>
#include <stdint.h>
#include <stdio.h>
#include <atomic>

// Output.
DWORD gWindowsPrinterAtoms[10] = {};
short gWindowsPrinterAtomCount = 0;
void ConvertIpAddressText(char* text, unsigned char* address, int toBinary) {
  if (!toBinary) sprintf(text, "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
}
int SplitIpAddressOctets(unsigned short* cells, const unsigned char* address) {
  for (int i = 0; i < 4; i++) cells[i] = address[i];
  return address[3] != 0 && address[3] != 255;
}
int TestTcpIpPort(const char*, int, int, int) { return 0; }
int LoadTcpIpPortSettings(int) { return 1; }

// Dialogs.
void ExchangeMarloSettings(int) {}
void ExchangeRolandSettings(int) {}

// Queue.
HMENU gPrinterMenu = nullptr;
HWND gJobQueueCombo = nullptr;
int gSpoolerEnabled = 0;
int StartSpooler() { return 1; }
void SwitchRipOff() {}
int FileTimesNearlyEqual(const FILETIME* a, const FILETIME* b) {
  ULONGLONG x = ((ULONGLONG)a->dwHighDateTime << 32) | a->dwLowDateTime;
  ULONGLONG y = ((ULONGLONG)b->dwHighDateTime << 32) | b->dwLowDateTime;
  if (x == y) return 1;
  if ((a->dwHighDateTime >> 20) != (b->dwHighDateTime >> 20)) return 0;
  ULONGLONG d = x > y ? x - y : y - x;
  return (d >> 20) < 23;
}

// Display.
HWND gStatusBar = nullptr;
HWND gDisplayWindow = nullptr;
HWND CreateStatusBar(HWND) { return nullptr; }

// Pipeline.
std::atomic<int32_t> gJobThreadRunning{0};
int32_t gSpoolerThreadRunning = 0;
int32_t gConvertRun = 0;
