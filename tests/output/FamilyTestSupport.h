// Test support for the printer-family tests: a run of one printer family
// whose stream lands in a file (an RTL-file-only run, so every byte the
// drivers send to the printer and its copy is in that file), the printer and
// run settings it changes put back afterwards, and direct port captures for
// the bytes that only the printer sees.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "output/Output.h"
#include "pipeline/JobFile.h"
#include "pipeline/WorkerThreads.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include "support/TestFiles.h"

typedef std::vector<uint8_t> Bytes;

inline std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Every printer, run and family value a test may change, restored on exit.
struct SavedOutputSettings {
  int32_t printer = Printer;
  int16_t lpt = LPT, writeRtl = WriteRTL, hpModel = HPModel, hpSpecial = HPSpecialPrint, hpNoCut = HPNoCut;
  int16_t hpDouble = HPDoubleWidth, novaType = NovaType, novaBi = NovaBiDirection, novaCut = NovaAutoCut;
  int32_t nova6 = Nova6Color, novaCartridges = NovaCartridges;
  int32_t rolandType = RolandType, rolandMode = RolandMode;
  int16_t rolandCut = RolandAutoCut, rolandBi = RolandBiDirection, rolandSmall = RolandSmallDot;
  int32_t rolandFlags = gRolandFlags, mimakiFlags = gMimakiFlags, quorel = QuorelColors;
  int32_t zelkoSeries = gZelkoSeries, zelkoCompression = gZelkoRowCompression, zelkoOption = gZelkoExtraChannelOption;
  int32_t zelkoInk = gZelkoExtraChannels, zelkoFlags = gZelkoFlags;
  int32_t zelkoCodes[13];
  int32_t finish = Finish, cmyk = CMYK;
  int16_t spotSet = SpotColorSet, spot7 = SpotColor7Set, spot8 = SpotColor8Set;
  int32_t rtlOnly = gRtlFileOnly, rtlWritten = gRtlCopyWritten, separations = gSeparationOutputFlags;
  char rtlPath[256];
  int32_t left = gOutputLeftOffsetPx, top = gOutputTopOffsetPx, group = gInkOrderGroup, contone = gContoneRendering;
  int16_t planes = gPlaneCount;
  int32_t display = gDisplayMode, convert = gConvertRun, contonePrinter = gContonePrinter;
  uint32_t resolution[2] = {gOutputResolution[0], gOutputResolution[1]};
  JobRecord record = gJobRecord;
  JobHeader header = gJobHeader;
  char lastEnv[256];
  SavedOutputSettings() {
    memcpy(zelkoCodes, gZelkoSeriesInkCodes, sizeof zelkoCodes);
    memcpy(rtlPath, gRtlFilePath, sizeof rtlPath);
    memcpy(lastEnv, LastEnvFile, sizeof lastEnv);
  }
  ~SavedOutputSettings() {
    Printer = printer, LPT = lpt, WriteRTL = writeRtl, HPModel = hpModel, HPSpecialPrint = hpSpecial;
    HPNoCut = hpNoCut, HPDoubleWidth = hpDouble, NovaType = novaType, NovaBiDirection = novaBi;
    NovaAutoCut = novaCut, Nova6Color = nova6, NovaCartridges = novaCartridges, RolandType = rolandType;
    RolandMode = rolandMode, RolandAutoCut = rolandCut, RolandBiDirection = rolandBi, RolandSmallDot = rolandSmall;
    gRolandFlags = rolandFlags, gMimakiFlags = mimakiFlags, QuorelColors = (int16_t)quorel;
    gZelkoSeries = zelkoSeries, gZelkoRowCompression = zelkoCompression, gZelkoExtraChannelOption = zelkoOption;
    gZelkoExtraChannels = zelkoInk, gZelkoFlags = zelkoFlags;
    memcpy(gZelkoSeriesInkCodes, zelkoCodes, sizeof zelkoCodes);
    Finish = finish, CMYK = cmyk, SpotColorSet = spotSet, SpotColor7Set = spot7, SpotColor8Set = spot8;
    gRtlFileOnly = rtlOnly, gRtlCopyWritten = rtlWritten, gSeparationOutputFlags = separations;
    memcpy(gRtlFilePath, rtlPath, sizeof rtlPath);
    gOutputLeftOffsetPx = left, gOutputTopOffsetPx = top, gInkOrderGroup = group, gContoneRendering = contone;
    gPlaneCount = planes, gDisplayMode = display, gConvertRun = convert, gContonePrinter = contonePrinter;
    gOutputResolution[0] = resolution[0], gOutputResolution[1] = resolution[1];
    gJobRecord = record;
    gJobHeader = header;
    memcpy(LastEnvFile, lastEnv, sizeof lastEnv);
  }
};

// The writer's buffers, as start-up allocates them.
inline void EnsureOutputBuffers() {
  if (gOutputBuffers) return;
  gOutputBufferSize = 262144;
  gOutputBuffers = (unsigned char*)calloc(2, (size_t)gOutputBufferSize);
}

// One output job of the current printer written to an RTL file only: the
// page is width x lines at the given resolution, four planes in ink order.
struct RtlFileRun {
  SavedOutputSettings saved;
  std::string path = TempFilePath("qmf");
  RtlFileRun(int printer, int32_t width, int32_t lines, uint32_t dpi = 300) {
    EnsureOutputBuffers();
    Printer = printer;
    LPT = 253; // "None": the file is the only destination
    WriteRTL = 0;
    gRtlFileOnly = 1;
    gRtlCopyWritten = 0;
    gSeparationOutputFlags = 0;
    lstrcpynA(gRtlFilePath, path.c_str(), sizeof gRtlFilePath);
    gOutputLeftOffsetPx = 0;
    gOutputTopOffsetPx = 0;
    gPlaneCount = 4;
    gInkOrderGroup = 0;
    gContoneRendering = 0;
    gDisplayMode = 0;
    gConvertRun = 0;
    gOutputResolution[0] = gOutputResolution[1] = dpi;
    memset(&gJobRecord, 0, sizeof gJobRecord);
    gJobRecord.kind = JOB_PAGE_DESCRIPTION;
    gJobRecord.outputWidth = (uint32_t)width;
    gJobRecord.outputLines = (uint32_t)lines;
    LastEnvFile[0] = 0;
  }
  ~RtlFileRun() { DeleteFileA(path.c_str()); }
  Bytes Stream() const { return ReadFileBytes(path); }
};

// Captures what a family start or trailer sends to the printer alone: the
// destination is a file opened here, as the port half opens a device.
struct PortCapture {
  std::string path = TempFilePath("qmp");
  PortCapture() {
    EnsureOutputBuffers();
    memset(&gOutputPortState, 0, sizeof gOutputPortState);
    gOutputPortState.stallTimeout = 1350;
    gOutputPortState.portRecordIndex = -1;
    gOutputPortState.freeBytes = gOutputBufferSize;
    gOutputPortState.writePointer = gOutputBuffers;
    gOutputPortState.oddPixelFile = gOutputPortState.evenPixelFile = INVALID_HANDLE_VALUE;
    gOutputPortState.compression = 1;
    gOutputHandle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    gRtlCopyFile = INVALID_HANDLE_VALUE;
    gRasterCompressionOnPort = gRasterCompressionOnCopy = 0;
    gPrinterErrorCancelled = 0;
  }
  // Flushes and closes the destination; the bytes the printer received.
  Bytes Finish() {
    CloseOutputPort(0);
    return ReadFileBytes(path);
  }
  ~PortCapture() {
    if (gOutputHandle) CloseOutputPort(1);
    DeleteFileA(path.c_str());
  }
};
