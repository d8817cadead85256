// Handlers that many binding rows share: the one combo handler of every
// option dialog, the unit, output-type, antialias, overprint and separation
// handlers, the owner-drawn rotation buttons and the "Find" buttons.
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsInternal.h"
#include "dialogs/SettingsWork.h"
#include "display/Display.h"
#include "layout/Layout.h"
#include "queue/Queue.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/Screen.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include <initializer_list>
#include <string.h>

uint16_t gEditedSpoolQueue = 0;
uint16_t gEditedQueueFlushMode = 0;
uint16_t gInkBalanceSetShown = 1;
HWND gRotationButtonWindows[4] = {};
HFONT gRotationButtonFont = nullptr;
void (*gSwitchSpoolerQueue)(HWND dialog, int queue) = nullptr;
void (*gSwitchInkBalanceSet)(HWND dialog, int set) = nullptr;

bool IsPreviewWindow(HWND window) {
  return window && (window == gDisplayWindow || window == gLayoutWindow);
}

// ---- Combo boxes -------------------------------------------------------------

ATOM ComboItemAtom(const ControlBinding* row, int i) {
  int id = row->controlId;
  if (id == 554) return i >= 0 && i < 8 ? APRPath[i] : 0;
  if (id >= 101 && id <= 107) return SpoolQueueFolderAtom(i, id);
  return 0; // spot colour names (810, 875) come with the spot colour list
}

// The atom a combo row shows from its current value v.
static ATOM ShownAtom(const ControlBinding* row, int v) { return ComboItemAtom(row, v); }

// The current value of a combo (what the table calls "shown from").
static int32_t ShownFromEditedQueue(const ControlBinding*) { return gEditedSpoolQueue; }
static int32_t ShownFromFlushMode(const ControlBinding*) { return gEditedQueueFlushMode; }
static int32_t ShownFromUnits(const ControlBinding*) { return Units; }
static int32_t ShownFromInkSet(const ControlBinding*) { return gInkBalanceSetShown; }
static int32_t ShownFromZero(const ControlBinding*) { return 0; }
static int32_t ShownFromRowIndex(const ControlBinding* row) { return row->width + row->minimum; }

static void ComboSwitchQueue(HWND dialog, ControlBinding* row, int phase) {
  if (phase == 1 && gSwitchSpoolerQueue) gSwitchSpoolerQueue(dialog, row->width + row->minimum);
}
static void ComboSwitchInkSet(HWND dialog, ControlBinding* row, int phase) {
  if (phase == 1 && gSwitchInkBalanceSet) gSwitchInkBalanceSet(dialog, row->width + row->minimum);
}

// Combos known to OptionComboHandler. Columns: first and last control id,
// unit combo, where the current value comes from, the per-control step.
// Rows of dialogs not in this build keep their place with the value the row
// itself holds (the index the page set).
struct ComboRow {
  uint16_t firstId, lastId;
  bool unitCombo;
  int32_t (*shownFrom)(const ControlBinding* row);
  void (*step)(HWND dialog, ControlBinding* row, int phase); // or null
};
static const ComboRow kCombos[] = {
    {101, 101, false, ShownFromEditedQueue, ComboSwitchQueue}, // spooler: the queue being edited
    {102, 107, false, ShownFromEditedQueue, nullptr},          // its further folders and mask
    {111, 111, false, ShownFromFlushMode, nullptr},            // its flush mode
    {232, 232, false, ShownFromRowIndex, nullptr},             // printer type (the sheet's one item)
    {239, 239, true, ShownFromUnits, nullptr},                 // Units
    {426, 426, false, ShownFromInkSet, ComboSwitchInkSet},     // ink balance: which set
    {486, 486, false, ShownFromRowIndex, nullptr},             // LayoutProcedure
    {554, 554, false, ShownFromZero, nullptr},                 // APR folders: the first
    {583, 583, true, ShownFromRowIndex, nullptr},              // File Attributes unit
    {621, 621, false, ShownFromZero, nullptr},                 // colour adjustment ink conversion
    {711, 767, false, ShownFromRowIndex, nullptr},             // rendering intents
    {810, 810, false, ShownFromZero, nullptr},                 // spot colour names
    {815, 815, false, ShownFromZero, nullptr},                 // ink channel names
    {821, 821, false, ShownFromRowIndex, nullptr},             // ink sets
    {841, 848, false, ShownFromRowIndex, nullptr},             // installed inks per channel
    {853, 856, false, ShownFromRowIndex, nullptr},             // light ink conversion
    {875, 875, false, ShownFromZero, nullptr},                 // spot colour names
    {891, 891, false, ShownFromRowIndex, nullptr},             // HPModel
    {906, 906, false, ShownFromRowIndex, nullptr},             // MarloModel
    {925, 932, false, ShownFromRowIndex, nullptr},             // Marlo selections and media
    {1221, 1225, false, ShownFromRowIndex, nullptr},           // Roland type and modes
    {1341, 1350, false, ShownFromRowIndex, nullptr},           // NovaJet type and cartridges
    {1713, 1713, false, ShownFromRowIndex, nullptr},           // LinChromaMethod
    {1762, 1762, false, ShownFromRowIndex, nullptr},           // HTDotName
    {5027, 5029, false, ShownFromRowIndex, nullptr},           // makers, models, ports
};

static const ComboRow* FindCombo(int id) {
  for (const auto& combo : kCombos)
    if (id >= combo.firstId && id <= combo.lastId) return &combo;
  return nullptr;
}

static int ComboCount(const ControlBinding* row) { return row->maximum > 0 ? row->maximum : 20; }

// The text of item index of the row, into text (255 characters).
static void ComboItemText(const ControlBinding* row, int index, char* text) {
  text[0] = 0;
  if (row->flags & BIND_QUEUE_ATOMS) {
    ATOM atom = ShownAtom(row, index);
    if (atom) GetAtomNameA(atom, text, 255);
  } else if (row->flags & BIND_STRING_IDS) {
    int id = row->value ? ((const int32_t*)row->value)[index] : 0;
    if (id > 0 && LoadStringA(gResourceInstance, id, text, 255) <= 0) text[0] = 0;
  } else if (row->value) {
    const char* item = ((const char* const*)row->value)[index];
    if (item) lstrcpynA(text, item, 255);
  }
}

int OptionComboHandler(HWND dialog, ControlBinding* row, int phase) {
  const auto* combo = FindCombo(row->controlId);
  if (!combo) return 0;
  int count = ComboCount(row);
  if (phase == 0) {
    int32_t v = combo->shownFrom(row);
    int index = v - row->minimum;
    if (index < 0 || index >= count) index = 0;
    row->width = (uint16_t)index;
    if (row->working) {
      char text[256];
      ComboItemText(row, index, text);
      lstrcpynA((char*)row->working, text, 256);
    }
    if (combo->unitCombo) gDialogUnit = (uint16_t)v;
  } else {
    int index = (int)SendDlgItemMessageA(dialog, row->controlId, CB_GETCURSEL, 0, 0);
    if (index < 0 || index >= count) index = 0;
    row->width = (uint16_t)index;
    if (combo->unitCombo) {
      int unit = index + row->minimum;
      int before = gDialogUnit;
      gDialogUnit = (uint16_t)unit;
      if (unit != before) RefreshUnitControls(dialog, unit);
    }
  }
  if (combo->step) combo->step(dialog, row, phase);
  return 1;
}

// Where a combo's choice goes when its table is applied; ids not listed store
// nothing here (their dialogs apply them in their own steps).
void ApplyComboSelection(HWND dialog, ControlBinding* row) {
  int16_t choice = (int16_t)(row->width + row->minimum);
  switch (row->controlId) {
  case 101: { // the items are matched to the queue records by name
    int queue = SpoolQueueOfComboItem(dialog, choice);
    if (queue >= 0) gEditedSpoolQueue = (uint16_t)queue;
    break;
  }
  case 111: gEditedQueueFlushMode = (uint16_t)choice; break;
  case 232: gPrinterSettingsWork.Printer = choice; break;
  case 239: gPrinterSettingsWork.Units = choice; break;
  case 583: ScalingUnits = choice; break;
  case 1713: ApplyChromaMethodChoice(choice); break;
  case 1762: ApplyDotNameChoice(choice); break;
  default: break;
  }
}

// ---- Radio and check box handlers --------------------------------------------

int UnitsRadioHandler(HWND dialog, ControlBinding* row, int phase) {
  int before = row->value ? BindingNumber(row, row->value) : gDialogUnit;
  int unit = phase == 0 ? BindingNumber(row, row->working ? row->working : row->value) : row->controlId;
  if (row->value) StoreBindingNumber(row, row->value, unit);
  gDialogUnit = (uint16_t)unit;
  CheckRadioButton(dialog, 359, 360, unit);
  if (unit != before) RefreshUnitControls(dialog, unit);
  return 1;
}

int OutputTypeRadioHandler(HWND dialog, ControlBinding* row, int phase) {
  if (phase == 1 && row->value) StoreBindingNumber(row, row->value, row->controlId);
  int value = row->value ? BindingNumber(row, row->value) : OUTPUT_TIFF;
  for (int id : {336, 335, 337}) EnableWindow(GetDlgItem(dialog, id), value != OUTPUT_PRINTER);
  CheckRadioButton(dialog, 331, 334, value);
  return 1;
}

int AntialiasHandler(HWND dialog, ControlBinding*, int) {
  BOOL on = IsDlgButtonChecked(dialog, 362) == BST_CHECKED;
  for (int id : {365, 363, 364}) EnableWindow(GetDlgItem(dialog, id), on);
  return 1;
}

// Black overprint of text and graphics (367) and of text only (368): at most one.
int OverprintHandler(HWND dialog, ControlBinding* row, int phase) {
  if (phase != 1 || !row->value || !BindingNumber(row, row->value)) return 1;
  int other = row->controlId == 367 ? 368 : 367;
  ControlBinding* otherRow = FindBindingRow(gCurrentBindingTable, gCurrentBindingCount, other);
  if (otherRow && otherRow->value && BindingNumber(otherRow, otherRow->value)) {
    StoreBindingNumber(otherRow, otherRow->value, 0);
    CheckDlgButton(dialog, other, BST_UNCHECKED);
  }
  return 1;
}

int SeparationOptionsHandler(HWND dialog, ControlBinding* row, int phase) {
  if (row->controlId == 867) {
    if (phase == 1) {
      BOOL on = row->value && BindingNumber(row, row->value);
      EnableWindow(GetDlgItem(dialog, 868), on);
      EnableWindow(GetDlgItem(dialog, 869), on);
    }
    return 1;
  }
  BOOL fast = row->value && BindingNumber(row, row->value);
  if (phase == 0 && row->working) fast = BindingNumber(row, row->working) != 0;
  ControlBinding* lowRow = FindBindingRow(gCurrentBindingTable, gCurrentBindingCount, 867);
  BOOL low = lowRow && BindingNumber(lowRow, phase == 0 ? lowRow->working : lowRow->value);
  EnableWindow(GetDlgItem(dialog, 866), fast);
  EnableWindow(GetDlgItem(dialog, 867), !fast);
  EnableWindow(GetDlgItem(dialog, 868), !fast && low);
  EnableWindow(GetDlgItem(dialog, 869), !fast && low);
  return 1;
}

int SpotSeparationsHandler(HWND dialog, ControlBinding* row, int) {
  EnableWindow(GetDlgItem(dialog, 864), row->value && BindingNumber(row, row->value));
  return 1;
}

// ---- Rotation buttons ---------------------------------------------------------

static int QuarterTurns(int degrees) { return degrees == 0 ? 0 : NormalizeQuarterTurns(degrees, true); }

int RotationButtonHandler(HWND dialog, ControlBinding* row, int) {
  ControlBinding* valueRow = FindBindingRow(gCurrentBindingTable, gCurrentBindingCount, 589);
  if (!valueRow || !valueRow->value) return 1;
  int current = QuarterTurns(BindingNumber(valueRow, valueRow->value));
  int clicked = row->controlId - 589;
  if (clicked == current || clicked < 0 || clicked > 3) return 1;
  StoreBindingNumber(valueRow, valueRow->value, clicked * 90);
  for (int p : {current, clicked}) {
    HWND button = gRotationButtonWindows[p] ? gRotationButtonWindows[p] : GetDlgItem(dialog, 589 + p);
    DrawOrientationButton(button, nullptr, p, clicked * 90);
  }
  return 1;
}

int DrawOrientationButton(HWND button, HDC given, int position, int selectedRotation) {
  HDC dc = AcquireWindowDC(button, given, 0);
  if (!dc) return 0;
  RECT box;
  GetClientRect(button, &box);
  HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
  bool selected = position == QuarterTurns(selectedRotation);
  FillRect(dc, &box, selected ? shadow : (gBackgroundBrush ? gBackgroundBrush : GetSysColorBrush(COLOR_MENU)));
  FrameRect(dc, &box, (HBRUSH)GetStockObject(BLACK_BRUSH));
  // The bar marks the edge that is the top of the letter.
  RECT bar = box;
  switch (position) {
  case 0: bar.bottom = bar.top + 2; break;
  case 1: bar.right = bar.left + 2; break;
  case 2: bar.top = bar.bottom - 2; break;
  default: bar.left = bar.right - 2; break;
  }
  FillRect(dc, &bar, (HBRUSH)GetStockObject(BLACK_BRUSH));

  HFONT turned = nullptr, old = nullptr;
  if (gRotationButtonFont) {
    LOGFONTA font;
    if (GetObjectA(gRotationButtonFont, sizeof font, &font)) {
      font.lfEscapement = font.lfOrientation = position * 900;
      turned = CreateFontIndirectA(&font);
      if (turned) old = (HFONT)SelectObject(dc, turned);
    }
  }
  RECT inner = box;
  InflateRect(&inner, -2, -2);
  SIZE glyph;
  GetTextExtentPoint32A(dc, "A", 1, &glyph);
  int w = glyph.cx, h = glyph.cy;
  if (turned && (position & 1)) w = glyph.cy, h = glyph.cx;
  int x = inner.left + (inner.right - inner.left - w) / 2;
  int y = inner.top + (inner.bottom - inner.top - h) / 2;
  if (turned) {
    if (position == 2 || position == 3) x += w;
    if (position == 1 || position == 2) y += h;
  }
  int oldMode = SetBkMode(dc, TRANSPARENT);
  ExtTextOutA(dc, x, y, ETO_CLIPPED, &inner, "A", 1, nullptr);
  SetBkMode(dc, oldMode);
  if (turned) {
    SelectObject(dc, old);
    DeleteObject(turned);
  }
  if (dc != given) ReleaseDC(button, dc);
  return 1;
}

// ---- "Find" buttons -----------------------------------------------------------
// The chooser is owned by the dialog, not the main window: the modal dialog
// must stay disabled behind it (a chooser owned by the main window would
// re-enable the main window when it closes, under a dialog still open).

// The start folder of a browse: text when it names a folder or a file (then
// its folder), else the program folder; with a trailing backslash.
static void BrowseStart(char* text, int size) {
  char probe[MAX_PATH];
  lstrcpynA(probe, text, sizeof probe);
  if (!probe[0] || !ReduceToFolder(probe)) lstrcpynA(probe, gProgramDir, sizeof probe);
  size_t n = strlen(probe);
  if (n && probe[n - 1] != '\\' && n + 1 < sizeof probe) strcat(probe, "\\");
  lstrcpynA(text, probe, size);
}

int BrowseComboFolderHandler(HWND dialog, ControlBinding* row, int) {
  ControlBinding* comboRow = row - 1;
  char start[MAX_PATH] = "";
  HWND combo = GetDlgItem(dialog, comboRow->controlId);
  int index = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (index >= 0 && SendMessageA(combo, CB_GETLBTEXTLEN, index, 0) < MAX_PATH)
    SendMessageA(combo, CB_GETLBTEXT, index, (LPARAM)start);
  BrowseStart(start, sizeof start);
  char path[2048] = "";
  bool setupFile = comboRow->controlId == 107;
  int flags = setupFile ? 0x608 : 0xE00;
  if (!ShowFileDialog(dialog, setupFile ? path : nullptr, nullptr, start, nullptr, flags)) return 1;
  if (setupFile) lstrcpynA(start, path, sizeof start);
  CharLowerA(start);
  SetWindowTextA(combo, start);
  SetFocus(combo);
  return 1;
}

int BrowseEditFolderHandler(HWND dialog, ControlBinding* row, int) {
  ControlBinding* editRow = row - 1;
  char start[MAX_PATH] = "";
  GetDlgItemTextA(dialog, editRow->controlId, start, 256);
  BrowseStart(start, sizeof start);
  if (!ShowFileDialog(dialog, nullptr, nullptr, start, nullptr, 0xE00)) return 1;
  CharLowerA(start);
  SetDlgItemTextA(dialog, editRow->controlId, start);
  SetFocus(GetDlgItem(dialog, editRow->controlId));
  return 1;
}

// ---- Action buttons -------------------------------------------------------------

// "Flush" (114) asks the spooler to flush the layout it is gathering for the
// queue shown, and closes the dialog like Cancel; while spooling is off, or
// no layout is gathered, nothing happens. The flush bit is set in one
// interlocked step: the spooler thread changes the same word.
// (The layout dialogs' action buttons come with those dialogs.)
int HandleSharedActionButton(HWND dialog, ControlBinding* row, int) {
  if (row->controlId == 483) return RefitWithDialogOrder(dialog);
  if (row->controlId != 114) return 0;
  if (!gSpoolerEnabled || !gSpoolerLayoutMode || !gSpoolQueues || gEditedSpoolQueue >= gSpoolQueueCount) return 1;
  InterlockedOr((LONG volatile*)&gSpoolQueues[gEditedSpoolQueue].options, 1 << 13);
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  return 1;
}
