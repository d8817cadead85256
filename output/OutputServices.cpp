// Least form of the output services that the shell needs: the port records,
// the Windows printer names, the output buffers and the IP address texts;
// the TCP/IP port set-up and its connection test arrive with the output code.
#include "output/Output.h"
#include "shell/MainWindow.h"
#include "shell/Files.h"
#include "resources/plovadlg.h"
#include <winspool.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

PrinterPort gPrinterPorts[kPrinterPortCount];
uint32_t gWindowsPrinterAtoms[kMaxWindowsPrinters];
int16_t gWindowsPrinterAtomCount;
unsigned char* gOutputBuffers;
int gOutputBufferSize;

// Not built yet: no TCP/IP port is configured, so no address is valid.
int LoadTcpIpPortSettings(int) { return 0; }

// Not built yet: no connection is tried, so none succeeds.
int TestTcpIpPort(const char*, int, int, int) { return 0; }

void ConvertIpAddressText(char* text, uint8_t* address, int toBinary) {
  if (!toBinary) {
    sprintf(text, "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
    return;
  }
  unsigned values[4];
  int used = 0;
  bool valid = sscanf(text, " %u.%u.%u.%u %n", &values[0], &values[1], &values[2], &values[3], &used) == 4 &&
               text[used] == '\0';
  for (unsigned value : values) valid = valid && value <= 255;
  for (int i = 0; i < 4; ++i) address[i] = valid ? (uint8_t)values[i] : 0;
}

int SplitIpAddressOctets(unsigned short* cells, const uint8_t* address) {
  for (int i = 0; i < 4; ++i) cells[i] = address[i];
  return address[3] != 0 && address[3] != 255;
}

static void ReleasePrinterAtoms() {
  for (int i = 0; i < gWindowsPrinterAtomCount && i < kMaxWindowsPrinters; ++i)
    ReleaseAtom((ATOM)(gWindowsPrinterAtoms[i] & 0xFFFF), 0);
  memset(gWindowsPrinterAtoms, 0, sizeof gWindowsPrinterAtoms);
  gWindowsPrinterAtomCount = 0;
}

static bool NamesProgram(const char* name) {
  char lower[256];
  lstrcpynA(lower, name, sizeof lower);
  for (char* c = lower; *c; ++c) *c = (char)tolower((unsigned char)*c);
  return strstr(lower, "quillmarch") != nullptr;
}

void ListWindowsPrinters() {
  ReleasePrinterAtoms();
  DWORD needed = 0, count = 0;
  unsigned char* buffer = nullptr;
  BOOL listed = EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &count);
  if (!listed && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    buffer = (unsigned char*)malloc(needed);
    if (!buffer) {
      ShowMessageBox(gResourceInstance, gMainWindow, IDS_MEMORY_ALLOCATION_ABORT, IDS_CAPTION_MEMORY, nullptr,
                     MB_OK);
      return;
    }
    listed = EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, buffer, needed, &needed, &count);
  }
  if (!listed && needed == 0) count = 0, listed = TRUE; // no printers at all
  if (!listed) {
    free(buffer);
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_PRINTERS_NOT_LISTED, IDS_CAPTION_ERROR, nullptr,
                   MB_ICONWARNING);
    return;
  }
  const PRINTER_INFO_5A* printers = (const PRINTER_INFO_5A*)buffer;
  const DWORD skipped = PRINTER_ATTRIBUTE_DIRECT | PRINTER_ATTRIBUTE_NETWORK | PRINTER_ATTRIBUTE_WORK_OFFLINE;
  for (DWORD i = 0; i < count && gWindowsPrinterAtomCount < kMaxWindowsPrinters; ++i) {
    const char* name = printers[i].pPrinterName;
    if (!name || !*name || NamesProgram(name) || (printers[i].Attributes & skipped)) continue;
    ATOM atom = AddAtomA(name);
    if (atom) gWindowsPrinterAtoms[gWindowsPrinterAtomCount++] = atom;
  }
  free(buffer);
}
