// The services the readers call outside their own files, for the native
// build: quiet stand-ins that record the messages, so that the readers run
// under the sanitizers and the fuzzers without the rest of the system.
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <math.h>
#include "pipeline/BandBuffer.h"
#include "pipeline/JobFile.h"
#include "pipeline/PlaneRow.h"
#include "pipeline/ReaderServices.h"
#include "NativeServices.h"

int gNativeMessageCount;
char gNativeLastMessage[512];
int gNativeVerbose;

int16_t UseOrientation = 1;
int32_t PSCheckSize;
uint32_t gOutputResolution[2] = {300, 300};
int32_t gPageLeftSkipPixels;
int32_t gPreSeparatedJob;
int32_t gLayoutPrinterReady;
int32_t gSpoolerThreadRunning;
PlaneRow gBandPlaneRow;
uint8_t gInvertTable[256] = {
#define R(i) (uint8_t)(255 - (i))
#define R8(i) R(i), R(i + 1), R(i + 2), R(i + 3), R(i + 4), R(i + 5), R(i + 6), R(i + 7)
#define R64(i) R8(i), R8(i + 8), R8(i + 16), R8(i + 24), R8(i + 32), R8(i + 40), R8(i + 48), R8(i + 56)
    R64(0), R64(64), R64(128), R64(192)
};

void ShowMessageLine(int, const char* text)
{
    gNativeMessageCount++;
    snprintf(gNativeLastMessage, sizeof gNativeLastMessage, "%s", text);
    if (gNativeVerbose)
        fprintf(stderr, "line: %s\n", text);
}

int32_t DivideRounded(int32_t value, int32_t divisor)
{
    if (divisor == 0)
        return value;
    int64_t magnitude = value < 0 ? -(int64_t)value : value;
    int64_t d = divisor < 0 ? -(int64_t)divisor : divisor;
    int64_t q = magnitude / d + ((magnitude % d) * 2 >= d ? 1 : 0);
    return (int32_t)(((value < 0) != (divisor < 0)) ? -q : q);
}
int32_t InchesToMillimetres(int32_t value) { return (int32_t)(value * 25.4 + (value < 0 ? -0.5 : 0.5)); }
int32_t ConvertToHundredthPoints(double number, double offset, int unit)
{
    // As the shell's: inches through mils, millimetres and points directly.
    double x = number * (unit == 0 ? 1000 : 100) - offset;
    double points = unit == 2 ? x : unit == 1 ? x / 25.4 * 72.0 : x * 7.2; // 1/100 pt
    return (int32_t)floor(points + 0.5);
}
int ClassifyInlineProfile(int) { return 1; }
void SetJobInlineProfile(uint8_t*) {}
int ScanPjlFileHeader(ByteSource*, JobHeader*, uint8_t*, uint32_t, int*, uint32_t*, uint32_t*) { return 0; }
int ScanRtlFileHeader(ByteSource*, JobHeader*, uint8_t*, uint32_t, int*, uint32_t*, uint32_t*) { return 0; }
int ScanMarloFileHeader(ByteSource*, JobHeader*, uint8_t*, uint32_t, int*, uint32_t*, uint32_t*) { return 0; }
int ReadRtlFileBand(BandBuffer*, PlaneRow*, int32_t, int, uint8_t**) { return 0; }
int ReadMarloFileBand(BandBuffer*, PlaneRow*, int32_t, int, uint8_t**) { return 0; }
int ComposeLayoutBand(uint8_t*, int32_t) { return 0; }
int IsCutMarkRow(void*, int32_t) { return 0; }
void SoundJobBeep(void) {}

int ReportJobError(uint16_t textId, uint16_t, int, int)
{
    if (gJobRecord.state & JOBSTATE_ERROR_REPORTED)
        return 0;
    char text[32];
    snprintf(text, sizeof text, "text %u", textId);
    ShowMessageLine(0, text);
    gJobRecord.state |= JOBSTATE_ERROR_REPORTED;
    return 1;
}

int LoadJobText(uint16_t id, char* buffer, int size)
{
    return snprintf(buffer, (size_t)size, "text %u ", id);
}
// The companion plates of a TIFF plate are searched through Win32: every
// plate stands alone here.
int FindCompanionPlateFiles(const char*, JobHeader*, JobRecord*) { return 1; }
