// The output writer: every byte a printer driver produces goes through
// WriteOutputBytes, which fills two output buffers and writes full ones to
// the open destination (port, Windows printer, TCP/IP printer or file), and
// beside it copies bytes into the RTL copy file, a memory capture area or the
// separation files. Also the output port state shared with the row writers,
// the port half of opening an output job and the closing half of ending one.
#pragma once
#include <windows.h>
#include <stdint.h>

// WriteOutputBytes flags.
enum : uint32_t {
  OUTPUT_TO_RTL_COPY = 0x1,      // also into the RTL copy file (when a copy is wanted and open)
  OUTPUT_TO_PORT = 0x2,          // to the destination through the double buffer
  OUTPUT_TO_MEMORY = 0x4,        // append to the memory capture area only
  OUTPUT_FORCE_RTL_COPY = 0x8,   // copy even when WriteRTL is off
  OUTPUT_TO_SEPARATIONS = 0x10,  // hand the bytes to the separation files
  OUTPUT_NO_RTL_COPY = 0x200,    // keep these bytes out of the RTL copy
  OUTPUT_UNBUFFERED = 0x400,     // straight to the destination, no buffers, no copy
  OUTPUT_PROBE_ONLY = 0x800      // packed-row probe of the row writers: nothing is sent
};

// Where OUTPUT_TO_MEMORY appends.
struct OutputMemoryCapture {
  uint8_t* start;     // first byte of the area
  uint8_t* write;     // next free byte
  int32_t capacity;   // bytes the area holds
  int32_t rowLength;  // bytes of the row being packed into it
  int32_t used;       // bytes appended (raised past capacity by an overflowing write)
};

// The state of the open output job's destination, reset by every open.
struct OutputPortState {
  int32_t portSlot;          // 1: the destination is port-table record 4, 5 or 6
  uint8_t* writePointer;     // next free byte of the active buffer
  int32_t tcpIp;             // 1: a TCP/IP printer
  int32_t stallTimeout;      // clock ticks of 55 ms before the printer counts as not ready
  int32_t rowCounter;        // rows handed to WritePrinterBand since the job opened
  int32_t deferredOpen;      // 1: a slot opened later (destination handle 1)
  int32_t windowsPrinter;    // 1: an installed Windows printer
  int32_t rowByteCount;      // bytes of the row being written (plain + lead, or packed)
  int32_t compression;       // 1: rows go out through WriteCompressedRasterRow
  int32_t activeBuffer;      // 0 or 1: the output buffer being filled
  int32_t retryCount;        // time-outs absorbed without the printer dialog
  OutputMemoryCapture capture;
  int32_t oddEvenMode;       // 1: the odd/even pixel mode of the Zelko family
  int32_t namedDevice;       // 1: a slot opened through its device name
  int32_t freeBytes;         // bytes left in the active buffer
  HANDLE oddPixelFile;       // odd and even pixel files, INVALID_HANDLE_VALUE when not open
  HANDLE evenPixelFile;
  int16_t portRecordIndex;   // slot record index, TCP/IP handle, or -1
  int16_t windowsPrinterIndex;
};
extern OutputPortState gOutputPortState;

extern HANDLE gOutputHandle;            // the open destination, 0 when closed
extern HANDLE gRtlCopyFile;             // the RTL copy file, INVALID_HANDLE_VALUE when none
extern int32_t gRasterCompressionOnPort; // 1 while the port stream is in compression mode 2
extern int32_t gRasterCompressionOnCopy; // 1 while the copy stream is in compression mode 2
extern int32_t gPrinterErrorCancelled;  // 1: "Cancel Print" was chosen in the printer dialog

// 0 on success, 1 on failure or stop (after its own message).
int WriteOutputBytes(HANDLE handle, const void* data, uint32_t length, uint32_t flags);
// ESC "E" to the port (and to the separation files when they are written).
int SendPrinterReset(HANDLE handle);

// The port half of opening an output job: resets the port state, opens the
// destination chosen by LPT and the RTL copy file. 0 on success; 1 on failure,
// with the text to show after "Printer initialization error" in errorText
// (empty when the failure was reported already).
int OpenOutputPort(char* errorText, int capacity);
// The closing half of ending an output job: flushes the active buffer unless
// the trailer was skipped, closes the destination and the RTL copy file.
void CloseOutputPort(int trailerSkipped);
