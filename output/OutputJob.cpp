// Output job open and close. At the first band of a page OpenOutputJob opens
// the destination (through the writer's port half), settles the Zelko option
// bits, the separation files and the page geometry, and sends the job header
// of the printer family; CloseOutputJob waits for the last band, sends the
// family's trailer, flushes and closes. Families are chosen by a switch on
// the printer type, one call per family.
#include "output/Output.h"
#include "output/FamilyInternal.h"
#include "pipeline/JobFile.h"
#include "pipeline/SeparationFiles.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

enum { ROLAND_DOUBLE_WIDTH = ROLAND_VARIABLE_DOTS | ROLAND_MODE_BIT };

// Step 3 of the open: the separation files of a run that writes them.
static void OpenRunSeparationFiles() {
  if (!(gSeparationOutputFlags & SEPARATION_WRITE_FILES)) return;
  if (gLayoutRunState == 1) {
    gSeparationOutputFlags |= SEPARATION_SUSPENDED;
    return;
  }
  if (OpenSeparationFiles()) {
    gSeparationIndex = -1;
    return;
  }
  // The page prints without them: no row may go to files that are not open.
  gSeparationOutputFlags &= ~SEPARATION_WRITE_FILES;
  char extra[160];
  if (LoadStringA(gResourceInstance, IDS_SEPARATIONS_INHIBITED, extra, sizeof extra) <= 0) extra[0] = 0;
  ShowMessageBox(gResourceInstance, gMainWindow, IDS_SEPARATIONS_NOT_PRINTABLE, IDS_CAPTION_ERROR, extra,
                 MB_ICONWARNING);
}

// Step 4: the page widths and heights handed to the family start, with the
// left offset doubled or halved where the printer's dots are.
static void ComputePageGeometry(int heightReduction, int reduceByMarks, OutputPageSize* page) {
  int32_t width = (int32_t)gJobRecord.outputWidth, lines = (int32_t)gJobRecord.outputLines;
  // The cut-mark borders belong to the layout's mark settings, which the
  // layout subtracts itself until they are kept here.
  (void)reduceByMarks;
  page->heights[0] = lines;
  page->heights[1] = lines - heightReduction;
  page->widths[1] = width;
  if (Printer == PRINTER_MARLO && (MarloModel == MARLO_K50 || MarloModel == MARLO_K70)) {
    page->widths[0] = width;
    return;
  }
  gHpDoubleWidthActive = 0;
  int hp5000 = Printer == PRINTER_HP && HPModel == HP_5000;
  if ((hp5000 && IsRasterWidthDoubled(0)) || (Printer == PRINTER_ROLAND && (gRolandFlags & ROLAND_DOUBLE_WIDTH))) {
    if (Printer == PRINTER_HP) gHpDoubleWidthActive = 1;
    gOutputLeftOffsetPx *= 2;
  }
  page->widths[0] = width + gOutputLeftOffsetPx;
  if (hp5000 && !gHpDoubleWidthActive && gOutputResolution[0] <= 350) gOutputLeftOffsetPx *= 2;
  else if (hp5000 && gHpDoubleWidthActive && gOutputResolution[0] > 350) gOutputLeftOffsetPx >>= 1;
}

// Step 5: the job start of the printer family; 0 on success. errorText gets
// the text of a failure the caller reports.
static int StartFamilyJob(const OutputPageSize& page, char* errorText, int capacity) {
  const uint32_t resolution[2] = {gOutputResolution[0], gOutputResolution[1]};
  int16_t dpi = (int16_t)gOutputResolution[0];
  int32_t top = gOutputTopOffsetPx;
  switch (Printer) {
  case PRINTER_ZELKO:
  case PRINTER_HP: return StartPjlJob(page.widths, page.heights, top, resolution);
  case PRINTER_NOVAJET: return StartNovaJetJob(page.widths, page.heights, top, dpi);
  case PRINTER_MARLO: return StartMarloJob(page.widths, page.heights, top, resolution);
  case PRINTER_ROLAND: return StartRolandJob(page.widths, page.heights, top, dpi);
  case PRINTER_MIMAKI: return StartMimakiJob(page.widths, page.heights, top, resolution);
  case PRINTER_QUOREL: return gQuorelFileOutput ? 0 : StartRolandJob(page.widths, page.heights, top, dpi);
  default: {
    char text[128];
    if (LoadStringA(gResourceInstance, IDS_UNKNOWN_PRINTER, text, sizeof text) <= 0) text[0] = 0;
    snprintf(errorText, (size_t)capacity, "\n%s", text);
    return 1;
  }
  }
}

int OpenOutputJob(int heightReduction, int reduceByMarks) {
  // A job that names its output after another file is that file while the
  // output opens (the RTL copy's name, the Windows printer's document).
  char savedPath[256], savedTitle[256];
  int replaced = gAlternateJobPath[0] != 0;
  if (replaced) {
    lstrcpynA(savedPath, gJobFilePath, sizeof savedPath);
    lstrcpynA(savedTitle, gJobFileTitle, sizeof savedTitle);
    lstrcpynA(gJobFilePath, gAlternateJobPath, sizeof gJobFilePath);
    lstrcpynA(gJobFileTitle, GetFileNamePart(gAlternateJobPath), sizeof gJobFileTitle);
  }
  char errorText[256] = "";
  int portFailed = OpenOutputPort(errorText, sizeof errorText);
  int failed = portFailed;
  if (!failed) {
    if (Printer == PRINTER_ZELKO) ComputeZelkoFlags(gOutputPortState.oddEvenMode);
    gOutputPortState.compression = !(Printer == PRINTER_ZELKO && !(gZelkoFlags & 1));
    OpenRunSeparationFiles();
    OutputPageSize page;
    ComputePageGeometry(heightReduction, reduceByMarks, &page);
    failed = StartFamilyJob(page, errorText, sizeof errorText);
  }
  if (failed) {
    if (errorText[0])
      ShowMessageBox(gResourceInstance, gMainWindow, IDS_PRINTER_INIT_ERROR, IDS_CAPTION_PRINTER_ERROR, errorText,
                     MB_ICONWARNING);
    // A destination that never opened has nothing to close; one that opened
    // before the family start failed is closed with the job.
    if (portFailed) gOutputHandle = 0;
    CloseOutputJob(1, 0);
  }
  if (replaced) {
    lstrcpynA(gJobFilePath, savedPath, sizeof gJobFilePath);
    lstrcpynA(gJobFileTitle, savedTitle, sizeof gJobFileTitle);
  }
  return failed ? 0 : 1;
}

// A trailer text to the port and, when they are written, to the separation
// files; 0 on success.
static int SendTrailerText(const char* text, uint32_t length) {
  int failed = WriteOutputBytes(gOutputHandle, text, length, OUTPUT_TO_PORT);
  if (!failed && SeparationFilesOn()) failed = WriteOutputBytes(0, text, length, 0x210);
  return failed;
}

// The end of the printer family's job.
static void SendFamilyTrailer(int status, int stop) {
  if (Printer == PRINTER_MARLO) {
    EndMarloJob(status, stop);
    return;
  }
  if (Printer == PRINTER_MIMAKI) {
    SendTrailerText("\x0C", 1);
    return;
  }
  static const char kEndRaster[] = "\x1B*rC";
  if (SendTrailerText(kEndRaster, sizeof kEndRaster - 1)) return;
  char text[160];
  int n = 0;
  int zelkoMutoh = Printer == PRINTER_ZELKO && gZelkoSeries == ZELKO_MUTOH_SERIES;
  int fj740 = Printer == PRINTER_ROLAND && RolandType == ROLAND_FJ740;
  if (Printer == PRINTER_HP || Printer == PRINTER_QUOREL || zelkoMutoh) n = snprintf(text, sizeof text, "%c%%0BPG;", ESC);
  if (Printer == PRINTER_HP)
    n += snprintf(text + n, sizeof text - n, "%c%%-12345X@PJL EOJ NAME=\"%s\"\r\n", ESC, "HP job");
  if (fj740) {
    n = snprintf(text, sizeof text, "%c%%-12345X%s@PJL RESET\r\n@PJL ENTER LANGUAGE=RESET\r\n", ESC,
                 RolandAutoCut ? "@PJL DO SHEETCUT\r\n" : "");
  }
  if (n > 0 && SendTrailerText(text, (uint32_t)n)) return;
  if (Printer != PRINTER_HP && !zelkoMutoh && !fj740) SendPrinterReset(gOutputHandle);
}

void CloseOutputJob(int status, int stop) {
  if (gSeparationOutputFlags & SEPARATION_WRITE_FILES) gSeparationIndex = -1;
  DispatchBandToThread(nullptr);
  int quorelFiles = Printer == PRINTER_QUOREL && gQuorelFileOutput;
  int trailerSkipped = gPrinterErrorCancelled || quorelFiles;
  if (!trailerSkipped) SendFamilyTrailer(status, stop);
  CloseOutputPort(trailerSkipped);
  if (gSeparationOutputFlags & SEPARATION_WRITE_FILES) CloseSeparationFiles();
  if (Printer == PRINTER_HP && gHpRowBuffer) {
    free(gHpRowBuffer);
    gHpRowBuffer = nullptr;
    gHpRowBufferSize = 0;
  }
  gPrinterErrorCancelled = 0;
}
