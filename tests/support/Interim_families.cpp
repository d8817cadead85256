// Interim output writer for the printer-family tests: an unbuffered
// WriteOutputBytes over the open destination, the RTL copy file and the
// memory capture area, and a port half that opens the RTL file of an
// "rtl"-only run or the file a test names. Goes when the real writer lands.
#include "output/Output.h"
#include "shell/SettingsVariables.h"
#include <cstring>

// Sends printer bytes to the port, to the RTL copy file or into the memory capture buffer, as the
// flags, the settings and the open handles decide. OpenOutputPort has to run first, since it
// resets the shared state and opens the copy file that WriteOutputBytes later tests for;
// CloseOutputPort closes both handles. The functions that return int give 0 for success and 1 for
// failure.
OutputPortState gOutputPortState;
HANDLE gOutputHandle = 0;
HANDLE gRtlCopyFile = INVALID_HANDLE_VALUE;
int32_t gRasterCompressionOnPort = 0;
int32_t gRasterCompressionOnCopy = 0;
int32_t gPrinterErrorCancelled = 0;

static int WriteAll(HANDLE file, const void* data, uint32_t length) {
  DWORD written = 0;
  // A short write counts as a failure too, so success means the full length went out.
  return WriteFile(file, data, length, &written, nullptr) && written == length ? 0 : 1;
}

int WriteOutputBytes(HANDLE handle, const void* data, uint32_t length, uint32_t flags) {
  if (flags & OUTPUT_TO_MEMORY) {
    OutputMemoryCapture& capture = gOutputPortState.capture;
    // The length is counted before the check, so a block that doesn't fit still raises used: with
    // 90 of 100 bytes taken, 20 more make 110, nothing is copied and 1 is returned.
    capture.used += (int32_t)length;
    if (capture.used > capture.capacity) return 1;
    memcpy(capture.write, data, length);
    capture.write += length;
    return 0;
  }
  // Handle 0 or a negative one, such as INVALID_HANDLE_VALUE, drops the port but still lets the
  // copy file be written.
  if (!handle || (intptr_t)handle < 0) flags &= ~OUTPUT_TO_PORT;
  int copyOpen = gRtlCopyFile && gRtlCopyFile != INVALID_HANDLE_VALUE;
  if ((WriteRTL || gRtlCopyWritten || gRtlFileOnly || (flags & OUTPUT_FORCE_RTL_COPY)) &&
      !(flags & (OUTPUT_UNBUFFERED | OUTPUT_NO_RTL_COPY)) && copyOpen)
    flags |= OUTPUT_TO_RTL_COPY;
  else
    flags &= ~OUTPUT_TO_RTL_COPY;
  if ((flags & OUTPUT_TO_PORT) && WriteAll(gOutputHandle, data, length)) return 1;
  if ((flags & OUTPUT_TO_RTL_COPY) && WriteAll(gRtlCopyFile, data, length)) return 1;
  return 0;
}

int SendPrinterReset(HANDLE handle) {
  int failed = WriteOutputBytes(handle, "\x1B" "E", 2, OUTPUT_TO_PORT);
  if (!failed && (gSeparationOutputFlags & 1)) failed = WriteOutputBytes(0, "\x1B" "E", 2, 0x210);
  return failed;
}

int OpenOutputPort(char* errorText, int capacity) {
  memset(&gOutputPortState, 0, sizeof gOutputPortState);
  gOutputPortState.stallTimeout = 1350;
  gOutputPortState.portRecordIndex = -1;
  gOutputPortState.oddPixelFile = gOutputPortState.evenPixelFile = INVALID_HANDLE_VALUE;
  gPrinterErrorCancelled = 0;
  gOutputHandle = 0;
  gRtlCopyFile = INVALID_HANDLE_VALUE;
  gRasterCompressionOnPort = gRasterCompressionOnCopy = 0;
  if ((gRtlFileOnly || WriteRTL) && gRtlFilePath[0]) {
    gRtlCopyFile = CreateFileA(gRtlFilePath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (gRtlCopyFile == INVALID_HANDLE_VALUE) {
      lstrcpynA(errorText, "\nRTL file cannot be written", capacity);
      return 1;
    }
    if (!gRtlFileOnly) gRtlCopyWritten = 1;
  }
  return 0;
}

void CloseOutputPort(int) {
  if (gOutputHandle && (intptr_t)gOutputHandle > 0) CloseHandle(gOutputHandle);
  gOutputHandle = 0;
  if (gRtlCopyFile && gRtlCopyFile != INVALID_HANDLE_VALUE) CloseHandle(gRtlCopyFile);
  gRtlCopyFile = INVALID_HANDLE_VALUE;
}
