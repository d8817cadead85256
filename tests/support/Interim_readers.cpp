// Interim definitions of what the job-file readers use from other areas, for
// linking the reader tests only; each goes when its owner's real one lands.
// The message channels record what they were given, for the tests to check.
#include <windows.h>
#include <stdint.h>
#include <string.h>
#include <string>
#include <vector>
#include "pipeline/BandBuffer.h"
#include "pipeline/JobFile.h"
#include "pipeline/PlaneRow.h"
#include "pipeline/ReaderServices.h"
#include "support/ReaderTestHooks.h"

std::vector<std::string> gTestMessageLines;      // every ShowMessageLine text
std::vector<unsigned> gTestMessageBoxes;          // every ShowMessageBox text id
int gTestDcsPlates;                               // ScanDcsPlateComments result
int gTestClassifyResult = 1;                      // ClassifyInlineProfile result

// Settings (settings helper), run values (interp), colour tables (colour).
int16_t UseOrientation = 1;                        // goes when the settings table lands
int32_t PSCheckSize;                               // goes when the settings table lands
uint32_t gOutputResolution[2] = {300, 300};        // goes when the job thread lands
int32_t gPageLeftSkipPixels;                       // goes when page start lands
int32_t gPreSeparatedJob;                          // goes when the RIP pass lands
int32_t gSpoolerThreadRunning;                     // goes when the job thread lands
PlaneRow gBandPlaneRow;                            // goes when band rendering lands
HWND gMainWindow;                                  // goes when the shell lands
HINSTANCE gResourceInstance;                       // goes when the shell lands

extern const uint8_t gInvertTable[256];
const uint8_t gInvertTable[256] = {
#define R(i) (uint8_t)(255 - (i))
#define R8(i) R(i), R(i + 1), R(i + 2), R(i + 3), R(i + 4), R(i + 5), R(i + 6), R(i + 7)
#define R64(i) R8(i), R8(i + 8), R8(i + 16), R8(i + 24), R8(i + 32), R8(i + 40), R8(i + 48), R8(i + 56)
    R64(0), R64(64), R64(128), R64(192)
#undef R64
#undef R8
#undef R
};

// Messages window (shell): goes when the messages window lands.
void ShowMessageLine(int flags, const char* text)
{
    (void)flags;
    gTestMessageLines.push_back(text);
}

// Message boxes (shell): goes when the shell lands. Records, shows nothing.
int ShowMessageBox(HINSTANCE, HWND, UINT textId, UINT, const char*, UINT)
{
    gTestMessageBoxes.push_back(textId);
    return IDOK;
}

// Units (util): go when the unit helpers land.
int32_t DivideRounded(int32_t value, int32_t divisor)
{
    if (divisor == 0)
        return value;
    int64_t magnitude = value < 0 ? -(int64_t)value : value;
    int64_t d = divisor < 0 ? -(int64_t)divisor : divisor;
    int64_t q = magnitude / d;
    if ((magnitude % d) * 2 >= d)
        q++;
    return (int32_t)(((value < 0) != (divisor < 0)) ? -q : q);
}
int32_t InchesToMillimetres(int32_t value) { return (int32_t)(value * 25.4 + (value < 0 ? -0.5 : 0.5)); }
uint32_t ConvertToHundredthPoints(double size, uint32_t origin, int unit)
{
    double points = unit == 2 ? size : unit == 1 ? size / 25.4 * 72.0 : size * 72.0;
    double v = points * 100.0 - origin;
    return v > 0 ? (uint32_t)(v + 0.5) : 0;
}

// Plate comments and plate sets (plates helper): go when they land.
int ScanDcsPlateComments(ByteSource*, JobHeader*, JobRecord*, uint64_t) { return gTestDcsPlates; }
int FindCompanionPlateFiles(const char*, JobHeader*, JobRecord*) { return 1; }
// Inline profiles (colour): go when the profile slots land.
int ClassifyInlineProfile(int) { return gTestClassifyResult; }
void SetJobInlineProfile(uint8_t*) {}
// Printer-ready scanners and band readers (output): go when the drivers land.
int ScanPjlFileHeader(ByteSource*, JobHeader*, uint8_t*, uint32_t, int*, uint32_t*, uint32_t*) { return 0; }
int ScanRtlFileHeader(ByteSource*, JobHeader*, uint8_t*, uint32_t, int*, uint32_t*, uint32_t*) { return 0; }
int ScanMarloFileHeader(ByteSource*, JobHeader*, uint8_t*, uint32_t, int*, uint32_t*, uint32_t*) { return 0; }
int ReadRtlFileBand(BandBuffer*, PlaneRow*, int32_t, int, uint8_t**) { return 0; }
int ReadMarloFileBand(BandBuffer*, PlaneRow*, int32_t, int, uint8_t**) { return 0; }
// Layout composition (layout): goes when the layout lands.
int ComposeLayoutBand(uint8_t*, int32_t) { return 0; }
