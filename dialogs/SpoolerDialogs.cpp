// The spooler set-up dialogs: "Setup Spooler" (SPOOLER) shows one hot-folder
// queue at a time and adds, changes and deletes queues straight in the queue
// records; "Special Queue Setup" (SPOOLSPECIAL) edits the scaling, copies and
// rotation of the queue's files.
//
// The records are not kept in order: the definitions file can leave an empty
// record between used ones. So the queue combo's items are matched to records
// by their folder name, never by position, and Add takes the first free
// record. The special dialog may close while a spooler pass reads the same
// record: each field it writes is stored whole with an interlocked operation,
// and the option word keeps the run-time bits the spooler sets meanwhile.
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsInternal.h"
#include "queue/Queue.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/Commands.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include <initializer_list>
#include <string.h>

SpoolQueue gSpecialQueueSettings;

namespace {

enum : uint32_t {
  kScalingBits = 0xFC0u,      // bits 6-11: scale all images and the scale mode
  kScaleAllBit = 1u << 6,
  kHideQueueBit = 1u << 1,
};

// The folder combos in table order and the text slot each names.
const struct FolderCombo {
  uint16_t id;
  int slot; // SpoolQueueText
} kFolderCombos[] = {
    {101, QUEUE_MONITORED_FOLDER}, {102, QUEUE_OUTPUT_FOLDER}, {103, QUEUE_DONE_FOLDER},
    {104, QUEUE_TEMPORARY_FOLDER}, {105, QUEUE_ERROR_FOLDER},  {107, QUEUE_SETUP_FILE},
    {106, QUEUE_FILE_MASKS},
};

// The check boxes and the option bit each shows.
const struct OptionCheck {
  uint16_t id;
  int bit;
} kOptionChecks[] = {
    {119, 1}, // hide queue
    {120, 4}, // include subdirectory images
    {121, 5}, // move or copy files only
    {109, 0}, // convert only, no print
    {110, 2}, // layout queue files
    {115, 3}, // save layouts, no print
};

char sFolderTexts[7][256];      // the combos' selected texts, kFolderCombos order
int16_t sChecks[6];             // kOptionChecks order
int16_t sConvertType = OUTPUT_TIFF; // OUTPUT_TIFF or OUTPUT_CT
char sFlushText[256];
int16_t sDepthArea, sTimeOut;   // percent, minutes
int32_t sPollInterval;          // seconds
int16_t sMaxQueues;

const int32_t kFlushModes[] = {IDS_FLUSH_MODE_FIRST, IDS_FLUSH_MODE_FIRST + 1, IDS_FLUSH_MODE_FIRST + 2,
                               IDS_FLUSH_MODE_FIRST + 3, 0};

int ConvertOnlyHandler(HWND dialog, ControlBinding* row, int phase);
int LayoutQueueHandler(HWND dialog, ControlBinding* row, int phase);
int QueueButtonHandler(HWND dialog, ControlBinding* row, int phase);

// A row: control id, kind, value, working copy, flags, width, scale, minimum,
// maximum, handler. No row is a setting of the .ini file.
#define ROW(id, kind, value, working, flags, width, scale, minimum, maximum, handler) \
  {id, kind, value, working, flags, width, scale, minimum, maximum, handler, 0, nullptr, 0}
#define FOLDER(id, text) ROW(id, BIND_KIND_COMBO, nullptr, text, BIND_QUEUE_ATOMS, 0, 1, 0, 50, OptionComboHandler)
#define FIND(id) ROW(id, BIND_KIND_BUTTON, nullptr, nullptr, 0, 2, 1, -1, 0, BrowseComboFolderHandler)
#define BUTTON(id, handler) ROW(id, BIND_KIND_BUTTON, nullptr, nullptr, 0, 2, 1, -1, 0, handler)
#define CHECK(id, slot, handler) ROW(id, BIND_KIND_CHECK, &sChecks[slot], nullptr, 0, 2, 1, -1, 0, handler)
#define COUNT(table) ((int)(sizeof table / sizeof table[0]))

ControlBinding kSpoolerTable[] = {
    FOLDER(101, sFolderTexts[0]), FIND(123),
    FOLDER(102, sFolderTexts[1]), FIND(124),
    FOLDER(103, sFolderTexts[2]), FIND(125),
    FOLDER(104, sFolderTexts[3]), FIND(126),
    FOLDER(105, sFolderTexts[4]), FIND(127),
    FOLDER(107, sFolderTexts[5]), FIND(128), // the printer set-up file: an environment file
    FOLDER(106, sFolderTexts[6]),
    BUTTON(116, QueueButtonHandler), BUTTON(117, QueueButtonHandler), BUTTON(118, QueueButtonHandler),
    BUTTON(129, ShowSpoolSpecialDialog),
    CHECK(119, 0, nullptr), CHECK(120, 1, nullptr), CHECK(121, 2, nullptr),
    CHECK(109, 3, ConvertOnlyHandler),
    ROW(331, BIND_KIND_RADIO, &sConvertType, nullptr, 0, 2, 1, 331, 332, nullptr),
    ROW(332, BIND_KIND_RADIO, &sConvertType, nullptr, 0, 2, 1, 331, 332, nullptr),
    CHECK(110, 4, LayoutQueueHandler), CHECK(115, 5, nullptr),
    ROW(111, BIND_KIND_COMBO, (void*)kFlushModes, sFlushText, BIND_STRING_IDS, 0, 1, 0, 4, OptionComboHandler),
    ROW(112, BIND_KIND_EDIT, &sDepthArea, nullptr, 0, 2, 1, 0, 100, nullptr),
    ROW(113, BIND_KIND_EDIT, &sTimeOut, nullptr, 0, 2, 1, 0, 480, nullptr),
    BUTTON(114, HandleSharedActionButton),
    ROW(108, BIND_KIND_EDIT, &sPollInterval, &gPollInterval, 0, 4, 1, 1, 30, nullptr),
    ROW(122, BIND_KIND_EDIT, &sMaxQueues, &gMaxSpoolQueues, BIND_NEEDS_RESTART, 2, 1, 1, 50, nullptr),
};
static_assert(COUNT(kSpoolerTable) == 31, "SPOOLER binds 31 rows");
const int kSpoolerRows = COUNT(kSpoolerTable);
ControlBinding* const kRow112 = &kSpoolerTable[26];
ControlBinding* const kRow113 = &kSpoolerTable[27];

#define LABEL(id, offset) {LABEL_CONTROL, 0, id, IDS_SPOOLER_LABEL_FIRST + (offset)}
const DialogLabel kSpoolerLabels[] = {
    {LABEL_TITLE, 0, 0, IDS_TITLE_SPOOLER},
    LABEL(7100, 0), LABEL(7101, 1), LABEL(7102, 2), LABEL(7103, 3), LABEL(7104, 4), LABEL(7105, 5),
    LABEL(7106, 6), LABEL(116, 7), LABEL(117, 8), LABEL(118, 9), LABEL(129, 10), LABEL(119, 11),
    LABEL(120, 12), LABEL(121, 13), LABEL(109, 14), LABEL(331, 15), LABEL(332, 16), LABEL(110, 17),
    LABEL(115, 18), LABEL(7107, 19), LABEL(7108, 20), LABEL(7109, 21), LABEL(7110, 22), LABEL(7111, 23),
    LABEL(114, 24), LABEL(7112, 25), LABEL(7113, 26), LABEL(7114, 27), LABEL(7115, 28),
    {LABEL_CONTROL, 0, 123, IDS_LABEL_FIND}, {LABEL_CONTROL, 0, 124, IDS_LABEL_FIND},
    {LABEL_CONTROL, 0, 125, IDS_LABEL_FIND}, {LABEL_CONTROL, 0, 126, IDS_LABEL_FIND},
    {LABEL_CONTROL, 0, 127, IDS_LABEL_FIND}, {LABEL_CONTROL, 0, 128, IDS_LABEL_FIND},
    {LABEL_CONTROL, 0, IDC_OPT_OK, IDS_LABEL_OK}, {LABEL_CONTROL, 0, IDCANCEL, IDS_LABEL_CANCEL},
    {LABEL_CONTROL, 0, IDC_OPT_HELP, IDS_LABEL_HELP},
};
#undef LABEL

ControlBinding* FolderRow(int id) { return FindBindingRow(kSpoolerTable, kSpoolerRows, id); }

void ComboText(HWND dialog, int id, char* text) {
  if (!GetDlgItemTextA(dialog, id, text, 256)) text[0] = 0;
}

bool QueueUsed(int q) { return gSpoolQueues && q >= 0 && q < gSpoolQueueCount && gSpoolQueues[q].texts[0]; }

// The name of text slot s of queue q, or an empty text.
void SlotName(int q, int slot, char* name) {
  name[0] = 0;
  if (!gSpoolQueues || q < 0 || q >= gSpoolQueueCount) return;
  ATOM atom = gSpoolQueues[q].texts[slot];
  if (atom && !GetAtomNameA(atom, name, 256)) name[0] = 0;
}

} // namespace

int FindSpoolQueueByName(const char* name) {
  if (!name || !name[0] || !gSpoolQueues) return -1;
  for (int q = 0; q < gSpoolQueueCount; q++) {
    char folder[256];
    SlotName(q, QUEUE_MONITORED_FOLDER, folder);
    if (folder[0] && lstrcmpiA(folder, name) == 0) return q;
  }
  return -1;
}

int SpoolQueueOfComboItem(HWND dialog, int index) {
  HWND combo = GetDlgItem(dialog, 101);
  if (!combo || index < 0 || SendMessageA(combo, CB_GETLBTEXTLEN, index, 0) > 255) return -1;
  char text[256] = "";
  if (SendMessageA(combo, CB_GETLBTEXT, index, (LPARAM)text) < 0) return -1;
  return FindSpoolQueueByName(text);
}

namespace {

// Selects the item of combo id named name; none when it is not listed.
void SelectComboItem(HWND dialog, int id, const char* name) {
  int index = name[0] ? FindOrAddComboString(dialog, id, name, 0) : -1;
  SendDlgItemMessageA(dialog, id, CB_SETCURSEL, index, 0);
  ControlBinding* row = FolderRow(id);
  if (row) row->width = (uint16_t)(index < 0 ? 0 : index);
}

int ConvertOnlyHandler(HWND dialog, ControlBinding* row, int) {
  BOOL on = BindingNumber(row, row->value) != 0;
  EnableWindow(GetDlgItem(dialog, 331), on);
  EnableWindow(GetDlgItem(dialog, 332), on);
  EnableWindow(GetDlgItem(dialog, 110), !on);
  return 1;
}

int LayoutQueueHandler(HWND dialog, ControlBinding* row, int) {
  EnableWindow(GetDlgItem(dialog, 109), BindingNumber(row, row->value) == 0);
  return 1;
}

} // namespace

void ShowQueueInSpoolerDialog(HWND dialog, int q) {
  static const SpoolQueue kEmpty = {};
  const SpoolQueue& queue = gSpoolQueues && q >= 0 && q < gSpoolQueueCount ? gSpoolQueues[q] : kEmpty;
  for (const FolderCombo& combo : kFolderCombos) {
    if (combo.id == 101) continue;
    char name[256];
    SlotName(q, combo.slot, name);
    SelectComboItem(dialog, combo.id, name);
  }
  for (int i = 0; i < 6; i++) {
    ControlBinding* row = FindBindingRow(kSpoolerTable, kSpoolerRows, kOptionChecks[i].id);
    sChecks[i] = (queue.options >> kOptionChecks[i].bit) & 1;
    CheckDlgButton(dialog, row->controlId, sChecks[i] ? BST_CHECKED : BST_UNCHECKED);
    ReadCheckBoxControl(dialog, row);
  }
  sConvertType = (int16_t)queue.convertType;
  CheckRadioButton(dialog, 331, 332, sConvertType);
  sDepthArea = (int16_t)queue.depthArea;
  sTimeOut = (int16_t)queue.timeOut;
  for (ControlBinding* row : {kRow112, kRow113}) {
    ShowEditControl(dialog, row);
    ReadEditControl(dialog, row);
  }
  int flush = queue.onEmptyQueue >= 0 && queue.onEmptyQueue < 4 ? queue.onEmptyQueue : 0;
  gEditedQueueFlushMode = (uint16_t)flush;
  SendDlgItemMessageA(dialog, 111, CB_SETCURSEL, flush, 0);
  FolderRow(111)->width = (uint16_t)flush;
  gSpecialQueueSettings.options = queue.options & kScalingBits;
  gSpecialQueueSettings.copies = queue.copies;
  gSpecialQueueSettings.rotation = queue.rotation;
  gSpecialQueueSettings.scaleValue = queue.scaleValue;
}

void StoreQueueFromDialog(HWND dialog, int q, ControlBinding* depthRow, ControlBinding* timeOutRow) {
  if (!gSpoolQueues || q < 0 || q >= gSpoolQueueCount) return;
  SpoolQueue& queue = gSpoolQueues[q];
  for (const FolderCombo& combo : kFolderCombos) {
    char text[256];
    ComboText(dialog, combo.id, text);
    if (!text[0] && combo.id != 101) continue;
    queue.texts[combo.slot] = AddAtomA(text);
    FindOrAddComboString(dialog, combo.id, text, 1);
  }
  uint32_t options = 0;
  for (int i = 0; i < 6; i++)
    if (IsDlgButtonChecked(dialog, kOptionChecks[i].id) == BST_CHECKED) options |= 1u << kOptionChecks[i].bit;
  queue.options = options | (gSpecialQueueSettings.options & kScalingBits);
  queue.convertType = IsDlgButtonChecked(dialog, 332) == BST_CHECKED ? OUTPUT_CT : OUTPUT_TIFF;
  queue.depthArea = BindingNumber(depthRow, depthRow->value);
  queue.timeOut = BindingNumber(timeOutRow, timeOutRow->value);
  int flush = (int)SendDlgItemMessageA(dialog, 111, CB_GETCURSEL, 0, 0);
  queue.onEmptyQueue = flush >= 0 && flush < 4 ? flush : 0;
  queue.copies = gSpecialQueueSettings.copies;
  queue.scaleValue = gSpecialQueueSettings.scaleValue;
}

int CheckQueueFolders(HWND dialog, char* missing) {
  missing[0] = 0;
  for (int id : {101, 102, 103, 104, 105}) {
    char text[256];
    ComboText(dialog, id, text);
    if (!text[0] && id != 101) continue;
    if (!FolderExists(text)) {
      lstrcpynA(missing, text, 256);
      return 0;
    }
  }
  return 1;
}

void PruneQueueCombos(HWND dialog) {
  for (const FolderCombo& combo : kFolderCombos) {
    HWND box = GetDlgItem(dialog, combo.id);
    for (int i = (int)SendMessageA(box, CB_GETCOUNT, 0, 0) - 1; i >= 0; i--) {
      char item[256] = "";
      if (SendMessageA(box, CB_GETLBTEXTLEN, i, 0) > 255) continue;
      SendMessageA(box, CB_GETLBTEXT, i, (LPARAM)item);
      bool used = false;
      for (int q = 0; q < gSpoolQueueCount && !used; q++) {
        char name[256];
        SlotName(q, combo.slot, name);
        used = name[0] && lstrcmpiA(name, item) == 0;
      }
      if (!used) SendMessageA(box, CB_DELETESTRING, i, 0);
    }
  }
}

namespace {

// The folders typed for a new or changed queue exist, or are created with
// the operator's consent; the printer set-up file exists. False stops the
// button (after the message).
bool QueueFoldersReady(HWND dialog) {
  char missing[256];
  while (!CheckQueueFolders(dialog, missing)) {
    if (ShowMessageBox(gResourceInstance, dialog, IDS_CREATE_QUEUE_FOLDER, IDS_CAPTION_WARNING, missing,
                       MB_YESNO | MB_ICONWARNING) != IDYES)
      return false;
    char folder[MAX_PATH + 2];
    lstrcpynA(folder, missing, MAX_PATH);
    if (!CreateFolderPath(folder)) {
      ShowMessageBox(gResourceInstance, dialog, IDS_QUEUE_FOLDER_NOT_CREATED, IDS_CAPTION_ERROR, missing,
                     MB_ICONWARNING);
      return false;
    }
  }
  char setupFile[256];
  ComboText(dialog, 107, setupFile);
  if (setupFile[0] && !FileExists(setupFile, nullptr, nullptr)) {
    ShowMessageBox(gResourceInstance, dialog, IDS_ENVIRONMENT_NOT_FOUND, IDS_CAPTION_ERROR, nullptr, MB_ICONWARNING);
    return false;
  }
  return true;
}

// Shows queue q in the dialog: combo 101 selects its name and is read back.
void SelectQueue(HWND dialog, int q) {
  char name[256];
  SlotName(q, QUEUE_MONITORED_FOLDER, name);
  int index = name[0] ? FindOrAddComboString(dialog, 101, name, 0) : -1;
  SendDlgItemMessageA(dialog, 101, CB_SETCURSEL, index, 0);
  gEditedSpoolQueue = (uint16_t)(q < 0 ? 0 : q);
  if (index >= 0) {
    OptionComboHandler(dialog, FolderRow(101), 1);
    return;
  }
  SetDlgItemTextA(dialog, 101, "");
  ShowQueueInSpoolerDialog(dialog, q);
}

// Moves every later used record one place towards the start of the array.
void CloseQueueGap(int deleted) {
  for (int i = deleted + 1; i < gSpoolQueueCount; i++) {
    if (!gSpoolQueues[i].texts[QUEUE_MONITORED_FOLDER]) continue;
    gSpoolQueues[i - 1] = gSpoolQueues[i];
    memset(&gSpoolQueues[i], 0, sizeof gSpoolQueues[i]);
  }
}

int QueueButtonHandler(HWND dialog, ControlBinding* row, int) {
  if (!gSpoolQueues) return 1;
  int id = row->controlId;
  char text[256];
  ComboText(dialog, 101, text);
  if (!text[0]) {
    MessageBeep((UINT)-1);
    return 1;
  }
  int known = FindSpoolQueueByName(text);
  int selected = gEditedSpoolQueue;
  bool refused = (id == 118 && known < 0) || (id == 116 && known >= 0) ||
                 (id != 116 && known >= 0 && known != selected) || (id != 116 && !QueueUsed(selected));
  if (refused) {
    MessageBeep((UINT)-1);
    return 1;
  }
  int freeRecord = -1;
  for (int q = 0; q < gSpoolQueueCount && freeRecord < 0; q++)
    if (!QueueUsed(q)) freeRecord = q;
  if (id == 116 && freeRecord < 0) {
    ShowMessageBox(gResourceInstance, dialog, IDS_TOO_MANY_QUEUES, IDS_CAPTION_ERROR, nullptr, MB_ICONWARNING);
    return 1;
  }
  if (id != 118 && !QueueFoldersReady(dialog)) return 1;
  int affected = id == 116 ? freeRecord : selected;
  if (id == 116) {
    StoreQueueFromDialog(dialog, affected, kRow112, kRow113);
  } else {
    ClearSpoolerQueue(affected, id == 117);
    if (id == 117) StoreQueueFromDialog(dialog, affected, kRow112, kRow113);
    PruneQueueCombos(dialog);
    if (id == 118) {
      CloseQueueGap(affected);
      affected = 0;
    }
  }
  SelectQueue(dialog, affected);
  return 1;
}

// The queue that combo 101 shows, switched to by OptionComboHandler.
void SwitchSpoolerQueue(HWND dialog, int index) {
  int q = SpoolQueueOfComboItem(dialog, index);
  if (q < 0) {
    // No queue yet: the controls show an empty record.
    if (SendDlgItemMessageA(dialog, 101, CB_GETCOUNT, 0, 0) <= 0) ShowQueueInSpoolerDialog(dialog, -1);
    return;
  }
  gEditedSpoolQueue = (uint16_t)q;
  ShowQueueInSpoolerDialog(dialog, q);
}

} // namespace

void StoreSpoolerOkAction(HWND dialog) {
  char text[256], shown[256];
  ComboText(dialog, 101, text);
  SlotName(gEditedSpoolQueue, QUEUE_MONITORED_FOLDER, shown);
  WPARAM button = lstrcmpiA(text, shown) != 0 ? 116 : 117;
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), (LPARAM)GetDlgItem(dialog, (int)button));
}

namespace {

// Combo 101's items: the folder name, grey for a hidden queue.
int DrawQueueItem(const DRAWITEMSTRUCT* item) {
  if (item->CtlID != 101) return FALSE;
  if (!(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return TRUE;
  char text[256] = "";
  if ((int)item->itemID >= 0 && SendMessageA(item->hwndItem, CB_GETLBTEXTLEN, item->itemID, 0) <= 255)
    SendMessageA(item->hwndItem, CB_GETLBTEXT, item->itemID, (LPARAM)text);
  int q = FindSpoolQueueByName(text);
  bool hidden = q >= 0 && (gSpoolQueues[q].options & kHideQueueBit);
  bool selected = (item->itemState & ODS_SELECTED) != 0;
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  COLORREF colour = hidden ? RGB(128, 128, 128) : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0);
  COLORREF oldColour = SetTextColor(item->hDC, colour);
  int oldMode = SetBkMode(item->hDC, TRANSPARENT);
  RECT box = item->rcItem;
  box.left += 2;
  DrawTextA(item->hDC, text, -1, &box, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SetBkMode(item->hDC, oldMode);
  SetTextColor(item->hDC, oldColour);
  return TRUE;
}

int MeasureQueueItem(HWND dialog, MEASUREITEMSTRUCT* item) {
  if (item->CtlID != 101) return FALSE;
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(dialog, WM_GETFONT, 0, 0));
  TEXTMETRICA metrics;
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  item->itemHeight = metrics.tmHeight + 2;
  return TRUE;
}

void InitSpoolerDialog(HWND dialog) {
  RegisterDialogTable({kSpoolerTable, DIALOG_KIND_NONE, nullptr, nullptr, nullptr, StoreSpoolerOkAction});
  gSwitchSpoolerQueue = SwitchSpoolerQueue;
  BeginTableDialog(dialog, 16, kSpoolerLabels, COUNT(kSpoolerLabels), kSpoolerTable, kSpoolerRows, 0);
  for (ControlBinding& row : kSpoolerTable)
    if ((row.flags & BIND_QUEUE_ATOMS) && row.maximum == 50) row.maximum = gSpoolQueueCount;
  ShowTableDialog(dialog, kSpoolerTable, kSpoolerRows);
  ReadComboControl(dialog, FolderRow(101));
  if (gSpoolerEnabled) {
    ShowMessageBox(gResourceInstance, dialog, IDS_SPOOLER_RUNNING_NO_CHANGES, IDS_CAPTION_INFORMATION, nullptr,
                   MB_ICONINFORMATION);
    for (int id : {116, 117, 118, IDC_OPT_OK}) EnableWindow(GetDlgItem(dialog, id), FALSE);
  }
  SetFocus(GetDlgItem(dialog, 101));
}

} // namespace

INT_PTR CALLBACK SpoolerDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG: InitSpoolerDialog(dialog); return FALSE;
  case WM_MEASUREITEM: return MeasureQueueItem(dialog, (MEASUREITEMSTRUCT*)lParam);
  case WM_DRAWITEM: return DrawQueueItem((const DRAWITEMSTRUCT*)lParam);
  case WM_COMMAND: return HandleDialogCommand(dialog, wParam, lParam, kSpoolerTable, kSpoolerRows);
  case WM_WINDOWPOSCHANGING: KeepDialogAbovePreviews(dialog, (WINDOWPOS*)lParam); return FALSE;
  case WM_CLOSE: return HandleDialogCommand(dialog, IDCANCEL, 0, kSpoolerTable, kSpoolerRows);
  case WM_DESTROY: gSwitchSpoolerQueue = nullptr; return FALSE;
  }
  return FALSE;
}

// ---- Special queue set-up ---------------------------------------------------------

namespace {

int16_t sScaleAll;            // option bit 6
int32_t sScaleMode = 882;     // the checked radio, 882-886
int32_t sScaleValues[3];      // 887 percentage, 888 width, 889 height (1/100 % or 1/100 pt)
int16_t sCopies;
int32_t sRotation;            // degrees

// The scale modes: radio, option bit, edit of its value (0: none).
const struct ScaleMode {
  uint16_t radio;
  uint32_t bit;
  uint16_t edit;
} kScaleModes[] = {
    {882, 1u << 8, 0},    // the width of the layout area
    {883, 1u << 9, 0},    // the height of the layout area
    {884, 1u << 7, 887},  // a percentage
    {885, 1u << 10, 888}, // a width
    {886, 1u << 11, 889}, // a height
};

#define SCALE_RADIO(id) ROW(id, BIND_KIND_RADIO, &sScaleMode, &sScaleMode, 0, 4, 1, 882, 886, SpoolScaleOptionsHandler)
#define SCALE_EDIT(id, slot, flags) ROW(id, BIND_KIND_EDIT, &sScaleValues[slot], nullptr, flags, 4, 100, 100, 0, nullptr)
ControlBinding kSpecialTable[] = {
    ROW(881, BIND_KIND_CHECK, &sScaleAll, &sScaleAll, 0, 2, 1, -1, 0, SpoolScaleOptionsHandler),
    SCALE_RADIO(882), SCALE_RADIO(883), SCALE_RADIO(884), SCALE_RADIO(885), SCALE_RADIO(886),
    SCALE_EDIT(887, 0, BIND_NUMBER),
    SCALE_EDIT(888, 1, BIND_LENGTH),
    SCALE_EDIT(889, 2, BIND_LENGTH),
    ROW(890, BIND_KIND_EDIT, &sCopies, &gSpecialQueueSettings.copies, 0, 2, 1, 0, 999, nullptr),
    ROW(589, BIND_KIND_BUTTON, &sRotation, &gSpecialQueueSettings.rotation, BIND_BUTTON_VALUE, 4, 1, -1, 0,
        RotationButtonHandler),
    BUTTON(590, RotationButtonHandler), BUTTON(591, RotationButtonHandler), BUTTON(592, RotationButtonHandler),
};
static_assert(COUNT(kSpecialTable) == 14, "SPOOLSPECIAL binds 14 rows");
const int kSpecialRows = COUNT(kSpecialTable);
ControlBinding* const kRotationRow = &kSpecialTable[10];

#define LABEL(id, offset) {LABEL_CONTROL, 0, id, IDS_SPOOLSPECIAL_LABEL_FIRST + (offset)}
const DialogLabel kSpecialLabels[] = {
    {LABEL_TITLE, 0, 0, IDS_TITLE_SPOOLSPECIAL},
    LABEL(881, 0), LABEL(882, 1), LABEL(883, 2), LABEL(884, 3), LABEL(885, 4), LABEL(886, 5),
    LABEL(7120, 6), LABEL(7121, 7), LABEL(7122, 8), LABEL(7123, 9),
    {LABEL_CONTROL, 0, IDC_OPT_OK, IDS_LABEL_OK}, {LABEL_CONTROL, 0, IDCANCEL, IDS_LABEL_CANCEL},
    {LABEL_CONTROL, 0, IDC_OPT_HELP, IDS_LABEL_HELP},
};
#undef LABEL

const ScaleMode& ModeOf(int radio) {
  for (const ScaleMode& mode : kScaleModes)
    if (mode.radio == radio) return mode;
  return kScaleModes[0];
}

} // namespace

int SpoolScaleOptionsHandler(HWND dialog, ControlBinding* row, int phase) {
  bool radio = row->kind == BIND_KIND_RADIO;
  if (radio) {
    if (phase == 1) sScaleMode = row->controlId;
    CheckRadioButton(dialog, 882, 886, sScaleMode);
    if (phase == 0) return 1;
  }
  BOOL on = radio || sScaleAll != 0;
  for (const ScaleMode& mode : kScaleModes) {
    EnableWindow(GetDlgItem(dialog, mode.radio), on);
    if (mode.edit) EnableWindow(GetDlgItem(dialog, mode.edit), on && mode.radio == sScaleMode);
  }
  return 1;
}

namespace {

// The dialog's values from gSpecialQueueSettings: the mode from its bits
// (a later test wins), its value into the mode's edit.
void LoadSpecialValues(LPARAM queue) {
  if ((INT_PTR)queue < 0) memset(&gSpecialQueueSettings, 0, sizeof gSpecialQueueSettings);
  uint32_t options = gSpecialQueueSettings.options;
  sScaleAll = (options & kScaleAllBit) ? 1 : 0;
  sScaleMode = 882;
  for (int radio : {883, 884, 885, 886})
    if (options & ModeOf(radio).bit) sScaleMode = radio;
  memset(sScaleValues, 0, sizeof sScaleValues);
  if (ModeOf(sScaleMode).edit) sScaleValues[ModeOf(sScaleMode).edit - 887] = gSpecialQueueSettings.scaleValue;
}

INT_PTR CALLBACK SpoolSpecialDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG:
    RegisterDialogTable({kSpecialTable, DIALOG_KIND_SPOOLSPECIAL, nullptr, nullptr, nullptr, nullptr});
    memset(gRotationButtonWindows, 0, sizeof gRotationButtonWindows);
    LoadSpecialValues(lParam);
    BeginTableDialog(dialog, 116, kSpecialLabels, COUNT(kSpecialLabels), kSpecialTable, kSpecialRows, 1);
    ShowTableDialog(dialog, kSpecialTable, kSpecialRows);
    SpoolScaleOptionsHandler(dialog, &kSpecialTable[0], 0);
    SetFocus(GetDlgItem(dialog, 881));
    return FALSE;
  case WM_DRAWITEM: return DrawRotationButtonItem((const DRAWITEMSTRUCT*)lParam, kRotationRow);
  case WM_MOVE: RedrawRotationButtons(dialog, kRotationRow); return FALSE;
  case WM_COMMAND: return HandleDialogCommand(dialog, wParam, lParam, kSpecialTable, kSpecialRows);
  case WM_WINDOWPOSCHANGING: KeepDialogAbovePreviews(dialog, (WINDOWPOS*)lParam); return FALSE;
  case WM_CLOSE: return HandleDialogCommand(dialog, IDCANCEL, 0, kSpecialTable, kSpecialRows);
  }
  return FALSE;
}

// Stores one 32-bit field whole: a spooler pass reading it meanwhile sees
// either the old or the new value.
void StoreWhole(int32_t* field, int32_t value) { InterlockedExchange((LONG volatile*)field, value); }

// The scaling bits replace those of the record in one exchange that keeps
// every other bit, including run-time bits a pass sets while this runs.
void StoreScalingBits(uint32_t* options, uint32_t scaling) {
  LONG volatile* word = (LONG volatile*)options;
  LONG before, after;
  do {
    before = *word;
    after = (LONG)(((uint32_t)before & ~kScalingBits) | (scaling & kScalingBits));
  } while (InterlockedCompareExchange(word, after, before) != before);
}

} // namespace

// Runs the special dialog for the queue selected in combo 101 (or none). On
// OK the scratch record takes the dialog's scaling and the queue record gets
// its scaling, copies, rotation and scale value at once; Cancel leaves both.
int ShowSpoolSpecialDialog(HWND dialog, ControlBinding*, int) {
  int index = (int)SendDlgItemMessageA(dialog, 101, CB_GETCURSEL, 0, 0);
  int queue = index >= 0 ? SpoolQueueOfComboItem(dialog, index) : -1;
  int outerNote = gRestartSettingChanged, outerAlways = gRestartAlwaysNeeded;
  gRestartSettingChanged = 0;
  INT_PTR result = DialogBoxParamA(gResourceInstance, "SPOOLSPECIAL", dialog, SpoolSpecialDlgProc, (LPARAM)queue);
  gRestartSettingChanged = outerNote;
  gRestartAlwaysNeeded = outerAlways;
  gHelpContext = 16;
  CollectUnitControls(kSpoolerTable, kSpoolerRows);
  if (result == 1) {
    const ScaleMode& mode = ModeOf(sScaleMode);
    uint32_t options = gSpecialQueueSettings.options & ~kScalingBits;
    if (sScaleAll) options |= kScaleAllBit;
    options |= mode.bit;
    gSpecialQueueSettings.options = options;
    if (mode.edit) gSpecialQueueSettings.scaleValue = sScaleValues[mode.edit - 887];
    if (QueueUsed(queue)) {
      SpoolQueue& record = gSpoolQueues[queue];
      StoreScalingBits(&record.options, options);
      StoreWhole(&record.copies, gSpecialQueueSettings.copies);
      StoreWhole(&record.rotation, gSpecialQueueSettings.rotation);
      StoreWhole(&record.scaleValue, gSpecialQueueSettings.scaleValue);
    }
  }
  SetActiveWindow(dialog);
  return 1;
}

int ShowSpoolerDialog() {
  DialogBoxParamA(gResourceInstance, "SPOOLER", gMainWindow, SpoolerDlgProc, 0);
  return 1;
}
