// The Linearization Options sheet: the linearisation file of the General
// page (read through the colour code's reader to check it), printing a
// linearisation target through the spool queue, starting the measuring
// program Huegauge from its own page, and the exchange of the "Linearize"
// settings with their working copies.
#include "colour/LinearisationFiles.h"
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsInternal.h"
#include "queue/Queue.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/SettingsConverters.h"
#include "shell/SettingsVariables.h"
#include <commctrl.h>
#include <prsht.h>
#include <initializer_list>
#include <stdio.h>
#include <string.h>

// ---- Working copies ------------------------------------------------------------

enum { kLinTableInts = 128 }; // a table: a count and up to 127 values (512 bytes)

// One channel's five values of each block: Lin..., LinChromaData..., LinChroma2Data...
static int32_t* const kLinValues[3][8] = {
    {LinCyan, LinMagenta, LinYellow, LinBlack, LinOrange, LinGreen, LinSpot3, LinSpot4},
    {LinChromaDataCyan, LinChromaDataMagenta, LinChromaDataYellow, LinChromaDataBlack, LinChromaDataSpot1,
     LinChromaDataSpot2, LinChromaDataSpot3, LinChromaDataSpot4},
    {LinChroma2DataCyan, LinChroma2DataMagenta, LinChroma2DataYellow, LinChroma2DataBlack, LinChroma2DataSpot1,
     LinChroma2DataSpot2, LinChroma2DataSpot3, LinChroma2DataSpot4},
};
static int32_t** const kLinTables[3] = {gLinDataTables, gLinChromaTables, gLinChroma2Tables};

struct LinearizationWork {
  int16_t Linearize;
  int16_t LinChromaBased;
  int16_t LinChromaMethod[2]; // the setting is kept in two working copies
  int32_t IccOffForNextPrint;
  int16_t LinCancelOnError;
  int16_t LinChromaAvailable;
  int32_t LinTarget;          // 1708-1711
  int32_t values[3][8][5];
  int16_t LinUseDmaxSetting;  // 1469-1471
  int32_t LinDmaxMinus;
  int32_t LinDmaxThreshold;
  char LinDefaultPath[256];
  char LinFile[256];
  int32_t tables[3][8][kLinTableInts];
};
static LinearizationWork gLinWork;
static bool sLinLoaded;

static void CopyTables(int load, int32_t (*working)[8][kLinTableInts]) {
  for (int set = 0; set < 3; set++)
    for (int c = 0; c < 8; c++) {
      int32_t* active = kLinTables[set][c];
      if (!active) continue;
      if (load)
        memcpy(working[set][c], active, sizeof working[set][c]);
      else
        memcpy(active, working[set][c], sizeof working[set][c]);
    }
}

void ExchangeLinearizationSettings(int load) {
  if (!load && !sLinLoaded) return;
  LinearizationWork& w = gLinWork;
  if (load) {
    ComputeChromaLinearization();
    for (auto& block : kLinValues)
      for (int32_t* channel : block)
        for (int k = 0; k < 5; k++)
          if (channel[k] == 30001) channel[k] = 3000001; // an old file's unset value
    sLinLoaded = true;
  }
  ExchangeSetting(load, Linearize, w.Linearize);
  ExchangeSetting(load, LinChromaBased, w.LinChromaBased);
  ExchangeSetting(load, LinChromaMethod, w.LinChromaMethod[0]);
  if (load) w.LinChromaMethod[1] = LinChromaMethod;
  ExchangeSetting(load, gIccOffForNextPrint, w.IccOffForNextPrint);
  ExchangeSetting(load, LinCancelOnError, w.LinCancelOnError);
  ExchangeSetting(load, LinChromaAvailable, w.LinChromaAvailable);
  ExchangeSetting(load, LinTarget, w.LinTarget);
  for (int set = 0; set < 3; set++)
    for (int c = 0; c < 8; c++)
      for (int k = 0; k < 5; k++) ExchangeSetting(load, kLinValues[set][c][k], w.values[set][c][k]);
  ExchangeSetting(load, LinUseDmaxSetting, w.LinUseDmaxSetting);
  ExchangeSetting(load, LinDmaxMinus, w.LinDmaxMinus);
  ExchangeSetting(load, LinDmaxThreshold, w.LinDmaxThreshold);
  ExchangeText(load, LinDefaultPath, w.LinDefaultPath);
  ExchangeText(load, LinFile, w.LinFile);
  CopyTables(load, w.tables);
}

// ---- The binding table ------------------------------------------------------------

static LinearizationWork sLin; // the dialog's values (tables unused)
static const int32_t kChromaMethods[] = {IDS_LIN_METHOD_FIRST, IDS_LIN_METHOD_FIRST + 1, 0};
static char sChromaMethodText[256];

int LinearizeSwitchHandler(HWND dialog, ControlBinding* row, int phase);
int BindLinValueRows(HWND dialog, ControlBinding* row, int phase);
int LinFileChangedHandler(HWND dialog, ControlBinding* row, int phase);
int FindLinFileHandler(HWND dialog, ControlBinding* row, int phase);
int PrintLinTargetHandler(HWND dialog, ControlBinding* row, int phase);
int LaunchHuegaugeHandler(HWND dialog, ControlBinding* row, int phase);
int CopyLinFileToDefaultPath(HWND dialog, ControlBinding* row, int phase);
int ReadLinFileForDialog(HWND dialog, ControlBinding* row, int phase);
int ClearLinBaselines(HWND dialog, ControlBinding* row, int phase);

static SettingsKey* const kLinSection = SettingsSectionRow(IDS_SECTION_LINEARIZE);
#define LROW(id, kind, value, working, flags, width, scale, minimum, maximum, handler, key) \
  {id, kind, value, working, flags, width, scale, minimum, maximum, handler, 0, kLinSection, key}
#define LCHECK(id, field, width, handler, key) \
  LROW(id, BIND_KIND_CHECK, &sLin.field, &gLinWork.field, 0, width, 1, -1, 0, handler, key)
#define LTARGET(id) LROW(id, BIND_KIND_RADIO, &sLin.LinTarget, &gLinWork.LinTarget, 0, 4, 1, 1708, 1711, nullptr, 0)
#define LBUTTON(id, handler) LROW(id, BIND_KIND_BUTTON, nullptr, nullptr, 0, 2, 1, -1, 0, handler, 0)
#define LDMAX(id) \
  LROW(id, BIND_KIND_RADIO, &sLin.LinUseDmaxSetting, &gLinWork.LinUseDmaxSetting, 0, 2, 1, 1469, 1471, nullptr, 0)

// The rows of the settings the pages and the file reader change. (The value,
// baseline and measurement rows of the older layout have no control on
// either page: their settings travel with the exchange.)
static ControlBinding kLinTable[] = {
    LCHECK(1411, Linearize, 2, LinearizeSwitchHandler, 0),
    LCHECK(1413, LinChromaBased, 2, BindLinValueRows, 0),
    LROW(1713, BIND_KIND_COMBO, (void*)kChromaMethods, sChromaMethodText, BIND_STRING_IDS, 0, 1, 0, 2,
         OptionComboHandler, 0),
    LCHECK(662, IccOffForNextPrint, 4, nullptr, 0),
    LCHECK(1412, LinCancelOnError, 2, nullptr, 0),
    LROW(1417, BIND_KIND_TEXT, sLin.LinFile, gLinWork.LinFile, BIND_TEXT, 2, 1, -1, 256, LinFileChangedHandler, 0),
    LBUTTON(1418, FindLinFileHandler),
    LTARGET(1708), LTARGET(1709), LTARGET(1710), LTARGET(1711),
    LBUTTON(1712, PrintLinTargetHandler),
    LBUTTON(1714, LaunchHuegaugeHandler),
    LROW(1414, BIND_KIND_EDIT, sLin.LinDefaultPath, gLinWork.LinDefaultPath, BIND_TEXT, 2, 1, -1, 256, nullptr, 0),
    LBUTTON(1415, BrowseEditFolderHandler),
    LBUTTON(1416, CopyLinFileToDefaultPath),
    LBUTTON(1475, ReadLinFileForDialog),
    LBUTTON(1476, ClearLinBaselines),
    LDMAX(1469), LDMAX(1470), LDMAX(1471),
    LROW(1472, BIND_KIND_EDIT, &sLin.LinDmaxMinus, &gLinWork.LinDmaxMinus, 0, 4, 100, 0, 10000, nullptr, 0),
    LROW(1473, BIND_KIND_EDIT, &sLin.LinDmaxThreshold, &gLinWork.LinDmaxThreshold, 0, 4, 10000, 0, 3000000, nullptr, 0),
    LBUTTON(1477, ReadLinFileForDialog),
};
#define COUNT(table) ((int)(sizeof table / sizeof table[0]))

// ---- The General page -----------------------------------------------------------------

static char sRememberedFile[256];   // the file and default folder as the page last knew them
static char sRememberedFolder[260];
static HFONT sBoldFont;
static bool sApplied;               // OK applied the table

static const char* NamePart(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

static void FolderWithBackslash(const char* folder, char* out, int size) {
  lstrcpynA(out, folder, size - 1);
  size_t n = strlen(out);
  if (n && out[n - 1] != '\\') strcat(out, "\\");
}

static void Remember() {
  lstrcpynA(sRememberedFile, sLin.LinFile, sizeof sRememberedFile);
  FolderWithBackslash(sLin.LinDefaultPath, sRememberedFolder, sizeof sRememberedFolder);
}

int LinearizeSwitchHandler(HWND dialog, ControlBinding*, int) {
  for (const ControlBinding& row : kLinTable) {
    if (row.controlId == 662 || row.controlId == 1411) continue;
    if (HWND control = GetDlgItem(dialog, row.controlId)) EnableWindow(control, sLin.Linearize != 0);
  }
  for (int id = 7300; id < 7320; id++)
    if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, sLin.Linearize != 0);
  return 1;
}

// The value rows follow the chroma switch; none of them has a control here.
int BindLinValueRows(HWND, ControlBinding*, int) { return 1; }

static bool SameName(const char* a, const char* b) {
  return lstrcmpiA(a[0] ? a : "unnamed.xxx", b[0] ? b : "unnamed.xxx") == 0;
}

// A file in the folder tree of the default folder is kept by its bare name
// (as spelled on disk), as long as that name finds this very file: the job
// start looks a bare name up in the tree, which would take another file of
// the same name that lies earlier in it.
static void ShortenLinFileName(char* path) {
  if (!sLin.LinDefaultPath[0] || !strchr(path, '\\')) return;
  char folder[MAX_PATH], name[MAX_PATH], chosen[MAX_PATH], found[MAX_PATH];
  if (!GetFullPathNameA(path, sizeof chosen, chosen, nullptr)) return;
  lstrcpynA(folder, sLin.LinDefaultPath, sizeof folder);
  lstrcpynA(name, NamePart(chosen), sizeof name);
  if (!FindFileInFolderTree(folder, name, 1)) return;
  if (!GetFullPathNameA(name, sizeof found, found, nullptr) || lstrcmpiA(found, chosen) != 0) return;
  lstrcpynA(path, NamePart(found), 256);
}

static void ShowLinFileName(HWND dialog) { SetDlgItemTextA(dialog, 1417, NamePart(sLin.LinFile)); }

int LinFileChangedHandler(HWND dialog, ControlBinding*, int phase) {
  if (phase == 0) {
    ShowLinFileName(dialog);
    return 1;
  }
  ShortenLinFileName(sLin.LinFile);
  char folder[260];
  FolderWithBackslash(sLin.LinDefaultPath, folder, sizeof folder);
  bool exists = GetFileAttributesA(sLin.LinFile) != INVALID_FILE_ATTRIBUTES;
  if (sLin.Linearize &&
      (!SameName(sLin.LinFile, sRememberedFile) || (lstrcmpiA(folder, sRememberedFolder) != 0 && !exists)))
    ReadLinFileForDialog(dialog, nullptr, 1);
  ShowLinFileName(dialog);
  return 1;
}

int FindLinFileHandler(HWND dialog, ControlBinding* row, int) {
  char folder[MAX_PATH], path[2048], name[256];
  char current[MAX_PATH];
  lstrcpynA(current, sLin.LinFile, sizeof current);
  if (strchr(current, '\\') && ReduceToFolder(current))
    FolderWithBackslash(current, folder, sizeof folder);
  else
    FolderWithBackslash(sLin.LinDefaultPath, folder, sizeof folder);
  lstrcpynA(path, sLin.LinFile, sizeof path);
  lstrcpynA(name, NamePart(sLin.LinFile), sizeof name);
  if (!ShowFileDialog(dialog, path, name, folder, nullptr, FILEDLG_LIN | FILEDLG_OPEN)) return 1;
  lstrcpynA(sLin.LinFile, path, sizeof sLin.LinFile);
  LinFileChangedHandler(dialog, FindBindingRow(kLinTable, COUNT(kLinTable), 1417), 1);
  (void)row;
  SetFocus(GetDlgItem(dialog, 1418));
  return 1;
}

// Each line of the reader's text in its own box.
static void ShowLinReaderErrors(HWND dialog) {
  for (char* line = gLinStatusText; *line;) {
    char* end = strchr(line, '\n');
    char text[LIN_STATUS_TEXT_SIZE];
    size_t n = end ? (size_t)(end - line) : strlen(line);
    if (n >= sizeof text) n = sizeof text - 1;
    memcpy(text, line, n);
    text[n] = 0;
    if (text[0]) ShowMessageBox(gResourceInstance, dialog, 0, IDS_CAPTION_ERROR, text, MB_ICONWARNING);
    line += n + (end ? 1 : 0);
  }
}

// Reads the page's file with the page's values in force, keeps what the
// reader stored in the working copies and leaves the active settings as
// they were. phase 1 after a new file, 0 for OK and "Set Baseline Values".
int ReadLinFileForDialog(HWND dialog, ControlBinding* row, int phase) {
  // The active settings, values and tables the read changes.
  static LinearizationWork pageCopy, saved, work, result; // (large: kept off the stack)
  pageCopy = gLinWork;              // the working copies the page edits
  ExchangeLinearizationSettings(1); // the active settings, to be restored
  saved = gLinWork;
  work = saved;
  work.Linearize = sLin.Linearize;
  work.LinChromaBased = sLin.LinChromaBased;
  lstrcpynA(work.LinFile, sLin.LinFile, 256);
  lstrcpynA(work.LinDefaultPath, sLin.LinDefaultPath, 256);
  if (row && row->controlId == 1475) {
    work.LinUseDmaxSetting = 1471;
    work.LinDmaxMinus = sLin.LinChromaBased ? 100 : 500;
  } else if (phase == 1) {
    work.LinUseDmaxSetting = 1471;
    work.LinDmaxMinus = 0;
  }
  bool desiredSet = false;
  for (int c = 0; c < 8; c++) desiredSet = desiredSet || pageCopy.values[0][c][4] <= 3000000;
  for (auto& set : work.values)
    for (auto& channel : set)
      for (int32_t& v : channel) v = 3000001;
  memset(work.tables, 0, sizeof work.tables);
  gLinWork = work;
  ExchangeLinearizationSettings(0);
  int read = ReadLinearizationFile(1, 1);
  bool keep = read != 0;
  if (keep && work.LinUseDmaxSetting == 1471 && desiredSet)
    keep = ShowMessageBox(gResourceInstance, dialog, IDS_LIN_DMAX_QUESTION, IDS_CAPTION_WARNING, nullptr,
                          MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
  ExchangeLinearizationSettings(1); // what the reader stored
  result = gLinWork;
  gLinWork = saved;
  ExchangeLinearizationSettings(0); // the active settings as they were
  gLinWork = pageCopy;
  if (keep) {
    memcpy(gLinWork.values, result.values, sizeof gLinWork.values);
    memcpy(gLinWork.tables, result.tables, sizeof gLinWork.tables);
    gLinWork.LinChromaAvailable = sLin.LinChromaAvailable = result.LinChromaAvailable;
  } else if (!read) {
    lstrcpynA(sLin.LinFile, sRememberedFile, sizeof sLin.LinFile);
  }
  if (phase == 0 || !read) ShowLinReaderErrors(dialog);
  Remember();
  if (!sLin.LinChromaAvailable) sLin.LinChromaBased = 0;
  return 1;
}

int ClearLinBaselines(HWND, ControlBinding*, int) {
  for (auto& channel : gLinWork.values[0])
    for (int k = 1; k < 4; k++) channel[k] = 3000001;
  return 1;
}

// The chroma-method combo's choice when the table applies: both working copies.
void ApplyChromaMethodChoice(int16_t method) {
  if (method < 0 || method > 1) return;
  gLinWork.LinChromaMethod[0] = gLinWork.LinChromaMethod[1] = method;
}

// "Copy": the page's linearisation file is copied into the default folder
// and named from there (by its bare name when that name finds the copy). A
// file already in that folder, a missing file or a name the folder already
// holds beeps and changes nothing: an existing file is never overwritten.
int CopyLinFileToDefaultPath(HWND dialog, ControlBinding*, int) {
  char source[MAX_PATH], target[MAX_PATH + 256];
  if (!sLin.LinFile[0] || !sLin.LinDefaultPath[0] || !strchr(sLin.LinFile, '\\') ||
      !GetFullPathNameA(sLin.LinFile, sizeof source, source, nullptr) ||
      GetFileAttributesA(source) == INVALID_FILE_ATTRIBUTES) {
    MessageBeep((UINT)-1);
    return 1;
  }
  FolderWithBackslash(sLin.LinDefaultPath, target, MAX_PATH);
  if (strlen(target) + strlen(NamePart(source)) >= MAX_PATH) {
    MessageBeep((UINT)-1);
    return 1;
  }
  strcat(target, NamePart(source));
  if (lstrcmpiA(source, target) == 0 || !CopyFileA(source, target, TRUE)) {
    MessageBeep((UINT)-1);
    return 1;
  }
  lstrcpynA(sLin.LinFile, target, sizeof sLin.LinFile);
  ShortenLinFileName(sLin.LinFile);
  Remember();
  ShowLinFileName(dialog);
  return 1;
}

// OK applies the table once; in fileminus mode the file is read first.
static void BeforeLinApply(HWND dialog, ControlBinding*, int) {
  if (sLin.LinUseDmaxSetting == 1471)
    ReadLinFileForDialog(dialog, FindBindingRow(kLinTable, COUNT(kLinTable), 1477), 0);
  sApplied = true;
}

static void CloseSheetAsOk(HWND page) { PostMessageA(GetParent(page), PSM_PRESSBUTTON, PSBTN_OK, 0); }

static const char* const kTargetImages[4] = {"Quillmarch Pulse Lin.tif", "Quillmarch DTP70 Lin.tif",
                                             "Quillmarch Strip Lin.tif", "Quillmarch XY Lin.tif"};

int PrintLinTargetHandler(HWND dialog, ControlBinding*, int) {
  int target = sLin.LinTarget >= 1708 && sLin.LinTarget <= 1711 ? sLin.LinTarget - 1708 : 2;
  char path[MAX_PATH];
  snprintf(path, sizeof path, "%sSystem\\%s", gProgramDir, kTargetImages[target]);
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES && CopyFileToQueue(path, 1)) {
    char sent[256] = "", line[512];
    LoadStringA(gResourceInstance, IDS_LIN_TARGET_SENT, sent, sizeof sent);
    if (strlen(sent) + 3 + strlen(path) < 256) {
      snprintf(line, sizeof line, "%s - %s", sent, path);
      ShowMessageLine(0, line);
    }
    snprintf(line, sizeof line, "\n%s", path);
    ShowMessageBox(gResourceInstance, dialog, IDS_LIN_TARGET_SENT, IDS_CAPTION_INFORMATION, line,
                   MB_ICONINFORMATION);
  } else {
    ShowMessageBox(gResourceInstance, dialog, IDS_LIN_TARGET_ERROR, IDS_CAPTION_ERROR, path, MB_ICONWARNING);
  }
  CloseSheetAsOk(dialog);
  return 1;
}

int LaunchHuegaugeHandler(HWND dialog, ControlBinding*, int) {
  char folder[MAX_PATH], program[MAX_PATH + 16];
  snprintf(folder, sizeof folder, "%sProfiling Tools & Docs\\Huegauge", gProgramDir);
  snprintf(program, sizeof program, "%s\\Huegauge.exe", folder);
  if (GetFileAttributesA(program) == INVALID_FILE_ATTRIBUTES) {
    ShowMessageBox(gResourceInstance, dialog, IDS_HUEGAUGE_NOT_FOUND, IDS_CAPTION_ERROR, program, MB_ICONWARNING);
    return 1;
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // The program named by its full path (no command line that a space could
  // split), started in its own folder and not waited for.
  if (!CreateProcessA(program, nullptr, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, folder, &startup,
                      &process)) {
    ShowMessageBox(gResourceInstance, dialog, IDS_HUEGAUGE_NOT_STARTED, IDS_CAPTION_ERROR, program, MB_ICONWARNING);
    return 1;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseSheetAsOk(dialog);
  return 1;
}

static const DialogLabel kGeneralLabels[] = {
    {LABEL_CONTROL, 0, 7300, IDS_LIN_LABEL_FIRST + 0},  {LABEL_CONTROL, 0, 7301, IDS_LIN_LABEL_FIRST + 1},
    {LABEL_CONTROL, 0, 7302, IDS_LIN_LABEL_FIRST + 2},  {LABEL_CONTROL, 0, 1418, IDS_LIN_LABEL_FIRST + 3},
    {LABEL_CONTROL, 0, 7303, IDS_LIN_LABEL_FIRST + 4},  {LABEL_CONTROL, 0, 7304, IDS_LIN_LABEL_FIRST + 5},
    {LABEL_CONTROL, 0, 7305, IDS_LIN_LABEL_FIRST + 6},  {LABEL_CONTROL, 0, 1708, IDS_LIN_LABEL_FIRST + 7},
    {LABEL_CONTROL, 0, 1709, IDS_LIN_LABEL_FIRST + 8},  {LABEL_CONTROL, 0, 1710, IDS_LIN_LABEL_FIRST + 9},
    {LABEL_CONTROL, 0, 1711, IDS_LIN_LABEL_FIRST + 10}, {LABEL_CONTROL, 0, 7306, IDS_LIN_LABEL_FIRST + 11},
    {LABEL_CONTROL, 0, 7307, IDS_LIN_LABEL_FIRST + 12}, {LABEL_CONTROL, 0, 7308, IDS_LIN_LABEL_FIRST + 13},
    {LABEL_CONTROL, 0, 7309, IDS_LIN_LABEL_FIRST + 14}, {LABEL_CONTROL, 0, 1712, IDS_LIN_LABEL_FIRST + 15},
};
static const DialogLabel kHuegaugeLabels[] = {
    {LABEL_CONTROL, 0, 7310, IDS_LIN_LABEL_FIRST + 16},
    {LABEL_CONTROL, 0, 7311, IDS_LIN_LABEL_FIRST + 17},
    {LABEL_CONTROL, 0, 1714, IDS_LIN_LABEL_FIRST + 18},
};

static void ActivateGeneral(HWND page) {
  SendDlgItemMessageA(page, 1713, CB_RESETCONTENT, 0, 0);
  CollectUnitControls(kLinTable, COUNT(kLinTable));
  ShowDialogControls(page, kLinTable, COUNT(kLinTable));
  if (!sLin.LinChromaAvailable) sLin.LinChromaBased = 0;
}

static void BoldFileName(HWND page) {
  HFONT font = (HFONT)SendDlgItemMessageA(page, 1417, WM_GETFONT, 0, 0);
  LOGFONTA shape;
  if (!font || !GetObjectA(font, sizeof shape, &shape)) return;
  shape.lfWeight = 900;
  if (sBoldFont) DeleteObject(sBoldFont);
  sBoldFont = CreateFontIndirectA(&shape);
  if (sBoldFont) SendDlgItemMessageA(page, 1417, WM_SETFONT, (WPARAM)sBoldFont, FALSE);
}

INT_PTR CALLBACK LinGeneralPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG: {
    static const DialogTableSteps steps = {kLinTable, DIALOG_KIND_NONE, BeforeLinApply, nullptr, nullptr, nullptr};
    RegisterDialogTable(steps);
    sApplied = false;
    BeginTableDialog(page, 136, kGeneralLabels, COUNT(kGeneralLabels), kLinTable, COUNT(kLinTable), 0);
    BoldFileName(page);
    FindBindingRow(kLinTable, COUNT(kLinTable), 1713)->width =
        (uint16_t)(gLinWork.LinChromaMethod[0] == 1 ? 1 : 0);
    LoadControlValues(page, kLinTable, COUNT(kLinTable));
    Remember();
    ShowDialogControls(page, kLinTable, COUNT(kLinTable));
    SaveComboSelections(kLinTable, COUNT(kLinTable));
    return TRUE;
  }
  case WM_NOTIFY:
    return HandleSheetPageNotify(page, (NMHDR*)lParam, kLinTable, COUNT(kLinTable), true, 136, ActivateGeneral);
  case WM_COMMAND: return HandleDialogCommand(page, wParam, lParam, kLinTable, COUNT(kLinTable));
  case WM_DESTROY:
    if (sBoldFont) DeleteObject(sBoldFont);
    sBoldFont = nullptr;
    return FALSE;
  }
  return FALSE;
}

INT_PTR CALLBACK HuegaugePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG:
    LoadDialogLabels(page, kHuegaugeLabels, COUNT(kHuegaugeLabels));
    return TRUE;
  case WM_NOTIFY:
    return HandleSheetPageNotify(page, (NMHDR*)lParam, kLinTable, COUNT(kLinTable), false, 136, nullptr);
  case WM_COMMAND: return HandleDialogCommand(page, wParam, lParam, kLinTable, COUNT(kLinTable));
  }
  return FALSE;
}

int ShowLinearizationSheet() {
  static const SheetPage pages[] = {
      {IDD_LIN_GENERAL, IDS_PAGE_LIN_GENERAL, LinGeneralPageProc},
      {IDD_LIN_HUEGAUGE, IDS_PAGE_LIN_HUEGAUGE, HuegaugePageProc},
  };
  sApplied = false;
  int shown = ShowOptionSheet(pages, 2, IDS_TITLE_LIN_SHEET, nullptr);
  if (!ProcessingRuns()) ExchangeLinearizationSettings(sApplied ? 0 : 1);
  return shown;
}
