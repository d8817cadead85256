// The settings key table: every key of "qmmarlo.ini" and of environment
// files with its section, its form (the converter and its parameters), its
// not-in-environment flag and its load-time default text, one row per key and
// in file order; and the definitions of the settings variables with their
// load-time values. This is the one place where a key's form and default are
// decided: adding a setting is one variable and one row here.
//
// A key missing from the file keeps its variable's value: the store offers the
// value in the key's own form as the text read (never the variable's raw
// bytes), so a fresh install reads the load-time values below and the presets
// of start-up survive. A few converter rows name a fixed text instead.
// Rows marked "settled:" are keys whose form the key catalogue leaves open;
// each was settled from the code that reads the setting: switches and small
// counts are 16-bit, angles, rulings, lengths and percentages of the colour
// and job options are 32-bit like their neighbours, folders and file names are
// 256-character texts, ink names 64 characters; their load-time value is zero
// or empty. Number ranges are the type's unless the readers give one.
#include "shell/Settings.h"
#include "shell/SettingsConverters.h"
#include "colour/JobColourTables.h"
#include "colour/ProfileSlots.h"
#include "dialogs/Dialogs.h"
#include "shell/SettingsNeighbours.h"
#include "shell/SettingsVariables.h"
#include "resources/plovadlg.h"

// ---- Settings variables, with their load-time values ----
// Keyword codes and the port choice start at their first entry, the value a
// first start reads them as, so that no code outside its list is ever seen.
MarloSelections gMarloSelections;
MarloSelections gMarloSelectionsEdit;
const int32_t LightInkConvertDefault[12][4] = {
    {0, 1, -1, -1},    // group 0
    {-1, -1, -1, -1},  // group 1
    {-1, -1, -1, -1},  // group 2
    {-1, -1, 0, 1},    // group 3
    {0, 1, 2, 3},      // group 4
    {0, 1, 3, -1},     // group 5
    {0, 1, -1, -1},    // group 6
    {3, -1, -1, -1},   // group 7
    {-1, -1, -1, -1},  // group 8
    {0, 1, 3, -1},     // group 9
    {3, -1, -1, -1},   // group 10
    {-1, -1, -1, -1},  // group 11
};
ATOM APRPath[8];

// "Color Controls"
int16_t InkDensity[10];
int32_t Finish = 602;
int32_t ColorBlind;
int16_t TIFFCorrection;
int16_t UseEmbeddedProfile;
int32_t HueLock;
int16_t PureHueLock = 1;
int32_t TrackPureCyan = 1;
int32_t TrackPureMagenta = 1;
int32_t TrackPureYellow = 1;
int32_t TrackPureRed;
int32_t TrackPureGreen;
int32_t TrackPureBlue;
int16_t HueLockThreshold[4] = {1000, 1000, 0, 3000};
int16_t LeaveSolid;
char OutputCMSPath[256];
int32_t UseAutoSpot = 1;
int32_t AutoSpotBlack = 25;
int32_t AutoSpotInks = 3;
int32_t AutoSpotGoal = 250;
int32_t MediaTint;
char DefaultCMSInputPath[256];
char DefaultCMSOutputPath[256];
char CMSSearchPath[256];
int16_t GreyDataConversion = 669;
int32_t UseSimulationProfile;
int32_t UseLABtoLABProfile;
char InputCMSPath[256];
int32_t CyanUseCurve;
int16_t CyanCurveValue = 100;
int32_t MagentaUseCurve;
int16_t MagentaCurveValue = 100;
int32_t YellowUseCurve;
int16_t YellowCurveValue = 100;
int32_t BlackUseCurve;
int16_t BlackCurveValue = 100;
int32_t Spot1UseCurve;
int16_t Spot1CurveValue = 100;
int32_t Spot2UseCurve;
int16_t Spot2CurveValue = 100;
int32_t Spot1UseCurve8Color;
int16_t Spot1CurveValue8Color = 100;
int32_t Spot2UseCurve8Color;
int16_t Spot2CurveValue8Color = 100;
int32_t Spot3UseCurve8Color;
int16_t Spot3CurveValue8Color = 100;
int32_t Spot4UseCurve8Color;
int16_t Spot4CurveValue8Color = 100;
int32_t BrightnessUseCurve;
int16_t BrightnessCurveValue;
int32_t Sharpness = 6;
int32_t AccurateScreens;
int32_t HTRuling = 85;
int32_t HTCyanAngle = 7500;
int32_t HTMagentaAngle = 1500;
int32_t HTYellowAngle;
int32_t HTBlackAngle = 4500;
int32_t HTSpot1Angle = 7500;
int32_t HTSpot2Angle = 1500;
int32_t HTSpot3Angle;
int32_t HTSpot4Angle = 4500;
int16_t HTDotName = 1763;
int32_t HTAdjustRuling;
int32_t HTLayers;
int32_t HTSeparationInColor = 1787;
int32_t HTPrintComposite;
int32_t HTLayoutSeparations;
int32_t StopPrintOnError = 1;
int32_t ExtraChannelPolarity;

// "Spooler"
char SpoolerFile[256];
int16_t SpoolerOnHold = 1;
int16_t SpoolerMessageWindow;

// "JAWS"
int16_t OutputType = 331;
int16_t SaveAndPrint = 335;
int16_t TiffByteOrder = 340;
int16_t MacFile;
int16_t PromptForName;
char OutputDirectory[256];
char TemporaryDirectory[256];
char Template[256] = "%f%(%p%)%r.%x";
int32_t TotalMemory;
int32_t VMMemory;
int32_t CMYK = 354;
int16_t Antialias;
int16_t AntialiasSamples = 2;
int16_t AntialiasFilter = 363;
int16_t Rotation;
char InitFile[256] = "init.ps";
char TempFile[256] = "c:/windows/temp/jaws";
char LibPath[256] = "/jaws/lib";
char ResourcePath[256] = "/jaws/resource";
char OSPath[256] = "c:/qmarch";
int16_t UseOrientation = 1;
int16_t CMYKOverprint;
int16_t BlackOverprint;
int16_t TextOverprint;
int16_t OneStripOnly;
int16_t InhibitTransfers;

// "Printer Options"
int32_t Printer = 226;
int16_t LPT = 250;
int16_t Units = 239;
int32_t PermanentOffset[4];
int16_t MirrorImage;
int16_t WriteRTL;
int16_t StrobeByte = 12;
int16_t Inhibit95;
int32_t CurrImageArea[2];
int16_t bUseStandardSize;
int32_t PositionAtCenter = 288;
int16_t AutoRotate;
int16_t AutoDelete;
int16_t DeleteCommand;
int32_t DeleteCount = 50;
int32_t DeleteFreeSpace = 25;
char QMPName[256];
int32_t LayoutResolution[2];
int16_t Slugs;
int16_t SlugColored;
int32_t SlugMargin;
char SlugPath[256];
int16_t SlugTime;
int16_t SlugUpper;
int16_t SlugEnvironment;
int16_t SlugComment;
char SlugCommentLine[256];
int32_t SlugHeight;
int32_t SlugGap;
int16_t SlugLayouts = 259;
int16_t UseCTHeaderName;
int16_t CropMarks;
int32_t CropMarkSpace[4];
int16_t CropBox;
int32_t CropBoxDash[2];
int32_t CropMarkThickness;
int32_t CropMarkSize[2];
int16_t CropAutoCutter;
int16_t CropUseMeasure;
int32_t CropMeasuredThickness;
int16_t CropCutOrCorner = 1308;
int32_t CropDiameter;
int16_t SlugsAboveRTL;

// "Misc"
int32_t InitialBuffer = 1024;
int16_t WindowSize[5];
int16_t MessageSize[4];
char HelpDir[256] = "help";
int32_t LayoutMargin[2];
int16_t LayoutMultipage[4];
int32_t SplashScreen[3];
int32_t LayoutSize[7];
int16_t LayoutDirect = 1;
int16_t LayoutDelete = 1;
int16_t LayoutTop = 478;
int16_t LayoutOrder = 480;
int16_t LayoutProcedure;
char LayoutPath[256];
int16_t TooBigError;
int16_t PreciseLayoutPlacement;
int16_t LogFile;
char LogPath[256];
int32_t APRSearch;
int32_t HighResError;
int16_t UsePSResolution;
int16_t TileOrder = 1001;
int16_t TileImageArea = 1;
int32_t TileSize[2];
int32_t TileOverlap[4];
int32_t TileTrim[4];
int32_t MinimumTileSize[2] = {14400, 14400};
char TileTemplate[256] = "%f_%u";
int16_t RestrictTileSize = 1019;
int16_t TileToLayout = 1;
int16_t RotateTileColumns;
char EnvironmentPath[256];
char LastEnvFile[256];
int16_t UseWinRT;
int16_t ScalingUnits = 241;
int32_t PSCheckSize;
char MacPrintName1[256];
char MacPrintName2[256];
char MacPrintName3[256];
int16_t ShiftForLargerImage;
int32_t FontBufferSize[2];
int32_t PSBufferSize[2];
char SpotColorFile[256];
char SpotPath[256];
char LastSpotColorFile[256];
int16_t SpotOverwrite = 1;
char SpotDirectory[256];
int16_t SpotSearch;
int16_t SpotShowNames = 1;
int16_t SpotSeparations;
int16_t SpotSeparationLayouts;
int16_t LowResSeparations;
int32_t SeparationPct;
int16_t FastSeparations;
int16_t IgnoreFastSpots;
int16_t SpotColorSet = 822;
int16_t SpotColor8Set = 825;
int16_t SpotColor7Set = 831;
int16_t ReresColorChange;
char InstalledInkCyan[64];
char InstalledInkMagenta[64];
char InstalledInkYellow[64];
char InstalledInkBlack[64];
char InstalledInk1[64];
char InstalledInk2[64];
char InstalledLight1[64];
char InstalledLight2[64];
char InstalledLight3[64];
char InstalledLight4[64];
char InstalledLight5[64];
char InstalledLight6[64];
char InstalledUser1[64];
char InstalledUser2[64];
char InstalledUser3[64];
char InstalledUser4[64];
char InstalledUser5[64];
char InstalledUser6[64];
char InstalledHexLight1[64];
char InstalledHexLight2[64];
char InstalledHexLight3[64];
char InstalledHexLight4[64];
char InstalledHexLight5[64];
char InstalledHexLight6[64];
char InstalledHexLight7[64];
char InstalledHexLight8[64];
char Installed8Light1[64];
char Installed8Light2[64];
char Installed8Light3[64];
char Installed8Light4[64];
char Installed8Light5[64];
char Installed8Light6[64];
char Installed8Light7[64];
char Installed8Light8[64];
char Installed2Spots1[64];
char Installed2Spots2[64];
char Installed2Spots3[64];
char Installed2Spots4[64];
char Installed2Spots5[64];
char Installed2Spots6[64];
char Installed2Spots7[64];
char Installed2Spots8[64];
char Installed4Spots1[64];
char Installed4Spots2[64];
char Installed4Spots3[64];
char Installed4Spots4[64];
char Installed4Spots5[64];
char Installed4Spots6[64];
char Installed4Spots7[64];
char Installed4Spots8[64];
char LayoutTemplate[256] = "layout";
int16_t LayoutAutoInc;
int16_t ThreadMessages;
char InitialPrintSetup[256];
char CCFPath[256];
int32_t WriteICutScript = 1;
char ICutPath[256];
int16_t ICutContours;
char Installed7Light[8][64];
char Installed7Spots[8][64];
char Installed7Other[8][64];
char Installed1Spot[8][64];
char Installed3Spot[8][64];
int32_t LightInkConvert[16][4] = {
    {0, 1, -1, -1},   {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, 0, 1},   {0, 1, 2, 3},    {0, 1, 3, -1},
    {0, 1, -1, -1},   {3, -1, -1, -1},  {-1, -1, -1, -1}, {0, 1, 3, -1},    {3, -1, -1, -1}, {-1, -1, -1, -1},
    {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1},  // not stored
};
int32_t InstalledLightOrder[9] = {3, 0, 1, 2, 4, 5, 6, 7, 0};
int32_t InstalledHexOrder[9] = {3, 0, 1, 2, 4, 5, 6, 7, 0};
int32_t InstalledOtherOrder[9] = {3, 0, 1, 2, 4, 5, 6, 7, 0};
int32_t InstalledHexLightOrder[9] = {3, 0, 1, 2, 6, 7, 4, 5, 0};
int32_t Installed8LightOrder[9] = {3, 0, 1, 2, 4, 5, 6, 7, 0};
int32_t Installed1SpotOrder[9] = {3, 0, 1, 2, 4, 5, 6, 7, 0};
int32_t Installed2SpotsOrder[9] = {3, 0, 1, 2, 4, 5, 6, 7, 0};
int32_t Installed3SpotOrder[9] = {3, 0, 1, 2, 4, 5, 6, 7, 0};
int32_t Installed4SpotsOrder[9] = {3, 0, 1, 2, 4, 5, 6, 7, 0};
int32_t Installed7LightOrder[9] = {3, 0, 1, 2, 4, 5, 6, 7, 0};
int32_t Installed7SpotsOrder[9] = {3, 0, 1, 2, 5, 6, 4, 7, 0};
int32_t Installed7OtherOrder[9] = {3, 0, 1, 2, 4, 5, 6, 7, 0};
int16_t RandomDotPattern;
int32_t GreyLevelOne = 32;
int32_t EvenBetterGamma[2];
int32_t EvenBetterNoise[2];
int16_t QuorelEmulation;
int16_t ProCMYKEmulation;
int16_t InhibitChangesPrompt;
int32_t ListViewSize[5];

// "Linearize"
int16_t Linearize;
char LinFile[256];
int32_t LinCyan[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int32_t LinMagenta[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int32_t LinYellow[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int32_t LinBlack[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int32_t LinOrange[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int32_t LinGreen[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int32_t LinSpot3[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int32_t LinSpot4[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int16_t LinUseDmaxSetting = 1469;
int32_t LinDmaxMinus = 1000;
int32_t LinDmaxThreshold = 1000;
char LinDefaultPath[256];
int16_t LinCancelOnError;
int16_t LinChromaBased;
int16_t LinChromaAvailable;
int32_t LinChromaDataCyan[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int32_t LinChromaDataMagenta[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int32_t LinChromaDataYellow[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int32_t LinChromaDataBlack[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int32_t LinChromaDataSpot1[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int32_t LinChromaDataSpot2[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int32_t LinChromaDataSpot3[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int32_t LinChromaDataSpot4[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int32_t LinChroma2DataCyan[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int32_t LinChroma2DataMagenta[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int32_t LinChroma2DataYellow[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int32_t LinChroma2DataBlack[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int32_t LinChroma2DataSpot1[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int32_t LinChroma2DataSpot2[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int32_t LinChroma2DataSpot3[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int32_t LinChroma2DataSpot4[5] = {3000001, 3000001, 3000001, 3000001, 3000001};
int32_t LinTarget = 1710;
int16_t LinChromaMethod = 0;

// "Fonts"
char FontPath[256] = "/jaws/font";
char ATMFontPath[256] = "/jaws/afmfiles";
char TTFontPath[256] = "t:/win31";
char FontUpdateDir[256];
int32_t FontsBufferSize;
int16_t FontOverwrite;
int16_t FontCancel;
LOGFONTA DisplayFont;

// "RGB"
int16_t EnableBlack;
int16_t Threshhold[2];
int16_t BlackMax;
int16_t EnableUCR;
int16_t UCRMax;
int16_t CurveValue;
int16_t CMYKEnableBlack;
int16_t CMYKThreshhold[2];
int16_t CMYKBlackMax;
int16_t CMYKEnableUCR;
int16_t CMYKUCRMax;
int16_t CMYKCurveValue;
int16_t RGBEnableBalance;
int16_t RGBGreyBalance[3];
int16_t RGBRedBalance[2];
int16_t RGBGreenBalance[2];
int16_t RGBBlueBalance[2];
int16_t CMYKEnableBalance;
int16_t CMYKGreyBalance[3];
int16_t CMYKRedBalance[2];
int16_t CMYKGreenBalance[2];
int16_t CMYKBlueBalance[2];
int32_t InkLimit[2];
int32_t InkLimitBlack[2];

// "Marlo Printer"
int32_t MarloModel = 909;
int32_t MarloCut;
int16_t MarloTestMicroDot[2];
int16_t MarloTestMicroWeave[2];
int32_t MarloL40Media = 4760;
int32_t MarloL45Media = 4760;
int16_t MarloK60Rotation;
int32_t MarloDeadZone[2] = {567, 900};

// Sections not stored in a file.
// "NovaJet Printer"
int16_t NovaType;
int16_t NovaAutoCut;
int16_t NovaBiDirection;
int32_t Nova6Color;
int32_t NovaCartridges;
// "HP Printer"
int16_t HPModel;
int16_t HPSpecialPrint;
int16_t HPBiDirectional;
int16_t HPUVInks;
int32_t HPPasses;
int32_t HPMicroUnits;
int16_t HPNoCut;
int16_t HPDoubleWidth;
int32_t MaxCarriageSpeed;
// "Mimaki Printer"
int16_t MimakiModel = 957;
int16_t MimakiVariableDotSizes[3];
// "TCP/IP"
uint8_t IPAddress1[4];
int16_t IPNo91001;
int32_t IPPort1;
// "Roland Printer"
int32_t RolandType;
int32_t RolandMode;
int16_t Roland740Mode;
int16_t Roland6Color[3];
int16_t RolandInkType;
int16_t RolandBiDirection;
int16_t RolandSmallDot;
int16_t RolandAutoCut;
int16_t RolandCutDevice;
// "Lambda Printer"
int16_t LambdaPPMFormat = 1366;
// "Quorel Printer"
int16_t QuorelColors;
int16_t QuorelResolution;
int32_t Quorel4x2Colors;
// "VLN Printer"
int32_t VLNReso[2] = {364, 364};
// "CMYKTIFF"
int32_t CMYKResolution[2] = {300, 300};
int16_t CMYKIndependentXY;
// "Windows"
int32_t WinDispRulers;
int32_t WinRotateBMP;
int32_t WinDispRes;
int32_t WinLayRulers;
int32_t WinInhibitLayImages;
int32_t DialogBoxPosition;
int32_t WinStatusBar;
int32_t WinAutoSetDef;
int32_t RTLBuffer;
// "Contours"
int32_t ContoursOn;
int32_t ContourAllowArcs;
int32_t ContourDensity;
char ContourName[20][64];
// "Grids"
int32_t GridOn;
int32_t GridPosition;
int32_t GridTooBig;
int32_t GridNum[2];
int32_t GridSize[2];
int32_t GridColMargins[3];
int32_t GridRowMargins[3];

enum SettingsKeywordListId {
    KW_Finish,
    KW_GreyDataConversion,
    KW_HTDotName,
    KW_OutputType,
    KW_SaveAndPrint,
    KW_TiffByteOrder,
    KW_CMYK,
    KW_AntialiasFilter,
    KW_SlugLayouts,
    KW_CropCutOrCorner,
    KW_TileOrder,
    KW_RestrictTileSize,
    KW_SpotColorSet,
    KW_SpotColor8Set,
    KW_SpotColor7Set,
    KW_LinUseDmaxSetting,
    KW_LinChromaMethod,
};

// ---- Keyword lists of the keyword rows (KEYWORD: first code, list, length) ----
static const char* const kFinish[] = {"normal", "draft", "smooth", "matte", "halftone"};
static const char* const kGreyDataConversion[] = {"rgb", "cmyk", "black"};
static const char* const kHTDotName[] = {"CosineDot",
                                         "Cross",
                                         "Default",
                                         "Diamond",
                                         "Double",
                                         "DoubleDot",
                                         "Ellipse",
                                         "EllipseA",
                                         "EllipseB",
                                         "EllipseC",
                                         "InvertedDouble",
                                         "InvertedDoubleDot",
                                         "InvertedEllipseA",
                                         "InvertedEllipseC",
                                         "InvertedSimpleDot",
                                         "LineX",
                                         "LineY",
                                         "Rhomboid",
                                         "Round",
                                         "SimpleDot",
                                         "Square"};
static const char* const kOutputType[] = {"tiff", "ct", "rtl", "printer"};
static const char* const kSaveAndPrint[] = {"save", "both", "print"};
static const char* const kTiffByteOrder[] = {"intel", "motorola"};
static const char* const kCMYK[] = {"cmyk", "rgb", "bxw"};
static const char* const kAntialiasFilter[] = {"box", "triangle"};
static const char* const kSlugLayouts[] = {"layout", "job", "both"};
static const char* const kCropCutOrCorner[] = {"cut",    "corner",    "newcut",  "newcorner", "circle",
                                               "cutbox", "cornerbox", "600x360", "600x540"};
static const char* const kTileOrder[] = {"row", "column"};
static const char* const kRestrictTileSize[] = {"all", "row", "column"};
static const char* const kSpotColorSet[] = {"light", "hex", "other"};
static const char* const kSpotColor8Set[] = {"hexlight", "light8", "1spots", "2spots", "3spot", "4spots"};
static const char* const kSpotColor7Set[] = {"lights", "spots", "other"};
static const char* const kLinUseDmaxSetting[] = {"linfile", "settings", "fileminus"};
static const char* const kLinChromaMethod[] = {"method1", "method2"};

const SettingsKeywordList gSettingsKeywordLists[] = {
    {kFinish, 5},          {kGreyDataConversion, 3}, {kHTDotName, 21},    {kOutputType, 4},
    {kSaveAndPrint, 3},    {kTiffByteOrder, 2},      {kCMYK, 3},          {kAntialiasFilter, 2},
    {kSlugLayouts, 3},     {kCropCutOrCorner, 9},    {kTileOrder, 2},     {kRestrictTileSize, 3},
    {kSpotColorSet, 3},    {kSpotColor8Set, 6},      {kSpotColor7Set, 3}, {kLinUseDmaxSetting, 3},
    {kLinChromaMethod, 2},
};

// clang-format off
// ---- Row makers ----
// Every key row: name id, bound variable, form parameters, ENV when the key is
// not stored in environment files; KEYWORD and CONVERT rows end with what a
// missing key reads as: CURRENT (the variable's value in the key's own form,
// so the key keeps its load-time or preset value), a fixed text, or
// SETTINGS_DEFAULT_NUMBER (the bound number in decimal).
// NUM16/NUM32(id, var, n, min, max, env): n whole numbers, clamped to min..max.
// DEC16/DEC32: the same in hundredths, written with two decimals.
// BASED32(id, var, base, env): one 32-bit number stored as value - base.
// TXT(id, var, env): the characters as they are, cut to the variable.
// KEYWORD(id, var, first code, list, length, env, missing): a 16-bit keyword code;
//   KEYWORD32 the same in a 32-bit cell.
// CONVERT(id, value, class, count, scale, base, limit, converter, env, missing):
//   the converters' own forms; base and limit as each converter reads them.
#define ENV KEY_NOT_IN_ENVIRONMENT
#define ROW(id, value, cls, env, count, scale, base, limit, conv, dflt) \
  {id, SETTINGS_KEY_ROW, (void*)(value), nullptr, cls, env, (uint16_t)(count), scale, base, limit, conv, {0, 0, 0, 0}, dflt}
#define SECTION(id) {id, SETTINGS_SECTION_ROW, nullptr, nullptr, VALUE_NONE, 0, 0, 0, 0, 0, nullptr, {0, 0, 0, 0}, nullptr}
#define CURRENT nullptr
#define NUM16(id, var, n, lo, hi, env) ROW(id, var, VALUE_NUMBER, env, n, 1, lo, hi, ConvertNumberSetting, CURRENT)
#define NUM32(id, var, n, lo, hi, env) ROW(id, var, VALUE_NUMBER, env, (n) | COUNT_32BIT, 1, lo, hi, ConvertNumberSetting, CURRENT)
#define DEC16(id, var, n, lo, hi, env) ROW(id, var, VALUE_NUMBER, env, n, 100, lo, hi, ConvertNumberSetting, CURRENT)
#define DEC32(id, var, n, lo, hi, env) ROW(id, var, VALUE_NUMBER, env, (n) | COUNT_32BIT, 100, lo, hi, ConvertNumberSetting, CURRENT)
#define BASED32(id, var, b, env) ROW(id, var, VALUE_NUMBER, env, 1 | COUNT_32BIT | COUNT_BASE, 1, b, INT32_MAX, ConvertNumberSetting, CURRENT)
#define TXT(id, var, env) ROW(id, var, VALUE_TEXT, env, 0, 0, 0, sizeof(var), nullptr, CURRENT)
#define KEYWORD(id, var, first, list, n, env, dflt) ROW(id, var, VALUE_NUMBER, env, n, 1, first, list, ConvertKeywordSetting, dflt)
#define KEYWORD32(id, var, first, list, n, env, dflt) ROW(id, var, VALUE_NUMBER, env, (n) | COUNT_32BIT, 1, first, list, ConvertKeywordSetting, dflt)
#define CONVERT(id, value, cls, count, scale, base, limit, conv, env, dflt) ROW(id, value, cls, env, count, scale, base, limit, conv, dflt)

// ---- The table ----
SettingsKey gSettingsKeyTable[] = {
    // ---- "Color Controls": 101 keys ----
    SECTION(IDS_SECTION_COLOR_CONTROLS),
    DEC16(IDS_KEY_InkDensity, InkDensity, 10, 0, 32767, 0),
    KEYWORD32(IDS_KEY_Finish, &Finish, 602, KW_Finish, 5, 0, CURRENT),  // 32-bit cell, as the band path reads it
    NUM32(IDS_KEY_ColorBlind, &ColorBlind, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit switch, as the band path reads it
    NUM16(IDS_KEY_TIFFCorrection, &TIFFCorrection, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_UseEmbeddedProfile, &UseEmbeddedProfile, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM32(IDS_KEY_HueLock, &HueLock, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit switch, as the colour code reads it
    NUM16(IDS_KEY_PureHueLock, &PureHueLock, 1, -32768, 32767, 0),
    NUM32(IDS_KEY_TrackPureCyan, &TrackPureCyan, 1, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_TrackPureMagenta, &TrackPureMagenta, 1, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_TrackPureYellow, &TrackPureYellow, 1, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_TrackPureRed, &TrackPureRed, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit like TrackPureCyan
    NUM32(IDS_KEY_TrackPureGreen, &TrackPureGreen, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit like TrackPureCyan
    NUM32(IDS_KEY_TrackPureBlue, &TrackPureBlue, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit like TrackPureCyan
    NUM16(IDS_KEY_HueLockThreshold, HueLockThreshold, 4, -32768, 32767, 0),
    NUM16(IDS_KEY_LeaveSolid, &LeaveSolid, 1, -32768, 32767, 0),  // settled: 16-bit as the layout dialogs read it
    CONVERT(IDS_KEY_ICCProfileIn_CMYKDrawn, &gProfileSlots[0], VALUE_TEXT, 0, 0, 1, 0, ConvertProfileSlotSetting, 0, CURRENT),
    CONVERT(IDS_KEY_ICCProfileIn_CMYKImage, &gProfileSlots[1], VALUE_TEXT, 0, 0, 1, 0, ConvertProfileSlotSetting, 0, CURRENT),
    CONVERT(IDS_KEY_ICCProfileIn_RGBDrawn, &gProfileSlots[2], VALUE_TEXT, 0, 0, 1, 0, ConvertProfileSlotSetting, 0, CURRENT),
    CONVERT(IDS_KEY_ICCProfileIn_RGBImage, &gProfileSlots[3], VALUE_TEXT, 0, 0, 1, 0, ConvertProfileSlotSetting, 0, CURRENT),
    CONVERT(IDS_KEY_ICCProfileIn_GreyDrawn, &gProfileSlots[4], VALUE_TEXT, 0, 0, 1, 0, ConvertProfileSlotSetting, 0, CURRENT),
    CONVERT(IDS_KEY_ICCProfileIn_GreyImage, &gProfileSlots[5], VALUE_TEXT, 0, 0, 1, 0, ConvertProfileSlotSetting, 0, CURRENT),
    CONVERT(IDS_KEY_ICCProfileOut_CMYK, &gProfileSlots[6], VALUE_TEXT, 0, 0, 1, 0, ConvertProfileSlotSetting, 0, CURRENT),
    CONVERT(IDS_KEY_ICCProfileOut_RGB, &gProfileSlots[7], VALUE_TEXT, 0, 0, 1, 0, ConvertProfileSlotSetting, 0, CURRENT),
    CONVERT(IDS_KEY_ICCProfileOut_Spot, &gProfileSlots[8], VALUE_TEXT, 0, 0, 1, 0, ConvertProfileSlotSetting, 0, CURRENT),
    CONVERT(IDS_KEY_ICCProfileOut_Monitor, &gProfileSlots[9], VALUE_TEXT, 0, 0, 1, 0, ConvertProfileSlotSetting, 0, CURRENT),
    CONVERT(IDS_KEY_ICCProfileSimulation, &gProfileSlots[10], VALUE_TEXT, 0, 0, 1, 0, ConvertProfileSlotSetting, 0, CURRENT),
    CONVERT(IDS_KEY_ICCProfileLABtoLAB, &gProfileSlots[11], VALUE_TEXT, 0, 0, 1, 0, ConvertProfileSlotSetting, 0, CURRENT),
    TXT(IDS_KEY_OutputCMSPath, OutputCMSPath, ENV),  // settled: text
    NUM32(IDS_KEY_UseAutoSpot, &UseAutoSpot, 1, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_AutoSpotBlack, &AutoSpotBlack, 1, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_AutoSpotInks, &AutoSpotInks, 1, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_AutoSpotGoal, &AutoSpotGoal, 1, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_MediaTint, &MediaTint, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit like the auto-spot values
    TXT(IDS_KEY_DefaultCMSInputPath, DefaultCMSInputPath, ENV),  // settled: text
    TXT(IDS_KEY_DefaultCMSOutputPath, DefaultCMSOutputPath, ENV),  // settled: text
    TXT(IDS_KEY_CMSSearchPath, CMSSearchPath, ENV),  // settled: text
    CONVERT(IDS_KEY_InhibitICCGrey, &GreyDataConversion, VALUE_NUMBER, 1, 1, 0, 0, ConvertLegacyGreySetting, 0, "-1"),  // an old "1" makes GreyDataConversion 2
    KEYWORD(IDS_KEY_GreyDataConversion, &GreyDataConversion, 669, KW_GreyDataConversion, 3, 0, SETTINGS_DEFAULT_NUMBER),  // missing: its number, so that 2 reads as black
    NUM32(IDS_KEY_UseSimulationProfile, &UseSimulationProfile, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit switch, as the colour code reads it
    NUM32(IDS_KEY_UseLABtoLABProfile, &UseLABtoLABProfile, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit switch, as the colour code reads it
    TXT(IDS_KEY_InputCMSPath, InputCMSPath, ENV),  // settled: text
    CONVERT(IDS_KEY_CyanCurve, gColorCurves[0].points, VALUE_TEXT, 21, 1, 0, 15000, ConvertCurveSetting, 0, ""),
    CONVERT(IDS_KEY_MagentaCurve, gColorCurves[1].points, VALUE_TEXT, 21, 1, 0, 15000, ConvertCurveSetting, 0, ""),
    CONVERT(IDS_KEY_YellowCurve, gColorCurves[2].points, VALUE_TEXT, 21, 1, 0, 15000, ConvertCurveSetting, 0, ""),
    CONVERT(IDS_KEY_BlackCurve, gColorCurves[3].points, VALUE_TEXT, 21, 1, 0, 15000, ConvertCurveSetting, 0, ""),
    CONVERT(IDS_KEY_Spot1Curve, gColorCurves[4].points, VALUE_TEXT, 21, 1, 0, 15000, ConvertCurveSetting, 0, ""),
    CONVERT(IDS_KEY_Spot2Curve, gColorCurves[5].points, VALUE_TEXT, 21, 1, 0, 15000, ConvertCurveSetting, 0, ""),
    CONVERT(IDS_KEY_Spot1Curve8Color, gColorCurves[6].points, VALUE_TEXT, 21, 1, 0, 15000, ConvertCurveSetting, 0, ""),
    CONVERT(IDS_KEY_Spot2Curve8Color, gColorCurves[7].points, VALUE_TEXT, 21, 1, 0, 15000, ConvertCurveSetting, 0, ""),
    CONVERT(IDS_KEY_Brightness, gColorCurves[18].points, VALUE_TEXT, 21, 1, 0, 15000, ConvertCurveSetting, 0, ""),
    CONVERT(IDS_KEY_LightInk1Curve, gColorCurves[10].points, VALUE_TEXT, 21, 1, 0, 15000, ConvertCurveSetting, 0, ""),
    CONVERT(IDS_KEY_LightInk2Curve, gColorCurves[11].points, VALUE_TEXT, 21, 1, 0, 15000, ConvertCurveSetting, 0, ""),
    CONVERT(IDS_KEY_DarkInk1Curve, gColorCurves[12].points, VALUE_TEXT, 21, 1, 0, 15000, ConvertCurveSetting, 0, ""),
    CONVERT(IDS_KEY_DarkInk2Curve, gColorCurves[13].points, VALUE_TEXT, 21, 1, 0, 15000, ConvertCurveSetting, 0, ""),
    CONVERT(IDS_KEY_LightInk3Curve, gColorCurves[14].points, VALUE_TEXT, 21, 1, 0, 15000, ConvertCurveSetting, 0, ""),
    CONVERT(IDS_KEY_LightInk4Curve, gColorCurves[15].points, VALUE_TEXT, 21, 1, 0, 15000, ConvertCurveSetting, 0, ""),
    CONVERT(IDS_KEY_DarkInk3Curve, gColorCurves[16].points, VALUE_TEXT, 21, 1, 0, 15000, ConvertCurveSetting, 0, ""),
    CONVERT(IDS_KEY_DarkInk4Curve, gColorCurves[17].points, VALUE_TEXT, 21, 1, 0, 15000, ConvertCurveSetting, 0, ""),
    NUM32(IDS_KEY_CyanUseCurve, &CyanUseCurve, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit switch, as the band path reads it
    NUM16(IDS_KEY_CyanCurveValue, &CyanCurveValue, 1, -32768, 32767, 0),
    NUM32(IDS_KEY_MagentaUseCurve, &MagentaUseCurve, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit switch, as the band path reads it
    NUM16(IDS_KEY_MagentaCurveValue, &MagentaCurveValue, 1, -32768, 32767, 0),
    NUM32(IDS_KEY_YellowUseCurve, &YellowUseCurve, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit switch, as the band path reads it
    NUM16(IDS_KEY_YellowCurveValue, &YellowCurveValue, 1, -32768, 32767, 0),
    NUM32(IDS_KEY_BlackUseCurve, &BlackUseCurve, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit switch, as the band path reads it
    NUM16(IDS_KEY_BlackCurveValue, &BlackCurveValue, 1, -32768, 32767, 0),
    NUM32(IDS_KEY_Spot1UseCurve, &Spot1UseCurve, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit switch, as the band path reads it
    NUM16(IDS_KEY_Spot1CurveValue, &Spot1CurveValue, 1, -32768, 32767, 0),
    NUM32(IDS_KEY_Spot2UseCurve, &Spot2UseCurve, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit switch, as the band path reads it
    NUM16(IDS_KEY_Spot2CurveValue, &Spot2CurveValue, 1, -32768, 32767, 0),
    NUM32(IDS_KEY_Spot1UseCurve8Color, &Spot1UseCurve8Color, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit switch, as the band path reads it
    NUM16(IDS_KEY_Spot1CurveValue8Color, &Spot1CurveValue8Color, 1, -32768, 32767, 0),
    NUM32(IDS_KEY_Spot2UseCurve8Color, &Spot2UseCurve8Color, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit switch, as the band path reads it
    NUM16(IDS_KEY_Spot2CurveValue8Color, &Spot2CurveValue8Color, 1, -32768, 32767, 0),
    CONVERT(IDS_KEY_Spot3Curve8Color, gColorCurves[8].points, VALUE_TEXT, 21, 1, 0, 15000, ConvertCurveSetting, 0, ""),
    CONVERT(IDS_KEY_Spot4Curve8Color, gColorCurves[9].points, VALUE_TEXT, 21, 1, 0, 15000, ConvertCurveSetting, 0, ""),
    NUM32(IDS_KEY_Spot3UseCurve8Color, &Spot3UseCurve8Color, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit switch, as the band path reads it
    NUM16(IDS_KEY_Spot3CurveValue8Color, &Spot3CurveValue8Color, 1, -32768, 32767, 0),
    NUM32(IDS_KEY_Spot4UseCurve8Color, &Spot4UseCurve8Color, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit switch, as the band path reads it
    NUM16(IDS_KEY_Spot4CurveValue8Color, &Spot4CurveValue8Color, 1, -32768, 32767, 0),
    NUM32(IDS_KEY_BrightnessUseCurve, &BrightnessUseCurve, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit switch, as the band path reads it
    NUM16(IDS_KEY_BrightnessCurveValue, &BrightnessCurveValue, 1, -32768, 32767, 0),  // settled: 16-bit exponent like the other CurveValue keys; load-time 0 as catalogued
    NUM32(IDS_KEY_Sharpness, &Sharpness, 1, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_AccurateScreens, &AccurateScreens, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit like the halftone values
    NUM32(IDS_KEY_HTRuling, &HTRuling, 1, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_HTCyanAngle, &HTCyanAngle, 1, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_HTMagentaAngle, &HTMagentaAngle, 1, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_HTYellowAngle, &HTYellowAngle, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit like the other angles
    NUM32(IDS_KEY_HTBlackAngle, &HTBlackAngle, 1, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_HTSpot1Angle, &HTSpot1Angle, 1, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_HTSpot2Angle, &HTSpot2Angle, 1, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_HTSpot3Angle, &HTSpot3Angle, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit like the other angles
    NUM32(IDS_KEY_HTSpot4Angle, &HTSpot4Angle, 1, INT32_MIN, INT32_MAX, 0),
    KEYWORD(IDS_KEY_HTDotName, &HTDotName, 1763, KW_HTDotName, 21, 0, CURRENT),
    NUM32(IDS_KEY_HTAdjustRuling, &HTAdjustRuling, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit like the halftone values
    NUM32(IDS_KEY_HTLayers, &HTLayers, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit like the halftone values
    BASED32(IDS_KEY_HTSeparationInColor, &HTSeparationInColor, 1787, 0),
    NUM32(IDS_KEY_HTPrintComposite, &HTPrintComposite, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit like HTSeparationInColor
    NUM32(IDS_KEY_HTLayoutSeparations, &HTLayoutSeparations, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit like HTSeparationInColor
    NUM32(IDS_KEY_StopPrintOnError, &StopPrintOnError, 1, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_ExtraChannelPolarity, &ExtraChannelPolarity, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit like StopPrintOnError
    // ---- "Spooler": 3 keys ----
    SECTION(IDS_SECTION_SPOOLER),
    TXT(IDS_KEY_SpoolerFile, SpoolerFile, ENV),  // settled: text
    NUM16(IDS_KEY_SpoolerOnHold, &SpoolerOnHold, 1, -32768, 32767, ENV),
    NUM16(IDS_KEY_SpoolerMessageWindow, &SpoolerMessageWindow, 1, -32768, 32767, ENV),  // settled: 16-bit switch
    // ---- "JAWS": 26 keys ----
    SECTION(IDS_SECTION_JAWS),
    KEYWORD(IDS_KEY_OutputType, &OutputType, 331, KW_OutputType, 4, 0, CURRENT),
    KEYWORD(IDS_KEY_SaveAndPrint, &SaveAndPrint, 335, KW_SaveAndPrint, 3, 0, CURRENT),
    KEYWORD(IDS_KEY_TiffByteOrder, &TiffByteOrder, 340, KW_TiffByteOrder, 2, 0, CURRENT),
    NUM16(IDS_KEY_MacFile, &MacFile, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_PromptForName, &PromptForName, 1, -32768, 32767, 0),  // settled: 16-bit switch
    TXT(IDS_KEY_OutputDirectory, OutputDirectory, ENV),  // settled: text
    TXT(IDS_KEY_TemporaryDirectory, TemporaryDirectory, ENV),  // settled: text
    TXT(IDS_KEY_Template, Template, 0),
    CONVERT(IDS_KEY_TotalMemory, &TotalMemory, VALUE_NUMBER, 1 | COUNT_32BIT, 1, 2, 'm', ConvertSizeSetting, ENV, CURRENT),
    CONVERT(IDS_KEY_VMMemory, &VMMemory, VALUE_NUMBER, 1 | COUNT_32BIT, 1, 1, 'm', ConvertSizeSetting, ENV, CURRENT),
    KEYWORD32(IDS_KEY_CMYK, &CMYK, 354, KW_CMYK, 3, 0, CURRENT),  // 32-bit cell, as the band path reads it
    NUM16(IDS_KEY_Antialias, &Antialias, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_AntialiasSamples, &AntialiasSamples, 1, -32768, 32767, 0),
    KEYWORD(IDS_KEY_AntialiasFilter, &AntialiasFilter, 363, KW_AntialiasFilter, 2, 0, CURRENT),
    NUM16(IDS_KEY_Rotation, &Rotation, 1, -32768, 32767, 0),  // settled: 16-bit switch
    TXT(IDS_KEY_InitFile, InitFile, ENV),
    TXT(IDS_KEY_TempFile, TempFile, ENV),
    TXT(IDS_KEY_LibPath, LibPath, ENV),
    TXT(IDS_KEY_ResourcePath, ResourcePath, ENV),
    TXT(IDS_KEY_OSPath, OSPath, ENV),
    NUM16(IDS_KEY_UseOrientation, &UseOrientation, 1, -32768, 32767, 0),
    NUM16(IDS_KEY_CMYKOverprint, &CMYKOverprint, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_BlackOverprint, &BlackOverprint, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_TextOverprint, &TextOverprint, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_OneStripOnly, &OneStripOnly, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_InhibitTransfers, &InhibitTransfers, 1, -32768, 32767, 0),  // settled: 16-bit switch
    // ---- "Printer Options": 43 keys ----
    SECTION(IDS_SECTION_PRINTER_OPTIONS),
    CONVERT(IDS_KEY_Printer, &Printer, VALUE_NUMBER, 1 | COUNT_32BIT, 1, 0, 0, ConvertPrinterSetting, 0, CURRENT),  // load-time 226 is no printer; missing reads as NovaJet
    CONVERT(IDS_KEY_LPT, &LPT, VALUE_NUMBER, 1, 1, 249, 17, ConvertChoiceSetting, ENV, CURRENT),
    CONVERT(IDS_KEY_Units, &Units, VALUE_NUMBER, 1, 1, 0, 0, ConvertUnitSetting, 0, CURRENT),
    CONVERT(IDS_KEY_PermanentOffset, PermanentOffset, VALUE_NUMBER, 2 | COUNT_32BIT, 1, 0, 0, ConvertOffsetSetting, 0, CURRENT),
    NUM16(IDS_KEY_MirrorImage, &MirrorImage, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_WriteRTL, &WriteRTL, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_StrobeByte, &StrobeByte, 1, -32768, 32767, 0),
    NUM16(IDS_KEY_Inhibit95, &Inhibit95, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM32(IDS_KEY_CurrImageArea, CurrImageArea, 2, INT32_MIN, INT32_MAX, 0),
    NUM16(IDS_KEY_bUseStandardSize, &bUseStandardSize, 1, -32768, 32767, 0),  // settled: 16-bit switch
    BASED32(IDS_KEY_PositionAtCenter, &PositionAtCenter, 287, 0),
    NUM16(IDS_KEY_AutoRotate, &AutoRotate, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_AutoDelete, &AutoDelete, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_DeleteCommand, &DeleteCommand, 1, 0, 2, 0),  // settled: 16-bit, 0-2 as the job queue reads it
    NUM32(IDS_KEY_DeleteCount, &DeleteCount, 1, 1, 256, 0),
    NUM32(IDS_KEY_DeleteFreeSpace, &DeleteFreeSpace, 1, 1, 95, 0),
    TXT(IDS_KEY_QMPName, QMPName, ENV),  // settled: printer definition name text
    CONVERT(IDS_KEY_LayoutResolution, LayoutResolution, VALUE_NUMBER, 2 | COUNT_32BIT, 1, INT32_MIN, INT32_MAX, ConvertResolutionPairSetting, 0, CURRENT),
    NUM16(IDS_KEY_Slugs, &Slugs, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_SlugColored, &SlugColored, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM32(IDS_KEY_SlugMargin, &SlugMargin, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit length
    TXT(IDS_KEY_SlugPath, SlugPath, 0),  // settled: text
    NUM16(IDS_KEY_SlugTime, &SlugTime, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_SlugUpper, &SlugUpper, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_SlugEnvironment, &SlugEnvironment, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_SlugComment, &SlugComment, 1, -32768, 32767, 0),  // settled: 16-bit switch
    TXT(IDS_KEY_SlugCommentLine, SlugCommentLine, 0),  // settled: text
    NUM32(IDS_KEY_SlugHeight, &SlugHeight, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit length
    NUM32(IDS_KEY_SlugGap, &SlugGap, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit length
    KEYWORD(IDS_KEY_SlugLayouts, &SlugLayouts, 259, KW_SlugLayouts, 3, 0, CURRENT),
    NUM16(IDS_KEY_UseCTHeaderName, &UseCTHeaderName, 1, -32768, 32767, ENV),  // settled: 16-bit switch
    NUM16(IDS_KEY_CropMarks, &CropMarks, 1, -32768, 32767, 0),  // settled: 16-bit switch
    CONVERT(IDS_KEY_CropMarkSpace, CropMarkSpace, VALUE_NUMBER, 4 | COUNT_32BIT, 1, INT32_MIN, INT32_MAX, ConvertCropMarkSpaceSetting, 0, CURRENT),
    NUM16(IDS_KEY_CropBox, &CropBox, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM32(IDS_KEY_CropBoxDash, CropBoxDash, 2, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_CropMarkThickness, &CropMarkThickness, 1, 0, 4, 0),  // settled: 32-bit, 0-4 as the cut marks read it
    NUM32(IDS_KEY_CropMarkSize, CropMarkSize, 2, INT32_MIN, INT32_MAX, 0),
    CONVERT(IDS_KEY_CropAutoCutter, &CropAutoCutter, VALUE_NUMBER, 1, 1, 0, 0, ConvertLegacyCutterSetting, 0, "new"),
    NUM16(IDS_KEY_CropUseMeasure, &CropUseMeasure, 1, -32768, 32767, 0),  // settled: 16-bit switch
    DEC32(IDS_KEY_CropMeasuredThickness, &CropMeasuredThickness, 1, 0, 7200, 0),
    KEYWORD(IDS_KEY_CropCutOrCorner, &CropCutOrCorner, 1308, KW_CropCutOrCorner, 9, 0, CURRENT),
    NUM32(IDS_KEY_CropDiameter, &CropDiameter, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit length
    NUM16(IDS_KEY_SlugsAboveRTL, &SlugsAboveRTL, 1, -32768, 32767, 0),  // settled: 16-bit switch
    // ---- "Misc": 151 keys ----
    SECTION(IDS_SECTION_MISC),
    CONVERT(IDS_KEY_InitialBuffer, &InitialBuffer, VALUE_NUMBER, 1 | COUNT_32BIT, 1, 32, 'k', ConvertSizeSetting, ENV, CURRENT),
    NUM16(IDS_KEY_WindowSize, WindowSize, 5, -32768, 32767, ENV),
    NUM16(IDS_KEY_MessageSize, MessageSize, 4, -32768, 32767, ENV),
    TXT(IDS_KEY_HelpDir, HelpDir, ENV),
    DEC32(IDS_KEY_LayoutMargin, LayoutMargin, 2, INT32_MIN, INT32_MAX, 0),
    NUM16(IDS_KEY_LayoutMultipage, LayoutMultipage, 4, -32768, 32767, 0),
    NUM32(IDS_KEY_SplashScreen, SplashScreen, 3, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LayoutSize, LayoutSize, 7, INT32_MIN, INT32_MAX, 0),
    NUM16(IDS_KEY_LayoutDirect, &LayoutDirect, 1, -32768, 32767, 0),
    NUM16(IDS_KEY_LayoutDelete, &LayoutDelete, 1, -32768, 32767, 0),
    CONVERT(IDS_KEY_LayoutTop, &LayoutTop, VALUE_NUMBER, 1, 1, 478, 479, ConvertLayoutOrderSetting, 0, CURRENT),
    CONVERT(IDS_KEY_LayoutOrder, &LayoutOrder, VALUE_NUMBER, 1, 1, 480, 482, ConvertLayoutOrderSetting, 0, CURRENT),
    CONVERT(IDS_KEY_LayoutProcedure, &LayoutProcedure, VALUE_NUMBER, 1, 1, 0, 4, ConvertLayoutProcedureSetting, 0, CURRENT),
    TXT(IDS_KEY_LayoutPath, LayoutPath, ENV),  // settled: text
    NUM16(IDS_KEY_TooBigError, &TooBigError, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_PreciseLayoutPlacement, &PreciseLayoutPlacement, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_LogFile, &LogFile, 1, -32768, 32767, ENV),  // settled: 16-bit switch read by the messages window
    TXT(IDS_KEY_LogPath, LogPath, ENV),  // settled: folder text
    NUM32(IDS_KEY_APRSearch, &APRSearch, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit switch read by picture replacement
    CONVERT(IDS_KEY_APRPath1, APRPath, VALUE_NUMBER, 1, 1, 0, 0, ConvertPictureFolderSetting, 0, ""),
    CONVERT(IDS_KEY_APRPath2, APRPath, VALUE_NUMBER, 1, 1, 0, 1, ConvertPictureFolderSetting, 0, ""),
    CONVERT(IDS_KEY_APRPath3, APRPath, VALUE_NUMBER, 1, 1, 0, 2, ConvertPictureFolderSetting, 0, ""),
    CONVERT(IDS_KEY_APRPath4, APRPath, VALUE_NUMBER, 1, 1, 0, 3, ConvertPictureFolderSetting, 0, ""),
    CONVERT(IDS_KEY_APRPath5, APRPath, VALUE_NUMBER, 1, 1, 0, 4, ConvertPictureFolderSetting, 0, ""),
    CONVERT(IDS_KEY_APRPath6, APRPath, VALUE_NUMBER, 1, 1, 0, 5, ConvertPictureFolderSetting, 0, ""),
    CONVERT(IDS_KEY_APRPath7, APRPath, VALUE_NUMBER, 1, 1, 0, 6, ConvertPictureFolderSetting, 0, ""),
    CONVERT(IDS_KEY_APRPath8, APRPath, VALUE_NUMBER, 1, 1, 0, 7, ConvertPictureFolderSetting, 0, ""),
    NUM32(IDS_KEY_HighResError, &HighResError, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit switch read by picture replacement
    NUM16(IDS_KEY_UsePSResolution, &UsePSResolution, 1, -32768, 32767, 0),  // settled: 16-bit switch
    KEYWORD(IDS_KEY_TileOrder, &TileOrder, 1001, KW_TileOrder, 2, 0, CURRENT),
    NUM16(IDS_KEY_TileImageArea, &TileImageArea, 1, -32768, 32767, 0),
    NUM32(IDS_KEY_TileSize, TileSize, 2, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_TileOverlap, TileOverlap, 4, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_TileTrim, TileTrim, 4, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_MinimumTileSize, MinimumTileSize, 2, INT32_MIN, INT32_MAX, 0),
    TXT(IDS_KEY_TileTemplate, TileTemplate, 0),
    KEYWORD(IDS_KEY_RestrictTileSize, &RestrictTileSize, 1019, KW_RestrictTileSize, 3, 0, CURRENT),
    NUM16(IDS_KEY_TileToLayout, &TileToLayout, 1, -32768, 32767, 0),
    NUM16(IDS_KEY_RotateTileColumns, &RotateTileColumns, 1, -32768, 32767, 0),  // settled: 16-bit as tiling reads it
    TXT(IDS_KEY_EnvironmentPath, EnvironmentPath, ENV),  // settled: text
    TXT(IDS_KEY_LastEnvFile, LastEnvFile, ENV),  // settled: text
    NUM16(IDS_KEY_UseWinRT, &UseWinRT, 1, -32768, 32767, 0),  // settled: 16-bit switch
    CONVERT(IDS_KEY_ScalingUnits, &ScalingUnits, VALUE_NUMBER, 1, 1, 0, 0, ConvertUnitSetting, 0, CURRENT),
    NUM32(IDS_KEY_PSCheckSize, &PSCheckSize, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit size
    TXT(IDS_KEY_MacPrintName1, MacPrintName1, 0),  // settled: text
    TXT(IDS_KEY_MacPrintName2, MacPrintName2, 0),  // settled: text
    TXT(IDS_KEY_MacPrintName3, MacPrintName3, 0),  // settled: text
    NUM16(IDS_KEY_ShiftForLargerImage, &ShiftForLargerImage, 1, -32768, 32767, ENV),  // settled: 16-bit switch
    NUM32(IDS_KEY_FontBufferSize, FontBufferSize, 2, INT32_MIN, INT32_MAX, ENV),
    NUM32(IDS_KEY_PSBufferSize, PSBufferSize, 2, INT32_MIN, INT32_MAX, ENV),
    TXT(IDS_KEY_SpotColorFile, SpotColorFile, ENV),  // settled: text
    TXT(IDS_KEY_SpotPath, SpotPath, ENV),  // settled: text
    TXT(IDS_KEY_LastSpotColorFile, LastSpotColorFile, 0),  // settled: text
    NUM16(IDS_KEY_SpotOverwrite, &SpotOverwrite, 1, -32768, 32767, 0),
    TXT(IDS_KEY_SpotDirectory, SpotDirectory, ENV),  // settled: text
    NUM16(IDS_KEY_SpotSearch, &SpotSearch, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_SpotShowNames, &SpotShowNames, 1, -32768, 32767, 0),
    NUM16(IDS_KEY_SpotSeparations, &SpotSeparations, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_SpotSeparationLayouts, &SpotSeparationLayouts, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_LowResSeparations, &LowResSeparations, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM32(IDS_KEY_SeparationPct, &SeparationPct, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit percentage
    NUM16(IDS_KEY_FastSeparations, &FastSeparations, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_IgnoreFastSpots, &IgnoreFastSpots, 1, -32768, 32767, 0),  // settled: 16-bit switch
    KEYWORD(IDS_KEY_SpotColorSet, &SpotColorSet, 822, KW_SpotColorSet, 3, 0, CURRENT),
    KEYWORD(IDS_KEY_SpotColor8Set, &SpotColor8Set, 825, KW_SpotColor8Set, 6, 0, CURRENT),
    KEYWORD(IDS_KEY_SpotColor7Set, &SpotColor7Set, 831, KW_SpotColor7Set, 3, 0, CURRENT),
    NUM16(IDS_KEY_ReresColorChange, &ReresColorChange, 1, -32768, 32767, 0),  // settled: 16-bit switch
    TXT(IDS_KEY_InstalledInkCyan, InstalledInkCyan, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledInkMagenta, InstalledInkMagenta, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledInkYellow, InstalledInkYellow, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledInkBlack, InstalledInkBlack, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledInk1, InstalledInk1, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledInk2, InstalledInk2, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledLight1, InstalledLight1, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledLight2, InstalledLight2, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledLight3, InstalledLight3, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledLight4, InstalledLight4, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledLight5, InstalledLight5, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledLight6, InstalledLight6, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledUser1, InstalledUser1, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledUser2, InstalledUser2, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledUser3, InstalledUser3, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledUser4, InstalledUser4, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledUser5, InstalledUser5, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledUser6, InstalledUser6, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledHexLight1, InstalledHexLight1, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledHexLight2, InstalledHexLight2, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledHexLight3, InstalledHexLight3, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledHexLight4, InstalledHexLight4, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledHexLight5, InstalledHexLight5, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledHexLight6, InstalledHexLight6, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledHexLight7, InstalledHexLight7, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_InstalledHexLight8, InstalledHexLight8, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed8Light1, Installed8Light1, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed8Light2, Installed8Light2, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed8Light3, Installed8Light3, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed8Light4, Installed8Light4, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed8Light5, Installed8Light5, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed8Light6, Installed8Light6, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed8Light7, Installed8Light7, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed8Light8, Installed8Light8, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed2Spots1, Installed2Spots1, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed2Spots2, Installed2Spots2, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed2Spots3, Installed2Spots3, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed2Spots4, Installed2Spots4, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed2Spots5, Installed2Spots5, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed2Spots6, Installed2Spots6, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed2Spots7, Installed2Spots7, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed2Spots8, Installed2Spots8, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed4Spots1, Installed4Spots1, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed4Spots2, Installed4Spots2, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed4Spots3, Installed4Spots3, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed4Spots4, Installed4Spots4, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed4Spots5, Installed4Spots5, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed4Spots6, Installed4Spots6, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed4Spots7, Installed4Spots7, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_Installed4Spots8, Installed4Spots8, 0),  // settled: ink name text, 64 characters
    TXT(IDS_KEY_LayoutTemplate, LayoutTemplate, 0),
    NUM16(IDS_KEY_LayoutAutoInc, &LayoutAutoInc, 1, -32768, 32767, ENV),  // settled: 16-bit switch
    NUM16(IDS_KEY_ThreadMessages, &ThreadMessages, 1, -32768, 32767, 0),  // settled: 16-bit switch
    TXT(IDS_KEY_InitialPrintSetup, InitialPrintSetup, ENV),  // settled: text
    TXT(IDS_KEY_CCFPath, CCFPath, ENV),  // settled: text
    NUM32(IDS_KEY_WriteICutScript, &WriteICutScript, 1, INT32_MIN, INT32_MAX, 0),
    TXT(IDS_KEY_ICutPath, ICutPath, ENV),  // settled: text
    NUM16(IDS_KEY_ICutContours, &ICutContours, 1, -32768, 32767, 0),  // settled: 16-bit switch
    CONVERT(IDS_KEY_Installed7Light, Installed7Light, VALUE_TEXT, 0, 0, 64, 7, ConvertNameListSetting, 0, CURRENT),
    CONVERT(IDS_KEY_Installed7Spots, Installed7Spots, VALUE_TEXT, 0, 0, 64, 7, ConvertNameListSetting, 0, CURRENT),
    CONVERT(IDS_KEY_Installed7Other, Installed7Other, VALUE_TEXT, 0, 0, 64, 7, ConvertNameListSetting, 0, CURRENT),
    CONVERT(IDS_KEY_Installed1Spot, Installed1Spot, VALUE_TEXT, 0, 0, 64, 8, ConvertNameListSetting, 0, CURRENT),
    CONVERT(IDS_KEY_Installed3Spot, Installed3Spot, VALUE_TEXT, 0, 0, 64, 8, ConvertNameListSetting, 0, CURRENT),
    CONVERT(IDS_KEY_LightInkConvert, LightInkConvert, VALUE_TEXT, 48 | COUNT_32BIT, 1, 0, 0, ConvertLightInkTableSetting, 0, CURRENT),
    NUM32(IDS_KEY_InstalledLightOrder, InstalledLightOrder, 9, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_InstalledHexOrder, InstalledHexOrder, 9, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_InstalledOtherOrder, InstalledOtherOrder, 9, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_InstalledHexLightOrder, InstalledHexLightOrder, 9, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_Installed8LightOrder, Installed8LightOrder, 9, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_Installed1SpotOrder, Installed1SpotOrder, 9, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_Installed2SpotsOrder, Installed2SpotsOrder, 9, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_Installed3SpotOrder, Installed3SpotOrder, 9, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_Installed4SpotsOrder, Installed4SpotsOrder, 9, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_Installed7LightOrder, Installed7LightOrder, 9, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_Installed7SpotsOrder, Installed7SpotsOrder, 9, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_Installed7OtherOrder, Installed7OtherOrder, 9, INT32_MIN, INT32_MAX, 0),
    NUM16(IDS_KEY_RandomDotPattern, &RandomDotPattern, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM32(IDS_KEY_GreyLevelOne, &GreyLevelOne, 1, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_EvenBetterGamma, EvenBetterGamma, 2, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_EvenBetterNoise, EvenBetterNoise, 2, INT32_MIN, INT32_MAX, 0),
    NUM16(IDS_KEY_QuorelEmulation, &QuorelEmulation, 1, -32768, 32767, ENV),  // settled: 16-bit switch
    NUM16(IDS_KEY_ProCMYKEmulation, &ProCMYKEmulation, 1, -32768, 32767, ENV),  // settled: 16-bit switch
    NUM16(IDS_KEY_InhibitChangesPrompt, &InhibitChangesPrompt, 1, -32768, 32767, ENV),  // settled: 16-bit switch
    NUM32(IDS_KEY_ListViewSize, ListViewSize, 5, INT32_MIN, INT32_MAX, ENV),
    // ---- "Linearize": 59 keys ----
    SECTION(IDS_SECTION_LINEARIZE),
    NUM16(IDS_KEY_Linearize, &Linearize, 1, -32768, 32767, 0),  // settled: 16-bit switch
    TXT(IDS_KEY_LinFile, LinFile, 0),  // settled: text
    NUM32(IDS_KEY_LinCyan, LinCyan, 5, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LinMagenta, LinMagenta, 5, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LinYellow, LinYellow, 5, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LinBlack, LinBlack, 5, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LinOrange, LinOrange, 5, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LinGreen, LinGreen, 5, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LinSpot3, LinSpot3, 5, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LinSpot4, LinSpot4, 5, INT32_MIN, INT32_MAX, 0),
    KEYWORD(IDS_KEY_LinUseDmaxSetting, &LinUseDmaxSetting, 1469, KW_LinUseDmaxSetting, 3, 0, CURRENT),
    NUM32(IDS_KEY_LinDmaxMinus, &LinDmaxMinus, 1, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LinDmaxThreshold, &LinDmaxThreshold, 1, INT32_MIN, INT32_MAX, 0),
    TXT(IDS_KEY_LinDefaultPath, LinDefaultPath, ENV),  // settled: text
    NUM16(IDS_KEY_LinCancelOnError, &LinCancelOnError, 1, -32768, 32767, 0),  // settled: 16-bit switch
    CONVERT(IDS_KEY_LinDataCyan, nullptr, VALUE_NONE, 0, 0, 0, 0, ConvertLinearisationTableSetting, 0, "0"),
    CONVERT(IDS_KEY_LinDataMagenta, nullptr, VALUE_NONE, 0, 0, 0, 1, ConvertLinearisationTableSetting, 0, "0"),
    CONVERT(IDS_KEY_LinDataYellow, nullptr, VALUE_NONE, 0, 0, 0, 2, ConvertLinearisationTableSetting, 0, "0"),
    CONVERT(IDS_KEY_LinDataBlack, nullptr, VALUE_NONE, 0, 0, 0, 3, ConvertLinearisationTableSetting, 0, "0"),
    CONVERT(IDS_KEY_LinDataOrange, nullptr, VALUE_NONE, 0, 0, 0, 4, ConvertLinearisationTableSetting, 0, "0"),
    CONVERT(IDS_KEY_LinDataGreen, nullptr, VALUE_NONE, 0, 0, 0, 5, ConvertLinearisationTableSetting, 0, "0"),
    CONVERT(IDS_KEY_LinDataSpot3, nullptr, VALUE_NONE, 0, 0, 0, 6, ConvertLinearisationTableSetting, 0, "0"),
    CONVERT(IDS_KEY_LinDataSpot4, nullptr, VALUE_NONE, 0, 0, 0, 7, ConvertLinearisationTableSetting, 0, "0"),
    CONVERT(IDS_KEY_LinChromaCyan, nullptr, VALUE_NONE, 0, 0, 16, 0, ConvertLinearisationTableSetting, 0, "0"),
    CONVERT(IDS_KEY_LinChromaMagenta, nullptr, VALUE_NONE, 0, 0, 16, 1, ConvertLinearisationTableSetting, 0, "0"),
    CONVERT(IDS_KEY_LinChromaYellow, nullptr, VALUE_NONE, 0, 0, 16, 2, ConvertLinearisationTableSetting, 0, "0"),
    CONVERT(IDS_KEY_LinChromaBlack, nullptr, VALUE_NONE, 0, 0, 16, 3, ConvertLinearisationTableSetting, 0, "0"),
    CONVERT(IDS_KEY_LinChromaSpot1, nullptr, VALUE_NONE, 0, 0, 16, 4, ConvertLinearisationTableSetting, 0, "0"),
    CONVERT(IDS_KEY_LinChromaSpot2, nullptr, VALUE_NONE, 0, 0, 16, 5, ConvertLinearisationTableSetting, 0, "0"),
    CONVERT(IDS_KEY_LinChromaSpot3, nullptr, VALUE_NONE, 0, 0, 16, 6, ConvertLinearisationTableSetting, 0, "0"),
    CONVERT(IDS_KEY_LinChromaSpot4, nullptr, VALUE_NONE, 0, 0, 16, 7, ConvertLinearisationTableSetting, 0, "0"),
    CONVERT(IDS_KEY_LinLABCyan, nullptr, VALUE_NONE, 0, 0, 32, 0, ConvertLinearisationTableSetting, 0, "0"),
    CONVERT(IDS_KEY_LinLABMagenta, nullptr, VALUE_NONE, 0, 0, 32, 1, ConvertLinearisationTableSetting, 0, "0"),
    CONVERT(IDS_KEY_LinLABYellow, nullptr, VALUE_NONE, 0, 0, 32, 2, ConvertLinearisationTableSetting, 0, "0"),
    CONVERT(IDS_KEY_LinLABBlack, nullptr, VALUE_NONE, 0, 0, 32, 3, ConvertLinearisationTableSetting, 0, "0"),
    CONVERT(IDS_KEY_LinLABSpot1, nullptr, VALUE_NONE, 0, 0, 32, 4, ConvertLinearisationTableSetting, 0, "0"),
    CONVERT(IDS_KEY_LinLABSpot2, nullptr, VALUE_NONE, 0, 0, 32, 5, ConvertLinearisationTableSetting, 0, "0"),
    CONVERT(IDS_KEY_LinLABSpot3, nullptr, VALUE_NONE, 0, 0, 32, 6, ConvertLinearisationTableSetting, 0, "0"),
    CONVERT(IDS_KEY_LinLABSpot4, nullptr, VALUE_NONE, 0, 0, 33, 7, ConvertLinearisationTableSetting, 0, "0"),
    NUM16(IDS_KEY_LinChromaBased, &LinChromaBased, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_LinChromaAvailable, &LinChromaAvailable, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM32(IDS_KEY_LinChromaDataCyan, LinChromaDataCyan, 5, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LinChromaDataMagenta, LinChromaDataMagenta, 5, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LinChromaDataYellow, LinChromaDataYellow, 5, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LinChromaDataBlack, LinChromaDataBlack, 5, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LinChromaDataSpot1, LinChromaDataSpot1, 5, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LinChromaDataSpot2, LinChromaDataSpot2, 5, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LinChromaDataSpot3, LinChromaDataSpot3, 5, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LinChromaDataSpot4, LinChromaDataSpot4, 5, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LinChroma2DataCyan, LinChroma2DataCyan, 5, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LinChroma2DataMagenta, LinChroma2DataMagenta, 5, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LinChroma2DataYellow, LinChroma2DataYellow, 5, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LinChroma2DataBlack, LinChroma2DataBlack, 5, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LinChroma2DataSpot1, LinChroma2DataSpot1, 5, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LinChroma2DataSpot2, LinChroma2DataSpot2, 5, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LinChroma2DataSpot3, LinChroma2DataSpot3, 5, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_LinChroma2DataSpot4, LinChroma2DataSpot4, 5, INT32_MIN, INT32_MAX, 0),
    BASED32(IDS_KEY_LinTarget, &LinTarget, 1708, 0),
    KEYWORD(IDS_KEY_LinChromaMethod, &LinChromaMethod, 0, KW_LinChromaMethod, 2, 0, CURRENT),
    // ---- "Fonts": 8 keys ----
    SECTION(IDS_SECTION_FONTS),
    TXT(IDS_KEY_FontPath, FontPath, ENV),
    TXT(IDS_KEY_ATMFontPath, ATMFontPath, ENV),
    TXT(IDS_KEY_TTFontPath, TTFontPath, ENV),
    TXT(IDS_KEY_FontUpdateDir, FontUpdateDir, ENV),  // settled: text
    CONVERT(IDS_KEY_FontBufferSize, &FontsBufferSize, VALUE_NUMBER, 1 | COUNT_32BIT, 1, 8, 'k', ConvertSizeSetting, ENV, CURRENT),
    NUM16(IDS_KEY_FontOverwrite, &FontOverwrite, 1, -32768, 32767, ENV),  // settled: 16-bit switch
    NUM16(IDS_KEY_FontCancel, &FontCancel, 1, -32768, 32767, 0),  // settled: 16-bit switch
    CONVERT(IDS_KEY_DisplayFont, &DisplayFont, VALUE_TEXT, 0, 0, 0, 0, ConvertDisplayFontSetting, 0, CURRENT),
    // ---- "RGB": 24 keys ----
    SECTION(IDS_SECTION_RGB),
    NUM16(IDS_KEY_EnableBlack, &EnableBlack, 1, -32768, 32767, 0),  // settled: 16-bit switch
    CONVERT(IDS_KEY_Threshhold, Threshhold, VALUE_NUMBER, 1, 1, 0, 100, ConvertThresholdSetting, 0, CURRENT),
    NUM16(IDS_KEY_BlackMax, &BlackMax, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_EnableUCR, &EnableUCR, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_UCRMax, &UCRMax, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_CurveValue, &CurveValue, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_CMYKEnableBlack, &CMYKEnableBlack, 1, -32768, 32767, 0),  // settled: 16-bit switch
    CONVERT(IDS_KEY_CMYKThreshhold, CMYKThreshhold, VALUE_NUMBER, 1, 1, 0, 100, ConvertThresholdSetting, 0, CURRENT),
    NUM16(IDS_KEY_CMYKBlackMax, &CMYKBlackMax, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_CMYKEnableUCR, &CMYKEnableUCR, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_CMYKUCRMax, &CMYKUCRMax, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_CMYKCurveValue, &CMYKCurveValue, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_RGBEnableBalance, &RGBEnableBalance, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_RGBGreyBalance, RGBGreyBalance, 3, -32768, 32767, 0),
    NUM16(IDS_KEY_RGBRedBalance, RGBRedBalance, 2, -32768, 32767, 0),
    NUM16(IDS_KEY_RGBGreenBalance, RGBGreenBalance, 2, -32768, 32767, 0),
    NUM16(IDS_KEY_RGBBlueBalance, RGBBlueBalance, 2, -32768, 32767, 0),
    NUM16(IDS_KEY_CMYKEnableBalance, &CMYKEnableBalance, 1, -32768, 32767, 0),  // settled: 16-bit switch
    NUM16(IDS_KEY_CMYKGreyBalance, CMYKGreyBalance, 3, -32768, 32767, 0),
    NUM16(IDS_KEY_CMYKRedBalance, CMYKRedBalance, 2, -32768, 32767, 0),
    NUM16(IDS_KEY_CMYKGreenBalance, CMYKGreenBalance, 2, -32768, 32767, 0),
    NUM16(IDS_KEY_CMYKBlueBalance, CMYKBlueBalance, 2, -32768, 32767, 0),
    NUM32(IDS_KEY_InkLimit, InkLimit, 2, INT32_MIN, INT32_MAX, 0),
    NUM32(IDS_KEY_InkLimitBlack, InkLimitBlack, 2, INT32_MIN, INT32_MAX, 0),
    // ---- "Marlo Printer": 10 keys ----
    SECTION(IDS_SECTION_MARLO_PRINTER),
    CONVERT(IDS_KEY_MarloModel, &MarloModel, VALUE_NUMBER, 1 | COUNT_32BIT, 1, 906, 11, ConvertChoiceSetting, 0, CURRENT),  // 32-bit cell, as the band path reads it
    NUM32(IDS_KEY_MarloCut, &MarloCut, 1, INT32_MIN, INT32_MAX, 0),  // settled: 32-bit 0/1 as the Marlo page reads it
    CONVERT(IDS_KEY_MarloL40Selections, &gMarloSelections, VALUE_TEXT, 0, 0, 8, 0, ConvertModelSelectionsSetting, 0, CURRENT),
    CONVERT(IDS_KEY_MarloL45Selections, &gMarloSelections, VALUE_TEXT, 0, 0, 9, 0, ConvertModelSelectionsSetting, 0, CURRENT),
    NUM16(IDS_KEY_MarloTestMicroDot, MarloTestMicroDot, 2, -32768, 32767, 0),
    NUM16(IDS_KEY_MarloTestMicroWeave, MarloTestMicroWeave, 2, -32768, 32767, 0),
    CONVERT(IDS_KEY_MarloL40Media, &MarloL40Media, VALUE_NUMBER, 1 | COUNT_32BIT, 1, 4701, 4760, ConvertMediaCodeSetting, 0, CURRENT),
    CONVERT(IDS_KEY_MarloL45Media, &MarloL45Media, VALUE_NUMBER, 1 | COUNT_32BIT, 1, 4701, 4760, ConvertMediaCodeSetting, 0, CURRENT),
    NUM16(IDS_KEY_MarloK60Rotation, &MarloK60Rotation, 1, -32768, 32767, 0),  // settled: 16-bit 0/90/180/270
    NUM32(IDS_KEY_MarloDeadZone, MarloDeadZone, 2, INT32_MIN, INT32_MAX, 0),
    // ---- Sections never stored in a file: section identities of the option dialogs ----
    SECTION(IDS_SECTION_NOVAJET_PRINTER),
    SECTION(IDS_SECTION_HP_PRINTER),
    SECTION(IDS_SECTION_MIMAKI_PRINTER),
    SECTION(IDS_SECTION_TCP_IP),
    SECTION(IDS_SECTION_ROLAND_PRINTER),
    SECTION(IDS_SECTION_LAMBDA_PRINTER),
    SECTION(IDS_SECTION_QUOREL_PRINTER),
    SECTION(IDS_SECTION_WINDOWS),
    SECTION(IDS_SECTION_CONTOURS),
    SECTION(IDS_SECTION_VLN_PRINTER),
    SECTION(IDS_SECTION_CMYKTIFF),
    SECTION(IDS_SECTION_GRIDS),
};
const int gSettingsKeyTableRows = 446;

// The nine stored sections in file order, null-terminated, and their row counts
// (section row included).
SettingsKey* gSettingsSections[SETTINGS_STORED_SECTIONS + 1] = {
    &gSettingsKeyTable[0],
    &gSettingsKeyTable[102],
    &gSettingsKeyTable[106],
    &gSettingsKeyTable[133],
    &gSettingsKeyTable[177],
    &gSettingsKeyTable[329],
    &gSettingsKeyTable[389],
    &gSettingsKeyTable[398],
    &gSettingsKeyTable[423],
    nullptr,
};
const uint16_t gSettingsSectionRowCounts[SETTINGS_STORED_SECTIONS] = {102, 4, 27, 44, 152, 60, 9, 25, 11};
// clang-format on
