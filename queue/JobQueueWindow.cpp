// The job-queue pane: the menu and command tool bars, the printer and
// environment selectors, the RIP switch and "Receive on hold", and the list
// views of the Job list and the Done list with their captions. It fills the
// main window's client area above the status bar (and the messages window).
// The lists' contents and their requests live in queue/JobLists.cpp; this
// file owns the controls, their layout, the selection and the tool-bar
// commands.
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <shellapi.h>
#include <stdio.h>
#include <string.h>
#include "queue/DragDrop.h"
#include "queue/JobFiles.h"
#include "queue/JobLists.h"
#include "queue/JobQueueWindow.h"
#include "queue/Queue.h"
#include "queue/QueueInternal.h"
#include "queue/Spooler.h"
#include "resources/plovadlg.h"
#include "display/Display.h"
#include "shell/EnvironmentFiles.h"
#include "shell/EnvironmentIndex.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/Screen.h"
#include "shell/MessagesWindow.h"
#include "shell/PrinterList.h"
#include "shell/PendingServices.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include "pipeline/WorkerThreads.h"

// Builds the pane from standard controls and keeps their handles and measures in gPane, which the
// layout, drawing and notification code share. CreateJobQueueWindow makes the fonts first;
// WM_CREATE then runs LayoutJobQueuePane, which creates the children, refills both combo boxes and
// places the controls, and the list columns and entries follow once the window exists.
// SyncListSelection copies a view's selection into the slot flags, and the list commands read
// those flags, not the views. A printer or environment choice lays the pane out again when the
// combo texts may have changed. Moving between open menus works while the hook of
// SetMenuFilterHook is installed.
HWND gEnvironmentCombo;

namespace {

// One command tool-bar button: id, picture, picture while it has nothing to act on.
struct ToolButton {
  int id;       // 0: a separator
  int picture;  // IDB_QUEUE_*
  int disabled; // picture shown by SetToolButtonLook, 0: always the same
};
// The rows appear on the bar in this order. LayoutJobQueuePane reserves room for 11 buttons and 7
// separators by fixed numbers, so a row added or removed here needs the width changed there.
const ToolButton kToolButtons[] = {
    {0, 0, 0},
    {IDC_QUEUE_OPEN, IDB_QUEUE_OPEN, 0},
    {0, 0, 0},
    {IDC_QUEUE_PRINT_NOW, IDB_QUEUE_PRINT_NOW, IDB_QUEUE_PRINT_NOW + 1},
    {0, 0, 0},
    {IDC_QUEUE_ACTIVATE, IDB_QUEUE_ACTIVATE, IDB_QUEUE_ACTIVATE + 1},
    {IDC_QUEUE_HOLD, IDB_QUEUE_HOLD, IDB_QUEUE_HOLD + 1},
    {IDC_QUEUE_CANCEL, IDB_QUEUE_CANCEL, IDB_QUEUE_CANCEL + 1},
    {0, 0, 0},
    {IDC_QUEUE_DELETE, IDB_QUEUE_DELETE, IDB_QUEUE_DELETE + 1},
    {0, 0, 0},
    {IDC_QUEUE_PRINTER_SETTINGS, IDB_QUEUE_PRINTER, 0},
    {IDC_QUEUE_ICC_OPTIONS, IDB_QUEUE_ICC, 0},
    {IDC_QUEUE_COLOR_ADJUSTMENTS, IDB_QUEUE_COLOR, 0},
    {IDC_QUEUE_LINEARIZATION, IDB_QUEUE_LINEARIZATION, 0},
    {0, 0, 0},
    {IDC_QUEUE_MESSAGES, IDB_QUEUE_MESSAGES, 0},
    {0, 0, 0},
};
const int kToolButtonCount = sizeof kToolButtons / sizeof kToolButtons[0];
// The tip of buttons 111-121, by id - 111.
const UINT kToolTips[] = {IDS_PANE_OPEN, IDS_PANE_CANCEL, IDS_PANE_PRINT_NOW, IDS_PANE_ACTIVATE, IDS_PANE_DELETE,
                          IDS_PANE_HOLD, IDS_PANE_PRINTER_SETTINGS, IDS_PANE_ICC_OPTIONS, IDS_PANE_COLOR_ADJUSTMENTS,
                          IDS_PANE_LINEARIZATION, IDS_PANE_DISPLAY_MESSAGES};

// One item of a menu tool-bar menu.
struct MenuRow {
  UINT text;    // string id, 0: a separator
  int command;  // sent to the main window
  bool dots;    // " ..." follows the text
};
struct MenuButton {
  UINT text;
  // Nine places hold the eight rows of Help and its closing zero row. The initialiser zeroes the
  // places a shorter menu leaves out, which gives the other menus their end mark too.
  MenuRow rows[9]; // ended by a row of text 0 and command 0 after the last
};
// Positions matter: CreateMenuBar publishes menu 1 as gPrinterMenu and menu 2 as gEnvironmentMenu,
// and PaneState::menus has room for five. Separators carry command -1 because a row with both text
// and command 0 would end the menu.
const MenuButton kMenuButtons[] = {
    {IDS_PANE_FILE, {{IDS_PANE_OPEN, CMD_OPEN, true}, {0, -1, false}, {IDS_PANE_EXIT, CMD_EXIT, false}}},
    {IDS_PANE_PRINTER,
     {{IDS_PANE_ADD, CMD_ADD_PRINTER, false}, {IDS_PANE_EDIT, CMD_EDIT_PRINTER, false},
      {IDS_PANE_REMOVE, CMD_REMOVE_PRINTER, false}}},
    {IDS_PANE_ENVIRONMENT,
     {{IDS_PANE_SAVE, CMD_SAVE_ENVIRONMENT, false}, {IDS_PANE_SAVE_AS, CMD_SAVE_ENVIRONMENT_AS, false}}},
    {IDS_PANE_OPTIONS,
     {{IDS_PANE_PRINTER_SETTINGS, CMD_PRINTER_OPTIONS, true}, {IDS_PANE_ICC_OPTIONS, CMD_ICC_PROFILE_OPTIONS, true},
      {IDS_PANE_COLOR_ADJUSTMENTS, CMD_COLOR_ADJUSTMENTS, true},
      {IDS_PANE_LINEARIZATION, CMD_LINEARIZATION_OPTIONS, true}}},
    {IDS_PANE_HELP,
     {{IDS_PANE_CONTENTS, CMD_HELP_CONTENTS, false}, {IDS_PANE_PRINTER_SETTINGS, CMD_HELP_PRINTER_OPTIONS, false},
      {IDS_PANE_ICC_OPTIONS, 84, false}, {IDS_PANE_COLOR_ADJUSTMENTS, CMD_HELP_COLOR_ADJUSTMENTS, false},
      {IDS_PANE_LINEARIZATION, CMD_HELP_LINEARIZATION, false}, {0, -1, false},
      {IDS_PANE_MARLO_SUPPORT, 85, false}, {IDS_PANE_ABOUT, CMD_ABOUT, false}}},
};
const int kMenuButtonCount = sizeof kMenuButtons / sizeof kMenuButtons[0];
// Button i has id 9000 + i, so a drop-down notification for 9002 leads to menu 2 by subtraction.
const int kMenuFirstId = 9000; // the menu tool bar's button ids

// Column headers of both list views and their width in parts of W / 16.
const struct {
  UINT text;
  // The seven fixed shares add up to 15 sixteenths, which leaves about one sixteenth of the view
  // for the last column.
  int sixteenths;  // 0: the rest
  bool capitalise; // first letter upper-cased
} kColumns[8] = {
    {IDS_PANE_FILE_NAME, 4, false}, {IDS_PANE_STATUS, 2, false},    {IDS_PANE_COPIES, 1, false},
    {IDS_PANE_DIMENSIONS, 2, true}, {IDS_PANE_FILE_TYPE, 2, false}, {IDS_PANE_FILE_SIZE, 2, false},
    {IDS_PANE_DATE_TIME, 2, false}, {IDS_PANE_PAGES, 0, true},
};

// The pane's own state.
struct PaneState {
  HFONT font, boldFont;     // Arial 11 pt, weight 200 and 900
  int lineUnit;             // font height + 6, pixels
  HWND menuBar, toolBar;    // controls 109, 110
  HWND separators[3];       // controls 106: below the tool bars, the selectors, the Job list
  HWND ripOn, ripOff, onHold;
  HWND jobCaption, doneCaption;
  HMENU menus[5];           // the menu tool bar's pop-ups
  HBITMAP pictures[16];     // tool-bar pictures 5030-5045 as loaded
  HIMAGELIST images;        // the command tool bar's pictures
  int pictureIndex[16];     // their index in the tool bar's image list
  int jobShare;             // pixels of the list views' height the Job list takes; 0 half
  int listHeight;           // both list views' height at the last layout
  // Both views are of the same window class, so one saved procedure serves for the two of them.
  WNDPROC listProc;         // the list views' own procedure
  bool layingOut;           // the pane's layout moves the views (not their frames)
  bool creating;            // inside the pane's CreateWindowEx (WM_CREATE lays it out)
  int openMenu = -1;        // index of the menu tool bar's open menu, -1 none
  int nextMenu = -1;        // the menu to open once the open one has closed, -1 none
};
PaneState gPane;

// A missing string gives an empty text, so callers can use the buffer without a check. The size
// includes the terminating NUL, and a longer string is cut to fit.
void LoadText(UINT id, char* out, int size) {
  if (LoadStringA(gResourceInstance, id, out, size) <= 0) out[0] = 0;
}

// A header text: the string without its trailing non-alphanumeric characters.
void LoadHeaderText(UINT id, bool capitalise, char* out, int size) {
  LoadText(id, out, size);
  // A text such as "Pages :" loses the colon and then the space. A string without any letter or
  // digit ends up empty, hence the test before its first letter is changed.
  size_t n = strlen(out);
  while (n > 0 && !IsCharAlphaNumericA(out[n - 1])) out[--n] = 0;
  if (capitalise && out[0]) SetFirstLetterCase(out, 1, 0);
}

// The subtraction needs IDB_QUEUE_ACTIVATE to be the lowest of the 16 consecutive picture ids. Id
// 0 means a button without a picture.
int PictureIndex(int id) { return id ? gPane.pictureIndex[id - IDB_QUEUE_ACTIVATE] : I_IMAGENONE; }

HMENU BuildMenu(const MenuButton& button) {
  HMENU menu = CreatePopupMenu();
  for (const MenuRow& row : button.rows) {
    // The end row is recognised by both fields being 0; a separator has no text either, but its
    // command is -1.
    if (!row.text && !row.command) break;
    if (!row.text) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    char text[96];
    // Four bytes are held back for the " ..." appended below: at most 91 characters, the 4 added
    // ones and the NUL fill the 96 bytes.
    LoadText(row.text, text, sizeof text - 4);
    if (row.dots) lstrcatA(text, " ...");
    AppendMenuA(menu, MF_STRING, (UINT_PTR)row.command, text);
  }
  return menu;
}

// A flat tool bar of the pane, placed by the pane's layout.
HWND CreateBar(HWND pane, int id, DWORD style) {
  // The NORESIZE, NODIVIDER and NOPARENTALIGN styles stop the tool bar from docking and sizing
  // itself, so the position given by LayoutJobQueuePane stays in force.
  HWND bar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "",
                             WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NORESIZE | CCS_NODIVIDER | CCS_NOPARENTALIGN |
                                 style,
                             0, 0, 0, 0, pane, (HMENU)(INT_PTR)id, gInstance, nullptr);
  // The common control needs the structure size before it is given any button, because it uses the
  // size to tell which TBBUTTON layout the program was built with.
  if (bar) SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  return bar;
}

HWND CreateMenuBar(HWND pane) {
  HWND bar = CreateBar(pane, IDC_QUEUE_MENU_BAR, TBSTYLE_LIST);
  if (!bar) return nullptr;
  if (HMODULE theme = LoadLibraryA("uxtheme.dll")) {
    // The function is looked up at run time, so the pane still opens where the theme library or
    // this entry point is absent; the bar then keeps its default look.
    typedef HRESULT(WINAPI * SetThemeProc)(HWND, LPCWSTR, LPCWSTR);
    if (SetThemeProc setTheme = (SetThemeProc)GetProcAddress(theme, "SetWindowTheme")) setTheme(bar, L"", L"");
  }
  SendMessageA(bar, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
  for (int i = 0; i < kMenuButtonCount; ++i) {
    char text[64];
    LoadText(kMenuButtons[i].text, text, sizeof text - 1);
    // TB_ADDSTRING reads a list of strings ended by a second NUL. LoadText was given one byte less
    // than the buffer so that this second NUL always fits.
    text[strlen(text) + 1] = 0;
    TBBUTTON button{};
    button.iBitmap = I_IMAGENONE;
    button.idCommand = kMenuFirstId + i;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = BTNS_DROPDOWN | BTNS_WHOLEDROPDOWN | BTNS_AUTOSIZE;
    button.iString = SendMessageA(bar, TB_ADDSTRINGA, 0, (LPARAM)text);
    SendMessageA(bar, TB_ADDBUTTONSA, 1, (LPARAM)&button);
    gPane.menus[i] = BuildMenu(kMenuButtons[i]);
  }
  // These globals are second handles to menus that gPane owns. FreePaneResources destroys the
  // menus and clears the globals together.
  gEnvironmentMenu = gPane.menus[2];
  EnableMenuItem(gEnvironmentMenu, CMD_SAVE_ENVIRONMENT, MF_BYCOMMAND | MF_GRAYED);
  gPrinterMenu = gPane.menus[1];
  return bar;
}

HWND CreateToolBar(HWND pane) {
  HWND bar = CreateBar(pane, IDC_QUEUE_TOOL_BAR, TBSTYLE_TOOLTIPS);
  if (!bar) return nullptr;
  gPane.images = ImageList_Create(16, 16, ILC_COLOR24, 16, 0);
  for (int i = 0; i < 16; ++i) {
    gPane.pictures[i] = LoadToolPicture(IDB_QUEUE_ACTIVATE + i, COLOR_MENU);
    // A picture that did not load gets index -1, but keeps its place in the array, so the indices
    // of the others still follow their resource ids.
    gPane.pictureIndex[i] = gPane.pictures[i] ? ImageList_Add(gPane.images, gPane.pictures[i], nullptr) : -1;
  }
  SendMessageA(bar, TB_SETIMAGELIST, 0, (LPARAM)gPane.images);
  for (const ToolButton& row : kToolButtons) {
    TBBUTTON button{};
    // For a separator iBitmap is a width, not a picture, and 0 asks for the default width.
    button.iBitmap = row.id ? PictureIndex(row.picture) : 0;
    button.idCommand = row.id;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = row.id ? BTNS_BUTTON : BTNS_SEP;
    // An index of -1 means that the button has no label; its text is shown as a tip, through
    // OnNotify.
    button.iString = -1;
    SendMessageA(bar, TB_ADDBUTTONSA, 1, (LPARAM)&button);
  }
  return bar;
}

HWND CreateChild(HWND pane, const char* type, const char* text, DWORD style, int id, DWORD extended = 0) {
  // Children start with no size and get their place from LayoutJobQueuePane. The font must
  // therefore exist before the first child is created, or the control keeps the system font.
  HWND child = CreateWindowExA(extended, type, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, pane,
                               (HMENU)(INT_PTR)id, gInstance, nullptr);
  if (child && gPane.font) SendMessageA(child, WM_SETFONT, (WPARAM)gPane.font, FALSE);
  return child;
}

LRESULT CALLBACK ListViewProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam);

HWND CreateListView(HWND pane, int id) {
  // The sizing frame moves the border between the two views.
  HWND view = CreateChild(pane, WC_LISTVIEWA, "",
                          WS_BORDER | WS_THICKFRAME | LVS_REPORT | LVS_NOSORTHEADER | LVS_SHOWSELALWAYS, id,
                          WS_EX_CLIENTEDGE);
  if (!view) return nullptr;
  SendMessageA(view, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
               LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE | LVS_EX_UNDERLINEHOT);
  // The procedure is replaced after creation, so the messages sent while the view is being created
  // do not reach ListViewProc and its border handling.
  gPane.listProc = (WNDPROC)SetWindowLongPtrA(view, GWLP_WNDPROC, (LONG_PTR)ListViewProc);
  return view;
}

void CreatePaneChildren(HWND pane) {
  char text[64], word[32];
  gPane.menuBar = CreateMenuBar(pane);
  gPane.toolBar = CreateToolBar(pane);
  // The separators are disabled owner-drawn buttons: they take no clicks and no focus, and
  // OnDrawItem paints them as a plain shadow-coloured bar.
  for (HWND& separator : gPane.separators)
    separator = CreateChild(pane, "BUTTON", "", BS_OWNERDRAW | WS_DISABLED, IDC_QUEUE_SEPARATOR);
  gJobQueueCombo = CreateChild(pane, "COMBOBOX", "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS |
                                                         WS_VSCROLL, IDC_QUEUE_PRINTER_COMBO);
  gEnvironmentCombo = CreateChild(pane, "COMBOBOX", "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS |
                                                            WS_VSCROLL, IDC_QUEUE_ENVIRONMENT_COMBO);
  // The two parts are limited to 31 characters each, so with the space between them and the NUL
  // they fill the 64 bytes at most.
  LoadText(IDS_PANE_RIP, text, 32);
  LoadText(IDS_PANE_ON, word, sizeof word);
  lstrcatA(text, " ");
  lstrcatA(text, word);
  gPane.ripOn = CreateChild(pane, "BUTTON", text, BS_AUTORADIOBUTTON | WS_GROUP, IDC_QUEUE_RIP_ON);
  LoadText(IDS_PANE_RIP, text, 32);
  LoadText(IDS_PANE_OFF, word, sizeof word);
  lstrcatA(text, " ");
  lstrcatA(text, word);
  gPane.ripOff = CreateChild(pane, "BUTTON", text, BS_AUTORADIOBUTTON, IDC_QUEUE_RIP_OFF);
  SendMessageA(gPane.ripOff, BM_SETCHECK, BST_CHECKED, 0);
  LoadText(IDS_PANE_RECEIVE_ON_HOLD, text, sizeof text);
  gPane.onHold = CreateChild(pane, "BUTTON", text, BS_AUTOCHECKBOX | WS_GROUP, IDC_QUEUE_RECEIVE_ON_HOLD);
  gPane.jobCaption = CreateChild(pane, "BUTTON", "", BS_OWNERDRAW, IDC_QUEUE_JOB_CAPTION);
  CreateListView(pane, IDC_QUEUE_JOB_LIST);
  gPane.doneCaption = CreateChild(pane, "BUTTON", "", BS_OWNERDRAW, IDC_QUEUE_DONE_CAPTION);
  CreateListView(pane, IDC_QUEUE_DONE_LIST);
  // The combos share the command tool bar's tips; their texts are asked of the pane.
  HWND tips = gPane.toolBar ? (HWND)SendMessageA(gPane.toolBar, TB_GETTOOLTIPS, 0, 0) : nullptr;
  for (HWND combo : {gJobQueueCombo, gEnvironmentCombo}) {
    if (!tips || !combo) continue;
    TTTOOLINFOA tool{};
    // The size of the first structure version is accepted by older and newer common controls
    // alike; a larger size can make an older library refuse the tool.
    tool.cbSize = TTTOOLINFOA_V1_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = pane;
    tool.uId = (UINT_PTR)combo;
    // The callback value makes the tip ask the pane with TTN_NEEDTEXT each time it is shown, so
    // ComboTip can quote the choice of that moment.
    tool.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(tips, TTM_ADDTOOLA, 0, (LPARAM)&tool);
  }
}

// Width of the widest item of a combo box, in pixels.
int WidestComboText(HWND combo) {
  HDC dc = GetDC(combo);
  // The bold font is used for measuring because the "Reload menu" item is drawn in it. Ordinary
  // items are drawn in the light font, so they get a little spare room.
  HGDIOBJ old = SelectObject(dc, gPane.boldFont ? gPane.boldFont : GetStockObject(DEFAULT_GUI_FONT));
  int widest = 0, count = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) {
    char text[300];
    // Texts of 300 bytes or more do not fit the buffer and are left out of the measure.
    // DrawComboItem has the same limit and draws them blank.
    if (SendMessageA(combo, CB_GETLBTEXTLEN, i, 0) >= (LRESULT)sizeof text) continue;
    SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)text);
    SIZE size;
    if (GetTextExtentPoint32A(dc, text, lstrlenA(text), &size) && size.cx > widest) widest = size.cx;
  }
  SelectObject(dc, old);
  ReleaseDC(combo, dc);
  return widest;
}

// Appends the item that reloads the list. Its item data 1 is how the selection handlers and the
// drawing code recognise it, whatever the language of its text. The combos are not sorted, so it
// stays last when it is added after the names.
void AddReloadItem(HWND combo) {
  char text[64];
  LoadText(IDS_PANE_RELOAD_MENU, text, sizeof text);
  int index = (int)SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)text);
  if (index >= 0) SendMessageA(combo, CB_SETITEMDATA, index, 1);
}

} // namespace

// ---- Combo boxes ----

void FillPrinterCombo(int* widest) {
  HWND combo = gJobQueueCombo;
  if (!combo) return;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (PrinterDefinition* d = gPrinterDefinitions; d; d = d->next) {
    int index = (int)SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)d->name);
    if (index >= 0) SendMessageA(combo, CB_SETITEMDATA, index, 0);
  }
  AddReloadItem(combo);
  // A remembered printer that no longer has a definition is forgotten, and the first definition
  // takes its place. With no definitions at all the name stays empty and nothing is selected.
  if (QMPName[0] && !FindPrinterDefinition(QMPName)) QMPName[0] = 0;
  if (!QMPName[0] && gPrinterDefinitions) lstrcpynA(QMPName, gPrinterDefinitions->name, sizeof QMPName);
  int selected = QMPName[0] ? (int)SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)QMPName) : -1;
  // The last item is the reload item. Excluding it keeps a printer name that equals its text from
  // selecting it: with three printers the count is 4, and indices 0 to 2 are accepted.
  if (selected >= 0 && selected < (int)SendMessageA(combo, CB_GETCOUNT, 0, 0) - 1) {
    SendMessageA(combo, CB_SETCURSEL, selected, 0);
    SelectPrinterDefinition(QMPName, 0);
  }
  if (widest) *widest = WidestComboText(combo);
  UpdateStatusPane(gStatusBar, 3, nullptr);
}

// Loads environment `index` of the environment combo; 1 when it was read.
static int LoadListedEnvironment(int index) {
  char path[256];
  if (!gEnvironmentCombo || SendMessageA(gEnvironmentCombo, CB_GETLBTEXTLEN, index, 0) >= (LRESULT)sizeof path)
    return 0;
  SendMessageA(gEnvironmentCombo, CB_GETLBTEXT, index, (LPARAM)path);
  MakeEnvironmentFilePath(path);
  if (!RestoreEnvironment(path, 0)) return 0;
  // The name of the current environment changes only after a successful read, so a failed one
  // leaves LastEnvFile naming the environment in use.
  lstrcpynA(LastEnvFile, path, sizeof LastEnvFile);
  return 1;
}

// After the chosen printer became current: a printer of another type or
// model brings its first environment, asking first to save the changed one
// (under the previous printer). 0 when the choice does not hold.
static int TakeEnvironmentOfNewPrinter(int32_t oldType, int oldModel) {
  int32_t type = Printer;
  int model = GetPrinterModel(type);
  // Two definitions of the same type and model share their environments, so changing between them
  // keeps the current settings and asks nothing.
  if (type == oldType && model == oldModel) return 1;
  if ((int)SendMessageA(gEnvironmentCombo, CB_GETCOUNT, 0, 0) <= 1) { // only "Reload menu"
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_PANE_NO_ENVIRONMENTS, IDS_CAPTION_ENVIRONMENT, nullptr,
                   MB_ICONWARNING);
    return 0;
  }
  if (gEnvironmentChanged && !InhibitChangesPrompt) {
    // The old type and model are put back while the prompt runs, so that a save made there
    // describes the printer the changes belong to. They are swapped again before the answer is
    // looked at, which leaves the new printer set even on Cancel; the caller then restores the
    // previous one.
    Printer = oldType;
    SetPrinterModel(oldType, oldModel);
    int answer = PromptSaveEnvironment(0);
    Printer = type;
    SetPrinterModel(type, model);
    if (answer == ENV_PROMPT_CANCEL) return 0;
    if (answer == ENV_PROMPT_SAVE_AS) FillEnvironmentCombo(nullptr);
  }
  LoadListedEnvironment(0);
  // Reading an environment may set the printer type and model from the file, so both are written
  // again afterwards.
  Printer = type; // the environment keeps the new printer's type and model
  SetPrinterModel(type, model);
  return 1;
}

void SelectPrinterFromCombo(HWND combo) {
  int index = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (index < 0) return;
  if (SendMessageA(combo, CB_GETITEMDATA, index, 0) == 1) {
    // The layout refills both combos from the current definitions and selects QMPName again, so
    // the reload item does not stay chosen.
    LayoutJobQueuePane(gJobQueueWindow, 0, 0, 1);
    return;
  }
  char name[256], kept[sizeof QMPName];
  if (SendMessageA(combo, CB_GETLBTEXTLEN, index, 0) >= (LRESULT)sizeof name) return;
  SendMessageA(combo, CB_GETLBTEXT, index, (LPARAM)name);
  // The old name, type and model must be taken now: SelectPrinterDefinition and the layout below
  // change the current printer, and a refused choice needs the old values to return to.
  lstrcpynA(kept, QMPName, sizeof kept);
  int32_t oldType = Printer;
  int oldModel = GetPrinterModel(oldType);
  bool holds = SelectPrinterDefinition(name, 1) != 0;
  if (holds) {
    // Laid out with the new printer, the environment combo lists its environments.
    lstrcpynA(QMPName, name, sizeof QMPName);
    // The order matters. QMPName is set first because FillPrinterCombo selects by it, and the
    // environment combo must be filled for the new printer before TakeEnvironmentOfNewPrinter
    // counts its items and loads item 0.
    LayoutJobQueuePane(gJobQueueWindow, 0, 0, 1);
    holds = TakeEnvironmentOfNewPrinter(oldType, oldModel) != 0;
  }
  if (!holds) {
    // The previous printer comes back, with its environments.
    lstrcpynA(QMPName, kept, sizeof QMPName);
    // Selecting the definition first makes its printer current again, so the layout that follows
    // lists the environments of that printer.
    if (QMPName[0]) SelectPrinterDefinition(QMPName, 0);
    LayoutJobQueuePane(gJobQueueWindow, 0, 0, 1);
  }
  UpdateStatusPane(gStatusBar, 3, nullptr);
}

void FillEnvironmentCombo(int* widest) {
  HWND combo = gEnvironmentCombo;
  if (widest) *widest = 0;
  if (!combo) return;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  int model = GetPrinterModel(Printer);
  for (EnvironmentIndexEntry* e = gEnvironmentIndex; e; e = e->next) {
    // The list shows environments of the current printer type. One that names a model the printer
    // does not have is kept, since the test below drops just those that name a different valid
    // model.
    if (e->fields.type != Printer || !e->name) continue;
    // An environment that names another model of the printer is left out.
    if (IsModelOfPrinter(Printer, e->fields.model) && e->fields.model != model) continue;
    int index = (int)SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)e->name);
    if (index >= 0) SendMessageA(combo, CB_SETITEMDATA, index, 0);
  }
  AddReloadItem(combo);
  char current[MAX_PATH];
  lstrcpynA(current, GetFileNamePart(LastEnvFile), sizeof current);
  // The combo holds names without extension, so the extension is cut from the last file name
  // before the search.
  if (char* dot = strrchr(current, '.')) *dot = 0;
  int selected = current[0] ? (int)SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)current) : -1;
  // No match, or a match with the reload item at the end, falls back to item 0. When the printer
  // has no environments, item 0 is the reload item itself.
  if (selected < 0 || selected == (int)SendMessageA(combo, CB_GETCOUNT, 0, 0) - 1) selected = 0;
  SendMessageA(combo, CB_SETCURSEL, selected, 0);
  if (widest) *widest = WidestComboText(combo);
}

// Both bits are tested together, so a printing bit left in an unused slot does not count. Without
// a Job list the answer is false.
static bool AnyEntryPrinting() {
  for (int i = 0; gJobList && i < JOB_LIST_SLOTS; ++i)
    if ((gJobList->slots[i].flags & (SLOT_USED | SLOT_PRINTING)) == (SLOT_USED | SLOT_PRINTING)) return true;
  return false;
}

// The combo shows the current environment (LastEnvFile) again.
static void ReselectCurrentEnvironment(HWND combo) {
  char current[MAX_PATH];
  lstrcpynA(current, GetFileNamePart(LastEnvFile), sizeof current);
  if (char* dot = strrchr(current, '.')) *dot = 0;
  int index = current[0] ? (int)SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)current) : -1;
  SendMessageA(combo, CB_SETCURSEL, index >= 0 ? index : 0, 0);
}

void SelectEnvironmentFromCombo(HWND combo) {
  int index = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (index < 0) return;
  // The index is read again before the layout, because FillEnvironmentCombo builds the combo from
  // that index and then selects the current environment.
  if (SendMessageA(combo, CB_GETITEMDATA, index, 0) == 1) {
    RefreshEnvironmentIndex();
    LayoutJobQueuePane(gJobQueueWindow, 0, 0, 1);
    return;
  }
  char path[256];
  if (SendMessageA(combo, CB_GETLBTEXTLEN, index, 0) >= (LRESULT)sizeof path) return;
  SendMessageA(combo, CB_GETLBTEXT, index, (LPARAM)path);
  // No pass starts while the environment loads.
  bool passesWaited = gMainWindow && KillTimer(gMainWindow, TIMER_SPOOLER_START);
  // The paths below all lead to the timer request at the end; a return added in between would
  // leave a stopped start timer stopped. Each branch also reselects LastEnvFile, so the combo
  // never keeps showing a choice that was refused.
  if (AnyEntryPrinting()) {
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_PANE_ENV_WHILE_PRINTING, IDS_CAPTION_INFORMATION, nullptr,
                   MB_ICONINFORMATION);
    ReselectCurrentEnvironment(combo);
  } else if (gEnvironmentChanged && !InhibitChangesPrompt && PromptSaveEnvironment(0) == ENV_PROMPT_CANCEL) {
    ReselectCurrentEnvironment(combo);
  } else {
    // An environment never changes the printer.
    int32_t type = Printer;
    int model = GetPrinterModel(type);
    MakeEnvironmentFilePath(path);
    // When the file cannot be read, LastEnvFile is unchanged and the combo goes back to the
    // environment that was in use before.
    if (RestoreEnvironment(path, 0)) lstrcpynA(LastEnvFile, path, sizeof LastEnvFile);
    Printer = type;
    SetPrinterModel(type, model);
    ReselectCurrentEnvironment(combo);
    UpdateStatusPane(gStatusBar, 3, nullptr);
  }
  // KillTimer reports whether the timer existed. The start is requested again only if one was
  // pending, so choosing an environment does not start a pass that nobody asked for.
  if (passesWaited) RequestSpoolerTimers(0, 0, 1000);
}

// ---- Columns, selection and commands ----

void FillQueueColumns(HWND view, int insert) {
  RECT client;
  GetClientRect(view, &client);
  int width = client.right, used = 0;
  for (int c = 0; c < 8; ++c) {
    char text[64];
    LoadHeaderText(kColumns[c].text, kColumns[c].capitalise, text, sizeof text);
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = text;
    column.iSubItem = c;
    // In a view 800 pixels wide the first column gets 800 * 4 / 16 = 200 and the seven fixed ones
    // 750 together, so the last gets the remaining 50. Subtracting what was used also gives it the
    // pixels lost in the divisions.
    column.cx = kColumns[c].sixteenths ? width * kColumns[c].sixteenths / 16 : width - used;
    used += column.cx;
    SendMessageA(view, insert ? LVM_INSERTCOLUMNA : LVM_SETCOLUMNA, c, (LPARAM)&column);
  }
  // For the last column of a report view this value means at least the header's width, stretched
  // to fill what is left of the view.
  SendMessageA(view, LVM_SETCOLUMNWIDTH, 7, LVSCW_AUTOSIZE_USEHEADER);
}

void SetToolButtonLook(int button, int enabled) {
  for (const ToolButton& row : kToolButtons)
    if (row.id == button && row.disabled) {
      int picture = PictureIndex(enabled ? row.picture : row.disabled);
      // The picture is changed only when it differs, which avoids repainting the bar at each
      // selection update. The button itself stays enabled, so the commands must check for
      // themselves that they have something to act on.
      if (gPane.toolBar && SendMessageA(gPane.toolBar, TB_GETBITMAP, button, 0) != picture) {
        SendMessageA(gPane.toolBar, TB_CHANGEBITMAP, button, picture);
        InvalidateRect(gPane.toolBar, nullptr, TRUE);
      }
    }
}

// Goes through the unused slots as well, so a freed slot cannot bring an old selection bit back
// when it is used again.
static void ClearSelectionFlags(JobList* list) {
  for (JobListSlot& slot : list->slots) slot.flags &= ~SLOT_SELECTED;
  list->selectedCount = 0;
}

void SyncListSelection(JobList* list) {
  if (!list) return;
  ClearSelectionFlags(list);
  if (list->view) {
    int count = (int)SendMessageA(list->view, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
      UINT state = (UINT)SendMessageA(list->view, LVM_GETITEMSTATE, i, LVIS_SELECTED | LVIS_FOCUSED);
      if (!(state & LVIS_SELECTED)) continue;
      // The view knows rows and the list knows slots; the position stored in each entry joins the
      // two. A row without a matching entry is skipped and not counted.
      int slot = FindSlotAtPosition(list, i);
      if (slot < 0) continue;
      list->slots[slot].flags |= SLOT_SELECTED;
      list->selectedCount++;
    }
  }
  JobList* other = list == gJobList ? gDoneList : gJobList;
  // The two lists never keep a selection at the same time: a selection here clears the other
  // list's rows and flags. An empty selection leaves the other list alone, so clearing one list
  // does not disturb the other.
  if (list->selectedCount > 0 && other) {
    if (other->view) {
      LVITEMA none{};
      none.stateMask = LVIS_SELECTED;
      SendMessageA(other->view, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&none);
    }
    ClearSelectionFlags(other);
  }
  bool jobSelection = gJobList && gJobList->selectedCount > 0;
  for (int button : {IDC_QUEUE_PRINT_NOW, IDC_QUEUE_ACTIVATE, IDC_QUEUE_HOLD}) SetToolButtonLook(button, jobSelection);
  // Delete works on either list, while the three buttons above act on the Job list alone.
  SetToolButtonLook(IDC_QUEUE_DELETE, jobSelection || (gDoneList && gDoneList->selectedCount > 0));
}

static void SetAllSelected(JobList* list, bool selected) {
  if (!list) return;
  if (list->view) {
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED;
    state.state = selected ? LVIS_SELECTED : 0;
    // Item index -1 applies the state to all rows in one message. The slot flags follow from the
    // view in SyncListSelection, which also refreshes the buttons.
    SendMessageA(list->view, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&state);
  }
  SyncListSelection(list);
}

void SelectAllEntries(JobList* list) { SetAllSelected(list, true); }
void ClearListSelection(JobList* list) { SetAllSelected(list, false); }

void ApplyQueueCommand(int command) {
  JobList* list = gJobList;
  if (!list || list->selectedCount <= 0) return;
  // The list flags are saved here and written back after the loop, so changes that removing and
  // adding entries makes to them do not last.
  uint8_t flags = list->flags;
  // The entries in list order, so that they keep their order at their new place.
  int chosen[JOB_LIST_SLOTS], count = 0;
  // Job numbers are collected before anything moves, because each removal and insertion may change
  // slots and positions. Entries the spooler has taken are passed over, since their state must not
  // change under it.
  for (int position = 0; position < list->entryCount; ++position) {
    int slot = FindSlotAtPosition(list, position);
    if (slot >= 0 && (list->slots[slot].flags & SLOT_SELECTED) && !(list->slots[slot].flags & SLOT_PRINTING))
      chosen[count++] = list->slots[slot].jobNumber;
  }
  for (int i = 0; i < count; ++i) {
    int slot = FindQueueSlot(chosen[i], list);
    if (slot < 0) continue;
    QueueEntry entry = list->slots[slot].entry;
    // Print now ends with priority and released set, Activate with released alone, Hold with
    // neither. The cancelled mark goes in each case, so a cancelled job can be queued again.
    entry.flags &= ~(ENTRY_CANCELLED | ENTRY_PRIORITY);
    if (command == IDC_QUEUE_PRINT_NOW) entry.flags |= ENTRY_PRIORITY;
    if (command == IDC_QUEUE_HOLD)
      entry.flags &= ~ENTRY_RELEASED;
    else
      entry.flags |= ENTRY_RELEASED;
    // Position -1 marks the entry as not placed yet; its old row is no longer valid once it has
    // been removed.
    entry.position = -1;
    uint8_t descriptor[JOB_DESCRIPTOR_BYTES];
    PackJobDescriptor(&entry, descriptor);
    char name[MAX_PATH];
    FormatJobFileName(name, chosen[i], list, 0);
    // The entry goes through a descriptor image because AddQueueEntry takes one, and the image is
    // complete before the removal frees the slot. Adding happens only if the removal succeeded, so
    // the job cannot be listed twice. Hold-box use is 0: the command decides, not "Receive on
    // hold".
    if (RemoveQueueEntry(name, list)) AddQueueEntry(descriptor, chosen[i], 0, list);
  }
  list->flags = flags;
  SyncListSelection(list);
}

void DeleteSelectedEntries() {
  // With a selection in the Job list that list is used, otherwise the Done list; SyncListSelection
  // keeps just one of them selected.
  JobList* list = gJobList && gJobList->selectedCount > 0 ? gJobList : gDoneList;
  if (!list || list->selectedCount <= 0) return;
  int chosen[JOB_LIST_SLOTS], count = 0;
  for (int i = 0; i < JOB_LIST_SLOTS; ++i) {
    const JobListSlot& slot = list->slots[i];
    if ((slot.flags & SLOT_USED) && (slot.flags & SLOT_SELECTED) && !(slot.flags & SLOT_PRINTING))
      chosen[count++] = slot.jobNumber;
  }
  for (int i = 0; i < count; ++i) {
    // The slot is looked up again by job number for each deletion, so an entry that has gone in
    // the meantime is skipped.
    int slot = FindQueueSlot(chosen[i], list);
    if (slot >= 0) DeleteQueueEntryFiles(slot, list);
  }
  ClearListSelection(list);
  UpdateStatusPane(gStatusBar, 4, nullptr);
}

int ScrollQueueList(HWND view, int mode) {
  if (!view && gJobList) view = gJobList->view;
  if (!view) return 0;
  RECT item{};
  // LVM_GETITEMRECT reads the wanted part of the row from the left field before it fills the
  // rectangle.
  item.left = LVIR_BOUNDS;
  // Row 0 supplies the height of one row, the unit for modes 1 and 3. An empty list gives 0, so
  // these modes then scroll by nothing.
  int height = SendMessageA(view, LVM_GETITEMRECT, 0, (LPARAM)&item) ? item.bottom - item.top : 0;
  int count = (int)SendMessageA(view, LVM_GETITEMCOUNT, 0, 0);
  switch (mode) {
  case 1: SendMessageA(view, LVM_SCROLL, 0, -height); break;
  case 2: SendMessageA(view, LVM_ENSUREVISIBLE, 0, FALSE); break;
  case 3: SendMessageA(view, LVM_SCROLL, 0, height); break;
  case 4: if (count > 0) SendMessageA(view, LVM_ENSUREVISIBLE, count - 1, FALSE); break;
  }
  return height;
}

void ToggleMessagesWindow() {
  if (!gMessageWindow) return;
  SpoolerMessageWindow = !SpoolerMessageWindow;
  int height = MessageSize[3];
  if (!IsZoomed(gMainWindow)) {
    RECT frame;
    GetWindowRect(gMainWindow, &frame);
    // Resizing the main window would lay the panes out at once, with the messages window still in
    // its old state. The flag holds that back until ArrangeMainPanes does it once at the end. A
    // maximised window keeps its size, so there the pane itself gives up or gains the height.
    gSuppressPaneLayout = 1;
    SetWindowPos(gMainWindow, nullptr, 0, 0, frame.right - frame.left,
                 frame.bottom - frame.top + (SpoolerMessageWindow ? height : -height), SWP_NOMOVE | SWP_NOZORDER);
    gSuppressPaneLayout = 0;
  }
  ShowWindow(gMessageWindow, SpoolerMessageWindow ? SW_SHOW : SW_HIDE);
  int width, top;
  GetJobQueuePaneSize(gJobQueueWindow, &width, &top, 1);
  ArrangeMainPanes(0);
}

// ---- Layout ----

void GetJobQueuePaneSize(HWND window, int* width, int* top, int move) {
  RECT client;
  GetClientRect(gMainWindow, &client);
  if (gStatusBar && IsWindowVisible(gStatusBar)) {
    RECT bar;
    GetWindowRect(gStatusBar, &bar);
    client.bottom -= bar.bottom - bar.top;
  }
  // The pane gets what the status bar and the messages window leave: 700 pixels of client height,
  // less 20 and 150, give 530. The value returned in top is this height, which is also where the
  // area below the pane begins.
  int height = client.bottom;
  if (SpoolerMessageWindow) height -= MessageSize[3];
  if (height < 0) height = 0;
  *width = client.right;
  *top = height;
  if (move && window) MoveWindow(window, 0, 0, client.right, height, TRUE);
}

void LayoutJobQueuePane(HWND pane, int create, int resplit, int keepLists) {
  (void)keepLists;
  if (!pane) return;
  // The children must exist before anything is measured, because the row height and the menu width
  // are asked of the tool bars.
  if (create) CreatePaneChildren(pane);
  RECT client;
  GetClientRect(pane, &client);
  int L = gPane.lineUnit, width = client.right, y = 0;

  // The tool-bar row.
  DWORD buttonSize = gPane.toolBar ? (DWORD)SendMessageA(gPane.toolBar, TB_GETBUTTONSIZE, 0, 0) : 0;
  int rowHeight = HIWORD(buttonSize) ? HIWORD(buttonSize) : 2 * L;
  SIZE menuSize{};
  if (gPane.menuBar) SendMessageA(gPane.menuBar, TB_GETMAXSIZE, 0, (LPARAM)&menuSize);
  int toolWidth = 11 * LOWORD(buttonSize) + 7 + 7 * 8; // 11 buttons, the separators
  MoveWindow(gPane.menuBar, 0, y, menuSize.cx + 4, rowHeight, TRUE);
  MoveWindow(gPane.toolBar, menuSize.cx + 8, y, toolWidth, rowHeight, TRUE);
  y += rowHeight;
  MoveWindow(gPane.separators[0], 0, y, width, 1, TRUE);
  y += 3;

  // The selectors' row.
  int printerWidth = 0, environmentWidth = 0;
  // The combos are filled on each layout, since their widths follow their widest text. Filling
  // also makes the printer in QMPName current, and the environment list depends on that, so the
  // printer combo comes first.
  FillPrinterCombo(&printerWidth);
  FillEnvironmentCombo(&environmentWidth);
  int x = L / 2;
  // For a drop-down list the window height includes the opened list, so this allows about ten rows
  // below the closed field.
  int comboHeight = L + 4 + 10 * L; // the closed field and its drop-down list
  MoveWindow(gJobQueueCombo, x, y, printerWidth + 2 * L, comboHeight, TRUE);
  SendMessageA(gJobQueueCombo, CB_SETITEMHEIGHT, (WPARAM)-1, L);
  x += printerWidth + 2 * L + L / 2;
  MoveWindow(gEnvironmentCombo, x, y, environmentWidth + 2 * L, comboHeight, TRUE);
  SendMessageA(gEnvironmentCombo, CB_SETITEMHEIGHT, (WPARAM)-1, L);
  int boxWidth = 9 * L, radioWidth = 5 * L;
  // These controls are placed from the right edge. With L = 21 and a width of 1000, the check box
  // starts at 801, RIP off at 696 and RIP on at 591.
  int right = width - L / 2 - boxWidth;
  MoveWindow(gPane.onHold, right, y, boxWidth, L + 4, TRUE);
  MoveWindow(gPane.ripOff, right - radioWidth, y, radioWidth, L + 4, TRUE);
  MoveWindow(gPane.ripOn, right - 2 * radioWidth, y, radioWidth, L + 4, TRUE);
  y += L + 8;
  MoveWindow(gPane.separators[1], 0, y, width, 1, TRUE);
  y += 3;

  // The two lists share the rest; each keeps at least 4L.
  int lists = client.bottom - y - 2 * L - 4;
  if (lists < 8 * L) lists = 8 * L;
  int jobHeight = (lists + 1) / 2;
  // Without resplit, or before a first split exists, the views share the height equally and an odd
  // pixel goes to the Job list. With resplit the proportion is kept: 200 of 600 pixels becomes 300
  // when the height grows to 900. The product is formed in 64 bits so that it cannot overflow.
  if (!resplit || !gPane.jobShare || gPane.listHeight <= 0)
    gPane.jobShare = jobHeight;
  else
    jobHeight = (int)((long long)gPane.jobShare * lists / gPane.listHeight);
  // The height was raised to at least 8L above, so both minimums can be met together, and the
  // second correction cannot push the Job list below 4L again.
  if (jobHeight < 4 * L) jobHeight = 4 * L;
  if (lists - jobHeight < 4 * L) jobHeight = lists - 4 * L;
  gPane.jobShare = jobHeight;
  gPane.listHeight = lists;
  HWND jobView = GetDlgItem(pane, IDC_QUEUE_JOB_LIST), doneView = GetDlgItem(pane, IDC_QUEUE_DONE_LIST);
  // MoveWindow sends the size change to the views before it returns. Without this mark
  // ListViewProc would take it for a dragged frame and call the layout again from inside itself.
  gPane.layingOut = true;
  MoveWindow(gPane.jobCaption, 0, y, width, L, TRUE);
  y += L;
  MoveWindow(jobView, 0, y, width, jobHeight, TRUE);
  y += jobHeight;
  MoveWindow(gPane.separators[2], 0, y, width, 1, TRUE);
  y += 3;
  MoveWindow(gPane.doneCaption, 0, y, width, L, TRUE);
  y += L;
  MoveWindow(doneView, 0, y, width, lists - jobHeight, TRUE);
  gPane.layingOut = false;
  // During creation the views have no columns yet; CreateJobQueueWindow inserts them afterwards.
  if (!create) {
    FillQueueColumns(jobView, 0);
    FillQueueColumns(doneView, 0);
  }
}

// ---- The pane's window procedure ----

static void DrawCaption(const DRAWITEMSTRUCT* draw) {
  const JobList* list = draw->CtlID == IDC_QUEUE_JOB_CAPTION ? gJobList : gDoneList;
  char name[64], text[96];
  LoadText(draw->CtlID == IDC_QUEUE_JOB_CAPTION ? IDS_PANE_JOB_LIST : IDS_PANE_DONE_LIST, name, sizeof name);
  // A list that does not exist is shown with a count of 0.
  snprintf(text, sizeof text, "%s (%d)", name, list ? list->entryCount : 0);
  FillRect(draw->hDC, &draw->rcItem, GetSysColorBrush(COLOR_MENU));
  SetBkMode(draw->hDC, TRANSPARENT);
  HGDIOBJ old = SelectObject(draw->hDC, gPane.boldFont ? gPane.boldFont : gPane.font);
  RECT area = draw->rcItem;
  area.left += gPane.lineUnit / 4;
  DrawTextA(draw->hDC, text, -1, &area, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  SelectObject(draw->hDC, old);
}

static void DrawComboItem(const DRAWITEMSTRUCT* draw) {
  // An empty combo asks for its field to be drawn with item -1, which has no text to fetch.
  if ((int)draw->itemID < 0) return;
  char text[300] = "";
  if (SendMessageA(draw->hwndItem, CB_GETLBTEXTLEN, draw->itemID, 0) < (LRESULT)sizeof text)
    SendMessageA(draw->hwndItem, CB_GETLBTEXT, draw->itemID, (LPARAM)text);
  bool selected = (draw->itemState & ODS_SELECTED) != 0;
  FillRect(draw->hDC, &draw->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetTextColor(draw->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkMode(draw->hDC, TRANSPARENT);
  bool reload = draw->itemData == 1;
  HGDIOBJ old = SelectObject(draw->hDC, reload ? gPane.boldFont : gPane.font);
  RECT area = draw->rcItem;
  area.left += 2;
  DrawTextA(draw->hDC, text, -1, &area, DT_SINGLELINE | DT_VCENTER | (reload ? DT_CENTER : DT_LEFT));
  // The line separates the reload item from the names above it. It is left out when the item is
  // drawn in the closed field, where nothing stands above it.
  if (reload && !(draw->itemState & ODS_COMBOBOXEDIT)) {
    MoveToEx(draw->hDC, draw->rcItem.left, draw->rcItem.top, nullptr);
    LineTo(draw->hDC, draw->rcItem.right, draw->rcItem.top);
  }
  SelectObject(draw->hDC, old);
}

static LRESULT OnDrawItem(const DRAWITEMSTRUCT* draw) {
  switch (draw->CtlID) {
  case IDC_QUEUE_JOB_CAPTION:
  case IDC_QUEUE_DONE_CAPTION: DrawCaption(draw); break;
  case IDC_QUEUE_SEPARATOR:
    FillRect(draw->hDC, &draw->rcItem, GetSysColorBrush(COLOR_BTNSHADOW));
    break;
  case IDC_QUEUE_PRINTER_COMBO:
  case IDC_QUEUE_ENVIRONMENT_COMBO: DrawComboItem(draw); break;
  }
  return TRUE;
}

// Opens the menu of a button, then each menu the tracking hook moves to.
static void OpenMenuOfButton(HWND bar, int id) {
  // TrackPopupMenuEx returns when the menu closes, and the loop continues with the index
  // MenuFilterProc left in nextMenu. It is set to -1 before each menu opens, so a choice, Esc or a
  // click elsewhere ends the loop. An id outside the menu buttons opens nothing.
  for (int i = id - kMenuFirstId; i >= 0 && i < kMenuButtonCount; i = gPane.nextMenu) {
    int button = kMenuFirstId + i;
    RECT place;
    SendMessageA(bar, TB_GETRECT, button, (LPARAM)&place);
    // The button's rectangle is relative to the bar, while the menu is placed in screen
    // coordinates.
    MapWindowPoints(bar, HWND_DESKTOP, (POINT*)&place, 2);
    SendMessageA(bar, TB_PRESSBUTTON, button, TRUE);
    gPane.openMenu = i;
    gPane.nextMenu = -1;
    TrackPopupMenuEx(gPane.menus[i], TPM_LEFTALIGN | TPM_TOPALIGN, place.left, place.bottom, gMainWindow, nullptr);
    gPane.openMenu = -1;
    SendMessageA(bar, TB_PRESSBUTTON, button, FALSE);
  }
}

// A combo's tip: what it chooses, and on a second line its current choice
// in double quotes; the tip is as wide as its wider line.
static void ComboTip(NMTTDISPINFOA* tip) {
  // The combos were registered by window handle, so the id in the notification is that handle.
  HWND combo = (HWND)tip->hdr.idFrom;
  if (combo != gJobQueueCombo && combo != gEnvironmentCombo) return;
  // The tip reads the text after this function has returned, so the buffer must be static; the
  // notification's own 80-byte field could be too small for two lines.
  static char text[400];
  char title[64], choice[300] = "";
  LoadText(combo == gJobQueueCombo ? IDS_PANE_PRINT_DEFINITIONS : IDS_PANE_ENVIRONMENT, title, sizeof title);
  int index = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (index >= 0 && SendMessageA(combo, CB_GETLBTEXTLEN, index, 0) < (LRESULT)sizeof choice)
    SendMessageA(combo, CB_GETLBTEXT, index, (LPARAM)choice);
  char quoted[310];
  snprintf(quoted, sizeof quoted, "\"%s\"", choice);
  snprintf(text, sizeof text, "%s\n%s", title, quoted);
  tip->lpszText = text;
  HDC dc = GetDC(tip->hdr.hwndFrom);
  HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(tip->hdr.hwndFrom, WM_GETFONT, 0, 0));
  SIZE first{}, second{};
  GetTextExtentPoint32A(dc, title, lstrlenA(title), &first);
  GetTextExtentPoint32A(dc, quoted, lstrlenA(quoted), &second);
  SelectObject(dc, old);
  ReleaseDC(tip->hdr.hwndFrom, dc);
  // A tip breaks its text at a newline only when a maximum width is set. The wider line plus one
  // line unit keeps either line from being wrapped.
  SendMessageA(tip->hdr.hwndFrom, TTM_SETMAXTIPWIDTH, 0, std::max(first.cx, second.cx) + gPane.lineUnit);
}

static LRESULT OnNotify(HWND pane, NMHDR* header) {
  int id = (int)header->idFrom;
  if (id == IDC_QUEUE_JOB_LIST || id == IDC_QUEUE_DONE_LIST) {
    JobList* list = id == IDC_QUEUE_JOB_LIST ? gJobList : gDoneList;
    if (header->code == NM_RCLICK) {
      SelectAllEntries(list);
    } else if (header->code == LVN_BEGINDRAG) {
      BeginEntryDrag((const NMLISTVIEW*)header);
    } else if ((int)header->code <= (int)LVN_ITEMACTIVATE && (int)header->code > (int)LVN_LAST) {
      // The range runs from LVN_ITEMACTIVATE down to just above LVN_LAST and so takes in hot
      // tracking and key presses. LVN_ITEMCHANGED lies outside it, so the changes
      // SyncListSelection makes in the other view do not call it again.
      SyncListSelection(list);
    }
    return 0;
  }
  if (header->code == TBN_DROPDOWN && id == IDC_QUEUE_MENU_BAR) {
    // The menus run inside this call, so the notification is answered after the last of them has
    // closed.
    OpenMenuOfButton(header->hwndFrom, ((NMTOOLBARA*)header)->iItem);
    return TBDDRET_DEFAULT;
  }
  if (header->code == TTN_NEEDTEXTA) {
    NMTTDISPINFOA* tip = (NMTTDISPINFOA*)header;
    UINT_PTR from = header->idFrom;
    if (tip->uFlags & TTF_IDISHWND) {
      ComboTip(tip);
    } else if (from >= IDC_QUEUE_OPEN && from <= IDC_QUEUE_MESSAGES) {
      // The ids are consecutive from IDC_QUEUE_OPEN, and the range test above keeps the index
      // within the table of tips.
      LoadText(kToolTips[from - IDC_QUEUE_OPEN], tip->szText, sizeof tip->szText);
      tip->lpszText = tip->szText;
    }
    return 0;
  }
  (void)pane;
  return 0;
}

static LRESULT OnCommand(HWND pane, WPARAM wParam, LPARAM lParam) {
  int id = LOWORD(wParam), code = HIWORD(wParam);
  switch (id) {
  case IDC_QUEUE_OPEN: PostMessageA(gMainWindow, WM_COMMAND, CMD_OPEN, 0); break;
  case IDC_QUEUE_PRINT_NOW:
  case IDC_QUEUE_ACTIVATE:
  case IDC_QUEUE_HOLD: ApplyQueueCommand(id); break;
  case IDC_QUEUE_DELETE: DeleteSelectedEntries(); break;
  case IDC_QUEUE_CANCEL:
    // The question is asked only while a job is being processed. Yes just sets the request flag
    // and returns; the processing is not stopped from here.
    if (gJobList && (gJobList->flags & LIST_BUSY) &&
        ShowMessageBox(gResourceInstance, gMainWindow, IDS_ABORT_PROCESS, IDS_PANE_CANCELLING_JOB, nullptr,
                       MB_YESNO | MB_ICONQUESTION) == IDYES)
      gAbortRequested = 1;
    break;
  case IDC_QUEUE_PRINTER_SETTINGS: PostMessageA(gMainWindow, WM_COMMAND, CMD_PRINTER_OPTIONS, 0); break;
  case IDC_QUEUE_ICC_OPTIONS: PostMessageA(gMainWindow, WM_COMMAND, CMD_ICC_PROFILE_OPTIONS, 0); break;
  case IDC_QUEUE_COLOR_ADJUSTMENTS: PostMessageA(gMainWindow, WM_COMMAND, CMD_COLOR_ADJUSTMENTS, 0); break;
  case IDC_QUEUE_LINEARIZATION: PostMessageA(gMainWindow, WM_COMMAND, CMD_LINEARIZATION_OPTIONS, 0); break;
  case IDC_QUEUE_MESSAGES: ToggleMessagesWindow(); break;
  case IDC_QUEUE_RECEIVE_ON_HOLD:
    // The box changes its own check mark before it notifies the pane, so the state read here is
    // already the new one.
    SpoolerOnHold = SendMessageA(gPane.onHold, BM_GETCHECK, 0, 0) == BST_CHECKED;
    break;
  case IDC_QUEUE_RIP_ON:
    // The command is a toggle, so it is sent only when the spooler is not yet in the wanted state;
    // a second click on a chosen button would otherwise switch it back.
    if (!gSpoolerEnabled) PostMessageA(gMainWindow, WM_COMMAND, CMD_TOGGLE_SPOOLER, 0);
    break;
  case IDC_QUEUE_RIP_OFF:
    if (gSpoolerEnabled) PostMessageA(gMainWindow, WM_COMMAND, CMD_TOGGLE_SPOOLER, 0);
    break;
  case IDC_QUEUE_PRINTER_COMBO:
    if (code == CBN_SELCHANGE) SelectPrinterFromCombo((HWND)lParam);
    break;
  case IDC_QUEUE_ENVIRONMENT_COMBO:
    if (code == CBN_SELCHANGE) SelectEnvironmentFromCombo((HWND)lParam);
    break;
  }
  (void)pane;
  return 0;
}

namespace {
// A view's sizing frame was dragged: its new height moves the border between
// the two views, the other one giving way down to its minimum (the layout
// keeps 4L each).
static void MoveListBorder(HWND view, int height) {
  if (gPane.layingOut || gPane.listHeight <= 0 || height <= 0) return;
  // The share is that of the Job list. With 600 pixels in all, dragging the Job list to 200 stores
  // 200, and dragging the Done list to 450 stores 150. LayoutJobQueuePane then applies the minimum
  // heights.
  gPane.jobShare = GetDlgCtrlID(view) == IDC_QUEUE_JOB_LIST ? height : gPane.listHeight - height;
  LayoutJobQueuePane(GetParent(view), 0, 1, 1);
}

LRESULT CALLBACK ListViewProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_WINDOWPOSCHANGED && !(((WINDOWPOS*)lParam)->flags & SWP_NOSIZE)) {
    // The list view handles its new size first; the layout that may follow moves this same view
    // again.
    LRESULT result = CallWindowProcA(gPane.listProc, view, message, wParam, lParam);
    MoveListBorder(view, ((WINDOWPOS*)lParam)->cy);
    return result;
  }
  if (message == WM_LBUTTONDBLCLK) {
    // The casts to short keep the sign of coordinates left of or above the client area.
    POINT click = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    // The view's own handling runs before the entry is opened, so its selection already reflects
    // the click.
    LRESULT result = CallWindowProcA(gPane.listProc, view, message, wParam, lParam);
    OpenQueueEntry(view, &click, 0, 0);
    return result;
  }
  return CallWindowProcA(gPane.listProc, view, message, wParam, lParam);
}
} // namespace

static int MakePaneFonts() {
  // The fonts are kept until FreePaneResources clears them, so a second call just returns the line
  // unit.
  if (gPane.font) return gPane.lineUnit;
  HDC screen = GetDC(nullptr);
  int perInch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // The height is computed in tenths of a pixel: at 96 dots per inch, 96 * 110 / 72 gives 146,
  // that is 14.6 pixels, before the division by 10.
  int height = DivideRounded((int32_t)(perInch * 11 * 10 / 72), 10);
  for (int bold = 0; bold < 2; ++bold) {
    // A negative height asks for the character height without internal leading, which is how point
    // sizes are meant.
    HFONT font = CreateFontA(-height, 0, 0, 0, bold ? 900 : 200, 0, 0, 0, ANSI_CHARSET, OUT_TT_ONLY_PRECIS,
                             CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
    (bold ? gPane.boldFont : gPane.font) = font;
  }
  if (gPane.font) {
    gPane.lineUnit = height + 6;
  } else {
    TEXTMETRICA metrics{};
    HDC dc = GetDC(nullptr);
    // Without the font, the line unit is taken from the screen's default font, so the layout still
    // has a measure. A result of 0 makes CreateJobQueueWindow give up.
    GetTextMetricsA(dc, &metrics);
    ReleaseDC(nullptr, dc);
    gPane.lineUnit = metrics.tmHeight ? metrics.tmHeight + 6 : 0;
  }
  return gPane.lineUnit;
}

static void FreePaneResources() {
  for (HFONT* font : {&gPane.font, &gPane.boldFont})
    if (*font) DeleteObject(*font), *font = nullptr;
  for (HBITMAP& picture : gPane.pictures)
    if (picture) DeleteObject(picture), picture = nullptr;
  if (gPane.images) ImageList_Destroy(gPane.images), gPane.images = nullptr;
  for (HMENU& menu : gPane.menus)
    if (menu) DestroyMenu(menu), menu = nullptr;
  // These are copies of handles just destroyed or about to go with the pane, so other users must
  // find them null.
  gEnvironmentMenu = gPrinterMenu = nullptr;
  gJobQueueCombo = gEnvironmentCombo = nullptr;
  // The entries stay in their slots; with a null view the lists go on working without the
  // controls.
  if (gJobList) gJobList->view = nullptr;
  if (gDoneList) gDoneList->view = nullptr;
}

LRESULT CALLBACK JobQueueWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_CREATE:
    DragAcceptFiles(window, TRUE);
    RegisterPaneDropTarget(window, 1);
    LayoutJobQueuePane(window, 1, 0, 0);
    return 0;
  case WM_DESTROY:
    DragAcceptFiles(window, FALSE);
    RegisterPaneDropTarget(window, 0);
    FreePaneResources();
    return 0;
  case WM_SIZE:
    // The size a new pane is created at was laid out by WM_CREATE.
    if (LOWORD(lParam) && HIWORD(lParam) && gPane.toolBar && !gPane.creating) LayoutJobQueuePane(window, 0, 1, 1);
    return 0;
  // Closing the pane sends the spooler toggle to the main window and does not destroy the pane.
  case WM_CLOSE: SendMessageA(gMainWindow, WM_COMMAND, CMD_TOGGLE_SPOOLER, 0); return 0;
  case WM_DROPFILES: DropFilesOnQueue((HDROP)wParam, nullptr, -1); return 0;
  case WM_DRAWITEM: return OnDrawItem((const DRAWITEMSTRUCT*)lParam);
  // The combos ask for their item height while they are being created, so the line unit must be
  // known before the pane is.
  case WM_MEASUREITEM: ((MEASUREITEMSTRUCT*)lParam)->itemHeight = gPane.lineUnit; return TRUE;
  case WM_NOTIFY: return OnNotify(window, (NMHDR*)lParam);
  case WM_COMMAND: return OnCommand(window, wParam, lParam);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

int CreateJobQueueWindow() {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  // This must come before the window is created, because WM_CREATE builds and lays out the
  // children with these fonts and the line unit.
  if (!MakePaneFonts()) return 0;
  int width = 0, height = 0;
  GetJobQueuePaneSize(nullptr, &width, &height, 0);
  gPane.creating = true;
  gJobQueueWindow = CreateWindowExA(WS_EX_ACCEPTFILES, "QMARCH:JOBQ", "",
                                    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0,
                                    width, height, gMainWindow, nullptr, gInstance, nullptr);
  gPane.creating = false;
  if (!gJobQueueWindow) return 0;
  HWND jobView = GetDlgItem(gJobQueueWindow, IDC_QUEUE_JOB_LIST);
  HWND doneView = GetDlgItem(gJobQueueWindow, IDC_QUEUE_DONE_LIST);
  for (JobList* list : {gJobList, gDoneList}) {
    if (!list) continue;
    // The lists are emptied completely, old view handles included, so the handles are stored after
    // this and before RebuildJobLists refills the lists.
    memset(list, 0, sizeof *list);
  }
  if (gJobList) gJobList->view = jobView;
  if (gDoneList) gDoneList->view = doneView;
  SendMessageA(gPane.onHold, BM_SETCHECK, SpoolerOnHold ? BST_CHECKED : BST_UNCHECKED, 0);
  // The columns go in before the lists are rebuilt, so that the entries find them when their
  // column texts are set.
  FillQueueColumns(jobView, 1);
  FillQueueColumns(doneView, 1);
  RebuildJobLists();
  // The tool bar was created with the normal pictures. Nothing is selected or running yet, so
  // these buttons change to their other picture.
  for (int button : {IDC_QUEUE_PRINT_NOW, IDC_QUEUE_ACTIVATE, IDC_QUEUE_HOLD, IDC_QUEUE_DELETE, IDC_QUEUE_CANCEL})
    SetToolButtonLook(button, 0);
  SendMessageA(gPane.ripOff, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(gPane.ripOn, BM_SETCHECK, BST_UNCHECKED, 0);
  return 1;
}

// ---- Menu tracking ----

// While a menu of the menu tool bar is open (TrackPopupMenuEx runs a loop of
// its own), the message-filter hook lets the mouse and the Left and Right
// keys move to the neighbouring menus: the open menu closes and the bar
// opens the other one.
static HHOOK sMenuHook;

static LRESULT CALLBACK MenuFilterProc(int code, WPARAM wParam, LPARAM lParam) {
  const MSG* msg = (const MSG*)lParam;
  if (code == MSGF_MENU && msg && gPane.openMenu >= 0 && gPane.menuBar) {
    int next = -1;
    if (msg->message == WM_MOUSEMOVE) {
      POINT at = msg->pt;
      ScreenToClient(gPane.menuBar, &at);
      // The hit test gives the button index, or a negative value when the mouse is not on a
      // button. The bar has no separators, so this index is also the menu's index.
      int hit = (int)SendMessageA(gPane.menuBar, TB_HITTEST, 0, (LPARAM)&at);
      if (hit >= 0 && hit < kMenuButtonCount && hit != gPane.openMenu) next = hit;
    } else if (msg->message == WM_KEYDOWN && (msg->wParam == VK_LEFT || msg->wParam == VK_RIGHT)) {
      // Adding the count less one moves left without going negative: with five menus, Left from 0
      // gives 4 and Right from 4 gives 0.
      next = (gPane.openMenu + (msg->wParam == VK_LEFT ? kMenuButtonCount - 1 : 1)) % kMenuButtonCount;
    }
    if (next >= 0) {
      // The target is stored before the menu is closed, because OpenMenuOfButton reads it as soon
      // as tracking returns. Returning 1 keeps the closing menu from handling the same message.
      gPane.nextMenu = next;
      EndMenu();
      return 1;
    }
  }
  return CallNextHookEx(sMenuHook, code, wParam, lParam);
}

// Repeated calls with the same argument do nothing, so at most one hook is installed.
void SetMenuFilterHook(int install) {
  if (install && !sMenuHook) {
    // The hook covers the calling thread alone, so the call must come from the thread that runs
    // the pane and its menus.
    sMenuHook = SetWindowsHookExA(WH_MSGFILTER, MenuFilterProc, nullptr, GetCurrentThreadId());
  } else if (!install && sMenuHook) {
    UnhookWindowsHookEx(sMenuHook);
    sMenuHook = nullptr;
  }
}
