// The output writer and its destinations: every byte a printer driver makes
// goes through WriteOutputBytes, which gathers it in two buffers and writes
// whole buffers to the open destination (a parallel port or other device
// opened by name, an installed Windows printer through the spooler, a TCP/IP
// printer), and beside it to the RTL copy file, a memory capture area or the
// separation files. Also the port table, the port-opening and closing halves
// of the output job, the Windows printer list and SendPrinterReset.
#pragma once
#include <windows.h>
#include <stdint.h>

// ---- WriteOutputBytes flags ----
enum : uint32_t {
  OUTPUT_TO_RTL_COPY = 0x1,      // also to the RTL copy file (when a copy is wanted and open)
  OUTPUT_TO_PORT = 0x2,          // to the destination through the double buffer
  OUTPUT_TO_MEMORY = 0x4,        // append to the memory capture area only
  OUTPUT_FORCE_RTL_COPY = 0x8,   // copy even when WriteRTL is off
  OUTPUT_TO_SEPARATIONS = 0x10,  // hand the bytes to WriteToSeparationFiles
  OUTPUT_NO_RTL_COPY = 0x200,    // never into the RTL copy file
  OUTPUT_UNBUFFERED = 0x400,     // straight to the destination, no buffers, no copy
  OUTPUT_PROBE_ONLY = 0x800,     // understood by the packed-row writer only: nothing is sent
};

// ---- the port table ----
// Port index = LPT setting - 250 (the PORT_* indexes of shell/PrinterList.h):
// 0..2 LPT1..LPT3, 3 "None", 4 and 5 the high-speed ports, 6 the TCP/IP
// printer, 7 and up the listed Windows printers.
enum { PORT_SETTING_BASE = 250 };

// PrinterPortRecord.flags
enum : uint8_t {
  PORTREC_DISABLED = 0x01,
  PORTREC_NAMED_DEVICE = 0x02,  // opened by its device name
  PORTREC_ECP = 0x04,           // the printer accepts ECP mode
  PORTREC_TCPIP_ADDRESS = 0x08, // a TCP/IP address is configured (or a test reached it)
  PORTREC_CONNECTED = 0x10,
};

struct PrinterPortRecord {
  uint8_t flags;          // PORTREC_* bits
  char deviceName[36];    // zero-terminated device name of a named-device slot
  int32_t useOwnPort;     // IPNo91001: 0 connects to port 9100
  int32_t tcpPort;        // IPPort1 (16-bit value)
  int32_t socket;         // -1 when none
  uint32_t address;       // IPv4 address, network byte order
};
enum { kPrinterPortCount = 7 };
extern PrinterPortRecord gPrinterPorts[kPrinterPortCount];
extern int16_t gHighSpeedPortCount; // configured high-speed records (4, 5) in use as named devices
extern int16_t gTcpIpPortCount;     // 0 or 1

// Atoms of the local Windows printer names (atom in the low 16 bits), in
// enumeration order, and their count.
enum { kMaxWindowsPrinters = 10 };
extern uint32_t gWindowsPrinterAtoms[kMaxWindowsPrinters];
extern int16_t gWindowsPrinterAtomCount;

// ---- the output buffers and the port state ----
// gOutputBuffers holds 2 x gOutputBufferSize bytes: buffer 1 starts at
// gOutputBuffers + gOutputBufferSize.
extern unsigned char* gOutputBuffers;
extern int gOutputBufferSize;

// The memory capture area that OUTPUT_TO_MEMORY appends to.
struct OutputMemoryCapture {
  uint8_t* start;     // first byte of the area
  uint8_t* write;     // next free byte
  int32_t capacity;   // bytes the area holds
  int32_t rowLength;  // bytes of the row being packed into it
  int32_t used;       // bytes appended (raised past capacity by an overflowing write)
};

struct OutputPortState {
  int32_t portSlot;             // 1: port index 4..6 (a record of the port table)
  uint8_t* writePointer;        // next free byte of the active buffer
  int32_t tcpIp;                // 1: the destination is a TCP/IP printer
  int32_t stallTimeout;         // clock ticks (55 ms) without progress before the dialog: 1350
  int32_t rowCounter;           // rows handed to the band writer
  int32_t deferredOpen;         // 1: slot on Windows 9x, handle 1, nothing opened
  int32_t windowsPrinter;       // 1: port index 7 and up
  int32_t rowByteCount;         // bytes of the row being written (shared with the row writers)
  int32_t compression;          // 1: rows go through the compressed-row writer
  int32_t activeBuffer;         // 0 or 1: the buffer being filled
  int32_t retryCount;           // stall time-outs absorbed without the dialog
  OutputMemoryCapture capture;  // OUTPUT_TO_MEMORY target
  int32_t oddEvenMode;          // the odd/even pixel mode of the Zelko family
  int32_t namedDevice;          // 1: a port-table slot opened by its device name
  int32_t freeBytes;            // bytes left in the active buffer
  HANDLE oddPixelFile;          // INVALID_HANDLE_VALUE when not open
  HANDLE evenPixelFile;         // INVALID_HANDLE_VALUE when not open
  int16_t portRecordIndex;      // slot record - 4, the TCP/IP handle's low 16 bits, or -1
  int16_t windowsPrinterIndex;  // port index - 7
};
extern OutputPortState gOutputPortState;

extern HANDLE gOutputHandle;          // open destination; 0 when closed (1: deferred slot)
extern HANDLE gRtlCopyFile;           // the RTL copy file, INVALID_HANDLE_VALUE when none
extern int32_t gRasterCompressionOnPort; // the port stream is in RTL compression mode 2
extern int32_t gRasterCompressionOnCopy; // the copy stream is in RTL compression mode 2
extern int32_t gPrinterErrorCancelled;   // "Cancel Print" while the printer dialog was shown

// Test seam: when set, the physical writes of OUTPUT_TO_PORT go to it
// instead of the destination. It returns one of the WRITE_* results and
// the bytes it took in *written.
enum { WRITE_PROGRESS = 0, WRITE_STALLED = 1, WRITE_FAILED = 2 };
typedef int (*OutputSink)(const uint8_t* data, uint32_t length, uint32_t* written);
extern OutputSink gOutputSink;

// Milliseconds the writer waits between two tries while the destination
// takes nothing (the stop flag is read through the wait).
extern int gOutputRetryWaitMs;

// ---- operations ----

// Writes length bytes by flags (see the flag table); handle is gOutputHandle
// for port writes, 0 otherwise. 0 on success, 1 on failure or stop (a
// failure of the copy, the separations or the destination is reported).
int WriteOutputBytes(HANDLE handle, const void* data, uint32_t length, uint32_t flags);

// ESC "E" to the port, and to the separation files when they are written.
int SendPrinterReset(HANDLE handle);

// The port half of opening an output job: resets the port state, opens the
// destination chosen by LPT and, when wanted, the RTL copy file. 0 on
// success; 1 on failure, with errorText (capacity bytes) holding the text
// for the "Printer initialization error" box when the failure was not
// reported already (it stays empty otherwise).
int OpenOutputPort(char* errorText, int capacity);
// Writes what the active buffer holds, unbuffered; 0 on success.
int FlushOutputBuffer();
// The closing half of ending an output job: flushes the active buffer
// unless the trailer was skipped, then closes the destination and the RTL
// copy file; gOutputHandle becomes 0.
void CloseOutputPort(int trailerSkipped);

// Rebuilds the Windows printer names: local printers that print through a
// spooler queue of their own (not direct, network or offline ones, nor the
// program's own), at most 10; message 285 when they cannot be listed.
void ListWindowsPrinters();
// Opens listed printer index for a raw document; the printer handle or 0.
HANDLE OpenWindowsPrinter(int index, const char* documentName);
void CloseWindowsPrinter(HANDLE printer);
// Appends " - \"name\"" of listed printer index to text, cut to capacity bytes.
void AppendPrinterNameToText(int index, char* text, int capacity);

// ---- TCP/IP printer port ----
// handle = TCP/IP index + 2, or 0 when the printer cannot be reached.
HANDLE OpenTcpIpPort(int index);
// Bytes accepted; 0 while the socket takes nothing; negative on a socket error.
int SendTcpIpData(HANDLE handle, const uint8_t* data, uint32_t length);
void CloseTcpIpPort(int handle);
