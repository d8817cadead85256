// Least form of the output services that the shell needs: the port records,
// the Windows printer names, the output buffers and the IP address texts;
// the TCP/IP port set-up and its connection test arrive with the output code.
#include "output/Output.h"
#include <cstdio>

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

// Not built yet: the list keeps the names it holds.
void ListWindowsPrinters() {}
