// The table-driven dialog framework: every option dialog and property page
// describes its controls as a table of ControlBinding rows and its texts as a
// table of DialogLabel rows; these operations load the working copies into
// the dialog's own values, show them, read every change back (parsing,
// converting and clamping it), apply the values to the working copies on OK
// and note whether the saved environment changed.
//
// A setting has three copies: the active setting, the working copy the
// dialogs exchange with it (SettingsExchange.cpp), and the value a dialog's
// controls show. The framework moves data only between working copies and
// values; each dialog keeps its values in storage of its own.
#pragma once
#include <windows.h>
#include <stdint.h>

struct SettingsKey;
struct ControlBinding;

// handler(dialog, row, phase): phase 0 before the row is shown (and for a
// push button when it is clicked), phase 1 after the row was read back.
typedef int (*BindingHandler)(HWND dialog, ControlBinding* row, int phase);

// Row kinds.
enum : char {
  BIND_KIND_TEXT = 'T',     // static text
  BIND_KIND_CHECK = 'H',    // check box
  BIND_KIND_EDIT = 'E',     // edit field
  BIND_KIND_COMBO = 'C',    // combo box
  BIND_KIND_LIST = 'L',     // list box
  BIND_KIND_RADIO = 'R',    // one button of a radio group
  BIND_KIND_BUTTON = 'P',   // push button
};

// Row flags.
enum : uint32_t {
  BIND_TEXT = 0x1,                // value and working copy are text buffers
  BIND_NUMBER = 0x2,              // plain number (the formatter's "points" flag)
  BIND_QUEUE_ATOMS = 0x800,       // C rows: items are atom names chosen by control id
  BIND_BLANK_ALLOWED = 0x1000,    // E rows: empty is stored as maximum + 1
  BIND_NEEDS_RESTART = 0x2000,    // reading the row back arms message 228
  BIND_LENGTH = 0x4000,           // shown and parsed in gDialogUnit
  BIND_MARKED_VALUE = 0x80000,    // E rows: low 16 bits number, high 16 bits markers
  BIND_APPLY_DISABLED = 0x200000, // applied on OK even when the control is disabled
  BIND_BUTTON_VALUE = 0x400000,   // P rows: the button carries a number like an H row
  BIND_EXACT_SCALE = 0x800000,    // E rows: parsed straight at the row's scale
  BIND_STRING_IDS = 0x2000000,    // C rows: the item list holds string-table ids
};

// One row of a binding table. Text rows (BIND_TEXT) read their buffer
// capacity from maximum when it is above 0, else 256 characters.
struct ControlBinding {
  uint16_t controlId;     // several rows may share an id; look-ups take the first
  char kind;              // BIND_KIND_*
  void* value;            // the dialog's own copy; C/L rows: the item list
  void* working;          // the working copy; C rows: the selected item's text; null: never loaded or applied
  uint32_t flags;         // BIND_*
  uint16_t width;         // 4: 32-bit numbers, else 16-bit; C rows: the selected index
  uint16_t scale;         // decimal divisor of the shown number; C rows of intent combos: profile slot
  int32_t minimum;        // -1 none; R rows: first id of the group; C rows: base value
  int32_t maximum;        // 0 or less none; R rows: last id; C/L rows: items (0 or less: 20)
  BindingHandler handler; // null or the row's handler
  uint32_t savedIndex;    // C rows: index when the dialog opened
  SettingsKey* section;   // section row of the setting's .ini section, or null
  uint32_t key;           // string id of the setting's .ini key, 0 when none
  void* context;          // what the row's handler works on (a dialog's request, the edit copy), or null
};

// One row of a label table.
enum { LABEL_TITLE = 0, LABEL_CONTROL = 1 };
enum : uint8_t {
  LABEL_UPPER_FIRST = 0x1, // first letter upper case
  LABEL_EVERY_WORD = 0x2,  // first letter of every word upper case
  LABEL_EQUALS = 0x4,      // append " ="
  LABEL_COLON = 0x8,       // append ":" (LABEL_EQUALS wins)
};
struct DialogLabel {
  uint8_t target;     // LABEL_TITLE or LABEL_CONTROL; anything else does nothing
  uint8_t flags;      // LABEL_*
  uint32_t controlId; // control whose text is set
  int32_t stringId;   // text; 0 or less: the row is skipped
};

// Dialog kinds ApplyDialogControls is given (chosen from the table).
enum {
  DIALOG_KIND_PRINTER_SETTINGS = 2,
  DIALOG_KIND_JAWSOPTS = 3,
  DIALOG_KIND_FILE_ATTRIBUTES = 4,
  DIALOG_KIND_RGBOPTS = 5,
  DIALOG_KIND_ICC_PROFILE = 6,
  DIALOG_KIND_SPOOLSPECIAL = 7,
  DIALOG_KIND_LAYOUTOPTS = 8,
  DIALOG_KIND_NONE = 0xFFFF,
};

// What a dialog's table adds to the shared command handling. Each dialog
// registers its table once (RegisterDialogTable); a table not registered is
// of kind DIALOG_KIND_NONE with no steps.
struct DialogTableSteps {
  const ControlBinding* table; // identity of the table
  uint16_t kind;               // DIALOG_KIND_*
  void (*beforeRows)(HWND dialog, ControlBinding* table, int count); // or null
  // Replaces the row loop when set (the ink balance dialog applies a block).
  void (*applyInstead)(HWND dialog);
  void (*afterRows)(HWND dialog, ControlBinding* table, int count);  // or null
  // OK step run when neither the job thread nor the spooler thread runs.
  void (*okWhenIdle)(HWND dialog);
};
void RegisterDialogTable(const DialogTableSteps& steps);
const DialogTableSteps* FindDialogTableSteps(const ControlBinding* table);

// Command word high half of a property page's PSN_APPLY/RESET/HELP.
enum { PAGE_COMMAND_MARK = 0x1111 };
enum { MAX_LENGTH_ROWS = 50 };

// Shared state (one table-driven dialog is edited at a time).
extern uint16_t gDialogUnit;                             // unit code of the length rows
extern ControlBinding* gCurrentBindingTable;             // made current by CollectUnitControls
extern int gCurrentBindingCount;                         // its rows
extern int16_t gLengthBindingIndexes[MAX_LENGTH_ROWS + 1]; // BIND_LENGTH rows, ended by -1
extern uint16_t gChangedEditId;                          // last edit field that reported EN_CHANGE
extern int gRestartSettingChanged;                       // a restart row was read back
extern int gRestartAlwaysNeeded;                         // the last restart row needs 228 even before the interpreter ran

// Operations (dialog = the dialog or page window).
void PlaceDialog(HWND window);
void LoadDialogLabels(HWND dialog, const DialogLabel* labels, int count);
int LoadStringList(char** pointers, char* buffer, const uint16_t* ids, int count, int slotSize);
void LoadControlValues(HWND dialog, ControlBinding* table, int count);
void CollectUnitControls(ControlBinding* table, int count);
void ShowDialogControls(HWND dialog, ControlBinding* table, int count);
void ShowTextControl(HWND dialog, ControlBinding* row);
void ShowCheckBoxControl(HWND dialog, ControlBinding* row);
void ShowEditControl(HWND dialog, ControlBinding* row);
void FillComboControl(HWND dialog, ControlBinding* row);
void FillListControl(HWND dialog, ControlBinding* row);
void ShowRadioGroupControl(HWND dialog, ControlBinding* row);
void ShowEditControlById(HWND dialog, int idOrIndex, ControlBinding* table, int count, int byIndex);
void SaveComboSelections(ControlBinding* table, int count);
int HandleDialogCommand(HWND dialog, WPARAM command, LPARAM parameter, ControlBinding* table, int count);
int ReadDialogControl(HWND dialog, ControlBinding* row);
int ReadEditControl(HWND dialog, ControlBinding* row);
int ReadComboControl(HWND dialog, ControlBinding* row);
int ReadCheckBoxControl(HWND dialog, ControlBinding* row);
int ReadRadioControl(HWND dialog, ControlBinding* row);
void ApplyDialogControls(HWND dialog, int kind, ControlBinding* table, int count);
void ApplyComboSelection(HWND dialog, ControlBinding* row);
// Where ApplyComboSelection puts the choices of the colour sheets' combos
// that have no control on their pages (HTDotName 1763-1783; LinChromaMethod 0, 1).
void ApplyDotNameChoice(int16_t dotName);
void ApplyChromaMethodChoice(int16_t method);
void MarkEnvironmentDirty(const ControlBinding* row);
void RefreshUnitControls(HWND dialog, int newUnit);
int FindOrAddComboString(HWND dialog, int controlId, const char* text, int add);

// The standard WM_INITDIALOG sequence of a table-driven dialog, in two halves
// around the dialog's own preparation: BeginTableDialog clears the restart
// note (unless nested, which keeps an outer dialog's), sets the help context
// and the unit, places the dialog and sets the labels; ShowTableDialog loads,
// shows and records the rows.
void BeginTableDialog(HWND dialog, uint16_t helpContext, const DialogLabel* labels, int labelCount,
                      const ControlBinding* table, int count, int nested);
void ShowTableDialog(HWND dialog, ControlBinding* table, int count);
// Gives control id a light (weight 300) copy of the dialog's font; the font
// (the caller deletes it at WM_DESTROY), or null when none could be made.
HFONT SetLightDialogFont(HWND dialog, int id);
// WM_WINDOWPOSCHANGING: keeps the dialog above the preview windows.
void KeepDialogAbovePreviews(HWND dialog, WINDOWPOS* position);

// Number helpers shared by the dialogs: the row's number (32 bits when width
// is 4, else signed 16 bits) and its store.
int32_t BindingNumber(const ControlBinding* row, const void* from);
void StoreBindingNumber(const ControlBinding* row, void* to, int32_t number);
// Capacity of a text row's buffers.
int BindingTextSize(const ControlBinding* row);
// The first row with the control id, or null.
ControlBinding* FindBindingRow(ControlBinding* table, int count, int controlId);
