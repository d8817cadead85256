// Services of the printer drivers and output that the shell calls: the port
// records, the Windows printer name atoms, the TCP/IP port settings and the
// writer's two output buffers.
#pragma once
#include <windows.h>

// One of the 7 port records (LPT1, LPT2, LPT3, None, High Speed #1,
// High Speed #2, TCP/IP printer); the output code gives the fields.
struct PrinterPort {
  unsigned char record[56];
};
enum { kPrinterPortCount = 7 };
extern PrinterPort gPrinterPorts[kPrinterPortCount];

// Atoms of the local Windows printer names (atom in the low 16 bits).
enum { kMaxWindowsPrinters = 10 };
extern DWORD gWindowsPrinterAtoms[kMaxWindowsPrinters];
extern short gWindowsPrinterAtomCount;

// The writer's double buffer: gOutputBuffers holds 2 x gOutputBufferSize bytes.
extern unsigned char* gOutputBuffers;
extern int gOutputBufferSize;

// Copies the TCP/IP settings into the TCP/IP port record; 0 when the address
// is not a valid host address.
int LoadTcpIpPortSettings(int apply);
