// Least form of the TCP/IP printer services: the IP address texts are real;
// the port set-up, its connection test and the connection itself arrive with
// the TCP/IP port code.
#include "output/Output.h"
#include "shell/MainWindow.h"
#include "shell/Files.h"
#include "resources/plovadlg.h"
#include <cstdio>
#include <cstring>


// Not built yet: no TCP/IP port is configured, so no address is valid.
int LoadTcpIpPortSettings(int) { return 0; }

// Not built yet: no connection is tried, so none succeeds.
int TestTcpIpPort(const char*, int, int, int) { return 0; }

// Not built yet: no TCP/IP printer can be reached, so none opens and no
// socket takes data.
HANDLE OpenTcpIpPort(int) { return 0; }
int SendTcpIpData(HANDLE, const uint8_t*, uint32_t) { return -1; }
void CloseTcpIpPort(int) {}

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
