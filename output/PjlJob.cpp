// The PJL job header of the HP and Zelko printers: the job name and
// resolution, for Zelko the printer name, set-up file, inks in printer order
// and row padding, for HP the print area (with margins and paper size for
// the HP 5000), then HP-GL/2 with the plot size and the RTL raster start.
// When a left offset or a height reduction is in force ("different"), the
// port stream carries the offset geometry and the RTL copy gets its own
// set-up for the plain page.
#include "output/Output.h"
#include "output/FamilyInternal.h"
#include "output/WriterNeighbours.h"
#include "pipeline/JobFile.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "colour/InkChannels.h" // gInkChannelNames

uint8_t* gHpRowBuffer = nullptr;
int32_t gHpRowBufferSize = 0;
int32_t gHpDoubleWidthActive = 0;

// The value of "ZELKO PRINTER" by series.
static const struct {
  int32_t series;
  const char* name;
} kZelkoPrinterNames[] = {
    {1242, "4710"},           {1243, "4820"},           {1244, "K750"},
    {1245, "5730"},           {1246, "6940"},           {1247, "Stampjet Solvent"},
    {1248, "Stampjet UV 330"}, {1249, "Stampjet UV 440"}, {1250, "Stampjet UV 550"},
    {1251, "Stampjet UV 770"}, {1252, "Glidejet 110"},   {1253, "Glidejet 220"},
};

static const char* ZelkoPrinterName() {
  for (const auto& row : kZelkoPrinterNames)
    if (row.series == gZelkoSeries) return row.name;
  return "";
}

// A text being built for one write; a formatting failure marks it failed.
struct PjlText {
  char text[2048];
  int length = 0;
  bool failed = false;
  void Add(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text + length, sizeof text - length, format, args);
    va_end(args);
    if (n < 1 || n >= (int)sizeof text - length) failed = true;
    else length += n;
  }
};

// Writes a text with the flags and, when that succeeded, the flags let the
// copy have it and separation files are written, to them too.
static int SendPjl(const PjlText& text, uint32_t flags) {
  if (text.failed) return 1;
  HANDLE handle = (flags & OUTPUT_TO_PORT) ? gOutputHandle : 0;
  int failed = WriteOutputBytes(handle, text.text, (uint32_t)text.length, flags);
  if (!failed && !(flags & OUTPUT_NO_RTL_COPY) && SeparationFilesOn())
    failed = WriteOutputBytes(0, text.text, (uint32_t)text.length, 0x210);
  return failed;
}

// Pixels to decipoints: 1/10000 inch (the first element of a pair rounded up
// to a tenth of an inch), mils, hundredths of a point, decipoints.
static int32_t PixelsToDecipoints(int32_t pixels, int32_t divisor, int roundUp) {
  int64_t tenThousandths = (int64_t)pixels * 10000 / divisor;
  if (roundUp) tenThousandths = (tenThousandths + 999) / 1000 * 1000;
  int32_t mils = DivideRounded((int32_t)tenThousandths, 10);
  return DivideRounded(MilsToHundredthPoints(mils), 10);
}

// The Zelko ink line: inks in printer order with their installed names.
// The ink-name group of the line (-1 for plain CMYK) is returned.
static int AddZelkoInks(PjlText& text) {
  int n = 4;
  if (gZelkoFlags & 0x02) n = 5;
  else if (gZelkoFlags & (0x10 | 0x04)) n = 6;
  else if (gZelkoFlags & 0x08) n = 7;
  else if (gZelkoFlags & 0x20) n = 8;
  int8_t order[8];
  int set = INK_SET_FIRST, group = -1;
  if (n == 4) {
    GetInkSetChannelOrder(INK_SET_FIRST, 0, order);
  } else {
    set = ActiveInkSet(gInkOrderGroup);
    GetInkSetChannelOrder(set, 1, order);
    int option = gZelkoExtraChannelOption != 0;
    group = n == 5 ? 3 : n == 6 ? (option ? 3 : 0) : n == 7 ? (option ? 3 : 1) : 2;
  }
  // Sets whose fifth and sixth inks the printer takes the other way round.
  int swap = n > 4 && (set == 823 || (set >= 825 && set <= 829));
  text.Add("@PJL ZELKO INKS=%d", n);
  for (int v = 0; v < n; ++v) {
    int position = swap && v == 4 ? 5 : swap && v == 5 ? 4 : v;
    int channel = order[position];
    char name[64] = "";
    const char* installed = group >= 0 ? gInkChannelNames[group][channel] : nullptr;
    if (installed) lstrcpynA(name, installed, sizeof name);
    else if (channel <= 3 && LoadStringA(gResourceInstance, IDS_INK_CYAN + channel, name, sizeof name) <= 0)
      name[0] = 0;
    if (name[0]) text.Add(" \"%s\"", name);
  }
  text.Add("\r\n");
  return group;
}

// The spot inks among the extra channels that no process ink feeds: each
// with the process ink values of the spot colour of its name, when the spot
// colour list knows it.
static void AddZelkoSpotInks(PjlText& text, int group) {
  int inks = GetIndependentInkCount();
  if (inks < 5 || group < 0 || !gInkChannelNames) return;
  for (int slot = 0, count = 0; slot < 4 && count < inks - 4; ++slot) {
    if (HasLightInkSource(slot)) continue;
    const char* name = gInkChannelNames[group][4 + slot];
    if (!name || !name[0]) break;
    ++count;
    int position = FindSpotColor(name, 1);
    const SpotColor* colour = position >= 0 ? GetSpotColorAt(position) : nullptr;
    if (colour)
      text.Add("@PJL SPOT %d=\"%s\": %.2f%% %.2f%% %.2f%% %.2f%%\r\n", count, name, colour->inks[0] * 0.01,
               colour->inks[1] * 0.01, colour->inks[2] * 0.01, colour->inks[3] * 0.01);
  }
}

int StartPjlJob(const int32_t* widthsIn, const int32_t* heightsIn, int32_t topOffset, const uint32_t* resolution) {
  if (Printer == PRINTER_ZELKO && gZelkoSeries == ZELKO_MUTOH_SERIES)
    return StartMutohModeJob(widthsIn, heightsIn, topOffset, resolution);
  int hp = Printer == PRINTER_HP, zelko = Printer == PRINTER_ZELKO;
  int hp5000 = hp && HPModel == HP_5000;
  int32_t widths[2] = {widthsIn[0], widthsIn[1]};
  int32_t heights[2] = {heightsIn[0] + topOffset, heightsIn[1]};
  int r = (int)resolution[0];
  int different = widths[0] != widths[1] || heights[0] != heights[1];
  int32_t decipoints[4] = {0, 0, 0, 0}; // first width, second width, first height, second height
  int savedDoubleWidth = gHpDoubleWidthActive;

  if (hp5000) {
    int resolutionClass = r >= 351 ? 600 : 300;
    if (resolutionClass == 300) {
      if (!gHpDoubleWidthActive) widths[0] *= 2;
      heights[0] *= 2;
      different = 1;
    }
    int doubled = gHpDoubleWidthActive;
    decipoints[0] = PixelsToDecipoints(widths[0], resolutionClass == 600 && doubled ? 1200 : 600, 1);
    decipoints[1] = PixelsToDecipoints(widths[1], doubled ? resolutionClass * 2 : resolutionClass, 0);
    decipoints[2] = PixelsToDecipoints(heights[0], 600, 1);
    decipoints[3] = PixelsToDecipoints(heights[1], resolutionClass, 0);
    gHpRowBuffer = nullptr;
    gHpRowBufferSize = 0;
    if ((resolutionClass == 600 && doubled) || (resolutionClass == 300 && !doubled)) {
      // Room for a doubled or split row of the widest plane row sent.
      int32_t size = (widths[0] + 7) / 8 + 8;
      gHpRowBuffer = (uint8_t*)malloc((size_t)size);
      if (!gHpRowBuffer) {
        ReportJobError(IDS_SPECIAL_PRINT_NO_MEMORY, IDS_CAPTION_MEMORY, 0, 0);
        return 1;
      }
      gHpRowBufferSize = size;
    }
    if (resolutionClass == 300) gHpDoubleWidthActive = 0;
    r = 600;
  }

  int failed = 0;
  PjlText text;
  text.Add("%c%%-12345X@PJL JOB NAME=\"%s\"\r\n", 0x1B, hp ? "HP job" : "Zelko job");
  text.Add("@PJL %s=%d\r\n", "SET RESOLUTION", r);
  if (zelko) {
    char setupFile[256];
    lstrcpynA(setupFile, LastEnvFile, sizeof setupFile);
    if (!setupFile[0] || !ReduceToFileName(setupFile, 1)) setupFile[0] = 0;
    text.Add("@PJL %s=%d\r\n", "SET VERTICAL RESOLUTION", (int)resolution[1]);
    text.Add("%s %s=%s\r\n", "@PJL", "ZELKO PRINTER", ZelkoPrinterName());
    text.Add("@PJL PRINTER SETUP FILE=\"%s\"\r\n", setupFile);
    failed = SendPjl(text, OUTPUT_TO_PORT);
    text = PjlText();
    if (!failed) {
      AddZelkoSpotInks(text, AddZelkoInks(text));
      text.Add("@PJL ZELKO PADBITS=%d\r\n", (int)(((widths[0] + 31) & ~31) - widths[0]));
    }
  }
  if (hp) {
    text.Add("@PJL SET PRINTAREA=%s\r\n", hp5000 ? "FULLSIZE" : "INKEDAREA");
  }
  PjlText copyText = text;
  if (hp5000) {
    const char* margins = "@PJL SET TOPMARGIN=0\r\n@PJL SET LEFTMARGIN=0\r\n@PJL SET RIGHTMARGIN=0\r\n"
                          "@PJL SET BOTTOMMARGIN=0\r\n";
    text.Add("%s@PJL SET PAPERLENGTH=%ld\r\n@PJL SET PAPERWIDTH=%ld\r\n", margins, (long)decipoints[2],
             (long)decipoints[0]);
    copyText.Add("%s@PJL SET PAPERLENGTH=%ld\r\n@PJL SET PAPERWIDTH=%ld\r\n", margins, (long)decipoints[3],
                 (long)decipoints[1]);
  }
  uint32_t flags = OUTPUT_TO_PORT | (different ? OUTPUT_NO_RTL_COPY : 0);
  int copy = different && RtlCopyWanted();
  if (!failed) failed = SendPjl(text, flags);
  if (!failed && different && hp5000 && RtlCopyWanted()) {
    failed = WriteOutputBytes(0, copyText.text, (uint32_t)copyText.length, OUTPUT_TO_RTL_COPY);
    if (!failed && SeparationFilesOn()) failed = WriteOutputBytes(0, copyText.text, (uint32_t)copyText.length, 0x210);
  }
  // The special-print record is optional: the header goes on without it
  // (a failed write fails the next one anyway).
  if (!failed && hp && HPModel != HP_OTHER && HPSpecialPrint) LoadHpDitherMasks(hp5000);
  if (!failed) {
    PjlText language;
    language.Add("@PJL ENTER LANGUAGE=HPGL2\r\n");
    failed = SendPjl(language, OUTPUT_TO_PORT);
  }
  if (!failed && zelko) failed = SendPrinterReset(gOutputHandle);
  if (!failed) failed = SendHpglPlotSetup(widths[0], heights[0], r, flags);
  if (!failed && copy) failed = SendHpglPlotSetup(widths[1], heights[1], r, OUTPUT_TO_RTL_COPY);
  if (!failed) failed = SendRtlRasterStart(widths[0], heights[0], r, 0, flags);
  if (!failed && copy) failed = SendRtlRasterStart(widths[1], heights[1], r, 0, OUTPUT_TO_RTL_COPY);
  if (!failed && topOffset >= 1) failed = SendRasterYOffset(topOffset);
  if (hp5000) gHpDoubleWidthActive = savedDoubleWidth;
  return failed ? 1 : 0;
}
