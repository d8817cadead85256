// The output writer. WriteOutputBytes gathers the drivers' bytes in the active
// one of two buffers and writes a buffer to the destination whenever it is
// full, so that a port or the spooler sees large writes; the same bytes can go
// to the RTL copy file, to a memory capture area and to the separation files.
// A destination that takes nothing is tried again after a short wait: after
// the stall time-out the "Printer is not ready!" dialog is asked for and the
// tries go on until the printer takes data again, the operator stops the job
// (the writer leaves at once and drops the rest) or the destination reports
// an error that waiting will not cure (the job fails with a message).
//
// Also here: the port table and the destination chosen by the LPT setting,
// the port half of opening and closing an output job with the RTL copy file,
// and the Windows printers reached through the spooler.
#include "output/OutputWriter.h"
#include "pipeline/NameTemplates.h"
#include "output/Output.h"
#include "pipeline/SeparationFiles.h"
#include "layout/LayoutModel.h"
#include "pipeline/JobFile.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include "shell/TimeTexts.h"
#include <winspool.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

PrinterPortRecord gPrinterPorts[kPrinterPortCount];
int16_t gHighSpeedPortCount = 0;
int16_t gTcpIpPortCount = 0;
uint32_t gWindowsPrinterAtoms[kMaxWindowsPrinters];
int16_t gWindowsPrinterAtomCount;
unsigned char* gOutputBuffers;
int gOutputBufferSize;
OutputPortState gOutputPortState;
HANDLE gOutputHandle = 0;
HANDLE gRtlCopyFile = INVALID_HANDLE_VALUE;
int32_t gRasterCompressionOnPort = 0;
int32_t gRasterCompressionOnCopy = 0;
int32_t gPrinterErrorCancelled = 0;
OutputSink gOutputSink = nullptr;
int gOutputRetryWaitMs = 20;

enum {
  kStallTimeoutTicks = 1350,     // 55 ms ticks without progress before the dialog (about 74 s)
  kMaxPhysicalWrite = 16777216,  // bytes per WriteFile / WritePrinter call
  kPrinterReadyRetries = 2,      // further silent time-outs for a printer-ready job
  kDialogTimeoutMs = 2000,
};

static int gDestinationFailed = 0; // the destination reported an error: later port writes fail at once

static HINSTANCE TextInstance() { return gResourceInstance ? gResourceInstance : GetModuleHandleA(nullptr); }

static void LoadText(UINT id, char* text, int capacity) {
  if (LoadStringA(TextInstance(), id, text, capacity) <= 0) text[0] = 0;
}

static bool IsOpenFile(HANDLE file) { return file != 0 && file != INVALID_HANDLE_VALUE; }

static uint8_t* OutputBuffer(int index) { return gOutputBuffers + (size_t)index * gOutputBufferSize; }

static bool IsPrinterReadyJob() {
  return (gJobRecord.kind & JOB_PRINTER_READY) || (gJobHeader.flags & JOBHDR_MAKE_ON);
}

// ---- the physical write ----

// Errors after which a printer may still take the data once it is ready
// again (off line, out of paper, busy, timed out); any other error ends the
// write.
static bool IsNotReadyError(DWORD error) {
  switch (error) {
  case ERROR_NOT_READY:
  case ERROR_OUT_OF_PAPER:
  case ERROR_SEM_TIMEOUT:
  case ERROR_TIMEOUT:
  case ERROR_BUSY:
  case ERROR_IO_DEVICE:
  case ERROR_PRINTQ_FULL:
  case ERROR_COUNTER_TIMEOUT:
    return true;
  default:
    return false;
  }
}

static DWORD gLastDestinationError = 0;

// One call to the destination: how much it took.
static int WriteChunk(const uint8_t* data, uint32_t length, uint32_t* written) {
  *written = 0;
  if (gOutputSink) return gOutputSink(data, length, written);
  if (gOutputPortState.tcpIp) {
    int sent = SendTcpIpData(gOutputHandle, data, length);
    if (sent < 0) {
      gLastDestinationError = GetLastError(); // the socket error
      return WRITE_FAILED;
    }
    *written = (uint32_t)sent;
    return sent > 0 ? WRITE_PROGRESS : WRITE_STALLED;
  }
  if (gOutputPortState.deferredOpen && !gOutputPortState.namedDevice) {
    *written = length; // nothing was opened: the bytes have nowhere to go
    return WRITE_PROGRESS;
  }
  DWORD count = 0;
  BOOL ok = gOutputPortState.windowsPrinter ? WritePrinter(gOutputHandle, (void*)data, length, &count)
                                            : WriteFile(gOutputHandle, data, length, &count, nullptr);
  if (!ok) {
    gLastDestinationError = GetLastError();
    if (!IsNotReadyError(gLastDestinationError)) return WRITE_FAILED;
  }
  *written = count;
  return count > 0 ? WRITE_PROGRESS : WRITE_STALLED;
}

static void SendDialogCommand(WPARAM command) {
  DWORD_PTR answer = 0;
  if (gMainWindow) SendMessageTimeoutA(gMainWindow, WM_COMMAND, command, 0, SMTO_NORMAL, kDialogTimeoutMs, &answer);
}

// Waits before the next try; returns at once when a stop is requested.
static void WaitBeforeRetry() {
  for (int waited = 0; waited < gOutputRetryWaitMs && !IsStopRequested(); waited += 5) Sleep(5);
}

static void ReportDestinationError(DWORD error) {
  char label[160], line[200];
  LoadText(IDS_DESTINATION_WRITE_FAILED, label, sizeof label);
  snprintf(line, sizeof line, "%s %lu", label, (unsigned long)error);
  ShowMessageLine(0, line);
}

// Writes length bytes to the destination. 0 when all went, 1 when the job
// stopped or the destination failed (the rest is dropped).
static int WriteToDestination(const uint8_t* data, uint32_t length) {
  if (gDestinationFailed) return 1;
  bool timing = false; // the stall timer runs
  DWORD stallStart = 0;
  while (length > 0) {
    uint32_t written = 0;
    int status = WriteChunk(data, length < (uint32_t)kMaxPhysicalWrite ? length : (uint32_t)kMaxPhysicalWrite,
                            &written);
    if (status == WRITE_FAILED) {
      gDestinationFailed = 1;
      ReportDestinationError(gLastDestinationError);
      return 1;
    }
    if (written > length) written = length;
    if (written > 0) {
      data += written;
      length -= written;
      gOutputPortState.retryCount = 0;
      stallStart = ReadTickCount();
      timing = true;
      if (gPrinterErrorDialog) SendDialogCommand(CMD_CLOSE_PRINTER_ERROR);
      continue;
    }
    if (IsStopRequested()) {
      if (gPrinterErrorDialog) {
        SendDialogCommand(CMD_CLOSE_PRINTER_ERROR);
        gPrinterErrorCancelled = 1;
      }
      gStopRequested = 1;
      return 1;
    }
    if (!timing) {
      stallStart = ReadTickCount();
      timing = true;
    }
    if ((int32_t)GetElapsedClockTicks(stallStart) > gOutputPortState.stallTimeout && !gPrinterErrorDialog) {
      int limit = IsPrinterReadyJob() ? kPrinterReadyRetries : 0;
      if (gOutputPortState.retryCount < limit) gOutputPortState.retryCount++;
      else RequestPrinterNotReadyDialog();
      stallStart = ReadTickCount(); // asked again only after another time-out
    }
    WaitBeforeRetry();
  }
  return 0;
}

// The double buffer: bytes that still fit stay in the active buffer; a
// buffer that fills is written whole and the other one becomes active.
static int WriteBuffered(const uint8_t* data, uint32_t length) {
  OutputPortState& s = gOutputPortState;
  if (!gOutputBuffers || gOutputBufferSize <= 0 || !s.writePointer) return WriteToDestination(data, length);
  if (length < (uint32_t)s.freeBytes) {
    memcpy(s.writePointer, data, length);
    s.writePointer += length;
    s.freeBytes -= (int32_t)length;
    return 0;
  }
  while (length >= (uint32_t)s.freeBytes) {
    uint32_t part = (uint32_t)s.freeBytes;
    memcpy(s.writePointer, data, part);
    data += part;
    length -= part;
    int failed = WriteToDestination(OutputBuffer(s.activeBuffer), (uint32_t)gOutputBufferSize);
    s.activeBuffer ^= 1;
    s.writePointer = OutputBuffer(s.activeBuffer);
    s.freeBytes = gOutputBufferSize;
    if (failed) return 1;
  }
  memcpy(s.writePointer, data, length);
  s.writePointer += length;
  s.freeBytes -= (int32_t)length;
  return 0;
}

static int AppendToMemory(const uint8_t* data, uint32_t length) {
  OutputMemoryCapture& m = gOutputPortState.capture;
  int64_t used = (int64_t)m.used + length;
  m.used = (int32_t)used;
  if (used > m.capacity) return 1;
  memcpy(m.write, data, length);
  m.write += length;
  return 0;
}

static bool WriteWhole(HANDLE file, const void* data, uint32_t length) {
  DWORD written = 0;
  return WriteFile(file, data, length, &written, nullptr) && written == length;
}

// A write failed: tell the operator once (not after a stop) and stop the print.
static void ReportWriteFailure(uint32_t flags) {
  if (gStopRequested) return;
  char extra[40] = "";
  if (!(flags & OUTPUT_TO_MEMORY)) {
    char cancelling[64];
    LoadText(IDS_CANCELLING_PRINT, cancelling, sizeof cancelling);
    snprintf(extra, 37, " - %s", cancelling);
  }
  ShowMessageBox(gResourceInstance, gMainWindow, IDS_WRITE_ERROR, IDS_CAPTION_OPEN, extra, MB_ICONWARNING);
  gStopRequested = 1;
}

int WriteOutputBytes(HANDLE handle, const void* data, uint32_t length, uint32_t flags) {
  const uint8_t* bytes = (const uint8_t*)data;
  if (flags & OUTPUT_TO_MEMORY) {
    flags &= ~(OUTPUT_TO_PORT | OUTPUT_TO_RTL_COPY);
  } else {
    if ((intptr_t)handle <= 0) flags &= ~OUTPUT_TO_PORT;
    bool copy = (WriteRTL || gRtlCopyWritten || gRtlFileOnly || (flags & OUTPUT_FORCE_RTL_COPY)) &&
                !(flags & (OUTPUT_UNBUFFERED | OUTPUT_NO_RTL_COPY)) && IsOpenFile(gRtlCopyFile);
    flags = copy ? flags | OUTPUT_TO_RTL_COPY : flags & ~OUTPUT_TO_RTL_COPY;
  }
  int failed = 0;
  if (flags & OUTPUT_TO_PORT) {
    if (!(flags & OUTPUT_UNBUFFERED)) {
      failed = WriteBuffered(bytes, length);
    } else {
      failed = WriteToDestination(bytes, length);
    }
    if (failed) {
      ReportWriteFailure(flags); // silent after a stop
      return 1;
    }
  }
  if (flags & OUTPUT_TO_MEMORY) {
    if (AppendToMemory(bytes, length)) return 1; // the packers fall back to plain rows
  }
  if ((flags & OUTPUT_TO_RTL_COPY) && !WriteWhole(gRtlCopyFile, bytes, length)) failed = 1;
  if (!failed && (flags & OUTPUT_TO_SEPARATIONS) && !WriteToSeparationFiles(bytes, length)) failed = 1;
  if (failed) ReportWriteFailure(flags);
  return failed;
}

int SendPrinterReset(HANDLE handle) {
  static const uint8_t kReset[2] = {0x1B, 0x45};
  int result = WriteOutputBytes(handle, kReset, sizeof kReset, OUTPUT_TO_PORT);
  if (result == 0 && (gSeparationOutputFlags & 1))
    result = WriteOutputBytes(handle, kReset, sizeof kReset, OUTPUT_TO_SEPARATIONS | OUTPUT_NO_RTL_COPY);
  return result;
}

int FlushOutputBuffer() {
  OutputPortState& s = gOutputPortState;
  if (!gOutputBuffers || s.freeBytes >= gOutputBufferSize) return 0;
  uint32_t used = (uint32_t)(gOutputBufferSize - s.freeBytes);
  s.writePointer = OutputBuffer(s.activeBuffer);
  s.freeBytes = gOutputBufferSize;
  return WriteOutputBytes(gOutputHandle, OutputBuffer(s.activeBuffer), used, OUTPUT_TO_PORT | OUTPUT_UNBUFFERED);
}

// ---- opening and closing the destination ----

static void ResetPortState() {
  OutputPortState& s = gOutputPortState;
  OutputMemoryCapture capture = s.capture; // the packers' capture area outlives the job
  memset(&s, 0, sizeof s);
  s.capture = capture;
  s.portRecordIndex = -1;
  s.stallTimeout = kStallTimeoutTicks;
  s.freeBytes = gOutputBufferSize;
  s.writePointer = gOutputBuffers;
  s.oddPixelFile = s.evenPixelFile = INVALID_HANDLE_VALUE;
  gPrinterErrorCancelled = 0;
  gDestinationFailed = 0;
}

static void SetErrorText(char* errorText, int capacity, UINT id, const char* after) {
  if (!errorText || capacity <= 0) return;
  char text[256];
  LoadText(id, text, sizeof text);
  snprintf(errorText, (size_t)capacity, "\n%s%s", text, after ? after : "");
}

// Whether this output may have an RTL copy, and whether the copy file itself opens now.
static void DecideRtlCopy(bool* mayCopy, bool* mayOpen) {
  bool printerReady = IsPrinterReadyJob();
  bool copy = !printerReady || (gConvertRequest && SaveAndPrint == 337);
  if (Printer == PRINTER_QUOREL && gQuorelFileOutput) copy = false;
  if (WriteRTL && (gSeparationOutputFlags & 0x0C)) copy = true;
  *mayCopy = copy;
  *mayOpen = gLayoutRunState == 1 || !(gSeparationOutputFlags & 1) || HTPrintComposite;
}

// Opens the destination of port index; false with errorText set on failure.
static bool OpenDestination(int index, char* errorText, int capacity) {
  OutputPortState& s = gOutputPortState;
  s.windowsPrinter = index >= PORT_WINDOWS_FIRST;
  s.portSlot = index >= PORT_HIGH_SPEED_1 && index <= PORT_TCPIP;
  s.deferredOpen = s.portSlot && gIsWindows9x;
  char device[40] = "";
  const PrinterPortRecord* record = s.portSlot ? &gPrinterPorts[index] : nullptr;
  if (index <= 2) snprintf(device, sizeof device, "LPT%d", index + 1);
  if (record) {
    if (!(record->flags & PORTREC_DISABLED) && (record->flags & PORTREC_NAMED_DEVICE)) {
      lstrcpynA(device, record->deviceName, sizeof device);
      s.portRecordIndex = (int16_t)(index - 4);
      s.namedDevice = 1;
    }
    if (index - 4 >= gHighSpeedPortCount) {
      s.tcpIp = 1;
      int tcpIndex = index - PORT_TCPIP;
      HANDLE tcp = 0;
      if (tcpIndex >= 0 && tcpIndex < gTcpIpPortCount && (gPrinterPorts[tcpIndex + PORT_TCPIP].flags & PORTREC_TCPIP_ADDRESS))
        tcp = OpenTcpIpPort(tcpIndex);
      if (!tcp) {
        ReportJobError(IDS_TCPIP_PORT_INVALID, IDS_CAPTION_ERROR, 1, 0);
        return false;
      }
      gOutputHandle = tcp;
      s.portRecordIndex = (int16_t)((uintptr_t)tcp & 0xFFFF);
      return true;
    }
  }
  if (s.windowsPrinter) {
    s.windowsPrinterIndex = (int16_t)(index - PORT_WINDOWS_FIRST);
    gOutputHandle = OpenWindowsPrinter(s.windowsPrinterIndex, gJobFileTitle);
    if (!gOutputHandle) {
      char name[300] = "";
      AppendPrinterNameToText(s.windowsPrinterIndex, name, sizeof name);
      SetErrorText(errorText, capacity, IDS_PORT_UNAVAILABLE, name);
      return false;
    }
    return true;
  }
  if (s.deferredOpen && !s.namedDevice) {
    gOutputHandle = (HANDLE)1;
    return true;
  }
  SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
  HANDLE file = device[0] ? CreateFileA(device, GENERIC_WRITE, 0, &security, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                        nullptr)
                          : INVALID_HANDLE_VALUE;
  if (file == INVALID_HANDLE_VALUE) {
    SetErrorText(errorText, capacity, IDS_PORT_UNAVAILABLE, nullptr);
    return false;
  }
  gOutputHandle = file;
  if (s.namedDevice && (record->flags & PORTREC_ECP)) {
    char text[128];
    LoadText(IDS_PRINTER_ACCEPTS_ECP, text, sizeof text);
    ShowMessageLine(0, text);
  }
  return true;
}

static bool IsLayoutTitle(const char* title) { return lstrcmpiA(title, "layout") == 0; }

// Names and opens the RTL copy file; false when it cannot be opened (reported).
static bool OpenRtlCopy(bool mayOpen) {
  bool tile = gCurrentTileArea.width != 0 && gCurrentTileArea.height != 0;
  if (!gRtlFileOnly) {
    if (WriteRTL) {
      lstrcpynA(gRtlFilePath, gJobFilePath, sizeof gRtlFilePath);
      lstrcpynA(gRtlFileTitle, gJobFileTitle, sizeof gRtlFileTitle);
      if (gJobRecord.kind & JOB_LAYOUT_PAGE) {
        CompleteFilePath(gRtlFilePath, OutputDirectory, "rtl", 2);
      } else {
        char name[256], folder[256];
        lstrcpynA(name, gRtlFileTitle, sizeof name);
        lstrcpynA(folder, OutputDirectory, sizeof folder);
        if (ExpandFileNameTemplate(gRtlFilePath, name, folder, "rtl", tile ? TEMPLATE_TILE : TEMPLATE_OUTPUT) ==
            TEMPLATE_NAMES_TAKEN) {
          ReportJobError(IDS_TEMPLATE_NAMES_TAKEN, IDS_CAPTION_ERROR, 0, 0);
          return false;
        }
      }
      if (!IsLayoutTitle(gRtlFileTitle) || tile) MakeUniqueFileName(gRtlFilePath, nullptr, 0);
    } else if (!GetTempFileNameA(TemporaryDirectory, "qmr", 0, gRtlFilePath)) {
      char folder[256];
      lstrcpynA(folder, TemporaryDirectory, sizeof folder);
      snprintf(gRtlFilePath, sizeof gRtlFilePath, "%s%sqmcopy.rtl", folder,
               folder[0] && folder[strlen(folder) - 1] != '\\' ? "\\" : "");
    }
  }
  if (mayOpen) {
    gRtlCopyFile = OpenFileWithWarning(gRtlFilePath, 1, 0, 0);
    if (gRtlCopyFile == INVALID_HANDLE_VALUE) return false;
  }
  if (WriteRTL && !gRtlFileOnly) {
    char label[64], line[320];
    CharLowerA(gRtlFilePath);
    LoadText(IDS_RTL_FILE, label, sizeof label);
    snprintf(line, sizeof line, "%s: %s", label, gRtlFilePath);
    ShowMessageLine(MESSAGE_EMPHASISED, line);
  }
  if (gCopiesToPrint > 1 || !gRtlFileOnly) gRtlCopyWritten = 1;
  return true;
}

int OpenOutputPort(char* errorText, int capacity) {
  if (errorText && capacity > 0) errorText[0] = 0;
  ResetPortState();
  bool mayCopy = false, mayOpen = false;
  DecideRtlCopy(&mayCopy, &mayOpen);
  gOutputHandle = 0;
  gRtlCopyFile = INVALID_HANDLE_VALUE;
  int index = LPT - PORT_SETTING_BASE;
  if ((gSeparationOutputFlags & 1) && !HTPrintComposite) index = PORT_NONE;
  bool ok = true;
  if (index != PORT_NONE && !gRtlFileOnly && Printer != PRINTER_QUOREL) {
    if (index < 0) {
      SetErrorText(errorText, capacity, IDS_PORT_UNAVAILABLE, nullptr);
      ok = false;
    } else {
      ok = OpenDestination(index, errorText, capacity);
    }
  }
  if (ok && mayCopy && (WriteRTL || gRtlFileOnly || gCopiesToPrint > 1)) ok = OpenRtlCopy(mayOpen);
  gRasterCompressionOnPort = 0;
  gRasterCompressionOnCopy = 0;
  return ok ? 0 : 1;
}

void CloseOutputPort(int trailerSkipped) {
  if (!trailerSkipped) FlushOutputBuffer();
  bool quorelFiles = Printer == PRINTER_QUOREL && gQuorelFileOutput;
  if ((intptr_t)gOutputHandle > 0 && !quorelFiles) {
    const OutputPortState& s = gOutputPortState;
    if (s.windowsPrinter) CloseWindowsPrinter(gOutputHandle);
    else if (s.tcpIp) CloseTcpIpPort(s.portRecordIndex);
    else if (!(s.deferredOpen && !s.namedDevice)) CloseHandle(gOutputHandle);
  }
  gOutputHandle = 0;
  if (!quorelFiles && IsOpenFile(gRtlCopyFile)) CloseHandle(gRtlCopyFile);
  if (!quorelFiles) gRtlCopyFile = INVALID_HANDLE_VALUE;
}

// ---- Windows printers ----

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

static void ReportListingFailure(UINT textId, UINT captionId) {
  gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED; // the report shows whatever came before
  ReportJobError((uint16_t)textId, (uint16_t)captionId, 1, 0);
}

void ListWindowsPrinters() {
  ReleasePrinterAtoms();
  DWORD needed = 0, count = 0;
  unsigned char* buffer = nullptr;
  BOOL listed = EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &count);
  if (!listed && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    buffer = (unsigned char*)malloc(needed);
    if (!buffer) {
      ReportListingFailure(IDS_MEMORY_ALLOCATION_ABORT, IDS_CAPTION_MEMORY);
      return;
    }
    listed = EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, buffer, needed, &needed, &count);
    if (!listed && GetLastError() == ERROR_INSUFFICIENT_BUFFER) count = 0, listed = TRUE; // grew again: none
  } else if (!listed && needed == 0) {
    count = 0, listed = TRUE; // no printer at all
  }
  if (!listed) {
    free(buffer);
    ReportListingFailure(IDS_PRINTERS_NOT_LISTED, IDS_CAPTION_ERROR);
    return;
  }
  const PRINTER_INFO_5A* printers = (const PRINTER_INFO_5A*)buffer;
  const DWORD skipped = PRINTER_ATTRIBUTE_DIRECT | PRINTER_ATTRIBUTE_NETWORK | PRINTER_ATTRIBUTE_WORK_OFFLINE;
  for (DWORD i = 0; buffer && i < count && gWindowsPrinterAtomCount < kMaxWindowsPrinters; ++i) {
    const char* name = printers[i].pPrinterName;
    if (!name || !*name || NamesProgram(name) || (printers[i].Attributes & skipped)) continue;
    ATOM atom = AddAtomA(name);
    if (atom) gWindowsPrinterAtoms[gWindowsPrinterAtomCount++] = atom;
  }
  free(buffer);
}

static bool GetPrinterName(int index, char* name, int capacity) {
  if (index < 0 || index >= gWindowsPrinterAtomCount || index >= kMaxWindowsPrinters) return false;
  return GetAtomNameA((ATOM)(gWindowsPrinterAtoms[index] & 0xFFFF), name, capacity) > 0;
}

HANDLE OpenWindowsPrinter(int index, const char* documentName) {
  char name[256];
  if (!GetPrinterName(index, name, sizeof name)) return 0;
  HANDLE printer = 0;
  if (!OpenPrinterA(name, &printer, nullptr) || !printer) return 0;
  char document[257];
  lstrcpynA(document, documentName ? documentName : "", sizeof document);
  DOC_INFO_1A info = {document, nullptr, (char*)"RAW"};
  bool ok = StartDocPrinterA(printer, 1, (BYTE*)&info) != 0;
  if (ok && !StartPagePrinter(printer)) {
    EndDocPrinter(printer);
    ok = false;
  }
  if (!ok) {
    ClosePrinter(printer);
    return 0;
  }
  return printer;
}

void CloseWindowsPrinter(HANDLE printer) {
  EndPagePrinter(printer);
  EndDocPrinter(printer);
  ClosePrinter(printer);
}

void AppendPrinterNameToText(int index, char* text, int capacity) {
  char name[256];
  if (!text || capacity <= 0 || !GetPrinterName(index, name, sizeof name)) return;
  size_t used = strlen(text);
  if (used + 1 >= (size_t)capacity) return;
  snprintf(text + used, (size_t)capacity - used, " - \"%s\"", name);
}
