// Settings variables: one global per key of the settings key table, named
// after its key, holding the active value read by processing. Keys whose
// names are not identifiers are spelled out (Save&Print -> SaveAndPrint,
// %Lib% -> LibPath, 1StripOnly -> OneStripOnly); the Fonts section's
// FontBufferSize is FontsBufferSize. Load-time values and the table that binds
// each variable to its key are in SettingsCatalogue.cpp.
//
// Records bound to keys that other modules own are declared with their owners:
// the profile slots (ICCProfile... keys, colour/ProfileSlots.h) and the colour
// curves (...Curve keys and Brightness, colour/JobColourTables.h); the
// linearisation tables (LinData..., LinChroma..., LinLAB... keys) are in
// shell/SettingsConverters.h.
#pragma once
#include <windows.h>
#include <stdint.h>

// Per-model selections of the Marlo printers (index = model code - 907), in
// two copies: gMarloSelections (active) and gMarloSelectionsEdit (working copy
// of the printer set-up page). The keys MarloL40Selections and
// MarloL45Selections store models 8 and 9.
enum { MARLO_MODEL_COUNT = 11 };
struct MarloSelections {
    int32_t resolution[MARLO_MODEL_COUNT];     // index into the resolution names, 0-11
    int32_t dotSize[MARLO_MODEL_COUNT];        // index into the dot-size names, 0-9
    int32_t weave[MARLO_MODEL_COUNT];          // index into the weave names, 0-7
    int32_t colorCount[MARLO_MODEL_COUNT];     // 0-3: 4, 6, 7, 8 colours
    int32_t bidirectional[MARLO_MODEL_COUNT];  // 0/1
    int32_t modeOption[MARLO_MODEL_COUNT];     // two-way mode option: the black ink, 0 photo, 1 matte
    int32_t borderless[MARLO_MODEL_COUNT];     // 0/1
    int32_t paperFeed[MARLO_MODEL_COUNT];      // micro paper feed, -70..70
    int32_t rollFed[MARLO_MODEL_COUNT];        // feed: 0 roll fed, 1 sheet fed
};
extern MarloSelections gMarloSelections;
extern MarloSelections gMarloSelectionsEdit;

// Built-in light ink table: the load-time value of LightInkConvert's twelve
// stored groups, the fallback for groups an older settings file does not reach.
extern const int32_t LightInkConvertDefault[12][4];

// Picture replacement search folders APRPath1..APRPath8: atoms of the folder
// texts, packed into the first slots (0 = none).
extern ATOM APRPath[8];

// ---- Section "Color Controls" ----
extern int16_t InkDensity[10];  // channel maxima, hundredths of a percent; zeroed at every read
extern int32_t Finish;          // keyword code from 602: normal, draft, smooth, matte, halftone
extern int32_t ColorBlind;
extern int16_t TIFFCorrection;
extern int16_t UseEmbeddedProfile;
extern int32_t HueLock;
extern int16_t PureHueLock;
extern int32_t TrackPureCyan;
extern int32_t TrackPureMagenta;
extern int32_t TrackPureYellow;
extern int32_t TrackPureRed;
extern int32_t TrackPureGreen;
extern int32_t TrackPureBlue;
extern int16_t HueLockThreshold[4];
extern int16_t LeaveSolid;
extern char OutputCMSPath[256];
extern int32_t UseAutoSpot;
extern int32_t AutoSpotBlack;
extern int32_t AutoSpotInks;
extern int32_t AutoSpotGoal;
extern int32_t MediaTint;
extern char DefaultCMSInputPath[256];
extern char DefaultCMSOutputPath[256];
extern char CMSSearchPath[256];
extern int16_t GreyDataConversion;  // keyword code from 669: rgb, cmyk, black
extern int32_t UseSimulationProfile;
extern int32_t UseLABtoLABProfile;
extern char InputCMSPath[256];
extern int32_t CyanUseCurve;
extern int16_t CyanCurveValue;
extern int32_t MagentaUseCurve;
extern int16_t MagentaCurveValue;
extern int32_t YellowUseCurve;
extern int16_t YellowCurveValue;
extern int32_t BlackUseCurve;
extern int16_t BlackCurveValue;
extern int32_t Spot1UseCurve;
extern int16_t Spot1CurveValue;
extern int32_t Spot2UseCurve;
extern int16_t Spot2CurveValue;
extern int32_t Spot1UseCurve8Color;
extern int16_t Spot1CurveValue8Color;
extern int32_t Spot2UseCurve8Color;
extern int16_t Spot2CurveValue8Color;
extern int32_t Spot3UseCurve8Color;
extern int16_t Spot3CurveValue8Color;
extern int32_t Spot4UseCurve8Color;
extern int16_t Spot4CurveValue8Color;
extern int32_t BrightnessUseCurve;
extern int16_t BrightnessCurveValue;
extern int32_t Sharpness;
extern int32_t AccurateScreens;
extern int32_t HTRuling;
extern int32_t HTCyanAngle;
extern int32_t HTMagentaAngle;
extern int32_t HTYellowAngle;
extern int32_t HTBlackAngle;
extern int32_t HTSpot1Angle;
extern int32_t HTSpot2Angle;
extern int32_t HTSpot3Angle;
extern int32_t HTSpot4Angle;
extern int16_t
    HTDotName;  // keyword code from 1763: CosineDot, Cross, Default, Diamond, Double, DoubleDot, Ellipse,
                // EllipseA, EllipseB, EllipseC, InvertedDouble, InvertedDoubleDot, InvertedEllipseA,
                // InvertedEllipseC, InvertedSimpleDot, LineX, LineY, Rhomboid, Round, SimpleDot, Square
extern int32_t HTAdjustRuling;
extern int32_t HTLayers;
extern int32_t HTSeparationInColor;  // file holds value - 1787
extern int32_t HTPrintComposite;
extern int32_t HTLayoutSeparations;
extern int32_t StopPrintOnError;
extern int32_t ExtraChannelPolarity;

// ---- Section "Spooler" ----
extern char SpoolerFile[256];
extern int16_t SpoolerOnHold;
extern int16_t SpoolerMessageWindow;

// ---- Section "JAWS" ----
extern int16_t OutputType;     // keyword code from 331: tiff, ct, rtl, printer
enum OutputTypeCode : int16_t { OUTPUT_TIFF = 331, OUTPUT_CT = 332, OUTPUT_RTL = 333, OUTPUT_PRINTER = 334 };
extern int16_t SaveAndPrint;   // keyword code from 335: save, both, print
extern int16_t TiffByteOrder;  // keyword code from 340: intel, motorola
extern int16_t MacFile;
extern int16_t PromptForName;
extern char OutputDirectory[256];
extern char TemporaryDirectory[256];
extern char Template[256];
extern int32_t TotalMemory;  // size, k or m
extern int32_t VMMemory;     // size, k or m
extern int32_t CMYK;         // keyword code from 354: cmyk, rgb, bxw
extern int16_t Antialias;
extern int16_t AntialiasSamples;
extern int16_t AntialiasFilter;  // keyword code from 363: box, triangle
extern int16_t Rotation;
extern char InitFile[256];
extern char TempFile[256];
extern char LibPath[256];
extern char ResourcePath[256];
extern char OSPath[256];
extern int16_t UseOrientation;
extern int16_t CMYKOverprint;
extern int16_t BlackOverprint;
extern int16_t TextOverprint;
extern int16_t OneStripOnly;
extern int16_t InhibitTransfers;

// ---- Section "Printer Options" ----
extern int32_t Printer;             // printer type 271-281
extern int16_t LPT;                 // name choice code
extern int16_t Units;               // unit code 239-246 (359, 360 alternates)
extern int32_t PermanentOffset[4];  // horizontal, vertical; copies in use
extern int16_t MirrorImage;
extern int16_t WriteRTL;
extern int16_t StrobeByte;
extern int16_t Inhibit95;
extern int32_t CurrImageArea[2];
extern int16_t bUseStandardSize;
extern int32_t PositionAtCenter;  // file holds value - 287
extern int16_t AutoRotate;
extern int16_t AutoDelete;
extern int16_t DeleteCommand;    // range 0..2
extern int32_t DeleteCount;      // range 1..256
extern int32_t DeleteFreeSpace;  // range 1..95
extern char QMPName[256];
extern int32_t LayoutResolution[2];  // x and y resolution, dpi
extern int16_t Slugs;
extern int16_t SlugColored;
extern int32_t SlugMargin;
extern char SlugPath[256];
extern int16_t SlugTime;
extern int16_t SlugUpper;
extern int16_t SlugEnvironment;
extern int16_t SlugComment;
extern char SlugCommentLine[256];
extern int32_t SlugHeight;
extern int32_t SlugGap;
extern int16_t SlugLayouts;  // keyword code from 259: layout, job, both
extern int16_t UseCTHeaderName;
extern int16_t CropMarks;
extern int32_t CropMarkSpace[4];  // four spaces
extern int16_t CropBox;
extern int32_t CropBoxDash[2];
extern int32_t CropMarkThickness;  // range 0..4
extern int32_t CropMarkSize[2];
extern int16_t CropAutoCutter;  // cutter code 1308-1312
extern int16_t CropUseMeasure;
extern int32_t CropMeasuredThickness;  // hundredths; range 0..7200
extern int16_t CropCutOrCorner;        // cut or corner code 1308-1312
extern int32_t CropDiameter;
extern int16_t SlugsAboveRTL;

// ---- Section "Misc" ----
extern int32_t InitialBuffer;  // size, k or m
extern int16_t WindowSize[5];
extern int16_t MessageSize[4];
extern char HelpDir[256];
extern int32_t LayoutMargin[2];  // hundredths
extern int16_t LayoutMultipage[4];
extern int32_t SplashScreen[3];
extern int32_t LayoutSize[7];
extern int16_t LayoutDirect;
extern int16_t LayoutDelete;
extern int16_t LayoutTop;        // first-letter code
extern int16_t LayoutOrder;      // first-letter code
extern int16_t LayoutProcedure;  // first-letter code
extern char LayoutPath[256];
extern int16_t TooBigError;
extern int16_t PreciseLayoutPlacement;
extern int16_t LogFile;
extern char LogPath[256];
extern int32_t APRSearch;
extern int32_t HighResError;
extern int16_t UsePSResolution;
extern int16_t TileOrder;  // keyword code from 1001: row, column
extern int16_t TileImageArea;
extern int32_t TileSize[2];
extern int32_t TileOverlap[4];
extern int32_t TileTrim[4];
extern int32_t MinimumTileSize[2];
extern char TileTemplate[256];
extern int16_t RestrictTileSize;  // keyword code from 1019: all, row, column
extern int16_t TileToLayout;
extern int16_t RotateTileColumns;
extern char EnvironmentPath[256];
extern char LastEnvFile[256];
extern int16_t UseWinRT;
extern int16_t ScalingUnits;  // unit code 239-246 (359, 360 alternates)
extern int32_t PSCheckSize;
extern char MacPrintName1[256];
extern char MacPrintName2[256];
extern char MacPrintName3[256];
extern int16_t ShiftForLargerImage;
extern int32_t FontBufferSize[2];
extern int32_t PSBufferSize[2];
extern char SpotColorFile[256];
extern char SpotPath[256];
extern char LastSpotColorFile[256];
extern int16_t SpotOverwrite;
extern char SpotDirectory[256];
extern int16_t SpotSearch;
extern int16_t SpotShowNames;
extern int16_t SpotSeparations;
extern int16_t SpotSeparationLayouts;
extern int16_t LowResSeparations;
extern int32_t SeparationPct;
extern int16_t FastSeparations;
extern int16_t IgnoreFastSpots;
extern int16_t SpotColorSet;   // keyword code from 822: light, hex, other
extern int16_t SpotColor8Set;  // keyword code from 825: hexlight, light8, 1spots, 2spots, 3spot, 4spots
extern int16_t SpotColor7Set;  // keyword code from 831: lights, spots, other
extern int16_t ReresColorChange;
extern char InstalledInkCyan[64];     // ink name
extern char InstalledInkMagenta[64];  // ink name
extern char InstalledInkYellow[64];   // ink name
extern char InstalledInkBlack[64];    // ink name
extern char InstalledInk1[64];        // ink name
extern char InstalledInk2[64];        // ink name
extern char InstalledLight1[64];      // ink name
extern char InstalledLight2[64];      // ink name
extern char InstalledLight3[64];      // ink name
extern char InstalledLight4[64];      // ink name
extern char InstalledLight5[64];      // ink name
extern char InstalledLight6[64];      // ink name
extern char InstalledUser1[64];       // ink name
extern char InstalledUser2[64];       // ink name
extern char InstalledUser3[64];       // ink name
extern char InstalledUser4[64];       // ink name
extern char InstalledUser5[64];       // ink name
extern char InstalledUser6[64];       // ink name
extern char InstalledHexLight1[64];   // ink name
extern char InstalledHexLight2[64];   // ink name
extern char InstalledHexLight3[64];   // ink name
extern char InstalledHexLight4[64];   // ink name
extern char InstalledHexLight5[64];   // ink name
extern char InstalledHexLight6[64];   // ink name
extern char InstalledHexLight7[64];   // ink name
extern char InstalledHexLight8[64];   // ink name
extern char Installed8Light1[64];     // ink name
extern char Installed8Light2[64];     // ink name
extern char Installed8Light3[64];     // ink name
extern char Installed8Light4[64];     // ink name
extern char Installed8Light5[64];     // ink name
extern char Installed8Light6[64];     // ink name
extern char Installed8Light7[64];     // ink name
extern char Installed8Light8[64];     // ink name
extern char Installed2Spots1[64];     // ink name
extern char Installed2Spots2[64];     // ink name
extern char Installed2Spots3[64];     // ink name
extern char Installed2Spots4[64];     // ink name
extern char Installed2Spots5[64];     // ink name
extern char Installed2Spots6[64];     // ink name
extern char Installed2Spots7[64];     // ink name
extern char Installed2Spots8[64];     // ink name
extern char Installed4Spots1[64];     // ink name
extern char Installed4Spots2[64];     // ink name
extern char Installed4Spots3[64];     // ink name
extern char Installed4Spots4[64];     // ink name
extern char Installed4Spots5[64];     // ink name
extern char Installed4Spots6[64];     // ink name
extern char Installed4Spots7[64];     // ink name
extern char Installed4Spots8[64];     // ink name
extern char LayoutTemplate[256];
extern int16_t LayoutAutoInc;
extern int16_t ThreadMessages;
extern char InitialPrintSetup[256];
extern char CCFPath[256];
extern int32_t WriteICutScript;
extern char ICutPath[256];
extern int16_t ICutContours;
extern char Installed7Light[8][64];     // eight names
extern char Installed7Spots[8][64];     // eight names
extern char Installed7Other[8][64];     // eight names
extern char Installed1Spot[8][64];      // eight names
extern char Installed3Spot[8][64];      // eight names
extern int32_t LightInkConvert[16][4];  // 12 stored groups of four, 4 more in memory
extern int32_t InstalledLightOrder[9];
extern int32_t InstalledHexOrder[9];
extern int32_t InstalledOtherOrder[9];
extern int32_t InstalledHexLightOrder[9];
extern int32_t Installed8LightOrder[9];
extern int32_t Installed1SpotOrder[9];
extern int32_t Installed2SpotsOrder[9];
extern int32_t Installed3SpotOrder[9];
extern int32_t Installed4SpotsOrder[9];
extern int32_t Installed7LightOrder[9];
extern int32_t Installed7SpotsOrder[9];
extern int32_t Installed7OtherOrder[9];
extern int16_t RandomDotPattern;
extern int32_t GreyLevelOne;
extern int32_t EvenBetterGamma[2];
extern int32_t EvenBetterNoise[2];
extern int16_t QuorelEmulation;
extern int16_t ProCMYKEmulation;
extern int16_t InhibitChangesPrompt;
extern int32_t ListViewSize[5];

// ---- Section "Linearize" ----
extern int16_t Linearize;
extern char LinFile[256];
extern int32_t LinCyan[5];
extern int32_t LinMagenta[5];
extern int32_t LinYellow[5];
extern int32_t LinBlack[5];
extern int32_t LinOrange[5];
extern int32_t LinGreen[5];
extern int32_t LinSpot3[5];
extern int32_t LinSpot4[5];
extern int16_t LinUseDmaxSetting;  // keyword code from 1469: linfile, settings, fileminus
extern int32_t LinDmaxMinus;
extern int32_t LinDmaxThreshold;
extern char LinDefaultPath[256];
extern int16_t LinCancelOnError;
extern int16_t LinChromaBased;
extern int16_t LinChromaAvailable;
extern int32_t LinChromaDataCyan[5];
extern int32_t LinChromaDataMagenta[5];
extern int32_t LinChromaDataYellow[5];
extern int32_t LinChromaDataBlack[5];
extern int32_t LinChromaDataSpot1[5];
extern int32_t LinChromaDataSpot2[5];
extern int32_t LinChromaDataSpot3[5];
extern int32_t LinChromaDataSpot4[5];
extern int32_t LinChroma2DataCyan[5];
extern int32_t LinChroma2DataMagenta[5];
extern int32_t LinChroma2DataYellow[5];
extern int32_t LinChroma2DataBlack[5];
extern int32_t LinChroma2DataSpot1[5];
extern int32_t LinChroma2DataSpot2[5];
extern int32_t LinChroma2DataSpot3[5];
extern int32_t LinChroma2DataSpot4[5];
extern int32_t LinTarget;        // file holds value - 1708
extern int16_t LinChromaMethod;  // keyword code from 0: method1, method2

// ---- Section "Fonts" ----
extern char FontPath[256];
extern char ATMFontPath[256];
extern char TTFontPath[256];
extern char FontUpdateDir[256];
extern int32_t FontsBufferSize;  // size, k or m
extern int16_t FontOverwrite;
extern int16_t FontCancel;
extern LOGFONTA DisplayFont;  // display font, empty face = none

// ---- Section "RGB" ----
extern int16_t EnableBlack;
extern int16_t Threshhold[2];  // percent 0-100, 0-255 equivalent
extern int16_t BlackMax;
extern int16_t EnableUCR;
extern int16_t UCRMax;
extern int16_t CurveValue;
extern int16_t CMYKEnableBlack;
extern int16_t CMYKThreshhold[2];  // percent 0-100, 0-255 equivalent
extern int16_t CMYKBlackMax;
extern int16_t CMYKEnableUCR;
extern int16_t CMYKUCRMax;
extern int16_t CMYKCurveValue;
extern int16_t RGBEnableBalance;
extern int16_t RGBGreyBalance[3];
extern int16_t RGBRedBalance[2];
extern int16_t RGBGreenBalance[2];
extern int16_t RGBBlueBalance[2];
extern int16_t CMYKEnableBalance;
extern int16_t CMYKGreyBalance[3];
extern int16_t CMYKRedBalance[2];
extern int16_t CMYKGreenBalance[2];
extern int16_t CMYKBlueBalance[2];
extern int32_t InkLimit[2];
extern int32_t InkLimitBlack[2];

// ---- Section "Marlo Printer" ----
extern int32_t MarloModel;  // name choice code
extern int32_t MarloCut;
extern int16_t MarloTestMicroDot[2];
extern int16_t MarloTestMicroWeave[2];
extern int32_t MarloL40Media;  // media code 4701-4760, 4760 none
extern int32_t MarloL45Media;  // media code 4701-4760, 4760 none
extern int16_t MarloK60Rotation;
extern int32_t MarloDeadZone[2];

// ---- Sections not stored in a file: printer families, TCP/IP and windows ----
// Their values start from these load-time values and are set by printer
// selection and the option dialogs. Values that other modules read as 16-bit
// live in 32-bit cells where a reader takes them as 32-bit.
// "NovaJet Printer"
extern int16_t NovaType;  // model 1342-1343 (0 until loaded)
extern int16_t NovaAutoCut;
extern int16_t NovaBiDirection;
extern int32_t Nova6Color;      // radio id 1347-1349
extern int32_t NovaCartridges;  // 1351-1353
// "HP Printer"
extern int16_t HPModel;  // 892-896
extern int16_t HPSpecialPrint;
extern int16_t HPBiDirectional;
extern int16_t HPUVInks;
extern int32_t HPPasses;  // 1-12
extern int32_t HPMicroUnits;
extern int16_t HPNoCut;
extern int16_t HPDoubleWidth;
extern int32_t MaxCarriageSpeed;
// "Mimaki Printer"
extern int16_t MimakiModel;  // 957-959
extern int16_t MimakiVariableDotSizes[3];
// "TCP/IP"
extern uint8_t IPAddress1[4];  // IPv4 address, network byte order
extern int16_t IPNo91001;      // 1: IPPort1 instead of 9100
extern int32_t IPPort1;        // TCP port; 32-bit cell, 16-bit value
// "Roland Printer"
extern int32_t RolandType;       // 1222-1224; 32-bit cell, 16-bit value
extern int32_t RolandMode;       // FJ-500 mode 0-5; 32-bit cell, 16-bit value
extern int16_t Roland740Mode;    // FJ-740 mode 0-9
extern int16_t Roland6Color[3];  // radio id 1347-1349 per model
extern int16_t RolandInkType;    // 1226-1227
extern int16_t RolandBiDirection;
extern int16_t RolandSmallDot;
extern int16_t RolandAutoCut;
extern int16_t RolandCutDevice;
// "Lambda Printer"
extern int16_t LambdaPPMFormat;  // 1366 TIFF, 1367 PPM
// "Quorel Printer"
extern int16_t QuorelColors;      // 0-3: 4, 6, 7, 8 colours
extern int16_t QuorelResolution;  // 0-2
extern int32_t Quorel4x2Colors;
// "VLN Printer"
extern int32_t VLNReso[2];  // x, y dpi
// "CMYKTIFF"
extern int32_t CMYKResolution[2];  // x, y dpi
extern int16_t CMYKIndependentXY;
// "Windows"
extern int32_t WinDispRulers;  // 1827 on
extern int32_t WinRotateBMP;   // 1832 rotate the bitmap
extern int32_t WinDispRes;     // 1828-1830
extern int32_t WinLayRulers;   // 1834 on
extern int32_t WinInhibitLayImages;
extern int32_t DialogBoxPosition;  // 1836-1840
extern int32_t WinStatusBar;       // 1: the status bar is shown; 32-bit cell, 16-bit value
extern int32_t WinAutoSetDef;      // 1: panes take their default places; 32-bit cell, 16-bit value
extern int32_t RTLBuffer;          // bytes of each output buffer, 0 for 262144
// "Contours"
extern int32_t ContoursOn;
extern int32_t ContourAllowArcs;
extern int32_t ContourDensity;
extern char ContourName[20][64];   // named colours that draw the cut contour (ContoursOn), "" unused
// "Grids"
extern int32_t GridOn;
extern int32_t GridPosition;       // 5077 centres the image in its cell
extern int32_t GridTooBig;         // 5090 crop, 5091 scale, 5092 reject
extern int32_t GridNum[2];         // columns, rows
extern int32_t GridSize[2];        // cell width, height, 1/100 pt
extern int32_t GridColMargins[3];  // left margin, gap between columns, unused
extern int32_t GridRowMargins[3];  // top margin, gap between rows, unused
