// The settings groups of the printer families beside the Marlo printer
// (NovaJet, HP, Mimaki, Roland, Lambda, Quorel, VLN, CMYK TIFF): their working
// copies, the copy routines that move them to and from the active settings
// and, in both directions, recompute the values the drivers read (resolutions,
// mode bits, the Mimaki media of the current model), and the apply step of the
// current family's page when the Printer Settings sheet is confirmed.
//
// These groups are not stored in the settings file: their values start from
// the settings' load-time values and change by printer selection.
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsInternal.h"
#include "dialogs/MarloSetupPage.h"
#include "dialogs/SettingsWork.h"
#include "output/Output.h"
#include "pipeline/WorkerThreads.h"
#include "shell/EnvironmentFiles.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include <string.h>

FamilySettingsWork gFamilySettingsWork;
MimakiMediaRecord gMimakiMedia[3] = {
    {{{4904, 4904}, {2, 2}, {962, 962}, {0, 0}, {0, 0}}}, // JV3-S
    {{{4904, 4904}, {2, 2}, {962, 962}, {0, 0}, {0, 0}}}, // JV3-SP / JV22
    {{{4904, 4904}, {2, 2}, {962, 962}, {0, 0}, {0, 0}}}, // JV4
};

enum {
  CARTRIDGES_LEFT = 1351, CARTRIDGES_BOTH = 1353,
  MIMAKI_JV3 = 957, MIMAKI_SIX_COLOURS = 963, MIMAKI_FIRST_RESOLUTION = 4904,
  ROLAND_MODEL_NIBBLE = 9,
  QUOREL_FIRST_RADIO = 1372,
};

static LoadNote sNovaJetLoaded, sHpLoaded, sMimakiLoaded, sRolandLoaded, sLambdaLoaded, sQuorelLoaded, sVlnLoaded,
    sCmykTiffLoaded;

static void MarkSettingsChanged() {
  gEnvironmentChanged = 1;
  EnableSaveEnvironmentMenuItem(1);
}


// ---- NovaJet, HP, Lambda -------------------------------------------------------------

void ExchangeNovaJetSettings(int load) {
  if (!sNovaJetLoaded.Allows(load)) return;
  NovaJetWork& w = gFamilySettingsWork.nova;
  if (load) {
    if (NovaType != NOVA_CMYK_ONLY && NovaType != NOVA_850C) NovaType = NOVA_850C;
    if (NovaCartridges < CARTRIDGES_LEFT || NovaCartridges > CARTRIDGES_BOTH) NovaCartridges = CARTRIDGES_LEFT;
    if (Nova6Color < INK_COUNT_4 || Nova6Color > INK_COUNT_8) Nova6Color = INK_COUNT_4;
  }
  Exchange(load, NovaType, w.NovaType);
  Exchange(load, NovaAutoCut, w.NovaAutoCut);
  Exchange(load, NovaBiDirection, w.NovaBiDirection);
  Exchange(load, Nova6Color, w.Nova6Color);
  Exchange(load, NovaCartridges, w.NovaCartridges);
}

void ExchangeHpSettings(int load) {
  if (!sHpLoaded.Allows(load)) return;
  HpWork& w = gFamilySettingsWork.hp;
  Exchange(load, HPModel, w.HPModel);
  Exchange(load, HPSpecialPrint, w.HPSpecialPrint);
  Exchange(load, HPBiDirectional, w.HPBiDirectional);
  Exchange(load, HPUVInks, w.HPUVInks);
  Exchange(load, HPPasses, w.HPPasses);
  Exchange(load, HPMicroUnits, w.HPMicroUnits);
  Exchange(load, HPNoCut, w.HPNoCut);
  Exchange(load, HPDoubleWidth, w.HPDoubleWidth);
}

void ExchangeLambdaSettings(int load) {
  if (sLambdaLoaded.Allows(load)) Exchange(load, LambdaPPMFormat, gFamilySettingsWork.LambdaPPMFormat);
}

// ---- Mimaki --------------------------------------------------------------------------

// The Mimaki resolutions. Columns: string id of the row's name, dpi x, y, the
// allowed-passes bits (bit 0: variable-dot mode), availability on the JV3-S,
// JV22 and JV4.
struct MimakiResolutionRow {
  int16_t stringId;
  int16_t dpiX, dpiY;
  uint16_t bits;
  bool models[3];
};
static const MimakiResolutionRow kMimakiResolutions[13] = {
    {4904, 360, 360, 0x4454, {true, true, true}},    // "360 x 360 single dot"
    {4905, 360, 360, 0x4455, {true, true, true}},    // "360 x 360 variable dot"
    {4906, 360, 540, 0x00A8, {true, true, true}},    // "360 x 540 single dot"
    {4907, 360, 540, 0x00A9, {true, true, true}},    // "360 x 540 variable dot"
    {4908, 360, 720, 0x0950, {true, true, true}},    // "360 x 720 single dot"
    {4909, 360, 720, 0x0951, {true, true, true}},    // "360 x 720 variable dot"
    {4910, 720, 720, 0x0950, {true, true, true}},    // "720 x 720 single dot"
    {4911, 720, 720, 0x0951, {true, true, true}},    // "720 x 720 variable dot"
    {4912, 720, 1440, 0x9340, {true, true, false}},  // "720 x 1440 single dot"
    {4913, 720, 1440, 0x9341, {true, true, false}},  // "720 x 1440 variable dot"
    {4914, 1440, 720, 0x0150, {false, false, true}}, // "1440 x 720 single dot"
    {4915, 1440, 720, 0x0151, {false, false, true}}, // "1440 x 720 variable dot"
    {4916, 1440, 1440, 0xA300, {true, true, true}},  // "1440 x 1440 single dot"
};

static int MimakiModelIndex(int model) {
  int index = model - MIMAKI_JV3;
  return index >= 0 && index < 3 ? index : 0;
}

// The values the Mimaki driver reads, from the active media of the current model.
static void DeriveMimakiValues() {
  const MimakiMediaRecord& media = gMimakiMedia[MimakiModelIndex(MimakiModel)];
  const MimakiResolutionRow* row = &kMimakiResolutions[0];
  for (const MimakiResolutionRow& r : kMimakiResolutions)
    if (r.stringId == media.entries[MIMAKI_RESOLUTION][0]) row = &r;
  gMimakiFlags = (row->bits & 1) ? MIMAKI_VARIABLE_DOTS : 0;
  if (media.entries[MIMAKI_COLOURS][0] == MIMAKI_SIX_COLOURS) gMimakiFlags |= MIMAKI_6_COLOURS;
  gMimakiDpiX = row->dpiX;
  gMimakiDpiY = row->dpiY;
  gMimakiDotSelection = row->stringId;
  gMimakiHeadByte = media.entries[MIMAKI_PASSES][0];
  gMimakiUnidirectional = media.entries[MIMAKI_BIDIRECTIONAL][0];
  gMimakiSecondSwitch = media.entries[MIMAKI_CUT][0];
}

void ExchangeMimakiSettings(int load) {
  if (!sMimakiLoaded.Allows(load)) return;
  MimakiWork& w = gFamilySettingsWork.mimaki;
  if (load) {
    w.MimakiModel = MimakiModel;
    for (MimakiMediaRecord& media : gMimakiMedia)
      for (int32_t* entry : media.entries) entry[1] = entry[0];
    for (int i = 0; i < MIMAKI_MEDIA_VALUES; i++) w.media[i] = gMimakiMedia[MimakiModelIndex(MimakiModel)].entries[i][0];
  } else {
    MimakiModel = w.MimakiModel;
    int current = MimakiModelIndex(MimakiModel);
    for (int i = 0; i < MIMAKI_MEDIA_VALUES; i++) gMimakiMedia[current].entries[i][1] = w.media[i];
    for (int m = 0; m < 3; m++)
      for (int32_t* entry : gMimakiMedia[m].entries) {
        if (m != current && entry[1] != entry[0]) MarkSettingsChanged();
        entry[0] = entry[1];
      }
  }
  DeriveMimakiValues();
}

// ---- Roland --------------------------------------------------------------------------

// The FJ-500 modes. Columns: dpi x, y, variable dots.
struct RolandModeRow {
  int16_t dpiX, dpiY;
  bool variable;
};
static const RolandModeRow kFj500Modes[6] = {
    {360, 540, false}, {720, 720, false}, {1080, 1080, false}, // fixed sized dot
    {540, 540, true},  {720, 720, true},  {720, 1440, true},   // variable sized dot
};
// The FJ-740 modes. Columns: dpi x, y, dot type, dot-size index ("S", "M",
// "L"), scan speed, passes per line; odd modes below 8 print variable dots.
struct Roland740Row {
  int16_t dpiX, dpiY, dotType, dotSize, speed, passes;
};
static const Roland740Row kFj740Modes[10] = {
    {360, 720, 1, 2, 1000, 2},  {360, 720, 1, 0, 1000, 2},  // 0 fixed, 1 variable
    {450, 360, 1, 2, 950, 2},   {450, 360, 1, 0, 950, 2},   // 2 fixed, 3 variable
    {720, 720, 4, 2, 1000, 4},  {720, 720, 4, 0, 1000, 4},  // 4 fixed, 5 variable
    {720, 1440, 4, 0, 1000, 4}, {720, 1440, 4, 0, 1000, 4}, // 6 fixed, 7 variable
    {1080, 1080, 4, 1, 1000, 6},                            // 8 fixed
    {1440, 1440, 4, 0, 1000, 8},                            // 9 fixed
};

static int RolandModelIndex(int type) {
  int index = type - ROLAND_FJ500;
  return index >= 0 && index < 3 ? index : 2;
}

static void DeriveRolandValues() {
  int inks = Roland6Color[RolandModelIndex(RolandType)];
  int flags = gRolandFlags & ~(ROLAND_6_COLOURS | ROLAND_8_COLOURS);
  if (inks == INK_COUNT_6) flags |= ROLAND_6_COLOURS;
  if (RolandType == ROLAND_FJ500 && inks == INK_COUNT_8) flags |= ROLAND_8_COLOURS;
  if (RolandType == ROLAND_FJ500) {
    if (RolandMode >= 0 && RolandMode < 6) {
      const RolandModeRow& row = kFj500Modes[RolandMode];
      gRolandDpiX = row.dpiX;
      gRolandDpiY = row.dpiY;
      flags &= ~(ROLAND_VARIABLE_DOTS | ROLAND_MODE_BIT);
      if (row.variable) flags |= ROLAND_VARIABLE_DOTS;
    }
    flags = (flags & ~0xF) | ROLAND_MODEL_NIBBLE;
  } else if (RolandType == ROLAND_FJ740) {
    if (Roland740Mode >= 0 && Roland740Mode < 10) {
      const Roland740Row& row = kFj740Modes[Roland740Mode];
      gRolandDpiX = row.dpiX;
      gRolandDpiY = row.dpiY;
      gRolandDotType = row.dotType;
      gRolandDotSizeIndex = row.dotSize;
      gRolandScanSpeed = row.speed;
      gRolandPassesPerLine = row.passes;
      flags &= ~(ROLAND_VARIABLE_DOTS | ROLAND_MODE_BIT);
      if ((Roland740Mode & 1) && Roland740Mode < 8) flags |= ROLAND_VARIABLE_DOTS;
    }
    flags = (flags & ~0xF) | ROLAND_MODEL_NIBBLE;
  } else {
    gRolandDpiX = (int32_t)gOutputResolution[0];
    gRolandDpiY = (int)gOutputResolution[1];
    flags &= ~(ROLAND_VARIABLE_DOTS | ROLAND_MODE_BIT);
  }
  gRolandFlags = flags;
}

void ExchangeRolandSettings(int load) {
  if (!sRolandLoaded.Allows(load)) return;
  RolandWork& w = gFamilySettingsWork.roland;
  Exchange(load, RolandType, w.RolandType);
  Exchange(load, RolandMode, w.RolandMode);
  Exchange(load, Roland740Mode, w.Roland740Mode);
  for (int i = 0; i < 3; i++) Exchange(load, Roland6Color[i], w.Roland6Color[i]);
  Exchange(load, RolandInkType, w.RolandInkType);
  Exchange(load, RolandBiDirection, w.RolandBiDirection);
  Exchange(load, RolandAutoCut, w.RolandAutoCut);
  Exchange(load, RolandCutDevice, w.RolandCutDevice);
  Exchange(load, RolandSmallDot, w.RolandSmallDot);
  DeriveRolandValues();
}

// ---- Quorel, VLN, CMYK TIFF ------------------------------------------------------------

// The Quorel resolutions by QuorelResolution, and the colour bits by QuorelColors.
static const int16_t kQuorelDpi[3][2] = {{600, 360}, {600, 540}, {600, 720}};
static const int kQuorelColourBits[4] = {0, 1, 2, 4}; // 4, 6, 7, 8 colours

void QuorelResolutionDpi(int resolution, int32_t* x, int32_t* y) {
  int row = resolution >= 0 && resolution < 3 ? resolution : 0;
  *x = kQuorelDpi[row][0];
  *y = kQuorelDpi[row][1];
}

void ExchangeQuorelSettings(int load) {
  if (!sQuorelLoaded.Allows(load)) return;
  QuorelWork& w = gFamilySettingsWork.quorel;
  if (load) {
    if (QuorelColors < 0 || QuorelColors > 3) QuorelColors = 0;
    w.QuorelColors = (int16_t)(QUOREL_FIRST_RADIO + QuorelColors);
  } else {
    int colours = w.QuorelColors - QUOREL_FIRST_RADIO;
    QuorelColors = (int16_t)(colours >= 0 && colours <= 3 ? colours : 0);
  }
  Exchange(load, QuorelResolution, w.QuorelResolution);
  Exchange(load, Quorel4x2Colors, w.Quorel4x2Colors);
  QuorelResolutionDpi(QuorelResolution, &gQuorelDpiX, &gQuorelDpiY);
  gQuorelFlags = (gQuorelFlags & ~0xF) | kQuorelColourBits[QuorelColors];
}

// The VLN resolutions, in the order of the list the operator chooses from.
static const int16_t kVlnDpi[9][2] = {{75, 91},   {91, 75},   {91, 91},   {150, 182}, {182, 150},
                                      {182, 182}, {300, 364}, {364, 300}, {364, 364}};

void ExchangeVlnSettings(int load) {
  if (!sVlnLoaded.Allows(load)) return;
  int32_t& index = gFamilySettingsWork.vlnIndex;
  if (load) {
    index = 0;
    for (int i = 0; i < 9; i++)
      if (kVlnDpi[i][0] == VLNReso[0] && kVlnDpi[i][1] == VLNReso[1]) index = i;
  } else {
    if (index < 0 || index > 8) index = 0;
    VLNReso[0] = kVlnDpi[index][0];
    VLNReso[1] = kVlnDpi[index][1];
  }
}

void ExchangeCmykTiffSettings(int load) {
  if (!sCmykTiffLoaded.Allows(load)) return;
  CmykTiffWork& w = gFamilySettingsWork.cmykTiff;
  Exchange(load, CMYKResolution[0], w.CMYKResolution[0]);
  Exchange(load, CMYKResolution[1], w.CMYKResolution[1]);
  Exchange(load, CMYKIndependentXY, w.CMYKIndependentXY);
  if (!CMYKIndependentXY) CMYKResolution[1] = w.CMYKResolution[1] = CMYKResolution[0];
}

// ---- The family page of the sheet ----------------------------------------------------

// The family pages hold no controls of their own on the General page: their
// working copies already carry what the sheet edited, so applying the page is
// the family's copy routine (the Marlo page first applies its own table).
void ApplyMarloSetupPage(HWND page) {
  switch (gPrinterSettingsWork.Printer) {
  case PRINTER_NOVAJET: ExchangeNovaJetSettings(0); break;
  case PRINTER_MARLO:
    ApplyMarloPageSelections(page);
    break;
  case PRINTER_HP: ExchangeHpSettings(0); break;
  case PRINTER_ROLAND: ExchangeRolandSettings(0); break;
  default: break;
  }
}

void RegisterFamilyExchanges() {
  gDeferredExchanges[EXCHANGE_NOVAJET] = ExchangeNovaJetSettings;
  gDeferredExchanges[EXCHANGE_HP] = ExchangeHpSettings;
  gDeferredExchanges[EXCHANGE_MARLO] = ExchangeMarloSettings;
  gDeferredExchanges[EXCHANGE_MIMAKI] = ExchangeMimakiSettings;
  gDeferredExchanges[EXCHANGE_ROLAND] = ExchangeRolandSettings;
  gDeferredExchanges[EXCHANGE_LAMBDA] = ExchangeLambdaSettings;
  gDeferredExchanges[EXCHANGE_QUOREL] = ExchangeQuorelSettings;
  gDeferredExchanges[EXCHANGE_VLN] = ExchangeVlnSettings;
  gDeferredExchanges[EXCHANGE_CMYKTIFF] = ExchangeCmykTiffSettings;
}
