// What the band path reads of the settings store, the job run and the printer
// families, declared here as their owners declare them. The hot loops never
// read these: each stage copies what it needs into its own plan or tables at
// job, page or row start.
#pragma once
#include <stdint.h>

// Settings variables (the settings key table binds them).
extern int Finish;             // FINISH_* keyword value
extern int CMYK;               // 354 cmyk, 355 rgb, 356 bxw
extern int ColorBlind;         // colour management on
extern int Printer;            // printer type code (PRINTER_*)
extern int InkLimit[2];        // switch, total ink limit in % (50..400)
extern int InkLimitBlack[2];   // switch, black floor in 1/100 % of K
extern short InkDensity[10];   // channel maxima in 1/100 %
extern int EvenBetterGamma[2]; // switch, coverage gamma in 1/10
extern int EvenBetterNoise[2]; // switch, noise adjustment
extern int CyanUseCurve, MagentaUseCurve, YellowUseCurve, BlackUseCurve;
extern int Spot1UseCurve, Spot2UseCurve, Spot1UseCurve8Color, Spot2UseCurve8Color;
extern int BrightnessUseCurve;
extern short CyanCurveValue, MagentaCurveValue, YellowCurveValue, BlackCurveValue;
extern short Spot1CurveValue, Spot2CurveValue, Spot1CurveValue8Color, Spot2CurveValue8Color;
extern short BrightnessCurveValue;

// Run state of the job thread.
extern int gCalibrationMode;    // calibration print: no ink limit, linearisation or black generation
extern int gDisplayMode;        // the run renders for the display
extern int gJobAntialias;       // the job is rendered with antialiasing
extern int gJobInkGroup[4];     // extended, seven-colour, eight-colour, alternative
extern int gPageLightInks[4];   // light inks in use, three, one, four light inks
extern int gJobInkLimit;        // the job's total ink limit in 1/256 of one channel

// Printer family state and services.
extern int MarloModel;          // Marlo model keyword (907..917)
extern int RolandType;          // 1222 fj500, 1223 fj740, 1224 other
extern int RolandMode;          // Roland print mode keyword
extern int gMarloDpiX, gMarloDpiY;
extern int gMarloVariableDots;  // the Marlo model has variable dot sizes
extern int gRolandFlags;        // 0x40: variable dots
extern int gRolandDpiY;
extern int gMimakiFlags;        // bit 1: variable dots
extern int gZelkoExtraChannels; // Zelko extra-channel keyword: 1264, 1263 or other
extern int gLayoutPageJob;      // the job is a composed layout page
extern int gOutputResolution[2]; // horizontal, vertical dpi of the run

int QueryInkSetGroup(int *extended, int *seven, int *eight, int *alternative, int honourOutputMode);
int IsZelkoAltInkMode();
int HasSpotInks(int kind, int six, int seven, int eight, int alternative, int *one, int *two,
                int *three, int *four);
int IsHexachromeInkSet(int six, int seven, int eight, int alternative);
int GetLightInkConversions(int six, int seven, int eight, int alternative, int *src1, int *src2,
                           int *src3, int *src4, int *share2, int *share3, int *share4);
int IsRasterWidthDoubled(int which);
int ReadLinearizationFile(int a, int b);
void ShowMessageLine(int flags, const char *text);

// Roland print mode keywords that give variable dots on the FJ-500.
enum { ROLAND_MODE_VNORMAL = 1231, ROLAND_MODE_HIGHV = 1232, ROLAND_MODE_PHOTOV = 1233 };
