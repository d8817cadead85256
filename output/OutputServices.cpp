// Least form of the output services that start-up and shut-down need: the
// port records, the printer name atoms and the output buffers exist; the
// TCP/IP port set-up arrives with the output code.
#include "output/Output.h"

PrinterPort gPrinterPorts[kPrinterPortCount];
DWORD gWindowsPrinterAtoms[kMaxWindowsPrinters];
short gWindowsPrinterAtomCount;
unsigned char* gOutputBuffers;
int gOutputBufferSize;

// Not built yet: no TCP/IP port is configured, so no address is valid.
int LoadTcpIpPortSettings(int) { return 0; }
