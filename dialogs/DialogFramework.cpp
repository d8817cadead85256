// The table-driven dialog framework: showing, reading back and applying the
// rows of a binding table, the label tables, the shared WM_COMMAND handling of
// every option dialog and page, dialog placement and the environment change
// note.
#include "dialogs/DialogFramework.h"
#include "dialogs/MarloSetupPage.h"
#include "dialogs/DialogsInternal.h"
#include "dialogs/Dialogs.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/EnvironmentFiles.h"
#include "shell/Files.h"
#include "shell/Help.h"
#include "shell/MainWindow.h"
#include "shell/Settings.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include "pipeline/InterpreterHost.h"
#include "pipeline/WorkerThreads.h"
#include <string.h>

// Runs dialogs from tables whose rows tie a control to a shown value and a working value. Opening
// a dialog copies working values to shown ones and fills the controls; a user's change is read
// back into the shown value, checked and formatted again; OK copies the shown values of rows that
// are not disabled to the working ones. Cancel leaves the working values alone. Handlers and
// registered table steps add what a plain copy cannot do. The current unit, the last edited field
// and the restart flags are global, so the dialogs share them.
uint16_t gDialogUnit = UNITS_POINTS;
ControlBinding* gCurrentBindingTable = nullptr;
int gCurrentBindingCount = 0;
// Row numbers of the length fields in the current table, ended by -1. The extra element leaves
// room for that end mark when the list is full.
int16_t gLengthBindingIndexes[MAX_LENGTH_ROWS + 1] = {-1};
// The field whose text changed and has not been read back yet, or 0. EN_CHANGE sets it; losing the
// focus or OK uses it up.
uint16_t gChangedEditId = 0;
int gRestartSettingChanged = 0;
int gRestartAlwaysNeeded = 0;
void (*gRefreshFileAttributeSizes)(HWND dialog) = nullptr;

enum { kControlTextChars = 255, kLabelTextChars = 254, kDefaultTextSize = 256 };

// ---- Table kinds -------------------------------------------------------------

enum { kMaxDialogTables = 24 };
static DialogTableSteps gDialogTables[kMaxDialogTables];
static int gDialogTableCount = 0;

// A table is known by its address, so registering it again replaces its steps. When the list is
// full a new table is not recorded; FindDialogTableSteps then returns null and the rows are
// applied in the plain way.
void RegisterDialogTable(const DialogTableSteps& steps) {
  for (int i = 0; i < gDialogTableCount; i++) {
    if (gDialogTables[i].table == steps.table) {
      gDialogTables[i] = steps;
      return;
    }
  }
  if (gDialogTableCount < kMaxDialogTables) gDialogTables[gDialogTableCount++] = steps;
}

const DialogTableSteps* FindDialogTableSteps(const ControlBinding* table) {
  for (int i = 0; i < gDialogTableCount; i++)
    if (gDialogTables[i].table == table) return &gDialogTables[i];
  return nullptr;
}

SettingsKey* SettingsSectionRow(uint16_t sectionId) {
  for (int i = 0; i < gSettingsKeyTableRows; i++)
    if (gSettingsKeyTable[i].rowKind == SETTINGS_SECTION_ROW && gSettingsKeyTable[i].nameId == sectionId)
      return &gSettingsKeyTable[i];
  return nullptr;
}

// ---- Row helpers -------------------------------------------------------------

int32_t BindingNumber(const ControlBinding* row, const void* from) {
  if (!from) return 0;
  // A width other than 4 means 16 bits, read with their sign: 0xFFFF comes back as -1.
  // MarkEnvironmentDirty therefore compares such values as unsigned 16-bit numbers.
  if (row->width == 4) return *(const int32_t*)from;
  return *(const int16_t*)from;
}

void StoreBindingNumber(const ControlBinding* row, void* to, int32_t number) {
  if (!to) return;
  if (row->width == 4)
    *(int32_t*)to = number;
  else
    *(int16_t*)to = (int16_t)number;
}

// For a text row the maximum is the size of its buffer, ending zero included, as lstrcpynA counts
// it. Without one, both buffers must hold 256 characters.
int BindingTextSize(const ControlBinding* row) {
  return row->maximum > 0 && (row->flags & BIND_TEXT) ? row->maximum : kDefaultTextSize;
}

ControlBinding* FindBindingRow(ControlBinding* table, int count, int controlId) {
  for (int i = 0; i < count; i++)
    if (table[i].controlId == controlId) return &table[i];
  return nullptr;
}

static void CopyText(char* to, const char* from, int size) {
  if (!to || !from || size <= 0) return;
  lstrcpynA(to, from, size);
}

static bool IsTextRow(const ControlBinding* row) {
  return (row->kind == BIND_KIND_TEXT && row->value) || (row->kind == BIND_KIND_EDIT && (row->flags & BIND_TEXT));
}

// Combo and list rows are neither text nor number rows. Their width holds the chosen index, so
// copying by width would be wrong for them.
static bool IsNumberRow(const ControlBinding* row) {
  return row->kind == BIND_KIND_RADIO || row->kind == BIND_KIND_CHECK ||
         (row->kind == BIND_KIND_EDIT && !(row->flags & BIND_TEXT)) ||
         (row->kind == BIND_KIND_BUTTON && (row->flags & BIND_BUTTON_VALUE));
}

// Phase 0 comes before a control is shown and phase 1 after it was read. A clicked button also
// arrives as phase 0, so a button's handler must not wait for phase 1.
static void CallHandler(HWND dialog, ControlBinding* row, int phase) {
  if (row->handler) row->handler(dialog, row, phase);
}

// Formatter and parser unit flags of a unit code.
static const struct {
  uint16_t unit;
  uint32_t showFlag;
  uint32_t parseFlag;
} kUnitFlags[] = {
    {UNITS_POINTS, LENGTH_POINTS, 0},
    {UNITS_PICAS, LENGTH_PICAS, 0}, // a number without unit letter is points
    {UNITS_INCHES, LENGTH_INCHES, LENGTH_INCHES},
    {UNITS_FEET, LENGTH_FEET, LENGTH_FEET},
    {UNITS_MILLIMETRES, LENGTH_MILLIMETRES, LENGTH_MILLIMETRES},
    {UNITS_CENTIMETRES, LENGTH_CENTIMETRES, LENGTH_CENTIMETRES},
    {UNITS_METRES, LENGTH_METRES, LENGTH_METRES},
    {UNITS_PIXELS, LENGTH_PIXELS, LENGTH_PIXELS},
    {UNITS_INTERP_INCHES, LENGTH_INTERP_INCHES, LENGTH_INTERP_INCHES},
    {UNITS_INTERP_MILLIMETRES, LENGTH_INTERP_MILLIMETRES, LENGTH_INTERP_MILLIMETRES},
};

static uint32_t UnitShowFlag(int unit) {
  for (const auto& row : kUnitFlags)
    if (row.unit == unit) return row.showFlag;
  return LENGTH_POINTS;
}

static uint32_t UnitParseFlag(int unit) {
  for (const auto& row : kUnitFlags)
    if (row.unit == unit) return row.parseFlag;
  return 0;
}

// ---- Placement and labels ------------------------------------------------------

void PlaceDialog(HWND window) {
  RECT box;
  if (!GetWindowRect(window, &box)) return;
  int width = box.right - box.left, height = box.bottom - box.top;
  // The room left beside the dialog. With 1920 across and a dialog 400 wide, dx is 1520: the
  // right-hand positions use it whole and the centred one uses half, 760.
  int dx = GetSystemMetrics(SM_CXFULLSCREEN) - width;
  int dy = GetSystemMetrics(SM_CYFULLSCREEN) - height;
  int x, y;
  switch (DialogBoxPosition) {
  case 1837: x = 0, y = 0; break;   // upper left
  case 1838: x = 0, y = dy; break;  // lower left
  case 1839: x = dx, y = 0; break;  // upper right
  case 1840: x = dx, y = dy; break; // lower right
  default:                          // centred
    x = dx >> 1;
    y = dy >> 1;
    break;
  }
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

void LoadDialogLabels(HWND dialog, const DialogLabel* labels, int count) {
  for (int i = 0; i < count; i++) {
    const DialogLabel& row = labels[i];
    if (row.stringId <= 0) continue;
    char text[kLabelTextChars + 4];
    // A failed load gives an empty label, but the control is still set and a suffix still added.
    // The buffer has room for the longest text, " =" and the ending zero.
    if (LoadStringA(gResourceInstance, row.stringId, text, kLabelTextChars + 1) <= 0) text[0] = 0;
    if (row.flags & (LABEL_UPPER_FIRST | LABEL_EVERY_WORD))
      SetFirstLetterCase(text, 1, (row.flags & LABEL_EVERY_WORD) != 0);
    if (row.flags & LABEL_EQUALS)
      strcat(text, " =");
    else if (row.flags & LABEL_COLON)
      strcat(text, ":");
    if (row.target == LABEL_TITLE)
      SetWindowTextA(dialog, text);
    else if (row.target == LABEL_CONTROL)
      SetDlgItemTextA(dialog, row.controlId, text);
  }
}

int LoadStringList(char** pointers, char* buffer, const uint16_t* ids, int count, int slotSize) {
  int loaded = 0;
  for (; loaded < count && ids[loaded] != 0; loaded++) {
    char* slot = buffer + loaded * slotSize;
    if (LoadStringA(gResourceInstance, ids[loaded], slot, slotSize) <= 0) slot[0] = 0;
    pointers[loaded] = slot;
  }
  return loaded;
}

// ---- Loading and showing -----------------------------------------------------

void LoadControlValues(HWND, ControlBinding* table, int count) {
  for (int i = 0; i < count; i++) {
    ControlBinding* row = &table[i];
    if (!row->working || !row->value) continue;
    if (IsTextRow(row))
      CopyText((char*)row->value, (const char*)row->working, BindingTextSize(row));
    else if (IsNumberRow(row))
      StoreBindingNumber(row, row->value, BindingNumber(row, row->working));
  }
  CollectUnitControls(table, count);
}

// Remembers the table for RefreshUnitControls, which gets no table of its own. A later dialog that
// loads its values replaces the one remembered here.
void CollectUnitControls(ControlBinding* table, int count) {
  gCurrentBindingTable = table;
  gCurrentBindingCount = count;
  int n = 0;
  for (int i = 0; i < count && n < MAX_LENGTH_ROWS; i++)
    if (table[i].flags & BIND_LENGTH) gLengthBindingIndexes[n++] = (int16_t)i;
  gLengthBindingIndexes[n] = -1;
}

void ShowTextControl(HWND dialog, ControlBinding* row) {
  // For text rows the handler does the showing itself, instead of preparing the value for the
  // lines below.
  if (row->handler) {
    row->handler(dialog, row, 0);
    return;
  }
  if (row->value && row->controlId != 0xFFFF) SetDlgItemTextA(dialog, row->controlId, (const char*)row->value);
}

void ShowCheckBoxControl(HWND dialog, ControlBinding* row) {
  CallHandler(dialog, row, 0);
  // Tests the low 16 bits whatever the row's width, so a four-byte switch has to keep its state
  // there, as 0 and 1 do.
  int checked = row->value && *(const int16_t*)row->value != 0;
  CheckDlgButton(dialog, row->controlId, checked ? BST_CHECKED : BST_UNCHECKED);
}

void ShowEditControl(HWND dialog, ControlBinding* row) {
  CallHandler(dialog, row, 0);
  if (!row->value) return;
  char text[kControlTextChars + 1];
  if (row->flags & BIND_TEXT) {
    CopyText(text, (const char*)row->value, sizeof text);
  } else {
    int32_t number = BindingNumber(row, row->value);
    // In a length row the current unit's flag takes the place of the row's own flags, which is how
    // the same stored number appears in points or in inches.
    uint32_t flags = (row->flags & BIND_LENGTH) ? UnitShowFlag(gDialogUnit) : row->flags;
    // A marker in the upper half must not count in the range test. A blank curve point, 15001
    // against a maximum of 15000, falls outside and is shown as empty text.
    int32_t tested = (flags & BIND_MARKED_VALUE) ? (number & 0xFFFF) : number;
    bool blank = (flags & BIND_BLANK_ALLOWED) &&
                 ((row->minimum != -1 && tested < row->minimum) || (row->maximum > 0 && tested > row->maximum));
    if (blank)
      text[0] = 0;
    else
      FormatLength(number, row->scale ? row->scale : 1, text, flags & ~(uint32_t)BIND_TEXT);
  }
  SetDlgItemTextA(dialog, row->controlId, text);
}

static int ComboItemCount(const ControlBinding* row) { return row->maximum > 0 ? row->maximum : 20; }

void FillComboControl(HWND dialog, ControlBinding* row) {
  CallHandler(dialog, row, 0);
  HWND combo = GetDlgItem(dialog, row->controlId);
  int n = ComboItemCount(row);
  for (int i = 0; i < n; i++) {
    char text[kLabelTextChars + 2];
    if (row->flags & BIND_QUEUE_ATOMS) {
      // An empty queue slot or a name already in the box is passed over and the loop goes on. The
      // other two kinds of list stop at their first empty entry.
      ATOM atom = ComboItemAtom(row, i);
      if (!atom || !GetAtomNameA(atom, text, sizeof text)) continue;
      if (FindOrAddComboString(dialog, row->controlId, text, 0) >= 0) continue;
    } else if (row->flags & BIND_STRING_IDS) {
      int id = row->value ? ((const int32_t*)row->value)[i] : 0;
      if (id <= 0) break;
      if (LoadStringA(gResourceInstance, id, text, kLabelTextChars + 1) <= 0) text[0] = 0;
      SetFirstLetterCase(text, 1, 0);
    } else {
      const char* item = row->value ? ((const char* const*)row->value)[i] : nullptr;
      if (!item) break;
      CopyText(text, item, sizeof text);
    }
    SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)text);
  }
  // The selection is found by comparing the working text with the items, ignoring case. Without a
  // match the first item is selected.
  int index = row->working ? FindOrAddComboString(dialog, row->controlId, (const char*)row->working, 0) : -1;
  SendMessageA(combo, CB_SETCURSEL, index < 0 ? 0 : index, 0);
}

void FillListControl(HWND dialog, ControlBinding* row) {
  CallHandler(dialog, row, 0);
  if (!row->value) return;
  HWND list = GetDlgItem(dialog, row->controlId);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  int n = ComboItemCount(row);
  for (int i = 0; i < n; i++) {
    const char* item = ((const char* const*)row->value)[i];
    if (!item) break;
    SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)item);
  }
  SendMessageA(list, LB_SETCURSEL, 0, 0);
}

void ShowRadioGroupControl(HWND dialog, ControlBinding* row) {
  if (row->handler) {
    row->handler(dialog, row, 0);
    return;
  }
  if (!row->value) return;
  int32_t value = BindingNumber(row, row->value);
  // Equal limits mean a button standing alone, shown on or off. Otherwise the value is the id of
  // the button to check within the range.
  if (row->minimum == row->maximum)
    CheckDlgButton(dialog, row->minimum, value ? BST_CHECKED : BST_UNCHECKED);
  else
    CheckRadioButton(dialog, row->minimum, row->maximum, value);
}

static void ShowRow(HWND dialog, ControlBinding* row) {
  switch (row->kind) {
  case BIND_KIND_TEXT: ShowTextControl(dialog, row); break;
  case BIND_KIND_CHECK: ShowCheckBoxControl(dialog, row); break;
  case BIND_KIND_EDIT: ShowEditControl(dialog, row); break;
  case BIND_KIND_COMBO: FillComboControl(dialog, row); break;
  case BIND_KIND_LIST: FillListControl(dialog, row); break;
  case BIND_KIND_RADIO: ShowRadioGroupControl(dialog, row); break;
  default: break;
  }
}

void ShowDialogControls(HWND dialog, ControlBinding* table, int count) {
  for (int i = 0; i < count; i++) ShowRow(dialog, &table[i]);
}

void ShowEditControlById(HWND dialog, int idOrIndex, ControlBinding* table, int count, int byIndex) {
  ControlBinding* row = nullptr;
  if (byIndex) {
    if (idOrIndex < 0 || idOrIndex >= count) return;
    row = &table[idOrIndex];
  } else {
    row = FindBindingRow(table, count, idOrIndex);
    if (!row || row->kind != BIND_KIND_EDIT) return;
  }
  if (row->value) ShowEditControl(dialog, row);
}

// Records the starting choice of each combo. MarkEnvironmentDirty later takes a difference between
// width and savedIndex as a change made by the user.
void SaveComboSelections(ControlBinding* table, int count) {
  for (int i = 0; i < count; i++)
    if (table[i].kind == BIND_KIND_COMBO) table[i].savedIndex = table[i].width;
}

int FindOrAddComboString(HWND dialog, int controlId, const char* text, int add) {
  HWND combo = GetDlgItem(dialog, controlId);
  int items = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
  char item[kControlTextChars + 2];
  for (int i = 0; i < items; i++) {
    int length = (int)SendMessageA(combo, CB_GETLBTEXTLEN, i, 0);
    // A longer item would not fit the buffer that CB_GETLBTEXT writes to, so it is left out of the
    // comparison.
    if (length < 0 || length > kControlTextChars) continue;
    SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)item);
    if (lstrcmpiA(item, text) == 0) return i;
  }
  if (add) SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)text);
  return -1;
}

// ---- Reading back ------------------------------------------------------------

// A clamping box: owned by the dialog, so that it shows above a dialog kept
// topmost; the focus goes back to the field.
static void ClampMessage(HWND dialog, ControlBinding* row, UINT textId) {
  ShowMessageBox(gResourceInstance, dialog, textId, IDS_CAPTION_ERROR, nullptr, MB_ICONWARNING);
  HWND field = GetDlgItem(dialog, row->controlId);
  if (field) SetFocus(field);
}

// 16-bit rows without a maximum of their own are limited to what 16 bits hold.
static const int32_t kMaxSixteenBit = 32767;

int ReadEditControl(HWND dialog, ControlBinding* row) {
  char text[kControlTextChars + 1];
  if (!GetDlgItemTextA(dialog, row->controlId, text, sizeof text)) text[0] = 0;
  if (row->flags & BIND_TEXT) {
    CopyText((char*)row->value, text, BindingTextSize(row));
  } else {
    uint32_t unit = (row->flags & BIND_LENGTH) ? UnitParseFlag(gDialogUnit) : 0;
    int32_t number = 0;
    const char* cursor = text;
    bool blank = (row->flags & BIND_BLANK_ALLOWED) && SkipBlanks(&cursor) == 0;
    if (blank) {
      // One above the maximum is the mark for a blank field. ShowEditControl finds it out of range
      // and shows the field empty again.
      number = row->maximum + 1;
    } else {
      // When the text cannot be parsed, the function leaves before anything is stored: the old
      // value stays, the handler is not called and the typed text remains in the field.
      if (!ParseLength(text, &number, (int16_t)(row->scale ? row->scale : 1), unit,
                       (row->flags & BIND_MARKED_VALUE) != 0, (row->flags & BIND_EXACT_SCALE) != 0))
        return 0;
      bool marked = (row->flags & BIND_MARKED_VALUE) != 0;
      // The marker is taken off while the number is checked and put back afterwards. A clamped
      // number loses it, since it is no longer what was typed.
      int32_t markers = marked ? (int32_t)((uint32_t)number & 0xFFFF0000u) : 0;
      int32_t tested = marked ? (number & 0xFFFF) : number;
      int32_t maximum = row->maximum;
      if (maximum <= 0 && row->width != 4 && !marked) maximum = kMaxSixteenBit;
      // The user is told before the limit is used. For a Max. Ink field, 130 at scale 100 is read
      // as 13000 and becomes 12500, which the field then shows as 125.
      if (maximum > 0 && tested > maximum) {
        ClampMessage(dialog, row, IDS_VALUE_ABOVE_MAXIMUM);
        tested = maximum;
        markers = 0;
      }
      if (row->minimum != -1 && tested < row->minimum) {
        ClampMessage(dialog, row, IDS_VALUE_BELOW_MINIMUM);
        tested = row->minimum;
        markers = 0;
      }
      number = marked ? (int32_t)(((uint32_t)markers) | ((uint32_t)tested & 0xFFFF)) : tested;
    }
    StoreBindingNumber(row, row->value, number);
  }
  CallHandler(dialog, row, 1);
  // Shows the stored number and not the typed text, so clamping, rounding and changes made by the
  // handler become visible in the field.
  ShowEditControl(dialog, row);
  return 1;
}

int ReadComboControl(HWND dialog, ControlBinding* row) {
  CallHandler(dialog, row, 1);
  return 1;
}

int ReadCheckBoxControl(HWND dialog, ControlBinding* row) {
  if (row->value)
    StoreBindingNumber(row, row->value, IsDlgButtonChecked(dialog, row->controlId) == BST_CHECKED ? 1 : 0);
  CallHandler(dialog, row, 1);
  return 1;
}

// The clicked button's id is the row's control id (the first row of the id).
int ReadRadioControl(HWND dialog, ControlBinding* row) {
  if (row->handler) {
    row->handler(dialog, row, 1);
    return 1;
  }
  if (!row->value) return 1;
  if (row->minimum == row->maximum) {
    // A button standing alone is switched by turning the stored value over, not by asking the
    // control for its state.
    int32_t value = BindingNumber(row, row->value) ? 0 : 1;
    StoreBindingNumber(row, row->value, value);
    CheckDlgButton(dialog, row->controlId, value ? BST_CHECKED : BST_UNCHECKED);
  } else {
    StoreBindingNumber(row, row->value, row->controlId);
    CheckRadioButton(dialog, row->minimum, row->maximum, row->controlId);
  }
  return 1;
}

int ReadDialogControl(HWND dialog, ControlBinding* row) {
  int result = 0;
  switch (row->kind) {
  case BIND_KIND_EDIT: result = ReadEditControl(dialog, row); break;
  case BIND_KIND_COMBO:
  case BIND_KIND_LIST: result = ReadComboControl(dialog, row); break;
  case BIND_KIND_CHECK: result = ReadCheckBoxControl(dialog, row); break;
  case BIND_KIND_RADIO: result = ReadRadioControl(dialog, row); break;
  case BIND_KIND_BUTTON: CallHandler(dialog, row, 0); break;
  default: break;
  }
  // Noted as soon as the row is read, even when the value did not change. ShowRestartNote uses and
  // clears the two flags on OK.
  if (row->flags & BIND_NEEDS_RESTART) {
    gRestartSettingChanged = 1;
    gRestartAlwaysNeeded = row->controlId == 353 || row->controlId == 122;
  }
  return result;
}

// ---- Applying ----------------------------------------------------------------

void MarkEnvironmentDirty(const ControlBinding* row) {
  if (gEnvironmentChanged) return;
  if (MarkPrinterPageDirty(row)) return; // the printer pages' per-model rows
  if (!row->section) return;
  bool changed;
  if (row->kind == BIND_KIND_COMBO || row->kind == BIND_KIND_LIST)
    changed = row->width != row->savedIndex;
  else if (row->flags & BIND_TEXT)
    changed = row->value && row->working && lstrcmpiA((const char*)row->value, (const char*)row->working) != 0;
  else if (row->width == 4)
    changed = BindingNumber(row, row->value) != BindingNumber(row, row->working);
  else
    changed = (uint16_t)BindingNumber(row, row->value) != (uint16_t)BindingNumber(row, row->working);
  if (!changed) return;
  int section = -1;
  for (int i = 0; i < SETTINGS_STORED_SECTIONS && gSettingsSections[i]; i++)
    if (gSettingsSections[i] == row->section) section = i;
  // Rows of a section outside the stored ones do not mark the environment as changed.
  if (section < 0) return;
  const SettingsKey* key = row->section;
  // The keys follow their section's row, so counting starts at 1. The search ends at the row's
  // key; if that key is not listed, the change counts.
  for (int i = 1; i < gSettingsSectionRowCounts[section]; i++) {
    if (key[i].nameId != row->key) continue;
    if (key[i].keyFlags & KEY_NOT_IN_ENVIRONMENT) return;
    break;
  }
  gEnvironmentChanged = 1;
  EnableSaveEnvironmentMenuItem(1);
}

void ApplyDialogControls(HWND dialog, int kind, ControlBinding* table, int count) {
  const DialogTableSteps* steps = FindDialogTableSteps(table);
  // The steps frame the work in a fixed order: beforeRows, then either applyInstead or the row
  // loop, then afterRows. A table with applyInstead must copy its own values, but its afterRows
  // still runs.
  if (steps && steps->beforeRows) steps->beforeRows(dialog, table, count);
  if (steps && steps->applyInstead) {
    steps->applyInstead(dialog);
  } else {
    for (int i = 0; i < count; i++) {
      ControlBinding* row = &table[i];
      if (!row->working) continue;
      HWND control = GetDlgItem(dialog, row->controlId);
      // A disabled control keeps its working value unless the row asks otherwise. A row whose
      // control is not in the dialog is applied, so its shown value must have been loaded, or the
      // working one would be overwritten.
      if (control && !IsWindowEnabled(control) && !(row->flags & BIND_APPLY_DISABLED)) continue;
      if (IsTextRow(row)) {
        // Must come before the copy: afterwards both values are equal and the change could not be
        // seen.
        MarkEnvironmentDirty(row);
        CopyText((char*)row->working, (const char*)row->value, BindingTextSize(row));
      } else if (IsNumberRow(row)) {
        MarkEnvironmentDirty(row);
        StoreBindingNumber(row, row->working, BindingNumber(row, row->value));
      } else if (row->kind == BIND_KIND_COMBO || row->kind == BIND_KIND_LIST) {
        MarkEnvironmentDirty(row);
        ApplyComboSelection(dialog, row);
      }
    }
  }
  if (steps && steps->afterRows) steps->afterRows(dialog, table, count);
  (void)kind;
}

// ---- Command handling --------------------------------------------------------

static void CloseTableDialog(HWND dialog, int result) {
  // The file information window is destroyed as an ordinary window; EndDialog is for the dialogs
  // that run modally.
  if (gFileInfoWindow && dialog == gFileInfoWindow)
    DestroyWindow(dialog);
  else
    EndDialog(dialog, result);
}

static void ShowRestartNote(HWND dialog) {
  if (gRestartSettingChanged && (gInterpreterStarted || gRestartAlwaysNeeded))
    ShowMessageBox(gResourceInstance, dialog, IDS_RESTART_TO_APPLY, IDS_CAPTION_WARNING, nullptr,
                   MB_ICONINFORMATION);
  // Cleared even when no note appeared, so that an old change does not raise the note in a later
  // dialog.
  gRestartSettingChanged = 0;
  gRestartAlwaysNeeded = 0;
}

int HandleDialogCommand(HWND dialog, WPARAM command, LPARAM, ControlBinding* table, int count) {
  WORD id = LOWORD(command);
  WORD code = HIWORD(command);
  if (code == EN_CHANGE) {
    gChangedEditId = id;
    return 1;
  }
  if (id == IDOK || id == 3) { // OK, Save
    // Moving the focus makes the field being edited send EN_KILLFOCUS, which reads its text. As
    // the message is sent and not posted, this is finished before the values are applied.
    SendMessageA(dialog, WM_NEXTDLGCTL, 0, FALSE);
    // A field changed while the dialog did not hold the focus (another
    // program took it) reports no EN_KILLFOCUS: it is read back here.
    // (A property sheet's pages read theirs as they are left.)
    if (gChangedEditId && code != PAGE_COMMAND_MARK && GetDlgItem(dialog, gChangedEditId)) {
      ControlBinding* edited = FindBindingRow(table, count, gChangedEditId);
      gChangedEditId = 0;
      if (edited && edited->kind == BIND_KIND_EDIT) ReadDialogControl(dialog, edited);
    }
    const DialogTableSteps* steps = FindDialogTableSteps(table);
    ApplyDialogControls(dialog, steps ? steps->kind : DIALOG_KIND_NONE, table, count);
    // Both worker threads must have stopped; otherwise the values are applied and this step is
    // left out.
    if (steps && steps->okWhenIdle && !gJobThreadRunning && !gSpoolerThreadRunning) steps->okWhenIdle(dialog);
    ShowRestartNote(dialog);
    // A property page gets this command with the page mark: it applies its rows, and the sheet
    // closes it, not this code.
    if (code != PAGE_COMMAND_MARK) CloseTableDialog(dialog, 1);
    return 1;
  }
  if (id == IDCANCEL) {
    if (code != PAGE_COMMAND_MARK) CloseTableDialog(dialog, 0);
    return 1;
  }
  if (id == 4) { // Help
    ShowHelpTopic(gHelpContext);
    gHelpUsed = 1;
    return 1;
  }
  if (((id >= 402 && id <= 408) || id == 414) && code == 0) {
    // The choice is stored first and the window closed through a posted Cancel, so this message is
    // finished before the window goes and the action can be taken up afterwards.
    gPendingFileInfoAction = id;
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return 1;
  }
  if (code != BN_CLICKED && code != CBN_SELCHANGE && code != EN_KILLFOCUS) return 1;
  ControlBinding* row = FindBindingRow(table, count, id);
  if (!row) return 1;
  switch (row->kind) {
  case BIND_KIND_EDIT:
    if (code == EN_KILLFOCUS) {
      // A field that merely had the focus is not read. Its text may be a rounded form of the
      // value, and reading that back would change the value without an edit.
      bool edited = gChangedEditId == id;
      gChangedEditId = 0;
      if (edited) ReadDialogControl(dialog, row);
    }
    break;
  case BIND_KIND_COMBO:
  case BIND_KIND_LIST:
    // LBN_SELCHANGE has the same number as CBN_SELCHANGE, so this test serves list boxes too.
    if (code == CBN_SELCHANGE) ReadDialogControl(dialog, row);
    break;
  case BIND_KIND_CHECK:
  case BIND_KIND_RADIO:
  case BIND_KIND_BUTTON:
    if (code == BN_CLICKED) ReadDialogControl(dialog, row);
    break;
  default: break;
  }
  return 1;
}

// ---- Units -------------------------------------------------------------------

void RefreshUnitControls(HWND dialog, int newUnit) {
  if (!gCurrentBindingTable) return;
  bool fileAttributeSizes = false;
  for (int i = 0; i < MAX_LENGTH_ROWS && gLengthBindingIndexes[i] >= 0; i++) {
    ControlBinding* row = &gCurrentBindingTable[gLengthBindingIndexes[i]];
    // Text rows do not go through the edit formatter. They are noted here and refreshed together
    // by one callback after the loop.
    if (row->kind == BIND_KIND_TEXT) {
      fileAttributeSizes = true;
      continue;
    }
    if (newUnit == UNITS_INTERP_MILLIMETRES && row->value) {
      int16_t* value = (int16_t*)row->value;
      *value = (int16_t)InchesToMillimetres(MillimetresToInches(*value));
    }
    // The number is formatted by gDialogUnit, not by newUnit, so the caller has to set gDialogUnit
    // before calling.
    ShowEditControl(dialog, row);
  }
  if (fileAttributeSizes && gRefreshFileAttributeSizes) gRefreshFileAttributeSizes(dialog);
}

// ---- The standard dialog sequence ----------------------------------------------

void BeginTableDialog(HWND dialog, uint16_t helpContext, const DialogLabel* labels, int labelCount,
                      const ControlBinding* table, int count, int nested) {
  // A nested dialog leaves the flag alone, so a change made in the dialog beneath it still brings
  // up the restart note there.
  if (!nested) gRestartSettingChanged = 0;
  gHelpContext = helpContext;
  for (int i = 0; i < count; i++) {
    if (table[i].flags & BIND_LENGTH) {
      gDialogUnit = (uint16_t)Units;
      break;
    }
  }
  PlaceDialog(dialog);
  LoadDialogLabels(dialog, labels, labelCount);
}

// The order matters: controls show the loaded values, and the combo choices are saved last, so
// that an index set by a handler while showing counts as the starting choice.
void ShowTableDialog(HWND dialog, ControlBinding* table, int count) {
  LoadControlValues(dialog, table, count);
  ShowDialogControls(dialog, table, count);
  SaveComboSelections(table, count);
}

// Makes a copy of the dialog's font with weight 300. The control does not take ownership, so the
// caller must keep the returned handle while the control lives and delete it later. Null means
// that no font was set.
HFONT SetLightDialogFont(HWND dialog, int id) {
  LOGFONTA font;
  HFONT dialogFont = (HFONT)SendMessageA(dialog, WM_GETFONT, 0, 0);
  if (!dialogFont || !GetObjectA(dialogFont, sizeof font, &font)) return nullptr;
  font.lfWeight = 300;
  HFONT light = CreateFontIndirectA(&font);
  if (light) SendDlgItemMessageA(dialog, id, WM_SETFONT, (WPARAM)light, FALSE);
  return light;
}

void KeepDialogAbovePreviews(HWND dialog, WINDOWPOS* position) {
  if (!position || (position->flags & (SWP_NOZORDER | SWP_HIDEWINDOW))) return;
  HWND after = position->hwndInsertAfter;
  // These places in the window order need no correction. The check also ends the recursion: the
  // SetWindowPos call below sends the same message again, now with HWND_TOPMOST, and that call
  // returns here.
  if (!after || after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) return;
  if (after == HWND_BOTTOM || IsPreviewWindow(after))
    SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
