// The Zelko family's Mutoh-mode job start of series 1254. The PJL job
// header of the other series is shared with the HP family
// (output/PjlJob.cpp); the Zelko settings and option bits are with the
// family state (output/PrinterFamilyServices.cpp); rows go through the RTL
// writer, raw without framing unless row compression is on.
#include "output/Output.h"
#include "output/FamilyInternal.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include <cstdio>

// A text to the port and, when they are written, to the separation files.
static int SendMutohText(uint32_t flags, const char* text, int length) {
  int failed = WriteOutputBytes((flags & OUTPUT_TO_PORT) ? gOutputHandle : 0, text, (uint32_t)length, flags);
  if (!failed && SeparationFilesOn()) failed = WriteOutputBytes(0, text, (uint32_t)length, 0x210);
  return failed;
}

int StartMutohModeJob(const int32_t* widths, const int32_t* heights, int32_t topOffset, const uint32_t* resolution) {
  int xDpi = (int)resolution[0], yDpi = (int)resolution[1];
  int dotMode = xDpi == 360 && yDpi == 180 ? 1 : xDpi == 360 && yDpi == 720 ? 6 : 4;
  int inkMode = gZelkoMutohInkOption == 1269 ? 1 : gZelkoMutohInkOption == 1271 ? 4 : 2;
  char text[128];
  int n = snprintf(text, sizeof text, "\x07Mutoh_PM%s1;%s%d;%s%d;%s%d;", "*TM", "*PR", dotMode, "*IP", inkMode, "*DN",
                   gZelkoMutohDotOption ? 2 : 1);
  if (SendMutohText(OUTPUT_TO_PORT, text, n)) return 1;
  if (topOffset > 0 && yDpi > 0) {
    int32_t millimetres = DivideRounded((int32_t)((int64_t)topOffset * 254 / yDpi), 10);
    n = snprintf(text, sizeof text, "%s,%d;", "*PO", (int)millimetres);
    if (SendMutohText(OUTPUT_TO_PORT | OUTPUT_NO_RTL_COPY, text, n)) return 1;
  }
  n = snprintf(text, sizeof text, "%s;", "*FF");
  if (SendMutohText(OUTPUT_TO_PORT, text, n)) return 1;
  if (SendRtlRasterStart(widths[0], heights[0], xDpi, 0, OUTPUT_TO_PORT)) return 1;
  int different = widths[0] != widths[1] || heights[0] != heights[1];
  int copy = (WriteRTL || gRtlCopyWritten || gRtlFileOnly) && gRtlCopyFile && gRtlCopyFile != INVALID_HANDLE_VALUE;
  if (different && copy && SendRtlRasterStart(widths[1], heights[1], xDpi, 0, OUTPUT_TO_RTL_COPY)) return 1;
  return 0;
}
