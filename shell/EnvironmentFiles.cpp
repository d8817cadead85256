// Environment files. An environment is the settings file less its keys that
// are not part of an environment, written to or read from an ".env" file by
// the settings store in environment mode. A restore first resets the values
// that a file may lack to recognisable defaults, reads the file, and then
// re-applies everything that follows from the settings: the dialogs' working
// copies (through the copy routines their modules register), the status
// panes, the slug height, the layout's media, the log file and the ink sets.
// A restore that cannot read its file changes nothing.
#include "shell/EnvironmentFiles.h"
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include "colour/InkChannels.h"
#include "colour/ProfileSlots.h"
#include "colour/SpotColours.h"
#include "dialogs/Dialogs.h"
#include "dialogs/DialogFramework.h" // PlaceDialog
#include "display/Display.h"
#include "layout/Layout.h"
#include "output/Output.h"
#include "pipeline/BandRender.h"
#include "pipeline/BandServices.h"
#include "pipeline/WorkerThreads.h"
#include "queue/Queue.h"
#include "resources/plovadlg.h"
#include "shell/EnvironmentIndex.h"
#include "dialogs/Dialogs.h"
#include "pipeline/SlugPage.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/MediaLimits.h"
#include "shell/MessagesWindow.h"
#include "shell/PrinterList.h"
#include "shell/Settings.h"
#include "shell/SettingsConverters.h"
#include "shell/SettingsVariables.h"

int gEnvironmentChanged;
int32_t gEnvironmentFileMode;
char gEnvironmentFile[256];

namespace {

enum {
  kMenuSaveEnvironment = 35, // environment menu item that saves
  kMenuWinAutoSetDef = 63,   // main menu item: panes take their default places
  kGreyControl = 0x8000,     // bit of a prompt control id: greyed
  kFileDialogSave = 0x0508,  // save, environment files, folder written back
  kFileDialogOpen = 0x0608,  // open, environment files, folder written back
  kFileDialogPath = 2048,    // the file dialog's path buffer
};

// The prompt's buttons: control id, string id.
const int kPromptButtons[][2] = {
    {IDOK, IDS_BUTTON_SAVE}, {3, IDS_BUTTON_SAVE_AS}, {5, IDS_BUTTON_NO}, {IDCANCEL, IDS_BUTTON_CANCEL}};

} // namespace

// The twelve ink order settings, and their values when the program started
// (their built-in defaults; taken before any settings file is read).
int32_t* const kInkOrders[12] = {InstalledLightOrder,  InstalledHexOrder,    InstalledOtherOrder,
                                 InstalledHexLightOrder, Installed8LightOrder, Installed1SpotOrder,
                                 Installed2SpotsOrder, Installed3SpotOrder,  Installed4SpotsOrder,
                                 Installed7LightOrder, Installed7SpotsOrder, Installed7OtherOrder};

namespace {
struct InkOrderDefaults {
  int32_t orders[12][9];
  InkOrderDefaults() {
    for (int i = 0; i < 12; ++i) memcpy(orders[i], kInkOrders[i], sizeof orders[i]);
  }
} const kInkOrderDefaults;

// The linearisation keys whose five numbers read as unset when a file lacks them.
int32_t* const kLinearisationKeys[24] = {
    LinCyan,            LinMagenta,           LinYellow,           LinBlack,           LinOrange,
    LinGreen,           LinSpot3,             LinSpot4,            LinChromaDataCyan,  LinChromaDataMagenta,
    LinChromaDataYellow, LinChromaDataBlack,  LinChromaDataSpot1,  LinChromaDataSpot2, LinChromaDataSpot3,
    LinChromaDataSpot4, LinChroma2DataCyan,   LinChroma2DataMagenta, LinChroma2DataYellow, LinChroma2DataBlack,
    LinChroma2DataSpot1, LinChroma2DataSpot2, LinChroma2DataSpot3, LinChroma2DataSpot4};

HFONT gHeavyFileNameFont; // the prompt's file name, while it is shown

void UpdatePane(int pane) { UpdateStatusPane(gStatusBar, pane, nullptr); }

void CallExchange(int routine) {
  if (gDeferredExchanges[routine]) gDeferredExchanges[routine](1);
}

// The file of a save or restore: the given path, or the one the file dialog
// asks for (EnvironmentPath keeps its value either way). 0 when cancelled.
int ChooseEnvironmentFile(const char* path, int flags) {
  if (path && path[0]) {
    lstrcpynA(gEnvironmentFile, path, sizeof gEnvironmentFile);
    return 1;
  }
  char saved[256], folder[256], chosen[kFileDialogPath] = "", name[256] = "";
  lstrcpynA(saved, EnvironmentPath, sizeof saved);
  lstrcpynA(folder, EnvironmentPath[0] ? EnvironmentPath : gProgramDir, sizeof folder);
  int result = ShowFileDialog(gMainWindow, chosen, name, folder, "env", flags);
  lstrcpynA(EnvironmentPath, saved, sizeof EnvironmentPath);
  if (!result || !chosen[0]) return 0;
  lstrcpynA(gEnvironmentFile, chosen, sizeof gEnvironmentFile);
  return 1;
}

// "<text>"<path>" on the messages window.
void ShowEnvironmentLine(UINT textId, const char* path) {
  char text[128], line[128 + 260];
  if (LoadStringA(gResourceInstance, textId, text, sizeof text) <= 0) return;
  snprintf(line, sizeof line, "%s\"%s\"", text, path);
  ShowMessageLine(0, line);
}

// Values a file may lack take these before it is read.
void ResetBeforeRestore() {
  LastSpotColorFile[0] = '\0';
  Linearize = LinChromaBased = LinChromaMethod = 0;
  for (int32_t** family : {gLinDataTables, gLinChromaTables, gLinChroma2Tables, gLinLabTables})
    for (int channel = 0; channel < 8; ++channel)
      if (family[channel]) family[channel][0] = 0;
  for (int32_t* key : kLinearisationKeys)
    for (int i = 0; i < 5; ++i) key[i] = LIN_VALUE_UNSET;
  InkLimit[0] = 0;
  InkLimit[1] = 400;
  InkLimitBlack[0] = 1;
  InkLimitBlack[1] = 8000;
  memcpy(LightInkConvert, LightInkConvertDefault, sizeof LightInkConvertDefault);
  for (int i = 0; i < 12; ++i) memcpy(kInkOrders[i], kInkOrderDefaults.orders[i], sizeof kInkOrderDefaults.orders[i]);
  CropCutOrCorner = 1308;
  EvenBetterGamma[0] = 0;
  ExtraChannelPolarity = Quorel4x2Colors = GridOn = HTLayers = 0;
  SpotSeparations = MarloK60Rotation = 0;
  GreyDataConversion = 669;
}

void SetLayoutResolution(int x, int y) {
  if (x <= 0 || y <= 0) return;
  LayoutResolution[0] = gLayoutResolutionWork[0] = x;
  LayoutResolution[1] = gLayoutResolutionWork[1] = y;
}

// The printers' working copies, and the layout resolution of printers that
// fix it.
void ReapplyPrinterSettings() {
  for (int routine : {EXCHANGE_PRINTER, EXCHANGE_NOVAJET, EXCHANGE_HP, EXCHANGE_MARLO}) CallExchange(routine);
  if (Printer == PRINTER_MARLO) SetLayoutResolution(gMarloDpiX, gMarloDpiY);
  CallExchange(EXCHANGE_MIMAKI);
  LoadTcpIpPortSettings(1);
  CallExchange(EXCHANGE_ROLAND);
  CallExchange(EXCHANGE_QUOREL);
  CallExchange(EXCHANGE_VLN);
  if (Printer == PRINTER_VLN) SetLayoutResolution(VLNReso[0], VLNReso[1]);
  if (!CMYKIndependentXY) CMYKResolution[1] = CMYKResolution[0];
  if (Printer == PRINTER_CMYKTIFF) SetLayoutResolution(CMYKResolution[0], CMYKResolution[1]);
  CallExchange(EXCHANGE_LAMBDA);
  UpdatePane(6);
  CallExchange(EXCHANGE_MULTIPAGE);
}

void ReapplyJobSettings() {
  for (int routine : {EXCHANGE_LAYOUT_OPTS, EXCHANGE_JAWS_OPTS, EXCHANGE_OUT_OPTS, EXCHANGE_COLOR_ADJUSTMENT,
                      EXCHANGE_LINEARIZATION})
    CallExchange(routine);
  UpdatePane(0);
  CallExchange(EXCHANGE_COLOR_CURVES);
  int profilesChanged = MarkChangedIccProfiles(1);
  CallExchange(EXCHANGE_ICC_PROFILE);
  if (profilesChanged) InvalidateColorTransforms();
  UpdatePane(2);
  CallExchange(EXCHANGE_RGB_OPTS);
  UpdatePane(5);
  CallExchange(EXCHANGE_TILE_OPTS);
  CallExchange(EXCHANGE_MISC_OPTS);
  CallExchange(EXCHANGE_FONT_CANCEL);
  CallExchange(EXCHANGE_SPOT_COLOR);
  UpdatePane(1);
  ApplyMediaWidthLimit();
  UpdatePane(3);
}

void CheckMenuItemOfMainMenu(UINT item, int checked) {
  HMENU menu = gMainWindow ? GetMenu(gMainWindow) : nullptr;
  if (menu) CheckMenuItem(menu, item, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

INT_PTR InitPromptDialog(HWND dialog, const int* parameters) {
  SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)parameters);
  PlaceDialog(dialog);
  char text[256];
  for (int i = 0; i < parameters[0]; ++i) {
    int control = parameters[1 + 2 * i], textId = parameters[2 + 2 * i];
    HWND item = GetDlgItem(dialog, control & ~kGreyControl);
    if (!item) continue;
    if (LoadStringA(gResourceInstance, textId, text, sizeof text) > 0) SetWindowTextA(item, text);
    if (control & kGreyControl) EnableWindow(item, FALSE);
  }
  if (LoadStringA(gResourceInstance, IDS_CURRENT_ENVIRONMENT, text, sizeof text) > 0)
    SetDlgItemTextA(dialog, IDC_ENV_CURRENT_LABEL, text);
  if (LoadStringA(gResourceInstance, IDS_SAVE_ALL_CHANGES, text, sizeof text) > 0)
    SetDlgItemTextA(dialog, IDC_ENV_QUESTION, text);
  char name[MAX_PATH];
  lstrcpynA(name, LastEnvFile, sizeof name);
  if (name[0]) ReduceToFileName(name, 0);
  SetDlgItemTextA(dialog, IDC_ENV_FILE_NAME, name);
  LOGFONTA font;
  HFONT dialogFont = (HFONT)SendMessageA(dialog, WM_GETFONT, 0, 0);
  if (dialogFont && GetObjectA(dialogFont, sizeof font, &font)) {
    font.lfWeight = 900;
    gHeavyFileNameFont = CreateFontIndirectA(&font);
    if (gHeavyFileNameFont) SendDlgItemMessageA(dialog, IDC_ENV_FILE_NAME, WM_SETFONT, (WPARAM)gHeavyFileNameFont, 0);
  }
  SetFocus(GetDlgItem(dialog, IDOK));
  return FALSE; // the focus is set
}

} // namespace

INT_PTR CALLBACK SaveEnvironmentDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return InitPromptDialog(dialog, (const int*)lParam);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: EndDialog(dialog, ENV_PROMPT_SAVE); return TRUE;
        case IDCANCEL: EndDialog(dialog, ENV_PROMPT_CANCEL); return TRUE;
        case 3: EndDialog(dialog, ENV_PROMPT_SAVE_AS); return TRUE;
        case 5: EndDialog(dialog, ENV_PROMPT_NO); return TRUE;
      }
      return FALSE;
    case WM_WINDOWPOSCHANGING: {
      // Kept in front of the preview windows.
      WINDOWPOS* position = (WINDOWPOS*)lParam;
      if (!(position->flags & (SWP_NOZORDER | SWP_HIDEWINDOW)) && position->hwndInsertAfter &&
          (position->hwndInsertAfter == gDisplayWindow || position->hwndInsertAfter == gLayoutWindow))
        position->hwndInsertAfter = HWND_TOPMOST;
      return FALSE;
    }
    case WM_DESTROY:
      if (gHeavyFileNameFont) {
        DeleteObject(gHeavyFileNameFont);
        gHeavyFileNameFont = nullptr;
      }
      return FALSE;
  }
  return FALSE;
}

int PromptSaveEnvironment(int noCancel) {
  int parameters[1 + 2 * 4] = {4};
  for (int i = 0; i < 4; ++i) {
    parameters[1 + 2 * i] = kPromptButtons[i][0];
    parameters[2 + 2 * i] = kPromptButtons[i][1];
  }
  if (noCancel) parameters[7] |= kGreyControl;
  for (;;) {
    INT_PTR button = DialogBoxParamA(gResourceInstance, "SAVEENVIRONMENT", gMainWindow, SaveEnvironmentDlgProc,
                                     (LPARAM)parameters);
    int saved;
    if (button == ENV_PROMPT_SAVE) {
      saved = SaveCurrentEnvironment(0);
    } else if (button == ENV_PROMPT_SAVE_AS) {
      saved = SaveEnvironment(nullptr, 1);
    } else {
      return button == ENV_PROMPT_NO ? ENV_PROMPT_NO : ENV_PROMPT_CANCEL;
    }
    if (saved) return (int)button;
  }
}

void EnableSaveEnvironmentMenuItem(int changed) {
  if (gEnvironmentMenu)
    EnableMenuItem(gEnvironmentMenu, kMenuSaveEnvironment, MF_BYCOMMAND | (changed ? MF_ENABLED : MF_GRAYED));
}

int SaveEnvironment(const char* path, int report) {
  int asked = !(path && path[0]);
  if (!ChooseEnvironmentFile(path, kFileDialogSave)) return 0;
  gEnvironmentFileMode = 1;
  int written = LoadOrSaveSettings(1);
  gEnvironmentFileMode = 0;
  if (!written) {
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_FILE_READ_ONLY, IDS_CAPTION_SAVE_SETTINGS,
                   gEnvironmentFile, MB_ICONWARNING);
    return 0;
  }
  gEnvironmentChanged = 0;
  EnableSaveEnvironmentMenuItem(0);
  if (!report) return 1;
  ShowEnvironmentLine(IDS_ENVIRONMENT_SAVED_IN, gEnvironmentFile);
  if (asked) lstrcpynA(LastEnvFile, gEnvironmentFile, sizeof LastEnvFile);
  RefreshEnvironmentIndex();
  FillEnvironmentCombo(nullptr);
  return 1;
}

int SaveCurrentEnvironment(int report) {
  if (LastEnvFile[0]) MakeEnvironmentFilePath(LastEnvFile);
  return SaveEnvironment(LastEnvFile, report);
}

int RestoreEnvironment(const char* path, int keepInkSetup) {
  int asked = !(path && path[0]);
  if (!ChooseEnvironmentFile(path, kFileDialogOpen)) return 0;
  DWORD size = 0;
  if (!FileExists(gEnvironmentFile, &size, nullptr) || size == 0) {
    // The store says the file is missing; nothing else is touched.
    gEnvironmentFileMode = 1;
    LoadOrSaveSettings(0);
    gEnvironmentFileMode = 0;
    return 0;
  }
  int16_t slugs = Slugs, logFile = LogFile, messageSize[4];
  int32_t imageArea[2] = {CurrImageArea[0], CurrImageArea[1]}, layoutSize[4];
  memcpy(messageSize, MessageSize, sizeof messageSize);
  memcpy(layoutSize, LayoutSize, sizeof layoutSize);

  ResetBeforeRestore();
  gEnvironmentFileMode = 1;
  int read = LoadOrSaveSettings(0);
  gEnvironmentFileMode = 0;
  gEnvironmentChanged = 0;
  EnableSaveEnvironmentMenuItem(0);
  ResetJobSettings();
  if (LastSpotColorFile[0]) LoadSpotColorFile(LastSpotColorFile, 1);

  ReapplyPrinterSettings();
  ReapplyJobSettings();
  if (Slugs != slugs) gSlugHeightPx = ComputeSlugHeight();
  if (CurrImageArea[0] != imageArea[0] || CurrImageArea[1] != imageArea[1])
    SetLayoutMediaResolution(gLayoutResolutionWork[0], gLayoutResolutionWork[1], 0);
  if (LogFile != logFile && gMessageWindow) {
    // The messages window's toggle opens or closes the log from the old value.
    LogFile = logFile;
    SendMessageA(gMessageWindow, WM_SYSCOMMAND, CMD_TOGGLE_LOG_FILE, 0);
  }
  if (!keepInkSetup) {
    EnsureInstalledInkSpotColors(4);
    for (int set : {(int)SpotColorSet, (int)SpotColor7Set, (int)SpotColor8Set}) SetInkSetChannelNames(set);
  }
  if (WinAutoSetDef) {
    memcpy(LayoutSize, layoutSize, sizeof layoutSize);
    memcpy(MessageSize, messageSize, sizeof messageSize);
  }
  CheckMenuItemOfMainMenu(kMenuWinAutoSetDef, WinAutoSetDef != 0);
  if (read && asked) {
    lstrcpynA(LastEnvFile, gEnvironmentFile, sizeof LastEnvFile);
    ShowEnvironmentLine(IDS_ENVIRONMENT_RESTORED_FROM, gEnvironmentFile);
    FillEnvironmentCombo(nullptr);
  }
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  return read;
}

void ResetJobSettings() {
  gLayoutOriginPx[0] = gLayoutOriginPx[1] = 0;
  gContonePrinter = gLambdaPpmOutput = 0;
}
