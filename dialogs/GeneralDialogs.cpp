// The general option dialogs: output options (OUTOPTS), interpreter options
// and their advanced page (JAWSOPTS, JAWSADVOPTS), miscellaneous options with
// the picture replacement folders (MISCOPTS), window options (WINOPTS) and the
// technical support picture (MARLOSUPPORT). Each is a binding table, a label
// table and the little its procedure adds to the framework.
#include "dialogs/BindingRows.h"
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsInternal.h"
#include "dialogs/SettingsWork.h"
#include "display/Display.h"
#include "layout/Layout.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/EnvironmentFiles.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/Screen.h"
#include "shell/Settings.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include <initializer_list>
#include <string.h>

// Edits groups of settings through binding tables, in which a row ties a control to a dialog value
// held in a static here and to the variable behind it. A Show function runs the dialog; its
// procedure gives the tables to BeginTableDialog and then ShowTableDialog on WM_INITDIALOG, and
// leaves messages it has no use for to CommonDialogMessage. Some effects bypass that path: the
// folder buttons change the folder slots at once, while log file and ruler changes are carried out
// after the dialog has returned. The framework's current table is shared, so the nested advanced
// page has to put the outer dialog's state back.
int ShowJawsAdvOptsDialog(HWND owner);

// The table rows below take these pointers in their initialisers, so the three must be defined
// first. A row's section need not be that of its neighbours: UsePSResolution sits under kMisc
// among output options that are under kJaws.
static SettingsKey* const kJaws = SettingsSectionRow(IDS_SECTION_JAWS);
static SettingsKey* const kMisc = SettingsSectionRow(IDS_SECTION_MISC);
static SettingsKey* const kWindows = SettingsSectionRow(IDS_SECTION_WINDOWS);

// A WM_INITDIALOG handler that calls this must return FALSE; with TRUE the dialog manager would
// move the focus to its own default control.
static void FocusControl(HWND dialog, int id) { SetFocus(GetDlgItem(dialog, id)); }

// ---- Output options ---------------------------------------------------------------

static OutOptsWork sOut; // the dialog's values

// The buttons of a radio group share one value, and that value is the id of the chosen button:
// OutputType holds 331 to 334, the range given in each of its rows. Renumbering a control
// therefore changes the meaning of a stored setting.
static ControlBinding kOutOptsTable[] = {
    RADIO(331, &sOut.OutputType, &gOutOptsWork.OutputType, 2, 331, 334, OutputTypeRadioHandler, kJaws, IDS_KEY_OutputType),
    RADIO(332, &sOut.OutputType, &gOutOptsWork.OutputType, 2, 331, 334, OutputTypeRadioHandler, kJaws, IDS_KEY_OutputType),
    RADIO(333, &sOut.OutputType, &gOutOptsWork.OutputType, 2, 331, 334, OutputTypeRadioHandler, kJaws, IDS_KEY_OutputType),
    RADIO(334, &sOut.OutputType, &gOutOptsWork.OutputType, 2, 331, 334, OutputTypeRadioHandler, kJaws, IDS_KEY_OutputType),
    RADIO(336, &sOut.SaveAndPrint, &gOutOptsWork.SaveAndPrint, 2, 335, 337, nullptr, kJaws, IDS_KEY_SaveAndPrint),
    RADIO(335, &sOut.SaveAndPrint, &gOutOptsWork.SaveAndPrint, 2, 335, 337, nullptr, kJaws, IDS_KEY_SaveAndPrint),
    RADIO(337, &sOut.SaveAndPrint, &gOutOptsWork.SaveAndPrint, 2, 335, 337, nullptr, kJaws, IDS_KEY_SaveAndPrint),
    TEXT_EDIT(338, sOut.OutputDirectory, gOutOptsWork.OutputDirectory, 0, kJaws, IDS_KEY_OutputDirectory),
    BUTTON(346, BrowseEditFolderHandler),
    TEXT_EDIT(347, sOut.TemporaryDirectory, gOutOptsWork.TemporaryDirectory, 0, kJaws, IDS_KEY_TemporaryDirectory),
    BUTTON(348, BrowseEditFolderHandler),
    TEXT_EDIT(344, sOut.Template, gOutOptsWork.Template, 0, kJaws, IDS_KEY_Template),
    RADIO(340, &sOut.TiffByteOrder, &gOutOptsWork.TiffByteOrder, 2, 340, 341, nullptr, kJaws, IDS_KEY_TiffByteOrder),
    RADIO(341, &sOut.TiffByteOrder, &gOutOptsWork.TiffByteOrder, 2, 340, 341, nullptr, kJaws, IDS_KEY_TiffByteOrder),
    CHECK(342, &sOut.UsePSResolution, &gOutOptsWork.UsePSResolution, 2, nullptr, kMisc, IDS_KEY_UsePSResolution),
    CHECK(343, &sOut.OneStripOnly, &gOutOptsWork.OneStripOnly, 2, nullptr, kJaws, IDS_KEY_OneStripOnly),
    CHECK(339, &sOut.PromptForName, &gOutOptsWork.PromptForName, 2, nullptr, kJaws, IDS_KEY_PromptForName),
};
static_assert(COUNT(kOutOptsTable) == 17, "OUTOPTS binds 17 rows");

// Captions are found by offset from IDS_OUTOPTS_LABEL_FIRST, so those string ids must stay
// consecutive and in this order, which is not the order of the control ids: 343 takes offset 10
// and 339 offset 11. The two browse buttons share one caption.
static const DialogLabel kOutOptsLabels[] = {
    TITLE(IDS_TITLE_OUTOPTS),
    LABEL(331, IDS_OUTOPTS_LABEL_FIRST + 0), LABEL(332, IDS_OUTOPTS_LABEL_FIRST + 1),
    LABEL(333, IDS_OUTOPTS_LABEL_FIRST + 2), LABEL(334, IDS_OUTOPTS_LABEL_FIRST + 3),
    LABEL(335, IDS_OUTOPTS_LABEL_FIRST + 4), LABEL(336, IDS_OUTOPTS_LABEL_FIRST + 5),
    LABEL(337, IDS_OUTOPTS_LABEL_FIRST + 6), LABEL(340, IDS_OUTOPTS_LABEL_FIRST + 7),
    LABEL(341, IDS_OUTOPTS_LABEL_FIRST + 8), LABEL(342, IDS_OUTOPTS_LABEL_FIRST + 9),
    LABEL(343, IDS_OUTOPTS_LABEL_FIRST + 10), LABEL(339, IDS_OUTOPTS_LABEL_FIRST + 11),
    LABEL(7001, IDS_OUTOPTS_LABEL_FIRST + 12), LABEL(7002, IDS_OUTOPTS_LABEL_FIRST + 13),
    LABEL(7003, IDS_OUTOPTS_LABEL_FIRST + 14), LABEL(7004, IDS_OUTOPTS_LABEL_FIRST + 15),
    LABEL(7005, IDS_OUTOPTS_LABEL_FIRST + 16), LABEL(7006, IDS_OUTOPTS_LABEL_FIRST + 17),
    LABEL(346, IDS_LABEL_FIND), LABEL(348, IDS_LABEL_FIND),
    STANDARD_BUTTONS,
};

static INT_PTR CALLBACK OutOptsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    BeginTableDialog(dialog, 9, kOutOptsLabels, COUNT(kOutOptsLabels), kOutOptsTable, COUNT(kOutOptsTable), 0);
    ShowTableDialog(dialog, kOutOptsTable, COUNT(kOutOptsTable));
    // The value doubles as a control id, so the focus lands on the selected button. A value
    // outside the range, such as 0, would name no output button, and the first type takes the
    // focus instead.
    int type = sOut.OutputType >= OUTPUT_TIFF && sOut.OutputType <= OUTPUT_PRINTER ? sOut.OutputType : OUTPUT_TIFF;
    FocusControl(dialog, type);
    return FALSE;
  }
  return CommonDialogMessage(dialog, message, wParam, lParam, kOutOptsTable, COUNT(kOutOptsTable));
}

// Returns 1 however the dialog ended, so a caller cannot tell OK from Cancel by the result.
int ShowOutOptsDialog() {
  RunOptionDialog("OUTOPTS", OutOptsDlgProc, ExchangeOutOptsSettings, 0);
  return 1;
}

// ---- Interpreter options ------------------------------------------------------------

static JawsOptsWork sJaws;
// The resolution and unit rows bind the layout's resolution and the measuring system instead of
// members of gJawsOptsWork, so they need values of their own beside sJaws. Their rows name no
// settings section or key.
static int32_t sJawsResolution[2];
static int16_t sJawsUnit;

// Of the four rotation buttons only row 589 carries the value; 590 to 592 are plain buttons with
// the same handler. That is why the drawing code is given row 589 for all four. The last row opens
// the advanced page, which is defined further down and so needs the declaration at the top.
static ControlBinding kJawsOptsTable[] = {
    NUMBER_EDIT(357, &sJawsResolution[0], &gLayoutResolutionWork[0], BIND_LENGTH, 4, 1, 0, 0, nullptr, 0),
    NUMBER_EDIT(358, &sJawsResolution[1], &gLayoutResolutionWork[1], BIND_LENGTH, 4, 1, 0, 0, nullptr, 0),
    RADIO(359, &sJawsUnit, &gMeasureSystem, 2, 359, 360, UnitsRadioHandler, nullptr, 0),
    RADIO(360, &sJawsUnit, &gMeasureSystem, 2, 359, 360, UnitsRadioHandler, nullptr, 0),
    ROW(589, BIND_KIND_BUTTON, &sJaws.Rotation, &gJawsOptsWork.Rotation, BIND_BUTTON_VALUE, 2, 1, -1, 0,
        RotationButtonHandler, kJaws, IDS_KEY_Rotation),
    BUTTON(590, RotationButtonHandler),
    BUTTON(591, RotationButtonHandler),
    BUTTON(592, RotationButtonHandler),
    RADIO(354, &sJaws.CMYK, &gJawsOptsWork.CMYK, 2, 354, 356, nullptr, kJaws, IDS_KEY_CMYK),
    RADIO(355, &sJaws.CMYK, &gJawsOptsWork.CMYK, 2, 354, 356, nullptr, kJaws, IDS_KEY_CMYK),
    RADIO(356, &sJaws.CMYK, &gJawsOptsWork.CMYK, 2, 354, 356, nullptr, kJaws, IDS_KEY_CMYK),
    CHECK(362, &sJaws.Antialias, &gJawsOptsWork.Antialias, 2, AntialiasHandler, kJaws, IDS_KEY_Antialias),
    NUMBER_EDIT(365, &sJaws.AntialiasSamples, &gJawsOptsWork.AntialiasSamples, 0, 2, 1, 2, 16, kJaws,
                IDS_KEY_AntialiasSamples),
    RADIO(363, &sJaws.AntialiasFilter, &gJawsOptsWork.AntialiasFilter, 2, 363, 364, nullptr, kJaws,
          IDS_KEY_AntialiasFilter),
    RADIO(364, &sJaws.AntialiasFilter, &gJawsOptsWork.AntialiasFilter, 2, 363, 364, nullptr, kJaws,
          IDS_KEY_AntialiasFilter),
    NUMBER_EDIT(351, &sJaws.TotalMemory, &gJawsOptsWork.TotalMemory, BIND_NEEDS_RESTART, 2, 1, 1, 0, kJaws,
                IDS_KEY_TotalMemory),
    NUMBER_EDIT(352, &sJaws.VMMemory, &gJawsOptsWork.VMMemory, BIND_NEEDS_RESTART, 2, 1, 1, 0, kJaws,
                IDS_KEY_VMMemory),
    NUMBER_EDIT(353, &sJaws.InitialBuffer, &gJawsOptsWork.InitialBuffer, BIND_NEEDS_RESTART, 2, 1, 32, 0, kMisc,
                IDS_KEY_InitialBuffer),
    CHECK(366, &sJaws.CMYKOverprint, &gJawsOptsWork.CMYKOverprint, 2, nullptr, kJaws, IDS_KEY_CMYKOverprint),
    CHECK(367, &sJaws.BlackOverprint, &gJawsOptsWork.BlackOverprint, 2, OverprintHandler, kJaws, IDS_KEY_BlackOverprint),
    CHECK(368, &sJaws.TextOverprint, &gJawsOptsWork.TextOverprint, 2, OverprintHandler, kJaws, IDS_KEY_TextOverprint),
    BUTTON(370, [](HWND dialog, ControlBinding*, int) { return ShowJawsAdvOptsDialog(dialog); }),
};
// The count does not notice rows that change places. The dialog procedure uses table[4] as the
// rotation row (589) and table[11] as the antialias check box (362), so a row inserted above
// either means changing those indexes as well.
static_assert(COUNT(kJawsOptsTable) == 22, "JAWSOPTS binds 22 rows");

static const DialogLabel kJawsOptsLabels[] = {
    TITLE(IDS_TITLE_JAWSOPTS),
    LABEL(3052, IDS_JAWSOPTS_LABEL_FIRST + 0), LABEL(3053, IDS_JAWSOPTS_LABEL_FIRST + 1),
    LABEL(3054, IDS_JAWSOPTS_LABEL_FIRST + 2), LABEL(3064, IDS_JAWSOPTS_LABEL_FIRST + 3),
    LABEL(359, IDS_JAWSOPTS_LABEL_FIRST + 4), LABEL(360, IDS_JAWSOPTS_LABEL_FIRST + 5),
    LABEL(7010, IDS_JAWSOPTS_LABEL_FIRST + 6), LABEL(354, IDS_JAWSOPTS_LABEL_FIRST + 7),
    LABEL(355, IDS_JAWSOPTS_LABEL_FIRST + 8), LABEL(356, IDS_JAWSOPTS_LABEL_FIRST + 9),
    LABEL(7011, IDS_JAWSOPTS_LABEL_FIRST + 10), LABEL(362, IDS_JAWSOPTS_LABEL_FIRST + 11),
    LABEL(7013, IDS_JAWSOPTS_LABEL_FIRST + 12), LABEL(363, IDS_JAWSOPTS_LABEL_FIRST + 13),
    LABEL(364, IDS_JAWSOPTS_LABEL_FIRST + 14), LABEL(7012, IDS_JAWSOPTS_LABEL_FIRST + 15),
    LABEL(7014, IDS_JAWSOPTS_LABEL_FIRST + 16), LABEL(7015, IDS_JAWSOPTS_LABEL_FIRST + 17),
    LABEL(7016, IDS_JAWSOPTS_LABEL_FIRST + 18), LABEL(7017, IDS_JAWSOPTS_LABEL_FIRST + 19),
    LABEL(7018, IDS_JAWSOPTS_LABEL_FIRST + 20), LABEL(366, IDS_JAWSOPTS_LABEL_FIRST + 21),
    LABEL(367, IDS_JAWSOPTS_LABEL_FIRST + 22), LABEL(368, IDS_JAWSOPTS_LABEL_FIRST + 23),
    LABEL(370, IDS_JAWSOPTS_LABEL_FIRST + 24),
    STANDARD_BUTTONS,
};

// Owner-drawn rotation buttons: each draws itself selected by the rotation
// the dialog shows.
int DrawRotationButtonItem(const DRAWITEMSTRUCT* item, const ControlBinding* valueRow) {
  // Ids 589 to 592 become positions 0 to 3. For another control the 0 travels back through the
  // dialog procedure as "not handled".
  if (item->CtlID < 589 || item->CtlID > 592) return 0;
  SetBkColor(item->hDC, GetSysColor(COLOR_MENU));
  // Requests that only report a focus or selection change are acknowledged without painting; the
  // picture changes only with a full draw or through RedrawRotationButtons.
  if (!(item->itemAction & ODA_DRAWENTIRE)) return 1;
  int position = item->CtlID - 589;
  // The first draw records the button's window and later ones keep it. This relies on the array
  // having been cleared when the dialog opened, or the handles of an earlier, destroyed dialog
  // would remain in it.
  if (!gRotationButtonWindows[position]) gRotationButtonWindows[position] = item->hwndItem;
  // Read through the row's value, the dialog's own copy, and not through its working variable, so
  // the buttons follow the choice on screen. Without a row or a value the rotation counts as 0.
  int rotation = valueRow && valueRow->value ? BindingNumber(valueRow, valueRow->value) : 0;
  DrawOrientationButton(item->hwndItem, item->hDC, position, rotation);
  return 1;
}

// Draws at once, outside WM_DRAWITEM, and so passes no device context. A button that has not been
// drawn yet has no recorded window and is looked up by id; one that cannot be found is skipped.
void RedrawRotationButtons(HWND dialog, const ControlBinding* valueRow) {
  int rotation = valueRow && valueRow->value ? BindingNumber(valueRow, valueRow->value) : 0;
  for (int p = 0; p < 4; p++) {
    HWND button = gRotationButtonWindows[p] ? gRotationButtonWindows[p] : GetDlgItem(dialog, 589 + p);
    if (button) DrawOrientationButton(button, nullptr, p, rotation);
  }
}

static INT_PTR CALLBACK JawsOptsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  ControlBinding* table = kJawsOptsTable;
  switch (message) {
  case WM_INITDIALOG:
    // Must come before the first WM_DRAWITEM, because DrawRotationButtonItem fills only empty
    // entries.
    memset(gRotationButtonWindows, 0, sizeof gRotationButtonWindows);
    BeginTableDialog(dialog, 10, kJawsOptsLabels, COUNT(kJawsOptsLabels), table, COUNT(kJawsOptsTable), 0);
    // Set before ShowTableDialog, so that the unit is already in place when the length rows 357
    // and 358 are shown.
    gDialogUnit = (uint16_t)gMeasureSystem; // the resolution unit radios' value
    ShowTableDialog(dialog, table, COUNT(kJawsOptsTable));
    // table[11] is the antialias check box. Its handler is called by hand once the controls have
    // been set up, before the user has clicked anything.
    AntialiasHandler(dialog, &table[11], 0);
    // The resolution group is shown but never edited or applied.
    for (int id : {3052, 3053, 3064, 3054, 357, 358, 359, 360}) EnableWindow(GetDlgItem(dialog, id), FALSE);
    FocusControl(dialog, 351);
    return FALSE;
  case WM_DRAWITEM:
    return DrawRotationButtonItem((const DRAWITEMSTRUCT*)lParam, &table[4]);
  // The buttons are repainted directly after a move, and FALSE lets the normal handling of the
  // message go on.
  case WM_MOVE:
    RedrawRotationButtons(dialog, &table[4]);
    return FALSE;
  }
  return CommonDialogMessage(dialog, message, wParam, lParam, table, COUNT(kJawsOptsTable));
}

int ShowJawsOptsDialog() {
  // The table is registered under its dialog kind before the dialog starts, on each opening.
  RegisterDialogTable({kJawsOptsTable, DIALOG_KIND_JAWSOPTS, nullptr, nullptr, nullptr, nullptr});
  RunOptionDialog("JAWSOPTS", JawsOptsDlgProc, ExchangeJawsOptsSettings, 0);
  return 1;
}

// ---- Advanced interpreter options -------------------------------------------------

static char sAdvanced[5][256];

// The second pointer of a row is the setting's own variable, not a member of a work structure such
// as gJawsOptsWork. Each row is marked as needing a restart, so a change here raises the page's
// own note. The edits share sAdvanced, with 256 bytes for each path.
static ControlBinding kJawsAdvTable[] = {
    TEXT_EDIT(776, sAdvanced[0], InitFile, BIND_NEEDS_RESTART, kJaws, IDS_KEY_InitFile),
    TEXT_EDIT(777, sAdvanced[1], TempFile, BIND_NEEDS_RESTART, kJaws, IDS_KEY_TempFile),
    TEXT_EDIT(778, sAdvanced[2], LibPath, BIND_NEEDS_RESTART, kJaws, IDS_KEY_LibPath),
    TEXT_EDIT(779, sAdvanced[3], ResourcePath, BIND_NEEDS_RESTART, kJaws, IDS_KEY_ResourcePath),
    TEXT_EDIT(780, sAdvanced[4], OSPath, BIND_NEEDS_RESTART, kJaws, IDS_KEY_OSPath),
};

static const DialogLabel kJawsAdvLabels[] = {
    TITLE(IDS_TITLE_JAWSADVOPTS),
    LABEL(7020, IDS_JAWSADV_LABEL_FIRST + 0), LABEL(7021, IDS_JAWSADV_LABEL_FIRST + 1),
    LABEL(7022, IDS_JAWSADV_LABEL_FIRST + 2), LABEL(7023, IDS_JAWSADV_LABEL_FIRST + 3),
    LABEL(7024, IDS_JAWSADV_LABEL_FIRST + 4),
    STANDARD_BUTTONS,
};

static INT_PTR CALLBACK JawsAdvOptsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Opened from the interpreter options: their restart note stays.
    BeginTableDialog(dialog, 10, kJawsAdvLabels, COUNT(kJawsAdvLabels), kJawsAdvTable, COUNT(kJawsAdvTable), 1);
    ShowTableDialog(dialog, kJawsAdvTable, COUNT(kJawsAdvTable));
    FocusControl(dialog, 776);
    return FALSE;
  }
  return CommonDialogMessage(dialog, message, wParam, lParam, kJawsAdvTable, COUNT(kJawsAdvTable));
}

// The advanced page writes its settings at once; its own restart note is
// shown on its OK, the outer dialog's note is kept for the outer OK. The
// outer table becomes current again.
int ShowJawsAdvOptsDialog(HWND owner) {
  int outerNote = gRestartSettingChanged, outerAlways = gRestartAlwaysNeeded;
  // Taken before the page opens, because its BeginTableDialog call brings in a different table.
  ControlBinding* outerTable = gCurrentBindingTable;
  int outerCount = gCurrentBindingCount;
  // Starts the page with a clean note, so that its OK reports only its own changes. If the outer
  // note was 1, it is 0 while the page runs and 1 again afterwards, whatever the page did.
  gRestartSettingChanged = 0;
  DialogBoxParamA(gResourceInstance, "JAWSADVOPTS", owner, JawsAdvOptsDlgProc, 0);
  gRestartSettingChanged = outerNote;
  gRestartAlwaysNeeded = outerAlways;
  // The same number that JawsOptsDlgProc passes to BeginTableDialog, so help belongs to the outer
  // dialog again.
  gHelpContext = 10;
  if (outerTable) CollectUnitControls(outerTable, outerCount);
  SetActiveWindow(owner);
  return 1;
}

// ---- Miscellaneous options -------------------------------------------------------------

static MiscOptsWork sMisc;
// The log file switch and path are bound straight to LogFile and LogPath, not to gMiscOptsWork,
// and so have their values outside sMisc.
static int16_t sLogFile;
static char sLogPath[256];
static char sAprText[256]; // text of the selected search folder

// Declared ahead because the two refer to each other: the table names this handler, and the
// handler finds the folder list through the table.
static int AprFolderButton(HWND dialog, ControlBinding* row, int phase);

// Row 554 must stay at index 4, where AprFolderButton looks for it. It has no value pointer: the
// folders themselves are atoms in APRPath, and only the text of the selected one is kept, in
// sAprText.
static ControlBinding kMiscOptsTable[] = {
    CHECK(551, &sLogFile, &LogFile, 2, nullptr, kMisc, IDS_KEY_LogFile),
    TEXT_EDIT(552, sLogPath, LogPath, 0, kMisc, IDS_KEY_LogPath),
    CHECK(553, &sMisc.APRSearch, &gMiscOptsWork.APRSearch, 4, nullptr, kMisc, IDS_KEY_APRSearch),
    CHECK(559, &sMisc.HighResError, &gMiscOptsWork.HighResError, 4, nullptr, kMisc, IDS_KEY_HighResError),
    ROW(554, BIND_KIND_COMBO, nullptr, sAprText, BIND_QUEUE_ATOMS, 0, 1, 0, 8, OptionComboHandler, nullptr, 0),
    BUTTON(555, BrowseComboFolderHandler), // the template has no control 555
    BUTTON(556, AprFolderButton),
    BUTTON(557, AprFolderButton),
    BUTTON(558, AprFolderButton),
};
static_assert(COUNT(kMiscOptsTable) == 9, "MISCOPTS binds 9 rows");

static const DialogLabel kMiscOptsLabels[] = {
    TITLE(IDS_TITLE_MISCOPTS),
    LABEL(551, IDS_MISCOPTS_LABEL_FIRST + 0), LABEL(7030, IDS_MISCOPTS_LABEL_FIRST + 1),
    LABEL(3352, IDS_MISCOPTS_LABEL_FIRST + 2), LABEL(7031, IDS_MISCOPTS_LABEL_FIRST + 3),
    LABEL(553, IDS_MISCOPTS_LABEL_FIRST + 4), LABEL(559, IDS_MISCOPTS_LABEL_FIRST + 5),
    LABEL(7032, IDS_MISCOPTS_LABEL_FIRST + 6), LABEL(556, IDS_MISCOPTS_LABEL_FIRST + 7),
    LABEL(557, IDS_MISCOPTS_LABEL_FIRST + 8), LABEL(558, IDS_MISCOPTS_LABEL_FIRST + 9),
    STANDARD_BUTTONS,
};

// Add (556), Edit (557) and Del (558) of the picture replacement folders.
// The folder slots are active settings: these buttons change them at once.
static int AprFolderButton(HWND dialog, ControlBinding* row, int) {
  ControlBinding* combo = &kMiscOptsTable[4];
  char text[256];
  GetDlgItemTextA(dialog, 554, text, sizeof text);
  // FindAtomA only looks the text up and gives 0 when no such atom exists, so a refused click
  // leaves no new atom behind. Atom names ignore case, so "C:\Art" and "c:\art" count as the same
  // folder.
  ATOM typed = text[0] ? FindAtomA(text) : 0;
  int position = -1, used = 0;
  // The count of filled slots also serves as the index of the first free one, which holds only
  // while the slots are packed from 0 without gaps. Deleting keeps them so.
  for (int i = 0; i < 8; i++) {
    if (APRPath[i]) used++;
    if (typed && APRPath[i] == typed && position < 0) position = i;
  }
  int id = row->controlId;
  // Del needs a folder that is in the list; Add and Edit need text that is not empty and not in
  // the list yet. An Edit that changes nothing but upper and lower case is therefore refused too,
  // as it finds the same atom.
  if ((id == 558 && position < 0) || (id != 558 && position >= 0) || (id != 558 && !text[0])) {
    MessageBeep((UINT)-1);
    return 1;
  }
  HWND box = GetDlgItem(dialog, 554);
  if (id == 556) {
    if (used >= 8) {
      ShowMessageBox(gResourceInstance, dialog, IDS_TOO_MANY_SEARCH_PATHS, IDS_CAPTION_ERROR, nullptr, MB_ICONWARNING);
      return 1;
    }
    // The slot now owns one reference to the atom, released by the DeleteAtom call when the folder
    // is edited or deleted.
    APRPath[used] = AddAtomA(text);
    int index = (int)SendMessageA(box, CB_ADDSTRING, 0, (LPARAM)text);
    SendMessageA(box, CB_SETCURSEL, index, 0);
  } else if (id == 557) {
    // The typed text is the new name, so the entry to replace comes from the list's selection.
    // Typing in the edit field can leave the list without one (a negative index); the index kept
    // in the combo row's width field is used then.
    int index = (int)SendMessageA(box, CB_GETCURSEL, 0, 0);
    if (index < 0) index = combo->width;
    // The row's minimum is the slot of the first list entry. It is 0 here, so list index 2 means
    // APRPath[2]. The check below refuses an index past the filled slots.
    int slot = index + combo->minimum;
    if (slot < 0 || slot >= used || !APRPath[slot]) {
      MessageBeep((UINT)-1);
      return 1;
    }
    // Releasing the old atom first does no harm to the new one: the test above has made sure that
    // the new text matches no slot.
    DeleteAtom(APRPath[slot]);
    APRPath[slot] = AddAtomA(text);
    // A combo box has no message that changes an entry's text, so the entry is removed and put
    // back at the same index. Removing it drops the selection, which is then set again.
    SendMessageA(box, CB_DELETESTRING, index, 0);
    SendMessageA(box, CB_INSERTSTRING, index, (LPARAM)text);
    SendMessageA(box, CB_SETCURSEL, index, 0);
  } else {
    DeleteAtom(APRPath[position]);
    // Closes the gap to keep the slots packed. With five folders and position 2, slots 3 and 4
    // move to 2 and 3 and slot 4 becomes 0. The loop stops at slot 6, so the last slot is cleared
    // separately; otherwise a full list would hold its last atom twice.
    for (int i = position; i < 7; i++) APRPath[i] = APRPath[i + 1];
    APRPath[7] = 0;
    SendMessageA(box, CB_RESETCONTENT, 0, 0);
    FillComboControl(dialog, combo);
  }
  OptionComboHandler(dialog, combo, 1);
  // Reached only after a real change: each refusal above returns earlier and leaves the
  // environment unmarked.
  gEnvironmentChanged = 1;
  EnableSaveEnvironmentMenuItem(1);
  return 1;
}

static INT_PTR CALLBACK MiscOptsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    BeginTableDialog(dialog, 72, kMiscOptsLabels, COUNT(kMiscOptsLabels), kMiscOptsTable, COUNT(kMiscOptsTable), 0);
    ShowTableDialog(dialog, kMiscOptsTable, COUNT(kMiscOptsTable));
    // The folder buttons work on the active slots, so they are disabled while jobs are processed
    // with picture replacement switched on. The test uses the setting in force and is made here,
    // as the dialog opens.
    if (ProcessingRuns() && gMiscOptsWork.APRSearch)
      for (int id : {556, 557, 558}) EnableWindow(GetDlgItem(dialog, id), FALSE);
    FocusControl(dialog, 551);
    return FALSE;
  }
  return CommonDialogMessage(dialog, message, wParam, lParam, kMiscOptsTable, COUNT(kMiscOptsTable));
}

int ShowMiscOptsDialog() {
  int16_t logFileBefore = LogFile;
  RunOptionDialog("MISCOPTS", MiscOptsDlgProc, ExchangeMiscOptsSettings, 0);
  // The messages window opens or closes its log file itself.
  if (LogFile != logFileBefore && gMessageWindow) {
    // The command must find the state from before the dialog. Suppose LogFile was 0 and the dialog
    // made it 1: it goes back to 0 and the window makes the switch itself. Without a messages
    // window the dialog's new value simply stands.
    LogFile = logFileBefore;
    SendMessageA(gMessageWindow, WM_SYSCOMMAND, CMD_TOGGLE_LOG_FILE, 0);
  }
  return 1;
}

// ---- Window options -------------------------------------------------------------------

static int32_t sWin[6];

// Binds one of the sWin slots straight to a setting variable, with no work structure between. The
// width of 4 bytes matches the int32_t slots. As in the other tables, the value is the id of the
// chosen button.
#define WIN_RADIO(id, slot, variable, first, last) \
  RADIO(id, &sWin[slot], &variable, 4, first, last, nullptr, kWindows, 0)
static ControlBinding kWinOptsTable[] = {
    WIN_RADIO(1826, 0, WinDispRulers, 1826, 1827),
    WIN_RADIO(1827, 0, WinDispRulers, 1826, 1827),
    WIN_RADIO(1831, 1, WinRotateBMP, 1831, 1832),
    WIN_RADIO(1832, 1, WinRotateBMP, 1831, 1832),
    WIN_RADIO(1828, 2, WinDispRes, 1828, 1830),
    WIN_RADIO(1829, 2, WinDispRes, 1828, 1830),
    WIN_RADIO(1830, 2, WinDispRes, 1828, 1830),
    WIN_RADIO(1833, 3, WinLayRulers, 1833, 1834),
    WIN_RADIO(1834, 3, WinLayRulers, 1833, 1834),
    CHECK(1835, &sWin[4], &WinInhibitLayImages, 4, nullptr, kWindows, 0),
    WIN_RADIO(1836, 5, DialogBoxPosition, 1836, 1840),
    WIN_RADIO(1837, 5, DialogBoxPosition, 1836, 1840),
    WIN_RADIO(1838, 5, DialogBoxPosition, 1836, 1840),
    WIN_RADIO(1839, 5, DialogBoxPosition, 1836, 1840),
    WIN_RADIO(1840, 5, DialogBoxPosition, 1836, 1840),
};
static_assert(COUNT(kWinOptsTable) == 15, "WINOPTS binds 15 rows");

static const DialogLabel kWinOptsLabels[] = {
    TITLE(IDS_TITLE_WINOPTS),
    LABEL(7040, IDS_WINOPTS_LABEL_FIRST + 0), LABEL(1826, IDS_WINOPTS_LABEL_FIRST + 1),
    LABEL(1827, IDS_WINOPTS_LABEL_FIRST + 2), LABEL(7041, IDS_WINOPTS_LABEL_FIRST + 3),
    LABEL(1831, IDS_WINOPTS_LABEL_FIRST + 4), LABEL(1832, IDS_WINOPTS_LABEL_FIRST + 5),
    LABEL(7042, IDS_WINOPTS_LABEL_FIRST + 6), LABEL(1828, IDS_WINOPTS_LABEL_FIRST + 7),
    LABEL(1829, IDS_WINOPTS_LABEL_FIRST + 8), LABEL(1830, IDS_WINOPTS_LABEL_FIRST + 9),
    LABEL(7043, IDS_WINOPTS_LABEL_FIRST + 10), LABEL(1833, IDS_WINOPTS_LABEL_FIRST + 11),
    LABEL(1834, IDS_WINOPTS_LABEL_FIRST + 12), LABEL(1835, IDS_WINOPTS_LABEL_FIRST + 13),
    LABEL(7044, IDS_WINOPTS_LABEL_FIRST + 14), LABEL(1836, IDS_WINOPTS_LABEL_FIRST + 15),
    LABEL(1837, IDS_WINOPTS_LABEL_FIRST + 16), LABEL(1838, IDS_WINOPTS_LABEL_FIRST + 17),
    LABEL(1839, IDS_WINOPTS_LABEL_FIRST + 18), LABEL(1840, IDS_WINOPTS_LABEL_FIRST + 19),
    STANDARD_BUTTONS,
};

static INT_PTR CALLBACK WinOptsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    BeginTableDialog(dialog, 137, kWinOptsLabels, COUNT(kWinOptsLabels), kWinOptsTable, COUNT(kWinOptsTable), 0);
    ShowTableDialog(dialog, kWinOptsTable, COUNT(kWinOptsTable));
    // Puts the focus on the selected button of the first group; anything but 1827 goes to 1826.
    FocusControl(dialog, sWin[0] == 1827 ? 1827 : 1826);
    return FALSE;
  }
  return CommonDialogMessage(dialog, message, wParam, lParam, kWinOptsTable, COUNT(kWinOptsTable));
}

// A preview window whose rulers were switched: the view loses its scroll
// bars, the two rulers go (painting makes them again), the client area gives
// the rulers' room or takes it back (only when the rulers were switched: a
// change of the layout's images alone keeps the size), and the zoom is worked
// out again - for the fit mode in force, else the zoom shown. The job display
// keeps rulers 0 and 2, the layout window 1 and 3.
static void RefitPreviewForRulers(HWND window, int layoutWindow, bool rulersChanged, bool rulersOn) {
  // Both are read before the view is reset and the window resized, so that the zoom can be
  // restored from them at the end.
  int fitMode = PreviewFitMode(layoutWindow);
  int zoom = PreviewZoom(layoutWindow);
  ResetPreviewView(0, !layoutWindow);
  // Visits rulers 2 and 0 for the job display, 3 and 1 for the layout window. The handle is
  // cleared along with the window, so nothing goes on using a destroyed ruler.
  for (int i : {layoutWindow + 2, layoutWindow}) {
    if (gRulerWindows[i]) DestroyWindow(gRulerWindows[i]);
    gRulerWindows[i] = nullptr;
  }
  // With thumbs of 17 pixels the rulers take 34 across and 25 down (51 / 2, rounded down).
  // Switching them on shrinks a 600 x 400 window to 566 x 375, and switching them off adds the
  // same amounts again.
  int rulerWidth = 2 * GetSystemMetrics(SM_CXHTHUMB), rulerHeight = GetSystemMetrics(SM_CYVTHUMB) * 3 / 2;
  int sign = rulersOn ? -1 : 1;
  RECT box;
  GetWindowRect(window, &box);
  if (rulersChanged)
    SetWindowPos(window, nullptr, 0, 0, box.right - box.left + sign * rulerWidth, box.bottom - box.top + sign * rulerHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Has to follow the resize, so that the fit is worked out for the new window size. A negative
  // mode means that no fit is in force, and the zoom read at the start is kept.
  if (fitMode >= 0) zoom = ComputeFitZoom(layoutWindow, fitMode);
  if (layoutWindow)
    SetLayoutZoom(zoom);
  else
    SetDisplayZoom(zoom);
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
}

// The settings are written at once; the preview windows follow a change of
// their rulers or of the layout's images.
int ShowWinOptsDialog() {
  // The table binds the settings themselves, so their old values must be copied before the dialog
  // runs; the comparison below is what tells that something changed.
  int32_t displayRulers = WinDispRulers, layoutRulers = WinLayRulers, noImages = WinInhibitLayImages;
  RunOptionDialog("WINOPTS", WinOptsDlgProc, nullptr, 0);
  // The values are button ids: 1827 is "on" for the job display and 1834 for the layout window. A
  // setting that goes from 0 to 1826 has changed but is off both times, so the view is refitted
  // without a resize.
  bool displayWasOn = displayRulers == 1827, displayOn = WinDispRulers == 1827;
  bool layoutWasOn = layoutRulers == 1834, layoutOn = WinLayRulers == 1834;
  if (WinDispRulers != displayRulers && gDisplayWindow)
    RefitPreviewForRulers(gDisplayWindow, 0, displayOn != displayWasOn, displayOn);
  if ((WinLayRulers != layoutRulers || WinInhibitLayImages != noImages) && gLayoutWindow)
    RefitPreviewForRulers(gLayoutWindow, 1, layoutOn != layoutWasOn, layoutOn);
  return 1;
}

// ---- Technical support picture -----------------------------------------------------------

static SIZE SupportBitmapSize() {
  // Stays 0 x 0 when the bitmap cannot be loaded or measured, which the dialog procedure takes as
  // the sign to close. The bitmap is loaded only for measuring and is released again.
  SIZE size = {0, 0};
  HBITMAP bitmap = LoadBitmapA(gResourceInstance, MAKEINTRESOURCEA(IDB_SUPPORT_PICTURE));
  if (!bitmap) return size;
  BITMAP info;
  if (GetObjectA(bitmap, sizeof info, &info)) size = {info.bmWidth, info.bmHeight};
  DeleteObject(bitmap);
  return size;
}

// Sizes the dialog so that the picture button shows the bitmap at its own
// size (within the screen), the OK button centred below it.
static void FitSupportDialog(HWND dialog, SIZE picture) {
  RECT window, client, ok;
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &client);
  HWND okButton = GetDlgItem(dialog, IDCANCEL);
  GetWindowRect(okButton, &ok);
  // The window's size less its client area gives the borders and caption, which are added back to
  // the wanted client size. The strip under the picture is twice the height of the button.
  int frameX = (window.right - window.left) - client.right;
  int frameY = (window.bottom - window.top) - client.bottom;
  int okWidth = ok.right - ok.left, okHeight = ok.bottom - ok.top;
  int below = okHeight * 2;
  // For a 400 x 300 picture, a frame of 6 x 25 and a button 23 high, the window becomes 406 x 371
  // and the button's top lies at 300 + (46 - 23) / 2 = 311.
  int width = picture.cx + frameX, height = picture.cy + below + frameY;
  int maxWidth = GetSystemMetrics(SM_CXSCREEN) - 2 * GetSystemMetrics(SM_CXBORDER);
  int maxHeight = GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYICON);
  // What exceeds the screen is taken off the picture, never off the button's strip. Each axis is
  // cut by itself, so a picture that is too large can lose its proportions when DrawSupportPicture
  // stretches it into the button.
  if (width > maxWidth) picture.cx -= width - maxWidth, width = maxWidth;
  if (height > maxHeight) picture.cy -= height - maxHeight, height = maxHeight;
  SetWindowPos(dialog, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  MoveWindow(GetDlgItem(dialog, IDC_SUPPORT_PICTURE), 0, 0, picture.cx, picture.cy, FALSE);
  MoveWindow(okButton, (picture.cx - okWidth) / 2, picture.cy + (below - okHeight) / 2, okWidth, okHeight, FALSE);
  // Placed last, when the dialog has its final size.
  PlaceDialog(dialog);
}

static int DrawSupportPicture(HWND dialog, const DRAWITEMSTRUCT* item) {
  HBITMAP bitmap = LoadBitmapA(gResourceInstance, MAKEINTRESOURCEA(IDB_SUPPORT_PICTURE));
  if (!bitmap) {
    // Posted, not sent, so that the dialog closes only after this drawing message has been
    // finished.
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return 1;
  }
  BITMAP info;
  GetObjectA(bitmap, sizeof info, &info);
  HDC memory = CreateCompatibleDC(item->hDC);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const RECT& r = item->rcItem;
  StretchBlt(item->hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, info.bmWidth,
             info.bmHeight, SRCCOPY);
  // The bitmap must be out of the device context before it is deleted, since GDI does not delete a
  // bitmap that is still selected.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
  return 1;
}

static INT_PTR CALLBACK MarloSupportDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG: {
    SIZE picture = SupportBitmapSize();
    // Without a picture there is nothing to show; the posted command closes the dialog after its
    // initialisation is complete.
    if (picture.cx <= 0 || picture.cy <= 0)
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    else
      FitSupportDialog(dialog, picture);
    // Unlike the option dialogs this one sets no focus itself, so TRUE leaves that to the dialog
    // manager.
    return TRUE;
  }
  case WM_DRAWITEM:
    if (((const DRAWITEMSTRUCT*)lParam)->CtlID == IDC_SUPPORT_PICTURE)
      return DrawSupportPicture(dialog, (const DRAWITEMSTRUCT*)lParam);
    return FALSE;
  }
  // No control here is bound to a setting, hence the null table with 0 rows.
  return CommonDialogMessage(dialog, message, wParam, lParam, nullptr, 0);
}

int ShowMarloSupportDialog() {
  DialogBoxParamA(gResourceInstance, "MARLOSUPPORT", gMainWindow, MarloSupportDlgProc, 0);
  return 1;
}
