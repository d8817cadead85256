// The "Spot Color Definitions, Ink Sets, and Separations" sheet: the spot
// colour list edited by name (add, edit, delete, clear, import, spot files),
// the ink set of each ink group with its installed inks, ink order and light
// ink conversions, the separation options and the two spot folders, over one
// binding table and one label table that serve all four pages. Spot colour
// edits and installed ink names act at once; the other settings go through
// working copies applied when the sheet closes with OK (or at the end of the
// running job).
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsInternal.h"
#include "dialogs/SpotColorsInternal.h"
#include "colour/InkChannels.h"
#include "output/Output.h"
#include "shell/EnvironmentFiles.h"
#include "colour/NamedColours.h"
#include "shell/SpotColourFile.h"
#include "colour/SpotColours.h"
#include "layout/Layout.h"
#include "layout/LayoutModel.h"
#include "pipeline/JobFile.h"
#include "pipeline/ReaderServices.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include <commctrl.h>
#include <prsht.h>
#include <stdio.h>
#include <string.h>

enum { kSpotHelpTopic = 110 };

// ---- Working copies ----

struct SpotSheetWork {
  int32_t suffixesAlike;   // gSameSpotForAllSuffixes
  int32_t namedUseLab;     // gUseLabForNamedColors
  int16_t showNames;       // SpotShowNames
  int16_t separations;     // SpotSeparations
  int16_t separationLayouts; // SpotSeparationLayouts
  int16_t lowRes;          // LowResSeparations
  int32_t separationPct;   // SeparationPct, 1/100 %
  int16_t fastSeparations; // FastSeparations
  int16_t ignoreFastSpots; // IgnoreFastSpots
  char spotPath[256];      // SpotPath
  char spotDirectory[256]; // SpotDirectory
  int32_t inkOrders[12][9];     // the Installed...Order settings of ink sets 822..833
  int32_t lightConvert[16][4];  // LightInkConvert
};
static SpotSheetWork sWork;
extern int16_t gInkSetChoice[4], gInkSetChoiceSaved[4];
static bool sWorkLoaded = false;
int16_t gLowResSeparationsInEffect = 0;     // LowResSeparations as the job uses it (0 with fast separations)

void ExchangeSpotColorSettings(int load) {
  if (!load && !sWorkLoaded) return; // never loaded: nothing to apply
  if (load) sWorkLoaded = true;
  Exchange(load, gSameSpotForAllSuffixes, sWork.suffixesAlike);
  Exchange(load, gUseLabForNamedColors, sWork.namedUseLab);
  Exchange(load, SpotShowNames, sWork.showNames);
  Exchange(load, SpotSeparations, sWork.separations);
  Exchange(load, SpotSeparationLayouts, sWork.separationLayouts);
  Exchange(load, LowResSeparations, sWork.lowRes);
  Exchange(load, SeparationPct, sWork.separationPct);
  Exchange(load, FastSeparations, sWork.fastSeparations);
  Exchange(load, IgnoreFastSpots, sWork.ignoreFastSpots);
  if (load) {
    lstrcpynA(sWork.spotPath, SpotPath, sizeof sWork.spotPath);
    lstrcpynA(sWork.spotDirectory, SpotDirectory, sizeof sWork.spotDirectory);
  } else {
    lstrcpynA(SpotPath, sWork.spotPath, sizeof SpotPath);
    lstrcpynA(SpotDirectory, sWork.spotDirectory, sizeof SpotDirectory);
  }
  for (int i = 0; i < 12; ++i)
    if (load) memcpy(sWork.inkOrders[i], kInkOrders[i], sizeof sWork.inkOrders[i]);
    else memcpy(kInkOrders[i], sWork.inkOrders[i], sizeof sWork.inkOrders[i]);
  if (load) memcpy(sWork.lightConvert, LightInkConvert, sizeof sWork.lightConvert);
  else memcpy(LightInkConvert, sWork.lightConvert, sizeof sWork.lightConvert);
  gLowResSeparationsInEffect = FastSeparations ? 0 : LowResSeparations;
  if (!load) {
    SpotColorSet = gInkSetChoiceSaved[1];
    SpotColor7Set = gInkSetChoiceSaved[2];
    SpotColor8Set = gInkSetChoiceSaved[3];
  } else {
    gInkSetChoiceSaved[1] = SpotColorSet, gInkSetChoiceSaved[2] = SpotColor7Set, gInkSetChoiceSaved[3] = SpotColor8Set;
    memcpy(gInkSetChoice, gInkSetChoiceSaved, sizeof gInkSetChoice);
  }
  gActiveInkSets[0] = SpotColorSet;
  gActiveInkSets[1] = SpotColor7Set;
  gActiveInkSets[2] = SpotColor8Set;
  for (int g = 0; g < 3; ++g) SetInkSetChannelNames(gActiveInkSets[g]);
}

static const struct SpotExchangeRegistrar {
  SpotExchangeRegistrar() { gDeferredExchanges[EXCHANGE_SPOT_COLOR] = ExchangeSpotColorSettings; }
} kSpotExchangeRegistrar;

void RefreshSpotTableForInkSet() {
  if (!ColorBlind || !UseAutoSpot) return;
  RestartColorMatching();
}

// ---- The page's own values ----

// What the Spot Color Definitions page keeps between messages; the first row
// of the table points at it.
struct SpotPageContext {
  SpotColor* selected; // the colour shown in the edits and swatches, or null
  HFONT lastFileFont;  // bold copy of the "Last spot file:" font, or null
};
static SpotPageContext sPageContext;
static bool sSheetApplied; // the sheet closed with OK
static int32_t sSpotValues[14]; // 794-807: 8 inks (1/100 %), R, G, B, L*, a*, b* (hundredths)
static int32_t sChecks[2];      // 808, 809 as shown
static int32_t sLabShown[3];    // the L*a*b* values last shown or computed from

static int ComputeSpotFieldsFromLab(HWND page, ControlBinding* row, int phase);
#define EDIT_ROW(id, v, min, max, scale)                                                                   \
  { id, BIND_KIND_EDIT, &v, nullptr, 0, 4, scale, min, max, nullptr, 0, nullptr, 0 }
#define LAB_ROW(id, v, min, max)                                                                           \
  { id, BIND_KIND_EDIT, &v, nullptr, 0, 4, 100, min, max, ComputeSpotFieldsFromLab, 0, nullptr, 0 }
#define CHECK16(id, v, w) { id, BIND_KIND_CHECK, &v, &w, 0, 2, 1, 0, 1, nullptr, 0, nullptr, 0 }
#define CHECK32(id, v, w) { id, BIND_KIND_CHECK, &v, &w, 0, 4, 1, 0, 1, nullptr, 0, nullptr, 0 }
#define TEXT_ROW(id, v, w) { id, BIND_KIND_EDIT, v, w, BIND_TEXT, 0, 1, -1, 256, nullptr, 0, nullptr, 0 }

static int16_t sShowNames, sSeparations, sSeparationLayouts, sFast, sIgnoreFast, sLowRes, sSearch, sOverwrite;
static int32_t sPct;
static char sSpotPathShown[256], sSpotDirectoryShown[256];

// Columns: control, kind, value, working copy, flags, width, scale, minimum, maximum, handler, -, section, key.
static ControlBinding sSpotTable[] = {
    {0, BIND_KIND_TEXT, &sPageContext, nullptr, 0, 0, 0, -1, 0, nullptr, 0, nullptr, 0}, // page context
    EDIT_ROW(794, sSpotValues[0], 0, 10000, 100),
    EDIT_ROW(795, sSpotValues[1], 0, 10000, 100),
    EDIT_ROW(796, sSpotValues[2], 0, 10000, 100),
    EDIT_ROW(797, sSpotValues[3], 0, 10000, 100),
    EDIT_ROW(798, sSpotValues[4], 0, 10000, 100),
    EDIT_ROW(799, sSpotValues[5], 0, 10000, 100),
    EDIT_ROW(800, sSpotValues[6], 0, 10000, 100),
    EDIT_ROW(801, sSpotValues[7], 0, 10000, 100),
    EDIT_ROW(802, sSpotValues[8], 0, 255, 1),
    EDIT_ROW(803, sSpotValues[9], 0, 255, 1),
    EDIT_ROW(804, sSpotValues[10], 0, 255, 1),
    LAB_ROW(805, sSpotValues[11], 0, 10000),
    LAB_ROW(806, sSpotValues[12], -12800, 12700),
    LAB_ROW(807, sSpotValues[13], -12800, 12700),
    CHECK32(808, sChecks[0], sWork.suffixesAlike),
    CHECK32(809, sChecks[1], sWork.namedUseLab),
    CHECK16(818, sOverwrite, SpotOverwrite),
    CHECK16(819, sShowNames, sWork.showNames),
    {865, BIND_KIND_CHECK, &sFast, &sWork.fastSeparations, 0, 2, 1, 0, 1, SeparationOptionsHandler, 0, nullptr, 0},
    {863, BIND_KIND_CHECK, &sSeparations, &sWork.separations, 0, 2, 1, 0, 1, SpotSeparationsHandler, 0, nullptr, 0},
    CHECK16(864, sSeparationLayouts, sWork.separationLayouts),
    CHECK16(866, sIgnoreFast, sWork.ignoreFastSpots),
    {867, BIND_KIND_CHECK, &sLowRes, &sWork.lowRes, 0, 2, 1, 0, 1, SeparationOptionsHandler, 0, nullptr, 0},
    {868, BIND_KIND_EDIT, &sPct, &sWork.separationPct, 0, 4, 100, 500, 10000, nullptr, 0, nullptr, 0},
    CHECK16(820, sSearch, SpotSearch),
    TEXT_ROW(871, sSpotPathShown, sWork.spotPath),
    TEXT_ROW(873, sSpotDirectoryShown, sWork.spotDirectory),
};
static const int kSpotRows = sizeof sSpotTable / sizeof sSpotTable[0];

// ---- Labels ----

static const DialogLabel kSpotSheetLabels[] = {
    {LABEL_CONTROL, 0, 7700, IDS_SPOT_LABEL_FIRST + 0},  // Spot Color Name
    {LABEL_CONTROL, 0, 7701, IDS_SPOT_LABEL_FIRST + 1},  // CMYK (0.00% - 100.00%)
    {LABEL_CONTROL, 0, 7702, IDS_SPOT_LABEL_FIRST + 2},  // Extra installed inks
    {LABEL_CONTROL, 0, 7703, IDS_SPOT_LABEL_FIRST + 3},  // RGB spot color values
    {LABEL_CONTROL, 0, 7704, IDS_SPOT_LABEL_FIRST + 4},  // L*a*b* values
    {LABEL_CONTROL, 0, 7705, IDS_SPOT_LABEL_FIRST + 5},  // Last spot file:
    {LABEL_CONTROL, 0, 808, IDS_SPOT_LABEL_FIRST + 6},
    {LABEL_CONTROL, 0, 809, IDS_SPOT_LABEL_FIRST + 7},
    {LABEL_CONTROL, 0, 818, IDS_SPOT_LABEL_FIRST + 8},
    {LABEL_CONTROL, 0, 819, IDS_SPOT_LABEL_FIRST + 9},
    {LABEL_CONTROL, 0, 811, IDS_SPOT_LABEL_FIRST + 10}, // Add
    {LABEL_CONTROL, 0, 812, IDS_SPOT_LABEL_FIRST + 11}, // Edit
    {LABEL_CONTROL, 0, 813, IDS_SPOT_LABEL_FIRST + 12}, // Del
    {LABEL_CONTROL, 0, 878, IDS_SPOT_LABEL_FIRST + 13}, // Clear all spot colors
    {LABEL_CONTROL, 0, 859, IDS_SPOT_LABEL_FIRST + 14}, // Import
    {LABEL_CONTROL, 0, 860, IDS_SPOT_LABEL_FIRST + 15}, // Import from PS
    {LABEL_CONTROL, 0, 861, IDS_SPOT_LABEL_FIRST + 16}, // Select Spot File
    {LABEL_CONTROL, 0, 862, IDS_SPOT_LABEL_FIRST + 17}, // Save Spot File
    {LABEL_CONTROL, 0, 877, IDS_SPOT_LABEL_FIRST + 18}, // Clear Last Spot File
    {LABEL_CONTROL, 0, 857, IDS_SPOT_LABEL_FIRST + 19}, // CMYK
    {LABEL_CONTROL, 0, 858, IDS_SPOT_LABEL_FIRST + 20}, // RGB
    {LABEL_CONTROL, 0, 7710, IDS_SPOT_LABEL_FIRST + 21}, // Cyan
    {LABEL_CONTROL, 0, 7711, IDS_SPOT_LABEL_FIRST + 22},
    {LABEL_CONTROL, 0, 7712, IDS_SPOT_LABEL_FIRST + 23},
    {LABEL_CONTROL, 0, 7713, IDS_SPOT_LABEL_FIRST + 24},
    {LABEL_CONTROL, 0, 7714, IDS_SPOT_LABEL_FIRST + 25}, // Ink 5
    {LABEL_CONTROL, 0, 7715, IDS_SPOT_LABEL_FIRST + 26},
    {LABEL_CONTROL, 0, 7716, IDS_SPOT_LABEL_FIRST + 27},
    {LABEL_CONTROL, 0, 7717, IDS_SPOT_LABEL_FIRST + 28},
    {LABEL_CONTROL, 0, 7718, IDS_SPOT_LABEL_FIRST + 29}, // Red
    {LABEL_CONTROL, 0, 7719, IDS_SPOT_LABEL_FIRST + 30},
    {LABEL_CONTROL, 0, 7720, IDS_SPOT_LABEL_FIRST + 31},
    {LABEL_CONTROL, 0, 7721, IDS_SPOT_LABEL_FIRST + 32}, // L*
    {LABEL_CONTROL, 0, 7722, IDS_SPOT_LABEL_FIRST + 33},
    {LABEL_CONTROL, 0, 7723, IDS_SPOT_LABEL_FIRST + 34},
    {LABEL_CONTROL, 0, 7730, IDS_SPOT_LABEL_FIRST + 35}, // Specify current ink set and installed inks
    {LABEL_CONTROL, 0, 7731, IDS_SPOT_LABEL_FIRST + 36}, // Defined Spot Colors
    {LABEL_CONTROL, 0, 7732, IDS_SPOT_LABEL_FIRST + 37}, // Installed Inks
    {LABEL_CONTROL, 0, 7733, IDS_SPOT_LABEL_FIRST + 38}, // Reorder inks for output to printer
    {LABEL_CONTROL, 0, 7734, IDS_SPOT_LABEL_FIRST + 39}, // Light Ink Conversions
    {LABEL_CONTROL, 0, 7735, IDS_SPOT_LABEL_FIRST + 40}, // Light Ink Name:
    {LABEL_CONTROL, 0, 7736, IDS_SPOT_LABEL_FIRST + 41}, // Converted From:
    {LABEL_CONTROL, 0, 863, IDS_SPOT_LABEL_FIRST + 42},  // Print separations
    {LABEL_CONTROL, 0, 864, IDS_SPOT_LABEL_FIRST + 43},
    {LABEL_CONTROL, 0, 865, IDS_SPOT_LABEL_FIRST + 44},
    {LABEL_CONTROL, 0, 7751, IDS_SPOT_LABEL_FIRST + 45},
    {LABEL_CONTROL, 0, 7752, IDS_SPOT_LABEL_FIRST + 46},
    {LABEL_CONTROL, 0, 867, IDS_SPOT_LABEL_FIRST + 47},
    {LABEL_CONTROL, 0, 820, IDS_SPOT_LABEL_FIRST + 48},
    {LABEL_CONTROL, 0, 7760, IDS_SPOT_LABEL_FIRST + 49},
    {LABEL_CONTROL, 0, 7761, IDS_SPOT_LABEL_FIRST + 50},
    {LABEL_CONTROL, 0, 7762, IDS_SPOT_LABEL_FIRST + 51},
    {LABEL_CONTROL, 0, 872, IDS_LABEL_FIND},
    {LABEL_CONTROL, 0, 874, IDS_LABEL_FIND},
    {LABEL_CONTROL, 0, 814, IDS_SPOT_LABEL_FIRST + 52}, // ->
    {LABEL_CONTROL, 0, 817, IDS_SPOT_LABEL_FIRST + 53}, // Delete
    {LABEL_CONTROL, 0, 838, IDS_SPOT_LABEL_FIRST + 54}, // Reset
    {LABEL_CONTROL, 0, 840, IDS_SPOT_LABEL_FIRST + 55}, // Enable reordering of inks
    {LABEL_CONTROL, 0, 866, IDS_SPOT_LABEL_FIRST + 56}, // Ignore spot colors with fast separations
    {LABEL_CONTROL, 0, 791, IDS_SPOT_LABEL_FIRST + 58},  // 6 Color
    {LABEL_CONTROL, 0, 792, IDS_SPOT_LABEL_FIRST + 59},
    {LABEL_CONTROL, 0, 793, IDS_SPOT_LABEL_FIRST + 60},
    {LABEL_CONTROL, 0, 7740, IDS_SPOT_LABEL_FIRST + 61}, // 1st:
    {LABEL_CONTROL, 0, 7741, IDS_SPOT_LABEL_FIRST + 62},
    {LABEL_CONTROL, 0, 7742, IDS_SPOT_LABEL_FIRST + 63},
    {LABEL_CONTROL, 0, 7743, IDS_SPOT_LABEL_FIRST + 64},
    {LABEL_CONTROL, 0, 7744, IDS_SPOT_LABEL_FIRST + 65},
    {LABEL_CONTROL, 0, 7745, IDS_SPOT_LABEL_FIRST + 66},
    {LABEL_CONTROL, 0, 7746, IDS_SPOT_LABEL_FIRST + 67},
    {LABEL_CONTROL, 0, 7747, IDS_SPOT_LABEL_FIRST + 68},
};
static const int kSpotLabelCount = sizeof kSpotSheetLabels / sizeof kSpotSheetLabels[0];

// ---- The spot name combo ----

static SpotPageContext* PageContext() { return (SpotPageContext*)sSpotTable[0].value; }

// The combo lists the spot colour list from its first listed node, gSpotColorCount names.
static void FillSpotNameList(HWND combo) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  int listed = 0;
  char text[256];
  for (SpotColor* c = FirstListedSpotColor(); c && listed < gSpotColorCount; c = NextSpotColor(c)) {
    if (!c->nameAtom || (c->flags & SPOT_PINNED) || !GetSpotColorName(c, text, sizeof text)) continue;
    SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)text);
    ++listed;
  }
}

void RefreshSpotNameCombo(HWND page, const char* name, bool refill) {
  HWND combo = GetDlgItem(page, IDC_SPOT_NAME_COMBO);
  if (!combo) return;
  if (refill) FillSpotNameList(combo);
  int index = name && name[0] ? (int)SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name) : 0;
  if (index < 0 || index >= gSpotColorCount) index = 0;
  SendMessageA(combo, CB_SETCURSEL, (WPARAM)index, 0);
  char selected[256] = "";
  GetWindowTextA(combo, selected, sizeof selected);
  SpotPageContext* context = PageContext();
  context->selected = GetSpotColorAt(FindSpotColor(selected, 0));
  for (int32_t& v : sSpotValues) v = 0;
  if (SpotColor* c = context->selected) {
    for (int i = 0; i < 8; ++i) sSpotValues[i] = c->inks[i];
    for (int i = 0; i < 3; ++i) sSpotValues[8 + i] = c->display[i], sSpotValues[11 + i] = c->lab[i];
  }
  memcpy(sLabShown, &sSpotValues[11], sizeof sLabShown);
  for (int i = 0; i < 14; ++i) ShowEditControlById(page, 794 + i, sSpotTable, kSpotRows, 0);
  InvalidateRect(GetDlgItem(page, IDC_SPOT_SWATCH_CMYK), nullptr, TRUE);
  InvalidateRect(GetDlgItem(page, IDC_SPOT_SWATCH_RGB), nullptr, TRUE);
}

// After an L*a*b* edit was read back: the inks and the display colour that
// the current output gives those values.
static int ComputeSpotFieldsFromLab(HWND page, ControlBinding*, int phase) {
  // Only a changed value computes: the rows are also read back on OK.
  if (phase != 1 || !memcmp(sLabShown, &sSpotValues[11], sizeof sLabShown)) return 1;
  memcpy(sLabShown, &sSpotValues[11], sizeof sLabShown);
  if (!IsColorMatchingActive()) RefreshSpotTableForInkSet();
  if (!CheckSpotColorConversion(1)) return 1;
  SpotColor scratch = {};
  for (int i = 0; i < 3; ++i) scratch.lab[i] = sSpotValues[11 + i];
  if (!ComputeSpotColorValues(&scratch)) return 1;
  for (int i = 0; i < 8; ++i) sSpotValues[i] = scratch.inks[i];
  for (int i = 0; i < 3; ++i) sSpotValues[8 + i] = scratch.display[i];
  for (int i = 0; i < 11; ++i) ShowEditControlById(page, 794 + i, sSpotTable, kSpotRows, 0);
  return 1;
}

static void ReadTypedName(HWND page, char* name, int size) {
  GetDlgItemTextA(page, IDC_SPOT_NAME_COMBO, name, size);
  TrimSpaces(name);
}

// ---- Add, Edit, Del ----

static void ReadSpotEdits(HWND page) {
  for (int i = 0; i < 14; ++i)
    if (ControlBinding* row = FindBindingRow(sSpotTable, kSpotRows, 794 + i)) ReadEditControl(page, row);
}

static void StoreInk(SpotColor* c, int i, int32_t amount) {
  c->inks[i] = (int16_t)amount;
  c->device[i] = (uint8_t)DivideRounded(amount * 255 / 100, 100);
}

static void DropInstalledInkNamed(HWND page, const char* name);

// 1 when the list changed; a refused operation beeps.
static int EditSpotColorDefinition(HWND page, int command) {
  ReadSpotEdits(page);
  char typed[256];
  ReadTypedName(page, typed, sizeof typed);
  // The selected item is the colour last chosen in the list (typing a name
  // leaves it selected).
  char selectedName[256] = "";
  GetSpotColorName(PageContext()->selected, selectedName, sizeof selectedName);
  int selectedPosition = selectedName[0] ? FindSpotColor(selectedName, 0) : -1;
  int selectedItem = selectedPosition;
  int typedPosition = typed[0] ? FindSpotColor(typed, 0) : -1;
  SpotColor* typedColour = GetSpotColorAt(typedPosition);
  if (typedColour && (typedColour->flags & SPOT_PINNED)) {
    ReleaseAtom(typedColour->nameAtom, 0); // the pinned definition is dropped
    typedColour->nameAtom = 0;
    typedPosition = -1;
  }
  bool isNew = typedPosition < 0;
  bool refused = !typed[0] || (command == IDC_SPOT_DELETE && isNew) || (command == IDC_SPOT_ADD && !isNew) ||
                 (command == IDC_SPOT_EDIT && selectedItem < 0) ||
                 (command != IDC_SPOT_ADD && !isNew && typedPosition != selectedPosition);
  if (refused) {
    MessageBeep((UINT)-1);
    return 0;
  }
  SpotColorSpec spec = {};
  for (int i = 0; i < 8; ++i) spec.inks[i] = sSpotValues[i];
  for (int i = 0; i < 3; ++i) spec.display[i] = sSpotValues[8 + i], spec.lab[i] = sSpotValues[11 + i];
  const char* select = typed;
  if (command == IDC_SPOT_ADD) {
    if (!AddSpotColor(&spec, typed)) return 0;
    ++gSpotColorCount;
  } else if (command == IDC_SPOT_EDIT) {
    SpotColor* c = GetSpotColorAt(selectedPosition);
    if (!c) return 0;
    if (isNew) {
      ATOM atom = AddAtomA(typed);
      if (!atom) return 0;
      ReleaseAtom(c->nameAtom, 0);
      c->nameAtom = atom;
      DropInstalledInkNamed(page, selectedName);
    }
    bool changed = false;
    for (int i = 0; i < 8; ++i)
      if (c->inks[i] != spec.inks[i]) StoreInk(c, i, spec.inks[i]), changed = true;
    if (changed && (c->flags & SPOT_CURVES_BUILT)) BuildSpotTintCurves(c);
    for (int i = 0; i < 3; ++i) c->display[i] = (int16_t)spec.display[i], c->lab[i] = spec.lab[i];
  } else {
    SpotColor* c = GetSpotColorAt(typedPosition);
    ReleaseAtom(c->nameAtom, 0);
    c->nameAtom = 0;
    --gSpotColorCount;
    select = nullptr;
    DropInstalledInkNamed(page, typed);
  }
  RefreshSpotNameCombo(page, select, true);
  return 1;
}

// The typed name and values are kept when the sheet closes without Add or Edit.
void AddOrEditTypedSpotColor(HWND page) {
  char typed[256];
  ReadTypedName(page, typed, sizeof typed);
  if (!typed[0]) return;
  SpotColor* known = GetSpotColorAt(FindSpotColor(typed, 0));
  EditSpotColorDefinition(page, known && !(known->flags & SPOT_PINNED) ? IDC_SPOT_EDIT : IDC_SPOT_ADD);
}

static void ClearAllSpotColors(HWND page) {
  SendDlgItemMessageA(page, IDC_SPOT_NAME_COMBO, CB_RESETCONTENT, 0, 0);
  for (int32_t& v : sSpotValues) v = 0;
  memset(sLabShown, 0, sizeof sLabShown);
  for (int i = 0; i < 14; ++i) ShowEditControlById(page, 794 + i, sSpotTable, kSpotRows, 0);
  PageContext()->selected = nullptr;
  FreeSpotColors(1);
}

static void ShowLastSpotFile(HWND page) {
  char text[260];
  snprintf(text, sizeof text, "\"%s\"", LastSpotColorFile);
  SetDlgItemTextA(page, IDC_SPOT_LAST_FILE, text);
}

static void SelectOrSaveSpotFile(HWND page, int command) {
  static char folder[256] = "";
  if (!folder[0] || !FolderExists(folder)) {
    lstrcpynA(folder, SpotPath[0] ? SpotPath : gProgramDir, sizeof folder);
    if (!FolderExists(folder)) ReduceToFolder(folder);
  }
  char path[2048] = "", name[256] = "Spots";
  bool select = command == IDC_SPOT_SELECT_FILE;
  int flags = select ? FILEDLG_OPEN | FILEDLG_KEEP_FOLDER | FILEDLG_SPT : FILEDLG_CONVERT_AS_2 | FILEDLG_KEEP_FOLDER | FILEDLG_SPT;
  if (!ShowFileDialog(page, path, name, folder, nullptr, flags)) return;
  if (select) {
    if (!LoadSpotColorFile(path, 0)) return;
    EnsureInstalledInkSpotColors(4);
    RefreshSpotNameCombo(page, nullptr, true);
    CheckDlgButton(page, IDC_SPOT_NAMED_USE_LAB, gUseLabForNamedColors ? BST_CHECKED : BST_UNCHECKED);
  } else {
    int32_t saved = gUseLabForNamedColors;
    gUseLabForNamedColors = IsDlgButtonChecked(page, IDC_SPOT_NAMED_USE_LAB) == BST_CHECKED;
    LoadOrSaveSpotColorFile(path, 1);
    gUseLabForNamedColors = saved;
  }
  lstrcpynA(LastSpotColorFile, GetFileNamePart(path), sizeof LastSpotColorFile);
  ShowLastSpotFile(page);
}


// ---- Ink Sets page ----

int16_t gInkSetChoice[4] = {791, 822, 831, 825}; // radio of the group shown, then the set chosen per group
int16_t gInkSetChoiceSaved[4] = {791, 822, 831, 825};

// The groups the page shows: radio, first ink set id, sets, installed-ink limit.
struct InkSetGroupRow {
  int radio;
  int group; // ink channel group (colour/InkChannels.h)
  int firstSet, setCount, inkLimit;
};
static const InkSetGroupRow kInkGroups[3] = {
    {791, 0, 822, 3, 6}, // 6-colour
    {792, 1, 831, 3, 7}, // 7-colour
    {793, 2, 825, 6, 8}, // 8-colour
};
// Channels of a set that Delete keeps (the process inks, the Hexachrome inks).
static int ProtectedChannels(int set) {
  switch (set) {
  case 823: return 8;
  case 825: return 6;
  case 824:
  case 830:
  case 833: return 0;
  default: return 4;
  }
}

static const InkSetGroupRow& ShownGroup() {
  for (const InkSetGroupRow& g : kInkGroups)
    if (g.radio == gInkSetChoice[0]) return g;
  return kInkGroups[0];
}
static int ChosenSet(const InkSetGroupRow& g) { return gInkSetChoice[1 + (&g - kInkGroups)]; }
static int32_t* WorkOrder(int set) { return sWork.inkOrders[set - 822]; }
static int32_t* WorkLight(int set) { return sWork.lightConvert[set - 822]; }

static void FillCombo(HWND page, int id, const char* const* names, int count, int selected) {
  HWND combo = GetDlgItem(page, id);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < count; ++i) SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)(names[i] ? names[i] : ""));
  SendMessageA(combo, CB_SETCURSEL, (WPARAM)(selected >= 0 && selected < count ? selected : -1), 0);
}

static void ShowInkSetControls(HWND page, int set) {
  const InkSetGroupRow& g = ShownGroup();
  SetInkSetChannelNames(set);
  EnsureInstalledInkSpotColors(g.group);
  int count = gInstalledInkCounts[g.group];
  const char* const* names = gInkChannelNames[g.group];
  FillCombo(page, 815, names, count, 0);
  const int32_t* order = WorkOrder(set);
  CheckDlgButton(page, 840, order[8] ? BST_CHECKED : BST_UNCHECKED);
  for (int c = 0; c < 8; ++c) {
    if (c < count) FillCombo(page, 841 + c, names, count, order[c] < count ? order[c] : c);
    else FillCombo(page, 841 + c, nullptr, 0, -1);
    EnableWindow(GetDlgItem(page, 841 + c), order[8] != 0 && c < count);
  }
  char process[4][32];
  const char* processNames[4];
  for (int i = 0; i < 4; ++i) {
    LoadStringA(gResourceInstance, IDS_SPOT_LABEL_FIRST + 21 + i, process[i], sizeof process[i]);
    processNames[i] = process[i];
  }
  const int32_t* light = WorkLight(set);
  int row = 0;
  for (int k = 0; k < 4; ++k) {
    if (light[k] == -1) continue;
    const char* name = gInkChannelNames[g.group][4 + k];
    char none[32];
    LoadStringA(gResourceInstance, IDS_SPOT_LABEL_FIRST + 57, none, sizeof none);
    SetDlgItemTextA(page, 849 + row, name ? name : none);
    FillCombo(page, 853 + row, processNames, 4, light[k]);
    EnableWindow(GetDlgItem(page, 853 + row), TRUE);
    ++row;
  }
  for (; row < 4; ++row) {
    SetDlgItemTextA(page, 849 + row, "");
    FillCombo(page, 853 + row, nullptr, 0, -1);
    EnableWindow(GetDlgItem(page, 853 + row), FALSE);
  }
}

// Two channels in the same output position: the set's order is reloaded.
static void CheckInkOrder(HWND page, int set) {
  int count = gInstalledInkCounts[InkSetGroup(set)];
  int32_t* order = WorkOrder(set);
  for (int a = 0; a < count; ++a)
    for (int b = a + 1; b < count; ++b)
      if (order[a] == order[b]) {
        memcpy(order, kInkOrders[set - 822], sizeof(int32_t) * 9);
        ShowMessageBox(gResourceInstance, page, IDS_INVALID_INK_ORDER, IDS_CAPTION_ERROR, nullptr,
                       MB_OK | MB_ICONWARNING);
        return;
      }
}

static void ShowInkGroup(HWND page) {
  const InkSetGroupRow& g = ShownGroup();
  CheckRadioButton(page, 791, 793, g.radio);
  char names[6][128];
  const char* items[6];
  for (int i = 0; i < g.setCount; ++i) {
    LoadStringA(gResourceInstance, (UINT)(g.firstSet + i), names[i], sizeof names[i]);
    items[i] = names[i];
  }
  int chosen = ChosenSet(g) - g.firstSet;
  FillCombo(page, IDC_INK_SET_COMBO, items, g.setCount, chosen >= 0 && chosen < g.setCount ? chosen : 0);
  ShowInkSetControls(page, g.firstSet + (chosen >= 0 && chosen < g.setCount ? chosen : 0));
}

static int ShownSet(HWND page) {
  const InkSetGroupRow& g = ShownGroup();
  int index = (int)SendDlgItemMessageA(page, IDC_INK_SET_COMBO, CB_GETCURSEL, 0, 0);
  return g.firstSet + (index >= 0 && index < g.setCount ? index : 0);
}

static void OnInkSetsActivate(HWND page) {
  memcpy(gInkSetChoice, gInkSetChoiceSaved, sizeof gInkSetChoice);
  int32_t extended = 0, seven = 0, eight = 0, alternative = 0;
  QueryInkSetGroup(&extended, &seven, &eight, &alternative, 0);
  gInkSetChoice[0] = (int16_t)(eight ? 793 : seven ? 792 : 791);
  FillSpotNameList(GetDlgItem(page, 875));
  ShowInkGroup(page);
}

static void OnInkSetsLeave(HWND page) {
  int set = ShownSet(page);
  CheckInkOrder(page, set);
  gInkSetChoice[1 + (&ShownGroup() - kInkGroups)] = (int16_t)set;
  memcpy(gInkSetChoiceSaved, gInkSetChoice, sizeof gInkSetChoice);
}

// The later names move up one slot, the last slot is emptied.
static void RemoveSettingText(char* texts[8], int slots, int channel) {
  for (int c = channel; c + 1 < slots; ++c) lstrcpynA(texts[c], texts[c + 1], 64);
  if (slots > 0) texts[slots - 1][0] = 0;
}

// A spot colour deleted or renamed on the spot page that is an installed ink
// of a group's chosen set stops being one there too.
static void DropInstalledInkNamed(HWND page, const char* name) {
  if (!name || !name[0]) return;
  for (int g = 0; g < 3; ++g) {
    int set = gInkSetChoiceSaved[1 + g];
    char* texts[8];
    int slots = InkSetSettingTexts(set, texts);
    for (int c = ProtectedChannels(set); c < slots; ++c) {
      if (lstrcmpiA(texts[c], name) != 0) continue;
      RemoveSettingText(texts, slots, c);
      SetInkSetChannelNames(set);
      EnsureInstalledInkSpotColors(kInkGroups[g].group);
      gEnvironmentChanged = 1;
      EnableSaveEnvironmentMenuItem(1);
      ShowMessageBox(gResourceInstance, page, IDS_DELETING_INSTALLED_INK, IDS_CAPTION_SPOT_COLORS, name,
                     MB_OK | MB_ICONINFORMATION);
      return;
    }
  }
}

// Add (816) or Delete (817) an installed ink of the shown set; a refusal beeps.
static void EditInstalledInks(HWND page, int command) {
  const InkSetGroupRow& g = ShownGroup();
  int set = ShownSet(page);
  char name[256];
  GetDlgItemTextA(page, 815, name, sizeof name);
  TrimSpaces(name);
  int count = gInstalledInkCounts[g.group];
  int channel = -1;
  for (int c = 0; c < count; ++c)
    if (gInkChannelNames[g.group][c] && lstrcmpiA(gInkChannelNames[g.group][c], name) == 0) channel = c;
  char* texts[8];
  int slots = InkSetSettingTexts(set, texts);
  if (command == 816) {
    if (!name[0] || channel >= 0 || set == 823 || FindSpotColor(name, 0) < 0) return (void)MessageBeep((UINT)-1);
    if (count >= g.inkLimit || count >= slots) {
      gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
      ReportJobError(IDS_TOO_MANY_INKS, IDS_CAPTION_SPOT_COLORS, 1, 0);
      SendDlgItemMessageA(page, 815, CB_SETCURSEL, 0, 0);
      return;
    }
    lstrcpynA(texts[count], name, 64);
  } else {
    if (channel < 0 || channel < ProtectedChannels(set)) return (void)MessageBeep((UINT)-1);
    RemoveSettingText(texts, slots, channel);
  }
  ShowInkSetControls(page, set);
  gEnvironmentChanged = 1;
  EnableSaveEnvironmentMenuItem(1);
}

static void ResetInkSet(HWND page) {
  int set = ShownSet(page);
  char* texts[8];
  int slots = InkSetSettingTexts(set, texts);
  const InkSetDefaults& row = gInkSetDefaults[InkSetDefaultsRow(set)];
  for (int c = 0; c < slots; ++c) {
    texts[c][0] = 0;
    if (row.nameIds[c] && LoadStringA(gResourceInstance, (UINT)row.nameIds[c], texts[c], 64) > 0)
      SetFirstLetterCase(texts[c], 1, 1);
  }
  memcpy(LightInkConvert[set - 822], LightInkConvertDefault[set - 822], sizeof LightInkConvert[0]);
  memcpy(WorkLight(set), LightInkConvertDefault[set - 822], sizeof LightInkConvert[0]);
  static const int32_t kDefaultOrder[8] = {3, 0, 1, 2, 4, 5, 6, 7};
  static const int32_t k825Order[8] = {3, 0, 1, 2, 6, 7, 4, 5}, k832Order[8] = {3, 0, 1, 2, 5, 6, 4, 7};
  memcpy(WorkOrder(set), set == 825 ? k825Order : set == 832 ? k832Order : kDefaultOrder, sizeof kDefaultOrder);
  ShowInkSetControls(page, set);
  gEnvironmentChanged = 1;
  EnableSaveEnvironmentMenuItem(1);
}

static INT_PTR OnInkSetsCommand(HWND page, WPARAM wParam) {
  int id = LOWORD(wParam), code = HIWORD(wParam);
  int set = ShownSet(page);
  if (code == BN_CLICKED && id >= 791 && id <= 793) {
    gInkSetChoice[1 + (&ShownGroup() - kInkGroups)] = (int16_t)set;
    gInkSetChoice[0] = (int16_t)id;
    ShowInkGroup(page);
  } else if (id == IDC_INK_SET_COMBO && code == CBN_SELCHANGE) {
    CheckInkOrder(page, set);
    gInkSetChoice[1 + (&ShownGroup() - kInkGroups)] = (int16_t)set;
    ShowInkSetControls(page, set);
  } else if (code == BN_CLICKED && id == 840) {
    WorkOrder(set)[8] = IsDlgButtonChecked(page, 840) == BST_CHECKED;
    ShowInkSetControls(page, set);
  } else if (id >= 841 && id <= 848 && code == CBN_SELCHANGE) {
    WorkOrder(set)[id - 841] = (int32_t)SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0);
  } else if (id >= 853 && id <= 856 && code == CBN_SELCHANGE) {
    int32_t* light = WorkLight(set);
    for (int k = 0, row = 0; k < 4; ++k) // the k-th enabled row is the k-th entry that is not -1
      if (light[k] != -1 && row++ == id - 853) light[k] = (int32_t)SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0);
  } else if (code == BN_CLICKED && id == 814) {
    char name[256] = "";
    GetDlgItemTextA(page, 875, name, sizeof name);
    SetDlgItemTextA(page, 815, name);
    EditInstalledInks(page, 816);
  } else if (code == BN_CLICKED && (id == 816 || id == 817)) {
    EditInstalledInks(page, id);
  } else if (code == BN_CLICKED && id == 838) {
    ResetInkSet(page);
  } else {
    return FALSE;
  }
  return TRUE;
}

// ---- Pages ----

// The list changers that the job and spooler threads would see half done.
static const int kRunLockedControls[] = {IDC_SPOT_ADD,         IDC_SPOT_EDIT,       IDC_SPOT_DELETE,
                                         IDC_SPOT_OVERWRITE,   IDC_SPOT_CLEAR_ALL,  IDC_SPOT_IMPORT,
                                         IDC_SPOT_IMPORT_PS,   IDC_SPOT_SELECT_FILE};

static void DisableWhileRunning(HWND page, const int* ids, int count) {
  if (!ProcessingRuns()) return;
  for (int i = 0; i < count; ++i) EnableWindow(GetDlgItem(page, ids[i]), FALSE);
}

static void InitSpotDefinitionsPage(HWND page) {
  BeginTableDialog(page, kSpotHelpTopic, kSpotSheetLabels, kSpotLabelCount, sSpotTable, kSpotRows, 1);
  sSpotTable[0].value = &sPageContext;
  sPageContext = SpotPageContext{};
  HFONT font = (HFONT)SendDlgItemMessageA(page, 7705, WM_GETFONT, 0, 0);
  LOGFONTA face = {};
  if (font && GetObjectA(font, sizeof face, &face)) {
    face.lfWeight = 900;
    sPageContext.lastFileFont = CreateFontIndirectA(&face);
    SendDlgItemMessageA(page, 7705, WM_SETFONT, (WPARAM)sPageContext.lastFileFont, FALSE);
  }
  ShowTableDialog(page, sSpotTable, kSpotRows);
  RefreshSpotNameCombo(page, nullptr, true);
  ShowLastSpotFile(page);
  SetFocus(GetDlgItem(page, IDC_SPOT_NAME_COMBO));
  DisableWhileRunning(page, kRunLockedControls, sizeof kRunLockedControls / sizeof kRunLockedControls[0]);
  EnableWindow(GetDlgItem(page, IDC_INK_SET_COMBO), !ProcessingRuns());
}

// The CMYK swatch of a colour that uses extra inks: each extra channel (5th
// to 8th) whose ink name (names, count named channels) is itself a defined
// spot colour adds that colour's process inks, scaled by the amount of the
// extra ink, so a recipe of process and spot inks shows near its printed
// colour. Each sum stops at 255.
void FoldExtraInksIntoSwatch(const SpotColor* colour, const char (*names)[64], int count, uint8_t cmyk[4]) {
  for (int k = 0; k < 4; k++) cmyk[k] = colour->device[k];
  for (int channel = 4; channel < 8 && channel < count; channel++) {
    int amount = colour->inks[channel];
    if (amount <= 0 || !names[channel][0]) continue;
    int position = FindSpotColor(names[channel], 0);
    const SpotColor* ink = position >= 0 ? GetSpotColorAt(position) : nullptr;
    if (!ink || ink == colour) continue;
    for (int k = 0; k < 4; k++) {
      int sum = cmyk[k] + DivideRounded(ink->device[k] * amount / 100, 100);
      cmyk[k] = (uint8_t)(sum > 255 ? 255 : sum);
    }
  }
}

static void DrawSpotSwatch(const DRAWITEMSTRUCT* item) {
  SpotColor* c = PageContext()->selected;
  if (!c) return;
  const RECT& r = item->rcItem;
  if (item->CtlID == IDC_SPOT_SWATCH_RGB) {
    DrawColorSwatch(item->hwndItem, item->hDC, r.left, r.top, r.right, r.bottom, c->display[0], c->display[1],
                    c->display[2], 0, 0);
    return;
  }
  // The printer's ink group names the extra channels (as the Ink Sets page
  // last set them); a printer of four inks has none.
  int32_t extended = 0, seven = 0, eight = 0, alternative = 0;
  uint8_t cmyk[4];
  int group = -1;
  if (QueryInkSetGroup(&extended, &seven, &eight, &alternative, 0) && extended)
    group = alternative ? 3 : eight ? 2 : seven ? 1 : 0;
  if (group >= 0)
    FoldExtraInksIntoSwatch(c, gInkChannelNameText[group], gInstalledInkCounts[group], cmyk);
  else
    for (int k = 0; k < 4; k++) cmyk[k] = c->device[k];
  DrawColorSwatch(item->hwndItem, item->hDC, r.left, r.top, r.right, r.bottom, cmyk[0], cmyk[1], cmyk[2], cmyk[3], 1);
}

static INT_PTR OnSpotCommand(HWND page, WPARAM wParam, LPARAM lParam) {
  int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == BN_CLICKED) {
    switch (id) {
    case IDC_SPOT_ADD:
    case IDC_SPOT_EDIT:
    case IDC_SPOT_DELETE: return EditSpotColorDefinition(page, id), TRUE;
    case IDC_SPOT_CLEAR_ALL: return ClearAllSpotColors(page), TRUE;
    case IDC_SPOT_IMPORT:
    case IDC_SPOT_IMPORT_PS: return ImportSpotColorFile(page, id), TRUE;
    case IDC_SPOT_SELECT_FILE:
    case IDC_SPOT_SAVE_FILE: return SelectOrSaveSpotFile(page, id), TRUE;
    case IDC_SPOT_CLEAR_LAST_FILE: return LastSpotColorFile[0] = 0, ShowLastSpotFile(page), TRUE;
    default: break;
    }
  }
  if (id == IDC_SPOT_NAME_COMBO && code == CBN_SELCHANGE) {
    int index = (int)SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0);
    char name[256] = "";
    if (index >= 0) SendDlgItemMessageA(page, id, CB_GETLBTEXT, (WPARAM)index, (LPARAM)name);
    RefreshSpotNameCombo(page, name, false);
    return TRUE;
  }
  if (LOWORD(wParam) == IDOK && HIWORD(wParam) == PAGE_COMMAND_MARK && !ProcessingRuns())
    AddOrEditTypedSpotColor(page);
  return HandleDialogCommand(page, wParam, lParam, sSpotTable, kSpotRows);
}

// Only the first page maps PSN_APPLY to OK, so the shared table is applied once.
static INT_PTR OnPageNotify(HWND page, const NMHDR* header, bool firstPage) {
  switch (header->code) {
  case PSN_APPLY:
    if (firstPage) {
      OnSpotCommand(page, MAKEWPARAM(IDOK, PAGE_COMMAND_MARK), 0);
      sSheetApplied = true;
    }
    SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
  case PSN_SETACTIVE:
    if (firstPage) {
      RefreshSpotTableForInkSet();
      gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
    }
    return FALSE;
  case PSN_KILLACTIVE:
    SetFocus(GetParent(page)); // an edit being typed is read back
    SetWindowLongPtrA(page, DWLP_MSGRESULT, FALSE);
    return TRUE;
  case PSN_HELP: HandleDialogCommand(page, 4, 0, sSpotTable, kSpotRows); return TRUE;
  default: return FALSE;
  }
}

static INT_PTR CALLBACK SpotColorDefinitionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG: InitSpotDefinitionsPage(page); return FALSE;
  case WM_COMMAND: return OnSpotCommand(page, wParam, lParam);
  case WM_NOTIFY: return OnPageNotify(page, (const NMHDR*)lParam, true);
  case WM_DRAWITEM: DrawSpotSwatch((const DRAWITEMSTRUCT*)lParam); return TRUE;
  case WM_DESTROY:
    if (sPageContext.lastFileFont) DeleteObject(sPageContext.lastFileFont);
    sPageContext = SpotPageContext{};
    return FALSE;
  default: return FALSE;
  }
}

// The other three pages share the table and labels; their own controls.
static INT_PTR CALLBACK SpotOtherPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam, int focusId,
                                          const int* locked, int lockedCount) {
  switch (message) {
  case WM_INITDIALOG:
    BeginTableDialog(page, kSpotHelpTopic, kSpotSheetLabels, kSpotLabelCount, sSpotTable, kSpotRows, 1);
    ShowTableDialog(page, sSpotTable, kSpotRows);
    SetFocus(GetDlgItem(page, focusId));
    DisableWhileRunning(page, locked, lockedCount);
    return FALSE;
  case WM_COMMAND:
    if (LOWORD(wParam) == 872 || LOWORD(wParam) == 874) {
      BrowseEditFolderHandler(page, FindBindingRow(sSpotTable, kSpotRows, LOWORD(wParam) - 1), 0);
      return TRUE;
    }
    return HandleDialogCommand(page, wParam, lParam, sSpotTable, kSpotRows);
  case WM_NOTIFY: return OnPageNotify(page, (const NMHDR*)lParam, false);
  default: return FALSE;
  }
}

static const int kInkSetLocked[] = {814, 817, 838};
static const int kSeparationsLocked[] = {IDC_SPOT_SEARCH};
static INT_PTR CALLBACK InkSetsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && OnInkSetsCommand(page, wParam)) return TRUE;
  if (message == WM_NOTIFY) {
    const NMHDR* header = (const NMHDR*)lParam;
    if (header->code == PSN_SETACTIVE) OnInkSetsActivate(page);
    if (header->code == PSN_KILLACTIVE) OnInkSetsLeave(page);
  }
  return SpotOtherPageProc(page, message, wParam, lParam, IDC_INK_SET_COMBO, kInkSetLocked, 3);
}
static INT_PTR CALLBACK SeparationsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return SpotOtherPageProc(page, message, wParam, lParam, 865, kSeparationsLocked, 1);
}
static INT_PTR CALLBACK SpotDefaultPathsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return SpotOtherPageProc(page, message, wParam, lParam, 871, nullptr, 0);
}

// "Search all PostScript files for separations" switched on: the PostScript
// items placed before are identified again, once each. An item whose job is
// separated takes the separated flag in its header copy (and in the current
// job's header when it is the current item) and the plate-pass kind in its
// record copy; any other is marked as searched. The searched mark has a bit
// of its own: the paged flag that every PostScript job carries is not it.
void SearchLayoutForSeparations() {
  if (!gLayoutWindow || !gCurrentLayout || CountLayoutItems(nullptr) < 1) return;
  HCURSOR cursor = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  JobRecord savedRecord = gJobRecord;
  JobHeader savedHeader = gJobHeader;
  JobPageInfo savedPages = gJobPageInfo;
  JobPageExtent savedExtent = gJobPageSize;
  int32_t savedPreSeparated = gPreSeparatedJob;
  for (int n = 0; n < gCurrentLayout->itemCount; n++) {
    LayoutItem* item = LayoutItemAt(n);
    if ((item->flags & ITEM_REMOVED) || !(item->jobRecord.kind & JOB_PAGE_DESCRIPTION)) continue;
    if ((item->jobHeader.flags & JOBHDR_PLATE_COMMENTS) || (item->jobHeader.flags2 & JOBHDR2_SPOT_SEARCHED)) continue;
    char path[256];
    lstrcpynA(path, item->path, sizeof path); // the reader empties the path of a missing file
    JobHeader header = {};
    JobRecord record = {};
    JobPageInfo pages = {};
    JobPageExtent extent = {};
    IdentifyJobFile(path, &header, &record, &pages, &extent, 0);
    bool separated = (header.flags & JOBHDR_PLATE_COMMENTS) != 0;
    uint32_t dcs = header.flags & JOBHDR_DCS_PLATE_LIST; // its plates print one per pass
    FreeJobHeader(&header);
    if (separated) {
      item->jobHeader.flags |= JOBHDR_PLATE_COMMENTS | dcs;
      item->jobRecord.kind |= JOB_PASS_MARK;
      if (n == gCurrentLayoutItem) savedHeader.flags |= JOBHDR_PLATE_COMMENTS;
    } else {
      item->jobHeader.flags2 |= JOBHDR2_SPOT_SEARCHED;
    }
  }
  gJobRecord = savedRecord;
  gJobHeader = savedHeader;
  gJobPageInfo = savedPages;
  gJobPageSize = savedExtent;
  gPreSeparatedJob = savedPreSeparated;
  SetCursor(cursor);
}

int ShowSpotColorSheet() {
  int16_t searchBefore = SpotSearch;
  char lastFileBefore[256];
  lstrcpynA(lastFileBefore, LastSpotColorFile, sizeof lastFileBefore);
  static const SheetPage kPages[] = {
      {IDD_SPOT_DEFINITIONS, IDS_PAGE_SPOT_DEFINITIONS, SpotColorDefinitionsPageProc},
      {IDD_SPOT_INK_SETS, IDS_PAGE_INK_SETS, InkSetsPageProc},
      {IDD_SPOT_SEPARATIONS, IDS_PAGE_SEPARATIONS, SeparationsPageProc},
      {IDD_SPOT_PATHS, IDS_PAGE_SPOT_PATHS, SpotDefaultPathsPageProc},
  };
  if (!sWorkLoaded) ExchangeSpotColorSettings(1);
  sSheetApplied = false;
  int shown = ShowOptionSheet(kPages, 4, IDS_TITLE_SPOT_SHEET, nullptr);
  if (shown && !gEnvironmentChanged && lstrcmpA(lastFileBefore, LastSpotColorFile) != 0) {
    gEnvironmentChanged = 1;
    EnableSaveEnvironmentMenuItem(1);
  }
  // While a job runs the working copies wait for the end of the job.
  if (shown && !ProcessingRuns()) ExchangeSpotColorSettings(sSheetApplied ? 0 : 1);
  if (shown && !searchBefore && SpotSearch) SearchLayoutForSeparations();
  return shown;
}
