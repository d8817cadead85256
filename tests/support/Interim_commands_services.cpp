// Interim services of the output and queue modules for linking the commands
// tests; each goes when its module defines it.
#include <windows.h>
#include <stdio.h>

// Output: TCP/IP printer addresses and the connection test (which fails).
void ConvertIpAddressText(char* text, unsigned char* address, int toBinary) {
  if (!toBinary) sprintf(text, "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
}
int SplitIpAddressOctets(unsigned short* cells, const unsigned char* address) {
  for (int i = 0; i < 4; i++) cells[i] = address[i];
  return address[3] != 0 && address[3] != 255;
}
int TestTcpIpPort(const char*, int, int, int) { return 0; }

// Queue: the printer combo box, the RIP switch and file time comparison.
HWND gJobQueueCombo = nullptr;
void SwitchRipOff() {}
int FileTimesNearlyEqual(const FILETIME* a, const FILETIME* b) {
  ULONGLONG x = ((ULONGLONG)a->dwHighDateTime << 32) | a->dwLowDateTime;
  ULONGLONG y = ((ULONGLONG)b->dwHighDateTime << 32) | b->dwLowDateTime;
  if (x == y) return 1;
  if ((a->dwHighDateTime >> 20) != (b->dwHighDateTime >> 20)) return 0;
  ULONGLONG d = x > y ? x - y : y - x;
  return (d >> 20) < 23;
}
