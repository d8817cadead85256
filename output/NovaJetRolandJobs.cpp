// The job starts of the NovaJet and Roland families (and of the Quorel
// printer, which takes the Roland start without its PJL block): printer
// reset, the family's own set-up (NovaJet's ESC*t5698 configuration
// commands, Roland's PJL print method), then the RTL raster start. Rows go
// through the RTL writer; the trailers are in output/OutputJob.cpp.
#include "output/Output.h"
#include "output/FamilyInternal.h"
#include "pipeline/WorkerThreads.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include <cstdio>

// Values of the selected FJ-740 mode, kept by the Roland settings exchange.
int32_t gRolandDpiX = 720;
int32_t gRolandDotType = 0;
int32_t gRolandDotSizeIndex = 0;
int32_t gRolandScanSpeed = 0;
int32_t gRolandPassesPerLine = 1;
// The operator's own pass count (switch, count), from the Roland settings.
extern int32_t RolandPasses[2] __attribute__((weak));

enum { ROLAND_PIGMENT = 1227 };

static const char* const kRolandMethods[6] = {"M360_540_3_N",  "M720_720_8_K4",   "M1080_1080_18_K5",
                                              "M540_540_9_V1", "M720_720_16_V2", "M720_1440_32_v2"};
static const char* const kRolandDotSizes[3] = {"S", "M", "L"};

static const uint32_t kPortOnly = OUTPUT_TO_PORT | OUTPUT_NO_RTL_COPY;

int StartNovaJetJob(const int32_t* widths, const int32_t* heights, int32_t topOffset, int16_t dpi) {
  if (SendPrinterReset(gOutputHandle) || SendRasterResolution(dpi)) return 1;
  if (topOffset > 0 && SendRasterYOffset(topOffset)) return 1;
  if (SendFamilyText(kPortOnly, "%c*t5698r0p%dV", ESC, dpi < 600 ? 0 : 3)) return 1;
  if (SendFamilyText(kPortOnly, "%c*t5698r16p%dV%c*t5698r1p%dV", ESC, NovaAutoCut ? 1 : 0, ESC,
                    NovaBiDirection ? 2 : 0))
    return 1;
  if (!NovaBiDirection && SendFamilyText(kPortOnly, "%c*t5698r28p1V", ESC)) return 1;
  if (NovaType == NOVA_850C) {
    int cartridges = Nova6Color >= INK_COUNT_6 ? 2
                     : NovaCartridges == 1352       ? 1
                     : NovaCartridges == 1353       ? 3
                                                    : 0;
    if (SendFamilyText(kPortOnly, "%c*t5698r19p%dV", ESC, cartridges)) return 1;
  }
  if (SendFamilyText(kPortOnly, "%c*r%ldS", ESC, (long)widths[0]) || SendFamilyText(kPortOnly, "%c*r0A", ESC)) return 1;
  int copy = RtlCopyWanted(), separations = SeparationFilesOn();
  if (copy || separations) {
    // The copy (and each separation file) gets the raster start of the page alone.
    uint32_t targets[2] = {copy ? (uint32_t)OUTPUT_TO_RTL_COPY : 0u, separations ? 0x210u : 0u};
    for (uint32_t flags : targets) {
      if (!flags) continue;
      if (SendFamilyText(flags, "%c*r%ldS", ESC, (long)widths[1]) ||
          SendFamilyText(flags, "%c*r%ldT", ESC, (long)heights[1]) || SendFamilyText(flags, "%c*r0A", ESC))
        return 1;
    }
  }
  return 0;
}

// The PJL block of a Roland printer: print method, resolution or FJ-740
// mode values, direction, dot size, cut and language.
static int SendRolandPjl() {
  char text[1024];
  int n = 0;
  auto add = [&](const char* format, auto... values) {
    if (n >= 0 && n < (int)sizeof text) {
      int k = snprintf(text + n, sizeof text - n, format, values...);
      n = k < 1 || k >= (int)sizeof text - n ? -1 : n + k;
    }
  };
  int variableDots = (gRolandFlags & ROLAND_VARIABLE_DOTS) != 0;
  add("%c%%-12345X@PJL RESET\r\n", ESC);
  add("@PJL COMMENT PRINTER Roland\r\n");
  if (RolandType == ROLAND_OTHER) add("@PJL %s=%d\r\n", "SET RESOLUTION", (int)gOutputResolution[0]);
  if (RolandType == ROLAND_FJ500) {
    add("@PJL SET METHOD=%s\r\n", kRolandMethods[RolandMode >= 0 && RolandMode < 6 ? RolandMode : 0]);
    if (!(gRolandFlags & (ROLAND_6_COLOURS | ROLAND_8_COLOURS)))
      add("@PJL SET INKTYPE=%s\r\n", RolandInkType == ROLAND_PIGMENT ? "PIGMENT" : "DYE");
  }
  if (RolandType == ROLAND_FJ740) {
    add("@PJL SET %s=%d\r\n", "SCANRESOLUTION", (int)gRolandDpiX);
    add("@PJL SET %s=%d\r\n", "FEEDRESOLUTION", (int)gRolandDpiY);
    add("@PJL SET %s=%d\r\n", "BITSPERPIXEL", variableDots ? 2 : 1);
    add("@PJL SET DOTTYPE=%d\r\n", (int)gRolandDotType);
    add("@PJL SET DOTSIZEDEFINITION=%s\r\n",
        variableDots ? "SML" : kRolandDotSizes[gRolandDotSizeIndex >= 0 && gRolandDotSizeIndex < 3 ? gRolandDotSizeIndex : 0]);
    add("@PJL SET SCANSPEED=%d\r\n", (int)gRolandScanSpeed);
    int passes = RolandPasses && RolandPasses[0] ? RolandPasses[1] : gRolandPassesPerLine;
    add("@PJL SET PASSESPERLINE=%d\r\n", passes);
  }
  add("@PJL SET BIDIRECTION=%s\r\n", RolandBiDirection ? "ON" : "OFF");
  if (RolandType == ROLAND_OTHER) add("@PJL SET DOTSIZE=%s\r\n", RolandSmallDot ? "SMALL" : "LARGE");
  if (RolandType != ROLAND_FJ740 && RolandAutoCut) add("@PJL DO SHEETCUT\r\n");
  add("@PJL ENTER LANGUAGE=%s\r\n", RolandType == ROLAND_FJ740 ? "RDGL3" : "RTL");
  if (n < 1) return 1;
  int failed = WriteOutputBytes(gOutputHandle, text, (uint32_t)n, OUTPUT_TO_PORT);
  if (!failed && SeparationFilesOn()) failed = WriteOutputBytes(0, text, (uint32_t)n, 0x210);
  return failed;
}

int StartRolandJob(const int32_t* widths, const int32_t* heights, int32_t topOffset, int16_t dpi) {
  if (SendPrinterReset(gOutputHandle)) return 1;
  int different = widths[0] != widths[1] || heights[0] != heights[1];
  uint32_t flags = different ? kPortOnly : (uint32_t)OUTPUT_TO_PORT;
  int copy = different && RtlCopyWanted();
  if (Printer != PRINTER_ROLAND) {
    if (SendHpglPlotSetup(widths[0], heights[0], dpi, flags)) return 1;
    if (copy && SendHpglPlotSetup(widths[1], heights[1], dpi, OUTPUT_TO_RTL_COPY)) return 1;
  } else {
    if (SendRolandPjl()) return 1;
    if (RolandType == ROLAND_FJ740) {
      SendHpglPlotSetup(widths[0], heights[0], dpi, flags);
      const char text[4] = {(char)ESC, '%', '0', 'A'};
      if (WriteOutputBytes(gOutputHandle, text, 4, OUTPUT_TO_PORT)) return 1;
      if (SeparationFilesOn() && WriteOutputBytes(0, text, 4, 0x210)) return 1;
    }
  }
  if (SendRtlRasterStart(widths[0], heights[0], dpi, topOffset, flags)) return 1;
  if (copy && SendRtlRasterStart(widths[1], heights[1], dpi, 0, OUTPUT_TO_RTL_COPY)) return 1;
  return 0;
}
